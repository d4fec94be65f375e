// Die split pieces and their output: the closed pieces into which the split
// rules (174) divide the die board, size-only lines closing the board where
// its edge is not drawn, and the die split output of a temporary output:
// for each piece its die paths, its edges by the side they lie on and the
// saw start holes along them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "core/geom/chaingroups.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/crossings.h"
#include "core/mfg/followpath.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/laserpaths.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/loops.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/overlaps.h"
#include "core/mfg/tempoutput.h"
#include "core/mfg/toolpaths.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "korvid/context.h"

using namespace laserpath;

namespace {

// A start hole: a whole circle.
bool fullcircle(const zitem* i) {
  return isline(i) && asline(i)->geom.radius > 0 && std::fabs(asline(i)->geom.sweep) > 6.2831755f;
}

constexpr int kSplitCode = 174;
constexpr int kEdgeCode = 170;
constexpr int kSizeOnlyCode = 215;
constexpr int kMaxNumber = 29900;

zsize_tag chainextent(const zitem* chain) {
  zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
  itemlistextent(chain, &e);
  return e;
}

zcoord_tag applyt(const ztransform_tag* t, zcoord_tag p) {
  if (t == nullptr) return p;
  return {t->m11 * p.x + t->m12 * p.y + t->tx, t->m21 * p.x + t->m22 * p.y + t->ty};
}

zsize_tag transformedextent(const zsize_tag& e, const ztransform_tag* t) {
  zsize_tag o{1e11f, -1e11f, 1e11f, -1e11f};
  for (zcoord_tag p : {zcoord_tag{e.xmin, e.ymin}, zcoord_tag{e.xmax, e.ymin}, zcoord_tag{e.xmin, e.ymax},
                       zcoord_tag{e.xmax, e.ymax}}) {
    const zcoord_tag q = applyt(t, p);
    o.xmin = std::fmin(o.xmin, q.x);
    o.xmax = std::fmax(o.xmax, q.x);
    o.ymin = std::fmin(o.ymin, q.y);
    o.ymax = std::fmax(o.ymax, q.y);
  }
  return o;
}

int16_t& penof(zitem* i) {
  static int16_t none = 0;
  return isline(i) ? asline(i)->pointage : none;
}

// Rule types carry a temporary mark while they are being cut.
void clearloopmarks(zitem* list) {
  for (zitem* i = list; i != nullptr; i = i->next)
    if (i->type >= ITEM_LINE && ashdr(i)->typecode >= kLoopMark) ashdr(i)->typecode -= kLoopMark;
}

zitem* treeitemsback(zitemtree** tree) {
  zitem* items = nullptr;
  gettreeitems(*tree, &items);
  zitem* copy = copychain(items);
  ideletetree_impl(tree);
  return copy;
}

bool sameextent(const zsize_tag& a, const zsize_tag& b) {
  return std::fabs(a.xmin - b.xmin) <= kTol && std::fabs(a.xmax - b.xmax) <= kTol &&
         std::fabs(a.ymin - b.ymin) <= kTol && std::fabs(a.ymax - b.ymax) <= kTol;
}

struct zpieces {
  std::vector<zitem*> loops;
  std::vector<zsize_tag> extents;
};

void addsplitpiece(zitem* loop, zpieces* pieces, zlaserprocesserrors* errors) {
  if (loop == nullptr) return;
  const float area = calcchainarea(loop);
  const float length = listlength(loop);
  if (!std::isfinite(area) || !std::isfinite(length) || std::fabs(area) < 0.005f * length) {
    if (errors != nullptr) addlaserprocesserror(10, loop, errors);
    else freechain(&loop);
    return;
  }
  if (area < 0) reverseitemlist(&loop);
  const zsize_tag e = chainextent(loop);
  for (const zsize_tag& h : pieces->extents)
    if (sameextent(h, e)) {
      freechain(&loop);
      return;
    }
  pieces->loops.push_back(loop);
  pieces->extents.push_back(e);
}

// The numbers of count sections in steps of 100 while they fit below the
// top number, closer together when there are more.
int numberstep(int count) {
  if (count <= 0 || count * 100 <= kMaxNumber) return 100;
  return std::max(1, kMaxNumber / count);
}

zitemtree* addchild(zitemtree* parent, const char* name, int number) {
  zitemtree* n = newnamedtreenode(name);
  addsectionnode(n, name, number, parent);
  return n;
}


// How far a point of A's line or circle lies beyond A's end (negative:
// short of it), and how far a point of B's lies before B's start.
float beyondend(const zgeomline& g, zcoord_tag p) {
  if (g.radius < 0) {
    const float dx = g.endx - g.startx, dy = g.endy - g.starty;
    const float len = std::hypot(dx, dy);
    if (len <= 0) return -1e30f;
    return ((p.x - g.startx) * dx + (p.y - g.starty) * dy) / len - len;
  }
  // Around the circle from the start in the arc's sense.
  const float a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
  float a = std::atan2(p.y - g.centrey, p.x - g.centrex) - a0;
  if (g.sweep < 0) a = -a;
  while (a < 0) a += 6.2831853f;
  while (a >= 6.2831853f) a -= 6.2831853f;
  // A point at the start is a whole turn on, not short of the end.
  if (a * g.radius <= kTol) a = 6.2831853f;
  return (a - std::fabs(g.sweep)) * g.radius;
}

float beforestart(const zgeomline& g, zcoord_tag p) {
  if (g.radius < 0) {
    const float dx = g.endx - g.startx, dy = g.endy - g.starty;
    const float len = std::hypot(dx, dy);
    if (len <= 0) return -1e30f;
    return -((p.x - g.startx) * dx + (p.y - g.starty) * dy) / len;
  }
  // Around the circle backwards from the start.
  zgeomline r = g;
  std::swap(r.startx, r.endx);
  std::swap(r.starty, r.endy);
  r.sweep = -g.sweep;
  return beyondend(r, p);
}

}  // namespace

