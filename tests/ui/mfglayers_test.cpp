// Layer and layer-class names, imported layer names, the one-up class
// choice and the tack settings, on temporary designs.
#include "ui/common/util/mfglayers.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "app/cadview.h"
#include "app/kmapp.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/ws/cmdlogclasses.h"
#include "defaults/catalogue/nicks.h"
#include "platform/base/winstyles.h"
#include "platform/qt/controls.h"
#include "iface/docvars.h"
#include "iface/documents.h"
#include "iface/overlays.h"
#include "platform/qt/hooks.h"
#include "ui/common/listboxdlg.h"

namespace {

// Checks the helpers that name layers and layer classes, mostly on a temporary design whose
// variables describe its own layers: ZNOL holds their number and O1N$, O2N$ and so on their names.
// Those layers count from 1 in the design but follow the fixed ones in the overall layer index.
// Tests that meet a dialog or message box install a hook that answers in its place and take it out
// before its captured locals go. The last test adds a view and a section tree to follow bridges
// from check to removal.
TEST(MfgLayers, NamesOfFixedAndDesignLayers) {
  CKMApp app;
  EXPECT_EQ(GetMfgLayerName(0), ":DIE");
  EXPECT_EQ(GetMfgLayerName(19), ":COUNTER");
  // From index 23 on the name is ":L1O" and the index less 22, so 23 gives 1 and 30 gives 8.
  EXPECT_EQ(GetMfgLayerName(23), ":L1O1");
  EXPECT_EQ(GetMfgLayerName(30), ":L1O8");
  EXPECT_EQ(GetMfgLayerDisplayName(nullptr, 19), "钢制底模");
  EXPECT_EQ(GetMfgFixedLayerCount(), 23);
  int count = 0;
  const auto& names = GetMfgLayerNameTable(&count);
  ASSERT_EQ(count, 22);
  EXPECT_EQ(names[0], ":L1");
  EXPECT_EQ(names[3], ":STRIP");
  EXPECT_EQ(names[5], ":FSTRIP");
  EXPECT_EQ(names[21], ":COUNTER");
  const auto& shown = GetMfgLayerDisplayNameTable(&count);
  ASSERT_EQ(count, 22);
  EXPECT_EQ(shown[0], "设计");
  EXPECT_EQ(shown[1], "纸张");
  EXPECT_EQ(shown[3], "去废嵌线");
  // The list positions name the same layers as the layer indexes.
  for (int p = 2; p < 22; ++p) EXPECT_EQ(GetMfgLayerName(MfgListIndexToLayerIndex(p)), names[p == 2 ? 2 : p]) << p;
  EXPECT_EQ(MfgListIndexToLayerIndex(0), 0);
  // Positions 0 to 21 are the fixed rows, so 22 is the first layer of the design's own, index 23.
  EXPECT_EQ(MfgListIndexToLayerIndex(22), 23);
  // A section name gives its fixed layer by its beginning.
  const std::pair<const char*, int> sections[] = {{":DIE", 0},      {":USER3", 14},   {":BLKFRAME", 15},
                                                 {":COUNTER", 19}, {":DIE2", 0},     {":L1O1", -1},
                                                 {":die", -1},     {"", -1},         {":BLKPUSHER", 18}};
  // ":DIE2" still counts as ":DIE", but case matters, and a design layer or an empty name gives
  // -1.
  for (const auto& [section, index] : sections) EXPECT_EQ(MfgLayerIndexFromName(section), index) << section;

  zdoc_tag* design = inewtemporarydesign();
  // Two own layers after the 23 fixed ones: the second has index 24 and the count becomes 25.
  ASSERT_TRUE(isetirealvar(design, "ZNOL", 2.0f) == 1);
  std::string name = "Print";
  // A filled string is stored as the name; the empty strings passed elsewhere receive the stored
  // one.
  ASSERT_TRUE(GetOrSetLayerName(design, 2, name));
  EXPECT_EQ(GetMfgLayerDisplayName(design, 24), "Print");
  EXPECT_EQ(GetMfgLayerCount(design), 25);
  std::string read;
  EXPECT_FALSE(GetOrSetLayerName(design, 7, read)) << "a layer without a name variable";
  iclosetemporarydesign(design);
}

TEST(MfgLayers, ClassNamesAndTheClassList) {
  CKMApp app;
  // Class 1 has id 22129 and class 9 lies eight further on, 22137, while 22, 23 and 25 have ids
  // outside that run. Classes without an id of their own fall back to 22129, even 99, which does
  // have a name.
  const struct {
    int layerclass;
    const char* name;
    uint32_t id;
  } cases[] = {{0, "主设计", 22129}, {1, "生产", 22129}, {9, "底模", 22137}, {22, "粘合", 18595},
               {23, "3D 辅助", 18596}, {25, "动态作品", 28156}, {99, "删除的", 22129}, {26, "", 22129},
               {-1, "", 22129}};
  for (const auto& c : cases) {
    EXPECT_EQ(GetOverlayClassName(c.layerclass), c.name) << c.layerclass;
    EXPECT_EQ(GetOverlayClassStringId(c.layerclass), c.id) << c.layerclass;
  }
  // The list ends with -1, which the counting loop relies on. A position is not a class number:
  // position 7 holds class 16.
  const int* list = GetOverlayClassList();
  int n = 0;
  while (list[n] != -1) ++n;
  EXPECT_EQ(n, 22);
  EXPECT_EQ(list[7], 16);
}

TEST(MfgLayers, ImportedLayerNamesBecomeClassNames) {
  CKMApp app;
  zdoc_tag* design = inewtemporarydesign();
  // A name is replaced when the whole of it is the number of a known class. Trailing text, an
  // unknown or negative number and one too large for an int leave it as it was.
  const char* names[] = {"9", "9 A", "3", "40", "-2", "99999999999999999999", "x"};
  ASSERT_EQ(isetirealvar(design, "ZNOL", 7.0f), 1);
  for (int i = 0; i < 7; ++i) ASSERT_EQ(isetitextvar(design, ("O" + std::to_string(i + 1) + "N$").c_str(), names[i]), 1);
  TranslateImportedOverlayNames(design, false);
  const char* expected[] = {"底模", "9 A", "尺寸", "40", "-2", "99999999999999999999", "x"};
  for (int i = 0; i < 7; ++i) {
    std::string name;
    ASSERT_TRUE(GetOrSetLayerName(design, i + 1, name));
    EXPECT_EQ(name, expected[i]) << i + 1;
  }
  // A steel counter plate names the base-die class after itself.
  ASSERT_TRUE(idefinevariable(design, "CNTP."));
  // With this type set, the same "9" that gave layer 2's neighbour the plain base-die name now
  // gives the steel one.
  ASSERT_EQ(isetirealvar(design, "CNTP.TYPE", 1.0f), 1);
  ASSERT_EQ(isetitextvar(design, "O2N$", "9"), 1);
  TranslateImportedOverlayNames(design, false);
  std::string counter;
  ASSERT_TRUE(GetOrSetLayerName(design, 2, counter));
  EXPECT_EQ(counter, "钢制底模");
  iclosetemporarydesign(design);
}

TEST(MfgLayers, LayersOfAPdfImportGetNamesOfTheirKind) {
  CKMApp app;
  zdoc_tag* design = inewtemporarydesign();
  // One imported name with the text expected after a PDF import. For other imports the name must
  // come through unchanged, except for the class number.
  struct Case {
    const char* name;
    const char* pdf;
  } cases[] = {
      {"untranslatedClipping", "修剪"},
      {"UNTRANSLATEDCLIPPING", "修剪"},
      {"Logo Bitmap", "Logo 位图"},
      {"Big Logo Bitmap", "Big Logo Bitmap"},  // three words: not a bitmap layer
      {"Red fill", "Red 填充"},
      {"Path Uncolored Uncolored fill", "Path 未上色 未上色 填充"},
      {"Uncolored fill", "Uncolored 填充"},  // two words: the fill alone
      {"5", "注释"},                          // a class number, as for every import
      {"Outline", "Outline"},
  };
  const int n = static_cast<int>(std::size(cases));
  CKMView view;
  view.SetCoreDocument(design);
  // The returned layer number must be i + 1, since the name variables below are addressed by that
  // number.
  for (int i = 0; i < n; ++i) ASSERT_EQ(icreateoverlay(design, view.GetZView(), "L", 1, 0), i + 1);
  clearmsg();
  // Both passes reuse the same layers, so names and classes are put back before each translation;
  // otherwise the second pass would start from the results of the first.
  for (const int type : {0, kPdfImport}) {
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(isetitextvar(design, ("O" + std::to_string(i + 1) + "N$").c_str(), cases[i].name), 1);
      isetoverlayclass(design, i + 1, 1);
    }
    TranslateImportedOverlayNames(design, false, type);
    for (int i = 0; i < n; ++i) {
      std::string name;
      ASSERT_TRUE(GetOrSetLayerName(design, i + 1, name));
      const bool classnumber = std::string(cases[i].name) == "5";
      EXPECT_EQ(name, type == kPdfImport || classnumber ? cases[i].pdf : cases[i].name) << cases[i].name;
    }
    auto table = std::make_unique<zoverlayuse>();
    igetoverlaysused(design, nullptr, table.get());
    // kinds is indexed by layer number, so slot 1 is the first clipping case.
    EXPECT_EQ(table->kinds[1], type == kPdfImport ? 5 : 1) << "a clipping layer becomes a class 5 layer";
    // Layer 3 is the bitmap case: it gets a new name but keeps class 1.
    EXPECT_EQ(table->kinds[3], 1);
  }
  // The view outlives the design in this scope, so it lets go of it before the design is closed.
  view.SetCoreDocument(nullptr);
  iclosetemporarydesign(design);
}

