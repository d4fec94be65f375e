// Design documents: locks, streams, open and save through the core, the
// command path with its undo bracket, redraw hints.
#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "buildpaths.h"
#include "app/corecalls.h"
#include "app/corestreams.h"
#include "iface/appsettings.h"
#include "core/lang/message.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "ui/common/materialdlg.h"
#include "app/designwindow.h"
#include "app/desdoc.h"
#include "app/filelocks.h"
#include "app/companions.h"
#include "app/kmapp.h"
#include "app/kmdoc.h"
#include "app/options.h"
#include "app/mainframe.h"
#include "app/plothint.h"
#include "app/plotwnd.h"
#include "defaults/catalogue/designsets.h"
#include "defaults/catalogue/roots.h"
#include "defaults/catalogue/rulelengthstore.h"
#include "defaults/defaults.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "iface/dbrecords.h"
#include "iface/documents.h"
#include "iface/docvars.h"
#include "iface/frame.h"
#include "iface/items.h"
#include "iface/plothints.h"
#include "iface/printgraphics.h"
#include "iface/viewsettings.h"
#include "korvid/channels.h"
#include "platform/base/codepage.h"
#include "platform/base/registry.h"
#include "platform/base/winstyles.h"
#include "platform/qt/dialog.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"
#include "tests/app/doctesthelpers.h"

namespace {

namespace fs = std::filesystem;

using doctest_helpers::readall;
using doctest_helpers::recorder;

// create_directories succeeds when the folder is already there, so files of an earlier run stay in
// it. A test that needs a clean start removes its own files, or uses freshfolder.
fs::path outputfolder() {
  fs::path p(QB_TEST_OUTPUT_DIR);
  fs::create_directories(p);
  return p;
}

fs::path freshfolder(const std::string& name) { return doctest_helpers::freshoutputfolder("docs-" + name); }


// The start-up rectangle saved as a design through the document's save.
void makerectangle(const fs::path& where) {
  // A failing ASSERT in this helper returns from the helper only. The failure is recorded, but the
  // calling test runs on and meets a missing file at its next step.
  CKMDoc doc;
  doc.settitle("Design1");
  ASSERT_TRUE(doc.OnNewDocument());
  // The first line gives both ends of a rule. The other three give only an end and go on from the
  // last point: right side at x = 100, top at y = 50, then back to 0,0.
  for (const char* line : {"FROM 0,0 TO 100,0", "TO 100,50", "TO 0,50", "TO 0,0"}) {
    int failed = 0;
    doc.RunDocCommand(line, &failed);
    ASSERT_EQ(failed, 0) << line;
  }
  ASSERT_TRUE(doc.OnSaveDocument(where.string()));
}

// Messages and dialogs are answered, not shown.
class Documents : public ::testing::Test {
 protected:
  // Both hooks hold a pointer to this fixture, so they may not outlive it; TearDown clears them. A
  // test may set a hook of its own, and the vectors then gain only what that hook pushes.
  void SetUp() override {
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return qb::kAnswerOk;
    });
    qb::desk::setmodalhook([this](qb::desk::Dialog& d) {
      dialogs_.push_back(d.templateid());
      // The answer is read when a dialog comes up, not when the hook is set. A test can therefore
      // change modalanswer_ between two dialogs without setting the hook again.
      return modalanswer_;
    });
  }
  void TearDown() override {
    qb::desk::setmessageboxhook(nullptr);
    qb::desk::setmodalhook(nullptr);
    // Here the test's locals are already gone, and an observer may still refer to one of them,
    // such as the vector of run commands. It is cleared before the pump, so that no late message
    // can call it.
    CGeometryMgr::CommandObserver() = nullptr;
    qb::desk::pumpmessages();
  }
  // Texts in the order the boxes came up. An empty vector means no box was shown, which several
  // tests check as the sign of a silent success.
  std::vector<std::string> boxes_;
  std::vector<uint32_t> dialogs_;
  // Cancel by default, so a dialog the test did not expect is turned down rather than accepted.
  int modalanswer_ = qb::kAnswerCancel;
};

TEST_F(Documents, LockTimeAndInUseDialogTexts) {
  qb::lockrecord r{"Anna Li", 0, "{X}"};
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so month 2 is March, which the text shows as
  // 03.
  t.tm_year = 2026 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 4;
  t.tm_hour = 5;
  t.tm_min = 6;
  t.tm_sec = 7;
  // With -1 mktime works out daylight saving for that date itself. The time is built as local time
  // and expected back as local time, so the text holds in whatever zone the test runs.
  t.tm_isdst = -1;
  r.created = static_cast<int64_t>(std::mktime(&t));
  EXPECT_EQ(FormatLockTime(r), "03/04/2026 于 05:06:07");

  // Each row gives the caption of the OK button and whether the button can be seen. For
  // kLockSavingAs the caption is set but the button is hidden, so only giving up is offered there.
  struct Case {
    int mode;
    const char* ok;
    bool okshown;
  } cases[] = {{kLockOpening, "打开只读", true}, {kLockSavingAs, "继续", false}, {kLockAddingToLayout, "继续", true}};
  for (const Case& c : cases) {
    CFileInUseDlg dialog(c.mode, "/D/BOX.QRD", r);
    std::string ok, path, holder;
    bool visible = false;
    // This replaces the fixture's hook, because the controls have to be read while domodal is
    // running. The answer is Cancel each time; only the texts matter.
    qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
      ok = d.getdlgitemtext(qb::kAnswerOk);
      path = d.getdlgitemtext(7295);
      holder = d.getdlgitemtext(7296);
      // isHidden tells whether the button itself was hidden. isVisible would also be false for a
      // button whose dialog is not on the screen.
      visible = !d.getdlgitem(qb::kAnswerOk)->widget()->isHidden();
      return qb::kAnswerCancel;
    });
    dialog.domodal();
    EXPECT_EQ(ok, c.ok) << c.mode;
    EXPECT_EQ(visible, c.okshown) << c.mode;
    EXPECT_EQ(path, "/D/BOX.QRD");
    EXPECT_EQ(holder, "Anna Li 在 03/04/2026 于 05:06:07");
  }
}

TEST_F(Documents, SaveVariablesNameTheDocumentWhileItWritesACopy) {
  CKMDoc doc;
  doc.settitle("BOX");
  ASSERT_TRUE(doc.OnNewDocument());
  DefineSaveVariables(&doc);
  char text[4097] = {};
  // The variable functions return nonzero when the variable was read. That is tested apart from
  // the text, since the zeroed buffer would otherwise pass for an empty value.
  EXPECT_NE(igetitextvar(doc.GetZDoc(), "AUTSV.TITLE$", text), 0);
  // The core's text goes through toutf8 before it is compared with the title, which the document
  // keeps on its own side.
  EXPECT_EQ(qb::toutf8(text), doc.title());
  EXPECT_NE(igetitextvar(doc.GetZDoc(), "AUTSV.PATH$", text), 0);
  EXPECT_NE(igetitextvar(doc.GetZDoc(), "AUTSV.IFLNM$", text), 0);
  // Starts at -1, so that the 0 expected below can only have come from the variable.
  float type = -1;
  EXPECT_NE(igetirealvar(doc.GetZDoc(), "AUTSV.RESTYP", &type), 0);
  EXPECT_EQ(type, 0.0f);
  // No embedded-files folder, no variable for it.
  EXPECT_EQ(icheckvarexists(doc.GetZDoc(), "AUTSV.EMDIR$"), doc.EmbedFolder().empty() ? 0 : 1);
  DeleteSaveVariables(&doc);
  EXPECT_EQ(icheckvarexists(doc.GetZDoc(), "AUTSV.TITLE$"), 0);
  EXPECT_EQ(icheckvarexists(doc.GetZDoc(), "AUTSV.RESTYP"), 0);
}

