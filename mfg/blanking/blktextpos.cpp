// Neighbours along a chain of numbered items, and free places for texts
// inside the outlines of blanking parts.
#include <cmath>

#include "core/lang/message.h"
#include "core/mfg/itemchains.h"
#include "core/mfg/loops.h"
#include "core/mfg/looptrees.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/geom/primitives.h"
#include "korvid/context.h"
#include "mfg/blanking/blanking.h"

namespace {

constexpr float kHalfPi = 1.5707964f;

const zlineitem* lineat(zitemtree* section, int n) {
  zitem* i = GetLeafItems(section, n);
  return i != nullptr && i->type == ITEM_LINE ? static_cast<const zlineitem*>(i) : nullptr;
}

// t runs from 0 at the start to 1 at the end. On an arc the signed sweep sets the direction:
// centre (0, 0), start (10, 0), a sweep of pi and t = 0.5 give (0, 10).
zcoord_tag pointat(const zgeomline& g, float t) {
  if (g.radius <= 0.005f) return {g.startx + t * (g.endx - g.startx), g.starty + t * (g.endy - g.starty)};
  const float r = std::hypot(g.startx - g.centrex, g.starty - g.centrey);
  const float a = std::atan2(g.starty - g.centrey, g.startx - g.centrex) + t * g.sweep;
  return {g.centrex + r * std::cos(a), g.centrey + r * std::sin(a)};
}

}  // namespace

// Walks the item numbers as a closed ring from n until a line passes the tests. Side receives the
// signed distance of the last line measured, and stays 0 when acceptFirst skips the measuring.
zitem* ChainNeighbour(zitemtree* section, int n, bool backward, bool allowArcs, bool noLengthCheck, bool acceptFirst,
                      float angle, float minSide, bool noSignCheck, float& side) {
  side = 0;
  const zlineitem* own = lineat(section, n);
  if (section == nullptr || own == nullptr) return nullptr;
  const zcoord_tag mid = pointat(own->geom, 0.5f);
  int at = n;
  // The step limit ends the walk on a long chain of unsuitable lines; coming back to n ends it on
  // a short one.
  for (int step = 0; step < 15; ++step) {
    int next = 0;
    if (backward) {
      // Both directions wrap: with items 1, 2 and 5, the one before 1 is 5 and the one after 5 is
      // 1.
      previtemnum(section, at - 1, &next);
      if (next <= 0) next = lastitemnum(section);
    } else {
      nextitemnumafter(section, at, &next);
      if (next <= 0 || next > kMaxItemNumber) nextitemnum(section, 1, &next);
    }
    if (next <= 0 || next > kMaxItemNumber || next == n) return nullptr;
    // Moved on before the tests, so that a rejected item is not visited again.
    at = next;
    zitem* item = GetLeafItems(section, at);
    if (item == nullptr || item->type != ITEM_LINE) continue;
    const zgeomline& g = static_cast<const zlineitem*>(item)->geom;
    if (!allowArcs && g.radius >= 0.005f) continue;
    if (!noLengthCheck && !(g.length > 3)) continue;
    if (acceptFirst) return item;
    // The end farther along the walk is measured: the end point going forward, the start point
    // going backward.
    const zcoord_tag far = backward ? zcoord_tag{g.startx, g.starty} : zcoord_tag{g.endx, g.endy};
    side = ProjectOnDirection(angle, mid, far);
    // With minSide = 2 and noSignCheck set, a side of -2.5 is accepted and 1.2 is passed over.
    // With the sign check on, 1.2 passes as well, being on the same side as minSide.
    if (std::fabs(side) >= std::fabs(minSide) || (!noSignCheck && side * minSide >= 0.005f)) return item;
  }
  return nullptr;
}

zitem* NextChainLine(zitemtree* section, int n, bool sideways, float angle, int& number) {
  float side = 0;
  // With sideways set, the line must reach at least 2 across the given angle; otherwise the first
  // line longer than 3 is taken.
  zitem* i = ChainNeighbour(section, n, false, true, false, !sideways, angle + kHalfPi, 2, true, side);
  number = i != nullptr ? static_cast<const zitemhdr*>(i)->itemnum : 0;
  return i;
}

zitem* PrevChainLine(zitemtree* section, int n, bool sideways, float angle, int& number) {
  float side = 0;
  zitem* i = ChainNeighbour(section, n, true, true, false, !sideways, angle + kHalfPi, 2, true, side);
  number = i != nullptr ? static_cast<const zitemhdr*>(i)->itemnum : 0;
  return i;
}

