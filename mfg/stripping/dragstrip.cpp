// The strip rule drag tool: the rule under the pick, its offset from the
// cursor (snapped to parallel strip rules), its rebuild across the layout
// and the store that replaces (or, copying, keeps) the old rule.
#include "mfg/stripping/dragstrip.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/chaingroups.h"
#include "core/geom/chainpos.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/chainsplit.h"
#include "core/mfg/rubberchainservices.h"
#include "core/mfg/wasteregions.h"
#include "core/mfg/stripservices.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "korvid/context.h"
#include "mfg/stripping/femaleboard.h"
#include "mfg/stripping/stripping.h"
#include "mfg/stripping/striprules.h"

namespace {

constexpr float kHalfPi = 1.5707964f;

zcoord_tag startof(const zitem* i) {
  zcoord_tag p{};
  itemstartpt(i, &p);
  return p;
}
zcoord_tag endof(const zitem* i) {
  zcoord_tag p{};
  itemendpt(i, &p);
  return p;
}

zitemtree* stripof(zdoc_tag* doc) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zitemtree* s = findsubsection(doc->rootsection, "STRIP");
  clearmsg();
  return s;
}

// The longest straight piece of a list, its first when none is longer than 0.
const zitem* longeststraight(const zitem* list) {
  const zitem* best = list;
  float bestlen = 0;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE || asline(i)->geom.radius >= 0) continue;
    const float len = itemlength(i);
    if (len > bestlen) {
      bestlen = len;
      best = i;
    }
  }
  return best;
}

// How far the point halfway along the chain lies from p.
float halfwaydistance(zitem* chain, zcoord_tag p) {
  zcoord_tag m{};
  if (pointalongchain(chain, 0.5f * listlength(chain), &m) == nullptr) return 1e30f;
  return std::hypot(m.x - p.x, m.y - p.y);
}

// The rule cut at its last crossing with the neighbour's straight pieces,
// keeping the part the cursor is on (the one whose middle is nearer to the
// rule's middle when the two are about as near). The traced rule comes in
// several pieces (lead-in, trace, hooks), so the cut may fall in any.
void trimat(const zitem* neighbour, zcoord_tag cursor, zcoord_tag middle, float tolerance, zitem** rule) {
  if (*rule == nullptr || neighbour == nullptr) return;
  const float total = listlength(*rule);
  float along = 0;
  float last = -1;
  zcoord_tag x{};
  for (const zitem* r = *rule; r != nullptr; r = r->next) {
    const float len = itemlength(r);
    // Hooks and traced outlines bring arcs on either side, so every kind
    // of piece is crossed, not only straight ones.
    for (const zitem* n = neighbour; n != nullptr; n = n->next) {
      int16_t count = 0;
      intentry found[kMaxIntEntries]{};
      intitemsdef(r, n, &count, found);
      for (int k = 0; k < count; ++k) {
        const float at = along + found[k].t1 * len;
        // A crossing at the rule's own ends leaves nothing to cut off.
        if (at <= 1e-3f || at >= total - 1e-3f || at <= last) continue;
        last = at;
        x = {found[k].x, found[k].y};
      }
    }
    along += len;
  }
  if (last < 0) return;
  zitem* after = cutchainatpoint(x, rule);
  if (after == nullptr || *rule == nullptr) {
    iappitemlist_impl(after, rule);
    return;
  }
  const float d1 = idistfromlines_impl(cursor, *rule), d2 = idistfromlines_impl(cursor, after);
  bool first = d1 < d2;
  if (std::fabs(d1 - d2) < 1.2f * tolerance) first = halfwaydistance(*rule, middle) < halfwaydistance(after, middle);
  if (first) {
    idelitemlist_impl(&after);
  } else {
    idelitemlist_impl(rule);
    *rule = after;
  }
}

// The item of the outlines nearest to the point (arcs by their curve), the
// point on it and its distance along the item.
const zitem* nearestoutline(const zitem* outlines, zcoord_tag p, zcoord_tag* on, float* along) {
  const zitem* best = nullptr;
  float bestd = 1e30f;
  for (const zitem* i = outlines; i != nullptr; i = i->next) {
    zcoord_tag q{};
    float pos = 0, d = 0;
    if (!projpointitem(p, i, &q, &pos, &d)) continue;
    if (std::fabs(d) < bestd) {
      bestd = std::fabs(d);
      best = i;
      *on = q;
      *along = pos;
    }
  }
  return best;
}

}  // namespace

