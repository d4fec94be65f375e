// Finishing rubber pieces: cut back where obstacles overlap them, small
// pieces dropped, clipped to the waste regions, slotted along crossing edges
// and notched behind items that run beside their rule.
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/rubberchainservices.h"
#include "core/mfg/rubbercontext.h"
#include "core/mfg/wasteregions.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberpiecefinish.h"
#include "mfg/rubber/rubberchains.h"
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/rubberoffset.h"
#include "mfg/rubber/rubberprofile.h"

using laserpath::endof;
using laserpath::same;
using laserpath::startof;

namespace {

constexpr float kTol = 0.005f;
// Written to edgeKind by dropsmallpieces for a small piece with a die loop to itself.
// finishRubberGroups carries it over, so a later pass spares the piece.
constexpr int kWholePiece = 199;

bool overlap(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}
zsize_tag extentof(const zitem* list) {
  zsize_tag e;
  itemlistextent(list, &e);
  return e;
}
float lengthof(const zitem* it) { return it->type == ITEM_LINE ? static_cast<const zlineitem*>(it)->geom.length : 0; }
int codeof(const zitem* it) { return static_cast<const zitemhdr*>(it)->typecode; }
void setcodes(zitem* list, int code) {
  for (zitem* it = list; it != nullptr; it = it->next)
    if (it->type >= ITEM_LINE) static_cast<zitemhdr*>(it)->typecode = static_cast<int16_t>(code);
}
zcoord_tag insidepoint(const zitem* chain) {
  zcoord_tag p{};
  findinsidepointchain(chain, &p);
  return p;
}
// 1 inside, 2 outside, 0 on it.
int where(const zitem* loop, zcoord_tag p) {
  // Builds and deletes a tree of copies on each call, which is costly when repeated over many
  // pieces. A loop that gives no tree counts as outside.
  zitemtree* tree = nullptr;
  treeadditems(nullptr, icopyitemlist_impl(loop, nullptr), 1, &tree);
  const int w = tree != nullptr ? pointinloop(&p, tree, kTol) : 2;
  ideletetree_impl(&tree);
  return w;
}
float typedlength(const zitem* list, int code) {
  float l = 0;
  for (const zitem* it = list; it != nullptr; it = it->next)
    if (codeof(it) == code) l += lengthof(it);
  return l;
}
// Adds the signed areas of the separate runs, so a hole running against its outer loop is taken
// off: 100 and -20 give 80.
float area(const zitem* list) {
  float a = 0;
  zitemgroup* runs = chainsfromitems(list);
  for (const zitemgroup* g = runs; g != nullptr; g = g->next) a += calcchainarea(g->items);
  freeitemgroups(runs);
  return a;
}

zitem* subtracted(const zitem* piece, const zitem* obstacle) { return combinedloops(obstacle, piece, 2, false); }

// The closed runs of the list as loops (copies).

}  // namespace

// Starts from the mean of width and height and goes down to the smallest side of an entry with a
// header. A 30 by 10 section starts at 20, and an entry of 30 by 4 brings it to 4.
float minsectionsize(zitemtree* section) {
  if (section == nullptr) return 0;
  const zsize_tag& e = section->extent;
  float m = ((e.xmax - e.xmin) + (e.ymax - e.ymin)) / 2;
  foreachsectionentry(section, [&](zitemtree* c) {
    if (c->header == nullptr) return;
    m = std::min(m, std::min(c->extent.xmax - c->extent.xmin, c->extent.ymax - c->extent.ymin));
  });
  return m;
}

