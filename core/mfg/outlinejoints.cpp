/*
 * Finds where the outline of code 175 and those of code 184 or 176 run side by side at a distance
 * that a composite definition fits, and turns such stretches into gap pieces and joint rules of
 * code 179. shapeoutlinejoints drives the work: it takes the groups out of the list, measures the
 * common distance, looks up the joint and has the stretches marked by overwriting their rule
 * codes. Code 216 and kGapPieceCode serve as marks, so a mark must be read before a later step
 * recodes it. Several steps treat a chain as a ring in which the last item is followed by the
 * first. The groups go back into the caller's list in a changed order.
 */
#include "core/mfg/outlinejoints.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/chainpos.h"
#include "core/geom/chaingroups.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/fold/fitfold.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/itemextent.h"
#include "core/style/ruleitems.h"
#include "iface/items.h"
#include "core/mfg/rulechains.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

// Gives the flag of the first composite whose rule width is within 0.01 of the distance, or -1
// when none fits. 0 is a valid result, for a composite without a node of kind 9, so callers must
// test for a negative value. Among several nodes of one kind the last one counts.
int16_t findjointdefinition(const zdieparams* params, float distance) {
  if (params == nullptr || params->composites == nullptr) return -1;
  for (int i = 0; i < params->ncomposites; ++i) {
    const zcompositedef& def = params->composites[i];
    const zcompnode* flagnode = nullptr;
    const zcompnode* rulenode = nullptr;
    for (const zcompnode* n = def.nodes; n != nullptr; n = n->next) {
      if (n->kind == 9) flagnode = n;
      else if (n->kind == 10 || n->kind == 11) rulenode = n;
    }
    if (rulenode == nullptr || rulenode->code1 != 179 || rulenode->code2 != 179) continue;
    // The index counts from 1 and must be in range before it reads the rule table.
    if (def.ruleindex < 1 || def.ruleindex > kDieRuleDefs) continue;
    if (!(std::fabs(params->rules[def.ruleindex - 1].width - distance) < 0.01f)) continue;
    return flagnode != nullptr ? flagnode->code1 : 0;
  }
  return -1;
}

// The group leaves the list and passes to the caller. Since bestlen starts at 0 and the comparison
// is strict, a group without length is not taken and the first of equally long ones wins.
zitemgroup* takelongestgroup(int code, zitemgroup** list) {
  zitemgroup* best = nullptr;
  float bestlen = 0;
  for (zitemgroup* g = *list; g != nullptr; g = g->next) {
    if (g->items == nullptr || chainrulecode(g->items) != code) continue;
    const float len = listlength(g->items);
    if (len > bestlen) {
      best = g;
      bestlen = len;
    }
  }
  if (best != nullptr) unlinkitemgroup(best, list);
  return best;
}

// Moves the gap pieces at the head of each chain to its tail: G1 G2 A B becomes A B G1 G2. On a
// closed outline this only shifts the starting point. A chain of gap pieces alone stays as it is.
void rotatepastgaps(zitemgroup* list) {
  for (zitemgroup* g = list; g != nullptr; g = g->next) {
    zitem* chain = g->items;
    if (chain == nullptr || chainrulecode(chain) != kGapPieceCode) continue;
    zitem* prev = chain;
    while (prev->next != nullptr && chainrulecode(prev->next) == kGapPieceCode) prev = prev->next;
    if (prev->next == nullptr) continue;
    zitem* start = prev->next;
    prev->next = nullptr;
    zitem* tail = start;
    while (tail->next != nullptr) tail = tail->next;
    tail->next = chain;
    g->items = start;
  }
}

namespace {

zcurvepoint tangentof(const zitem* item, float t) {
  zcurveseg seg;
  itemgeom(item, &seg);
  zcurvepoint p{};
  curvepointtan(&seg, t, &p);
  return p;
}

int codeof(const zitem* item) { return static_cast<const zitemhdr*>(item)->typecode; }

// A straight piece between the points with the attributes of the item.
zitem* straightlike(const zitem* like, zcoord_tag a, zcoord_tag b) {
  zlineitem* l = newlineitem(&a, &b);
  l->typecode = static_cast<const zitemhdr*>(like)->typecode;
  if (like->type == ITEM_LINE) {
    l->pointage = asline(like)->pointage;
    l->bridgeset = asline(like)->bridgeset;
  } else if (like->type == ITEM_BEZIER) {
    l->pointage = asbezier(like)->pointage;
    l->bridgeset = asbezier(like)->flag;
  }
  return l;
}

}  // namespace

