// Geometry tools run from command files in the korvid console: a small
// tool design saved with --save, inserted with GEOMtool into a design of
// its own, and the options that fail with their codes.
#include <string>
#include <utility>

#include "console_process.h"

namespace {

// Each test uses one console process to save a tool design and further ones to insert it into a
// fresh design. The tool must therefore be saved before any command file that names it runs. The
// checks inside a command file carry codes of their own, so standard error tells which one failed.
class ConsoleGeomTool : public KorvidProcessTest {
 protected:
  // The brackets around the value keep a negative one from running into the minus sign before it.
  static std::string near(const std::string& expr, const std::string& value) {
    return "ABS(" + expr + "-(" + value + "))<0.002";
  }
};

TEST_F(ConsoleGeomTool, ToolComesInAsOneGroup) {
  const std::string tool = write("tool.cmd", "FROM 0,0 TO 10,0\nTO 10,4\n");
  ASSERT_EQ(run("--save '" + path("TOOL.QRD") + "' '" + tool + "'"), 0) << err_;
  // The sums hold whichever way a line runs: x ordinates 0 and 10 give 10, y ordinates 0 and 4
  // give 4. The design's own line must keep its length of 5. The group takes the next number, GT2
  // and then GT3, until ITEMREF (7) asks for GT7; its two lines always total 10+4=14.
  const std::string use = write("use.cmd",
                                "FROM 0,20 TO 5,20\n"
                                "GEOMTOOL '" + path("TOOL.QRD") + "'\n" +
                                    check(near("XORD(END((GT2,1)))+XORD(START((GT2,1)))", "10"), "ZZG1") +
                                    check(near("YORD(END((GT2,2)))+YORD(START((GT2,2)))", "4"), "ZZG2") +
                                    check(near("LENGTH((1))", "5"), "ZZG3") +
                                "GEOMTOOL '" + path("TOOL.QRD") + "' SELECTION (1)\n" +
                                    check(near("LENGTH((GT3,1))+LENGTH((GT3,2))", "14"), "ZZG4") +
                                "GEOMTOOL '" + path("TOOL.QRD") + "' ITEMREF (7)\n" +
                                    check(near("LENGTH((GT7,1))+LENGTH((GT7,2))", "14"), "ZZG5"));
  EXPECT_EQ(run("'" + use + "'"), 0) << err_;
}

TEST_F(ConsoleGeomTool, FailuresReportTheirCodes) {
  const std::string tool = write("tool.cmd", "FROM 0,0 TO 10,0\n");
  ASSERT_EQ(run("--save '" + path("TOOL.QRD") + "' '" + tool + "'"), 0) << err_;
  // The last row draws a line first, so the selection fails for its number 900 and not because the
  // design is empty.
  const std::pair<std::string, const char*> rows[] = {
      {"GEOMTOOL\n", "缺少值"},
      {"GEOMTOOL '" + path("NONE.QRD") + "'\n", "文件不存在"},
      {"FROM 0,0 TO 1,0\nGEOMTOOL '" + path("TOOL.QRD") + "' SELECTION (900)\n", "无效的项目号"},
  };
  for (const auto& [text, code] : rows) {
    SCOPED_TRACE(text);
    EXPECT_EQ(run("'" + write("bad.cmd", text) + "'"), 1);
    EXPECT_NE(err_.find(code), std::string::npos) << err_;
  }
}

}  // namespace
