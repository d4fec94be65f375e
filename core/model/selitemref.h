// References to the selected items of sections: each names a section by its
// environment and its items by ranges of item numbers.
#pragma once

#include <cstdint>

#include "core/model/environ.h"

struct zrangenode {
  uint16_t from;
  uint16_t to;
  zrangenode* next;
};

struct zselitemref {
  zenviron environment;
  zrangenode* ranges;
  zselitemref* next;
};

// A reference node (not cleared) and a range node.
void allocselitemref(zselitemref** out);
zrangenode* allocrangenode();
// Appends the reference at the end of the list.
void appendselitemref(zselitemref* ref, zselitemref** list);
// Returns every reference of the list and its ranges; clears the pointer.
void idelselitemlst_impl(zselitemref** list);
