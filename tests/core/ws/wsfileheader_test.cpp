// Block 1 of a new workspace: the record-type name table holds its 17
// entries (code, byte, 0-terminated name) and ends in a 0 byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/core/ws/wsrawfile.h"

TEST(WsFileHeader, RecordTypeTableHoldsSeventeenEntriesAndAZero) {
  const std::string path = ::testing::TempDir() + "wsfileheader_" + std::to_string(::getpid()) + ".QRD";
  const int32_t saved = gwork->version;
  gwork->version = 1201;
  makerawwsfile(path, [] {});
  gwork->version = saved;
  const std::vector<uint8_t> b = readwsbytes(path);
  ASSERT_GE(b.size(), 1024u);
  EXPECT_EQ(wsget16(&b[36]), 1201);
  size_t p = 38;
  int entries = 0;
  while (p < 1024 && b[p] != 0) {
    const size_t name = p + 2;
    const void* end = std::memchr(&b[name], 0, 1024 - name);
    ASSERT_NE(end, nullptr);
    p = static_cast<size_t>(static_cast<const uint8_t*>(end) - b.data()) + 1;
    ++entries;
  }
  EXPECT_EQ(entries, 17);
  ASSERT_LT(p, 1024u);
  EXPECT_EQ(b[p], 0);
  // Bytes 30-33 give the position after the table.
  EXPECT_EQ(static_cast<size_t>(wsget32(&b[30]) - 1024), p + 1);
  ::unlink(path.c_str());
}
