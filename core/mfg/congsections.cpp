// Congruent items and sections: twins near an item, the transforms that
// carry one item onto another, and the classes of congruent sub-sections.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/congruentsections.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"

namespace {

// Also used for nick centres and Bezier inner points; it stays fixed whatever tolerance the
// settings carry.
constexpr float kSamePoint = 0.005f;

bool isshape(const zitem* i) { return i != nullptr && (i->type == ITEM_LINE || i->type == ITEM_BEZIER); }

// Call only for items isshape accepts: whatever is not a line is read as a Bezier, whose ends are
// control points 0 and 3.
void endsof(const zitem* i, zcoord_tag* s, zcoord_tag* e) {
  if (i->type == ITEM_LINE) {
    const zgeomline& g = static_cast<const zlineitem*>(i)->geom;
    *s = {g.startx, g.starty};
    *e = {g.endx, g.endy};
  } else {
    const zbezieritem* b = static_cast<const zbezieritem*>(i);
    *s = b->p[0];
    *e = b->p[3];
  }
}

float radiusof(const zitem* i) { return i->type == ITEM_LINE ? static_cast<const zlineitem*>(i)->geom.radius : -1.0f; }

float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The point is a column vector and m11, m12 the first row, so {0, -1, 1, 0} turns (1, 0) into (0,
// 1). itemtransforms builds its matrices to this convention.
zcoord_tag apply(const ztransform_tag& t, zcoord_tag p) {
  return {t.tx + t.m11 * p.x + t.m12 * p.y, t.ty + t.m21 * p.x + t.m22 * p.y};
}

int16_t typecodeof(const zitem* i) { return static_cast<const zitemhdr*>(i)->typecode; }

// Radii close enough for the same arc (relative for large ones).
bool sameradius(float ra, float rb, float t) {
  if (std::fabs(ra - rb) <= t) return true;
  // With ra = 1000 and t = 0.005 the radii may differ by 0.505.
  return ra > 10.0f && rb > 10.0f && std::fabs(ra - rb) <= ra * 0.0005f + t;
}

// Depth 0 compares geometry alone, 1 adds the type code and 2 adds the nicks.
bool sameattributes(const zitem* a, const zitem* b, int depth) {
  if (depth >= 1 && typecodeof(a) != typecodeof(b)) return false;
  if (depth >= 2 && !samenicks(a, b)) return false;
  return true;
}

// Whether found is the same item as x within t.
bool sameas(const zitem* x, const zitem* f, int depth, float t) {
  if (f->type != x->type) return false;
  if (x->type == ITEM_LINE) {
    const zgeomline& a = static_cast<const zlineitem*>(x)->geom;
    const zgeomline& b = static_cast<const zlineitem*>(f)->geom;
    bool radii = std::fabs(a.radius - b.radius) <= t;
    // The radius of a flat arc changes a lot for a tiny shift of its middle, so large arcs are
    // compared by their midpoints instead. The ends are still checked below.
    if (!radii && a.radius > 10.0f && b.radius > 10.0f) {
      zcoord_tag ma, mb;
      igetmidpt_impl(x, &ma);
      igetmidpt_impl(f, &mb);
      radii = dist(ma, mb) < a.radius * 0.0005f + t;
    }
    if (!radii) return false;
    const zcoord_tag as{a.startx, a.starty}, ae{a.endx, a.endy};
    const zcoord_tag bs{b.startx, b.starty}, be{b.endx, b.endy};
    const bool arc = a.radius > 0.0f;
    // Direction does not matter for a match, but sweep must agree with it: the same arc drawn from
    // its other end has the opposite sweep sign. Equal signs with swapped ends mean an arc bulging
    // to the other side.
    if (dist(as, bs) <= t) {
      if (dist(ae, be) > t) return false;
      if (arc && (a.sweep > 0.0f) != (b.sweep > 0.0f)) return false;
    } else {
      if (dist(as, be) > t || dist(ae, bs) > t) return false;
      if (arc && (a.sweep > 0.0f) == (b.sweep > 0.0f)) return false;
    }
    // Separates the short and the long arc over the same ends and radius. A difference equal to t
    // already fails, so a tolerance of 0 matches no line.
    if (std::fabs(itemlength(x) - itemlength(f)) >= t) return false;
  } else if (x->type == ITEM_BEZIER) {
    const zbezieritem* a = static_cast<const zbezieritem*>(x);
    const zbezieritem* b = static_cast<const zbezieritem*>(f);
    // One full pass over the control points tests both directions; the curve matches if either
    // survives.
    bool inorder = true, reversed = true;
    for (int k = 0; k < 4; ++k) {
      if (dist(a->p[k], b->p[k]) > t) inorder = false;
      if (dist(a->p[k], b->p[3 - k]) > t) reversed = false;
    }
    if (!inorder && !reversed) return false;
    if (std::fabs(itemlength(x) - itemlength(f)) >= t) return false;
  } else {
    // Items without a defining line: the same kind over the same box.
    zsize_tag ea, eb;
    itemextent(nullptr, x, 0, &ea);
    itemextent(nullptr, f, 0, &eb);
    if (std::fabs(ea.xmin - eb.xmin) > t || std::fabs(ea.xmax - eb.xmax) > t || std::fabs(ea.ymin - eb.ymin) > t ||
        std::fabs(ea.ymax - eb.ymax) > t)
      return false;
    // Leaves before the attribute test, so depth has no effect on these items.
    return true;
  }
  return sameattributes(x, f, depth);
}

void pushtransform(const ztransform_tag& t, std::vector<ztransform_tag>* list) { list->push_back(t); }

// A flip of x only, about a vertical axis; the translation is not looked at, so the axis may lie
// anywhere.
bool plainmirror(const ztransform_tag& t) {
  return std::fabs(t.m11 + 1.0f) <= 1e-5f && std::fabs(t.m12) <= 1e-5f && std::fabs(t.m21) <= 1e-5f &&
         std::fabs(t.m22 - 1.0f) <= 1e-5f;
}

}  // namespace

// Null, an item that is not a line and a line without bridge data all count as having no nicks, so
// two such items agree. Otherwise the counts must be equal and the centres must match index by
// index.
bool samenicks(const zitem* a, const zitem* b) {
  zbridgedata ra{}, rb{};
  const bool la = a != nullptr && a->type == ITEM_LINE && static_cast<const zlineitem*>(a)->bridge != nullptr;
  const bool lb = b != nullptr && b->type == ITEM_LINE && static_cast<const zlineitem*>(b)->bridge != nullptr;
  if (la) igetbridgedata_impl(a, &ra);
  if (lb) igetbridgedata_impl(b, &rb);
  const int na = la ? ra.nickcount : 0, nb = lb ? rb.nickcount : 0;
  if (na != nb) return false;
  for (int k = 0; k < na; ++k)
    if (std::fabs(ra.nickcentres[k] - rb.nickcentres[k]) > kSamePoint) return false;
  return true;
}

// On success the caller owns *found and must delete it; on failure it is null. foundenv may be
// null when the environment of the twin is not wanted.
bool findsameitem(const zitem* x, const zenviron* env, int depth, float tolerance, zitem** found,
                  zenviron* foundenv) {
  *found = nullptr;
  if (foundenv != nullptr) *foundenv = zenviron{};
  if (x == nullptr || env == nullptr || env->node == nullptr) return false;
  zsearch* state = nullptr;
  startnearsearch(env, x, tolerance, nullptr, 0, &identitytrans, 1, &state);
  zitem* item = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    if (item->type == x->type && sameas(x, item, depth, tolerance)) {
      *found = item;
      // Copied before endsearch, which ends the state that holds this environment.
      if (foundenv != nullptr) icopyenviron_impl(&state->environment, foundenv);
      endsearch(&state);
      return true;
    }
    // The search hands over each item to its caller, so those that do not match are deleted here.
    ideleteitem_impl(&item);
  }
  clearmsg();
  return false;
}

