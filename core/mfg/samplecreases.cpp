// The crease tool paths of the sample-table output: crease pieces joined,
// split where cuts and other creases cross them, cut back at free ends,
// sorted into a grain and a cross-grain class, bridged across short gaps,
// doubled into two passes when asked and turned into notch paths on notch
// references; written as "CREASES", with copies for the counter channels.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geom/intersect.h"
#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/chainutils.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/reseq.h"
#include "core/mfg/samplecuts.h"
#include "core/mfg/samplegeom.h"
#include "core/mfg/sampleoutput.h"
#include "core/mfg/samplewalk.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

using namespace samplegeom;

namespace {

// Cosine of 10 degrees: two pieces run on smoothly when their directions differ by no more than
// this.
constexpr float kCos10 = 0.98480775f;
// Cosine of 15 degrees: another crease crosses a joint only if its direction differs by more than
// this.
constexpr float kCos15 = 0.96592583f;

bool creasecode(int code) { return code == 2 || code == 8 || code == 223 || code == 224; }

float unitscaleof(zdoc_tag* d) { return d != nullptr ? d->unitscale : 25.4f; }

// The crease pieces of the list split where a cut of the tree or another
// crease crosses them (not where they only meet at an end); the crossed
// cuts are split there too, so that the joint tests and the later steps
// see both sides of a crossing as item ends.
void splitatcrossings(zdoc_tag* doc, zitemtree* cuttree, zitem** list) {
  if (*list == nullptr) return;
  zitemtree* tree = nullptr;
  treeadditems(nullptr, *list, 0, &tree);
  *list = nullptr;
  if (tree == nullptr) return;
  // The first call splits creases against cuts. The second passes the same tree twice, so that the
  // creases split one another.
  splitfoldcrossings(doc, tree, cuttree);
  splitfoldcrossings(doc, tree, tree);
  gettreeitems(tree, list);
  // The tree only lent its nodes: the items go on as the crease list.
  releasetree(&tree);
}

// True if a cut comes within 0.1 of the middle between the two ends. Ends more than 0.1 apart are
// no joint and give false.
bool jointtouched(zitemtree* cuttree, zcoord_tag p1, zcoord_tag p2) {
  if (dist(p1, p2) > 0.1f) return false;
  bool touched = false;
  const zcoord_tag m{(p1.x + p2.x) * 0.5f, (p1.y + p2.y) * 0.5f};
  walklinesinbox(cuttree, boxaround(p1, p2, 0.1f), [&](const zitem* o) {
    if (!touched && distancetoitem(asline(o)->geom, m) <= 0.1f) touched = true;
  });
  return touched;
}

// Tells whether another crease passes the joint at an angle. The gap must be within twice the
// cut-back, and without a positive cut-back the answer is false.
bool jointcrossed(zitemtree* creasetree, const zitem* crease, float cutback, zcoord_tag p1, zcoord_tag p2) {
  const float d = dist(p1, p2);
  if (d > 2.0f * cutback + kTol || cutback < kTol) return false;
  const zcoord_tag m{(p1.x + p2.x) * 0.5f, (p1.y + p2.y) * 0.5f};
  const float reach = d * 0.5f + 0.1f;
  const zcoord_tag t = endtangent(crease);
  bool crossed = false;
  walklinesinbox(creasetree, boxaround(p1, p2, reach), [&](const zitem* o) {
    if (crossed) return;
    const zgeomline& h = asline(o)->geom;
    if (distancetoitem(h, m) > std::fmin(reach, 0.1f + d)) return;
    float off = 0, pos = 0;
    project(h, m, &off, &pos);
    // The position is held within the item, so the direction is taken at a real point of it even
    // when the joint lies beyond its end.
    pos = std::clamp(pos, 0.0f, h.length);
    const zcoord_tag dir = tangentat(o, pointalong(h, pos));
    // The absolute value makes the direction of travel irrelevant. The tree also holds the joined
    // creases themselves, but at a straight joint they run along t and so don't count as crossing.
    if (std::fabs(dot(dir, t)) < kCos15) crossed = true;
  });
  return crossed;
}

// Whether the crease continues its neighbour straight through the joint.
bool smoothjoint(const zitem* before, const zitem* after, zitemtree* cuttree, zitemtree* creasetree,
                 float cutback) {
  if (before == nullptr || after == nullptr) return false;
  const zcoord_tag e = endof(before), s = startof(after);
  if (!same(e, s)) return false;
  // This test must come before jointcrossed, which tells crossing creases from the joined ones by
  // their direction alone.
  if (dot(endtangent(before), starttangent(after)) < kCos10) return false;
  if (jointtouched(cuttree, e, s)) return false;
  return !jointcrossed(creasetree, before, cutback, e, s);
}

// Moves a line or arc sideways, with positive d to the left of its travel. Items that are not
// lines are left alone.
void offsetsideways(zitem* i, float d) {
  if (!isline(i)) return;
  zgeomline& g = asline(i)->geom;
  if (isarc(i)) {
    // The left of the travel direction lies towards the centre of an
    // anticlockwise arc.
    const float r = std::hypot(g.startx - g.centrex, g.starty - g.centrey);
    const float nr = g.sweep > 0 ? r - d : r + d;
    // An arc whose new radius would shrink to nothing stays where it is.
    if (nr <= kTol || r <= 0) return;
    // Both ends are scaled about the centre and the sweep is kept. An anticlockwise arc of radius
    // 10 moved by 1 gets radius 9 and nine tenths of its length.
    const float f = nr / r;
    g.startx = g.centrex + (g.startx - g.centrex) * f;
    g.starty = g.centrey + (g.starty - g.centrey) * f;
    g.endx = g.centrex + (g.endx - g.centrex) * f;
    g.endy = g.centrey + (g.endy - g.centrey) * f;
    g.radius = nr;
    g.length = std::fabs(g.sweep) * nr;
    return;
  }
  const zcoord_tag t = starttangent(i);
  const zcoord_tag n{-t.y, t.x};
  g.startx += d * n.x;
  g.starty += d * n.y;
  g.endx += d * n.x;
  g.endy += d * n.y;
}

// The centre moves along with the ends, otherwise an arc would lose its shape.
void moveby(zitem* i, zcoord_tag v) {
  if (!isline(i)) return;
  zgeomline& g = asline(i)->geom;
  g.startx += v.x;
  g.starty += v.y;
  g.endx += v.x;
  g.endy += v.y;
  g.centrex += v.x;
  g.centrey += v.y;
}

}  // namespace

