// The print dialog driven as a user would: a 390 x 150 mm rectangle at full
// size, portrait, on the fake printer "Test" (A4, 5 mm margins), into the
// files BOX.PDF and BOX_2.PDF and as server jobs; counts of 0 refused; no
// printer; the settings kept for the next start; the preview drawing each
// page's part of the design.
#include "app/print/printdlg.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QListWidget>
#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QThread>
#include <QStandardPaths>
#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

#include "ui/dialogs/smalldialogs.h"
#include "ui/common/controls/droplists.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "app/cadview.h"
#include "defaults/catalogue/nicks.h"
#include "app/mainframe.h"
#include "app/toolmgr.h"
#include "app/viewselection.h"
#include "iface/documents.h"
#include "platform/base/codepage.h"
#include "platform/base/registry.h"
#include "platform/base/winmsg.h"
#include "platform/base/winstyles.h"
#include "platform/qt/controls.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"
#include "platform/qt/qtdc.h"
#include "app/print/paperpage.h"
#include "app/print/preview.h"
#include "app/print/plotselect.h"
#include "app/print/printitems.h"
#include "app/print/printsetup.h"
#include "core/func/docvars.h"
#include "iface/docvars.h"
#include "iface/expressions.h"
#include "iface/printgraphics.h"
#include "iface/selectionrecords.h"
#include "iface/overlays.h"
#include "iface/designvars.h"
#include "core/mfg/loops.h"
#include "core/lang/message.h"
#include "core/model/view.h"
#include "iface/viewsettings.h"
#include "app/print/thumbnail.h"
#include "iface/itemmakers.h"
#include "iface/items.h"
#include "tests/app/doctesthelpers.h"
#include "tests/platform/base/ippresponder.h"
#include "core/model/sectiontree.h"
#include "core/model/doc.h"
#include "core/model/sectionpath.h"
#include "core/model/work.h"
#include "core/style/plotstyles.h"
#include "defaults/catalogue/plotstyles.h"
#include "../../platform/qt/layoutcheck.h"

namespace {

// Control ids of the print dialog. The tests switch between kFit and kFull in three steps: clear
// the one, check the other, then send the checked one's command, as a click on it would. The page
// count and page command are read after that.
constexpr uint32_t kToFile = 1140, kCopies = 1141, kFull = 1153, kFit = 1152, kCommandButton = 1075;

// Counts page objects by searching the raw bytes, so it relies on the PDF writer leaving them
// uncompressed and spelling the entry with one space. The page tree's own "/Type /Pages" also
// contains the search text, which is why a twelfth character is compared before counting. A file
// with one page object and one page tree gives 1, not 2.
int countpdfpages(const std::filesystem::path& p) {
  const std::string s = doctest_helpers::readall(p);
  int n = 0;
  // Stepping on by a single character is enough, because the search text cannot overlap itself.
  for (size_t at = s.find("/Type /Page"); at != std::string::npos; at = s.find("/Type /Page", at + 1))
    if (s.compare(at, 12, "/Type /Pages") != 0) ++n;
  return n;
}

// The first page of a PDF at 5 pixels a millimetre, by an outside renderer;
// a null image when the machine has none.
QImage renderpdf(const std::filesystem::path& pdf) {
  // Ghostscript is looked up on the PATH at every call. A null image tells the caller to leave out
  // its pixel checks, so the tests still run on machines without it.
  const QString gs = QStandardPaths::findExecutable("gs");
  if (gs.isEmpty()) return QImage();
  const std::filesystem::path png = pdf.string() + ".png";
  QProcess p;
  // 127 dots an inch over 25.4 mm an inch is exactly 5 pixels a millimetre, the factor that inkat
  // multiplies by. Changing one means changing the other.
  p.start(gs, {"-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-dFirstPage=1", "-dLastPage=1", "-sDEVICE=png16m", "-r127",
               QString::fromStdString("-sOutputFile=" + png.string()), QString::fromStdString(pdf.string())});
  // The exit code is not looked at here: when no PNG was written, the QImage built from its path
  // is null, which callers treat like a missing renderer.
  if (!p.waitForFinished(60000)) return QImage();
  return QImage(QString::fromStdString(png.string()));
}

// Whether anything is drawn within a millimetre of (x, y), millimetres from
// the page's top left corner.
bool inkat(const QImage& page, float xmm, float ymm) {
  // Five pixels either way is one millimetre at 5 pixels a millimetre. The tolerance absorbs
  // rounding and the width of the drawn line, so points that must be blank have to lie more than a
  // millimetre from any line.
  for (int dy = -5; dy <= 5; ++dy)
    for (int dx = -5; dx <= 5; ++dx) {
      // The cast cuts the fraction off: 73.5 mm gives 367.5 and so pixel 367, well inside the
      // tolerance.
      const int x = static_cast<int>(xmm * 5) + dx, y = static_cast<int>(ymm * 5) + dy;
      // Pixels outside the page are skipped rather than counted as blank or drawn, so a point
      // close to the paper's edge is judged by the part of its square that lies on the page.
      if (x < 0 || y < 0 || x >= page.width() || y >= page.height()) continue;
      const QColor c = page.pixelColor(x, y);
      // White sums to 765. A grey of 199 in each channel sums to 597 and counts as drawn, one of
      // 200 sums to 600 and does not, so faint smoothing around a line is ignored.
      if (c.red() + c.green() + c.blue() < 600) return true;
    }
  return false;
}

// Fixture with a real frame, child window and view over a temporary design, and a fake print
// service in place of the system's. A test supplies the user's part through hooks: the modal hook
// receives each dialog instead of a modal loop, the file dialog hook answers file prompts, and the
// message box hook records what was told. The hooks and the print service are set globally, so
// TearDown has to take them all back.
class PrintDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(frame_.loadframe(128, qb::kStyleOverlappedWindow, qb::kFrameAddToTitle, nullptr,
                                 qb::winrect{0, 0, 1000, 800}));
    ASSERT_TRUE(child_.createchild(&frame_, &view_, &doc_, "BOX.QRD", qb::winrect{0, 0, 400, 300}));
    doc_.setpathname("box.qrd");
    design_ = inewtemporarydesign();
    view_.SetCoreDocument(design_);
    // The four sides are drawn by typed commands, so the rectangle goes through the same path as a
    // user's input. It spans 0 to 390 across and 0 to 150 up, the numbers that later page counts,
    // edges and sizes are worked out from.
    for (const char* line : {"FROM 0,0 TO 390,0", "FROM 390,0 TO 390,150", "FROM 390,150 TO 0,150",
                             "FROM 0,150 TO 0,0"}) {
      // Starts at -1 so that a command which never reports a result fails the check as surely as
      // one that reports an error.
      int failed = -1;
      view_.RunCommand(line, &failed);
      ASSERT_EQ(failed, 0) << line;
    }
    qb::FakePrintService::entry e;
    e.name = "Test";
    // Paper width and height, then the four margins, in millimetres. A4 less 5 mm a side leaves
    // 200 x 287 mm to print on, so the 390 mm rectangle at full size needs two pages across and
    // one up.
    e.media = qb::printmedia{210, 297, 5, 5, 5, 5};
    service_.entries.push_back(e);
    service_.defaultname = "Test";
    CPrintDlg::SetPrintService(&service_);
    // Message boxes are answered with OK and kept in boxes_, so a test neither blocks on one nor
    // misses it: an empty boxes_ at the end means that nothing was told to the user.
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c);
      return qb::kAnswerOk;
    });
    // The print dialog object outlives a single print and carries its settings along. Releasing it
    // makes the test start from a new one that has none of an earlier test's choices.
    ReleasePrintDlg();
  }
  void TearDown() override {
    // The hooks go first: they capture the fixture or locals of the test body, and a dialog or
    // message box raised later in the teardown would call into them.
    qb::desk::setmodalhook(nullptr);
    qb::desk::setmessageboxhook(nullptr);
    qb::desk::setfiledialoghook(nullptr);
    CPrintDlg::SetPrinterSetup(nullptr);
    // The service is a member of the fixture, or a local of the test, so the pointer must not stay
    // behind for the next test to use.
    CPrintDlg::SetPrintService(nullptr);
    ReleasePrintDlg();
    // The view outlives this: its selection goes while the design is there.
    view_.GetViewSelection()->ClearInto(nullptr);
    // The view lets go of the design before the design is closed; the other way round it would
    // hold a pointer to a closed document.
    view_.SetCoreDocument(nullptr);
    iclosetemporarydesign(design_);
  }

  // Runs the view's print command with the dialog answered by act.
  int print(std::function<void(CPrintDlg&)> act) {
    // Three outcomes can be told apart: -2 when the print dialog was never shown, -1 when act left
    // it open, and otherwise the answer the dialog ended with. A refused print therefore shows up
    // as -1, not as a cancel.
    int result = -2;
    qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
      // Template 9 is the print dialog. Another dialog that opens during the print is cancelled,
      // so tests that want to answer the set-up, the preview or the paper page install their own
      // modal hook instead of using this method.
      if (d.templateid() != 9) return qb::kAnswerCancel;
      auto& dlg = static_cast<CPrintDlg&>(d);
      act(dlg);
      result = d.ended() ? d.result() : -1;
      // A dialog that act left open is closed here as cancelled, so the print command returns even
      // when act ends nothing.
      return d.ended() ? d.result() : qb::kAnswerCancel;
    });
    // The command goes to the view as the menu would send it, so what the view does before and
    // after the dialog is part of the test too.
    view_.oncmdmsg(57607, 0, nullptr);
    return result;
  }

  // Sends the dialog the command message of a control, as a button click does. It runs
  // synchronously: when it returns, the dialog has reacted, and for OK the print has been tried.
  static void press(CPrintDlg& d, uint32_t id) { d.windowproc(qb::kMsgCommand, id, 0); }

  // Members are destroyed in reverse order, so the child window goes before the view, the document
  // and the frame it was created with. Keep child_ below those three.
  CMainFrame frame_;
  qb::desk::Document doc_;
  CKMView view_;
  qb::desk::MdiChild child_;
  // A plain pointer: SetUp opens the temporary design and TearDown closes it.
  zdoc_tag* design_ = nullptr;
  qb::FakePrintService service_;
  std::vector<qb::desk::messageboxcall> boxes_;
};

// A 3D workspace prints its folded picture: the section made for the print
// is there while the dialog runs and gone once it has closed.
TEST_F(PrintDialog, AThreeDWorkspacePrintsThroughItsFoldedSection) {
  // The folded picture is built as a named section and joined below the design's root section,
  // because the test recognises the section made for the print by looking for that name under the
  // root.
  zitemtree* folded = newnamedtreenode("FOLDED");
  ijointree_impl(folded, design_->rootsection);
  const int32_t mode = design_->docmode;
  // The mode is switched only after the design is complete and put back before the checks, so a
  // failing check cannot leave the design in the 3D mode for the teardown.
  design_->docmode = 2;
  bool during = false;
  // act presses nothing, so the dialog counts as cancelled; the section has to be gone after a
  // cancelled print as well, not just after a finished one.
  print([&](CPrintDlg&) { during = findsubsection(design_->rootsection, "FOLDED") != nullptr; });
  clearmsg();
  const bool after = findsubsection(design_->rootsection, "FOLDED") != nullptr;
  clearmsg();
  design_->docmode = mode;
  EXPECT_TRUE(during);
  EXPECT_FALSE(after);
}

// Follows one layout through both ways out. At full size the 390 mm box takes two pages. With
// print to file on, each page asks for a file and becomes a PDF of one page; with it off, each
// page becomes a job of the print service. Where Ghostscript is found, the two PDFs are also
// checked for what they show at chosen points.
TEST_F(PrintDialog, FullSizeToFileGivesTwoA4PagesAndToThePrinterTwoJobs) {
  const std::filesystem::path folder = doctest_helpers::freshoutputfolder("print");
  std::vector<std::string> offered;
  qb::desk::setfiledialoghook([&](const qb::desk::filedialogcall& c) {
    offered.push_back(c.filename);
    qb::desk::filedialogresult r;
    r.ok = true;
    // Keeps the name that was offered and replaces the folder, so the checks on the written files
    // also prove that the offered names lead to separate files.
    const std::string name = std::filesystem::path(c.filename).filename().string();
    r.paths.push_back((folder / name).string());
    return r;
  });
  std::string command;
  int pages = 0;
  const int answer = print([&](CPrintDlg& d) {
    EXPECT_EQ(d.printerText, "Test");
    EXPECT_EQ(d.getdlgitemtext(3507), "Windows驱动");
    // Full size has to be chosen and announced before the page count is read: it is the scale of 1
    // that makes the box wider than the 200 mm between the margins.
    d.checkdlgbutton(kFit, 0);
    d.checkdlgbutton(kFull, 1);
    press(d, kFull);
    pages = d.pageCount;
    command = d.PageCommand(1);
    d.checkdlgbutton(kToFile, 1);
    press(d, qb::kAnswerOk);
  });
  ASSERT_EQ(answer, qb::kAnswerOk) << (boxes_.empty() ? "" : boxes_.back().text) << " " << GetPrintDlg()->LastFailure() << " offered " << offered.size() << (offered.empty() ? "" : offered[0]) << " pages " << pages << " " << command;
  EXPECT_EQ(pages, 2);
  EXPECT_NE(command.find("plot prtman"), std::string::npos);
  EXPECT_NE(command.find(" scale 1"), std::string::npos) << command;
  // The box is wider than high, yet portrait was left chosen, so the page command must not turn
  // it.
  EXPECT_EQ(command.find(" rot 90"), std::string::npos) << command;
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(std::filesystem::path(offered[0]).filename(), "BOX.PDF");
  EXPECT_EQ(std::filesystem::path(offered[1]).filename(), "BOX_2.PDF");
  EXPECT_EQ(countpdfpages(folder / "BOX.PDF"), 1);
  EXPECT_EQ(countpdfpages(folder / "BOX_2.PDF"), 1);
  // The page box is in points: 210 mm / 25.4 x 72 is 595.3, and the search text stops after the
  // whole number.
  EXPECT_NE(doctest_helpers::readall(folder / "BOX.PDF").find("MediaBox [0 0 595"), std::string::npos);
  EXPECT_TRUE(service_.jobs.empty());
  // The left 200 mm of the box on the first page, the remaining 190 mm on
  // the second, each from the left margin and centred in height: its edges
  // run 73.5 mm from the paper's top and bottom.
  const QImage left = renderpdf(folder / "BOX.PDF"), right = renderpdf(folder / "BOX_2.PDF");
  // The checks above need no renderer and hold on their own. These pixel checks add where the
  // lines fall, and are left out if either page could not be drawn.
  if (!left.isNull() && !right.isNull()) {
    // 210 mm at 5 pixels a millimetre. This also guards the scale that inkat counts on.
    ASSERT_EQ(left.width(), 1050);
    // The box's left edge starts at the 5 mm margin. Halfway down the paper, at 150 mm, the
    // upright edges are the only lines that can be met, so the same height at 195 mm must be blank
    // on this page: there the box merely continues.
    EXPECT_TRUE(inkat(left, 5, 150)) << "the box's left edge";
    EXPECT_FALSE(inkat(left, 195, 150));
    // 297 less 150 leaves 147 mm, half above and half below, which puts the horizontal edges at
    // 73.5 and 223.5 mm.
    EXPECT_TRUE(inkat(left, 100, 73.5f) && inkat(left, 100, 223.5f)) << "its top and bottom";
    EXPECT_FALSE(inkat(left, 100, 150));
    // The second page carries 390 - 200 = 190 mm from the left margin on, so the right edge lands
    // at 5 + 190 = 195 mm.
    EXPECT_TRUE(inkat(right, 195, 150)) << "the box's right edge";
    EXPECT_FALSE(inkat(right, 5, 150));
    EXPECT_TRUE(inkat(right, 100, 73.5f) && inkat(right, 100, 223.5f));
    // 200 mm lies past the box's end at 195 but still inside the printable area, which ends at
    // 205, so a blank here comes from the design ending and not from clipping.
    EXPECT_FALSE(inkat(right, 200, 73.5f)) << "nothing beyond the box";
    // The box's top and bottom cross the page edges between the pages: they
    // end at the printable area, not in the margins.
    EXPECT_TRUE(inkat(left, 203.5f, 73.5f));
    // The printable area ends at 205 mm and the sampled square covers 207 to 209, so it sees the
    // margin alone. The point at 203.5 covers 202.5 to 204.5, just inside.
    EXPECT_FALSE(inkat(left, 208, 73.5f) || inkat(left, 208, 223.5f)) << "the first page's right margin";
    EXPECT_TRUE(inkat(right, 6.5f, 73.5f));
    // Covers 1 to 3 mm, inside the 5 mm margin, while the point at 6.5 mm covers 5.5 to 7.5. A
    // line that ran on from the first page would show up here.
    EXPECT_FALSE(inkat(right, 2, 73.5f) || inkat(right, 2, 223.5f)) << "the second page's left margin";
  }

  // The same print without a file goes to the server, a job per page.
  const int again = print([&](CPrintDlg& d) {
    d.checkdlgbutton(kFit, 0);
    d.checkdlgbutton(kFull, 1);
    press(d, kFull);
    // The print before this one had print to file checked, and the same dialog object is used
    // again, so the box has to be reset as the dialog opens.
    EXPECT_EQ(d.isdlgbuttonchecked(kToFile), 0u) << "print to file starts off at every opening";
    press(d, qb::kAnswerOk);
  });
  ASSERT_EQ(again, qb::kAnswerOk);
  // One job a page, in place of one job with two pages.
  ASSERT_EQ(service_.jobs.size(), 2u);
  for (const auto& j : service_.jobs) {
    EXPECT_EQ(j.title, "Quorbyx Plot");
    EXPECT_EQ(j.destination, "Test");
  }
}

