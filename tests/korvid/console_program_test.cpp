// The korvid console program run as a separate process: command files in
// the order given, standard input when none is named, failure reports on
// standard error only, and the exit status (0 clean, 1 a failure, 2 bad
// options). The build passes the program's path in QB_KORVID_PROGRAM.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "buildpaths.h"
#include "tests/facility.h"

namespace {

namespace fs = std::filesystem;

std::string readall(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The text in single quotes, for the shell.
std::string q(const std::string& text) {
  std::string out(1, '\'');
  out += text;
  out += '\'';
  return out;
}

class ConsoleProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = QB_KORVID_PROGRAM;
    ASSERT_TRUE(fs::exists(program_)) << program_;
    std::string name = "console_program_";
    name += std::to_string(getpid());
    name += '_';
    name += ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = fs::path(::testing::TempDir()) / name;
    fs::create_directories(dir_ / "registry");
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  std::string file(const std::string& name, const std::vector<std::string>& lines) {
    const fs::path p = dir_ / name;
    std::ofstream out(p, std::ios::binary);
    for (const std::string& l : lines) out << l << "\n";
    return p.string();
  }

  // Runs the program with the arguments (and standard input from a file when
  // one is given); returns the exit status, the outputs in out_ and err_.
  int run(const std::string& args, const std::string& input = "") {
    std::string cmd = "QUORBYX_REGISTRY_DIR=";
    cmd += q((dir_ / "registry").string()) + " " + q(program_.string()) + " " + args;
    cmd += " >";
    cmd += q((dir_ / "out.txt").string());
    cmd += " 2>";
    cmd += q((dir_ / "err.txt").string());
    cmd += " <";
    cmd += input.empty() ? std::string("/dev/null") : q(input);
    const int status = std::system(cmd.c_str());
    out_ = readall(dir_ / "out.txt");
    err_ = readall(dir_ / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Runs the shell script (in which $K is the program) with the outputs in
  // out_ and err_; returns the script's exit status.
  int runshell(const std::string& script) {
    const fs::path file = dir_ / "run.sh";
    {
      std::ofstream out(file, std::ios::binary);
      out << "K=" << q(program_.string()) << "\n";
      out << "QUORBYX_REGISTRY_DIR=" << q((dir_ / "registry").string()) << "\n";
      out << "export QUORBYX_REGISTRY_DIR\n";
      out << "{\n" << script << "\n} >" << q((dir_ / "out.txt").string()) << " 2>"
          << q((dir_ / "err.txt").string()) << "\n";
    }
    const int status = std::system(("sh " + q(file.string()) + " </dev/null").c_str());
    out_ = readall(dir_ / "out.txt");
    err_ = readall(dir_ / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path program_;
  fs::path dir_;
  std::string out_;
  std::string err_;
};

// A command file named on the command line in UTF-8 (as the shell gives it)
// is found, and its failure's report names it as it was given.
TEST_F(ConsoleProgram, CommandFileNamedInUtf8) {
  const std::string named = file("\xe4\xb8\xad.cmd", {"PRINT NUMTEXT(2,1,0,0)", "SET A = ZZQ"});
  EXPECT_EQ(run(q(named)), 1) << err_;
  EXPECT_NE(out_.find("2\n"), std::string::npos) << err_;
  EXPECT_NE(err_.find("变量未定义"), std::string::npos) << err_;
  EXPECT_NE(err_.find("\xe4\xb8\xad.cmd"), std::string::npos) << err_;
}

// The second file reads what the first set: one document, files in order.
TEST_F(ConsoleProgram, FilesRunInTheOrderGiven) {
  const std::string first = file("first.cmd", {"SET A = 2*3;SET B = A+1"});
  const std::string second = file("second.cmd", {"IF B<>7", "SET FAIL = ZZQ", "ENDIF"});
  EXPECT_EQ(run(q(first) + " " + q(second)), 0) << err_;
  EXPECT_EQ(out_, "");
  EXPECT_EQ(err_, "");
  // The other way round B is undefined when the second file runs.
  EXPECT_EQ(run(q(second) + " " + q(first)), 1);
  EXPECT_NE(err_.find("second.cmd"), std::string::npos) << err_;
}

// A failure is reported on standard error with the statement and its caret;
// nothing of the report reaches standard output, and later files still run.
TEST_F(ConsoleProgram, FailureReportGoesToStandardError) {
  const std::string bad = file("bad.cmd", {"SET E = = 1"});
  const std::string good = file("good.cmd", {"SET A = 1"});
  EXPECT_EQ(run(q(bad) + " " + q(good)), 1);
  EXPECT_EQ(out_, "");
  EXPECT_NE(err_.find("SET E = = 1\n        ^"), std::string::npos) << err_;
  EXPECT_NE(err_.find("bad.cmd"), std::string::npos) << err_;
  EXPECT_EQ(err_.find("good.cmd"), std::string::npos) << err_;
}

// A statement that fails while it is read names its own line, also when it
// is the first line of the file.
TEST_F(ConsoleProgram, UnknownVerbIsReportedAtItsOwnLine) {
  const std::string third = file("third.cmd", {"SET A = 1", "SET B = 2", "ZZQVERB 1"});
  EXPECT_EQ(run(q(third)), 1);
  EXPECT_NE(err_.find("Error in line  3 in file"), std::string::npos) << err_;
  const std::string first = file("first.cmd", {"ZZQVERB 1"});
  EXPECT_EQ(run(q(first)), 1);
  EXPECT_NE(err_.find("Error in line  1 in file"), std::string::npos) << err_;
}

TEST_F(ConsoleProgram, StandardInputWhenNoFileIsNamed) {
  const std::string ok = file("ok.txt", {"SET A = 2*3", "IF A<>6", "SET FAIL = ZZQ", "ENDIF"});
  EXPECT_EQ(run("", ok), 0) << err_;
  EXPECT_EQ(err_, "");
  const std::string bad = file("bad.txt", {"SET A = 1", "SET B = ZZQ"});
  EXPECT_EQ(run("", bad), 1);
  EXPECT_NE(err_.find("ZZQ"), std::string::npos) << err_;
  EXPECT_NE(err_.find("line  2"), std::string::npos) << err_;
  // Only the options: still standard input.
  EXPECT_EQ(run("--inch", ok), 0) << err_;
}

// The same statements fed as a file argument, redirected, through a pipe and
// as a heredoc give the same reports and the same exit status; a pipe is run
// like a file, so a backward GOTo works on it too.
TEST_F(ConsoleProgram, PipeHeredocRedirectionAndFileArgumentAgree) {
  const std::vector<std::string> loop = {"SET N = 0", "LABEL 1", "SET N = N+1", "IF N<3",
                                         "GOTO 1",    "ENDIF",   "IF N<>3"};
  auto with = [&loop](std::vector<std::string> tail) {
    std::vector<std::string> lines = loop;
    lines.insert(lines.end(), tail.begin(), tail.end());
    return lines;
  };
  struct Case {
    std::string name;
    std::vector<std::string> lines;
    int status;
    const char* report;  // in the report of every way ("": no report)
  };
  const std::vector<Case> cases = {
      {"loop", with({"SET FAIL = ZZQ", "ENDIF"}), 0, ""},
      {"afterloop", with({"SET FAIL = ZZQ", "ENDIF", "XQZWV 1"}), 1, "Error in line 10 in file"},
      {"inloop", with({"ENDIF", "SET M = N/0"}), 1, "Error in line  9 in file"},
      {"first", {"XQZWV"}, 1, "Error in line  1 in file"},
      {"empty", {}, 0, ""},
  };
  for (const Case& c : cases) {
    const std::string path = file(c.name + ".cmd", c.lines);
    std::string text;
    for (const std::string& l : c.lines) text += l + "\n";
    const std::vector<std::pair<std::string, std::string>> ways = {
        {"file", "\"$K\" " + q(path)},
        {"redirected", "\"$K\" <" + q(path)},
        {"pipe", "printf '%s' " + q(text) + " | \"$K\""},
        {"heredoc", "\"$K\" <<'END'\n" + text + "END"},
    };
    std::string first;
    for (const auto& way : ways) {
      const int status = runshell(way.second);
      EXPECT_EQ(status, c.status) << c.name << " " << way.first << ": " << err_;
      EXPECT_EQ(out_, "") << c.name << " " << way.first;
      std::string report = err_;
      for (size_t at = report.find(path); at != std::string::npos; at = report.find(path))
        report.replace(at, path.size(), "/dev/stdin");
      if (way.first == "file") first = report;
      EXPECT_EQ(report, first) << c.name << " " << way.first;
      if (c.report[0] == '\0') {
        EXPECT_EQ(report, "") << c.name << " " << way.first;
      } else {
        EXPECT_NE(report.find(c.report), std::string::npos) << c.name << " " << way.first << ": " << report;
      }
    }
  }
  // Bad options are refused the same way whatever feeds the statements.
  const std::string ok = file("ok.cmd", {"SET A = 1"});
  const std::vector<std::string> badways = {"\"$K\" --no-such-option " + q(ok),
                                            "\"$K\" --no-such-option <" + q(ok),
                                            "printf 'SET A = 1\\n' | \"$K\" --no-such-option"};
  for (const std::string& way : badways) {
    EXPECT_EQ(runshell(way), 2) << way;
    EXPECT_NE(err_.find("usage"), std::string::npos) << way;
  }
}

// A command file that opens but cannot be read (a folder) is a reported
// failure, never a silent success.
TEST_F(ConsoleProgram, UnreadableCommandFileIsAFailure) {
  const std::string folder = (dir_ / "folder.cmd").string();
  fs::create_directories(folder);
  EXPECT_EQ(run(q(folder)), 1);
  EXPECT_NE(err_.find("folder.cmd"), std::string::npos) << err_;
}

// A folder where a file is wanted is told in words, whether it is given as
// a command file, as the design to open or to a statement.
TEST_F(ConsoleProgram, FolderInPlaceOfAFileIsToldInWords) {
  const std::string folder = (dir_ / "folder.qrd").string();
  fs::create_directories(folder);
  const std::string plain = file("plain.cmd", {"SET A = 1"});
  struct Case {
    std::string args;
    const char* text;
  } cases[] = {
      {q(folder), "这个名称是文件夹，不是文件"},
      {"--open " + q(folder) + " " + q(plain), "这个名称是文件夹，不是文件"},
      {q(file("call.cmd", {"EXECUTE '" + folder + "'"})), "这个名称是文件夹，不是文件"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(run(k.args), 1) << k.args;
    EXPECT_NE(err_.find(k.text), std::string::npos) << k.args << "\n" << err_;
    EXPECT_EQ(err_.find("+++ UIO"), std::string::npos) << k.args << "\n" << err_;
  }
}

// A terminal is read line by line: each statement runs as soon as its line
// is typed, so a failing line ends the run while the terminal stays open. A
// command file called from it returns to the line after the call.
TEST_F(ConsoleProgram, TerminalIsReadLineByLine) {
  const std::string called = file("called.cmd", {"SET N = 0", "LABEL 1", "SET N = N+1", "IF N<3", "GOTO 1", "ENDIF"});
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  QB_NEED(master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0, "a pseudo-terminal");
  const std::string slave = ptsname(master);
  const std::string errpath = (dir_ / "err.txt").string();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setsid();
    const int in = open(slave.c_str(), O_RDWR);
    const int err = open(errpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int null = open("/dev/null", O_WRONLY);
    if (in < 0 || err < 0 || null < 0) _exit(99);
    dup2(in, 0);
    dup2(null, 1);
    dup2(err, 2);
    setenv("QUORBYX_REGISTRY_DIR", (dir_ / "registry").c_str(), 1);
    execl(program_.c_str(), program_.c_str(), static_cast<char*>(nullptr));
    _exit(98);
  }
  const std::string typed = "SET A = 2\nEXE " + called + "\nIF N<>3\nSET F = ZZQ\nENDIF\nXQZWV 1\n";
  ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  // No end of input is typed: the program must end on its own.
  int status = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  pid_t done = 0;
  char echo[256];
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 20) > 0 && read(master, echo, sizeof echo) <= 0) usleep(20000);
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(master);
  ASSERT_EQ(done, pid) << "still waiting for input";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string err = readall(errpath);
  EXPECT_NE(err.find("XQZWV 1"), std::string::npos) << err;
  EXPECT_NE(err.find("Error in line  6 in file /dev/stdin"), std::string::npos) << err;
}

// A failure inside a called file, one or two calls deep, is caught by the
// caller's trap: the rest of the called file and of the trap's body are
// passed over and the recovery runs.
TEST_F(ConsoleProgram, ACallersTrapCatchesAFailureOfTheFileItCalled) {
  const std::string fails = file("fails.cmd", {"SET ZR = 1", "SET ZQ = NOSUCHNAME", "SET ZR = 2"});
  const std::string between = file("between.cmd", {"EXE " + q(fails), "SET ZR = 3"});
  for (const std::string& called : {fails, between}) {
    const std::string main = file("main.cmd", {"SET OK = 0", "TRY", "EXE " + q(called), "SET OK = 5", "RECOVER",
                                               "SET OK = OK+1", "ENDTRY", "IF OK<>1 OR ZR<>1", "SET FAIL = ZZQ",
                                               "ENDIF"});
    EXPECT_EQ(run(q(main)), 0) << called << "\n" << err_;
  }
}

// Statements are upper-cased, files here mostly are not: command files called
// by any spelling are found in the current folder, a folder below it and a
// library folder whatever their letter case; of names that differ only in
// case the exact spelling wins, then the first in byte order.
TEST_F(ConsoleProgram, CalledFilesAreFoundInAnyLetterCase) {
  const fs::path work = dir_ / "work";
  fs::create_directories(work / "sub");
  fs::create_directories(work / "Library");
  fs::create_directories(work / "twins");
  auto put = [](const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text << "\n"; };
  put(work / "inc.cmd", "SET ZA = 1");
  put(work / "Mixed.Cmd", "SET ZB = 1");
  put(work / "UPPER.CMD", "SET ZC = 1");
  put(work / "sub" / "low.cmd", "SET ZD = 1");
  put(work / "Library" / "libfile.cmd", "SET ZE = 1");
  put(work / "dup.cmd", "SET ZF = 3");
  put(work / "Dup.cmd", "SET ZF = 2");
  put(work / "DUP.CMD", "SET ZF = 1");
  put(work / "twins" / "twin.cmd", "SET ZG = 3");
  put(work / "twins" / "Twin.cmd", "SET ZG = 2");
  struct Case {
    const char* call;
    const char* check;  // holds when the right file ran
  };
  const Case cases[] = {
      {"EXE inc.cmd", "ZA=1"},          {"EXE 'inc.cmd'", "ZA=1"},
      {"EXE ./inc.cmd", "ZA=1"},        {"EXE INC.CMD", "ZA=1"},
      {"EXE mixed.cmd", "ZB=1"},        {"EXE MIXED.CMD", "ZB=1"},
      {"EXE upper.cmd", "ZC=1"},        {"EXE Upper.Cmd", "ZC=1"},
      {"EXE sub/low.cmd", "ZD=1"},      {"EXE SUB\\LOW.CMD", "ZD=1"},
      {"EXE libfile.cmd", "ZE=1"},      {"EXE LIBFILE.CMD", "ZE=1"},
      {"EXE dup.cmd", "ZF=1"},          {"EXE twins/twin.cmd", "ZG=2"},
  };
  for (const Case& c : cases) {
    put(work / "main.cmd", std::string(c.call) + "\nIF NOT(" + c.check + ")\nSET FAIL = ZZQ\nENDIF");
    EXPECT_EQ(runshell("cd " + q(work.string()) + " && \"$K\" -D INTSEARCH=library main.cmd"), 0)
        << c.call << ": " << err_;
    EXPECT_EQ(err_, "") << c.call;
  }
}

TEST_F(ConsoleProgram, BadOptionsExitWithTwo) {
  const std::string ok = file("ok.cmd", {"SET A = 1"});
  const std::string f = q(ok);
  const std::vector<std::string> bad = {"--no-such-option " + f, f + " --open", f + " -D",
                                       "-Dnovalue " + f, "--save '' " + f, "-x"};
  for (const std::string& args : bad) {
    EXPECT_EQ(run(args), 2) << args;
    EXPECT_EQ(out_, "") << args;
    EXPECT_NE(err_.find("usage"), std::string::npos) << args << ": " << err_;
  }
  EXPECT_EQ(run("--help"), 0);
  EXPECT_NE(out_.find("usage"), std::string::npos);
}

// A save that cannot be made as asked fails with its message and leaves the
// folder as it was: no folder there, a pipe at the name (a device is
// refused the same way) and a name too long to keep whole, which would
// otherwise be saved cut, as another file.
TEST_F(ConsoleProgram, SaveThatCannotBeMadeFailsAndLeavesNothing) {
  const std::string ok = file("ok.cmd", {"SET A = 1"});
  const fs::path saves = dir_ / "saves";
  fs::create_directories(saves);
  const fs::path pipe = saves / "PIPE.QRD";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const struct {
    fs::path target;
    const char* message;
  } cases[] = {{saves / "none" / "BOX.QRD", "不能打开文件"},
               {pipe, "不能打开文件"},
               {saves / (std::string(300, 'B') + ".QRD"), "文件名太长"}};
  for (const auto& c : cases) {
    EXPECT_EQ(run("--save " + q(c.target.string()) + " " + q(ok)), 1) << c.target;
    EXPECT_NE(err_.find("cannot save"), std::string::npos) << err_;
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
    EXPECT_EQ(out_.find("saved"), std::string::npos) << out_;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(saves)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"PIPE.QRD"}) << c.target;
  }
  EXPECT_TRUE(fs::is_fifo(pipe));
}

// A quoted name ends at its closing quote: a word after it fails the SAVE
// at its own line, and no file is written under any part of the line.
TEST_F(ConsoleProgram, SaveOfAQuotedNameWithMoreAfterItWritesNoFile) {
  const fs::path saves = dir_ / "saves";
  const char* const refused[] = {"SAVE 'A1.QRD' FOO", "SAVE 'B2.QRD' 'C.QRD'", "SAVE 'OUT.WRL' VRML",
                                 "SAVE 'D.QRD'E", "SAVE 'F.QRD"};
  for (const char* statement : refused) {
    fs::remove_all(saves);
    fs::create_directories(saves);
    const std::string steps = file("steps.cmd", {"FROM 0,0 TO 10,0", statement});
    EXPECT_EQ(runshell("cd " + q(saves.string()) + " && \"$K\" " + q(steps)), 1) << statement;
    EXPECT_NE(err_.find("Error in line  2 in file"), std::string::npos) << statement << "\n" << err_;
    EXPECT_EQ(out_.find("saved"), std::string::npos) << out_;
    for (const auto& e : fs::directory_iterator(saves)) ADD_FAILURE() << statement << " wrote " << e.path();
  }

  // The names that are right are kept whole, a doubled quote as one.
  fs::remove_all(saves);
  fs::create_directories(saves);
  const std::string steps =
      file("steps.cmd", {"FROM 0,0 TO 10,0", "SAVE 'A2.QRD'", "SAVE A3.QRD", "SAVE 'A''4.QRD'", "SAVE \"A'5.QRD\""});
  EXPECT_EQ(runshell("cd " + q(saves.string()) + " && \"$K\" " + q(steps)), 0) << err_;
  std::vector<std::string> written;
  for (const auto& e : fs::directory_iterator(saves)) written.push_back(e.path().filename().string());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"A'4.QRD", "A'5.QRD", "A2.QRD", "A3.QRD"}));
  const std::string ok = file("ok.cmd", {"SET A = 1"});
  for (const std::string& name : written)
    EXPECT_EQ(runshell("cd " + q(saves.string()) + " && \"$K\" --open \"" + name + "\" " + q(ok)), 0)
        << name << "\n" << err_;
}

