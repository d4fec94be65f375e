// Moving a range of a blank-hole or pusher contour by hand: the moved lines
// while dragging, the move applied, and the range grown item by item.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/striprays.h"
#include "core/lang/message.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/loops.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectiontree.h"
#include "core/style/ruleitems.h"
#include "core/style/tacks.h"
#include "mfg/blanking/blanking.h"
#include "mfg/blanking/blkplacing.h"
#include "mfg/blanking/blkvars.h"
#include "mfg/stripping/stripping.h"

using namespace blkplacing;

namespace {

// Shifts a run of items of a section contour by an angle and a distance and ties it back to the
// rest with two connecting lines. OffsetItemRange builds the moved chain; dragging returns it as
// it is, while ApplyOffsetAtLine joins it to the untouched items, cleans up the result and puts it
// in place of the old section. AdjustOffsetAtLine wraps that in undo records, and
// CalcOffsetForLine measures the offset a contour line has now. AdjustContourAuto drives the same
// ApplyOffsetAtLine for the design lines, on a copy kept under temporary sections. Applying a move
// deletes the old section node, so sections are passed by path and looked up again afterwards.
constexpr float kDegrees = 0.01745329f;
// Used both as a length tolerance and as a bound on sines and cosines; a line whose radius does
// not exceed it counts as straight.
constexpr float kTol = 0.005f;

// The item numbers of the section from first to last, wrapping past the
// highest number when last lies before first.
std::vector<int> rangenumbers(zitemtree* section, int first, int last) {
  std::vector<int> out;
  const auto walk = [&](int from, int to) {
    // Starting one below from lets from itself be the first number found; numbers missing from the
    // section are skipped.
    int n = from - 1, next = 0;
    while (nextitemnumafter(section, n, &next), next > 0 && next <= to && next <= kMaxItemNumber) {
      n = next;
      out.push_back(n);
    }
  };
  if (last >= first) {
    walk(first, last);
  } else {
    // With items 1 to 6, first 5 and last 2 this yields 5, 6, 1, 2, so the numbers stay in contour
    // order across the wrap.
    walk(first, kMaxItemNumber);
    walk(1, last);
  }
  return out;
}

// The cast is unchecked here and in endof and midof, so callers must pass a line item.
zcoord_tag startof(const zitem* i) {
  const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
  return {g.startx, g.starty};
}
zcoord_tag endof(const zitem* i) {
  const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
  return {g.endx, g.endy};
}
zcoord_tag midof(const zitem* i) {
  const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
  // The middle of an arc's chord lies off the arc, so it is projected onto the curve: a quarter
  // arc of radius 1 from (1,0) to (0,1) has chord middle (0.5,0.5) and gives about (0.707,0.707).
  if (g.radius > kTol) {
    zcoord_tag m = startof(i);
    float position = 0;
    zitem* copy = icopyitem_impl(i);
    // The copy is cut off from its followers so that the search sees this one item and not the
    // rest of the list.
    copy->next = nullptr;
    nearestlinepos(copy, {(g.startx + g.endx) / 2, (g.starty + g.endy) / 2}, &m, &position);
    idelitemlist_impl(&copy);
    return m;
  }
  return {(g.startx + g.endx) / 2, (g.starty + g.endy) / 2};
}
// The type is tested first because the cast is valid only for line items.
bool straight(const zitem* i) { return i->type == ITEM_LINE && static_cast<const zlineitem*>(i)->geom.radius <= kTol; }

// Whether the far side of the contour beyond item n (forward from its end,
// or backward from its start) reaches further than x along the direction.
bool EndReachesBeyond(zitemtree* section, int n, bool backward, float dirangle, float x) {
  const zitem* base = GetLeafItems(section, n);
  if (base == nullptr || base->type != ITEM_LINE) return false;
  // Distances are projected from the middle of the base item, so they can be compared directly
  // with x.
  const zcoord_tag m = midof(base);
  const int highest = lastitemnum(section);
  float f = 0, e = 0;
  int k = n;
  for (int steps = 0; steps < 15 && (x < 0 ? e < 2 : e < -2); ++steps) {
    const zitem* i = GetLeafItems(section, k);
    if (i != nullptr && i->type == ITEM_LINE) {
      e = ProjectOnDirection(dirangle, m, backward ? startof(i) : endof(i));
      // f keeps the farthest projection on the same side as x; the product test drops points on
      // the other side. With x = -3 and e = -5 the product is 15, f becomes -5, and the item
      // reaches beyond.
      if (std::fabs(e) > std::fabs(f) && e * x > kTol) f = e;
      // The bulge of an arc can reach further than its ends, so its middle is measured as well
      // while the ends have not decided the answer.
      if (static_cast<const zlineitem*>(i)->geom.radius > kTol && std::fabs(f) <= std::fabs(x)) {
        const float g = ProjectOnDirection(dirangle, m, midof(i));
        if (std::fabs(g) > std::fabs(f) && g * x > kTol) f = g;
      }
      if (std::fabs(f) > std::fabs(x)) break;
    }
    int next = 0;
    if (backward) {
      // The number before k, from the highest after the first.
      int prev = 0, at = 0;
      while (nextitemnumafter(section, at, &next), next > 0 && next < k) prev = at = next;
      k = prev > 0 ? prev : highest;
    } else {
      nextitemnumafter(section, k, &next);
      k = next > 0 && next <= highest ? next : 0;
      // Past the highest number the walk goes on at the lowest one present, treating the contour
      // as closed.
      if (k == 0) nextitemnumafter(section, 0, &k);
    }
    if (k <= 0) break;
  }
  return std::fabs(x) < std::fabs(f);
}

// The connecting line at one end of the moved range.
zitem* endconnection(zdoc_tag* doc, const char* path, zitemtree* section, const zitem* original, zcoord_tag moved,
                     bool atend, float direction, bool reaches, float angle, float dist, int rule) {
  // Unless something better is found below, the connection simply runs back to where the range
  // ended before the move.
  const zcoord_tag unmoved = atend ? endof(original) : startof(original);
  const zcoord_tag shift{dist * std::cos(angle * kDegrees), dist * std::sin(angle * kDegrees)};
  zcoord_tag other = unmoved;
  const int16_t where = pointinloop(&moved, section, kTol);
  clearmsg();
  if (where != 0 && reaches) {
    // For a straight item the ray starts at its shifted middle, so it runs along the moved line
    // and out through its end; for an arc it starts at the shifted end.
    const zcoord_tag base = straight(original) ? midof(original) : unmoved;
    const zcoord_tag from{base.x + shift.x, base.y + shift.y};
    char types[16];
    std::snprintf(types, sizeof types, "%d", rule);
    zcoord_tag hit{};
    if (sectionrulerayangle(doc, path, static_cast<int>(std::strlen(path)), types, from, direction, &hit)) {
      other = hit;
    } else {
      // When the ray meets nothing, the connection goes to the point of the contour nearest the
      // moved end. With no lines to search, the unmoved end stays in use.
      zitem* own = nullptr;
      gettreeitems(section, &own);
      zitem* lines = CopyLineItems(own);
      float position = 0;
      if (lines != nullptr) nearestlinepos(lines, moved, &other, &position);
      idelitemlist_impl(&lines);
    }
    clearmsg();
  }
  // The line at the end leads away from the range and the one at the start leads into it, so the
  // whole chain keeps one direction.
  return atend ? newlinexy(moved.x, moved.y, other.x, other.y) : newlinexy(other.x, other.y, moved.x, moved.y);
}

}  // namespace

