// The device table file: definition-file reading, the device lookup of the
// channels and the entry listing of the front end.
#include "korvid/devtab.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "korvid/channels.h"
#include "korvid/settings.h"
#include "platform/base/paths.h"

namespace {

// Reads definition files and answers questions from the device table, which is one of them.
// readdefline supplies the lines, readdefheader turns the bdef to edef block into field names with
// column numbers, and deffieldword picks a field from a later line by its column. finddevtabentry
// resolves a channel name through a copy of the table held in lookup() and read again when the
// file gets newer, while the listing functions read the file anew on each call. Both share the
// remembered path, which resetdevtab forgets along with the copy.
bool isblank(char c) { return c == ' ' || c == '\t'; }

// Copies at most size - 1 characters of a word and terminates.
void copyword(char* out, int size, const char* word, int length) {
  if (length > size - 1) length = size - 1;
  if (length < 0) length = 0;
  std::memcpy(out, word, static_cast<size_t>(length));
  out[length] = '\0';
}

void copyname(char* dst, const char* src, int size) {
  size_t n = std::strlen(src);
  if (n > static_cast<size_t>(size) - 1) n = static_cast<size_t>(size) - 1;
  std::memmove(dst, src, n);
  dst[n] = '\0';
}

bool beginswith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

std::string syspath(const char* path) { return qb::tosyspath(qb::resolvepath(path)); }

struct zkindrow {
  const char* link;
  int32_t direct;
  int32_t remote;
};
// A link has one kind for this machine and one for a remote host; parallel has no remote kind, so
// such an entry yields no device.
constexpr zkindrow kKinds[] = {
    {"hpib", kDevParallel, kDevRemoteHpib}, {"parallel", kDevParallel, kDevNone},
    {"file", kDevFile, kDevRemoteFile},     {"rs232", kDevSerial, kDevRemoteSerial},
    {"pipe", kDevPipe, kDevRemotePipe},     {"scsi", kDevScsi, kDevRemoteScsi},
    {"printer", kDevPrinter, kDevRemotePrinter},
};

// The copy the channel lookups use: found once, read again when the file's
// modification time moves forward.
struct zlookupstate {
  std::string path;
  bool loaded = false;
  struct timespec mtime {};
  zdeftable table;
};
zlookupstate& lookup() {
  static zlookupstate s;
  return s;
}

std::string machineoverride;
bool hasmachineoverride = false;

// The device table file, searched for on the library search path; empty
// when there is none.
std::string finddevtabfile() {
  char found[kChannelNameSize] = "devtab";
  if (findfileonpath(found, nullptr) != 0) return std::string();
  return found;
}

bool later(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// The device table's path: searched for until it is found once, then
// remembered for the lookups and the listings alike.
const std::string& devtabpath() {
  zlookupstate& s = lookup();
  if (s.path.empty()) s.path = finddevtabfile();
  return s.path;
}

// Reads a whole device table for a listing.
bool readlisting(zdeftable* table) {
  const std::string& path = devtabpath();
  if (path.empty()) return false;
  FILE* f = std::fopen(syspath(path.c_str()).c_str(), "r");
  if (f == nullptr) return false;
  bool ok = readdeftable(f, table);
  std::fclose(f);
  return ok;
}

}  // namespace

// ---- definition files

int readdefline(FILE* file, char* buffer) {
  int consumed = 0;
  for (;;) {
    // fgets takes at most kDefLineMax characters here, so the caller's buffer needs kDefLineMax +
    // 1 bytes with the NUL.
    char raw[kDefLineMax + 2];
    if (std::fgets(raw, sizeof raw - 1, file) == nullptr) return -1;
    size_t n = std::strlen(raw);
    // Skipped blank and comment lines count too, so the result is the number of characters read
    // from the file since the call.
    consumed += static_cast<int>(n);
    bool ended = n > 0 && raw[n - 1] == '\n';
    // An over-long line is split: its first 127 characters are this line,
    // the rest is read as the next one.
    if (ended) raw[--n] = '\0';
    if (n > 0 && raw[n - 1] == '\r') raw[--n] = '\0';
    size_t p = 0;
    while (p < n && isblank(raw[p])) ++p;
    if (p == n || raw[p] == '#') continue;
    std::memcpy(buffer, raw, n + 1);
    return consumed;
  }
}

int readdefheader(FILE* file, zdeffield* fields) {
  fields[0].name[0] = '\0';
  fields[0].column = 0;
  char line[kDefLineMax + 1];
  int total = 0;
  for (;;) {
    int n = readdefline(file, line);
    if (n < 0) return -1;
    total += n;
    if (beginswith(line, "bdef")) break;
  }
  int count = 0;
  for (;;) {
    int n = readdefline(file, line);
    if (n < 0) {
      fields[0].name[0] = '\0';
      return -1;
    }
    total += n;
    if (beginswith(line, "edef")) break;
    // Fields past the limit are dropped, but reading goes on to edef so that the file stands at
    // the first table line.
    if (count >= kDefFieldMax) continue;
    const char* cursor = line;
    int len = wordat(&cursor, 1);
    if (len == 0) continue;
    copyword(fields[count].name, kDefFieldNameMax + 1, cursor, len);
    cursor = line;
    len = wordat(&cursor, 2);
    char number[16];
    copyword(number, sizeof number, cursor, len);
    fields[count].column = static_cast<int32_t>(std::strtol(number, nullptr, 10));
    ++count;
    // Keeps the list terminated after every field, for which fields needs room for kDefFieldMax +
    // 1 entries.
    fields[count].name[0] = '\0';
    fields[count].column = 0;
  }
  return total;
}

int fieldcolumn(const char* name, const zdeffield* fields) {
  for (int i = 0; i < kDefFieldMax && fields[i].name[0] != '\0'; ++i) {
    if (std::strcmp(fields[i].name, name) == 0) return fields[i].column;
  }
  // A field the header does not list is read from column 1, so the caller gets the line's first
  // word, not an empty one.
  return 1;
}

// Moves the cursor to the nth word, counted from 1, and returns its length without terminating it:
// for "plt1 direct rs232" and 2 it points at "direct" and returns 6. With fewer words, or n below
// 1, it stops at the NUL and returns 0.
int wordat(const char** cursor, int n) {
  const char* p = *cursor;
  for (int i = 1;; ++i) {
    while (*p != '\0' && isblank(*p)) ++p;
    if (*p == '\0') {
      *cursor = p;
      return 0;
    }
    const char* start = p;
    while (*p != '\0' && !isblank(*p)) ++p;
    if (i == n) {
      *cursor = start;
      return static_cast<int>(p - start);
    }
  }
}

int readdeflines(FILE* file, std::vector<zdefline>* lines) {
  lines->clear();
  zdefline line;
  while (readdefline(file, line.text) >= 0) {
    if (lines->size() == lines->capacity()) lines->reserve(lines->size() + 24);
    lines->push_back(line);
  }
  return static_cast<int>(lines->size());
}

void replacetext(char from, char to, char* text) {
  for (char* p = text; *p != '\0'; ++p) {
    if (*p == from) *p = to;
  }
}

bool readdeftable(FILE* file, zdeftable* table) {
  table->lines.clear();
  if (readdefheader(file, table->fields) < 0) return false;
  readdeflines(file, &table->lines);
  return true;
}

void deffieldword(const zdeftable& table, const zdefline& line, const char* name, char* out, int size) {
  const char* cursor = line.text;
  int len = wordat(&cursor, fieldcolumn(name, table.fields));
  copyword(out, size, cursor, len);
}

// ---- device lookup

const char* machinename() {
  if (hasmachineoverride) return machineoverride.c_str();
  static char name[256];
  if (::gethostname(name, sizeof name - 1) != 0) name[0] = '\0';
  // gethostname need not terminate a name it had to cut.
  name[sizeof name - 1] = '\0';
  return name;
}

void setmachinename(const char* name) {
  // Null removes the override. An empty name remains an override, and no "direct:" entry that
  // names a host then matches.
  hasmachineoverride = name != nullptr;
  machineoverride = name != nullptr ? name : "";
}

int32_t matchdevtable(const zdeftable& table, const char* device, char* file, char* host, char* params) {
  file[0] = '\0';
  host[0] = '\0';
  params[0] = '\0';
  const int dcol = fieldcolumn("dname", table.fields);
  for (const zdefline& line : table.lines) {
    const char* cursor = line.text;
    const int dlen = wordat(&cursor, dcol);
    // An entry without a name would stand for every device.
    if (dlen == 0 || std::strncmp(device, cursor, static_cast<size_t>(dlen)) != 0) continue;
    char hostword[kChannelParamSize];
    char link[kChannelParamSize];
    deffieldword(table, line, "hostname", hostword, sizeof hostword);
    deffieldword(table, line, "data_link", link, sizeof link);
    char paramword[kChannelParamSize] = "";
    const bool serial = std::strcmp(link, "rs232") == 0 || std::strcmp(link, "pipe") == 0;
    if (serial || std::strcmp(link, "printer") == 0) {
      deffieldword(table, line, "parameters", paramword, sizeof paramword);
      // A word cannot hold blanks, so the table writes them as underscores: "9600_cs8" becomes
      // "9600 cs8". Printer parameters keep theirs.
      if (serial) replacetext('_', ' ', paramword);
    }
    char* colon = std::strchr(hostword, ':');
    if (beginswith(hostword, "direct") && colon != nullptr) {
      // Direct only on the computer named after the colon; elsewhere the
      // entry hides every later one for this device.
      if (strcasecmp(colon + 1, machinename()) != 0 || machinename()[0] == '\0') return kDevNone;
      *colon = '\0';
    }
    const bool direct = std::strcmp(hostword, "direct") == 0;
    int32_t kind = kDevNone;
    for (const zkindrow& row : kKinds) {
      if (std::strcmp(link, row.link) == 0) kind = direct ? row.direct : row.remote;
    }
    // An unknown link ends the search too, with file, host and params still empty.
    if (kind == kDevNone) return kDevNone;
    deffieldword(table, line, "dfile", file, kChannelNameSize);
    copyname(host, hostword, kChannelParamSize);
    copyname(params, paramword, kChannelParamSize);
    return kind;
  }
  return kDevNone;
}

void resetdevtab() { lookup() = zlookupstate{}; }

// name is both input and result: it is normalised in place and, on a table match, replaced by the
// entry's file, so it needs kChannelNameSize bytes. host and params may be null.
int32_t finddevtabentry(char* name, char* host, char* params) {
  if (host) host[0] = '\0';
  if (params) params[0] = '\0';
  normalizepath(name);
  size_t n = std::strlen(name);
  if (n > 1 && name[n - 1] == '\\') name[n - 1] = '\0';
  struct stat sb;
  // An existing path wins over a table entry of the same name and leaves host and params empty.
  if (qb::statcorepath(name, &sb) == 0) return kDevFile;
  zlookupstate& s = lookup();
  // This call also fills s.path, which the lines below use.
  if (devtabpath().empty()) return kDevNone;
  if (qb::statpath(syspath(s.path.c_str()), &sb) != 0) return kDevNone;
  if (!s.loaded || later(sb.st_mtim, s.mtime)) {
    FILE* f = std::fopen(syspath(s.path.c_str()).c_str(), "r");
    if (f == nullptr) return kDevNone;
    readdeftable(f, &s.table);
    std::fclose(f);
    s.loaded = true;
    s.mtime = sb.st_mtim;
  }
  // Only the part after the last backslash is looked up: "\dev\plt7" asks for "plt7".
  const char* slash = std::strrchr(name, '\\');
  const char* device = slash != nullptr ? slash + 1 : name;
  // Separate buffers are needed: matchdevtable clears its outputs first, and device points into
  // name.
  char file[kChannelNameSize];
  char hostword[kChannelParamSize];
  char paramword[kChannelParamSize];
  int32_t kind = matchdevtable(s.table, device, file, hostword, paramword);
  if (kind == kDevNone) return kDevNone;
  copyname(name, file, kChannelNameSize);
  if (host) copyname(host, hostword, kChannelParamSize);
  if (params) copyname(params, paramword, kChannelParamSize);
  return kind;
}

// ---- listing

int iGetNumDriverDevices_impl() {
  zdeftable table;
  if (!readlisting(&table)) return 0;
  return static_cast<int>(table.lines.size());
}

// index counts from 0, and one out of range leaves name empty. name needs kDevNameSlot bytes.
void iGetDriverDevice_impl(int index, char* name) {
  name[0] = '\0';
  zdeftable table;
  if (!readlisting(&table) || index < 0 || index >= static_cast<int>(table.lines.size())) return;
  deffieldword(table, table.lines[static_cast<size_t>(index)], "dname", name, kDevNameSlot);
}

// Puts each name at the start of its own slot of kDevNameSlot bytes and returns how many were
// filled; names must have room for them all. A null prefix lists every entry with its name uncut.
int iGetDriverDevices_impl(const char* prefix, char* names) {
  zdeftable table;
  if (!readlisting(&table)) return 0;
  const size_t plen = prefix != nullptr ? std::strlen(prefix) : 0;
  int count = 0;
  for (const zdefline& line : table.lines) {
    char dname[kDevNameSlot];
    deffieldword(table, line, "dname", dname, sizeof dname);
    if (prefix != nullptr) {
      // A name must be longer than the prefix and is cut one character after it: with "plt",
      // "plt12" is listed as "plt1" and "plt" is left out. Names that differ only further on are
      // listed repeatedly.
      if (std::strlen(dname) <= plen || std::strncmp(dname, prefix, plen) != 0) continue;
      dname[plen + 1] = '\0';
    }
    std::memcpy(names + static_cast<size_t>(count) * kDevNameSlot, dname, std::strlen(dname) + 1);
    ++count;
  }
  return count;
}
