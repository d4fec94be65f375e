// A temporary folder made current for a test, with its own settings store.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/registry.h"

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/korvidtestXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    // The program's own store comes back afterwards, for the tests that follow.
    const char* was = std::getenv("QUORBYX_REGISTRY_DIR");
    oldregistry_ = was != nullptr ? was : "";
    setenv("QUORBYX_REGISTRY_DIR", dir_.c_str(), 1);
    qb::regReload();
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    if (oldregistry_.empty())
      unsetenv("QUORBYX_REGISTRY_DIR");
    else
      setenv("QUORBYX_REGISTRY_DIR", oldregistry_.c_str(), 1);
    qb::regReload();
    std::filesystem::remove_all(dir_);
  }
  void writefile(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  std::string readfile(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The folder the Windows way, with a drive letter: C:\tmp\korvidtest...
  std::string windir() {
    std::string w = "C:" + dir_;
    for (char& c : w) if (c == '/') c = '\\';
    return w;
  }
  std::string dir_;
  std::filesystem::path old_;
  std::string oldregistry_;
};
