// Rule searches: the items of a design as they will be cut, for rule
// measurements and die output. The search runs over the right part of a
// document, and each item found becomes plain pieces: special rules (rule
// numbers 41 to 79) replaced by their plain rules, bridged lines cut at their
// bridges.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zitem;
struct zsearch;
struct zseldata;

// Where expanded pieces go: a list with its tail, the rule code of pieces cut
// at bridges (negative: the cut item's own), and whether the document's
// cached expansions were released before a first expansion.
struct zpieceholder {
  zitem* first;
  zitem* tail;
  int16_t rulecode;
  uint8_t expanded;
};

// The type set every rule search starts from.
constexpr const char* kRuleSearchTypes = "0..2,100..";

// Fills the selection record from the fixed type set and the caller's
// selection text and starts a section search answering the state: over
// "RULEPATH" of a manufacturing document when it has content, else over the
// working section restricted to the layers "L1", "DIE" and "STRIP"; over the
// working section of any other document (restricted to its print overlay).
// The record is filled as a fresh one (reset a used record first).
zsearch* startrulesearch(zdoc_tag* doc, const char* selectiontext, zseldata* selection);
// Appends plain copies of a found item to the holder (the item stays the
// caller's): line items of special rules expanded, bridged lines cut.
void expandfounditem(zsearch* search, zpieceholder* holder, const zitem* item);
// The same for a line or Bezier item.
void expandlineitem(const zitem* item, zsearch* search, zpieceholder* holder);
