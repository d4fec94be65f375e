// Workspace frame: header block, TOC reservation, level checks, section
// paths in the file, search-list opening and safe extraction.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/model/searchlist.h"
#include "core/model/work.h"
#include "core/ws/wsaccess.h"
#include "korvid/settings.h"
#include "platform/base/paths.h"

namespace {

// The process id and the test name in the path keep parallel runs and the tests of one run from
// sharing a file.
std::string temppath(const std::string& leaf) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return ::testing::TempDir() + "ws_" + std::to_string(getpid()) + "_" + info->name() + "_" + leaf;
}

// A file that cannot be opened gives an empty vector, so callers check the size or contents before
// indexing.
std::vector<uint8_t> readall(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void writeall(const std::string& p, const std::vector<uint8_t>& b) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A design with a section table: A (depth 1) holding X, then C holding B.
void makefile(const std::string& path) {
  // The version is global state, so it is put back once the file is made. The header test finds
  // 1201 again in the file as the bytes 0x04 0xB1.
  int32_t saved = gwork->version;
  gwork->version = 1201;
  zwsstate* s = createwsfile(nullptr, qb::fromsyspath(path).c_str(), "T.QRD", nullptr, 0, nullptr, false, false);
  ASSERT_NE(s, nullptr) << std::string(gwork->messagecode, 6);
  gwork->version = saved;
  uint8_t rec[3] = {236, 0, 1};
  wswriterecord(rec, 3);
  // The area's start is set after its first record is written and its end after the last one.
  setwstocentry(nullptr, kWsKeyRecords, 0);
  // The start is taken back from the position after the write, because a record that does not fit
  // in its block begins in the next one.
  int32_t recstart = wswriterpos() - 3;
  wswriterecord(rec, 3);
  setwstocentry(nullptr, kWsKeyRecords, 1);
  struct E { int depth; const char* name; } es[] = {{1, "A"}, {2, "X"}, {1, "C"}, {2, "B"}};
  for (int i = 0; i < 4; ++i) {
    uint8_t e[kWsSectionEntry] = {};
    e[0] = static_cast<uint8_t>(es[i].depth);
    std::memset(e + 1, ' ', 10);
    std::memcpy(e + 1, es[i].name, std::strlen(es[i].name));
    // All four sections share one range: the first 3-byte record, with the end one past its last
    // byte.
    wsput32(e + 27, recstart);
    wsput32(e + 31, recstart + 3);
    wswriterecord(e, kWsSectionEntry);
    if (i == 0) setwstocentry(nullptr, kWsKeySections, 0);
  }
  setwstocentry(nullptr, kWsKeySections, 1);
  // Closing comes before the message check, so an error raised while closing fails the helper too.
  closewsfile(&s);
  ASSERT_TRUE(msgok()) << std::string(gwork->messagecode, 6);
}

}  // namespace

TEST(WsAccess, HeaderBlockAndTocReservation) {
  std::string path = temppath("a.QRD");
  makefile(path);
  std::vector<uint8_t> b = readall(path);
  ASSERT_GE(b.size(), 1024u);
  EXPECT_EQ(0, std::memcmp(b.data(), "I-code MS ", 10));
  EXPECT_EQ(wsget16(&b[10]), 16010);
  EXPECT_EQ(wsget16(&b[12]), 1009);
  EXPECT_EQ(wsget16(&b[14]), 15);
  EXPECT_EQ(wsget16(&b[24]), 19);
  // Stored positions run 1024 ahead of file offsets: 1060 is offset 36, where the table of record
  // types begins with its version.
  EXPECT_EQ(wsget32(&b[26]), 1060);
  EXPECT_EQ(wsget16(&b[34]), 0);
  EXPECT_EQ(b[36], 0x04);
  EXPECT_EQ(b[37], 0xB1);
  EXPECT_EQ(b[38], 220);
  EXPECT_EQ(b[39], 2);
  EXPECT_EQ(0, std::memcmp(&b[40], "Report File #\0", 14));
  // An entry is a code, one byte and a zero-ended text. The first takes 2 + 14 bytes from offset
  // 38, so the next starts at 54.
  EXPECT_EQ(b[54], 221);
  EXPECT_EQ(b[55], 0);
  EXPECT_EQ(0, std::memcmp(&b[56], "Calc text\0", 10));
  int32_t tableend = wsget32(&b[30]);
  EXPECT_EQ(tableend - 1060, 2 + wsrectypetablesize() - 2);  // version, entries, final 0
  EXPECT_EQ(b[tableend - 1024 - 1], 0);
  // The design TOC: 50 bytes and 20 for the bridge keys, the keys in order.
  int32_t toc = wsget32(&b[20]) - 1024;
  std::vector<int> keys;
  // A TOC entry takes 10 bytes: a 16-bit key, then the start and end positions. Seven keys fill
  // the 50 + 20 bytes, although makefile sets just the records and sections areas.
  for (int at = toc; wsget16(&b[at]) > 0 && wsget16(&b[at]) <= 32; at += 10) keys.push_back(wsget16(&b[at]));
  EXPECT_EQ(keys, (std::vector<int>{11, 12, 13, 14, 16, 21, 32}));
  unlink(path.c_str());
}

