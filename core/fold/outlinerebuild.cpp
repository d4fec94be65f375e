/*
 * Replaces the outlines of design faces and sorts the items drawn on them. One path swaps in
 * outlines built from a saved outline, fold-edge pieces and loops, and keeps the old ones in a
 * record from which they are put back. The other, rebuildfaceoutline, forms loops from a face's
 * items, stores outer loop and holes, then mends, closes and clips what remains as the face's
 * graphics. Both store through setfaceoutline, which also refreshes the section tree and the faces
 * of copied designs. Lists are linked through next and have one owner, so it matters whether a
 * helper takes a list over or copies it.
 */
#include "core/fold/outlinerebuild.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "core/fold/displaydata.h"
#include "core/fold/faceloops.h"
#include "core/fold/foldrecords.h"
#include "core/fold/itemgroups.h"
#include "core/fold/foldscene.h"
#include "core/fold/foldservices.h"
#include "core/fold/segmentcounts.h"
#include "core/geom/chaingroups.h"
#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/mergechains.h"
#include "core/geom/projections.h"
#include "core/geom/segmentarcs.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/followpath.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/overlaps.h"
#include "core/mfg/samplegeom.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

// The outline read as short chords: a straight item is one, an arc 64 along
// its curve. Each carries its share of the item's length and its part of
// the item (fractions), so that places along the outline are arc lengths.
struct zseg {
  // chord is the straight distance, used to find a fraction; len is the share of the true curve
  // length, used for places. On an arc of radius 10 and sweep 1.6 the 64 chords carry a len of
  // 0.25 each.
  float ax, ay, bx, by, chord, len;
  zitem* item;
  float t0, t1;
};

float curvelength(const zgeomline& g) {
  return g.radius > 0.0f ? g.radius * std::fabs(g.sweep) : std::hypot(g.endx - g.startx, g.endy - g.starty);
}

std::vector<zseg> segments(zitem* list) {
  std::vector<zseg> out;
  for (zitem* i = list; i != nullptr; i = i->next) {
    // Line items, straight or arc, are the ones that take part; other types add no length, so
    // places on the outline skip over them.
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = asline(i)->geom;
    const int steps = g.radius > 0.0f ? 64 : 1;
    const float l = curvelength(g);
    for (int k = 0; k < steps; ++k) {
      const float t0 = static_cast<float>(k) / steps, t1 = static_cast<float>(k + 1) / steps;
      // The last chord ends in the stored end point, not in a computed one, so it meets the next
      // item without a rounding gap.
      const zcoord_tag p = fractionpoint(g, t0), q = k + 1 == steps ? zcoord_tag{g.endx, g.endy} : fractionpoint(g, t1);
      out.push_back({p.x, p.y, q.x, q.y, std::hypot(q.x - p.x, q.y - p.y), l / steps, i, t0, t1});
    }
  }
  return out;
}

// The place along the outline (arc length from its start) nearest to p,
// with the distance and the point.
float project(const std::vector<zseg>& s, float px, float py, float* dist, float* qx, float* qy) {
  float best = 1e30f, at = 0.0f, run = 0.0f;
  for (const zseg& e : s) {
    float t = 0.0f;
    if (e.chord > 0.0f)
      t = std::fmin(1.0f, std::fmax(0.0f, ((px - e.ax) * (e.bx - e.ax) + (py - e.ay) * (e.by - e.ay)) / (e.chord * e.chord)));
    const float x = e.ax + t * (e.bx - e.ax), y = e.ay + t * (e.by - e.ay);
    const float d = std::hypot(px - x, py - y);
    if (d < best) {
      best = d;
      // A nearest point a quarter along a chord of len 4 that begins at place 10 gives place 11.
      // On equal distances the earlier chord keeps the result.
      at = run + t * e.len;
      *qx = x;
      *qy = y;
    }
    run += e.len;
  }
  *dist = best;
  return at;
}

// The outline from place a forward to place b (wrapping), as new items.
zitem* part(const std::vector<zseg>& s, float total, float a, float b) {
  // The items in order with their lengths.
  std::vector<std::pair<zitem*, float>> items;
  for (const zseg& e : s) {
    if (items.empty() || items.back().first != e.item) items.push_back({e.item, 0.0f});
    items.back().second += e.len;
  }
  zitem* head = nullptr;
  zitem* tail = nullptr;
  // b at or before a means running past the outline's start: with total 40, a = 30 and b = 5 the
  // span is 15, and the second lap below supplies the part from 40 to 45. Equal places give the
  // whole outline.
  float span = b - a;
  if (span <= 0.0f) span += total;
  float run = 0.0f;
  for (int lap = 0; lap < 2 && span > 1e-6f; ++lap)
    for (const auto& [item, len] : items) {
      const float e0 = run, e1 = run + len;
      run = e1;
      const float from = std::fmax(e0, a), to = std::fmin(e1, a + span);
      if (to - from <= 1e-6f || len <= 0.0f) continue;
      appenditemtail(fractionpiece(item, (from - e0) / len, (to - e0) / len), &head, &tail);
    }
  return head;
}

// Both stay null when the list holds no line item, which callers test before use.
void ends(zitem* list, zgeomline** first, zgeomline** last) {
  *first = *last = nullptr;
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    if (*first == nullptr) *first = &asline(i)->geom;
    *last = &asline(i)->geom;
  }
}

}  // namespace

// Takes over the pieces and the outline. A piece replaces the shorter stretch of outline between
// its two ends, and the result is the rest of the outline followed by the piece in one ring. A
// piece without line items, or with an end more than 0.5 away, is deleted and changes nothing.
zitem* attachfoldedges(std::vector<zitem*> pieces, zitem* outline) {
  for (zitem*& piece : pieces) {
    std::vector<zseg> s = segments(outline);
    float total = 0.0f;
    for (const zseg& e : s) total += e.len;
    zgeomline *first = nullptr, *last = nullptr;
    ends(piece, &first, &last);
    if (first == nullptr || total <= 0.0f) {
      idelitemlist_impl(&piece);
      continue;
    }
    float da = 0, db = 0, ax = 0, ay = 0, bx = 0, by = 0;
    float sa = project(s, first->startx, first->starty, &da, &ax, &ay);
    float sb = project(s, last->endx, last->endy, &db, &bx, &by);
    // With total 40, a start at 10 and an end at 5, forward is 35, more than half, so the piece
    // runs against the outline. Reversed, it runs from 5 to 10 and replaces a stretch of 5 instead
    // of 35.
    float forward = sb - sa;
    if (forward < 0.0f) forward += total;
    if (forward > total / 2) {
      reverseitemlist(&piece);
      ends(piece, &first, &last);
      sa = project(s, first->startx, first->starty, &da, &ax, &ay);
      sb = project(s, last->endx, last->endy, &db, &bx, &by);
    }
    if (da > 0.5f || db > 0.5f) {
      idelitemlist_impl(&piece);
      continue;
    }
    // Ends between 0.005 and 0.5 off are moved onto the outline so that the ring stays closed;
    // smaller gaps are left as they are.
    if (da > 0.005f) {
      first->startx = ax;
      first->starty = ay;
      calcgeomlength(first);
    }
    if (db > 0.005f) {
      last->endx = bx;
      last->endy = by;
      calcgeomlength(last);
    }
    // The kept stretch runs from the piece's end round to its start, so the piece goes behind it
    // and closes the ring. It is made of new items, which is why the old outline can be deleted.
    zitem* rest = part(s, total, sb, sa);
    zitem* tail = rest;
    while (tail != nullptr && tail->next != nullptr) tail = tail->next;
    if (tail != nullptr) tail->next = piece;
    else rest = piece;
    piece = nullptr;
    idelitemlist_impl(&outline);
    outline = rest;
  }
  return outline;
}