// Grows a range at item a towards item b by whichever way round the contour is shorter, changing
// only one end. With highest number 10, a = 2 and b = 9, going back takes 3 steps and forward 7,
// so lo becomes 9 and the range wraps. Equal distances, which include a == b, collapse the range
// to b alone.
int RangeAdd(zitemtree* section, short a, short b, short& lo, short& hi) {
  const int n = lastitemnum(section);
  const auto gap = [n](int x, int y) { return x < y ? y - x : n + y - x; };
  const int d = gap(b, a), e = gap(a, b);
  if (d == e) lo = hi = b;
  else if (d < e) lo = b;
  else hi = b;
  return 1;
}

// The angle is in degrees. The caller owns the returned list; null means that nothing could be
// moved or that the moved lines cross the obstacle. The section itself is only read.
zitem* OffsetItemRange(zdoc_tag* doc, float angle, float dist, short first, short last, const char* path, int rule,
                       zitemtree* obstacle) {
  zitemtree* section = FindSectionByPath(doc, path);
  if (doc == nullptr || section == nullptr) return nullptr;
  zitem* copies = nullptr;
  zitem* tail = nullptr;
  for (const int n : rangenumbers(section, first, last))
    if (const zitem* i = GetLeafItems(section, n); i != nullptr && i->type == ITEM_LINE)
      appenditemtail(icopyitem_impl(i), &copies, &tail);
  const zitem* firstitem = GetLeafItems(section, first);
  const zitem* lastitem = GetLeafItems(section, last);
  float startdir = 0, enddir = 0;
  // Both ends of the range must yield a direction, since the connections are aimed along it;
  // otherwise the copies made so far are released.
  if (copies == nullptr || firstitem == nullptr || lastitem == nullptr || !ItemStartAngle(firstitem, startdir) ||
      !ItemEndAngle(lastitem, enddir)) {
    idelitemlist_impl(&copies);
    return nullptr;
  }
  // A pure translation: the last four values are the identity matrix. Angle 90 with distance 2
  // shifts by about (0, 2).
  const ztransform_tag move{dist * std::cos(angle * kDegrees), dist * std::sin(angle * kDegrees), 1, 0, 0, 1};
  copies = itransitemlist_impl(&move, copies);
  const zcoord_tag A{endof(lastitem).x + move.tx, endof(lastitem).y + move.ty};
  const zcoord_tag Q{startof(firstitem).x + move.tx, startof(firstitem).y + move.ty};
  // Subtracting a quarter turn gives the right-hand normal of the contour at that end, the side on
  // which a positive distance is measured.
  const bool endreach = EndReachesBeyond(section, last, false, enddir - 1.5707964f, dist);
  const bool startreach = EndReachesBeyond(section, first, true, startdir - 1.5707964f, dist);
  // The crossing test runs before the connections are added, so only the moved lines count. It
  // works on a temporary tree of copies, leaving the list intact for the caller.
  if (obstacle != nullptr) {
    zitemtree* tree = nullptr;
    treeadditems(doc, icopyitemlist_impl(copies, nullptr), 0, &tree);
    const bool crosses = tree != nullptr && treesintersect(tree, obstacle);
    if (tree != nullptr) ideletetree_impl(&tree);
    clearmsg();
    if (crosses) {
      idelitemlist_impl(&copies);
      return nullptr;
    }
  }
  appenditem(&copies, endconnection(doc, path, section, lastitem, A, true, enddir, endreach, angle, dist, rule));
  // The start connection is put at the front and the end one at the back, which keeps the list in
  // chain order. The half turn aims the start ray backwards, away from the range.
  pushitem(&copies,
           endconnection(doc, path, section, firstitem, Q, false, startdir + 3.14159265f, startreach, angle, dist, rule));
  setrule(copies, static_cast<int16_t>(rule));
  return copies;
}

