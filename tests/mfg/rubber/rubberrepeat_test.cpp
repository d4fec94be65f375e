// Rubber elements repeated onto the congruent die places.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/mfg/rubberedits.h"
#include "core/model/handlers.h"
#include "rubberfixture.h"

namespace {

class RubberRepeatElements : public RubberTest {
 protected:
  void SetUp() override {
    RubberTest::SetUp();
    // Three die loops alike: one moved 200 across, one mirrored at 400; an
    // L-shaped notch tells the mirror apart.
    zitemtree* die = addsection(doc.rootsection, "DIE", 50);
    int n = 1000;
    for (const auto& [dx, mirror] : {std::pair{0.0f, false}, std::pair{200.0f, false}, std::pair{400.0f, true}}) {
      const float p[][2] = {{0, 0}, {100, 0}, {100, 50}, {20, 50}, {20, 40}, {0, 40}};
      for (int k = 0; k < 6; ++k) {
        const float* a = p[k];
        const float* b = p[(k + 1) % 6];
        const float ax = mirror ? 100 - a[0] : a[0], bx = mirror ? 100 - b[0] : b[0];
        zitem* it = line(n += 10, ax + dx, a[1], bx + dx, b[1]);
        static_cast<zlineitem*>(it)->pointage = 2;
        additemnode(&doc, it, die, nullptr);
      }
    }
    zitemtree* rubber = addsection(doc.rootsection, "RUBBER", 100);
    rt1 = addsection(rubber, "RT1", 100);
    rt2 = addsection(rubber, "RT2", 200);
    element(rt1, "R1", 10, box(20, 10), 60, 5);
    // Rubber of another type where the copy lands, and some it misses.
    element(rt2, "R2", 10, box(10, 10), 265, 8);
    element(rt2, "R3", 20, box(10, 10), 210, 20);
    renamerubberelmts(&doc, -1, false);
  }
  static std::vector<float> lefts(zitemtree* section) {
    std::vector<float> out;
    foreachsectionentry(section, [&](zitemtree* e) {
      if (e->header != nullptr) out.push_back(e->extent.xmin);
    });
    std::sort(out.begin(), out.end());
    return out;
  }
  zitemtree* rt1 = nullptr;
  zitemtree* rt2 = nullptr;
};

TEST_F(RubberRepeatElements, CopiesReplaceTheRubberTheyOverlap) {
  struct tcase {
    int mode;
    std::vector<float> rt1, rt2;
  };
  const tcase cases[] = {{0, {60}, {210, 265}}, {1, {60, 260}, {210}}, {2, {60, 260, 420}, {210}}};
  for (const tcase& c : cases) {
    const std::string before = state();
    repeatRubberElements(&doc, &view, c.mode, select(rt1, {10}));
    EXPECT_EQ(lefts(sec(":RUBBER:RT1")), c.rt1) << c.mode;
    EXPECT_EQ(lefts(sec(":RUBBER:RT2")), c.rt2) << c.mode;
    EXPECT_EQ(steps(), 1);
    undosteps(&doc, false);
    EXPECT_EQ(state(), before) << c.mode;
    rt1 = sec(":RUBBER:RT1");
  }
  // Nothing selected: nothing done.
  repeatRubberElements(&doc, &view, 1, nullptr);
  EXPECT_EQ(steps(), 0);
}

// A copy lands on rubber two types below its own, outside the type sections
// the step holds whole: undo brings that rubber back and redo takes it again.
TEST_F(RubberRepeatElements, UndoRestoresRubberOfALowerTypeACopyReplaced) {
  zitemtree* rt3 = addsection(sec(":RUBBER"), "RT3", 300);
  element(rt3, "R7", 30, box(20, 10), 62, 30);
  element(sec(":RUBBER:RT1"), "R8", 20, box(10, 10), 265, 32);
  renamerubberelmts(&doc, -1, false);
  const std::string before = state();
  repeatRubberElements(&doc, &view, 1, select(sec(":RUBBER:RT3"), {30}));
  EXPECT_EQ(lefts(sec(":RUBBER:RT1")), (std::vector<float>{60}));
  EXPECT_EQ(lefts(sec(":RUBBER:RT2")), (std::vector<float>{210, 265}));
  EXPECT_EQ(lefts(sec(":RUBBER:RT3")), (std::vector<float>{62, 262}));
  EXPECT_EQ(steps(), 1);
  const std::string after = state();
  undosteps(&doc, false);
  EXPECT_EQ(state(), before);
  redostep(&doc);
  uint8_t fed = 0;
  feedredocmd(&doc, &fed);
  clearmsg();
  EXPECT_EQ(state(), after);
}

TEST_F(RubberRepeatElements, SeveralAtOnceAreNeverMirrored) {
  element(rt1, "R9", 20, box(5, 5), 10, 5);
  renamerubberelmts(&doc, -1, false);
  repeatRubberElements(&doc, &view, 2, select(sec(":RUBBER:RT1"), {10, 20}));
  EXPECT_EQ(lefts(sec(":RUBBER:RT1")), (std::vector<float>{10, 60, 210, 260}));
}

}  // namespace