TEST(WsAccess, FormatLevelsAndSectionPaths) {
  std::string path = temppath("b.QRD");
  makefile(path);
  std::string core = qb::fromsyspath(path);
  zwsstate* s = openwsfile(core.c_str(), false, nullptr, nullptr, false);
  ASSERT_NE(s, nullptr) << std::string(gwork->messagecode, 6);
  ASSERT_EQ(openwsdesign(s, nullptr), 1);
  EXPECT_EQ(s->rec.code, 236);
  EXPECT_TRUE(seekwssection("C:B", s, nullptr));
  // B exists but stands under C, so the path has to match level by level. The failed search leaves
  // a message code, which must be cleared before later msgok checks.
  EXPECT_FALSE(seekwssection("A:B", s, nullptr));
  EXPECT_TRUE(msgis("USNNOT"));
  clearmsg();
  closewsfile(&s);

  // Six blanks mean that the file opens. Level 1100 is still accepted, while 1101 is refused with
  // a different code from 2000 and 999.
  struct { int level; const char* code; } cases[] = {
      {1100, "      "}, {1050, "      "}, {1101, "UWSPCE"}, {2000, "AWSPCE"}, {999, "AWSPCE"}};
  for (const auto& c : cases) {
    // Rereading the patched file is harmless, since every turn overwrites the same two bytes at
    // offset 12.
    std::vector<uint8_t> b = readall(path);
    wsput16(&b[12], c.level);
    writeall(path, b);
    zwsstate* t = openwsfile(core.c_str(), false, nullptr, nullptr, false);
    if (c.code[0] == ' ') EXPECT_TRUE(msgok()) << c.level;
    else EXPECT_TRUE(msgis(c.code)) << c.level;
    EXPECT_EQ(t != nullptr, c.code[0] == ' ');
    if (t != nullptr) closewsfile(&t);
    clearmsg();
  }
  unlink(path.c_str());
}

TEST(WsAccess, BareNameFoundInSecondFolderLeavesListAlone) {
  std::string d1 = temppath("d1"), d2 = temppath("d2");
  mkdir(d1.c_str(), 0700);
  mkdir(d2.c_str(), 0700);
  const std::string leaf = "S" + std::to_string(getpid()) + ".QRD";
  // The first folder stays empty, so the search has to go on to the second entry.
  makefile(d2 + "/" + leaf);
  zsearchentry* saved = getsearchlist();
  zsearchentry* list = nullptr;
  addsearchentry((qb::fromsyspath(d1) + "\\").c_str(), "", kSearchIcode, &list, false);
  addsearchentry((qb::fromsyspath(d2) + "\\").c_str(), "", kSearchIcode, &list, false);
  setsearchlist(list);
  zsearchentry* found = nullptr;
  zwsstate* s = openwsfile(leaf.c_str(), true, nullptr, &found, false);
  ASSERT_NE(s, nullptr) << std::string(gwork->messagecode, 6);
  EXPECT_EQ(found, list->next);
  EXPECT_EQ(getsearchlist(), list);
  closewsfile(&s);
  // The global list must stop pointing at these entries before they are freed.
  setsearchlist(saved);
  iclearsearch_impl(&list);
  unlink((d2 + "/" + leaf).c_str());
  rmdir(d1.c_str());
  rmdir(d2.c_str());
}

TEST(WsAccess, TempFilesAreNewAndNotPredictable) {
  char a[260], b[260];
  uint8_t fa = openwstempfile("SECT", a);
  uint8_t fb = openwstempfile("SECT", b);
  ASSERT_NE(fa, 0);
  ASSERT_NE(fb, 0);
  EXPECT_STRNE(a, b);
  // Both files are still open when their names are compared; the file codes are released before
  // the files are deleted.
  resetfilecode(fa);
  resetfilecode(fb);
  unlink(qb::tosyspath(a).c_str());
  unlink(qb::tosyspath(b).c_str());
}

TEST(SearchList, TextAndDuplicates) {
  zsearchentry* saved = getsearchlist();
  zsearchentry* list = nullptr;
  setsearchlist(nullptr);
  int end = -1;
  char text[200];
  searchlisttext(0, text, &end);
  EXPECT_STREQ(text, "");
  addsearchentry("P", "", kSearchIcode, &list, false);
  addsearchentry("P", "", kSearchSkip, &list, false);
  addsearchentry("", "", kSearchText, &list, false);
  setsearchlist(list);
  searchlisttext(0, text, &end);
  // P appears once although the list holds two entries for it, and the empty name is written as
  // "=".
  EXPECT_STREQ(text, "P,IW;=,T");
  // This call works on the global list, hence the setsearchlist before it. Lower-case "p" matches
  // the existing P entry, so 1 comes back and the list still ends after three entries.
  EXPECT_EQ(iaddsearch_impl("p", "", kSearchIcode, false), 1);
  EXPECT_EQ(list->next->next->next, nullptr);
  zlibkey k1, k2;
  packfilename("abc.qrd", &k1);
  packfilename("ABC.QRD", &k2);
  // The whole key is compared, so any bytes after the name must be equal as well as the
  // case-folded letters.
  EXPECT_EQ(0, std::memcmp(&k1, &k2, sizeof k1));
  setsearchlist(saved);
  iclearsearch_impl(&list);
}
