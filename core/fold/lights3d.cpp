// The brightness of the lights of a 3D scene.
#include <algorithm>

#include "core/fold/foldscene.h"
#include "core/fold/render3d.h"
#include "core/model/doc.h"

namespace {

// The lights a state holds; a count outside the slots is never trusted.
int lightslots(const z3dstate* state) { return std::clamp(state->lightcount, 0, kMaxLights); }

int maxchannel(uint32_t colour) {
  return static_cast<int>(std::max({colour & 0xFFu, (colour >> 8) & 0xFFu, (colour >> 16) & 0xFFu}));
}

}  // namespace

// Gives 0 both without a scene and when the lights are all black.
int maxlightchannel(zdoc_tag* doc) {
  const z3dstate* state = doc != nullptr ? doc->foldmodel : nullptr;
  if (state == nullptr) return 0;
  int top = 0;
  for (int i = 0; i < lightslots(state); ++i) top = std::max(top, maxchannel(state->lightcolour[i]));
  return top;
}

int iSetBrightness_impl(zdoc_tag* doc, float percent) {
  z3dstate* state = doc != nullptr ? doc->foldmodel : nullptr;
  if (state == nullptr) return 0;
  const int n = lightslots(state);
  // Scaling starts from the saved colours, so repeated calls do not build on each other's rounding
  // or clamping.
  for (int i = 0; i < n; ++i) state->lightcolour[i] = state->savedcolour[i];
  const int top = maxlightchannel(doc);
  // With black lights there is nothing to scale and the division below would be by zero.
  if (top == 0) return 1;
  // A top channel of 204 is 80 percent of 255, so asking for 40 gives a factor of 0.5 and that
  // channel becomes 102. The ratios between channels stay, apart from truncation.
  const float factor = percent / (static_cast<float>(top) * 100.0f / 255.0f);
  for (int i = 0; i < n; ++i) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const float v = static_cast<float>((state->lightcolour[i] >> shift) & 0xFFu) * factor;
      // Above 100 percent the brightest channels stop at 255 instead of spilling into the next
      // byte.
      const uint32_t c = v >= 255.0f ? 255u : static_cast<uint32_t>(v);
      out |= c << shift;
    }
    state->lightcolour[i] = out;
  }
  return 1;
}
