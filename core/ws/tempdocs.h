// Small services around documents that the restore makes possible: designs
// read into temporary documents for their geometry, embedded designs loaded
// on demand, empty workspaces, a document's file names, the 3D paste section
// the front end pastes from, and a view's current item (the item relative
// drawing continues from: its end point, length and direction).
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zitemtree;

// Selection kinds of loadtempdesign.
constexpr int kTempLinesOnly = 0;     // lines and arcs
constexpr int kTempAllItems = 1;      // every kind but section markers and construction items
constexpr int kTempWithSections = 2;  // as 1, with the section markers
constexpr int kTempCurves = 3;        // lines, arcs and Beziers
constexpr int kTempRuledCurves = 4;   // as 3, items of rule types from 0 on

// Sets the view's current point, length and direction from its current
// item (the item at or before its current item number in its working
// section). No item leaves the direction at "none" (1e11).
void initviewcurrentitem(zview_tag* view);

// A design file read into a temporary document: a chain of copies of its
// items chosen by kind; null (with the message code clear) when nothing was
// chosen or the file could not be read.
zitem* loadtempdesign(const char* filename, int kind);
// The same, only items of the rule types in sections of the classes (type
// set texts; none: the kind alone decides).
zitem* loadtempdesignof(const char* filename, int kind, const char* classes, const char* types);
zitem* loadtemplines(const char* filename);

// The embedded document of that name in top's family, read from its file
// (with its own embedded designs) when it has no tree yet; null on failure
// (the document is freed, the code stays).
zdoc_tag* loadembeddeddesign(zdoc_tag* top, const char* filename, int search);

// A new empty workspace: the file name, one use, a blank top section as the
// working section of the current view.
void newemptydoc(zdoc_tag* doc, const char* filename);
// What CREATE does with its file name: a new empty workspace of that name
// in an unloaded document ("UWSCUR", "UWSCLE", "UIDMIS", "UIFLNG" past the
// document's file name, "UFAEXT" when the file exists and no front end
// runs); true when made.
bool inewdocument_impl(zdoc_tag* doc, const char* path);
// resetdocworksection with the current view.
void resetdocworksection(zdoc_tag* doc);

// Exported: the document's full path and file name (the path after its last
// folder separator). Nothing happens for a null path.
void isetfilename_impl(zdoc_tag* doc, const char* path);

// Exported: the view's current item from the document's current item
// reference ("(path,number)") resolved from its working section. The code is
// cleared and the previous current pair restored.
void iInitKorvidCmdCurrentItem_impl(zdoc_tag* doc, zview_tag* view);

// Exported: a picture section of the 3D view kept as the 3D paste section
// (see the paste save); iDelete3DPasteSec frees it. The section made is the
// result; with a 3D view mode other than 2, 3 and 4 the result is the
// section's item 100 when it has one.
zitemtree* iMake3DPasteSec_impl(zdoc_tag* doc, zview_tag* view);
zitemtree* iDelete3DPasteSec_impl();
// The 3D paste section (null when none).
zitemtree* get3dpastesection();
