// Exported questions about what the current view shows.
#pragma once

struct zdoc_tag;
struct zview_tag;

// True when the view shows an image item (also when its search cannot
// start).
bool ihaveimageitems_impl();
bool ihaveimageitems(zdoc_tag* doc, zview_tag* view);
// The number of items of the type the view shows into count; 1, or 0
// without a view.
int icountitemtypeinview_impl(int itemtype, int* count);
int icountitemtypeinview(zdoc_tag* doc, zview_tag* view, int itemtype, int* count);
// True when the variable exists in the named design: an open document of
// that file name, else the design file itself. No message is left.
bool ifilevarexists_impl(const char* filename, const char* path);
bool ifilevarexists(const char* filename, const char* path);
// True when a line, construction line or Bezier lies among the items of
// the working section numbered 100 and up, sections searched into; true
// also when the search cannot start.
bool idesignhasgeom(zdoc_tag* doc, zview_tag* view);
