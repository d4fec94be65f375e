// Push rules laid along a path through a waste region: the path cleaned of
// construction sides and of stretches that run too close beside each
// other, cut into chains at sharp turns and tight arcs, long chains split,
// chains regrouped and kept apart from their neighbours, and each chain
// that is long enough made a push-rule element: the chain itself, or the
// profile's worksheet rebuilt at its length when the profile stretches.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/cmds/worksheetdocs.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/chainsplit.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/mfg/stripboards.h"
#include "core/mfg/stripservices.h"
#include "core/mfg/upperboard.h"
#include "core/mfg/wasteregions.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "core/model/undorecords.h"
#include "core/style/ruletypes.h"
#include "core/style/typetables.h"
#include "mfg/stripping/maleboard.h"
#include "mfg/stripping/stripvars.h"

namespace {

constexpr float kTol = 0.005f;
// A turn sharper than 120 degrees ends a chain.
constexpr float kSharpTurn = -0.4999f;
// Gaps between collinear items bridged when shorter than this.
constexpr float kBridgeGap = 20.0f;

zcoord_tag startof(const zitem* it) {
  zcoord_tag p{};
  itemstartpt(it, &p);
  return p;
}
zcoord_tag endof(const zitem* it) {
  zcoord_tag p{};
  itemendpt(it, &p);
  return p;
}
float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }
bool straight(const zitem* it) { return it->type == ITEM_LINE && !(asline(const_cast<zitem*>(it))->geom.radius > 0.0f); }
zitem* lastof(zitem* list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}

zcoord_tag tangentat(const zitem* it, zcoord_tag p) {
  zcoord_tag t{1.0f, 0.0f};
  if (it->type == ITEM_LINE) itangentvec_impl(&asline(const_cast<zitem*>(it))->geom, &p, &t);
  return t;
}

// The turn from a's end into b's start is no sharper than 120 degrees and
// b starts where a ends.
bool continues(const zitem* a, const zitem* b) {
  if (dist(endof(a), startof(b)) > kTol) return false;
  const zcoord_tag ta = tangentat(a, endof(a)), tb = tangentat(b, startof(b));
  return ta.x * tb.x + ta.y * tb.y >= kSharpTurn;
}

// The items (consumed) cut into chains at gaps and sharp turns; a last
// chain that runs on into the first is joined to it.
std::vector<zitem*> splitatturns(zitem* items) {
  std::vector<zitem*> chains;
  zitem* run = nullptr;
  zitem* tail = nullptr;
  while (items != nullptr) {
    zitem* it = items;
    items = items->next;
    it->next = nullptr;
    if (tail != nullptr && !continues(tail, it)) {
      chains.push_back(run);
      run = tail = nullptr;
    }
    appenditemtail(it, &run, &tail);
  }
  if (run != nullptr) chains.push_back(run);
  if (chains.size() > 1 && continues(lastof(chains.back()), chains.front())) {
    iappitemlist_impl(chains.front(), &chains.back());
    chains.front() = chains.back();
    chains.pop_back();
  }
  return chains;
}

zitem* joinall(std::vector<zitem*>* chains) {
  zitem* all = nullptr;
  for (zitem* c : *chains) iappitemlist_impl(c, &all);
  chains->clear();
  return all;
}

void dropall(std::vector<zitem*>* chains) {
  for (zitem*& c : *chains) idelitemlist_impl(&c);
  chains->clear();
}

// The items of the list shorter than the length go.
void dropshort(zitem** list, float length) {
  for (zitem** link = list; *link != nullptr;) {
    if (itemlength(*link) < length) {
      zitem* gone = *link;
      *link = gone->next;
      gone->next = nullptr;
      idelitemlist_impl(&gone);
    } else {
      link = &(*link)->next;
    }
  }
}

// The end items of the chain shorter than the length go, from both ends.
void dropshortends(zitem** chain, float length) {
  while (*chain != nullptr && itemlength(*chain) < length) {
    zitem* gone = *chain;
    *chain = gone->next;
    gone->next = nullptr;
    idelitemlist_impl(&gone);
  }
  while (*chain != nullptr) {
    zitem** link = chain;
    while ((*link)->next != nullptr) link = &(*link)->next;
    if (itemlength(*link) >= length) break;
    idelitemlist_impl(link);
  }
}

bool isclosedchain(const zitem* chain) {
  return chain != nullptr && chain->next != nullptr && dist(startof(chain), endof(lastof(const_cast<zitem*>(chain)))) <= kTol;
}

bool outside(zdoc_tag* doc, const zitem* region, zcoord_tag p) {
  if (region == nullptr) return true;
  zitemtree* t = nullptr;
  treeadditems(doc, icopyitemlist_impl(region, nullptr), 0, &t);
  const bool out = t == nullptr || pointinloop(&p, t, kTol) == 2;
  if (t != nullptr) ideletetree_impl(&t);
  clearmsg();
  return out;
}