// Both items must be lines. Only centres are compared, because itemtransforms has already matched
// lengths and radii. For ends (0, 0) and (2, 0), a centred at (1, 1) and b at (1, -1), the
// identity misses by 2 and is refused, while the half turn and the mirror along the chord pass.
bool arcmaps(const ztransform_tag* t, const zitem* a, const zitem* b, float tolerance) {
  const zgeomline& ga = static_cast<const zlineitem*>(a)->geom;
  const zgeomline& gb = static_cast<const zlineitem*>(b)->geom;
  return dist(apply(*t, {ga.centrex, ga.centrey}), {gb.centrex, gb.centrey}) <= tolerance;
}

// Tests the two inner control points of Beziers, not boxes; any other type gives false. The ends
// are left to the way the candidates are built.
bool boxmaps(const zitem* a, const ztransform_tag* t, const zitem* b) {
  if (a->type != ITEM_BEZIER || b->type != ITEM_BEZIER) return false;
  const zbezieritem* pa = static_cast<const zbezieritem*>(a);
  const zbezieritem* pb = static_cast<const zbezieritem*>(b);
  const zcoord_tag p1 = apply(*t, pa->p[1]), p2 = apply(*t, pa->p[2]);
  if (dist(p1, pb->p[1]) <= kSamePoint && dist(p2, pb->p[2]) <= kSamePoint) return true;
  // A Bezier carried onto a reversed twin meets its inner points the other way round.
  return dist(p1, pb->p[2]) <= kSamePoint && dist(p2, pb->p[1]) <= kSamePoint;
}

