// The design-file preview: the worker opens and plots the file into the
// window, the description and size rows follow the design, files that
// cannot be previewed say so, and a stop ends the job at once.
#include "buildpaths.h"
#include "ui/common/files/docplotwnd.h"
#include "ui/common/files/filedlg.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/kmapp.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "iface/dbrecords.h"
#include "iface/docvars.h"
#include "iface/documents.h"
#include "iface/workspace.h"
#include "korvid/context.h"
#include "platform/base/crossthread.h"
#include "ui/common/util/evaluation.h"
#include "platform/qt/hooks.h"
#include "platform/qt/messages.h"

namespace fs = std::filesystem;

namespace {

fs::path outdir() {
  fs::path p = fs::path(QB_TEST_OUTPUT_DIR);
  fs::create_directories(p);
  return p;
}

// A copy of the box with its sizes set, saved by the console program.
fs::path savedbox(const std::string& name, const std::string& extra) {
  const fs::path cmd = outdir() / (name + ".cmd");
  {
    std::ofstream out(cmd);
    std::ifstream in(QB_SOURCE_DIR "/examples/box.cmd");
    for (std::string line; std::getline(in, line);)
      if (line.rfind("PRINT", 0) != 0) out << line << "\n";
    out << extra;
  }
  const fs::path qrd = outdir() / (name + ".QRD");
  fs::remove(qrd);
  const std::string run = std::string(QB_KORVID_PROGRAM) + " --save " + qrd.string() + " " + cmd.string() +
                          " >/dev/null 2>&1";
  EXPECT_EQ(std::system(run.c_str()), 0);
  return qrd;
}

// Paints (which starts the job), waits for the worker and delivers its report.
void preview(CDocPlotWnd& wnd, const std::string& path) {
  wnd.SetFile(path, CDocPlotWnd::Statics{}, 0);
  wnd.updatewindow();
  ASSERT_TRUE(wnd.WaitForJob(60000));
  for (int i = 0; i < 200 && wnd.Running(); ++i) qb::desk::pumpmessages();
  EXPECT_FALSE(wnd.Running());
}

}  // namespace

TEST(DocPlotPreview, TheWorkerPlotsTheBoxAndItsSizes) {
  CKMApp app;
  const fs::path box = savedbox("preview-box", "SET L = 100\nSET W = 50\nSET D = 30\n");
  CDocPlotWnd wnd;
  ASSERT_TRUE(wnd.Create(qb::winrect{0, 0, 400, 300}, nullptr, 0));
  wnd.showwindow(qb::kShow);
  preview(wnd, box.string());
  EXPECT_TRUE(wnd.Plotted()) << wnd.Message();
  EXPECT_EQ(wnd.SizeLabel(), "L x W x D:");
  EXPECT_EQ(wnd.SizeText(), "100.00 x 50.00 x 30.00");
  // No description and no short descriptions: both rows hidden.
  EXPECT_FALSE(wnd.StaticShown(0));
  EXPECT_FALSE(wnd.StaticShown(1));
  EXPECT_FALSE(wnd.StaticShown(3));
  EXPECT_TRUE(wnd.StaticShown(9));
  const QImage picture = wnd.picture();
  int ink = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) ink += (picture.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
  EXPECT_GT(ink, 200);
  picture.save(QString::fromStdString((outdir() / "preview.png").string()));
  std::ofstream(outdir() / "preview.txt") << wnd.SizeLabel() << "\n" << wnd.SizeText() << "\n";

  // Only W: "W:" and one value.
  const fs::path onlyw = outdir() / "onlyw.cmd";
  std::ofstream(onlyw) << "FROM 0,0 TO 10,0\nSET W = 5\n";
  const fs::path qrd = outdir() / "ONLYW.QRD";
  fs::remove(qrd);
  ASSERT_EQ(std::system((std::string(QB_KORVID_PROGRAM) + " --save " + qrd.string() + " " + onlyw.string() +
                         " >/dev/null 2>&1").c_str()), 0);
  preview(wnd, qrd.string());
  EXPECT_EQ(wnd.SizeLabel(), "W:");
  EXPECT_EQ(wnd.SizeText(), "5.00");
}

