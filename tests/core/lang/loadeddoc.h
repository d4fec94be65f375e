// A loaded design document made current for a test, with helpers that run
// command texts whole through iexecommands and read variables back.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/lang/execloop.h"
#include "core/lang/msgfile.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/view.h"
#include "korvid/context.h"
#include "langtestutil.h"

class LoadedDocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensurecore();
    saveddoc_ = getcurdoc();
    savedview_ = getcurview();
    iinitdoc_impl(&doc_);
    doc_.loaded = 1;
    setcurdoc(&doc_);
    setcurview(nullptr);
    gwork->execlevel = 0;
    clearmsg();
  }
  void TearDown() override {
    clearmsg();
    gwork->execlevel = 0;
    setcurdoc(saveddoc_);
    setcurview(savedview_);
    freedoc(&doc_);
  }
  void useinch() { doc_.unitscale = 25.4f; }

  // Runs the text; the failing code (blank on success) is what the result
  // area of the last step held, read back from the message text.
  int run(const std::string& text) {
    msg_[0] = '\0';
    return iexecommands_impl(text.c_str(), msg_);
  }
  float var(const char* name) {
    float v = -12345;
    EXPECT_EQ(getrealvarbyname(&doc_, name, &v), 1) << name;
    return v;
  }
  // The message text of a code, as iexecommands reports it.
  static std::string textof(const char* code) {
    char text[kMsgTextSize + 1];
    int16_t len = 0;
    getinterrmsg_impl(code, text, &len);
    return std::string(text, len > 0 ? static_cast<size_t>(len) : 0);
  }
  void expectfails(const std::string& text, const char* code) {
    EXPECT_EQ(run(text), 0) << text;
    EXPECT_EQ(std::string(msg_), textof(code)) << text << " should fail with " << code;
  }

  zdoc_tag doc_{};
  zdoc_tag* saveddoc_ = nullptr;
  zview_tag* savedview_ = nullptr;
  char msg_[kMsgTextSize + 1];
};