// Walks the chain as a ring and inserts a straight piece at each change between items of the code
// and others. The piece prolongs the other item along its tangent with that item's attributes, and
// the coded item's end is moved to meet it. With length 1.05 and an uncoded item starting at (100,
// 0) with tangent (1, 0), the piece runs from (98.95, 0) to (100, 0) and the coded item before it
// ends at (98.95, 0). A chain of one item is left alone.
void addtransitionpieces(zitem** chain, int code, float length) {
  if (chain == nullptr || *chain == nullptr || (*chain)->next == nullptr) return;
  zitem* p = *chain;
  while (p != nullptr) {
    zitem* q = p->next != nullptr ? p->next : *chain;
    // Read before the insertion, so that a new piece is not visited as p.
    zitem* after = p->next;
    const bool pm = codeof(p) == code, qm = codeof(q) == code;
    if (pm != qm) {
      zitem* piece = nullptr;
      if (pm) {
        zcoord_tag s;
        itemstartpt(q, &s);
        const zcurvepoint t = tangentof(q, 0);
        const zcoord_tag from{s.x - t.tx * length, s.y - t.ty * length};
        piece = straightlike(q, from, s);
        setitemend(1, &from, p);
      } else {
        zcoord_tag e;
        itemendpt(p, &e);
        const zcurvepoint t = tangentof(p, 1);
        const zcoord_tag to{e.x + t.tx * length, e.y + t.ty * length};
        piece = straightlike(p, e, to);
        setitemend(2, &to, q);
      }
      piece->next = p->next;
      p->next = piece;
    }
    p = after;
  }
}

