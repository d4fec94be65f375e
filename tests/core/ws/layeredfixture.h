// A design with the base layer ":S" (":S:U" and ":S:D") and overlays, each
// holding a few lines, for the command-log services; the log is filled the
// way the front end logs commands.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../model/designfixture.h"
#include "core/lang/varstore.h"
#include "core/model/structuredump.h"
#include "core/model/undo.h"
#include "core/ws/cmdlog.h"
#include "korvid/runcommand.h"

class LayeredDesignTest : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    doc.docmode = 1;
    zitemtree* s = addsection(doc.rootsection, "S", 100);
    addline(addsection(s, "U", 200), 100, 0, 0, 10, 0);
    addline(sec(":S:U"), 200, 10, 0, 10, 5);
    addline(addsection(s, "D", 100), 100, 0, -5, 10, -5);
  }
  void TearDown() override {
    for (const std::string& f : files) std::remove(f.c_str());
    DesignTest::TearDown();
  }
  // Overlay n as top-level section n + 1 (numbered 100 above ":S") with one
  // line, and "ZNOL" raised to n.
  zitemtree* addoverlay(int n, int16_t classcode = 5, const char* title = nullptr) {
    char name[16];
    std::snprintf(name, sizeof name, "O%d", n);
    zitemtree* o = addsection(doc.rootsection, name, 100 * (n + 1), classcode);
    addline(o, 100, float(n), 20, float(n) + 5, 20);
    setrealvarbyname(&doc, "ZNOL", float(n));
    char var[16];
    std::snprintf(var, sizeof var, "O%dN$", n);
    settextvarbyname(&doc, var, title != nullptr ? title : name);
    clearmsg();
    return o;
  }
  // Logs a block of commands (codes 1, 4, ..., 2 or 3 alone).
  void logblock(const std::vector<std::string>& block) {
    for (size_t i = 0; i < block.size(); ++i) {
      const int code = block.size() == 1 ? kLogBlockOnly
                       : i == 0         ? kLogBlockFirst
                       : i + 1 == block.size() ? kLogBlockLast
                                               : kLogBlockInner;
      iaddundocmd_impl(&doc, nullptr, code, block[i].c_str());
    }
    doc.undo.stepopen = 0;
    clearmsg();
  }
  // The log oldest first, one text a line, with "|" before each block.
  static std::string logtext(zdoc_tag* d) {
    zlogscan scan{};
    std::string out;
    if (beginlogscan(d, &scan) == 0) return out;
    char text[kLogTextSize];
    for (int c = igetnextresizecmd_impl(&scan, text); c != kLogEnd; c = igetnextresizecmd_impl(&scan, text)) {
      if (c == kLogBlockFirst || c == kLogBlockOnly) out += "|";
      out += text;
      out += "\n";
    }
    return out;
  }
  std::string tempfile(const std::string& tail) {
    const std::string f = ::testing::TempDir() + "i34_" + std::to_string(getpid()) + "_" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name() + tail;
    files.push_back(f);
    return f;
  }
  static std::string run(zdoc_tag* d, zview_tag* v, const std::string& text) {
    char code[8] = {};
    iruncommand_impl(d, v, nullptr, text.c_str(), code);
    return std::string(code, 6);
  }
  static int count(const zitemtree* node) { return static_cast<int>(numbers(node).size()); }

  std::vector<std::string> files;
};
