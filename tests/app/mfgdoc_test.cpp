// Manufacturing and control documents: layer numbering old and new, the
// display order, the element catalogue and the macro lines they run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/desdoc.h"
#include "app/mfgdoc.h"
#include "app/options.h"
#include "defaults/catalogue/costing.h"
#include "iface/designvars.h"
#include "core/lang/message.h"
#include "core/model/environ.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "iface/docvars.h"
#include "iface/overlays.h"
#include "platform/base/resources.h"
#include "platform/qt/hooks.h"
#include "tests/app/doctesthelpers.h"

namespace {

// Keeps the macro lines a document would run, in call order, and reports success without running
// them. As a template it serves manufacturing and control documents alike.
template <class Base>
class Recording : public Base {
 public:
  std::vector<std::string> lines;
  bool RunMfgCommand(const std::string& text) override {
    lines.push_back(text);
    return true;
  }
};

TEST(MfgLayers, OlderNumberingsMoveToThePresentOne) {
  // The same number can move or stay, depending on the version: 19 becomes 23 at 11670 but stays
  // 19 at 11690. Numbers with no present layer fall back to 0, and so does a result above
  // maxlayer: 16 at 11500 becomes 23, or 0 where the highest layer is 22.
  const struct {
    int curol, version, maxlayer, expected;
  } cases[] = {{8, 11000, 23, 11},  {16, 11500, 23, 23}, {21, 12000, 23, 0},  {20, 12000, 23, 0},
               {6, 11000, 23, 6},   {19, 11670, 23, 23}, {19, 11690, 23, 19}, {-3, 12000, 23, 0},
               {16, 11500, 22, 0},  {30, 12000, 23, 0},  {12, 12000, 23, 12}};
  for (const auto& c : cases)
    EXPECT_EQ(MigrateMfgLayer(c.curol, c.version, c.maxlayer), c.expected) << c.curol << " " << c.version;
}

TEST(MfgLayers, DisplayOrderSectionsAndNames) {
  EXPECT_EQ(LayerOfDisplayIndex(4), 2);
  EXPECT_EQ(LayerOfDisplayIndex(22), 23);
  EXPECT_EQ(LayerOfDisplayIndex(0), 0);
  // The two mappings must undo each other, or choosing a layer in the list would select a
  // different one.
  for (int layer : {0, 1, 2, 3, 4, 10, 19, 23, 25}) EXPECT_EQ(LayerOfDisplayIndex(DisplayIndexOfLayer(layer)), layer);
  const struct {
    const char* section;
    int layer;
  } sections[] = {{":DIE", 0},        {":DIE:FIXED", 0},   {":BLANK", 10},  {":BLKFRAME:GEOM", 15},
                  {":COUNTER", 19},   {":L1O2", 24},       {":L1", -1},     {":XYZ", -1},
                  {"", -1},           {":USER3", 14}};
  for (const auto& s : sections) EXPECT_EQ(LayerFromSectionName(s.section), s.layer) << s.section;
  EXPECT_EQ(MfgLayerSection(24), ":L1O2");
  // A number without a section gives an empty name, which LayerFromSectionName in turn answers
  // with -1.
  EXPECT_EQ(MfgLayerSection(21), "");
  EXPECT_EQ(std::string(qb::res::string(MfgElementNameId(kMfgDieSaw))), "模锯");
  EXPECT_EQ(MfgElementNameId(58), 0u);
  int type = -1;
  const struct {
    int layer, index;
    bool has;
    int type;
  } rules[] = {{0, 1, true, 171}, {0, 0, false, 0}, {15, 0, false, 0}, {15, 7, true, 0},
               {6, 3, true, 0},   {7, 0, false, 0}, {11, 9, true, 1},  {19, 6, true, 113}};
  for (const auto& r : rules) {
    // Reset for each case, so that a type left from the case before cannot pass for a fresh
    // result. Type 0 is a valid answer, as for 15/7, so the return value alone tells whether there
    // is a rule.
    type = -1;
    EXPECT_EQ(MfgElementRuleType(r.layer, r.index, &type), r.has) << r.layer << "/" << r.index;
    if (r.has) {
      EXPECT_EQ(type, r.type) << r.layer << "/" << r.index;
    }
  }
}

TEST(MfgLayers, OverlayNamesFromDesignVariables) {
  EXPECT_TRUE(IsValidOverlayName(std::string(130, 'a')));
  EXPECT_TRUE(IsValidOverlayName("切割线 2"));
  // 131 characters is one over the longest accepted name. The backquote matters because AddOverlay
  // puts the name between backquotes in its macro line, where another one would end the text
  // early.
  for (const std::string& bad : {std::string(131, 'a'), std::string(), std::string("a;b"), std::string("it's"),
                                 std::string("x`y"), std::string("!")})
    EXPECT_FALSE(IsValidOverlayName(bad)) << bad;
}

class MfgDocs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Boxes are answered at once and their texts kept, so a test does not wait for a user and can
    // check that none appeared.
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return qb::kAnswerOk;
    });
  }
  void TearDown() override {
    qb::desk::setmessageboxhook(nullptr);
    // The message code lives in the global work record that the tests share. Blanking it keeps one
    // test's message from reaching the next.
    std::memcpy(gwork->messagecode, "      ", 6);
  }
  std::vector<std::string> boxes_;
};

