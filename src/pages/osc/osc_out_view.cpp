#include "pages/osc/osc_out_view.h"

#include "dialog/template_builders.h"

namespace ondrel {

const DialogTemplate& OscOutView::Template() const {
  static const DialogTemplate kTemplate = tpl::Dialog(148, {});
  return kTemplate;
}

}  // namespace ondrel
