// The push-message daemon: while the desktop program runs it asks the
// message server at start and every 20 minutes whether a newer message has
// been published, and slides the message page up in the screen's
// bottom-right corner. One per process; the shell starts it at the end of
// its start-up and stops it at exit.
#pragma once

namespace Bulletor {

class DaemonImpl;

class Daemon {
 public:
  static Daemon& GetInstance();
  // On the user-interface thread of a running QApplication.
  void Start();
  // Returns promptly even while a server is hanging; a second call does nothing.
  void Stop();
  bool Running() const;
  DaemonImpl& Impl() { return *impl_; }

 private:
  Daemon();
  ~Daemon();
  Daemon(const Daemon&) = delete;
  Daemon& operator=(const Daemon&) = delete;
  DaemonImpl* impl_;
};

}  // namespace Bulletor
