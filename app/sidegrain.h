// The board side and grain check of a document: its design side and grain
// variables against the side and grain of the design start-up parameter
// set, one warning for what differs, and the stage bar's flip and
// rotation for what the set says to change.
#pragma once

#include <string>

class CKMDoc;
class CDefaultContainer;

struct SideGrainDefaults {
  int side = -1;  // 1 inside, -1 outside
  int sideaction = 0;  // 1 flip a design drawn from the other side
  int sidecheck = 1;  // 1 report a differing side
  int grain = 1;  // 1 vertical, 2 horizontal
  int grainaction = 0;  // 1 rotate a design of the other grain
  int graincheck = 1;
  int dieside = -1;
  int diesideaction = 0;
  int diesidecheck = 1;
};

// Fills the members from the option groups (restore option, warning,
// choice); a group not given leaves its three members.
void ReadSideGrainOptions(SideGrainDefaults* d, const CDefaultContainer* side, const CDefaultContainer* grain,
                          const CDefaultContainer* dieside);

// The warning of a comparison ("" when nothing is reported): heading,
// " 警告:" and the grain and side parts.
std::string SideGrainWarning(int designside, int designgrain, const SideGrainDefaults& d);
