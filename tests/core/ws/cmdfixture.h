// A loaded design document without a tree (as the console starts one) with
// a view, both current; statements are run as typed at the top level and
// their failing code and console lines are read back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/geom/primitives.h"
#include "core/lang/consoleline.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/runcommand.h"

class CmdDocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saveddoc_ = getcurdoc();
    savedview_ = getcurview();
    clearmsg();
    gwork->execlevel = 0;
    iinitdoc_impl(&doc_);
    doc_.loaded = 1;
    setcurdoc(&doc_);
    iinitview_impl(&view_);
    setcurview(&view_);
    captured().clear();
    savedsink_ = setconsolesink(capture);
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("wscmd_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    flushoutline();
    setconsolesink(savedsink_);
    clearcmdstate();
    clearmsg();
    gwork->pendingcode[0] = ' ';
    gwork->execlevel = 0;
    setcurdoc(nullptr);
    setcurview(nullptr);
    freeview(&view_);
    freedoc(&doc_);
    setcurdoc(saveddoc_);
    setcurview(savedview_);
    std::filesystem::remove_all(dir_);
  }

  // Runs one statement on the document and view; the failing code (six
  // blanks on success).
  std::string run(const std::string& text) {
    char code[7] = "      ";
    iruncommand_impl(&doc_, &view_, nullptr, text.c_str(), code);
    setcurdoc(&doc_);
    setcurview(&view_);
    return std::string(code, 6);
  }
  std::string console() {
    flushoutline();
    return captured();
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  zitemtree* sec(const char* path) {
    if (doc_.rootsection == nullptr) return nullptr;
    zenviron from;
    initenviron(&doc_, doc_.rootsection, &from);
    zenviron result;
    char code[6];
    lookupsection(static_cast<int>(std::strlen(path)), path, &from, &result, code);
    return code[0] == ' ' ? result.node : nullptr;
  }
  // The working section's path from the top (":" for the top itself).
  std::string working() const {
    std::string p;
    for (const zitemtree* n = view_.workenv.node; n != nullptr && n->header != nullptr && n->header->parentnode;
         n = n->header->parentnode) {
      std::string name(n->header->name, 10);
      name.erase(name.find_last_not_of(' ') + 1);
      p = p.empty() ? name : name + ":" + p;
    }
    return ":" + p;
  }
  // A line from (0,0) to (10,0) numbered n.
  static zitem* line(int n) {
    zlineitem* l = newlinexy(0.0f, 0.0f, 10.0f, 0.0f);
    l->itemnum = static_cast<uint16_t>(n);
    l->typecode = 1;
    return l;
  }

  zdoc_tag doc_{};
  zview_tag view_{};
  std::filesystem::path dir_;

 private:
  static std::string& captured() {
    static std::string text;
    return text;
  }
  static void capture(const uint8_t* bytes, int length) {
    for (int i = 0; i < length; ++i)
      if (bytes[i] < 128) captured() += static_cast<char>(bytes[i] == 3 ? '\n' : bytes[i]);
  }
  consolesink savedsink_ = nullptr;
  zdoc_tag* saveddoc_ = nullptr;
  zview_tag* savedview_ = nullptr;
};
