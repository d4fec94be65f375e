// Overlay layers of a document: finding or making them by name, the user
// sub-sections that receive new items, and hiding and showing them.
#pragma once

struct zdoc_tag;
struct zitemtree;
struct zenviron;

constexpr int kMaxOverlays = 100;
constexpr int kMaxLayerNameChars = 255;
constexpr int kHiddenLayerClass = 99;
constexpr int kFirstUserNumber = 15000;
constexpr int kFullUserNumber = 20000;

// Index 0..19 of a fixed manufacturing layer path (":DIE", ":STRIP", ...;
// compared over the layer's own length, so a path below it matches too),
// -1 otherwise.
int mfglayerindex(const char* path);
// Item number for a new overlay: 100 above the highest item number of the
// top section between 101 and 28999, 200 when there is none.
int nextlayernumber(zdoc_tag* doc);
// The user sub-section of a layer that receives new items ("GEOM" or
// "GEOM2" first for a manufacturing layer), made when none has room.
zitemtree* currentusersection(zdoc_tag* doc, zitemtree* layer, bool mfg, const char* name);
// Layer results.
enum : int { kLayerNotFound = 0, kLayerDone = 1, kLayerHolds = 2, kLayerLocked = 3 };
// mode 0 looks only; 1 finds or makes the layer and makes it current; 2 the
// same after emptying it.
int findorcreatelayer(zdoc_tag* doc, const char* name, int mode, int classcode);
// Reads the overlay classes again: a current overlay ("CUROL") that is now
// hidden stops being current.
void overlayclasses(zdoc_tag* doc);
// "O<n>" gives n, "S" followed by a blank or ":" gives 0 (a leading ":" is
// skipped); false for anything else. name holds ten characters.
bool layernumfromname(const char* name, int* number);