// A closed band reaching x to either side of the chain, so 0.1 gives a width of 0.2. The caller
// owns it; the result is null when either offset fails.
zitem* twosidedstrip(float x, const zitem* chain) {
  if (chain == nullptr) return nullptr;
  zitem* half = nullptr;
  if (same(laserpath::chainend(chain), startof(chain))) {
    // A closed chain is taken as walked out and back, so half of it describes the line; of 5 items
    // the first 3 are kept.
    const int n = countlist(chain);
    int k = 0;
    for (const zitem* it = chain; it != nullptr && k < (n + 1) / 2; it = it->next, ++k) {
      zitem* c = icopyitem_impl(it);
      c->next = nullptr;
      appenditem(&half, c);
    }
  } else {
    half = icopyitemlist_impl(chain, nullptr);
  }
  zitem* left = offsetchaincopy(-x, 0, 0, half);
  zitem* right = offsetchaincopy(x, 0, 0, half);
  idelitemlist_impl(&half);
  clearmsg();
  if (left == nullptr || right == nullptr) {
    idelitemlist_impl(&left);
    idelitemlist_impl(&right);
    return nullptr;
  }
  reverseitemlist(&left);
  const zitem* like = right;
  zitem* strip = right;
  iappitemlist_impl(laserpath::straightcopy(like, laserpath::chainend(right), startof(left)), &strip);
  const zcoord_tag a = laserpath::chainend(left), b = startof(strip);
  iappitemlist_impl(left, &strip);
  iappitemlist_impl(laserpath::straightcopy(like, a, b), &strip);
  if (calcchainarea(strip) < 0) reverseitemlist(&strip);
  return strip;
}

void dropsmallpieces(zdoc_tag* doc, const zrubbercontext* layout, float a, float b, zitemgroup** loops,
                     zitemgroup** dropped) {
  if (loops == nullptr) return;
  for (zitemgroup** slot = loops; *slot != nullptr;) {
    zitemgroup* g = *slot;
    const zsize_tag e = extentof(g->items);
    const float w = e.xmax - e.xmin, h = e.ymax - e.ymin;
    // Small means a side of the extent below a, or too little area for the extent. With b at 1, a
    // slanting sliver of extent 20 by 20 and area 30 is small, as 40 exceeds 30.
    bool small = w < a || h < a || (w + h) * b > std::fabs(calcchainarea(g->items));
    bool other = false;
    // A piece made up of code 220 items alone is not dropped, whatever its size.
    for (const zitem* it = g->items; it != nullptr && !other; it = it->next) other = codeof(it) != 220;
    small = small && other;
    if (small && g->edgeKind == kWholePiece) small = false;
    if (small && layout != nullptr && layout->oneups != nullptr) {
      // A piece that fills a die loop of its own on its one-up stays whole.
      const zcoord_tag p = insidepoint(g->items);
      for (const zpathlist* r = layout->oneups; r != nullptr; r = r->next) {
        if (where(r->items, p) != 1) continue;
        zitem* die = dieloopat(doc, r->items, p);
        if (die != nullptr) {
          // Pieces dropped earlier are already out of the list. Of two small pieces alone in one
          // die loop the first goes, and the second then has the loop to itself and stays.
          bool shared = false;
          for (const zitemgroup* o = *loops; o != nullptr && !shared; o = o->next)
            if (o != g && where(die, insidepoint(o->items)) == 1) shared = true;
          if (!shared) {
            g->edgeKind = kWholePiece;
            small = false;
          }
          idelitemlist_impl(&die);
        }
        break;
      }
    }
    if (!small) {
      slot = &g->next;
      continue;
    }
    *slot = g->next;
    g->next = nullptr;
    if (dropped != nullptr) appenditemgroup(g, dropped);
    else freeitemgroups(g);
  }
}

