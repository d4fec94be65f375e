/*
 * Restores a design file into a document that no window shows, and tells whether two item trees
 * hold the same line work apart from size and position. The comparison fits one extent onto the
 * other, then takes copies of the line items of both trees and looks for each set on the other.
 * Opening swaps the current document and view for the length of the restore and puts them back on
 * success and failure alike. iCompareDesign_impl joins the two parts and discards the opened
 * document afterwards.
 */
#include "core/fold/tempdesigns.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/modelediting.h"
#include "core/fold/render3d.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/ws/wsrestore.h"
#include "korvid/context.h"

namespace {

// The item belongs to the list and is deleted by freelines. The box stays zero until boxof fills
// it, so that must run before nearsome sees the list.
struct zlinecopy {
  zitem* item;
  zsize_tag box;
};

// Copies of every line and arc item of the tree, with their boxes.
std::vector<zlinecopy> linesof(zdoc_tag* doc, zitemtree* tree) {
  std::vector<zlinecopy> out;
  if (tree == nullptr) return out;
  zseldata filter;
  iinitseldata_impl(&filter);
  zenviron env;
  initenviron(doc, tree, &env);
  zsearch* state = nullptr;
  startnearsearch(&env, nullptr, 0.005f, &filter, 0, nullptr, 1, &state);
  zitem* item = nullptr;
  while (state != nullptr && nextnearitem(&state, &item) != nullptr && item != nullptr) {
    // The search hands over copies, so an item that is not wanted has to be deleted here or it
    // leaks.
    if (item->type != ITEM_LINE) {
      ideleteitem_impl(&item);
      continue;
    }
    item->next = nullptr;
    out.push_back({item, {}});
  }
  if (state != nullptr) endsearch(&state);
  idelseldata_impl(&filter);
  return out;
}

void freelines(std::vector<zlinecopy>& lines) {
  for (zlinecopy& l : lines) ideleteitem_impl(&l.item);
  lines.clear();
}

// Straight lines carry no radius (a negative one).
bool isarc(const zgeomline& g) { return g.radius > 1e-6f && g.sweep != 0.0f; }

// For an arc, half the signed sweep is added to the start angle, so the sign picks the side. With
// centre (0, 0), start (1, 0) and a sweep of pi/2 the angle is pi/4 and the result about (0.707,
// 0.707).
zcoord_tag midof(const zgeomline& g) {
  if (!isarc(g))
    return {0.5f * (g.startx + g.endx), 0.5f * (g.starty + g.endy)};
  const float a = std::atan2(g.starty - g.centrey, g.startx - g.centrex) + 0.5f * g.sweep;
  const float r = std::hypot(g.startx - g.centrex, g.starty - g.centrey);
  return {g.centrex + r * std::cos(a), g.centrey + r * std::sin(a)};
}

// Taking the whole circle for an arc makes the box too large at worst, which costs nearsome an
// extra distance test; a box too small would reject true hits.
void boxof(zlinecopy* l) {
  const zgeomline& g = asline(l->item)->geom;
  zsize_tag b{std::fmin(g.startx, g.endx), std::fmax(g.startx, g.endx), std::fmin(g.starty, g.endy),
              std::fmax(g.starty, g.endy)};
  if (isarc(g)) {
    // An arc stays within its circle.
    const float r = std::hypot(g.startx - g.centrex, g.starty - g.centrey);
    b = {g.centrex - r, g.centrex + r, g.centrey - r, g.centrey + r};
  }
  l->box = b;
}

bool nearsome(zcoord_tag p, const std::vector<zlinecopy>& in, float tol) {
  for (const zlinecopy& l : in) {
    if (p.x < l.box.xmin - tol || p.x > l.box.xmax + tol || p.y < l.box.ymin - tol || p.y > l.box.ymax + tol) continue;
    if (iperplinedist_impl(p, l.item) <= tol) return true;
  }
  return false;
}

// Every item of from, carried by t, lies with its start, middle and end on
// items of in.
bool allfound(std::vector<zlinecopy>& from, const ztransform_tag& t, const std::vector<zlinecopy>& in, float tol) {
  for (zlinecopy& l : from) {
    // The three points may lie on different items of in, so a line drawn whole in one design and
    // in two pieces in the other still matches. An empty from gives true.
    zgeomline g = asline(l.item)->geom;
    transgeomline(&t, &g);
    if (!nearsome({g.startx, g.starty}, in, tol) || !nearsome(midof(g), in, tol) || !nearsome({g.endx, g.endy}, in, tol)) {
          return false;
    }
  }
  return true;
}

}  // namespace

bool is3dfilename(const char* name) {
  // The empty name must be caught here, because the search starts one character in, past its
  // terminator. A name such as "box.q3d.bak" counts as 3D, while the mixed case ".Q3d" does not.
  if (name == nullptr || name[0] == '\0') return false;
  return std::strstr(name + 1, ".Q3D") != nullptr || std::strstr(name + 1, ".q3d") != nullptr;
}

