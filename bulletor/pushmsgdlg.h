// The message window: a small frameless, never-activated window that shows
// a pushed message page and slides up in the screen's bottom-right corner
// once the page has loaded. A hover image button in its top-right corner
// hides it until the next page.
#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QTextBrowser>
#include <QWidget>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "bulletor/animator.h"

namespace Bulletor {

class MessageTarget {
 public:
  virtual ~MessageTarget() = default;
  // Any thread: hands the address to the window's thread.
  virtual void postAddress(const std::string& address) = 0;
  // Loads the page; a loaded page slides the window in.
  virtual void navigate(const std::string& address) = 0;
  virtual void slideIn() = 0;
};

}  // namespace Bulletor

// An image button: normal, hover and pressed pictures; it draws nothing
// unless it has all three.
class CHoverImgButton : public QAbstractButton {
 public:
  explicit CHoverImgButton(QWidget* parent = nullptr);
  // From the program's PNG resources; one that is missing or does not
  // decode is left out.
  void loadImages(uint32_t normal, uint32_t hover, uint32_t pressed);
  void setImages(const QPixmap& normal, const QPixmap& hover, const QPixmap& pressed);
  bool complete() const { return !normal_.isNull() && !hover_.isNull() && !pressed_.isNull(); }
  bool hovering() const { return hover_flag_; }
  // The picture drawn now; null when nothing is drawn.
  const QPixmap* current() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;

 private:
  void fitToImages();
  QPixmap normal_, hover_, pressed_;
  bool hover_flag_ = false;
};

// The page view: no scripts, nothing fetched from outside, links handed on.
class CPushMsgExplorer : public QTextBrowser {
 public:
  explicit CPushMsgExplorer(QWidget* parent = nullptr);
  QVariant loadResource(int type, const QUrl& name) override;
};

class PushMsgDlg : public QWidget, public Bulletor::MessageTarget {
 public:
  static constexpr int kCloseButton = 2000;
  static constexpr int kBrowser = 2002;
  static constexpr uint32_t kPressedImage = 2008, kNormalImage = 2009, kHoverImage = 2010;

  // server: the base address pages must come from (configured by default).
  explicit PushMsgDlg(std::string server = std::string(), bool configured = true);
  ~PushMsgDlg() override;

  void postAddress(const std::string& address) override;
  void navigate(const std::string& address) override;
  void slideIn() override;

  // The desktop's URL handler, replaceable by tests.
  static void setLinkOpener(std::function<void(const QUrl&)> opener);
  void openLink(const QUrl& url);

  CPushMsgExplorer* browser() const { return browser_; }
  CHoverImgButton* closeButton() const { return close_; }
  NotifyWindowAnimator& animator() { return animator_; }
  // Pages shown so far (tests wait on it).
  int pagesShown() const { return shown_; }

 private:
  void showPage(const std::string& address, const std::string& body);
  void endLoad();

  std::string server_;
  CPushMsgExplorer* browser_;
  CHoverImgButton* close_;
  NotifyWindowAnimator animator_;
  std::thread loader_;
  std::atomic<bool> abort_{false};
  int shown_ = 0;
};
