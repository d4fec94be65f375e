/*
 * Checks that print settings survive a trip through the registry, first through serializesettings
 * directly, where true writes and false reads, and then across two runs of the application. Both
 * tests use the same key of the current user and delete it before and after, because values left
 * there could pass for ones just written.
 */
#include "app/print/printsettings.h"

#include <gtest/gtest.h>

#include "platform/base/registry.h"

namespace qb::print {
namespace {

TEST(PrintSettings, WrittenSettingsReadBackAndBadValuesAreIgnored) {
  regDeleteKey(RegRoot::CurrentUser, kPrintSettingsKey);
  printsettings kept;
  kept.printerName = "Test";
  kept.paperSize = {210, 297};
  kept.margins = {5, 5, 0.5f, 5};
  kept.hStretch = 1.25f;
  kept.sideUp = 21535;
  kept.orientation = 1;
  kept.plotStyleName = "My Style";
  ASSERT_TRUE(serializesettings(kept, true));
  uint32_t bits = 0;
  ASSERT_TRUE(regGetDword(RegRoot::CurrentUser, kPrintSettingsKey, "Horizontal Stretch", bits));
  // 1.25 as a 32-bit IEEE float is sign 0, exponent field 127 and fraction 0.25, which gives
  // 0x3FA00000.
  EXPECT_EQ(bits, 0x3FA00000u) << "floats keep their raw bits";

  printsettings read;
  // The stored value is the default 0, so reading has to replace this 7; defaults are written like
  // other values.
  read.printerType = 7;
  ASSERT_TRUE(serializesettings(read, false));
  EXPECT_EQ(read.printerName, "Test");
  EXPECT_FLOAT_EQ(read.paperSize.y, 297);
  EXPECT_FLOAT_EQ(read.margins.top, 0.5f);
  EXPECT_FLOAT_EQ(read.hStretch, 1.25f);
  EXPECT_EQ(read.sideUp, 21535);
  EXPECT_EQ(read.orientation, 1);
  EXPECT_EQ(read.plotStyleName, "My Style");
  EXPECT_EQ(read.printerType, 0);

  // Wrong types keep the member, over-long texts are cut, missing values
  // leave the member alone.
  regSetString(RegRoot::CurrentUser, kPrintSettingsKey, "Orientation", "1");
  regSetDword(RegRoot::CurrentUser, kPrintSettingsKey, "Printer Name", 5);
  regSetString(RegRoot::CurrentUser, kPrintSettingsKey, "View Style", std::string(5000, 'x'));
  regDeleteValue(RegRoot::CurrentUser, kPrintSettingsKey, "Side Up");
  // An empty stored text counts as missing: the member keeps "Kept".
  regSetString(RegRoot::CurrentUser, kPrintSettingsKey, "CAM Driver", "");
  printsettings bad;
  bad.camDriver = "Kept";
  // The stored text is "1", so a reader that converted it to a number would show up against this
  // -1.
  bad.orientation = -1;
  bad.printerName = "Mine";
  bad.sideUp = 3;
  serializesettings(bad, false);
  EXPECT_EQ(bad.orientation, -1);
  EXPECT_EQ(bad.printerName, "Mine");
  EXPECT_EQ(bad.plotStyleName.size(), 259u);
  EXPECT_EQ(bad.sideUp, 3);
  EXPECT_EQ(bad.camDriver, "Kept");
  regDeleteKey(RegRoot::CurrentUser, kPrintSettingsKey);
}

}  // namespace
}  // namespace qb::print

#include "app/companions.h"
#include "app/kmapp.h"
#include "app/print/printdlg.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"

namespace {

// The print settings go out when the program ends and come back when it
// starts again, through the program's own start and exit.
TEST(PrintSettingsAcrossSessions, WrittenAtExitAndReadAtTheNextStart) {
  std::vector<std::string> trace;
  // The trace is a local of this test, so the pointer has to be cleared before the test ends.
  setcompaniontrace(&trace);
  corestart().init = [](const char*) { return 1; };
  corestart().setversioninfo = [](const char*, const char*) {};
  // Message boxes are answered at once; otherwise one shown at start would wait for a user.
  qb::desk::setmessageboxhook([](const qb::desk::messageboxcall&) { return qb::kAnswerOk; });
  qb::regDeleteKey(qb::RegRoot::CurrentUser, qb::print::kPrintSettingsKey);
  ReleasePrintDlg();
  {
    CKMApp app;
    app.setarguments({"quorbyx"});
    ASSERT_TRUE(app.InitInstance());
    // Set after InitInstance, since the start reads the stored settings and would overwrite
    // earlier changes.
    GetPrintDlg()->settings.printerName = "Test";
    GetPrintDlg()->settings.hJustification = 2;
    GetPrintDlg()->settings.vStretch = 1.5f;
    GetPrintDlg()->settings.sideUp = qb::print::kSideInside;
    app.ExitInstance();
  }
  // Without this the second session could find the first one's dialog still in memory, and the
  // checks would pass with nothing read from the registry.
  ReleasePrintDlg();
  {
    CKMApp app;
    app.setarguments({"quorbyx"});
    ASSERT_TRUE(app.InitInstance());
    const qb::print::printsettings& s = GetPrintDlg()->settings;
    EXPECT_EQ(s.printerName, "Test");
    EXPECT_EQ(s.hJustification, 2);
    EXPECT_FLOAT_EQ(s.vStretch, 1.5f);
    EXPECT_EQ(s.sideUp, qb::print::kSideInside);
    app.ExitInstance();
  }
  ReleasePrintDlg();
  qb::regDeleteKey(qb::RegRoot::CurrentUser, qb::print::kPrintSettingsKey);
  setcompaniontrace(nullptr);
  resetcorestart();
  qb::desk::setmessageboxhook(nullptr);
  qb::desk::pumpmessages();
}

}  // namespace
