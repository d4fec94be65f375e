// The symbol file of a file window: its three forms, the text read back,
// the editing of the condition list, and the folder helpers behind the
// names it stores.
#include "ui/common/files/symbolfile.h"

#include <gtest/gtest.h>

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
