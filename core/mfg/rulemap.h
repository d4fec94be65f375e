// The rule map the front end passes for making rule paths: which path type
// (a special rule) each rule of the die takes, with the switch angle at
// which steep items take the alternate type, and the splitting of arcs
// where that choice changes.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zitem;
struct zrulepathparams;

struct zrulemapentry {
  char primary[81];    // special rule names
  char alternate[81];
  int16_t primarypointage;
  int16_t alternatepointage;
  uint8_t primarysubtype;
  uint8_t alternatesubtype;
  int16_t cutmode;     // 2 selects the second rule of the cut-path step
  float switchangle;   // degrees
  float cutlength;
};

constexpr int kMaxRuleMapRows = 40;

struct zrulemaprow {
  int16_t primarycode;    // special rule codes, -1 for a name that is none
  int16_t alternatecode;
  int16_t primarypointage;
  int16_t alternatepointage;
  uint8_t primarysubtype;
  uint8_t alternatesubtype;
  float angle;            // radians
};

struct zrulemaptable {
  zrulemaprow rows[kMaxRuleMapRows];
  int16_t count;
  float maxcirclediameter;  // drawing units
};

// The special rule code (40 + n) of the first "TYPES.TP<n>.NAME$" that is
// the name, -1 when none before the first missing one is.
int specialrulecode(zdoc_tag* doc, const char* name);
// One row per entry (at most 40); the circle limit from the parameters in
// the document's drawing units.
void buildrulemaptable(zdoc_tag* doc, const zrulemapentry* entries, int count, const zrulepathparams* params,
                       zrulemaptable* table);
// Whether the item takes the row's alternate path type: a small enough full
// circle always, any other item when it runs steeper than the row's angle.
bool usealternate(const zrulemaptable* table, int row, const zitem* item);
// Splits an arc in place into pieces at the points where its tangent makes
// the angle with the horizontal; the pieces are linked after the item.
void splitarcatangle(zitem* item, float angle);
