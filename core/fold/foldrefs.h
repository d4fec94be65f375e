// Moving what names a fold onto another fold, so that a fold can be
// released after its part was taken over (a merge of folds between the
// same faces) without leaving anything pointing at the freed record.
#pragma once

struct zdoc_tag;
struct zfold;

// Every reference of the 3D document to `from` is made to name `to`: the
// joints of every design (the solver's shared-point records), link entries,
// mates, the fold selection, the fold entries of the 3D undo and redo steps,
// the running panel tools' records and folds copied from it. Nothing when
// either fold is missing or they are the same.
void replacefoldrefs(zdoc_tag* doc, zfold* from, zfold* to);
