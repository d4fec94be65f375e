/*
 * Turns the faces of a folded design into lists of outline items in which an edge shared by two
 * faces appears once. Each outline is copied and split into loops; then each pair of faces with
 * overlapping boxes is compared, and the later face gives up the items the earlier one also draws.
 * Only after that are untouched loops tidied and the others reversed, because merging would change
 * the items being compared. The items finally move from the pieces to one joined list per face,
 * and the model owns both until it is freed.
 */
#include "core/fold/faceedgemodel.h"

#include <cmath>

#include "core/fold/arcruns.h"
#include "core/fold/foldrecords.h"
#include "core/fold/foldscene.h"
#include "core/geom/arcsplit.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kMeetTolerance = 0.005f;
constexpr float kArcJointAngle = 0.15f;
constexpr float kArcRadiusLimit = 35.0f;
constexpr float kCloseTolerance = 0.08f;

bool drawnline(const zitem* i) { return i->type == ITEM_LINE || i->type == ITEM_BEZIER; }

void appendlist(zitem** head, zitem* more) {
  while (*head != nullptr) head = &(*head)->next;
  *head = more;
}

// Zero stands for items that are neither lines nor beziers, so they match none of the codes tested
// here.
int16_t rulecode(const zitem* i) { return drawnline(i) ? static_cast<const zitemhdr*>(i)->typecode : 0; }

// The face's outline without the rule 101 and 102 items, which only guide
// the folding.
zitem* outlinecopy(const zfoldface* f) {
  // The copy is what later steps relink, reverse and delete; the design's own outline stays as it
  // was.
  zitem* out = nullptr;
  zitem* tail = nullptr;
  for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
    const int16_t code = rulecode(i);
    if (code == 101 || code == 102) continue;
    zitem* c = icopyitem_impl(i);
    if (c != nullptr) appenditemtail(c, &out, &tail);
  }
  return out;
}

void setextent(zitemgroup* g) {
  g->extent = {1e11f, -1e11f, 1e11f, -1e11f};
  itemlistextent(g->items, &g->extent);
}

// The clamp measures to the nearer end when the foot falls outside the segment. For p (3,4) and
// the segment (0,0) to (2,0), t is 1.5, becomes 1, and the distance is about 4.12. A segment of no
// length is treated as its start point.
float pointsegment(zcoord_tag p, zcoord_tag a, zcoord_tag b) {
  const float ex = b.x - a.x, ey = b.y - a.y, l2 = ex * ex + ey * ey;
  float t = l2 > 0.0f ? ((p.x - a.x) * ex + (p.y - a.y) * ey) / l2 : 0.0f;
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  return std::hypot(p.x - (a.x + t * ex), p.y - (a.y + t * ey));
}

// Every point the item passes through at its ends and middle lies on the
// other item's chord (an arc is compared with an arc of the same ends).
bool liesalong(const zitem* i, const zitem* other) {
  if (i->type != other->type) return false;
  zcoord_tag s{}, e{}, m{}, os{}, oe{}, om{};
  itemends(i, &s, &e);
  itemends(other, &os, &oe);
  igetmidpt_impl(i, &m);
  igetmidpt_impl(other, &om);
  // A negative radius marks a straight line here. Beziers and lines with a radius of zero or more
  // take the curve test.
  if (i->type != ITEM_LINE || asline(const_cast<zitem*>(i))->geom.radius >= 0.0f ||
      asline(const_cast<zitem*>(other))->geom.radius >= 0.0f) {
    // Curved: the same curve either way round.
    const bool same = std::hypot(s.x - os.x, s.y - os.y) <= kMeetTolerance && std::hypot(e.x - oe.x, e.y - oe.y) <= kMeetTolerance;
    // Neighbouring faces may run along their common edge in opposite directions, so the ends are
    // also compared crosswise.
    const bool turned = std::hypot(s.x - oe.x, s.y - oe.y) <= kMeetTolerance && std::hypot(e.x - os.x, e.y - os.y) <= kMeetTolerance;
    return (same || turned) && std::hypot(m.x - om.x, m.y - om.y) <= kMeetTolerance;
  }
  // The straight test is one-sided: i may be a short part of other, but a long i over a short
  // other does not match.
  return pointsegment(s, os, oe) <= kMeetTolerance && pointsegment(e, os, oe) <= kMeetTolerance &&
         pointsegment(m, os, oe) <= kMeetTolerance;
}

