// The creasing counter plate of a design.
#include "core/mfg/countermake.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/bezierexpand.h"
#include "core/geom/chainpos.h"
#include "core/geom/curves.h"
#include "core/geom/itemends.h"
#include "core/geom/loopwindows.h"
#include "core/lang/message.h"
#include "core/mfg/bandoutlines.h"
#include "core/mfg/centrepaths.h"
#include "core/mfg/counterchecks.h"
#include "core/mfg/counterparams.h"
#include "core/mfg/countertune.h"
#include "core/mfg/creaseservices.h"
#include "core/geom/transform.h"
#include "core/mfg/loopcombine.h"
#include "core/mfg/loops.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/offsets.h"
#include "core/mfg/overlaps.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/style/specialrules.h"
#include "core/ws/tempdocs.h"
#include "korvid/context.h"

namespace {

// The first two values are the shift and the last four the matrix; placepickupholes fills the same
// layout with a hole's position.
constexpr ztransform_tag kIdentity{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
constexpr int kU1Number = 15000;

int16_t codeof(const zitem* i) { return static_cast<const zitemhdr*>(i)->typecode; }
// The code is narrowed to 16 bits, so a value must fit int16_t; the ones set here all stay below
// 300.
void setcode(zitem* i, int code) { static_cast<zitemhdr*>(i)->typecode = static_cast<int16_t>(code); }
bool isrule(const zitem* i) { return i->type == ITEM_LINE || i->type == ITEM_BEZIER; }

// Lines and Beziers keep this value in different fields, so the type is tested before each cast;
// other item types are left alone.
void clearsubtype(zitem* i) {
  if (i->type == ITEM_LINE) asline(i)->bridgeset = 0;
  if (i->type == ITEM_BEZIER) static_cast<zbezieritem*>(i)->flag = 0;
}

// Prepends, so a run list holds its items in the reverse of their arrival order. The old next is
// overwritten, so the caller must have stepped past the item already.
void push(zitem** list, zitem* item) {
  item->next = *list;
  *list = item;
}

// The lists of one run, each a plain item list owned by the run.
struct zcounterrunlists {
  // Types 1 and 3, type 4 when partial cuts count as cuts, and type 8 when rsins is 2 or more.
  // This list feeds the offset run that makes the plate's outline.
  zitem* cuts = nullptr;
  // Nearly each crease type lands here, often beside a copy in a more special list; ownership
  // moves to the settings as extracreases.
  zitem* creases = nullptr;
  // Copies of types 2, 223 and 224, later split into WGCREASES and XGCREASES. It is the one rule
  // list that a creases-only run still needs.
  zitem* grain = nullptr;
  // Copies of type 8, kept while rsins is below 2; each one is turned into a milled channel.
  zitem* reverse = nullptr;
  zitem* reversehalf = nullptr;
  // Starts with type 15 items; the reverse channels and the embossing pockets are appended later,
  // and the whole becomes the MILL section.
  zitem* mill = nullptr;
  // Type 16 items, whose closed loops bound the embossing areas.
  zitem* halfcreases = nullptr;
  zitem* gapperfs = nullptr;
  // One entry per hole chain, put there by finishholechain.
  zitem* holemarks = nullptr;
  // Can run at any stage, because a list that is handed on is set to null in the run first and so
  // is not freed twice.
  void freeall() {
    for (zitem** l : {&cuts, &creases, &grain, &reverse, &reversehalf, &mill, &halfcreases, &gapperfs, &holemarks})
      idelitemlist_impl(l);
  }
};

// One plain item into the lists by its rule type; anything else is freed.
void sortitem(zitem* it, const zcountertune& t, zcounterrunlists* r) {
  // The item still points at the rest of the caller's list; the caller has already saved that
  // pointer, so the link can be cut here.
  it->next = nullptr;
  const int code = codeof(it);
  const bool pcuton = t.partialsapart == 0;
  switch (code) {
    case 1:
    case 3:
      push(&r->cuts, it);
      return;
    case 4:
      push(pcuton ? &r->cuts : &r->creases, it);
      return;
    case 8:
      // From rsins 2 on a reverse crease is treated as a cut and gets no channel; below that it
      // stays a crease and its copy is milled.
      if (t.rsins >= 2) {
        push(&r->cuts, it);
      } else {
        push(&r->reverse, icopyitem_impl(it));
        push(&r->creases, it);
      }
      return;
    case 2:
    case 223:
    case 224:
      // Two lists need the item and each frees its own members, so one gets a copy and the other
      // the item itself.
      push(&r->grain, icopyitem_impl(it));
      push(&r->creases, it);
      return;
    case 5:
    case 6:
      push(&r->creases, it);
      return;
    case 9:
      push(&r->reversehalf, icopyitem_impl(it));
      push(&r->creases, it);
      return;
    case 15:
      push(&r->creases, icopyitem_impl(it));
      push(&r->mill, it);
      return;
    case 16:
      push(&r->creases, icopyitem_impl(it));
      push(&r->halfcreases, it);
      return;
    case 7:
      push(&r->gapperfs, it);
      return;
    default:
      // Ownership came with the call, so a type without a list has to be freed here or it would
      // leak.
      ideleteitem_impl(&it);
  }
}

// The hole chain replaced by its circle among the hole marks.
void finishholechain(zitem** chain, zcounterrunlists* r) {
  if (*chain == nullptr) return;
  // The chain is replaced in place and may come back empty, hence the second test before it is
  // appended.
  inscribedcircle(chain);
  if (*chain != nullptr) iappitemlist_impl(*chain, &r->holemarks);
  *chain = nullptr;
}

// Arcs that sweep (almost) a full turn become straight lines between their
// ends.
void straightenfullarcs(zitem* list) {
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zgeomline& g = asline(i)->geom;
    // A negative radius marks a straight line. The limit of 5.969 radians is about 342 degrees, so
    // an arc of 350 degrees is straightened and one of 330 degrees stays.
    if (g.radius < 0 || std::fabs(g.sweep) <= 5.969f) continue;
    // Radius, sweep and length have to change together, since itemlength and the position
    // functions rely on a consistent geometry; the new length is the chord.
    g.radius = -1;
    g.sweep = 0;
    g.length = std::hypot(g.endx - g.startx, g.endy - g.starty);
  }
}

// The head changes when a list is reversed, so the new head is returned for use inside a call.
zitem* reversed(zitem* list) {
  reverseitemlist(&list);
  return list;
}

// The point at a distance to the left of the tangent, or to the right when negative. With p at (5,
// 0), tangent (1, 0) and across 2 the result is (5, 2).
zcoord_tag at(const zcurvepoint& p, float across) { return {p.x - p.ty * across, p.y + p.tx * across}; }

// A copy of the item without the first and last a of its length, offset to
// its left by h (none when that fails).
zitem* sideof(const zitem* item, float a, float h) {
  zitem* copy = icopyitem_impl(item);
  copy->next = nullptr;
  // Works on a copy, so the caller's item keeps its bridges and its full length.
  clearlistbridges(copy);
  if (a > 0) trimitemends(copy, a);
  // The sign is turned because a positive h means left here. A failed offset shows as a null
  // result, and its message is cleared so that it doesn't stop the run.
  zitem* side = offsetchaincopy(-h, 0, 0, copy);
  idelitemlist_impl(&copy);
  clearmsg();
  return side;
}

// Appends a straight piece of type 110, the type that the finished milled outlines carry.
void line(zitem** list, zcoord_tag p, zcoord_tag q) { appendlineitem(110, p, q, list); }

void closeoutline(zitem** out, zitem** outline) {
  for (zitem** l = outline; *l != nullptr;) {
    zitem* it = *l;
    // Connecting lines shrink to nothing when two widths are equal, for example when the shoulder
    // is as wide as the insert; they are removed so that no zero-length item enters the outline.
    if (itemlength(it) < 0.005f) {
      *l = it->next;
      ideleteitem_impl(&it);
    } else {
      l = &it->next;
    }
  }
  // The pieces now belong to the output list, so the caller's pointer is cleared.
  iappitemlist_impl(*outline, out);
  *outline = nullptr;
}



// The area less the strip; the area itself when nothing is left and its
// first point lies outside the strip, none when inside.
std::vector<zitem*> subtractchannelstrip(zitem* area, zitem* strip) {
  zholesec* left = nullptr;
  // Takes over the area but not the strip. The combination gets a copy, because the original is
  // returned when the result is empty.
  zitem* copy = icopyitemlist_impl(area, nullptr);
  combineloops(strip, nullptr, copy, nullptr, 2, &left);
  clearmsg();
  std::vector<zitem*> out = chainsofloops(left);
  if (!out.empty()) {
    idelitemlist_impl(&area);
    return out;
  }
  // An empty result can mean that the strip covers the area or that the combination gave nothing,
  // so one point of the area decides. The strip is copied since the tree takes over its items and
  // the caller uses the strip for further pieces.
  zitemtree* st = nullptr;
  treeadditems(getcurdoc(), icopyitemlist_impl(strip, nullptr), 0, &st);
  zcoord_tag first{}, last{};
  chainends(area, &first, &last);
  const bool inside = st != nullptr && pointinloop(&first, st, 0.005f) == 1;
  ideletetree_impl(&st);
  if (inside) idelitemlist_impl(&area);
  else out.push_back(area);
  return out;
}

// The crease channels cut out of an embossing area.
std::vector<zitem*> cutembosschannels(const zitem* creases, zitem* area) {
  const zcountertune& t = countertune();
  zsize_tag box{};
  itemlistextent(area, &box);
  // The reach of a cross-grain channel, used to widen the area's box before creases are tested
  // against it.
  const float grow = (t.chwxg + 1.27f) / 2 + t.embcc;
  box = {box.xmin - grow, box.xmax + grow, box.ymin - grow, box.ymax + grow};
  std::vector<zitem*> pieces{area};
  for (const zitem* c = creases; c != nullptr && !pieces.empty(); c = c->next) {
    // Type 16 items bound the area themselves, so cutting a channel along them would eat its edge.
    if (c->type != ITEM_LINE || codeof(c) == 16) continue;
    const bool with = linealongangle(t.grainangle, t.wgal, c) == 1;
    const int32_t main = with ? t.pntw : t.pntx;
    const float points = counterpointagevalue(asline(c)->pointage);
    const float mainpoints = counterpointagevalue(main);
    // Half the channel width, adjusted for a pointage other than the main one by 0.014 * 25.4 per
    // point. With a base width of 1.5, pointage 3 against 2 and embcc 0 it is (1.5 + 0.3556 +
    // 1.27) / 2, about 1.56.
    float h = ((with ? t.chwwg : t.chwxg) + (main > 0 ? 0.3556f * (points - mainpoints) : 0.0f) + 1.27f) / 2 + t.embcc;
    if (h < 0.1f) h = 0.1f;
    zsize_tag e{};
    itemextent(nullptr, c, 1, &e);
    // Creases whose box misses the widened area are skipped before the costly outline and loop
    // work.
    if (e.xmax < box.xmin || e.xmin > box.xmax || e.ymax < box.ymin || e.ymin > box.ymax) continue;
    zitem* one = icopyitem_impl(c);
    one->next = nullptr;
    zitem* strip = itemoutline(one, false, h);
    ideleteitem_impl(&one);
    if (strip == nullptr) continue;
    std::vector<zitem*> next;
    // Each crease cuts what the previous ones left over. One piece may fall into several or
    // vanish, so the list is rebuilt each time, and the loop ends early once it is empty.
    for (zitem* a : pieces)
      for (zitem* q : subtractchannelstrip(a, strip)) next.push_back(q);
    idelitemlist_impl(&strip);
    pieces = next;
  }
  return pieces;
}

// The milled pockets of the embossing areas that the half creases enclose.
zitem* makeembossareas(const zitem* creases, const zitem* halfcreases) {
  const zcountertune& t = countertune();
  zholesec* loops = nullptr;
  // The half creases are chained into closed loops, each loop is grown by embrw, cut by the crease
  // channels, and the pieces are then offset the other way by half of chwxg.
  chainstoloops(false, 0, false, halfcreases, &loops);
  zitem* out = nullptr;
  for (zitem* loop : chainsofloops(loops)) {
    zitem* grown = nullptr;
    offsetloops(0, 0, t.embrw, loop, &grown);
    idelitemlist_impl(&loop);
    clearmsg();
    // An offset that yields nothing drops this loop alone; its message was cleared, so the
    // remaining loops still run.
    if (grown == nullptr) continue;
    for (zitem* piece : cutembosschannels(creases, grown)) {
      zitem* inner = nullptr;
      offsetloops(0, 0, -t.chwxg / 2, piece, &inner);
      idelitemlist_impl(&piece);
      clearmsg();
      if (inner == nullptr) continue;
      zholesec* again = nullptr;
      // The offset pieces are chained again so that each pocket is appended as an ordered outline.
      chainstoloops(false, 0, false, inner, &again);
      idelitemlist_impl(&inner);
      for (zitem* c : chainsofloops(again)) iappitemlist_impl(c, &out);
    }
  }
  setlisttypekeep99(out, 1, 110, true);
  return out;
}

}  // namespace

