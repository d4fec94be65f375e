/*
 * Exercises the block store, which serves numbered blocks of files through a ring of cached pages.
 * A test gets a file code from getfilecode() or newcallbackfilecode(), asks getblock() for a page
 * number, edits the bytes through pagedata() and calls markpagedirty(); flushing or eviction then
 * carries the change to the file. File codes, pages, open slots and the record reader live in the
 * shared gwork->store, so the fixture resets it around the tests. Outcomes arrive as a
 * six-character message code, with six blanks meaning success, and a test that expects a failure
 * clears the code before going on.
 */
#include "core/lang/blockstore.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/lang/lexer.h"
#include "core/lang/vocabids.h"
#include "korvid/channels.h"
#include "langtestutil.h"

namespace {

// Gives a test an empty store and its own temporary directory. Tests that expect particular file
// code numbers, such as 1 for the first request, depend on that fresh start.
class BlockStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensurecore();
    resetstore();
    // mkdtemp() overwrites the X characters in place, so the template has to be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/blockstoreXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    resetstore();  // closes what a test left open
    std::filesystem::remove_all(dir_);
    // The scan position is shared with the lexer, and the command file test moves it; zeroing it
    // keeps leftover text from reaching a later test.
    gwork->scanpos = 0;
  }
  std::string path(const std::string& name) { return dir_ + "/" + name; }
  // A file of count blocks; byte 0 of block b holds b.
  std::string makeblocks(const std::string& name, int count) {
    std::string bytes(static_cast<size_t>(count) * kBlockSize, '\0');
    // Blocks are numbered from 1, so block b starts at byte (b - 1) * kBlockSize: block 2 starts
    // at 1024.
    for (int b = 1; b <= count; ++b) bytes[static_cast<size_t>(b - 1) * kBlockSize] = static_cast<char>(b);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a caller opens it by name.
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
  }
  std::string readall(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Returns a reference to the live entry, so a repeated head(p) call sees what the store changed
  // in between.
  zpagehead& head(int16_t p) { return gwork->store.heads[p]; }
  std::string dir_;
};

// A read file that was reset (a file found not to be a workspace) is closed
// later when its slot is taken: the file itself must stay.
TEST_F(BlockStoreTest, ResetReadFileIsNeverDeletedWhenItsSlotCloses) {
  const std::string name = makeblocks("user.dxf", 2);
  const uint8_t fc = getfilecode(kFileBlockRead, kWsFileRead, name.c_str(), "");
  ASSERT_NE(fc, 0);
  ASSERT_NE(getblock(fc, 1), 0);
  resetfilecode(fc);
  // The reset leaves the slot assigned, so the later closefilecode() still has an open file to
  // deal with.
  ASSERT_NE(filecodeentry(fc)->slot, 0);
  ++filecodeentry(fc)->usecount;
  closefilecode(fc);
  EXPECT_TRUE(std::filesystem::exists(name));
}

TEST_F(BlockStoreTest, NewBlockOfWriteFileIsZeroPageWithoutRead) {
  uint8_t fc = getfilecode(kFileBlockWrite, kWsFileWrite, path("new.ws").c_str(), "");
  ASSERT_NE(fc, 0);
  ASSERT_EQ(msgcode(), "      ");
  int16_t p = getblock(fc, 7);
  ASSERT_EQ(msgcode(), "      ");
  // Valid page numbers run from 1 to kCachePages; getblock() returns 0 for failure.
  ASSERT_GE(p, 1);
  ASSERT_LE(p, kCachePages);
  for (int i = 0; i < kBlockSize; ++i) ASSERT_EQ(pagedata(p)[i], 0) << i;
  EXPECT_EQ(filecodeentry(fc)->highblock, 7);
  EXPECT_EQ(head(p).filecode, fc);
  EXPECT_EQ(head(p).block, 7);
  EXPECT_EQ(gwork->store.head, p);
  // Nothing was opened or read: no slot yet.
  EXPECT_EQ(filecodeentry(fc)->slot, 0);
  EXPECT_EQ(filecodeentry(fc)->usecount, 2);  // the caller and the page
}

