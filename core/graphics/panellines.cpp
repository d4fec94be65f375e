/*
 * Builds working copies of the cuts and fold lines that separate the panels of a flat design, and
 * walks them to find the closed outline around a point. Building runs in order: the outer outline
 * is formed, ispanelline sorts the searched leaves against it, and fold lines are then lengthened
 * so that they reach their neighbours. The resulting tree belongs to the caller, who passes it to
 * panelloopatpoint; that shoots a ray to the right, follows the lines from the crossing and tries
 * wider gaps as needed. Failures are read from the message code in the shared gwork, so helpers
 * save, clear or restore it around their calls.
 */
#include "core/graphics/panellines.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/fold/foldlinetypes.h"
#include "core/geom/bezierexpand.h"
#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/listhelpers.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/followpath.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/selectionlists.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/seltext.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/ruletypes.h"

// Must stay in ascending order: panelloopatpoint takes the first gap that gives a usable chain,
// and then tries the wider ones from the end backwards. Its limit of 1.5 falls between 0.79375 and
// 1.5875.
const float kPanelGaps[kPanelGapCount] = {0.005f, 0.0127f, 0.127f, 0.79375f, 1.5875f, 2.0f, 2.5f, 3.0f};

namespace {

constexpr float kHalfPi = 1.5707963f;

// Guards the message code for one scope. The guarded calls start with a clear code, and the
// destructor puts the caller's six bytes back, so a failure inside neither reaches the caller nor
// wipes out a message already pending.
struct zkeepmsg {
  char saved[6];
  zkeepmsg() {
    std::memcpy(saved, gwork->messagecode, 6);
    clearmsg();
  }
  ~zkeepmsg() { std::memcpy(gwork->messagecode, saved, 6); }
};

// The bound of 1e9 also rejects coordinates that are finite but too large for useful float
// arithmetic.
bool finitegeom(const zgeomline& g) {
  return std::isfinite(g.startx) && std::isfinite(g.starty) && std::isfinite(g.endx) && std::isfinite(g.endy) &&
         std::isfinite(g.length) && std::isfinite(g.radius) && std::fabs(g.startx) < 1e9f &&
         std::fabs(g.starty) < 1e9f && std::fabs(g.endx) < 1e9f && std::fabs(g.endy) < 1e9f;
}

// Leaves of a tree in tree order.
template <class F>
void eachleaf(zitemtree* node, F&& visit) {
  // Uses its own stack instead of recursion, so a deep tree cannot exhaust the call stack. The
  // stack holds nodes still to be visited, so a visitor must not unlink or free nodes; callers
  // collect leaves and change the tree afterwards.
  if (node == nullptr) return;
  std::vector<zitemtree*> work{node};
  while (!work.empty()) {
    zitemtree* n = work.back();
    work.pop_back();
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr) visit(n);
      continue;
    }
    // Right goes on first so that left is popped first, which gives tree order.
    if (n->right != nullptr) work.push_back(n->right);
    if (n->left != nullptr) work.push_back(n->left);
  }
}

// The section node above a leaf.
const zitemtree* sectionof(const zitemtree* leaf) {
  const zitemtree* n = leaf != nullptr ? leaf->parent : nullptr;
  while (n != nullptr && n->header == nullptr) n = n->parent;
  return n;
}

// Code 1 is a cut without a lookup. Codes 41 to 79 depend on the document's rule type, and a code
// with no rule type there is not a cut. All other codes, such as 2 or 80, are refused at once.
bool cutlike(zdoc_tag* doc, int code) {
  if (code == 1) return true;
  if (code < 41 || code > 79) return false;
  const zruletype* r = findruletype(doc, code);
  if (r == nullptr) return false;
  return r->gentype == 1 || r->kind == 12 || r->kind == 16;
}

}  // namespace

void panellinefilter(zdoc_tag*, const zview_tag* view, zseldata* out) {
  iinitseldata_impl(out);
  categorytypefilter(out, 0);
  if (view != nullptr) copyselblockkind(&view->viewfilter, out, SELK_ITEMS);
}