std::vector<zitem*> chainsofloops(zholesec* loops) {
  std::vector<zitem*> out;
  for (zholesec* r = loops; r != nullptr;) {
    // The successor is read and the link cut first, because the record is released before the loop
    // moves on.
    zholesec* next = r->next;
    r->next = nullptr;
    if (r->tree != nullptr) {
      gettreeitems(r->tree, &r->items);
      releasetree(&r->tree);
    }
    if (r->items != nullptr) out.push_back(r->items);
    // The chain now belongs to the result, so the record must forget it before freeloop runs.
    r->items = nullptr;
    freeloop(&r);
    r = next;
  }
  return out;
}

zitem* makereversechannel(const zitem* item) {
  if (item == nullptr || item->type != ITEM_LINE) return nullptr;
  const zcountertune& t = countertune();
  const bool reverse = codeof(item) == 8 || codeof(item) == 256;
  // The widths are brought into the order insert, shoulder, channel. With i = 2, w = 1 and s =
  // 0.5, w becomes 4 and s becomes 2.
  float w = reverse ? t.rscwid : t.rcwid;
  float s = reverse ? t.rsshld : t.rcshld;
  const float b = reverse ? t.rssetb : t.rcsetb;
  const float taper = reverse ? t.rstap : t.rctap;
  const bool insert = reverse && t.rsins == 1;
  const float i = t.rswid;
  if (i > w) w = 2 * i;
  if (s > w) s = w;
  if (i > s) s = i;
  const float length = itemlength(item);
  // The setback b is needed at both ends, so an item shorter than twice b gets no channel. Written
  // as negations, the tests also refuse NaN values.
  if (!(2 * b <= length) || !(w > 0)) return nullptr;
  // The full-width sides start further in than the shoulder, by the run of the taper. With a 45
  // degree taper, w = 3, s = 1 and b = 0.5, e is 1.5; if the item is shorter than 3, e falls back
  // to b and the shoulder steps straight out.
  float e = std::tan(taper) * (w - s) / 2 + b;
  if (!(2 * e <= length)) e = b;
  zdoc_tag* doc = getcurdoc();
  zcurvepoint p0{}, p1{};
  if (!pointtangentatdist(doc, item, b, &p0) || !pointtangentatdist(doc, item, length - b, &p1)) return nullptr;
  zitem* left = sideof(item, e, w / 2);
  zitem* right = sideof(item, e, -w / 2);
  zitem* out = nullptr;
  if (left == nullptr || right == nullptr) {
    // One side may exist while the other failed, so both are freed.
    idelitemlist_impl(&left);
    idelitemlist_impl(&right);
    return nullptr;
  }
  zcoord_tag l0{}, l1{}, r0{}, r1{};
  chainends(left, &l0, &l1);
  chainends(right, &r0, &r1);
  if (!insert) {
    // Goes forward along the right side, across the end shoulder, back along the left side and
    // across the start shoulder, which gives a counter-clockwise outline. Both side lists are used
    // up by it.
    zitem* o = right;
    line(&o, r1, at(p1, -s / 2));
    line(&o, at(p1, -s / 2), at(p1, s / 2));
    line(&o, at(p1, s / 2), l1);
    iappitemlist_impl(reversed(left), &o);
    line(&o, l0, at(p0, s / 2));
    line(&o, at(p0, s / 2), at(p0, -s / 2));
    line(&o, at(p0, -s / 2), r0);
    closeoutline(&out, &o);
  } else {
    // The insert's sides are trimmed by b, so they end level with the shoulder points p0 and p1,
    // which lie at the same distance from the ends.
    zitem* il = sideof(item, b, i / 2);
    zitem* ir = sideof(item, b, -i / 2);
    if (il == nullptr || ir == nullptr) {
      for (zitem** l : {&left, &right, &il, &ir}) idelitemlist_impl(l);
      return nullptr;
    }
    zcoord_tag a0{}, a1{}, c0{}, c1{};
    chainends(il, &a0, &a1);
    chainends(ir, &c0, &c1);
    // Beside the insert on its left, then on its right; both counter-clockwise.
    zitem* o = il;
    line(&o, a1, at(p1, s / 2));
    line(&o, at(p1, s / 2), l1);
    iappitemlist_impl(reversed(left), &o);
    line(&o, l0, at(p0, s / 2));
    line(&o, at(p0, s / 2), a0);
    closeoutline(&out, &o);
    zitem* q = nullptr;
    line(&q, c0, at(p0, -s / 2));
    line(&q, at(p0, -s / 2), r0);
    iappitemlist_impl(right, &q);
    line(&q, r1, at(p1, -s / 2));
    line(&q, at(p1, -s / 2), c1);
    iappitemlist_impl(reversed(ir), &q);
    closeoutline(&out, &q);
  }
  setlisttypekeep99(out, 1, 110, true);
  return out;
}

