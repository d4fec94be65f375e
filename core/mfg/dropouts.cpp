// The checks of a die's rules before it is made: rules of pointage 0, marks
// where two rules of one rule type but different pointage meet, and the
// pieces of die board that would drop out because the rules round them hold
// no bridge, a single bridge on a long boundary, or bridges too far apart or
// too narrow.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/bezierexpand.h"
#include "core/geom/chaingroups.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgepoints.h"
#include "core/mfg/bridging.h"
#include "core/mfg/crossings.h"
#include "core/mfg/followpath.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/loops.h"
#include "core/mfg/mfgoutput.h"
#include "core/mfg/outputfilters.h"
#include "core/mfg/tempoutput.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/rulekinds.h"
#include "core/style/rulequeries.h"
#include "korvid/context.h"

using namespace laserpath;

namespace {

// Type code put on each item of a copied face or loop before it goes into the result lists, so a
// marked copy no longer carries the codes of the rules it was traced from.
constexpr int kMarkCode = 101;
// Gathering stops at this many bridges for one face, and a face that reaches it is passed without
// a finding, because its list may be incomplete and the gaps between neighbours would then mean
// nothing.
constexpr int kMaxFaceBridges = 20;

// A bridge as seen from one face: position is the distance along the boundary from the face's
// first point, so it only has meaning together with that face and its perimeter. The point
// identifies the bridge when the same one is met twice.
struct zfacebridge {
  float position;
  float width;
  zcoord_tag point;
};

zsize_tag chainextent(const zitem* chain) {
  zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
  itemlistextent(chain, &e);
  return e;
}

// Boxes that only touch count as meeting, and tol widens the test on all four sides.
bool boxmeets(const zsize_tag& a, const zsize_tag& b, float tol) {
  return a.xmin <= b.xmax + tol && b.xmin <= a.xmax + tol && a.ymin <= b.ymax + tol && b.ymin <= a.ymax + tol;
}

// The loop mark is an amount added to the type code, so subtracting it restores the plain code.
// Without this, comparisons such as the one with sheet edge code 14 would miss marked items.
void clearloopmarks(zitem* list) {
  for (zitem* i = list; i != nullptr; i = i->next)
    if (i->type >= ITEM_LINE && ashdr(i)->typecode >= kLoopMark) ashdr(i)->typecode -= kLoopMark;
}

// The input chain stays untouched and the copy belongs to the caller, which lets the faces be
// freed right after they are judged.
zitem* markedcopy(const zitem* chain) {
  zitem* c = copychain(chain);
  for (zitem* i = c; i != nullptr; i = i->next) {
    if (i->type >= ITEM_LINE) ashdr(i)->typecode = kMarkCode;
    if (isline(i)) asline(i)->pointage = 0;
  }
  return c;
}

// Where the point lies along the boundary (distance from its start) and how
// far from it.
float boundaryposition(const zitem* face, zcoord_tag p, float* distance) {
  // With no item to project on, the distance stays at 1e30, so callers that compare it with 0.01
  // or 3.5 reject the point without a separate test.
  float along = 0, best = 1e30f, bestpos = 0;
  for (const zitem* i = face; i != nullptr; i = i->next) {
    zcoord_tag n{};
    float pos = 0, d = 0;
    if (projpointitemdist(i, p, &n, &pos, &d)) {
      const float dd = dist(n, p);
      // The strict comparison keeps the first of equals: a point on a corner shared by two items
      // gets its position from the earlier one.
      if (dd < best) {
        best = dd;
        // A projection beyond the item's ends is pulled back to the nearer end. On an item of
        // length 10 that begins at 50 along the boundary, a pos of -2 gives 50 and one of 13 gives
        // 60.
        bestpos = along + std::clamp(pos, 0.0f, isline(i) ? asline(i)->geom.length : 0.0f);
      }
    }
    along += isline(i) ? asline(i)->geom.length : 0;
  }
  *distance = best;
  return bestpos;
}

// The boundary from distance a to distance b along it (through its start
// when b is below a).
zitem* boundarystretch(const zitem* face, float perimeter, float a, float b) {
  zitem* out = nullptr;
  // Copies the overlap of the range from..to with each item in turn. Both limits are distances
  // along the whole boundary, while subitem wants them from the item's own start, hence the
  // subtraction of along.
  auto piece = [&](float from, float to) {
    float along = 0;
    for (const zitem* i = face; i != nullptr; i = i->next) {
      const float len = isline(i) ? asline(i)->geom.length : 0;
      const float s = std::max(from, along), e = std::min(to, along + len);
      // Overlaps of kTol or less are left out, so a limit that falls on a corner adds no sliver of
      // the neighbouring item.
      if (e - s > kTol) {
        if (zitem* c = subitem(i, s - along, e - along)) {
          c->next = nullptr;
          append(&out, c);
        }
      }
      along += len;
    }
  };
  if (a <= b) {
    piece(a, b);
  } else {
    // With a perimeter of 100, a at 90 and b at 10, the pieces 90..100 and 0..10 are appended in
    // that order, so the result is one chain running through the start.
    piece(a, perimeter);
    piece(0, b);
  }
  // The result is null when a and b coincide or all overlaps were too short. Otherwise the caller
  // owns the chain.
  return out;
}

// What is appended is an outline drawn round the stretch, not the stretch itself, which is freed
// here. An empty stretch adds nothing.
void addstretch(const zitem* face, float perimeter, float a, float b, zitem** stretches) {
  zitem* s = boundarystretch(face, perimeter, a, b);
  if (s == nullptr) return;
  append(stretches, markeroutline(s, 0.1f));
  freechain(&s);
}

// Judges one face and appends to at most one kind of list: dropouts without a bridge, single with
// one bridge on a perimeter over length1, stretches for gaps and narrow bridges. The area is used
// with its sign, so the face must run in the direction that makes it positive. The face is only
// read, and the caller frees it.
void checkdropoutface(const zitem* face, const std::vector<const zitem*>& bridged, zitem** dropouts, zitem** single,
                      zitem** stretches) {
  const float perimeter = listlength(face);
  const float area = calcchainarea(face);
  // The first pair of parameters applies to a face held by one bridge, the second to a face held
  // by several: a length that may not be exceeded, and a least bridge width.
  const float length1 = gwork->dropoutparams[0], width1 = gwork->dropoutparams[1];
  const float length2 = gwork->dropoutparams[2], width2 = gwork->dropoutparams[3];
  std::vector<zfacebridge> bridges;
  // The bridged rules that run along the face's boundary, each once: a
  // sheet edge holds nothing, and a rule cut into pieces at its crossings
  // is found along every piece.
  std::vector<const zitem*> along;
  for (const zitem* b = face; b != nullptr; b = b->next) {
    if (!isline(b) || codeof(b) == 14 || !(asline(b)->geom.length > 0.8f)) continue;
    zsize_tag be{};
    segmentextent(&asline(b)->geom, &be);
    // Both ends and the middle of the edge are tested, because an arc and its chord share their
    // ends and only the middle tells them apart.
    zcoord_tag probes[3]{};
    itemends(b, &probes[0], &probes[1]);
    igetmidpt_impl(b, &probes[2]);
    for (const zitem* r : bridged) {
      if (std::find(along.begin(), along.end(), r) != along.end()) continue;
      zsize_tag re{};
      segmentextent(&asline(r)->geom, &re);
      if (!boxmeets(re, be, kTol)) continue;
      bool lies = true;
      // A full circle passes on the box test alone. Its bridges that are not on this face are
      // still dropped below by their distance from the boundary.
      if (!isfullcircle(r))
        for (const zcoord_tag& p : probes) {
          zcoord_tag n{};
          float pos = 0, d = 0;
          lies = lies && projpointitemdist(r, p, &n, &pos, &d) && dist(n, p) <= kTol && pos >= -kTol &&
                 pos <= asline(r)->geom.length + kTol;
        }
      if (lies) along.push_back(r);
    }
  }
  for (const zitem* r : along) {
    const zlineitem* l = asline(r);
    zbridgedata data{};
    if (igetbridgedata_impl(r, &data) == 0 || data.count <= 0) continue;
    // Bridges are numbered from 1, while the widths array starts at 0.
    for (int b = 1; b <= data.count; ++b) {
      zcoord_tag s{}, e{};
      getbridgepoints(&l->geom, &data, b, &s, &e, false);
      const zcoord_tag mid{(s.x + e.x) / 2, (s.y + e.y) / 2};
      float d = 0;
      const float pos = boundaryposition(face, mid, &d);
      // A rule can run on past this face, so a bridge more than 0.01 off the boundary belongs to
      // some other face and is not counted here.
      if (d > 0.01f) continue;
      if (bridges.size() >= static_cast<size_t>(kMaxFaceBridges)) break;
      const float w = data.varying != 0 ? data.widths[b - 1] : data.width;
      bridges.push_back({pos, w, mid});
    }
  }
  if (bridges.size() > 19) return;
  if (bridges.empty() || (bridges.size() == 1 && perimeter > length1)) {
    // Small or slim faces are passed over: a square of side 4 has area 16 and perimeter 16, a
    // ratio of 1, and is not reported, while one of side 5 gives 25 / 20 = 1.25 and is.
    if (area / perimeter > 1) append(bridges.empty() ? dropouts : single, markedcopy(face));
    return;
  }
  std::vector<zfacebridge> narrow;
  float bound = width2;
  if (bridges.size() == 1) {
    bound = width1;
    // A lone bridge on a perimeter up to length1 is enough when it is wide enough. The 0.005 keeps
    // a width equal to the limit from failing through rounding.
    if (bridges[0].width >= width1 - 0.005f) return;
    narrow.push_back(bridges[0]);
  } else {
    // Sorted by position, each bridge's predecessor on the boundary is the one before it in the
    // vector, and the last one precedes the first.
    std::sort(bridges.begin(), bridges.end(), [](const zfacebridge& a, const zfacebridge& b) { return a.position < b.position; });
    const size_t n = bridges.size();
    for (size_t k = 0; k < n; ++k) {
      const zfacebridge& prev = bridges[(k + n - 1) % n];
      const zfacebridge& cur = bridges[k];
      float gap = cur.position - prev.position;
      // The gap before the first bridge runs through the boundary's start. With a perimeter of 200
      // and bridges at 10 and 150 it is 10 - 150 + 200 = 60.
      if (k == 0) gap += perimeter;
      if (gap > length2) {
        addstretch(face, perimeter, prev.position, cur.position, stretches);
      } else if (perimeter > length2) {
        // Collects the run of too narrow bridges from this one up to the next wide one. With
        // length2 at 100, narrow bridges at 50 and 110 and a wide one at 170, the reach from 50 is
        // 120, so both are marked; from 110 it is only 60.
        std::vector<zfacebridge> gathered;
        size_t j = k;
        for (size_t step = 0; step < n; ++step, j = (j + 1) % n) {
          if (bridges[j].width >= width2 - 0.005f) break;
          gathered.push_back(bridges[j]);
        }
        float reach = bridges[j].position - cur.position;
        if (reach < 0) reach += perimeter;
        if (reach > length2)
          for (const zfacebridge& g : gathered) {
            // The same narrow bridge is gathered again from each earlier start of its run, so it
            // is entered once only, by its point.
            bool known = false;
            for (const zfacebridge& q : narrow) known = known || same(q.point, g.point);
            if (!known) narrow.push_back(g);
          }
      }
    }
  }
  for (const zfacebridge& b : narrow) {
    if (b.width >= bound - 0.005f) continue;
    // The marked stretch reaches 7 to either side, or a fifth of a short perimeter: at a perimeter
    // of 20 it is 4 each way. It thus covers at most 0.4 of the boundary and its ends can't pass
    // each other.
    const float d = std::min(0.2f * perimeter, 7.0f);
    float a = b.position - d, e = b.position + d;
    // An end beyond the boundary's start is carried round: -3 on a perimeter of 100 becomes 97,
    // and with a above e the stretch is taken through the start.
    if (a < 0) a += perimeter;
    if (e > perimeter) e -= perimeter;
    addstretch(face, perimeter, a, e, stretches);
  }
}

// The unit direction of the item at its start or end.
zcoord_tag directionat(const zitem* i, bool end) {
  const zgeomline& g = asline(i)->geom;
  zcoord_tag t{};
  // A negative radius stands for a straight line, so centre and sweep are used only for arcs.
  if (g.radius < 0) {
    t = {g.endx - g.startx, g.endy - g.starty};
  } else {
    const zcoord_tag p = end ? zcoord_tag{g.endx, g.endy} : zcoord_tag{g.startx, g.starty};
    const float rx = p.x - g.centrex, ry = p.y - g.centrey;
    // The tangent is the radius turned by a quarter, to the left for a sweep of 0 or more: at (1,
    // 0) round the origin it gives (0, 1), with a negative sweep (0, -1).
    t = g.sweep >= 0 ? zcoord_tag{-ry, rx} : zcoord_tag{ry, -rx};
  }
  const float l = std::hypot(t.x, t.y);
  // An item without length has no direction and yields (0, 0) instead of a division by zero.
  return l > 0 ? zcoord_tag{t.x / l, t.y / l} : zcoord_tag{0, 0};
}

// Closes a run of the boundary with the straight line back to its start.
zitem* closedpart(zitem* part) {
  if (part == nullptr) return nullptr;
  const zcoord_tag a = chainend(part), b = chainstart(part);
  // Ends that already coincide get no closing line, which would have no length. The chain passed
  // in is extended and handed back, so ownership goes through this call.
  if (!same(a, b)) append(&part, straightcopy(part, a, b));
  return part;
}

// A face with a waist narrower than 5 whose two sides lie far apart along
// the boundary is two faces.
void splitfacenecks(std::vector<zitem*>* faces) {
  // Every split makes both parts smaller; the bound only guards odd input.
  size_t splits = 0;
  const size_t maxsplits = 4 * faces->size() + 1000;
  for (size_t f = 0; f < faces->size(); ++f) {
    zitem* face = (*faces)[f];
    const float perimeter = listlength(face);
    std::vector<const zitem*> items;
    for (const zitem* i = face; i != nullptr; i = i->next)
      if (isline(i)) items.push_back(i);
    const size_t n = items.size();
    // Fewer than three items can have no waist here, and the upper bound limits the work, as the
    // probes of every corner are tried against every item.
    if (n < 3 || n > 4000) continue;
    float best = 100, bestv = 0, besth = 0;
    zcoord_tag bestp{};
    float along = 0;
    for (size_t k = 0; k < n; ++k) {
      const zitem* a = items[k];
      const zitem* b = items[(k + 1) % n];
      // After this, along is the distance of the corner between a and b from the face's start. For
      // the last corner it equals the perimeter, which is the start point again.
      along += asline(a)->geom.length;
      const zcoord_tag da = directionat(a, true), db = directionat(b, false);
      // Sum of the normals of the two items, which halves the angle at the corner. Where the
      // boundary turns straight back on itself the normals cancel and the corner is skipped.
      zcoord_tag nrm{da.y + db.y, -da.x - db.x};
      const float l = std::hypot(nrm.x, nrm.y);
      if (l <= 0.1f) continue;
      nrm = {nrm.x / l, nrm.y / l};
      const zcoord_tag v = endof(a);
      for (float sign : {1.0f, -1.0f}) {
        zgeomline probe{};
        const zcoord_tag q{v.x + sign * 5 * nrm.x, v.y + sign * 5 * nrm.y};
        makegeomline(&v, &q, &probe);
        probe.radius = -1;
        calcgeomlength(&probe);
        float pos = 0;
        for (size_t j = 0; j < n; ++j) {
          const zgeomline& g = asline(items[j])->geom;
          int16_t count = 0;
          zcoord_tag p1{}, p2{};
          intwithin(&probe, &g, 0.005f, &count, &p1, &p2);
          for (int c = 0; c < count && c < 2; ++c) {
            const zcoord_tag h = c == 0 ? p1 : p2;
            const float J = dist(v, h);
            // The lower limit rejects the probe's hit on its own corner, the upper one keeps the
            // narrowest waist found so far.
            if (!(J > 0.005f && J < best)) continue;
            zcoord_tag nn{};
            float hp = 0, dd = 0;
            projpointitemdist(items[j], h, &nn, &hp, &dd);
            const float hpos = pos + std::clamp(hp, 0.0f, g.length);
            // M is the shorter way along the boundary between corner and hit. With a perimeter of
            // 100, corner at 95 and hit at 10, 85 becomes 15. A waist of 2 then qualifies, as 15
            // exceeds both 6 * 2 and 12, while a waist of 3 needs more than 18.
            float M = std::fabs(hpos - along);
            if (M > perimeter / 2) M = perimeter - M;
            if (M > 6 * J && M > 12) {
              best = J;
              bestv = along;
              besth = hpos;
              bestp = h;
            }
          }
          pos += g.length;
        }
      }
    }
    // The probes are 5 long, so a best still at its starting 100 means that no waist was found.
    if (best >= 5 || splits >= maxsplits) continue;
    ++splits;
    const float lo = std::min(bestv, besth), hi = std::max(bestv, besth);
    zitem* inner = boundarystretch(face, perimeter, lo, hi);
    // Together the two stretches make up the whole boundary. Closing each adds the waist line once
    // in either direction, so both parts keep the face's direction.
    zitem* outer = boundarystretch(face, perimeter, hi, lo);
    (void)bestp;
    // A face that can't be cut into two real parts stays as it is, and the loop moves on rather
    // than trying it again.
    if (inner == nullptr || outer == nullptr) {
      freechain(&inner);
      freechain(&outer);
      continue;
    }
    // The old face may go only now, since both parts were copied from it.
    freechain(&(*faces)[f]);
    (*faces)[f] = closedpart(inner);
    faces->push_back(closedpart(outer));
    // At f == 0 the unsigned index wraps round, and the loop's ++f brings it back to 0.
    --f;  // both parts are examined again
  }
}

// A thin feature (a slot traced round) that reaches within 3.5 of a face's
// boundary at both ends divides the face in two.
void splitfacesbythin(const std::vector<zitem*>& thin, std::vector<zitem*>* faces) {
  for (const zitem* feature : thin) {
    std::vector<const zitem*> items;
    for (const zitem* i = feature; i != nullptr; i = i->next)
      if (isline(i)) items.push_back(i);
    if (items.size() < 2) continue;
    const zsize_tag fe = chainextent(feature);
    const zcoord_tag centre{(fe.xmin + fe.xmax) / 2, (fe.ymin + fe.ymax) / 2};
    // The item start farthest from the box centre is taken as one tip of the feature, and the item
    // end farthest from that tip as the other.
    size_t first = 0;
    for (size_t k = 1; k < items.size(); ++k)
      if (dist(startof(items[k]), centre) > dist(startof(items[first]), centre)) first = k;
    const zcoord_tag sp = startof(items[first]);
    size_t last = first;
    float far = -1;
    for (size_t k = 0; k < items.size(); ++k) {
      const size_t j = (first + k) % items.size();
      const float d = dist(endof(items[j]), sp);
      if (d > far) {
        far = d;
        last = j;
      }
    }
    zitem* side = nullptr;
    zitem* sidetail = nullptr;
    // Copies the items from one tip to the other, past the end of the list if need be. The test
    // comes after the copy, so first == last still gives one item.
    for (size_t k = first;; k = (k + 1) % items.size()) {
      zitem* c = icopyitem_impl(items[k]);
      c->next = nullptr;
      appenditemtail(c, &side, &sidetail);
      if (k == last) break;
    }
    // The point at half the side's length decides which face the feature lies in, since the tips
    // may sit on or near the boundary.
    const float half = listlength(side) / 2;
    zcoord_tag mid = startof(side);
    float run = 0;
    for (const zitem* i = side; i != nullptr; i = i->next) {
      const float len = asline(i)->geom.length;
      if (run + len >= half) {
        zitem* h = subitem(i, 0, half - run);
        if (h != nullptr) {
          mid = endof(h);
          ideleteitem_impl(&h);
        }
        break;
      }
      run += len;
    }
    const zcoord_tag s0 = chainstart(side), u0 = chainend(side);
    for (size_t f = 0; f < faces->size(); ++f) {
      zitem* face = (*faces)[f];
      const zsize_tag e = chainextent(face);
      // A cheap box test first, because the real test builds and deletes a tree from a copy of the
      // face.
      if (mid.x < e.xmin - kTol || mid.x > e.xmax + kTol || mid.y < e.ymin - kTol || mid.y > e.ymax + kTol) continue;
      zitemtree* tree = nullptr;
      treeadditems(getcurdoc(), copychain(face), 1, &tree);
      const bool inside = tree != nullptr && pointinlooptest(mid, tree, 0.005f) == 1;
      if (tree != nullptr) ideletetree_impl(&tree);
      clearmsg();
      if (!inside) continue;
      float I = 0, J = 0;
      const float ps = boundaryposition(face, s0, &I);
      const float pu = boundaryposition(face, u0, &J);
      const float H = dist(s0, u0);
      // Both tips must come within 3.5 of the boundary, and the feature must be longer than 2 and
      // longer than either connection. The face that holds it has been found, so on failure no
      // other face is tried.
      if (!(I < 3.5f && J < 3.5f && H > 2 && H > I && H > J)) break;
      const float perimeter = listlength(face);
      zitem* parta = boundarystretch(face, perimeter, ps, pu);
      zitem* partb = boundarystretch(face, perimeter, pu, ps);
      if (parta == nullptr || partb == nullptr) {
        freechain(&parta);
        freechain(&partb);
        break;
      }
      // The connection from the boundary at s' through the slot side to u'.
      const zcoord_tag sb = chainend(partb), ub = chainend(parta);
      // Runs from the end of partb, at ps, along the slot's side to the end of parta, at pu. It
      // therefore closes partb as it stands and parta when reversed. Connections of 0.005 or less
      // are left out.
      zitem* connection = nullptr;
      if (I > 0.005f) append(&connection, straightcopy(side, sb, s0));
      append(&connection, copychain(side));
      if (J > 0.005f) append(&connection, straightcopy(side, u0, ub));
      zitem* back = copychain(connection);
      reverseitemlist(&back);
      append(&parta, back);
      append(&partb, connection);
      freechain(&(*faces)[f]);
      (*faces)[f] = parta;
      // Both parts stay in the list, so a later thin feature can divide either of them again.
      faces->insert(faces->begin() + static_cast<long>(f) + 1, partb);
      break;
    }
    freechain(&side);
  }
}

}  // namespace

