// The areas a design's records refer to (bridge tables, embedded files, the
// command log) and the record stream as the item writer lays it out: item
// numbers, rule types, older revisions and version-dependent conversions.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/ws/wsaccess.h"
#include "core/ws/wsbridges.h"
#include "core/ws/wsembedded.h"
#include "core/ws/wslayout.h"
#include "core/ws/wsrecords.h"
#include "core/ws/wsrestore.h"
#include "core/ws/wssave.h"
#include "korvid/context.h"

namespace {

std::string temppath(const std::string& leaf) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return ::testing::TempDir() + "wsareas_" + std::to_string(getpid()) + "_" + info->name() + "_" + leaf;
}

std::vector<uint8_t> readall(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void writeall(const std::string& p, const std::vector<uint8_t>& b) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A workspace whose areas the body writes with the raw writer (no items).
void makefile(const std::string& path, int revision, bool embeds, const std::function<void(zwsstate*)>& body) {
  clearmsg();
  zwsstate* s = createwsfile(nullptr, path.c_str(), "T.QRD", nullptr, static_cast<int16_t>(revision), nullptr,
                             embeds, false);
  ASSERT_NE(s, nullptr) << std::string(gwork->messagecode, 6);
  resetwswrite(s);
  uint8_t rec[3] = {236, 0, 1};
  wswriterecord(rec, 3);
  setwstocentry(nullptr, kWsKeyRecords, 0);
  setwstocentry(nullptr, kWsKeyRecords, 1);
  body(s);
  endwswrite();
  closewsfile(&s);
  ASSERT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
}

zwsstate* openfile(const std::string& path) {
  clearmsg();
  zwsstate* s = openwsfile(path.c_str(), false, nullptr, nullptr, false);
  EXPECT_NE(s, nullptr) << std::string(gwork->messagecode, 6);
  if (s != nullptr) {
    EXPECT_EQ(openwsdesign(s, nullptr), 1);
  }
  return s;
}

std::vector<uint8_t> bridgerecord(int kind, int count, int e, float w2, float w1, int values) {
  std::vector<uint8_t> r(static_cast<size_t>(12 + 4 * values), 0);
  r[0] = static_cast<uint8_t>(kind);
  r[1] = 7;
  r[2] = static_cast<uint8_t>(count);
  r[3] = static_cast<uint8_t>(e << 1);
  putbereal(r.data() + 4, w2);
  putbereal(r.data() + 8, w1);
  for (int v = 0; v < values; ++v) putbereal(r.data() + 12 + 4 * v, 10.0f * (v + 1));
  return r;
}

void writearea(int16_t key, const std::vector<std::vector<uint8_t>>& records) {
  for (size_t k = 0; k < records.size(); ++k) {
    wswriterecord(records[k].data(), static_cast<int>(records[k].size()));
    if (k == 0) setwstocentry(nullptr, key, 0);
  }
  if (records.empty()) setwsemptyarea(key);
  else setwstocentry(nullptr, key, 1);
}

}  // namespace