bool TextBoxFree(zdoc_tag* doc, float h, zcoord_tag p) {
  const float w = 3.5f * h;
  zitem* box = makerectchain(p.x - w / 2, p.y - h / 2, p.x + w / 2, p.y + h / 2);
  // The diagonals catch outlines that lie within the box without crossing its sides. For h = 4 the
  // box is 14 by 4, centred on p.
  appenditem(&box, newlinexy(p.x - w / 2, p.y - h / 2, p.x + w / 2, p.y + h / 2));
  appenditem(&box, newlinexy(p.x - w / 2, p.y + h / 2, p.x + w / 2, p.y - h / 2));
  zitemtree* tree = nullptr;
  treeadditems(doc, box, 0, &tree);
  bool free = true;
  for (const char* path : {":BLKPUSHER:SOP", ":BLKPUSHER:PUSH"})
    if (zitemtree* s = FindSectionByPath(doc, path); s != nullptr && tree != nullptr && treesintersect(tree, s))
      free = false;
  if (tree != nullptr) ideletetree_impl(&tree);
  clearmsg();
  return free;
}

bool TryTextPosition(zdoc_tag* doc, const zitem* items, float h, float minLength, bool allowArcs, bool horizontalOnly,
                     float t, zcoord_tag& point) {
  if (t < 0 || t > 1) return false;
  for (const zitem* i = items; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
    if (!allowArcs && g.radius > 0.005f) continue;
    // A minLength of 0.005 or less means no limit.
    if (minLength > 0.005f && g.length < minLength) continue;
    float start = 0;
    ItemStartAngle(i, start);
    // Lets through lines within about 2.5 degrees of horizontal, running either way.
    if (horizontalOnly && std::fabs(std::cos(start)) < 0.999f) continue;
    const zcoord_tag p = pointat(g, t);
    if (TextBoxFree(doc, h, p)) {
      point = p;
      return true;
    }
  }
  return false;
}

int CalcPositionForText(zdoc_tag* doc, float h, char* path, zcoord_tag& position) {
  zitemtree* s = FindSectionByPath(doc, path);
  if (doc == nullptr || s == nullptr) return 0;
  zitem* lines = sectionlinechain(s);
  zitemtree* tree = nullptr;
  if (lines != nullptr) treeadditems(doc, lines, 0, &tree);
  if (tree == nullptr) return 0;
  // The text centre is to lie on the shrunk outline: for h = 5 that is 4 inside the edge, which
  // leaves 1.5 beyond half the text height along a straight edge.
  offsetlocalloops(-0.8f * h, 3.175f, 0, tree);
  clearmsg();
  zitem* shrunk = nullptr;
  gettreeitems(tree, &shrunk);
  int result = 0;
  if (shrunk != nullptr) {
    struct attempt {
      float h, minlength;
      bool arcs, horizontal;
      float t;
    };
    const attempt attempts[6] = {{h, 9 * h, false, true, 0.5f},         {h, 9 * h, false, true, 0.85f},
                                 {h, 4 * h, true, false, 0.5f},         {h, 4 * h, true, true, 0.85f},
                                 {0.75f * h, 1.5f * h, false, false, 0.3f}, {0.4f * h, 0.8f * h, false, true, 0.85f}};
    bool found = false;
    for (const attempt& a : attempts)
      if (!found && TryTextPosition(doc, shrunk, a.h, a.minlength, a.arcs, a.horizontal, a.t, position)) found = true;
    if (!found) {
      const zitem* first = shrunk;
      while (first != nullptr && first->type != ITEM_LINE) first = first->next;
      // When every attempt fails, the middle of the first line is taken without testing for free
      // space, and the result is still 1.
      if (first != nullptr) position = pointat(static_cast<const zlineitem*>(first)->geom, 0.5f);
      found = first != nullptr;
    }
    result = found ? 1 : 0;
  }
  ideletetree_impl(&tree);
  clearmsg();
  return result;
}

// ---------------------------------------------------------------- line offsets

namespace {

// Adding the directions as vectors avoids the jump at a full turn: 350 and 10 degrees give 0,
// where a plain average gives 180.
float meanangle(float a, float b) { return std::atan2(std::sin(a) + std::sin(b), std::cos(a) + std::cos(b)); }

bool ray(zdoc_tag* doc, zcoord_tag from, float angle, zcoord_tag* hit) {
  // DoLook is given degrees, and the rule filter "1" matches the type that OffsetAtLine sets on
  // the contour copies.
  return DoLook(doc, ":BLKFRAME:TMP", 13, "1", from, angle / 0.01745329f, *hit) == 1;
}

}  // namespace

bool RaysCross(zcoord_tag p, float a, zcoord_tag q, float b, zcoord_tag& cross) {
  const float dx1 = std::cos(a), dy1 = std::sin(a), dx2 = std::cos(b), dy2 = std::sin(b);
  const float det = dx1 * dy2 - dy1 * dx2;
  if (std::fabs(det) < 1e-6f) return false;
  // Solves p + s * (dx1, dy1) = q + t * (dx2, dy2); a negative s or t would lie behind a ray's
  // start. From (0, 0) at 45 degrees and (10, 0) at 135 degrees, s and t are 7.07 and the cross is
  // (5, 5).
  const float s = ((q.x - p.x) * dy2 - (q.y - p.y) * dx2) / det;
  const float t = ((q.x - p.x) * dy1 - (q.y - p.y) * dx1) / det;
  if (s < 0 || t < 0) return false;
  cross = {p.x + s * dx1, p.y + s * dy1};
  return true;
}

