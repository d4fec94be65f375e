// The symbol file of a file window: its three forms, the text read back,
// the editing of the condition list, and the folder helpers behind the
// names it stores.
#include "buildpaths.h"
#include "ui/common/files/symbolfile.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTreeWidget>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/kmapp.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "iface/documents.h"
#include "iface/items.h"
#include "platform/base/codepage.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/hooks.h"
#include "ui/common/files/filewinsymboldlg.h"
#include "ui/common/files/folderhelpers.h"
#include "ui/common/util/evaluation.h"

namespace fs = std::filesystem;

namespace {

struct Design {
  Design() {
    iinitdoc(&doc);
    iinitdocview(&doc, &view);
    icreatenewdes(&doc, &view);
    RunCommandLine(&doc, &view, "SET L = 100");
    RunCommandLine(&doc, &view, "SET W = 50");
  }
  ~Design() { idestroydoc(&doc); }
  zdoc_tag doc{};
  zview_tag view{};
};

const std::vector<SymbolRow> kRows = {{"L>100", "a.QRD"}, {"W < 5", "bb.QRD"}, {"", "ccc.QRD"}};
const char* const kTcase = "TCASE(\"a.QRD\",L>100,\"bb.QRD\",(W < 5),\"ccc.QRD\")";

}  // namespace

TEST(SymbolFile, FormsOfTheExpression) {
  std::string e;
  ASSERT_TRUE(SymbolConditionalForm(kRows, &e));
  EXPECT_EQ(e, kTcase);
  ASSERT_TRUE(SymbolConditionalForm({{"", "only.QRD"}}, &e));
  EXPECT_EQ(e, "\"only.QRD\"");
  ASSERT_TRUE(SymbolConditionalForm({{"  ", "x.QRD"}, {"", "z.QRD"}}, &e));
  EXPECT_EQ(e, "TCASE(\"x.QRD\",0,\"z.QRD\")");

  const struct {
    const char* typed;
    const char* sent;
  } singles[] = {
      {"box.QRD", "\"box.QRD\""},
      {"  \"box.QRD\" ", "\"box.QRD\""},
      {"\"box.QRD", "\"box.QRD\""},
      // A quote inside the name stays inside the text.
      {"a\"b.QRD", "\"a\"\"b.QRD\""},
  };
  for (const auto& c : singles) {
    ASSERT_TRUE(SymbolSingleForm(c.typed, &e)) << c.typed;
    EXPECT_EQ(e, c.sent) << c.typed;
  }
  ASSERT_TRUE(SymbolLibraryForm(" SYMS ", &e));
  EXPECT_EQ(e, "TLIBRARY(SYMS)");
  EXPECT_EQ(SymbolCalcExpKeyword("\"a.QRD\""), " CALCEXP `\"a.QRD\"`");

  // A backquote would close the keyword's expression: refused everywhere.
  e = "kept";
  EXPECT_FALSE(SymbolSingleForm("a`b.QRD", &e));
  EXPECT_FALSE(SymbolLibraryForm("x`", &e));
  EXPECT_FALSE(SymbolConditionalForm({{"L>1`", "a.QRD"}, {"", "b.QRD"}}, &e));
  EXPECT_FALSE(SymbolConditionalForm({{"", "b`.QRD"}}, &e));
  EXPECT_EQ(e, "kept");
}

