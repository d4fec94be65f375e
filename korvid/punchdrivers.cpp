// The punch format table and the loading, binding and identification of
// punch driver libraries.
#include "korvid/punchdrivers.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "korvid/channels.h"
#include "korvid/settings.h"
#include "platform/base/paths.h"

const char* const kPunchEntryNames[kPunchEntryPoints] = {
    "punchidsl",    "punchinitsl",  "punchcntrlsl", "punchbridgesl", "punchdimsl",   "punchsizesl",
    "punchsubsl",   "punchtranssl", "punchcallsl",  "punchsubendsl", "punchlinesl",  "punchtextsl",
    "punchclosesl", "punchstylesl", "punchenqisl",  "punchenqrsl",   "punchenqtsl",  "punchsetisl",
    "punchsetrsl",  "punchsettsl",  "PunchDriverIDsl",
};

namespace {

constexpr int kDriverPathSize = 8192;
constexpr size_t kFolderMax = 259;
constexpr int kAcceptedId = 10;

// The punch formats: the cutting-table format of this system first, then
// the machine and exchange formats. No two share their first three
// characters, so every abbreviation names one row.
const zpunchformat kFormatRows[kPunchFormats] = {
    {"QRBXc", "punchqrbx", nullptr},  // the cutting tables of this system
    {"CFF2x", "punchcff2", nullptr},  // common die exchange format
    {"DDESx", "punchddes", nullptr},  // die design exchange
    {"DXFx", "punchdxf", nullptr},    {"HPGLx", "punchhpgl", nullptr}, {"IGESx", "punchiges", nullptr},
    {"STEPx", "punchstep", nullptr},  {"ISOx", "punchiso", nullptr},   {"DINx", "punchdin", nullptr},
    {"EIAx", "puncheia", nullptr},    {"GCODx", "punchgcod", nullptr}, {"GERBx", "punchgerb", nullptr},
    {"DMPLx", "punchdmpl", nullptr},  {"GPGLx", "punchgpgl", nullptr}, {"CAMMx", "punchcamm", nullptr},
    {"SVGx", "punchsvg", nullptr},    {"EPSx", "puncheps", nullptr},   {"PDFx", "punchpdf", nullptr},
    {"SMPLx", "punchsmpl", nullptr},  // sample cutting tables
    {"PLTRx", "punchpltr", nullptr},  // flatbed plotters with a knife
    {"LASRx", "punchlasr", nullptr},  // laser cutters of die boards
    {"WJETx", "punchwjet", nullptr},  // water jet cutters
    {"ROUTx", "punchrout", nullptr},  // routers
    {"MILLx", "punchmill", nullptr},  // milling of counter plates
    {"DRILx", "punchdril", nullptr},  // drilling of die boards
    {"BENDx", "punchbend", nullptr},  // rule benders
    {"NCKx", "punchnck", nullptr},    // nicking machines
    {"CUTRx", "punchcutr", nullptr},  // rule cutters
    {"PUNCx", "punchpunc", nullptr},  // punching presses
    {"ENGRx", "punchengr", nullptr},  // engravers
};

zpunchformat formats[kPunchFormats] = {
    kFormatRows[0],  kFormatRows[1],  kFormatRows[2],  kFormatRows[3],  kFormatRows[4],  kFormatRows[5],
    kFormatRows[6],  kFormatRows[7],  kFormatRows[8],  kFormatRows[9],  kFormatRows[10], kFormatRows[11],
    kFormatRows[12], kFormatRows[13], kFormatRows[14], kFormatRows[15], kFormatRows[16], kFormatRows[17],
    kFormatRows[18], kFormatRows[19], kFormatRows[20], kFormatRows[21], kFormatRows[22], kFormatRows[23],
    kFormatRows[24], kFormatRows[25], kFormatRows[26], kFormatRows[27], kFormatRows[28], kFormatRows[29],
};

// The folders of DRIVERPATH in order, up to the first empty one. Entries are
// separated by ";" or ":" (a drive letter's colon stays with its folder).
std::vector<std::string> driverfolders() {
  char value[kDriverPathSize];
  std::snprintf(value, sizeof value, "%s", getenvsetting("DRIVERPATH"));
  std::vector<std::string> parts;
  std::string cur;
  for (size_t i = 0;; ++i) {
    const char c = value[i];
    const bool drive = c == ':' && cur.size() == 1 && std::isalpha(static_cast<unsigned char>(cur[0])) &&
                       (value[i + 1] == '\\' || value[i + 1] == '/');
    const bool web = c == ':' && value[i + 1] == '/' && value[i + 2] == '/';
    if (c == '\0' || c == ';' || (c == ':' && !drive && !web)) {
      if (cur.empty()) break;
      parts.push_back(cur);
      cur.clear();
      if (c == '\0') break;
    } else {
      cur += c;
    }
  }
  return parts;
}

// The system path of a folder that may hold drivers; empty for one that
// may not (relative, a web address, too long).
std::string usablefolder(const std::string& folder) {
  if (folder.size() > kFolderMax || folder.find("://") != std::string::npos) return std::string();
  char buf[kChannelNameSize];
  std::snprintf(buf, sizeof buf, "%s", folder.c_str());
  normalizepath(buf);
  if (!qb::isabsolutepath(buf)) return std::string();
  return qb::tosyspath(qb::resolvepath(buf));
}

// A library file the process may load: a regular file, not writable by its
// group or others, owned by root or by the user.
bool trustedfile(const struct stat& st) {
  return S_ISREG(st.st_mode) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
         (st.st_uid == 0 || st.st_uid == ::geteuid());
}

// Binds every name; false when one is missing.
bool bindentrypoints(const char* const* names, zpunchentrytable* table, void* library) {
  for (int i = 0; i < kPunchEntryPoints; ++i) {
    void* sym = ::dlsym(library, names[i]);
    if (sym == nullptr) return false;
    table->entries[i] = reinterpret_cast<zpunchentry>(sym);
  }
  return true;
}

// All names bound and the identification entry of the library's kind
// answering 10.
bool checkdriverlib(const char* library, const char* const* names, zpunchentrytable* table, void* handle) {
  if (!bindentrypoints(names, table, handle)) return false;
  const char* idname = nullptr;
  if (strncasecmp(library, "plot", 4) == 0) {
    idname = "PlotDriverIDsl";
  } else if (strncasecmp(library, "punch", 5) == 0) {
    idname = "PunchDriverIDsl";
  } else {
    return false;
  }
  void* sym = ::dlsym(handle, idname);
  if (sym == nullptr) return false;
  auto id = reinterpret_cast<int (*)()>(sym);
  return id() == kAcceptedId;
}

}  // namespace

