// Design-side option groups: radio kinds, start-up, design and property
// sets and the groups whose values reach documents, tools and views.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include "defaults/catalogue/classes.h"
#include "defaults/catalogue/designsets.h"
#include "defaults/catalogue/designradios.h"
#include "defaults/catalogue/appgroups.h"
#include "defaults/catalogue/roots.h"
#include "defaults/catalogue/startup.h"
#include "defaults/catalogue/frontwaste.h"
#include "defaults/catalogue/diemaking.h"
#include "defaults/catalogue/plotstyles.h"
#include "defaults/catalogue/outputs.h"
#include "core/model/work.h"
#include "defaults/catalogue/radios.h"
#include "defaults/defaults.h"
#include "platform/base/resources.h"

namespace {

// Builds one radio value of the given kind, with the given number as its factory value. Returning
// the base type lets one table hold many different kinds.
template <class Kind>
std::unique_ptr<CRadioButtonDefault> radio(CDefaultContainer* g, int32_t value) {
  return std::make_unique<Kind>(g, "Value", value, "", kGenericLabel);
}

TEST(DesignRadios, KindsOfferTheirChoicesInOrder) {
  // The group is declared before the table and so destroyed after it; the radio values are
  // constructed with a pointer to this group.
  CDefaultData group(nullptr, "G", "");
  std::vector<std::pair<std::unique_ptr<CRadioButtonDefault>, std::vector<uint32_t>>> table;
  table.emplace_back(radio<CImageDieSide>(&group, 3), std::vector<uint32_t>{23215, 23216, 24519});
  table.emplace_back(radio<CLayerDlgOrderRadioGroup>(&group, 1), std::vector<uint32_t>{18328, 18329});
  table.emplace_back(radio<CMRP_XPos>(&group, 1), std::vector<uint32_t>{27081, 27082});
  table.emplace_back(radio<CMRP_YPos>(&group, 2), std::vector<uint32_t>{27083, 27084});
  table.emplace_back(radio<CRadioCornerType>(&group, 1), std::vector<uint32_t>{26580, 26581, 26582});
  table.emplace_back(radio<CRadioSeparatorType>(&group, 1), std::vector<uint32_t>{26889, 26890, 18217});
  table.emplace_back(radio<CRestoreOption>(&group, 1), std::vector<uint32_t>{26764, 26765});
  table.emplace_back(radio<CFluteGrainOption>(&group, 2), std::vector<uint32_t>{26775, 26776});
  table.emplace_back(radio<CRadioCenterLine>(&group, 2), std::vector<uint32_t>{26573, 26574, 26575, 26797});
  table.emplace_back(radio<CRuleLengthType>(&group, 1), std::vector<uint32_t>{26628, 26627});
  for (const auto& [value, choices] : table) {
    EXPECT_EQ(value->Choices(), choices) << value->ClassName();
    // A newly made value starts at its factory choice, so both words agree until something is set.
    EXPECT_EQ(value->CurrentWord(), value->FactoryWord()) << value->ClassName();
  }
  // The die side's factory 3 is its third choice; the centre line's 2 its
  // second ("刻痕"); the rule length's 1 is the run length, the larger id.
  EXPECT_EQ(table[0].first->Choices()[table[0].first->GetInt() - 1], 24519u);
  // Stored values count from 1 while the vector counts from 0, hence the - 1: the value 2 picks
  // index 1.
  EXPECT_EQ(table[8].first->Choices()[table[8].first->GetInt() - 1], 26574u);
  EXPECT_EQ(table[9].first->Choices()[table[9].first->GetInt() - 1], 26628u);
  EXPECT_EQ(qb::res::string(26574), "刻痕");
  EXPECT_EQ(qb::res::string(22164), "角度 ");  // the blank stays
  // Moves to the fourth and last choice first, so that the return to 2 can only come from Reset.
  table[8].first->SetInt(4);
  table[8].first->Reset();
  EXPECT_EQ(table[8].first->GetInt(), 2);
}

}  // namespace

