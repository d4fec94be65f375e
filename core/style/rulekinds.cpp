/*
 * Expands a compact list of code runs into a flat table that answers class lookups by index. The
 * table holds only zeros until initrulekinds has run, so lookups made earlier return 0.
 */
#include "core/style/rulekinds.h"

#include <cstdint>

namespace {

int32_t rulekinds[kRuleCodes];

struct zkindrun {
  int16_t from, to;
  int8_t kind;
};

// Codes not listed are class 0.
constexpr zkindrun kRuns[] = {
    {1, 9, 1}, {13, 13, 1}, {15, 16, 1}, {19, 19, 1}, {41, 79, 1}, {93, 94, 1}, {96, 96, 1},
    {186, 186, 1}, {218, 218, 1}, {223, 224, 1}, {251, 256, 1}, {261, 261, 1},
    {12, 12, 2}, {173, 173, 2}, {179, 179, 2}, {194, 194, 2}, {202, 202, 2}, {230, 230, 2},
    {234, 234, 2}, {238, 238, 2},
    {171, 172, 3}, {176, 177, 3}, {180, 182, 3}, {185, 185, 3}, {187, 187, 3}, {191, 192, 3},
    {196, 196, 3}, {199, 200, 3}, {216, 217, 3}, {228, 229, 3}, {232, 233, 3}, {236, 237, 3},
    {170, 170, 4}, {174, 175, 4}, {183, 184, 4}, {195, 195, 4}, {198, 198, 4}, {220, 221, 4},
    {227, 227, 4}, {231, 231, 4}, {235, 235, 4},
    {18, 18, 5}, {178, 178, 5}, {193, 193, 5}, {197, 197, 5}, {201, 201, 5}, {222, 222, 5},
    {100, 113, 6},
    {120, 138, 7}, {225, 226, 7}, {265, 266, 7},
    {140, 169, 8},
};

}  // namespace

// Clearing first makes a repeated call give the same table.
void initrulekinds() {
  for (int32_t& k : rulekinds) k = 0;
  for (const zkindrun& r : kRuns) {
    // Both ends of a run are included, and must stay below kRuleCodes because this write is not
    // range checked.
    for (int c = r.from; c <= r.to; ++c) rulekinds[c] = r.kind;
  }
}

int getrulekind(int code) {
  if (code < 0 || code >= kRuleCodes) return 0;
  return rulekinds[code];
}
