/*
 * Starts a nick plan empty with every field zero and appends positions up to the array's fixed
 * size.
 */
#include "core/mfg/nickpath.h"

#include <cstring>

znickpathdata::znickpathdata()
    : path(nullptr),
      startoffset(0),
      endoffset(0),
      pathlength(0),
      nickwidth(0),
      nickstep(0),
      groupspacing(0),
      pergroup(0),
      groups(0),
      count(0),
      thinned(0) {
  std::memset(positions, 0, sizeof positions);
}

// The record owns neither the path nor its items.
znickpathdata::~znickpathdata() = default;

// On false the plan is unchanged; the check keeps count within the array.
bool znickpathdata::addposition(float at) {
  if (count >= kNickPositions) return false;
  positions[count++] = at;
  return true;
}

float pointsizeofcode(uint8_t code) { return code == 255 ? 1.5f : static_cast<float>(code); }
