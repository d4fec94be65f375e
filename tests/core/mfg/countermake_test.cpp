// Making a creasing counter plate: the sections of "U1" for a carton with
// creases both ways, reverse-crease channels, the rebuild of the creases
// alone, and what survives of the target section.
#include "core/mfg/countermake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "core/lang/varstore.h"
#include "core/mfg/counterparams.h"
#include "core/mfg/countertune.h"
#include "core/mfg/counterloops.h"
#include "core/mfg/loops.h"
#include "core/model/search.h"
#include "core/model/itemlist.h"
#include "core/model/sectiontree.h"
#include "core/ws/wssave.h"
#include "tests/core/model/designfixture.h"

namespace {

// The tests draw rules into the document root with rule() and carton(), run imakecounter_impl with
// the set p, and read the plate back below :S:U:U1 with codes(). SetUp makes the target section
// :S:U, and p is a member that a test may change between two runs on the same design.
class CounterMake : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    zitemtree* s = addsection(doc.rootsection, "S", 30000);
    addsection(s, "U", 100);
    std::memset(&p, 0, sizeof p);
    p.chwwg = 1.0f;
    p.chwxg = 1.2f;
    p.pgap = 0.1f;
    p.offcut = 2;
    p.offcre = 1.5f;
    p.addoff = 0.5f;
    p.comfac = 1;
    p.angcre = 45;
    p.wgal = 15;
    p.usece = 1;
    p.roundr = 1;
    p.rscwid = 3;
    p.rsshld = 2;
    p.rssetb = 1;
    p.rswid = 0.5f;
    // With GRAIN 0 the grain runs along x: the crease of carton() at y 30 lies with it and comes
    // out as type 100, the one at x 50 lies across and comes out as 101.
    setrealvarbyname(&doc, "GRAIN", 0);
    clearmsg();
  }
  void TearDown() override {
    clearcounterlists(&countertune());
    DesignTest::TearDown();
  }
  void rule(float x0, float y0, float x1, float y1, int16_t code, int16_t pointage = 2) {
    zitem* l = line(next_, x0, y0, x1, y1, code);
    asline(l)->pointage = pointage;
    // Numbers rise in steps of 100. carton() uses six of them, so the first rule after it gets
    // 700, and a carton drawn again repeats no number.
    next_ += 100;
    additemnode(&doc, l, doc.rootsection, nullptr);
  }
  void carton() {
    rule(0, 0, 100, 0, 1);
    rule(100, 0, 100, 60, 1);
    rule(100, 60, 0, 60, 1);
    rule(0, 60, 0, 0, 1);
    rule(0, 30, 100, 30, 2);   // with the grain
    rule(50, 0, 50, 30, 2);    // across
  }
  // Rule types of the items of a section below "U1" (none: -1 entries).
  std::vector<int> codes(const char* name) {
    std::vector<int> out;
    zitemtree* n = sec((std::string(":S:U:U1:") + name).c_str());
    // Drops the message that the lookup of an absent section leaves. A message of an earlier run
    // goes with it, so msgok() has to be asked before codes() to learn about the run itself.
    clearmsg();
    if (n == nullptr) return out;
    zitem* items[2] = {nullptr, nullptr};
    flattentree(n, items);
    for (zitem* i = items[0]; i != nullptr; i = i->next) {
      if (i->type == ITEM_LINE) out.push_back(asline(i)->typecode);
      if (i == items[1]) break;
    }
    return out;
  }
  zcounterparams p{};
  int next_ = 100;
};

bool all(const std::vector<int>& v, int code) {
  for (int c : v)
    if (c != code) return false;
  // An empty list gives false, so a section that is missing or holds no lines cannot pass as one
  // whose items have the right type.
  return !v.empty();
}

