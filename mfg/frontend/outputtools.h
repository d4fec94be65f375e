// The temporary output of a layout from its window: the Production menu's
// commands that make it from chosen layers, show it, copy it into a layer,
// move it into the die, put registration marks on it, turn it into report
// and bill-of-material pages, tell its pages and sizes, and filter what a
// file keeps before it is handed on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/geom/geomtypes.h"

class CMfgView;
struct zdoc_tag;
struct zview_tag;

// What the make dialog asks; the values it starts with are the output's
// own: no layers named (the view's layers), kind 1, no window.
struct OutputRequest {
  std::vector<std::string> layers;  // section paths (":DIE", ...)
  int kind = 1;
  bool haswindow = false;
  float window[4] = {0, 0, 0, 0};   // x from, x to, y from, y to
  bool graphics = false;
};

// Builds the temporary output of the layout, the previous one deleted
// first. The codes of its error report, in order.
std::vector<int> MakeTempOutput(zdoc_tag* doc, zview_tag* view, const OutputRequest& request);
// The temporary output is there.
bool HasTempOutput(zdoc_tag* doc);
// Copies the temporary output into the layer section (emptied first with
// clear) in one undo step, the rule types and classes limited by their
// range texts (empty: all): 0 a section missing, 1 copied, 2 nothing to copy.
int CopyOutputToLayer(zdoc_tag* doc, zview_tag* view, const std::string& layer, const std::string& types,
                      const std::string& classes, bool clear);
// Marks of the shape (0 cross, 2 open cross, other circle) at the four
// corners of the output's extent, margin outside it; how many were added.
int AddCornerRegMarks(zdoc_tag* doc, int shape, float size, float gap, float margin, int rule);
// The report template's page in place of the temporary output, the layout
// its source; with a page variable, one page for each of its values from 1
// to what the count expression gives, side by side. Empty when made, else
// why not (in the program's texts).
std::string RunOutputReport(zdoc_tag* doc, zview_tag* view, const std::string& templatepath, int* pages,
                            const std::string& pagevariable = std::string(), const std::string& count = "1");
// One bill-of-material row per one-up of the layout on as many pages of
// the template as they need; empty when made, else why not.
std::string MakeBomPages(zdoc_tag* doc, zview_tag* view, const std::string& templatepath, int* pages);
// The lines of the output information: pages with their sizes, the whole
// output's size and the board's.
std::vector<std::string> OutputQueries(zdoc_tag* doc);

// A command of the output popup of the view.
void RunOutputCommand(CMfgView* view, int id);

void InstallOutputTools();
void RemoveOutputTools();
