// Crease selection for counter work.
#include "core/mfg/creaseselect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/arcs.h"
#include "core/geom/bezierexpand.h"
#include "core/geom/chaingroups.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/itemintersect.h"
#include "core/geom/points.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/chainsplit.h"
#include "core/mfg/chainutils.h"
#include "core/mfg/counterchannels.h"
#include "core/mfg/counterparams.h"
#include "core/mfg/creaseservices.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/loops.h"
#include "core/mfg/overlapmarkers.h"
#include "core/mfg/overlaps.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/style/rulequeries.h"
#include "core/style/specialrules.h"
#include "korvid/context.h"

namespace {

constexpr ztransform_tag kIdentity{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};

int16_t codeof(const zitem* i) { return static_cast<const zitemhdr*>(i)->typecode; }
bool isline(const zitem* i) { return i != nullptr && i->type == ITEM_LINE; }

zcoord_tag startof(const zitem* list) {
  zcoord_tag s{}, e{};
  chainends(list, &s, &e);
  return s;
}
zcoord_tag endof(const zitem* list) {
  zcoord_tag s{}, e{};
  chainends(list, &s, &e);
  return e;
}
bool near(zcoord_tag a, zcoord_tag b, float t) { return std::fabs(a.x - b.x) < t && std::fabs(a.y - b.y) < t; }

zitem* lastof(zitem* l) {
  while (l != nullptr && l->next != nullptr) l = l->next;
  return l;
}

// Unit tangents at an item's start and end.
zcoord_tag tangentat(const zitem* item, bool atend) {
  // The item is copied alone, since pointtangentalonglist would otherwise run on into the items
  // after it. The tangent starts as 1,0, the value that stands if no other is written.
  zcoord_tag p{}, t{1, 0};
  const float d = atend ? itemlength(item) : 0.0f;
  zitem* one = icopyitem_impl(item);
  one->next = nullptr;
  pointtangentalonglist(getcurdoc(), one, d, &p, &t);
  ideleteitem_impl(&one);
  return t;
}

// The angle in radians, 15 degrees becoming 0.2618, or 0 when there is no document or the variable
// is not set.
float wgalof(zdoc_tag* doc) {
  float v = 0;
  if (doc != nullptr && varexists(doc, "CNTP.WGAL")) getrealvarbyname(doc, "CNTP.WGAL", &v);
  clearmsg();
  return v * 0.0174532905f;
}

// Chains split where consecutive items turn by more than about 53 degrees
// or change grain.
void splitchainsatbends(zdoc_tag* doc, float limit, std::vector<zitem*>* chains) {
  std::vector<zitem*> out;
  for (zitem* c : *chains) {
    zitem* head = c;
    for (zitem* i = c; i != nullptr && i->next != nullptr;) {
      zitem* n = i->next;
      const zcoord_tag a = tangentat(i, true), b = tangentat(n, false);
      // Unit tangents make the product the cosine of the turn: 45 degrees gives 0.71 and stays
      // together, 60 gives 0.5 and splits. The grain test compares the results of the two
      // neighbours, so a chain does not mix them.
      const bool bend = a.x * b.x + a.y * b.y < 0.6f || crossgraintest(doc, i, limit) != crossgraintest(doc, n, limit);
      if (bend) {
        i->next = nullptr;
        out.push_back(head);
        head = n;
      }
      i = n;
    }
    out.push_back(head);
  }
  *chains = out;
}

// Lengthens each chain at its end for as long as exactly one other chain touches that point, runs
// on within about 25 degrees and has the same grain result. Where two or more others meet, the
// joint is left alone, since there would be no single continuation. Joined chains leave the
// vector, their items passing to the chain they extend.
void joinchainends(zdoc_tag* doc, float limit, std::vector<zitem*>* chains) {
  if (chains->size() < 2) return;
  for (size_t i = 0; i < chains->size(); ++i) {
    for (;;) {
      zitem*& c = (*chains)[i];
      const zcoord_tag e = endof(c);
      int count = 0;
      size_t which = 0;
      for (size_t j = 0; j < chains->size(); ++j) {
        if (j == i) continue;
        if (near(startof((*chains)[j]), e, 0.005f) || near(endof((*chains)[j]), e, 0.005f)) {
          ++count;
          which = j;
        }
      }
      if (count != 1) break;
      zitem*& o = (*chains)[which];
      if (!near(startof(o), e, 0.005f)) reverseitemlist(&o);
      const zcoord_tag a = tangentat(lastof(c), true), b = tangentat(o, false);
      if (!(a.x * b.x + a.y * b.y > 0.9f) || crossgraintest(doc, lastof(c), limit) != crossgraintest(doc, o, limit)) break;
      lastof(c)->next = o;
      chains->erase(chains->begin() + static_cast<long>(which));
      // With an earlier chain gone, the current one has moved down a place; i follows it to keep
      // extending the same chain.
      if (which < i) --i;
    }
  }
}

// Judges by the chain's middle alone, with 0.005 allowed sideways and beyond each end of a
// reference item. An empty reference list gives false.
bool midpointon(const zitem* chain, const zitem* reference) {
  zcoord_tag p{}, t{};
  pointtangentalonglist(getcurdoc(), chain, listlength(chain) / 2, &p, &t);
  for (const zitem* r = reference; r != nullptr; r = r->next) {
    float pos = 0, d = 0;
    zcoord_tag foot{};
    if (projectonitem(r, p, &pos, &d, &foot) && d < 0.005f && pos > -0.005f && pos < itemlength(r) + 0.005f)
      return true;
  }
  return false;
}

bool sameitem(const zitem* a, const zitem* b) {
  if (!isline(a) || !isline(b)) return false;
  const zgeomline& g = asline(a)->geom;
  const zgeomline& h = asline(b)->geom;
  return near({g.startx, g.starty}, {h.startx, h.starty}, 0.005f) && near({g.endx, g.endy}, {h.endx, h.endy}, 0.005f);
}

// Whole branches are skipped when their extent misses the box. The pointers belong to the tree and
// last as long as it does.
void leavesnear(zitemtree* n, const zsize_tag& box, std::vector<const zitem*>* out) {
  if (n == nullptr || !boxesoverlap(&n->extent, &box, 0)) return;
  if (n->kind == TREE_LEAF) {
    if (isline(n->item)) out->push_back(n->item);
    return;
  }
  leavesnear(n->left, box, out);
  leavesnear(n->right, box, out);
}

// The chain split where cuts (at any angle) or creases crossing it at a
// clear angle meet it, away from its ends.
// Consecutive items that lie on one line (or one circle, both arcs) become
// one item, unless their joint is a split point; items of different types
// only when one is shorter than a.
// In checking mode a short piece next to a cut about to be merged away is
// filed as a fault (code 28).
struct zmergecheck {
  zdoc_tag* doc = nullptr;
  zlaserprocesserrors* errors = nullptr;
  const std::vector<const zitem*>* cuts = nullptr;
};

void reportshort(const zmergecheck& check, const zitem* item, float a) {
  if (check.errors == nullptr || check.cuts == nullptr || !isline(item) || !(asline(item)->geom.length < a)) return;
  const zgeomline& g = asline(item)->geom;
  for (const zitem* c : *check.cuts) {
    if (codeof(c) != 1) continue;
    for (zcoord_tag p : {zcoord_tag{g.startx, g.starty}, zcoord_tag{g.endx, g.endy}}) {
      float pos = 0, d = 0;
      zcoord_tag foot{};
      // One end within a of a cut is enough, and the cut counts as reaching a past both its ends.
      // The report gets a copy, as mergecollinear may delete the piece right after, and the return
      // keeps it to one report per call.
      if (projectonitem(c, p, &pos, &d, &foot) && d < a && pos > -a && pos < itemlength(c) + a) {
        zitem* copy = icopyitem_impl(item);
        copy->next = nullptr;
        // In an embedded design the entry goes through the topmost document, with the design
        // itself passed along as the layout.
        zdoc_tag* top = check.doc != nullptr && check.doc->docchaintop != nullptr ? check.doc->docchaintop : check.doc;
        if (top != check.doc) addlaserprocesserrorinlayout(top, check.doc, 28, copy, check.errors);
        else addlaserprocesserror(28, copy, check.errors);
        clearmsg();
        return;
      }
    }
  }
}

// Walks the chain and folds the next item into the current one for as long as they fit, so i moves
// on when a pair is refused. The earlier item survives, with its type, and the later one is
// deleted; the caller's pointer to the chain's head therefore stays good.
void mergecollinear(zitem* chain, float a, const std::vector<zcoord_tag>& splits, const zmergecheck& check = {}) {
  for (zitem* i = chain; i != nullptr && i->next != nullptr;) {
    zitem* n = i->next;
    if (!isline(i) || !isline(n)) {
      i = n;
      continue;
    }
    zgeomline& g = asline(i)->geom;
    const zgeomline& h = asline(n)->geom;
    const zcoord_tag joint{g.endx, g.endy};
    bool split = false;
    for (const zcoord_tag& p : splits) split = split || near(p, joint, 0.005f);
    // With a at 2, a piece of 1 may join a neighbour of another type, while two pieces of 5 with
    // different types stay apart.
    const bool attrs = codeof(i) == codeof(n) || g.length < a || h.length < a;
    if (split || !attrs) {
      i = n;
      continue;
    }
    // Two arcs are tried as one arc through the joint; any pair with a
    // line in it as one straight line, which a flat arc lies along too.
    zgeomline merged{};
    const zcoord_tag s{g.startx, g.starty}, e{h.endx, h.endy};
    if (g.radius < 0 || h.radius < 0) {
      merged.radius = -1;
      merged.startx = s.x;
      merged.starty = s.y;
      merged.endx = e.x;
      merged.endy = e.y;
      calcgeomlength(&merged);
    } else {
      arc3points(&s, &joint, &e, &merged);
      calcgeomlength(&merged);
    }
    zlineitem probe{};
    probe.type = ITEM_LINE;
    probe.geom = merged;
    // The ends of the pair lie on the merged item by construction, so the middles tell whether it
    // follows them. Two lines of 10 whose joint sits 0.02 aside have their middles 0.01 off and
    // are refused.
    auto onmerged = [&](const zgeomline& x) {
      zcoord_tag m{};
      ipointonline_impl(&x, x.length / 2, &m);
      float pos = 0, d = 0;
      zcoord_tag foot{};
      return projectonitem(&probe, m, &pos, &d, &foot) && d < 0.005f;
    };
    // A zero length comes from a pair that runs out and back to its start; written with the
    // negation, the test also refuses a length that is not a number.
    if (!(merged.length > 0) || !onmerged(g) || !onmerged(h)) {
      i = n;
      continue;
    }
    reportshort(check, i, a);
    reportshort(check, n, a);
    g = merged;
    i->next = n->next;
    n->next = nullptr;
    ideleteitem_impl(&n);
  }
}

void reportsplit(zdoc_tag* doc, zlaserprocesserrors* errors, const zitem* chain, zcoord_tag p) {
  // Only a point inside an item needs the design's crease cut there.
  for (const zitem* i = chain; i != nullptr; i = i->next) {
    float pos = 0, d = 0;
    zcoord_tag foot{};
    if (!projectonitem(i, p, &pos, &d, &foot) || !(d < 0.005f)) continue;
    const float len = itemlength(i);
    if (pos < -0.005f || pos > len + 0.005f) continue;
    if (pos < 0.005f || pos > len - 0.005f) return;
    zitem* one = icopyitem_impl(i);
    one->next = nullptr;
    zcoord_tag q{}, t{1, 0};
    pointtangentalonglist(doc, one, pos, &q, &t);
    ideleteitem_impl(&one);
    zitem* cross = nullptr;
    appendlineitem(1, {p.x - 0.5f * t.x, p.y - 0.5f * t.y}, {p.x + 0.5f * t.x, p.y + 0.5f * t.y}, &cross);
    appendlineitem(1, {p.x + 0.5f * t.y, p.y - 0.5f * t.x}, {p.x - 0.5f * t.y, p.y + 0.5f * t.x}, &cross);
    zdoc_tag* top = doc != nullptr && doc->docchaintop != nullptr ? doc->docchaintop : doc;
    if (top != doc) addlaserprocesserrorinlayout(top, doc, 30, cross, errors);
    else addlaserprocesserror(30, cross, errors);
    clearmsg();
    return;
  }
}

// Replaces each chain by its parts, in order along the chain. Contacts are gathered as distances
// from the chain's start, grouped, and cut; each part is then merged with the cut points kept as
// joints. Without errors nothing is reported, and a null tree finds no contacts, leaving just the
// merging.
void splitatcrossings(zitemtree* s, float a, std::vector<zitem*>* chains, zdoc_tag* doc = nullptr,
                      zlaserprocesserrors* errors = nullptr) {
  std::vector<zitem*> out;
  for (zitem* c : *chains) {
    zsize_tag box{};
    itemlistextent(c, &box);
    const float grow = a + 0.005f;
    box = {box.xmin - grow, box.xmax + grow, box.ymin - grow, box.ymax + grow};
    std::vector<const zitem*> found;
    leavesnear(s, box, &found);
    const float length = listlength(c);
    struct zsplitpos {
      float along;
      bool crossing;  // the items meet; else they only come within a
    };
    std::vector<zsplitpos> recorded;
    std::vector<float> vertices;
    float offset = 0;
    for (const zitem* ci = c; ci != nullptr; ci = ci->next) {
      if (ci != c) vertices.push_back(offset);
      for (const zitem* f : found) {
        bool own = false;
        // The tree holds copies of the creases the chains were made from, so a chain meets its own
        // items there; they are no crossings.
        for (const zitem* x = c; x != nullptr && !own; x = x->next) own = sameitem(x, f);
        if (own) continue;
        int16_t count = 0;
        intentry e[kMaxIntEntries];
        intitems(ci, f, a, &count, e);
        for (int k = 0; k < count && k < kMaxIntEntries; ++k) {
          const zcoord_tag p{e[k].x, e[k].y};
          // Something other than a cut has to cross clearly: at 20 degrees the product is 0.94 and
          // the contact is passed over, at 30 it is 0.87 and counts. The positions are clamped
          // because a contact within a may project past an item's end.
          if (codeof(f) != 1) {
            float pf = 0, df = 0;
            zcoord_tag foot{};
            projectonitem(f, p, &pf, &df, &foot);
            float pc = 0, dc = 0;
            projectonitem(ci, p, &pc, &dc, &foot);
            zitem* fc = icopyitem_impl(f);
            fc->next = nullptr;
            zcoord_tag q{}, tf{1, 0}, tc{1, 0};
            pointtangentalonglist(getcurdoc(), fc, std::clamp(pf, 0.0f, itemlength(f)), &q, &tf);
            ideleteitem_impl(&fc);
            zitem* cc = icopyitem_impl(ci);
            cc->next = nullptr;
            pointtangentalonglist(getcurdoc(), cc, std::clamp(pc, 0.0f, itemlength(ci)), &q, &tc);
            ideleteitem_impl(&cc);
            if (std::fabs(tf.x * tc.x + tf.y * tc.y) >= 0.9f) continue;
          }
          float pos = 0, d = 0;
          zcoord_tag foot{};
          if (!projectonitem(ci, p, &pos, &d, &foot) || !(d < 0.005f)) continue;
          const float along = offset + pos;
          // Splits close to the ends would leave stubs: with a at 0.5 and a chain of 50, positions
          // from 1 to 49 count.
          if (along < 2 * a || along > length - 2 * a) continue;
          bool seen = false;
          for (const zsplitpos& q : recorded) seen = seen || std::fabs(q.along - along) < 0.005f;
          if (seen || recorded.size() >= 100) continue;
          float pf = 0, df = 0;
          zcoord_tag ff{};
          // Tells a real meeting, where the point lies on both items, from one where the other
          // item stops within a of the chain.
          const bool onother = projectonitem(f, p, &pf, &df, &ff) && df < 0.005f && pf > -0.005f &&
                               pf < itemlength(f) + 0.005f;
          recorded.push_back({along, onother});
        }
      }
      offset += itemlength(ci);
    }
    std::sort(recorded.begin(), recorded.end(),
              [](const zsplitpos& x, const zsplitpos& y) { return x.along < y.along; });
    // A contact close to a joint of the chain splits at the joint.
    for (zsplitpos& q : recorded) {
      if (q.crossing) continue;
      float best = 2 * a;
      for (float v : vertices) {
        if (std::fabs(v - q.along) < best) {
          best = std::fabs(v - q.along);
          q.along = v;
          // A contact moved to a joint counts as a crossing from here on, so that in the grouping
          // below the joint can decide where the split falls.
          q.crossing = true;
        }
      }
    }
    std::sort(recorded.begin(), recorded.end(),
              [](const zsplitpos& x, const zsplitpos& y) { return x.along < y.along; });
    // Positions close together give one split; a contact reaches further
    // than a crossing, and a crossing decides where the split falls.
    std::vector<float> positions;
    for (size_t i = 0; i < recorded.size();) {
      const zsplitpos& first = recorded[i];
      size_t j = i + 1;
      while (j < recorded.size()) {
        // Measured from the group's first position, so a row of contacts cannot stretch a group
        // without end. With a at 0.5, contacts at 10, 10.8 and 11.2 give a split at 10.4 and one
        // at 11.2; were the one at 10 a crossing, the first split would fall at 10.
        const float gap = std::fabs(recorded[j].along - first.along);
        const bool touching = !first.crossing || !recorded[j].crossing;
        if (!(gap < 0.005f || (touching && gap < 2 * a))) break;
        ++j;
      }
      const zsplitpos& last = recorded[j - 1];
      float at = (first.along + last.along) / 2;
      if (first.crossing) at = first.along;
      else if (last.crossing) at = last.along;
      if (positions.empty() || std::fabs(positions.back() - at) >= 0.005f) positions.push_back(at);
      i = j;
    }
    std::vector<zcoord_tag> splitpoints;
    // Worked out on the whole chain before it is cut, because the positions count from its start
    // and cutting takes it apart.
    for (float q : positions) {
      zcoord_tag p{};
      pointalongchain(c, q, &p);
      splitpoints.push_back(p);
    }
    // Cut from the far end so that the earlier positions stay where they are.
    std::vector<zitem*> parts;
    zitem* rest = c;
    for (auto it = positions.rbegin(); it != positions.rend() && rest != nullptr; ++it) {
      zcoord_tag p{};
      pointalongchain(rest, *it, &p);
      // Has to come before the cut: afterwards the point is an end of rest, which reportsplit
      // passes over.
      if (errors != nullptr) reportsplit(doc, errors, rest, p);
      // rest keeps the part before the point and the part after it comes back, so parts fills from
      // the far end and is read in reverse below.
      zitem* after = cutchainatpoint(p, &rest);
      if (after != nullptr) parts.push_back(after);
    }
    clearmsg();
    if (rest != nullptr) parts.push_back(rest);
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
      zmergecheck check;
      if (errors != nullptr) check = zmergecheck{doc, errors, &found};
      mergecollinear(*it, a, splitpoints, check);
      out.push_back(*it);
    }
  }
  *chains = out;
}

