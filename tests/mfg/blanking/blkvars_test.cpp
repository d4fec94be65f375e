// The blanking settings: fallbacks, rounding of the integer and frame-type
// readers, path definition by the writers, and section names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/lang/varstore.h"
#include "iface/docvars.h"
#include "mfg/blanking/blkframe.h"
#include "mfg/blanking/blkvars.h"
#include "tests/core/model/designfixture.h"

namespace {

// Checks the readers and writers of the blanking settings, and the names and frame and board sizes
// worked out from them. A test stores raw numbers with real, or leaves them unset to get the
// fallbacks, and then calls the blk functions. What those store is looked up by path with get and
// has, independently of the readers. The sizing functions write settings back into the document,
// so the order of calls within a test matters.
class BlkVars : public DesignTest {
 protected:
  // The path is defined before the value is stored. A failed ASSERT leaves only this helper; the
  // calling test goes on.
  void real(const char* path, float v) {
    blkdefinepath(&doc, path);
    ASSERT_EQ(isetirealvar(&doc, path, v), 1) << path;
  }
  bool has(const char* path) { return icheckvarexists(&doc, path) != 0; }
  float get(const char* path) {
    // A marker no setting here uses: the result of the read is ignored, so a variable that is not
    // found shows up as a wrong number instead of passing as 0.
    float v = -12345;
    igetirealvar(&doc, path, &v);
    return v;
  }
};

TEST_F(BlkVars, MissingSettingsGiveTheirFallbacks) {
  EXPECT_EQ(blkFrameFphgt(&doc), 1063.0f);
  EXPECT_EQ(blkTboltLzmax(&doc), 310.0f);
  EXPECT_EQ(blkLholeScohav(&doc), -6.5f);
  EXPECT_EQ(blkUedgeVcrad(&doc), 0.02953f);
  EXPECT_EQ(blkFrameOfftyp(&doc), 4);
  EXPECT_TRUE(blkTboltBmir(&doc));
  EXPECT_EQ(blkframetype(&doc), 0);
  EXPECT_TRUE(blkBlanker0(&doc));
  // A null document reads the same.
  EXPECT_EQ(blkFrameZmax(nullptr), 1220.0f);
  EXPECT_EQ(blkPairBar(nullptr), 40.0f);
  // Filled beforehand to show that a text that is not set empties the buffer as well as returning
  // false.
  char text[kBlkTextSize] = "junk";
  EXPECT_FALSE(blkTboltNam(&doc, text));
  EXPECT_STREQ(text, "");
  EXPECT_TRUE(msgok());
}

TEST_F(BlkVars, StoredValuesAreRoundedByTheirKind) {
  struct Case {
    float stored;
    int ledge;      // "BLK.LEDGE.BTYPE", rounded half up
    // The two readers part below zero: -0.7 is expected as 0 for the ledge, as adding 0.5 and
    // cutting toward zero gives, but as -1 for the frame type, the next integer down.
    int frametype;  // "BLK.FRAME.TYPE", the integer not above
  } cases[] = {{2.6f, 3, 2}, {-0.7f, 0, -1}, {1.9f, 2, 1}, {-0.5f, 0, -1}, {2.4f, 2, 2}};
  for (const Case& c : cases) {
    real("BLK.LEDGE.BTYPE", c.stored);
    real("BLK.FRAME.TYPE", c.stored);
    EXPECT_EQ(blkLedgeBtype(&doc), c.ledge) << c.stored;
    EXPECT_EQ(blkframetype(&doc), c.frametype) << c.stored;
  }
  real("BLK.TBOLT.BMIR", 0);
  EXPECT_FALSE(blkTboltBmir(&doc));
  // The blanker type is cut down, not rounded: 3.7 counts as 3.
  real("BLK.BLKTYP", 3.7f);
  EXPECT_TRUE(blkBlanker3(&doc));
  EXPECT_FALSE(blkBlanker0(&doc));
}

TEST_F(BlkVars, WritersDefineThePathLevelByLevel) {
  ASSERT_FALSE(has("BLK."));
  EXPECT_TRUE(blksetUedgeLeft(&doc, 12.5f));
  EXPECT_TRUE(has("BLK."));
  EXPECT_TRUE(has("BLK.UEDGE."));
  EXPECT_EQ(get("BLK.UEDGE.LEFT"), 12.5f);
  EXPECT_EQ(blkUedgeLeft(&doc), 12.5f);
  // The neighbours keep reading their fallbacks.
  EXPECT_EQ(blkUedgeRight(&doc), 10.0f);
  EXPECT_FALSE(blksetreal(nullptr, "BLK.UEDGE.TOP", 1));

  char name[kBlkTextSize] = "FRONT-A";
  EXPECT_TRUE(blksetFrameFfrnt(&doc, name));
  char back[kBlkTextSize];
  EXPECT_TRUE(blkFrameFfrnt(&doc, back));
  EXPECT_STREQ(back, "FRONT-A");
}

TEST_F(BlkVars, TextWriterFailureEmptiesTheTextAndReportsIt) {
  // A real variable under that name cannot take a text.
  char name[kBlkTextSize] = "PART";
  // On failure the caller's own buffer is emptied, so a caller that still needs the text must keep
  // a copy. For a null document only the false result is checked.
  EXPECT_FALSE(blksettext(&doc, "BLK.FRAME.", name));
  EXPECT_STREQ(name, "");
  char none[kBlkTextSize] = "PART";
  EXPECT_FALSE(blksettext(nullptr, "BLK.FRAME.FSIDE$", none));
}

TEST_F(BlkVars, HoleAndPusherBottomAdjustmentsAreSeparateKeys) {
  // A value under the similar key LBAV must not leak into the hole's reader, which keeps its
  // fallback 0.5 until BAV itself is set.
  real("BLK.LHOLE.LBAV", 99);
  EXPECT_EQ(blkLholeBav(&doc), 0.5f);
  real("BLK.LHOLE.BAV", 2);
  EXPECT_EQ(blkLholeBav(&doc), 2.0f);
  EXPECT_EQ(blkPushLbav(&doc), 6.0f);
}

TEST_F(BlkVars, SectionNames) {
  char out[kBlkTextSize];
  const auto name = [&](void (*f)(int, char*), int k) {
    f(k, out);
    return std::string(out);
  };
  // Numbers start at 1; for 0 or less these give an empty name. The buffer is shared by all the
  // calls, so an empty result has to be written, not just left.
  EXPECT_EQ(name(blknamepusheredge, 0), "");
  EXPECT_EQ(name(blknamepusheredge, 3), ":BLKPUSHER:PUSH:N3");
  EXPECT_EQ(name(blknameblankhole, 2), ":BLKLTOOL:LHOLE:N2");
  EXPECT_EQ(name(blknamepusherairhole, 4), ":BLKPUSHER:AIRH:N4");
  EXPECT_EQ(name(blknameupperairhole, -1), "");
  EXPECT_EQ(name(blknamestandoffpin, 7), "PIN7");
  EXPECT_EQ(name(blknamesupportbar, 1), "SBAR1");
  EXPECT_EQ(name(blknamephotocell, 5), "PC5");
  EXPECT_EQ(name(blknameairhole, 0), "");
  // Here 0 is not refused: it names the section that holds the numbered ones, without an N part.
  EXPECT_EQ(name(blknamestandoffsection, 0), ":BLKPUSHER:SOP");
  EXPECT_EQ(name(blknameupperstandoffsection, 2), ":BLKUTOOL:SOP:N2");
  blknamehardwaresection(":BLKLTOOL", out);
  EXPECT_STREQ(out, ":BLKLTOOL:BLKHWARE");
}

TEST_F(BlkVars, FrameSizeOfAnEmptyDocument) {
  float offset = 0;
  ASSERT_EQ(blkframeoffset(&doc, 0, 100, &offset), 1);
  EXPECT_EQ(offset, -75.0f);
  float w = 1, h = 1;
  ASSERT_EQ(blkframesizeformachine(&doc, 0, 100, &w, &h), 1);
  // The size call also stores the frame's bottom as a setting. With no layout the width comes out
  // negative and is returned as it is, not limited to 0.
  EXPECT_EQ(get("BLK.FRAME.BOTTOM"), 110.0f);
  EXPECT_EQ(w, -21.0f);
  EXPECT_EQ(h, 989.0f);
  EXPECT_EQ(blkframesizeformachine(nullptr, 0, 100, &w, &h), 0);
  EXPECT_EQ(w, 0.0f);
  EXPECT_EQ(blkframebottom(nullptr, 0, 100), 0);

  // The result says which measure is off: 0 for none, 1 for the first of each pair, 2 for the
  // second.
  EXPECT_EQ(blkframefitcheck(500, 900, 500.004f, 900), 0);
  EXPECT_EQ(blkframefitcheck(500.01f, 900, 500, 900), 1);
  EXPECT_EQ(blkframefitcheck(500, 900.01f, 500, 900), 2);
}

TEST_F(BlkVars, FrameOffsetFromTheLayoutAndCustomPieces) {
  real("BLK.FRAME.OFFTYP", 3);
  float offset = 0;
  blkframeoffset(&doc, 0, 100, &offset);
  // The same two arguments gave -75 under the fallback type 4.
  EXPECT_EQ(offset, 25.0f);

  real("BLK.FRAME.TYPE", 2);
  real("BLK.FRAME.CTHKS", 12);
  real("BLK.FRAME.FPCUSW", 800);
  EXPECT_EQ(blksidethick(&doc), 12.0f);
  // The stored custom width counts for type 1 only in these checks; under type 2 the reader
  // answers -1 though 800 is set.
  EXPECT_EQ(blkfrontwidth(&doc), -1.0f);
  real("BLK.FRAME.TYPE", 1);
  EXPECT_EQ(blkfrontwidth(&doc), 800.0f);
  EXPECT_EQ(blkfrontthick(&doc), 9.0f);
}

TEST_F(BlkVars, UpperBoardSizing) {
  real("BLK.UEDGE.SUGG", 2);
  real("BLK.UEDGE.SUGWID", 900);
  real("BLK.UEDGE.SUGHGT", 600);
  // The layout is 700 wide and 400 high. A suggested width of 900 leaves 200, split into 100 on
  // each side; of the height 600, 400 and a bottom margin of 10 are taken off, leaving 190 for the
  // top. The bottom margin is used but not stored.
  ASSERT_EQ(blkupperboardsize(&doc, 100, 800, 0, 400), 1);
  EXPECT_EQ(get("BLK.UEDGE.LEFT"), 100.0f);
  EXPECT_EQ(get("BLK.UEDGE.RIGHT"), 100.0f);
  EXPECT_EQ(get("BLK.UEDGE.TOP"), 190.0f);
  EXPECT_FALSE(has("BLK.UEDGE.BOT"));

  real("BLK.UEDGE.SUGG", 1);
  real("BLK.UEDGE.MAXWID", 1000);
  real("BLK.UEDGE.MAXHGT", 700);
  // The largest size now takes the place of the suggested one and is stored over it: (1000 - 700)
  // / 2 is 150, and 700 - 400 - 10 is 290.
  blkupperboardsize(&doc, 100, 800, 0, 400);
  EXPECT_EQ(get("BLK.UEDGE.SUGWID"), 1000.0f);
  EXPECT_EQ(get("BLK.UEDGE.LEFT"), 150.0f);
  EXPECT_EQ(get("BLK.UEDGE.TOP"), 290.0f);

  // With 0 the sum runs the other way, from margins to size: 700 + 5 + 7 is 712 and 400 + 3 + 10
  // is 413. The margins are set afresh because the calls above have overwritten them.
  real("BLK.UEDGE.SUGG", 0);
  real("BLK.UEDGE.LEFT", 5);
  real("BLK.UEDGE.RIGHT", 7);
  real("BLK.UEDGE.TOP", 3);
  blkupperboardsize(&doc, 100, 800, 0, 400);
  EXPECT_EQ(get("BLK.UEDGE.SUGWID"), 712.0f);
  EXPECT_EQ(get("BLK.UEDGE.SUGHGT"), 413.0f);
  EXPECT_EQ(blkupperboardsize(nullptr, 0, 1, 0, 1), 0);
}

TEST_F(BlkVars, KitFrameTest) {
  EXPECT_FALSE(blkframeuseskit(&doc));
  real("BLK.FRAME.TYPE", 1);
  char t[kBlkTextSize] = "CEN";
  blksettext(&doc, "BLK.FRAME.SKCEN$", t);
  // The first text alone is not enough; the second one completes the kit, and type 2 then rules it
  // out although both texts are still stored.
  EXPECT_FALSE(blkframeuseskit(&doc));
  std::strcpy(t, "QL");
  blksettext(&doc, "BLK.FRAME.QLKIT$", t);
  EXPECT_TRUE(blkframeuseskit(&doc));
  real("BLK.FRAME.TYPE", 2);
  EXPECT_FALSE(blkframeuseskit(&doc));
}

}  // namespace
