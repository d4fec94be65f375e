// The fold names a flat design has saved for its 3D designs, and the fold
// lines a conversion meets, each with the saved fold it continues.
//
// A design's saved folds are "%sI%d$" under the prefix "FOLDA." of its
// first 3D design and "FOLDA.D%d." of the later ones, counted by
// "%sNFOLDS"; the first design number without a count ends the list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct zdoc_tag;
struct zitem;
class zitemgrid;

struct zfoldname {
  int16_t index = 0;   // the i of "%sI%d$", 0 when no saved fold matches
  int16_t design = 0;  // 1 for "FOLDA.", d for "FOLDA.D%d.", 0 when none
  std::string name;
};

// Every saved fold name of the design, by design number and index.
std::vector<zfoldname> readfoldnames(zdoc_tag* design);
// The entry of exactly this name, or none.
const zfoldname* findfoldname(const std::string& text, const std::vector<zfoldname>& list);
// The first entry whose name, cut at its last '#' (not the first
// character), is the text, or none.
const zfoldname* findfoldbasename(const std::string& text, const std::vector<zfoldname>& list);

// The fold lines a conversion records: one entry per fold line of the
// classes that fold, with the saved fold it matches, and a copy of the line.
struct zfoldlinetable {
  std::vector<zfoldname> names;
  std::vector<zitem*> lines;
  zfoldlinetable();
  ~zfoldlinetable();
  zfoldlinetable(const zfoldlinetable&) = delete;
  zfoldlinetable& operator=(const zfoldlinetable&) = delete;
  // Appends the line's entry (numbered from the saved list) and a copy.
  void record(const std::string& name, const zitem* line, const std::vector<zfoldname>& saved);
  // The indices, in table order, of the lines whose extents meet the box
  // widened by pad (every line of a small table). A design's every crease
  // asks the table, so a large design's lookups would otherwise grow with
  // the product of its creases and its fold lines.
  std::vector<int> near(const zitem* item, float pad) const;

 private:
  mutable std::unique_ptr<zitemgrid> grid_;
  mutable size_t gridlines_ = 0;
};

// The index of the table's fold line the item (a line or arc of a fold
// chain) lies on, or -1; *second (may be none) takes a second such line or
// -1. A line matching end to end is taken first when its entry continues a
// saved fold; else the item's point 3 in from its start (at most half its
// length), and then its middle, is looked for on the table's lines.
int matchfoldline(const zfoldlinetable& table, const zitem* item, int* second);
// Whether the table's own line under the item (same rule type, its middle
// on the item) runs the other way; the last such line decides.
bool designitemreversed(const zfoldlinetable& table, const zitem* item);
