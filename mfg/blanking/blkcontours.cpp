// Contours derived from the design loops of the layout: the blank holes of
// the lower tool and the pusher edges, each made from one loop, merged with
// the strip rules taken over, closed over narrow slots, offset, rounded and
// carried out to the frame; and the design contours the adjustment of
// contour offsets measures against.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/mfg/boardbits.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/overlaps.h"
#include "core/model/sectionpath.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/followpath.h"
#include "core/mfg/loops.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectiontree.h"
#include "core/style/tacks.h"
#include "korvid/context.h"
#include "mfg/blanking/blanking.h"
#include "mfg/blanking/blkplacing.h"
#include "mfg/blanking/blkvars.h"
#include "mfg/stripping/stripping.h"

using namespace blkplacing;

namespace {

// The fine tolerance also decides whether a line is straight: a radius not above it counts as no
// arc. Offsets and radii below it count as none.
constexpr float kTol = 0.005f;
constexpr float kLoopTol = 3.175f;

int blanktype(zdoc_tag* doc) { return static_cast<int>(blkBlktyp(doc)); }

// A free-standing tree of the items (consumed); none for no items.
zitemtree* treeof(zdoc_tag* doc, zitem* items) {
  if (items == nullptr) return nullptr;
  zitemtree* tree = nullptr;
  treeadditems(doc, items, 0, &tree);
  clearmsg();
  return tree;
}

// Leaves the pointer null, so dropping twice does no harm and callers can test for null
// afterwards.
void droptree(zitemtree** tree) {
  if (tree != nullptr && *tree != nullptr) ideletetree_impl(tree);
  if (tree != nullptr) *tree = nullptr;
}

// The tree's content replaced by the items (consumed).
void replacetree(zdoc_tag* doc, zitemtree** tree, zitem* items) {
  // The old tree goes first, so the items handed in must be copies and not items that this tree
  // still owns.
  droptree(tree);
  *tree = treeof(doc, items);
}

// gettreeitems gives the tree's own items here, so there is nothing to free.
bool hasitems(zitemtree* tree) {
  if (tree == nullptr) return false;
  zitem* own = nullptr;
  gettreeitems(tree, &own);
  return own != nullptr;
}

// The tree hung below the parent under the name at the number.
void hang(zitemtree* tree, zitemtree* parent, const char* name, int number, int code) {
  addsectionnode(tree, name, number, parent);
  tree->header->classcode = static_cast<int16_t>(code);
  tree->header->parentnode = parent;
  updateancestors(tree);
}

// 1 strictly inside, 0 on the outline, 2 outside, 3 nothing to test.
int16_t where(zitemtree* tree, zcoord_tag p) {
  // Callers that accept "inside or on" have to test for 0 and 1 by name: both 2 and 3 mean no, so
  // a plain comparison with zero would mislead.
  if (tree == nullptr) return 3;
  const int16_t w = pointinloop(&p, tree, kTol);
  clearmsg();
  return w;
}

// Without a tree the point is (0,0), which cannot be told from a real result.
zcoord_tag insidepoint(zitemtree* tree) {
  zcoord_tag p{};
  if (tree != nullptr) findinsidepointex(tree, false, &p);
  clearmsg();
  return p;
}

// Items other than lines are passed over. The result consists of copies, which the caller frees or
// passes on.
zitem* ruleitemsof(zitemtree* section, int rule) {
  zitem* own = nullptr;
  if (section != nullptr) gettreeitems(section, &own);
  zitem* out = nullptr;
  zitem* tail = nullptr;
  for (const zitem* i = own; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE && static_cast<const zlineitem*>(i)->typecode == rule)
      appenditemtail(icopyitem_impl(i), &out, &tail);
  return out;
}

// Copies of the items of the rule type in the section; with byloop only of
// its sub-sections whose loops hold the point, inside or on.
zitem* CollectRuleItems(zdoc_tag* doc, const char* path, int rule, bool byloop, zcoord_tag p) {
  zitemtree* section = FindSectionByPath(doc, path);
  // A missing section and one without matching lines look the same to the caller: both give null.
  if (section == nullptr) return nullptr;
  if (!byloop) return ruleitemsof(section, rule);
  zitem* out = nullptr;
  int n = 0, next = 0;
  while (nextitemnumafter(section, n, &next), next > 0 && next <= kMaxItemNumber) {
    n = next;
    zitemtree* node = nullptr;
    finditembynum(section, n, &node);
    if (node == nullptr || node->kind == TREE_LEAF || node->header == nullptr) continue;
    // The point is tested against each sub-section separately, so one whose loops lie elsewhere
    // adds none of its lines.
    const int16_t w = where(node, p);
    if (w == 0 || w == 1) iappitemlist_impl(ruleitemsof(node, rule), &out);
  }
  clearmsg();
  return out;
}

void contourname(char* buf, const char* section, int n) { std::snprintf(buf, kBlkPathSize, "%s:%s%d", section, "N", n); }

}  // namespace

// Forms the loops in place. True means that no message was raised and no gap was left over;
// callers that just need the loops ignore it.
bool FormTreeLoops(zitemtree* tree) {
  if (tree == nullptr) return false;
  zitem* gaps = nullptr;
  float area = 0, net = 0;
  int32_t open = 0;
  buildloops(3, kTol, tree, &gaps, &area, &net, &open);
  // The verdict is taken before the gaps are freed and the messages cleared, since both would be
  // lost afterwards.
  const bool ok = msgok() && gaps == nullptr;
  idelitemlist_impl(&gaps);
  clearmsg();
  return ok;
}

