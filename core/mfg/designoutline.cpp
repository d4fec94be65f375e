/*
 * Traces the closed cut outline of a design and derives from it side chains, strip bands and the
 * gap between two placed copies. The outline entry points lead to one search, which filters the
 * cut items, tries a ladder of tolerances, then widens the choice of items, and gives up when the
 * area found is too small. Failure travels through the shared message state as well as through a
 * null chain, which is why messages are cleared between attempts and tested before a result is
 * used. Chains handed out belong to the caller, while strip bands come from a shared pool and must
 * go back to it.
 */
#include "core/mfg/designoutline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/geom/arcsplit.h"
#include "core/geom/chaingroups.h"
#include "core/geom/itemends.h"
#include "core/geom/monotonechain.h"
#include "core/geom/nestprofiles.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/graphics/printitems.h"
#include "core/lang/message.h"
#include "core/mfg/layout.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/overlaps.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"

namespace {

// The loops of a tree's items, the gaps and measures of the loop search
// thrown away: the outline code wants only the loops.
zholesec* treeloops(int mode, float tolerance, zitemtree** tree) {
  zholesec* loops = nullptr;
  zitem* gaps = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  int16_t count = 0, stroke = 0;
  // The tree goes in by address, and callers test their pointer again afterwards before deleting
  // it.
  formloops(mode, tolerance, tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  idelitemlist_impl(&gaps);
  return loops;
}

constexpr ztransform_tag kIdentity{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
// This ladder must stay in ascending order, because outlineladder inserts the caller's tolerance
// before the first value that is not below it. The fine ladder is used exactly in the order
// written.
constexpr float kLadder[] = {0.0127f, 0.02f, 0.127f, 0.79375f, 1.5875f, 2.0f, 2.5f, 3.0f};
constexpr float kFineLadder[] = {0.127f, 1.5875f, 0.79375f, 0.0127f, 0.02f};

// The limits are inside out, so the first point met by fmin and fmax replaces all of them. An
// extent of zero width or height does not count as empty.
zsize_tag emptyextent() { return zsize_tag{EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT}; }
bool isempty(const zsize_tag& e) { return e.xmin >= UNSETEXTENT || e.xmin > e.xmax || e.ymin > e.ymax; }

// The document must not be null. It counts as mode 6 when either it or the document at the top of
// its chain has that mode.
bool kind6(const zdoc_tag* doc) {
  const zdoc_tag* owner = doc->docchaintop != nullptr ? doc->docchaintop : doc;
  return doc->docmode == 6 || owner->docmode == 6;
}

bool isarc(const zitem* item) {
  if (item->type != ITEM_LINE) return false;
  const zgeomline& g = static_cast<const zlineitem*>(item)->geom;
  return g.radius > 0.0f && g.sweep != 0.0f;
}

zsize_tag listextent(const zitem* list) {
  zsize_tag e = emptyextent();
  if (list != nullptr) itemlistextent(list, &e);
  return e;
}

// All four corners are transformed, since a rotation can make any of them the extreme one. A box
// 10 wide and 4 high comes out 4 wide and 10 high after a quarter turn.
zsize_tag transformedbox(const zsize_tag& e, const ztransform_tag& t) {
  zsize_tag out = emptyextent();
  const float xs[2] = {e.xmin, e.xmax}, ys[2] = {e.ymin, e.ymax};
  for (float x : xs)
    for (float y : ys) {
      zcoord_tag p;
      transpoint(x, y, &t, &p);
      out.xmin = std::fmin(out.xmin, p.x);
      out.xmax = std::fmax(out.xmax, p.x);
      out.ymin = std::fmin(out.ymin, p.y);
      out.ymax = std::fmax(out.ymax, p.y);
    }
  return out;
}

// Copies of the items numbered 100 to 10,100 of the environment that pass
// the filter, Beziers expanded: what an outline is traced from.
zitem* outlinecandidates(zdoc_tag* doc, zitemtree* root, const zseldata* filter, const ztransform_tag* t) {
  // The caller's filter is copied, so that replacing its item numbers with the range 100 to 10100
  // does not change it for later use.
  zseldata limited;
  iinitseldata_impl(&limited);
  icopyseldata_impl(filter, &limited);
  removeselblock(&limited, SELK_ITEMS);
  zselblock* range = parserangetext("100..10100", SELK_ITEMS);
  if (range != nullptr) {
    range->nextblock = limited.blocks;
    // The range block becomes part of the copied filter's chain and is therefore not freed
    // separately.
    limited.blocks = range;
  }
  zitem* items = filtereditems(doc, root, &limited, t, 1);
  idelseldata_impl(&limited);
  expandbeziers(doc, &items);
  return items;
}

// The search for the outline: the candidate lines, the best outline found
// and its area against the area it has to reach.
struct zoutlinesearch {
  // The destructor frees both the tree and the outline, so whoever wants to keep the outline has
  // to take the pointer out and leave null behind.
  zitemtree* candidates = nullptr;
  zitem* outline = nullptr;
  float area = 0.0f;
  float target = 0.0f;

  ~zoutlinesearch() {
    if (candidates != nullptr) ideletetree_impl(&candidates);
    idelitemlist_impl(&outline);
  }
  // Replaces the candidates only. The outline and area of earlier tries stay until the next try
  // that really runs.
  void build(zdoc_tag* doc, zitemtree* root, const zseldata* filter, const ztransform_tag* t) {
    if (candidates != nullptr) ideletetree_impl(&candidates);
    zitem* items = outlinecandidates(doc, root, filter, t);
    if (items != nullptr) mergechain(items, 0, 0.006f);
    if (items != nullptr) treeadditems(doc, items, 0, &candidates);
  }
  void tryoutline(float tolerance) {
    // Once the target is reached, further calls return at once, so callers can run through a whole
    // ladder without testing. A try that does run drops the former outline first, even when it
    // finds nothing itself.
    if (area >= target || candidates == nullptr) return;
    clearmsg();
    idelitemlist_impl(&outline);
    zenviron env;
    initenviron(nullptr, candidates, &env);
    zseldata all;
    iinitseldata_impl(&all);
    outline = selectionoutline(&env, &all, tolerance);
    idelseldata_impl(&all);
    area = 0.0f;
    if (outline == nullptr) return;
    area = calcchainarea(outline);
    // An outline enclosing next to nothing for its length is dropped. A walk along a line of 100
    // and back is 200 long with area 0, which is below the limit of 1.
    if (std::fabs(area) < 0.005f * listlength(outline)) {
      idelitemlist_impl(&outline);
      area = 0.0f;
    }
  }
};

}  // namespace

// Fills out with the tolerances to try and returns how many there are, at most 9, so the caller's
// array needs room for that many. A tolerance of 0.005 or less, zero included, selects the five
// fine steps.
int outlineladder(float c, float* out) {
  int n = 0;
  if (c <= 0.005f) {
    for (float t : kFineLadder) out[n++] = t;
    return n;
  }
  bool placed = false;
  for (float t : kLadder) {
    if (!placed && t >= c) {
      // A tolerance already on the ladder is not repeated: 2.0 gives the 8 standard steps, while
      // 1.0 goes between 0.79375 and 1.5875 and gives 9. One above 3.0 is added at the end.
      if (t != c) out[n++] = c;
      placed = true;
    }
    out[n++] = t;
  }
  if (!placed) out[n++] = c;
  return n;
}

// Tries three sources in turn: the rule extent, the extent of the items a second filter lets
// through, and the extent stored in the node. The next one is used only while the result is empty
// or no more than 0.005 in either direction. Mode 6 documents skip the filter, and a null node
// keeps the first answer.
void oneupextent(zdoc_tag* doc, zitemtree* node, zsize_tag* extent) {
  ruleextent(doc, node, extent);
  auto small = [](const zsize_tag& e) { return isempty(e) || e.xmax - e.xmin <= 0.005f || e.ymax - e.ymin <= 0.005f; };
  if (!small(*extent) || node == nullptr) return;
  if (!kind6(doc)) {
    zseldata filter;
    iinitseldata_impl(&filter);
    makerulefilter(&filter, 19, false);
    zitem* items = filtereditems(doc, node, &filter, &kIdentity);
    idelseldata_impl(&filter);
    const zsize_tag e = listextent(items);
    idelitemlist_impl(&items);
    if (!small(e)) {
      *extent = e;
      return;
    }
  }
  *extent = node->extent;
}

int designoutline(zdoc_tag* doc, int flags, bool mirrored, const ztransform_tag* placement, float tolerance,
                  zitem** out) {
  // A null document is passed on with a null root, and designoutlinein then reports the failure.
  return designoutlinein(doc, doc != nullptr ? doc->rootsection : nullptr, flags, mirrored, placement, tolerance,
                         out);
}

namespace {

// What one search gives besides the outline: the design's extent box in the
// placement (the rectangle that stands in when nothing is found), the area
// found, the placement, and whether a cut outline was looked for at all.
struct zoutlinefound {
  zsize_tag box{};
  float area = 0.0f;
  ztransform_tag placement{};
  bool searched = false;
  bool six = false;
};

// Leaves the outline in *out, or null. When the search comes up short it sets the UINPTH message.
// When the cuts span less than 5 in either direction no search is made and no such message is set,
// so callers have to test the pointer too. The box and the placement in found are filled in on
// every path.
void traceoutline(zdoc_tag* doc, zitemtree* root, int flags, bool mirrored, const ztransform_tag* placement,
                  float tolerance, zitem** out, zoutlinefound* found) {
  *out = nullptr;
  const bool with99 = (flags & kOutlineWith99) != 0;
  const bool six = kind6(doc);
  // Outline items of such a document lie over one another: the search runs
  // on a copy of all its items with the covered ones taken out.
  zitemtree* sixtree = nullptr;
  if (six) {
    zseldata all;
    iinitseldata_impl(&all);
    zitem* items = filtereditems(doc, root, &all, &kIdentity);
    idelseldata_impl(&all);
    zitemtree* content = items != nullptr ? treeadditems(doc, items, 0, nullptr) : nullptr;
    if (content != nullptr) {
      sixtree = newnamedtreenode("TEMP");
      ijointree_impl(content, sixtree);
      checkoverlapdefault(sixtree, sixtree, 0.05f);
      clearmsg();
      // From here on the search reads the temporary copy, which therefore has to live until the
      // last candidates have been taken from it.
      root = sixtree;
    }
  }
  zseldata filter;
  iinitseldata_impl(&filter);
  if (six) makeseltyperange(&filter, 1);
  else makerulefilter(&filter, 1, with99);
  zitem* cuts = filtereditems(doc, root, &filter, &kIdentity);
  zsize_tag e = listextent(cuts);
  idelitemlist_impl(&cuts);
  bool search = true;
  // Cuts this small cannot give an outline, so only a box to stand in for one is worked out.
  if (isempty(e) || e.xmax - e.xmin < 5.0f || e.ymax - e.ymin < 5.0f) {
    search = false;
    idelseldata_impl(&filter);
    iinitseldata_impl(&filter);
    if (six) makeseltyperange(&filter, 0);
    else makerulefilter(&filter, 199, with99);
    oneupextent(doc, root, &e);
    if (!isempty(e)) {
      // Too narrow a side is widened from its lower edge: x from 20 to 22 becomes 20 to 30. With
      // no extent at all, a box of 50 by 50 is used.
      if (e.xmax - e.xmin < 5.0f) e.xmax = e.xmin + 10.0f;
      if (e.ymax - e.ymin < 5.0f) e.ymax = e.ymin + 10.0f;
    } else {
      e = zsize_tag{0.0f, 50.0f, 0.0f, 50.0f};
    }
  }
  // The outline has to cover an eighth of the extent's box: for 100 by 80 that is an area of 1000.
  float target = (e.ymax - e.ymin) * (e.xmax - e.xmin) * 0.125f;
  ztransform_tag t = kIdentity;
  // The mirrored flag counts only when no placement is given; a placement has to contain its own
  // mirroring.
  if (placement != nullptr) t = *placement;
  else if (mirrored) t.m11 = -1.0f;
  // Worked out before the search, so that the rectangle is available when the search fails.
  found->box = transformedbox(e, t);
  found->placement = t;
  found->searched = search;
  found->six = six;
  zitem* outline = nullptr;
  float area = 0.0f;
  if (search) {
    zoutlinesearch s;
    s.target = target;
    s.build(doc, root, &filter, &t);
    float ladder[10];
    const int steps = outlineladder(tolerance, ladder);
    for (int i = 0; i < steps; ++i) s.tryoutline(ladder[i]);
    // The demand is halved after the ladder, from 1000 to 500 in the example of 100 by 80. An
    // outline between the two figures is accepted without widening the search, and the final test
    // uses the lower figure as well.
    s.target *= 0.5f;
    target = s.target;
    if (s.area < s.target) {
      clearmsg();
      zseldata all;
      iinitseldata_impl(&all);
      // The second round takes items of any kind the empty filter lets through, still within the
      // number range that outlinecandidates sets.
      s.build(doc, root, &all, &t);
      idelseldata_impl(&all);
      s.tryoutline(0.127f);
      s.tryoutline(1.5875f);
    }
    // The last resort is the largest loop the loop search finds, and it is used only when no
    // outline is left at all. One that exists but is too small goes on to the area test.
    if (s.outline == nullptr && s.candidates != nullptr) {
      clearmsg();
      zholesec* loops = treeloops(7, 0.005f, &s.candidates);
      if (loops != nullptr) {
        keeplargestloop(&loops);
        s.outline = loopstoitems(loops);
        s.area = s.outline != nullptr ? calcchainarea(s.outline) : 0.0f;
      }
    }
    outline = s.outline;
    area = s.area;
    // Ownership moves to the local pointer, since the destructor of s would otherwise delete the
    // outline at the end of this block.
    s.outline = nullptr;
  }
  idelseldata_impl(&filter);
  if (sixtree != nullptr) ideletetree_impl(&sixtree);
  // Recorded before the area test, so a rejected outline still reports its area.
  found->area = area;
  if (!search) return;
  if (area < target) {
    idelitemlist_impl(&outline);
    setmsg("UINPTH");
    return;
  }
  // Items that came in through the 99 option leave with type code 1, so the outline carries no 99
  // on its lines and Beziers.
  for (zitem* i = outline; i != nullptr; i = i->next)
    if (with99 && (i->type == ITEM_LINE || i->type == ITEM_BEZIER) && ashdr(i)->typecode == 99)
      ashdr(i)->typecode = 1;
  // Slivers and parts walked back over go.
  for (zitem** link = &outline; *link != nullptr;) {
    // Walking by the address of the link lets the first item be removed like any other. The link
    // advances only when nothing was removed, so neighbouring slivers are all seen.
    if ((*link)->type == ITEM_LINE && static_cast<zlineitem*>(*link)->geom.length < 0.005f) {
      zitem* gone = *link;
      *link = gone->next;
      gone->next = nullptr;
      ideleteitem_impl(&gone);
    } else {
      link = &(*link)->next;
    }
  }
  removeretraces(&outline);
  *out = outline;
}

zlineitem* sideline(float x0, float y0, float x1, float y1) {
  zlineitem* l = newlinexy(x0, y0, x1, y1);
  l->typecode = 1;
  l->pointage = 2;
  return l;
}

void freesides(zitem* sides[4]) {
  for (int k = 0; k < 4; ++k) idelitemlist_impl(&sides[k]);
}

}  // namespace

// The return value is 0 on both paths, so the outcome has to be read from *out and the message
// state.
int designoutlinein(zdoc_tag* doc, zitemtree* root, int flags, bool mirrored, const ztransform_tag* placement,
                    float tolerance, zitem** out) {
  *out = nullptr;
  if (doc == nullptr || root == nullptr) {
    setmsg("UINPTH");
    return 0;
  }
  zoutlinefound found;
  traceoutline(doc, root, flags, mirrored, placement, tolerance, out, &found);
  return 0;
}

// Frees the chains and bands only; area, extent and the wantvariants request stay as they are. The
// pointers must be null or owned when it is called, which also holds for a record's first use,
// because designoutlinerecord begins by clearing it.
void clearoutlinerecord(zoutlinerecord* r) {
  if (r == nullptr) return;
  freesides(r->sides);
  freesides(r->bleedsides);
  freesides(r->variantsides);
  freestripbands(&r->profiles[0]);
  freestripbands(&r->profiles[1]);
}

// Fills the record from a traced outline and returns 1, or from the rectangle of the extent and
// returns 0. Both answers leave usable sides, extent and profiles; only a null record returns 0
// with nothing done.
int designoutlinerecord(zdoc_tag* doc, int flags, bool mirrored, const ztransform_tag* placement, float tolerance,
                        zoutlinerecord* r) {
  if (r == nullptr) return 0;
  clearoutlinerecord(r);
  zitem* outline = nullptr;
  zoutlinefound found;
  if (doc != nullptr && doc->rootsection != nullptr) {
    traceoutline(doc, doc->rootsection, flags, mirrored, placement, tolerance, &outline, &found);
  } else {
    found.box = zsize_tag{0.0f, 50.0f, 0.0f, 50.0f};
    found.placement = kIdentity;
  }
  // The variants are completed from the traced outline in the design's own
  // coordinates; without one they keep their own shape.
  zitem* own = nullptr;
  if (r->wantvariants != 0 && outline != nullptr) {
    own = icopyitemlist_impl(outline, nullptr);
    // variantoutline works in design coordinates, so the copy is taken back through the inverse of
    // the placement before the two are merged.
    invtransitemlist(&found.placement, own);
  }
  r->flipped = mirrored ? 1 : 0;
  int answer = 1;
  // Both tests are needed: a failed search sets a message, while a design too small to search just
  // leaves a null outline.
  if (!msgok() || outline == nullptr) {
    clearmsg();
    answer = 0;
    idelitemlist_impl(&outline);
    // The rectangle of the extent stands in, counter-clockwise like a traced
    // outline.
    const zsize_tag& b = found.box;
    zlineitem* l1 = sideline(b.xmin, b.ymin, b.xmax, b.ymin);
    zlineitem* l2 = sideline(b.xmax, b.ymin, b.xmax, b.ymax);
    zlineitem* l3 = sideline(b.xmax, b.ymax, b.xmin, b.ymax);
    zlineitem* l4 = sideline(b.xmin, b.ymax, b.xmin, b.ymin);
    l1->next = l2;
    l2->next = l3;
    l3->next = l4;
    outline = l1;
  }
  // This is the area the search found, not that of the rectangle; it is 0 when no search was made.
  r->area = found.area;
  zsize_tag e = listextent(outline);
  r->extent[0] = e.xmin;
  r->extent[1] = e.xmax;
  r->extent[2] = e.ymin;
  r->extent[3] = e.ymax;
  zcoord_tag inside{};
  findinsidepointchain(outline, &inside);
  r->inside[0] = inside.x;
  r->inside[1] = inside.y;
  sidechains(outline, e, found.six, r->sides);
  idelitemlist_impl(&outline);
  r->profiles[1] = profilestrips(doc, r->sides[3]);
  r->profiles[0] = profilestrips(doc, r->sides[2]);
  if (r->wantvariants != 0) {
    for (int which = 0; which < 2; ++which) {
      zitem* v = variantoutline(doc, which);
      if (v == nullptr) continue;
      mergebleed(doc, own, &v);
      itransitemlist_impl(&found.placement, v);
      // A mirroring placement turns the direction round, and sidechains needs a counter-clockwise
      // chain to put each path on the right side.
      if (calcchainarea(v) < 0.0f) reverseitemlist(&v);
      sidechains(v, listextent(v), false, which == 0 ? r->bleedsides : r->variantsides);
      idelitemlist_impl(&v);
    }
    idelitemlist_impl(&own);
  }
  // Messages left by the optional variants must not make a finished record look failed.
  clearmsg();
  return answer;
}

// Returns 1 with a chain, or 0 with *out null. An outline that arrives together with a message is
// discarded, and the message stays for the caller.
int designoutlinechain(zdoc_tag* doc, float tolerance, zitem** out) {
  designoutline(doc, kOutlineWith99, false, nullptr, tolerance, out);
  if (*out != nullptr && msgok()) return 1;
  idelitemlist_impl(out);
  return 0;
}

namespace {

// Copies from the item on, wrapping at the end of the list, up to the stop
// item (not copied), as rule type 1 with second code 2.
zitem* copypath(zitem* list, zitem* from, const zitem* stop) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  zitem* item = from;
  // The stop test comes after the first copy, so equal from and stop items give the whole loop
  // instead of nothing. Both must belong to the list, or the walk would not end. In A, B, C, D,
  // going from C to B copies C, D, A.
  do {
    zitem* copy = icopyitem_impl(item);
    copy->next = nullptr;
    if (copy->type == ITEM_LINE) {
      static_cast<zlineitem*>(copy)->typecode = 1;
      static_cast<zlineitem*>(copy)->pointage = 2;
    }
    if (tail == nullptr) head = copy;
    else tail->next = copy;
    tail = copy;
    item = item->next != nullptr ? item->next : list;
  } while (item != stop);
  return head;
}

// Height halfway along the item: the mean of the ends for a straight line, the point at half the
// sweep for an arc. A half circle of radius 10 about the origin, starting at (10, 0) with positive
// sweep, gives 10.
float middley(const zgeomline& g) {
  if (g.radius <= 0.0f || g.sweep == 0.0f) return 0.5f * (g.starty + g.endy);
  const double a = std::atan2(static_cast<double>(g.starty) - g.centrey, static_cast<double>(g.startx) - g.centrex) +
                   0.5 * static_cast<double>(g.sweep);
  return static_cast<float>(g.centrey + g.radius * std::sin(a));
}

}  // namespace

void flattentops(zitem* chain) {
  // Levelling one item moves the ends of its neighbours, which can bring them within the limit as
  // well, so the chain is walked a second time.
  for (int pass = 0; pass < 2; ++pass) {
    zitem* prev = nullptr;
    for (zitem* item = chain; item != nullptr; prev = item, item = item->next) {
      zitem* following = item->next;
      // The first and last items are never levelled themselves, since levelling needs a line on
      // both sides to take up the shifted ends.
      if (prev == nullptr || following == nullptr) continue;
      if (item->type != ITEM_LINE || prev->type != ITEM_LINE || following->type != ITEM_LINE) continue;
      zgeomline& g = static_cast<zlineitem*>(item)->geom;
      const float mid = middley(g);
      const float top = std::max({g.starty, g.endy, mid});
      // Only an item whose start, end and middle all lie less than 2.0 below its highest point is
      // levelled. A line rising from 10 to 11.5 becomes level at 11.5, whereas one rising from 10
      // to 12 is left alone.
      if (top - g.starty >= 2.0f || top - g.endy >= 2.0f || top - mid >= 2.0f) continue;
      g.starty = g.endy = top;
      g.radius = -1.0f;
      g.sweep = 0.0f;
      zgeomline& p = static_cast<zlineitem*>(prev)->geom;
      zgeomline& n = static_cast<zlineitem*>(following)->geom;
      // The neighbours follow to the new height so that the chain stays connected, and all three
      // lengths are then out of date.
      p.endy = top;
      n.starty = top;
      calcgeomlength(&p);
      calcgeomlength(&g);
      calcgeomlength(&n);
    }
  }
}

// Cuts a counter-clockwise outline into four overlapping paths: out[0] from the top to the bottom
// along the left, out[1] from the bottom to the top along the right, out[2] from right to left
// along the top and out[3] from left to right along the bottom. The outline itself is only copied,
// and a null one gives four null chains.
void sidechains(const zitem* outline, const zsize_tag& extent, bool flatten, zitem* out[4]) {
  for (int k = 0; k < 4; ++k) out[k] = nullptr;
  if (outline == nullptr) return;
  zitem* tail = nullptr;
  zitem* list = icopyitemlist_impl(outline, &tail);
  // The extremes are looked for among item start points only, so large arcs are split first to
  // provide starts along their curve.
  splitlargearcs(list);
  zitem *left = nullptr, *bottom = nullptr, *top = nullptr, *right = nullptr;
  for (zitem* i = list; i != nullptr; i = i->next) {
    zcoord_tag p;
    itemstartpt(i, &p);
    zcoord_tag q;
    if (left == nullptr) {
      left = bottom = top = right = i;
      continue;
    }
    itemstartpt(left, &q);
    // The strict comparisons keep the earlier item when two starts are equally far out.
    if (p.x < q.x) left = i;
    itemstartpt(bottom, &q);
    if (p.y < q.y) bottom = i;
    itemstartpt(top, &q);
    if (p.y > q.y) top = i;
    itemstartpt(right, &q);
    if (p.x > q.x) right = i;
  }
  out[2] = copypath(list, right, left);
  out[3] = copypath(list, left, right);
  out[0] = copypath(list, top, bottom);
  out[1] = copypath(list, bottom, top);
  idelitemlist_impl(&list);
  // The turns bring the outer side of every path upwards and make it run from greater to smaller
  // x, so one routine serves all four. The left side, from ymax down to ymin, becomes a path whose
  // x falls from ymax to ymin.
  rotatelistorigin(out[0], -1.5707964f);
  rotatelistorigin(out[1], 1.5707964f);
  rotatelistorigin(out[3], 3.1415927f);
  monotonechain(&out[0], extent.ymax, extent.ymin);
  monotonechain(&out[1], -extent.ymin, -extent.ymax);
  monotonechain(&out[3], -extent.xmin, -extent.xmax);
  monotonechain(&out[2], extent.xmax, extent.xmin);
  // flattentops raises items in y, so it has to run while the outer sides still face upwards.
  if (flatten)
    for (int k = 0; k < 4; ++k) flattentops(out[k]);
  // These two go back by the opposite angles.
  rotatelistorigin(out[0], 1.5707964f);
  rotatelistorigin(out[1], -1.5707964f);
}

// Returns a new chain in design coordinates, or null when the chosen types hold no lines or form
// no loop. The caller owns the chain.
zitem* variantoutline(zdoc_tag* doc, int which) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zseldata filter;
  iinitseldata_impl(&filter);
  parsetypeset(&filter, which == 0 ? "0,7,1000.." : "0,16,1000..", which == 0 ? "11" : "212");
  zitem* found = filtereditems(doc, doc->rootsection, &filter, &kIdentity);
  idelseldata_impl(&filter);
  // Line items only.
  zitem* lines = nullptr;
  zitem* tail = nullptr;
  for (zitem* i = found; i != nullptr;) {
    zitem* following = i->next;
    // Each item is unlinked before it is sorted out, so deleting one that is not a line does not
    // take the rest of the list with it.
    i->next = nullptr;
    if (i->type == ITEM_LINE) {
      if (tail == nullptr) lines = i;
      else tail->next = i;
      tail = i;
    } else {
      idelitemlist_impl(&i);
    }
    i = following;
  }
  if (lines == nullptr) return nullptr;
  zitemtree* tree = nullptr;
  treeadditems(doc, lines, 0, &tree);
  if (tree == nullptr) return nullptr;
  zholesec* loops = treeloops(3, 0.01f, &tree);
  if (tree != nullptr) ideletetree_impl(&tree);
  return loops != nullptr ? loopstoitems(loops) : nullptr;
}

