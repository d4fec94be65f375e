// Shared set-up of the command-file tests: a started core, a loaded design
// document made current, and a temporary folder for the command files one
// test writes. Everything the tests change is put back afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/func/handlers.h"
#include "core/lang/blockstore.h"
#include "core/lang/controllevels.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "korvid/context.h"

void initcore();
void latedefaults();

class CmdFileFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (gwork == nullptr) {
      initcore();
      latedefaults();
    }
    clearmsg();
    clearcmdstate();
    resetcontrollevels();
    doc_ = new zdoc_tag;
    initdoc(doc_);
    doc_->loaded = 1;
    saveddoc_ = getcurdoc();
    setcurdoc(doc_);
    tag_ = std::to_string(getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = ::testing::TempDir() + "cmdfiles_" + tag_;
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    clearmsg();
    if (gwork->execlevel > 0) endexeclevel(1, 0, 0);
    clearmsg();
    resetcontrollevels();
    clearcmdstate();
    gwork->parsedcmd.cmdcode = kNoCommand;
    endlevelvars(doc_, 0);  // "&" variables a REAd level left at the top level
    setcurdoc(saveddoc_);
    freedoc(doc_);
    delete doc_;
    gwork->cmdtextlen = 0;
    gwork->scanpos = 0;
    gwork->nextcmdlen = 0;
    releaseallfiles();
    clearmsg();
    std::filesystem::remove_all(dir_);
  }

  // Writes a command file of the given lines into the test's folder and
  // returns its path.
  std::string writefile(const std::string& name, const std::vector<std::string>& lines) {
    std::string path = dir_ + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    for (const std::string& l : lines) std::fprintf(f, "%s\n", l.c_str());
    std::fclose(f);
    return path;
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
  std::string tag_;
  std::string dir_;
};
