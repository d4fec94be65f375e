// The filling of bill-of-material report windows on the temporary output is
// not built yet: with an output it answers "NOTIMP".
#include "core/mfg/mfgoutput.h"

#include "core/lang/message.h"
#include "core/mfg/tempoutput.h"
#include "core/model/work.h"
#include "korvid/context.h"

int iConvertBOMReportWindows_impl(zdoc_tag* doc, void*, void*, void*, void*, void*, int, int*) {
  // Without a temporary output there is nothing to fill: no pages, no code.
  if (doc == nullptr || tempoutputnode(doc) == nullptr) {
    gwork->report.pages = 0;
    clearmsg();
    return 0;
  }
  setmsg("NOTIMP");
  return 0;
}
