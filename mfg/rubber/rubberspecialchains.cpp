/*
 * Turns a chain of a special rule into edges for the rubber work and, on request, adds rubber
 * outlines of the rule's own. The rule's class and width decide whether the edges are the chain
 * itself, its expanded geometry, or both one after the other. buildspecialchains enters the rule's
 * thickness in the caller's table, and the edges carry the index of that entry. For the extras the
 * chain is cut into runs: a double rule gets a band round each run from pairoffsetstrips, other
 * rules an offset outline. The edges returned and the groups added are new lists that pass to the
 * caller.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/rubberchainservices.h"
#include "core/mfg/rubberclasses.h"
#include "core/mfg/rubberedits.h"
#include "core/geom/transform.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/style/ruletypes.h"
#include "core/style/specialrules.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/rubberoffset.h"

using laserpath::endof;
using laserpath::same;
using laserpath::startof;

namespace {

constexpr float kTol = 0.005f;

int codeof(const zitem* it) { return static_cast<const zitemhdr*>(it)->typecode; }
void setcode(zitem* it, int code) { static_cast<zitemhdr*>(it)->typecode = static_cast<int16_t>(code); }
void setpointage(zitem* it, int p) {
  if (it->type == ITEM_LINE) static_cast<zlineitem*>(it)->pointage = static_cast<int16_t>(p);
  else if (it->type == ITEM_BEZIER) static_cast<zbezieritem*>(it)->pointage = static_cast<int16_t>(p);
}
void setcodes(zitem* list, int code) {
  for (zitem* it = list; it != nullptr; it = it->next) setcode(it, code);
}
void asedges(zitem* list, int cls, int index) {
  for (zitem* it = list; it != nullptr; it = it->next) {
    setcode(it, cls);
    setpointage(it, 0);
  }
  setitemsflag(list, index);
}

zcoord_tag direction(const zitem* it, bool atend) {
  const zgeomline& g = asline(it)->geom;
  if (g.radius <= 0 || g.sweep == 0) {
    const float l = std::hypot(g.endx - g.startx, g.endy - g.starty);
    return l > 0 ? zcoord_tag{(g.endx - g.startx) / l, (g.endy - g.starty) / l} : zcoord_tag{1, 0};
  }
  const float px = atend ? g.endx : g.startx, py = atend ? g.endy : g.starty;
  const float rx = px - g.centrex, ry = py - g.centrey;
  const float r = std::hypot(rx, ry);
  const float s = g.sweep < 0 ? -1.0f : 1.0f;
  return r > 0 ? zcoord_tag{-s * ry / r, s * rx / r} : zcoord_tag{1, 0};
}
// b goes on from a without a kink.
bool smoothly(const zitem* a, const zitem* b) {
  if (a == nullptr || b == nullptr || a->type != ITEM_LINE || b->type != ITEM_LINE) return false;
  if (!same(endof(a), startof(b))) return false;
  const zcoord_tag u = direction(a, true), v = direction(b, false);
  // The dot product of the unit tangents is the cosine of the kink, so 0.96 allows a turn of about
  // 16 degrees.
  return u.x * v.x + u.y * v.y > 0.96f;
}

// A special rule of two parallel strokes: its record's kind in 4 to 9.
bool isdoublerule(const zruletype* r) { return r != nullptr && r->kind >= 4 && r->kind <= 9; }
// The limit depends on the kind: a width of 2.0 is wide for kind 4, where the limit is 1.51, but
// not for kinds 5 to 9, where it is 2.01.
bool iswide(const zruletype* r) { return r != nullptr && r->width > (r->kind >= 5 && r->kind <= 9 ? 2.01f : 1.51f); }

// The closed chain cut at half its length into two runs.
std::vector<zitem*> halves(const zitem* chain) {
  zitem* copy = icopyitemlist_impl(chain, nullptr);
  if (copy == nullptr) return {};
  // An open chain is not cut; it comes back whole as a single run.
  if (!same(laserpath::chainend(copy), startof(copy))) return {copy};
  const float half = listlength(copy) / 2;
  zitem* first = nullptr;
  zitem* second = nullptr;
  float walked = 0;
  bool cut = false;
  for (zitem* it = copy; it != nullptr;) {
    zitem* next = it->next;
    it->next = nullptr;
    const float l = it->type == ITEM_LINE ? asline(it)->geom.length : 0.0f;
    // walked is the length before this item. Sides of 3, 4 and 5 give half = 6: the 3 goes to
    // first, the 4 is split at 3, and its last 1 goes to second with the 5. Where splititemat
    // makes no parts, the item goes whole to the run that would hold the larger share of it.
    if (!cut && walked + l >= half) {
      cut = true;
      zitem *a = nullptr, *b = nullptr;
      if (laserpath::splititemat(it, half - walked, &a, &b)) {
        appenditem(&first, a);
        appenditem(&second, b);
        ideleteitem_impl(&it);
      } else if (half - walked <= l / 2) {
        appenditem(&second, it);
      } else {
        appenditem(&first, it);
      }
    } else {
      appenditem(cut ? &second : &first, it);
    }
    walked += l;
    it = next;
  }
  std::vector<zitem*> v;
  if (first != nullptr) v.push_back(first);
  if (second != nullptr) v.push_back(second);
  return v;
}

// The chain expanded into its plain geometry where its section stands:
// taken back into the section's own coordinates, expanded there and placed
// again.
zitem* expandplaced(zdoc_tag* doc, const ztransform_tag* placement, const zitem* chain) {
  zitem* copy = icopyitemlist_impl(chain, nullptr);
  if (placement == nullptr || transisidentity(placement)) {
    zitem* plain = expandrulelist(doc, false, copy);
    clearmsg();
    return plain;
  }
  const ztransform_tag back = invertedtrans(*placement);
  itransitemlist_impl(&back, copy);
  zitem* plain = expandrulelist(doc, false, copy);
  clearmsg();
  return itransitemlist_impl(placement, plain);
}

void addgroup(zitem* items, zitemgroup** groups) {
  if (items == nullptr) return;
  zitemgroup* g = allocitemgroup();
  g->items = items;
  itemlistextent(items, &g->extent);
  g->next = nullptr;
  appenditemgroup(g, groups);
}

}  // namespace

void pairoffsetstrips(zdoc_tag*, const zitem* items, float width, zitemgroup** groups) {
  if (items == nullptr || groups == nullptr || !(width > kTol)) return;
  zitemgroup* chains = chainsfromitems(items);
  for (zitemgroup* c = chains; c != nullptr; c = c->next) {
    // The sides lie half the width off either way: 4 gives 2 and 2. Reversing the right side puts
    // its start beside the left side's end, so two straight edges close the ring. A chain with a
    // failed offset on either side gets no band, and the other chains go on.
    zitem* left = offsetchaincopy(-width / 2, 0, 0, c->items);
    zitem* right = offsetchaincopy(width / 2, 0, 0, c->items);
    clearmsg();
    if (left == nullptr || right == nullptr) {
      idelitemlist_impl(&left);
      idelitemlist_impl(&right);
      continue;
    }
    reverseitemlist(&right);
    zitem* band = left;
    appenditem(&band, laserpath::straightcopy(left, laserpath::chainend(left), startof(right)));
    laserpath::append(&band, right);
    appenditem(&band, laserpath::straightcopy(left, laserpath::chainend(band), startof(band)));
    setcodes(band, 220);
    if (calcchainarea(band) < 0) reverseitemlist(&band);
    addgroup(band, groups);
  }
  freeitemgroups(chains);
}

zitem* buildspecialchains(zdoc_tag* doc, const zRubberParams* params, float* table, int* count, const zitem* chain,
                          zitemgroup** extras, const ztransform_tag* placement) {
  if (chain == nullptr || table == nullptr) return nullptr;
  const zruletype* rt = findruletype(doc, codeof(chain));
  clearmsg();
  const int cls = rubberruleclass(doc, chain);
  int index = addrulethickness(doc, chain, table, count);
  const float thickness = getrulethickness(doc, chain);
  const bool doubled = isdoublerule(rt);
  const bool wide = doubled && iswide(rt);
  zitem* edges = nullptr;
  zitem* expanded = nullptr;
  if (cls == 10 || cls == 11) {
    const int curve = params != nullptr ? params->curveMode : 0;
    edges = icopyitemlist_impl(chain, nullptr);
    asedges(edges, curve == 2 ? 6 : cls, index);
    if (curve > 2) {
      expanded = expandplaced(doc, placement, chain);
      std::vector<zitem*> v;
      for (zitem* it = expanded; it != nullptr;) {
        zitem* next = it->next;
        it->next = nullptr;
        // Takes the expanded list apart: kept items move to v and later into edges, the rest are
        // deleted. expanded is then cleared, so the final idelitemlist_impl does not reach items
        // that edges owns.
        if (it->type == ITEM_LINE && codeof(it) != 1 && codeof(it) != 4) v.push_back(it);
        else ideleteitem_impl(&it);
        it = next;
      }
      expanded = nullptr;
      for (size_t k = 0; k < v.size(); ++k) {
        const bool before = k > 0 && smoothly(v[k - 1], v[k]);
        const bool after = k + 1 < v.size() && smoothly(v[k], v[k + 1]);
        // 21 starts a smooth run, 22 goes on within it and 23 ends it: three pieces without kinks
        // get 21, 22, 23, two get 21, 23 and a lone one gets 21.
        const int piece = !before ? 21 : (after ? 22 : 23);
        setcode(v[k], piece);
        setpointage(v[k], 0);
      }
      for (zitem* it : v) appenditem(&edges, it);
      setitemsflag(edges, index);
    }
  } else {
    if (doubled && !wide) {
      edges = icopyitemlist_impl(chain, nullptr);
      // A narrow double rule stays a single line and counts as one thicker rule: width 1.5 and
      // thickness 0.7 enter 2.2. index is replaced, so the band further down is 2.2 wide too, 1.1
      // to each side.
      index = adddistinctvalue((rt != nullptr ? rt->width : 0) + thickness, table, count);
      asedges(edges, 0, index);
    } else {
      expanded = expandplaced(doc, placement, chain);
      edges = icopyitemlist_impl(expanded, nullptr);
      if (cls == 12) delitemsoftype(1, &edges);
      asedges(edges, cls, index);
    }
  }
  if (extras != nullptr && cls != 12) {
    // The special rule's own rubber, run by run. Its rule type record has no
    // setting that withholds it: every special rule but a side bevel gets it.
    std::vector<zitem*> runs = halves(chain);
    if (wide && !runs.empty()) {
      idelitemlist_impl(&runs[0]);
      runs[0] = icopyitemlist_impl(expanded, nullptr);
    }
    // The band width comes from the table entry that the edges point at; an index outside the
    // filled part falls back to the rule's own thickness.
    const float band = index >= 0 && index < *count ? table[index] : thickness;
    for (zitem* r : runs) {
      if (r == nullptr) continue;
      setcodes(r, 0);
      for (zitem* it = r; it != nullptr; it = it->next) setpointage(it, index);
      if (doubled) {
        pairoffsetstrips(doc, r, band, extras);
      } else {
        zRubberParams p;
        std::memset(&p, 0, sizeof p);
        p.minPieceLength = 10.0f;
        zRubberTypeSelect s;
        std::memset(&s, 0, sizeof s);
        s.stripWidth = 8.0f;
        s.ruleOffset = thickness / 2;
        // The run out and back again is one round trip, so an offset to one side goes round both
        // sides of the rule. Both parameter records are zeroed first, so that just the values set
        // above differ from zero.
        zitem* both = icopyitemlist_impl(r, nullptr);
        zitem* back = icopyitemlist_impl(r, nullptr);
        reverseitemlist(&back);
        laserpath::append(&both, back);
        float w = 0;
        zitem* outline = offsetrubberedges(&p, &s, table, nullptr, nullptr, cls, 1, both, &w);
        idelitemlist_impl(&both);
        setcodes(outline, 220);
        addgroup(outline, extras);
      }
      idelitemlist_impl(&r);
    }
  }
  idelitemlist_impl(&expanded);
  return edges;
}
