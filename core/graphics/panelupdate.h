// The attributes of a panel section and their update by PANELUPD.
#pragma once

#include <string>

#include "core/geom/geomtypes.h"

struct zenviron;

struct zpanelattrs {
  int areacode = 6;             // from the label section's name "T<n>"
  std::string text1, text2;
  float size1 = 0, size2 = 0;   // divided by the unit factor
  std::string style1, name1, style2, name2;
  float orient = 0;             // degrees
  zcoord_tag position{};
  bool hassecond = false;
  bool areaplain = false;       // the print area is "L" (not "L1")
  int headtype = 0;
  float headsize = 0, strokewidth = 0;  // 0 without an arrow
  int colour = 0;               // label class - 1000
};
// false when the environment is no panel section.
bool getpanelattrs(const zenviron* panel, zpanelattrs* out);
