// Drag steps of fold angles on generated cartons: the poses of the fold
// tree against the fold-by-fold transform, a deep strip against its closed
// form, and the angles, marks and undo entries of fixed-seed drags against
// the figures the step gave before its walks were merged.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/fold/foldorder.h"
#include "core/fold/foldsolver.h"
#include "core/fold/foldtransform.h"
#include "core/fold/helpers3d.h"
#include "core/fold/rangefault.h"
#include "core/fold/undo3d.h"
#include "core/lang/message.h"
#include "core/model/work.h"
#include "core/model/view.h"
#include "bendfixture.h"
#include "foldfixture.h"

namespace {

constexpr float kPi = 3.14159265f;

class FoldDrag : public FoldDocTest {
 protected:
  void SetUp() override {
    FoldDocTest::SetUp();
    iinitview_impl(&view_);
  }
  void TearDown() override {
    setcurview(nullptr);
    clearfoldsel(doc_);
    for (zfolddesign* d = state()->designlist; d != nullptr; d = d->next)
      while (d->links != nullptr) {
        zlinkentry* l = d->links;
        d->links = l->next;
        delete l;
      }
    FoldDocTest::TearDown();
  }
  // The face transforms as the fold-by-fold transform places them: each
  // tree fold in list order through calcft.
  std::vector<zmatrix3d> foldbyfold(zfolddesign* d) {
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
      if (f->excluded != 1 && f->order == 0 && f->firstface != nullptr && f->secondface != nullptr)
        calcft(doc_, d, f, false);
    return poses(d);
  }
  static std::vector<zmatrix3d> poses(zfolddesign* d) {
    std::vector<zmatrix3d> v;
    for (zfoldface* g = d->facelist; g != nullptr; g = g->next) v.push_back(g->facetransform);
    return v;
  }
  zview_tag view_{};

 public:
  zfolddesign* newdesign() { return design({}); }
  zfold* addfold(zfolddesign* d, zfoldface* a, zfoldface* b, float sx, float sy, float ex, float ey) {
    return fold(d, a, b, sx, sy, ex, ey, kPi);
  }
};

// A generated carton: panels of random widths in a row, a flap on each
// (some on two creases 0.2 apart), now and then a tube of four panels
// below, some folds given with their faces the other way round.
struct cartonmaker {
  FoldDrag* t;
  std::mt19937* rng;
  zfolddesign* d = nullptr;
  zfoldface** slot = nullptr;