CIAdjustContourParams::CIAdjustContourParams(int pusherContour) : pusher(pusherContour) {}

// Returns 0 and leaves lo and hi alone when the document or section is not found.
int CIAdjustContourParams::AddToRange(zdoc_tag* doc, char* path, short a, short b, short& lo, short& hi) {
  zitemtree* s = doc != nullptr ? FindSectionByPath(doc, path) : nullptr;
  if (s == nullptr) return 0;
  return RangeAdd(s, a, b, lo, hi);
}

// Number 3 gives ":BLKLTOOL:LHOLE:N3" for a hole and ":BLKPUSHER:PUSH:N3" for a pusher; zero or
// less gives an empty path and still returns 1. The buffer must hold kBlkPathSize characters.
int CIAdjustContourParams::AdjustContourPath(char* buf, short n) {
  if (buf == nullptr) return 0;
  if (n > 0) std::snprintf(buf, kBlkPathSize, "%s:%s%d", pusher ? ":BLKPUSHER:PUSH" : ":BLKLTOOL:LHOLE", "N", n);
  else buf[0] = '\0';
  return 1;
}

// Passes no obstacle, so the lines follow the drag even where they cross other contours. The
// caller must free the list.
zitem* CIAdjustContourParams::GetDragLines(zdoc_tag* doc, float angle, float dist, short first, short last, char* path,
                                           short ruletype) {
  return OffsetItemRange(doc, angle, dist, first, last, path, ruletype, nullptr);
}