TEST_F(MfgDocs, NewLayoutsRunTheElementMacroOfTheirLayer) {
  Recording<CMfgDoc> doc;
  std::vector<std::string> shown;
  doc.SetHandler(std::make_unique<doctest_helpers::recorder>(&shown));
  ASSERT_TRUE(doc.OnNewDocument()) << (boxes_.empty() ? "" : boxes_[0]);
  EXPECT_EQ(doc.GetCoreKind(), kKindManufacturing);
  ASSERT_FALSE(doc.lines.empty());
  // The last line is compared because a new layout may run other macros first. The section named
  // in it is that of layer 0, the one a new layout starts on.
  EXPECT_EQ(doc.lines.back(), "exe MFGSETELEMENT with 0 2 2 `:DIE` FILE MFG");
  EXPECT_EQ(doc.GetCurrentMfgLayer(), 0);
  EXPECT_EQ(doc.GetCurrentLayer(), -1) << "new items go to the working section";
  EXPECT_EQ(doc.GetZDoc()->curoneup, -1);
  EXPECT_EQ(doc.GetZDoc()->curitemnum, -1);
  // The argument is a position in the displayed list, not a layer number: position 17 is layer 15.
  doc.SelectLayerAtDisplayIndex(17);
  EXPECT_EQ(doc.GetCurrentMfgLayer(), 15);
  EXPECT_EQ(doc.lines.back(), "exe MFGSETELEMENT with 1003 2 2 `:BLKFRAME:GEOM` FILE MFG");
  float curol = 0.0f;
  // The choice is also written to the document's own variable, as a real number; 15 has an exact
  // float form, so plain equality holds.
  ASSERT_NE(igetirealvar(doc.GetZDoc(), "CUROL", &curol), 0);
  EXPECT_EQ(curol, 15.0f);
  // This call takes the layer number itself, so 7 means layer 7 with no display order in between.
  doc.SetCurrentMfgLayer(7, true);
  EXPECT_EQ(doc.lines.back(), "exe MFGSETELEMENT with 1003 2 2 `:RUBBER:GEOM` FILE MFG");
  const size_t before = doc.lines.size();
  EXPECT_FALSE(doc.AddOverlay("a;b", true));
  // A refused name must not get as far as a macro, so the number of recorded lines stays as it
  // was.
  EXPECT_EQ(doc.lines.size(), before);
  EXPECT_TRUE(doc.AddOverlay("Cut lines", false));
  EXPECT_EQ(doc.lines.back(), "exe MFGOVERLAYS with `CREATE` `Cut lines` FILE MFG");
  EXPECT_EQ(doc.FindDieSawElement(0), 7);
  EXPECT_EQ(doc.FindDieSawElement(19), -1);
  EXPECT_EQ(doc.GetElementName(0, 0), "刀模边缘");
  // No press names: the machines cannot be checked.
  EXPECT_FALSE(doc.CheckPressNames());
  // Failing to check the machines is no error to the user: neither the handler nor a message box
  // was called.
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(boxes_.empty());
}

