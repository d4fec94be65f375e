// The crease profiles the fold model draws read the design's board and the
// fold they are drawn at.
#include <gtest/gtest.h>

#include "core/fold/creaseprofile.h"
#include "core/fold/foldscene.h"
#include "core/fold/output3d.h"
#include "core/fold/surfaces3d.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "foldfixture.h"

namespace {

constexpr float kPi = 3.14159265f;

struct BoardFold {
  BoardFold() {
    design.reals3[1] = 1.0f;
    design.depthswitch = 1;
    design.depthvalue = 0.2f;
  }
  ~BoardFold() { idelitemlist_impl(&fold.items); }
  void rule(int16_t code) {
    idelitemlist_impl(&fold.items);
    zlineitem* l = newlinexy(0, 0, 0, 10);
    l->typecode = code;
    fold.items = l;
  }
  zfolddesign design;
  zfold fold;
};

TEST(SurfaceProfiles, RadiusBendTakesTheDesignsDepthAndTheFoldsRule) {
  BoardFold b;
  zcreaseprofile plain{}, p108{}, p109{};
  ASSERT_TRUE(layercreaseprofile(&b.design, kPi, &plain));
  b.rule(108);
  ASSERT_TRUE(layercreaseprofile(&b.design, kPi, &p108, &b.fold));
  b.rule(109);
  ASSERT_TRUE(layercreaseprofile(&b.design, kPi, &p109, &b.fold));
  // The design's depth setting of 0.2, on the side its rule puts it.
  EXPECT_NEAR(plain.y[0], 0.3f, 1e-5f);
  EXPECT_NEAR(p108.y[0], 0.3f, 1e-5f);
  EXPECT_NEAR(p108.y[11], -0.5f, 1e-5f);
  EXPECT_NEAR(p109.y[0], 0.5f, 1e-5f);
  EXPECT_NEAR(p109.y[11], -0.3f, 1e-5f);
  // The fold's bend factor widens the bend.
  b.fold.bendfactor = 0.5f;
  zcreaseprofile wide{};
  ASSERT_TRUE(layercreaseprofile(&b.design, kPi, &wide, &b.fold));
  EXPECT_NEAR(wide.x[5], -kPi, 1e-4f);
}

TEST(SurfaceProfiles, SpecialCreaseShiftsByTheFoldAndReachesOutWhileExporting) {
  BoardFold b;
  b.design.reals3[2] = 0.1f;
  b.rule(206);
  zcreaseprofile none{}, folded{}, typefive{}, exported{};
  ASSERT_TRUE(specialcreaseprofile(&b.design, 1.5f, &none));
  ASSERT_TRUE(specialcreaseprofile(&b.design, 1.5f, &folded, &b.fold));
  b.fold.foldkind = 5;
  ASSERT_TRUE(specialcreaseprofile(&b.design, 1.5f, &typefive, &b.fold));
  // A fold moves the fold line by the inside loss; a crease of type 5 not.
  EXPECT_GT(std::fabs(folded.x[11] - none.x[11]), 1e-4f);
  EXPECT_FLOAT_EQ(typefive.x[11], none.x[11]);
  EXPECT_FLOAT_EQ(folded.x[5], none.x[5]);
  // The side a set angle pushes to follows the face the profile is for.
  b.fold.foldkind = 0;
  b.fold.angle2 = 0.4f;
  zfoldface first, second;
  b.fold.firstface = &first;
  b.fold.secondface = &second;
  zcreaseprofile a{}, c{};
  ASSERT_TRUE(specialcreaseprofile(&b.design, 1.5f, &a, &b.fold, &first));
  ASSERT_TRUE(specialcreaseprofile(&b.design, 1.5f, &c, &b.fold, &second));
  EXPECT_GT(std::hypot(a.x[11] - c.x[11], a.y[11] - c.y[11]), 0.1f);
  b.fold.firstface = b.fold.secondface = nullptr;
  vrmloutputmode = 2;
  ASSERT_TRUE(specialcreaseprofile(&b.design, 1.5f, &exported));
  vrmloutputmode = 0;
  EXPECT_GT(std::hypot(exported.x[0] - none.x[0], exported.y[0] - none.y[0]), 0.1f);
  EXPECT_FLOAT_EQ(exported.x[5], none.x[5]);
}

}  // namespace
