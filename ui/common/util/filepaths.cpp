/*
 * Splits and classifies file paths, and asks the core where files are and what they contain. The
 * splitting helpers work on text alone, while the search functions pass the name through lookup,
 * which converts it to the core's code page and brings the found path back as UTF-8.
 * ResolveCoreFileName has a lasting side effect: for a local file it changes the process's working
 * directory to the file's folder and leaves it there. DesignFileHasVariable calls it first and so
 * has the same effect.
 */
#include "ui/common/util/filepaths.h"

#include <unistd.h>

#include <cstring>
#include <vector>

#include "app/corecalls.h"
#include "app/kmapp.h"
#include "iface/files.h"
#include "iface/mfgtooling.h"
#include "iface/viewqueries.h"
#include "korvid/channels.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "ui/common/util/evaluation.h"
#include "ui/common/util/texthelpers.h"

namespace {

// The core's buffers hold 260 characters and a terminator.
constexpr size_t kCorePath = 260;

size_t lastseparator(const std::string& path) {
  // The colon counts only when the path has no slash of either kind: "C:plan.ard" splits after the
  // colon, "C:\jobs\plan.ard" after the last backslash.
  for (char c : {'\\', '/', ':'}) {
    const size_t at = path.rfind(c);
    if (at != std::string::npos) return at;
  }
  return std::string::npos;
}

bool hasseparator(const std::string& name) { return name.find_first_of("\\/:") != std::string::npos; }

// A core lookup with a name in the core's code page; a name the core's
// buffer cannot hold is not looked up.
template <class F>
bool lookup(const std::string& name, std::string* path, F f) {
  const std::string core = qb::fromutf8(name);
  // Checked after the conversion, because the converted bytes are what must fit; 259 is the
  // longest accepted. On refusal *path is left untouched.
  if (core.size() >= kCorePath) return false;
  char in[kCorePath + 1] = {};
  std::memcpy(in, core.data(), core.size());
  char found[kCorePath + 1] = {};
  const bool ok = f(in, found);
  found[kCorePath] = 0;
  // Written even when ok is false, so callers must go by the result and not by the path.
  if (path != nullptr) *path = qb::toutf8(found);
  return ok;
}

}  // namespace

std::string GetFolderPart(const std::string& path) {
  const size_t at = lastseparator(path);
  // The separator stays on the folder part. The ".\" given for a bare name is also what
  // ResolveCoreFileName tests for, so the two must agree.
  return at == std::string::npos ? std::string(".\\") : path.substr(0, at + 1);
}

