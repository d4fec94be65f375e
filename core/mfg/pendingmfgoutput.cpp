// The manufacturing output is not built yet: its services answer "NOTIMP".
#include "core/mfg/mfgoutput.h"

#include "core/lang/message.h"







int iConvertBOMReportWindows_impl(zdoc_tag*, void*, void*, void*, void*, void*, int, int*) {
  setmsg("NOTIMP");
  return 0;
}











zitemtree* irunreport_impl(zdoc_tag*, zview_tag*, void*, void*, void*, void*, void*, int, float*, int, float, float,
                           void**, int, int*, int*, const char*) {
  setmsg("NOTIMP");
  return nullptr;
}