// A piece no neighbour shares an edge with: whole arcs again, merged and
// closed, its cuts first.
void tidypiece(zitemgroup* g) {
  if (g->items == nullptr) return;
  // Runs of arcs are joined before the general merge, while the items are still in the order of
  // the loop.
  mergearcruns(g->items, kArcJointAngle, kArcRadiusLimit);
  mergeandclose(&g->items, kCloseTolerance, 3);
  clearmsg();
  zitem* cuts = nullptr;
  zitem* cuttail = nullptr;
  zitem* rest = nullptr;
  zitem* resttail = nullptr;
  for (zitem* i = g->items; i != nullptr;) {
    zitem* next = i->next;
    i->next = nullptr;
    // Items of rule 1 are set apart so that each kind is chained by itself and the cuts lead the
    // final list.
    if (rulecode(i) == 1)
      appenditemtail(i, &cuts, &cuttail);
    else
      appenditemtail(i, &rest, &resttail);
    i = next;
  }
  if (cuts != nullptr) mergechainflag(cuts, kMeetTolerance, false);
  if (rest != nullptr) mergechainflag(rest, kMeetTolerance, false);
  g->items = cuts;
  appendlist(&g->items, rest);
}

// The outline list as its loops: a loop ends where the next item does not
// start within the gap of the last one's end (the outline is drawn loop by
// loop, its holes after it).
zitemgroup* splitloops(zitem* items, float gap) {
  // The list is taken apart and its items move into the groups, so the caller's pointer must not
  // be used as a list afterwards. An empty list gives no group.
  zitemgroup* first = nullptr;
  zitemgroup* last = nullptr;
  zitem* tail = nullptr;
  zcoord_tag end{};
  while (items != nullptr) {
    zitem* i = items;
    items = i->next;
    i->next = nullptr;
    zcoord_tag s{}, e{};
    itemends(i, &s, &e);
    // The test uses the drawn start of the item. One drawn against the run therefore opens a new
    // group although its other end touches the last one.
    if (last == nullptr || std::hypot(s.x - end.x, s.y - end.y) > gap) {
      zitemgroup* g = allocitemgroup();
      if (last == nullptr) first = g; else last->next = g;
      last = g;
      tail = nullptr;
    }
    appenditemtail(i, &last->items, &tail);
    end = e;
  }
  return first;
}

}  // namespace

bool resolvepieces(const zitemgroup* a, zitemgroup* b) {
  if (a == nullptr || b == nullptr) return false;
  bool gave = false;
  // Holding the link rather than the item lets a shared item be unlinked without tracking its
  // predecessor; the link then already points at the next item to test.
  for (zitem** link = &b->items; *link != nullptr;) {
    bool shared = false;
    for (const zitem* o = a->items; o != nullptr && !shared; o = o->next) shared = liesalong(*link, o);
    if (!shared) {
      link = &(*link)->next;
      continue;
    }
    zitem* gone = *link;
    *link = gone->next;
    // The deletion works on a whole list, so the item is cut loose first or the rest of b would go
    // with it.
    gone->next = nullptr;
    idelitemlist_impl(&gone);
    gave = true;
  }
  // The box is measured again because faceedgemodel uses it to decide whether later pieces need
  // comparing.
  if (gave) setextent(b);
  return gave;
}

