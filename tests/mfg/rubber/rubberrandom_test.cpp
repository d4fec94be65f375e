// Random edits on random rubber: picking, grouping, ungrouping, adding in
// die loops, deleting and cutting out, each undone back to the tree it
// started from.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <random>

#include "core/mfg/rubberedits.h"
#include "rubberfixture.h"

namespace {

// Builds a random rubber layout once, then applies one random edit per round and undoes it,
// comparing the tree's text with the original each time. As every round must end at that original,
// rounds don't build on each other's edits. The generator has a fixed seed and drives both the
// layout and the edits, so adding or moving a draw changes everything after it.
constexpr unsigned kSeed = 20261220u;
constexpr int kRounds = 120;

class RubberRandom : public RubberTest {
 protected:
  // A 4 x 3 grid of die cells of 30 with rubber in some of them.
  void build(std::mt19937& rng) {
    zitemtree* die = addsection(doc.rootsection, "DIE", 50);
    int n = 100;
    auto rule = [&](float x0, float y0, float x1, float y1) {
      zitem* it = line(n, x0, y0, x1, y1);
      static_cast<zlineitem*>(it)->pointage = 2;
      additemnode(&doc, it, die, nullptr);
      n += 10;
    };
    for (int i = 0; i <= 4; ++i)
      for (int j = 0; j < 3; ++j) rule(30.0f * i, 30.0f * j, 30.0f * i, 30.0f * (j + 1));
    for (int j = 0; j <= 3; ++j)
      for (int i = 0; i < 4; ++i) rule(30.0f * i, 30.0f * j, 30.0f * (i + 1), 30.0f * j);
    zitemtree* rubber = addsection(doc.rootsection, "RUBBER", 100);
    // RT1 exists from the start and RT2 is added when first drawn, so the null check below can
    // only concern the second type.
    zitemtree* types[2] = {addsection(rubber, "RT1", 100), nullptr};
    int k[2] = {0, 0};
    std::uniform_int_distribution<int> coin(0, 2);
    for (int c = 0; c < 12; ++c) {
      // 0 leaves the cell empty, 1 puts foam and 2 cork in it.
      const int pick = coin(rng);
      if (pick == 0) continue;
      const int t = pick - 1;
      if (types[t] == nullptr) types[t] = addsection(rubber, "RT2", 200);
      ++k[t];
      const float side = 4.0f + static_cast<float>(c % 3);
      // Cell 7 is column 3, row 1: a box of side 5 at (95, 35). Sides of 4 to 6 placed 5 in from
      // the corner stay well inside a cell of 30.
      element(types[t], ("R" + std::to_string(k[t])).c_str(), 10 * k[t], box(side, side), 30.0f * (c % 4) + 5,
              30.0f * (c / 4) + 5);
    }
    real("RUBT.NTYPES", 2);
    text("RUBT.R1.NAME$", "foam");
    text("RUBT.R2.NAME$", "cork");
    renamerubberelmts(&doc, -1, false);
  }
  std::vector<int> numbers(const char* path) {
    std::vector<int> out;
    foreachsectionentry(sec(path), [&](zitemtree* n) { out.push_back(n->firstnum); });
    return out;
  }
};

TEST_F(RubberRandom, EveryEditUndoesToTheTreeItStartedFrom) {
  std::mt19937 rng(kSeed);
  build(rng);
  const std::string original = state();
  std::uniform_int_distribution<int> op(0, 4);
  std::uniform_real_distribution<float> where(-5.0f, 125.0f);
  int edits = 0;
  for (int round = 0; round < kRounds; ++round) {
    const int before = steps();
    const char* path = round % 2 ? ":RUBBER:RT1" : ":RUBBER:RT2";
    std::vector<int> present = sec(path) != nullptr ? numbers(path) : std::vector<int>{};
    // The points cover x from -5 to 125 and y from -3.75 to 93.75, slightly more than the 120 x 90
    // die, so some fall outside it.
    zcoord_tag p{where(rng), where(rng) * 0.75f};
    zRubberType felt{};
    // Every third round names felt, which is not among the layout's types; the others name foam,
    // which is.
    std::strcpy(felt.name, round % 3 ? "foam" : "felt");
    zRubberParams params{};
    switch (op(rng)) {
      case 0: {
        zselitemref* ref = nullptr;
        selectRubberElmt(&doc, &view, 1, &p, &ref);
        idelselitemlst_impl(&ref);
        break;
      }
      case 1:
        // Grouping takes two different elements, so a section with fewer is passed over and the
        // round makes no edit.
        if (present.size() >= 2) {
          std::shuffle(present.begin(), present.end(), rng);
          makeRubberGroup(&doc, &view, round % 4, select(sec(path), {present[0], present[1]}));
        }
        break;
      case 2:
        if (!present.empty()) unGroupRubber(&doc, &view, 0, select(sec(path), {present[0]}));
        break;
      case 3:
        addRubberCoord(&doc, &view, &params, 0, 0, &felt, &p, 1, 1);
        break;
      case 4:
        if (!present.empty()) deleteRubber(&doc, round % 4, &view, select(sec(path), {present.back()}));
        else deleteRubberArea(&doc, &view, 0, &p);
        break;
    }
    // An operation may do nothing or record one step; more than one would not be taken back by the
    // single undo below.
    ASSERT_TRUE(steps() == before || steps() == before + 1) << round;
    if (steps() == before + 1) {
      ++edits;
      undosteps(&doc, false);
    }
    // This is checked in rounds without a step too, so a change to the tree that records none
    // fails here.
    ASSERT_EQ(state(), original) << "round " << round;
  }
  // More than 40 of the 120 rounds must really edit, or the undo checks would prove little.
  EXPECT_GT(edits, kRounds / 3);
}

}  // namespace