// A closed variant is only turned counter-clockwise. One that forms a single open piece, or has no
// outline to join, is left as it is. Several pieces are merged with the outline into one new
// chain. On every early return *variant is still valid.
void mergebleed(zdoc_tag* doc, const zitem* outline, zitem** variant) {
  if (variant == nullptr || *variant == nullptr) return;
  zcoord_tag first, last;
  chainends(*variant, &first, &last);
  if (std::fabs(first.x - last.x) <= 0.005f && std::fabs(first.y - last.y) <= 0.005f) {
    if (calcchainarea(*variant) < 0.0f) reverseitemlist(variant);
    return;
  }
  zitem* tail = nullptr;
  // The work is done on a copy, so the caller's chain survives until a merged result exists.
  zitem* copy = icopyitemlist_impl(*variant, &tail);
  zitemgroup* pieces = additemstosection(doc, copy, 0, 0.005f);
  if (pieces == nullptr || pieces->next == nullptr || outline == nullptr) {
    freeitemgroups(pieces);
    clearmsg();
    return;
  }
  // The type code of the first item is remembered, because the merged chain also takes in outline
  // items and is given this one code throughout.
  const int16_t rule = (*variant)->type == ITEM_LINE || (*variant)->type == ITEM_BEZIER ? ashdr(*variant)->typecode : 1;
  zitemtree* bleed = newnamedtreenode("BLEED");
  std::vector<zcoord_tag> inside;
  int k = 0;
  for (zitemgroup* g = pieces; g != nullptr; g = g->next) {
    zitem* items = g->items;
    g->items = nullptr;
    if (items == nullptr) continue;
    // An open piece is closed across its ends, so that it merges as a loop
    // (the ends of a bleed piece lie on the outline).
    zcoord_tag a, b;
    chainends(items, &a, &b);
    if (std::fabs(a.x - b.x) > 0.005f || std::fabs(a.y - b.y) > 0.005f) {
      zitem* end = items;
      while (end->next != nullptr) end = end->next;
      // Runs from the last end to the first start, so the closing line continues in the direction
      // of the piece.
      zlineitem* across = newlinexy(b.x, b.y, a.x, a.y);
      across->typecode = rule;
      end->next = across;
    }
    if (calcchainarea(items) < 0.0f) reverseitemlist(&items);
    zitemtree* tree = nullptr;
    treeadditems(doc, items, 0, &tree);
    if (tree == nullptr) continue;
    ++k;
    char name[16];
    std::snprintf(name, sizeof name, "S%d", k);
    zitemtree* section = newnamedtreenode(name);
    section->firstnum = section->lastnum = static_cast<int16_t>(100 * k);
    ijointree_impl(tree, section);
    // One interior point stands for the whole piece when the shrunk outlines are tested below.
    zcoord_tag point{};
    findinsidepointex(section, false, &point);
    inside.push_back(point);
    ijointree_impl(section, bleed);
  }
  freeitemgroups(pieces);
  // The outline shrunk until every piece reaches into it.
  zitemtree* chosen = nullptr;
  // The shrink goes 12.5, 10.5, 8.5 and so on down to 0.5. The first outline that still holds
  // every inside point is taken, so the pieces overlap it as deeply as these steps allow.
  for (float h = 12.5f; h > 0.0f && chosen == nullptr; h -= 2.0f) {
    zitem* t2 = nullptr;
    zitem* shrunk = icopyitemlist_impl(outline, &t2);
    offsetclosedchain(-h, 0, &shrunk);
    clearmsg();
    if (shrunk == nullptr) continue;
    zitemtree* tree = nullptr;
    treeadditems(doc, shrunk, 0, &tree);
    if (tree == nullptr) continue;
    bool all = true;
    for (const zcoord_tag& p : inside)
      if (pointinlooptest(p, tree, 0.005f) != 1) all = false;
    if (all) chosen = tree;
    else ideletetree_impl(&tree);
  }
  // When no shrunk outline holds all the points, the outline is merged at its full size.
  if (chosen == nullptr) {
    zitem* t2 = nullptr;
    treeadditems(doc, icopyitemlist_impl(outline, &t2), 0, &chosen);
  }
  if (chosen == nullptr) {
    ideletetree_impl(&bleed);
    clearmsg();
    return;
  }
  mergeitemtrees(0.01f, bleed, chosen);
  zitem* merged = gettreeitems(chosen, nullptr);
  zitem* t3 = nullptr;
  // The merged items are copied because their tree is deleted next.
  zitem* result = merged != nullptr ? icopyitemlist_impl(merged, &t3) : nullptr;
  ideletetree_impl(&chosen);
  clearmsg();
  if (result == nullptr) return;
  for (zitem* i = result; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) continue;
    ashdr(i)->typecode = rule;
    if (i->type == ITEM_LINE) static_cast<zlineitem*>(i)->pointage = 0;
  }
  idelitemlist_impl(variant);
  *variant = result;
}