TEST(WsAreas, BridgeTablesAreRepairedOrRefused) {
  const std::string path = temppath("b.QRD");
  // Table 1: a sound record, one with 121 first-list values (dropped, 10),
  // one with a second-list width of 20,000 (width 1, kind 1, 12), and a
  // record too long for the rest of its block, which starts the next one.
  makefile(path, 0, false, [](zwsstate*) {
    writearea(kWsKeyBridges1, {bridgerecord(3, 2, 1, 3.0f, 0.5f, 3), bridgerecord(1, 2, 121, 3.0f, 0.5f, 121),
                               bridgerecord(2, 1, 0, 20000.0f, 0.0f, 1), bridgerecord(3, 200, 0, 2.0f, 0.0f, 200)});
    writearea(kWsKeyBridges2, {});
  });
  zwsstate* s = openfile(path);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(readbridgetable(nullptr, s, 1), kBridgeTableFixedW);
  ASSERT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  const auto& t = gwsbridgeread.table1;
  ASSERT_EQ(t.size(), 4u);
  zbridgedata b;
  copybridgedata(t[0]->kind, t[0], &b);
  EXPECT_EQ(b.kind, 3);
  EXPECT_EQ(b.style, 7);
  EXPECT_EQ(b.nickcount, 1);
  EXPECT_EQ(b.nickcentres[0], 10.0f);
  EXPECT_EQ(b.centres[1], 30.0f);
  copybridgedata(t[1]->kind, t[1], &b);
  EXPECT_EQ(b.nickcount, 0);
  EXPECT_EQ(b.nickwidth, 0.0f);
  copybridgedata(t[2]->kind, t[2], &b);
  EXPECT_EQ(b.kind, 1);
  EXPECT_EQ(b.width, 1.0f);
  copybridgedata(t[3]->kind, t[3], &b);
  EXPECT_EQ(b.count, 200);
  EXPECT_EQ(b.centres[199], 2000.0f);
  EXPECT_EQ(readbridgetable(nullptr, s, 2), kBridgeTableEmpty);
  releasebridgeread();
  closewsfile(&s);

  // A second table of more than 1,000 records is refused; a record running
  // past its area is damage.
  std::vector<std::vector<uint8_t>> many(1001, bridgerecord(1, 2, 0, 3.0f, 0.0f, 0));
  for (size_t k = 0; k < many.size(); ++k) many[k][2] = static_cast<uint8_t>(k % 250 + 1);
  makefile(path, 0, false, [&](zwsstate*) {
    writearea(kWsKeyBridges1, {bridgerecord(3, 4, 0, 3.0f, 0.0f, 2)});
    writearea(kWsKeyBridges2, many);
  });
  s = openfile(path);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(readbridgetable(nullptr, s, 1), 0);
  EXPECT_TRUE(msgis("AWSBRD"));
  clearmsg();
  EXPECT_EQ(readbridgetable(nullptr, s, 2), 0);
  EXPECT_TRUE(msgis("AWSBRF"));
  clearmsg();
  releasebridgeread();
  closewsfile(&s);

  // Revision 1 files have no bridge keys: -1 and no message code.
  makefile(path, 1, false, [](zwsstate*) {});
  s = openfile(path);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(readbridgetable(nullptr, s, 2), kBridgeTableAbsent);
  EXPECT_TRUE(msgok());
  closewsfile(&s);
  unlink(path.c_str());
}

