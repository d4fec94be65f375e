// Export keys of an animation: motion segments, position, visibility and
// fold-angle keys, and their compaction. The showcase line "keys" (the
// motion segments of a one-frame animation of the tube carton) goes to
// edit.txt.
#include "3d/render/exportkeys.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../renderfixture.h"
#include "core/fold/foldchanges.h"
#include "core/fold/foldscene.h"

namespace {

// A quarter turn about z, then a move.
zmatrix3d quarterturn(float dx) { return {{0, 1, 0, -1, 0, 0, 0, 0, 1, dx, 0, 0}}; }
zmatrix3d moved(float dx, float dy, float dz) { return {{1, 0, 0, 0, 1, 0, 0, 0, 1, dx, dy, dz}}; }

struct Frames {
  z3dchange f[4];
  z3dchangedesign p[4];
  z3dchangefold v[4];
  std::vector<const z3dchange*> list(int n) {
    std::vector<const z3dchange*> l;
    for (int k = 0; k < n; ++k) l.push_back(&f[k]);
    return l;
  }
};

TEST(ExportKeys, MotionSegmentsRotateOrMove) {
  zfolddesign d;
  Frames fr;
  const zmatrix3d places[3] = {kIdentity3d, quarterturn(0), moved(10, 0, 0)};
  for (int k = 0; k < 3; ++k) {
    fr.p[k].design = &d;
    fr.p[k].placement = places[k];
    fr.p[k].refpoint[0] = 1;
    fr.f[k].designs = &fr.p[k];
    fr.f[k].duration = 2.0f;
  }
  EXPECT_TRUE(motionsegments(fr.list(1), &d, false).empty());
  const std::vector<zmotionsegment> s = motionsegments(fr.list(3), &d, false);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].rotates, 1);
  EXPECT_NEAR(std::fabs(s[0].angle), 1.5707964f, 1e-5);
  EXPECT_NEAR(std::fabs(s[0].axis[2]), 1.0f, 1e-5);
  // The turn into the second frame ends where that frame stands (after
  // the first frame's duration), as its fold and visibility keys do.
  EXPECT_FLOAT_EQ(s[0].start, 0.0f);
  EXPECT_FLOAT_EQ(s[0].end, 2.0f);
  // The anchor stands at (1, 0, 0) after the quarter turn, so the turn
  // carried it there from (0, -1, 0).
  EXPECT_NEAR(s[0].anchornew[0], 1.0f, 1e-5);
  EXPECT_NEAR(s[0].anchornew[1], 0.0f, 1e-5);
  EXPECT_NEAR(s[0].anchorprev[0], 0.0f, 1e-5);
  EXPECT_NEAR(s[0].anchorprev[1], -1.0f, 1e-5);
  EXPECT_EQ(s[1].rotates, 1);  // back from the quarter turn
  const std::vector<zmotionsegment> r = motionsegments(fr.list(3), &d, true);
  EXPECT_FLOAT_EQ(r[0].start, s[1].start);
  // A design without poses never rotates.
  zfolddesign other;
  other.transform = quarterturn(3);
  for (const zmotionsegment& m : motionsegments(fr.list(3), &other, false)) EXPECT_EQ(m.rotates, 0);

  // Plain moves give a key at the run's start and one per segment.
  fr.p[1].placement = moved(5, 0, 0);
  const std::vector<zmotionsegment> mv = motionsegments(fr.list(3), &d, false);
  std::vector<float> times, points;
  EXPECT_EQ(positionkeys(mv, 0, 6.0f, 0.0f, &times, &points), 2);
  ASSERT_EQ(times.size(), 3u);
  EXPECT_FLOAT_EQ(times[0], 0.0f);
  EXPECT_FLOAT_EQ(times[2], 4.0f / 6);
  EXPECT_FLOAT_EQ(points[3 * 2], 10.0f);

  // A frame that does not name the design leaves it where it was, not at
  // its own transform: nothing moves into or out of that frame.
  zfolddesign still;
  still.transform = quarterturn(3);
  fr.p[0].design = fr.p[2].design = &still;
  fr.p[0].placement = fr.p[2].placement = moved(5, 0, 0);
  fr.f[1].designs = nullptr;
  for (const zmotionsegment& m : motionsegments(fr.list(3), &still, false)) {
    EXPECT_EQ(m.rotates, 0);
    EXPECT_NEAR(m.relative.m[9], 0.0f, 1e-6f);
  }
}

