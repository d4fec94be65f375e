// Chain utilities, closed paths and design areas.
#include "core/mfg/chainutils.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/mergechains.h"
#include "core/geom/listhelpers.h"
#include "core/geom/points.h"
#include "core/graphics/printitems.h"
#include "core/lang/message.h"
#include "core/mfg/chainsplit.h"
#include "core/mfg/crossings.h"
#include "core/mfg/layout.h"
#include "core/mfg/loops.h"
#include "core/mfg/overlaps.h"
#include "core/model/chainselect.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/undorecords.h"
#include "core/style/rulequeries.h"
#include "korvid/context.h"

namespace {

constexpr ztransform_tag kIdentity{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
constexpr float kPi = 3.14159265f;

int16_t codeof(const zitem* i) { return static_cast<const zitemhdr*>(i)->typecode; }

zitem* lastof(zitem* list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

// The chain turned to start at the item (which is in it).
void startat(zitem** chain, zitem* item) {
  if (*chain == item || item == nullptr) return;
  zitem* p = *chain;
  while (p != nullptr && p->next != item) p = p->next;
  if (p == nullptr) return;
  // A B C D turned to C becomes C D A B. The items still follow end to start only if the chain is
  // closed.
  p->next = nullptr;
  lastof(item)->next = *chain;
  *chain = item;
}

}  // namespace

// Works on lines and arcs; a Bezier gives false, as do a line of no length and a point at an arc's
// centre. The position runs from the item's start in its own direction and is not held to the
// item, so callers must compare it with the length.
bool projectonitem(const zitem* item, zcoord_tag p, float* pos, float* dist, zcoord_tag* foot) {
  if (item->type != ITEM_LINE) return false;
  const zgeomline& g = asline(item)->geom;
  if (g.radius < 0) {
    const double dx = g.endx - g.startx, dy = g.endy - g.starty;
    const double l = std::hypot(dx, dy);
    if (l <= 0) return false;
    const double ux = dx / l, uy = dy / l;
    const double t = (p.x - g.startx) * ux + (p.y - g.starty) * uy;
    *pos = static_cast<float>(t);
    *dist = static_cast<float>(std::fabs((p.x - g.startx) * uy - (p.y - g.starty) * ux));
    *foot = {static_cast<float>(g.startx + t * ux), static_cast<float>(g.starty + t * uy)};
    return true;
  }
  const double rx = p.x - g.centrex, ry = p.y - g.centrey;
  const double r = std::hypot(rx, ry);
  if (r <= 0 || g.radius <= 0) return false;
  const double a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
  double rel = std::atan2(ry, rx) - a0;
  // The angle is taken within one turn from the start, in the direction of the sweep. A point just
  // behind the start therefore gets a position near the full circumference, not a small negative
  // one: at radius 2, 0.1 radian behind gives about 6.18 times 2, or 12.37.
  if (g.sweep >= 0) {
    while (rel < -1e-6) rel += 2 * kPi;
  } else {
    while (rel > 1e-6) rel -= 2 * kPi;
    rel = -rel;
  }
  *pos = static_cast<float>(rel * g.radius);
  *dist = static_cast<float>(std::fabs(r - g.radius));
  *foot = {static_cast<float>(g.centrex + rx / r * g.radius), static_cast<float>(g.centrey + ry / r * g.radius)};
  return true;
}

namespace {

// The item ends at the foot; a copy after it takes the rest.
void splitat(zitem* item, zcoord_tag foot, float pos) {
  zitem* rest = icopyitem_impl(item);
  zgeomline& a = asline(item)->geom;
  zgeomline& b = asline(rest)->geom;
  const float total = a.length;
  a.endx = b.startx = foot.x;
  a.endy = b.starty = foot.y;
  a.length = pos;
  b.length = total - pos;
  if (a.radius >= 0 && total > 0) {
    const float sweep = a.sweep;
    // The sweep is shared by length: cut at 1 of a length of 4, a sweep of 1.2 becomes 0.3 and
    // 0.9.
    a.sweep = sweep * pos / total;
    b.sweep = sweep - a.sweep;
  }
  rest->next = item->next;
  item->next = rest;
}

// A result of path following is kept when it encloses some area.
bool enclosing(zitem** path) {
  if (*path == nullptr) return false;
  // The bar grows with the length: a 10 by 10 square has area 100 against 0.4 and stays, while a
  // walk out and back along one rule has area near 0 and is freed.
  if (std::fabs(calcchainarea(*path)) >= 0.01f * listlength(*path)) return true;
  idelitemlist_impl(path);
  return false;
}

zitem* followquiet(zenviron* env, const zseldata* filter, zcoord_tag point, float gap) {
  zitem* path = followpath(env, filter, point, kPi / 2, point, 0, 1, gap);
  // A message left by path following counts as failure even if a path came back; it is cleared so
  // that the next try starts without one.
  if (!msgok()) {
    clearmsg();
    idelitemlist_impl(&path);
  }
  return path;
}

// Tried in this order, which is not by size. The first gap that gives a usable path ends the
// search, so the order can decide which path is found.
constexpr float kGaps[4] = {0.127f, 1.5875f, 0.79375f, 0.0127f};

}  // namespace

// Makes one try with the given gap and, unlike findclosedpath, does not check that the path
// encloses an area. A null tree means the root section.
zitem* followpathquiet(zdoc_tag* doc, zitemtree* tree, zcoord_tag point, const zseldata* filter, float gap) {
  if (doc == nullptr) return nullptr;
  zenviron env;
  initenviron(doc, tree != nullptr ? tree : doc->rootsection, &env);
  zseldata all;
  iinitseldata_impl(&all);
  zitem* path = followquiet(&env, filter != nullptr ? filter : &all, point, gap);
  idelseldata_impl(&all);
  return path;
}

bool isfolditem(zdoc_tag* doc, const zitem* item) {
  if (item == nullptr || (item->type != ITEM_LINE && item->type != ITEM_BEZIER)) return false;
  int code = codeof(item);
  if (code >= 41 && code <= 79) code = generictypeofcode(doc, code);
  return isfoldtype(code) != 0;
}

// The chain should be closed, as its start is moved. Modes 1 and 2 first turn it to the longest
// item, the earlier one on a tie; then the first item of the code is brought to the front. If the
// code does not occur, found is false and the turn to the longest item stays.
void rotatechain(int code, zitem** chain, int mode, bool* found) {
  if (found != nullptr) *found = false;
  if (chain == nullptr || *chain == nullptr) return;
  if (mode == 1 || mode == 2) {
    // A Bezier counts by its measured length, a line or arc by its own.
    auto stored = [](const zitem* i) { return i->type == ITEM_LINE ? asline(i)->geom.length : itemlength(i); };
    zitem* longest = *chain;
    for (zitem* i = *chain; i != nullptr; i = i->next)
      if (stored(i) > stored(longest)) longest = i;
    startat(chain, longest);
  }
  zitem* first = nullptr;
  for (zitem* i = *chain; i != nullptr && first == nullptr; i = i->next)
    if (codeof(i) == code) first = i;
  if (found != nullptr) *found = first != nullptr;
  if (first == nullptr) return;
  if (first != *chain) {
    startat(chain, first);
    return;
  }
  // Mode 2 keeps the longest item in front when it has the code, even in the middle of a run.
  if (mode == 2) return;
  zitem* differing = nullptr;
  for (zitem* i = *chain; i != nullptr; i = i->next)
    if (codeof(i) != code) differing = i;
  // The head's run may begin at the end of the list, just after the last differing item: codes 1 1
  // 2 1 with code 1 become 1 1 1 2. If the last item differs, the run already starts at the head.
  if (differing == nullptr || differing->next == nullptr) return;
  startat(chain, differing->next);
}

// Gives the item after which the chain divides at the point, splitting one only when the point
// falls inside it. Null means that no line or arc passes within 0.01 of the point; Beziers are
// passed over.
zitem* splitchainat(zitem* chain, zcoord_tag point) {
  zitem* previous = nullptr;
  for (zitem* i = chain; i != nullptr; previous = i, i = i->next) {
    float pos = 0, dist = 0;
    zcoord_tag foot{};
    if (!projectonitem(i, point, &pos, &dist, &foot)) continue;
    const float length = asline(i)->geom.length;
    if (!(dist < 0.01f) || pos < -0.005f || pos > length + 0.005f) continue;
    if (pos >= length - 0.005f) return i;
    // The very start of the chain is its closing joint, so the last item is the one before it.
    if (pos < 0.005f) return previous != nullptr ? previous : lastof(chain);
    splitat(i, foot, pos);
    return i;
  }
  return nullptr;
}

// Positions count along the list, with Beziers left out of both the candidates and the running
// length. Without a line or arc the result is false and the outputs stay untouched.
bool nearestfeet(zcoord_tag p, const zitem* list, zcoord_tag* nearest, zcoord_tag* second, float* nearestpos,
                 float* secondpos) {
  struct zfoot {
    zcoord_tag at;
    float pos, dist;
  };
  std::vector<zfoot> feet;
  float before = 0.0f;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = asline(i)->geom;
    float pos = 0.0f, dist = 0.0f;
    zcoord_tag foot{};
    const zcoord_tag s{g.startx, g.starty}, e{g.endx, g.endy};
    if (g.length <= 0.0f || !projectonitem(i, p, &pos, &dist, &foot)) {
      foot = s;
      pos = 0.0f;
    } else if (pos < 0.0f || pos > g.length) {
      // Beyond the item: its nearer end.
      const bool atstart = pointdistance(p, s) <= pointdistance(p, e);
      foot = atstart ? s : e;
      pos = atstart ? 0.0f : g.length;
    }
    feet.push_back({foot, before + pos, pointdistance(p, foot)});
    before += g.length;
  }
  if (feet.empty()) return false;
  std::stable_sort(feet.begin(), feet.end(), [](const zfoot& a, const zfoot& b) { return a.dist < b.dist; });
  if (feet.size() > 4) feet.resize(4);
  const zfoot& first = feet.front();
  const zfoot* other = &first;
  // Of the feet as near as the first within 0.005, the one farthest from it becomes the second. A
  // point midway between two parallel rules gets a foot on each; at a corner, where both feet
  // coincide, or with no rival, second equals nearest.
  for (size_t k = 1; k < feet.size(); ++k)
    if (feet[k].dist <= first.dist + 0.005f && pointdistance(feet[k].at, first.at) > pointdistance(other->at, first.at))
      other = &feet[k];
  if (nearest != nullptr) *nearest = first.at;
  if (second != nullptr) *second = other->at;
  if (nearestpos != nullptr) *nearestpos = first.pos;
  if (secondpos != nullptr) *secondpos = other->pos;
  return true;
}

// A closed path that begins in the middle of a side has its first and last items in line but at
// opposite ends of the list. Moving the last ones to the front makes them neighbours, which the
// merging after this call relies on.
void rotatecollinear(zitem** chain) {
  if (chain == nullptr || *chain == nullptr || (*chain)->next == nullptr) return;
  // Held fixed as a stop: once it is the last item, the items after it have all been moved and the
  // loop would otherwise go round for good.
  zitem* second = (*chain)->next;
  for (;;) {
    zitem* first = *chain;
    zitem* last = lastof(first);
    if (last == second || last == first) return;
    const zgeomline& a = asline(first)->geom;
    const zgeomline& b = asline(last)->geom;
    const double cross = (a.endx - a.startx) * (b.endy - b.starty) - (a.endy - a.starty) * (b.endx - b.startx);
    // For straight items the cross product divided by the first length is the sideways drift of
    // the last item, so a drift up to 0.005 counts as in line. Comparing radii keeps a straight
    // item from pairing with an arc.
    if (std::fabs(cross) > 0.005 * a.length || std::fabs(a.radius - b.radius) > 0.005f) return;
    zitem* p = first;
    while (p->next != last) p = p->next;
    p->next = nullptr;
    last->next = first;
    *chain = last;
  }
}

void resetlooptypes(zholesec* loops) {
  for (zholesec* r = loops; r != nullptr; r = r->next) {
    zitem* items = r->items;
    if (items == nullptr && r->tree != nullptr) continue;
    setlisttypekeep99(items, 0, 14, true);
  }
}

// Works in two stages: path following on the tree as it stands, gap by gap until a path encloses
// an area, then on a temporary tree of the rules split at their crossings. The caller owns the
// result. Null comes with the message UINPTH, except when there is no document.
zitem* findclosedpath(zdoc_tag* doc, zitemtree* tree, zcoord_tag point, const zseldata* filter) {
  if (doc == nullptr) return nullptr;
  zenviron env;
  initenviron(doc, tree != nullptr ? tree : doc->rootsection, &env);
  zseldata all;
  iinitseldata_impl(&all);
  const zseldata* use = filter != nullptr ? filter : &all;
  zitem* path = nullptr;
  for (float gap : kGaps) {
    path = followquiet(&env, use, point, gap);
    if (enclosing(&path)) break;
  }
  if (path == nullptr && env.node != nullptr) {
    // The rules again, split where they cross and overlap.
    zseldata rules;
    parsetypeset(&rules, "0..2,100..", "1..16");
    zitem* items = filtereditems(doc, env.node, &rules, &kIdentity);
    idelseldata_impl(&rules);
    clearmsg();
    zitemtree* temp = nullptr;
    if (items != nullptr) treeadditems(doc, items, 0, &temp);
    if (temp != nullptr) {
      // The splitting is done on the temporary tree, so the document's own rules stay whole.
      checkoverlapdefault(temp, temp, 0.015f);
      clearmsg();
      zenviron tenv;
      initenviron(doc, temp, &tenv);
      for (float gap : kGaps) {
        path = followquiet(&tenv, &all, point, gap);
        if (path != nullptr) break;
      }
      ideletetree_impl(&temp);
    }
  }
  idelseldata_impl(&all);
  if (path == nullptr) {
    setmsg("UINPTH");
    return nullptr;
  }
  rotatecollinear(&path);
  if (path->next != nullptr) mergechain(path, 0, 0.005f);
  return path;
}

namespace {

// The fold rules: creases of every kind and height, and the cut-and-crease
// rules. The board is whole across them, so a panel they close in is no hole.
bool foldrule(int code) {
  switch (code) {
    case 2: case 5: case 8: case 15: case 16: case 100: case 101: case 223: case 224: return true;
    default: return false;
  }
}

}  // namespace

zitemtree* designitemtree(zdoc_tag* doc, int printitem) { return designitemtree(doc, printitem, false); }

// A print item above 0 takes the rules from the layers of its overlay; otherwise the lines that
// pass the document's filter are taken. The caller deletes the tree; null means that no usable
// item was left.
zitemtree* designitemtree(zdoc_tag* doc, int printitem, bool withoutfolds) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  // Takes over the list: each item is unlinked and then either kept or deleted, so the caller has
  // nothing left to free.
  auto keep = [&](zitem* items) {
    while (items != nullptr) {
      zitem* i = items;
      items = i->next;
      i->next = nullptr;
      if ((i->type == ITEM_LINE || i->type == ITEM_BEZIER) && itemlength(i) > 0.005f &&
          !(withoutfolds && foldrule(static_cast<zitemhdr*>(i)->typecode)))
        appenditemtail(i, &head, &tail);
      else ideleteitem_impl(&i);
    }
  };
  if (printitem > 0) {
    std::vector<uint16_t> layers;
    int count = 0;
    getprintitemoverlay(doc, printitem, &layers, &count);
    clearmsg();
    zseldata all;
    iinitseldata_impl(&all);
    for (int k = 0; k < count && k < static_cast<int>(layers.size()); ++k) {
      zitemtree* layer = nullptr;
      finditembynum(doc->rootsection, layers[static_cast<size_t>(k)], &layer);
      if (layer != nullptr) keep(filtereditems(doc, layer, &all, &kIdentity));
    }
    idelseldata_impl(&all);
  } else {
    zenviron env;
    initenviron(doc, doc->rootsection, &env);
    zselection lines{1, nullptr};
    selectalllines(&env, &doc->docfilter, &lines);
    keep(lines.refs != nullptr ? igetselitems_impl(&lines, 0, 1) : nullptr);
    idelselitemlst_impl(&lines.refs);
  }
  clearmsg();
  if (head == nullptr) return nullptr;
  zitemtree* tree = nullptr;
  treeadditems(doc, head, 0, &tree);
  return tree;
}

