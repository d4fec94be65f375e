// The Vellum file library: compact values, texts, the file header and its
// segments, long records, the class table, record bodies, the geometry
// helpers and the document read, and damaged files.
#include "core/exchange/vellum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/windowhost.h"
#include "tests/core/exchange/vellumfixture.h"
#include "tests/core/scratchdir.h"

namespace {

// Paths come from fixed names in one scratch folder. Helpers such as written() and readerof()
// reuse the same name on each call, so finish with one file before asking the same helper for the
// next.
std::string tmp(const std::string& name) { return scratchdir("vellum") + "/" + name; }

// Five bytes are the longest form, a lead byte and the four bytes of the integer, as 2147483647
// shows below (70 7F FF FF FF). The encoder returns how many it used, and the rest of the buffer
// is cut off.
std::vector<uint8_t> longbytes(int32_t v) {
  uint8_t b[5];
  const int n = vtlEncodeLong(v, b);
  return std::vector<uint8_t>(b, b + n);
}
// Nine bytes cover the longest form, a lead byte followed by all eight bytes of the double. 1e300
// in the table below needs it.
std::vector<uint8_t> realbytes(double v) {
  uint8_t b[9];
  const int n = vtlEncodeDouble(v, b);
  return std::vector<uint8_t>(b, b + n);
}

// The data-segment bytes a writer produces (after the 64-byte header, up to
// the end marker FF FF).
std::vector<uint8_t> written(const std::function<void(io_buf*)>& body, int headerversion = 7) {
  const std::string path = tmp("body.vc");
  io_buf* io = nullptr;
  // kVtlUnchecked is passed and no document is given, so the body callback alone decides which
  // data bytes come out. Tests can therefore compare against exact byte lists.
  EXPECT_EQ(ioOpen(&io, path.c_str(), static_cast<int>(path.size()), kVtlWrite | kVtlUnchecked, headerversion,
                   false, nullptr),
            0);
  body(io);
  EXPECT_EQ(ioClose(io), 0);
  std::vector<uint8_t> all = filebytes(path);
  const uint32_t seg = (uint32_t(all[28]) << 24) | (uint32_t(all[29]) << 16) | (uint32_t(all[30]) << 8) | all[31];
  // Up to the first trailing segment: the end marker is the last two bytes.
  size_t end = all.size();
  // The header holds six big-endian segment offsets at bytes 12 to 35, and 0 means the segment is
  // absent. The smallest one that is set marks where the data ends. For example, with a lowest
  // offset of 67 the data segment is bytes 64 to 66, and taking off FF FF leaves the single byte
  // 64. With no segment the file size is used.
  for (int s = 12; s < 36; s += 4) {
    const uint32_t o = (uint32_t(all[s]) << 24) | (uint32_t(all[s + 1]) << 16) | (uint32_t(all[s + 2]) << 8) | all[s + 3];
    if (o != 0 && o < end) end = o;
  }
  (void)seg;
  return std::vector<uint8_t>(all.begin() + 64, all.begin() + static_cast<long>(end) - 2);
}

// A file of the given data bytes (no segments) opened for reading.
io_buf* readerof(const std::vector<uint8_t>& data, uint8_t nibble = 1) {
  // The smallest header the checked open accepts: 00 AB CD, then E in the high half of byte 3 with
  // the unit nibble in the low half, version 7, and 64 in byte 11. The offsets at 12 to 35 stay 0,
  // so there are no segments. No end marker is added either, so reading past the given data meets
  // the end of the file. The caller releases the returned reader.
  std::vector<uint8_t> file(64, 0);
  file[1] = 0xAB;
  file[2] = 0xCD;
  file[3] = static_cast<uint8_t>(0xE0 | nibble);
  file[7] = 7;
  file[11] = 64;
  file.insert(file.end(), data.begin(), data.end());
  const std::string path = tmp("reader.vc");
  putfilebytes(path, file);
  io_buf* io = nullptr;
  EXPECT_EQ(ioOpen(&io, path.c_str(), static_cast<int>(path.size()), kVtlRead, 0, false, nullptr), 0);
  return io;
}

TEST(VellumValues, CompactIntegersAndReals) {
  // Small values take one byte in two's complement: 63 is 3F and -64 is C0. One step beyond, lead
  // nibble 4 or B carries 12 bits: 1000 is 0x3E8, hence 43 E8, and -1000 is 0xC18 in 12 bits,
  // hence BC 18. 4096 no longer fits 12 bits and moves on to lead byte 50 with two bytes after it.
  // The pairs 63/64 and -64/-65 sit on either side of a change of form.
  const struct {
    int32_t v;
    std::vector<uint8_t> bytes;
  } ints[] = {{63, {0x3F}},          {64, {0x40, 0x40}}, {-64, {0xC0}}, {-65, {0xBF, 0xBF}},
              {1000, {0x43, 0xE8}},  {-1000, {0xBC, 0x18}}, {4096, {0x50, 0x10, 0x00}}, {-1, {0xFF}},
              {2147483647, {0x70, 0x7F, 0xFF, 0xFF, 0xFF}}, {INT32_MIN, {0x8F, 0x80, 0x00, 0x00, 0x00}}};
  for (const auto& c : ints) {
    EXPECT_EQ(longbytes(c.v), c.bytes) << c.v;
    size_t used = 0;
    EXPECT_EQ(vtlDecodeLong(c.bytes.data(), c.bytes.size(), &used), c.v);
    // The decoder must also report how many bytes it took, since values follow one another with no
    // separator.
    EXPECT_EQ(used, c.bytes.size());
  }
  // Short fractions give short codes, while 0.1 needs eight bytes. 1e300 falls back to lead byte
  // 80 and the raw big-endian double, 7E 37 E4 3C 88 00 75 9C. Zero and minus zero have codes of
  // their own, 00 and 08.
  const struct {
    double v;
    std::vector<uint8_t> bytes;
  } reals[] = {{0.0, {0x00}},
               {-0.0, {0x08}},
               {1.0, {0x01}},
               {0.25, {0x05}},
               {1.5, {0x17, 0x80}},
               {-0.75, {0x96, 0x80}},
               {72.0, {0x1D, 0x20}},
               {1000.0, {0x28, 0x8F, 0x40}},
               {0.1, {0x77, 0xB9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9A}},
               {25.4, {0x78, 0x39, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66}},
               {1e300, {0x80, 0x7E, 0x37, 0xE4, 0x3C, 0x88, 0x00, 0x75, 0x9C}}};
  for (const auto& c : reals) {
    EXPECT_EQ(realbytes(c.v), c.bytes) << c.v;
    const double back = vtlDecodeDouble(c.bytes.data(), c.bytes.size(), nullptr);
    // Compared as bytes because 0.0 == -0.0 is true for doubles, so a lost sign of zero would go
    // unnoticed with a plain comparison.
    EXPECT_EQ(std::memcmp(&back, &c.v, 8), 0) << c.v;
  }
  // Every 32-bit integer and every finite double survives bit for bit.
  std::mt19937_64 rng(154);
  // The generator has a fixed seed, so a failure comes back with the same values on the next run.
  for (int i = 0; i < 200000; ++i) {
    const uint64_t bits = rng();
    // The shift runs from 0 to 32 and slides a 32-bit window over the random word: 0 takes the low
    // half, 32 the high half. It stays well under 64, where a shift would be undefined.
    const auto v = static_cast<int32_t>(static_cast<uint32_t>(bits >> (i % 33)));
    const std::vector<uint8_t> b = longbytes(v);
    ASSERT_EQ(vtlDecodeLong(b.data(), b.size(), nullptr), v);
    double d;
    uint64_t dbits = bits;
    // The mask keeps the top 20 bits: the sign, the 11 exponent bits and 8 fraction bits. Random
    // fractions are nearly always full length, so without the mask the shorter codes would hardly
    // be met.
    if (i % 3 == 0) dbits &= 0xFFFFF00000000000ull;  // short fractions
    std::memcpy(&d, &dbits, 8);
    // An exponent of all ones is an infinity or a NaN. Those are outside the promise and are
    // skipped after the integer half of the round has been checked.
    if (!std::isfinite(d)) continue;
    const std::vector<uint8_t> r = realbytes(d);
    const double back = vtlDecodeDouble(r.data(), r.size(), nullptr);
    ASSERT_EQ(std::memcmp(&back, &d, 8), 0) << std::hex << dbits;
  }
}

TEST(VellumValues, TextsAndDescriptorLetters) {
  char* null = nullptr;
  char empty[] = "";
  char* emptyp = empty;
  char degree[] = "90\xB0";
  char* degreep = degree;
  // A text is passed as the address of its pointer, in writing as in reading. In the S form the
  // first byte is the length plus one, which leaves 0 free to mean null: null gives 00 and the
  // empty text gives 01.
  EXPECT_EQ(written([&](io_buf* io) { vtlFormat(io, "S", &null); }), (std::vector<uint8_t>{0x00}));
  EXPECT_EQ(written([&](io_buf* io) { vtlFormat(io, "S", &emptyp); }), (std::vector<uint8_t>{0x01}));
  // T writes the coded length itself, without the plus one. The degree sign B0 turns into the pair
  // FF 02, so three characters become four bytes and the length is 04.
  EXPECT_EQ(written([&](io_buf* io) { vtlFormat(io, "T", &degreep); }),
            (std::vector<uint8_t>{0x04, '9', '0', 0xFF, 0x02}));

  vtlPool pool;
  vtlPoolInit(&pool);
  // The texts read below are not freed one by one. The test relies on its own pool being current
  // while reading, then puts the old pool back before freeing its own.
  vtlPool* old = vtlSetCurrentPool(&pool);
  {
    // S: 00 null, 01 empty; T: 00 empty; FF 07 is 'H', FF 00 and FF 1A A5.
    io_buf* io = readerof({0x00, 0x01, 0x00, 0x06, 0xFF, 0x07, 0xFF, 0x00, 0xFF, 0x1A});
    char* a = nullptr;
    char* b = nullptr;
    char* c = nullptr;
    char* d = nullptr;
    EXPECT_GE(vtlFormat(io, "SST T", &a, &b, &c, &d), 0);
    EXPECT_EQ(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b, "");
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c, "");
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d, "H\xA5\xA5");
    ioFree(io);
  }
  {
    // C keeps what the buffer holds, consumes the rest; a space resets a
    // repeat count.
    io_buf* io = readerof({0x0A, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 0x05, 0x06, 0x07});
    char buf[8] = "zzzzzzz";
    // On input len is the room in the buffer, on return the number of characters stored. Four of
    // the ten are kept and no terminator is added, so buf[4] still holds its 'z'.
    int16_t len = 4;
    int16_t s[2] = {0, 0};
    EXPECT_GE(vtlFormat(io, "C", &len, buf), 0);
    EXPECT_EQ(len, 4);
    EXPECT_EQ(std::string(buf, 5), "abcdz");
    // The space drops the 2, so one value is read and s[1] keeps its 0. Reading 05 here also
    // proves that all ten characters were consumed, including the six that did not fit.
    EXPECT_GE(vtlFormat(io, "2 s", s), 0);
    EXPECT_EQ(s[0], 5);
    EXPECT_EQ(s[1], 0);
    EXPECT_GE(vtlFormat(io, "s", &s[1]), 0);
    EXPECT_EQ(s[1], 6);
    // A read past the end makes the descriptor fail.
    int32_t x[3];
    // One byte, 07, is left for three integers. The first is read, the second finds the end, and
    // the whole call reports -1.
    EXPECT_EQ(vtlFormat(io, "3i", x), -1);
    ioFree(io);
  }
  vtlSetCurrentPool(old);
  vtlFreePool(&pool);
}

