// The manufacturing output is not built yet: its services answer "NOTIMP".
#include "core/mfg/mfgoutput.h"

#include "core/lang/message.h"



void ideletetempoutput_impl(zdoc_tag*, int, zitem**) {
  setmsg("NOTIMP");
}

void iaddgraphicstooutput_impl(int, const void*, int, int*, void*, int, zselection*) {
  setmsg("NOTIMP");
}

int icopytolayer_impl(const char*, const char*, const char*, const char*, void*, int) {
  setmsg("NOTIMP");
  return 0;
}

int iCreateBOMTempoutput_impl(zdoc_tag*, void*, void*, void*, void*, void*, void*) {
  setmsg("NOTIMP");
  return 0;
}

int iConvertBOMReportWindows_impl(zdoc_tag*, void*, void*, void*, void*, void*, int, int*) {
  setmsg("NOTIMP");
  return 0;
}

int iAdjustBOMReportWindows_impl(void*, int) {
  setmsg("NOTIMP");
  return 0;
}

int iGetNumBOMPages_impl(void*, int) {
  setmsg("NOTIMP");
  return 0;
}






int iislinetypeinoutput_impl(int) {
  setmsg("NOTIMP");
  return 0;
}


int idoinfofilter_impl(zdoc_tag*, void*, int) {
  setmsg("NOTIMP");
  return 0;
}

zitemtree* irunreport_impl(zdoc_tag*, zview_tag*, void*, void*, void*, void*, void*, int, float*, int, float, float,
                           void**, int, int*, int*, const char*) {
  setmsg("NOTIMP");
  return nullptr;
}


