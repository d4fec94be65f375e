// A tab bar drawn by the program on a background colour of its own: each
// tab's image after a blank's width, the current tab's text centred, the
// others' text at the bottom.
#pragma once

#include <QColor>
#include <QRect>
#include <QTabBar>

class QPainter;

namespace qb::ui {

class CColoredTabCtrl : public QTabBar {
 public:
  explicit CColoredTabCtrl(QWidget* parent = nullptr);
  void SetBackgroundColour(QColor c);
  QColor BackgroundColour() const { return background_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // One tab in its item rectangle; the painter is restored afterwards.
  virtual void DrawTab(QPainter& painter, int index, QRect rect, bool selected);

 private:
  QColor background_;
};

}  // namespace qb::ui