// Gaps shorter than 20 between collinear straight items whose middle lies
// outside the region are bridged by a line.
void bridgegaps(zdoc_tag* doc, const zitem* region, zitem* list) {
  for (zitem* a = list; a != nullptr && a->next != nullptr; a = a->next) {
    zitem* b = a->next;
    const zcoord_tag e = endof(a), s = startof(b);
    const float gap = dist(e, s);
    if (gap <= kTol || gap >= kBridgeGap || !straight(a) || !straight(b)) continue;
    const zcoord_tag ta = tangentat(a, e), tb = tangentat(b, s);
    if (ta.x * tb.x + ta.y * tb.y < 0.999f) continue;
    // b's start on a's line.
    const float across = std::fabs((s.x - e.x) * ta.y - (s.y - e.y) * ta.x);
    if (across > 0.05f) continue;
    if (!outside(doc, region, {(e.x + s.x) * 0.5f, (e.y + s.y) * 0.5f})) continue;
    zlineitem* bridge = newlineitem(&e, &s);
    bridge->typecode = asline(a)->typecode;
    bridge->next = b;
    a->next = bridge;
    a = bridge;
  }
}

struct seg {
  zcoord_tag a, b;
};

// Two straight items running side by side closer than the spacing: the
// longer is cut back so that they stay the spacing apart, reaching
// sqrt(spacing^2 - distance^2) beyond the stretch where they overlap; what
// is left of it no longer than the spacing goes. True when anything was
// cut.
bool trimparallel(std::vector<seg>* items, float spacing) {
  for (size_t i = 0; i < items->size(); ++i)
    for (size_t j = i + 1; j < items->size(); ++j) {
      seg p = (*items)[i], q = (*items)[j];
      const float lp = dist(p.a, p.b), lq = dist(q.a, q.b);
      if (lp < kTol || lq < kTol) continue;
      const bool plonger = lp >= lq;
      const seg& lo = plonger ? p : q;  // the longer
      const seg& sh = plonger ? q : p;
      const float ll = plonger ? lp : lq;
      const zcoord_tag u{(lo.b.x - lo.a.x) / ll, (lo.b.y - lo.a.y) / ll};
      auto across = [&](zcoord_tag x) { return (x.x - lo.a.x) * -u.y + (x.y - lo.a.y) * u.x; };
      auto along = [&](zcoord_tag x) { return (x.x - lo.a.x) * u.x + (x.y - lo.a.y) * u.y; };
      const float d1 = across(sh.a), d2 = across(sh.b);
      if (std::fabs(std::fabs(d1) - std::fabs(d2)) > 0.05f || d1 * d2 < 0.0f) continue;
      const float d = 0.5f * std::fabs(d1 + d2);
      if (d >= spacing || d < kTol) continue;
      const float s0 = std::min(along(sh.a), along(sh.b)), s1 = std::max(along(sh.a), along(sh.b));
      if (s1 <= kTol || s0 >= ll - kTol) continue;  // no overlap along their length
      const float reach = std::sqrt(std::max(0.0f, spacing * spacing - d * d));
      const float c0 = s0 - reach, c1 = s1 + reach;
      std::vector<seg> keep;
      auto at = [&](float t) { return zcoord_tag{lo.a.x + u.x * t, lo.a.y + u.y * t}; };
      if (c0 > spacing) keep.push_back({lo.a, at(c0)});
      if (ll - c1 > spacing) keep.push_back({at(c1), lo.b});
      const size_t k = plonger ? i : j;
      items->erase(items->begin() + static_cast<long>(k));
      items->insert(items->begin() + static_cast<long>(k), keep.begin(), keep.end());
      return true;
    }
  return false;
}

// The closed chain cut in two at its point farthest from its start; each
// half longer than the limit loses its end items shorter than it.
std::vector<zitem*> halveclosed(zitem* chain, float limit) {
  const zcoord_tag s = startof(chain);
  zcoord_tag far = s;
  float best = -1.0f;
  for (const zitem* it = chain; it != nullptr; it = it->next) {
    const zcoord_tag e = endof(it);
    if (dist(e, s) > best) {
      best = dist(e, s);
      far = e;
    }
  }
  zitem* rest = cutchainatpoint(far, &chain);
  clearmsg();
  std::vector<zitem*> out;
  for (zitem* half : {chain, rest}) {
    if (half == nullptr) continue;
    if (listlength(half) > limit) dropshortends(&half, limit);
    if (half != nullptr) out.push_back(half);
  }
  return out;
}

// The chains split again at turns; a single closed chain left is cut in
// two; long chains split; items shorter than the shortest rule dropped.
void regroup(zdoc_tag* doc, std::vector<zitem*>* chains, float limit, const zruleparams* p, float h, float m) {
  if (limit > 0.0f)
    for (auto it = chains->begin(); it != chains->end();) {
      if (listlength(*it) < limit - kTol) {
        idelitemlist_impl(&*it);
        it = chains->erase(it);
      } else {
        ++it;
      }
    }
  std::vector<zitem*> again = splitatturns(joinall(chains));
  if (again.size() == 1 && isclosedchain(again.front())) again = halveclosed(again.front(), 3.0f * h + p->spacing + limit);
  splitlongrules(doc, p->min, p->max, &again);
  for (zitem*& c : again) dropshort(&c, m - kTol);
  for (zitem* c : again)
    if (c != nullptr) chains->push_back(c);
}

