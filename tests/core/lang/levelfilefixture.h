// A loaded document made current and a text command file entered as
// execution level 1, the way a command-file verb enters it. Everything the
// tests change is put back afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/lang/blockstore.h"
#include "core/lang/controllevels.h"
#include "core/lang/lexer.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "tests/core/lang/langtestutil.h"

class LevelFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensurecore();
    clearmsg();
    clearcmdstate();
    resetcontrollevels();
    savedgui_ = guirunning;
    guirunning = 1;
    doc_ = new zdoc_tag;
    initdoc(doc_);
    doc_->loaded = 1;
    saveddoc_ = getcurdoc();
    setcurdoc(doc_);
    path_ = ::testing::TempDir() + "lvf_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".cmd";
  }
  void TearDown() override {
    leavelevels();
    std::remove(path_.c_str());
    resetcontrollevels();
    clearcmdstate();
    clearmsg();
    setcurdoc(saveddoc_);
    freedoc(doc_);
    delete doc_;
    guirunning = savedgui_;
    gwork->parsedcmd.cmdcode = kNoCommand;
    gwork->cmdtextlen = 0;
    gwork->scanpos = 0;
    gwork->nextcmdlen = 0;
  }

  void leavelevels() {
    while (gwork->execlevel > 0) {
      zexeclevel& l = gwork->execlevels[gwork->execlevel];
      if (l.filecode != 0) releasefilecode(l.filecode);
      l.filecode = 0;
      --gwork->execlevel;
    }
  }

  // Writes the lines as the test's command file (CR LF line ends).
  void writefile(const std::vector<std::string>& lines) {
    FILE* f = std::fopen(path_.c_str(), "wb");
    for (const std::string& l : lines) std::fprintf(f, "%s\r\n", l.c_str());
    std::fclose(f);
  }

  // Enters the command file as execution level 1.
  void enterfile() {
    uint8_t fc = getfilecode(kFileText, kCmdFileRead, path_.c_str(), "");
    EXPECT_NE(fc, 0);
    EXPECT_TRUE(msgok());
    gwork->execlevel = 1;
    gwork->execlevels[1] = zexeclevel{};
    gwork->execlevels[1].filecode = fc;
    gwork->execlevels[1].leveltype = 1;
    gwork->scanpos = kLineDone;
    markcontrollevel();
  }

  // The value of a real variable of the document (-1 when it is missing).
  float real(const char* name) {
    float v = -1;
    EXPECT_EQ(getrealvarbyname(doc_, name, &v), 1) << name;
    clearmsg();
    return v;
  }

  zdoc_tag* doc_ = nullptr;
  zdoc_tag* saveddoc_ = nullptr;
  int savedgui_ = 0;
  std::string path_;
};