// Returns the first line whose test point lies inside or on the loops. It points into the caller's
// list, so that list must outlive it. The point in at is set on a hit only.
const zitem* FindItemInLoop(const zitem* items, zitemtree* loops, zcoord_tag* at) {
  if (loops == nullptr) return nullptr;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
    zcoord_tag p{g.startx, g.starty};
    // A straight line's middle, so that one merely touching the loop at
    // its start is not taken for one lying in it.
    if (!(g.radius > kTol)) p = {(g.startx + g.endx) / 2.0f, (g.starty + g.endy) / 2.0f};
    const int16_t w = where(loops, p);
    if (w == 0 || w == 1) {
      *at = p;
      return i;
    }
  }
  return nullptr;
}

// Walks a closed contour from the point in the given direction, on a copy, so the caller keeps its
// items. The result is a new chain for the caller to free, or null when no tolerance led to one.
zitem* TraceClosedContour(zitem* items, zcoord_tag pt, float angle) {
  if (items == nullptr) return nullptr;
  zitemtree* tree = treeof(getcurdoc(), icopyitemlist_impl(items, nullptr));
  if (tree == nullptr) return nullptr;
  // Tried from fine to coarse, so wide gaps are bridged only when the closer fits have failed.
  const float tols[8] = {0.005f, 0.0127f, 0.127f, 0.79375f, 1.5875f, 2.0f, 2.5f, 3.0f};
  zitem* r = nullptr;
  for (float t : tols) {
    zenviron env;
    initenviron(nullptr, tree, &env);
    zseldata all;
    iinitseldata_impl(&all);
    zcoord_tag s = pt, e = pt;
    r = followpath(env, &all, &s, angle, &e, 0, 4, t);
    clearmsg();
    // A walk that runs out and back encloses next to nothing and is refused. The least area grows
    // with the chain: 20 items have to enclose more than 0.1. The area carries the running
    // direction in its sign, hence the absolute value.
    if (r != nullptr && std::fabs(calcchainarea(r)) > 0.005f * listlength(r)) break;
    idelitemlist_impl(&r);
  }
  droptree(&tree);
  return r;
}

// Carries the contour out to lines of one rule type in another section by walking the two
// together. Having no such lines is a success that changes nothing. On a 0 the contour is still
// the old one, since it is replaced only once the new region is there.
int ExtendContourTo(zdoc_tag* doc, zcoord_tag* point, int byloop, const char* path, int rule, zitemtree** tree) {
  if (doc == nullptr || tree == nullptr || *tree == nullptr) return 0;
  // The point says which region is meant; without one, the contour's own inside point is used.
  const zcoord_tag p = point != nullptr ? *point : insidepoint(*tree);
  zitem* extra = CollectRuleItems(doc, path, rule, byloop != 0, p);
  if (extra == nullptr) return 1;
  zitem* walk = treelinecopies(*tree);
  if (walk == nullptr) {
    idelitemlist_impl(&extra);
    return 0;
  }
  zitem* region = nullptr;
  if (byloop != 0) {
    // The walk starts on an item lying in the other's loops, so it runs
    // where the two meet rather than about a point that may lie in either.
    zitemtree* eloops = treeof(doc, icopyitemlist_impl(extra, nullptr));
    zcoord_tag start{};
    const zitem* from = FindItemInLoop(walk, eloops, &start);
    // If none of the contour's lines lies in the other loops, the search is turned round, which
    // finds other lines that lie within the contour.
    if (from == nullptr) from = FindItemInLoop(extra, *tree, &start);
    float angle = 0.0f;
    const bool found = from != nullptr && ItemStartAngle(from, angle);
    // The loops can go now, because the item found belongs to walk or extra and not to this tree.
    droptree(&eloops);
    if (!found) {
      idelitemlist_impl(&walk);
      idelitemlist_impl(&extra);
      clearmsg();
      return 0;
    }
    iappitemlist_impl(extra, &walk);
    region = TraceClosedContour(walk, start, angle);
  } else {
    iappitemlist_impl(extra, &walk);
    region = followclosedpath(&walk, p);
  }
  idelitemlist_impl(&walk);
  clearmsg();
  if (region == nullptr) return 0;
  replacetree(doc, tree, region);
  return 1;
}