TEST(ExportKeys, VisibilityChangesAreInstantAndHiddenDesignsHaveNone) {
  zfolddesign d;
  Frames fr;
  const int states[3] = {0, 1, 1};  // hidden, shown, shown
  for (int k = 0; k < 3; ++k) {
    fr.p[k].design = &d;
    fr.p[k].invisible = static_cast<int16_t>(states[k]);
    fr.f[k].designs = &fr.p[k];
    fr.f[k].duration = 1.0f;
  }
  std::vector<float> t, v;
  EXPECT_EQ(visibilitykeys(fr.list(3), 0.0f, 3.0f, &d, &t, &v), 3);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_FLOAT_EQ(v[0], 1.0f);
  EXPECT_FLOAT_EQ(v[1], 1.0f);
  EXPECT_FLOAT_EQ(v[2], 0.0f);
  EXPECT_NEAR(t[2] - t[1], 0.00005f, 1e-6);
  // Hidden now and in every frame: no keys.
  d.invisible = 1;
  for (int k = 0; k < 3; ++k) fr.p[k].invisible = 1;
  t.clear(), v.clear();
  EXPECT_EQ(visibilitykeys(fr.list(3), 0.0f, 3.0f, &d, &t, &v), 0);
  EXPECT_TRUE(t.empty());
}

TEST(ExportKeys, FoldAngleWrappingPastATurnGetsAMiddleKey) {
  zfold fold;
  Frames fr;
  const float angles[3] = {6.1f, 6.2831855f + 0.1f, 0.3f};
  for (int k = 0; k < 3; ++k) {
    fr.v[k].fold = &fold;
    fr.v[k].values[0] = angles[k];
    fr.f[k].folds = &fr.v[k];
    fr.f[k].duration = 1.0f;
  }
  std::vector<float> t, v;
  EXPECT_EQ(foldanglekeys(&fold, 0.0f, fr.list(3), 2.0f, 0.0f, &t, &v), 4);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_FLOAT_EQ(t[1], 0.25f);
  EXPECT_NEAR(v[1], (6.1f + 0.1f) / 2, 1e-5);
  EXPECT_NEAR(v[2], 0.1f, 1e-5);
  // Steady angles: no middle key.
  fr.v[1].values[0] = 6.0f;
  fr.v[2].values[0] = 5.9f;
  t.clear(), v.clear();
  EXPECT_EQ(foldanglekeys(&fold, 0.0f, fr.list(3), 2.0f, 0.0f, &t, &v), 3);
}

TEST(ExportKeys, CompactionDropsCloseAndFlatKeys) {
  std::vector<float> t = {0.0f, 0.00005f, 0.2f, 0.4f, 0.6f, 1.0f};
  std::vector<float> v = {1.0f, 1.5f, 2.0f, 2.0f, 2.0f, 3.0f};
  EXPECT_EQ(compactkeys(&t, &v), 4);
  EXPECT_EQ(t, (std::vector<float>{0.0f, 0.2f, 0.6f, 1.0f}));
  EXPECT_EQ(v, (std::vector<float>{1.0f, 2.0f, 2.0f, 3.0f}));
}

using KeysShowcase = RenderDocTest;

TEST_F(KeysShowcase, OneFrameAnimationOfTheTubeCarton) {
  zfolddesign* d = carton();
  z3dchange frame;
  z3dchangedesign pose;
  pose.design = d;
  pose.placement = d->transform;
  frame.designs = &pose;
  frame.duration = 1.0f;
  const std::vector<zmotionsegment> s = motionsegments({&frame}, d, false);
  EXPECT_TRUE(s.empty());
  const std::filesystem::path file = outdir() / "edit.txt";
  std::ostringstream kept;
  {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("keys\t", 0) != 0) kept << line << "\n";
  }
  kept << "keys\t" << s.size() << "\n";
  std::ofstream(file) << kept.str();
}

}  // namespace

