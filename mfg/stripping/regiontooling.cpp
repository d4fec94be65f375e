// The automatic male tooling of one waste region: a block set back from
// its edges and held by pins, pins in what the block leaves free, push
// rules in what is still free, and the block rebuilt clear of the rules.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/cmds/worksheetdocs.h"
#include "core/geom/arcsplit.h"
#include "core/geom/chainpos.h"
#include "core/geom/projections.h"
#include "core/mfg/chainsplit.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/bridgetransfer.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/itemchains.h"
#include "core/mfg/loops.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/offsets.h"
#include "core/mfg/stripboards.h"
#include "core/mfg/stripoutline.h"
#include "core/mfg/stripservices.h"
#include "core/mfg/upperboard.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undorecords.h"
#include "core/model/environ.h"
#include "core/style/typetables.h"
#include "mfg/stripping/componentfit.h"
#include "core/geom/transform.h"
#include "core/mfg/loopcombine.h"
#include "mfg/stripping/maleboard.h"
#include "mfg/stripping/stripvars.h"

namespace {

constexpr float kTol = 0.005f;
// Square inches to square millimetres.
constexpr float kSquareInch = 645.16f;

bool isrule(const zitem* it) { return it != nullptr && (it->type == ITEM_LINE || it->type == ITEM_BEZIER); }

void setrule(zitem* list, int16_t rule) {
  for (zitem* it = list; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE) {
      asline(it)->typecode = rule;
      asline(it)->pointage = 0;
    }
}

zitem* linesof(zitemtree* section) {
  zitem* items = nullptr;
  gettreeitems(section, &items);
  zitem* out = nullptr;
  zitem* tail = nullptr;
  for (const zitem* it = items; it != nullptr; it = it->next)
    if (isrule(it)) appenditemtail(icopyitem_impl(it), &out, &tail);
  return out;
}

// The pieces (loop sections) of a free-area tree, one chain each.
std::vector<zitem*> piecesof(zitemtree* tree) {
  std::vector<zitem*> out;
  if (tree == nullptr) return out;
  bool sections = false;
  foreachsectionentry(tree, [&](zitemtree* n) {
    if (n->header == nullptr || n->kind == TREE_INCLUDE) return;
    sections = true;
    if (zitem* c = linesof(n)) out.push_back(c);
  });
  if (!sections)
    if (zitem* c = linesof(tree)) out.push_back(c);
  return out;
}

float area(const zitem* chain) { return std::fabs(calcchainarea(chain)); }

// The inset of a closed piece, or none.
zitem* inset(const zitem* chain, float by) {
  zitem* out = std::fabs(by) > kTol ? offsetchaincopy(-by, 0, 0, chain) : icopyitemlist_impl(chain, nullptr);
  clearmsg();
  return out;
}

// A section made in this step, taken out again.
void removesection(zitemtree* section) {
  zitemtree* parent = section->header != nullptr ? section->header->parentnode : nullptr;
  if (parent == nullptr) return;
  deleteitembynum(parent, section->firstnum);
  clearmsg();
}

}  // namespace

zitem* keepoffcarriers(zdoc_tag* doc, zitem* piece, float distance) {
  if (piece == nullptr || distance <= kTol) return piece;
  // The die's carrier lines, where they bound a waste region.
  constexpr int16_t kCarrierEdge = 94;
  std::vector<zitem*> bands;
  for (const zitem* it = piece; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE || asline(const_cast<zitem*>(it))->typecode != kCarrierEdge) continue;
    zitem* one = icopyitem_impl(it);
    one->next = nullptr;
    if (zitem* band = rulebandoutline(one, distance)) bands.push_back(band);
    clearmsg();
    idelitemlist_impl(&one);
  }
  if (bands.empty()) return piece;
  // The bands about the carrier edges are taken out: the edges move in by
  // the distance and the neighbouring edges are cut back to meet them.
  if (calcchainarea(piece) < 0.0f) reverseitemlist(&piece);
  zitemtree* rest = nullptr;
  treefromchain(doc, piece, &rest);
  clearmsg();
  for (zitem* band : bands) {
    if (rest == nullptr) {
      idelitemlist_impl(&band);
      continue;
    }
    if (calcchainarea(band) < 0.0f) reverseitemlist(&band);
    zitemtree* cut = nullptr;
    treefromchain(doc, band, &cut);
    clearmsg();
    if (cut == nullptr) continue;
    subtractitemtree(kTol, cut, rest);
    if (!msgok() || treenodeempty(rest)) ideletetree_impl(&rest);
    clearmsg();
  }
  zitem* largest = nullptr;
  for (zitem*& p : piecesof(rest)) {
    if (largest == nullptr || area(p) > area(largest)) std::swap(largest, p);
    idelitemlist_impl(&p);
  }
  if (rest != nullptr) ideletetree_impl(&rest);
  return largest;
}

namespace {

// The closed loops of a list in order, each ending where an item comes back
// to its loop's start; consumes the list.
std::vector<zitem*> loopsof(zitem* list) {
  std::vector<zitem*> loops;
  zitem* cur = nullptr;
  zitem* last = nullptr;
  zcoord_tag start{};
  while (list != nullptr) {
    zitem* it = list;
    list = list->next;
    it->next = nullptr;
    if (cur == nullptr) {
      cur = it;
      itemstartpt(it, &start);
    } else {
      last->next = it;
    }
    last = it;
    zcoord_tag end{};
    itemendpt(it, &end);
    if (std::hypot(end.x - start.x, end.y - start.y) <= kTol) {
      loops.push_back(cur);
      cur = nullptr;
    }
  }
  if (cur != nullptr) loops.push_back(cur);
  return loops;
}

}  // namespace

