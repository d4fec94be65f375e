// Unfolding rubber pieces at their open-outs.
#include "core/mfg/rubberexpand.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/geom/bridgedpieces.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubberedits.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/mfg/rubbervars.h"

namespace {

constexpr float kTol = 0.005f;

using laserpath::codeof;
using laserpath::endof;
using laserpath::startof;

float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }
bool same(zcoord_tag a, zcoord_tag b) { return dist(a, b) <= kTol; }

// The vector only borrows the items, and their next links go stale as soon as it is reordered.
// tolist must relink them before they are used as a list again.
std::vector<zitem*> tovector(zitem* list) {
  std::vector<zitem*> v;
  for (zitem* it = list; it != nullptr; it = it->next) v.push_back(it);
  return v;
}
zitem* tolist(const std::vector<zitem*>& v) {
  zitem* head = nullptr;
  for (size_t k = v.size(); k-- > 0;) {
    v[k]->next = head;
    head = v[k];
  }
  return head;
}

void transformlist(zitem* list, const ztransform_tag& t) {
  for (zitem* it = list; it != nullptr; it = it->next) itranspitem_impl(&t, it);
}

// Each line is copied, turned and measured on its own, so the list itself does not move. Items
// other than lines are ignored, and a list without lines has height 0.
float heightat(const zitem* list, float angle) {
  ztransform_tag r;
  rottransf(angle, &r);
  float lo = 1e30f, hi = -1e30f;
  for (const zitem* it = list; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    zitem* c = icopyitem_impl(it);
    c->next = nullptr;
    itranspitem_impl(&r, c);
    zsize_tag e;
    itemlistextent(c, &e);
    lo = std::min(lo, e.ymin);
    hi = std::max(hi, e.ymax);
    ideleteitem_impl(&c);
  }
  return hi >= lo ? hi - lo : 0.0f;
}

zcoord_tag mid(const zitem* it) {
  zcoord_tag m{};
  igetmidpt_impl(it, &m);
  return m;
}

// This is the centre of the extent, not the centre of area.
zcoord_tag centreof(const zitem* list) {
  zsize_tag e;
  itemlistextent(list, &e);
  return {(e.xmin + e.xmax) / 2, (e.ymin + e.ymax) / 2};
}

// Code 14 marks the straight lines that the unfolding adds on both sides of a cut; they act as the
// hinges when the parts are laid out.
bool isjoint(const zitem* it) { return it->type == ITEM_LINE && codeof(it) == 14; }

zitem* newstraight(zcoord_tag a, zcoord_tag b, int code) {
  zlineitem* l = newlineitem(&a, &b);
  l->typecode = static_cast<int16_t>(code);
  l->next = nullptr;
  return l;
}

// The chain's items and, at the point, the item holding it split there so
// that the point becomes an item boundary; the index of the item that
// starts at the point.
size_t splitat(std::vector<zitem*>& v, zcoord_tag p) {
  size_t best = 0;
  float bd = 1e30f, bt = 0;
  for (size_t k = 0; k < v.size(); ++k) {
    if (v[k]->type != ITEM_LINE) continue;
    // The point is already a boundary, so nothing is split and the vector keeps its size.
    if (same(startof(v[k]), p)) return k;
    const zgeomline& g = asline(v[k])->geom;
    if (g.radius > 0 && g.sweep != 0) continue;  // arcs are split at their ends only
    const float dx = g.endx - g.startx, dy = g.endy - g.starty;
    const float l2 = dx * dx + dy * dy;
    if (l2 <= 0) continue;
    // The nearest point on the line as a fraction of its length, held between its ends.
    const float t = std::clamp(((p.x - g.startx) * dx + (p.y - g.starty) * dy) / l2, 0.0f, 1.0f);
    const float d = dist(p, {g.startx + t * dx, g.starty + t * dy});
    if (d < bd) {
      bd = d;
      best = k;
      bt = t;
    }
  }
  // The nearest place is an item's start, or no straight line was found and index 0 stands.
  if (bt <= 0.0f) return best;
  // The nearest place is an item's end, so the following item starts there; behind the last comes
  // the first.
  if (bt >= 1.0f) return (best + 1) % v.size();
  zitem* a = v[best];
  zitem* b = icopyitem_impl(a);
  const zgeomline& g = asline(a)->geom;
  // The point is computed before the end is moved, because g refers to the item being shortened. A
  // line from 0 to 10 split at 4 becomes 0 to 4 and 4 to 10, and the second half keeps the code.
  // The vector grows by one, so indexes behind the split shift.
  const zcoord_tag at{g.startx + bt * (g.endx - g.startx), g.starty + bt * (g.endy - g.starty)};
  setitemend(1, &at, a);
  imovestpt_impl(nullptr, &at, b);
  v.insert(v.begin() + static_cast<long>(best) + 1, b);
  return best + 1;
}

}  // namespace