// A printer of this name is treated as a writer of files: print to file stays off and the page
// command names no output, but a file is asked for at every page. The first half accepts both
// files, the second refuses the second one.
TEST_F(PrintDialog, ThePdfWriterPrinterWritesEachPageToTheFileAskedAndSpoolsNothing) {
  qb::FakePrintService::entry writer;
  writer.name = "acrobat pdfwriter";
  writer.media = qb::printmedia{210, 297, 5, 5, 5, 5};
  service_.entries.push_back(writer);
  // Made the default so that the dialog opens on it without a set-up step.
  service_.defaultname = writer.name;
  const std::filesystem::path folder = doctest_helpers::freshoutputfolder("print-pdfwriter");
  int asked = 0;
  qb::desk::setfiledialoghook([&](const qb::desk::filedialogcall& c) {
    ++asked;
    qb::desk::filedialogresult r;
    r.ok = true;
    const std::string name = std::filesystem::path(c.filename).filename().string();
    // The first page's file is renamed by the user, while the second prompt is answered with
    // whatever it offers. Finding "My Box_2.PDF" below therefore shows that the second name is
    // built from the user's answer and not from the design's name.
    r.paths.push_back((folder / (name == "BOX.PDF" ? "My Box.PDF" : name)).string());
    return r;
  });
  const int answer = print([&](CPrintDlg& d) {
    d.checkdlgbutton(kFit, 0);
    d.checkdlgbutton(kFull, 1);
    press(d, kFull);
    EXPECT_EQ(d.PageCommand(1).find(" OUT "), std::string::npos);
    press(d, qb::kAnswerOk);
  });
  ASSERT_EQ(answer, qb::kAnswerOk) << (boxes_.empty() ? "" : boxes_.back().text);
  EXPECT_EQ(asked, 2) << "print to file is off, yet the writer asks for every page's file";
  EXPECT_EQ(countpdfpages(folder / "My Box.PDF"), 1);
  EXPECT_EQ(countpdfpages(folder / "My Box_2.PDF"), 1);
  EXPECT_TRUE(service_.jobs.empty());

  // Refusing the second page's file stops the print without a word.
  asked = 0;
  qb::desk::setfiledialoghook([&](const qb::desk::filedialogcall& c) {
    qb::desk::filedialogresult r;
    // The prefix increment makes the first prompt the accepted one: asked becomes 1 and the answer
    // is yes, then 2 and the answer is no.
    r.ok = ++asked == 1;
    if (r.ok) r.paths.push_back((folder / std::filesystem::path(c.filename).filename()).string());
    return r;
  });
  bool stayed = false;
  print([&](CPrintDlg& d) {
    d.checkdlgbutton(kFit, 0);
    d.checkdlgbutton(kFull, 1);
    press(d, kFull);
    press(d, qb::kAnswerOk);
    stayed = !d.ended();
    // The dialog is still open after the refused file, so the test ends it itself. This comes
    // after stayed was read, because enddialog would change what ended() says.
    d.enddialog(qb::kAnswerCancel);
  });
  EXPECT_TRUE(stayed);
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(service_.jobs.empty());
}

// The same print through the print server client, to the test's own IPP
// responder: its printer's paper sets the pages, each page one PDF job.
TEST_F(PrintDialog, ThroughThePrintServerEachPageIsOnePdfJob) {
  // The socket gets a name of the test's own in the temporary folder, so that runs side by side do
  // not share a responder.
  const std::string socket = qb::testfakes::ownname(::testing::TempDir(), "ipp-print", ".sock");
  qb::testfakes::IppResponder server(socket);
  ASSERT_TRUE(server.ok());
  // From here on the dialog talks to a real IPP client. The printer name, the paper and the jobs
  // all travel over the socket, where the fixture's fake is called directly.
  std::unique_ptr<qb::PrintService> client = qb::makecupsservice(socket);
  CPrintDlg::SetPrintService(client.get());
  int pages = 0;
  const int answer = print([&](CPrintDlg& d) {
    EXPECT_EQ(d.printerText, "Test");
    d.checkdlgbutton(kFit, 0);
    d.checkdlgbutton(kFull, 1);
    press(d, kFull);
    pages = d.pageCount;
    press(d, qb::kAnswerOk);
  });
  ASSERT_EQ(answer, qb::kAnswerOk) << (boxes_.empty() ? "" : boxes_.back().text);
  EXPECT_EQ(pages, 2);
  const auto jobs = server.jobs();
  ASSERT_EQ(jobs.size(), 2u);
  for (const auto& j : jobs) {
    EXPECT_EQ(j.title, "Quorbyx Plot");
    EXPECT_EQ(j.format, "application/pdf");
    // A lower bound that tells a job with a document from an empty one, without tying the test to
    // the exact size of the PDF.
    EXPECT_GT(j.bytes, 100u);
  }
  // The same client and printer now turn jobs away. The dialog has to tell the failure and stay
  // open, as it does with the fake service.
  server.refusejobs = true;
  bool stayed = false;
  print([&](CPrintDlg& d) {
    press(d, qb::kAnswerOk);
    stayed = !d.ended();
    d.enddialog(qb::kAnswerCancel);
  });
  EXPECT_TRUE(stayed);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back().text, "Windows驱动错误:不能启动打印文档");
  // The client is a local and is destroyed when the test returns, so the dialog is pointed back at
  // the fixture's service first.
  CPrintDlg::SetPrintService(&service_);
}

// A print server of the test's own: cupsd on a socket in a fresh folder, with
// one printer whose backend keeps each job's document as a file there.
class OwnPrintServer {
 public:
  // Builds a complete server tree under the folder, starts cupsd on it and adds the printer. It
  // throws no test failure of its own: an early return leaves ready_ false, and installed() tells
  // a missing program from a server that did not come up.
  explicit OwnPrintServer(const std::filesystem::path& folder) : folder_(folder) {
    namespace fs = std::filesystem;
    // The folders are named because the administration programs often live outside an ordinary
    // user's PATH.
    cupsd_ = QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/usr/local/sbin"});
    lpadmin_ = QStandardPaths::findExecutable("lpadmin", {"/usr/sbin", "/usr/local/sbin"});
    if (cupsd_.isEmpty() || lpadmin_.isEmpty()) return;
    for (const char* d : {"cache", "spool", "state", "ppd", "out", "bin/backend"}) fs::create_directories(folder / d);
    // Run as the superuser, the server hands its work to the user lp, who did not create these
    // folders but has to write into them. Without the wide permissions no document would arrive in
    // "out".
    for (const char* d : {"cache", "spool", "state", "ppd", "out"})
      fs::permissions(folder / d, fs::perms::all, fs::perm_options::replace);
    std::error_code ec;
    // ServerBin points into the test's folder so that the test's backend is the one found. The
    // other helper folders are then linked back to the installed ones, and those an installation
    // lacks are left out.
    for (const char* d : {"daemon", "filter", "cgi-bin", "monitor", "notifier", "driver"})
      if (fs::exists(fs::path("/usr/lib/cups") / d)) fs::create_directory_symlink(fs::path("/usr/lib/cups") / d, folder / "bin" / d, ec);
    const fs::path backend = folder / "bin/backend/keep";
    // Called without arguments, a backend must describe its devices; called for a job, it gets the
    // job number first and the document's file sixth, or the document on its input when there is
    // no sixth. The script takes the target folder from the device address: with
    // "keep:/tmp/x/out", job 1 is written to /tmp/x/out/job-1.pdf.
    std::ofstream(backend) << "#!/bin/sh\n"
                              "if [ $# -eq 0 ]; then echo 'direct keep \"Unknown\" \"Keep\"'; exit 0; fi\n"
                              "dir=${DEVICE_URI#keep:}\n"
                              "if [ -n \"$6\" ]; then cat \"$6\"; else cat; fi > \"$dir/job-$1.pdf\"\n";
    // The scheduler starts the backend as a program, so it has to be executable; the read and
    // execute rights for others let the user the jobs run as start it too.
    fs::permissions(backend, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec, fs::perm_options::replace);
    socket_ = (folder / "cups.sock").string();
    // Listening on a socket file alone keeps the server off the network ports, so it cannot clash
    // with one already running on the machine. The policy asks for no login, since lpadmin has to
    // work here without a password.
    std::ofstream(folder / "cupsd.conf") << "Listen " << socket_ << "\nLogLevel warn\nDefaultAuthType None\n"
                                            "<Policy default>\n<Limit All>\nOrder allow,deny\nAllow all\n"
                                            "</Limit>\n</Policy>\n";
    // Moves the server's folders, spool and error log into the test's folder, so nothing is read
    // from or written to the system's own queue. The error log is what the test prints when the
    // server fails.
    std::ofstream files(folder / "cups-files.conf");
    files << "ServerRoot " << folder.string() << "\nServerBin " << (folder / "bin").string() << "\nCacheDir "
          << (folder / "cache").string() << "\nRequestRoot " << (folder / "spool").string() << "\nTempDir "
          << (folder / "spool").string() << "\nStateDir " << (folder / "state").string() << "\nErrorLog "
          << (folder / "error_log").string() << "\nAccessLog /dev/null\nPageLog /dev/null\n";
    // The server will not run its jobs as the superuser.
    if (::geteuid() == 0) files << "User lp\nGroup lp\n";
    // Closed by hand because the stream is a named object: its text must be on disk before cupsd
    // reads the file. The two streams above are temporaries, which flush and close at the end of
    // their own statements.
    files.close();
    // With -f the server stays in the foreground, so server_ is the daemon itself and the
    // destructor can stop it through the process object.
    server_.start(cupsd_, {"-f", "-c", QString::fromStdString((folder / "cupsd.conf").string()), "-s",
                           QString::fromStdString((folder / "cups-files.conf").string())});
    if (!server_.waitForStarted()) return;
    // Ready once it takes the printer.
    for (int tries = 0; tries < 100 && !ready_; ++tries) {
      QProcess admin;
      // "raw" sends the document on without filtering, so the file the backend keeps is the PDF as
      // the dialog wrote it. The -E after the printer's name enables the queue and lets it accept
      // jobs.
      admin.start(lpadmin_, {"-h", QString::fromStdString(socket_), "-p", "Keep", "-E", "-v",
                             QString::fromStdString("keep:" + (folder / "out").string()), "-m", "raw"});
      ready_ = admin.waitForFinished() && admin.exitCode() == 0;
      // The socket appears some time after the process has started, so early attempts may fail. A
      // hundred pauses of 100 ms give the server at least ten seconds before ready_ is left false.
      if (!ready_) QThread::msleep(100);
    }
    if (ready_) {
      // The print dialog opens on the server's default printer, so adding the printer is not
      // enough; ready_ holds only if this second call succeeds as well.
      QProcess admin;
      admin.start(lpadmin_, {"-h", QString::fromStdString(socket_), "-d", "Keep"});
      ready_ = admin.waitForFinished() && admin.exitCode() == 0;
    }
  }
  // Asks the server to end and uses force if it does not within the wait, so that no daemon
  // outlives the test.
  ~OwnPrintServer() {
    if (server_.state() != QProcess::NotRunning) {
      server_.terminate();
      if (!server_.waitForFinished()) server_.kill();
    }
  }
  bool installed() const { return !cupsd_.isEmpty() && !lpadmin_.isEmpty(); }
  bool ready() const { return ready_; }
  const std::string& socket() const { return socket_; }
  // The documents the printer was given, once the server has passed them on.
  std::vector<std::string> documents(size_t expected) const {
    // Polls the output folder, because the server passes jobs on in its own time after the print
    // has returned. After 200 pauses of 100 ms it gives up and returns what is there, which lets
    // the caller's count check report the shortfall.
    std::vector<std::string> out;
    for (int tries = 0; tries < 200; ++tries) {
      // Started afresh at every try; otherwise a document seen twice would be counted twice.
      out.clear();
      for (const auto& e : std::filesystem::directory_iterator(folder_ / "out"))
        out.push_back(doctest_helpers::readall(e.path()));
      // The shell creates the file before the first byte is in it, so an existing but empty file
      // means that the job is still under way.
      if (out.size() >= expected && std::all_of(out.begin(), out.end(), [](const std::string& d) { return !d.empty(); }))
        break;
      QThread::msleep(100);
    }
    return out;
  }

 private:
  std::filesystem::path folder_;
  QString cupsd_, lpadmin_;
  std::string socket_;
  QProcess server_;
  bool ready_ = false;
};

// The job of the print dialog reaches a printer of a real print server; the
// PDF file is offered after it.
TEST_F(PrintDialog, APrintReachesThePrinterOfAPrintServer) {
  // The process number keeps parallel runs apart. A folder left by an earlier process of the same
  // number is cleared first, so old jobs cannot be counted as new.
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) /
                                       ("quorbyx-cups-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  OwnPrintServer server(folder);
  if (!server.installed()) {
    // On a build machine that sets CI the missing programs are an error, so the test cannot be
    // skipped there unnoticed; elsewhere it is skipped.
    if (qgetenv("CI") == "true") FAIL() << "cupsd and lpadmin (cups) are missing";
    GTEST_SKIP() << "cupsd and lpadmin (cups) are missing";
  }
  ASSERT_TRUE(server.ready()) << doctest_helpers::readall(folder / "error_log");
  std::unique_ptr<qb::PrintService> client = qb::makecupsservice(server.socket());
  CPrintDlg::SetPrintService(client.get());
  std::vector<std::string> printers;
  std::string printer;
  // Handles both dialogs in one hook: pressing 1139 in the print dialog opens the set-up while the
  // outer call is still running, so the hook is entered again with template 1539 before press
  // returns.
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    if (d.templateid() == 1539) {
      auto& s = static_cast<CPrintSetupDlg&>(d);
      for (const auto& p : s.Printers()) printers.push_back(p.name);
      for (int k = 0; k < static_cast<int>(s.Papers().size()); ++k)
        if (s.Papers()[static_cast<size_t>(k)].name == "A4")
          static_cast<qb::desk::ComboBox*>(d.getdlgitem(1137))->setcursel(k);
      d.onok();
      return d.result();
    }
    if (d.templateid() != 9) return qb::kAnswerCancel;
    // Read before the set-up is opened, so it proves that the dialog found the server's default
    // printer by itself.
    printer = static_cast<CPrintDlg&>(d).printerText;
    press(static_cast<CPrintDlg&>(d), 1139);
    press(static_cast<CPrintDlg&>(d), qb::kAnswerOk);
    return d.ended() ? d.result() : qb::kAnswerCancel;
  });
  view_.oncmdmsg(57607, 0, nullptr);
  // Put back as soon as the print is over, because client is destroyed at the end of this test and
  // the dialog must not keep its address.
  CPrintDlg::SetPrintService(&service_);
  EXPECT_EQ(printer, "Keep");
  EXPECT_EQ(printers, (std::vector<std::string>{"Keep", qb::print::pdffiledestination()}));
  EXPECT_TRUE(boxes_.empty()) << boxes_.front().text;
  const std::vector<std::string> documents = server.documents(1);
  ASSERT_EQ(documents.size(), 1u) << doctest_helpers::readall(folder / "error_log");
  // A search from the end that may start no later than position 0 finds the text only at the very
  // beginning, so this says that the document starts as a PDF.
  EXPECT_EQ(documents[0].rfind("%PDF-", 0), 0u);
  EXPECT_NE(documents[0].find("MediaBox [0 0 595"), std::string::npos) << "on the A4 chosen";
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