TEST_F(Documents, MemoryStreamGrowsByWholeStepsAndHidesTheOrigin) {
  // Sizes are whole steps of 65536. A write of 10 bytes at 65530 ends at 65540, just over one
  // step, so the block grows to two. At 200000 it ends at 200010, which needs four steps, 262144.
  // At 0 it fits and nothing grows.
  struct Case {
    int32_t at;
    size_t size;
  } cases[] = {{65530, 131072}, {200000, 262144}, {0, 65536}};
  const char ten[10] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
  for (const Case& c : cases) {
    CoreBlock block;
    block.bytes.assign(kCoreBlockStep, 0);
    const zfileiofns_tag* io = UseMemoryStream(&block);
    // Seeking beyond the end of the block is allowed and returns the wanted position. The size is
    // looked at only after the write.
    EXPECT_EQ(io->seek(0, 0, c.at, 0), c.at);
    EXPECT_EQ(io->write(0, 0, ten, 10), 10);
    EXPECT_EQ(block.size(), c.size) << c.at;
    // The stream was given the address of this round's block, so it is let go while the block
    // still exists.
    ClearCoreStreams();
  }
  // Bytes 0-6 carry the origin; a read from 0 shows the file tag, and
  // only over the bytes read.
  CoreBlock block;
  // Filled with 'x' so that every byte the stream does not replace can be told apart in the
  // result.
  block.bytes.assign(kCoreBlockStep, 'x');
  const zfileiofns_tag* io = UseMemoryStream(&block);
  io->seek(0, 0, 0, 0);
  char buffer[16] = {};
  EXPECT_EQ(io->read(0, 0, buffer, 10), 10);
  // The tag takes the seven bytes 0 to 6, blank included. The last three of the ten bytes read are
  // therefore the block's own.
  EXPECT_EQ(std::string(buffer, 10), "I-code xxx");
  // The fourth dash is a guard: a read of three bytes may put only "I-c" in place, although the
  // tag is longer.
  char three[4] = {'-', '-', '-', '-'};
  EXPECT_EQ(io->read(0, 0, three, 3), 3);
  EXPECT_EQ(std::string(three, 4), "I-c-");
  // Never past the block.
  io->seek(0, 0, kCoreBlockStep - 4, 0);
  // Four bytes are left before the end, so 16 asked for give 4. A start ten bytes beyond the end
  // gives 0 and no negative count.
  EXPECT_EQ(io->read(0, 0, buffer, 16), 4);
  io->seek(0, 0, kCoreBlockStep + 10, 0);
  EXPECT_EQ(io->read(0, 0, buffer, 16), 0);
  ClearCoreStreams();
}

TEST_F(Documents, ClipboardBlockOfItsOwnDocumentPastesNothing) {
  CKMDoc doc;
  doc.settitle("Design1");
  ASSERT_TRUE(doc.OnNewDocument());
  // An empty paste buffer gives no block: nothing goes to the clipboard.
  EXPECT_EQ(MakeClipboardBlock(doc.GetZDoc(), doc.GetCoreView(), 1), nullptr);
  // The message code is a field of six characters without a terminator, shared through gwork. Six
  // blanks mean no code; they are put back here so that the checks further down see only what
  // their own calls leave.
  std::memcpy(gwork->messagecode, "      ", 6);

  // Numbers whose three low bytes are all 128 or above, and numbers that
  // differ only above bit 23, count as this document.
  doc.GetZDoc()->serial = 0x7F8A9BAC;
  CoreBlock block = doctest_helpers::blockofthisprocess(0x7F8A9BAC);
  // Starts at -1 to show that the call writes the count even when it pastes nothing.
  int count = -1;
  // With the same serial and the same origin the block is known as the document's own: the call
  // reports success with 1, yet the count stays 0.
  EXPECT_EQ(PasteClipboardBlock(doc.GetZDoc(), doc.GetCoreView(), 0, 0, &block, ClipboardOrigin(), &count), 1);
  EXPECT_EQ(count, 0);
  // The same pid in an earlier run (another identifier): the copy is
  // restored; bytes that are no design paste nothing and leave no code.
  EXPECT_EQ(PasteClipboardBlock(doc.GetZDoc(), doc.GetCoreView(), 0, 0, &block, "{EARLIER}", &count), 0);
  EXPECT_EQ(gwork->messagecode[0], ' ');
  std::memcpy(gwork->messagecode, "      ", 6);
  // A workspace file of a folder that cannot be entered pastes nothing.
  CKMView view;
  // The view gets the core document directly and is not attached to doc, which is enough for
  // pasting from a file.
  view.SetCoreDocument(doc.GetZDoc());
  const CCoord at(5, 5);
  EXPECT_EQ(view.PasteFromFile(&at, -1, "/D/PART.QRD", false, -1, 0), 0);
  EXPECT_EQ(std::string(gwork->messagecode, 6), "UFAVOL");
  std::memcpy(gwork->messagecode, "      ", 6);
}

TEST_F(Documents, FileNamesAndTitles) {
  CKMDoc fresh;
  fresh.settitle("Design1");
  ASSERT_TRUE(fresh.OnNewDocument());
  // OnNewDocument adds " - qrd" to the title that was set. MakeFileName leaves that ending out
  // again; kind 0 adds the extension and kind 2 gives the bare name.
  EXPECT_EQ(fresh.title(), "Design1 - qrd");
  EXPECT_EQ(fresh.MakeFileName(0), "Design1.QRD");
  EXPECT_EQ(fresh.MakeFileName(2), "Design1");
  EXPECT_EQ(std::string(fresh.GetZDoc()->docfilename), "Design1.QRD");

  CKMDoc named;
  named.setpathname("/D/BOX.QRD");
  named.settitle("BOX.QRD - qrd");
  // With a path the file name comes from the path and keeps its extension for both kinds, unlike
  // the unnamed document above.
  EXPECT_EQ(named.MakeFileName(0), "BOX.QRD");
  EXPECT_EQ(named.MakeFileName(2), "BOX.QRD");
  named.UpdateTitle(0, "");
  // Three parts: the name without its extension, " - qrd ", and the folder with its closing slash.
  EXPECT_EQ(named.title(), "BOX - qrd /D/");
  named.SetReadOnly(true);
  // The read-only mark is checked after a fresh UpdateTitle, since the title is text put together
  // by that call.
  named.UpdateTitle(0, "");
  EXPECT_EQ(named.title(), "BOX - qrd /D/ (只读)");
  // The extensions are those the open dialog lists, any case, and ".TXT";
  // a numbered part file loses both of its last two.
  const struct {
    // design is what StripDesignExtension leaves and model what Strip3DExtension leaves. ".txt"
    // goes in both; an extension neither knows, such as ".V2", stays in both.
    std::string name, design, model;
  } extensions[] = {{"BOX.qrd", "BOX", "BOX.qrd"},   {"PLAN.DXF", "PLAN", "PLAN.DXF"},
                    {"NOTE.txt", "NOTE", "NOTE"},    {"A.B.CTL", "A.B", "A.B.CTL"},
                    {"LID.STEP", "LID.STEP", "LID"}, {"CAP.prt.3", "CAP.prt.3", "CAP"},
                    {"BOX.V2", "BOX.V2", "BOX.V2"},  {"BOX", "BOX", "BOX"}};
  for (const auto& e : extensions) {
    EXPECT_EQ(StripDesignExtension(e.name), e.design) << e.name;
    // The two functions must agree: a name has a design extension exactly when stripping it
    // changes the name.
    EXPECT_EQ(HasDesignExtension(e.name), e.design != e.name) << e.name;
    EXPECT_EQ(Strip3DExtension(e.name), e.model) << e.name;
  }
  // Asked for a one-up's name, the title still comes from the path, and no
  // failure is left behind.
  clearmsg();
  named.UpdateTitle(1, "OTHER");
  EXPECT_EQ(named.title(), "BOX - qrd /D/ (只读)");
  EXPECT_NE(std::string(gwork->messagecode, 6), "NOTIMP");
}