// Appends up to four transforms carrying a onto b and leaves earlier entries in out alone. Each
// one fits this pair only; whether it fits the whole section is for sectionmaps to decide.
void itemtransforms(const zitem* a, const zcongsettings* st, const zitem* b, std::vector<ztransform_tag>* out) {
  if (!isshape(a) || !isshape(b) || a->type != b->type) return;
  const float t = st->tolerance;
  if (std::fabs(itemlength(a) - itemlength(b)) >= t) return;
  if (!sameattributes(a, b, st->depth)) return;
  zcoord_tag sa, ea, sb, eb;
  endsof(a, &sa, &ea);
  endsof(b, &sb, &eb);
  // A closed item has no chord direction, so it gives (0, 0) instead of dividing by a length near
  // zero.
  auto unit = [](zcoord_tag s, zcoord_tag e) {
    const double dx = e.x - s.x, dy = e.y - s.y, l = std::hypot(dx, dy);
    return l < kSamePoint ? std::pair<double, double>{0.0, 0.0} : std::pair<double, double>{dx / l, dy / l};
  };
  const auto [ux, uy] = unit(sa, ea);
  const auto [vx, vy] = unit(sb, eb);
  // Cosine and sine of the turn from a's chord to b's. From (1, 0) to (0, 1) they are c = 0 and s
  // = 1, a quarter turn.
  double c = ux * vx + uy * vy, s = ux * vy - uy * vx;
  const double n = std::hypot(c, s);
  // One of the items has no direction, so no turn can be derived and none is assumed.
  if (n < 1e-9) {
    c = 1.0;
    s = 0.0;
  } else {
    c /= n;
    s /= n;
  }
  // Doubled direction angle of a, for the reflection along it.
  const double c2 = ux * ux - uy * uy, s2 = 2.0 * ux * uy;
  // Without a direction c2 and s2 are both 0 and would give an all-zero matrix; the x axis serves
  // as the mirror line instead.
  const bool zerodir = ux == 0.0 && uy == 0.0;
  const double mc2 = zerodir ? 1.0 : c2, ms2 = zerodir ? 0.0 : s2;
  // The translation is whatever puts from exactly on to after the matrix is applied.
  auto make = [](double m11, double m12, double m21, double m22, zcoord_tag from, zcoord_tag to) {
    ztransform_tag r;
    r.m11 = static_cast<float>(m11);
    r.m12 = static_cast<float>(m12);
    r.m21 = static_cast<float>(m21);
    r.m22 = static_cast<float>(m22);
    r.tx = static_cast<float>(to.x - (m11 * from.x + m12 * from.y));
    r.ty = static_cast<float>(to.y - (m21 * from.x + m22 * from.y));
    return r;
  };
  // R·M with M the reflection [[c2, s2], [s2, -c2]].
  const double r11 = c * mc2 - s * ms2, r12 = c * ms2 + s * mc2;
  const double r21 = s * mc2 + c * ms2, r22 = s * ms2 - c * mc2;
  // The order matters below: 0 and 1 are turns, 2 and 3 mirrors; 0 and 2 put start on start, 1 and
  // 3 start on end. With a from (0, 0) to (10, 0) and b from (5, 5) to (5, 15), candidate 0 shifts
  // by (5, 5) and candidate 1 by (5, 15), taking (10, 0) to (5, 5).
  ztransform_tag cand[4] = {make(c, -s, s, c, sa, sb), make(-c, s, -s, -c, sa, eb), make(r11, r12, r21, r22, sa, sb),
                            make(-r11, -r12, -r21, -r22, sa, eb)};
  bool ok[4] = {true, true, true, true};
  if (a->type == ITEM_LINE) {
    const float ra = radiusof(a), rb = radiusof(b);
    if (!sameradius(ra, rb, kSamePoint)) return;
    // A straight line fits all four candidates, so they all go on to the test of the whole
    // section.
    if (ra > 0.0f)
      for (int k = 0; k < 4; ++k) ok[k] = arcmaps(&cand[k], a, b, t);
  } else {
    for (int k = 0; k < 4; ++k) ok[k] = boxmaps(a, &cand[k], b);
  }
  if (!st->mirror) {
    for (int k = 2; k < 4; ++k)
      if (!(st->plainmirror && plainmirror(cand[k]))) ok[k] = false;
  }
  // Start-on-start needs chords pointing the same way, start-on-end opposite ones, to within about
  // 0.8 degrees. What remains is a shift or a reflection along a's own chord.
  if (!st->rotate) {
    if (c < 0.9999) ok[0] = ok[2] = false;
    if (c > -0.9999) ok[1] = ok[3] = false;
  }
  for (int k = 0; k < 4; ++k)
    if (ok[k]) pushtransform(cand[k], out);
}