namespace {

void discard(zdoc_tag* doc) {
  destroydoc(doc);
  std::free(doc);
}

}  // namespace

zdoc_tag* opendesigndoc(zview_tag* view, const char* file, const zfileiofns_tag* channel) {
  zdoc_tag* saveddoc = getcurdoc();
  zview_tag* savedview = getcurview();
  auto* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  if (doc == nullptr) std::abort();
  initdoc(doc);
  setcurdoc(doc);
  setcurview(view);
  clearmsg();
  const bool threed = is3dfilename(file);
  int status = 0;
  char text[kRestoreTextSize + 1] = {0};
  restorefile(doc, file != nullptr ? file : "", 0, kRestoreQuiet, nullptr, channel, nullptr, nullptr, 0, 0, 0, text,
              &status, nullptr);
  if (msgok() && (doc->docmode == 2 || threed)) {
    // The restore may have made the 3D state already; a second one is not put over it.
    // rebuild3dstate takes no argument, so the state has to be made current first.
    if (doc->foldmodel == nullptr) new3dstate(&doc->foldmodel);
    setcur3dstate(doc->foldmodel);
    // A pasted picture is no design of the file.
    if (doc->rootsection != nullptr) deletedocsection(doc, "PASTE");
    // A message left by deleting the section must not count as a failed open; after this the check
    // below sees only what the rebuild reports.
    clearmsg();
    rebuild3dstate();
  }
  setcurdoc(saveddoc);
  setcurview(savedview);
  setcur3dstate(nullptr);
  if (!msgok()) {
    clearmsg();
    discard(doc);
    return nullptr;
  }
  return doc;
}

int comparedesigntrees(zitemtree* a, zdoc_tag* adoc, zitemtree* b, zdoc_tag* bdoc, bool threed) {
  if (a == nullptr || b == nullptr) return 2;
  const zsize_tag ea = a->extent, eb = b->extent;
  const float s = (ea.xmax - ea.xmin) + (ea.ymax - ea.ymin);
  const float sb = (eb.xmax - eb.xmin) + (eb.ymax - eb.ymin);
  if (!(s > 0.0f) || !(sb > 0.0f)) return 2;
  // Size is width plus height. With a at 0..20 by 0..10 and b at 10..20 by 0..5, k is 30 / 15 = 2
  // and the x shift 10 - 2 * 15 = -20, so b's left edge 10 lands on 0.
  const float k = s / sb;
  // b scaled about the origin, its centre then carried onto a's.
  const float cax = 0.5f * (ea.xmin + ea.xmax), cay = 0.5f * (ea.ymin + ea.ymax);
  const float cbx = 0.5f * (eb.xmin + eb.xmax), cby = 0.5f * (eb.ymin + eb.ymax);
  const ztransform_tag t{cax - k * cbx, cay - k * cby, k, 0.0f, 0.0f, k};
  const float tol = s * (threed ? 0.0025f : 0.0003f);
  const zsize_tag tb{t.tx + k * eb.xmin, t.tx + k * eb.xmax, t.ty + k * eb.ymin, t.ty + k * eb.ymax};
  // Differing proportions end here, before items are copied: extents of 20 by 10 and 15 by 15 both
  // give size 30, yet the left edges end up 2.5 apart.
  if (std::fabs(tb.xmin - ea.xmin) > tol || std::fabs(tb.xmax - ea.xmax) > tol || std::fabs(tb.ymin - ea.ymin) > tol ||
      std::fabs(tb.ymax - ea.ymax) > tol)
    return 2;
  std::vector<zlinecopy> la = linesof(adoc, a), lb = linesof(bdoc, b);
  for (zlinecopy& l : la) boxof(&l);
  for (zlinecopy& l : lb) boxof(&l);
  // The opened design goes back onto the current one by the inverse: the
  // forward transform would only meet designs of the same size and centre.
  const bool same = allfound(lb, t, la, tol) && allfound(la, invertedtrans(t), lb, tol);
  freelines(la);
  freelines(lb);
  return same ? 1 : 2;
}

// Gives 0 when the file could not be opened, else the comparison's 1 or 2. The opened design is
// the reference, so its size sets the tolerance, while doc decides whether the 3D share applies.
int iCompareDesign_impl(zdoc_tag* doc, zview_tag* view, zitemtree* tree, const char* name) {
  zdoc_tag* opened = opendesigndoc(view, name, nullptr);
  if (opened == nullptr) return 0;
  const int r = comparedesigntrees(opened->rootsection, opened, tree, doc, doc != nullptr && doc->docmode == 2);
  discard(opened);
  return r;
}