// The chain clipped by the band of the half width about the other chain,
// keeping the pieces at least the length long.
zitem* clipclear(const zitem* chain, const zitem* other, float halfwidth, float keep) {
  zitem* band = icopyitemlist_impl(other, nullptr);
  outlinechain(&band, halfwidth);
  clearmsg();
  zitem* c = icopyitemlist_impl(chain, nullptr);
  if (band != nullptr) clipitems(band, nullptr, false, false, 0, &c);
  clearmsg();
  idelitemlist_impl(&band);
  dropshort(&c, keep);
  return c;
}

// Neighbouring chains kept apart: near ends of equal single items merged,
// chains nearer than d clipped clear of each other.
void keepapart(std::vector<zitem*>* chains, float h, float d, float min) {
  const size_t n = chains->size();
  for (size_t i = 0; i + 1 < n || (n > 2 && i + 1 == n); ++i) {
    const size_t j = (i + 1) % n;
    zitem*& a = (*chains)[i];
    zitem*& b = (*chains)[j];
    if (a == nullptr || b == nullptr || i == j) continue;
    const float gap = dist(endof(lastof(a)), startof(b));
    if (j == 0 && gap > kTol) continue;  // the last and the first only where they meet
    const float la = listlength(a), lb = listlength(b);
    if (gap < 2.0f * h - kTol && a->next == nullptr && b->next == nullptr && std::fabs(la - lb) <= kTol &&
        idistfromlines_impl(startof(b), a) <= gap + kTol && idistfromlines_impl(endof(a), b) <= gap + kTol) {
      // Two equal rules lying side by side become one along their middle.
      const zcoord_tag s{(startof(a).x + endof(b).x) * 0.5f, (startof(a).y + endof(b).y) * 0.5f};
      const zcoord_tag e{(endof(a).x + startof(b).x) * 0.5f, (endof(a).y + startof(b).y) * 0.5f};
      makegeomline(&s, &e, &asline(a)->geom);
      idelitemlist_impl(&b);
      continue;
    }
    if (gap >= d) continue;
    zitem* ca = clipclear(a, b, d, min - kTol);
    zitem* cb = clipclear(b, a, d, min - kTol);
    const bool shorta = listlength(ca) < min, shortb = listlength(cb) < min;
    if (shorta != shortb) {
      idelitemlist_impl(shorta ? &a : &b);
    } else if (shorta) {
      idelitemlist_impl(la < lb ? &a : &b);
    } else if (std::fabs(la - lb) <= kTol && gap <= kTol && dist(endof(lastof(b)), startof(a)) <= kTol) {
      // Two equal chains closing a loop: both give way at their starts.
      for (zitem* c : {a, b}) {
        zitem* rest = nullptr;
        zcoord_tag cut{};
        if (listlength(c) > d) {
          pointalongchain(c, d, &cut);
          zitem* head = icopyitemlist_impl(c, nullptr);
          rest = cutchainatpoint(cut, &head);
          clearmsg();
          idelitemlist_impl(&head);
        }
        if (c == a) {
          idelitemlist_impl(&a);
          a = rest;
        } else {
          idelitemlist_impl(&b);
          b = rest;
        }
      }
    } else if (la >= lb) {
      idelitemlist_impl(&a);
      a = ca;
      ca = nullptr;
    } else {
      idelitemlist_impl(&b);
      b = cb;
      cb = nullptr;
    }
    idelitemlist_impl(&ca);
    idelitemlist_impl(&cb);
  }
  chains->erase(std::remove(chains->begin(), chains->end(), nullptr), chains->end());
}

// Cross rules reach out to the sheet's edges: a chain end within f of the
// sheet's right, else left, else top edge goes onto it.
void snaptosheet(zdoc_tag* doc, float f, std::vector<zitem*>* chains) {
  zsize_tag sheet{};
  if (getsheetrect(doc, &sheet) == 0 || isextentempty(&sheet)) {
    clearmsg();
    return;
  }
  auto snap = [&](zcoord_tag p) {
    if (std::fabs(p.x - sheet.xmax) < f) p.x = sheet.xmax;
    else if (std::fabs(p.x - sheet.xmin) < f) p.x = sheet.xmin;
    else if (std::fabs(p.y - sheet.ymax) < f) p.y = sheet.ymax;
    return p;
  };
  for (zitem* c : *chains) {
    if (c == nullptr || !straight(c)) continue;
    zgeomline& g = asline(c)->geom;
    const zcoord_tag s = snap({g.startx, g.starty});
    g.startx = s.x;
    g.starty = s.y;
    calcgeomlength(&g);
    zitem* last = lastof(c);
    if (!straight(last)) continue;
    zgeomline& k = asline(last)->geom;
    const zcoord_tag e = snap({k.endx, k.endy});
    k.endx = e.x;
    k.endy = e.y;
    calcgeomlength(&k);
  }
}

