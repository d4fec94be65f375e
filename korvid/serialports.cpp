// Serial ports: terminal-style setting words from the device table, applied
// to the port through termios, and reading with a short gap between bytes.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/model/work.h"
#include "korvid/channels.h"
#include "korvid/devices.h"

namespace {

constexpr int kBaudWords = 4;  // the table's "word" kind that sets bits 0-4 of the control word
constexpr int kNoEffect = 5;   // local-mode words: accepted, nothing changes

struct zserialword {
  const char* word;
  int kind;       // kSerialInput, kSerialOutput, kSerialControl, kBaudWords, kNoEffect
  uint16_t value;
};

// Looked up in this order; the first match wins.
constexpr zserialword kSerialWords[] = {
    {"ienqak", kSerialInput, 0x2000}, {"ixoff", kSerialInput, 0x1000}, {"ixany", kSerialInput, 0x800},
    {"ixon", kSerialInput, 0x400},    {"iuclc", kSerialInput, 0x200},  {"icrnl", kSerialInput, 0x100},
    {"igncr", kSerialInput, 0x80},    {"inlcr", kSerialInput, 0x40},   {"istrip", kSerialInput, 0x20},
    {"inpck", kSerialInput, 0x10},    {"parmrk", kSerialInput, 0x8},   {"ignpar", kSerialInput, 0x4},
    {"brkint", kSerialInput, 0x2},    {"ignbrk", kSerialInput, 0x1},
    {"ofdel", kSerialOutput, 0x80},   {"ofill", kSerialOutput, 0x40},  {"onlret", kSerialOutput, 0x20},
    {"onocr", kSerialOutput, 0x10},   {"ocrnl", kSerialOutput, 0x8},   {"onlcr", kSerialOutput, 0x4},
    {"olcuc", kSerialOutput, 0x2},    {"opost", kSerialOutput, 0x1},
    {"loblk", kSerialControl, 0},     {"clocal", kSerialControl, 0x1000}, {"hupcl", kSerialControl, 0x800},
    {"parodd", kSerialControl, 0x400}, {"parenb", kSerialControl, 0x200}, {"cread", kSerialControl, 0x100},
    {"cstopb", kSerialControl, 0x80}, {"cs8", kSerialControl, 0x60},  {"cs7", kSerialControl, 0x40},
    {"cs6", kSerialControl, 0x20},
    {"38400", kBaudWords, 18},        {"19200", kBaudWords, 17},       {"9600", kBaudWords, 16},
    {"4800", kBaudWords, 14},         {"2400", kBaudWords, 12},        {"1200", kBaudWords, 10},
    {"600", kBaudWords, 8},           {"300", kBaudWords, 7},          {"150", kBaudWords, 5},
    {"110", kBaudWords, 3},
    {"noflsh", kNoEffect, 0x80},      {"echonl", kNoEffect, 0x40},     {"echok", kNoEffect, 0x20},
    {"echoe", kNoEffect, 0x10},       {"echo", kNoEffect, 0x8},        {"xcase", kNoEffect, 0x4},
    {"icanon", kNoEffect, 0x2},       {"isig", kNoEffect, 0x1},
};

// The speed of a baud code; 0 for the codes termios has no speed for.
speed_t baudspeed(int code) {
  switch (code) {
    case 1: return B50;
    case 2: return B75;
    case 3: return B110;
    case 4: return B134;
    case 5: return B150;
    case 6: return B200;
    case 7: return B300;
    case 8: return B600;
    case 10: return B1200;
    case 11: return B1800;
    case 12: return B2400;
    case 14: return B4800;
    case 16: return B9600;
    case 17: return B19200;
    case 18: return B38400;
    case 19: return B57600;
    case 20: return B115200;
    case 21: return B230400;
    case 22: return B460800;
    case 9: case 13: case 15: return 0;  // 900, 3600 and 7200 baud
    default: return B4800;
  }
}

int negerrno() { return errno > 0 ? -errno : -5; }

}  // namespace