// Moves the outline out by w and back again. A slot up to twice w wide closes on the way out and
// stays closed: at w = 2 a slot of 3 disappears, while one of 5 shrinks to 1 and opens again. The
// corners this has rounded are then made sharp where that is possible. A width below the
// tolerance, negative ones included, does nothing. The document is the current one, so callers
// must have set it.
void CloseNarrowSlots(float w, zitemtree* section) {
  if (w < kTol || !hasitems(section)) return;
  zitem* own = nullptr;
  gettreeitems(section, &own);
  // The rule type is remembered, since a changed outline is built anew. A first item that is not a
  // line gives -1, and the rule is then left alone.
  const int16_t rule =
      own->type == ITEM_LINE ? static_cast<int16_t>(static_cast<const zlineitem*>(own)->typecode) : int16_t{-1};
  zdoc_tag* doc = getcurdoc();
  // The outline as it was, a little inside, for the corners to keep clear of.
  zitemtree* reference = treeof(doc, treelinecopies(section));
  if (reference != nullptr) offsetlocalloops(-0.1f, kLoopTol, 1, reference);
  offsetlocalloops(std::fabs(w), kLoopTol, 1, section);
  offsetlocalloops(-std::fabs(w), kLoopTol, 0, section);
  clearmsg();
  zitem* items = treelinecopies(section);
  int count = 0;
  for (zitem* i = items; i != nullptr; i = i->next) ++count;
  // Tells whether the two sides of a corner with its tip at c would cut into the original outline.
  // Without a reference there is nothing to cut.
  const auto crosses = [&](zcoord_tag a, zcoord_tag b, zcoord_tag c) {
    if (reference == nullptr) return false;
    zitem* lines = newlinexy(a.x, a.y, c.x, c.y);
    appenditem(&lines, newlinexy(b.x, b.y, c.x, c.y));
    zitemtree* t = treeof(doc, lines);
    const bool hit = t != nullptr && treesintersect(t, reference);
    droptree(&t);
    clearmsg();
    return hit;
  };
  bool replaced = false;
  // An arc needs a different line on either side; with two items both neighbours would be the same
  // one.
  if (count >= 3) {
    zitem** v = new zitem*[count];
    int k = 0;
    for (zitem* i = items; i != nullptr; i = i->next) v[k++] = i;
    // Marks the arcs that are no longer needed. They stay in the list until the loop is done, so
    // that the neighbours in v remain valid.
    bool* gone = new bool[count]();
    for (k = 0; k < count; ++k) {
      zlineitem* arc = static_cast<zlineitem*>(v[k]);
      const float r = arc->geom.radius;
      // The arcs left by the offsets have a radius of w at most. Larger ones belong to the design
      // and are kept.
      if (arc->type != ITEM_LINE || !(r > kTol && r < w + kTol)) continue;
      // The outline is closed, so the neighbours wrap round: among five items the one before 0 is
      // 4.
      zlineitem* prev = static_cast<zlineitem*>(v[(k + count - 1) % count]);
      zlineitem* next = static_cast<zlineitem*>(v[(k + 1) % count]);
      if (gone[(k + count - 1) % count] || gone[(k + 1) % count]) continue;
      if (prev->type != ITEM_LINE || next->type != ITEM_LINE || prev->geom.radius > kTol ||
          next->geom.radius > kTol)
        continue;
      const zcoord_tag p1{arc->geom.startx, arc->geom.starty}, p2{arc->geom.endx, arc->geom.endy};
      float a1 = 0, a2 = 0;
      if (!ItemStartAngle(arc, a1) || !ItemEndAngle(arc, a2)) continue;
      // Nearly parallel end tangents have no usable crossing. A half circle, where the sine of the
      // turn is 0, is left as an arc.
      if (std::fabs(std::sin(a2 - a1)) < kTol) continue;
      zcoord_tag x{};
      // The end tangents, as lines either way.
      if (!RaysCross(p1, a1, p2, a2 + 3.14159265f, x) && !RaysCross(p1, a1 + 3.14159265f, p2, a2, x) &&
          !RaysCross(p1, a1, p2, a2, x) && !RaysCross(p1, a1 + 3.14159265f, p2, a2 + 3.14159265f, x))
        continue;
      // Tells on which side of the chord the tip lies, and a tip on the right is passed over. For
      // a chord from (0,0) to (10,0), a tip at (5,5) gives 50 and goes on, while (5,-5) gives -50
      // and the arc stays.
      const float cross = (p2.x - p1.x) * (x.y - p1.y) - (p2.y - p1.y) * (x.x - p1.x);
      if (cross < -kTol) continue;
      const float pa = std::atan2(prev->geom.endy - prev->geom.starty, prev->geom.endx - prev->geom.startx);
      const float na = std::atan2(next->geom.endy - next->geom.starty, next->geom.endx - next->geom.startx);
      zcoord_tag y{};
      // If the two neighbours meet when lengthened, they take over the corner and the arc is
      // dropped. Otherwise the arc is replaced by two lines along its end tangents, and the
      // neighbours stay as they are.
      if (RaysCross(p1, pa, p2, na + 3.14159265f, y)) {
        if (crosses(p1, p2, y)) continue;
        zitem* joined = newlinexy(prev->geom.startx, prev->geom.starty, y.x, y.y);
        zitem* after = newlinexy(y.x, y.y, next->geom.endx, next->geom.endy);
        static_cast<zlineitem*>(joined)->typecode = prev->typecode;
        static_cast<zlineitem*>(after)->typecode = next->typecode;
        // Only the geometry is taken over, so the line keeps its place in the list and its rule
        // type.
        prev->geom = static_cast<zlineitem*>(joined)->geom;
        next->geom = static_cast<zlineitem*>(after)->geom;
        idelitemlist_impl(&joined);
        idelitemlist_impl(&after);
        gone[k] = true;
      } else {
        if (crosses(p1, p2, x)) continue;
        zitem* l1 = newlinexy(p1.x, p1.y, x.x, x.y);
        zitem* l2 = newlinexy(x.x, x.y, p2.x, p2.y);
        // The arc's own item becomes the first line, which keeps the entry in v good. The second
        // line is linked in behind it and is not part of v.
        arc->geom = static_cast<zlineitem*>(l1)->geom;
        static_cast<zlineitem*>(l2)->next = nullptr;
        // The second half takes the place after the first.
        static_cast<zitem*>(l2)->next = arc->next;
        arc->next = l2;
        idelitemlist_impl(&l1);
      }
      replaced = true;
    }
    if (replaced) {
      zitem* kept = nullptr;
      zitem* tail = nullptr;
      // Takes the dropped arcs out. The successor is read before the link is cut, and added lines
      // are kept because they are not found in v.
      for (zitem* i = items; i != nullptr;) {
        zitem* n = i->next;
        bool drop = false;
        for (int j = 0; j < count; ++j) drop = drop || (v[j] == i && gone[j]);
        i->next = nullptr;
        if (drop) idelitemlist_impl(&i);
        else appenditemtail(i, &kept, &tail);
        i = n;
      }
      items = kept;
    }
    delete[] gone;
    delete[] v;
  }
  // The sharpened outline replaces the section's content as one "MOD" sub-section. Without a
  // change the section keeps the offset outline, and the copies are freed below.
  if (replaced) {
    freetreenode(section);
    if (rule >= 0) setrule(items, rule);
    zitemtree* t = treeof(doc, items);
    if (t != nullptr) hang(t, section, "MOD", lastitemnum(section) + 100, 0);
    // The tree has consumed the items, so they must not be freed again.
    items = nullptr;
  }
  idelitemlist_impl(&items);
  droptree(&reference);
  clearmsg();
}