// Replaces each arc by straight chords, in place in the chain; other items are moved over
// untouched. Each chord is a copy of the arc with new geometry, so it keeps the arc's other
// attributes.
void arcstochords(zitem** chain) {
  zitem* result = nullptr;
  zitem* tail = nullptr;
  for (zitem* item = *chain; item != nullptr;) {
    zitem* next = item->next;
    item->next = nullptr;
    if (!isarc(item)) {
      appenditemtail(item, &result, &tail);
      item = next;
      continue;
    }
    const zlineitem* arc = static_cast<const zlineitem*>(item);
    const zgeomline& g = arc->geom;
    // The count grows with the sweep and the square root of the radius: a quarter circle of radius
    // 100 gives 1.5708 * 1.5 * 10 = 23.56, rounded to 24. At 0 or 1 a single chord joins the ends.
    const int n = static_cast<int>(std::floor(std::fabs(g.sweep) * 1.5f * std::sqrt(g.radius) + 0.5f));
    std::vector<zcoord_tag> points;
    points.push_back({g.startx, g.starty});
    if (n > 1) {
      const double a0 = std::atan2(static_cast<double>(g.starty - g.centrey), static_cast<double>(g.startx - g.centrex));
      const double step = static_cast<double>(g.sweep) / n;
      const bool inscribed = g.sweep > 0.0f;
      // A positive sweep gets corners on the arc, so its chords lie within the circle. A negative
      // sweep gets corners moved out to r / cos(step / 2), half a step off the ends, so that its
      // sides touch the circle from outside. The first form has n - 1 corners and n chords, the
      // second n corners and n + 1 chords.
      const double r = inscribed ? g.radius : g.radius / std::cos(step / 2.0);
      const int corners = inscribed ? n - 1 : n;
      for (int k = 0; k < corners; ++k) {
        double a = inscribed ? a0 + (k + 1) * step : a0 + (k + 0.5) * step;
        // Corners near the top and bottom of the circle sit on them, so the
        // profile's extremes are exact.
        for (double quarter : {M_PI / 2.0, 3.0 * M_PI / 2.0}) {
          // remainder gives the signed shortest way round, so angles outside one turn compare
          // correctly. With a step of 0.1, a corner at 1.54 is 0.031 short of the quarter at 1.571
          // and moves onto it.
          double d = std::remainder(a - quarter, 2.0 * M_PI);
          if (std::fabs(d) < std::fabs(step) / 2.0) a -= d;
        }
        points.push_back({static_cast<float>(g.centrex + r * std::cos(a)), static_cast<float>(g.centrey + r * std::sin(a))});
      }
    }
    points.push_back({g.endx, g.endy});
    for (size_t k = 0; k + 1 < points.size(); ++k) {
      zlineitem* chord = static_cast<zlineitem*>(icopyitem_impl(item));
      chord->next = nullptr;
      makegeomline(&points[k], &points[k + 1], &chord->geom);
      appenditemtail(chord, &result, &tail);
    }
    ideleteitem_impl(&item);
    item = next;
  }
  *chain = result;
}

