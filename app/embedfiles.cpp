// Files a design carries inside its workspace file live in a folder of
// their own while it is open, where macros and commands find them, and go
// back into the file at every save.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "app/kmdoc.h"
#include "core/lang/message.h"
#include "iface/items.h"
#include "platform/base/codepage.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSearchLists = 3;

}  // namespace

bool CKMDoc::EmbedFolderHasFiles() const {
  if (embedfolder_.empty()) return false;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(embedfolder_, ec))
    if (entry.is_regular_file(ec)) return true;
  return false;
}

void CKMDoc::SetEmbedSearch(bool on) {
  if (embedfolder_.empty()) return;
  const std::string folder = qb::fromutf8(embedfolder_);
  for (int list = 0; list < kSearchLists; ++list) {
    if (on) iaddsearch(folder.c_str(), "", list, true);
    else iremovesearch(folder.c_str(), list);
  }
}

std::string CKMDoc::MakeEmbedFolder(const std::string& folder) {
  RemoveEmbedFolder();
  if (!folder.empty()) {
    embedfolder_ = folder;
  } else {
    std::string base = workingfolder_.empty() ? std::string(".") : workingfolder_;
    while (base.size() > 1 && (base.back() == '/' || base.back() == '\\')) base.pop_back();
    for (int i = 1; i <= 99999; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "EMB%05d", i);
      const std::string path = base + "/" + name;
      // Made only when it did not exist: another document's folder is never
      // shared.
      if (::mkdir(path.c_str(), 0700) == 0) {
        embedfolder_ = path;
        break;
      }
      if (errno != EEXIST) break;
    }
  }
  SetEmbedSearch(true);
  return embedfolder_;
}

void CKMDoc::RemoveEmbedFolder() {
  if (embedfolder_.empty()) return;
  SetEmbedSearch(false);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(embedfolder_, ec)) {
    std::error_code ignored;
    if (entry.is_regular_file(ignored) || entry.is_symlink(ignored)) fs::remove(entry.path(), ignored);
  }
  fs::remove(embedfolder_, ec);
  embedfolder_.clear();
}

bool CKMDoc::IsOldFormatSaveType(int type) {
  switch (type) {
    case 8: case 9: case 10: case 22: case 23: case 24: case 25: case 28: case 29:
    case 33: case 34: case 36: case 37: case 70: case 71:
      return true;
    default:
      return false;
  }
}

bool CKMDoc::SaveOldFormat() {
  // Writing through a throw-away copy needs the document copy of the core,
  // which is not built yet.
  clearmsg();
  setmsg("NOTIMP");
  return false;
}
