// The bridge path command: a rule made of consecutively numbered pieces on
// one line or circle has its bridges edited as one table along the path and
// is rebuilt so that every bridge sits in the middle of a piece; SPLIT cuts a
// rule in two at a point.
#pragma once

#include <vector>

// One piece of a rebuilt path: its span along the path, its bridge code
// (0 none, 1 a centred bridge, 252 a bridge at its start, 253 at its end, n
// for n joined pieces of code 1) and the bridge width.
struct zbridgepiece {
  float from, to;
  int code;
  float width;
  float bridgeat;  // along the path, for codes 252 and 253
};

struct zpathbridge {
  float at, width;
};

// The pieces that put each bridge of the sorted table in the middle of a
// piece of the path [start, end].
std::vector<zbridgepiece> rebuildbridgepath(const std::vector<zpathbridge>& bridges, float start, float end);