TEST(MfgLayers, ChartLayersHideBehindOtherLayers) {
  auto table = std::make_unique<zoverlayuse>();
  table->count = 4;
  const int kinds[] = {0, 1, 11, 13, 8};
  // Slot 0 is the main design and count leaves it out, so four layers fill slots 0 to 4.
  for (int i = 0; i <= 4; ++i) {
    table->kinds[i] = kinds[i];
    table->shown[i] = 1;
  }
  // Layer 2 is itself of kind 11, and asking on its behalf leaves layer 3 of kind 13 shown.
  ClearShownChartLayers(table.get(), 2);
  EXPECT_EQ(table->shown[3], 1) << "a diagram layer keeps the others";
  // Layer 1 is of an ordinary kind, so kinds 11 and 13 are switched off while kind 8 stays.
  ClearShownChartLayers(table.get(), 1);
  EXPECT_EQ(table->shown[2], 0);
  EXPECT_EQ(table->shown[3], 0);
  EXPECT_EQ(table->shown[4], 1);
  table->count = 5000;  // damaged count: no write past the slots
  // Nothing is compared here; the call just has to come back without running over the table.
  ClearShownChartLayers(table.get(), 1);
}

TEST(MfgLayers, OneUpClassChoice) {
  CKMApp app;
  // Class n is kept at index n - 1.
  int flags[25] = {};
  flags[11] = 1;  // class 12
  flags[12] = 1;  // class 13
  flags[21] = 1;  // class 22
  std::vector<int> shown;
  std::string prompt;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    auto& l = static_cast<CListBoxDialog&>(d);
    prompt = l.getdlgitemtext(2437);
    // The boxes are read before any is changed, so shown holds what the flags produced.
    for (int i = 0; i < l.Count(); ++i) shown.push_back(l.IsChecked(i) ? 1 : 0);
    l.SetChecked(19, true);   // 3D helper
    l.SetChecked(15, false);  // gluing off
    l.onok();
    return qb::kAnswerOk;
  });
  ASSERT_TRUE(ChooseOneUpLayerClasses(flags, 25));
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(prompt, "选择要显示的单模层分类类: ");
  ASSERT_EQ(shown.size(), 22u);
  EXPECT_EQ(shown[8], 1) << "graphics entry checked from class 12";
  EXPECT_EQ(shown[15], 1);
  EXPECT_EQ(shown[19], 0);
  // Row 8 was checked from classes 12 and 13. On OK the choice is written back as class 8 alone
  // and the two source flags are cleared.
  EXPECT_EQ(flags[7], 1) << "class 8 stored";
  EXPECT_EQ(flags[11], 0);
  EXPECT_EQ(flags[12], 0);
  EXPECT_EQ(flags[21], 0) << "the gluing entry alone decides class 22";
  EXPECT_EQ(flags[22], 1) << "class 23 can be chosen";

  qb::desk::setmodalhook([](qb::desk::Dialog& d) {
    d.oncancel();
    return qb::kAnswerCancel;
  });
  EXPECT_FALSE(ChooseOneUpLayerClasses(flags, 25));
  qb::desk::setmodalhook(nullptr);
  // Cancelling leaves the flags as the earlier OK wrote them.
  EXPECT_EQ(flags[7], 1);
}