// A file that cannot be opened is a failure, and the files after it run.
TEST_F(ConsoleProgram, MissingFileIsAFailure) {
  const std::string ok = file("ok.cmd", {"SET A = 1"});
  EXPECT_EQ(run(q((dir_ / "none.cmd").string()) + " " + q(ok)), 1);
  EXPECT_EQ(out_, "");
  EXPECT_NE(err_.find("none.cmd"), std::string::npos) << err_;
}

// Tuning values are given and listed in the document's unit; a refused
// table keeps the old one.
TEST_F(ConsoleProgram, TuningValuesInInches) {
  const std::string tune = file("tune.cmd", {"TUNe LBN 1 2", "TUNe LBN", "TUNe CURsor"});
  EXPECT_EQ(run("--inch " + q(tune)), 0) << err_;
  EXPECT_EQ(out_,
            "\nDefault numbers of bridges on lines:\n"
            "  0 bridges for 0.0000 < length <= 1.0000\n"
            "  1 bridges for 1.0000 < length <= 2.0000\n"
            "Thereafter, a bridge every 1.0000\n"
            "  Screen CURSOR tolerance = 0.0787\n");
  const std::string refused = file("refused.cmd", {"TUNe BW 3", "TUNe LBN 10 20 21"});
  EXPECT_EQ(run(q(refused)), 1);
  EXPECT_NE(err_.find("桥表放不下"), std::string::npos) << err_;
}

