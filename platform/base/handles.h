// Window handles: ids in a table that name the live windows of the desktop
// layer.
//
// An id is never 0, never given to two live objects, and not handed out
// again until the counter wraps, so a stale handle finds nothing rather than
// another window. Single-threaded, like the windows themselves.
#pragma once

#include <cstddef>
#include <unordered_map>

#include "platform/base/winmsg.h"

namespace qb {

class handletable {
 public:
  windowid add(void* object);
  // False when the id names nothing.
  bool remove(windowid id);
  // Points the id at another object (a window taken over by a new owner).
  bool replace(windowid id, void* object);
  void* find(windowid id) const;
  bool contains(windowid id) const { return find(id) != nullptr; }
  size_t size() const { return objects_.size(); }

 private:
  std::unordered_map<windowid, void*> objects_;
  windowid next_ = 1;
};

// The table of the process's windows.
handletable& windowhandles();
// Whether a handle names a live window.
bool iswindow(windowid id);

}  // namespace qb