namespace {

// Copies of the lines, arcs and Beziers longer than 0.005 of the layers the
// print item prints, as a new tree; none when they hold none.
zitemtree* printitemrules(zdoc_tag* design, int printitem) {
  std::vector<uint16_t> layers;
  int count = 0;
  getprintitemoverlay(design, printitem, &layers, &count);
  clearmsg();
  zseldata all;
  iinitseldata_impl(&all);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  // Limited by both the reported count and the size of the vector; layer numbers not found in the
  // design are skipped.
  for (int k = 0; k < count && k < static_cast<int>(layers.size()); ++k) {
    zitemtree* layer = nullptr;
    finditembynum(design->rootsection, layers[static_cast<size_t>(k)], &layer);
    if (layer == nullptr) continue;
    zitem* items = filtereditems(design, layer, &all, &kIdentity);
    while (items != nullptr) {
      zitem* item = items;
      items = items->next;
      item->next = nullptr;
      if (item->type == ITEM_LINE && static_cast<zlineitem*>(item)->geom.length <= 0.005f) {
        ideleteitem_impl(&item);
        continue;
      }
      appenditemtail(item, &head, &tail);
    }
  }
  idelseldata_impl(&all);
  zitemtree* tree = nullptr;
  if (head != nullptr) treeadditems(design, head, 0, &tree);
  return tree;
}

}  // namespace