// Traces the faces between the rules, divides them at necks and slots and judges each against its
// bridges, then looks for loops left open by small gaps. The three results are overwritten, not
// added to, must not be null, and belong to the caller. The rules are only read, but have to live
// through the call, as the bridged list points into them.
void finddropouts(zdoc_tag* doc, const zitem* rules, zitem** dropouts, zitem** single, zitem** stretches) {
  *dropouts = *single = *stretches = nullptr;
  if (rules == nullptr) return;
  std::vector<const zitem*> bridged;
  for (const zitem* i = rules; i != nullptr; i = i->next)
    if (isline(i) && asline(i)->bridge != nullptr) bridged.push_back(i);
  zitemtree* tree = nullptr;
  treeadditems(doc, copychain(rules), 1, &tree);
  if (tree == nullptr) return;
  // The copy is crossed with itself so that rules are cut where they meet. The original rules keep
  // their bridges whole, and these are matched to the faces later.
  intersecttrees(tree, tree, 0.005f);
  clearmsg();
  zitem* cut = nullptr;
  gettreeitems(tree, &cut);
  clearloopmarks(cut);
  std::vector<zitem*> starts;
  for (zitem* i = cut; i != nullptr; i = i->next)
    if (isline(i)) starts.push_back(icopyitem_impl(i));
  // Extent and area serve to recognise a face that was traced before. They describe it as traced,
  // not after the later splitting.
  struct zface {
    zitem* items;
    zsize_tag extent;
    float area;
  };
  std::vector<zface> faces;
  std::vector<zitem*> thin;
  std::vector<zsize_tag> thinextents;
  for (zitem* s : starts) {
    for (int side : {0, 1}) {
      zitem* loop = followitemloop(tree, s, side);
      // Each piece is followed on both sides, so a face turns up once for every piece of its
      // boundary, and all but the first must be discarded.
      clearmsg();
      if (loop == nullptr) continue;
      // The face to the right of the rule, traced in its direction.
      if (side == 1) reverseitemlist(&loop);
      const float len = listlength(loop);
      const float area = calcchainarea(loop);
      const zsize_tag e = chainextent(loop);
      // Loops up to 3 long are too small to matter and are freed below like duplicates.
      bool known = len <= 3;
      // Separates slots from faces by area against length: a slot of 100 by 0.5 has area 50
      // against 0.4 * 201 = 80.4 and is thin, one of 100 by 1 has 100 against 80.8 and is a face.
      if (!known && std::fabs(area) <= 0.4f * len) {
        bool seen = false;
        for (size_t t = 0; t < thin.size() && !seen; ++t) {
          const zsize_tag& h = thinextents[t];
          seen = std::fabs(h.xmin - e.xmin) < kTol && std::fabs(h.xmax - e.xmax) < kTol &&
                 std::fabs(h.ymin - e.ymin) < kTol && std::fabs(h.ymax - e.ymax) < kTol;
        }
        if (seen) {
          freechain(&loop);
        } else {
          thin.push_back(loop);
          thinextents.push_back(e);
        }
        continue;
      }
      // Large loops with a negative area are dropped, so the faces kept all run the same way
      // round, which the signed area in checkdropoutface needs.
      known = known || !(area > 0.4f * len);
      for (const zface& f : faces)
        known = known || (std::fabs(f.area - area) < 0.01f && std::fabs(f.extent.xmin - e.xmin) < kTol &&
                          std::fabs(f.extent.xmax - e.xmax) < kTol && std::fabs(f.extent.ymin - e.ymin) < kTol &&
                          std::fabs(f.extent.ymax - e.ymax) < kTol);
      if (known) freechain(&loop);
      else faces.push_back({loop, e, area});
    }
    ideleteitem_impl(&s);
  }
  ideletetree_impl(&tree);
  // The loops change owner from faces to judged here. Necks are split before slots, so the slots
  // divide the parts that remain, and the thin loops can be freed once that is done.
  std::vector<zitem*> judged;
  for (zface& f : faces) judged.push_back(f.items);
  splitfacenecks(&judged);
  splitfacesbythin(thin, &judged);
  for (zitem*& t : thin) freechain(&t);
  for (zitem*& f : judged) {
    checkdropoutface(f, bridged, dropouts, single, stretches);
    freechain(&f);
  }
  // Loops of rules without bridges that the faces did not show (rules that
  // end short of each other within the loop gap).
  zitem* unbridged = nullptr;
  zitem* unbridgedtail = nullptr;
  float total = 0, open = 0;
  for (const zitem* i = rules; i != nullptr; i = i->next) {
    const float len = isline(i) ? asline(i)->geom.length : 0;
    total += len;
    zbridgedata data{};
    if (isline(i) && igetbridgedata_impl(i, &data) != 0 && data.count > 0) continue;
    open += len;
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    appenditemtail(c, &unbridged, &unbridgedtail);
  }
  clearmsg();
  // The second pass runs only when over 10 of the length has no bridges and that share is under a
  // limit, a stricter one once dropouts are known. With a total of 1000 and 700 unbridged it runs
  // below 960, but not when dropouts have lowered the limit to 600.
  const float limit = (*dropouts == nullptr ? 0.96f : 0.6f) * total;
  if (open > 10 && open < limit && unbridged != nullptr) {
    zitemtree* loopsource = nullptr;
    treeadditems(doc, unbridged, 1, &loopsource);
    // The tree has taken the list over, so the pointer is cleared to keep the freechain at the end
    // from freeing it again.
    unbridged = nullptr;
    zitem* gaps = nullptr;
    float gross = 0, net = 0;
    int32_t parts = 0;
    zholesec* loops = nullptr;
    int16_t count = 0, stroke = 0;
    formloops(7, 0.3f, &loopsource, &gaps, &gross, &net, &parts, &loops, &count, &stroke);
    clearmsg();
    if (loopsource != nullptr) ideletetree_impl(&loopsource);
    freechain(&gaps);
    for (zholesec* l = loops; l != nullptr; l = l->next) {
      const float len = listlength(l->items);
      // Keeps out small and slim loops in either direction: a square of side 5 has 25 against 28
      // and is skipped, one of side 6 has 36 against 33.6 and counts.
      if (!(std::fabs(calcchainarea(l->items)) > 1.4f * len)) continue;
      // A loop whose first point lies within 0.01 of a dropout already listed is taken as known.
      // Loops added in this pass are in that list too, so they also hold back later ones that
      // start on them.
      bool known = false;
      if (*dropouts != nullptr && l->items != nullptr) {
        const zcoord_tag p = startof(l->items);
        for (const zitem* d = *dropouts; d != nullptr && !known; d = d->next) {
          zcoord_tag n{};
          float pos = 0, dd = 0;
          known = projpointitemdist(d, p, &n, &pos, &dd) && dist(n, p) <= 0.01f;
        }
      }
      if (!known) append(dropouts, markedcopy(l->items));
    }
    deletelooplist(&loops);
  }
  freechain(&unbridged);
}