namespace {

constexpr float kEnd = 0.005f;

float distto(zitem* chain, zcoord_tag p) {
  zcoord_tag n{};
  float pos = 0;
  // The huge value makes a chain without a nearest item fail the distance limits tested in this
  // file.
  if (nearestitem(chain, p, &n, &pos) == nullptr) return 1e30f;
  return std::hypot(n.x - p.x, n.y - p.y);
}

// The distance at which most sample points of a lie from b: a's start,
// each item's end, and the quarter and three-quarter points of items longer
// than 15; samples farther than the limit are not counted, and equal
// distances (within 0.005) count together in a table of up to 50 values.
// False when no sample is counted or the counted ones spread by more than
// the limit.
bool commonchaindistance(zitem* a, zitem* b, float limit, float* distance) {
  struct zcount {
    float value;
    int count;
  };
  std::vector<zcount> table;
  float lowest = 1e30f, highest = -1e30f;
  auto sample = [&](zcoord_tag p) {
    const float v = distto(b, p);
    if (!(v <= limit)) return;
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
    // An entry keeps its first value, so it cannot drift as samples join it. Distances 3, 3.002, 3
    // and 4.5 under a limit of 8 give 3, counted three times.
    for (zcount& c : table)
      if (std::fabs(c.value - v) < kEnd) {
        ++c.count;
        return;
      }
    if (table.size() < 50) table.push_back({v, 1});
  };
  if (a != nullptr) {
    zcoord_tag s;
    itemstartpt(a, &s);
    sample(s);
  }
  for (zitem* it = a; it != nullptr; it = it->next) {
    zcurveseg seg;
    itemgeom(it, &seg);
    if (itemlength(it) > 15) {
      for (float t : {0.25f, 0.75f}) {
        zcoord_tag p;
        curvepoint(&seg, t, &p);
        sample(p);
      }
    }
    zcoord_tag e;
    itemendpt(it, &e);
    sample(e);
  }
  if (table.empty() || highest - lowest > limit) return false;
  const zcount* best = &table.front();
  for (const zcount& c : table)
    if (c.count > best->count) best = &c;
  *distance = best->value;
  return true;
}

// Both the groups taken and those left behind keep their order.
zitemgroup* takegroupsoftype(int code, zitemgroup** list) {
  zitemgroup* out = nullptr;
  zitemgroup** tail = &out;
  zitemgroup** link = list;
  while (*link != nullptr) {
    zitemgroup* g = *link;
    if (g->items != nullptr && chainrulecode(g->items) == code) {
      *link = g->next;
      g->next = nullptr;
      *tail = g;
      tail = &g->next;
    } else {
      link = &g->next;
    }
  }
  return out;
}

void appendgroups(zitemgroup* add, zitemgroup** list) {
  zitemgroup** link = list;
  while (*link != nullptr) link = &(*link)->next;
  *link = add;
}

// A copy of the chain started at the item after the first one whose end
// has the lowest (or highest) y; unrotated when that item is first or last.
zitem* rotatedcopy(const zitem* chain, bool highest) {
  zitem* c = icopyitemlist_impl(chain, nullptr);
  zitem* pick = nullptr;
  float best = 0;
  for (zitem* it = c; it != nullptr; it = it->next) {
    zcoord_tag e;
    itemendpt(it, &e);
    // The strict comparison keeps the first of several items that end equally low or high.
    if (pick == nullptr || (highest ? e.y > best : e.y < best)) {
      pick = it;
      best = e.y;
    }
  }
  if (pick == nullptr || pick == c || pick->next == nullptr) return c;
  // The ring is cut behind the picked item: A B C D with B picked becomes C D A B.
  zitem* start = pick->next;
  pick->next = nullptr;
  zitem* tail = start;
  while (tail->next != nullptr) tail = tail->next;
  tail->next = c;
  return start;
}

void setcode(zitem* list, int code) {
  for (zitem* it = list; it != nullptr; it = it->next) static_cast<zitemhdr*>(it)->typecode = static_cast<int16_t>(code);
}

void recodeitems(zitem* list, int from, int to) {
  for (zitem* it = list; it != nullptr; it = it->next)
    if (codeof(it) == from) static_cast<zitemhdr*>(it)->typecode = static_cast<int16_t>(to);
}

float chainlength(zitem* list) { return listlength(list); }

// The chain replaced by its offset copy taken in two equal steps (a plain
// copy within 0.005), as the other tooling outlines are offset.
void offsettwice(float distance, zitem** chain) {
  // The copy is read from the old chain, so that chain can be freed only afterwards.
  zitem* offset = halfoffsetcopy(distance, 1, 0, *chain);
  idelitemlist_impl(chain);
  *chain = offset;
}

// The joint rules of the marked items: chained, offset by the distance,
// coded 179 with the joint's flag byte and extended at both ends.
zitemgroup* jointrules(zitem* marked, float offset, int16_t flag, float extend) {
  if (marked == nullptr) return nullptr;
  setcode(marked, 179);
  zitemgroup* chains = additemstosection(nullptr, marked, 0, kEnd);
  for (zitemgroup* g = chains; g != nullptr; g = g->next) {
    offsettwice(offset, &g->items);
    clearmsg();
    // The code and the joint's attributes are set on the lines the offset produced. The flag goes
    // into bridgeset, the byte that outputindexof returns for a line.
    for (zitem* it = g->items; it != nullptr; it = it->next) {
      if (it->type != ITEM_LINE) continue;
      asline(it)->typecode = 179;
      asline(it)->pointage = 0;
      asline(it)->bridgeset = static_cast<uint8_t>(flag);
    }
    if (g->items != nullptr) {
      // The extent is taken after the extension so that it covers the lengthened ends.
      extendchainends(extend, g->items);
      itemlistextent(g->items, &g->extent);
    }
  }
  dropemptyitemgroups(&chains);
  return chains;
}

}  // namespace

