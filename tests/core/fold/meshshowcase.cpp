// The face-mesh showcase: one line per probe, for a reader to check against
// the expected figures.
#include <cmath>
#include <cstring>
#include <memory>

#include "core/fold/bendlines.h"
#include "core/fold/edgefolds.h"
#include "core/fold/facebends.h"
#include "core/fold/facemeshbuild.h"
#include "core/fold/innerloops.h"
#include "core/fold/meshgroups.h"
#include "core/fold/meshoutline.h"
#include "core/fold/pointtree.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/mfg/loops.h"
#include "core/model/sectiontree.h"
#include "meshfixture.h"

namespace meshtest {

namespace {

// Builds an open chain: n points give n - 1 items, and a closed shape has to repeat its first
// point at the end. The test adds to i instead of taking from size(), which is unsigned, so an
// empty list gives null instead of wrapping round to a huge count.
zitem* polyline(std::initializer_list<zcoord_tag> pts, int code = 1) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  const zcoord_tag* p = pts.begin();
  for (size_t i = 0; i + 1 < pts.size(); ++i) appenditemtail(straightline(p[i], p[i + 1], code), &head, &tail);
  return head;
}

// An arc about the origin between the angles in degrees, clockwise when
// the first angle is the larger.
zitem* arc(float r, float from, float to, int code) {
  const float a = from * 3.14159265f / 180, b = to * 3.14159265f / 180;
  // newchordarc takes the turning direction from the sign of the radius: 120 to 60 degrees passes
  // -r for clockwise, 60 to 120 passes r.
  zlineitem* l = newchordarc(r * std::cos(a), r * std::sin(a), r * std::cos(b), r * std::sin(b), from > to ? -r : r);
  l->typecode = static_cast<int16_t>(code);
  return l;
}

// Edge-fold entries start zeroed because the probes fill in just the fields they need, and the
// pointers left alone have to read as null. The unique_ptr gives back the array itself; the chains
// hung in the entries go through freeedgefolds first, while the array still exists.
std::unique_ptr<zedgefold[]> table(int n) {
  std::unique_ptr<zedgefold[]> t(new zedgefold[static_cast<size_t>(n)]);
  std::memset(t.get(), 0, sizeof(zedgefold) * static_cast<size_t>(n));
  return t;
}

}  // namespace