// Finds the tolerance at which the groups come to at most 10000 segments, raising it in steps up
// to 4. The last step is returned even when its count is still higher. tried, when given, receives
// the tolerances in the order tested, with 0.5 twice if the first test fails.
float segmentbudget(const std::vector<const zitem*>& groups, std::vector<float>* tried) {
  const auto total = [&](float t) {
    long n = 0;
    for (const zitem* g : groups)
      for (const zitem* i = g; i != nullptr; i = i->next)
        n += calcnsegments(t, i);  // arcs and Beziers alike; 1 for the rest
    if (tried != nullptr) tried->push_back(t);
    return n;
  };
  float t = 0.5f;
  if (total(t) <= 10000) return t;
  for (const float next : {0.5f, 1.0f, 2.0f, 4.0f}) {
    t = next;
    if (total(t) <= 10000) break;
  }
  return t;
}

bool closedgroup(const zitem* group) {
  zgeomline *first = nullptr, *last = nullptr;
  ends(const_cast<zitem*>(group), &first, &last);
  if (first == nullptr) return false;
  // Both limits must hold, so a tiny group is not called closed for its size alone: a gap of 0.06
  // in a group of length 0.5 is over the tenth, 0.05, and counts as open.
  const float gap = std::hypot(last->endx - first->startx, last->endy - first->starty);
  return gap < 0.1f && gap < 0.1f * listlength(group);
}

// Takes over items. Passing the face's own list, edited in place, is allowed: the comparison keeps
// it from being freed, and just the section and the copied designs are refreshed.
void setfaceoutline(zdoc_tag* doc, zfolddesign* design, zfoldface* face, zitem* items) {
  if (items != face->outlineitems) {
    idelitemlist_impl(&face->outlineitems);
    face->outlineitems = items;
  }
  if (face->outlinesection != nullptr && doc != nullptr) {
    freetreenode(face->outlinesection);
    insertitems(doc, icopyitemlist_impl(items, nullptr), face->outlinesection, 29900);
  }
  setcopiesfaceoutline(doc, design, face);
}

namespace {

template <class F>
void eachcopyface(zdoc_tag* doc, zfolddesign* master, zfoldface* face, F&& fn) {
  if (doc == nullptr || doc->foldmodel == nullptr || master == nullptr || face == nullptr) return;
  // Faces are matched by their place in the face list, counted from 1, so a copy must hold its
  // faces in the master's order. A place of 0 or less ends the work here.
  const int place = getfacenumber(master, face);
  if (place <= 0) return;
  for (zfolddesign* c = doc->foldmodel->designlist; c != nullptr; c = c->next) {
    if (c == master || c->masterp != master) continue;
    int k = 1;
    for (zfoldface* f = c->facelist; f != nullptr; f = f->next, ++k)
      if (k == place) fn(f);
  }
}

}  // namespace

void setcopiesfacesection(zdoc_tag* doc, zfolddesign* master, zfoldface* face) {
  eachcopyface(doc, master, face, [&](zfoldface* f) {
    f->outlinesection = face->outlinesection;
    f->marker = face->marker;
  });
}

void setcopiesfaceoutline(zdoc_tag* doc, zfolddesign* master, zfoldface* face) {
  // The copies share the master's outline section; their items follow.
  eachcopyface(doc, master, face, [&](zfoldface* f) {
    idelitemlist_impl(&f->outlineitems);
    f->outlineitems = face->outlineitems != nullptr ? icopyitemlist_impl(face->outlineitems, nullptr) : nullptr;
    f->outlinesection = face->outlinesection;
    f->marker = face->marker;
  });
}