TEST_F(PrintDialog, APrintStartsWithTheCurrentPlottingStyleWhenTheCoreHasItsPenMap) {
  // Builds a list of two styles, Pens then Wide, and puts it in place of the core's own list for
  // the length of the test. The view is set to Wide and the style table's current style is varied,
  // so it can be seen which of the two the print takes.
  zplotstyle* pens = nullptr;
  zplotstyle* wide = nullptr;
  newstyle(&pens);
  newstyle(&wide);
  std::strcpy(pens->name, "Pens");
  std::strcpy(wide->name, "Wide");
  pens->next = wide;
  zplotstyle* const saved = gwork->plotstylelist;
  gwork->plotstylelist = pens;
  isetplotstylebyname(view_.GetZDoc(), view_.GetZView(), "Wide");
  // Sets the current style, opens the print and returns the style the dialog chose. It also checks
  // on the way that the page command carries the same name in quotes.
  auto opening = [&](const char* current) {
    GetPlottingStyleTable()->SetCurrentStyle(current);
    std::string name, command;
    print([&](CPrintDlg& d) {
      name = d.settings.plotStyleName;
      command = d.PageCommand(1);
      d.enddialog(qb::kAnswerCancel);
    });
    EXPECT_NE(command.find(" sty \"" + name + "\""), std::string::npos) << command;
    return name;
  };
  EXPECT_EQ(opening("Pens"), "Pens");
  // The quoted name reaches the plot's style keyword whole, in its case.
  for (const auto& [style, fails] : {std::pair{"Pens", 0}, std::pair{"Wide", 0}, std::pair{"Nosuch", 1}}) {
    // Runs the style keyword through the core itself: the two styles in the list must be accepted
    // and "Nosuch" refused. That shows the quoted name is really looked up rather than skipped
    // over.
    int failed = -1;
    view_.RunCommand(std::string("plot sty ") + qb::print::commandword(style) + " win 0 0 10 10", &failed);
    EXPECT_EQ(failed, fails) << style;
  }
  EXPECT_EQ(opening("No Such Style"), "Wide") << "a style the core cannot plot gives way to the view's";
  EXPECT_EQ(opening(""), "Wide");
  isetplotstylebyname(view_.GetZDoc(), view_.GetZView(), "");
  // The view still points at one of the test's styles. The pointer has to be cleared before the
  // styles are freed, or the next drawing would read freed memory.
  view_.GetZView()->plot.options.style = nullptr;
  gwork->plotstylelist = saved;
  // The two styles are taken apart first, so that each freestyle call is given one that leads to
  // no other.
  wide->next = nullptr;
  freestyle(&wide);
  pens->next = nullptr;
  freestyle(&pens);
  ResetPlottingStyleTable();
}

// The page command names the display the view adds to its selection, and
// the page still prints with those words in it.
TEST_F(PrintDialog, ThePageCommandNamesTheDisplayTheViewAdds) {
  // A reference, so the assignments below change the view itself; kept is a copy taken before,
  // which puts the display back at the end.
  zplotoptions& shown = view_.GetZView()->plot.options;
  const zplotoptions kept = shown;
  struct {
    uint8_t bridges, arrows, counter;
    const char* words;
  } cases[] = {
      {0, 0, 0, ""}, {1, 0, 0, " BRI"}, {0, 1, 0, " DN"}, {0, 0, 1, " COUNTER"}, {1, 1, 1, " BRI DN COUNTER"},
  };
  // The view's selection text before any display is turned on. The words of each case must follow
  // this text directly.
  char base[kFilterTextSize] = {};
  itextseldata(view_.GetZDoc(), view_.GetZView(), nullptr, base);
  for (const auto& c : cases) {
    shown.allbridges = c.bridges;
    shown.arrows = c.arrows;
    shown.counteroutline = c.counter;
    std::string command;
    const size_t jobs = service_.jobs.size();
    const int answer = print([&](CPrintDlg& d) {
      command = d.PageCommand(1);
      press(d, qb::kAnswerOk);
    });
    // Position 0 with a limit of 0 means that the command begins with this text. The space after
    // the words makes the first case meaningful too: with nothing shown, no extra word may stand
    // there.
    EXPECT_EQ(command.rfind("plot prtman " + std::string(base) + c.words + " ", 0), 0u) << command;
    // The page printed, and the words were read as the display's.
    EXPECT_EQ(answer, qb::kAnswerOk) << command << " / " << std::string(gwork->messagecode, 6);
    EXPECT_EQ(service_.jobs.size(), jobs + 1);
  }
  shown = kept;
  clearmsg();
}

// The words the view adds turn its display on in what the page draws: the
// preview's page command, run into its copy of the view, draws with the
// view's bridges, arrows and counter outlines, and without them when the
// view shows none.
TEST_F(PrintDialog, ThePreviewOfAPageShowsTheDisplayOfTheView) {
  zplotoptions& shown = view_.GetZView()->plot.options;
  const zplotoptions kept = shown;
  for (const uint8_t on : {1, 0}) {
    shown.allbridges = on;
    shown.arrows = on;
    shown.counteroutline = on;
    // The page's plot draws with a block of its own (the upright texts of
    // the view are not carried), so this shows the plot ran.
    shown.upright = 1;
    // Filled with 9, a value the checks never expect, so a preview that did not reach the copy
    // below fails instead of passing on leftover zeros.
    zplotoptions drawn{};
    drawn.allbridges = drawn.arrows = drawn.counteroutline = 9;
    qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
      if (d.templateid() == 188) {
        CPreviewPlot& plot = static_cast<CPreviewDlg&>(d).Plot();
        // The order matters: choosing the page sets what is to be drawn, the message pump and the
        // grab let the window paint, and painting runs the page's plot. The options are copied
        // only after that.
        static_cast<CPreviewDlg&>(d).ChooseEntry(0);
        qb::desk::pumpmessages();
        plot.widget()->grab();
        drawn = plot.GetZView()->plot.options;
        return qb::kAnswerCancel;
      }
      press(static_cast<CPrintDlg&>(d), 1188);
      return qb::kAnswerCancel;
    });
    view_.oncmdmsg(57607, 0, nullptr);
    EXPECT_EQ(drawn.allbridges, on);
    EXPECT_EQ(drawn.arrows, on);
    EXPECT_EQ(drawn.counteroutline, on);
    EXPECT_EQ(drawn.decorations, on);
    EXPECT_EQ(drawn.upright, 0);
  }
  shown = kept;
  clearmsg();
}

// What the view shows is printed: its direction arrows make the printed
// page hold more than the same page without them.
TEST_F(PrintDialog, APrintDrawsTheDirectionArrowsTheViewShows) {
  zplotoptions& shown = view_.GetZView()->plot.options;
  const zplotoptions kept = shown;
  // Indexed by the arrows' setting: bytes[0] is the job's size without arrows, bytes[1] with them.
  size_t bytes[2] = {};
  for (const uint8_t on : {0, 1}) {
    shown.arrows = on;
    const size_t jobs = service_.jobs.size();
    const int answer = print([&](CPrintDlg& d) { press(d, qb::kAnswerOk); });
    ASSERT_EQ(answer, qb::kAnswerOk);
    ASSERT_EQ(service_.jobs.size(), jobs + 1);
    bytes[on] = service_.jobs.back().bytes;
  }
  // The few bytes of margin keep small differences between two otherwise equal PDFs from passing
  // as drawn arrows.
  EXPECT_GT(bytes[1], bytes[0] + 20) << bytes[0];
  shown = kept;
  clearmsg();
}

// A view whose filter holds a window (a windowed plot typed in the view)
// still prints: each page's own window takes its place, and the view keeps
// its window.
TEST_F(PrintDialog, APageWindowTakesThePlaceOfTheViewsWindow) {
  int failed = -1;
  // Typing a windowed plot leaves the window in the view's filter, which is the starting state
  // this test needs. The check on viewtext() below makes sure that it really is there before
  // printing.
  view_.RunCommand("plot win 0,0,390,150", &failed);
  ASSERT_EQ(failed, 0);
  auto viewtext = [&] {
    char text[kFilterTextSize] = {};
    itextseldata(view_.GetZDoc(), view_.GetZView(), nullptr, text);
    return std::string(text);
  };
  ASSERT_NE(viewtext().find("WIN"), std::string::npos) << viewtext();
  std::string command;
  const size_t jobs = service_.jobs.size();
  const int answer = print([&](CPrintDlg& d) {
    command = d.PageCommand(1);
    press(d, qb::kAnswerOk);
  });
  EXPECT_EQ(answer, qb::kAnswerOk) << command << " / " << std::string(gwork->messagecode, 6);
  EXPECT_EQ(service_.jobs.size(), jobs + 1);
  // The search tells upper from lower case: the view's filter text spells its window "WIN", the
  // page command spells its own "win". So the first must be missing and the second present.
  EXPECT_EQ(command.find("WIN"), std::string::npos) << command;
  EXPECT_NE(command.find(" win "), std::string::npos) << command;
  EXPECT_NE(viewtext().find("WIN"), std::string::npos) << "the view keeps its window";
  EXPECT_NE(view_.GetSelectionDataText().find("WIN"), std::string::npos);
  clearmsg();
}

// The new section is entered as it is made, so the view stands in ":A" when the print starts. The
// position is read three times, before, during and after, to show that the print moves to the top
// and goes back, here after a cancel.
TEST_F(PrintDialog, APrintFromASectionPlotsFromTheTopAndReturnsToTheSection) {
  int failed = -1;
  view_.RunCommand("NEW A", &failed);
  ASSERT_EQ(failed, 0);
  // Asks the core to evaluate its section variable in this view, so the test sees the position the
  // core works with and not one kept by the window.
  auto section = [&] {
    char text[4097] = {};
    ievaltext(view_.GetZDoc(), view_.GetZView(), "#sec$", text);
    return std::string(text);
  };
  ASSERT_EQ(section(), ":A");
  std::string during;
  print([&](CPrintDlg& d) {
    during = section();
    press(d, qb::kAnswerCancel);
  });
  EXPECT_EQ(during, ":") << "the plot starts from the top section";
  EXPECT_EQ(section(), ":A");
  EXPECT_TRUE(boxes_.empty()) << boxes_.front().text;
  view_.RunCommand("old :", &failed);
}

// Two prints at full size. The first looks at how the end of the range follows the part being
// printed, then prints page 2 alone; the second turns the range round. The box has two pages,
// which is why 2 is the end expected at first.
TEST_F(PrintDialog, ThePageRangePrintsItsPagesAndOnlyTheWholeWorkspaceSetsItsEnd) {
  auto fullsize = [](CPrintDlg& d) {
    d.checkdlgbutton(kFit, 0);
    d.checkdlgbutton(kFull, 1);
    press(d, kFull);
  };
  std::string to, zoomedto;
  bool enabled = false;
  int answer = print([&](CPrintDlg& d) {
    fullsize(d);
    to = d.getdlgitemtext(1143);
    d.checkdlgbutton(1146, 0);
    d.checkdlgbutton(1038, 1);
    // An area of 1000 mm across would take five columns of 200 mm, so an end that followed the
    // zoomed view could not still read 2.
    d.viewExtents = {0, 1000, 1000, 0};
    press(d, 1038);
    zoomedto = d.getdlgitemtext(1143);
    d.checkdlgbutton(1038, 0);
    d.checkdlgbutton(1146, 1);
    press(d, 1146);
    // Leaves "all pages" for the range. Sending the command of 1039 is what enables the fields,
    // which is read before the numbers are typed in.
    d.checkdlgbutton(2050, 0);
    d.checkdlgbutton(1039, 1);
    press(d, 1039);
    enabled = d.getdlgitem(1142)->isenabled();
    d.setdlgitemtext(1142, "2");
    d.setdlgitemtext(1143, "2");
    press(d, qb::kAnswerOk);
  });
  EXPECT_EQ(to, "2");
  EXPECT_EQ(zoomedto, "2") << "the zoomed view keeps the range's end";
  EXPECT_TRUE(enabled);
  ASSERT_EQ(answer, qb::kAnswerOk);
  EXPECT_EQ(service_.jobs.size(), 1u) << "page 2 only";

  // A range that starts after its end prints nothing and counts as done.
  service_.jobs.clear();
  answer = print([&](CPrintDlg& d) {
    fullsize(d);
    d.checkdlgbutton(2050, 0);
    d.checkdlgbutton(1039, 1);
    press(d, 1039);
    // From 2 to 1 holds no page. The answer is still OK with no message, unlike the count of
    // copies of 0, which is refused.
    d.setdlgitemtext(1142, "2");
    d.setdlgitemtext(1143, "1");
    press(d, qb::kAnswerOk);
  });
  EXPECT_EQ(answer, qb::kAnswerOk);
  EXPECT_TRUE(service_.jobs.empty());
  EXPECT_TRUE(boxes_.empty());
}

// A scale typed as an expression has to choose the "given scale" option by itself, recompute the
// pages and rewrite the field. At 1/2 the box is 390 x 0.5 = 195 mm by 150 x 0.5 = 75 mm, which
// fits within 200 mm and so takes a single page.
TEST_F(PrintDialog, ATypedScaleChoosesTheGivenScale) {
  int pages = 0, choice = -1;
  std::string size;
  print([&](CPrintDlg& d) {
    // An expression of the document, as the value edit reports it taken.
    d.setdlgitemtext(1144, "1/2");
    // Setting the text alone is not the end of typing; this message is how the value edit says
    // that its expression was taken, and the dialog reacts to it.
    d.windowproc(WM_VALUEEDIT_CHANGED, 1144, 0);
    EXPECT_FLOAT_EQ(d.scale, 0.5f);
    EXPECT_EQ(d.getdlgitemtext(1144), "0.50") << "shown with two places";
    pages = d.pageCount;
    choice = d.scaleChoice;
    size = d.getdlgitemtext(1165);
    d.checkdlgbutton(1150, 0);
    d.checkdlgbutton(1151, 1);
    press(d, 1151);
    // The fake printer's paper is upright, so landscape is reached by turning the drawing a
    // quarter, which shows in the page command.
    EXPECT_NE(d.PageCommand(1).find(" rot 90"), std::string::npos) << "landscape on a portrait printer";
    d.enddialog(qb::kAnswerCancel);
  });
  EXPECT_EQ(choice, 2);
  EXPECT_EQ(pages, 1) << "195 mm across fits the A4 page";
  EXPECT_EQ(size, "195.0 x 75.0");
}