// Chains shorter than the minimum go, unless they lie on a combination rule
// of the reference list and are longer than 0.3 of the minimum.
void dropshortchains(float minimumlength, const zitem* reference, std::vector<zitem*>* chains) {
  std::vector<zitem*> kept;
  for (zitem* c : *chains) {
    // With a minimum of 10, a chain of 8 or 4 stays if its middle lies on a reference item, while
    // one of 2 is freed either way.
    const float l = listlength(c);
    if (l < minimumlength && !(l > 0.3f * minimumlength && midpointon(c, reference))) {
      idelitemlist_impl(&c);
      continue;
    }
    kept.push_back(c);
  }
  *chains = kept;
}

// The groups take over the chains without copying. Each extent is widened by 0.005 all round, so
// even a level line gets a box with some height. No chains give null.
zitemgroup* groupsof(const std::vector<zitem*>& chains) {
  zitemgroup* head = nullptr;
  zitemgroup** tail = &head;
  for (zitem* c : chains) {
    zitemgroup* g = allocitemgroup();
    std::memset(g, 0, sizeof *g);
    g->items = c;
    itemlistextent(c, &g->extent);
    g->extent = {g->extent.xmin - 0.005f, g->extent.xmax + 0.005f, g->extent.ymin - 0.005f, g->extent.ymax + 0.005f};
    *tail = g;
    tail = &g->next;
  }
  return head;
}

}  // namespace