namespace {

// Loops of one design in the mode: the areas and (when asked) the items.
bool designloops(zdoc_tag* doc, int printitem, int mode, float* gross, float* net, zitem** items,
                 bool withoutfolds = false);

// The loops of all the rules give the outline and its area; a hole is a
// hole only where the board is cut through all round it, so the holes are
// the loops the rules other than folds close inside their outline. A design
// whose outline is not closed without its folds keeps the holes of all its
// rules.
bool designareas(zdoc_tag* doc, int printitem, int mode, float* gross, float* net, zitem** items) {
  const bool complete = designloops(doc, printitem, mode, gross, net, items);
  if (*net >= *gross) return complete;
  float cutgross = 0, cutnet = 0;
  const bool cutcomplete = designloops(doc, printitem, mode, &cutgross, &cutnet, nullptr, true);
  // The outlines must agree within 0.1 percent plus 0.01, so within 0.11 for a gross of 100. If
  // all rules gave net 90 and the cut rules give 100 and 96, the holes are the smaller of 10 and 4
  // and net becomes 96. The smaller value keeps net from falling below the first result.
  if (cutcomplete && std::fabs(cutgross - *gross) <= 0.001f * *gross + 0.01f) {
    const float holes = std::min(*gross - *net, std::max(0.0f, cutgross - cutnet));
    *net = *gross - holes;
  }
  return complete;
}

bool designloops(zdoc_tag* doc, int printitem, int mode, float* gross, float* net, zitem** items, bool withoutfolds) {
  *gross = *net = 0;
  zitemtree* tree = designitemtree(doc, printitem, withoutfolds);
  if (tree == nullptr) return false;
  zitem* loopitems = nullptr;
  zholesec* loops = nullptr;
  int32_t open = 0;
  int16_t count = 0, stroke = 0;
  formloops(mode, 0.254f, &tree, &loopitems, gross, net, &open, &loops, &count, &stroke);
  // formloops gets the tree by address, so it is tested again before it is deleted.
  if (tree != nullptr) ideletetree_impl(&tree);
  if (items != nullptr) iappitemlist_impl(loopitems, items);
  else idelitemlist_impl(&loopitems);
  CleanUpHoleSecStruct_impl(&loops);
  clearmsg();
  return open == 0;
}

}  // namespace

