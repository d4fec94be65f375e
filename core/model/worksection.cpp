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
  bindviewtodoc(doc, view);
}
