// The filters and the outline tree of the conversion to 3D: overlay item
// numbers, cut ends pulled onto fold ends, large arcs given straight ends
// and full circles halved.
#include "core/fold/outlinetree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "../cmds/cmdfixture.h"
#include "core/geom/itemends.h"
#include "core/geom/primitives.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/itemlist.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"

namespace {

constexpr float kPi = 3.14159265f;

// An arc about the origin from angle a over the sweep.
zlineitem* arcitem(float radius, float a, float sweep, int16_t code = 1) {
  zlineitem* l = newlinexy(radius * std::cos(a), radius * std::sin(a), radius * std::cos(a + sweep),
                           radius * std::sin(a + sweep));
  l->typecode = code;
  l->geom.radius = radius;
  l->geom.centrex = 0.0f;
  l->geom.centrey = 0.0f;
  l->geom.sweep = sweep;
  l->geom.length = radius * std::fabs(sweep);
  return l;
}

std::vector<std::pair<int, int>> itemranges(const zseldata& f) {
  std::vector<std::pair<int, int>> out;
  for (const zselblock* b = f.blocks; b != nullptr; b = b->nextblock)
    if (b->kind == SELK_ITEMS)
      for (const zselblock* r = b; r != nullptr; r = r->nextrange) out.push_back({r->u.i.rangefrom, r->u.i.rangeto});
  return out;
}

class OutlineTree : public CmdTest {
 protected:
  void TearDown() override {
    if (tree_ != nullptr) ideletetree_impl(&tree_);
    CmdTest::TearDown();
  }
  void draw(std::initializer_list<const char*> lines) {
    for (const char* l : lines) ASSERT_EQ(run(l), "      ") << l;
  }
  std::vector<const zlineitem*> build() {
    if (tree_ != nullptr) ideletetree_impl(&tree_);
    tree_ = makeoutlinetree(&doc_, doc_.rootsection);
    std::vector<const zlineitem*> out;
    if (tree_ == nullptr) return out;
    zitem* list = nullptr;
    gettreeitems(tree_, &list);
    for (zitem* i = list; i != nullptr; i = i->next)
      if (i->type == ITEM_LINE) out.push_back(asline(i));
    return out;
  }
  static const zlineitem* withrule(const std::vector<const zlineitem*>& v, int code, float length) {
    for (const zlineitem* l : v)
      if (l->typecode == code && std::fabs(l->geom.length - length) < 0.05f) return l;
    return nullptr;
  }
  zitemtree* tree_ = nullptr;
};

TEST_F(OutlineTree, OverlayNumbersOfTheVariableBecomeItemRanges) {
  const std::string longentry = "0.3" + std::string(128, '0') + "9..";
  struct Case {
    const char* text;
    std::vector<std::pair<int, int>> ranges;
  };
  const Case cases[] = {
      {"0.1,0.2", {{10, 10}, {20, 20}}},
      {"0.1 0.3..0.5", {{10, 10}, {30, 50}}},
      {"1..", {{100, kSelOpenEnd}}},
      {"..0.2", {{0, 20}}},
      {"x,0.7", {{70, 70}}},
      // Digits a writer padded the number with still read as the number.
      {"0.2000000000000000000000000000000000000000", {{20, 20}}},
      // Only the first 131 characters of an entry count.
      {longentry.c_str(), {{30, 30}}},
  };
  definevarbyname(&doc_, "STATE.");
  for (const Case& c : cases) {
    ASSERT_TRUE(settextvarbyname(&doc_, "STATE.OVSON$", c.text));
    zseldata f{};
    iinitseldata_impl(&f);
    getoverlayfilter(&doc_, 1, &f);
    EXPECT_TRUE(msgok()) << c.text;
    EXPECT_EQ(itemranges(f), c.ranges) << c.text;
    EXPECT_TRUE(seldataallkinds(&f));
    idelseldata_impl(&f);
  }
  // Without a list the print item's overlay decides.
  ASSERT_TRUE(settextvarbyname(&doc_, "STATE.OVSON$", ""));
  zseldata f{};
  iinitseldata_impl(&f);
  getoverlayfilter(&doc_, 1, &f);
  EXPECT_TRUE(msgok());
  EXPECT_TRUE(itemranges(f).empty());
  EXPECT_TRUE(seldataallkinds(&f));
  clearmsg();
  idelseldata_impl(&f);
}

TEST_F(OutlineTree, NothingQualifyingGivesNoTree) {
  EXPECT_TRUE(build().empty());
  EXPECT_EQ(tree_, nullptr);
  draw({"FROM 0,0 TO 10,0 TYPE 7"});
  EXPECT_TRUE(build().empty());
  EXPECT_EQ(tree_, nullptr);
}

TEST_F(OutlineTree, CutEndsNearAFoldEndArePulledOntoIt) {
  draw({"FROM 0,0 TO 0,10 TYPE 2",            // the fold
        "FROM 0.01,0 TO 2.01,0 TYPE 1",       // pulled: its start moves to 0,0
        "FROM 0,10.01 TO 0.9,10.01 TYPE 1",   // too short to move
        "FROM 5,5 TO 9,5 TYPE 7"});           // not a rule of the outline
  std::vector<const zlineitem*> v = build();
  ASSERT_EQ(v.size(), 3u);
  const zlineitem* pulled = withrule(v, 1, 2.01f);
  ASSERT_NE(pulled, nullptr);
  EXPECT_FLOAT_EQ(pulled->geom.startx, 0.0f);
  EXPECT_FLOAT_EQ(pulled->geom.starty, 0.0f);
  EXPECT_FLOAT_EQ(pulled->geom.endx, 2.01f);
  const zlineitem* kept = withrule(v, 1, 0.9f);
  ASSERT_NE(kept, nullptr);
  EXPECT_FLOAT_EQ(kept->geom.starty, 10.01f);
}

TEST_F(OutlineTree, SmallArcsNeverMoveAndTinyItemsGoOnceSomethingMoved) {
  draw({"FROM 0,0 TO 0,10 TYPE 2", "FROM 0.01,0 TO 3,0 TYPE 1", "FROM 20,20 TO 20,20 TYPE 1"});
  // An arc of radius 3 ending 0.01 from the fold's top end.
  zlineitem* arc = arcitem(3.0f, kPi, -kPi * 0.5f);
  arc->geom.centrex = 3.0f;
  arc->geom.centrey = 10.01f;
  arc->geom.startx = 0.0f;
  arc->geom.starty = 10.01f;
  arc->geom.endx = 3.0f;
  arc->geom.endy = 13.01f;
  arc->itemnum = 900;
  additemnode(&doc_, arc, doc_.rootsection, nullptr);
  std::vector<const zlineitem*> v = build();
  ASSERT_EQ(v.size(), 3u);  // the zero-length cut is gone
  const zlineitem* a = nullptr;
  for (const zlineitem* l : v)
    if (l->geom.radius > 0.0f) a = l;
  ASSERT_NE(a, nullptr);
  EXPECT_FLOAT_EQ(a->geom.starty, 10.01f);
}

TEST_F(OutlineTree, GapLinesAreTheSubSectionJoinlinesAboveTheHighestNumber) {
  // A fold, a cut its end pulls, a second cut, and the lines closing the
  // gap between the cuts and running back to where the first one starts.
  zlineitem* foldline = newlinexy(0, 0, 0, 10);
  foldline->typecode = 2;
  zitem* fold = foldline;
  auto cuts = [] {
    zlineitem* a = newlinexy(0.01f, 0, 5, 0);
    zlineitem* b = newlinexy(6.2f, 0, 9, 0);
    a->typecode = b->typecode = 1;
    a->next = b;
    return static_cast<zitem*>(a);
  };
  // Without gaps there is no such sub-section: the numbers are the cuts'.
  zitem* list = cuts();
  tree_ = outlinetreeof(&doc_, &list, fold, nullptr);
  ASSERT_NE(tree_, nullptr);
  EXPECT_EQ(findsubsection(tree_, "JOINLINES"), nullptr);
  const int top = tree_->lastnum;
  EXPECT_EQ(addjoinlines(&doc_, tree_, nullptr), nullptr);
  EXPECT_EQ(tree_->lastnum, top);
  ideletetree_impl(&tree_);

  zlineitem* gap = newlinexy(5, 0, 6.2f, 0);
  gap->typecode = 3;
  zlineitem* back = newlinexy(0.01f, 3, 0.01f, 0);
  back->typecode = 1;
  back->pointage = 7;
  back->bridgeset = 1;
  gap->next = back;
  list = cuts();
  zitem* joins = gap;
  tree_ = outlinetreeof(&doc_, &list, fold, &joins);
  EXPECT_EQ(joins, nullptr);
  ASSERT_NE(tree_, nullptr);
  zitemtree* section = findsubsection(tree_, "JOINLINES");
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(section->firstnum, top + 1);
  EXPECT_EQ(tree_->lastnum, top + 1);
  zitem* items = nullptr;
  gettreeitems(section, &items);
  ASSERT_EQ(countlist(items), 2);
  for (const zitem* i = items; i != nullptr; i = i->next) {
    EXPECT_EQ(asline(i)->typecode, 1);
    EXPECT_EQ(asline(i)->pointage, 2);
    EXPECT_EQ(asline(i)->bridgeset, 0);
  }
  // The line meeting the cut end the fold pulled was pulled with it.
  EXPECT_FLOAT_EQ(asline(items->next)->geom.endx, 0.0f);
  idelitemlist_impl(&fold);
}

TEST(ArcEnds, LargeArcsGetStraightEndsAndFullCirclesAreHalved) {
  // Radius 150, length 40: a 3-long line, an arc, a 3-long line.
  zitem* list = arcitem(150.0f, 0.0f, 40.0f / 150.0f);
  straightenarcends(list);
  ASSERT_NE(list->next, nullptr);
  ASSERT_NE(list->next->next, nullptr);
  EXPECT_EQ(list->next->next->next, nullptr);
  const zgeomline& a = asline(list)->geom;
  const zgeomline& b = asline(list->next)->geom;
  const zgeomline& c = asline(list->next->next)->geom;
  EXPECT_LT(a.radius, 0.0f);
  EXPECT_NEAR(a.length, 3.0f, 0.01f);
  EXPECT_NEAR(b.radius, 150.0f, 0.5f);
  EXPECT_NEAR(b.length, 34.0f, 0.05f);
  EXPECT_LT(c.radius, 0.0f);
  EXPECT_NEAR(c.length, 3.0f, 0.01f);
  EXPECT_FLOAT_EQ(a.endx, b.startx);
  EXPECT_FLOAT_EQ(b.endy, c.starty);
  EXPECT_NEAR(c.endx, 150.0f * std::cos(40.0f / 150.0f), 1e-3f);
  EXPECT_EQ(asline(list->next)->typecode, 1);
  idelitemlist_impl(&list);

  // Length 9 and radius 50 stay whole.
  for (zitem* one : {static_cast<zitem*>(arcitem(150.0f, 0.0f, 9.0f / 150.0f)),
                     static_cast<zitem*>(arcitem(50.0f, 0.0f, 40.0f / 50.0f))}) {
    straightenarcends(one);
    EXPECT_EQ(one->next, nullptr);
    idelitemlist_impl(&one);
  }

  // A full circle of radius 150 is not straightened but halved.
  zitem* circle = arcitem(150.0f, 0.0f, 2.0f * kPi);
  straightenarcends(circle);
  EXPECT_EQ(circle->next, nullptr);
  splitfullcircles(circle);
  ASSERT_NE(circle->next, nullptr);
  EXPECT_EQ(circle->next->next, nullptr);
  EXPECT_NEAR(asline(circle)->geom.endx, -150.0f, 0.01f);
  EXPECT_NEAR(asline(circle->next)->geom.startx, -150.0f, 0.01f);
  EXPECT_NEAR(asline(circle)->geom.sweep, kPi, 1e-5f);
  EXPECT_NEAR(asline(circle->next)->geom.length, 150.0f * kPi, 0.01f);
  idelitemlist_impl(&circle);
}

}  // namespace