// Process variables in command files follow the document's unit.
TEST_F(ConsoleProgram, ProcessVariablesFollowTheUnit) {
  const std::string mm = file("mm.cmd", {"SET A = #I", "SET U$ = #UNITAB$", "SET N = SLENGTH(#UNIT$)",
                                         "IF (A<>25.4) OR (#M<>1) OR (SLENGTH(U$)<>2) OR (N<>11)",
                                         "SET FAIL = ZZQ", "ENDIF"});
  EXPECT_EQ(run(q(mm)), 0) << err_;
  const std::string inch = file("inch.cmd", {"SET A = #I", "SET N = SLENGTH(#UNIT$)",
                                             "IF (A<>1) OR (#M<>1/25.4) OR (N<>6)", "SET FAIL = ZZQ",
                                             "ENDIF"});
  EXPECT_EQ(run("--inch " + q(inch)), 0) << err_;
  // No digitised position in the console.
  const std::string x = file("x.cmd", {"SET X = #X"});
  EXPECT_EQ(run(q(x)), 1);
  EXPECT_NE(err_.find("没有数字化的位置"), std::string::npos) << err_;
}

// A device name of the device table stands for the command file it maps to;
// a command file is never taken from a web address.
TEST_F(ConsoleProgram, DeviceNamesMapToFilesAndWebAddressesDoNotRun) {
  const std::string real = file("real.cmd", {"SET RAN = 1"});
  file("devtab", {"bdef", "dname 1", "dfile 2", "hostname 3", "data_link 4", "edef",
                  "DEVCMD " + real + " direct file"});
  file("main.cmd", {"REAd DEVCMD", "IF RAN<>1", "  SET FAIL = ZZQ", "ENDIF"});
  EXPECT_EQ(runshell("cd " + q(dir_.string()) + " && \"$K\" main.cmd"), 0) << err_;
  file("web.cmd", {"REAd \"http://127.0.0.1:9/real.cmd\""});
  EXPECT_EQ(runshell("cd " + q(dir_.string()) + " && \"$K\" web.cmd"), 1);
  EXPECT_NE(err_.find("不从网址读文件"), std::string::npos) << err_;
}

}  // namespace