// The outputs are cleared first, so without a document they are 0 and null. The return value has
// two senses: for a single design it says that nothing was left open, for a layout that the total
// gross area is above 0.
int icalcareah_impl(int printitem, float* gross, float* net, zitem** items) {
  float g = 0, n = 0;
  if (gross != nullptr) *gross = 0;
  if (net != nullptr) *net = 0;
  if (items != nullptr) *items = nullptr;
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) return 0;
  const bool layout = doc->docmode == 3 || doc->docmode == 6 || doc->layout != nullptr;
  if (!layout) {
    const bool complete = designareas(doc, printitem, 6, &g, &n, items);
    if (gross != nullptr) *gross = g;
    if (net != nullptr) *net = n;
    return complete ? 1 : 0;
  }
  constexpr int kRoom = 100;
  zdoc_tag* designs[kRoom] = {};
  int numbers[kRoom] = {};
  int counts[kRoom] = {};
  const int rows = listl1designs(doc, true, designs, numbers, counts, kRoom);
  double tg = 0, tn = 0;
  // Areas are multiplied by each design's count: 3 of gross 50 and 2 of gross 20 give 190. A
  // design with open loops still adds what it has, and items stays null for a layout.
  for (int k = 0; k < rows && k < kRoom; ++k) {
    if (designs[k] == nullptr) continue;
    designareas(designs[k], numbers[k], 5, &g, &n, nullptr);
    tg += static_cast<double>(counts[k]) * g;
    tn += static_cast<double>(counts[k]) * n;
  }
  clearmsg();
  if (gross != nullptr) *gross = static_cast<float>(tg);
  if (net != nullptr) *net = static_cast<float>(tn);
  return tg > 0 ? 1 : 0;
}

