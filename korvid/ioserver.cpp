// The link to the device server of another machine: one TCP connection per
// remote channel, an open request, then read requests answered with data or
// written blocks answered with one byte, and an out-of-band end byte.
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>

#include "korvid/channels.h"
#include "korvid/devices.h"
#include "korvid/devtab.h"

namespace {

constexpr int kStatHostUnknown = -301;
constexpr int kStatNoService = -302;
constexpr int kStatNoSocket = -303;
constexpr int kStatNoConnection = -304;
constexpr int kOpenWaitMs = 10000;     // the open reply, and the connection itself
constexpr size_t kRequestTextMax = 254;
constexpr size_t kHostNameMax = 16;

int serverport = 0;

int negerrno() { return errno > 0 ? -errno : -EIO; }

// Sends all of bytes; 0 or the negated error.
int sendall(int fd, const void* bytes, size_t count, int flags = 0) {
  const char* p = static_cast<const char*>(bytes);
  while (count > 0) {
    ssize_t n = ::send(fd, p, count, flags | MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return negerrno();
    }
    p += n;
    count -= static_cast<size_t>(n);
  }
  return 0;
}

// Receives exactly count bytes; 0, or the negated error (a connection that
// ends early counts as reset).
int recvall(int fd, void* bytes, size_t count) {
  char* p = static_cast<char*>(bytes);
  while (count > 0) {
    ssize_t n = ::recv(fd, p, count, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return negerrno();
    }
    if (n == 0) return -ECONNRESET;
    p += n;
    count -= static_cast<size_t>(n);
  }
  return 0;
}

// Waits until fd has an event of events; 1 ready, 0 time-out, negated error.
int waitfor(int fd, short events, int ms) {
  for (;;) {
    struct pollfd p {fd, events, 0};
    int r = ::poll(&p, 1, ms);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return negerrno();
    return r;
  }
}

// Connects within the open wait; 0 or a failure status.
int connectwithin(int fd, const struct sockaddr* addr, socklen_t len) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int r = ::connect(fd, addr, len);
  if (r != 0 && errno == EINPROGRESS) {
    r = waitfor(fd, POLLOUT, kOpenWaitMs) == 1 ? 0 : -1;
    if (r == 0) {
      int err = 0;
      socklen_t elen = sizeof err;
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &elen) != 0 || err != 0) r = -1;
    }
  }
  ::fcntl(fd, F_SETFL, flags);
  return r == 0 ? 0 : kStatNoConnection;
}

}  // namespace

void setioserverport(int port) { serverport = port; }