TEST(VellumValues, PoolArraysCountsAndDiagnostics) {
  vtlPool pool;
  vtlPoolInit(&pool);
  vtlPool* old = vtlSetCurrentPool(&pool);
  int32_t* a = nullptr;
  int cap = 0;
  // vtlResize takes the addresses of the pointer and of its capacity and updates both, so the
  // caller must not keep an older copy of the pointer.
  vtlResize(reinterpret_cast<void**>(&a), &cap, 3, sizeof *a);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(cap, 3);
  // a[1] is left unset on purpose: the check after growing expects 0 there, so the first
  // allocation has to come zeroed too.
  a[0] = 7;
  a[2] = 9;
  // Growing keeps the elements and zeroes the new ones; shrinking keeps
  // those that fit; one block stays in the pool throughout.
  vtlResize(reinterpret_cast<void**>(&a), &cap, 5, sizeof *a);
  EXPECT_EQ(std::vector<int32_t>(a, a + 5), (std::vector<int32_t>{7, 0, 9, 0, 0}));
  EXPECT_EQ(vtlPoolBlocks(&pool), 1);
  vtlResize(reinterpret_cast<void**>(&a), &cap, 1, sizeof *a);
  EXPECT_EQ(cap, 1);
  EXPECT_EQ(a[0], 7);
  // Capacity 0 gives the block back to the pool and sets the pointer to null, so the block count
  // falls from 1 to 0.
  vtlResize(reinterpret_cast<void**>(&a), &cap, 0, sizeof *a);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(cap, 0);
  EXPECT_EQ(vtlPoolBlocks(&pool), 0);
  {
    // A compact integer cut short by the end of the file, and a seek past
    // it, leave their diagnostics.
    io_buf* io = readerof({0x50, 0x10});
    // Empties the last diagnostic first, so the text checked next must have come from getlong and
    // not from an earlier test.
    vtlDebug("%s", "");
    getlong(io);
    EXPECT_STREQ(vtlLastDebug(), "bad get in getlong");
    // The file is 64 + 2 = 66 bytes long, so position 100 lies past its end. The seek reports
    // false and leaves a message, of which the check below compares the beginning.
    EXPECT_FALSE(vtlSeek(io, 100));
    EXPECT_EQ(std::string(vtlLastDebug()).rfind("bad seek [", 0), 0u);
    ioFree(io);
  }
  {
    // Writing, a descriptor counts the bytes it produced; none while output
    // is disabled.
    const std::string path = tmp("count.vc");
    io_buf* io = nullptr;
    ASSERT_EQ(ioOpen(&io, path.c_str(), static_cast<int>(path.size()), kVtlWrite, 3, false, nullptr), 0);
    int32_t v[2] = {1, 1000};
    double r = 0.1;
    // The total follows from the compact forms: 1 takes one byte, 1000 takes two (43 E8) and 0.1
    // takes eight, so 11 bytes.
    EXPECT_EQ(vtlFormat(io, "2i d", v, &r), 1 + 2 + 8);
    io->output = false;
    EXPECT_EQ(vtlFormat(io, "2i", v), 0);
    io->output = true;
    EXPECT_EQ(ioClose(io), 0);
  }
  vtlSetCurrentPool(old);
  vtlFreePool(&pool);
}

TEST(VellumFile, HeaderChecks) {
  // The smallest file that passes: a 64-byte header with version 0, no segment offsets, and the
  // end marker FF FF straight after it, 66 bytes in all. Each case below changes a copy, mostly by
  // a single byte.
  std::vector<uint8_t> h(64, 0);
  h[1] = 0xAB;
  h[2] = 0xCD;
  h[3] = 0xE1;
  h[11] = 64;
  h.push_back(0xFF);
  h.push_back(0xFF);
  // Writes the bytes, opens them and returns the status. A reader is closed only if one was made,
  // since the cases that fail may leave io null. The optional document receives what the header
  // says about units.
  auto open = [&](const std::vector<uint8_t>& bytes, int flags, vtlDocument* doc = nullptr) {
    const std::string path = tmp("hdr.vc");
    putfilebytes(path, bytes);
    io_buf* io = nullptr;
    const int st = ioOpen(&io, path.c_str(), static_cast<int>(path.size()), flags, 0, false, doc);
    if (io != nullptr) ioClose(io);
    return st;
  };
  vtlDocument doc{};
  EXPECT_EQ(open(h, kVtlRead, &doc), 0);
  // The low half of byte 3 is the unit: 1 gives metric, 0 does not. doc is used for both opens, so
  // the second one must really reset the flag.
  EXPECT_TRUE(doc.metric);
  std::vector<uint8_t> b = h;
  b[3] = 0xE0;
  EXPECT_EQ(open(b, kVtlRead, &doc), 0);
  EXPECT_FALSE(doc.metric);
  // F0 breaks the E that the high half of byte 3 must hold. The checked open refuses it, while
  // kVtlUnchecked lets the same bytes through.
  b[3] = 0xF0;
  EXPECT_EQ(open(b, kVtlRead), kVtlBadMagic);
  EXPECT_EQ(open(b, kVtlRead | kVtlUnchecked), 0);
  b = h;
  // Version 7 is accepted elsewhere in these tests, so 8 is the first version refused.
  b[7] = 8;
  EXPECT_EQ(open(b, kVtlRead), kVtlBadVersion);
  b = h;
  // Byte 35 is the low byte of the last offset, at bytes 32 to 35. The file has 66 bytes: an
  // offset of 66 points exactly at the end and is allowed, 67 points beyond it and means the file
  // was cut short.
  b[35] = static_cast<uint8_t>(h.size());  // named frames exactly at the end
  EXPECT_EQ(open(b, kVtlRead), 0);
  b[35] = static_cast<uint8_t>(h.size() + 1);
  vtlClearAlerts();
  EXPECT_EQ(open(b, kVtlRead), kVtlTruncated);
  EXPECT_NE(vtlAlertLog().find("File appears to have been truncated"), std::string::npos);
  // Forty bytes cannot hold the 64-byte header, which has a status of its own. Asking for reading
  // and writing together is refused as a bad argument.
  EXPECT_EQ(open(std::vector<uint8_t>(h.begin(), h.begin() + 40), kVtlRead), kVtlNoHeader);
  EXPECT_EQ(open(h, kVtlRead | kVtlWrite), kVtlBadArg);
}

// A pipe at the name (standing for a device too, which a test cannot make)
// is refused before anything is written, in both write modes: the pipe
// stays a pipe and no neighbouring file is left behind.
TEST(VellumFile, TargetThatIsNoFileIsRefusedUntouched) {
  // The folder is for this test alone, because the listing at the end expects to find nothing but
  // the pipe in it.
  const std::string folder = tmp("nofile");
  ::mkdir(folder.c_str(), 0700);
  const std::string pipe = folder + "/P.vc";
  ::unlink(pipe.c_str());
  // mkfifo fails on a name that exists, so a pipe left by an interrupted run is removed just
  // before.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (int flags : {kVtlWrite, kVtlWrite | kVtlUnchecked}) {
    io_buf* io = nullptr;
    // The refusal has to come before the name is opened for writing: a plain open of a pipe for
    // writing waits until someone reads from it, and the test would hang here.
    EXPECT_EQ(ioOpen(&io, pipe.c_str(), static_cast<int>(pipe.size()), flags, 1, false, nullptr), kVtlCantOpen)
        << flags;
    EXPECT_EQ(io, nullptr);
    // With the sixth argument true the same refusal is thrown as vtlFailure instead of being
    // returned as a status.
    EXPECT_THROW(ioOpen(&io, pipe.c_str(), static_cast<int>(pipe.size()), flags, 1, true, nullptr), vtlFailure);
  }
  struct stat sb {};
  // lstat looks at the name itself and does not follow a link, so a pipe replaced by a link would
  // be noticed.
  ASSERT_EQ(::lstat(pipe.c_str(), &sb), 0);
  EXPECT_TRUE(S_ISFIFO(sb.st_mode));
  DIR* d = ::opendir(folder.c_str());
  ASSERT_NE(d, nullptr);
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d))
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  ::closedir(d);
  // Writing through a temporary file beside the target would show up here as a second name.
  EXPECT_EQ(names, std::vector<std::string>{"P.vc"});
  ::unlink(pipe.c_str());
}

