// One running instance per user: the first start listens on a local socket
// of its own user; a later start finds it there, asks it to raise its main
// window and may hand it a data block, which the first gets as a
// kMsgCopyData on its main window.
//
// The socket lives in $XDG_RUNTIME_DIR (else the temporary folder) and only
// its own user may connect to it; a peer of another user is dropped. A
// socket left behind by an instance that died never blocks a start: when
// nobody answers on it, it is removed and taken over.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QLocalServer;

namespace qb::desk {

class SingleInstance {
 public:
  // name is the program's instance name; the socket's is name and the
  // user id.
  explicit SingleInstance(const std::string& name);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Tries to become the one instance: true when this process now listens,
  // false when another instance answered (or the socket cannot be made).
  bool claim();
  bool owner() const { return server_ != nullptr; }
  // Whether another instance listens now.
  bool otherrunning() const;
  const std::string& socketpath() const { return path_; }

  // From a later start: asks the running instance to raise its main window
  // and, when size is not 0, sends it the block with the tag. Answers the
  // receiver's answer to the block (0 without one or when nobody answered).
  intptr_t notify(uintptr_t tag, const void* bytes, uint32_t size, int timeoutms = 5000) const;

 private:
  void serve();
  std::string path_;
  QLocalServer* server_ = nullptr;
};

// What the running instance does with a request: restores its main window
// when minimised and brings it to the front, then sends it kMsgCopyData
// when a block came along. Exposed for tests.
intptr_t handleinstancerequest(uintptr_t tag, const std::vector<uint8_t>& block, bool hasblock);

}  // namespace qb::desk