// Compares the last item of chaina with the first item of b, so the caller must have turned both
// chains to run on through the joint. On a finding it appends two things: an outline round the two
// items and a line of the given length across the joint.
void pointagejointmark(const zitem* chaina, const zitem* b, float length, zitem** out) {
  // A chain's rule type and pointage are those of its first item, as in the
  // pointage-0 check; the joint itself is A's last item against B's first.
  if (!isline(chaina) || !isline(b) || codeof(chaina) != codeof(b)) return;
  const int pa = asline(chaina)->pointage, pb = asline(b)->pointage;
  // A pointage of 0 on either side makes no joint mark, only two different non-zero values do.
  if (pa == 0 || pb == 0 || pa == pb) return;
  const zitem* a = chaina;
  while (a->next != nullptr) a = a->next;
  if (!isline(a)) return;
  const zcoord_tag ta = directionat(a, true), tb = directionat(b, false);
  const float dot = ta.x * tb.x + ta.y * tb.y;
  // Skips joints where the path nearly doubles back, at a turn of more than about 143 degrees.
  if (dot < -0.8f) return;
  const int c = codeof(chaina);
  const bool crease = c == 2 || c == 5 || c == 6 || c == 223 || c == 224 || (c >= 253 && c <= 255);
  // For these codes only a nearly straight run counts as one rule going on: a turn of more than
  // about 33 degrees gives no mark.
  if (crease && dot < 0.84f) return;
  zcoord_tag s{ta.x + tb.x, ta.y + tb.y};
  const float sl = std::hypot(s.x, s.y);
  if (sl <= 0) return;
  // Normal to the mean of both directions, so the mark crosses the joint evenly. From (1, 0) into
  // (0, 1) the mean points to 45 degrees and the mark to 135.
  const zcoord_tag n{-s.y / sl, s.x / sl};
  const zcoord_tag p = endof(a);
  zitem* mark = straightcopy(a, {p.x - n.x * length / 2, p.y - n.y * length / 2}, {p.x + n.x * length / 2, p.y + n.y * length / 2});
  ashdr(mark)->typecode = 100;
  zitem* pair = icopyitem_impl(a);
  pair->next = icopyitem_impl(b);
  pair->next->next = nullptr;
  append(out, markeroutline(pair, 0.1f));
  freechain(&pair);
  append(out, mark);
}