TEST(VellumFile, LongRecordRaisesVersion) {
  const std::string path = tmp("long.vc");
  io_buf* io = nullptr;
  // The file starts at header version 1 so that the long record has something to raise.
  ASSERT_EQ(ioOpen(&io, path.c_str(), static_cast<int>(path.size()), kVtlWrite, 1, false, nullptr), 0);
  vtlClearAlerts();
  vtlBeginRecord(io, 3);
  // 40000 bytes are more than a record of version 1.0 may hold. Closing the record then moves the
  // open file to version 2 and logs an alert, and the byte already in the header has to follow, as
  // f[7] shows.
  std::vector<uint8_t> big(40000, 0x11);
  putbytes(io, big.data(), big.size());
  vtlEndRecord(io, true);
  EXPECT_EQ(io->headerversion, 2);
  ASSERT_EQ(ioClose(io), 0);
  EXPECT_NE(vtlAlertLog().find("too big for version 1.0 format"), std::string::npos);
  const std::vector<uint8_t> f = filebytes(path);
  EXPECT_EQ(f[7], 2);
  // The record's header: class 3, then number 1 OR 0x100000 (60 10 00 01).
  EXPECT_EQ(std::vector<uint8_t>(f.begin() + 64, f.begin() + 69),
            (std::vector<uint8_t>{0x03, 0x60, 0x10, 0x00, 0x01}));
  // Read back: the long-record table gives the true length.
  ASSERT_EQ(ioOpen(&io, path.c_str(), static_cast<int>(path.size()), kVtlRead | kVtlUnchecked, 0, false, nullptr), 0);
  // The table is counted from number 0, so one long record with number 1 gives a count of 2. Bit
  // 0x100000 marks the length field as a number in this table: 0x100001 asks for entry 1, which
  // holds 40000.
  EXPECT_EQ(io->longcount, 2);
  EXPECT_EQ(vtlRecordLength(io, 0x100001u), 40000u);
  ioClose(io);
}

TEST(VellumClasses, FormatVersionAndNames) {
  const struct {
    std::vector<std::pair<const char*, int>> classes;
    int format;
  } cases[] = {{{{"line", 3}, {"arc", 4}}, 270},
               {{{"file", 6}}, 101},
               {{}, 100},
               {{{"line", 1}}, 999},
               {{{"spline", 9}, {"Line", 4}}, 100}};
  for (const auto& c : cases) {
    // No file is opened. A zeroed io_buf in read mode has its class table filled by hand, as if
    // the names and versions had been read from a file.
    io_buf io{};
    io.mode = 'r';
    for (const auto& k : c.classes) {
      // An unknown name, such as "Line" with its capital, has type 0 and still gets an entry. The
      // last case counts on that: its classes leave the result at 100, the same as an empty table.
      const int i = vtlClassIndex(&io, vtlTypeByName(k.first));
      io.classes[i].version = static_cast<int16_t>(k.second);
      std::snprintf(io.classes[i].name, sizeof io.classes[i].name, "%s", k.first);
    }
    EXPECT_EQ(vtlDeriveFormatVersion(&io), c.format);
    vtlClassSegment(&io, 4);
  }
  // Both spellings lead to the same type. The match is sensitive to case, and 0 stands for an
  // unknown name.
  EXPECT_EQ(vtlTypeByName("ballon"), 27);
  EXPECT_EQ(vtlTypeByName("balloon"), 27);
  EXPECT_EQ(vtlTypeByName("Line"), 0);
  EXPECT_EQ(vtlTypeByName("nurbsurf"), 44);
}

// Writes the objects with a class table whose versions are given, then
// reads them back (with the bytes of the first record's body).
struct roundtrip {
  // This drawing supplies the document for writing and reading, so it must live as long as the
  // objects in back are used. An entry of back is null when its record's body could not be read.
  vellumdrawing d;
  std::vector<vtlObj*> back;
  std::vector<uint8_t> body;
  roundtrip(const std::vector<vtlObj*>& objs, const std::vector<std::pair<int, int>>& versions,
            int headerversion = 7, const std::function<void(std::vector<uint8_t>&)>& patch = nullptr) {
    const std::string path = tmp("objs.vc");
    io_buf* io = nullptr;
    EXPECT_EQ(ioOpen(&io, path.c_str(), static_cast<int>(path.size()), kVtlWrite, headerversion, false, d.doc), 0);
    // Versions are set before the first object is written. Classes that are not listed keep the
    // version the writer gives them.
    for (const auto& v : versions) {
      const int ci = vtlClassIndex(io, v.first);
      io->classes[ci].version = static_cast<int16_t>(v.second);
    }
    for (vtlObj* o : objs) vtlWriteObject(io, o);
    EXPECT_EQ(ioClose(io), 0);
    std::vector<uint8_t> f = filebytes(path);
    // The patch changes the finished file between writing and reading, which makes states possible
    // that the writer refuses to produce.
    if (patch) {
      patch(f);
      putfilebytes(path, f);
    }
    EXPECT_GE(f.size(), 70u);
    if (f.size() < 70) return;
    // The first record starts at 64 with its class id, then its length at 65, then the body. This
    // holds while both fit in one byte, that is, are at most 63. Look at body only for small first
    // records.
    body.assign(f.begin() + 66, f.begin() + 66 + f[65]);
    EXPECT_EQ(ioOpen(&io, path.c_str(), static_cast<int>(path.size()), kVtlRead, 0, false, d.doc), 0);
    for (size_t i = 0; i < objs.size(); ++i) {
      int end = 0;
      back.push_back(vtlReadObject(io, &end));
    }
    int end = 0;
    // One more read than there are objects must meet the end marker and give -1. It also proves
    // that a failed body was skipped to its end, since otherwise the reader would stand in the
    // middle of a record.
    vtlReadObject(io, &end);
    EXPECT_EQ(end, -1);
    ioClose(io);
  }
};

TEST(VellumRecords, LineAndArcForms) {
  // Styles 3 and 4 lie on either side of the limit above which the style bytes are stored.
  for (int style : {3, 4}) {
    vellumdrawing d;
    vtlLine* l = d.line(nullptr, 0, 0, 10, 0);
    l->style = static_cast<int16_t>(style);
    l->stylebytes[0] = 5;
    roundtrip r({l}, {{VT_LINE, 1}, {VT_GOBJECT, 1}});
    // Header "ssbbL" (5 bytes), two points (6 reals), style bytes only above 3.
    const size_t points = realbytes(0).size() * 5 + realbytes(10).size();
    EXPECT_EQ(r.body.size(), 5 + points + (style > 3 ? 2 : 0)) << style;
    ASSERT_NE(r.back[0], nullptr);
    EXPECT_EQ(static_cast<vtlLine*>(r.back[0])->p2[0], 10.0);
    EXPECT_EQ(static_cast<vtlLine*>(r.back[0])->stylebytes[0], style > 3 ? 5 : 0);
  }
  vellumdrawing d;
  vtlArc* a = d.arc(nullptr, 0, 0, 2, 0, 360);
  // Start and end are equal and closed is 0, which could mean an empty arc or a full circle.
  // Reading settles it as a circle: closed becomes 1 and the sweep is 360, not 0.
  std::memcpy(a->end, a->start, sizeof a->end);
  a->closed = 0;
  vtlArc* bad = d.arc(nullptr, 0, 0, 2, 0, 90);
  roundtrip r({a}, {{VT_ARC, 3}});
  ASSERT_NE(r.back[0], nullptr);
  EXPECT_EQ(static_cast<vtlArc*>(r.back[0])->closed, 1);
  EXPECT_EQ(vtlArcSweep(static_cast<vtlArc*>(r.back[0])), 360.0);
  vtlClearAlerts();
  // A class version 0 cannot be written: the file's class table is patched.
  roundtrip z({bad}, {{VT_ARC, 3}}, 7, [](std::vector<uint8_t>& f) {
    // A class table entry is the name's length, the name, then the version, so 03 'a' 'r' 'c' 03
    // is looked for and its last byte set to 0. The search starts behind the header.
    for (size_t i = 64; i + 4 < f.size(); ++i)
      if (f[i] == 3 && std::memcmp(&f[i + 1], "arc", 3) == 0 && f[i + 4] == 3) f[i + 4] = 0;
  });
  EXPECT_EQ(z.back[0], nullptr);
  EXPECT_NE(vtlAlertLog().find("Error reading object of type arc"), std::string::npos);
}

// Only the first ten failed bodies warn; clearing the alerts starts the
// count again, so a later read in the same process still warns.
TEST(VellumRecords, FailedBodiesWarnAgainAfterAClear) {
  // Each call writes one arc, patches its class version to 0 and reads it back, so one call makes
  // exactly one failed body.
  auto failedread = [] {
    vellumdrawing d;
    vtlArc* bad = d.arc(nullptr, 0, 0, 2, 0, 90);
    roundtrip z({bad}, {{VT_ARC, 3}}, 7, [](std::vector<uint8_t>& f) {
      for (size_t i = 64; i + 4 < f.size(); ++i)
        if (f[i] == 3 && std::memcmp(&f[i + 1], "arc", 3) == 0 && f[i + 4] == 3) f[i + 4] = 0;
    });
    EXPECT_EQ(z.back[0], nullptr);
  };
  // Counts how often the warning occurs in the log. The search moves on by one character after
  // each hit, so no occurrence is counted twice.
  auto warnings = [] {
    size_t n = 0;
    const std::string& log = vtlAlertLog();
    for (size_t at = log.find("Error reading object"); at != std::string::npos;
         at = log.find("Error reading object", at + 1))
      ++n;
    return n;
  };
  vtlClearAlerts();
  // Twelve failures against a limit of ten: the last two must be silent. The count lives in the
  // process and not in a file, as each failure here comes from a file of its own.
  for (int k = 0; k < 12; ++k) failedread();
  EXPECT_EQ(warnings(), 10u);
  vtlClearAlerts();
  failedread();
  EXPECT_EQ(warnings(), 1u);
  // Leaves the count at zero, so later tests can still see their warnings.
  vtlClearAlerts();
}