// A piece reaching beyond the work extent is left as it is. Regions are applied one after another
// to the latest result, and a combination that gives nothing keeps the piece.
void clipwasteregions(const zrubbercontext* layout, float a, float x, int mode, zitem** piece) {
  if (layout == nullptr || piece == nullptr || *piece == nullptr) return;
  const zsize_tag e = extentof(*piece);
  const zsize_tag& work = layout->workextent;
  if (!(e.xmin >= work.xmin && e.xmax <= work.xmax && e.ymin >= work.ymin && e.ymax <= work.ymax)) return;
  for (const zpathlist* r = layout->wasteregions; r != nullptr; r = r->next) {
    if (!overlap(r->extent, extentof(*piece))) continue;
    zitem* region = regionitemscopy(r);
    if (region == nullptr) continue;
    if (x > 0) shiftmarkerlines(x, &region);
    // Mode 0 uses just the regions that contain the piece's inside point; other modes use any
    // region whose extent overlaps. The test sees the shifted marker lines but not yet the offset
    // by a.
    if (mode == 0 && where(region, insidepoint(*piece)) != 1) {
      idelitemlist_impl(&region);
      continue;
    }
    if (a > 0) offsetclosedchain(a, 0, &region);
    clearmsg();
    if (region != nullptr) {
      zitem* result = combinedloops(region, *piece, mode, true);
      if (result != nullptr) {
        idelitemlist_impl(piece);
        *piece = result;
      }
    }
    idelitemlist_impl(&region);
  }
}

// Moves the lines of code 14 by x to the right of their direction: from (0, 0) to (10, 0) with x
// at 2, the line goes to y = -2. The chain is treated as a ring, so the last item neighbours the
// first.
void shiftmarkerlines(float x, zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  std::vector<zitem*> v;
  for (zitem* it = *chain; it != nullptr; it = it->next) v.push_back(it);
  const size_t n = v.size();
  for (size_t k = 0; k < n; ++k) {
    zitem* it = v[k];
    if (codeof(it) != 14 || it->type != ITEM_LINE) continue;
    zgeomline& g = static_cast<zlineitem*>(it)->geom;
    const float l = g.length;
    if (!(l > 0)) continue;
    const float nx = (g.endy - g.starty) / l * x, ny = -(g.endx - g.startx) / l * x;
    const zcoord_tag s{g.startx + nx, g.starty + ny}, e{g.endx + nx, g.endy + ny};
    setitemend(2, &s, it);
    setitemend(1, &e, it);
    zitem* before = v[(k + n - 1) % n];
    zitem* after = v[(k + 1) % n];
    // Neighbours of type ITEM_LINE are pulled along to keep the joints closed. In a chain of one
    // the neighbour is the item itself and is skipped.
    if (before != it && before->type == ITEM_LINE) setitemend(1, &s, before);
    if (after != it && after->type == ITEM_LINE) setitemend(2, &e, after);
  }
}

void cutcrossingedges(const zitemgroup* groups, zitem** piece) {
  if (piece == nullptr || *piece == nullptr) return;
  const zsize_tag e = extentof(*piece);
  zitem* crossing = nullptr;
  for (const zitemgroup* g = groups; g != nullptr; g = g->next) {
    if (g->edgeKind != 0 && g->edgeKind != 5) continue;
    if (!overlap(extentof(g->items), e)) continue;
    iappitemlist_impl(icopyitemlist_impl(g->items, nullptr), &crossing);
  }
  if (crossing == nullptr) return;
  clipitems(*piece, nullptr, true, false, 0, &crossing);
  clearmsg();
  setcodes(crossing, 221);
  zitemgroup* runs = chainsfromitems(crossing);
  idelitemlist_impl(&crossing);
  zitem* result = icopyitemlist_impl(*piece, nullptr);
  for (zitemgroup* r = runs; r != nullptr; r = r->next) {
    zitem* strip = twosidedstrip(0.1f, r->items);
    if (strip == nullptr) continue;
    setcodes(strip, 221);
    // A cut that gives nothing leaves the last result in place for the next run.
    zitem* cut = subtracted(result, strip);
    idelitemlist_impl(&strip);
    if (cut != nullptr) {
      idelitemlist_impl(&result);
      result = cut;
    }
  }
  freeitemgroups(runs);
  // An outline no longer than 1 counts as nothing left, and the piece then stays uncut.
  if (listlength(result) > 1) {
    idelitemlist_impl(piece);
    *piece = result;
  } else {
    idelitemlist_impl(&result);
  }
}

