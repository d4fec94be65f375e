// Reading, writing and positioning of open channels through the 1,024-byte
// buffer of the open-device record.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "korvid/channels.h"
#include "korvid/cmdwindows.h"
#include "korvid/devices.h"
#include "platform/base/codepage.h"
#include "platform/base/paths.h"

namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';

bool iseol(char c) { return c == CR || c == LF; }
bool hascode(const zopendevice* od) { return od->msgcode[0] != ' '; }
int negerrno() { return errno > 0 ? -errno : -5; }

// Statuses with a smaller magnitude are the system's own error numbers.
constexpr int kErrnoLimit = 300;

// What is typed at a terminal comes in the terminal's UTF-8, and the core
// reads its own code page (which takes no more bytes for a character); the
// new count of the n bytes converted in place.
int fromterminal(char* buffer, int n) {
  const std::string text = qb::fromutf8(std::string(buffer, static_cast<size_t>(n)));
  const int m = text.size() < static_cast<size_t>(n) ? static_cast<int>(text.size()) : n;
  std::memcpy(buffer, text.data(), static_cast<size_t>(m));
  return m;
}

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kTops = 0x8080808080808080ull;

uint64_t wordat(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// Whether any byte of w is c: a byte equal to c is zero in w ^ c, and only
// a zero byte (or one above a zero byte) keeps its top bit here.
bool hasbyte(uint64_t w, char c) {
  const uint64_t x = w ^ (kOnes * static_cast<unsigned char>(c));
  return ((x - kOnes) & ~x & kTops) != 0;
}

// Whether bytes hold only ASCII, which reads the same in both. Every buffer
// of a file is asked.
bool plainbytes(const char* buffer, int n) { return qb::allascii(buffer, static_cast<size_t>(n)); }

// Bytes before the first line end among the first n of p, eight at a time
// up to the word that holds one.
int untileol(const char* p, int n) {
  int k = 0;
  while (k + 8 <= n) {
    const uint64_t w = wordat(p + k);
    if (hasbyte(w, CR) || hasbyte(w, LF)) break;
    k += 8;
  }
  while (k < n && p[k] != CR && p[k] != LF) ++k;
  return k;
}

// Whether the handle reads the user's terminal (the one standard input,
// output or error is on), not a device line that merely is a terminal too
// (a serial digitizer's bytes are not text).
bool isuserterminal(int handle) {
  struct stat at;
  if (::isatty(handle) != 1 || ::fstat(handle, &at) != 0) return false;
  for (int fd : {0, 1, 2}) {
    struct stat sb;
    if (::isatty(fd) == 1 && ::fstat(fd, &sb) == 0 && sb.st_rdev == at.st_rdev) return true;
  }
  return false;
}

// Refills the buffer of a local channel; the new fill, or a negative status.
int readdevicebuffer(zopendevice* od) {
  int n;
  errno = 0;
  switch (od->kind) {
    case kDevCallback:
      if (od->callbacks == nullptr || od->callbacks->read == nullptr) return -5;
      n = od->callbacks->read(od->handle[0], od->handle[1], od->buffer, kChannelBufferSize);
      if (n < 0) return negerrno();
      break;
    case kDevPrinter:
      n = readrawprinter(od->handle[0], od->buffer, kChannelBufferSize);
      if (n < 0) return n;
      break;
    case kDevHttp:
      n = readurl(od->handle[0], od->buffer, kChannelBufferSize);
      if (n < 0) return n;
      break;
    case kDevSerial:
      n = readserialport(od->handle[0], od->buffer, kChannelBufferSize);
      if (n < 0) return n;
      break;
    default:
      n = readfilehandle(od->handle[0], od->buffer, kChannelBufferSize);
      if (n < 0) return negerrno();
      // Only bytes that a conversion would change ask what the handle is
      // (a plain file opened by name is known not to be a terminal).
      if (n > 0 && !plainbytes(od->buffer, n) && !isplainreadhandle(od->handle[0]) &&
          isuserterminal(od->handle[0]))
        n = fromterminal(od->buffer, n);
      break;
  }
  if (n > kChannelBufferSize) n = kChannelBufferSize;
  od->fill = n;
  od->readindex = 0;
  touchopendevice(od);
  return n;
}

// One character, with the second half of a CR LF or LF CR pair skipped.
int readonechar(zopendevice* od, char* out) {
  for (;;) {
    if (od->readindex >= od->fill) {
      int s = readdevicebuffer(od);
      if (s < 0) return s;
    }
    if (od->fill == 0) {
      *out = 0;
      return kStatEnd;
    }
    char c = od->buffer[od->readindex++];
    ++od->position;
    if (od->pendingeol != 0) {
      if (iseol(c)) {
        bool other = c != static_cast<char>(od->pendingeol);
        od->pendingeol = 0;
        if (other) continue;
      } else {
        od->pendingeol = 0;
      }
    }
    *out = c;
    return 1;
  }
}

// After n characters without a line end: a line end that follows at once
// still ends this line, so a line of exactly the limit is not an overflow.
bool takelineend(zopendevice* od) {
  if (od->readindex >= od->fill) {
    if (readdevicebuffer(od) <= 0) return od->fill == 0;  // the data ends here
  }
  char c = od->buffer[od->readindex];
  if (!iseol(c)) return false;
  ++od->readindex;
  ++od->position;
  od->pendingeol = static_cast<uint8_t>(c);
  return true;
}

// One line into buf (n characters, blank filled); the status, count in *count.
// Runs of the buffer up to a line end are copied at once; the bytes consumed
// and the pending line end come out as reading them one at a time would.
int readlinebuffer(zopendevice* od, char* buf, int n, int* count) {
  std::memset(buf, ' ', n);
  int got = 0;
  int s = 0;
  bool sawend = false;
  while (got < n) {
    if (od->readindex >= od->fill) {
      s = readdevicebuffer(od);
      if (s < 0) break;
      if (od->fill == 0) {
        s = kStatEnd;
        break;
      }
    }
    if (od->pendingeol != 0) {
      char c = od->buffer[od->readindex];
      bool other = iseol(c) && c != static_cast<char>(od->pendingeol);
      od->pendingeol = 0;
      if (other) {
        // The second half of the previous line end.
        ++od->readindex;
        ++od->position;
        continue;
      }
    }
    const char* p = od->buffer + od->readindex;
    int avail = od->fill - od->readindex;
    int take = n - got < avail ? n - got : avail;
    const int k = untileol(p, take);
    std::memcpy(buf + got, p, static_cast<size_t>(k));
    got += k;
    od->readindex += k;
    od->position += k;
    s = 1;
    if (k < take) {
      od->pendingeol = static_cast<uint8_t>(p[k]);
      ++od->readindex;
      ++od->position;
      sawend = true;
      break;
    }
  }
  *count = got;
  if (s < 0 && -s < kErrnoLimit) return s;
  if (s == kStatTimeout) {
    if (got == 0) return kStatTimeout;
    buf[got] = '\0';
    return kStatPartialTimeout;
  }
  if (s >= 0 && !sawend && got == n && n > 1 && !takelineend(od)) return kStatOverflow;
  if (s == kStatEnd && got == 0) return kStatEnd;
  if (n > 1) buf[got] = '\0';
  return got;
}

// Raw bytes without line handling.
int readrawbuffer(zopendevice* od, char* buf, int n, int* count) {
  std::memset(buf, 0, n);
  int got = 0;
  int s = 0;
  while (got < n) {
    char c;
    s = readonechar(od, &c);
    if (s < 0) break;
    buf[got++] = c;
  }
  *count = got;
  if (s < 0 && -s < kErrnoLimit) return s;
  if (s == kStatTimeout) return got == 0 ? kStatTimeout : kStatPartialTimeout;
  if (s == kStatEnd && got == 0) return kStatEnd;
  return got;
}

// End test of plain files, local pipes and callback channels.
void atendofdata(zdevice* chan) {
  zopendevice* od = chan->open;
  for (int pass = 0; pass < 2; ++pass) {
    if (od->readindex >= od->fill) {
      int s = readdevicebuffer(od);
      if (s < 0) {
        setchannelerror(s, chan);
        return;
      }
      if (od->fill == 0) {
        od->ateof = 1;
        return;
      }
    }
    char c = od->buffer[od->readindex];
    if (od->pendingeol == 0 || !iseol(c) || c == static_cast<char>(od->pendingeol)) return;
    // The second half of the last line end.
    ++od->readindex;
    ++od->position;
    od->pendingeol = 0;
  }
}

// Hands the pending bytes over; code is the channel's own code field.
void flushchannelbuffer(zdevice* chan, char* code) {
  zopendevice* od = chan->open;
  if (od->fill == 0) return;
  od->buffer[od->fill] = '\0';
  int r;
  errno = 0;
  if (islocalkind(od->kind)) {
    if (od->kind == kDevCallback) {
      r = (od->callbacks && od->callbacks->write)
              ? od->callbacks->write(od->handle[0], od->handle[1], od->buffer, od->fill)
              : -1;
    } else if (od->kind == kDevPrinter) {
      r = writerawprinter(od->handle[0], od->buffer, od->fill);
    } else {
      r = writefilehandle(od->handle[0], od->buffer, od->fill);
      // The user is told at once; the code alone may not reach anyone.
      if (r < 0) showinfobox(getwritefailuretext());
    }
    if (r < 0) {
      errnotocode(negerrno(), code, "");
    }
  } else {
    r = remotewrite(chan, od->buffer, od->fill);
    if (r < 0) errnotocode(r, code, "");
  }
  od->fill = 0;
  touchopendevice(od);
  notechannelwrite();
  if (r >= 0) {
    std::memset(code, ' ', 6);
    od->ateof = 0;
  }
}

bool readable(const zdevice* chan) {
  return chan->open != nullptr && chan->open->errorstate == kChanOk;
}

// Reads one line of at most n characters; the count delivered.
int readline(zdevice* chan, char* text, int n) {
  zopendevice* od = chan->open;
  if (od == nullptr) return 0;
  if (od->errorstate == kChanOverflow) {
    // The rest of an over-long line is read as the next line.
    od->errorstate = kChanOk;
    std::memset(od->msgcode, ' ', 6);
  }
  if (od->errorstate != kChanOk) return 0;
  int count = 0;
  int s;
  if (islocalkind(od->kind)) {
    s = readlinebuffer(od, text, n, &count);
  } else {
    s = remoteread(chan, text, n, &count, 0);
  }
  if (s < 0) {
    setchannelerror(s, chan);
    if (s != kStatOverflow && s != kStatPartialTimeout) count = 0;
  }
  text[count] = '\0';
  return count;
}

}  // namespace

