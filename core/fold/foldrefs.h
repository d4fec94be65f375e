// Moving what names a fold onto another fold, so that a fold can be
// released after its part was taken over (a merge of folds between the
// same faces) without leaving anything pointing at the freed record; and
// clearing what names a fold that goes with nothing taking its part.
#pragma once

#include <vector>

struct zdoc_tag;
struct zfold;
struct zfoldface;
struct zfolddesign;

// Every reference of the 3D document to `from` is made to name `to`: the
// joints of every design (the solver's shared-point records), link entries,
// mates, the fold selection, the fold entries of the 3D undo and redo steps
// and of the change records (change undo and redo, pending edits,
// animation frames), the running panel tools' records and folds copied
// from it. The display and bend tables of the design holding `to` are
// released when it has any: they are made again for its folds as they now
// are. Nothing when either fold is missing or they are the same.
void replacefoldrefs(zdoc_tag* doc, zfold* from, zfold* to);

// Every reference of the 3D document to a fold of `design` that goes with
// no fold taking its part is taken away: a joint naming it is released, link
// entries, mates and copied folds lose it, selection nodes of it are
// released, undo, redo and change entries of it are dropped, the panel
// tools lose it, and the display and bend tables of `design` (when given)
// are released.
// Only pointers are compared, so this may run after the fold was freed.
void clearfoldrefs(zdoc_tag* doc, zfolddesign* design, zfold* fold);

// The folds of a design with their faces as they were before a pass that
// may release some of them.
struct zfoldroster {
  zfold* fold;
  zfoldface* a;
  zfoldface* b;
};
std::vector<zfoldroster> takefoldroster(const zfolddesign* design);
// Each fold of the roster that is no longer in the design hands what names
// it to a fold that stays between the same two faces when there is one;
// what names it is cleared otherwise.
void settledroppedfolds(zdoc_tag* doc, zfolddesign* design, const std::vector<zfoldroster>& roster);

// The bad fold lines of the design go (up to the check's limit); what named
// a dropped fold is handed to a fold that stays between the same two faces
// when there is one, else cleared.
void dropbadfoldsnamed(zdoc_tag* doc, zfolddesign* design, int limit);
