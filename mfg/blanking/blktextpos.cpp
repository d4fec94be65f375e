// Neighbours along a chain of numbered items, and free places for texts
// inside the outlines of blanking parts.
#include <cmath>

#include "core/lang/message.h"
#include "core/mfg/itemchains.h"
#include "core/mfg/loops.h"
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

zcoord_tag pointat(const zgeomline& g, float t) {
  if (g.radius <= 0.005f) return {g.startx + t * (g.endx - g.startx), g.starty + t * (g.endy - g.starty)};
  const float r = std::hypot(g.startx - g.centrex, g.starty - g.centrey);
  const float a = std::atan2(g.starty - g.centrey, g.startx - g.centrex) + t * g.sweep;
  return {g.centrex + r * std::cos(a), g.centrey + r * std::sin(a)};
}

}  // namespace

zitem* ChainNeighbour(zitemtree* section, int n, bool backward, bool allowArcs, bool noLengthCheck, bool acceptFirst,
                      float angle, float minSide, bool noSignCheck, float& side) {
  side = 0;
  const zlineitem* own = lineat(section, n);
  if (section == nullptr || own == nullptr) return nullptr;
  const zcoord_tag mid = pointat(own->geom, 0.5f);
  int at = n;
  for (int step = 0; step < 15; ++step) {
    int next = 0;
    if (backward) {
      previtemnum(section, at - 1, &next);
      if (next <= 0) next = lastitemnum(section);
    } else {
      nextitemnumafter(section, at, &next);
      if (next <= 0 || next > kMaxItemNumber) nextitemnum(section, 1, &next);
    }
    if (next <= 0 || next > kMaxItemNumber || next == n) return nullptr;
    at = next;
    zitem* item = GetLeafItems(section, at);
    if (item == nullptr || item->type != ITEM_LINE) continue;
    const zgeomline& g = static_cast<const zlineitem*>(item)->geom;
    if (!allowArcs && g.radius >= 0.005f) continue;
    if (!noLengthCheck && !(g.length > 3)) continue;
    if (acceptFirst) return item;
    const zcoord_tag far = backward ? zcoord_tag{g.startx, g.starty} : zcoord_tag{g.endx, g.endy};
    side = ProjectOnDirection(angle, mid, far);
    if (std::fabs(side) >= std::fabs(minSide) || (!noSignCheck && side * minSide >= 0.005f)) return item;
  }
  return nullptr;
}

zitem* NextChainLine(zitemtree* section, int n, bool sideways, float angle, int& number) {
  float side = 0;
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
    if (minLength > 0.005f && g.length < minLength) continue;
    float start = 0;
    ItemStartAngle(i, start);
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
      if (first != nullptr) position = pointat(static_cast<const zlineitem*>(first)->geom, 0.5f);
      found = first != nullptr;
    }
    result = found ? 1 : 0;
  }
  ideletetree_impl(&tree);
  clearmsg();
  return result;
}
