// Small record pools beside the congruence code: the strip command records
// of the stripping commands, and the release of an import attribute block
// for the front end.
#pragma once

struct zitem;
struct zimpattrlist;
struct zview_tag;

// A strip command record: a chain of heap blocks (each block's first word
// links to the next), an item list, and the next record.
struct zstripcom {
  void* blocks;
  zitem* items;
  zstripcom* next;
};

// A zeroed record from the free list or the heap.
zstripcom* newstripcom();
// Frees the blocks and items of every record of the list, pools the
// records and clears the head.
void freestripcoms(zstripcom** list);
// Records waiting in the free list (tests).
int pooledstripcoms();
// Releases the pool at core shutdown.
void freestripcompool();

struct zdoc_tag;

// A temporary dimension put into the document's "TEMPDIMS" section (made
// at number 29300 with code 99 when missing): 100 in a new section, else 10
// after its last item; the number, 0 when the item could not be placed
// (it is freed then).
int puttempdim(zdoc_tag* doc, zitem* dimension);

// A mask (or any item placed the same way) at the first item number free
// from 1 in the view's working section, added through the section's
// transform and drawn; no undo record (the caller makes it). When that
// number is the view's next number, numbering goes off with "WILNUM".
// The number, 0 when the item could not be placed (it is freed then).
int putfirstfreeitem(zdoc_tag* doc, zview_tag* view, zitem* item);

// A dimension at the view's current item position, recorded for undo; with
// tempdims it goes to "TEMPDIMS" instead (puttempdim). Unless keepstate is
// off the view then continues from it: last point its end B, last length
// and angle from its last reference point H to B (below 0.005: the angle
// from its first reference point G, a quarter turn on). The section it went
// to, none when it could not be placed.
struct zitemtree;
zitemtree* putdimitem(zdoc_tag* doc, zview_tag* view, zitem* dimension, bool tempdims = false,
                      bool keepstate = true);

// Releases an import attribute block (nothing for none).
void iFreeImpAttrs_impl(zimpattrlist* list);
