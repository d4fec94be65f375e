// Choices, number texts, tables, system values, fits, variables, files,
// dates, library calls and unit conversion run by the korvid console from
// command files. Each command file fails (an undefined name) unless every
// value is what it should be.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "buildpaths.h"
#include "loopserver.h"

namespace {

namespace fs = std::filesystem;

class ConsoleChoiceFns : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("korvidchoice_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void put(const std::string& name, const std::vector<std::string>& lines) {
    std::ofstream f(dir_ / name, std::ios::binary);
    for (const std::string& l : lines) f << l << "\n";
  }

  // Runs the checks as a command file in the test's folder (standard input
  // from input when given) and returns the exit status.
  int run(const std::vector<std::string>& lines, const char* options = "", const std::string& input = "") {
    put("check.cmd", lines);
    std::string cmd = "cd '" + dir_.string() + "' && '" + std::string(QB_KORVID_PROGRAM) + "' " + options;
    if (input.empty()) {
      cmd += " check.cmd </dev/null";
    } else {
      put("input.txt", {input});
      cmd += " <input.txt";
    }
    cmd += " >out 2>err";
    const int st = std::system(cmd.c_str());
    std::ifstream e(dir_ / "err");
    std::stringstream s;
    s << e.rdbuf();
    err_ = s.str();
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }

  // A check: the condition must hold (each failing one names its own
  // undefined variable in the report).
  void check(const std::string& condition) {
    ++n_;
    lines_.insert(lines_.end(), {"IF NOT (" + condition + ")", "  SET FAIL = ZZQ" + std::to_string(n_), "ENDIF"});
  }
  // A statement that must fail with the code.
  void fails(const std::string& statement, const char* code) {
    ++n_;
    lines_.insert(lines_.end(), {"SET OK = 0", std::string("TRY ") + code, "  " + statement, "RECOVER",
                                 "  SET OK = 1", "ENDTRY", "IF OK<>1", "  SET FAIL = ZZQ" + std::to_string(n_),
                                 "ENDIF"});
  }
  void line(const std::string& l) { lines_.push_back(l); }

  fs::path dir_;
  std::string err_;
  std::vector<std::string> lines_;
  int n_ = 0;
};

TEST_F(ConsoleChoiceFns, ChoicesAndNumberTexts) {
  line("SET CV = 65.9");
  line("SET CW = 321");
  check("COMpare(CHR(CV),'A')=1");
  check("COMpare(CHR(CW),'A')=1");
  // Computed names: the index is appended as a whole number.
  for (const char* index : {"12", "12.005"}) {
    line(std::string("SET I = ") + index);
    line(std::string("SET X[I] = ") + index);
    check(std::string("X12=") + index);
  }
  line("SET I = 150.05");
  line("SET X[I] = 7");
  check("X150=7");
  line("SET I = 12.3");
  fails("SET X[I] = 5", "UIDINT");
  for (const char* index : {"100000", "-1"}) {
    line(std::string("SET I = ") + index);
    fails("SET X[I] = 5", "UIDVAL");
  }
  check("NUMber(' 2.5')=2.5");
  check("NUMber('3+1/2')=3.5");
  check("NUMber('-3-1/2')=-3.5");
  check("NUMber('3-1/2')=2.5");
  check("NUMber('-1/2')=-0.5");
  fails("SET Z = NUMber('1/0')", "UIDINV");
  fails("SET Z = NUMber('')", "UIDMIS");
  check("CASE(10,0,20,1,30)=20");
  check("CASE(10,0,20,0,30)=30");
  check("COMpare(TCASE('a',0,'b',1,'c'),'b')=1");
  check("COMpare(TCASE('a',0,'b',0,'c'),'c')=1");
  check("UNITS(25,1)=25");
  check("COMpare(TUNITS('mm','in'),'mm')=1");
  check("MINMAX(5,1,3)=3");
  check("MINMAX(0,1,3)=1");
  check("MINMAX(2,4,3)=4");
  check("MAXimum(3)=3");
  check("MAXimum(3,7,5)=7 AND MINimum(3,7,1,5)=1");
  check("COMpare(NUMTEXT(2.5,1,2,0),'2.5')=1");
  line("SET AZ = 0");
  fails("SET Z$ = ANGLEREF(AZ)", "UIDARG");
  // Values far outside every range are refused or wrapped, never converted
  // past what an integer holds.
  line("SET BIG = 1000000*1000000*1000000*1000000*1000000*1000000");
  check("SLEngth(CHR(BIG))=1");
  fails("SET Z$ = ARCREF(BIG)", "UIDARG");
  line("SET I = BIG");
  fails("SET X[I] = 5", "UIDVAL");
  check("TABLE(1,BIG,10,20,100,200)=100 AND MODIFY(5,1,BIG,1)=5");
  line("SET R$ = ARCREF(2)");
  line("SET E$ = CHR(6),'N',CHR(128)");
  check("SLEngth(R$)=3 AND COMpare(R$,E$)=1");
  check("COMpare(REPVAR('A','B','A+A*2'),'B+B*2')=1");
  EXPECT_EQ(run(lines_), 0) << err_;
}

