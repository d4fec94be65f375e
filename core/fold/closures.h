// The closure records of a 3D design as the fold order and the fold angles
// see them. A design keeps no closure records of its own yet: every lookup
// answers that the fold or face takes part in none.
#pragma once

#include <cstdint>

struct zdoc_tag;
struct zfolddesign;
struct zfold;
struct zfoldface;

// Prepares the design's closure records before a walk of its folds.
void prepareclosures(zfolddesign* design);
// The slot of the fold in the design's closure records, -1 for none; the
// type of the record that holds it decides how the slot reads.
int closurerole(const zfolddesign* design, const zfold* fold, int16_t* recordtype = nullptr);
// The kind of closure the fold takes part in, 0 for none.
int closurekind(const zfolddesign* design, int mode, const zfold* fold);
// Clears the solved state of the design's closure records before a bend
// pass.
void resetclosures(zfolddesign* design);
// True when both folds belong to one closure record of the design.
bool closuresharedfolds(zdoc_tag* doc, const zfolddesign* design, const zfold* a, const zfold* b);
// Sets the angles of the closure folds of the selected designs; true when
// it set any. Only a design that keeps closure records (its closure text)
// can have its angles set here: a fold angle step leans on that to clear
// its marks before asking.
bool setclosureangles(zdoc_tag* doc, float degrees);
// How a closure places the fold's second face: 0 not at all, 1 to 3 the
// closure places it (the fold does not), 4 the fold frame is not stored.
int closurestate(zdoc_tag* doc, zfolddesign* design, const zfold* fold);
// The bend-line spacing the closure record of the face's first (or last)
// fold asks for; 0 when no closure record gives one.
float closurespacing(const zfolddesign* design, const zfoldface* face);
// Adjusts the fold selection for closures.
void adjustclosureselection(zdoc_tag* doc);
