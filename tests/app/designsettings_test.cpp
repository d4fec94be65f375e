// The application's close-up and overrun records and the groups that
// store them: stored values reach the records, and while the program runs
// a group built anywhere starts with what the application holds.
#include "app/designsettings.h"
#include "defaults/catalogue/roots.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/kmapp.h"
#include "defaults/catalogue/appgroups.h"
#include "defaults/catalogue/designsets.h"
#include "defaults/catalogue/startup.h"
#include "platform/base/registry.h"

namespace {

// Removes the whole options tree under both roots, because a group may be loaded from the
// machine's values as well as the user's.
void clearoptions() {
  qb::regDeleteKey(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx\\Defaults");
  qb::regDeleteKey(qb::RegRoot::LocalMachine, "Software\\Plenor\\Quorbyx\\Defaults");
}

// DesignAppSettings() hands out one record shared by the process, so each test saves a copy first
// and puts it back; the stored options are cleared on both sides of the test.
class DesignAppBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    clearoptions();
    saved_ = DesignAppSettings();
  }
  void TearDown() override {
    DesignAppSettings() = saved_;
    clearoptions();
  }
  qbdesignapp saved_;
};

TEST_F(DesignAppBridge, StoredCloseUpOverrunAndRecentListReachTheApplication) {
  // The values differ from the factory ones, and some neighbours such as the width stay unset, so
  // the checks below can tell a stored value from a default.
  CStartupCloseUpDefaults closeup;
  closeup.SetNumber("Height", 200);
  closeup.SetNumber("Scale2", 8);
  closeup.SetNumber("KeepCloseUps", 1);
  closeup.SetNumber("ViewStackSize", 12);
  ASSERT_TRUE(closeup.MarkModifiedAndSave());
  CStartupOurunOptions overrun;
  overrun.SetNumber("ValueMM", 4.5);
  overrun.SetNumber("Enabled", 1);
  overrun.SetNumber("Type", 2);
  overrun.SetText("Expression", "3/16");
  ASSERT_TRUE(overrun.MarkModifiedAndSave());
  CStartupSnapOptions snap;
  snap.SetNumber("SnapTolerance", 9);
  snap.SetNumber("LengthZoomMM", 0.5);
  snap.SetNumber("LengthMainInch", 3.175);
  snap.SetNumber("UseSnap", 0);
  snap.SetNumber("SnapAnnPos", 0);
  snap.SetNumber("AutoHorizVert", 1);
  ASSERT_TRUE(snap.MarkModifiedAndSave());
  CGeometryDefaults geometry;
  geometry.SetNumber("Type", 7);
  geometry.SetNumber("Pointage", 3.75);
  ASSERT_TRUE(geometry.MarkModifiedAndSave());
  CTextDefaults text;
  text.SetText("FontName", "宋体");
  text.SetText("FontWorkspace", "AVERYLONGFONTFILENAME-THAT-DOES-NOT-FIT.FT");
  text.SetNumber("Align", 2);
  text.SetNumber("Size", 5.0);
  ASSERT_TRUE(text.MarkModifiedAndSave());
  CGraphicsDefaults graphics;
  graphics.SetNumber("StrokeWidth", 0.5);
  graphics.SetNumber("FillBlack", 80);
  graphics.SetText("StrokeColorName", "PANTONE 485 C");
  ASSERT_TRUE(graphics.MarkModifiedAndSave());
  // The hatch group is stored where the options tree keeps it, inside the
  // property set (a lone one answers its sub-groups' key path).
  CPropertyDefaults properties;
  CHatchDefaults& hatch = *properties.At<CHatchDefaults>(4);
  hatch.SetNumber("AngleLine", 45);
  hatch.SetText("LineType", "2");
  hatch.SetNumber("FillColor1", 20);
  // The last two children are sub-groups, the one with LayerName first and the one with FromCrease
  // after it. The casts are unchecked, so these two lines depend on that order.
  static_cast<CDefaultContainer*>(hatch.Child(hatch.Count() - 2))->SetText("LayerName", "Hatching");
  static_cast<CDefaultContainer*>(hatch.Child(hatch.Count() - 1))->SetNumber("FromCrease", 1.5);
  ASSERT_TRUE(hatch.MarkModifiedAndSave());
  // Everything below runs twice with a new application; the two turns differ in the list length,
  // where a stored 0 gives the length 4. The element type is written out because it cannot be
  // deduced from a nested braced list.
  for (const auto& [stored, length] : std::initializer_list<std::pair<int, int>>{{6, 6}, {0, 4}}) {
    CMRUFileList mru;
    mru.SetNumber("MRUFileListSize", stored);
    ASSERT_TRUE(mru.MarkModifiedAndSave());
    CKMApp app;
    app.LoadUserDefaults();
    EXPECT_EQ(app.RecentFileListSize(), length) << stored;
    // The records are addressed by position and by kind, whole or real. The kind does not follow
    // from the look of the value: the view stack size is a count, yet it is read as a real at
    // position 10.
    const closeupsettings& c = *app.GetCloseUpSettings();
    EXPECT_FLOAT_EQ(c.real(0), 200);
    EXPECT_FLOAT_EQ(c.real(1), 350);  // not stored: the factory width
    EXPECT_FLOAT_EQ(c.real(5), 8);
    EXPECT_EQ(c.whole(8), 1);
    EXPECT_FLOAT_EQ(c.real(10), 12);
    const overundersettings& o = *app.GetOverUnderSettings();
    EXPECT_FLOAT_EQ(o.words.real(0), 4.5f);
    // Of the two lengths ValueMM alone was stored; the inch one keeps its factory 3.175, which is
    // 1/8 inch in millimetres.
    EXPECT_FLOAT_EQ(o.words.real(1), 3.175f);
    EXPECT_EQ(o.words.whole(2), 1);
    EXPECT_EQ(o.words.whole(3), 2);
    EXPECT_EQ(o.text, "3/16");
    const snapsettings& n = *app.GetSnapSettings();
    EXPECT_EQ(n.whole(0), 9);
    EXPECT_FLOAT_EQ(n.real(1), 5);  // not stored: the factory angle
    EXPECT_FLOAT_EQ(n.real(4), 0.5f);
    EXPECT_FLOAT_EQ(n.real(5), 3.175f);
    EXPECT_EQ(n.whole(7), 1);   // AngleRefAllAxes
    EXPECT_EQ(n.whole(8), 0);   // UseSnap
    EXPECT_EQ(n.whole(17), 1);  // AutoExtend
    EXPECT_EQ(n.whole(18), 0);  // SnapAnnPos
    EXPECT_EQ(n.whole(19), 1);
    EXPECT_EQ(n.whole(20), 1);
    // New geometry: the stored line type and the pointage in whole points.
    int32_t linetype = 0, pointage = 0;
    // The last argument, 1, reads the values out of the application. The pointage is cut, not
    // rounded: 3.75 gives 3.
    app.TransferLineTypeAndPointage(&linetype, &pointage, 1);
    EXPECT_EQ(linetype, 7);
    EXPECT_EQ(pointage, 3);
    // New designs' text and graphics properties.
    propertydefaults block;
    app.FillPropertyDefaultsBlock(&block, nullptr);
    // Two characters become four bytes here, where UTF-8 would take six.
    EXPECT_STREQ(block.text.fontname, "\xCB\xCE\xCC\xE5");  // in the core's code page
    // The name is longer than its field, so it is cut to leave room for the terminating zero.
    EXPECT_EQ(std::strlen(block.text.fontfile), sizeof block.text.fontfile - 1);
    EXPECT_EQ(block.text.ali, 2);
    EXPECT_FLOAT_EQ(block.text.size, 5.0f);
    EXPECT_FLOAT_EQ(block.graphics.wid, 0.5f);
    EXPECT_EQ(block.graphics.fcmyk[3], 80);
    EXPECT_EQ(block.graphics.scmyk[1], 47);
    EXPECT_STREQ(block.graphics.scname, "PANTONE 485 C");
    EXPECT_FLOAT_EQ(block.hatch.angl, 45);
    EXPECT_FLOAT_EQ(block.hatch.angc, 120);
    EXPECT_STREQ(block.hatch.ltype, "2");
    EXPECT_EQ(block.hatch.fcmyk[1], 20);
    EXPECT_EQ(block.hatch.cmyk[0], 50);
    EXPECT_STREQ(block.hatch.layn, "Hatching");
    EXPECT_EQ(block.hatch.layc, 5);
    EXPECT_FLOAT_EQ(block.hatch.off2, 1.5f);
  }
}