TEST(MfgLayers, NickStyleComboSelectsTheNamedStyleOrTheFirst) {
  CKMApp app;
  {
    CNickStylesTable styles(nullptr, "");
    styles.AddRow("Coarse");
    styles.AddRow("Fine");
    ASSERT_EQ(styles.Save(kDefaultsUser), 0);
  }
  // Saves an empty table over the two test rows, also when an ASSERT leaves the test early. It is
  // destroyed before app, so the save still has the application to work with.
  struct zrestore {
    ~zrestore() { CNickStylesTable(nullptr, "").Save(kDefaultsUser); }
  } restore;
  qb::desk::Window parent;
  ASSERT_TRUE(parent.create({}));
  qb::desk::ComboBox combo;
  ASSERT_TRUE(combo.attach(qb::desk::makecontrol("COMBOBOX", qb::kComboDropDownList, "", parent.widget()), &parent, 10));
  FillNickStyleCombo(combo, "Fine");
  ASSERT_GE(combo.getcount(), 2);
  EXPECT_EQ(combo.getlbtext(combo.getcursel()), "Fine");
  combo.resetcontent();
  FillNickStyleCombo(combo, "Nothing of that name");
  EXPECT_EQ(combo.getcursel(), 0);
}

TEST(MfgLayers, TackSettings) {
  CKMApp app;
  zdoc_tag* design = inewtemporarydesign();
  ztacksettings tacks;
  tacks.distance = 1.0f;
  // True reads and false writes. Nothing is stored yet, so the call returns false but still
  // overwrites the 1.0 with the default.
  EXPECT_FALSE(ReadWriteTackSettings(design, &tacks, true));
  EXPECT_EQ(tacks.distance, 254.0f);
  EXPECT_EQ(tacks.width, 1.190625f);
  EXPECT_EQ(tacks.side, 0);
  EXPECT_EQ(tacks.type, 3);
  tacks = {100.0f, 2.5f, 1, 2};
  ASSERT_TRUE(ReadWriteTackSettings(design, &tacks, false));
  ztacksettings back;
  ASSERT_TRUE(ReadWriteTackSettings(design, &back, true));
  EXPECT_EQ(back.distance, 100.0f);
  EXPECT_EQ(back.width, 2.5f);
  EXPECT_EQ(back.side, 1);
  EXPECT_EQ(back.type, 2);
  EXPECT_FALSE(ReadWriteTackSettings(nullptr, &back, true));
  iclosetemporarydesign(design);
}

}  // namespace

