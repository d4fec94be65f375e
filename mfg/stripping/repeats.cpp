// Where a stripping element repeats: on the one-ups congruent with the one
// whose female hole holds it, or along the die edge at the stretches
// congruent with the one it lies by.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/componentrepeat.h"
#include "core/mfg/congruentholes.h"
#include "core/mfg/loops.h"
#include "core/mfg/stripoutline.h"
#include "core/mfg/stripservices.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/mfg/offsets.h"
#include "mfg/stripping/stripping.h"

namespace {

// Ends nearer than this count as one point when a region is tested for being closed, and a clipped
// stretch must be longer than this to count as present.
constexpr float kTol = 0.005f;

// The position along a chain of the point's nearest point.
float positionalong(const zitem* chain, zcoord_tag p) {
  float best = 1e30f;
  float at = 0.0f;
  float start = 0.0f;
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    zcoord_tag f{};
    float pos = 0.0f;
    float d = 0.0f;
    if (projpointitem(p, it, &f, &pos, &d) && std::fabs(d) < best) {
      best = std::fabs(d);
      at = start + pos;
    }
    start += itemlength(it);
  }
  return at;
}

// The inverse of positionalong: with items of 10 and 20, position 15 lies 5 along the second. A
// position past the end is held at the last item's end, but a negative one is not raised to 0
// here.
zcoord_tag pointat(const zitem* chain, float position) {
  zcoord_tag p = itemstartpoint(chain);
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    const float len = itemlength(it);
    if (position <= len || it->next == nullptr) {
      ipointonline_impl(&asline(it)->geom, std::min(position, len), &p);
      return p;
    }
    position -= len;
  }
  return p;
}

// Keeps the order of the placements and copies their transforms; the placement list stays the
// caller's to free.
zrepeatnode* nodesfromplacements(zplacementnode* list, int kind) {
  zrepeatnode* out = nullptr;
  zrepeatnode** tail = &out;
  for (zplacementnode* p = list; p != nullptr; p = p->next) {
    *tail = new zrepeatnode{nullptr, nullptr, p->transform, kind, nullptr};
    tail = &(*tail)->next;
  }
  return out;
}

// At most count repeats besides the element's own place.
void keepatmost(zrepeatnode** list, int count) {
  int n = 0;
  for (zrepeatnode** link = list; *link != nullptr;) {
    // A node with the identity transform is the element's own place and is passed over uncounted.
    // With count 2, the list identity, A, B, C loses only C.
    if (!transisidentitytol(&(*link)->transform) && ++n > count) {
      zrepeatnode* drop = *link;
      *link = drop->next;
      // Cut loose first, because freerepeatnodes frees a whole list and would take the nodes
      // behind it too.
      drop->next = nullptr;
      freerepeatnodes(&drop);
      continue;
    }
    link = &(*link)->next;
  }
}

}  // namespace

// Returns a new chain that the caller owns, treating the outline as a ring. Without a marker item,
// or with nothing but marker items, the copy comes back unopened; the result is null when trimming
// leaves nothing.
zitem* openregionoutline(const zitem* outline) {
  zitem* copy = icopyitemlist_impl(outline, nullptr);
  auto rule = [](const zitem* it) {
    return it->type == ITEM_LINE || it->type == ITEM_BEZIER ? ashdr(const_cast<zitem*>(it))->typecode : -1;
  };
  int marker = 0;
  // The order is a priority: 96 is looked for only when the outline has no 14, and 93 only when it
  // has neither.
  for (int r : {14, 96, 93}) {
    for (const zitem* it = copy; it != nullptr && marker == 0; it = it->next)
      if (rule(it) == r) marker = r;
    if (marker != 0) break;
  }
  if (marker == 0) return copy;
  // Trimming has an effect only for marker 14. With marker 96 the companions have already been
  // dropped, and marker 93 is chosen only where no 96 exists.
  const int companion = marker == 14 ? 93 : 96;
  std::vector<zitem*> items;
  for (zitem* it = copy; it != nullptr; it = it->next) items.push_back(it);
  const size_t n = items.size();
  // The loop starts again after the last item of the markers' run.
  size_t start = n;
  // For a ring M, a, b, M the first marker followed by another item is at index 0, so the walk
  // starts at a and ends with both markers. Markers in further runs are dropped as well, which
  // joins their neighbours in the list.
  for (size_t i = 0; i < n && start == n; ++i)
    if (rule(items[i]) == marker && rule(items[(i + 1) % n]) != marker) start = (i + 1) % n;
  if (start == n) return copy;
  std::vector<zitem*> kept, dropped;
  for (size_t k = 0; k < n; ++k) {
    zitem* it = items[(start + k) % n];
    (rule(it) == marker ? dropped : kept).push_back(it);
  }
  // Companions go from the two ends only; one between other kept items stays.
  size_t first = 0, last = kept.size();
  while (first < last && rule(kept[first]) == companion) dropped.push_back(kept[first++]);
  while (last > first && rule(kept[last - 1]) == companion) dropped.push_back(kept[--last]);
  zitem* out = nullptr;
  zitem** tail = &out;
  for (size_t k = first; k < last; ++k) {
    *tail = kept[k];
    tail = &kept[k]->next;
  }
  *tail = nullptr;
  for (zitem* d : dropped) {
    // The old link may still lead to a kept item, which freeing the list would then take along.
    d->next = nullptr;
    idelitemlist_impl(&d);
  }
  return out;
}

