// Services of the front end's selection code that the core calls; each
// answers "NOTIMP" until that code lands.
#include "core/lang/message.h"
#include "core/model/selection.h"
#include "core/model/selitems.h"

void countselected(int, int* count) {
  *count = 0;
  setmsg("NOTIMP");
}

void buildselection(void* /*window*/, int /*mode*/, zsearch** /*search*/, zselection* /*out*/) { setmsg("NOTIMP"); }

zitem* igetselitems_impl(const zselection* /*selection*/, int /*construction*/, int /*ruleflag*/) {
  setmsg("NOTIMP");
  return nullptr;
}
