// The CC4 stage: the tool 3 score paths and tool 4 joins of a counter-cutting
// table from the cut and crease lines of each outermost section. The items
// of a group are collected here; at the group's end the outline of its cuts
// is followed, the score paths are made along the outline and along the cuts
// inside it, paired inner paths are moved into the ring, and the whole is
// written as a "TOOL3" group of score paths and a "TOOL4" group of joins.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/consoleline.h"
#include "core/lang/message.h"
#include "core/mfg/countercut.h"
#include "core/mfg/followpath.h"
#include "core/mfg/loops.h"
#include "core/mfg/tablefilters.h"
#include "core/geom/chainpos.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/outstages.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/work.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kTol = 0.005f;

float followtolerance() { return coresettings != nullptr && coresettings->followgap > 0.0f ? coresettings->followgap : 0.0127f; }

// Readies the data for the next group, after success and failure alike. The extremes go back far
// beyond any drawing so that the first cut and crease replace them, and the tails are cleared
// because they point into freed lists. Depth and the widths read at set-up stay.
void cleargroup(zcountercutdata* d) {
  idelitemlist_impl(&d->cuts);
  idelitemlist_impl(&d->creases);
  idelitemlist_impl(&d->cuttreeitems);
  idelitemlist_impl(&d->outline);
  idelitemlist_impl(&d->tool4);
  d->tool4tail = nullptr;
  if (d->cuttree != nullptr) ideletetree_impl(&d->cuttree);
  freescorepaths(&d->outlinepaths);
  freescorepaths(&d->choppaths);
  d->cutstail = d->creasestail = nullptr;
  d->rightmostx = -1e11f;
  d->leftmostcreasex = 1e11f;
  d->running = 0;
}

zitem* copylist(const zitem* list) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    appenditemtail(c, &head, &tail);
  }
  return head;
}

void buildcuttree(zdoc_tag* doc, zcountercutdata* d) {
  // The tree is built at first need from copies, so cuttreeitems stays with the group; later walks
  // reuse the tree while it stands.
  if (d->cuttree == nullptr && d->cuttreeitems != nullptr) d->cuttree = treefromnumbered(doc, copylist(d->cuttreeitems));
}

// Follows the cuts from a point and hands the chain to the caller, who frees it. The message of
// the walk is cleared, so a null chain is the only sign that nothing could be followed.
zitem* followcuts(zdoc_tag* doc, zcountercutdata* d, zcoord_tag from, float angle, int mode) {
  buildcuttree(doc, d);
  if (d->cuttree == nullptr) return nullptr;
  zenviron env;
  initenviron(doc, d->cuttree, &env);
  zseldata all;
  iinitseldata_impl(&all);
  zcoord_tag start = from, end = from;
  zitem* chain = followpath(env, &all, &start, angle, &end, 0, mode, followtolerance());
  clearmsg();
  return chain;
}

const zitem* lastof(const zitem* l) {
  while (l != nullptr && l->next != nullptr) l = l->next;
  return l;
}

// The outline of the cuts, followed anticlockwise from the rightmost cut.
void findcutoutline(zdoc_tag* doc, zcountercutdata* d) {
  // First try, from the start of the rightmost cut. A chain enclosing less than 650 is thrown
  // away, and so is one whose item ends all lie 12.7 or more to the right of the leftmost crease:
  // with that crease at x 100, some end must be left of 112.7.
  zitem* chain = followcuts(doc, d, ccstart(d->startcut), static_cast<float>(kPi / 2), 4);
  if (chain != nullptr && std::fabs(calcchainarea(chain)) < 650.0f) {
    idelitemlist_impl(&chain);
  } else if (chain != nullptr) {
    bool nearcrease = false;
    for (const zitem* i = chain; i != nullptr; i = i->next) {
      const zgeomline& g = asline(i)->geom;
      if (g.endx < d->leftmostcreasex + 12.7f) nearcrease = true;
    }
    if (!nearcrease) {
      d->startcut = asline(lastof(chain))->geom;
      idelitemlist_impl(&chain);
    }
  }
  // Runs after a rejection as well, because releasing a chain leaves it null.
  if (chain == nullptr) chain = followcuts(doc, d, ccend(d->startcut), static_cast<float>(kPi / 2), 4);
  clearmsg();
  if (chain != nullptr) {
    const zitem* at = lastof(chain);
    if (std::fabs(calcchainarea(chain)) < 650.0f) {
      setmsg("UINPTH");
      at = chain;
      for (int k = 1; k < countlist(chain) / 2; ++k) at = at->next;
    }
    const zcoord_tag e = ccend(asline(at)->geom);
    ccmarker(e);
    if (ccdist(e, ccstart(asline(chain)->geom)) > kTol) setmsg("UINPTH");
  } else {
    setmsg("UINPTH");
  }
  if (!msgok()) {
    idelitemlist_impl(&chain);
    idelitemlist_impl(&d->cuts);
    d->cutstail = nullptr;
    if (d->cuttree != nullptr) ideletetree_impl(&d->cuttree);
  }
  d->outline = chain;
}

