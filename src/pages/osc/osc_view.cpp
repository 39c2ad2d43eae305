#include "pages/osc/osc_view.h"

#include "dialog/template_builders.h"

namespace ondrel {

const DialogTemplate& OscView::Template() const {
  static const DialogTemplate kTemplate = tpl::Dialog(143, {});
  return kTemplate;
}

}  // namespace ondrel