TEST_F(ConsoleChoiceFns, UnitChoicesInAnInchDocument) {
  check("UNITS(25,1)=1");
  check("COMpare(TUNITS('mm','in'),'in')=1");
  EXPECT_EQ(run(lines_, "--inch"), 0) << err_;
}

TEST_F(ConsoleChoiceFns, TablesAndSteps) {
  check("TABLE(15,0,10,20,100,200)=150");
  check("TABLE(15,1,10,20,100,200)=200");
  check("TABLE(25,0,10,20,100,200)=200");
  check("TABLE(5,0,10,20,100,200)=100");
  check("TABLE2(5,5,0,2,2,0,10,0,10,0,10,10,20)=10");
  check("TABLE2(50,50,0,2,2,0,10,0,10,0,10,10,20)=20");
  // Without rows the table has no value: 0, not whatever lay in the slot.
  check("TABLE2(5,5,0,0,2,0,10,7)=0");
  check("TABLE2(5,5,0,2,2,0,10,0)=0");  // too few breakpoints
  check("MODIFY(100,1,0,10,0,2,5,1,7,105)=105");
  check("STEp(5,1,10,2,20,3)=1");
  check("STEp(10,1,10,2,20,3)=2");
  check("STEPUP(10,1,10,2,20,3)=1");
  check("STEPUP(25,1,10,2,20,3)=3");
  fails("SET Z = STEp(25,1,20,2,10,3)", "UIRERR");
  check("LINESTEP(5,0,10,100,20,7)=0");
  check("LINESTEP(15,0,10,100,20,7)=50");
  check("LINESTEP(25,0,10,100,20,7)=7");
  check("SPEEDSTEP(300,10,100,20)=15");
  check("RUNSPEED(50,100,4)=25");
  check("RUNSPEED(20,100,4)=20");
  check("RUNSPEED(50,100,0)=50");
  EXPECT_EQ(run(lines_), 0) << err_;
}

