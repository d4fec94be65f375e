#include "core/mfg/layout.h"

#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"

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

// Collected items of a design need no clean-up; those of a layout wait for
// the layout records.
void cleancollecteditems(const zenviron* env, zitem** /*list*/) {
  const zdoc_tag* doc = env != nullptr ? env->document : nullptr;
  if (doc != nullptr && (doc->docmode == 3 || doc->docmode == 6)) setmsg("NOTIMP");
}
