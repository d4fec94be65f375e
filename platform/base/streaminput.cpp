#include "platform/base/streaminput.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace qb {

StreamEventSource::StreamEventSource(int fd) : fd_(fd) {}

bool StreamEventSource::fill(bool block) {
  if (next_ < buffer_.size()) return true;
  if (ended_) return false;
  buffer_.clear();
  next_ = 0;
  if (!block) {
    pollfd p{fd_, POLLIN, 0};
    int r;
    do {
      r = ::poll(&p, 1, 0);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return false;  // nothing waits yet
    if (r < 0) {
      ended_ = true;
      return false;
    }
  }
  uint8_t chunk[4096];
  ssize_t n;
  do {
    n = ::read(fd_, chunk, sizeof chunk);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    ended_ = true;
    return false;
  }
  buffer_.assign(chunk, chunk + n);
  return true;
}

void StreamEventSource::make(winmsg* msg, uint8_t byte) const {
  *msg = winmsg{};
  msg->message = kMsgChar;
  msg->wparam = byte;
  msg->time = clock_;
}

bool StreamEventSource::waitmessage(winmsg* msg) {
  if (!fill(true)) return false;
  ++clock_;
  make(msg, buffer_[next_++]);
  return true;
}

bool StreamEventSource::peekmessage(winmsg* msg, bool remove) {
  if (!fill(false)) return false;
  make(msg, buffer_[next_]);
  if (remove) {
    ++clock_;
    ++next_;
  }
  return true;
}

}  // namespace qb
