// Exported picks and questions about selections: picking at a point or by
// window, the nearest item or line, what kinds a selection holds, its text,
// and the view's item filter for 3D work.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zselection;
struct zselitemref;
struct zseldata;
struct zselblock;
struct zplothints;
struct zpickresult;
struct zenviron;

// ---- picking (the view's kind flags replaced by the given 13 for the call)
int iselect_item(zdoc_tag* doc, zview_tag* view, const uint8_t* kindflags, float x, float y, float tolerance,
                 int pickmode, int picktype, zselection* selection, zplothints* hints, const zseldata* filter);
int iselect_window(zdoc_tag* doc, zview_tag* view, const uint8_t* kindflags, float x1, float y1, float x2, float y2,
                   zitem* lasso, int pickmode, int picktype, int inside, zselection* selection, zplothints* hints,
                   const zseldata* filter);
void isetselection2(zdoc_tag* doc, zview_tag* view, zselection* selection, zplothints* hints);
void iselect_clear(zdoc_tag* doc, zview_tag* view, zselection* selection, zplothints* hints);
void isetselreftext(zdoc_tag* doc, zview_tag* view, zselection* selection, const char* text);
void iaddselreftext(zdoc_tag* doc, zview_tag* view, zselection* selection, const char* text);
void igettypesel(zdoc_tag* doc, zview_tag* view, int rulecode, zselection* out);
void igettypefromsel(zdoc_tag* doc, zview_tag* view, int rulecode, const zselection* selection, zselection* out);
void igetdoctypesel(zdoc_tag* doc, int rulecode, zselection* out);
void iselectalllines(zdoc_tag* doc, zview_tag* view, zselection* out);
void iselectallofitemtype(zdoc_tag* doc, zview_tag* view, int itemtype, zselection* out);
void ilineenditemrefs(zdoc_tag* doc, zview_tag* view, const zitem* line, zselection* starting, zselection* ending,
                      int restrict);
void isortselsecs(zdoc_tag* doc, zselection* selection);
void ioptfullsecs(zdoc_tag* doc, const zselection* selection, int mode, zselitemref** out);

// ---- nearest items (reference texts go into buffers of 4,096 bytes)
// The reference text of the item nearest the point (search kind and two
// options as the nearest-item search takes them), in the interface's
// reference buffer; null when none. found, when given, keeps the pick.
const char* ifinditem(zdoc_tag* doc, zview_tag* view, float x, float y, float tolerance, int kind, int option1,
                      int option2, zpickresult* found);
// The nearest item and the one next nearest to it (kept in found): with
// requiretwo a lone item is no answer, with rejectambiguous two items about
// as near are none either, unless one of them is a construction line.
const char* ifinditem2(zdoc_tag* doc, zview_tag* view, float x, float y, float tolerance, int requiretwo,
                       int rejectambiguous, zpickresult* found);
// The nearest line or Bezier: its reference text, and the point moved onto it.
bool ipointnearcoord(zdoc_tag* doc, zview_tag* view, zcoord_tag* point, float tolerance, char* text);
// The nearest line: "(path,number/100)" with two decimals; empty when none.
bool ilinenearcoord(zdoc_tag* doc, zview_tag* view, zcoord_tag point, float tolerance, char* text);
// Whether an item of the entries lies within the tolerance of the point.
// Without entries nothing is looked at (the context untouched).
bool iptnearselection(zdoc_tag* doc, zview_tag* view, const zselitemref* entries, zcoord_tag point,
                      float tolerance);

// ---- what a selection holds
// arc: 1 when a line item is an arc; plain: 1 only when every item is a
// line, arc, Bezier, image or file window. Runs in the current context.
void iselectiontype(const zselection* selection, int* arc, int* plain);
void igetselitems(zdoc_tag* doc, zview_tag* view, const zselection* selection, zitem** out);
int igetselitemtext(zdoc_tag* doc, zview_tag* view, zselection* selection, int itemtype, int rulekind, int length,
                    char* buffer, int mode);