CIDragStrip::CIDragStrip()
    : document(nullptr),
      cursor{},
      tolerance(0),
      pickpoint{},
      outlines(nullptr),
      vertical(nullptr),
      horizontal(nullptr),
      startneighbour(nullptr),
      endneighbour(nullptr),
      rulemiddle{},
      sheet{},
      gridlength(0),
      ruletype(0),
      pointage(0),
      rulestart{},
      direction{},
      dragdirection{},
      normal{},
      base{},
      snaptoends(0),
      widen(0),
      bridged(0),
      margin(0),
      rulelength(0),
      selected(0) {}

CIDragStrip::~CIDragStrip() { ClearLists(); }

void CIDragStrip::ClearLists() {
  idelitemlist_impl(&outlines);
  idelitemlist_impl(&vertical);
  idelitemlist_impl(&horizontal);
  idelitemlist_impl(&startneighbour);
  idelitemlist_impl(&endneighbour);
  selected = 0;
}

zitem* CIDragStrip::SelectStripRule(zdoc_tag* doc, zcoord_tag* point, float tol) {
  if (selected != 0) ClearLists();
  document = doc;
  tolerance = tol;
  selected = 0;
  gridlength = 0;
  if (doc == nullptr || point == nullptr || doc->rootsection == nullptr) return nullptr;
  zitemtree* l1 = findsubsection(doc->rootsection, "L1");
  zitemtree* sh = findsubsection(doc->rootsection, "SHEET");
  zitemtree* strip = stripof(doc);
  clearmsg();
  if (l1 == nullptr || sh == nullptr || strip == nullptr) return nullptr;
  sheet = sh->extent;
  int bent = 0;
  zitem* rule = pickstriprule(doc, strip, *point, tol, &bent, &pickpoint, nullptr);
  if (rule == nullptr) return nullptr;
  // Grid bars for a bent rule, or when the grid is asked for: a negative
  // setting asks for none.
  float gridon = 0;
  if (getrealvarbyname(doc, "STRIP.GRID.BNLN", &gridon) == 0) gridon = 0;
  clearmsg();
  if (bent != 0 || gridon > 0) gridlength = gridbarlength(doc, 1);
  outlines = oneuploopitems(doc);
  if (outlines == nullptr) {
    idelitemlist_impl(&rule);
    return nullptr;
  }
  selected = 1;
  ruletype = static_cast<zitemhdr*>(rule)->typecode;
  pointage = rule->type == ITEM_LINE ? asline(rule)->pointage : 0;
  // The rule starts at its end nearer to the layout, so that its direction,
  // its start and its start neighbour are the same however it was drawn.
  {
    zcoord_tag s{}, e{};
    chainends(rule, &s, &e);
    if (idistfromlines_impl(e, outlines) < idistfromlines_impl(s, outlines)) reverseitemlist(&rule);
  }
  const zitem* longest = longeststraight(rule);
  rulestart = startof(longest);
  const zcoord_tag e = endof(longest);
  const float len = std::hypot(e.x - rulestart.x, e.y - rulestart.y);
  direction = len > 0 ? zcoord_tag{(e.x - rulestart.x) / len, (e.y - rulestart.y) / len} : zcoord_tag{1, 0};
  zcoord_tag first{}, last{};
  chainends(rule, &first, &last);
  rulemiddle = zcoord_tag{0.5f * (rulestart.x + e.x), 0.5f * (rulestart.y + e.y)};
  // Snap candidates: the longest straight piece of every other strip rule,
  // by whether it runs across or along; the neighbours crossing its ends.
  // The candidates are the strip rules of ":STRIP" alone.
  zitem* all = nullptr;
  {
    zitem* inside = nullptr;
    gettreeitems(strip, &inside);
    zitem* tail = nullptr;
    for (const zitem* i = inside; i != nullptr; i = i->next) {
      if (i->type != ITEM_LINE) continue;
      const int16_t code = static_cast<const zitemhdr*>(i)->typecode;
      if (code != 93 && code != 94 && code != 96) continue;
      zitem* c = icopyitem_impl(i);
      c->next = nullptr;
      appenditemtail(c, &all, &tail);
    }
  }
  const zitem* lastpiece = rule;
  while (lastpiece->next != nullptr) lastpiece = lastpiece->next;
  for (int end = 0; end < 2; ++end) {
    zcoord_tag at{};
    zitem* crossed = rulecrossingat(strip, end == 0 ? rule : lastpiece, end, &at);
    if (crossed == nullptr) continue;
    ideleteitem_impl(&crossed);
    int nbent = 0;
    zcoord_tag on{};
    zitem* whole = pickstriprule(doc, strip, at, 0.005f, &nbent, &on, nullptr);
    (end == 0 ? startneighbour : endneighbour) = whole;
  }
  (void)first;
  (void)last;
  rulelength = 0;
  for (const zitem* i = rule; i != nullptr; i = i->next) rulelength += itemlength(i);
  bridged = hasbridges(rule) ? 1 : 0;
  widen = 0;
  margin = 0;
  if (startneighbour == nullptr && endneighbour == nullptr) checkareaedge(rule);
  // A strip rule stands for one candidate, by its longest straight piece:
  // its hooks and lead-ins are no rules to snap to.
  zitemgroup* groups = all != nullptr ? groupitemchains(nullptr, &all, 4, kHalfPi, 0.1f) : nullptr;
  idelitemlist_impl(&all);
  clearmsg();
  for (zitemgroup* g = groups; g != nullptr; g = g->next) {
    const zitem* best = nullptr;
    float bestlen = 0.005f;
    for (const zitem* i = g->items; i != nullptr; i = i->next) {
      if (i->type != ITEM_LINE || asline(i)->geom.radius >= 0) continue;
      const float len = itemlength(i);
      if (len > bestlen) {
        bestlen = len;
        best = i;
      }
    }
    if (best == nullptr) continue;
    const zcoord_tag a = startof(best), b = endof(best);
    const float l = std::hypot(b.x - a.x, b.y - a.y);
    if (l <= 0.005f) continue;
    zitem** into = std::fabs(b.x - a.x) / l < 0.005f ? &vertical : std::fabs(b.y - a.y) / l < 0.005f ? &horizontal : nullptr;
    if (into == nullptr) continue;
    zitem* c = icopyitem_impl(best);
    c->next = nullptr;
    appenditem(into, c);
  }
  for (zitemgroup* g = groups; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
  freeitemgroups(groups);
  return rule;
}

float CIDragStrip::GetDragOffset(zcoord_tag* c, float tol, int snaptoends_, int keepdirection, int* snapped,
                                 zcoord_tag* snapstart, zcoord_tag* snapend, float* snapangle) {
  if (snapped != nullptr) *snapped = 0;
  if (selected == 0 || c == nullptr) return 1e10f;
  cursor = *c;
  tolerance = tol;
  snaptoends = snaptoends_;
  // The outline item nearest to the cursor: the rule runs out from it, to
  // its right-hand side, and with snapping to ends the offset is measured
  // from its nearer end.
  zcoord_tag onoutline = cursor;
  float along = 0;
  const zitem* nearestitem = nearestoutline(outlines, cursor, &onoutline, &along);
  const bool oblique = std::fabs(direction.x) > 0.005f && std::fabs(direction.y) > 0.005f;
  if (oblique || keepdirection != 0) dragdirection = direction;
  else if (std::fabs(cursor.x - onoutline.x) > std::fabs(cursor.y - onoutline.y)) dragdirection = zcoord_tag{1, 0};
  else dragdirection = zcoord_tag{0, 1};
  if (nearestitem != nullptr) {
    zcurvepoint t{};
    if (!pointtangentatdist(document, nearestitem, along, &t)) {
      zcoord_tag s{};
      itemtangentat(nearestitem, 0, &s);
      t.tx = s.x;
      t.ty = s.y;
    }
    if (t.ty * dragdirection.x - t.tx * dragdirection.y < 0)
      dragdirection = zcoord_tag{-dragdirection.x, -dragdirection.y};
  }
  normal = zcoord_tag{dragdirection.y, -dragdirection.x};
  base = rulestart;
  if (snaptoends != 0 && nearestitem != nullptr) {
    const zcoord_tag a = startof(nearestitem), b = endof(nearestitem);
    const float oa = (cursor.x - a.x) * normal.x + (cursor.y - a.y) * normal.y;
    const float ob = (cursor.x - b.x) * normal.x + (cursor.y - b.y) * normal.y;
    base = std::fabs(oa) <= std::fabs(ob) ? a : b;
  }
  float offset = (cursor.x - base.x) * normal.x + (cursor.y - base.y) * normal.y;
  if (offset < 0) {
    normal = zcoord_tag{-normal.x, -normal.y};
    offset = -offset;
  }
  // Parallel rules whose start lies within the tolerance across.
  const bool horizontalrule = std::fabs(dragdirection.x) > 0.999f;
  const bool verticalrule = std::fabs(dragdirection.y) > 0.999f;
  const zitem* candidates = horizontalrule ? horizontal : verticalrule ? vertical : nullptr;
  float nearest = tol;
  bool hit = false;
  zcoord_tag snappoint{};
  for (const zitem* i = candidates; i != nullptr; i = i->next) {
    const zcoord_tag s = startof(i);
    const float across = (s.x - cursor.x) * normal.x + (s.y - cursor.y) * normal.y;
    if (std::fabs(across) > nearest) continue;
    const float at = (s.x - base.x) * normal.x + (s.y - base.y) * normal.y;
    nearest = std::fabs(across);
    offset = at;
    hit = true;
    snappoint = horizontalrule ? zcoord_tag{cursor.x, s.y} : zcoord_tag{s.x, cursor.y};
  }
  if (hit) {
    const float angle = horizontalrule ? 0.0f : kHalfPi;
    zhookparams hooks{};
    stripruleparams(document, &hooks);
    zsize_tag box{};
    area(&box);
    int limited = 0;
    zitem* rule = makestriprule(document, snappoint, tol, snappoint, dragdirection, &sheet, &hooks, &box, 0.0f,
                                outlines, &limited);
    if (rule != nullptr) {
      zcoord_tag a{}, b{};
      chainends(rule, &a, &b);
      // Returned in the direction of the snap angle.
      const bool backwards = horizontalrule ? b.x < a.x : b.y < a.y;
      if (snapstart != nullptr) *snapstart = backwards ? b : a;
      if (snapend != nullptr) *snapend = backwards ? a : b;
      if (snapangle != nullptr) *snapangle = angle;
      if (snapped != nullptr) *snapped = 1;
      idelitemlist_impl(&rule);
    }
  }
  return offset;
}

zitem* CIDragStrip::GetDragLines(float offset) {
  if (selected == 0) return nullptr;
  zhookparams hooks{};
  stripruleparams(document, &hooks);
  zsize_tag box{};
  area(&box);
  const zcoord_tag through{base.x + offset * normal.x, base.y + offset * normal.y};
  int limited = 0;
  zitem* rule = makestriprule(document, cursor, tolerance, through, dragdirection, &sheet, &hooks, &box,
                              gridlength, outlines, &limited);
  if (limited == 0) {
    trimat(startneighbour, cursor, rulemiddle, tolerance, &rule);
    trimat(endneighbour, cursor, rulemiddle, tolerance, &rule);
  }
  for (zitem* i = rule; i != nullptr; i = i->next) {
    static_cast<zitemhdr*>(i)->typecode = ruletype;
    if (i->type == ITEM_LINE) asline(i)->pointage = pointage;
  }
  return rule;
}

int CIDragStrip::MoveStripRule(float offset, int copy, zview_tag* view) {
  if (selected == 0) return 0;
  zitem* rule = GetDragLines(offset);
  if (rule == nullptr) return 0;
  zitemtree* strip = stripof(document);
  if (strip == nullptr) {
    idelitemlist_impl(&rule);
    return 0;
  }
  isetcurrdocview(document, view);
  zstriprecord* records = nullptr;
  int bent = 0;
  zcoord_tag nearest{};
  zitem* old = pickstriprule(document, strip, pickpoint, 0.1f, &bent, &nearest, copy != 0 ? nullptr : &records);
  idelitemlist_impl(&old);
  beginundostep(document);
  openundostep(document);
  deleterecordeditems(document, &records);
  // The rule meets the rules it crosses at nodes; those rules are split
  // where it crosses them and stored again.
  const std::vector<zcoord_tag> crossed = splitatcrossings(document, strip, rule);
  float newlength = 0;
  for (const zitem* i = rule; i != nullptr; i = i->next) newlength += itemlength(i);
  const int flag = bridged != 0 || newlength > rulelength + 0.005f ? 1 : 0;
  insertstriprules(document, rule, view, 0, pointage, ruletype, flag);
  for (const zcoord_tag& p : crossed) {
    zstriprecord* picked = nullptr;
    int pbent = 0;
    zcoord_tag on{};
    zitem* other = pickstriprule(document, strip, p, 0.1f, &pbent, &on, &picked);
    if (other == nullptr) {
      freestriprecords(&picked);
      continue;
    }
    const int otype = static_cast<zitemhdr*>(other)->typecode;
    const int opoi = other->type == ITEM_LINE ? asline(other)->pointage : pointage;
    deleterecordeditems(document, &picked);
    splitatcrossings(document, strip, other);
    insertstriprules(document, other, view, 0, opoi, otype, flag);
  }
  endundostep(document);
  isetcurrdocview(nullptr, nullptr);
  return 0;
}

void CIDragStrip::area(zsize_tag* out) const {
  if (!stripareaextent(document, out)) *out = sheet;
  if (widen != 0) {
    out->xmin -= margin;
    out->ymin -= margin;
    out->xmax += margin;
    out->ymax += margin;
  }
}

// A rule with no neighbour at its ends that runs through the lowest point
// where a side profile of the die edge meets the knives may reach past the
// stripping area: the area is grown for it by as much as its ends lie
// outside (up to 100).
void CIDragStrip::checkareaedge(const zitem* rule) {
  widen = 0;
  margin = 0;
  zitem* knives = collectdieitems(document, "1", nullptr);
  zitem* strips = collectdieitems(document, "93", nullptr);
  int firstcount = 0, secondcount = 0;
  zcoord_tag firstpoint{}, secondpoint{}, firstlast{}, secondlast{};
  getdieedgeends(knives, strips, nullptr, &firstcount, &firstpoint, &firstlast, nullptr, &secondcount, &secondpoint,
                 &secondlast);
  clearmsg();
  idelitemlist_impl(&knives);
  idelitemlist_impl(&strips);
  // Measured on the rule's pieces themselves, bends included.
  auto through = [&](zcoord_tag p) { return idistfromlines_impl(p, rule) <= 0.005f; };
  if (!((firstcount > 0 && through(firstpoint)) || (secondcount > 0 && through(secondpoint)))) return;
  zsize_tag box{};
  if (!stripareaextent(document, &box)) box = sheet;
  zcoord_tag first{}, last{};
  chainends(rule, &first, &last);
  // The side of the area the rule crosses (the one nearest to its start
  // when it crosses none): the ends are measured across that side only, so
  // that an end running along another side does not count.
  const zcoord_tag corner[4] = {{box.xmin, box.ymin}, {box.xmax, box.ymin}, {box.xmax, box.ymax}, {box.xmin, box.ymax}};
  auto crosses = [&](zcoord_tag p, zcoord_tag q) {
    for (const zitem* i = rule; i != nullptr; i = i->next) {
      const zcoord_tag a = startof(i), b = endof(i);
      const float rx = b.x - a.x, ry = b.y - a.y, sx = q.x - p.x, sy = q.y - p.y;
      const float den = rx * sy - ry * sx;
      if (std::fabs(den) < 1e-9f) continue;
      const float t = ((p.x - a.x) * sy - (p.y - a.y) * sx) / den;
      const float u = ((p.x - a.x) * ry - (p.y - a.y) * rx) / den;
      if (t >= 0 && t <= 1 && u >= 0 && u <= 1) return true;
    }
    return false;
  };
  int side = -1;
  for (int k = 0; k < 4 && side < 0; ++k)
    if (crosses(corner[k], corner[(k + 1) % 4])) side = k;
  if (side < 0) {
    const float d[4] = {std::fabs(first.y - box.ymin), std::fabs(first.x - box.xmax), std::fabs(first.y - box.ymax),
                        std::fabs(first.x - box.xmin)};
    side = static_cast<int>(std::min_element(d, d + 4) - d);
  }
  // How far the point lies outside the side, projected onto it.
  auto outside = [&](zcoord_tag p) {
    switch (side) {
      case 0: return std::fmax(box.ymin - p.y, 0.0f);
      case 1: return std::fmax(p.x - box.xmax, 0.0f);
      case 2: return std::fmax(p.y - box.ymax, 0.0f);
      default: return std::fmax(box.xmin - p.x, 0.0f);
    }
  };
  margin = std::fmax(outside(first), outside(last));
  widen = margin <= 100 ? 1 : 0;
  if (widen == 0) margin = 0;
}