// Makes A end where B starts, by the meeting point of their lines or
// circles beyond A's end and before B's start that needs the least
// extension of the two.
void joinedgeruns(zitem* a, zitem* b) {
  if (!isline(a) || !isline(b)) return;
  const zcoord_tag ae = endof(a), bs = startof(b);
  if (same(ae, bs)) return;
  zlineitem* la = asline(a);
  zlineitem* lb = asline(b);
  zintstage& s = intstage;
  s.linea = la->geom;
  s.lineb = lb->geom;
  s.tol = kTol;
  s.unbounda = s.unboundb = 1;
  intstaged();
  if (s.count <= 0) return;
  const zcoord_tag pts[2] = {s.pta1, s.pta2};
  int best = -1;
  float bestext = 0;
  for (int k = 0; k < std::min<int>(s.count, 2); ++k) {
    const float ea = beyondend(la->geom, pts[k]);
    const float eb = beforestart(lb->geom, pts[k]);
    if (ea < -kTol || eb < -kTol) continue;
    const float ext = std::fmax(ea, 0.0f) + std::fmax(eb, 0.0f);
    if (best < 0 || ext < bestext) {
      best = k;
      bestext = ext;
    }
  }
  if (best < 0) return;
  const zcoord_tag p = pts[best];
  la->geom.endx = p.x;
  la->geom.endy = p.y;
  lb->geom.startx = p.x;
  lb->geom.starty = p.y;
  calcgeomlength(&la->geom);
  calcgeomlength(&lb->geom);
}

namespace {

zitem* insetpiece(const zitem* loop, float inset) {
  zitem* c = copychain(loop);
  if (inset > 0.005f) {
    offsetloopinward(&c, -inset);
    clearmsg();
  }
  return c;
}

}  // namespace

void freesplitpieces(zitem*** pieces, int count) {
  if (pieces == nullptr || *pieces == nullptr) return;
  for (int k = 0; k < count; ++k) freechain(&(*pieces)[k]);
  delete[] *pieces;
  *pieces = nullptr;
}

