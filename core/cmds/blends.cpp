// BLEnd, CORner, REBLEND, CHAMFER and BETween: join two line or arc items at
// their corner with an arc, a straight cut or nothing (a plain corner), both
// items trimmed or extended to the new item's ends.
#include "core/cmds/blends.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/cmds/handlers.h"
#include "core/cmds/itemedit.h"
#include "core/cmds/typeddraw.h"
#include "core/geom/fillets.h"
#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

// Distance in design units within which points count as one, an item as too short, a radius as
// zero and a through point as reached.
constexpr float kTol = 0.005f;

// The test is made on x and y separately, so points 0.004 apart on both axes are the same although
// 0.0057 apart in a straight line.
bool same(zcoord_tag a, zcoord_tag b) { return std::fabs(a.x - b.x) <= kTol && std::fabs(a.y - b.y) <= kTol; }
float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }
zcoord_tag startof(const zgeomline& g) { return {g.startx, g.starty}; }
zcoord_tag endof(const zgeomline& g) { return {g.endx, g.endy}; }

// The code is six raw bytes, so the buffer passed in must hold six bytes copied earlier from the
// same field.
void restoremsg(const char* saved) { std::memcpy(gwork->messagecode, saved, 6); }

// One join as it is worked out. first and second are owned copies, not the section's own items;
// freeblend releases them on an early exit, and runblend clears both pointers once replaceitem has
// been given the items.
struct zblend {
  zitem* first = nullptr;
  zitem* second = nullptr;
  zenviron env1{}, env2{};
  int num1 = 0, num2 = 0;
  bool atend1 = true;    // the corner lies at the first item's end
  bool atstart2 = true;  // and at the second item's start
  float radius = 0.0f;
  // When set, the radius is searched for so that the arc passes through throughpt, and a BLEND
  // radius given as well is overridden.
  bool through = false;
  zcoord_tag throughpt{};
  bool cornermark = false;
  bool itemref = false;
  zenviron refenv{};
  int refnum = 0;
  bool oldblend = false;  // an item at the ITEMREF number, replaced
  zenviron oldenv{};
  int oldnum = 0;
};

// Null pointers are skipped, so it may be called after a read that got just one item or none.
void freeblend(zblend* b) {
  if (b->first != nullptr) ideleteitem_impl(&b->first);
  if (b->second != nullptr) ideleteitem_impl(&b->second);
}

// A reference into the owned copy: writing through it changes what is later put into the design.
// The item must be known to be an ITEM_LINE, and the reference dies with the copy.
zgeomline& g1(zblend* b) { return asline(b->first)->geom; }
zgeomline& g2(zblend* b) { return asline(b->second)->geom; }

int firstvalue(int k) {
  const zkeyslot& slot = keyslot(k);
  return slot.valuecount > 0 ? slot.firstvalue : 0;
}

void readlengthkey(int k, int v, float* out) { readvaluelength(k, v, out); }