TEST_F(BlockStoreTest, FiftySecondBlockEvictsLeastRecentlyUsedWritingItWhenDirty) {
  std::string p = path("lru.ws");
  uint8_t fc = getfilecode(kFileBlockWrite, kWsFileWrite, p.c_str(), "");
  ASSERT_NE(fc, 0);
  for (int b = 1; b <= kCachePages; ++b) ASSERT_NE(getblock(fc, b), 0);
  // Block 1 is the least recently used; touch block 2 so that it is not.
  int16_t first = getblock(fc, 1);
  // The lookup just above made block 1 the most recent page, leaving block 2 oldest. The store
  // cannot notice a write made through this pointer, hence the explicit dirty mark.
  pagedata(first)[0] = 'A';
  markpagedirty(first);
  // Now block 2 is the oldest: it is clean and goes without a write.
  int16_t p52 = getblock(fc, 52);
  ASSERT_EQ(msgcode(), "      ");
  EXPECT_EQ(head(p52).block, 52);
  // Holds when the file is missing or empty, either of which shows that evicting block 2 wrote
  // nothing.
  EXPECT_FALSE(std::filesystem::exists(p) && std::filesystem::file_size(p) > 0);
  // Touch the rest so that block 1 becomes the oldest again.
  for (int b = 3; b <= kCachePages; ++b) ASSERT_NE(getblock(fc, b), 0);
  // From oldest to newest the ring is now 1, 52, 3 to 51. This hit moves 52 to the head, and block
  // 1 stays at the tail as the next to go.
  getblock(fc, 52);
  int16_t p53 = getblock(fc, 53);
  ASSERT_EQ(msgcode(), "      ");
  EXPECT_EQ(p53, first);  // the page of block 1 was reused
  std::string bytes = readall(p);
  // Blocks 52 and 53 were handed out but not written, so the file holds exactly the one dirty
  // block.
  ASSERT_EQ(bytes.size(), static_cast<size_t>(kBlockSize));
  EXPECT_EQ(bytes[0], 'A');
  // Reading block 1 again gets the written byte back from the file.
  for (int b = 3; b <= kCachePages; ++b) getblock(fc, b);
  // Touching 3 to 51 left block 52 oldest, so it gives up its page here. Block 1 is no longer
  // cached, and its contents must come from the file.
  int16_t again = getblock(fc, 1);
  ASSERT_EQ(msgcode(), "      ");
  EXPECT_EQ(pagedata(again)[0], 'A');
}

TEST_F(BlockStoreTest, HitMovesPageToHeadOfRing) {
  uint8_t fc = getfilecode(kFileBlockWrite, kWsFileWrite, path("ring.ws").c_str(), "");
  int16_t a = getblock(fc, 1);
  int16_t b = getblock(fc, 2);
  int16_t c = getblock(fc, 3);
  EXPECT_EQ(gwork->store.head, c);
  EXPECT_EQ(getblock(fc, 1), a);
  EXPECT_EQ(gwork->store.head, a);
  // Loading 1, 2, 3 gives the order c, b, a from the head; the hit on block 1 turns it into a, c,
  // b.
  EXPECT_EQ(head(a).next, c);
  EXPECT_EQ(head(c).next, b);
  // The ring stays whole: 51 steps from the head come back to it.
  int16_t p = gwork->store.head;
  for (int i = 0; i < kCachePages; ++i) {
    // Checks that the backward links mirror the forward ones, since relinking a page has to update
    // both directions.
    EXPECT_EQ(head(head(p).next).prev, p);
    p = head(p).next;
  }
  EXPECT_EQ(p, gwork->store.head);
  EXPECT_EQ(head(gwork->store.tail).next, gwork->store.head);
}