TEST_F(DesignAppBridge, GroupsStartWithTheRunningApplicationsRecords) {
  CKMApp app;
  closeupsettings& c = *app.GetCloseUpSettings();
  c.setreal(2, 6.0f);
  c.setwhole(9, 1);
  overundersettings& o = *app.GetOverUnderSettings();
  o.words.setreal(1, 0.25f);
  o.words.setwhole(3, 1);
  o.text = "1/4";
  snapsettings& n = *app.GetSnapSettings();
  n.setwhole(0, 11);
  n.setreal(6, 0.125f);
  n.setwhole(14, 0);
  // Publishing copies the records to the shared settings, but a new group takes them while the
  // running flag is set; without it the scale is the factory 2.5 and not the 6.0 published.
  SetDesignAppRunning(false);
  PublishDesignAppSettings(app);
  {
    // Not running: the factory values.
    CStartupCloseUpDefaults closeup;
    EXPECT_FLOAT_EQ(closeup.GetFloat("Scale"), 2.5f);
    CStartupOurunOptions overrun;
    EXPECT_EQ(overrun.GetText("Expression"), "1/8");
  }
  SetDesignAppRunning(true);
  // Building a group is enough to take over the records: nothing is loaded here, and the flag has
  // to be set before the construction.
  CStartupCloseUpDefaults closeup;
  EXPECT_FLOAT_EQ(closeup.GetFloat("Scale"), 6.0f);
  EXPECT_TRUE(closeup.GetBool("MoveCenter"));
  EXPECT_FLOAT_EQ(closeup.GetFloat("Height"), 350);
  CStartupOurunOptions overrun;
  EXPECT_FLOAT_EQ(overrun.GetFloat("ValueInch"), 0.25f);
  EXPECT_EQ(overrun.GetInt("Type"), 1);
  EXPECT_EQ(overrun.GetText("Expression"), "1/4");
  CStartupSnapOptions snap;
  EXPECT_EQ(snap.GetInt("SnapTolerance"), 11);
  EXPECT_FLOAT_EQ(snap.GetFloat("LengthZoomInch"), 0.125f);
  EXPECT_FALSE(snap.GetBool("SnapMiddlePoint"));
  EXPECT_TRUE(snap.GetBool("DraftAssist"));  // switched on for the running program
  // And back: what a group holds becomes the application's record.
  closeup.SetNumber("Width2", 500);
  // The group started from the running record, so writing it back changes Width2 at position 4 and
  // leaves the scale of 6.0 at position 2 as it was.
  CloseUpGroupToRecord(closeup, c);
  EXPECT_FLOAT_EQ(c.real(4), 500);
  EXPECT_FLOAT_EQ(c.real(2), 6.0f);
}

}  // namespace