// Removes what lies behind an item as seen from the rule, to a depth of 20. With the rule along y
// = 0 and an item from (0, 5) to (10, 5), the box covers y from 5 to 25.
void notchcrossingitems(const zitem* items, const zitem* rule, zitem** piece) {
  if (piece == nullptr || *piece == nullptr || rule == nullptr || rule->type != ITEM_LINE) return;
  const zgeomline& r = static_cast<const zlineitem*>(rule)->geom;
  const float rl = r.length;
  if (!(rl > 0)) return;
  const float ux = (r.endx - r.startx) / rl, uy = (r.endy - r.starty) / rl;
  auto fromrule = [&](zcoord_tag p) { return std::fabs((p.x - r.startx) * uy - (p.y - r.starty) * ux); };
  for (const zitem* it = items; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE || !overlap(extentof(it), extentof(*piece))) continue;
    const zcoord_tag a = startof(it), b = endof(it);
    if (fromrule(a) <= kTol && fromrule(b) <= kTol) continue;
    const float l = std::hypot(b.x - a.x, b.y - a.y);
    if (!(l > 0)) continue;
    // The chord's normal is the item's own at its midpoint, an arc's too.
    zcoord_tag nrm{-(b.y - a.y) / l, (b.x - a.x) / l};
    zcoord_tag mid{};
    igetmidpt_impl(it, &mid);
    const float d0 = fromrule(mid);
    float d1 = fromrule(zcoord_tag{mid.x + 0.3f * nrm.x, mid.y + 0.3f * nrm.y});
    // A step of 0.3 along the normal has to change the distance by at least 0.1. This passes over
    // items steeper than about 70 degrees to the rule, for which neither side is clearly behind.
    if (std::fabs(d1 - d0) < 0.1f) continue;
    if (d1 < d0) nrm = {-nrm.x, -nrm.y};
    const zcoord_tag c{b.x + 20 * nrm.x, b.y + 20 * nrm.y}, d{a.x + 20 * nrm.x, a.y + 20 * nrm.y};
    zitem* box = laserpath::straightcopy(it, a, b);
    appenditem(&box, laserpath::straightcopy(it, b, c));
    appenditem(&box, laserpath::straightcopy(it, c, d));
    appenditem(&box, laserpath::straightcopy(it, d, a));
    if (calcchainarea(box) < 0) reverseitemlist(&box);
    setcodes(box, 221);
    zitem* cut = subtracted(*piece, box);
    idelitemlist_impl(&box);
    if (cut != nullptr) {
      idelitemlist_impl(piece);
      *piece = cut;
    }
  }
}