// The foot of the point may lie up to 0.005 beyond either end of the item, so a cut that stops
// just at a corner still counts as touching.
bool endnearitem(zcoord_tag p, const zgeomline& g) {
  zcoord_tag n;
  float pos = 0, sd = 0;
  iprojpoint_impl(p, &g, &n, &pos, &sd);
  return std::fabs(sd) < kTol && pos > -kTol && pos < g.length + kTol;
}

// Cuts with an end on the outline are part of it, not chop cuts.
void dropoutlinetouchers(const zitem* outline, zitem** cuts) {
  zitem** slot = cuts;
  while (*slot != nullptr) {
    const zgeomline& c = asline(*slot)->geom;
    bool touches = false;
    for (const zitem* o = outline; o != nullptr && !touches; o = o->next) {
      const zgeomline& g = asline(o)->geom;
      // One end on the outline is enough. The outline's own cuts go the same way, since their ends
      // lie on it, which leaves only the free inner cuts.
      touches = endnearitem(ccstart(c), g) || endnearitem(ccend(c), g);
    }
    if (touches) {
      zitem* gone = *slot;
      *slot = gone->next;
      gone->next = nullptr;
      ideleteitem_impl(&gone);
    } else {
      slot = &(*slot)->next;
    }
  }
}

zcoord_tag pointalong(const zgeomline& g, float s) {
  zcoord_tag p;
  ipointonline_impl(&g, s, &p);
  return p;
}

// Facing chop paths: the paths met by a short walk along the cuts from
// either one's crease point are joined across.
void pairchopcuts(zdoc_tag* doc, zcountercutdata* d) {
  for (zscorepath* p = d->choppaths; p != nullptr; p = p->next) {
    if (p->partner != nullptr) continue;
    zitem* chain = followcuts(doc, d, p->startnear, 0.0f, 3);
    const int n = countlist(chain);
    // The partner is looked for at the end of item i, halfway along the walk; for 6 items that is
    // the third. Walks of more than 7 items are not paired.
    const int i = n / 2;
    if (chain != nullptr && i <= 3) {
      const zitem* it = chain;
      for (int k = 1; k < i; ++k) it = it->next;
      const zcoord_tag at = ccend(asline(it)->geom);
      zscorepath* q = p->next;
      while (q != nullptr && !(q->partner == nullptr && std::fabs(q->startnear.x - at.x) <= 0.79375f &&
                               std::fabs(q->startnear.y - at.y) <= 0.79375f))
        q = q->next;
      if (q != nullptr) {
        bool straight = i == 1;
        const zgeomline& f = asline(chain)->geom;
        // An arc counts as bent when its radius is below three times its length: length 10 with
        // radius 20 is bent, with radius 40 still straight.
        if (i == 1 && f.radius > 0.0f && f.radius < 3.0f * f.length) straight = false;
        float angle = 3.1369f;
        if (!straight) {
          // The middle of the i items between the two paths: with 2 items the joint after the
          // first, with 3 the midpoint of the second.
          const int j = (i - 1) / 2;
          const zitem* m = chain;
          for (int k = 0; k < j && m->next != nullptr; ++k) m = m->next;
          const zgeomline& mg = asline(m)->geom;
          const zcoord_tag mp = i % 2 == 0 ? ccend(mg) : pointalong(mg, mg.length * 0.5f);
          zcoord_tag u{at.x - p->startnear.x, at.y - p->startnear.y};
          const float len = ccdist(at, p->startnear);
          // Crease points closer than 0.005 give no direction; a zero vector avoids the division
          // and makes the value 0.
          u = len < kTol ? zcoord_tag{0, 0} : zcoord_tag{u.x / len, u.y / len};
          const zcoord_tag v{mp.x - p->startnear.x, mp.y - p->startnear.y};
          // Not an angle in this branch but the signed distance of the middle point from the chord
          // between the two crease points, positive to the right of the direction from p to q. The
          // partner sees it from the other end and so takes the opposite sign.
          angle = u.y * v.x - u.x * v.y;
        }
        p->partner = q;
        p->straight = straight;
        p->joinangle = angle;
        q->partner = p;
        q->straight = straight;
        q->joinangle = -angle;
      }
    }
    idelitemlist_impl(&chain);
  }
}