// A value of the short-descriptions row that the next design leaves empty
// shows empty, not the text of the design before.
TEST(DocPlotPreview, TheDescriptionRowsFollowEachDesign) {
  CKMApp app;
  // A line with short descriptions, saved by the core.
  auto described = [](const std::string& name, const char* first, const char* second) {
    zdoc_tag doc{};
    zview_tag view{};
    iinitdoc(&doc);
    iinitdocview(&doc, &view);
    icreatenewdes(&doc, &view);
    EXPECT_TRUE(RunCommandLine(&doc, &view, "FROM 0,0 TO 10,0"));
    iIDBInitVars(&doc, 0);
    EXPECT_NE(isetitextvar(&doc, "DBREC.SDSC1$", first), 0);
    if (second != nullptr) {
      EXPECT_NE(isetitextvar(&doc, "DBREC.SDSC2$", second), 0);
    }
    const fs::path qrd = outdir() / (name + ".QRD");
    fs::remove(qrd);
    isetfilename(&doc, qrd.string().c_str());
    EXPECT_TRUE(isavedesign(&doc, nullptr, 0, nullptr));
    idestroydoc(&doc);
    return qrd;
  };
  const fs::path both = described("PREVIEW-DESC2", "first", "second");
  const fs::path one = described("PREVIEW-DESC1", "only", nullptr);
  // Chosen one after the other in an open dialog.
  CFileDlg dialog({0}, 0, true, "Open", ".QRD", "", 0, false);
  dialog.OnInitDone(qb::winrect{10, 10, 510, 410});
  CDocPlotWnd::Statics statics{};
  auto show = [&](const fs::path& path) {
    dialog.OnSelectionChanged(path.string());
    ASSERT_NE(dialog.Preview(), nullptr);
    statics = dialog.Preview()->Statics();
    CDocPlotWnd& plot = dialog.Preview()->Plot();
    plot.invalidate(true);
    plot.updatewindow();
    ASSERT_TRUE(plot.WaitForJob(60000));
    for (int i = 0; i < 200 && plot.Running(); ++i) qb::desk::pumpmessages();
  };
  show(both);
  CDocPlotWnd* shown = &dialog.Preview()->Plot();
  EXPECT_TRUE(shown->StaticShown(5));
  EXPECT_EQ(statics[5]->text(), "second");
  show(one);
  EXPECT_TRUE(shown->StaticShown(3));
  EXPECT_EQ(statics[3]->text(), "only");
  EXPECT_EQ(statics[5]->text(), "");
  EXPECT_EQ(statics[2]->text(), "简短说明 1:") << "the labels keep their texts";
  // A file that gives no description hides the rows of the one before.
  const fs::path bad = outdir() / "preview-notadesign.QRD";
  std::ofstream(bad) << "not a design";
  show(bad);
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(shown->StaticShown(i)) << i;
}

TEST(DocPlotPreview, FilesThatCannotBePreviewed) {
  CKMApp app;
  CDocPlotWnd wnd;
  ASSERT_TRUE(wnd.Create(qb::winrect{0, 0, 200, 100}, nullptr, 0));
  wnd.showwindow(qb::kShow);
  // 3D models of other kinds give no job.
  for (const char* name : {"part.stp", "part.SLDPRT"}) {
    wnd.SetFile((outdir() / name).string(), CDocPlotWnd::Statics{}, 0);
    wnd.updatewindow();
    EXPECT_FALSE(wnd.Running()) << name;
  }
  const fs::path zae = outdir() / "model.zae";
  std::ofstream(zae) << "PK\x03\x04 not really";
  preview(wnd, zae.string());
  EXPECT_EQ(wnd.Message(), "No preview available");
  EXPECT_FALSE(wnd.Plotted());
  // Any bytes, an empty file or no file: a message of the core, no plot.
  const fs::path junk = outdir() / "junk.QRD";
  std::ofstream(junk, std::ios::binary) << std::string("\x01\x02garbage\xff\xfe", 12);
  const fs::path empty = outdir() / "empty.QRD";
  std::ofstream(empty).close();
  for (const fs::path& p : {junk, empty, outdir() / "missing.QRD"}) {
    preview(wnd, p.string());
    EXPECT_FALSE(wnd.Plotted()) << p;
    EXPECT_FALSE(wnd.Message().empty()) << p;
  }
}

