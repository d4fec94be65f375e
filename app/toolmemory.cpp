#include "app/toolmemory.h"

#include "app/options.h"
#include "iface/docvars.h"

void ResetToolMemory(ToolMemory* m, zdoc_tag* doc, float unitfactor) {
  CStartupDefaults defaults;
  const bool ok = defaults.Load(kOptionSystemThenUser) == 0;
  CDimensionDefaults3D dims;
  const bool dimsok = dims.Load(kOptionSystemThenUser) == 0;
  const int32_t keep = m->word33;
  *m = ToolMemory();
  m->word33 = keep;
  float grid = 0.0f;
  if (doc != nullptr && icheckvarexists(doc, "STRIP.GRID.SSX") != 0 && igetirealvar(doc, "STRIP.GRID.SSX", &grid) != 0)
    m->stripgridlength = unitfactor * grid;
  if (ok) {
    m->repeatcount = static_cast<int16_t>(defaults.GetInt("AutoRepeatCount"));
    m->autorepeat = static_cast<int16_t>(defaults.GetBool("AutoRepeat"));
    m->intersect3d = static_cast<int16_t>(defaults.GetInt("Intersect3D") == 1 ? 0 : 2);
    m->tool3dflag = static_cast<int16_t>(defaults.GetBool("Tool3DOption"));
    m->hatchlength[0] = defaults.GetFloat("HatchLength1");
    m->hatchlength[1] = defaults.GetFloat("HatchLength2");
    m->hatchchoice = defaults.GetInt("HatchChoice");
    m->hatchflag[0] = static_cast<int16_t>(defaults.GetBool("HatchOption1"));
    m->hatchflag[1] = static_cast<int16_t>(defaults.GetBool("HatchOption2"));
    m->matelength[0] = defaults.GetFloat("MateLength1");
    m->matelength[1] = defaults.GetFloat("MateLength2");
    m->matechoice = defaults.GetInt("MateChoice");
    m->viewmode3d = static_cast<int16_t>(defaults.GetBool("ViewMode3D"));
  }
  m->dim3dflag = !dimsok || dims.GetBool("Dimension3D") ? 1 : 0;
}
