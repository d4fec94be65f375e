// A chosen design file is stored by its bare name when the search list
// already leads to that very file, so documents keep working when the
// library folders move; anything else keeps the path it was chosen by.
#include "defaults/searchlistpaths.h"

#include <filesystem>
#include <system_error>

#include "iface/files.h"
#include "platform/base/codepage.h"
#include "platform/base/paths.h"

namespace {

constexpr int kSearchPlainFiles = 0;
constexpr int kFoundPathSize = 520;

}  // namespace

bool ReducePathToSearchList(std::string* path) {
  if (path == nullptr || path->empty()) return true;
  const std::filesystem::path chosen(*path);
  const std::string name = chosen.filename().string();
  if (name.empty() || name == *path) return true;
  const std::string corename = qb::fromutf8(name);
  char found[kFoundPathSize] = {};
  if (!ifileexists_in_searchpath(corename.c_str(), kSearchPlainFiles, found)) return true;
  std::error_code error;
  const std::filesystem::path where(qb::tosyspath(qb::resolvepath(found)));
  if (std::filesystem::equivalent(where, chosen, error) && !error) *path = name;
  return true;
}
