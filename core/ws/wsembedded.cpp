#include "core/ws/wsembedded.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/textutil.h"
#include "core/lang/blockstore.h"
#include "core/lang/message.h"
#include "core/ws/wsaccess.h"
#include "core/ws/wsrecords.h"
#include "korvid/channels.h"

namespace {

// A file of the list that cannot be opened (or, here, read) has nothing to
// carry and is left out without a message: the list names every file the
// design refers to, and a design must stay savable when one of them is gone
// or locked. Once a file's entry is written it must be whole, so a file that
// changes between its measuring and its copying fails the save, naming it.
bool failembed(std::FILE* f, const char* path, const char* code) {
  if (f != nullptr) std::fclose(f);
  setmsgfilename(path);
  setmsg(code);
  return false;
}

enum class zmeasure { ok, skip, fail };

// Reads the file through once for its size. A read error at this point
// (a folder opens but does not read) means the file cannot be read at all,
// and it is left out like one that cannot be opened.
zmeasure embeddedsize(std::FILE* f, const char* path, int64_t* size) {
  uint8_t buf[1024];
  *size = 0;
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) *size += static_cast<int64_t>(n);
  if (std::ferror(f) || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    return zmeasure::skip;
  }
  // The whole workspace file has 32-bit positions, and the size is stored
  // in 32 bits.
  const int64_t room = static_cast<int64_t>(INT32_MAX) - wswriterpos() - 4 * kBlockSize;
  if (*size > room) {
    failembed(f, path, "UFAEMS");
    return zmeasure::fail;
  }
  return zmeasure::ok;
}

}  // namespace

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
    const zmeasure m = embeddedsize(f, files[k], &size);
    if (m == zmeasure::skip) continue;
    if (m == zmeasure::fail) return written;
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
    size_t n;
    while (left > 0 && msgok()) {
      const size_t want = left < static_cast<int64_t>(sizeof buf) ? static_cast<size_t>(left) : sizeof buf;
      n = std::fread(buf, 1, want, f);
      if (n == 0) break;
      putwsbytes(buf, static_cast<int32_t>(n));
      left -= static_cast<int64_t>(n);
    }
    if (!msgok()) {
      std::fclose(f);
      return written;
    }
    // A file that changed between the two readings (shorter, longer, or
    // failing) is not the file that was measured.
    if (left > 0 || std::ferror(f) || std::fread(buf, 1, 1, f) != 0) {
      failembed(f, files[k], "UFAEMB");
      return written;
    }
    std::fclose(f);
    ++written;
  }
  if (written > 0 && msgok()) setwstocentry(gwswrite.embed, kWsKeyEmbedded, 1);
  return written;
}
