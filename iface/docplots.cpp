#include "iface/docplots.h"

#include <cstring>

#include "core/lang/message.h"
#include "core/mfg/sheetestimating.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/itemtrees.h"
#include "core/model/work.h"
#include "iface/frame.h"
#include "korvid/context.h"
#include "korvid/docplots.h"

int iopendocplot(int plotkind, const char* filename, int filetype, zenviron* env, const char* sectionname,
                 const char* selectiontext, const zsize_tag* extent, zdocplot* record, char* code,
                 const zdocplotrestore* restore) {
  return iopendocplot_impl(plotkind, filename, filetype, env, sectionname, selectiontext, extent, record, code,
                           restore);
}

int iopendocplotgpdoc(zdoc_tag* doc, int plotkind, zenviron* env, const char* sectionname,
                      const char* selectiontext, const zsize_tag* extent, zdocplot* record, char* code) {
  return iopendocplotgpdoc_impl(doc, plotkind, env, sectionname, selectiontext, extent, record, code);
}

int iOpenSheetDocPlot(zdoc_tag* design, const zsheetoptions* request, const zsheetcandidate* result,
                      zdocplot* record, char* code) {
  zcoreguard lock;
  zdoc_tag* previous = getcurdoc();
  zitem* lines = iOpenSheetDocPlot_impl(design, request, result);
  if (lines == nullptr) {
    initdocplot(record);
    if (code != nullptr) std::memcpy(code, "      ", 6);
    return 0;
  }
  // The lines become the section of a scratch document the record owns, so
  // that closing the plot releases them.
  zdoc_tag* doc = &record->owndoc;
  initdoc(doc);
  setcurdoc(doc);
  zitemtree* tree = nullptr;
  treeadditemscur(lines, 0, &tree);
  doc->rootsection = tree;
  zenviron env{};
  initenviron(doc, tree, &env);
  const int r = iopendocplot_impl(1, nullptr, 1, &env, nullptr, nullptr, nullptr, record, code);
  record->ownsdoc = 1;
  record->doc = doc;
  setcurdoc(previous);
  return r;
}

void iclosedocplot(zdocplot* record) { iclosedocplot_impl(record); }
void iCloseSheetDocPlot(zdocplot* record) { iclosedocplot_impl(record); }

void istopdocplot(zdocplot* /*record*/) {
  frlocked([] {
    if (gwork != nullptr) gwork->stopflag = 1;
  });
}

int iplotdocplot(zdocplot* record, int itemnumbers, zwnddata_tag* window) {
  return iplotdocplot_impl(record, itemnumbers, window);
}

void iplotdocplottilerect(zdocplot* record, zwnddata_tag* window, const char* text, const zsize_tag* rect, int frame) {
  iplotdocplottilerect_impl(record, window, text, rect, frame);
}

int iselitemdocplot(zdocplot* record, const char* text, zwnddata_tag* window) {
  return iselitemdocplot_impl(record, text, window);
}

int isavedocplot(zdocplot* record, int itemnumbers, const char* filename, const char* comment, int filetype,
                 int32_t width, int32_t height) {
  return isavedocplot_impl(record, itemnumbers, filename, comment, filetype, width, height);
}

int isavercdocplot(zdocplot* const* records, const char* const* captions, int count, int captioncount, int columns,
                   int itemnumbers, const char* filename, const char* comment, int filetype, int32_t width,
                   int32_t height) {
  return isavercdocplot_impl(records, captions, count, captioncount, columns, itemnumbers, filename, comment,
                             filetype, width, height);
}

void isetdocplotcbackgroundcolor(qb::colorref colour, zdocplot* record) {
  isetdocplotbackgroundcolor_impl(colour, record);
}
void isetdocplotclasssel(const char* classtext, zdocplot* record) { isetdocplotclasssel_impl(classtext, record); }
void isetdocplotdocument(zdoc_tag* doc, const zseldata* selection, zdocplot* record) {
  isetdocplotdocument_impl(doc, selection, record);
}
int isetdocplotsamtile(const char* filename, zdocplot* record) { return isetdocplotsamtile_impl(filename, record); }
void isetdocplotstyle(const char* name, zdocplot* record) { isetdocplotstyle_impl(name, record); }
void isetdocplottypes(int f1, int f2, int f3, int f4, int f5, int f6, int show, zdocplot* record) {
  const int flags[6] = {f1, f2, f3, f4, f5, f6};
  isetdocplottypes_impl(flags, show, record);
}
int idocplotfindtext(zdocplot* record, const char* text) { return docplotfindtext(record, text); }
int igetscrollpos(const zwnddata_tag* window, int axis, int range, zdocplot* record) {
  return docplotscrollpos(window, axis, range, record);
}
void isetpreviewtrans(const zsize_tag* extent, int quarterturn, const ztransform_tag* transform,
                      const zwnddata_tag* window, zdocplot* record) {
  isetpreviewtrans_impl(extent, quarterturn, transform, window, record);
}
void isetscaletofit(zdocplot* record) { isetscaletofit_impl(record); }
int isetscrollpos(const zwnddata_tag* window, int axis, int position, int range, zdocplot* record) {
  return isetscrollpos_impl(window, axis, position, range, record);
}
void isetzoomrect(const zwnddata_tag* window, zdocplot* record, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  int32_t height) {
  isetzoomrect_impl(window, record, x1, y1, x2, y2, height);
}
void isetzoomout(const zwnddata_tag* window, zdocplot* record, float factor) {
  isetzoomout_impl(window, record, factor);
}
