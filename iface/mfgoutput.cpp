/*
 * Exports the manufacturing output calls: most hand their arguments to a core routine, while the
 * extent and report calls do some work of their own. Many core routines and getsectionextent take
 * no document argument, so the frame around the call is what ties them to the caller's document.
 * Output pages and die splits are found by building a section path below ":TEMPOUTPUT" and
 * measuring that section. An extent result of 0 means that nothing was measured, and the loops and
 * fallbacks here rest on that.
 */
#include "iface/mfgoutput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/model/view.h"
#include "core/mfg/bompages.h"
#include "core/mfg/mfgoutput.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/tempoutput.h"
#include "core/mfg/outputupkeep.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "iface/frame.h"
#include "iface/mfgtooling.h"

int imaketempoutput(zdoc_tag* doc, zview_tag* view, int a, int b, int c, char** texts, const float* d, zselection* selection, void* r1, void* r2, void* r3, void* r4, void* r5, void* r6, void* r7, const char* t1, const char* t2, zlaserprocesserrors* errors, void* transform) {
  // The document and view reach the core routine through the bracket alone. The last two arguments
  // change places on the way: the core routine takes the transform before the error record.
  return frbracket(doc, view, [&] { return imaketempoutput_impl(a, b, c, texts, d, selection, r1, r2, r3, r4, r5, r6, r7, t1, t2, transform, errors); });
}

void ideletetempoutput(zdoc_tag* doc, zview_tag* view, int keep, zoutputtooling** holder) {
  frbracket(doc, view, [&] { ideletetempoutput_impl(doc, keep, holder); });
}

int imovetempoutput(zdoc_tag* doc, zview_tag* view, const char* path) {
  return frbracket(doc, view, [&] { return imovetempoutput_impl(path); });
}

void iaddgraphicstooutput(zdoc_tag* doc, zview_tag* view, int kind, int count, char** names, void* /*ignored*/, void* graphics, const float* window, zselection* start) {
  // The ignored argument is not passed on; the core routine gets a null pointer in second place
  // instead.
  frbracket(doc, view, [&] { iaddgraphicstooutput_impl(kind, nullptr, count, names, graphics, window, start); });
}

int icopytolayer(zdoc_tag* doc, const char* section, const char* target, const char* types, const char* codes, void* record, int clear) {
  return frbracket(doc, nullptr, [&] { return icopytolayer_impl(section, target, types, codes, record, clear); });
}

int imakeRubberOutput(zdoc_tag* doc, int a, void* record, void* handle, zlaserprocesserrors* errors) {
  return frforward([&] { return imakeRubberOutput_impl(doc, a, record, handle, errors); });
}

int iCreateBOMTempoutput(zdoc_tag* doc, zbompage* pages, zoutputsettings* settings, void* graphics1, void* graphics2, void* specials, void* treerecord) {
  return frbracket(doc, nullptr, [&] {
    // The untyped tree record is read as a zoutputtooling, so the caller must pass a pointer to
    // one.
    return iCreateBOMTempoutput_impl(doc, pages, settings, graphics1, graphics2, specials,
                                     static_cast<const zoutputtooling*>(treerecord));
  });
}

int iConvertBOMReportWindows(zdoc_tag* doc, void* r1, void* r2, void* r3, void* r4, void* r5, int a, int* pages, int /*unused*/) {
  return frbracket(doc, nullptr, [&] { return iConvertBOMReportWindows_impl(doc, r1, r2, r3, r4, r5, a, pages); });
}

int iAdjustBOMReportWindows(zbompage* pages, int rows) {
  return frforward([&] { return iAdjustBOMReportWindows_impl(pages, rows); });
}

int iGetNumBOMPages(zdoc_tag* doc, int rows) {
  return frforward([&] { return iGetNumBOMPages_impl(doc, rows); });
}

