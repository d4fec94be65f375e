/*
 * Carries message codes from the core to the front end and turns them into text. fetchmessagecode
 * moves a pending code from the work record into gifacemsg, where the get and set exports read or
 * replace it. The text exports look a code up through getinterrmsg_impl, and composelong adds the
 * running command. The returned texts live in static buffers shared by all callers.
 */
#include "iface/frame.h"

#include <cstring>
#include <exception>

#include "core/lang/message.h"
#include "core/lang/msgfile.h"
#include "core/model/work.h"

namespace {

constexpr int kMsgBufferSize = 1024;
char longtext[kMsgBufferSize];
char shorttext[kMsgBufferSize];

// The code's text, then " ( ", the command text and " )", cut so that it
// always fits the buffer with its terminator (a command may be 4,096
// characters long, the buffer is not).
void composelong(const char* code, char* out) {
  zwork_tag* w = gwork;
  // The text of "UIVUND" is formed in the command text buffer: keep the
  // command first.
  static char command[kCmdTextSize + 1];
  // Without a work record the command stays empty and the text ends in " (  )".
  int cmdlen = 0;
  if (w != nullptr) {
    cmdlen = w->cmdtextlen;
    if (cmdlen < 0) cmdlen = 0;
    if (cmdlen > kCmdTextSize) cmdlen = kCmdTextSize;
    std::memcpy(command, w->cmdtext, static_cast<size_t>(cmdlen));
  }
  char text[kMsgTextSize];
  int16_t textlen = 0;
  getinterrmsg_impl(code, text, &textlen);
  if (w != nullptr) std::memcpy(w->cmdtext, command, static_cast<size_t>(cmdlen));
  int n = 0;
  auto put = [&](const char* s, int len) {
    // One byte stays reserved for the terminator. After a 40-character text and " ( ", n is 43 and
    // room is 980, so a 4,096-character command is cut to 980 and the closing " )" is dropped.
    const int room = kMsgBufferSize - 1 - n;
    if (len > room) len = room;
    if (len > 0) std::memcpy(out + n, s, static_cast<size_t>(len));
    if (len > 0) n += len;
  };
  put(text, textlen);
  put(" ( ", 3);
  put(command, cmdlen);
  put(" )", 2);
  out[n] = '\0';
}

}  // namespace

void reportlimitfault(const char* opname, uint32_t line) {
  // Call this only from a catch block, as frlimitguard does: std::current_exception is null
  // elsewhere.
  reportcaughtexception(opname, line, std::current_exception());
  setmsg("FOLDLM");
}

void fetchmessagecode() {
  zwork_tag* w = gwork;
  gifacemsg[0] = ' ';
  if (w == nullptr) return;
  if (w->messagecode[0] != ' ') {
    std::memcpy(gifacemsg, w->messagecode, 6);
    w->messagecode[0] = ' ';
  }
  // Copied second, so this code replaces the one above when both are set.
  if (w->pendingcode[0] != ' ') {
    std::memcpy(gifacemsg, w->pendingcode, 6);
    w->pendingcode[0] = ' ';
  }
}

z3dstate* iSetKorvidDocView(zdoc_tag* doc, zview_tag* view) {
  return frinline([&] {
    setdefaultdocview(doc, view);
    return frcontext(doc, view, [] { return getcur3dstate(); });
  });
}

const char* igetlasterror() {
  return frinline([] { return static_cast<const char*>(gifacemsg); });
}

int isetlasterror(const char* text) {
  return frinline([&] {
    // A null text leaves the buffer unchanged, and the result is still 1.
    if (text != nullptr) std::memcpy(gifacemsg, text, strnlen(text, 6));
    return 1;
  });
}

int getinterrmsg(const char* code, char* text) {
  return frforward([&] {
    char buffer[kMsgTextSize];
    int16_t length = 0;
    getinterrmsg_impl(code, buffer, &length);
    // The caller's buffer must hold the length plus one byte.
    std::memcpy(text, buffer, static_cast<size_t>(length));
    text[length] = '\0';
    return static_cast<int>(length);
  });
}

const char* igeterrormsg(const char* code) {
  return frinline([&] {
    // The next call overwrites this result; the short text has its own buffer, so one of each can
    // be held together.
    composelong(code, longtext);
    return static_cast<const char*>(longtext);
  });
}

const char* igeterrormsgshort(const char* code) {
  return frinline([&] {
    int16_t length = 0;
    char buffer[kMsgTextSize];
    getinterrmsg_impl(code, buffer, &length);
    std::memcpy(shorttext, buffer, static_cast<size_t>(length));
    shorttext[length] = '\0';
    return static_cast<const char*>(shorttext);
  });
}

void igetcopylasterrormsg(char* text) {
  frinline([&] {
    // Six characters without a terminator. The buffered code is not blanked, so the text can be
    // fetched again.
    char code[6];
    std::memcpy(code, gifacemsg, 6);
    composelong(code, text);
  });
}