// Every return of 0 leaves the old section in place. Once that has been unlinked the result is 1,
// so callers holding a pointer to the section must look it up again.
int CIAdjustContourParams::ApplyOffsetAtLine(zdoc_tag* doc, zview_tag*, const char* path, float angle, float dist,
                                             short first, short last, zitemtree* obstacle) {
  char parentpath[kBlkPathSize], name[kBlkPathSize];
  if (doc == nullptr || !SplitSectionPath(path, parentpath, name)) return 0;
  zitemtree* section = FindSectionByPath(doc, path);
  if (section == nullptr) return 0;
  zitem* moved = OffsetItemRange(doc, angle, dist, first, last, path, AdjustRuleType(), obstacle);
  if (moved == nullptr) return 0;
  // The rest of the contour with the moved range in place of its items.
  const std::vector<int> range = rangenumbers(section, first, last);
  zitem* list = nullptr;
  zitem* tail = nullptr;
  int n = 0, next = 0;
  while (nextitemnumafter(section, n, &next), next > 0 && next <= kMaxItemNumber) {
    n = next;
    bool inrange = false;
    for (const int r : range) inrange = inrange || r == n;
    const zitem* i = GetLeafItems(section, n);
    if (!inrange && i != nullptr && i->type == ITEM_LINE) appenditemtail(icopyitem_impl(i), &list, &tail);
  }
  // This rule lasts only until the finished list gets its final one below.
  setrule(moved, 1);
  // From here the moved lines belong to list and are released with it.
  iappitemlist_impl(moved, &list);
  const int16_t rule = static_cast<int16_t>(pusher ? 235 : 228);
  zitemtree* tree = nullptr;
  // The loops are built on a copy, so list survives as the fallback if no merged lines come out.
  treeadditems(doc, icopyitemlist_impl(list, nullptr), 0, &tree);
  if (tree != nullptr) {
    zitem* gaps = nullptr;
    float area = 0, net = 0;
    int32_t open = 0;
    buildloops(3, kTol, tree, &gaps, &area, &net, &open);
    idelitemlist_impl(&gaps);
    zitem* own = nullptr;
    gettreeitems(tree, &own);
    // The lines must be copied out before the tree that holds them is deleted.
    zitem* merged = CopyLineItems(own);
    ideletetree_impl(&tree);
    mergechainflag(merged, kTol, false);
    if (merged != nullptr) {
      idelitemlist_impl(&list);
      list = merged;
    }
    clearmsg();
  }
  setrule(list, rule);
  if (list == nullptr) return 0;
  // The old node is unlinked before it is deleted, so that the section tree keeps no link to freed
  // memory.
  zitemtree* old = FindSectionByPath(doc, path);
  unlinktreenode(old);
  ideletetree_impl(&old);
  zitemtree* parent = FindSectionByPath(doc, parentpath);
  if (parent == nullptr) {
    idelitemlist_impl(&list);
    return 1;
  }
  zitemtree* fresh = nullptr;
  treeadditems(doc, list, 0, &fresh);
  if (fresh == nullptr) return 1;
  ztackparams t{};
  // Tacks are optional: if their parameters cannot be read, the contour goes in without them.
  if (readtackparams(doc, "TACK.BLK.INTR.", pusher ? 1 : 2, &t)) {
    const ztackrequest request{static_cast<int16_t>(t.type), t.side, t.width, t.distance};
    applytacks(doc, fresh, &request);
  }
  // Reusing the old name keeps the path valid for the new contour, which AdjustOffsetAtLine and
  // AdjustAtLine rely on; only the number changes, to one past the parent's highest.
  addsectionnode(fresh, name, lastitemnum(parent) + 1, parent);
  fresh->header->classcode = kBlkFrameSectionCode;
  fresh->header->parentnode = parent;
  updateancestors(fresh);
  clearmsg();
  return 1;
}

int CIAdjustContourParams::AdjustOffsetAtLine(zdoc_tag* doc, zview_tag* view, zplothints* hints, float angle,
                                              float dist, short first, short last, char* path, int pusherContour) {
  if (doc == nullptr || view == nullptr) return 0;
  // Replaces the value given to the constructor, and so decides the rule numbers and tacks used by
  // the move.
  pusher = pusherContour;
  if (!SplitSectionPath(path, nullptr, nullptr) || FindSectionByPath(doc, path) == nullptr) return 0;
  isetcurrdocview(doc, view);
  // The old contour has to be recorded before the move, which deletes it; the new one is then
  // found through the same path.
  RecordOldSecForUndo(doc, view, hints, FindSectionByPath(doc, path));
  const int result = ApplyOffsetAtLine(doc, view, path, angle, dist, first, last, nullptr);
  zitemtree* s = FindSectionByPath(doc, path);
  if (s == nullptr) return 0;
  RecordNewSecForUndo(doc, view, hints, s);
  isetcurrdocview(nullptr, nullptr);
  return result;
}

namespace {

// The contour of the numbered design loop as the contour class (pusher
// edges or blank holes) merges, closes and extends it, before any offset.
zitem* DesignContourItems(zdoc_tag* doc, int number, int pushEdge) {
  // Returns a new list that the caller owns, or null when there is no loop with that number.
  // Numbers count from 1 in the order of the loop list.
  zholesec* loops = FormDesignLoops(doc, 3.175f, 0, nullptr, nullptr);
  zitem* chain = nullptr;
  int k = 0;
  for (zholesec* r = loops; r != nullptr; r = r->next)
    if (++k == number) chain = CopyLineItems(r->items);
  CleanUpHoleSecStruct_impl(&loops);
  if (chain == nullptr) return nullptr;
  CIContourParams* shape = pushEdge ? static_cast<CIContourParams*>(new CIPushEdgeParams)
                                    : static_cast<CIContourParams*>(new CIBlkHoleParams);
  shape->ReadParams(doc);
  zitemtree* tree = nullptr;
  treeadditems(doc, chain, 0, &tree);
  zitem* out = nullptr;
  if (tree != nullptr) {
    FormTreeLoops(tree);
    zcoord_tag p{};
    findinsidepointex(tree, false, &p);
    clearmsg();
    shape->MergeStripRules(doc, &p, &tree);
    // The preparing steps receive the address of the tree and may leave it null, so each one is
    // guarded by a fresh test.
    if (tree != nullptr) shape->CloseSectionSlots(doc, &tree);
    if (tree != nullptr) shape->ExtendContour(doc, &p, &tree);
    if (tree != nullptr) shape->ExtendToFrame(doc, p, &tree);
    if (tree != nullptr) {
      out = treelinecopies(tree);
      ideletetree_impl(&tree);
    }
  }
  delete shape;
  clearmsg();
  return out;
}

}  // namespace

