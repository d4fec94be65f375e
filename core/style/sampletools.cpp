// The sample-table tools that the special-rule expansion codes its pieces
// for, read from the sample line type words of the running sample output.
#include "core/model/work.h"
#include "core/style/ruleoutput.h"

namespace {

// The line type word of each generic type the expansion asks about: 3, 4
// (with 15), 5, 6, 7 and 251 to 256.
constexpr int kLineTypeOf[11] = {1, 18, 4, 17, 10, 1, 1, 17, 4, 18, 18};

}  // namespace

bool getsampletools(zsampletools* out) {
  *out = zsampletools{};
  const auto& g = gwork->samplesettings;
  for (int k = 0; k < 11; ++k) out->creasetool[k] = static_cast<int16_t>(g.linetypes[kLineTypeOf[k]]);
  // No line type word names the wave, zigzag and scallop rules: they are
  // cut as whole lines.
  out->patterntool = 10;
  out->longestperfcut = g.overcutgap;
  return true;
}
