/*
 * Replaces rule items by generated geometry for two special rules. The tack bridge splits one item
 * and links straight legs between the halves. The zipper is first laid out as pieces on a flat
 * axis, x along the chain and y to its left, then trimmed to the chain length and finally bent
 * onto the chain. Both take over the list they are given, so callers must go on with the updated
 * list pointer.
 */
#include "core/style/ruleornaments.h"

#include <cmath>
#include <vector>

#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/style/rulegeom.h"
#include "core/style/ruletypes.h"

namespace {

constexpr float kTol = 0.005f;
constexpr double kPi = 3.141592653589793;

// A straight rule item with the attributes of the source item.
zitem* legof(const zitem* source, zcoord_tag a, zcoord_tag b) {
  zlineitem* l = newlinexy(a.x, a.y, b.x, b.y);
  const zitemhdr* h = static_cast<const zitemhdr*>(source);
  l->itemnum = h->itemnum;
  l->typecode = h->typecode;
  if (source->type == ITEM_LINE) {
    l->pointage = static_cast<const zlineitem*>(source)->pointage;
    l->bridgeset = static_cast<const zlineitem*>(source)->bridgeset;
  } else if (source->type == ITEM_BEZIER) {
    l->pointage = static_cast<const zbezieritem*>(source)->pointage;
    l->bridgeset = static_cast<const zbezieritem*>(source)->flag;
  }
  return l;
}

// The curve parameter of a Bezier at a distance along it (sampled).
float bezierparam(const zcurveseg& seg, float distance) {
  // Walks 256 chords and interpolates inside the one that reaches the distance. If 4 is covered
  // after step 9 and step 10 adds 2, distance 5 gives (9 + 0.5) / 256. A distance beyond the curve
  // gives 1.
  constexpr int kSteps = 256;
  zcoord_tag prev{};
  curvepoint(&seg, 0.0f, &prev);
  float run = 0.0f;
  for (int i = 1; i <= kSteps; ++i) {
    const float t = static_cast<float>(i) / kSteps;
    zcoord_tag p{};
    curvepoint(&seg, t, &p);
    const float step = pointdistance(prev, p);
    if (run + step >= distance && step > 0.0f) return (static_cast<float>(i - 1) + (distance - run) / step) / kSteps;
    run += step;
    prev = p;
  }
  return 1.0f;
}

struct zpiece {
  zcoord_tag a, b;
  bool arc;
  zcoord_tag centre;
  float sweep;
};

zcoord_tag arcmid(const zpiece& p) {
  // Turns the start point about the centre by half the signed sweep, so the result lies on the
  // correct side even for arcs over half a turn.
  const double a0 = std::atan2(p.a.y - p.centre.y, p.a.x - p.centre.x);
  const double r = std::hypot(p.a.x - p.centre.x, p.a.y - p.centre.y);
  const double a = a0 + p.sweep / 2.0;
  return zcoord_tag{static_cast<float>(p.centre.x + r * std::cos(a)), static_cast<float>(p.centre.y + r * std::sin(a))};
}

// Brings an angle into the range above -pi up to and including pi.
double foldangle(double a) {
  while (a <= -kPi) a += 2.0 * kPi;
  while (a > kPi) a -= 2.0 * kPi;
  return a;
}

// The signed sweep of an arc about c from a to b turning in the sense of
// direction (positive: counter-clockwise).
float sweepof(zcoord_tag c, zcoord_tag a, zcoord_tag b, float direction) {
  // Folding yields the shorter way round; a contrary direction adds or takes a full turn. From 0
  // to -90 degrees with a positive direction gives 270 degrees.
  double s = foldangle(std::atan2(b.y - c.y, b.x - c.x) - std::atan2(a.y - c.y, a.x - c.x));
  if (direction > 0.0f && s < 0.0) s += 2.0 * kPi;
  if (direction < 0.0f && s > 0.0) s -= 2.0 * kPi;
  return static_cast<float>(s);
}

// The corner between the last two straight pieces rounded with radius r,
// when the fillet's tangent points fall inside both pieces and the two
// directions are not parallel.
void roundcorner(std::vector<zpiece>* pieces, std::vector<int>* toothof, float r) {
  zpiece& in = (*pieces)[pieces->size() - 2];
  zpiece& out = pieces->back();
  zcoord_tag d1{}, d2{};
  float len1 = 0.0f, len2 = 0.0f;
  unitvecdist(in.a, in.b, &d1, &len1);
  unitvecdist(out.a, out.b, &d2, &len2);
  const float cross = d1.x * d2.y - d1.y * d2.x;
  // Nearly parallel directions leave no corner to round.
  if (std::fabs(cross) < 0.00001f) return;
  const float turn = std::atan2(cross, d1.x * d2.x + d1.y * d2.y);
  // Distance from the corner to each tangent point: a right-angle turn with r = 2 gives 2 * tan(45
  // degrees) = 2.
  const float t = r * std::tan(std::fabs(turn) / 2.0f);
  if (t > len1 - kTol || t > len2 - kTol) return;
  const zcoord_tag corner = in.b;
  const zcoord_tag t1{corner.x - d1.x * t, corner.y - d1.y * t};
  const zcoord_tag t2{corner.x + d2.x * t, corner.y + d2.y * t};
  // The normal points to the side the path turns to, where the arc's centre lies.
  const zcoord_tag n = cross > 0.0f ? zcoord_tag{-d1.y, d1.x} : zcoord_tag{d1.y, -d1.x};
  const zpiece arc{t1, t2, true, zcoord_tag{t1.x + n.x * r, t1.y + n.y * r}, turn};
  // Both neighbours are shortened before the insertion, since inserting may move the vector's
  // storage and end the life of in and out.
  in.b = t1;
  out.a = t2;
  pieces->insert(pieces->end() - 1, arc);
  // Keeps toothof the same length as pieces; the arc counts with the tooth of the piece after it.
  toothof->insert(toothof->end() - 1, toothof->back());
}

}  // namespace

