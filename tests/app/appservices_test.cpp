/*
 * Drives the application object and its option groups from outside, with most tests building their
 * own CKMApp. A value goes in by one route, such as a Transfer call, a saved option group or a raw
 * registry entry, and is checked on another, such as the core's globals, a view's value code or a
 * second group. In the Transfer calls the argument after the record is the direction: 0 stores the
 * record in the application, 1 fills it from there. Saving a group changes the registry; the
 * application sees it at the next LoadUserDefaults or ApplyStartupDefaults. Tests that store
 * options therefore clear them before and after.
 */
#include "app/appservices.h"

#include <gtest/gtest.h>

#include "iface/docvars.h"

#include <cstring>
#include <regex>
#include <vector>

#include "app/cadview.h"
#include "app/kmapp.h"
#include "defaults/catalogue/bridging.h"
#include "defaults/catalogue/chopknives.h"
#include "defaults/catalogue/designgroups.h"
#include "defaults/catalogue/diepress.h"
#include "defaults/catalogue/appgroups.h"
#include "defaults/catalogue/plotstyles.h"
#include "app/formatsettings.h"
#include "app/msgboxes.h"
#include "defaults/catalogue/formats.h"
#include "app/options.h"
#include "core/model/work.h"
#include "core/style/labeltables.h"
#include "platform/base/codepage.h"
#include "platform/base/registry.h"
#include "platform/base/winstyles.h"
#include "iface/documents.h"
#include "iface/appsettings.h"
#include "iface/propdefaults.h"
#include "platform/qt/hooks.h"

namespace {

// Collects message boxes while in scope and answers each with OK, so a test can count them without
// waiting for a user. The hook captures this, so the object must stay where it was built. The
// destructor clears the hook and does not bring back an earlier one, so two of these must not
// overlap.
struct Boxes {
  Boxes() {
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      seen.push_back(c);
      return qb::kAnswerOk;
    });
  }
  ~Boxes() { qb::desk::setmessageboxhook(nullptr); }
  std::vector<qb::desk::messageboxcall> seen;
};

