// A design rebuilt from its command log: statements run with undo steps on
// one document, the log saved to a ".log" file, restored into a fresh
// document and replayed there give the same variables.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/undo.h"
#include "core/model/work.h"
#include "core/ws/cmdlog.h"
#include "korvid/context.h"
#include "korvid/runcommand.h"

namespace {

struct LogReplayTest : ::testing::Test {
  std::unique_ptr<zdoc_tag> holder = std::make_unique<zdoc_tag>();
  zdoc_tag* doc = holder.get();
  std::unique_ptr<zdoc_tag> holder2 = std::make_unique<zdoc_tag>();
  zdoc_tag* fresh = holder2.get();
  zdoc_tag* saveddoc = nullptr;
  zview_tag* savedview = nullptr;
  std::string file;

  void SetUp() override {
    saveddoc = getcurdoc();
    savedview = getcurview();
    clearmsg();
    iinitdoc_impl(doc);
    iinitdoc_impl(fresh);
    doc->loaded = 1;
    fresh->loaded = 1;
    file = ::testing::TempDir() + "logreplay_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
  }
  void TearDown() override {
    idestroydoc_impl(doc);
    idestroydoc_impl(fresh);
    clearcmdstate();
    gwork->parsedcmd.cmdcode = kNoCommand;
    setcurdoc(saveddoc);
    setcurview(savedview);
    clearmsg();
    std::remove(file.c_str());
  }
  static std::string run(zdoc_tag* d, const std::string& text) {
    char code[8] = {};
    iruncommand_impl(d, nullptr, nullptr, text.c_str(), code);
    return std::string(code, 6);
  }
};

TEST_F(LogReplayTest, DesignIsRebuiltFromItsSavedLog) {
  // Steps of 1, 3 and 2 statements; each statement runs on the document and
  // enters its step the way the front end logs a command.
  const std::vector<std::vector<std::string>> steps = {
      {"SET ZW=40"},
      {"SET ZH=ZW/2", "SET ZN$=\"BOX\"", "SET ZA=ZW*ZH"},
      {"SET ZW=ZW+5", "SET ZP=2*(ZW+ZH)"},
  };
  for (const auto& step : steps) {
    for (std::size_t i = 0; i < step.size(); ++i) {
      ASSERT_EQ(run(doc, step[i]), "      ") << step[i];
      const int code = step.size() == 1 ? kLogBlockOnly
                       : i == 0         ? kLogBlockFirst
                       : i + 1 == step.size() ? kLogBlockLast
                                              : kLogBlockInner;
      iaddundocmd_impl(doc, nullptr, code, step[i].c_str());
    }
    doc->undo.stepopen = 0;
  }
  int nsteps = 0, blocks = 0, commands = 0;
  ASSERT_EQ(igetcmdloginfo_impl(doc, &nsteps, &blocks, &commands), 1);
  EXPECT_EQ(blocks, 3);
  EXPECT_EQ(commands, 6);
  ASSERT_EQ(isavecmdlogfile_impl(doc, file.c_str()), 1);

  int line = -1;
  ASSERT_EQ(irestorecmdlogfile_impl(fresh, file.c_str(), &line), 1);
  EXPECT_EQ(line, 0);

  // Replay: the restored log read back oldest first, each command run on
  // the fresh document.
  zlogscan scan{};
  ASSERT_EQ(ibeginresizescan_impl(fresh, 0, &scan), 1);
  std::vector<std::string> replayed;
  char text[kLogTextSize];
  beginreplay();
  for (int c = igetnextresizecmd_impl(&scan, text); c != kLogEnd;
       c = igetnextresizecmd_impl(&scan, text)) {
    replayed.emplace_back(text);
    EXPECT_EQ(run(fresh, text), "      ") << text;
  }
  endreplay();
  EXPECT_EQ(replayed.size(), 6u);

  for (const char* name : {"ZW", "ZH", "ZA", "ZP"}) {
    float want = -1, got = -2;
    EXPECT_EQ(getrealvarbyname(doc, name, &want), 1) << name;
    EXPECT_EQ(getrealvarbyname(fresh, name, &got), 1) << name;
    EXPECT_EQ(got, want) << name;
  }
  char want[16] = {}, got[16] = {};
  EXPECT_EQ(gettextvarbyname(doc, "ZN$", want, 15), 1);
  EXPECT_EQ(gettextvarbyname(fresh, "ZN$", got, 15), 1);
  EXPECT_STREQ(got, want);
  float p = 0;
  getrealvarbyname(fresh, "ZP", &p);
  EXPECT_EQ(p, 130.0f);  // 2 * (45 + 20): the steps ran in their order
  // The restored log is the same log: saving it again gives the same file.
  const std::string again = file + ".again";
  ASSERT_EQ(isavecmdlogfile_impl(fresh, again.c_str()), 1);
  auto slurp = [](const std::string& f) {
    std::string s;
    if (FILE* in = std::fopen(f.c_str(), "rb")) {
      char b[512];
      std::size_t n;
      while ((n = std::fread(b, 1, sizeof b, in)) > 0) s.append(b, n);
      std::fclose(in);
    }
    return s;
  };
  EXPECT_EQ(slurp(again), slurp(file));
  EXPECT_EQ(slurp(file).rfind("!BEGINUNDO\nSET ZW=40\n!BEGINUNDO\nSET ZH=ZW/2\n", 0), 0u);
  std::remove(again.c_str());
}

}  // namespace