// ---- reading

void readchannelline(zdevice* chan, char* text, int16_t* length) {
  int n = readline(chan, text, kChannelLineMax);
  if (length) *length = static_cast<int16_t>(n);
}

void readchannelline2(zdevice* chan, char* text, int* length) {
  int n = readline(chan, text, kChannelLineMax);
  if (length) *length = n;
}

int readchannellinen(zdevice* chan, int length, char* text) {
  if (length < 1) {
    if (text) text[0] = '\0';
    return 0;
  }
  return readline(chan, text, length);
}

void readchannelblock(zdevice* chan, int length, char* bytes, int* count) {
  if (count) *count = 0;
  if (!readable(chan)) return;
  zopendevice* od = chan->open;
  if (length > kChannelLineMax) length = kChannelLineMax;
  if (length < 0) length = 0;
  int got = 0;
  int s;
  if (islocalkind(od->kind)) {
    s = readrawbuffer(od, bytes, length, &got);
  } else {
    s = remoteread(chan, bytes, length, &got, 1);
  }
  if (s < 0) {
    setchannelerror(s, chan);
    if (s != kStatPartialTimeout) got = 0;
  }
  if (got < length) bytes[got] = '\0';
  if (count) *count = got;
}

char readchannelchar(zdevice* chan, char* ch) {
  char c = 0;
  if (readable(chan)) {
    zopendevice* od = chan->open;
    int s;
    if (islocalkind(od->kind)) {
      s = readonechar(od, &c);
    } else {
      int got = 0;
      s = remoteread(chan, &c, 1, &got, 2);
      if (s == 0) od->ateof = 1;
    }
    if (s < 0) {
      c = 0;
      setchannelerror(s, chan);
    }
  }
  if (ch) *ch = c;
  return c;
}