// Both roots are cleared because a load can merge the system's values with the user's, and a
// leftover under either would pass for a factory value.
void clearoptions() {
  qb::regDeleteKey(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx\\Defaults");
  qb::regDeleteKey(qb::RegRoot::LocalMachine, "Software\\Plenor\\Quorbyx\\Defaults");
}

TEST(ApplicationServices, SelectionFilterNamesTheKindsInOrder) {
  CKMApp app;
  EXPECT_EQ(app.GetSelectionFilterText(), "");
  app.SetSelectionFilter(0xFF00);
  EXPECT_EQ(app.GetSelectionFilterText(), "选择 线, 圆弧, 辅助线, 辅助圆弧, 贝塞尔曲线, 点");
  // The word for coordinates comes from this drawing flag, not from the filter bits: 0xFF00 alone
  // names six kinds, and the flag adds the seventh.
  app.SetDrawingFlags(kDrawSnapFreeCoord);
  EXPECT_EQ(app.GetSelectionFilterText(), "选择 线, 圆弧, 辅助线, 辅助圆弧, 贝塞尔曲线, 点, 坐标");
  // The drawing flags are not changed again, yet the text now expected has no coordinates in it,
  // so the flag does not add that word to every filter.
  app.SetSelectionFilter(kSelText | kSelGroups);
  EXPECT_EQ(app.GetSelectionFilterText(), "选择 文本, 成组");
}

TEST(ApplicationServices, RecordsAndIdentity) {
  CKMApp app;
  dim3ddefaults d{};
  app.Transfer3DDimensionDefaults(&d, 0);
  app.Transfer3DDimensionDefaults(&d, 1);
  EXPECT_FLOAT_EQ(d.textsize, 5.08f);
  // The third group is lower case, the others upper case.
  EXPECT_TRUE(std::regex_match(app.GetGuidText(),
                               std::regex("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9a-f]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}")))
      << app.GetGuidText();
  unitsandformats u;
  app.TransferUnitsFormat(&u, 1);
  EXPECT_EQ(app.GetUnitFormat(-1).letter, 'D');
  // Changing the factor alone moves the current format from letter D to F and turns IsInches on:
  // 25.4 selects inches.
  u.factor = 25.4f;
  app.TransferUnitsFormat(&u, 0);
  EXPECT_EQ(app.GetUnitFormat(-1).letter, 'F');
  EXPECT_EQ(app.IsInches(), 1);
  u.inch = unitformat{3, 0, 'I'};
  u.metric = unitformat{1, 0, 'D'};
  u.twentieths = 1;
  app.TransferUnitsFormat(&u, 0);
  // The formats are expected in coresettings after this push, so a caller that wants the core to
  // follow has to push after the transfer.
  app.PushUnitFormats();
  EXPECT_EQ(coresettings->inchdecimals, 3);
  EXPECT_EQ(coresettings->inchformat, 'I');
  EXPECT_EQ(coresettings->metricdecimals, 1);
  EXPECT_EQ(app.IsTwentieths(), 1);
  // Asking for a fill with no record to fill must simply return.
  app.TransferUnitsFormat(nullptr, 1);
  unitsandformats factory;
  // A default-built record brings the inch decimals from 3 back to 4, in the application and,
  // after the push, in the core's shared settings.
  app.TransferUnitsFormat(&factory, 0);
  app.PushUnitFormats();
  EXPECT_EQ(coresettings->inchdecimals, 4);
  app.SetAutoHorizVert(1);
  // One switch sets two bits, 0x001 and 0x100. The snap record shows the same switch as words 19
  // and 20, both 1.
  EXPECT_EQ(app.GetAutoHorizVertBits(), 0x101);
  EXPECT_EQ(app.IsAutoHorizVert(), 1);
}

TEST(ApplicationServices, ViewsReadTheSettingsRecordsByCode) {
  CKMApp app;
  // The constructor's snap aids: words 10 to 14, 17 and 18.
  for (size_t k = 0; k < 21; ++k)
    EXPECT_EQ(app.GetSnapSettings()->whole(k), (k >= 10 && k <= 14) || k == 17 || k == 18 ? 1 : 0) << k;
  app.GetSnapSettings()->setwhole(0, 5);
  app.GetSnapSettings()->setreal(4, 2.5f);
  app.GetCloseUpSettings()->setreal(7, 1.5f);
  app.GetCloseUpSettings()->setwhole(9, 3);
  overundersettings o;
  o.words.setreal(0, 6.0f);
  o.words.setwhole(3, 2);
  o.text = "over";
  app.TransferOverUnderSettings(&o, 0);
  // The view is handed no pointer to the application, yet its value codes must reach the records
  // filled above.
  CKMView view;
  // Codes against the words written above: 22039 is snap word 0 (5), 22043 snap word 4 (2.5),
  // 22882 close-up word 7 (1.5), 27884 close-up word 9 (3), 22150 over/under word 0 (6) and 22050
  // over/under word 3 (2). Whole words come back as floats. 21487 gives 2 with nothing stored for
  // it here, and the unknown code 4711 gives 0.
  const struct {
    int code;
    float value;
  } cases[] = {{22039, 5}, {22043, 2.5f}, {22882, 1.5f}, {27884, 3}, {22150, 6}, {22050, 2}, {21487, 2}, {4711, 0}};
  for (const auto& c : cases) EXPECT_EQ(view.GetValue(c.code), c.value) << c.code;
  app.SetAutoHorizVert(1);
  EXPECT_EQ(app.GetSnapSettings()->whole(19), 1);
  EXPECT_EQ(app.GetSnapSettings()->whole(20), 1);
  app.SetAppText("abc");
  EXPECT_EQ(view.GetText(22048), "abc");
  // The nudge settings start at zero and travel whole.
  nudgesettings nudge;
  nudge.setwhole(0, 1);
  nudge.setreal(4, 0.5f);
  // Comparing the raw words covers both readings, since zero bits are 0 as a whole number and 0.0
  // as a real.
  for (size_t k = 0; k < 12; ++k) EXPECT_EQ(app.GetNudgeSettings()->w[k], 0u) << k;
  app.TransferNudgeSettings(&nudge, 0);
  nudgesettings back;
  app.TransferNudgeSettings(&back, 1);
  EXPECT_EQ(back.whole(0), 1);
  EXPECT_EQ(back.real(4), 0.5f);
  // The die-board factory values, words 6 and 7 untouched.
  dieboardrecord board;
  board.setwhole(6, 42);
  board.setwhole(7, 43);
  CKMApp::GetDieBoardFactoryValues(&board);
  EXPECT_EQ(board.real(0), 25.4f);
  EXPECT_EQ(board.whole(1), -1);
  EXPECT_EQ(board.whole(3), 1);
  EXPECT_EQ(board.whole(6), 42);
  EXPECT_EQ(board.whole(7), 43);
  EXPECT_EQ(board.real(10), 9.525f);
  EXPECT_EQ(board.whole(12), 1);
  // Nothing routes a command without a main window: it stays enabled.
  EXPECT_TRUE(IsCommandEnabled(57603));
  EXPECT_FALSE(RunFrameCommand(57603));
  EXPECT_EQ(GetActiveKMView(), nullptr);
  // An id without a string gives empty text. 128 is the name that the message boxes carry as their
  // caption.
  EXPECT_EQ(CCadApp::LoadResString(0), "");
  EXPECT_EQ(CCadApp::LoadResString(128), "Ruxo Quorbyx");
}

TEST(ApplicationServices, MessageKindsPickTheirIcons) {
  Boxes boxes;
  CMfcMessageHandler h;
  h.ShowMessage("e", 0, qb::kNoWindow);
  h.ShowMessage("w", 1, qb::kNoWindow);
  // Kind 7 is neither the error (0) nor the warning (1) and falls to the information icon.
  h.ShowMessage("i", 7, qb::kNoWindow);
  // No text is found for this id, but the box must still appear, with the icon of its kind and an
  // empty text.
  h.ShowMessageById(999999, 1, qb::kNoWindow);
  ASSERT_EQ(boxes.seen.size(), 4u);
  const uint32_t icons[] = {qb::kBoxIconError, qb::kBoxIconWarning, qb::kBoxIconInformation, qb::kBoxIconWarning};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(boxes.seen[k].flags & qb::kBoxIconMask, icons[k]) << k;
    EXPECT_EQ(boxes.seen[k].caption, "Ruxo Quorbyx");
  }
  EXPECT_EQ(boxes.seen[3].text, "");
}

