// Overlays of a view: DrawHints of 10,000 short lines and arcs (highlights
// and rubber bands are redrawn on every pointer move) on a full-HD window
// picture, against a plain QPainter drawing the same device points as
// polylines on a QImage. The target is to stay within 2 times the QPainter
// time.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <cmath>
#include <vector>

#include "app/gwnd.h"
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