// ---------------------------------------------------------------- the contour protocol

CIContourParams::CIContourParams() { CIContourParams::InitParams(); }
CIContourParams::~CIContourParams() {}

// The negative widths and radii switch their steps off, because those act only from the tolerance
// upwards. An offset of 0 does the same for OffsetContour.
void CIContourParams::InitParams() {
  valid = 0;
  offset = 0;
  slotwidth = -1;
  extend = 1;
  toframe = 1;
  innerradius = -1;
  outerradius = -1;
  merge = 1;
  tacks = ztackparams{};
}

// A positive distance enlarges the contour and a negative one shrinks it.
void CIContourParams::OffsetContour(zitemtree* tree, float d) {
  if (tree == nullptr || std::fabs(d) < kTol) return;
  offsetlocalloops(d, kLoopTol, 0, tree);
  clearmsg();
}

// Moving out by the radius and back rounds the concave corners. Without force a radius that is not
// positive skips the step; with force its size counts, so -2 rounds with 2. A radius of 0 does
// nothing either way, and the result is still 1.
int CIContourParams::RoundInner(zitemtree* section, int force, int mode) {
  if (section == nullptr) return 0;
  if (!force && innerradius < kTol) return 1;
  const float r = std::fabs(innerradius);
  if (r < kTol) return 1;
  if (mode == 0) {
    offsetlocalloops(r, kLoopTol, 1, section);
    offsetlocalloops(-r, kLoopTol, 1, section);
  }
  offsetlocalloops(r, kLoopTol, mode, section);
  offsetlocalloops(-r, kLoopTol, mode, section);
  clearmsg();
  return 1;
}

// The opposite order of RoundInner: in first and then out, which works on the convex corners. The
// sign of the radius and force are treated alike.
int CIContourParams::RoundOuter(zitemtree* section, int force, int mode) {
  if (section == nullptr) return 0;
  if (!force && outerradius < kTol) return 1;
  const float r = std::fabs(outerradius);
  if (r < kTol) return 1;
  offsetlocalloops(-r, kLoopTol, mode, section);
  offsetlocalloops(r, kLoopTol, mode, section);
  clearmsg();
  return 1;
}

int CIContourParams::CloseSlots(zitemtree* section) {
  if (section == nullptr) return 0;
  CloseNarrowSlots(slotwidth, section);
  // The slots may have left their result in a new sub-section, so the loops are formed again for
  // the steps that follow.
  FormTreeLoops(section);
  return 1;
}

// Changes the items themselves, so a list obtained from a tree alters that tree. The rule type
// comes from the kind of contour.
int CIContourParams::SetContourRule(zitem** list) {
  if (list == nullptr || *list == nullptr) return 0;
  setrule(*list, static_cast<int16_t>(GetRuleType()));
  return 1;
}

// The valid flag says that ReadParams found tack parameters. Without them the contour is left as
// it is and the result is 0.
int CIContourParams::AddTacks(zdoc_tag* doc, zview_tag*, zitemtree* section) {
  if (doc == nullptr || section == nullptr || !valid) return 0;
  const ztackrequest request{static_cast<int16_t>(tacks.type), tacks.side, tacks.width, tacks.distance};
  applytacks(doc, section, &request);
  clearmsg();
  return 1;
}

// Returns copies for the caller to free. The blank holes extend this list with lines of their own.
zitem* CIContourParams::GetStripRules(zdoc_tag* doc) {
  zitemtree* s = FindSectionByPath(doc, ":BLKLTOOL:BSTR");
  return s != nullptr ? treelinecopies(s) : nullptr;
}

