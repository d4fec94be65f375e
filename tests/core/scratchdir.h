// Folders of the temporary directory that a test program fills and removes
// again when it ends, so repeated runs leave nothing behind.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <set>
#include <string>

// `<tmp>/<stem>_<pid>`, made on first use and removed with everything in it
// when the program exits.
inline std::string scratchdir(const std::string& stem) {
  struct Registry {
    std::mutex lock;
    std::set<std::string> dirs;
    ~Registry() {
      std::error_code ec;
      for (const std::string& d : dirs) std::filesystem::remove_all(d, ec);
    }
  };
  static Registry registry;
  const std::string dir = std::filesystem::temp_directory_path().string() + "/" + stem + "_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  std::lock_guard<std::mutex> hold(registry.lock);
  registry.dirs.insert(dir);
  return dir;
}