// Runs the probes in order on the one fold state of the document and returns pairs: the line built
// from computed figures, then the line expected. Nothing is compared here, so a wrong figure shows
// up just as two differing strings. The state is shared, so a probe that changes a setting in it
// has to put it back before the next one runs.
std::vector<std::pair<std::string, std::string>> meshshowcase(zdoc_tag* doc) {
  z3dstate* state = doc->foldmodel;
  std::vector<std::pair<std::string, std::string>> out;
  auto add = [&](const std::string& l, const std::string& want) { out.push_back({l, want}); };
  {
    // A rectangle with no creases and no cuts is the smallest mesh: its four corners, no groups of
    // either kind, and two triangles.
    zfolddesign* d = design(state, {foldtest::outline({{0, 0}, {100, 0}, {100, 60}, {0, 60}})});
    zbuilt b = build(doc, d, d->facelist);
    add(line("plain", {double(b.mesh->npoints), double(b.mesh->nedgegroups + b.mesh->nslitgroups),
                       double(b.mesh->ntriangles)}),
        "plain 4 0 2");
    b.release();
  }
  {
    std::vector<double> v;
    state->thickflag = 1;
    // The same square is built with thickflag on at two calipers: 0.12 doubles the four corners to
    // 8 vertices, while 0.1 leaves 4, so the change falls between those two values.
    for (float c : {0.12f, 0.1f}) {
      zfolddesign* d = design(state, {foldtest::square(0, 0, 10)}, c);
      zbuilt b = build(doc, d, d->facelist);
      v.push_back(b.mesh->nvertices);
      b.release();
    }
    // The flag sits in the shared state, so the later builds would double their vertices too if it
    // stayed on.
    state->thickflag = 0;
    add(line("vcount", v), "vcount 8 4");
  }
  {
    std::vector<double> v;
    // Codes 105 and 103 alternate along a row of unit items. The two lengths sit on either side of
    // the limit: 29 items answer 0 and 30 answer 1.
    for (int n : {29, 30}) {
      zitem* o = nullptr;
      zitem* tail = nullptr;
      for (int k = 0; k < n; ++k) appenditemtail(straightline({float(k), 0}, {k + 1.0f, 0}, k % 2 ? 103 : 105), &o, &tail);
      v.push_back(manycutsoutline(o));
      idelitemlist_impl(&o);
    }
    add(line("manycuts", v), "manycuts 0 1");
  }
  {
    zfolddesign* d = design(state, {foldtest::outline({{0, 0}, {100, 0}, {100, 60}, {0, 60}})});
    zfolddesign* copy = design(state, {foldtest::outline({{0, 0}, {100, 0}, {100, 60}, {0, 60}})});
    // Both designs name d as their master. Only d is built, and only d's face is given the section
    // here, so the third figure of the line shows that the build passed the section on to the
    // matching face of the copy.
    d->masterp = d;
    copy->masterp = d;
    zfoldface* f = d->facelist;
    zitemtree* sec = newnamedtreenode("F");
    f->outlinesection = sec;
    zholesec* h = allocholesec();
    h->items = foldtest::outline({{40, 20}, {60, 20}, {60, 40}, {40, 40}});
    f->loops = h;
    zbuilt b = build(doc, d, f);
    zitem* items = gettreeitems(sec, nullptr);
    add(line("hole", {double(static_cast<zitemhdr*>(items)->itemnum), double(countlist(items)),
                      double(copy->facelist->outlinesection == sec)}),
        "hole 29900 12 1");
    b.release();
    // Both faces point at the tree that this block owns. The pointers are cleared before the tree
    // is deleted, or the two faces would be left pointing at freed memory.
    f->outlinesection = copy->facelist->outlinesection = nullptr;
    ideletetree_impl(&sec);
  }
  {
    // A group vertex on an item end or on a rule-99 item splits nothing.
    zitem* o = coded({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {1, 99, 1, 1});
    zitemlistnode* g = alloclistnode();
    // The starts of these three items are the vertices that matter: (10, 0) is an item end, (10,
    // 5) lies on the rule-99 side, and (5, 10) splits the top side, making 4 + 1 = 5 items. The
    // last point, (4, 0), lies on the bottom side but is just the end of the open chain, and it
    // adds no split.
    g->items = polyline({{10, 0}, {10, 5}, {5, 10}, {4, 0}});
    const double splits = splitoutlineatgroupvertices(g, o);
    add(line("groupsplits", {splits, double(countlist(o))}), "groupsplits 1 5");
    freelistchain(&g);
    idelitemlist_impl(&o);
    zfoldface f;
    add(line("meshsize", {bendregionmeshsize(&f)}), "meshsize 1");
  }
  // With 100 as the second argument the result climbs from 1.5 through 2.2 to 5 as the first
  // argument grows. With 1.2 it stays 0.005 below that second argument.
  add(line("minrun", {minimumedgerun(0.1f, 100), minimumedgerun(2, 100), minimumedgerun(6, 100),
                      minimumedgerun(1, 1.2f)}),
      "minrun 1.5 2.2 5 1.195");
  {
    std::vector<double> v;
    for (float away : {0.05f, 0.1f}) {
      zfolddesign* d = design(state, {foldtest::square(0, 0, 10)}, 1.0f);
      // This fold line starts above (1.25, 0), the middle of the first run, at the distance under
      // test. At 0.05 both entries stay; at 0.1 the first argument of the result line drops to one
      // entry.
      fold(d, d->facelist, nullptr, 1.25f, away, 1.25f, 5);
      fold(d, d->facelist, nullptr, 10, 0, 10, 10);
      auto t = table(2);
      t[0].run = polyline({{0, 0}, {2.5f, 0}}, 2);
      t[0].gap = polyline({{2.5f, 0}, {10, 0}});
      t[1].run = polyline({{10, 0}, {10, 10}}, 2);
      t[1].gap = polyline({{10, 10}, {0, 10}, {0, 0}});
      // The count goes in and out: dropshortedgefolds lowers it when an entry goes, and
      // freeedgefolds must then be given the new value, not 2.
      int n = 2;
      dropshortedgefolds(d, t.get(), 1.0f, 1.5f, &n);
      v.push_back(n);
      freeedgefolds(t.get(), n);
    }
    add(line("shortrun", v), "shortrun 2 1");
  }
  {
    std::vector<double> v;
    // The calipers are not in rising order. Sorted, they read 1 to 0.54, 3 to 0.8 and 7 to 0.1, so
    // the width first grows with the caliper and then shrinks.
    for (float c : {3.0f, 1.0f, 7.0f}) v.push_back(edgewidth(design(state, {}, c)));
    add(line("edgewidth", v), "edgewidth 0.8 0.54 0.1");
  }
  {
    const float p[6] = {0, 1, 3, 6, 8, 10};
    std::vector<double> v;
    // The profile gives distances along the 10-long line. Reversed, they are measured from the far
    // end: 10 - 8 = 2, 10 - 6 = 4, 10 - 3 = 7, 10 - 1 = 9, 10 - 0 = 10. Five items come out either
    // way, and their end points are what gets listed.
    for (bool reversed : {false, true}) {
      zitem* c = polyline({{0, 0}, {10, 0}});
      resamplebyprofile(p, reversed, &c);
      for (const zitem* it = c; it != nullptr; it = it->next) v.push_back(itemend(it).x);
      idelitemlist_impl(&c);
    }
    add(line("resample", v), "resample 1 3 6 8 10 2 4 7 9 10");
  }
  {
    std::vector<double> v;
    for (bool curved : {false, true}) {
      auto t = table(2);
      // The two runs go in opposite directions, 4 apart, as straight lines or as arcs of radius 10
      // and 14. Insets of 2.5 from both sides need 5, so the straight pair shrinks by 4 / 5 = 0.8;
      // the curved pair has the same distance between its runs but comes out at 0.6.
      t[0].run = curved ? arc(10, 120, 60, 2) : polyline({{0, 0}, {10, 0}}, 2);
      t[1].run = curved ? arc(14, 60, 120, 2) : polyline({{10, 4}, {0, 4}}, 2);
      for (int k = 0; k < 2; ++k) buildinsets(&t[k], nullptr, 2.5f);
      float scale = 0;
      narrowtwoinsets(t.get(), &scale);
      // Rounded to three decimals so that float noise does not reach the printed line.
      v.push_back(std::round(scale * 1000) / 1000);
      freeedgefolds(t.get(), 2);
    }
    add(line("narrow", v), "narrow 0.8 0.6");
  }
  {
    const float prof[6] = {0, 0.2f, 0.4f, 0.6f, 0.8f, 1};
    // The entry takes over run and gap, which freeedgefolds later gives back. The profile is
    // copied in before buildinsets runs, so the insets are made with it in place.
    auto make = [&](zedgefold* e, zitem* run, zitem* gap) {
      e->run = run;
      e->gap = gap;
      std::memcpy(e->profile, prof, sizeof prof);
      buildinsets(e, nullptr, 1.0f);
    };
    std::vector<double> v;
    // The lists do not own their points. The arrays behind them live as long as the cases array
    // that is initialised from braces below, so a zcase must not be copied somewhere that outlives
    // it.
    struct zcase {
      std::initializer_list<zcoord_tag> a, gap, b;
    };
    // Three ways for two runs to follow each other: meeting at (10, 0) with no gap gives kind 1, a
    // short bevel between them gives kind 2, and a whole 20-long side between opposite runs gives
    // 0, no corner.
    const zcase cases[] = {{{{0, 0}, {10, 0}}, {}, {{10, 0}, {10, 10}}},
                           {{{0, 0}, {8, 0}}, {{8, 0}, {10, 2}}, {{10, 2}, {10, 10}}},
                           {{{0, 0}, {10, 0}}, {{10, 0}, {10, 20}}, {{10, 20}, {0, 20}}}};
    for (const zcase& c : cases) {
      auto t = table(2);
      make(&t[0], polyline(c.a, 2), c.gap.size() > 0 ? polyline(c.gap) : nullptr);
      make(&t[1], polyline(c.b, 2), nullptr);
      joinedgefoldcorner(&t[0], &t[1], 1.0f, nullptr);
      v.push_back(t[0].cornerkind);
      // c is a reference into the array, so comparing addresses picks out the first case; its end
      // side has five items, the second figure of the line.
      if (&c == &cases[0]) v.push_back(countlist(t[0].endside));
      freeedgefolds(t.get(), 2);
    }
    zitem* c = polyline({{0, 0}, {5, 5}, {10, 0}});
    zcoord_tag x{0, 0};
    // A chain tested against itself shares its whole length, yet this must answer 0, the last
    // figure of the line.
    v.push_back(bestcrossing(c, c, 0.32f, 0.68f, &x));
    idelitemlist_impl(&c);
    add(line("corners", v), "corners 1 5 2 0 0");
  }
  {
    zitem* o = coded({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {2, 2, 2, 2});
    zfolddesign* d = design(state, {o});
    zfoldface* f = d->facelist;
    fold(d, f, nullptr, 0, 0, 20, 0);
    fold(d, f, nullptr, 20, 0, 20, 20);
    fold(d, f, nullptr, 20, 20, 0, 20);
    fold(d, f, nullptr, 0, 20, 0, 0);
    // makeedgefolds takes the outline by address, so it works on a copy while the design keeps the
    // outline it was given. The copy is freed through the same pointer afterwards, whatever it
    // then holds.
    zitem* copy = icopyitemlist_impl(o, nullptr);
    zitemlistnode* chain =
        makeedgefolds(d, doc, f, &copy, nullptr, nullptr, nullptr, nullptr, 1.5f, false, nullptr, nullptr);
    add(line("strip", {double(countlist(chain->items))}), "strip 12");
    add(line("stripvalue", {double(chain->value)}), "stripvalue 2");
    freelistchain(&chain);
    idelitemlist_impl(&copy);
  }
  {
    std::vector<double> v;
    // A step of 2 along a length of 5 needs three pieces, since two would be 2.5 long; 1.9 is
    // already below the step and stays one item.
    for (float len : {5.0f, 1.9f}) {
      zholesec* l = allocholesec();
      l->items = straightline({0, 0}, {len, 0}, 1);
      subdivideloopitems(l, 2);
      v.push_back(countlist(l->items));
      releaseholesec(l);
    }
    add(line("subdivide", v), "subdivide 3 1");
  }
  {
    zfolddesign* d = design(state, {foldtest::outline({{0, 0}, {20, 0}, {20, 10}, {0, 10}})});
    zfoldface* f = d->facelist;
    fold(d, f, nullptr, 0, 0, 20, 0);
    f->facebend = new zfacebend{};
    f->facebend->bendface = 1;
    bendlinespacing(d, f);
    // Eight lines divide a width of 10 into nine spaces, hence 10 / 9 = 1.111111.
    add(line("bendlines", {double(bendlinecount(10)), f->facebend->linespacing}), "bendlines 8 1.111111");
    delete f->facebend;
    f->facebend = nullptr;
  }
  {
    std::vector<double> v;
    for (float len : {1.9f, 2.0f}) {
      // The loop is centred on y = 5 and the bend line runs from y = 4 to 6. A height of 1.9
      // covers 4.05 to 5.95, so both ends stick out and the line is dropped; a height of 2 just
      // reaches both ends and the line stays.
      zitem* loop = foldtest::outline({{4, 5 - len / 2}, {6, 5 - len / 2}, {6, 5 + len / 2}, {4, 5 + len / 2}});
      zitem* lines = straightline({5, 4}, {5, 6}, 14);
      trimbendlines(loop, &lines, 0.0f);
      v.push_back(countlist(lines));
      idelitemlist_impl(&lines);
      idelitemlist_impl(&loop);
    }
    add(line("trimmed", v), "trimmed 0 1");
  }
  {
    zfolddesign* d = design(state, {foldtest::square(0, 0, 20)});
    zfoldface* f = d->facelist;
    f->facebend = new zfacebend{};
    zfacebend* b = f->facebend;
    b->ndomains = 2;
    // Both domains point at this fold on the stack, so facebend has to come off the face before
    // the block ends.
    zfold other;
    for (int k = 0; k < 2; ++k) {
      zfolddomain& dom = b->domains[k];
      dom.foldb = &other;
      dom.nrulings = 9;
      dom.rulings = new zbendruling[9];
      for (int j = 0; j < 9; ++j) {
        // The rulings stand at x = 0 to 8 in the first domain and 5 to 13 in the second, so the
        // two overlap from 5 to 8. With reducedrulings set, the call also lowers the first
        // domain's own count, from 9 to 6.
        const float x = k == 0 ? j : 5 + j;
        zcoord_tag s{x, 0}, e{x, 20};
        makegeomline(&s, &e, &dom.rulings[j].line);
      }
    }
    d->reducedrulings = 1;
    zitem* lines = facebendlines(d, f, nullptr);
    add(line("rulings", {double(b->domains[0].nrulings), double(countlist(lines))}), "rulings 6 11");
    idelitemlist_impl(&lines);
    // The ruling arrays were made here with new[], so they are freed here, and their pointers are
    // cleared before the facebend that holds them is deleted.
    for (int k = 0; k < 2; ++k) delete[] b->domains[k].rulings, b->domains[k].rulings = nullptr;
    delete f->facebend;
    f->facebend = nullptr;
  }
  {
    std::vector<double> v;
    zfolddesign* d = design(state, {foldtest::square(0, 0, 10)});
    // The first outline has no crease side and gives no edge fold. In the second, the bottom side
    // alone has code 2 and gives one.
    for (zitem* o : {foldtest::square(0, 0, 10), coded({{0, 0}, {10, 0}, {10, 20}, {0, 20}}, {2, 1, 1, 1})}) {
      std::unique_ptr<zedgefold[]> t(new zedgefold[kMaxEdgeFolds]);
      std::memset(t.get(), 0, sizeof(zedgefold) * kMaxEdgeFolds);
      bool whole = false;
      const int n = cutintoedgefolds(d, d->facelist, o, false, t.get(), &whole);
      v.push_back(n);
      freeedgefolds(t.get(), n);
    }
    add(line("edgefolds", v), "edgefolds 0 1");
    zfoldface bare;
    add(line("spacing", {bendlinestep(&bare)}), "spacing 60");
  }
  {
    zitem* slit = polyline({{0, 0}, {1, 0}, {2, 0.5f}, {3, 0}, {4, 0}, {5, 0}});
    std::vector<float> pts(40);
    int k = 0;
    for (const zitem* it = slit; it != nullptr; it = it->next, ++k) {
      pts[2 * k] = itemstart(it).x;
      pts[2 * k + 1] = itemstart(it).y;
    }
    // The loop stored the start of each of the five items, so k is now 5 and the sixth point is
    // the end of the last item. Its y is already 0 from the vector's own initialisation.
    pts[2 * k] = 5;
    zpointtree index;
    // Six points are in use with room for 20; the spare room is needed because weldpoint below
    // brings in (0.5, 0), which is not among the six. The map has the same 20 places.
    initpointtree(pts.data(), 6, 20, &index);
    zitemlistnode* chain = alloclistnode();
    chain->items = slit;
    zmeshgroup g[2];
    int32_t map[20];
    makeslitgroups(chain, &index, 0, g, map);
    int distinct = 0;
    // Counts the places where the group's point number equals its position in the slit; 6 means
    // that no two of the slit's points were merged.
    for (int j = 0; j < 6; ++j) distinct += g[0].points[j] == j;
    add(line("slit", {double(distinct)}), "slit 6");
    // The expected figure is computed from the chain itself, so this line checks that the group's
    // measure equals the slit's length.
    add(line("slitmeasure", {g[0].measure}), line("slitmeasure", {listlength(slit)}));
    zitem* outline = straightline({0.04f, -5}, {0.04f, 5}, 1);
    outline->next = straightline({2, 5}, {2, -5}, 1);
    zitem* item = straightline({0, 0}, {1, 0}, 105);
    for (const float q : {0.5f}) {
      const float p[2] = {q, 0};
      weldpoint(&index, p);
    }
    makepointgroups(item, outline, &index, 0, 1, g, map);
    add(line("clearance", {g[1].measure}), "clearance 2.6");
    freepointtree(&index);
    freelistchain(&chain);
    idelitemlist_impl(&outline);
    idelitemlist_impl(&item);
  }
  {
    std::vector<double> v;
    for (float len : {0.03f, 0.04f}) {
      zitem* l = holecornerline({0, 0}, {len, 0});
      // The count is tested first because l->next is read only when four items came back. At 0.03
      // the second item ends 0.7 x 0.03 = 0.021 off the line; at 0.04 the figure is 0, which also
      // stands for a count other than four.
      v.push_back(countlist(l) == 4 ? itemend(l->next).y : 0);
      idelitemlist_impl(&l);
    }
    add(line("spike", v), "spike 0.021 0");
  }
  {
    std::vector<double> v;
    // The second strip turns from the first by the angle with this cosine: about 14 degrees for
    // 0.97, where the strips join, and about 18 degrees for 0.95, where they do not.
    for (float dot : {0.97f, 0.95f}) {
      const float a = std::acos(dot);
      auto strip = [](zcoord_tag p, zcoord_tag q, int code) {
        zitemlistnode* g = alloclistnode();
        g->value = 2;
        g->items = straightline(p, q, code);
        zitem* tail = g->items;
        // Eleven items of no length bring the strip to twelve items, the count that the strip
        // probe above gets from makeedgefolds; just the first item has a direction.
        for (int k = 0; k < 11; ++k) tail = tail->next = straightline(q, q, 14);
        return g;
      };
      zitemlistnode* r = strip({0, 0}, {10, 0}, 2);
      r->next = strip({10, 0}, {10 + 10 * std::cos(a), 10 * std::sin(a)}, 3);
      v.push_back(stripsjoin(r, r->next));
      freelistchain(&r);
    }
    add(line("joint", v), "joint 1 0");
  }
  {
    zitem* a = straightline({0, 0}, {2, 1}, 102);
    zitem* b = straightline({2, 1}, {0.02f, 0}, 102);
    std::vector<double> v;
    // The upright line at x = 1 crosses both sides of the narrow slit. The same crossing is kind 1
    // for a line of code 1 and kind 2 for code 2.
    for (int code : {1, 2}) {
      zitem* o = straightline({1, -1}, {1, 3}, code);
      v.push_back(slitcrossingkind(o, a, b));
      idelitemlist_impl(&o);
    }
    idelitemlist_impl(&a);
    idelitemlist_impl(&b);
    const float prof[6] = {0, 0.2f, 0.4f, 0.6f, 0.8f, 1};
    for (bool steep : {false, true}) {
      zfolddesign* d = design(state, {}, 0.5f);
      auto t = table(1);
      t[0].run = polyline({{0, 0}, {10, 0}}, 2);
      // Sets how the outline goes on after the run ends at (10, 0): straight ahead to (20, 0),
      // where slits are made, or rising at about 29 degrees to (12, 1.11), where none are.
      const zcoord_tag corner = steep ? zcoord_tag{12, 1.1111112f} : zcoord_tag{20, 0};
      t[0].gap = polyline({{10, 0}, corner, {20, 10}, {0, 10}, {0, 0}});
      std::memcpy(t[0].profile, prof, sizeof prof);
      buildinsets(&t[0], nullptr, 1.0f);
      // Run and gap are copied and joined into the full closed outline, because the table keeps
      // its own chains and both sets are freed separately below.
      zitem* outline = icopyitemlist_impl(t[0].run, nullptr);
      iappitemlist_impl(icopyitemlist_impl(t[0].gap, nullptr), &outline);
      zitemlistnode* slits = nullptr;
      zitemlistnode* strips = buildedgefoldstrips(d, t.get(), 0.1f, 0, 1, &outline, &slits, nullptr);
      v.push_back(slits != nullptr);
      freelistchain(&strips);
      freelistchain(&slits);
      idelitemlist_impl(&outline);
      freeedgefolds(t.get(), 1);
    }
    add(line("slits", v), "slits 1 2 1 0");
  }
  {
    std::vector<double> v;
    // The sides of the hole carry the code: plain ones raise no walls, while creased ones raise
    // one for each of the four sides.
    for (int code : {1, 2}) {
      zfolddesign* d = design(state, {foldtest::outline({{0, 0}, {100, 0}, {100, 60}, {0, 60}})});
      zholesec* h = allocholesec();
      h->items = foldtest::outline({{40, 20}, {60, 20}, {60, 40}, {40, 40}}, static_cast<int16_t>(code));
      zholesec* loops = nullptr;
      zitemlistnode* walls = makeholewalls(d, h, &loops, nullptr);
      v.push_back(countlist(walls));
      freelistchain(&walls);
      CleanUpHoleSecStruct_impl(&loops);
      releaseholesec(h);
    }
    add(line("holewalls", v), "holewalls 0 4");
  }
  {
    // A square creased all round: one edge-fold group a corner, each tied
    // to its folds, and a crease a side.
    zitem* o = coded({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {2, 2, 2, 2});
    zfolddesign* d = design(state, {o});
    zfoldface* f = d->facelist;
    fold(d, f, nullptr, 0, 0, 20, 0);
    fold(d, f, nullptr, 20, 0, 20, 20);
    fold(d, f, nullptr, 20, 20, 0, 20);
    fold(d, f, nullptr, 0, 20, 0, 0);
    zbuilt b = build(doc, d, f);
    add(line("edgegroups", {double(b.mesh->nedgegroups), double(b.mesh->nadjacent), double(b.mesh->ncreases)}),
        "edgegroups 4 4 4");
    b.release();
  }
  {
    // Rule-105 cut sides get strips of their own on a wide face (each side's
    // tear point halved with short cut ends: four a side), none on a narrow
    // one.
    std::vector<double> v;
    for (float h : {20.0f, 1.2f}) {
      zitem* o = coded({{0, 0}, {20, 0}, {20, h}, {0, h}}, {2, 105, 105, 105});
      zfolddesign* d = design(state, {o});
      fold(d, d->facelist, nullptr, 0, 0, 20, 0);
      zitem* copy = icopyitemlist_impl(o, nullptr);
      zitemlistnode* chain =
          makeedgefolds(d, doc, d->facelist, &copy, nullptr, nullptr, nullptr, nullptr, 1.5f, false, nullptr, nullptr);
      int n = 0;
      // Records of value 0 are left out of the count. On the 20-high face that leaves the crease
      // strip and four for each of three cut sides, 1 + 3 x 4 = 13; at a height of 1.2 the crease
      // strip stands alone.
      for (const zitemlistnode* g = chain; g != nullptr; g = g->next) n += g->value != 0 ? 1 : 0;
      v.push_back(n);
      freelistchain(&chain);
      idelitemlist_impl(&copy);
    }
    add(line("cutedges", v), "cutedges 13 1");
  }
  {
    // A bend strip splits into five quads, a narrow one (rule 4) into four.
    std::vector<double> v;
    zfolddesign* d = design(state, {foldtest::square(0, 0, 10)});
    for (int code : {2, 4}) v.push_back(bendstripquads(d, code));
    add(line("bendquads", v), "bendquads 5 4");
  }
  {
    // An open fold side chain is closed by its cap; a fold line that rises
    // past it between the chain's ends adds a zone.
    std::vector<double> v;
    for (const bool rises : {false, true}) {
      zfolddesign* d = design(state, {foldtest::square(0, 0, 20), foldtest::square(0, -20, 20)}, 0.5f);
      zfoldface* a = d->facelist;
      zfold* f = fold(d, a, a->next, 0, 0, 20, 0);
      if (rises) {
        // The fold's straight line is freed before the new one takes its place. The new line peaks
        // at (7.5, 8), above the side chain's top at y = 5, and so passes out through it at about
        // x = 6.56 and back at 8.44.
        idelitemlist_impl(&f->items);
        f->items = polyline({{0, 0}, {5, 0}, {7.5f, 8}, {10, 0}, {20, 0}}, 2);
      }
      zholesec* side = allocholesec();
      side->items = polyline({{5, 0}, {5, 5}, {10, 5}, {10, 0}});
      f->sideloops[0] = side;
      zitemlistnode* groups = nullptr;
      zholesec* loops = makeinnerloops(d, a, a->outlineitems, &groups);
      int n = 0;
      for (const zholesec* l = loops; l != nullptr; l = l->next) ++n;
      v.push_back(n);
      releaseholeseclist(&loops);
      freelistchain(&groups);
    }
    add(line("sidecaps", v), "sidecaps 1 2");
  }
  {
    // A bend line ending inside a strip's inset moves to the nearer vertex.
    zitemlistnode* g = alloclistnode();
    g->items = coded({{0, 0}, {10, 0}, {10, 1}, {4.1f, 1}, {0, 1}}, {2, 14, 14, 14, 14});
    // The line starts at (4, 1), on the strip's inner edge and 0.1 from the vertex at 4.1, so that
    // end moves there. The other end, at (4, 10), is far from the strip and keeps its x of 4.
    zitem* l = straightline({4, 1}, {4, 10}, 14);
    snapbendlineends(l, g);
    add(line("snapends", {itemstart(l).x, itemend(l).x}), "snapends 4.1 4");
    idelitemlist_impl(&l);
    freelistchain(&g);
  }
  {
    // Holes cut into a 100 x 60 outline: one inside is bridged in, one
    // across the edge notches it, one outside is left out (item counts);
    // an inner loop touching the edge at a vertex is notched and cut out,
    // a thin one is left alone (areas).
    std::vector<double> v;
    for (const std::vector<zcoord_tag>& hole :
         {std::vector<zcoord_tag>{{40, 20}, {60, 20}, {60, 40}, {40, 40}},
          std::vector<zcoord_tag>{{40, -10}, {60, -10}, {60, 20}, {40, 20}},
          std::vector<zcoord_tag>{{140, 20}, {160, 20}, {160, 40}, {140, 40}}}) {
      zfolddesign* d = design(state, {foldtest::square(0, 0, 1)});
      zitem* o = foldtest::outline({{0, 0}, {100, 0}, {100, 60}, {0, 60}});
      zholesec* h = allocholesec();
      h->items = foldtest::outline({hole[0], hole[1], hole[2], hole[3]});
      cutholes(nullptr, nullptr, &o, d, h);
      // The notch count can be followed by hand: the bottom side becomes two pieces with three
      // hole sides between them, and three outline sides remain, 2 + 3 + 3 = 8. The hole outside
      // leaves the four sides as they were.
      v.push_back(countlist(o));
      idelitemlist_impl(&o);
      releaseholeseclist(&h);
    }
    // The loop is the same both times and the caliper decides whether it counts as thin. Its
    // diagonals are 20 and 20, so its area is 200 and cutting it out leaves 6000 - 200 = 5800; at
    // caliper 20 the outline keeps its 6000.
    for (const float caliper : {0.5f, 20.0f}) {
      zfolddesign* d = design(state, {foldtest::square(0, 0, 1)}, caliper);
      zitem* o = foldtest::outline({{0, 0}, {100, 0}, {100, 60}, {0, 60}});
      zholesec* l = allocholesec();
      l->items = foldtest::outline({{50, 0}, {60, 10}, {50, 20}, {40, 10}});
      cutholes(l, nullptr, &o, d, nullptr);
      v.push_back(std::round(std::fabs(calcchainarea(o))));
      idelitemlist_impl(&o);
      releaseholeseclist(&l);
    }
    add(line("cutholes", v), "cutholes 11 8 4 5800 6000");
  }
  return out;
}

}  // namespace meshtest