zitem* splitbygrain(zdoc_tag* doc, bool across, float limit, const zitem* list) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    // The test gives 1 across the grain and 0 with it, so two calls with opposite flags divide a
    // list without overlap or gap. The input list stays as it is.
    if ((crossgraintest(doc, i, limit) > 0) != across) continue;
    zitem* c = icopyitem_impl(i);
    c->next = nullptr;
    setcode(c, across ? 101 : 100);
    appenditemtail(c, &head, &tail);
  }
  return head;
}

void deletecountersection(zitemtree* parent, const char* name) {
  zdoc_tag* doc = getcurdoc();
  zitemtree* node = parent != nullptr ? findsection(doc, parent, name) : nullptr;
  if (node == nullptr) {
    clearmsg();
    return;
  }
  // Saved while the node still hangs under its parent; unlinking and deleting come after.
  if (doc != nullptr) undosavenode(doc, node);
  unlinktreenode(node);
  ideletetree_impl(&node);
}

zitem* loadpickuphole(const char* filename) {
  if (filename == nullptr || filename[0] == '\0') return nullptr;
  // Only the hole design's drawing and tooling classes; the rule types are
  // sorted out below.
  zitem* all = loadtempdesignof(filename, kTempCurves, "0..9,100..", "");
  clearmsg();
  zitem* head = nullptr;
  zitem* tail = nullptr;
  while (all != nullptr) {
    zitem* it = all;
    all = it->next;
    it->next = nullptr;
    // Other items of the loaded design are freed here, so the geometry copied to each hole
    // consists of plate types alone.
    if (isrule(it) && codeof(it) >= 100 && codeof(it) <= 111) {
      appenditemtail(it, &head, &tail);
    } else {
      ideleteitem_impl(&it);
    }
  }
  return head;
}

