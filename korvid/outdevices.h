// Output-device records of the plots (pooled), the lists of plot and punch
// drivers, and the punch device operations, which in this system open no
// device: a punch output ends with "UDVNAM".
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"

constexpr int kOutDeviceNameSize = 260;
constexpr int kDriverListSize = 132;

struct zoutdevice {
  char name[kOutDeviceNameSize];
  zsize_tag extent;
  zsize_tag extent2;
  ztransform_tag transform;
  uint8_t flags[3];        // the second: 1 plot device or file driver, 0 punch device
  zoutdevice* next;        // pool link
  uint8_t flag4;
  int32_t type;            // 0 screen, 1 file driver, 2 plot device, 3 punch device
  void* device;            // the plot device (type 2) or punch device (type 3)
};

// A record from the pool, set to its start values.
void newoutdevice(zoutdevice** out);
// Back to the pool; the slot is cleared. An empty slot: nothing.
void freeoutdevice(zoutdevice** slot);
// Frees the pool (core end).
void freeoutdevices();
int pooledoutdevices();

// The plot drivers, comma-separated, each up to its first blank, in a
// 132-character text whose rest is NUL.
void listplotdrivers(char* text);
// Body of iGetAvailableDrivers: kind 1 the plot drivers, else the punch
// drivers (132 characters).
void igetavailabledrivers_impl(int kind, char* text);

// Punch devices: none opens.
void punchdevicevalue(void* device, int code, float value);
void punchdeviceitem(void* device, const void* item);
// The driver name of a punch device ("").
const char* punchdevicedrivername(void* device);
bool punchdeviceremote(void* device);

// The text without leading and trailing white space, cut to size - 1 bytes
// (never inside a double-byte character); a null text gives "".
void trimcopy(const char* text, int size, char* out);
