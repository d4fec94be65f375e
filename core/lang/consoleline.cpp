#include "core/lang/consoleline.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/func/numformat.h"
#include "core/lang/blockstore.h"
#include "core/lang/icode.h"
#include "core/lang/unparser.h"
#include "core/model/varname.h"
#include "core/model/work.h"
#include "korvid/channels.h"
#include "platform/base/codepage.h"

zconsoleline gconsole{};

namespace {

consolesink gsink = stdoutconsolesink;

int stdinkey() {
  int c = std::getchar();
  if (c == EOF || c == '\n' || c == '\r') return kConEndLine;
  return c;
}
consolekeysource gkeysource = stdinkey;

// Keys read ahead of their use (process-wide).
char gtypeahead[kConsoleLineSize];
int gtypeaheadcount = 0;
int gtypeaheadnext = 0;

bool redirected() { return gwork != nullptr && gwork->outputopen != 0; }

bool printable(uint8_t b) { return (b >= 32 && b <= 126) || (b >= 160 && b <= 254); }

// The bytes that stand for display attributes, clearing and positioning in
// a console line, never text.
bool consolecontrol(uint8_t b) { return (b >= 128 && b <= 148) || b == 157 || b == 158; }

// The lead byte of a double-byte character whose trail byte is still to
// come with the next flushed piece of the line.
uint8_t gstdoutlead = 0;

// Appends a formatted number of the number formatters' buffer.
void outformatted(const char* buffer, int start, int end) {
  if (end > start) outbytes(buffer + start, end - start);
}

}  // namespace

consolesink setconsolesink(consolesink sink) {
  consolesink old = gsink;
  gsink = sink != nullptr ? sink : stdoutconsolesink;
  return old;
}

void stdoutconsolesink(const uint8_t* bytes, int length) {
  int start = 0;
  // A line that begins with a cursor address loses it: a terminal has no
  // cursor of the console's own.
  if (length > 0 && bytes[0] == kConCursor) start = length >= 3 ? 3 : length;
  std::string text;
  bool endline = false;
  for (int i = start; i < length; ++i) {
    const uint8_t b = bytes[i];
    if (gstdoutlead != 0) {
      // A line flushed past 80 bytes may part a double-byte character.
      const uint8_t lead = gstdoutlead;
      gstdoutlead = 0;
      if (b >= 0x40 && b != 0x7F && b != 0xFF) {
        text += static_cast<char>(lead);
        text += static_cast<char>(b);
        continue;
      }
    }
    if (b == kConEndLine) endline = true;
    if (consolecontrol(b)) continue;
    if (b >= 0x80 && qb::isleadbyte(b)) {
      gstdoutlead = b;
      continue;
    }
    if (printable(b)) text += static_cast<char>(b);
  }
  // The terminal reads UTF-8; the core's texts are in its code page.
  if (!text.empty()) {
    const std::string out = qb::toutf8(text);
    std::fwrite(out.data(), 1, out.size(), stdout);
  }
  if (endline) std::fputc('\n', stdout);
  std::fflush(stdout);
}

void outchar(uint8_t b) {
  zconsoleline& c = gconsole;
  if (b == kConBell && c.bell == 0) return;
  // A cursor address and its two bytes never straddle a flush.
  if (b == kConCursor && c.length > 77) flushoutline();
  if (c.length >= kConsoleLineSize) flushoutline();
  c.text[c.length++] = b;
  if (b >= 128) {
    if (b == kConCursor) {
      c.linecounter = 0;
    } else if (b == kConClearAll) {
      c.linecounter = 1;
    } else if (b == kConFlush) {
      flushoutline();
      return;
    }
  }
  if (c.length > kConsoleLineFlushAt) flushoutline();
}

void outbytes(const char* bytes, int length) {
  for (int i = 0; i < length; ++i) outchar(static_cast<uint8_t>(bytes[i]));
}

void outtext(const char* text) {
  if (text == nullptr) return;
  outbytes(text, static_cast<int>(std::strlen(text)));
}