bool channeleof(zdevice* chan) {
  zopendevice* od = chan->open;
  if (od == nullptr) return true;
  if (od->errorstate == kChanOk && od->readflag && !od->ateof &&
      (od->kind == kDevFile || od->kind == kDevPipe || od->kind == kDevCallback))
    atendofdata(chan);
  // A channel that failed or timed out delivers no further line either, so
  // a loop reading to the end stops there too.
  return od->ateof || od->errorstate == kChanFailed || od->errorstate == kChanTimedOut;
}

void channeleofint(zdevice* chan, int* out) { *out = channeleof(chan) ? 1 : 0; }

// ---- writing

void flushchannel(zdevice* chan) {
  zopendevice* od = chan->open;
  if (od == nullptr) return;
  flushchannelbuffer(chan, od->msgcode);
  if (hascode(od)) od->errorstate = kChanFailed;
}

void writechannelchar(zdevice* chan, char ch) {
  if (!readable(chan)) return;
  zopendevice* od = chan->open;
  od->buffer[od->fill++] = ch;
  touchopendevice(od);
  if (od->fill >= kChannelFlushAt) flushchannel(chan);
}

void writechanneltext(zdevice* chan, char ch) {
  if (ch == CR) {
    writechannelnewline(chan);
  } else {
    writechannelchar(chan, ch);
  }
}