#include "core/geom/primitives.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridging.h"
#include "core/mfg/rulepathbridging.h"
#include "core/model/sectiontree.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "ui/common/util/viewitemstore.h"

namespace {

// Reads the bridges back from the item itself, so the test sees what is stored rather than what
// was passed in.
int bridgecount(const zitem* item) {
  auto rec = std::make_unique<zbridgedata>();
  igetbridgedata_impl(item, rec.get());
  return rec->count;
}

TEST(MfgLayers, BridgeCheckHighlightsImpossibleBridgesAndClearsThemWhenConfirmed) {
  CKMApp app;
  zdoc_tag* design = inewtemporarydesign();
  CKMView view;
  view.SetCoreDocument(design);
  zitemtree* die = newnamedtreenode("DIE");
  die->firstnum = die->lastnum = 300;
  ijointree_impl(die, design->rootsection);
  zlineitem* rule = newlinexy(0, 0, 1000, 0);
  rule->typecode = 1;
  // The rule goes under the DIE node, which has already been joined to the design's root section.
  additemnode(design, rule, die, nullptr);
  std::vector<float> at(150), widths(150, 1.0f);
  // The bridges stand at 5, 11, 17 and so on up to 5 + 6 * 149 = 899, so they fit on the 1000 long
  // rule, and with width 1 they do not overlap.
  for (size_t k = 0; k < at.size(); ++k) at[k] = 5.0f + 6.0f * static_cast<float>(k);
  setpathbridges(at.data(), widths.data(), 150, rule);
  ASSERT_EQ(bridgecount(rule), 150);

  // Cancel has to come first: it keeps the 150 bridges that the OK pass needs, and OK removes
  // them.
  for (const int answer : {qb::kAnswerCancel, qb::kAnswerOk}) {
    std::vector<std::string> boxes;
    bool highlighted = false;
    qb::desk::setmessageboxhook([&](const qb::desk::messageboxcall& c) {
      boxes.push_back(c.text);
      // Looked up inside the hook because the list is null again once the check returns.
      highlighted = view.GetItemStore()->GetPlainList(12) != nullptr;
      return answer;
    });
    EXPECT_EQ(CheckBridgesAfterEdit(&view, 0), answer == qb::kAnswerOk);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], qb::res::string(18262));
    EXPECT_TRUE(highlighted) << "the offending rule is shown while the box is open";
    EXPECT_EQ(view.GetItemStore()->GetPlainList(12), nullptr);
    EXPECT_EQ(bridgecount(rule), answer == qb::kAnswerOk ? 0 : 150);
  }
  // Nothing left to complain about.
  int boxes = 0;
  qb::desk::setmessageboxhook([&](const qb::desk::messageboxcall&) { return ++boxes, qb::kAnswerOk; });
  EXPECT_TRUE(CheckBridgesAfterEdit(&view, 0));
  EXPECT_EQ(boxes, 0);
  qb::desk::setmessageboxhook(nullptr);
  view.SetCoreDocument(nullptr);
  iclosetemporarydesign(design);
}

}  // namespace