// The floor of 19 holds up to a size of about 23.3: size 10 gives 19, size 40 gives 29.
float repeatmargin(float size) { return std::max(0.6f * size + 5.0f, 19.0f); }

void freerepeatnodes(zrepeatnode** list) {
  while (*list != nullptr) {
    zrepeatnode* next = (*list)->next;
    idelitemlist_impl(&(*list)->items);
    delete *list;
    *list = next;
  }
}

// Overwrites the pointers without freeing them, so a used query must go through freerepeatquery
// first. The extent and least edge start inverted so that the first measurement replaces them.
void initrepeatquery(zdoc_tag* doc, int kind, zrepeatquery* q) {
  q->document = doc;
  q->kind = kind;
  q->reference = {1e10f, 1e10f};
  q->leastedge = 1e10f;
  q->greatestedge = 0.0f;
  q->size = 0.0f;
  q->count = 0;
  q->holdinghole = nullptr;
  q->edgereference = nullptr;
  q->offsetoutline = nullptr;
  q->extent = {1e11f, -1e11f, 1e11f, -1e11f};
}

// Frees the two chains the query owns. The holding hole is a borrowed section and is left alone.
void freerepeatquery(zrepeatquery* q) {
  idelitemlist_impl(&q->edgereference);
  idelitemlist_impl(&q->offsetoutline);
}

// The first call with items fixes the reference point and the hole or die edge; later calls only
// widen the extent, edge range and size. Null items do not count as a call.
void addtorepeatquery(const zitem* items, zrepeatquery* q) {
  if (items == nullptr) return;
  zsize_tag e{};
  itemlistextent(items, &e);
  unionextent(&e, &q->extent);
  if (q->count == 0) {
    // The element's outline where it has one, else its items.
    zitemtree* tree = nullptr;
    treefromchain(q->document, icopyitemlist_impl(items, nullptr), &tree);
    clearmsg();
    zitem* outline = tree != nullptr ? elementoutline(q->document, tree, 0.1f) : nullptr;
    clearmsg();
    if (tree != nullptr) ideletetree_impl(&tree);
    const zitem* body = outline != nullptr ? outline : items;
    findinsidepointchain(body, &q->reference);
    clearmsg();
    // The same split of kinds is made in getrepeatpositions, where the kinds skipped here follow a
    // male element instead; the two tests must agree.
    if (q->kind < 7 || q->kind == 9) lowerholeunder(q->document, body, q->kind, &q->holdinghole);
    if (q->holdinghole == nullptr) {
      int index = 0;
      findedgeregion(q->document, q->reference, &q->edgereference, &index);
      if (q->edgereference != nullptr) {
        // Grown from the closed outline: an open rule offset on one side
        // would give a line, not a neighbourhood of the element.
        zitem* copy = icopyitemlist_impl(body, nullptr);
        if (calcchainarea(copy) < 0.0f) reverseitemlist(&copy);
        q->offsetoutline = offsetchaincopy(7.0f, 1, 1, copy);
        clearmsg();
        idelitemlist_impl(&copy);
      }
    }
    // The body may point at this outline, so it is freed only after its last use.
    idelitemlist_impl(&outline);
  }
  if (q->edgereference != nullptr)
    for (const zitem* it = items; it != nullptr; it = it->next) {
      zcoord_tag s{}, t{};
      itemstartpt(it, &s);
      itemendpt(it, &t);
      for (const zcoord_tag& p : {s, t}) {
        const float pos = positionalong(q->edgereference, p);
        q->leastedge = std::min(q->leastedge, pos);
        q->greatestedge = std::max(q->greatestedge, pos);
      }
    }
  // The largest diagonal of a single call's items, not of their union: 30 by 40 gives 50.
  q->size = std::max(q->size, std::hypot(e.xmax - e.xmin, e.ymax - e.ymin));
  ++q->count;
}