// The last two items before the view's current item position.
void lasttwoitems(zblend* b) {
  // Walks backwards, so the second item is found before the first: at position 300 with items 100
  // and 200, second becomes 200 and first 100.
  zview_tag* view = getcurview();
  if (view == nullptr || view->workenv.node == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  int second = 0, first = 0;
  previtemnumbefore(view->workenv.node, view->curitem, &second);
  if (second > 0) previtemnumbefore(view->workenv.node, second, &first);
  // An empty stretch before the position and a single item there get different message codes.
  if (second <= 0) {
    setmsg("WILNON");
    return;
  }
  if (first <= 0) {
    setmsg("WILONE");
    return;
  }
  b->env1 = b->env2 = view->workenv;
  b->num1 = first;
  b->num2 = second;
  copysectionitem(&b->env1, first, &b->first);
  // The second copy is tried just when the first succeeded; the caller checks the message and
  // frees whatever was read.
  if (msgok()) copysectionitem(&b->env2, second, &b->second);
}

// skipvalues is 1 when the first free value is the radius and 0 otherwise. With fewer than two
// values left after it, the last two items are taken instead of references.
void readrefs(zblend* b, int skipvalues) {
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  if (slot.valuecount - skipvalues < 2) {
    lasttwoitems(b);
    return;
  }
  const int v = slot.firstvalue + skipvalues;
  // Texts pair with the references in order, and 0 stands for a text that was not given.
  const int s1 = slot.textcount > 0 ? slot.firsttext : 0;
  const int s2 = slot.textcount > 1 ? slot.firsttext + 1 : 0;
  if (!readitemat(v, s1, &b->first, &b->env1, &b->num1)) return;
  readitemat(v + 1, s2, &b->second, &b->env2, &b->num2);
}

void readitemrefkey(zblend* b) {
  if (!haskey(KEY_ITEMREF)) return;
  const zkeyslot& slot = keyslot(KEY_ITEMREF);
  const int v = slot.valuecount > 0 ? slot.firstvalue : 0;
  if (v == 0) {
    setmsg("UIDMIS");
    return;
  }
  b->itemref = true;
  // Item numbers are held in hundredths. The 0.1 guards the truncation: a product that comes out
  // as 229.99998 gives 230, not 229.
  b->refnum = static_cast<int>(cmdvalue(v) * 100.0f + 0.1f);
  char saved[6];
  // Whether an item already has this number is just a question here, so the message code is put
  // aside during the lookup and a number not yet in use does not stop the command.
  std::memcpy(saved, gwork->messagecode, 6);
  getkeysection(slot.textcount > 0 ? slot.firsttext : 0, &b->refenv);
  zitemtree* node = nullptr;
  if (msgok() && b->refenv.node != nullptr) finditembynum(b->refenv.node, b->refnum, &node);
  if (node != nullptr) {
    b->oldblend = true;
    b->oldenv = b->refenv;
    b->oldnum = b->refnum;
  }
  restoremsg(saved);
}

// Sets atend1 and atstart2. A KEEP value of 1 puts the corner at that item's end and 2 at its
// start, so KEEP 1,2 joins the first item's end to the second's start. Without a positive first
// value the closest ends decide.
void choosecorner(zblend* b) {
  const zgeomline& a = g1(b);
  const zgeomline& c = g2(b);
  if (haskey(KEY_KEEP) && keyslot(KEY_KEEP).valuecount > 0) {
    const zkeyslot& slot = keyslot(KEY_KEEP);
    int16_t k1 = 0, k2 = 0;
    getkeycount(slot.firstvalue, &k1);
    if (msgok() && slot.valuecount > 1) getkeycount(slot.firstvalue + 1, &k2);
    if (!msgok()) return;
    if (k1 > 0) {
      b->atend1 = k1 != 2;
      const zcoord_tag corner = b->atend1 ? endof(a) : startof(a);
      // With no second KEEP value the second item's end nearer to the chosen corner is taken, its
      // start on a tie.
      if (k2 > 0) b->atstart2 = k2 != 1;
      else b->atstart2 = !(dist(corner, endof(c)) < dist(corner, startof(c)));
      return;
    }
  }
  // The closest pair of ends, in this order, replacing only on a strictly
  // smaller distance.
  struct Pair {
    bool atend1, atstart2;
    float d;
  } pairs[4] = {{true, true, dist(endof(a), startof(c))},
                {false, true, dist(startof(a), startof(c))},
                {true, false, dist(endof(a), endof(c))},
                {false, false, dist(startof(a), endof(c))}};
  // An arc and its chord may touch at both ends, giving two pairs of distance 0; the earlier pair
  // then stands, so end to start is preferred.
  int best = 0;
  for (int i = 1; i < 4; ++i)
    if (pairs[i].d < pairs[best].d) best = i;
  b->atend1 = pairs[best].atend1;
  b->atstart2 = pairs[best].atstart2;
}

// An arc or line other than the two whose ends are the two chosen ends.
bool findexistingblend(zblend* b, zcoord_tag e1, zcoord_tag e2, zenviron* env, int* number) {
  // The search covers the first item's section and returns the first match. Each candidate is
  // examined as a temporary copy, deleted before the next one, and an item that cannot be copied
  // is passed over with its message cleared.
  zitemtree* section = b->env1.node;
  for (int n = nextitemnum(section, 1, nullptr); n <= 30000; n = nextitemnumafter(section, n, nullptr)) {
    if (n == b->num1 || n == b->num2) continue;
    zitem* copy = nullptr;
    copysectionitem(&b->env1, n, &copy);
    if (!msgok()) {
      clearmsg();
      continue;
    }
    bool found = false;
    if (copy != nullptr && copy->type == ITEM_LINE) {
      const zgeomline& g = asline(copy)->geom;
      // The sweep limit lies just under a full turn and keeps out whole circles, whose start and
      // end coincide. The ends may match in either direction, since the old blend may run either
      // way.
      found = std::fabs(g.sweep) <= 6.2831755f &&
              ((same(startof(g), e1) && same(endof(g), e2)) || (same(startof(g), e2) && same(endof(g), e1)));
    }
    if (copy != nullptr) ideleteitem_impl(&copy);
    if (found) {
      *env = b->env1;
      *number = n;
      return true;
    }
  }
  return false;
}

// Where the two oriented items meet when both are extended. Of two
// crossings the second is taken only when it lies beyond the first item's
// end and before the second item's start, which is where extending both
// reaches it; otherwise the first.
void extendedcorner(const zgeomline& a, const zgeomline& c, zcoord_tag* out) {
  // intstage is shared working storage: items, tolerance, unbounded flags and count must be set
  // before intstaged runs, and the results read before anything else uses it.
  zintstage& s = intstage;
  s.linea = a;
  s.lineb = c;
  s.tol = kTol;
  s.unbounda = 1;
  s.unboundb = 1;
  s.count = 0;
  intstaged();
  if (s.count <= 0) {
    setmsg("UILCON");
    return;
  }
  *out = s.pta1;
  // Both items must already be oriented to the corner. With a first item of length 10, a second
  // crossing at 12 along it and at -3 along the second item is taken; one at 4 along the first is
  // not.
  if (s.count == 2 && s.posa2 >= a.length && s.posb2 <= 0.0f) *out = s.pta2;
}

// A fillet of the radius on fresh copies of the oriented items; the blend's
// geometry when one was made.
bool trialblend(const zgeomline& a, const zgeomline& c, float radius, zgeomline* arc, zgeomline* outa,
                zgeomline* outc) {
  // The fillet trims the items it is given, so it works on local copies. Since the outputs are
  // written last and on success alone, a caller may pass the same variables as input and output,
  // as blendcorners does.
  zgeomline ta = a, tc = c, f{};
  char saved[6];
  std::memcpy(saved, gwork->messagecode, 6);
  const int made = filletgeomlines(&ta, &tc, radius, &f);
  const bool ok = made == 1 && msgok() && f.length > 0.0f;
  // A radius that does not fit is an ordinary answer in the searches, so the message it leaves is
  // dropped and just the result tells.
  restoremsg(saved);
  if (ok) {
    *arc = f;
    if (outa != nullptr) *outa = ta;
    if (outc != nullptr) *outc = tc;
  }
  return ok;
}

// The radius whose blend passes through the point (BETween ... THRough).
bool throughradius(const zgeomline& a, const zgeomline& c, zcoord_tag corner, zcoord_tag point, float* radius) {
  // A point on the corner gives no direction for the ray.
  if (same(corner, point)) return false;
  // First phase: halving steps look for the largest radius that fits. With lengths 4 and 6 it
  // tries 100, then 50, then 25; if 25 fits it goes on to 37.5. After 20 passes the step is about
  // 0.0001.
  float r = 10.0f * (a.length + c.length);
  float step = r;
  float largest = 0.0f;
  zgeomline arc{};
  for (int i = 0; i < 20; ++i) {
    const bool ok = trialblend(a, c, r, &arc, nullptr, nullptr);
    step *= 0.5f;
    if (ok) {
      largest = std::fmax(largest, r);
      r += step;
    } else {
      r -= step;
    }
  }
  r = largest;
  // Second phase: the radius is scaled by wanted over measured distance from corner to arc.
  // Between straight lines the two are proportional, so one correction is enough: at a right angle
  // radius 10 lies 4.14 from the corner, and a point at 2.07 gives 5. Arcs may need more passes.
  const float want = dist(corner, point);
  for (int i = 0; i < 15; ++i) {
    if (!trialblend(a, c, r, &arc, nullptr, nullptr)) return false;
    zgeomline ray{};
    makegeomline(&corner, &point, &ray);
    int16_t count = 0;
    zcoord_tag p1{}, p2{};
    char saved[6];
    std::memcpy(saved, gwork->messagecode, 6);
    intwithin(&ray, &arc, kTol, &count, &p1, &p2);
    restoremsg(saved);
    // The ray runs on past the point: a longer line from the corner.
    if (count <= 0) {
      // The first ray stops at the point itself and misses an arc lying beyond it, so it is drawn
      // again a thousand times as long.
      const zcoord_tag far{corner.x + (point.x - corner.x) * 1000.0f, corner.y + (point.y - corner.y) * 1000.0f};
      makegeomline(&corner, &far, &ray);
      std::memcpy(saved, gwork->messagecode, 6);
      intwithin(&ray, &arc, kTol, &count, &p1, &p2);
      restoremsg(saved);
    }
    if (count <= 0) return false;
    zcoord_tag nearer = p1;
    // Where the ray cuts the arc twice, the crossing on the corner's side is the one measured.
    if (count > 1 && dist(corner, p2) < dist(corner, p1)) nearer = p2;
    const float got = dist(corner, nearer);
    if (std::fabs(got - want) <= kTol) {
      *radius = r;
      return true;
    }
    // Keeps the division below away from a distance of almost zero.
    if (got < 1e-6f) return false;
    // The cap keeps the radius among those that fit. A point farther out than the largest blend
    // reaches holds it at the cap until the passes run out, and the result is false.
    r = std::fmin(r * want / got, largest);
  }
  return false;
}

// The new item's number; free is a number that counts as free (an old
// blend of the first item's section about to go), 0 for none.
int newitemnumber(const zblend* b, int free = 0) {
  // An ITEMREF number is used as given, even when taken, because runblend deletes the old item
  // first.
  if (b->itemref) return b->refnum;
  zitemtree* section = b->env1.node;
  // The new item goes next to the first on the corner's side: for item 200 that is 201 at its end
  // and 199 at its start. If that number is taken, the one after the section's last item is used,
  // which may pass 30000, so callers check.
  int n = !b->atend1 && b->num1 > 1 ? b->num1 - 1 : b->num1 + 1;
  if (n != free && nextitemnum(section, n, nullptr) == n) n = lastitemnum(section) + 1;
  return n;
}

// Reads and checks the command, computes the join on the copies, picks the number and then edits
// the design. Checks belong before the first deletion, where an exit needs just freeblend.
void runblend(int verb) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const zkeyslot& free = keyslot(kFreeValuesKey);
  const bool chamfer = verb == VERB_CHAMFER;
  const bool between = verb == VERB_BETWEEN;
  zblend b;
  readitemrefkey(&b);
  if (!msgok()) return;
  if (free.valuecount <= 0) {
    setmsg("UIDMIS");
    return;
  }
  float d1 = 0.0f, d2 = 0.0f, chamferangle = 0.0f;
  bool hasangle = false;
  if (between) {
    // BETWEEN takes its size from BLEND or THROUGH, since its free values are the item references.
    if (!haskey(KEY_BLEND) && !haskey(KEY_THROUGH)) {
      setmsg("UIDMIS");
      return;
    }
    if (haskey(KEY_BLEND)) readlengthkey(KEY_BLEND, firstvalue(KEY_BLEND), &b.radius);
    if (msgok() && haskey(KEY_THROUGH)) {
      const zkeyslot& t = keyslot(KEY_THROUGH);
      readlengthkey(KEY_THROUGH, t.valuecount > 0 ? t.firstvalue : 0, &b.throughpt.x);
      readlengthkey(KEY_THROUGH, t.valuecount > 1 ? t.firstvalue + 1 : 0, &b.throughpt.y);
      b.through = true;
    }
    if (msgok() && haskey(KEY_CORNER)) {
      // CORNER without a value sets the mark; a value of 0 leaves it off.
      int16_t n = 1;
      if (keyslot(KEY_CORNER).valuecount > 0) getkeycount(firstvalue(KEY_CORNER), &n);
      b.cornermark = n >= 1;
    }
    if (!msgok()) return;
    readrefs(&b, 0);
  } else if (chamfer) {
    if (!haskey(KEY_BY)) {
      setmsg("UIDMIS");
      return;
    }
    const zkeyslot& by = keyslot(KEY_BY);
    readlengthkey(KEY_BY, by.valuecount > 0 ? by.firstvalue : 0, &d1);
    if (msgok() && by.valuecount > 1) readlengthkey(KEY_BY, by.firstvalue + 1, &d2);
    if (msgok() && haskey(KEY_AT)) {
      const float v = cmdvalue(firstvalue(KEY_AT));
      // Written as a negated range so that a value that is not a number is refused too.
      if (!(v >= 0.0f && v < 180.0f)) {
        setmsg("UILCON");
        return;
      }
      chamferangle = v * 0.01745329f;
      hasangle = true;
    }
    if (!msgok()) return;
    readrefs(&b, 0);
  } else {
    // For the remaining verbs the first free value is the radius, which is why readrefs skips one
    // value.
    readlengthkey(kFreeValuesKey, free.firstvalue, &b.radius);
    if (!msgok()) return;
    b.cornermark = verb == VERB_CORNER;
    readrefs(&b, 1);
  }
  if (!msgok()) {
    freeblend(&b);
    return;
  }
  // Must come before choosecorner, which reads both copies as line items.
  if (b.first == nullptr || b.second == nullptr || b.first->type != ITEM_LINE || b.second->type != ITEM_LINE) {
    freeblend(&b);
    setmsg("UILDAT");
    return;
  }
  if (b.radius < -kTol) {
    freeblend(&b);
    setmsg("UIDINV");
    return;
  }
  choosecorner(&b);
  if (!msgok()) {
    freeblend(&b);
    return;
  }
  zgeomline& a = g1(&b);
  zgeomline& c = g2(&b);
  // Kept from before any trimming, because placebridges needs the former lengths.
  const float oldlength1 = a.length, oldlength2 = c.length;
  const zcoord_tag e1 = b.atend1 ? endof(a) : startof(a);
  const zcoord_tag e2 = b.atstart2 ? startof(c) : endof(c);
  const bool apart = !same(e1, e2);
  if (a.length < kTol || c.length < kTol) {
    // A too short item is accepted just with ITEMREF and touching ends.
    if (!(b.itemref && !apart)) {
      freeblend(&b);
      setmsg("UILSHT");
      return;
    }
    // A short item whose end touches: the ITEMREF keeps a plain corner.
    b.radius = 0.0f;
  }
  // Items that do not touch are brought together for REBLEND, a chamfer, a through point or a real
  // radius. REBLEND with radius 0 thus turns a blended corner into a plain one, while a BLEND of 0
  // across a gap is refused.
  const bool needcorner = verb == VERB_REBLEND || chamfer || b.radius > kTol || b.through;
  if (apart && !needcorner) {
    freeblend(&b);
    setmsg("UILBLN");
    return;
  }
  // Orient: the first ends and the second starts at the corner.
  const bool reversed1 = !b.atend1, reversed2 = !b.atstart2;
  // From here the geometry may run against the stored item; the two flags undo this before
  // anything is written back.
  if (reversed1) reversegeomline(&a);
  if (reversed2) reversegeomline(&c);
  zcoord_tag corner = endof(a);
  bool foundblend = false;
  zenviron blendenv{};
  int blendnum = 0;
  if (apart) {
    // Items apart may be joined by an earlier blend between these very ends; it is remembered here
    // and deleted once the new join is known to work.
    foundblend = findexistingblend(&b, e1, e2, &blendenv, &blendnum);
    if (haskey(KEY_LEFT) || haskey(KEY_RIGHT) || foundblend)
      intpointbymode(&a, &c, 1, 1, haskey(KEY_LEFT) ? 4 : haskey(KEY_RIGHT) ? 5 : 2, &corner);
    else
      extendedcorner(a, c, &corner);
    if (!msgok()) {
      freeblend(&b);
      return;
    }
    // Both copies now share the corner, the first ending and the second starting there, as the
    // chamfer and fillet steps expect.
    setgeomlineend(1, &corner, &a);
    setgeomlineend(2, &corner, &c);
  }
  zgeomline made{};
  // Starts as a piece of no length at the corner, so a plain corner with ITEMREF still has
  // geometry to store.
  makegeomline(&corner, &corner, &made);
  if (chamfer) {
    if (a.length < 0.1f || c.length < 0.1f) {
      freeblend(&b);
      setmsg("UILCON");
      return;
    }
    const float c1 = dist(startof(a), endof(a)), c2 = dist(startof(c), endof(c));
    if (hasangle) {
      if (chamferangle == 0.0f) {
        d1 = d2 = 0.0f;
      } else {
        const float h = dist(startof(a), endof(c));
        // Cosine rule on the triangle of the corner and the two far ends; theta is the angle at
        // the corner. Rounding can push the cosine just past 1 or -1, where acos has no result,
        // hence the clamp.
        float cosv = (c1 * c1 + c2 * c2 - h * h) / (2.0f * c1 * c2);
        cosv = std::fmax(-1.0f, std::fmin(1.0f, cosv));
        const float theta = std::acos(cosv);
        // Sine rule, with the chamfer angle measured at the cut's end on the first item. At a
        // right-angled corner with d1 2, an angle of 45 gives d2 2 and 30 gives 1.155.
        d2 = d1 * std::sin(chamferangle) / std::sin(3.14159265f - theta - chamferangle);
      }
    }
    // A negative d2 arises when the corner and chamfer angles add up to more than 180 degrees, so
    // that the cut runs away from the second item.
    if (d1 > c1 || d2 > c2 || d2 < 0.0f) {
      freeblend(&b);
      setmsg("UILCON");
      return;
    }
    // Measured back from the corner: a line from (0,0) to (10,0) with d1 2 is cut at (8,0).
    const zcoord_tag p1{a.endx + (a.startx - a.endx) * d1 / a.length, a.endy + (a.starty - a.endy) * d1 / a.length};
    zcoord_tag p2{};
    ipointonline_impl(&c, d2, &p2);
    setgeomlineend(1, &p1, &a);
    setgeomlineend(2, &p2, &c);
    makegeomline(&p1, &p2, &made);
  } else if (b.through || b.radius > kTol) {
    float r = b.radius;
    if (b.through && !throughradius(a, c, corner, b.throughpt, &r)) {
      // Both items stay as they were: nothing joins them otherwise.
      freeblend(&b);
      setmsg("UILCON");
      return;
    }
    zgeomline arc{}, ta{}, tc{};
    if (!trialblend(a, c, r, &arc, &ta, &tc)) {
      freeblend(&b);
      setmsg("UILCON");
      return;
    }
    // The trimmed geometry goes into the copies just after the fillet succeeded.
    a = ta;
    c = tc;
    made = arc;
  }
  // Back to the former directions.
  if (reversed1) {
    reversegeomline(&a);
    // The new piece turns with the first item, so it runs in that item's direction and ends at its
    // start when the corner is there.
    reversegeomline(&made);
  }
  if (reversed2) reversegeomline(&c);
  // A plain corner adds no item unless ITEMREF asks for one to hold the number.
  const bool makeitem = made.length > kTol || b.itemref;
  int number = 0;
  if (makeitem) {
    // A blend about to be deleted leaves its number free: replacing blend 201 between 200 and 300
    // gives 201 again.
    number = newitemnumber(&b, foundblend && sameenviron(&blendenv, &b.env1) ? blendnum : 0);
    if (number > 30000) {
      freeblend(&b);
      setmsg("UIBEXT");
      return;
    }
  }
  // Everything is known: the design changes from here.
  if (foundblend) {
    // The undo record is taken while the item still exists, so it precedes the deletion.
    undosaveitem(doc, &blendenv, blendnum);
    deleteitembynum(blendenv.node, blendnum);
  }
  // The item at the ITEMREF number may be the very blend just deleted; it must not be saved and
  // deleted twice.
  if (b.oldblend && !(foundblend && sameenviron(&blendenv, &b.oldenv) && blendnum == b.oldnum)) {
    undosaveitem(doc, &b.oldenv, b.oldnum);
    deleteitembynum(b.oldenv.node, b.oldnum);
  }
  zlineitem* l1 = asline(b.first);
  if (makeitem) {
    zitem* item = nullptr;
    allocitem(&item, ITEM_LINE);
    zlineitem* n = asline(item);
    n->geom = made;
    n->typecode = l1->typecode;
    n->pointage = l1->pointage;
    n->bridgeset = static_cast<uint8_t>(b.cornermark ? 4 : 0);
    const zenviron& target = b.itemref ? b.refenv : b.env1;
    if (!placeitemat(doc, &target, number, item)) {
      freeblend(&b);
      setmsg("UILEXT");
      return;
    }
  }
  // The code is 2 when the item's end moved and 3 when its start did, for both items alike.
  placebridges(b.atend1 ? 2 : 3, b.first, oldlength1);
  placebridges(b.atstart2 ? 3 : 2, b.second, oldlength2);
  zitem* first = b.first;
  zitem* second = b.second;
  // replaceitem takes over the items from here, so the struct lets go of them.
  b.first = b.second = nullptr;
  // The first item as it stands, to put back should the second not go in.
  zitem* before1 = nullptr;
  copysectionitem(&b.env1, b.num1, &before1);
  replaceitem(doc, &b.env1, b.num1, first);
  if (msgok()) {
    replaceitem(doc, &b.env2, b.num2, second);
    if (!msgok()) {
      // The failure's code is kept aside while the first item is put back and the new one removed,
      // then restored for the caller to see.
      char code[6];
      std::memcpy(code, gwork->messagecode, 6);
      clearmsg();
      if (before1 != nullptr) replaceitem(doc, &b.env1, b.num1, before1);
      // Handed over to replaceitem, so the deletion further down must not touch it.
      before1 = nullptr;
      if (makeitem) deleteitembynum((b.itemref ? b.refenv : b.env1).node, number);
      std::memcpy(gwork->messagecode, code, 6);
    }
  } else {
    // The second item was never handed on and is still owned here.
    ideleteitem_impl(&second);
  }
  if (before1 != nullptr) ideleteitem_impl(&before1);
  // Applies when the new item took the number the view was about to use.
  if (msgok() && makeitem && sameenviron(&b.env1, &view->workenv) && view->curitem == number) {
    nextcuritemnum();
    // The blend sits between numbers the view was using: numbering goes on
    // after the section's last item instead of stopping.
    if (gwork->messagecode[0] == 'W') {
      clearmsg();
      int last = 0;
      curlastitemnum(&last);
      view->numberingon = 1;
      view->curitem = static_cast<uint16_t>(last);
      nextcuritemnum();
    }
  }
  if (msgok() && doc->congruencecount > 0) updaterepeats(doc);
}

}  // namespace