namespace {

zholesec* rebuiltloops(zdoc_tag* doc, const zitem* outline);

// The outline with the loops laid into it, read again as loops so that it
// runs outer loop first with every loop turned by its nesting; every run
// is kept, closed or not. Items that form no loop at all give the outline
// rebuilt from its largest group.
zitem* reclassifiedoutline(zdoc_tag* doc, zitem* outline) {
  if (outline == nullptr) return nullptr;
  zholesec* loops = nullptr;
  chainstoloops(true, 0, true, outline, &loops);
  if (!msgok()) clearmsg();
  if (loops == nullptr) loops = rebuiltloops(doc, outline);
  if (loops == nullptr) return outline;
  zitem* joined = nullptr;
  zitem* tail = nullptr;
  for (const zholesec* l = loops; l != nullptr; l = l->next)
    for (const zitem* i = l->items; i != nullptr; i = i->next) {
      zitem* c = icopyitem_impl(i);
      c->next = nullptr;
      if (tail != nullptr) tail->next = c;
      else joined = c;
      tail = c;
    }
  CleanUpHoleSecStruct_impl(&loops);
  if (joined == nullptr) return outline;
  // The old list goes last, once the loops' copies are known to hold something; until then it is
  // the result to fall back on.
  idelitemlist_impl(&outline);
  return joined;
}

// True when every item of the loop already lies in the outline, end to end
// either way: an outline stored after its loops were made holds them, and
// laying them in a second time would save each hole twice.
bool outlineholds(const zitem* outline, const zitem* loop) {
  const auto same = [](const zcoord_tag& a, const zcoord_tag& b) {
    return std::fabs(a.x - b.x) < 0.005f && std::fabs(a.y - b.y) < 0.005f;
  };
  if (loop == nullptr) return true;
  for (const zitem* i = loop; i != nullptr; i = i->next) {
    // End points alone are compared, either way round, within 0.005 in x and in y. One item
    // without a partner is enough for the whole loop to be laid in.
    zcoord_tag a{}, b{};
    itemends(i, &a, &b);
    bool found = false;
    for (const zitem* o = outline; o != nullptr && !found; o = o->next) {
      zcoord_tag c{}, d{};
      itemends(o, &c, &d);
      found = (same(a, c) && same(b, d)) || (same(a, d) && same(b, c));
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace

int iSetOrigFaceOutlines_impl(zdoc_tag* doc, zoutlinerec* rec) {
  if (rec == nullptr) return 0;
  rec->count = 0;
  rec->entries = nullptr;
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  std::vector<zfaceoutlineentry> out;
  for (zfolddesign* d = doc->foldmodel->designlist; d != nullptr; d = d->next) {
    // Copied designs are passed over; setfaceoutline brings their faces along with the master's.
    if (d->masterp != nullptr && d->masterp != d) continue;
    for (zfoldface* f = d->facelist; f != nullptr; f = f->next) {
      if (f->savedoutline == nullptr && f->loops == nullptr) continue;
      std::vector<zitem*> pieces;
      for (zfold* g = d->foldlist; g != nullptr; g = g->masterlink)
        for (int side = 0; side < 2; ++side) {
          // A fold lends its side loops to the face on the side where that face lies, and as
          // copies, since attachfoldedges takes its pieces over.
          if ((side == 0 ? g->firstface : g->secondface) != f || g->sideloops[side] == nullptr) continue;
          for (const zholesec* l = g->sideloops[side]; l != nullptr; l = l->next)
            if (l->items != nullptr) pieces.push_back(icopyitemlist_impl(l->items, nullptr));
        }
      // The present outline goes into the record before setfaceoutline frees it; a face without
      // one is recorded with null and gets null back.
      out.push_back({f, d, f->outlineitems != nullptr ? icopyitemlist_impl(f->outlineitems, nullptr) : nullptr});
      zitem* base = icopyitemlist_impl(f->savedoutline != nullptr ? f->savedoutline : f->outlineitems, nullptr);
      zitem* outline = attachfoldedges(pieces, base);
      if (f->loops != nullptr) {
        for (const zholesec* l = f->loops; l != nullptr; l = l->next)
          if (l->items != nullptr && !outlineholds(outline, l->items)) {
            zitem* tail = outline;
            while (tail != nullptr && tail->next != nullptr) tail = tail->next;
            zitem* copy = icopyitemlist_impl(l->items, nullptr);
            if (tail != nullptr) tail->next = copy;
            else outline = copy;
          }
        outline = reclassifiedoutline(doc, outline);
      }
      setfaceoutline(doc, d, f, outline);
    }
  }
  if (out.empty()) return 0;
  rec->entries = static_cast<zfaceoutlineentry*>(std::malloc(out.size() * sizeof(zfaceoutlineentry)));
  if (rec->entries == nullptr) return 0;
  for (size_t k = 0; k < out.size(); ++k) rec->entries[k] = out[k];
  rec->count = static_cast<int32_t>(out.size());
  return rec->count;
}

// Hands the recorded lists back to their faces, so ownership passes and the entries are nulled.
// The designs and faces named in the record must still exist. The count is set to 0, so a second
// call returns 0 and changes nothing.
int iresetFaceOutlines_impl(zdoc_tag* doc, zoutlinerec* rec) {
  if (rec == nullptr || rec->entries == nullptr || rec->count <= 0) return 0;
  for (int k = 0; k < rec->count; ++k) {
    zfaceoutlineentry& e = rec->entries[k];
    setfaceoutline(doc, e.design, e.face, e.items);
    e.items = nullptr;
  }
  std::free(rec->entries);
  rec->entries = nullptr;
  const int n = rec->count;
  rec->count = 0;
  return n;
}

// ---- the outline rebuild of one face

namespace {

constexpr float kClose = 0.005f;

int16_t rulecodeof(const zitem* i) { return static_cast<int16_t>(samplegeom::rulecode(i)); }
void setrulecodeof(zitem* i, int code) { samplegeom::setrule(i, code); }
int16_t styleof(const zitem* i) { return static_cast<int16_t>(samplegeom::secondcode(i)); }
zcoord_tag startpt(const zitem* i) { return samplegeom::startof(i); }
zcoord_tag endpt(const zitem* i) { return samplegeom::endof(i); }
using samplegeom::dist;
float distance(zcoord_tag a, zcoord_tag b) { return dist(a, b); }
bool agree(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < kClose && std::fabs(a.y - b.y) < kClose; }
zitem* lastitemof(zitem* l) {
  while (l != nullptr && l->next != nullptr) l = l->next;
  return l;
}

zholesec* looprecord(zitem* items) {
  zholesec* r = nullptr;
  newloop(&r);
  r->items = items;
  return r;
}

void appendloop(zholesec** list, zholesec* r) {
  while (*list != nullptr) list = &(*list)->next;
  *list = r;
}

// The items of the loops joined into one list (the records are freed).
zitem* loopitems(zholesec** loops) {
  zitem* out = nullptr;
  // The lists are taken out of the records first; otherwise the clean-up would free them with the
  // records.
  for (zholesec* l = *loops; l != nullptr; l = l->next) {
    iappitemlist_impl(l->items, &out);
    l->items = nullptr;
  }
  CleanUpHoleSecStruct_impl(loops);
  return out;
}

zsize_tag extentof(const zitem* l) {
  zsize_tag b{};
  itemlistextent(l, &b);
  return b;
}

// One zero-width slit cut out of the loop; true when one was.
bool cutoneslit(zholesec* loop, zitem** cuts) {
  int count = 0;
  for (const zitem* i = loop->items; i != nullptr; i = i->next) ++count;
  if (count < 4) return false;
  for (zitem** at = &loop->items; *at != nullptr && (*at)->next != nullptr; at = &(*at)->next) {
    zitem* p = *at;
    zitem* q = p->next;
    if (p->type != ITEM_LINE || q->type != ITEM_LINE) continue;
    const float lp = itemlength(p), lq = itemlength(q);
    if (!(lp > 0.4f) || !(std::fabs(lp - lq) < 0.24f)) continue;
    // q runs back over p: p's start on q's line, at least p's length along.
    const zgeomline& g = asline(q)->geom;
    const zcoord_tag s = startpt(p);
    const float dx = g.endx - g.startx, dy = g.endy - g.starty;
    const float l = std::hypot(dx, dy);
    if (l <= 0.0f || g.radius > 0.0f || asline(p)->geom.radius > 0.0f) continue;
    // along is the place of p's start measured from q's start in q's direction. With p from (0, 0)
    // to (5, 0) and q back again it is 5, the length of p, and off is 0; a q going on to (10, 0)
    // gives -5 and is no slit.
    const float along = ((s.x - g.startx) * dx + (s.y - g.starty) * dy) / l;
    const float off = std::fabs((s.x - g.startx) * dy - (s.y - g.starty) * dx) / l;
    if (off > kClose || along < lp - kClose) continue;
    // The mouth is the far end of the shorter item, the tip where they meet.
    const zcoord_tag tip = endpt(p);
    // With q returning just to (0.1, 0), the mouth is there. Both items' inner ends move to the
    // mouth, so p shrinks to 0.1 long and q to nothing, and the loop below removes q.
    const zcoord_tag mouth = lp <= lq ? startpt(p) : endpt(q);
    zlineitem* cut = newlinexy(mouth.x, mouth.y, tip.x, tip.y);
    cut->typecode = asline(p)->typecode;
    zitem* tail = lastitemof(*cuts);
    if (tail != nullptr) tail->next = cut;
    else *cuts = cut;
    setitemend(1, &mouth, p);
    setitemend(2, &mouth, q);
    for (zitem** k = &loop->items; *k != nullptr;) {
      if (itemlength(*k) < kClose)
        delitemfromlist(k, k);
      else
        k = &(*k)->next;
    }
    // One slit at a time, as the list has changed; cutnarrowslits calls again until nothing is
    // found.
    return true;
  }
  return false;
}

}  // namespace

void cutnarrowslits(zholesec* loops, zitem** cuts) {
  for (zholesec* l = loops; l != nullptr; l = l->next) {
    for (bool again = true; again;) {
      // Removing one slit can bring the walls of another together, so the search repeats until it
      // finds none.
      while (l->items != nullptr && cutoneslit(l, cuts)) {
      }
      again = false;
      // A closed loop's last item is followed by its first: a slit across
      // the loop's start is looked for with the last item taken to the front.
      zitem* last = lastitemof(l->items);
      if (last == nullptr || last == l->items || !agree(endpt(last), startpt(l->items))) continue;
      zitem* before = l->items;
      while (before->next != last) before = before->next;
      before->next = nullptr;
      last->next = l->items;
      l->items = last;
      if (cutoneslit(l, cuts)) {
        again = true;
        continue;
      }
      // None there: the loop keeps its start.
      l->items = last->next;
      last->next = nullptr;
      before->next = last;
    }
  }
}

void unionoverlaps(zholesec** loops) {
  for (zholesec* a = *loops; a != nullptr; a = a->next) {
    for (zholesec** bl = &a->next; *bl != nullptr;) {
      zholesec* b = *bl;
      const zsize_tag ea = extentof(a->items), eb = extentof(b->items);
      const bool boxes = ea.xmin <= eb.xmax && eb.xmin <= ea.xmax && ea.ymin <= eb.ymax && eb.ymin <= ea.ymax;
      bool crossing = false;
      for (const zitem* i = b->items; boxes && i != nullptr && !crossing; i = i->next)
        for (const zitem* j = a->items; j != nullptr && !crossing; j = j->next) {
          int16_t count = 0;
          intentry hits[kMaxIntEntries];
          intitemsdef(i, j, &count, hits);
          crossing = count > 0;
        }
      if (!crossing) {
        bl = &b->next;
        continue;
      }
      zholesec* merged = nullptr;
      zitem* bcopy = icopyitemlist_impl(b->items, nullptr);
      combineloops(a->items, nullptr, bcopy, nullptr, 3, &merged);
      if (merged == nullptr || merged->next != nullptr || merged->items == nullptr) {
        CleanUpHoleSecStruct_impl(&merged);
        bl = &b->next;
        continue;
      }
      idelitemlist_impl(&a->items);
      // The union takes a's place and b is removed, so the first loop stays first, which
      // rebuildfaceoutline reads as the outer one. The search goes on with the next loop against
      // the grown a.
      a->items = merged->items;
      merged->items = nullptr;
      CleanUpHoleSecStruct_impl(&merged);
      *bl = b->next;
      b->next = nullptr;
      deleteloop(&b);
    }
  }
}

bool dropparallelnear(const zfolddesign* design, const zitem* outline, zitem** items) {
  if (outline == nullptr || items == nullptr) return false;
  const float reach = 0.1f + 0.1f * (design != nullptr ? design->caliper() : 0.0f);
  bool dropped = false;
  for (zitem** at = items; *at != nullptr;) {
    zitem* i = *at;
    zcoord_tag mid{}, q{};
    igetmidpt_impl(i, &mid);
    const zitem* near = nearestitem(const_cast<zitem*>(outline), mid, &q, nullptr);
    bool drop = false;
    if (near != nullptr && distance(mid, q) < reach) {
      const zcoord_tag a0 = startpt(i), a1 = endpt(i), b0 = startpt(near), b1 = endpt(near);
      const float la = distance(a0, a1), lb = distance(b0, b1);
      if (la > 0.0f && lb > 0.0f) {
        // c is the cosine between the two chords, so 0.99 allows about 8 degrees, and fabs lets
        // opposite directions count as parallel. Arcs are judged by their chords, and items
        // without length stay.
        const float c = ((a1.x - a0.x) * (b1.x - b0.x) + (a1.y - a0.y) * (b1.y - b0.y)) / (la * lb);
        drop = std::fabs(c) > 0.99f;
      }
    }
    if (drop) {
      delitemfromlist(at, at);
      dropped = true;
    } else {
      at = &i->next;
    }
  }
  return dropped;
}

zitemgroup* takelargestgroup(zitemgroup** groups) {
  zitemgroup* best = nullptr;
  // Size is the area of the extent box, not the area enclosed. Starting at -1 lets a flat group
  // with area 0 be chosen; on equal areas the first one stays. The chosen group is unlinked and
  // belongs to the caller, while the others remain in the list.
  float area = -1.0f;
  for (zitemgroup* g = *groups; g != nullptr; g = g->next) {
    const zsize_tag e = extentof(g->items);
    const float a = (e.xmax - e.xmin) * (e.ymax - e.ymin);
    if (a > area) {
      area = a;
      best = g;
    }
  }
  return best != nullptr ? unlinkitemgroup(best, groups) : nullptr;
}

zholesec* groupstochains(zitemgroup** groups) {
  zholesec* out = nullptr;
  while (*groups != nullptr) {
    zitemgroup* g = unlinkitemgroup(*groups, groups);
    zitem* items = g->items;
    g->items = nullptr;
    freeitemgroup(&g);
    if (items == nullptr) continue;
    // A positive area means counter-clockwise, so these chains come out clockwise.
    if (calcchainarea(items) > 0.0f) reverseitemlist(&items);
    zholesec* r = looprecord(items);
    r->cls = 2;
    appendloop(&out, r);
  }
  return out;
}

bool iscutloop(const zitem* items) {
  bool styled = false;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    const int code = rulecodeof(i);
    if (code != 1 && code != 3) return false;
    // One item of style 3 or 6 is enough here, while isgraphicloop asks for it on each item and
    // refuses rules 1 and 3. No loop can pass both tests, and an empty list passes neither.
    styled = styled || styleof(i) == 3 || styleof(i) == 6;
  }
  return items != nullptr && styled;
}

bool isgraphicloop(const zitem* items) {
  for (const zitem* i = items; i != nullptr; i = i->next) {
    const int code = rulecodeof(i);
    if (code == 1 || code == 3 || (styleof(i) != 3 && styleof(i) != 6)) return false;
  }
  return items != nullptr;
}

void setcopiesfacegraphics(zdoc_tag* doc, zfolddesign* master, zfoldface* face) {
  eachcopyface(doc, master, face, [&](zfoldface* f) {
    if (f->graphicssection != face->graphicssection) return;
    idelitemlist_impl(&f->graphicsitems);
    f->graphicsitems = face->graphicsitems != nullptr ? icopyitemlist_impl(face->graphicsitems, nullptr) : nullptr;
  });
}

void setfacegraphics(zdoc_tag* doc, zfolddesign* design, zfoldface* face, zitem* items) {
  // Unlike setfaceoutline this frees the present list without comparing, so items must be another
  // list. Without a graphics section the copied designs are left as they are.
  idelitemlist_impl(&face->graphicsitems);
  face->graphicsitems = items;
  if (face->graphicssection == nullptr) return;
  if (doc != nullptr) {
    freetreenode(face->graphicssection);
    if (items != nullptr) insertitems(doc, icopyitemlist_impl(items, nullptr), face->graphicssection, 29900);
  }
  setcopiesfacegraphics(doc, design, face);
}

namespace {

// The outline rebuilt when its loops fall short of it: the closed path
// around its items, else its largest group joined up.
zholesec* rebuiltloops(zdoc_tag* doc, const zitem* outline) {
  const zsize_tag box = extentof(outline);
  zitem* items = icopyitemlist_impl(outline, nullptr);
  delitemsoftype(99, &items);
  // The path is followed from a point outside, 1 to the left of the extents at half height: for a
  // box from 0 to 10 by 0 to 6 that is (-1, 3).
  zitem* path = followclosedpath(&items, {box.xmin - 1.0f, (box.ymin + box.ymax) / 2});
  idelitemlist_impl(&items);
  if (path != nullptr) return looprecord(path);
  items = icopyitemlist_impl(outline, nullptr);
  delitemsoftype(99, &items);
  zitemgroup* groups = groupitemchains(doc, &items, 0, 0.0f, 0.01f);
  idelitemlist_impl(&items);
  while (joinneargroups(&groups, 0.025f)) {
  }
  zitemgroup* largest = takelargestgroup(&groups);
  freeitemgroups(groups);
  if (largest == nullptr) return nullptr;
  zitem* chain = largest->items;
  largest->items = nullptr;
  freeitemgroup(&largest);
  if (chain != nullptr) mergechain(chain, 0, kClose);
  if (chain != nullptr) closeoutlinegaps(chain, 0.025f);
  if (chain == nullptr) return nullptr;
  if (calcchainarea(chain) > 0.0f) reverseitemlist(&chain);
  zitemgroup* one = allocitemgroup();
  one->items = chain;
  return groupstochains(&one);
}

// A group counts as closed when its ends lie closer than 0.1 and than a
// tenth of its length.
bool closedenough(const zitem* items) {
  if (items == nullptr) return false;
  const float gap = distance(startpt(items), endpt(lastitemof(const_cast<zitem*>(items))));
  return gap < 0.1f && gap < 0.1f * listlength(items);
}

bool holdsrule(const zitem* items, int code) {
  for (const zitem* i = items; i != nullptr; i = i->next)
    if (rulecodeof(i) == code) return true;
  return false;
}

bool holdscurves(const zitem* items) {
  for (const zitem* i = items; i != nullptr; i = i->next)
    if (i->type == ITEM_BEZIER || (i->type == ITEM_LINE && asline(i)->geom.radius > 0.0f)) return true;
  return false;
}

}  // namespace

// ---- the order of a chain, the graphics against the face, outline clean-up

void orientchainleftright(zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  std::vector<zitem*> pool;
  for (zitem* i = *list; i != nullptr; i = i->next) pool.push_back(i);
  // The items are unlinked while they are sorted into runs and linked again at the end; the list
  // changes in order and direction, and no item is added or lost.
  for (zitem* i : pool) i->next = nullptr;
  std::vector<bool> used(pool.size(), false);
  // The unused item continuing the point, turned to run on from it (to
  // run into it when backward); none.
  const auto take = [&](zcoord_tag at, bool backward) -> zitem* {
    for (size_t k = 0; k < pool.size(); ++k) {
      if (used[k]) continue;
      zitem* i = pool[k];
      const bool along = agree(backward ? endpt(i) : startpt(i), at);
      if (!along && !agree(backward ? startpt(i) : endpt(i), at)) continue;
      if (!along) reverseitem(i);
      used[k] = true;
      return i;
    }
    return nullptr;
  };
  struct zrun {
    std::vector<zitem*> items;
    float left = 0;
  };
  std::vector<zrun> runs;
  for (size_t s = 0; s < pool.size(); ++s) {
    if (used[s]) continue;
    used[s] = true;
    zrun r;
    r.items.push_back(pool[s]);
    const auto closes = [&] { return agree(endpt(r.items.back()), startpt(r.items.front())); };
    // The run grows from its end first and, if it has not closed by then, from its start. The seed
    // keeps its direction here and the others are turned to suit it.
    while (!closes())
      if (zitem* i = take(endpt(r.items.back()), false)) r.items.push_back(i);
      else break;
    if (!closes())
      while (zitem* i = take(startpt(r.items.front()), true)) r.items.insert(r.items.begin(), i);
    if (closes()) {
      // A closed run is turned to begin at its leftmost start point, the lower one on a tie. An
      // open run instead is reversed when it starts right of its end: from x = 8 to x = 2 becomes
      // 2 to 8.
      size_t first = 0;
      for (size_t k = 1; k < r.items.size(); ++k) {
        const zcoord_tag a = startpt(r.items[k]), b = startpt(r.items[first]);
        if (a.x < b.x || (a.x == b.x && a.y < b.y)) first = k;
      }
      std::rotate(r.items.begin(), r.items.begin() + static_cast<std::ptrdiff_t>(first), r.items.end());
    } else if (startpt(r.items.front()).x > endpt(r.items.back()).x) {
      std::reverse(r.items.begin(), r.items.end());
      for (zitem* i : r.items) reverseitem(i);
    }
    r.left = extentof(r.items.front()).xmin;
    for (zitem* i : r.items) r.left = std::fmin(r.left, extentof(i).xmin);
    runs.push_back(std::move(r));
  }
  std::stable_sort(runs.begin(), runs.end(), [](const zrun& a, const zrun& b) { return a.left < b.left; });
  zitem** slot = list;
  for (const zrun& r : runs)
    for (zitem* i : r.items) {
      *slot = i;
      slot = &i->next;
    }
  *slot = nullptr;
}

namespace {

bool straightitem(const zitem* i) { return i->type == ITEM_LINE && !(asline(i)->geom.radius > 0.0f); }

// Items by the cells of a square grid their extents (grown by the margin,
// so that ends moved that far are still found) touch, for the questions of
// one neighbourhood.
class zitemcells {
 public:
  zitemcells(const std::vector<zitem*>& items, float cell, float margin) : cell_(cell), stamp_(items.size(), 0) {
    for (size_t k = 0; k < items.size(); ++k) {
      zsize_tag e = extentof(items[k]);
      e.xmin -= margin;
      e.ymin -= margin;
      e.xmax += margin;
      e.ymax += margin;
      const long x0 = cellof(e.xmin), x1 = cellof(e.xmax), y0 = cellof(e.ymin), y1 = cellof(e.ymax);
      // An item over more than 4096 cells is not entered in them but put in wide_, which each
      // query looks through, so one huge item can't fill the grid.
      if ((x1 - x0 + 1) * (y1 - y0 + 1) > 4096) {
        wide_.push_back(k);
        continue;
      }
      for (long x = x0; x <= x1; ++x)
        for (long y = y0; y <= y1; ++y) cells_[key(x, y)].push_back(k);
    }
  }
  // Each item whose cells meet the square of half side r about p, once.
  template <class F>
  void near(zcoord_tag p, float r, F&& fn) {
    // An item may lie in several cells, so it is stamped with the round's number to call fn once
    // for it. The rounds begin at 1, as the stamps start at 0. fn must not call near itself, since
    // the stamps are shared.
    ++round_;
    const auto visit = [&](size_t k) {
      if (stamp_[k] == round_) return;
      stamp_[k] = round_;
      fn(k);
    };
    for (size_t k : wide_) visit(k);
    for (long x = cellof(p.x - r); x <= cellof(p.x + r); ++x)
      for (long y = cellof(p.y - r); y <= cellof(p.y + r); ++y) {
        const auto it = cells_.find(key(x, y));
        if (it != cells_.end())
          for (size_t k : it->second) visit(k);
      }
  }

 private:
  long cellof(float v) const { return static_cast<long>(std::floor(v / cell_)); }
  // x fills the upper 32 bits and y the lower; the mask keeps the sign bits of a negative y from
  // running into x.
  static long long key(long x, long y) { return (static_cast<long long>(x) << 32) ^ (y & 0xFFFFFFFFLL); }
  float cell_;
  std::unordered_map<long long, std::vector<size_t>> cells_;
  std::vector<size_t> wide_;
  std::vector<unsigned> stamp_;
  unsigned round_ = 0;
};

// Where the straight ray from p along u (unit) first meets the straight
// segment a-b within the reach; the distance along the ray, or -1.
float raymeets(zcoord_tag p, zcoord_tag u, zcoord_tag a, zcoord_tag b, float reach) {
  const zcoord_tag d{b.x - a.x, b.y - a.y};
  const float den = samplegeom::cross(u, d);
  if (std::fabs(den) < 1e-9f) return -1.0f;
  const zcoord_tag w{a.x - p.x, a.y - p.y};
  // t is the distance along the ray and s the fraction along the segment. From (0, 0) along (1, 0)
  // to the segment from (3, -1) to (3, 1), den is 2, t is 3 and s is 0.5; a reach of 2 gives -1
  // instead.
  const float t = samplegeom::cross(w, d) / den;
  const float s = samplegeom::cross(w, u) / den;
  return t >= 0.0f && t <= reach && s >= -1e-4f && s <= 1.0f + 1e-4f ? t : -1.0f;
}

}  // namespace

// Takes over the groups, mends the free ends of straight lines by moves of at most the reach, and
// groups the items afresh. With a reach of 0 or less the items are merely grouped again. The
// caller's pointer is null afterwards.
zitemgroup* offsetgroups(zdoc_tag* doc, zitemgroup** groups, float reach) {
  if (groups == nullptr) return nullptr;
  std::vector<zitem*> items;
  for (zitemgroup* g = *groups; g != nullptr; g = g->next) {
    for (zitem* i = g->items; i != nullptr; i = i->next) items.push_back(i);
    g->items = nullptr;
  }
  freeitemgroups(*groups);
  *groups = nullptr;
  if (items.empty()) return nullptr;
  for (zitem* i : items) i->next = nullptr;
  if (reach > 0.0f) {
    zsize_tag all = extentof(items.front());
    for (zitem* i : items) {
      const zsize_tag e = extentof(i);
      unionextent(&e, &all);
    }
    // The cells grow with the drawing: width and height adding up to 1600 give 6.25 where the
    // reach is 0.16, so an item within the extents spans a limited number of them.
    const float cell = std::fmax(4.0f * reach, ((all.xmax - all.xmin) + (all.ymax - all.ymin)) / 256.0f);
    zitemcells cells(items, cell, reach);
    std::vector<bool> gone(items.size(), false);
    const auto endof = [&](size_t k, int end) { return end == 1 ? startpt(items[k]) : endpt(items[k]); };
    // How many other ends meet the end (1 the start, 2 the end) of item k.
    const auto meeting = [&](size_t k, int end) {
      const zcoord_tag p = endof(k, end);
      int n = 0;
      cells.near(p, kClose, [&](size_t j) {
        if (j == k || gone[j]) return;
        n += (agree(startpt(items[j]), p) ? 1 : 0) + (agree(endpt(items[j]), p) ? 1 : 0);
      });
      return n;
    };
    // The nearest place within the reach where a straight line met along
    // the unit direction u from p crosses or ends on the line; -1 for none.
    const auto firstmet = [&](size_t k, zcoord_tag p, zcoord_tag u) {
      float best = -1.0f;
      cells.near(p, reach, [&](size_t j) {
        if (j == k || gone[j] || !straightitem(items[j])) return;
        const zcoord_tag a = startpt(items[j]), b = endpt(items[j]);
        float t = raymeets(p, u, a, b, reach);
        if (t > kClose && (best < 0.0f || t < best)) best = t;
        for (const zcoord_tag q : {a, b}) {
          // Line ends are tested apart because raymeets gives -1 for parallel lines: an end that
          // lies in the direction, within 0.005 to the side, counts as met.
          const zcoord_tag w{q.x - p.x, q.y - p.y};
          t = samplegeom::dot(w, u);
          if (t > kClose && t <= reach && std::fabs(samplegeom::cross(w, u)) < kClose && (best < 0.0f || t < best))
            best = t;
        }
      });
      return best;
    };
    // A free end running on past a crossing by less than the reach is cut
    // back to it; a line that is nothing but such a run goes.
    const auto trim = [&] {
      for (size_t k = 0; k < items.size(); ++k) {
        if (gone[k] || !straightitem(items[k])) continue;
        const float length = itemlength(items[k]);
        for (const int end : {1, 2}) {
          if (gone[k] || meeting(k, end) != 0) continue;
          // A stub shorter than the reach goes when its other end meets at least two item ends;
          // with one, it is the last piece of a chain and passes on to the test below. 3 - end is
          // the opposite end.
          if (length < reach && meeting(k, 3 - end) >= 2) {
            gone[k] = true;
            continue;
          }
          const zcoord_tag p = endof(k, end), q = endof(k, 3 - end);
          const float l = samplegeom::dist(p, q);
          if (!(l > kClose)) continue;
          const zcoord_tag in{(q.x - p.x) / l, (q.y - p.y) / l};
          const float t = firstmet(k, p, in);
          if (t < 0.0f || t >= l - kClose) continue;
          const zcoord_tag to{p.x + t * in.x, p.y + t * in.y};
          // setitemend counts the other way: 2 is the start and 1 the end.
          setitemend(end == 1 ? 2 : 1, &to, items[k]);
        }
      }
    };
    // A free end stopping short of a line by less than the reach is
    // carried onto it.
    const auto extend = [&] {
      for (size_t k = 0; k < items.size(); ++k) {
        if (gone[k] || !straightitem(items[k])) continue;
        for (const int end : {1, 2}) {
          if (meeting(k, end) != 0) continue;
          const zcoord_tag p = endof(k, end), q = endof(k, 3 - end);
          const float l = samplegeom::dist(p, q);
          if (!(l > kClose)) continue;
          const zcoord_tag out{(p.x - q.x) / l, (p.y - q.y) / l};
          const float t = firstmet(k, p, out);
          if (t < 0.0f) continue;
          const zcoord_tag to{p.x + t * out.x, p.y + t * out.y};
          setitemend(end == 1 ? 2 : 1, &to, items[k]);
        }
      }
    };
    // The order matters: overruns are cut back first so that they are not carried on further, then
    // short ends are extended, and the second pass trims what the new meetings have made into
    // overruns.
    trim();
    extend();
    trim();
    std::vector<zitem*> kept;
    for (size_t k = 0; k < items.size(); ++k) {
      if (!gone[k]) {
        kept.push_back(items[k]);
        continue;
      }
      zitem* i = items[k];
      idelitemlist_impl(&i);
    }
    items.swap(kept);
  }
  zitem* list = nullptr;
  zitem** slot = &list;
  for (zitem* i : items) {
    *slot = i;
    slot = &i->next;
  }
  if (list == nullptr) return nullptr;
  zitemgroup* out = groupitemchains(doc, &list, 0, 0.0f, kClose);
  idelitemlist_impl(&list);
  return out;
}

namespace {

// A copy of the face's outline whose largest loop runs counter-clockwise
// and whose other loops (its holes) clockwise, so that the board is what
// the loops wind round once.
zitem* boardloops(const zitem* outline) {
  zholesec* loops = listtoloops(icopyitemlist_impl(outline, nullptr));
  const zholesec* largest = nullptr;
  float most = -1.0f;
  for (const zholesec* l = loops; l != nullptr; l = l->next) {
    const float a = std::fabs(calcchainarea(l->items));
    if (a > most) {
      most = a;
      largest = l;
    }
  }
  // The sign of the area gives the direction. A largest loop of area -60 is reversed to 60, a hole
  // of area 4 to -4, and loops already the right way stay.
  for (zholesec* l = loops; l != nullptr; l = l->next)
    if ((calcchainarea(l->items) > 0.0f) != (l == largest)) reverseitemlist(&l->items);
  return loopstoitems(loops);
}

}  // namespace

bool facepiecesstep(const zitem* outline, zitem** graphics) {
  if (outline == nullptr || graphics == nullptr || *graphics == nullptr) return false;
  int before = 0, after = 0;
  for (const zitem* i = *graphics; i != nullptr; i = i->next) ++before;
  const float length = listlength(*graphics);
  zitem* board = boardloops(outline);
  clipitemsbyloops(board, nullptr, true, false, 0, false, graphics);
  idelitemlist_impl(&board);
  for (const zitem* i = *graphics; i != nullptr; i = i->next) ++after;
  return after != before || std::fabs(listlength(*graphics) - length) > kClose;
}

namespace {

// The rule code the outer loop's copies carry through the loop forming, so
// that its loop can be told from the graphics'.
constexpr int16_t kOutlineMark = 29999;

// Whether the chain lies on the board: its first point off the outline
// decides; one lying wholly along the outline counts as on it.
bool onboard(const zitem* chain, zitemtree* face) {
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    zcoord_tag mid{};
    igetmidpt_impl(i, &mid);
    // The midpoint is tried after the start because a line from edge to edge has both ends on the
    // outline and shows its side just between them.
    for (const zcoord_tag p : {startpt(i), mid}) {
      const int16_t at = pointinloop(&p, face, kClose);
      if (at == 1) return true;
      if (at == 2 || at == 3) return false;
    }
  }
  return true;
}

}  // namespace

zitem* classifyclosedgroups(const zitem* outer, const zitem* outline, std::vector<zitem*> chains) {
  zitem* out = nullptr;
  zitem** slot = &out;
  const auto keep = [&](zitem* items) {
    *slot = items;
    while (*slot != nullptr) slot = &(*slot)->next;
  };
  if (outer == nullptr || outline == nullptr) {
    for (zitem* c : chains) keep(c);
    return out;
  }
  zitem* all = icopyitemlist_impl(outer, nullptr);
  // The outer loop takes part in the loop forming under this mark; the loop that carries it is the
  // outline itself and is dropped below, so it doesn't return as graphics.
  for (zitem* i = all; i != nullptr; i = i->next) setrulecodeof(i, kOutlineMark);
  for (zitem* c : chains) iappitemlist_impl(c, &all);
  zholesec* loops = loopsof(nullptr, all, kClose, 8);
  zitem* facecopy = boardloops(outline);
  zitemtree* face = nullptr;
  buildlooptree(&facecopy, &face);
  while (loops != nullptr) {
    zholesec* l = loops;
    loops = l->next;
    l->next = nullptr;
    zitem* items = loopstoitems(l);
    if (holdsrule(items, kOutlineMark) || items == nullptr || !onboard(items, face))
      idelitemlist_impl(&items);
    else
      keep(items);
  }
  ideletetree_impl(&face);
  return out;
}

namespace {

float radiusof(const zitem* i) { return i->type == ITEM_LINE && asline(i)->geom.radius > 0.0f ? asline(i)->geom.radius : 0.0f; }

// One run of the outline that leaves a point and comes back into it the
// way it left, round a small loop, taken out; true when one was.
bool droponeretrace(zitem** outline) {
  std::vector<zitem*> v;
  for (zitem* i = *outline; i != nullptr; i = i->next) v.push_back(i);
  const size_t n = v.size();
  for (size_t i = 0; i < n; ++i) {
    const zcoord_tag s = startpt(v[i]);
    const zcoord_tag ts = samplegeom::starttangent(v[i]);
    float length = samplegeom::lengthof(v[i]);
    // The run may take in items up to one short of the whole outline, so the outline is not
    // emptied.
    for (size_t j = i + 1; j < n && j - i + 1 < n; ++j) {
      if (!agree(endpt(v[j - 1]), startpt(v[j]))) break;  // the loop ends there
      length += samplegeom::lengthof(v[j]);
      if (!agree(endpt(v[j]), s)) continue;
      // The run must come back against the direction it left in, within about 2.6 degrees, on an
      // item of the same radius; straight items count as radius 0.
      if (!(samplegeom::dot(ts, samplegeom::endtangent(v[j])) < -0.999f) ||
          !(std::fabs(radiusof(v[i]) - radiusof(v[j])) <= kClose))
        continue;
      zitem* after = v[j]->next;
      // The run is cut off from the list for a moment so that the area covers it alone, then
      // linked again.
      v[j]->next = nullptr;
      const float area = std::fabs(calcchainarea(v[i]));
      v[j]->next = after;
      // Small is measured by length: a run of length 20 goes when its area is under 1, while below
      // length 10 the fixed limit of 0.5 is the wider one. A larger loop ends the search from this
      // start.
      if (!(area < 0.05f * length || area < 0.5f)) break;
      zitem** from = i == 0 ? outline : &v[i - 1]->next;
      *from = after;
      v[j]->next = nullptr;
      zitem* run = v[i];
      idelitemlist_impl(&run);
      return true;
    }
  }
  return false;
}

}  // namespace

void dropretraces(zdoc_tag* doc, zfolddesign* design) {
  if (design == nullptr) return;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    bool changed = false;
    while (f->outlineitems != nullptr && droponeretrace(&f->outlineitems)) changed = true;
    if (changed) setfaceoutline(doc, design, f, f->outlineitems);
  }
}

void regroupfaceitems(zdoc_tag* doc, zfolddesign* design) {
  if (design == nullptr) return;
  for (zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    if (f->outlineitems == nullptr) continue;
    int before = 0, after = 0;
    for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) ++before;
    mergechainflag(f->outlineitems, kClose, false);
    for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) ++after;
    // Merging works on the face's own list; a lower count shows that items were joined, and just
    // then are the section and the copies written again.
    if (after < before) setfaceoutline(doc, design, f, f->outlineitems);
  }
}