namespace {

uint32_t crc32of(const std::string& data) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : data) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

void put(std::string* out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A stored (uncompressed) archive of one member.
void writezip(const fs::path& path, const std::string& name, const std::string& data) {
  const uint32_t crc = crc32of(data);
  const uint32_t size = static_cast<uint32_t>(data.size());
  std::string z;
  put(&z, 0x04034b50, 4), put(&z, 20, 2), put(&z, 0, 2), put(&z, 0, 2), put(&z, 0, 2), put(&z, 0x21, 2);
  put(&z, crc, 4), put(&z, size, 4), put(&z, size, 4), put(&z, static_cast<uint32_t>(name.size()), 2), put(&z, 0, 2);
  z += name + data;
  const uint32_t central = static_cast<uint32_t>(z.size());
  put(&z, 0x02014b50, 4), put(&z, 20, 2), put(&z, 20, 2), put(&z, 0, 2), put(&z, 0, 2), put(&z, 0, 2);
  put(&z, 0x21, 2), put(&z, crc, 4), put(&z, size, 4), put(&z, size, 4);
  put(&z, static_cast<uint32_t>(name.size()), 2), put(&z, 0, 2), put(&z, 0, 2), put(&z, 0, 2), put(&z, 0, 2);
  put(&z, 0, 4), put(&z, 0, 4);
  z += name;
  const uint32_t centralsize = static_cast<uint32_t>(z.size()) - central;
  put(&z, 0x06054b50, 4), put(&z, 0, 2), put(&z, 0, 2), put(&z, 1, 2), put(&z, 1, 2);
  put(&z, centralsize, 4), put(&z, central, 4), put(&z, 0, 2);
  std::ofstream(path, std::ios::binary) << z;
}

QImage redpicture() {
  QImage red(80, 60, QImage::Format_RGB32);
  red.fill(qRgb(255, 0, 0));
  return red;
}

// Pixels well away from white and from black: the picture's own red.
int redpixels(const QImage& picture) {
  int n = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb c = picture.pixel(x, y);
      n += qRed(c) > 160 && qGreen(c) < 100 && qBlue(c) < 100;
    }
  return n;
}

}  // namespace

TEST(DocPlotPreview, PicturesAndModelThumbnailsArePlotted) {
  CKMApp app;
  CDocPlotWnd wnd;
  ASSERT_TRUE(wnd.Create(qb::winrect{0, 0, 200, 150}, nullptr, 0));
  wnd.showwindow(qb::kShow);
  // A picture file is not a design: it is shown as a picture.
  const fs::path png = outdir() / "red.png";
  ASSERT_TRUE(redpicture().save(QString::fromStdString(png.string())));
  preview(wnd, png.string());
  EXPECT_TRUE(wnd.Plotted()) << wnd.Message();
  EXPECT_GT(redpixels(wnd.picture()), 2000);
  wnd.picture().save(QString::fromStdString((outdir() / "previewpicture.png").string()));
  EXPECT_FALSE(wnd.StaticShown(9)) << "a picture has no sizes";

  // A model archive shows its thumbnail.
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(redpicture().save(&buffer, "JPG"));
  const fs::path zae = outdir() / "thumbed.ZAE";
  writezip(zae, "thumbnail.jpg", std::string(jpeg.constData(), static_cast<size_t>(jpeg.size())));
  preview(wnd, zae.string());
  EXPECT_TRUE(wnd.Plotted()) << wnd.Message();
  EXPECT_GT(redpixels(wnd.picture()), 2000);
  const fs::path other = outdir() / "other.zae";
  writezip(other, "model.dae", "<x/>");
  preview(wnd, other.string());
  EXPECT_FALSE(wnd.Plotted());
  EXPECT_EQ(wnd.Message(), "No preview available");

  // PDF and Illustrator pages are not converted: no preview, read on this
  // thread, and nothing is left for the next command.
  for (const char* name : {"page.pdf", "art.AI"}) {
    const fs::path p = outdir() / name;
    std::ofstream(p) << "%PDF-1.4\n%%EOF\n";
    preview(wnd, p.string());
    EXPECT_FALSE(wnd.Plotted()) << name;
    EXPECT_EQ(wnd.Message(), "No preview available") << name;
  }
}

