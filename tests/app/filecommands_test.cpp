// Opening files: typed addresses, shell requests, save-dialog names, the
// file dialog's types, the document kind a design asks for and the sheet
// and press check.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/companions.h"
#include "app/designwindow.h"
#include "app/filerules.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/mainframe.h"
#include "core/lang/varstore.h"
#include "iface/items.h"
#include "iface/mfgtooling.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/dialog.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"
#include "tests/app/doctesthelpers.h"
#include "tests/korvid/loopserver.h"

namespace {

namespace fs = std::filesystem;

TEST(FileRules, TypedAddresses) {
  const struct {
    const char* typed;
    const char* address;
  } cases[] = {
      {"\\\\srv\\a.QRD", "http://srv/a.QRD"},
      {"srv/box.qrd", "http://srv/box.qrd"},
      {"///srv/box.qrd", "http:///srv/box.qrd"},
      {"HTTP://Srv/A.QRD", "HTTP://Srv/A.QRD"},
      {"https://srv/a.qrd", "https://srv/a.qrd"},
      {"HTTPS:\\\\srv\\a.qrd", "HTTPS://srv/a.qrd"},
      {"ftp://srv/a.qrd", "http://srv/a.qrd"},
      {"file:///etc/passwd", "http:///etc/passwd"},
      {"a//b", "http://b"},
      {"", "http://"},
      {"/box.qrd", "http://box.qrd"},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeOpenAddress(c.typed), c.address) << c.typed;
  // The scheme is matched in any capitals but just at the start of the text; further in, it is
  // part of a path.
  EXPECT_TRUE(IsWebAddress("hTTpS://x"));
  EXPECT_FALSE(IsWebAddress("/srv/http://x"));
}

TEST(FileRules, ShellRequests) {
  // Stands in for the file system: it knows one path in exactly this spelling and answers an empty
  // string, meaning not found, for the rest.
  auto finds = [](const std::string& path) { return path == "c:\\jobs\\box.qrd" ? std::string("/jobs/BOX.QRD") : ""; };
  std::string rebuilt;
  // Two quotes are needed to mark the path, so a request with none or with one is refused.
  EXPECT_FALSE(RebuildDdeCommand("[open(box.qrd)]", finds, &rebuilt));
  EXPECT_FALSE(RebuildDdeCommand("[open(\"box.qrd)]", finds, &rebuilt));
  // What stands between the quotes is replaced by the name the lookup gives, and the text around
  // it is kept as it came.
  ASSERT_TRUE(RebuildDdeCommand("[open(\"c:\\jobs\\box.qrd\")]", finds, &rebuilt));
  EXPECT_EQ(rebuilt, "[open(\"/jobs/BOX.QRD\")]");
  // A file the system does not find leaves the request as it came.
  ASSERT_TRUE(RebuildDdeCommand("[print(\"x.qrd\")]", finds, &rebuilt));
  EXPECT_EQ(rebuilt, "[print(\"x.qrd\")]");
  // The path runs from the first to the last quote.
  std::string path;
  ASSERT_TRUE(DdeQuotedPath("[open(\"a\"b\")]", &path));
  EXPECT_EQ(path, "a\"b");

  // The parser is stricter than the rebuilding above: it takes a single open command, complete to
  // its closing bracket, with a path that is not empty. Blanks around the parts and the capitals
  // of the command do not matter.
  const struct {
    const char* request;
    const char* path;  // null: refused
  } opens[] = {{"[open(\"/a/b.qrd\")]", "/a/b.qrd"}, {" [ OPEN ( \"/a/b.qrd\" ) ] ", "/a/b.qrd"},
               {"[open(\"\")]", nullptr},          {"[open(\"/a\")][open(\"/b\")]", nullptr},
               {"[print(\"/a/b.qrd\")]", nullptr}, {"[open(\"/a/b.qrd\")", nullptr},
               {"[open(\"/a/b.qrd)]", nullptr},    {"", nullptr}};
  for (const auto& c : opens) {
    std::string p;
    EXPECT_EQ(ParseDdeOpen(c.request, &p), c.path != nullptr) << c.request;
    // A refused row has a null path, which must not reach the comparison: comparing a std::string
    // with a null char pointer is undefined.
    if (c.path != nullptr) {
      EXPECT_EQ(p, c.path);
    }
  }
}

TEST(FileRules, SaveDialogNames) {
  // The extension may come as ".QRD" or as a pattern "*.QRD"; with "*.*" the old extension goes
  // and none is added. A number after .PRT or .asm goes together with it, so "lid.PRT.3" becomes
  // "lid.QRD", while the unknown ".v2" counts as part of the name. A dot in a folder name is no
  // extension. The upper flag raises the whole name, not just the extension.
  const struct {
    const char* name;
    const char* ext;
    bool upper;
    const char* proposed;
  } cases[] = {
      {"box.QRD", ".QRD", false, "box.QRD"},      {"box.qrd", ".QRD", true, "BOX.QRD"},
      {"box.DXF", "*.QRD", false, "box.QRD"},     {"lid.PRT.3", ".QRD", false, "lid.QRD"},
      {"lid.asm.12", ".QRD", false, "lid.QRD"},   {"box.v2", ".QRD", false, "box.v2.QRD"},
      {"box", "", false, "box"},                  {"box.QRD", "*.*", false, "box"},
      {"dir.x/box", ".QRD", false, "dir.x/box.QRD"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrepareSaveName(c.name, c.ext, c.upper), c.proposed) << c.name;
}

TEST(FileRules, TemplateTypeValues) {
  // The fraction is dropped before the value is looked up, so 2.4 counts as 2. The test for zero
  // or less comes before that: 0.2 still gets the plain 130, although it would be cut to 0.
  // Positive values without a string of their own, such as 1 and 7, get 130 as well.
  const struct {
    float value;
    int docstring;
  } cases[] = {{2.0f, 426}, {2.4f, 426}, {3.0f, 129}, {4.0f, 730}, {1.0f, 130}, {7.0f, 130},
               {0.2f, 130}, {0.0f, 0},   {-1.0f, 0}};
  for (const auto& c : cases) EXPECT_EQ(TemplateStringForTypeValue(c.value), c.docstring) << c.value;
}

TEST(FileRules, SheetAndPress) {
  // Whole numbers keep the expected texts short and free of rounding digits.
  auto fmt = [](float v) { return std::to_string(static_cast<int>(v)); };
  SheetPressSizes s;
  // One side of 0 is enough for this message, and it comes in place of the comparison with the
  // maximums.
  s.sheetwidth = 0;
  s.sheetheight = 500;
  s.pressmaxwidth = s.diemaxwidth = 100;
  EXPECT_EQ(SheetPressMessage(s, 1.0f, fmt), "纸张尺寸太小");
  // Both maximums 0: only the minimums count.
  s = SheetPressSizes{};
  s.sheetwidth = 5000;
  s.sheetheight = 4000;
  s.pressminwidth = 300;
  s.dieminwidth = 400;
  EXPECT_EQ(SheetPressMessage(s, 1.0f, fmt), "");
  // 350 passes the press minimum of 300 but not the die minimum of 400, so the larger of the two
  // minimums counts: 400 - 350 = 50 too narrow. The height has no minimum and shows as 0.
  s.sheetwidth = 350;
  EXPECT_EQ(SheetPressMessage(s, 1.0f, fmt), "新纸张不能与所选机器适配\n最小尺寸: 400x0\n纸张是更窄的 50 mm\n");
  // The smaller of the two maximums; too wide and too tall.
  s = SheetPressSizes{};
  s.sheetwidth = 1200;
  s.sheetheight = 900;
  s.pressmaxwidth = 1100;
  s.diemaxwidth = 1000;
  s.pressmaxheight = s.diemaxheight = 800;
  // The limits are min(1100, 1000) = 1000 and 800, so the excess is 1200 - 1000 = 200 and 900 -
  // 800 = 100. The lengths reach the formatter undivided: with 25.4 the unit's name changes to
  // inches, but 200 stays 200, so any conversion is the formatter's work.
  EXPECT_EQ(SheetPressMessage(s, 25.4f, fmt),
            "新纸张不能与所选机器适配\n最大尺寸: 1000x800\n纸张是更宽的 200 in\n纸张是更高的 100 in\n");
  // A sheet exactly as large as the limits fits.
  s.sheetwidth = 1000;
  s.sheetheight = 800;
  EXPECT_EQ(SheetPressMessage(s, 1.0f, fmt), "");
}

TEST(FileRules, FileTypeTable) {
  // The flag chooses between the two strings of a type: true gives the description, false the file
  // pattern.
  EXPECT_EQ(GetFileTypeStringId(7, true), 21542u);
  EXPECT_EQ(GetFileTypeStringId(7, false), 21538u);
  EXPECT_EQ(GetFileTypeStringId(36, false), 23598u);
  // Codes without a row: the description of 11, the pattern of 8.
  EXPECT_EQ(GetFileTypeStringId(31, true), 21559u);
  EXPECT_EQ(GetFileTypeStringId(31, false), 24915u);
  FileFilter f;
  AddFileTypeFilter(f, 6);
  AddAllFilesFilter(f);
  EXPECT_EQ(f.text, "Illustrator 8.0 (*.EPS,*.AI)|**.EPS;*.AI|所有文件 (*.*)|*.*");
  // The codes run parallel to the filters in the text, so a position chosen in the dialog can be
  // turned back into a type code. The entry for all files adds code 1.
  EXPECT_EQ(f.codes, (std::vector<int>{6, 1}));
  EXPECT_EQ(f.count, 2);
  EXPECT_EQ(OpenUsageArgument(7), ".dxf");
  EXPECT_EQ(OpenUsageArgument(0), ".qrd");
  // Type 16 is noted as "others", although the save dialog further down offers it as a *.QRD
  // design.
  EXPECT_EQ(OpenUsageArgument(16), "others");
}

// The application with its frame; dialogs answered by the test.
class FileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // Message boxes are answered at once, so none can stop a test, and their texts are kept for
    // checking. The hook holds this fixture's address and has to be removed in TearDown.
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return qb::kAnswerOk;
    });
    setcompaniontrace(&trace_);
    corestart().init = [](const char*) { return 1; };
    corestart().setversioninfo = [](const char*, const char*) {};
    app_ = std::make_unique<CKMApp>();
    app_->setarguments({"quorbyx"});
    ASSERT_TRUE(app_->InitInstance());
  }
  void TearDown() override {
    // The application leaves while the hooks are still set, so a box shown on the way out is still
    // answered. Messages left in the queue are handled last, so that they do not run into the next
    // test.
    app_->ExitInstance();
    app_.reset();
    setcompaniontrace(nullptr);
    resetcorestart();
    qb::desk::setmessageboxhook(nullptr);
    qb::desk::setfiledialoghook(nullptr);
    qb::desk::setmodalhook(nullptr);
    qb::desk::pumpmessages();
  }
  static void design(const fs::path& where, const std::vector<std::string>& lines) {
    // The document is gone when this function returns, so a later open has to read the saved file.
    // A failed ASSERT here leaves just this function; the calling test goes on.
    CKMDoc doc;
    doc.settitle("Design1");
    ASSERT_TRUE(doc.OnNewDocument());
    for (const std::string& l : lines) {
      int failed = 0;
      doc.RunDocCommand(l, &failed);
      ASSERT_EQ(failed, 0) << l;
    }
    ASSERT_TRUE(doc.OnSaveDocument(where.string()));
  }
  // Declared before app_, these outlive it, since members are destroyed in reverse order; the hook
  // and the trace write into them.
  std::vector<std::string> boxes_, trace_;
  std::unique_ptr<CKMApp> app_;
};