namespace {

TEST(DesignApp, JpegQualityAndNudgeStepsComeFromTheApplication) {
  // The application's settings are shared by the whole test program. The copy is put back at the
  // end so that later tests do not see these changes.
  qbdesignapp saved = DesignAppSettings();
  // Set before the group is made, because the constructor reads it.
  DesignAppSettings().jpegquality = 85;
  CJPEGSaveDefaults jpeg(nullptr, "");
  EXPECT_EQ(jpeg.GetInt("JPEGQuality"), 85);
  // The factory value stays 50 although the group started at 85; the application's setting touches
  // the current value only.
  EXPECT_EQ(static_cast<int32_t>(jpeg.At<CCADDefault>(0)->FactoryWord()), 50);
  jpeg.SetNumber("JPEGQuality", 70);
  jpeg.WriteAppSettings();
  EXPECT_EQ(DesignAppSettings().jpegquality, 70);

  CNudgeOpt nudge(nullptr, "");
  // 0.03125 is 1/32.
  EXPECT_FLOAT_EQ(nudge.GetFloat("FixedNudgeShiftIN"), 0.03125f);
  nudge.SetNumber("FixedNudgeCtrlMM", 7);
  nudge.SetNumber("UseNudgeAlongLine", 1);
  nudge.WriteAppSettings();
  // The steps are kept in one array, and the metric Ctrl step belongs at index 4. A change in the
  // order of the steps would break this line.
  EXPECT_FLOAT_EQ(DesignAppSettings().nudgesteps[4], 7.0f);
  EXPECT_EQ(DesignAppSettings().nudgeline, 1);
  // A second group shows that the value went through the application's settings and not merely
  // stayed in the first object.
  CNudgeOpt again(nullptr, "");
  again.ReadAppSettings();
  EXPECT_FLOAT_EQ(again.GetFloat("FixedNudgeCtrlMM"), 7.0f);
  DesignAppSettings() = saved;
}

TEST(DesignApp, RecentFileListLength) {
  // Zero and negative lengths are replaced by 4, while positive ones such as 1 and 6 pass
  // unchanged.
  for (const auto& [stored, length] : std::vector<std::pair<int, int>>{{0, 4}, {-3, 4}, {6, 6}, {1, 1}})
    EXPECT_EQ(RecentFileListLength(stored), length) << stored;
  CLibFnctsTable table(nullptr, "");
  CTableData* row = table.AddRow("Trim");
  // The name given to AddRow serves as both key and label.
  EXPECT_EQ(row->GetKeyName(), "Trim");
  EXPECT_EQ(row->GetLabel(), "Trim");
}

}  // namespace

namespace {

// Geometry and graphics groups take the application's settings as they are constructed, whereas
// hatching needs an explicit ReadAppSettings. The test shows both behaviours side by side.
TEST(DesignApp, GeometryAndGraphicsStartWithTheApplicationsSettings) {
  qbdesignapp saved = DesignAppSettings();
  DesignAppSettings().geometrytype = 3;
  DesignAppSettings().geometrypointage = 4.5f;
  {
    // This group is gone before the next graphics group is made, so the values found there can
    // only have come through the application's settings.
    CGraphicsDefaults graphics(nullptr, "");
    graphics.SetNumber("StrokeMagenta", 12);
    graphics.SetText("StrokeColorName", "PMS 286");
    graphics.WriteAppSettings();
  }
  CGeometryDefaults geometry(nullptr, "");
  EXPECT_EQ(geometry.GetInt("Type"), 3);
  EXPECT_FLOAT_EQ(geometry.GetFloat("Pointage"), 4.5f);
  // The current type is 3, but the factory type is still 1, which is what a reset would go back
  // to.
  EXPECT_EQ(geometry.At<CCADDefault>(0)->FactoryWord(), 1u);
  CGraphicsDefaults graphics(nullptr, "");
  EXPECT_EQ(graphics.GetInt("StrokeMagenta"), 12);
  EXPECT_EQ(graphics.GetText("StrokeColorName"), "PMS 286");

  // Hatching starts from its factory values whatever the application holds;
  // the application's settings carry the layer placement along.
  CHatchDefaults hatch(nullptr, "");
  // The two placement groups are the last children, at 28 and 29, and are reached by index. A
  // value added before them would shift both.
  ASSERT_EQ(hatch.Count(), 30u);
  EXPECT_NE(hatch.At<CLayerPlacementOptions>(28), nullptr);
  EXPECT_NE(hatch.At<COffsetPlacementOptions>(29), nullptr);
  hatch.SetNumber("AngleLine", 45);
  hatch.At<CLayerPlacementOptions>(28)->SetNumber("Class", 9);
  hatch.WriteAppSettings();
  CHatchDefaults other(nullptr, "");
  // The application already holds 45 at this point, yet the new group shows its factory angle of
  // 30 until it is told to read.
  EXPECT_FLOAT_EQ(other.GetFloat("AngleLine"), 30.0f);
  other.ReadAppSettings();
  EXPECT_FLOAT_EQ(other.GetFloat("AngleLine"), 45.0f);
  EXPECT_EQ(other.At<CLayerPlacementOptions>(28)->GetInt("Class"), 9);
  // The layer name travels cut to the application's field; the offset
  // placement stays with the group.
  hatch.At<CLayerPlacementOptions>(28)->SetText("LayerName", std::string(200, 'L'));
  // Set to 1 so that the 0 read below proves that the offset placement was not carried across.
  hatch.At<COffsetPlacementOptions>(29)->SetNumber("UseOptions", 1);
  hatch.WriteAppSettings();
  other.ReadAppSettings();
  // Of the 200 characters, 131 survive the trip.
  EXPECT_EQ(other.At<CLayerPlacementOptions>(28)->GetText("LayerName"), std::string(131, 'L'));
  EXPECT_EQ(other.At<COffsetPlacementOptions>(29)->GetInt("UseOptions"), 0);
  DesignAppSettings() = saved;
}

}  // namespace