TEST(ApplicationServices, UserOptionsReachTheCoreAndTheApplication) {
  clearoptions();
  CKMApp app;
  // Loading only adds drawing bits. SnapFreeCoord is stored as 0 below, and its bit set here must
  // still be there after the load, as must 0x10.
  app.SetDrawingFlags(0x10 | kDrawSnapFreeCoord);
  // Every snap aid off: the bits already set stay.
  CStartupSnapOptions snap;
  for (const char* name : {"SnapAnnPos", "SnapEndPoint", "SnapIntersect", "SnapFreeCoord", "SnapMiddlePoint",
                           "AutoExtend"})
    snap.SetNumber(name, 0);
  ASSERT_TRUE(snap.MarkModifiedAndSave());
  CMRUFileList mru;
  // A list size of 0 is not taken over: the application is expected to report 4. A usable size
  // such as 7 is kept, as a later test shows.
  mru.SetNumber("MRUFileListSize", 0);
  ASSERT_TRUE(mru.MarkModifiedAndSave());
  COpenDlgPosInfo pos;
  // Four fields take these five entries: " 12 " gives 12, "12a" and the empty text give -1, "-7"
  // gives -7, and "99" has no field left.
  pos.SetList("OpenDlgPos", {" 12 ", "12a", "", "-7", "99"});
  ASSERT_TRUE(pos.MarkModifiedAndSave());
  app.LoadUserDefaults();
  EXPECT_EQ(app.GetDrawingFlags(), 0x10u | kDrawSnapFreeCoord);
  EXPECT_EQ(app.RecentFileListSize(), 4);
  const int* open = app.OpenDialogPlacement();
  EXPECT_EQ(open[0], 12);
  EXPECT_EQ(open[1], -1);
  EXPECT_EQ(open[2], -1);
  EXPECT_EQ(open[3], -7);
  EXPECT_EQ(app.PromptForLayer(), 1);
  const struct {
    int index;
    const char* text;
  } labels[] = {{0, "毫米"}, {17, "英寸"}, {25, "底模"}, {1, "\""}};
  for (const auto& l : labels) {
    ASSERT_NE(getguilabel(l.index), nullptr) << l.index;
    // The label is converted to UTF-8 first, because the literals it is compared with are UTF-8.
    EXPECT_EQ(qb::toutf8(getguilabel(l.index)), l.text) << l.index;
  }
  EXPECT_EQ(qb::toutf8(getlinetypename(1)), "切割");
  EXPECT_STREQ(coresettings->deffont, "Helvetica");
  EXPECT_STREQ(coresettings->deffontfile, "HELVET.FT");
  // No dropout option was stored, so these are the factory values that the load hands to the core.
  EXPECT_FLOAT_EQ(gwork->dropoutparams[0], 142.875f);
  EXPECT_FLOAT_EQ(gwork->dropoutparams[3], 3.1496f);
  EXPECT_EQ(gwork->dropoutflag, 1);
  EXPECT_EQ(gwork->dbenabled, 1);
  CStartupDatabaseOptions database;
  // The option disables while the core's flag enables, so a stored 1 must arrive as dbenabled 0.
  database.SetNumber("DisableDatabase", 1);
  ASSERT_TRUE(database.MarkModifiedAndSave());
  app.LoadUserDefaults();
  EXPECT_EQ(gwork->dbenabled, 0);
  clearoptions();
  // Needed because a load never takes bits away: without it 0x10 and the free-coordinate bit would
  // still be set and the factory check would fail.
  app.SetDrawingFlags(0);
  app.LoadUserDefaults();
  // Factory snap options.
  EXPECT_EQ(app.GetDrawingFlags(), kDrawSnapAnnPos | kDrawSnapEndPoint | kDrawSnapIntersect | kDrawSnapMiddlePoint |
                                       kDrawAutoExtend);
}

