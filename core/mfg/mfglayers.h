// The fixed layers of a layout (their order is the layer index), the locked
// layers read from "STATE.OVSLK$", the layer of a section, which one-up
// overlay kinds a view draws, where an imported layer goes by its layer
// code, and section paths made on demand.
#pragma once

#include <cstddef>
#include <cstdint>

struct zdoc_tag;
struct zenviron;
struct zitemtree;
struct zseldata;
struct zselitemref;
struct zoverlayuse;

constexpr int kLayoutLayerCount = 22;
// Section names of the layout layers by layer index ("L1" is 0).
extern const char* const kLayoutLayerNames[kLayoutLayerCount];

// The manufacturing sub-layers of a layout that the front end lists by
// name, in their listing order, then the entry that stands for the one-ups'
// single knives (sections ":L1:KNIFE<n>").
struct zmfglayerdesc {
  const char* path;
  const char* description;
};
constexpr int kMfgLayerDescCount = 8;
extern const zmfglayerdesc kMfgLayerDescs[kMfgLayerDescCount];
extern const zmfglayerdesc kSingleKnifeDesc;

// The layer index of the top-level section above the node: for a layout
// 0 for "L1", 1 to 21 for the layer table, n + 21 for "L1O<n>", -1 for any
// other; for a design the overlay number after a leading "O", else 0.
int getlayerindex(zdoc_tag* doc, zitemtree* node);
// The range name of a DDES3 code "D0" to "D9" ("DDES3 400-499" for "D4");
// none for any other code.
const char* ddes3rangename(const char* code);
// Where an imported layer of the code goes: the target section path into
// target (room for 64 characters), 1, or 0 when the code gives no target.
// error is set when a design overlay could not be found or made for a
// number code or "NL".
int importlayertarget(zdoc_tag* doc, zitemtree* section, int format, bool layout, const char* code,
                      const char* layername, bool refuseoverlay, bool refusenewoverlay, char* target, bool* error);
// The path below the root of a design's layer (room for 16 characters): 0
// the main design, a positive number the overlay of that kind, made with
// its name variable when missing. False when no overlay can be made.
bool designlayerpath(zdoc_tag* doc, int layer, char* out);
// The environment of the last section of the path below start, every
// missing section on the way made: numbered by the item number when above
// 0, else 15000 for a name holding "U1 ", else 100 past the highest child;
// with knife set a "KNIFE" name takes the knife number and any other 0.
void makesectionpath(zdoc_tag* doc, zitemtree* start, const char* path, bool knife, int knifenumber,
                     int number, zenviron* out);
// The kind-25 block of the view's selection rebuilt from 25 kind flags: the
// ranges 0..0 and 100..32767, then one per run of set kinds (graphics, kind
// 8, brings outside images, kind 12, along).
void isetoneupoverlays_impl(zseldata* filter, const int* flags, int count);
// When the current overlay has the deleted kind (99), the base design
// becomes current.
void checkcuroverlay(zdoc_tag* doc);

// The class of the top-level section that holds the node; 0 when the node
// lies in no top-level section.
int topsectionclass(zitemtree* node);
// When the view's top-level section block exists and does not show the
// top-level section above the node, that section's number is appended to
// the block, so that an item being worked on is never hidden.
void showsectionoverlay(zdoc_tag* doc, zseldata* filter, zitemtree* node);
// The item numbers of the shown overlays' sections, each kept twice: at
// numbers[count] and at numbers[kShownHalf + count].
constexpr int kShownHalf = 800;
struct zshownoverlays {
  int32_t count;
  int16_t numbers[2 * kShownHalf];
};
// Appends the sections of the table's shown overlays 0 to its count to the
// list, stopping at the first missing section; without all, diagrams
// (kind 11) and output layers (kind 13) are left out.
void listshownoverlays(zdoc_tag* doc, const zoverlayuse* table, int all, zshownoverlays* list);
// 1 when every selected item that lies on the base design or an overlay
// lies on the same one; items of other top-level sections do not count.
int seloneoverlay(const zselitemref* refs);

// The layers a view shows: the sections numbered 100 to 10,100 of the
// document's working section (within the filter's item-number ranges when
// it has some); their names, blanks dropped, into names separated by
// blanks, their numbers divided by 100 into numbers separated by commas
// (each text at most kLayersTextSize bytes, cut at a whole entry). Returns
// numbers.
constexpr size_t kLayersTextSize = 4096;
char* igetlayersontext_impl(zdoc_tag* doc, const zseldata* filter, char* names, char* numbers);
