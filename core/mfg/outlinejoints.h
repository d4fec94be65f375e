// Shaping where a stripping layer's chains meet: the parts of the main
// outline (175) and its bars (184) or second outlines (176) that run
// alongside each other at a known joint distance become gap pieces (215),
// with short transitions, and joint rules (179) are set between them.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zitem;
struct zitemgroup;

// The die output's description of its rules, read here only for the joint
// definitions.
struct zdierule {
  float length;
  float width;
  float spare[6];
};

// A component of a composite rule: kind 9 names the joint's flag byte, kinds
// 10 and 11 the rule codes the joint is made of.
struct zcompnode {
  int32_t kind;
  zcompnode* next;
  int16_t code1;
  int16_t code2;
};

struct zcompositedef {
  int32_t ruleindex;  // 1-based into the rule table
  zcompnode* nodes;
  zcompositedef* spare;
};

constexpr int kDieRuleDefs = 30;

struct zdieparams {
  zdierule rules[kDieRuleDefs];
  int32_t ncomposites;
  zcompositedef* composites;
};

// Shapes the main outline and the second outlines of the group list
// against its bars.
void shapeoutlinejoints(zdoc_tag* doc, const zdieparams* params, zitemgroup** list);
// The flag byte of the first composite whose joint rules (both codes 179)
// are as wide as the distance (within 0.01); 0 without a kind 9 node, -1
// when none matches.
int16_t findjointdefinition(const zdieparams* params, float distance);
// The group of the code with the greatest total length (not 0), unlinked.
zitemgroup* takelongestgroup(int code, zitemgroup** list);
// Chains that start with gap pieces made to start at their first other item.
void rotatepastgaps(zitemgroup* list);
// The items of b that run alongside a (against its direction, within the
// tolerance) get the code, cut where the stretch begins and ends.
void markalongside(zitem* a, zitem* b, float tolerance, int code);
// The runs of b (five items or more) whose middle faces a run of a within
// twice the tolerance get the code.
void markfacingruns(zitem* a, zitem** b, float tolerance, int code);
// The items of the outline outside its lowest run get 216.
void markbeyondlowestrun(zdoc_tag* doc, zitem* outline);
// Straight pieces of the length where a run of the code begins and ends.
void addtransitionpieces(zitem** chain, int code, float length);