// With merge on, the design loops are formed again with the strip rules among them, and the one
// around the inside point becomes the contour. If no loop holds the point, the contour stays. With
// merge off, the strip rules are put together with the contour's own lines and the loops built
// from both.
int CIContourParams::MergeStripRules(zdoc_tag* doc, zcoord_tag* inside, zitemtree** section) {
  if (section == nullptr || *section == nullptr || inside == nullptr) return 0;
  zitem* strips = GetStripRules(doc);
  if (merge) {
    zholesec* loops = FormDesignLoops(doc, kLoopTol, 1, strips, nullptr);
    for (zholesec* r = loops; r != nullptr; r = r->next) {
      zitemtree* t = treeof(doc, icopyitemlist_impl(r->items, nullptr));
      // The loop list keeps its items and is cleaned up below, so the contour gets copies.
      if (where(t, *inside) == 1) replacetree(doc, section, CopyLineItems(r->items));
      droptree(&t);
    }
    CleanUpHoleSecStruct_impl(&loops);
  } else if (strips != nullptr) {
    zitem* all = CopyLineItems(strips);
    iappitemlist_impl(treelinecopies(*section), &all);
    replacetree(doc, section, all);
    if (*section != nullptr) {
      zitem* gaps = nullptr;
      float area = 0, net = 0;
      int32_t open = 0;
      buildloops(3, kTol, *section, &gaps, &area, &net, &open);
      idelitemlist_impl(&gaps);
    }
  }
  idelitemlist_impl(&strips);
  clearmsg();
  return 1;
}

// Goes first to the frame bars and then to the grid, the second step starting from the contour
// that the first has left. Only the result of the second is reported.
int CIContourParams::ExtendToFrame(zdoc_tag* doc, zcoord_tag inside, zitemtree** section) {
  if (!toframe) return 1;
  ExtendContourTo(doc, &inside, 0, ":BLKFRAME:FRAME:LBAR", 239, section);
  return ExtendContourTo(doc, &inside, 0, ":BLKFRAME:GRID", 242, section);
}

// Works in a fixed order: merge, slots, extension, offset, adjustment, rounding, frame. Rounding
// follows the offset because offsetting a finished arc changes its radius: an inner corner of 5
// moved out by 2 would be left with 3. The contour may come back null with a result of 1, so
// callers test for items instead of relying on the result.
int CIContourParams::BuildContour(zdoc_tag* doc, zview_tag* view, zitemtree** contour, int n) {
  if (doc == nullptr || contour == nullptr || !hasitems(*contour)) return 0;
  FormTreeLoops(*contour);
  // Taken before any change and used to the end, so that the later steps know which of several
  // regions is the contour.
  zcoord_tag p = insidepoint(*contour);
  if (merge) {
    // Only contours with a lower number are looked at, which requires that those have been built
    // already. RecalcAll does this by going upwards.
    for (int i = 1; i < n; ++i) {
      char path[kBlkPathSize];
      contourname(path, GetSectionPath(), i);
      const int16_t w = where(FindSectionByPath(doc, path), p);
      if (w == 0 || w == 1) {
        // This loop lies within an earlier contour already.
        droptree(contour);
        return 1;
      }
    }
  }
  MergeStripRules(doc, &p, contour);
  if (*contour != nullptr) CloseSectionSlots(doc, contour);
  if (*contour != nullptr) ExtendContour(doc, &p, contour);
  OffsetContour(*contour, offset);
  if (*contour != nullptr) AdjustContour(doc, view, contour, n);
  RoundInner(*contour, 0, 0);
  RoundOuter(*contour, 0, 0);
  FormTreeLoops(*contour);
  if (*contour != nullptr) ExtendToFrame(doc, p, contour);
  return 1;
}

// Empties the whole section and builds a contour for every design loop again. A loop swallowed by
// an earlier contour still uses up its number, so if loop 2 vanishes the entries are N1 and N3 and
// each name still tells the loop it came from.
int CIContourParams::RecalcAll(zdoc_tag* doc, zview_tag* view, zplothints* hints) {
  if (doc == nullptr || view == nullptr || hints == nullptr) return 0;
  currentpair pair(doc, view);
  int created = 0;
  zitemtree* S = GetOrCreateSection(doc, GetSectionPath(), 0, &created);
  if (S == nullptr) return 0;
  if (!created) {
    RecordOldSecForUndo(doc, view, hints, S);
    freetreenode(S);
    clearmsg();
  }
  zholesec* loops = FormDesignLoops(doc, kLoopTol, 0, nullptr, nullptr);
  int n = 0;
  for (zholesec* r = loops; r != nullptr; r = r->next) {
    ++n;
    zitemtree* T = treeof(doc, r->items);
    // The tree has taken over the items; left in place, they would be freed a second time with the
    // loop list.
    r->items = nullptr;
    if (hasitems(T)) {
      zitem* own = nullptr;
      gettreeitems(T, &own);
      SetContourRule(&own);
      BuildContour(doc, view, &T, n);
      if (hasitems(T)) {
        own = nullptr;
        gettreeitems(T, &own);
        // The rule is set again after building, because merging and extending bring in lines of
        // other types.
        SetContourRule(&own);
      }
    }
    if (hasitems(T)) {
      // The entry is made from line copies, so it does not carry along any sub-sections that the
      // steps have left in T.
      zitemtree* made = treeof(doc, treelinecopies(T));
      if (made != nullptr) {
        AddTacks(doc, view, made);
        char name[16];
        std::snprintf(name, sizeof name, "N%d", n);
        S = FindSectionByPath(doc, GetSectionPath());
        if (S != nullptr) hang(made, S, name, lastitemnum(S) + 1, kBlkFrameSectionCode);
        else droptree(&made);
        CopyToUpperTool(doc, view, hints, n);
      }
    }
    droptree(&T);
  }
  CleanUpHoleSecStruct_impl(&loops);
  S = FindSectionByPath(doc, GetSectionPath());
  if (blanktype(doc) != 1 && S != nullptr && S->header != nullptr) RecordNewSecForUndo(doc, view, hints, S);
  clearmsg();
  return 1;
}

