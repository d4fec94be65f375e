// Making the rule path layer: the cutting rules of a design or layout cut
// where they cross each other and the split lines, given path types by the
// rule map, chained end to end, classified, optimised, oriented and stored
// as the "PATH<n>" sections of ":RULEPATH:RULE"; congruent paths of repeated
// one-ups made identical.
#pragma once

#include <cstdint>

#include "core/mfg/rulemap.h"
#include "core/mfg/rulepathlayer.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zitemgroup;
struct zselitemref;

// One distinct rule of the die layers: a special rule (rule types 41..79)
// has code -1, its generic type as base type and its name; any other rule
// its rule type as code and base type and an empty name.
struct zruletypedata {
  int16_t code;
  int16_t basetype;
  int16_t pointage;
  uint8_t subtype;
  char name[81];
};

// Chains of rule paths are item groups: uservals[0] the alternate flag,
// uservals[1] the path class, userreals the primary and alternate lengths.
constexpr int kChainAlternate = 0;
constexpr int kChainClass = 1;

// The entry of the rule type data that the rule matches (a special rule,
// code below 0 or in 41..79, by its name), -1 when none does.
int findruletypeentry(const char* name, int code, int pointage, int subtype, const zruletypedata* data, int count);

// The rule map count must equal the rule type data count and be at most 40
// ("RPMAPC" otherwise, nothing changed).
void imakerulepathlayer_impl(zdoc_tag* doc, int alternate, int datacount, const zruletypedata* data,
                             const zrulemapentry* map, int mapcount, const zrulepathparams* params,
                             const zselitemref* selection);

// A chain turned to run by the parameters: out from the split lines when
// that flag is set and there are split lines, else left to right and lead
// to trail by the flags.
void orientpath(const zrulepathparams* params, const zitem* splitlines, zitem** chain);

// The generic type of a path type (a special rule's, else the code itself).
int pathgenerictype(zdoc_tag* doc, int code);

// The optimisation of the rows' chains (levels 2 and up with the alternate
// mapping on): small loops closed, short pieces merged, grid pieces
// absorbed, closed paths started well, continuing chains joined and, at
// level 3, the joints of cut paths rebalanced.
void optimiserulechains(zdoc_tag* doc, const zrulepathparams* params, const zrulemapentry* map,
                        const zrulemaptable* table, const zitem* splits, zitemgroup** rows, int rowcount);
void closesmallloops(const zrulepathparams* params, zitemgroup** list);
void mergeshortpieces(const zrulepathparams* params, const zitem* splits, int crosspath, zitemgroup** list);
void absorbgridpieces(zdoc_tag* doc, const zitem* splits, zitemgroup** list);
void choosepathstart(const zrulepathparams* params, zitemgroup* const* rows, int rowcount, zitemgroup* chain);
// Mode 0 joins only where one neighbour meets an end; 1 joins the alternate
// chains first, 2 the primary ones first, consulting the other group.
void joinchains(const zitem* splits, int mode, zitemgroup** list);
void joinoutlinechains(const zitem* splits, zitemgroup** list);
void optimisecutpaths(const zrulepathparams* params, const zrulemapentry* entry, const zrulemaptable* table,
                      const zitem* splits, zitemgroup** list);
bool smoothjoint(bool atstart, const zitem* a, float limit, const zitem* b, float mina, float minb);