// The core record carries the document's kind from construction on, while
// a new layout's own macros run, and past an open that fails part way.
TEST_F(MfgDocs, TheCoreRecordCarriesTheDocumentKind) {
  // Notes the kind at the moment each macro runs. A check after OnNewDocument alone would miss a
  // kind that was set too late for the macros.
  struct KindOnMacro : CMfgDoc {
    std::vector<int> kinds;
    bool RunMfgCommand(const std::string&) override {
      kinds.push_back(GetZDoc()->docmode);
      return true;
    }
  } layout;
  ASSERT_TRUE(layout.OnNewDocument());
  ASSERT_FALSE(layout.kinds.empty());
  for (int kind : layout.kinds) EXPECT_EQ(kind, kKindManufacturing);

  const std::filesystem::path bad = doctest_helpers::freshoutputfolder("kinds") / "BAD.QRD";
  std::ofstream(bad) << "this is no workspace\n";
  std::vector<std::string> shown;
  const std::filesystem::path here = std::filesystem::current_path();
  // Checks one document twice: right after construction, then after an open that fails. The
  // handler and the message box hook take up whatever the failure reports.
  const auto failedopen = [&](CKMDoc& doc, int kind) {
    EXPECT_EQ(doc.GetZDoc()->docmode, kind);
    doc.SetHandler(std::make_unique<doctest_helpers::recorder>(&shown));
    EXPECT_FALSE(doc.OnOpenDocument(bad.string()));
    EXPECT_EQ(doc.GetCoreKind(), kind) << "the emptied record keeps its kind";
    // The missing root section shows that the failed open really emptied the record, so the kind
    // did not survive merely because nothing was touched.
    EXPECT_EQ(doc.GetZDoc()->rootsection, nullptr);
    // A layout opens from its own folder.
    std::filesystem::current_path(here);
    // Drops the message of the failed open before the next document is tried.
    clearmsg();
  };
  CDesDoc design;
  failedopen(design, kKindDesign);
  CMfgDoc manufacturing;
  failedopen(manufacturing, kKindManufacturing);
  CCtlDoc control;
  failedopen(control, kKindControl);
}

TEST_F(MfgDocs, ControlDocumentsKeepTheirStructure) {
  Recording<CCtlDoc> doc;
  ASSERT_TRUE(doc.OnNewDocument());
  EXPECT_EQ(doc.GetCoreKind(), kKindControl);
  EXPECT_EQ(doc.KindCode(), kKindControl);
  EXPECT_FALSE(doc.StructureChanged());
  doc.MarkStructureChanged();
  // Marking has no effect on a control document. A manufacturing document, by contrast, reports a
  // change below without having been marked or even filled.
  EXPECT_FALSE(doc.StructureChanged());
  float counter = 0.0f;
  EXPECT_NE(igetirealvar(doc.GetZDoc(), "LAY.CNTR", &counter), 0);
  EXPECT_EQ(counter, 1.0f);
  Recording<CMfgDoc> mfg;
  EXPECT_TRUE(mfg.StructureChanged());
  std::memcpy(gwork->messagecode, "      ", 6);
}

TEST_F(MfgDocs, ANewControlLayoutTakesItsSideAndBleedFromTheCounterSheet) {
  // Design side 1 gives side -1 and design side 0 gives 1. The gutter becomes the bleed in both
  // directions, divided by the document's unit factor.
  const struct {
    int designside;
    float gutter, side, bleed;
  } cases[] = {{1, 12.7f, -1.0f, 12.7f}, {0, 5.0f, 1.0f, 5.0f}};
  for (const auto& c : cases) {
    CCounterSheet stored(nullptr, std::string());
    stored.SetNumber("CounterDesignSide", c.designside);
    stored.SetNumber("Gutter", c.gutter);
    // The sheet is saved before the document is made, because OnNewDocument takes the stored
    // values and knows nothing of this object.
    ASSERT_EQ(stored.Save(kOptionUser), 0) << LastOptionsErrorText();
    Recording<CCtlDoc> doc;
    ASSERT_TRUE(doc.OnNewDocument());
    float side = 0.0f, bleed = 0.0f, bleedy = 0.0f;
    ASSERT_NE(igetirealvar(doc.GetZDoc(), iGetSideVarName(), &side), 0);
    ASSERT_NE(igetirealvar(doc.GetZDoc(), "LAY.BLEED", &bleed), 0);
    ASSERT_NE(igetirealvar(doc.GetZDoc(), "LAY.BLEEDY", &bleedy), 0);
    EXPECT_EQ(side, c.side);
    // The division can round, so this comparison allows a few units in the last place; the two
    // bleeds must match exactly.
    EXPECT_FLOAT_EQ(bleed, c.bleed / doc.GetUnitFactor());
    EXPECT_EQ(bleedy, bleed);
  }
  // The user options outlive this test. Saving a sheet with no numbers set here replaces the
  // altered one, so that later control layouts do not start with a gutter of 5.
  CCounterSheet factory(nullptr, std::string());
  ASSERT_EQ(factory.Save(kOptionUser), 0);
  EXPECT_TRUE(boxes_.empty());
}

