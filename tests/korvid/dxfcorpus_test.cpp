// DXF drawings in the styles of other programs (the releases from R12 to
// the newest, with their tables, handles, subclass markers and embedded
// objects) opened by the console and saved as DXF again: the drawing keeps
// its extent and its entities through a second round, another reader
// audits what is written, and what the reader leaves out is told.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "buildpaths.h"
#include "tests/facility.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Records of the file by type (entities and table entries), without the
// section, table and block brackets.
std::map<std::string, int> entities(const std::string& dxf) {
  std::map<std::string, int> n;
  std::istringstream in(dxf);
  std::string code, value;
  while (std::getline(in, code) && std::getline(in, value)) {
    if (!value.empty() && value.back() == '\r') value.pop_back();
    if (code.find_first_not_of(' ') == std::string::npos || std::stoi(code) != 0) continue;
    if (value == "SECTION" || value == "ENDSEC" || value == "EOF" || value == "BLOCK" || value == "ENDBLK" ||
        value == "TABLE" || value == "ENDTAB")
      continue;
    n[value]++;
  }
  return n;
}

bool haveezdxf() { return std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0; }

std::string run(const std::string& cmd) {
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[512];
  while (p != nullptr && std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
  if (p != nullptr) pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

class DxfCorpus : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("dxfcorpus_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(dir_ / "trip.cmd") << "SIZE VARIABLE X1 Y1 X2 Y2 W H\n"
                                        "PRINT 'Extent ',NUMTEXT(X1,1,2,0),' ',NUMTEXT(Y1,1,2,0),' ',"
                                        "NUMTEXT(X2,1,2,0),' ',NUMTEXT(Y2,1,2,0)\n"
                                        "SAVE 'OUT.DXF' DXF\n";
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Opens the drawing, prints its extent and saves it as OUT.DXF; the exit
  // status.
  int trip(const fs::path& drawing) {
    fs::remove(dir_ / "OUT.DXF");
    const std::string cmd = "cd '" + dir_.string() + "' && QUORBYX_REGISTRY_DIR='" + (dir_ / "reg").string() +
                            "' '" + QB_KORVID_PROGRAM + "' --open '" + drawing.string() +
                            "' trip.cmd </dev/null >out 2>err";
    const int st = std::system(cmd.c_str());
    out_ = slurp(dir_ / "out");
    err_ = slurp(dir_ / "err");
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  std::string extent() const {
    const size_t at = out_.find("Extent ");
    return at == std::string::npos ? "" : out_.substr(at, out_.find('\n', at) - at);
  }

  fs::path dir_;
  std::string out_, err_;
};

TEST_F(DxfCorpus, DrawingsKeepTheirExtentAndEntitiesThroughTwoRounds) {
  struct {
    const char* file;
    const char* extent;
    std::map<std::string, int> written;  // entity records of the first round
    const char* leftout;                 // the console's line, "" for none
  } drawings[] = {
      // Lines, arcs, a polyline with a bulge, a block placed twice, texts
      // in code page 1252.
      {"classic-r12.dxf", "Extent 0 0 200 100",
       {{"LINE", 8}, {"ARC", 2}, {"CIRCLE", 1}, {"INSERT", 2}, {"TEXT", 2}, {"LAYER", 1}}, ""},
      // A rounded closed polyline, an elliptical arc whose end is below its
      // start (in as many arcs as the ellipse step rule asks), a spline, an
      // MTEXT of two paragraphs without its reference width and an array
      // insert of two columns and three rows.
      {"drafting-2000.dxf", "Extent 0 0 120 84.85",
       {{"LINE", 4}, {"ARC", 18}, {"INSERT", 6}, {"TEXT", 2}, {"LAYER", 1}}, ""},
      // UTF-8 texts, an MTEXT with its embedded object, a mirrored arc, a
      // hatch that is left out.
      {"newest-2018.dxf", "Extent 0 0 80 40", {{"LINE", 5}, {"ARC", 1}, {"TEXT", 3}, {"LAYER", 1}},
       "  Left out of the drawing: 1 HATCH"},
  };
  for (const auto& d : drawings) {
    SCOPED_TRACE(d.file);
    ASSERT_EQ(trip(fs::path(QB_DXF_CORPUS_DIR) / d.file), 0) << err_;
    EXPECT_EQ(extent(), d.extent) << out_;
    if (d.leftout[0] != '\0') EXPECT_NE(out_.find(std::string(d.leftout) + "\n"), std::string::npos) << out_;
    else EXPECT_EQ(out_.find("Left out"), std::string::npos) << out_;
    const std::string first = slurp(dir_ / "OUT.DXF");
    EXPECT_EQ(entities(first), d.written);
    fs::rename(dir_ / "OUT.DXF", dir_ / "FIRST.DXF");
    // The second round: what was written reads back as the same drawing.
    ASSERT_EQ(trip(dir_ / "FIRST.DXF"), 0) << err_;
    EXPECT_EQ(extent(), d.extent) << out_;
    EXPECT_EQ(out_.find("Left out"), std::string::npos) << out_;
    EXPECT_EQ(entities(slurp(dir_ / "OUT.DXF")), d.written);
    QB_NEED(haveezdxf(), "python3-ezdxf (scripts/install-deps.sh)");
    const std::string audit = run("/usr/bin/python3 -c 'import sys, ezdxf\n"
                                  "d = ezdxf.readfile(sys.argv[1])\na = d.audit()\n"
                                  "print(len(a.errors), len(a.fixes))' '" +
                                  (dir_ / "FIRST.DXF").string() + "' 2>&1");
    EXPECT_EQ(audit, "0 0");
  }
}

// A drawing of which the reader takes nothing does not open as an empty
// design: the console says what it left out and the run fails.
TEST_F(DxfCorpus, ADrawingOfNothingTakenFails) {
  EXPECT_EQ(trip(fs::path(QB_DXF_CORPUS_DIR) / "marks-only.dxf"), 1);
  EXPECT_NE(out_.find("  Left out of the drawing: 1 3DSOLID, 3 POINT\n"), std::string::npos) << out_;
  EXPECT_NE(err_.find("图纸中只有 DXF 读取器不读入的实体"), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists(dir_ / "OUT.DXF"));
}

}  // namespace
