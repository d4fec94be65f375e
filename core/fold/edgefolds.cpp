/*
 * Turns stretches of a face outline into edge folds: strips with a run on the outline, an inset
 * chain offset into the face and side chains at the corners. The entries form a ring, and each
 * owns its run, the gap up to the next run and both sides of the corner that follows. Short runs
 * are handed back to the gaps, crease profiles set the inset widths, and corners are joined where
 * neighbouring extended insets cross. Joining trims those extended insets, so any narrowing, which
 * rebuilds them, belongs before it. Removing narrow entries needs finished sides, because an entry
 * lacking one is dropped.
 */
#include "core/fold/edgefolds.h"
#include "core/fold/solverhelpers.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/fold/creaseprofile.h"
#include "core/fold/fitfold.h"
#include "core/fold/foldorder.h"
#include "core/fold/foldscene.h"
#include "core/fold/tearpoints.h"
#include "core/fold/unfolded.h"
#include "core/geom/chainpos.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/mergechains.h"
#include "core/geom/primitives.h"
#include "core/geom/projections.h"
#include "core/mfg/chainsplit.h"
#include "core/mfg/offsets.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"

namespace {

constexpr float kTwoPi = 6.2831853f;

float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }
// Compares each axis on its own, so points 0.004 apart in both x and y still match although their
// distance is about 0.0057.
bool samepoint(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) < 0.005f && std::fabs(a.y - b.y) < 0.005f; }
zcoord_tag pt(const float* p) { return {p[0], p[1]}; }
void put(float* p, zcoord_tag q) {
  p[0] = q.x;
  p[1] = q.y;
}

zitem* lastof(zitem* list) {
  while (list != nullptr && list->next != nullptr) list = list->next;
  return list;
}
// Links the items in without copying them, so the list owns them afterwards and the caller has to
// give up its own pointer.
void append(zitem** list, zitem* add) {
  if (add == nullptr) return;
  zitem** slot = list;
  while (*slot != nullptr) slot = &(*slot)->next;
  *slot = add;
}
// Callers test or refill the pointer straight after this call, so it has to come back null.
void freelist(zitem** list) { idelitemlist_impl(list); }

// Drops a first and then a last item shorter than the length, while more
// than one item is left.
void trimends(zitem** list, float shortest) {
  if (*list != nullptr && (*list)->next != nullptr && itemlength(*list) < shortest) delfirstitem(list);
  // Tests the list as the first deletion left it, so a list of two short items loses one and keeps
  // the other.
  if (*list != nullptr && (*list)->next != nullptr && itemlength(lastof(*list)) < shortest) dellastitem(list);
}

// A copy of the run merged, trimmed and offset into the face.
zitem* insetof(const zitem* run, float w, float shortest) {
  zitem* c = icopyitemlist_impl(run, nullptr);
  if (c == nullptr) return nullptr;
  mergechain(c, 0, 0.005f);
  trimends(&c, shortest);
  // A non-zero result is a failed offset; the copy is then dropped and the caller gets null
  // instead of a half-made inset.
  if (offsetchain(-w, 1, 0, &c) != 0) freelist(&c);
  return c;
}

// Takes ownership of inset and replaces both old chains. The extended chain is a separate copy
// whose ends are lengthened by 1.8 times the width, 0.9 for a width of 0.5, so that neighbouring
// insets can cross at a corner. A null inset leaves both chains null.
void setinsets(zedgefold* e, zitem* inset, float w) {
  freelist(&e->inset);
  freelist(&e->extinset);
  e->inset = inset;
  if (inset != nullptr) {
    e->extinset = icopyitemlist_impl(inset, nullptr);
    extendchainends(1.8f * w, e->extinset);
  }
}

float chordof(const zitem* list) {
  if (list == nullptr) return 0.0f;
  zcoord_tag s, e;
  chainends(list, &s, &e);
  return dist(s, e);
}

// An empty list gives the origin, which is no real position; callers that may pass one have to
// deal with that result themselves.
zcoord_tag middleof(zitem* list) {
  zcoord_tag m{0, 0};
  if (list != nullptr) pointalongchain(list, 0.5f * listlength(list), &m);
  return m;
}

float distancetolist(zcoord_tag p, const zitem* list) { return idistfromlines_impl(p, list); }

// The position of the point along the chain (its nearest point).
float positionalong(zitem* chain, zcoord_tag p) {
  float s = 0.0f;
  nearestitem(chain, p, nullptr, &s);
  return s;
}

// Tells whether the first item of probe, a straight line, crosses the list away from its own ends.
// Crossings within inset of either end are ignored, because a probe that merely touches the list
// with its end does not count.
bool crossesinside(const zitem* probe, const zitem* list, float inset) {
  const zgeomline& g = asline(probe)->geom;
  for (const zitem* it = list; it != nullptr; it = it->next) {
    if (it->type != ITEM_LINE) continue;
    int16_t n = 0;
    zcoord_tag p1{0, 0}, p2{0, 0};
    iintersect_impl(&g, &asline(it)->geom, &n, &p1, &p2);
    for (int k = 0; k < n; ++k) {
      const zcoord_tag x = k == 0 ? p1 : p2;
      const float s = dist(itemstart(probe), x);
      if (s > inset && s < g.length - inset) return true;
    }
  }
  return false;
}