// Collects the rules passing the filter and returns the joint marks. A non-zero mode runs the
// chain checks that fill marks and zeros; dropouts, if given, runs the face check, and single and
// stretches are filled only with it. Any output may be null. What is returned or stored belongs to
// the caller.
zitem* pointage0lines(zdoc_tag* doc, zview_tag* view, const zseldata* filter, int mode, zitem** zeros,
                      zitem** dropouts, zitem** single, zitem** stretches, zitem** copy) {
  for (zitem** o : {zeros, dropouts, single, stretches, copy})
    if (o != nullptr) *o = nullptr;
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zenviron env = doc->workenv;
  if (env.node == nullptr) initenviron(doc, doc->rootsection, &env);
  zdoc_tag* cur = getcurdoc();
  // The helpers below work on the current document, so this one is made current and both later
  // exits must restore cur.
  setcurdoc(doc);
  zsearch* state = nullptr;
  startsearch(&env, filter, nullptr, 1, &identitytrans, nullptr, 0, &state);
  clearmsg();
  zitem* rules = nullptr;
  zitem* tail = nullptr;
  zitem* item = nullptr;
  // The marks are sized by everything drawn, rules or not.
  zsize_tag all{1e11f, -1e11f, 1e11f, -1e11f};
  while (state != nullptr) {
    nextsearchitem(&state, &item);
    if (item == nullptr) break;
    item->next = nullptr;
    const bool curve = item->type == ITEM_BEZIER;
    if (isline(item) || curve) iitemextent_impl(item, &all);
    // Lines with an infinite or undefined length are dropped, since one of them would spoil every
    // length sum that follows. Each item found is either kept in rules or deleted here.
    if (((isline(item) && std::isfinite(asline(item)->geom.length)) || curve) && getrulekind(codeof(item)) == 1) {
      const int c = codeof(item);
      if (c >= 41 && c <= 79) {
        setspecialrulebasetype(doc, item);
        // If the lookup leaves the code within 41..79, code 1 is used, so no code of that range
        // reaches the comparisons below.
        if (codeof(item) >= 41 && codeof(item) <= 79) ashdr(item)->typecode = 1;
        clearmsg();
      }
      appenditemtail(item, &rules, &tail);
    } else {
      ideleteitem_impl(&item);
    }
  }
  if (state != nullptr) endsearch(&state);
  clearmsg();
  if (rules == nullptr) {
    setcurdoc(cur);
    return nullptr;
  }
  // The checks that follow handle line items, so curves have to become lines before any copy is
  // made.
  expandbeziers(doc, &rules);
  clearmsg();
  // Half a percent of width plus height: a drawing of 600 by 400 gets marks 5 long.
  const float marklength = 0.005f * ((all.xmax - all.xmin) + (all.ymax - all.ymin));
  // Both copies must be taken before the grouping below, which moves the items out of rules.
  zitem* fordropouts = dropouts != nullptr ? copychain(rules) : nullptr;
  if (copy != nullptr) *copy = copychain(rules);
  zitem* marks = nullptr;
  if (mode != 0) {
    std::vector<zitem*> chains;
    zitemgroup* groups = groupitemchains(doc, &rules, 0, 0.0f, 0.0f);
    clearmsg();
    for (zitemgroup* g = groups; g != nullptr;) {
      zitemgroup* next = g->next;
      chains.push_back(g->items);
      // The chain now belongs to the vector, and clearing the pointer keeps freeitemgroup from
      // touching it.
      g->items = nullptr;
      freeitemgroup(&g);
      g = next;
    }
    if (rules != nullptr) chains.push_back(rules);
    rules = nullptr;
    if (zeros != nullptr)
      for (zitem* c : chains)
        if (isline(c) && asline(c)->pointage == 0) {
          zitem* z = copychain(c);
          for (zitem* i = z; i != nullptr; i = i->next) ashdr(i)->typecode = 100;
          append(zeros, z);
        }
    std::vector<zsize_tag> ext;
    for (zitem* c : chains) ext.push_back(chainextent(c));
    for (size_t h = 0; h < chains.size(); ++h) {
      zitem* H = chains[h];
      const zcoord_tag hs = chainstart(H), he = chainend(H);
      // A chain whose ends meet has no free end to join and is not taken as H.
      if (dist(hs, he) < 0.1f) continue;
      const zsize_tag win{ext[h].xmin - 0.1f, ext[h].xmax + 0.1f, ext[h].ymin - 0.1f, ext[h].ymax + 0.1f};
      int atstart = 0, atend = 0;
      size_t sg = 0, eg = 0;
      // Only later chains are tried, so each pair is compared once. Chains may be reversed here,
      // which leaves their stored extents valid.
      for (size_t g = h + 1; g < chains.size(); ++g) {
        zitem* G = chains[g];
        if (codeof(G) != codeof(H) || !boxmeets(win, ext[g], 0)) continue;
        const zcoord_tag gs = chainstart(G), ge = chainend(G);
        if (dist(gs, hs) < 0.1f || dist(ge, hs) < 0.1f) {
          // Turned to end where H starts, so that it can be the first chain of the joint at that
          // end.
          if (dist(ge, hs) > dist(gs, hs)) {
            reverseitemlist(&chains[g]);
            G = chains[g];
          }
          ++atstart;
          sg = g;
        }
        // The ends are read again because the chain may just have been reversed. One chain can
        // meet both ends of H, and the same direction then suits both joints.
        const zcoord_tag gs2 = chainstart(G), ge2 = chainend(G);
        if (dist(gs2, he) < 0.1f || dist(ge2, he) < 0.1f) {
          // Turned to start where H ends.
          if (dist(gs2, he) > dist(ge2, he)) reverseitemlist(&chains[g]);
          ++atend;
          eg = g;
        }
      }
      // A mark needs exactly one match at this end. With two or more, the index holds just the
      // last of them and no mark is made.
      if (atstart == 1) pointagejointmark(chains[sg], H, marklength, &marks);
      if (atend == 1) {
        if (dist(chainstart(chains[eg]), he) > dist(chainend(chains[eg]), he)) reverseitemlist(&chains[eg]);
        pointagejointmark(H, chains[eg], marklength, &marks);
      }
    }
    for (zitem*& c : chains) freechain(&c);
  } else {
    freechain(&rules);
  }
  if (fordropouts != nullptr) {
    zitem* s = nullptr;
    zitem* t = nullptr;
    zitem* d = nullptr;
    finddropouts(doc, fordropouts, &d, &s, &t);
    freechain(&fordropouts);
    *dropouts = d;
    if (single != nullptr) *single = s;
    else freechain(&s);
    if (stretches != nullptr) *stretches = t;
    else freechain(&t);
    // The view is flagged for redrawing only when the face check found something.
    if ((d != nullptr || s != nullptr || t != nullptr) && view != nullptr) view->refresh = 1;
  }
  setcurdoc(cur);
  return marks;
}

