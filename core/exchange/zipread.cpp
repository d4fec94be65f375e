// Zip archives read through zlib's unzip add-on, over our own input layer so
// that a file descriptor, a file name and a block of memory read alike.
// Extraction never follows a symbolic link and never leaves its folder, and
// an entry yields no more bytes than it declares.
#include "core/exchange/zipread.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "korvid/zaearchive.h"

namespace {

constexpr int kBufferSize = 16384;
// No entry is inflated beyond this, whatever it declares.
constexpr uint64_t kEntryCap = 1ULL << 30;
// The 11644473600 seconds between the start of 1601 and the start of 1970, in units of 100
// nanoseconds.
constexpr uint64_t kUnixToFileTime = 116444736000000000ULL;

// One value shared by all handles, as a call that fails to open an archive has no handle to keep
// it in. The next public call that goes through result() overwrites it.
int32_t lastresult = 0;

int32_t result(int32_t code) {
  lastresult = code;
  return code;
}

// What the unzip code sees as its stream: either a descriptor or a block of memory, with a read
// position of its own. It belongs to the archive object and must stay at one address while the
// archive is open.
struct source {
  int fd = -1;
  bool ownfd = false;
  const uint8_t* mem = nullptr;
  uint64_t size = 0;
  uint64_t pos = 0;
  bool failed = false;
};

// The "name" is the address of the archive's source object, handed in by openzip(); it is passed
// on as the stream that the other callbacks receive.
voidpf ZCALLBACK srcopen(voidpf, const void* name, int) { return const_cast<void*>(name); }

uLong ZCALLBACK srcread(voidpf, voidpf stream, void* buf, uLong size) {
  auto* s = static_cast<source*>(stream);
  // Memory reads are cut at the end of the block, and a read at or past the end gives 0, which the
  // unzip code takes as the end of the data.
  if (s->mem != nullptr || s->fd < 0) {
    if (s->pos >= s->size) return 0;
    const uint64_t n = std::min<uint64_t>(size, s->size - s->pos);
    if (s->mem != nullptr) std::memcpy(buf, s->mem + s->pos, n);
    s->pos += n;
    return static_cast<uLong>(n);
  }
  uLong done = 0;
  while (done < size) {
    // pread() works from the position kept here and leaves the descriptor's own offset alone, so a
    // caller's descriptor is not moved. The loop goes on after short reads until the request is
    // met or the file ends.
    const ssize_t n = ::pread(s->fd, static_cast<char*>(buf) + done, size - done, static_cast<off_t>(s->pos));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) s->failed = true;
    if (n <= 0) break;
    done += static_cast<uLong>(n);
    s->pos += static_cast<uint64_t>(n);
  }
  return done;
}

uLong ZCALLBACK srcwrite(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T ZCALLBACK srctell(voidpf, voidpf stream) { return static_cast<source*>(stream)->pos; }

long ZCALLBACK srcseek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* s = static_cast<source*>(stream);
  uint64_t base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = s->pos;
  else if (origin == ZLIB_FILEFUNC_SEEK_END) base = s->size;
  else if (origin != ZLIB_FILEFUNC_SEEK_SET) return -1;
  // Offsets are unsigned, so a seek can only go forward from its base. Testing the offset alone
  // first keeps the sum from wrapping round; a target past the end is refused and the position
  // stays.
  if (offset > s->size || base + offset > s->size) return -1;
  s->pos = base + offset;
  return 0;
}

// Closes nothing: descriptors opened by openzip() are closed by closezip() or by openzip()'s own
// failure path, and a caller's descriptor stays open.
int ZCALLBACK srcclose(voidpf, voidpf) { return 0; }
int ZCALLBACK srcerror(voidpf, voidpf stream) { return static_cast<source*>(stream)->failed ? 1 : 0; }

// 100-nanosecond file time of a Unix time.
uint64_t filetime(int64_t unixtime) {
  // Times before 1601 would come out negative and are given as 0. A Unix time of 1 gives
  // 116444736010000000.
  if (unixtime < -11644473600LL) return 0;
  return static_cast<uint64_t>(unixtime * 10000000LL + static_cast<int64_t>(kUnixToFileTime));
}

// The way back, with fractions of a second dropped. Times before 1970, including the 0 that marks
// an unknown time, become 0.
int64_t unixtime(uint64_t ft) {
  if (ft < kUnixToFileTime) return 0;
  return static_cast<int64_t>((ft - kUnixToFileTime) / 10000000ULL);
}

uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

// The state behind one handle. At most one entry is open at a time, and the unzip state, the
// cached record and the open entry can each stand on a different index, so code that opens data
// has to call moveto() first.
struct zziparchive {
  unzFile uf = nullptr;
  source src;
  int current = -1;  // entry whose data is open
  int position = 0;  // entry the unzip state stands on
  zzipentry cached{};
  int cachedindex = -1;
  std::string password;
  bool haspassword = false;
  std::vector<char> buffer;
  std::string base;
  uint64_t delivered = 0;  // bytes of the open entry given so far
  uint64_t declared = 0;
  int32_t memorycount = 0;
  bool symlink = false;
  bool encrypted = false;
  uint32_t entries = 0;
};

namespace {

// The common check of a handle. Callers turn a null result into kZipBadArgs for a null handle and
// kZipNotArchive for the rest.
zziparchive* archiveof(zziphandle* h) {
  if (h == nullptr) return nullptr;
  if (h->kind != 1 || h->archive == nullptr || h->archive->uf == nullptr) return nullptr;
  return h->archive;
}

void closeentry(zziparchive* a) {
  // The result is ignored: an entry that is given up halfway has no complete checksum to judge.
  if (a->current >= 0) unzCloseCurrentFile(a->uf);
  a->current = -1;
}

// Moves the unzip state onto the entry.
bool moveto(zziparchive* a, int index) {
  // The directory can only be walked forwards, so a step back starts again at the first entry:
  // from 5 to 3 means the first entry and three steps. A position of -1 is unknown and starts
  // again as well.
  if (index < a->position || a->position < 0) {
    if (unzGoToFirstFile(a->uf) != UNZ_OK) return false;
    a->position = 0;
  }
  while (a->position < index) {
    if (unzGoToNextFile(a->uf) != UNZ_OK) {
      // After a failed step it is not clear where the unzip state stands, so the next call has to
      // start from the front.
      a->position = -1;
      return false;
    }
    ++a->position;
  }
  return true;
}

int32_t buildrecord(zziparchive* a, int index, zzipentry* e) {
  unz_file_info64 info;
  char name[1024];
  if (unzGetCurrentFileInfo64(a->uf, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
    return kZipBadHeader;
  // The unzip code does not terminate a name that fills the whole buffer.
  name[sizeof name - 1] = '\0';
  std::memset(e, 0, sizeof *e);
  e->index = index;
  sanitisezipname(name, e->name, sizeof e->name);
  // The high byte of the "version made by" field tells which system wrote the entry, and so how
  // its external attributes are to be read.
  const unsigned system = static_cast<unsigned>(info.version >> 8) & 0xff;
  const uint32_t ext = static_cast<uint32_t>(info.external_fa);
  // For these systems the low bits are DOS attributes and are taken as they are. For the others
  // the high 16 bits are read as a Unix mode.
  if (system == 0 || system == 7 || system == 11 || system == 14) {
    e->attributes = ext & (kZipReadOnly | kZipHidden | kZipSystem | kZipFolder | kZipArchive);
  } else {
    e->attributes = kZipArchive;
    // Bit 30 is the folder bit of the mode and bit 23 the owner's write permission. Mode 040755
    // gives 0x41ED0000, a writable folder; 0100444 gives 0x81240000, a read-only file.
    if (ext & (1u << 30)) e->attributes |= kZipFolder;
    if (!(ext & (1u << 23))) e->attributes |= kZipReadOnly;
  }
  const size_t len = std::strlen(name);
  // Tests the stored name, not the cleaned one: a trailing separator marks a folder even if the
  // attributes don't say so.
  if (len > 0 && (name[len - 1] == '/' || name[len - 1] == '\\')) e->attributes |= kZipFolder;
  // Kept in the archive and not in the record; unzipitem() reads it after record() and refuses to
  // extract links.
  a->symlink = system == 3 && ((ext >> 16) & 0170000) == 0120000;
  struct tm t {};
  t.tm_sec = static_cast<int>(info.tmu_date.tm_sec);
  t.tm_min = static_cast<int>(info.tmu_date.tm_min);
  t.tm_hour = static_cast<int>(info.tmu_date.tm_hour);
  t.tm_mday = static_cast<int>(info.tmu_date.tm_mday);
  t.tm_mon = static_cast<int>(info.tmu_date.tm_mon);
  // The unzip code gives the full year, struct tm counts from 1900; the month starts at 0 in both.
  t.tm_year = static_cast<int>(info.tmu_date.tm_year) - 1900;
  // DOS times are local times without a summer time mark; -1 lets mktime() work it out.
  t.tm_isdst = -1;
  const time_t local = std::mktime(&t);
  e->accesstime = e->creationtime = e->modificationtime = local == static_cast<time_t>(-1) ? 0 : filetime(local);
  e->compressedsize = static_cast<int32_t>(std::min<ZPOS64_T>(info.compressed_size, INT32_MAX));
  e->uncompressedsize = static_cast<int32_t>(std::min<ZPOS64_T>(info.uncompressed_size, INT32_MAX));
  // The local header: its extended time stamp overrides the DOS time.
  if (unzOpenCurrentFile2(a->uf, nullptr, nullptr, 1) != UNZ_OK) return kZipBadHeader;
  unsigned char extra[65536];
  // The entry was opened in raw mode just to reach its local header, which needs neither a
  // password nor any inflating. It is closed again before the fields are looked at.
  const int n = unzGetLocalExtrafield(a->uf, extra, sizeof extra);
  unzCloseCurrentFile(a->uf);
  if (n < 0) return kZipBadExtra;
  // Each field is a two-byte tag, a two-byte size and the data. The step below moves on by at
  // least four bytes even for an empty field, so the loop ends.
  for (int p = 0; p + 4 <= n;) {
    const uint16_t tag = le16(extra + p);
    const int size = le16(extra + p + 2);
    if (tag == 0x5455 && size >= 1 && p + 4 + size <= n) {
      const unsigned char flags = extra[p + 4];
      int q = p + 5;
      const int end = p + 4 + size;
      // The times follow the flags without gaps, and only the flagged ones are present, so q moves
      // on just for those. With flags 3 and size 9, the modification time is at p + 5 and the
      // access time at p + 9, which ends the field at p + 13.
      if ((flags & 1) && q + 4 <= end) {
        e->modificationtime = filetime(static_cast<int32_t>(le32(extra + q)));
        q += 4;
      }
      if ((flags & 2) && q + 4 <= end) {
        e->accesstime = filetime(static_cast<int32_t>(le32(extra + q)));
        q += 4;
      }
      if ((flags & 4) && q + 4 <= end) e->creationtime = filetime(static_cast<int32_t>(le32(extra + q)));
      break;
    }
    p += size + 4;
  }
  return kZipOk;
}

int32_t record(zziparchive* a, int index, zzipentry* e) {
  // Asking for a record gives up the entry whose data is open, so a read in blocks that is
  // interrupted this way starts again from the beginning.
  closeentry(a);
  // A cached answer leaves the unzip state where it stands, perhaps on another entry. That is why
  // unzipitem() calls moveto() again after this.
  if (index == a->cachedindex) {
    *e = a->cached;
    return kZipOk;
  }
  if (!moveto(a, index)) return kZipBadHeader;
  const int32_t r = buildrecord(a, index, e);
  if (r == kZipOk) {
    a->cached = *e;
    a->cachedindex = index;
  }
  return r;
}

// Opens the data of the entry the state stands on.
int32_t opendata(zziparchive* a, int index, const zzipentry& e) {
  unz_file_info64 info;
  // Precondition: moveto() has put the unzip state on this entry. index is only noted down as the
  // open one, not looked up.
  if (unzGetCurrentFileInfo64(a->uf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return kZipBadHeader;
  const bool encrypted = (info.flag & 1) != 0;
  // Tells a missing password apart before anything is opened; a wrong one shows up here or only
  // while the data is read.
  if (encrypted && !a->haspassword) return kZipPassword;
  const int r = unzOpenCurrentFilePassword(a->uf, encrypted ? a->password.c_str() : nullptr);
  if (r != UNZ_OK) return r == UNZ_PARAMERROR ? kZipPassword : kZipBadHeader;
  a->current = index;
  a->encrypted = encrypted;
  a->delivered = 0;
  // readpiece() measures the data against this number. An entry that declares more than the cap
  // therefore fails with kZipInflate once it has delivered more than the cap.
  a->declared = std::min<uint64_t>(static_cast<uint64_t>(info.uncompressed_size), kEntryCap);
  (void)e;
  if (a->buffer.empty()) a->buffer.resize(kBufferSize);
  return kZipOk;
}

// One piece of the open entry: bytes read, 0 at its end, -1 on failure (the
// code in *code).
int readpiece(zziparchive* a, char* into, int size, int32_t* code) {
  // size must be above zero: a read of no bytes returns 0 and would be taken for the end of the
  // entry.
  const int n = unzReadCurrentFile(a->uf, into, static_cast<unsigned>(size));
  if (n < 0) {
    *code = n == UNZ_CRCERROR && a->encrypted ? kZipPassword : kZipInflate;
    return -1;
  }
  a->delivered += static_cast<uint64_t>(n);
  // More than the entry declares is a damaged or hostile archive.
  if (a->delivered > a->declared) {
    *code = kZipInflate;
    return -1;
  }
  if (n == 0) {
    // The end must come exactly at the declared size, and closing the entry is what reports a
    // wrong checksum. Either way the entry no longer counts as open, so the next read of it starts
    // from the front.
    if (a->delivered != static_cast<uint64_t>(a->declared) || unzCloseCurrentFile(a->uf) != UNZ_OK) {
      a->current = -1;
      // A sum that does not match is a wrong password when the entry is
      // encrypted, else damage.
      *code = a->delivered == a->declared && a->encrypted ? kZipPassword : kZipInflate;
      return -1;
    }
    a->current = -1;
  }
  return n;
}

bool splitname(const std::string& path, std::string* folder, std::string* file) {
  // Both kinds of slash separate. "a/b/c.txt" gives "a/b/" and "c.txt"; a name without a slash has
  // an empty folder, and one that ends in a slash an empty file.
  const size_t cut = path.find_last_of("/\\");
  *folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  *file = cut == std::string::npos ? path : path.substr(cut + 1);
  return true;
}

std::vector<std::string> components(const std::string& folder) {
  // Empty parts are dropped, so "/a//b/" gives "a" and "b". "." and ".." stay in the list and are
  // left to the caller.
  std::vector<std::string> parts;
  std::string cur;
  for (char c : folder) {
    if (c == '/' || c == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

bool isabsolute(const std::string& name) {
  // A drive letter such as "C:" also counts as absolute; unzipitem() then refuses it.
  return !name.empty() && (name[0] == '/' || name[0] == '\\' || (name.size() >= 2 && name[1] == ':'));
}

// Opens (making them) the folders of a path. Below the base of relative
// names every folder is entered on its own and never through a symbolic
// link, so nothing lands outside the base; an absolute folder is the
// caller's own choice and is taken as it resolves. The descriptor, or -1.
int openfolder(const std::string& base, const std::string& folder, bool absolute) {
  if (absolute) {
    std::string built;
    for (const std::string& part : components(folder)) {
      // mkdir() may well fail because the folder exists, so its result is not looked at; the open
      // at the end decides.
      built += "/" + part;
      ::mkdir(built.c_str(), 0777);
    }
    return ::open(built.empty() ? "/" : built.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  int dir = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The base is made only if it cannot be opened, and just its last folder: its parent has to
  // exist.
  if (dir < 0) {
    std::string b = base;
    while (b.size() > 1 && (b.back() == '/' || b.back() == '\\')) b.pop_back();
    ::mkdir(b.c_str(), 0777);
    dir = ::open(b.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  for (const std::string& part : components(folder)) {
    // Catches a folder that the previous round could not enter; after the last round the -1 is
    // simply returned.
    if (dir < 0) return -1;
    if (part == ".") continue;
    // Stepping up could leave the base, so the whole path is refused. Folders made in earlier
    // rounds stay.
    if (part == "..") {
      ::close(dir);
      return -1;
    }
    ::mkdirat(dir, part.c_str(), 0777);
    // Each part is opened relative to the descriptor of the one before it, so the path already
    // walked is not resolved again. The old descriptor is closed whether this works or not.
    const int next = ::openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(dir);
    dir = next;
  }
  return dir;
}

bool writeall(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    // A write may take just part of the data or be interrupted by a signal; the loop goes on with
    // the rest. A write that takes nothing counts as a failure, so the loop cannot spin.
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

int32_t copyentry(zziparchive* a, int index, const zzipentry& e, int fd) {
  // The caller moves to the entry first and keeps ownership of fd, which is not closed here.
  int32_t code = opendata(a, index, e);
  if (code != kZipOk) return code;
  for (;;) {
    const int n = readpiece(a, a->buffer.data(), kBufferSize, &code);
    if (n < 0) {
      closeentry(a);
      return code;
    }
    // At the end readpiece() has already closed the entry and checked size and checksum, so kZipOk
    // means a complete copy.
    if (n == 0) return kZipOk;
    if (!writeall(fd, a->buffer.data(), static_cast<size_t>(n))) {
      closeentry(a);
      return kZipWriteFailed;
    }
  }
}

}  // namespace

void sanitisezipname(const char* stored, char* out, int size) {
  const char* p = stored != nullptr ? stored : "";
  // Cuts from the front until nothing matches, as one cut can uncover the next. "C:\..\a/../b.txt"
  // loses "C:", "\", "..\" and "a/../" and leaves "b.txt".
  for (bool again = true; again;) {
    again = false;
    if (p[0] != '\0' && p[1] == ':') {
      p += 2;
      again = true;
    }
    if (*p == '\\' || *p == '/') {
      ++p;
      again = true;
    }
    if (p[0] == '.' && p[1] == '.' && (p[2] == '\\' || p[2] == '/')) {
      p += 3;
      again = true;
    }
    // Everything before the step goes as well, not just the folder it would cancel: "a/b/../c"
    // becomes "c", not "a/c".
    for (const char* step : {"\\..\\", "\\../", "/../", "/..\\"}) {
      const char* at = std::strstr(p, step);
      if (at != nullptr) {
        p = at + 4;
        again = true;
        break;
      }
    }
  }
  // A trailing step above, or a name that is only one, names no entry below.
  std::string s = p;
  if (s == ".." || (s.size() >= 3 && (s.compare(s.size() - 3, 3, "/..") == 0 || s.compare(s.size() - 3, 3, "\\..") == 0)))
    s.clear();
  // A name that is too long is cut to size - 1 bytes; out is always terminated if size is above
  // zero.
  if (size > 0) std::snprintf(out, static_cast<size_t>(size), "%s", s.c_str());
}

zziphandle* openzip(const void* src, int length, int kind, const char* password) {
  auto* a = new zziparchive();
  source& s = a->src;
  if (kind == kZipHandle) {
    if (src == nullptr) {
      delete a;
      result(kZipBadArgs);
      return nullptr;
    }
    // src points to an int that holds the descriptor. It stays the caller's: ownfd remains false,
    // so neither a failure here nor closezip() closes it.
    s.fd = *static_cast<const int*>(src);
    struct stat st {};
    // The lseek() moves nothing; it just finds out whether the descriptor can seek, which a pipe
    // cannot. The archive is read from the start of the file whatever the current offset is.
    if (::lseek(s.fd, 0, SEEK_CUR) < 0 || ::fstat(s.fd, &st) != 0) {
      delete a;
      result(kZipNoSeek);
      return nullptr;
    }
    s.size = static_cast<uint64_t>(st.st_size);
  } else if (kind == kZipFileName) {
    s.fd = src != nullptr ? ::open(static_cast<const char*>(src), O_RDONLY | O_CLOEXEC) : -1;
    struct stat st {};
    if (s.fd < 0 || ::fstat(s.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      if (s.fd >= 0) ::close(s.fd);
      delete a;
      result(kZipOpenFailed);
      return nullptr;
    }
    // Set only after the checks, so their failure path closes the descriptor itself; from here on
    // the flag decides.
    s.ownfd = true;
    s.size = static_cast<uint64_t>(st.st_size);
  } else if (kind == kZipMemory) {
    if (src == nullptr || length < 0) {
      delete a;
      result(kZipBadArgs);
      return nullptr;
    }
    // The block is not copied and has to stay valid and unchanged until closezip().
    s.mem = static_cast<const uint8_t*>(src);
    s.size = static_cast<uint64_t>(length);
  } else {
    delete a;
    result(kZipBadArgs);
    return nullptr;
  }
  char cwd[PATH_MAX];
  // Relative target names are taken from the folder that is current now; a later change of folder
  // does not affect this archive.
  a->base = ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";
  if (a->base.back() != '/' && a->base.back() != '\\') a->base += "/";
  if (password != nullptr) {
    a->password = password;
    a->haspassword = true;
  }
  zlib_filefunc64_def fns{};
  fns.zopen64_file = srcopen;
  fns.zread_file = srcread;
  fns.zwrite_file = srcwrite;
  fns.ztell64_file = srctell;
  fns.zseek64_file = srcseek;
  fns.zclose_file = srcclose;
  fns.zerror_file = srcerror;
  a->uf = unzOpen2_64(&a->src, &fns);
  unz_global_info64 gi{};
  if (a->uf == nullptr || unzGetGlobalInfo64(a->uf, &gi) != UNZ_OK) {
    if (a->uf != nullptr) unzClose(a->uf);
    if (s.ownfd) ::close(s.fd);
    delete a;
    result(kZipOpenFailed);
    return nullptr;
  }
  // Capped so that the count fits an int, the type of the indexes compared with it.
  a->entries = static_cast<uint32_t>(std::min<ZPOS64_T>(gi.number_entry, INT32_MAX));
  a->position = 0;
  result(kZipOk);
  return new zziphandle{1, a};
}

int32_t getzipitem(zziphandle* h, int index, zzipentry* e) {
  zziparchive* a = archiveof(h);
  if (a == nullptr) return result(h == nullptr ? kZipBadArgs : kZipNotArchive);
  if (e == nullptr || index < -1 || index >= static_cast<int>(a->entries)) return result(kZipBadArgs);
  // Index -1 asks about the archive as a whole: the record is zeroed and its index field holds the
  // number of entries.
  if (index == -1) {
    std::memset(e, 0, sizeof *e);
    e->index = static_cast<int32_t>(a->entries);
    return result(kZipOk);
  }
  return result(record(a, index, e));
}

int32_t findzipitem(zziphandle* h, const char* name, bool ignorecase, int* index, zzipentry* e) {
  zziparchive* a = archiveof(h);
  if (a == nullptr) return result(h == nullptr ? kZipBadArgs : kZipNotArchive);
  if (name == nullptr || std::strlen(name) > 259) return result(kZipBadArgs);
  closeentry(a);
  // Compares with the names as the archive stores them, not as sanitisezipname() leaves them. The
  // modes are 2 for ignoring case and 1 for minding it.
  if (unzLocateFile(a->uf, name, ignorecase ? 2 : 1) != UNZ_OK) {
    a->position = -1;
    if (index != nullptr) *index = -1;
    if (e != nullptr) {
      std::memset(e, 0, sizeof *e);
      e->index = -1;
    }
    return result(kZipNoEntry);
  }
  unz_file_pos pos{};
  unzGetFilePos(a->uf, &pos);
  // The search moved the unzip state by itself, so the position has to be taken over from it;
  // otherwise moveto() would count from a wrong entry.
  a->position = static_cast<int>(pos.num_of_file);
  if (index != nullptr) *index = a->position;
  if (e != nullptr) return result(record(a, a->position, e));
  return result(kZipOk);
}

int32_t unzipitem(zziphandle* h, int index, void* target, int length, int kind) {
  zziparchive* a = archiveof(h);
  if (a == nullptr) return result(h == nullptr ? kZipBadArgs : kZipNotArchive);
  if (target == nullptr || index < 0 || index >= static_cast<int>(a->entries)) return result(kZipBadArgs);
  if (kind == kZipMemory) {
    a->memorycount = 0;
    if (length < 0) return result(kZipBadArgs);
    // An entry that is still open is read on from where the last call stopped, so repeated calls
    // with the same index deliver it block by block. With 10 bytes and blocks of 4, the results
    // are kZipMoreData, kZipMoreData and then kZipOk with a count of 2.
    if (a->current != index) {
      zzipentry e;
      int32_t r = record(a, index, &e);
      if (r != kZipOk) return result(r);
      if (!moveto(a, index)) return result(kZipBadHeader);
      r = opendata(a, index, e);
      if (r != kZipOk) return result(r);
    }
    char* into = static_cast<char*>(target);
    int got = 0;
    int32_t code = kZipOk;
    while (got < length) {
      const int n = readpiece(a, into + got, length - got, &code);
      if (n < 0) {
        closeentry(a);
        // Even on failure the count tells how many bytes reached the target before it.
        a->memorycount = got;
        return result(code);
      }
      if (n == 0) {
        a->memorycount = got;
        return result(kZipOk);
      }
      got += n;
    }
    a->memorycount = got;
    // A full block: the entry may end exactly here.
    if (a->delivered == a->declared) {
      char probe;
      const int n = readpiece(a, &probe, 1, &code);
      if (n == 0) return result(kZipOk);
      closeentry(a);
      return result(n < 0 ? code : kZipInflate);
    }
    return result(kZipMoreData);
  }
  if (kind != kZipHandle && kind != kZipFileName) return result(kZipBadArgs);
  zzipentry e;
  int32_t r = record(a, index, &e);
  if (r != kZipOk) return result(r);
  if (!moveto(a, index)) return result(kZipBadHeader);
  const bool folder = (e.attributes & kZipFolder) != 0;
  if (kind == kZipHandle) {
    // A folder has no data to write to a descriptor, so it succeeds without doing anything.
    if (folder) return result(kZipOk);
    if (a->symlink) return result(kZipWriteFailed);
    return result(copyentry(a, index, e, *static_cast<int*>(target)));
  }
  const std::string name = static_cast<const char*>(target);
  const bool absolute = isabsolute(name);
  if (absolute && name.size() >= 2 && name[1] == ':') return result(kZipBadArgs);
  if (folder) {
    const int dir = openfolder(a->base, name, absolute);
    if (dir < 0) return result(kZipWriteFailed);
    ::close(dir);
    return result(kZipOk);
  }
  // A link stored in the archive could point anywhere: it is not made.
  if (a->symlink) return result(kZipWriteFailed);
  std::string folderpart, filepart;
  splitname(name, &folderpart, &filepart);
  // The last part must be a real file name; "." and ".." would name folders.
  if (filepart.empty() || filepart == "." || filepart == "..") return result(kZipBadArgs);
  const int dir = openfolder(a->base, folderpart, absolute);
  if (dir < 0) return result(kZipWriteFailed);
  // The mode applies to a newly made file, less the umask. Even with 0444 this descriptor can be
  // written, because permissions are checked when a file is opened.
  const mode_t mode = (e.attributes & kZipReadOnly) ? 0444 : 0666;
  const int fd = ::openat(dir, filepart.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    ::close(dir);
    return result(kZipWriteFailed);
  }
  r = copyentry(a, index, e, fd);
  if (r == kZipOk) {
    struct timespec times[2];
    // The times are set after the last write, which would otherwise put the current time back.
    times[0].tv_sec = static_cast<time_t>(unixtime(e.accesstime));
    times[0].tv_nsec = 0;
    times[1].tv_sec = static_cast<time_t>(unixtime(e.modificationtime));
    times[1].tv_nsec = 0;
    ::futimens(fd, times);
  }
  // Some write errors are reported only on closing, so a failure here turns a success into
  // kZipWriteFailed. An earlier error code is kept.
  if (::close(fd) != 0 && r == kZipOk) r = kZipWriteFailed;
  // No half-written file stays behind.
  if (r != kZipOk) ::unlinkat(dir, filepart.c_str(), 0);
  ::close(dir);
  return result(r);
}

int32_t zipmemorycount(const zziphandle* h) {
  return h != nullptr && h->archive != nullptr ? h->archive->memorycount : 0;
}

int32_t closezip(zziphandle* h) {
  if (h == nullptr) return result(kZipBadArgs);
  if (h->kind != 1 || h->archive == nullptr) return result(kZipNotArchive);
  zziparchive* a = h->archive;
  if (a->uf != nullptr) {
    // Order matters: the entry and the unzip state still use the source, so the descriptor and the
    // archive object go after them. The handle is deleted too and must not be used again.
    closeentry(a);
    unzClose(a->uf);
  }
  if (a->src.ownfd) ::close(a->src.fd);
  delete a;
  delete h;
  return result(kZipOk);
}

int32_t zipresult() { return lastresult; }

bool extractarchiveentry(const char* archive, const char* entry, const char* dest) {
  zziphandle* h = openzip(archive, 0, kZipFileName, nullptr);
  if (h == nullptr) return false;
  int index = -1;
  // The name is matched without regard to case. A null entry or dest is refused by the two calls
  // themselves.
  bool ok = findzipitem(h, entry, true, &index, nullptr) == kZipOk &&
            unzipitem(h, index, const_cast<char*>(dest), 0, kZipFileName) == kZipOk;
  // closezip() sets the last result as well, so the returned bool tells the outcome here, not
  // zipresult().
  closezip(h);
  // If the archive could not be opened, the function has already returned and dest is untouched;
  // after any later failure the file at dest is removed.
  if (!ok && dest != nullptr) ::unlink(dest);
  return ok;
}