// What the setting, listing and output verbs write on standard output, and
// a text file written through a numbered channel.
TEST_F(ConsoleProgram, SettingsListingsAndTextOutput) {
  const std::string out = (dir_ / "F.txt").string();
  const std::string cmds = file("show.cmd", {
      "OPTion ON", "OPTion", "OPTion BMPGRAPH", "OPTion QUIck", "UNIts I", "UNIts M", "RERUN 1", "RERUN",
      "LDEfault TYPe 5 POIntage 3", "LDEfault", "SET A = 2.5", "PRInt 'A=' A", "RECORD", "MACro",
      "MACro X = abc", "MACro X = def", "MACro", "SET AB = 1;SET AC = 2;SET B = 3", "DV 'a='",
      "PRInt 'B=' B", "STYle", "OPEn OUTput '" + out + "'", "PUT 'first line'", "PUT 'x' FILe 0",
      "CLOse OUTput"});
  ASSERT_EQ(run(q(cmds)), 0) << err_;
  std::vector<std::string> lines;
  std::istringstream in(out_);
  for (std::string l; std::getline(in, l);)
    if (!l.empty()) lines.push_back(l);
  const std::vector<std::string> expected = {
      "Automatic bridging (BRIDGES) is ON.", "Automatic plot following (FOLLOW) is ON.",
      "Current position following (CP) is ON.", "Origin position following (ORIGIN) is ON.", "Beep (BEEP) is ON.",
      "Plot complement (COMP) is ON.", "Seed menu cursor (SEED) is ON.", "Menu graphics cursor (CURSOR) is ON.",
      "Fill for graphics (FILL) is ON.", "Graphics in image (BMPGRAPH) is OFF.", "Current input is in inches.",
      "Current input is in metric.", "RERUN level 1", "  Current defaults:", "    Type    = 5",
      "    Pointage= 3", "A= 2.5", "No current record.", "No currently defined macros.",
      "Currently defined macros:", "MACX = def", "B= 3", "No plotting styles set up."};
  EXPECT_EQ(lines, expected) << out_;
  EXPECT_EQ(readall(out), "first line\r\n");
}

