// Undo and redo with the selection and the tools of a view, the tool
// manager, the embedded files of a design, and drawings brought in
// through their importers.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/cadview.h"
#include "app/corestreams.h"
#include "app/designwindow.h"
#include "app/mainframe.h"
#include "app/options.h"
#include "app/plothint.h"
#include "app/docimport.h"
#include "app/kmdoc.h"
#include "app/toolmgr.h"
#include "app/viewselection.h"
#include "app/selcommand.h"
#include "core/fold/foldscene.h"
#include "core/lang/longstr.h"
#include "core/lang/varstore.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/searchlist.h"
#include "core/model/undo.h"
#include "core/model/work.h"
#include "core/ws/cmdlog.h"
#include "iface/dbrecords.h"
#include "iface/docvars.h"
#include "iface/mfgtooling.h"
#include "iface/selectionqueries.h"
#include "iface/undo.h"
#include "platform/base/codepage.h"
#include "platform/base/registry.h"
#include "platform/base/winstyles.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"
#include "tests/app/doctesthelpers.h"

namespace {

namespace fs = std::filesystem;

using doctest_helpers::readall;
using doctest_helpers::recorder;

fs::path freshfolder(const std::string& name) { return doctest_helpers::freshoutputfolder("docundo-" + name); }


void run(CKMView& view, const char* line) {
  int failed = 0;
  view.RunCommand(line, &failed);
  ASSERT_EQ(failed, 0) << line;
}

void run(CKMDoc& doc, const char* line) {
  int failed = 0;
  doc.RunDocCommand(line, &failed);
  ASSERT_EQ(failed, 0) << line;
}

// A tool that notes what the manager and the view ask of it.
struct probetool : CTool {
  explicit probetool(int id, std::vector<std::string>* log) : CTool(id), log(log) {}
  void OnActivate() override { log->push_back("activate " + std::to_string(GetId())); }
  void Restart() override { log->push_back("restart " + std::to_string(GetId())); }
  void EraseRubberBand() override { log->push_back("erase " + std::to_string(GetId())); }
  void OnUndo() override { log->push_back("afterundo " + std::to_string(GetId())); }
  void OnRedo() override { log->push_back("afterredo " + std::to_string(GetId())); }
  void ClearExtendItems(CKMPlotHint*) override { log->push_back("clearextends " + std::to_string(GetId())); }
  std::vector<std::string>* log;
};

// A view's manager that makes the tools whose ids it lists.
struct probemgr : CToolMgr {
  probemgr(CCadView* view, std::vector<int> ids, std::vector<std::string>* log)
      : CToolMgr(view), ids(std::move(ids)), log(log) {}
  std::unique_ptr<CTool> CreateTool(int id) override {
    for (int known : ids)
      if (known == id) {
        ++made;
        return std::make_unique<probetool>(id, log);
      }
    return CToolMgr::CreateTool(id);
  }
  std::vector<int> ids;
  std::vector<std::string>* log;
  int made = 0;
};

std::string selectiontext(CKMView& view) {
  std::string text;
  view.GetViewSelection()->GetText(&text);
  return text;
}

class DocUndo : public ::testing::Test {
 protected:
  void SetUp() override {
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return qb::kAnswerOk;
    });
  }
  void TearDown() override {
    qb::desk::setmessageboxhook(nullptr);
    std::memcpy(gwork->messagecode, "      ", 6);
  }
  std::vector<std::string> boxes_;
};

TEST_F(DocUndo, ToolManagerSwitchesAndFallsBackToTheNullTool) {
  std::vector<std::string> log;
  probemgr mgr(nullptr, {1, 2, 3, 4, 5}, &log);
  EXPECT_EQ(mgr.GetCurrentToolId(), kToolNull);
  EXPECT_EQ(mgr.GetDefaultTool(), kToolNull);
  ASSERT_NE(mgr.SelectTool(1), nullptr);
  mgr.SelectTool(2);
  EXPECT_EQ(mgr.GetPreviousTool(), 1);
  // Selected again while current: restarted, or resumed when suspended.
  log.clear();
  mgr.SelectTool(2);
  mgr.GetCurrentTool()->Suspend(true);
  mgr.SelectTool(2);
  EXPECT_FALSE(mgr.GetCurrentTool()->IsSuspended());
  EXPECT_EQ(log, std::vector<std::string>{"restart 2"});
  // Tools of one level replace each other.
  for (int id : {3, 4, 2, 5}) mgr.SelectTool(id);
  EXPECT_EQ(mgr.CachedCount(), 1u);
  // An id nobody makes gives the null tool after one box.
  boxes_.clear();
  mgr.SelectTool(9999);
  EXPECT_EQ(mgr.GetCurrentToolId(), kToolNull);
  EXPECT_EQ(boxes_, std::vector<std::string>{"工具没有被供给.; 不是有效的"});
  EXPECT_EQ(mgr.GetPreviousTool(), 5);
}