TEST_F(FileCommands, FileOpenListsDxfLastAndNotesWhatWasOpened) {
  const fs::path dir = doctest_helpers::freshoutputfolder("filecmds-open");
  const fs::path box = dir / "OPEN.QRD";
  design(box, {"FROM 0,0 TO 10,10"});
  std::vector<qb::desk::filedialogcall> calls;
  // The hook reads this by reference, so each round of the loop below changes which filter the
  // dialog reports.
  int chosen = 1;
  qb::desk::setfiledialoghook([&](const qb::desk::filedialogcall& c) {
    calls.push_back(c);
    qb::desk::filedialogresult r;
    r.ok = true;
    r.paths = {box.string()};
    r.filterindex = chosen;
    return r;
  });
  // The dialog hands back the same .QRD file in both rounds. The noted argument therefore follows
  // the filter chosen, not the extension of the file.
  const struct {
    int index;
    const char* argument;
  } cases[] = {{2, ".dxf"}, {1, ".qrd"}};
  for (const auto& c : cases) {
    chosen = c.index;
    EXPECT_TRUE(RunFrameCommand(57601));
    // The new view's selection tool files the open's item when it starts.
    const Usage::UsageItem& item = Usage::Recorder::Instance().CurrentItem();
    // When the selection tool has already taken over, the item can no longer be checked here; the
    // search through trace_ below still covers the .dxf one.
    if (item.GetFeatureId() != "SELECT") {
      EXPECT_EQ(item.GetFeatureId(), "OPENDESIGN");
      EXPECT_EQ(item.GetArgument(), c.argument);
    }
  }
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].filter, "Plenor 设计 (*.QRD)|*.QRD|DXF (*.DXF)|*.DXF");
  EXPECT_EQ(calls[0].title, "打开");
  // The filter chosen last time is offered first the next time.
  EXPECT_EQ(calls[1].filterindex, 2);
  // The dialog counts filters from 1 and the application keeps them from 0: the last choice was 1,
  // so 0 is stored.
  EXPECT_EQ(app_->FilterIndex(0), 0);
  // The second open found the design already open: one window.
  ASSERT_EQ(app_->OpenWindows().size(), 1u);
  EXPECT_EQ(app_->WorkingFolder(), dir.string());
  // The first record went out when the second was noted.
  bool recorded = false;
  for (const std::string& t : trace_) recorded = recorded || t == "AddRecord OPENDESIGN .dxf";
  EXPECT_TRUE(recorded);
  EXPECT_TRUE(app_->CloseDocument(app_->OpenWindows()[0]->Document(), false));

  // A save dialog proposes the name without its old extension.
  calls.clear();
  std::string path;
  int type = 0;
  PromptFileCall save;
  save.open = false;
  save.filename = "lid.PRT.4";
  save.codes = {16};
  save.kind = 1;
  EXPECT_TRUE(app_->PromptFileName(&path, &type, save));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].filename, "LID.QRD");
  EXPECT_EQ(calls[0].filter, "Plenor 设计 (*.QRD)|*.QRD");
  // Filter 1 is the first entry of codes, so the caller receives the type code 16 and not the
  // position.
  EXPECT_EQ(type, 16);
}

