// References to the selected items of sections: each names a section by its
// environment and its items by ranges of item numbers.
#pragma once

#include <cstdint>

#include "core/model/environ.h"

struct zitemrange {
  uint16_t from;
  uint16_t to;
  zitemrange* next;
};

struct zselitemref {
  zenviron environment;
  zitemrange* ranges;
  zselitemref* next;
};

// A reference node (not cleared) and a range node.
void allocselitemref(zselitemref** out);
zitemrange* allocrangenode();
// Appends the reference at the end of the list.
void appendselitemref(zselitemref* ref, zselitemref** list);
// Returns every reference of the list and its ranges; clears the pointer.
void idelselitemlst_impl(zselitemref** list);
