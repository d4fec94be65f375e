// Bill-of-material tables of report templates: a file window of kind 6 whose
// body shows one row, repeated downward over as many pages as the rows
// need, and the temporary output made from the prepared pages.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

struct zdoc_tag;
struct zview_tag;
struct zitemtree;
struct zfilewinitem;

// One prepared report page: its document and view and the ID of the print
// item whose overlay names the page's layers (0 or below: none). Pages are
// linked in order.
struct zbompage {
  zdoc_tag* doc = nullptr;
  zview_tag* view = nullptr;
  int16_t printitem = 0;
  zbompage* next = nullptr;
};

// Bands of a table window: 1 header, 2 footer, 3 body on a page that is or
// is not the first and the last.
void bomwindowband(const zfilewinitem* window, int band, zsize_tag* out, bool firstpage, bool lastpage);
// Copies of the items of the body (inset 0.2 left, right and bottom) from
// the current document's working section, the extent's top set to the
// body's top; none when nothing lies there.
zitemtree* bomrowtemplate(zdoc_tag* doc, const zfilewinitem* window);
// Row-1 texts and windows of the node within the region take the row.
void numberbomrow(zitemtree* node, int row, const zsize_tag& region);
// Deletes the items of the node that lie in the region.
void clearbomregion(zitemtree* node, const zsize_tag& region);
// Fills the table on one page from the row number on; the rows placed.
int fillbomwindow(zdoc_tag* doc, const zfilewinitem* window, int firstrow, bool firstpage, bool lastpage,
                  int rows);

// The pages that the rows need (0 without a usable table).
int iGetNumBOMPages_impl(zdoc_tag* doc, int rows);
// Fills the tables of the linked pages; 0 for no pages, else 1.
int iAdjustBOMReportWindows_impl(zbompage* pages, int rows);