// Releasing one object frees what it owns (texts, its text object with the
// runs, a style's data) and leaves the styles it shares through references.
TEST(VellumRecords, ReleasingOneObject) {
  vtlPool pool;
  vtlPoolInit(&pool);
  vtlPool* old = vtlSetCurrentPool(&pool);
  auto* font = static_cast<vtlStyle*>(vtlNewObject(VT_STYLE));
  font->kind = 17;
  font->name = vtlStrDup(nullptr, "Arial", 5);
  // The baseline is the blocks of the style and its name. Once an object that refers to the style
  // has been released, the pool must be back at exactly this number: more means a leak, fewer
  // means the shared style was freed too.
  const int shared = vtlPoolBlocks(&pool);

  auto* d = static_cast<vtlDim*>(vtlNewObject(VT_LDIMEN));
  d->text = vtlStrDup(nullptr, "12", 2);
  d->prefix = vtlStrDup(nullptr, "R", 1);
  d->suffix = vtlStrDup(nullptr, "mm", 2);
  auto* t = static_cast<vtlText*>(vtlNewObject(VT_TEXTED));
  // Each run owns its text and its two arrays, but fonts[0] merely points to the shared style.
  // Releasing must free the array without following the pointer in it. Two runs make sure the
  // whole chain is walked.
  for (int i = 0; i < 2; ++i) {
    auto* run = static_cast<vtlTextRun*>(vtlAlloc(sizeof(vtlTextRun)));
    run->text = vtlStrDup(nullptr, "run", 3);
    run->formats = 1;
    run->fonts = static_cast<vtlObj**>(vtlAlloc(sizeof(vtlObj*)));
    run->fontpos = static_cast<int32_t*>(vtlAlloc(sizeof(int32_t)));
    run->fonts[0] = font;
    run->next = t->runs;
    t->runs = run;
  }
  t->base = font;
  d->textobj = t;
  ASSERT_EQ(vtlPropSetLinetype(&d->props, "102"), 0);
  vtlFreeObject(d);
  EXPECT_EQ(vtlPoolBlocks(&pool), shared);
  // The name is read once more because the block count alone would not show that the style's
  // contents are still intact.
  EXPECT_STREQ(font->name, "Arial");

  auto* hatch = static_cast<vtlStyle*>(vtlNewObject(VT_STYLE));
  hatch->kind = 20;
  hatch->data = static_cast<char*>(vtlAlloc(8));
  hatch->familydata = static_cast<float*>(vtlAlloc(sizeof(float) * 19));
  vtlFreeObject(hatch);
  EXPECT_EQ(vtlPoolBlocks(&pool), shared);
  vtlFreeObject(nullptr);
  vtlSetCurrentPool(old);
  vtlFreePool(&pool);
}

TEST(VellumRecords, GroupsSplinesAndProperties) {
  vellumdrawing d;
  // A clump with a line and a nested path of three lines. The path is not kept as a member when
  // read back: its lines take its place, so 1 + 3 = 4 members are expected.
  auto* clump = static_cast<vtlGroup*>(vtlNewObject(VT_CLUMP));
  vellumdrawing::append(&clump->members, d.line(nullptr, 0, 0, 1, 1));
  auto* path = static_cast<vtlGroup*>(vtlNewObject(VT_PATH));
  for (int i = 0; i < 3; ++i) vellumdrawing::append(&path->members, d.line(nullptr, i, 0, i + 1, 0));
  vellumdrawing::append(&clump->members, path);
  clump->xf[3] = 7.0;
  auto* sp = static_cast<vtlSpline*>(vtlNewObject(VT_SPLINE));
  sp->order = 4;
  sp->dim = 3;
  sp->count = sp->cap = 7;
  sp->flags = 2;
  // A control point takes four doubles, the last one set to 1 here, so seven points need 28. The
  // knots number count plus order, 7 + 4 = 11.
  sp->points = static_cast<double*>(vtlAlloc(sizeof(double) * 28));
  sp->knots = static_cast<double*>(vtlAlloc(sizeof(double) * 11));
  for (int i = 0; i < 7; ++i) {
    // The first coordinate is the point's own index, so checks further down can tell which control
    // point they have reached.
    sp->points[i * 4] = i;
    sp->points[i * 4 + 3] = 1;
  }
  ASSERT_EQ(vtlPropSetLinetype(&sp->props, "102"), 0);
  ASSERT_EQ(vtlPropSet(&sp->props, ".bridge", "!3;0.25"), 0);
  // The line type is set a second time after another property. The new value must replace 102 and
  // leave .bridge as it was.
  ASSERT_EQ(vtlPropSetLinetype(&sp->props, "1045"), 0);
  roundtrip r({clump, sp}, {});
  auto* g = static_cast<vtlGroup*>(r.back[0]);
  ASSERT_NE(g, nullptr);
  int members = 0;
  for (vtlObj* m = g->members; m != nullptr; m = m->next) ++members;
  EXPECT_EQ(members, 4);  // the path's three lines stand for it
  EXPECT_EQ(g->xf[3], 7.0);
  auto* s = static_cast<vtlSpline*>(r.back[1]);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->count, 7);
  EXPECT_EQ(s->points[6 * 4], 6.0);
  EXPECT_EQ(s->points[6 * 4 + 3], 1.0);
  EXPECT_EQ(vtlPropLinetype(s), 1045);
  char buf[32];
  ASSERT_NE(vtlPropGet(s->props, ".linetypeX", buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "1045");
  ASSERT_NE(vtlPropGet(s->props, ".bridge", buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "!3;0.25");
  // Seven control points of order 4 make (7 - 1) / 3 = 2 pieces, with the middle point in common.
  // The second piece therefore starts at point 3, whose first coordinate is 3.0.
  vtlObj* pieces = vtlSplineToBeziers(s);
  int n = 0;
  for (vtlObj* p = pieces; p != nullptr; p = p->next) ++n;
  EXPECT_EQ(n, 2);
  EXPECT_EQ(static_cast<vtlBezier*>(pieces->next)->p[0][0], 3.0);
  // With the flags at 0 the same spline is not converted and the result is null, so callers must
  // expect that.
  s->flags = 0;
  EXPECT_EQ(vtlSplineToBeziers(s), nullptr);
}

TEST(VellumRecords, Annotations) {
  vellumdrawing d;
  // An ldimen of version 2 with K = 3 stores no E; E read as zero with
  // K = 0 takes H.
  auto* l3 = static_cast<vtlDim*>(vtlNewObject(VT_LDIMEN));
  l3->kind = 3;
  l3->p[4][0] = 5;  // not written
  auto* l0 = static_cast<vtlDim*>(vtlNewObject(VT_LDIMEN));
  // l0 leaves p[4] and kind at zero, the combination for which the reader fills in (0, 1, 0, 0).
  // The 7 in p[1] shows that the fields around it keep their places.
  l0->p[1][0] = 7;
  auto* bal = static_cast<vtlBalloon*>(vtlNewObject(VT_BALLOON));
  // ext1, ext2 and margin are not set here. In version 2 the reader derives them: both extents
  // come back as the 10 in reals[1] and the margin as 2.0.
  bal->reals[1] = 10;
  bal->shape = 6;
  bal->content = d.line(nullptr, 0, 0, 1, 1);
  bal->content2 = d.line(nullptr, 0, 0, 2, 2);
  auto* dim = static_cast<vtlDim*>(vtlNewObject(VT_DIMEN));
  dim->style = 9;
  roundtrip r({l3, l0, bal, dim}, {{VT_LDIMEN, 2}, {VT_BALLOON, 2}, {VT_DIMEN, 1}});
  ASSERT_EQ(r.back.size(), 4u);
  ASSERT_NE(r.back[0], nullptr);
  EXPECT_EQ(static_cast<vtlDim*>(r.back[0])->p[4][0], 0.0);
  ASSERT_NE(r.back[1], nullptr);
  EXPECT_EQ(static_cast<vtlDim*>(r.back[1])->p[4][1], 1.0);  // H = (0, 1, 0, 0)
  EXPECT_EQ(static_cast<vtlDim*>(r.back[1])->p[1][0], 7.0);
  auto* b = static_cast<vtlBalloon*>(r.back[2]);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->ext1, 10.0);
  EXPECT_EQ(b->ext2, 10.0);
  EXPECT_EQ(b->margin, 2.0);
  ASSERT_NE(b->content2, nullptr);
  EXPECT_EQ(static_cast<vtlLine*>(b->content2)->p2[0], 2.0);
  ASSERT_NE(r.back[3], nullptr);
  EXPECT_EQ(r.back[3]->style, 9);
  // A radius dimension of class version 0 is dropped with the warning.
  vtlClearAlerts();
  auto* rd = static_cast<vtlDim*>(vtlNewObject(VT_RDIMEN));
  roundtrip z({rd}, {{VT_RDIMEN, 3}}, 7, [](std::vector<uint8_t>& f) {
    // The same patch as for the arc, with a longer name: one length byte and six letters put the
    // version at i + 7.
    for (size_t i = 64; i + 7 < f.size(); ++i)
      if (f[i] == 6 && std::memcmp(&f[i + 1], "rdimen", 6) == 0 && f[i + 7] == 3) f[i + 7] = 0;
  });
  EXPECT_EQ(z.back[0], nullptr);
  EXPECT_NE(vtlAlertLog().find("Error reading object of type rdimen"), std::string::npos);
}