namespace {

// An entry is made either from a type number and a name or from a selection text alone. Both start
// with pen 1 and width 4 and differ in type, name and the selection mark.
TEST(LineTypes, EntriesForATypeAndForASelection) {
  const CLineTypeEntry crease(2, "Crease");
  // Comparing tuples checks the numeric fields in one go, in the order linetype, pen, penwidth,
  // style, tool, isselection.
  EXPECT_EQ(std::make_tuple(crease.linetype, crease.pen, crease.penwidth, crease.style, crease.tool, crease.isselection),
            std::make_tuple(2, 1, 4, 0, 0, 0));
  EXPECT_EQ(crease.name, "Crease");
  EXPECT_TRUE(crease.selection.empty());
  const CLineTypeEntry sel("(Remainder)");
  EXPECT_EQ(std::make_tuple(sel.linetype, sel.pen, sel.penwidth, sel.style, sel.tool, sel.isselection),
            std::make_tuple(0, 1, 4, 0, 0, 1));
  // A selection entry gets a fixed working name; the text passed in goes to its selection field
  // and its type number stays 0.
  EXPECT_EQ(sel.name, "TMP");
  EXPECT_EQ(sel.selection, "(Remainder)");
}

}  // namespace

namespace {

std::vector<uint32_t> gopen;
int gsearches = 0;
bool fakeopens(uint32_t code) {
  // Counting the questions lets the test tell a fresh search from a remembered answer, which the
  // returned codec alone would not show.
  ++gsearches;
  return std::find(gopen.begin(), gopen.end(), code) != gopen.end();
}
std::vector<uint32_t> fakeinstalled() { return gopen; }
bool fakedescribe(uint32_t, std::string& text) {
  // Answers true whatever the code, so the failure expected for "ZZZZ" below has to come from
  // GetVideoCodecDescription itself.
  text = "test encoder";
  return true;
}
// The members are filled by position: the opening test, the list of installed codecs, then the
// description.
const qbvideocodecs kfake = {fakeopens, fakeinstalled, fakedescribe};

// A codec that was found is remembered and later groups reuse it without searching. A search that
// finds nothing leaves 0, which is not remembered, so a codec that appears later can still be
// picked up.
TEST(Movie, DefaultCompressorIsSearchedUntilOneIsFound) {
  SetVideoCodecs(&kfake);
  gopen.clear();
  gsearches = 0;
  CMovieOptionsDef none(nullptr, "");
  EXPECT_EQ(none.GetInt("AVICodec"), 0);
  EXPECT_EQ(none.GetInt("DimensionType"), -1);
  // The number of attempts depends on the preference list, so the test compares counts with each
  // other and expects no exact figure.
  const int first = gsearches;
  EXPECT_GT(first, 0);
  CMovieOptionsDef again(nullptr, "");
  EXPECT_GT(gsearches, first);  // 0 is not kept

  // XVID stands first in this list but DIVX is chosen, so the order of preference belongs to the
  // search and not to the list of available codecs.
  gopen = {FourCC("XVID"), FourCC("DIVX")};
  CMovieOptionsDef found(nullptr, "");
  EXPECT_EQ(static_cast<uint32_t>(found.GetInt("AVICodec")), FourCC("DIVX"));
  // With nothing available any more, a new search would give 0. DIVX together with an unchanged
  // count shows that the remembered codec was used.
  gopen.clear();
  const int before = gsearches;
  CMovieOptionsDef kept(nullptr, "");
  EXPECT_EQ(static_cast<uint32_t>(kept.GetInt("AVICodec")), FourCC("DIVX"));
  EXPECT_EQ(gsearches, before);

  // Handing over the codec functions again drops the remembered codec. Without this the next
  // request would still answer DIVX.
  SetVideoCodecs(&kfake);
  gopen = {FourCC("MJPG")};
  EXPECT_EQ(GetDefaultAviCodec(), FourCC("MJPG"));  // not preferred, but installed
  std::string text;
  EXPECT_TRUE(GetVideoCodecDescription(FourCC("MJPG"), text));
  EXPECT_EQ(text, "test encoder");
  // "DIB " has a blank as its fourth character. It gets a description although it is not among the
  // available codes.
  EXPECT_TRUE(GetVideoCodecDescription(FourCC("DIB "), text));
  EXPECT_FALSE(text.empty());
  EXPECT_FALSE(GetVideoCodecDescription(FourCC("ZZZZ"), text));
  // A failed lookup empties the text, so the description from the previous call does not linger.
  EXPECT_TRUE(text.empty());
  SetVideoCodecs(nullptr);
}

TEST(Movie, TheSystemsEncodersAnswer) {
  // Null selects the system's own encoders, whatever an earlier test had set.
  SetVideoCodecs(nullptr);
  // libavcodec always carries an MPEG-4 part 2 encoder, the one "DIVX" names.
  EXPECT_EQ(GetDefaultAviCodec(), FourCC("DIVX"));
  std::string text;
  EXPECT_TRUE(GetVideoCodecDescription(FourCC("DIVX"), text));
  EXPECT_FALSE(text.empty());
}

TEST(Lights, EachLightHasItsThreePlaces) {
  CLightDefaults3D lights(nullptr, "");
  // Two values come first, then three for each of eight lights: 2 + 8 * 3 = 26.
  ASSERT_EQ(lights.Count(), 26u);
  EXPECT_EQ(lights.At<CCADDefault>(1)->GetName(), "AmbientLight");
  // The group has places for eight lights, but the factory number is six.
  EXPECT_EQ(lights.GetInt("NumberLights"), 6);
  for (int n = 1; n <= 8; ++n) {
    const std::string k = std::to_string(n);
    // Light n starts at index 3n - 1: light 1 takes 2, 3 and 4, and light 8 takes 23, 24 and 25.
    EXPECT_EQ(lights.At<CCADDefault>(3 * n - 1)->GetName(), "LightColor" + k);
    EXPECT_EQ(lights.At<CCADDefault>(3 * n)->GetName(), "LightAngle" + k);
    EXPECT_EQ(lights.At<CCADDefault>(3 * n + 1)->GetName(), "LightElev" + k);
    const int c = lights.At<CCADDefault>(3 * n - 1)->GetInt();
    // Compares the three lowest bytes of the colour; when they are equal the colour has no tint.
    EXPECT_TRUE((c & 0xff) == ((c >> 8) & 0xff) && (c & 0xff) == ((c >> 16) & 0xff)) << n;  // a grey
  }
}

}  // namespace