void placepickupholes(const zitem* marks, const zitem* geometry, zitemtree* parent) {
  if (parent == nullptr || geometry == nullptr) return;
  long count = 0;
  for (const zitem* m = marks; m != nullptr; m = m->next) ++count;
  // The upper bound is tested before the count is narrowed to int.
  if (count == 0 || count > 32767) return;
  // Numbered by the view's own step where the count leaves room for it.
  int step = 0;
  itemnumberstep(100, 29900, static_cast<int>(count), curviewitemstep(), &step);
  clearmsg();
  if (step <= 0) step = 1;
  // The last number must stay within 30000, or no hole is placed at all. With 3 marks and a step
  // of 50 the sections are numbered 100, 150 and 200.
  if (100 + (count - 1) * static_cast<long>(step) > 30000) return;
  zdoc_tag* doc = getcurdoc();
  int k = 0;
  for (const zitem* m = marks; m != nullptr; m = m->next) {
    if (m->type != ITEM_LINE) continue;
    const zgeomline& g = asline(m)->geom;
    // An arc or circle is placed by its centre, a straight line by its start point.
    const float dx = g.radius >= 0 ? g.centrex : g.startx, dy = g.radius >= 0 ? g.centrey : g.starty;
    zitem* copy = icopyitemlist_impl(geometry, nullptr);
    const ztransform_tag move{dx, dy, 1, 0, 0, 1};
    for (zitem* c = copy; c != nullptr; c = c->next) itranspitem_impl(&move, c);
    char name[16];
    std::snprintf(name, sizeof name, "CPH%d", ++k);
    putcountersection(doc, parent, name, 100 + (k - 1) * step, copy, 1000);
  }
}