void outtextn(const char* text) {
  if (text == nullptr) return;
  int n = 0;
  while (n < 260 && text[n] != '\0') ++n;
  outbytes(text, n);
}

void outline(const char* text) {
  outtext(text);
  outchar(kConEndLine);
  flushoutline();
  if (!redirected()) ++gconsole.linecounter;
}

void newline() { outline(""); }

void flushoutline() {
  zconsoleline& c = gconsole;
  int n = c.length;
  c.length = 0;  // a writer that prints through the console meets an empty line
  if (redirected()) {
    if (gconsole.outputkind >= 3 && gwork->outputfile != nullptr) {
      zdevice* chan = static_cast<zdevice*>(gwork->outputfile);
      for (int i = 0; i < n; ++i) {
        if (c.text[i] == kConEndLine) {
          writechannelnewline(chan);
        } else {
          writechannelchar(chan, static_cast<char>(c.text[i]));
        }
      }
      return;
    }
    if (gconsole.outputkind == 2) {
      stdoutconsolesink(c.text, n);
      return;
    }
  }
  if (n > 0) gsink(c.text, n);
}

void flushconsole() {
  // The screen driver's pending text run is written by the sink itself.
  flushoutline();
}

void outnumber(double value, int width, int decimals) {
  char buffer[kNumTextSize];
  int pos = 0;
  formatreal('D', width, decimals, buffer, 0, &pos, value);
  outformatted(buffer, 0, pos);
}

void outreal(float value, int mode, float unitscale) {
  char letter = 'D';
  int decimals = 3;
  if (coresettings != nullptr) {
    if (unitscale > 10.0f) {
      letter = coresettings->inchformat;
      decimals = coresettings->inchdecimals;
    } else {
      letter = coresettings->metricformat;
      decimals = coresettings->metricdecimals;
    }
    if (letter == '\0') letter = 'D';
  }
  char buffer[kNumTextSize];
  int pos = 0;
  formatnumber(static_cast<double>(value), letter, mode, decimals, buffer, 0, &pos);
  outformatted(buffer, 0, pos);
}

void outrealorbig(float value, float unitscale) {
  if (value >= 1e10f) {
    outtext(" BIG");
    return;
  }
  outreal(value, 1, unitscale);
}

void outposition(int column, int row) {
  outchar(kConCursor);
  gconsole.linecounter = 0;
  outchar(static_cast<uint8_t>(column + 8));
  outchar(static_cast<uint8_t>(row + 8));
}

void outversion(int code) {
  // A 16-bit code: at most 65535, so the major part has one or two digits.
  code &= 0xFFFF;
  char text[12];
  int major = code / 1000;
  int n = 0;
  if (major >= 10) text[n++] = static_cast<char>('0' + major / 10 % 10);
  text[n++] = static_cast<char>('0' + major % 10);
  text[n++] = '.';
  text[n++] = static_cast<char>('0' + code / 100 % 10);
  text[n++] = static_cast<char>('0' + code / 10 % 10);
  text[n++] = '.';
  text[n++] = static_cast<char>('0' + code % 10);
  text[n] = '\0';
  outtext(text);
}

void outname10(const char* name) {
  if (name[0] == ' ') {
    outchar(':');  // a blank section name
    return;
  }
  outname10nb(name);
}

void outname10nb(const char* name) {
  for (int i = 0; i < 10; ++i)
    if (name[i] != ' ' && name[i] != '\0') outchar(static_cast<uint8_t>(name[i]));
}

void outname10all(const char* name) { outbytes(name, 10); }

void outvarname(int32_t key) {
  char buffer[16];
  int last = 0;
  iunpackvname_impl(key, 1, &last, buffer);
  if (last > 0) outbytes(buffer, last);
}

void outvarrecord(const zvarpath* name) {
  char buffer[kCmdTextSize + 1];
  int last = 0;
  formatvarname(name, 1, &last, buffer);
  if (last > 0) outbytes(buffer, last < kCmdTextSize ? last : kCmdTextSize);
}