TEST_F(FileCommands, AnOpenDesignIsActivatedInAnyCaseAndShellRequestsOpenIt) {
  const fs::path dir = doctest_helpers::freshoutputfolder("filecmds-case");
  const fs::path box = dir / "CASE.QRD";
  design(box, {"FROM 0,0 TO 10,10"});
  CKMDoc* doc = app_->OpenDocumentFile(box.string());
  ASSERT_NE(doc, nullptr);
  // Changed in memory: opening it again in other capitals does not read it.
  doc->RunDocCommand("FROM 0,0 TO 20,20", nullptr);
  const fs::path lower = dir / "case.qrd";
  // The same pointer and a single window show that the open document was matched by name without
  // regard to capitals, and its unsaved change was not replaced from disk.
  EXPECT_EQ(app_->OpenDocumentFile(lower.string()), doc);
  EXPECT_EQ(app_->OpenWindows().size(), 1u);
  EXPECT_TRUE(app_->CloseDocument(doc, false));

  // Two different refusals: a path without quotes, then a well-formed request for a file that does
  // not exist. Neither may leave a window behind.
  EXPECT_FALSE(app_->OnDDECommand("[open(" + box.string() + ")]"));
  EXPECT_FALSE(app_->OnDDECommand("[open(\"" + (dir / "NONE.QRD").string() + "\")]"));
  EXPECT_TRUE(app_->OpenWindows().empty());
  // The shell's name in other capitals finds the file as it is spelt.
  EXPECT_TRUE(app_->OnDDECommand("[open(\"" + (dir / "case.qrd").string() + "\")]"));
  ASSERT_EQ(app_->OpenWindows().size(), 1u);
  // The document carries the name as spelt on disk, CASE.QRD, and not the one in the request.
  EXPECT_EQ(app_->OpenWindows()[0]->Document()->pathname(), box.string());
  EXPECT_TRUE(app_->CloseDocument(app_->OpenWindows()[0]->Document(), false));
}