TEST_F(CounterMake, CartonGivesThePlateSections) {
  carton();
  isavecounterparams_impl(&doc, &p);
  imakecounter_impl(&p, 0, false);
  EXPECT_TRUE(msgok()) << code();
  zitemtree* u1 = sec(":S:U:U1");
  ASSERT_NE(u1, nullptr);
  EXPECT_EQ(u1->firstnum, 15000);
  EXPECT_TRUE(all(codes("WGCREASES"), 100));
  EXPECT_EQ(codes("WGCREASES").size(), 1u);
  EXPECT_TRUE(all(codes("XGCREASES"), 101));
  EXPECT_TRUE(all(codes("CREASEEND"), 102));
  EXPECT_FALSE(codes("PERIF").empty());
  // p.pntw was 0 before the run and both creases have the default pointage 2, so the 2 was written
  // into the caller's set.
  EXPECT_EQ(p.pntw, 2) << "the main pointages come from the design";
  EXPECT_EQ(countertune().extracreases, nullptr) << "the run's lists are let go";
  EXPECT_EQ(sec(":S:U:U1:PERFS"), nullptr) << "no perforations collected: no section";
  clearmsg();

  // The creases alone again: the perimeter stays.
  const size_t perif = codes("PERIF").size();
  // The third argument asks for the creases alone. WGCREASES still holds one item afterwards, so
  // its old content was replaced, not added to.
  imakecounter_impl(&p, 0, true);
  EXPECT_EQ(codes("PERIF").size(), perif);
  EXPECT_EQ(codes("WGCREASES").size(), 1u);
  EXPECT_TRUE(msgok());
}

// Three items lie in the target before the run and each fares differently: type 107 comes back in
// NAME, type 1 in OTHER, and type 104 turns up in neither, since both lists are compared whole.
TEST_F(CounterMake, NamesSurviveAndOldPlatesGo) {
  carton();
  zitemtree* target = sec(":S:U");
  additemnode(&doc, line(100, 5, 5, 20, 5, 107), target, nullptr);
  additemnode(&doc, line(200, 5, 9, 20, 9, 104), target, nullptr);
  additemnode(&doc, line(300, 5, 7, 20, 7, 1), target, nullptr);
  imakecounter_impl(&p, 0, false);
  EXPECT_EQ(codes("NAME"), std::vector<int>{107});
  EXPECT_EQ(codes("OTHER"), std::vector<int>{1});
  // No target section: nothing made, the lookup's message.
  imakecounter_impl(&p, 3, false);
  EXPECT_FALSE(msgok());
  clearmsg();
}

TEST_F(CounterMake, ReverseCreasesByTheirMode) {
  carton();
  // This rule runs with the grain like the crease at y 30, so a WGCREASES count of 2 would mean
  // that it had been taken for a plain crease.
  rule(10, 40, 40, 40, 8);
  p.rsins = 2;
  imakecounter_impl(&p, 0, false);
  EXPECT_TRUE(codes("MILL").empty()) << "treated as a cut";
  p.rsins = 0;
  imakecounter_impl(&p, 0, false);
  EXPECT_TRUE(all(codes("MILL"), 110));
  EXPECT_EQ(codes("WGCREASES").size(), 1u) << "reverse creases get no grain channel";
}

TEST_F(CounterMake, HalfCreasesGiveEmbossingPockets) {
  carton();
  // The four half creases close a rectangle 20 by 15 inside the upper panel, so its milled outline
  // has at least one piece for each side.
  rule(60, 35, 80, 35, 16);
  rule(80, 35, 80, 50, 16);
  rule(80, 50, 60, 50, 16);
  rule(60, 50, 60, 35, 16);
  p.embrw = 1;
  imakecounter_impl(&p, 0, false);
  EXPECT_TRUE(msgok()) << code();
  const std::vector<int> mill = codes("MILL");
  EXPECT_TRUE(all(mill, 110));
  EXPECT_GE(mill.size(), 4u);
}

