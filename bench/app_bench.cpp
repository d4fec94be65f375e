// Overlays of a view: DrawHints of 10,000 short lines and arcs (highlights
// and rubber bands are redrawn on every pointer move) on a full-HD window
// picture, against a plain QPainter drawing the same device points as
// polylines on a QImage. The target is to stay within 2 times the QPainter
// time.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "app/gwnd.h"
#include "core/cmds/lasso.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/ws/tempdocs.h"
#include "korvid/context.h"
#include "core/geom/primitives.h"
#include "core/lang/execloop.h"
#include "core/model/itemlist.h"
#include "core/model/work.h"
#include "korvid/transformdrags.h"
#include "core/model/item.h"
#include "core/model/view.h"
#include "platform/qt/qtdc.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kItems = 10000;
constexpr float kPixel = 0.29f;

class BenchWnd : public CGWnd {
 public:
  BenchWnd() { SetWindowSize(kWidth, kHeight); }
  CKMView* GetView() override { return nullptr; }
  CCadView* GetCadView() override { return nullptr; }
  qb::desk::Window* GetWindow() override { return nullptr; }
  zdoc_tag* GetZDoc() override { return nullptr; }
  zview_tag* GetZView() override { return nullptr; }
  bool IsCloseUp() override { return false; }
};

// Short lines and arcs scattered over the window, every other one a quarter arc of
// ten pixels' radius, in world units (identity transform).
std::vector<zlineitem> scattered() {
  std::vector<zlineitem> items(kItems);
  for (int i = 0; i < kItems; ++i) {
    zlineitem& l = items[i];
    l.type = 1;
    const float x = static_cast<float>((i * 97) % (kWidth - 40) + 20) * kPixel;
    const float y = static_cast<float>((i * 61) % (kHeight - 40) + 20) * kPixel;
    if (i % 2 == 0) {
      l.geom.radius = -1;
      l.geom.startx = x;
      l.geom.starty = y;
      l.geom.endx = x + 15 * kPixel;
      l.geom.endy = y + 5 * kPixel;
    } else {
      const float r = 10 * kPixel;
      l.geom.radius = r;
      l.geom.centrex = x;
      l.geom.centrey = y;
      l.geom.startx = x + r;
      l.geom.starty = y;
      l.geom.endx = x;
      l.geom.endy = y + r;
      l.geom.sweep = 1.5707964f;
    }
    l.next = i + 1 < kItems ? &items[i + 1] : nullptr;
  }
  return items;
}

// The device points DrawHints makes of them, as polylines.
class Recorder : public qb::desk::QtDC {
 public:
  Recorder() : QtDC(kWidth, kHeight) {}
  void polydraw(const qb::dcpoint* points, const uint8_t* kinds, int count) override {
    for (int k = 0; k < count; ++k) {
      if (kinds[k] == qb::kPointMoveTo || lines.empty()) lines.emplace_back();
      lines.back() << QPoint(points[k].x, points[k].y);
    }
  }
  std::vector<QPolygon> lines;
};

