/*
 * Tests whether the bridges a document's count tables give a rule fit its length at the widths of
 * its width table. Bridges fit when together they take less than 80 % of the length, less a 0.005
 * tolerance. bridgetablefits first tests the lengths at which the width changes, then limitsfit
 * tests those at which the count changes.
 */
#include "core/lang/bridgecheck.h"

#include <cmath>

#include "core/model/doc.h"

namespace {

constexpr float kTol = 0.005f;
constexpr int kTable = 5;

// n bridges of width w fit in a length x.
bool fits(int n, float w, float x) { return 0.8f * x - kTol > static_cast<float>(n) * w; }

int limitcount(const float* limits) {
  int n = 0;
  while (n < kTable && limits[n] != 0.0f) ++n;
  return n;
}

// The width of the band a length falls in: the last width whose threshold is
// at most the length (the first width below every threshold).
float bandwidth(const zbritune& b, float x) {
  float w = b.widths[0];
  for (int k = 1; k < kTable && b.widthlengths[k] != 0.0f; ++k)
    if (b.widthlengths[k] <= x + kTol) w = b.widths[k];
  return w;
}

bool limitsfit(const float* limits, const zbritune& b, float spacingwidth) {
  const int n = limitcount(limits);
  for (int j = 0; j < n; ++j)
    if (!fits(j + 1, bandwidth(b, limits[j]), limits[j])) return false;
  if (n >= 2 && !(spacingwidth < 0.8f * (limits[n - 1] - limits[n - 2]) - kTol)) return false;
  return true;
}

}  // namespace

int bridgecountoftable(const float* limits, float x) {
  const int n = limitcount(limits);
  int count = 0;
  while (count < n && !(limits[count] > x + kTol)) ++count;
  if (count == n && n >= 2) {
    const float spacing = limits[n - 1] - limits[n - 2];
    if (spacing > 0.0f) {
      // Past the last limit the final spacing repeats: limits 10, 20, 30 and length 55 give 3 plus
      // floor(25.005 / 10) = 2, so 5.
      const double extra = std::floor((static_cast<double>(x) + kTol - limits[n - 1]) / spacing);
      if (extra > 0) count += extra > 100 ? 100 : static_cast<int>(extra);
    }
  }
  return count > 100 ? 100 : count;
}

bool bridgetablefits(float width, const zdoc_tag* doc) {
  const zbritune& b = doc->bridging;
  float w = width;
  for (int i = 1; i < kTable && b.widthlengths[i] != 0.0f; ++i) {
    const float t = b.widthlengths[i];
    // The wider of the two adjoining bands is tested, so a rule just short of the threshold is
    // covered too.
    w = std::fmax(b.widths[i - 1], b.widths[i]);
    if (!fits(bridgecountoftable(b.countlengths, t), w, t)) return false;
    if (!fits(bridgecountoftable(b.arclengths, t), w, t)) return false;
  }
  return limitsfit(b.countlengths, b, w) && limitsfit(b.arclengths, b, w);
}

bool checkbridgetables(const zdoc_tag* doc) { return bridgetablefits(doc->bridging.widths[0], doc); }
