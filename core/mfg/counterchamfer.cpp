// The chamfer layer of a counter plate.
#include "core/mfg/counterchamfer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/geom/bezierexpand.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/itempieces.h"
#include "core/geom/mergechains.h"
#include "core/lang/message.h"
#include "core/mfg/centrepaths.h"
#include "core/mfg/chainutils.h"
#include "core/mfg/countermake.h"
#include "core/mfg/counterparams.h"
#include "core/mfg/countertune.h"
#include "core/mfg/creaseservices.h"
#include "core/mfg/crossings.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/style/specialrules.h"
#include "korvid/context.h"

namespace {

constexpr ztransform_tag kIdentity{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};

int16_t codeof(const zitem* i) { return static_cast<const zitemhdr*>(i)->typecode; }
// Narrower than the crease test in imakechamfer_impl, which also takes codes such as 5, 6 and 9.
// That works because every accepted crease is recoded to 2 before outlines are built from it.
bool iscrease(const zitem* i) {
  const int c = codeof(i);
  return c == 2 || c == 223 || c == 224;
}
bool isrule(const zitem* i) { return i->type == ITEM_LINE || i->type == ITEM_BEZIER; }

// Code 255 stands for 1.5 points; any other code is the point count itself.
float points(int32_t code) { return code == 255 ? 1.5f : static_cast<float>(code); }

zcoord_tag startpoint(const zitem* list) {
  zcoord_tag s{}, e{};
  chainends(list, &s, &e);
  return s;
}
zcoord_tag endpoint(const zitem* list) {
  zcoord_tag s{}, e{};
  chainends(list, &s, &e);
  return e;
}
float dist(zcoord_tag a, zcoord_tag b) { return std::hypot(a.x - b.x, a.y - b.y); }
// An empty list counts as not closed; ends less than 0.005 apart count as meeting.
bool closed(const zitem* list) { return list != nullptr && dist(startpoint(list), endpoint(list)) < 0.005f; }

// Offsets one crease by h; the sign of h chooses the side. The work is done on a detached copy, so
// neither the crease nor its neighbours in the list change. The caller owns the result, which can
// be null, and any message raised by the offset is dropped.
zitem* side(const zitem* crease, float h) {
  zitem* copy = icopyitem_impl(crease);
  copy->next = nullptr;
  clearlistbridges(copy);
  zitem* s = offsetchaincopy(h, 0, 0, copy);
  idelitemlist_impl(&copy);
  clearmsg();
  return s;
}

// The straight join takes its code from the model, and its pointage too when the model is a line.
// A join in a crease outline thus counts as crease in finishchamferloop, while a join between
// contours stays contour. The list can come back empty, hence the check before pointage is set.
zitem* joinline(const zitem* model, zcoord_tag p, zcoord_tag q) {
  zitem* list = nullptr;
  appendlineitem(codeof(model), p, q, &list);
  if (list != nullptr && model->type == ITEM_LINE) asline(list)->pointage = asline(model)->pointage;
  return list;
}


// The records take the chains themselves, not copies, so the caller must drop its own vector
// without freeing it. The order is kept by appending through the tail pointer.
zholesec* loopsof(const std::vector<zitem*>& chains) {
  zholesec* head = nullptr;
  zholesec** tail = &head;
  for (zitem* c : chains) {
    zholesec* r = nullptr;
    newloop(&r);
    r->items = c;
    *tail = r;
    tail = &r->next;
  }
  return head;
}

// Consumes items: the list is deleted here through a local pointer, so the caller's pointer must
// not be used afterwards.
std::vector<zitem*> formchains(zitem* items) {
  zholesec* loops = nullptr;
  chainstoloops(false, 0, false, items, &loops);
  idelitemlist_impl(&items);
  return chainsofloops(loops);
}

void freechains(std::vector<zitem*>* chains) {
  for (zitem*& c : *chains) idelitemlist_impl(&c);
  chains->clear();
}

// All chains land in one flat list, so the borders between them are lost; formchains finds them
// again when separate chains are needed.
zitem* copyall(const std::vector<zitem*>& chains) {
  zitem* out = nullptr;
  for (zitem* c : chains) iappitemlist_impl(icopyitemlist_impl(c, nullptr), &out);
  return out;
}

// Arcs sweeping more than 2 radians and longer than the limit cut in half
// until none is left.
void halvearcs(zitem* list, float limit) {
  for (zitem* i = list; i != nullptr;) {
    zgeomline& g = asline(i)->geom;
    if (i->type != ITEM_LINE || g.radius < 0 || std::fabs(g.sweep) <= 2 || g.length <= limit) {
      i = i->next;
      continue;
    }
    // i stays where it is after a cut, so the shortened arc is tested again and then its new half.
    // A sweep of 6 becomes 3 and 3, then four pieces of 1.5, as long as the lengths stay above the
    // limit. A failed cut ends the whole pass.
    zitem* half = halvearcitem(i);
    if (half == nullptr) return;
    half->next = i->next;
    i->next = half;
  }
}

}  // namespace