void writechannelnewline(zdevice* chan) {
  if (chan->mode <= 2 || !readable(chan)) return;
  writechannelchar(chan, CR);
  writechannelchar(chan, LF);
  flushchannel(chan);
}

void writechannelline(zdevice* chan, const char* text, int16_t length) {
  if (!readable(chan)) return;
  for (int i = 0; i < length; ++i) writechannelchar(chan, text[i]);
  writechannelnewline(chan);
}

void writechannelbytes(zdevice* chan, const char* bytes, int length) {
  if (!readable(chan)) return;
  for (int i = 0; i < length; ++i) writechannelchar(chan, bytes[i]);
  flushchannel(chan);
}

// ---- positioning

int seekchannel(zdevice* chan, int32_t position) {
  zopendevice* od = chan->open;
  if (od == nullptr) return -1;
  if (od->errorstate != kChanOk || (od->kind != kDevFile && od->kind != kDevCallback)) {
    setchannelerror(kStatNoSeek, chan);
    return -1;
  }
  if (!od->readflag) {
    flushchannel(chan);
    if (od->errorstate != kChanOk) return -1;
  }
  errno = 0;
  int r;
  if (od->kind == kDevCallback) {
    r = (od->callbacks && od->callbacks->seek)
            ? od->callbacks->seek(od->handle[0], od->handle[1], position, 0)
            : -1;
  } else {
    r = seekfilehandle(od->handle[0], position, 0);
  }
  if (r == -1) {
    setchannelerror(negerrno(), chan);
    return -1;
  }
  if (od->readflag) {
    od->fill = 0;
    od->readindex = 0;
    od->pendingeol = 0;
    od->position = position;
    touchopendevice(od);
  }
  od->ateof = 0;
  return 0;
}

