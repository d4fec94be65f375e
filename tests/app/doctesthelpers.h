// Helpers the desktop document tests share: message recording, fresh output
// folders and whole-file reads.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "buildpaths.h"
#include "app/corestreams.h"
#include "app/msgboxes.h"

namespace doctest_helpers {

// Keeps the texts of the messages shown, answering each with OK.
struct recorder : CMessageHandler {
  std::vector<std::string>* texts;
  explicit recorder(std::vector<std::string>* t) : texts(t) {}
  int ShowMessage(const std::string& text, int, qb::windowid) override {
    texts->push_back(text);
    return qb::kAnswerOk;
  }
};

// An empty folder of the test output folder.
inline std::filesystem::path freshoutputfolder(const std::string& name) {
  std::filesystem::path p = std::filesystem::path(QB_TEST_OUTPUT_DIR) / name;
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p;
}

inline std::string readall(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A clipboard block as this process writes it: the pid, then the low three
// bytes of the document's number, high byte first.
inline CoreBlock blockofthisprocess(uint32_t serial) {
  CoreBlock block;
  block.bytes.assign(kCoreBlockStep, 0);
  const uint32_t pid = static_cast<uint32_t>(getpid());
  for (int k = 0; k < 4; ++k) block.bytes[k] = static_cast<uint8_t>(pid >> (8 * k));
  block.bytes[4] = static_cast<uint8_t>(serial >> 16);
  block.bytes[5] = static_cast<uint8_t>(serial >> 8);
  block.bytes[6] = static_cast<uint8_t>(serial);
  return block;
}

}  // namespace doctest_helpers