// Reads the loaded tuning, so loadcountertune must have run first. The two distances are added to
// half the channel width in chamferoutline.
zchamferdistances chamferdistances() {
  const zcountertune& t = countertune();
  zchamferdistances d{};
  d.withgrain = t.chamferwidth / 2 + t.chgap;
  d.acrossgrain = d.withgrain;
  // When the half channel widths differ by less than 0.025, the across distance is set so that the
  // total across is exactly 0.025 more than along. With chwwg 1.5, chwxg 1.52 and withgrain 1,
  // acrossgrain is 1.015: 0.76 + 1.015 = 1.775 against 0.75 + 1 = 1.75.
  if (std::fabs(t.chwwg - t.chwxg) / 2 < 0.025f) d.acrossgrain = t.chwwg / 2 + d.withgrain + 0.025f - t.chwxg / 2;
  d.jointolerance = std::max(10 * t.rsopen, 1.5f * (t.chwwg / 2 + d.withgrain));
  return d;
}

// Builds a closed band round one crease: the right side, a join, the left side reversed, and a
// join back to the start. Only line items give an outline, so beziers must be expanded beforehand.
// The caller owns the result; null means there is no outline for this crease.
zitem* chamferoutline(const zitem* crease, float d1, float d2) {
  if (crease == nullptr || crease->type != ITEM_LINE) return nullptr;
  const zcountertune& t = countertune();
  const bool with = linealongangle(t.grainangle, t.wgal, crease) == 1;
  const int32_t main = with ? t.pntw : t.pntx;
  const float own = points(asline(crease)->pointage);
  // A crease heavier or lighter than the main pointage widens or narrows the band. At 3 points
  // against a main of 2, extra is 0.3556, which moves each side out by 0.1778. Without a main
  // pointage there is no correction.
  const float extra = main > 0 ? 0.3556f * (own - points(main)) : 0.0f;
  const float h = ((with ? t.chwwg : t.chwxg) + extra) / 2 + (with ? d1 : d2);
  // Written as a negated comparison so that a NaN is refused along with zero and negative
  // distances.
  if (!(h > 0)) return nullptr;
  zitem* right = side(crease, h);
  zitem* left = side(crease, -h);
  if (right == nullptr || left == nullptr) {
    idelitemlist_impl(&right);
    idelitemlist_impl(&left);
    return nullptr;
  }
  // Both sides run in the crease's direction; turning the left one puts its start opposite the
  // right side's end, so the four parts form one continuous loop.
  reverseitemlist(&left);
  zitem* out = right;
  iappitemlist_impl(joinline(crease, endpoint(right), startpoint(left)), &out);
  iappitemlist_impl(left, &out);
  iappitemlist_impl(joinline(crease, endpoint(left), startpoint(right)), &out);
  return out;
}

