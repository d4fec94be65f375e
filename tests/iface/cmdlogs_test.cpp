// Command-log exports in their frame: nothing of a missing scan or log
// leaks out, and the pair is cleared afterwards.
#include <gtest/gtest.h>

#include "core/ws/cmdlogexport.h"
#include "iface/cmdlogs.h"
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

}  // namespace