TEST(WsAreas, EmbeddedFileRunsOnAcrossBlocksAndExtractsSafely) {
  const std::string path = temppath("e.QRD");
  const std::string srcdir = temppath("src");
  ASSERT_EQ(mkdir(srcdir.c_str(), 0700), 0);
  const std::string src = srcdir + "/E.BIN";
  std::vector<uint8_t> data(3000);
  for (size_t k = 0; k < data.size(); ++k) data[k] = static_cast<uint8_t>(k * 13 + 1);
  writeall(src, data);
  int32_t entry = 0;
  makefile(path, 0, true, [&](zwsstate* s) {
    // Fill up to offset 1000 of a block.
    const int pad = (1000 - wswriterpos() % 1024 + 1024) % 1024;
    std::vector<uint8_t> fill(static_cast<size_t>(pad), 0xEE);
    if (pad > 0) wswriterecord(fill.data(), pad);
    entry = wswriterpos();
    // Files of the list that are gone or cannot be read (a folder opens but
    // does not read) are left out: nothing is written for them.
    const std::string gone = srcdir + "/GONE.BIN";
    const char* files[] = {gone.c_str(), srcdir.c_str(), src.c_str()};
    EXPECT_EQ(writeembeddedfiles(s, files, 3, s), 1);
    EXPECT_TRUE(msgok());
  });
  ASSERT_EQ(entry % 1024, 1000);
  const std::vector<uint8_t> f = readall(path);
  const std::string leaf = src.substr(src.find_last_of('/') + 1);
  const size_t at = static_cast<size_t>(entry - 1024);
  ASSERT_GT(f.size(), at + leaf.size() + 5 + data.size() - 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[at])), leaf);
  EXPECT_EQ(wsget32(&f[at + leaf.size() + 1]), 3000);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), f.begin() + static_cast<long>(at + leaf.size() + 5)));

  const std::string out = temppath("out");
  ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
  zwsstate* s = openfile(path);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(extractwsfiles(out.c_str(), s), 1);
  closewsfile(&s);
  EXPECT_EQ(readall(out + "/" + leaf), data);
  // A second extraction finds the file there and leaves it alone.
  writeall(out + "/" + leaf, {1, 2, 3});
  s = openfile(path);
  EXPECT_EQ(extractwsfiles(out.c_str(), s), 0);
  closewsfile(&s);
  EXPECT_EQ(readall(out + "/" + leaf), (std::vector<uint8_t>{1, 2, 3}));
  unlink((out + "/" + leaf).c_str());

  // Names from the file never leave the folder: only their last component
  // is used, and "." and ".." are passed over with their bytes. (An empty
  // name cannot be stored: its zero byte would mark the end of a block.)
  const char* names[] = {"../escape.txt", "/abs/olute.txt", "sub\\dir/leaf.txt", "..", ".", "dir/", "ok.txt"};
  makefile(path, 0, true, [&](zwsstate*) {
    bool first = true;
    for (const char* n : names) {
      std::vector<uint8_t> head(std::strlen(n) + 5, 0);
      std::memcpy(head.data(), n, std::strlen(n));
      wsput32(head.data() + std::strlen(n) + 1, 4);
      wswriterecord(head.data(), static_cast<int>(head.size()));
      if (first) setwstocentry(nullptr, kWsKeyEmbedded, 0);
      first = false;
      putwsbytes(reinterpret_cast<const uint8_t*>("DATA"), 4);
    }
    setwstocentry(nullptr, kWsKeyEmbedded, 1);
  });
  s = openfile(path);
  EXPECT_EQ(extractwsfiles(out.c_str(), s), 4);
  EXPECT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
  closewsfile(&s);
  for (const char* n : {"escape.txt", "olute.txt", "leaf.txt", "ok.txt"}) {
    EXPECT_EQ(readall(out + "/" + n), (std::vector<uint8_t>{'D', 'A', 'T', 'A'})) << n;
    unlink((out + "/" + n).c_str());
  }
  struct stat st {};
  EXPECT_NE(stat((out + "/../escape.txt").c_str(), &st), 0);
  rmdir(out.c_str());
  unlink(src.c_str());
  rmdir(srcdir.c_str());
  unlink(path.c_str());
}

// A file that cannot be made or written in full stops the extraction with
// a code naming it, and no partial file stays.
TEST(WsAreas, ExtractionFailuresAreReportedAndLeaveNoPartialFile) {
  const std::string path = temppath("x.QRD");
  const std::string src = temppath("BIG.BIN");
  writeall(src, std::vector<uint8_t>(5000, 0x5A));
  makefile(path, 0, true, [&](zwsstate* s) {
    const char* files[] = {src.c_str()};
    EXPECT_EQ(writeembeddedfiles(s, files, 1, s), 1);
  });
  const std::string out = temppath("out");
  ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
  const std::string leaf = src.substr(src.find_last_of('/') + 1);
  // The system refuses writes past 2,000 bytes (the signal is ignored, so
  // the write reports the error).
  struct rlimit old {};
  getrlimit(RLIMIT_FSIZE, &old);
  void (*oldsig)(int) = signal(SIGXFSZ, SIG_IGN);
  struct extractcase {
    const char* what;
    std::string folder;
    bool limited;
  } cases[] = {{"missing folder", out + "/none", false}, {"write fails", out, true}};
  for (const extractcase& c : cases) {
    zwsstate* s = openfile(path);
    ASSERT_NE(s, nullptr);
    struct rlimit small = old;
    small.rlim_cur = 2000;
    if (c.limited) setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_EQ(extractwsfiles(c.folder.c_str(), s), 0) << c.what;
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_TRUE(msgis("UFAEXF")) << c.what << " " << std::string(gwork->messagecode, 6);
    clearmsg();
    closewsfile(&s);
    struct stat st {};
    EXPECT_NE(stat((c.folder + "/" + leaf).c_str(), &st), 0) << c.what;
  }
  signal(SIGXFSZ, oldsig);
  rmdir(out.c_str());
  unlink(src.c_str());
  unlink(path.c_str());
}