// The chain's arcs replaced by line pieces that stay within c of them:
// chords on the arc for a convex arc, tangents for a concave one; never so
// many that a piece comes out shorter than the least length.
void arcstosegments(float c, float least, zitem** chain) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  while (*chain != nullptr) {
    zitem* it = *chain;
    *chain = it->next;
    it->next = nullptr;
    const zgeomline g = asline(it)->geom;
    if (it->type != ITEM_LINE || !(g.radius > c) || std::fabs(g.sweep) < 1e-6f) {
      appenditemtail(it, &out, &tail);
      continue;
    }
    const bool convex = g.sweep > 0.0f;
    const float x = convex ? (g.radius - c) / g.radius : g.radius / (g.radius + c);
    const float step = 2.0f * std::acos(std::clamp(x, -1.0f, 1.0f));
    int pieces = step > 1e-6f ? static_cast<int>(std::fabs(g.sweep) / step + 0.998f) : 1;
    // No more pieces than keep each at least the shortest rule, which the
    // regrouping would drop.
    if (least > kTol)
      pieces = std::min(pieces, static_cast<int>(std::fabs(g.sweep) * g.radius / (least + kTol)));
    pieces = std::clamp(pieces, 1, 10000);
    const float half = 0.5f * std::fabs(g.sweep) / static_cast<float>(pieces);
    const float r = convex ? g.radius : g.radius / std::cos(half);
    const float a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
    const float da = g.sweep / static_cast<float>(pieces);
    zcoord_tag prev{g.startx, g.starty};
    for (int k = 1; k <= pieces; ++k) {
      zcoord_tag next{g.endx, g.endy};
      if (!convex) {
        // Tangent pieces: corners on the grown circle between the ends.
        const float a = a0 + da * (static_cast<float>(k) - 0.5f);
        const zcoord_tag corner{g.centrex + r * std::cos(a), g.centrey + r * std::sin(a)};
        zlineitem* l = newlineitem(&prev, &corner);
        l->typecode = asline(it)->typecode;
        l->pointage = asline(it)->pointage;
        appenditemtail(l, &out, &tail);
        prev = corner;
        if (k < pieces) {
          const float b = a0 + da * static_cast<float>(k);
          next = {g.centrex + g.radius * std::cos(b), g.centrey + g.radius * std::sin(b)};
        }
      } else if (k < pieces) {
        const float b = a0 + da * static_cast<float>(k);
        next = {g.centrex + r * std::cos(b), g.centrey + r * std::sin(b)};
      }
      if (!convex && k < pieces) continue;  // the tangent corner path runs on
      zlineitem* l = newlineitem(&prev, &next);
      l->typecode = asline(it)->typecode;
      l->pointage = asline(it)->pointage;
      appenditemtail(l, &out, &tail);
      prev = next;
    }
    idelitemlist_impl(&it);
  }
  *chain = out;
}

// Small loops of the chain cut short: where the line of an item and that
// of a later item within 8 c of running length cross, needing at most three
// times each item's length of extension, and the items between stay within
// c of the crossing, those items go and the two meet there (the crossing
// needing the least extension first). True when anything was cut.
// Where the rules may go at clearance c: the region inset by c, its tree
// for point tests, and the other chains a crossing keeps d from.
struct clearroom {
  zdoc_tag* doc = nullptr;
  const zitem* region = nullptr;
  zitem* inset = nullptr;
  zitem* edges = nullptr;  // the region's sides less its construction ones
  zitemtree* tree = nullptr;
  zitemtree* regiontree = nullptr;
  const std::vector<zitem*>* chains = nullptr;
  const zitem* self = nullptr;
  float d = 0.0f;
};

bool insideroom(const clearroom& r, zcoord_tag p) {
  return r.tree != nullptr && pointinloop(&p, r.tree, kTol) < 2;
}

// A straight piece added to meet a crossing stays clear: both its ends at
// least c from the region's edge and its length kept inside the inset.
bool connectorfits(const clearroom& r, float c, zcoord_tag a, zcoord_tag b) {
  if (r.inset == nullptr || r.region == nullptr) return true;
  if (dist(a, b) <= kTol) return true;
  if (r.edges != nullptr &&
      (idistfromlines_impl(a, r.edges) < c - kTol || idistfromlines_impl(b, r.edges) < c - kTol))
    return false;
  zitem* piece = newlineitem(&a, &b);
  const float length = dist(a, b);
  clipitems(r.inset, nullptr, true, false, 0, &piece);
  clearmsg();
  const float kept = listlength(piece);
  idelitemlist_impl(&piece);
  return kept > length - 0.01f;
}

// The crossing keeps d from every other chain.
bool clearofothers(const clearroom& r, zcoord_tag x) {
  if (r.chains == nullptr || !(r.d > kTol)) return true;
  for (const zitem* other : *r.chains)
    if (other != nullptr && other != r.self && idistfromlines_impl(x, other) < r.d) return false;
  return true;
}