void rewindchannel(zdevice* chan) {
  zopendevice* od = chan->open;
  if (od == nullptr) return;
  // Pending output is handed over first rather than dropped with the buffer.
  if (od->writeflag && od->errorstate == kChanOk) flushchannel(chan);
  // Nothing taken since opening or the last positioning: a stream that
  // cannot be positioned (a terminal) is still at its start.
  const bool untouched = od->fill == 0 && od->readindex == 0 && od->position == 0 && od->pendingeol == 0;
  od->ateof = 0;
  od->fill = 0;
  od->readindex = 0;
  od->position = 0;
  od->pendingeol = 0;
  touchopendevice(od);
  errno = 0;
  int r;
  if (od->kind == kDevCallback) {
    r = (od->callbacks && od->callbacks->seek)
            ? od->callbacks->seek(od->handle[0], od->handle[1], 0, 0)
            : -1;
  } else if (od->kind == kDevHttp) {
    // The handle of an address is no descriptor: positioning it as one
    // would move some other open file of the process.
    r = seekurl(od->handle[0], 0, 0) < 0 ? -1 : 0;
    if (r == -1) errno = EBADF;
  } else if (od->kind == kDevPrinter) {
    // A spooler job, not a descriptor, and a job cannot be taken back.
    r = -1;
    errno = ESPIPE;
  } else {
    r = seekfilehandle(od->handle[0], 0, 0);
  }
  if (r == -1 && !(untouched && errno == ESPIPE)) setchannelerror(negerrno(), chan);
}

int seekchannelnear(zdevice* chan, int32_t position) {
  zopendevice* od = chan->open;
  if (od == nullptr) return -1;
  if (od->errorstate == kChanOk && od->kind == kDevFile && od->readflag && !od->writeflag) {
    // position counts the bytes taken since the last positioning, so the
    // buffer starts at position - readindex in the file.
    int32_t base = od->position - od->readindex;
    if (position >= base && position <= base + od->fill) {
      od->readindex = position - base;
      od->position = position;
      od->pendingeol = 0;
      od->ateof = 0;
      return 0;
    }
  }
  return seekchannel(chan, position);
}

bool channelfilestamp(const zdevice* chan, uint64_t stamp[4]) {
  const zopendevice* od = chan->open;
  if (od == nullptr || od->kind != kDevFile || od->handle[0] < 0) return false;
  struct stat st {};
  if (::fstat(od->handle[0], &st) != 0) return false;
  stamp[0] = static_cast<uint64_t>(st.st_ino) ^ (static_cast<uint64_t>(st.st_dev) << 32);
  stamp[1] = static_cast<uint64_t>(st.st_size);
  stamp[2] = static_cast<uint64_t>(st.st_mtim.tv_sec);
  stamp[3] = static_cast<uint64_t>(st.st_mtim.tv_nsec) ^ (static_cast<uint64_t>(st.st_ctim.tv_nsec) << 32);
  return true;
}

// ---- reading marks

namespace {
uint32_t gfillgen = 0;

bool markable(const zopendevice* od) { return channelmarkable(od); }
}  // namespace

void touchopendevice(zopendevice* od) { od->fillgen = ++gfillgen; }
uint32_t gchannelwrites = 0;

bool getchannelmark(const zdevice* chan, zchanmark* mark) {
  const zopendevice* od = chan != nullptr ? chan->open : nullptr;
  if (!markable(od)) return false;
  *mark = zchanmark{od, od->fillgen, od->fill, od->readindex, od->position, od->pendingeol, od->ateof};
  return true;
}

bool samechannelmark(const zchanmark& a, const zchanmark& b) {
  return a.open == b.open && a.fillgen == b.fillgen && a.fill == b.fill && a.readindex == b.readindex &&
         a.position == b.position && a.pendingeol == b.pendingeol && a.ateof == b.ateof;
}

bool setchannelmark(zdevice* chan, const zchanmark& mark) {
  zopendevice* od = chan != nullptr ? chan->open : nullptr;
  if (!markable(od) || od != mark.open || od->fillgen != mark.fillgen || od->fill != mark.fill) return false;
  od->readindex = mark.readindex;
  od->position = mark.position;
  od->pendingeol = mark.pendingeol;
  od->ateof = mark.ateof;
  return true;
}

bool channelbuffered(const zdevice* chan, int32_t position) {
  const zopendevice* od = chan != nullptr ? chan->open : nullptr;
  if (!markable(od)) return false;
  int32_t base = od->position - od->readindex;
  return position >= base && position <= base + od->fill;
}