// A design saved by the program records the name it is saved under, as a
// console save does, first time and when it replaces itself; nothing is
// left beside it. Closing asks about it by its path, and only once it has
// changed.
TEST_F(Documents, ASavedDesignRecordsItsNameAndIsAskedForOnlyWhenChanged) {
  const fs::path dir = freshfolder("recorded");
  const fs::path day = dir / "DAY1.QRD";
  CKMDoc doc;
  doc.settitle("Design1");
  ASSERT_TRUE(doc.OnNewDocument());
  // RunDocCommand returns 1 when the command worked. The flag pointer may be null when the caller
  // wants only the result.
  ASSERT_EQ(doc.RunDocCommand("FROM 0,0 TO 100,0", nullptr), 1);
  doc.SetPathName(day.string(), false);
  // The first round creates the file, the second replaces it. Both must leave the same single name
  // in the folder.
  for (int time = 0; time < 2; ++time) {
    ASSERT_TRUE(doc.OnSaveDocument(day.string())) << time;
    const std::string bytes = readall(day);
    EXPECT_NE(bytes.find("DAY1.QRD"), std::string::npos) << time;
    // A save writes a file with ".saving-" in its name before the real one is replaced. If that
    // marker turned up in the bytes, the design would have recorded the passing name instead of
    // its own.
    EXPECT_EQ(bytes.find(".saving-"), std::string::npos) << time;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"DAY1.QRD"}) << time;
  }
  EXPECT_FALSE(doc.modified());
  EXPECT_TRUE(doc.SaveModified());
  // boxes_[0] is evaluated only when the expectation fails, that is when there is a first entry.
  EXPECT_TRUE(boxes_.empty()) << boxes_[0];
  doc.setmodified(true);
  qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
    boxes_.push_back(c.text);
    return qb::kAnswerNo;
  });
  // True means that the caller may go on, not that something was saved: No gives true as well. The
  // unchanged document above gave true without any question.
  EXPECT_TRUE(doc.SaveModified());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "是否保存对 " + day.string() + " 的更改？");
}

TEST_F(Documents, OpenSaveAndTheirFailures) {
  const fs::path dir = freshfolder("opensave");
  const fs::path box = dir / "BOX.QRD";
  makerectangle(box);
  const std::string saved = readall(box);
  ASSERT_GT(saved.size(), 7u);

  // Declared outside the block because the recorder writes through this pointer as long as its
  // document lives. With a handler set, failures arrive here and not in boxes_.
  std::vector<std::string> texts;
  {
    CKMDoc doc;
    doc.SetHandler(std::make_unique<recorder>(&texts));
    doc.SetPathName(box.string());
    ASSERT_TRUE(doc.OnOpenDocument(doc.pathname()));
    // A root section is the sign of an open design. The failing opens further down check the same
    // field for null.
    EXPECT_NE(doc.GetZDoc()->rootsection, nullptr);
    EXPECT_EQ(std::string(doc.GetZDoc()->docfilename), box.string());
    EXPECT_TRUE(texts.empty());
    // Read-only: File > Save refuses.
    doc.SetReadOnly(true);
    doc.UpdateTitle(0, "");
    EXPECT_FALSE(doc.FileSave());
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "File is read-only. Unable to Save.");
    // A failing SAVE leaves the old file as it was and nothing beside it.
    texts.clear();
    doc.SetReadOnly(false);
    // A change that is in memory only: BOX.QRD on disk does not have it, so finding ABC in the
    // copy later shows that the copy was written from the open design.
    doc.RunDocCommand("SET ABC = 1", nullptr);
    // (the fresh file beside it cannot be made: a folder stands there).
    const fs::path blocker = dir / (".BOX.QRD.saving-" + std::to_string(getpid()));
    fs::create_directories(blocker / "x");
    EXPECT_FALSE(doc.OnSaveDocument(box.string()));
    ASSERT_FALSE(texts.empty());
    // rfind with position 0 tests for a prefix: the text has to begin with the command that
    // failed, whatever follows it.
    EXPECT_EQ(texts[0].rfind("命令: SAVE", 0), 0u) << texts[0];
    EXPECT_EQ(readall(box), saved);
    // Must go before the copy is saved and before the folder is used again; it stands for the
    // failure of the save above only.
    fs::remove_all(blocker);
    // Save Copy As keeps title, path, type and modified flag.
    texts.clear();
    doc.setmodified(true);
    const std::string title = doc.title();
    // The fixture's TearDown clears the message box and modal hooks but not this one. It refers to
    // a local path, so it is cleared right after the one call that needs it.
    qb::desk::setfiledialoghook([&](const qb::desk::filedialogcall&) {
      qb::desk::filedialogresult r;
      r.ok = true;
      r.paths = {(dir / "COPY.QRD").string()};
      return r;
    });
    EXPECT_TRUE(doc.OnFileSaveCopyAs());
    qb::desk::setfiledialoghook(nullptr);
    EXPECT_TRUE(fs::exists(dir / "COPY.QRD"));
    EXPECT_EQ(doc.title(), title);
    EXPECT_EQ(doc.pathname(), box.string());
    EXPECT_EQ(doc.GetFileType(), 0);
    EXPECT_TRUE(doc.modified());
    // Saving a copy must leave no trace in the core either: the recorded name is still that of
    // BOX.QRD, and the variables that exist during the writing are gone.
    EXPECT_EQ(std::string(doc.GetZDoc()->docfilename), box.string());
    EXPECT_EQ(icheckvarexists(doc.GetZDoc(), "AUTSV.TITLE$"), 0);
    CKMDoc copy;
    ASSERT_TRUE(copy.OnOpenDocument((dir / "COPY.QRD").string()));
    float abc = 0;
    EXPECT_NE(igetirealvar(copy.GetZDoc(), "ABC", &abc), 0);
    EXPECT_EQ(abc, 1.0f);
    EXPECT_TRUE(texts.empty());
  }
  // An empty file, and a damaged one, leave no document half open.
  const fs::path empty = dir / "EMPTY.QRD";
  std::ofstream(empty).close();
  const fs::path bad = dir / "BAD.QRD";
  // It begins with the file tag on purpose, so that a look at the first bytes alone would let it
  // through.
  std::ofstream(bad) << "I-code this is no workspace at all";
  // A design cut short in the middle of a page.
  const fs::path half = dir / "HALF.QRD";
  std::ofstream(half, std::ios::binary) << saved.substr(0, saved.size() / 2 + 13);
  // A folder with a design's name: the path exists, but there is no file to read.
  const fs::path folder = dir / "FOLDER.QRD";
  fs::create_directories(folder);
  for (const fs::path& p : {empty, bad, half, folder}) {
    texts.clear();
    CKMDoc doc;
    doc.SetHandler(std::make_unique<recorder>(&texts));
    EXPECT_FALSE(doc.OnOpenDocument(p.string())) << p;
    EXPECT_EQ(doc.GetZDoc()->rootsection, nullptr);
    // Exactly one message for each failure; a second would mean that two layers both reported it.
    ASSERT_EQ(texts.size(), 1u) << p;
    // Each says which file it could not open, in the program's language.
    EXPECT_EQ(texts[0].rfind(p.string() + "\n", 0), 0u) << texts[0];
    if (p == empty) {
      EXPECT_EQ(texts[0], p.string() + "\n不能打开零长度的文件");
    } else {
      EXPECT_NE(texts[0].find("打开文档失败。"), std::string::npos) << texts[0];
      EXPECT_EQ(texts[0].find("零长度"), std::string::npos) << texts[0];
    }
  }
  // The failed opens may leave a code in the shared field, so it is blanked for whatever runs
  // next.
  std::memcpy(gwork->messagecode, "      ", 6);
}

TEST_F(Documents, CurrentLayerOutsideTheLayersFallsBack) {
  const fs::path dir = freshfolder("curol");
  CKMDoc doc;
  doc.settitle("Design1");
  ASSERT_TRUE(doc.OnNewDocument());
  // The value is saved as it stands; it is the open that puts it right. Both the document's layer
  // and the variable CUROL must then be 0, or the next save would write 50 back.
  ASSERT_EQ(doc.RunDocCommand("SET CUROL = 50", nullptr), 1);
  ASSERT_TRUE(doc.OnSaveDocument((dir / "L.QRD").string()));
  CKMDoc again;
  ASSERT_TRUE(again.OnOpenDocument((dir / "L.QRD").string()));
  EXPECT_EQ(again.GetCurrentLayer(), 0);
  float curol = -1;
  igetirealvar(again.GetZDoc(), "CUROL", &curol);
  EXPECT_EQ(curol, 0.0f);
}