void maketackbridge(float scale, bool mirrored, zitem** list, const zruletype* rule) {
  zitem* item = *list;
  if (item == nullptr || rule == nullptr) return;
  // Set before anything is split, so that both halves and the legs inherit the generic type. It
  // also takes effect when the item proves too short for a bridge.
  ashdr(item)->typecode = rule->gentype;
  const float bridge = rule->repeatlen * scale;
  float w = rule->width * scale;
  if (mirrored) w = -w;
  float tl = tackleft(rule) * scale, tr = tackright(rule) * scale;
  // A negative width swaps the left and right legs and is then used as a positive one.
  if (w < 0.0f) {
    std::swap(tl, tr);
    w = -w;
  }
  const float length = itemlength(item);
  if (!(length > bridge + kTol)) return;
  // Centres the bridge: length 100 with a bridge of 10 leaves 0 to 45 and 55 to 100.
  const float d1 = (length - bridge) / 2.0f, d2 = (length + bridge) / 2.0f;
  zcoord_tag p1{}, p2{};
  zitem* second = nullptr;
  if (item->type == ITEM_LINE) {
    const zgeomline g = asline(item)->geom;
    p1 = pointat(g, d1);
    p2 = pointat(g, d2);
    // The second half is copied while the item still exists and its attributes can be read.
    second = pieceof(item, partof(g, d2, g.length));
    // A line carrying bridges is replaced by a copy without them, so the list head changes here.
    if (asline(item)->bridge != nullptr) {
      zitem* first = pieceof(item, partof(g, 0.0f, d1));
      first->next = item->next;
      item->next = nullptr;
      ideleteitem_impl(&item);
      item = first;
      *list = item;
    } else {
      asline(item)->geom = partof(g, 0.0f, d1);
    }
  } else {
    zcurveseg seg{};
    itemgeom(item, &seg);
    const float t1 = bezierparam(seg, d1), t2 = bezierparam(seg, d2);
    curvepoint(&seg, t1, &p1);
    curvepoint(&seg, t2, &p2);
    second = icopyitem_impl(item);
    curvetoitem(&seg, second, t2, 1.0f);
    curvetoitem(&seg, item, 0.0f, t1);
  }
  zcoord_tag u{};
  float dist = 0.0f;
  unitvecdist(p1, p2, &u, &dist);
  const zcoord_tag n = leftof(u);
  // How far each leg leans along the rule: bridge 10 and width 6 give 2, towards the middle of the
  // bridge. A width above the bridge makes it negative and the legs lean outwards.
  const float h = (bridge - w) / 2.0f;
  zitem* head = nullptr;
  zitem* tail = nullptr;
  auto at = [](zcoord_tag p, float a, zcoord_tag v, float b, zcoord_tag m) {
    return zcoord_tag{p.x + a * v.x + b * m.x, p.y + a * v.y + b * m.y};
  };
  const bool riser = std::fabs(w - bridge) < kTol;
  for (int end = 0; end < 2; ++end) {
    const zcoord_tag p = end == 0 ? p1 : p2;
    const float along = end == 0 ? h : -h;
    const bool left = tl >= kTol, right = tr >= kTol;
    // With width equal to bridge the legs stand upright, so the left and right leg of an end merge
    // into one line across the rule.
    if (riser && left && right) {
      appenditemtail(legof(item, at(p, 0.0f, u, tl, n), at(p, 0.0f, u, -tr, n)), &head, &tail);
      continue;
    }
    if (left) appenditemtail(legof(item, p, at(p, along, u, tl, n)), &head, &tail);
    if (right) appenditemtail(legof(item, p, at(p, along, u, -tr, n)), &head, &tail);
  }
  // The rest of the list is hung behind the second half before the item's own link is overwritten
  // by the legs.
  second->next = item->next;
  item->next = nullptr;
  if (tail != nullptr) {
    item->next = head;
    tail->next = second;
  } else {
    item->next = second;
  }
}

