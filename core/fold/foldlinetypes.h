// Fold types of the lines of a flat design (KNOCK, BREAK, TEAR, TEARF,
// NORMC, TEARV) and their fold angles, kept in the design's "FOLDA."
// variables keyed by a text that names the line.
//
// Internal codes 1..6 name the types in the variables; the interface speaks
// external codes (NORMC 0, TEARV 5, the others unchanged).
#pragma once

#include <string>

struct zdoc_tag;
struct zitem;
struct zitemtree;
struct zselection;
struct zselitemref;

constexpr int kFoldKnock = 1;
constexpr int kFoldBreak = 2;
constexpr int kFoldTear = 3;
constexpr int kFoldTearF = 4;
constexpr int kFoldNormC = 5;
constexpr int kFoldTearV = 6;
// The place findfoldtype gives a key that the type's selection text holds.
constexpr int kInFoldSelection = 8000;
// Selection texts of a type are cut at this length.
constexpr int kFoldSelectionText = 3800;

const char* foldtypename(int internal);
int externalfoldcode(int internal);
int internalfoldcode(int external);
// The type a line of the rule type code has when no list names it.
int defaultfoldtype(zdoc_tag* doc, int rulecode);

// "(%s,%4.2f)": the path of the item's section and its number over 100.
std::string foldlinekeytext(const zitemtree* section, const zitem* item);
// True when two keys name the same section path and item number (a suffix
// after the last '#' and the number's spelling do not count).
bool samefoldkey(const std::string& a, const std::string& b);
// The key and the fold that the 3D designs' fold variables list for it:
// the fold number (0 none) with its design (0 none).
int foldlinekey(zdoc_tag* doc, const zitemtree* section, const zitem* item, std::string* key, int* design);

int findfoldtype(zdoc_tag* doc, int type, const std::string& key, int* count, int* typeout);
int addtofoldtype(zdoc_tag* doc, int type, const std::string& key);
int removefromfoldtype(zdoc_tag* doc, int type, int count, const std::string& key, int place);
// Mode 0 asks, 1 toggles and writes back (a first key starts the text), 2
// toggles and writes back. 1 when the line was in the selection.
int togglefoldselection(int type, zdoc_tag* doc, const std::string& key, int mode);
int countfoldtype(zdoc_tag* doc, int type, zselection* out);
int setfoldangle(zdoc_tag* doc, int fold, int design, int count, const std::string& key, float angle);

// The line's external type code, and for NORMC and TEARF lines that a
// design lists its stored angle.
int getfoldlineproperty(zdoc_tag* doc, const zitemtree* section, const zitem* item, int* type, bool* hasangle,
                        float* angle);

// The cut-class lines of the document as one network (copies), or none when
// the selection holds items other than lines and curves. 0 when refused.
int buildfoldnetwork(zdoc_tag* doc, const zselitemref* selection, zitem** network);
// True when the line takes part in folding.
bool isfoldline(zdoc_tag* doc, const zitem* item, const zitem* network);