int findsplitpieces(zitem** outline, zitem*** out, bool* splitlines, zlaserprocesserrors* errors) {
  if (out != nullptr) *out = nullptr;
  if (splitlines != nullptr) *splitlines = false;
  zitem* splits = nullptr;
  zitem* splitstail = nullptr;
  zitem* rest = nullptr;
  zitem* resttail = nullptr;
  for (zitem* i = *outline; i != nullptr;) {
    zitem* next = i->next;
    i->next = nullptr;
    if (codeof(i) == kSplitCode) appenditemtail(i, &splits, &splitstail);
    else appenditemtail(i, &rest, &resttail);
    i = next;
  }
  *outline = rest;
  if (splits == nullptr) return 0;
  if (splitlines != nullptr) *splitlines = true;
  zdoc_tag* doc = getcurdoc();
  zitemtree* tree = nullptr;
  treeadditems(doc, splits, 1, &tree);
  intersecttrees(tree, tree, 0.005f);
  clearmsg();
  splits = treeitemsback(&tree);
  clearloopmarks(splits);
  // The split lines and the board edges they end on, cut where they meet.
  zitemtree* all = nullptr;
  treeadditems(doc, copychain(*outline), 1, &all);
  zitemtree* cuts = nullptr;
  treeadditems(doc, copychain(splits), 1, &cuts);
  if (all != nullptr && cuts != nullptr) intersecttrees(all, cuts, 0.005f);
  clearmsg();
  zitem* pieces = treeitemsback(&all);
  zitem* cutlines = treeitemsback(&cuts);
  clearloopmarks(pieces);
  clearloopmarks(cutlines);
  append(&pieces, cutlines);
  append(outline, splits);
  treeadditems(doc, pieces, 1, &all);
  zpieces found;
  zitem* walk = nullptr;
  gettreeitems(all, &walk);
  std::vector<zitem*> lines;
  for (zitem* i = walk; i != nullptr; i = i->next)
    if (codeof(i) == kSplitCode) lines.push_back(icopyitem_impl(i));
  for (zitem* l : lines) {
    for (int side : {0, 1}) {
      zitem* loop = followitemloop(all, l, side);
      clearmsg();
      if (loop != nullptr) addsplitpiece(loop, &found, errors);
    }
    ideleteitem_impl(&l);
  }
  if (all != nullptr) ideletetree_impl(&all);
  const int n = static_cast<int>(found.loops.size());
  if (n == 0 || out == nullptr) {
    for (zitem* l : found.loops) freechain(&l);
    return out == nullptr ? n : 0;
  }
  *out = new zitem*[n];
  for (int k = 0; k < n; ++k) (*out)[k] = found.loops[k];
  return n;
}

namespace {

// Direction of travel at the item's midpoint: along a straight line, the
// tangent of an arc in its sense of turning, a Bezier's chord.
float middirection(const zitem* item, zcoord_tag mid) {
  float x = 0.0f, y = 0.0f;
  if (isline(item) && asline(item)->geom.radius > 0.0f) {
    const zgeomline& g = asline(item)->geom;
    x = g.centrey - mid.y;
    y = mid.x - g.centrex;
    if (g.sweep < 0.0f) {
      x = -x;
      y = -y;
    }
  } else {
    const zcoord_tag p = startof(item), q = endof(item);
    x = q.x - p.x;
    y = q.y - p.y;
  }
  if (std::hypot(x, y) < 1e-6f) return 1.5707963f;
  float a = std::atan2(y, x);
  if (a < 0.0f) a += 6.2831853f;
  return a;
}

// The closed path from the point in the direction, as one loop starting and
// ending there; the coarse tolerance only when the fine one closes nothing.
zitem* loopfrom(zitemtree* tree, zcoord_tag mid, float angle) {
  for (float tol : {0.005f, 0.127f}) {
    zenviron env;
    initenviron(nullptr, tree, &env);
    zseldata all;
    iinitseldata_impl(&all);
    zcoord_tag s = mid, e = mid;
    zitem* r = followpath(env, &all, &s, angle, &e, 0, 0, tol);
    clearmsg();
    removeretraces(&r);
    if (r == nullptr) continue;
    if (r->next != nullptr) {
      // The walk starts and ends inside the first item: its two halves join.
      zitem* first = r;
      r = r->next;
      first->next = nullptr;
      tailof(r)->next = first;
      mergechain(r, 0, 0.005f);
      closeloopgaps(r);
    }
    // A walk that dead-ends goes back the way it came and bounds nothing.
    if (std::fabs(calcchainarea(r)) >= 0.005f * listlength(r)) return r;
    freechain(&r);
  }
  return nullptr;
}

}  // namespace

