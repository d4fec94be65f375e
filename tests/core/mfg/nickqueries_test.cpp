// Nick plans along paths, the nearest-nick and path picks, item reference
// texts, double lines, merged split rules and the no-gap answer.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/doublelines.h"
#include "core/mfg/nickgroups.h"
#include "core/mfg/nickpath.h"
#include "core/mfg/nickqueries.h"
#include "core/model/itemlist.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "wastefixture.h"

namespace {

// Checks nick planning, nearest-nick and path picks, item reference texts and double-line handling
// on small shapes whose lengths can be worked out by hand. The planning tests build loose linked
// lists with the helpers below and hand them straight to the path functions. The pick tests put
// rules into the fixture's document instead, then query it through a view or an environment. Lists
// that a query hands back belong to the test, which frees them before their pointers are used for
// another result. Several tests keep changing one document or reuse one plan, so the order of
// their steps matters.
zitem* seg(float x0, float y0, float x1, float y1) { return newlinexy(x0, y0, x1, y1); }

// Angles are in radians and the sweep is signed, so an a1 below a0 runs clockwise. The line is
// first made as the chord, then its length is replaced by the arc length: a half circle of radius
// 50 has a chord of 100 but a length of about 157.08.
zitem* arc(float cx, float cy, float r, float a0, float a1) {
  zlineitem* l = newlinexy(cx + r * std::cos(a0), cy + r * std::sin(a0), cx + r * std::cos(a1), cy + r * std::sin(a1));
  l->geom.radius = r;
  l->geom.centrex = cx;
  l->geom.centrey = cy;
  l->geom.sweep = a1 - a0;
  l->geom.length = r * std::fabs(a1 - a0);
  return l;
}

// Links the items in the order given and returns the first as the list head. The vector must hold
// at least one item, because the last one is ended explicitly.
zitem* chainof(std::vector<zitem*> items) {
  for (size_t k = 0; k + 1 < items.size(); ++k) items[k]->next = items[k + 1];
  items.back()->next = nullptr;
  return items.front();
}

TEST(NickPlans, CornersCirclesAndTheItemLimit) {
  // A closed square: no group centre within the corner clearance.
  zitem* square = chainof({seg(0, 0, 100, 0), seg(100, 0, 100, 100), seg(100, 100, 0, 100), seg(0, 100, 0, 0)});
  auto plan = std::make_unique<znickpathdata>();
  EXPECT_EQ(itrySetNicksPath_impl(square, 0, 0, 10, 0, 1, 1, 0, 0, 20, 0, plan.get()), 0);
  ASSERT_GT(plan->count, 0);
  for (int i = 0; i < plan->count; ++i) {
    // Positions are distances along the path and each side is 100 long, so the remainder is the
    // distance from the last corner and 100 - p the distance to the next. A nick at 390 gives 90
    // and 10, which just meets the clearance.
    const float p = std::fmod(plan->positions[i], 100.0f);
    EXPECT_GE(std::fmin(p, 100 - p), 10 - 1e-3) << plan->positions[i];
  }
  for (int i = 1; i < plan->count; ++i) EXPECT_LT(plan->positions[i - 1], plan->positions[i]);
  idelitemlist_impl(&square);
  // A circle is a free loop over [B/2, L - B/2].
  zitem* circle = chainof({arc(0, 0, 50, 0, static_cast<float>(M_PI)), arc(0, 0, 50, static_cast<float>(M_PI),
                                                                           static_cast<float>(2 * M_PI))});
  // About 314.16, so the last nick is expected near 299.16. With 15 left at either end, the step
  // across the closing joint is 30 like the spacing asked for.
  const float L = pathlength(circle);
  EXPECT_TRUE(pathcloses(circle));
  itrySetNicksPath_impl(circle, 0, 0, 10, 1, 1, 1, 0, 0, 30, 0, plan.get());
  ASSERT_GT(plan->count, 2);
  EXPECT_NEAR(plan->positions[0], 15, 1e-3);
  EXPECT_NEAR(plan->positions[plan->count - 1], L - 15, 1e-3);
  idelitemlist_impl(&circle);
  // 200 groups on two items: at most 118 on either, thinned.
  zitem* two = chainof({seg(0, 0, 100, 0), seg(100, 0, 200, 0)});
  // The result is 1 here against 0 for the square, yet the plan is still filled and can be split
  // below.
  EXPECT_EQ(itrySetNicksPath_impl(two, 0, 0, 0, 0, 1, 0.1f, 0, 0, 0.5f, 400, plan.get()), 1);
  // The limit counts nicks per item, not per path, so the plan is split into pieces before it is
  // tested.
  const std::vector<std::vector<float>> pieces = pathnickpieces(two, plan.get(), 0.1f);
  for (const auto& p : pieces) EXPECT_LE(p.size(), 118u);
  EXPECT_EQ(plan->groups, plan->count);  // one nick a group
  idelitemlist_impl(&two);
}

TEST(NickPlans, CornerZones) {
  struct zcase {
    zitem* path;
    int zones;
  };
  // An arc of radius r + 0.005 is no corner, a joint of 8.1 degrees is one.
  const float turn = 8.1f * static_cast<float>(M_PI) / 180.0f;
  // In the first two paths the arc leaves and meets its neighbours tangentially, so only its
  // radius against the limit of 5 decides: 5.005 passes, 4.9 makes a zone. The last two have only
  // a bend: 8.1 degrees counts, while 0.13 radians, about 7.45 degrees, does not.
  const zcase cases[] = {
      {chainof({seg(-10, 5.005f, 0, 5.005f), arc(0, 0, 5.005f, static_cast<float>(M_PI / 2), 0), seg(5.005f, 0, 5.005f, -10)}), 0},
      {chainof({seg(-10, 4.9f, 0, 4.9f), arc(0, 0, 4.9f, static_cast<float>(M_PI / 2), 0), seg(4.9f, 0, 4.9f, -10)}), 1},
      {chainof({seg(0, 0, 10, 0), seg(10, 0, 10 + 10 * std::cos(turn), 10 * std::sin(turn))}), 1},
      {chainof({seg(0, 0, 10, 0), seg(10, 0, 10 + 10 * std::cos(0.13f), 10 * std::sin(0.13f))}), 0},
  };
  for (const zcase& c : cases) {
    znickzones zones;
    EXPECT_EQ(findpathcorners(c.path, 2, 5, &zones), c.zones);
    // A fresh set, so zones from the first call cannot be counted again. With a clearance of only
    // 0.004 even the paths with a corner must give no zone.
    znickzones none;
    EXPECT_EQ(findpathcorners(c.path, 0.004f, 5, &none), 0);
    // The table entry is const, and the delete call needs a pointer it may change, so it gets a
    // copy. The entry must not be used after this.
    zitem* p = c.path;
    idelitemlist_impl(&p);
  }
}

TEST(NickPlans, ZonesMergeAndGroupsLeaveTheJoint) {
  znickzones zones;
  addnickzone(&zones, 5, 6, 0);
  addnickzone(&zones, 0, 1, 0);
  ASSERT_EQ(zones.count, 2);
  EXPECT_FLOAT_EQ(zones.start[0], 0);  // kept sorted
  // The gaps are 1.5 - 1 and 5 - 4.5, both exactly the 0.5 passed as the last argument, so a gap
  // equal to it still counts as touching. All three stretches become 0 to 6.
  addnickzone(&zones, 1.5f, 4.5f, 0.5f);  // touches both: one zone
  ASSERT_EQ(zones.count, 1);
  EXPECT_FLOAT_EQ(zones.start[0], 0);
  EXPECT_FLOAT_EQ(zones.end[0], 6);
  // A one-nick group over the joint at 10 moves to end or start there.
  zitem* two = chainof({seg(0, 0, 10, 0), seg(10, 0, 20, 0)});
  // The nick is 1 wide, so it reaches 0.5 to either side. At 9.8 it covers 9.3 to 10.3 and is
  // moved back to end at 10; at 10.3 it covers 9.8 to 10.8 and is moved on to start there. The
  // nick at 5 is clear of the joint, and 25 lies past the path's length of 20, so both stay.
  struct {
    float centre, want;
  } cases[] = {{9.8f, 9.5f}, {10.3f, 10.5f}, {5, 5}, {25, 25}};
  for (const auto& c : cases) {
    float p = c.centre;
    snapgrouptojoint(two, false, 1, 1, 0, &p);
    EXPECT_NEAR(p, c.want, 1e-4) << c.centre;
  }
  idelitemlist_impl(&two);
}

TEST(ItemRefs, HundredthsWithoutTrailingZeros) {
  // Only zeros at the end of the fraction go: 105 keeps its inner zero, 110 loses one, and 1200
  // loses the decimal point as well.
  const std::pair<int, const char*> cases[] = {{100, "1"}, {105, "1.05"}, {110, "1.1"}, {1200, "12"}, {1234, "12.34"}};
  for (const auto& [n, want] : cases) {
    char b[32];
    formatitemnumber(n, b);
    EXPECT_STREQ(b, want);
  }
}

class Picks : public WasteLayout {
 protected:
  void SetUp() override {
    WasteLayout::SetUp();
    doc.unitscale = 1;
  }
  // Looks the rule up by number after adding it and returns the item found in the tree. The number
  // must therefore be unused in that section, and the add must succeed, since the node is used
  // without a test.
  zitem* addrule(zitemtree* s, int number, float x0, float y0, float x1, float y1, int rule = 1) {
    additemnode(&doc, line(number, x0, y0, x1, y1, static_cast<int16_t>(rule)), s, nullptr);
    zitemtree* n = nullptr;
    finditembynum(s, number, &n);
    return n->item;
  }
  // Centres are distances from the rule's start, and there must be no more of them than
  // nickcentres holds. The record itself lives only until this helper returns.
  static void nicksat(zitem* item, std::vector<float> at) {
    auto r = std::make_unique<zbridgedata>();
    r->nickcount = static_cast<int16_t>(at.size());
    r->nickwidth = 1;
    for (size_t i = 0; i < at.size(); ++i) r->nickcentres[i] = at[i];
    setitembridges(r.get(), item);
  }
};

TEST_F(Picks, NearestNickSkipsSupersededRulesAndCreaseEnds) {
  nicksat(addrule(doc.rootsection, 100, 0, 0, 50, 0), {10, 40});
  nicksat(addrule(doc.rootsection, 200, 0, 1, 50, 1, 99), {20});
  nicksat(addrule(doc.rootsection, 300, 0, 20, 50, 20, 2), {0, 30});
  zcoord_tag at{0, 0};
  char text[4096];
  int isarc = 7;
  // The nick at (20, 1) is only 1 away but sits on a rule of type 99, so the one at (10, 0), about
  // 9.06 away, is taken; the one at 40 is beyond the reach of 20. The result is the nick's place
  // on its rule counted from 1, with 0 for none. isarc starts at 7 to show that the call writes
  // it.
  EXPECT_EQ(igetnearestnick2_impl(&doc, &view, zcoord_tag{19, 1}, 20, &at, text, &isarc, 0), 1);
  EXPECT_NEAR(at.x, 10, 1e-4);
  EXPECT_STREQ(text, "(:,1)");
  EXPECT_EQ(isarc, 0);
  // The first nick of a crease at its very start is not offered.
  EXPECT_EQ(igetnearestnick2_impl(&doc, &view, zcoord_tag{0, 20}, 5, &at, text, &isarc, 0), 0);
  // The last argument set to 1 lifts the refusal, and the same nick at the crease's start is now
  // returned as the first.
  EXPECT_EQ(igetnearestnick2_impl(&doc, &view, zcoord_tag{0, 20}, 5, &at, text, &isarc, 1), 1);
  EXPECT_EQ(igetnearestnick2_impl(&doc, &view, zcoord_tag{29, 21}, 5, &at, text, &isarc, 0), 2);
  EXPECT_STREQ(text, "(:,3)");
}

TEST_F(Picks, NearestNickFavoursTheRuleUnderThePoint) {
  nicksat(addrule(doc.rootsection, 100, 0, 0, 50, 0), {10});
  nicksat(addrule(doc.rootsection, 200, 0, 3, 50, 3), {12.5f});
  zcoord_tag at{0, 0};
  char text[4096];
  int isarc = 0;
  // The nick on the far rule is nearer in a straight line (2.06 against
  // 2.24), but the point lies twice as far off that rule.
  EXPECT_EQ(igetnearestnick2_impl(&doc, &view, zcoord_tag{12, 1}, 5, &at, text, &isarc, 0), 1);
  EXPECT_STREQ(text, "(:,1)");
  EXPECT_NEAR(at.x, 10, 1e-4);
  // Right on the far rule, its nick wins.
  EXPECT_EQ(igetnearestnick2_impl(&doc, &view, zcoord_tag{12, 3}, 5, &at, text, &isarc, 0), 1);
  // Here the point lies 0 off this rule and 0.5 from its nick, against 3 and about 3.61 for the
  // other, so both measures agree.
  EXPECT_STREQ(text, "(:,2)");
}

TEST_F(Picks, PathItemTakesTheWholePathOnlyWhenItJoins) {
  zitemtree* path = addsection(doc.rootsection, "P", 700, 1000);
  zitem* first = addrule(path, 100, 0, 0, 10, 0);
  addrule(path, 200, 10, 0, 10, 10);
  zenviron env;
  initenviron(&doc, path, &env);
  char text[4096];
  zitem* list = nullptr;
  zitem* bridged = nullptr;
  int beyond = 0, kind = 0, whole = 0;
  // The two rules join at (10, 0), so the length is 10 + 10 and the text names the section, 700
  // written as 7, instead of an item. The point lies 19 along those 20 and sets beyond; the later
  // one, 1 along 10, does not.
  EXPECT_NEAR(iGetPathItem_impl(&env, first, zcoord_tag{10, 9}, &doc, 1, text, &list, &bridged, &beyond, &kind, &whole), 20, 1e-4);
  EXPECT_EQ(whole, 1);
  EXPECT_EQ(beyond, 1);
  EXPECT_STREQ(text, "(:,7)");
  idelitemlist_impl(&list);
  idelitemlist_impl(&bridged);
  // Starts 0.01 away from the end of the second rule, which is enough to break the path. The pick
  // then falls back to the first rule alone, and the text names the item within its section. The
  // environment made earlier is used again and sees the new rule.
  addrule(path, 300, 10, 10.01f, 0, 10);
  EXPECT_NEAR(iGetPathItem_impl(&env, first, zcoord_tag{1, 0}, &doc, 1, text, &list, &bridged, &beyond, &kind, &whole), 10, 1e-4);
  EXPECT_EQ(whole, 0);
  EXPECT_EQ(beyond, 0);
  EXPECT_STREQ(text, "(:P,1)");
  idelitemlist_impl(&list);
  idelitemlist_impl(&bridged);
}

TEST_F(Picks, PathItemMeasuresABezierAlone) {
  zitem* curve = nullptr;
  allocitem(&curve, ITEM_BEZIER);
  const zcoord_tag p[4] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  for (int k = 0; k < 4; ++k) asbezier(curve)->p[k] = p[k];
  asbezier(curve)->itemnum = 100;
  zenviron env;
  initenviron(&doc, doc.rootsection, &env);
  char text[4096];
  zitem* list = nullptr;
  zitem* bridged = nullptr;
  int beyond = 0, kind = 0, whole = 0;
  const float length = iGetPathItem_impl(&env, curve, zcoord_tag{9, 1}, &doc, 1, text, &list, &bridged, &beyond,
                                         &kind, &whole);
  EXPECT_NEAR(length, itemlength(curve), 1e-3);
  // The chord is 10 and the control polygon 30. The curve passes through (5, 7.5), so it cannot be
  // shorter than about 18.03.
  EXPECT_GT(length, 14.0f);  // longer than its chord, shorter than its polygon
  EXPECT_LT(length, 30.0f);
  EXPECT_EQ(whole, 0);
  idelitemlist_impl(&list);
  idelitemlist_impl(&bridged);
  ideleteitem_impl(&curve);
}

TEST_F(Picks, DoubleLinesMergedRulesAndGaps) {
  addrule(doc.rootsection, 500, 0, 0, 10, 0);
  addrule(doc.rootsection, 600, 10, 0, 20, 0);
  addrule(doc.rootsection, 700, 20, 0, 30, 0);
  // Three rules that meet end to end become one, which keeps the number of the first. Rule 500
  // then stays in the document and serves as the lower half of the double line tested further
  // down.
  cleandoublelines(&doc, 0.005f);
  EXPECT_EQ(numbers(doc.rootsection), (std::vector<int>{500}));
  zitemtree* n = nullptr;
  finditembynum(doc.rootsection, 500, &n);
  EXPECT_NEAR(asline(n->item)->geom.length, 30, 1e-4);
  // A run whose first rule falls outside the filter keeps its pieces.
  addrule(doc.rootsection, 510, 0, 3, 10, 3, 2);
  addrule(doc.rootsection, 520, 10, 3, 20, 3, 2);
  zseldata cuts{};
  iinitseldata_impl(&cuts);
  parsetypeset(&cuts, "0..2,1000..", "1");
  EXPECT_EQ(mergesplitrules(&doc, doc.rootsection, &cuts), 0);
  EXPECT_EQ(numbers(doc.rootsection), (std::vector<int>{500, 510, 520}));
  idelseldata_impl(&cuts);
  // The same run without a filter: 520 is joined into 510, and the result of 1 matches that single
  // merge.
  EXPECT_EQ(mergesplitrules(&doc, doc.rootsection), 1);
  EXPECT_EQ(numbers(doc.rootsection), (std::vector<int>{500, 510}));
  deleteitembynum(doc.rootsection, 510);
  zseldata f{};
  makedoublelinefilter(&f);
  EXPECT_EQ(finddoublestretches(&doc.workenv, &f, 0.005f), nullptr);
  EXPECT_EQ(icheckdoublelines_impl(&doc, 0.005f), 0);
  // Rules outside the cutting kinds are no double lines, even on one another.
  addrule(doc.rootsection, 1100, 0, 9, 10, 9, 10);
  addrule(doc.rootsection, 1200, 0, 9, 10, 9, 10);
  EXPECT_EQ(icheckdoublelines_impl(&doc, 0.005f), 0);
  zitem* unfiltered = finddoublestretches(&doc.workenv, nullptr, 0.005f);
  EXPECT_NE(unfiltered, nullptr) << "without a filter they are";
  idelitemlist_impl(&unfiltered);
  for (int n : {1100, 1200}) deleteitembynum(doc.rootsection, n);
  // Lies 0.002 above rule 500 over its full length, within the tolerance of 0.005, so exactly one
  // stretch of 30 is expected.
  addrule(doc.rootsection, 800, 0, 0.002f, 30, 0.002f);
  addrule(doc.rootsection, 900, 0, 5, 10, 5, 99);  // superseded rules are never double lines
  addrule(doc.rootsection, 1000, 0, 5, 10, 5, 99);
  zitem* found = finddoublestretches(&doc.workenv, &f, 0.005f);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->next, nullptr);
  EXPECT_NEAR(asline(found)->geom.length, 30, 1e-2);
  idelitemlist_impl(&found);
  EXPECT_EQ(icheckdoublelines_impl(&doc, 0.005f), 1) << "a partial overlap is a double line as well";
  // Rules doubled inside a tool group are never looked at, even without a
  // filter; inside an ordinary group they are.
  for (int cls : {950, 1}) {
    zitemtree* group = addsection(doc.rootsection, "TOOL", 3000, cls);
    addrule(group, 100, 0, 20, 10, 20);
    addrule(group, 200, 0, 20, 10, 20);
    zenviron genv;
    initenviron(&doc, doc.rootsection, &genv);
    zitem* inside = finddoublestretches(&genv, nullptr, 0.005f);
    int n = 0;
    // The search covers the whole root section without a filter, so it also meets the pair at y =
    // 0. Only stretches at y = 20 come from the group and are counted.
    for (const zitem* i = inside; i != nullptr; i = i->next) n += std::fabs(asline(i)->geom.starty - 20) < 0.01f;
    EXPECT_EQ(n, cls == 1 ? 1 : 0) << cls;
    idelitemlist_impl(&inside);
    // Removes the group so that the next pass can add number 3000 again and does not count the
    // rules of this one.
    deleteitembynum(doc.rootsection, 3000);
  }
  idelseldata_impl(&f);
  // A closed rectangle has no gap, an open line has one.
  zitemtree* box = addsection(doc.rootsection, "BOX", 2000);
  zenviron benv;
  initenviron(&doc, box, &benv);
  addrule(box, 100, 0, 0, 10, 0);
  // The result is 1 when no gap exists and 0 when there is one. benv was set up while the section
  // was still empty, yet the rules added afterwards count.
  EXPECT_EQ(inogapexists_impl(&doc, nullptr, &benv), 0);
  addrule(box, 200, 10, 0, 10, 10);
  addrule(box, 300, 10, 10, 0, 10);
  addrule(box, 400, 0, 10, 0, 0);
  EXPECT_EQ(inogapexists_impl(&doc, nullptr, &benv), 1);
  // A curved side closes the outline as a straight one does.
  zitemtree* curved = addsection(doc.rootsection, "CURVED", 2100);
  zenviron cenv;
  initenviron(&doc, curved, &cenv);
  addrule(curved, 100, 0, 0, 10, 0);
  addrule(curved, 200, 10, 0, 10, 10);
  addrule(curved, 300, 10, 10, 0, 10);
  EXPECT_EQ(inogapexists_impl(&doc, nullptr, &cenv), 0);
  zitem* side = nullptr;
  allocitem(&side, ITEM_BEZIER);
  zbezieritem* z = asbezier(side);
  z->typecode = 1;
  z->pointage = 2;
  z->itemnum = 400;
  // Runs from the end of rule 300 back to the start of rule 100, bulging to x = -2.25 on the way,
  // so only its end points close the outline.
  z->p[0] = {0, 10};
  z->p[1] = {-3, 7};
  z->p[2] = {-3, 3};
  z->p[3] = {0, 0};
  additemnode(&doc, side, curved, nullptr);
  EXPECT_EQ(inogapexists_impl(&doc, nullptr, &cenv), 1);
}