// Gives the code to the stretches of b's lines that lie within l of a line of a, splitting items
// of b as needed. The chains must run in opposite directions there, because the end of a has to
// project before its start. On a b line of length 100, with the end of a at 20 and its start at
// 60, the result is 0 to 20, 20 to 60 with the code, and 60 to 100. The first piece stays in the
// original item, so the head of b survives the splitting.
void markalongside(zitem* a, zitem* b, float l, int code) {
  for (zitem* ai = a; ai != nullptr; ai = ai->next) {
    if (ai->type != ITEM_LINE) continue;
    zcoord_tag as, ae;
    itemstartpt(ai, &as);
    itemendpt(ai, &ae);
    // b is walked afresh for each line of a, so uncoded remainders of an earlier split can still
    // be marked.
    zitem* bi = b;
    while (bi != nullptr) {
      zitem* next = bi->next;
      if (bi->type != ITEM_LINE || codeof(bi) == code) {
        bi = next;
        continue;
      }
      zgeomline& g = asline(bi)->geom;
      zcoord_tag n{};
      float pe = 0, ps = 0, de = 0, ds = 0;
      iprojpoint_impl(ae, &g, &n, &pe, &de);
      iprojpoint_impl(as, &g, &n, &ps, &ds);
      if (std::fabs(de) < l && std::fabs(ds) < l) {
        // The start and end of a full circle project to one position, which the stretch test below
        // could not accept, so the circle is coded whole.
        if (isfullcircle(ai) && isfullcircle(bi)) {
          static_cast<zitemhdr*>(bi)->typecode = static_cast<int16_t>(code);
        } else if (pe < g.length - kEnd && ps > kEnd) {
          const float len = g.length;
          // Overhangs and slivers below 0.005 are drawn to the ends of b: on length 100, pe -3 and
          // ps 40 become 0 and 40, and a single cut is made.
          if (pe < kEnd) pe = 0;
          if (ps > len - kEnd) ps = len;
          if (ps > pe + kEnd) {
            // Both cut points are worked out before setitemend changes bi, because g refers to the
            // geometry inside bi.
            zcoord_tag at, to;
            ipointonline_impl(&g, pe, &at);
            ipointonline_impl(&g, ps, &to);
            zitem* orig = icopyitem_impl(bi);
            zitem* middle = bi;
            zitem* last = bi;
            if (pe > kEnd) {
              middle = icopyitem_impl(orig);
              setitemend(2, &at, middle);
              setitemend(1, &at, bi);
              middle->next = bi->next;
              bi->next = middle;
              last = middle;
            }
            if (ps < len - kEnd) {
              zitem* tailpiece = icopyitem_impl(orig);
              setitemend(2, &to, tailpiece);
              setitemend(1, &to, middle);
              tailpiece->next = middle->next;
              middle->next = tailpiece;
              last = tailpiece;
            }
            static_cast<zitemhdr*>(middle)->typecode = static_cast<int16_t>(code);
            ideleteitem_impl(&orig);
            // The pieces just made are done with for this line of a.
            next = last->next;
          }
        }
      }
      bi = next;
    }
  }
  mergechain(b, 3, 0.1f);
}

// Judges whole runs by their midpoint, where markalongside works line by line: a run of b within 2
// * l of its nearest run of a gets the code throughout. b is taken apart and put together again,
// so *b may have a new head, while a is read through a copy. Nothing happens when b has fewer than
// five items.
void markfacingruns(zitem* a, zitem** b, float l, int code) {
  if (countlist(*b) < 5) return;
  zitemgroup* aruns = additemstosection(nullptr, icopyitemlist_impl(a, nullptr), 0, kEnd);
  zitemgroup* bruns = additemstosection(nullptr, *b, 0, kEnd);
  *b = nullptr;
  for (zitemgroup* r = bruns; r != nullptr; r = r->next) {
    if (r->items == nullptr || chainrulecode(r->items) >= 216) continue;
    zcoord_tag rs, re;
    chainends(r->items, &rs, &re);
    zitemgroup* q = nullptr;
    float best = 0;
    for (zitemgroup* g = aruns; g != nullptr; g = g->next) {
      if (g->items == nullptr) continue;
      // Summing the distances from both ends favours a run of a that accompanies the whole run
      // over one that touches a single end.
      const float d = distto(g->items, rs) + distto(g->items, re);
      if (q == nullptr || d < best) {
        q = g;
        best = d;
      }
    }
    if (q == nullptr) continue;
    zcoord_tag x{};
    if (pointalongchain(r->items, chainlength(r->items) / 2, &x) == nullptr) continue;
    const float qlen = chainlength(q->items);
    float near = distto(q->items, x);
    if (qlen > 2 * l && chainrulecode(q->items) < 216) {
      // A hit near an end of q is moved inwards to h and measured again, so a run lying past the
      // end of q comes out farther away. With l 3.25 and qlen 100, h is 9.75, and a hit at
      // position 2 is measured from 9.75.
      const float h = std::min(qlen / 4, 3 * l);
      zcoord_tag n{};
      float pos = 0;
      nearestitem(q->items, x, &n, &pos);
      const float clamped = std::min(std::max(pos, h), qlen - h);
      if (clamped != pos) {
        zcoord_tag c{};
        pointalongchain(q->items, clamped, &c);
        near = std::hypot(c.x - x.x, c.y - x.y);
      }
    }
    if (near <= 2 * l) setcode(r->items, code);
  }
  zitem* rest = mergeitemgroups(&aruns);
  idelitemlist_impl(&rest);
  *b = mergeitemgroups(&bruns);
  mergechain(*b, 3, 0.01f);
}

