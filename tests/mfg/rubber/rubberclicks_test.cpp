// A fixed run of picks and clicks on a seeded layout gives, step by step,
// the rubber it always gave: the lookups that keep these edits fast must
// never change what they find.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "core/mfg/rubberedits.h"
#include "rubberfixture.h"

namespace {

// The expected texts hold for this seed and for the order of the draws. One draw more or less in
// build() shifts all later ones, the clicks included. The numbers of mt19937 are fixed by the C++
// standard, but how the distributions use them is left to the library.
constexpr unsigned kSeed = 117003u;
constexpr int kCols = 7, kRows = 5;
constexpr float kCell = 30.0f;

class RubberClicks : public RubberTest {
 protected:
  // Die cells of 30, some pairs of cells joined by a missing rule; rubber
  // of two types in some cells, now and then two pieces in one cell.
  void build(std::mt19937& rng) {
    doc.docmode = 3;
    zitemtree* die = addsection(doc.rootsection, "DIE", 50);
    std::uniform_int_distribution<int> die6(0, 5);
    int n = 100;
    auto rule = [&](float x0, float y0, float x1, float y1) {
      zitem* it = line(n, x0, y0, x1, y1);
      static_cast<zlineitem*>(it)->pointage = static_cast<int16_t>(die6(rng) == 0 ? 3 : 2);
      additemnode(&doc, it, die, nullptr);
      n += 10;
    };
    for (int i = 0; i <= kCols; ++i)
      for (int j = 0; j < kRows; ++j) {
        const bool inner = i > 0 && i < kCols;
        // The short circuit keeps border rules from rolling here, so the outer border stays whole.
        // An inner upright rolls first for being there and then, inside rule(), for its pointage.
        // A 0 leaves it out and joins the cells left and right of it.
        if (!inner || die6(rng) != 0) rule(kCell * i, kCell * j, kCell * i, kCell * (j + 1));
      }
    for (int j = 0; j <= kRows; ++j)
      for (int i = 0; i < kCols; ++i) rule(kCell * i, kCell * j, kCell * (i + 1), kCell * j);
    zitemtree* rubber = addsection(doc.rootsection, "RUBBER", 100);
    zitemtree* types[2] = {addsection(rubber, "RT1", 100), addsection(rubber, "RT2", 200)};
    int k[2] = {0, 0};
    std::uniform_int_distribution<int> coin(0, 3);
    for (int c = 0; c < kCols * kRows; ++c) {
      // 0 leaves the cell empty, 1 and 2 give RT1, 3 gives RT2.
      const int pick = coin(rng);
      if (pick == 0) continue;
      const int t = pick == 3 ? 1 : 0;
      const float x = kCell * (c % kCols), y = kCell * (c / kCols);
      // Sides run from 6 to 9. The first piece ends at 13 at most and the second, from 16, at 25,
      // so they neither overlap nor leave the cell of 30.
      const float side = 6.0f + static_cast<float>(c % 4);
      ++k[t];
      element(types[t], ("R" + std::to_string(k[t])).c_str(), 10 * k[t], box(side, side), x + 4, y + 4);
      if (c % 5 == 0) {
        ++k[t];
        element(types[t], ("R" + std::to_string(k[t])).c_str(), 10 * k[t], box(side, side), x + 16, y + 16);
      }
    }
    real("RUBT.NTYPES", 2);
    text("RUBT.R1.NAME$", "foam");
    text("RUBT.R2.NAME$", "cork");
    renamerubberelmts(&doc, -1, false);
  }

