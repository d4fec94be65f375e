// The panel print-area commands PANEL and PANELUPD, and the panels they
// start from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

struct zdoc_tag;
struct zview_tag;
struct zitem;
struct zenviron;
struct zselitemref;

// The most panels one command handles.
constexpr int kMaxPanels = 100;

// The closed loops of the selected lines and arcs (rule 1, counter-
// clockwise copies into outlines when given, room for kMaxPanels); 0 when
// the selection holds another kind of item or no lines; "UIDSUR" and 0 for
// more than kMaxPanels loops.
int iGetSelectPanels_impl(zdoc_tag* doc, const zenviron* base, const zselitemref* selection, zitem** outlines);

// Weighted distances of print-area items from die items of one kind.
struct zdisthist {
  static constexpr size_t kHistMax = 29;
  std::vector<std::pair<float, float>> entries;  // distance, weight
  // A distance within 0.005 of an entry adds its weight there (the last
  // such entry); a 30th distance drops the lightest.
  void add(float distance, float weight);
  void sortbyweight();
  // One entry, or the heaviest more than twice the second.
  bool decisive() const;
};
// Cut and crease distances from the two histograms; false when neither is
// decisive, both the decisive one's when only one is.
bool printareadistances(zdisthist* cuts, zdisthist* others, float* cut, float* crease);
// The panel's print-area section ("L", else "L1"), or none.
struct zitemtree;
zitemtree* printareasection(zitemtree* panel);

// The current distances of a panel's print area from the cut rules and
// from the other rules; false when they cannot be told.
bool getprintareaoffsets(zdoc_tag* doc, zview_tag* view, const zenviron* panel, float* cut, float* crease);
// Copies of the print-area items, counter-clockwise, each of the rule type
// of the die item across from it and marked (second code 1) when it lies at
// the cut (or crease) distance from it; none without a print area.
zitem* printareaatdies(zdoc_tag* doc, zview_tag* view, const zenviron* panel, float cut, float crease);