TEST_F(PrintDialog, ARefusedJobSaysSoAndTheDialogStays) {
  service_.refusejobs = true;
  bool stayed = false;
  print([&](CPrintDlg& d) {
    press(d, qb::kAnswerOk);
    // Whether the dialog is still open is read before enddialog closes it; afterwards ended()
    // would say nothing about the refusal.
    stayed = !d.ended();
    d.enddialog(qb::kAnswerCancel);
  });
  EXPECT_TRUE(stayed);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Windows驱动错误:不能启动打印文档");
  // The dialog keeps the code of the failure after the print, so it can be read from outside once
  // the window is gone.
  EXPECT_EQ(GetPrintDlg()->LastFailure(), 1728);
}

TEST_F(PrintDialog, ACountOfZeroIsRefusedAndTheDialogStays) {
  bool stayed = false;
  print([&](CPrintDlg& d) {
    // Nothing is printed for a count of 0: the check comes before the first job, and the dialog
    // stays so that the number can be corrected.
    d.setdlgitemtext(kCopies, "0");
    press(d, qb::kAnswerOk);
    stayed = !d.ended();
    press(d, qb::kAnswerCancel);
  });
  EXPECT_TRUE(stayed);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Please enter a number bigger than 0");
  EXPECT_EQ(boxes_[0].caption, "Error");
  EXPECT_TRUE(service_.jobs.empty());
}

TEST_F(PrintDialog, WithoutADefaultPrinterTheSetUpIsOfferedAndCancellingCloses) {
  // The server has a printer but names none the default.
  service_.defaultname.clear();
  int setups = 0;
  // Stands in for the set-up dialog. Returning false is the user's cancel, and the print dialog
  // then ends before it was ever usable.
  CPrintDlg::SetPrinterSetup([&](const std::vector<qb::printdestination>&, std::string*) {
    ++setups;
    return false;
  });
  bool ran = false;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    // ran turns true only if a dialog that has not ended reaches the hook. A dialog already closed
    // by the cancelled set-up leaves it false.
    ran = !d.ended();
    return qb::kAnswerOk;
  });
  view_.oncmdmsg(57607, 0, nullptr);
  EXPECT_EQ(setups, 1);
  EXPECT_FALSE(ran) << "the dialog ended before it was shown";
  // The answer is read from the dialog object because the hook's own OK would otherwise hide what
  // the dialog had decided.
  EXPECT_EQ(GetPrintDlg()->result(), qb::kAnswerCancel);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_[0].text, "默认的打印机未能被找到.请选择一个打印机.");
}

TEST_F(PrintDialog, ThePrinterSetUpTakesTheChosenPrinterOrSaysItCannotBeRead) {
  qb::FakePrintService::entry wide;
  wide.name = "Wide";
  // The first margin is 0, a printer that prints up to the left edge. It leads to the half
  // millimetre checked below, while the other three margins are ordinary.
  wide.media = qb::printmedia{420, 297, 0, 5, 5, 5};
  service_.entries.push_back(wide);
  std::string next = "Wide";
  std::vector<std::string> offered;
  // The list grows over both calls and is not cleared between them, so the expected names appear
  // twice. The hook answers with the value of next at the time of the call, which is how the
  // second press gets another printer.
  CPrintDlg::SetPrinterSetup([&](const std::vector<qb::printdestination>& dests, std::string* chosen) {
    for (const auto& d : dests) offered.push_back(d.name);
    *chosen = next;
    return true;
  });
  std::string first, second;
  float left = 0;
  print([&](CPrintDlg& d) {
    press(d, 1139);
    first = d.printerText;
    left = d.settings.margins.left;
    // The print service has no entry of this name, so its paper cannot be read. The dialog must
    // report that and keep "Wide" with its settings.
    next = "Nope";
    press(d, 1139);
    second = d.printerText;
    d.enddialog(qb::kAnswerCancel);
  });
  const std::string pdf = qb::print::pdffiledestination();
  EXPECT_EQ(offered, (std::vector<std::string>{"Test", "Wide", pdf, "Test", "Wide", pdf}))
      << "the PDF file after the server's printers";
  EXPECT_EQ(first, "Wide");
  EXPECT_FLOAT_EQ(left, 0.5f) << "a printer that prints to the edge keeps half a millimetre";
  EXPECT_EQ(second, "Wide") << "an unreadable printer leaves the one before";
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "不能读系统打印机信息");
}

// The set-up dialog itself: the server's printers then the PDF file, the
// papers of the printer chosen, and the paper and orientation it keeps for
// the print and the next session.
TEST_F(PrintDialog, ThePrintSetUpChoosesPrinterPaperAndOrientationForThePrint) {
  // Two set-ups and a print in a row, then a save and a reload. The first set-up changes the
  // printer twice, to see the paper list follow, and settles on the PDF file with A3 landscape;
  // what comes after checks that this choice is the one used and shown.
  qb::FakePrintService::entry wide;
  wide.name = "Wide";
  // A sheet lying on its side, 420 x 297. A3 is 297 x 420, so the sheet matches no named paper and
  // its entry comes first with an empty name.
  wide.media = qb::printmedia{420, 297, 4, 4, 4, 4};
  service_.entries.push_back(wide);
  std::vector<std::string> printers, widepapers;
  std::string shownprinter, shownpaper;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    if (d.templateid() != 1539) return qb::kAnswerCancel;
    auto& s = static_cast<CPrintSetupDlg&>(d);
    auto* names = static_cast<qb::desk::ComboBox*>(d.getdlgitem(1139));
    auto* papers = static_cast<qb::desk::ComboBox*>(d.getdlgitem(1137));
    for (int k = 0; k < names->getcount(); ++k) printers.push_back(names->getlbtext(k));
    shownprinter = names->getlbtext(names->getcursel());
    shownpaper = papers->getlbtext(papers->getcursel());
    // Choosing the wide printer lists its own paper first.
    names->setcursel(1);
    // The low half of the word is the control's id and the high half the notification. Moving the
    // selection from code is followed by this message here, as a user's choice in the list would
    // send it, so that the dialog loads the papers of the new printer.
    d.windowproc(qb::kMsgCommand, 1139 | (static_cast<uintptr_t>(qb::kNotifyComboSelChange) << 16), 0);
    for (const auto& p : s.Papers()) widepapers.push_back(p.name);
    // Then the PDF file on A3, landscape.
    names->setcursel(2);
    // Entry 2 is the PDF file, after "Test" and "Wide". The papers have to be read after this
    // message, since A3 is looked for in the list belonging to the new printer.
    d.windowproc(qb::kMsgCommand, 1139 | (static_cast<uintptr_t>(qb::kNotifyComboSelChange) << 16), 0);
    for (int k = 0; k < static_cast<int>(s.Papers().size()); ++k)
      if (s.Papers()[static_cast<size_t>(k)].name == "A3") papers->setcursel(k);
    d.checkdlgbutton(1056, 0);
    d.checkdlgbutton(1057, 1);
    d.onok();
    return d.result();
  });
  GetPrintDlg()->PrintSetup();
  const std::string pdf = qb::print::pdffiledestination();
  EXPECT_EQ(printers, (std::vector<std::string>{"Test", "Wide", pdf}));
  EXPECT_EQ(shownprinter, "Test");
  EXPECT_EQ(shownpaper, "A4 (210 x 297 毫米)");
  ASSERT_FALSE(widepapers.empty());
  EXPECT_EQ(widepapers.front(), "") << "420 x 297 is none of the usual sheets the right way up";
  EXPECT_EQ(GetPrintDlg()->settings.printerName, pdf);
  // The paper keeps its upright size, 297 x 420, although landscape was chosen: the orientation is
  // held apart and reaches the page as a quarter turn.
  EXPECT_FLOAT_EQ(GetPrintDlg()->settings.paperSize.y, 420);
  EXPECT_FLOAT_EQ(GetPrintDlg()->settings.margins.left, 5);

  std::string printer, command;
  int landscape = -1;
  print([&](CPrintDlg& d) {
    printer = d.printerText;
    landscape = static_cast<int>(d.isdlgbuttonchecked(1151));
    command = d.PageCommand(1);
    d.enddialog(qb::kAnswerCancel);
  });
  EXPECT_EQ(printer, pdf);
  EXPECT_EQ(landscape, 1);
  EXPECT_NE(command.find(" rot 90"), std::string::npos) << command;
  // Only looks and cancels, so the second set-up shows what the first one stored without storing
  // anything itself.
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto* names = static_cast<qb::desk::ComboBox*>(d.getdlgitem(1139));
    auto* papers = static_cast<qb::desk::ComboBox*>(d.getdlgitem(1137));
    shownprinter = names->getlbtext(names->getcursel());
    shownpaper = papers->getlbtext(papers->getcursel());
    return qb::kAnswerCancel;
  });
  // The next set-up opens on what the last one chose.
  GetPrintDlg()->PrintSetup();
  EXPECT_EQ(shownprinter, pdf);
  EXPECT_EQ(shownpaper, "A3 (297 x 420 毫米)");
  EXPECT_TRUE(boxes_.empty()) << boxes_.front().text;

  // The orientation is kept for the next session with the printer.
  ASSERT_TRUE(GetPrintDlg()->SerializeSettings(true));
  // The dialog object is dropped between writing and reading; otherwise the values would still be
  // in memory and the check would prove nothing about the stored ones.
  ReleasePrintDlg();
  ASSERT_TRUE(GetPrintDlg()->SerializeSettings(false));
  EXPECT_EQ(GetPrintDlg()->orientation, 1);
  EXPECT_EQ(GetPrintDlg()->settings.printerName, pdf);
}

// The command box opens from within the print dialog, so the hook runs a second time inside press.
// It reads the command shown, types another verb and confirms, and the print dialog must have
// taken the verb over by the time press returns.
TEST_F(PrintDialog, TheCommandBoxChangesTheVerb) {
  std::string shown, verb;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    if (d.templateid() == 143) {
      shown = d.getdlgitemtext(1019);
      d.setdlgitemtext(1023, "plot prtman2");
      d.onok();
      return qb::kAnswerOk;
    }
    auto& dlg = static_cast<CPrintDlg&>(d);
    press(dlg, kCommandButton);
    verb = dlg.plotVerb;
    return qb::kAnswerCancel;
  });
  view_.oncmdmsg(57607, 0, nullptr);
  EXPECT_EQ(shown.rfind("plot prtman ", 0), 0u) << shown;
  EXPECT_EQ(verb, "plot prtman2");
}

TEST_F(PrintDialog, TheSettingsOfOneSessionAreReadAtTheNext) {
  // Removes what an earlier run or test stored, so that the values read back can come only from
  // this test.
  qb::regDeleteKey(qb::RegRoot::CurrentUser, qb::print::kPrintSettingsKey);
  print([&](CPrintDlg& d) {
    // Changed inside the open dialog and followed by a cancel: the settings belong to the dialog
    // object and stay in it, and SerializeSettings(true) then writes them.
    d.settings.vJustification = 2;
    d.settings.plotStyleName = "My Style";
    d.enddialog(qb::kAnswerCancel);
  });
  ASSERT_TRUE(GetPrintDlg()->SerializeSettings(true));
  ReleasePrintDlg();
  CPrintDlg* next = GetPrintDlg();
  // A new dialog starts without a printer. This is checked before reading, so the name found
  // afterwards must come from the stored settings.
  EXPECT_TRUE(next->settings.printerName.empty());
  ASSERT_TRUE(next->SerializeSettings(false));
  EXPECT_EQ(next->settings.printerName, "Test");
  EXPECT_FLOAT_EQ(next->settings.paperSize.x, 210);
  EXPECT_FLOAT_EQ(next->settings.margins.left, 5);
  EXPECT_EQ(next->settings.vJustification, 2);
  EXPECT_EQ(next->settings.plotStyleName, "My Style");

  // A kept printer that is gone gives way to the default.
  next->settings.printerName = "Gone";
  next->SerializeSettings(true);
  ReleasePrintDlg();
  GetPrintDlg()->SerializeSettings(false);
  std::string shown;
  print([&](CPrintDlg& d) {
    shown = d.printerText;
    d.enddialog(qb::kAnswerCancel);
  });
  EXPECT_EQ(shown, "Test");
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace

namespace {

// Opens the paper page from within the print dialog and confirms it with changed values. The
// position and the side are taken over; the width is not, because the paper of a system printer is
// shown for reading only.
TEST_F(PrintDialog, ThePaperSettingsShowDocumentUnitsAndTheSystemPrintersPaperReadOnly) {
  std::string width, side, position;
  bool readonly = false;
  int justification = -1, sideup = -1;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    if (d.templateid() == 7) {
      width = d.getdlgitemtext(3513);
      readonly = static_cast<qb::desk::Edit*>(d.getdlgitem(3513))->widget()->property("readOnly").toBool();
      auto* sides = static_cast<qb::desk::ComboBox*>(d.getdlgitem(3522));
      side = sides->getlbtext(sides->getcursel());
      auto* pos = static_cast<qb::desk::ComboBox*>(d.getdlgitem(2122));
      position = pos->getlbtext(pos->getcursel());
      // Entry 8 of the nine positions is stored as 2 across and 0 up or down, which the sum of
      // tens and units below packs into 20. The centre, where the page opened, would give 11.
      pos->setcursel(8);
      sides->setcursel(2);
      // Written into the field from code, past its read-only state, to show that the page does not
      // store the width even if the field holds another number.
      d.setdlgitemtext(3513, "999");
      d.onok();
      return qb::kAnswerOk;
    }
    auto& dlg = static_cast<CPrintDlg&>(d);
    // 7 is no valid side, so the page has to open on "默认边" instead of on an empty choice.
    dlg.settings.sideUp = 7;
    dlg.windowproc(qb::kMsgCommand, 1138, 0);
    justification = dlg.settings.hJustification * 10 + dlg.settings.vJustification;
    sideup = dlg.settings.sideUp;
    EXPECT_FLOAT_EQ(dlg.settings.paperSize.x, 210) << "the printer's paper is not typed over";
    return qb::kAnswerCancel;
  });
  view_.oncmdmsg(57607, 0, nullptr);
  EXPECT_EQ(width, "210");
  EXPECT_TRUE(readonly);
  EXPECT_EQ(side, "默认边");
  EXPECT_EQ(position, "中心");
  EXPECT_EQ(justification, 20);
  EXPECT_EQ(sideup, 0);
}

// The lengths and stretches are value edits of the printed view: an
// expression is taken at its value; one that does not evaluate is shown
// and keeps the page open with nothing taken.
TEST_F(PrintDialog, ThePaperSettingsTakeExpressionsAndRefuseWhatDoesNotEvaluate) {
  qb::print::printsettings s;
  s.paperSize = {210, 297};
  s.hStretch = s.vStretch = 1;
  CPrintPaperPage page;
  // The page is used without a print dialog around it. The factor 1 keeps the lengths in
  // millimetres, false leaves the paper open to editing, and the view is passed so that
  // expressions can be evaluated.
  page.LoadFromPrintDlg(1, false, s, 0, &view_);
  bool closedonbad = true;
  size_t boxesonbad = 0;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    // 100+20 gives a width of 120 and 1/2 a stretch of 0.5, while "2*(" cannot be evaluated. The
    // first OK therefore fails on one field although two others are good.
    d.setdlgitemtext(3513, "100+20");
    d.setdlgitemtext(3519, "1/2");
    d.setdlgitemtext(3514, "2*(");
    const size_t before = boxes_.size();
    d.onok();
    // Read right after the refused OK, before the field is corrected, because the second OK
    // changes the result.
    closedonbad = d.result() == qb::kAnswerOk;
    boxesonbad = boxes_.size() - before;
    d.setdlgitemtext(3514, "300");
    d.onok();
    return qb::kAnswerOk;
  });
  ASSERT_EQ(page.domodal(nullptr), qb::kAnswerOk);
  EXPECT_FALSE(closedonbad);
  EXPECT_EQ(boxesonbad, 1u);
  EXPECT_FLOAT_EQ(page.pageWidth, 120);
  EXPECT_FLOAT_EQ(page.pageHeight, 300);
  EXPECT_FLOAT_EQ(page.hStretch, 0.5f);
}