TEST(DocPlotPreview, AnotherFileStopsTheRunningJobFirst) {
  CKMApp app;
  const fs::path box = savedbox("preview-stop", "SET L = 100\n");
  CDocPlotWnd wnd;
  ASSERT_TRUE(wnd.Create(qb::winrect{0, 0, 300, 200}, nullptr, 0));
  wnd.showwindow(qb::kShow);
  wnd.SetFile(box.string(), CDocPlotWnd::Statics{}, 0);
  wnd.updatewindow();
  ASSERT_TRUE(wnd.Running());
  const auto start = std::chrono::steady_clock::now();
  wnd.Stop();
  EXPECT_FALSE(wnd.Running());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // The stopped job's report finds nobody; the next one plots.
  for (int i = 0; i < 20; ++i) qb::desk::pumpmessages();
  EXPECT_FALSE(wnd.Plotted());
  wnd.SetFile(box.string(), CDocPlotWnd::Statics{}, 0);
  wnd.updatewindow();
  wnd.SetFile(box.string(), CDocPlotWnd::Statics{}, 0);
  preview(wnd, box.string());
  EXPECT_TRUE(wnd.Plotted()) << wnd.Message();
  EXPECT_EQ(wnd.SizeLabel(), "L x W:");
  EXPECT_TRUE(CDocPlotWnd::WaitForLateWorkers(60000));
}

TEST(DocPlotPreview, AWorkerThatOutlivesItsStopKeepsItsOwnRecord) {
  CKMApp app;
  const fs::path box = savedbox("preview-late", "SET L = 70\n");
  {
    CDocPlotWnd wnd;
    ASSERT_TRUE(wnd.Create(qb::winrect{0, 0, 300, 200}, nullptr, 0));
    wnd.showwindow(qb::kShow);
    for (int round = 0; round < 5; ++round) {
      wnd.SetFile(box.string(), CDocPlotWnd::Statics{}, 0);
      wnd.updatewindow();
      // No waiting at all: the job is left to end on its own (taken back
      // before a worker began it, or stopped once begun).
      if (round % 2 == 1) wnd.WaitForJob(1);
      wnd.Stop(0);
      EXPECT_FALSE(wnd.Running());
    }
    // The next job has a record of its own and plots.
    preview(wnd, box.string());
    EXPECT_TRUE(wnd.Plotted()) << wnd.Message();
    EXPECT_EQ(wnd.SizeLabel(), "L x W:");
    // Gone while a job runs: the window waits for nobody, the job ends alone.
    wnd.SetFile(box.string(), CDocPlotWnd::Statics{}, 0);
    wnd.updatewindow();
  }
  EXPECT_TRUE(CDocPlotWnd::WaitForLateWorkers(60000));
  for (int i = 0; i < 20; ++i) qb::desk::pumpmessages();
}