// Removes entry k from the table: its run turns cut and goes with its gap
// behind the previous entry's gap.
void removeentry(zedgefold* table, int k, int* count, bool alllists) {
  zedgefold* e = &table[k];
  // A lone entry is its own predecessor, so there is no other gap to take its run; everything is
  // freed and the table becomes empty.
  if (*count == 1) {
    freeedgefolds(e, 1);
    std::memset(e, 0, sizeof *e);
    *count = 0;
    return;
  }
  if (alllists) {
    freelist(&e->inset);
    freelist(&e->extinset);
    freelist(&e->endside);
    freelist(&e->nextstartside);
  }
  for (zitem* it = e->run; it != nullptr; it = it->next) setitemrule(it, 1);
  zedgefold* prev = &table[(k + *count - 1) % *count];
  // The run goes in before its own gap, which keeps the previous gap in outline order: old gap,
  // removed run, removed gap.
  append(&prev->gap, e->run);
  append(&prev->gap, e->gap);
  // The previous entry owns both chains now; without this the next call would free them under it.
  e->run = e->gap = nullptr;
  freeedgefolds(e, 1);
  for (int j = k; j + 1 < *count; ++j) table[j] = table[j + 1];
  --*count;
  // The shift copied the last entry's pointers one place down. Clearing the old place keeps two
  // entries from owning the same lists.
  std::memset(&table[*count], 0, sizeof table[*count]);
}

// The part of a copy of the chain before (or after) the point.
zitem* partof(const zitem* chain, zcoord_tag p, bool after) {
  zitem* c = icopyitemlist_impl(chain, nullptr);
  if (c == nullptr) return nullptr;
  // The cut leaves the part before the point in c and returns the part after it. Either may be
  // null, so callers can get null back; the original chain stays whole.
  zitem* rest = cutchainatpoint(p, &c);
  if (after) {
    freelist(&c);
    return rest;
  }
  freelist(&rest);
  return c;
}

}  // namespace

// ---- small helpers

bool foldcodedrule(int t) {
  return (t >= 2 && t <= 6) || t == 8 || t == 9 || t == 15 || t == 101 || t == 103 || t == 108 || t == 109 ||
         t == 206 || t == 223 || t == 224 || (t >= 251 && t <= 256);
}

void setitemrule(zitem* item, int code) { static_cast<zitemhdr*>(item)->typecode = static_cast<int16_t>(code); }

zitem* straightline(zcoord_tag p, zcoord_tag q, int code) {
  zitem* l = nullptr;
  newruleline(&p, &q, code, 0, &l);
  return l;
}

zcoord_tag itemstart(const zitem* item) { return itemstartpoint(item); }
zcoord_tag itemend(const zitem* item) {
  zcoord_tag p{0, 0};
  itemendpt(item, &p);
  return p;
}

zcoord_tag pointalongitem(const zitem* item, float d) {
  const zgeomline& g = asline(item)->geom;
  // A negative radius marks a straight line. Very short items take this path too, with t held at 0
  // so that nothing is divided by a length near zero.
  if (g.radius < 0.0f || g.length < 1e-9f) {
    const float t = g.length > 1e-9f ? d / g.length : 0.0f;
    return {g.startx + t * (g.endx - g.startx), g.starty + t * (g.endy - g.starty)};
  }
  float a0 = std::atan2(g.starty - g.centrey, g.startx - g.centrex);
  if (a0 < 0) a0 += kTwoPi;
  const float r = g.radius < 1e-6f ? 1e-6f : g.radius;
  // Distance over radius gives the angle to travel, and the sign of the sweep gives its direction.
  // With centre (0,0), start (2,0), radius 2 and a positive sweep, d = 3.14 turns by 1.57 and
  // lands at about (0,2).
  const float a = g.radius < 1e-6f ? 1.5707964f : a0 + (g.sweep >= 0 ? 1.0f : -1.0f) * d / r;
  return {g.centrex + g.radius * std::cos(a), g.centrey + g.radius * std::sin(a)};
}

static zcoord_tag tangentat(const zitem* item, bool atend) {
  const zgeomline& g = asline(item)->geom;
  if (g.radius < 0.0f) {
    const float dx = g.endx - g.startx, dy = g.endy - g.starty, l = std::hypot(dx, dy);
    // Too short to normalise: the raw difference is returned, so callers cannot count on unit
    // length here.
    if (l < 1e-6f) return {dx, dy};
    return {dx / l, dy / l};
  }
  const zcoord_tag p = atend ? zcoord_tag{g.endx, g.endy} : zcoord_tag{g.startx, g.starty};
  float rx = p.x - g.centrex, ry = p.y - g.centrey;
  const float l = std::hypot(rx, ry);
  if (l >= 1e-6f) rx /= l, ry /= l;
  // The tangent is the radius direction turned a quarter, to the left for a sweep of zero or more
  // and to the right otherwise. At (2,0) around (0,0) a positive sweep heads along (0,1).
  return g.sweep >= 0 ? zcoord_tag{-ry, rx} : zcoord_tag{ry, -rx};
}
zcoord_tag starttangent(const zitem* item) { return tangentat(item, false); }
zcoord_tag endtangent(const zitem* item) { return tangentat(item, true); }

// ---- widths and runs

float edgewidth(const zfolddesign* design) {
  int drawflute = 0;
  if (showflute(design, &drawflute)) return 0.1f;
  const float w = 0.19f * design->caliper() + 0.35f;
  return w > 0.8f ? 0.8f : w;
}