// Moves the unclosed chains from loops to open, then extends each from its end to the nearest
// chain end within tolerance until it closes or nothing is near enough. Closed chains go back to
// loops and the rest stay in open. Returns true only if a chain was closed by a join, not if all
// were closed already.
bool closechamferchains(std::vector<zitem*>* loops, std::vector<zitem*>* open, float tolerance) {
  for (auto it = loops->begin(); it != loops->end();) {
    if (!closed(*it)) {
      open->push_back(*it);
      it = loops->erase(it);
    } else {
      ++it;
    }
  }
  bool any = false;
  for (size_t i = 0; i < open->size();) {
    zitem*& chain = (*open)[i];
    const zcoord_tag end = endpoint(chain);
    float best = std::numeric_limits<float>::max();
    // The chain's own start competes with the ends of the others, so a chain closes on itself when
    // that is the shortest gap.
    size_t which = i;
    bool atend = false;
    for (size_t j = 0; j < open->size(); ++j) {
      const float ds = dist(end, startpoint((*open)[j]));
      if (ds < best) best = ds, which = j, atend = false;
      if (j != i) {
        const float de = dist(end, endpoint((*open)[j]));
        if (de < best) best = de, which = j, atend = true;
      }
    }
    if (!(best < tolerance)) {
      ++i;
      continue;
    }
    zitem* other = (*open)[which];
    // If the nearest point is the other chain's end, that chain is turned so that its start meets
    // the join.
    if (atend) reverseitemlist(&other);
    iappitemlist_impl(joinline(chain, end, startpoint(other)), &chain);
    if (which == i) {
      loops->push_back(chain);
      // i is not advanced, since the next chain has moved into this place.
      open->erase(open->begin() + static_cast<long>(i));
      any = true;
      continue;
    }
    iappitemlist_impl(other, &chain);
    open->erase(open->begin() + static_cast<long>(which));
    // Erasing an earlier entry shifts the grown chain down by one. Unless it is now closed, the
    // same chain is tried again from its new end.
    if (which < i) --i;
    if (closed((*open)[i])) {
      loops->push_back((*open)[i]);
      open->erase(open->begin() + static_cast<long>(i));
      any = true;
    }
  }
  return any;
}

// Turns one combined loop into what is milled, recoded to 104. With pickup and anything but a
// single crease run, the loop is opened at its longest crease item; otherwise all crease items are
// removed. The list may end up empty, so the caller must check for null.
void finishchamferloop(zitem** loop, bool pickup) {
  if (loop == nullptr || *loop == nullptr) return;
  // Runs of crease items along the loop, the loop taken round.
  int runs = 0;
  bool prev = false;
  zitem* last = nullptr;
  for (zitem* i = *loop; i != nullptr; i = i->next) last = i;
  // Starting from the last item makes the count cyclic. For crease, contour, crease the first item
  // adds nothing and the third adds one, giving a single run across the seam.
  prev = iscrease(last);
  bool allcrease = true;
  for (zitem* i = *loop; i != nullptr; i = i->next) {
    const bool c = iscrease(i);
    if (c && !prev) ++runs;
    if (!c) allcrease = false;
    prev = c;
  }
  // A loop wholly of crease items shows no change from contour to crease and would count zero
  // runs.
  if (allcrease) runs = 1;
  if (pickup && runs != 1) {
    zitem* longest = nullptr;
    for (zitem* i = *loop; i != nullptr; i = i->next)
      if (iscrease(i) && (longest == nullptr || itemlength(i) > itemlength(longest))) longest = i;
    if (longest != nullptr) {
      // The loop opened there: it starts after the item and leaves it out.
      zitem* after = longest->next;
      zitem* head = *loop;
      if (head == longest) {
        *loop = after;
      } else {
        zitem* p = head;
        while (p->next != longest) p = p->next;
        // The part before the removed item is hung behind the part after it: A B L C D becomes C D
        // A B, an open chain whose ends lie where L was.
        p->next = nullptr;
        if (after != nullptr) {
          zitem* t = after;
          while (t->next != nullptr) t = t->next;
          t->next = head;
          *loop = after;
        } else {
          *loop = head;
        }
      }
      longest->next = nullptr;
      ideleteitem_impl(&longest);
    }
    // The opened chain is milled along as one path: arcs too flat to
    // matter are straightened and the pieces that then continue each other
    // joined.
    flattenmergechain(*loop, 0.03f);
  } else {
    for (zitem** l = loop; *l != nullptr;) {
      zitem* it = *l;
      if (iscrease(it)) {
        *l = it->next;
        ideleteitem_impl(&it);
      } else {
        l = &it->next;
      }
    }
  }
  setlisttypekeep99(*loop, 5, 104, true);
  straightenflatarcs(*loop);
}

