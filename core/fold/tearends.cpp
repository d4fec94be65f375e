/*
 * Finds where a tear starts and ends by measuring the outlines of a design's faces in flat
 * coordinates. findtearend does the main work: it takes the extent of all the faces, tries the
 * strip cases (two faces with a sliver, or one face with marks of rule 105), and otherwise lays a
 * test line through the centre and keeps the farthest crossing. In modes 1 and 2 the animation's
 * frame records are scanned first, and the moving faces found there narrow or replace that search.
 * initialtearend chooses a start point and then calls findtearend. The outline loops here skip
 * items that are not lines.
 */
#include "core/fold/tearends.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/fold/chaincleanup.h"
#include "core/fold/foldscene.h"
#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/mfg/loops.h"
#include "core/fold/foldchanges.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"

namespace {

// One tolerance serves the direction test, the merging, the crossings and the inside test, so that
// they agree on when two points coincide.
constexpr float kSame = 0.005f;

bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }
zcoord_tag startof(const zitem* i) { return {asline(i)->geom.startx, asline(i)->geom.starty}; }
zcoord_tag endof(const zitem* i) { return {asline(i)->geom.endx, asline(i)->geom.endy}; }
float gap(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Points closer than 0.005 give {0, 0} instead of a division by almost nothing.
// farthestraycrossing and findtearend test for that value to learn that there is no direction.
zcoord_tag unit(zcoord_tag from, zcoord_tag to) {
  const float d = gap(from, to);
  if (d < kSame) return {0, 0};
  return {(to.x - from.x) / d, (to.y - from.y) / d};
}

zsize_tag extentof(const zitem* items) {
  // The extent starts inside out, least above greatest, which is the state the xmin <= xmax tests
  // in faceextent and findtearend reject.
  zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
  itemlistextent(items, &e);
  return e;
}

// The extent of the face's section, else of its outline.
zsize_tag faceextent(const zfoldface* f) {
  if (f->facesection != nullptr && f->facesection->extent.xmin <= f->facesection->extent.xmax)
    return f->facesection->extent;
  return extentof(f->outlineitems);
}

zcoord_tag centreof(const zsize_tag& e) { return {(e.xmin + e.xmax) / 2, (e.ymin + e.ymax) / 2}; }

float chainlen(const zitem* chain) {
  float total = 0.0f;
  for (const zitem* i = chain; i != nullptr; i = i->next)
    if (isline(i)) total += asline(i)->geom.length;
  return total;
}

// Inside or on the face's outline (tolerance 0.005).
bool onorinside(const zfoldface* face, zcoord_tag p) {
  // The loop tree is built on a copy so that the face keeps its own outline. Copy and tree then go
  // into a loop record, and deleteloop releases them together. A missing tree gives 3, which
  // counts as outside.
  zitem* tail = nullptr;
  zitem* copy = icopyitemlist_impl(face->outlineitems, &tail);
  zitemtree* tree = nullptr;
  buildlooptree(&copy, &tree);
  const int r = tree != nullptr ? pointinloop(&p, tree, kSame) : 3;
  zholesec* rec = nullptr;
  newloop(&rec);
  rec->items = copy;
  rec->tree = tree;
  deleteloop(&rec);
  return r == 0 || r == 1;
}

}  // namespace

// Twice the area over the outline length is close to the width of a long strip. A strip 100 by 1
// gives 200 / 202 = 0.99 and is a sliver, while 100 by 2 gives 400 / 204 = 1.96 and is not. A
// small compact face passes too: 2 by 2 gives 8 / 8 = 1.0. An outline without line length is never
// a sliver.
bool issliver(const zfoldface* face) {
  if (face == nullptr || face->outlineitems == nullptr) return false;
  const float length = chainlen(face->outlineitems);
  return length > 0.0f && 2.0f * calcchainarea(face->outlineitems) / length < 1.005f;
}