float edgewidthoftype(const zfolddesign* design, int code) {
  int drawflute = 0;
  if (showflute(design, &drawflute)) return 0.1f;
  float w = std::fmin(0.19f * design->caliper() + 0.35f, 0.8f);
  if (code == 107) w = std::fmin(w, 0.5f);
  // Applied after the cap, so these codes may exceed 0.8: with caliper 1 the width rises from 0.54
  // to 1.5, or to 0.75 when drawflute is set.
  if (code == 2 || code == 8) w = std::fmax(w, (drawflute ? 0.75f : 1.5f) * design->caliper());
  return w;
}

float minimumedgerun(float caliper, float shortest) {
  const float c = caliper < 0.2f ? 0.2f : caliper;
  float m = 1.1f * c > 1.5f ? 1.1f * c : 1.5f;
  if (m > 5.0f) m = 5.0f;
  // Comes last so that it wins over the other limits: a run exactly as long as shortest is never
  // below the minimum. Caliper 2 with shortest 10 gives 2.2, while shortest 1 brings the result
  // down to 0.995.
  if (m > shortest - 0.005f) m = shortest - 0.005f;
  return m;
}

// Removes one entry per scan and starts again, because a removal shifts the indexes and lengthens
// a gap. With a minimum of 1.5, a run of 1.2 goes in any case, one of 2.0 goes only if no fold
// lies within 0.1 of its middle, and one of 3.5 stays. When several qualify, the last in the table
// goes first.
void dropshortedgefolds(zfolddesign* design, zedgefold* table, float caliper, float shortest, int* count) {
  const float m = minimumedgerun(caliper, shortest);
  for (;;) {
    int pick = -1;
    for (int k = 0; k < *count; ++k) {
      const float l = listlength(table[k].run);
      if (l < m) {
        pick = k;
        continue;
      }
      if (!(l < 3.0f)) continue;
      const zcoord_tag mid = middleof(table[k].run);
      bool far = true;
      for (const zfold* f = design->foldlist; f != nullptr && far; f = f->masterlink)
        if (f->items != nullptr && distancetolist(mid, f->items) < 0.1f) far = false;
      if (far) pick = k;
    }
    if (pick < 0) return;
    removeentry(table, pick, count, false);
  }
}

// Takes ownership of chain, which either becomes the new run or is freed, so the caller must not
// use it afterwards. With a null chain the run stays as it is and only the insets are rebuilt from
// it.
void buildinsets(zedgefold* e, zitem* chain, float w) {
  if (chain == nullptr) {
    setinsets(e, insetof(e->run, w, 0.02f), w);
    return;
  }
  zitem* off = icopyitemlist_impl(chain, nullptr);
  if (offsetchain(-w, 1, 0, &off) != 0) freelist(&off);
  const int g = itemrule(chain);
  // Cut runs and linked entries keep the prepared chain as their run, so that run and inset carry
  // matching tear points. For other runs the chain serves only to make the inset.
  const bool cutcoded = g == 1 || g == 105 || e->linked != nullptr;
  if (cutcoded) {
    // Tear points of the edge and of its inset split opposite one another,
    // the edge's own with short cut ends.
    splittearpoints(0, chain, off);
    splittearpoints(1, nullptr, chain);
  }
  // Second attempt after a failed offset, this time without end items shorter than 0.1. If it
  // fails as well, the entry ends up with no insets.
  if (off == nullptr) {
    zitem* c = icopyitemlist_impl(chain, nullptr);
    trimends(&c, 0.1f);
    if (offsetchain(-w, 1, 0, &c) != 0) freelist(&c);
    off = c;
  }
  if (cutcoded) {
    freelist(&e->run);
    e->run = chain;
  } else {
    freelist(&chain);
  }
  setinsets(e, off, w);
}

void edgefoldprofiles(zfolddesign* design, zedgefold* table, int count, float* lastwidth, float* largest) {
  int drawflute = 0;
  const bool s = showflute(design, &drawflute);
  const bool radii = design->bentfolds == 1;
  float shared[6] = {0, 0, 0, 0, 0, 0};
  bool sharedmade = false;
  float last[6] = {0, 0, 0, 0, 0, 0};
  int lastcode = -1;
  float big = 0.0f, width = 0.0f;
  const float ew = edgewidth(design);
  for (int k = 0; k < count; ++k) {
    zedgefold* e = &table[k];
    zitem* copy = icopyitemlist_impl(e->run, nullptr);
    if (copy == nullptr) continue;
    // Linked entries keep their item divisions; the others are merged before the offset.
    if (e->linked == nullptr) mergechain(copy, 0, 0.005f);
    trimends(&copy, 0.02f);
    const int g = itemrule(copy);
    float v = 0.0f;
    float p[6] = {0, 0, 0, 0, 0, 0};
    zfold* fold = nullptr;
    if (s && radii) v = foldradiusatchain(design, copy, &fold);
    // These entries share one profile, made without a fold by the first of them. Runs reach it by
    // their code, or while flutes are shown if their code is not one of the four excluded and no
    // fold radius was found.
    if ((s && g != 206 && g != 101 && g != 108 && g != 109 && std::fabs(v) <= 1e-5f) || g == 4 || g == 9 ||
        g == 103) {
      if (!sharedmade) {
        creaseinsets(design, g, nullptr, shared);
        sharedmade = true;
        if (shared[5] > big) big = shared[5];
      }
      std::memcpy(p, shared, sizeof p);
    } else {
      v = 0.0f;
      // The previous profile fits again only if it depends on nothing but the code. With radii in
      // use, or for codes 108 and 109, the fold found along the chain matters too, so the profile
      // is made afresh.
      if (lastcode >= 0 && !radii && g == lastcode && g != 108 && g != 109) {
        std::memcpy(p, last, sizeof p);
      } else {
        fold = nullptr;
        if (radii || g == 108 || g == 109) v = foldradiusatchain(design, copy, &fold);
        creaseinsets(design, g, fold, p);
        std::memcpy(last, p, sizeof p);
        lastcode = g;
        if (p[5] > big) big = p[5];
      }
    }
    // The width comes from the board for linked and cut runs, and from the profile's last value
    // for the rest.
    if (e->linked != nullptr) {
      width = edgewidthoftype(design, g);
    } else if (g == 1 || g == 105) {
      width = ew;
    } else {
      width = p[5];
    }
    buildinsets(e, copy, width);
    std::memcpy(e->profile, p, sizeof p);
    e->radius = v;
  }
  // This is the width of the last entry handled, whereas largest is the greatest final profile
  // value, not the greatest width used.
  if (lastwidth != nullptr) *lastwidth = count > 0 ? width : 0.0f;
  if (largest != nullptr) *largest = big;
}