void minheightturn(zitem* list, zcoord_tag pivot, float step, const zcoord_tag* aim, ztransform_tag* used) {
  // The search starts with the direction from pivot to aim turned onto the positive x axis: an aim
  // straight above the pivot starts at -pi/2.
  float base = aim != nullptr ? -std::atan2(aim->y - pivot.y, aim->x - pivot.x) : 0.0f;
  float s = step;
  float besth = heightat(list, base);
  for (int round = 0; round < 10; ++round) {
    float pick = base;
    float ph = 1e30f;
    for (int i = 0; i < 5; ++i) {
      // Five angles are tried, from one step below the base to one above. The middle one is the
      // base itself, so no round ends with a greater height than it began with. A step of 1
      // shrinks by 0.35 per round to about 0.00008 in the tenth.
      const float a = base + static_cast<float>(i - 2) * s / 2;
      const float h = heightat(list, a);
      if (h < ph) {
        ph = h;
        pick = a;
      }
    }
    base = pick;
    besth = ph;
    s *= 0.35f;
  }
  // An item that is nearly level may be laid exactly level.
  {
    zitem* copy = nullptr;
    for (const zitem* it = list; it != nullptr; it = it->next) {
      zitem* c = icopyitem_impl(it);
      c->next = nullptr;
      appenditem(&copy, c);
    }
    ztransform_tag r;
    rottransf(base, &r);
    transformlist(copy, r);
    const zitem* widest = nullptr;
    float g = -1, gv = 0;
    for (const zitem* it = copy; it != nullptr; it = it->next) {
      if (it->type != ITEM_LINE) continue;
      zsize_tag e;
      zitem* one = icopyitem_impl(it);
      one->next = nullptr;
      itemlistextent(one, &e);
      ideleteitem_impl(&one);
      if (e.xmax - e.xmin > g) {
        g = e.xmax - e.xmin;
        gv = e.ymax - e.ymin;
        widest = it;
      }
    }
    // Only the item widest in x is considered, and only while it rises less than 1.4 times its
    // width, about 54 degrees for a straight line.
    if (widest != nullptr && g * 1.4f > gv) {
      zcoord_tag a = startof(widest), b = endof(widest);
      // Ordering the ends from left to right keeps the correction within a quarter turn; otherwise
      // a line running leftwards would turn the piece upside down.
      if (b.x < a.x) std::swap(a, b);
      const float level = base - std::atan2(b.y - a.y, b.x - a.x);
      // Lying level is worth some height: with a best height of 10, anything under 16 is accepted.
      if (heightat(list, level) < 1.6f * besth) base = level;
    }
    idelitemlist_impl(&copy);
  }
  ztransform_tag t;
  rottransf(base, &t);
  zcoord_tag moved{};
  transpoint(pivot.x, pivot.y, &t, &moved);
  // The rotation is about the origin, so the shift it gave the pivot is taken back and the pivot
  // stays where it was.
  t.tx += pivot.x - moved.x;
  t.ty += pivot.y - moved.y;
  transformlist(list, t);
  if (used != nullptr) *used = t;
}