// A fresh start stores no text font: the record takes the text group's own,
// and every text group built afterwards reads it back, a stored font still
// winning.
TEST(ApplicationServices, AFreshStartsTextRecordNamesTheCataloguesFont) {
  clearoptions();
  CKMApp app;
  // Done before ApplyStartupDefaults so that the transfers are in place while the groups are
  // applied, and taken back at the end of the test.
  RegisterFormatTransfers(true);
  app.ApplyStartupDefaults();
  const ztextpropdefaults& record = app.GetPropertyDefaultsBlock()->text;
  EXPECT_STREQ(record.fontname, "Helvetica");
  EXPECT_STREQ(record.fontfile, "HELVET.FT");
  EXPECT_FLOAT_EQ(record.size, 5.08f);
  EXPECT_EQ(record.ali, 6);
  {
    CTextDefaults later(nullptr, "");
    EXPECT_EQ(later.GetText("FontName"), "Helvetica");
    EXPECT_FLOAT_EQ(later.GetFloat("Size"), 5.08f);
  }
  {
    CPropertyDefaults stored(nullptr, "");
    // The text group sits at place 5 of the property defaults. Only this one group is saved, so
    // the other groups stay unstored.
    auto* text = stored.At<CTextDefaults>(5);
    ASSERT_NE(text, nullptr);
    text->SetText("FontName", "Courier");
    ASSERT_TRUE(text->MarkModifiedAndSave());
  }
  // Saving "Courier" reached only the registry; the application's record changes when the start-up
  // defaults are applied again.
  app.ApplyStartupDefaults();
  EXPECT_STREQ(app.GetPropertyDefaultsBlock()->text.fontname, "Courier");
  RegisterFormatTransfers(false);
  clearoptions();
}

TEST(ApplicationServices, ADamagedUserOptionIsToldOnceAndTheRestStillApplies) {
  clearoptions();
  CKMApp app;
  // Starting from no bits makes the later check exact: with the other aids stored as 0, only the
  // free-coordinate bit may appear.
  app.SetDrawingFlags(0);
  // A damaged value deep in the user set, and good values in other groups.
  const std::string key = CStartupSnapOptions().RegistryKey();
  CStartupSnapOptions snap;
  for (const char* name : {"SnapAnnPos", "SnapEndPoint", "SnapIntersect", "SnapMiddlePoint", "AutoExtend"})
    snap.SetNumber(name, 0);
  snap.SetNumber("SnapFreeCoord", 1);
  ASSERT_TRUE(snap.MarkModifiedAndSave());
  // Written straight to the registry and after the save, so that the save cannot put a valid
  // tolerance over it.
  qb::regSetString(qb::RegRoot::CurrentUser, key, "SnapTolerance", "lots");
  CMRUFileList mru;
  mru.SetNumber("MRUFileListSize", 7);
  ASSERT_TRUE(mru.MarkModifiedAndSave());
  Boxes boxes;
  app.ApplyStartupDefaults();
  // One damaged value gives one box. SnapFreeCoord from the same group and the list size 7 from
  // another still have to arrive.
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].flags & qb::kBoxIconMask, qb::kBoxIconError);
  EXPECT_EQ(app.GetDrawingFlags(), static_cast<uint32_t>(kDrawSnapFreeCoord));
  EXPECT_EQ(app.RecentFileListSize(), 7);
  clearoptions();
  // With the damaged entry gone, a second start by the same application must be silent, so the
  // earlier error may not linger.
  boxes.seen.clear();
  app.ApplyStartupDefaults();
  EXPECT_TRUE(boxes.seen.empty());
}

