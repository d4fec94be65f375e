// The Vellum file container: allocation pool, messages, compact values,
// the descriptor language, record framing and the open and close of files.
//
// A file being read is held in memory whole: every count a record claims
// can then be checked against the bytes really left before anything is
// allocated for it, and a read past the end is seen by the descriptor that
// made it.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "core/exchange/vellum.h"
#include "platform/base/paths.h"
#include "platform/base/windowhost.h"

namespace {

// An empty pool is a ring whose head points to itself in both directions, so linking and unlinking
// need no null tests. This static start makes the library pool usable without a call to
// vtlPoolInit.
vtlPool gLibraryPool = {{&gLibraryPool.head, &gLibraryPool.head}};
vtlPool* gPool = &gLibraryPool;

std::string gAlertLog;
int gErrorAlerts = 0;
// When a sink is set, vtlAlert hands it the text and shows no message box.
vtlAlertSink gSink = nullptr;
char gDebug[512];

constexpr size_t kLevelMax = 0x7F00;   // bytes one record buffer holds
// Bytes that are stored as a pair: 0xFF followed by the table index plus one. The byte 0xB0, at
// index 1, is stored as FF 02. 0xFF is in the table itself because it marks such a pair.
constexpr uint8_t kCodeTable[5] = {0xFF, 0xB0, 0xB1, 0xD8, 0xAD};

// The header is 64 bytes; the slots of the trailing segments in the order
// they are written, with the lowest header version that writes them.
constexpr int kWriteOrder[6] = {6, 4, 3, 2, 5, 1};
// Slot 5, the table of long record lengths, is read before slots 2, 3, 4 and 6 so that
// vtlRecordLength can resolve their records. In the write order it follows those four, so that
// records which overflow while they are written are already in the table.
constexpr int kReadOrder[6] = {1, 5, 2, 3, 4, 6};
// Indexed by slot number, not by position in the order; entry 0 is unused padding. Slots 4 and 6
// need header version 3.
constexpr int kMinVersion[7] = {0, 0, 0, 0, 3, 0, 3};

// Phases as driven from this code: 0 before reading, 2 read the segment, 4 release after reading;
// 1 after opening for writing, 3 write the segment, 5 release after writing.
void segmenthandler(io_buf* io, int slot, int phase) {
  switch (slot) {
    case 1: vtlClassSegment(io, phase); break;
    case 2: vtlLayerSegment(io, phase); break;
    case 3: vtlSymbolSegment(io, phase); break;
    case 4: vtlVarSegment(io, phase); break;
    case 5: vtlLongSegment(io, phase); break;
    case 6: vtlFrameSegment(io, phase); break;
    default: break;
  }
}

uint32_t be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
void putbe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// The limit for reads is the end of the innermost open record, cut to the file size, so a record
// that claims more than the file holds cannot lead past the data.
size_t readbound(const io_buf* io) {
  size_t b = io->readdepth > 0 ? io->readends[io->readdepth] : io->size;
  return b < io->size ? b : io->size;
}

// Raw output of the current level (no checks of the output flag).
void rawout(io_buf* io, const uint8_t* p, size_t n) {
  if (n == 0) return;
  // At depth 0 no record is open and the bytes go straight to the file. A failure is only noted
  // here; vtlFormat and iofinish report it later.
  if (io->depth == 0) {
    if (io->out == nullptr || std::fwrite(p, 1, n, io->out) != n) io->outerror = true;
    return;
  }
  // With a record open, the bytes are gathered in its buffer. 40000 bytes put into an empty level
  // go in as 32512 and 7488, with a spill to the parent between them.
  while (n > 0) {
    size_t chunk = n < kLevelMax ? n : kLevelMax;
    vtlLevel* l = &io->levels[io->depth];
    if (l->fill + chunk > kLevelMax) {
      // The spill empties this buffer but leaves the record open at the same depth, so the chunk,
      // at most kLevelMax, fits afterwards.
      vtlEndRecord(io, false);
      l = &io->levels[io->depth];
    }
    if (l->fill + chunk > l->cap) {
      // Capacity grows in steps of 512: 513 bytes needed give 1024. kLevelMax is no multiple of
      // 512, hence the cut below, which still leaves room for fill plus chunk.
      size_t want = ((l->fill + chunk + 511) / 512) * 512;
      if (want > kLevelMax) want = kLevelMax;
      auto* grown = static_cast<uint8_t*>(std::realloc(l->buf, want));
      if (grown == nullptr) std::abort();
      l->buf = grown;
      l->cap = want;
    }
    std::memcpy(l->buf + l->fill, p, chunk);
    l->fill += chunk;
    p += chunk;
    n -= chunk;
  }
}

// Text coding of letters C, S and T.
int codedlength(const char* text, size_t n) {
  // Gives the stored length, which must match what putcoded writes because it goes into the file
  // ahead of the text. Each byte from the code table counts twice: "A" followed by 0xB0 gives 3.
  int pairs = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (c >= 0x7F && std::memchr(kCodeTable, c, 5) != nullptr) ++pairs;
  }
  return static_cast<int>(n) + pairs;
}
void putcoded(io_buf* io, const char* text, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    const void* at = c >= 0x7F ? std::memchr(kCodeTable, c, 5) : nullptr;
    if (at != nullptr) {
      putbyte(io, 0xFF);
      putbyte(io, static_cast<uint8_t>(static_cast<const uint8_t*>(at) - kCodeTable + 1));
    } else {
      putbyte(io, c);
    }
  }
}
// Reads a text of n stored bytes; keeps at most keep characters in out
// (when given) and returns the count of characters decoded.
size_t getcoded(io_buf* io, int32_t n, char* out, size_t keep) {
  // Counts decoded characters, including those that did not fit in out. A pair of stored bytes
  // yields one character, so the result never exceeds n.
  size_t got = 0;
  // A stored length beyond the record's bytes is read only as far as the
  // bytes go: the descriptor then fails.
  if (n > 0 && static_cast<size_t>(n) > vtlBytesLeft(io)) {
    n = static_cast<int32_t>(vtlBytesLeft(io));
    io->pastend = true;
  }
  for (int32_t i = 0; i < n; ++i) {
    int c = getbyte(io);
    if (c == 0xFF) {
      // A 0xFF that is the last stored byte has no partner. It must not take the byte after the
      // text, so k becomes 0 and the character becomes 0xA5.
      int k = i + 1 < n ? getbyte(io) : 0;
      if (i + 1 < n) ++i;
      if (k >= 1 && k <= 5) c = kCodeTable[k - 1];
      else if (k > 5 && k < 26) c = 'A' + k;
      else c = 0xA5;
    }
    // Characters beyond keep are still read and counted, so the position ends up behind the whole
    // text.
    if (out != nullptr && got < keep) out[got] = static_cast<char>(c);
    ++got;
  }
  return got;
}

}  // namespace

