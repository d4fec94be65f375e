#include "core/fold/facelines.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/fold/displaydata.h"
#include "core/fold/foldscene.h"
#include "core/fold/unfolded.h"
#include "core/geom/arcsplit.h"
#include "core/geom/chaingroups.h"
#include "core/geom/chainhelpers.h"
#include "core/geom/chainpos.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/segmentarcs.h"
#include "core/mfg/loops.h"
#include "core/mfg/overlaps.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

namespace {

constexpr float kClosed = 0.005f;   // ends this close make a closed chain
constexpr float kJoin = 0.025f;     // open ends this close are joined
constexpr float kLoopTolerance = 0.01f;
constexpr int16_t kCutRule = 1;
constexpr int16_t kPartCutRule = 261;
// Item number that carries a part-cut line through the grouping as a cut
// (lines of a face are numbered again when they are laid out).
constexpr uint16_t kPartCutMark = 0xFFFE;

bool drawn(const zitem* i) { return i != nullptr && (i->type == ITEM_LINE || i->type == ITEM_BEZIER); }

int16_t& ruleof(zitem* i) { return static_cast<zitemhdr*>(i)->typecode; }

void setgroupends(zitemgroup* g) {
  g->startPt = g->endPt = zcoord_tag{0.0f, 0.0f};
  if (g->items == nullptr) return;
  zitem* last = nullptr;
  lastitem(g->items, &last);
  itemstartpt(g->items, &g->startPt);
  itemendpt(last, &g->endPt);
}

// Items of the list covered by the other list's items are taken out.
void dropcovered(zitem** list, const zitem* by, float tolerance) {
  if (*list == nullptr || by == nullptr) return;
  zdoc_tag* doc = getcurdoc();
  zitemtree* tree = nullptr;
  treeadditems(doc, *list, 0, &tree);
  *list = nullptr;
  if (tree == nullptr) return;
  zitem* tail = nullptr;
  zitemtree* other = nullptr;
  treeadditems(doc, icopyitemlist_impl(by, &tail), 0, &other);
  if (other != nullptr) checkoverlapdefault(tree, other, tolerance);
  ideletetree_impl(&other);
  *list = gettreeitems(tree, nullptr);
  releasetree(&tree);
}

// The face's outline items (its outer loop and its holes, each a closed
// run) formed into loops again: the largest loop is the outline, run
// counter-clockwise; the loops inside it are its holes, run clockwise; loops
// outside it go. An outline with a run that does not close is left alone.
void reformfaceloops(zfoldface* face) {
  std::vector<zitem*> runs = outlineruns(&face->outlineitems);
  bool open = false;
  size_t outer = 0;
  float largest = -1.0f;
  for (size_t k = 0; k < runs.size(); ++k) {
    zcoord_tag s{}, e{};
    zitem* last = nullptr;
    lastitem(runs[k], &last);
    itemstartpt(runs[k], &s);
    itemendpt(last, &e);
    open = open || !(pointdistance(s, e) < kLoopTolerance);
    const float a = std::fabs(calcchainarea(runs[k]));
    if (a > largest) {
      largest = a;
      outer = k;
    }
  }
  if (runs.empty()) return;
  zitem* head = nullptr;
  if (open) {
    for (zitem* r : runs) iappitemlist_impl(r, &head);
    face->outlineitems = head;
    return;
  }
  if (calcchainarea(runs[outer]) < 0.0f) reverseitemlist(&runs[outer]);
  std::vector<char> inside(runs.size(), 0);
  for (size_t k = 0; k < runs.size(); ++k) {
    zcoord_tag m{};
    pointalongchain(runs[k], listlength(runs[k]) * 0.5f, &m);
    inside[k] = k != outer && pointinsidechain(runs[outer], m) ? 1 : 0;
  }
  head = runs[outer];
  for (size_t k = 0; k < runs.size(); ++k) {
    if (k == outer) continue;
    if (!inside[k]) {
      idelitemlist_impl(&runs[k]);
      continue;
    }
    if (calcchainarea(runs[k]) > 0.0f) reverseitemlist(&runs[k]);
    iappitemlist_impl(runs[k], &head);
  }
  face->outlineitems = head;
  int num = 100;
  for (zitem* it = head; it != nullptr; it = it->next)
    if (it->type != ITEM_SECEND) static_cast<zitemhdr*>(it)->itemnum = static_cast<uint16_t>(num < 30000 ? num++ : num);
}

}  // namespace