zfoldface* lastsliverface(zfolddesign* design) {
  zfoldface* last = nullptr;
  for (zfoldface* f = design != nullptr ? design->facelist : nullptr; f != nullptr; f = f->next)
    if (issliver(f)) last = f;
  return last;
}

zfoldface* farthestoutlinepoint(zfolddesign* design, const zfoldface* excluded, zcoord_tag point, zcoord_tag* out) {
  zfoldface* best = nullptr;
  // Below any real distance, so the first point tested is taken even when it lies on the given
  // point. Later points must be strictly farther, so the first of equals stays. When no line is
  // found, out is left untouched.
  float far = -1.0f;
  for (zfoldface* f = design != nullptr ? design->facelist : nullptr; f != nullptr; f = f->next) {
    if (f == excluded) continue;
    for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
      if (!isline(i)) continue;
      zcoord_tag mid{};
      igetmidpt_impl(i, &mid);
      // Start points are not tested, because on a closed outline each one is the end of the item
      // before.
      for (const zcoord_tag& c : {mid, endof(i)})
        if (gap(c, point) > far) {
          far = gap(c, point);
          best = f;
          *out = c;
        }
    }
  }
  return best;
}

// The ray is a real line item that starts at q, and each crossing is measured by its distance from
// q along the direction p to q. With p (0,0), q (3,0) and crossings at x = 5 and x = 9 the
// distances are 2 and 6, so out becomes (9,0). When p and q coincide there is no direction and out
// stays q.
void farthestraycrossing(const zitem* items, zcoord_tag p, zcoord_tag q, zcoord_tag* out) {
  *out = q;
  const zcoord_tag u = unit(p, q);
  if (u.x == 0.0f && u.y == 0.0f) return;
  const zsize_tag e = extentof(items);
  // Width plus height is at least the diagonal of the extent, so from a q within the extent the
  // ray reaches past every item.
  const float reach = (e.xmax - e.xmin) + (e.ymax - e.ymin);
  const zcoord_tag far{q.x + reach * u.x, q.y + reach * u.y};
  zlineitem* ray = newplainline(&q, &far);
  // Starting at zero leaves out a crossing at q itself, such as when q lies on an item.
  float best = 0.0f;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    int16_t count = 0;
    intentry entries[kMaxIntEntries];
    intitems(ray, i, kSame, &count, entries);
    for (int k = 0; k < count && k < kMaxIntEntries; ++k) {
      const float along = (entries[k].x - q.x) * u.x + (entries[k].y - q.y) * u.y;
      if (along > best) {
        best = along;
        *out = {entries[k].x, entries[k].y};
      }
    }
  }
  zitem* r = ray;
  ideleteitem_impl(&r);
}

// Each start point is measured by its dot product with the direction. Without line items least and
// greatest are not written and the result is negative (-2e10), so callers must give the two points
// a value beforehand.
float extremesalong(const zitem* items, zcoord_tag direction, zcoord_tag* least, zcoord_tag* greatest) {
  float lo = 1e10f, hi = -1e10f;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    if (!isline(i)) continue;
    const zcoord_tag s = startof(i);
    const float d = s.x * direction.x + s.y * direction.y;
    if (d < lo) {
      lo = d;
      *least = s;
    }
    if (d > hi) {
      hi = d;
      *greatest = s;
    }
  }
  return hi - lo;
}

// The direction p to q is turned 30 degrees each way, and the extremes found along both are
// averaged. For a rectangle (0,0) to (10,4) with p to q along x, the least points are (0,0) and
// (0,4) and the greatest (10,4) and (10,0), which gives p (0,2) and q (10,2). If p and q coincide,
// both end up at the start of the first line.
void singlefacetearline(const zfoldface* face, zcoord_tag* p, zcoord_tag* q) {
  if (face == nullptr) return;
  const zcoord_tag u = unit(*p, *q);
  const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
  const zcoord_tag plus{u.x * c - u.y * s, u.x * s + u.y * c}, minus{u.x * c + u.y * s, -u.x * s + u.y * c};
  zcoord_tag l1{}, g1{}, l2{}, g2{};
  extremesalong(face->outlineitems, plus, &l1, &g1);
  extremesalong(face->outlineitems, minus, &l2, &g2);
  *p = {(l1.x + l2.x) / 2, (l1.y + l2.y) / 2};
  *q = {(g1.x + g2.x) / 2, (g1.y + g2.y) / 2};
}