// Expects at least two entries and narrows the first two where their insets would overlap. Returns
// true when they meet or come within 0.005 of it, which may happen with no narrowing; scaleout
// then receives 1.
bool narrowtwoinsets(zedgefold* table, float* scaleout) {
  float d[2] = {0, 0}, chords = 0.0f, lengths = 0.0f;
  for (int k = 0; k < 2; ++k) {
    d[k] = distancetolist(middleof(table[k].extinset), table[k].run);
    // Without an extended inset the middle above was the origin, so the measured distance is
    // meaningless and is replaced by zero.
    if (table[k].extinset == nullptr) d[k] = 0.0f;
    chords += chordof(table[k].run);
    lengths += listlength(table[k].run);
  }
  const float t = distancetolist(middleof(table[0].run), table[1].run);
  const float u = d[0] + d[1];
  const bool touched = u >= t - 0.005f;
  float scale = 1.0f;
  if (t < u) {
    // Shares the room out in proportion. Widths of 0.8 and 0.8 over a distance of 1.2 give scale
    // 0.75, so both become 0.6 and just meet.
    scale = t / u;
    // Chords clearly shorter than the runs mean curved runs, where the distance at one middle
    // point says less about the rest; the scale drops by another quarter, from 0.75 to 0.5625.
    if (lengths > 0.0f && chords / lengths < 0.998f) scale *= 0.75f;
    for (int k = 0; k < 2; ++k) {
      const float w = d[k] * scale;
      setinsets(&table[k], insetof(table[k].run, w, 0.02f), w);
    }
  }
  if (scaleout != nullptr) *scaleout = scale;
  return touched;
}

void narrowoneinset(zedgefold* e, float largest) {
  float a = 0.0f;
  // Takes the farthest gap vertex from the run as the depth available. A depth of 0.6 against a
  // largest width of 0.8 rebuilds the inset at 0.42.
  for (const zitem* it = e->gap; it != nullptr; it = it->next) a = std::fmax(a, distancetolist(itemend(it), e->run));
  if (a < largest) setinsets(e, insetof(e->run, 0.7f * a, 0.02f), 0.7f * a);
}

// Removes entries that lack a corner side, then short ones whose strip runs into a neighbour's
// run. Each removal restarts the scan, since indexes and neighbours change. Returns how many
// entries went.
int dropnarrowedgefolds(zfolddesign* design, zedgefold* table, int* count) {
  const float b = std::fmax(design->caliper(), 0.2f);
  const float f = 2 * b + 3;
  int removed = 0;
  bool again = true;
  while (again && *count > 0) {
    again = false;
    for (int c = 0; c < *count; ++c) {
      zedgefold* ec = &table[c];
      if (ec->endside == nullptr || ec->nextstartside == nullptr) {
        removeentry(table, c, count, true);
        ++removed;
        again = true;
        break;
      }
      // Joined corners have been fitted already; only those where the extended insets found no
      // crossing are tested for a clash.
      if (ec->cornerkind != 0) continue;
      const int dn = (c + 1) % *count;
      int r = -1, host = -1;
      // The following entry is looked at first, so if both are short it is the candidate. With
      // caliper 0.5 the limit f is 4.
      if (listlength(table[dn].extinset) < f) {
        r = dn;
        host = c;
      } else if (listlength(ec->extinset) < f) {
        r = c;
        host = dn;
      }
      // With one entry left, the neighbour is the entry itself and there is nothing to clash with.
      if (r < 0 || r == host || table[r].keep) continue;
      zedgefold* er = &table[r];
      if (er->extinset == nullptr) buildinsets(er, nullptr, 0.3f * b);
      if (er->extinset == nullptr) continue;
      zcoord_tag rs, re, is, ie;
      chainends(er->run, &rs, &re);
      chainends(er->extinset, &is, &ie);
      // Outlines the strip with three straight lines, from the run start over both ends of the
      // extended inset to the run end. The run itself is left out.
      zitem* probe = straightline(rs, is, 1);
      probe->next = straightline(is, ie, 1);
      probe->next->next = straightline(ie, re, 1);
      bool hit = false;
      for (zitem* p = probe; p != nullptr && !hit; p = p->next) hit = crossesinside(p, table[host].run, 0.005f);
      freelist(&probe);
      if (!hit) continue;
      // The entry that won the clash is marked so that this test cannot remove it in a later pass.
      if (table[host].extinset != nullptr) table[host].keep = 1;
      removeentry(table, r, count, true);
      ++removed;
      again = true;
      break;
    }
  }
  return removed;
}

