/*
 * Decides which of seven styles four closure panels make up and, in modes 1 and 2, has the flaps
 * set up for it and the design refolded. recogniseclosure copies each outline into a frame at the
 * panel's hinge, tests the copies against scaled templates through matchpaneltemplate, and passes
 * frames and matches to the set-up for that style. Panels 0 and 1 are read as the main pair and 2
 * and 3 as the side pair, so the caller must keep that order. The last two requests may come back
 * swapped.
 */
#include "core/fold/closurestyles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/fold/closureflaps.h"
#include "core/fold/closurepanels.h"
#include "core/fold/bendpose.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldtransform.h"
#include "core/fold/outlinejogs.h"
#include "core/fold/refold.h"
#include "core/fold/refoldservices.h"
#include "core/fold/release3d.h"
#include "core/fold/undo3d.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kPif = 3.14159265f;

float tolerance(float caliper) { return 2.0f * caliper + 1.0f; }

// The outline piece from a to b along its run.
zitem* outlinepiece(const zitem* outline, zcoord_tag a, zcoord_tag b) {
  zitem* c = icopyitemlist_impl(outline, nullptr);
  splitchainatpoint(a, &c);
  float fraction = 0.0f;
  zcoord_tag near{};
  zitem* at = nearestchainitem(c, b, &fraction, &near);
  zitem* before = nullptr;
  zitem* after = nullptr;
  if (at != nullptr) splitchainatitem(c, near, fraction, at, &before, &after);
  idelitemlist_impl(&after);
  idelitemlist_impl(&c);
  return before;
}

float rule1length(const zitem* list) {
  float s = 0.0f;
  for (const zitem* i = list; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE && asline(i)->typecode == 1) s += itemlength(i);
  return s;
}

void shiftx(zitem* list, float dx) {
  const ztransform_tag t{dx, 0, 1, 0, 0, 1};
  itransitemlist_impl(&t, list);
}

// The outline is an owned copy. The frame is the transform that carried it there, so whoever
// shifts the one must shift the other.
struct paneldata {
  zitem* outline = nullptr;  // in its frame
  ztransform_tag frame{0, 0, 1, 0, 0, 1};
  zsize_tag extent{0, 0, 0, 0};
  zmatchedpoints matched;
};

void swappanels(zclosurereq* requests, zclosurepanel* entries, paneldata* p, int a, int b) {
  std::swap(requests[a], requests[b]);
  if (entries != nullptr) std::swap(entries[a], entries[b]);
  std::swap(p[a], p[b]);
}

}  // namespace

// Takes the direction (u, v) of the outline item nearest the hinge's middle and builds the turn
// and shift that bring that middle to the origin. Points left of the run get positive y: an item
// from (0, 0) to (0, 10) with its middle at (0, 5) gives u 0 and v 1, and (-3, 5) goes to (0, 3).
// A counter-clockwise outline so lies above its hinge.
bool panelframe(const zitem* outline, const zfold* hinge, ztransform_tag* frame) {
  if (outline == nullptr || hinge == nullptr || frame == nullptr) return false;
  const zcoord_tag mid{hinge->mid[0], hinge->mid[1]};
  if (!std::isfinite(mid.x) || !std::isfinite(mid.y)) return false;
  zcoord_tag near{};
  const zitem* item = nearestitem(const_cast<zitem*>(outline), mid, &near, nullptr);
  if (item == nullptr) return false;
  float u = 1.0f, v = 0.0f;
  if (item->type == ITEM_LINE && asline(item)->geom.radius > 0.0f) {
    const zgeomline& g = asline(item)->geom;
    const float r = std::fabs(g.radius);
    // On an arc the direction is the tangent: the radius vector from centre to middle turned a
    // quarter counter-clockwise, and reversed for a negative sweep.
    u = (g.centrey - mid.y) / r;
    v = (mid.x - g.centrex) / r;
    if (g.sweep < 0.0f) {
      u = -u;
      v = -v;
    }
  } else {
    zcoord_tag s{}, e{};
    itemstartpt(item, &s);
    itemendpt(item, &e);
    const float l = std::hypot(e.x - s.x, e.y - s.y);
    if (!(l > 0.0f)) return false;
    u = (e.x - s.x) / l;
    v = (e.y - s.y) / l;
  }
  if (!std::isfinite(u) || !std::isfinite(v)) return false;
  *frame = {-(u * mid.x + v * mid.y), v * mid.x - u * mid.y, u, v, -v, u};
  return true;
}

