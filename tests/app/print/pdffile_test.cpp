// Printing where no printer is set up: the print dialog takes the PDF file,
// File > Print Setup chooses its paper, and the example carton comes out
// whole, at its size on A3 and at the scale the dialog states on A4; a file
// that cannot be written is told and nothing is printed.
#include <QImage>
#include <QRect>
#include <QPixmap>
#include <QWidget>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/companions.h"
#include "app/kmapp.h"
#include "app/print/preview.h"
#include "app/print/printdlg.h"
#include "app/print/printsetup.h"
#include "platform/base/printservice.h"
#include "platform/base/winmsg.h"
#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"
#include "tests/app/doctesthelpers.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kPrintTemplate = 9, kSetupTemplate = 1539, kPreviewTemplate = 188;
constexpr uint32_t kFull = 1153, kFit = 1152, kPrinterButton = 1139, kPreviewButton = 1188;
constexpr uint32_t kPaperList = 1137, kPortrait = 1056, kLandscape = 1057;
// The example carton's blank, millimetres.
constexpr float kBlankWidth = 256.6f, kBlankHeight = 231.2f;
constexpr int kDpi = 100;

// The first page of a PDF as pdftoppm draws it at kDpi; a null image when
// the renderer is missing.
QImage firstpage(const fs::path& pdf) {
  const QString program = QStandardPaths::findExecutable("pdftoppm");
  if (program.isEmpty()) return QImage();
  const fs::path stem = pdf.string() + "-page";
  QProcess p;
  p.start(program, {"-f", "1", "-l", "1", "-r", QString::number(kDpi), "-png", "-singlefile",
                    QString::fromStdString(pdf.string()), QString::fromStdString(stem.string())});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return QImage();
  return QImage(QString::fromStdString(stem.string() + ".png"));
}

// The rectangle of everything drawn on the page, millimetres, and the
// longest run of drawing along its left and right edges (within half a
// millimetre of them).
struct inkbox {
  float width = 0, height = 0;
  float leftedge = 0, rightedge = 0;
};
inkbox ink(const QImage& page) {
  int left = page.width(), right = -1, top = page.height(), bottom = -1;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QColor c = page.pixelColor(x, y);
      if (c.red() + c.green() + c.blue() >= 600) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  if (right < left) return inkbox{};
  auto edgerun = [&](int from, int to) {
    int most = 0;
    for (int x = std::max(0, from); x <= std::min(page.width() - 1, to); ++x) {
      int n = 0;
      for (int y = top; y <= bottom; ++y) {
        const QColor c = page.pixelColor(x, y);
        if (c.red() + c.green() + c.blue() < 600) ++n;
      }
      most = std::max(most, n);
    }
    return most * 25.4f / kDpi;
  };
  const int half = kDpi / 50;
  return inkbox{(right - left + 1) * 25.4f / kDpi, (bottom - top + 1) * 25.4f / kDpi, edgerun(left, left + half),
                edgerun(right - half, right)};
}

float pagewidthmm(const QImage& page) { return page.width() * 25.4f / kDpi; }

// The pixels that hold anything drawn within the rectangle, as a box.
QRect inkpixels(const QImage& image, const QRect& within) {
  QRect box;
  for (int y = std::max(0, within.top()); y <= std::min(image.height() - 1, within.bottom()); ++y)
    for (int x = std::max(0, within.left()); x <= std::min(image.width() - 1, within.right()); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() + c.green() + c.blue() < 600) box |= QRect(x, y, 1, 1);
    }
  return box;
}

// Where the drawing lies on its paper: its left, top, right and bottom
// edges as fractions of the paper's width and height from the top left.
struct placement {
  double left, top, right, bottom;
};
placement placed(const QRect& drawing, const QRect& paper) {
  const double w = paper.width(), h = paper.height();
  return placement{(drawing.left() - paper.left()) / w, (drawing.top() - paper.top()) / h,
                   (drawing.right() + 1 - paper.left()) / w, (drawing.bottom() + 1 - paper.top()) / h};
}