// Refusals of these verbs are reported as failures with their messages.
TEST_F(ConsoleProgram, SettingAndChannelRefusals) {
  const std::string map = file("M.TXT", {"!a", "~x"});
  struct Case {
    std::string statement;
    const char* message;
  } cases[] = {
      {"CLOse GET FILe 9", "值超出范围"},
      {"OPEn OUTput 'a.txt' APPend 'b.txt'", "关键字冲突"},
      {"BYE", "工作空间不是空的"},
      {"INPut KEYboard DEFault", "这个设备不能和输入设备一起使用"},
      {"MAP KEYboard '" + map + "'", "设备映射文件中有无效的标记"},
      {"POINTSEL OFFset 2000000", "长度或尺寸太大"},
      {"STYle NOSUCH", "没有找到绘图样式"},
  };
  for (const Case& c : cases) {
    const std::string cmd = file("refused.cmd", {c.statement});
    EXPECT_EQ(run(q(cmd)), 1) << c.statement;
    EXPECT_NE(err_.find(c.message), std::string::npos) << c.statement << "\n" << err_;
  }
}

// A search list set by a command file is where the next EXEcute looks.
TEST_F(ConsoleProgram, SearchListTakesEffectForTheNextProcedure) {
  fs::create_directories(dir_ / "lib");
  {
    std::ofstream sub(dir_ / "lib" / "SUB", std::ios::binary);
    sub << "PRInt 'sub ran'\n";
  }
  std::string folder = "C:" + (dir_ / "lib").string() + "/";
  for (char& c : folder)
    if (c == '/') c = '\\';
  const std::string cmds = file("search.cmd", {"SEArch '" + folder + "'", "EXEcute SUB", "PRInt 'back'"});
  ASSERT_EQ(run(q(cmds)), 0) << err_;
  EXPECT_NE(out_.find("sub ran\n"), std::string::npos) << out_;
  EXPECT_NE(out_.find("back\n"), std::string::npos) << out_;
}

