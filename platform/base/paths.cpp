#include "platform/base/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <string_view>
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
// A lookup asks about a few paths: they are searched in turn, and the
// lists keep their room from one lookup to the next.
struct zstatmemo {
  std::string path;
  int error;
  struct stat st;
};
struct zfoldermemo {
  std::string dir;
  bool readable;
  std::vector<std::string> names;
};
struct zlookupmemo {
  int depth = 0;
  std::vector<zstatmemo> stats;
  std::vector<zfoldermemo> folders;
  std::vector<std::pair<std::string, std::string>> resolved;  // spellingkey, resolvepath's answer
  // The same by the normalised name, which alone decides the answer: the
  // spellings of one file ("a", ".\a", ".\.\a") resolve once.
  std::vector<std::pair<std::string, std::string>> normalised;
  std::vector<zstatmemo> corestats;  // statcorepath's answers by spellingkey
};
thread_local zlookupmemo gmemo;

std::string resolvenormalised(std::string norm);
inline std::string resolvenow(const std::string& path) { return resolvenormalised(normalisepath(path)); }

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
    const zfoldermemo* kept = nullptr;
    for (const zfoldermemo& m : gmemo.folders)
      if (m.dir == dir) kept = &m;
    if (kept == nullptr) {
      zfoldermemo m{dir, false, {}};
      m.readable = listfolder(dir, &m.names);
      gmemo.folders.push_back(std::move(m));
      kept = &gmemo.folders.back();
    }
    if (!kept->readable) return false;
    names = &kept->names;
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
  gmemo.resolved.clear();
  gmemo.normalised.clear();
  gmemo.corestats.clear();
}

namespace {

// The answer kept in memo under key, asked of ask (a stat-like call) the
// first time; a kept failure sets errno again as the call did.
template <class Ask>
int keptstat(std::vector<zstatmemo>* memo, std::string_view key, struct stat* st, Ask ask) {
  const zstatmemo* kept = nullptr;
  for (const zstatmemo& m : *memo)
    if (m.path == key) kept = &m;
  if (kept == nullptr) {
    zstatmemo m{std::string(key), 0, {}};
    m.error = ask(&m.st) == 0 ? 0 : errno;
    memo->push_back(std::move(m));
    kept = &memo->back();
  }
  if (kept->error != 0) {
    errno = kept->error;
    return -1;
  }
  *st = kept->st;
  return 0;
}

}  // namespace

int statpath(const std::string& syspath, struct stat* st) {
  if (gmemo.depth == 0) return ::stat(syspath.c_str(), st);
  return keptstat(&gmemo.stats, syspath, st, [&](struct stat* out) { return ::stat(syspath.c_str(), out); });
}

std::string normalisepath(const std::string& path) {
  const std::string& in = path;
  std::string out;
  out.reserve(in.size() + 1);
  size_t i = 0;
  if (isdriveprefix(in)) {
    // Every drive maps to the one root; "C:name" (drive-relative) too.
    out = "/";
    i = 2;
  }
  const char* p = in.data();
  const char* end = p + in.size();
  bool atstart = out.empty();
  // Characters other than separators are copied as they stand, a run of
  // them at a time.
  const char* run = nullptr;
  for (const char* q = p + i; q < end;) {
    size_t n = charlen(q, end);
    if (n == 1 && issep(*q)) {
      if (run != nullptr) {
        out.append(run, static_cast<size_t>(q - run));
        run = nullptr;
      }
      if (out.empty() || out.back() != '/') out.push_back('/');
    } else if (atstart && n == 1 && *q == '.' && q + 1 < end && issep(q[1])) {
      // Leading ".\" (also repeated) is the current folder: drop it.
      q += 2;
      while (q < end && issep(*q)) ++q;
      continue;
    } else if (run == nullptr) {
      run = q;
    }
    atstart = false;
    q += n;
    // The ASCII rest of a run goes in with it: an ASCII byte is a character
    // of its own, never a trail byte.
    if (run != nullptr)
      while (q < end && static_cast<unsigned char>(*q) < 0x80 && !issep(*q)) ++q;
  }
  if (run != nullptr) out.append(run, static_cast<size_t>(end - run));
  if (out.empty() && !path.empty()) out = ".";
  return out;
}

namespace {

// What normalisepath drops at the start of a name: "." and a separator (and
// the separators after it), repeated. The rest normalises as the whole name
// does unless it is empty or would read as a drive, so the spellings of one
// file in the current folder ("a", ".\a", ".\.\a") share one key.
std::string_view spellingkey(const std::string& path) {
  const char* p = path.data();
  const char* end = p + path.size();
  const char* q = p;
  while (end - q >= 2 && q[0] == '.' && issep(q[1])) {
    q += 2;
    while (q < end && issep(*q)) ++q;
  }
  const std::string_view rest(q, static_cast<size_t>(end - q));
  const bool drive = rest.size() >= 2 && rest[1] == ':' &&
                     ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'));
  return rest.empty() || drive ? std::string_view(path) : rest;
}

}  // namespace

int statcorepath(const std::string& corepath, struct stat* st) {
  if (gmemo.depth == 0) return statpath(tosyspath(resolvepath(corepath)), st);
  return keptstat(&gmemo.corestats, spellingkey(corepath), st,
                  [&](struct stat* out) { return statpath(tosyspath(resolvepath(corepath)), out); });
}

std::string resolvepath(const std::string& path) {
  if (gmemo.depth == 0) return resolvenow(path);
  const std::string_view key = spellingkey(path);
  for (const auto& r : gmemo.resolved)
    if (r.first == key) return r.second;
  std::string norm = normalisepath(path);
  for (const auto& r : gmemo.normalised) {
    if (r.first != norm) continue;
    gmemo.resolved.emplace_back(key, r.second);
    return r.second;
  }
  std::string answer = resolvenormalised(norm);
  gmemo.normalised.emplace_back(std::move(norm), answer);
  gmemo.resolved.emplace_back(key, answer);
  return answer;
}

namespace {

std::string resolvenormalised(std::string norm) {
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

}  // namespace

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

bool replaceablebyrename(const std::string& syspath) {
  struct stat sb {};
  if (::lstat(syspath.c_str(), &sb) != 0) return errno == ENOENT;
  if (S_ISLNK(sb.st_mode) && ::stat(syspath.c_str(), &sb) != 0) return true;
  return S_ISREG(sb.st_mode) || S_ISDIR(sb.st_mode);
}

std::string tosyspath(const std::string& path) { return toutf8(path); }

std::string tosyspath(std::string&& path) {
  // ASCII reads the same in the code page and in UTF-8.
  if (allascii(path.data(), path.size())) return std::move(path);
  return toutf8(path);
}
std::string fromsyspath(const std::string& syspath) { return fromutf8(syspath); }

}  // namespace qb