namespace {

TEST(DesignSettings, ScreenColourDialogPlaceAndPromptedTexts) {
  CScreenColorDefaults screen(nullptr, "");
  // The values 1 to 4 have colours of their own. 0 and -5 give 0xFFFFFFFF, which differs from the
  // white of 4 in its top byte, and 7 gives the same grey as 3.
  for (const auto& [value, colour] : std::vector<std::pair<int, uint32_t>>{
           {0, 0xFFFFFFFFu}, {1, 0}, {2, 0x7F7F7Fu}, {3, 0xBFBFBFu}, {4, 0xFFFFFFu}, {7, 0xBFBFBFu}, {-5, 0xFFFFFFFFu}}) {
    screen.SetNumber("ScreenColor", value);
    EXPECT_EQ(screen.GetScreenColor(), colour) << value;
  }

  CRuleLengthDlgSetting dialog(nullptr, "");
  EXPECT_FALSE(dialog.HasSavedPosition());
  // One coordinate is enough for the position to count as saved.
  dialog.SetNumber("DlgPoxY", 200);
  EXPECT_TRUE(dialog.HasSavedPosition());

  CPropertyDefaults properties(nullptr, "");
  // Children are found by their place in the set, so the class names are checked here; a later
  // test casts child 5 on the strength of this order.
  EXPECT_STREQ(properties.Child(2)->ClassName(), "CDimensionDefaults");
  EXPECT_STREQ(properties.Child(3)->ClassName(), "CGeometryDefaults");
  EXPECT_STREQ(properties.Child(5)->ClassName(), "CTextDefaults");
  CDefaultContainer* text = static_cast<CDefaultContainer*>(properties.Child(5));
  EXPECT_EQ(text->At<CCADDefault>(0)->GetName(), "FontName");
  EXPECT_EQ(text->At<CCADDefault>(1)->GetName(), "FontWorkspace");

  CPromptedTextTable prompted(nullptr, "");
  CTableData* row = prompted.AddRow("Customer");
  EXPECT_EQ(row->GetKeyName(), "Customer");
  EXPECT_EQ(row->GetLabel(), "Customer");
  // A new row has its name but no variable and no value yet.
  EXPECT_TRUE(row->GetText("VarName").empty() && row->GetText("CurValue").empty());
  row->SetText("VarName", "CUST$");
  row->SetText("CurValue", "Acme");
  // This row has no current value, yet it is still listed below: GetPromptedTexts pairs VarName
  // with CurValue in the order of the rows.
  prompted.AddRow("Job")->SetText("VarName", "JOB$");
  const auto texts = prompted.GetPromptedTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], std::make_pair(std::string("CUST$"), std::string("Acme")));
  EXPECT_EQ(texts[1].first, "JOB$");
}

}  // namespace