zitemtree* putcountersection(zdoc_tag* doc, zitemtree* parent, const char* name, int number, zitem* list,
                             int16_t classcode) {
  if (list == nullptr || parent == nullptr) {
    // The list is used up even when there is no parent, so callers can drop their pointer whatever
    // the result is.
    idelitemlist_impl(&list);
    return nullptr;
  }
  zitemtree* tree = nullptr;
  treeadditems(doc, list, 0, &tree);
  if (tree == nullptr) return nullptr;
  addsectionnode(tree, name, number, parent);
  if (tree->header != nullptr) tree->header->classcode = classcode;
  return tree;
}

void imakecounter_impl(zcounterparams* p, int oneup, bool creasesonly) {
  zdoc_tag* doc = getcurdoc();
  if (p == nullptr || doc == nullptr || doc->rootsection == nullptr) return;
  zcountertune& t = countertune();
  // The settings are shared, so lists of an earlier run are cleared before new ones are attached.
  clearcounterlists(&t);
  loadcountertune(p);
  // Loaded before the search, so each later return has to free it as well.
  zitem* pickup = loadpickuphole(p->phws);

  // The rules of the design, as shown in the current view.
  zseldata filter;
  parsetypesetinview(&filter, "0..2,100..", "1..9,12,13,15,16,41..79,171,216,223..224,251..256");
  zsearch* s = nullptr;
  startnearsearch(&doc->workenv, nullptr, 0.005f, &filter, 0, &kIdentity, 1, &s);
  zitem* found = nullptr;
  zitem* foundtail = nullptr;
  zitem* item = nullptr;
  while (s != nullptr) {
    nextnearitem(&s, &item);
    if (item == nullptr) break;
    if (isrule(item)) {
      item->next = nullptr;
      appenditemtail(item, &found, &foundtail);
      // The list owns the item now; the pointer is cleared because its address goes into the next
      // search call.
      item = nullptr;
    } else {
      ideleteitem_impl(&item);
    }
  }
  idelseldata_impl(&filter);
  clearmsg();
  // Without rules the run ends here, before the undo step, and the existing plate stays untouched.
  if (found == nullptr) {
    idelitemlist_impl(&pickup);
    return;
  }
  expandbeziers(doc, &found);
  clearmsg();
  zitemtree* tree = nullptr;
  treeadditems(doc, found, 0, &tree);
  if (tree != nullptr) checkoverlapdefault(tree, tree, 0.127f);
  clearmsg();
  // The items are taken out of the tree before it is released, so they outlive it.
  zitem* items = tree != nullptr ? gettreeitems(tree, nullptr) : nullptr;
  releasetree(&tree);

  zcounterrunlists r;
  zitem* chain = nullptr;
  zitem* chaintail = nullptr;
  zitem* expand = nullptr;
  // A pending message ends the loop early; what is left in the list is freed right after it.
  while (items != nullptr && msgok()) {
    zitem* it = items;
    items = it->next;
    it->next = nullptr;
    if (!isrule(it)) {
      ideleteitem_impl(&it);
      continue;
    }
    clearsubtype(it);
    if (it->type == ITEM_LINE) clearlistbridges(it);
    const int code = codeof(it);
    if (code == 12 || code == 171 || code == 216) {
      zcoord_tag start{}, end{}, last{}, dummy{};
      chainends(it, &start, &end);
      bool continues = false;
      if (chain != nullptr) {
        chainends(chaintail, &dummy, &last);
        // Compared with the chain's first item, since the later ones have been recoded to 12. In a
        // chain of type 171 the third item is thus still matched against 171.
        continues = codeof(chain) == code && std::fabs(start.x - last.x) < 0.005f && std::fabs(start.y - last.y) < 0.005f;
      }
      if (continues) {
        setcode(it, 12);
        appenditemtail(it, &chain, &chaintail);
      } else {
        // A gap or another type closes the running chain, and this item starts the next one.
        finishholechain(&chain, &r);
        chain = chaintail = it;
      }
      continue;
    }
    // Variants are folded into basic types before sorting: 253 becomes 2 and ends in the grain
    // list, 251 becomes 4, and 256 becomes 9 and gets a half-cut channel.
    if (code == 6 || code == 253) setcode(it, 2);
    else if (code == 251) setcode(it, 4);
    else if (code == 252 || code == 256) setcode(it, 9);
    appenditem(&expand, it);
  }
  idelitemlist_impl(&items);
  finishholechain(&chain, &r);
  if (expand != nullptr) expand = expandrulelist(doc, false, expand);
  clearmsg();
  // Repeated for the expanded rules, because the channel and embossing steps work on line items
  // alone.
  expandbeziers(doc, &expand);
  clearmsg();
  while (expand != nullptr) {
    zitem* it = expand;
    expand = it->next;
    if (isrule(it)) sortitem(it, t, &r);
    else ideleteitem_impl(&it);
  }
  t.gapperfs = r.gapperfs;
  // The settings own this list from here on, so the run must forget it.
  r.gapperfs = nullptr;

  if (!creasesonly) {
    setlisttype(r.cuts, 2, 1, true);
    for (zitem** l : {&r.cuts, &r.creases, &r.mill, &r.halfcreases, &r.reverse, &r.reversehalf})
      expandbeziers(doc, l);
    clearmsg();
  } else {
    // The grain list is spared, as it is the source of the two sections that are made again.
    for (zitem** l : {&r.cuts, &r.creases, &r.halfcreases, &r.mill, &r.reverse, &r.reversehalf})
      idelitemlist_impl(l);
  }
  if (r.mill != nullptr) {
    cleanloops(&r.mill, 0.79375f);
    clearmsg();
  }
  // Runs after cleanloops, so the cleaning touches the type 15 items and not the channel outlines.
  // An item that gives no channel adds nothing.
  for (zitem* l : {r.reverse, r.reversehalf})
    for (const zitem* i = l; i != nullptr && msgok(); i = i->next) iappitemlist_impl(makereversechannel(i), &r.mill);

  // The target section and what of it survives.
  char path[32];
  if (oneup > 0) std::snprintf(path, sizeof path, ":O%d", oneup);
  else std::snprintf(path, sizeof path, ":S:U");
  zitemtree* target = findsection(doc, doc->rootsection, path);
  if (target == nullptr) {
    // An earlier message is kept, since it names the first cause.
    if (msgok()) setmsg("USNNOT");
    r.freeall();
    idelitemlist_impl(&pickup);
    clearcounterlists(&t);
    return;
  }
  zitem* others = nullptr;
  zitem* names = nullptr;
  if (!creasesonly) {
    foreachsectionentry(target, [&](zitemtree* n) {
      // Copies are taken now because the target's content is freed below. Type 107 goes to NAME,
      // types outside 100..111 go to OTHER, and the rest of 100..111 is dropped as it is made
      // afresh.
      if (n->kind != TREE_LEAF || n->item == nullptr || n->item->type == ITEM_SECEND) return;
      const int code = codeof(n->item);
      if (code == 107) appenditem(&names, icopyitem_impl(n->item));
      else if (code < 100 || code > 111) appenditem(&others, icopyitem_impl(n->item));
    });
  }

  beginundostep(doc);
  openundostep(doc);
  zitemtree* u1 = nullptr;
  if (creasesonly) {
    u1 = findsection(doc, target, "U1");
    if (u1 == nullptr) {
      if (msgok()) setmsg("USNNOT");
      // The undo step is already open here, so this exit must close it.
      endundostep(doc);
      r.freeall();
      idelitemlist_impl(&pickup);
      clearcounterlists(&t);
      return;
    }
    deletecountersection(u1, "WGCREASES");
    deletecountersection(u1, "XGCREASES");
  } else {
    // The old content has to be recorded before freetreenode destroys it.
    if (doc->undo.undoon != 0) undosaverangein(nullptr, doc, target, 1, 30000);
    freetreenode(target);
    updateancestors(target);
    u1 = newnamedtreenode("U1");
    addsectionnode(u1, "U1", kU1Number, target);
    putcountersection(doc, u1, "OTHER", 100, others, 0);
    putcountersection(doc, u1, "NAME", 200, names, 0);
    others = names = nullptr;
  }
  clearmsg();

  // Creases by the grain; a copy of them for the embossing pockets.
  zitem* embosscreases = r.halfcreases != nullptr ? icopyitemlist_impl(r.creases, nullptr) : nullptr;
  t.extracreases = r.creases;
  r.creases = nullptr;
  zitem* wg = splitbygrain(doc, false, t.wgal, r.grain);
  zitem* xg = splitbygrain(doc, true, t.wgal, r.grain);
  idelitemlist_impl(&r.grain);
  t.holemarks = r.holemarks;
  r.holemarks = nullptr;
  ideletetree_impl(&t.holetree);

  if (!creasesonly) {
    if (t.holemarks != nullptr) {
      if (pickup != nullptr) {
        zitemtree* cph = newnamedtreenode("CPH");
        addsectionnode(cph, "CPH", 400, u1);
        placepickupholes(t.holemarks, pickup, cph);
      }
      // The offset run keeps the plate's outline clear of the holes.
      treeadditems(doc, icopyitemlist_impl(t.holemarks, nullptr), 0, &t.holetree);
      clearmsg();
    }
    zitem* result = nullptr;
    // Works with the shared settings too: the hole marks, hole tree and extra creases must be in
    // place before the call, and perfs and perfs2 are collected after it.
    offsetloops(1, 0, -1.0f, r.cuts, &result);
    clearmsg();
    ideletetree_impl(&t.holetree);
    straightenflatarcs(result);
    zitem* ends = nullptr;
    zitem* endstail = nullptr;
    // The crease ends of type 102 stand at the head of the result; the first item of another type
    // begins the outline that goes to PERIF.
    while (result != nullptr && isrule(result) && codeof(result) == 102) {
      zitem* it = result;
      result = it->next;
      it->next = nullptr;
      appenditemtail(it, &ends, &endstail);
    }
    iappitemlist_impl(t.perfs2, &t.perfs);
    t.perfs2 = nullptr;
    putcountersection(doc, u1, "PERFS", 500, t.perfs, 0);
    t.perfs = nullptr;
    // The pockets join the list before MILL is written, because putcountersection uses it up.
    if (r.halfcreases != nullptr) iappitemlist_impl(makeembossareas(embosscreases, r.halfcreases), &r.mill);
    putcountersection(doc, u1, "MILL", 600, r.mill, 0);
    r.mill = nullptr;
    straightenfullarcs(ends);
    putcountersection(doc, u1, "CREASEEND", 700, ends, 0);
    putcountersection(doc, u1, "WGCREASES", 800, wg, 0);
    putcountersection(doc, u1, "XGCREASES", 900, xg, 0);
    putcountersection(doc, u1, "PERIF", 1000, result, 0);
    // One record of U1 covers the sections below it, so it is made when they are all attached. A
    // creases-only run keeps U1 and records its two sections singly.
    undorecordnode(doc, u1);
  } else {
    zitemtree* a = putcountersection(doc, u1, "WGCREASES", 800, wg, 0);
    zitemtree* b = putcountersection(doc, u1, "XGCREASES", 900, xg, 0);
    if (a != nullptr) undorecordnode(doc, a);
    if (b != nullptr) undorecordnode(doc, b);
  }
  clearmsg();
  endundostep(doc);
  idelitemlist_impl(&embosscreases);
  r.freeall();
  idelitemlist_impl(&pickup);
  clearcounterlists(&t);
}