void closesplitlines(zitem** sizeonly, zitem** outline) {
  if (sizeonly == nullptr || *sizeonly == nullptr || outline == nullptr) return;
  zdoc_tag* doc = getcurdoc();
  zitem* combined = copychain(*outline);
  append(&combined, copychain(*sizeonly));
  zitemtree* tree = nullptr;
  treeadditems(doc, copychain(combined), 1, &tree);
  if (tree == nullptr) {
    freechain(&combined);
    return;
  }
  // One start on each connected chain: the middle of its first item.
  std::vector<zitem*> starts;
  zitemgroup* groups = groupitemchains(doc, &combined, 0, 0.0f, 0.005f);
  clearmsg();
  if (groups != nullptr) {
    for (zitemgroup* g = groups; g != nullptr; g = g->next)
      if (g->items != nullptr) starts.push_back(icopyitem_impl(g->items));
    freeitemgroups(groups);
  } else {
    for (zitem* i = combined; i != nullptr; i = i->next) starts.push_back(icopyitem_impl(i));
  }
  freechain(&combined);
  // Loops already found, told apart by extent, item count and length.
  struct zseen {
    zsize_tag extent;
    size_t count;
    float length;
  };
  std::vector<zseen> seen;
  zitem* closing = nullptr;
  for (zitem* s : starts) {
    zcoord_tag mid;
    igetmidpt_impl(s, &mid);
    const float angle = middirection(s, mid);
    for (float a : {angle, angle + 3.14159265f}) {
      zitem* loop = loopfrom(tree, mid, a >= 6.2831853f ? a - 6.2831853f : a);
      if (loop == nullptr) continue;
      const zseen here{chainextent(loop), itemsof(loop).size(), listlength(loop)};
      bool dup = false;
      for (const zseen& h : seen)
        dup = dup || (sameextent(h.extent, here.extent) && h.count == here.count &&
                      std::fabs(h.length - here.length) <= kTol);
      bool sizeonlyitems = false, others = false;
      for (zitem* i = loop; i != nullptr; i = i->next) (codeof(i) == kSizeOnlyCode ? sizeonlyitems : others) = true;
      if (dup) {
        freechain(&loop);
        continue;
      }
      seen.push_back(here);
      if (!sizeonlyitems || !others) {
        freechain(&loop);
        continue;
      }
      for (zitem* i = loop; i != nullptr;) {
        zitem* next = i->next;
        i->next = nullptr;
        if (codeof(i) == kSizeOnlyCode) append(&closing, i);
        else ideleteitem_impl(&i);
        i = next;
      }
    }
    ideleteitem_impl(&s);
  }
  ideletetree_impl(&tree);
  // A closing line shared by two areas comes once, and closing lines that
  // cross are cut where they cross, so that pieces can be traced along them.
  checkitemlistoverlap(0.005f, &closing);
  clearmsg();
  if (closing != nullptr && closing->next != nullptr) {
    zitemtree* cuts = nullptr;
    treeadditems(doc, closing, 1, &cuts);
    closing = nullptr;
    if (cuts != nullptr) {
      intersecttrees(cuts, cuts, 0.005f);
      clearmsg();
      closing = treeitemsback(&cuts);
      clearloopmarks(closing);
    }
  }
  clearmsg();
  for (zitem* i = closing; i != nullptr; i = i->next) {
    ashdr(i)->typecode = kEdgeCode;
    penof(i) = 255;
  }
  append(outline, closing);
}

int getdiesplitpieces(zdoc_tag* doc, zitem*** pieces) {
  if (pieces != nullptr) *pieces = nullptr;
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  zitemtree* die = findsection(doc, doc->rootsection, "DIE");
  clearmsg();
  if (die == nullptr) return 0;
  zseldata filter{};
  iinitseldata_impl(&filter);
  parsetypeset(&filter, "0..2,1000..", "170,174,215");
  filter.kindflags[SELF_TEXT] = filter.kindflags[SELF_DIMENSION] = filter.kindflags[SELF_ARROW] = 0;
  filter.kindflags[SELF_IMAGE] = filter.kindflags[SELF_CONSTRUCT] = filter.kindflags[SELF_MASK] = 0;
  zenviron env{};
  initenviron(doc, die, &env);
  bool split = false;
  zitem* sizeonly = nullptr;
  zitem* outline = collectdieoutline(false, &filter, &env, &split, &sizeonly);
  closesplitlines(&sizeonly, &outline);
  const int n = findsplitpieces(&outline, pieces, &split, nullptr);
  freechain(&outline);
  freechain(&sizeonly);
  idelseldata_impl(&filter);
  clearmsg();
  return n;
}

