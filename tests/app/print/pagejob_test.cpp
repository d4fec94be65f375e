// A design printed headless: a 390 x 150 mm rectangle at full size on the
// fake printer's A4 with 5 mm margins, into PDF files and as server jobs.
#include "app/print/pagejob.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/cadview.h"
#include "app/mainframe.h"
#include "korvid/context.h"
#include "korvid/plotdevice.h"
#include "iface/documents.h"
#include "platform/base/winstyles.h"
#include "tests/app/doctesthelpers.h"

namespace qb::print {
namespace {

// Lays a drawn rectangle out over the fake printer's pages, sends the page commands through
// printpages and pagejob, and examines the resulting PDFs and recorded jobs. The fixture prepares
// view, design, printer and layout, so a case only sets run options and picks what executes a
// command. That is either framer, which draws a simple page itself, or runner, which passes the
// command to the view. Both record what they were given, and assertion messages print it on
// failure.
int countpdfpages(const std::filesystem::path& p) {
  const std::string s = doctest_helpers::readall(p);
  int n = 0;
  // The search text also matches the page tree's "/Type /Pages" node, so the twelve-character
  // comparison leaves that out. One tree node with two pages gives 2.
  for (size_t at = s.find("/Type /Page"); at != std::string::npos; at = s.find("/Type /Page", at + 1))
    if (s.compare(at, 12, "/Type /Pages") != 0) ++n;
  return n;
}

class PrintBox : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(frame_.loadframe(128, qb::kStyleOverlappedWindow, qb::kFrameAddToTitle, nullptr,
                                 qb::winrect{0, 0, 1000, 800}));
    ASSERT_TRUE(child_.createchild(&frame_, &view_, &doc_, "BOX.QRD", qb::winrect{0, 0, 400, 300}));
    design_ = inewtemporarydesign();
    view_.SetCoreDocument(design_);
    for (const char* line : {"FROM 0,0 TO 390,0", "FROM 390,0 TO 390,150", "FROM 390,150 TO 0,150",
                             "FROM 0,150 TO 0,0"}) {
      // Starting at -1 makes a command that never reports a result count as failed too.
      int failed = -1;
      view_.RunCommand(line, &failed);
      ASSERT_EQ(failed, 0) << line;
    }
    FakePrintService::entry e;
    e.name = "Test";
    e.media = printmedia{210, 297, 5, 5, 5, 5};
    service_.entries.push_back(e);
    service_.defaultname = "Test";
    ASSERT_TRUE(usecurrentprinter(service_, "", &printer_));
    // The printer has to be chosen first, because the layout takes its paper size and margins from
    // it, and layoutpages needs both along with the plot area.
    l_.paperSize = printer_.paperSize;
    l_.margins = printer_.margins;
    l_.plotArea = {0, 390, 150, 0};
    parts_.selection = "SEC :";
    // A4 less 5 mm on each side leaves 200 x 287 mm. The 390 mm width needs two pages and the 150
    // mm height one, so the run ends at page 2.
    run_.toPage = layoutpages(l_).total();
  }
  void TearDown() override { iclosetemporarydesign(design_); }

  // Stands in for the plot verb where the test is about the job: draws the
  // page's frame on the printer handed to the core, between the page
  // brackets the printer driver sets.
  std::function<bool(const std::string&)> framer() {
    // The lambda holds the fixture's this pointer, so it must not outlive the test. The command is
    // recorded before anything can fail.
    return [this](const std::string& c) {
      commands_.push_back(c);
      zprintdlg* handed = getprintsettings();
      // The checks run left to right, so the device is only touched once settings and device
      // exist. Returning false reports the command as failed to the job.
      if (handed == nullptr || handed->dc == nullptr || !handed->dc->startpage()) return false;
      qb::PrinterDC* dc = handed->dc;
      qb::dcpen pen;
      pen.width = 5;
      dc->selectpen(pen);
      // With a hollow brush the rectangle is an outline only.
      qb::dcbrush hollow;
      hollow.kind = qb::dcbrushkind::hollow;
      dc->selectbrush(hollow);
      dc->rectangle(100, 100, dc->width() - 100, dc->height() - 100);
      dc->textout(200, 200, "BOX", 3);
      return dc->endpage();
    };
  }

  std::function<bool(const std::string&)> runner() {
    return [this](const std::string& c) {
      int failed = -1;
      view_.RunCommand(c, &failed);
      commands_.push_back(c);
      // Keeps the first six characters of the core's message, enough for a failed assertion to
      // show which message it was.
      if (failed != 0) codes_.push_back(std::string(gifacemsg, 6));
      return failed == 0;
    };
  }

  CMainFrame frame_;
  qb::desk::Document doc_;
  CKMView view_;
  qb::desk::MdiChild child_;
  zdoc_tag* design_ = nullptr;
  FakePrintService service_;
  printerchoice printer_;
  layout l_;
  commandparts parts_;
  printrun run_;
  std::vector<std::string> commands_, codes_;
};

