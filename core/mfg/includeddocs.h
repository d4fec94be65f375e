// The included design documents of a layout: reading a design file into an
// embedded document, including designs, copying documents and layouts with
// their embedded documents, the file records LAY.FIL<n> and the included
// files that changed on disk.
#pragma once

#include <cstdint>

struct zdoc_tag;

// Reads the file into the document unless it holds a tree already; false
// with the restore's code (the document is left without a tree).
bool loaddesignfile(zdoc_tag* doc, const char* file);
// The embedded document of the file in the layout read afresh (one already
// embedded is emptied and read again; one made here goes again when the
// read fails, one already there stays empty). None with a code; "NEMBED"
// when the name is the layout's own.
zdoc_tag* includedesignfile(zdoc_tag* layout, const char* file);
struct zitemtree;
// True when an include node of the tree places the document (an include
// answers for itself: the documents it places are not looked into).
bool treereferencesdoc(const zitemtree* tree, const zdoc_tag* doc);
// The design that replaces one-ups: read afresh (SPLIT: only found or made,
// to be filled by copydesigninto), its name ending ".QRD" unless ".MFG".
// A design read again drops the embedded documents only it placed, and
// those it places now follow it in the chain. None with a code; "NEMBED"
// for the layout's own name.
zdoc_tag* replacementdesign(zdoc_tag* layout, const char* file, bool split, bool regroup);
// The target takes a copy of the source's content and variables under the
// file name; it has no uses.
void copydesigninto(zdoc_tag* source, zdoc_tag* target, const char* file);
// The documents of the chain after `first` up to `stop` (not included) each
// take over the last other document of the chain of the same name: its
// references are re-pointed (their uses counted) and it is deleted.
void mergeduplicatedocs(zdoc_tag* top, zdoc_tag* first, zdoc_tag* stop);
// The target's variables become a copy of the source's.
void copydocvariables(zdoc_tag* source, zdoc_tag* target);
// The extension of a replacing design's name: ".QRD" unless it is ".MFG".
void replacementname(char* name, int size);
// Includes an open design into the layout (a copy of it as the embedded
// document of its name) and places its one-ups; what placeoneups answers.
int ilincludedoc_impl(zdoc_tag* layout, zdoc_tag* design, bool grid, float gapx, float gapy, bool checkoverlaps,
                      float tolerance, bool dropzerolength);
struct zselection;
// Copies a document into an uninitialised record: with a selection only the
// selected items (in the sections S:D of a new design); with movechain a
// layout's embedded documents go over to the copy.
void icopydocument_impl(zdoc_tag* doc, zdoc_tag* target, bool movechain, const zselection* selection);
// A temporary design of the selected items of the document in the
// uninitialised record (as icopydocument_impl with the selection); flag is
// the caller's and changes nothing of the copy.
void layoutfromselection(zdoc_tag* doc, zdoc_tag* target, int flag, const zselection* selection);
// A layout copied with copies of all its embedded documents.
void copylayoutdoc(zdoc_tag* source, zdoc_tag* target);
// The embedded design of the file in the layout handed over to an editing
// document, which takes its place in the layout; the embedded design, none
// with a code.
zdoc_tag* setupembeddeddoc(zdoc_tag* layout, zdoc_tag* editdoc, const char* file);
// The embedded design an editing document stands for; none.
zdoc_tag* editedembedded(const zdoc_tag* editdoc);
