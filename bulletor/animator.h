// Slides a window up from below the screen's bottom edge into the
// bottom-right corner, 3 pixels inside the available area (the desktop's
// panels take the taskbar's place), in 25 steps of 20 ms.
#pragma once

#include <QPoint>
#include <QRect>
#include <QTimer>

class QWidget;

class NotifyWindowAnimator {
 public:
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void onAnimationStart() {}
    virtual void onAnimationFinish() {}
  };
  static constexpr int kDuration = 500;   // ms
  static constexpr int kInterval = 20;    // ms
  static constexpr int kSteps = 25;
  static constexpr int kMargin = 3;

  explicit NotifyWindowAnimator(QWidget* window, Listener* listener = nullptr);
  NotifyWindowAnimator(const NotifyWindowAnimator&) = delete;
  NotifyWindowAnimator& operator=(const NotifyWindowAnimator&) = delete;

  // Starts on the window's screen.
  void start();
  // Starts on a screen of the given full and available areas; without a
  // timer when ticks are to be given by hand (tests).
  void start(const QRect& screen, const QRect& available, bool timed = true);
  // One step; the step after the last one ends the slide at the target.
  void tick();
  // Ends a slide where the window stands (it was closed).
  void cancel();
  bool running() const { return running_; }
  QPoint startPosition() const { return start_; }
  QPoint target() const { return target_; }
  int count() const { return count_; }

  // Where a window of this size starts and ends.
  static QPoint startFor(const QRect& screen, const QRect& available, const QSize& size);
  static QPoint targetFor(const QRect& screen, const QRect& available, const QSize& size);

 private:
  void finish();

  QWidget* window_;
  Listener* listener_;
  QTimer timer_;
  QPoint start_, target_, offset_;
  int count_ = 0;
  bool running_ = false;
};