// Each kind is written under the new name and takes it, and with it the
// new file's lock: the lock on the file it came from is let go.
TEST_F(MfgDocs, SavingUnderANewNameWritesTheFileAndTakesItsName) {
  const std::filesystem::path dir = doctest_helpers::freshoutputfolder("mfgdoc-saveas");
  // Made once outside the loop, since mfg is saved twice: its second case starts from the name and
  // state the first one left.
  Recording<CMfgDoc> mfg;
  Recording<CCtlDoc> control;
  ASSERT_TRUE(mfg.OnNewDocument());
  ASSERT_TRUE(control.OnNewDocument());
  struct Case {
    CMfgDoc* doc;
    bool layoutas;
    std::string name, title;
    int kind;
  } const cases[] = {{&mfg, false, "SAVEAS.MFG", "SAVEAS - mfg ", kKindManufacturing},
                     {&mfg, true, "LAYOUTAS.MFG", "LAYOUTAS - mfg ", kKindManufacturing},
                     {&control, false, "SAVEAS.CTL", "SAVEAS - ctl ", kKindControl}};
  for (const Case& c : cases) {
    const std::string path = (dir / c.name).string(), old = (dir / ("OLD" + c.name)).string();
    std::string error;
    // Puts a lock on a name whose file is never written; the lock is a file of its own beside it,
    // with .alck added. Without it the check further down that the old lock is gone would prove
    // nothing.
    ASSERT_TRUE(c.doc->CreateLock(old, &error)) << error;
    ASSERT_EQ(access((old + ".alck").c_str(), F_OK), 0);
    // Messages from making the documents are dropped here, so that msgok below judges the save
    // alone.
    clearmsg();
    ASSERT_TRUE(c.layoutas ? c.doc->SaveLayoutAs(path) : c.doc->FileSaveAs(path))
        << c.name << ": " << (boxes_.empty() ? "" : boxes_[0]);
    EXPECT_TRUE(msgok()) << c.name;
    EXPECT_EQ(access(path.c_str(), F_OK), 0) << c.name;
    EXPECT_EQ(c.doc->pathname(), path);
    EXPECT_EQ(c.doc->title(), c.title + dir.string() + "/");
    EXPECT_EQ(c.doc->GetCoreKind(), c.kind) << c.name;
    EXPECT_TRUE(c.doc->HoldsLock()) << c.name;
    EXPECT_EQ(access((path + ".alck").c_str(), F_OK), 0) << c.name;
    EXPECT_NE(access((old + ".alck").c_str(), F_OK), 0) << c.name << ": the old file is still held";
    // File > Save now goes straight to that file.
    EXPECT_TRUE(c.doc->FileSave()) << c.name;
    // Lets mfg enter its second case without a lock and leaves no .alck file behind after the last
    // case.
    c.doc->ReleaseLock();
  }
  // The text after << is evaluated only when the check fails, and then boxes_ has a first element.
  EXPECT_TRUE(boxes_.empty()) << boxes_[0];
}

// A control document is saved as a design is: File > Save and Save As
// both write all it holds, its temporary section too, where a layout's
// saves leave that out.
TEST_F(MfgDocs, AControlDocumentKeepsItsTemporarySectionInEverySave) {
  const std::filesystem::path dir = doctest_helpers::freshoutputfolder("ctldoc-fhtmp");
  Recording<CCtlDoc> control;
  ASSERT_TRUE(control.OnNewDocument());
  zdoc_tag* z = control.GetZDoc();
  // The section hangs under the working node if there is one, otherwise under the root.
  zitemtree* holder = z->workenv.node != nullptr ? z->workenv.node : z->rootsection;
  ASSERT_NE(holder, nullptr);
  zitemtree* temporary = newnamedtreenode("FHTMP");
  temporary->firstnum = temporary->lastnum = 31000;
  ijointree_impl(temporary, holder);
  const std::string path = (dir / "COUNTER.CTL").string();
  // Save As comes first because FileSave takes no path and relies on the name that Save As gave
  // the document.
  for (const bool saveas : {true, false}) {
    // Without this the second round could reread the file of the first and pass even if File >
    // Save had written nothing.
    std::filesystem::remove(path);
    clearmsg();
    ASSERT_TRUE(saveas ? control.FileSaveAs(path) : control.FileSave()) << (boxes_.empty() ? "" : boxes_[0]);
    Recording<CCtlDoc> reread;
    const std::filesystem::path cwd = std::filesystem::current_path();
    const bool opened = reread.OnOpenDocument(path);
    // Opening moves the process to the file's folder. The old one is restored before the
    // assertion, so a failed open does not leave the following tests elsewhere.
    std::filesystem::current_path(cwd);
    ASSERT_TRUE(opened) << (saveas ? "Save As" : "Save");
    zenviron env{};
    // Deleting succeeds only if the reread document has such a section, which is the proof that it
    // was in the file.
    EXPECT_TRUE(ideletefhtmp(reread.GetZDoc(), nullptr, &env)) << (saveas ? "Save As" : "Save");
    reread.OnCloseDocument();
    zenviron still{};
    // Takes the section out of the open document to compare it with the node put in above; still
    // receives the place it hung from. It must be joined there again, or the next round would save
    // a document without one.
    zitemtree* back = itakeoutfhtmp(z, nullptr, &still);
    EXPECT_EQ(back, temporary) << "the open document lost its temporary section";
    if (back != nullptr) ijointree_impl(back, still.node);
  }
  control.ReleaseLock();
  clearmsg();
}