// The selection as text (1,600 characters; igetseltext3 the given length):
// modes 1, 0 and 2. 0, 1 or 4 (cut).
int igetseltext(zdoc_tag* doc, zview_tag* view, zselection* selection, char* buffer);
int igetseltext1(zdoc_tag* doc, zview_tag* view, zselection* selection, char* buffer);
int igetseltext2(zdoc_tag* doc, zview_tag* view, zselection* selection, char* buffer);
int igetseltext3(zdoc_tag* doc, zview_tag* view, zselection* selection, char* buffer, int length);
// The section name of a reference node's environment (":S", ":O3",
// ":DIE" ...).
constexpr int kEnvSecNameSize = 552;
void igetenvsecname(zdoc_tag* doc, zview_tag* view, const zselitemref* node, char* buffer);
// buffer: 4,096 bytes.
int igetseqitemref(zdoc_tag* doc, zview_tag* view, const zselitemref* entries, char* buffer);
void igetlayertext(zdoc_tag* doc, zview_tag* view, char* buffer);
int iconvseljustfgroup(zview_tag* view, zdoc_tag* doc, zselection* selection, int mode, char* first, char* second,
                       char* third);
// 2 when an item has the first listed type, else 1 when one has another
// listed type, else 0.
int idoesselectioncontaintype(zdoc_tag* doc, zview_tag* view, const zselection* selection, const int* types,
                              int count);
// The number of items of the type; true when there is one and no item of
// another type.
bool icheckitemtypeinselection_impl(const zselitemref* entries, int itemtype, int* count);
bool icheckitemtypeinselection(zdoc_tag* doc, zview_tag* view, const zselitemref* entries, int itemtype,
                               int* count);
bool ihaslinesinselection_impl(const zselitemref* entries);
bool ihaslinesinselection(zdoc_tag* doc, zview_tag* view, const zselitemref* entries);
bool islinetypeexistsinsel(zdoc_tag* doc, const zselection* selection, int rulecode);
// Every item a line or Bezier of generic type 1 or 4.
bool iscutsonlysel(zdoc_tag* doc, const zselection* selection);
bool iselhasonlyanno(zdoc_tag* doc, zview_tag* view, const zselection* selection);
bool iselhasonlygeom(zdoc_tag* doc, zview_tag* view, const zselection* selection);
// Whether an entry of the environment's section holds the number.
bool iiteminselection(const zenviron* env, int number, const zselitemref* entries);

// ---- the view's filter for 3D work and its saved state
// Lines, arcs and Beziers only, every level; 1.
int iset3dsel_impl(zview_tag* view);
bool iset3dsel(zdoc_tag* doc, zview_tag* view);
// The view's state into the document's "STATE." variables: the current
// point, the plot style name and the switched-on overlays. 1, or 0 when a
// write failed.
int isavecurrstate_impl(zdoc_tag* doc, zview_tag* view);

// Exactly one dimension and nothing else: its two placement values into
// dimvalues and the counts of what was met (a count is reset when a kind
// that excludes it was met).
bool iisonedimselected(zdoc_tag* doc, zview_tag* view, const zselection* selection, float* dimvalues,
                       int* dimcount, int* textcount, int* specialcount, int* sectioncount);
// 1 when the selection holds only dimensions, all parallel; 255 when one is
// not parallel to the first; 0 for another kind or nothing.
int iseldimparallel(zdoc_tag* doc, zview_tag* view, const zselection* selection);

// ---- lasso, hints and entry lists
void ilassoitemrefs(zdoc_tag* doc, zview_tag* view, zitem* lasso, int linesonly, zselection* both,
                    zselection* startonly, zselection* endonly, int restrict, int tempdims);
// The item lists (construction lines left out) of three selections.
void ilassoitems(zdoc_tag* doc, zview_tag* view, const zselection* sel1, const zselection* sel2,
                 const zselection* sel3, zitem** items1, zitem** items2, zitem** items3);