// Fills in only the sides still missing. The end side leads from the run to the inset and the next
// start side from the inset back to the run, hence the reversed profile for the second.
void closeedgefoldsides(zedgefold* table, int count) {
  for (int i = 0; i < count; ++i) {
    zedgefold* a = &table[i];
    zedgefold* b = &table[(i + 1) % count];
    if (a->endside == nullptr && a->run != nullptr && a->extinset != nullptr) {
      zcoord_tag s, e, is, ie;
      chainends(a->run, &s, &e);
      chainends(a->extinset, &is, &ie);
      a->endside = straightline(e, ie, 1);
      resamplebyprofile(a->profile, false, &a->endside);
    }
    if (a->nextstartside == nullptr && b->run != nullptr && b->extinset != nullptr) {
      zcoord_tag s, e, is, ie;
      chainends(b->run, &s, &e);
      chainends(b->extinset, &is, &ie);
      a->nextstartside = straightline(is, s, 1);
      resamplebyprofile(b->profile, true, &a->nextstartside);
    }
  }
}

void matchinsetvertices(zfolddesign* design, zedgefold* e) {
  if (e->run == nullptr || e->extinset == nullptr) return;
  const int code = itemrule(e->run);
  if (code == 1 || code == 261) {
    const float w = edgewidth(design);
    // Done both ways, so vertices of either chain get a counterpart on the other.
    splitatendprojections(e->run, e->extinset, w, 0.15f);
    splitatendprojections(e->extinset, e->run, w, 0.15f);
    return;
  }
  for (zitem* it = e->run->next; it != nullptr; it = it->next) {
    const zcoord_tag p = itemstart(it);
    float fraction = 0.0f;
    zcoord_tag x{0, 0};
    zitem* near = nearestchainitem(e->extinset, p, &fraction, &x);
    if (near == nullptr || near->type != ITEM_LINE) continue;
    // Splits only where both pieces come out longer than about 0.15; a vertex that falls nearer to
    // an existing end makes no new one.
    if (dist(x, itemstart(near)) > 0.15f && dist(x, itemend(near)) > 0.15f) splitlistatpoint(x, near);
  }
}

void mirrorsides(zedgefold* table, int count) {
  for (int i = 0; i < count; ++i) {
    zitem* a = table[i].endside;
    zitem* b = table[i].nextstartside;
    if (a == nullptr || b == nullptr) continue;
    zcoord_tag as, ae, bs, be;
    chainends(a, &as, &ae);
    chainends(b, &bs, &be);
    // Goes on only if the two sides join the same points in opposite directions, that is, where
    // neighbouring strips share one edge.
    if (!samepoint(as, be) || !samepoint(ae, bs)) continue;
    zitem* r = icopyitemlist_impl(a, nullptr);
    reverseitemlist(&r);
    // Copies the inner vertices of the first side onto the second, so both follow exactly the same
    // points. Each vertex is set twice, as the end of one item and the start of the next; the
    // outer ends are left alone.
    for (zitem *p = b, *q = r; p != nullptr && p->next != nullptr && q != nullptr; p = p->next, q = q->next) {
      const zcoord_tag v = itemend(q);
      setitemend(1, &v, p);
      setitemend(2, &v, p->next);
    }
    freelist(&r);
  }
}

// Frees the six lists an entry owns and nothing else: linked and the plain values stay as they
// were.
void freeedgefolds(zedgefold* table, int count) {
  for (int k = 0; k < count; ++k) {
    zedgefold* e = &table[k];
    for (zitem** l : {&e->run, &e->gap, &e->inset, &e->extinset, &e->endside, &e->nextstartside}) freelist(l);
  }
}

// Replaces the chain by five straight pieces with vertices spaced like the profile, scaled to the
// chain's length. For profile 0,1,2,3,4,8 and length 4 they lie at 0.5, 1, 1.5, 2 and 4; reversed,
// at 2, 2.5, 3, 3.5 and 4. Nothing changes for an empty chain or a profile whose last value is not
// positive.
void resamplebyprofile(const float p[6], bool reversed, zitem** chain) {
  if (*chain == nullptr || !(p[5] > 0.0f)) return;
  mergechain(*chain, 0, 0.005f);
  const float L = listlength(*chain);
  const float s = L / p[5];
  zcoord_tag from = itemstart(*chain);
  zitem* out = nullptr;
  zitem* tail = nullptr;
  for (int k = 1; k <= 5; ++k) {
    const float at = reversed ? L - p[5 - k] * s : p[k] * s;
    zcoord_tag to = from;
    pointalongchain(*chain, at, &to);
    // Copying the first item carries its other properties over to each piece; only the geometry
    // and pointage are replaced.
    zitem* piece = icopyitem_impl(*chain);
    piece->next = nullptr;
    zlineitem* l = asline(piece);
    makegeomline(&from, &to, &l->geom);
    calcgeomlength(&l->geom);
    l->pointage = 2;
    appenditemtail(piece, &out, &tail);
    from = to;
  }
  freelist(chain);
  *chain = out;
}

namespace {
// Remembers the folds of one face while a scope is open, sparing a walk through the whole fold
// list. It holds bare pointers, so the fold list must not change during that time.
struct zscope {
  const zfolddesign* design = nullptr;
  const zfoldface* face = nullptr;
  std::vector<zfold*> folds;
  int depth = 0;
};
zscope gscope;
}  // namespace