TEST_F(DocUndo, SelectionTextsSplitIntoWholeGroups) {
  const struct {
    std::string text;
    size_t limit;
    std::vector<std::string> texts;
  } cases[] = {
      {"", 100, {}},
      {"(:,1..3)", 100, {"(:,1..3)"}},
      {"(:,1) (:S,2,4)", 100, {"(:,1) (:S,2,4)"}},
      {"(:,1) (:S,2,4)", 12, {"(:,1)", "(:S,2,4)"}},
      // A group cut at the end of the text, or one no step can hold, is
      // left out rather than cut.
      {"(:,1) (:S,2", 100, {"(:,1)"}},
      {"(:,1..2000) (:,5)", 8, {"(:,5)"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitSelectionText(c.text, c.limit), c.texts) << c.text;
}

TEST_F(DocUndo, UndoAndRedoPutBackTheSelectionAndRestartTheTool) {
  CKMDoc doc;
  doc.settitle("Design1");
  ASSERT_TRUE(doc.OnNewDocument());
  CKMView view;
  view.setdocument(&doc);
  view.oninitialupdate();
  for (const char* line : {"FROM 0,0 TO 100,0", "TO 100,50", "TO 0,50"}) run(view, line);
  clearundoredo(doc.GetZDoc());
  std::vector<std::string> log;
  view.SetToolMgr(std::make_unique<probemgr>(&view, std::vector<int>{kToolSelect, kToolManualOrder}, &log));
  CToolMgr* tools = view.GetToolMgr();
  tools->SetDefaultTool(kToolSelect);
  tools->SelectTool(kToolManualOrder);

  // Nothing to undo: nothing happens, not even to the tool.
  EXPECT_EQ(view.Undo(false, true), 0);
  EXPECT_EQ(tools->GetCurrentToolId(), kToolManualOrder);

  // The step keeps what was selected when it began.
  CViewSelection* selection = view.GetViewSelection();
  selection->SelectByText("(:,1)", false);
  ASSERT_EQ(selectiontext(view), "(:,1)");
  // A copy takes the selection.
  EXPECT_EQ(view.CopyCommandText(), "copyd (:,1) item 1");
  // A command on a selection the caller keeps leaves it as it was and
  // closes its bracket; the command runs with the next item's reference
  // (what the core makes of it is the core's).
  view.ExecuteOnGivenSelection("cha lev 1", selection, 1, false, true);
  EXPECT_EQ(selectiontext(view), "(:,1)");
  EXPECT_EQ(doc.GetZDoc()->undo.stepopen, 0);
  EXPECT_NE(std::string(gwork->messagecode, 6), "NOTIMP");
  clearundoredo(doc.GetZDoc());
  int failed = 0;
  ASSERT_EQ(view.Execute("FROM 0,0 TO 50,50", false, false, &failed, true), 0);
  view.SelectFromTexts(selection, {"(:,2..3)"});
  ASSERT_EQ(selectiontext(view), "(:,2..3)");

  log.clear();
  EXPECT_EQ(view.Undo(false, true), 0);
  EXPECT_EQ(doc.GetZDoc()->undo.undocount, 0);
  // Manual ordering ends in the default tool, which is restarted after the
  // step and hears of the undo.
  EXPECT_EQ(tools->GetCurrentToolId(), kToolSelect);
  const std::vector<std::string> expected = {"activate 25520", "erase 25520", "restart 25520", "afterundo 25520"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(selectiontext(view), "(:,1)");
  EXPECT_EQ(GetTextItemStrings(igetRedoSelection(doc.GetZDoc())), std::vector<std::string>{"(:,2..3)"});

  // Redo selects again what was selected before the undo; the step keeps
  // what was selected before the redo for its next undo.
  view.SelectFromTexts(selection, {"(:,3)"});
  log.clear();
  EXPECT_EQ(view.Redo(true, false), 0);
  EXPECT_EQ(doc.GetZDoc()->undo.undocount, 1);
  EXPECT_EQ(selectiontext(view), "(:,2..3)");
  EXPECT_EQ(GetTextItemStrings(igetUndoSelection(doc.GetZDoc())), std::vector<std::string>{"(:,3)"});
  EXPECT_EQ(log, std::vector<std::string>{"afterredo 25520"});

  // Without reselect the selection stays cleared after the undo.
  EXPECT_EQ(view.Undo(false, false, false), 0);
  EXPECT_TRUE(selection->IsEmpty());

  // A step begun while nothing is selected keeps no selection, and a
  // bracket already open keeps the selection of the step that opened it.
  ASSERT_EQ(view.Execute("FROM 0,0 TO 5,5", false, false, &failed, true), 0);
  EXPECT_EQ(igetUndoSelection(doc.GetZDoc()), nullptr);
  run(view, "beginundo");
  selection->SelectByText("(:,2)", false);
  ASSERT_EQ(view.Execute("FROM 0,0 TO 6,6", false, false, &failed, true), 0);
  EXPECT_EQ(igetUndoSelection(doc.GetZDoc()), nullptr);
  view.setdocument(nullptr);
}

TEST_F(DocUndo, AFailedUndoLeavesTheRedoStepsSelectionAlone) {
  CKMDoc doc;
  doc.settitle("Design1");
  ASSERT_TRUE(doc.OnNewDocument());
  CKMView view;
  view.setdocument(&doc);
  view.oninitialupdate();
  run(view, "FROM 0,0 TO 100,0");
  clearundoredo(doc.GetZDoc());
  CViewSelection* selection = view.GetViewSelection();
  int failed = 0;
  // Two steps; the selection of the first is kept for its redo.
  ASSERT_EQ(view.Execute("FROM 100,0 TO 100,50", false, false, &failed, true), 0);
  ASSERT_EQ(view.Execute("FROM 0,0 TO 0,50", false, false, &failed, true), 0);
  selection->SelectByText("(:,1)", false);
  ASSERT_EQ(view.Undo(false, false), 0);
  ASSERT_EQ(GetTextItemStrings(igetRedoSelection(doc.GetZDoc())), std::vector<std::string>{"(:,1)"});
  // The older step names a section that is gone: the core refuses it and
  // keeps it, so the redo step's selection is not another step's to take.
  zundostep* older = doc.GetZDoc()->undo.undolist;
  ASSERT_NE(older, nullptr);
  for (zundocmd* rec = older->commands; rec != nullptr; rec = rec->next)
    for (zundosnap* n = rec->after; n != nullptr; n = n->next) setlongstr(&n->path, ":GONE", 5);
  selection->SelectByText("(:,2)", false);
  EXPECT_EQ(view.Undo(false, false), 1);
  EXPECT_EQ(doc.GetZDoc()->undo.undolist, older);
  EXPECT_EQ(GetTextItemStrings(igetRedoSelection(doc.GetZDoc())), std::vector<std::string>{"(:,1)"});
  view.setdocument(nullptr);
}

TEST_F(DocUndo, EmbeddedFilesLiveInAFolderOfTheirOwnWhileTheDesignIsOpen) {
  const std::string key = CLocalTempDir().RegistryKey();
  const fs::path work = freshfolder("embed");
  qb::regSetDword(qb::RegRoot::CurrentUser, key, "UseSystemTmpDir", 0);
  qb::regSetString(qb::RegRoot::CurrentUser, key, "LocalTempDir", work.string());
  const fs::path carried = freshfolder("embed-source");
  { std::ofstream(carried / "LOG.TXT") << "carried along\n"; }
  const fs::path withfiles = work / "WITH.QRD";
  const fs::path plain = work / "PLAIN.QRD";
  {
    CKMDoc doc;
    doc.settitle("Design1");
    ASSERT_TRUE(doc.OnNewDocument());
    run(doc, "FROM 0,0 TO 100,0");
    ASSERT_TRUE(doc.OnSaveDocument(plain.string()));
    // A folder given is adopted and packed in at the save.
    EXPECT_EQ(doc.MakeEmbedFolder(carried.string()), carried.string());
    EXPECT_TRUE(ifindinsearchlist_impl(qb::fromutf8(carried.string()).c_str(), 0));
    ASSERT_TRUE(doc.OnSaveDocument(withfiles.string()));
  }
  // The document went and took its folder with it.
  EXPECT_FALSE(fs::exists(carried));
  {
    CKMDoc first, second, none;
    ASSERT_TRUE(first.OnOpenDocument(withfiles.string()));
    ASSERT_TRUE(second.OnOpenDocument(withfiles.string()));
    EXPECT_EQ(first.EmbedFolder(), (work / "EMB00001").string());
    EXPECT_EQ(second.EmbedFolder(), (work / "EMB00002").string());
    EXPECT_EQ(readall(work / "EMB00001" / "LOG.TXT"), "carried along\n");
    for (int list = 0; list < 3; ++list)
      EXPECT_TRUE(ifindinsearchlist_impl(qb::fromutf8(first.EmbedFolder()).c_str(), list)) << list;
    // Nothing embedded: the folder is given up at once.
    ASSERT_TRUE(none.OnOpenDocument(plain.string()));
    EXPECT_EQ(none.EmbedFolder(), "");
    EXPECT_FALSE(fs::exists(work / "EMB00003"));
    // A save packs the folder in again.
    const fs::path again = work / "AGAIN.QRD";
    ASSERT_TRUE(second.OnSaveDocument(again.string()));
    CKMDoc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(again.string()));
    EXPECT_EQ(readall(fs::path(reopened.EmbedFolder()) / "LOG.TXT"), "carried along\n");
    const std::string gone = first.EmbedFolder();
    first.RemoveEmbedFolder();
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_FALSE(ifindinsearchlist_impl(qb::fromutf8(gone).c_str(), 0));
  }
  EXPECT_FALSE(fs::exists(work / "EMB00002"));
  // A load that fails leaves no folder behind.
  { std::ofstream(work / "BAD.QRD", std::ios::binary) << std::string("I-code ") + std::string(300, '\x7f'); }
  {
    CKMDoc bad;
    bad.SetQuiet(true);
    EXPECT_FALSE(bad.OnOpenDocument((work / "BAD.QRD").string()));
    EXPECT_EQ(bad.EmbedFolder(), "");
    EXPECT_EQ(bad.GetZDoc()->rootsection, nullptr);
  }
  EXPECT_FALSE(fs::exists(work / "EMB00001"));
  qb::regDeleteKey(qb::RegRoot::CurrentUser, key);
}

TEST_F(DocUndo, ExchangeDrawingsComeThroughTheirImportersOrNotAtAll) {
  const fs::path dir = freshfolder("import");
  { std::ofstream(dir / "PART.PLT") << "IN;SP1;PU0,0;PD100,0;PD100,50;PD0,50;PD0,0;PU;SP0;\n"; }
  {
    CKMDoc doc;
    doc.settitle("Design1");
    ASSERT_TRUE(doc.OnNewDocument());
    run(doc, "FROM 0,0 TO 100,0");
    ASSERT_TRUE(doc.OnSaveDocument((dir / "BOX.QRD").string()));
  }
  const struct {
    const char* name;
    int type;
    int result;
    size_t boxes;
  } cases[] = {
      {"PART.PLT", 19, 1, 1},   // the plotter reader is not there yet: refused, said so
      {"BOX.QRD", 0, 0, 0},     // a design is opened, not imported
      {"MISSING.DXF", 0, 0, 0}, // nothing to read: the opening reports it
  };
  for (const auto& c : cases) {
    boxes_.clear();
    int type = -1, result = -1;
    EXPECT_EQ(ImportExchangeFile((dir / c.name).string(), &type, &result, true), nullptr) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(boxes_.size(), c.boxes) << c.name;
  }
  int type = 0, result = 0;
  ImportExchangeFile((dir / "PART.PLT").string(), &type, &result, false);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(gwork->messagecode[0], ' ');

  // An older release's design format that is not written is refused
  // whole: the file stays as it was.
  CKMDoc doc;
  std::vector<std::string> texts;
  doc.SetHandler(std::make_unique<recorder>(&texts));
  ASSERT_TRUE(doc.OnOpenDocument((dir / "BOX.QRD").string()));
  const std::string before = readall(dir / "BOX.QRD");
  doc.SetSavePath(22, (dir / "BOX.QRD").string());
  EXPECT_FALSE(doc.OnSaveDocument((dir / "BOX.QRD").string()));
  EXPECT_EQ(readall(dir / "BOX.QRD"), before);
  EXPECT_GE(texts.size(), 1u);
}

TEST_F(DocUndo, ExpressionsAndVariablesInTheDocument) {
  CKMDoc doc;
  doc.settitle("Design1");
  ASSERT_TRUE(doc.OnNewDocument());
  run(doc, "DEFINE L");
  run(doc, "DEFINE N$");
  const struct {
    const char* name;
    const char* value;
    int answer;
  } cases[] = {{"L", "2*3+1", 1}, {"N$", "BOX 1", 1}, {"GROUP.", "5", 0}};
  for (const auto& c : cases) EXPECT_EQ(doc.SetVariableFromText(c.name, c.value), c.answer) << c.name;
  EXPECT_FLOAT_EQ(doc.EvaluateReal("L*2"), 14.0f);
  std::string text, error;
  EXPECT_TRUE(doc.EvaluateText("N$", &text, &error));
  EXPECT_EQ(text, "BOX 1");
  EXPECT_FALSE(doc.EvaluateText("NOSUCH$ +", &text, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(doc.EvaluateReal("1/"), 0.0f);
  // Without views the document's own core view answers.
  EXPECT_EQ(doc.GetActiveKMView(), nullptr);
  EXPECT_EQ(doc.GetActiveCoreView(), doc.GetCoreView());
  CKMView view;
  view.setdocument(&doc);
  EXPECT_EQ(doc.GetActiveKMView(), &view);
  EXPECT_EQ(doc.GetActiveCoreView(), view.GetZView());
  // The view's plot extent and background shade.
  view.oninitialupdate();
  EXPECT_EQ(view.GetPlotRect().Width(), 0.0f);
  run(view, "FROM 0,0 TO 100,0");
  run(view, "TO 100,50");
  EXPECT_FLOAT_EQ(view.GetPlotRect().Width(), 100.0f);
  EXPECT_FLOAT_EQ(view.GetPlotRect().Height(), 50.0f);
  const struct {
    qb::colorref colour;
    int index;
  } shades[] = {{0x000000, 1}, {0x7F7F7F, 2}, {0xBFBFBF, 3}, {0xFFFFFF, 4}, {0x123456, 4}};
  for (const auto& c : shades) {
    view.SetBackgroundColor(c.colour);
    EXPECT_EQ(view.GetBackgroundIndex(), c.index) << c.colour;
  }
  view.setdocument(nullptr);
}

TEST_F(DocUndo, SaveAsDatesTheRevisionAndPutsTheDateBackWhenItFails) {
  const fs::path dir = freshfolder("revision");
  {
    CKMDoc doc;
    doc.settitle("Design1");
    ASSERT_TRUE(doc.OnNewDocument());
    run(doc, "FROM 0,0 TO 100,0");
    ASSERT_TRUE(doc.OnSaveDocument((dir / "BOX.QRD").string()));
  }
  CKMDoc doc;
  std::vector<std::string> texts;
  doc.SetHandler(std::make_unique<recorder>(&texts));
  doc.SetPathName((dir / "BOX.QRD").string(), false);
  ASSERT_TRUE(doc.OnOpenDocument((dir / "BOX.QRD").string()));
  iIDBInitVars(doc.GetZDoc(), 0);
  ASSERT_NE(isetitextvar(doc.GetZDoc(), "DBREC.RVDAT$", "1999-12-31"), 0);
  char date[4097] = {};
  // A save that fails (no such folder) keeps the old date.
  EXPECT_FALSE(doc.FileSaveAs((dir / "missing" / "NEW.QRD").string()));
  ASSERT_NE(igetitextvar(doc.GetZDoc(), "DBREC.RVDAT$", date), 0);
  EXPECT_STREQ(date, "1999-12-31");
  EXPECT_TRUE(doc.FileSaveAs((dir / "NEW.QRD").string()));
  ASSERT_NE(igetitextvar(doc.GetZDoc(), "DBREC.RVDAT$", date), 0);
  EXPECT_STRNE(date, "1999-12-31");
  EXPECT_EQ(std::strlen(date), 10u);
}

TEST_F(DocUndo, AHeldDesignSavesItsDoubleKnivesAsCutsAndKeepsThem) {
  const fs::path dir = freshfolder("knives");
  CKMDoc doc;
  doc.settitle("Design1");
  ASSERT_TRUE(doc.OnNewDocument());
  for (const char* line : {"FROM 0,0 TO 100,0", "FROM 0,0 TO 100,0", "FROM 0,0 TO 0,50", "change (:,1..2) TO TYPE 99"})
    run(doc, line);
  ASSERT_GT(icheckdoubleknives(doc.GetZDoc()), 0);
  auto typed = [](CKMDoc& d, int type) {
    zselection selection{};
    igetdoctypesel(d.GetZDoc(), type, &selection);
    const bool any = selection.refs != nullptr;
    iselect_clear(d.GetZDoc(), d.GetCoreView(), &selection, nullptr);
    return any;
  };
  ASSERT_TRUE(typed(doc, 99));
  doc.SetCoreKind(4);
  ASSERT_TRUE(doc.DoSave((dir / "HELD.QRD").string(), true));
  EXPECT_TRUE(typed(doc, 99));
  EXPECT_EQ(doc.pathname(), "");
  CKMDoc saved;
  ASSERT_TRUE(saved.OnOpenDocument((dir / "HELD.QRD").string()));
  EXPECT_FALSE(typed(saved, 99));
  doc.SetCoreKind(1);
}

// Deleting a text that a parametric standard prompted for takes its
// variable out of the standard's menu and its TEXT step out of the log; the
// texts left standing keep theirs.
TEST_F(DocUndo, DeletingAPromptedTextTakesItsVariableWithIt) {
  CKMDoc doc;
  doc.settitle("Design1");
  ASSERT_TRUE(doc.OnNewDocument());
  CKMView view;
  view.setdocument(&doc);
  view.oninitialupdate();
  run(view, "TEXT \"a\" POSITION COORD(10,10)");
  run(view, "TEXT \"b\" POSITION COORD(40,10)");
  zdoc_tag* z = doc.GetZDoc();
  clearundoredo(z);
  for (const char* record : {"STDV.", "STDV.M1.", "STDV.M1.V1.", "STDV.M1.V2.", "STDV.M2."})
    definevarbyname(z, record);
  setrealvarbyname(z, "STDV.NMEN", 2.0f);
  setrealvarbyname(z, "STDV.M1.NVAR", 2.0f);
  settextvarbyname(z, "STDV.M1.V1.VAR$", "ZA$");
  setrealvarbyname(z, "STDV.M1.V1.TYPE", 4.0f);
  settextvarbyname(z, "STDV.M1.V2.VAR$", "ZB$");
  setrealvarbyname(z, "STDV.M1.V2.TYPE", 4.0f);
  setrealvarbyname(z, "STDV.M2.NVAR", 0.0f);
  for (const char* line : {"TEXT ZA$ AT (:,1)", "TEXT ZB$ AT (:,2)"}) {
    iaddundocmd_impl(z, nullptr, kLogBlockOnly, line);
    z->undo.stepopen = 0;
  }
  clearmsg();
  ASSERT_EQ(z->undo.undocount, 2);
  view.GetViewSelection()->SetKind(1);
  view.GetViewSelection()->SetFromText("(:,2)", nullptr);
  view.OnEditDelete();
  EXPECT_EQ(getroundvarbyname(z, "STDV.M1.NVAR"), 1);
  char name[16] = {};
  gettextvarbyname(z, "STDV.M1.V1.VAR$", name, 15);
  EXPECT_STREQ(name, "ZA$");
  // The prompted step went; the deletion is a step of its own.
  EXPECT_EQ(z->undo.undocount, 2);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  view.setdocument(nullptr);
  clearmsg();
}

// The current tool's extensions go with a deletion or a transform of the
// selection; grouping and moving to a layer leave them.
TEST_F(DocUndo, OnlySomeSelectionActionsClearTheToolsExtensions) {
  CKMDoc doc;
  doc.settitle("Design1");
  ASSERT_TRUE(doc.OnNewDocument());
  CKMView view;
  view.setdocument(&doc);
  view.oninitialupdate();
  std::vector<std::string> log;
  view.SetToolMgr(std::make_unique<probemgr>(&view, std::vector<int>{kToolSelect}, &log));
  ASSERT_NE(view.GetToolMgr()->SelectTool(kToolSelect), nullptr);
  for (const char* line : {"FROM 0,0 TO 100,0", "TO 100,50", "TO 0,50"}) run(view, line);
  const std::string cleared = "clearextends " + std::to_string(kToolSelect);
  // Grouping items of no one layer is asked about: yes.
  qb::desk::setmessageboxhook([](const qb::desk::messageboxcall&) { return qb::kAnswerYes; });
  auto clears = [&](auto action) {
    view.GetViewSelection()->SetKind(1);
    view.GetViewSelection()->SetFromText("(:,1..)", nullptr);
    EXPECT_FALSE(view.GetViewSelection()->IsEmpty());
    log.clear();
    action();
    return std::count(log.begin(), log.end(), cleared);
  };
  CSelCommandBuilder builder;
  EXPECT_EQ(clears([&] { EXPECT_EQ(builder.Group(&view), 0); }), 0);
  EXPECT_EQ(clears([&] { EXPECT_EQ(builder.MoveToLayer(&view, 0, nullptr), 0); }), 0);
  EXPECT_EQ(clears([&] { builder.RunOnSelection(&view, view.GetViewSelection(), "lev 0 lines bezier to type 2"); }), 0);
  EXPECT_EQ(clears([&] { EXPECT_EQ(builder.DeleteSelection(&view), 0); }), 1);
  view.SetToolMgr(nullptr);
  view.setdocument(nullptr);
}

TEST_F(DocUndo, ACommandOnTheSelectionRunsOnEveryGroupAsOneStep) {
  CKMDoc doc;
  doc.settitle("Design1");
  ASSERT_TRUE(doc.OnNewDocument());
  CKMView view;
  view.setdocument(&doc);
  view.oninitialupdate();
  for (const char* line : {"FROM 0,0 TO 100,0", "TO 100,50", "TO 0,50"}) run(view, line);
  clearundoredo(doc.GetZDoc());
  view.GetViewSelection()->SelectByText("(:,1..2)", false);
  {
    CSelCommand cmd(&view);
    ASSERT_EQ(cmd.Collect(view.GetViewSelection(), 1, 0, 0, true, false), 0);
    std::string chunk;
    ASSERT_TRUE(cmd.NextChunk(chunk));
    EXPECT_EQ(chunk, "(:,1..2)");
    EXPECT_FALSE(cmd.NextChunk(chunk));
  }
  std::vector<std::string> ran;
  CGeometryMgr::CommandObserver() = [&](const std::string& t) { ran.push_back(t); };
  EXPECT_EQ(RunOnSelection(&view, "TO TYPE 99", "", true, true, true), 1);
  ASSERT_EQ(ran.size(), 3u);
  EXPECT_EQ(ran.front(), "beginundo");
  EXPECT_EQ(ran[1].rfind("loggeom 'cha (:,1..2) TO TYPE 99", 0), 0u) << ran[1];
  EXPECT_EQ(ran.back(), "endundo");
  EXPECT_EQ(doc.GetZDoc()->undo.undocount, 1);
  EXPECT_EQ(GetTextItemStrings(igetUndoSelection(doc.GetZDoc())), std::vector<std::string>{"(:,1..2)"});
  zselection typed{};
  igetdoctypesel(doc.GetZDoc(), 99, &typed);
  EXPECT_NE(typed.refs, nullptr);
  iselect_clear(doc.GetZDoc(), view.GetZView(), &typed, nullptr);
  // A group the core refuses stops the run and says so; the step closes.
  ran.clear();
  EXPECT_EQ(RunOnSelection(&view, "NOSUCHWORD 1", "", false, true, true), 0);
  EXPECT_EQ(ran.back(), "endundo");
  EXPECT_EQ(doc.GetZDoc()->undo.stepopen, 0);
  EXPECT_FALSE(boxes_.empty());
  CGeometryMgr::CommandObserver() = nullptr;
  EXPECT_STREQ(GetToolFeatureName(12088), "MOVE_TO_LAYER");
  view.setdocument(nullptr);
}

// Every other line of a long run: a text no single command line holds
// changes in a few full command lines, as one undo step.
TEST_F(DocUndo, ACommandOnASelectionLongerThanOneLineChangesEveryLine) {
  CKMDoc doc;
  doc.settitle("Design1");
  ASSERT_TRUE(doc.OnNewDocument());
  CKMView view;
  view.setdocument(&doc);
  view.oninitialupdate();
  // Numbered a hundredth apart, the items outnumber a section's whole
  // numbers and write longer.
  view.GetZView()->itemstep = 1;
  constexpr int kLines = 900;
  for (int i = 0; i < kLines; ++i) {
    const std::string line = "FROM " + std::to_string(i) + ",0 TO " + std::to_string(i) + ",10";
    run(view, line.c_str());
  }
  // The items are 1, 1.01, 1.02 and on: every other one is taken.
  std::string chosen;
  for (int n = 100; n < 100 + kLines; n += 2) {
    char number[16];
    std::snprintf(number, sizeof number, n % 100 == 0 ? "%d" : "%d.%02d", n / 100, n % 100);
    chosen += std::string("(:,") + number + ") ";
  }
  clearundoredo(doc.GetZDoc());
  view.GetViewSelection()->SelectByText(chosen, false);
  std::string whole;
  view.GetViewSelection()->GetText(&whole);
  ASSERT_GT(whole.size(), 1600u);
  std::vector<std::string> ran;
  CGeometryMgr::CommandObserver() = [&](const std::string& t) { ran.push_back(t); };
  EXPECT_EQ(RunOnSelection(&view, "TO TYPE 99", "", true, true, true), 1);
  CGeometryMgr::CommandObserver() = nullptr;
  int changes = 0;
  for (const std::string& r : ran) changes += r.rfind("loggeom 'cha (", 0) == 0 ? 1 : 0;
  // A few command lines, each as long as one may be, not one per group.
  EXPECT_GE(changes, 2);
  EXPECT_LE(changes, 4);
  EXPECT_EQ(ran.front(), "beginundo");
  EXPECT_EQ(ran.back(), "endundo");
  EXPECT_EQ(doc.GetZDoc()->undo.undocount, 1);
  // The step selects again after its undo what each command changed, once.
  EXPECT_EQ(GetTextItemStrings(igetUndoSelection(doc.GetZDoc())).size(), static_cast<size_t>(changes));
  zselection typed{};
  igetdoctypesel(doc.GetZDoc(), 99, &typed);
  int count = 0;
  for (const zselitemref* r = typed.refs; r != nullptr; r = r->next)
    for (const zitemrangenode* g = r->ranges; g != nullptr; g = g->next) count += g->from == g->to ? 1 : 1000;
  iselect_clear(doc.GetZDoc(), view.GetZView(), &typed, nullptr);
  EXPECT_EQ(count, kLines / 2);
  // The changed lines stay selected.
  EXPECT_FALSE(view.GetViewSelection()->IsEmpty());
  view.setdocument(nullptr);
}

TEST_F(DocUndo, ABlockPastedIntoA3DDocumentGoesToThe3DPaste) {
  CKMDoc doc;
  doc.settitle("Design1");
  ASSERT_TRUE(doc.OnNewDocument());
  newfolddocument(doc.GetZDoc(), false);
  // Copied from this very document: a 3D document still takes it, through
  // the 3D paste, which finds no 3D document in this block and adds nothing.
  doc.GetZDoc()->serial = 0x123456;
  CoreBlock block = doctest_helpers::blockofthisprocess(0x123456);
  int count = -1;
  EXPECT_EQ(PasteClipboardBlock(doc.GetZDoc(), doc.GetCoreView(), 0, 0, &block, ClipboardOrigin(), &count), 0);
  EXPECT_NE(std::string(gwork->messagecode, 6), "NOTIMP");
  EXPECT_EQ(doc.GetZDoc()->foldmodel != nullptr ? doc.GetZDoc()->foldmodel->designlist : nullptr, nullptr);
  clearmsg();
}

TEST_F(DocUndo, ARepeatedUndoRedrawsEveryViewAroundTheStep) {
  CMainFrame frame;
  ASSERT_TRUE(frame.loadframe(128, qb::kStyleOverlappedWindow, qb::kFrameAddToTitle, nullptr,
                              qb::winrect{0, 0, 800, 600}));
  CDesignWindow one;
  ASSERT_TRUE(one.New(&frame, "Design1"));
  CKMView other;
  qb::desk::MdiChild otherchild;
  ASSERT_TRUE(otherchild.createchild(&frame, &other, one.Document(), "x", qb::winrect{0, 0, 300, 200}));
  PlotHintCounts() = {};
  one.Document()->UpdateAllViewsWithHint(nullptr, true);
  EXPECT_EQ(PlotHintCounts().wholerepaints, 4);
  PlotHintCounts() = {};
  one.Document()->UpdateAllViewsWithHint(nullptr, false);
  EXPECT_EQ(PlotHintCounts().wholerepaints, 2);
  CKMView* mine = one.View();
  int failed = 0;
  ASSERT_EQ(mine->Execute("FROM 0,0 TO 50,50", false, false, &failed, true), 0);
  PlotHintCounts() = {};
  EXPECT_EQ(mine->Undo(true, false), 0);
  EXPECT_EQ(PlotHintCounts().wholerepaints, 6);
  otherchild.destroywindow();
  qb::desk::pumpmessages();
}

TEST_F(DocUndo, EverySaveReadsTheDatabaseOptionsAgain) {
  const fs::path dir = freshfolder("saveconfig");
  const std::string key = CStartupDatabaseOptions().RegistryKey();
  CKMDoc doc;
  doc.settitle("Design1");
  ASSERT_TRUE(doc.OnNewDocument());
  ASSERT_TRUE(doc.OnSaveDocument((dir / "A.QRD").string()));
  // Only a document made while the program runs keeps the record.
  qb::regSetDword(qb::RegRoot::CurrentUser, key, "DisableDatabase", 1);
  ASSERT_TRUE(doc.OnSaveDocument((dir / "A.QRD").string()));
  EXPECT_FALSE(doc.SaveConfiguration().Options().GetBool("DisableDatabase"));
  doc.SaveConfiguration().Enable();
  ASSERT_TRUE(doc.OnSaveDocument((dir / "A.QRD").string()));
  EXPECT_TRUE(doc.SaveConfiguration().Options().GetBool("DisableDatabase"));
  qb::regDeleteKey(qb::RegRoot::CurrentUser, key);
}

}  // namespace

TEST_F(DocUndo, ReferenceTextsAddToTheSelectionAndOneUpsAreFound) {
  CKMDoc doc;
  doc.settitle("Design1");
  ASSERT_TRUE(doc.OnNewDocument());
  CKMView view;
  view.setdocument(&doc);
  view.oninitialupdate();
  for (const char* line : {"FROM 0,0 TO 100,0", "TO 100,50"}) run(view, line);
  CViewSelection* selection = view.GetViewSelection();
  EXPECT_FALSE(selection->HasItemsInOneUp()) << "nothing selected";
  selection->AddRefText("(:,1)", nullptr);
  selection->AddRefText("(:,2)", nullptr);
  selection->AddRefText("", nullptr);
  std::string text;
  ASSERT_EQ(selection->GetText(&text), 0);
  EXPECT_EQ(text, "(:,1) (:,2)");
  EXPECT_FALSE(selection->HasItemsInOneUp()) << "a design has no one-ups";
  // A selection bound to no view takes nothing.
  CViewSelection loose;
  loose.AddRefText("(:,1)", nullptr);
  EXPECT_TRUE(loose.IsEmpty());
  selection->Clear(false);
}