TEST_F(CounterMake, BadInputGivesThePlateOrNothing) {
  carton();
  rule(10, 10, 10, 10, 2);        // zero length
  rule(20, 10, 20, 50, 2, 300);   // pointage out of range
  std::strcpy(p.phws, "/nonexistent/HOLES.QRD");
  rule(30, 40, 31, 40, 171);      // a small hole mark
  rule(31, 40, 31, 41, 171);
  rule(31, 41, 30, 41, 171);
  rule(30, 41, 30, 40, 171);
  imakecounter_impl(&p, 0, false);
  EXPECT_TRUE(msgok()) << code();
  EXPECT_EQ(sec(":S:U:U1:CPH"), nullptr) << "no hole design: no pick-up holes";
  const zcountertune& t = countertune();
  EXPECT_TRUE(t.holemarks == nullptr && t.holetree == nullptr && t.gapperfs == nullptr && t.perfs == nullptr &&
              t.perfs2 == nullptr)
      << "the hole marks and perforation lists are let go";
  clearmsg();
  // An empty parameter set: nothing to offset, the sections still made.
  zcounterparams zero{};
  imakecounter_impl(&zero, 0, false);
  EXPECT_NE(sec(":S:U:U1"), nullptr);
  clearmsg();

  // More hole marks than numbers: nothing placed.
  zitem* marks = nullptr;
  zitem* tail = nullptr;
  // 32768 is one more than a signed 16-bit number can hold. The refusal is for the whole list: the
  // first 32767 marks get no hole either.
  for (int k = 0; k < 32768; ++k) appenditemtail(line(0, 0, 0, 1, 0), &marks, &tail);
  zitem* hole = line(0, 0, 0, 1, 0, 100);
  zitemtree* parent = addsection(doc.rootsection, "H", 500);
  placepickupholes(marks, hole, parent);
  EXPECT_EQ(parent->left, nullptr);
  idelitemlist_impl(&marks);
  // Two marks: a moved copy of the hole each, numbered by the view's step.
  zitem* two = line(0, 5, 5, 6, 5);
  appenditem(&two, line(0, 20, 5, 21, 5));
  view.itemstep = 10;
  placepickupholes(two, hole, parent);
  zitemtree* second = sec(":H:CPH2");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->firstnum, 110);
  EXPECT_EQ(second->header->classcode, 1000);
  // The hole lies on x 0 and the second mark spans x 20 to 21, so 20 puts the copy at the mark's
  // low end, not at its middle 20.5.
  EXPECT_NEAR(second->extent.xmin, 20, 1e-4);
  idelitemlist_impl(&two);
  idelitemlist_impl(&hole);
}

TEST_F(CounterMake, PickUpHoleDesignGivesItsToolingItemsOfItsDrawingClasses) {
  additemnode(&doc, line(100, 0, 0, 10, 0, 100), doc.rootsection, nullptr);
  additemnode(&doc, line(200, 0, 0, 0, 10, 1), doc.rootsection, nullptr);  // a cut: no counter tool
  zitemtree* shown = addsection(doc.rootsection, "Y", 300, 5);
  additemnode(&doc, line(100, 0, 0, 5, 5, 101), shown, nullptr);
  // The item in X has a wanted type but is left out for its section's class 50, while class 5 of Y
  // is accepted. The cut in the root is left out for its type.
  zitemtree* other = addsection(doc.rootsection, "X", 400, 50);
  additemnode(&doc, line(100, 0, 0, 5, -5, 100), other, nullptr);
  const std::string file = ::testing::TempDir() + "pickup_" + std::to_string(::getpid()) + ".QRD";
  ASSERT_EQ(savedesignfile(&doc, file.c_str(), 0), 1);
  setcurdoc(&doc);
  zitem* hole = loadpickuphole(file.c_str());
  std::remove(file.c_str());
  std::vector<int> codes;
  for (const zitem* i = hole; i != nullptr; i = i->next) codes.push_back(asline(i)->typecode);
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, (std::vector<int>{100, 101}));
  idelitemlist_impl(&hole);
  clearmsg();
}

