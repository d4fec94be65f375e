// Worksheet documents are not built yet: opening one answers "NOTIMP", so
// callers take their plain file reading instead.
#include "core/cmds/worksheetdocs.h"

#include "core/lang/message.h"

zdoc_tag* openworksheetdoc(const char*, void*) {
  setmsg("NOTIMP");
  return nullptr;
}

zitem* worksheetitems(zdoc_tag*, zdoc_tag*) {
  setmsg("NOTIMP");
  return nullptr;
}

void closeworksheetdoc(zdoc_tag*) {}
