// Rectangles, ellipses, reshaped arcs and Beziers, parallels, traced pieces,
// merges, angle offsets and aligned ends drawn by a command file in the
// korvid console: read back through the item functions, and the same after
// --save and --open.
#include <string>
#include <utility>

#include "console_process.h"

namespace {

// Draws shapes with one command file and tests the resulting coordinates, lengths and types with a
// second one, so the comparing is done in the console's own expressions and the C++ side looks at
// the exit status. The checking script runs once right after the drawing and once on the saved
// design. A second test feeds short faulty command files and expects status 1 with a matching
// message in err_.
class ConsoleReshape : public KorvidProcessTest {
 protected:
  // The brackets round value keep a negative number such as -14.142 from following the minus sign
  // directly, and the 0.002 margin covers expected values rounded to three decimals.
  static std::string near(const std::string& expr, const std::string& value) {
    return "ABS(" + expr + "-(" + value + "))<0.002";
  }
};

TEST_F(ConsoleReshape, ShapesSurviveSaveAndOpen) {
  // The order of commands matters: FOLLOWARC must trace item 7 while it is still a quarter arc of
  // radius 10, leaving 10 * 1.5 * pi = 47.124 for item 8, before STRAIGHT turns item 7 into its
  // chord of 14.142.
  const std::string draw = write("draw.cmd",
                                 "RECT FROM 0,0 TO 10,5 BLEND 1 TYPE 3 POINTAGE 4\n"        // R1
                                 "ELL FROM 0,0 TO 20,10 STEP 8\n"                           // EL2
                                 "FROM 0,0 TO 10,0\n"                                       // 3
                                 "ADJUSTARC 3 RADIUS 10 LONG\n"
                                 "FROM 0,20 TO 10,20\n"                                     // 4
                                 "ADJUSTBEZ 4 CONTROL1 5,25\n"
                                 "FROM 0,40 TO 10,40 TYPE 2\n"                              // 5
                                 "PARALLEL 5 OFFSET 5\n"                                    // 6
                                 "FROM 30,0 TOY 10 CENTER 20,0\n"                           // 7
                                 "FOLLOWARC 7 FROM 20,10 TO 30,0\n"                         // 8: the 270 degree rest
                                 "STRAIGHT 7\n"
                                 "MERGELINE 5 6 ITEMREF 3 FROM 0,60 TO 8,60 ITEM 9\n"       // 9: rule of the longest, 3
                                 "MOVE TO 0,0\n"
                                 "ANGLEOFFC 1 45 10 AT 0 RADIUS 5\n"                        // AO10
                                 "FROM 50,10 TO 60,30 ITEM 11\n"
                                 "ALIGNVER 11 POSITION 70,0\n"
                                 "FROM 0,80 TO 100,83 ITEM 12\n"
                                 "ADJUST 12 HOR\n");
  ASSERT_EQ(run("--save '" + path("S.QRD") + "' '" + draw + "'"), 0) << err_;
  // Item 3 has chord 10 and radius 10, so its centre lies sqrt(100 - 25) = 8.660 below the chord
  // and the long way round is 300 degrees, or 52.360. The angle arc of radius 5 about 0,5 ends at
  // 5 * sin 45 = 3.536 and 5 - 5 * cos 45 = 1.464. Levelling item 12 puts both ends at the mean of
  // 80 and 83.
  const std::pair<std::string, const char*> checks[] = {
      {near("XORD(START((R1,1)))", "1"), "ZZR1"},
      {near("XORD(END((R1,1)))", "9"), "ZZR2"},
      {"TYPE((R1,1))=3 AND POINTAGE((R1,2.01))=4", "ZZR3"},
      {near("RADIUS((R1,1.01))", "1"), "ZZR4"},
      {near("XORD(CENTER((R1,1.01)))", "9"), "ZZR5"},
      {near("YORD(CENTER((R1,1.01)))", "1"), "ZZR6"},
      {near("XORD(START((EL2,1)))", "0"), "ZZE1"},
      {near("YORD(START((EL2,1)))", "10"), "ZZE2"},
      {near("XORD(END((EL2,1)))", "-14.142"), "ZZE3"},
      {near("YORD(END((EL2,1)))", "7.071"), "ZZE4"},
      {near("XORD(END((EL2,8)))", "0"), "ZZE5"},
      {near("YORD(END((EL2,8)))", "10"), "ZZE6"},
      {near("RADIUS((3))", "10"), "ZZA1"},
      {near("XORD(CENTER((3)))", "5"), "ZZA2"},
      {near("YORD(CENTER((3)))", "-8.660"), "ZZA3"},
      {near("LENGTH((3))", "52.360"), "ZZA4"},
      {near("XORD(CONTROL1((4)))", "5"), "ZZB1"},
      {near("YORD(CONTROL1((4)))", "25"), "ZZB2"},
      {near("XORD(CONTROL2((4)))", "6.5"), "ZZB3"},
      {near("YORD(CONTROL2((4)))", "20"), "ZZB4"},
      {near("YORD(START((6)))", "35"), "ZZP1"},
      {near("XORD(END((6)))", "10"), "ZZP2"},
      {"TYPE((6))=2", "ZZP3"},
      {near("LENGTH((8))", "47.124"), "ZZF1"},
      {near("XORD(START((8)))", "20"), "ZZF2"},
      {near("YORD(START((8)))", "10"), "ZZF3"},
      {near("LENGTH((7))", "14.142"), "ZZS1"},
      {near("XORD(END((9)))", "8"), "ZZM1"},
      {near("LENGTH((9))", "8"), "ZZM2"},
      {"TYPE((9))=TYPE((3)) AND TYPE((9))<>TYPE((5))", "ZZM3"},
      {near("XORD(END((AO10,1)))", "3.536"), "ZZO1"},
      {near("YORD(END((AO10,1)))", "1.464"), "ZZO2"},
      {near("YORD(END((AO10,2)))", "7.929"), "ZZO3"},
      {near("RADIUS((AO10,1))", "5"), "ZZO4"},
      {near("XORD(START((11)))", "70"), "ZZL1"},
      {near("XORD(END((11)))", "70"), "ZZL2"},
      {near("YORD(END((11)))", "30"), "ZZL3"},
      {near("YORD(START((12)))", "81.5"), "ZZH1"},
      {near("YORD(END((12)))", "81.5"), "ZZH2"},
  };
  std::string c;
  for (const auto& k : checks) c += check(k.first, k.second);
  const std::string verify = write("verify.cmd", c);
  EXPECT_EQ(run("'" + draw + "' '" + verify + "'"), 0) << err_;
  // Here the shapes can come only from S.QRD, since draw.cmd is not passed.
  EXPECT_EQ(run("--open '" + path("S.QRD") + "' '" + verify + "'"), 0) << err_;
}

TEST_F(ConsoleReshape, FailuresReportTheirCodes) {
  // Radius 4 cannot span a chord of 10, which needs at least 5, and an offset of 20 towards the
  // centre of a radius 10 arc would leave a radius of -10.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"RECT FROM 0,0\n", "缺少值"},
      {"FROM 0,0 TO 10,0\nADJUSTARC 1 RADIUS 4\n", "构造线错误"},
      {"ELL FROM 0,0 TO 20,10 STEP 1000000000\n", "值超出范围"},
      {"FROM 0,0 TO 10,0 RADIUS 10\nPARALLEL 1 OFFSET -20\n", "构造线错误"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    EXPECT_EQ(run("'" + write("bad.cmd", k.text) + "'"), 1);
    EXPECT_NE(err_.find(k.message), std::string::npos) << err_;
  }
}

}  // namespace