void addoverlayfiltertypes(zseldata* filter) {
  for (int code : {85, 213}) addselrange(filter, SELK_GENTYPES, code);
  for (int cls : {10, 14, 15, 18}) addselrange(filter, SELK_CLASSES, cls);
}

// Only the midpoint is tested, so a line that merely touches the loop with its ends does not
// count. With no loops the answer is false, which makes ispanelline accept every cut with finite
// geometry.
bool isonoutline(const zholesec* loops, const zitem* item) {
  if (item == nullptr || item->type != ITEM_LINE) return false;
  zcoord_tag mid{};
  igetmidpt_impl(item, &mid);
  zsize_tag box{};
  itemlistextent(item, &box);
  for (const zholesec* l = loops; l != nullptr; l = l->next) {
    zsize_tag e{};
    loopextent(l, &e);
    // Loops whose box lies more than 0.005 away from the item's box cannot pass the distance test,
    // so the costlier measurement is skipped.
    if (e.xmin > box.xmax + 0.005f || e.xmax < box.xmin - 0.005f || e.ymin > box.ymax + 0.005f ||
        e.ymax < box.ymin - 0.005f)
      continue;
    if (idistfromlines_impl(mid, l->items) <= 0.005f) return true;
  }
  return false;
}

int foldlineclass(zdoc_tag* doc, const zitemtree* node, const zitem* item) {
  bool hasangle = false;
  float angle = 0.0f;
  return foldlineclass(doc, node, item, &hasangle, &angle);
}

int foldlineclass(zdoc_tag* doc, const zitemtree* node, const zitem* item, bool* hasangle, float* angle) {
  *hasangle = false;
  *angle = 0.0f;
  // Without a section there are no fold lists to consult, so the class comes from the rule type
  // alone: 2 for a cut, 0 for anything else.
  if (doc == nullptr || node == nullptr) return cutlike(doc, ashdr(const_cast<zitem*>(item))->typecode) ? 2 : 0;
  zkeepmsg keep;
  int type = 0;
  getfoldlineproperty(doc, node, item, &type, hasangle, angle);
  return type;
}

// A cut away from the outline always bounds a panel. A cut on the outline does so only with class
// 0, 2 or 4, so one listed as class 1, 3 or 5 is left out. Any other line needs class 0 or 4;
// class 2 does not help it.
bool ispanelline(zdoc_tag* doc, const zitemtree* node, const zholesec* outline, const zitem* item) {
  if (item == nullptr) return false;
  if (item->type == ITEM_LINE && !finitegeom(asline(item)->geom)) return false;
  const int code = ashdr(const_cast<zitem*>(item))->typecode;
  const bool cut = cutlike(doc, code);
  const bool onoutline = cut && item->type == ITEM_LINE && isonoutline(outline, item);
  if (cut && !onoutline) return true;
  const int cls = foldlineclass(doc, node, item);
  return cls == 0 || cls == 4 || (onoutline && cls == 2);
}

bool designoutline(zdoc_tag* doc, zitemtree* main, const zseldata* filter, zholesec** loops) {
  *loops = nullptr;
  // Callers here ignore the result and go by the loops, which stay null on every failing path.
  if (doc == nullptr || main == nullptr || doc->foldmodel != nullptr) return false;
  zenviron env;
  initenviron(doc, main, &env);
  zseldata all;
  iinitseldata_impl(&all);
  zkeepmsg keep;
  zitem* chain = selectionoutline(&env, filter != nullptr ? filter : &all, 0.005f);
  if (chain == nullptr) return false;
  // The chain's lines all become rule 1, whatever they were in the design. The new loop then holds
  // the chain, and the caller releases both with deletelooplist.
  for (zitem* i = chain; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) asline(i)->typecode = 1;
  newloop(loops);
  (*loops)->items = chain;
  (*loops)->cls = 1;
  return true;
}

