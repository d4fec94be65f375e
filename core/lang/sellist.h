// The selection list: the items picked on screen or by the SELection
// command, as runs of consecutive items per section with the section's path
// text, and its text form in the item-reference syntax of the language
// ("(A:B,5..7)"), compact: consecutive items become one range and a section
// all of whose items are picked becomes one reference in its parent.
//
// Item numbers are those the items carry (hundredths of the written ones).
// The list owns the item chains of its runs; clearing it frees them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/model/environ.h"
#include "core/model/item.h"

constexpr int kSelPoolSize = 9600;   // path texts, positions 1..9,600
constexpr int kSelRunSlots = 800;    // runs 1..800
constexpr int kSelSearchRuns = 799;  // a search stops at this many runs
constexpr int kSelTextLimit = 4089;  // the text form stays below this
constexpr uint16_t kSelNoneAfter = 30001;

struct zselrun {
  int16_t textstart;  // pool position of the run's "|" separator
  int16_t textend;    // pool position of the path's last character (= start: empty path)
  uint16_t first;
  uint16_t last;
  uint16_t before;    // the section's item just before first, 0 at its start
  uint16_t after;     // the item just after last, 30,001 at its end
  zitem* items;       // the selected items' records; null for a whole section
  zitem* itemstail;   // the last of them, so that runs join in constant time
};

struct zsellist {
  char pool[kSelPoolSize + 1];  // pool[p] is position p
  int16_t poollength;
  zselrun runs[kSelRunSlots + 1];  // runs[1..runcount]
  int16_t runcount;
  uint8_t changed;
};

extern zsellist gsellist;

// One item to add: its section's path relative to the working section, the
// section's node and environment, and the item's records (their number is
// the item's).
struct zselitemrecord {
  const char* path;
  int pathlength;
  zitemtree* node;
  zenviron env;
  zitem* items;
};

// Cleared by addselitem when the item was selected already (picking it again
// deselected it): the caller then frees the chain it passed.
struct zseladdresult {
  uint8_t kept;
};

void clearselruns();
// While set, items added to the list are not drawn highlighted (a selection
// made for its text alone, to be put back afterwards).
void setselhighlightoff(bool off);
// clearselruns and the current document's selection flag.
void resetselection();
// Adds an item (or, with takegroup, its enclosing group: the outermost one
// below group level 2, else the one at that level) as a run. "CLASS0" when
// a group is required and there is none; "UITBUF" when the pool or the run
// slots are full.
void addselitem(bool takegroup, bool grouprequired, int grouplevel, const zselitemrecord* ref, bool* changed,
                zseladdresult* result);
// Promotes sections all of whose items are picked to references in their
// parent and squeezes the pool.
void compactselruns(bool* changed);
// All chains to run 1, whose path becomes "*" (only the chains matter).
void collapseselruns();
// The text form after *length characters of buffer (kSelTextLimit + 16
// bytes at least): single items as plain numbers, the level suffix, runs of
// one section joined. "UITBUF" when it would reach 4,089 characters (a
// suffix 4,084).
void selrunstext(bool singleasnumbers, bool levelsuffix, bool join, char* buffer, int* length);

// The sections the selection touches, each once in run order: the
// sub-sections it names as wholes, and the sections it picked items of.
// Placed designs are not sections of this document and are left out.
void selectedsections(std::vector<zitemtree*>* out);