// Builds a single contour anew in its own section, under "MOD". All design loops are still formed,
// since the number is simply the loop's position among them. With fewer than n loops the section
// stays empty.
int CIContourParams::RecalcOne(zdoc_tag* doc, zview_tag* view, zplothints* hints, short n) {
  if (doc == nullptr || view == nullptr) return 0;
  currentpair pair(doc, view);
  char path[kBlkPathSize];
  GetContourPath(path, n);
  int created = 0;
  zitemtree* S = GetOrCreateSection(doc, path, kBlkFrameSectionCode, &created);
  if (S == nullptr) return 0;
  if (!created) {
    RecordOldSecForUndo(doc, view, hints, S);
    freetreenode(S);
    clearmsg();
  }
  zholesec* loops = FormDesignLoops(doc, kLoopTol, 0, nullptr, nullptr);
  int k = 0;
  for (zholesec* r = loops; r != nullptr; r = r->next) {
    // The items of the other loops stay in the list and are freed with it.
    if (++k != n) continue;
    zitemtree* T = treeof(doc, r->items);
    r->items = nullptr;
    if (hasitems(T)) {
      zitem* own = nullptr;
      gettreeitems(T, &own);
      SetContourRule(&own);
      BuildContour(doc, view, &T, n);
      if (hasitems(T)) {
        own = nullptr;
        gettreeitems(T, &own);
        SetContourRule(&own);
      }
    }
    if (hasitems(T)) {
      zitemtree* made = treeof(doc, treelinecopies(T));
      S = FindSectionByPath(doc, path);
      if (made != nullptr && S != nullptr) {
        AddTacks(doc, view, made);
        hang(made, S, "MOD", lastitemnum(S) + 100, kBlkFrameSectionCode);
        RecordNewSecForUndo(doc, view, hints, S);
        CopyToUpperTool(doc, view, hints, n);
      } else {
        droptree(&made);
      }
    }
    droptree(&T);
  }
  CleanUpHoleSecStruct_impl(&loops);
  clearmsg();
  return 1;
}

// Rounds an existing contour without building it anew. The steps are forced, so the radii count
// without their sign. A contour that does not exist is passed over with a result of 1.
int CIContourParams::Smooth(zdoc_tag* doc, zview_tag* view, zplothints* hints, short n, int mode, int inner,
                            int outer, int withtacks) {
  if (doc == nullptr || view == nullptr) return 0;
  currentpair pair(doc, view);
  char path[kBlkPathSize];
  GetContourPath(path, n);
  zitemtree* s = FindSectionByPath(doc, path);
  if (s != nullptr) {
    RecordOldSecForUndo(doc, view, hints, s);
    if (inner) RoundInner(s, 1, mode);
    if (outer) RoundOuter(s, 1, mode);
    FormTreeLoops(s);
    if (withtacks) AddTacks(doc, view, s);
    RecordNewSecForUndo(doc, view, hints, s);
  }
  clearmsg();
  return 1;
}

// ---------------------------------------------------------------- blank holes

int CIBlkHoleParams::ReadParams(zdoc_tag* doc) {
  const int kind = blanktype(doc);
  // Types 1 and 3 merge loops, type 1 alone does not reach out to the frame, and type 2 has no
  // holes at all. Other types get separate holes carried out to the frame.
  merge = kind == 3 || kind == 1;
  offset = blkLholeHoff(doc);
  slotwidth = blkLholeMslot(doc);
  extend = 0;
  toframe = kind != 1;
  innerradius = blkLholeInr(doc);
  outerradius = blkLholeOutr(doc);
  valid = readtackparams(doc, "TACK.BLK.INTR.", 2, &tacks) ? 1 : 0;
  noholes = kind == 2;
  clearmsg();
  return 1;
}

zitem* CIBlkHoleParams::GetStripRules(zdoc_tag* doc) {
  zitem* out = CIContourParams::GetStripRules(doc);
  if (zitemtree* s = FindSectionByPath(doc, ":BLKLTOOL:LMER")) iappitemlist_impl(treelinecopies(s), &out);
  return out;
}

int CIBlkHoleParams::CloseSectionSlots(zdoc_tag*, zitemtree** section) {
  if (section != nullptr) CloseSlots(*section);
  return 1;
}

int CIBlkHoleParams::GetContourPath(char* buf, short n) {
  if (buf == nullptr) return 0;
  // Numbers from 1 upwards name single holes; 0 or less stands for the combination outline.
  if (n > 0) blknameblankhole(n, buf);
  else std::snprintf(buf, kBlkPathSize, "%s", ":BLKLTOOL:COMBO");
  return 1;
}

int CIBlkHoleParams::BuildContour(zdoc_tag* doc, zview_tag* view, zitemtree** contour, int n) {
  // Dropping the contour makes RecalcAll add no entry for the loop, so the section ends up empty.
  if (noholes) {
    if (contour != nullptr) droptree(contour);
    return 1;
  }
  return CIContourParams::BuildContour(doc, view, contour, n);
}

int CIBlkHoleParams::AdjustContour(zdoc_tag* doc, zview_tag* view, zitemtree** section, int n) {
  return AdjustContourAuto(doc, view, section, n, 0);
}

