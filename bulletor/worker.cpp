#include "bulletor/worker.h"

#include <system_error>

namespace Bulletor {

MsgFetchingThread::MsgFetchingThread(std::shared_ptr<MessageProvider> provider, MessageListener* listener)
    : provider_(std::move(provider)), listener_(listener) {}

MsgFetchingThread::~MsgFetchingThread() { stop(); }

bool MsgFetchingThread::start() {
  if (thread_.joinable()) return true;
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void MsgFetchingThread::pulse() {
  if (busy_) return;
  {
    std::lock_guard<std::mutex> hold(lock_);
    signalled_ = true;
  }
  event_.notify_one();
}

void MsgFetchingThread::stop() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
  }
  if (provider_) provider_->abort();
  event_.notify_one();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void MsgFetchingThread::run() {
  if (listener_ == nullptr || !provider_) return;
  for (bool first = true;; first = false) {
    if (!first) {
      std::unique_lock<std::mutex> hold(lock_);
      event_.wait(hold, [this] { return signalled_ || stop_; });
      signalled_ = false;
    }
    if (stop_) return;
    busy_ = true;
    try {
      if (provider_->hasNew() && !stop_) {
        const std::string address = provider_->fetch();
        try {
          if (!stop_) listener_->onMessage(address);
        } catch (...) {
        }
      }
    } catch (...) {
    }
    busy_ = false;
    ++passes_;
  }
}

}  // namespace Bulletor