std::vector<zitem*> outlineruns(zitem** list) {
  std::vector<zitem*> runs;
  zitem* i = *list;
  *list = nullptr;
  while (i != nullptr) {
    zitem* first = i;
    zcoord_tag s{};
    itemstartpt(first, &s);
    zitem* last = first;
    for (;;) {
      zcoord_tag e{};
      itemendpt(last, &e);
      if (pointdistance(e, s) < kLoopTolerance || last->next == nullptr) break;
      last = last->next;
    }
    i = last->next;
    last->next = nullptr;
    runs.push_back(first);
  }
  return runs;
}

zitemgroup* takeclosedchains(zitemgroup** groups) {
  zitemgroup* closed = nullptr;
  zitemgroup* g = *groups;
  while (g != nullptr) {
    zitemgroup* next = g->next;
    setgroupends(g);
    if (pointdistance(g->startPt, g->endPt) < kClosed) {
      unlinkitemgroup(g, groups);
      appenditemgroup(g, &closed);
    }
    g = next;
  }
  return closed;
}

void joinopenchains(zitemgroup** groups, zitemgroup** closed) {
  zitemgroup* done = nullptr;
  for (zitemgroup* g = *groups; g != nullptr; g = g->next) setgroupends(g);
  bool changed = true;
  while (changed) {
    changed = false;
    zitemgroup* g = *groups;
    while (g != nullptr) {
      if (pointdistance(g->startPt, g->endPt) < kJoin) {
        zitemgroup* next = g->next;
        unlinkitemgroup(g, groups);
        appenditemgroup(g, &done);
        changed = true;
        g = next;
        continue;
      }
      int near = 0;
      float best = kJoin;
      zitemgroup* with = nullptr;
      bool turn = false;
      for (zitemgroup* h = *groups; h != nullptr; h = h->next) {
        if (h == g) continue;
        const float d1 = pointdistance(g->endPt, h->startPt);
        const float d2 = pointdistance(g->endPt, h->endPt);
        if (d1 < kJoin) ++near;
        if (d2 < kJoin) ++near;
        if (d1 < best) {
          best = d1;
          with = h;
          turn = false;
        }
        if (d2 < best) {
          best = d2;
          with = h;
          turn = true;
        }
      }
      if (near <= 1 && with != nullptr) {
        unlinkitemgroup(with, groups);
        if (turn) reverseitemlist(&with->items);
        iappitemlist_impl(with->items, &g->items);
        with->items = nullptr;
        freeitemgroup(&with);
        setgroupends(g);
        changed = true;
        continue;  // the grown chain is looked at again at once
      }
      g = g->next;
    }
  }
  dropshortchains(&done, kJoin);
  dropshortchains(groups, kJoin);
  // The joints of a chain that closed within the join distance are closed.
  for (zitemgroup* g = done; g != nullptr; g = g->next)
    for (zitem* i = g->items; i != nullptr; i = i->next) {
      zitem* after = i->next != nullptr ? i->next : g->items;
      if (after == i) continue;
      zcoord_tag e{};
      itemendpt(i, &e);
      setitemend(2, &e, after);
    }
  while (done != nullptr) {
    zitemgroup* g = done;
    done = g->next;
    g->next = nullptr;
    appenditemgroup(g, closed);
  }
}

void dropshortchains(zitemgroup** groups, float minimum) {
  zitemgroup* g = *groups;
  while (g != nullptr) {
    zitemgroup* next = g->next;
    if (listlength(g->items) < minimum) {
      unlinkitemgroup(g, groups);
      idelitemlist_impl(&g->items);
      freeitemgroup(&g);
    }
    g = next;
  }
}