int calcdesignarea(int printitem, float* gross, float* net) {
  zitem* items = nullptr;
  const int complete = icalcareah_impl(printitem, gross, net, &items);
  idelitemlist_impl(&items);
  return complete;
}

namespace {

void treeleaves(zitemtree* n, const zsize_tag& box, std::vector<const zitem*>* out) {
  // A straight item along the box's edge has an extent of no width there:
  // it only touches the box, and still belongs to it.
  if (n == nullptr || !boxesoverlap(&n->extent, &box, 0.005f)) return;
  // Only lines and arcs are collected, which lets traceregion use asline on the results without
  // testing their type.
  if (n->kind == TREE_LEAF) {
    if (n->item != nullptr && n->item->type == ITEM_LINE) out->push_back(n->item);
    return;
  }
  treeleaves(n->left, box, out);
  treeleaves(n->right, box, out);
}

// A copy of the item (reversed when asked) from the point on it to its end.
zitem* piecefrom(const zitem* item, bool reversed, zcoord_tag from) {
  zitem* c = icopyitem_impl(item);
  c->next = nullptr;
  if (reversed) reverseitem(c);
  float pos = 0, d = 0;
  zcoord_tag foot{};
  // The copy is cut only when the point lies inside it; within 0.005 of either end the whole copy
  // is the piece.
  if (projectonitem(c, from, &pos, &d, &foot) && pos > 0.005f && pos < asline(c)->geom.length - 0.005f) {
    zitem* after = cutchainatpoint(foot, &c);
    idelitemlist_impl(&c);
    c = after;
  }
  clearmsg();
  return c;
}

zcoord_tag tangentof(const zitem* item, float pos) {
  zcoord_tag p{}, t{1, 0};
  pointtangentalonglist(getcurdoc(), item, pos, &p, &t);
  return t;
}

}  // namespace