bool OffsetAtLine(zdoc_tag* doc, zitemtree* section, int n, zitemtree* contour, zcoord_tag& cp, float& offset) {
  if (doc == nullptr || section == nullptr || contour == nullptr) return false;
  const zlineitem* item = lineat(section, n);
  if (item == nullptr || item->geom.length < 0.005f) return false;
  const zgeomline& g = item->geom;
  const bool arc = g.radius > 0.005f;
  const zcoord_tag m0 = pointat(g, 0.5f), q0 = pointat(g, 0.505f);
  const zcoord_tag s{g.startx, g.starty}, e{g.endx, g.endy};
  float startdir = 0, enddir = 0;
  ItemStartAngle(item, startdir);
  ItemEndAngle(item, enddir);
  int pn = 0, nn = 0;
  zitem* prev = PrevChainLine(section, n, true, startdir, pn);
  zitem* next = NextChainLine(section, n, true, startdir, nn);
  if (prev == nullptr || next == nullptr) return false;
  float prevend = 0, nextstart = 0;
  ItemEndAngle(prev, prevend);
  ItemStartAngle(next, nextstart);
  // Each end gets the bisector of its corner. On the bottom side of a counter-clockwise square the
  // previous side arrives at -90 degrees; turned back it is 90, and with a start direction of 0
  // the mean is 45.
  const float b1 = meanangle(prevend + 3.14159265f, startdir);
  const float b2 = meanangle(enddir + 3.14159265f, nextstart);
  zcoord_tag x{};
  float m = RaysCross(s, b1, e, b2, x) ? PointAngle(m0, x) : b1;
  const float normal = arc ? PointAngle({g.centrex, g.centrey}, m0) : PointAngle(s, e) - 1.5707964f;
  // On an arc the check at Q measures across the arc at Q itself.
  const float normalq = arc ? PointAngle({g.centrex, g.centrey}, q0) : normal;
  // Turns the search direction to the side of the normal, so that forward hits lie on that side
  // and the sign of the offset has a fixed meaning.
  if (std::cos(m) * std::cos(normal) + std::sin(m) * std::sin(normal) < -0.005f) m += 3.14159265f;
  if (arc) m = normal;

  char tmp[kBlkPathSize] = ":BLKFRAME:TMP";
  if (!CreateCleanSection(doc, &tmp)) return false;
  bool ok = false;
  zitemtree* scratch = FindSectionByPath(doc, tmp);
  zitem* lines = sectionlinechain(contour);
  // The ray search looks only for this type, and these lines are copies, so the contour keeps its
  // own types.
  for (zitem* i = lines; i != nullptr; i = i->next) static_cast<zitemhdr*>(i)->typecode = 1;
  zitemtree* mod = nullptr;
  if (lines != nullptr) treeadditems(doc, lines, 0, &mod);
  if (scratch != nullptr && mod != nullptr) {
    addsectionnode(mod, "MOD", lastitemnum(scratch) + 1, scratch);
    mod->header->parentnode = scratch;
    updateancestors(mod);
    scratch = FindSectionByPath(doc, tmp);
    if (pointinloop(&m0, FindSectionByPath(doc, ":BLKFRAME:TMP:MOD"), 0.005f) == 1) {
      offset = 0;
      cp = m0;
      ok = true;
    } else {
      zcoord_tag f{}, j{}, fq{}, jq{};
      const bool hf = ray(doc, m0, m, &f), hj = ray(doc, m0, m + 3.14159265f, &j);
      const bool hfq = ray(doc, q0, m, &fq), hjq = ray(doc, q0, m + 3.14159265f, &jq);
      // Measured along the normal, not along the ray, so a slanted ray still gives the
      // perpendicular distance.
      const float df = std::fabs(ProjectOnDirection(normal, m0, f));
      const float dj = std::fabs(ProjectOnDirection(normal, m0, j));
      const float dfq = std::fabs(ProjectOnDirection(normalq, q0, fq));
      const float djq = std::fabs(ProjectOnDirection(normalq, q0, jq));
      const bool forward = hf && (!hj || df <= dj);
      // The nearer side alone is considered, and its distance must be the same at the second point
      // a little further on, so a contour that is not parallel gives no offset. A contour 3 away
      // on the normal's side gives -3, on the other side 3.
      if (hf && forward && hfq && std::fabs(dfq - df) <= 0.005f) {
        offset = -df;
        cp = f;
        ok = true;
      } else if (hj && !forward && hjq && std::fabs(djq - dj) <= 0.005f) {
        offset = dj;
        cp = j;
        ok = true;
      }
    }
  } else if (mod != nullptr) {
    // A tree that was not hung into the scratch section has no other owner and is deleted here.
    ideletetree_impl(&mod);
  }
  // The scratch section leaves no trace.
  if (zitemtree* gone = FindSectionByPath(doc, tmp)) {
    unlinktreenode(gone);
    ideletetree_impl(&gone);
  }
  clearmsg();
  return ok;
}
