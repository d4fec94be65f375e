// Exported queries on the sections and overlays of a design, and the
// crease test of rule type codes.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zitem;
struct zview_tag;

// The extent of the section at the path from the working section; all zero
// when it is missing.
void isecextent(zdoc_tag* doc, zview_tag* view, const char* path, zsize_tag* box);
// The header code of the overlay's section "O<n>" of the working section;
// 0 when it is missing (no code is left).
int igetoverlayclass(zdoc_tag* doc, int overlay);
// True when the overlay's section is missing or empty.
bool ilayerempty(zdoc_tag* doc, zview_tag* view, int overlay);
// Sets the overlay's name variable "O<n>N$".
void irenameoverlay(zdoc_tag* doc, int overlay, const char* name);
// The user overlays of any kind of document ("ZNOL"; 0 when it is missing),
// and overlay n's name (from 1; "" when it has none) in name, 260 bytes with
// its end. Layouts keep their overlays' count and names as designs do, but
// the overlays-in-use table is filled for designs only. The second argument
// is 0. No message code is left.
constexpr int kOverlayNameBuffer = 260;
int icountoverlays(zdoc_tag* doc, int reserved);
void igetoverlayname(zdoc_tag* doc, int reserved, int overlay, char* name);
// Prepares a design for new rule types: overlays cleared, the extents
// below the root emptied, the "TYPES." record made unless there is one
// (then 1 and the table untouched).
int icreatenewdesc(zdoc_tag* doc);
// Whether the code is a crease type; a special rule code (41..79) stands
// for the item's own rule type code.
uint8_t iisCreaseType(const zitem* item, int code);

struct zitemtree;
// The overlay's section (":S" for 0), or none.
void ilocateovsec(zdoc_tag* doc, zview_tag* view, int overlay, zitemtree** section);
// The extent of ":SHEET"; false when it is missing or empty.
bool igetsheetsize(zdoc_tag* doc, zsize_tag* box);
// The extent of the working section's items, sections named "SHEET" left
// out; false when empty. The pair stays current.
bool igetmfgsizeexsheet(zdoc_tag* doc, zview_tag* view, zsize_tag* box);
// The extent of an item list.
void isizeitems(zdoc_tag* doc, zview_tag* view, const zitem* list, zsize_tag* box);
// Appends a copy of the item, cut loose from its chain, to the list.
int iaddhighlightline(const zitem* item, zitem** list);

struct zenviron;
// The numbered item of the environment's section: for a section, out
// refers to it and the result is a copy of its first item when that is a
// plain item; null otherwise. The caller frees the copy.
zitem* iGetFirstItem(const zenviron* env, int number, zenviron* out);
// The view's working environment becomes the document's.
int iinitcurrenv(zdoc_tag* doc, zview_tag* view);
// The view's working environment refers to the section.
int iinitplotenv(zview_tag* view, zitemtree** section);
// A 3D document (kind 2) lets go of its section ":FOLDED"; 1 when it did.
int icancel3DPrinting(zdoc_tag* doc, zview_tag* view);

// Adds the path as a library entry of the search list unless one names it
// already; no message is left.
int iaddsearchlib(const char* path);

// Empties the overlay's section and, for a tree that is not empty, puts the
// tree into it as the section "U1" numbered 15000; the tree then belongs to
// the design (the caller's pointer is cleared).
void iaddtreetonewoverlay(zdoc_tag* doc, zview_tag* view, int overlay, zitemtree** tree);
// Overlays first and second exchange their contents, classes and names; 1,
// or 0 when either is missing.
int iswapoverlays(zdoc_tag* doc, zview_tag* view, int first, int second);

struct zseldata;
// The overlays (0 for ":S", then ":O<n>" up to "ZNOL") of the current
// document whose sections the filter's item-number block lets through, as
// a comma-separated list of their numbers in text (length bytes, cut at an
// entry that does not fit); the number of overlays listed. 0 and an empty
// text without a document.
int igetoverlayson_impl(const zseldata* filter, char* text, int length);
int igetoverlayson(const zseldata* filter, char* text, int length);
// Overlay sections ":O<n>" of class 0 get the class a layer is shown with
// when none is named (1); the number changed.
int ifixlayerclass_impl(zdoc_tag* doc);
int ifixlayerclass(zdoc_tag* doc);
// The lock byte of each overlay 0..n (n = "ZNOL", at most the 100 overlay
// slots) copied out of, or into, the document; n, or -1 without a document
// or bytes.
int igetlockedlayers(zdoc_tag* doc, uint8_t* bytes);
int isetlockedlayers(zdoc_tag* doc, const uint8_t* bytes);

// True when a Bezier lies in the section "L1" below the document's root.
bool iEmbedOneupsHaveBeziers(zdoc_tag* doc);
// Unlinks and releases the section "FHTMP" found from the working section;
// env becomes the environment of the section that held it. True when it
// was there.
bool ideletefhtmp(zdoc_tag* doc, zview_tag* view, zenviron* env);
// The same section unlinked but kept: the caller joins it back
// (ijointree into env's node) or releases it; null when it was not there.
zitemtree* itakeoutfhtmp(zdoc_tag* doc, zview_tag* view, zenviron* env);
// True when an item of the counter rule types 100 and 101 lies in the
// working section (sections of classes 0, 9 and 1000 searched).
bool icheckcountersubtypeused_impl(zdoc_tag* doc, zview_tag* view);
bool icheckcountersubtypeused(zdoc_tag* doc, zview_tag* view);
struct zitemchain;
// The outlines of the selected one-ups (the caller releases them); 0.
int igetOneUpsOutlines(zdoc_tag* doc, zview_tag* view, zitemchain** out);
// The double lines of the document, closer than the distance (without the
// flag, one-ups the user switched off stay out); none when there are none.
zitem* igetdoublelines(zdoc_tag* doc, zview_tag* view, const zseldata* filter, float distance, int flag);
// Deletes overlay n (1..ZNOL): its section goes, the overlays above it move
// down one number with their names and lock bytes, and the view filter's
// item-number block (when it has one) is rebuilt from the overlays it
// showed. 1, or 0 for an overlay that is not there.
int ideleteoverlay(zdoc_tag* doc, zview_tag* view, int overlay);

struct zoverlayuse;
// The overlay table of the document; the view's layer selection decides the
// shown flags (no view: none shown). "UIVTYP" when "ZNOL" or a name has the
// wrong kind.
void igetoverlaysused(zdoc_tag* doc, zview_tag* view, zoverlayuse* table);
// "ZNOL" := the table's count and the view shows the overlays flagged.
void isetoverlaysused(zdoc_tag* doc, zview_tag* view, const zoverlayuse* table);
// A new overlay of the kind, named, shown in the view (and current with
// makecurrent 1); its number, or -1 when 99 overlays exist.
int icreateoverlay(zdoc_tag* doc, zview_tag* view, const char* name, int kind, int makecurrent);
// Makes the overlay first in the overlay order; the view keeps showing the
// overlays it showed.
void isetfirstoverlay(zdoc_tag* doc, zview_tag* view, int overlay);
// numbers[n] := the top-level item number of overlay n (101 slots).
void igetovitemnums(zdoc_tag* doc, zview_tag* view, int16_t* numbers);