// Walks from the item nearest the point, setting off in the direction closer to the angle and
// keeping to the right, until it meets its starting foot again. piece is the item being walked,
// result the finished chain behind it. The work is done on copies, and the caller owns the
// returned chain. Null means no start, a dead end, a walk that repeats itself or one that encloses
// almost nothing.
zitem* traceregion(zdoc_tag* doc, zitemtree* tree, float angle, zcoord_tag point, float tolerance) {
  if (doc == nullptr || tree == nullptr) return nullptr;
  const float t = tolerance > 0.005f ? tolerance : 0.005f;
  // The start: the item nearest the point.
  std::vector<const zitem*> all;
  treeleaves(tree, tree->extent, &all);
  const zitem* start = nullptr;
  float best = 1e30f, startpos = 0;
  zcoord_tag startfoot{};
  for (const zitem* i : all) {
    float pos = 0, d = 0;
    zcoord_tag foot{};
    if (!projectonitem(i, point, &pos, &d, &foot)) continue;
    if (pos < 0 || pos > asline(i)->geom.length) continue;
    if (d < best) best = d, start = i, startpos = pos, startfoot = foot;
  }
  if (start == nullptr) return nullptr;
  const zcoord_tag dir{std::cos(angle), std::sin(angle)};
  zitem* one = icopyitem_impl(start);
  one->next = nullptr;
  const zcoord_tag st = tangentof(one, startpos);
  ideleteitem_impl(&one);
  const bool rev = st.x * dir.x + st.y * dir.y < 0;
  zitem* piece = piecefrom(start, rev, startfoot);
  zitem* result = nullptr;
  for (int steps = 0; piece != nullptr && steps < 100000; ++steps) {
    // pg refers into the piece, and cutchainatpoint frees the piece it is given, so pg must not be
    // read after a cut.
    const zgeomline& pg = asline(piece)->geom;
    // Back at the start: the chain closes there.
    {
      float pos = 0, d = 0;
      zcoord_tag foot{};
      // The first piece begins at the starting foot and would close at once, so the test waits for
      // later pieces.
      if (steps > 0 && projectonitem(piece, startfoot, &pos, &d, &foot) && d < t && pos > 0.005f &&
          pos <= pg.length + t) {
        if (pos < pg.length - 0.005f) {
          zitem* rest = cutchainatpoint(foot, &piece);
          idelitemlist_impl(&rest);
        }
        iappitemlist_impl(piece, &result);
        zcoord_tag s{}, e{};
        chainends(result, &s, &e);
        if (std::fabs(s.x - e.x) > 0.005f || std::fabs(s.y - e.y) > 0.005f) appendlineitem(14, e, s, &result);
        clearmsg();
        // A trace that only went out along free ends and back encloses
        // nothing, as a closed walk of path following would not.
        if (std::fabs(calcchainarea(result)) < 0.03f * listlength(result)) {
          idelitemlist_impl(&result);
          return nullptr;
        }
        return result;
      }
    }
    zsize_tag box{};
    itemlistextent(piece, &box);
    box = {box.xmin - t, box.xmax + t, box.ymin - t, box.ymax + t};
    std::vector<const zitem*> near;
    treeleaves(tree, box, &near);
    bool found = false;
    float bestpos = 0, bestturn = 0;
    zcoord_tag bestpoint{};
    const zitem* bestitem = nullptr;
    bool bestrev = false;
    for (const zitem* x : near) {
      std::vector<zcoord_tag> meets;
      int16_t count = 0;
      intentry e[kMaxIntEntries];
      intitems(piece, x, t, &count, e);
      for (int k = 0; k < count && k < kMaxIntEntries; ++k) meets.push_back({e[k].x, e[k].y});
      // An item that stops just short of the piece may give no crossing, so its ends are tried
      // against the piece instead.
      if (meets.empty()) {
        const zgeomline& xg = asline(x)->geom;
        for (zcoord_tag q : {zcoord_tag{xg.startx, xg.starty}, zcoord_tag{xg.endx, xg.endy}}) {
          float pos = 0, d = 0;
          zcoord_tag foot{};
          if (projectonitem(piece, q, &pos, &d, &foot) && d < t) meets.push_back(q);
        }
      }
      for (zcoord_tag m : meets) {
        float pc = 0, dc = 0, px = 0, dx = 0;
        zcoord_tag foot{};
        // Meetings within the tolerance of the piece's start are where the walk came in, so they
        // are passed over.
        if (!projectonitem(piece, m, &pc, &dc, &foot) || !(pc > t) || !(pc < pg.length + t)) continue;
        if (!projectonitem(x, m, &px, &dx, &foot)) continue;
        const float xlen = asline(x)->geom.length;
        const zcoord_tag tc = tangentof(piece, std::min(pc, pg.length));
        for (bool r : {false, true}) {
          // along is the distance already behind when x is walked in this direction, and more than
          // t must lie ahead. At the end of an item 10 long, only the reversed way, with along 0,
          // is open.
          const float along = r ? xlen - px : px;
          if (!(along > -t) || !(along < xlen - t)) continue;
          zcoord_tag tx = tangentof(x, std::clamp(px, 0.0f, xlen));
          if (r) tx = {-tx.x, -tx.y};
          // Turns are measured positive to the right: the region lies on the
          // right of the trace, so the sharpest right turn keeps to it, a left
          // turn is taken only where the piece ends, and going back along
          // the piece (-pi) is the last resort.
          const float dot = tc.x * tx.x + tc.y * tx.y;
          // Heading (1, 0) and turning to (0, -1) gives cross 1 and dot 0, so +pi/2, a right turn.
          // Going straight back is set to -pi by hand, since atan2 could give +pi there and make
          // it the best turn.
          const float cross = tx.x * tc.y - tx.y * tc.x;
          const float turn = dot < -0.999f ? -3.14159265f : std::atan2(cross, dot);
          bool wins = false;
          // Right turns and straight on may leave anywhere along the piece: the earliest meeting
          // wins, and between meetings within t the larger turn.
          if (turn >= 0) {
            wins = !found || pc < bestpos - t || (std::fabs(pc - bestpos) <= t && turn > bestturn);
          } else if (std::fabs(pc - pg.length) <= t && (!found || std::fabs(bestpos - pg.length) <= t)) {
            // Both candidates lie at the piece's end here, so only the turn counts: -0.5 beats
            // -1.5.
            wins = !found || turn > bestturn;
          }
          if (wins) {
            found = true;
            bestpos = pc;
            bestturn = turn;
            bestpoint = m;
            bestitem = x;
            bestrev = r;
          }
        }
      }
    }
    if (!found) break;
    // The piece cut at the chosen point joins the chain.
    float pos = 0, d = 0;
    zcoord_tag foot{};
    projectonitem(piece, bestpoint, &pos, &d, &foot);
    if (pos < pg.length - 0.005f) {
      zitem* rest = cutchainatpoint(foot, &piece);
      idelitemlist_impl(&rest);
    }
    zitem* next = piecefrom(bestitem, bestrev, bestpoint);
    // A piece already walked: the trace goes round in circles.
    bool repeat = next == nullptr;
    for (const zitem* r = result; r != nullptr && !repeat; r = r->next) {
      const zgeomline& a = asline(r)->geom;
      const zgeomline& b = asline(next)->geom;
      // The same ends and radius, and for arcs the same sweep, mean that the walk has entered a
      // ring that misses the starting foot and would not close.
      repeat = std::fabs(a.startx - b.startx) < 0.005f && std::fabs(a.starty - b.starty) < 0.005f &&
               std::fabs(a.endx - b.endx) < 0.005f && std::fabs(a.endy - b.endy) < 0.005f &&
               std::fabs(a.radius - b.radius) <= 0.005f && (a.radius < 0 || std::fabs(a.sweep - b.sweep) <= 1e-5f);
    }
    iappitemlist_impl(piece, &result);
    // result owns the piece now; without the null, the clean-up after the loop would free it a
    // second time.
    piece = nullptr;
    if (repeat) {
      idelitemlist_impl(&next);
      break;
    }
    zcoord_tag s{}, e{};
    chainends(result, &s, &e);
    const zcoord_tag ns = {asline(next)->geom.startx, asline(next)->geom.starty};
    // Items can meet within the tolerance without touching; this line keeps the chain joined end
    // to start.
    if (std::fabs(e.x - ns.x) > 0.005f || std::fabs(e.y - ns.y) > 0.005f) appendlineitem(14, e, ns, &result);
    piece = next;
  }
  // A dead end, a repeat or the step limit leads here, and the unfinished walk is freed.
  idelitemlist_impl(&piece);
  idelitemlist_impl(&result);
  clearmsg();
  return nullptr;
}