class PdfFilePrint : public ::testing::Test {
 protected:
  void SetUp() override {
    qb::desk::setmessageboxhook([this](const qb::desk::messageboxcall& c) {
      boxes_.push_back(c.text);
      return qb::kAnswerOk;
    });
    corestart().init = [](const char*) { return 1; };
    corestart().setversioninfo = [](const char*, const char*) {};
    // A print server that lists no printer.
    CPrintDlg::SetPrintService(&server_);
    app_ = std::make_unique<CKMApp>();
    app_->setarguments({"quorbyx"});
    ASSERT_TRUE(app_->InitInstance());
    folder_ = doctest_helpers::freshoutputfolder("print-pdffile");
    const std::string line = "cd '" + folder_.string() + "' && " + QB_KORVID_PROGRAM + " --save CARTON.QRD '" +
                             QB_SOURCE_DIR + "/examples/carton.cmd' >/dev/null 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
    ASSERT_NE(app_->OpenDocumentFile((folder_ / "CARTON.QRD").string()), nullptr);
  }
  void TearDown() override {
    app_->ExitInstance();
    app_.reset();
    resetcorestart();
    CPrintDlg::SetPrintService(nullptr);
    qb::desk::setmessageboxhook(nullptr);
    qb::desk::setfiledialoghook(nullptr);
    qb::desk::setmodalhook(nullptr);
    qb::desk::pumpmessages();
  }

  // Answers the print set-up with the paper of that name, portrait.
  bool setup(qb::desk::Dialog& d, const std::string& paper) {
    auto& s = static_cast<CPrintSetupDlg&>(d);
    for (const auto& p : s.Printers()) setupprinters_.push_back(p.name);
    int k = 0;
    for (const auto& p : s.Papers()) {
      if (p.name == paper) break;
      ++k;
    }
    if (k == static_cast<int>(s.Papers().size())) return false;
    static_cast<qb::desk::ComboBox*>(d.getdlgitem(kPaperList))->setcursel(k);
    d.checkdlgbutton(kLandscape, 0);
    d.checkdlgbutton(kPortrait, 1);
    d.onok();
    return true;
  }

  // The file prompt answers with the file of that name in the folder.
  void answerfile(const std::string& name) {
    qb::desk::setfiledialoghook([this, name](const qb::desk::filedialogcall& c) {
      prompts_.push_back(c.title);
      suggested_.push_back(fs::path(c.filename).filename().string());
      qb::desk::filedialogresult r;
      r.ok = true;
      r.paths.push_back(name.front() == '/' ? name : (folder_ / name).string());
      return r;
    });
  }

  static void press(qb::desk::Dialog& d, uint32_t id) { d.windowproc(qb::kMsgCommand, id, 0); }

  qb::FakePrintService server_;
  std::unique_ptr<CKMApp> app_;
  fs::path folder_;
  std::vector<std::string> boxes_, prompts_, suggested_, setupprinters_;
};

