// A small HTTP server on the loopback address for the push-message tests:
// it records each request line and answers as the test says.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "korvid/loopserver.h"

class PushServer {
 public:
  // How the next answers look; a test changes them between passes.
  struct Answer {
    int status = 200;
    std::string stamp = "Sat, 19 Dec 2026 08:00:00 GMT";   // empty: no Last-Modified
    std::string body = "<html><body><p>新消息</p><a href=\"/more\">more</a></body></html>";
    std::string rawheaders;   // sent verbatim instead of the usual ones
    size_t bodysize = 0;      // non-zero: this many bytes of body instead
    bool hang = false;        // holds the connection open until released
  };

  PushServer() : server_([this](int fd) { serve(fd); }) {}
  ~PushServer() {
    release_ = true;
    server_.join();
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }
  void set(const Answer& a) {
    std::lock_guard<std::mutex> hold(lock_);
    answer_ = a;
  }
  std::vector<std::string> requests() const {
    std::lock_guard<std::mutex> hold(lock_);
    return requests_;
  }
  int count(const std::string& method) const {
    int n = 0;
    for (const std::string& r : requests())
      if (r.rfind(method + " ", 0) == 0) ++n;
    return n;
  }
  void release() { release_ = true; }

 private:
  void serve(int fd) {
    std::string head;
    while (head.find("\r\n\r\n") == std::string::npos) {
      std::string part = LoopServer::recvuntil(fd, '\n');
      if (part.empty()) return;
      head += part;
    }
    Answer a;
    {
      std::lock_guard<std::mutex> hold(lock_);
      requests_.push_back(head.substr(0, head.find("\r\n")));
      a = answer_;
    }
    if (a.hang) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!release_ && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return;
    }
    const bool isHead = head.rfind("HEAD ", 0) == 0;
    std::string body = a.bodysize > 0 ? std::string(a.bodysize, 'x') : a.body;
    std::string out;
    if (!a.rawheaders.empty()) {
      out = a.rawheaders;
    } else {
      out = "HTTP/1.1 " + std::to_string(a.status) + " X\r\nConnection: close\r\nContent-Type: text/html; charset=utf-8\r\n";
      if (!a.stamp.empty()) out += "Last-Modified: " + a.stamp + "\r\n";
      out += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    }
    LoopServer::sendtext(fd, out);
    if (!isHead && a.rawheaders.empty()) {
      for (size_t at = 0; at < body.size() && !release_; at += 65536) {
        const std::string chunk = body.substr(at, 65536);
        if (::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) <= 0) break;
      }
    }
  }

  mutable std::mutex lock_;
  Answer answer_;
  std::vector<std::string> requests_;
  std::atomic<bool> release_{false};
  LoopServer server_;
};