// Gives code 216 to the part of the ring outside the run that reaches lowest. The runs are built
// from a copy, so their ends are found again in the outline by coordinates.
void markbeyondlowestrun(zdoc_tag*, zitem* outline) {
  if (outline == nullptr) return;
  zitem* copy = icopyitemlist_impl(outline, nullptr);
  // Gap pieces and 175 items get one code for the chaining; the outline itself keeps its marks.
  recodeitems(copy, kGapPieceCode, 175);
  zitemgroup* runs = additemstosection(nullptr, copy, 0, kEnd);
  zitemgroup* low = nullptr;
  for (zitemgroup* g = runs; g != nullptr; g = g->next)
    if (g->items != nullptr && (low == nullptr || g->extent.ymin < low->extent.ymin)) low = g;
  zcoord_tag s{}, f{};
  const bool found = low != nullptr;
  if (found) chainends(low->items, &s, &f);
  zitem* all = mergeitemgroups(&runs);
  idelitemlist_impl(&all);
  // A closed lowest run leaves nothing outside it.
  if (!found || (std::fabs(s.x - f.x) < kEnd && std::fabs(s.y - f.y) < kEnd)) return;
  std::vector<zitem*> items;
  for (zitem* it = outline; it != nullptr; it = it->next) items.push_back(it);
  auto startsat = [](const zitem* it, zcoord_tag p) {
    zcoord_tag st;
    itemstartpt(it, &st);
    return std::fabs(st.x - p.x) < kEnd && std::fabs(st.y - p.y) < kEnd;
  };
  int is = -1, jf = -1;
  for (size_t k = 0; k < items.size(); ++k)
    if (startsat(items[k], s)) is = static_cast<int>(k);
  for (size_t k = 0; k < items.size(); ++k)
    if (static_cast<int>(k) != is && startsat(items[k], f)) jf = static_cast<int>(k);
  // Both ends of the run must be the start of some item, or the way round the ring is unknown and
  // the outline stays unchanged.
  if (is < 0 || jf < 0) return;
  const int n = static_cast<int>(items.size());
  // The walk wraps past the last item and stops before the run begins: with 8 items, is 2 and jf
  // 5, items 5, 6, 7, 0 and 1 are coded.
  for (int k = jf; k != is; k = (k + 1) % n) static_cast<zitemhdr*>(items[static_cast<size_t>(k)])->typecode = 216;
}