void makezipper(float scale, bool mirrored, const zruletype* rule, zitem** chain) {
  if (rule == nullptr || *chain == nullptr) return;
  const float P = rule->repeatlen * scale;
  const float B = zipperbase(rule) * scale;
  const float U = zipperrun(rule) * scale;
  float W = rule->width * scale;
  if (mirrored) W = -W;
  const float r = rule->blend * scale;
  float O = zipperoffset(rule) * scale;
  const float U2 = zipperrun2(rule) * scale;
  const float W2 = zipperwidth2(rule) * scale;
  const float Ld = rule->land * scale;
  const zitem* first = *chain;
  zitem* out = nullptr;
  zitem* tail = nullptr;
  // Besides rejecting useless sizes, this keeps the divisions by hyp, sint and P below away from
  // zero.
  if (std::fabs(W) < kTol || P < 0.1f) {
    idelitemlist_impl(chain);
    return;
  }
  const float sigma = W < 0.0f ? -1.0f : 1.0f;
  const zchainmap map(first);
  const float h = map.length();
  const double hyp = std::sqrt(static_cast<double>(U) * U + static_cast<double>(W) * W);
  const double cost = U / hyp, sint = W / hyp;
  // Distance from the corner between flank and base to the fillet's tangent points. U = 3, W = 4,
  // r = 2 give cost 0.6, sint 0.8 and T = 2 * 0.4 / 0.8 = 1. c is the base left after the fillet.
  const float T = static_cast<float>(r * (1.0 - cost) / std::fabs(sint));
  const float c = B - T;
  const bool offsetgiven = std::fabs(zipperoffset(rule)) >= kTol;
  float J = c, N = 0.0f;
  double filletsweep = std::atan2(sint, cost);
  // Squared distance from the fillet's centre to the raised base end. Only when that end lies
  // outside the fillet circle does a tangent to it exist; otherwise the offset is dropped and the
  // base stays on the axis.
  const double d2 = static_cast<double>(c) * c + static_cast<double>(r - O) * (r - O);
  if (!offsetgiven || d2 - static_cast<double>(r) * r <= 0.0) {
    O = 0.0f;
  } else {
    const double L = std::sqrt(d2 - static_cast<double>(r) * r);
    const double k = (c * r - L * (r - O)) / d2;
    const double root = std::sqrt(std::fmax(0.0, 1.0 - k * k));
    // The base starts J before the tooth's end at height N. For O = 0 the formulas would reduce to
    // J = c and N = 0, the values set above.
    J = static_cast<float>(root * L);
    N = static_cast<float>(O - k * L);
    filletsweep += sigma * std::atan2(k, root);
  }
  const bool secondstep = std::fabs(W2) > kTol;
  // A chain of 100 with P = 10, U = 3 and Ld = 2 gives trunc(105.005 / 10) = 10 teeth. A result of
  // 0 or less leaves no pieces and so an empty chain.
  int teeth = static_cast<int>(std::trunc((h + P - U - Ld + 0.005f) / P));
  if (offsetgiven || secondstep) ++teeth;
  std::vector<zpiece> pieces;
  std::vector<int> toothof;
  for (int t = 0; t < teeth; ++t) {
    const float x0 = static_cast<float>(t) * P;
    const float xe = x0 + U + B;
    // The flank runs from height W towards (x0 + U, 0) and stops T short of it; with the numbers
    // above and x0 = 0 it ends at (2.4, 0.8).
    const zcoord_tag flankend{x0 + U - T * static_cast<float>(cost), T * static_cast<float>(sint)};
    pieces.push_back(zpiece{zcoord_tag{x0, W}, flankend, false, {}, 0.0f});
    toothof.push_back(t);
    const zcoord_tag basestart{xe - J, sigma * N};
    if (r > 0.0f) {
      const zcoord_tag centre{xe - c, sigma * r};
      const float sweep = sweepof(centre, flankend, basestart, static_cast<float>(foldangle(filletsweep)));
      pieces.push_back(zpiece{flankend, basestart, true, centre, sweep});
      toothof.push_back(t);
    }
    pieces.push_back(zpiece{basestart, zcoord_tag{xe, sigma * O}, false, {}, 0.0f});
    toothof.push_back(t);
    if (secondstep) {
      pieces.push_back(zpiece{zcoord_tag{xe, sigma * O}, zcoord_tag{xe + U2, sigma * (O + W2)}, false, {}, 0.0f});
      toothof.push_back(t);
      if (r > 0.0f) roundcorner(&pieces, &toothof, r);
    }
  }
  if (!pieces.empty()) {
    if (!secondstep) {
      // The last tooth's base.
      zpiece& base = pieces.back();
      // The exact comparison works because O was assigned 0 whenever no offset is in use. A flat
      // base is simply stretched or shortened to end at h.
      if (O == 0.0f) {
        base.b = zcoord_tag{h, 0.0f};
      } else if ((base.a.x - h) * (base.b.x - h) < 0.0f) {
        const float f = (h - base.a.x) / (base.b.x - base.a.x);
        base.b = zcoord_tag{h, base.a.y + f * (base.b.y - base.a.y)};
      }
    } else {
      const int last = toothof.back();
      // A tooth that starts inside the land at the chain's end is removed whole, using toothof to
      // find its pieces.
      if (static_cast<float>(last) * P > h - (Ld - kTol * scale)) {
        while (!toothof.empty() && toothof.back() == last) {
          toothof.pop_back();
          pieces.pop_back();
        }
      }
      // Finds the first piece reaching past h. A straight piece crossing h is cut there by
      // interpolation; an arc, or a piece starting at the end, is dropped. Everything behind it
      // goes too.
      for (size_t i = 0; i < pieces.size(); ++i) {
        zpiece& p = pieces[i];
        const float end = std::fmax(p.a.x, p.b.x);
        if (!(end > h + kTol * scale)) continue;
        const bool cut = !p.arc && std::fmin(p.a.x, p.b.x) < h - kTol * scale && p.b.x != p.a.x;
        if (cut) {
          const float f = (h - p.a.x) / (p.b.x - p.a.x);
          p.b = zcoord_tag{h, p.a.y + f * (p.b.y - p.a.y)};
          pieces.resize(i + 1);
        } else {
          pieces.resize(i);
        }
        break;
      }
    }
  }
  for (const zpiece& p : pieces) {
    // Mapping three points lets a piece that is straight on the flat axis become an arc where the
    // chain is curved.
    const zcoord_tag mid = p.arc ? arcmid(p) : zcoord_tag{(p.a.x + p.b.x) / 2.0f, (p.a.y + p.b.y) / 2.0f};
    const zgeomline g = arcthrough(map.map(p.a.x, p.a.y), map.map(mid.x, mid.y), map.map(p.b.x, p.b.y));
    zitem* piece = pieceof(first, g);
    ashdr(piece)->typecode = 1;
    if (pointdistance(zcoord_tag{g.startx, g.starty}, zcoord_tag{g.endx, g.endy}) < 1e-6f && !p.arc) {
      ideleteitem_impl(&piece);
      continue;
    }
    appenditemtail(piece, &out, &tail);
  }
  // Freed only now, because first, the source of every piece's attributes, belongs to this chain.
  idelitemlist_impl(chain);
  *chain = out;
}
