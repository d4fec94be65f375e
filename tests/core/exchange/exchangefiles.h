// Reading back the exchange files the writers make.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>

// The file's text with its line ends checked: every line must end with
// CR LF; the text comes back with plain line feeds.
inline std::string readexchangefile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  const std::string raw = s.str();
  std::string text;
  size_t bare = 0;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    if (raw[i] == '\n' && (i == 0 || raw[i - 1] != '\r')) ++bare;
    text.push_back(raw[i]);
  }
  EXPECT_EQ(bare, 0u) << p << ": lines not ended by CR LF";
  return text;
}

// While it lives, files this process writes cannot grow past the given
// size: a write beyond it fails (as on a full disk) instead of raising a
// signal.
class zfilesizelimit {
 public:
  explicit zfilesizelimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~zfilesizelimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, handler_);
  }
  zfilesizelimit(const zfilesizelimit&) = delete;
  zfilesizelimit& operator=(const zfilesizelimit&) = delete;

 private:
  rlimit saved_{};
  void (*handler_)(int) = nullptr;
};