TEST(VellumRecords, WallsAndPictures) {
  vellumdrawing d;
  std::vector<vtlObj*> objs;
  // Two walls with different side codes. Through the old form 0x10 comes back as -1 and 0x02 as 1,
  // so the value read is not the value written.
  for (int16_t side : {0x10, 0x02}) {
    auto* w = static_cast<vtlWall*>(vtlNewObject(VT_WALL));
    w->side = side;
    w->thickness = 3;
    vellumdrawing::append(&w->members, d.line(nullptr, 0, 0, 1, 0));
    objs.push_back(w);
  }
  auto* pic = static_cast<vtlPicture*>(vtlNewObject(VT_BITMAP));
  pic->count = 20000;
  pic->bytes = static_cast<uint8_t*>(vtlAlloc(20000));
  // Marks the last byte of the picture. Reading puts the 14-byte bitmap file header, which begins
  // with 'B' 'M', in front, so the mark moves from 19999 to 20013 and the count from 20000 to
  // 20014.
  pic->bytes[19999] = 7;
  objs.push_back(pic);
  auto* clone = static_cast<vtlClone*>(vtlNewObject(VT_CLONE));
  clone->name = d.text("part");
  clone->reals[5] = 2.5;
  objs.push_back(clone);
  // Header version 2: the old wall form with its side as one raw byte.
  roundtrip r(objs, {}, 2);
  ASSERT_EQ(r.back.size(), 4u);
  ASSERT_NE(r.back[0], nullptr);
  EXPECT_EQ(static_cast<vtlWall*>(r.back[0])->side, -1);
  EXPECT_EQ(static_cast<vtlWall*>(r.back[0])->thickness, 3.0);
  EXPECT_NE(static_cast<vtlWall*>(r.back[0])->members, nullptr);
  ASSERT_NE(r.back[1], nullptr);
  EXPECT_EQ(static_cast<vtlWall*>(r.back[1])->side, 1);
  auto* back = static_cast<vtlPicture*>(r.back[2]);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->count, 20014);  // a bitmap file header in front
  EXPECT_EQ(back->bytes[0], 'B');
  EXPECT_EQ(back->bytes[1], 'M');
  EXPECT_EQ(back->bytes[20013], 7);
  ASSERT_NE(r.back[3], nullptr);
  EXPECT_STREQ(static_cast<vtlClone*>(r.back[3])->name, "part");
  EXPECT_EQ(static_cast<vtlClone*>(r.back[3])->reals[5], 2.5);
}

TEST(VellumGeometry, JoiningAndAngles) {
  vellumdrawing d;
  vtlObj* list = nullptr;
  vellumdrawing::append(&list, d.line(nullptr, 0, 0, 10, 0));
  vellumdrawing::append(&list, d.line(nullptr, 10, 0, 10, 5));
  vtlLine* apart = d.line(nullptr, 10, 5, 20, 5);
  // The third line touches the second at (10, 5) but has another colour, so it must stay a
  // separate object behind the joined path.
  apart->color = 3;
  vellumdrawing::append(&list, apart);
  vtlJoinOutlines(&list);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->type, VT_PATH);
  int members = 0;
  for (vtlObj* m = static_cast<vtlGroup*>(list)->members; m != nullptr; m = m->next) ++members;
  EXPECT_EQ(members, 2);
  ASSERT_NE(list->next, nullptr);
  EXPECT_EQ(list->next->type, VT_LINE);

  vtlObj* two = nullptr;
  vellumdrawing::append(&two, d.line(nullptr, 0, 0, 10, 0));
  // This line ends where the first one starts. The outline runs (10, 0), (0, 0), (0, 5), so the
  // first line is turned round and its p1 becomes x = 10.
  vellumdrawing::append(&two, d.line(nullptr, 0, 5, 0, 0));
  vtlJoinOutlines(&two);
  ASSERT_EQ(two->type, VT_PATH);
  EXPECT_EQ(static_cast<vtlLine*>(static_cast<vtlGroup*>(two)->members)->p1[0], 10.0);

  // The tolerance is compared with the squared distance: 0.00005 squared is 2.5e-9, below 1e-8,
  // while 0.0002 squared is 4e-8, above it.
  const double a[4] = {0, 0, 0, 1}, b[4] = {0.00005, 0, 0, 1}, c[4] = {0.0002, 0, 0, 1};
  EXPECT_TRUE(vtlPointsMeet(a, b, 1e-8));
  EXPECT_FALSE(vtlPointsMeet(a, c, 1e-8));
  // Angles run from 0 to 360, so straight down is 270 and not -90. A NaN gives 0 instead of
  // spreading into later results.
  EXPECT_EQ(vtlAngleDeg(0, -1), 270.0);
  EXPECT_EQ(vtlAngleDeg(std::nan(""), 1), 0.0);
  vtlArc* q = d.arc(nullptr, 0, 0, 1, 0, 90);
  EXPECT_NEAR(vtlArcSweep(q), 90.0, 1e-9);
}

// A boundary of many thousand segments, listed out of order and half of
// them against their travel: all join into one outline in travel order.
TEST(VellumGeometry, JoiningLongBoundaries) {
  vellumdrawing d;
  constexpr int kSteps = 6000;
  std::vector<vtlObj*> segs;
  for (int i = 0; i < kSteps; ++i) {
    // A zigzag whose height alternates between 0 and 0.5, so that neighbours never lie on one
    // line. Every third segment, from i = 1 on, is given end to start.
    const double x0 = i, x1 = i + 1.0, y0 = (i % 2) * 0.5, y1 = ((i + 1) % 2) * 0.5;
    segs.push_back(i % 3 == 1 ? d.line(nullptr, x1, y1, x0, y0) : d.line(nullptr, x0, y0, x1, y1));
  }
  std::mt19937 rng(7);
  std::shuffle(segs.begin(), segs.end(), rng);
  // Touches the outline's first point at (0, 0), but its colour keeps it out. It stands at the
  // head of the list, so the joined path has to appear after it.
  vtlLine* apart = d.line(nullptr, 0, 0, -1, 0);
  apart->color = 2;
  vtlObj* list = apart;
  vtlObj** tail = &list->next;
  // Links the shuffled segments by hand and overwrites whatever next held. The null written after
  // the loop ends the list.
  for (vtlObj* o : segs) {
    *tail = o;
    tail = &o->next;
  }
  *tail = nullptr;
  vtlJoinOutlines(&list);
  ASSERT_EQ(list, apart);
  ASSERT_NE(list->next, nullptr);
  ASSERT_EQ(list->next->type, VT_PATH);
  EXPECT_EQ(list->next->next, nullptr);
  int members = 0;
  const vtlLine* prev = nullptr;
  for (vtlObj* m = static_cast<vtlGroup*>(list->next)->members; m != nullptr; m = m->next, ++members) {
    ASSERT_EQ(m->type, VT_LINE);
    const auto* l = static_cast<const vtlLine*>(m);
    if (prev != nullptr) {
      // Each line must start where the one before it ended, which also requires the reversed
      // segments to have been turned. Which end of the zigzag comes first is left open.
      ASSERT_TRUE(vtlPointsMeet(prev->p2, l->p1, 1e-8)) << members;
    }
    prev = l;
  }
  // A segment that was dropped or left over would show here, since the meeting points alone would
  // also hold for a shorter outline.
  EXPECT_EQ(members, kSteps);
}

