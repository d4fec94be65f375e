// A loaded design document made current, statements run at the top level
// with the code they leave, and the console lines they write.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/lang/consoleline.h"
#include "core/lang/errorreport.h"
#include "toplevelrun.h"
#include "core/lang/execloop.h"
#include "loadeddoc.h"

class CommandTest : public LoadedDocTest {
 protected:
  void SetUp() override {
    LoadedDocTest::SetUp();
    tracereset();  // a trace left by another test would add its own lines
    flushconsole();  // and so would a line another test left unfinished
    captured().clear();
    savedsink_ = setconsolesink(capture);
  }
  void TearDown() override {
    flushconsole();
    setconsolesink(savedsink_);
    // "&" variables of the top level belong to the work, not the document.
    freevarlist(&doc_, 0, &gwork->varlevels[0].chain);
    LoadedDocTest::TearDown();
  }

  // Runs the statements at the top level until one leaves a code (warnings
  // included); returns that code, blanks when every one succeeded.
  static std::string exec(const std::string& text) { return runattoplevel(text); }
  // The console lines written since the last call (the last one unfinished
  // when it has no end yet).
  static std::vector<std::string> lines() {
    flushconsole();
    std::vector<std::string> out;
    std::string& text = captured();
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\n') continue;
      out.push_back(text.substr(start, i - start));
      start = i + 1;
    }
    if (start < text.size()) out.push_back(text.substr(start));
    text.clear();
    return out;
  }
  // Only the lines that are not empty.
  static std::vector<std::string> textlines() {
    std::vector<std::string> out;
    for (const std::string& l : lines())
      if (!l.empty()) out.push_back(l);
    return out;
  }

 private:
  static std::string& captured() {
    static std::string text;
    return text;
  }
  static void capture(const uint8_t* bytes, int length) {
    for (int i = 0; i < length; ++i) {
      if (bytes[i] == kConEndLine) {
        captured() += '\n';
      } else if (bytes[i] >= ' ' && bytes[i] < 127) {
        captured() += static_cast<char>(bytes[i]);
      }
    }
  }
  consolesink savedsink_ = nullptr;
};