// A numbered file the statements leave open is closed at the end of the
// run, its lines written.
TEST_F(ConsoleProgram, FilesLeftOpenAreClosedAtTheEnd) {
  const std::string out = (dir_ / "LEFT.txt").string();
  const std::string cmds = file("left.cmd", {"OPEn OUTput '" + out + "'", "PUT 'kept'"});
  ASSERT_EQ(run(q(cmds)), 0) << err_;
  EXPECT_EQ(out_, "Closing OUTPUT file.\n");
  EXPECT_EQ(readall(out), "kept\r\n");
}

// A command file that is damaged or cut short fails at the line where the
// damage is, in the file where it is, and never shows a statement that ran
// well as the failing one.
TEST_F(ConsoleProgram, DamagedCommandFileFailsAtItsOwnLine) {
  const std::string good = "SET GOOD = 1";
  struct Case {
    const char* name;
    std::string text;  // the file's bytes
    const char* message;
    const char* where;  // the innermost traceback line
  } cases[] = {
      {"nul", good + std::string("\nSET B\0 = 2\n", 13), "命令文件行中有无效的控制字符", "Error in line  2 in file"},
      {"longline", good + "\nSET B = " + std::string(200, '1') + "\n", "文本太长", "Error in line  2 in file"},
      {"badbyte", good + "\nPRINT '\xff'\n", "命令文件行中有无效的控制字符", "Error in line  2 in file"},
      {"cutcontinued", good + "\nSET B = 1 + &", "文件不完整", "Error in line  2 in file"},
      {"cutcontinuednl", good + "\nSET B = 1 + &\n", "文件不完整", "Error in line  2 in file"},
      {"openif", "IF 1>0\n" + good + "\n", "命令文件在 IF 块内结束", "Error in line  1 in file"},
      {"opentry", good + "\nTRY UIVUND\n" + good + "\n", "命令文件在 TRY 块内结束", "Error in line  2 in file"},
      {"nolabel", good + "\nGOTO 7\n" + good + "\n", "没有找到标号", "Error in line  2 in file"},
  };
  for (const Case& k : cases) {
    const fs::path p = dir_ / (std::string(k.name) + ".cmd");
    {
      std::ofstream(p, std::ios::binary) << k.text;
    }
    const std::string called = file("caller.cmd", {"SET X = 1", "EXECUTE '" + p.string() + "'"});
    for (const std::string& args : {q(p.string()), q(called)}) {
      EXPECT_EQ(run(args), 1) << k.name << " " << args;
      EXPECT_NE(err_.find(k.message), std::string::npos) << k.name << "\n" << err_;
      // A called file's name is told as the call spelt it, in capitals.
      EXPECT_NE(lower(err_).find(lower(std::string(k.where) + " " + p.string())), std::string::npos)
          << k.name << "\n" << err_;
      EXPECT_EQ(err_.find(good), std::string::npos) << k.name << "\n" << err_;
    }
    EXPECT_NE(err_.find("Called from line  2 in file"), std::string::npos) << k.name << "\n" << err_;
  }
}