zfaceedgemodel* faceedgemodel(zfolddesign* design) {
  if (design == nullptr || design->facelist == nullptr) return nullptr;
  auto* model = new zfaceedgemodel;
  countfoldsfaces(design);
  model->nfolds = design->nfolds;
  model->nfaces = design->nfaces;
  // Loops are split at the design's caliper, with 0.005 as the floor: a caliper of 0.5 gives 0.5,
  // and 0 gives 0.005.
  const float gap = std::fmax(design->caliper(), kMeetTolerance);
  std::vector<zsize_tag> extents;
  for (const zfoldface* f = design->facelist; f != nullptr; f = f->next) {
    zfacepieces p;
    zitem* items = outlinecopy(f);
    zsize_tag box{1e11f, -1e11f, 1e11f, -1e11f};
    zitemgroup* loops = splitloops(items, gap);
    for (zitemgroup* g = loops; g != nullptr;) {
      zitemgroup* next = g->next;
      g->next = nullptr;
      setextent(g);
      // A box still inside out has no geometry and must not enter the face's box.
      if (g->extent.xmin <= g->extent.xmax) {
        box.xmin = std::fmin(box.xmin, g->extent.xmin);
        box.xmax = std::fmax(box.xmax, g->extent.xmax);
        box.ymin = std::fmin(box.ymin, g->extent.ymin);
        box.ymax = std::fmax(box.ymax, g->extent.ymax);
      }
      p.pieces.push_back(g);
      g = next;
    }
    model->faces.push_back(std::move(p));
    extents.push_back(box);
  }
  // An edge two neighbouring faces both draw goes to the earlier face.
  const size_t n = model->faces.size();
  std::vector<std::vector<bool>> resolved(n);
  for (size_t i = 0; i < n; ++i) resolved[i].assign(model->faces[i].pieces.size(), false);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j) {
      // The face boxes are not shrunk when pieces lose items. They can only be too large, which
      // costs extra comparisons but misses no shared edge.
      if (!boxesoverlap(&extents[i], &extents[j], kMeetTolerance)) continue;
      for (zitemgroup* a : model->faces[i].pieces)
        for (size_t k = 0; k < model->faces[j].pieces.size(); ++k) {
          zitemgroup* b = model->faces[j].pieces[k];
          // A piece may have given all its items to an earlier face by now, so both lists are
          // tested for being empty.
          if (a->items == nullptr || b->items == nullptr || !boxesoverlap(&a->extent, &b->extent, kMeetTolerance)) continue;
          if (resolvepieces(a, b)) resolved[j][k] = true;
        }
    }
  for (size_t i = 0; i < n; ++i) {
    zfacepieces& p = model->faces[i];
    for (size_t k = 0; k < p.pieces.size(); ++k) {
      zitemgroup* g = p.pieces[k];
      // What is left of a piece that gave an edge away is an open run: it
      // is written as it stands, the other way round.
      if (resolved[i][k])
        reverseitemlist(&g->items);
      else
        tidypiece(g);
      zitem* items = g->items;
      // Emptying the group hands its items to the joined list alone; otherwise freefaceedgemodel
      // would delete them twice.
      g->items = nullptr;
      appendlist(&p.joined, items);
    }
    if (p.joined != nullptr) splitlargearcs(p.joined);
    clearmsg();
  }
  return model;
}

const zitem* faceedgeitems(const zfaceedgemodel* model, int n) {
  // The test for n below 1 comes before the cast, which would turn a negative number into a huge
  // index.
  if (model == nullptr || n < 1 || static_cast<size_t>(n) > model->faces.size()) return nullptr;
  return model->faces[static_cast<size_t>(n) - 1].joined;
}

// Frees the emptied groups and the joined lists, then clears the caller's pointer, so a second
// call does nothing.
void freefaceedgemodel(zfaceedgemodel** model) {
  if (model == nullptr || *model == nullptr) return;
  for (zfacepieces& p : (*model)->faces) {
    for (zitemgroup* g : p.pieces) freeitemgroups(g);
    idelitemlist_impl(&p.joined);
  }
  delete *model;
  *model = nullptr;
}