bool isembeddeddesign(const zdoc_tag* doc) {
  return doc != nullptr && doc->docchaintop != nullptr && doc->docchaintop != doc;
}

zitem* collectrulesbyset(const zseldata* filter, const zenviron* env, const char* types, bool beziers,
                         bool classes) {
  if (env == nullptr || env->document == nullptr || env->node == nullptr) return nullptr;
  zseldata f;
  // The layers of the caller's filter, or those the current view shows; an
  // embedded design is looked at whole.
  if (filter != nullptr) {
    parsetypeset(&f, "0..2,100..", types);
    copyselblockkind(filter, &f, SELK_ITEMS);
    if (classes && findselblock(filter, SELK_CLASSES) != nullptr) {
      // The caller's class block replaces the one made from types; the old one is removed first so
      // that the two do not stand side by side.
      removeselblock(&f, SELK_CLASSES);
      copyselblockkind(filter, &f, SELK_CLASSES);
    }
  } else if (!isembeddeddesign(env->document)) {
    parsetypesetinview(&f, "0..2,100..", types);
  } else {
    parsetypeset(&f, "0..2,100..", types);
  }
  zsearch* s = nullptr;
  startnearsearch(env, nullptr, 0.005f, &f, 1, &kIdentity, 1, &s);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  zitem* item = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_LINE || (beziers && item->type == ITEM_BEZIER)) {
      item->next = nullptr;
      appenditemtail(item, &head, &tail);
      item = nullptr;
    } else {
      // The search hands over items this function owns, so one that is not wanted is freed here;
      // the listed ones pass to the caller.
      ideleteitem_impl(&item);
    }
  }
  idelseldata_impl(&f);
  clearmsg();
  return head;
}

