// A loaded design with a view on it (numbering on at 1), statements run at
// the top level with the code they leave, the console lines they write, and
// the loop services replaced by the test's own while it runs.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../model/designfixture.h"
#include "core/geom/loopcalls.h"
#include "core/lang/consoleline.h"
#include "../lang/toplevelrun.h"
#include "core/lang/execloop.h"
#include "core/lang/varstore.h"

class GeomCommandTest : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    captured().clear();
    savedsink_ = setconsolesink(capture);
    savedgap_ = coresettings->followgap;
  }
  void TearDown() override {
    flushconsole();
    setconsolesink(savedsink_);
    gloopcalls = realloopcalls();
    coresettings->followgap = savedgap_;
    freevarlist(&doc, 0, &gwork->varlevels[0].chain);
    DesignTest::TearDown();
  }

  // Runs the statements at the top level until one leaves a code; returns
  // that code, blanks when every one succeeded.
  static std::string exec(const std::string& text) { return runattoplevel(text); }
  // The console lines written since the last call.
  static std::vector<std::string> lines() {
    flushconsole();
    std::vector<std::string> out;
    std::string& text = captured();
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\n') continue;
      if (i > start) out.push_back(text.substr(start, i - start));
      start = i + 1;
    }
    if (start < text.size()) out.push_back(text.substr(start));
    text.clear();
    return out;
  }
  float var(const char* name) {
    float v = -12345;
    EXPECT_EQ(getrealvarbyname(&doc, name, &v), 1) << name;
    return v;
  }
  std::string textvar(const char* name) {
    char buffer[kVarTextSize + 1] = {};
    EXPECT_EQ(gettextvarbyname(&doc, name, buffer), 1) << name;
    return buffer;
  }
  // The items of the working section in walk order (the section's own).
  std::vector<zitem*> items() {
    std::vector<zitem*> out;
    collectitems(view.workenv.node, &out);
    return out;
  }

 private:
  static void collectitems(zitemtree* n, std::vector<zitem*>* out) {
    if (n == nullptr) return;
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr) out->push_back(n->item);
      return;
    }
    collectitems(n->left, out);
    collectitems(n->right, out);
  }
  static std::string& captured() {
    static std::string text;
    return text;
  }
  static void capture(const uint8_t* bytes, int length) {
    for (int i = 0; i < length; ++i) {
      if (bytes[i] == kConEndLine) captured() += '\n';
      else if (bytes[i] >= ' ' && bytes[i] < 127) captured() += static_cast<char>(bytes[i]);
    }
  }
  consolesink savedsink_ = nullptr;
  float savedgap_ = 0.0f;
};
