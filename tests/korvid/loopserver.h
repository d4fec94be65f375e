// A TCP server on the loopback address for tests of network clients: each
// connection is handed to a handler on the server's own thread. Every wait
// is bounded, so a client that misbehaves fails the test instead of hanging
// it, and the server stops with its owner.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class LoopServer {
 public:
  // The handler gets the connected socket (SO_OOBINLINE and receive and
  // send time-outs of 5 seconds set); the server closes it afterwards.
  explicit LoopServer(std::function<void(int)> handler) : handler_(std::move(handler)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::listen(listen_, 8);
    thread_ = std::thread([this] { loop(); });
  }
  ~LoopServer() {
    join();
    ::close(listen_);
  }
  // Stops taking connections and waits for the one being served: what the
  // handler recorded may be read afterwards.
  void join() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  LoopServer(const LoopServer&) = delete;
  LoopServer& operator=(const LoopServer&) = delete;

  int port() const { return port_; }
  int connections() const { return connections_; }

  // Receives exactly n bytes (less when the peer stops or the wait ends).
  static std::string recvn(int fd, size_t n) {
    std::string out;
    char buf[512];
    while (out.size() < n) {
      size_t want = n - out.size() < sizeof buf ? n - out.size() : sizeof buf;
      ssize_t got = ::recv(fd, buf, want, 0);
      if (got <= 0) break;
      out.append(buf, static_cast<size_t>(got));
    }
    return out;
  }
  // Receives up to and including the first byte equal to end.
  static std::string recvuntil(int fd, char end) {
    std::string out;
    char c;
    while (::recv(fd, &c, 1, 0) == 1) {
      out += c;
      if (c == end) break;
    }
    return out;
  }
  // Everything until the peer closes.
  static std::string recvall(int fd) {
    std::string out;
    char buf[512];
    ssize_t got;
    while ((got = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<size_t>(got));
    return out;
  }
  static void sendtext(int fd, const std::string& bytes) {
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }

 private:
  void loop() {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ++connections_;
      int one = 1;
      ::setsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &one, sizeof one);
      timeval tv{5, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
      handler_(fd);
      ::close(fd);
    }
  }

  std::function<void(int)> handler_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