void iAddRegistrationMark(zdoc_tag* doc, float* position, int kind, float size, float a, int b) {
  frforward([&] { iAddRegistrationMark_impl(doc, position, kind, size, a, b); });
}

zitemtree* iRemoveAllRegMarks(zdoc_tag* doc) {
  return frforward([&] { return iRemoveAllRegMarks_impl(doc); });
}

int iistileempty(zdoc_tag* doc, zsize_tag* tile) {
  return frforward([&] { return iistileempty_impl(doc, tile); });
}

int igetdiesplitsec(int n, char* name) {
  return frforward([&] { return igetdiesplitsec_impl(n, name); });
}

int igetsamplesize(zdoc_tag* doc, int mode, zsize_tag* box) {
  // Same measurement as igetsamplesize2, with the section fixed to the temporary output.
  return frbracket(doc, nullptr, [&] { return getsectionextent(mode, ":TEMPOUTPUT", box); });
}

int igetsamplesize2(zdoc_tag* doc, int mode, const char* section, zsize_tag* box) {
  return frbracket(doc, nullptr, [&] { return getsectionextent(mode, section, box); });
}

zitem* igetpointage0lines(zdoc_tag* doc, zview_tag* view, zseldata* filter, zitem** list) {
  return frforward([&] { return igetpointage0lines_impl(doc, view, filter, list); });
}

int iislinetypeinoutput(zdoc_tag* doc, int type) {
  return frbracket(doc, nullptr, [&] { return iislinetypeinoutput_impl(type); });
}

int ireportusescview(const char* report) {
  // The three null pointers stand for further arguments this export does not offer; the result
  // alone is handed back.
  return frforward([&] { return ireportusescview_impl(report, nullptr, nullptr, nullptr); });
}

int idoinfofilter(zdoc_tag* doc, void* record, int version) {
  return frbracket(doc, nullptr, [&] { return idoinfofilter_impl(doc, record, version); });
}

namespace {

// The first found extent is taken whole, later ones widen it.
void joinextent(const zsize_tag& e, bool first, zsize_tag* box) {
  // Widening the zeroed box instead would pull the origin in: an extent from 10 to 20 would come
  // out as 0 to 20.
  if (first) {
    *box = e;
    return;
  }
  box->xmin = std::min(box->xmin, e.xmin);
  box->ymin = std::min(box->ymin, e.ymin);
  box->xmax = std::max(box->xmax, e.xmax);
  box->ymax = std::max(box->ymax, e.ymax);
}

}  // namespace

int igetmfgboardsize(zdoc_tag* doc, int mode, int kind, zsize_tag* box) {
  return frbracket(doc, nullptr, [&] {
    zsize_tag own{};
    // A caller that wants just the result may pass no box; the extent then goes into a local one.
    zsize_tag* out = box != nullptr ? box : &own;
    *out = zsize_tag{0, 0, 0, 0};
    switch (kind) {
      case 1: {
        int result = 0;
        bool found = false;
        // All three sections are measured, and the result is the first one that is not 0 in this
        // order. If ":L1" has no extent, ":DIE" spans 0 to 10 in x and ":STRIP" 5 to 30, the box
        // spans 0 to 30 and the result is that of ":DIE".
        for (const char* path : {":L1", ":DIE", ":STRIP"}) {
          zsize_tag e{0, 0, 0, 0};
          const int r = getsectionextent(mode, path, &e);
          // A section without an extent is left out, so its zeroed box cannot widen the union.
          if (r == 0) continue;
          joinextent(e, !found, out);
          found = true;
          if (result == 0) result = r;
        }
        return result;
      }
      case 2:
      case 3:
        return getsectionextent(mode, ":FSTRIP", out);
      case 4:
        return getsectionextent(mode, ":MSTRIP", out);
      default:
        return 0;
    }
  });
}