float panelcreasereach(zdoc_tag* doc) {
  float reach = 0.0f;
  {
    zkeepmsg keep;
    if (doc != nullptr && varexists(doc, "FOLDA.EXTCR")) reach = getlengthvarbyname(doc, "FOLDA.EXTCR");
  }
  // Written as a negated comparison so that NaN is caught along with zero. A negative value passes
  // through unchanged, and extendcreases then does nothing: -2 switches the lengthening off.
  if (!(std::fabs(reach) > 0.0f) || !std::isfinite(reach)) reach = 1.5875f;
  return reach;
}

// Changes the copies in place and never the tree, so every crease is measured against the
// unextended lines and the order of the copies does not matter.
void extendcreases(zitemtree* tree, zitem* copies, float reach) {
  if (tree == nullptr || reach <= 0.0f) return;
  for (zitem* c = copies; c != nullptr; c = c->next) {
    if (c->type != ITEM_LINE) continue;
    zgeomline& g = asline(c)->geom;
    // Arcs have no single direction to extend along, and a length near zero would spoil the
    // division that gives the unit direction.
    if (g.radius > 0.0f || g.length < 0.005f || !finitegeom(g)) continue;
    const float ux = (g.endx - g.startx) / g.length, uy = (g.endy - g.starty) / g.length;
    for (int end = 0; end < 2; ++end) {
      const zcoord_tag p = end == 0 ? zcoord_tag{g.startx, g.starty} : zcoord_tag{g.endx, g.endy};
      const float dx = end == 0 ? -ux : ux, dy = end == 0 ? -uy : uy;
      zlineitem* ray = newlinexy(p.x, p.y, p.x + dx * reach, p.y + dy * reach);
      float best = 1e30f;
      bool touches = false;
      zsearch* state = nullptr;
      startnearsearchin(nullptr, tree, ray, 0.005f, nullptr, &state);
      zitem* it = nullptr;
      while (nextnearitem(&state, &it) != nullptr && it != nullptr) {
        if (it->type != ITEM_LINE) continue;
        const zgeomline& o = asline(it)->geom;
        // The crease's own leaf (lying along the copy) does not stop it.
        if (pointnearitem({o.startx, o.starty}, c, 0.005f) && pointnearitem({o.endx, o.endy}, c, 0.005f)) continue;
        // An end that already meets another line is finished; going on would push the crease
        // through that line to the next one.
        if (pointnearitem(p, it, 0.005f)) {
          touches = true;
          break;
        }
        int16_t count = 0;
        intentry e[kMaxIntEntries];
        intitems(ray, it, 0.005f, &count, e);
        for (int k = 0; k < count && k < kMaxIntEntries; ++k) {
          // Projects the hit onto the unit direction, giving its distance beyond the end. For a
          // crease from (0,0) to (10,0) and a line at x = 11, the right end gets d = 1 and moves
          // to (11,0). Hits within 0.005 or behind the end are ignored.
          const float d = (e[k].x - p.x) * dx + (e[k].y - p.y) * dy;
          if (d > 0.005f && d < best) best = d;
        }
      }
      if (state != nullptr) endsearch(&state);
      zitem* r = ray;
      ideleteitem_impl(&r);
      // With no hit, best is still 1e30, so this test also leaves an end alone when nothing lies
      // within reach.
      if (touches || best > reach + 0.005f) continue;
      const zcoord_tag q{p.x + dx * best, p.y + dy * best};
      if (end == 0) {
        g.startx = q.x;
        g.starty = q.y;
      } else {
        g.endx = q.x;
        g.endy = q.y;
      }
      calcgeomlength(&g);
    }
  }
}

