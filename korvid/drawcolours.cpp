#include "korvid/drawcolours.h"

#include "korvid/screendraw.h"

namespace {
int gslots[kDrawColourSlots] = {-1, -1, -1, -1, -1, -1, -1, -1};
}  // namespace

int drawcolourslot(int slot) { return slot >= 0 && slot < kDrawColourSlots ? gslots[slot] : -1; }

void setdrawcolourslot(int slot, int entry) {
  if (slot < 0 || slot >= kDrawColourSlots) return;
  // A bitmap plot parks a value outside the cube in the foreground slot,
  // and puts the slot's start value back afterwards.
  if (slot != 0 && (entry == kNoPaletteEntry || entry == -1)) {
    gslots[slot] = entry;
    return;
  }
  if (entry < 0 || entry >= kPaletteEntries) return;
  gslots[slot] = entry;
  if (slot == 0) setbackgroundcolorvalue(cubecolorref(pencolornumber(entry)));
}

void resetdrawcolourslots() {
  for (int& s : gslots) s = -1;
  resetbackgroundcolor();
}