zfacefoldscope::zfacefoldscope(const zfolddesign* design, const zfoldface* face) {
  // A nested scope only counts. The outermost one decides the face, and queries about another face
  // inside it fall back to the full list.
  if (gscope.depth++ > 0) return;
  gscope.design = design;
  gscope.face = face;
  gscope.folds.clear();
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
    if (f->firstface == face || f->secondface == face) gscope.folds.push_back(f);
}

zfacefoldscope::~zfacefoldscope() {
  if (--gscope.depth > 0) return;
  gscope.design = nullptr;
  gscope.face = nullptr;
  gscope.folds.clear();
}

const std::vector<zfold*>* scopedfacefolds(const zfolddesign* design, const zfoldface* face) {
  if (gscope.depth > 0 && gscope.design == design && gscope.face == face) return &gscope.folds;
  return nullptr;
}

std::vector<zfold*> facefoldsof(const zfolddesign* design, const zfoldface* face) {
  if (const std::vector<zfold*>* scoped = scopedfacefolds(design, face)) return *scoped;
  std::vector<zfold*> v;
  for (zfold* f = design->foldlist; f != nullptr; f = f->masterlink)
    if (f->firstface == face || f->secondface == face) v.push_back(f);
  return v;
}

bool nearfoldend(const zfolddesign* design, const zfoldface* face, float d, zcoord_tag p) {
  // Stays at this huge value when the face has no fold with items, so the answer is then false for
  // any ordinary distance.
  float least = 1e10f;
  auto take = [&](const zfold* f) {
    if (f->firstface != face && f->secondface != face) return;
    if (f->items == nullptr) return;
    zcoord_tag s, e;
    chainends(f->items, &s, &e);
    least = std::fmin(least, std::fmin(dist(p, s), dist(p, e)));
  };
  if (const std::vector<zfold*>* folds = scopedfacefolds(design, face)) {
    for (const zfold* f : *folds) take(f);
  } else {
    for (const zfold* f = design->foldlist; f != nullptr; f = f->masterlink) take(f);
  }
  return d > least;
}

// The array holds x,y pairs and count is the number of points, not of floats. The first match
// wins; -1 means none.
int32_t findpointindex(zcoord_tag p, const float* points, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (std::fabs(points[2 * i] - p.x) < 0.005f && std::fabs(points[2 * i + 1] - p.y) < 0.005f) return i;
  return -1;
}

const zfold* nearestfoldat(const zfolddesign* design, zcoord_tag p) { return nearestfold(design, p); }

bool foldheldflat(const zfold* fold) {
  for (const zfoldface* f : {fold->firstface, fold->secondface})
    if (f != nullptr && f->thickside > 0) return true;
  return false;
}

void retypefreefoldparts(zfolddesign* design, zitem* outline) {
  for (zitem* it = outline; it != nullptr; it = it->next) {
    const int r = itemrule(it);
    if (r != 4 && r != 9) continue;
    zcoord_tag m{0, 0};
    igetmidpt_impl(it, &m);
    const zfold* best = nearestfoldat(design, m);
    if (best != nullptr && foldheldflat(best)) setitemrule(it, 1);
  }
}

// ---- corners

bool bestcrossing(zitem* first, zitem* second, float f1, float f2, zcoord_tag* out) {
  if (first == nullptr || second == nullptr || first == second) return false;
  const float l1 = listlength(first), l2 = listlength(second);
  float best = 1e10f;
  bool found = false;
  for (zitem* a = first; a != nullptr; a = a->next) {
    if (a->type != ITEM_LINE) continue;
    for (zitem* b = second; b != nullptr; b = b->next) {
      if (b->type != ITEM_LINE) continue;
      int16_t n = 0;
      zcoord_tag x{0, 0}, y{0, 0};
      iintersect_impl(&asline(a)->geom, &asline(b)->geom, &n, &x, &y);
      if (n <= 0 || !std::isfinite(x.x) || !std::isfinite(x.y)) continue;
      const float s1 = positionalong(first, x), s2 = positionalong(second, x);
      if (!(s1 > l1 * f1 && s2 < l2 * f2)) continue;
      // Length cut off the end of first plus length cut off the start of second. For a first chain
      // of 10, positions 9 and 0.5 score 1.5 and beat 8 and 1, which score 3.
      const float score = l1 - s1 + s2;
      if (score < best) {
        best = score;
        *out = x;
        found = true;
      }
    }
  }
  return found;
}

void splitlistatpoint(zcoord_tag p, zitem* list) {
  zcoord_tag x{0, 0};
  zitem* near = nearestitem(list, p, &x, nullptr);
  // Splits only where the point really lies on the list, and the next test avoids a piece of no
  // length at an existing vertex.
  if (near == nullptr || near->type != ITEM_LINE || !samepoint(x, p)) return;
  if (samepoint(p, itemstart(near)) || samepoint(p, itemend(near))) return;
  zitem* copy = icopyitem_impl(near);
  copy->next = near->next;
  near->next = copy;
  // Code 1 moves an item's end and code 2 its start, so the two halves meet at the point.
  setitemend(1, &p, near);
  setitemend(2, &p, copy);
}