TEST(ApplicationServices, OptionGroupsReachTheChopKnifeRecordAndTheBridgingDefaults) {
  clearoptions();
  CDefaultContainer::RegisterStartupKeyPaths();
  CKMApp app;
  // While this is on, the groups reach the application's records through ReadAppSettings,
  // WriteAppSettings and ApplyFormula, though none of them is given the application. It is
  // switched off at the end, while the application still exists.
  app.ShareOptionRecords(true);
  // The record starts with the groups' factory values; groups read and
  // write it field by field.
  float horizontal = 0;
  // memcpy takes the float's bit pattern as it lies in the field, with no conversion and no
  // aliasing cast.
  std::memcpy(&horizontal, &app.GetChopKnifeSettings()->fields[0], sizeof horizontal);
  EXPECT_FLOAT_EQ(horizontal, 76.2f);
  const float wide = 101.6f;
  std::memcpy(&app.GetChopKnifeSettings()->fields[0], &wide, sizeof wide);
  CChopKnivesDefaults knives(nullptr, "");
  knives.ReadAppSettings();
  // Field 0 of the record is HorizSize of the first knife group, so the 101.6 written above must
  // show here and replace the factory 76.2.
  EXPECT_FLOAT_EQ(knives.At<CDefaultContainer>(0)->GetFloat("HorizSize"), wide);

  // A chosen bridging formula becomes the application's bridging defaults.
  {
    // The table lives only in this block, so ApplyFormula further down has to find the row in the
    // registry. The row's name is the last part of the key path given there.
    CBridgingDefaultsTable table(nullptr, "");
    CTableData* row = table.AddRow("Wide");
    row->SetNumber("LineLength0", 2.5f);
    // Save reports success as 0, whereas MarkModifiedAndSave reports it as true.
    ASSERT_EQ(table.Save(kOptionUser), 0) << LastOptionsErrorText();
  }
  CDefaultBridging bridging(nullptr, "");
  bridging.SetText("BriFormulaRegKey", "Defaults\\Bridging\\Wide");
  bridgesettings before;
  app.TransferBridgeDefaults(&before, 1);
  EXPECT_EQ(bridging.ApplyFormula(), 1);
  bridgesettings after;
  app.TransferBridgeDefaults(&after, 1);
  EXPECT_FLOAT_EQ(after.values[0], 2.5f);
  // The formula brings the line lengths only; the on switch must stay as the application had it.
  EXPECT_EQ(after.on, before.on);

  // The detail group starts from the application's detail defaults and
  // hands them back, the text cut to the application's field.
  zdetailprops mine{{4, 2, 0, 1}, "Bubble"};
  // The places in values are Shape (4), EdgeType (2) and UseText (0), in that order, so UseText
  // set to 1 later comes back in values[2].
  app.TransferDetailDefaults(&mine, 0, nullptr);
  // The group takes the application's values while it is being built, without a ReadAppSettings
  // call, so the transfer has to come first.
  CDetailDefaults detail(nullptr, "");
  EXPECT_EQ(detail.GetText("DetailText"), "Bubble");
  EXPECT_EQ(detail.GetInt("Shape"), 4);
  EXPECT_EQ(detail.GetInt("EdgeType"), 2);
  EXPECT_EQ(detail.GetInt("UseText"), 0);
  detail.SetText("DetailText", std::string(300, 'x'));
  detail.SetNumber("UseText", 1);
  detail.WriteAppSettings();
  zdetailprops back{};
  app.TransferDetailDefaults(&back, 1, nullptr);
  // Of the 300 characters as many are kept as fit, with the last byte left for the terminating
  // zero.
  EXPECT_EQ(std::strlen(back.name), sizeof back.name - 1);
  EXPECT_EQ(back.values[2], 1);
  EXPECT_EQ(back.values[0], 4);

  // The dimension group goes into the application's default dimension
  // style and comes back from it; its reference length stays its own.
  CDimensionDefaults dims(nullptr, "");
  dims.SetText("FontNameSD", std::string(60, 'F'));
  dims.SetNumber("SizeSD", 7.5f);
  dims.SetNumber("HeadTypeSD", 4);
  dims.SetNumber("SizeForLength", 30.0f);
  dims.WriteAppSettings();
  zdimprops style{};
  app.TransferDimensionDefaults(&style, 1, nullptr);
  // Two limits apply to the 60 characters: the font name stops at 51, or earlier if the field is
  // smaller.
  EXPECT_EQ(std::strlen(style.fontname), std::min<size_t>(51, sizeof style.fontname - 1));
  EXPECT_FLOAT_EQ(style.size, 7.5f);
  EXPECT_EQ(style.headtype, 4);
  // These two are changed in the application's style alone, so DecimalsSD 5 and a false
  // ForceHorText prove that the group was read back.
  style.ndec = 5;
  style.texthr = 0;
  app.TransferDimensionDefaults(&style, 0, nullptr);
  dims.ReadAppSettings();
  EXPECT_EQ(dims.GetInt("DecimalsSD"), 5);
  EXPECT_FALSE(dims.GetBool("ForceHorText"));
  EXPECT_FLOAT_EQ(dims.GetFloat("SizeSD"), 7.5f);
  EXPECT_FLOAT_EQ(dims.GetFloat("SizeForLength"), 30.0f);
  // A style without a stroke width reads back with the factory's.
  style.width = 0.0f;
  app.TransferDimensionDefaults(&style, 0, nullptr);
  zdimprops stroked{};
  app.TransferDimensionDefaults(&stroked, 1, nullptr);
  EXPECT_FLOAT_EQ(stroked.width, 0.508f);
  // 0.3 lies below 0.508 and still passes unchanged: the standard width stands in for zero and is
  // not a minimum.
  style.width = 0.3f;
  app.TransferDimensionDefaults(&style, 0, nullptr);
  app.TransferDimensionDefaults(&stroked, 1, nullptr);
  EXPECT_FLOAT_EQ(stroked.width, 0.3f);
  // Start-up hands the stored group to the application.
  CDimensionDefaults stored(nullptr, "");
  stored.SetNumber("HeadSizeSD", 9);
  ASSERT_TRUE(stored.MarkModifiedAndSave());
  app.ApplyStartupDefaults();
  app.TransferDimensionDefaults(&style, 1, nullptr);
  EXPECT_EQ(style.headsize, 9);
  // A record without a stroke width reads with the standard one.
  const float keptwidth = style.width;
  style.width = 0.0f;
  app.TransferDimensionDefaults(&style, 0, nullptr);
  // 1.0 is neither the stored 0 nor the expected 0.508, so the check fails if the transfer leaves
  // the field alone.
  style.width = 1.0f;
  app.TransferDimensionDefaults(&style, 1, nullptr);
  EXPECT_FLOAT_EQ(style.width, 0.508f);
  style.width = keptwidth;
  app.TransferDimensionDefaults(&style, 0, nullptr);
  // ... and the look of 3D dimensions, whose text size is not the group's.
  dim3ddefaults before3d;
  // Set before the start-up call so that it can be seen to survive. ArrowWidth 8 and SetDirection
  // 0 come from the stored group, and the thickness of 3 was not set by this test.
  before3d.textsize = 6.5f;
  app.Transfer3DDimensionDefaults(&before3d, 0);
  CDimensionDefaults3D look(nullptr, "");
  look.SetNumber("ArrowWidth", 8);
  look.SetNumber("SetDirection", 0);
  ASSERT_TRUE(look.MarkModifiedAndSave());
  app.ApplyStartupDefaults();
  dim3ddefaults after3d;
  app.Transfer3DDimensionDefaults(&after3d, 1);
  EXPECT_EQ(after3d.arrowwidth, 8);
  EXPECT_EQ(after3d.setdirection, 0);
  EXPECT_EQ(after3d.thickness, 3);
  EXPECT_FLOAT_EQ(after3d.textsize, 6.5f);

  app.ShareOptionRecords(false);
  // Same group and same formula key as before, but with the records no longer shared there is
  // nothing to apply it to, and the result is 0 instead of 1.
  EXPECT_EQ(bridging.ApplyFormula(), 0);
  clearoptions();
}