TEST(VellumGeometry, VectorsAndMatrices) {
  double v[4] = {3, 0, 4, 0}, out[4] = {9, 9, 9, 9};
  EXPECT_EQ(vtlVecDiv(4, v, 0.0, out), -4);
  EXPECT_EQ(out[0], 9.0);  // untouched on a zero divisor
  // The length of (3, 0, 4) is 5, which gives 0.6 and 0.8.
  EXPECT_EQ(vtlVecNormalize(v, out), 0);
  EXPECT_DOUBLE_EQ(out[0], 0.6);
  EXPECT_DOUBLE_EQ(out[2], 0.8);
  const double zero[4] = {0, 0, 0, 0};
  // A vector of length zero reports -4 like the zero divisor, but here the output is set to zero
  // and does not keep its old content.
  EXPECT_EQ(vtlVecNormalize(zero, out), -4);
  EXPECT_EQ(vtlVecEqual(out, zero), 1);
  vtlSetVec(4, v, 1, 2, 3, 4);
  EXPECT_EQ(v[3], 4.0);
  EXPECT_EQ(vtlVecEqual(v, zero), 0);

  double m[16];
  for (int i = 0; i < 16; ++i) m[i] = i;
  // Input and output are the same array, so the result has to be built aside first. The expected
  // values are 8 + 24 + 48 = 80 and 3 + 14 + 33 + 60 = 110.
  vtlVecTimesMatrix(v, m, v);  // in place: row vector times rows
  EXPECT_EQ(v[0], 1 * 0 + 2 * 4 + 3 * 8 + 4 * 12);
  EXPECT_EQ(v[3], 1 * 3 + 2 * 7 + 3 * 11 + 4 * 15);
  vtlTranspose(m, m);
  EXPECT_EQ(m[1], 4.0);
  EXPECT_EQ(m[4], 1.0);

  // A row of zeros, a singular matrix.
  double z[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  int perm[4];
  EXPECT_EQ(vtlLuDecompose(z, perm), -4);
  double s[16] = {1, 2, 0, 0, 2, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(vtlLuDecompose(s, perm), -1);
}

TEST(VellumGeometry, SolveScalesRowsAndTakesAnySize) {
  // (m transposed) x = rhs with rows of very different sizes.
  const double mt[16] = {1e-3, 1e12, 0, 0, 1, 1e12, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  double m[16];
  vtlTranspose(mt, m);
  const double x0[4] = {1, 2, 3, 4};
  double rhs[4] = {0, 0, 0, 0};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) rhs[r] += mt[r * 4 + c] * x0[c];
  double x[4];
  // vtlSolve works with the transposed matrix, matching the row vector times matrix used by
  // vtlVecTimesMatrix. Here m is not symmetric, so passing mt itself would give another answer.
  ASSERT_EQ(vtlSolve(4, rhs, m, x), 0);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(x[i], x0[i], 1e-6) << i;

  // Sizes other than four: two (fixed space) and six (allocated space).
  for (int n : {2, 6}) {
    std::vector<double> a(n * n), b(n, 0.0), want(n), got(n);
    for (int r = 0; r < n; ++r) {
      want[r] = r + 1;
      // The diagonal is n + 1 and the other elements are at most 1/2, so the matrix has a solution
      // for both sizes. It is symmetric, which leaves the check on transposing to the case above.
      for (int c = 0; c < n; ++c) a[r * n + c] = r == c ? n + 1.0 : 1.0 / (r + c + 1);
    }
    // b = a^T want
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) b[r] += a[c * n + r] * want[c];
    ASSERT_EQ(vtlSolve(n, b.data(), a.data(), got.data()), 0) << n;
    for (int i = 0; i < n; ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << n;
  }
  // Size 0 is refused with -1 before there is anything to solve.
  EXPECT_EQ(vtlSolve(0, rhs, m, x), -1);
}

TEST(VellumDocument, StructureAndQueries) {
  const struct {
    const char* value;
    int view;
  } views[] = {{"o", 1}, {"Outside", 1}, {"inside", 0}, {"Outside ", -1}};
  // The short form "o" and the capital are accepted, but a trailing blank makes the value unknown,
  // -1.
  for (const auto& v : views) {
    vellumdrawing d;
    d.layer("0");
    d.line(d.model("Model 1"), 0, 0, 1, 0);
    d.drawinginfo("designview", v.value);
    d.drawinginfo("corrdir", "^");
    const std::string path = tmp("view.vc");
    ASSERT_EQ(d.write(path), 0);
    vtlDocument* r = vtlReadDocument(path.c_str());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(vtlDesignView(r), v.view) << v.value;
    vtlReleaseDocument(r);
  }
  // Symbols A, B, C are held C, B, A; an index 0 refers to C.
  {
    vellumdrawing d;
    d.doc->symbols = static_cast<vtlSymbol*>(vtlAlloc(sizeof(vtlSymbol) * 3));
    d.doc->symbolcount = d.doc->symbolcap = 3;
    // The names are placed in the order in which the document holds them in memory. After reading,
    // symbols[0] must again be "C" and the instance must still refer to 0, since either one
    // changing alone would make the instance point at another symbol.
    const char* names[3] = {"C", "B", "A"};
    for (int i = 0; i < 3; ++i) d.doc->symbols[i].name = d.text(names[i]);
    d.layer("L");
    vtlModel* m = d.model("Model 1");
    auto* inst = static_cast<vtlInstance*>(vtlNewObject(VT_INSTANC2));
    inst->ref.master = 0;
    vellumdrawing::append(&m->objects, inst);
    const std::string path = tmp("symb.vc");
    ASSERT_EQ(d.write(path), 0);
    vtlDocument* r = vtlReadDocument(path.c_str());
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->symbolcount, 3);
    EXPECT_STREQ(r->symbols[0].name, "C");
    EXPECT_STREQ(r->symbols[2].name, "A");
    ASSERT_NE(r->models->objects, nullptr);
    EXPECT_EQ(static_cast<vtlInstance*>(r->models->objects)->ref.master, 0);
    vtlReleaseDocument(r);
  }
  // File version 4: no data blocks, but the four document values.
  {
    vellumdrawing d;
    // Values that differ from zero matter here: values[2] is 9, so a reader that skipped the four
    // values would be noticed.
    d.doc->filever = 4;
    d.doc->values[2] = 9;
    d.layer("L");
    d.line(d.model("M"), 0, 0, 1, 1);
    const std::string path = tmp("fv.vc");
    ASSERT_EQ(d.write(path), 0);
    vtlDocument* r = vtlReadDocument(path.c_str());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->fileversion, 4);
    EXPECT_EQ(r->values[2], 9);
    EXPECT_EQ(r->blockcount, 0);
    ASSERT_NE(r->models, nullptr);
    EXPECT_STREQ(r->models->name, "M");
    ASSERT_NE(r->models->objects, nullptr);
    vtlReleaseDocument(r);
  }
}

// Everything the document holds comes back when it is written again: sheet
// and view fields, named frames, the colour table object, and the
// variables whose values the reader takes out of their bytes.
TEST(VellumDocument, WrittenAgainKeepsEverything) {
  vellumdrawing d;
  d.doc->filever = 15;
  d.layer("L");
  d.line(d.model("Model 1"), 0, 0, 1, 0);
  d.sheet("Full-Current", "Front", 0);
  vtlSheet* sh = d.doc->sheets;
  // The arrays below get a value in one slot and zeros elsewhere, so a field read in the wrong
  // order or shifted by one shows up as a mismatch.
  sh->raw = 7;
  sh->values[3] = -2;
  sh->point[0] = 4.5;
  sh->l2 = 123456;
  sh->xf2[3] = 8;
  sh->r1 = 0.25;
  sh->ccc[2] = 9;
  sh->scale = 0.5;
  vtlSheetView* sv = sh->views;
  sv->s3 = 11;
  sv->p2[1] = 6;
  sv->d2 = 1.5;
  sv->x = 2.5;
  sv->q[2][2] = 3;
  sv->xf[3][15] = 1;
  sv->xf[3][7] = -4;
  auto* fr = static_cast<vtlNamedFrame*>(vtlAlloc(sizeof(vtlNamedFrame)));
  fr->value = 5;
  fr->name = d.text("Top");
  fr->c[1] = 2;
  d.doc->frames = fr;
  d.doc->colourtabcount = 2;
  d.doc->colourtab = static_cast<vtlColourEntry*>(vtlAlloc(sizeof(vtlColourEntry) * 2));
  d.doc->colourtab[1].b = 77;
  d.doc->colourtab[1].rgb[2] = 255;
  d.doc->colourtab[1].name[0] = 'R';
  // The variable is created without bytes. Its value is set in the document's own fields, here
  // pencount and pens, and has to be written from there. $PARAMS and $COLORTBL work the same way.
  d.var("$PENWEIGHTS", {});
  d.doc->pencount = 3;
  d.doc->pens[2] = 0.35;
  d.var("$PARAMS", {});
  d.doc->param2 = 4;
  auto* pa = static_cast<vtlParam*>(vtlAlloc(sizeof(vtlParam)));
  pa->name = d.text("Board");
  pa->value = d.text("E-flute");
  d.doc->params = pa;
  d.var("$COLORTBL", {});
  d.doc->colours[3][1] = 200;
  auto* ch = static_cast<vtlStyle*>(vtlNewObject(VT_STYLE));
  ch->kind = 17;
  ch->size = 3.5f;
  ch->name = d.text("Arial");
  d.doc->chstyle = ch;
  const std::string path = tmp("again.vc");
  ASSERT_EQ(d.write(path), 0);
  vtlDocument* r = vtlReadDocument(path.c_str());
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->sheets, nullptr);
  const vtlSheet* rs = r->sheets;
  EXPECT_EQ(rs->raw, 7);
  EXPECT_EQ(rs->values[3], -2);
  EXPECT_EQ(rs->point[0], 4.5);
  EXPECT_EQ(rs->l2, 123456);
  EXPECT_EQ(rs->xf2[3], 8.0);
  EXPECT_EQ(rs->xf1[5], 0.0);  // as written: the fixture's sheet holds zeros
  EXPECT_EQ(rs->r1, 0.25);
  EXPECT_EQ(rs->ccc[2], 9);
  EXPECT_DOUBLE_EQ(rs->scale, 0.5);
  ASSERT_NE(rs->views, nullptr);
  const vtlSheetView* rv = rs->views;
  EXPECT_STREQ(rv->name, "Front");
  EXPECT_EQ(rv->s3, 11);
  EXPECT_EQ(rv->p2[1], 6.0);
  EXPECT_EQ(rv->d2, 1.5);
  EXPECT_EQ(rv->x, 2.5);
  EXPECT_EQ(rv->q[2][2], 3.0);
  EXPECT_EQ(rv->xf[3][7], -4.0);
  ASSERT_NE(r->frames, nullptr);
  EXPECT_STREQ(r->frames->name, "Top");
  EXPECT_EQ(r->frames->value, 5);
  EXPECT_EQ(r->frames->c[1], 2.0);
  EXPECT_EQ(r->frames->next, nullptr);
  // The flag is not set above. The reader raises it when it finds the colour table.
  ASSERT_TRUE(r->hascolourtab);
  ASSERT_EQ(r->colourtabcount, 2);
  EXPECT_EQ(r->colourtab[1].b, 77);
  EXPECT_EQ(r->colourtab[1].rgb[2], 255);
  EXPECT_EQ(r->colourtab[1].name[0], 'R');
  EXPECT_EQ(r->pencount, 3);
  EXPECT_EQ(r->pens[2], 0.35);
  EXPECT_EQ(r->param2, 4);
  ASSERT_NE(r->params, nullptr);
  EXPECT_STREQ(r->params->name, "Board");
  EXPECT_STREQ(r->params->value, "E-flute");
  EXPECT_EQ(r->colours[3][1], 200);
  ASSERT_NE(r->chstyle, nullptr);
  ASSERT_EQ(r->chstyle->type, VT_STYLE);
  EXPECT_STREQ(static_cast<vtlStyle*>(r->chstyle)->name, "Arial");
  EXPECT_EQ(static_cast<vtlStyle*>(r->chstyle)->size, 3.5f);
  vtlReleaseDocument(r);
}