void extendpanelcreases(zdoc_tag* doc, zitemtree* tree) {
  if (tree == nullptr) return;
  const float reach = panelcreasereach(doc);
  std::vector<zitemtree*> folds;
  zitem* copies = nullptr;
  zitem* tail = nullptr;
  // Leaves and copies are collected in step: the k-th copy belongs to folds[k]. The loop below
  // relies on this, so neither may be skipped or reordered alone.
  eachleaf(tree, [&](zitemtree* leaf) {
    zitem* i = leaf->item;
    if (i->type != ITEM_LINE || (isfoldtype(asline(i)->typecode) & 1) == 0) return;
    folds.push_back(leaf);
    appenditemtail(icopyitem_impl(i), &copies, &tail);
  });
  extendcreases(tree, copies, reach);
  // Each lengthened copy hands its geometry to every fold line of the tree
  // whose midpoint lies on it: the one it was made from, and pieces of the
  // same crease that it now runs over.
  size_t k = 0;
  for (zitem* c = copies; c != nullptr; c = c->next, ++k) {
    const zgeomline& g = asline(c)->geom;
    // A copy equal to its fold's present geometry has nothing to hand over.
    if (std::memcmp(&asline(folds[k]->item)->geom, &g, sizeof g) == 0) continue;
    for (zitemtree* leaf : folds) {
      zlineitem* fold = asline(leaf->item);
      zcoord_tag mid{};
      igetmidpt_impl(fold, &mid);
      zcoord_tag foot{};
      float pos = 0.0f, dist = 1e10f;
      if (projpointitem(mid, c, &foot, &pos, &dist) && std::fabs(dist) < 0.01f) {
        // Only the geometry is replaced; the fold keeps its own rule type and number. Pieces of
        // one crease may therefore end up lying on top of each other at full length.
        fold->geom = g;
        // The nodes above must follow the longer line, since later searches start from the tree
        // and raycrossright reads its extent.
        updateancestors(leaf);
      }
    }
  }
  idelitemlist_impl(&copies);
}

zitemtree* buildpanellinetree(zdoc_tag* doc, const zseldata* filter, bool replacebeziers) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zholesec* outline = nullptr;
  designoutline(doc, doc->rootsection, filter, &outline);
  zenviron env;
  initenviron(doc, doc->rootsection, &env);
  zsearch* state = nullptr;
  startsearch(&env, filter, nullptr, 0, &identitytrans, nullptr, 2, &state);
  zitemtree* tree = nullptr;
  if (msgok() && state != nullptr) treefromsearch(&state, 0, &tree, nullptr);
  if (state != nullptr) endsearch(&state);
  if (tree != nullptr) {
    // Drop what does not bound panels; Beziers give way to their pieces
    // when asked.
    std::vector<zitemtree*> drop;
    // Leaves are only noted during the walk and changed after it, because eachleaf still holds
    // pointers into the tree.
    std::vector<zitemtree*> beziers;
    eachleaf(tree, [&](zitemtree* leaf) {
      zitem* i = leaf->item;
      if ((i->type != ITEM_LINE && i->type != ITEM_BEZIER) || !ispanelline(doc, sectionof(leaf), outline, i))
        drop.push_back(leaf);
      else if (i->type == ITEM_BEZIER && replacebeziers)
        beziers.push_back(leaf);
    });
    int next = 29000;
    for (zitemtree* leaf : beziers) {
      zitemtree* section = const_cast<zitemtree*>(sectionof(leaf));
      zitem* pieces = icopyitem_impl(leaf->item);
      expandbeziers(doc, &pieces);
      while (pieces != nullptr && section != nullptr) {
        zitem* p = pieces;
        pieces = pieces->next;
        p->next = nullptr;
        if (p->type != ITEM_LINE) {
          ideleteitem_impl(&p);
          continue;
        }
        // Pieces get the numbers 29000 to 29999 in turn; from the 1001st piece on, all share
        // 30000.
        asline(p)->itemnum = static_cast<uint16_t>(next < 30000 ? next++ : next);
        additemnode(doc, p, section, nullptr);
      }
      // Still holds pieces only when the leaf has no section above it; otherwise the loop has
      // emptied the list, each piece having gone to the tree or been deleted.
      idelitemlist_impl(&pieces);
      drop.push_back(leaf);
    }
    for (zitemtree* leaf : drop) {
      unlinktreenode(leaf);
      zitemtree* l = leaf;
      freeleafnode(&l);
    }
    if (tree->header != nullptr) std::memset(tree->header->name, ' ', 10);
    // Callers get none instead of a tree without lines.
    if (tree->left == nullptr && tree->right == nullptr) ideletetree_impl(&tree);
  }
  deletelooplist(&outline);
  // Runs after the unwanted leaves are gone, so that a crease is lengthened only to lines that
  // bound panels.
  if (tree != nullptr) extendpanelcreases(doc, tree);
  return tree;
}