// Runs the checks if section L1 or RULEPATH exists and passes the filter, and files each result
// under its own code. Without a report the results are freed. Zeros are asked for in mode 2 only,
// although any non-zero mode looks for joint marks.
void checkdropouts(zdoc_tag* doc, zview_tag* view, const zseldata* filter, int mode, bool doublelines,
                   zlaserprocesserrors* report) {
  if (doc == nullptr || doc->rootsection == nullptr) return;
  auto passes = [&](const char* name) {
    zitemtree* n = findsection(doc, doc->rootsection, name);
    clearmsg();
    return n != nullptr && (filter == nullptr || selkindhasvalue(filter, SELK_ITEMS, n->firstnum));
  };
  if (!passes("L1") && !passes("RULEPATH")) return;
  zitem* zeros = nullptr;
  zitem* drop = nullptr;
  zitem* single = nullptr;
  zitem* stretches = nullptr;
  zitem* copy = nullptr;
  zitem* marks = pointage0lines(doc, view, filter, mode, mode == 2 ? &zeros : nullptr, &drop, &single, &stretches,
                                doublelines ? &copy : nullptr);
  // Gives the chain to the report or frees it. The pointer is null afterwards in both cases, so
  // nothing is filed or freed twice.
  auto file = [&](int code, zitem** chain) {
    if (*chain == nullptr) return;
    if (report != nullptr) addlaserprocesserror(code, *chain, report);
    else freechain(chain);
    *chain = nullptr;
  };
  file(37, &marks);
  file(18, &zeros);
  if (drop != nullptr) {
    // The dropouts arrive as one list and are grouped into chains, so that each is filed as an
    // entry of its own. Whatever the grouping leaves over is filed together.
    zitemgroup* groups = groupitemchains(doc, &drop, 2, 0.0f, 0.0f);
    clearmsg();
    for (zitemgroup* g = groups; g != nullptr;) {
      zitemgroup* next = g->next;
      file(38, &g->items);
      freeitemgroup(&g);
      g = next;
    }
    file(38, &drop);
  }
  file(39, &single);
  // Joined to the stretches of an earlier check when the report has them;
  // with no entry left the report frees them.
  file(40, &stretches);
  if (copy != nullptr) {
    // The double-line check works on an environment, so the copied rules get a temporary tree of
    // their own, which is deleted with them.
    zitemtree* tree = nullptr;
    treeadditems(doc, copy, 1, &tree);
    if (tree != nullptr) {
      zenviron env{};
      initenviron(doc, tree, &env);
      checkoutputdoublelines(&env, report);
      ideletetree_impl(&tree);
    }
    clearmsg();
  }
}

// Without a report the checks still run, but their findings are freed and the result is 0.
int iCheckDropouts_impl(zdoc_tag* doc, zview_tag* view, zseldata* filter, int mode, int doublelines,
                        zlaserprocesserrors* errors) {
  checkdropouts(doc, view, filter, mode, doublelines != 0, errors);
  return errors != nullptr ? laserreportcount(errors) : 0;
}

// Asks for no dropouts, so the costly face check is skipped and the view is left alone. The caller
// owns the returned chains, and also the marks when it passes a place for them.
zitem* igetpointage0lines_impl(zdoc_tag* doc, zview_tag* view, zseldata* filter, zitem** marks) {
  zitem* zeros = nullptr;
  zitem* m = pointage0lines(doc, view, filter, 2, &zeros, nullptr, nullptr, nullptr, nullptr);
  if (marks != nullptr) *marks = m;
  else freechain(&m);
  return zeros;
}
