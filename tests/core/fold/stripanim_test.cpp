#include "core/fold/stripanim.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/fold/foldchanges.h"
#include "core/fold/stripexport.h"
#include "core/fold/stripfaces.h"
#include "foldfixture.h"

using foldtest::square;

namespace {

constexpr float kPi = 3.14159265f;

int entries(const z3dchange* r) {
  int n = 0;
  for (const z3dchangefold* e = r->folds; e != nullptr; e = e->next) ++n;
  return n;
}

}  // namespace

// A master M whose second face bends, and its copy D cut into three
// strips: D's hinge at M's hinge's place and two strip folds far off.
class StripAnimTest : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    m_ = design({square(0, 0, 10), square(10, 0, 10)});
    hinge_ = fold(m_, m_->facelist, m_->facelist->next, 10, 0, 10, 10, 2.0f);
    hinge_->refpoint[0] = 10;
    hinge_->refpoint[1] = 5;
    d_ = design({square(0, 0, 10), square(10, 0, 10)});
    copyhinge_ = fold(d_, d_->facelist, d_->facelist->next, 10, 0, 10, 10, 2.0f);
    copyhinge_->refpoint[0] = 10;
    copyhinge_->refpoint[1] = 5;
    for (int i = 1; i < 3; ++i) {
      zfold* f = fold(d_, nullptr, nullptr, 0, 100.0f * i, 10, 100.0f * i, kPi);
      f->refpoint[1] = 100.0f * i;
      strip_.folds.push_back(f);
    }
    strip_.folds.insert(strip_.folds.begin(), nullptr);
    strip_.masterface = m_->facelist->next;
    strip_.master = m_;
    strip_.copy = d_;
    strip_.count = 3;
    strip_.length = 6;
    strip_.margin = 2;
    strip_.pitch = 2;
    source_ = newanimation(doc_, 0);
    map_ = {{m_, d_}};
  }
  void TearDown() override {
    strip_.folds.clear();
    FoldDocTest::TearDown();
  }
  // A frame of the source of the duration, bending M's face to the shape.
  z3dchange* frame(float duration, const float shape[5]) {
    z3dchange* r = newchange();
    r->duration = duration;
    z3dchange** tail = &source_->ahead;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = r;
    ++source_->framecount;
    if (shape != nullptr) addcurvechange(r, m_, m_->facelist->next, shape);
    return r;
  }
  zfolddesign* m_ = nullptr;
  zfolddesign* d_ = nullptr;
  zfold* hinge_ = nullptr;
  zfold* copyhinge_ = nullptr;
  zstriprecord strip_;
  z3danimation* source_ = nullptr;
  zdesignmap map_;
};

TEST_F(StripAnimTest, BendingFramesBecomeSubFrames) {
  const float flat[5] = {0, 0, kPi, kPi, kPi};
  source_->framecount = 1;
  frame(0.1f, flat);
  z3dchange* slow = frame(0.5f, flat);
  addfoldchange(slow, m_, hinge_, 1.0f, 0.0f, 0.0f);
  z3dchangedesign* pose = adddesignchange(slow, m_);
  pose->placement.m[9] = 30;
  frametable(source_)[3].title = strdup("END");
  frametable(source_)[3].scaletofit = 1;
  const int32_t folds = livechangefolds(), designs = livechangedesigns();
  z3danimation* a = copyanimationforstrips(doc_, source_, map_, {strip_});
  ASSERT_NE(a, nullptr);
  // 0.1 s one sub-frame, 0.5 s three.
  std::vector<const z3dchange*> frames;
  for (const z3dchange* r = a->ahead; r != nullptr; r = r->next) frames.push_back(r);
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(a->framecount, 5);
  EXPECT_NEAR(frames[0]->duration, 0.1f, 1e-6f);
  for (int k = 1; k < 4; ++k) {
    SCOPED_TRACE(k);
    const z3dchange* r = frames[static_cast<size_t>(k)];
    EXPECT_NEAR(r->duration, 0.5f / 3.0f, 1e-6f);
    // The hinge turns a third of the way in each, on the copy; the strip
    // folds of a flat bend stay flat.
    ASSERT_EQ(entries(r), 3);
    const z3dchangefold* h = r->folds;
    EXPECT_EQ(h->fold, copyhinge_);
    EXPECT_EQ(h->design, d_);
    EXPECT_NEAR(h->values[0], 2.0f + (1.0f - 2.0f) * k / 3.0f, 1e-5f);
    for (const z3dchangefold* e = h->next; e != nullptr; e = e->next) {
      EXPECT_EQ(e->design, d_);
      EXPECT_NEAR(e->values[0], kPi, 1e-5f);
    }
    // The pose moves on a third of the way too.
    ASSERT_NE(r->designs, nullptr);
    EXPECT_EQ(r->designs->design, d_);
    EXPECT_NEAR(r->designs->placement.m[9], 10.0f * k, 1e-4f);
  }
  EXPECT_EQ(entries(frames[0]), 2);
  // The title of the source's last frame lands on the converted frame
  // reached at the same time.
  ASSERT_NE(a->frametable, nullptr);
  ASSERT_NE(a->frametable[5].title, nullptr);
  EXPECT_STREQ(a->frametable[5].title, "END");
  EXPECT_EQ(a->frametable[5].scaletofit, 1);
  EXPECT_EQ(a->frametable[4].title, nullptr);
  freeanimation(doc_, a);
  // Every entry of the conversion went back to its pool.
  EXPECT_EQ(livechangefolds(), folds);
  EXPECT_EQ(livechangedesigns(), designs);
}

TEST_F(StripAnimTest, BentShapeTurnsTheStripsAndUnbentFramesStayWhole) {
  // A quarter turn over the whole bend, in a long frame: at most the
  // strip count of sub-frames, and the strip folds share the turn.
  const float quarter[5] = {6, 6, kPi + kPi / 2, kPi, kPi};
  source_->framecount = 1;
  z3dchange* plain = frame(0.5f, nullptr);
  addfoldchange(plain, m_, hinge_, 1.0f, 0.0f, 0.0f);
  addfoldchange(plain, nullptr, nullptr, 1.0f, 0.0f, 0.0f);  // no counterpart: dropped
  frame(2.0f, quarter);
  z3danimation* a = copyanimationforstrips(doc_, source_, map_, {strip_});
  ASSERT_NE(a, nullptr);
  std::vector<const z3dchange*> frames;
  for (const z3dchange* r = a->ahead; r != nullptr; r = r->next) frames.push_back(r);
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(entries(frames[0]), 1);
  EXPECT_NEAR(frames[0]->duration, 0.5f, 1e-6f);
  float turned = 0.0f;
  for (const z3dchangefold* e = frames[3]->folds; e != nullptr; e = e->next) turned += e->values[0] - kPi;
  EXPECT_GT(turned, 0.5f);
  EXPECT_LT(turned, kPi / 2 + 1e-3f);
  // No frame data in the source, none in the copy.
  EXPECT_EQ(a->frametable, nullptr);
  freeanimation(doc_, a);
  // Entries that only hold a title are no frame data either.
  frametable(source_)[2].title = strdup("MID");
  a = copyanimationforstrips(doc_, source_, map_, {strip_});
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->frametable, nullptr);
  freeanimation(doc_, a);
  EXPECT_EQ(copyanimationforstrips(doc_, nullptr, map_, {strip_}), nullptr);
}
