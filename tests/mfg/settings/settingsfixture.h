// A new manufacturing core document of either unit, an empty options store,
// and a folder on the search path for macro fixtures that record their
// arguments in variables.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "core/ws/tempdocs.h"
#include "iface/docvars.h"
#include "iface/items.h"
#include "platform/base/registry.h"

// Test programs run side by side (one process per test): each keeps its
// settings store in a folder of its own, removed when it ends.
inline void privateregistry() {
  static bool done = false;
  if (done) return;
  done = true;
  static std::string folder =
      (std::filesystem::temp_directory_path() / ("qbmfg-registry-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(folder);
  setenv("QUORBYX_REGISTRY_DIR", folder.c_str(), 1);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  });
}

inline void clearoptionstore() {
  privateregistry();
  qb::regReload();
  qb::regDeleteKey(qb::RegRoot::CurrentUser, "Software\\Plenor\\Quorbyx");
  qb::regDeleteKey(qb::RegRoot::LocalMachine, "Software\\Plenor\\Quorbyx");
}

struct coredocument {
  zdoc_tag* doc = new zdoc_tag();
  explicit coredocument(float unitscale = 1.0f) {
    iinitdoc_impl(doc);
    doc->loaded = 1;
    newemptydoc(doc, "");
    doc->unitscale = unitscale;
  }
  ~coredocument() {
    idestroydoc_impl(doc);
    delete doc;
  }
  coredocument(const coredocument&) = delete;
  coredocument& operator=(const coredocument&) = delete;
  bool has(const char* name) const { return icheckvarexists(doc, name) != 0; }
  float real(const char* name) const {
    float v = -12345;
    igetirealvar(doc, name, &v);
    return v;
  }
  std::string text(const char* name) const {
    char buf[kVarTextSize + 1] = {};
    igetitextvar(doc, name, buf);
    return buf;
  }
  void put(const char* name, float v) const {
    std::string path = name;
    for (size_t at = path.find('.'); at != std::string::npos && at + 1 < path.size(); at = path.find('.', at + 1))
      idefinevariable(doc, path.substr(0, at + 1).c_str());
    ASSERT_EQ(isetirealvar(doc, name, v), 1) << name;
  }
  void puttext(const char* name, const char* t) const {
    std::string path = name;
    for (size_t at = path.find('.'); at != std::string::npos && at + 1 < path.size(); at = path.find('.', at + 1))
      idefinevariable(doc, path.substr(0, at + 1).c_str());
    ASSERT_EQ(isetitextvar(doc, name, t), 1) << name;
  }
};

// Runs in a fresh folder that holds the macro fixtures (the command files
// are looked up in the current folder first).
class MacroFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clearoptionstore();
    old_ = std::filesystem::current_path();
    dir_ = std::filesystem::temp_directory_path() / ("qbmfg-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    // In front of whatever the program put on the search lists.
    for (int list = 0; list < 3; ++list) iaddsearch(dir_.c_str(), "", list, true);
    clearmsg();
  }
  void TearDown() override {
    for (int list = 0; list < 3; ++list) iremovesearch(dir_.c_str(), list);
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
    clearoptionstore();
    clearmsg();
  }
  void macro(const std::string& name, const std::string& body) {
    std::ofstream(dir_ / name) << body;
  }
  std::filesystem::path dir_, old_;
};