namespace {

using ExportFrames = RenderDocTest;

// Two steps of the tube carton: the first moves it and folds its first
// fold, the second hides it. Each frame holds what the step found; the
// last holds everything as it ends.
TEST_F(ExportFrames, EachStepGivesAFrameOfWhatItFoundAndTheLastOfHowItEnds) {
  zfolddesign* d = carton();
  zfold* fold = d->foldlist;
  ASSERT_NE(fold, nullptr);
  const zmatrix3d start = d->basefacep != nullptr ? d->basefacep->facetransform : d->transform;
  const float angle0 = fold->angle;
  z3danimation* a = newanimation(doc_, 0);
  state()->curanim = a;
  z3dchange* first = newchange();
  first->duration = 2.0f;
  adddesignchange(first, d)->placement = moved(5, 0, 0);
  addfoldchange(first, d, fold, 1.0f, 0.0f, 0.0f);
  z3dchange* second = newchange();
  second->duration = 3.0f;
  z3dchangedesign* hide = adddesignchange(second, d);
  hide->placement = moved(5, 0, 0);
  hide->invisible = 1;
  first->next = second;
  a->ahead = first;
  a->framecount = 3;
  z3dchange* frames = buildexportframes(doc_);
  const std::vector<const z3dchange*> f = framesintimeorder(frames);
  ASSERT_EQ(f.size(), 3u);
  EXPECT_FLOAT_EQ(f[0]->duration, 2.0f);
  EXPECT_FLOAT_EQ(f[1]->duration, 3.0f);
  EXPECT_FLOAT_EQ(f[2]->duration, 0.0f);
  ASSERT_NE(f[0]->designs, nullptr);
  EXPECT_FLOAT_EQ(f[0]->designs->placement.m[9], start.m[9]);
  ASSERT_NE(f[0]->folds, nullptr);
  EXPECT_FLOAT_EQ(f[0]->folds->values[0], angle0);
  // The second step leaves the fold: its frame holds it as the first left it.
  ASSERT_NE(f[1]->folds, nullptr);
  EXPECT_EQ(f[1]->folds->fold, fold);
  EXPECT_FLOAT_EQ(f[1]->folds->values[0], 1.0f);
  EXPECT_EQ(f[1]->folds->next, nullptr);
  EXPECT_FLOAT_EQ(f[1]->designs->placement.m[9], 5.0f);
  EXPECT_EQ(f[1]->designs->invisible, 0);
  EXPECT_EQ(f[2]->designs->invisible, 1);
  const z3dchangefold* last = f[2]->folds;
  while (last != nullptr && last->fold != fold) last = last->next;
  ASSERT_NE(last, nullptr);
  EXPECT_FLOAT_EQ(last->values[0], 1.0f);
  // The live design is untouched, and the keys read the frames: the fold
  // turns during the first step only, and the design hides at the end.
  EXPECT_FLOAT_EQ(fold->angle, angle0);
  EXPECT_EQ(motionsegments(f, d, false).size(), 2u);
  std::vector<float> times, values;
  ASSERT_GE(foldanglekeys(fold, angle0, f, 5.0f, 0.0f, &times, &values), 3);
  const auto middle = std::find(times.begin(), times.end(), 0.4f);
  ASSERT_NE(middle, times.end());
  EXPECT_FLOAT_EQ(values[static_cast<size_t>(middle - times.begin())], values.back());
  times.clear(), values.clear();
  ASSERT_EQ(visibilitykeys(f, 0.0f, 5.0f, d, &times, &values), 3);
  EXPECT_FLOAT_EQ(times[2], 1.0f);
  EXPECT_FLOAT_EQ(values[1], 1.0f);
  freechangelist(&frames);
  // An animation without steps is one frame: no motion.
  a->ahead = nullptr;
  a->framecount = 1;
  frames = buildexportframes(doc_);
  EXPECT_TRUE(motionsegments(framesintimeorder(frames), d, false).empty());
  freechangelist(&frames);
  freechangelist(&first);
}

TEST_F(ExportFrames, NoAnimationGivesNoFrames) {
  carton();
  EXPECT_EQ(buildexportframes(doc_), nullptr);
  EXPECT_EQ(buildexportframes(nullptr), nullptr);
}

}  // namespace