// Callbacks whose writes fail until told otherwise.
std::vector<char> cbfile;
// Position shared by the three callbacks. cbseek() sets it, while cbread() and cbwrite() use it
// without advancing it, so a transfer needs its own seek first.
int32_t cbpos = 0;
bool cbfail = true;
// Returns the number of bytes copied, which is short near the end of cbfile and 0 at or past it.
int cbread(int32_t, int32_t, char* buffer, int count) {
  int n = 0;
  while (n < count && static_cast<size_t>(cbpos + n) < cbfile.size()) {
    buffer[n] = cbfile[static_cast<size_t>(cbpos + n)];
    ++n;
  }
  return n;
}
// A write beyond the end grows the vector first, filling any gap with zero bytes; -1 reports
// failure with cbfile untouched.
int cbwrite(int32_t, int32_t, const char* bytes, int count) {
  if (cbfail) return -1;
  if (cbfile.size() < static_cast<size_t>(cbpos + count)) cbfile.resize(static_cast<size_t>(cbpos + count));
  std::copy(bytes, bytes + count, cbfile.begin() + cbpos);
  return count;
}
// Takes the position as an absolute offset and ignores the last argument.
int cbseek(int32_t, int32_t, int32_t position, int) {
  cbpos = position;
  return 0;
}
const zfileiofns_tag kCallbacks{cbread, cbwrite, cbseek};

TEST_F(BlockStoreTest, FailedWriteBackKeepsPageDirtyAndFailsTheSave) {
  // These globals outlive a single test, so both are set before use.
  cbfile.clear();
  cbfail = true;
  uint8_t fc = newcallbackfilecode(&kCallbacks, kWsFileWrite);
  ASSERT_NE(fc, 0);
  ASSERT_EQ(msgcode(), "      ");
  int16_t p = getblock(fc, 1);
  ASSERT_NE(p, 0);
  pagedata(p)[5] = 'Z';
  markpagedirty(p);
  flushfilecode(fc);
  EXPECT_NE(msgcode(), "      ");  // the save fails
  EXPECT_EQ(head(p).dirty, 1);      // and the change is kept
  EXPECT_EQ(head(p).filecode, fc);

  // Eviction cannot drop it either: the 52nd block fails and the page stays.
  clearmsg();
  uint8_t other = getfilecode(kFileBlockWrite, kWsFileWrite, path("other.ws").c_str(), "");
  // Fifty blocks of the other file fill the remaining pages, which pushes the dirty page p to the
  // tail, where the next request must try to evict it.
  for (int b = 1; b < kCachePages; ++b) ASSERT_NE(getblock(other, b), 0);
  EXPECT_EQ(gwork->store.tail, p);
  EXPECT_EQ(getblock(other, 51), 0);
  EXPECT_NE(msgcode(), "      ");
  EXPECT_EQ(head(p).dirty, 1);
  EXPECT_EQ(head(p).filecode, fc);

  // Once writing works, the next save writes the kept change.
  clearmsg();
  cbfail = false;
  flushfilecode(fc);
  ASSERT_EQ(msgcode(), "      ");
  EXPECT_EQ(head(p).dirty, 0);
  ASSERT_EQ(cbfile.size(), static_cast<size_t>(kBlockSize));
  EXPECT_EQ(cbfile[5], 'Z');
}

TEST_F(BlockStoreTest, FlushWritesDirtyPagesInBlockOrder) {
  std::string p = path("flush.ws");
  uint8_t fc = getfilecode(kFileBlockWrite, kWsFileWrite, p.c_str(), "");
  for (int b : {1, 2, 3}) ASSERT_NE(getblock(fc, b), 0);
  // Pages are dirtied in the order 3, 1, 2, so neither the order of change nor the order of use
  // matches the layout expected in the file.
  for (int b : {3, 1, 2}) {
    int16_t pg = getblock(fc, b);
    pagedata(pg)[0] = static_cast<uint8_t>('0' + b);
    markpagedirty(pg);
  }
  flushfilecode(fc);
  ASSERT_EQ(msgcode(), "      ");
  std::string bytes = readall(p);
  ASSERT_EQ(bytes.size(), 3u * kBlockSize);
  EXPECT_EQ(bytes[0], '1');
  EXPECT_EQ(bytes[kBlockSize], '2');
  EXPECT_EQ(bytes[2 * kBlockSize], '3');
}

