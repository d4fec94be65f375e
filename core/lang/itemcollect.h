// The items a command names by positional references (a section text and
// a range of item numbers, written without a keyword), collected as copies
// into one item list per reference for the command to act on.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/model/environ.h"
#include "core/model/item.h"

struct zcollectentry {
  int16_t reference;  // 0: no reference given
  zitem* items;       // the collected copies (the caller frees them)
  uint16_t first;     // item-number range, in hundredths
  uint16_t last;
};

// Numbering of the collected items: off, or from the current view's number
// and step (the document's step without a view); with high above 0 the
// items must fit between low and high, and when they cannot they are
// wrapped into a new sub-section "S" followed by the first number.
struct zcollectnumbering {
  bool on = false;
  int low = 0;
  int high = 0;
};

// The range of reference i (its two positional values in hundredths; the
// upper open at 1e10 and more); reference 0 stands for 0..30,000.
void getrefrange(int reference, uint16_t* first, uint16_t* last);
// One entry per positional reference (one for reference 0 when there are
// none), at most capacity. Modes: 2 lists each numbered item followed by an
// end marker; 3 searches near the entry's range; any other mode searches
// with the command filter (0 also warns of a read-only section). On a
// failure every list built is freed and *count is 0.
// Frees the lists of the first count entries (a command that stops on the
// collection's warning still owns what was collected).
void dropcollected(zcollectentry* entries, int count);
void collectcmditems(int mode, const ztransform_tag* transform, int* count, zcollectentry* entries, int capacity,
                     const zcollectnumbering* numbering = nullptr);
void collectrefitems(int reference, int mode, const ztransform_tag* transform, zcollectentry* entry,
                     const zcollectnumbering* numbering = nullptr);
// The walk over one section: with a window item a window search for the
// drawn kinds; near mode every kind within the entry's range; otherwise the
// command filter over the command's item references.
void collectsectionitems(const zenviron* env, zcollectentry* entry, const zitem* window, bool nearmode,
                         const ztransform_tag* transform, const zcollectnumbering* numbering);
