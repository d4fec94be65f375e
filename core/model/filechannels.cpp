// Numbered text-file channels and the console output file.
#include "core/model/filechannels.h"

#include <cstring>

#include "core/lang/consoleline.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/unparser.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "korvid/channels.h"
#include "korvid/context.h"

namespace {

constexpr int kPathSize = 260;

// Codes here are six blank-padded characters without a terminator, and a blank first character
// means success, so testing that one character is enough.
bool failed(const char* code) { return code[0] != ' '; }

// The open is traced when echo is on at trace level 8 or more with the
// channel trace flag.
void traceopen(const char* what, const char* name, int channel) {
  zwork_tag* w = gwork;
  if (w->echo == 0 || w->tracelevel <= 7 || (w->traceflags & 0x40000) == 0) return;
  // Tracing must not change what the caller sees: the output file, its open flag, the console kind
  // and the message code are saved here and put back at the end. The code also has to be copied
  // before any output because it decides between "error" and the channel number.
  void* savedfile = w->outputfile;
  const uint8_t savedopen = w->outputopen;
  const int32_t savedkind = gconsole.outputkind;
  char keep[6];
  std::memcpy(keep, w->messagecode, 6);
  outtext(what);
  outtext(name);
  if (keep[0] != ' ') {
    outline(" error");
  } else {
    char line[32];
    std::snprintf(line, sizeof line, " channel %d", channel);
    outline(line);
  }
  std::memcpy(w->messagecode, keep, 6);
  flushoutline();
  w->outputfile = savedfile;
  w->outputopen = savedopen;
  gconsole.outputkind = savedkind;
}

// A device record bound to name and opened; null with the code set.
zdevice* opendevice(const char* name, bool input, bool append) {
  zdevice* dev = nullptr;
  newdevice(&dev);
  char code[6];
  assignchannel(name, 0, dev, code);
  // Assigning and opening report into the same code, so a failed assignment skips the open and the
  // single test below frees the record for either failure. For output exactly one of the last two
  // flags is set: append false passes true, false.
  if (!failed(code)) {
    if (input) openchannel(true, false, false, false, dev, code);
    else openchannel(false, true, !append, append, dev, code);
  }
  if (failed(code)) {
    freedevice(&dev);
    setmsg(code);
    return nullptr;
  }
  return dev;
}

// The command's target variable takes a chosen channel.
bool storechannel(int channel) {
  const zparsedcmd& p = gwork->parsedcmd;
  // Channels 1 and 2 are the fixed defaults and are not reported back. False means a message is
  // set, and the openers then close the new device again.
  if (channel <= 2 || p.varnamecount <= 0) return true;
  setrealvar(getcurdoc(), &p.varnames[0], 1, static_cast<float>(channel));
  return msgok();
}

// The code starts blank so that a null device counts as closed without error. The record is freed
// even when the close fails, and the close's code is reported only if no earlier message is
// waiting.
void closedevice(zdevice** dev) {
  char code[6] = {' ', ' ', ' ', ' ', ' ', ' '};
  if (*dev != nullptr) closechannel(*dev, code);
  freedevice(dev);
  if (failed(code) && msgok()) setmsg(code);
}

}  // namespace

// Only reads the table: the channel stays closed until the caller writes its mode, so a second
// call before that returns the same number. With 3 and 4 open, "FILe" gives 5.
int pickchannel(int fallback) {
  zchannel* table = gwork->channeltable;
  if (haskey(KEY_FILE)) {
    for (int c = 3; c <= kChannelCount; ++c)
      if (table[c].mode == CHANNEL_CLOSED) return c;
    setmsg("UFCFUL");
    return 0;
  }
  if (table[fallback].mode != CHANNEL_CLOSED) {
    setmsg("UIFOPN");
    return 0;
  }
  return fallback;
}