bool droplinesonoutline(const zfolddesign* design, const zitem* outline, zitem** list) {
  if (list == nullptr || *list == nullptr || outline == nullptr) return false;
  const float reach = (design != nullptr ? design->caliper() : 0.0f) * 0.1f + 0.1f;
  zdoc_tag* doc = getcurdoc();
  bool any = false;
  zitem** slot = list;
  while (*slot != nullptr) {
    zitem* i = *slot;
    bool on = false;
    zcurvepoint mid{};
    if (drawn(i) && pointtangentatdist(doc, i, itemlength(i) * 0.5f, &mid)) {
      float fraction = 0.0f;
      zcoord_tag nearest{};
      const zcoord_tag m{mid.x, mid.y};
      const zitem* o = nearestchainitem(const_cast<zitem*>(outline), m, &fraction, &nearest);
      zcurvepoint there{};
      if (o != nullptr && pointdistance(m, nearest) < reach &&
          pointtangentatdist(doc, o, fraction * itemlength(o), &there))
        on = std::fabs(mid.tx * there.tx + mid.ty * there.ty) > 0.99f;
    }
    if (on) {
      *slot = i->next;
      i->next = nullptr;
      ideleteitem_impl(&i);
      any = true;
    } else {
      slot = &i->next;
    }
  }
  return any;
}

void mergefacelines(zdoc_tag* doc, zfolddesign* design, zfoldface* face) {
  if (face == nullptr) return;
  zcurrentdoc current(doc);
  zitem* lines = face->insidelines;
  face->insidelines = nullptr;
  if (lines != nullptr) {
    splitlargearcs(lines);
    droplinesonoutline(design, face->outlineitems, &lines);
    dropcovered(&lines, face->outlineitems, 0.005f);
    closeoutlinegaps(face->outlineitems, 0.015f);
  }
  // Cut and part-cut lines are chained together; the part cuts go through
  // as cuts and get their rule back afterwards.
  zitem* cuts = extractitemsbyrule(kCutRule, &lines);
  zitem* partcuts = extractitemsbyrule(kPartCutRule, &lines);
  for (zitem* i = cuts; i != nullptr; i = i->next) static_cast<zitemhdr*>(i)->itemnum = 0;
  for (zitem* i = partcuts; i != nullptr; i = i->next) {
    ruleof(i) = kCutRule;
    static_cast<zitemhdr*>(i)->itemnum = kPartCutMark;
  }
  iappitemlist_impl(partcuts, &cuts);
  zitem* rest = lines;
  if (rest != nullptr && rest->next != nullptr) checkitemlistoverlap(0.005f, &rest);
  zitemgroup* open = cuts != nullptr ? groupitemchains(getcurdoc(), &cuts, 0, 0.0f, kClosed) : nullptr;
  if (cuts != nullptr) {
    // The grouping failed: the cuts stay lines of the face.
    iappitemlist_impl(cuts, &rest);
    cuts = nullptr;
  }
  for (zitemgroup* g = open; g != nullptr; g = g->next)
    for (zitem* i = g->items; i != nullptr; i = i->next)
      if (static_cast<zitemhdr*>(i)->itemnum == kPartCutMark) {
        static_cast<zitemhdr*>(i)->itemnum = 0;
        ruleof(i) = kPartCutRule;
      }
  for (zitem* i = rest; i != nullptr; i = i->next)
    if (i->type != ITEM_SECEND && static_cast<zitemhdr*>(i)->itemnum == kPartCutMark) {
      static_cast<zitemhdr*>(i)->itemnum = 0;
      ruleof(i) = kPartCutRule;
    }
  zitemgroup* closed = takeclosedchains(&open);
  joinopenchains(&open, &closed);
  zitem* keep = mergeitemgroups(&open);
  zitem* loops = mergeitemgroups(&closed);
  iappitemlist_impl(rest, &keep);
  if (loops != nullptr || face->multiloop == 2) {
    if (loops != nullptr) {
      dropcovered(&loops, face->outlineitems, 0.005f);
      iappitemlist_impl(loops, &face->outlineitems);
    }
    reformfaceloops(face);
    face->multiloop = 2;
  }
  if (keep != nullptr && keep->next != nullptr) checkitemlistoverlap(0.01f, &keep);
  if (keep != nullptr) segmentarcs(&keep, design != nullptr && design->nofolds != 0 ? -1.0f : 0.0f, 0.5f);
  face->insidelines = keep;
}