// Double knives set aside as type 99 become cuts again, with a warning,
// only when the design comes from a file of another extension than the
// design's own.
TEST_F(FileCommands, SetAsideKnivesBecomeCutsOnlyFromAForeignExtension) {
  const fs::path dir = doctest_helpers::freshoutputfolder("filecmds-knives");
  const std::string warning(qb::res::string(23675));
  for (const char* name : {"KNIVES.QRD", "KNIVES.WSP"}) {
    const fs::path file = dir / name;
    // Both files get the same content, so the extension is the one difference that can explain the
    // two outcomes.
    design(file, {"FROM 0,0 TO 100,0", "FROM 0,0 TO 0,50", "change (:,1) TO TYPE 99"});
    boxes_.clear();
    CKMDoc* doc = app_->OpenDocumentFile(file.string());
    ASSERT_NE(doc, nullptr) << name;
    const bool foreign = fs::path(name).extension() != ".QRD";
    EXPECT_EQ(std::count(boxes_.begin(), boxes_.end(), warning), foreign ? 1 : 0) << name;
    // In KNIVES.QRD the check still finds the knives set aside; after KNIVES.WSP is opened it
    // returns 0, because they have become cuts again.
    EXPECT_EQ(icheckdoubleknives(doc->GetZDoc()) != 0, !foreign) << name << ::testing::PrintToString(boxes_);
    EXPECT_TRUE(app_->CloseDocument(doc, false));
  }
}