// A design whose restore passed over damage is not worked on: the open
// fails with the damage's message and no statement runs.
TEST_F(ConsoleProgram, DamagedDesignFailsTheOpen) {
  std::string bytes = readall(fs::path(QB_SOURCE_DIR) / "tests/fuzz/corpus/restore_fuzz/layout.QRD");
  ASSERT_GT(bytes.size(), 829u);
  const std::string sound = (dir_ / "sound.qrd").string();
  std::ofstream(sound, std::ios::binary) << bytes;
  bytes[829] = '\xe5';  // an item number out of order
  const std::string damaged = (dir_ / "damaged.qrd").string();
  std::ofstream(damaged, std::ios::binary) << bytes;
  const std::string cmds = file("ran.cmd", {"PRINT 'ran'", "SET A = 1"});
  EXPECT_EQ(run("--open " + q(sound) + " " + q(cmds)), 0) << err_;
  EXPECT_NE(out_.find("ran"), std::string::npos);
  EXPECT_EQ(run("--open " + q(damaged) + " --save " + q((dir_ / "out.qrd").string()) + " " + q(cmds)), 1);
  EXPECT_EQ(out_.find("ran"), std::string::npos) << out_;
  EXPECT_NE(err_.find("cannot restore"), std::string::npos) << err_;
  EXPECT_NE(err_.find("项目不存在"), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists(dir_ / "out.qrd"));
}

