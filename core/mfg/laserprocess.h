// The laser process of die rules after the output sections exist: lead-ins
// take the rule type of the rule they lead into, rules ending in a lead hole
// are pulled back so the beam does not cut through the hole's far side, and
// lead holes too close together are reported.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zenviron;
struct zlaserprocesserrors;

constexpr int kMaxLaserRuleTypes = 20;
constexpr float kLeadHoleSpacing = 4.605f;

// One laser rule type of the output.
struct zlaserruletype {
  int16_t code;       // rule type code of the rules
  float slotwidth;
  int16_t holecode;   // rule type code of its lead holes
  int16_t holeword;   // type word of the output records of its lead holes
  float holediameter;
  float angle;        // degrees
};

// Depth first over the tree: a lead-in (rule type 173) followed by another
// item takes that item's rule type code.
void leadintypes(zitemtree* node);
// Copies of the lead holes (lines and arcs of a hole rule type) of the
// section and below, and the section node holding the first of them.
zitem* findholeitems(const zlaserruletype* table, int count, const zenviron* env, zitemtree** holder);
// Rules ending in a lead hole pulled back by sqrt(R^2 - w^2) - trim (w half
// the slot width), the hole moved to the rule's new end; nothing when other
// rules lie within the hole too.
void trimatholes(const zenviron* env, const zlaserruletype* table, float trim, int count);
// Error 19 for lead holes of one "SPLIT<n>" section (or of the output when
// it has none) closer than 4.605 to another item's centre.
void checkholespacing(const zenviron* env, const zlaserruletype* table, int count, zlaserprocesserrors* errors);
