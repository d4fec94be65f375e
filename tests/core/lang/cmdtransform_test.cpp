// The transform a command states: scale, mirror, rotation, pivot and move,
// their order and their conflicts.
#include "core/lang/cmdtransform.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/geom/primitives.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "langtestutil.h"
#include "loadeddoc.h"

namespace {

// Parsed keywords pile up in global state, so it's cleared before and after each test, and again
// within a test that builds several commands.
class CmdTransform : public LoadedDocTest {
 protected:
  void SetUp() override {
    LoadedDocTest::SetUp();
    clearcmdstate();
  }
  void TearDown() override {
    clearcmdstate();
    LoadedDocTest::TearDown();
  }
  static void key(int k, std::initializer_list<float> values) {
    for (float v : values) pushcmdvalue(v);
    closekeyword(k);
  }
  // m11 and m12 make x, m21 and m22 make y, and tx and ty are added last, so the shift itself is
  // neither rotated nor scaled.
  static zcoord_tag map(const ztransform_tag& t, float x, float y) {
    return {t.tx + t.m11 * x + t.m12 * y, t.ty + t.m21 * x + t.m22 * y};
  }
  void expectmaps(const ztransform_tag& t, zcoord_tag p, zcoord_tag want) {
    const zcoord_tag got = map(t, p.x, p.y);
    EXPECT_NEAR(got.x, want.x, 1e-4);
    EXPECT_NEAR(got.y, want.y, 1e-4);
  }
  // t starts as all zeros, so each 1 on its diagonal comes from buildcmdtransform. The move and
  // the pivot are kept in members for tests that look at them.
  ztransform_tag build() {
    ztransform_tag t{};
    zcoord_tag from{}, pivot{}, move{}, position{};
    buildcmdtransform(&from, &t, &pivot, &move, &position);
    move_ = move;
    pivot_ = pivot;
    return t;
  }
  zcoord_tag move_{};
  zcoord_tag pivot_{};
};

TEST_F(CmdTransform, NoKeywordIsTheIdentity) {
  const ztransform_tag t = build();
  EXPECT_TRUE(msgok());
  EXPECT_EQ(t.m11, 1.0f);
  EXPECT_EQ(t.m12, 0.0f);
  EXPECT_EQ(t.m22, 1.0f);
  EXPECT_EQ(t.tx, 0.0f);
  EXPECT_EQ(move_.x, 0.0f);
  EXPECT_EQ(pivot_.y, 0.0f);
}

// Each keyword that places on its own, given alone beside the values of a
// command that takes no placement, must be read: the result moves away from
// the untouched defaults or a message tells what is missing.
TEST_F(CmdTransform, EachPlacementKeywordAloneIsRead) {
  const struct {
    int k;
    std::initializer_list<float> values;
  } cases[] = {{KEY_STRETCH, {2, 3}}, {KEY_SCALE, {2}},    {KEY_NEGATE, {1}},   {KEY_ABOUTLINE, {7}},
               {KEY_ABOUT, {1, 1}},   {KEY_FROM, {2, 3}},  {KEY_BY, {2, 3}},    {KEY_POSITION, {5, 6}},
               {KEY_ROTATE, {90}},    {KEY_TOLINE, {7}},   {KEY_BYANGLE, {45}}, {KEY_BYX, {3}},
               {KEY_BYY, {4}}};
  // A message counts as touched too: FROM alone, for one, is answered with UIKPOS.
  auto untouched = [](const ztransform_tag& t, std::initializer_list<zcoord_tag> points) {
    bool zero = true;
    for (const zcoord_tag& p : points) zero = zero && p.x == 0.0f && p.y == 0.0f;
    return zero && msgok() && t.tx == 0.0f && t.ty == 0.0f && t.m11 == 1.0f && t.m12 == 0.0f &&
           t.m21 == 0.0f && t.m22 == 1.0f;
  };
  for (const auto& c : cases) {
    clearmsg();
    clearcmdstate();
    key(kFreeValuesKey, {1, 2});
    zcoord_tag from{}, pivot{}, move{}, position{};
    ztransform_tag t{};
    buildcmdtransform(&from, &t, &pivot, &move, &position);
    // The baseline: free values alone change nothing. The keyword is then added to the same
    // command, so a difference after that is due to it.
    ASSERT_TRUE(untouched(t, {from, pivot, move, position})) << msgcode();
    key(c.k, c.values);
    buildcmdtransform(&from, &t, &pivot, &move, &position);
    EXPECT_FALSE(untouched(t, {from, pivot, move, position})) << "keyword " << c.k;
  }
  clearmsg();
}

TEST_F(CmdTransform, NegativeScaleIsAHalfTurnAboutThePivot) {
  key(KEY_SCALE, {-1});
  key(KEY_ABOUT, {1, 1});
  // (3, 2) lies (2, 1) from the pivot (1, 1); the factor -1 turns that to (-2, -1), giving (-1,
  // 0).
  expectmaps(build(), {3, 2}, {-1, 0});
}

TEST_F(CmdTransform, RotationAndMirrorInTheOrderWritten) {
  key(KEY_ROTATE, {90});
  key(KEY_NEGATE, {1});
  // (1, 0) turns to (0, 1), whose x of 0 the mirror leaves alone. The other way round, (1, 0) is
  // mirrored to (-1, 0) and then turns to (0, -1).
  expectmaps(build(), {1, 0}, {0, 1});  // rotated, then mirrored in x
  clearcmdstate();
  key(KEY_NEGATE, {1});
  key(KEY_ROTATE, {90});
  expectmaps(build(), {1, 0}, {0, -1});  // mirrored, then rotated
}

TEST_F(CmdTransform, MovesByAngle) {
  // At 90 degrees no y follows from an x of 5, as the tangent has no finite value. From a y of 10,
  // below, x follows as 0, so that pair works. An angle with no distance at all is UIDMIS.
  key(KEY_BYANGLE, {90});
  key(KEY_BYX, {5});
  build();
  EXPECT_EQ(msgcode(), "UIDIVZ");
  clearmsg();
  clearcmdstate();
  key(KEY_BYANGLE, {90});
  key(KEY_BYY, {10});
  const ztransform_tag t = build();
  EXPECT_TRUE(msgok());
  EXPECT_NEAR(move_.x, 0.0f, 1e-5);
  EXPECT_FLOAT_EQ(move_.y, 10.0f);
  expectmaps(t, {1, 1}, {1, 11});
  clearcmdstate();
  key(KEY_BYANGLE, {30});
  build();
  EXPECT_EQ(msgcode(), "UIDMIS");
}

TEST_F(CmdTransform, ConflictingPointKeywords) {
  key(KEY_ABOUT, {1, 1});
  key(KEY_FROM, {0, 0});
  build();
  EXPECT_EQ(msgcode(), "UIKABO");
  EXPECT_EQ(cmdtext().rfind("ABO", 0), 0u) << cmdtext();
  clearmsg();
  clearcmdstate();
  // FROM alone has no target to move to and is refused.
  key(KEY_FROM, {2, 3});
  build();
  EXPECT_EQ(msgcode(), "UIKPOS");
}

TEST_F(CmdTransform, FromLandsOnThePosition) {
  key(KEY_SCALE, {2.5});
  key(KEY_ROTATE, {33});
  key(KEY_FROM, {4, -7});
  key(KEY_POSITION, {10, 20});
  ztransform_tag t{};
  getcmdtransform(&t);
  ASSERT_TRUE(msgok());
  // Scaling and turning take (4, -7) elsewhere, so the shift has to allow for both to bring that
  // point to (10, 20).
  expectmaps(t, {4, -7}, {10, 20});
}

TEST_F(CmdTransform, MirrorAcrossAnItemLine) {
  zitem* root = newsectionitem();
  std::memset(assection(root)->name, ' ', 10);
  doc_.rootsection = makeitemnode(&doc_, &root);
  initenviron(&doc_, doc_.rootsection, &doc_.workenv);
  zlineitem* across = newlinexy(0, 5, 10, 5);
  across->itemnum = 100;
  additemnode(&doc_, across, doc_.rootsection, nullptr);
  zlineitem* up = newlinexy(4, 0, 4, 10);
  up->itemnum = 200;
  additemnode(&doc_, up, doc_.rootsection, nullptr);
  zview_tag view{};
  iinitview_impl(&view);
  icopyenviron_impl(&doc_.workenv, &view.workenv);
  setcurview(&view);
  // Reference 1 is item 100, the line y = 5, and takes (3, 8) to (3, 2). Reference 2 is item 200,
  // the line x = 4, and takes it to (5, 8).
  for (const auto& c : {std::pair<float, zcoord_tag>{1, {3, 2}}, {2, {5, 8}}}) {
    clearcmdstate();
    pushcmdvalue(c.first);
    // The empty text names no section, so the item is sought in the view's working section, here
    // the root.
    pushcmdtext("", 0);
    closekeyword(KEY_ABOUTLINE);
    const ztransform_tag t = build();
    ASSERT_TRUE(msgok()) << msgcode();
    expectmaps(t, {3, 8}, c.second);
  }
  setcurview(nullptr);
  freeview(&view);
}

}  // namespace
