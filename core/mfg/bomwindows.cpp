// The file windows and calc texts of bill-of-material pages filled inside
// the temporary output, as a report run fills its page.
#include <vector>

#include "core/lang/message.h"
#include "core/mfg/calctexts.h"
#include "core/mfg/mfgoutput.h"
#include "core/mfg/outputupkeep.h"
#include "core/mfg/tempoutput.h"
#include "core/mfg/windowplacement.h"
#include "core/model/work.h"
#include "korvid/context.h"

int iConvertBOMReportWindows_impl(zdoc_tag* doc, void* sources, void* settings, void* graphics1, void* graphics2,
                                  void* specialrules, int stateflag, int* viewstate) {
  zitemtree* out = doc != nullptr ? tempoutputnode(doc) : nullptr;
  // Without a temporary output there is nothing to fill: no pages, no code.
  if (out == nullptr) {
    gwork->report.pages = 0;
    clearmsg();
    return 0;
  }
  std::vector<float> windowx(kReportFiles, 1.0f), oneupx(kReportFiles, 1.0f), sides(kReportFiles, 0.0f),
      grains(kReportFiles, 0.0f), diesides(kReportFiles, 0.0f);
  gwork->report.pages = static_cast<int16_t>(igetnumoutputpages_impl());
  clearmsg();
  const auto* list = static_cast<const std::vector<zreportsource*>*>(sources);
  zwindowrun run;
  run.report = out;
  run.sources = list;
  run.settings = static_cast<const zoutputsettings*>(settings);
  run.graphics1 = graphics1;
  run.graphics2 = graphics2;
  run.specialrules = specialrules;
  run.stateflag = stateflag;
  run.viewstate = viewstate;
  const zwindowarrays arrays{windowx.data(), oneupx.data(), sides.data(), grains.data(), diesides.data()};
  placereportwindows(run, arrays);
  zcalcarrays calc;
  calc.windowx = windowx.data();
  calc.windowy = windowx.data();
  calc.oneupx = oneupx.data();
  calc.oneupy = oneupx.data();
  calc.sides = sides.data();
  calc.grains = grains.data();
  calc.diesides = diesides.data();
  evalcalctexts(out, list, calc, 0, nullptr, nullptr);
  clearmsg();
  return 0;
}