TEST(WsAreas, CommandLogRecordOfKindZeroEndsTheList) {
  const std::string path = temppath("l.QRD");
  int32_t start = 0, end = 0;
  makefile(path, 0, false, [&](zwsstate* s) {
    start = wswriterpos();
    writewslogline(s, 1, "LINE 0,0 1,1", 12);
    writewslogline(s, 0, "", 0);
    writewslogline(s, 2, "NEVER READ", 10);
    end = wswriterpos();
  });
  zwsstate* s = openfile(path);
  ASSERT_NE(s, nullptr);
  s->log = {start, end};
  ASSERT_EQ(seekwslog(s), 1);
  char text[kWsMaxText + 1];
  int length = 0;
  EXPECT_EQ(readwslogline(text, &length), 1);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "LINE 0,0 1,1");
  EXPECT_EQ(readwslogline(text, &length), 0);
  EXPECT_EQ(length, 0);
  closewsfile(&s);
  unlink(path.c_str());
}

namespace {

struct docholder {
  zdoc_tag* doc;
  docholder() {
    doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    initdoc(doc);
    zitem* s = newsectionitem();
    zitem* slot = s;
    doc->rootsection = makeitemnode(doc, &slot);
    doc->loaded = 1;
  }
  ~docholder() {
    if (getcurdoc() == doc) setcurdoc(nullptr);
    freedoc(doc);
    std::free(doc);
  }
  void line(int num, int type) {
    zitem* it = nullptr;
    allocitem(&it, ITEM_LINE);
    zlineitem* l = asline(it);
    l->itemnum = static_cast<uint16_t>(num);
    l->typecode = static_cast<int16_t>(type);
    l->geom.endx = 1.0f;
    l->geom.radius = -1.0f;
    l->geom.length = 1.0f;
    additemnode(doc, it, doc->rootsection, nullptr);
  }
};

// The records of the design's record area (key 11), each with its bytes.
std::vector<std::vector<uint8_t>> records(const std::string& path) {
  const std::vector<uint8_t> f = readall(path);
  std::vector<std::vector<uint8_t>> out;
  int32_t toc = wsget32(&f[20]) - 1024;
  int32_t start = 0, end = 0;
  for (int at = toc; wsget16(&f[static_cast<size_t>(at)]) > 0; at += 10) {
    if (wsget16(&f[static_cast<size_t>(at)]) == kWsKeyRecords) {
      start = wsget32(&f[static_cast<size_t>(at + 2)]) - 1024;
      end = wsget32(&f[static_cast<size_t>(at + 6)]) - 1024;
    }
  }
  for (int32_t p = start; p < end;) {
    if (f[static_cast<size_t>(p)] == 0) {
      p = (p / 1024 + 1) * 1024;
      continue;
    }
    int len = wsrecordlength(f[static_cast<size_t>(p)], f[static_cast<size_t>(p + 1)]);
    if (len <= 0) break;
    out.emplace_back(f.begin() + p, f.begin() + p + len);
    p += len;
  }
  return out;
}


}  // namespace