// Texts in the code page reach the terminal as UTF-8, a double-byte
// character whole even where the console line is flushed in its middle.
TEST_F(ConsoleProgram, CodePageTextIsWrittenAsUtf8) {
  const std::string zhong = "\xd6\xd0";  // the character for "middle"
  std::vector<std::string> lines = {"PRINT '" + zhong + "'"};
  for (int width = 78; width <= 81; ++width) lines.push_back("PRINT '" + std::string(width, 'a') + zhong + "b'");
  EXPECT_EQ(run(q(file("zh.cmd", lines))), 0) << err_;
  EXPECT_NE(out_.find("\n\xe4\xb8\xad\n"), std::string::npos) << out_;
  for (int width = 78; width <= 81; ++width)
    EXPECT_NE(out_.find(std::string(width, 'a') + "\xe4\xb8\xad" + "b\n"), std::string::npos) << width << "\n" << out_;
  EXPECT_EQ(out_.find(zhong), std::string::npos) << out_;
}

// What is typed at a terminal is UTF-8 and reaches the statements in the
// code page (two bytes for the character typed as three), and goes back to
// the terminal as UTF-8.
TEST_F(ConsoleProgram, TerminalTextIsConvertedBothWays) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  QB_NEED(master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0, "a pseudo-terminal");
  const std::string slave = ptsname(master);
  const std::string outpath = (dir_ / "out.txt").string();
  const std::string errpath = (dir_ / "err.txt").string();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setsid();
    const int in = open(slave.c_str(), O_RDWR);
    const int out = open(outpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errpath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(99);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    setenv("QUORBYX_REGISTRY_DIR", (dir_ / "registry").c_str(), 1);
    execl(program_.c_str(), program_.c_str(), static_cast<char*>(nullptr));
    _exit(98);
  }
  // The second line holds the character in the middle of its second eight
  // bytes.
  const std::string typed =
      "SET T$ = '\xe4\xb8\xad'\nSET U$='\xe4\xb8\xad'     \nIF SLENGTH(T$)<>2 OR SLENGTH(U$)<>2\nSET F = ZZQ\n"
      "ENDIF\nPRINT T$\n\x04";
  ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  int status = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  pid_t done = 0;
  char echo[256];
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 20) > 0 && read(master, echo, sizeof echo) <= 0) usleep(20000);
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(master);
  ASSERT_EQ(done, pid) << "still waiting for input";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << readall(errpath);
  EXPECT_NE(readall(outpath).find("\xe4\xb8\xad\n"), std::string::npos) << readall(outpath);
}

// A named pipe serves as a command file as a pipe on standard input does;
// as a design to open it is refused in words. Neither waits for a writer
// that has gone.
TEST_F(ConsoleProgram, NamedPipeAsCommandFileAndAsDesign) {
  const std::string fifo = (dir_ / "pipe.cmd").string();
  const std::string ok = file("ok.cmd", {"SET A = 1"});
  struct Case {
    std::string args;
    const char* written;
    int status;
    const char* out;
    const char* err;
  } cases[] = {
      {q(fifo), "SET A = 2\\nPRINT NUMTEXT(A,1,0,0)\\n", 0, "2\n", ""},
      {q(fifo), "SET A = ZZQ\\n", 1, "", "变量未定义"},
      // A design is read more than once: a pipe is refused before it is opened.
      {"--open " + q(fifo) + " " + q(ok), "x", 1, "", "not from a pipe or device"},
  };
  for (const Case& k : cases) {
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int status =
        // The writer gives up when nobody opens the pipe for reading.
        runshell("timeout 10 sh -c \"printf '" + std::string(k.written) + "' >" + q(fifo) + "\" 2>/dev/null &\ntimeout 20 \"$K\" " +
                 k.args);
    EXPECT_EQ(status, k.status) << k.args << "\n" << err_;
    EXPECT_NE(out_.find(k.out), std::string::npos) << k.args << "\n" << out_;
    EXPECT_NE(err_.find(k.err), std::string::npos) << k.args << "\n" << err_;
  }
}

// Nobody opens the pipe for writing: an interrupt ends the wait for a writer
// as it ends a run, instead of leaving the program waiting for ever.
TEST_F(ConsoleProgram, InterruptEndsTheWaitForAPipesWriter) {
  const std::string fifo = (dir_ / "nowriter.cmd").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int status = runshell("\"$K\" " + q(fifo) +
                              " & k=$!\n"
                              "for i in $(seq 400); do grep -q partner /proc/$k/wchan 2>/dev/null && break; sleep 0.05; done\n"
                              "kill -INT $k\n"
                              "for i in $(seq 400); do kill -0 $k 2>/dev/null || break; sleep 0.05; done\n"
                              "kill -KILL $k 2>/dev/null\n"
                              "wait $k");
  EXPECT_EQ(status, 1) << err_;
  EXPECT_NE(err_.find("按用户要求停止"), std::string::npos) << err_;
}
