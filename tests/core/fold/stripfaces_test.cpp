#include "core/fold/stripfaces.h"

#include <algorithm>
#include <cmath>

#include "core/fold/facebends.h"
#include "core/geom/primitives.h"
#include "foldfixture.h"

using foldtest::outline;
using foldtest::square;

namespace {

constexpr float kPi = 3.14159265f;

void extentof(const zfoldface* f, float* lo, float* hi) {
  *lo = 1e30f;
  *hi = -1e30f;
  for (const zitem* i = f->outlineitems; i != nullptr; i = i->next) {
    zcoord_tag p{}, q{};
    itemstartpt(i, &p);
    itemendpt(i, &q);
    *lo = std::min({*lo, p.y, q.y});
    *hi = std::max({*hi, p.y, q.y});
  }
}

}  // namespace

// A bent face 10 wide between two folds w apart, with a flat face on
// either side; caliper 1, so one pitch is 1.4.
class StripFacesTest : public FoldDocTest {
 protected:
  zfolddesign* bent(float w, bool reversed = false) {
    zitem* middle = reversed ? outline({{0, 0}, {0, w}, {10, w}, {10, 0}})
                             : outline({{0, 0}, {10, 0}, {10, w}, {0, w}});
    zfolddesign* d = design({square(0, -10, 10), middle, outline({{0, w}, {10, w}, {10, w + 10}, {0, w + 10}})});
    d->reals3[1] = 1.0f;
    below_ = d->facelist;
    face_ = below_->next;
    above_ = face_->next;
    a_ = fold(d, below_, face_, 0, 0, 10, 0, kPi);
    b_ = fold(d, face_, above_, 0, w, 10, w, kPi);
    for (zfold* f : {a_, b_}) {
      f->refpoint[0] = (f->start[0] + f->end[0]) * 0.5f;
      f->refpoint[1] = (f->start[1] + f->end[1]) * 0.5f;
    }
    face_->facebend = newfacebend();
    face_->facebend->bendfold = a_;
    face_->facebend->secondfold = b_;
    record_.face = face_;
    record_.copy = d;
    return d;
  }
  void TearDown() override {
    freestriprecord(&record_);
    FoldDocTest::TearDown();
  }
  zfoldface* below_ = nullptr;
  zfoldface* face_ = nullptr;
  zfoldface* above_ = nullptr;
  zfold* a_ = nullptr;
  zfold* b_ = nullptr;
  zstriprecord record_;
};

TEST_F(StripFacesTest, StripsCoverTheBendInOrder) {
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "clockwise outline" : "counter-clockwise outline");
    freestriprecord(&record_);
    zfolddesign* d = bent(10.0f, reversed);
    ASSERT_TRUE(splitbentface(doc_, &record_));
    const int n = record_.count;
    ASSERT_GE(n, 3);
    EXPECT_EQ(record_.strips.front(), face_);
    EXPECT_EQ(face_->facebend, nullptr);
    EXPECT_NE(record_.setaside, nullptr);
    EXPECT_NEAR(record_.length, 10.0f, 1e-4f);
    // Consecutive strips meet at the cuts, from the first fold to the second.
    float lastlo = 0.0f, lasthi = 0.0f;
    for (int i = 0; i < n; ++i) {
      float lo, hi;
      extentof(record_.strips[i], &lo, &hi);
      EXPECT_NEAR(lo, i == 0 ? 0.0f : lasthi, 1e-4f) << i;
      // The first and last strips are the margin wide.
      if (i == 1) {
        EXPECT_NEAR(lasthi - lastlo, record_.margin, 1e-3f);
      }
      if (i == n - 1) {
        EXPECT_NEAR(hi - lo, record_.margin, 1e-3f);
      }
      lastlo = lo;
      lasthi = hi;
    }
    EXPECT_NEAR(lasthi, 10.0f, 1e-4f);
    // Strip folds join neighbours; the bounding folds take the end strips.
    for (int i = 1; i < n; ++i) {
      const zfold* f = record_.folds[i];
      ASSERT_NE(f, nullptr);
      const bool joins = (f->firstface == record_.strips[i] && f->secondface == record_.strips[i - 1]) ||
                         (f->firstface == record_.strips[i - 1] && f->secondface == record_.strips[i]);
      EXPECT_TRUE(joins) << i;
    }
    EXPECT_EQ(a_->secondface, record_.strips.front());
    EXPECT_EQ(b_->firstface, record_.strips.back());
    // The strip folds follow the first bounding fold in the master list.
    EXPECT_EQ(a_->masterlink, record_.folds[1]);
    countfoldsfaces(d);
    EXPECT_EQ(d->nfaces, 2 + n);
    EXPECT_EQ(d->nfolds, 1 + n);
    EXPECT_TRUE(msgok());
  }
}

TEST_F(StripFacesTest, ShortAndLongBends) {
  // Under three pitches: three strips.
  bent(3.0f);
  ASSERT_TRUE(splitbentface(doc_, &record_));
  EXPECT_EQ(record_.count, 3);
  freestriprecord(&record_);
  // A long bend stops at 30.
  bent(300.0f);
  ASSERT_TRUE(splitbentface(doc_, &record_));
  EXPECT_EQ(record_.count, 30);
  EXPECT_TRUE(msgok());
}

TEST_F(StripFacesTest, FaceOfManyFoldsKeepsThemAll) {
  zfolddesign* d = bent(10.0f);
  // Sixty small folds along the left edge, spread over the bend.
  std::vector<zfold*> extra;
  for (int k = 0; k < 60; ++k) {
    const float y = 0.1f + 9.8f * static_cast<float>(k) / 59.0f;
    zfold* f = fold(d, face_, below_, 0, y, 0, y + 0.05f, kPi);
    f->refpoint[0] = 0;
    f->refpoint[1] = y;
    extra.push_back(f);
  }
  ASSERT_TRUE(splitbentface(doc_, &record_));
  // Every one of them now touches the strip holding it.
  for (zfold* f : extra) {
    const auto it = std::find(record_.strips.begin(), record_.strips.end(), f->firstface);
    ASSERT_NE(it, record_.strips.end());
    float lo, hi;
    extentof(*it, &lo, &hi);
    EXPECT_TRUE(f->refpoint[1] >= lo - 1e-3f && f->refpoint[1] <= hi + 1e-3f) << f->refpoint[1];
  }
  EXPECT_TRUE(msgok());
}

TEST_F(StripFacesTest, FacesThatCannotBeCut) {
  EXPECT_FALSE(splitbentface(doc_, nullptr));
  EXPECT_FALSE(splitbentface(doc_, &record_));
  bent(10.0f);
  // Without a bend surface.
  zfacebend* keep = face_->facebend;
  face_->facebend = nullptr;
  EXPECT_FALSE(splitbentface(doc_, &record_));
  face_->facebend = keep;
  // A zero-length bend.
  b_->refpoint[1] = 0.0f;
  EXPECT_FALSE(splitbentface(doc_, &record_));
  EXPECT_EQ(face_->facebend, keep);
  // A face 1 deep whose second fold lies 10 off: no cut crosses it, and
  // it keeps its bend surface.
  freestriprecord(&record_);
  zfolddesign* d = bent(1.0f);
  b_->refpoint[1] = 10.0f;
  EXPECT_FALSE(splitbentface(doc_, &record_));
  EXPECT_NE(face_->facebend, nullptr);
  EXPECT_EQ(record_.setaside, nullptr);
  EXPECT_TRUE(record_.strips.empty());
  countfoldsfaces(d);
  EXPECT_EQ(d->nfaces, 3);
  EXPECT_TRUE(msgok());
}
