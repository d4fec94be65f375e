// The top section of a document made its working section, and the view
// bound to it with its numbering after the section's last item.
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/itemnumbers.h"
#include "core/model/view.h"

void resetdocworksection(zdoc_tag* doc, zview_tag* view) {
  if (doc == nullptr) return;
  initenviron(doc, doc->rootsection, &doc->workenv);
  doc->loaded = 1;
  if (view == nullptr || doc->rootsection == nullptr) return;
  icopyenviron_impl(&doc->workenv, &view->workenv);
  const int step = view->itemstep > 0 ? view->itemstep : 100;
  const int last = lastitemnum(doc->rootsection);
  const int next = last + step - last % step;
  view->numberingon = next < 30001 ? 1 : 0;
  view->curitem = static_cast<uint16_t>(next < 30001 ? next : 0);
}
