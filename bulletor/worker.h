// The worker thread that asks the provider and hands new pages on. Its
// event behaves like an auto-reset one: a pulse while a pass is running is
// dropped, so a slow server never gets a second pass queued.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "bulletor/provider.h"

namespace Bulletor {

class MsgFetchingThread {
 public:
  class MessageListener {
   public:
    virtual ~MessageListener() = default;
    virtual void onMessage(const std::string& address) = 0;
  };

  MsgFetchingThread(std::shared_ptr<MessageProvider> provider, MessageListener* listener);
  ~MsgFetchingThread();
  MsgFetchingThread(const MsgFetchingThread&) = delete;
  MsgFetchingThread& operator=(const MsgFetchingThread&) = delete;

  // Starts the thread; its first pass runs at once. False when it could not.
  bool start();
  // Wakes a waiting worker; dropped while a pass runs.
  void pulse();
  bool busy() const { return busy_; }
  // Ends the thread: a transfer in progress is aborted and the thread joined.
  void stop();
  // Passes completed (tests wait on it).
  int passes() const { return passes_; }

 private:
  void run();

  std::shared_ptr<MessageProvider> provider_;
  MessageListener* listener_;
  std::mutex lock_;
  std::condition_variable event_;
  bool signalled_ = false;
  std::atomic<bool> busy_{false}, stop_{false};
  std::atomic<int> passes_{0};
  std::thread thread_;
};

}  // namespace Bulletor
