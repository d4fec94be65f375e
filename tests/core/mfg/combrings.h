// Long comb-shaped rings on a fixed seed, for comparing the lookups that
// file a long ring's sides with the walks over every side: teeth 10 apart
// of random heights, some slanted, some with a repeated point, feet a
// little off the base line, closed by a long side below.
#pragma once

#include <cstdint>
#include <vector>

#include "core/geom/geomtypes.h"

// next(range): a number in [0, range) from a fixed-seed sequence.
class zcombdraw {
 public:
  explicit zcombdraw(uint32_t seed) : seed_(seed) {}
  int operator()(int range) {
    seed_ = seed_ * 1664525u + 1013904223u;
    return static_cast<int>((seed_ >> 8) % static_cast<uint32_t>(range));
  }

 private:
  uint32_t seed_;
};

// teeth teeth from (at, at): heights 5 to 5 * heights, every other tooth
// slanted by up to lean, one in six with its first point twice, the far
// foot raised by up to 3 * rise; the closing side lies 30 below.
inline std::vector<zcoord_tag> combring(zcombdraw& next, float at, int teeth, int heights, float lean, float rise) {
  std::vector<zcoord_tag> ring;
  for (int k = 0; k < teeth; ++k) {
    const float x = at + 10.0f * static_cast<float>(k), h = 5.0f * static_cast<float>(1 + next(heights));
    const float l = next(2) == 0 ? 0.0f : lean * 0.01f * static_cast<float>(next(200) - 100);
    ring.push_back({x, at});
    if (next(6) == 0) ring.push_back({x, at});
    ring.push_back({x + l, at + h});
    ring.push_back({x + 5.0f, at + h});
    ring.push_back({x + 5.0f - l, at + rise * static_cast<float>(next(4))});
  }
  ring.push_back({at + 10.0f * static_cast<float>(teeth), at - 30.0f});
  ring.push_back({at, at - 30.0f});
  return ring;
}
