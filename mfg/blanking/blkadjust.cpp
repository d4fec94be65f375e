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

constexpr float kDegrees = 0.01745329f;
constexpr float kTol = 0.005f;

// The item numbers of the section from first to last, wrapping past the
// highest number when last lies before first.
std::vector<int> rangenumbers(zitemtree* section, int first, int last) {
  std::vector<int> out;
  const auto walk = [&](int from, int to) {
    int n = from - 1, next = 0;
    while (nextitemnumafter(section, n, &next), next > 0 && next <= to && next <= kMaxItemNumber) {
      n = next;
      out.push_back(n);
    }
  };
  if (last >= first) {
    walk(first, last);
  } else {
    walk(first, kMaxItemNumber);
    walk(1, last);
  }
  return out;
}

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
  if (g.radius > kTol) {
    zcoord_tag m = startof(i);
    float position = 0;
    zitem* copy = icopyitem_impl(i);
    copy->next = nullptr;
    nearestlinepos(copy, {(g.startx + g.endx) / 2, (g.starty + g.endy) / 2}, &m, &position);
    idelitemlist_impl(&copy);
    return m;
  }
  return {(g.startx + g.endx) / 2, (g.starty + g.endy) / 2};
}
bool straight(const zitem* i) { return i->type == ITEM_LINE && static_cast<const zlineitem*>(i)->geom.radius <= kTol; }

// Whether the far side of the contour beyond item n (forward from its end,
// or backward from its start) reaches further than x along the direction.
bool EndReachesBeyond(zitemtree* section, int n, bool backward, float dirangle, float x) {
  const zitem* base = GetLeafItems(section, n);
  if (base == nullptr || base->type != ITEM_LINE) return false;
  const zcoord_tag m = midof(base);
  const int highest = lastitemnum(section);
  float f = 0, e = 0;
  int k = n;
  for (int steps = 0; steps < 15 && (x < 0 ? e < 2 : e < -2); ++steps) {
    const zitem* i = GetLeafItems(section, k);
    if (i != nullptr && i->type == ITEM_LINE) {
      e = ProjectOnDirection(dirangle, m, backward ? startof(i) : endof(i));
      if (std::fabs(e) > std::fabs(f) && e * x > kTol) f = e;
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
      if (k == 0) nextitemnumafter(section, 0, &k);
    }
    if (k <= 0) break;
  }
  return std::fabs(x) < std::fabs(f);
}

// The connecting line at one end of the moved range.
zitem* endconnection(zdoc_tag* doc, const char* path, zitemtree* section, const zitem* original, zcoord_tag moved,
                     bool atend, float direction, bool reaches, float angle, float dist, int rule) {
  const zcoord_tag unmoved = atend ? endof(original) : startof(original);
  const zcoord_tag shift{dist * std::cos(angle * kDegrees), dist * std::sin(angle * kDegrees)};
  zcoord_tag other = unmoved;
  const int16_t where = pointinloop(&moved, section, kTol);
  clearmsg();
  if (where != 0 && reaches) {
    const zcoord_tag base = straight(original) ? midof(original) : unmoved;
    const zcoord_tag from{base.x + shift.x, base.y + shift.y};
    char types[16];
    std::snprintf(types, sizeof types, "%d", rule);
    zcoord_tag hit{};
    if (sectionrulerayangle(doc, path, static_cast<int>(std::strlen(path)), types, from, direction, &hit)) {
      other = hit;
    } else {
      zitem* own = nullptr;
      gettreeitems(section, &own);
      zitem* lines = CopyLineItems(own);
      float position = 0;
      if (lines != nullptr) nearestlinepos(lines, moved, &other, &position);
      idelitemlist_impl(&lines);
    }
    clearmsg();
  }
  return atend ? newlinexy(moved.x, moved.y, other.x, other.y) : newlinexy(other.x, other.y, moved.x, moved.y);
}

}  // namespace

int RangeAdd(zitemtree* section, short a, short b, short& lo, short& hi) {
  const int n = lastitemnum(section);
  const auto gap = [n](int x, int y) { return x < y ? y - x : n + y - x; };
  const int d = gap(b, a), e = gap(a, b);
  if (d == e) lo = hi = b;
  else if (d < e) lo = b;
  else hi = b;
  return 1;
}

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
  if (copies == nullptr || firstitem == nullptr || lastitem == nullptr || !ItemStartAngle(firstitem, startdir) ||
      !ItemEndAngle(lastitem, enddir)) {
    idelitemlist_impl(&copies);
    return nullptr;
  }
  const ztransform_tag move{dist * std::cos(angle * kDegrees), dist * std::sin(angle * kDegrees), 1, 0, 0, 1};
  copies = itransitemlist_impl(&move, copies);
  const zcoord_tag A{endof(lastitem).x + move.tx, endof(lastitem).y + move.ty};
  const zcoord_tag Q{startof(firstitem).x + move.tx, startof(firstitem).y + move.ty};
  const bool endreach = EndReachesBeyond(section, last, false, enddir - 1.5707964f, dist);
  const bool startreach = EndReachesBeyond(section, first, true, startdir - 1.5707964f, dist);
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
  pushitem(&copies,
           endconnection(doc, path, section, firstitem, Q, false, startdir + 3.14159265f, startreach, angle, dist, rule));
  setrule(copies, static_cast<int16_t>(rule));
  return copies;
}

