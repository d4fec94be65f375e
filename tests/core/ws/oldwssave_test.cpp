// Saving designs as old-format workspaces and reading them back: the sample,
// growing sizes, the native hand-over, what the format cannot hold, and a
// save that fails leaving the target alone.
#include <sys/stat.h>

#include "buildpaths.h"
#include "core/lang/consoleline.h"
#include "core/model/itemextent.h"
#include "core/model/structuredump.h"
#include "core/ws/wsrestore.h"
#include "tests/core/ws/oldwsfixture.h"

namespace {

std::vector<char> bytesof(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(OldWsTest, SampleReadsBackAsWrittenAndMatchesTheShippedFile) {
  olddoc d;
  buildoldsample(d);
  const std::string name = path("sample.wsp");
  ASSERT_EQ(save(d, name, 100), "      ");
  EXPECT_EQ(d.doc->fileformat, 2);
  EXPECT_EQ(d.doc->oldformatsize, 100);
  olddoc back;
  ASSERT_EQ(read(back, name), "      ");
  EXPECT_EQ(olddump(back.doc), olddump(d.doc));
  const std::string shipped = QB_SOURCE_DIR "/examples/OLDFORMAT.WSP";
  if (std::getenv("QB_WRITE_OLDFORMAT_SAMPLE") != nullptr) {
    std::ofstream out(shipped, std::ios::binary);
    const std::vector<char> b = bytesof(name);
    out.write(b.data(), static_cast<std::streamsize>(b.size()));
  }
  EXPECT_EQ(bytesof(name), bytesof(shipped)) << "run with QB_WRITE_OLDFORMAT_SAMPLE=1 to write it anew";
}

}  // namespace

namespace {

std::vector<std::string> gconsole;
void captureconsole(const uint8_t* bytes, int length) {
  gconsole.emplace_back(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
}
// The console output as one text (long lines reach the sink in pieces).
bool consolehas(const std::string& text) {
  std::string all;
  for (const std::string& l : gconsole) all += l;
  return all.find(text) != std::string::npos;
}

class OldWsSaveTest : public OldWsTest {
 protected:
  void SetUp() override {
    OldWsTest::SetUp();
    gconsole.clear();
    setconsolesink(captureconsole);
  }
  void TearDown() override {
    setconsolesink(nullptr);
    gwork->filelevel = 0;
    OldWsTest::TearDown();
  }
  static void lines(olddoc& d, int count) {
    zitemtree* l1 = d.section(d.root(), "L1", 100);
    for (int i = 0; i < count; ++i) {
      const float y = static_cast<float>(i);
      d.line(l1, (i % 29000) + 1, 0.0f, y, 10.0f, y + 0.5f);
    }
  }
  static int itemcount(const zitemtree* n) {
    if (n == nullptr) return 0;
    if (n->kind == TREE_LEAF) return 1;
    return itemcount(n->left) + itemcount(n->right);
  }
};

TEST_F(OldWsSaveTest, FullWorkspaceIsSavedAgainAtTheNextSize) {
  olddoc d;
  lines(d, 800);
  const std::string name = path("grow.wsp");
  EXPECT_EQ(save(d, name, 100), "      ");
  EXPECT_TRUE(consolehas("Workspace full at size 100"));
  EXPECT_TRUE(consolehas("attempting to save with size 240"));
  EXPECT_EQ(d.doc->fileformat, 2);
  EXPECT_EQ(d.doc->oldformatsize, 240);
  olddoc back;
  ASSERT_EQ(read(back, name), "      ");
  EXPECT_EQ(itemcount(back.root()), 800);
  EXPECT_EQ(back.doc->oldformatsize, 240);

  // Inside a command file the sizes are not reported.
  gconsole.clear();
  gwork->filelevel = 1;
  EXPECT_EQ(save(d, name, 100), "      ");
  EXPECT_TRUE(gconsole.empty());
}

TEST_F(OldWsSaveTest, PagesAboveTheRecordAddressLimitAreNeverWritten) {
  // Fits below page 1,024 of a 1,200-page workspace: every item reads back.
  {
    olddoc d;
    lines(d, 5500);
    const std::string name = path("big.wsp");
    EXPECT_EQ(save(d, name, 800), "      ");
    EXPECT_EQ(d.doc->oldformatsize, 1200);
    olddoc back;
    ASSERT_EQ(read(back, name), "      ");
    EXPECT_EQ(itemcount(back.root()), 5500);
  }
  // Records past page 1,023 would get addresses that read back as other
  // records: the design is full at 1,200 and goes to the native format.
  {
    olddoc d;
    lines(d, 7000);
    const std::string name = path("huge.qrd");
    EXPECT_EQ(save(d, name, 1200), "FDPPHF");
    EXPECT_EQ(d.doc->fileformat, kRestoreKindNative);
    olddoc back;
    clearmsg();
    ASSERT_EQ(restoredesignfile(back.doc, name.c_str()), 1) << std::string(gwork->messagecode, 6);
    EXPECT_EQ(back.doc->fileformat, kRestoreKindNative);
    EXPECT_EQ(itemcount(back.root()), 7000);
  }
}

TEST_F(OldWsSaveTest, WhatTheFormatCannotHoldIsLeftOutAndCounted) {
  olddoc d;
  buildoldsample(d);
  zitemtree* l1 = d.root()->left;
  ASSERT_NE(l1, nullptr);
  d.plain(d.root(), ITEM_IMAGE, 500);
  d.plain(d.root(), ITEM_FILEWIN, 600);
  d.real("LONGN", 1.0f);
  d.real("BIG", 2e10f);
  clearmsg();
  ASSERT_EQ(definevarbyname(d.doc, "REC."), 1);
  d.real("REC.X", 3.0f);
  const std::string name = path("left.wsp");
  EXPECT_EQ(save(d, name, 100), "WOLDOM");
  EXPECT_TRUE(consolehas("Saved as old format workspace"));
  // Only the value the format could not encode is reported.
  EXPECT_TRUE(consolehas("  Left out of the old format workspace: 1 item or variable with a value of 1e10 or more."));
  EXPECT_FALSE(consolehas("image"));
  EXPECT_FALSE(consolehas("five or more"));
  const zoldleftout& l = oldleftout();
  EXPECT_EQ(l.images + l.filewindows + l.bigreals + l.recordvars + l.longnames, 5);

  // What the format holds reads back: the sample's items and variables.
  olddoc sample;
  buildoldsample(sample);
  olddoc back;
  ASSERT_EQ(read(back, name), "      ");
  EXPECT_EQ(olddump(back.doc), olddump(sample.doc));

  // A command file gets the warning without the console line.
  gconsole.clear();
  gwork->filelevel = 1;
  EXPECT_EQ(save(d, name, 100), "WOLDOM");
  EXPECT_TRUE(gconsole.empty());

  // Without the big value the images, the file window, the record variable
  // and the long name are left out without a word.
  gwork->filelevel = 0;
  clearmsg();
  d.real("BIG", 2.0f);
  gconsole.clear();
  EXPECT_EQ(save(d, name, 100), "      ");
  EXPECT_TRUE(consolehas("Saved as old format workspace"));
  EXPECT_FALSE(consolehas("Left out"));
}

TEST_F(OldWsSaveTest, IncludedDesignIsOneRecordAndBezierCurvesBecomeArcsAndLines) {
  olddoc d;
  zitemtree* l1 = d.section(d.root(), "L1", 100);
  d.line(l1, 100, 0.0f, 0.0f, 5.0f, 0.0f);
  d.include(l1, "PART", 200, "PART.QRD", 30.0f, 40.0f);
  zitem* bz = nullptr;
  allocitem(&bz, ITEM_BEZIER);
  zbezieritem* b = asbezier(bz);
  b->itemnum = 300;
  b->p[0] = {0, 0};
  b->p[1] = {0, 10};
  b->p[2] = {10, 10};
  b->p[3] = {10, 0};
  additemnode(d.doc, bz, l1, nullptr);
  const std::string name = path("inc.wsp");
  EXPECT_EQ(save(d, name, 100), "      ");
  EXPECT_EQ(oldleftout().beziers, 0);

  olddoc back;
  ASSERT_EQ(read(back, name), "      ");
  // The include: a node of its own with the file name and the placement,
  // nothing of the included design inside it.
  const std::string dump = olddump(back.doc);
  EXPECT_NE(dump.find("S 'PART      ' 200"), std::string::npos) << dump;
  zitemtree* inc = nullptr;
  std::vector<zitemtree*> todo{back.root()};
  int lines = 0;
  while (!todo.empty()) {
    zitemtree* n = todo.back();
    todo.pop_back();
    if (n == nullptr) continue;
    if (n->kind == TREE_INCLUDE) {
      inc = n;
      continue;
    }
    if (n->kind == TREE_LEAF) {
      if (n->item->type == ITEM_LINE) ++lines;
      continue;
    }
    todo.push_back(n->left);
    todo.push_back(n->right);
  }
  ASSERT_NE(inc, nullptr);
  const std::string structure = structuredump(back.doc);
  EXPECT_NE(structure.find("!Include PART.QRD sec PART       pos 30.00 40.00\n"), std::string::npos) << structure;
  EXPECT_GT(lines, 1);
}

TEST_F(OldWsSaveTest, FailedSaveLeavesTheTargetAsItWas) {
  const std::string name = path("keep.wsp");
  {
    std::ofstream out(name, std::ios::binary);
    out << "the design saved before";
  }
  olddoc d;
  buildoldsample(d);
  setsettingoverride("RECDEFS", (dir_ + "no-such-recdefs").c_str());
  EXPECT_EQ(save(d, name, 100), "ADROPN");
  const std::vector<char> kept = bytesof(name);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "the design saved before");
  EXPECT_NE(d.doc->fileformat, 2);
  // No temporary file is left beside it.
  const std::string folder = name.substr(0, name.find_last_of('/'));
  const std::string probe = "ls " + folder + "/OLDWS" + std::to_string(::getpid()) + "_* 2>/dev/null | wc -l";
  std::FILE* p = ::popen(probe.c_str(), "r");
  ASSERT_NE(p, nullptr);
  int count = -1;
  ASSERT_EQ(std::fscanf(p, "%d", &count), 1);
  ::pclose(p);
  EXPECT_EQ(count, 0);
}

TEST_F(OldWsSaveTest, StopRequestEndsTheSaveAndKeepsTheTarget) {
  const std::string name = path("stop.wsp");
  {
    std::ofstream out(name, std::ios::binary);
    out << "the design saved before";
  }
  olddoc d;
  buildoldsample(d);
  gwork->stopflag = 1;
  const std::string code = save(d, name, 100);
  gwork->stopflag = 0;
  EXPECT_EQ(code, "ZZSTOP");
  const std::vector<char> kept = bytesof(name);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "the design saved before");
  EXPECT_NE(d.doc->fileformat, 2);
}

TEST_F(OldWsSaveTest, PipeAtTheTargetIsRefusedAndKept) {
  const std::string name = path("pipe.wsp");
  ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
  olddoc d;
  buildoldsample(d);
  EXPECT_EQ(save(d, name, 100), "UFAOPN");
  struct stat sb {};
  ASSERT_EQ(::lstat(name.c_str(), &sb), 0);
  EXPECT_TRUE(S_ISFIFO(sb.st_mode));
  ::unlink(name.c_str());
}

}  // namespace
