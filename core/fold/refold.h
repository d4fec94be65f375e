// The refold of 3D designs after their faces or folds changed: the fold
// model rebuilt in the solver's order, copies brought up to date, closures
// folded again.
#pragma once

#include <vector>

struct zdoc_tag;
struct zfolddesign;
struct zfold;

// A design that shares the faces of another.
bool iscopydesign(const zfolddesign* design);
std::vector<zfolddesign*> designarray(zfolddesign* list, bool mastersonly);
void refoldset(zdoc_tag* doc, std::vector<zfolddesign*> designs, zfolddesign* list, bool updatecopies);
void refolddesign(zdoc_tag* doc, zfolddesign* design, bool mastersonly);
void copyfaceoutlinestocopies(zdoc_tag* doc, zfolddesign* master);
// Copies whose faces show other angles than their folds now have get
// those faces' display nodes released and are recomputed. The number of
// copies recomputed.
int recheckcopies(zdoc_tag* doc, zfolddesign* list, zfolddesign* master);
// The angle a closure's fold is driven to, in radians (the user's sign).
float closureangle(const zfold* fold);
// Drives the longest of the four folds again; false when the solver failed.
bool refoldlongest(zdoc_tag* doc, zfolddesign* design, zfold* const folds[4]);
int refoldclosures(zdoc_tag* doc);
// Every face of an own master without an initial outline keeps a copy of
// its outline as one.
void rebuildalloutlines(zdoc_tag* doc);
