// Selected-item lists: references to the selected items of one section each
// (the section's environment and ranges of item numbers), and the
// manufacturing layers that searches restrict themselves to.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/model/environ.h"

struct zdoc_tag;
struct zsearch;

// A range of item numbers of one section.
struct zitemrangenode {
  uint16_t from;
  uint16_t to;
  zitemrangenode* next;
};

struct zselitemref {
  zenviron env;             // the section
  zitemrangenode* ranges;
  zselitemref* next;
};

// ---- references and range nodes
// A reference node, not cleared.
zselitemref* allocselitemref(zselitemref** out);
zselitemref* makeselitemrefrange(const zenviron* env, int from, int to);
// Returns every reference and its range nodes and clears *list.
zselitemref** idelselitemlst_impl(zselitemref** list);
void appendselitemref(zselitemref* ref, zselitemref** list);
zitemrangenode* allocrangenode();

// ---- layers (the search's item-number range table gets their numbers)
void collectdiestriplayers(zdoc_tag* doc, zsearch* search);