int CalcOffsetForLine(zdoc_tag* doc, char* path, short contour, short itemNumber, int pushEdge, zcoord_tag& mid,
                      zcoord_tag& contourPoint, float& angle, float& offset) {
  offset = 0;
  zitemtree* section = doc != nullptr ? FindSectionByPath(doc, path) : nullptr;
  const zitem* item = GetLeafItems(section, itemNumber);
  if (item == nullptr || item->type != ITEM_LINE) return 0;
  const zgeomline& g = static_cast<const zlineitem*>(item)->geom;
  // The right-hand normal of the line in degrees: a line running straight up has direction 90 and
  // gives 0, towards positive x.
  angle = (std::atan2(g.endy - g.starty, g.endx - g.startx) - 1.5707964f) / kDegrees;
  mid = midof(item);
  currentpair pair(doc, nullptr);
  // A positive contour number measures against that one design loop, prepared the way its contour
  // class does it; otherwise the whole layout is used.
  zitem* die = contour > 0 ? DesignContourItems(doc, contour, pushEdge) : CollectLayoutItems(doc);
  if (die == nullptr) return 0;
  setrule(die, 1);
  zitemtree* tree = nullptr;
  treeadditems(doc, die, 0, &tree);
  if (tree == nullptr) return 0;
  const bool ok = OffsetAtLine(doc, section, itemNumber, tree, contourPoint, offset);
  ideletetree_impl(&tree);
  if (ok) {
    zitem* own = nullptr;
    gettreeitems(FindSectionByPath(doc, path), &own);
    // A clearly negative area means the contour runs the other way round, so its normal points to
    // the opposite side. Both values are turned together and describe the same shift: 3 at 0
    // degrees becomes -3 at 180.
    if (calcchainarea(own) < -kTol) {
      offset = -offset;
      angle += 180;
    }
  }
  clearmsg();
  return ok ? 1 : 0;
}

// ---------------------------------------------------------------- automatic adjustment

