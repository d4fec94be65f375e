// Block files opened for reading take several blocks per system call: the
// blocks served must be exactly those a block-by-block read gives, short
// tails must still fail, and a block written meanwhile must be seen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/lang/blockstore.h"
#include "langtestutil.h"

namespace {

std::string tmpname(const char* test) {
  return "/tmp/blockreadahead_" + std::to_string(::getpid()) + "_" + test + ".bin";
}

// count whole blocks then tail extra bytes; byte k of block b is (b * 7 + k) & 0xFF.
void writefile(const std::string& p, int count, int tail) {
  std::string bytes(static_cast<size_t>(count) * kBlockSize + tail, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i / kBlockSize + 1) * 7 + i % kBlockSize);
  std::ofstream(p, std::ios::binary) << bytes;
}

bool blockok(const uint8_t* buf, int b) {
  for (int k = 0; k < kBlockSize; ++k)
    if (buf[k] != static_cast<uint8_t>(b * 7 + k)) return false;
  return true;
}

TEST(BlockReadAhead, SequentialJumpsTailAndWrites) {
  ensurecore();
  const std::string p = tmpname("seq");
  writefile(p, 70, 100);  // 70 whole blocks, then a partial one
  zblockfile* rd = nullptr;
  char code[6];
  openblockfile(false, nullptr, p.c_str(), &rd, code);
  ASSERT_EQ(std::string(code, 6), "      ");
  uint8_t buf[kBlockSize];
  // Forward, backward, far jumps and repeats, across buffer refills.
  const int order[] = {1, 2, 3, 33, 34, 35, 36, 70, 2, 40, 41, 1, 1, 69, 70, 5};
  for (int b : order) {
    readblock(rd, b, buf, code);
    ASSERT_EQ(std::string(code, 6), "      ") << "block " << b;
    EXPECT_TRUE(blockok(buf, b)) << "block " << b;
  }
  // The partial block and beyond still fail as a short read.
  for (int b : {71, 72}) {
    readblock(rd, b, buf, code);
    EXPECT_EQ(std::string(code, 6), "UIFEOF") << "block " << b;
  }
  // A block written through another open file is read back new, even one
  // the read-ahead already held.
  readblock(rd, 10, buf, code);
  readblock(rd, 11, buf, code);
  EXPECT_TRUE(blockok(buf, 11));
  // Opening for writing empties the file: block 11 is all there is after.
  zblockfile* wr = nullptr;
  openblockfile(true, nullptr, p.c_str(), &wr, code);
  ASSERT_NE(wr, nullptr);
  std::vector<uint8_t> ones(kBlockSize, 0xA5);
  writeblock(wr, 11, ones.data(), code);
  ASSERT_EQ(std::string(code, 6), "      ");
  closeblockfile(wr, true);
  readblock(rd, 11, buf, code);
  ASSERT_EQ(std::string(code, 6), "      ");
  EXPECT_EQ(std::memcmp(buf, ones.data(), kBlockSize), 0);
  readblock(rd, 10, buf, code);
  ASSERT_EQ(std::string(code, 6), "      ");
  EXPECT_EQ(buf[0], 0);
  readblock(rd, 12, buf, code);
  EXPECT_EQ(std::string(code, 6), "UIFEOF");
  closeblockfile(rd, true);
  ::unlink(p.c_str());
}

}  // namespace
