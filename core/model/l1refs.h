// Selections standing for sets of sections of a layout's one-up layer
// ":L1": every knife ("KNIFE<n>"), every one-up ("N<n>") made from the same
// design file, and the sections the overlays that are switched on name.
//
// None of these leaves a message code: missing layers, knives, one-ups and
// paths are passed over.
#pragma once

#include <cstdint>
#include <string>

#include "core/model/environ.h"

struct zsechead;
struct zselitemref;

constexpr int kOverlayRows = 301;
constexpr int kOverlayFileSize = 260;
constexpr int kOverlayPathSize = 132;

// The overlays of a design as the caller lists them.
struct zoverlaytable {
  char files[kOverlayRows][kOverlayFileSize];  // one-up design file, or empty
  char paths[kOverlayRows][kOverlayPathSize];  // section path, or "SINGLE KNIFE"
  uint8_t on[kOverlayRows];
  int16_t count;
};

// Case-insensitive over at most ten characters, stopping at the first NUL
// of either side: "KNIFE" matches KNIFE12 (blank padding is compared, so a
// section named KNIFE does not match "KNIFE1").
bool samesecname(const zsechead* header, const char* text);
// The first length characters of the text against the document's file name,
// case-insensitively.
bool samedesignfile(const char* text, int length, const zdoc_tag* doc);

// Entries (as items of ":L1") of every knife but the one numbered knifenum,
// appended to *first.
void l1knifeentries(int knifenum, zselitemref** first);
// For an entry inside a one-up: entries with the same ranges in every other
// one-up of the same design file, appended after *last.
void l1oneupentries(const zselitemref* entry, zselitemref** first, zselitemref** last);
// Puts in front of the list the other knives and one-ups its entries stand
// for.
void iexpandl1refs(zselitemref** list);
// The reference group "(path,number)" of an item (0 or below: the whole
// section), the path relative to the document's working section.
std::string appendknifereftext(int number, const zenviron* env, std::string* path);
// Entries and reference text of the sections the overlays that are on name.
void overlayentries(const zoverlaytable* table, zselitemref** first, std::string* text);