// Cuts the obstacles out of each piece in turn, then splits a changed piece into its loops. The
// obstacles must stay as they are during the call, since their point tests are kept by address.
void finishRubberGroups(zdoc_tag* doc, const zrubbercontext* layout, const zitemgroup* obstacles, int force,
                        zitemgroup** groups) {
  if (groups == nullptr) return;
  // An obstacle as large as a cover frame meets every piece: its point test
  // is built once.
  std::unordered_map<const zitemgroup*, std::unique_ptr<zlooppoints>> obstacletests;
  auto inside = [&](const zitemgroup* o, zcoord_tag p) {
    std::unique_ptr<zlooppoints>& t = obstacletests[o];
    if (t == nullptr) t = std::make_unique<zlooppoints>(o->items);
    return t->where(p);
  };
  for (zitemgroup* g = *groups; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    itemlistextent(g->items, &g->extent);
    // Stays the area before the first obstacle, so the losses measured below add up over the
    // obstacles.
    const float a = std::fabs(area(g->items));
    bool changed = false;
    bool uncounted = false;
    for (const zitemgroup* o = obstacles; o != nullptr && g->items != nullptr; o = o->next) {
      if (o->items == nullptr || !overlap(o->extent, g->extent)) continue;
      if (o->edgeKind == 1 && (g->edgeKind == 6 || g->edgeKind == 7) && force == 0 && g->edgeFlag == 0) continue;
      const float oa = std::fabs(calcchainarea(o->items));
      // Such an obstacle is ignored when the piece's inside point lies within it; a small one of
      // another kind is still cut out unless force applies.
      if ((force != 0 && g->edgeFlag == 0) || o->edgeKind == 4 || oa > 10 * a) {
        if (inside(o, insidepoint(g->items)) == 1) continue;
      }
      zitem* result = subtracted(g->items, o->items);
      const float ra = result != nullptr ? std::fabs(area(result)) : 0.0f;
      // Roughly the obstacle's thickness: a strip of 100 by 2 has area 200 and outline 204, giving
      // 1.96. The remainder's smallest size and 10 limit it further.
      float t = 2 * oa / std::max(listlength(o->items), 1e-6f);
      if (ra > 0.1f && result != nullptr) {
        zitemtree* tree = nullptr;
        treeadditems(nullptr, icopyitemlist_impl(result, nullptr), 1, &tree);
        if (tree != nullptr) t = std::min(t, minsectionsize(tree));
        ideletetree_impl(&tree);
      }
      t = std::min(t, 10.0f);
      // The loss has to reach a threshold set by t, 1.215 for t = 2, and the cut has to add
      // outline of code 220 or new breaks. Lesser touches leave the piece unchanged.
      const bool counts = a - ra >= 0.3f * t * t + 0.015f &&
                          (typedlength(result, 220) > typedlength(g->items, 220) + 0.3f ||
                           countbreaks(result) > countbreaks(g->items));
      if (!counts) {
        idelitemlist_impl(&result);
        uncounted = true;
        continue;
      }
      // For a starting area of 100 the switch comes below 40. A piece with edgeFlag set is not
      // switched.
      if (ra < 0.4f * a && g->edgeFlag == 0 && result != nullptr) {
        // The piece keeps the part the obstacle covers.
        zitem* kept = subtracted(g->items, result);
        idelitemlist_impl(&result);
        result = kept;
      }
      if (result != nullptr) {
        idelitemlist_impl(&g->items);
        g->items = result;
        itemlistextent(g->items, &g->extent);
        changed = true;
      } else if (g->edgeFlag != 0 && !uncounted) {
        idelitemlist_impl(&g->items);
      }
    }
    if (!changed || g->items == nullptr) continue;
    // A changed piece is split into its loops; small ones go.
    std::vector<zitem*> loops = loopgroupsfromitems(g->items);
    zitemgroup* list = nullptr;
    for (zitem* l : loops) {
      zitemgroup* lg = allocitemgroup();
      *lg = *g;
      lg->items = l;
      lg->next = nullptr;
      appenditemgroup(lg, &list);
    }
    dropsmallpieces(doc, layout, 2, 1, &list, nullptr);
    // When no loop is large enough, g keeps its cut items as they are.
    if (list == nullptr) continue;
    idelitemlist_impl(&g->items);
    g->items = list->items;
    g->edgeKind = list->edgeKind == kWholePiece ? kWholePiece : g->edgeKind;
    itemlistextent(g->items, &g->extent);
    zitemgroup* rest = list->next;
    // Emptied and unlinked first, so that freeing the shell spares the items now in g and the rest
    // of the list.
    list->items = nullptr;
    list->next = nullptr;
    freeitemgroups(list);
    zitemgroup* after = g->next;
    zitemgroup* last = g;
    for (zitemgroup* r = rest; r != nullptr;) {
      zitemgroup* next = r->next;
      itemlistextent(r->items, &r->extent);
      last->next = r;
      last = r;
      r = next;
    }
    last->next = after;
    // Continues behind the loops just linked in, so they are not measured against the obstacles
    // again.
    g = last;
  }
  dropEmptyGroups(groups);
}