void BM_DrawHints(benchmark::State& state) {
  std::vector<zlineitem> items = scattered();
  BenchWnd w;
  qb::desk::QtDC dc(kWidth, kHeight, qb::rgbcolor(255, 255, 255));
  qb::dcpen pen;
  pen.color = qb::rgbcolor(255, 0, 255);
  dc.selectpen(pen);
  for (auto _ : state) {
    w.DrawHints(&dc, &items[0], false);
    dc.flush();
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_DrawHints)->Unit(benchmark::kMillisecond);

void BM_QPainterPolylines(benchmark::State& state) {
  std::vector<zlineitem> items = scattered();
  BenchWnd w;
  Recorder r;
  w.DrawHints(&r, &items[0], false);
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (auto _ : state) {
    QPainter p(&image);
    p.setPen(QPen(QColor(255, 0, 255), 0));
    for (const QPolygon& line : r.lines) p.drawPolyline(line);
    p.end();
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_QPainterPolylines)->Unit(benchmark::kMillisecond);

}  // namespace

// Designs of 100,000 lines opened and saved through the document (core
// file streams, the save beside the target moved over it) against the
// console's own restore and save of the same file in the same run. The
// target is to stay within 1.2 times the console's time.
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "app/kmdoc.h"
#include "core/cmds/savecmd.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/ws/tempdocs.h"
#include "korvid/context.h"
#include "core/model/work.h"
#include "core/ws/wsrestore.h"

namespace {

constexpr int kDesignItems = 100000;

// No windows here: a failure is printed.
struct printhandler : CMessageHandler {
  int ShowMessage(const std::string& text, int, qb::windowid) override {
    std::fprintf(stderr, "%s\n", text.c_str());
    return 1;
  }
};

std::unique_ptr<CKMDoc> newdoc() {
  auto doc = std::make_unique<CKMDoc>();
  doc->SetHandler(std::make_unique<printhandler>());
  return doc;
}

// A design written to a file of the name in a folder of its own (names
// looked up there are not searched for among the many files of the
// temporary folder), its items put in by fill; the path.
std::string writedesign(const char* folder, const char* name, const std::function<void(zdoc_tag&)>& fill) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  const auto dir = std::filesystem::temp_directory_path() / (std::string(folder) + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / name).string();
  zdoc_tag doc{};
  zview_tag view{};
  iinitdoc_impl(&doc);
  iinitview_impl(&view);
  setcurdoc(&doc);
  setcurview(&view);
  newemptydoc(&doc, "");
  fill(doc);
  resetdocworksection(&doc, &view);
  savedesignwithembedded(&doc, path.c_str());
  clearmsg();
  setcurdoc(nullptr);
  setcurview(nullptr);
  freeview(&view);
  freedoc(&doc);
  return path;
}

const std::string& bigdesign() {
  static std::string path;
  if (!path.empty()) return path;
  path = writedesign("qb-bench-docs-", "BIG.QRD", [](zdoc_tag& doc) {
    // Sub-sections of 25,000 lines: item numbers run to 30,000.
    constexpr int kPerSection = 25000;
    for (int s = 1; s <= kDesignItems / kPerSection; ++s) {
      zitemtree* section = newtreenode();
      const std::string name = "P" + std::to_string(s);
      addsectionnode(section, name.c_str(), s * 100, doc.rootsection);
      section->header->parentnode = doc.rootsection;
      for (int i = 0; i < kPerSection; ++i) {
        zitem* item = nullptr;
        allocitem(&item, ITEM_LINE);
        zlineitem* l = asline(item);
        l->itemnum = static_cast<uint16_t>(i + 1);
        l->typecode = 1;
        l->pointage = 2;
        l->geom.radius = -1.0f;
        l->geom.starty = static_cast<float>(i);
        l->geom.endx = 10.0f;
        l->geom.endy = static_cast<float>(i);
        l->geom.length = 10.0f;
        additemnode(&doc, item, section, nullptr);
      }
    }
  });
  return path;
}

void BM_DesignOpen_Document(benchmark::State& state) {
  const std::string& path = bigdesign();
  for (auto _ : state) {
    benchmark::DoNotOptimize(newdoc()->OnOpenDocument(path));
  }
}
BENCHMARK(BM_DesignOpen_Document)->Unit(benchmark::kMillisecond);

void BM_DesignOpen_Console(benchmark::State& state) {
  const std::string& path = bigdesign();
  for (auto _ : state) {
    zdoc_tag doc{};
    iinitdoc_impl(&doc);
    benchmark::DoNotOptimize(restoredesignfile(&doc, path.c_str(), 1));
    idestroydoc_impl(&doc);
  }
}
BENCHMARK(BM_DesignOpen_Console)->Unit(benchmark::kMillisecond);

void BM_DesignSave_Document(benchmark::State& state) {
  auto opened = newdoc();
  CKMDoc& doc = *opened;
  doc.OnOpenDocument(bigdesign());
  const std::string out = bigdesign() + ".doc.QRD";
  for (auto _ : state) benchmark::DoNotOptimize(doc.OnSaveDocument(out));
  std::filesystem::remove(out);
}
BENCHMARK(BM_DesignSave_Document)->Unit(benchmark::kMillisecond);

void BM_DesignSave_Console(benchmark::State& state) {
  auto opened = newdoc();
  CKMDoc& doc = *opened;
  doc.OnOpenDocument(bigdesign());
  const std::string out = bigdesign() + ".console.QRD";
  for (auto _ : state) benchmark::DoNotOptimize(savedesignwithembedded(doc.GetZDoc(), out.c_str()));
  std::filesystem::remove(out);
}
BENCHMARK(BM_DesignSave_Console)->Unit(benchmark::kMillisecond);

}  // namespace