void uniquetransforms(std::vector<ztransform_tag>* list) {
  std::vector<ztransform_tag> kept;
  for (const ztransform_tag& t : *list) {
    bool repeat = false;
    for (const ztransform_tag& k : kept) {
      if (std::fabs(t.tx - k.tx) <= kSamePoint && std::fabs(t.ty - k.ty) <= kSamePoint &&
          std::fabs(t.m11 - k.m11) <= 1e-5f && std::fabs(t.m12 - k.m12) <= 1e-5f && std::fabs(t.m21 - k.m21) <= 1e-5f) {
        repeat = true;
        break;
      }
    }
    if (!repeat) kept.push_back(t);
  }
  list->swap(kept);
}

// A congruence carries longest items onto longest items, so pairing just these is enough to meet
// its transform. Two items on each side make 4 pairs and at most 16 transforms before repeats go.
void sectiontransforms(const zcongsettings* settings, const zitem* a, const zitem* b, std::vector<ztransform_tag>* out) {
  for (const zitem* i = a; i != nullptr; i = i->next)
    for (const zitem* j = b; j != nullptr; j = j->next) itemtransforms(i, settings, j, out);
  uniquetransforms(out);
}

// The caller owns the returned chain. count takes in all lines and Beziers met, not just those
// returned.
zitem* longestitems(const zenviron* env, float* greatest, float tolerance, int* count) {
  *greatest = 0.0f;
  *count = 0;
  if (env == nullptr || env->node == nullptr) return nullptr;
  zitem* head = nullptr;
  zsearch* state = nullptr;
  startnearsearch(env, nullptr, 0.0f, nullptr, 0, &identitytrans, 1, &state);
  zitem* item = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    if (isshape(item)) {
      ++*count;
      const float l = itemlength(item);
      // greatest is still growing, so early items can get in too short. With tolerance 0.01 and
      // lengths 5, 10, 9.995 all three are kept here, and the pass below drops the 5.
      if (l > *greatest - tolerance) {
        if (l > *greatest) *greatest = l;
        item->next = head;
        head = item;
        continue;
      }
    }
    ideleteitem_impl(&item);
  }
  clearmsg();
  // Drop the early ones that a later, longer item left behind; keep list order.
  zitem* kept = nullptr;
  zitem** link = &kept;
  // Items are relinked and deleted during the second pass, so it walks this array instead of the
  // chain. The chain was built by prepending; going backwards restores the order of the search.
  std::vector<zitem*> reversed;
  for (zitem* i = head; i != nullptr; i = i->next) reversed.push_back(i);
  for (auto it = reversed.rbegin(); it != reversed.rend(); ++it) {
    zitem* i = *it;
    if (itemlength(i) > *greatest - tolerance) {
      *link = i;
      link = &i->next;
    } else {
      i->next = nullptr;
      ideleteitem_impl(&i);
    }
  }
  *link = nullptr;
  return kept;
}