TEST_F(PrintBox, ToFileGivesOneA4PdfPerPage) {
  ASSERT_EQ(run_.toPage, 2);
  const std::filesystem::path folder = doctest_helpers::freshoutputfolder("print");
  run_.printToFile = true;
  pagejob job(service_, printer_, framer(), folder.string());
  // The first call gets an empty name and answers BOX.PDF. The next gets that name back and
  // numbers it, so page 2 goes to BOX_2.PDF.
  auto ask = [&](int page, std::string* file) {
    *file = file->empty() ? (folder / "BOX.PDF").string() : numberfilename(*file, page);
    return true;
  };
  // The empty() checks matter because back() on an empty vector is undefined.
  ASSERT_EQ(printpages(l_, parts_, run_, jobsteps(job, ask)), printresult::done)
      << (commands_.empty() ? "" : commands_.back()) << " " << job.failurestring() << " "
      << (codes_.empty() ? "" : codes_.back());
  EXPECT_EQ(countpdfpages(folder / "BOX.PDF"), 1);
  EXPECT_EQ(countpdfpages(folder / "BOX_2.PDF"), 1);
  const std::string pdf = doctest_helpers::readall(folder / "BOX.PDF");
  // A4 is 210 mm wide, and 210 / 25.4 * 72 is about 595.28 points. Only the whole part is matched,
  // leaving the decimals and the height open.
  EXPECT_NE(pdf.find("MediaBox [0 0 595"), std::string::npos);
  // The title is expected as UTF-16 big-endian: the byte order mark FE FF, then a zero byte before
  // each ASCII character. The zero is built as a one-character string because a "\0" literal would
  // append nothing.
  std::string title = "\xFE\xFF";
  for (char c : std::string("Quorbyx Plot")) title += std::string(1, '\0') + c;
  EXPECT_NE(pdf.find(title), std::string::npos) << "the document is titled as the job";
  EXPECT_TRUE(service_.jobs.empty());
}

TEST_F(PrintBox, ToThePrinterSubmitsAJobPerPageAndCopy) {
  pagejob job(service_, printer_, framer(), doctest_helpers::freshoutputfolder("print-jobs").string());
  ASSERT_EQ(printpages(l_, parts_, run_, jobsteps(job, nullptr)), printresult::done) << job.failurestring();
  ASSERT_EQ(service_.jobs.size(), 2u);
  for (const auto& j : service_.jobs) {
    EXPECT_EQ(j.title, "Quorbyx Plot");
    EXPECT_EQ(j.destination, "Test");
    EXPECT_GT(j.bytes, 100u);
    EXPECT_FALSE(std::filesystem::exists(j.pdfpath)) << "the spooled document is removed";
  }
  // Copies are submitted as separate jobs, so 2 pages times 2 copies make 4. The list is cleared
  // first so that the two earlier jobs are not counted.
  run_.copies = 2;
  service_.jobs.clear();
  ASSERT_EQ(printpages(l_, parts_, run_, jobsteps(job, nullptr)), printresult::done);
  EXPECT_EQ(service_.jobs.size(), 4u);

  service_.refusejobs = true;
  EXPECT_EQ(printpages(l_, parts_, run_, jobsteps(job, nullptr)), printresult::failed);
  // A refused job leaves a message number with pagejob itself, unlike a failed plot command, where
  // the number stays 0.
  EXPECT_EQ(job.failurestring(), 1728);
}

// Uses runner in place of framer, so the pages come from the core plotting the four drawn lines,
// not from the fixture's own frame.
TEST_F(PrintBox, TheDesignPrintsThroughThePlotVerb) {
  const std::filesystem::path folder = doctest_helpers::freshoutputfolder("print-design");
  run_.printToFile = true;
  pagejob job(service_, printer_, runner(), folder.string());
  auto ask = [&](int page, std::string* file) {
    *file = file->empty() ? (folder / "BOX.PDF").string() : numberfilename(*file, page);
    return true;
  };
  const printresult r = printpages(l_, parts_, run_, jobsteps(job, ask));
  ASSERT_EQ(r, printresult::done) << (codes_.empty() ? "" : codes_.back());
  EXPECT_EQ(countpdfpages(folder / "BOX.PDF"), 1);
  EXPECT_EQ(countpdfpages(folder / "BOX_2.PDF"), 1);
}

TEST_F(PrintBox, AFailedPageLeavesNoFile) {
  const std::filesystem::path folder = doctest_helpers::freshoutputfolder("print-failed");
  pagejob job(service_, printer_, [](const std::string&) { return false; }, folder.string());
  EXPECT_FALSE(job.run("plot prtman", (folder / "BOX.PDF").string()));
  EXPECT_EQ(job.failurestring(), 0) << "the core holds the message";
  EXPECT_FALSE(std::filesystem::exists(folder / "BOX.PDF"));
  // An empty file name takes the printer route, where a failed command must not submit a job
  // either.
  EXPECT_FALSE(job.run("plot prtman", ""));
  EXPECT_TRUE(service_.jobs.empty());
  // The job was also given this folder to work in, so an empty folder shows that no spooled
  // document stayed behind.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
}  // namespace qb::print

namespace qb::print {
namespace {

TEST_F(PrintBox, ATiledPlotOnThePrinterComesOutAPagePerTile) {
  const std::filesystem::path folder = doctest_helpers::freshoutputfolder("print-tiles");
  pagejob job(service_, printer_, runner(), folder.string());
  // Calls the job directly with the command for page 1. Adding TILE makes that single command
  // produce several pages in one file, where printpages would write a file per page.
  const std::string page = pagecommand(l_, parts_, 1);
  ASSERT_TRUE(job.run(page + " TILE", (folder / "TILES.PDF").string()))
      << page << " " << (codes_.empty() ? "" : codes_.back());
  EXPECT_EQ(countpdfpages(folder / "TILES.PDF"), 2) << "390 mm across an A4 page";
  // The plot has just two tiles, so asking for tile 9 fails and must leave no file.
  EXPECT_FALSE(job.run(page + " TILE 9", (folder / "BAD.PDF").string()));
  EXPECT_FALSE(std::filesystem::exists(folder / "BAD.PDF"));
}

}  // namespace
}  // namespace qb::print