  static uint64_t fnv(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    // The bytes are taken as unsigned, so the digest does not depend on whether char has a sign,
    // and the product wraps modulo 2^64.
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
  }
  // The rubber below "RUBBER": each element's name, number and extent.
  std::string rubberdigest() {
    std::string out;
    foreachsectionentry(sec(":RUBBER"), [&](zitemtree* t) {
      if (t->header == nullptr) return;
      out += name(t) + ":";
      foreachsectionentry(t, [&](zitemtree* e) {
        if (e->header == nullptr) return;
        char text[96];
        std::snprintf(text, sizeof text, " %s@%d[%.3f %.3f %.3f %.3f]", name(e).c_str(), e->firstnum, e->extent.xmin,
                      e->extent.ymin, e->extent.xmax, e->extent.ymax);
        out += text;
      });
      out += "\n";
    });
    return out;
  }
};

TEST_F(RubberClicks, ARunOfClicksKeepsItsResults) {
  std::mt19937 rng(kSeed);
  build(rng);
  zRubberType types[2]{};
  std::strcpy(types[0].name, "foam");
  // The layout names foam and cork but not felt, so felt clicks have to bring in a type of their
  // own: the RT3 of the expected digest.
  std::strcpy(types[1].name, "felt");
  zRubberParams params{};
  // The die spans 0..210 by 0..150 and the points reach 5 beyond it, so clicks and picks can fall
  // outside.
  std::uniform_real_distribution<float> wherex(-5.0f, kCell * kCols + 5.0f), wherey(-5.0f, kCell * kRows + 5.0f);
  std::uniform_int_distribution<int> kind(0, 9);
  // Per step: what the call answered, then digests of the rubber and of
  // the whole document, or what the pick selected.
  std::string run;
  for (int step = 0; step < 40; ++step) {
    // Braces evaluate left to right, so x is drawn before y; the arguments of a function call
    // would have no such order.
    zcoord_tag p{wherex(rng), wherey(rng)};
    const int k = kind(rng);
    char head[64];
    // Kinds 0 to 5 add rubber and 6 to 9 pick. Of the adds, 0 to 3 pass congruent 0, 4 passes 1
    // and 5 passes 2. As the type comes from k % 2, congruent 1 always goes with foam and
    // congruent 2 with felt.
    if (k < 6) {
      const int congruent = k < 4 ? 0 : k - 3;
      const int r = addRubberCoord(&doc, &view, &params, congruent, 0, &types[k % 2], &p, 1, 0.5f);
      std::snprintf(head, sizeof head, "add%d=%d ", congruent, r);
      run += head + std::to_string(fnv(rubberdigest())) + " " + std::to_string(fnv(state())) + "\n";
    } else {
      zselitemref* ref = nullptr;
      const int r = selectRubberElmt(&doc, &view, k == 9 ? 3.0f : 1.0f, &p, &ref);
      // The highlight is logged even when nothing is hit: a pick that misses leaves the last value
      // in place, as in pick=0 hl=8 some steps after pick=8.
      std::snprintf(head, sizeof head, "pick=%d hl=%d ", r, doc.rubberhltelmt);
      run += head;
      if (ref != nullptr) run += name(ref->env.node) + "/" + std::to_string(ref->ranges->from);
      run += "\n";
      idelselitemlst_impl(&ref);
    }
  }
  // There is one line per step, so the first line that differs names the step where the run
  // changed. Two neighbouring lines with equal digests are a click that answered 1 and changed
  // nothing the digests see.
  EXPECT_EQ(run,
      "pick=0 hl=0 \n"
      "pick=0 hl=0 \n"
      "pick=0 hl=0 \n"
      "add0=0 6509749825389503850 13816431554810730843\n"
      "add0=1 5563290362660111782 17598207394462222330\n"
      "pick=0 hl=0 \n"
      "pick=0 hl=0 \n"
      "add2=1 3826145427572623782 7546187431741735921\n"
      "pick=8 hl=8 RT3/100\n"
      "add0=1 11108285801911752152 17887779054099801403\n"
      "add2=1 17757065700703216857 9448429877610684979\n"
      "pick=0 hl=8 \n"
      "add0=1 7333660519517552120 7343006069757043585\n"
      "add0=1 7333660519517552120 7343006069757043585\n"
      "pick=0 hl=8 \n"
      "pick=1 hl=1 RT1/200\n"
      "pick=11 hl=11 RT3/10\n"
      "add0=1 2067726126217612819 7794344810321101480\n"
      "add0=1 10865253583132853483 14170738000592976649\n"
      "pick=0 hl=11 \n"
      "pick=11 hl=11 RT3/240\n"
      "add0=1 7338037196371182148 9386469242289311281\n"
      "pick=3 hl=3 RT1/90\n"
      "pick=12 hl=12 RT3/240\n"
      "add0=1 1934111455036546726 10809038362202651490\n"
      "pick=0 hl=12 \n"
      "add0=1 12597941902757945258 8994807956319056834\n"
      "pick=10 hl=10 RT3/150\n"
      "pick=10 hl=10 RT3/150\n"
      "pick=11 hl=11 RT3/230\n"
      "add1=1 10606137038794456014 11706335707807796531\n"
      "pick=1 hl=1 RT1/400\n"
      "add0=1 6981698206572318973 3989816843484513274\n"
      "pick=6 hl=6 RT3/220\n"
      "pick=1 hl=1 RT1/410\n"
      "pick=6 hl=6 RT3/150\n"
      "add0=1 14048832329353433447 4576726585600652312\n"
      "pick=5 hl=5 RT2/90\n"
      "pick=1 hl=1 RT1/420\n"
      "add2=1 10466795989152214375 16588394189213442922\n");
  // R22N1 lies 1.356 inside its cell of 30, from 1.356 to 28.644. R26N6 fills two cells with no
  // rule between them and so reaches 58.644 in x.
  EXPECT_EQ(rubberdigest(),
      "RT1:"
      " R13N4@130[124.000 94.000 131.000 101.000]"
      " R14N4@140[136.000 106.000 143.000 113.000]"
      " R15N3@150[154.000 94.000 162.000 102.000]"
      " R22N1@220[1.356 1.356 28.644 28.644]"
      " R23N1@230[1.356 31.356 28.644 58.644]"
      " R24N1@240[1.356 61.356 28.644 88.644]"
      " R25N1@250[31.356 1.356 58.644 28.644]"
      " R26N1@260[31.356 31.356 58.644 58.644]"
      " R27N1@270[31.356 61.356 58.644 88.644]"
      " R29N1@290[61.356 31.356 88.644 58.644]"
      " R30N1@300[61.356 61.356 88.644 88.644]"
      " R31N1@310[61.356 91.356 88.644 118.644]"
      " R32N1@320[61.356 121.356 88.644 148.644]"
      " R33N1@330[91.356 1.356 118.644 28.644]"
      " R34N1@340[91.356 31.356 118.644 58.644]"
      " R35N1@350[91.356 61.356 118.644 88.644]"
      " R36N1@360[91.356 91.356 118.644 118.644]"
      " R37N1@370[91.356 121.356 118.644 148.644]"
      " R38N1@380[121.356 1.356 148.644 28.644]"
      " R39N1@390[121.356 31.356 148.644 58.644]"
      " R40N1@400[151.356 31.356 178.644 58.644]"
      " R41N1@410[181.356 31.356 208.644 58.644]"
      " R42N1@420[181.356 61.356 208.644 88.644]"
      " R44N2@440[61.533 1.533 88.467 28.644]"
      " R45N1@450[181.356 121.356 208.644 148.644]\n"
      "RT2:"
      " R9N5@90[184.000 94.000 193.000 103.000]\n"
      "RT3:"
      " R26N6@260[1.356 91.356 58.644 118.644]"
      " R27N6@270[1.356 121.356 58.644 148.644]"
      " R31N6@310[121.356 61.356 178.644 88.644]"
      " R32N6@320[121.356 121.356 178.644 148.644]"
      " R33N6@330[151.356 1.356 208.644 28.644]\n");
}

// Loops from far smaller to far larger than the neighbourhood a click
// looks in first, each with the click off its centre: every one is found
// whole and filled.
TEST_F(RubberClicks, LoopsOfAnySizeAreFoundWhole) {
  doc.docmode = 3;
  const float sizes[] = {8.0f, 120.0f, 2500.0f};
  zRubberType foam{};
  std::strcpy(foam.name, "foam");
  zRubberParams params{};
  float x = 0;
  int n = 100;
  zitemtree* die = addsection(doc.rootsection, "DIE", 50);
  for (float w : sizes) {
    // Loops are half as high as wide and stand 10 apart: in x they span 0..8, 18..138 and
    // 148..2648.
    const float h = w / 2;
    const float r[][4] = {{x, 0, x + w, 0}, {x + w, 0, x + w, h}, {x + w, h, x, h}, {x, h, x, 0}};
    for (const auto& l : r) {
      zitem* it = line(n, l[0], l[1], l[2], l[3]);
      static_cast<zlineitem*>(it)->pointage = 2;
      additemnode(&doc, it, die, nullptr);
      n += 10;
    }
    x += w + 10;
  }
  x = 0;
  for (float w : sizes) {
    // w * 0.35 is 0.7 of the height w / 2, so the click is inside but off centre both ways. For w
    // = 120 it is (54, 42) in a loop from 18 to 138 that is 60 high.
    zcoord_tag p{x + w * 0.3f, w * 0.35f};
    ASSERT_EQ(addRubberCoord(&doc, &view, &params, 0, 0, &foam, &p, 1, 1), 1) << w;
    zitemtree* found = nullptr;
    foreachsectionentry(sec(":RUBBER:RT1"), [&](zitemtree* e) {
      // The loops share no x range, so an extent strictly between this loop's sides can only be
      // rubber that lies in it.
      if (e->header != nullptr && e->extent.xmin > x && e->extent.xmax < x + w) found = e;
    });
    ASSERT_NE(found, nullptr) << w;
    // The inset does not grow with the loop: the smallest, 8 by 4, holds rubber from 1.3556 to
    // 6.6444 in x.
    EXPECT_NEAR(found->extent.xmin, x + 1.3556f, 1e-3f) << w;
    EXPECT_NEAR(found->extent.xmax, x + w - 1.3556f, 1e-3f) << w;
    EXPECT_NEAR(found->extent.ymax, w / 2 - 1.3556f, 1e-3f) << w;
    x += w + 10;
  }
}

}  // namespace
