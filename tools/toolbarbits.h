// Small helpers the tools share for the fields they put up while they run.
#pragma once

#include <QFontMetrics>
#include <QString>
#include <QWidget>
#include <string>

#include "app/cadview.h"
#include "app/mainframe.h"

namespace toolbarbits {

// The window the tools put their fields on: the frame's prompt bar, or
// the view itself where there is none.
inline qb::desk::Window* barof(CCadView* view) {
  CKMView* k = view != nullptr ? view->GetView() : nullptr;
  CMainFrame* frame = k != nullptr ? k->GetMainFrame() : nullptr;
  qb::desk::Window* bar = frame != nullptr ? frame->GetDialogBar() : nullptr;
  if (bar != nullptr && bar->exists()) return bar;
  return k;
}

inline int textwidth(qb::desk::Window* w, const std::string& text) {
  if (w == nullptr || w->widget() == nullptr) return static_cast<int>(text.size()) * 7;
  return QFontMetrics(w->widget()->font()).horizontalAdvance(QString::fromUtf8(text.c_str()));
}

// The view's unit scale, 1 where it has none.
inline float unitof(CCadView* view) {
  const float u = view != nullptr ? view->GetUnitScale() : 1.0f;
  return u > 0.0f ? u : 1.0f;
}

}  // namespace toolbarbits
