// The core data model's two start-up steps and the process-wide values they
// set beside the work record.
#include <cstring>

#include "core/geom/transform.h"
#include "core/graphics/printitems.h"
#include "core/lang/langinit.h"
#include "core/lang/pulldowntree.h"
#include "core/lang/runsets.h"
#include "core/lang/sellist.h"
#include "core/mfg/bridgedata.h"
#include "core/model/selfilter.h"
#include "core/model/work.h"
#include "core/style/labeltables.h"
#include "core/style/pencolours.h"
#include "core/style/rulekinds.h"

ztransform_tag identitytrans = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
int16_t colourcalibration[18];
zseldata commandfilter;

namespace {

constexpr int16_t kCalibration[18] = {0, 160, 198, 240, 2, 127, 255, 255, 0,
                                      255, 0, 0, 0, 136, 55, 19, 0, 124};

// All thirteen kinds, no value blocks, no windows. The blocks of the previous
// command are not returned to their pool here.
void resetcommandfilter() {
  std::memset(commandfilter.kindflags, 1, sizeof commandfilter.kindflags);
  commandfilter.blocks = nullptr;
  commandfilter.windows = nullptr;
  commandfilter.level = 0;
  commandfilter.graphicsmode = 0;
}

}  // namespace

void initcore() {
  guirunning = 1;
  // Start-up runs once; a second call must not leak the first record.
  if (gwork) freeworkrecord();
  newworkrecord();
  initrulekinds();
  identitytrans = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
  initbridgetable();
  initlabeltables();
  std::memcpy(colourcalibration, kCalibration, sizeof colourcalibration);
  initlextables();
  gwork->wsfileopen = 0;
  initconsoleprompt();
}

void latedefaults() {
  lexdefaults();
  interpdefaults();
  clearselruns();
  initprintitemtable();
  initpencolours();
  // The forms and pull-downs of command files start empty; a pull-down
  // defined outside any form finds the root of the tree.
  initpromptarea();
  pdreset();
}

void interpdefaults() {
  zwork_tag* w = gwork;
  zexeclevel& top = w->execlevels[0];
  top.kind = 2;
  top.limit1 = 64;
  top.limit2 = 64;
  top.trapcode = 0;
  top.trapflag = 1;
  top.pickdevice = 1;
  w->menulevel = 0;
  clearcmdstate();
  w->consolecount = 0;
  interpcmddefaults();
  resetcommandfilter();
  w->plotstylelist = nullptr;
  w->defaultstyle = nullptr;
  for (zchannel& c : w->channeltable) {
    c.device = nullptr;
    c.mode = 0;
  }
  w->printing = 0;
}