// Moving the picture of a design of 100,000 lines in a full-HD view: one
// wheel notch (the zoom about the pointer and the repaint it needs) and one
// step of a middle-button pan (the contents scrolled, the strip uncovered
// painted), against a full paint of the same view in the same run. The
// target is a notch and a pan step each within 1.2 times the full paint.
#include <QApplication>

#include "app/cadview.h"
#include "app/desdoc.h"
#include "app/desview.h"
#include "app/kmapp.h"
#include "platform/qt/messages.h"

namespace {

constexpr int kViewWidth = 1920, kViewHeight = 1080;

struct viewbench {
  std::unique_ptr<CKMDoc> doc;
  std::unique_ptr<CKMView> view;
};

// Kept to the end of the process: windows destroyed after the application
// has gone would crash on exit.
viewbench& benchview() {
  static viewbench& b = *new viewbench;
  if (b.view != nullptr) return b;
  static int argc = 1;
  static char name[] = "app_bench";
  static char* argv[] = {name, nullptr};
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  // The application's settings (the wheel step among them), not started.
  static CKMApp* settings = new CKMApp();
  (void)app, (void)settings;
  const std::string& path = bigdesign();
  // A design view, as the program opens a design in: its tool manager makes
  // the tools a wheel notch or a pan step goes through.
  auto doc = std::make_unique<CDesDoc>();
  doc->SetHandler(std::make_unique<printhandler>());
  b.doc = std::move(doc);
  b.doc->OnOpenDocument(path);
  b.view = std::make_unique<CDesView>();
  b.view->setdocument(b.doc.get());
  qb::desk::createparams p;
  p.style = qb::kStylePopup | qb::kStyleVisible;
  p.rect = {0, 0, kViewWidth, kViewHeight};
  b.view->create(p);
  b.view->oninitialupdate();
  b.view->onactivateview(true, b.view.get(), nullptr);
  return b;
}

intptr_t screenpoint(CKMView& v, int x, int y) {
  const qb::winpoint s = v.clienttoscreen(qb::winpoint{x, y});
  return static_cast<intptr_t>((s.x & 0xFFFF) | (s.y << 16));
}

void BM_ViewFullPaint(benchmark::State& state) {
  CKMView& v = *benchview().view;
  for (auto _ : state) {
    v.invalidate(true);
    v.updatewindow();
  }
}
BENCHMARK(BM_ViewFullPaint)->Unit(benchmark::kMillisecond);

// 50 notches, in and out in turn at the window centre.
void BM_ViewWheelNotch(benchmark::State& state) {
  CKMView& v = *benchview().view;
  int n = 0;
  for (auto _ : state) {
    v.ResetRedrawWord();
    const int delta = (n++ % 2 == 0) ? 120 : -120;
    v.sendmessage(qb::kMsgMouseWheel, static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16,
                  screenpoint(v, kViewWidth / 2, kViewHeight / 2));
  }
  v.ResetRedrawWord();
}
BENCHMARK(BM_ViewWheelNotch)->Iterations(50)->Unit(benchmark::kMillisecond);

// 500 steps of two pixels right and back.
void BM_ViewPanStep(benchmark::State& state) {
  CKMView& v = *benchview().view;
  const int x0 = kViewWidth / 2, y0 = kViewHeight / 2;
  v.sendmessage(qb::kMsgMButtonDown, qb::kButtonMiddle, (x0 & 0xFFFF) | (y0 << 16));
  // Past the three pixels that start a pan.
  v.sendmessage(qb::kMsgMouseMove, qb::kButtonMiddle, ((x0 + 5) & 0xFFFF) | (y0 << 16));
  int n = 0;
  for (auto _ : state) {
    const int x = x0 + 5 + ((n++ % 2 == 0) ? 2 : 0);
    v.sendmessage(qb::kMsgMouseMove, qb::kButtonMiddle, (x & 0xFFFF) | (y0 << 16));
  }
  v.sendmessage(qb::kMsgMButtonUp, 0, ((x0 + 5) & 0xFFFF) | (y0 << 16));
}
BENCHMARK(BM_ViewPanStep)->Iterations(500)->Unit(benchmark::kMillisecond);

// The move preview of a selection per pointer move: the core's moved copy
// at the cursor (the record prepared at the press) drawn with the XOR pen,
// against DrawHints of the same items in the same run. The targets: within
// 2 times the plain drawing, and time per item at 10^5 within 1.5 times
// that at 10^4 (compare the "preview ns/item" counters).
zitem* previewlines(int n) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  for (int i = 0; i < n; ++i) {
    const float x = static_cast<float>((i * 97) % (kWidth - 40) + 20) * kPixel;
    const float y = static_cast<float>((i * 61) % (kHeight - 40) + 20) * kPixel;
    zlineitem* l = newlinexy(x, y, x + 15 * kPixel, y + 5 * kPixel);
    l->typecode = 1;
    appenditemtail(l, &head, &tail);
  }
  return head;
}