// Opening a design switches the program to its units; a design read back as
// a copy (or made by an import) is not one the user opened and leaves them.
TEST_F(Documents, OnlyAnOpenedDesignSetsTheProgramUnits) {
  const fs::path dir = freshfolder("units");
  CKMApp app;
  unitsandformats u;
  // With 1 the call fills u from the program, with 0 it hands u back. Reading first keeps the
  // other settings as they are while only the factor changes.
  app.TransferUnitsFormat(&u, 1);
  u.factor = 1.0f;
  app.TransferUnitsFormat(&u, 0);
  {
    CKMDoc doc;
    doc.settitle("INCH");
    ASSERT_TRUE(doc.OnNewDocument());
    // "I" stands for inches here: the document opened from this file is expected to have the
    // factor 25.4.
    isetitextvar(doc.GetZDoc(), "UNI$", "I");
    ASSERT_TRUE(doc.OnSaveDocument((dir / "INCH.QRD").string()));
  }
  auto programfactor = [&] {
    unitsandformats now;
    app.TransferUnitsFormat(&now, 1);
    return now.factor;
  };
  // The copy has to come first. It must leave the program's factor at 1, while the real open
  // afterwards sets 25.4; the other way round, the copy would find 25.4 already there.
  for (bool copy : {true, false}) {
    CDesDoc doc;
    doc.SetMadeByCopy(copy);
    doc.SetQuiet(true);
    ASSERT_TRUE(doc.OnOpenDocument((dir / "INCH.QRD").string())) << copy;
    // The document has its own factor in both rounds. Only the program's differs.
    EXPECT_FLOAT_EQ(doc.GetUnitFactor(), 25.4f) << copy;
    EXPECT_FLOAT_EQ(programfactor(), copy ? 1.0f : 25.4f) << copy;
  }
  u.factor = 1.0f;
  app.TransferUnitsFormat(&u, 0);
}

TEST_F(Documents, ExecuteRunsOneUndoStepInOrder) {
  CKMDoc doc;
  doc.settitle("Design1");
  ASSERT_TRUE(doc.OnNewDocument());
  CKMView view;
  view.setdocument(&doc);
  view.oninitialupdate();
  view.SetCursorPoint(CCoord(10, 5));
  std::vector<std::string> run;
  // Records every command text the program hands on, in order, so that the bracket around a step
  // can be checked as well as its contents.
  CGeometryMgr::CommandObserver() = [&](const std::string& t) { run.push_back(t); };
  // Nothing to undo: nothing runs.
  EXPECT_EQ(view.Undo(false, false), 0);
  EXPECT_TRUE(run.empty());
  int failed = -1;
  // Execute returns 0 for success, the opposite of RunDocCommand. The relative "by" needs a start,
  // which here is the cursor at 10,5: it becomes the "move to" logged before the command itself.
  EXPECT_EQ(view.Execute("by 20 10", false, false, &failed, true), 0);
  // Lengths are logged unit-independent.
  const std::vector<std::string> expected = {"beginundo", "loggeom 'move to 10.00000*#M 5.00000*#M'",
                                             "loggeom 'by 20.00000*#M 10.00000*#M'", "endundo"};
  EXPECT_EQ(run, expected);
  EXPECT_TRUE(doc.modified());
  // Two logged commands inside one beginundo and endundo count as a single step, so one Undo takes
  // back both.
  EXPECT_EQ(doc.GetZDoc()->undo.undocount, 1);
  EXPECT_EQ(view.CopyCommandText(), "copyd (:,1..101) item 1");
  // The step undone and redone whole.
  doc.setmodified(false);
  EXPECT_EQ(view.Undo(false, false), 0);
  EXPECT_EQ(doc.GetZDoc()->undo.undocount, 0);
  EXPECT_EQ(doc.GetZDoc()->undo.redocount, 1);
  EXPECT_TRUE(doc.modified());
  EXPECT_EQ(view.Redo(true, false), 0);
  EXPECT_EQ(doc.GetZDoc()->undo.undocount, 1);
  EXPECT_EQ(doc.GetZDoc()->undo.redocount, 0);

  // A failed logged command closes its bracket: the next change is a step
  // of its own.
  run.clear();
  view.GetMessageHandler(true);
  EXPECT_FALSE(view.ExecuteLogged("NOSUCHVERB 1", false, false));
  EXPECT_EQ(run.back(), "endundo");
  // A step left open would swallow the next command; the count below would then stay at steps
  // instead of rising by one.
  EXPECT_EQ(doc.GetZDoc()->undo.stepopen, 0);
  const int steps = doc.GetZDoc()->undo.undocount;
  EXPECT_TRUE(view.ExecuteLogged("FROM 0,0 TO 5,5", false, false));
  EXPECT_EQ(doc.GetZDoc()->undo.undocount, steps + 1);

  // A command over the core's line limit is refused whole.
  run.clear();
  // 16 characters, 5000 blanks and the closing mark make 5017. The mark at the end keeps the
  // blanks from being mere trailing space.
  const std::string huge = "FROM 0,0 TO 5,5 " + std::string(5000, ' ') + "!";
  EXPECT_EQ(view.Execute(huge, false, false, &failed, false), 1);
  EXPECT_EQ(std::string(gwork->messagecode, 6), "UITLNG");
  // Without a flag the refusal is shown in the command-error dialog.
  boxes_.clear();
  dialogs_.clear();
  // The same refusal as above, but with a null flag there is no caller to tell, so the user is
  // told: one dialog and no message box.
  EXPECT_EQ(view.Execute(huge, false, false, nullptr, false), 1);
  EXPECT_TRUE(boxes_.empty()) << boxes_[0];
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0], 614u);
  view.setdocument(nullptr);
  std::memcpy(gwork->messagecode, "      ", 6);
}

TEST_F(Documents, HintsRepaintWhatChanged) {
  CMainFrame frame;
  ASSERT_TRUE(frame.loadframe(128, qb::kStyleOverlappedWindow, qb::kFrameAddToTitle, nullptr,
                              qb::winrect{0, 0, 800, 600}));
  CDesignWindow one, two;
  ASSERT_TRUE(one.New(&frame, "Design1"));
  CKMView other;
  qb::desk::MdiChild otherchild;
  // A second view of the same document, needed to tell the owner of a hint from another view.
  ASSERT_TRUE(otherchild.createchild(&frame, &other, one.Document(), "x", qb::winrect{0, 0, 300, 200}));
  CKMView* mine = one.View();

  // The counts are shared by all hints and only add up, so each group of checks starts by setting
  // them to zero.
  PlotHintCounts() = {};
  {
    CKMPlotHint all(mine);
    // The whole redraw wins over the extent added below it: one whole repaint is counted and no
    // invalidated rectangle.
    all.GetHintRecord()->redrawall = 1;
    zsize_tag e{0, 10, 0, 10};
    iaddplothintsextent(all.GetHintRecord(), &e);
    all.Apply(mine);
    EXPECT_EQ(PlotHintCounts().wholerepaints, 1);
    EXPECT_EQ(PlotHintCounts().invalidated, 0);
  }
  struct Case {
    // margin is what the hint asks for and used is what Apply takes. 1 is raised to 2. 150 is not
    // cut to some limit but falls back to 2, while 50 is taken as it stands.
    int margin, used;
  } margins[] = {{150, 2}, {50, 50}, {2, 2}, {1, 2}};
  for (const Case& c : margins) {
    CKMPlotHint h(mine);
    zsize_tag e{0, 10, 0, 10};
    iaddplothintsextent(h.GetHintRecord(), &e);
    h.margin = c.margin;
    h.Apply(mine);
    EXPECT_EQ(PlotHintCounts().lastmargin, c.used) << c.margin;
  }
  // Shown rule labels stand beside their rules: the margin makes room for
  // labels of 2.9 (10 pixels), on three sides when they are placed above.
  float height = 0, spacing = 0;
  uint8_t parallel = 0, above = 0, generic = 0;
  // The label settings hold for the whole program, so they are read here and put back after the
  // cases.
  igetrulelabels(&height, &parallel, &spacing, &above, &generic);
  mine->GetZView()->plot.options.rulelabelmode = 1;
  struct Labels {
    // Where a label has room the margin is 15; with the labels above, the bottom loses the label's
    // 10 pixels and keeps 5. The expected margin is the same in both rows, so only the bottom
    // tells them apart.
    int above, margin, bottom;
  } labels[] = {{0, 15, 15}, {1, 15, 5}};
  for (const Labels& l : labels) {
    isetrulelabels(2.9f, parallel, spacing, l.above, generic);
    CKMPlotHint h(mine);
    zsize_tag e{0, 10, 0, 10};
    iaddplothintsextent(h.GetHintRecord(), &e);
    h.Apply(mine);
    EXPECT_EQ(PlotHintCounts().lastmargin, l.margin) << l.above;
    EXPECT_EQ(PlotHintCounts().lastbottom, l.bottom) << l.above;
  }
  isetrulelabels(height, parallel, spacing, above, generic);
  mine->GetZView()->plot.options.rulelabelmode = 0;
  // Items of an owner-only hint are repainted in the owner's view only;
  // overlay actions 5 and 6 do nothing.
  PlotHintCounts() = {};
  CKMPlotHint owned(mine);
  owned.owneronly = true;
  // The owner is the view the hint was made with. Without owneronly any view of the document may
  // repaint the items.
  EXPECT_TRUE(owned.RepaintsItemsIn(mine));
  EXPECT_FALSE(owned.RepaintsItemsIn(&other));
  owned.owneronly = false;
  EXPECT_TRUE(owned.RepaintsItemsIn(&other));
  for (int action : {5, 6}) {
    owned.overlayaction = action;
    owned.Apply(mine);
    owned.Apply(&other);
  }
  EXPECT_EQ(PlotHintCounts().itemrepaints, 0);
  EXPECT_EQ(PlotHintCounts().invalidated, 0);
  EXPECT_EQ(PlotHintCounts().wholerepaints, 0);
  // The document belongs to the first window, so the second view lets go of it before its own
  // window is destroyed.
  other.setdocument(nullptr);
  otherchild.destroywindow();
}

}  // namespace