namespace {

// Scratch sections of the automatic adjustment: the first holds the design contours to measure
// from, the second the contour being adjusted. Both are removed at the end.
constexpr char kDesigns[] = ":BLKLTOOL:TMP";
constexpr char kWork[] = ":BLKLTOOL:TT2";
constexpr char kWorkContour[] = ":BLKLTOOL:TT2:TMP";
constexpr float kQuarter = 1.5707964f;
constexpr float kHalf = 3.14159265f;

// One line category of the table: its use flag and its value.
struct category {
  bool used;
  float value;
};

// The first four fields apply to holes only; the table for pushers leaves them unused.
struct categories {
  category leftvertical, rightvertical, lefthorizontal, righthorizontal;
  category creasevertical, creasehorizontal, creaseslanted;
  category layoutside, designside, layouttop, layoutbottom, designtopbottom;
};

// The values are assigned by position, so their order must match the fields of categories in both
// branches.
categories readcategories(zdoc_tag* doc, int pusher) {
  const auto c = [](float flag, float value) { return category{flag != 0, value}; };
  if (pusher) {
    const category none{false, 0};
    return {none,
            none,
            none,
            none,
            c(blkPushUscvav(doc), blkPushScvav(doc)),
            c(blkPushUschav(doc), blkPushSchav(doc)),
            c(blkPushUscdav(doc), blkPushScdav(doc)),
            c(blkPushUlsav(doc), blkPushLsav(doc)),
            c(blkPushUdsav(doc), blkPushDsav(doc)),
            c(blkPushUltav(doc), blkPushLtav(doc)),
            c(blkPushUlbav(doc), blkPushLbav(doc)),
            c(blkPushUdtbav(doc), blkPushDtbav(doc))};
  }
  return {c(blkLholeUsciva(doc), blkLholeScivav(doc)), c(blkLholeUscova(doc), blkLholeScovav(doc)),
          c(blkLholeUsciha(doc), blkLholeScihav(doc)), c(blkLholeUscoha(doc), blkLholeScohav(doc)),
          c(blkLholeUscvav(doc), blkLholeScvav(doc)),  c(blkLholeUschav(doc), blkLholeSchav(doc)),
          c(blkLholeUscdav(doc), blkLholeScdav(doc)),  c(blkLholeUlsav(doc), blkLholeLsav(doc)),
          c(blkLholeUdsav(doc), blkLholeDsav(doc)),    c(blkLholeUltav(doc), blkLholeLtav(doc)),
          c(blkLholeUlbav(doc), blkLholeBav(doc)),     c(blkLholeUdtbav(doc), blkLholeDtbav(doc))};
}

// The fields are listed by hand, so a new category has to be added here too, or a table using only
// that one would be skipped.
bool anyused(const categories& t) {
  for (const category* c : {&t.leftvertical, &t.rightvertical, &t.lefthorizontal, &t.righthorizontal,
                            &t.creasevertical, &t.creasehorizontal, &t.creaseslanted, &t.layoutside,
                            &t.designside, &t.layouttop, &t.layoutbottom, &t.designtopbottom})
    if (c->used) return true;
  return false;
}

// Takes radians and converts them for DoLook. A miss is an ordinary answer here, so any message is
// cleared.
bool look(zdoc_tag* doc, const char* path, const char* types, zcoord_tag from, float radians, zcoord_tag& hit) {
  const int found = DoLook(doc, path, static_cast<int>(std::strlen(path)), types, from, radians / kDegrees, hit);
  clearmsg();
  return found != 0;
}

// Rays both ways along the angle meet a crease before any cut rule.
bool IsBetweenCreases(zdoc_tag* doc, zcoord_tag p, float a) {
  for (const float dir : {a, a - kHalf}) {
    zcoord_tag crease{}, cut{};
    // Each direction needs both a crease and a cut beyond it; if either is missing the point does
    // not count as between creases.
    if (!look(doc, ":L1", "2,4..6,8,9,15,223..224", p, dir, crease) || !look(doc, ":L1", "1,99", p, dir, cut))
      return false;
    // A cut at the same distance as the crease also fails: crease at 2 and cut at 5 pass, both at
    // 2 do not.
    if (std::hypot(cut.x - p.x, cut.y - p.y) <= std::hypot(crease.x - p.x, crease.y - p.y)) return false;
  }
  return true;
}

// Whether a ray from the point along the angle meets no cut rule of the
// section; it starts a little off the line it leaves.
bool ThroughPointNotBlocked(zdoc_tag* doc, const char* path, zcoord_tag p, float a) {
  const zcoord_tag from{p.x + 0.01f * std::cos(a), p.y + 0.01f * std::sin(a)};
  zcoord_tag hit{};
  return !look(doc, path, "1", from, a, hit);
}

// The category of a straight design line, or none.
const category* ChooseLineAdjustment(zdoc_tag* doc, const zitem* item, const char* designPath, int pusher,
                                     const categories& t) {
  if (item == nullptr || !straight(item)) return nullptr;
  const auto* l = static_cast<const zlineitem*>(item);
  const zgeomline& g = l->geom;
  const float a = std::atan2(g.endy - g.starty, g.endx - g.startx);
  // Testing the size of the cosine and sine makes the drawing direction irrelevant; the tolerance
  // allows about 0.3 degrees off the axis.
  const bool vertical = std::fabs(std::cos(a)) < kTol, horizontal = std::fabs(std::sin(a)) < kTol;
  const zcoord_tag mid = midof(item);
  const category* c = nullptr;
  // Type code 2 is handled as a crease. For holes with blkBlktyp 1 this block is skipped, and such
  // lines go through the free-side tests below.
  if (l->typecode == 2 && (pusher || static_cast<int>(blkBlktyp(doc)) != 1)) {
    if (!pusher) {
      for (int side = 0; side < 2 && c == nullptr; ++side) {
        const float dir = side == 0 ? a + kQuarter : a - kQuarter;
        zcoord_tag hit{};
        // The probe point lies halfway to the next rule on that side, or 2 units away if there is
        // none. A neighbour at distance 6 puts it at 3, in the middle of the strip.
        const float d = look(doc, ":L1", "0..32767", mid, dir, hit) ? std::hypot(hit.x - mid.x, hit.y - mid.y) / 2 : 2;
        const zcoord_tag q{mid.x + d * std::cos(dir), mid.y + d * std::sin(dir)};
        if (!IsBetweenCreases(doc, q, a)) continue;
        if (vertical) c = side == 0 ? &t.leftvertical : &t.rightvertical;
        else if (horizontal) c = side == 0 ? &t.lefthorizontal : &t.righthorizontal;
        break;
      }
      // A side category that is switched off falls back to the general crease category instead of
      // ending the choice.
      if (c != nullptr && !c->used) c = nullptr;
    }
    if (c == nullptr) c = vertical ? &t.creasevertical : horizontal ? &t.creasehorizontal : &t.creaseslanted;
  }
  // A crease keeps its crease category even when that is not used: the
  // free-side categories are for the cut lines of the design.
  if (c == nullptr) {
    if (vertical) {
      const auto free = [&](const char* path) {
        return ThroughPointNotBlocked(doc, path, mid, 0) || ThroughPointNotBlocked(doc, path, mid, kHalf);
      };
      // The whole layout is tried first: a line hidden only by a neighbouring design fails here
      // but can still be free within its own design.
      if (free(kDesigns)) c = &t.layoutside;
      else if (free(designPath)) c = &t.designside;
    } else if (horizontal) {
      if (ThroughPointNotBlocked(doc, kDesigns, mid, kQuarter)) c = &t.layouttop;
      else if (ThroughPointNotBlocked(doc, kDesigns, mid, -kQuarter)) c = &t.layoutbottom;
      else if (ThroughPointNotBlocked(doc, designPath, mid, kQuarter) ||
               ThroughPointNotBlocked(doc, designPath, mid, -kQuarter))
        c = &t.designtopbottom;
    }
  }
  return c != nullptr && c->used ? c : nullptr;
}

bool slanted(const zitem* i) {
  if (!straight(i)) return false;
  const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
  const float a = std::atan2(g.endy - g.starty, g.endx - g.startx);
  return std::fabs(std::cos(a)) >= kTol && std::fabs(std::sin(a)) >= kTol;
}

// Short arcs and slanted lines beside item k join the range.
void WidenRange(zitemtree* target, float limit, int k, float A, short& lo, short& hi) {
  int number = 0;
  const zitem* ahead = NextChainLine(target, k, false, A, number);
  const auto take = [&](const zitem* i, int n) {
    if (i == nullptr || i->type != ITEM_LINE || n <= 0) return;
    const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
    // Only arcs and slanted pieces shorter than the limit join; a horizontal or vertical neighbour
    // stays where it is.
    if ((g.radius > kTol || slanted(i)) && g.length < limit)
      RangeAdd(target, static_cast<short>(k), static_cast<short>(n), lo, hi);
  };
  take(ahead, number);
  // Reset so that a backward search that finds nothing cannot pass on the number of the forward
  // one.
  number = 0;
  const zitem* behind = PrevChainLine(target, k, false, A, number);
  take(behind, number);
  clearmsg();
}

// Makes ApplyOffsetAtLine callable from AdjustAtLine, which applies many moves to a scratch copy
// and so goes without the undo records.
class autoadjust : public CIAdjustContourParams {
 public:
  explicit autoadjust(int p) : CIAdjustContourParams(p) {}
  using CIAdjustContourParams::ApplyOffsetAtLine;
};

int AdjustAtLine(autoadjust& adjust, zdoc_tag* doc, zview_tag* view, zitemtree* design, const zitem* L, zitemtree* G,
                 float offset) {
  zitemtree* target = FindSectionByPath(doc, kWorkContour);
  if (target == nullptr || design == nullptr) return 0;
  zcoord_tag P{};
  float D = 0;
  if (!OffsetAtLine(doc, design, static_cast<const zlineitem*>(L)->itemnum, target, P, D)) return 0;
  clearmsg();
  // The offset the contour has now, with the sign turned to match the table values.
  float b = -D;
  if (G != nullptr) {
    zitem* near = treelinecopies(G);
    zcoord_tag q{};
    float position = 0;
    if (near != nullptr && nearestlinepos(near, P, &q, &position) != nullptr) {
      const float g = std::hypot(q.x - P.x, q.y - P.y);
      // If the extended design outline is closer than that, its distance counts as the present
      // offset, with the sign kept.
      if (g < std::fabs(b)) b = std::copysign(g, b);
    }
    idelitemlist_impl(&near);
  }
  const zgeomline& lg = static_cast<const zlineitem*>(L)->geom;
  // A design line shorter than twice the present offset is left alone: length 5 with offset 3 is
  // skipped, since 6 exceeds 5.
  if (2 * std::fabs(b) > lg.length) return 0;
  target = FindSectionByPath(doc, kWorkContour);
  zitem* own = nullptr;
  gettreeitems(target, &own);
  zcoord_tag q{};
  float position = 0;
  const zitem* nearest = own != nullptr ? nearestlinepos(own, midof(L), &q, &position) : nullptr;
  clearmsg();
  if (nearest == nullptr || nearest->type != ITEM_LINE) return 0;
  // The item to move is the contour line nearest the middle of the design line; without a positive
  // number it cannot be addressed as a range.
  const int k = static_cast<const zlineitem*>(nearest)->itemnum;
  if (k <= 0) return 0;
  float A = 0;
  if (straight(nearest)) A = std::atan2(endof(nearest).y - startof(nearest).y, endof(nearest).x - startof(nearest).x);
  else ItemStartAngle(nearest, A);
  // Only the difference is moved: a wanted offset of 2 with 0.5 already there gives 1.5.
  const float m = offset - b;
  short lo = static_cast<short>(k), hi = static_cast<short>(k);
  if (m > kTol) WidenRange(target, 2 * std::fabs(b), k, A, lo, hi);
  // Taking 90 degrees off gives the right-hand normal, as in OffsetItemRange. The design acts as
  // an obstacle only for a positive offset; pusher values arrive here negated.
  return adjust.ApplyOffsetAtLine(doc, view, kWorkContour, A / kDegrees - 90, m, lo, hi,
                                  offset > 0 ? design : nullptr);
}

int AdjustContourLines(zdoc_tag* doc, zview_tag* view, zitemtree** T, int pusher, const categories& table) {
  zcoord_tag p{};
  findinsidepointex(*T, false, &p);
  clearmsg();
  int k = 0;
  zitemtree* designs = FindSectionByPath(doc, kDesigns);
  // A point inside the contour identifies the design it belongs to; k receives the number used in
  // the design's path.
  if (SubsectionAt(designs, p, k) == nullptr || k == 0) return 0;
  char designpath[kBlkPathSize];
  std::snprintf(designpath, sizeof designpath, "%s:N%d", kDesigns, k);
  zitemtree* G = nullptr;
  if (pusher) {
    CIPushEdgeParams edges;
    edges.ReadParams(doc);
    // Only pushers that are set to extend get this outline; for the others AdjustAtLine uses the
    // measured distance alone.
    if (edges.extend) {
      zitem* copies = treelinecopies(FindSectionByPath(doc, designpath));
      if (copies != nullptr) treeadditems(doc, copies, 0, &G);
      if (G != nullptr) edges.ExtendContour(doc, nullptr, &G);
    }
  }
  int created = 0;
  zitemtree* work = GetOrCreateSection(doc, kWork, 0, &created);
  if (work == nullptr) {
    if (G != nullptr) ideletetree_impl(&G);
    return 0;
  }
  if (!created) freetreenode(work);
  zitemtree* rebuilt = nullptr;
  // ApplyOffsetAtLine works by path, so the contour is copied into the section tree; the caller's
  // tree stays untouched until the result is ready.
  treeadditems(doc, treelinecopies(*T), 0, &rebuilt);
  if (rebuilt != nullptr) {
    addsectionnode(rebuilt, "TMP", lastitemnum(work) + 1, work);
    rebuilt->header->classcode = kBlkFrameSectionCode;
    rebuilt->header->parentnode = work;
    updateancestors(rebuilt);
  }
  autoadjust adjust(pusher);
  zitemtree* design = FindSectionByPath(doc, designpath);
  int n = 0, next = 0;
  while (design != nullptr && (nextitemnumafter(design, n, &next), next > 0 && next <= kMaxItemNumber)) {
    n = next;
    const zitem* L = GetLeafItems(design, n);
    const category* c = ChooseLineAdjustment(doc, L, designpath, pusher, table);
    // The result is not needed: a line that cannot be adjusted leaves the working contour as it
    // was, and the next one is tried.
    if (c != nullptr) AdjustAtLine(adjust, doc, view, design, L, G, pusher ? -c->value : c->value);
    design = FindSectionByPath(doc, designpath);
  }
  if (zitemtree* adjusted = FindSectionByPath(doc, kWorkContour)) {
    zitem* items = treelinecopies(adjusted);
    // The caller's contour is replaced only when adjusted lines exist, and they are copied out
    // before the work section is deleted.
    if (items != nullptr) {
      ideletetree_impl(T);
      *T = nullptr;
      treeadditems(doc, items, 0, T);
    }
  }
  if (zitemtree* gone = FindSectionByPath(doc, kWork)) {
    unlinktreenode(gone);
    ideletetree_impl(&gone);
  }
  if (G != nullptr) ideletetree_impl(&G);
  clearmsg();
  return 1;
}

}  // namespace

// Returns 1 for any valid contour, whether or not a line was moved; 0 means a missing document or
// contour. The unnamed parameter has no effect.
int AdjustContourAuto(zdoc_tag* doc, zview_tag* view, zitemtree** contour, int, int pusher) {
  if (doc == nullptr || contour == nullptr || *contour == nullptr) return 0;
  const categories table = readcategories(doc, pusher);
  if (!anyused(table)) return 1;
  // The design contours must be in place first, because AdjustContourLines looks up both the
  // matching design and the free sides there.
  MakeContoursInSection(doc, kDesigns, pusher);
  AdjustContourLines(doc, view, contour, pusher, table);
  if (zitemtree* gone = FindSectionByPath(doc, kDesigns)) {
    unlinktreenode(gone);
    ideletetree_impl(&gone);
  }
  clearmsg();
  return 1;
}