void BM_MovePreview(benchmark::State& state) {
  if (!gwork) {
    initcore();
    latedefaults();
  }
  const int n = static_cast<int>(state.range(0));
  zdraginfo_tag drag{};
  iinitdraginfo_impl(&drag);
  isetmovedrag_impl(&drag, nullptr, {0, 0}, {0, 0});
  drag.items = previewlines(n);
  BenchWnd w;
  qb::desk::QtDC dc(kWidth, kHeight, qb::rgbcolor(255, 255, 255));
  qb::dcpen pen;
  pen.color = qb::rgbcolor(255, 128, 255);
  dc.selectpen(pen);
  dc.setrop(qb::dcrop::exclusiveor);
  double previewns = 0, plainns = 0;
  float step = 0.0f;
  for (auto _ : state) {
    step += 0.25f;
    auto t0 = std::chrono::steady_clock::now();
    zitem* preview = igetdragitems_impl(&drag, {step, step});
    w.DrawHints(&dc, preview, false);
    dc.flush();
    auto t1 = std::chrono::steady_clock::now();
    w.DrawHints(&dc, drag.items, false);
    dc.flush();
    auto t2 = std::chrono::steady_clock::now();
    idelitemlist_impl(&preview);
    previewns += std::chrono::duration<double, std::nano>(t1 - t0).count();
    plainns += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  const double per = static_cast<double>(state.iterations()) * n;
  state.counters["preview ns/item"] = previewns / per;
  state.counters["drawhints ns/item"] = plainns / per;
  state.counters["ratio"] = plainns > 0 ? previewns / plainns : 0.0;
  icleardraginfo_impl(&drag);
}
BENCHMARK(BM_MovePreview)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

// The stretch-by-lasso preview per pointer move: the core's moved copies of
// the caught items (those inside the lasso move, those with one end inside
// stretch) drawn with the XOR pen, against DrawHints of the same items in the
// same run. The targets: within 2 times the plain drawing, and time per item
// at the largest count within 1.5 times that at 10^4 (the "lasso ns/item"
// counters). The core numbers at most 30,000 items in a section, so the
// largest run catches 30,000.
namespace {

// A design of n short lines scattered over the window, numbered from 1 in
// its root section, and a plain copy of them to draw as the yardstick.
struct ScatteredDesign {
  zdoc_tag doc{};
  zview_tag view{};
  zenviron env{};
  zitem* plain = nullptr;

  explicit ScatteredDesign(int n) {
    if (!gwork) {
      initcore();
      latedefaults();
    }
    iinitdoc_impl(&doc);
    iinitview_impl(&view);
    setcurdoc(&doc);
    setcurview(&view);
    newemptydoc(&doc, "");
    initenviron(&doc, doc.rootsection, &env);
    zitem* tail = nullptr;
    for (int i = 0; i < n; ++i) {
      const float x = static_cast<float>((i * 97) % (kWidth - 40) + 20) * kPixel;
      const float y = static_cast<float>((i * 61) % (kHeight - 40) + 20) * kPixel;
      zlineitem* l = newlinexy(x, y, x + 15 * kPixel, y + 5 * kPixel);
      l->itemnum = static_cast<uint16_t>(i + 1);
      additemnode(&doc, l, doc.rootsection, nullptr);
      appenditemtail(newlinexy(x, y, x + 15 * kPixel, y + 5 * kPixel), &plain, &tail);
    }
  }
  ~ScatteredDesign() {
    idelitemlist_impl(&plain);
    setcurdoc(nullptr);
    setcurview(nullptr);
    freeview(&view);
    freedoc(&doc);
  }
};

// A window picture with the XOR pen of the previews.
struct XorPicture {
  BenchWnd w;
  qb::desk::QtDC dc{kWidth, kHeight, qb::rgbcolor(255, 255, 255)};
  XorPicture() {
    qb::dcpen pen;
    pen.color = qb::rgbcolor(255, 128, 255);
    dc.selectpen(pen);
    dc.setrop(qb::dcrop::exclusiveor);
  }
};

// Times the preview that make(step) gives at each pointer move, drawn
// with the XOR pen, against DrawHints of the plain items; the counters are
// per item. The pointer wanders a few pixels, as a drag does.
template <class MakePreview>
void TimePreview(benchmark::State& state, int n, const std::string& counter, zitem* plain, MakePreview make) {
  XorPicture picture;
  double previewns = 0, plainns = 0;
  int moves = 0;
  for (auto _ : state) {
    const float step = 0.25f * static_cast<float>(++moves % 8);
    auto t0 = std::chrono::steady_clock::now();
    zitem* preview = make(step);
    picture.w.DrawHints(&picture.dc, preview, false);
    picture.dc.flush();
    auto t1 = std::chrono::steady_clock::now();
    picture.w.DrawHints(&picture.dc, plain, false);
    picture.dc.flush();
    auto t2 = std::chrono::steady_clock::now();
    idelitemlist_impl(&preview);
    previewns += std::chrono::duration<double, std::nano>(t1 - t0).count();
    plainns += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  const double per = static_cast<double>(state.iterations()) * n;
  state.counters[counter + " ns/item"] = previewns / per;
  state.counters["drawhints ns/item"] = plainns / per;
  state.counters["ratio"] = plainns > 0 ? previewns / plainns : 0.0;
}

void BM_LassoPreview(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ScatteredDesign design(n);
  // Half the items inside, half stretched at their end.
  const int half = n / 2;
  zselitemref* inside = makeselitemrefrange(&design.env, 1, half);
  zselitemref* end = makeselitemrefrange(&design.env, half + 1, n);
  // Stretched lines keep their length whatever the number of moves.
  TimePreview(state, n, "lasso", design.plain,
              [&](float step) { return igetlassodragitems_impl(0, inside, nullptr, end, step, step * 0.5f); });
  idelselitemlst_impl(&end);
  idelselitemlst_impl(&inside);
}
BENCHMARK(BM_LassoPreview)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

// The selection tool's edge drag per pointer move: the stretch set up anew
// from the selection in the design (the factor changes with every step),
// the core's stretched copy at the cursor and its XOR drawing, against
// DrawHints of the same items in the same run. The targets: within 2 times
// the plain drawing, and time per item at the largest count within 1.5
// times that at 10^4 (the "stretch ns/item" counters). A section numbers
// at most 30,000 items, so the largest run stretches 30,000.
void BM_StretchPreview(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  ScatteredDesign design(n);
  zselection selection{0, makeselitemrefrange(&design.env, 1, n)};
  // The right edge of the box dragged: x follows the cursor, y is kept.
  const zcoord_tag anchor{0.0f, static_cast<float>(kHeight) * kPixel / 2.0f};
  const zcoord_tag handle{static_cast<float>(kWidth) * kPixel, anchor.y};
  zdraginfo_tag drag{};
  iinitdraginfo_impl(&drag);
  TimePreview(state, n, "stretch", design.plain, [&](float step) {
    icleardraginfo_impl(&drag);
    isetscalexdrag_impl(&drag, &selection, anchor, handle, 1.0f);
    return igetdragitems_impl(&drag, {handle.x - step, handle.y});
  });
  icleardraginfo_impl(&drag);
  idelselitemlst_impl(&selection.refs);
}
BENCHMARK(BM_StretchPreview)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace

// The design check as a design becomes active: the gap and double-line
// searches of a design of about 100,000 lines (25,000 squares; one in a
// hundred has a side drawn twice and one in a hundred a 1 mm gap at a
// corner) and the marks of what they found, against one double-line search
// of the same design and view in the same run. The target is "check/doubles"
// within 2.
#include "app/designcheck.h"
#include "defaults/catalogue/designgroups.h"
#include "iface/items.h"
#include "iface/overlays.h"

namespace {

const std::string& checkdesign() {
  static std::string path;
  if (!path.empty()) return path;
  path = writedesign("qb-bench-check-", "CHECK.QRD", [](zdoc_tag& doc) {
    constexpr int kSquares = 25000, kPerSection = 6250, kAcross = 158;
    zitemtree* section = nullptr;
    int number = 0;
    auto add = [&](float x0, float y0, float x1, float y1) {
      zitem* item = nullptr;
      allocitem(&item, ITEM_LINE);
      zlineitem* l = asline(item);
      l->itemnum = static_cast<uint16_t>(++number);
      l->typecode = 1;
      l->pointage = 2;
      l->geom.radius = -1.0f;
      l->geom.startx = x0;
      l->geom.starty = y0;
      l->geom.endx = x1;
      l->geom.endy = y1;
      l->geom.length = std::hypot(x1 - x0, y1 - y0);
      additemnode(&doc, item, section, nullptr);
    };
    for (int s = 0; s < kSquares; ++s) {
      if (s % kPerSection == 0) {
        section = newtreenode();
        const int n = s / kPerSection + 1;
        const std::string name = "P" + std::to_string(n);
        addsectionnode(section, name.c_str(), n * 100, doc.rootsection);
        section->header->parentnode = doc.rootsection;
        number = 0;
      }
      const float x = static_cast<float>(s % kAcross) * 20.0f, y = static_cast<float>(s / kAcross) * 20.0f;
      const float gap = s % 100 == 50 ? 1.0f : 0.0f;
      add(x, y, x + 10, y);
      add(x + 10, y, x + 10, y + 10);
      add(x + 10, y + 10, x, y + 10);
      add(x, y + 10, x, y + gap);
      if (s % 100 == 0) add(x + 2, y, x + 8, y);
    }
  });
  return path;
}

void BM_DesignCheckOnActivation(benchmark::State& state) {
  benchview();  // the application and its settings
  static std::unique_ptr<CKMDoc>& doc = *new std::unique_ptr<CKMDoc>;
  static std::unique_ptr<CKMView>& view = *new std::unique_ptr<CKMView>;
  if (view == nullptr) {
    doc = newdoc();
    doc->OnOpenDocument(checkdesign());
    view = std::make_unique<CKMView>();
    view->setdocument(doc.get());
    qb::desk::createparams p;
    p.style = qb::kStylePopup | qb::kStyleVisible;
    p.rect = {0, 0, kViewWidth, kViewHeight};
    view->create(p);
    view->oninitialupdate();
  }
  CDesignCheckState check;
  check.GetChecks()->SetNumber("DlgVisible", 0);
  const float tolerance = check.GetChecks()->GetFloat("DesignCheckDbleLineTol");
  using clk = std::chrono::steady_clock;
  double checking = 0, doubles = 0;
  int64_t found = 0;
  for (auto _ : state) {
    const auto t0 = clk::now();
    check.SetView(view.get(), true);
    const auto t1 = clk::now();
    zview_tag* zv = view->GetZView();
    zitem* list = igetdoublelines(view->GetZDoc(), zv, &zv->viewfilter, tolerance, 1);
    const auto t2 = clk::now();
    for (zitem* i = list; i != nullptr; i = i->next) ++found;
    if (list != nullptr) idelitemlist(&list);
    checking += std::chrono::duration<double>(t1 - t0).count();
    doubles += std::chrono::duration<double>(t2 - t1).count();
  }
  check.ForgetView(view.get());
  state.counters["check/doubles"] = doubles > 0 ? checking / doubles : 0;
  state.counters["double lines"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DesignCheckOnActivation)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