void reinsertopenouts(zitem** loop, zitem** openouts) {
  if (loop == nullptr || openouts == nullptr) return;
  std::vector<zitem*> v = tovector(*loop);
  // The open-outs are taken over entirely: each is either placed in the loop or freed, and the
  // caller's list is left empty.
  std::vector<zitem*> outs = tovector(*openouts);
  *openouts = nullptr;
  std::vector<zitem*> placed(v.size(), nullptr);
  for (zitem* o : outs) {
    o->next = nullptr;
    size_t at = v.size();
    // The scan does not stop at a match, so the last item ending at the open-out's start is used.
    for (size_t k = 0; k < v.size(); ++k)
      if (same(endof(v[k]), startof(o))) at = k;
    if (at == v.size()) {
      ideleteitem_impl(&o);
      continue;
    }
    if (placed[at] != nullptr) ideleteitem_impl(&placed[at]);  // the last one there wins
    placed[at] = o;
  }
  std::vector<zitem*> out;
  for (size_t k = 0; k < v.size(); ++k) {
    out.push_back(v[k]);
    if (placed[k] != nullptr) {
      // Going out and coming back along the same line returns to the point the loop left, so the
      // following item still joins on.
      zitem* back = icopyitem_impl(placed[k]);
      back->next = nullptr;
      reverseitem(back);
      out.push_back(placed[k]);
      out.push_back(back);
    }
  }
  *loop = tolist(out);
}

bool closeloopgap(zholesec* loop, zitem** openouts) {
  if (loop == nullptr || loop->items == nullptr) return false;
  std::vector<zitem*> v = tovector(loop->items);
  const size_t n = v.size();
  // The cut appends its line last, so a loop that does not end in a code 14 line has nothing to
  // close.
  if (n < 3 || !isjoint(v.back())) return false;
  const zitem* closing = v.back();  // the line the cut has just added
  auto isslit = [](const zitem* it) {
    if (it->type != ITEM_LINE || codeof(it) != 221) return false;
    const zgeomline& g = asline(it)->geom;
    return !(g.radius > 0 && g.sweep != 0);
  };
  // The slit runs from the closing line's tip: either the loop leaves the
  // closing line along it, or it reaches the closing line along it.
  size_t at = n;
  zcoord_tag tip{};
  if (isslit(v[0]) && same(startof(v[0]), endof(closing))) {
    at = 0;
    tip = startof(v[0]);
  } else if (isslit(v[n - 2]) && same(endof(v[n - 2]), startof(closing))) {
    at = n - 2;
    tip = endof(v[n - 2]);
  }
  if (at == n) return false;
  zitem* slit = v[at];
  // The slit's ends and its neighbours' ends are read before it is removed, as they are still
  // needed to bridge the gap and to find its open-out.
  const zcoord_tag s0 = startof(slit), s1 = endof(slit);
  // The gap the slit leaves runs from the item before it to the item after.
  const zcoord_tag from = endof(v[(at + n - 1) % n]);
  const zcoord_tag to = startof(v[(at + 1) % n]);
  v.erase(v.begin() + static_cast<long>(at));
  slit->next = nullptr;
  ideleteitem_impl(&slit);
  size_t near = 0;
  float nd = 1e30f;
  // The removal may have shifted the indexes, so the item that ends at the gap is looked up again.
  for (size_t k = 0; k < v.size(); ++k)
    if (dist(endof(v[k]), from) < nd) {
      nd = dist(endof(v[k]), from);
      near = k;
    }
  v.insert(v.begin() + static_cast<long>(near) + 1, newstraight(from, to, 221));
  loop->items = tolist(v);
  // The open-out this slit came from is used up.
  bool taken = false;
  for (zitem** link = openouts; link != nullptr && *link != nullptr; link = &(*link)->next) {
    zitem* o = *link;
    // The open-out may run either way along the slit, but its end must be the tip.
    const zcoord_tag o0 = startof(o), o1 = endof(o);
    if (!same(o1, tip)) continue;
    if (!((same(o0, s0) && same(o1, s1)) || (same(o0, s1) && same(o1, s0)))) continue;
    *link = o->next;
    o->next = nullptr;
    ideleteitem_impl(&o);
    taken = true;
    break;
  }
  // True tells the caller that an open-out has been freed, so a pointer it holds into that list
  // may be dead.
  return taken;
}