TEST(DocPlotPreview, EachPreviewShowsOnlyItsOwnDesign) {
  CKMApp app;
  const fs::path box = savedbox("preview-first", "SET L = 100\nSET W = 50\n");
  const fs::path line = outdir() / "preview-line.cmd";
  std::ofstream(line) << "FROM 0,0 TO 10,2\n";
  const fs::path qrd = outdir() / "PREVIEW-LINE.QRD";
  fs::remove(qrd);
  ASSERT_EQ(std::system((std::string(QB_KORVID_PROGRAM) + " --save " + qrd.string() + " " + line.string() +
                         " >/dev/null 2>&1").c_str()), 0);
  QImage alone;
  {
    CDocPlotWnd wnd;
    ASSERT_TRUE(wnd.Create(qb::winrect{0, 0, 300, 200}, nullptr, 0));
    wnd.showwindow(qb::kShow);
    preview(wnd, qrd.string());
    ASSERT_TRUE(wnd.Plotted()) << wnd.Message();
    alone = wnd.picture().copy();
  }
  // The same design after the box in one window: the window's picture
  // holds nothing of the box.
  CDocPlotWnd wnd;
  ASSERT_TRUE(wnd.Create(qb::winrect{0, 0, 300, 200}, nullptr, 0));
  wnd.showwindow(qb::kShow);
  preview(wnd, box.string());
  ASSERT_TRUE(wnd.Plotted()) << wnd.Message();
  EXPECT_NE(wnd.picture(), alone);
  preview(wnd, qrd.string());
  ASSERT_TRUE(wnd.Plotted()) << wnd.Message();
  EXPECT_EQ(wnd.picture(), alone);
  EXPECT_TRUE(CDocPlotWnd::WaitForLateWorkers(60000));
}

// Another thread in a long core call: a stop returns at once rather than
// after it, as the job has not reached the core.
TEST(DocPlotPreview, AStopDoesNotWaitForACoreTheJobHasNotReached) {
  CKMApp app;
  const fs::path box = savedbox("preview-busy", "SET L = 40\n");
  CDocPlotWnd wnd;
  ASSERT_TRUE(wnd.Create(qb::winrect{0, 0, 120, 80}, nullptr, 0));
  wnd.showwindow(qb::kShow);
  for (int round = 0; round < 2; ++round) {
    qb::syncevent held, release;
    std::thread busy([&] {
      zcoreguard lock;
      held.set();
      release.wait(5000);
    });
    ASSERT_TRUE(held.wait(60000));
    wnd.SetFile(box.string(), CDocPlotWnd::Statics{}, 0);
    wnd.updatewindow();
    // At once, and once the worker has had time to take the job up and
    // wait for the core.
    if (round == 1) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto start = std::chrono::steady_clock::now();
    wnd.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200)) << "round " << round;
    EXPECT_FALSE(wnd.Running());
    release.set();
    busy.join();
  }
  EXPECT_TRUE(CDocPlotWnd::WaitForLateWorkers(60000));
  for (int i = 0; i < 20; ++i) qb::desk::pumpmessages();
  EXPECT_FALSE(wnd.Plotted());
  preview(wnd, box.string());
  EXPECT_TRUE(wnd.Plotted()) << wnd.Message();
}

// The file dialog never waits for the worker: its message loop alone must
// bring every report, however soon after the post it runs.
TEST(DocPlotPreview, TheMessageLoopAloneDeliversEveryReport) {
  CKMApp app;
  const fs::path box = savedbox("preview-loop", "SET L = 20\n");
  CDocPlotWnd wnd;
  ASSERT_TRUE(wnd.Create(qb::winrect{0, 0, 120, 80}, nullptr, 0));
  wnd.showwindow(qb::kShow);
  for (int round = 0; round < 50; ++round) {
    wnd.SetFile(box.string(), CDocPlotWnd::Statics{}, 0);
    wnd.updatewindow();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (wnd.Running() && std::chrono::steady_clock::now() < until) qb::desk::pumpmessages();
    ASSERT_FALSE(wnd.Running()) << "round " << round;
    EXPECT_TRUE(wnd.Plotted()) << wnd.Message();
  }
  EXPECT_TRUE(CDocPlotWnd::WaitForLateWorkers(60000));
}