// A print item of 0 or less stands for the whole design. For others a temporary tree of the
// layers' rules is traced and deleted again. The caller owns the returned chain; null means that
// no outline was found.
zitem* printitemoutline(zdoc_tag* design, int printitem) {
  zitem* outline = nullptr;
  if (design == nullptr) return nullptr;
  if (printitem <= 0) {
    designoutlinechain(design, 0.0f, &outline);
    return outline;
  }
  zitemtree* rules = printitemrules(design, printitem);
  if (rules == nullptr) {
    setmsg("UINPTH");
    return nullptr;
  }
  designoutlinein(design, rules, kOutlineWith99, false, nullptr, 0.0f, &outline);
  ideletetree_impl(&rules);
  if (outline != nullptr && !msgok()) idelitemlist_impl(&outline);
  return outline;
}

// Returns one chain with the items of all the holes, one loop after the other, or null. The
// outline is only read, and a null one gives no holes.
zitem* printitemholes(zdoc_tag* design, int printitem, const zitem* outline) {
  if (design == nullptr || outline == nullptr) return nullptr;
  zitemtree* rules = nullptr;
  zitemtree* root = design->rootsection;
  if (printitem > 0) {
    rules = printitemrules(design, printitem);
    root = rules;
  }
  if (root == nullptr) return nullptr;
  zseldata filter;
  iinitseldata_impl(&filter);
  if (kind6(design)) makeseltyperange(&filter, 1);
  else makerulefilter(&filter, 1, true);
  zitem* cuts = outlinecandidates(design, root, &filter, &kIdentity);
  idelseldata_impl(&filter);
  if (rules != nullptr) ideletetree_impl(&rules);
  // Rule 99 cuts as the outline takes them.
  for (zitem* i = cuts; i != nullptr; i = i->next)
    if ((i->type == ITEM_LINE || i->type == ITEM_BEZIER) && ashdr(i)->typecode == 99) ashdr(i)->typecode = 1;
  zitemtree* tree = cuts != nullptr ? treeadditems(design, cuts, 0, nullptr) : nullptr;
  if (tree == nullptr) return nullptr;
  zholesec* loops = treeloops(7, 0.254f, &tree);
  if (tree != nullptr) ideletetree_impl(&tree);
  // Holes of the cuts' outer loops that lie inside the outline; a loop of
  // the outline itself, or one touching it, is no window of it.
  zitem* bounds = icopyitemlist_impl(outline, nullptr);
  zitemtree* around = bounds != nullptr ? treeadditems(design, bounds, 0, nullptr) : nullptr;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  while (loops != nullptr) {
    zholesec* r = loops;
    loops = r->next;
    r->next = nullptr;
    if (r->tree != nullptr) gettreeitems(r->tree, &r->items);
    bool inside = r->cls == 2 && r->depth == 2 && r->items != nullptr && around != nullptr;
    // The start and end of every item have to lie inside, so one end on the outline or beyond it
    // rejects the whole loop.
    for (const zitem* i = r->items; inside && i != nullptr; i = i->next) {
      zcoord_tag p{}, end{};
      itemends(i, &p, &end);
      inside = pointinloop(&p, around, 0.005f) == 1;
    }
    if (inside) {
      // The items move to the result, and the record's pointer is cleared before the record is
      // freed. Rejected records go through deleteloop with their items still attached.
      releasetree(&r->tree);
      zitem* last = r->items;
      while (last->next != nullptr) last = last->next;
      if (tail == nullptr) head = r->items;
      else tail->next = r->items;
      tail = last;
      r->items = nullptr;
      freeloop(&r);
    } else {
      deleteloop(&r);
    }
  }
  if (around != nullptr) ideletetree_impl(&around);
  clearmsg();
  return head;
}

