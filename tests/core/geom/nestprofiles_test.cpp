// Vertical gaps between two shapes for nesting, with the clearances of the
// rule types that meet, and chains cut and unfolded for measuring.
#include <gtest/gtest.h>

#include <cmath>

#include "chainitems.h"
#include "core/geom/nestprofiles.h"
#include "core/geom/points.h"
#include "core/model/doc.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"

namespace {

using chaintest::Chain;

class NestProfiles : public ::testing::Test {
 protected:
  void SetUp() override { initdoc(&doc); }
  void TearDown() override {
    for (zitemtree*& t : trees) ideletetree_impl(&t);
    freedoc(&doc);
  }
  // A free tree of the items.
  zitemtree* tree(std::initializer_list<zitem*> items) {
    zitem* head = nullptr;
    zitem* tail = nullptr;
    for (zitem* i : items) appenditemtail(i, &head, &tail);
    zitemtree* t = nullptr;
    treeadditems(&doc, head, 0, &t);
    trees.push_back(t);
    return t;
  }
  void spacing(float c) {
    doc.rulespacing = new zrulespacing{};
    doc.rulespacing->spacing[1][1] = c;
  }
  zdoc_tag doc{};
  std::vector<zitemtree*> trees;
};

TEST_F(NestProfiles, SideBySideTheBoxesDecide) {
  zitemtree* a = tree({chaintest::line(0, 0, 10, 4)});
  zitemtree* b = tree({chaintest::line(20, 5, 30, 10)});
  EXPECT_FLOAT_EQ(profileverticalgap(&doc, a, b, false), 5.0f);
  EXPECT_FLOAT_EQ(profileverticalgap(&doc, a, b, true), 5.0f - 25.4f);
}

TEST_F(NestProfiles, LineAboveALineAndItsClearance) {
  zitemtree* a = tree({chaintest::line(0, 4, 10, 4)});
  zitemtree* b = tree({chaintest::line(0, 10, 10, 10)});
  EXPECT_FLOAT_EQ(profileverticalgap(&doc, a, b, false), 6.0f);
  // A document without its spacing table keeps no clearance; without a
  // document the default one applies.
  EXPECT_FLOAT_EQ(profileverticalgap(&doc, a, b, true), 6.0f);
  EXPECT_FLOAT_EQ(profileverticalgap(nullptr, a, b, true), 6.0f - 25.4f);
  spacing(1.5f);
  EXPECT_FLOAT_EQ(profileverticalgap(&doc, a, b, true), 4.5f);
}

TEST_F(NestProfiles, AWideTableSpacingStillLetsTheNextPairBeMeasured) {
  // Once a pair has used the table's 40, the quick test of the next pair
  // uses it too: the lower line of B comes 20 - 40 down, not skipped.
  spacing(40.0f);
  zitemtree* a = tree({chaintest::line(0, 0, 10, 0)});
  zitemtree* b = tree({chaintest::line(0, 30, 4, 30), chaintest::line(5, 20, 10, 20)});
  EXPECT_FLOAT_EQ(profileverticalgap(&doc, a, b, true), -20.0f);
}

TEST_F(NestProfiles, SlopedParallelsLoseMoreClearanceUpToSlopeTwo) {
  spacing(1.0f);
  const struct {
    float slope;
    float factor;
  } cases[] = {{1.0f, std::sqrt(2.0f)}, {3.0f, std::sqrt(5.0f)}};
  for (const auto& c : cases) {
    zitemtree* a = tree({chaintest::line(0, 0, 10, 10 * c.slope)});
    zitemtree* b = tree({chaintest::line(0, 5, 10, 5 + 10 * c.slope)});
    EXPECT_NEAR(profileverticalgap(&doc, a, b, true), 5.0f - c.factor, 1e-4f) << c.slope;
  }
}

TEST_F(NestProfiles, ArcBelowALineMeetsItWhereTheTangentIsParallel) {
  // The upper half of a circle of radius 3 about (5, 0), run left to right.
  zitemtree* a = tree({chaintest::arc(5, 0, 3, PI_F, -PI_F)});
  zitemtree* b = tree({chaintest::line(0, 10, 10, 10)});
  EXPECT_NEAR(profileverticalgap(&doc, a, b, false), 7.0f, 1e-4f);
}

TEST(ChainTrim, ItemsWhollyAtAnEndGoAndTheRestIsCut) {
  Chain c;
  c.line(0, 0, 0, 5);     // lies at x0: removed
  c.line(0, 5, 10, 5);
  c.line(10, 5, 20, 8);
  trimchaintox(&c.head, 0, 15);
  ASSERT_EQ(countlist(c.head), 2);
  EXPECT_EQ(chaintest::startof(c.head).x, 0.0f);
  EXPECT_EQ(chaintest::startof(c.head).y, 5.0f);
  zitem* last = c.head->next;
  EXPECT_FLOAT_EQ(chaintest::endof(last).x, 15.0f);
  EXPECT_FLOAT_EQ(chaintest::endof(last).y, 8.0f);
}

TEST(ChainTrim, AChainWhollyAtTheStartBecomesEmpty) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  appenditemtail(chaintest::line(0, 0, 0, 5), &head, &tail);
  appenditemtail(chaintest::line(0, 5, 0, 9), &head, &tail);
  trimchaintox(&head, 0, 10);
  EXPECT_EQ(head, nullptr);
  chainprofile(&head, true, 0, 10);
  EXPECT_EQ(head, nullptr);
}

