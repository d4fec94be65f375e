#include "core/geom/vectorfile.h"

#include <cstring>

#include "korvid/channels.h"

zvectoroutput gvectorout{};

void resetvectoroutput(int value, char outputletter, char threshold) {
  gvectorout.value = value;
  gvectorout.outputletter = outputletter;
  gvectorout.threshold = threshold;
  for (char& e : gvectorout.errors) e = '[';
  gvectorout.lowest = '[';
}

void recordoutputerror(char letter) {
  char* e = gvectorout.errors;
  int at = 0;
  while (at < 5 && e[at] <= letter) ++at;
  if (at < 5) {
    for (int k = 4; k > at; --k) e[k] = e[k - 1];
    e[at] = letter;
  }
  if (letter < gvectorout.lowest) gvectorout.lowest = letter;
}

void reportoutputerrors(char* code) {
  if (gvectorout.errors[0] == '[') {
    std::memset(code, ' ', 6);
    return;
  }
  code[0] = gvectorout.outputletter;
  for (int k = 0; k < 5; ++k) code[k + 1] = gvectorout.errors[k] == '[' ? '-' : gvectorout.errors[k];
}

void openvectorfile(const char* name, const char* device, const zfileiofns_tag* handle, char* code) {
  resetvectoroutput(127, 'X', 'E');
  gvectorout.filename[0] = '\0';
  char status[6];
  std::memset(status, ' ', 6);
  zdevice* chan = nullptr;
  newdevice(&chan);
  gvectorout.channel = chan;
  if (chan == nullptr) {
    recordoutputerror('A');
  } else {
    std::memset(chan, 0, sizeof *chan);
    if (handle != nullptr) {
      assigncallbackchannel(1, chan, handle);
    } else {
      assignchannel1(name, chan, status);
    }
    if (device != nullptr && device[0] != '\0') setchannelparams(chan, device);
    if (status[0] == ' ') openchannelflags(0, 1, 1, 0, chan, status);
    if (status[0] == ' ') {
      std::strncpy(gvectorout.filename, name != nullptr ? name : "", sizeof gvectorout.filename - 1);
      gvectorout.modechar = '0';
    } else {
      recordoutputerror('E');
      freedevice(&chan);
      gvectorout.channel = nullptr;
    }
  }
  if (gvectorout.threshold >= gvectorout.lowest) reportoutputerrors(code);
}