// ---------------------------------------------------------------- pool

void vtlPoolInit(vtlPool* pool) { pool->head.prev = pool->head.next = &pool->head; }
vtlPool* vtlCurrentPool() { return gPool; }
// Passing null selects the library pool. The former pool is returned so that a caller can put it
// back.
vtlPool* vtlSetCurrentPool(vtlPool* pool) {
  vtlPool* old = gPool;
  gPool = pool != nullptr ? pool : &gLibraryPool;
  return old;
}

// The bytes come back zeroed and preceded by a vtlBlock header that links them into the current
// pool. The result is never null, since running out of memory aborts.
void* vtlAlloc(size_t bytes) {
  auto* b = static_cast<vtlBlock*>(std::calloc(1, sizeof(vtlBlock) + bytes));
  if (b == nullptr) std::abort();
  vtlBlock* head = &gPool->head;
  b->next = head->next;
  b->prev = head;
  head->next->prev = b;
  head->next = b;
  return b + 1;
}

// Takes only pointers that came from vtlAlloc, as the header is expected just before them. The
// block is unlinked through its neighbours, so it may belong to a pool other than the current one.
void vtlFree(void* p) {
  if (p == nullptr) return;
  vtlBlock* b = static_cast<vtlBlock*>(p) - 1;
  if (b->next != nullptr) {
    b->prev->next = b->next;
    b->next->prev = b->prev;
  }
  std::free(b);
}

// Clears the caller's pointer as well, so a second call on the same variable does nothing.
void vtlFreePtr(void** p) {
  if (p == nullptr) return;
  vtlFree(*p);
  *p = nullptr;
}

// Makes the array hold n elements: the old ones are kept as far as they fit and new ones are zero.
// The array moves, so pointers into it become stale, and the new block belongs to the pool current
// at the time of the call. A count of zero or less frees it.
void vtlResize(void** array, int* cap, int n, size_t size) {
  if (array == nullptr || cap == nullptr) return;
  // A null array counts as empty whatever cap says, so nothing is copied from it.
  const int old = *array != nullptr && *cap > 0 ? *cap : 0;
  if (n <= 0 || size == 0) {
    vtlFreePtr(array);
    *cap = 0;
    return;
  }
  void* grown = vtlAlloc(static_cast<size_t>(n) * size);
  const int keep = old < n ? old : n;
  if (keep > 0) std::memcpy(grown, *array, static_cast<size_t>(keep) * size);
  vtlFree(*array);
  *array = grown;
  *cap = n;
}

// Frees every block at once, which leaves all pointers into the pool stale. The pool is then empty
// and ready for use. A zeroed pool that was never initialised is left alone.
void vtlFreePool(vtlPool* pool) {
  if (pool == nullptr || pool->head.next == nullptr) return;
  vtlBlock* b = pool->head.next;
  while (b != &pool->head) {
    // The link is taken before the block that holds it is freed.
    vtlBlock* n = b->next;
    std::free(b);
    b = n;
  }
  vtlPoolInit(pool);
}

int vtlPoolBlocks(const vtlPool* pool) {
  int n = 0;
  for (const vtlBlock* b = pool->head.next; b != &pool->head; b = b->next) ++n;
  return n;
}

// Copies n bytes, so text needs no terminator; the zeroed allocation supplies one. The old string
// is freed only after the copy, so text may point into it.
char* vtlStrDup(char** old, const char* text, size_t n) {
  char* t = static_cast<char*>(vtlAlloc(n + 1));
  if (n > 0) std::memcpy(t, text, n);
  if (old != nullptr) {
    vtlFree(*old);
    *old = t;
  }
  return t;
}

// ---------------------------------------------------------------- messages