CIAdjustContourParams::CIAdjustContourParams(int pusherContour) : pusher(pusherContour) {}

int CIAdjustContourParams::AddToRange(zdoc_tag* doc, char* path, short a, short b, short& lo, short& hi) {
  zitemtree* s = doc != nullptr ? FindSectionByPath(doc, path) : nullptr;
  if (s == nullptr) return 0;
  return RangeAdd(s, a, b, lo, hi);
}

int CIAdjustContourParams::AdjustContourPath(char* buf, short n) {
  if (buf == nullptr) return 0;
  if (n > 0) std::snprintf(buf, kBlkPathSize, "%s:%s%d", pusher ? ":BLKPUSHER:PUSH" : ":BLKLTOOL:LHOLE", "N", n);
  else buf[0] = '\0';
  return 1;
}

zitem* CIAdjustContourParams::GetDragLines(zdoc_tag* doc, float angle, float dist, short first, short last, char* path,
                                           short ruletype) {
  return OffsetItemRange(doc, angle, dist, first, last, path, ruletype, nullptr);
}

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
  setrule(moved, 1);
  iappitemlist_impl(moved, &list);
  const int16_t rule = static_cast<int16_t>(pusher ? 235 : 228);
  zitemtree* tree = nullptr;
  treeadditems(doc, icopyitemlist_impl(list, nullptr), 0, &tree);
  if (tree != nullptr) {
    zitem* gaps = nullptr;
    float area = 0, net = 0;
    int32_t open = 0;
    buildloops(3, kTol, tree, &gaps, &area, &net, &open);
    idelitemlist_impl(&gaps);
    zitem* own = nullptr;
    gettreeitems(tree, &own);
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
  if (readtackparams(doc, "TACK.BLK.INTR.", pusher ? 1 : 2, &t)) {
    const ztackrequest request{static_cast<int16_t>(t.type), t.side, t.width, t.distance};
    applytacks(doc, fresh, &request);
  }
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
  pusher = pusherContour;
  if (!SplitSectionPath(path, nullptr, nullptr) || FindSectionByPath(doc, path) == nullptr) return 0;
  isetcurrdocview(doc, view);
  RecordOldSecForUndo(doc, view, hints, FindSectionByPath(doc, path));
  const int result = ApplyOffsetAtLine(doc, view, path, angle, dist, first, last, nullptr);
  zitemtree* s = FindSectionByPath(doc, path);
  if (s == nullptr) return 0;
  RecordNewSecForUndo(doc, view, hints, s);
  isetcurrdocview(nullptr, nullptr);
  return result;
}

int CalcOffsetForLine(zdoc_tag* doc, char* path, short contour, short itemNumber, int pushEdge, zcoord_tag& mid,
                      zcoord_tag& contourPoint, float& angle, float& offset) {
  (void)pushEdge;
  offset = 0;
  zitemtree* section = doc != nullptr ? FindSectionByPath(doc, path) : nullptr;
  const zitem* item = GetLeafItems(section, itemNumber);
  if (item == nullptr || item->type != ITEM_LINE) return 0;
  const zgeomline& g = static_cast<const zlineitem*>(item)->geom;
  angle = (std::atan2(g.endy - g.starty, g.endx - g.startx) - 1.5707964f) / kDegrees;
  mid = midof(item);
  if (contour > 0) {
    // The contour of one design loop is built by the blank-hole and pusher
    // contour classes, which this program does not have yet.
    setmsg("NOTIMP");
    return 0;
  }
  currentpair pair(doc, nullptr);
  zitem* die = CollectLayoutItems(doc);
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
    if (calcchainarea(own) < -kTol) {
      offset = -offset;
      angle += 180;
    }
  }
  clearmsg();
  return ok ? 1 : 0;
}

namespace {

// Whether any line category of the automatic adjustment is in use.
bool anycategoryused(zdoc_tag* doc, int pusher) {
  if (pusher)
    return blkPushUscvav(doc) != 0 || blkPushUschav(doc) != 0 || blkPushUscdav(doc) != 0 || blkPushUlsav(doc) != 0 ||
           blkPushUdsav(doc) != 0 || blkPushUltav(doc) != 0 || blkPushUlbav(doc) != 0 || blkPushUdtbav(doc) != 0;
  return blkLholeUsciva(doc) != 0 || blkLholeUscova(doc) != 0 || blkLholeUsciha(doc) != 0 ||
         blkLholeUscoha(doc) != 0 || blkLholeUscvav(doc) != 0 || blkLholeUschav(doc) != 0 ||
         blkLholeUscdav(doc) != 0 || blkLholeUlsav(doc) != 0 || blkLholeUdsav(doc) != 0 || blkLholeUltav(doc) != 0 ||
         blkLholeUlbav(doc) != 0 || blkLholeUdtbav(doc) != 0;
}

}  // namespace

int AdjustContourAuto(zdoc_tag* doc, zview_tag*, zitemtree** contour, int, int pusher) {
  if (doc == nullptr || contour == nullptr) return 0;
  if (!anycategoryused(doc, pusher)) return 1;
  // The line-by-line offsets are not built yet: the contour stays as built.
  return 1;
}