  float uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(*rng); }
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(*rng); }
  zfoldface* face(float x0, float y0, float x1, float y1) {
    zfoldface* f = newfoldface();
    f->outlineitems = foldtest::outline({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
    *slot = f;
    slot = &f->next;
    return f;
  }
  zfold* crease(zfoldface* a, zfoldface* b, float sx, float sy, float ex, float ey) {
    if (below(5) == 0) return t->addfold(d, b, a, ex, ey, sx, sy);
    return t->addfold(d, a, b, sx, sy, ex, ey);
  }
  zfolddesign* make(int panels) {
    d = t->newdesign();
    d->reals3[1] = 0.5f;
    slot = &d->facelist;
    zfoldface* last = nullptr;
    float x = 0;
    for (int i = 0; i < panels; ++i) {
      const float w = uniform(10, 40), h = uniform(8, 25);
      zfoldface* panel = face(x, 0, x + w, 20);
      if (last != nullptr) crease(last, panel, x, 0, x, 20);
      last = panel;
      zfoldface* flap = face(x, 20, x + w, 20 + h);
      crease(panel, flap, x, 20, x + w, 20);
      if (below(4) == 0) crease(panel, flap, x, 20.2f, x + w, 20.2f);
      if (below(6) == 0) {
        // Four panels below in a ring, their folds where the pattern puts
        // them across the first one's direction.
        static const float patterns[3][4] = {{0, 10, 0, 10}, {0, 10, 30, 20}, {0, 10, 20, 10}};
        const float* px = patterns[below(3)];
        zfoldface* r[4];
        for (int k = 0; k < 4; ++k) r[k] = face(x + 10 * k, -40, x + 10 * k + 10, -30);
        crease(panel, r[0], x, 0, x + w, 0);
        for (int k = 0; k < 4; ++k)
          t->addfold(d, r[k], r[(k + 1) % 4], x + px[k], -100.0f * k - 100, x + px[k], -100.0f * k - 50);
      }
      x += w;
    }
    countfoldsfaces(d);
    return d;
  }
};

zlinkentry* addlink(zfolddesign* d, zfoldface* face, zfold* fold, zfolddesign* named) {
  zlinkentry* l = new zlinkentry;
  l->kind = 1;
  l->face = face;
  l->fold = fold;
  l->design = named;
  l->otherdesign = named;
  l->active = 1;
  l->next = d->links;
  d->links = l;
  return l;
}

// The tree walk places every face where the fold-by-fold transform does,
// to the rounding of a float chain as deep as the carton, mirrored base
// faces and folds given the other way round included. The later rounds
// draw the angles from three, so that folds of one angle come between
// folds of others and the walk's kept sines and cosines are met again.
TEST_F(FoldDrag, TreePosesMatchTheFoldByFoldTransform) {
  std::mt19937 rng(8484);
  for (int round = 0; round < 18; ++round) {
    cartonmaker m{this, &rng};
    zfolddesign* d = m.make(5 + 7 * round);
    makebaseface(doc_, d, d->facelist, 1);
    if (round % 3 == 2) {
      // A base face turned over: its transform mirrors.
      d->facelist->facetransform = kIdentity3d;
      d->facelist->facetransform.m[4] = -1;
      d->facelist->facetransform.m[10] = 5;
    }
    float few[3] = {};
    if (round >= 12)
      for (float& a : few) a = m.uniform(-kPi, kPi);
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) f->angle = round < 12 ? m.uniform(-kPi, kPi) : few[m.below(3)];
    selectfolds(doc_, d, nullptr, true);
    refreshafterangles(doc_, 1);
    const std::vector<zmatrix3d> fast = poses(d);
    const std::vector<zmatrix3d> plain = foldbyfold(d);
    float extent = 1;
    for (const zmatrix3d& t : plain)
      for (int k = 9; k < 12; ++k) extent = std::max(extent, std::fabs(t.m[k]));
    for (size_t i = 0; i < fast.size(); ++i) {
      for (int k = 0; k < 9; ++k) ASSERT_NEAR(fast[i].m[k], plain[i].m[k], 2e-5) << "round " << round << " face " << i;
      for (int k = 9; k < 12; ++k) ASSERT_NEAR(fast[i].m[k], plain[i].m[k], 2e-5 * extent) << "round " << round << " face " << i;
    }
    clearfoldsel(doc_);
  }
}

// A fold with a value that is not finite, or ends that meet, stops the pose
// with a range fault wherever it stands, also among folds of its angle and
// direction whose turn the walk has already worked out.
TEST_F(FoldDrag, TreePoseStopsAtAFoldThatCannotBeTurned) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct badfold {
    const char* what;
    float* (*field)(zfold*);
    float value;
  };
  const badfold cases[] = {
      {"start x not a number", [](zfold* f) { return &f->start[0]; }, nan},
      {"start y infinite", [](zfold* f) { return &f->start[1]; }, inf},
      {"direction not a number", [](zfold* f) { return &f->direction[1]; }, nan},
      {"ends that meet", [](zfold* f) { return &f->direction[1]; }, 0.0f},
      {"angle infinite", [](zfold* f) { return &f->angle; }, -inf},
  };
  zfolddesign* d = newdesign();
  zfoldface** slot = &d->facelist;
  std::vector<zfoldface*> faces;
  for (int i = 0; i < 6; ++i) {
    zfoldface* f = newfoldface();
    f->outlineitems = foldtest::square(10.0f * i, 0, 10);
    *slot = f;
    slot = &f->next;
    faces.push_back(f);
  }
  std::vector<zfold*> folds;
  for (int i = 1; i < 6; ++i) folds.push_back(fold(d, faces[i - 1], faces[i], 10.0f * i, 0, 10.0f * i, 10, 2.0f));
  countfoldsfaces(d);
  makebaseface(doc_, d, d->facelist, 1);
  selectfolds(doc_, d, nullptr, true);
  ASSERT_NO_THROW(refreshafterangles(doc_, 1));
  for (const badfold& c : cases) {
    float* v = c.field(folds[3]);
    const float kept = *v;
    *v = c.value;
    EXPECT_THROW(refreshafterangles(doc_, 1), zrangefault) << c.what;
    *v = kept;
  }
  EXPECT_NO_THROW(refreshafterangles(doc_, 1));
}

