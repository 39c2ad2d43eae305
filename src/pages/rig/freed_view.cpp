#include "pages/rig/freed_view.h"

#include "dialog/template_builders.h"

namespace ondrel {

const DialogTemplate& FreedView::Template() const {
  static const DialogTemplate kTemplate = tpl::Dialog(140, {});
  return kTemplate;
}

}  // namespace ondrel