// Snaps each template vertex to the nearest outline point, then judges the outline's run between
// successive snapped points. Points are written as they are found, so they count only when 1 is
// returned, and after a mirrored test they lie in the mirrored frame.
int matchpaneltemplate(const zitem* outline, bool mirrored, float caliper, const zcoord_tag* vertices,
                       const char* vertexcodes, const char* edgecodes, zmatchedpoints* matched) {
  if (outline == nullptr || vertices == nullptr || vertexcodes == nullptr || edgecodes == nullptr) return 0;
  const int n = static_cast<int>(std::min<size_t>(std::strlen(vertexcodes), kMaxTemplatePoints));
  const int nedges = static_cast<int>(std::min<size_t>(std::strlen(edgecodes), static_cast<size_t>(n)));
  zmatchedpoints local;
  zmatchedpoints& m = matched != nullptr ? *matched : local;
  m.count = n;
  if (n == 0) return 0;
  zitem* copy = icopyitemlist_impl(outline, nullptr);
  if (mirrored) {
    // Negating x reverses the sense of the outline, so the chain is turned round as well;
    // otherwise the pieces between matched points would be taken the long way round.
    const ztransform_tag mirror{0, 0, -1, 0, 0, 1};
    itransitemlist_impl(&mirror, copy);
    reverseitemlist(&copy);
  }
  const float t = tolerance(caliper);
  int fits = 1;
  for (int i = 0; i < n && fits; ++i) {
    zcoord_tag near{};
    if (nearestitem(copy, vertices[i], &near, nullptr) == nullptr) {
      fits = 0;
      break;
    }
    m.points[i] = near;
    const float dist = pointdistance(near, vertices[i]);
    float tol = t;
    // A vertex coded '1' gets only the base tolerance; any other also gets 0.14 of its longer
    // neighbouring template edge. With caliper 0.5 that is 2 against 9 when the longer edge is 50.
    if (vertexcodes[i] != '1') {
      const zcoord_tag& prev = vertices[(i + n - 1) % n];
      const zcoord_tag& next = vertices[(i + 1) % n];
      tol = t + 0.14f * std::max(pointdistance(vertices[i], prev), pointdistance(vertices[i], next));
    }
    if (!(tol >= dist)) fits = 0;
  }
  for (int i = 0; i < nedges && fits; ++i) {
    const zcoord_tag a = m.points[i], b = m.points[(i + 1) % n];
    zitem* piece = outlinepiece(copy, a, b);
    const float p = listlength(piece);
    const float c = pointdistance(a, b);
    const char code = edgecodes[i];
    // Codes '1' and '2' both need a nearly straight run, shorter than its chord plus the
    // tolerance. Code '1' then wants at least 80 percent of it in typecode 1 lines, code '2' less
    // than that: a run of 50 passes '1' with 40 of such lines and '2' with 39.
    if (code == '1' || code == '2') {
      if (!(c + t > p)) {
        fits = 0;
      } else {
        const float s = rule1length(piece);
        if (code == '1' && 0.8f * p > s) fits = 0;
        if (code == '2' && !(0.8f * p > s)) fits = 0;
      }
    } else if (c + t > p) {
      // Any other code asks for the opposite, a run longer than its chord by at least the
      // tolerance, such as 53 over 50 with a tolerance of 2.
      fits = 0;
    }
    idelitemlist_impl(&piece);
  }
  idelitemlist_impl(&copy);
  return fits;
}

zfold* otherfoldofface(const zfolddesign* design, const zfoldface* face, const zfold* a, const zfold* b) {
  if (design == nullptr || face == nullptr) return nullptr;
  zfold* found = nullptr;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
    if ((f->firstface == face || f->secondface == face) && f != a && f != b) found = f;
  return found;
}

void pushflexundo(z3dundostep* undo, zfolddesign* design, zfoldface* face) {
  if (undo == nullptr || face == nullptr) return;
  zundobend entry{design, face, {0, 0, kPif, kPif, kPif}};
  if (face->bendrecord != nullptr) std::memcpy(entry.record, face->bendrecord, sizeof entry.record);
  // Newest first, so that undoing a face noted twice ends at its oldest flex.
  undo->bends.insert(undo->bends.begin(), entry);
}