TEST(VellumDocument, VariableValues) {
  vtlPool pool;
  vtlPoolInit(&pool);
  vtlPool* old = vtlSetCurrentPool(&pool);
  // Allocates one byte more than needed, so an empty variable still has a block, and skips memcpy
  // when there is nothing to copy. The block comes from the test's pool and goes with it.
  auto var = [&](const std::vector<uint8_t>& bytes) {
    auto* v = static_cast<vtlVar*>(vtlAlloc(sizeof(vtlVar)));
    v->count = static_cast<int32_t>(bytes.size());
    v->bytes = static_cast<uint8_t*>(vtlAlloc(bytes.size() + 1));
    if (!bytes.empty()) std::memcpy(v->bytes, bytes.data(), bytes.size());
    return v;
  };
  // Coded texts: FF k pairs, the byte FF itself never kept, the full length
  // byte 255 taken as a length.
  std::vector<uint8_t> full = {255};
  full.insert(full.end(), 254, 'x');
  // The first byte is the length plus one: 4 covers 'a' FF 02. A zero byte inside is dropped,
  // which turns FF 07 00 'b' into "Hb". The pairs FF 06 and FF 1A give nothing here, whereas
  // vtlFormat reads FF 1A as A5. Length 1 is the empty text, so 'q' is not read.
  const struct {
    std::vector<uint8_t> bytes;
    std::string text;
  } texts[] = {
      {{4, 'a', 0xFF, 2}, "a\xB0"},
      {{3, 0xFF, 1}, ""},
      {{5, 0xFF, 7, 0, 'b'}, "Hb"},
      {{6, 'a', 0xFF, 6, 0xFF, 26}, "a"},
      {{1, 'q'}, ""},
      {{}, ""},
      {full, std::string(254, 'x')},
  };
  for (const auto& c : texts) EXPECT_EQ(vtlReadDocVarText(var(c.bytes)), c.text) << c.text;
  // The 3 counts the characters kept. An '@' is skipped without counting, so "abc" is complete
  // before 'd' is reached.
  EXPECT_EQ(vtlReadDocVarShortText(var({3, '@', 'a', '@', 'b', 'c', 'd'})), "abc");
  vtlVar* b = var({0});
  EXPECT_FALSE(vtlReadDocVarBool(b));
  EXPECT_TRUE(vtlReadDocVarBool(b));  // past the end
  // A list is skipped as a whole; an unknown type names itself.
  vtlVar* v = var({7, 2, 2, 5, 1, 1, 4, 2, 'z', 0, 2, 9, 0, 99});
  EXPECT_EQ(vtlReadDocVarValue(v, 7).type, 7);
  const vtlDocValue i = vtlReadDocVarValue(v, 7);
  EXPECT_EQ(i.type, 2);
  EXPECT_EQ(i.i, 9);
  EXPECT_EQ(vtlReadDocVarValue(v, 7).type, 0);
  EXPECT_EQ(vtlReadDocVarValue(v, 7).type, 8);
  EXPECT_NE(std::string(vtlLastDebug()).find("Unknown Type: 99"), std::string::npos);
  vtlSetCurrentPool(old);
  vtlFreePool(&pool);
}

TEST(VellumDocument, ModelListCutShort) {
  vellumdrawing d;
  d.layer("L");
  d.line(d.model("Model 1"), 0, 0, 1, 0);
  d.line(d.model("Model 2"), 0, 0, 2, 0);
  const std::string path = tmp("cut.vc");
  ASSERT_EQ(d.write(path), 0);
  std::vector<uint8_t> f = filebytes(path);
  // The models, then directly the end marker, with a model count of 3 and
  // no trailing segments.
  auto be32 = [&](size_t at) {
    return (uint32_t(f[at]) << 24) | (uint32_t(f[at + 1]) << 16) | (uint32_t(f[at + 2]) << 8) | f[at + 3];
  };
  // The lowest segment offset is where the data segment ends. Just before it stand the end
  // marker's two bytes and, in front of them, the sheet count, hence first - 3.
  uint32_t first = static_cast<uint32_t>(f.size());
  for (size_t s = 12; s < 36; s += 4)
    if (be32(s) != 0 && be32(s) < first) first = be32(s);
  ASSERT_EQ(f[first - 3], 0);  // no sheets
  f.erase(f.begin() + first - 3);
  for (size_t s = 12; s < 36; s += 4) {
    const uint32_t o = be32(s);
    // One byte was removed in front of the segments, so their offsets move down by one. Changing
    // the low byte is enough as long as it is not 0, because nothing has to be borrowed from the
    // next one.
    if (o != 0) f[s + 3] = static_cast<uint8_t>(f[s + 3] - 1);  // offsets stay below 256 here
  }
  const std::string name1 = "Model 1";
  size_t at = 0;
  // The first match is the model's name in the data segment. The length byte stands directly
  // before it and the model count before that, which is why at - 2 is changed.
  for (size_t i = 64; i + name1.size() < f.size(); ++i)
    if (std::memcmp(f.data() + i, name1.data(), name1.size()) == 0) {
      at = i;
      break;
    }
  ASSERT_GT(at, 66u);
  ASSERT_EQ(f[at - 2], 2);  // the count, then the name's length
  f[at - 2] = 3;
  putfilebytes(path, f);
  vtlClearAlerts();
  vtlDocument* r = vtlReadDocument(path.c_str());
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(r->truncated);
  int models = 0;
  for (vtlModel* m = r->models; m != nullptr; m = m->next) ++models;
  EXPECT_EQ(models, 2);
  const std::string& log = vtlAlertLog();
  // The first and the last occurrence are the same, so the alert was raised once. The next check
  // rules out that both searches simply found nothing.
  EXPECT_EQ(log.find("Unexpected EOF"), log.rfind("Unexpected EOF"));
  EXPECT_NE(log.find("Unexpected EOF"), std::string::npos);
  vtlReleaseDocument(r);
}

// Damaged files never crash, never loop, and give no document or a
// document of what was read; the pool is left empty either way.
TEST(VellumDocument, DamagedFiles) {
  vellumdrawing d;
  d.layer("L");
  vtlModel* m = d.model("Model 1");
  for (int i = 0; i < 5; ++i) d.line(m, 0, i, 10, i);
  d.arc(m, 0, 0, 5, 0, 90);
  const std::string path = tmp("good.vc");
  ASSERT_EQ(d.write(path), 0);
  const std::vector<uint8_t> good = filebytes(path);
  const std::string bad = tmp("bad.vc");
  vtlPool* before = vtlCurrentPool();
  // The drawing d already has blocks in this pool, so the comparison at the end is with this
  // number and not with zero.
  const int blocks = vtlPoolBlocks(before);
  // Tries every shorter length, from the empty file up to one byte missing. If no document is
  // returned the status must be negative, and otherwise a partial document is fine. Release is
  // called in both cases, so it must accept null.
  for (size_t n = 0; n < good.size(); ++n) {
    putfilebytes(bad, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(n)));
    int status = 0;
    vtlDocument* r = vtlReadDocument(bad.c_str(), &status);
    if (r == nullptr) {
      EXPECT_LT(status, 0);
    }
    vtlReleaseDocument(r);
  }
  // Huge counts and wrong class ids at every position.
  for (size_t i = 64; i < good.size(); ++i) {
    for (uint8_t v : {uint8_t(0x7F), uint8_t(0x70), uint8_t(0x3F), uint8_t(0x80)}) {
      std::vector<uint8_t> b = good;
      b[i] = v;
      // Lead byte 70 announces a four-byte integer. Setting the next byte to 7F makes it at least
      // 0x7F000000 wherever the position is read as a count. The bound keeps all four bytes inside
      // the file.
      if (v == 0x70 && i + 4 < b.size()) b[i + 1] = 0x7F;
      putfilebytes(bad, b);
      vtlReleaseDocument(vtlReadDocument(bad.c_str()));
    }
  }
  // The reads must leave no block behind in the caller's pool and must put it back as the current
  // one, also after a failure.
  EXPECT_EQ(vtlPoolBlocks(before), blocks);
  EXPECT_EQ(vtlCurrentPool(), before);
}

}  // namespace

namespace {

TEST(VellumValues, AlertsNeverEndTheProgram) {
  // The sink is a plain function pointer, so its lambda cannot capture a local variable. A static
  // one can be used without capturing.
  static std::string shown;
  vtlAlertSink old = vtlSetAlertSink([](char severity, const char* text) {
    shown += severity;
    shown += text;
    shown += '|';
  });
  vtlClearAlerts();
  // The first letter is the severity and is handed to the sink apart from the text, and ^0 is
  // replaced by the argument. The T alert does not reach the sink, and of the three alerts only
  // the fatal one counts as an error.
  vtlAlert("FFatal: ^0", "drawing");
  vtlAlert("WWarning", nullptr);
  vtlAlert("TNot shown", nullptr);
  vtlSetAlertSink(old);
  EXPECT_EQ(shown, "FFatal: drawing|WWarning|");
  EXPECT_EQ(vtlErrorAlerts(), 1);
  const std::string longarg(300, 'x');
  // The argument of 300 characters is left out as a whole and not cut, so the log has "Sab" with
  // nothing between a and b.
  vtlAlert("Sa^0b", longarg.c_str());
  EXPECT_NE(vtlAlertLog().find("Sab"), std::string::npos);
}

TEST(VellumValues, AlertsWithoutASinkAreMessageBoxes) {
  static std::string boxes;
  // The static string outlives the test, so it is emptied in case the test runs more than once in
  // a process.
  boxes.clear();
  const qb::messageboxhook oldhook = qb::messageboxhookof();
  // The hook collects what would have been shown. Without it the null sink set below would open
  // real message boxes and wait for a user.
  qb::setmessageboxhook([](const std::string& text, const std::string& caption, qb::messageicon icon) {
    boxes += caption + "/" + std::to_string(static_cast<int>(icon)) + "/" + text + "|";
  });
  const vtlAlertSink oldsink = vtlSetAlertSink(nullptr);
  vtlAlert("WError reading object of type ^0", "caf\xE9");
  vtlAlert("iNote", nullptr);
  vtlAlert("SBad data in file", nullptr);
  vtlAlert("FFatal", nullptr);
  vtlAlert("tNot shown", nullptr);
  // Sink and hook are global, so both are put back before the checks, and later tests find them as
  // they were.
  vtlSetAlertSink(oldsink);
  qb::setmessageboxhook(oldhook);
  // Icons: 0 information, 1 warning, 2 error; the Western text in UTF-8.
  EXPECT_EQ(boxes,
            "Error Alert/1/Error reading object of type caf\xC3\xA9|Error Alert/0/Note|"
            "Error Alert/2/Bad data in file|Error Alert/2/Fatal|");
}

}  // namespace

