// Rubber bands: 1,000 exclusive-or lines drawn and erased on a full-HD
// window picture through the desktop layer's device context, against the
// same 2,000 lines drawn by a plain QPainter on a QImage. The target is to
// stay within 1.5 times the QPainter time.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <vector>

#include "platform/qt/qtdc.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kLines = 1000;

// The ends of the bands: from the pointer's anchor to points round it, as a
// tool's band follows the pointer.
std::vector<QPoint> bandends() {
  std::vector<QPoint> ends;
  for (int i = 0; i < kLines; ++i) {
    const double a = i * 0.0137, r = 200 + (i * 37) % 500;
    ends.emplace_back(static_cast<int>(kWidth / 2 + r * std::cos(a)), static_cast<int>(kHeight / 2 + r * std::sin(a)));
  }
  return ends;
}

void BM_XorRubberBands(benchmark::State& state) {
  const std::vector<QPoint> ends = bandends();
  qb::desk::QtDC dc(kWidth, kHeight, qb::rgbcolor(255, 255, 255));
  qb::dcpen pen;
  pen.color = qb::rgbcolor(255, 128, 255);
  dc.selectpen(pen);
  dc.setrop(qb::dcrop::exclusiveor);
  for (auto _ : state) {
    for (const QPoint& e : ends)
      for (int pass = 0; pass < 2; ++pass) {
        dc.moveto(kWidth / 2, kHeight / 2);
        dc.lineto(e.x(), e.y());
      }
    benchmark::DoNotOptimize(dc.getpixel(0, 0));
  }
  state.SetItemsProcessed(state.iterations() * kLines * 2);
}
BENCHMARK(BM_XorRubberBands)->Unit(benchmark::kMillisecond);

void BM_QPainterLines(benchmark::State& state) {
  const std::vector<QPoint> ends = bandends();
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  for (auto _ : state) {
    QPainter p(&image);
    p.setPen(QColor(255, 128, 255));
    for (const QPoint& e : ends)
      for (int pass = 0; pass < 2; ++pass) p.drawLine(QPoint(kWidth / 2, kHeight / 2), e);
    p.end();
    benchmark::DoNotOptimize(image.pixel(0, 0));
  }
  state.SetItemsProcessed(state.iterations() * kLines * 2);
}
BENCHMARK(BM_QPainterLines)->Unit(benchmark::kMillisecond);

}  // namespace
