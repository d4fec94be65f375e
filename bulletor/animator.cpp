/*
 * Slides a window up from below the screen to the bottom right of the available area. start()
 * hides and places the window and works out the step, timer ticks move it, and finish() sets it on
 * the target and tells the listener. A new start() replaces a running slide; cancel() ends one
 * without telling the listener.
 */
#include "bulletor/animator.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

NotifyWindowAnimator::NotifyWindowAnimator(QWidget* window, Listener* listener) : window_(window), listener_(listener) {
  timer_.setInterval(kInterval);
  QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
}

QPoint NotifyWindowAnimator::startFor(const QRect& screen, const QRect& available, const QSize& size) {
  return QPoint(available.x() + available.width() - kMargin - size.width(), screen.y() + screen.height());
}

// Shares x with startFor(), so the slide is vertical. With a screen 1080 high at y 0, 1040 of it
// available, and a window 100 high, y runs from 1080 to 940 - kMargin.
QPoint NotifyWindowAnimator::targetFor(const QRect& screen, const QRect& available, const QSize& size) {
  return QPoint(startFor(screen, available, size).x(), available.y() + available.height() - kMargin - size.height());
}

void NotifyWindowAnimator::start() {
  QScreen* screen = window_->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  start(screen->geometry(), screen->availableGeometry());
}

void NotifyWindowAnimator::start(const QRect& screen, const QRect& available, bool timed) {
  timer_.stop();
  if (window_->isVisible()) window_->hide();
  const QSize size = window_->size();
  start_ = startFor(screen, available, size);
  target_ = targetFor(screen, available, size);
  window_->move(start_);
  // Whole pixels per step, truncated; the last step puts it exactly.
  offset_ = QPoint((target_.x() - start_.x()) / kSteps, (target_.y() - start_.y()) / kSteps);
  count_ = 0;
  running_ = true;
  if (listener_ != nullptr) listener_->onAnimationStart();
  if (timed) timer_.start();
}

void NotifyWindowAnimator::tick() {
  if (!running_) return;
  if (window_->isHidden()) window_->show();
  // Checked before moving: kSteps ticks move the window and one more finishes.
  if (count_ >= kSteps) {
    finish();
    return;
  }
  ++count_;
  window_->move(window_->pos() + offset_);
}

void NotifyWindowAnimator::finish() {
  timer_.stop();
  running_ = false;
  window_->move(target_);
  // Comes last, with running_ already false, so the listener can call start() from here.
  if (listener_ != nullptr) listener_->onAnimationFinish();
}

void NotifyWindowAnimator::cancel() {
  timer_.stop();
  running_ = false;
}
