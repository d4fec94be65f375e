// Settings exports of the options tree and the two options files.
//
// An export holds only the groups marked changed: a file written after
// loading another one and changing one group holds what was read from the
// old file plus that group, and nothing the user never set. Sections are
// "[HKEY_PLENOR_CAD\<key path>]" so a file moves between installations
// whatever their settings roots are; the values are in the stored forms of
// the settings store.
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "defaults/defaults.h"
#include "platform/base/registry.h"
#include "platform/base/resources.h"

namespace {

std::string gsystemfile;
std::string guserfile;
DefaultsNoticeSink gnotice = nullptr;

void appendquoted(std::string& out, const std::string& s) {
  out += '"';
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
}

void appendhex(std::string& out, const char* prefix, const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  out += prefix;
  // Long values go on over lines ending in a backslash, as the reader takes them.
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += (i % 25 == 0) ? ",\\\n  " : ",";
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    out += digits[b >> 4];
    out += digits[b & 15];
  }
}

void appendvalue(std::string& out, const CCADDefault& v) {
  const qb::RegValue r = StoredDefaultForm(v);
  appendquoted(out, v.GetName());
  out += '=';
  if (r.type == qb::RegType::Dword) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "dword:%08x", r.dword);
    out += buf;
  } else if (r.type == qb::RegType::Sz && r.text.find_first_of("\r\n") == std::string::npos) {
    appendquoted(out, r.text);
  } else if (r.type == qb::RegType::Sz) {
    appendhex(out, "hex(1):", r.text + '\0');
  } else {
    std::string bytes;
    for (const std::string& item : r.multi) bytes += item + '\0';
    bytes += '\0';
    appendhex(out, "hex(7):", bytes);
  }
  out += '\n';
}

void exportgroup(CDefaultContainer* g, std::string& out) {
  if (!g->IsModified()) return;
  const std::string& path = g->GetKeyPath();
  out += path.empty() ? "[HKEY_PLENOR_CAD]\n" : "[HKEY_PLENOR_CAD\\" + path + "]\n";
  for (CDefault* child : g->Children())
    if (!child->IsGroup()) appendvalue(out, *static_cast<CCADDefault*>(child));
  out += '\n';
  for (CDefault* child : g->Children())
    if (child->IsGroup()) exportgroup(static_cast<CDefaultContainer*>(child), out);
}

int exportfailed(const std::string& path, int error) {
  SetDefaultsErrorText(error == EACCES || error == EPERM ? 22930 : 22838, path, 0);
  if (gnotice != nullptr) gnotice(std::string(qb::res::string(22101)), DefaultsErrorText());
  return kDefaultsWriteFailed;
}

}  // namespace

void SetDefaultsNoticeSink(DefaultsNoticeSink sink) { gnotice = sink; }

int CDefaultContainer::ExportRegFile(const std::string& path, int /*source*/) {
  std::string out = "REGEDIT4\n\n";
  exportgroup(this, out);
  const std::filesystem::path target(path);
  const std::filesystem::path temp = target.parent_path() / ("tmp." + target.filename().string());
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) return exportfailed(path, errno);
  const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  int error = errno;
  if (std::fclose(f) != 0 && written) error = errno;
  if (!written || error == ENOSPC) {
    std::remove(temp.c_str());
    return exportfailed(path, error);
  }
  // rename replaces the old file in one step, so a reader sees the old or
  // the new file, never neither.
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    error = errno;
    std::remove(temp.c_str());
    return exportfailed(path, error);
  }
  return 0;
}

void CDefaultContainer::SetDefaultsFilePath(int source, std::string path) {
  (source == kDefaultsSystem ? gsystemfile : guserfile) = std::move(path);
}

int CDefaultContainer::GetDefaultsFilePath(std::string& out, int source) {
  if (source != kDefaultsSystem && source != kDefaultsUser) {
    SetDefaultsErrorText(26820, std::to_string(source), 0);
    return kDefaultsWriteFailed;
  }
  const bool system = source == kDefaultsSystem;
  std::string path = system ? gsystemfile : guserfile;
  if (path.empty()) {
    // Beside the settings store of the source, which the start-up has placed.
    const std::string store = qb::regFilePath(system ? qb::RegRoot::LocalMachine : qb::RegRoot::CurrentUser);
    if (store.empty()) {
      SetDefaultsErrorText(23124, std::string(), 0);
      return kDefaultsWriteFailed;
    }
    path = (std::filesystem::path(store).parent_path() / (system ? "Quorbyx Defaults.reg" : "Quorbyx User Defaults.reg"))
               .string();
  }
  if (!system) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  }
  out = path;
  return 0;
}

namespace {

std::string defaultsfolder(int source) {
  std::string path;
  if (CDefaultContainer::GetDefaultsFilePath(path, source) != 0 || path.empty()) return std::string();
  return std::filesystem::path(path).parent_path().string();
}

}  // namespace

std::string CDefaultContainer::GetSystemDefaultsFolder() { return defaultsfolder(kDefaultsSystem); }

std::string CDefaultContainer::GetUserDefaultsFolder() { return defaultsfolder(kDefaultsUser); }