int getchannel(int expectedmode) {
  int channel = expectedmode == CHANNEL_INPUT ? 1 : 2;
  if (haskey(KEY_FILE)) {
    const zkeyslot& k = keyslot(KEY_FILE);
    // "FILe" without a value becomes 0.0 and so fails the range test below. The cast to int is
    // reached only for values from 1 to 8, where it is defined; 2.5 passes the range but differs
    // from 2 and is refused.
    const double v = k.valuecount > 0 ? cmdvalue(k.firstvalue) : 0.0;
    if (!(v >= 1.0 && v <= kChannelCount) || v != static_cast<int>(v)) {
      unparsekeyword(KEY_FILE, getdocunitscale());
      clearmsg();
      setmsg("UIDVAL");
      // Both results carry "UIDVAL", but 0 (no value, 0, or a fraction such as 0.5) is the one
      // writeoutputline turns into writing nothing; -1 stays an error there.
      return v >= 0.0 && v < 1.0 ? 0 : -1;
    }
    channel = static_cast<int>(v);
  }
  // The mode is checked only while no message is set, and the channel number is returned even
  // after a failure. Callers therefore have to test msgok, not the result.
  if (msgok() && gwork->channeltable[channel].mode != expectedmode)
    setmsg(expectedmode == CHANNEL_INPUT ? "UFROPN" : "UFWOPN");
  return channel;
}

void openoutchannel() {
  const bool append = haskey(KEY_APPEND);
  char name[kPathSize] = {};
  getkeypath(append ? KEY_APPEND : KEY_OUTPUT, name);
  if (!msgok()) return;
  flushconsole();
  zwork_tag* w = gwork;
  if (w->parsedcmd.cmdcode == VERB_OPEN) {
    const int channel = pickchannel(2);
    if (!msgok()) {
      traceopen("Open out ", name, 0);
      return;
    }
    zchannel& c = w->channeltable[channel];
    zdevice* dev = opendevice(name, false, append);
    if (dev != nullptr && !storechannel(channel)) {
      char keep[6];
      // The code of the failed store is held over the close: once the message is cleared,
      // closedevice may set its own, and the copy back overwrites it. The trace after this then
      // reports the error.
      std::memcpy(keep, w->messagecode, 6);
      clearmsg();
      closedevice(&dev);
      std::memcpy(w->messagecode, keep, 6);
    }
    traceopen("Open out ", name, channel);
    c.device = dev;
    // The mode follows dev, so a failed store leaves the channel closed only because freedevice
    // nulls the pointer it is given; closedevice has to keep passing the pointer's address.
    c.mode = dev != nullptr ? CHANNEL_OUTPUT : CHANNEL_CLOSED;
    return;
  }
  // The console output file: a file still open from before is closed first
  // so that its record is not lost.
  if (w->outputopen != 0 && w->outputfile != nullptr) {
    flushconsole();
    zdevice* old = static_cast<zdevice*>(w->outputfile);
    // The work record lets go of the device before it is closed, so console output can't reach a
    // device that is closing, and a failed close returns with the console file switched off.
    w->outputfile = nullptr;
    w->outputopen = 0;
    gconsole.outputkind = 0;
    closedevice(&old);
    if (!msgok()) return;
  }
  zdevice* dev = opendevice(name, false, append);
  // These three fields describe one state and change together; traceopen saves and restores the
  // same three.
  w->outputfile = dev;
  w->outputopen = dev != nullptr ? 1 : 0;
  gconsole.outputkind = dev != nullptr ? 3 : 0;
}

void openinchannel() {
  char name[kPathSize] = {};
  getkeypath(KEY_GET, name);
  if (!msgok()) return;
  zwork_tag* w = gwork;
  const int channel = pickchannel(1);
  if (!msgok()) {
    traceopen("Open input ", name, 0);
    return;
  }
  zdevice* dev = opendevice(name, true, false);
  if (dev != nullptr && !storechannel(channel)) {
    char keep[6];
    std::memcpy(keep, w->messagecode, 6);
    clearmsg();
    closedevice(&dev);
    std::memcpy(w->messagecode, keep, 6);
  }
  traceopen("Open input ", name, channel);
  w->channeltable[channel].device = dev;
  w->channeltable[channel].mode = dev != nullptr ? CHANNEL_INPUT : CHANNEL_CLOSED;
}