std::vector<z3dchange*> animframerecords(const z3danimation* anim) {
  std::vector<z3dchange*> out;
  if (anim == nullptr) return out;
  // The records behind are linked backwards from the current position, so they are collected and
  // reversed before those ahead are appended.
  for (z3dchange* r = anim->behind; r != nullptr; r = r->next) out.push_back(r);
  std::reverse(out.begin(), out.end());
  for (z3dchange* r = anim->ahead; r != nullptr; r = r->next) out.push_back(r);
  return out;
}

namespace {

bool folds(const z3dchange* r, const zfolddesign* design) {
  for (const z3dchangefold* c = r->folds; c != nullptr; c = c->next)
    if (c->design == design) return true;
  for (const z3dchangecurve* c = r->curves; c != nullptr; c = c->next)
    if (c->design == design) return true;
  return false;
}

// Bent faces of other designs are not counted, just their folds and poses.
bool movesother(const z3dchange* r, const zfolddesign* design) {
  for (const z3dchangefold* c = r->folds; c != nullptr; c = c->next)
    if (c->design != design) return true;
  for (const z3dchangedesign* c = r->designs; c != nullptr; c = c->next)
    if (c->design != design) return true;
  return false;
}

const z3dchangedesign* poseof(const z3dchange* r, const zfolddesign* design) {
  for (const z3dchangedesign* c = r->designs; c != nullptr; c = c->next)
    if (c->design == design) return c;
  return nullptr;
}

void addonce(std::vector<zfoldface*>* faces, zfoldface* f) {
  if (f != nullptr && std::find(faces->begin(), faces->end(), f) == faces->end()) faces->push_back(f);
}

}  // namespace

// Record j leads to frame j + 2, so the smallest real answer is 2 and 0 is free to mean none.
int tearframescan(const z3danimation* anim, const zfolddesign* design) {
  const std::vector<z3dchange*> frames = animframerecords(anim);
  for (size_t j = 0; j < frames.size(); ++j)
    if (folds(frames[j], design)) return static_cast<int>(j) + 2;
  return 0;
}

std::vector<zfoldface*> movingtearfaces(const z3danimation* anim, const zfolddesign* design) {
  std::vector<zfoldface*> faces;
  const int first = tearframescan(anim, design);
  if (first == 0) return faces;
  const std::vector<z3dchange*> frames = animframerecords(anim);
  const z3dchangedesign* firstpose = nullptr;
  // Turns the frame number back into a record index, the reverse of the + 2 in tearframescan.
  for (size_t j = static_cast<size_t>(first - 2); j < frames.size(); ++j) {
    const z3dchange* r = frames[j];
    for (const z3dchangecurve* c = r->curves; c != nullptr; c = c->next)
      if (c->design == design) addonce(&faces, c->face);
    for (const z3dchangefold* c = r->folds; c != nullptr; c = c->next) {
      if (c->design != design || c->fold == nullptr) continue;
      addonce(&faces, c->fold->secondface);
      // The first face of a fold is taken just when it is a sliver; otherwise the second face
      // alone counts as moved.
      if (c->fold->firstface != nullptr && issliver(c->fold->firstface)) addonce(&faces, c->fold->firstface);
    }
    const int frame = static_cast<int>(j) + 2;
    bool moved = false;
    if (const z3dchangedesign* pose = poseof(r, design)) {
      // The reference is the first pose met from the tear's first frame on, which may come later
      // than that frame. It is compared with itself once, so that record never ends the scan by
      // movement.
      if (firstpose == nullptr) firstpose = pose;
      for (int k = 9; k < 12 && !moved; ++k) moved = std::fabs(pose->placement.m[k] - firstpose->placement.m[k]) > 0.1f;
    }
    // The test comes after the faces are gathered, so the record that ends the scan still
    // contributes its own. With first = 4, another design moving in frame 5 is tolerated, while in
    // frame 6 it ends the scan.
    if ((frame > first + 1 && movesother(r, design)) || moved) break;
  }
  return faces;
}

