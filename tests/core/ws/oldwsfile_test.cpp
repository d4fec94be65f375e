// The page file under old-format workspaces: value encodings, the header
// test, the page cache and the gap a late page leaves, chains, and damaged
// chains that must end.
#include "core/model/consoleask.h"
#include "tests/core/ws/oldwsfixture.h"
#include "korvid/channels.h"

namespace {

class OldWsFileTest : public OldWsTest {
 protected:
  void SetUp() override {
    OldWsTest::SetUp();
    gmem = &mem_;
  }
  void TearDown() override {
    closeoldfile();
    gmem = nullptr;
    OldWsTest::TearDown();
  }
  // A fresh workspace of size pages in memory.
  void create(int size) {
    useoldwritefile(nullptr, &kMemFns);
    createoldws(size);
    ASSERT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  }
  // A chain of variable-length text chunks with count records.
  int16_t chunkchain(int count, std::vector<int16_t>* numbers) {
    const int16_t head = makeoldchain(0);
    for (int i = 0; i < count; ++i) {
      zoldrec rec;
      EXPECT_TRUE(newoldrecord(OLDREC_CHUNK, head, &rec));
      numbers->push_back(rec.number);
    }
    return head;
  }
  std::vector<int16_t> walk(int16_t head) {
    std::vector<int16_t> got;
    zoldcursor c;
    for (firstinoldchain(head, &c); c.rec.number != 0 && got.size() < 1000; nextinoldchain(&c))
      got.push_back(c.rec.number);
    return got;
  }
  // Edits one page as it is cached.
  void editpage(int32_t page, void (*edit)(uint8_t*)) {
    uint8_t b[kOldPageSize];
    readoldpage(page, b);
    edit(b);
    writeoldpage(page, b);
    goldws->recbuf.page = 0;
    goldws->poolbuf.page = 0;
  }
  memfile mem_;
};

TEST(OldWsEncodings, RealsAndNames) {
  struct {
    float value;
    int32_t stored;
  } reals[] = {{0.25f, 25000000 * 20 + 9},  {-1500.0f, -(15000000 * 20 + 13)}, {0.0f, 0},
               {100.0f, 10000000 * 20 + 12}, {-0.05f, -(50000000 * 20 + 8)},      {5e9f, 50000000 * 20 + 19}};
  for (const auto& r : reals) {
    int32_t got = 1;
    EXPECT_TRUE(putoldreal(r.value, &got)) << r.value;
    EXPECT_EQ(got, r.stored) << r.value;
    EXPECT_FLOAT_EQ(getoldreal(got), r.value) << r.value;
  }
  int32_t tiny = 1;
  EXPECT_TRUE(putoldreal(1e-10f, &tiny));
  EXPECT_EQ(tiny, 0);
  // No encoding holds 1e10 or more: the writer leaves such values out
  // rather than store a number that reads back as 2e-10.
  int32_t big = 0;
  EXPECT_FALSE(putoldreal(2e10f, &big));
  EXPECT_FALSE(putoldreal(-1e10f, &big));

  struct {
    const char* name;
    int16_t w1, w2;
  } names[] = {{"AB", 3321, 1}, {"Z9$", -12718, 1}, {"A", 3241, 1}, {"ABC$", 3324, 38}};
  for (const auto& n : names) {
    int16_t w1 = 0, w2 = 0;
    const int len = static_cast<int>(std::strlen(n.name));
    packoldname(n.name, len, &w1, &w2);
    EXPECT_EQ(w1, n.w1) << n.name;
    EXPECT_EQ(w2, n.w2) << n.name;
    char back[4];
    int backlen = 0;
    unpackoldname(w1, w2, back, &backlen);
    EXPECT_EQ(std::string(back, static_cast<size_t>(backlen)), n.name);
  }
}

TEST_F(OldWsFileTest, OnlyPagesStartingZeroOneZeroThreeAreOldWorkspaces) {
  olddoc d;
  buildoldsample(d);
  const std::string name = path("w.wsp");
  ASSERT_EQ(save(d, name, 100), "      ");
  {
    std::fstream f(name, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(3);
    f.put(4);
  }
  olddoc back;
  EXPECT_EQ(read(back, name), "UIFWSP");
  EXPECT_EQ(back.doc->varlist, nullptr);
  EXPECT_EQ(read(back, path("missing.wsp")), "UFANEX");
}

TEST_F(OldWsFileTest, CacheReadsAPageOnceAndWritesTheLeastRecentlyUsedBeforeReuse) {
  mem_.bytes.assign(30 * kOldPageSize, 0);
  useoldwritefile(nullptr, &kMemFns);
  goldws->pages = 30;
  uint8_t b[kOldPageSize];
  readoldpage(7, b);
  readoldpage(7, b);
  EXPECT_EQ(mem_.reads, std::vector<int>{7});
  // Ten dirty pages fill the cache; the eleventh page read writes back the
  // one used longest ago first.
  mem_.reads.clear();
  for (int p = 1; p <= 10; ++p) {
    std::memset(b, p, sizeof b);
    writeoldpage(p, b);
  }
  readoldpage(3, b);  // page 3 becomes the most recently used
  EXPECT_TRUE(mem_.writes.empty());
  readoldpage(11, b);
  EXPECT_EQ(mem_.writes, std::vector<int>{1});
  EXPECT_EQ(mem_.reads, std::vector<int>{11});
}

TEST_F(OldWsFileTest, LatePageFillsTheGapWithCopiesOfItself) {
  useoldwritefile(nullptr, &kMemFns);
  goldws->pages = 30;
  uint8_t b[kOldPageSize];
  for (int p = 1; p <= 5; ++p) {
    std::memset(b, p, sizeof b);
    writeoldpage(p, b);
  }
  flushalloldpages();
  mem_.writes.clear();
  std::memset(b, 20, sizeof b);
  writeoldpage(20, b);
  flushalloldpages();
  std::vector<int> want;
  for (int p = 6; p <= 20; ++p) want.push_back(p);
  EXPECT_EQ(mem_.writes, want);
  ASSERT_EQ(mem_.bytes.size(), 20u * kOldPageSize);
  EXPECT_EQ(mem_.bytes[5 * kOldPageSize], 20);  // page 6
  EXPECT_EQ(mem_.bytes[4 * kOldPageSize], 5);
}

TEST_F(OldWsFileTest, ChainsFollowPagesAndEachPagesRecordOrder) {
  create(100);
  std::vector<int16_t> numbers;
  const int16_t head = chunkchain(3, &numbers);
  EXPECT_EQ(walk(head), numbers);

  // The page's record order decides, not where the records lie.
  zoldrec first;
  ASSERT_TRUE(locateoldrecord(numbers[0], &first));
  editpage(first.page, [](uint8_t* p) {
    oldput16(p + 6, 3);
    oldput16(p + 16 + 2 * 6 + 4, 1);  // slot 3 -> 1
    oldput16(p + 16 + 0 * 6 + 4, 2);  // slot 1 -> 2
    oldput16(p + 16 + 1 * 6 + 4, 0);  // slot 2 ends
  });
  EXPECT_EQ(walk(head), (std::vector<int16_t>{numbers[2], numbers[0], numbers[1]}));

  // A page without records is passed over along its link.
  std::vector<int16_t> more;
  const int16_t head2 = chunkchain(9, &more);  // four chunks fit a page
  zoldrec r0, r8;
  ASSERT_TRUE(locateoldrecord(more[0], &r0));
  ASSERT_TRUE(locateoldrecord(more[8], &r8));
  ASSERT_NE(r0.page, r8.page);
  editpage(r0.page, [](uint8_t* p) { oldput16(p + 6, 0); });
  const std::vector<int16_t> rest = walk(head2);
  ASSERT_FALSE(rest.empty());
  EXPECT_EQ(rest.front(), more[4]);
  EXPECT_EQ(rest.back(), more[8]);

  // A chain-head record whose page state is 0 is an empty chain.
  putoldchainword(head, 6, 0);
  EXPECT_TRUE(walk(head).empty());
  EXPECT_TRUE(msgok());
}

TEST_F(OldWsFileTest, DamagedChainsEndWithAnInternalError) {
  create(100);
  std::vector<int16_t> numbers;
  const int16_t head = chunkchain(9, &numbers);
  zoldrec a, b;
  ASSERT_TRUE(locateoldrecord(numbers[0], &a));
  ASSERT_TRUE(locateoldrecord(numbers[8], &b));
  static int32_t firstpage;
  firstpage = a.page;
  const int before = internalerrorcount();
  // The last page links back to the first: the walk stops after as many
  // pages as the workspace has.
  editpage(b.page, [](uint8_t* p) { oldput16(p + 2, static_cast<int>(firstpage)); });
  EXPECT_LE(walk(head).size(), 100u * 4);
  EXPECT_GT(internalerrorcount(), before);
  // A record order running in a circle inside one page.
  editpage(a.page, [](uint8_t* p) { oldput16(p + 16 + 4, 1); });
  const int middle = internalerrorcount();
  EXPECT_LE(walk(head).size(), 100u * 4);
  EXPECT_GT(internalerrorcount(), middle);
  // Record numbers and pages outside the file are found nowhere.
  zoldrec none;
  EXPECT_FALSE(locateoldrecord(30000, &none));
  EXPECT_FALSE(locateoldrecord(static_cast<int16_t>(-32768 + 5000 * 32), &none));
  EXPECT_TRUE(msgok());
}

// A header running over onto a second page is read back as it was written:
// with three page groups and 36 directory entries the record-type count
// would start at byte 254, which the writer moves to the next page.
TEST_F(OldWsFileTest, HeaderOverTwoPagesReadsBackAsWritten) {
  create(350);
  ASSERT_EQ(goldws->headerpages, 2);
  ASSERT_EQ(goldws->ngroups, 3);
  while (goldws->ndir < 36 && msgok()) ASSERT_NE(newoldrecordnumber(5 * 32), 0);
  ASSERT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  const int16_t ndir = goldws->ndir, ntypes = goldws->ntypes;
  std::vector<zolddirentry> dir(goldws->dir, goldws->dir + ndir);
  std::vector<zoldrectype> types(goldws->types, goldws->types + ntypes);
  std::vector<int16_t> roots(goldws->roots, goldws->roots + 3);
  endoldws(true);
  ASSERT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  closeoldfile();

  openoldwsfile(nullptr, &kMemFns);
  ASSERT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  ASSERT_EQ(goldws->ndir, ndir);
  for (int d = 0; d < ndir; ++d) {
    EXPECT_EQ(goldws->dir[d].page, dir[d].page) << d;
    EXPECT_EQ(goldws->dir[d].lastnum, dir[d].lastnum) << d;
    EXPECT_EQ(goldws->dir[d].freecount, dir[d].freecount) << d;
  }
  ASSERT_EQ(goldws->ntypes, ntypes);
  for (int t = 0; t < ntypes; ++t) {
    EXPECT_EQ(goldws->types[t].fieldcount, types[t].fieldcount) << t;
    EXPECT_EQ(goldws->types[t].defpage, types[t].defpage) << t;
    EXPECT_EQ(goldws->types[t].defoffset, types[t].defoffset) << t;
  }
  EXPECT_EQ(std::vector<int16_t>(goldws->roots, goldws->roots + 3), roots);
}

}  // namespace
