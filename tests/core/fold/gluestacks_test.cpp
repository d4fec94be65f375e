// Glued panels in the overlap list: the stacks holding a panel of a glue
// joint become the first group, which is then ordered from its top panel
// down with the covers following their entries.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/fold/conversion3d.h"
#include "core/fold/foldscene.h"
#include "core/fold/overlappanels.h"
#include "core/fold/stackedfaces.h"
#include "core/mfg/loops.h"
#include "core/model/itemlist.h"
#include "foldfixture.h"

namespace {

class GlueStacks : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three stacks: {0}, {1, 2}, {3}.
    for (int i = 0; i < 4; ++i) {
      zstackface m;
      m.face = &faces_[i];
      m.design = &design_;
      groups_.members.push_back(m);
    }
    groups_.starts = {0, 1, 3, 4};
    groups_.groupcount = 3;
  }
  // Faces a and b glued by a link pair of the design.
  void glue(int a, int b) {
    links_[0].kind = links_[1].kind = 1;
    links_[0].active = links_[1].active = 1;
    links_[0].face = &faces_[a];
    links_[1].face = &faces_[b];
    links_[0].design = links_[1].design = &design_;
    links_[0].partner = &links_[1];
    links_[1].partner = &links_[0];
    links_[0].next = &links_[1];
    design_.links = &links_[0];
  }
  void TearDown() override { design_.links = nullptr; }
  zfoldface faces_[4];
  zfolddesign design_;
  zlinkentry links_[2];
  zstackgroups groups_;
};

TEST_F(GlueStacks, WithoutGlueNothingMoves) {
  void* joints = reinterpret_cast<void*>(1);
  int members = 4;
  EXPECT_EQ(gluestackgroups(nullptr, &design_, &groups_, &members, &joints), 0);
  EXPECT_EQ(joints, nullptr);
  EXPECT_EQ(groups_.starts, (std::vector<int32_t>{0, 1, 3, 4}));
  // An inactive glue link is no joint either.
  glue(0, 3);
  links_[0].active = 0;
  EXPECT_EQ(gluestackgroups(nullptr, &design_, &groups_, &members, &joints), 0);
}

TEST_F(GlueStacks, GluedStacksBecomeTheFirstGroup) {
  glue(3, 2);
  void* joints = nullptr;
  int members = 0;
  ASSERT_EQ(gluestackgroups(nullptr, &design_, &groups_, &members, &joints), 1);
  EXPECT_NE(joints, nullptr);
  EXPECT_EQ(members, 4);
  EXPECT_EQ(groups_.groupcount, 2);
  EXPECT_EQ(groups_.starts, (std::vector<int32_t>{0, 3, 4}));
  const zfoldface* order[] = {&faces_[1], &faces_[2], &faces_[3], &faces_[0]};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(groups_.members[static_cast<size_t>(i)].face, order[i]) << i;
  // The glue group from the top down; entry 3 named entry 0 as its cover.
  zpanelentry entries[4]{};
  entries[0].labelangle = 1;
  entries[1].labelangle = 5;
  entries[2].labelangle = 3;
  entries[3].flapcount = 1;
  entries[3].flaps[0].panel = 0;
  glueoverlaporder(nullptr, &design_, joints, groups_.starts.data(), groups_.groupcount, 4, entries);
  EXPECT_FLOAT_EQ(entries[0].labelangle, 5);
  EXPECT_FLOAT_EQ(entries[1].labelangle, 3);
  EXPECT_FLOAT_EQ(entries[2].labelangle, 1);
  EXPECT_EQ(entries[3].flaps[0].panel, 2);
}

TEST_F(GlueStacks, TheLowerPanelOfAJointIsClippedByTheUpper) {
  // Glued panels folded onto one height cast no votes: the joint decides.
  glue(1, 2);
  void* joints = nullptr;
  int members = 0;
  ASSERT_EQ(gluestackgroups(nullptr, &design_, &groups_, &members, &joints), 1);
  ASSERT_EQ(groups_.starts, (std::vector<int32_t>{0, 2, 3, 4}));
  zpanelentry entries[4]{};
  for (int i = 0; i < 4; ++i) {
    entries[i].face = groups_.members[static_cast<size_t>(i)].face;
    entries[i].design = &design_;
    entries[i].labelangle = 2;
  }
  entries[0].outline = foldtest::outline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  entries[1].outline = foldtest::outline({{0, 0}, {20, 0}, {20, 10}, {0, 10}});
  // Panel 3 lies over panel 2 as well, but is no part of the joint.
  entries[3].outline = foldtest::outline({{10, 0}, {20, 0}, {20, 10}, {10, 10}});
  for (zpanelentry& e : entries)
    if (e.outline != nullptr) e.visible = icopyitemlist_impl(e.outline, nullptr);
  glueoverlaporder(nullptr, &design_, joints, groups_.starts.data(), groups_.groupcount, 4, entries);
  ASSERT_EQ(entries[0].face, &faces_[1]);
  EXPECT_EQ(entries[0].flapcount, 0);
  EXPECT_NEAR(std::fabs(calcchainarea(entries[0].visible)), 100.0f, 0.5f);
  ASSERT_EQ(entries[1].flapcount, 1);  // once, though both links name the joint
  EXPECT_EQ(entries[1].flaps[0].panel, 0);
  EXPECT_NEAR(std::fabs(calcchainarea(entries[1].visible)), 100.0f, 0.5f);
  EXPECT_NEAR(std::fabs(calcchainarea(entries[3].visible)), 100.0f, 0.5f);
  // A joint the votes already settled is left as they left it.
  idelitemlist_impl(&entries[1].visible);
  entries[1].visible = icopyitemlist_impl(entries[1].outline, nullptr);
  ASSERT_EQ(gluestackgroups(nullptr, &design_, &groups_, &members, &joints), 1);
  glueoverlaporder(nullptr, &design_, joints, groups_.starts.data(), groups_.groupcount, 4, entries);
  EXPECT_NEAR(std::fabs(calcchainarea(entries[1].visible)), 200.0f, 0.5f);
  for (zpanelentry& e : entries) {
    idelitemlist_impl(&e.outline);
    idelitemlist_impl(&e.visible);
  }
}

}  // namespace