namespace {

int runkorvid(const std::string& arguments) {
  // Output is thrown away and only the status counts: 0 means that the program ran and reported
  // success.
  return std::system((std::string(QB_KORVID_PROGRAM) + " " + arguments + " >/dev/null 2>&1").c_str());
}

// The program's template: opened in a window, locked, edited as one undo
// step, saved with File > Save, closed.
class TemplateDocuments : public Documents {
 protected:
  void SetUp() override {
    // The base comes first, so that a box or dialog raised during start-up already meets the hooks
    // instead of waiting for a user.
    Documents::SetUp();
    setcompaniontrace(&trace_);
    // Start-up calls that go to the core are replaced by stubs, the first answering 1 for success.
    // This has to happen before InitInstance uses them.
    corestart().init = [](const char*) { return 1; };
    corestart().setversioninfo = [](const char*, const char*) {};
    app_ = std::make_unique<CKMApp>();
    app_->setarguments({"quorbyx"});
    ASSERT_TRUE(app_->InitInstance());
  }
  void TearDown() override {
    // The application is left and destroyed first, while the trace vector and the hooks are still
    // in place. The base's TearDown then removes the hooks, so it must come last.
    if (app_ != nullptr) app_->ExitInstance();
    app_.reset();
    setcompaniontrace(nullptr);
    resetcorestart();
    Documents::TearDown();
  }
  std::vector<std::string> trace_;
  std::unique_ptr<CKMApp> app_;
};

TEST_F(TemplateDocuments, OpenEditSaveAndClose) {
  const fs::path out = outputfolder();
  const fs::path saved = out / "saved.QRD";
  // The output folder is not emptied between runs. A design or a lock left from an earlier one
  // would spoil the checks below.
  fs::remove(saved);
  fs::remove(out / "saved.QRD.alck");
  // The design is written by the console program, so this also shows that the application opens
  // what that program saves.
  ASSERT_EQ(runkorvid("--save " + saved.string() + " " + QB_SOURCE_DIR "/examples/box.cmd"), 0);

  CKMDoc* doc = app_->OpenDocumentFile(saved.string());
  ASSERT_NE(doc, nullptr);
  // The application writes file names in capitals.
  EXPECT_EQ(doc->title(), "SAVED - qrd " + out.string() + "/");
  EXPECT_EQ(app_->MainFrame()->text(), "Ruxo Quorbyx - SAVED - qrd " + out.string() + "/");
  // The lock is a file beside the design with ".alck" added to its full name.
  EXPECT_TRUE(fs::exists(out / "saved.QRD.alck"));
  // Opening it again gives the same document.
  EXPECT_EQ(app_->OpenDocumentFile(saved.string()), doc);
  ASSERT_EQ(doc->views().size(), 1u);
  auto* view = dynamic_cast<CKMView*>(doc->views()[0]);
  ASSERT_NE(view, nullptr);
  int failed = -1;
  EXPECT_EQ(view->Execute("FROM 0,0 TO 50,50", false, false, &failed, true), 0);
  EXPECT_EQ(failed, 0);
  EXPECT_TRUE(doc->modified());
  EXPECT_TRUE(RunFrameCommand(57603));
  EXPECT_FALSE(doc->modified());
  const fs::path check = out / "saved-check.cmd";
  // The rule from 0,0 to 50,50 is the square root of 5000 long, 70.711. Only when the saved length
  // is off by more than 0.001 does the script reach its SET line, which is there to fail.
  std::ofstream(check) << "IF ABSolute(LENGTH(5)-70.711)>0.001\n  SET FAIL = ZZQ\nENDIF\n";
  EXPECT_EQ(runkorvid("--open " + saved.string() + " " + check.string()), 0);

  // Save As moves the lock with the document.
  const fs::path moved = out / "docs-E.QRD";
  fs::remove(moved);
  EXPECT_TRUE(doc->FileSaveAs(moved.string()));
  // The old lock has to go and the new one has to be there, or the design would be locked under a
  // name it no longer has.
  EXPECT_FALSE(fs::exists(out / "saved.QRD.alck"));
  EXPECT_TRUE(fs::exists(out / "docs-E.QRD.alck"));
  EXPECT_TRUE(app_->CloseDocument(doc));
  EXPECT_FALSE(fs::exists(out / "docs-E.QRD.alck"));
  EXPECT_TRUE(boxes_.empty());

  // A later start hands its design over to this one.
  InstanceHandoverRecord record;
  // Any number will do: OnCopyData returns the tick count of the record, which is how the sender
  // knows that its design was taken.
  record.tickcount = 4711;
  // snprintf cuts a path that is too long and still ends it with a zero, as the fixed field of the
  // record needs.
  std::snprintf(record.path, sizeof record.path, "%s", moved.c_str());
  EXPECT_EQ(app_->MainFrame()->OnCopyData(qb::copydata{kHandoverTag, sizeof record, &record}), 4711);
  ASSERT_EQ(app_->OpenWindows().size(), 1u);
  EXPECT_TRUE(fs::exists(out / "docs-E.QRD.alck"));
  // File > Close of a changed design asks; No closes it unsaved.
  CKMDoc* handed = app_->OpenWindows()[0]->Document();
  // Taken before the change, so that the last line of the test can show that No left the file byte
  // for byte as it was.
  const std::string before = readall(moved);
  handed->RunDocCommand("FROM 0,0 TO 1,1", nullptr);
  handed->setmodified(true);
  qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
    boxes_.push_back(c.text);
    return qb::kAnswerNo;
  });
  EXPECT_TRUE(RunFrameCommand(57602));
  // Closing ends with messages still in the queue, so they are run before the open windows are
  // counted.
  qb::desk::pumpmessages();
  EXPECT_TRUE(app_->OpenWindows().empty());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("docs-E.QRD"), std::string::npos) << boxes_[0];
  EXPECT_FALSE(fs::exists(out / "docs-E.QRD.alck"));
  EXPECT_EQ(readall(moved), before);
}