int recogniseclosure(zdoc_tag* doc, zclosurereq* requests, int count, int mode, bool recordundo,
                     zclosurepanel* entries) {
  if (requests == nullptr || count != kClosurePanels) return 0;
  zfolddesign* design = requests[0].design;
  if (design == nullptr) return 0;
  const float caliper = design->caliper();
  const float t = tolerance(caliper);
  paneldata p[kClosurePanels];
  auto release = [&]() {
    for (paneldata& q : p) idelitemlist_impl(&q.outline);
  };
  for (int i = 0; i < kClosurePanels; ++i) {
    zfoldface* face = requests[i].face;
    const zitem* source = entries != nullptr ? entries[i].outline : closureoutline(face);
    if (face == nullptr || source == nullptr || !panelframe(source, requests[i].hinge, &p[i].frame)) {
      release();
      return 0;
    }
    zitem* copy = icopyitemlist_impl(source, nullptr);
    // The clean-up works on the copy and comes before the extent is taken, so widths (x, along the
    // hinge) and depths (y, away from it) are those of the cleaned outline.
    mergechain(copy, 0, 0.005f);
    removeoutlinejogs(caliper, 0, &copy);
    itransitemlist_impl(&p[i].frame, copy);
    p[i].outline = copy;
    itemlistextent(copy, &p[i].extent);
  }
  auto width = [&](int i) { return p[i].extent.xmax - p[i].extent.xmin; };
  const float w0 = width(0), w1 = width(1), w2 = width(2), w3 = width(3);
  const float h0 = p[0].extent.ymax, h1 = p[1].extent.ymax;
  const float a = w0 / 2.0f;
  const bool samewidth = std::fabs(w1 - w0) < t;
  int style = 0;
  bool mirrored = false, deep = false;
  if (samewidth) {
    const float g = std::max(w2, w3);
    const float d = g / 2.0f;
    const bool smallequal = std::fabs(w3 - w2) < t;
    // Both main panels must be deeper than half the wider side panel's width and shallower than
    // all of it, by more than the tolerance each way: with g 80 and a tolerance of 2, the depths
    // must lie between 42 and 78.
    const bool depthsfit = d + t < h0 && h0 < g - t && d + t < h1 && h1 < g - t;
    const float e = std::fabs(p[3].extent.xmax - p[2].extent.xmax);
    const int narrow = w2 < w3 ? 2 : 3;
    const float w = (d + h0) / 2.0f;
    auto test = [&](int i, const zcoord_tag* v, const char* vc, const char* ec, bool mir, zmatchedpoints* m) {
      return matchpaneltemplate(p[i].outline, mir, caliper, v, vc, ec, m) == 1;
    };
    // Outline and frame move together because the set-up receives both. With the right ends at 40
    // and, for the narrow panel, 37, e is 3 and a shift of +3 lines them up.
    auto movenarrow = [&](float by) {
      shiftx(p[narrow].outline, by);
      p[narrow].frame.tx += by;
    };
    if (depthsfit && smallequal) {
      // The templates run counter-clockwise from the right end of the hinge to its left end, so
      // the last edge code is for the hinge side itself.
      const zcoord_tag hook[] = {{a, 0}, {a, d}, {a, w}, {a - d, d}, {-(a - d), d}, {-a, w}, {-a, d}, {-a, 0}};
      const zcoord_tag trap[] = {{a, 0}, {a - d, d}, {-(a - d), d}, {-a, 0}};
      const zcoord_tag right[] = {{d, 0}, {0, d}, {-d, d}, {-d, 0}};
      const zcoord_tag left[] = {{d, 0}, {d, d}, {0, d}, {-d, 0}};
      zmatchedpoints mh, mz, m2r, m2l, m3r, m3l;
      const bool h = test(0, hook, "11011011", "11010112", false, &mh);
      const bool z = test(1, trap, "1111", "1012", false, &mz);
      const bool r2 = test(2, right, "1101", "1012", false, &m2r);
      const bool l2 = test(2, left, "1011", "1012", false, &m2l);
      const bool r3 = test(3, right, "1101", "1012", false, &m3r);
      const bool l3 = test(3, left, "1011", "1012", false, &m3l);
      // The side panels must be of opposite hands. The swap leaves the right-hand one at index 2
      // and the left-hand one at 3, as in the other branch, so the set-up meets a single
      // arrangement.
      if (h && z && l2 && r3) {
        p[0].matched = mh;
        p[1].matched = mz;
        p[2].matched = m2l;
        p[3].matched = m3r;
        swappanels(requests, entries, p, 2, 3);
        style = 1;
      } else if (h && z && r2 && l3) {
        p[0].matched = mh;
        p[1].matched = mz;
        p[2].matched = m2r;
        p[3].matched = m3l;
        style = 1;
      }
    }
    if (style == 0 && depthsfit) {
      const zcoord_tag f5[] = {{a, 0}, {a, d}, {0, d}, {-(a - d), d}, {-a, 0}};
      const zcoord_tag s5[] = {{d, 0}, {d, d}, {0, d}, {-d / 2, d / 2}, {-d / 2, 0}};
      for (int pass = 0; pass < 2 && style == 0; ++pass) {
        const bool mir = pass == 1;
        if (!test(0, f5, "10111", "10122", mir, &p[0].matched) || !test(1, f5, "10111", "10122", mir, &p[1].matched))
          continue;
        const float by = mir ? -e : e;
        movenarrow(by);
        if (test(2, s5, "10111", "11102", mir, &p[2].matched) && test(3, s5, "10111", "11102", mir, &p[3].matched)) {
          style = mir ? 7 : 4;
          mirrored = mir;
        } else {
          // Puts the narrow panel back before the mirrored pass: left at +3, its shift of -3 would
          // end at 0 instead of -3.
          movenarrow(-by);
        }
      }
    }
    if (style == 0 && std::fabs(h1 - d) < t) {
      const bool isdeep = std::fabs(h0 - g) < t;
      if (isdeep || std::fabs(h0 - d) < t) {
        const float k = isdeep ? g : d;
        const zcoord_tag b0[] = {{a, 0}, {a, k}, {-a, k}, {-a, 0}};
        const zcoord_tag b1[] = {{a, 0}, {a, d}, {-a, d}, {-a, 0}};
        const zcoord_tag s4[] = {{d, 0}, {0, d}, {-d / 2, d / 2}, {-d / 2, 0}};
        for (int pass = 0; pass < 2 && style == 0; ++pass) {
          const bool mir = pass == 1;
          if (!test(0, b0, "1001", "1112", mir, &p[0].matched) || !test(1, b1, "1001", "1112", mir, &p[1].matched))
            continue;
          const float by = mir ? -e : e;
          movenarrow(by);
          if (test(2, s4, "1111", "2102", mir, &p[2].matched) && test(3, s4, "1111", "2102", mir, &p[3].matched)) {
            // Gives 2 for shallow, 3 for deep, 5 for shallow mirrored and 6 for deep mirrored; a
            // deep set that is not mirrored is 6 - 0 - 3 = 3.
            style = 6 - (isdeep ? 0 : 1) - (mir ? 0 : 3);
            mirrored = mir;
            deep = isdeep;
          } else {
            movenarrow(-by);
          }
        }
      }
    }
  }
  if (style != 0 && (mode == 1 || mode == 2)) {
    z3dundostep* undo = nullptr;
    if (recordundo && doc != nullptr && doc->foldmodel != nullptr) undo = push3dundo(doc->foldmodel, 1);
    clearposemarks(doc);
    zitem* outlines[kClosurePanels];
    ztransform_tag frames[kClosurePanels];
    zmatchedpoints matched[kClosurePanels];
    for (int i = 0; i < kClosurePanels; ++i) {
      // Only the pointers are copied. The outlines are still released from p at the end, so a
      // set-up must not free them.
      outlines[i] = p[i].outline;
      frames[i] = p[i].frame;
      matched[i] = p[i].matched;
    }
    if (style == 1) {
      setuplockclosure(doc, undo, design, requests, outlines, frames, matched, mode);
    } else if (style == 4 || style == 7) {
      setuptuckclosure(doc, undo, design, requests, outlines, frames, matched, mirrored, mode);
    } else {
      setupflapclosure(doc, undo, design, requests, outlines, frames, deep, mirrored, mode);
    }
    // A set-up that splits panels adds folds, so the working chain is rebuilt from the master
    // list. The stored count is capped to fit 16 bits, while the chain keeps every fold.
    int n = 0;
    for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink) {
      f->working = f->masterlink;
      ++n;
    }
    design->workingfolds = design->foldlist;
    design->nfolds = static_cast<int16_t>(std::min(n, 32767));
    if (undo != nullptr) trim3dundo(doc);
    if (doc != nullptr && doc->foldmodel != nullptr) {
      freedesign3ddata(doc, design);
      zfolddesign* list = doc->foldmodel->designlist;
      refoldset(doc, designarray(list, true), list, true);
      updatebendfaces(doc, design);
      for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
        if (f->hidden != 1) calcft(doc, design, f, true);
    }
  }
  release();
  return style;
}
