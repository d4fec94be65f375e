// The import tuning is not built yet: its services answer "NOTIMP".
#include "core/exchange/importtuning.h"

#include "core/lang/message.h"






int iSetImportDocSideGrainUnit_impl(zdoc_tag*, int, float, int, int, int, int, int) {
  setmsg("NOTIMP");
  return 0;
}




int iautodetectimport_impl(zdoc_tag*, float, int) {
  setmsg("NOTIMP");
  return 0;
}

int ipostimporttune_impl(zdoc_tag*, const char*, zimporttune*, zimpattrlist*, int, int, float) {
  setmsg("NOTIMP");
  return 0;
}

void ipostimportepsf_impl(zdoc_tag*, int) {
  setmsg("NOTIMP");
}

int iload_impattrs_impl(zdoc_tag*, int, zseldata*, zenviron*, void*, int*) {
  setmsg("NOTIMP");
  return 0;
}

int iget_inputattr_itemref_impl(zdoc_tag*, zseldata*, zenviron*, const char*, void*, int, zitem**) {
  setmsg("NOTIMP");
  return 0;
}

int iget_sameattr_itemref_impl(zdoc_tag*, const char*, zseldata*, zenviron*, zitem**) {
  setmsg("NOTIMP");
  return 0;
}

int iget_selattr_itemref_impl(zdoc_tag*, zcoord_tag*, float, zseldata*, zenviron*, zitem**, void*) {
  setmsg("NOTIMP");
  return 0;
}

int ichange_attr_linetype_impl(zdoc_tag*, zseldata*, zenviron*, const char*, void*, int, int, const char*, const char*, const char*, const char*, const char*, const char*) {
  setmsg("NOTIMP");
  return 0;
}

int idelete_defaultattr_impl(zdoc_tag*, zseldata*, zenviron*, void*, int) {
  setmsg("NOTIMP");
  return 0;
}

int iflattenlayout_impl(zdoc_tag*, int) {
  setmsg("NOTIMP");
  return 0;
}

int iscalelayout_impl(zdoc_tag*, double) {
  setmsg("NOTIMP");
  return 0;
}