TEST_F(TemplateDocuments, ADesignEditedElsewhereOpensReadOnlyOrNotAtAll) {
  const fs::path dir = freshfolder("inuse");
  const fs::path box = dir / "BOX.QRD";
  makerectangle(box);
  qb::heldlock elsewhere;
  std::string message;
  // The lock is taken by this test under another instance's identifier; to the application it
  // looks like a second running program.
  ASSERT_TRUE(elsewhere.take(box.string(), qb::lockrecord{"Bo", 1700000000, "{ANOTHER-INSTANCE}"}, &message));

  modalanswer_ = qb::kAnswerCancel;
  EXPECT_EQ(app_->OpenDocumentFile(box.string()), nullptr);
  // Cancel ends the open after a single dialog: no document comes back and no window is left.
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0], 27889u);
  EXPECT_TRUE(app_->OpenWindows().empty());

  modalanswer_ = qb::kAnswerOk;
  CKMDoc* doc = app_->OpenDocumentFile(box.string());
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(doc->IsReadOnly());
  EXPECT_EQ(doc->title(), "BOX - qrd " + dir.string() + "/ (只读)");
  // A read-only document takes no lock of its own, so closing it below has none to remove and the
  // other holder's stays.
  EXPECT_FALSE(doc->HoldsLock());
  EXPECT_TRUE(app_->CloseDocument(doc, false));
  // Still the other instance's.
  bool locked = false;
  qb::lockrecord holder;
  ASSERT_TRUE(qb::testfilelock(box.string(), &holder, &locked, &message));
  EXPECT_TRUE(locked);
  EXPECT_EQ(holder.instance, "{ANOTHER-INSTANCE}");

  // A lock this very instance wrote is not reported; held open, it cannot
  // be taken again, and the document stays open without one.
  elsewhere.release();
  // The file is still held, but now under the application's own identifier. The identifier decides
  // whether the dialog is shown; the hold decides whether the lock can be taken.
  ASSERT_TRUE(elsewhere.take(box.string(), qb::lockrecord{"Bo", 1, GetCadApp()->GetGuidText()}, &message));
  dialogs_.clear();
  doc = app_->OpenDocumentFile(box.string());
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(dialogs_.empty());
  EXPECT_FALSE(doc->IsReadOnly());
  EXPECT_FALSE(doc->HoldsLock());
  ASSERT_EQ(boxes_.size(), 1u);
  // Only the beginning is compared, because the error that follows depends on the system.
  EXPECT_EQ(boxes_[0].rfind("无法创建锁定文件 - CreateFile error: ", 0), 0u) << boxes_[0];
  EXPECT_TRUE(app_->CloseDocument(doc, false));

  // Save As onto it is refused with the dialog, nothing written.
  elsewhere.release();
  const fs::path other = dir / "OTHER.QRD";
  makerectangle(other);
  ASSERT_TRUE(elsewhere.take(other.string(), qb::lockrecord{"Bo", 1, "{ANOTHER-INSTANCE}"}, &message));
  const std::string before = readall(other);
  CKMDoc* mine = app_->NewDocumentFile();
  ASSERT_NE(mine, nullptr);
  dialogs_.clear();
  // modalanswer_ is still OK from above, and the save is refused all the same: for Save As the
  // dialog cannot be answered in a way that goes on.
  EXPECT_FALSE(mine->FileSaveAs(other.string()));
  EXPECT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(readall(other), before);
  EXPECT_TRUE(app_->CloseDocument(mine, false));
}

}  // namespace

namespace {

// Counts pixels whose grey value is in the lower half of 0 to 255, so faint edges of drawn lines
// do not count. An empty picture has no rows and gives 0.
int darkpixels(const QImage& picture) {
  int n = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (qGray(picture.pixel(x, y)) < 128) ++n;
  return n;
}

TEST_F(Documents, PlotWindowFitsAgainWhenItShowsTheDesign) {
  CKMDoc doc;
  doc.settitle("Design1");
  ASSERT_TRUE(doc.OnNewDocument());
  for (const char* line : {"FROM 0,0 TO 100,0", "TO 100,50", "TO 0,50", "TO 0,0"})
    ASSERT_EQ(doc.RunDocCommand(line, nullptr), 1);
  CKMPlotWnd plot;
  qb::desk::createparams p;
  p.style = qb::kStyleOverlappedWindow | qb::kStyleVisible;
  p.rect = qb::winrect{0, 0, 240, 160};
  ASSERT_TRUE(plot.create(p));
  plot.SetDocument(&doc, false, nullptr);
  EXPECT_TRUE(plot.Fitted());
  // Blanked before the size changes from 240 by 160 to 300 by 200. The old fit no longer suits the
  // window, and a blank window does not make a new one, so Fitted turns false.
  plot.SetBlank(true);
  plot.movewindow(0, 0, 300, 200);
  plot.updatewindow();
  EXPECT_FALSE(plot.Fitted());
  EXPECT_EQ(darkpixels(plot.picture()), 0);
  plot.SetBlank(false);
  // Paints at once. This paint shows the design again and has to fit it first, so both the flag
  // and the dark pixels are checked after it.
  plot.updatewindow();
  EXPECT_TRUE(plot.Fitted());
  EXPECT_EQ(plot.LastPaintResult(), 1);
  EXPECT_GT(darkpixels(plot.picture()), 100);
  plot.picture().save(QString::fromStdString((outputfolder() / "plotwnd.png").string()));
  plot.destroywindow();
}

}  // namespace