namespace {

// The grown-back pieces are marked by this code until they are made good.
constexpr int16_t kGrownBack = 1;

bool straight(const zitem* it) {
  return it->type == ITEM_LINE && !(asline(const_cast<zitem*>(it))->geom.radius > 0.0f);
}

zcoord_tag midof(const zitem* it) {
  zitem* one = icopyitem_impl(it);
  one->next = nullptr;
  zcoord_tag m{};
  pointalongchain(one, 0.5f * itemlength(one), &m);
  idelitemlist_impl(&one);
  return m;
}

// An item of the grown-back loop that does not lie on the outline.
bool grownback(const zitem* it, const zitem* outline) {
  return it->type == ITEM_LINE && asline(const_cast<zitem*>(it))->typecode == kGrownBack &&
         idistfromlines_impl(midof(it), outline) > 0.01f;
}

// The stretch of the closed outline from p forward to q; none unless it
// runs from the one to the other.
zitem* outlinestretch(const zitem* outline, zcoord_tag p, zcoord_tag q) {
  zitem* c = icopyitemlist_impl(outline, nullptr);
  splitchainatpoint(p, &c);
  zitem* rest = cutchainatpoint(q, &c);
  clearmsg();
  idelitemlist_impl(&rest);
  zcoord_tag s{}, e{};
  if (c != nullptr) {
    itemstartpt(c, &s);
    zitem* last = c;
    while (last->next != nullptr) last = last->next;
    itemendpt(last, &e);
  }
  if (c == nullptr || std::hypot(s.x - p.x, s.y - p.y) > 0.01f || std::hypot(e.x - q.x, e.y - q.y) > 0.01f)
    idelitemlist_impl(&c);
  return c;
}

// One closed piece of the outline limited to a grown-back loop, made good:
// where the grown-back part runs across a short stretch of the outline (a
// corner the set-back rounded off), the outline's own stretch comes back;
// short items are merged away and the grown-back items that stay become
// straight. None when too little of it is left to count.
zitem* makegoodpiece(const zitem* outline, zitem* piece, float w, float insetlength) {
  std::vector<zitem*> items;
  for (zitem* it = piece; it != nullptr;) {
    zitem* next = it->next;
    it->next = nullptr;
    items.push_back(it);
    it = next;
  }
  const size_t n = items.size();
  std::vector<bool> grown(n);
  size_t first = n;
  for (size_t k = 0; k < n; ++k) {
    grown[k] = grownback(items[k], outline);
    if (!grown[k] && first == n) first = k;
  }
  zitem* out = nullptr;
  zitem* tail = nullptr;
  // Start on an item of the outline, so that no run is split at the start.
  for (size_t i = 0; i < n;) {
    const size_t k = (first == n ? 0 : first) + i;
    if (first == n || !grown[k % n]) {
      appenditemtail(items[k % n], &out, &tail);
      ++i;
      continue;
    }
    size_t j = i;
    float run = 0.0f;
    while (j < n && grown[((first == n ? 0 : first) + j) % n]) run += itemlength(items[(first + j++) % n]);
    zcoord_tag p{}, q{};
    itemstartpt(items[k % n], &p);
    itemendpt(items[(first + j - 1) % n], &q);
    zitem* stretch = std::hypot(p.x - q.x, p.y - q.y) > kTol ? outlinestretch(outline, p, q) : nullptr;
    const float along = listlength(stretch);
    if (stretch != nullptr && along <= 2.6f * run && along + run <= 4.0f * w) {
      for (size_t m = i; m < j; ++m) idelitemlist_impl(&items[(first + m) % n]);
      while (stretch != nullptr) {
        zitem* next = stretch->next;
        stretch->next = nullptr;
        appenditemtail(stretch, &out, &tail);
        stretch = next;
      }
    } else {
      idelitemlist_impl(&stretch);
      for (size_t m = i; m < j; ++m) {
        zitem* it = items[(first + m) % n];
        // The grown-back sides are cut lines, not rounded ones.
        zgeomline& g = asline(it)->geom;
        if (g.radius > 0.0f) {
          const zcoord_tag a{g.startx, g.starty}, b{g.endx, g.endy};
          makegeomline(&a, &b, &g);
        }
        appenditemtail(it, &out, &tail);
      }
    }
    i = j;
  }
  if (!(listlength(out) > 0.3f * insetlength)) {
    idelitemlist_impl(&out);
    return nullptr;
  }
  // Slivers shorter than 0.15 go, their neighbour reaching over them.
  for (bool changed = true; changed && countlist(out) >= 4;) {
    changed = false;
    zitem** link = &out;
    zitem* prev = nullptr;
    while (*link != nullptr) {
      zitem* it = *link;
      zitem* next = it->next != nullptr ? it->next : out;
      if (itemlength(it) < 0.15f && next != it && countlist(out) >= 4) {
        zcoord_tag a{}, b{};
        itemstartpt(it, &a);
        itemendpt(it, &b);
        zitem* before = prev;
        if (before == nullptr) {
          before = out;
          while (before->next != nullptr) before = before->next;
        }
        // A grown-back neighbour gives way before one of the outline.
        const bool nextfirst = !(straight(before) && asline(before)->typecode == kGrownBack) &&
                               (asline(next)->typecode == kGrownBack || !straight(before));
        if (straight(next) && nextfirst) {
          zgeomline& g = asline(next)->geom;
          const zcoord_tag e{g.endx, g.endy};
          makegeomline(&a, &e, &g);
        } else if (straight(before)) {
          zgeomline& g = asline(before)->geom;
          const zcoord_tag s{g.startx, g.starty};
          makegeomline(&s, &b, &g);
        } else {
          prev = it;
          link = &it->next;
          continue;
        }
        *link = it->next;
        it->next = nullptr;
        idelitemlist_impl(&it);
        changed = true;
        continue;
      }
      prev = it;
      link = &it->next;
    }
  }
  mergeandclose(&out, 0.15f, 0);
  clearmsg();
  return out;
}

}  // namespace

int removenarrowparts(zdoc_tag* doc, float w, float minarea, zitem** outline) {
  if (w < kTol) return *outline != nullptr ? 1 : 0;
  zitem* copy = icopyitemlist_impl(*outline, nullptr);
  if (calcchainarea(copy) < 0.0f) reverseitemlist(&copy);
  // Each loop the inset leaves counts on its own: one too small to hold a
  // block goes; each other is grown back and limited to the outline.
  std::vector<zitem*> kept;
  for (zitem* loop : loopsof(inset(copy, w * 0.5f))) {
    zitem* grown = area(loop) > minarea ? offsetchaincopy(w * 0.5f + 0.1f, 0, 0, loop) : nullptr;
    clearmsg();
    const float insetlength = listlength(loop);
    idelitemlist_impl(&loop);
    if (grown == nullptr) continue;
    setrule(grown, kGrownBack);
    // The outline limited to the grown-back loop: the outline less what of
    // it lies outside the loop.
    zitemtree* from = nullptr;
    treeadditems(doc, icopyitemlist_impl(copy, nullptr), 0, &from);
    zitemtree* cut = nullptr;
    treeadditems(doc, grown, 0, &cut);
    zitemtree* outside = nullptr;
    treeadditems(doc, icopyitemlist_impl(copy, nullptr), 0, &outside);
    clearmsg();
    std::vector<zitem*> pieces;
    if (from != nullptr && cut != nullptr && outside != nullptr) {
      subtractitemtree(kTol, cut, outside);
      cut = nullptr;
      if (!msgok() || treenodeempty(outside)) {
        // Nothing of the outline lies outside: it stays whole.
        clearmsg();
        pieces.push_back(icopyitemlist_impl(copy, nullptr));
      } else {
        subtractitemtree(kTol, outside, from);
        outside = nullptr;
        if (msgok()) pieces = piecesof(from);
      }
    }
    clearmsg();
    if (outside != nullptr) ideletetree_impl(&outside);
    if (cut != nullptr) ideletetree_impl(&cut);
    if (from != nullptr) ideletetree_impl(&from);
    for (zitem* piece : pieces) {
      if (calcchainarea(piece) < 0.0f) reverseitemlist(&piece);
      if (zitem* good = makegoodpiece(copy, piece, w, insetlength)) kept.push_back(good);
    }
  }
  idelitemlist_impl(&copy);
  idelitemlist_impl(outline);
  for (zitem* k : kept) iappitemlist_impl(k, outline);
  return static_cast<int>(kept.size());
}