void oneupoutline(zdoc_tag* design, zitem** outline, float figures[4]) {
  // All four figures stay 0 when there is no outline; otherwise they are xmin, xmax, ymin and
  // ymax.
  for (int i = 0; i < 4; ++i) figures[i] = 0.0f;
  *outline = printitemoutline(design, 0);
  if (*outline == nullptr) return;
  const zsize_tag e = listextent(*outline);
  figures[0] = e.xmin;
  figures[1] = e.xmax;
  figures[2] = e.ymin;
  figures[3] = e.ymax;
}

namespace {

// Never torn down: bands given back by a late destructor still find it, and
// the records it keeps stay reachable to the end.
std::vector<zstripband*>& bandpool() {
  static std::vector<zstripband*>& pool = *new std::vector<zstripband*>();
  return pool;
}

// A band from the pool still carries its old link, count and crossings, so it is reset before it
// gets its new bounds.
zstripband* newband(float y0, float y1) {
  zstripband* b;
  if (!bandpool().empty()) {
    b = bandpool().back();
    bandpool().pop_back();
    *b = zstripband{};
  } else {
    b = new zstripband{};
  }
  b->y0 = y0;
  b->y1 = y1;
  return b;
}

// Closes the narrowest gap between two neighbouring spans by dropping the
// crossings on either side of it.
void mergeclosestcrossing(zstripband* band) {
  int best = -1;
  float gap = 0.0f;
  // Crossings pair up into spans, so the gaps lie between an odd index and the next even one. For
  // spans 0 to 10, 12 to 20 and 50 to 60 the gap of 2 is the narrowest; dropping 10 and 12 leaves
  // 0 to 20 and 50 to 60.
  for (int i = 2; i + 1 < band->count; i += 2) {
    const float g = band->at0[i] - band->at1[i - 1];
    if (best < 0 || g < gap) {
      best = i;
      gap = g;
    }
  }
  if (best < 0) return;
  for (int k = best - 1; k + 2 < band->count; ++k) {
    band->at0[k] = band->at0[k + 2];
    band->at1[k] = band->at1[k + 2];
  }
  band->count = static_cast<int16_t>(band->count - 2);
}

void addcrossing(zstripband* band, float a, float b) {
  // A full band gives up its narrowest gap to make room for the new crossing, so the arrays are
  // never overrun, at the cost of detail. If no gap can be closed, the new crossing is dropped.
  if (band->count >= kBandCrossings) mergeclosestcrossing(band);
  if (band->count >= kBandCrossings) return;
  band->at0[band->count] = a;
  band->at1[band->count] = b;
  ++band->count;
}

// The crossing of one item with the band: where it passes y0 and y1, its
// end x values when it is under 0.005 high.
void crossing(const zstripband* band, const zcoord_tag& s, const zcoord_tag& e, float* a, float* b) {
  const float lo = std::fmin(s.y, e.y), hi = std::fmax(s.y, e.y);
  // Interpolating over so small a height would divide by almost nothing. A higher item is
  // interpolated: from (0, 0) to (10, 20), a band from 5 to 10 is crossed at x 2.5 and 5.
  if (hi - lo < 0.005f) {
    *a = s.x;
    *b = e.x;
    return;
  }
  *a = s.x + (e.x - s.x) * (band->y0 - s.y) / (e.y - s.y);
  *b = s.x + (e.x - s.x) * (band->y1 - s.y) / (e.y - s.y);
}

// A band's spans closed at the chain's ends: the first x before a first
// crossing that runs downwards, the last x after an odd count.
void finishband(zstripband* band, bool downwards, float firstx, float lastx) {
  // A first crossing that runs downwards means the chain began above this band, so the span is
  // already open at the chain's start. With a single crossing at 30 and a first x of 0, the span
  // becomes 0 to 30.
  if (downwards && band->count > 0) {
    if (band->count >= kBandCrossings) mergeclosestcrossing(band);
    for (int k = band->count; k > 0; --k) {
      band->at0[k] = band->at0[k - 1];
      band->at1[k] = band->at1[k - 1];
    }
    band->at0[0] = band->at1[0] = firstx;
    ++band->count;
  }
  // Checked after the insertion, which itself changes whether the count is odd. Every band leaves
  // with whole spans.
  if (band->count % 2 == 1) addcrossing(band, lastx, lastx);
}

}  // namespace