bool matchdevicename(const char* entry, const char* name, int* unit) {
  int i = 0;
  while (entry[i] != '\0' && entry[i] == name[i]) ++i;
  if (i < 3) return false;
  if (name[i] == '\0') {
    if (unit) *unit = 1;
    return true;
  }
  if (name[i] >= '1' && name[i] <= '9' && name[i + 1] == '\0') {
    if (unit) *unit = name[i] - '0';
    return true;
  }
  return false;
}

zpunchformat* findpunchformat(const char* name, int* unit) {
  char upper[kChannelNameSize] = {};
  std::snprintf(upper, sizeof upper, "%s", name != nullptr ? name : "");
  for (char* p = upper; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  for (zpunchformat& row : formats) {
    if (row.format[0] == '\0') continue;
    if (matchdevicename(row.format, upper, unit)) return &row;
  }
  return nullptr;
}

int loaddriverlibs(const char* library, const char* const* names, zpunchentrytable* table) {
  // The file name is made of the base name alone: letters and digits.
  if (library == nullptr || library[0] == '\0') return 0;
  for (const char* p = library; *p; ++p) {
    if (!std::isalnum(static_cast<unsigned char>(*p))) return 0;
  }
  for (const std::string& folder : driverfolders()) {
    const std::string dir = usablefolder(folder);
    if (dir.empty()) continue;
    const std::string path = (dir == "/" ? std::string() : dir) + "/" + library + ".so";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !trustedfile(st)) {
      ::close(fd);
      continue;
    }
    // Loaded through the descriptor: exactly the file just checked. The
    // descriptor of an accepted library stays open with it, so that its
    // name is never given to another library.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    void* handle = ::dlopen(self.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr && checkdriverlib(library, names, table, handle)) return 1;
    if (handle != nullptr) ::dlclose(handle);
    ::close(fd);
  }
  return 0;
}

zpunchentrytable* loadpunchdriver(zpunchformat* row) {
  if (row == nullptr) return nullptr;
  if (row->table != nullptr) return row->table;
  auto* table = new zpunchentrytable{};
  if (loaddriverlibs(row->library, kPunchEntryNames, table) == 1) {
    row->table = table;
    return table;
  }
  delete table;
  return nullptr;
}

int icheckpunchdriver_impl(const char* format) {
  int unit = 1;
  return loadpunchdriver(findpunchformat(format, &unit)) != nullptr ? 1 : 0;
}

const char* igetpunchid_impl(const char* format) {
  static char id[kPunchIdSize];
  int unit = 1;
  zpunchentrytable* table = loadpunchdriver(findpunchformat(format, &unit));
  if (table == nullptr) return nullptr;
  std::memset(id, 0, sizeof id);
  // Room beyond the agreed 100 bytes keeps an over-long answer from
  // writing past the buffer.
  char scratch[4 * kPunchIdSize] = {};
  reinterpret_cast<void (*)(char*)>(table->entries[0])(scratch);
  scratch[kPunchIdSize - 1] = '\0';
  std::memcpy(id, scratch, kPunchIdSize);
  size_t n = std::strlen(id);
  while (n > 0 && std::isspace(static_cast<unsigned char>(id[n - 1]))) id[--n] = '\0';
  return id;
}

void setpunchformatrow(int index, const char* format, const char* library) {
  if (index < 0 || index >= kPunchFormats) return;
  zpunchformat& row = formats[index];
  delete row.table;
  row = zpunchformat{};
  std::snprintf(row.format, sizeof row.format, "%s", format != nullptr ? format : "");
  std::snprintf(row.library, sizeof row.library, "%s", library != nullptr ? library : "");
}

void resetpunchformats() {
  for (int i = 0; i < kPunchFormats; ++i) {
    delete formats[i].table;
    formats[i] = kFormatRows[i];
  }
}

const zpunchformat* punchformatrow(int index) {
  return index >= 0 && index < kPunchFormats ? &formats[index] : nullptr;
}

std::vector<std::string> usabledriverfolders() {
  std::vector<std::string> out;
  for (const std::string& folder : driverfolders()) {
    std::string path = usablefolder(folder);
    if (!path.empty()) out.push_back(std::move(path));
  }
  return out;
}
