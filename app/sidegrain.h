// The board side and grain check of a document: its design side and grain
// variables against the side and grain of the design start-up parameter
// set, one warning for what differs, and the stage bar's flip and
// rotation for what the set says to change.
#pragma once

#include <string>

#include "defaults/defaults.h"

class CKMDoc;
class CSingleDesignParamSets;

// The first group of the type in a container or in any group below it.
template <class T>
T* FindOptionGroup(const CDefaultContainer* in) {
  if (in == nullptr) return nullptr;
  for (size_t k = 0; k < in->Count(); ++k) {
    if (T* g = in->At<T>(k)) return g;
    if (const auto* sub = dynamic_cast<const CDefaultContainer*>(in->Child(k)))
      if (T* g = FindOptionGroup<T>(sub)) return g;
  }
  return nullptr;
}

// The parameters of the design start-up parameter set of that name, loaded
// into the table: without a name the one the parameter sets name as the
// single-design default; null when no name results, the table does not load
// or holds no design start-up set of that name.
CDefaultContainer* SingleDesignSetParameters(CSingleDesignParamSets& table, const std::string& name);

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
