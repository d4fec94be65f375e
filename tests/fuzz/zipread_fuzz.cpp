// Arbitrary bytes as a zip archive: every entry listed, looked up by its
// stored name and extracted into memory and to an open file, within their
// declared sizes; result codes, never a crash or an endless inflate.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/exchange/zipread.h"

// A listed name that names a drive, starts at the root or steps above.
static bool climbs(const char* name) {
  if (name[0] == '/' || name[0] == '\\' || (name[0] != '\0' && name[1] == ':')) return true;
  const char* p = name;
  while (*p != '\0') {
    const char* end = p;
    while (*end != '\0' && *end != '/' && *end != '\\') ++end;
    if (end - p == 2 && p[0] == '.' && p[1] == '.') return true;
    p = *end != '\0' ? end + 1 : end;
  }
  return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  zziphandle* h = openzip(data, static_cast<int>(size), kZipMemory, nullptr);
  if (h == nullptr) return 0;
  static const int sink = ::open("/dev/null", O_WRONLY);
  zzipentry e;
  if (getzipitem(h, -1, &e) != kZipOk) __builtin_trap();
  const int count = e.index < 64 ? e.index : 64;
  std::vector<char> block(4096);
  for (int i = 0; i < count; ++i) {
    if (getzipitem(h, i, &e) != kZipOk) continue;
    if (climbs(e.name)) __builtin_trap();
    int index = -1;
    findzipitem(h, e.name, true, &index, nullptr);
    int64_t total = 0;
    for (int piece = 0; piece < 4096; ++piece) {
      const int32_t r = unzipitem(h, i, block.data(), static_cast<int>(block.size()), kZipMemory);
      total += zipmemorycount(h);
      if (r != kZipMoreData) break;
    }
    if (total > (1LL << 30)) __builtin_trap();
    int fd = sink;
    unzipitem(h, i, &fd, 0, kZipHandle);
  }
  closezip(h);
  return 0;
}