namespace {

// One section with the figures that rule out a match cheaply. It owns the longest chain, which
// findcongsections frees at the end; taken is set once the section belongs to a class.
struct zcandidate {
  zitemtree* node;
  zenviron env;
  zitem* longest;
  float greatest;
  int count;
  bool taken;
};

// Every item of the first member, carried by t, has its twin in the candidate.
bool sectionmaps(const zenviron* first, const ztransform_tag& t, const zenviron* cand, const zcongsettings* st) {
  zsearch* state = nullptr;
  startnearsearch(first, nullptr, 0.0f, nullptr, 0, &identitytrans, 1, &state);
  zitem* item = nullptr;
  bool all = true;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    // Section markers are not part of the shape and need no twin.
    if (item->type != ITEM_SECTION && item->type != ITEM_SECEND) {
      // Moves the copy the search handed over, not the model's item.
      itranspitem_impl(&t, item);
      zitem* twin = nullptr;
      if (!findsameitem(item, cand, st->depth, st->tolerance, &twin, nullptr)) all = false;
      if (twin != nullptr) ideleteitem_impl(&twin);
    }
    ideleteitem_impl(&item);
    // One miss settles it; the unfinished search must then be ended by hand.
    if (!all) {
      endsearch(&state);
      break;
    }
  }
  clearmsg();
  return all;
}

}  // namespace

// Each collected section ends up in exactly one class, and one without a twin forms a class of
// count 1. Later sections are compared with the first member only, and a member's transform leads
// from that first member to it.
void findcongsections(const zenviron* env, const zcongsettings* st, zrepeatgroup** classes) {
  *classes = nullptr;
  if (env == nullptr || env->node == nullptr || st == nullptr) return;
  std::vector<zcandidate> members;
  foreachsectionentry(env->node, [&](zitemtree* n) {
    if (n->header == nullptr) return;
    zcandidate c{};
    c.node = n;
    icopyenviron_impl(env, &c.env);
    // An included or placed section has a placement of its own, so its environment must be entered
    // and its transform worked out; a plain one shares env's coordinates.
    if (n->kind == TREE_INCLUDE || n->header->placement != nullptr) {
      if (!enterenvinclude(&c.env, n)) {
        clearmsg();
        // Leaves only the lambda: a section that cannot be entered is passed over and the walk
        // goes on.
        return;
      }
      calcenvtransform(false, &c.env);
    } else {
      c.env.node = n;
    }
    members.push_back(c);
  });
  for (zcandidate& c : members) c.longest = longestitems(&c.env, &c.greatest, st->tolerance, &c.count);
  zrepeatgroup** link = classes;
  for (size_t i = 0; i < members.size(); ++i) {
    zcandidate& first = members[i];
    if (first.taken) continue;
    first.taken = true;
    auto* cls = new zrepeatgroup{1, nullptr, nullptr};
    zrepeatmember** mlink = &cls->members;
    auto addmember = [&](const zcandidate& m, const ztransform_tag& t) {
      auto* member = new zrepeatmember{};
      // Copies the full size of the member's name field, so the header's name must be at least
      // that large.
      std::memcpy(member->name, m.node->header->name, sizeof member->name);
      member->transform = t;
      member->section = m.node;
      *mlink = member;
      mlink = &member->next;
    };
    addmember(first, identitytrans);
    for (size_t j = i + 1; j < members.size(); ++j) {
      zcandidate& cand = members[j];
      // Cheap tests before any search: a congruent section has as many lines and curves and the
      // same greatest length.
      if (cand.taken || cand.count != first.count || std::fabs(cand.greatest - first.greatest) >= st->tolerance) continue;
      std::vector<ztransform_tag> transforms;
      // Without lines or curves there is nothing to derive a transform from, so such sections
      // match only where they already coincide.
      if (first.count > 0) sectiontransforms(st, first.longest, cand.longest, &transforms);
      else transforms.push_back(identitytrans);
      for (const ztransform_tag& t : transforms) {
        if (sectionmaps(&first.env, t, &cand.env, st)) {
          cand.taken = true;
          addmember(cand, t);
          ++cls->count;
          // The first transform that fits is recorded; going on could add the same section twice.
          break;
        }
      }
    }
    *link = cls;
    link = &cls->next;
  }
  // The chains are reused for each comparison above, so they can be freed only now.
  for (zcandidate& c : members) idelitemlist_impl(&c.longest);
}