void unlinkpath(zscorepath** list, zscorepath* p) {
  for (zscorepath** s = list; *s != nullptr; s = &(*s)->next)
    if (*s == p) {
      *s = p->next;
      p->next = nullptr;
      return;
    }
}

// Paired chop paths that open off an outline path go into the ring beside it.
void orderchopcuts(zcountercutdata* d) {
  // Each move changes both lists, so the scan starts over from the head. It ends because every
  // move takes a pair from the chop paths.
  bool moved = true;
  while (moved) {
    moved = false;
    for (zscorepath* h = d->choppaths; h != nullptr && !moved; h = h->next) {
      if (!h->shaped || h->straight || h->partner == nullptr || !h->partner->shaped) continue;
      zscorepath* before = nullptr;
      zscorepath* a = d->outlinepaths;
      for (; a != nullptr; before = a, a = a->next)
        if (a->startcrease == h->startcrease || a->endcrease == h->startcrease) break;
      if (a == nullptr) continue;
      // The outline paths are treated as a ring: the one before the head is the last, and the one
      // after the last is the head.
      zscorepath* b = before;
      if (b == nullptr)
        for (b = d->outlinepaths; b->next != nullptr;) b = b->next;
      zscorepath* nx = a->next != nullptr ? a->next : d->outlinepaths;
      const zcoord_tag hp = h->startnear, ap = a->startnear;
      // dd is positive when h lies onward from a, seen in the direction of arrival from b; e is
      // positive when nx lies beyond h. With b's end at x -5, a at 0 and nx at 10, an h at 5 gives
      // 25 and 25 and goes after a, an h at -2 gives -10 and -24 and goes before it. Unequal signs
      // leave the pair among the chop paths.
      const float dd = (hp.x - ap.x) * (ap.x - b->endnear.x) + (hp.y - ap.y) * (ap.y - b->endnear.y);
      const float e = (nx->startnear.x - hp.x) * (hp.x - ap.x) + (nx->startnear.y - hp.y) * (hp.y - ap.y);
      if ((dd > 0) != (e > 0)) continue;
      zscorepath* q = h->partner;
      unlinkpath(&d->choppaths, h);
      unlinkpath(&d->choppaths, q);
      if (dd > 0) {
        q->next = a->next;
        h->next = q;
        a->next = h;
      } else {
        h->next = a;
        q->next = h;
        if (before == nullptr)
          d->outlinepaths = q;
        else
          before->next = q;
      }
      moved = true;
    }
  }
}

void addtypethreecreases(zcountercutdata* d) {
  zitem* tail = const_cast<zitem*>(lastof(d->cuttreeitems));
  for (const zitem* k = d->creases; k != nullptr; k = k->next) {
    if (asline(k)->typecode != 3) continue;
    bool onpath = false;
    // Compared by address: the paths point at the crease items of the group, so those must live
    // until the paths are freed.
    for (const zscorepath* p = d->outlinepaths; p != nullptr && !onpath; p = p->next)
      onpath = p->startcrease == k || p->endcrease == k;
    if (onpath) continue;
    zitem* c = icopyitem_impl(k);
    c->next = nullptr;
    asline(c)->itemnum = static_cast<uint16_t>(++d->running);
    appenditemtail(c, &d->cuttreeitems, &tail);
  }
}