// The redraw hints of the selection's items, construction lines included.
void icalchints1(zdoc_tag* doc, zview_tag* view, zplothints* hints, const zselection* selection);
// The overlay's lines of the rule type (overlay 0: ":S:U") from the
// document's working section; no context is set.
void igetlayertypesel(zdoc_tag* doc, int overlay, int rulecode, zselection* out);
// Every comma-separated range valid (no integer check).
bool iselrangeok(zdoc_tag* doc, zview_tag* view, const char* text);
zselitemref* imakeselitem1(zdoc_tag* doc, zview_tag* view, const zenviron* env, int number);
void icopyselitems(zdoc_tag* doc, zview_tag* view, const zselitemref* entries, zselitemref** out);

// ---- highlighted extents of the view
// Removes the view's highlighted extents, their areas into hints; true
// when there were any.
bool idel_extend_items_impl(zview_tag* view, zplothints* hints);
bool idel_extend_items(zdoc_tag* doc, zview_tag* view, zplothints* hints);
void idel_extend_sel_impl(zview_tag* view, zplothints* hints);
void idel_extend_sel(zdoc_tag* doc, zview_tag* view, zplothints* hints);

// One filter block of kind 28 holding the box's four values, appended to
// the blocks.
void isetupwinsel_impl(const zsize_tag* box, zselblock** blocks);
void isetupwinsel(zdoc_tag* doc, zview_tag* view, const zsize_tag* box, zselblock** blocks);
// With the flag, the class goes into the view filter's class ranges; without
// it into its class list unless a range covers it. The block changed.
zselblock* turnonlayerclass(zview_tag* view, int klass, int flag);

// The extent of the selection's items; texts and dimensions also grow the
// text box and go to the hints. Empty extents when nothing is selected.
zsize_tag igetselitemsize(zdoc_tag* doc, zview_tag* view, const zselection* selection, zsize_tag* textbox,
                          zplothints* hints);

// The entries' items of the item type as a list (the caller releases it);
// their number.
int igetitemsfromselection_impl(const zselitemref* entries, int itemtype, zitem** out);
int igetitemsfromselection(zdoc_tag* doc, zview_tag* view, const zselitemref* entries, int itemtype, zitem** out);
// One entry for each item the given entries select, in their order (mode 0:
// every item; other modes: items of the entries' own sections only, no
// whole sub-sections).
zselitemref* igetsingleselitems_impl(int mode, const zselitemref* entries);
zselitemref* igetsingleselitems(zdoc_tag* doc, int mode, const zselitemref* entries);

struct zwnddata_tag;
// The selection step of a command prompt: the item nearest the point within
// the tolerance (world units; 0 or less leaves the core's own aperture),
// found with the pick mode as the search kind. The snap-flag word snaps the
// pick to the items' points when it holds 0x100 or the hover's 0x800; the
// marker word is the caller's (the marks are drawn by the front end). The
// view's drafting aids stay on their own options when the last argument is
// set. The result (its item copies the caller's) is written to out, which
// is returned.
zpickresult* iprompt_select(zpickresult* out, zdoc_tag* doc, zview_tag* view, zwnddata_tag* window, zcoord_tag point,
                            float tolerance, int snapflags, int markerflags, int pickmode, int drafting);

// The layers the selection's entries lie in: layers[n] set for ":O<n>",
// layers[0] for ":S" (101 flags).
constexpr int kLayerFlags = 101;
void iGetOverlaysInSel_impl(zdoc_tag* doc, const zselection* selection, uint8_t* layers);
void iGetOverlaysInSel(zdoc_tag* doc, zview_tag* view, const zselection* selection, uint8_t* layers);

// True when every entry lies in one and the same one-up (a section directly
// below the layout's ":L1"); false for none or an entry outside one-ups.
bool iIsSelInSameOneup_impl(const zselection* selection);
bool iIsSelInSameOneup(const zselection* selection);
// The copies of igetselitems with the construction lines and circles
// among them when construction is set.
void igetselitemswith(zdoc_tag* doc, zview_tag* view, const zselection* selection, int construction, zitem** out);

// ---- window selection of a manufacturing view's elements
// Starts a window selection of the document's items wholly inside the
// corners into out, with the view's filter; what iselect_window answers.
int iselwindinit(zdoc_tag* doc, zview_tag* view, float x1, float y1, float x2, float y2, zselection* out);