// Setting the count to 1 keeps a later addtorepeatquery from searching again. The edge range is
// left as it was, so after initrepeatquery alone the whole edge region is used.
void setrepeatquerypoint(zcoord_tag point, zrepeatquery* q) {
  q->count = 1;
  q->reference = point;
  idelitemlist_impl(&q->edgereference);
  int index = 0;
  findedgeregion(q->document, point, &q->edgereference, &index);
  if (q->edgereference != nullptr) itemlistextent(q->edgereference, &q->extent);
}

// Keeps a pointer to the section, which must outlive the query. Kind 3 leads getrepeatpositions to
// the congruent holes, provided no edge reference is set.
void setrepeatquerysection(zitemtree* section, zrepeatquery* q) {
  q->holdinghole = section;
  q->count = 1;
  q->kind = 3;
  q->extent = section->extent;
}

// An edge reference takes precedence over a hole. The caller owns the nodes returned, and the
// query itself may change: a whole-region search moves its reference point and may replace its
// edge chain.
zrepeatnode* getrepeatpositions(zrepeatquery* q, int count, int flag) {
  (void)flag;
  zdoc_tag* doc = q->document;
  if (q->edgereference == nullptr) {
    if (q->kind >= 7 && q->kind != 9) {
      // A pin of a male element that lies in no hole goes where that
      // element repeats.
      zitemtree* element = findmaleelementat(doc, q->reference);
      zitem* outline = element != nullptr ? getelementoutline(element) : nullptr;
      zitemgroup* places = outline != nullptr ? repeatoutline(doc, 2, outline, count, 1) : nullptr;
      idelitemlist_impl(&outline);
      zrepeatnode* out = nullptr;
      zrepeatnode** tail = &out;
      for (zitemgroup* g = places; g != nullptr; g = g->next) {
        *tail = new zrepeatnode{nullptr, nullptr, g->transform, q->kind, nullptr};
        tail = &(*tail)->next;
      }
      freeitemgroups(places);
      return out;
    }
    if (q->holdinghole == nullptr) return nullptr;
    zitemgroup* places = congruentplacements(doc, q->holdinghole, 1, &q->extent, count + 1, nullptr);
    zrepeatnode* out = nullptr;
    zrepeatnode** tail = &out;
    for (zitemgroup* g = places; g != nullptr; g = g->next) {
      *tail = new zrepeatnode{nullptr, nullptr, g->transform, q->kind, nullptr};
      tail = &(*tail)->next;
    }
    freeitemgroups(places);
    return out;
  }
  // Along the die edge.
  zitemtree* die = findsection(doc, doc->rootsection, ":FSTRIP:STRIPOUT:DIE");
  clearmsg();
  zitem* all = sectiontreelines(die);
  zitem* female = extractitemsbyrule(175, &all);
  idelitemlist_impl(&all);
  if (female == nullptr) return nullptr;
  const float margin = repeatmargin(q->size);
  const float length = listlength(q->edgereference);
  zcoord_tag a{}, b{};
  bool whole = false;
  // A greatest position of 0 means nothing was measured beyond the region's start, so there is no
  // stretch to bound.
  if (q->greatestedge <= 0.0f || q->kind == 6) {
    whole = true;
    // A closed region runs along the die between the ends of its marker
    // items; its ends would otherwise be one point.
    zcoord_tag s{}, e{};
    chainends(q->edgereference, &s, &e);
    if (std::hypot(s.x - e.x, s.y - e.y) < kTol) {
      zitem* open = openregionoutline(q->edgereference);
      reverseitemlist(&open);
      if (open != nullptr) {
        idelitemlist_impl(&q->edgereference);
        q->edgereference = open;
      }
    }
    chainends(q->edgereference, &a, &b);
    // The length is measured anew because the chain may just have been replaced by its opened
    // form.
    q->reference = pointat(q->edgereference, listlength(q->edgereference) * 0.5f);
  } else {
    // For an element at 50 to 80 on an edge of 200 with margin 19, the stretch is 31 to 99. A
    // least position of 15 would give -4 and is raised to 8.
    const float lo = std::max(q->leastedge - margin, 8.0f);
    const float hi = std::min(q->greatestedge + margin, length - 8.0f);
    a = pointat(q->edgereference, lo);
    b = pointat(q->edgereference, hi);
  }
  zcoord_tag fa{}, fb{};
  float pos = 0.0f;
  nearestitem(female, a, &fa, &pos);
  nearestitem(female, b, &fb, &pos);
  const zitem* reference = nearestoutlineitem(female, q->reference, nullptr, nullptr);
  // A point that projects onto no item takes the item of the nearest end.
  if (reference == nullptr) reference = nearestitem(female, q->reference, nullptr, nullptr);
  // The stretch of the outline near the element decides where it repeats;
  // an element standing farther off the outline than its grown outline
  // reaches keeps the stretch between the bounding points.
  const zitem* cutter = nullptr;
  if (q->offsetoutline != nullptr) {
    // Clipping changes the list, and the female items are still needed whole below.
    zitem* near = icopyitemlist_impl(female, nullptr);
    clipitemsbyloops(q->offsetoutline, 1, &near);
    clearmsg();
    if (near != nullptr && listlength(near) > kTol) cutter = q->offsetoutline;
    idelitemlist_impl(&near);
  }
  zplacementnode* places = repeatalongdie(doc, female, reference, fa, fb, whole, cutter, 1, true);
  clearmsg();
  zrepeatnode* out = nodesfromplacements(places, q->kind);
  freeplacementnodes(&places);
  // The reference points into these items, so they go only after the placements are found.
  idelitemlist_impl(&female);
  keepatmost(&out, count);
  return out;
}