zitem* panellinelist(zdoc_tag* doc, const zseldata* filter) {
  zitemtree* tree = nullptr;
  if (doc == nullptr) return nullptr;
  // The list is the tree's lines without the crease extension.
  zholesec* outline = nullptr;
  designoutline(doc, doc->rootsection, filter, &outline);
  zenviron env;
  initenviron(doc, doc->rootsection, &env);
  zsearch* state = nullptr;
  startsearch(&env, filter, nullptr, 0, &identitytrans, nullptr, 2, &state);
  if (msgok() && state != nullptr) treefromsearch(&state, 0, &tree, nullptr);
  if (state != nullptr) endsearch(&state);
  zitem* list = nullptr;
  zitem* tail = nullptr;
  eachleaf(tree, [&](zitemtree* leaf) {
    zitem* i = leaf->item;
    if ((i->type != ITEM_LINE && i->type != ITEM_BEZIER) || !ispanelline(doc, sectionof(leaf), outline, i)) return;
    zitem* c = icopyitem_impl(i);
    // Expansion can turn one copy into a list, so the pieces are detached and appended one at a
    // time to keep the tail right.
    if (c->type == ITEM_BEZIER) expandbeziers(doc, &c);
    while (c != nullptr) {
      zitem* p = c;
      c = c->next;
      p->next = nullptr;
      appenditemtail(p, &list, &tail);
    }
  });
  ideletetree_impl(&tree);
  deletelooplist(&outline);
  return list;
}

void raycrossright(zcoord_tag* point, zitemtree* tree) {
  if (tree == nullptr) return;
  const float far = tree->extent.xmax + 1.0f;
  const float x0 = point->x;
  zcoord_tag best{far, point->y};
  if (far > x0) {
    zlineitem* ray = newlinexy(x0, point->y, far, point->y);
    zsearch* state = nullptr;
    startnearsearchin(nullptr, tree, ray, 0.005f, nullptr, &state);
    zitem* it = nullptr;
    while (nextnearitem(&state, &it) != nullptr && it != nullptr) {
      if (it->type != ITEM_LINE && it->type != ITEM_BEZIER) continue;
      int16_t count = 0;
      intentry e[kMaxIntEntries];
      intitems(ray, it, 0.005f, &count, e);
      // The margin of 0.015 keeps a repeated call from finding the line it already stands on. From
      // x = 5 with crossings at 5.01 and 8, the point moves to 8.
      if (count > 0 && e[0].x > x0 + 0.015f && e[0].x < best.x) best = {e[0].x, e[0].y};
    }
    if (state != nullptr) endsearch(&state);
    zitem* r = ray;
    ideleteitem_impl(&r);
  }
  *point = best;
}