int placeblockpins(zdoc_tag* doc, zitemtree* block) {
  zpinparams pin{};
  clearpinparams(&pin);
  if (readpinparams(doc, 1, nullptr, &pin) != 1) {
    freepinparams(&pin);
    clearmsg();
    return 0;
  }
  zitemtree* outlinesection = nullptr;
  foreachsectionentry(block, [&](zitemtree* n) {
    if (outlinesection == nullptr && n->header != nullptr && n->header->classcode == kClassBlockOutline) outlinesection = n;
  });
  zitem* outline = outlinesection != nullptr ? linesof(outlinesection) : nullptr;
  setrule(outline, 1);
  const float h = pin.clearanceheight;
  const float w = pin.clearancewidth;
  zpincandidate* candidates = outline != nullptr ? findpinpositions(doc, outline, h * 0.5f, pin.spacing, w - kTol, true)
                                                 : nullptr;
  clearmsg();
  int placed = 0;
  bool fixed = false;
  // A pin fits at a point when it is moved or turned into place, or needs
  // neither.
  auto fits = [&](zcoord_tag at, ztransform_tag* t) {
    zitemtree* section = nullptr;
    const int r = fitpin(doc, &pin, at, 0.1f * h, false, &section, t, nullptr);
    return r == 1 || r == 4;
  };
  auto turn = [](const ztransform_tag& t) { return std::fabs(std::atan2(t.m21, t.m11)); };
  for (zpincandidate* c = candidates; c != nullptr; c = c->next) {
    ztransform_tag t{c->centre.x, c->centre.y, 1, 0, 0, 1};
    if (c->kind == 4) {
      if (makepinsection(doc, &pin, &t, outlinesection) != nullptr) fixed = true;
      continue;
    }
    const float dx = c->point.x - c->centre.x, dy = c->point.y - c->centre.y;
    const float reach = std::hypot(dx, dy);
    if (pin.circular != 0 || reach <= h * 0.5f + kTol) {
      if (fits(c->centre, &t) && makepinsection(doc, &pin, &t, outlinesection) != nullptr) ++placed;
      continue;
    }
    // Pushed into a corner: a shaped pin is tried beside the line from its
    // centre to the corner, on either side.
    const zcoord_tag mid{(c->centre.x + c->point.x) * 0.5f, (c->centre.y + c->point.y) * 0.5f};
    const zcoord_tag across{-dy / reach * 0.3f * h, dx / reach * 0.3f * h};
    const zcoord_tag trial[2] = {{mid.x + across.x, mid.y + across.y}, {mid.x - across.x, mid.y - across.y}};
    ztransform_tag placing[2] = {t, t};
    const bool ok[2] = {fits(trial[0], &placing[0]), fits(trial[1], &placing[1])};
    int take = ok[0] ? 0 : ok[1] ? 1 : -1;
    if (ok[0] && ok[1]) {
      // The one farther from the nearest other candidate; without another,
      // the one that turns less.
      float nearest[2] = {1e30f, 1e30f};
      for (const zpincandidate* o = candidates; o != nullptr; o = o->next) {
        if (o == c) continue;
        for (int k = 0; k < 2; ++k)
          nearest[k] = std::min(nearest[k], std::hypot(o->centre.x - trial[k].x, o->centre.y - trial[k].y));
      }
      if (nearest[0] < 1e30f) take = nearest[1] > nearest[0] ? 1 : 0;
      else take = turn(placing[1]) < turn(placing[0]) ? 1 : 0;
    }
    if (take >= 0 && makepinsection(doc, &pin, &placing[take], outlinesection) != nullptr) ++placed;
  }
  freepincandidates(&candidates);
  idelitemlist_impl(&outline);
  freepinparams(&pin);
  return fixed ? 2 : placed;
}

namespace {

// The first closed chain of the female board's outline rules; none without.
zitem* femaleoutlineloop(zdoc_tag* doc) {
  zitem* all = sectiontreelines(pathnode(doc, ":FSTRIP:STRIPOUT:DIE"));
  zitem* outline = nullptr;
  zitem* tail = nullptr;
  while (all != nullptr) {
    zitem* it = all;
    all = it->next;
    it->next = nullptr;
    if (it->type == ITEM_LINE && asline(it)->typecode == kRuleBoardFixed) {
      appenditemtail(it, &outline, &tail);
    } else {
      idelitemlist_impl(&it);
    }
  }
  if (outline == nullptr) return nullptr;
  zitemgroup* chains = makeitemchains(nullptr, 2, outline);
  zitem* loop = nullptr;
  for (zitemgroup* g = chains; g != nullptr && loop == nullptr; g = g->next)
    if (issingleclosedchain(g->items)) {
      loop = g->items;
      g->items = nullptr;
    }
  freeitemgroups(chains);
  return loop;
}

// A block's edges take the bridges of the female outline they follow, so
// the block does not press where the female board holds the waste: inside a
// hole those of the hole, at the board's edge (or along the gutter) those of
// the board outline; elsewhere none.
void carryfemalebridges(zdoc_tag* doc, zitem* block, bool togutter) {
  if (block == nullptr) return;
  zitem* source = nullptr;
  bool alongedge = togutter;
  if (!togutter) {
    zcoord_tag inside{};
    findinsidepointchain(block, &inside);
    clearmsg();
    if (zitemtree* hole = findlowerholeat(doc, inside)) {
      source = sectiontreelines(hole);
    } else {
      zitem* region = nullptr;
      int index = 0;
      alongedge = findedgeregion(doc, inside, &region, &index) != 0;
      idelitemlist_impl(&region);
      clearmsg();
    }
  }
  if (alongedge) source = femaleoutlineloop(doc);
  if (source != nullptr) transferbridges(source, block, 1, 5.0f);
  clearmsg();
  idelitemlist_impl(&source);
}

}  // namespace

