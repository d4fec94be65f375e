#include "core/mfg/layout.h"

#include "core/lang/message.h"
#include "core/model/doc.h"

// No layout records exist until the layout code builds them, so there is
// nothing to release or reset yet.
void freedoclayout(zdoc_tag* doc) {
  if (doc != nullptr) doc->layout = nullptr;
}

void freedoclayoutlist(zdoc_tag* doc) {
  if (doc != nullptr) doc->layoutlist = nullptr;
}

void resetdoclayoutstate(zdoc_tag*) {}

void igetl1size_impl(zdoc_tag*, zsize_tag* extent) {
  *extent = zsize_tag{1e11f, -1e11f, 1e11f, -1e11f};
  setmsg("NOTIMP");
}

void updateoneuplayout(zdoc_tag*, zview_tag*) { setmsg("NOTIMP"); }

// No layout follows a one-up until the layout code makes such layouts.
int oneuplayoutcount(const zdoc_tag*) { return 0; }