namespace {

bool strokedgroup(const zitemtree* n) {
  return n != nullptr && n->header != nullptr && n->header->classcode >= 1000 && n->header->classcode <= 1999 &&
         n->header->stroke > 0;
}

float boxarea(const zsize_tag& e) { return (e.xmax - e.xmin) * (e.ymax - e.ymin); }

bool shareend(const zgeomline& a, const zgeomline& b) {
  const zcoord_tag pa[2] = {{a.startx, a.starty}, {a.endx, a.endy}};
  const zcoord_tag pb[2] = {{b.startx, b.starty}, {b.endx, b.endy}};
  for (const zcoord_tag& p : pa)
    for (const zcoord_tag& q : pb)
      if (std::fabs(p.x - q.x) <= 0.005f && std::fabs(p.y - q.y) <= 0.005f) return true;
  return false;
}

// Goes down both trees together and drops pairs whose boxes lie apart, so only leaves near each
// other are compared. A crossing pair is split in place in both trees if at least one of the two
// is a fold.
void foldpairs(zdoc_tag* doc, zitemtree* a, zitemtree* b) {
  if (a == nullptr || b == nullptr || !boxesoverlap(&a->extent, &b->extent, 0.005f)) return;
  const bool la = a->kind == TREE_LEAF, lb = b->kind == TREE_LEAF;
  if (la && lb) {
    zitem* ia = a->item;
    zitem* ib = b->item;
    if (ia == nullptr || ib == nullptr || ia == ib || ia->type != ITEM_LINE || ib->type != ITEM_LINE) return;
    if (!isfolditem(doc, ia) && !isfolditem(doc, ib)) return;
    if (shareend(asline(ia)->geom, asline(ib)->geom)) return;
    int16_t count = 0;
    intentry e[kMaxIntEntries];
    intitems(ia, ib, 0.005f, &count, e);
    if (count <= 0) return;
    // The splits read count entries, which must not pass the room in e.
    if (count > kMaxIntEntries) count = kMaxIntEntries;
    splitleafitem(e, count, 0, a);
    // The same entries serve both leaves, so they are swapped between the two splits; the order of
    // the three calls matters.
    swapcrossings(e, count);
    splitleafitem(e, count, 0, b);
    return;
  }
  // The larger branch is opened first and a leaf is never opened, so the descent ends at pairs of
  // leaves.
  const bool firsta = !la && (lb || boxarea(a->extent) >= boxarea(b->extent));
  if (firsta) {
    zitemtree* l = a->left;
    zitemtree* r = a->right;
    foldpairs(doc, l, b);
    foldpairs(doc, r, b);
  } else {
    zitemtree* l = b->left;
    zitemtree* r = b->right;
    foldpairs(doc, a, l);
    foldpairs(doc, a, r);
  }
}

}  // namespace

