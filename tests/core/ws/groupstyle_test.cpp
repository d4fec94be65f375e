// COLOR, STROKE and BACKCOLOR on groups made with NEW ... CLAss.
#include <gtest/gtest.h>

#include <string>

#include "core/lang/varstore.h"
#include "core/model/selfilter.h"
#include "core/model/undo.h"
#include "korvid/drawcolours.h"
#include "tests/core/ws/cmdfixture.h"

namespace {

class GroupStyle : public CmdDocTest {
 protected:
  int16_t cls(const char* path) { return sec(path)->header->classcode; }
  int16_t stroke(const char* path) { return sec(path)->header->stroke; }
  float var(const char* name) {
    float v = -1.0f;
    getrealvarbyname(&doc_, name, &v);
    return v;
  }
  void groups(std::initializer_list<std::string> makes) {
    for (const std::string& m : makes) {
      ASSERT_EQ(run("NEW " + m), "      ") << m;
      ASSERT_EQ(run("OLD ^"), "      ");
    }
  }
};

TEST_F(GroupStyle, ColorSetsAndReadsClassNumbers) {
  groups({"A CLASS 1000", "B CLASS 1003"});
  EXPECT_EQ(run("COLOR VARIABLE X"), "      ");
  EXPECT_EQ(var("X"), 3.0f);
  EXPECT_EQ(run("COLOR CLASS 7 COLOR 3"), "      ");
  EXPECT_EQ(cls(":A"), 1000);
  EXPECT_EQ(cls(":B"), 1007);
  EXPECT_EQ(run("COLOR CLASS 7"), "      ");
  EXPECT_EQ(cls(":A"), 1007);
  // FILL with no hole group falls back to every group.
  EXPECT_EQ(run("COLOR CLASS 5 FILL"), "      ");
  EXPECT_EQ(cls(":A"), 1005);
  EXPECT_EQ(cls(":B"), 1005);
  EXPECT_EQ(run("COLOR"), "UIDMIS");
  EXPECT_EQ(run("COLOR CLASS 1"), "      ");
  EXPECT_EQ(run("COLOR CLASS 0"), "      ");
  EXPECT_EQ(run("COLOR VARIABLE Y"), "      ");
  EXPECT_EQ(var("Y"), 0.0f);  // every group has class 1000
  // References that name nothing leave every group alone.
  EXPECT_EQ(run("COLOR (:NOSUCH,1) CLASS 4"), "      ");
  EXPECT_EQ(cls(":A"), 1000);
  EXPECT_EQ(cls(":B"), 1000);
  // The rule types to merge come from a design file that must be there.
  EXPECT_EQ(run("COLOR APPEND " + path("NONE.QRD")), "UFANEX");
}

// LEVel bounds how deep COLOR reaches, and the command's filter is all
// kinds again afterwards.
TEST_F(GroupStyle, ColorKeepsToTheLevelGiven) {
  groups({"A CLASS 1001"});
  ASSERT_EQ(run("NEW C CLASS 1003"), "      ");
  ASSERT_EQ(run("SECTION D CLASS 1004"), "      ");
  ASSERT_EQ(run("OLD ^"), "      ");
  ASSERT_EQ(run("OLD ^"), "      ");
  EXPECT_EQ(run("COLOR CLASS 8 LEVEL 1"), "      ");
  EXPECT_EQ(cls(":A"), 1008);
  EXPECT_EQ(cls(":C"), 1008);
  EXPECT_EQ(cls(":C:D"), 1004);
  EXPECT_EQ(commandfilter.level, 0);
  EXPECT_EQ(commandfilter.blocks, nullptr);
  EXPECT_TRUE(seldataallkinds(&commandfilter));
  for (const char* all : {"COLOR CLASS 9 ALL", "COLOR CLASS 9"}) {
    ASSERT_EQ(run("COLOR CLASS 2"), "      ");
    EXPECT_EQ(run(all), "      ");
    EXPECT_EQ(cls(":C:D"), 1009) << all;
  }
}

// Choosing the groups by their colour marks the open step, so that its
// undo redraws the whole layout; a plain class change does not.
TEST_F(GroupStyle, ColorByColourMarksTheOpenUndoStep) {
  groups({"A CLASS 1003"});
  for (const bool bycolour : {false, true}) {
    doc_.undo.undoon = 1;
    openundostep(&doc_);
    ASSERT_NE(doc_.undo.undolist, nullptr);
    ASSERT_EQ(doc_.undo.recording, 1);
    EXPECT_EQ(run(bycolour ? "COLOR CLASS 7 COLOR 3" : "COLOR CLASS 3"), "      ");
    ASSERT_NE(doc_.undo.undolist, nullptr);
    EXPECT_EQ(doc_.undo.undolist->layoutchanged, bycolour ? 1 : 0);
    endundostep(&doc_);
  }
  EXPECT_EQ(cls(":A"), 1007);
}

TEST_F(GroupStyle, StrokeChangesStyleHoleMarkerClassAndWidth) {
  groups({"G CLASS 1004 STROKE 12 SWIDTH 1"});
  additemnode(&doc_, line(100), sec(":G"), nullptr);
  EXPECT_EQ(run("STROKE STROKE 3 SWIDTH 0.5"), "      ");
  EXPECT_EQ(stroke(":G"), 13);
  EXPECT_FLOAT_EQ(sec(":G")->header->strokewidth, 0.5f);
  EXPECT_EQ(run("STROKE STROKE -10"), "      ");
  EXPECT_EQ(stroke(":G"), 3);
  EXPECT_EQ(run("STROKE STROKE 10 CLASS 6"), "      ");
  EXPECT_EQ(stroke(":G"), 13);
  EXPECT_EQ(cls(":G"), 1006);
  // A hole group of loose items gets them wrapped into one loop section.
  EXPECT_NE(sec(":G:P1"), nullptr);
  EXPECT_EQ(stroke(":G:P1"), 20);
  EXPECT_EQ(run("STROKE STROKE 2.5"), "UIDINT");
}

TEST_F(GroupStyle, StrokeQueryInAnInchDesign) {
  doc_.unitscale = 25.4f;
  groups({"G CLASS 1004 STROKE 12 SWIDTH 1"});
  EXPECT_FLOAT_EQ(sec(":G")->header->strokewidth, 25.4f);
  EXPECT_EQ(run("STROKE VARIABLE C S W"), "      ");
  EXPECT_EQ(var("C"), 4.0f);
  EXPECT_EQ(var("S"), 2.0f);
  EXPECT_FLOAT_EQ(var("W"), 1.0f);
}

TEST_F(GroupStyle, BackcolorTakesPaletteEntriesAndRefusesOthers) {
  resetdrawcolourslots();
  EXPECT_EQ(run("BACKCOLOR 0 26"), "      ");
  EXPECT_EQ(drawcolourslot(0), 0);
  EXPECT_EQ(drawcolourslot(1), 26);
  EXPECT_EQ(run("BACKCOLOR 1 2 3 4 5 6 7 8 9"), "      ");
  EXPECT_EQ(drawcolourslot(7), 8);  // a ninth number is ignored
  for (const char* bad : {"BACKCOLOR 3 27", "BACKCOLOR -2"}) {
    EXPECT_EQ(run(bad), "UIDVAL") << bad;
    EXPECT_EQ(drawcolourslot(0), 1) << bad;
  }
  resetdrawcolourslots();
}

}  // namespace