void outquotedtext(const char* text, int length) {
  if (text == nullptr || length < 0) length = 0;
  // Every character may come out as a named special character ("{NL}") or
  // a doubled quote: room for the longest form of each.
  static char buffer[16 * kCmdTextSize + 16];
  int n = 0;
  if (quotetext(text != nullptr ? text : "", length, buffer, &n, static_cast<int>(sizeof buffer)) && n > 0)
    outbytes(buffer, n);
}

void outlineprefix() {
  zwork_tag* w = gwork;
  int line = 0;
  if (w->execlevel > 0 && w->execlevel < kExecLevels) {
    const zexeclevel& level = w->execlevels[w->execlevel];
    zfilecode* f = level.filecode != 0 ? filecodeentry(level.filecode) : nullptr;
    if (f != nullptr && f->type == kFileText) {
      line = w->curlinenum;
    } else if (f != nullptr) {
      line = icodelinenumber(level.filecode, level.tocpos, level.codepos);
    }
  }
  outnumber(line, 4, 0);
  outtext(": ");
}

void resetlinecount() { gconsole.linecounter = 0; }

consolekeysource setconsolekeysource(consolekeysource source) {
  consolekeysource old = gkeysource;
  gkeysource = source != nullptr ? source : stdinkey;
  return old;
}

void settypeahead(const char* keys, int count) {
  if (count < 0) count = 0;
  if (count > kConsoleLineSize) count = kConsoleLineSize;
  if (count > 0) std::memcpy(gtypeahead, keys, static_cast<size_t>(count));
  gtypeaheadcount = count;
  gtypeaheadnext = 0;
}

void readkey(char* key) {
  gconsole.linecounter = 0;
  flushconsole();
  if (gtypeaheadnext < gtypeaheadcount) {
    *key = gtypeahead[gtypeaheadnext++];
    return;
  }
  int k = gkeysource();
  gtypeahead[0] = static_cast<char>(k);
  gtypeaheadcount = 1;
  gtypeaheadnext = 1;
  *key = static_cast<char>(k);
}

void readanswer(char* answer, int* length) {
  int n = 0;
  for (;;) {
    char k = 0;
    readkey(&k);
    uint8_t b = static_cast<uint8_t>(k);
    if (b == kConEndLine) break;
    if (b == 127) {
      if (n > 0) {
        --n;
        outchar(kConBackspace);
        outchar(' ');
        outchar(kConBackspace);
      } else {
        outchar(kConBell);
      }
    } else if (printable(b) && n < 2) {
      answer[n++] = k;
      outchar(b);
    } else {
      outchar(kConBell);
    }
  }
  answer[n] = '\0';
  *length = n;
  newline();
}

void pushoutput(void* chan, int32_t kind) {
  zwork_tag* w = gwork;
  flushoutline();
  w->savedoutputfile = w->outputfile;
  w->savedoutputopen = w->outputopen;
  gconsole.savedoutputkind = gconsole.outputkind;
  w->outputfile = chan;
  w->outputopen = chan != nullptr || kind == 2 ? 1 : 0;
  gconsole.outputkind = kind;
}

void popoutput() {
  zwork_tag* w = gwork;
  flushoutline();
  w->outputfile = w->savedoutputfile;
  w->outputopen = w->savedoutputopen;
  gconsole.outputkind = gconsole.savedoutputkind;
  w->savedoutputfile = nullptr;
  w->savedoutputopen = 0;
  gconsole.savedoutputkind = 0;
}

void resetconsoleline() {
  gconsole = zconsoleline{};
  gsink = stdoutconsolesink;
  gkeysource = stdinkey;
  gtypeaheadcount = 0;
  gtypeaheadnext = 0;
  if (gwork != nullptr) {
    gwork->outputfile = nullptr;
    gwork->outputopen = 0;
    gwork->savedoutputfile = nullptr;
    gwork->savedoutputopen = 0;
  }
}
