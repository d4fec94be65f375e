#include "core/lang/msgfile.h"

#include <cstring>

#include "core/lang/message.h"
#include "core/model/varname.h"
#include "korvid/channels.h"

namespace {

// Reads the message file for code; false when the file cannot be read or
// holds no line for the code. A failure to close gives the close's code and
// the abort frame.
bool readmessagefile(const char* code, char* text, int* length, char* frame) {
  zdevice* chan = nullptr;
  newdevice(&chan);
  if (chan == nullptr) return false;
  char status[6];
  std::memset(status, ' ', sizeof status);
  assignchannel("ERRORFILE", 1, chan, status);
  if (status[0] == ' ') openchannel(true, false, false, false, chan, status);
  if (status[0] != ' ') {
    freedevice(&chan);
    return false;
  }
  bool found = false;
  char line[kChannelLineMax + 2];
  while (!channeleof(chan)) {
    int16_t len = 0;
    readchannelline(chan, line, &len);
    int32_t state = channelstate(chan);
    if (state != kChanOk && state != kChanOverflow) break;
    if (len >= 6 && std::memcmp(line, code, 6) == 0) {
      int n = len - 7;
      if (n < 0) n = 0;
      std::memcpy(text, line + 7, static_cast<size_t>(n));
      *length = n;
      found = true;
      break;
    }
  }
  char closecode[6];
  std::memset(closecode, ' ', sizeof closecode);
  closechannel(chan, closecode);
  freedevice(&chan);
  if (closecode[0] != ' ') {
    std::memcpy(text, closecode, 6);
    *length = 6;
    *frame = '*';
    return true;
  }
  return found;
}

// Codes whose message ends in the name of the file (or program) concerned.
bool namesfile(const char* code) {
  static const char* const kCodes[] = {"UFANEX", "UFAEMB", "UFAEMS", "UFAEXF", "UICLNK"};
  for (const char* c : kCodes)
    if (std::memcmp(code, c, 6) == 0) return true;
  return false;
}

}  // namespace

void lookupmessage(const char* code, char* text, int16_t* outlength) {
  int length = 0;
  char frame = '+';
  if (code[0] == 'P' && code[1] == 'V') {
    static const char kPv[] = "Process variable XXX  not present";
    length = static_cast<int>(sizeof kPv) - 1;
    std::memcpy(text, kPv, static_cast<size_t>(length));
    std::memcpy(text + 17, code + 2, 4);
  } else if (std::memcmp(code, "ZMEXIT", 6) == 0) {
    int n = gwork->zmexitlen;
    if (n < 0) n = 0;
    if (n > static_cast<int>(sizeof gwork->zmexittext)) n = static_cast<int>(sizeof gwork->zmexittext);
    std::memcpy(text, gwork->zmexittext, static_cast<size_t>(n));
    *outlength = static_cast<int16_t>(n);
    return;
  } else {
    if (code[0] == 'W') frame = '-';
    if (code[0] == 'A') frame = '*';
    char filename[kChannelNameSize + 1];
    filename[0] = '\0';
    getmsgfilename(filename);
    if (!readmessagefile(code, text, &length, &frame)) {
      std::memcpy(text, code, 6);
      length = 6;
    }
    if (namesfile(code) && filename[0] != '\0') {
      int n = static_cast<int>(strnlen(filename, 260));
      text[length] = ':';
      text[length + 1] = ' ';
      std::memcpy(text + length + 2, filename, static_cast<size_t>(n));
      length += 2 + n;
    }
  }
  if (getguirunning() == 0) {
    std::memmove(text + 4, text, static_cast<size_t>(length));
    for (int i = 0; i < 3; ++i) {
      text[i] = frame;
      text[length + 5 + i] = frame;
    }
    text[3] = ' ';
    text[length + 4] = ' ';
    length += 8;
  }
  *outlength = static_cast<int16_t>(length);
}

void getinterrmsg_impl(const char* code, char* text, int16_t* outlength) {
  lookupmessage(code, text, outlength);
  if (std::memcmp(code, "UIVUND", 6) != 0) return;
  int last = 0;
  iunpackvname_impl(gwork->undefinedvar, 1, &last, gwork->cmdtext);
  if (last < 0) last = 0;
  if (last > 131) last = 131;
  gwork->cmdtextlen = static_cast<int16_t>(last);
  int length = *outlength;
  text[length] = ' ';
  std::memcpy(text + length + 1, gwork->cmdtext, static_cast<size_t>(last));
  *outlength = static_cast<int16_t>(length + 1 + last);
}
