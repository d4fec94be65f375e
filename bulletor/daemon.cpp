#include "bulletor/daemon.h"

#include <QApplication>
#include <QTimer>

#include "bulletor/daemonimpl.h"
#include "bulletor/pushmsgdlg.h"

namespace Bulletor {

Daemon& Daemon::GetInstance() {
  static Daemon daemon;
  return daemon;
}

Daemon::Daemon() : impl_(new DaemonImpl) {}
Daemon::~Daemon() { delete impl_; }
void Daemon::Start() { impl_->startDaemon(); }
void Daemon::Stop() { impl_->stopDaemon(); }
bool Daemon::Running() const { return impl_->running(); }

DaemonImpl::DaemonImpl(ProviderMaker provider, TargetMaker target)
    : makeprovider_(std::move(provider)), maketarget_(std::move(target)) {
  if (!makeprovider_)
    makeprovider_ = [] { return std::make_shared<OnlineMessageProvider>(configuredServer(), stampCachePath()); };
  if (!maketarget_) maketarget_ = [] { return std::unique_ptr<MessageTarget>(new PushMsgDlg); };
}

DaemonImpl::~DaemonImpl() {
  // At process exit the application may be gone: only the worker is ended.
  if (QCoreApplication::instance() == nullptr) {
    if (worker_) worker_->stop();
    worker_.reset();
    target_.release();
    timer_ = nullptr;
    running_ = false;
    return;
  }
  stopDaemon();
}

void DaemonImpl::startDaemon() {
  // The window needs a running desktop application.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
  if (running_) stopDaemon();
  provider_ = makeprovider_();
  {
    std::unique_ptr<MessageTarget> window = maketarget_();
    std::lock_guard<std::mutex> hold(lock_);
    target_ = std::move(window);
  }
  timer_ = new QTimer;
  timer_->setInterval(kInterval);
  QObject::connect(timer_, &QTimer::timeout, [this] { wakeWorker(); });
  timer_->start();
  running_ = true;
  wakeWorker();
}

void DaemonImpl::wakeWorker() {
  if (!running_) return;
  if (!worker_) {
    auto worker = std::make_unique<MsgFetchingThread>(provider_, this);
    if (!worker->start()) {
      stopDaemon();
      return;
    }
    std::lock_guard<std::mutex> hold(lock_);
    worker_ = std::move(worker);
    return;   // its first pass runs at once
  }
  if (!worker_->busy()) worker_->pulse();
}

void DaemonImpl::onMessage(const std::string& address) {
  std::lock_guard<std::mutex> hold(lock_);
  if (target_) target_->postAddress(address);
}

void DaemonImpl::stopDaemon() {
  if (!running_) return;
  running_ = false;
  delete timer_;
  timer_ = nullptr;
  // The worker is ended and joined before what it uses goes away: a pass in
  // progress has its transfer aborted, so this stays prompt.
  std::unique_ptr<MsgFetchingThread> worker;
  {
    std::lock_guard<std::mutex> hold(lock_);
    worker = std::move(worker_);
  }
  if (worker) worker->stop();
  worker.reset();
  std::unique_ptr<MessageTarget> window;
  {
    std::lock_guard<std::mutex> hold(lock_);
    window = std::move(target_);
  }
  window.reset();
  provider_.reset();
}

}  // namespace Bulletor
