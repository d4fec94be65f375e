/*
 * Puts a document's tool values back to their start: the struct's own initial values first, then
 * whatever the stored defaults and the design supply on top. A group that is missing leaves its
 * members at those initial values.
 */
#include "app/toolmemory.h"

#include "app/options.h"
#include "iface/docvars.h"

namespace {

// The start-up defaults' groups by their places in the set.
constexpr size_t kAutoRepeat = 13;
constexpr size_t kTools3D = 14;
constexpr size_t kViewMode3D = 23;
constexpr size_t kHatchTool = 27;
constexpr size_t kMateTool = 29;

}  // namespace

// The memory must exist, while a null doc just leaves the strip grid at 60.
void ResetToolMemory(ToolMemory* m, zdoc_tag* doc, float unitfactor) {
  CStartupDefaults defaults;
  const bool ok = defaults.Load(kOptionSystemThenUser) == 0;
  CDimensionDefaults3D dims;
  const bool dimsok = dims.Load(kOptionSystemThenUser) == 0;
  // Saved before the whole struct is overwritten, as this member has to survive the reset.
  const int32_t keep = m->word33;
  *m = ToolMemory();
  m->word33 = keep;
  float grid = 0.0f;
  // A variable that is absent or unreadable keeps the initial length. A grid of 2 with a factor of
  // 25.4 gives 50.8.
  if (doc != nullptr && icheckvarexists(doc, "STRIP.GRID.SSX") != 0 && igetirealvar(doc, "STRIP.GRID.SSX", &grid) != 0)
    m->stripgridlength = unitfactor * grid;
  const CDefaultContainer* repeat = defaults.At<CDefaultContainer>(kAutoRepeat);
  if (ok && repeat != nullptr) {
    m->repeatcount = static_cast<int16_t>(repeat->GetInt("MirrorOptions"));
    m->autorepeat = static_cast<int16_t>(repeat->GetBool("UseAutoRepeat"));
  } else {
    m->repeatcount = 1;
    m->autorepeat = 1;
  }
  if (ok) {
    // A stored option of 1 becomes 0 and any other value becomes 2; without the group the member
    // stays 0.
    if (const CDefaultContainer* tools = defaults.At<CDefaultContainer>(kTools3D))
      m->intersect3d = static_cast<int16_t>(tools->GetInt("IntersectOption") == 1 ? 0 : 2);
    if (const CDefaultContainer* hatch = defaults.At<CDefaultContainer>(kHatchTool)) {
      m->hatchlength[0] = hatch->GetFloat("OffsetCut");
      m->hatchlength[1] = hatch->GetFloat("OffsetCrease");
      m->hatchchoice = hatch->GetInt("ToolSelOpt");
      m->hatchflag[0] = static_cast<int16_t>(hatch->GetBool("PromptForLayerChange"));
      m->hatchflag[1] = static_cast<int16_t>(hatch->GetBool("RestoreLayerOnExit"));
    }
    if (const CDefaultContainer* mate = defaults.At<CDefaultContainer>(kMateTool)) {
      m->matelength[0] = mate->GetFloat("OffsetCut");
      m->matelength[1] = mate->GetFloat("OffsetCrease");
      m->matechoice = mate->GetInt("ToolSelOpt");
    }
    if (const CDefaultContainer* view = defaults.At<CDefaultContainer>(kViewMode3D))
      m->viewmode3d = static_cast<int16_t>(view->GetBool("Advanced"));
  }
  // The condition groups as (!dimsok || SetDirection), so defaults that fail to load give 1 and
  // the flag is 0 just when a loaded SetDirection is false.
  m->dim3dflag = !dimsok || dims.GetBool("SetDirection") ? 1 : 0;
}