// Gathers one of two rule sets, chosen by flag 1 or any other value, into a tree the caller has to
// free. No document, no root section or nothing found gives null.
zitemtree* obstacletree(zdoc_tag* doc, int flag) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zenviron env;
  initenviron(doc, doc->workenv.node != nullptr ? doc->workenv.node : doc->rootsection, &env);
  zitem* items = nullptr;
  if (flag == 1) {
    items = collectrulesbyset(nullptr, &env, isembeddeddesign(doc) ? "1,3,4,7,99,251" : "1,4,7,93..94,96,99,251", true);
  } else {
    zseldata f;
    // As the other sets: the layers the current view shows, an embedded
    // design whole.
    if (isembeddeddesign(doc)) parsetypeset(&f, "0,9,100..", "99,100..101");
    else parsetypesetinview(&f, "0,9,100..", "99,100..101");
    zsearch* s = nullptr;
    startnearsearch(&env, nullptr, 0.005f, &f, 1, &kIdentity, 1, &s);
    zitem* item = nullptr;
    while (s != nullptr) {
      nextnearitem(&s, &item);
      if (item == nullptr) break;
      if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) {
        item->next = nullptr;
        appenditem(&items, item);
        item = nullptr;
      } else {
        ideleteitem_impl(&item);
      }
    }
    idelseldata_impl(&f);
    clearmsg();
  }
  // Code 1 is what the crossing tests in this file read as a cut, so the original types are lost
  // on purpose. The common header serves Beziers too, which expandbeziers replaces afterwards.
  for (zitem* i = items; i != nullptr; i = i->next) static_cast<zitemhdr*>(i)->typecode = 1;
  expandbeziers(doc, &items);
  clearmsg();
  if (items == nullptr) return nullptr;
  zitemtree* tree = nullptr;
  treeadditems(doc, items, 0, &tree);
  return tree;
}

