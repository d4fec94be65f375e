// Entry points of the devices not served yet. Each fails with the status
// below, which the channel layer turns into "NOTIMP".
#include "korvid/devices.h"

#include <termios.h>
#include <unistd.h>

#include "korvid/channels.h"

int32_t openrawprinter(const char*, const char*, int32_t* handle) {
  if (handle) *handle = -1;
  return kStatNotImplemented;
}
int closerawprinter(int32_t) { return kStatNotImplemented; }
int writerawprinter(int32_t, const char*, int) { return kStatNotImplemented; }
int readrawprinter(int32_t, char*, int) { return kStatNotImplemented; }

int32_t openurl(const char*, int32_t* handle) {
  if (handle) *handle = -1;
  return kStatNotImplemented;
}
int readurl(int32_t, char*, int) { return kStatNotImplemented; }
int closeurl(int32_t) { return kStatNotImplemented; }

int connectioserver(int32_t* handle, const char*, const char*, bool, bool) {
  if (handle) *handle = -1;
  return kStatNotImplemented;
}
int closeioserver(int32_t*, bool) { return kStatNotImplemented; }
int remotereadline(zdevice*, char*, int, int) { return kStatNotImplemented; }
int remotewrite(zdevice*, const char*, int) { return kStatNotImplemented; }

int applyserialparams(zdevice*, const char*) { return kStatNotImplemented; }

int flushdevicebuffers(int32_t handle) {
  // Waits until a terminal device has sent what it was given; other devices
  // have no buffers of their own to drain.
  if (isatty(handle)) return tcdrain(handle) == 0 ? 0 : -1;
  return 0;
}
