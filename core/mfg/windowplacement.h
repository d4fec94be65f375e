// File windows of a report replaced by the content they show: each window
// becomes a section "FWIN<n>" holding copies of its source's items, scaled,
// turned, mirrored and aligned into the window's rectangle.
#pragma once

#include <vector>

struct zdoc_tag;
struct zview_tag;
struct zitemtree;
struct zfilewinitem;
struct zoutputsettings;
struct zreportsource;

// The values a window reports for the calc texts of its file number.
struct zwindowresult {
  float scale = 1.0f;
  int side = 1;
  int grain = 1;
  int dieside = 0;
};

// What the placement passes down to every window.
struct zwindowrun {
  zitemtree* tempoutput = nullptr;  // the host's temporary output, may be none
  zitemtree* report = nullptr;      // the report tree being filled
  const std::vector<zreportsource*>* sources = nullptr;
  const zoutputsettings* settings = nullptr;
  const void* graphics1 = nullptr;
  const void* graphics2 = nullptr;
  const void* specialrules = nullptr;
  const float* scales = nullptr;    // standard scales, ascending
  int nscales = 0;
  int stateflag = 0;
  const int* viewstate = nullptr;
};

// Per-file arrays of the run, 100 entries each (entry n - 1 for file n; the
// one-up arrays of a layout are indexed by the one-up number itself).
struct zwindowarrays {
  float* windowx = nullptr;
  float* oneupx = nullptr;
  float* sides = nullptr;
  float* grains = nullptr;
  float* diesides = nullptr;
};

// The content of one window for its source, or none (missing one-up, a
// scale too small to show, a 3D design whose picture did not render).
zitemtree* makewindowcontent(zdoc_tag* source, const zfilewinitem* window, zview_tag* view, int oneup,
                             const zwindowrun& run, int filenum, zwindowresult* result, const char* filename);
// Content that the output's graphics records changed, placed again into
// the window with its justification: a fitting window (fitting true) fits
// the new extent, its scale (in and out) growing by that fit, or, for the
// standard-scale setting, becoming the largest standard scale not above it.
void refitconvertedcontent(const zfilewinitem* window, zitemtree* content, bool fitting, const float* scales,
                           int nscales, float* scale);
// The content of a window whose expression names the file to show: the
// file read or restored and fitted into the window, else the file name as a
// text centred in it; none for an empty or failing expression.
zitemtree* makefilenamewindow(zdoc_tag* source, const zfilewinitem* window, zview_tag* view, int side, int grain,
                              int dieside);
// Replaces every file window of the report tree by its content and returns
// the factor by which the report was enlarged for full-size windows.
float placereportwindows(const zwindowrun& run, const zwindowarrays& arrays);
