// The clearance outlines of the die board's bolt and registration holes and
// their cutting out of rubber pieces (subtractBoltHoles in rubber.h cuts
// them out of the stored rubber).
#pragma once

struct zdoc_tag;
struct zitem;
struct zitemgroup;

// One group per hole (closed outline, extent): a small round hole becomes a
// circle of the size (the second size for rule 171), a hole loop of rule 12
// or 216 its outline offset, any other closed hole chain itself; a
// clearance that die rules run into is left out.
zitemgroup* boltholeoutlines(zdoc_tag* doc, float size, float second, float offset);
// The die rules run inside the outline for less than 0.05 in all.
bool clearofdierules(const zitem* rules, const zitem* outline);
// The number of pieces the holes cut; with check the list is left as it
// is, otherwise cut pieces take their new outline, split-off parts follow
// them and vanished pieces leave the list.
int cutHolesFromPieces(const zitemgroup* holes, int check, zitemgroup** pieces);
