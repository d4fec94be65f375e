// Bridge marks: ticks, width labels or symbols drawn at the bridges of rule
// items for display and plots, by a table of mark styles that the plot's
// settings give.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zitem;
struct zsearch;
struct ztransform_tag;

constexpr int kBridgeMarkStyles = 16;
constexpr int kMarkFileSize = 260;

struct zbridgemarkstyle {
  float threshold;          // the entry applies to bridges up to this width
  int16_t kind;             // 1..7
  float tick1, tick2;       // ends of a tick across the line
  float textsize;
  float lengthfactor;       // kinds 5 and 6: tick length factor × width + addend
  float lengthaddend;
  char symbolfile[kMarkFileSize];
  uint8_t loaded;           // the symbol design was read (or tried)
  zitem* symbol;            // its items, code 17
};

struct znickmarking {
  int16_t count;
  zbridgemarkstyle styles[kBridgeMarkStyles];
  char fontname[kMarkFileSize];  // font of width labels
  char smallformat;              // number format letters: unit scale up to 10, and above
  char largeformat;
};

// The marks of a line's bridges (none for another item or without bridges);
// context: the list the line belongs to (its neighbours), or none.
zitem* makebridgemarks(zdoc_tag* doc, zsearch* search, const zitem* line, znickmarking* table, const zitem* context,
                       bool mirrored);
// The marks of every item of a list.
zitem* makebridgemarkslist(zdoc_tag* doc, const zitem* list, znickmarking* table, bool mirrored);
// Reads a style's symbol design once.
void loadbridgemarkdesign(zbridgemarkstyle* style);
// Frees the symbol designs a table loaded.
void freebridgemarkdesigns(znickmarking* table);