namespace {

// The crease pieces of one expanded combination run trimmed at their inner
// ends by the channel width w; pieces left too short are marked for
// dropping (type code 0).
void trimcombinationcreases(const zcounterparams* params, float w, zitem* pieces) {
  // A positive e shortens, a negative one lengthens. Width 1.5 and ccoff 0.25 give 0.5 with ccseg
  // 2 and -0.25 with ccseg 1.
  const float e = params != nullptr && params->ccseg == 2 ? w / 2 - params->ccoff : -(params != nullptr ? params->ccoff : 0);
  const float minimum = params != nullptr ? params->cemcl / 2 : 0.0f;
  // The run's own two ends stay; every other end of a crease piece meets
  // a neighbouring piece, a cut or a crease alike.
  for (zitem* p = pieces; p != nullptr; p = p->next) {
    const int c = codeof(p);
    if (c != 2 && c != 223 && c != 224) continue;
    const float so = p == pieces ? 0 : e, eo = p->next == nullptr ? 0 : e;
    const float len = itemlength(p);
    // With e at 0.5 and a minimum of 2, an inner piece of 2.5 would keep 1.5 and is dropped.
    if (so + eo > len - minimum || !isline(p)) {
      static_cast<zitemhdr*>(p)->typecode = 0;  // dropped below
      continue;
    }
    zgeomline& g = asline(p)->geom;
    if (len > 0 && (so != 0 || eo != 0)) {
      // Each end moves by its own offset (a negative one lengthens the
      // piece); an arc stays on its circle.
      zcoord_tag a{}, b{};
      ipointonline_impl(&g, so, &a);
      ipointonline_impl(&g, len - eo, &b);
      if (g.radius > 0) {
        const float sweep = (len - so - eo) / g.radius;
        g.sweep = g.sweep < 0 ? -sweep : sweep;
      }
      g.startx = a.x;
      g.starty = a.y;
      g.endx = b.x;
      g.endy = b.y;
      if (g.radius > 0) g.length = len - so - eo;
      else calcgeomlength(&g);
    }
  }
}

}  // namespace