TEST_F(Picks, DoubleLinesWithinAList) {
  auto chain = [](std::vector<zitem*> items) {
    for (size_t k = 0; k + 1 < items.size(); ++k) items[k]->next = items[k + 1];
    items.back()->next = nullptr;
    return items.front();
  };
  auto total = [](const zitem* l) {
    float t = 0;
    for (; l != nullptr; l = l->next) t += asline(l)->geom.length;
    return t;
  };
  zitem* apart = chain({newlinexy(0, 0, 10, 0), newlinexy(0, 5, 10, 5)});
  EXPECT_EQ(listdoublelines(apart), nullptr);
  // Three rules on one another: the stretches found pairwise overlap in
  // turn and are repaired to one cover of the doubled length.
  zitem* three = chain({newlinexy(0, 0, 10, 0), newlinexy(10, 0.003f, 0, 0.003f), newlinexy(5, 0, 15, 0)});
  // The pairs share 0 to 10 once and 5 to 10 twice, 20 in all, but the cover of the doubled part
  // is only 0 to 10. The second rule runs backwards and lies 0.003 off, which must not hide it.
  zitem* found = listdoublelines(three);
  ASSERT_NE(found, nullptr);
  EXPECT_NEAR(total(found), 10, 1e-2);
  EXPECT_NEAR(total(three), 30, 1e-3);  // the list itself is untouched
  idelitemlist_impl(&found);
  // Takes the address of the head because the list is changed in place. What remains is the union,
  // 0 to 15, so the 30 of rule shrinks to 15.
  removelistoverlaps(0.005f, &three);
  EXPECT_NEAR(total(three), 15, 1e-2);
  // A null list pointer must be tolerated.
  removelistoverlaps(0.005f, nullptr);
  idelitemlist_impl(&three);
  idelitemlist_impl(&apart);
}

}  // namespace
