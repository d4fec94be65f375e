// Radio-button value kinds: each differs only by its fixed list of choices
// (string ids of their labels); the value is the 1-based position of the
// chosen one.
#pragma once

#include "defaults/catalogue/group.h"

QB_RADIO_KIND(CImageDieSide, 23215, 23216, 24519)
QB_RADIO_KIND(CMHPPositioning, 24131, 24132)
QB_RADIO_KIND(CRadioBalanceForm, 18154, 18155, 18156)
QB_RADIO_KIND(CRadioBlkEdgeSpec, 18221, 18222, 28045)
QB_RADIO_KIND(CRadioEdgeSpec, 18221, 18222, 18223)
QB_RADIO_KIND(CRadioPosBy, 26558, 26559)
QB_RADIO_KIND(CRadioCenterLine, 26573, 26574, 26575, 26797)
QB_RADIO_KIND(CStartRuleSegment, 24086, 24087)
QB_RADIO_KIND(CRuleLengthType, 26628, 26627)