namespace {

bool chainalong(const zitemgroup* g, zitem* outline) {
  bool along = g->items != nullptr;
  for (const zitem* i = g->items; i != nullptr && along; i = i->next) {
    zcoord_tag m{}, q{};
    igetmidpt_impl(i, &m);
    float pos = 0.0f;
    along = nearestitem(outline, m, &q, &pos) != nullptr && pointdistance(m, q) < 0.2f;
  }
  return along;
}

// The lines (taken) without the chains whose every item has its midpoint
// within 0.2 of the outline. The chaining works on a copy: it reorders and
// turns items, and drops what is neither a line nor a curve, so the lines
// stay as drawn when no chain goes (or the chaining fails).
zitem* prunedalong(zitem* lines, zitem* outline) {
  zitem* copy = icopyitemlist_impl(lines, nullptr);
  zitemgroup* groups = groupitemchains(nullptr, &copy, 0, 0.0f, 0.005f);
  idelitemlist_impl(&copy);
  bool dropped = false;
  for (zitemgroup* g = groups; g != nullptr && !dropped; g = g->next) {
    dropped = chainalong(g, outline);
  }
  if (!dropped) {
    freeitemgroups(groups);
    return lines;
  }
  // Items the chaining does not take (texts and the like) are kept as they are.
  zitem* kept = nullptr;
  zitem* tail = nullptr;
  while (lines != nullptr) {
    zitem* i = lines;
    lines = i->next;
    i->next = nullptr;
    if (i->type == ITEM_LINE || i->type == ITEM_BEZIER)
      ideleteitem_impl(&i);
    else
      appenditemtail(i, &kept, &tail);
  }
  for (zitemgroup* g = groups; g != nullptr; g = g->next) {
    if (chainalong(g, outline)) continue;
    while (g->items != nullptr) {
      zitem* i = g->items;
      g->items = i->next;
      i->next = nullptr;
      appenditemtail(i, &kept, &tail);
    }
  }
  freeitemgroups(groups);
  return kept;
}

}  // namespace

void prunefacelines(zfoldface* face) {
  if (face == nullptr || face->insidelines == nullptr) return;
  zitem* lines = face->insidelines;
  face->insidelines = nullptr;
  face->insidelines = prunedalong(lines, face->outlineitems);
}

void thinfacelines(zfoldface* face) {
  if (face == nullptr || countlist(face->insidelines) < kManyFaceLines) return;
  // Run by run: a run goes on while an item starts where the one before
  // ended, and each run is pruned on its own.
  zitem* lines = face->insidelines;
  face->insidelines = nullptr;
  zitem* kept = nullptr;
  zitem* keptail = nullptr;
  while (lines != nullptr) {
    zitem* run = lines;
    zitem* last = lines;
    while (last->next != nullptr) {
      // Only lines and curves have ends to run on from.
      const auto drawn = [](const zitem* i) { return i->type == ITEM_LINE || i->type == ITEM_BEZIER; };
      if (!drawn(last) || !drawn(last->next)) break;
      zcoord_tag s{}, e{}, ns{}, ne{};
      itemends(last, &s, &e);
      itemends(last->next, &ns, &ne);
      if (!(std::fabs(ns.x - e.x) < 0.005f && std::fabs(ns.y - e.y) < 0.005f)) break;
      last = last->next;
    }
    lines = last->next;
    last->next = nullptr;
    for (zitem* i = prunedalong(run, face->outlineitems); i != nullptr;) {
      zitem* n = i->next;
      i->next = nullptr;
      appenditemtail(i, &kept, &keptail);
      i = n;
    }
  }
  face->insidelines = kept;
}
