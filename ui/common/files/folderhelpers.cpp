#include "ui/common/files/folderhelpers.h"

#include <filesystem>
#include <system_error>

#include "iface/items.h"
#include "platform/base/codepage.h"
#include "ui/common/util/filepaths.h"

namespace fs = std::filesystem;

namespace {

// The folder entries of the core's search list for workspace files.
constexpr int kSearchFolders = 2;

bool onsearchlist(const std::string& folder) {
  if (folder.empty()) return false;
  // The list holds folders as they were entered, with or without their
  // closing separator: both spellings name the same folder.
  const std::string bare = StripTrailingSeparators(folder);
  for (const std::string& form : {folder, bare, bare + "/", bare + "\\"}) {
    const std::string core = qb::fromutf8(form);
    if (ifindinsearchlist(core.c_str(), kSearchFolders) == 1) return true;
  }
  return false;
}

fs::path folderpath(const std::string& folder) {
  std::string bare = StripTrailingSeparators(folder);
  if (bare.empty() && !folder.empty()) bare = folder.substr(0, 1);
  return fs::path(bare);
}

}  // namespace

std::string ResolveOnSearchPath(const std::string& path) {
  if (path.empty()) return std::string();
  if (onsearchlist(GetFolderPart(path))) return GetFileNamePart(path);
  return path;
}

void DeleteFolderWithFiles(const std::string& folder) {
  if (folder.empty()) return;
  const fs::path dir = folderpath(folder);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::error_code ignored;
    if (entry.is_directory(ignored) || entry.path().filename().empty()) continue;
    fs::remove(entry.path(), ignored);
  }
  // Not recursive: a folder still holding a sub-folder is kept.
  fs::remove(dir, ec);
}

bool FolderHasNoFiles(const std::string& folder) {
  if (folder.empty()) return true;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folderpath(folder), ec)) {
    std::error_code ignored;
    if (!entry.is_directory(ignored) && !entry.path().filename().empty()) return false;
  }
  return true;
}
