#include "pages/rig/misc_view.h"

#include "dialog/template_builders.h"

namespace ondrel {

const DialogTemplate& MiscView::Template() const {
  static const DialogTemplate kTemplate = tpl::Dialog(kPageId, {});
  return kTemplate;
}

}  // namespace ondrel