// The first argument is the number of millimetres in a document unit. Loading divides by it, 254 /
// 25.4 = 10 inches, and storing multiplies, 4 x 25.4 = 101.6 mm; the width that was not touched
// has to come back as the same 254.
TEST(PaperPage, InchDocumentsShowInchesAndStoreMillimetres) {
  qb::print::printsettings s;
  s.paperSize = {254, 127};
  s.margins = {25.4f, 0, 0, 0};
  CPrintPaperPage page;
  page.LoadFromPrintDlg(25.4f, false, s, 0);
  EXPECT_FLOAT_EQ(page.pageWidth, 10);
  EXPECT_FLOAT_EQ(page.marginLeft, 1);
  page.pageHeight = 4;
  qb::print::printsettings back;
  int construction = -1;
  page.StoreToPrintDlg(&back, &construction);
  EXPECT_FLOAT_EQ(back.paperSize.x, 254);
  EXPECT_NEAR(back.paperSize.y, 101.6f, 1e-4);
  EXPECT_EQ(construction, 0);
  // Takes each of the nine positions to its pair of justifications and back, so the two functions
  // cannot drift apart.
  for (int k = 0; k < 9; ++k) {
    int h, v;
    CPrintPaperPage::PositionJustification(k, &h, &v);
    EXPECT_EQ(CPrintPaperPage::PositionIndex(h, v), k);
  }
  // A justification outside the three known ones has no entry in the list, which is told by -1.
  EXPECT_EQ(CPrintPaperPage::PositionIndex(3, 1), -1);
  int h = 0, v = 0;
  CPrintPaperPage::PositionJustification(9, &h, &v);
  // An index past the last position falls back to the centre, 1 and 1, which the sum packs into
  // 11.
  EXPECT_EQ(h * 10 + v, 11);
}

// The style list offers the plotting style table's styles, its own before
// the user's, by the names the user gave them (a Chinese name included),
// and the chosen one is what the print takes.
TEST(PaperPage, TheStyleListOffersTheTablesStylesOwnThenUser) {
  // The table is shared by the whole program, so the test adds a style to it and has to remove the
  // same row again.
  CPlottingStyleTable* table = GetPlottingStyleTable();
  const std::string mine = "我的样式";
  CTableData* row = table->AddUserStyle(mine, true);
  ASSERT_NE(row, nullptr);
  // The expected order is built from the table and not written out, so the test holds whatever
  // styles the program brings along.
  std::vector<std::string> expected;
  for (size_t k = 0; k < table->GetSystemStyleCount(); ++k)
    expected.push_back(CPlottingStyleTable::GetStyleName(table->GetSystemStyle(k)));
  for (size_t k = 0; k < table->GetUserStyleCount(); ++k)
    expected.push_back(CPlottingStyleTable::GetStyleName(table->GetUserStyle(k)));
  qb::print::printsettings s;
  s.plotStyleName = mine;
  CPrintPaperPage page;
  page.LoadFromPrintDlg(1, false, s, 0);
  std::vector<std::string> listed;
  std::string selected;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto* styles = static_cast<qb::desk::ComboBox*>(d.getdlgitem(3521));
    for (int k = 0; k < styles->getcount(); ++k) listed.push_back(styles->getlbtext(k));
    selected = styles->getlbtext(styles->getcursel());
    // Moves away from the style the page opened on, so that the name taken at the end cannot
    // simply be the one that was loaded.
    styles->setcursel(0);
    d.onok();
    return qb::kAnswerOk;
  });
  ASSERT_EQ(page.domodal(nullptr), qb::kAnswerOk);
  qb::desk::setmodalhook(nullptr);
  // Taken out before the checks on the list, so a failing one does not leave the style behind for
  // later tests.
  table->RemoveStyle(row);
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(selected, mine);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(page.plotStyleName, expected.front());
}

}  // namespace

namespace {

// Full size gives two columns and one row. The preview opens from within the print dialog, so one
// hook answers both windows: the inner call picks the second page and reads what the preview would
// draw.
TEST_F(PrintDialog, ThePreviewListsThePagesAndShowsThemColumnByColumn) {
  int entries = -1, column = 0, row = 0, flat = 0;
  bool prepared = false;
  std::string failedcommand;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    if (d.templateid() == 188) {
      auto& p = static_cast<CPreviewDlg&>(d);
      entries = static_cast<qb::desk::ComboBox*>(d.getdlgitem(2460))->getcount();
      p.ChooseEntry(1);
      column = p.Plot().Column();
      row = p.Plot().Row();
      // Has the page computed without waiting for a paint, which makes success or failure visible
      // as a value.
      prepared = p.Plot().PreparePage();
      flat = p.Plot().FlatPaint();
      return qb::kAnswerCancel;
    }
    auto& dlg = static_cast<CPrintDlg&>(d);
    d.checkdlgbutton(kFit, 0);
    d.checkdlgbutton(kFull, 1);
    press(dlg, kFull);
    press(dlg, 1188);
    return qb::kAnswerCancel;
  });
  view_.oncmdmsg(57607, 0, nullptr);
  EXPECT_EQ(entries, 2);
  EXPECT_EQ(column, 2) << "one row: the second entry is the second column";
  EXPECT_EQ(row, 1);
  EXPECT_TRUE(prepared);
  EXPECT_EQ(flat, 1) << "the page paints flat";
  EXPECT_TRUE(boxes_.empty()) << boxes_.front().text;
}

// Whether anything is drawn within two pixels of the window's point.
bool inknear(const QImage& shot, const CCoord& at) {
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      // Adding a half before the cast rounds a window position to the nearest pixel; 12.6 becomes
      // 13, where a plain cast would give 12.
      const int x = static_cast<int>(at.x + 0.5f) + dx, y = static_cast<int>(at.y + 0.5f) + dy;
      if (x < 0 || y < 0 || x >= shot.width() || y >= shot.height()) continue;
      const QColor c = shot.pixelColor(x, y);
      if (c.red() + c.green() + c.blue() < 600) return true;
    }
  return false;
}

TEST_F(PrintDialog, ThePreviewDrawsEachPagesPartOfTheDesignOnItsPaperForEitherDestination) {
  // The 390 mm rectangle at full size takes two A4 pages side by side: each
  // page shows its part of the rules where the window puts the design, and
  // nothing of the other page's part beyond its paper.
  struct point {
    float x, y;
    bool drawn;
  };
  // Points on the box in design millimetres, one list for each page: its two long edges, its
  // upright edge and two points that must stay blank. The first page starts at 0 and its paper
  // ends at 200 + 5 = 205, so 215 is 10 mm off the paper. The second starts at 200 with paper from
  // 195, so 185 is off by the same.
  const std::vector<std::vector<point>> pages = {
      {{100, 0, true}, {100, 150, true}, {0, 75, true}, {215, 0, false}, {215, 150, false}},
      {{300, 0, true}, {300, 150, true}, {390, 75, true}, {185, 0, false}, {185, 150, false}},
  };
  // The printer of the service comes first, because the second round empties the service and could
  // not go back.
  for (const bool server : {true, false}) {
    SCOPED_TRACE(server ? "the server's printer" : "the PDF file");
    if (!server) {
      // A server without printers leaves the PDF file as the destination.
      service_.entries.clear();
      service_.defaultname.clear();
      // The dialog still remembers the printer of the first round. A new one has to look for its
      // destination again and finds the PDF file alone.
      ReleasePrintDlg();
    }
    std::string printer;
    int count = 0;
    std::vector<QImage> shots;
    std::vector<std::vector<CCoord>> where;
    qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
      if (d.templateid() == 188) {
        CPreviewPlot& plot = static_cast<CPreviewDlg&>(d).Plot();
        for (int k = 0; k < static_cast<int>(pages.size()); ++k) {
          // Picture and positions are taken together while the page is chosen, since another page
          // puts the design at another place in the window. Collecting the positions later would
          // compare the first picture with the second page's layout.
          static_cast<CPreviewDlg&>(d).ChooseEntry(k);
          qb::desk::pumpmessages();
          shots.push_back(plot.widget()->grab().toImage());
          where.emplace_back();
          for (const point& p : pages[static_cast<size_t>(k)])
            where.back().push_back(plot.WorldToDevice(CCoord(p.x, p.y)));
        }
        return qb::kAnswerCancel;
      }
      auto& dlg = static_cast<CPrintDlg&>(d);
      printer = dlg.printerText;
      d.checkdlgbutton(kFit, 0);
      d.checkdlgbutton(kFull, 1);
      press(dlg, kFull);
      count = dlg.pageCount;
      press(dlg, 1188);
      return qb::kAnswerCancel;
    });
    view_.oncmdmsg(57607, 0, nullptr);
    EXPECT_EQ(printer, server ? "Test" : qb::print::pdffiledestination());
    ASSERT_EQ(count, 2);
    ASSERT_EQ(shots.size(), pages.size());
    for (size_t k = 0; k < pages.size(); ++k)
      for (size_t n = 0; n < pages[k].size(); ++n) {
        const point& p = pages[k][n];
        EXPECT_EQ(inknear(shots[k], where[k][n]), p.drawn)
            << "page " << k + 1 << " at (" << p.x << ", " << p.y << "), pixel (" << where[k][n].x << ", "
            << where[k][n].y << ")";
      }
    EXPECT_TRUE(boxes_.empty()) << boxes_.front().text;
  }
}

// With 2 columns and 3 rows, entry 3 is 3 / 3 = 1 whole column on, row 0 within it, so column 2,
// row 1. Entry 5 leaves a remainder of 2 and gives column 2, row 3. Columns and rows count from 1,
// entries from 0.
TEST(Preview, EntriesRunRowsFastestAndAnEmptyRunListsNothing) {
  CPreviewDlg p;
  p.across = 2;
  p.up = 3;
  p.ChooseEntry(3);
  EXPECT_EQ(p.Plot().Column(), 2);
  EXPECT_EQ(p.Plot().Row(), 1);
  p.ChooseEntry(5);
  EXPECT_EQ(p.Plot().Column(), 2);
  EXPECT_EQ(p.Plot().Row(), 3);
  int entries = -1;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    entries = static_cast<qb::desk::ComboBox*>(d.getdlgitem(2460))->getcount();
    return qb::kAnswerCancel;
  });
  CPreviewDlg empty;
  // No pages across or up: the dialog still opens and its list is empty, and no view or print is
  // needed for that.
  empty.RunPreview(nullptr, nullptr, 0, 0, 0);
  qb::desk::setmodalhook(nullptr);
  EXPECT_EQ(entries, 0);
}

}  // namespace


namespace {

// The thumbnail is measured twice. Alone, the design gives the 390 mm of the box; with a text far
// outside it as a highlight, the fitted area has to grow until it holds both.
TEST_F(PrintDialog, AThumbnailFitsTheDesignAndItsHighlights) {
  CThumbnailPlot thumb(design_, nullptr);
  qb::desk::createparams p;
  p.style = qb::kStyleChild | qb::kStyleVisible;
  p.rect = {0, 0, 160, 120};
  p.parent = &frame_;
  ASSERT_TRUE(thumb.create(p));
  ASSERT_TRUE(thumb.PrepareThumbnail());
  const zsize_tag design = thumb.Extent();
  EXPECT_NEAR(design.xmax - design.xmin, 390, 1);
  // Placed far beyond the box, so that a wider extent can only come from the highlight. The item
  // is the test's own and is not part of the design.
  zitem* far = imakedeftextitem(zcoord_tag{5000, 4000}, 10, 0, 0, "FAR");
  ASSERT_NE(far, nullptr);
  thumb.SetHighlightList(far, 2);
  thumb.AddHighlightList(far, 3);
  EXPECT_NE(thumb.HighlightList(2), nullptr);
  EXPECT_NE(thumb.HighlightList(2), far) << "the window keeps its own copy";
  ASSERT_TRUE(thumb.PrepareThumbnail());
  EXPECT_GE(thumb.Extent().xmax, 5000) << "a far highlight widens the fit";
  EXPECT_GE(thumb.Extent().ymax, 4000);
  // Number 0 clears the three lists at once, whatever item is passed along.
  thumb.SetHighlightList(far, 0);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(thumb.HighlightList(k), nullptr);
  // The window worked with its own copies, so the test still owns this item and deletes it.
  idelitemlist(&far);
  EXPECT_EQ(CThumbnailPlot::HighlightColour(1), qb::rgbcolor(255, 0, 255));
  EXPECT_EQ(CThumbnailPlot::HighlightColour(2), qb::rgbcolor(255, 0, 0));
  EXPECT_EQ(CThumbnailPlot::HighlightColour(3), qb::rgbcolor(0, 255, 0));
  // The window is taken down while the design and the frame, its parent, still exist.
  thumb.destroywindow();
}

}  // namespace


namespace {

TEST(PrintItemLayers, TextsPositionsAndToggles) {
  // Words that are no positive number are dropped without an error, here "x" and "-2", and the
  // numbers around them are kept in order.
  EXPECT_EQ(qb::print::itemlayers("  1 3 x -2 12"), (std::vector<int>{1, 3, 12}));
  EXPECT_TRUE(qb::print::itemlayers("").empty());
  // Maps positions to layers: an item names places in the order list, counted from 1. Position 1
  // is layer 0 and position 2 is layer 2. With two overlays the last valid position is 3, so 4 and
  // 9 are ignored and layer 1 stays hidden.
  const std::vector<int> order{0, 2, 1};
  const std::vector<bool> shown = qb::print::shownlayers({1, 2, 4, 9}, order, 2);
  EXPECT_TRUE(shown[0]);
  EXPECT_TRUE(shown[2]);
  EXPECT_FALSE(shown[1]) << "position 4 lies beyond the overlay count + 1";
  // Removing a number leaves the space before it, and adding one puts a space in front even of the
  // first. The exact text matters, because it is what the item stores.
  EXPECT_EQ(qb::print::togglelayer("1 3", 3), "1 ");
  EXPECT_EQ(qb::print::togglelayer("1", 2), "1 2");
  EXPECT_EQ(qb::print::togglelayer("", 1), " 1");
}

TEST_F(PrintDialog, ThePrintItemsEditorRenamesAndKeepsTheMainDesign) {
  // Two items, of which the first names layer 1 and the second none. The second is made current,
  // so the editor has to open on it and not simply on the first in the list.
  zprintitem* first = inewpritem();
  std::strcpy(first->name, "Unit 1");
  std::strcpy(first->overlay, "1");
  first->id = 1;
  zprintitem* second = inewpritem();
  std::strcpy(second->name, "Unit 2");
  second->id = 2;
  first->next = second;
  ASSERT_EQ(isetprintitems(design_, first), 1);
  // The list handed over is freed at once; what the editor works on is read from the design.
  idelpritem(&first);
  isetcurrentprintitemid(design_, 2);
  int items = 0, layers = 0;
  bool checked = true, firstchecked = false;
  std::string chosenname;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto& p = static_cast<CPrintItems&>(d);
    items = p.ItemCount();
    layers = p.LayerCount();
    chosenname = d.getdlgitemtext(2395);
    checked = layers > 0 && p.LayerChecked(0);
    // Clicking the first row must leave the empty layer text empty: the main design is not
    // switched from here.
    p.ClickLayer(0);
    EXPECT_EQ(p.ChosenLayers(), "") << "the first layer never toggles";
    p.ChooseItem(0);
    firstchecked = p.LayerChecked(0);
    // Confirms the name the item already has. OK must then leave the document unmodified, although
    // another item was chosen and becomes the current one.
    p.Rename("Unit 1");
    d.onok();
    return qb::kAnswerOk;
  });
  view_.oncmdmsg(2410, 0, nullptr);
  EXPECT_EQ(items, 2);
  EXPECT_GE(layers, 1);
  EXPECT_EQ(chosenname, "Unit 2") << "the current item is chosen";
  EXPECT_FALSE(checked) << "an item without layers shows none checked";
  EXPECT_TRUE(firstchecked);
  EXPECT_FALSE(doc_.modified()) << "the same name changes nothing";
  EXPECT_EQ(igetcurrentprintitemid(design_), 1);

  // A second opening, now on "Unit 1" because the first one made it current. A different name must
  // mark the document as changed and be found in the design afterwards.
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    static_cast<CPrintItems&>(d).Rename("Unit One");
    d.onok();
    return qb::kAnswerOk;
  });
  view_.oncmdmsg(2410, 0, nullptr);
  EXPECT_TRUE(doc_.modified());
  zprintitem* back = nullptr;
  igetprintitems(design_, &back);
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->name, "Unit One");
  // The list read back belongs to the caller, who has to delete it.
  idelpritem(&back);
}

