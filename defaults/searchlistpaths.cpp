// A chosen design file is stored by its bare name when the search list
// already leads to that very file, so documents keep working when the
// library folders move. A file from a folder the list does not know would
// not be found again by its name alone, so the user decides there.
#include "defaults/searchlistpaths.h"

#include <filesystem>
#include <system_error>

#include "iface/files.h"
#include "iface/items.h"
#include "platform/base/codepage.h"
#include "platform/base/paths.h"

namespace {

constexpr int kSearchPlainFiles = 0;
constexpr int kSearchFolders = 2;
constexpr int kFoundPathSize = 520;

// The list holds folders as they were entered, with or without their
// closing separator: both spellings name the same folder.
bool folderonlist(const std::filesystem::path& folder) {
  std::string bare = folder.string();
  while (bare.size() > 1 && (bare.back() == '/' || bare.back() == '\\')) bare.pop_back();
  if (bare.empty()) return false;
  for (const std::string& form : {bare, bare + "/", bare + "\\"}) {
    const std::string core = qb::fromutf8(form);
    for (const int kind : {kSearchPlainFiles, kSearchFolders})
      if (ifindinsearchlist(core.c_str(), kind) == 1) return true;
  }
  return false;
}

}  // namespace

bool ReducePathToSearchList(std::string* path, const std::function<bool()>& keeponlyname) {
  if (path == nullptr || path->empty()) return true;
  const std::filesystem::path chosen(*path);
  const std::string name = chosen.filename().string();
  if (name.empty() || name == *path) return true;
  const std::string corename = qb::fromutf8(name);
  char found[kFoundPathSize] = {};
  if (ifileexists_in_searchpath(corename.c_str(), kSearchPlainFiles, found)) {
    std::error_code error;
    const std::filesystem::path where(qb::tosyspath(qb::resolvepath(found)));
    if (std::filesystem::equivalent(where, chosen, error) && !error) {
      *path = name;
      return true;
    }
  }
  if (folderonlist(chosen.parent_path())) return true;
  if (keeponlyname && keeponlyname()) *path = name;
  return true;
}