// Works without a query: it matches against all the die's lines, not just those of rule 175, and
// takes the region's ends as bounds without opening a closed region.
zrepeatnode* repeatalongdie(zdoc_tag* doc, zcoord_tag point, const zitem* region, int count) {
  if (doc == nullptr || doc->rootsection == nullptr || region == nullptr) return nullptr;
  zitemtree* die = findsection(doc, doc->rootsection, ":FSTRIP:STRIPOUT:DIE");
  clearmsg();
  zitem* items = die != nullptr ? sectiontreelines(die) : nullptr;
  if (items == nullptr) return nullptr;
  zcoord_tag a{}, b{};
  chainends(region, &a, &b);
  zcoord_tag fa{}, fb{};
  float pos = 0.0f;
  nearestitem(items, a, &fa, &pos);
  nearestitem(items, b, &fb, &pos);
  const zitem* reference = nearestoutlineitem(items, point, nullptr, nullptr);
  if (reference == nullptr) reference = nearestitem(items, point, nullptr, nullptr);
  zplacementnode* places = repeatalongdie(doc, items, reference, fa, fb, false, nullptr, 1, false);
  clearmsg();
  zrepeatnode* out = nodesfromplacements(places, 5);
  freeplacementnodes(&places);
  idelitemlist_impl(&items);
  keepatmost(&out, count);
  return out;
}

// True unless the variable is found with a value above 0; a null document also gives true.
bool pinsonblocks(zdoc_tag* doc) {
  float v = 0.0f;
  const bool found = doc != nullptr && getrealvarbyname(doc, "MSTRP.AUTO.USEB", &v) != 0;
  clearmsg();
  return !found || v <= 0.0f;
}
