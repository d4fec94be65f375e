// Exported document plots: designs shown outside the views (previews,
// thumbnails, sheet pictures, bitmaps for reports), their options and their
// transforms. Messages come back in the caller's six-character code buffer.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "platform/base/dc.h"

struct zdoc_tag;
struct zdocplot;
struct zenviron;
struct zseldata;
struct zsheetcandidate;
struct zsheetoptions;
struct zwnddata_tag;
struct zdocplotrestore;

// restore (may be null): the tuning, values and option the restore of the
// file takes.
int iopendocplot(int plotkind, const char* filename, int filetype, zenviron* env, const char* sectionname,
                 const char* selectiontext, const zsize_tag* extent, zdocplot* record, char* code,
                 const zdocplotrestore* restore = nullptr);
int iopendocplotgpdoc(zdoc_tag* doc, int plotkind, zenviron* env, const char* sectionname,
                      const char* selectiontext, const zsize_tag* extent, zdocplot* record, char* code);
// A picture of one sheet layout of the design (a result of
// icalcsheetlayouts for the request): the record owns the lines it shows
// until it is closed. 0 when the pattern gives no lines.
int iOpenSheetDocPlot(zdoc_tag* design, const zsheetoptions* request, const zsheetcandidate* result,
                      zdocplot* record, char* code);
void iclosedocplot(zdocplot* record);
void iCloseSheetDocPlot(zdocplot* record);
// Asks a running plot to stop: its next step ends it with "ZZSTOP".
void istopdocplot(zdocplot* record);
int iplotdocplot(zdocplot* record, int itemnumbers, zwnddata_tag* window);
void iplotdocplottilerect(zdocplot* record, zwnddata_tag* window, const char* text, const zsize_tag* rect, int frame);
int iselitemdocplot(zdocplot* record, const char* text, zwnddata_tag* window);
int isavedocplot(zdocplot* record, int itemnumbers, const char* filename, const char* comment, int filetype,
                 int32_t width, int32_t height);
int isavercdocplot(zdocplot* const* records, const char* const* captions, int count, int captioncount, int columns,
                   int itemnumbers, const char* filename, const char* comment, int filetype, int32_t width,
                   int32_t height);
void isetdocplotcbackgroundcolor(qb::colorref colour, zdocplot* record);
void isetdocplotclasssel(const char* classtext, zdocplot* record);
void isetdocplotdocument(zdoc_tag* doc, const zseldata* selection, zdocplot* record);
int isetdocplotsamtile(const char* filename, zdocplot* record);
void isetdocplotstyle(const char* name, zdocplot* record);
void isetdocplottypes(int f1, int f2, int f3, int f4, int f5, int f6, int show, zdocplot* record);
int idocplotfindtext(zdocplot* record, const char* text);
int igetscrollpos(const zwnddata_tag* window, int axis, int range, zdocplot* record);
void isetpreviewtrans(const zsize_tag* extent, int quarterturn, const ztransform_tag* transform,
                      const zwnddata_tag* window, zdocplot* record);
void isetscaletofit(zdocplot* record);
int isetscrollpos(const zwnddata_tag* window, int axis, int position, int range, zdocplot* record);
void isetzoomrect(const zwnddata_tag* window, zdocplot* record, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  int32_t height);
void isetzoomout(const zwnddata_tag* window, zdocplot* record, float factor);
