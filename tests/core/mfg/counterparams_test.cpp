// The counter parameter set: save and restore through "CNTP.", the crease
// pointages, the grain test, the counter settings and subtype conflicts.
#include "core/mfg/counterparams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/countertune.h"
#include "tests/core/model/designfixture.h"

namespace {

class CounterParams : public DesignTest {
 protected:
  // A set complete enough to restore.
  static zcounterparams basic() {
    // The width 1.2 and the depth 0.6 are also the values that empty widths and depths of the
    // subtype table are expected to read back as.
    zcounterparams p{};
    std::strcpy(p.chwwgtext, "1.2");
    p.chwwg = 1.2f;
    p.chwxg = 1.4f;
    p.crechd = 0.6f;
    p.wgal = 15;
    p.tac = 60;
    p.tap = 20;
    return p;
  }
  float real(const char* name) {
    float v = -1;
    getrealvarbyname(&doc, name, &v);
    clearmsg();
    return v;
  }
  zitem* crease(float x0, float y0, float x1, float y1, int16_t pointage, int16_t rule = 2) {
    zitem* l = line(0, x0, y0, x1, y1, rule);
    asline(l)->pointage = pointage;
    return l;
  }
};

TEST_F(CounterParams, SubtypeTableSavesConsecutiveAndRestoresCompacted) {
  // Old entries up to 12 that a shorter table must remove.
  zcounterparams old = basic();
  for (int k = 0; k < 12; ++k) old.subtype[k] = static_cast<int16_t>(k + 1);
  isavecounterparams_impl(&doc, &old);
  EXPECT_TRUE(varexists(&doc, "CNTP.CWST12"));

  zcounterparams p = basic();
  // The even slots 0 to 20 hold types 20 to 30. Saved without the gaps, slot 16 becomes entry 9
  // with type 28, and slot 18 becomes entry 10 with type 29 and takes its width 3.0 along. Eleven
  // entries remain, so number 12 of the older table has to go.
  for (int k = 0; k < 11; ++k) p.subtype[2 * k] = static_cast<int16_t>(20 + k);  // gaps between
  p.subwwg[0] = 0;     // reads back with the default width
  p.subwxg[0] = 2.5f;
  p.subwwg[18] = 3.0f; // entry number 10
  p.subtype[5] = 101;  // outside 1..100: an empty entry
  isavecounterparams_impl(&doc, &p);
  clearmsg();
  EXPECT_FLOAT_EQ(real("CNTP.CHWST9"), 28);
  EXPECT_FLOAT_EQ(real("CNTP.CWST10"), 29);
  EXPECT_FLOAT_EQ(real("CNTP.CWWG10"), 3.0f);
  EXPECT_TRUE(varexists(&doc, "CNTP.CWXG10"));
  EXPECT_FALSE(varexists(&doc, "CNTP.CHWST10")) << "10 and on take the short names";
  EXPECT_FALSE(varexists(&doc, "CNTP.CWST12")) << "numbers after the last are gone";
  EXPECT_FALSE(varexists(&doc, "CNTP.CDEP1")) << "depths only for steel counters";
  clearmsg();

  zcounterparams back{};
  ASSERT_EQ(irescounterparams_impl(&doc, &back), 1);
  // Restored entries fill the table from slot 0 on, so an entry does not keep its slot number over
  // a save and restore.
  for (int k = 0; k < 11; ++k) EXPECT_EQ(back.subtype[k], 20 + k) << k;
  EXPECT_EQ(back.subtype[11], 0);
  EXPECT_FLOAT_EQ(back.subwwg[0], 1.2f) << "width 0 reads as the default";
  EXPECT_FLOAT_EQ(back.subwxg[0], 2.5f);
  EXPECT_FLOAT_EQ(back.subdepth[0], 0.6f) << "no depth reads as the crease channel depth";
  EXPECT_FLOAT_EQ(back.subwwg[9], 3.0f);
  EXPECT_STREQ(back.chwwgtext, "1.2");
  EXPECT_TRUE(msgok());
}

TEST_F(CounterParams, PointagesDepthsAndMandatoryMembers) {
  zcounterparams p = basic();
  p.type = 1;
  p.pntw = 255;
  p.subtype[0] = 4;
  p.subwwg[0] = p.subwxg[0] = 1;
  p.subdepth[0] = 0.0005f;
  isavecounterparams_impl(&doc, &p);
  // Pointage 255 is stored as 1.5. Reading allows a small difference, as 1.504 still gives 255,
  // while 2.9 loses its fraction and gives 2.
  EXPECT_FLOAT_EQ(real("CNTP.PNTW"), 1.5f);
  zcounterparams back{};
  ASSERT_EQ(irescounterparams_impl(&doc, &back), 1);
  EXPECT_EQ(back.pntw, 255);
  EXPECT_FLOAT_EQ(back.subdepth[0], 0.6f) << "a depth of 0.0005 reads as the crease channel depth";
  setrealvarbyname(&doc, "CNTP.PNTW", 1.504f);
  irescounterparams_impl(&doc, &back);
  EXPECT_EQ(back.pntw, 255);
  setrealvarbyname(&doc, "CNTP.PNTW", 2.9f);
  irescounterparams_impl(&doc, &back);
  EXPECT_EQ(back.pntw, 2);

  deletevarbyname(&doc, "CNTP.TAC");
  // back still holds type 1 from the restores above, so the 0 checked next shows that a failed
  // restore also clears what the caller's struct held.
  EXPECT_EQ(irescounterparams_impl(&doc, &back), 0);
  EXPECT_EQ(back.type, 0) << "the rest stays zero";
  EXPECT_TRUE(msgok()) << "a missing member leaves no message";
}

TEST_F(CounterParams, UnitScaleAndFrameMembers) {
  doc.unitscale = 25.4f;
  zcounterparams p = basic();
  p.chwwg = 2.54f;
  p.fwid = 300;
  p.fspos = 4;
  p.cbnbd = 7;
  std::strcpy(p.phws, "HOLE.DES");
  isavecounterparams_impl(&doc, &p);
  // 2.54 / 25.4 = 0.1 is stored, and the restore multiplies it back. basic() left the text at 1.2,
  // so the 2.54 checked below comes from the number, not from the text.
  EXPECT_NEAR(real("CHWWG"), 0.1f, 1e-6) << "values in drawing units";
  zcounterparams back{};
  ASSERT_EQ(irescounterparams_impl(&doc, &back), 1);
  EXPECT_NEAR(back.chwwg, 2.54f, 1e-5);
  EXPECT_FLOAT_EQ(back.fwid, 300);
  EXPECT_EQ(back.fspos, 4);
  // The 7 comes back as 1: the member is read as on or off.
  EXPECT_EQ(back.cbnbd, 1);
  EXPECT_STREQ(back.phws, "HOLE.DES");
}

TEST_F(CounterParams, RandomSetsRoundTrip) {
  std::mt19937 rng(103);
  std::uniform_real_distribution<float> v(0, 50);
  for (int round = 0; round < 20; ++round) {
    zcounterparams p = basic();
    p.type = round % 2;
    for (int k = 0; k < kCounterSubtypes; ++k) {
      // Leaves about a third of the slots empty, so that the entries have to close up on saving; j
      // below counts the filled ones.
      if (rng() % 3 == 0) continue;
      p.subtype[k] = static_cast<int16_t>(1 + rng() % 100);
      // At least 0.5, since a 0 would come back as the default and not as itself.
      p.subwwg[k] = 0.5f + v(rng);
      p.subwxg[k] = 0.5f + v(rng);
      p.subdepth[k] = 0.5f + v(rng);
    }
    p.pgap = v(rng);
    p.rsins = static_cast<int32_t>(rng() % 3);
    p.cemcl = v(rng);
    p.fnrot = static_cast<int32_t>(rng() % 4);
    isavecounterparams_impl(&doc, &p);
    zcounterparams back{};
    ASSERT_EQ(irescounterparams_impl(&doc, &back), 1);
    int j = 0;
    for (int k = 0; k < kCounterSubtypes; ++k) {
      if (p.subtype[k] == 0) continue;
      EXPECT_EQ(back.subtype[j], p.subtype[k]);
      EXPECT_FLOAT_EQ(back.subwwg[j], p.subwwg[k]);
      EXPECT_FLOAT_EQ(back.subwxg[j], p.subwxg[k]);
      if (p.type == 1) {
        EXPECT_FLOAT_EQ(back.subdepth[j], p.subdepth[k]);
      }
      ++j;
    }
    EXPECT_FLOAT_EQ(back.pgap, p.pgap);
    EXPECT_EQ(back.rsins, p.rsins);
    EXPECT_FLOAT_EQ(back.cemcl, p.cemcl);
    EXPECT_EQ(back.fnrot, p.fnrot);
    EXPECT_EQ(back.type, p.type);
  }
}

TEST_F(CounterParams, CreasePointagesAndGrain) {
  int32_t wg = 9, xg = 9, second = 9;
  // The 9s show that all three results are set even when the design has no creases.
  EXPECT_EQ(findcreasepointages(0, &wg, &xg, &second), 0.0f);
  EXPECT_EQ(wg, 0);
  EXPECT_EQ(xg, 0);
  EXPECT_EQ(second, 0);

  setrealvarbyname(&doc, "GRAIN", 0);
  clearmsg();
  additemnode(&doc, crease(0, 0, 50, 0, 2), doc.rootsection, nullptr);     // with the grain (x)
  additemnode(&doc, crease(0, 5, 30, 5, 3), doc.rootsection, nullptr);
  additemnode(&doc, crease(0, 0, 0, 40, 255), doc.rootsection, nullptr);   // across
  additemnode(&doc, crease(5, 0, 5, 10, 4, 8), doc.rootsection, nullptr);  // reverse crease
  additemnode(&doc, crease(9, 0, 9, 90, 6, 1), doc.rootsection, nullptr);  // a cut: not counted
  additemnode(&doc, crease(7, 0, 7, 90, 300), doc.rootsection, nullptr);   // pointage out of range
  const float t = findcreasepointages(0, &wg, &xg, &second);
  // The pointage with the greater length wins: with the grain 50 of pointage 2 against 30 of 3,
  // across it 40 of 255 against 10 of 4. The cut and the crease with pointage 300 are 90 long each
  // and would win if they were counted.
  EXPECT_EQ(wg, 2);
  EXPECT_EQ(xg, 255);
  EXPECT_EQ(second, 3);
  EXPECT_NEAR(t, 2 * 0.014f * 25.4f, 1e-5);
  // 255 counts as 1.5 here as well: 1.5 x 0.3556 = 0.5334, against 0.7112 for pointage 2.
  EXPECT_NEAR(findcreasepointages(1, &wg, &xg, &second), 1.5f * 0.014f * 25.4f, 1e-5);

  zitem* diagonal = crease(0, 0, 10, 10, 2);
  // The diagonal is 45 degrees or 0.785 radians off the grain: beyond a tolerance of 0.2618 it
  // counts as across, within one of 0.8 it does not.
  EXPECT_EQ(crossgraintest(&doc, diagonal, 0.2617994f), 1);
  EXPECT_EQ(crossgraintest(&doc, diagonal, 0.8f), 0);
  zitem* upright = crease(0, 0, 0.1f, 10, 2);
  setrealvarbyname(&doc, "GRAIN", 1);
  EXPECT_EQ(crossgraintest(&doc, upright, 0.2617994f), 0) << "grain 1 runs along y";
  ideleteitem_impl(&diagonal);
  ideleteitem_impl(&upright);
  clearmsg();
}

TEST_F(CounterParams, LoadedSettings) {
  zcounterparams p = basic();
  p.chwwg = 1.0f;
  p.chwxg = 2.0f;
  p.chgt = 0;
  p.pgap = 0.2f;
  p.chamfd = 1;
  p.tac = 90;
  p.maxcd = 1.5f;
  p.usece = 0;
  p.peroff = 3;
  loadcountertune(&p);
  const zcountertune& t = countertune();
  EXPECT_FLOAT_EQ(t.halfwidth, 1.2f);
  EXPECT_NEAR(t.endclearance, 1.2f * 1.3f + 1.905f + 0.3556f, 1e-5);
  // tac is the full angle, so half of its 90 degrees goes into the tangent, and the 2 that comes
  // out is more than maxcd allows.
  EXPECT_NEAR(t.chamferwidth, 1.5f, 1e-6) << "2 tan 45 capped at the maximum";
  EXPECT_EQ(t.peroff, 0.0f) << "no crease ends clear the perforation offset";
  EXPECT_EQ(t.nocreaseends, 1);
  EXPECT_NEAR(t.wgal, 15 * 0.0174532905f, 1e-6);
  EXPECT_FLOAT_EQ(real("CNTP.PNTW"), 0) << "no creases: main pointage 0 written back";
  clearcounterlists(&countertune());
}

TEST_F(CounterParams, SubtypeConflicts) {
  zdoc_tag* a = addembeddoc(&doc, "A.DES");
  zdoc_tag* b = addembeddoc(&doc, "B.DES");
  a->loaded = b->loaded = 1;  // variables live only in loaded designs
  // Both designs get subtype 3 with the same widths, so the depth is the one value of the entry
  // that can differ.
  auto table = [](zdoc_tag* d, float depth, float type) {
    zcounterparams p{};
    p.type = static_cast<int32_t>(type);
    p.subtype[0] = 3;
    p.subwwg[0] = p.subwxg[0] = 1;
    p.subdepth[0] = depth;
    isavecounterparams_impl(d, &p);
  };
  table(a, 0.5f, 1);
  table(b, 0.7f, 0);
  zcntconflict* list = nullptr;
  EXPECT_EQ(countersubtypeconflicts(a, b, &list, true), 0) << "depths need both types positive";
  table(b, 0.7f, 1);
  // A single difference gives two list entries, one for each design: A.DES comes first, then the
  // other one with its depth 0.7.
  EXPECT_EQ(countersubtypeconflicts(a, b, &list, true), 2);
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->filename, "A.DES");
  EXPECT_FLOAT_EQ(list->next->depth, 0.7f);
  EXPECT_EQ(countersubtypeconflicts(a, b, &list, false), 0) << "plates only compare plates";
  EXPECT_EQ(countersubtypeconflicts(a, a, &list, true), 0);
  freecntconflicts(&list);
  EXPECT_EQ(list, nullptr);
}

}  // namespace