zitem* iexpandRubberOutline_impl(zdoc_tag* doc, zitemtree* piece, int* changed) {
  if (changed != nullptr) *changed = 0;
  if (piece == nullptr) return nullptr;
  // Copies of the outline's own items: the tree's items stay where they are.
  zitem* held = nullptr;
  gettreeitems(piece, &held);
  zitem* items = nullptr;
  for (const zitem* it = held; it != nullptr; it = it->next) {
    // Only lines and arcs enter the outline; other item types do not appear in the result.
    if (it->type != ITEM_LINE) continue;
    zitem* c = icopyitem_impl(it);
    c->next = nullptr;
    appenditem(&items, c);
  }
  zitem* openouts = extractdoublesplits(&items);
  bool flat = false;
  if (openouts != nullptr && items != nullptr) {
    // A rubber edge closed round a closed inner outline is a ring: it is
    // never cut.
    std::vector<zitem*> v = tovector(items);
    size_t firstedge = v.size();
    for (size_t k = 0; k < v.size(); ++k)
      if (codeof(v[k]) == 220) {
        firstedge = k;
        break;
      }
    bool tail = firstedge < v.size();
    // From the first code 220 item on, every item must have that code; a later item of another
    // code rules out a closed edge run at the end.
    for (size_t k = firstedge; k < v.size() && tail; ++k) tail = codeof(v[k]) == 220;
    auto closedrun = [&](size_t from, size_t to) {
      if (from >= to) return false;
      for (size_t k = from; k + 1 < to; ++k)
        if (!same(endof(v[k]), startof(v[k + 1]))) return false;
      return same(endof(v[to - 1]), startof(v[from]));
    };
    if (tail && closedrun(firstedge, v.size()) && closedrun(0, firstedge)) {
      // Without open-outs nothing is cut, and the outline goes on to the turning step further
      // down.
      idelitemlist_impl(&openouts);
    } else {
      if (tail && firstedge > 0 && closedrun(firstedge, v.size())) {
        // A ring round an open outline: its rubber edge is opened across
        // from where the other items start, and follows them from there.
        const zcoord_tag p0 = startof(v[0]);
        size_t best = firstedge;
        bool toend = false;
        float bd = 1e30f;
        for (size_t k = firstedge; k < v.size(); ++k) {
          float f = 0;
          icalcdivfac_impl(p0, v[k], kTol, &f);
          zcoord_tag q{};
          // The division factor is clamped so that the nearest point lies on the item, then turned
          // into a length along it.
          ipointonline_impl(&asline(v[k])->geom, std::clamp(f, 0.0f, 1.0f) * asline(v[k])->geom.length, &q);
          if (dist(p0, q) < bd) {
            bd = dist(p0, q);
            best = k;
            toend = dist(q, endof(v[k])) < dist(q, startof(v[k]));
          }
        }
        size_t at = toend ? best + 1 : best;
        // Opening behind the last item is the same as opening at the first of the edge run.
        if (at >= v.size()) at = firstedge;
        // Only the rubber edge run is rotated; the items before it keep their places.
        std::rotate(v.begin() + static_cast<long>(firstedge), v.begin() + static_cast<long>(at), v.end());
        items = tolist(v);
      }
      // Cut at every open-out, in the list's order.
      std::vector<zholesec*> loops;
      {
        zholesec* first = nullptr;
        newloop(&first);
        first->items = items;
        items = nullptr;
        // Copies go into the loop, because the originals serve as the work list for the cuts
        // below.
        zitem* copies = nullptr;
        for (zitem* o = openouts; o != nullptr; o = o->next) {
          zitem* c = icopyitem_impl(o);
          c->next = nullptr;
          appenditem(&copies, c);
        }
        reinsertopenouts(&first->items, &copies);
        loops.push_back(first);
      }
      // Each round removes at least one open-out, either inside closeloopgap or at the end of the
      // round, so the loop ends.
      while (openouts != nullptr) {
        zitem* o = openouts;
        const zcoord_tag tip = endof(o);
        bool gone = false;
        // The part the open-out cuts and the cut's far end.
        size_t pi = loops.size();
        float bd = 1e30f;
        for (size_t p = 0; p < loops.size(); ++p)
          for (zitem* it = loops[p]->items; it != nullptr; it = it->next)
            if (dist(endof(it), tip) < bd) {
              bd = dist(endof(it), tip);
              pi = p;
            }
        // The part to cut is the one with an item end nearest to the tip.
        if (pi < loops.size()) {
          std::vector<zitem*> part = tovector(loops[pi]->items);
          zcoord_tag far{};
          float fd = 1e30f;
          bool found = false;
          for (zitem* it : part) {
            if (same(endof(it), tip) || same(startof(it), tip)) continue;  // the cut itself
            if (codeof(it) == 14) continue;
            // The cut runs to the nearest other item end, with earlier cut lines left out.
            if (dist(endof(it), tip) < fd) {
              fd = dist(endof(it), tip);
              far = endof(it);
              found = true;
            }
          }
          if (found) {
            // Rotate the cyclic chain to start at the tip, then split at the far end.
            const size_t s = splitat(part, tip);
            std::rotate(part.begin(), part.begin() + static_cast<long>(s), part.end());
            const size_t f = splitat(part, far);
            // An index of 0 means the far end coincides with the tip and there is nothing to
            // separate.
            if (f > 0 && f < part.size()) {
              std::vector<zitem*> one(part.begin(), part.begin() + static_cast<long>(f));
              std::vector<zitem*> two(part.begin() + static_cast<long>(f), part.end());
              // With the chain starting at the tip, the first run goes from tip to far end and the
              // second from far end back to tip. Each is closed by its own hinge line, in opposite
              // directions, and closeloopgap relies on that line being last.
              one.push_back(newstraight(far, tip, 14));
              two.push_back(newstraight(tip, far, 14));
              loops[pi]->items = tolist(one);
              zholesec* after = nullptr;
              newloop(&after);
              after->items = tolist(two);
              loops.insert(loops.begin() + static_cast<long>(pi) + 1, after);
              gone = closeloopgap(loops[pi], &openouts);
              // The call stands before the test of the earlier result so that the second part is
              // always processed, even when the first has already used up the open-out.
              gone = closeloopgap(after, &openouts) || gone;
            } else {
              loops[pi]->items = tolist(part);  // the split points may have added items
            }
          }
        }
        if (!gone) {
          // An open-out that cut nothing is simply used up.
          openouts = o->next;
          o->next = nullptr;
          ideleteitem_impl(&o);
        }
      }
      std::vector<std::vector<zitem*>> parts;
      for (zholesec* rec : loops) {
        parts.push_back(tovector(rec->items));
        // The items now belong to the vectors, so they are detached before the loop record is
        // freed.
        rec->items = nullptr;
        freeloop(&rec);
      }
      // Lay the parts out, the first the last part with a single hinge.
      size_t start = parts.size();
      for (size_t p = 0; p < parts.size(); ++p) {
        int n = 0;
        for (zitem* it : parts[p]) n += isjoint(it) ? 1 : 0;
        // A part with one hinge is an end of the chain of parts, so laying out can proceed from
        // there in one direction.
        if (n == 1) start = p;
      }
      std::vector<zitem*> result;
      if (start < parts.size()) {
        std::vector<zitem*> cur = parts[start];
        parts.erase(parts.begin() + static_cast<long>(start));
        zitem* hinge = nullptr;
        for (zitem* it : cur)
          if (isjoint(it)) hinge = it;
        // Parts not yet placed still lie where they were, so j keeps the hinge's middle before the
        // turn to find its partner, while fixed below is the same point after the turn.
        zcoord_tag j = mid(hinge);
        zitem* list = tolist(cur);
        const zcoord_tag q = centreof(list);
        ztransform_tag t;
        minheightturn(list, q, 1.0f, &j, &t);
        zcoord_tag fixed = mid(hinge);
        result = tovector(list);
        zitem* lasthinge = hinge;
        while (!parts.empty()) {
          size_t next = parts.size();
          zitem* h = nullptr;
          for (size_t p = 0; p < parts.size() && next == parts.size(); ++p)
            for (zitem* it : parts[p])
              if (isjoint(it) && same(mid(it), j)) {
                next = p;
                h = it;
                break;
              }
          if (next == parts.size()) break;
          std::vector<zitem*> part = parts[next];
          parts.erase(parts.begin() + static_cast<long>(next));
          zitem* other = nullptr;
          for (zitem* it : part)
            if (isjoint(it) && it != h) other = it;
          // Taken before the part moves, because it has to match the hinge of the next part in the
          // old position.
          const zcoord_tag othermid = other != nullptr ? mid(other) : zcoord_tag{};
          // The part starts at its hinge, so that the two hinges meet in the result.
          std::rotate(part.begin(), std::find(part.begin(), part.end(), h), part.end());
          zitem* plist = tolist(part);
          const zcoord_tag hm = mid(h);
          ztransform_tag move{fixed.x - hm.x, fixed.y - hm.y, 1, 0, 0, 1};
          transformlist(plist, move);
          const zcoord_tag c = centreof(plist);
          // The part turns about the hinge it hangs on, and the search starts with its own centre
          // to the right of that hinge, so the parts tend to be laid out in a row.
          minheightturn(plist, fixed, 1.0f, &c, &t);
          std::vector<zitem*> placed = tovector(plist);
          // Inserting right behind the previous hinge puts the two lines of a hinge pair next to
          // each other, which the removal below depends on.
          auto at = std::find(result.begin(), result.end(), lasthinge);
          result.insert(at + 1, placed.begin(), placed.end());
          if (other == nullptr) break;
          j = othermid;
          fixed = mid(other);
          lasthinge = other;
        }
        // The parts no hinge reaches are no part of the result.
        for (auto& p : parts)
          for (zitem* it : p) {
            it->next = nullptr;
            ideleteitem_impl(&it);
          }
        // Each hinge pair goes: its neighbours meet half-way.
        for (bool again = true; again && result.size() > 2;) {
          again = false;
          const size_t n = result.size();
          for (size_t k = 0; k < n; ++k) {
            zitem* a = result[k];
            zitem* b = result[(k + 1) % n];
            if (!isjoint(a) || !isjoint(b)) continue;
            zitem* before = result[(k + n - 1) % n];
            zitem* after = result[(k + 2) % n];
            const zcoord_tag pe = endof(before), ps = startof(after);
            // If the item before ends at (10, 0) and the item after starts at (10.4, 0.2), both
            // are moved to (10.2, 0.1).
            const zcoord_tag m{(pe.x + ps.x) / 2, (pe.y + ps.y) / 2};
            setitemend(1, &m, before);
            imovestpt_impl(nullptr, &m, after);
            result[k] = result[(k + 1) % n] = nullptr;
            a->next = b->next = nullptr;
            ideleteitem_impl(&a);
            ideleteitem_impl(&b);
            result.erase(std::remove(result.begin(), result.end(), nullptr), result.end());
            again = true;
            break;
          }
        }
        flat = true;
      } else {
        for (auto& p : parts)
          for (zitem* it : p) {
            it->next = nullptr;
            ideleteitem_impl(&it);
          }
      }
      items = tolist(result);
      if (changed != nullptr && flat) *changed = 1;
    }
  }
  if (!flat && items != nullptr) {
    // A piece that may be turned is laid at its lowest extent.
    int t = 0;
    zitemtree* up = piece->header != nullptr ? piece->header->parentnode : nullptr;
    // The type number is looked for in the parent and then in its parent, which also finds it for
    // a piece that sits in a group.
    for (int level = 0; level < 2 && up != nullptr && up->header != nullptr && t == 0; ++level) {
      char name[11] = {};
      std::memcpy(name, up->header->name, 10);
      if (std::sscanf(name, "RT%d", &t) != 1) t = 0;
      up = up->header->parentnode;
    }
    if (t > 0 && static_cast<int>(rubbervars::real(doc, rubbervars::name("RUBT.R%d.PROFIL", t))) == 1) {
      zitem* copy = nullptr;
      for (const zitem* it = items; it != nullptr; it = it->next) {
        zitem* c = icopyitem_impl(it);
        c->next = nullptr;
        appenditem(&copy, c);
      }
      // With a step of pi/2 the first round tries -90, -45, 0, 45 and 90 degrees.
      minheightturn(copy, centreof(copy), 1.5707963f, nullptr, nullptr);
      zsize_tag e;
      itemlistextent(copy, &e);
      // The turned copy replaces the outline only when it is clearly flat: at a width of 100 the
      // height must be under 70. Otherwise the copy is freed and the outline stays as it was.
      if ((e.xmax - e.xmin) * 0.7f > e.ymax - e.ymin) {
        idelitemlist_impl(&items);
        items = copy;
        if (changed != nullptr) *changed = 1;
      } else {
        idelitemlist_impl(&copy);
      }
    }
  }
  // The result is a list of its own that the caller has to free; the outline it was made from is
  // released here.
  zitem* gapped = iGetBridgedLines_impl(1, items);
  idelitemlist_impl(&items);
  // Lines left without a code are given 220, the code the edge test above looks for.
  for (zitem* it = gapped; it != nullptr; it = it->next)
    if (it->type == ITEM_LINE && codeof(it) == 0) static_cast<zitemhdr*>(it)->typecode = 220;
  return gapped;
}
