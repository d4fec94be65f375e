// The stage bar's rule-type list: 500 used types listed (each once, the
// default type and the entry for more) and the drop-down's rows drawn,
// against a plain QComboBox given the 500 texts and drawn the same way,
// timed in the same iteration. Target: "list/plain" within 3.
#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/stagebar.h"
#include "ui/controls/linetypecombo.h"

using clk = std::chrono::steady_clock;

namespace {

constexpr int kTypes = 500;

void application() {
  static QApplication* qt = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "stagebar_bench";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  (void)qt;
}

// The rows a drop-down shows: its view at twenty rows' height, drawn.
void drawrows(QComboBox* combo, QImage* image) {
  QAbstractItemView* view = combo->view();
  const int row = std::max(view->sizeHintForRow(0), 1);
  view->resize(300, 22 * row);
  image->fill(Qt::white);
  QPainter painter(image);
  view->render(&painter);
}

void BM_StageRuleTypeList(benchmark::State& state) {
  application();
  std::vector<std::pair<int, std::string>> used;
  std::vector<QString> texts;
  for (int k = 0; k < kTypes; ++k) {
    // Every type twice, as several designs of one document list them.
    const int type = 100 + k;
    used.emplace_back(type, "rule " + std::to_string(type));
    used.emplace_back(type, "rule " + std::to_string(type));
    texts.push_back(QString::fromStdString("rule " + std::to_string(type)));
  }
  CLineTypeComboBox list;
  auto* widget = new QComboBox;
  list.attach(widget, nullptr, 4851);
  QComboBox plain;
  QImage image(300, 600, QImage::Format_RGB32);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    auto t0 = clk::now();
    FillRuleTypeList(&list, used, 1, "cut");
    drawrows(widget, &image);
    auto t1 = clk::now();
    plain.clear();
    for (const QString& t : texts) plain.addItem(t);
    drawrows(&plain, &image);
    auto t2 = clk::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    theirs += std::chrono::duration<double>(t2 - t1).count();
    benchmark::DoNotOptimize(image.bits());
  }
  state.counters["list/plain"] = theirs > 0 ? ours / theirs : 0;
  state.counters["entries"] = static_cast<double>(widget->count());
  list.destroywindow();
}
BENCHMARK(BM_StageRuleTypeList)->Unit(benchmark::kMillisecond);

}  // namespace