TEST(Options, PlacementTextsAreWholeNumbers) {
  // Blanks around the number are allowed, but a plus sign, a fraction or trailing letters give -1.
  // A lone minus reads as 0. The lowest number accepted is -2147483647; one below it already
  // counts as out of range. Since -1 also marks failure, a caller cannot tell a stored -1 from a
  // bad text.
  const struct {
    const char* text;
    int value;
  } cases[] = {{" 12 ", 12}, {"12a", -1}, {"", -1}, {"-", 0}, {"-40", -40}, {"+3", -1}, {"99999999999", -1},
               {"1.5", -1}, {"abc", -1}, {"-7", -7}, {"-2147483647", -2147483647}, {"-2147483648", -1}};
  for (const auto& c : cases) EXPECT_EQ(ParsePlacementNumber(c.text), c.value) << c.text;
}

TEST(Options, DamagedSettingsGiveFactoryValues) {
  clearoptions();
  const std::string key = CStartupSnapOptions().RegistryKey();
  // The user's tolerance is unreadable and the system's is 9. The other user values are readable
  // in mixed forms: "2.5" as a number, the text "7" as true, and a DWORD 0 as false.
  qb::regSetString(qb::RegRoot::CurrentUser, key, "SnapTolerance", "lots");
  qb::regSetString(qb::RegRoot::CurrentUser, key, "AngleMain", "2.5");
  qb::regSetString(qb::RegRoot::CurrentUser, key, "SnapEndPoint", "7");
  qb::regSetDword(qb::RegRoot::CurrentUser, key, "SnapIntersect", 0);
  qb::regSetString(qb::RegRoot::LocalMachine, key, "SnapTolerance", "9");
  CStartupSnapOptions snap;
  // Damaged values are told about; what could be read is read.
  ASSERT_NE(snap.Load(kOptionSystemThenUser, true), 0);
  EXPECT_NE(LastOptionsErrorText(), "");
  EXPECT_EQ(snap.GetInt("SnapTolerance"), 9);  // the user's damaged value leaves the system's
  EXPECT_FLOAT_EQ(snap.GetFloat("AngleMain"), 2.5f);
  EXPECT_TRUE(snap.GetBool("SnapEndPoint"));
  EXPECT_FALSE(snap.GetBool("SnapIntersect"));
  // The user's set alone has no system value beneath it, so the damaged tolerance falls back to
  // the factory 5 instead of 9.
  CStartupSnapOptions user;
  ASSERT_NE(user.Load(kOptionUser, true), 0);
  EXPECT_EQ(user.GetInt("SnapTolerance"), 5);  // factory
  CStartupSnapOptions system;
  ASSERT_EQ(system.Load(kOptionSystem, true), 0);
  EXPECT_EQ(system.GetInt("SnapTolerance"), 9);
  // 5 is not a scope that Load accepts; it must report an error and leave a text for it.
  EXPECT_NE(CStartupSnapOptions().Load(5, true), 0);
  EXPECT_NE(LastOptionsErrorText(), "");
  clearoptions();
}

}  // namespace