namespace {

TEST_F(TemplateDocuments, FileCommandsNewOpenAndOpenReadOnly) {
  const fs::path dir = freshfolder("filecommands");
  const fs::path box = dir / "BOX.QRD";
  makerectangle(box);
  // The hook refers to this vector, so giving it another value changes what the next file dialog
  // returns.
  std::vector<std::string> chosen{box.string()};
  qb::desk::setfiledialoghook([&](const qb::desk::filedialogcall& call) {
    EXPECT_TRUE(call.open);
    qb::desk::filedialogresult r;
    r.ok = true;
    r.paths = chosen;
    return r;
  });
  EXPECT_TRUE(RunFrameCommand(27890));
  ASSERT_EQ(app_->OpenWindows().size(), 1u);
  CKMDoc* doc = app_->OpenWindows()[0]->Document();
  EXPECT_TRUE(doc->IsReadOnly());
  EXPECT_EQ(doc->title(), "BOX - qrd " + dir.string() + "/ (只读)");
  // Opened read-only by command, although nobody else holds the file: no lock is written.
  EXPECT_FALSE(fs::exists(dir / "BOX.QRD.alck"));
  // The same design named in other capitals is the open one.
  chosen = {(dir / "box.qrd").string()};
  // The dialog now returns "box.qrd" for the open "BOX.QRD". The command succeeds, but the number
  // of windows stays at one.
  EXPECT_TRUE(RunFrameCommand(57601));
  EXPECT_EQ(app_->OpenWindows().size(), 1u);
  EXPECT_TRUE(RunFrameCommand(57600));
  // New windows are added at the end, so the opened design stays at index 0 and the new one is at
  // 1.
  ASSERT_EQ(app_->OpenWindows().size(), 2u);
  EXPECT_EQ(app_->OpenWindows()[1]->Document()->title(), "DESIGN1 - qrd");  // capitals by setting
  qb::desk::setfiledialoghook(nullptr);
  EXPECT_TRUE(app_->CloseDocument(app_->OpenWindows()[1]->Document(), false));
  EXPECT_TRUE(app_->CloseDocument(doc, false));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(TemplateDocuments, RecentFilesNewestFirstAndForgottenWhenTheyNoLongerOpen) {
  const fs::path dir = freshfolder("recent");
  const fs::path box = dir / "BOX.QRD";
  makerectangle(box);
  // The last one added stands first, so after the loop the list is D, C, B, A.
  for (const char* name : {"A.QRD", "B.QRD", "C.QRD", "D.QRD"}) app_->AddToRecentFileList((dir / name).string());
  // The list becomes b, D, C, A: still four entries, and the new spelling replaces the old one.
  app_->AddToRecentFileList((dir / "b.qrd").string());  // the same file in other capitals moves up
  ASSERT_EQ(app_->RecentFiles().size(), 4u);
  EXPECT_EQ(app_->RecentFiles()[0], (dir / "b.qrd").string());
  EXPECT_EQ(app_->RecentFiles()[1], (dir / "D.QRD").string());
  EXPECT_EQ(app_->RecentFiles()[3], (dir / "A.QRD").string());
  app_->SetSuppressRecentFiles(1);
  // While the list is suppressed an added name is dropped, not kept for later; the front entry is
  // unchanged.
  app_->AddToRecentFileList((dir / "E.QRD").string());
  EXPECT_EQ(app_->RecentFiles()[0], (dir / "b.qrd").string());
  app_->SetSuppressRecentFiles(0);
  // Entry 2 (C.QRD) does not exist: it goes and nothing opens.
  EXPECT_TRUE(RunFrameCommand(57617 + 1));
  EXPECT_EQ(app_->RecentFiles().size(), 3u);
  EXPECT_TRUE(app_->OpenWindows().empty());
  // The failed open may have shown a box, which is of no interest to the rest of the test.
  boxes_.clear();
  // An opened design comes back to the top.
  EXPECT_NE(app_->OpenDocumentFile(box.string()), nullptr);
  EXPECT_EQ(app_->RecentFiles()[0], box.string());
  // Three entries were left after C went, and the opened design makes four.
  EXPECT_EQ(app_->RecentFiles().size(), 4u);
  EXPECT_TRUE(app_->CloseDocument(app_->OpenWindows()[0]->Document(), false));
}

TEST_F(Documents, FileTypesFromTheClassifierAndWhatOpensHere) {
  CKMDoc doc;
  const struct {
    int workspace;
    int filetype;
  } table[] = {{1, 0}, {2, 10}, {3, 5}, {4, 7}, {5, 2}, {6, 3}, {7, 19}, {8, 14}, {9, 20}, {10, 27}, {11, 35},
               {12, 54}, {13, 32}, {14, 61}};
  for (const auto& row : table) {
    EXPECT_TRUE(doc.SetFileTypeFromWorkspaceType(row.workspace));
    EXPECT_EQ(doc.GetFileType(), row.filetype) << row.workspace;
  }
  // Numbers just outside 1 to 14 and a negative one are refused, and the type stays at 61, the
  // value of the last row.
  for (int unknown : {0, 15, -1}) {
    EXPECT_FALSE(doc.SetFileTypeFromWorkspaceType(unknown));
    EXPECT_EQ(doc.GetFileType(), 61);
  }
  // A plotter file is imported, never restored as a design.
  const fs::path dir = freshfolder("filetypes");
  {
    std::ofstream(dir / "PART.QRD") << "IN;SP1;PU0,0;PD100,0;PD100,50;PD0,50;PD0,0;PU;SP0;\n";
  }
  CKMDoc dxf;
  std::vector<std::string> texts;
  dxf.SetHandler(std::make_unique<recorder>(&texts));
  // The contents decide and not the name: the file is called ".QRD", yet it gets type 19, the one
  // the table gives for workspace type 7.
  EXPECT_FALSE(dxf.OnOpenDocument((dir / "PART.QRD").string()));
  EXPECT_EQ(dxf.GetFileType(), 19);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(dxf.GetZDoc()->rootsection, nullptr);
  // A design opens as the native type.
  makerectangle(dir / "BOX.QRD");
  CKMDoc box;
  // A wrong type is set beforehand, so that the 0 below must have been set by the open.
  box.SetFileType(7);
  EXPECT_TRUE(box.OnOpenDocument((dir / "BOX.QRD").string()));
  EXPECT_EQ(box.GetFileType(), 0);
}

TEST_F(Documents, ToolMemoryAndWorkingFolderFromTheOptions) {
  const std::string startup = CStartupDefaults().RegistryKey();
  const std::string temp = CLocalTempDir().RegistryKey();
  // Values stored by an earlier run would hide the built-in ones, so both keys are removed before
  // the first document is made.
  qb::regDeleteKey(qb::RegRoot::CurrentUser, startup);
  qb::regDeleteKey(qb::RegRoot::CurrentUser, temp);
  {
    CKMDoc doc;
    const ToolMemory& m = doc.GetToolMemory();
    EXPECT_EQ(m.trimblendlength, -1.0f);
    EXPECT_EQ(m.stripgridlength, 60.0f);
    EXPECT_EQ(m.word6, 0x10001u);
    EXPECT_EQ(m.hatchlength[1], 1.5875f);
    EXPECT_EQ(m.intersect3d, 0);
    EXPECT_EQ(doc.GetAutoRepeatCount(), 3);
    EXPECT_EQ(doc.WorkingFolder(), fs::temp_directory_path().string());
  }
  // Written while no document exists, so the one made below is the first to see them.
  qb::regSetDword(qb::RegRoot::CurrentUser, CAutoRepeatOptions().RegistryKey(), "MirrorOptions", 2);
  qb::regSetDword(qb::RegRoot::CurrentUser, CAutoRepeatOptions().RegistryKey(), "UseAutoRepeat", 0);
  qb::regSetDword(qb::RegRoot::CurrentUser, CToolDefaults3D().RegistryKey(), "IntersectOption", 2);
  qb::regSetString(qb::RegRoot::CurrentUser, CHatchToolOpt().RegistryKey(), "OffsetCut", "2.5");
  const fs::path here = freshfolder("worktemp");
  // The switch has to be off as well: the folder in LocalTempDir is checked with the system's
  // folder turned down.
  qb::regSetDword(qb::RegRoot::CurrentUser, temp, "UseSystemTmpDir", 0);
  qb::regSetString(qb::RegRoot::CurrentUser, temp, "LocalTempDir", here.string());
  {
    CKMDoc doc;
    doc.settitle("Design1");
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.WorkingFolder(), here.string());
    EXPECT_EQ(doc.GetAutoRepeatCount(), 0);
    // The registry still says no repeat. The tool memory of this document alone turns it on again,
    // with the count of 3.
    doc.GetToolMemory().autorepeat = 1;
    EXPECT_EQ(doc.GetAutoRepeatCount(), 3);
    EXPECT_EQ(doc.GetToolMemory().intersect3d, 2);
    EXPECT_EQ(doc.GetToolMemory().hatchlength[0], 2.5f);
    // The strip grid is kept in the design in document units.
    doc.GetZDoc()->unitscale = 25.4f;
    // Each level of the dotted name is defined before the one below it, and the value is set last.
    for (const char* line : {"DEFINE STRIP.", "DEFINE STRIP.GRID.", "DEFINE STRIP.GRID.SSX", "SET STRIP.GRID.SSX = 2"}) {
      int failed = 0;
      doc.RunDocCommand(line, &failed);
      ASSERT_EQ(failed, 0) << line;
    }
    // ResetToolMemory reads the grid again but does not clear everything: this marker has to
    // survive it.
    doc.GetToolMemory().word33 = 7;
    doc.ResetToolMemory();
    EXPECT_FLOAT_EQ(doc.GetToolMemory().stripgridlength, 50.8f);
    EXPECT_EQ(doc.GetToolMemory().word33, 7);
    EXPECT_EQ(doc.GetToolMemory().trimchamfer[2], -1.0f);
  }
  // A folder that is not there leaves none: a copy is then not saved.
  qb::regSetString(qb::RegRoot::CurrentUser, temp, "LocalTempDir", (here / "gone").string());
  {
    CKMDoc doc;
    EXPECT_EQ(doc.WorkingFolder(), "");
  }
  // Removed again so that tests run later find the built-in values.
  qb::regDeleteKey(qb::RegRoot::CurrentUser, startup);
  qb::regDeleteKey(qb::RegRoot::CurrentUser, temp);
}

TEST_F(Documents, AnAuthorisedDesignIsNotOverwrittenUnasked) {
  const fs::path dir = freshfolder("authorised");
  const fs::path box = dir / "BOX.QRD";
  makerectangle(box);
  const std::string before = readall(box);
  CKMDoc doc;
  std::vector<std::string> texts;
  doc.SetHandler(std::make_unique<recorder>(&texts));
  doc.SetPathName(box.string(), false);
  ASSERT_TRUE(doc.OnOpenDocument(box.string()));
  doc.UpdateTitle(0, std::string());
  // Sets up the record variables before one of them is given a value.
  iIDBInitVars(doc.GetZDoc(), 0);
  ASSERT_NE(isetitextvar(doc.GetZDoc(), "DBREC.AUTHR$", "Lee"), 0);
  // The question goes to the recorder, which only notes it, so the save does not go ahead and the
  // file keeps its bytes.
  EXPECT_FALSE(doc.FileSave());
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "这项设计已被授权.您确实想要重写它吗?");
  EXPECT_EQ(readall(box), before);
  // An empty name counts as not authorised: the same save now goes through without a question.
  ASSERT_NE(isetitextvar(doc.GetZDoc(), "DBREC.AUTHR$", ""), 0);
  texts.clear();
  EXPECT_TRUE(doc.FileSave());
  EXPECT_TRUE(texts.empty());
}