zitemtree* makeblock(zdoc_tag* doc, zitem** outline, bool togutter, float minwidth, float minarea, int shapekind,
                     int* status) {
  zpinparams pin{};
  clearpinparams(&pin);
  const int r = readpinparams(doc, 1, nullptr, &pin);
  freepinparams(&pin);
  clearmsg();
  if (r != 1) {
    *status = -10 - r;
    return nullptr;
  }
  const bool allornothing = shapekind <= 2 && !togutter && stripvars::rounded(doc, "MSTRP.AUTO.BLK.ALL") != 0;
  const float noted = area(*outline);
  setrule(*outline, kRuleMaleBlock);
  int pieces = *outline != nullptr ? 1 : 0;
  if (minwidth > 0.0f) pieces = removenarrowparts(doc, minwidth, minarea, outline);
  if (pieces == 0 || *outline == nullptr) {
    *status = -16;
    return nullptr;
  }
  if (allornothing) {
    float kept = 0.0f;
    for (zitem* p : std::vector<zitem*>{*outline}) kept += area(p);
    if (kept <= (pieces == 1 ? 0.99f : 0.97f) * noted) return nullptr;
  }
  zitemtree* parent = togutter ? findorcreatesection(doc, ":MSTRIP:STRIPOUT", "GUL") : pathnode(doc, ":MSTRIP:STRIPIN");
  if (parent == nullptr) return nullptr;
  setrule(*outline, kRuleMaleBlock);
  carryfemalebridges(doc, *outline, togutter);
  zitemtree* element = makeelementsection(doc, "BLK", kBoardClassGroup, nullptr, parent);
  zitemtree* sub = element != nullptr ? addboardsection(element, "BLK", 100, kClassBlockOutline) : nullptr;
  if (sub == nullptr) return nullptr;
  insertitems(doc, *outline, sub, 29900);
  *outline = nullptr;
  clearmsg();
  if (shapekind > 3 || placeblockpins(doc, element) >= 2) return element;
  removesection(element);
  *status = -17;
  return nullptr;
}

