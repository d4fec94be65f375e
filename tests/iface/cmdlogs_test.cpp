// Command-log exports in their frame: nothing of a missing scan or log
// leaks out, and the pair is cleared afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "core/lang/message.h"
#include "core/model/undo.h"
#include "core/ws/cmdlog.h"
#include "core/ws/cmdlogexport.h"
#include "iface/cmdlogs.h"
#include "iface/undo.h"
#include "tests/core/model/designfixture.h"

namespace {

class IfaceCmdLogs : public DesignTest {};

TEST_F(IfaceCmdLogs, EmptyLogsAndMissingScansAnswerQuietly) {
  setdefaultdocview(nullptr, nullptr);
  char text[16] = "old";
  EXPECT_EQ(igetnextresizeredocmd(&doc, &view, nullptr, text), 0);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(getcurdoc(), nullptr);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(icheckexportlogfile(&doc, 0), kExportOk);
  EXPECT_EQ(istripresizecmd(&doc, &view, nullptr, 0, 1), 0);
  ifixdocplotresize(nullptr, &view);
  ioptimiselogfileall(&doc);
  EXPECT_EQ(getcurdoc(), nullptr);
}

// The log exports run in their frame: the pair is current for the body
// only, no message gets out, and a log saved through one document comes
// back into another.
TEST_F(IfaceCmdLogs, LogExportsLeaveNoPairAndNoMessage) {
  setdefaultdocview(nullptr, nullptr);
  auto logged = std::make_unique<zdoc_tag>();
  auto other = std::make_unique<zdoc_tag>();
  iinitdoc_impl(logged.get());
  iinitdoc_impl(other.get());
  setcurdoc(logged.get());
  iaddundocmd(logged.get(), nullptr, 1, "SET A=1");
  iaddundocmd(logged.get(), nullptr, 2, "SET B=2");
  logged->undo.stepopen = 0;
  int steps = -1, blocks = -1, commands = -1;
  setmsg("UIDMIS");
  EXPECT_EQ(igetcmdloginfo(logged.get(), &view, &steps, &blocks, &commands), 1);
  EXPECT_EQ(blocks, 1);
  EXPECT_EQ(commands, 2);
  EXPECT_TRUE(msgok());
  EXPECT_EQ(getcurdoc(), nullptr);

  const std::string p = ::testing::TempDir() + "iface_cmdlog_" + std::to_string(getpid()) + ".log";
  ASSERT_EQ(isavecmdlogfile(logged.get(), &view, p.c_str()), 1);
  zlogscan scan{};
  ASSERT_EQ(ibeginresizescan(logged.get(), &view, 1, &scan), 1);
  char text[kLogTextSize];
  EXPECT_EQ(igetnextresizecmd(logged.get(), &view, &scan, text), kLogBlockLast);
  EXPECT_STREQ(text, "SET B=2");

  int line = -1;
  EXPECT_EQ(irestorecmdlogfile(other.get(), nullptr, p.c_str(), &line), 1);
  EXPECT_EQ(igetcmdloginfo(other.get(), nullptr, &steps, &blocks, &commands), 1);
  EXPECT_EQ(commands, 2);
  EXPECT_EQ(irestorecmdlogfile(other.get(), nullptr, (p + ".missing").c_str(), &line), 0);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(getcurdoc(), nullptr);
  EXPECT_TRUE(msgok());
  setcurdoc(&doc);
  idestroydoc_impl(logged.get());
  idestroydoc_impl(other.get());
  std::remove(p.c_str());

  // Without a document every row gives its failure value.
  EXPECT_EQ(igetcmdloginfo(nullptr, nullptr, &steps, &blocks, &commands), 0);
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(isavecmdlogfile(nullptr, nullptr, p.c_str()), 0);
  EXPECT_EQ(ibeginresizescan(nullptr, nullptr, 0, &scan), 0);
  EXPECT_EQ(igetnextresizecmd(nullptr, nullptr, &scan, text), 0);
}

}  // namespace