void vtlAlert(const char* message, const char* argument) {
  // The first character of a message is its severity and the rest is the text, in which ^0 stands
  // for the argument.
  if (message == nullptr || message[0] == '\0') return;
  const char severity = message[0];
  std::string text;
  for (const char* p = message + 1; *p != '\0'; ++p) {
    if (p[0] == '^' && p[1] == '0') {
      const std::string arg = argument != nullptr ? argument : "";
      // An argument that would take the text beyond 255 characters is left out whole, while plain
      // text is cut at that length.
      if (text.size() + arg.size() <= 255) text += arg;
      ++p;
    } else if (text.size() < 255) {
      text += *p;
    }
  }
  if (severity != 'I' && severity != 'i' && severity != 'W' && severity != 'w' && severity != 'T' &&
      severity != 't')
    ++gErrorAlerts;
  gAlertLog += severity;
  gAlertLog += text;
  gAlertLog += '\n';
  // Severity T goes to the log only and reaches neither the sink nor the screen.
  if (severity == 'T' || severity == 't') return;
  if (gSink != nullptr) {
    gSink(severity, text.c_str());
    return;
  }
  // The library's texts are in the Western code page; a fatal alert is
  // shown as an error and never ends the program (unsaved work would go).
  std::string utf8;
  // Each byte from 0x80 up is taken as a code point and becomes two bytes: 0xE9 gives C3 A9. A
  // sink, by contrast, gets the text before this conversion.
  for (unsigned char c : text) {
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  const qb::messageicon icon = severity == 'I' || severity == 'i'   ? qb::messageicon::information
                               : severity == 'W' || severity == 'w' ? qb::messageicon::warning
                                                                    : qb::messageicon::error;
  qb::showmessagebox(utf8, "Error Alert", icon);
}

// Only the latest message is kept, cut to 511 characters; nothing is shown or logged.
void vtlDebug(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(gDebug, sizeof gDebug, format, ap);
  va_end(ap);
}

const char* vtlLastDebug() { return gDebug; }
const std::string& vtlAlertLog() { return gAlertLog; }
void vtlClearAlerts() {
  gAlertLog.clear();
  gErrorAlerts = 0;
  vtlRestartReadFailures();
}
int vtlErrorAlerts() { return gErrorAlerts; }
vtlAlertSink vtlSetAlertSink(vtlAlertSink sink) {
  vtlAlertSink old = gSink;
  gSink = sink;
  return old;
}

// ---------------------------------------------------------------- compact values

int vtlEncodeLong(int32_t v, uint8_t out[5]) {
  // One byte holds -64 to 63. Its high nibble is then 0 to 3 or C to F, which leaves 4 to B free
  // to mark the longer forms.
  if (v >= -64 && v <= 63) {
    out[0] = static_cast<uint8_t>(v);
    return 1;
  }
  uint8_t aside[4];
  int k = 0;
  int32_t r = v;
  // Low bytes are set aside until the rest fits in five signed bits. For 1000 (0x3E8), E8 is set
  // aside and 3 remains, so the output is 43 E8: 3 combined with the tag 0x40, then the byte.
  while (!(r >= -16 && r <= 15) && k < 4) {
    aside[k++] = static_cast<uint8_t>(r & 0xFF);
    r >>= 8;
  }
  if (!(r >= -16 && r <= 15)) vtlDebug("bad write in putlong");
  static const uint8_t tags[5] = {0, 0x40, 0x50, 0x60, 0x70};
  out[0] = static_cast<uint8_t>((r & 0xFF) ^ tags[k]);
  // The bytes were set aside lowest first and are written highest first, the order in which
  // vtlDecodeLong shifts them in.
  for (int i = 0; i < k; ++i) out[1 + i] = aside[k - 1 - i];
  return k + 1;
}

int32_t vtlDecodeLong(const uint8_t* p, size_t n, size_t* used) {
  size_t at = 0;
  // Past the end of the input this yields 0xFF but still counts, so a used count above n tells the
  // caller that the input was too short.
  auto next = [&]() -> int { return at < n ? p[at++] : (++at, 0xFF); };
  const auto c = static_cast<int8_t>(next());
  const int nib = (static_cast<uint8_t>(c) >> 4) & 0xF;
  int64_t value = c;
  int more = 0;
  switch (nib) {
    // Each tag shows up as two nibbles, one per sign, because the tag is combined by exclusive or
    // with a sign-extended byte. -100 is stored as BF 9C: BF turns back into -1, and -1 * 256 +
    // 156 is -100.
    case 4: case 0xB: value = c ^ 0x40; more = 1; break;
    case 5: case 0xA: value = c ^ 0x50; more = 2; break;
    case 6: case 9: value = c ^ 0x60; more = 3; break;
    case 7: case 8: value = c ^ 0x70; more = 4; break;
    default: break;
  }
  for (int i = 0; i < more; ++i) value = value * 256 + next();
  if (used != nullptr) *used = at;
  // The sum is built in 64 bits and only its low 32 bits are kept, so an oversized stored value
  // wraps.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

namespace {
// Values for a first byte with high nibble 0; the low nibble is the index. The order is part of
// the file format.
const double kRealTable[16] = {0.0, 1.0, 2.0, 0.0, 0.0, 0.25, 0.5, 0.75,
                               -0.0, -1.0, -2.0, 0.0, 0.0, -0.25, -0.5, -0.75};
uint64_t bitsof(double d) {
  uint64_t b;
  std::memcpy(&b, &d, 8);
  return b;
}
double ofbits(uint64_t b) {
  double d;
  std::memcpy(&d, &b, 8);
  return d;
}
}  // namespace

int vtlEncodeDouble(double v, uint8_t out[9]) {
  const uint64_t b = bitsof(v);
  const auto hi = static_cast<uint32_t>(b >> 32);
  const auto lo = static_cast<uint32_t>(b);
  // Only values with an all-zero mantissa are looked up here. Comparing the bits and not the
  // numbers keeps 0.0 (index 0) apart from -0.0 (index 8).
  if (lo == 0 && (hi & 0xFFFFF) == 0) {
    for (int i = 0; i < 16; ++i) {
      if (static_cast<uint32_t>(bitsof(kRealTable[i]) >> 32) == hi) {
        out[0] = static_cast<uint8_t>(i);
        return 1;
      }
    }
  }
  const int e = static_cast<int>((b >> 52) & 0x7FF);
  const uint8_t s = (b >> 63) != 0 ? 0x80 : 0;
  // Exponents that the shorter forms cannot express, including those of infinities and NaNs, go
  // out as 0x80 and the eight bytes of the double, highest first.
  if (e < 897 || e > 1149) {
    out[0] = 0x80;
    for (int i = 0; i < 8; ++i) out[1 + i] = static_cast<uint8_t>(b >> (56 - 8 * i));
    return 9;
  }
  const uint64_t frac = b & ((uint64_t(1) << 52) - 1);
  // Two bytes are enough if only the top eight fraction bits are used and the exponent fits in
  // four bits. 10.0 has exponent 1026 and fraction 0x40 in those bits, so it becomes 1A 40.
  if ((frac & ((uint64_t(1) << 44) - 1)) == 0 && e >= 1016 && e <= 1031) {
    out[0] = static_cast<uint8_t>(s | 0x10 | (e - 1016));
    out[1] = static_cast<uint8_t>(frac >> 44);
    return 2;
  }
  uint8_t f[6];
  // The general form drops trailing zero bytes of the lower 48 fraction bits but keeps at least
  // one byte. 1000.0 becomes 28 8F 40: the 2 says that one fraction byte follows, 88 is the
  // exponent less 896, F holds the top four fraction bits and 40 is that byte.
  for (int i = 0; i < 6; ++i) f[i] = static_cast<uint8_t>(frac >> (40 - 8 * i));  // F5 .. F0
  int k = 6;
  while (k > 1 && f[k - 1] == 0) --k;
  const int eb = e - 896;
  out[0] = static_cast<uint8_t>(s | (0x20 + 0x10 * (k - 1)) | (eb >> 4));
  out[1] = static_cast<uint8_t>(((eb & 15) << 4) | static_cast<int>((frac >> 48) & 0xF));
  for (int i = 0; i < k; ++i) out[2 + i] = f[i];
  return 2 + k;
}

double vtlDecodeDouble(const uint8_t* p, size_t n, size_t* used) {
  size_t at = 0;
  // As in vtlDecodeLong, missing input reads as 0xFF and still counts towards used.
  auto next = [&]() -> uint64_t { return at < n ? p[at++] : (++at, 0xFF); };
  const auto first = static_cast<uint8_t>(next());
  const int nib = first >> 4;
  double result;
  if (nib == 0) {
    result = kRealTable[first & 15];
  } else if (nib == 8) {
    uint64_t b = 0;
    for (int i = 0; i < 8; ++i) b = (b << 8) | next();
    result = ofbits(b);
  } else if (nib == 1 || nib == 9) {
    const uint64_t s = (first & 0x80) != 0 ? 1 : 0;
    const uint64_t e = 1016 + (first & 15);
    const uint64_t f8 = next();
    result = ofbits((s << 63) | (e << 52) | (f8 << 44));
  } else {
    const int more = (first >> 4) & 7;   // k + 1
    const uint64_t second = next();
    // Adding 0x3800 restores the 896 taken from the exponent, which sits four bits up. For 28 8F
    // 40 this gives 088F + 3800 = 408F, the top 16 bits of 1000.0.
    uint64_t top = ((uint64_t(first & 0x8F) << 8) | second) + 0x3800;
    uint64_t b = (top & 0xFFFF) << 48;
    for (int i = 0; i < more - 1 && i < 6; ++i) b |= next() << (40 - 8 * i);
    result = ofbits(b);
  }
  if (used != nullptr) *used = at;
  return result;
}

// At the bound it returns 0xFF without moving. As 0xFF is also a possible byte, only pastend tells
// the two apart.
int getbyte(io_buf* io) {
  if (io->pos >= readbound(io)) {
    io->pastend = true;
    return 0xFF;
  }
  return io->data[io->pos++];
}

size_t vtlBytesLeft(const io_buf* io) {
  // A writer has no bound, so the huge value lets checks of counts against the bytes left pass.
  if (io->mode != 'r') return static_cast<size_t>(-1) / 2;
  const size_t b = readbound(io);
  return io->pos < b ? b - io->pos : 0;
}
size_t vtlTell(const io_buf* io) { return io->pos; }
// The end of the file is an allowed position. A successful seek also clears pastend, so a failed
// read must be looked at before seeking on.
bool vtlSeek(io_buf* io, size_t pos) {
  if (pos > io->size) {
    vtlDebug("bad seek [%ld,%ld,%d,%s]", static_cast<long>(io->pos), static_cast<long>(pos), -1,
             io->path != nullptr ? io->path : "");
    return false;
  }
  io->pos = pos;
  io->pastend = false;
  return true;
}

// With output off, bytes are neither written nor counted.
void putbyte(io_buf* io, uint8_t b) {
  if (!io->output) return;
  rawout(io, &b, 1);
  ++io->outcount;
}
void putbytes(io_buf* io, const void* p, size_t n) {
  if (!io->output) return;
  rawout(io, static_cast<const uint8_t*>(p), n);
  io->outcount += n;
}

void putlong(io_buf* io, int32_t v) {
  uint8_t b[5];
  const int n = vtlEncodeLong(v, b);
  putbytes(io, b, static_cast<size_t>(n));
}

int32_t getlong(io_buf* io) {
  const size_t bound = readbound(io);
  // No compact long takes more than five bytes, so with five left the short-input check is not
  // needed.
  if (io->pos < bound && bound - io->pos >= 5) {
    size_t used = 0;
    const int32_t v = vtlDecodeLong(io->data + io->pos, 5, &used);
    io->pos += used;
    return v;
  }
  size_t avail = io->pos < bound ? bound - io->pos : 0;
  size_t used = 0;
  const int32_t v = vtlDecodeLong(io->data + io->pos, avail, &used);
  // A value cut off by the bound leaves the position at the bound. The number returned was filled
  // up with 0xFF bytes and is to be judged by pastend.
  if (used > avail) {
    vtlDebug("bad get in getlong");
    io->pastend = true;
    used = avail;
  }
  io->pos += used;
  return v;
}

void putdouble(io_buf* io, double v) {
  uint8_t b[9];
  const int n = vtlEncodeDouble(v, b);
  putbytes(io, b, static_cast<size_t>(n));
}

double getdouble(io_buf* io) {
  const size_t bound = readbound(io);
  size_t avail = io->pos < bound ? bound - io->pos : 0;
  size_t used = 0;
  const double v = vtlDecodeDouble(io->data + io->pos, avail < 9 ? avail : 9, &used);
  if (used > avail) {
    io->pastend = true;
    used = avail;
  }
  io->pos += used;
  return v;
}

// ---------------------------------------------------------------- records

void vtlBeginRecord(io_buf* io, int classindex) {
  // Each open record has its own buffer level, and level 0 stands for the file itself. Level
  // buffers are kept for the next record at the same depth and freed only in ioFree.
  if (io->depth >= kVtlMaxDepth) {
    ioFail(io, kVtlCorrupt, "SBad data in file");
    return;
  }
  ++io->depth;
  vtlLevel* l = &io->levels[io->depth];
  l->fill = 0;
  l->classindex = classindex;
  l->longnum = 0;
}

// With final true this closes the innermost record. With final false it is a spill called from
// rawout: what has been gathered moves to the parent and the record stays open.
void vtlEndRecord(io_buf* io, bool final) {
  if (io->depth <= 0) return;
  const int d = io->depth;
  vtlLevel* l = &io->levels[d];
  const size_t bytes = l->fill;
  l->fill = 0;
  // The depth is lowered first so that the header and the bytes below land in the parent.
  --io->depth;
  // A record gets its header once. A nonzero longnum means that an earlier spill has already
  // written it.
  if (l->longnum == 0) {
    uint32_t hdr;
    if (final) {
      hdr = static_cast<uint32_t>(bytes);
    } else {
      // Number 0 is kept free, because longnum 0 means that the record has not spilled.
      if (io->longcount == 0) io->longcount = 1;
      if (io->longcount >= io->longcap)
        vtlResize(reinterpret_cast<void**>(&io->longlengths), &io->longcap, io->longcap == 0 ? 16 : io->longcap * 2,
                  sizeof(uint32_t));
      l->longnum = io->longcount++;
      io->longlengths[l->longnum] = 0;
      if (io->headerversion < 2) {
        io->headerversion = 2;
        vtlAlert("WDrawing contains item too big for version 1.0 format, using version 2.0 format", nullptr);
      }
      // The final length is not known at the first spill, so the header holds the record's number
      // with the bit 0x100000 set. A plain length is at most kLevelMax and cannot reach that bit.
      hdr = static_cast<uint32_t>(l->longnum) | 0x100000u;
    }
    putlong(io, l->classindex);
    putlong(io, static_cast<int32_t>(hdr));
  }
  // The total grows with each piece: a record of 40000 bytes adds 32512 at its spill and 7488 at
  // its end.
  if (l->longnum != 0) io->longlengths[l->longnum] += static_cast<uint32_t>(bytes);
  // The level's bytes go to the parent; they were taken from the level's
  // buffer, which the parent's spills never touch.
  for (size_t at = 0; at < bytes; at += 4096) {
    const size_t piece = bytes - at < 4096 ? bytes - at : 4096;
    // rawout is used and not putbytes because these bytes were already counted in outcount when
    // they were first put.
    rawout(io, io->levels[d].buf + at, piece);
  }
  if (final) {
    io->levels[d].longnum = 0;
  } else {
    ++io->depth;   // the same record goes on, without a further header
  }
}

// Turns the length field of a record header into a byte count. Without the flag bit the field is
// the length; with it, the rest is an index into the table read by vtlLongSegment.
uint32_t vtlRecordLength(io_buf* io, uint32_t stored) {
  if ((stored & 0x100000u) == 0) return stored;
  const uint32_t num = stored & ~0x100000u;
  if (num < static_cast<uint32_t>(io->longcount)) return io->longlengths[num];
  vtlAlert("SBad data in file", nullptr);
  // With recovery set, ioFail frees io and throws, so the line below is reached only without it.
  if (io->recovery) ioFail(io, kVtlCorrupt, nullptr);
  return stored & 0xFFFF;
}

void vtlLongSegment(io_buf* io, int phase) {
  if (phase == 2) {
    int32_t first = 0, count = 0;
    vtlFormat(io, "ii", &first, &count);
    // Each length takes at least one byte.
    if (count < 0 || count > kVtlMaxLongRecords || static_cast<size_t>(count) > vtlBytesLeft(io) + 1) {
      ioFail(io, kVtlCorrupt, "SBad data in file");
      return;
    }
    // At least one element is allocated, so the table exists even when the count is 0.
    vtlResize(reinterpret_cast<void**>(&io->longlengths), &io->longcap, count > 0 ? count : 1, sizeof(uint32_t));
    io->longcount = count;
    for (int32_t i = 0; i < count; ++i) io->longlengths[i] = static_cast<uint32_t>(getlong(io));
    if (io->pastend) ioFail(io, kVtlCorrupt, "SBad data in file");
  } else if (phase == 3) {
    // The reader takes this leading value into first and makes no use of it.
    putlong(io, 0);
    putlong(io, io->longcount);
    for (int32_t i = 0; i < io->longcount; ++i) putlong(io, static_cast<int32_t>(io->longlengths[i]));
  } else if (phase == 4 || phase == 5) {
    // A size of 0 frees the table. Doing so again is harmless, which matters because ioClose and
    // ioFree both run the closing phase.
    vtlResize(reinterpret_cast<void**>(&io->longlengths), &io->longcap, 0, sizeof(uint32_t));
    io->longcount = 0;
  }
}

// ---------------------------------------------------------------- descriptors

int vtlFormat(io_buf* io, const char* descriptor, ...) {
  // One descriptor serves both directions: each letter takes its arguments and either fills them
  // from the file or writes them. The result is the number of bytes moved, or -1 on failure.
  if (io == nullptr || (io->mode == 'r' && io->data == nullptr) || (io->mode == 'w' && io->out == nullptr)) {
    vtlDebug("bad io_buf in vtlFormat");
    return -1;
  }
  const bool reading = io->mode == 'r';
  if (reading && io->pos >= io->size) vtlDebug("File Error in vtlFormat");
  const size_t startpos = io->pos;
  const size_t startout = io->outcount;
  long produced = 0;
  va_list ap;
  va_start(ap, descriptor);
  int repeat = 1;
  bool counting = false;
  for (const char* d = descriptor; *d != '\0'; ++d) {
    const char c = *d;
    if (c >= '0' && c <= '9') {
      // The first digit replaces the default count of 1 and later digits extend it, so "12b" means
      // twelve elements.
      repeat = counting ? repeat * 10 + (c - '0') : (c - '0');
      counting = true;
      continue;
    }
    counting = false;
    const int n = repeat < 0 ? 0 : repeat;
    repeat = 1;
    switch (c) {
      case '*': case 'A':
        // The count comes from the arguments and applies to the next letter.
        repeat = va_arg(ap, int);
        if (repeat < 0) repeat = 0;
        break;
      case '.': {
        char size = d[1] != '\0' ? *++d : 'b';
        if (size != 'b' && size != 's' && size != 'i' && size != 'l') {
          vtlDebug("unknown code following '.' in vtlFormat");
          size = 'b';
        }
        // A flag takes a mask and a pointer, and the letter after the dot gives the width of the
        // field. Reading changes only the bits of the mask; writing stores 1 if any of them is
        // set.
        const int mask = va_arg(ap, int);
        void* field = va_arg(ap, void*);
        if (reading) {
          const bool on = getlong(io) != 0;
          if (size == 'b') {
            auto* f = static_cast<uint8_t*>(field);
            *f = static_cast<uint8_t>(on ? (*f | mask) : (*f & ~mask));
          } else if (size == 's') {
            auto* f = static_cast<int16_t*>(field);
            *f = static_cast<int16_t>(on ? (*f | mask) : (*f & ~mask));
          } else {
            auto* f = static_cast<int32_t*>(field);
            *f = on ? (*f | mask) : (*f & ~mask);
          }
        } else {
          int32_t v = size == 'b' ? *static_cast<uint8_t*>(field)
                      : size == 's' ? *static_cast<int16_t*>(field) : *static_cast<int32_t*>(field);
          putlong(io, (v & mask) != 0 ? 1 : 0);
        }
        break;
      }
      case 'b': {
        // The letters b, s, i and l differ only in their width in memory. In the file each element
        // is the same compact long, so a field can be widened without changing the format.
        auto* f = va_arg(ap, int8_t*);
        for (int i = 0; i < n; ++i) {
          if (reading) f[i] = static_cast<int8_t>(getlong(io));
          else putlong(io, f[i]);
        }
        break;
      }
      case 's': {
        auto* f = va_arg(ap, int16_t*);
        for (int i = 0; i < n; ++i) {
          if (reading) f[i] = static_cast<int16_t>(getlong(io));
          else putlong(io, f[i]);
        }
        break;
      }
      case 'i': case 'l': {
        auto* f = va_arg(ap, int32_t*);
        for (int i = 0; i < n; ++i) {
          if (reading) f[i] = getlong(io);
          else putlong(io, f[i]);
        }
        break;
      }
      case 'c': {
        // Raw bytes, with neither a length nor the pair coding of the text letters.
        auto* f = va_arg(ap, uint8_t*);
        if (reading) {
          for (int i = 0; i < n; ++i) f[i] = static_cast<uint8_t>(getbyte(io));
        } else {
          putbytes(io, f, static_cast<size_t>(n));
        }
        break;
      }
      case 'f': {
        auto* f = va_arg(ap, float*);
        for (int i = 0; i < n; ++i) {
          if (reading) f[i] = static_cast<float>(getdouble(io));
          else putdouble(io, f[i]);
        }
        break;
      }
      case 'd': case 'R': case 'x': case 'E': {
        auto* f = va_arg(ap, double*);
        for (int i = 0; i < n; ++i) {
          if (reading) f[i] = getdouble(io);
          else putdouble(io, f[i]);
        }
        break;
      }
      case 'D': {
        auto* f = va_arg(ap, double*);
        if (!reading) {
          // The legacy form holds magnitudes below 2 with 32 fraction bits;
          // a writer stores the value that reads back nearest (0 for what
          // the form cannot hold).
          for (int i = 0; i < n; ++i) {
            const uint64_t b = bitsof(f[i]);
            const auto u = static_cast<uint32_t>(b >> 32), l = static_cast<uint32_t>(b);
            // Worked for 0.5: its top twelve bits 3FE become FFE, and the double written starts
            // with 3FFE. The reader adds 0x400 to that, drops the overflow and gets 3FE back.
            const uint32_t low12 = ((u >> 20) - 0x400u) & 0xFFFu;
            uint64_t v = 0;
            if (f[i] != 0.0 && low12 > 0xC00u)
              v = (uint64_t(0x3000u | low12) << 48) | (((u & 0xFFFFFu) << 12) | (l >> 20));
            putdouble(io, ofbits(v));
          }
          break;
        }
        for (int i = 0; i < n; ++i) {
          const uint64_t v = bitsof(getdouble(io));
          const auto h = static_cast<uint32_t>(v >> 48);
          const auto w = static_cast<uint32_t>(v);
          if ((h & 0x3FFF) <= 0x3C00) {
            f[i] = 0.0;
          } else {
            const uint32_t upper = ((h + 0x400u) << 20) | (w >> 12);
            f[i] = ofbits((uint64_t(upper) << 32) | uint64_t(w << 20));
          }
        }
        break;
      }
      case 'C': {
        auto* len = va_arg(ap, int16_t*);
        auto* buf = va_arg(ap, char*);
        if (reading) {
          const int32_t stored = getlong(io);
          // On reading, *len gives the room in the buffer and then receives the number of
          // characters kept.
          const size_t keep = *len > 0 ? static_cast<size_t>(*len) : 0;
          size_t got = getcoded(io, stored, buf, keep);
          if (got > keep) got = keep;
          // The terminator is written only if there is room, so a text that fills the buffer has
          // none and *len must be used.
          if (got < keep) buf[got] = '\0';
          *len = static_cast<int16_t>(got);
        } else {
          const size_t l = *len > 0 ? static_cast<size_t>(*len) : 0;
          putlong(io, codedlength(buf, l));
          putcoded(io, buf, l);
        }
        break;
      }
      case 'S': case 'T': {
        auto** text = va_arg(ap, char**);
        for (int i = 0; i < n; ++i) {
          if (reading) {
            int32_t stored = getlong(io);
            vtlFreePtr(reinterpret_cast<void**>(&text[i]));
            // S stores the length plus one, so that 0 can mean a null pointer and 1 an empty text.
            // T stores the plain length, so a null pointer written with T reads back as an empty
            // text. "ab" is stored with length 3 by S and 2 by T.
            if (c == 'S') {
              if (stored <= 0) continue;
              --stored;
            }
            if (stored < 0) stored = 0;
            const size_t left = vtlBytesLeft(io);
            // The allocation is limited to the bytes left, so a false length cannot ask for more
            // than the file could fill.
            const size_t room = static_cast<size_t>(stored) < left ? static_cast<size_t>(stored) : left;
            char* t = static_cast<char*>(vtlAlloc(room + 1));
            const size_t got = getcoded(io, stored, t, room);
            t[got < room ? got : room] = '\0';
            text[i] = t;
          } else {
            const char* t = text[i];
            if (t == nullptr) {
              putlong(io, 0);
              continue;
            }
            const size_t l = std::strlen(t);
            putlong(io, codedlength(t, l) + (c == 'S' ? 1 : 0));
            putcoded(io, t, l);
          }
        }
        break;
      }
      case 'L': {
        auto* obj = va_arg(ap, vtlObj*);
        if (reading) {
          obj->layer = static_cast<int16_t>(getlong(io));
        } else {
          putlong(io, obj->layer);
          vtlDocument* doc = io->doc;
          // Writing an object also marks its layer as in use, if the layer exists and is still
          // marked 0.
          if (doc != nullptr && obj->layer >= 0 && obj->layer < doc->layercount &&
              doc->layers[obj->layer].inuse == 0)
            doc->layers[obj->layer].inuse = 1;
        }
        break;
      }
      case 'G': {
        auto** head = va_arg(ap, vtlObj**);
        vtlGroupIO(io, head);
        break;
      }
      case 'Q': {
        auto** ref = va_arg(ap, vtlObj**);
        for (int i = 0; i < n; ++i) {
          if (reading) ref[i] = vtlReadRef(io);
          else vtlWriteRef(io, ref[i]);
        }
        break;
      }
      case 'Y': {
        void* first = va_arg(ap, void*);
        // Here the count is passed on as an argument and not looped over. A negative result ends
        // the whole descriptor.
        if (vtlSymbFormatIO(io, first, n) < 0) {
          va_end(ap);
          return -1;
        }
        break;
      }
      default:
        // An unknown letter takes no argument, so an argument passed for it would be picked up by
        // the next letter.
        break;
    }
  }
  va_end(ap);
  if (reading) {
    // Reads past the end are judged only here, after the whole descriptor. The fields have been
    // set by then and must not be used when the result is -1.
    if (io->pastend) return -1;
    produced = static_cast<long>(io->pos - startpos);
  } else if (io->outerror) {
    return -1;
  } else {
    produced = static_cast<long>(io->outcount - startout);
  }
  return static_cast<int>(produced);
}

// ---------------------------------------------------------------- open and close

void ioPhase(io_buf* io, int phase) {
  for (int slot : kWriteOrder) segmenthandler(io, slot, phase);
}

void ioFree(io_buf* io) {
  if (io == nullptr) return;
  // The segment handlers run first, while io and its stream are still intact.
  ioPhase(io, io->mode == 'w' ? 5 : 4);
  for (int d = kVtlMaxDepth; d >= 0; --d) std::free(io->levels[d].buf);
  std::free(io->data);
  std::free(io->refs);
  if (io->out != nullptr) std::fclose(io->out);
  // A separate written file that still has its name here was never completed and is removed.
  // ioClose clears the name beforehand to prevent this.
  if (io->mode == 'w' && io->writtenpath != nullptr && io->path != nullptr &&
      std::strcmp(io->writtenpath, io->path) != 0)
    std::remove(io->writtenpath);
  std::free(io->path);
  std::free(io->writtenpath);
  std::free(io);
}

// With recovery set this does not return: io is freed and vtlFailure is thrown, so no caller up
// the stack may touch io again. Without it the status comes back and io stays open.
int ioFail(io_buf* io, int status, const char* message) {
  if (message != nullptr) vtlAlert(message, nullptr);
  if (io != nullptr && io->recovery) {
    ioFree(io);
    throw vtlFailure{status};
  }
  return status;
}

namespace {

void writeheader(io_buf* io, uint8_t h[64]) {
  std::memset(h, 0, 64);
  const int nibble = io->formatversion < 212 ? 15 : (io->doc != nullptr && io->doc->metric ? 1 : 0);
  putbe32(h, 0x00ABCDE0u | static_cast<uint32_t>(nibble));
  putbe32(h + 4, static_cast<uint32_t>(io->headerversion));
  putbe32(h + 8, 64);
  // Slot s is stored at byte 8 + 4 * s, so slots 1 to 6 fill bytes 12 to 35. Slot 0, the start of
  // the data, is the fixed 64 above.
  for (int s = 1; s <= 6; ++s) putbe32(h + 8 + 4 * s, io->offsets[s]);
  putbe32(h + 60, io->timestamp);
}

int failopen(io_buf** out, io_buf* io, int status, const char* alert) {
  if (alert != nullptr) vtlAlert(alert, nullptr);
  // Taken before ioFree, after which io can no longer be read.
  const bool recovery = io->recovery;
  ioFree(io);
  *out = nullptr;
  if (recovery) throw vtlFailure{status};
  return status;
}

}  // namespace

int ioOpen(io_buf** out, const char* path, int pathlen, int flags, int headerversion, bool recovery,
           vtlDocument* doc) {
  if (out != nullptr) *out = nullptr;
  // Exactly one of the two directions must be asked for.
  const int rw = flags & (kVtlRead | kVtlWrite);
  if (out == nullptr || path == nullptr || pathlen <= 0 || (rw != kVtlRead && rw != kVtlWrite)) {
    vtlAlert("TBad Arg in ioOpen", nullptr);
    if (recovery) throw vtlFailure{kVtlBadArg};
    return kVtlBadArg;
  }
  // The zeroed structure lets ioFree run after a failure at any later step, since whatever was not
  // yet set is null.
  auto* io = static_cast<io_buf*>(std::calloc(1, sizeof(io_buf)));
  if (io == nullptr) std::abort();
  io->doc = doc;
  io->recovery = recovery;
  io->flags = flags;
  io->output = true;
  io->path = static_cast<char*>(std::calloc(static_cast<size_t>(pathlen) + 1, 1));
  if (io->path == nullptr) std::abort();
  std::memcpy(io->path, path, static_cast<size_t>(pathlen));
  if (rw == kVtlRead) {
    io->mode = 'r';
    // A provisional value; the real one is derived once the segments are in.
    io->formatversion = 212;
    FILE* f = std::fopen(io->path, "rb");
    if (f == nullptr) return failopen(out, io, kVtlCantOpen, nullptr);
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
      std::fclose(f);
      return failopen(out, io, kVtlCantOpen, nullptr);
    }
    io->size = static_cast<size_t>(size);
    io->data = static_cast<uint8_t*>(std::malloc(io->size > 0 ? io->size : 1));
    // A file too large to hold is one that cannot be read, not the end of
    // the program.
    if (io->data == nullptr) {
      std::fclose(f);
      return failopen(out, io, kVtlCantOpen, nullptr);
    }
    const size_t got = std::fread(io->data, 1, io->size, f);
    std::fclose(f);
    if (got != io->size) return failopen(out, io, kVtlCantOpen, nullptr);
    if (io->size < 64) return failopen(out, io, kVtlNoHeader, nullptr);
    const uint8_t* h = io->data;
    const uint32_t magic = be32(h);
    // The low four bits vary from file to file and are masked out of the comparison. kVtlUnchecked
    // skips this test only, not the tests of size and version.
    if ((magic & ~0xFu) != 0x00ABCDE0u && (flags & kVtlUnchecked) == 0)
      return failopen(out, io, kVtlBadMagic, nullptr);
    io->nibble = static_cast<int>(magic & 0xF);
    io->timestamp = be32(h + 60);
    if (doc != nullptr) {
      doc->metric = io->nibble == 1;
      doc->timestamp = io->timestamp;
    }
    const uint32_t hv = be32(h + 4);
    if (hv > 7) return failopen(out, io, kVtlBadVersion, nullptr);
    io->headerversion = static_cast<int16_t>(hv);
    for (int s = 0; s <= 6; ++s) io->offsets[s] = be32(h + 8 + 4 * s);
    ioPhase(io, 0);
    for (int slot : kReadOrder) {
      const uint32_t off = io->offsets[slot];
      if (off > io->size) {
        return failopen(out, io, kVtlTruncated, "SFile appears to have been truncated");
      }
      // An offset of 0 means that the file has no such segment, as for slots its header version
      // does not write.
      if (off == 0) continue;
      if (!vtlSeek(io, off)) {
        vtlAlert("Wfseek failed in ioOpen1", nullptr);
        continue;
      }
      segmenthandler(io, slot, 2);
    }
    // The segments have moved the position, so it is set to the data last, ready for the first
    // object.
    if (!vtlSeek(io, io->offsets[0]))
      vtlDebug("[ioOpen] fseek failed: couldn't find data segment [%lx, %d]",
               static_cast<unsigned long>(io->offsets[0]), -1);
    io->formatversion = static_cast<int16_t>(vtlDeriveFormatVersion(io));
    if (doc != nullptr) doc->formatversion = io->formatversion;
    *out = io;
    return 0;
  }
  // Writing.
  io->mode = 'w';
  io->formatversion = doc != nullptr && doc->formatversion != 0 ? doc->formatversion : 212;
  // A device, pipe or socket at the name is no file to replace: opening it
  // could block or write into it, and a rename would put a file in its place.
  if (!qb::replaceablebyrename(io->path)) return failopen(out, io, kVtlCantOpen, nullptr);
  // In this mode the named file is written directly, so its old contents are lost at once and a
  // failed write is not removed by ioFree.
  if ((flags & kVtlUnchecked) != 0) {
    io->writtenpath = static_cast<char*>(std::calloc(static_cast<size_t>(pathlen) + 1, 1));
    if (io->writtenpath == nullptr) std::abort();
    std::memcpy(io->writtenpath, io->path, static_cast<size_t>(pathlen));
  } else {
    // A neighbouring name takes the bytes until the file is complete.
    static const char swaps[] = "$#%_@";
    std::string base(io->path);
    bool made = false;
    for (int i = 0; i <= 5 && !made; ++i) {
      // The last character is replaced by each swap character in turn and finally dropped:
      // "plan.vlm" tries "plan.vl$" first and "plan.vl" last.
      std::string cand = base;
      if (i < 5) cand.back() = swaps[i];
      else cand.pop_back();
      // Skips a candidate equal to the target, as when the name already ends in that character,
      // and the empty one left by a name of one character.
      if (cand.empty() || cand == base) continue;
      // The x makes the open fail if the file exists, so nobody's file is overwritten. The empty
      // file holds the name until it is opened for writing below.
      FILE* t = std::fopen(cand.c_str(), "wbx");
      if (t == nullptr) continue;
      std::fclose(t);
      io->writtenpath = static_cast<char*>(std::calloc(cand.size() + 1, 1));
      if (io->writtenpath == nullptr) std::abort();
      std::memcpy(io->writtenpath, cand.c_str(), cand.size());
      made = true;
    }
    if (!made) return failopen(out, io, kVtlStreamError, nullptr);
  }
  io->headerversion = static_cast<int16_t>(headerversion >= 0 && headerversion <= 7 ? headerversion : 7);
  io->timestamp = static_cast<uint32_t>(std::time(nullptr) - 315532800);
  io->out = std::fopen(io->writtenpath, "wb");
  if (io->out == nullptr) return failopen(out, io, kVtlCantOpen, nullptr);
  uint8_t h[64];
  // The offsets are still 0 here. This header reserves the first 64 bytes and is written over by
  // iofinish.
  writeheader(io, h);
  if (std::fwrite(h, 1, 64, io->out) != 64) return failopen(out, io, kVtlCantWriteHeader, nullptr);
  ioPhase(io, 1);
  const int seek = std::fseek(io->out, 64, SEEK_SET);
  if (seek != 0) vtlDebug("fseek failed: couldn't find data segment [%lx, %d]", 64ul, seek);
  *out = io;
  return 0;
}

namespace {
int iofinish(io_buf* io) {
  // Output may have been turned off; the end of the data and the segments must be written all the
  // same.
  io->output = true;
  int32_t end = -1;
  // Two values of -1 close the object data.
  vtlFormat(io, "ii", &end, &end);
  for (int slot : kWriteOrder) {
    // The version is tested now and not at opening, because a spilled record may have raised it. A
    // skipped slot keeps the offset 0, which ioOpen takes as absent.
    if (kMinVersion[slot] > io->headerversion) continue;
    io->offsets[slot] = static_cast<uint32_t>(std::ftell(io->out));
    segmenthandler(io, slot, 3);
  }
  const long endpos = std::ftell(io->out);
  uint8_t h[64];
  io->offsets[0] = 64;
  // Only now are all offsets known, so the header is written a second time over the first.
  writeheader(io, h);
  bool headerok = std::fseek(io->out, 0, SEEK_SET) == 0 && std::fwrite(h, 1, 64, io->out) == 64;
  std::fseek(io->out, endpos, SEEK_SET);
  if (std::fflush(io->out) != 0) io->outerror = true;
  if (io->outerror || std::ferror(io->out)) return kVtlStreamError;
  return headerok ? 0 : kVtlCantWriteHeader;
}
}  // namespace

int ioClose(io_buf* io) {
  if (io == nullptr) return kVtlBadArg;
  int status = 0;
  if (io->mode == 'w') {
    status = iofinish(io);
    ioPhase(io, 5);
    // Closing flushes what is still buffered and can be the first step to fail, so its result
    // counts too.
    if (std::fclose(io->out) != 0 && status == 0) status = kVtlStreamError;
    // Keeps ioFree from closing the stream again.
    io->out = nullptr;
    // The old file is touched only after the new one has been written and closed without error.
    if (status == 0 && std::strcmp(io->writtenpath, io->path) != 0) {
      // rename does not replace an existing file on every platform, so the old one is removed
      // first.
      std::remove(io->path);
      if (std::rename(io->writtenpath, io->path) != 0) status = kVtlStreamError;
    }
    if (status != 0) std::remove(io->writtenpath);
    // The written name is gone either way (renamed or removed).
    std::free(io->writtenpath);
    io->writtenpath = nullptr;
  } else {
    ioPhase(io, 4);
  }
  // The failure is thrown only after io has been freed. Whatever the outcome, io is gone after
  // this call and must not be used.
  if (status != 0 && io->recovery) {
    ioFree(io);
    throw vtlFailure{status};
  }
  ioFree(io);
  return status;
}