void emitchopcuts(zoutstage* st, zscorepath* list) {
  // Gathered first: the output list is appended to once.
  zitem* all = nullptr;
  zitem* tail = nullptr;
  for (zscorepath* p = list; p != nullptr; p = p->next) {
    if (p->chain == nullptr) {
      outline("Internal error - QCHOPCUTS = NIL!");
      continue;
    }
    // The output gets the original items and the path keeps a copy, so freescorepaths can release
    // its chain later without touching what was emitted.
    zitem* copy = copylist(p->chain);
    if (tail == nullptr)
      all = p->chain;
    else
      tail->next = p->chain;
    tail = p->chain;
    while (tail->next != nullptr) tail = tail->next;
    p->chain = copy;
  }
  appendtolist(st, all);
}

void straightenbigarcs(zitem* list) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zgeomline& g = asline(i)->geom;
    if (g.radius > 500.0f) {
      g.radius = -1.0f;
      g.length = ccdist(ccstart(g), ccend(g));
      g.sweep = 0.0f;
    }
  }
}

void finishgroup(zdoc_tag* doc, zoutstage* st, zcountercutdata* d) {
  // A warning of an earlier group does not keep this one from its work.
  char warning[6];
  const bool warned = gwork->messagecode[0] == 'W';
  std::memcpy(warning, gwork->messagecode, 6);
  if (warned) clearmsg();
  if (d->creases == nullptr) outline("Warning: creases must be type 2.");
  if (d->cuts != nullptr && d->creases != nullptr)
    findcutoutline(doc, d);
  else
    setmsg("WILNON");
  if (msgok()) {
    // The touching cuts must go before the chop paths are built, or the outline would be scored a
    // second time.
    dropoutlinetouchers(d->outline, &d->cuts);
    if (d->cuts != nullptr) d->choppaths = buildscorepaths(doc, d, 0, d->cuts);
    d->outlinepaths = buildscorepaths(doc, d, 1, d->outline);
    if (d->choppaths != nullptr) {
      pairchopcuts(doc, d);
      // Pairs are needed before paths can move into the ring; jointoolfourpair then handles only
      // those left outside it.
      orderchopcuts(d);
      if (d->choppaths != nullptr) jointoolfourpair(doc, d);
    }
    appendgroupbegin(st, "          ");
    appendgroupbegin(st, "TOOL3     ");
    emitchopcuts(st, d->choppaths);
    idelitemlist_impl(&d->cuts);
    d->cutstail = nullptr;
    addtypethreecreases(d);
    if (d->outlinepaths != nullptr) jointoolfour(doc, d);
    freescorepaths(&d->choppaths);
    emitchopcuts(st, d->outlinepaths);
    appendgroupend(st);
    freescorepaths(&d->outlinepaths);
    if (d->tool4 == nullptr) {
      setmsg("PCC4JA");
    } else {
      appendgroupbegin(st, "TOOL4     ");
      setlisttype(d->tool4, 4, 40, true);
      resetlistbridges(doc, d->tool4);
      straightenbigarcs(d->tool4);
      appendtolist(st, d->tool4);
      // The stage holds the list now; without this cleargroup would free it.
      d->tool4 = d->tool4tail = nullptr;
      appendgroupend(st);
    }
    appendgroupend(st);
  }
  cleargroup(d);
  if (warned && msgok()) std::memcpy(gwork->messagecode, warning, 6);
}

}  // namespace

zcoord_tag ccstart(const zgeomline& g) { return {g.startx, g.starty}; }
zcoord_tag ccend(const zgeomline& g) { return {g.endx, g.endy}; }
float ccdist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }

zitem* ccline(zcoord_tag a, zcoord_tag b, int rule, int pointage) {
  zlineitem* l = newlinexy(a.x, a.y, b.x, b.y);
  l->typecode = static_cast<int16_t>(rule);
  l->pointage = static_cast<int16_t>(pointage);
  l->next = nullptr;
  return l;
}