TEST_F(CounterMake, ReverseChannelOutlines) {
  zcountertune& t = countertune();
  t = zcountertune{};
  t.rscwid = 3;
  t.rsshld = 2;
  t.rssetb = 1;
  t.rswid = 0.5f;
  zitem* reverse = line(0, 0, 0, 30, 0, 8);
  // Counts the closed outlines and adds up their areas. The next section is noted and the link cut
  // before each clean-up, so that freeing one section cannot touch the rest of the chain.
  auto loops = [](zitem* list) {
    int n = 0;
    float area = 0;
    for (zholesec* r = listtoloops(list); r != nullptr;) {
      ++n;
      area += calcchainarea(r->items);
      zholesec* next = r->next;
      r->next = nullptr;
      CleanUpHoleSecStruct_impl(&r);
      r = next;
    }
    return std::pair<int, float>(n, area);
  };
  t.rsins = 0;
  const auto one = loops(makereversechannel(reverse));
  EXPECT_EQ(one.first, 1);
  // 28 long and 3 wide, the ends narrowed to 2 over the set-back.
  EXPECT_NEAR(one.second, 28 * 3 - 0 + 0, 1.0f);
  // The insert splits the channel lengthwise and takes its width of 0.5 along all 28: about 84
  // becomes about 70, shared by two outlines.
  t.rsins = 1;
  const auto two = loops(makereversechannel(reverse));
  EXPECT_EQ(two.first, 2) << "one outline on each side of the insert";
  EXPECT_NEAR(two.second, one.second - 28 * 0.5f, 0.6f);
  // 1.9 is less than 2 x 1.0, so nothing would remain between the set-backs.
  zitem* shortone = line(0, 0, 0, 1.9f, 0, 8);
  EXPECT_EQ(makereversechannel(shortone), nullptr) << "shorter than twice the set-back";
  ideleteitem_impl(&reverse);
  ideleteitem_impl(&shortone);
}

TEST_F(CounterMake, GrainSplitTypesCopies) {
  zitem* list = line(0, 0, 0, 10, 0, 2);
  appenditem(&list, line(0, 0, 10, 0, 2));
  // false asks for the creases with the grain, true for those across; 0.26 is the tolerance in
  // radians, about 15 degrees. The results are copies with a new type, so list keeps its own items
  // and is freed separately.
  zitem* wg = splitbygrain(&doc, false, 0.26f, list);
  zitem* xg = splitbygrain(&doc, true, 0.26f, list);
  ASSERT_NE(wg, nullptr);
  ASSERT_NE(xg, nullptr);
  EXPECT_EQ(asline(wg)->typecode, 100);
  EXPECT_EQ(asline(wg)->geom.endx, 10);
  EXPECT_EQ(asline(xg)->typecode, 101);
  EXPECT_EQ(wg->next, nullptr);
  for (zitem** l : {&list, &wg, &xg}) idelitemlist_impl(l);
}

TEST_F(CounterMake, RandomCreaseSets) {
  const int searches = livesearchstates();
  std::mt19937 rng(103);
  std::uniform_real_distribution<float> u(1, 99);
  for (int round = 0; round < 8; ++round) {
    // The design is not emptied between rounds: the carton is drawn over itself again and the
    // creases pile up, 12 rules a round and 96 after the eighth.
    carton();
    for (int k = 0; k < 6; ++k) {
      const float a = u(rng), b = u(rng) * 0.6f;
      if (k % 2 == 0) rule(a, b, a, std::min(59.0f, b + 10), 2);
      else rule(std::max(1.0f, a - 20), b, a, b, k == 5 ? 8 : 2, static_cast<int16_t>(1 + rng() % 3));
    }
    imakecounter_impl(&p, 0, false);
    EXPECT_NE(sec(":S:U:U1"), nullptr);
    clearmsg();
  }
  EXPECT_EQ(livesearchstates(), searches) << "every search ended";
  EXPECT_EQ(pooledoffsetpoints(), 0);
  EXPECT_EQ(pooledcounterruns(), 0);
  EXPECT_EQ(countertune().extracreases, nullptr);
}

}  // namespace