namespace {

// Walks from s back to s, setting out straight up. As s lies to the right of the wanted point,
// this heads counter-clockwise around it. A failed walk returns none and clears the message, so
// the caller can go on to the next gap.
zitem* followfrom(zitemtree* tree, zcoord_tag s, float gap) {
  zenviron env;
  initenviron(nullptr, tree, &env);
  zseldata all;
  iinitseldata_impl(&all);
  zcoord_tag a = s, b = s;
  zitem* chain = followpath(env, &all, &a, kHalfPi, &b, 0, 0, gap);
  if (!msgok()) {
    clearmsg();
    idelitemlist_impl(&chain);
  }
  return chain;
}

// Tests against a copy, because building the loop tree takes over the list it is given. Only
// result 1 counts as inside; a chain that forms no tree gets 3 and so fails.
bool insidechain(const zitem* chain, zcoord_tag p) {
  zitem* copy = icopyitemlist_impl(chain, nullptr);
  zitemtree* t = nullptr;
  buildlooptree(&copy, &t);
  const int r = t != nullptr ? pointinlooptest(p, t, 0.005f) : 3;
  if (t != nullptr) ideletetree_impl(&t);
  else idelitemlist_impl(&copy);
  return r == 1;
}

}  // namespace

zitem* panelloopatpoint(zitemtree* tree, zcoord_tag point) {
  if (tree == nullptr || !std::isfinite(point.x) || !std::isfinite(point.y)) return nullptr;
  zcoord_tag s = point;
  zitem* chain = nullptr;
  int found = -1;
  // Each round goes on from the previous crossing. This gets past a cutout or stray line that lies
  // between the point and the real edge of its panel.
  for (int crossing = 0; crossing < 3 && chain == nullptr; ++crossing) {
    raycrossright(&s, tree);
    for (int k = 0; k < kPanelGapCount; ++k) {
      zitem* c = followfrom(tree, s, kPanelGaps[k]);
      // Rejects walks that run out and back along the same lines and enclose almost nothing: a
      // length of 100 needs an area above 0.5.
      if (c != nullptr && std::fabs(calcchainarea(c)) > 0.005f * listlength(c)) {
        chain = c;
        found = k;
        break;
      }
      idelitemlist_impl(&c);
    }
    // A closed chain may be a neighbouring shape that the ray met first; dropping it sets chain to
    // null and lets the next crossing be tried.
    if (chain != nullptr && !insidechain(chain, point)) idelitemlist_impl(&chain);
  }
  if (chain == nullptr) return nullptr;
  if (kPanelGaps[found] < 1.5f) {
    // A wider gap may close a smaller face that the fine walk ran around.
    for (int k = kPanelGapCount - 1; k > found; --k) {
      zitem* c = followfrom(tree, s, kPanelGaps[k]);
      if (c == nullptr) continue;
      const float a1 = calcchainarea(chain), a2 = calcchainarea(c);
      // The wider walk wins only if it is clearly smaller, not a sliver, and still around the
      // point. Against an area of 100, one of 60 with length 32 passes, being below 98 and above
      // 6.4; one of 99 is dropped.
      if (a2 < 0.98f * a1 && std::fabs(a2) > 0.2f * listlength(c) && insidechain(c, point)) {
        idelitemlist_impl(&chain);
        chain = c;
      } else {
        idelitemlist_impl(&c);
      }
      // The widest gap that yields any chain decides, whether that chain was kept or not; narrower
      // gaps are tried only after walks that gave none.
      break;
    }
  }
  removeretraces(&chain);
  // Removing retraced parts can use up the whole chain, hence the new null test.
  if (chain != nullptr) mergeandclose(&chain, 0.005f, 0);
  if (!msgok()) clearmsg();
  return chain;
}

void dropthinloop(zitem** list) {
  if (list == nullptr || *list == nullptr) return;
  zcoord_tag a{}, b{};
  chainends(*list, &a, &b);
  const bool closed = std::fabs(a.x - b.x) <= 0.005f && std::fabs(a.y - b.y) <= 0.005f;
  // The area is compared with the length, so the limit grows with the loop. A strip of 20 by 0.5
  // has area 10 against 1.23 and stays; one of 20 by 0.05 has 1.0 against 1.203 and is freed. An
  // open list is freed whatever its area.
  if (closed && std::fabs(calcchainarea(*list)) >= 0.03f * listlength(*list)) return;
  idelitemlist_impl(list);
}
