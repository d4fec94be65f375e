// The import tuning is not built yet: its services answer "NOTIMP".
#include "core/exchange/importtuning.h"

#include "core/lang/message.h"













// The last int pointer is left unwritten.
int iload_impattrs_impl(zdoc_tag*, int, zseldata*, zenviron*, void*, int*) {
  setmsg("NOTIMP");
  return 0;
}

// The item holder is not set to null here, so a caller must initialise it or test the 0 before
// using it.
int iget_inputattr_itemref_impl(zdoc_tag*, zseldata*, zenviron*, const char*, void*, int, zitem**) {
  setmsg("NOTIMP");
  return 0;
}

int iget_sameattr_itemref_impl(zdoc_tag*, const char*, zseldata*, zenviron*, zitem**) {
  setmsg("NOTIMP");
  return 0;
}

// As with the other lookups, the holder keeps its old value.
int iget_selattr_itemref_impl(zdoc_tag*, zcoord_tag*, float, zseldata*, zenviron*, zitem**, void*) {
  setmsg("NOTIMP");
  return 0;
}

// No item is changed before the 0 is returned.
int ichange_attr_linetype_impl(zdoc_tag*, zseldata*, zenviron*, const char*, void*, int, int, const char*, const char*, const char*, const char*, const char*, const char*) {
  setmsg("NOTIMP");
  return 0;
}

int idelete_defaultattr_impl(zdoc_tag*, zseldata*, zenviron*, void*, int) {
  setmsg("NOTIMP");
  return 0;
}


