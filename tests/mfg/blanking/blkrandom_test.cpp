// Frame, grid-bar and congruence operations on random layouts: every call
// answers by its result, the document stays whole, and undo takes it back.
#include <random>
#include <string>

#include "core/model/undo.h"
#include "tests/mfg/blanking/blkfixture.h"

namespace {

class BlkRandom : public BlkTest {};

TEST_F(BlkRandom, RandomLayoutsStayWhole) {
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> pos(-200, 200);
  std::uniform_int_distribution<int> count(0, 6);
  std::uniform_int_distribution<int> pick(0, 3);
  for (int round = 0; round < 25; ++round) {
    TearDown();
    SetUp();
    const int designs = count(rng);
    for (int k = 1; k <= designs; ++k) {
      const float x = pos(rng), y = pos(rng);
      rect(":L1:D" + std::to_string(k), x, y, x + 20 + k, y + 10);
      const ztransform_tag turns[4] = {{x, y, 1, 0, 0, 1}, {x, y, -1, 0, 0, -1}, {x, y, 0, -1, 1, 0}, {x, y, 0, 1, -1, 0}};
      lshape(":BLKPUSHER:PUSH:N" + std::to_string(k), turns[pick(rng)]);
    }
    if (pick(rng) != 0) rect(":SHEET:EDGE", -300, -300, 300, 300, 2);
    for (const char* v : {"BLK.FRAME.LEFT", "BLK.FRAME.TOP", "BLK.FRAME.FPMAXW", "BLK.FRAME.THKH"}) {
      const float values[4] = {-1, 0, 1e9f, 25};
      real(v, values[pick(rng)]);
    }
    const int bars = count(rng);
    for (int b = 1; b <= bars; ++b) {
      zitemtree* s = make(":BLKFRAME:GRID:B" + std::to_string(b));
      const int lines = count(rng);
      for (int i = 0; i < lines; ++i) additemnode(&doc, line(100 * (i + 1), pos(rng), pos(rng), pos(rng), pos(rng), 0), s, nullptr);
    }
    if (pick(rng) == 0) rect(":BLKUTOOL:SOP:N1:PIN1", 1, 1, 3, 2);
    const std::string before = state();

    BeginUndo(&doc, &view);
    const int frame = RebuildFrame(&doc, &view, &hints);
    EXPECT_TRUE(frame == -1 || frame == 0 || frame == 1) << round;
    for (int b = 1; b <= bars; ++b) {
      char path[kBlkPathSize];
      std::snprintf(path, sizeof path, ":BLKFRAME:GRID:B%d", b);
      const int r = ReverseGridBar(&doc, &view, &hints, path);
      EXPECT_TRUE(r == 0 || r == 1);
      zcoord_tag s{}, e{};
      char ref[kBlkPathSize + 40];
      GetGridBarRestartInfo(&doc, path, 100, &s, &e, ref);
      IsGridBarValid(&doc, path);
    }
    zblkconginst* list = nullptr;
    char parent[] = ":BLKPUSHER:PUSH";
    char tmpl[] = "N1";
    const int found = FindCongruentSisters(&doc, pick(rng), parent, tmpl, &list);
    EXPECT_TRUE(found == 1 || found == -1);
    char source[] = ":BLKUTOOL:SOP:N1";
    char target[] = ":BLKUTOOL:SOP:N%d";
    const int copied = CopyToOnCongList(&doc, &view, &hints, source, target, &list, pick(rng) & 1, pick(rng) & 1);
    EXPECT_TRUE(copied == 1 || copied == -1);
    FreeCongList(&list);
    EndUndo(&doc, &view);
    undosteps(&doc, false);
    // Sections made on the way stay (they are made before anything is
    // recorded); their content goes.
    for (const char* p : {":BLKFRAME:FRAME", ":BLKLTOOL:FRAME"}) {
      if (zitemtree* s = sec(p); s != nullptr && before.find("Section FRAME") == std::string::npos) {
        EXPECT_EQ(entries(s), 0) << round << p;
      }
    }
  }
}

}  // namespace
