// File and folder helpers over the search list and the file system.
#include "core/model/filehelpers.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/model/doc.h"
#include "core/model/searchlist.h"
#include "korvid/channels.h"
#include "korvid/settings.h"
#include "platform/base/paths.h"

namespace {

// Cuts at 260 characters and turns null into an empty text. The output buffer must have
// kHelperPathSize bytes.
void copypath(char* out, const char* in) {
  std::snprintf(out, kHelperPathSize, "%s", in != nullptr ? in : "");
}

bool iscurrentfolder(const char* path) { return std::strcmp(path, ".\\") == 0; }

// Tries folder + name; out holds the path tried.
bool tryin(const char* folder, const char* name, char* out) {
  char joined[kChannelNameSize];
  makefilepath(folder, name, joined);
  // Written before the test, which is why a search that fails leaves the last path it tried in
  // out.
  copypath(out, joined);
  return testfileexists(joined);
}

// Index of the last character found in separators, or npos. In "C:\a\b.txt" it is 4.
size_t lastseparator(const char* path, const char* separators) {
  size_t at = std::string::npos;
  for (size_t i = 0; path[i] != '\0'; ++i)
    if (std::strchr(separators, path[i]) != nullptr) at = i;
  return at;
}

}  // namespace

bool ifileexists_in_searchpath_impl(const char* name, int32_t kind, char* path) {
  path[0] = '\0';
  for (const zsearchentry* e = getsearchlist(); e != nullptr; e = e->next) {
    if (e->kind != kind || iscurrentfolder(e->path)) continue;
    if (tryin(e->path, name, path)) return true;
  }
  return false;
}

bool findlibfile(const char* name, int32_t kind, char* path) {
  path[0] = '\0';
  for (const zsearchentry* e = getsearchlist(); e != nullptr; e = e->next) {
    if (e->kind != kind) continue;
    if (tryin(e->path, name, path)) return true;
  }
  return false;
}

bool idirectoryexists_impl(const char* name, char* path) {
  for (const zsearchentry* e = getsearchlist(); e != nullptr; e = e->next) {
    if (tryin(e->path, name, path)) return true;
  }
  // Unlike the two searches above, a failure replaces the last path tried with the plain name.
  copypath(path, name);
  return false;
}

// Compares text only and never asks the file system. "D:\Prog\ServerLib\" loses its final
// separator, is cut at index 7 and leaves "ServerLib". An entry with no separator left has no last
// folder name and can't match.
bool findsubdirinsearchlist(const char* name, char* path) {
  for (const zsearchentry* e = getsearchlist(); e != nullptr; e = e->next) {
    std::string p = e->path;
    if (p.size() >= 260) continue;
    if (!p.empty() && (p.back() == '\\' || p.back() == '/')) p.pop_back();
    size_t cut = p.find_last_of('\\');
    // "/" is looked at only when the path has no "\" at all.
    if (cut == std::string::npos) cut = p.find_last_of('/');
    const std::string last = cut == std::string::npos ? std::string() : p.substr(cut + 1);
    if (!last.empty() && strcasecmp(last.c_str(), name) == 0) {
      copypath(path, p.c_str());
      return true;
    }
  }
  copypath(path, name);
  return false;
}

bool igetserverlibdir_impl(char* path) { return findsubdirinsearchlist("ServerLib", path); }
bool igetclientlibdir_impl(char* path) { return findsubdirinsearchlist("ClientLib", path); }

// The separator is kept, so "C:x.txt" gives "C:". No length is checked here: out needs room for
// the whole folder part and its terminator.
void directorypart(const char* path, char* out) {
  const size_t at = lastseparator(path, "/:\\");
  if (at == std::string::npos) {
    out[0] = '\0';
    return;
  }
  std::memcpy(out, path, at + 1);
  out[at + 1] = '\0';
}

