/*
 * Follows printing from the choice of a printer to the commands sent for its pages, with a fake
 * printer list and callbacks that record what they are given. The recorder's callbacks name the
 * output files and keep the command and file of each page run, so a test can compare the sequence
 * printpages produces without a printer. Other tests work with files on disk and with a print
 * service whose socket nobody serves.
 */
#include "app/print/printjob.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/platform/base/ippresponder.h"

namespace qb::print {
namespace {

// The same entry is filled in twice, so the order matters: orientation is set after "Test" has
// gone in, which leaves that printer at its default.
FakePrintService testprinters() {
  FakePrintService s;
  FakePrintService::entry e;
  e.name = "Test";
  e.media = printmedia{210, 297, 5, 5, 5, 5};
  s.entries.push_back(e);
  e.name = "Edge";
  e.media = printmedia{210, 297, 0, 3, 0, 4};
  e.orientation = printorientation::landscape;
  s.entries.push_back(e);
  s.defaultname = "Test";
  return s;
}

TEST(PrintJob, TheDefaultPrinterBringsItsPaper) {
  FakePrintService s = testprinters();
  printerchoice c;
  ASSERT_TRUE(usecurrentprinter(s, "", &c));
  EXPECT_EQ(c.name, "Test");
  EXPECT_FLOAT_EQ(c.paperSize.x, 210);
  EXPECT_FLOAT_EQ(c.paperSize.y, 297);
  EXPECT_EQ(c.margins, (frect{5, 5, 5, 5}));
  EXPECT_EQ(c.orientation, 0);

  // "edge" finds the printer listed as "Edge", so case does not count. Margins of 0 come out as
  // 0.5, while 3 and 4 stay as right and top.
  ASSERT_TRUE(usecurrentprinter(s, "edge", &c));
  EXPECT_EQ(c.margins, (frect{0.5f, 3, 4, 0.5f}));
  EXPECT_EQ(c.orientation, 1);

  // An unknown name fails even though a default is still set; there is no falling back to it.
  EXPECT_FALSE(usecurrentprinter(s, "Missing", &c));
  s.defaultname.clear();
  EXPECT_FALSE(usecurrentprinter(s, "", &c));
}

TEST(PrintJob, PdfWriterIsKnownByName) {
  EXPECT_TRUE(ispdfwritername("acrobat pdfwriter"));
  EXPECT_TRUE(ispdfwritername("Acrobat PDFWriter"));
  EXPECT_FALSE(ispdfwritername("Acrobat PDFWriter 2"));
}

struct recorder {
  std::vector<std::string> commands, files;
  int failat = -1;
  // The callbacks hold a pointer to this recorder, so it has to outlive the steps handed out.
  pagesteps steps() {
    pagesteps s;
    // The string carries the name from page to page: empty gives BOX.PDF, and from that page 2
    // makes BOX_2.PDF.
    s.askfile = [](int page, std::string* file) {
      *file = file->empty() ? std::string("BOX.PDF") : numberfilename(*file, page);
      return true;
    };
    s.runpage = [this](const std::string& c, const std::string& f) {
      commands.push_back(c);
      files.push_back(f);
      // The command just stored is already counted, so failat = 1 fails the first one; -1 matches
      // no count.
      return static_cast<int>(commands.size()) != failat;
    };
    return s;
  }
};

layout boxlayout() {
  layout l;
  l.paperSize = {210, 297};
  l.margins = {5, 5, 5, 5};
  l.plotArea = {0, 390, 150, 0};
  return l;
}

TEST(PrintJob, PagesRunInOrderWithACopyPerJob) {
  recorder r;
  printrun run;
  run.toPage = 2;
  run.copies = 2;
  EXPECT_EQ(printpages(boxlayout(), commandparts{}, run, r.steps()), printresult::done);
  ASSERT_EQ(r.commands.size(), 4u);
  EXPECT_EQ(r.commands[0], r.commands[1]);
  EXPECT_NE(r.commands[0], r.commands[2]);
  // 390 mm of drawing on 200 mm of printable width takes two pages, and the second starts at 200.
  EXPECT_NE(r.commands[2].find(" from 200.0000*#m "), std::string::npos);
}

TEST(PrintJob, PrintToFileNumbersThePages) {
  recorder r;
  printrun run;
  run.toPage = 2;
  run.printToFile = true;
  EXPECT_EQ(printpages(boxlayout(), commandparts{}, run, r.steps()), printresult::done);
  ASSERT_EQ(r.files.size(), 2u);
  EXPECT_EQ(r.files[0], "BOX.PDF");
  EXPECT_EQ(r.files[1], "BOX_2.PDF");
  EXPECT_NE(r.commands[1].find(" OUT \"BOX_2.PDF\""), std::string::npos);
}

TEST(PrintJob, RangesRefusalsAndFailures) {
  recorder r;
  printrun run;
  run.fromPage = 2;
  run.toPage = 1;
  // A range that ends before it starts counts as done, with nothing sent.
  EXPECT_EQ(printpages(boxlayout(), commandparts{}, run, r.steps()), printresult::done);
  EXPECT_TRUE(r.commands.empty());

  run = printrun{};
  run.toPage = 2;
  run.printToFile = true;
  // These steps still record into the same recorder, so the check below shows that a refused file
  // name stops the run before a command goes out.
  pagesteps refuse = r.steps();
  refuse.askfile = [](int, std::string*) { return false; };
  EXPECT_EQ(printpages(boxlayout(), commandparts{}, run, refuse), printresult::refused);
  EXPECT_TRUE(r.commands.empty());

  // The failure is picked by count, which works because both runs above left the recorder empty.
  // It ends the run: page 2 is not tried.
  r.failat = 1;
  run.printToFile = false;
  EXPECT_EQ(printpages(boxlayout(), commandparts{}, run, r.steps()), printresult::failed);
  EXPECT_EQ(r.commands.size(), 1u);

  // The PDF writer asks for the files but leaves them out of the command.
  recorder w;
  // printToFile is still false here, so pdfWriter alone makes the run ask for names.
  run.pdfWriter = true;
  EXPECT_EQ(printpages(boxlayout(), commandparts{}, run, w.steps()), printresult::done);
  ASSERT_EQ(w.files.size(), 2u);
  EXPECT_EQ(w.files[1], "BOX_2.PDF");
  EXPECT_EQ(w.commands[1].find(" OUT "), std::string::npos);
}

TEST(PrintJob, FakeServiceKeepsJobs) {
  FakePrintService s = testprinters();
  const std::string path = ::testing::TempDir() + "fakejob.pdf";
  // The temporary stream closes at the end of the statement, so the contents are written before
  // the job is submitted.
  std::ofstream(path) << "%PDF-1.4\n";
  EXPECT_TRUE(s.submitpdf("Test", "Quorbyx Plot", path));
  ASSERT_EQ(s.jobs.size(), 1u);
  EXPECT_EQ(s.jobs[0].title, "Quorbyx Plot");
  s.refusejobs = true;
  EXPECT_FALSE(s.submitpdf("Test", "Quorbyx Plot", path));
  std::remove(path.c_str());
}

// The system's print server is never asked here: the service is pointed at
// a local socket of the test's own that nobody serves, as on a machine
// without a print server.
TEST(PrintJob, APrintServerThatDoesNotAnswerOffersNoPrinterAndTakesNoJob) {
  const std::filesystem::path socket = qb::testfakes::ownname(::testing::TempDir(), "ipp-nobody", ".sock");
  std::filesystem::remove(socket);
  std::unique_ptr<PrintService> s = makecupsservice(socket.string());
  EXPECT_TRUE(s->destinations().empty());
  EXPECT_EQ(s->defaultdestination(), "");
  printmedia m;
  EXPECT_FALSE(s->defaultmedia("Test", &m));
  EXPECT_EQ(s->defaultorientation("Test"), printorientation::unknown);
  // The file exists, so the refusal below cannot come from a missing PDF.
  const std::string path = qb::testfakes::ownname(::testing::TempDir(), "unspooled", ".pdf");
  std::ofstream(path) << "%PDF-1.4\n";
  EXPECT_FALSE(s->submitpdf("Test", "Quorbyx Plot", path));
  std::remove(path.c_str());
  printerchoice c;
  EXPECT_FALSE(usecurrentprinter(*s, "", &c));
  EXPECT_FALSE(usecurrentprinter(*s, "Test", &c));
}

}  // namespace
}  // namespace qb::print