TEST(SymbolFile, TextsReadBackIntoTheirForm) {
  CKMApp app;
  Design d;
  SymbolText t = ParseSymbolText(&d.doc, kTcase);
  EXPECT_EQ(t.mode, kSymbolConditional);
  ASSERT_EQ(t.rows.size(), 3u);
  EXPECT_EQ(t.rows[0].file, "a.QRD");
  EXPECT_EQ(t.rows[0].condition, "L>100");
  EXPECT_EQ(t.rows[1].file, "bb.QRD");
  EXPECT_EQ(t.rows[1].condition, "(W < 5)");
  EXPECT_EQ(t.rows[2].file, "ccc.QRD");
  std::string again;
  ASSERT_TRUE(SymbolConditionalForm(t.rows, &again));
  EXPECT_EQ(again, kTcase);
  ASSERT_TRUE(SymbolConditionalForm({{"(L > 1) & (W > 2)", "a.QRD"}, {"", "b.QRD"}}, &again));
  EXPECT_EQ(again, "TCASE(\"a.QRD\",((L > 1) & (W > 2)),\"b.QRD\")");

  // More conditions than the scan reports of a call are all kept.
  const std::string many = "TCASE(\"a.QRD\",L>1,\"b.QRD\",L>2,\"c.QRD\",L>3,\"d,e.QRD\",W>4,\"z.QRD\")";
  t = ParseSymbolText(&d.doc, many);
  ASSERT_EQ(t.rows.size(), 5u);
  EXPECT_EQ(t.rows[3].file, "d,e.QRD");
  EXPECT_EQ(t.rows[3].condition, "W>4");
  EXPECT_EQ(t.rows[4].file, "z.QRD");
  std::string e;
  ASSERT_TRUE(SymbolConditionalForm(t.rows, &e));
  EXPECT_EQ(e, many);

  // A text the scanner cannot read: one default row holding all of it.
  for (const std::string bad : {"TCASE(\"a.QRD\",L>,", "TCASE((((", "TCASE"}) {
    t = ParseSymbolText(&d.doc, bad);
    EXPECT_EQ(t.mode, kSymbolConditional) << bad;
    ASSERT_EQ(t.rows.size(), 1u) << bad;
    EXPECT_EQ(t.rows[0].file, bad);
  }

  t = ParseSymbolText(&d.doc, "\"box.QRD\"");
  EXPECT_EQ(t.mode, kSymbolSingle);
  EXPECT_EQ(t.single, "box.QRD");
  t = ParseSymbolText(&d.doc, "TLIBRARY( SYMS )");
  EXPECT_EQ(t.mode, kSymbolLibrary);
  EXPECT_EQ(t.library, "SYMS");
  EXPECT_EQ(ParseSymbolText(&d.doc, "").mode, kSymbolNone);
}

TEST(SymbolFile, TheGroupEditsTheListAndSendsEachChange) {
  CKMApp app;
  Design d;
  std::vector<std::string> sent;
  std::vector<bool> forced;
  SymbolFileEditor ed([&](const std::string& k) { sent.push_back(k); },
                      [&](bool one) { forced.push_back(one); });
  ed.SetText(&d.doc, "");
  EXPECT_EQ(ed.Mode(), kSymbolNone);

  ed.ChooseMode(kSymbolConditional);
  ASSERT_EQ(ed.Rows().size(), 1u);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent.back(), " CALCEXP `\"\"`");
  EXPECT_EQ(forced.back(), false);
  ed.EditRowFile("ccc.QRD");
  EXPECT_EQ(sent.back(), " CALCEXP `\"ccc.QRD\"`");

  // The default row keeps its condition and cannot go.
  ed.EditCondition("L>1");
  ed.DeleteCondition();
  EXPECT_EQ(ed.Rows().size(), 1u);
  EXPECT_EQ(sent.size(), 2u);

  ed.AddCondition();
  EXPECT_EQ(ed.Selected(), 0);
  EXPECT_EQ(sent.back(), " CALCEXP `TCASE(\"\",1,\"ccc.QRD\")`");
  ed.EditCondition("W < 5");
  ed.EditRowFile("bb.QRD");
  ed.AddCondition();
  ed.EditCondition("L>100");
  ed.EditRowFile("a.QRD");
  EXPECT_EQ(sent.back(), std::string(" CALCEXP `") + kTcase + "`");
  const size_t before = sent.size();
  ed.EditRowFile("a.QRD");  // unchanged: nothing sent
  EXPECT_EQ(sent.size(), before);

  const fs::path out = QB_TEST_OUTPUT_DIR;
  fs::create_directories(out);
  std::ofstream(out / "symbolfile.txt") << sent.back() << "\n";

  ed.EditCondition("");
  EXPECT_EQ(sent.back(), " CALCEXP `TCASE(\"a.QRD\",0,\"bb.QRD\",(W < 5),\"ccc.QRD\")`");
  ed.EditRowFile("x`y.QRD");
  EXPECT_TRUE(ed.LastRefused());
  EXPECT_EQ(sent.back(), " CALCEXP `TCASE(\"a.QRD\",0,\"bb.QRD\",(W < 5),\"ccc.QRD\")`");
  ed.EditRowFile("a.QRD");
  ed.SelectRow(1);
  ed.DeleteCondition();
  EXPECT_EQ(sent.back(), " CALCEXP `TCASE(\"a.QRD\",0,\"ccc.QRD\")`");
  EXPECT_EQ(ed.Selected(), 1);

  ed.ChooseMode(kSymbolSingle);
  EXPECT_EQ(forced.back(), true);
  ed.EditSingleFile("one.QRD");
  EXPECT_EQ(sent.back(), " CALCEXP `\"one.QRD\"`");
  const size_t n = sent.size();
  ed.ChooseMode(kSymbolLibrary);  // no name yet: nothing sent
  EXPECT_EQ(sent.size(), n);
  ed.EditLibrary("SYMS");
  EXPECT_EQ(sent.back(), " CALCEXP `TLIBRARY(SYMS)`");
}

