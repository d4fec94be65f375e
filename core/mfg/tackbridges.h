// Tack bridges for older workspace versions. The document keeps its tack
// settings in the "TACK." group and tacked bridges as bridge styles (ones
// digit the tack type, tens digit the side); older files kept the settings
// under other names and tacked rules as special rule types with "TACKBR",
// "TACKL" and "TACKR". Restoring converts the old form to the current one;
// saving for an older version writes the old form and takes it back after.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zbridgedata;
struct zlineitem;

// Tack types: 0 plain, 1 straight, 2 30-degree taper, 3 45-degree taper,
// 4 wide. Sides: 0 both, 1 left, 2 right.
float tackbottomwidth(int type, float top);
void tackshape(float top, float bottom, float right, float left, int* type, int* side);

void restoretacksettings(zdoc_tag* doc);
// 1 when old tack rule types were turned into bridges.
int restoretackrules(zdoc_tag* doc);
void savetacksettings(zdoc_tag* doc);
void deleteoldtacksettings(zdoc_tag* doc);

// The rule types added for one save.
struct ztacksave {
  int firstadded = -1;  // the number of types before the first added one
  int lastadded = -1;
};
// The save in progress (one at a time).
ztacksave* currenttacksave();
// The old tack rule type of the line's tack bridges found or added; the
// line takes its code.
void tackruletype(zdoc_tag* doc, const zbridgedata* rec, ztacksave* save, zlineitem* line);
void droptackruletypes(zdoc_tag* doc, ztacksave* save);