// An item chosen with the arrow keys is chosen as a click chooses it: its
// name in the edit and its layers shown; OK makes it current.
TEST_F(PrintDialog, AnArrowKeyInThePrintItemsListChoosesTheItem) {
  zprintitem* first = inewpritem();
  std::strcpy(first->name, "Unit 1");
  std::strcpy(first->overlay, "1");
  first->id = 1;
  zprintitem* second = inewpritem();
  std::strcpy(second->name, "Unit 2");
  second->id = 2;
  first->next = second;
  ASSERT_EQ(isetprintitems(design_, first), 1);
  idelpritem(&first);
  isetcurrentprintitemid(design_, 1);
  std::string name;
  // Both start at the opposite of what is expected, so a hook that returns early because it found
  // no list fails the checks instead of passing them.
  bool checkedbefore = false, checkedafter = true;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto& p = static_cast<CPrintItems&>(d);
    auto* list = qobject_cast<QListWidget*>(d.getdlgitem(2425)->widget());
    if (list == nullptr || p.LayerCount() < 1) return qb::kAnswerCancel;
    checkedbefore = p.LayerChecked(0);
    // A real key event goes to the list widget. Calling ChooseItem instead would skip the very
    // step under test, from the list's new row to the dialog's choice.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(list, &down);
    name = d.getdlgitemtext(2395);
    checkedafter = p.LayerChecked(0);
    d.onok();
    return qb::kAnswerOk;
  });
  view_.oncmdmsg(2410, 0, nullptr);
  EXPECT_TRUE(checkedbefore);
  EXPECT_EQ(name, "Unit 2");
  EXPECT_FALSE(checkedafter) << "the second item names no layer";
  EXPECT_EQ(igetcurrentprintitemid(design_), 2);
}

TEST_F(PrintDialog, ThePrintItemsListMarksTheChosenItemAndTheListsAreSizedToTheirNames) {
  zprintitem* first = inewpritem();
  std::strcpy(first->name, "Unit 1");
  first->id = 1;
  zprintitem* second = inewpritem();
  std::strcpy(second->name, "Unit 2");
  second->id = 2;
  first->next = second;
  ASSERT_EQ(isetprintitems(design_, first), 1);
  idelpritem(&first);
  int itemwidth = 0, itemheight = 0, layerwidth = 0, letters = 0;
  int marked = 0, markedplain = 0;
  bool fits = false;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto& p = static_cast<CPrintItems&>(d);
    const qb::winrect items = d.getdlgitem(2425)->windowrect(), layers = d.getdlgitem(2396)->windowrect();
    itemwidth = items.right - items.left;
    itemheight = items.bottom - items.top;
    layerwidth = layers.right - layers.left;
    // The lists are sized in letters of their own font, so the test measures the same font rather
    // than fixing a number of pixels: the item list is 30 such letters wide.
    letters = QFontMetrics(d.getdlgitem(2425)->widget()->font()).horizontalAdvance(QLatin1Char('A'));
    const qb::winrect ok = d.getdlgitem(qb::kAnswerOk)->windowrect(), all = d.windowrect();
    fits = ok.right <= all.right && ok.bottom <= all.bottom && layers.right <= all.right;
    // The chosen-item mark drawn 16 pixels in from the row's right edge,
    // on the chosen row only.
    auto markpixels = [&](bool chosen) {
      // Paints one row into a picture of its own and counts the pixels in the last 16 columns that
      // differ from the row's background. The background depends on the state, since a chosen row
      // is painted in the highlight colour.
      qb::desk::QtDC dc(200, 18);
      p.ItemList().paintrow(&dc, 0, qb::winrect{0, 0, 200, 18}, chosen);
      using qb::desk::syscolour;
      const qb::colorref back = qb::desk::getsyscolour(chosen ? syscolour::highlight : syscolour::window);
      int n = 0;
      const QImage image = dc.image();
      for (int y = 0; y < 18; ++y)
        for (int x = 200 - 16; x < 200; ++x) {
          const QColor c = image.pixelColor(x, y);
          if (qb::rgbcolor(c.red(), c.green(), c.blue()) != back) ++n;
        }
      return n;
    };
    marked = markpixels(true);
    markedplain = markpixels(false);
    return qb::kAnswerCancel;
  });
  view_.oncmdmsg(2410, 0, nullptr);
  EXPECT_EQ(itemwidth, 30 * letters);
  EXPECT_EQ(itemheight, 140);
  EXPECT_EQ(layerwidth, itemwidth + 19);
  EXPECT_TRUE(fits) << "the dialog holds its lists and buttons";
  // A mark leaves more than a handful of pixels, and the plain row has to be entirely background
  // there.
  EXPECT_GT(marked, 5);
  EXPECT_EQ(markedplain, 0);
}

TEST_F(PrintDialog, ThePrintItemsEditorShowsTheChosenItemsLayersInTheView) {
  const int layer = icreateoverlay(design_, view_.GetZView(), "Unit", 1, 0);
  ASSERT_GT(layer, 0);
  clearmsg();
  zprintitem* first = inewpritem();
  std::strcpy(first->name, "Main");
  std::strcpy(first->overlay, "1");
  first->id = 1;
  zprintitem* second = inewpritem();
  std::strcpy(second->name, "Both");
  std::strcpy(second->overlay, "1 2");
  second->id = 2;
  first->next = second;
  ASSERT_EQ(isetprintitems(design_, first), 1);
  idelpritem(&first);
  isetcurrentprintitemid(design_, 1);
  auto shown = [&] {
    // Kept on the heap and fetched anew at each call, so every reading is the view's state at that
    // moment.
    auto table = std::make_unique<zoverlayuse>();
    igetoverlaysused(design_, view_.GetZView(), table.get());
    clearmsg();
    return table->shown[layer] != 0;
  };
  bool atopen = true, afterchoice = false, aftertoggle = true;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto& p = static_cast<CPrintItems&>(d);
    atopen = shown();
    p.ChooseItem(1);
    afterchoice = shown();
    // Skips row 0, which does not switch. The second item names both layers, so a click on the
    // remaining row takes the overlay away again, and the view has to follow at once, without OK.
    for (int k = 1; k < p.LayerCount(); ++k) p.ClickLayer(k);
    aftertoggle = shown();
    return qb::kAnswerCancel;
  });
  view_.oncmdmsg(2410, 0, nullptr);
  EXPECT_FALSE(atopen) << "the current item shows the main design only";
  EXPECT_TRUE(afterchoice);
  EXPECT_FALSE(aftertoggle);
}

// The layer list is the common one: a click on a row's box flips the
// item's layer through the dialog; the main design's row never flips.
TEST_F(PrintDialog, AClickOnThePrintItemsLayerListFlipsTheItemsLayer) {
  ASSERT_GT(icreateoverlay(design_, view_.GetZView(), "Unit", 1, 0), 0);
  clearmsg();
  zprintitem* first = inewpritem();
  std::strcpy(first->name, "Main");
  std::strcpy(first->overlay, "1");
  first->id = 1;
  ASSERT_EQ(isetprintitems(design_, first), 1);
  idelpritem(&first);
  isetcurrentprintitemid(design_, 1);
  std::vector<std::string> layers;
  std::vector<bool> checks;
  bool plain = false;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto& p = static_cast<CPrintItems&>(d);
    auto* list = qobject_cast<QListWidget*>(d.getdlgitem(2396)->widget());
    if (list == nullptr) return qb::kAnswerCancel;
    // A row drawn by Qt with a check box would carry a valid check state. Reading the role shows
    // that the drawing is left to the layer list.
    plain = list->count() > 0 && list->item(0)->data(Qt::CheckStateRole).isValid();
    // Sends a press and a release, 10 pixels in from the row's left edge where the box is drawn.
    // They go to the viewport, because that is the widget which receives the mouse in a Qt item
    // view. The item's layers and the row's state are noted after each click.
    auto click = [&](int row) {
      const QRect r = list->visualItemRect(list->item(row));
      const QPointF at(r.left() + 10, r.center().y());
      QMouseEvent press(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(list->viewport(), &press);
      QMouseEvent release(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(list->viewport(), &release);
      layers.push_back(p.ChosenLayers());
      checks.push_back(p.LayerChecked(row));
    };
    if (p.LayerCount() < 2) return qb::kAnswerCancel;
    // On, no effect, off: the click on row 0 stands between the other two, so a wrong flip there
    // would show in the second text as well as the third.
    click(1);
    click(0);
    click(1);
    d.onok();
    return qb::kAnswerOk;
  });
  view_.oncmdmsg(2410, 0, nullptr);
  EXPECT_FALSE(plain) << "the rows are drawn by the layer list, not Qt's check boxes";
  ASSERT_EQ(layers.size(), 3u);
  EXPECT_EQ(layers[0], "1 2");
  EXPECT_TRUE(checks[0]);
  EXPECT_EQ(layers[1], "1 2") << "the main design's row does not flip";
  EXPECT_EQ(layers[2], "1 ");
  EXPECT_FALSE(checks[2]);
  EXPECT_TRUE(doc_.modified()) << "a flipped layer changes the document";
}

TEST_F(PrintDialog, TheSideUpFollowsTheViewAndTheOtherSidePrintsMirrored) {
  // The flags start as the opposite of what is expected, so a print dialog that never opened
  // cannot satisfy the checks.
  struct seen {
    int sideup = 0;
    bool mirrored = true, othermirrored = false;
  };
  auto open = [&] {
    seen s;
    qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
      auto& dlg = static_cast<CPrintDlg&>(d);
      s.sideup = dlg.settings.sideUp;
      s.mirrored = dlg.Layout().mirrored;
      // Turns to the other side within the same dialog and asks for the layout again, to show that
      // mirroring follows from comparing the wanted side with the view's and is not tied to one of
      // the sides.
      dlg.settings.sideUp = s.sideup == qb::print::kSideOutside ? qb::print::kSideInside : qb::print::kSideOutside;
      s.othermirrored = dlg.Layout().mirrored;
      return qb::kAnswerCancel;
    });
    view_.oncmdmsg(57607, 0, nullptr);
    return s;
  };
  // The design's side variable decides which side the view shows: 1 gives the inside, -1 the
  // outside. Both are tried, and in both the side shown prints unmirrored.
  ASSERT_EQ(isetirealvar(design_, iGetSideVarName(), 1), 1);
  clearmsg();
  seen inside = open();
  EXPECT_EQ(inside.sideup, qb::print::kSideInside);
  EXPECT_FALSE(inside.mirrored);
  EXPECT_TRUE(inside.othermirrored);
  ASSERT_EQ(isetirealvar(design_, iGetSideVarName(), -1), 1);
  clearmsg();
  seen outside = open();
  EXPECT_EQ(outside.sideup, qb::print::kSideOutside);
  EXPECT_FALSE(outside.mirrored);
  EXPECT_TRUE(outside.othermirrored);
}

TEST_F(PrintDialog, PrintingEndsSelectByExampleKeepingItsItems) {
  // The tools are locals, so the view's tool manager must not be left pointing at one of them. The
  // last lines of the test see to that.
  CTool example(25600);
  CTool other(25521);
  CViewSelection* selection = view_.GetViewSelection();
  selection->SetKind(1);
  selection->SetFromText("(:,1..2)", nullptr);
  view_.GetToolMgr()->SetCurrentTool(&other);
  // With another tool active the same call must leave it alone; this comes first so that the
  // second half shows a difference made by the tool's id.
  view_.CopySelectedItems(true);
  EXPECT_EQ(view_.GetCurrentToolId(), 25521) << "only select-by-example is ended";

  view_.GetToolMgr()->SetCurrentTool(&example);
  view_.CopySelectedItems(true);
  EXPECT_NE(view_.GetCurrentToolId(), 25600);
  std::string text;
  selection->GetText(&text);
  EXPECT_EQ(text, "(:,1..2)") << "the found items stay selected";
  // Compares before clearing, so a tool that the view chose for itself when ending
  // select-by-example is left in place.
  if (view_.GetToolMgr()->GetCurrentTool() == &example || view_.GetToolMgr()->GetCurrentTool() == &other)
    view_.GetToolMgr()->SetCurrentTool(nullptr);
}

}  // namespace

namespace {

TEST(ViewMode, CheckBoxRulesAndDropHeights) {
  // The rules work on a plain table from control id to check state, so they can be tried without a
  // window. Each call names the control the user has just touched.
  qb::print::viewmodeflags f;
  for (uint32_t k : {1669u, 1670u, 1671u, 1672u, 1673u}) f[k] = false;
  // A choice in the drop list 1688 switches the kinds of line on and sets its own filter, 1681,
  // but leaves the neighbouring filter 1682 alone.
  qb::print::viewmodelistchanged(f, 1688);
  for (uint32_t k : {1669u, 1670u, 1671u, 1672u, 1673u}) EXPECT_TRUE(f[k]) << k;
  EXPECT_TRUE(f[1681]) << "the line-type filter is set";
  EXPECT_FALSE(f[1682]);

  f[1678] = true;
  f[5626] = true;
  // The state after the user's click is entered by hand, then the rule is run: it sees the box
  // already cleared and has to clear those that depend on it.
  f[1678] = false;
  qb::print::viewmoderule(f, 1678);
  EXPECT_FALSE(f[5626]) << "clearing the image master clears high precision";
  EXPECT_FALSE(f[1680]);
  f[5626] = true;
  qb::print::viewmoderule(f, 5626);
  // The rule works upwards too: switching high precision on needs the image boxes above it, so
  // they are switched on.
  EXPECT_TRUE(f[1678] && f[1679] && f[1680]);
  f[5467] = true;
  f[1684] = true;
  qb::print::viewmoderule(f, 1684);
  EXPECT_FALSE(f[5467]);
  f[5468] = true;
  qb::print::viewmoderule(f, 5468);
  EXPECT_FALSE(f[1684]);

  EXPECT_EQ(qb::print::fitdropheight(10, 2, 1000), 40);
  // 25 rows of 10 would need 250, but the list stops at 210 and scrolls. With just 95 to the edge
  // of the work area it takes 90, a whole number of rows.
  EXPECT_EQ(qb::print::fitdropheight(10, 25, 1000), 210);
  EXPECT_EQ(qb::print::fitdropheight(10, 25, 95), 90) << "no further than the work area";
  EXPECT_EQ(qb::print::pointsizetext(1.5f), "1.5");
  EXPECT_EQ(qb::print::pointsizetext(4), "4");
  // In the number lists 255 stands for the 1.5 points entry. Typed text is turned into it, and
  // filterpointsizes turns it back for the view's filter, on its own or within a list.
  EXPECT_EQ(qb::print::typedpointsizes("1.5,2-4"), "255,2-4");
  EXPECT_EQ(qb::print::filterpointsizes("2,255"), "2,1.5");
  EXPECT_EQ(qb::print::filterpointsizes("255"), "1.5");
  EXPECT_EQ(qb::print::filterpointsizes(""), "");
}

// The 1.5 points entry, chosen or typed, restricts the view to lines of 1.5
// points, not to a point size of 255 that no line has.
TEST_F(PrintDialog, TheViewModeDialogRestrictsToOneAndAHalfPoints) {
  std::vector<std::string> filters;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto& m = static_cast<CPlotSelectDlg&>(d);
    CPlotSelList* points = m.DropList(1690);
    // The list is filled by the test, so entry 0 is known to be the 1.5 points one, with 255 as
    // its value.
    points->List().resetcontent();
    points->SetItemData(points->AddString("1.5"), 255);
    points->SetItemData(points->AddString("2"), 2);
    d.checkdlgbutton(1682, 1);
    auto apply = [&](const char* typed, int chosen) {
      // Clears the choice of the round before; otherwise the typed 1.5 of the second round could
      // pass because of the entry still chosen.
      points->ClearSelection();
      if (chosen >= 0) points->SelectItem(chosen);
      points->SetEditText(typed);
      EXPECT_TRUE(m.ApplyToView()) << typed;
      char text[kFilterTextSize] = {};
      itextseldata(view_.GetZDoc(), view_.GetZView(), nullptr, text);
      clearmsg();
      filters.emplace_back(text);
    };
    apply("", 0);
    apply("1.5", -1);
    return qb::kAnswerOk;
  });
  CPlotSelectDlg dialog(&view_);
  dialog.domodal(nullptr);
  ASSERT_EQ(filters.size(), 2u);
  // The core writes the point sizes' keyword short.
  for (const std::string& f : filters) {
    ASSERT_NE(f.find(" POI "), std::string::npos) << f;
    // Compares everything from the keyword to the end, so a stray 255 or a second value after it
    // would be noticed.
    EXPECT_EQ(f.substr(f.find(" POI ")), " POI 1.5") << f;
  }
}