int igetoutputpagerect(zdoc_tag* doc, int page, zsize_tag* box, char* name) {
  return frcontext(doc, nullptr, [&] {
    char own[16];
    char* pagename = name != nullptr ? name : own;
    // Pages are counted from 0 by the caller and named from 1, so page 0 becomes "PAGE1". The
    // limit is 16 bytes for the caller's buffer too, which must therefore have that much room.
    std::snprintf(pagename, sizeof own, "PAGE%d", page + 1);
    char path[32];
    std::snprintf(path, sizeof path, ":TEMPOUTPUT:%s", pagename);
    zsize_tag scratch{};
    zsize_tag* out = box != nullptr ? box : &scratch;
    const int r = getsectionextent(2, path, out);
    // Mode 0 is a second try, made when mode 2 finds no extent for the page.
    return r != 0 ? r : getsectionextent(0, path, out);
  });
}

int igetdiesplitrects(zdoc_tag* doc, int n, zsize_tag* boxes, int* across, int* down) {
  return frbracket(doc, nullptr, [&] {
    // The counts are cleared before the early returns, so they read 0 when no boxes are given or
    // no split is found.
    if (across != nullptr) *across = 0;
    if (down != nullptr) *down = 0;
    if (boxes == nullptr) return 0;
    int found = 0;
    for (int i = 1; i <= n; ++i) {
      char name[16];
      igetdiesplitsec_impl(i, name);
      char path[40];
      std::snprintf(path, sizeof path, ":TEMPOUTPUT:%s", name);
      // The first split without an extent ends the search, which keeps boxes 0 to found - 1 filled
      // without holes. The array needs room for n boxes.
      if (getsectionextent(2, path, &boxes[i - 1]) == 0) break;
      ++found;
    }
    if (found == 0) return 0;
    int row = 0;
    // The first row is made of the boxes whose ymax lies within 0.005 of that of box 0, which
    // counts itself. Six splits of which three share that ymax give 3 across and 6 / 3 = 2 down.
    for (int i = 0; i < found; ++i)
      if (std::fabs(boxes[i].ymax - boxes[0].ymax) <= 0.005f) ++row;
    if (across != nullptr) *across = row;
    if (down != nullptr) *down = row != 0 ? found / row : 0;
    return found;
  });
}

int irunreport(zdoc_tag* doc, zview_tag* view, zdoc_tag* doc2, zview_tag* view2, void* r1, void* r2, void* r3,
               void* r4, void* r5, int a, float* b, int c, float d, float e, int* f, int g, int* h, float* i,
               char* text) {
  return frbracket(doc, view, [&] {
    // The report is built from the second document and view, while the bracket is set up for the
    // first pair.
    zitemtree* tree = irunreport_impl(doc2, view2, r1, r2, r3, r4, r5, a, b, c, d, e, f, g, h, i, text);
    if (tree == nullptr) return 0;
    // Reached just for a tree that was built; a null tree is answered with 0 and nothing is
    // placed.
    placereporttree(tree);
    return 1;
  });
}

int iCheckDropouts(zdoc_tag* doc, zview_tag* view, zlaserprocesserrors* errors) {
  return frforward([&] {
    // The record is reset before the count, so results of an earlier check do not carry over.
    if (errors != nullptr) initlaserprocesserrors(errors);
    zseldata* filter = view != nullptr ? &view->viewfilter : nullptr;
    // Without a view the filter is null; the flag in the work record chooses between 2 and 0 for
    // the fourth argument.
    return iCheckDropouts_impl(doc, view, filter, gwork->dropoutflag != 0 ? 2 : 0, 1, errors);
  });
}

int iImport3DWithPrint(zdoc_tag* doc, zview_tag* view, void*, void*, void*, void*, void*) {
  // None of the arguments is read, and the caller's records stay as they are.
  return frbracket(doc, view, [] { return 0; });
}

int iCreateSawTypeData(zoutputtooling* tooling, zsawtype* types, int max) {
  return frforward([&] { return iCreateSawTypeData_impl(tooling, types, max); });
}