bool cutloops(float c, const clearroom& room, zitem** chain) {
  std::vector<zitem*> items;
  for (zitem* it = *chain; it != nullptr; it = it->next) {
    if (!straight(it)) return false;
    items.push_back(it);
  }
  const size_t n = items.size();
  // On a closed chain a loop may take in its start: the later items are
  // looked for past its end, round to the item before.
  const bool closed = n >= 4 && dist(startof(items.front()), endof(items.back())) <= kTol;
  for (size_t i = 0; closed ? i < n : i + 2 < n; ++i) {
    const zcoord_tag a0 = startof(items[i]), a1 = endof(items[i]);
    const float la = dist(a0, a1);
    if (la < kTol) continue;
    float best = 1e30f;
    size_t bestj = 0;
    zcoord_tag at{};
    float run = 0.0f;
    const size_t last = closed ? i + n - 1 : n;
    for (size_t j = i + 2; j < last && run <= 8.0f * c; ++j) {
      run += itemlength(items[(j - 1) % n]);
      const zitem* bj = items[j % n];
      const zcoord_tag b0 = startof(bj), b1 = endof(bj);
      const float lb = dist(b0, b1);
      if (lb < kTol) continue;
      const float rx = a1.x - a0.x, ry = a1.y - a0.y, sx = b1.x - b0.x, sy = b1.y - b0.y;
      const float den = rx * sy - ry * sx;
      if (std::fabs(den) < 1e-6f * la * lb) continue;
      const float t = ((b0.x - a0.x) * sy - (b0.y - a0.y) * sx) / den;  // along a, in lengths of a
      const float u = ((b0.x - a0.x) * ry - (b0.y - a0.y) * rx) / den;  // along b
      const float exta = (t - 1.0f) * la, extb = -u * lb;
      if (t * la < kTol || u * lb > lb - kTol || exta > 3.0f * la || extb > 3.0f * lb) continue;
      const zcoord_tag x{a0.x + rx * t, a0.y + ry * t};
      bool close = true;
      for (size_t k = i + 1; k < j && close; ++k)
        close = dist(startof(items[k % n]), x) <= c && dist(endof(items[k % n]), x) <= c;
      const float need = std::max(exta, 0.0f) + std::max(extb, 0.0f);
      if (!close || !(need < best) || !clearofothers(room, x)) continue;
      if (exta > 0.0f && !connectorfits(room, c, a1, x)) continue;
      if (extb > 0.0f && !connectorfits(room, c, x, b0)) continue;
      {
        best = need;
        bestj = j;
        at = x;
      }
    }
    if (bestj == 0) continue;
    zitem* b = items[bestj % n];
    makegeomline(&a0, &at, &asline(items[i])->geom);
    const zcoord_tag b1 = endof(b);
    makegeomline(&at, &b1, &asline(b)->geom);
    for (size_t k = i + 1; k < bestj; ++k) {
      items[k % n]->next = nullptr;
      idelitemlist_impl(&items[k % n]);
    }
    if (bestj < n) {
      items[i]->next = b;
    } else {
      // The cut took the start away: the chain now starts where it closes.
      items[i]->next = nullptr;
      *chain = b;
    }
    return true;
  }
  return false;
}

// Inner items shorter than u are taken out where the lines of the items
// either side cross within 1.5 u of them at a point inside the room, the
// two then meeting there. True when anything changed.
bool mergeshortitems(const clearroom& room, float u, zitem** chain) {
  for (zitem* a = *chain; a != nullptr && a->next != nullptr && a->next->next != nullptr; a = a->next) {
    zitem* s = a->next;
    zitem* b = s->next;
    if (itemlength(s) >= u || !straight(a) || !straight(s) || !straight(b)) continue;
    const zcoord_tag a0 = startof(a), a1 = endof(a), b0 = startof(b), b1 = endof(b);
    const float rx = a1.x - a0.x, ry = a1.y - a0.y, sx = b1.x - b0.x, sy = b1.y - b0.y;
    const float den = rx * sy - ry * sx;
    const float la = dist(a0, a1), lb = dist(b0, b1);
    if (la < kTol || lb < kTol || std::fabs(den) < 1e-6f * la * lb) continue;
    const float t = ((b0.x - a0.x) * sy - (b0.y - a0.y) * sx) / den;
    const float w = ((b0.x - a0.x) * ry - (b0.y - a0.y) * rx) / den;
    // The joint must leave both neighbours running their own way.
    if (t * la < kTol || w * lb > lb - kTol) continue;
    const zcoord_tag x{a0.x + rx * t, a0.y + ry * t};
    const zcoord_tag mid{(startof(s).x + endof(s).x) * 0.5f, (startof(s).y + endof(s).y) * 0.5f};
    if (dist(x, mid) > 1.5f * u || !insideroom(room, x) || !clearofothers(room, x)) continue;
    makegeomline(&a0, &x, &asline(a)->geom);
    makegeomline(&x, &b1, &asline(b)->geom);
    a->next = b;
    s->next = nullptr;
    idelitemlist_impl(&s);
    return true;
  }
  return false;
}

