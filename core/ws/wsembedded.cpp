#include "core/ws/wsembedded.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/textutil.h"
#include "core/lang/message.h"
#include "core/ws/wsaccess.h"
#include "core/ws/wsrecords.h"

int writeembeddedfiles(zwsstate* /*writer*/, const char* const* files, int count, zwsstate* /*st*/) {
  if (!msgok() || files == nullptr) return 0;
  if (count > kWsMaxEmbeddedFiles) count = kWsMaxEmbeddedFiles;
  int written = 0;
  uint8_t buf[1024];
  for (int k = 0; k < count && msgok(); ++k) {
    if (files[k] == nullptr) continue;
    std::FILE* f = std::fopen(files[k], "rb");
    if (f == nullptr) continue;
    // The size is what reading gives, not what the directory says.
    int64_t size = 0;
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) size += static_cast<int64_t>(n);
    if (size > INT32_MAX || std::fseek(f, 0, SEEK_SET) != 0) {
      std::fclose(f);
      continue;
    }
    char name[1024];
    std::snprintf(name, sizeof name, "%s", files[k]);
    stripdirectory(name);
    const size_t nl = std::strlen(name);
    std::vector<uint8_t> head(nl + 5);
    std::memcpy(head.data(), name, nl + 1);
    const int32_t declared = static_cast<int32_t>(size);
    head[nl + 1] = static_cast<uint8_t>(declared >> 24);
    head[nl + 2] = static_cast<uint8_t>(declared >> 16);
    head[nl + 3] = static_cast<uint8_t>(declared >> 8);
    head[nl + 4] = static_cast<uint8_t>(declared);
    wswriterecord(head.data(), static_cast<int>(head.size()));
    if (written == 0) setwstocentry(gwswrite.embed, kWsKeyEmbedded, 0);
    int64_t left = size;
    while (left > 0 && msgok() && (n = std::fread(buf, 1, sizeof buf, f)) > 0) {
      if (static_cast<int64_t>(n) > left) n = static_cast<size_t>(left);
      putwsbytes(buf, static_cast<int32_t>(n));
      left -= static_cast<int64_t>(n);
    }
    // A file that shrank between the two passes is padded to its stated size.
    std::memset(buf, 0, sizeof buf);
    while (left > 0 && msgok()) {
      const int32_t m = static_cast<int32_t>(left < 1024 ? left : 1024);
      putwsbytes(buf, m);
      left -= m;
    }
    std::fclose(f);
    ++written;
  }
  if (written > 0) setwstocentry(gwswrite.embed, kWsKeyEmbedded, 1);
  return written;
}
