// Three groupings of a flat design's extra lines made before the general
// grouping: a rule 9 line beside a rule 4 line becomes a strip (one rule 107
// group with the rule 205 lines joining their ends); extra chains ending on,
// or running on into, cut chains are joined with them; loose cut pieces are
// attached to the nearest rule 13 group and ordered along it.
#pragma once

#include <vector>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitemgroup;
struct zitem;

// The groups of a list, in order, and their extents.
void listgroups(zitemgroup* list, std::vector<zitemgroup*>* groups, std::vector<zsize_tag>* boxes);
// The strip groups taken from the extra list (in and out), or none.
zitemgroup* pairstrips(zdoc_tag* doc, zitem** extras);
// The junction groups followed by the rule 13 groups of the extra chains;
// the extra list is replaced by a copy of its chained items and the cut
// chains' ends are filled in.
zitemgroup* joincutjunctions(zdoc_tag* doc, zitem** extras, zitemgroup* cutchains);
// Every group of `others` moves into the nearest rule 13 group; the cut
// pieces of each rule 13 group are then ordered along it.
void attachtorule13(zdoc_tag* doc, zitemgroup* rule13, zitemgroup** others);
