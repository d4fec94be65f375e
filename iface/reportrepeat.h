// The report of several pages: one page per value of a page variable, laid
// side by side as the document's output section.
#pragma once

struct zdoc_tag;
struct zview_tag;

// doc and view are made current; doc2 .. viewstate are what a single report
// page takes (the report document and view, the sources, the output
// settings, the two graphics records, the special-rule record, the sample
// expansion flag, the standard scales and their count, the x and y factors,
// the uses-window-scale flag, the view-state flag and value). countexpr gives
// the number of pages (below 0.995: one), pagevar is set to each page's
// number while it is built. Pages that fail are skipped; the pages built
// replace ":TEMPOUTPUT". 1 when installed; 0 when the document has no
// ":TEMPOUTPUT" or the page variable cannot be defined (nothing changed).
int irunreportrepeat(zdoc_tag* doc, zview_tag* view, zdoc_tag* doc2, zview_tag* view2, void* sources,
                     void* settings, void* graphics1, void* graphics2, void* specialrules, int expand,
                     float* scales, int nscales, float xfactor, float yfactor, int* usesscale, int stateflag,
                     int* viewstate, char* errortext, const char* countexpr, const char* pagevar);