// A short end item and its neighbour become one straight item from the
// neighbour's far end when that line stays inside the region.
void pullends(const clearroom& room, float u, zitem** chain) {
  auto inregion = [&](zcoord_tag p, zcoord_tag q) {
    if (room.regiontree == nullptr) return false;
    zitem* piece = newlineitem(&p, &q);
    const float length = dist(p, q);
    zitem* loop = icopyitemlist_impl(room.region, nullptr);
    if (calcchainarea(loop) < 0.0f) reverseitemlist(&loop);
    clipitems(loop, nullptr, true, false, 0, &piece);
    clearmsg();
    idelitemlist_impl(&loop);
    const float kept = listlength(piece);
    idelitemlist_impl(&piece);
    return kept > length - 0.01f;
  };
  // The first item.
  if (*chain != nullptr && (*chain)->next != nullptr) {
    zitem* e = *chain;
    zitem* n = e->next;
    if (itemlength(e) < u && straight(e) && straight(n) && inregion(startof(e), endof(n))) {
      const zcoord_tag p = startof(e), q = endof(n);
      makegeomline(&p, &q, &asline(n)->geom);
      e->next = nullptr;
      idelitemlist_impl(&e);
      *chain = n;
    }
  }
  // The last item.
  if (*chain != nullptr && (*chain)->next != nullptr) {
    zitem* n = *chain;
    while (n->next->next != nullptr) n = n->next;
    zitem* e = n->next;
    if (itemlength(e) < u && straight(e) && straight(n) && inregion(startof(n), endof(e))) {
      const zcoord_tag p = startof(n), q = endof(e);
      makegeomline(&p, &q, &asline(n)->geom);
      n->next = nullptr;
      idelitemlist_impl(&e);
    }
  }
}

}  // namespace

// The chain kept clear of the region's edge and of the other chains at
// clearance c: arcs as straight pieces, small loops cut short, short items
// merged into their neighbours and short ends pulled in line.
void clearrulepath(zdoc_tag* doc, const zitem* region, const std::vector<zitem*>& chains, float d, float m, float c,
                   zitem** chain) {
  if (c < kTol || chain == nullptr || *chain == nullptr) return;
  arcstosegments(c, m, chain);
  clearroom room;
  room.doc = doc;
  room.region = region;
  room.chains = &chains;
  room.self = *chain;
  room.d = d;
  if (region != nullptr) {
    zitem* loop = icopyitemlist_impl(region, nullptr);
    zitem* tail = nullptr;
    for (zitem* it = loop; it != nullptr; it = it->next)
      if (!(it->type == ITEM_LINE && asline(it)->typecode == 14)) appenditemtail(icopyitem_impl(it), &room.edges, &tail);
    if (calcchainarea(loop) < 0.0f) reverseitemlist(&loop);
    room.inset = offsetchaincopy(-c, 0, 0, loop);
    clearmsg();
    if (room.inset != nullptr) treeadditems(doc, icopyitemlist_impl(room.inset, nullptr), 0, &room.tree);
    treeadditems(doc, loop, 0, &room.regiontree);
    clearmsg();
  }
  // Each cut takes an item away, so the cuts are bounded by the count.
  for (int cuts = countlist(*chain); cuts > 0 && cutloops(c, room, chain); --cuts) room.self = *chain;
  dropshort(chain, kTol);
  const float insetlength = listlength(room.inset), regionlength = region != nullptr ? listlength(region) : 0.0f;
  const float u = insetlength >= 0.5f * regionlength && regionlength > 0.0f ? 2.5f * c : c;
  for (int merges = countlist(*chain); merges > 0 && mergeshortitems(room, u, chain); --merges) room.self = *chain;
  pullends(room, u, chain);
  mergeandclose(chain, 0.05f, 0);
  clearmsg();
  idelitemlist_impl(&room.inset);
  idelitemlist_impl(&room.edges);
  if (room.tree != nullptr) ideletetree_impl(&room.tree);
  if (room.regiontree != nullptr) ideletetree_impl(&room.regiontree);
  clearmsg();
}

