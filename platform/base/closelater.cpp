/*
 * Closes a descriptor on a detached thread, or in place when std::thread throws system_error.
 */
#include "platform/base/closelater.h"

#include <unistd.h>

#include <system_error>
#include <thread>

namespace qb {

void closelater(int fd) {
  if (fd < 0) return;
  try {
    std::thread([fd] { ::close(fd); }).detach();
  } catch (const std::system_error&) {
    ::close(fd);
  }
}

}  // namespace qb
