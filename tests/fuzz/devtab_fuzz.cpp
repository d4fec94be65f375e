// The device table reader on arbitrary bytes: header, entry lines and the
// device lookup must stay inside their buffers whatever the file holds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "korvid/channels.h"
#include "korvid/devtab.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "r");
  if (f == nullptr) return 0;
  zdeftable table;
  readdeftable(f, &table);
  std::fclose(f);
  setmachinename("FUZZPC");
  static const char* const kDevices[] = {"PLOT", "PLOT2", "", "A", "COM1", "LONGDEVICENAME123"};
  for (const char* device : kDevices) {
    char file[kChannelNameSize];
    char host[kChannelParamSize];
    char params[kChannelParamSize];
    matchdevtable(table, device, file, host, params);
    if (std::strlen(file) >= sizeof file || std::strlen(host) >= sizeof host ||
        std::strlen(params) >= sizeof params)
      __builtin_trap();
  }
  // Every entry's first word is a device name that must find an entry or none.
  for (const zdefline& line : table.lines) {
    if (std::strlen(line.text) > kDefLineMax) __builtin_trap();
    char name[kDevNameSlot];
    deffieldword(table, line, "dname", name, sizeof name);
    char file[kChannelNameSize];
    char host[kChannelParamSize];
    char params[kChannelParamSize];
    matchdevtable(table, name, file, host, params);
  }
  return 0;
}