TEST(FolderHelpers, SearchListNamesAndWorkingFolders) {
  CKMApp app;
  const fs::path dir = fs::temp_directory_path() / "qb-folderhelpers";
  fs::remove_all(dir);
  fs::create_directories(dir / "sub");
  const std::string folder = dir.string() + "/";
  EXPECT_EQ(ResolveOnSearchPath(""), "");
  EXPECT_EQ(ResolveOnSearchPath(folder + "sym.QRD"), folder + "sym.QRD");
  ASSERT_EQ(iaddsearch(qb::fromutf8(dir.string()).c_str(), "", 2, false), 1);
  EXPECT_EQ(ResolveOnSearchPath(folder + "sym.QRD"), "sym.QRD");
  EXPECT_EQ(ResolveOnSearchPath(dir.string() + "//sym.QRD"), "sym.QRD");
  EXPECT_EQ(ResolveOnSearchPath("/elsewhere/sym.QRD"), "/elsewhere/sym.QRD");
  iremovesearch(qb::fromutf8(dir.string()).c_str(), 2);

  // Only sub-folders: no files, and nothing removed.
  EXPECT_TRUE(FolderHasNoFiles(folder + "//"));
  DeleteFolderWithFiles(folder);
  EXPECT_TRUE(fs::exists(dir / "sub"));
  std::ofstream(dir / "a.QRD") << "x";
  EXPECT_FALSE(FolderHasNoFiles(folder + "//"));
  fs::remove(dir / "sub");
  DeleteFolderWithFiles(folder + "//");
  EXPECT_FALSE(fs::exists(dir));
  EXPECT_TRUE(FolderHasNoFiles(dir.string()));
}

namespace {

std::string itemtext(qb::desk::Dialog& d, uint32_t id) { return d.getdlgitemtext(id); }
bool enabled(qb::desk::Dialog& d, uint32_t id) {
  qb::desk::Window* w = d.getdlgitem(id);
  return w != nullptr && w->isenabled();
}
void killfocus(CFileWinSymbolDlg& g, uint32_t id, const std::string& text) {
  g.setdlgitemtext(id, text);
  g.windowproc(qb::kMsgCommand, id | (static_cast<uintptr_t>(qb::kNotifyEditKillFocus) << 16), 0);
}
void click(CFileWinSymbolDlg& g, uint32_t id) {
  g.windowproc(qb::kMsgCommand, id | (static_cast<uintptr_t>(qb::kNotifyButtonClicked) << 16), 0);
}

}  // namespace

