// The undo records of changed items come with their own work; until then a
// document that keeps undo answers "NOTIMP".
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/undo.h"

void undorecorditems(zdoc_tag* doc, const zenviron* /*env*/, int /*first*/, int /*last*/, bool /*before*/,
                     bool /*nested*/) {
  if (doc != nullptr && doc->undo.undoon != 0) setmsg("NOTIMP");
}

void undosavesection(zdoc_tag* doc, zitemtree* /*node*/) {
  if (doc != nullptr && doc->undo.undoon != 0) setmsg("NOTIMP");
}

void undorecordenvitem(zdoc_tag* doc, const zenviron* /*env*/, const zitem* /*item*/) {
  if (doc != nullptr && doc->undo.undoon != 0) setmsg("NOTIMP");
}

void undosaveitem(zdoc_tag* doc, const zenviron* /*env*/, int /*itemnum*/) {
  if (doc != nullptr && doc->undo.undoon != 0) setmsg("NOTIMP");
}