TEST_F(PrintDialog, TheViewModeDialogShowsAndAppliesWhatTheViewDraws) {
  bool lines = false, applied = false;
  int styles = 0;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto& m = static_cast<CPlotSelectDlg&>(d);
    lines = d.isdlgbuttonchecked(1670) != 0;
    styles = static_cast<qb::desk::ComboBox*>(d.getdlgitem(1687))->getcount();
    // The button column fits "最小化 <<", the drop lists beside it.
    for (const std::string& fault : qbtest::layoutfaults(d.widget())) ADD_FAILURE() << fault;
    // The box is cleared first and its command sent afterwards, the order in which a click on it
    // reaches the dialog.
    d.checkdlgbutton(1674, 0);
    d.windowproc(qb::kMsgCommand, 1674, 0);
    EXPECT_EQ(d.isdlgbuttonchecked(1675), 0u) << "the annotation master clears its kinds";
    applied = m.ApplyToView();
    return qb::kAnswerOk;
  });
  CPlotSelectDlg dialog(&view_);
  dialog.domodal(nullptr);
  EXPECT_TRUE(lines);
  EXPECT_GE(styles, 0);
  EXPECT_TRUE(applied);
  EXPECT_TRUE(boxes_.empty()) << "opening on fresh stores raises no error";
}

// "最小化 <<" leaves the column of buttons and brings everything back; the
// dialog opens where it stood when OK last closed it for this view; a drop
// list of five entries opens to all five.
TEST_F(PrintDialog, TheViewModeDialogFoldsToItsButtonsAndKeepsItsPlace) {
  // The positions and texts are collected inside the hook and checked after the dialog is gone,
  // when its controls can no longer be asked.
  struct zfold {
    bool hidden = false, shownagain = false;
    qb::winpoint compactok{}, ok{}, okagain{};
    std::string compacttext, fulltext;
    int colours = 0;
  } seen;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto& m = static_cast<CPlotSelectDlg&>(d);
    // Measured within the dialog, so the place of the window on the screen does not enter into the
    // comparison.
    auto okat = [&] {
      const qb::winrect r = d.getdlgitem(qb::kAnswerOk)->windowrect();
      return d.screentoclient({r.left, r.top});
    };
    seen.ok = okat();
    if (auto* box = qobject_cast<QComboBox*>(d.getdlgitem(2460)->widget())) seen.colours = box->maxVisibleItems();
    d.windowproc(qb::kMsgCommand, 4826, 0);
    EXPECT_TRUE(m.Compact());
    seen.hidden = d.getdlgitem(1669)->widget()->isHidden() && d.getdlgitem(5626)->widget()->isHidden();
    seen.compactok = okat();
    seen.compacttext = d.getdlgitemtext(4826);
    // The same button folds and unfolds. After the second press OK must be back at its exact first
    // position.
    d.windowproc(qb::kMsgCommand, 4826, 0);
    seen.shownagain = !d.getdlgitem(1669)->widget()->isHidden() && !d.getdlgitem(1677)->widget()->isHidden();
    seen.okagain = okat();
    seen.fulltext = d.getdlgitemtext(4826);
    const qb::winrect r = d.windowrect();
    // Moves the dialog without changing its size, then closes it with OK, since that is what
    // stores the place. The next dialog for the same view has to open there.
    d.movewindow(123, 77, r.width(), r.height());
    d.onok();
    return qb::kAnswerOk;
  });
  {
    CPlotSelectDlg dialog(&view_);
    dialog.domodal(nullptr);
  }
  EXPECT_TRUE(seen.hidden);
  EXPECT_EQ(seen.compactok.x, 5);
  EXPECT_EQ(seen.compactok.y, 5);
  EXPECT_EQ(seen.compacttext, "最大 >>");
  EXPECT_TRUE(seen.shownagain);
  EXPECT_EQ(seen.okagain.x, seen.ok.x);
  EXPECT_EQ(seen.okagain.y, seen.ok.y);
  EXPECT_EQ(seen.fulltext, "最少 <<");
  EXPECT_EQ(seen.colours, 5);
  qb::winrect reopened{};
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    reopened = d.windowrect();
    return qb::kAnswerCancel;
  });
  CPlotSelectDlg again(&view_);
  again.domodal(nullptr);
  EXPECT_EQ(reopened.left, 123);
  EXPECT_EQ(reopened.top, 77);
}

// With "缺刻类型:" set, the chosen nick type becomes the view's own, and the
// dialog opens on it the next time.
TEST_F(PrintDialog, TheViewModeDialogGivesTheViewItsNickType) {
  {
    // The nick types are read from the user's defaults, so two rows are saved there before the
    // dialog opens.
    CNickStylesTable styles(nullptr, "");
    styles.AddRow("Coarse");
    styles.AddRow("Fine");
    ASSERT_EQ(styles.Save(kDefaultsUser), 0);
  }
  // Saves an empty table when the test ends by any path, including a failed ASSERT, so the two
  // rows do not reach later tests.
  struct zrestore {
    ~zrestore() { CNickStylesTable(nullptr, "").Save(kDefaultsUser); }
  } restore;
  std::string chosen;
  int count = 0;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto* nicks = static_cast<qb::desk::ComboBox*>(d.getdlgitem(5444));
    count = nicks->getcount();
    if (count < 2) return qb::kAnswerCancel;
    // Takes the last entry, which is not the one the dialog would open on by simply starting at
    // the first.
    nicks->setcursel(count - 1);
    chosen = nicks->getlbtext(count - 1);
    d.checkdlgbutton(5443, 1);
    static_cast<CPlotSelectDlg&>(d).ApplyToView();
    return qb::kAnswerOk;
  });
  {
    CPlotSelectDlg dialog(&view_);
    dialog.domodal(nullptr);
  }
  ASSERT_GE(count, 2);
  const zview_tag* zv = view_.GetZView();
  // The stored name may fill its array without a closing zero, so its length is bounded, and it is
  // turned from the core's code page to UTF-8 before it is compared.
  EXPECT_EQ(qb::toutf8(std::string(zv->nickstylename, strnlen(zv->nickstylename, sizeof zv->nickstylename))), chosen);
  std::string shown;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto* nicks = static_cast<qb::desk::ComboBox*>(d.getdlgitem(5444));
    shown = nicks->getlbtext(nicks->getcursel());
    return qb::kAnswerCancel;
  });
  CPlotSelectDlg again(&view_);
  again.domodal(nullptr);
  EXPECT_EQ(shown, chosen);
}

TEST_F(PrintDialog, ResetShowsEveryKindWithTheDisplayOfNewViews) {
  std::map<uint32_t, bool> after;
  std::string bridges;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    // Sets up the opposite of a new view: boxes that show something are cleared, filters are set.
    // So each value read after the reset must have been changed by it.
    for (uint32_t id : {1669u, 1670u, 1674u, 1675u, 1694u, 7528u}) d.checkdlgbutton(id, 0);
    for (uint32_t id : {1681u, 1682u, 1683u}) d.checkdlgbutton(id, 1);
    d.windowproc(qb::kMsgCommand, 2278, 0);
    for (uint32_t id : {1669u, 1670u, 1674u, 1675u, 1694u, 7528u, 1681u, 1682u, 1683u, 5467u})
      after[id] = d.isdlgbuttonchecked(id) != 0;
    bridges = static_cast<CPlotSelectDlg&>(d).DropList(1692)->EditBox().text();
    return qb::kAnswerOk;
  });
  CPlotSelectDlg dialog(&view_);
  dialog.domodal(nullptr);
  for (uint32_t id : {1669u, 1670u, 1674u, 1675u}) EXPECT_TRUE(after[id]) << id;
  EXPECT_TRUE(after[1694]) << "new views fill and stroke";
  EXPECT_TRUE(after[7528]) << "new views show the axes";
  for (uint32_t id : {1681u, 1682u, 1683u}) EXPECT_FALSE(after[id]) << "filter " << id << " stays on";
  EXPECT_FALSE(after[5467]);
  EXPECT_EQ(bridges, "所有");
}

TEST(ViewMode, AttributeRestrictionsReplaceTheViewsOwn) {
  // Each row gives the filter text before, the three restrictions to apply, and the text wanted.
  // An empty restriction removes the one there was: "STRAIGHT pointages 2" with nothing given
  // becomes "STRAIGHT".
  struct {
    const char *filter, *lines, *points, *bridges, *want;
  } cases[] = {
      {"STRAIGHT ARC GRAPH", "", "", "", "STRAIGHT ARC GRAPH"},
      {"STRAIGHT GRAPH", "5,7", "", "", "STRAIGHT GRAPH LINTYPE 5,7"},
      {"STRAIGHT", "", "2,255", "1..3", "STRAIGHT POINTAGES 2,255 BRINUM 1..3"},
      // An earlier restriction is replaced, not doubled, and its range goes with it.
      {"LINTYPE 1,2 STRAIGHT BRINUM 4 GRAPH", "3", "", "", "STRAIGHT GRAPH LINTYPE 3"},
      {"STRAIGHT pointages 2", "", "", "", "STRAIGHT"},
      // The core writes its keywords short: "POI" is the point sizes' word.
      {"STRAIGHT POI 1.5 LINTYPE 2", "", "2", "", "STRAIGHT POINTAGES 2"},
      {"LIN BRINUM 2 4 -1..3 IMAGE POINTAGES 1.5", "", "", "", "LIN IMAGE"},
      {"", "", "", "", ""},
      {"  STRAIGHT   ARC ", "", "", "2", "STRAIGHT ARC BRINUM 2"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(qb::print::withattrfilters(c.filter, c.lines, c.points, c.bridges), c.want) << c.filter;
}

TEST_F(PrintDialog, TheViewModeDialogRefusesABadRangeAndAppliesAGoodOne) {
  bool refused = true;
  int notices = 0;
  // Typed ranges and the restriction they give over the counts 2, 4, 6, 8
  // in use: the counts they hold, none restricting nothing.
  struct range {
    const char* typed;
    const char* restriction;
  };
  // The typed range is reduced to the counts in use. Of 2, 4, 6 and 8, "3..5" holds 4 and "5.."
  // holds 6 and 8. "20..30" holds none and so sets no restriction at all.
  const range ranges[] = {{"3..5", "BRINUM 4"}, {"..4, 8", "BRINUM 2 4 8"}, {"5..", "BRINUM 6 8"},
                          {" 4 ", "BRINUM 4"},  {"20..30", ""}};
  std::vector<std::string> filters;
  std::vector<bool> accepted;
  std::string cleared;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    // The notice about a bad range is a dialog as well and arrives at the same hook while
    // ApplyToView is running. It is recognised by its type, counted and confirmed.
    if (dynamic_cast<CInvRangeDlg*>(&d) != nullptr) {
      ++notices;
      return qb::kAnswerOk;
    }
    auto& m = static_cast<CPlotSelectDlg&>(d);
    CPlotSelList* counts = m.DropList(1692);
    for (int c : {2, 4, 6, 8}) counts->SetItemData(counts->AddString(std::to_string(c)), c);
    auto filtertext = [&] {
      char text[kFilterTextSize] = {};
      itextseldata(view_.GetZDoc(), view_.GetZView(), nullptr, text);
      return std::string(text);
    };
    d.checkdlgbutton(1683, 1);
    // The bad range is tried first, so the good ones also show that a refusal leaves the dialog
    // usable.
    counts->SetEditText("3..x");
    refused = !m.ApplyToView();
    for (const range& r : ranges) {
      counts->SetEditText(r.typed);
      accepted.push_back(m.ApplyToView());
      filters.push_back(filtertext());
    }
    // With the filter box cleared the ranges still stand in the field, yet the view must be freed
    // of the restriction.
    d.checkdlgbutton(1683, 0);
    m.ApplyToView();
    cleared = filtertext();
    return qb::kAnswerOk;
  });
  CPlotSelectDlg dialog(&view_);
  dialog.domodal(nullptr);
  EXPECT_TRUE(refused);
  EXPECT_EQ(notices, 1) << "the refused range is explained once";
  ASSERT_EQ(filters.size(), std::size(ranges));
  for (size_t k = 0; k < std::size(ranges); ++k) {
    EXPECT_TRUE(accepted[k]) << ranges[k].typed;
    const std::string& f = filters[k];
    if (*ranges[k].restriction == '\0')
      EXPECT_EQ(f.find("BRINUM"), std::string::npos) << ranges[k].typed << ": " << f;
    else
      EXPECT_EQ(f.substr(f.find("BRINUM")), ranges[k].restriction) << ranges[k].typed << ": " << f;
  }
  EXPECT_EQ(cleared.find("BRINUM"), std::string::npos) << "a cleared filter draws every count: " << cleared;
}

TEST_F(PrintDialog, TheViewModeDropListsHideTheListsBelowAndSetTheirFilter) {
  std::map<std::string, bool> seen;
  uint32_t changed = 0;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto& m = static_cast<CPlotSelectDlg&>(d);
    CPlotSelList* types = m.DropList(1688);
    if (types == nullptr) return qb::kAnswerCancel;
    seen["read-only"] = qobject_cast<QLineEdit*>(types->EditBox().widget())->isReadOnly();
    seen["heights"] = types->DropHeight() == 100 && m.DropList(1690)->DropHeight() == 90;
    // An open list drops over the controls beneath it, so those are hidden while it is open and
    // shown again when it closes. The list 1689 is not covered and has to stay.
    types->ToggleDrop();
    auto hidden = [&](uint32_t id) { return d.getdlgitem(id)->widget()->isHidden(); };
    seen["hidden"] = hidden(1691) && hidden(1693) && !hidden(1689);
    types->ToggleDrop();
    seen["shown"] = !hidden(1691) && !hidden(1693);
    // Cleared so that the boxes found set afterwards were set by applying the selection.
    for (uint32_t id : {1669u, 1670u, 1671u, 1672u, 1673u, 1681u}) d.checkdlgbutton(id, 0);
    // Choosing the last entry ("所有") is a choice too.
    types->SelectItem(types->List().getcount() - 1);
    types->ApplySelection();
    seen["filter"] = d.isdlgbuttonchecked(1681) != 0;
    seen["geometry"] = d.isdlgbuttonchecked(1669) != 0 && d.isdlgbuttonchecked(1672) != 0;
    changed = m.ChangedList();
    return qb::kAnswerOk;
  });
  CPlotSelectDlg dialog(&view_);
  dialog.domodal(nullptr);
  for (const char* k : {"read-only", "heights", "hidden", "shown", "filter", "geometry"}) EXPECT_TRUE(seen[k]) << k;
  EXPECT_EQ(changed, 1688u);
}

}  // namespace

