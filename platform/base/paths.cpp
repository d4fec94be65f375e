#include "platform/base/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/base/codepage.h"

namespace qb {

namespace {

inline bool issep(char c) { return c == '/' || c == '\\'; }

inline bool isdriveprefix(const std::string& p) {
  return p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

// Offsets of the separators of path, found character by character: a GBK
// trail byte may be 0x5C and is then no backslash.
std::vector<size_t> separators(const std::string& path) {
  std::vector<size_t> seps;
  const char* p = path.data();
  const char* end = p + path.size();
  for (const char* q = p; q < end; q += charlen(q, end))
    if (issep(*q)) seps.push_back(static_cast<size_t>(q - p));
  return seps;
}

// What the open lookup scopes of this thread have asked: stat results (0
// or the errno) and folder listings (false: the folder could not be read).
struct zlookupmemo {
  int depth = 0;
  std::unordered_map<std::string, std::pair<int, struct stat>> stats;
  std::unordered_map<std::string, std::pair<bool, std::vector<std::string>>> folders;
};
thread_local zlookupmemo gmemo;

bool exists(const std::string& syspath) {
  struct stat st;
  return statpath(syspath, &st) == 0;
}

// The names in folder dir, false when it cannot be read.
bool listfolder(const std::string& dir, std::vector<std::string>* names) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  while (struct dirent* e = ::readdir(d)) names->emplace_back(e->d_name);
  ::closedir(d);
  return true;
}

// The entry of dir whose name equals name ignoring ASCII case; an exact
// match wins, else the first in byte order so the answer is stable.
bool findentry(const std::string& dir, const std::string& name, std::string& found) {
  std::vector<std::string> own;
  const std::vector<std::string>* names = &own;
  if (gmemo.depth > 0) {
    auto it = gmemo.folders.find(dir);
    if (it == gmemo.folders.end()) {
      std::pair<bool, std::vector<std::string>> listing;
      listing.first = listfolder(dir, &listing.second);
      it = gmemo.folders.emplace(dir, std::move(listing)).first;
    }
    if (!it->second.first) return false;
    names = &it->second.second;
  } else if (!listfolder(dir, &own)) {
    return false;
  }
  std::vector<const std::string*> hits;
  for (const std::string& n : *names) {
    if (n == name) {
      found = n;
      return true;
    }
    // UTF-8 names: ASCII folding never touches multi-byte sequences.
    if (n.size() == name.size() &&
        std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) { return upperascii(a) == upperascii(b); }))
      hits.push_back(&n);
  }
  if (hits.empty()) return false;
  found = **std::min_element(hits.begin(), hits.end(),
                             [](const std::string* a, const std::string* b) { return *a < *b; });
  return true;
}

}  // namespace

lookupscope::lookupscope() { ++gmemo.depth; }

lookupscope::~lookupscope() {
  if (--gmemo.depth > 0) return;
  gmemo.stats.clear();
  gmemo.folders.clear();
}

int statpath(const std::string& syspath, struct stat* st) {
  if (gmemo.depth == 0) return ::stat(syspath.c_str(), st);
  auto it = gmemo.stats.find(syspath);
  if (it == gmemo.stats.end()) {
    std::pair<int, struct stat> r{0, {}};
    r.first = ::stat(syspath.c_str(), &r.second) == 0 ? 0 : errno;
    it = gmemo.stats.emplace(syspath, r).first;
  }
  if (it->second.first != 0) {
    errno = it->second.first;
    return -1;
  }
  *st = it->second.second;
  return 0;
}

std::string normalisepath(const std::string& path) {
  const std::string& in = path;
  std::string out;
  size_t i = 0;
  if (isdriveprefix(in)) {
    // Every drive maps to the one root; "C:name" (drive-relative) too.
    out = "/";
    i = 2;
  }
  const char* p = in.data();
  const char* end = p + in.size();
  bool atstart = out.empty();
  for (const char* q = p + i; q < end;) {
    size_t n = charlen(q, end);
    if (n == 1 && issep(*q)) {
      if (out.empty() || out.back() != '/') out.push_back('/');
    } else if (atstart && n == 1 && *q == '.' && q + 1 < end && issep(q[1])) {
      // Leading ".\" (also repeated) is the current folder: drop it.
      q += 2;
      while (q < end && issep(*q)) ++q;
      continue;
    } else {
      out.append(q, n);
    }
    atstart = false;
    q += n;
  }
  if (out.empty() && !path.empty()) out = ".";
  return out;
}

std::string resolvepath(const std::string& path) {
  std::string norm = normalisepath(path);
  if (norm.empty()) return norm;
  std::string sys = tosyspath(norm);
  if (exists(sys)) return norm;

  bool absolute = sys[0] == '/';
  std::vector<std::string> parts;
  size_t start = absolute ? 1 : 0;
  while (start <= sys.size()) {
    size_t slash = sys.find('/', start);  // UTF-8: '/' is always a separator
    if (slash == std::string::npos) slash = sys.size();
    if (slash > start) parts.push_back(sys.substr(start, slash - start));
    start = slash + 1;
  }

  // "." and ".." are folded by name first, as Windows does: "C:\X\..\a"
  // is "C:\a" whether or not X exists.
  std::vector<std::string> folded;
  for (const std::string& part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      // ".." at the root stays at the root; a relative name keeps it.
      if (!folded.empty() && folded.back() != "..")
        folded.pop_back();
      else if (!absolute)
        folded.push_back("..");
      continue;
    }
    folded.push_back(part);
  }

  // Match every other component against the real directory entries.
  std::vector<std::string> real;
  auto joined = [&](const std::vector<std::string>& v) {
    std::string s = absolute ? "/" : "";
    for (size_t k = 0; k < v.size(); ++k) {
      if (k) s += '/';
      s += v[k];
    }
    return s;
  };
  for (const std::string& part : folded) {
    if (part == "..") {
      real.push_back(part);
      continue;
    }
    std::string dir = joined(real);
    std::string found;
    if (!findentry(dir, part, found)) return norm;
    real.push_back(found);
  }
  std::string result = joined(real);
  if (result.empty()) result = ".";
  if (!exists(result)) return norm;
  return fromsyspath(result);
}

std::string basename(const std::string& path) {
  std::vector<size_t> seps = separators(path);
  size_t from = seps.empty() ? (isdriveprefix(path) ? 2 : 0) : seps.back() + 1;
  return path.substr(from);
}

std::string dirname(const std::string& path) {
  std::vector<size_t> seps = separators(path);
  if (seps.empty()) return isdriveprefix(path) ? path.substr(0, 2) : std::string();
  // Fold the run of separators before the last component.
  size_t k = seps.size() - 1;
  while (k > 0 && seps[k - 1] + 1 == seps[k]) --k;
  size_t cut = seps[k];
  size_t rootlen = isdriveprefix(path) ? 2 : 0;
  if (cut == rootlen) return path.substr(0, rootlen + 1);  // "\x" -> "\", "C:\x" -> "C:\"
  return path.substr(0, cut);
}

std::string extension(const std::string& path) {
  std::string base = basename(path);
  size_t dot = base.rfind('.');  // '.' (0x2E) is never a GBK trail byte
  if (dot == std::string::npos || dot == 0) return std::string();
  return base.substr(dot + 1);
}

bool isabsolutepath(const std::string& path) {
  return (!path.empty() && issep(path[0])) || isdriveprefix(path);
}

std::string tosyspath(const std::string& path) { return toutf8(path); }
std::string fromsyspath(const std::string& syspath) { return fromutf8(syspath); }

}  // namespace qb
