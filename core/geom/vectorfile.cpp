/*
 * Opens a vector output file in stages, a blank first status character meaning success so far, and
 * leaves gvectorout with either an opened channel or a null one.
 */
#include "core/geom/vectorfile.h"

#include <cstring>

#include "korvid/channels.h"
#include "plot/vecout.h"

zvectoroutput gvectorout{};

void openvectorfile(const char* name, const char* device, const zfileiofns_tag* handle, char* code) {
  resetoutputstate(127, 'X', 'E');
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
      // Cleared with the free, so that gvectorout does not keep a pointer to a released record.
      gvectorout.channel = nullptr;
    }
  }
  // Otherwise code stays as the caller passed it.
  if (gvecout.threshold >= gvecout.lowest) outputmessagecode(code);
}
