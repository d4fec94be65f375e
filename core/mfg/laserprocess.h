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
struct zoutitemgroup;
struct ztoolentry;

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

// The output's limits of the laser process.
struct zlaserlimits {
  int32_t junctions;      // 0: a piece is not pierced where exactly two piece ends meet
  float shortlength;      // pieces up to it are short
  float leadinclearance;  // room kept round a lead hole
  float middlelength;
  float longlength;
};

// The die rules of the output records (the list's own) in cutting order:
// the rules of the laser rule types as pieces of connected rules, each
// pierced at an end, a joint or a lead hole (the holes first, one record
// each with the split flag, else one record for all), then the other
// records; ordered by type word. The slot table is the tooling record's 30
// tool entries of the rule codes 140 to 169 (kind 5 a slot, its value the
// slot width); slot rules clip the laser pieces. What cannot be cut goes to
// the error report (11 a short piece without pointage and pierce point, 14
// no room for a lead hole or a lead-in crossing a rule).
void laserprocessrules(zdoc_tag* doc, const ztoolentry* slots, const zlaserruletype* table, int count,
                       const zlaserlimits* limits, int split, void* unused1, void* unused2,
                       zoutitemgroup** records, zlaserprocesserrors* errors);
// Output records ordered by type word, equal words keeping their order.
void sortoutputrecords(zoutitemgroup** list);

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