// The press check reads the layout's variables and shows its lengths in
// the application's format of the document's unit.
TEST_F(FileCommands, APressCheckTellsTheLimitInTheUnitsFormat) {
  CKMDoc doc;
  doc.settitle("Layout1");
  ASSERT_TRUE(doc.OnNewDocument());
  zdoc_tag* core = doc.GetZDoc();
  // The groups are defined before values are set in them, the outer LAY. ahead of LAY.SHT1.
  for (const char* group : {"LAY.", "LAY.SHT1.", "PPRS.", "DPRS."}) definevarbyname(core, group);
  const std::pair<const char*, float> vars[] = {{"LAY.SHT1.SIZEX", 900.0f}, {"LAY.SHT1.SIZEY", 400.0f},
                                                {"PPRS.MAXW", 800.0f},     {"PPRS.MAXH", 600.0f},
                                                {"DPRS.MAXW", 700.0f},     {"DPRS.MAXH", 500.0f}};
  for (const auto& [name, value] : vars) ASSERT_EQ(setrealvarbyname(core, name, value), 1) << name;
  boxes_.clear();
  EXPECT_EQ(app_->CheckSheetFitsPress(core), 0);
  ASSERT_EQ(boxes_.size(), 1u);
  // The smaller maximums count, min(800, 700) by min(600, 500). The sheet is 900 - 700 = 200 too
  // wide, while its height of 400 fits.
  EXPECT_NE(boxes_[0].find("700.00x500.00"), std::string::npos) << boxes_[0];
  EXPECT_NE(boxes_[0].find("200.00 mm"), std::string::npos) << boxes_[0];
  ASSERT_EQ(setrealvarbyname(core, "LAY.SHT1.SIZEX", 650.0f), 1);
  boxes_.clear();
  EXPECT_EQ(app_->CheckSheetFitsPress(core), 1);
  EXPECT_TRUE(boxes_.empty());
}

