// The stage bar's rule-type list: 500 used types listed (each once, the
// default type and the entry for more) and the drop-down's rows drawn with
// their samples, against a plain QComboBox given the 500 texts and its rows
// drawn the same way, timed in the same iteration. Target: "list/plain"
// within 3 ("fill/plain" is the listing alone against the same).
//
// The stage bar following a selection of 10^5 items of a design, against
// walking the selection's ranges to count its items, timed in the same
// iteration. Target: "sync/count" within 3.
#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/cadview.h"
#include "app/kmdoc.h"
#include "app/stagebar.h"
#include "app/viewselection.h"
#include "core/model/selitems.h"
#include "core/model/work.h"
#include "platform/base/winstyles.h"
#include "platform/qt/hooks.h"
#include <QAbstractItemDelegate>
#include <QStyleOptionViewItem>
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

// The core the lists ask for rule names, started once.
void corestarted() {
  static bool core = [] {
    initcore();
    latedefaults();
    qb::desk::setmessageboxhook([](const qb::desk::messageboxcall&) { return qb::kAnswerOk; });
    return true;
  }();
  (void)core;
}

// The rows a drop-down shows at once: twenty-two, drawn by its delegate
// as the open list draws them.
void drawrows(QComboBox* combo, QImage* image) {
  image->fill(Qt::white);
  QPainter painter(image);
  QAbstractItemDelegate* delegate = combo->itemDelegate();
  const int rows = std::min(combo->count(), 22);
  const int height = image->height() / 22;
  for (int k = 0; k < rows; ++k) {
    QStyleOptionViewItem option;
    option.initFrom(combo);
    option.rect = QRect(0, k * height, image->width(), height);
    option.text = combo->itemText(k);
    option.features |= QStyleOptionViewItem::HasDisplay;
    delegate->paint(&painter, option, combo->model()->index(k, 0));
  }
}

void BM_StageRuleTypeList(benchmark::State& state) {
  application();
  corestarted();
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
  list.DrawSamples();
  QComboBox plain;
  QImage image(300, 600, QImage::Format_RGB32);
  double ours = 0, theirs = 0, filltime = 0;
  for (auto _ : state) {
    auto t0 = clk::now();
    // The list filled as the stage bar fills it: each name once, the
    // closing entry last.
    list.FillTypes(nullptr);
    for (const auto& [type, name] : used)
      if (!list.FindEntry(name, nullptr)) list.InsertBeforeMore(name, type);
    auto tm = clk::now();
    drawrows(widget, &image);
    auto t1 = clk::now();
    filltime += std::chrono::duration<double>(tm - t0).count();
    plain.clear();
    for (const QString& t : texts) plain.addItem(t);
    drawrows(&plain, &image);
    auto t2 = clk::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    theirs += std::chrono::duration<double>(t2 - t1).count();
    benchmark::DoNotOptimize(image.bits());
  }
  state.counters["list/plain"] = theirs > 0 ? ours / theirs : 0;
  state.counters["fill/plain"] = theirs > 0 ? filltime / theirs : 0;
  state.counters["entries"] = static_cast<double>(widget->count());
  list.destroywindow();
}
BENCHMARK(BM_StageRuleTypeList)->Unit(benchmark::kMillisecond);

// Items as a design's selection holds them: sections of 250, their items
// in runs of four with gaps between.
void selectitems(zselection* selection, int items) {
  zselitemref** tail = &selection->refs;
  for (int first = 0; first < items; first += 250) {
    zenviron env{};
    zselitemref* ref = nullptr;
    zitemrangenode** ranges = nullptr;
    for (int i = first; i < items && i < first + 250; i += 4) {
      const int n = (i - first) * 2 + 1;
      const int run = std::min({4, first + 250 - i, items - i});
      const int last = n + run - 1;
      if (ref == nullptr) {
        ref = makeselitemrefrange(&env, n, last);
        ranges = &ref->ranges->next;
        continue;
      }
      zitemrangenode* node = allocrangenode();
      node->from = static_cast<uint16_t>(n);
      node->to = static_cast<uint16_t>(last);
      node->next = nullptr;
      *ranges = node;
      ranges = &node->next;
    }
    *tail = ref;
    tail = &ref->next;
  }
}

long countitems(const zselection* selection) {
  long n = 0;
  for (const zselitemref* r = selection->refs; r != nullptr; r = r->next)
    for (const zitemrangenode* g = r->ranges; g != nullptr; g = g->next) n += g->to - g->from + 1;
  return n;
}

void BM_StageSyncWithView(benchmark::State& state) {
  application();
  corestarted();
  const int items = static_cast<int>(state.range(0));
  CKMDoc doc;
  doc.settitle("Design1");
  if (!doc.OnNewDocument()) {
    state.SkipWithError("no design");
    return;
  }
  CKMView view;
  view.setdocument(&doc);
  qb::desk::createparams p;
  p.style = qb::kStylePopup;
  p.rect = {0, 0, 400, 300};
  view.create(p);
  view.oninitialupdate();
  selectitems(view.GetViewSelection()->Record(), items);
  CStageBar bar;
  double ours = 0, theirs = 0;
  long counted = 0;
  for (auto _ : state) {
    auto t0 = clk::now();
    bar.SyncWithView(&view);
    auto t1 = clk::now();
    counted += countitems(view.GetViewSelection()->Record());
    auto t2 = clk::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    theirs += std::chrono::duration<double>(t2 - t1).count();
    benchmark::DoNotOptimize(counted);
  }
  state.counters["sync/count"] = theirs > 0 ? ours / theirs : 0;
  state.counters["items"] = static_cast<double>(countitems(view.GetViewSelection()->Record()));
  view.GetViewSelection()->Clear(false);
  view.destroywindow();
}
BENCHMARK(BM_StageSyncWithView)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