// A strip of a thousand panels, every crease at one angle: panel k turns by
// k times the fold's turn about the vertical, exactly as its closed form
// has it, and stays a rotation however deep it lies.
TEST_F(FoldDrag, DeepStripFollowsItsClosedForm) {
  const int n = 1000;
  const float a = 2.0f;  // the turn of each crease: a - pi
  zfolddesign* d = design({});
  zfoldface** slot = &d->facelist;
  for (int i = 0; i < n; ++i) {
    zfoldface* f = newfoldface();
    f->outlineitems = foldtest::square(10.0f * i, 0, 10);
    *slot = f;
    slot = &f->next;
  }
  countfoldsfaces(d);
  zfoldface* g = d->facelist;
  for (int i = 1; i < n; ++i, g = g->next) fold(d, g, g->next, 10.0f * i, 0, 10.0f * i, 10, a);
  makebaseface(doc_, d, d->facelist, 1);
  selectfolds(doc_, d, nullptr, true);
  refreshafterangles(doc_, 1);
  double worst = 0, worsttrans = 0;
  int k = 0;
  for (zfoldface* f = d->facelist; f != nullptr; f = f->next, ++k) {
    // About the y axis (the folds' direction) by k (a - pi).
    const double theta = static_cast<double>(k) * (static_cast<double>(a) - 3.14159265358979323846);
    const double c = std::cos(theta), s = std::sin(theta);
    const double expect[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
    for (int q = 0; q < 9; ++q) worst = std::max(worst, std::fabs(f->facetransform.m[q] - expect[q]));
    // Where the panel's far corner lands, summed panel by panel.
    double px = 0, pz = 0;
    for (int j = 0; j < k; ++j) {
      const double t = static_cast<double>(j) * (static_cast<double>(a) - 3.14159265358979323846);
      px += 10 * std::cos(t);
      pz += -10 * std::sin(t);
    }
    const zpt3 p = xformflatpt(10.0f * k, 0, f->facetransform);
    worsttrans = std::max({worsttrans, std::fabs(p.x - px), std::fabs(p.z - pz)});
  }
  EXPECT_LT(worst, 1e-6);
  EXPECT_LT(worsttrans, 2e-3);
}

// A fold-angle step brings a bent fold's bend to the new angle, not only
// the faces: the bend lies flat at pi and its side normals turn away from
// the flat ones at 90 degrees.
TEST_F(FoldDrag, StepPosesTheBendOfABentFold) {
  zfolddesign* d = design({foldtest::square(0, 0, 10), foldtest::square(0, 10, 10)});
  zfold* f = fold(d, d->facelist, d->facelist->next, 0, 10, 10, 10, kPi);
  f->items = newlinexy(0, 10, 10, 10);
  bendtest::straightbend(f, d->facelist, d->facelist->next, 0, 10, 10, 6);
  makebaseface(doc_, d, d->facelist, 1);
  ASSERT_NE(f->bend, nullptr);
  selectfolds(doc_, d, nullptr, true);
  double z = 0, normals = 0;
  for (float degrees : {90.0f, 180.0f}) {
    setfoldangles(doc_, 0, degrees);
    bendtest::flatness(f->bend, &z, &normals);
    if (degrees < 180) EXPECT_GT(normals, 0.1) << degrees;
    else EXPECT_LT(normals, 1e-4) << degrees;
  }
}


// A fold-angle step refolds the designs mated to the selection as well:
// a design engaged by a mate of the selected one has its faces placed for
// its own angles, while a design with only a disengaged mate is left as
// it was.
TEST_F(FoldDrag, StepRefoldsTheDesignsMatedToTheSelection) {
  auto twopanels = [&](float angle) {
    zfolddesign* d = design({foldtest::square(0, -10, 10), foldtest::square(0, 0, 10)});
    fold(d, d->facelist, d->facelist->next, 0, 0, 10, 0, kPi);
    makebaseface(doc_, d, d->facelist, 1);
    // Set under the fold, as a step of another design leaves it.
    d->foldlist->angle = angle;
    return d;
  };
  zfolddesign* a = twopanels(kPi);
  zfolddesign* mated = twopanels(kPi / 2);
  zfolddesign* apart = twopanels(kPi / 2);
  for (auto [to, engaged] : {std::pair{mated, 1}, std::pair{apart, 0}}) {
    zfoldmate* m = newfoldmate();
    m->engaged = engaged;
    m->design = a;
    m->partnerdesign = to;
    m->next = a->mates;
    a->mates = m;
  }
  selectfolds(doc_, a, nullptr, true);
  ASSERT_EQ(setfoldangles(doc_, 0, 90.0f), 0);
  EXPECT_NEAR(xformflatpt(0, 1, a->facelist->next->facetransform).z, -1, 1e-5);
  EXPECT_NEAR(xformflatpt(0, 1, mated->facelist->next->facetransform).z, -1, 1e-5);
  EXPECT_NEAR(xformflatpt(0, 1, apart->facelist->next->facetransform).z, 0, 1e-6);
  while (a->mates != nullptr) {
    zfoldmate* m = a->mates;
    a->mates = m->next;
    freefoldmate(m);
  }
}
uint64_t mix(uint64_t h, uint64_t v) {
  for (int i = 0; i < 8; ++i) {
    h ^= (v >> (8 * i)) & 0xff;
    h *= 1099511628211ull;
  }
  return h;
}

uint64_t bits(float v) { return std::bit_cast<uint32_t>(v); }

// What a drag step leaves for the rest of the program: each fold's angles
// and selection mark, each face's moved mark, the message and the undo
// entries of angles (as a set: the order they are noted in is free).
uint64_t digest(zdoc_tag* doc, const std::vector<zfolddesign*>& designs) {
  uint64_t h = 1469598103934665603ull;
  std::vector<const zfold*> index;
  for (zfolddesign* d : designs) {
    for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink) {
      index.push_back(f);
      h = mix(h, bits(f->angle));
      h = mix(h, bits(f->angle2));
      h = mix(h, bits(f->value3));
      h = mix(h, static_cast<uint64_t>(f->selmark));
    }
    for (zfoldface* g = d->facelist; g != nullptr; g = g->next) h = mix(h, static_cast<uint64_t>(g->reached));
  }
  for (int i = 0; i < 6 && gwork->messagecode[i] != 0; ++i) h = mix(h, static_cast<uint64_t>(gwork->messagecode[i]));
  int steps = 0;
  for (const z3dundostep* s = doc->foldmodel->undohead; s != nullptr; s = s->next, ++steps) {
    std::vector<uint64_t> notes;
    for (const auto& a : s->angles) {
      const uint64_t at = static_cast<uint64_t>(std::find(index.begin(), index.end(), a.fold) - index.begin());
      notes.push_back(mix(mix(mix(at, bits(a.angle)), bits(a.angle2)), bits(a.value3)));
    }
    std::sort(notes.begin(), notes.end());
    for (uint64_t v : notes) h = mix(h, v);
    h = mix(h, 0xabcdefull);
  }
  return mix(h, static_cast<uint64_t>(steps));
}

