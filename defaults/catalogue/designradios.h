// Radio-button kinds of the design-side groups: layer order of the layers
// dialog, the machine reference point, board corners, the front waste
// separator, what a restored file does with a stored value, and the flute
// and grain direction. The value is the 1-based position of the choice.
#pragma once

#include "defaults/catalogue/group.h"

QB_RADIO_KIND(CLayerDlgOrderRadioGroup, 18328, 18329)
QB_RADIO_KIND(CMRP_XPos, 27081, 27082)
QB_RADIO_KIND(CMRP_YPos, 27083, 27084)
QB_RADIO_KIND(CRadioCornerType, 26580, 26581, 26582)
QB_RADIO_KIND(CRadioSeparatorType, 26889, 26890, 18217)
QB_RADIO_KIND(CRestoreOption, 26764, 26765)
QB_RADIO_KIND(CFluteGrainOption, 26775, 26776)