// Both start and end may be written, so start must be a variable the caller can afford to lose.
// The special cases are tried in a fixed order and each returns at once; the test line is used
// when none applies. If the test line meets no outline the result is null and end is left as it
// was.
zfoldface* findtearend(zdoc_tag* doc, zfolddesign* design, int mode, const zfoldface* excluded,
                       zcoord_tag* start, zcoord_tag* end, int* flag) {
  if (design == nullptr || design->facelist == nullptr || start == nullptr || end == nullptr) return nullptr;
  if (flag != nullptr) *flag = 0;
  zsize_tag whole{1e11f, -1e11f, 1e11f, -1e11f};
  int faces = 0;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next, ++faces) {
    const zsize_tag e = faceextent(f);
    whole = {std::fmin(whole.xmin, e.xmin), std::fmax(whole.xmax, e.xmax), std::fmin(whole.ymin, e.ymin),
             std::fmax(whole.ymax, e.ymax)};
  }
  // The design's section holds its faces' extent from now on.
  if (design->facesection != nullptr && whole.xmin <= whole.xmax) design->facesection->extent = whole;
  std::vector<zfoldface*> moving;
  if ((mode == 1 || mode == 2) && doc != nullptr && doc->foldmodel != nullptr)
    moving = movingtearfaces(doc->foldmodel->curanim, design);
  const zcoord_tag k = centreof(whole);
  // Width plus height is no less than the diagonal, so a line of this length drawn from the centre
  // leaves the extent whichever way it points.
  const float span = (whole.xmax - whole.xmin) + (whole.ymax - whole.ymin);
  zfoldface* far = nullptr;
  float farthest = -1.0f;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    if (f == excluded) continue;
    const float d = gap(centreof(extentof(f->outlineitems)), k);
    if (d > farthest) {
      farthest = d;
      far = f;
    }
  }
  zfoldface* sliver = lastsliverface(design);
  // Must be settled here, because the two-face case below overwrites start with the sliver's
  // centre.
  const bool insliver = sliver != nullptr && onorinside(sliver, *start);
  // This case needs the flag pointer: a caller that passes null, as initialtearend does, goes on
  // to the general search.
  if (flag != nullptr && faces == 2 && sliver != nullptr) {
    zfoldface* other = sliver == design->facelist ? design->facelist->next : design->facelist;
    *start = centreof(extentof(sliver->outlineitems));
    // The ray runs from the sliver's centre through the design's centre, and its farthest crossing
    // with the other face is the end. The design's centre itself is used when nothing is crossed
    // beyond it.
    farthestraycrossing(other->outlineitems, *start, k, end);
    zfoldface* result = sliver;
    if (insliver) {
      zfoldface* found = farthestoutlinepoint(design, excluded, *start, end);
      if (found != nullptr) result = found;
    }
    *flag = 1;
    return result;
  }
  if (faces == 1) {
    zfoldface* face = design->facelist;
    zitem* tail = nullptr;
    zitem* outline = icopyitemlist_impl(face->outlineitems, &tail);
    // Merging works on a copy, so the face's own outline keeps its items.
    if (outline != nullptr) mergechain(outline, 0, kSame);
    zcoord_tag marks[2];
    int n = 0;
    for (const zitem* i = outline; i != nullptr; i = i->next)
      if (isline(i) && asline(i)->typecode == 105) {
        if (n < 2) igetmidpt_impl(i, &marks[n]);
        // Counting continues past two although just two midpoints are kept. Three or more marks
        // therefore fail the test below and lead to the general case.
        ++n;
      }
    // With a single mark, the second point is where the line from it through the centre leaves the
    // outline.
    if (n == 1) farthestraycrossing(outline, marks[0], k, &marks[1]);
    idelitemlist_impl(&outline);
    if (n == 1 || n == 2) {
      const bool firstnearer = gap(marks[0], *start) <= gap(marks[1], *start);
      *end = firstnearer ? marks[0] : marks[1];
      *start = firstnearer ? marks[1] : marks[0];
      if (flag != nullptr) *flag = 1;
      return face;
    }
  }
  // The general case: the test line through the centre towards the face
  // farthest from it.
  zcoord_tag toward = unit(*start, k);
  zcoord_tag dir = far != nullptr ? unit(k, centreof(extentof(far->outlineitems))) : zcoord_tag{0, 0};
  // Happens when there is no candidate face or when the farthest one is centred on the design, as
  // with a single plain face.
  if (dir.x == 0.0f && dir.y == 0.0f) dir = toward;
  // The line has two possible senses; this picks the one that leads away from the start, so that
  // the greatest distance along it is the far side.
  if (dir.x * toward.x + dir.y * toward.y < 0.0f) dir = {-dir.x, -dir.y};
  // Mode 2 skips the test line: the end is a point inside the first face that moves, and excluded
  // is not consulted.
  if (mode == 2 && !moving.empty()) {
    findinsidepointchain(moving.front()->outlineitems, end);
    return moving.front();
  }
  // With two or more faces on the move the tear ends on one of them.
  const bool onlymoving = moving.size() >= 2;
  // For a design from (0,0) to (100,60) with dir (1,0), the centre is (50,30) and span 160, so the
  // line runs from (-110,30) to (210,30). The left edge is crossed at 110 along it and the right
  // edge at 210, which makes (100,30) the end.
  const zcoord_tag a{k.x - span * dir.x, k.y - span * dir.y}, b{k.x + span * dir.x, k.y + span * dir.y};
  zlineitem* test = newplainline(&a, &b);
  auto along = [&](zcoord_tag p) { return (p.x - a.x) * dir.x + (p.y - a.y) * dir.y; };
  zfoldface* result = nullptr;
  float best = -1.0f;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    if (f == excluded || (onlymoving && std::find(moving.begin(), moving.end(), f) == moving.end())) continue;
    for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
      // A crossing lies between the ends of its line, so a line with neither end beyond the best
      // so far can be passed over without intersecting it.
      if (!isline(i) || !(along(startof(i)) > best || along(endof(i)) > best)) continue;
      int16_t count = 0;
      intentry entries[kMaxIntEntries];
      intitems(test, i, kSame, &count, entries);
      for (int c = 0; c < count && c < kMaxIntEntries; ++c) {
        const zcoord_tag x{entries[c].x, entries[c].y};
        // Strictly greater, so when two faces share the crossed edge the earlier one in the list
        // is kept.
        if (along(x) > best) {
          best = along(x);
          *end = x;
          result = f;
        }
      }
    }
  }
  zitem* t = test;
  ideleteitem_impl(&t);
  return result;
}

zfoldface* initialtearend(zdoc_tag* doc, zfolddesign* design, int mode, zcoord_tag* end) {
  if (design == nullptr || design->facelist == nullptr || end == nullptr) return nullptr;
  zfoldface* start = lastsliverface(design);
  if (start == nullptr) start = design->facelist;
  zcoord_tag point{};
  findinsidepointchain(start->outlineitems, &point);
  // The starting face is excluded unless it is the first in the list, which keeps a candidate when
  // the design has just one face. Any change findtearend makes to the start affects the local
  // point alone and is dropped.
  return findtearend(doc, design, mode, start == design->facelist ? nullptr : start, &point, end, nullptr);
}