namespace {

// The area of the figure through the candidate points in order, after an
// inset by the amount; 0 when too small to count.
float coverarea(const zpincandidate* c, float inset) {
  zitem* figure = nullptr;
  const zpincandidate* first = c;
  int n = 0;
  for (const zpincandidate* k = c; k != nullptr; k = k->next, ++n) {
    const zcoord_tag& to = k->next != nullptr ? k->next->point : first->point;
    if (std::hypot(to.x - k->point.x, to.y - k->point.y) <= kTol) continue;
    appenditem(&figure, newlineitem(&k->point, &to));
  }
  if (n < 3 || figure == nullptr) {
    idelitemlist_impl(&figure);
    return 0.0f;
  }
  // Pins in a row span nothing; an inset of so flat a figure is no area.
  const float own = calcchainarea(figure);
  if (std::fabs(own) < kTol) {
    idelitemlist_impl(&figure);
    return 0.0f;
  }
  if (own < 0.0f) reverseitemlist(&figure);
  zitem* in = offsetchaincopy(-inset, 0, 0, figure);
  clearmsg();
  idelitemlist_impl(&figure);
  const float a = in != nullptr ? std::fabs(calcchainarea(in)) : 0.0f;
  idelitemlist_impl(&in);
  return a < kTol ? 0.0f : a;
}

// True when the piece's edges that are no cut form exactly one chain.
bool oneopenside(const zitem* piece) {
  zitem* open = nullptr;
  for (const zitem* it = piece; it != nullptr; it = it->next) {
    if (!isrule(it) || ashdr(const_cast<zitem*>(it))->typecode <= 1) continue;
    zitem* copy = icopyitem_impl(it);
    copy->next = nullptr;
    appenditem(&open, copy);
  }
  if (open == nullptr) return false;
  zitemgroup* chains = makeitemchains(nullptr, 2, open);
  int n = 0;
  for (zitemgroup* g = chains; g != nullptr; g = g->next) n += g->items != nullptr ? 1 : 0;
  for (zitemgroup* g = chains; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
  freeitemgroups(chains);
  clearmsg();
  return n == 1;
}

}  // namespace

int placeautopins(zdoc_tag* doc, bool togutter, float spacing, int count, const zpinkind* kinds, const zitem* piece,
                  bool coverage) {
  if (count <= 0 || piece == nullptr) return 0;
  float cut = 0.0f, other = 0.0f;
  for (const zitem* it = piece; it != nullptr; it = it->next) {
    if (!isrule(it)) continue;
    (ashdr(const_cast<zitem*>(it))->typecode == 1 ? cut : other) += itemlength(it);
  }
  if (0.9f * other > cut && cut < 25.0f) return 0;
  zitem* smallest = inset(piece, kinds[count - 1].radius);
  if (smallest == nullptr) return 0;
  idelitemlist_impl(&smallest);
  zitem* work = icopyitemlist_impl(piece, nullptr);
  for (zitem* it = work; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE && asline(it)->typecode == 93) asline(it)->typecode = 1;
  // Coverage is weighed only for a piece cut off its region along one
  // chain of other edges.
  if (coverage) coverage = oneopenside(work);
  // Without coverage the largest kind that finds any position is used; with
  // it each kind is scored by the pins' area and the part of the piece their
  // figure spans, and the best kind wins.
  zpincandidate* kept = nullptr;
  int keptkind = -1;
  float best = -1.0f;
  for (int i = 0; i < count && (coverage || keptkind < 0); ++i) {
    zpincandidate* c = findpinpositions(doc, work, kinds[i].radius, spacing, 2.0f * kinds[i].radius, false);
    clearmsg();
    if (c == nullptr) continue;
    const float r = kinds[i].radius;
    float score = r * r;
    if (coverage) {
      int n = 0;
      for (const zpincandidate* k = c; k != nullptr; k = k->next) ++n;
      score = static_cast<float>(n) * 4.0f * r * r + coverarea(c, 0.6f * r);
    }
    if (score > best) {
      freepincandidates(&kept);
      kept = c;
      keptkind = i;
      best = score;
    } else {
      freepincandidates(&c);
    }
  }
  idelitemlist_impl(&work);
  int placed = 0;
  for (zpincandidate* c = kept; c != nullptr; c = c->next) {
    const zpinkind& k = kinds[keptkind];
    // The pin stands on the centre path, turned from the edge inward.
    float dx = c->centre.x - c->point.x, dy = c->centre.y - c->point.y;
    const float len = std::hypot(dx, dy);
    if (len > 1e-6f) {
      dx /= len;
      dy /= len;
    } else {
      dx = 1.0f;
      dy = 0.0f;
    }
    const ztransform_tag t{c->centre.x, c->centre.y, dx, -dy, dy, dx};
    zitem* items = icopyitemlist_impl(k.items, nullptr);
    iappitemlist_impl(icopyitemlist_impl(k.outline, nullptr), &items);
    if (zitemtree* s = addmaleelement(doc, true, nullptr, togutter, items, nullptr, k.worksheet, &t)) {
      undorecordnode(doc, s);
      ++placed;
    }
  }
  freepincandidates(&kept);
  return placed;
}

namespace {

// The kind's items and outline at the length, centred on the origin along x:
// a kind whose worksheet stretches is rebuilt at the length, any other is
// stretched to it.
zitem* kindatlength(const zrulekind* kind, float length, zitem** outline) {
  if (kind->document != nullptr) {
    zitem* items = worksheetitemsatlength(kind->document, 1, length);
    *outline = nullptr;
    if (items != nullptr &&
        splitshapeoutline(&items, true, outline, nullptr, nullptr, kRuleElementOutline) == 1 && *outline != nullptr) {
      clearmsg();
      zsize_tag e{};
      itemlistextent(*outline, &e);
      const ztransform_tag c{-(e.xmin + e.xmax) * 0.5f, -(e.ymin + e.ymax) * 0.5f, 1, 0, 0, 1};
      *outline = itransitemlist_impl(&c, *outline);
      if (items != nullptr) items = itransitemlist_impl(&c, items);
      return items;
    }
    clearmsg();
    idelitemlist_impl(&items);
    idelitemlist_impl(outline);
  }
  zitem* items = icopyitemlist_impl(kind->items, nullptr);
  *outline = icopyitemlist_impl(kind->outline, nullptr);
  zsize_tag e{};
  itemlistextent(*outline, &e);
  if (isextentempty(&e)) return items;
  const ztransform_tag c{-(e.xmin + e.xmax) * 0.5f, -(e.ymin + e.ymax) * 0.5f, 1, 0, 0, 1};
  *outline = itransitemlist_impl(&c, *outline);
  if (items != nullptr) items = itransitemlist_impl(&c, items);
  zsize_tag own{};
  itemlistextent(items, &own);
  const float ownlength = isextentempty(&own) ? 0.0f : own.xmax - own.xmin;
  if (std::fabs(length - ownlength) > kTol) {
    stretchprofile(*outline, length - ownlength);
    stretchprofile(items, length - ownlength);
  }
  return items;
}

// A rebuilt kind's items carry its worksheet's rule types, which the
// document takes over under codes of its own.
void mergekindtypes(zdoc_tag* doc, const zrulekind* kind, zitemtree* element) {
  if (kind->document == nullptr || element == nullptr) return;
  zenviron env{};
  initenviron(doc, element, &env);
  mergeruletypes(kind->document, 0, &env);
  clearmsg();
}

// The kind placed from the point along the direction at the length, when
// its outline (less 0.03) keeps inside the piece; the element's transform.
bool rulefitsat(const zitem* piece, const zrulekind* kind, zcoord_tag point, zcoord_tag dir, float length,
                ztransform_tag* placement) {
  zitem* outline = nullptr;
  zitem* items = kindatlength(kind, length, &outline);
  idelitemlist_impl(&items);
  if (outline == nullptr) return false;
  zsize_tag e{};
  itemlistextent(outline, &e);
  // The element starts its half height short of the point, its axis along
  // the direction.
  const ztransform_tag shift{-(kind->halfheight + e.xmin), 0, 1, 0, 0, 1};
  const ztransform_tag turn{point.x, point.y, dir.x, -dir.y, dir.y, dir.x};
  *placement = composedtrans(shift, turn);
  if (calcchainarea(outline) < 0.0f) reverseitemlist(&outline);
  zitem* shrunk = offsetchaincopy(-0.03f, 1, 0, outline);
  clearmsg();
  idelitemlist_impl(&outline);
  if (shrunk == nullptr) return false;
  shrunk = itransitemlist_impl(placement, shrunk);
  const float before = listlength(shrunk);
  zitem* loop = icopyitemlist_impl(piece, nullptr);
  if (calcchainarea(loop) < 0.0f) reverseitemlist(&loop);
  clipitems(loop, nullptr, true, false, 0, &shrunk);
  clearmsg();
  idelitemlist_impl(&loop);
  const float kept = listlength(shrunk);
  idelitemlist_impl(&shrunk);
  return kept > before - kTol;
}

// A narrow piece where no plain rule fits takes the narrowest worksheet
// kind along the channels between its facing sides; the number placed.
int narrowpiecerules(zdoc_tag* doc, zbritune* britune, bool crossrules, float h, int kindcount,
                     const zrulekind* kinds, const zitem* piece) {
  const zrulekind* kind = nullptr;
  for (int i = 0; i < kindcount && kind == nullptr; ++i)
    if (kinds[i].outline != nullptr && kinds[i].halfheight < h && kinds[i].halfheight > kTol) kind = &kinds[i];
  if (kind == nullptr) return 0;
  zitem* loop = icopyitemlist_impl(piece, nullptr);
  if (calcchainarea(loop) < 0.0f) reverseitemlist(&loop);
  zitem* room = inset(loop, kind->halfheight);
  int made = 0;
  if (room != nullptr) {
    zcoord_tag starts[kMaxCandidates];
    zcoord_tag dirs[kMaxCandidates];
    float lengths[kMaxCandidates];
    int count = 0;
    zitem* outline = nullptr;
    zitem* items = kindatlength(kind, kind->minlength, &outline);
    idelitemlist_impl(&items);
    channelcandidates(loop, room, outline, starts, dirs, lengths, &count);
    idelitemlist_impl(&outline);
    for (int c = 0; c < count && c < kMaxCandidates; ++c) {
      const float length = rulelength(kind, lengths[c]);
      ztransform_tag t{};
      if (length <= kTol || !rulefitsat(loop, kind, starts[c], dirs[c], length, &t)) continue;
      zitem* shape = nullptr;
      zitem* rules = kindatlength(kind, length, &shape);
      iappitemlist_impl(shape, &rules);
      if (zitemtree* s = addmaleelement(doc, false, britune, crossrules, rules, kind->document, kind->worksheet, &t)) {
        mergekindtypes(doc, kind, s);
        undorecordnode(doc, s);
        ++made;
      }
    }
    idelitemlist_impl(&room);
  }
  idelitemlist_impl(&loop);
  clearmsg();
  return made;
}

// A closed rectangle about the axis from the point along the direction,
// from `from` to `to` along it and `half` either side, turning left.
zitem* bandalong(zcoord_tag p, zcoord_tag dir, float from, float to, float half) {
  const zcoord_tag n{-dir.y, dir.x};
  const zcoord_tag c[4] = {{p.x + dir.x * from - n.x * half, p.y + dir.y * from - n.y * half},
                           {p.x + dir.x * to - n.x * half, p.y + dir.y * to - n.y * half},
                           {p.x + dir.x * to + n.x * half, p.y + dir.y * to + n.y * half},
                           {p.x + dir.x * from + n.x * half, p.y + dir.y * from + n.y * half}};
  zitem* loop = nullptr;
  zitem* tail = nullptr;
  for (int i = 0; i < 4; ++i) appenditemtail(newlineitem(&c[i], &c[(i + 1) % 4]), &loop, &tail);
  return loop;
}

// The length of the region's outline lying inside the loop.
float outlinewithin(const zitem* region, const zitem* loop) {
  zitem* part = icopyitemlist_impl(region, nullptr);
  clipitems(loop, nullptr, true, false, 0, &part);
  clearmsg();
  const float length = listlength(part);
  idelitemlist_impl(&part);
  return length;
}

// At the positions where the plain rule fits between facing sides, the
// worksheet kind scoring best is placed; the placed elements' outlines,
// grown by the rule offset, are returned for the plain rules to avoid.
zitem* kindsatpositions(zdoc_tag* doc, zbritune* britune, bool crossrules, const zruleparams* params, int kindcount,
                        const zrulekind* kinds, const zitem* piece, const zitem* path, int* placed,
                        std::vector<zitem*>* collected) {
  const float h = params->profile.halfheight;
  zcoord_tag starts[kMaxCandidates];
  zcoord_tag dirs[kMaxCandidates];
  float lengths[kMaxCandidates];
  int count = 0;
  channelcandidates(piece, path, params->profile.outline, starts, dirs, lengths, &count);
  zitem* taken = nullptr;
  const float grow = std::max(getruleoffset(doc), 0.0f);
  clearmsg();
  for (int c = 0; c < count && c < kMaxCandidates; ++c) {
    const zrulekind* best = nullptr;
    float bestscore = -1e30f, bestlength = 0.0f;
    ztransform_tag bestt{};
    for (int k = 0; k < kindcount; ++k) {
      const zrulekind& kind = kinds[k];
      const float sh = kind.halfheight;
      if (kind.outline == nullptr || sh <= kTol) continue;
      const float score = sh > 2.0f * h ? 3.0f * sh - 1.5f * h : sh > 1.5f * h ? 4.0f * sh - 3.5f * h : 5.0f * sh - 5.0f * h;
      const float length = rulelength(&kind, lengths[c]);
      // Its axis must keep its length inside the piece inset by its half
      // height.
      zitem* room = inset(piece, sh);
      if (room == nullptr) continue;
      // The point moves along the direction to where that room begins.
      const zcoord_tag from = starts[c];
      const zcoord_tag to{from.x + dirs[c].x * lengths[c], from.y + dirs[c].y * lengths[c]};
      zitem* reach = newlineitem(&from, &to);
      clipitems(room, nullptr, true, false, 0, &reach);
      clearmsg();
      zcoord_tag a = from;
      if (reach != nullptr) itemstartpt(reach, &a);
      idelitemlist_impl(&reach);
      const float moved = std::hypot(a.x - from.x, a.y - from.y);
      const zcoord_tag b{a.x + dirs[c].x * length, a.y + dirs[c].y * length};
      zitem* axis = newlineitem(&a, &b);
      clipitems(room, nullptr, true, false, 0, &axis);
      clearmsg();
      const float kept = listlength(axis);
      idelitemlist_impl(&axis);
      idelitemlist_impl(&room);
      if (std::fabs(kept - length) > 0.01f) continue;
      ztransform_tag t{};
      if (!rulefitsat(piece, &kind, a, dirs[c], length, &t)) continue;
      const float total = score + moved - 0.001f * std::fabs(length - lengths[c]);
      if (total > bestscore) {
        bestscore = total;
        best = &kind;
        bestlength = length;
        bestt = t;
      }
    }
    if (best == nullptr) {
      // A lone spot no kind fits is left when it is tight; with the plain
      // profile a plain rule is laid there, made with the other plain
      // pieces so that they merge into one rule each.
      if (count == 1 && tightspot(piece, starts[c], dirs[c], lengths[c], h, params->spacing)) continue;
      if (params->defaultprofile == 0 || collected == nullptr || !(lengths[c] > kTol)) continue;
      const zcoord_tag a = starts[c];
      const zcoord_tag b{a.x + dirs[c].x * lengths[c], a.y + dirs[c].y * lengths[c]};
      zlineitem* line = newlineitem(&a, &b);
      line->typecode = kRuleMaleRule;
      line->pointage = static_cast<int16_t>(params->pointage);
      collected->push_back(line);
      // The plain rules along the path keep off it like off a kind.
      zitem* band = nullptr;
      zitem* outline = profilecircle(h, lengths[c], kRuleElementOutline);
      if (outline != nullptr) {
        const ztransform_tag turn{0.5f * (a.x + b.x), 0.5f * (a.y + b.y), dirs[c].x, -dirs[c].y, dirs[c].y, dirs[c].x};
        if (calcchainarea(outline) < 0.0f) reverseitemlist(&outline);
        band = grow > kTol ? offsetchaincopy(grow + 0.5f * params->width, 0, 0, outline) : nullptr;
        clearmsg();
        if (band == nullptr) std::swap(band, outline);
        idelitemlist_impl(&outline);
        iappitemlist_impl(itransitemlist_impl(&turn, band), &taken);
      }
      continue;
    }
    zitem* shape = nullptr;
    zitem* rules = kindatlength(best, bestlength, &shape);
    zitem* band = shape != nullptr ? icopyitemlist_impl(shape, nullptr) : nullptr;
    iappitemlist_impl(shape, &rules);
    if (zitemtree* s = addmaleelement(doc, false, britune, crossrules, rules, best->document, best->worksheet, &bestt)) {
      mergekindtypes(doc, best, s);
      undorecordnode(doc, s);
      ++*placed;
      if (band != nullptr) {
        if (calcchainarea(band) < 0.0f) reverseitemlist(&band);
        zitem* grown = grow > kTol ? offsetchaincopy(grow + 0.5f * params->width, 0, 0, band) : nullptr;
        clearmsg();
        if (grown != nullptr) {
          idelitemlist_impl(&band);
          band = grown;
        }
        iappitemlist_impl(itransitemlist_impl(&bestt, band), &taken);
        band = nullptr;
      }
    }
    idelitemlist_impl(&band);
  }
  return taken;
}

}  // namespace

// The spot is tight when the outline comes within half the spacing of the
// rule's sides along its length and the whole region lies within a band
// four half widths longer at each end and three half widths wider: a small
// pocket hugging the rule, where a lone plain rule would only crowd the
// edge.
bool tightspot(const zitem* region, zcoord_tag point, zcoord_tag direction, float length, float h, float spacing) {
  if (region == nullptr || !(length > kTol)) return true;
  const float norm = std::hypot(direction.x, direction.y);
  if (!(norm > 1e-6f)) return true;
  const zcoord_tag dir{direction.x / norm, direction.y / norm};
  const float sp = std::max(spacing, 0.0f);
  zitem* close = bandalong(point, dir, 0.0f, length, 0.5f * sp + h);
  const bool sides = outlinewithin(region, close) > kTol;
  idelitemlist_impl(&close);
  if (!sides) return false;
  zitem* wide = bandalong(point, dir, -4.0f * h, length + 4.0f * h, 0.5f * sp + 2.5f * h);
  const bool pocket = outlinewithin(region, wide) >= listlength(region) - kTol;
  idelitemlist_impl(&wide);
  return pocket;
}

int autorulesinregion(zdoc_tag* doc, zbritune* britune, bool crossrules, const zruleparams* params, int kindcount,
                      const zrulekind* kinds, const zitem* piece, int* placed) {
  *placed = 0;
  // A named profile, which cannot be rebuilt at each rule's length here,
  // is laid as plain rules of its half height.
  if (piece == nullptr) return 0;
  zitem* work = icopyitemlist_impl(piece, nullptr);
  for (zitem* it = work; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE && asline(it)->typecode == 93) asline(it)->typecode = 1;
  const float h = params->profile.halfheight;
  // A profile of no width has no clearance to keep.
  if (!(h > kTol)) {
    idelitemlist_impl(&work);
    return 0;
  }
  zitem* path = inset(work, h);
  if (path == nullptr) {
    *placed = narrowpiecerules(doc, britune, crossrules, h, kindcount, kinds, work);
    idelitemlist_impl(&work);
    return *placed > 0 ? 1 : 0;
  }
  // The rules are moved clear of the region edge by the rule offset in three
  // growing passes; a pass that leaves no room keeps the last that did.
  const float clearance = params->roff - h;
  for (const float f : {0.2f, 0.4f, 1.0f}) {
    if (path == nullptr || f * clearance < kTol) break;
    zitem* deeper = inset(work, h + f * clearance);
    if (deeper == nullptr) break;
    idelitemlist_impl(&path);
    path = deeper;
  }
  if (path == nullptr) {
    idelitemlist_impl(&work);
    return 0;
  }
  if (kindcount > 0 && !crossrules) {
    // Worksheet kinds first where they fit; the plain rules keep off them.
    int kindsplaced = 0;
    std::vector<zitem*> plain;
    zitem* taken =
        kindsatpositions(doc, britune, crossrules, params, kindcount, kinds, work, path, &kindsplaced, &plain);
    if (taken != nullptr) {
      clipitems(taken, nullptr, false, false, 0, &path);
      clearmsg();
      idelitemlist_impl(&taken);
    }
    *placed += kindsplaced;
    *placed += rulesalongchains(doc, britune, crossrules, params, work, &plain);
  }
  // Rules go along the die's own rules only: the sides the piece takes from
  // other elements, the sheet and marked items lay none.
  zitem* along = nullptr;
  zitem* tail = nullptr;
  for (const zitem* it = path; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    const int16_t rule = asline(const_cast<zitem*>(it))->typecode;
    if (rule != 1 && rule != 93 && rule != 94) continue;
    zitem* one = icopyitem_impl(it);
    asline(one)->typecode = 1;
    appenditemtail(one, &along, &tail);
  }
  idelitemlist_impl(&path);
  // A path handed on counts as done even when all of it was too short for
  // a rule: the piece was worked, there is nothing left to try.
  const bool worked = along != nullptr;
  if (worked) *placed += rulesalongpath(doc, britune, crossrules, params, work, along);
  idelitemlist_impl(&along);
  idelitemlist_impl(&work);
  return worked || *placed > 0 ? 1 : 0;
}

namespace {

// A gap between consecutive items, or an item that is no boundary.
bool chainhasgap(const zitem* chain) {
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    if (isrule(it) && ashdr(const_cast<zitem*>(it))->typecode == 99) return true;
    if (it->next == nullptr) break;
    zcoord_tag e{};
    itemendpt(it, &e);
    const zcoord_tag n = itemstartpoint(it->next);
    if (std::hypot(e.x - n.x, e.y - n.y) > kTol) return true;
  }
  return false;
}

// The closed piece of the list (consumed) that holds the point; the list
// itself when none does.
zitem* pieceatpoint(zdoc_tag* doc, zitem* list, zcoord_tag point) {
  if (list == nullptr) return nullptr;
  zitem* kept = nullptr;
  zitemgroup* chains = makeitemchains(nullptr, 2, icopyitemlist_impl(list, nullptr));
  for (zitemgroup* g = chains; g != nullptr && kept == nullptr; g = g->next) {
    if (!issingleclosedchain(g->items)) continue;
    zitemtree* t = nullptr;
    treefromchain(doc, icopyitemlist_impl(g->items, nullptr), &t);
    if (t != nullptr && pointinloop(&point, t, kTol) < 2) {
      kept = g->items;
      g->items = nullptr;
    }
    if (t != nullptr) ideletetree_impl(&t);
  }
  freeitemgroups(chains);
  clearmsg();
  if (kept == nullptr) return list;
  idelitemlist_impl(&list);
  return kept;
}

}  // namespace