namespace qb::print {
namespace {

TEST(PrintJob, OutputFilesAreSuggestedAndOldOnesRemovedByExactPath) {
  EXPECT_EQ(suggestoutputfile("/srv/cartons/box.pdf", "", 1), "/srv/cartons/BOX.PDF");
  EXPECT_EQ(suggestoutputfile("/srv/cartons/box.qrd", "", 1), "/srv/cartons/BOX.PDF")
      << "never the design's own file";
  EXPECT_EQ(suggestoutputfile("Design1", "", 1), "DESIGN1.PDF");
  // With an earlier output name given, that name is numbered for the page instead of a new one
  // being made from the design.
  EXPECT_EQ(suggestoutputfile("/srv/cartons/box.pdf", "/srv/cartons/BOX.PDF", 2), "/srv/cartons/BOX_2.PDF");

  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "print-accept";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // A name that reads as more than one word to the command language.
  const std::filesystem::path target = folder / "My Box.PDF";
  // This is the first word of the target's name. A removal that split the path at the space would
  // delete this file instead.
  const std::filesystem::path neighbour = folder / "My";
  std::ofstream(target) << "old";
  std::ofstream(neighbour) << "keep";
  EXPECT_TRUE(acceptoutputfile(target.string()));
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_TRUE(std::filesystem::exists(neighbour));
  EXPECT_TRUE(acceptoutputfile((folder / "NEW.PDF").string()));
  // A file that is not there yet is fine, but its folder has to exist.
  EXPECT_FALSE(acceptoutputfile((folder / "missing" / "BOX.PDF").string()));
  std::filesystem::create_directories(folder / "DIR.PDF");
  EXPECT_FALSE(acceptoutputfile((folder / "DIR.PDF").string()));
  EXPECT_FALSE(acceptoutputfile(""));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace qb::print