namespace {

TEST(ArtworkPanels, FactorySizesAreTheExactFloats) {
  CPrintAreaOptions panels(nullptr, "");
  EXPECT_EQ(panels.GetKeyName(), "Artwork Panels");
  ASSERT_EQ(panels.Count(), 40u);
  // Exact comparison is intended. 3.5560002f and 3.556f differ only in the last place, and
  // EXPECT_FLOAT_EQ would accept one for the other.
  EXPECT_EQ(panels.GetFloat("ArrowSize"), 3.5560002f);
  EXPECT_EQ(panels.GetFloat("T1Size"), 11.176001f);
  EXPECT_NE(panels.GetFloat("ArrowSize"), 3.556f);
  panels.SetNumber("ArrowSize", 9);
  // Reset has to bring back the very same float, so the factory value must be held as exactly as
  // the current one.
  panels.Find("ArrowSize")->Reset();
  EXPECT_EQ(panels.GetFloat("ArrowSize"), 3.5560002f);
  EXPECT_EQ(panels.GetText("T2Text"), "Orientation");
  EXPECT_TRUE(panels.GetText("T1Text").empty());
  EXPECT_EQ(panels.GetInt("T1SideLabel"), 0);
  EXPECT_EQ(panels.GetInt("T2SideLabel"), 1);
}

}  // namespace

namespace {

TEST(PlottingStyles, NewRowsListTheRuleTypesAndRemaindersFollowThem) {
  // Without a table around it and without rule types, an item has just its three own children and
  // neither key nor label.
  CPlottingStyleTableItem bare(nullptr, "");
  EXPECT_EQ(bare.Count(), 3u);
  EXPECT_TRUE(bare.GetKeyName().empty());
  EXPECT_TRUE(bare.GetLabel().empty());

  // Names and numbers are parallel lists: the third type is "Perforation" with the number 146.
  const qbruletypes types{{"Cut", "Crease", "Perforation"}, {1, 2, 146}};
  // The types must be in place before AddRow, which makes one line for each of them. They are
  // withdrawn straight afterwards because the lists are local to this test.
  SetAppRuleTypes(&types);
  CPlottingStyleTable table(nullptr, "");
  auto* style = static_cast<CPlottingStyleTableItem*>(table.AddRow("Press"));
  SetAppRuleTypes(nullptr);
  ASSERT_EQ(style->Count(), 6u);
  // The columns are key name, LineTypeID, PenNum, PenWidth and StyleNum. The key ends in the
  // type's number, not its position, hence LineType146 for the third line.
  const std::vector<std::tuple<std::string, int, int, int, int>> want = {
      {"LineType1", 1, 1, 4, 0}, {"LineType2", 2, 2, 4, 2}, {"LineType146", 146, 4, 8, 2}};
  for (size_t k = 0; k < want.size(); ++k) {
    // The item's own three children come first, so line k is at index 3 + k.
    auto* line = style->At<CPlottingStyleLineType>(3 + k);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetKeyName(), std::get<0>(want[k]));
    EXPECT_EQ(line->GetInt("LineTypeID"), std::get<1>(want[k]));
    EXPECT_EQ(line->GetInt("PenNum"), std::get<2>(want[k]));
    EXPECT_EQ(line->GetInt("PenWidth"), std::get<3>(want[k]));
    EXPECT_EQ(line->GetInt("StyleNum"), std::get<4>(want[k]));
    EXPECT_TRUE(line->IsModified());
  }

  // The count falls from 6 to 5: the three rule type lines give way to two remainder lines after
  // the item's own three children. The second of them, at index 4, has the key LineType1.
  style->AddRemainderLineTypes(2);
  ASSERT_EQ(style->Count(), 5u);
  auto* rest = style->At<CPlottingStyleLineType>(4);
  EXPECT_EQ(rest->GetKeyName(), "LineType1");
  EXPECT_EQ(rest->GetText("LineSel"), "(Remainder)");
  // "(Remainder)" is set as a current value and the factory text is empty, so the reset at the end
  // of the test clears it.
  EXPECT_TRUE(rest->Find("LineSel")->GetFactoryText().empty());
  // Packs the line's numbers into one text, separated by blanks, with pen first, then width, then
  // style. ReadLineAttr is the reverse and takes 20 from the third place of "3 8 20 1".
  rest->WriteLineAttr();
  EXPECT_EQ(rest->GetText("LineAttr"), "1 4 0 0");
  rest->SetText("LineAttr", "3 8 20 1");
  EXPECT_TRUE(rest->ReadLineAttr());
  EXPECT_EQ(rest->GetInt("StyleNum"), 20);
  // A text that cannot be read in full is refused, and the style keeps the 20 from the last good
  // one.
  rest->SetText("LineAttr", "3 x");
  EXPECT_FALSE(rest->ReadLineAttr());
  EXPECT_EQ(rest->GetInt("StyleNum"), 20);
  for (CDefault* item : rest->Children()) static_cast<CCADDefault*>(item)->Reset();
  // The pen's factory value is 0; the 1 written above was given to the remainder line when it was
  // added.
  EXPECT_EQ(rest->GetInt("PenNum"), 0);
  EXPECT_TRUE(rest->GetText("LineSel").empty());
}