void cmdbetween() {
  // The undo step is opened first, so the records runblend makes fall into it.
  if (zdoc_tag* doc = getcurdoc()) openundostep(doc);
  runblend(gwork->parsedcmd.cmdcode);
}

void blendcorners(float radius, zitem** list) {
  if (radius < 0.005f || list == nullptr || *list == nullptr) return;
  zitem* last = *list;
  while (last->next != nullptr) last = last->next;
  zcoord_tag s{}, e{};
  itemstartpt(*list, &s);
  itemendpt(last, &e);
  // A single item does not count as closed, even if its own ends meet.
  const bool closed = *list != last && same(s, e);
  zitem* item = *list;
  while (item != nullptr) {
    // After the last item of a closed chain the head comes round again as its neighbour.
    zitem* next = item->next != nullptr ? item->next : (closed ? *list : nullptr);
    if (next == nullptr || next == item) break;
    if (item->type == ITEM_LINE && next->type == ITEM_LINE) {
      zgeomline a = asline(item)->geom, c = asline(next)->geom, arc{};
      if (trialblend(a, c, radius, &arc, &a, &c)) {
        asline(item)->geom = a;
        asline(next)->geom = c;
        // The arc takes the other properties of the item before it by copying that item and
        // replacing the geometry. A closed triangle with three fitting corners grows from three
        // items to six.
        zitem* copy = icopyitem_impl(item);
        asline(copy)->geom = arc;
        copy->next = item->next;
        item->next = copy;
        if (copy->next == nullptr) break;  // the closing joint: the copy ends the list
        // Goes on with the item after the arc, already trimmed at its start, so its other corner
        // is blended on what is left.
        item = copy->next;
        continue;
      }
    }
    // Reached at the end of the list when the closing joint took no blend.
    if (item->next == nullptr) break;
    item = item->next;
  }
}