void markcutunder(zitem* chain, zitem* list) {
  if (chain == nullptr || list == nullptr) return;
  zcoord_tag s, e;
  chainends(chain, &s, &e);
  splitlistatpoint(s, list);
  splitlistatpoint(e, list);
  const float len = listlength(chain);
  zcoord_tag p{0, 0}, q{0, 0};
  // Probes a little inside the chain, since at its very ends two list items would be equally near.
  // A chain shorter than 0.2 is probed at its middle both times.
  pointalongchain(chain, std::fmin(0.1f, 0.5f * len), &p);
  pointalongchain(chain, std::fmax(len - 0.1f, 0.5f * len), &q);
  zitem* first = nearestitem(list, p, nullptr, nullptr);
  zitem* last = nearestitem(list, q, nullptr, nullptr);
  if (first == nullptr || last == nullptr) return;
  // The first must not come after the second.
  bool ordered = false;
  for (zitem* it = first; it != nullptr && !ordered; it = it->next) ordered = it == last;
  if (!ordered) return;
  for (zitem* it = first;; it = it->next) {
    setitemrule(it, 1);
    if (it == last) break;
  }
  // The stretch merges on its own; the rest of the list follows it again.
  zitem* rest = last->next;
  // Detached so that the merge cannot join cut items with what follows. The merge may remove last,
  // which is why the new tail is looked up afterwards.
  last->next = nullptr;
  mergechain(first, 0, 0.005f);
  lastof(first)->next = rest;
}

