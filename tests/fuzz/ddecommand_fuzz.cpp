// Open requests of the shell and typed addresses of any content: an address
// always comes out as a web address without a backslash, a request's path
// is what lies between its outer quotes, an open request names a non-empty
// path without quotes, and a rebuilt request still reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/filerules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const std::string address = MakeOpenAddress(text);
  if (!IsWebAddress(address)) std::abort();
  if (address.find('\\') != std::string::npos) std::abort();
  if (MakeOpenAddress(address) != address) std::abort();

  std::string path;
  const bool quoted = DdeQuotedPath(text, &path);
  if (quoted && path.size() + 2 > text.size()) std::abort();
  std::string rebuilt;
  // The file system finds every path that does not end in "X".
  auto resolve = [](const std::string& p) { return !p.empty() && p.back() != 'X' ? "/found/" + p : std::string(); };
  if (RebuildDdeCommand(text, resolve, &rebuilt) != quoted) std::abort();
  std::string opened;
  if (ParseDdeOpen(quoted ? rebuilt : text, &opened)) {
    if (opened.empty() || opened.find('"') != std::string::npos) std::abort();
  }

  const std::string name = PrepareSaveName(text, ".QRD", true);
  if (name.size() > text.size() + 4) std::abort();
  if (name.size() < 4 || name.compare(name.size() - 4, 4, ".QRD") != 0) std::abort();
  return 0;
}
