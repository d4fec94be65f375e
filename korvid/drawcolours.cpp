#include "korvid/drawcolours.h"

#include "korvid/screendraw.h"

namespace {
int gslots[kDrawColourSlots] = {-1, -1, -1, -1, -1, -1, -1, -1};
}  // namespace

int drawcolourslot(int slot) { return slot >= 0 && slot < kDrawColourSlots ? gslots[slot] : -1; }

void setdrawcolourslot(int slot, int entry) {
  if (slot < 0 || slot >= kDrawColourSlots || entry < 0 || entry >= kPaletteEntries) return;
  gslots[slot] = entry;
  if (slot == 0) setbackgroundcolorvalue(cubecolorref(pencolornumber(entry)));
}

void resetdrawcolourslots() {
  for (int& s : gslots) s = -1;
  resetbackgroundcolor();
}
