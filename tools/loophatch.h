// The LOOPHATCH command of a hatch's values: the hatch property control's
// preview, the item page's manager and the hatch tools build it here.
#pragma once

#include <string>

#include "core/model/propdefaults.h"

class CKMView;

// mode -1 updates the hatch of the selection, 1 hatches it keeping the
// outline, 0 hatches the loops from it. Lengths are given in millimetres
// and written in display units with their unit mark ("*#I" for the unit
// factor 25.4, else "*#M"). With a view the hatch goes onto its current
// layer; empty offsets are left out.
std::string BuildLoopHatchCommand(float unitfactor, CKMView* view, const zhatchprops& record, int mode,
                                  const std::string& selection, const std::string& offset,
                                  const std::string& offset2);