// Forms the design loops once without and once with merging and compares how many there are: 4
// apart and 3 merged means that some were joined, which gives 1. The document that was current
// before is put back.
int CIBlkHoleParams::AreThereAnyK2KBlanks(zdoc_tag* doc) {
  if (doc == nullptr) return 0;
  zdoc_tag* was = getcurdoc();
  isetcurrdocview(doc, nullptr);
  int16_t a = 0, b = 0;
  zholesec* first = FormDesignLoops(doc, kLoopTol, 0, nullptr, &a);
  zholesec* second = FormDesignLoops(doc, kLoopTol, 1, nullptr, &b);
  CleanUpHoleSecStruct_impl(&first);
  CleanUpHoleSecStruct_impl(&second);
  isetcurrdocview(was, nullptr);
  return a != b ? 1 : 0;
}

// Both counts are made with merging, and only the second includes the strip rules. A difference
// therefore comes from the strips.
int CIBlkHoleParams::AreThereDoubleKnifeBlanksConnectedByIncludedStrip(zdoc_tag* doc) {
  if (doc == nullptr) return 0;
  zdoc_tag* was = getcurdoc();
  isetcurrdocview(doc, nullptr);
  zitem* strips = GetStripRules(doc);
  int16_t a = 0, b = 0;
  zholesec* first = FormDesignLoops(doc, kLoopTol, 1, nullptr, &a);
  zholesec* second = FormDesignLoops(doc, kLoopTol, 1, strips, &b);
  CleanUpHoleSecStruct_impl(&first);
  CleanUpHoleSecStruct_impl(&second);
  idelitemlist_impl(&strips);
  isetcurrdocview(was, nullptr);
  return a != b ? 1 : 0;
}

// ---------------------------------------------------------------- pusher edges

int CIPushEdgeParams::ReadParams(zdoc_tag* doc) {
  const int kind = blanktype(doc);
  const float m = blkPushMrg(doc);
  // The sign of the margin decides: a negative one merges for type 3 only, a positive one for
  // every type but 0, and one near zero never. For type 1, -1 gives 0 and +1 gives 1.
  merge = m < -kTol ? kind == 3 : m > kTol ? kind != 0 : 0;
  // The sign is turned because a positive offset enlarges: a stored distance of 2 moves the edge 2
  // inwards.
  offset = -blkPushHoff(doc);
  slotwidth = blkPushMslot(doc);
  extend = static_cast<int32_t>(blkPushTtgrid(doc));
  // This switches off the final step to the frame. The pusher reaches the frame earlier, in
  // ExtendContour, so that its offset and rounding apply to the extended edge.
  toframe = 0;
  innerradius = blkPushInr(doc);
  outerradius = blkPushOutr(doc);
  valid = readtackparams(doc, "TACK.BLK.INTR.", 1, &tacks) ? 1 : 0;
  clearmsg();
  return 1;
}

// Carries the contour to the frame bars, then to the grid, and last out to the blank holes. A step
// that cannot be made leaves the contour as the one before it had it.
int CIPushEdgeParams::ExtendContour(zdoc_tag* doc, zcoord_tag* inside, zitemtree** section) {
  if (!extend || section == nullptr || *section == nullptr) return 1;
  zcoord_tag p = inside != nullptr ? *inside : insidepoint(*section);
  ExtendContourTo(doc, &p, 0, ":BLKFRAME:FRAME:LBAR", 239, section);
  ExtendContourTo(doc, &p, 0, ":BLKFRAME:GRID", 242, section);
  // The contour may have changed by now, so a point of its own is found afresh; one given by the
  // caller is kept.
  if (inside == nullptr && *section != nullptr) p = insidepoint(*section);
  // Here only hole loops that hold the point take part. For blank type 1 the holes are found in
  // the combination outline, which MakeBlkComboHole puts in their place.
  ExtendContourTo(doc, &p, 1, blanktype(doc) == 1 ? ":BLKLTOOL:COMBO" : ":BLKLTOOL:LHOLE", 228, section);
  return 1;
}

int CIPushEdgeParams::CloseSectionSlots(zdoc_tag*, zitemtree** section) {
  if (section != nullptr) CloseSlots(*section);
  return 1;
}

int CIPushEdgeParams::GetContourPath(char* buf, short n) {
  if (buf == nullptr) return 0;
  blknamepusheredge(n, buf);
  return 1;
}

int CIPushEdgeParams::AdjustContour(zdoc_tag* doc, zview_tag* view, zitemtree** section, int n) {
  return AdjustContourAuto(doc, view, section, n, 1);
}

// ---------------------------------------------------------------- design contours

namespace {

// Gaps of at least d between consecutive lines bridged by lines of the rule
// type, the last line closed onto the first.
zitem* BridgeChainGaps(zitem* items, int16_t rule, float d) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  // Measured from the end of one line to the start of the next: (0,0) to (3,4) is a gap of 5. Gaps
  // shorter than d stay open.
  const auto far = [d](const zitem* a, const zitem* b) {
    const zgeomline& g = static_cast<const zlineitem*>(a)->geom;
    const zgeomline& h = static_cast<const zlineitem*>(b)->geom;
    return std::hypot(h.startx - g.endx, h.starty - g.endy) >= d;
  };
  const auto bridge = [rule](const zitem* a, const zitem* b) {
    const zgeomline& g = static_cast<const zlineitem*>(a)->geom;
    const zgeomline& h = static_cast<const zlineitem*>(b)->geom;
    zitem* l = newlinexy(g.endx, g.endy, h.startx, h.starty);
    setrule(l, rule);
    return l;
  };
  // The items are moved and not copied, so this pointer still leads to the first line after the
  // loop. The list passed in is consumed.
  zitem* first = items;
  for (zitem* i = items; i != nullptr;) {
    zitem* next = i->next;
    i->next = nullptr;
    appenditemtail(i, &out, &tail);
    if (next != nullptr && i->type == ITEM_LINE && next->type == ITEM_LINE && far(i, next))
      appenditemtail(bridge(i, next), &out, &tail);
    i = next;
  }
  // A single line is not closed onto itself.
  if (first != nullptr && tail != nullptr && first != tail && first->type == ITEM_LINE && tail->type == ITEM_LINE &&
      far(tail, first))
    appenditemtail(bridge(tail, first), &out, &tail);
  return out;
}

}  // namespace