// Both groups answer to the same key name and are told apart by their labels, so the key alone
// does not identify the class.
TEST(PlottingStyles, PdfOptionsShareTheirKeyName) {
  CPDFStartupOptions startup(nullptr, "");
  CPDFOptions pdf(nullptr, "");
  EXPECT_EQ(startup.GetKeyName(), "PDF Options");
  EXPECT_EQ(pdf.GetKeyName(), "PDF Options");
  EXPECT_EQ(startup.GetLabelId(), 18574u);
  EXPECT_EQ(pdf.GetLabelId(), 18440u);
  zcoresettings record{};
  zcoresettings* saved = coresettings;
  // coresettings is a global pointer. It is aimed at a local record for the test and must be put
  // back before that record goes out of scope.
  coresettings = &record;
  startup.SetNumber("HonorAcrobatRotate", 1);
  startup.WriteAppSettings();
  EXPECT_EQ(record.pdfoption, 1);
  // The option is also switched off again, since code that only ever set it would pass the first
  // half.
  startup.SetNumber("HonorAcrobatRotate", 0);
  startup.WriteAppSettings();
  EXPECT_EQ(record.pdfoption, 0);
  coresettings = saved;
}

}  // namespace

namespace {

// Start-up groups take the application's settings in their constructors only while the application
// is marked as running. The test writes settings, then makes new groups with the mark off and on.
TEST(StartupSet, ChildrenByPlaceAndTheRunningApplicationsSettings) {
  CStartupDefaults startup(nullptr, "");
  ASSERT_EQ(startup.Count(), 37u);
  // The set is addressed by index, so a sample of places is pinned to class names. A child
  // inserted in the middle would move the ones behind it.
  EXPECT_STREQ(startup.Child(0)->ClassName(), "CUnitsFormatDefaults");
  EXPECT_EQ(startup.Child(0)->GetLabelId(), 22582u);
  EXPECT_STREQ(startup.Child(13)->ClassName(), "CAutoRepeatOptions");
  EXPECT_STREQ(startup.Child(17)->ClassName(), "CSpellingDefaults");
  EXPECT_STREQ(startup.Child(22)->ClassName(), "CStretchByLassoOpt");
  EXPECT_STREQ(startup.Child(23)->ClassName(), "C3DViewMode");
  auto* lasso = static_cast<CDefaultContainer*>(startup.Child(22))->At<CRadioButtonDefault>(0);
  EXPECT_EQ(lasso->Choices(), (std::vector<uint32_t>{21540, 22164, 22874}));

  qbdesignapp saved = DesignAppSettings();
  {
    // The values written in this block differ from the factory ones (40 against 25, 9 against 5, 1
    // against 0), so that either source can be recognised below.
    CStartupCloseUpDefaults closeup(nullptr, "");
    closeup.SetNumber("ScaleToFitBorder", 40);
    closeup.WriteAppSettings();
    CStartupSnapOptions snap(nullptr, "");
    snap.SetNumber("SnapTolerance", 9);
    snap.SetNumber("MOTangent", 1);
    snap.WriteAppSettings();
    CStartupOurunOptions overrun(nullptr, "");
    overrun.SetNumber("Enabled", 1);
    overrun.WriteAppSettings();
  }
  // Outside the running application the factory values stand.
  DesignAppSettings().running = false;
  EXPECT_FLOAT_EQ(CStartupCloseUpDefaults(nullptr, "").GetFloat("ScaleToFitBorder"), 25.0f);
  EXPECT_EQ(CStartupSnapOptions(nullptr, "").GetInt("SnapTolerance"), 5);
  EXPECT_EQ(CStartupOurunOptions(nullptr, "").GetInt("Enabled"), 0);
  // From here on, newly made groups may take up what the block above wrote.
  DesignAppSettings().running = true;
  // The fit border is not the application's: it stays at the factory value.
  EXPECT_FLOAT_EQ(CStartupCloseUpDefaults(nullptr, "").GetFloat("ScaleToFitBorder"), 25.0f);
  CStartupSnapOptions snap(nullptr, "");
  EXPECT_EQ(snap.GetInt("SnapTolerance"), 9);
  // Both snap values were written, but a new group takes up only the tolerance; MOTangent starts
  // at 0 again.
  EXPECT_EQ(snap.GetInt("MOTangent"), 0);
  EXPECT_EQ(snap.GetInt("DraftAssist"), 1);
  // The tolerance taken from the application is a current value, so a reset would still lead back
  // to 5.
  EXPECT_EQ(static_cast<int32_t>(snap.Find("SnapTolerance")->FactoryWord()), 5);
  EXPECT_EQ(CStartupOurunOptions(nullptr, "").GetInt("Enabled"), 1);
  DesignAppSettings() = saved;
}

}  // namespace