// Consumes the list run by run: expand, resolve pieces still special, trim, then sort. The result
// has the type 2 pieces first and the type 223 pieces after them; the rest is freed. Without
// params the grain limit is 15 degrees and the width 0.
zitem* combinationcreasepieces(zdoc_tag* doc, const zcounterparams* params, zitem* list) {
  zitem* twos = nullptr;
  zitem* others = nullptr;
  const float limit = params != nullptr ? params->wgal * 0.0174532905f : 0.2617994f;
  while (list != nullptr) {
    // One run: items that continue one another without turning.
    zitem* run = list;
    zitem* last = run;
    while (last->next != nullptr) {
      zitem* n = last->next;
      const zcoord_tag a = tangentat(last, true), b = tangentat(n, true);
      if (!near(endof(last), startof(n), 0.005f) || a.x * b.x + a.y * b.y < 0.95f) break;
      last = n;
    }
    list = last->next;
    last->next = nullptr;
    const bool across = crossgraintest(doc, run, limit) > 0;
    // The width is read from the run before expandrulelist gets it; channelwidthforsubtype can
    // replace the general width for the grain direction.
    float w = params != nullptr ? (across ? params->chwxg : params->chwwg) : 0.0f;
    if (params != nullptr) channelwidthforsubtype(params, run, across, &w);
    zitem* pieces = expandrulelist(doc, false, run);
    clearmsg();
    // A piece that is itself still a special rule counts by its generic type.
    zitem* plain = nullptr;
    while (pieces != nullptr) {
      zitem* p = pieces;
      pieces = p->next;
      p->next = nullptr;
      bool changed = false;
      zitem* last = nullptr;
      expandspecialrule(doc, nullptr, kExpandFlush, false, &p, &changed, false, nullptr, &last);
      iappitemlist_impl(p, &plain);
    }
    clearmsg();
    pieces = plain;
    // Trimmed as a complete run, because the first and last piece are told from the inner ones by
    // their place in the list.
    trimcombinationcreases(params, w, pieces);
    while (pieces != nullptr) {
      zitem* p = pieces;
      pieces = p->next;
      p->next = nullptr;
      const int c = codeof(p);
      if (c == 2) appenditem(&twos, p);
      else if (c == 223) appenditem(&others, p);
      else ideleteitem_impl(&p);
    }
  }
  iappitemlist_impl(others, &twos);
  return twos;
}