// Works in two passes over a scratch section: the first enters every contour there, the second
// compares each one with the rest and puts the result into the target. The passes cannot be
// joined, since a contour has to be compared with later ones too. Closing the slots uses the
// current document, so the caller must have made this one current.
int MakeContoursInSection(zdoc_tag* doc, const char* targetPath, int pusher) {
  if (doc == nullptr || targetPath == nullptr) return 0;
  int created = 0;
  zitemtree* tmp = GetOrCreateSection(doc, ":BLKFRAME:TMP", 0, &created);
  if (tmp != nullptr && !created) freetreenode(tmp);
  zitemtree* target = GetOrCreateSection(doc, targetPath, 0, &created);
  if (target != nullptr && !created) freetreenode(target);
  if (tmp == nullptr || target == nullptr) {
    DeleteSection(doc, nullptr, nullptr, ":BLKFRAME:TMP");
    return 0;
  }
  CIContourParams* contour = pusher ? static_cast<CIContourParams*>(new CIPushEdgeParams)
                                    : static_cast<CIContourParams*>(new CIBlkHoleParams);
  contour->ReadParams(doc);
  zitem* extra = contour->GetStripRules(doc);
  zholesec* loops = FormDesignLoops(doc, kLoopTol, contour->merge, extra, nullptr);
  idelitemlist_impl(&extra);
  int count = 0;
  for (zholesec* r = loops; r != nullptr; r = r->next) {
    ++count;
    // Brings every loop to the same running direction, counter-clockwise.
    if (calcchainarea(r->items) < 0) reverseitemlist(&r->items);
    zitemtree* t = treeof(doc, r->items);
    r->items = nullptr;
    if (t == nullptr) continue;
    FormTreeLoops(t);
    contour->CloseSectionSlots(doc, &t);
    tmp = FindSectionByPath(doc, ":BLKFRAME:TMP");
    if (t == nullptr || tmp == nullptr) {
      droptree(&t);
      continue;
    }
    char name[16];
    std::snprintf(name, sizeof name, "N%d", count);
    hang(t, tmp, name, lastitemnum(tmp) + 1, kBlkFrameSectionCode);
  }
  CleanUpHoleSecStruct_impl(&loops);
  for (int e = 1; e <= count; ++e) {
    char path[kBlkPathSize], name[16];
    contourname(path, ":BLKFRAME:TMP", e);
    std::snprintf(name, sizeof name, "N%d", e);
    zitemtree* s = FindSectionByPath(doc, path);
    if (s == nullptr) continue;
    const int number = s->firstnum;
    zitemtree* A = treeof(doc, treelinecopies(s));
    zitemtree* B = treeof(doc, treelinecopies(s));
    // The contour is taken out for the comparison, as it would otherwise overlap with itself. A is
    // marked and goes to the target, while the unmarked B returns under the old number for the
    // contours still to come.
    unlinktreenode(s);
    ideletetree_impl(&s);
    // Where the design shares its outline with another, those lines are
    // marked as creases and the gaps they leave are bridged by creases.
    tmp = FindSectionByPath(doc, ":BLKFRAME:TMP");
    if (A != nullptr && tmp != nullptr) checkoverlaprule(A, tmp, nullptr, kLoopTol, true, false, 2);
    clearmsg();
    zitem* items = BridgeChainGaps(treelinecopies(A), 2, kLoopTol);
    droptree(&A);
    target = FindSectionByPath(doc, targetPath);
    zitemtree* t = treeof(doc, items);
    if (t != nullptr && target != nullptr) hang(t, target, name, lastitemnum(target) + 1, kBlkFrameSectionCode);
    else droptree(&t);
    if (B != nullptr && tmp != nullptr) hang(B, tmp, name, number > 0 ? number : lastitemnum(tmp) + 1, kBlkFrameSectionCode);
    else droptree(&B);
  }
  delete contour;
  // The scratch section goes without any undo record.
  if (zitemtree* gone = FindSectionByPath(doc, ":BLKFRAME:TMP")) {
    unlinktreenode(gone);
    ideletetree_impl(&gone);
  }
  clearmsg();
  return 1;
}

int CIAdjustContourParams::MakeContoursInSection(zdoc_tag* doc, const char* targetPath) {
  // The leading colons are needed: the method of the same name hides the function outside the
  // class.
  return ::MakeContoursInSection(doc, targetPath, pusher);
}

int MakeDesignContours(zdoc_tag* doc, zview_tag* view, zplothints*) {
  if (doc == nullptr || view == nullptr) return 0;
  // Needed here because the slot closing further down asks for the current document instead of
  // being given one.
  currentpair pair(doc, view);
  CIAdjustContourParams adjust(1);
  adjust.MakeContoursInSection(doc, ":BLKLTOOL:TT");
  return 1;
}