namespace {

TEST(DesignSet, ChildrenByPlaceBoardDatabaseAndPlottingStyle) {
  CStartupDesignDefaults design(nullptr, "");
  ASSERT_EQ(design.Count(), 17u);
  EXPECT_STREQ(design.Child(2)->ClassName(), "CDefaultParameterSets");
  auto* board = static_cast<CDefaultContainer*>(design.Child(1));
  EXPECT_STREQ(board->ClassName(), "CStartupDefaultBoard");
  EXPECT_TRUE(board->GetText("Name").empty() && board->GetText("Code").empty());
  auto* database = static_cast<CDefaultContainer*>(design.Child(3));
  // Two of the 25 children are pinned by key at places 20 and 21.
  ASSERT_EQ(database->Count(), 25u);
  EXPECT_EQ(database->Child(20)->GetKeyName(), "DBDlgCustimizationTable");
  EXPECT_EQ(database->Child(21)->GetKeyName(), "DBDlgProjectDef");

  auto* style = static_cast<CStartupDefaultPlottingStyle*>(design.Child(4));
  ASSERT_EQ(style->Count(), 24u);
  std::vector<std::string> on;
  // Gathers the names of the boolean values that are on, in the order of the children. Comparing
  // the whole list also catches a value that is on by mistake, which separate checks would miss.
  for (CDefault* item : style->Children()) {
    auto* v = static_cast<CCADDefault*>(item);
    if (v->Kind() == defaultkind::boolean && v->GetInt() != 0) on.push_back(v->GetName());
  }
  EXPECT_EQ(on, (std::vector<std::string>{"FillStrokes", "Axes", "DisplayScrollBars"}));
  EXPECT_EQ(style->GetInt("LayersDisplayed"), 0);
  EXPECT_EQ(style->GetInt("MfgLayersDisplayed"), 1);
  EXPECT_EQ(style->GetInt("OneupLayersDisplayed"), 1);
  EXPECT_EQ(style->At<CCADDefault>(16)->GetName(), "Name");
  // The default style owns a plotting style item from the start. It has no key and only its own
  // three children, like the bare item of a plotting style made without rule types.
  ASSERT_NE(style->GetStyle(), nullptr);
  EXPECT_TRUE(style->GetStyle()->GetKeyName().empty());
  EXPECT_EQ(style->GetStyle()->Count(), 3u);
}

}  // namespace

namespace {

TEST(RestoreOptions, FluteGrainKeepsItsNameAndOrder) {
  // Whether the name given is empty or something else, the group keeps its own key, so both runs
  // expect the same results.
  for (const char* given : {"", "Something else"}) {
    CFluteGrainDefaults flute(nullptr, given);
    EXPECT_EQ(flute.GetKeyName(), "Flute/grain defaults");
    EXPECT_EQ(flute.GetLabelId(), 26767u);
    EXPECT_EQ(flute.GetLabel(), "楞/纤维");
    ASSERT_EQ(flute.Count(), 3u);
    EXPECT_EQ(flute.At<CRestoreOption>(0)->GetName(), "OptOnRestore");
    EXPECT_EQ(flute.At<CCADDefault>(1)->GetName(), "Warn");
    EXPECT_EQ(flute.At<CFluteGrainOption>(2)->GetName(), "FluteGrain");
    EXPECT_EQ(flute.GetInt("OptOnRestore"), 1);
    EXPECT_EQ(flute.GetInt("Warn"), 0);
    // This holds although the group was made without a parent.
    EXPECT_TRUE(flute.IsInTable());
  }
  // The two separator groups have similar names but differ by one child.
  CFrontWasteSepManDefaults separator(nullptr, "");
  EXPECT_EQ(separator.Count(), 2u);
  EXPECT_EQ(CFrontWasteSepDefaults(nullptr, "").Count(), 3u);
  // A lone board-corner group resolves to no variable.
  CWoodCorners corners(nullptr, "");
  EXPECT_TRUE(corners.At<CCADDefault>(1)->GetCoreVariableName().empty());
}

}  // namespace