namespace {

// A named profile that is rebuilt at each length: the worksheet it is
// rebuilt from (opened here when the settings do not hold it open) and the
// law its lengths keep.
struct stretchingprofile {
  zdoc_tag* worksheet = nullptr;
  bool opened = false;
  zrulekind law{};
};

stretchingprofile openstretchingprofile(zdoc_tag* doc, const zruleparams* params) {
  stretchingprofile p;
  if (params->defaultprofile != 0) return p;
  p.worksheet = params->worksheet;
  if (p.worksheet == nullptr) {
    if (params->profile.worksheet[0] == '\0') return p;
    zdoc_tag* ws = openworksheetdoc(params->profile.worksheet, nullptr);
    clearmsg();
    if (ws == nullptr) return p;
    copyworksheettypes(doc, ws);
    if (!worksheetstretches(ws, params->minl, nullptr)) {
      closeworksheetdoc(ws);
      return p;
    }
    p.worksheet = ws;
    p.opened = true;
  }
  // The placed elements' rule types are merged into the document's table.
  deftypesrecord(doc);
  clearmsg();
  p.law.variable = 1;
  p.law.minlength = params->minl;
  p.law.step = params->profile.step;
  // The first rule kind's length law holds for the profile when it gives
  // a least length.
  if (stripvars::real(doc, "MSTRP.AUTO.RULE.R1.MINL") > 0.0f) {
    p.law.minlength = stripvars::length(doc, "MSTRP.AUTO.RULE.R1.MINL");
    p.law.step = stripvars::length(doc, "MSTRP.AUTO.RULE.R1.INC");
  }
  clearmsg();
  return p;
}

void closestretchingprofile(stretchingprofile* p) {
  if (p->opened) closeworksheetdoc(p->worksheet);
  p->worksheet = nullptr;
  p->opened = false;
}

// The end touches a rule of the others (within the tolerance).
bool runsinto(zcoord_tag end, const zitem* rules) {
  return rules != nullptr && idistfromlines_impl(end, rules) <= kTol;
}

// The profile's element laid along the chain's longest item, at the length
// the law gives that item: against the item's end when its start runs into
// another rule, against its start when its end does, else on its middle.
// The element's items at the origin and its placing transform; none when
// the chain has no item of length.
zitem* elementalongchain(const zruleparams* params, const stretchingprofile& profile, const zitem* chain,
                         const zitem* others, ztransform_tag* placement) {
  const zitem* longest = nullptr;
  for (const zitem* it = chain; it != nullptr; it = it->next)
    if (longest == nullptr || itemlength(it) > itemlength(longest)) longest = it;
  if (longest == nullptr) return nullptr;
  const zcoord_tag a = startof(longest), b = endof(longest);
  const float span = dist(a, b);
  if (!(span > kTol)) return nullptr;
  const float length = rulelength(&profile.law, itemlength(longest));
  zruleparams rebuilt = *params;
  rebuilt.worksheet = profile.worksheet;
  zitem* element = ruleprofileshape(&rebuilt, length);
  clearmsg();
  if (element == nullptr) return nullptr;
  // The rule's own reach along the axis sets where it stands; an element
  // without rule items stands by its outline less its half height.
  zsize_tag e{};
  zitem* rules = icopyitemlist_impl(element, nullptr);
  zitem* outline = extractitemsbyrule(kRuleElementOutline, &rules);
  itemlistextent(rules, &e);
  idelitemlist_impl(&rules);
  idelitemlist_impl(&outline);
  if (isextentempty(&e)) {
    itemlistextent(element, &e);
    e.xmin += params->profile.halfheight;
    e.xmax -= params->profile.halfheight;
  }
  const bool startblocked = runsinto(a, others), endblocked = runsinto(b, others);
  float shift = 0.5f * span - 0.5f * (e.xmin + e.xmax);
  if (startblocked && !endblocked)
    shift = span - e.xmax;
  else if (endblocked && !startblocked)
    shift = -e.xmin;
  const zcoord_tag dir{(b.x - a.x) / span, (b.y - a.y) / span};
  const ztransform_tag along{shift, 0, 1, 0, 0, 1};
  const ztransform_tag turn{a.x, a.y, dir.x, -dir.y, dir.y, dir.x};
  *placement = composedtrans(along, turn);
  return element;
}

}  // namespace

int rulesalongchains(zdoc_tag* doc, zbritune* britune, bool togutter, const zruleparams* params, const zitem* region,
                     std::vector<zitem*>* chains) {
  int made = 0;
  for (zitem*& c : *chains) {
    if (c == nullptr) continue;
    bridgegaps(doc, region, c);
    for (zitem* it = c; it != nullptr; it = it->next)
      if (it->type == ITEM_LINE) {
        asline(it)->typecode = kRuleMaleRule;
        asline(it)->pointage = static_cast<int16_t>(params->pointage);
      }
    zitem* items = c;
    c = nullptr;
    if (zitemtree* s = addmaleelement(doc, false, britune, togutter, items, nullptr, nullptr, nullptr)) {
      undorecordnode(doc, s);
      ++made;
    }
  }
  chains->clear();
  clearmsg();
  return made;
}