TEST(DocPlotPreview, AStopLeavesNothingForTheNextCommand) {
  CKMApp app;
  const fs::path box = savedbox("preview-after", "SET L = 10\n");
  CDocPlotWnd wnd;
  ASSERT_TRUE(wnd.Create(qb::winrect{0, 0, 100, 100}, nullptr, 0));
  wnd.showwindow(qb::kShow);
  for (int round = 0; round < 5; ++round) {
    wnd.SetFile(box.string(), CDocPlotWnd::Statics{}, 0);
    wnd.updatewindow();
    if (round % 2 == 1) wnd.WaitForJob(60000);  // ended before the stop
    wnd.Stop(round < 3 ? 60000 : 0);
  }
  EXPECT_TRUE(CDocPlotWnd::WaitForLateWorkers(60000));
  zdoc_tag doc{};
  zview_tag view{};
  iinitdoc(&doc);
  iinitdocview(&doc, &view);
  icreatenewdes(&doc, &view);
  EXPECT_TRUE(RunCommandLine(&doc, &view, "SET L = 100"));
  idestroydoc(&doc);
}

// Resizing the preview's frame must not leave it blank: the design is
// plotted again at the new size; a paint of the same size keeps the plot.
TEST(DocPlotPreview, AResizedPreviewIsPlottedAgain) {
  CKMApp app;
  const fs::path box = savedbox("preview-resize", "SET L = 100\nSET W = 50\n");
  CDocplotWindow frame;
  ASSERT_TRUE(frame.Create(qb::winrect{0, 0, 400, 300}, nullptr));
  CDocPlotWnd& plot = frame.Plot();
  auto settle = [&] {
    plot.updatewindow();
    ASSERT_TRUE(plot.WaitForJob(60000));
    for (int i = 0; i < 200 && plot.Running(); ++i) qb::desk::pumpmessages();
    ASSERT_FALSE(plot.Running());
  };
  auto ink = [&] {
    const QImage picture = plot.picture();
    int n = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) n += (picture.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return n;
  };
  plot.SetFile(box.string(), frame.Statics(), 0);
  settle();
  ASSERT_TRUE(plot.Plotted()) << plot.Message();
  const int before = ink();
  ASSERT_GT(before, 200);
  // Repainted at the same size: no new job, the plot stays.
  plot.invalidate(true);
  plot.updatewindow();
  EXPECT_FALSE(plot.Running());
  EXPECT_EQ(ink(), before);
  const int oldwidth = plot.clientrect().right;
  frame.movewindow(0, 0, 600, 420, true);
  ASSERT_NE(plot.clientrect().right, oldwidth);
  settle();
  EXPECT_TRUE(plot.Plotted()) << plot.Message();
  EXPECT_EQ(plot.picture().width(), plot.clientrect().right);
  EXPECT_GT(ink(), 200);
  EXPECT_TRUE(CDocPlotWnd::WaitForLateWorkers(60000));
}

TEST(DocPlotPreview, TheFrameBesideTheFileDialogShowsTheSizeRow) {
  CKMApp app;
  const fs::path box = savedbox("preview-frame", "SET L = 100\nSET W = 50\nSET D = 30\n");
  CDocplotWindow frame;
  ASSERT_TRUE(frame.Create(qb::winrect{0, 0, 400, 300}, nullptr));
  const CDocPlotWnd::Statics statics = frame.Statics();
  for (qb::desk::Window* w : statics) ASSERT_NE(w, nullptr);
  frame.Plot().SetFile(box.string(), statics, 0);
  frame.Plot().invalidate(true);
  frame.Plot().updatewindow();
  ASSERT_TRUE(frame.Plot().WaitForJob(60000));
  for (int i = 0; i < 200 && frame.Plot().Running(); ++i) qb::desk::pumpmessages();
  qb::desk::pumpmessages();
  EXPECT_EQ(statics[8]->text(), "L x W x D:");
  EXPECT_EQ(statics[9]->text(), "100.00 x 50.00 x 30.00");
  // The plot leaves room for the three rows below it.
  EXPECT_LT(frame.Plot().clientrect().bottom, frame.clientrect().bottom - 40);
  // Without the statics the plot takes the whole frame.
  CDocplotWindow bare;
  ASSERT_TRUE(bare.Create(qb::winrect{0, 0, 400, 300}, nullptr, false));
  EXPECT_EQ(bare.Statics()[0], nullptr);
  EXPECT_EQ(bare.Plot().clientrect().bottom, bare.clientrect().bottom);
}