namespace {

TEST(DesignApp, CloseUpsTakeUsableWheelStepsAndStacks) {
  qbdesignapp saved = DesignAppSettings();
  // Needed because the close-up constructor reads the application's settings only while this is
  // set; without it the second group would show factory values.
  DesignAppSettings().running = true;
  // The columns are wheel step and stack size as set, then as they come back. A wheel step smaller
  // than 0.5 either way becomes 10, so 0.4 and -0.3 are replaced while -0.5 is kept with its sign.
  // A stack below 2 becomes 8, so 1.5 and 0 are replaced while 2 is kept.
  for (const auto& [wheel, stack, wantwheel, wantstack] : std::vector<std::tuple<float, float, float, float>>{
           {0.4f, 1.5f, 10, 8}, {-0.3f, 2, 10, 2}, {-0.5f, 12, -0.5f, 12}, {25, 0, 25, 8}}) {
    CStartupCloseUpDefaults closeup(nullptr, "");
    closeup.SetNumber("ScrollWheelZoomPercent", wheel);
    closeup.SetNumber("ViewStackSize", stack);
    closeup.SetNumber("Height", 123);
    closeup.WriteAppSettings();
    CStartupCloseUpDefaults again(nullptr, "");
    EXPECT_FLOAT_EQ(again.GetFloat("ScrollWheelZoomPercent"), wantwheel) << wheel;
    EXPECT_FLOAT_EQ(again.GetFloat("ViewStackSize"), wantstack) << stack;
    // The height takes the same route and arrives unchanged.
    EXPECT_FLOAT_EQ(again.GetFloat("Height"), 123.0f);
  }
  DesignAppSettings() = saved;
}

// The label and mate groups borrow the font of the text defaults, which they reach through the
// property set they belong to. The application's record receives the result, cut to the size of
// its fields.
TEST(DesignApp, MateAndLineTypeLabelTextsFitTheApplicationsFields) {
  qbdesignapp saved = DesignAppSettings();
  CPropertyDefaults properties(nullptr, "");
  auto* text = static_cast<CDefaultContainer*>(properties.Child(5));
  text->SetText("FontName", "Helvetica");
  auto* labels = static_cast<CDefaultContainer*>(properties.Child(9));
  auto* mate = static_cast<CDefaultContainer*>(properties.Child(10));
  // The casts above rely on places 9 and 10, so the classes are checked before the groups are
  // used.
  ASSERT_STREQ(labels->ClassName(), "CLineTypeLabelDefaults");
  ASSERT_STREQ(mate->ClassName(), "CMateDefaults");

  // Without a font of their own both take the text defaults' font.
  mate->SetText("MateName", std::string(150, 'm'));
  mate->WriteAppSettings();
  labels->SetText("FontWorkspace", std::string(30, 'w'));
  labels->WriteAppSettings();
  // This group stands outside the property set. Finding Helvetica here shows that the borrowed
  // font was stored when the settings were written, not looked up when they are read.
  CMateDefaults lonemate(nullptr, "");
  lonemate.ReadAppSettings();
  EXPECT_EQ(lonemate.GetText("FontName"), "Helvetica");
  // 99 of the 150 characters fit the field.
  EXPECT_EQ(lonemate.GetText("MateName"), std::string(99, 'm'));
  CLineTypeLabelDefaults lonelabels(nullptr, "");
  lonelabels.ReadAppSettings();
  EXPECT_EQ(lonelabels.GetText("FontName"), "Helvetica");
  // 19 of the 30 characters fit the field.
  EXPECT_EQ(lonelabels.GetText("FontWorkspace"), std::string(19, 'w'));
  EXPECT_FLOAT_EQ(lonelabels.GetFloat("Size"), 8.128f);

  // A font of their own is kept, cut between two-byte characters.
  std::string font;
  for (int k = 0; k < 30; ++k) font += "\xcb\xce";  // 60 bytes
  mate->SetText("FontName", font);
  mate->WriteAppSettings();
  lonemate.ReadAppSettings();
  // 50 bytes are 25 whole two-byte characters out of the 30.
  EXPECT_EQ(lonemate.GetText("FontName"), font.substr(0, 50));
  // Standing alone there is no text font to fall back on.
  CLineTypeLabelDefaults alone(nullptr, "");
  // Writing an empty font replaces the Helvetica left by the earlier write, so the group made next
  // reads back nothing.
  alone.WriteAppSettings();
  CLineTypeLabelDefaults back(nullptr, "");
  back.ReadAppSettings();
  EXPECT_TRUE(back.GetText("FontName").empty());
  DesignAppSettings() = saved;
}

}  // namespace