// Fixed-seed drags: all folds or some of them selected, now and then a
// fold glued to a second design, steps of the three phases with and
// without a view; each round's figures are those of the step before its
// walks were merged.
TEST_F(FoldDrag, DragStepsKeepTheirAnglesMarksAndUndo) {
  static const uint64_t expected[16] = {
      4041826701916803670ull,  14945812456713143495ull, 10982809420642541619ull, 13553714622467446757ull,
      16886562945520461276ull, 5689310103287341421ull,  15768138791725297089ull, 9105547029873146900ull,
      2256868968152918630ull,  2723268782401151190ull,  17497647913234105190ull, 5946279844667355319ull,
      1933672347568999303ull,  6522514956291928823ull,  5783651242689859641ull,  17211866534767309431ull};
  std::mt19937 rng(84);
  std::string got;
  for (int round = 0; round < 16; ++round) {
    cartonmaker m{this, &rng};
    zfolddesign* d = m.make(3 + 3 * round);
    std::vector<zfolddesign*> designs{d};
    makebaseface(doc_, d, d->facelist, 1);
    if (round % 4 == 3) {
      zfolddesign* other = design({foldtest::square(500, 500, 10)});
      designs.push_back(other);
      addlink(d, d->facelist, d->foldlist, other);
    }
    if (round % 2 == 0) {
      selectfolds(doc_, d, nullptr, true);
    } else {
      for (zfold* f = d->foldlist; f != nullptr; f = f->masterlink)
        if (m.below(3) != 0) togglefoldsel(doc_, d, f);
    }
    setcurview(round % 3 == 0 ? nullptr : &view_);
    state()->recording = round % 3 == 0 ? 0 : 1;
    static const float angles[8] = {90, 45, 0, 180, -30, 135, 90, 1e30f};
    uint64_t h = 0;
    for (int step = 0; step < 12; ++step) {
      const int kind = step < 8 ? 1 : m.below(3);
      const float angle = step % 5 == 4 ? angles[m.below(8)] : 20.0f + 7.0f * static_cast<float>(step);
      iSetFoldAngle_impl(doc_, kind, angle);
      h = mix(h, digest(doc_, designs));
      clearmsg();
    }
    got += std::to_string(h) + "ull, ";
    EXPECT_EQ(h, expected[round]) << "round " << round;
    setcurview(nullptr);
    clearfoldsel(doc_);
    free3dundo(doc_);
  }
  std::printf("%s\n", got.c_str());
}