// Settles the corner between a and the following b; both need insets, or only the run end points
// are stored. In t, 0 means the extended insets do not cross, 1 a crossing with no gap, 2 a
// crossing used as the corner point, and 3 a crossing that suits the gap badly, so the sides are
// first sought along the gap.
void joinedgefoldcorner(zedgefold* a, zedgefold* b, float w, zitem** outline) {
  if (a->run == nullptr || b->run == nullptr) return;
  zcoord_tag s, e;
  chainends(a->run, &s, &e);
  put(a->runend, e);
  put(a->nextrunstart, itemstart(b->run));
  if (a->inset == nullptr || b->inset == nullptr) return;
  zcoord_tag is, ie;
  chainends(a->inset, &is, &ie);
  put(a->insetcorner, ie);
  put(a->nextinsetcorner, itemstart(b->inset));
  zcoord_tag x{0, 0};
  int t = 0;
  if (bestcrossing(a->extinset, b->extinset, 0.32f, 0.68f, &x)) {
    const float g = listlength(a->gap);
    if (g < 0.005f) {
      t = 1;
    } else {
      t = 2;
      zcoord_tag near{0, 0};
      zitem* gi = nearestitem(a->gap, x, &near, nullptr);
      float side = 0.0f;
      if (gi != nullptr) {
        const zcoord_tag tan = starttangent(gi);
        const zcoord_tag gs = itemstart(gi);
        // Cross product of the gap's direction and the way to the crossing: positive means the
        // crossing lies to the left of the gap, and the distance d takes its sign from it.
        side = tan.x * (x.y - gs.y) - tan.y * (x.x - gs.x);
      }
      const float d = side >= 0 ? dist(x, near) : -dist(x, near);
      // With w = 0.5 the crossing is put in doubt by a gap longer than 0.995, or by a distance d
      // below 0.05 or below a fifth of the gap.
      if (g > 2 * w - 0.005f || d < 0.1f * w || d < 0.2f * g) t = 3;
    }
  }
  // Board-edge runs beside a bent fold: the stretch of the rule-4 run past
  // the crossing becomes cut and goes into the gap.
  const bool c1 = a->radius > 0.0f && itemrule(b->run) == 4;
  const bool c2 = !c1 && b->radius > 0.0f && itemrule(a->run) == 4;
  bool tworadii = false;
  if (c1 || c2) {
    zcoord_tag y{0, 0};
    zitem* h = nullptr;
    if (c1 && bestcrossing(a->extinset, b->run, 0.32f, 0.68f, &y)) {
      zitem* after = cutchainatpoint(y, &b->run);
      h = b->run;
      b->run = after;
    } else if (c2 && bestcrossing(a->run, b->extinset, 0.32f, 0.68f, &y)) {
      h = cutchainatpoint(y, &a->run);
    }
    if (h != nullptr && (a->run == nullptr || b->run == nullptr)) {
      // Nothing may be left of a run: the stretch goes back.
      if (a->run == nullptr) a->run = h; else if (b->run == nullptr) b->run = h; else idelitemlist_impl(&h);
      h = nullptr;
    }
    if (h != nullptr) {
      for (zitem* it = h; it != nullptr; it = it->next) setitemrule(it, 1);
      mergechain(h, 0, 0.005f);
      if (outline != nullptr) markcutunder(h, *outline);
      append(&a->gap, h);
      zcoord_tag gs, ge;
      chainends(a->gap, &gs, &ge);
      // These two points stand for the gap from here on. Its list is freed next, so the searches
      // along the gap further down are skipped.
      put(a->runend, gs);
      put(a->nextrunstart, ge);
      freelist(&a->gap);
      // A corner is built only at a crossing of the extended insets; without
      // one the corner keeps its straight sides from the run ends.
      if (t != 0) t = 2;
    }
  } else {
    tworadii = std::fabs(a->radius) > 1e-5f && std::fabs(b->radius) > 1e-5f;
  }
  bool dfound = false, efound = false;
  zcoord_tag pd{0, 0}, pe{0, 0};
  if (t == 0 || t == 3) {
    // How far past the plain inset's end the gap may be met: with w = 0.5, up to 1.0 beside a bent
    // fold and 0.375 otherwise.
    const float lim = std::fabs(a->radius) > 1e-5f ? 2 * w : 0.75f * w;
    bool notd = false, note = false;
    if (a->gap != nullptr && bestcrossing(a->extinset, a->gap, 0.32f, 0.97f, &pd)) {
      dfound = true;
      const float sp = positionalong(a->extinset, pd), sc = positionalong(a->extinset, pt(a->insetcorner));
      if (sp - sc > lim)
        dfound = false;
      else if (t == 3)
        notd = sp > positionalong(a->extinset, x);
    }
    if (a->gap != nullptr && bestcrossing(a->gap, b->extinset, 0.03f, 0.68f, &pe)) {
      efound = true;
      const float sp = positionalong(b->extinset, pe), sc = positionalong(b->extinset, pt(a->nextinsetcorner));
      if (sc - sp > lim)
        efound = false;
      else if (t == 3)
        note = positionalong(b->extinset, x) > sp;
    }
    // On both insets their mutual crossing comes before the gap, so neither reaches the gap and
    // the crossing itself is used.
    if (notd && note) dfound = efound = false;
    if (dfound) {
      freelist(&a->endside);
      // Both sides are copied from the whole gap here; the gap is shortened only later, once each
      // has its part.
      a->endside = partof(a->gap, pd, false);
    }
    if (efound) {
      freelist(&a->nextstartside);
      a->nextstartside = partof(a->gap, pe, true);
    }
    // Neither inset ends on the gap, so both are cut at their crossing and the corner is treated
    // as kind 2.
    if (!dfound && !efound && t == 3) {
      zitem* rest = cutchainatpoint(x, &a->extinset);
      freelist(&rest);
      zitem* after = cutchainatpoint(x, &b->extinset);
      freelist(&b->extinset);
      b->extinset = after;
      put(a->insetcorner, x);
      put(a->nextinsetcorner, x);
      t = 2;
    }
  }
  if (t == 1 || t == 2) {
    // A corner is built only from a crossing of the extended insets.
    put(a->insetcorner, x);
    put(a->nextinsetcorner, x);
    freelist(&a->endside);
    freelist(&a->nextstartside);
    a->endside = straightline(pt(a->runend), x, 1);
    a->nextstartside = straightline(x, pt(a->nextrunstart), 1);
  }
  // Runs bent the opposite ways meeting directly: the corner is split.
  if (tworadii && (a->radius > 0) != (b->radius > 0) && t == 1) {
    zcoord_tag j{0, 0}, k{0, 0};
    float pa = 0.0f, pb = 0.0f;
    nearestitem(a->run, x, &j, &pa);
    nearestitem(b->run, x, &k, &pb);
    // Each run has to keep more than 1 of its length and lose more than 0.005; otherwise the
    // corner stays as it is.
    if (pa > 1 && pa < listlength(a->run) - 0.005f && pb > 0.005f && pb < listlength(b->run) - 1) {
      zitem* tail = cutchainatpoint(j, &a->run);
      freelist(&tail);
      zitem* keep = cutchainatpoint(k, &b->run);
      freelist(&b->run);
      b->run = keep;
      freelist(&a->gap);
      // The cut-off corner becomes the new gap, a straight line between the shortened runs, and
      // the sides now start from its ends.
      a->gap = straightline(j, k, 1);
      put(a->runend, j);
      put(a->nextrunstart, k);
      freelist(&a->endside);
      freelist(&a->nextstartside);
      a->endside = straightline(j, x, 1);
      a->nextstartside = straightline(x, k, 1);
      a->splitcorner = 1;
      t = 2;
    }
  }
  zcoord_tag p1 = pt(a->insetcorner);
  if (dfound) {
    // The gap loses the part now used as the end side. With the matching cut for the next side
    // below, only the stretch between the two crossings remains.
    zitem* keep = partof(a->gap, pd, true);
    freelist(&a->gap);
    a->gap = keep;
    p1 = pd;
  } else if (t == 0 || t == 3) {
    freelist(&a->endside);
    a->endside = straightline(pt(a->runend), pt(a->insetcorner), 1);
  }
  if (a->extinset != nullptr) {
    zitem* after = cutchainatpoint(p1, &a->extinset);
    // If the cut leaves nothing before the point, the part after it is kept, so the entry does not
    // lose its extended inset.
    if (a->extinset == nullptr) {
      a->extinset = after;
    } else {
      freelist(&after);
    }
  }
  zcoord_tag p2 = pt(a->nextinsetcorner);
  if (efound) {
    zitem* keep = partof(a->gap, pe, false);
    freelist(&a->gap);
    a->gap = keep;
    p2 = pe;
  } else if (t == 0 || t == 3) {
    freelist(&a->nextstartside);
    a->nextstartside = straightline(pt(a->nextinsetcorner), pt(a->nextrunstart), 1);
  }
  if (b->extinset != nullptr) {
    zitem* head = icopyitemlist_impl(b->extinset, nullptr);
    zitem* after = cutchainatpoint(p2, &head);
    freelist(&head);
    // If nothing lies beyond the point, the extended inset stays whole rather than becoming empty.
    if (after != nullptr) {
      freelist(&b->extinset);
      b->extinset = after;
    }
  }
  // Last step on the sides, once their final shape is known. Each uses the profile of the entry it
  // belongs to, reversed for b because that side runs from the inset to the run.
  resamplebyprofile(a->profile, false, &a->endside);
  resamplebyprofile(b->profile, true, &a->nextstartside);
  a->cornerkind = t;
  a->gapsideused = dfound ? 1 : 0;
  a->nextsideused = efound ? 1 : 0;
}
