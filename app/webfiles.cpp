#include "app/webfiles.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/filerules.h"
#include "korvid/devices.h"

int FetchWebFile(const std::string& address, std::string* body) {
  body->clear();
  if (!IsWebAddress(address)) return -EINVAL;
  if (address.size() > 8 && (address[4] | 0x20) == 's') {
    return fetchsecureurl(address.c_str(), body);
  }
  int32_t handle = -1;
  const int32_t r = openurl(address.c_str(), &handle);
  if (r != 0) return r;
  char buffer[65536];
  int n = 0;
  while ((n = readurl(handle, buffer, static_cast<int>(sizeof buffer))) > 0) body->append(buffer, static_cast<size_t>(n));
  closeurl(handle);
  if (n < 0) {
    body->clear();
    return n;
  }
  return 0;
}

int WebBodyDescriptor(const std::string& body) {
  const int fd = ::memfd_create("quorbyx-web", MFD_CLOEXEC);
  if (fd < 0) return -1;
  size_t done = 0;
  while (done < body.size()) {
    const ssize_t w = ::write(fd, body.data() + done, body.size() - done);
    if (w <= 0) {
      ::close(fd);
      return -1;
    }
    done += static_cast<size_t>(w);
  }
  if (::lseek(fd, 0, SEEK_SET) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}
