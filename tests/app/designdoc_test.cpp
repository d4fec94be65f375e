// Design documents: their embedded files behind the installation's own,
// saves in older formats through a throw-away copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "buildpaths.h"
#include "app/kmdoc.h"
#include "app/desdoc.h"
#include "iface/loops.h"
#include "core/model/work.h"
#include "iface/docvars.h"
#include "iface/items.h"
#include "korvid/settings.h"
#include "platform/base/codepage.h"
#include "platform/base/registry.h"
#include "platform/base/resources.h"
#include "platform/base/winstyles.h"
#include "platform/qt/hooks.h"
#include "tests/app/doctesthelpers.h"

namespace {

namespace fs = std::filesystem;

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

// These documents are built directly, with no application around them. The registry values point
// the program's temporary folder at a fresh output folder, work_, so a test can look there for
// anything a save leaves behind.
class DesignDocs : public ::testing::Test {
 protected:
  void SetUp() override {
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return qb::kAnswerOk;
    });
    work_ = doctest_helpers::freshoutputfolder("designdocs");
    qb::regSetDword(qb::RegRoot::CurrentUser, kTempKey, "UseSystemTmpDir", 0);
    qb::regSetString(qb::RegRoot::CurrentUser, kTempKey, "LocalTempDir", work_.string());
  }
  void TearDown() override {
    qb::regDeleteKey(qb::RegRoot::CurrentUser, kTempKey);
    qb::desk::setmessageboxhook(nullptr);
    // The core keeps its message code as six characters without a terminator; six blanks clear it,
    // so an error of one test does not reach the next.
    std::memcpy(gwork->messagecode, "      ", 6);
  }
  static void run(CKMDoc& doc, const std::string& line) {
    int failed = 0;
    doc.RunDocCommand(line, &failed);
    ASSERT_EQ(failed, 0) << line;
  }
  // Gives -1 when the variable does not exist or cannot be read as a real, so a test must not use
  // -1 as a value it expects.
  static float real(CKMDoc& doc, const char* name) {
    float v = -1.0f;
    if (icheckvarexists(doc.GetZDoc(), name) == 0 || igetirealvar(doc.GetZDoc(), name, &v) == 0) return -1.0f;
    return v;
  }
  static constexpr const char* kTempKey = "Software\\Plenor\\Quorbyx\\Defaults\\Local Temp Dir";
  fs::path work_;
  std::vector<std::string> boxes_;
};

TEST_F(DesignDocs, EmbeddedFilesComeAfterTheInstallationsOwn) {
  // The installation's folder with its own PROBE macro.
  const fs::path program = doctest_helpers::freshoutputfolder("designdocs-program");
  { std::ofstream(program / "PROBE") << "SET WHO = 1\n"; }
  const std::string programfolder = qb::fromutf8(program.string());
  for (int list = 0; list < 3; ++list) iaddsearch(programfolder.c_str(), "", list, false);
  // A received design carries a PROBE of its own, and a macro only it has.
  const fs::path carried = doctest_helpers::freshoutputfolder("designdocs-carried");
  { std::ofstream(carried / "PROBE") << "SET WHO = 2\n"; }
  { std::ofstream(carried / "MINE") << "SET MINE = 3\n"; }
  const fs::path received = work_ / "RECEIVED.QRD";
  {
    CKMDoc doc;
    doc.settitle("Design1");
    ASSERT_TRUE(doc.OnNewDocument());
    run(doc, "FROM 0,0 TO 10,0");
    // The folder has to be attached before the save, which is what packs its files into the
    // design.
    doc.MakeEmbedFolder(carried.string());
    ASSERT_TRUE(doc.OnSaveDocument(received.string()));
  }
  {
    CKMDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(received.string()));
    ASSERT_FALSE(doc.EmbedFolder().empty());
    // Both folders hold PROBE: the installation's sets WHO to 1, the design's to 2, so 1 proves
    // which is searched first. MINE exists in the design's folder alone and is still found there.
    run(doc, "EXE PROBE");
    EXPECT_EQ(real(doc, "WHO"), 1.0f);
    run(doc, "EXE MINE");
    EXPECT_EQ(real(doc, "MINE"), 3.0f);
    // The installation's macros run without the design's folder at all.
    {
      // While this object lives, the design's folder is left out of the search, so MINE cannot be
      // found; its destructor puts the folder back, as the run after the block shows.
      CKMDoc::ProgramMacroScope scope(&doc);
      int failed = 0;
      doc.RunDocCommand("EXE MINE", &failed);
      EXPECT_EQ(failed, 1);
    }
    run(doc, "EXE MINE");
  }
  // The search lists are shared by the process, so the folder is taken out of the three lists it
  // was added to.
  for (int list = 0; list < 3; ++list) iremovesearch(programfolder.c_str(), list);
}

