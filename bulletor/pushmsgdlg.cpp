#include "bulletor/pushmsgdlg.h"

#include <QDesktopServices>
#include <QEnterEvent>
#include <QPainter>
#include <QUrl>
#include <mutex>

#include "bulletor/provider.h"
#include "platform/base/resources.h"

namespace {

std::mutex gopenerlock;
std::function<void(const QUrl&)> gopener;

// The window's size: 226 by 129 dialog units of an 8-point dialog font.
constexpr int kWidth = 339, kHeight = 210;

}  // namespace

CHoverImgButton::CHoverImgButton(QWidget* parent) : QAbstractButton(parent) {
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
}

void CHoverImgButton::loadImages(uint32_t normal, uint32_t hover, uint32_t pressed) {
  auto load = [](uint32_t id) {
    QPixmap picture;
    const auto bytes = qb::res::image(id);
    if (!bytes.empty()) picture.loadFromData(bytes.data(), static_cast<uint>(bytes.size()), "PNG");
    return picture;
  };
  setImages(load(normal), load(hover), load(pressed));
}

void CHoverImgButton::setImages(const QPixmap& normal, const QPixmap& hover, const QPixmap& pressed) {
  normal_ = normal;
  hover_ = hover;
  pressed_ = pressed;
  fitToImages();
  update();
}

QSize CHoverImgButton::sizeHint() const {
  QSize size(0, 0);
  for (const QPixmap* p : {&normal_, &hover_, &pressed_}) size = size.expandedTo(p->size());
  return size.isEmpty() ? QSize(20, 19) : size;
}

void CHoverImgButton::fitToImages() { resize(sizeHint()); }

const QPixmap* CHoverImgButton::current() const {
  if (!complete()) return nullptr;
  if (isDown()) return &pressed_;
  if (hover_flag_) return &hover_;
  return &normal_;
}

void CHoverImgButton::paintEvent(QPaintEvent*) {
  const QPixmap* picture = current();
  if (picture == nullptr) return;
  QPainter painter(this);
  painter.drawPixmap(0, 0, *picture);
}

void CHoverImgButton::enterEvent(QEnterEvent* event) {
  hover_flag_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void CHoverImgButton::leaveEvent(QEvent* event) {
  hover_flag_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

CPushMsgExplorer::CPushMsgExplorer(QWidget* parent) : QTextBrowser(parent) {
  setOpenLinks(false);
  setOpenExternalLinks(false);
  // The window has no frame of its own: the view draws its thin border.
  setFrameShape(QFrame::Box);
  setLineWidth(1);
}

// Nothing the page names is fetched: no images, style sheets or frames from
// anywhere, local files included.
QVariant CPushMsgExplorer::loadResource(int, const QUrl&) { return QVariant(); }

PushMsgDlg::PushMsgDlg(std::string server, bool configured)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      server_(configured && server.empty() ? Bulletor::configuredServer() : std::move(server)),
      browser_(new CPushMsgExplorer(this)),
      close_(new CHoverImgButton(this)),
      animator_(this) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setObjectName("PushMsgDlg");
  resize(kWidth, kHeight);
  browser_->setGeometry(0, 0, kWidth, kHeight);
  close_->setText("Close");
  close_->loadImages(kNormalImage, kHoverImage, kPressedImage);
  // Inside the thin border, in the top-right corner.
  close_->move(kWidth - 1 - close_->width(), 1);
  close_->raise();
  QObject::connect(close_, &QAbstractButton::clicked, this, [this] {
    animator_.cancel();
    hide();
  });
  QObject::connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { openLink(url); });
}

PushMsgDlg::~PushMsgDlg() { endLoad(); }

void PushMsgDlg::endLoad() {
  abort_ = true;
  if (loader_.joinable()) loader_.join();
  abort_ = false;
}

void PushMsgDlg::postAddress(const std::string& address) {
  // Only the posting touches the window from the worker's thread.
  QMetaObject::invokeMethod(this, [this, address] { navigate(address); }, Qt::QueuedConnection);
}

void PushMsgDlg::navigate(const std::string& address) {
  if (address.empty()) return;
  // Pages come only from the configured server.
  if (!Bulletor::onServer(address, server_)) return;
  endLoad();
  loader_ = std::thread([this, address] {
    Bulletor::HttpAnswer answer = Bulletor::httpRequest(address, false, &abort_);
    if (!answer.ok || abort_) return;
    std::string body = std::move(answer.body);
    QMetaObject::invokeMethod(this, [this, address, body] { showPage(address, body); }, Qt::QueuedConnection);
  });
}

void PushMsgDlg::showPage(const std::string& address, const std::string& body) {
  browser_->document()->setBaseUrl(QUrl(QString::fromStdString(address)));
  browser_->setHtml(QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size())));
  ++shown_;
  slideIn();
}

void PushMsgDlg::slideIn() { animator_.start(); }

void PushMsgDlg::setLinkOpener(std::function<void(const QUrl&)> opener) {
  std::lock_guard<std::mutex> hold(gopenerlock);
  gopener = std::move(opener);
}

void PushMsgDlg::openLink(const QUrl& link) {
  const QUrl url = browser_->document()->baseUrl().resolved(link);
  const QString scheme = url.scheme().toLower();
  if (scheme != "https" && scheme != "http") return;
  std::function<void(const QUrl&)> opener;
  {
    std::lock_guard<std::mutex> hold(gopenerlock);
    opener = gopener;
  }
  if (opener) opener(url);
  else QDesktopServices::openUrl(url);
}