void makediesplitoutput(const zenviron* layer, zitem** outline, const zdiesplitrequest& req) {
  if (layer == nullptr || layer->node == nullptr || outline == nullptr || *outline == nullptr) return;
  zdoc_tag* doc = getcurdoc();
  zoutputsettings defaults{};
  const zoutputsettings* st = req.settings != nullptr ? req.settings : &defaults;
  bool closing = false;
  for (zitem* i = *outline; i != nullptr; i = i->next) closing = closing || (isline(i) && asline(i)->pointage == 255);
  zitem** pieces = nullptr;
  bool splitlines = false;
  int n = findsplitpieces(outline, &pieces, &splitlines, req.errors);
  if (splitlines && n == 0) {
    if (req.errors != nullptr) {
      zitem* s = nullptr;
      for (zitem* i = *outline; i != nullptr; i = i->next)
        if (codeof(i) == kSplitCode) {
          zitem* c = icopyitem_impl(i);
          c->next = nullptr;
          append(&s, c);
        }
      if (s != nullptr) addlaserprocesserror(10, s, req.errors);
    }
    zpathnode* p = rulestotoolpaths(doc, req.tooling, st->toolgroups, nullptr, 0, 0, req.specials, *outline, 0, 0, 0,
                                    req.errors);
    *outline = nullptr;
    clearmsg();
    zitem* flat = pathlistitems(&p);
    const int number = std::min(lastitemnum(layer->node) + 10, 29990);
    zitemtree* node = addchild(layer->node, "DIESPLITS", number);
    addnumbereditems(doc, node, flat);
    return;
  }
  // The whole outline is the one piece of an unsplit die.
  if (!splitlines) {
    pieces = new zitem*[1];
    pieces[0] = *outline;
    *outline = nullptr;
    n = 1;
  }
  // Row by row from the bottom, left to right.
  std::vector<int> order(n);
  std::vector<zsize_tag> oe(n);
  for (int k = 0; k < n; ++k) {
    order[k] = k;
    oe[k] = transformedextent(chainextent(pieces[k]), req.transform);
  }
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int k = 0; k + 1 < n; ++k) {
      const zsize_tag& a = oe[order[k]];
      const zsize_tag& b = oe[order[k + 1]];
      const float tol = 0.2f * std::fmin(a.ymax - a.ymin, b.ymax - b.ymin);
      if (b.ymax < a.ymax - tol || (std::fabs(b.ymax - a.ymax) <= tol && b.xmax < a.xmax)) {
        std::swap(order[k], order[k + 1]);
        swapped = true;
      }
    }
  }
  // The output items of every piece.
  zitem* layeritems = nullptr;
  gettreeitems(layer->node, &layeritems);
  std::vector<zitem*> collected(n, nullptr);
  std::vector<zitem*> collectedtail(n, nullptr);
  if (splitlines) {
    std::vector<zitemtree*> regions(n, nullptr);
    zitem* bounds = nullptr;
    for (int k = 0; k < n; ++k) {
      zitem* region = insetpiece(pieces[k], st->pieceinset);
      append(&bounds, copychain(region));
      treeadditems(doc, region, 1, &regions[k]);
    }
    // Items crossing a piece's boundary are cut there, so that each part
    // goes with the piece it lies in and nothing reaches over a split.
    zitem* candidates = nullptr;
    zitem* candidatestail = nullptr;
    for (const zitem* i = layeritems; i != nullptr; i = i->next) {
      if (!isline(i) && i->type != ITEM_BEZIER) continue;
      zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
      iitemextent_impl(i, &e);
      if (!std::isfinite(e.xmin) || !std::isfinite(e.xmax) || !std::isfinite(e.ymin) || !std::isfinite(e.ymax) ||
          e.xmax - e.xmin > 1e15f || e.ymax - e.ymin > 1e15f)
        continue;
      zitem* c = icopyitem_impl(i);
      c->next = nullptr;
      appenditemtail(c, &candidates, &candidatestail);
    }
    zitemtree* itemtree = nullptr;
    zitemtree* boundtree = nullptr;
    treeadditems(doc, candidates, 1, &itemtree);
    treeadditems(doc, bounds, 1, &boundtree);
    if (itemtree != nullptr && boundtree != nullptr) intersecttrees(itemtree, boundtree, 0.005f);
    clearmsg();
    zitem* clipped = itemtree != nullptr ? treeitemsback(&itemtree) : nullptr;
    if (boundtree != nullptr) ideletetree_impl(&boundtree);
    clearloopmarks(clipped);
    // The pieces by the cells of a grid over the board, so that each item
    // is tested against the few pieces near it.
    zsize_tag board{1e11f, -1e11f, 1e11f, -1e11f};
    for (int k = 0; k < n; ++k) {
      if (regions[k] == nullptr) continue;
      const zsize_tag& e = regions[k]->extent;
      board = {std::fmin(board.xmin, e.xmin), std::fmax(board.xmax, e.xmax), std::fmin(board.ymin, e.ymin),
               std::fmax(board.ymax, e.ymax)};
    }
    const int g = std::max(1, static_cast<int>(std::sqrt(static_cast<float>(n))));
    const float cw = std::fmax((board.xmax - board.xmin) / g, 1e-3f), ch = std::fmax((board.ymax - board.ymin) / g, 1e-3f);
    auto cellof = [&](float v, float lo, float size) {
      if (!std::isfinite(v)) return 0;
      return std::clamp(static_cast<int>((v - lo) / size), 0, g - 1);
    };
    std::vector<std::vector<int>> cells(static_cast<size_t>(g) * g);
    for (int k = 0; k < n; ++k) {
      if (regions[k] == nullptr) continue;
      const zsize_tag& e = regions[k]->extent;
      for (int cx = cellof(e.xmin - kTol, board.xmin, cw); cx <= cellof(e.xmax + kTol, board.xmin, cw); ++cx)
        for (int cy = cellof(e.ymin - kTol, board.ymin, ch); cy <= cellof(e.ymax + kTol, board.ymin, ch); ++cy)
          cells[static_cast<size_t>(cy) * g + cx].push_back(k);
    }
    for (zitem* i = clipped; i != nullptr;) {
      zitem* next = i->next;
      i->next = nullptr;
      int owner = -1;
      zcoord_tag mid{};
      if (isline(i) || i->type == ITEM_BEZIER) igetmidpt_impl(i, &mid);
      else mid = {NAN, NAN};
      const bool onboard = std::isfinite(mid.x) && std::isfinite(mid.y) && mid.x >= board.xmin - kTol &&
                           mid.x <= board.xmax + kTol && mid.y >= board.ymin - kTol && mid.y <= board.ymax + kTol;
      if (onboard)
        for (int k : cells[static_cast<size_t>(cellof(mid.y, board.ymin, ch)) * g + cellof(mid.x, board.xmin, cw)]) {
          const zsize_tag& e = regions[k]->extent;
          if (mid.x < e.xmin - kTol || mid.x > e.xmax + kTol || mid.y < e.ymin - kTol || mid.y > e.ymax + kTol) continue;
          if (pointinlooptest(mid, regions[k], 0.005f) != 1) continue;
          owner = k;
          break;
        }
      if (owner >= 0) appenditemtail(i, &collected[owner], &collectedtail[owner]);
      else ideleteitem_impl(&i);
      i = next;
    }
    for (int k = 0; k < n; ++k) {
      if (collected[k] != nullptr && st->endbridgesize > 0.005f && req.tooling != nullptr)
        bridgeruleendsnear(doc, collected[k], regions[k], st->minrulelength, st->endbridgesize);
      if (regions[k] != nullptr) ideletetree_impl(&regions[k]);
    }
  }
  clearmsg();
  const int piecestep = numberstep(n);
  static const int kBit[5] = {0, 4, 2, 8, 1};
  for (int pos = 0; pos < n; ++pos) {
    const int k = order[pos];
    const int index = pos + 1;
    zitemtree* target = layer->node;
    zitemtree* piecenode = nullptr;
    if (splitlines) {
      char name[16];
      splitsectionname(index, name);
      piecenode = newnamedtreenode(name);
    }
    zitem* boundary = copychain(pieces[k]);
    const zsize_tag ext = transformedextent(chainextent(boundary), req.transform);
    zcoord_tag corner{ext.xmin, ext.ymin};
    if (req.transform != nullptr) untranspoint(ext.xmin, ext.ymin, req.transform, &corner);
    startloopnearcorner(corner, &boundary);
    std::vector<zedgerun> runs;
    if (closing) {
      runs.push_back(zedgerun{boundary, 1});
      boundary = nullptr;
    } else {
      zedgerun* r = nullptr;
      const int m = classifyedgeruns(boundary, req.transform, &r);
      for (int j = 0; j < m; ++j) runs.push_back(r[j]);
      delete[] r;
    }
    freechain(&boundary);
    zitem* items = collected[k];
    if (!splitlines) {
      // The one piece of an unsplit die holds the whole layer.
      zitem* tail = nullptr;
      for (const zitem* i = layeritems; i != nullptr; i = i->next) {
        if (!isline(i) && i->type != ITEM_BEZIER) continue;
        zitem* c = icopyitem_impl(i);
        c->next = nullptr;
        appenditemtail(c, &items, &tail);
      }
      if (items != nullptr && st->endbridgesize > 0.005f) bridgeruleends(doc, items, st->endbridgesize, st->minrulelength);
    }
    zitemtree* dienode = nullptr;
    if (items != nullptr) {
      zpathnode* paths =
          rulestotoolpaths(doc, req.tooling, st->toolgroups, nullptr, 0, 0, req.specials, items, 0, 0, 0, req.errors);
      clearmsg();
      if (req.diesaw != nullptr) paths = diesawpaths(req.tooling, 1, req.sawtypes, req.sawcount, req.diesaw, pieces[k], paths, nullptr, req.errors);
      dienode = newnamedtreenode("DIE");
      addsectionnode(dienode, "DIE", 100, piecenode != nullptr ? piecenode : target);
      writeoutputgroups(&paths, dienode, req.diesaw != nullptr ? 4 : 0);
      unlinktreenode(dienode);
    }
    // Runs as paths; the group key of each path is remembered under the
    // rule type of its first item, since the saw and the run order later
    // see only items again.
    std::map<int, int> typekey;
    std::vector<int> firstkey(runs.size(), 1000);
    for (size_t j = 0; j < runs.size(); ++j) {
      if (runs[j].items == nullptr) continue;
      zpathnode* p = rulestotoolpaths(doc, req.tooling, st->toolgroups, nullptr, 0, 2, req.specials, runs[j].items, 0, 0,
                                      0, req.errors);
      clearmsg();
      if (p != nullptr) firstkey[j] = p->groupkey;
      for (const zpathnode* q = p; q != nullptr; q = q->next)
        if (q->items != nullptr && q->items->type >= ITEM_LINE) typekey[codeof(q->items)] = q->groupkey;
      runs[j].items = pathlistitems(&p);
    }
    auto keyof = [&](const zitem* i, int fallback) {
      if (i == nullptr || i->type < ITEM_LINE) return fallback;
      const auto it = typekey.find(codeof(i));
      return it != typekey.end() ? it->second : fallback;
    };
    for (size_t j = 0; j < runs.size(); ++j) {
      if (runs[j].items == nullptr) continue;
      for (size_t d = 1; d < runs.size(); ++d) {
        zedgerun& next = runs[(j + d) % runs.size()];
        if (next.items == nullptr) continue;
        if (&next != &runs[j]) joinedgeruns(tailof(runs[j].items), next.items);
        break;
      }
    }
    // A saw cuts the board's edges from start holes: the die-saw processing
    // makes them along each run, and they go out as the run's holes.
    std::vector<zitem*> holes(runs.size(), nullptr);
    if (req.diesaw != nullptr) {
      for (size_t j = 0; j < runs.size(); ++j) {
        if (runs[j].items == nullptr) continue;
        // The run goes to the saw as its paths again: one for each stretch
        // of one rule type, with that rule type's key.
        zpathnode* p = nullptr;
        for (zitem* i = runs[j].items; i != nullptr;) {
          zitem* last = i;
          while (last->next != nullptr && codeof(last->next) == codeof(i)) last = last->next;
          zitem* rest = last->next;
          last->next = nullptr;
          zpathnode* q = newpathnode(i);
          q->groupkey = keyof(i, firstkey[j]);
          q->reversible = 1;
          q->orderflag = 1;
          appendpathlist(&p, q);
          i = rest;
        }
        runs[j].items = nullptr;
        p = diesawpaths(req.tooling, 1, req.sawtypes, req.sawcount, req.diesaw, pieces[k], p, nullptr, req.errors);
        clearmsg();
        for (zitem* i = pathlistitems(&p); i != nullptr;) {
          zitem* next = i->next;
          i->next = nullptr;
          append(fullcircle(i) ? &holes[j] : &runs[j].items, i);
          i = next;
        }
      }
    }
    std::vector<size_t> runorder(runs.size());
    std::vector<int> runkey(runs.size(), 1000);
    for (size_t j = 0; j < runs.size(); ++j) {
      runorder[j] = j;
      if (runs[j].items != nullptr) runkey[j] = keyof(runs[j].items, firstkey[j]);
    }
    std::stable_sort(runorder.begin(), runorder.end(), [&](size_t a, size_t b) { return runkey[a] < runkey[b]; });
    bool anyrun = false;
    for (const zedgerun& r : runs) anyrun = anyrun || r.items != nullptr;
    zitemtree* holder = piecenode != nullptr ? piecenode : target;
    if (dienode == nullptr && !anyrun) {
      // Nothing to cut in it, but the piece keeps its place among the
      // numbered pieces.
      for (zedgerun& r : runs) freechain(&r.items);
      for (zitem*& h : holes) freechain(&h);
      if (piecenode != nullptr) {
        char name[16];
        splitsectionname(index, name);
        addsectionnode(piecenode, name, std::min(piecestep * index, 29990), target);
      }
      continue;
    }
    // The start holes of every run that goes out.
    std::vector<std::pair<zitem*, int>> holesections;
    for (size_t j = 0; j < runs.size(); ++j) {
      if (holes[j] == nullptr) continue;
      if (!splitlines && runs[j].side != 0 && (req.edgemask & kBit[runs[j].side]) == 0) {
        freechain(&holes[j]);
        continue;
      }
      holesections.push_back({holes[j], static_cast<int>(j + 1)});
      holes[j] = nullptr;
    }
    const float cornerangle = req.diesaw != nullptr ? req.diesaw->fixed : 10.0f;
    // The chains of every run, so that their numbers fit.
    std::vector<std::pair<zitem*, int>> chains;
    for (size_t j : runorder) {
      zedgerun& r = runs[j];
      if (r.items == nullptr) continue;
      if (!splitlines && r.side != 0 && (req.edgemask & kBit[r.side]) == 0) {
        freechain(&r.items);
        continue;
      }
      zitemgroup* groups = groupitemchains(doc, &r.items, 1, cornerangle * 0.01745329f, 0.1f);
      clearmsg();
      if (groups == nullptr) {
        chains.push_back({r.items, r.side});
        r.items = nullptr;
        continue;
      }
      for (zitemgroup* g = groups; g != nullptr;) {
        zitemgroup* next = g->next;
        chains.push_back({g->items, r.side});
        g->items = nullptr;
        freeitemgroup(&g);
        g = next;
      }
    }
    const int step = numberstep(static_cast<int>(holesections.size() + chains.size()) + 1);
    int number = 0;
    for (auto& [hole, run] : holesections) {
      char name[32];
      std::snprintf(name, sizeof name, "HOLE%dE%d", run, runs[static_cast<size_t>(run - 1)].side);
      number += step;
      zitemtree* s = addchild(holder, name, std::min(number, 29990));
      if (req.final != 0) s->header->classcode = static_cast<int16_t>(runs[static_cast<size_t>(run - 1)].side);
      addnumbereditems(doc, s, hole);
    }
    if (dienode == nullptr) dienode = newnamedtreenode("DIE");
    number += step;
    addsectionnode(dienode, "DIE", number, holder);
    int count = 0;
    for (auto& [chain, side] : chains) {
      char name[32];
      std::snprintf(name, sizeof name, "EDGE%dE%d", ++count, side);
      number += step;
      zitemtree* s = addchild(holder, name, std::min(number, 29990));
      if (req.final != 0) s->header->classcode = static_cast<int16_t>(side);
      addnumbereditems(doc, s, chain);
    }
    if (piecenode != nullptr) {
      char name[16];
      splitsectionname(index, name);
      addsectionnode(piecenode, name, std::min(piecestep * index, 29990), target);
    }
  }
  for (int k = 0; k < n; ++k) freechain(&pieces[k]);
  delete[] pieces;
  // The pieces were cut from copies: what is left of the outline is ours.
  freechain(outline);
  clearmsg();
}