namespace {

// Joins the compact forms of several integers: {2, 1000} becomes 02 43 E8.
std::vector<uint8_t> compact(std::initializer_list<int32_t> values) {
  std::vector<uint8_t> out;
  for (int32_t v : values) {
    uint8_t b[5];
    const int n = vtlEncodeLong(v, b);
    out.insert(out.end(), b, b + n);
  }
  return out;
}

// A drawing file: header (version 7, metric), the data bytes, a class table
// naming the classes (version 3 each, "file" 11) and, when given, a
// long-record segment.
std::vector<uint8_t> drawingfile(const std::vector<uint8_t>& data, const std::vector<const char*>& classes,
                                 const std::vector<uint8_t>& longseg = {}) {
  // This builds the file by hand and not with the library's writer, because the cases below need
  // counts and lengths that contradict the data.
  std::vector<uint8_t> f(64, 0);
  f[1] = 0xAB;
  f[2] = 0xCD;
  f[3] = 0xE1;
  f[7] = 7;
  f[11] = 64;
  f.insert(f.end(), data.begin(), data.end());
  auto put32 = [&](size_t at, size_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
  };
  // The offset is taken from the current size before the segment is added. Done the other way
  // round it would point behind the segment.
  if (!longseg.empty()) {
    put32(28, f.size());
    f.insert(f.end(), longseg.begin(), longseg.end());
  }
  put32(12, f.size());
  std::vector<uint8_t> table = compact({static_cast<int32_t>(classes.size())});
  for (const char* c : classes) {
    table.push_back(static_cast<uint8_t>(std::strlen(c)));
    table.insert(table.end(), c, c + std::strlen(c));
    // The version of the class "file" is the file version, and 11 is the one whose layout
    // onemodel() writes. Changing it means changing that layout as well.
    const std::vector<uint8_t> v = compact({std::strcmp(c, "file") == 0 ? 11 : 3});
    table.insert(table.end(), v.begin(), v.end());
  }
  f.insert(f.end(), table.begin(), table.end());
  return f;
}

// The data segment of a file version 11 drawing: no name, no values, one
// data block of 0 bytes, no work planes, one model "M" with the objects.
std::vector<uint8_t> onemodel(const std::vector<uint8_t>& objects, int count) {
  std::vector<uint8_t> d = {0x00};                   // name: none
  for (int i = 0; i < 4; ++i) d.push_back(0);        // four values
  d.push_back(0);                                    // data block of 0 bytes
  d.push_back(0);                                    // work planes
  d.push_back(1);                                    // one model
  // The name is an S text: 2 is the length of "M" plus one.
  d.push_back(2);
  d.push_back('M');
  d.push_back(0);                                    // no variable section
  d.push_back(0);                                    // no model work planes
  d.push_back(0);
  // The count comes from the caller and is not checked against the records, so a case can claim
  // more objects than follow.
  const std::vector<uint8_t> n = compact({count});
  d.insert(d.end(), n.begin(), n.end());
  d.insert(d.end(), objects.begin(), objects.end());
  d.push_back(0);                                    // no sheets
  d.push_back(0xFF);
  d.push_back(0xFF);
  return d;
}

// Returns 0 if a document came back, even a partial one, and otherwise the status that explains
// the refusal.
int readstatus(const std::vector<uint8_t>& bytes) {
  const std::string path = tmp("bad.vc");
  putfilebytes(path, bytes);
  int status = 0;
  vtlDocument* r = vtlReadDocument(path.c_str(), &status);
  vtlReleaseDocument(r);
  return r != nullptr ? 0 : status;
}

TEST(VellumDocument, HugeCountsDeepNestingAndBadValues) {
  // Records name their class by its position in this list, counted from 0: line is 2, spline 3,
  // clump 4 and hatch 5. Reordering the list would change what the records below mean.
  const std::vector<const char*> classes = {"file", "gobject", "line", "spline", "clump", "hatch", "style"};
  // A line: class 2, its body: header "ssbbLil" and empty properties, two points.
  auto line = [&](double x) {
    std::vector<uint8_t> body = compact({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    for (double v : {0.0, 0.0, 0.0, x, 0.0, 0.0}) {
      uint8_t b[9];
      const int n = vtlEncodeDouble(v, b);
      body.insert(body.end(), b, b + n);
    }
    body.insert(body.end(), {0, 0});  // no marks
    // A record is the class id, the length of the body in bytes, then the body. The length must
    // match, because the reader uses it to find the next record.
    std::vector<uint8_t> rec = compact({2, static_cast<int32_t>(body.size())});
    rec.insert(rec.end(), body.begin(), body.end());
    return rec;
  };
  // The undamaged file has to be accepted first. Otherwise the refusals below could come from a
  // mistake in the hand-made layout.
  EXPECT_EQ(readstatus(drawingfile(onemodel(line(5), 1), classes)), 0);
  // An object count of 2^31 - 1 and a long-record table of as many.
  EXPECT_EQ(readstatus(drawingfile(onemodel(line(5), 2147483647), classes)), kVtlCorrupt);
  EXPECT_EQ(readstatus(drawingfile(onemodel(line(5), 1), classes, compact({0, 2147483647}))), kVtlCorrupt);
  // A record claiming a long-record number the table lacks.
  {
    std::vector<uint8_t> rec = compact({2, 0x100005});
    // The length 0x100005 asks for entry 5 of a long-record table with a count of 2, so there is
    // no true length to be found.
    EXPECT_EQ(readstatus(drawingfile(onemodel(rec, 1), classes, compact({0, 2, 10}))), kVtlCorrupt);
  }
  // Every number below the table's count names its length, the first one too.
  {
    const std::vector<uint8_t> plain = line(5);
    // Makes sure the record's header is two bytes, class and length. The next lines rely on this
    // when they replace that header and keep the body from byte 2 on.
    ASSERT_EQ(plain[1], plain.size() - 2);
    std::vector<uint8_t> rec = compact({2, 0x100000});
    rec.insert(rec.end(), plain.begin() + 2, plain.end());
    const int32_t length = plain[1];
    // 0x100000 is number 0, whose entry in the table holds the real length, so the line is read
    // normally. With a count of 0 in the table even number 0 is out of range.
    EXPECT_EQ(readstatus(drawingfile(onemodel(rec, 1), classes, compact({0, 2, length, 0}))), 0);
    EXPECT_EQ(readstatus(drawingfile(onemodel(rec, 1), classes, compact({0, 0}))), kVtlCorrupt);
  }
  // A spline claiming 2^31 control points.
  {
    // The body is 25 bytes long but claims 2147483647 twice as a count. Reading must refuse it
    // instead of allocating by the claim.
    std::vector<uint8_t> body = compact({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 3, 2147483647, 2147483647, 0, 0});
    std::vector<uint8_t> rec = compact({3, static_cast<int32_t>(body.size())});
    rec.insert(rec.end(), body.begin(), body.end());
    EXPECT_EQ(readstatus(drawingfile(onemodel(rec, 1), classes)), kVtlCorrupt);
  }
  // Clumps nested 10^4 deep.
  {
    std::vector<uint8_t> inner = line(1);
    // Each round wraps the record so far in another clump with one member. A level adds at most 29
    // bytes, so the whole stays under 300000 and below 0x100000, where a length would be taken for
    // a long-record number. The reader must stop at a depth limit and not use up the stack.
    for (int i = 0; i < 10000; ++i) {
      std::vector<uint8_t> body = compact({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
      body.insert(body.end(), inner.begin(), inner.end());
      for (int k = 0; k < 12; ++k) body.push_back(0);
      std::vector<uint8_t> rec = compact({4, static_cast<int32_t>(body.size())});
      rec.insert(rec.end(), body.begin(), body.end());
      inner.swap(rec);
    }
    EXPECT_EQ(readstatus(drawingfile(onemodel(inner, 1), classes)), kVtlCorrupt);
  }
  // A hatch whose pattern reference names no object read: no pattern.
  {
    std::vector<uint8_t> body = compact({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    body.push_back(0);  // real
    for (int k = 0; k < 6; ++k) body.push_back(0);
    // The hatch is the first object in the file, so reference 1 cannot be resolved. Unlike the
    // false counts above, this does not make the file corrupt: the document is still returned.
    const std::vector<uint8_t> ref = compact({1, 0});  // reference 1, no boundary
    body.insert(body.end(), ref.begin(), ref.end());
    std::vector<uint8_t> rec = compact({5, static_cast<int32_t>(body.size())});
    rec.insert(rec.end(), body.begin(), body.end());
    EXPECT_EQ(readstatus(drawingfile(onemodel(rec, 1), classes)), 0);
  }
}

}  // namespace
