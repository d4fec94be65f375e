// A closure set up in 3D is stored in the flat design's variables as a
// short text naming each panel by the numbers of the folds around it
// ("12 3 4: 13 5: 14: 15 7"), so that it can be applied again when the
// design is rebuilt; and snapshots of those numbers, which the fold-variable
// writer renumbers while it writes. The numbers are the folds' `number`s,
// the ones the fold variables are written and read back under (the
// solver's `order` is no number a rebuilt design has again).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct zdoc_tag;
struct zfold;
struct zfoldface;
struct zfolddesign;

constexpr int kMaxClosureGroupNumbers = 10;
constexpr int kMaxClosureTokenLength = 19;
constexpr int kClosurePanels = 4;

// One panel of a stored closure found again.
struct zclosurereq {
  zfoldface* face = nullptr;
  zfolddesign* design = nullptr;
  zfold* hinge = nullptr;
};

// The groups of numbers of a stored text. Tokens longer than 19 characters
// are skipped; a group of more than 10 numbers is marked unusable.
struct zclosuregroup {
  std::vector<int32_t> numbers;
  bool usable = true;
};
std::vector<zclosuregroup> readclosuregroups(const char* text, size_t length);
// The panels the text names in the design: reading stops at a group naming
// an unknown fold, one no face borders, an unusable group, or a fifth group
// (which is still counted). Returns the count of requests.
int findclosurepanels(zfolddesign* design, const char* text, size_t length, zclosurereq requests[kClosurePanels + 1]);
// For every design with a stored text: the closure applied again when its
// four panels are found; the text is consumed either way.
void applystoredclosures(zdoc_tag* doc);

// Each master fold's number, in list order (the caller owns it).
int32_t* savefoldorders(const zfolddesign* design);
// The numbers written back in list order; the snapshot is freed.
void restorefoldorders(zfolddesign* design, int32_t* snapshot);
