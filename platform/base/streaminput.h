// Keyboard input from a byte stream: every byte read becomes one character
// message (window kNoWindow, wparam the byte). The console's keyboard is its
// standard input; the end of the stream (or a read failure) is the end of
// input, never an endless wait.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/windowhost.h"

namespace qb {

class StreamEventSource : public InputEventSource {
 public:
  // Reads the open descriptor fd (not closed here).
  explicit StreamEventSource(int fd);
  bool waitmessage(winmsg* msg) override;
  bool peekmessage(winmsg* msg, bool remove) override;
  bool ended() const { return ended_ && next_ >= buffer_.size(); }

 private:
  // Reads what is there (waiting for it when block); false at the end.
  bool fill(bool block);
  void make(winmsg* msg, uint8_t byte) const;

  int fd_;
  std::vector<uint8_t> buffer_;
  size_t next_ = 0;
  bool ended_ = false;
  uint32_t clock_ = 0;
};

// An input source with nothing in it: every read meets the end of input.
class EmptyEventSource : public InputEventSource {
 public:
  bool waitmessage(winmsg*) override { return false; }
  bool peekmessage(winmsg*, bool) override { return false; }
};

}  // namespace qb