TEST_F(DesignDocs, ASavedDesignCarriesItsBridgingAndOpensWithIt) {
  const fs::path file = work_ / "BRIDGED.QRD";
  {
    CDesDoc doc;
    doc.settitle("Design1");
    ASSERT_TRUE(doc.OnNewDocument());
    // The current values are read first so that changing one width and the method leaves the other
    // fields as the document had them.
    zbritune bridging{};
    getbridgedefaults(doc.GetZDoc(), &bridging);
    bridging.widths[0] = 1.25f;
    bridging.method = 1;
    setbridgedefaults(doc.GetZDoc(), &bridging);
    run(doc, "FROM 0,0 TO 10,0");
    ASSERT_TRUE(doc.DoSave(file.string(), false)) << (boxes_.empty() ? "" : boxes_[0]);
    EXPECT_FLOAT_EQ(real(doc, "BRIF.WID0"), 1.25f);
    doc.OnCloseDocument();
  }
  CDesDoc opened;
  ASSERT_TRUE(opened.OnOpenDocument(file.string()));
  zbritune back{};
  getbridgedefaults(opened.GetZDoc(), &back);
  EXPECT_FLOAT_EQ(back.widths[0], 1.25f);
  EXPECT_EQ(back.method, 1);
  opened.OnCloseDocument();
}

TEST_F(DesignDocs, OldFormatSavesWriteACopyAndLeaveTheDesign) {
  setsettingoverride("RECDEFS", QB_DATA_DIR "/recdefs.bin");
  CKMDoc doc;
  doc.settitle("Design1");
  ASSERT_TRUE(doc.OnNewDocument());
  doc.InitWorkingFolder();
  run(doc, "FROM 0,0 TO 100,0");
  run(doc, "TO 100,50");
  doc.setmodified(true);

  // The workspace format of Korvid 7.
  const fs::path old = work_ / "OLD.WSP";
  // SetSavePath pairs the format number with the path and has to come before OnSaveDocument, which
  // takes the path alone: 10 is the workspace format here and 22 the release format that is
  // refused further down.
  doc.SetSavePath(10, old.string());
  ASSERT_TRUE(doc.OnSaveDocument(old.string())) << (boxes_.empty() ? "" : boxes_[0]);
  EXPECT_TRUE(fs::exists(old));
  EXPECT_GT(fs::file_size(old), 0u);
  // The text after << is evaluated when the check fails, so boxes_[0] is not read from an empty
  // list.
  EXPECT_TRUE(boxes_.empty()) << boxes_[0];
  // A folder named in Chinese is the folder written to.
  fs::create_directories(work_ / "旧版");
  const fs::path chinese = work_ / "旧版" / "图纸.WSP";
  doc.SetSavePath(10, chinese.string());
  ASSERT_TRUE(doc.OnSaveDocument(chinese.string())) << (boxes_.empty() ? "" : boxes_[0]);
  EXPECT_TRUE(fs::exists(chinese));
  EXPECT_TRUE(boxes_.empty()) << boxes_[0];

  // An older release's design format is not written: no file, a message.
  const fs::path release = work_ / "REL1.QRD";
  doc.SetSavePath(22, release.string());
  EXPECT_FALSE(doc.OnSaveDocument(release.string()));
  EXPECT_FALSE(fs::exists(release));
  ASSERT_FALSE(boxes_.empty());
  EXPECT_NE(std::find(boxes_.begin(), boxes_.end(), str(29987)), boxes_.end());
  EXPECT_STRNE(std::string(gwork->messagecode, 6).c_str(), "NOTIMP");
  // Nothing was left half written beside it.
  for (const auto& e : fs::directory_iterator(work_))
    EXPECT_EQ(e.path().filename().string().find(".REL1"), std::string::npos) << e.path();
  // The design itself is as it was.
  EXPECT_NE(doc.GetZDoc()->rootsection, nullptr);
  // An old format save must not rename the document: the path stays empty, as for a design not
  // saved yet.
  EXPECT_EQ(doc.pathname(), "");

  const struct {
    int check;
    std::string text;
  } warnings[] = {{0, ""},
                  {1, str(24011) + "在报告中的智能文本"},
                  {8, str(24011) + "以角度移动"},
                  {9, str(24020)},
                  {10, str(21441) + "符号文件窗口"}};
  for (const auto& w : warnings) EXPECT_EQ(OldFormatLogWarning(w.check), w.text) << w.check;
  // Levels do not simply rise with the format number: 36 gives 4 but 34 gives 5. Formats 8 and 10,
  // the workspace format saved above, give 0.
  const std::pair<int, int> levels[] = {{22, 1}, {23, 1}, {25, 2}, {28, 3}, {36, 4}, {34, 5}, {71, 6}, {10, 0}, {8, 0}};
  for (const auto& [type, level] : levels) EXPECT_EQ(OldFormatLevel(type), level) << type;
}

}  // namespace