// The concave construction arcs of an outline (those turning against it,
// sweep between -pi and 0) replaced by their two tangent legs and the
// middle line between them, radius x tan(sweep / 4) each leg: a block
// rebuilt around push rules has corners, not their round ends.
void chamferconcavearcs(zitem** outline) {
  if (outline == nullptr || *outline == nullptr) return;
  if (calcchainarea(*outline) < 0.0f) reverseitemlist(outline);
  bool changed = false;
  zitem** link = outline;
  while (*link != nullptr) {
    zitem* it = *link;
    const zgeomline* g = it->type == ITEM_LINE ? &asline(it)->geom : nullptr;
    if (g == nullptr || asline(it)->typecode != 14 || !(g->radius > kTol) || !(g->sweep < 0.0f) ||
        !(g->sweep > -3.14159265f)) {
      link = &it->next;
      continue;
    }
    const float q = g->sweep / 4.0f;
    const float reach = g->radius / std::cos(q);
    const float a0 = std::atan2(g->starty - g->centrey, g->startx - g->centrex);
    const zcoord_tag p0{g->startx, g->starty}, p1{g->endx, g->endy};
    const zcoord_tag v1{g->centrex + reach * std::cos(a0 + q), g->centrey + reach * std::sin(a0 + q)};
    const zcoord_tag v2{g->centrex + reach * std::cos(a0 + 3.0f * q), g->centrey + reach * std::sin(a0 + 3.0f * q)};
    zitem* legs = nullptr;
    for (const auto& [a, b] : {std::pair{p0, v1}, std::pair{v1, v2}, std::pair{v2, p1}}) {
      zlineitem* l = newlineitem(&a, &b);
      l->typecode = 14;
      l->pointage = asline(it)->pointage;
      appenditem(&legs, l);
    }
    zitem* last = legs;
    while (last->next != nullptr) last = last->next;
    last->next = it->next;
    *link = legs;
    it->next = nullptr;
    idelitemlist_impl(&it);
    link = &last->next;
    changed = true;
  }
  if (changed) {
    retraceloop(outline);
    clearmsg();
  }
}