TEST(WsAreas, ItemNumberAndRuleTypeRecordsOnlyWhereThePatternBreaks) {
  const std::string path = temppath("n.QRD");
  struct Case {
    std::vector<int> nums;
    std::vector<int> types;
    std::vector<std::vector<uint8_t>> expect235;  // the 235 records written
    std::vector<std::vector<uint8_t>> expecttype;  // 232 and 209 records in order
  } cases[] = {
      // The first item of a section always carries its number.
      {{100, 200, 300}, {1, 1, 1}, {{235, 0, 100}}, {{232, 1}}},
      {{100, 150}, {1, 1}, {{235, 0, 100}, {235, 0, 150}}, {{232, 1}}},
      {{100}, {300}, {{235, 0, 100}}, {{232, 44}, {209, 1, 44}}},
      {{100}, {180}, {{235, 0, 100}}, {{232, 180}}},
  };
  for (const Case& c : cases) {
    docholder d;
    for (size_t k = 0; k < c.nums.size(); ++k) d.line(c.nums[k], c.types[k]);
    clearmsg();
    ASSERT_EQ(savedesignfile(d.doc, path.c_str(), 0), 1) << std::string(gwork->messagecode, 6);
    std::vector<std::vector<uint8_t>> got235, gottype;
    for (const auto& r : records(path)) {
      if (r[0] == 235) got235.push_back(r);
      if (r[0] == 232 || r[0] == 209) gottype.push_back(r);
    }
    EXPECT_EQ(got235, c.expect235) << c.nums.back();
    EXPECT_EQ(gottype, c.expecttype) << c.types.back();
  }
  unlink(path.c_str());
}

TEST(WsAreas, RevisionThreeSaveAndOldVersions) {
  const std::string path = temppath("r.QRD");
  docholder d;
  // A mask: lines of older revisions need the bridging rules for their
  // bridge counts.
  zitem* m = nullptr;
  allocitem(&m, ITEM_MASK);
  ashdr(m)->itemnum = 100;
  additemnode(d.doc, m, d.doc->rootsection, nullptr);
  clearmsg();
  definevarbyname(d.doc, "BRIF.");
  clearmsg();
  definevarbyname(d.doc, "KEEP");
  clearmsg();
  ASSERT_EQ(savedesignfile(d.doc, path.c_str(), 3), 1) << std::string(gwork->messagecode, 6);
  const std::vector<uint8_t> f = readall(path);
  EXPECT_EQ(wsget16(&f[10]), kWsOldFileVersion);
  // No bridge keys in the design's table of contents.
  int32_t toc = wsget32(&f[20]) - 1024;
  for (int at = toc; wsget16(&f[static_cast<size_t>(at)]) > 0; at += 10) {
    EXPECT_NE(wsget16(&f[static_cast<size_t>(at)]), kWsKeyBridges1);
    EXPECT_NE(wsget16(&f[static_cast<size_t>(at)]), kWsKeyBridges2);
  }
  // "BRIF." is left out while "BRIF.LLIM0" is undefined.
  docholder r;
  ASSERT_EQ(restoredesignfile(r.doc, path.c_str()), 1) << std::string(gwork->messagecode, 6);
  EXPECT_FALSE(varexists(r.doc, "BRIF."));
  EXPECT_TRUE(varexists(r.doc, "KEEP"));
  clearmsg();

  // Layer conversion: files of version 10012 and older call for mode 5,
  // newer ones for none (a current save, with its bridge tables).
  ASSERT_EQ(savedesignfile(d.doc, path.c_str(), 0), 1) << std::string(gwork->messagecode, 6);
  const std::vector<uint8_t> cur = readall(path);
  for (int version : {10012, 10013}) {
    std::vector<uint8_t> g = cur;
    wsput16(&g[10], version);
    writeall(path, g);
    docholder q;
    ASSERT_EQ(restoredesignfile(q.doc, path.c_str()), 1) << std::string(gwork->messagecode, 6);
    EXPECT_EQ(gwslayerconversion, version == 10012 ? 5 : 0) << version;
    clearmsg();
  }
  unlink(path.c_str());
}