TEST_F(ConsoleChoiceFns, SystemValuesAndFits) {
  check("WRIGht(SCR,Text)=80");
  check("WBOTtom(SCR,Text)=24 AND WLEFt(SCR,Text)=0");
  fails("SET Z = WRIGht(SC,Text)", "UICCOD");
  fails("SET Z = WRIGht(SCROLLSCROL,Text)", "UITLNG");
  check("COMpare(INTSYSVAR('#sec$'),'#Section$')=1");
  check("COMpare(INTSYSVAR('x'),'#X')=1");
  check("SLEngth(INTSYSVAR('qqqqq'))=0");
  fails("SET Z$ = MTEXT(0)", "UIDROW");
  check("PFITSCALE(0,0,10,5,0,0,100,100,0,0)=10");
  check("PFITSCALE(0,0,10,5,0,0,100,100,90,0)=10");
  check("PFITSCALE(0,0,10,5,0,0,100,100,0,25)=5");
  const char* pic = "PFITPOS(0,0,10,10,0,0,100,100,1,0,0,0,";
  check(std::string("XORD(") + pic + "5))=45 AND YORD(" + pic + "5))=45");
  check(std::string("XORD(") + pic + "1))=0 AND YORD(" + pic + "1))=90");
  check(std::string("XORD(") + pic + "9))=90 AND YORD(" + pic + "9))=0");
  // The console's document has no window to pick in.
  fails("SET Z$ = NEARPlot(1,1)", "UIPNOC");
  EXPECT_EQ(run(lines_), 0) << err_;
}

TEST_F(ConsoleChoiceFns, VariablesFilesAndDates) {
  put("stamped.txt", {"x"});
  const time_t stamp = 20000L * 86400L + 3725L;
  utimbuf times{stamp, stamp};
  ASSERT_EQ(::utime((dir_ / "stamped.txt").c_str(), &times), 0);
  // A day count of few digits still fills the five places: 14 characters.
  put("early.txt", {"x"});
  const time_t early = 86400L + 3661L;
  utimbuf earlytimes{early, early};
  ASSERT_EQ(::utime((dir_ / "early.txt").c_str(), &earlytimes), 0);
  put("it's.txt", {"x"});
  line("SET A = 1");
  check("VAREXISTs(A)=1 AND VAREXISTs(ZZNONE)=0");
  check("VARUSED('A','A+A*2')=2");
  check("VARUSED('B','A+A*2')=0");
  check("VARUSEDC('A','SET B = A+1')=1");
  fails("SET Z = VARUSED('A','A+')", "UIDMIS");
  check("COMpare(MODTIME('stamped.txt',0),'20000:01:02:05')=1");
  check("COMpare(MODTIME('stamped.txt',1),'1728003725')=1");
  check("SLEngth(MODTIME('missing.txt',0))=0");
  check("COMpare(MODTIME('early.txt',0),'    1:01:01:01')=1");
  check("SLEngth(MODTIME('early.txt',0))=14");
  check("FILEEXISTs('stamped.txt')=1");
  check("FILEEXISTs('\"it''s.txt\"')=1");
  check("FILEEXISTs('missing.txt')=0");
  // An address that nobody answers does not exist.
  check("FILEEXISTs('http://127.0.0.1:9/x.txt')=0");
  check("WRITEABLE('stamped.txt')=1");
  check("COMpare(DATECONV('12/31/2023',1,1),DATECONV('2023-12-31',2,1))=1");
  check("SLEngth(DATECONV('12/31/2023',1,1))>0");
  fails("SET Z$ = DATECONV('12/31',1,1)", "UIDARG");
  fails("SET Z$ = DATECONV('-5000',3,1)", "UIDARG");
  fails("SET Z = EOF(9)", "UIDVAL");
  check("EOF(1)=0");
  EXPECT_EQ(run(lines_), 0) << err_;
}