TEST(SymbolFile, TheGroupWindowShowsTheFormAndSendsWhatIsTyped) {
  CKMApp app;
  Design d;
  qb::desk::Dialog page(473);
  ASSERT_TRUE(page.createmodeless(nullptr));
  std::vector<std::string> sent;
  std::vector<bool> forced;
  CFileWinSymbolDlg group(&page, [&](const std::string& k) { sent.push_back(k); },
                          [&](bool one) { forced.push_back(one); });
  // Given before the window exists: read when it is made.
  group.SetText(&d.doc, kTcase);
  ASSERT_TRUE(group.CreateGroup());
  EXPECT_EQ(group.isdlgbuttonchecked(CFileWinSymbolDlg::kConditionalMode), qb::kChecked);
  QTreeWidget* list = qobject_cast<QTreeWidget*>(group.getdlgitem(CFileWinSymbolDlg::kList)->widget());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->topLevelItemCount(), 3);
  EXPECT_EQ(list->headerItem()->text(0).toStdString(), "条件表达式");
  EXPECT_EQ(list->topLevelItem(1)->text(0).toStdString(), "(W < 5)");
  EXPECT_EQ(list->topLevelItem(2)->text(0).toStdString(), "否则");
  EXPECT_EQ(list->topLevelItem(2)->text(1).toStdString(), "ccc.QRD");
  EXPECT_EQ(itemtext(group, CFileWinSymbolDlg::kRowFile), "a.QRD");
  EXPECT_TRUE(enabled(group, CFileWinSymbolDlg::kCondition));
  EXPECT_FALSE(enabled(group, CFileWinSymbolDlg::kSingleFile));
  EXPECT_FALSE(enabled(group, CFileWinSymbolDlg::kLibrary));
  EXPECT_TRUE(sent.empty()) << "showing the text sends nothing";

  // The default row: its file can change, its condition cannot, nor can
  // the row go.
  list->setCurrentItem(list->topLevelItem(2));
  EXPECT_EQ(group.Editor().Selected(), 2);
  EXPECT_EQ(itemtext(group, CFileWinSymbolDlg::kCondition), "否则");
  EXPECT_FALSE(enabled(group, CFileWinSymbolDlg::kCondition));
  EXPECT_FALSE(enabled(group, CFileWinSymbolDlg::kDeleteCondition));
  killfocus(group, CFileWinSymbolDlg::kRowFile, "dd.QRD");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent.back(), " CALCEXP `TCASE(\"a.QRD\",L>100,\"bb.QRD\",(W < 5),\"dd.QRD\")`");
  EXPECT_EQ(list->topLevelItem(2)->text(1).toStdString(), "dd.QRD");
  click(group, CFileWinSymbolDlg::kDeleteCondition);
  EXPECT_EQ(list->topLevelItemCount(), 3);

  // A row's condition typed and left; then an added row goes before it.
  list->setCurrentItem(list->topLevelItem(1));
  killfocus(group, CFileWinSymbolDlg::kCondition, "");
  EXPECT_EQ(sent.back(), " CALCEXP `TCASE(\"a.QRD\",L>100,\"bb.QRD\",0,\"dd.QRD\")`");
  const size_t n = sent.size();
  killfocus(group, CFileWinSymbolDlg::kCondition, "");
  EXPECT_EQ(sent.size(), n) << "left unchanged: nothing sent";
  click(group, CFileWinSymbolDlg::kAddCondition);
  ASSERT_EQ(list->topLevelItemCount(), 4);
  EXPECT_EQ(list->topLevelItem(1)->text(0).toStdString(), "1");
  EXPECT_EQ(group.Editor().Selected(), 1);

  // The single file through the chooser: a file on the search list goes
  // by its bare name.
  qb::desk::filedialogcall asked;
  qb::desk::setfiledialoghook([&](const qb::desk::filedialogcall& c) {
    asked = c;
    qb::desk::filedialogresult r;
    r.ok = true;
    r.paths = {"/nowhere/else/pic.PNG"};
    return r;
  });
  click(group, CFileWinSymbolDlg::kSingleMode);
  EXPECT_EQ(forced.back(), true);
  EXPECT_TRUE(enabled(group, CFileWinSymbolDlg::kSingleFile));
  EXPECT_FALSE(enabled(group, CFileWinSymbolDlg::kList));
  killfocus(group, CFileWinSymbolDlg::kSingleFile, "box.QRD");
  EXPECT_EQ(sent.back(), " CALCEXP `\"box.QRD\"`");
  click(group, CFileWinSymbolDlg::kSingleBrowse);
  qb::desk::setfiledialoghook(nullptr);
  EXPECT_EQ(asked.filterindex, 1) << "the current file's type is preselected";
  EXPECT_EQ(asked.filename, "box.QRD");
  EXPECT_NE(asked.filter.find("*.PDF;*.AI"), std::string::npos);
  EXPECT_EQ(sent.back(), " CALCEXP `\"/nowhere/else/pic.PNG\"`");

  // The library form, then a text the page gives anew.
  click(group, CFileWinSymbolDlg::kLibraryMode);
  killfocus(group, CFileWinSymbolDlg::kLibrary, "SYMS");
  EXPECT_EQ(sent.back(), " CALCEXP `TLIBRARY(SYMS)`");
  EXPECT_FALSE(enabled(group, CFileWinSymbolDlg::kSingleFile));
  group.SetText(&d.doc, "");
  for (uint32_t id : {CFileWinSymbolDlg::kSingleFile, CFileWinSymbolDlg::kLibrary, CFileWinSymbolDlg::kList})
    EXPECT_FALSE(enabled(group, id)) << id;

  group.SetText(&d.doc, kTcase);
  const QImage shot = group.widget()->grab().toImage();
  const fs::path out = QB_TEST_OUTPUT_DIR;
  fs::create_directories(out);
  EXPECT_TRUE(shot.save(QString::fromStdString((out / "symbolgroup.png").string())));
  EXPECT_GT(shot.width(), 300);
  group.destroywindow();
  page.destroywindow();
}

TEST(SymbolFile, ChooserFilterFollowsTheFileType) {
  const struct {
    const char* file;
    int index;
  } cases[] = {{"a.qrd", 1}, {"\"b.QRD\"", 1}, {"c.jpg", 2}, {"d.DIB", 2}, {"e.ai", 3}, {"f.PDF", 3}, {"g.txt", 0}, {"", 0},
               {"dir.x/name", 0}};
  for (const auto& c : cases) EXPECT_EQ(SymbolFileFilterIndex(c.file), c.index) << c.file;
}