std::string GetFileNamePart(const std::string& path) {
  const size_t at = lastseparator(path);
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string GetFileExtension(const std::string& path) {
  const size_t at = path.rfind('.');
  return at == std::string::npos ? std::string() : path.substr(at + 1);
}

// A path of nothing but separators, such as "/", becomes empty; ResolveCoreFileName allows for
// that.
std::string StripTrailingSeparators(const std::string& path) {
  std::string s = path;
  while (!s.empty() && (s.back() == '\\' || s.back() == '/')) s.pop_back();
  return s;
}

std::string QuotedFileNamePart(const std::string& path) {
  const std::string name = GetFileNamePart(path);
  if (!name.empty() && name[0] == ' ') return name;
  if (name.empty()) return "\"\"";
  return QuoteText(name, '"');
}

bool Get3DImportType(const std::string& path, int* type) {
  const int t = i3DImportFileType(qb::fromutf8(path).c_str());
  if (type != nullptr) *type = t;
  return t != 0;
}

int GetPreviewKind(const std::string& path) {
  const std::string ext = qb::toupperascii(GetFileExtension(path));
  if (ext == "PDF" || ext == "AI") return 3;
  int type = 0;
  // PDF and AI have already been settled by extension. A file that is no 3D import, or is one of
  // type 58, gives 1; the remaining 3D types give 0.
  if (!Get3DImportType(path, &type) || type == 58) return 1;
  return 0;
}

bool MatchesFileTypeList(const std::string& path, std::string* base, unsigned id) {
  // base is filled before any matching, so after a mismatch it still holds the path without its
  // extension, or the whole path when there is no dot.
  if (base != nullptr) *base = path;
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return false;
  if (base != nullptr) *base = path.substr(0, dot);
  const std::string ext = path.substr(dot);
  const std::string list = std::string(qb::res::string(id)) + ";*.TXT";
  size_t from = 0;
  // Each pass cuts one pattern at the next semicolon; "*.TXT" is reduced to ".TXT" and compared
  // without regard to case. For the last pattern next is the list's length, and next + 1 then ends
  // the loop.
  while (from <= list.size()) {
    size_t next = list.find(';', from);
    if (next == std::string::npos) next = list.size();
    const std::string pattern = list.substr(from, next - from);
    const size_t first = pattern.find('.');
    if (first != std::string::npos && qb::equalsicase(pattern.substr(first), ext)) return true;
    from = next + 1;
  }
  return false;
}

bool MatchesDesignFileTypes(const std::string& path, std::string* base) {
  return MatchesFileTypeList(path, base, 21607);
}

bool Matches3DModelFileTypes(const std::string& path, std::string* base) {
  return MatchesFileTypeList(path, base, 24853);
}

bool FindDirectoryOnSearchPath(const std::string& name, std::string* path) {
  return lookup(name, path, [](const char* in, char* out) { return idirectoryexists(in, out); });
}

bool FindFileOnSearchPath(const std::string& name, std::string* path) {
  // A name with a folder part that exists is returned as given, without a search. A bare name goes
  // to the core even if such a file lies in the working directory.
  if (hasseparator(name) && testfileexists(qb::fromutf8(name).c_str())) {
    if (path != nullptr) *path = name;
    return true;
  }
  return lookup(name, path, [](const char* in, char* out) { return ifileexists_in_searchpath(in, 0, out); });
}

bool FindTextFileOnSearchPath(const std::string& name, std::string* path) {
  return lookup(name, path, [](const char* in, char* out) { return itextfileexists(in, out) != 0; });
}

bool FileExistsOnPath(const std::string& name, std::string* path) {
  if (hasseparator(name) && testfileexists(qb::fromutf8(name).c_str())) {
    if (path != nullptr) *path = name;
    return true;
  }
  return lookup(name, path, [](const char* in, char* out) { return iwspaceexists(in, out) != 0; });
}

bool ResolveCoreFileName(const std::string& path, std::string* name, bool close) {
  std::string resolved;
  if (path.size() >= 7 && qb::equalsicase(path.substr(0, 7), "http://")) {
    resolved = path;
  } else {
    const std::string folder = GetFolderPart(path);
    std::string native = folder == ".\\" ? std::string(".") : StripTrailingSeparators(folder);
    // For "/plan.ard" stripping the folder leaves nothing, so its first character is put back and
    // the root is entered.
    if (native.empty()) native = folder.substr(0, 1);
    // When the folder cannot be entered, *name keeps its former value.
    if (chdir(native.c_str()) != 0) return false;
    resolved = qb::toupperascii(GetFileNamePart(path));
  }
  if (name != nullptr) *name = resolved;
  // The name goes into the expression and the command quoted, so that a
  // quote inside it cannot end the text early.
  const std::string quoted = QuoteText(resolved, '"');
  // No failed flag is passed, so a failing expression shows the error box and its 0 counts as not
  // present.
  const float present = EvalReal("fileexists(" + quoted + ")");
  if (close && present > 0.0f) {
    CCadApp* app = GetCadApp();
    if (app == nullptr) return false;
    return RunCommandLine(app->GetCoreDoc(), app->GetCoreView(), "uns " + quoted);
  }
  // True here does not mean that the file exists: an absent file also ends up here.
  return true;
}

bool DesignFileHasVariable(const std::string& path, const std::string& variable) {
  std::string name;
  if (!ResolveCoreFileName(path, &name, false)) return false;
  // The core reads a bare name from its search folders, not from the
  // folder just changed to: a local file goes by its whole path.
  const bool address = path.size() >= 7 && qb::equalsicase(path.substr(0, 7), "http://");
  const std::string file = qb::fromutf8(address ? name : path);
  std::vector<char> var(4096, 0);
  const std::string v = qb::fromutf8(variable);
  // At most 4095 bytes are copied, so the last zero of the buffer remains as terminator and a
  // longer name is cut.
  std::memcpy(var.data(), v.data(), std::min(v.size(), var.size() - 1));
  return ifilevarexists(file.c_str(), var.data());
}