TEST_F(MfgDocs, ChoosingMachinesRunsTheLayoutsMacrosInOrder) {
  Recording<CMfgDoc> doc;
  ASSERT_TRUE(doc.OnNewDocument());
  zdoc_tag* z = doc.GetZDoc();
  // OnNewDocument has recorded macros of its own; clearing them leaves those of the machine
  // choice.
  doc.lines.clear();
  doc.SelectMachines();
  EXPECT_EQ(doc.lines, (std::vector<std::string>{"EXE MFGGETREFOFF FILE MFG"}));
  // The family name with its dot is defined before the member, and the value is set last. With "1"
  // in the variable an extra macro runs, ahead of the usual one.
  idefinevariable(z, "gui.");
  idefinevariable(z, "gui.bol$");
  isetitextvar(z, "gui.bol$", "1");
  std::memcpy(gwork->messagecode, "      ", 6);
  doc.lines.clear();
  doc.SelectMachines();
  EXPECT_EQ(doc.lines, (std::vector<std::string>{"exe MFGFRNTWASTESEP with 0 FILE MFG", "EXE MFGGETREFOFF FILE MFG"}));
  // A control layout has no machines to choose.
  Recording<CCtlDoc> control;
  ASSERT_TRUE(control.OnNewDocument());
  control.lines.clear();
  control.SelectMachines();
  EXPECT_TRUE(control.lines.empty());
}

TEST_F(MfgDocs, ThePressNamesAreCompletedBeforeTheMachineChoice) {
  Recording<CMfgDoc> doc;
  ASSERT_TRUE(doc.OnNewDocument());
  zdoc_tag* z = doc.GetZDoc();
  // What the dialog finds of the die press's short name when it opens.
  std::vector<std::string> seen;
  // Replaces the dialog by a function that notes what it would find on opening, with "-" where the
  // short name is missing. The message is cleared because looking up a missing variable may leave
  // one.
  SetMfgMachineChooser([&seen](CMfgDoc* d) {
    char name[4097] = {};
    const bool there = icheckvarexists(d->GetZDoc(), "DPRS.NAME2$") != 0 &&
                       igetitextvar(d->GetZDoc(), "DPRS.NAME2$", name) != 0;
    clearmsg();
    seen.push_back(there ? name : "-");
  });
  // Without the names the dialog still opens, to fill them in.
  doc.SelectMachines();
  // The families must exist before the loop below defines their members.
  for (const char* family : {"pset.", "DPRS.", "PPRS."}) idefinevariable(z, family);
  const std::pair<const char*, const char*> names[] = {
      {"pset.name$", "Standard"}, {"DPRS.NAME$", "/presses/Die 102.dp"}, {"PPRS.NAME$", "C:\\presses\\P4.pp"}};
  for (const auto& [name, value] : names) {
    idefinevariable(z, name);
    ASSERT_EQ(isetitextvar(z, name, value), 1) << name;
  }
  doc.SelectMachines();
  // The function refers to the local vector, so it is taken out again before the test ends.
  SetMfgMachineChooser(nullptr);
  // The short name is what follows the last separator, and both kinds count: /presses/Die 102.dp
  // gives Die 102.dp, and the backslash path of the print press gives P4.pp.
  EXPECT_EQ(seen, (std::vector<std::string>{"-", "Die 102.dp"}));
  char print[4097] = {};
  ASSERT_NE(igetitextvar(z, "PPRS.NAME2$", print), 0);
  EXPECT_STREQ(print, "P4.pp");
  clearmsg();
}

}  // namespace