// The selection changed between two steps of a drag is what the next step
// turns: a fold taken out keeps its angle, one put back (its selection
// record reused) turns again.
TEST_F(FoldDrag, SelectionEditedBetweenStepsIsSeen) {
  zfolddesign* d = newdesign();
  zfoldface** slot = &d->facelist;
  std::vector<zfoldface*> faces;
  for (int i = 0; i < 6; ++i) {
    zfoldface* f = newfoldface();
    f->outlineitems = foldtest::outline({{10.0f * i, 0}, {10.0f * i + 10, 0}, {10.0f * i + 10, 20}, {10.0f * i, 20}});
    *slot = f;
    slot = &f->next;
    faces.push_back(f);
  }
  std::vector<zfold*> folds;
  for (int i = 0; i + 1 < 6; ++i) folds.push_back(addfold(d, faces[i], faces[i + 1], 10.0f * (i + 1), 0, 10.0f * (i + 1), 20));
  countfoldsfaces(d);
  makebaseface(doc_, d, d->facelist, 1);
  selectfolds(doc_, d, nullptr, true);
  auto degrees = [](const zfold* f) { return std::fabs(f->angle) / kPi * 180.0f; };
  ASSERT_EQ(iSetFoldAngle_impl(doc_, 1, 30), 0);
  for (const zfold* f : folds) EXPECT_NEAR(degrees(f), 30, 1e-3);
  EXPECT_EQ(togglefoldsel(doc_, d, folds[1]), 2);
  ASSERT_EQ(iSetFoldAngle_impl(doc_, 1, 60), 0);
  for (size_t i = 0; i < folds.size(); ++i) EXPECT_NEAR(degrees(folds[i]), i == 1 ? 30 : 60, 1e-3) << i;
  EXPECT_EQ(togglefoldsel(doc_, d, folds[1]), 1);
  EXPECT_EQ(togglefoldsel(doc_, d, folds[3]), 2);
  ASSERT_EQ(iSetFoldAngle_impl(doc_, 1, 90), 0);
  for (size_t i = 0; i < folds.size(); ++i) EXPECT_NEAR(degrees(folds[i]), i == 3 ? 60 : 90, 1e-3) << i;
  // The faces follow the angles the step left: the face past the fold kept
  // at 60 degrees stands where that turn puts it.
  const std::vector<zmatrix3d> stepped = poses(d);
  const std::vector<zmatrix3d> expected = foldbyfold(d);
  for (size_t i = 0; i < stepped.size(); ++i)
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(stepped[i].m[k], expected[i].m[k], 1e-4) << i << " " << k;
}

}  // namespace
