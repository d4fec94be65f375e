// Devices behind channels that are not plain files: raw printers, web
// addresses, the device server link and serial port settings. They are not
// served yet: each entry point answers "NOTIMP" where it would act.
#pragma once

#include <cstdint>

struct zdevice;

// Raw printer output through the spooler; the handle goes into handle[0].
int32_t openrawprinter(const char* printer, const char* server, int32_t* handle);
int closerawprinter(int32_t handle);
int writerawprinter(int32_t handle, const char* bytes, int count);
int readrawprinter(int32_t handle, char* buffer, int count);

// Web addresses, read only.
int32_t openurl(const char* url, int32_t* handle);
int readurl(int32_t handle, char* buffer, int count);
int closeurl(int32_t handle);

// The device server link; statuses as the channel layer records them.
int connectioserver(int32_t* handle, const char* host, const char* logicalname, bool read,
                    bool append);
int closeioserver(int32_t* handle, bool read);
int remotereadline(zdevice* chan, char* text, int count, int mode);
int remotewrite(zdevice* chan, const char* bytes, int count);

// Serial port settings from a device parameter text.
int applyserialparams(zdevice* chan, const char* params);

// Flushes a device's own buffers after the channel's last write.
int flushdevicebuffers(int32_t handle);
