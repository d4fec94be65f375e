// The extra item groups of a flat design: the lines its fold classes list
// (knock-down, break, tear, tear fold, normal crease, V tear), its special
// rules, its rule 205 lines and the bridges of its paired cut lines, each
// made a group whose first item is the line itself, followed by copies of
// the cut pieces that run along it; strips, junction chains, rule 13 groups
// and V tear chains come as groups of their own, and runs of groups that
// continue one another are linked up to the cut line. The faces take their
// extra creases, tears and flaps from these groups.
//
// Items carry their class in the line's pointage (see extralines.h).
#pragma once

#include <vector>

struct zdoc_tag;
struct zitem;
struct zitemgroup;

// The special rules of the list (consumed) sorted out: every item that is
// not a special rule goes to *plain as it is; a special rule leaves a plain
// copy of its generic rule (class 2 for classes 0, 1, 2 and 5) and, unless
// it is a fold of its own, its expansion, whose items carry class 1 for the
// wave to edge-perforation kinds and 0 otherwise. A special rule whose rule
// type is missing is dropped.
void sortspecialrules(zdoc_tag* design, zitem* list, zitem** plain, zitem** expanded);
// The extra item groups; `classlist` is taken (and cleared). `cuts` holds
// the gathered cut lines, `creases` the crease lines, `pairgroups` the
// groups of the paired lines (may be none). The result (or none) is the
// caller's, freed with freeitemgroups.
zitemgroup* buildextragroups(zdoc_tag* design, const std::vector<zitem*>& cuts, const std::vector<zitem*>& creases,
                             const zitemgroup* pairgroups, zitem** classlist);