// Returns a list of bands from the bottom up, each with its x spans, or null for a null or empty
// chain. The first band reaches 10 below the lowest point and runs from the chain's first x to its
// last. The chain is only copied, and the bands go back through freestripbands.
zstripband* profilestrips(zdoc_tag* doc, const zitem* chain) {
  if (chain == nullptr) return nullptr;
  // Outlines of such documents are stepped, not drawn: a band's spans get
  // upright edges that hold all the design has within the band.
  const bool upright = doc != nullptr && kind6(doc);
  zitem* copy = icopyitemlist_impl(chain, nullptr);
  arcstochords(&copy);
  // sidechains makes its paths from right to left; reversed, the crossings are met from left to
  // right.
  reverseitemlist(&copy);
  std::vector<std::pair<zcoord_tag, zcoord_tag>> items;
  for (const zitem* i = copy; i != nullptr; i = i->next)
    items.push_back({itemstartpoint(i), [&] {
                       zcoord_tag e;
                       itemendpt(i, &e);
                       return e;
                     }()});
  idelitemlist_impl(&copy);
  if (items.empty()) return nullptr;
  std::vector<float> ys;
  ys.push_back(items.front().first.y);
  for (const auto& seg : items) ys.push_back(seg.second.y);
  std::sort(ys.begin(), ys.end());
  std::vector<float> kept;
  // Heights less than 0.005 above the last one kept are dropped, so no band is too thin: 0, 0.003,
  // 5 and 20 give bands 0 to 5 and 5 to 20.
  for (float y : ys)
    if (kept.empty() || y - kept.back() >= 0.005f) kept.push_back(y);
  const float firstx = items.front().first.x;
  const float lastx = items.back().second.x;
  zstripband* head = newband(kept.front() - 10.0f, kept.front());
  head->at0[0] = head->at1[0] = firstx;
  head->at0[1] = head->at1[1] = lastx;
  head->count = 2;
  zstripband* tail = head;
  std::vector<zstripband*> bands;
  for (size_t k = 0; k + 1 < kept.size(); ++k) {
    zstripband* band = newband(kept[k], kept[k + 1]);
    bands.push_back(band);
    tail->next = band;
    tail = band;
  }
  // Each item, in chain order, adds its crossing to the bands it spans (its
  // lower end at most 0.005 above the band's bottom, its upper end at most
  // 0.005 below its top): found by their bounds, not by walking them all.
  std::vector<int8_t> seen(bands.size(), 0), down(bands.size(), 0);
  for (const auto& seg : items) {
    const float lo = std::fmin(seg.first.y, seg.second.y), hi = std::fmax(seg.first.y, seg.second.y);
    // With heights 0, 5 and 20 kept, an item from 0 to 5 starts at the first band and stops at the
    // second, whose top is above the item. A level item at 5 adds to neither.
    size_t k = static_cast<size_t>(std::lower_bound(kept.begin(), kept.end(), lo - 0.005f) - kept.begin());
    for (; k < bands.size(); ++k) {
      zstripband* band = bands[k];
      if (band->y1 > hi + 0.005f) break;
      float a, b;
      crossing(band, seg.first, seg.second, &a, &b);
      // Only the first crossing in chain order sets the direction, since it alone tells whether
      // the band was entered with a span already open.
      if (seen[k] == 0) {
        seen[k] = 1;
        down[k] = seg.second.y < seg.first.y ? 1 : 0;
      }
      if (upright) {
        // A span opens at an even crossing and closes at an odd one, counted
        // with the chain's start that a downward first crossing puts first.
        const bool opens = (band->count + down[k]) % 2 == 0;
        // An opening edge moves to the smaller x and a closing one to the greater. Crossings at
        // 2.5 and 5 become 2.5 twice when opening and 5 twice when closing.
        a = b = opens ? std::fmin(a, b) : std::fmax(a, b);
      }
      addcrossing(band, a, b);
    }
  }
  // The spans can be closed only after every item has added its crossings, because the missing
  // ends depend on the final counts.
  for (size_t k = 0; k < bands.size(); ++k) finishband(bands[k], down[k] != 0, firstx, lastx);
  return head;
}

