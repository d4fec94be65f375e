// The stripping tools of a manufacturing document: general strip-rule
// settings, strip-rule bridges, hook options and dimensions, and the
// stripping edge. Each keeps its own "strip." path whatever its parent's.
#pragma once

#include "defaults/catalogue/group.h"

QB_RADIO_KIND(CStrippingBridgesOpt, 26653, 26654, 26655, 26656, 26657, 26658, 26659)
QB_RADIO_KIND(CStrippingHookType, 26668, 26669, 26670, 26671)
QB_RADIO_KIND(CStrippingHookPlacement, 26674, 26675, 26676)
QB_RADIO_KIND(CStrippingHookTo, 26666, 26667)
QB_RADIO_KIND(CStrippingEdgeBasedOn, 26681, 26682, 26683)

#define QB_STRIP_TOOL_GROUP(cls, key, label)         \
  class cls : public CDefaultData {                  \
    QB_GROUP_NAMES(cls, key, label)                  \
    bool IsInTable() const override { return true; } \
  };
QB_STRIP_TOOL_GROUP(CStrippingGeneral, "General", 26649)
QB_STRIP_TOOL_GROUP(CStrippingBridges, "Bridges", 26652)
QB_STRIP_TOOL_GROUP(CStrippingHookOptions, "Options", 26664)
QB_STRIP_TOOL_GROUP(CStrippingHookDimensions, "Dimensions", 26665)
QB_STRIP_TOOL_GROUP(CStrippingEdge, "Stripping edge", 26651)
#undef QB_STRIP_TOOL_GROUP
