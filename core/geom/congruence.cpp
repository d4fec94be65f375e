/*
 * Decides whether items or whole lists describe the same geometry. Items are compared by their
 * ends, in either direction, and their midpoints; the list tests build on this, most simply by
 * looking in b for a partner of each item of a. Counts or total lengths are checked early, which
 * also limits what b may hold beyond a, because the searches run from a to b only. Tests that
 * transform or merge work on copies and free them before returning.
 */
#include "core/geom/congruence.h"

#include <cmath>
#include <initializer_list>

#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/geom/transform.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kPartnerTol = 0.02f;
constexpr float kTotalTol = 0.06f;

// An item of another type adds nothing to a total length and never finds a partner.
bool comparable(const zitem* i) { return i != nullptr && (i->type == ITEM_LINE || i->type == ITEM_BEZIER); }

bool agree(zcoord_tag a, zcoord_tag b) { return samepoint(a, b); }

struct zends {
  zcoord_tag s, e, m;
};

zends endsof(const zitem* i) {
  zends r{};
  itemstartpt(i, &r.s);
  itemendpt(i, &r.e);
  igetmidpt_impl(i, &r.m);
  return r;
}

int16_t codeof(const zitem* i) { return static_cast<const zitemhdr*>(i)->typecode; }

float totallength(const zitem* list) {
  float sum = 0.0f;
  for (const zitem* i = list; i != nullptr; i = i->next)
    if (comparable(i)) sum += itemlength(i);
  return sum;
}

// A copy of the list for geometry only: bridges are dropped, so that a
// transform does not need to place them again.
zitem* geometrycopy(const zitem* list, const ztransform_tag* t) {
  // The caller owns the copy and must free it with idelitemlist_impl. A null t leaves the geometry
  // in place.
  zitem* tail = nullptr;
  zitem* copy = icopyitemlist_impl(list, &tail);
  for (zitem* i = copy; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    setitembridges(nullptr, i);
    asline(i)->bridgekind = 0;
  }
  if (t != nullptr) itransitemlist_impl(t, copy);
  return copy;
}

// The first item of the list that matches the item at the tolerance.
const zitem* partnerof(const zitem* item, const zitem* list, float tol) {
  for (const zitem* j = list; j != nullptr; j = j->next)
    if (sameitemtol(item, j, tol)) return j;
  return nullptr;
}

// Distance of the point from the nearest item of the list (1e11 for none).
float distancetolist(const zitem* list, zcoord_tag p) {
  zcoord_tag on{};
  float pos = 0.0f;
  // With no nearest item the distance exceeds every tolerance used here, so callers need no
  // separate test for an empty list.
  if (nearestitem(const_cast<zitem*>(list), p, &on, &pos) == nullptr) return 1e11f;
  return pointdistance(p, on);
}

}  // namespace

bool sameitem(const zitem* a, const zitem* b) {
  if (!comparable(a) || !comparable(b) || a->type != b->type) return false;
  const zends x = endsof(a), y = endsof(b);
  // Once the starts agree, only the same direction is considered; otherwise each start must meet
  // the other item's end.
  if (agree(x.s, y.s)) {
    if (!agree(x.e, y.e)) return false;
  } else if (!agree(x.s, y.e) || !agree(x.e, y.s)) {
    return false;
  }
  // Ends alone do not tell an arc from its chord: from (0, 0) to (10, 0) a straight line has its
  // midpoint at (5, 0), a half circle at (5, 5) or (5, -5).
  return agree(x.m, y.m);
}

bool sameitemtol(const zitem* a, const zitem* b, float tol) {
  if (!comparable(a) || !comparable(b) || a->type != b->type) return false;
  const zends x = endsof(a), y = endsof(b);
  // The comparison is strict, so a tolerance of 0 matches nothing, not even an item with itself.
  if (pointdistance(x.s, y.s) < tol) {
    if (!(pointdistance(x.e, y.e) < tol)) return false;
  } else if (!(pointdistance(x.s, y.e) < tol) || !(pointdistance(x.e, y.s) < tol)) {
    return false;
  }
  return pointdistance(x.m, y.m) < tol;
}

bool listsequalinorder(const zitem* a, const ztransform_tag* t, const zitem* b) {
  if (countlist(a) != countlist(b)) return false;
  zitem* copy = geometrycopy(a, t);
  bool same = true;
  const zitem* j = b;
  // The equal counts checked above keep j from running out before i. Rule type codes play no part
  // here.
  for (const zitem* i = copy; i != nullptr && same; i = i->next, j = j->next) same = sameitem(i, j);
  idelitemlist_impl(&copy);
  return same;
}