void ccmarker(zcoord_tag p) {
  zitem* probe = newlinexy(p.x, p.y, p.x, p.y);
  probe->next = nullptr;
  showitemend(probe);
  ideleteitem_impl(&probe);
}

void setupcc4(zdoc_tag* doc, zoutstage* st) {
  freecc4(st);
  auto* d = new zcountercutdata;
  st->data = d;
  st->state = 2;
  const float scale = docunitscale(doc);
  float tw4 = 0, tw1 = 0, tw2 = 0, cgap = 0;
  if (!readtoolvar(doc, "TW4    ", 1.0f, &tw4) || !readtoolvar(doc, "TW1    ", 1.0f, &tw1) ||
      !readtoolvar(doc, "TW2    ", 1.0f, &tw2) || !readtoolvar(doc, "CGAP   ", 1.0f, &cgap))
    return;
  d->tool4width = tw4 * scale;
  // TW1 2 and TW2 3 give 2.5 times the scale; without a positive TW2 it is TW1 alone.
  d->meanchannelwidth = (tw2 > 0.0f ? (tw1 + tw2) * 0.5f : tw1) * scale;
  d->channelwidth = tw4 * scale;
  d->gap = cgap * scale;
  // Widths that are no usable lengths make channels of nothing.
  for (float* w : {&d->tool4width, &d->meanchannelwidth, &d->channelwidth, &d->gap})
    if (!std::isfinite(*w) || *w < 0.0f) *w = 0.0f;
}

void runcc4(zdoc_tag* doc, zoutstage* st, const zitem* item) {
  auto* d = static_cast<zcountercutdata*>(st->data);
  if (d == nullptr || item == nullptr) return;
  if (item->type == ITEM_LINE) {
    const zlineitem* l = asline(item);
    // Written as a negation so that a length that is not a number is dropped too.
    if (!(l->geom.length > 0.005f)) return;
    int code = l->typecode;
    // The two tests run in turn, so a 3 turned into 4 is mapped once more. The copies keep their
    // own type code, which addtypethreecreases relies on.
    if (code == 3) code = d->code3as;
    if (code == 4) code = d->code4as;
    if (code == 1 || code == 10) {
      const zgeomline& g = l->geom;
      if (g.startx > d->rightmostx || g.endx > d->rightmostx) {
        d->rightmostx = std::fmax(g.startx, g.endx);
        d->startcut = g;
      }
      zitem* c = icopyitem_impl(item);
      c->next = nullptr;
      appenditemtail(c, &d->cuts, &d->cutstail);
      zitem* t = icopyitem_impl(item);
      t->next = d->cuttreeitems;
      asline(t)->itemnum = static_cast<uint16_t>(++d->running);
      d->cuttreeitems = t;
    } else if (code == 2 && l->geom.length > 0.5f) {
      const zgeomline& g = l->geom;
      if (g.startx < d->leftmostcreasex)
        d->leftmostcreasex = g.startx;
      else if (g.endx < d->leftmostcreasex)
        d->leftmostcreasex = g.endx;
      zitem* c = icopyitem_impl(item);
      c->next = nullptr;
      asline(c)->itemnum = static_cast<uint16_t>(++d->running);
      appenditemtail(c, &d->creases, &d->creasestail);
    }
    return;
  }
  if (item->type == ITEM_SECTION) {
    ++d->depth;
    return;
  }
  if (item->type != ITEM_SECEND) return;
  // Inner sections only lower the count: with two nested, the ends give 1 and then 0, and the
  // group is finished at the 0. A surplus end would go below zero and is put back to 0.
  if (--d->depth > 0) return;
  d->depth = 0;
  finishgroup(doc, st, d);
}

void freecc4(zoutstage* st) {
  // Clearing the pointer at the end lets this be called again without effect, and setupcc4 calls
  // it first so that a stage can be set up anew.
  auto* d = static_cast<zcountercutdata*>(st->data);
  if (d == nullptr) return;
  cleargroup(d);
  delete d;
  st->data = nullptr;
}