// Returns the number of graphic groups formed, or 0 when the face was not worked on or the groups
// were too many. A face that already has loops is left alone, and as the inner loops are stored in
// the face here, a second call does nothing for a face with holes.
int rebuildfaceoutline(zdoc_tag* doc, zfolddesign* design, zfoldface* face, int flag) {
  if (doc == nullptr || design == nullptr || face == nullptr || face->loops != nullptr || face->outlineitems == nullptr)
    return 0;
  // Chains that double back at their ends give up their first item (kept
  // for the graphics unless it is a cut-in) and their last.
  zitem* aside = nullptr;
  {
    zitem* copy = icopyitemlist_impl(face->outlineitems, nullptr);
    zitemgroup* chains = groupitemchains(doc, &copy, 0, 0.0f, kClose);
    idelitemlist_impl(&copy);
    for (zitemgroup* g = chains; g != nullptr; g = g->next) {
      // A chain from A to B, round a loop back to B, then B to A has the end of its first item on
      // the start of its last. Taking both off leaves the loop; the check repeats for longer
      // tails.
      while (g->items != nullptr && g->items->next != nullptr &&
             agree(endpt(g->items), startpt(lastitemof(g->items)))) {
        zitem* first = g->items;
        g->items = first->next;
        first->next = nullptr;
        if (rulecodeof(first) == 99)
          idelitemlist_impl(&first);
        else
          iappitemlist_impl(first, &aside);
        dellastitem(&g->items);
      }
    }
    freeitemgroups(chains);
  }
  // The loops of the outline, gaps closed.
  zitem* outline = icopyitemlist_impl(face->outlineitems, nullptr);
  closeoutlinegaps(outline, 0.025f);
  delitemsoftype(99, &outline);
  zholesec* loops = nullptr;
  if (outline != nullptr) {
    zholesec* others = buildfaceloops(design->caliper(), &outline);
    // The outer loop is put first and the loops that buildfaceloops returns follow it; the steps
    // below rely on that order.
    loops = looprecord(outline);
    loops->next = others;
  }
  zsize_tag have{};
  bool first = true;
  for (const zholesec* l = loops; l != nullptr; l = l->next) {
    if (l->items == nullptr) continue;
    const zsize_tag e = extentof(l->items);
    if (first) {
      have = e;
      first = false;
    } else {
      unionextent(&e, &have);
    }
  }
  const zsize_tag want = extentof(face->outlineitems);
  // Loops that fall short of the items by more than 0.1 in width or height have lost part of the
  // outline: 99.8 against 100 is rebuilt, 99.95 is kept.
  if (first || (want.xmax - want.xmin) - (have.xmax - have.xmin) > 0.1f ||
      (want.ymax - want.ymin) - (have.ymax - have.ymin) > 0.1f) {
    if (zholesec* again = rebuiltloops(doc, face->outlineitems)) {
      CleanUpHoleSecStruct_impl(&loops);
      loops = again;
      for (zholesec* l = loops; l != nullptr; l = l->next) orientchainleftright(&l->items);
    }
  }
  zitem* cuts = nullptr;
  cutnarrowslits(loops, &cuts);
  unionoverlaps(&loops);
  // Cut loops go to the graphics; the rest make the outline, the loops
  // other than the outer one stay with the face.
  zitem* cutloops = nullptr;
  for (zholesec** at = &loops; *at != nullptr;) {
    zholesec* l = *at;
    if (l->items != nullptr && iscutloop(l->items)) {
      iappitemlist_impl(l->items, &cutloops);
      l->items = nullptr;
      *at = l->next;
      l->next = nullptr;
      deleteloop(&l);
    } else {
      at = &l->next;
    }
  }
  zitem* outer = nullptr;
  if (loops != nullptr) {
    zholesec* inner = loops->next;
    loops->next = nullptr;
    zitem* items = loopitems(&loops);
    outer = icopyitemlist_impl(items, nullptr);
    // The face's outline holds copies of the inner loops, while the loops themselves stay in
    // face->loops; outer keeps the outer loop alone for sorting the closed groups.
    for (const zholesec* l = inner; l != nullptr; l = l->next)
      if (l->items != nullptr) iappitemlist_impl(icopyitemlist_impl(l->items, nullptr), &items);
    if (items != nullptr) setfaceoutline(doc, design, face, items);
    face->loops = inner;
  }
  // The graphics against the new outline.
  zitem* graphics = face->graphicsitems != nullptr ? icopyitemlist_impl(face->graphicsitems, nullptr) : nullptr;
  iappitemlist_impl(cutloops, &graphics);
  iappitemlist_impl(cuts, &graphics);
  iappitemlist_impl(aside, &graphics);
  dropparallelnear(design, face->outlineitems, &graphics);
  if (graphics != nullptr && graphics->next != nullptr) {
    zitemtree* tree = nullptr;
    treeadditems(nullptr, graphics, 1, &tree);
    graphics = nullptr;
    if (tree != nullptr) {
      intersecttrees(tree, tree, 0.1f);
      gettreeitems(tree, &graphics);
      graphics = icopyitemlist_impl(graphics, nullptr);
      ideletetree_impl(&tree);
    }
  }
  // A rule code above 29999 is brought back by 30000, so 30001 becomes 1.
  for (zitem* i = graphics; i != nullptr; i = i->next)
    if (rulecodeof(i) > 29999) setrulecodeof(i, rulecodeof(i) - 30000);
  zitemgroup* groups = graphics != nullptr ? groupitemchains(doc, &graphics, 0, 0.0f, kClose) : nullptr;
  idelitemlist_impl(&graphics);
  groups = offsetgroups(doc, &groups, 0.2f * design->caliper() + 0.1f);
  int count = 0;
  for (const zitemgroup* g = groups; g != nullptr; g = g->next) ++count;
  // Too many groups end the work unless flag is set. The graphics stay as they were, but the
  // outline and loops stored above remain.
  if (count > 500 && flag == 0) {
    freeitemgroups(groups);
    idelitemlist_impl(&outer);
    return 0;
  }
  zitem* open = nullptr;
  std::vector<zitem*> closed;
  for (zitemgroup* g = groups; g != nullptr; g = g->next) {
    zitem* items = g->items;
    g->items = nullptr;
    if (items == nullptr) continue;
    if (closedenough(items)) {
      const bool plain = !iscutloop(items) && !isgraphicloop(items) && !holdsrule(items, 206);
      // A group of length 20 counts as enclosing nothing when its area is under 0.1.
      if (plain && std::fabs(calcchainarea(items)) < 0.005f * listlength(items)) {
        // A closed group enclosing nothing is a line drawn there and back:
        // what is left of it is an open piece.
        zitemtree* tree = nullptr;
        treeadditems(nullptr, items, 1, &tree);
        items = nullptr;
        if (tree != nullptr) {
          checkoverlapdefault(tree, tree, 0.01f);
          gettreeitems(tree, &items);
          items = icopyitemlist_impl(items, nullptr);
          ideletetree_impl(&tree);
        }
        iappitemlist_impl(items, &open);
        continue;
      }
      const zcoord_tag s = startpt(items), e = endpt(lastitemof(items));
      if (distance(s, e) > kClose) {
        // A gap of up to 0.1 left in a closed group is filled by a line with the rule of its first
        // item, so that the loop forming sees the ends meet.
        zlineitem* gap = newlinexy(e.x, e.y, s.x, s.y);
        gap->typecode = rulecodeof(items);
        iappitemlist_impl(gap, &items);
      }
      closed.push_back(items);
      continue;
    }
    iappitemlist_impl(items, &open);
  }
  // Open pieces keep to the board; closed ones are sorted under the
  // outline, and what lies in a hole or off the face goes.
  facepiecesstep(face->outlineitems, &open);
  zitem* result =
      classifyclosedgroups(outer != nullptr ? outer : face->outlineitems, face->outlineitems, std::move(closed));
  iappitemlist_impl(open, &result);
  // Rule-206 items go this late because they exempt a closed group from the test for enclosing
  // nothing above.
  delitemsoftype(206, &result);
  freeitemgroups(groups);
  if (holdscurves(result)) {
    // Curves are divided at a tolerance picked for the total count, so graphics full of arcs get
    // coarser pieces.
    std::vector<const zitem*> all{result};
    const float tolerance = segmentbudget(all, nullptr);
    segmentarcs(&result, tolerance, 1.0f);
  }
  idelitemlist_impl(&outer);
  setfacegraphics(doc, design, face, result);
  return count;
}