// Each step of pointage adds 0.3556, so 2 gives 0.7112. The value 255 is a special case worth one
// and a half steps. Both the counter channel width and the distance between double passes use
// this.
float pointagethickness(int pointage) { return pointage == 255 ? 0.5334f : static_cast<float>(pointage) * 0.3556f; }

// Merges pieces with equal rule and second codes that meet at an end and continue each other
// within the tolerance. The surviving item keeps its place in the list, and the absorbed one is
// deleted.
void joincreasepieces(zitem** list, float tolerance) {
  if (list == nullptr) return;
  for (zitem* a = *list; a != nullptr; a = a->next) {
    bool again = true;
    // After each merge the search starts again behind a, since the longer piece may now meet one
    // that was passed over before.
    while (again) {
      again = false;
      for (zitem** bl = &a->next; *bl != nullptr; bl = &(*bl)->next) {
        zitem* b = *bl;
        if (!isline(a) || !isline(b) || rulecode(a) != rulecode(b) || secondcode(a) != secondcode(b)) continue;
        const zcoord_tag as = startof(a), ae = endof(a), bs = startof(b), be = endof(b);
        // Which ends meet: the joint end of each piece.
        int aj = -1, bj = -1;
        if (same(ae, bs)) { aj = 1; bj = 0; }
        else if (same(ae, be)) { aj = 1; bj = 1; }
        else if (same(as, bs)) { aj = 0; bj = 0; }
        else if (same(as, be)) { aj = 0; bj = 1; }
        if (aj < 0) continue;
        // The longer piece serves as the base line, and the shorter one is tested against it and
        // extends it.
        const bool alonger = lengthof(a) >= lengthof(b);
        zitem* lng = alonger ? a : b;
        zitem* sht = alonger ? b : a;
        const int lj = alonger ? aj : bj;
        const int sj = alonger ? bj : aj;
        const zgeomline& lg = asline(lng)->geom;
        const zgeomline& sg = asline(sht)->geom;
        const zcoord_tag far = sj == 0 ? endof(sht) : startof(sht);
        float off = 0, pos = 0;
        project(lg, far, &off, &pos);
        if (off > tolerance) continue;
        // The far end must lie beyond the joint. A piece folded back from 10 to 4 over a line from
        // 0 to 10 projects to 4 and is refused.
        if (lj == 1 ? pos < lg.length : pos > 0.0f) continue;
        float moff = 0, mpos = 0;
        project(lg, pointalong(sg, sg.length * 0.5f), &moff, &mpos);
        // The middle is checked as well, because an arc can have both ends on the line and still
        // bulge away from it.
        if (moff > tolerance) continue;
        // Two arcs that together fill the whole circle stay apart, as the merged arc would have
        // coinciding ends.
        if (isarc(lng) && isarc(sht) && lg.length + sg.length >= 6.2831853f * lg.radius - kTol) continue;
        zgeomline ng = lg;
        if (lj == 1) {
          setpiece(lg, 0, pos, &ng);
          // The short piece's far end is taken over exactly, since the projected point may be off
          // by up to the tolerance. A straight line's length is then measured again below.
          ng.endx = far.x;
          ng.endy = far.y;
        } else {
          setpiece(lg, pos, lg.length, &ng);
          ng.startx = far.x;
          ng.starty = far.y;
        }
        if (!isarc(lng)) ng.length = std::hypot(ng.endx - ng.startx, ng.endy - ng.starty);
        // The result goes into a even if b was the longer piece. The direction of travel then
        // follows b.
        asline(a)->geom = ng;
        *bl = b->next;
        b->next = nullptr;
        ideleteitem_impl(&b);
        again = true;
        break;
      }
    }
  }
}