int makeregiontooling(zdoc_tag* doc, zbritune* britune, bool togutter, const zitem* region, const zcoord_tag* point,
                      int shapekind) {
  if (region == nullptr) return 0;
  bool useblocks = true, usepins = false, userules = false;
  if (shapekind < 3) {
    useblocks = stripvars::real(doc, "MSTRP.AUTO.USEB") > 0.0f;
    userules = stripvars::real(doc, "MSTRP.AUTO.USER") > 0.0f;
    usepins = stripvars::real(doc, "MSTRP.AUTO.USEP") > 0.0f;
  }
  const float regionarea = area(region);
  int status = 1;
  std::string blockpath;
  const float o = stripvars::length(doc, "MSTRP.AUTO.BLK.OFF");
  const float minwidth = togutter ? 0.0f : stripvars::length(doc, "MSTRP.AUTO.BLK.MINW");
  const float minarea = shapekind == 3 ? 10.0f : stripvars::real(doc, "MSTRP.AUTO.BLK.MINA") * kSquareInch;
  if (useblocks && regionarea >= minarea) {
    zitem* blockoutline = inset(region, o);
    // A region open at a gap insets into several pieces: the block goes
    // into the one at the point.
    if (point != nullptr && chainhasgap(region) && chainhasgap(blockoutline))
      blockoutline = pieceatpoint(doc, blockoutline, *point);
    blockoutline = keepoffcarriers(doc, blockoutline, getcarrieroffset(doc, 1) - o);
    if (blockoutline != nullptr) {
      setrule(blockoutline, kRuleMaleBlock);
      if (zitemtree* b = makeblock(doc, &blockoutline, togutter, minwidth, minarea, shapekind, &status))
        blockpath = pathof(b);
      idelitemlist_impl(&blockoutline);
    }
    if (status <= -16 && !usepins && !userules) return status;
    if (status <= -16) status = 1;
  }
  if (usepins) {
    float spacing = 0.0f;
    zpinkind* kinds = nullptr;
    const int count = readpinkinds(doc, togutter, &spacing, &kinds);
    if (count == 0) {
      if (blockpath.empty()) status = -10;
    } else {
      const float k = stripvars::length(doc, "MSTRP.AUTO.KNOFF");
      const float pininset = getcarrieroffset(doc, 2) - k;
      for (int pass = 0; pass < kMaxPinPasses && status > 0; ++pass) {
        zitemtree* free = freeregionarea(doc, region, true, 0.0f);
        int placed = 0;
        for (zitem* piece : piecesof(free)) {
          if (area(piece) > 0.1f) {
            zitem* in = keepoffcarriers(doc, inset(piece, k), pininset);
            if (in != nullptr) {
              mergechain(in, 0, kTol);
              clearmsg();
              splitlargearcs(in);
              placed += placeautopins(doc, togutter, spacing, count, kinds, in, area(piece) < 0.5f * regionarea);
            }
            idelitemlist_impl(&in);
          }
          idelitemlist_impl(&piece);
        }
        if (free != nullptr) ideletetree_impl(&free);
        if (placed == 0) break;
      }
    }
    freepinkinds(kinds, count);
  }
  int rules = 0;
  if (userules && status > 0) {
    zruleparams rp{};
    const int r = readruleparams(doc, togutter, true, nullptr, &rp);
    zitemtree* free = freeregionarea(doc, region, true, 0.0f);
    const float a = stripvars::length(doc, "MSTRP.AUTO.RULE.AOFF");
    zrulekind* kinds = nullptr;
    const int kindcount = r == 1 ? readrulekinds(doc, &kinds) : 0;
    // A named profile lays nothing of its own: without kinds there is
    // nothing to place.
    if (r == 1 && (kindcount > 0 || rp.defaultprofile != 0))
      for (zitem* piece : piecesof(free)) {
        zitem* in = keepoffcarriers(doc, inset(piece, a), getcarrieroffset(doc, 3) - a);
        int placed = 0;
        if (in != nullptr) autorulesinregion(doc, britune, togutter, &rp, kindcount, kinds, in, &placed);
        rules += placed;
        idelitemlist_impl(&in);
        idelitemlist_impl(&piece);
      }
    if (free != nullptr) ideletetree_impl(&free);
    freerulekinds(kinds, kindcount);
    freeruleparams(&rp);
  }
  if (rules > 0 && !blockpath.empty()) {
    // The block is made again in what the rules leave, kept off them by
    // its set-back and a little more.
    if (zitemtree* old = pathnode(doc, blockpath.c_str())) {
      removesection(old);
    }
    blockpath.clear();
    zitemtree* free = freeregionarea(doc, region, false, o + 0.3f);
    std::vector<zitem*> pieces = piecesof(free);
    if (free != nullptr) ideletetree_impl(&free);
    zitem* largest = nullptr;
    for (zitem*& p : pieces) {
      if (largest == nullptr || area(p) > area(largest)) std::swap(largest, p);
      idelitemlist_impl(&p);
    }
    chamferconcavearcs(&largest);
    zitem* again = largest != nullptr ? keepoffcarriers(doc, inset(largest, o), getcarrieroffset(doc, 1) - o) : nullptr;
    idelitemlist_impl(&largest);
    if (again != nullptr) {
      int s = 1;
      zitemtree* b = makeblock(doc, &again, togutter, minwidth, minarea, shapekind, &s);
      idelitemlist_impl(&again);
      if (b == nullptr) return s;
      blockpath = pathof(b);
    }
  }
  if (!blockpath.empty())
    if (zitemtree* b = pathnode(doc, blockpath.c_str())) undorecordnode(doc, b);
  return status;
}