// Works in two passes: the longest 175 group against the 184 groups, then each 176 group against
// the 184 groups near it. When the first pass finds no fitting joint, the 175 group goes back
// unchanged. Afterwards the list holds the groups not concerned, then the 175 group, its joints,
// the 176 groups and the remaining 184 groups.
void shapeoutlinejoints(zdoc_tag* doc, const zdieparams* params, zitemgroup** list) {
  if (list == nullptr) return;
  zitemgroup* main = takelongestgroup(175, list);
  zitemgroup* first = takelongestgroup(184, list);
  zitemgroup* bars = takegroupsoftype(184, list);
  // The group that serves to measure the distance is itself cut like the others, as the last of
  // them.
  if (first != nullptr) appendgroups(first, &bars);
  zitemgroup* joints = nullptr;
  float e = 0;
  int16_t j = -1;
  if (main != nullptr && first != nullptr && commonchaindistance(main->items, first->items, 8, &e))
    j = findjointdefinition(params, e);
  if (main != nullptr && j >= 0) {
    // With e 3, l is 3.25, a margin of 0.25 over the common distance, and t is 1.05.
    const float l = e + 0.25f, t = e * 0.35f;
    // u gathers the marks of all bars, so its transition pieces have to wait until the loop is
    // over.
    zitem* u = rotatedcopy(main->items, false);
    for (zitemgroup* g = bars; g != nullptr; g = g->next) {
      zitem* w = rotatedcopy(g->items, true);
      markalongside(u, w, l, kGapPieceCode);
      markalongside(w, u, l, 216);
      markfacingruns(u, &w, l, kGapPieceCode);
      markfacingruns(w, &u, l, 216);
      idelitemlist_impl(&g->items);
      addtransitionpieces(&w, kGapPieceCode, t);
      g->items = w;
      itemlistextent(w, &g->extent);
    }
    markbeyondlowestrun(doc, u);
    // The marked items are copied before the next step moves their ends and before 216 is recoded
    // to the gap code.
    zitem* marked = copyitemsoftype(216, u);
    addtransitionpieces(&u, 216, t);
    // Half the distance: with e 3 the joint rules are offset by 1.5, and their ends are extended
    // by as much as the transition pieces measure.
    joints = jointrules(marked, e * 0.5f, j, t);
    idelitemlist_impl(&main->items);
    recodeitems(u, 216, kGapPieceCode);
    main->items = u;
    startatlongestrun(175, main);
    itemlistextent(main->items, &main->extent);
  }
  if (main != nullptr) appendgroups(main, list);
  appendgroups(joints, list);
  zitemgroup* seconds = takegroupsoftype(176, list);
  for (zitemgroup* s = seconds; s != nullptr; s = s->next) {
    zitem* longest = nullptr;
    for (zitem* it = s->items; it != nullptr; it = it->next)
      if (longest == nullptr || itemlength(it) > itemlength(longest)) longest = it;
    if (longest == nullptr) continue;
    zcoord_tag p;
    igetmidpt_impl(longest, &p);
    int joined = 0;
    float se = 0;
    int16_t sj = -1;
    zitemgroup** link = &bars;
    while (*link != nullptr) {
      zitemgroup* g = *link;
      // Bars of negative area are turned first, so that the reversal below starts from a known
      // direction.
      if (g->items != nullptr && calcchainarea(g->items) < 0) reverseitemlist(&g->items);
      float ge = 0;
      int16_t gj = -1;
      // The order of these tests matters: commonchaindistance has to fill ge before
      // findjointdefinition looks it up.
      if (g->items == nullptr || !(distto(g->items, p) < 8) || !commonchaindistance(g->items, s->items, 8, &ge) ||
          (gj = findjointdefinition(params, ge)) < 0) {
        link = &g->next;
        continue;
      }
      se = ge;
      sj = gj;
      const float l = ge + 0.25f;
      // Turned for the marking, which needs opposite directions, and turned back once the bar is
      // recoded.
      reverseitemlist(&g->items);
      markalongside(s->items, g->items, l, 216);
      markalongside(g->items, s->items, l, 216);
      markfacingruns(s->items, &g->items, l, 216);
      float own = 0;
      for (zitem* it = g->items; it != nullptr; it = it->next)
        if (codeof(it) == 184) own += itemlength(it);
      // A bar with too little of code 184 left is dropped whole: with ge 3, l is 3.25 and the
      // limit 1.3. Otherwise its marked stretches become gap pieces.
      if (own < l * 0.4f) idelitemlist_impl(&g->items);
      else recodeitems(g->items, 216, kGapPieceCode);
      reverseitemlist(&g->items);
      ++joined;
      if (g->items == nullptr) {
        *link = g->next;
        g->next = nullptr;
        freeitemgroup(&g);
      } else {
        itemlistextent(g->items, &g->extent);
        link = &g->next;
      }
    }
    // The whole 176 chain becomes the joint rule, with the distance and flag of the last bar
    // joined. A chain that no bar joined keeps its code and place.
    if (joined > 0 && s->items != nullptr) {
      setcode(s->items, 179);
      offsettwice(-se * 0.5f, &s->items);
      clearmsg();
      for (zitem* it = s->items; it != nullptr; it = it->next) {
        if (it->type != ITEM_LINE) continue;
        asline(it)->typecode = 179;
        asline(it)->pointage = 0;
        asline(it)->bridgeset = static_cast<uint8_t>(sj);
      }
      if (s->items != nullptr) itemlistextent(s->items, &s->extent);
    }
  }
  appendgroups(seconds, list);
  // The marking may have left a gap piece at the head of a bar.
  rotatepastgaps(bars);
  appendgroups(bars, list);
}