// Puts the bands into the pool instead of deleting them and leaves the table null, so a second
// call does nothing. Pointers to single bands must not be kept, since newband hands the same
// records out again.
void freestripbands(zstripband** table) {
  for (zstripband* b = *table; b != nullptr;) {
    zstripband* next = b->next;
    bandpool().push_back(b);
    b = next;
  }
  *table = nullptr;
}

namespace {

// The outline placed, reversed when asked, and cut to its path from the
// item of least start x to the item of greatest start x (walking forward,
// wrapping at the end), as a tree.
// The placement followed, with swap, by the exchange of x and y.
ztransform_tag swapped(const ztransform_tag& t, bool swap) {
  // The rows of the matrix change places together with the two offsets, so a shift by (3, 7)
  // becomes one by (7, 3). The exchange also reverses the sign of the determinant, which
  // outlinegap tests.
  return swap ? ztransform_tag{t.ty, t.tx, t.m21, t.m22, t.m11, t.m12} : t;
}

zitemtree* placedpath(zdoc_tag* doc, const zitem* outline, const ztransform_tag& m, bool reverse) {
  zitem* copy = icopyitemlist_impl(outline, nullptr);
  itransitemlist_impl(&m, copy);
  if (reverse) reverseitemlist(&copy);
  std::vector<zitem*> items;
  for (zitem* i = copy; i != nullptr; i = i->next) items.push_back(i);
  if (items.empty()) return nullptr;
  size_t lo = 0, hi = 0;
  for (size_t k = 0; k < items.size(); ++k) {
    const float x = itemstartpoint(items[k]).x;
    if (x < itemstartpoint(items[lo]).x) lo = k;
    if (x > itemstartpoint(items[hi]).x) hi = k;
  }
  zitem* head = nullptr;
  zitem* tail = nullptr;
  // The item of greatest start x is left out, because its start is already the end of the path.
  // When all starts have the same x, both indices agree and the result is null.
  for (size_t k = lo; k != hi; k = (k + 1) % items.size()) {
    zitem* c = icopyitem_impl(items[k]);
    c->next = nullptr;
    appenditemtail(c, &head, &tail);
  }
  idelitemlist_impl(&copy);
  zitemtree* tree = nullptr;
  if (head != nullptr) treeadditems(doc, head, 0, &tree);
  return tree;
}

}  // namespace

// Returns the vertical gap between two placements of one outline, or the horizontal one with swap,
// as x and y are then exchanged. The value 1e11 means that there is nothing to compare: an
// argument is null, a path is missing or the two do not overlap in x.
float outlinegap(zdoc_tag* doc, const zitem* outline, const ztransform_tag* a, const ztransform_tag* b, bool swap) {
  if (outline == nullptr || a == nullptr || b == nullptr) return 1e11f;
  // The placed copies run the same way round: the first's upper side and
  // the second's lower side are the paths from left to right.
  const ztransform_tag ma = swapped(*a, swap), mb = swapped(*b, swap);
  // For a counter-clockwise outline a positive determinant keeps the direction, and left to right
  // is then the lower side. The first copy is reversed in that case to give its upper side; the
  // second is reversed only when mirrored, to give its lower side.
  zitemtree* lower = placedpath(doc, outline, ma, ma.m11 * ma.m22 - ma.m12 * ma.m21 > 0.0f);
  zitemtree* upper = placedpath(doc, outline, mb, mb.m11 * mb.m22 - mb.m12 * mb.m21 < 0.0f);
  float gap = 1e11f;
  if (lower != nullptr && upper != nullptr &&
      std::fmax(lower->extent.xmin, upper->extent.xmin) < std::fmin(lower->extent.xmax, upper->extent.xmax))
    gap = profileverticalgap(doc, lower, upper, false);
  if (lower != nullptr) ideletetree_impl(&lower);
  if (upper != nullptr) ideletetree_impl(&upper);
  return gap;
}