int igetreblendiref_impl(zdoc_tag* doc, zview_tag* view, const char* ref1, const char* ref2, int keep1, char* out) {
  if (doc == nullptr || ref1 == nullptr || ref2 == nullptr || out == nullptr) return 0;
  // The current document, view and message code are switched or changed for the lookup and
  // restored before returning, so the caller's state is kept.
  zdoc_tag* saveddoc = getcurdoc();
  zview_tag* savedview = getcurview();
  setcurdoc(doc);
  if (view != nullptr) setcurview(view);
  char saved[6];
  std::memcpy(saved, gwork->messagecode, 6);
  zblend b;
  char path1[kRefTextSize], path2[kRefTextSize];
  int written = 0;
  if (parseitemreftext(ref1, path1, &b.num1) && parseitemreftext(ref2, path2, &b.num2)) {
    copyitembypath(path1, static_cast<int>(std::strlen(path1)), b.num1, &b.first, &b.env1);
    if (msgok()) copyitembypath(path2, static_cast<int>(std::strlen(path2)), b.num2, &b.second, &b.env2);
  }
  if (msgok() && b.first != nullptr && b.second != nullptr && b.first->type == ITEM_LINE &&
      b.second->type == ITEM_LINE) {
    const zgeomline& a = g1(&b);
    const zgeomline& c = g2(&b);
    b.atend1 = keep1 != 2;
    const zcoord_tag e1 = b.atend1 ? endof(a) : startof(a);
    // As without a second KEEP value: the nearer end of the second item, its start on a tie.
    b.atstart2 = !(dist(e1, endof(c)) < dist(e1, startof(c)));
    const zcoord_tag e2 = b.atstart2 ? startof(c) : endof(c);
    zenviron env{};
    int number = 0;
    const char* path = path1;
    // With no blend there yet, the number is the one runblend would choose without ITEMREF.
    if (!findexistingblend(&b, e1, e2, &env, &number)) number = newitemnumber(&b);
    if (number <= 30000) {
      // A reference that does not fit would name another item when cut.
      const int n = std::snprintf(out, kRefTextSize, "(%s,%.2lf)", path, number / 100.0);
      // snprintf returns the length it needed, so a result of kRefTextSize or more means the text
      // was cut. out must have room for kRefTextSize characters; number 201 is written as 2.01.
      written = n > 0 && n < kRefTextSize ? 1 : 0;
      if (written == 0) out[0] = '\0';
    }
  }
  freeblend(&b);
  std::memcpy(gwork->messagecode, saved, 6);
  setcurdoc(saveddoc);
  setcurview(savedview);
  return written;
}
