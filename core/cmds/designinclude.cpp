// FITDESIGN, DUPDESIGN and DUPITEM: a design or an item read from a fixed
// file placed as a group at the ITEMREF place.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cmds/edithelpers.h"
#include "core/cmds/handlers.h"
#include "core/geom/transform.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/unparser.h"
#include "core/lang/vocabids.h"
#include "core/mfg/output.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemrefs.h"
#include "core/model/sectiontree.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/style/typetables.h"
#include "core/ws/wsrestore.h"
#include "korvid/context.h"

namespace {

constexpr int16_t kIncludeGroupClass = 900;
constexpr float kLeastExtent = 0.005f;

// The design to place: the one handed over in memory, or a design file read
// into a document of its own (owned, freed with releaseincluded).
struct zincluded {
  zdoc_tag* doc = nullptr;
  zitemtree* top = nullptr;
  bool owned = false;
};

// False (and no message) when no design is available: nothing handed over,
// or a file that cannot be read.
bool loadincludedesign(const char* filename, zincluded* out) {
  zdoc_tag* current = getcurdoc();
  *out = zincluded{};
  if (current != nullptr && current->handovermode == 2) {
    if (current->handoverdoc == nullptr || current->handoversection == nullptr) return false;
    out->doc = current->handoverdoc;
    out->top = current->handoversection;
    return true;
  }
  zview_tag* view = getcurview();
  auto* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  if (doc == nullptr) return false;
  initdoc(doc);
  const int ok = restoredesignfile(doc, filename);
  setcurdoc(current);
  setcurview(view);
  clearmsg();
  if (ok == 0 || doc->rootsection == nullptr) {
    freedoc(doc);
    std::free(doc);
    return false;
  }
  out->doc = doc;
  out->top = doc->rootsection;
  out->owned = true;
  return true;
}

void releaseincluded(zincluded* design) {
  if (design->owned && design->doc != nullptr) {
    freedoc(design->doc);
    std::free(design->doc);
  }
  *design = zincluded{};
}

// The design's items copied under the transform into a new group at the
// ITEMREF place (sections of class 99 left out); the rule types, colours and
// fonts they use are found or added in the document and the copies renumbered
// to them. A handed-over design is the caller's step: no undo record.
void placedesign(zdoc_tag* doc, const zincluded& design, const char* prefix, const ztransform_tag* t) {
  zitemtree* group = copyintosubsection(prefix, design.top, 1, t);
  if (group == nullptr || !msgok()) return;
  group->header->classcode = kIncludeGroupClass;
  updateancestors(group);
  zview_tag* view = getcurview();
  if (design.doc != doc) {
    zenviron env{};
    if (view != nullptr) env = view->workenv;
    else initenviron(doc, doc->rootsection, &env);
    env.document = doc;
    env.node = group;
    mergeruletypes(design.doc, 0, &env);
    if (!msgok()) return;
  }
  if (view != nullptr && doc->handovermode == 0) undorecordenvitem(doc, &view->workenv, group->firstnum);
}

// Without "ITEMREF" the command places its result at the next free item
// number of the working section (the view's current item), as if that
// reference had been written.
void supplydefaultitemref() {
  zview_tag* view = getcurview();
  if (haskey(KEY_ITEMREF) || cmdvaluesopen() || view == nullptr || view->curitem == 0) return;
  char path[kRefBufferSize];
  itemrefpath(-1, path, getcurdoc(), view);
  const int length = static_cast<int>(std::strlen(path));
  if (length == 0 || length > 131) return;
  pushcmdtext(path, length);
  pushcmdvalue(static_cast<float>(view->curitem) / 100.0f);
  closekeyword(KEY_ITEMREF);
}

void boxunder(const zsize_tag& e, const ztransform_tag* t, zsize_tag* out) {
  *out = zsize_tag{EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT};
  const float xs[2] = {e.xmin, e.xmax};
  const float ys[2] = {e.ymin, e.ymax};
  for (float x : xs) {
    for (float y : ys) {
      zcoord_tag p{};
      transpoint(x, y, t, &p);
      out->xmin = std::min(out->xmin, p.x);
      out->xmax = std::max(out->xmax, p.x);
      out->ymin = std::min(out->ymin, p.y);
      out->ymax = std::max(out->ymax, p.y);
    }
  }
}

}  // namespace

void cmdfitdesign() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || getcurview() == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  if (!haskey(KEY_WINDOW)) {
    setmsg("UIDMIS");
    return;
  }
  const float unit = getdocunitscale();
  zcoord_tag p1{}, p2{};
  getkeybox(KEY_WINDOW, unit, true, &p1, &p2);
  if (!msgok()) return;
  for (float v : {p1.x, p1.y, p2.x, p2.y}) {
    if (std::fabs(v) > 1000000.0f) {
      unparsekeyword(KEY_WINDOW, unit);
      setmsg("UILSIZ");
      return;
    }
  }
  // Without an alignment the design is centred.
  int16_t code = 4;
  getjustification(&code);
  float angle = 0.0f;
  float gap = 0.0f;
  if (msgok() && haskey(KEY_ROTATE)) getkeyangle(KEY_ROTATE, unit, &angle);
  if (msgok() && haskey(KEY_GAP)) getkeylength(KEY_GAP, unit, &gap);
  if (!msgok()) return;
  supplydefaultitemref();
  if (!msgok()) return;
  zincluded design;
  if (!loadincludedesign("FITDESIGN.QRD", &design)) return;
  const zsize_tag e = design.top->extent;
  if (e.xmin > e.xmax || e.ymin > e.ymax) {
    releaseincluded(&design);
    return;
  }
  const float ix1 = p1.x + gap, iy1 = p1.y + gap, ix2 = p2.x - gap, iy2 = p2.y - gap;
  ztransform_tag t{};
  rottrans(static_cast<double>(angle), &t);
  zsize_tag r{};
  boxunder(e, &t, &r);
  const float k = std::min((iy2 - iy1) / std::max(r.ymax - r.ymin, kLeastExtent),
                           (ix2 - ix1) / std::max(r.xmax - r.xmin, kLeastExtent));
  scaletransmatrix(k, &t);
  boxunder(e, &t, &r);
  const float u = static_cast<float>(code % 3) / 2.0f;
  const float v = static_cast<float>(code / 3) / 2.0f;
  t.tx = (ix1 - r.xmin) * (1.0f - u) + (ix2 - r.xmax) * u;
  t.ty = (iy2 - r.ymax) * (1.0f - v) + (iy1 - r.ymin) * v;
  placedesign(doc, design, "FIT", &t);
  releaseincluded(&design);
}

void cmddupdesign() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || getcurview() == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  supplydefaultitemref();
  if (!msgok()) return;
  zincluded design;
  if (!loadincludedesign("DUPDESIGN.QRD", &design)) return;
  placedesign(doc, design, "DUP", &identitytrans);
  releaseincluded(&design);
}

void cmddupitem() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  supplydefaultitemref();
  if (!msgok()) return;
  zitem* item = nullptr;
  if (!dupitemtemplate(&item)) return;
  zitemtree* placed = additematcurrent(0, nullptr, item, 0, 0);
  if (placed != nullptr && msgok()) undorecordplaced(doc, placed, getitemnumber(item));
}