int maketoolingatpoint(zdoc_tag* doc, zbritune* britune, zcoord_tag point, int shapekind, bool anykind) {
  (void)anykind;
  // The waste itself is the region, whichever kinds are made: the female
  // hole over it is offset from the cut rules and carries none of them, so
  // no push rule could be laid along it. Waste at the outer die edge is
  // tooled as gutter.
  zitem* region = nullptr;
  const int where = regionatpoint(doc, point, 4.0f, shapekind < 3 ? 255 : 3, 0, &region, nullptr);
  clearmsg();
  if (where == 0 || region == nullptr) {
    idelitemlist_impl(&region);
    return 0;
  }
  const int status = makeregiontooling(doc, britune, where == 2, region, &point, shapekind);
  idelitemlist_impl(&region);
  return status;
}

int makeholetooling(zdoc_tag* doc, zbritune* britune, zitemtree* hole, zcoord_tag* firstpoint) {
  if (hole == nullptr) return 0;
  std::vector<zcoord_tag> points(100);
  int count = holewastepoints(doc, hole, 100, points.data(), 1);
  clearmsg();
  if (count <= 0) {
    findinsidepoint(hole, &points[0]);
    clearmsg();
    count = 1;
  }
  if (firstpoint != nullptr) *firstpoint = points[0];
  clearholeeffects(doc, hole, points[0], 1, false);
  // The hole's carriers need not divide the die's waste: pieces that lie in
  // a region already tooled are not tooled a second time over it.
  std::vector<zitemtree*> tooled;
  int result = 1;
  for (int k = 0; k < count; ++k) {
    bool covered = false;
    for (zitemtree* t : tooled) covered = covered || pointinloop(&points[k], t, kTol) == 1;
    if (covered) continue;
    zitem* region = nullptr;
    regionatpoint(doc, points[k], 4.0f, 255, 0, &region, nullptr);
    clearmsg();
    const int status = maketoolingatpoint(doc, britune, points[k], 0, true);
    if (status <= 0) result = status;
    zitemtree* t = nullptr;
    if (region != nullptr) treefromchain(doc, region, &t);
    clearmsg();
    if (t != nullptr) tooled.push_back(t);
  }
  for (zitemtree*& t : tooled) ideletetree_impl(&t);
  return result;
}