namespace {

TEST(ApplicationServices, PropertyDefaultsFollowALiveView) {
  CKMApp app;
  zdoc_tag* design = inewtemporarydesign();
  CKMView view;
  view.SetCoreDocument(design);
  ztextpropdefaults t{};
  std::strcpy(t.fontname, "Arial");
  std::strcpy(t.fontfile, "TTF R");
  t.size = 0;
  // Without a window the view is not taken: the application's copy alone.
  app.TransferTextDefaults(&t, 0, &view);
  EXPECT_STREQ(app.GetPropertyDefaultsBlock()->text.fontname, "Arial");
  ztextpropdefaults back{};
  app.TransferTextDefaults(&back, 1, nullptr);
  EXPECT_STREQ(back.fontname, "Arial");
  EXPECT_FLOAT_EQ(back.size, 1.0f);  // a text height of nothing reads as 1
  // Storing the text record also changes the core's default font, which is why the test puts
  // Helvetica back at its end.
  EXPECT_STREQ(coresettings->deffont, "Arial");
  qb::desk::createparams p;
  p.style = qb::kStylePopup;
  p.rect = {0, 0, 50, 50};
  // From here the view has a window, and the same transfer call that left it aside before now
  // writes to its design as well.
  ASSERT_TRUE(view.create(p));
  t.size = 7.5f;
  std::strcpy(t.fontname, "Courier");
  app.TransferTextDefaults(&t, 0, &view);
  ztextpropdefaults indoc{};
  // Read from the design through the core, so the application's own copy cannot answer for it.
  igettextpropdefaults(design, view.GetZView(), &indoc);
  EXPECT_STREQ(indoc.fontname, "Courier");
  EXPECT_FLOAT_EQ(indoc.size, 7.5f);
  // The design's text size follows the stored record.
  float tsize = 0;
  ASSERT_NE(igetirealvar(design, "TSIZE", &tsize), 0);
  // TSIZE is held in the design's units; multiplied by the view's unit scale it must give the
  // record's 7.5.
  EXPECT_NEAR(tsize * view.GetUnitScale(), 7.5f, 0.001f);
  EXPECT_STREQ(app.GetPropertyDefaultsBlock()->text.fontname, "Courier");
  // A label record without a font takes the text font.
  zltlabeldefaults label{};
  label.size = 3;
  app.TransferLineTypeLabelDefaults(&label, 0, &view);
  zltlabeldefaults labelback{};
  app.TransferLineTypeLabelDefaults(&labelback, 1, &view);
  EXPECT_STREQ(labelback.fontname, "Courier");
  EXPECT_FLOAT_EQ(labelback.size, 3);
  propertydefaults block;
  app.FillPropertyDefaultsBlock(&block, &view);
  EXPECT_STREQ(block.text.fontname, "Courier");
  // The window goes before the design, because the view still refers to the design until then.
  view.destroywindow();
  iclosetemporarydesign(design);
  // The core's default fonts as the options give them.
  isetdeffont("Helvetica", "HELVET.FT");
}

}  // namespace

#include <fstream>
#include <sstream>
#include <filesystem>

#include "app/companions.h"

namespace {

TEST(Companions, UsageRecordsGoToTheLogWhileRecording) {
  const std::filesystem::path log =
      std::filesystem::path(qb::regFilePath(qb::RegRoot::CurrentUser)).parent_path() / "usage.log";
  std::error_code ec;
  // Lines from an earlier run would satisfy the searches below. The error code keeps a log that
  // does not exist yet from throwing.
  std::filesystem::remove(log, ec);
  Usage::Recorder& r = Usage::Recorder::Instance();
  r.AddRecord("SIDESWITCH", "inside");  // not recording yet
  r.StartRecord();
  r.AddRecord("UNITSWITCH", "mm");
  // The second way to record: fill the current item, then call AddRecord without arguments. That
  // call writes the item and empties it for the next one.
  r.CurrentItem().SetFeatureId("OPENDESIGN");
  r.CurrentItem().SetArgument("QRD");
  r.AddRecord();
  EXPECT_EQ(r.CurrentItem().GetFeatureId(), "");
  r.StopRecord();
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().find("SIDESWITCH"), std::string::npos);
  // A log line holds the feature id, a tab and the argument.
  EXPECT_NE(text.str().find("UNITSWITCH\tmm"), std::string::npos);
  EXPECT_NE(text.str().find("OPENDESIGN\tQRD"), std::string::npos);
}

}  // namespace