bool listscongruent(const zitem* a, const zitem* b, bool* flag) {
  if (flag != nullptr) *flag = false;
  const int na = countlist(a), nb = countlist(b);
  if (std::abs(na - nb) > 2) return false;
  if (a == nullptr) return true;
  if (std::fabs(totallength(a) - totallength(b)) > kTotalTol) return false;
  int good = 0, bad = 0, unmatched = 0;
  for (const zitem* i = a; i != nullptr && unmatched < 3; i = i->next) {
    const zitem* partner = partnerof(i, b, kPartnerTol);
    // Lines use their stored length while Beziers are measured; items of other types never count
    // as long.
    const bool longitem = i->type == ITEM_LINE ? asline(i)->geom.length > 1.0f
                                               : comparable(i) && itemlength(i) > 1.0f;
    if (longitem) {
      if (partner != nullptr && codeof(partner) == codeof(i)) ++good;
      else ++bad;
    }
    if (partner == nullptr) ++unmatched;
  }
  // When a has no item longer than 1.0, good stays 0 and the flag is false even if the lists prove
  // congruent.
  if (flag != nullptr) *flag = bad == 0 && good > 0;
  if (unmatched == 0) return true;
  // The division is whole-numbered: a list of 5 items may have none without a partner, a list of
  // 12 may have two.
  if (unmatched > na / 6) return false;
  // The few items without a partner must still lie along b.
  for (const zitem* i = a; i != nullptr; i = i->next) {
    if (!comparable(i)) continue;
    zcoord_tag mid{};
    igetmidpt_impl(i, &mid);
    // This pass covers all comparable items of a, not just the unmatched ones, and tests their
    // midpoints only.
    if (distancetolist(b, mid) > 0.025f) return false;
  }
  return true;
}

bool listscongruentplain(const zitem* a, const zitem* b) { return listscongruent(a, b, nullptr); }

bool translistscongruent(const zitem* a, const ztransform_tag* t, const zitem* b) {
  zitem* copy = geometrycopy(a, t);
  const bool r = listscongruent(copy, b, nullptr);
  idelitemlist_impl(&copy);
  return r;
}

bool listcoveredby(const zitem* a, const zitem* b) {
  if (a == nullptr) return true;
  if (std::fabs(totallength(a) - totallength(b)) > kTotalTol) return false;
  for (const zitem* i = a; i != nullptr; i = i->next) {
    if (!comparable(i)) continue;
    if (partnerof(i, b, kPartnerTol) != nullptr) continue;
    const zends x = endsof(i);
    // An item without a partner may be part of a longer one in b, so both ends and the midpoint
    // must lie near b. A line from 0 to 5 passes this way against one from 0 to 10, provided the
    // totals agree.
    for (const zcoord_tag p : {x.s, x.e, x.m}) {
      if (!(distancetolist(b, p) < kPartnerTol)) return false;
    }
  }
  return true;
}

bool listsequalset(const zitem* a, const zitem* b) {
  if (countlist(a) != countlist(b)) return false;
  if (a == nullptr) return true;
  if (std::fabs(totallength(a) - totallength(b)) > kTotalTol) return false;
  // An item that is neither line nor Bezier finds no match, so one such item in a makes the result
  // false.
  for (const zitem* i = a; i != nullptr; i = i->next) {
    bool found = false;
    for (const zitem* j = b; j != nullptr && !found; j = j->next)
      found = sameitemtol(i, j, kPartnerTol) && codeof(i) == codeof(j);
    if (!found) return false;
  }
  return true;
}

bool translistsequalset(const zitem* a, const ztransform_tag* t, const zitem* b) {
  zitem* copy = geometrycopy(a, t);
  const bool r = listsequalset(copy, b);
  idelitemlist_impl(&copy);
  return r;
}

namespace {

// Steps 1 and 3-4 of the match on a list already transformed.
bool matchcopies(const zitem* a, float tol, const zitem* b) {
  if (std::abs(countlist(a) - countlist(b)) >= 2) return false;
  if (std::fabs(totallength(a) - totallength(b)) > tol) return false;
  bool matched = false;
  for (const zitem* i = a; i != nullptr; i = i->next) {
    // Items no longer than the tolerance need no partner: at 0.02 a stub of 0.01 is passed over.
    // They do not set matched either, so a list made only of stubs gives false.
    if (!comparable(i) || !(itemlength(i) > tol)) continue;
    if (partnerof(i, b, tol) == nullptr) return false;
    matched = true;
  }
  return matched;
}

}  // namespace

bool listsmatch(const zitem* a, const ztransform_tag* t, float tol, const zitem* b) {
  // Counts and lengths are tested before the copy is made, to spare that work on unlike lists. The
  // lengths are those before the transform; matchcopies measures again afterwards.
  if (std::abs(countlist(a) - countlist(b)) >= 2) return false;
  if (std::fabs(totallength(a) - totallength(b)) > tol) return false;
  zitem* copy = geometrycopy(a, t);
  const bool r = matchcopies(copy, tol, b);
  idelitemlist_impl(&copy);
  return r;
}

bool listsmatchdefault(const zitem* a, const ztransform_tag* t, const zitem* b) {
  return listsmatch(a, t, kPartnerTol, b);
}

bool mergedlistsmatch(const zitem* a, const zitem* b, float tol) {
  // Plain copies: the bridges take part in the merge (differing widths keep
  // two items apart), and nothing is moved that would need them placed again.
  zitem* tail = nullptr;
  zitem* ma = icopyitemlist_impl(a, &tail);
  zitem* mb = icopyitemlist_impl(b, &tail);
  // Merging comes before the count test in matchcopies, so a line split into several pieces can
  // still match a single one. The head is passed by value, and ma and mb are used and freed
  // afterwards, so the first item must survive the merge.
  if (ma != nullptr) mergechain(ma, 1, 0.005f);
  if (mb != nullptr) mergechain(mb, 1, 0.005f);
  const bool r = matchcopies(ma, tol, mb);
  idelitemlist_impl(&ma);
  idelitemlist_impl(&mb);
  return r;
}