bool findinsearchpath(const zdoc_tag* doc, const char* name, const char* referencepath, char* path) {
  path[0] = '\0';
  const size_t cut = lastseparator(name, "/:\\");
  // From here on only the bare file name is joined to other folders: "img\a.png" is looked for as
  // "a.png" next to the document, without "img". A name without a folder goes straight to the
  // search list.
  const char* base = cut == std::string::npos ? name : name + cut + 1;
  if (cut != std::string::npos) {
    copypath(path, name);
    if (testfileexists(name)) return true;
    char folder[kHelperPathSize] = {};
    if (doc != nullptr) directorypart(doc->docfilename, folder);
    // The reference path stands in only when the document gives no folder, not when the file is
    // missing from the document's folder.
    if (folder[0] == '\0' && referencepath != nullptr && referencepath[0] != '\0')
      directorypart(referencepath, folder);
    if (folder[0] != '\0' && tryin(folder, base, path)) return true;
  }
  for (const zsearchentry* e = getsearchlist(); e != nullptr; e = e->next) {
    if (e->kind != kSearchText) continue;
    // The current folder is tested with the bare name, so a hit returns that name without any
    // folder in front.
    if (iscurrentfolder(e->path)) {
      copypath(path, base);
      if (testfileexists(base)) return true;
    } else if (tryin(e->path, base, path)) {
      return true;
    }
  }
  return false;
}

void currentfoldertext(char* text, int* length) {
  getcurdir(text, kHelperPathSize - 1);
  *length = static_cast<int>(std::strlen(text));
}

void changefolder(const char* text, int length, char* code) {
  std::memset(code, ' ', 6);
  // At most 259 characters pass, which leaves room for the terminator added below. The text itself
  // needs no terminator, and code gets six characters without one.
  if (length < 0 || length >= 260) {
    std::memcpy(code, "UFAVOL", 6);
    return;
  }
  char folder[kHelperPathSize];
  std::memcpy(folder, text, static_cast<size_t>(length));
  folder[length] = '\0';
  if (setcurrentfolder(folder) != 0) std::memcpy(code, "UFAVOL", 6);
}

void formatfiletime(int mode, char* text, const struct stat& status) {
  const long long seconds = static_cast<long long>(status.st_mtime);
  if (mode > 0) {
    std::snprintf(text, 32, "%lld", seconds);
    return;
  }
  // 90061 seconds give 1 day and a rest of 3661, written as "    1:01:01:01". The text buffer must
  // hold 32 bytes.
  const long long days = seconds / 86400;
  const long long rest = seconds % 86400;
  std::snprintf(text, 32, "%5lld:%02lld:%02lld:%02lld", days, rest / 3600, (rest / 60) % 60, rest % 60);
}

bool maketempfilename(const char* extension, char* text) {
  text[0] = '\0';
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
  if (folder.back() == '/') folder.pop_back();
  // A placeholder made unique by the system gives the base of the names.
  std::string holder = folder + "/TMPXXXXXX.tmp";
  // The 4 is the length of ".tmp", which mkstemps leaves alone while it replaces the X's in holder
  // itself. The placeholder stays on disk while the names are tried and is removed at the end.
  const int hfd = ::mkstemps(holder.data(), 4);
  if (hfd < 0) return false;
  ::close(hfd);
  const std::string base = holder.substr(0, holder.size() - 4);
  const std::string ext = extension != nullptr ? extension : "";
  bool made = false;
  // With the extension ".txt" the names tried are the base followed by "0.txt", "1.txt" and so on
  // up to "998.txt". A name that is too long ends the loop, since later numbers are no shorter.
  for (int i = 0; i < 999 && !made; ++i) {
    const std::string candidate = base + std::to_string(i) + ext;
    if (candidate.size() >= static_cast<size_t>(kHelperPathSize)) break;
    // Made here and now, exclusively: a name somebody else holds is passed over.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      // The caller receives the name of an empty file that now exists, and removing it is up to
      // the caller.
      copypath(text, qb::fromsyspath(candidate).c_str());
      made = true;
    } else if (errno != EEXIST) {
      // Only a name already taken is worth another number; other errors end the search, and text
      // stays empty.
      break;
    }
  }
  ::unlink(holder.c_str());
  return made;
}