void closechannelno(int channel) {
  if (channel < 1 || channel > kChannelCount) {
    setmsg("UIDVAL");
    return;
  }
  // A reference, so that closedevice works on the table's own pointer. A channel that is already
  // closed has nothing to close and passes through without a message.
  zchannel& c = gwork->channeltable[channel];
  // A failed close still releases the record and closes the channel.
  closedevice(&c.device);
  c.mode = CHANNEL_CLOSED;
  zdoc_tag* doc = getcurdoc();
  if (doc != nullptr && doc->undo.logchannel == channel) doc->undo.logchannel = 0;
}

void closeoutput() {
  zwork_tag* w = gwork;
  if (w->parsedcmd.cmdcode == VERB_CLOSE) {
    const int channel = getchannel(CHANNEL_OUTPUT);
    if (msgok()) closechannelno(channel);
    return;
  }
  if (w->outputopen == 0) return;
  flushconsole();
  zdevice* dev = static_cast<zdevice*>(w->outputfile);
  w->outputfile = nullptr;
  w->outputopen = 0;
  gconsole.outputkind = 0;
  closedevice(&dev);
}

void readchanneltext() {
  zwork_tag* w = gwork;
  // The lengths are reset before anything can fail, so an error leaves an empty line. The old
  // characters stay in the buffer, which gets no terminator: only the length counts.
  w->inputlinelen = 0;
  w->inputlineend = 0;
  const int channel = getchannel(CHANNEL_INPUT);
  if (!msgok()) return;
  zdevice* dev = w->channeltable[channel].device;
  if (dev == nullptr || channeleof(dev)) {
    setmsg("UIFEOF");
    return;
  }
  char* line = w->inputline;
  if (haskey(KEY_DN)) {
    int n = 0;
    // Stays -1 when the line ends by a full buffer or the end of the file; otherwise it becomes
    // the code of the control character that ended it, such as 9 for a tab. That character is not
    // stored.
    w->inputlineend = -1;
    while (n < kInputLineSize) {
      char ch = 0;
      readchannelchar(dev, &ch);
      // A character delivered together with the end-of-file state is still kept; only a zero there
      // ends the line.
      if (channeleof(dev) && ch == 0) break;
      if (static_cast<unsigned char>(ch) < ' ') {
        w->inputlineend = static_cast<int16_t>(static_cast<unsigned char>(ch));
        break;
      }
      line[n++] = ch;
    }
    w->inputlinelen = static_cast<int16_t>(n);
  } else {
    // Static, so the text is overwritten by the next call and the function can't be used from two
    // threads at once.
    static char text[kChannelLineMaxLen + 1];
    const int n = readchannellinen(dev, kChannelLineMaxLen, text);
    bool bad = false;
    for (int i = 0; i < n; ++i) {
      char ch = text[i];
      if (ch == '\t') {
        ch = ' ';
      } else if (static_cast<unsigned char>(ch) < ' ') {
        bad = true;
      }
      line[i] = ch;
    }
    w->inputlinelen = static_cast<int16_t>(n);
    // Overflow is accepted, so an overlong line arrives as the part that was read. The state is
    // tested before the "INVCHR" report, which lets a device error win over a bad character; the
    // text and its length are kept in both cases.
    if (channelstate(dev) != kChanOk && channelstate(dev) != kChanOverflow && msgok()) {
      const char* code = channelcode(dev);
      setmsg(code[0] != ' ' ? code : "UIFEOF");
      return;
    }
    if (bad) setmsg("INVCHR");
  }
}

void writeoutputline(const char* text, int length) {
  // Tested before the channel is looked up, so an overlong text is refused even for "FILe 0". The
  // limit also keeps the cast to int16_t below in range.
  if (length > kChannelLineMaxLen) {
    setmsg("UITBUF");
    return;
  }
  const int channel = getchannel(CHANNEL_OUTPUT);
  // FILe 0 writes nothing.
  if (channel == 0 && msgis("UIDVAL")) {
    clearmsg();
    return;
  }
  if (!msgok()) return;
  zdevice* dev = gwork->channeltable[channel].device;
  writechannelline(dev, text, static_cast<int16_t>(length < 0 ? 0 : length));
  if (channelstate(dev) != kChanOk && msgok()) {
    const char* code = channelcode(dev);
    setmsg(code[0] != ' ' ? code : "UFAWRI");
  }
}
