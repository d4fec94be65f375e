// Which controls of the hatch property control are shown and which are
// enabled, from its values: the catalogue or custom choice, the line kind,
// the pattern source, the background and the three parts (outline, hatch
// lines, background fill) of which one always stays on.
#pragma once

#include <cstdint>
#include <map>

struct HatchCtrlState {
  int custom = 1;             // 0 catalogue, 1 custom, -1 mixed
  bool catalogchoice = true;  // the catalogue choice is offered
  int linekind = 0;           // 0 rule line, 1 stroke, -1 mixed
  int pattern = 0;            // 0 straight lines, 1 from a design, -1 mixed
  int background = 0;         // 0 none, 1 fill, -1 mixed
  bool outline = true;        // the outline check
  bool fill = true;           // the hatch lines check
  bool cross = false;         // the cross-hatch check
};

// Control id to shown, for every control the layout decides.
std::map<uint32_t, bool> HatchCtrlVisibility(const HatchCtrlState& state);
// Control id to enabled, for every control the enabling decides.
std::map<uint32_t, bool> HatchCtrlEnabling(const HatchCtrlState& state);