void splitfoldcrossings(zdoc_tag* doc, zitemtree* a, zitemtree* b) {
  if (a == nullptr || b == nullptr || strokedgroup(a) || strokedgroup(b)) return;
  foldpairs(doc, a, b);
  clearmsg();
}

namespace {

// The section that began the current group, with its codes as they were before recoding; the
// sections below it are recoded by these.
struct zloopgroup {
  bool open = false;
  int stroke = 0;
  int classcode = 0;
};

void recodesection(zdoc_tag* doc, zitemtree* node, int value, bool override, zloopgroup* group) {
  if (node == nullptr || node->header == nullptr) return;
  zsechead* h = node->header;
  if (h->classcode == 992) return;
  // Both codes are read before any change, because the group must keep the old values while the
  // header gets new ones.
  const int c = h->classcode;
  // An included design's reference carries no stroke code.
  const int s = node->kind == TREE_INCLUDE ? 0 : h->stroke;
  bool opened = false;
  if (c >= 1001 && c <= 1999 && s > 0) {
    if (!group->open) {
      // Saved before the header changes, so that undo has the old codes.
      if (doc != nullptr) undosavenode(doc, node);
      if (s > 9) {
        if (!override) {
          // Without override a stroke of 10 leaves class 1000 and a higher one class 0, both with
          // stroke 0. Strokes 1 to 9 open a group but change nothing.
          h->stroke = 0;
          h->classcode = static_cast<int16_t>(s == 10 ? 1000 : 0);
        } else if (s == 10) {
          h->classcode = static_cast<int16_t>(value);
        }
      }
      *group = zloopgroup{true, s, c};
      opened = true;
    } else if (s > 9 && group->stroke > 9) {
      if (override) {
        h->classcode = static_cast<int16_t>(value);
      } else if (group->stroke == 10) {
        h->classcode = 1000;
        h->stroke = 0;
      } else {
        // Under an opener of class 1005 and stroke 12, a section of stroke 13 gets class 1005 and
        // stroke 3.
        h->classcode = static_cast<int16_t>(group->classcode);
        h->stroke = static_cast<int16_t>(s - 10);
      }
    }
  }
  if (node->kind != TREE_INCLUDE)
    foreachsectionentry(node, [&](zitemtree* n) { recodesection(doc, n, value, override, group); });
  // Only the section that opened the group closes it, after its whole subtree, so the next one
  // beside it starts afresh.
  if (opened) *group = zloopgroup{};
}

}  // namespace

// One group record is shared by all the sections visited. No selection means the entries of the
// root section; a selection is freed here, so the caller must not use it afterwards.
void setloopsectioncodes(zdoc_tag* doc, zselitemref* selected, int value, bool override) {
  zloopgroup group;
  if (selected == nullptr) {
    if (doc != nullptr && doc->rootsection != nullptr)
      foreachsectionentry(doc->rootsection, [&](zitemtree* n) { recodesection(doc, n, value, override, &group); });
    return;
  }
  foreachrefnode(selected, [&](const zselitemref&, zitemtree*, int, zitemtree* node) {
    recodesection(doc, node, value, override, &group);
  });
  idelselitemlst_impl(&selected);
}