// The installation's kind rule reads the design's own variables: a layout
// (made or holding one-ups), a counter sheet, a fold and a plain design.
TEST_F(FileCommands, TheDesignsOwnVariablesChooseTheKindItOpensAs) {
  const fs::path dir = doctest_helpers::freshoutputfolder("filecmds-kinds");
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, float>> vars;
    int chosen;
  };
  // Without the folded window kind a fold opens as a design.
  const int fold = FoldedWindowsInstalled() ? 129 : 130;
  // LAY.CNTR outweighs LAY.NSHTS: the counter sheet sets both and still gets 730. A file with none
  // of these variables falls back to 130.
  const std::vector<Case> cases = {
      {"UPS.QRD", {{"LAY.N1UPS", 4.0f}}, 426},
      {"NEWLAY.QRD", {{"LAY.NSHTS", 1.0f}}, 426},
      {"COUNTER.QRD", {{"LAY.NSHTS", 1.0f}, {"LAY.CNTR", 1.0f}}, 730},
      {"FOLD.QRD", {{"FOLD.NBASES", 2.0f}}, fold},
      {"PLAIN.QRD", {}, 130},
  };
  for (const Case& c : cases) {
    const fs::path file = dir / c.name;
    {
      // The inner block ends the document's life before the kind is asked for, so the answer has
      // to come from the saved file.
      CKMDoc doc;
      doc.settitle("Design1");
      ASSERT_TRUE(doc.OnNewDocument());
      for (const auto& [name, value] : c.vars) {
        // Cuts the name after its first dot, so "LAY.N1UPS" gives the group "LAY.".
        const std::string group = std::string(name).substr(0, std::string(name).find('.') + 1);
        definevarbyname(doc.GetZDoc(), group.c_str());
        ASSERT_EQ(setrealvarbyname(doc.GetZDoc(), name, value), 1) << name;
      }
      ASSERT_TRUE(doc.OnSaveDocument(file.string()));
    }
    EXPECT_EQ(app_->TemplateForFile(file.string()), c.chosen) << c.name;
  }
  EXPECT_TRUE(boxes_.empty()) << ::testing::PrintToString(boxes_);
}

TEST_F(FileCommands, CreateAsProposesTheNextDesignName) {
  std::vector<qb::desk::filedialogcall> calls;
  qb::desk::setfiledialoghook([&](const qb::desk::filedialogcall& c) {
    calls.push_back(c);
    return qb::desk::filedialogresult{};
  });
  // Starts filled, so that the empty path after the unanswered dialog proves it was cleared.
  std::string path = "x";
  EXPECT_EQ(app_->CreateNewDesignAs(1, &path), 0);
  EXPECT_EQ(path, "");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].title, "创建为");
  EXPECT_EQ(calls[0].filename, "设计1.QRD");
  EXPECT_FALSE(calls[0].open);
}

}  // namespace