TEST_F(PdfFilePrint, TheCartonGoesWholeToAPdfAtItsSizeOnA3AndAtTheStatedScaleOnA4) {
  const std::string pdf = qb::print::pdffiledestination();
  // File > Print Setup: the PDF file is the one destination; A3 it is.
  bool answered = false;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    if (d.templateid() != kSetupTemplate) return qb::kAnswerCancel;
    answered = setup(d, "A3");
    return d.result();
  });
  EXPECT_TRUE(RunFrameCommand(57606));
  ASSERT_TRUE(answered);
  EXPECT_EQ(setupprinters_, std::vector<std::string>{pdf});

  // File > Print: no word about a missing printer; full size, Enter.
  std::string printer;
  bool opened = false;
  answerfile("CARTON.PDF");
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    if (d.templateid() != kPrintTemplate) return qb::kAnswerCancel;
    opened = true;
    printer = d.getdlgitemtext(1149);
    d.checkdlgbutton(kFit, 0);
    d.checkdlgbutton(kFull, 1);
    press(d, kFull);
    EXPECT_EQ(static_cast<CPrintDlg&>(d).pageCount, 1) << "the blank fits A3";
    press(d, qb::kAnswerOk);
    return d.ended() ? d.result() : qb::kAnswerCancel;
  });
  EXPECT_TRUE(RunFrameCommand(57607));
  ASSERT_TRUE(opened);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  EXPECT_EQ(printer, pdf);
  EXPECT_EQ(prompts_, std::vector<std::string>{"打印到文件"});
  EXPECT_EQ(suggested_, std::vector<std::string>{"CARTON.PDF"}) << "not the design's own file";
  ASSERT_TRUE(fs::exists(folder_ / "CARTON.PDF"));
  const QImage a3 = firstpage(folder_ / "CARTON.PDF");
  if (a3.isNull()) {
    if (qgetenv("CI") == "true") FAIL() << "pdftoppm (poppler-utils) is missing";
    GTEST_SKIP() << "pdftoppm (poppler-utils) is missing";
  }
  EXPECT_NEAR(pagewidthmm(a3), 297, 0.5);
  const inkbox full = ink(a3);
  EXPECT_NEAR(full.width, kBlankWidth, kBlankWidth * 0.01);
  EXPECT_NEAR(full.height, kBlankHeight, kBlankHeight * 0.01);

  // The printer button of the print dialog shows the same set-up: A4, and
  // the whole blank on one page at the scale the dialog states; the preview
  // draws the page.
  float scale = 0;
  bool prepared = false;
  QImage preview;
  answerfile("CARTON-A4.PDF");
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    if (d.templateid() == kSetupTemplate) {
      setup(d, "A4");
      return d.result();
    }
    if (d.templateid() == kPreviewTemplate) {
      CPreviewPlot& plot = static_cast<CPreviewDlg&>(d).Plot();
      prepared = plot.PreparePage();
      // What the preview shows once its paints are done.
      qb::desk::pumpmessages();
      preview = plot.widget()->grab().toImage();
      return qb::kAnswerCancel;
    }
    if (d.templateid() != kPrintTemplate) return qb::kAnswerCancel;
    auto& p = static_cast<CPrintDlg&>(d);
    press(d, kPrinterButton);
    EXPECT_EQ(d.isdlgbuttonchecked(kFit), 1u);
    scale = p.scale;
    press(d, kPreviewButton);
    press(d, qb::kAnswerOk);
    return d.ended() ? d.result() : qb::kAnswerCancel;
  });
  EXPECT_TRUE(RunFrameCommand(57607));
  EXPECT_TRUE(prepared);
  ASSERT_FALSE(preview.isNull());
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  const QImage a4 = firstpage(folder_ / "CARTON-A4.PDF");
  ASSERT_FALSE(a4.isNull());
  // The preview's page is the PDF's: the paper's frame, drawn two pixels
  // outside the paper, holds the carton where the PDF's page has it.
  const QRect frame = inkpixels(preview, preview.rect());
  ASSERT_GT(frame.width(), preview.width() / 2) << "the preview shows no paper";
  const QRect paper = frame.adjusted(2, 2, -2, -2);
  const QRect drawing = inkpixels(preview, frame.adjusted(3, 3, -3, -3));
  ASSERT_FALSE(drawing.isEmpty()) << "the preview shows the paper's frame only";
  EXPECT_NEAR(paper.height() / double(paper.width()), 297.0 / 210, 0.01);
  const placement shown = placed(drawing, paper), printed = placed(inkpixels(a4, a4.rect()), a4.rect());
  EXPECT_NEAR(shown.left, printed.left, 0.01);
  EXPECT_NEAR(shown.top, printed.top, 0.01);
  EXPECT_NEAR(shown.right, printed.right, 0.01);
  EXPECT_NEAR(shown.bottom, printed.bottom, 0.01);
  EXPECT_NEAR(pagewidthmm(a4), 210, 0.5);
  // 200 mm between the margins over the blank's 256.6.
  EXPECT_NEAR(scale, 200 / kBlankWidth, 0.002);
  const inkbox fit = ink(a4);
  EXPECT_NEAR(fit.width, kBlankWidth * scale, kBlankWidth * scale * 0.01);
  EXPECT_NEAR(fit.width / fit.height, kBlankWidth / kBlankHeight, 0.01 * kBlankWidth / kBlankHeight);
  // The blank fills the printable width: its glue flap's edge and the last
  // panel's edge lie on the printable area's edges and are drawn whole.
  EXPECT_GT(fit.leftedge, 0.9f * 111 * scale) << "the glue flap's edge";
  EXPECT_GT(fit.rightedge, 0.9f * 120 * scale) << "the last panel's edge";
}

TEST_F(PdfFilePrint, AFileThatCannotBeWrittenIsToldAndNothingIsPrinted) {
  // Permissions hold nobody back who may do anything; a file system that
  // takes no new files does.
  fs::path target;
  if (::geteuid() == 0) {
    target = "/sys/quorbyx-print-" + std::to_string(::getpid()) + ".pdf";
  } else {
    const fs::path locked = folder_ / "locked";
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    target = locked / "CARTON.PDF";
  }
  answerfile(target.string());
  bool stayed = false;
  qb::desk::setmodalhook([&](qb::desk::Dialog& d) -> int {
    if (d.templateid() != kPrintTemplate) return qb::kAnswerCancel;
    press(d, qb::kAnswerOk);
    stayed = !d.ended();
    return qb::kAnswerCancel;
  });
  EXPECT_TRUE(RunFrameCommand(57607));
  EXPECT_TRUE(stayed);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "文件访问" + target.string() + "被拒绝.");
  EXPECT_FALSE(fs::exists(target));
  std::error_code ec;
  fs::permissions(folder_ / "locked", fs::perms::owner_all, fs::perm_options::replace, ec);
}

}  // namespace
