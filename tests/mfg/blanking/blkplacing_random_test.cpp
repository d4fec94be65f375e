// Every kind of placed blanking part on random frames and settings: each
// call answers by its result, and undo takes each placement back.
#include <random>
#include <string>
#include <vector>

#include "core/mfg/loops.h"
#include "core/model/undo.h"
#include "tests/mfg/blanking/blkfixture.h"

namespace {

// Throws random frames, settings and positions at fourteen placing operations and checks two
// things: the result stays within its range, and one undo restores the number of items in the
// listed sections. Each round starts from a fresh document, while the parameter objects live
// through all the kinds of that round. Between a placement and its undo, drag lines and clinging
// are queried as well, and they must leave no items behind. The random draws form one sequence, so
// an added or removed draw changes everything after it.
class BlkPlacingRandom : public BlkTest {
 protected:
  // The items in each of the sections parts are placed into (sections made
  // for a part may stay behind, empty).
  std::vector<int> counts() {
    std::vector<int> out;
    for (const char* p : {":BLKFRAME:BLKHWARE", ":BLKLTOOL:BLKHWARE", ":BLKUTOOL:BLKHWARE", ":BLKPUSHER:BLKHWARE",
                          ":BLKFRAME:JGR", ":BLKLTOOL:JGR", ":BLKUTOOL:TBOLT", ":BLKUTOOL:PRS", ":BLKUTOOL:AIRH",
                          ":BLKPUSHER:AIRH", ":BLKPUSHER:SOP", ":BLKUTOOL:SOP", ":BLKPUSHER:SOP:N1",
                          ":BLKUTOOL:SOP:N1", ":BLKLTOOL:EDGE", ":BLKUTOOL:EDGE", ":BLKLTOOL:COMBO",
                          ":BLKPUSHER:PUSH"}) {
      // A section that doesn't exist leaves the list null and so counts like an empty one. The
      // comparison is by number of items, not by their geometry.
      zitem* own = nullptr;
      if (zitemtree* s = sec(p)) gettreeitems(s, &own);
      out.push_back(countlist(own));
    }
    return out;
  }
};

TEST_F(BlkPlacingRandom, PlacementsUndoCleanly) {
  // The fixed seed makes a failure repeatable, and the round and kind in the message say where it
  // arose. The distributions may give other values with another standard library.
  std::mt19937 rng(4711);
  std::uniform_real_distribution<float> pos(-150, 250);
  std::uniform_real_distribution<float> turn(0, 360);
  std::uniform_int_distribution<int> pick(0, 3);
  // A negative, a zero, a huge and an ordinary value; pick yields 0 to 3 and so reaches all four.
  const float extremes[4] = {-1, 0, 1e9f, 25};
  for (int round = 0; round < 12; ++round) {
    // Swaps in a fresh document within one test. The calls stay paired: the first TearDown closes
    // the framework's own SetUp, and the framework's final TearDown closes the last SetUp here.
    TearDown();
    SetUp();
    // pos runs from -150 to 250, so w lies between 42.5 and 142.5 and h between 41.25 and 91.25.
    // Even the smallest design leaves room for the 5 wide inset of the pusher below.
    const float w = 40 + pos(rng) / 4 + 40, h = 30 + pos(rng) / 8 + 30;
    rect(":L1:D1", 0, 0, w, h);
    if (pick(rng) != 0) rect(":SHEET:EDGE", -100, -100, w + 100, h + 100, 2);
    if (pick(rng) != 0) rect(":BLKUTOOL:EDGE:FIXED", -120, -120, w + 300, h + 700, 231);
    if (pick(rng) != 0) rect(":BLKPUSHER:PUSH:N1", 5, 5, w - 5, h - 5, pick(rng) == 0 ? 1 : 235);
    if (pick(rng) == 0) rect(":BLKLTOOL:LHOLE:N1", 2, 2, w - 2, h - 2, 228);
    // Each setting has a one in four chance of being replaced; otherwise it keeps what the fixture
    // gave it.
    for (const char* v : {"BLK.PAIR.MAX", "BLK.PAIR.BAR", "BLK.SOP.ECLRN", "BLK.BLKTYP", "BLK.TBOLT.L1",
                          "BLK.TBOLT.LZMAX", "BLK.PAIR.SHAPE", "BLK.LEDGE.LTYPE", "BLK.LHOLE.HOFF",
                          "BLK.PUSH.MRG", "BLK.LHOLE.ULSAV", "BLK.PUSH.ULTAV"})
      if (pick(rng) == 0) real(v, extremes[pick(rng)]);
    real("BLK.SOP.PNUM", 1);
    real("BLK.SOP.PIN1.SIZE", 4);
    real("BLK.SOP.PIN1.CLRN", 8);
    const char* bolts[4] = {"25", "0", "-1", "1e9"};
    text("BLK.TBOLT.NAM$", bolts[pick(rng)]);
    BeginUndo(&doc, &view);
    RebuildFrame(&doc, &view, &hints);
    EndUndo(&doc, &view);

    // bolt, prs and air read the document, so the settings above have to be written first. hw, jog
    // and sop are filled in by hand instead.
    CIBlkHWareParams hw;
    std::snprintf(hw.name, sizeof hw.name, "HW");
    hw.design = makerectitems(0, 0, 10, 10, static_cast<int16_t>(pick(rng) == 0 ? 245 : 227));
    CIBlkJoggerParams jog;
    std::snprintf(jog.name, sizeof jog.name, "JG");
    jog.design = makerectitems(-5, 0, 5, 40, 227);
    CITBoltParams bolt;
    bolt.ReadParams(&doc);
    CIPresserParams prs;
    prs.ReadParams(&doc);
    prs.design = makerectitems(0, 0, 10, 10, 1);
    CIBlkSOPParams sop;
    sop.design = makerectitems(-2, -2, 2, 2, pick(rng) == 0 ? 245 : 233);
    CIBlkAirHParams air;
    air.ReadParams(&doc);

    for (int kind = 0; kind < 14; ++kind) {
      const std::vector<int> before = counts();
      // Braced initialisers are evaluated from left to right, so x is drawn before y with every
      // compiler.
      const zcoord_tag p{pos(rng), pos(rng)}, q{pos(rng), pos(rng)};
      const float a = turn(rng);
      unsigned int n1 = 0, n2 = 0;
      int r = 0;
      const int stepsbefore = steps();
      BeginUndo(&doc, &view);
      switch (kind) {
        case 0: r = hw.Create(&doc, &view, &hints, p, a, pick(rng) & 1, n1); break;
        case 1: r = jog.Create(&doc, &view, &hints, p, a, pick(rng) & 1, n1); break;
        case 2: r = bolt.Create(&doc, &view, &hints, p, n1, n2); break;
        case 3: r = prs.Create(&doc, &view, &hints, p, a, n1); break;
        case 4: r = sop.Create(&doc, &view, &hints, p, a, static_cast<unsigned>(pick(rng) & 1), n1); break;
        case 5: r = air.Create(&doc, &view, &hints, p, q, n1, n2); break;
        case 6: r = AddStandOffPins(&doc, &view, &hints, 1); break;
        case 7: r = MakeLowerBlkBoardEdge(&doc, &view, &hints); break;
        case 8: r = MakeUpperBlkBoardEdge(&doc, &view, &hints); break;
        case 9: r = MakeBlkComboHole(&doc, &view, &hints); break;
        case 10: {
          CIAdjustContourParams adjust(1);
          char path[kBlkPathSize] = ":BLKPUSHER:PUSH:N1";
          // Gives 1, 51, 101 or 151. The two are drawn independently, so the last may equal the
          // first or come before it, and the call has to cope with that.
          const short first = static_cast<short>(1 + pick(rng) * 50), last = static_cast<short>(1 + pick(rng) * 50);
          r = adjust.AdjustOffsetAtLine(&doc, &view, &hints, a, extremes[pick(rng)], first, last, path, 1);
          // Makes loose lines only, which are freed at once.
          zitem* moved = adjust.GetDragLines(&doc, a, 3, first, last, path, 235);
          idelitemlist_impl(&moved);
          break;
        }
        case 11: {
          CIBlkHoleParams holes;
          holes.ReadParams(&doc);
          r = holes.RecalcAll(&doc, &view, &hints);
          break;
        }
        case 12: {
          CIPushEdgeParams push;
          push.ReadParams(&doc);
          r = pick(rng) == 0 ? push.RecalcOne(&doc, &view, &hints, 1) : push.RecalcAll(&doc, &view, &hints);
          break;
        }
        case 13: {
          CIPushAirHParams holes(pick(rng) & 1);
          holes.ReadParams(&doc);
          r = holes.RecalcAll(&doc, &view, &hints);
          break;
        }
      }
      EndUndo(&doc, &view);
      // Random input may well be refused, so any result from -4 to 1 is accepted, not success
      // alone.
      EXPECT_GE(r, -4) << round << " " << kind;
      EXPECT_LE(r, 1) << round << " " << kind;
      // The drag lines of the same place answer too.
      zitem* items = nullptr;
      int valid = 0;
      // Only the side effects matter here: the results aren't checked, and the list is freed
      // before the next call reuses the pointer.
      jog.GetDragLines(&doc, p, true, a, &items, valid);
      idelitemlist_impl(&items);
      air.GetDragLines(&doc, p, q, &items, valid);
      idelitemlist_impl(&items);
      float angle = 0;
      int onframe = 0;
      unsigned int pusher = 0;
      jog.PosPt_Cling(&doc, p, a, 10, onframe, angle);
      sop.PosPt_Cling(&doc, p, 3, 10, pusher, angle);
      // A refused call may add no step. Undoing regardless would then take back an earlier one,
      // such as the frame's rebuild, and spoil the remaining kinds of the round.
      if (steps() > stepsbefore) undosteps(&doc, false);
      const std::vector<int> after = counts();
      EXPECT_EQ(after, before) << round << " " << kind;
    }
  }
}

}  // namespace