TEST_F(BlockStoreTest, AllFileCodesInUseAreRefused) {
  // Handing out the last file code prints a table of the entries, which is captured here and
  // checked below.
  testing::internal::CaptureStdout();
  for (int i = 1; i <= kFileCodes; ++i) {
    std::string name = path("f" + std::to_string(i));
    // Codes are given out from the lowest free number, so request i gets code i until all are
    // taken.
    ASSERT_EQ(getfilecode(kFileBlockWrite, kWsFileWrite, name.c_str(), ""), i);
  }
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Internal error, used last filecode, file"), std::string::npos);
  EXPECT_NE(printed.find("Filename           Filetype   Usecount Opencode"), std::string::npos);
  EXPECT_EQ(msgcode(), "      ");
  // One request too many returns 0 and sets a code, whereas taking the last entry above only
  // printed.
  EXPECT_EQ(getfilecode(kFileBlockWrite, kWsFileWrite, path("more").c_str(), ""), 0);
  EXPECT_EQ(msgcode(), "UFCMAX");
  // The entries held are untouched.
  EXPECT_EQ(std::string(filecodeentry(kFileCodes)->name), path("f112"));
  // A released entry can be had again.
  clearmsg();
  releasefilecode(5);
  // Code 5 is the one free entry, so the new name must land there.
  EXPECT_EQ(getfilecode(kFileBlockWrite, kWsFileWrite, path("more").c_str(), ""), 5);
}

TEST_F(BlockStoreTest, WebAddressesAreNotOpened) {
  // The upper-case HTTPS entry checks that the scheme is recognised regardless of case.
  for (const char* url : {"http://example.com/lib.i", "HTTPS://example.com/lib.i", "ftp://host/x.i"}) {
    clearmsg();
    EXPECT_EQ(getfilecode(kFileBlockRead, kCmdFileRead, url, ""), 0) << url;
    EXPECT_EQ(msgcode(), "UIFURL") << url;
  }
  zblockfile* rec = nullptr;
  char code[6];
  openblockfile(true, nullptr, "http://example.com/out.ws", &rec, code);
  // This lower-level call reports through its own code argument, six characters without a
  // terminating zero, so the string is built with an explicit length.
  EXPECT_EQ(std::string(code, 6), "UIFACC");
  EXPECT_EQ(rec, nullptr);
}

TEST_F(BlockStoreTest, ReadPastEndOfReadFile) {
  std::string p = makeblocks("two.i", 2);
  uint8_t fc = getfilecode(kFileBlockRead, kWsFileRead, p.c_str(), "");
  ASSERT_NE(fc, 0);
  int16_t pg = getblock(fc, 2);
  ASSERT_NE(pg, 0);
  EXPECT_EQ(pagedata(pg)[0], 2);
  EXPECT_EQ(getblock(fc, 3), 0);
  EXPECT_EQ(msgcode(), "UIFEOF");
  // The block that failed is not cached; block 2 still is.
  for (int16_t i = 1; i <= kCachePages; ++i) EXPECT_FALSE(head(i).filecode == fc && head(i).block == 3);
  clearmsg();
  EXPECT_EQ(getblock(fc, 2), pg);
  // After a hit the page is the head of the ring, and the entry before the head is the tail.
  EXPECT_EQ(gwork->store.tail, gwork->store.heads[pg].prev);
}

