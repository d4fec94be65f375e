// Calc texts of report pages: each text's expression evaluated in the
// document its window number names, with the window's scale, side, grain
// and die side published to the calc functions; sample drawings in place
// of texts that ask for them.
#pragma once

#include <cstdint>
#include <vector>

struct zdoc_tag;
struct zview_tag;
struct zitemtree;
struct zitem;
struct ztextitem;
struct zoutputsettings;
struct zhatchprops;

// One source document of a report run; entry n of the list belongs to file
// number n.
struct zreportsource {
  zdoc_tag* doc = nullptr;
  zview_tag* view = nullptr;
  zdoc_tag* altdoc = nullptr;   // used by windows of kind 3
  zview_tag* altview = nullptr;
  int oneup = 0;                // the one-up shown when doc is a layout
  char filename[261] = {};      // nonempty: the source came from a file
};

// Per-file values of a run: 100 entries each (entry n - 1 for file n; for
// a layout the one-up arrays are indexed by the one-up number itself).
struct zcalcarrays {
  const float* windowx = nullptr;
  const float* oneupx = nullptr;
  const float* windowy = nullptr;
  const float* oneupy = nullptr;
  const float* sides = nullptr;
  const float* grains = nullptr;
  const float* diesides = nullptr;
};
constexpr int kReportFiles = 100;

// Evaluates the calc texts of the section in place with the current
// document and view as the host (current again on return). usesscale (may
// be none) is set when an expression reads the window scale.
void evalcalctexts(zitemtree* section, const std::vector<zreportsource*>* sources, const zcalcarrays& arrays,
                   int expand, const zoutputsettings* settings, int* usesscale);
// The n-th one-up design of a layout (with IDs: each print item an entry;
// unless countall only entries that ":L1" places); nonzero when found.
int nthlayoutdesign(zdoc_tag* layout, int useids, int n, int countall, zdoc_tag** design, int* id);

// The item of that number in the section replaced by a new section of that
// name, number and class holding the items (consumed, numbered from 1).
zitemtree* replacebysection(zitemtree* section, int number, zitem* items, const char* name, int klass);
// The item of that number replaced by the section "LTL<number>" holding a
// grid bar's profile as its section "MOD" (number 0).
zitemtree* replacebygridbar(zitemtree* section, int number, zitem* profile);

// The line through the centre of the text's box in its direction, as long
// as the box's height for a steep text and its width otherwise; the text
// item is freed. None without a text.
zitem* textboxline(ztextitem** text, int code, int second);
// The sample of a "#LTLINE " request (kinds other than 3 and designs that
// are not loaded: the line alone). A special rule of a loaded design takes
// its base type for output modes other than 1, else its pattern laid along
// the line at the window's x scale; expand adds its plotted form after it.
zitem* linetypesample(zdoc_tag* doc, int expand, float xscale, const char* request,
                      const zoutputsettings* settings, ztextitem** text);
// The sample of a "#HTLINE " request: the hatch section "HAT" (class 903)
// of the loaded hatch list's entry in the text's box, hatched at the x
// scale; none (and the text kept) without a list or for an entry outside it.
int hatchsample(const char* request, float xscale, ztextitem** text, zitemtree** out);
// The outline of the text's box along its direction, hatched with the
// settings into a new "HAT" section; the text item is freed.
zitemtree* hatchbox(const zhatchprops* hatch, float xscale, ztextitem** text);
// The profile of the grid bar of a "#GRDLINE" request drawn into the
// text's box (the text item is freed); none for an entry outside the
// current document's grid bars.
zitem* gridbarsample(const char* request, ztextitem** text);
// The rectangle of the text's box in rule type 14 as an item chain, and as
// a tree, with the colour code (1000 plus the document's colour index) of
// the rubber type's colour (192 when undefined).
zitem* rubbercolouritems(zdoc_tag* doc, const char* request, ztextitem** text, int* colour);
zitemtree* rubbercolourpatch(zdoc_tag* doc, const char* request, ztextitem** text, int* colour);