// A web address exists when it can be opened: the server answers 200, and
// the result is the file type of what it sends + 1, as for a file here; an
// answer of 404 is no file.
TEST_F(ConsoleChoiceFns, WebAddressesExistWhenTheyOpen) {
  LoopServer server([](int fd) {
    const std::string request = LoopServer::recvuntil(fd, '\n');
    for (int n = 0; n < 100; ++n) {
      const std::string header = LoopServer::recvuntil(fd, '\n');
      if (header.empty() || header == "\r\n") break;
    }
    auto answer = [&](const std::string& body) {
      LoopServer::sendtext(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                   "\r\nConnection: close\r\n\r\n" + body);
    };
    if (request.find(" /notes.txt ") != std::string::npos) answer("two words\r\n");
    else if (request.find(" /plot.eps ") != std::string::npos) answer("%!PS-Adobe-3.0 EPSF-3.0\n%%EOF\n");
    else LoopServer::sendtext(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  });
  const std::string site = "http://127.0.0.1:" + std::to_string(server.port());
  check("FILEEXISTs('" + site + "/notes.txt')=1");
  check("FILEEXISTs('" + site + "/plot.eps')=4");
  check("FILEEXISTs('" + site + "/missing.txt')=0");
  EXPECT_EQ(run(lines_), 0) << err_;
  server.join();
  EXPECT_GE(server.connections(), 3);
}

TEST_F(ConsoleChoiceFns, LibraryCalls) {
  put("twice.cmd", {"PARAMETER &A &B$", "SET RES = &A*2+SLEngth(&B$)"});
  put("echo.cmd", {"PARAMETER &T$", "SET RES$ = &T$"});
  put("nothing.cmd", {"SET K = 7"});
  line("SET RES = 5");
  line("SET K = 1");
  // The caller's values around the call are kept.
  check("1+LIBRARY(twice.cmd,21,'xy')*10=441");
  check("COMpare(TLIBRARY(echo.cmd,'hello'),'hello')=1");
  check("LIBRARY(nothing.cmd)=0 AND K=7");
  check("RES=5");
  fails("SET V = LIBRARY(missing.cmd)", "UFANEX");
  fails("SET V = LIBRARY('http://127.0.0.1:9/x.cmd')", "UIFURL");
  // A call with more values than the file names stops it, and the caller
  // goes on.
  fails("SET V = LIBRARY(echo.cmd,1,'a')", "UIVNUM");
  check("LIBRARY(twice.cmd,1,'')=2");
  EXPECT_EQ(run(lines_), 0) << err_;
}

TEST_F(ConsoleChoiceFns, LibraryCallsKeepTheRestOfTheLine) {
  put("twice.cmd", {"PARAMETER &A", "SET RES = &A*2"});
  // Typed at the top level: the statements after the call still run.
  EXPECT_EQ(run({}, "", "SET V = LIBRARY(twice.cmd,4);SET W = V+1;IF W<>9;SET FAIL = ZZQ;ENDIF"), 0) << err_;
  // And from a command file line.
  EXPECT_EQ(run({"SET V = LIBRARY(twice.cmd,4);SET W = V+1", "IF W<>9", "SET FAIL = ZZQ", "ENDIF"}), 0) << err_;
  // And from lines run again after a jump.
  EXPECT_EQ(run({"SET N = 0", "SET S = 0", "LABEL 1", "SET N = N+1", "SET S = S+LIBRARY(twice.cmd,N)", "IF N<5",
                 "GOTO 1", "ENDIF", "IF S<>30 OR N<>5", "SET FAIL = ZZQ", "ENDIF"}),
            0)
      << err_;
}

TEST_F(ConsoleChoiceFns, NestedLibraryCallsStopAtTheLevelLimit) {
  put("deeper.cmd", {"SET RES = LIBRARY(deeper.cmd)"});
  EXPECT_EQ(run({"SET V = LIBRARY(deeper.cmd)"}), 1);
  EXPECT_NE(err_.find("执行层太多"), std::string::npos) << err_;
}

TEST_F(ConsoleChoiceFns, CommandsMadeUnitIndependent) {
  check("COMpare(CONVUNITS(0,0,0,'MOVE BY 10,20'),'MOVE BY 10.00000*#M,20.00000*#M')=1");
  check("COMpare(CONVUNITS(0,1,0,'MOVE BY 10,20'),'MOVE BY 10.00000*#I,20.00000*#I')=1");
  check("COMpare(CONVUNITS(0,1,0,'MOVE BY 0,0'),'MOVE BY 0,0')=1");
  EXPECT_EQ(run(lines_), 0) << err_;
}

}  // namespace