TEST_F(BlockStoreTest, SixByteRecordsNeverStraddleBlocks) {
  std::string p = makeblocks("recs.i", 3);
  {
    // Record 171 (offset 0 of block 2) holds 0x0102 and 0x03040506.
    std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
    // File offset 1024 is the first byte of block 2.
    f.seekp(kBlockSize);
    const char rec[6] = {1, 2, 3, 4, 5, 6};
    f.write(rec, 6);
  }
  uint8_t fc = getfilecode(kFileBlockRead, kWsFileRead, p.c_str(), "");
  ASSERT_NE(fc, 0);
  // A reference to the store's one reader, so its fields follow the calls below; beginrecords()
  // starts it over.
  const zrecordreader& r = gwork->store.reader;
  // Position 1024 means block 1, offset 0, as positions are block * 1024 + offset. A block holds
  // 170 records of 6 bytes, 1020 in all, and its last 4 bytes stay unused.
  beginrecords(fc, 6, 1024);
  for (int i = 1; i <= 170; ++i) nextrecord();
  ASSERT_EQ(msgcode(), "      ");
  EXPECT_EQ(r.block, 1);
  // Record 170 starts at 169 * 6 = 1014 and ends at 1020, so the next one would not fit in this
  // block.
  EXPECT_EQ(r.offset, 1014);
  nextrecord();
  EXPECT_EQ(r.block, 2);
  EXPECT_EQ(r.offset, 0);
  EXPECT_EQ(r.position, 2048);
  // Both values are read with the high byte first: bytes 1, 2 give 0x0102 and the next four give
  // 0x03040506.
  EXPECT_EQ(r.value16, 0x0102);
  EXPECT_EQ(r.value32, 0x03040506);
  // Skipping lands on the same record.
  beginrecords(fc, 6, 1024);
  // Skipping n records ends on record n, just as n calls of nextrecord() do.
  skiprecords(171);
  EXPECT_EQ(r.block, 2);
  EXPECT_EQ(r.offset, 0);
  EXPECT_EQ(r.value16, 0x0102);
  beginrecords(fc, 6, 1024);
  skiprecords(170);
  EXPECT_EQ(r.block, 1);
  EXPECT_EQ(r.offset, 1014);
  beginrecords(fc, 6, 1024);
  // 341 records are two full blocks of 170 plus one, which is the first record of block 3.
  skiprecords(171 + 170);
  EXPECT_EQ(r.block, 3);
  EXPECT_EQ(r.offset, 0);
}

TEST_F(BlockStoreTest, RecordLengths) {
  uint8_t fc = getfilecode(kFileBlockWrite, kWsFileWrite, path("len.ws").c_str(), "");
  int16_t p = getblock(fc, 1);
  struct Case {
    bool ws;
    // The byte after the code matters for some codes: 169 followed by 5 gives 5 + 2 = 7, and 213
    // followed by 40 gives 40 in a workspace.
    uint8_t code, next;
    int length;
  };
  const Case cases[] = {
      {false, 0, 0, 1},     {false, 129, 0, 1},   {false, 130, 0, 2},    {false, 135, 0, 3},
      {false, 150, 0, 5},   {false, 160, 0, 5},   {false, 161, 0, 7},    {false, 169, 5, 7},
      {false, 175, 4, 6},   {false, 175, 130, 4}, {false, 221, 9, 2},    {false, 226, 0, 0},
      {true, 0, 0, 0},      {true, 245, 0, 0},    {true, 208, 0, 3},     {true, 211, 0, 5},
      {true, 212, 0, 17},   {true, 213, 40, 40},  {true, 218, 0, 78},    {true, 219, 0, 34},
      {true, 228, 0, 21},   {true, 230, 0, 1},    {true, 243, 0, 9},     {true, 246, 0, 13},
      {true, 247, 0, 73},   {true, 251, 0, 25},   {true, 253, 0, 26},    {true, 210, 0, 2},
      {true, 234, 0, 2},
  };
  for (const Case& c : cases) {
    pagedata(p)[9] = c.code;
    pagedata(p)[10] = c.next;
    // The position argument counts from 1, so 10 names the byte at index 9.
    EXPECT_EQ(recordlength(c.ws, p, 10), c.length) << c.ws << " " << int(c.code);
  }
  pagedata(p)[1023] = 169;  // at the last byte the next byte reads as 0
  // Index 1023 is position 1024, the end of the page. With the following byte taken as 0, code 169
  // gives 0 + 2.
  EXPECT_EQ(recordlength(false, p, 1024), 2);
}