int connectioserver(int32_t* handle, const char* host, const char* logicalname, bool read,
                    bool append) {
  handle[0] = -1;
  handle[1] = 0;
  std::string text(machinename());
  if (text.size() > kHostNameMax) text.resize(kHostNameMax);
  text += ':';
  text += logicalname != nullptr ? logicalname : "";
  if (text.size() > kRequestTextMax) return kStatRequestTooLong;

  struct addrinfo hints {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo* found = nullptr;
  if (host == nullptr || host[0] == '\0' || ::getaddrinfo(host, nullptr, &hints, &found) != 0 ||
      found == nullptr) {
    if (found != nullptr) ::freeaddrinfo(found);
    return kStatHostUnknown;
  }
  struct sockaddr_in addr {};
  std::memcpy(&addr, found->ai_addr, sizeof addr);
  ::freeaddrinfo(found);
  if (serverport > 0) {
    addr.sin_port = htons(static_cast<uint16_t>(serverport));
  } else {
    struct servent* s = ::getservbyname("ioserver", "tcp");
    if (s == nullptr) return kStatNoService;
    addr.sin_port = static_cast<in_port_t>(s->s_port);
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return kStatNoSocket;
  handle[0] = fd;
  int r = connectwithin(fd, reinterpret_cast<const struct sockaddr*>(&addr), sizeof addr);
  if (r != 0) return r;

  const char flags[2] = {static_cast<char>(read ? 1 : 0), static_cast<char>(append ? 1 : 0)};
  if ((r = sendall(fd, &flags[0], 1)) != 0) return r;
  if ((r = sendall(fd, &flags[1], 1)) != 0) return r;
  if ((r = sendall(fd, text.c_str(), text.size() + 1)) != 0) return r;
  r = waitfor(fd, POLLIN, kOpenWaitMs);
  if (r < 0) return r;
  if (r == 0) return kStatNoServerAnswer;
  unsigned char reply[2];
  if ((r = recvall(fd, reply, 2)) != 0) return r;
  return static_cast<int16_t>((reply[0] << 8) | reply[1]);
}

int closeioserver(int32_t* handle, bool read) {
  const int fd = handle[0];
  if (fd < 0) return 0;
  int result = 0;
  if (read) {
    const char end = static_cast<char>(0xFF);
    result = sendall(fd, &end, 1, MSG_OOB);
    if (result == -EBADF) result = 0;
  }
  // The socket is closed even when the end byte could not be sent: the
  // connection is of no further use and would otherwise be lost.
  if (::close(fd) != 0 && result == 0 && errno != EBADF) result = negerrno();
  handle[0] = -1;
  handle[1] = -1;
  return result;
}

int remoteread(zdevice* chan, char* text, int count, int* got, int mode) {
  *got = 0;
  zopendevice* od = chan->open;
  const int fd = od->handle[0];
  if (count < 0) count = 0;
  if (count > kChannelLineMax) count = kChannelLineMax;
  const bool line = mode == 0;
  const auto seconds = static_cast<uint32_t>(od->timeout < 0 ? 0 : od->timeout);
  const uint32_t word = 0xD0000000u | (line ? 0x20000000u : 0u) | ((seconds / 256 & 0xFF) << 16) |
                        ((seconds % 256 & 0xFF) << 8) | static_cast<uint32_t>(count & 0xFF);
  const unsigned char request[4] = {static_cast<unsigned char>(word >> 24),
                                    static_cast<unsigned char>(word >> 16),
                                    static_cast<unsigned char>(word >> 8),
                                    static_cast<unsigned char>(word)};
  int r = sendall(fd, request, sizeof request);
  if (r != 0) return r;
  unsigned char reply[4];
  if ((r = recvall(fd, reply, sizeof reply)) != 0) return r;
  const auto status = static_cast<int32_t>((static_cast<uint32_t>(reply[0]) << 24) |
                                           (static_cast<uint32_t>(reply[1]) << 16) |
                                           (static_cast<uint32_t>(reply[2]) << 8) | reply[3]);
  if (status != 0 && status != kStatPartialTimeout) return status;
  od->fill = 0;
  od->readindex = 0;
  od->position = 0;
  if (line) std::memset(text, ' ', static_cast<size_t>(count));
  ssize_t n = 0;
  if (count > 0) {
    do {
      n = ::recv(fd, text, static_cast<size_t>(count), 0);
    } while (n < 0 && errno == EINTR);
  }
  if (n < 0) return negerrno();
  int length = static_cast<int>(n);
  if (line && count > 1 && length == 1 && (text[0] == '\n' || text[0] == '\0')) length = 0;
  od->fill = length;
  od->readindex = 1;
  std::memcpy(od->buffer, text, static_cast<size_t>(length));
  od->buffer[length] = '\0';
  touchopendevice(od);
  *got = length;
  return status == kStatPartialTimeout ? kStatPartialTimeout : length;
}

int remotewrite(zdevice* chan, const char* bytes, int count) {
  zopendevice* od = chan->open;
  const int fd = od->handle[0];
  int r = sendall(fd, bytes, static_cast<size_t>(count));
  if (r != 0) return r;
  char ack;
  if ((r = recvall(fd, &ack, 1)) != 0) return r;
  od->fill = 0;
  return count;
}
