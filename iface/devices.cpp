#include "iface/devices.h"

#include "korvid/devtab.h"
#include "korvid/punchdrivers.h"

int iGetNumDriverDevices() { return iGetNumDriverDevices_impl(); }

void iGetDriverDevice(int index, char* name) { iGetDriverDevice_impl(index, name); }

int iGetDriverDevices(const char* prefix, char* names) { return iGetDriverDevices_impl(prefix, names); }

int icheckpunchdriver(const char* format) { return icheckpunchdriver_impl(format); }

const char* igetpunchid(const char* format) { return igetpunchid_impl(format); }