// Copies the creases out of the section, works on the copies and adds them as a new section. It
// also changes its inputs: the section's own creases get code 0, cuts in cuttree may be split, and
// CreaseCutBack may be set. The three counter lists are optional, are cleared even on an early
// return, and belong to the caller.
void makesamplecreases(zsampleparams* settings, const zenviron* outenv, zitemtree* cuttree, const zitem* notchrefs,
                       zlaserprocesserrors* errors, zitem** normalcounter, zitem** sechcounter,
                       zitem** reversecounter) {
  if (normalcounter != nullptr) *normalcounter = nullptr;
  if (sechcounter != nullptr) *sechcounter = nullptr;
  if (reversecounter != nullptr) *reversecounter = nullptr;
  if (settings == nullptr || outenv == nullptr || outenv->node == nullptr) return;
  zdoc_tag* doc = outenv->document;
  float cal = 0;
  if (doc == nullptr || getrealvarbyname(doc, "CAL", &cal) != 1 || !std::isfinite(cal)) cal = 0;
  clearmsg();
  const float caliper = cal * unitscaleof(doc);
  const int grain = documentgrain(doc);
  const float sintol = std::sin(settings->GrainAngleTol * 0.01745329f);
  const zcounterclass& c0 = settings->counterclasses[0];
  // The default is written back to the settings, not just used here, because makecounterchannels
  // subtracts CreaseCutBack from its own cut-back and must see the same value.
  if (settings->CreaseCutBack < 0.01f && c0.CounterCutBack > 0.02f && c0.CreaseType != 3)
    settings->CreaseCutBack = 0.06f;
  const float cutback = std::isfinite(settings->CreaseCutBack) ? settings->CreaseCutBack : 0.0f;
  // Pass distance is the sum of the enabled parts, fixed and caliper-based. It is 0 when double
  // passes are off or the sum isn't finite.
  auto passoffset = [&](bool on) {
    if (!on) return 0.0f;
    float o = 0;
    if (settings->FixedOffsetOn != 0) o += settings->FixedOffset;
    if (settings->MultOfCalOn != 0) o += settings->MultOfCal * caliper;
    return std::isfinite(o) ? o : 0.0f;
  };
  const float offsetnormal = passoffset(settings->DoublePass != 0);
  const float offsetreverse = passoffset(settings->RevDoublePass != 0);
  const bool pointageon = settings->PointageOn != 0;
  // With both options on, the pass distance depends on each crease's pointage, so pieces of
  // different pointage must not be bridged into one.
  const bool samepointage = settings->DoublePass != 0 && pointageon;

  // Collect the creases; the section's own items lose their code so that
  // the tool layers drop them.
  zitem* creases = nullptr;
  zitem* tail = nullptr;
  int smallest = 1 << 30;
  walkallleaves(outenv->node, [&](zitem* it) {
    if (!isline(it) || !creasecode(rulecode(it))) return;
    zitem* c = icopyitem_impl(it);
    c->next = nullptr;
    setitembridges(nullptr, c);
    appenditemtail(c, &creases, &tail);
    // Code 8 creases don't lower the reference for the thickness class. The smallest second code
    // among the others is what counts as normal below.
    if (rulecode(it) != 8) smallest = std::min(smallest, secondcode(it));
    setrule(it, 0);
  });
  if (creases == nullptr) return;
  // Joining has to come before the splitting at crossings, as it would otherwise put the split
  // pieces together again.
  joincreasepieces(&creases, 0.0254f);
  reseqlines(0, unitscaleof(getcurdoc()), &creases);
  clearmsg();
  splitatcrossings(doc, cuttree, &creases);
  // The tree gets its own copies, so the crossing tests still see the full creases while the
  // originals are being shortened.
  zitemtree* creasetree = nullptr;
  treeadditems(nullptr, icopyitemlist_impl(creases, nullptr), 0, &creasetree);

  // Classes and cut-backs, judged on the geometry before any cut-back.
  enum { K122, K123, K225, K226, K129, K130 };
  zitem* lists[6] = {};
  zitem* tails[6] = {};
  std::vector<zitem*> order;
  for (zitem* i = creases; i != nullptr; i = i->next) order.push_back(i);
  std::vector<zgeomline> orig;
  orig.reserve(order.size());
  for (zitem* i : order) orig.push_back(asline(i)->geom);
  // Copies with the uncut geometry. By the time a crease is judged, its predecessor has already
  // been shortened, and its ends would no longer meet.
  std::vector<zitem*> snapshot;
  for (size_t k = 0; k < order.size(); ++k) {
    zitem* c = icopyitem_impl(order[k]);
    c->next = nullptr;
    snapshot.push_back(c);
  }
  for (size_t k = 0; k < order.size(); ++k) {
    zitem* c = order[k];
    const int pointage = secondcode(c);
    // A crease without pointage is reported with a copy of it, but still goes through to the
    // output.
    if (pointage == 0) {
      zitem* copy = icopyitem_impl(c);
      copy->next = nullptr;
      if (addlaserprocesserror(17, copy, errors) == 0 && errors == nullptr) ideleteitem_impl(&copy);
    }
    // A crease enters the second class by its grain direction or by being thicker than the
    // smallest pointage, depending on which options are on.
    const bool cross = (settings->SecondCrease != 0 && grainclasscode(c, grain, 0, 1, sintol) == 1) ||
                       (settings->SecondThickCrease != 0 && pointage > smallest);
    const int code = rulecode(c);
    // Classes come in pairs, the even index for the normal and the odd one for the cross class.
    // The merging by 2 * k further down depends on this order.
    int cls = 0;
    if (code == 223) cls = cross ? K226 : K225;
    else if (code == 8) cls = cross ? K130 : K129;
    else cls = cross ? K123 : K122;
    static constexpr int kCodes[6] = {122, 123, 225, 226, 129, 130};
    if (std::fabs(cutback) > kTol) {
      const float L = orig[k].length;
      // A negative cut-back lengthens the free ends; a positive one never
      // turns into a lengthening on a crease shorter than 0.2.
      float cb = std::min(cutback, (L - 0.2f) * 0.5f);
      // On a short crease the cut-back shrinks so that 0.2 remains: with length 1 and cutback 0.5,
      // each end loses 0.4. A crease of 0.1 would get -0.05 and is raised to 0.
      if (cutback > 0.0f) cb = std::max(0.0f, cb);
      const zitem* self = snapshot[k];
      // Only direct neighbours in the list are compared, end to start, so this relies on the order
      // left by the earlier steps. An end that runs on smoothly keeps its full length.
      const bool keepstart = k > 0 && smoothjoint(snapshot[k - 1], self, cuttree, creasetree, cutback);
      const bool keepend = k + 1 < order.size() && smoothjoint(self, snapshot[k + 1], cuttree, creasetree, cutback);
      const float from = keepstart ? 0.0f : cb;
      const float to = keepend ? L : L - cb;
      if (from != 0.0f || to != L) setpiece(orig[k], from, to, &asline(c)->geom);
    }
    setrule(c, kCodes[cls]);
    // Relinking destroys the original chain, which is why this loop walks the vector instead of
    // the list.
    c->next = nullptr;
    appenditemtail(c, &lists[cls], &tails[cls]);
  }
  for (zitem* s : snapshot) ideleteitem_impl(&s);
  ideletetree_impl(&creasetree);
  creases = nullptr;

  for (zitem*& l : lists) bridgecreasegaps(samepointage, cuttree, settings->overcutgap, 0.0f, cutback, &l);
  // The counter copies are taken between the two bridging rounds. They have the gaps along cuts
  // closed but not the open gaps, and still carry the class codes by which makecounterchannels
  // recognises cross creases.
  if (normalcounter != nullptr) {
    *normalcounter = icopyitemlist_impl(lists[K122], nullptr);
    iappitemlist_impl(icopyitemlist_impl(lists[K123], nullptr), normalcounter);
  }
  if (sechcounter != nullptr) {
    *sechcounter = icopyitemlist_impl(lists[K225], nullptr);
    iappitemlist_impl(icopyitemlist_impl(lists[K226], nullptr), sechcounter);
  }
  if (reversecounter != nullptr) {
    *reversecounter = icopyitemlist_impl(lists[K129], nullptr);
    iappitemlist_impl(icopyitemlist_impl(lists[K130], nullptr), reversecounter);
  }
  // This second round closes open gaps in the creases alone. Its overcut limit is 0, so gaps with
  // a cut along them are not closed on that ground again.
  if (settings->opengap > kTol)
    for (zitem*& l : lists) bridgecreasegaps(samepointage, cuttree, 0.0f, settings->opengap, cutback, &l);
  const bool classed = settings->SecondCrease != 0 || settings->SecondThickCrease != 0;
  const float scale = unitscaleof(getcurdoc());
  // With classes in use, each list is sequenced by itself, so the tool finishes one class before
  // the next. Otherwise each pair is sequenced as one list.
  if (classed)
    for (zitem*& l : lists) reseqlines(0, scale, &l);
  zitem* kinds[3] = {};
  for (int k = 0; k < 3; ++k) {
    kinds[k] = lists[2 * k];
    iappitemlist_impl(lists[2 * k + 1], &kinds[k]);
    if (!classed) reseqlines(0, scale, &kinds[k]);
  }
  clearmsg();
  zitem* all = kinds[0];
  iappitemlist_impl(kinds[1], &all);
  iappitemlist_impl(kinds[2], &all);

  // Passes, notch paths and the final codes.
  zitem* out = nullptr;
  zitem* otail = nullptr;
  while (all != nullptr) {
    zitem* c = all;
    all = c->next;
    c->next = nullptr;
    // Must be read before the next line clears the item's pointage, because the pass distance
    // below still needs it.
    const int pointage = secondcode(c);
    if (isline(c)) asline(c)->pointage = 0;
    const int g = grainclasscode(c, grain, 0, 1, sintol);
    // A DoublePass of 1 doubles every grain direction, 2 those with grain class 0 and 3 those with
    // class 1.
    const bool bypass = settings->DoublePass == 1 || (settings->DoublePass == 2 && g == 0) ||
                        (settings->DoublePass == 3 && g == 1);
    int code = rulecode(c);
    float offset = 0;
    bool twice = false;
    if (code == 122 || code == 123 || code == 225 || code == 226) {
      offset = offsetnormal;
      twice = bypass;
      if (!classed) code = code <= 123 ? 122 : 225;
    } else {
      offset = offsetreverse;
      // Reverse creases follow their own switch, but a DoublePass limited to one grain direction
      // limits them too.
      twice = settings->RevDoublePass == 1 && (settings->DoublePass <= 0 || bypass);
    }
    // A crease with a notch reference gets a notch code chosen by the reference's pointage, and
    // skips the pass offset and doubling altogether.
    if (const zitem* ref = findnotchref(c, notchrefs)) {
      const int side = asline(ref)->pointage;
      code = side == 0 ? 135 : side == 1 ? 138 : side == 2 ? 265 : 266;
      setrule(c, code);
      appenditemtail(c, &out, &otail);
      if (side >= 2) {
        const zgeomline& rg = asline(ref)->geom;
        // For sides 2 and up, the reference's start and centre fields hold a shift vector. The
        // crease is written twice, moved by plus and minus that vector: start 0 and centre 3 give
        // paths at +3 and -3. The copy must be made before the first move.
        const zcoord_tag v{rg.centrex - rg.startx, rg.centrey - rg.starty};
        zitem* copy = icopyitem_impl(c);
        copy->next = nullptr;
        moveby(c, v);
        moveby(copy, {-v.x, -v.y});
        appenditemtail(copy, &out, &otail);
      }
      continue;
    }
    setrule(c, code);
    // Thicker creases get wider passes. With pointage 3 (1.0668) and a setting of 0.7112, the
    // distance grows by 0.3556. A thinner crease narrows it.
    if (pointageon) offset += pointagethickness(pointage) - (g == 0 ? settings->Pointage : settings->Pointage2);
    if (!std::isfinite(offset)) offset = 0;
    appenditemtail(c, &out, &otail);
    if (!twice) continue;
    const float half = offset * 0.5f;
    // The passes lie half the distance to either side, so 1.0 gives +0.5 and -0.5. The second is
    // copied before the first one moves, and is reversed so that the tool returns along it.
    if (half > kTol) {
      zitem* second = icopyitem_impl(c);
      second->next = nullptr;
      offsetsideways(c, half);
      offsetsideways(second, -half);
      reverseitem(second);
      appenditemtail(second, &out, &otail);
    } else if (settings->noDoubleLines == 0) {
      zitem* second = icopyitem_impl(c);
      second->next = nullptr;
      reverseitem(second);
      appenditemtail(second, &out, &otail);
    }
  }
  if (out == nullptr) return;
  // The new section is numbered 100 above the last item of the node, which keeps it clear of the
  // existing numbers.
  const int last = lastitemnum(outenv->node);
  addlistsection(doc, out, "CREASES", last + 100, outenv->node);
  updateancestors(outenv->node);
}