TEST_F(Documents, ACurrentPrintItemThatIsGoneFallsBackToTheFirst) {
  const fs::path dir = freshfolder("printitem");
  const fs::path box = dir / "ITEMS.QRD";
  {
    CKMDoc doc;
    doc.settitle("Design1");
    ASSERT_TRUE(doc.OnNewDocument());
    zprintitem* first = inewpritem();
    zprintitem* second = inewpritem();
    std::strcpy(first->name, "Front");
    first->id = 3;
    std::strcpy(second->name, "Back");
    second->id = 5;
    first->next = second;
    ASSERT_NE(isetprintitems(doc.GetZDoc(), first), 0);
    // The list is deleted before the save, and the reopened design still has item 3. What is saved
    // therefore comes from the design, not from this chain.
    idelpritem(&first);
    // 9 is neither of the two identifiers, 3 and 5, so the current item points at nothing.
    ASSERT_NE(isetirealvar(doc.GetZDoc(), "TYPES.CITEM", 9.0f), 0);
    ASSERT_TRUE(doc.OnSaveDocument(box.string()));
  }
  CKMDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(box.string()));
  // The answer is the identifier of the first item and not its position, and the variable is
  // corrected along with it.
  EXPECT_EQ(igetcurrentprintitemid(doc.GetZDoc()), 3);
  float citem = 0;
  ASSERT_NE(igetirealvar(doc.GetZDoc(), "TYPES.CITEM", &citem), 0);
  EXPECT_EQ(citem, 3.0f);
}

}  // namespace

TEST_F(Documents, TheChildFrameKeepsTheMaterialWindow) {
  CMainFrame frame;
  ASSERT_TRUE(frame.loadframe(128, qb::kStyleOverlappedWindow, qb::kFrameAddToTitle, nullptr,
                              qb::winrect{0, 0, 800, 600}));
  CDesignWindow one;
  ASSERT_TRUE(one.New(&frame, "Design1"));
  ASSERT_TRUE(RunCommandLine(one.View()->GetZDoc(), one.View()->GetZView(), "FROM 0,0 TO 100,0"));
  auto* child = dynamic_cast<CChildFrame*>(one.Child());
  ASSERT_NE(child, nullptr);
  // The command works as a switch: sent once it shows the window, sent again it hides it.
  one.View()->sendmessage(qb::kMsgCommand, 26115, 0);
  CMaterialDlg* window = child->GetMaterialWindow(one.View());
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isvisible());
  EXPECT_FLOAT_EQ(window->AllLength(), 100.0f);
  // Made once: the command hides it again.
  one.View()->sendmessage(qb::kMsgCommand, 26115, 0);
  EXPECT_EQ(child->GetMaterialWindow(one.View()), window);
  EXPECT_FALSE(window->isvisible());
}

TEST_F(Documents, TheMaterialWindowOpensAtTheMainWindowsCornerUntilItHasAPlaceOfItsOwn) {
  const std::filesystem::path dir = std::filesystem::path(QB_TEST_OUTPUT_DIR) / "materialplace";
  // A place stored by an earlier run would decide where the window opens, so the test starts
  // without any defaults files.
  std::filesystem::remove_all(dir);
  // Both the system and the user defaults are sent to files of this test, which keeps the settings
  // stored elsewhere out of it.
  CDefaultContainer::SetDefaultsFilePath(kDefaultsSystem, (dir / "sys" / "options.reg").string());
  CDefaultContainer::SetDefaultsFilePath(kDefaultsUser, (dir / "user" / "options.reg").string());
  {
    // Start-up's record of where each group is stored.
    CPlenorCADDefaults root(nullptr, "");
    CDefaultContainer::RegisterKeyPaths(&root);
  }
  struct Case {
    int x, y;
    bool corner;
  };
  // Only both zero means never placed.
  for (const Case c : {Case{0, 0, true}, Case{0, 200, false}, Case{150, 0, false}}) {
    CRuleLengthDlgSetting stored(nullptr, "");
    stored.SetNumber("DlgPosX", c.x);
    stored.SetNumber("DlgPoxY", c.y);
    // Stored before the window is made, because the command below creates it from the stored
    // place.
    ASSERT_TRUE(StoreRuleLengthSetting(&stored));
    CMainFrame frame;
    ASSERT_TRUE(frame.loadframe(128, qb::kStyleOverlappedWindow, qb::kFrameAddToTitle, nullptr,
                                qb::winrect{0, 0, 800, 600}));
    CDesignWindow one;
    ASSERT_TRUE(one.New(&frame, "Design1"));
    auto* child = dynamic_cast<CChildFrame*>(one.Child());
    ASSERT_NE(child, nullptr);
    one.View()->sendmessage(qb::kMsgCommand, 26115, 0);
    CMaterialDlg* window = child->GetMaterialWindow(one.View());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isvisible());
    const qb::winrect r = window->windowrect();
    if (c.corner) {
      const qb::winrect client = frame.clientrect();
      // The client area's lower right point is turned into screen coordinates, since windowrect
      // gives those. The window has to end exactly there.
      const qb::winpoint corner = frame.clienttoscreen({client.right, client.bottom});
      EXPECT_EQ(r.right, corner.x);
      EXPECT_EQ(r.bottom, corner.y);
    } else {
      EXPECT_EQ(r.left, c.x) << c.y;
      EXPECT_EQ(r.top, c.y) << c.x;
    }
    // Closing keeps the place and the visibility for the next session.
    window->movewindow(40, 60, window->clientrect().right, window->clientrect().bottom, true);
    // Hidden and shown again, it comes back where it was.
    one.View()->sendmessage(qb::kMsgCommand, 26115, 0);
    ASSERT_FALSE(window->isvisible());
    one.View()->sendmessage(qb::kMsgCommand, 26115, 0);
    ASSERT_TRUE(window->isvisible());
    EXPECT_EQ(window->windowrect().left, 40);
    EXPECT_EQ(window->windowrect().top, 60);
    // Closed by its close box, it comes back there too.
    window->sendmessage(qb::kMsgClose, 0, 0);
    ASSERT_FALSE(window->isvisible());
    one.View()->sendmessage(qb::kMsgCommand, 26115, 0);
    ASSERT_TRUE(window->isvisible());
    EXPECT_EQ(window->windowrect().left, 40);
    EXPECT_EQ(window->windowrect().top, 60);
    // Destroying the window is what stores its place, so the settings are read only after this. It
    // is on the screen at that moment, hence DlgVisible is true.
    window->destroywindow();
    CRuleLengthDlgSetting after(nullptr, "");
    ASSERT_TRUE(ReadStoredRuleLengthSetting(&after));
    EXPECT_EQ(after.GetInt("DlgPosX"), 40);
    EXPECT_EQ(after.GetInt("DlgPoxY"), 60);
    EXPECT_TRUE(after.GetBool("DlgVisible"));
  }
  // The paths are held by the class and not by this test, so they would stay in force for the
  // tests that follow.
  CDefaultContainer::SetDefaultsFilePath(kDefaultsSystem, "");
  CDefaultContainer::SetDefaultsFilePath(kDefaultsUser, "");
}

TEST_F(Documents, TheLayersButtonAndLayerPropertiesTakeTurns) {
  CMainFrame frame;
  ASSERT_TRUE(frame.loadframe(128, qb::kStyleOverlappedWindow, qb::kFrameAddToTitle, nullptr,
                              qb::winrect{0, 0, 800, 600}));
  CDesignWindow one;
  ASSERT_TRUE(one.New(&frame, "Design1"));
  ASSERT_NE(one.View(), nullptr);
  // Properties, then back to the layers, then OK.
  int round = 0;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) {
    dialogs_.push_back(d.templateid());
    ++round;
    if (round == 1) return 26100;
    if (round == 2) return 7268;
    // The cast makes this return an int like the two above it; a lambda without a stated return
    // type needs them to agree.
    return static_cast<int>(qb::kAnswerOk);
  });
  one.View()->sendmessage(qb::kMsgCommand, 1007, 0);
  // The first dialog's answer 26100 leads to the properties, 7268 leads back to the layers, and OK
  // ends the round there. The inner parentheses keep the macro from splitting the list at its
  // commas.
  EXPECT_EQ(dialogs_, (std::vector<uint32_t>{407, 283, 407}));
  dialogs_.clear();
  // Starting from 1 skips the first answer. Opened directly, the properties dialog gets 7268 and
  // the layers dialog after it gets OK, so two dialogs appear instead of three.
  round = 1;
  one.View()->sendmessage(qb::kMsgCommand, 26100, 0);
  EXPECT_EQ(dialogs_, (std::vector<uint32_t>{283, 407}));
}