// Gathers creases and contours from the view, closes the contours, and combines them with a
// widened outline round each crease. The resulting loops replace CHAMFER under U1 of the target,
// and the contours as they were before combining replace PERIF. All geometry is finished before
// the undo step opens, so the early returns leave the document's sections untouched.
void imakechamfer_impl(zcounterparams* p, int oneup) {
  zdoc_tag* doc = getcurdoc();
  if (p == nullptr || doc == nullptr || doc->rootsection == nullptr) return;
  zcountertune& t = countertune();
  clearcounterlists(&t);
  loadcountertune(p);
  const zchamferdistances d = chamferdistances();

  zseldata filter;
  parsetypesetinview(&filter, "0..2,9,100..", "2,4..6,8,9,15,41..79,103,223..224,251..256");
  zsearch* s = nullptr;
  startnearsearch(&doc->workenv, nullptr, 0.005f, &filter, 0, &kIdentity, 1, &s);
  zitem* found = nullptr;
  zitem* item = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    if (isrule(item)) {
      item->next = nullptr;
      appenditem(&found, item);
      // The list owns the item now, so the pointer is cleared before the next search call.
      item = nullptr;
    } else {
      ideleteitem_impl(&item);
    }
  }
  idelseldata_impl(&filter);
  clearmsg();
  if (found != nullptr) found = expandrulelist(doc, false, found);
  clearmsg();
  zitem* creases = nullptr;
  zitem* contours = nullptr;
  while (found != nullptr) {
    zitem* it = found;
    found = it->next;
    it->next = nullptr;
    const int c = codeof(it);
    // Codes 8 and 4 count as creases only under their tuning settings. Of the rest only 103 is
    // kept, as contour; everything else is deleted.
    const bool crease = c == 2 || c == 5 || c == 6 || c == 223 || c == 224 || (c == 8 && t.rsins < 2) ||
                        (c == 4 && t.partialsapart != 0) || c == 9;
    if (crease) appenditem(&creases, it);
    else if (c == 103) appenditem(&contours, it);
    else ideleteitem_impl(&it);
  }
  if (contours == nullptr) {
    idelitemlist_impl(&creases);
    clearcounterlists(&t);
    return;
  }
  std::vector<zitem*> loops = formchains(contours);
  std::vector<zitem*> open;
  if (closechamferchains(&loops, &open, d.jointolerance)) {
    // Loops formed again over the closed chains.
    std::vector<zitem*> again = formchains(copyall(loops));
    freechains(&loops);
    loops = again;
    closechamferchains(&loops, &open, d.jointolerance);
  }
  // What the perimeter keeps: the contours as they are now.
  zitem* perimeter = copyall(loops);
  iappitemlist_impl(copyall(open), &perimeter);
  freechains(&open);
  {
    zholesec* nested = loopsof(loops);
    // The loop records hold these chains now, so the vector is emptied without freeing them.
    loops.clear();
    int16_t count = static_cast<int16_t>(countloops(nested));
    nestloops(0, &nested, &count);
    loops = chainsofloops(nested);
  }
  // One common code lets iscrease tell outline parts from contour parts once both are combined. It
  // must be set before the outlines are built, since their joins copy the code.
  for (zitem* c = creases; c != nullptr; c = c->next) asline(c)->typecode = 2;
  expandbeziers(doc, &creases);
  clearmsg();
  halvearcs(creases, 0.2f * t.cutoffset);

  // Outlines and the contours that grow them, united.
  zloopentry* entries = nullptr;
  zloopentry** etail = &entries;
  auto addentry = [&](zitem* items) {
    auto* e = new zloopentry{items, nullptr, nullptr};
    *etail = e;
    etail = &e->next;
  };
  for (const zitem* c = creases; c != nullptr; c = c->next)
    if (zitem* o = chamferoutline(c, d.withgrain, d.acrossgrain)) addentry(o);
  std::vector<zitem*> contourloops;
  for (zitem* l : loops) {
    // The sign of the area splits the loops: positive ones join the union with the crease
    // outlines, while the others are reversed and worked on one by one below.
    if (calcchainarea(l) > 0) {
      addentry(l);
    } else {
      reverseitemlist(&l);
      contourloops.push_back(l);
    }
  }
  loops.clear();
  zholesec* united = nullptr;
  int16_t ucount = 0;
  if (entries != nullptr) unionloops(entries, false, true, true, false, false, &united, &ucount);
  std::vector<zitem*> combined = chainsofloops(united);

  if (!contourloops.empty()) {
    for (const zitem* c = creases; c != nullptr; c = c->next) {
      // The outlines made earlier went into the union, so each is built again here. Every pass
      // works on the loops left by the previous crease.
      zitem* outline = chamferoutline(c, d.withgrain, d.acrossgrain);
      if (outline == nullptr) continue;
      zitemtree* otree = nullptr;
      treeadditems(doc, icopyitemlist_impl(outline, nullptr), 0, &otree);
      std::vector<zitem*> next;
      for (zitem* l : contourloops) {
        zitemtree* ltree = nullptr;
        treeadditems(doc, icopyitemlist_impl(l, nullptr), 0, &ltree);
        bool cross = false;
        treescross(otree, ltree, &cross);
        ideletetree_impl(&ltree);
        if (cross) {
          zholesec* pieces = nullptr;
          combineloops(outline, nullptr, l, nullptr, 2, &pieces);
          for (zitem* piece : chainsofloops(pieces)) next.push_back(piece);
          clearmsg();
        } else {
          const zcoord_tag first = startpoint(l);
          // The loop and the outline do not cross, so one point decides for the whole loop: if its
          // start is inside the outline, the loop is swallowed and dropped.
          if (otree != nullptr && pointinloop(&first, otree, 0.005f) == 1) {
            idelitemlist_impl(&l);
          } else {
            next.push_back(l);
          }
        }
      }
      ideletetree_impl(&otree);
      idelitemlist_impl(&outline);
      contourloops = next;
    }
  }
  for (zitem* c : combined) contourloops.push_back(c);
  idelitemlist_impl(&creases);
  if (contourloops.empty()) {
    idelitemlist_impl(&perimeter);
    clearcounterlists(&t);
    return;
  }

  char path[32];
  // A oneup of 3 gives ":O3"; zero or less selects ":S:U".
  if (oneup > 0) std::snprintf(path, sizeof path, ":O%d", oneup);
  else std::snprintf(path, sizeof path, ":S:U");
  zitemtree* target = findsection(doc, doc->rootsection, path);
  zitemtree* u1 = target != nullptr ? findsection(doc, target, "U1") : nullptr;
  if (u1 == nullptr) {
    // A message that is already pending is kept.
    if (msgok()) setmsg("USNNOT");
    freechains(&contourloops);
    idelitemlist_impl(&perimeter);
    clearcounterlists(&t);
    return;
  }
  // There is no return between here and endundostep, so the step is closed on every path.
  beginundostep(doc);
  openundostep(doc);
  deletecountersection(u1, "CHAMFER");
  deletecountersection(u1, "CHAMFER");
  deletecountersection(u1, "PERIF");
  // Loose chamfer items of the target itself.
  std::vector<int> drop;
  // The numbers are collected first and the items deleted afterwards, so the tree does not change
  // while it is being walked.
  foreachsectionentry(target, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF && n->item != nullptr && isrule(n->item) &&
        (codeof(n->item) == 103 || codeof(n->item) == 104))
      drop.push_back(n->firstnum);
  });
  for (int number : drop) {
    // The item must be saved for undo while it still exists.
    undosaveiteminsection(doc, target, number);
    deleteitembynum(target, number);
  }
  clearmsg();
  zitemtree* chamfer = newnamedtreenode("CHAMFER");
  addsectionnode(chamfer, "CHAMFER", 300, u1);
  // The sections follow the view's numbering habit, so that a plate made in a
  // finely numbered view keeps its chamfers within the same range.
  int step = 0;
  itemnumberstep(100, 29900, static_cast<int>(contourloops.size()), curviewitemstep(), &step);
  if (step <= 0) step = 1;
  clearmsg();
  int k = 0;
  for (zitem* l : contourloops) {
    bool found = false;
    rotatechain(2, &l, 2, &found);
    finishchamferloop(&l, t.nopickup == 0);
    // A loop made up only of crease items is empty by now. It gets no section and uses up no
    // number, as k is raised only below.
    if (l == nullptr) continue;
    char name[16];
    std::snprintf(name, sizeof name, "C%d", ++k);
    // With a step of 100, the third section C3 gets 100 + 2 * 100 = 300; numbers are capped at
    // 30000.
    putcountersection(doc, chamfer, name, std::min(100 + (k - 1) * step, 30000), l, 0);
  }
  contourloops.clear();
  // Recorded only after the sections are in, so the undo record is made from the filled node.
  undorecordnode(doc, chamfer);
  zitemtree* perif = newnamedtreenode("PERIF");
  addsectionnode(perif, "PERIF", 1000, u1);
  // perimeter is one flat list, so it is split into chains again; formchains deletes it, which
  // leaves nothing to free here.
  std::vector<zitem*> pl = formchains(perimeter);
  zholesec* precs = loopsof(pl);
  putloopclasses(perif, 0, 0, 0, 0, &precs, static_cast<int16_t>(countloops(precs)));
  CleanUpHoleSecStruct_impl(&precs);
  undorecordnode(doc, perif);
  clearmsg();
  endundostep(doc);
  clearcounterlists(&t);
}