namespace {

// A design served from the loopback address; any other path is missing.
class WebFiles : public FileCommands {
 protected:
  void SetUp() override {
    // The base comes first, since design() needs the running application's surroundings. The body
    // is read before the server starts, because the handler sends it.
    FileCommands::SetUp();
    const fs::path dir = doctest_helpers::freshoutputfolder("filecmds-web");
    design(dir / "WEB.QRD", {"FROM 0,0 TO 30,30", "TO 60,0"});
    body_ = doctest_helpers::readall(dir / "WEB.QRD");
    server_ = std::make_unique<LoopServer>([this](int fd) {
      // A TLS greeting gets no answer: the line is dropped.
      char first = 0;
      // Peeking leaves the byte in the socket, so a plain request is still read whole below. 0x16
      // opens a TLS handshake record.
      if (::recv(fd, &first, 1, MSG_PEEK) == 1 && first == 0x16) return;
      const std::string request = LoopServer::recvuntil(fd, '\n');
      // The headers are read up to the blank line and ignored; an empty result, as from a closed
      // connection, ends the loop too.
      while (true) {
        const std::string line = LoopServer::recvuntil(fd, '\n');
        if (line.empty() || line == "\r\n") break;
      }
      // The blanks on both sides make the path match exactly, as it stands between method and
      // version in the request line.
      if (request.find(" /WEB.QRD ") != std::string::npos)
        LoopServer::sendtext(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body_.size()) +
                                     "\r\nConnection: close\r\n\r\n" + body_);
      else if (request.find(" /junk.qrd ") != std::string::npos)
        LoopServer::sendtext(fd, "HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot a qrd");
      else
        LoopServer::sendtext(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
  }
  void TearDown() override {
    // The server goes first, because its handler uses body_ through this fixture.
    server_.reset();
    FileCommands::TearDown();
  }
  std::string at(const std::string& path) const { return "127.0.0.1:" + std::to_string(server_->port()) + path; }
  std::string body_;
  std::unique_ptr<LoopServer> server_;
};

TEST_F(WebFiles, AnAddressOpensReadOnlyAndABadOneOpensNothing) {
  // Typed into the address dialog without a scheme.
  qb::desk::setmodalhook([this](qb::desk::Dialog& d) {
    EXPECT_EQ(d.templateid(), 12115u);
    d.setdlgitemtext(1001, at("/WEB.QRD"));
    d.onok();
    return qb::kAnswerOk;
  });
  EXPECT_TRUE(RunFrameCommand(27085));
  ASSERT_EQ(app_->OpenWindows().size(), 1u) << (boxes_.empty() ? "" : boxes_[0]);
  CKMDoc* doc = app_->OpenWindows()[0]->Document();
  // The scheme missing from the typed text has been added, and the document keeps the web address
  // as its path name rather than that of a local copy.
  EXPECT_EQ(doc->pathname(), "http://" + at("/WEB.QRD"));
  EXPECT_TRUE(doc->IsReadOnly());
  EXPECT_FALSE(doc->modified());
  EXPECT_FALSE(doc->HoldsLock());
  EXPECT_NE(doc->GetZDoc()->rootsection, nullptr);
  EXPECT_TRUE(app_->CloseDocument(doc, false));
  EXPECT_TRUE(boxes_.empty());

  // A missing page, a body that is no design, a secure address to a server
  // that speaks no TLS: a message each, nothing opened.
  for (const std::string& address : {"http://" + at("/none.qrd"), "http://" + at("/junk.qrd"),
                                     "https://" + at("/WEB.QRD")}) {
    boxes_.clear();
    EXPECT_EQ(app_->OpenDocumentFile(address), nullptr) << address;
    EXPECT_TRUE(app_->OpenWindows().empty());
    EXPECT_FALSE(boxes_.empty()) << address;
  }
  // Cancelled: nothing.
  qb::desk::setmodalhook([](qb::desk::Dialog&) { return qb::kAnswerCancel; });
  // The command reports true after a cancelled dialog as well, so its result does not tell whether
  // a design was opened.
  EXPECT_TRUE(RunFrameCommand(27085));
  EXPECT_TRUE(app_->OpenWindows().empty());
}

}  // namespace