namespace {

// The view's own restriction comes back as the dialog's filter: the dialog
// opens with the bridge-count filter the view draws by set and the others
// clear, so that OK on an unchanged dialog keeps it.
TEST_F(PrintDialog, TheViewModeDialogOpensOnTheViewsRestrictions) {
  auto filtertext = [&] {
    char text[kFilterTextSize] = {};
    itextseldata(view_.GetZDoc(), view_.GetZView(), nullptr, text);
    clearmsg();
    return std::string(text);
  };
  // The start values are the opposite of the result, so a second dialog that never opened would
  // fail.
  bool checked[3] = {true, true, false};
  std::string shown;
  int round = 0;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto& m = static_cast<CPlotSelectDlg&>(d);
    // One hook serves two dialogs: the first opening restricts the view to the count 4 and presses
    // OK, the second only reads what it shows.
    if (round++ == 0) {
      CPlotSelList* counts = m.DropList(1692);
      for (int c : {2, 4, 6, 8}) counts->SetItemData(counts->AddString(std::to_string(c)), c);
      d.checkdlgbutton(1683, 1);
      counts->SetEditText("4");
      d.windowproc(qb::kMsgCommand, qb::kAnswerOk, 0);
      return d.ended() ? d.result() : qb::kAnswerCancel;
    }
    // The three filter boxes have consecutive ids, 1681 to 1683, so the loop index is added to the
    // first.
    for (int k = 0; k < 3; ++k) checked[k] = d.isdlgbuttonchecked(1681 + static_cast<uint32_t>(k)) != 0;
    shown = m.DropList(1690)->EditBox().text();
    return qb::kAnswerCancel;
  });
  {
    CPlotSelectDlg dialog(&view_);
    dialog.domodal(nullptr);
  }
  const std::string first = filtertext();
  ASSERT_NE(first.find("BRINUM 4"), std::string::npos) << first;
  CPlotSelectDlg again(&view_);
  again.domodal(nullptr);
  EXPECT_FALSE(checked[0]);
  EXPECT_FALSE(checked[1]);
  EXPECT_TRUE(checked[2]) << "the view's bridge restriction sets its filter";
  EXPECT_EQ(shown, qb::res::string(23430)) << "nothing restricted, nothing chosen";
}

// "所有" typed over chosen bridge counts draws every count; the chosen
// entries alone restrict.
TEST_F(PrintDialog, TypingAllOverChosenCountsLiftsTheRestriction) {
  auto filtertext = [&] {
    char text[kFilterTextSize] = {};
    itextseldata(view_.GetZDoc(), view_.GetZView(), nullptr, text);
    clearmsg();
    return std::string(text);
  };
  std::string typed;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto& m = static_cast<CPlotSelectDlg&>(d);
    CPlotSelList* counts = m.DropList(1692);
    counts->List().resetcontent();
    for (int c : {2, 4, 6}) counts->SetItemData(counts->AddString(std::to_string(c)), c);
    // Entry 1 is the count 4, chosen in both cases. Only the typed text differs: with none the
    // chosen entry restricts the view, and with "所有" the text overrules it.
    counts->SelectItem(1);
    d.checkdlgbutton(1683, 1);
    counts->SetEditText(typed);
    d.windowproc(qb::kMsgCommand, qb::kAnswerOk, 0);
    return d.ended() ? d.result() : qb::kAnswerCancel;
  });
  const struct {
    const char* typed;
    bool restricted;
  } cases[] = {{"", true}, {"所有", false}};
  for (const auto& c : cases) {
    typed = c.typed;
    CPlotSelectDlg dialog(&view_);
    dialog.domodal(nullptr);
    const std::string f = filtertext();
    EXPECT_EQ(f.find("BRINUM 4") != std::string::npos, c.restricted) << "typed \"" << c.typed << "\": " << f;
  }
}

TEST(ViewMode, TheViewsRestrictionReadsAsARangeList) {
  struct {
    const char *filter, *word;
    bool found;
    const char* ranges;
  } cases[] = {
      {"STRAIGHT LINTYPE 2 4..6 GRAPH", "LINTYPE", true, "2,4..6"},
      {"lintype ..3 BRINUM 5..", "BRINUM", true, "5.."},
      {"STRAIGHT POINTAGES 255.000", "POINTAGES", true, "255.000"},
      {"LIN BEZIER POI 1.5 BRINUM 2", "POINTAGES", true, "1.5"},
      {"STRAIGHT GRAPH", "BRINUM", false, ""},
      {"", "LINTYPE", false, ""},
  };
  for (const auto& c : cases) {
    // Begins with other text, so the rows that find nothing also prove that the result is emptied
    // and not left as it was.
    std::string ranges = "stale";
    EXPECT_EQ(qb::print::attrfilterrange(c.filter, c.word, &ranges), c.found) << c.filter;
    EXPECT_EQ(ranges, c.ranges) << c.filter;
  }
}

}  // namespace

namespace {

// The core keeps print item names in code page 936: the list and the name
// show them as they read, and a rename stores them back in that code page,
// thirty characters at most and never a character cut in two.
TEST_F(PrintDialog, ThePrintItemsEditorShowsAndStoresNamesInTheCoresCodePage) {
  zprintitem* first = inewpritem();
  const std::string gbk = qb::fromutf8("印刷单元");
  // Copies the bare bytes, without a closing zero; the four characters take eight bytes in the
  // core's code page, far from filling the name.
  std::memcpy(first->name, gbk.data(), gbk.size());
  first->id = 1;
  ASSERT_EQ(isetprintitems(design_, first), 1);
  idelpritem(&first);
  isetcurrentprintitemid(design_, 1);
  std::string listed, edited;
  std::string wide;
  // Thirty characters of two bytes each are 60 bytes in code page 936, and 90 in UTF-8, more than
  // the name can hold. So the second round has to cut the name.
  for (int k = 0; k < 30; ++k) wide += "字";
  int round = 0;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto& p = static_cast<CPrintItems&>(d);
    if (round++ == 0) {
      listed = p.ItemText(0);
      edited = d.getdlgitemtext(2395);
      p.Rename("新名称");
    } else {
      p.Rename(wide);
    }
    d.onok();
    return qb::kAnswerOk;
  });
  // Reads the name as the design holds it, in the core's code page. The length is bounded by the
  // array, and the list that was read is deleted again.
  auto stored = [&] {
    zprintitem* back = nullptr;
    igetprintitems(design_, &back);
    std::string name = back != nullptr ? std::string(back->name, strnlen(back->name, sizeof back->name)) : "";
    idelpritem(&back);
    return name;
  };
  view_.oncmdmsg(2410, 0, nullptr);
  EXPECT_EQ(listed, "印刷单元");
  EXPECT_EQ(edited, "印刷单元");
  EXPECT_EQ(stored(), qb::fromutf8("新名称"));
  view_.oncmdmsg(2410, 0, nullptr);
  const std::string cut = stored();
  // The name consists of two-byte characters alone, so an odd length would mean that the last one
  // was cut in half.
  EXPECT_EQ(cut.size() % 2, 0u) << "whole characters only";
  // Strictly shorter than the array, which leaves a place for the closing zero.
  EXPECT_LT(cut.size(), sizeof zprintitem{}.name);
  EXPECT_EQ(qb::toutf8(cut).substr(0, 3), "字");
}

}  // namespace

namespace {

// The view mode list shows the pen maps' names as they read and applies the
// chosen one by its own bytes: a map named in Chinese is found again.
TEST_F(PrintDialog, TheViewModeListShowsAndAppliesPenMapsNamedInChinese) {
  zplotstyle* pens = nullptr;
  zplotstyle* wide = nullptr;
  newstyle(&pens);
  newstyle(&wide);
  std::strcpy(pens->name, "Pens");
  const std::string gbk = qb::fromutf8("宽线");
  std::memcpy(wide->name, gbk.data(), gbk.size());
  pens->next = wide;
  zplotstyle* const saved = gwork->plotstylelist;
  gwork->plotstylelist = pens;
  isetplotstylebyname(view_.GetZDoc(), view_.GetZView(), "Pens");
  std::vector<std::string> listed;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto* styles = static_cast<qb::desk::ComboBox*>(d.getdlgitem(1687));
    for (int k = 0; k < styles->getcount(); ++k) listed.push_back(styles->getlbtext(k));
    // The list shows UTF-8 while the style's name is stored in code page 936. Finding the entry
    // tests the way to the screen, and the view's style after OK tests the way back.
    const int at = styles->findstringexact(-1, "宽线");
    if (at >= 0) styles->setcursel(at);
    d.windowproc(qb::kMsgCommand, qb::kAnswerOk, 0);
    return d.ended() ? d.result() : qb::kAnswerCancel;
  });
  {
    CPlotSelectDlg dialog(&view_);
    dialog.domodal(nullptr);
  }
  const zplotstyle* now = igetplotstyle(view_.GetZDoc(), view_.GetZView());
  clearmsg();
  EXPECT_EQ(listed, (std::vector<std::string>{"Pens", "宽线"}));
  EXPECT_EQ(now, wide) << "the chosen map draws, not the first";
  isetplotstylebyname(view_.GetZDoc(), view_.GetZView(), "");
  view_.GetZView()->plot.options.style = nullptr;
  // The dialog put the style into the view in two places, so both pointers are cleared before the
  // styles are freed.
  view_.GetZView()->viewoptions.plotstyle = nullptr;
  gwork->plotstylelist = saved;
  wide->next = nullptr;
  freestyle(&wide);
  pens->next = nullptr;
  freestyle(&pens);
}

// "复位" chooses the style the start-up defaults name; when they name none
// the list's first style is chosen and drawn, not the one the view had.
TEST_F(PrintDialog, ResetChoosesTheFirstStyleWhenTheDefaultsNameNone) {
  zplotstyle* pens = nullptr;
  zplotstyle* wide = nullptr;
  newstyle(&pens);
  newstyle(&wide);
  std::strcpy(pens->name, "Pens");
  std::strcpy(wide->name, "Wide");
  pens->next = wide;
  zplotstyle* const saved = gwork->plotstylelist;
  gwork->plotstylelist = pens;
  // The view is on the second style, so a reset that kept the view's own would leave entry 1
  // chosen and be noticed.
  isetplotstylebyname(view_.GetZDoc(), view_.GetZView(), "Wide");
  int before = -1, after = -1;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto* styles = static_cast<qb::desk::ComboBox*>(d.getdlgitem(1687));
    before = styles->getcursel();
    d.windowproc(qb::kMsgCommand, 2278, 0);
    after = styles->getcursel();
    // The dialog is cancelled after the reset. The view must have the first style all the same,
    // which shows that the reset applies its choice at once.
    return qb::kAnswerCancel;
  });
  {
    CPlotSelectDlg dialog(&view_);
    dialog.domodal(nullptr);
  }
  const zplotstyle* now = igetplotstyle(view_.GetZDoc(), view_.GetZView());
  clearmsg();
  EXPECT_EQ(before, 1) << "the dialog opens on the view's style";
  EXPECT_EQ(after, 0);
  EXPECT_EQ(now, pens) << "the reset applies the first style";
  isetplotstylebyname(view_.GetZDoc(), view_.GetZView(), "");
  view_.GetZView()->plot.options.style = nullptr;
  view_.GetZView()->viewoptions.plotstyle = nullptr;
  gwork->plotstylelist = saved;
  wide->next = nullptr;
  freestyle(&wide);
  pens->next = nullptr;
  freestyle(&pens);
}

}  // namespace

namespace {

// "[默认值]" stays the default in the view (drawn white) and is the entry
// the dialog opens on again; a shade chosen later is found the same way.
TEST_F(PrintDialog, TheViewModeScreenColourKeepsTheDefaultAndOpensOnIt) {
  // The entry to choose, set by run before each opening. A negative number means look only: the
  // dialog notes the entry it opened on and is cancelled.
  int pick = 0;
  int opened = -2;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto* colours = static_cast<qb::desk::ComboBox*>(d.getdlgitem(2460));
    opened = colours->getcursel();
    if (pick < 0) return qb::kAnswerCancel;
    colours->setcursel(pick);
    d.windowproc(qb::kMsgCommand, (static_cast<uintptr_t>(qb::kNotifyComboSelChange) << 16) | 2460, 0);
    d.windowproc(qb::kMsgCommand, qb::kAnswerOk, 0);
    return d.ended() ? d.result() : qb::kAnswerCancel;
  });
  auto run = [&](int entry) {
    pick = entry;
    CPlotSelectDlg dialog(&view_);
    dialog.domodal(nullptr);
  };
  run(1);
  EXPECT_EQ(view_.BackgroundColor(), 0x000000u) << "黑";
  run(0);
  // The default is kept as a value of its own, apart from any shade, so the dialog can tell it
  // from a white the user chose.
  EXPECT_EQ(view_.BackgroundColor(), 0xFFFFFFFFu) << "the default itself";
  run(-1);
  EXPECT_EQ(opened, 0) << "the dialog opens on [默认值]";
  run(2);
  run(-1);
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(view_.BackgroundColor(), 0x7F7F7Fu);
  // Gives the view a plain white again, so the teardown does not run on the shade of the last
  // round.
  view_.SetScreenColour(0xFFFFFF);
}

}  // namespace

namespace {

// The print items editor is a command of the design window's 视图 menu: the
// frame hands it to the active view, which opens the editor when the design
// has print items.
TEST_F(PrintDialog, TheDesignWindowsViewMenuOpensThePrintItemsEditor) {
  const qb::menubar* menu = qb::res::menu(130);
  ASSERT_NE(menu, nullptr);
  bool listed = false;
  for (const qb::menuitem& popup : menu->items)
    if (popup.text == "(&V)视图")
      for (const qb::menuitem& item : popup.items) listed = listed || item.id == 2410;
  EXPECT_TRUE(listed);
  zprintitem* first = inewpritem();
  std::strcpy(first->name, "Unit 1");
  first->id = 1;
  ASSERT_EQ(isetprintitems(design_, first), 1);
  idelpritem(&first);
  std::vector<uint32_t> opened;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    opened.push_back(d.templateid());
    return qb::kAnswerCancel;
  });
  // The frame passes the command to the active child, so the child has to be made active before
  // the message is sent.
  frame_.activate(&child_);
  frame_.sendmessage(qb::kMsgCommand, 2410, 0);
  // Exactly one dialog, the print items editor with template 412. A second entry would mean that
  // the command was handled twice.
  EXPECT_EQ(opened, std::vector<uint32_t>{412});
}

}  // namespace

namespace {

// An item naming no layer restricts nothing: the view shows every layer,
// and no layer of the list carries a check.
TEST_F(PrintDialog, APrintItemWithoutLayersShowsEveryLayerUnchecked) {
  const int layer = icreateoverlay(design_, view_.GetZView(), "Unit", 1, 0);
  ASSERT_GT(layer, 0);
  clearmsg();
  zprintitem* first = inewpritem();
  std::strcpy(first->name, "Empty");
  first->id = 1;
  ASSERT_EQ(isetprintitems(design_, first), 1);
  idelpritem(&first);
  isetcurrentprintitemid(design_, 1);
  bool base = false, unit = false, anychecked = true;
  int rows = 0;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    auto& p = static_cast<CPrintItems&>(d);
    auto table = std::make_unique<zoverlayuse>();
    igetoverlaysused(design_, view_.GetZView(), table.get());
    clearmsg();
    // Layer 0 is the main design and layer the overlay made above. Both are read while the editor
    // is open, because the editor sets the view's layers to match the item.
    base = table->shown[0] != 0;
    unit = table->shown[layer] != 0;
    rows = p.LayerCount();
    // Starts as true and is cleared only here, so the check at the end fails if the editor never
    // opened.
    anychecked = false;
    for (int k = 0; k < rows; ++k) anychecked = anychecked || p.LayerChecked(k);
    return qb::kAnswerCancel;
  });
  view_.oncmdmsg(2410, 0, nullptr);
  EXPECT_EQ(rows, 2);
  EXPECT_TRUE(base);
  EXPECT_TRUE(unit);
  EXPECT_FALSE(anychecked);
}

}  // namespace