namespace {

// The rule-label values reach the core each in its own place, and the
// start-up PDF switch reaches the core's option byte.
TEST(ApplicationServices, RuleLabelsAndThePdfSwitchReachTheCore) {
  clearoptions();
  CKMApp app;
  CRuleLabelsDef labels;
  labels.SetNumber("RuleLabelSize", 3.5);
  labels.SetNumber("SpaceInbetweenLabel", 20);
  labels.SetNumber("RotateParallel", 0);
  labels.SetNumber("PlaceAboveLine", 1);
  labels.SetNumber("LabelGenericType", 0);
  ASSERT_TRUE(labels.MarkModifiedAndSave());
  CPDFStartupOptions pdf;
  pdf.SetNumber("HonorAcrobatRotate", 1);
  ASSERT_TRUE(pdf.MarkModifiedAndSave());
  // Cleared so that the 1 expected later can only come from the stored option.
  coresettings->pdfoption = 0;
  app.LoadUserDefaults();
  EXPECT_FLOAT_EQ(coresettings->rulelabelsize, 3.5f);
  EXPECT_FLOAT_EQ(coresettings->rulelabelspacing, 20.0f);
  // The three places are RotateParallel, PlaceAboveLine and LabelGenericType. Only the middle one
  // is stored as 1, so a shift by one place would show.
  EXPECT_EQ(coresettings->rulelabels[0], 0);
  EXPECT_EQ(coresettings->rulelabels[1], 1);
  EXPECT_EQ(coresettings->rulelabels[2], 0);
  app.ApplyStartupDefaults();
  EXPECT_EQ(coresettings->pdfoption, 1);
  clearoptions();
  // Both calls are made because the label values are checked after the first and the PDF switch
  // after the second; together they bring the core back to its factory state.
  app.LoadUserDefaults();
  app.ApplyStartupDefaults();
  EXPECT_FLOAT_EQ(coresettings->rulelabelsize, 5.08f);
  EXPECT_EQ(coresettings->rulelabels[0], 1);
  EXPECT_EQ(coresettings->pdfoption, 0);
}

TEST(ApplicationServices, OpenDialogPlacementsLastBetweenRuns) {
  clearoptions();
  {
    CKMApp app;
    const int four[4] = {10, 20, 300, 400};
    app.SetOpenDialogPlacement(four);
    app.SaveOpenDlgPositions();
  }
  COpenDlgPosInfo stored(nullptr, "");
  ASSERT_EQ(stored.Load(kOptionApplication, true), 0);
  EXPECT_EQ(stored.GetList("OpenDlgPos"), (std::vector<std::string>{"10", "20", "300", "400"}));
  // This list was never set, yet the save writes it too, with eight entries.
  EXPECT_EQ(stored.GetList("OpenProjPos").size(), 8u);

  // Extra entries are left; missing ones leave their fields as they were.
  stored.SetList("OpenDlgPos", {"1", "2", "3", "4", "5", "6"});
  // Only two of the four fields are given, so the preview keeps the new application's -1 in the
  // other two.
  stored.SetList("DocPlotPos", {"7", "8"});
  ASSERT_TRUE(stored.MarkModifiedAndSave());
  CKMApp next;
  next.LoadOpenDlgPositions();
  const int* open = next.OpenDialogPlacement();
  EXPECT_EQ(std::vector<int>(open, open + 4), (std::vector<int>{1, 2, 3, 4}));
  const int* preview = next.PreviewPlacement();
  EXPECT_EQ(std::vector<int>(preview, preview + 4), (std::vector<int>{7, 8, -1, -1}));

  // A damaged list is told about; the lists that read still count.
  const std::string key = COpenDlgPosInfo(nullptr, "").RegistryKey();
  // One plain string where a list is expected counts as damaged, even though it holds four
  // numbers.
  qb::regSetString(qb::RegRoot::CurrentUser, key, "OpenDlgPos", "1 2 3 4");
  Boxes boxes;
  CKMApp damaged;
  damaged.LoadOpenDlgPositions();
  // Removed before the checks, since a failed ASSERT leaves the test at once and would leave the
  // damaged entry for later ones.
  qb::regDeleteKey(qb::RegRoot::CurrentUser, key);
  ASSERT_EQ(boxes.seen.size(), 1u);
  EXPECT_EQ(boxes.seen[0].flags & qb::kBoxIconMask, qb::kBoxIconError);
  const int* stillread = damaged.PreviewPlacement();
  EXPECT_EQ(std::vector<int>(stillread, stillread + 2), (std::vector<int>{7, 8}));
  clearoptions();
}

}  // namespace