// Turns the creases of the environment into chains: collect, expand combination rules, join, drop
// short ones, split at crossings, group. The groups returned own their items, and the cuts tree is
// only read. Both results are set to null at the start, so an early return leaves them empty.
void selectcreases(const zenviron* env, zdoc_tag* doc, float jointolerance, zitemtree* cuts, float overlaptolerance,
                   float minimumlength, const zcounterparams* params, zitemgroup** first, zitemgroup** second,
                   bool checking, zlaserprocesserrors* errors) {
  if (first != nullptr) *first = nullptr;
  if (second != nullptr) *second = nullptr;
  if (env == nullptr || doc == nullptr || first == nullptr) return;
  const float limit = wgalof(doc);
  zitem* found = collectrulesbyset(nullptr, env, "2,5..6,15,223,224,253..255", true);
  zitem* creases = nullptr;
  zitem* combination = nullptr;
  while (found != nullptr) {
    zitem* it = found;
    found = it->next;
    it->next = nullptr;
    const int c = codeof(it);
    // Codes 41 to 79 are looked up by generic type; those with one of the listed types go to the
    // combination list and the others are freed.
    if (c < 41 || c > 79) {
      appenditem(&creases, it);
      continue;
    }
    const int g = generictypeofcode(doc, c);
    if (g == 4 || g == 5 || g == 6 || g == 15 || g == 254 || g == 255) appenditem(&combination, it);
    else ideleteitem_impl(&it);
  }
  expandbeziers(doc, &creases);
  expandbeziers(doc, &combination);
  clearlistbridges(creases);
  clearlistbridges(combination);
  clearmsg();
  if (params != nullptr) {
    if (params->ccseg == 1 || params->ccseg == 2) combination = combinationcreasepieces(doc, params, combination);
    else if (params->ccseg == 3) idelitemlist_impl(&combination);
  }
  // Copied before the list is joined to the creases; dropshortchains uses it to spare short chains
  // lying on a combination rule.
  zitem* reference = icopyitemlist_impl(combination, nullptr);
  iappitemlist_impl(combination, &creases);
  // The tree of cuts and creases the crossings are looked up in.
  zitemtree* s = newnamedtreenode("S");
  std::vector<zitem*> chains;
  zitem* creasecopies = nullptr;
  if (creases != nullptr && checking && errors != nullptr) {
    // Creases crossing or lying along one another are a fault of the design.
    zitem* markers = overlapmarkersoflist(creases, overlaptolerance, kMarkCrossings | kMarkOverlaps);
    if (markers != nullptr) {
      zdoc_tag* top = doc->docchaintop != nullptr ? doc->docchaintop : doc;
      if (top != doc) addlaserprocesserrorinlayout(top, doc, 29, markers, errors);
      else addlaserprocesserror(29, markers, errors);
      clearmsg();
    }
  }
  if (creases != nullptr) {
    zitemtree* ct = nullptr;
    treeadditems(doc, creases, 0, &ct);
    if (ct != nullptr) checkoverlapdefault(ct, ct, overlaptolerance);
    clearmsg();
    creases = ct != nullptr ? gettreeitems(ct, nullptr) : nullptr;
    releasetree(&ct);
    zitemtree* copy = nullptr;
    treeadditems(doc, icopyitemlist_impl(creases, nullptr), 0, &copy);
    if (copy != nullptr) addsectionnode(copy, "CREASES", 200, s);
    // Every crease splits the chains it crosses, also one whose own chain
    // turns out too short to keep.
    creasecopies = icopyitemlist_impl(creases, nullptr);
  }
  if (creases != nullptr) {
    for (zitemgroup* g = additemstosection(doc, creases, 0, 0.005f); g != nullptr;) {
      zitemgroup* next = g->next;
      if (g->items != nullptr) chains.push_back(g->items);
      // Emptied of its items first, so that freeing the group leaves the chain alone.
      g->items = nullptr;
      freeitemgroup(&g);
      g = next;
    }
    creases = nullptr;
    clearmsg();
    // Bends are cut before ends are joined, and short chains go before the crossings split the
    // rest, so parts made by a crossing are not held against the minimum length.
    splitchainsatbends(doc, limit, &chains);
    joinchainends(doc, limit, &chains);
    dropshortchains(minimumlength, reference, &chains);
    // Cuts and creases together for the crossings.
    zitemtree* crosstree = nullptr;
    zitem* all = nullptr;
    if (cuts != nullptr) {
      zitem* cutcopies = nullptr;
      // Walks the caller's tree with a stack of its own and copies the lines. Code 1 makes
      // splitatcrossings accept them at any angle, whatever their type was.
      std::vector<zitemtree*> stack{cuts};
      while (!stack.empty()) {
        zitemtree* n = stack.back();
        stack.pop_back();
        if (n == nullptr) continue;
        if (n->kind == TREE_LEAF) {
          if (isline(n->item)) {
            zitem* c = icopyitem_impl(n->item);
            c->next = nullptr;
            static_cast<zitemhdr*>(c)->typecode = 1;
            appenditem(&cutcopies, c);
          }
          continue;
        }
        stack.push_back(n->left);
        stack.push_back(n->right);
      }
      iappitemlist_impl(cutcopies, &all);
    }
    iappitemlist_impl(creasecopies, &all);
    creasecopies = nullptr;
    if (all != nullptr) treeadditems(doc, all, 0, &crosstree);
    zlaserprocesserrors* report = checking ? errors : nullptr;
    splitatcrossings(crosstree, jointolerance, &chains, doc, report);
    ideletetree_impl(&crosstree);
    // The count covers the whole report, so overlaps filed above under code 29 empty the result
    // too.
    if (report != nullptr && laserreportcount(report) > 0) {
      // The caller reports the faults; no chains are made from them.
      for (zitem*& c : chains) idelitemlist_impl(&c);
      chains.clear();
    }
  }
  idelitemlist_impl(&creases);
  idelitemlist_impl(&creasecopies);
  idelitemlist_impl(&reference);
  ideletetree_impl(&s);
  if (second != nullptr) {
    std::vector<zitem*> with, across;
    for (zitem* c : chains) {
      // The type is rewritten to 101 across the grain and 100 otherwise; without second the items
      // keep their types and all chains go into one list.
      const bool x = crossgraintest(doc, c, limit) > 0;
      for (zitem* i = c; i != nullptr; i = i->next) static_cast<zitemhdr*>(i)->typecode = x ? 101 : 100;
      (x ? across : with).push_back(c);
    }
    *first = groupsof(with);
    *second = groupsof(across);
  } else {
    *first = groupsof(chains);
  }
}