TEST_F(BlockStoreTest, WriteFilesCannotBeEvictedFromSlots) {
  std::vector<uint8_t> codes;
  for (int i = 1; i <= kIoSlots; ++i) {
    uint8_t fc = getfilecode(kFileBlockWrite, kWsFileWrite, path("w" + std::to_string(i)).c_str(), "");
    // getfilecode() does not open a file meant for writing; usefilecode() is what takes a slot for
    // it.
    usefilecode(fc);
    ASSERT_EQ(msgcode(), "      ");
  }
  uint8_t fc = getfilecode(kFileBlockWrite, kWsFileWrite, path("w17").c_str(), "");
  usefilecode(fc);
  // All slots belong to write files, none of which may be closed to make room, so the request
  // fails.
  EXPECT_EQ(msgcode(), "UFCOPN");
  // A read file, on the other hand, gives way to a newer one.
  clearmsg();
  resetstore();
  std::string rp = makeblocks("r.i", 1);
  uint8_t first = getfilecode(kFileBlockRead, kWsFileRead, rp.c_str(), "");
  // Starts at 2 because the read file already holds one slot; the write files fill the rest.
  for (int i = 2; i <= kIoSlots; ++i) {
    uint8_t w = getfilecode(kFileBlockWrite, kWsFileWrite, path("x" + std::to_string(i)).c_str(), "");
    usefilecode(w);
  }
  ASSERT_EQ(msgcode(), "      ");
  std::string rp2 = makeblocks("r2.i", 1);
  uint8_t second = getfilecode(kFileBlockRead, kWsFileRead, rp2.c_str(), "");
  ASSERT_NE(second, 0);
  EXPECT_EQ(filecodeentry(first)->slot, 0);
  EXPECT_NE(filecodeentry(second)->slot, 0);
  // The evicted file is opened again when it is needed, in its turn.
  int16_t pg = getblock(first, 1);
  ASSERT_EQ(msgcode(), "      ");
  EXPECT_EQ(pagedata(pg)[0], 1);
  // Reading block 1 of the first file needed a slot again, and the second read file was the one
  // that could give way.
  EXPECT_EQ(filecodeentry(second)->slot, 0);
}

TEST_F(BlockStoreTest, TextCommandFileReadStatementByStatement) {
  std::string p = path("two.cmd");
  // Covers three ways a statement ends or goes on: a semicolon splits a line, a trailing & joins
  // the next line, and a line end finishes the statement.
  std::ofstream(p, std::ios::binary) << "VERSION; VERSI&\r\nON\r\nversion\r\n";
  uint8_t fc = getfilecode(kFileNotOpen, kCmdFileRead, p.c_str(), "");
  ASSERT_NE(fc, 0);
  ASSERT_EQ(msgcode(), "      ");
  // The file was requested as not open, and its type was settled as text when it was opened.
  EXPECT_EQ(filecodeentry(fc)->type, kFileText);
  gwork->scanpos = 0;
  const char* expected[] = {"VERSION", " VERSION", "version"};
  for (const char* text : expected) {
    readcommand(fc);
    ASSERT_EQ(msgcode(), "      ") << text;
    // The blank after the semicolon is kept in the text, and the & with its line break leaves no
    // trace: " VERSI" and "ON" become " VERSION".
    EXPECT_EQ(cmdtext(), text);
    EXPECT_EQ(gwork->parsedcmd.cmdcode, VERB_VERSION);
  }
  // Counts lines of the file, not statements: the first line held one and a half statements, the
  // second finished the other.
  EXPECT_EQ(gwork->curlinenum, 3);
  readcommand(fc);
  EXPECT_EQ(msgcode(), "UIFEOF");
  // The file code that ran out is recorded beside the message code.
  EXPECT_EQ(gwork->failedfilecode, fc);
  clearmsg();
  releasefilecode(fc);
  EXPECT_EQ(filecodeentry(fc)->slot, 0);
  EXPECT_EQ(filecodeentry(fc)->name[0], '\0');
}

TEST_F(BlockStoreTest, UnnamedFileCodeIsRefused) {
  // Code 9 is in range but has no name, which is reported differently from 0, which is no file
  // code at all.
  usefilecode(9);
  EXPECT_EQ(msgcode(), "UIFMIS");
  clearmsg();
  usefilecode(0);
  EXPECT_EQ(msgcode(), "UIDVAL");
}

}  // namespace
