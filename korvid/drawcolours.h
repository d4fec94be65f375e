// The drawing colour slots of the screen: slot 0 is the background, slot 1
// the main drawing colour, the rest further drawing colours. Each holds an
// entry of the 27-colour palette (a 3 x 3 x 3 colour cube, entries 0..26).
#pragma once

constexpr int kDrawColourSlots = 8;
constexpr int kPaletteEntries = 27;
// Matches no entry of the cube: what the slot draws comes out black.
constexpr int kNoPaletteEntry = -100;

// The palette entry of the slot; -1 while it has its start colour.
int drawcolourslot(int slot);
// Sets the slot (the background also on the output window); a slot other
// than the background also takes kNoPaletteEntry or -1 (its start colour).
void setdrawcolourslot(int slot, int entry);
// Back to the start colours (tests).
void resetdrawcolourslots();