int parseserialparams(int16_t* settings, const char* text) {
  for (int i = 0; i < 4; ++i) settings[i] = 0;
  const char* p = text != nullptr ? text : "";
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0') break;
    const char* start = p;
    while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
    bool clear = *start == '-';
    if (clear) ++start;
    char word[16];
    size_t n = static_cast<size_t>(p - start);
    if (n == 0 || n >= sizeof word) continue;  // longer than every word of the table
    for (size_t i = 0; i < n; ++i) {
      char c = start[i];
      word[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    word[n] = '\0';
    for (const zserialword& w : kSerialWords) {
      if (std::strcmp(w.word, word) != 0) continue;
      if (w.kind == kBaudWords) {
        settings[kSerialControl] = static_cast<int16_t>((settings[kSerialControl] & ~0x1F) | w.value);
      } else if (w.kind != kNoEffect) {
        uint16_t v = static_cast<uint16_t>(settings[w.kind]);
        v = clear ? static_cast<uint16_t>(v & ~w.value) : static_cast<uint16_t>(v | w.value);
        settings[w.kind] = static_cast<int16_t>(v);
      }
      break;
    }
  }
  return 0;
}

bool buildserialtermios(const int16_t* settings, struct termios* t) {
  const auto in = static_cast<uint16_t>(settings[kSerialInput]);
  const auto control = static_cast<uint16_t>(settings[kSerialControl]);
  // Binary transfer: no translation, no flow control of any kind, no
  // parity checking, 8 data bits, no parity, 1 stop bit, 300 baud.
  ::cfmakeraw(t);
  t->c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | PARMRK | ISTRIP | IGNPAR);
  t->c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  t->c_cflag |= CS8 | CLOCAL | CREAD;
  if (in & 0x4) t->c_iflag &= ~static_cast<tcflag_t>(INPCK);
  if (in & 0x10) t->c_iflag |= INPCK;
  if (in & 0x400) t->c_iflag |= IXON;
  if (in & 0x1000) t->c_iflag |= IXOFF;
  const speed_t speed = baudspeed(control & 0x1F);
  if (speed == 0) return false;
  ::cfsetispeed(t, speed);
  ::cfsetospeed(t, speed);
  if (control & 0x200) {
    t->c_cflag |= PARENB;
    if (control & 0x400) t->c_cflag |= PARODD;
  }
  if (control & 0x80) t->c_cflag |= CSTOPB;
  t->c_cflag &= ~static_cast<tcflag_t>(CSIZE);
  if ((control & 0x60) == 0x60) {
    t->c_cflag |= CS8;
  } else if (control & 0x40) {
    t->c_cflag |= CS7;
  } else if (control & 0x20) {
    t->c_cflag |= CS6;
  } else {
    t->c_cflag |= CS5;
  }
  // Reads return once a byte is there; the gap between bytes is timed by
  // readserialport.
  t->c_cc[VMIN] = 1;
  t->c_cc[VTIME] = 0;
  return true;
}

int setupserialport(int32_t handle, const int16_t* settings) {
  struct termios t;
  if (::tcgetattr(handle, &t) != 0) return negerrno();
  if (!buildserialtermios(settings, &t)) return -EINVAL;
  if (::tcsetattr(handle, TCSANOW, &t) != 0) return negerrno();
  // DTR and RTS on; a port without modem lines (a pseudo-terminal) has none
  // to set.
  int lines = TIOCM_DTR | TIOCM_RTS;
  (void)::ioctl(handle, TIOCMBIS, &lines);
  return 0;
}

int purgeserialport(int32_t handle, int mode) {
  int which;
  switch (mode) {
    case 0: which = TCIFLUSH; break;
    case 1: which = TCOFLUSH; break;
    case 2: which = TCIOFLUSH; break;
    default: {
      const bool out = (mode & (1 | 4)) != 0;
      const bool in = (mode & (2 | 8)) != 0;
      if (!out && !in) return 0;
      which = out && in ? TCIOFLUSH : out ? TCOFLUSH : TCIFLUSH;
      break;
    }
  }
  return ::tcflush(handle, which) == 0 ? 0 : negerrno();
}

int applyserialparams(zdevice* chan, const char* params) {
  zopendevice* od = chan->open;
  std::memset(od->serial, 0, sizeof od->serial);
  parseserialparams(od->serial, params);
  return setupserialport(od->handle[0], od->serial);
}

int readserialport(int32_t handle, char* buffer, int count) {
  int got = 0;
  while (got < count) {
    struct pollfd p {handle, POLLIN, 0};
    // No limit on the wait for the first byte; then a gap of 10 ms ends it.
    const int r = ::poll(&p, 1, got == 0 ? -1 : 10);
    if (r < 0) {
      if (errno == EINTR && !(gwork != nullptr && gwork->stopflag)) continue;
      return got > 0 ? got : negerrno();
    }
    if (r == 0) break;
    const ssize_t n = ::read(handle, buffer + got, static_cast<size_t>(count - got));
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return got > 0 ? got : negerrno();
    }
    if (n == 0) break;
    got += static_cast<int>(n);
  }
  return got;
}

int flushdevicebuffers(int32_t handle) {
  // Waits until a terminal device has sent what it was given; other devices
  // have no buffers of their own to drain.
  if (::isatty(handle)) return ::tcdrain(handle) == 0 ? 0 : negerrno();
  return 0;
}
