/*
 * Picks rubber colours from a fixed palette or from document variables, with a constant to fall
 * back on when a variable is missing or out of range.
 */
#include "core/mfg/rubbercolours.h"

#include <cmath>
#include <cstdio>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/rubbersections.h"

namespace {

constexpr uint32_t kPalette[15] = {255,     25855,    65407, 35840,   8379392, 13158400, 16744192, 8323072,
                                   127,     6579455,  65280, 56540,   8355711, 8355839,  43775};
constexpr uint32_t kNoTypeColour = 192;
constexpr uint32_t kCoverGrey = 13816530;

}  // namespace

uint32_t rubberpalettecolour(int element) {
  int k = (element - 1) % 15;
  // The remainder takes the sign of element - 1: element 0 gives -1, which becomes index 14.
  if (k < 0) k += 15;
  return kPalette[k];
}

uint32_t rubbertypecolour(zdoc_tag* doc, int type) {
  if (doc == nullptr || type <= 0) return kNoTypeColour;
  char name[40];
  std::snprintf(name, sizeof name, "RUBT.R%d.COLOR", type);
  float v = 0;
  const bool found = varexists(doc, name) && getrealvarbyname(doc, name, &v) != 0 && msgok();
  clearmsg();
  // The negated comparison also rejects a NaN, which v < 0 would let through.
  if (!found || !(v >= 0.0f) || v > 16777215.0f) return kNoTypeColour;
  return static_cast<uint32_t>(std::lround(v));
}

uint32_t rubbercovercolour(zdoc_tag* doc) {
  const int cover = rubbercovertype(doc);
  clearmsg();
  // The cover index counts from 0 and the variables from 1, so cover 2 reads RUBT.R3.COLOR.
  return cover >= 0 ? rubbertypecolour(doc, cover + 1) : kCoverGrey;
}