TEST(ChainProfile, ARunThatFoldsBackOverAnEarlierItemIsCutAtIt) {
  // Left along the bottom, up, right to x 5, then back left: the run above
  // the bottom item is replaced by a straight drop onto it at x 5.
  Chain c;
  c.path({{10, 0}, {0, 0}, {0, 5}, {5, 5}, {3, 8}});
  chainprofile(&c.head, false, 0, 0);
  const zcoord_tag expected[] = {{10, 0}, {5, 0}, {5, 5}, {3, 8}};
  ASSERT_EQ(countlist(c.head), 3);
  int k = 0;
  for (zitem* i = c.head; i != nullptr; i = i->next, ++k) {
    EXPECT_NEAR(chaintest::startof(i).x, expected[k].x, 1e-4f) << k;
    EXPECT_NEAR(chaintest::startof(i).y, expected[k].y, 1e-4f) << k;
    EXPECT_NEAR(chaintest::endof(i).x, expected[k + 1].x, 1e-4f) << k;
    EXPECT_NEAR(chaintest::endof(i).y, expected[k + 1].y, 1e-4f) << k;
  }
}

TEST(ChainProfile, ARunFromTheFirstItemOverALaterReturnIsCut) {
  // The walk starts as if coming leftward, so a chain that sets off to the
  // right and later returns below its first item's end drops onto the
  // return there; the overhang beyond x 5 goes.
  Chain c;
  c.path({{0, 0}, {5, 0}, {10, 0}, {10, -5}, {2, -5}});
  chainprofile(&c.head, false, 0, 0);
  const zcoord_tag expected[] = {{0, 0}, {5, 0}, {5, -5}, {2, -5}};
  ASSERT_EQ(countlist(c.head), 3);
  int k = 0;
  for (zitem* i = c.head; i != nullptr; i = i->next, ++k) {
    EXPECT_NEAR(chaintest::startof(i).x, expected[k].x, 1e-4f) << k;
    EXPECT_NEAR(chaintest::startof(i).y, expected[k].y, 1e-4f) << k;
    EXPECT_NEAR(chaintest::endof(i).x, expected[k + 1].x, 1e-4f) << k;
    EXPECT_NEAR(chaintest::endof(i).y, expected[k + 1].y, 1e-4f) << k;
  }
}

}  // namespace
