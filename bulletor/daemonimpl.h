// The daemon behind Bulletor::Daemon: its provider, its message window, the
// 20-minute timer on the user-interface thread and the worker.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "bulletor/worker.h"

class QTimer;

namespace Bulletor {

class MessageTarget;

class DaemonImpl : public MsgFetchingThread::MessageListener {
 public:
  using ProviderMaker = std::function<std::shared_ptr<MessageProvider>()>;
  using TargetMaker = std::function<std::unique_ptr<MessageTarget>()>;
  static constexpr int kInterval = 1200000;   // ms

  // Without makers: the configured server and the message window.
  explicit DaemonImpl(ProviderMaker provider = {}, TargetMaker target = {});
  ~DaemonImpl() override;

  void startDaemon();
  void stopDaemon();
  void wakeWorker();
  bool running() const { return running_; }

  void onMessage(const std::string& address) override;

  // For tests and the shell: what is running now.
  MsgFetchingThread* worker() const { return worker_.get(); }
  MessageTarget* target() const { return target_.get(); }
  QTimer* timer() const { return timer_; }

 private:
  ProviderMaker makeprovider_;
  TargetMaker maketarget_;
  std::shared_ptr<MessageProvider> provider_;
  std::unique_ptr<MessageTarget> target_;
  std::unique_ptr<MsgFetchingThread> worker_;
  QTimer* timer_ = nullptr;
  std::mutex lock_;
  bool running_ = false;
};

}  // namespace Bulletor