int rulesalongpath(zdoc_tag* doc, zbritune* britune, bool crossrules, const zruleparams* params, const zitem* region,
                   const zitem* path) {
  const float h = params->profile.halfheight;
  const float d = std::max(params->spacing, 0.25f * h);
  const float m = params->minl > 0.0f ? params->minl : std::max(0.25f * params->min, h);
  // The path without construction sides, gaps bridged, merged, and
  // stretches side by side trimmed to the spacing.
  zitem* work = nullptr;
  zitem* tail = nullptr;
  for (const zitem* it = path; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE && asline(const_cast<zitem*>(it))->typecode != 14)
      appenditemtail(icopyitem_impl(it), &work, &tail);
  if (work == nullptr) return 0;
  bridgegaps(doc, region, work);
  mergeandclose(&work, 0.01f, 0);
  clearmsg();
  if (params->spacing > kTol) {
    std::vector<seg> lines;
    for (const zitem* it = work; it != nullptr; it = it->next)
      if (straight(it)) lines.push_back({startof(it), endof(it)});
    // Each trim takes one item apart; the bound keeps it finite whatever
    // the path.
    const size_t before = lines.size();
    bool trimmed = false;
    for (size_t round = 0; round < 4 * before + 4 && trimparallel(&lines, params->spacing); ++round) trimmed = true;
    if (trimmed) {
      // The straight items are replaced by what is left of them, in order.
      zitem* kept = nullptr;
      zitem* kt = nullptr;
      for (zitem* it = work; it != nullptr; it = it->next)
        if (!straight(it)) appenditemtail(icopyitem_impl(it), &kept, &kt);
      zitem* out = nullptr;
      zitem* ot = nullptr;
      for (const seg& s : lines) {
        zlineitem* l = newlineitem(&s.a, &s.b);
        appenditemtail(l, &out, &ot);
      }
      iappitemlist_impl(kept, &out);
      idelitemlist_impl(&work);
      work = out;
      mergeandclose(&work, 0.01f, 0);
      clearmsg();
    }
  }
  for (zitem* it = work; it != nullptr; it = it->next) {
    asline(it)->typecode = kRuleMaleRule;
    asline(it)->pointage = static_cast<int16_t>(params->pointage);
  }
  // Rules need a least length of each item.
  if (!crossrules) dropshort(&work, m - kTol);
  // Chains at sharp turns.
  std::vector<zitem*> chains = splitatturns(work);
  // Tight arcs well inside a long chain are cut out.
  const float reach = params->min + params->spacing + 2.0f * m;
  std::vector<zitem*> cut;
  for (zitem* c : chains) {
    const float total = listlength(c);
    float run = 0.0f, done = 0.0f;
    for (zitem** link = &c; *link != nullptr;) {
      zitem* it = *link;
      const float len = itemlength(it);
      const bool tight = it->type == ITEM_LINE && asline(it)->geom.radius > 0.0f && asline(it)->geom.radius < h;
      if (tight && run > reach && total - done - len > reach) {
        *link = it->next;
        it->next = nullptr;
        idelitemlist_impl(&it);
        done += len;
        run = 0.0f;
        continue;
      }
      run += len;
      done += len;
      link = &it->next;
    }
    cut.push_back(c);
  }
  chains = splitatturns(joinall(&cut));
  // Cross rules reach out to the sheet.
  if (crossrules) {
    const float f = (params->aoff > 0.0f ? params->aoff + h : h) + kTol;
    snaptosheet(doc, f, &chains);
  }
  // Long chains split.
  splitlongrules(doc, params->min, params->max, &chains);
  // Kept clear of the region edge in growing steps: the inset the path
  // came from holds the clearance; the chains' arcs become straight pieces
  // within it.
  const float room = params->roff - h;
  for (const float f : {0.2f, 0.4f, 1.0f}) {
    if (f * room < kTol) break;
    for (zitem*& c : chains) clearrulepath(doc, region, chains, d, m, f * room, &c);
  }
  // Regrouped, kept apart, regrouped once more.
  regroup(doc, &chains, 0.0f, params, h, m);
  keepapart(&chains, h, d, params->min);
  regroup(doc, &chains, m, params, h, m);
  // What is long enough becomes a rule.
  for (zitem*& c : chains) {
    dropshortends(&c, m);
    if (c != nullptr && listlength(c) < m - kTol) idelitemlist_impl(&c);
  }
  chains.erase(std::remove(chains.begin(), chains.end(), nullptr), chains.end());
  // A profile rebuilt at each length takes the place of each chain; one
  // that is not keeps the chains as plain rules.
  stretchingprofile profile = openstretchingprofile(doc, params);
  std::vector<zitem*> elements(chains.size(), nullptr);
  std::vector<ztransform_tag> placements(chains.size());
  if (profile.worksheet != nullptr) {
    zitem* board = sectiontreelines(pathnode(doc, ":MSTRIP"));
    clearmsg();
    zitem* boardrules = extractitemsbyrule(kRuleMaleRule, &board);
    idelitemlist_impl(&board);
    for (size_t i = 0; i < chains.size(); ++i) {
      zitem* others = icopyitemlist_impl(boardrules, nullptr);
      for (size_t j = 0; j < chains.size(); ++j)
        if (j != i) iappitemlist_impl(icopyitemlist_impl(chains[j], nullptr), &others);
      elements[i] = elementalongchain(params, profile, chains[i], others, &placements[i]);
      idelitemlist_impl(&others);
    }
    idelitemlist_impl(&boardrules);
  }
  int made = 0;
  for (size_t i = 0; i < chains.size(); ++i) {
    zitemtree* s = nullptr;
    if (elements[i] != nullptr) {
      idelitemlist_impl(&chains[i]);
      s = addmaleelement(doc, false, britune, crossrules, elements[i], profile.worksheet, params->profile.worksheet,
                         &placements[i]);
      elements[i] = nullptr;
      if (s != nullptr) {
        clearmsg();
        zenviron env{};
        initenviron(doc, s, &env);
        mergeruletypes(profile.worksheet, 0, &env);
      }
    } else {
      s = addmaleelement(doc, false, britune, crossrules, chains[i], nullptr, nullptr, nullptr);
      chains[i] = nullptr;
    }
    if (s != nullptr) {
      undorecordnode(doc, s);
      ++made;
    }
  }
  closestretchingprofile(&profile);
  dropall(&chains);
  clearmsg();
  return made;
}
