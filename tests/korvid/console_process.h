// The korvid console run as a separate process in a folder of the test's
// own: command files written there, the program's exit status and its
// error output, and checks that set FAIL when a condition does not hold.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include "buildpaths.h"

class KorvidProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("korvidprocess_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_suite()->name() + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string write(const char* name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
    return (dir_ / name).string();
  }
  int run(const std::string& args) {
    const std::string cmd = "'" + std::string(QB_KORVID_PROGRAM) + "' " + args + " >'" + (dir_ / "out").string() +
                            "' 2>'" + (dir_ / "err").string() + "'";
    const int st = std::system(cmd.c_str());
    std::ifstream e(dir_ / "err");
    std::stringstream s;
    s << e.rdbuf();
    err_ = s.str();
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  static std::string check(const std::string& condition, const char* name) {
    return "IF NOT (" + condition + ")\n  SET FAIL = " + name + "\nENDIF\n";
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
  std::string err_;
};
