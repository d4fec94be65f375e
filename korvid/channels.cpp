// Channel records, name resolution, opening and closing, error codes and the
// file helpers of the channel layer.
#include "korvid/channels.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "korvid/devices.h"
#include "korvid/settings.h"
#include "platform/base/paths.h"

namespace {

zdevice* devicepool = nullptr;
zopendevice* openpool = nullptr;
char msgfilename[kChannelNameSize] = "";

struct shareddevice {
  std::string name;
  int usecount;
  int32_t handle;
};
std::vector<shareddevice> sharedhandles;
std::vector<int32_t> appendhandles;

// The plain files opened for reading by name, with the system path each was
// opened by and the file's status when opened. A small file read from its
// start to its end keeps its bytes (see zkepthandle); one opened with such
// bytes at hand reads them (served) instead of its descriptor, whose own
// position is then of no account: every read and positioning of it goes to
// the bytes, and a descriptor taken back without them is put at its start.
struct zreadhandle {
  int32_t handle = -1;
  std::string sys;
  struct stat status {};
  struct timespec opened {};  // the coarse clock just after the status was taken
  int64_t offset = 0;         // where reading stands
  std::string bytes;          // the file's bytes from its start, as read in order
  bool recording = true;      // bytes holds everything read so far, in order
  bool whole = false;         // bytes reached the end of the file
  bool served = false;        // reads are answered from bytes
};
std::vector<zreadhandle> readhandles;

// Files up to this size keep their bytes with the kept descriptor.
constexpr std::size_t kKeptBytesMax = 64 * 1024;

// A command file run in a loop is opened, read to its end and closed again
// at every pass, and opening a file costs the system a walk of its path.
// The descriptor of the plain file read and closed last is kept with the
// file's status when opened; an opening of the same path for reading that
// finds that very file there, its status unchanged (nothing renamed,
// removed, made anew, given other rights; a descriptor held keeps its file's
// number from being taken by another), takes the descriptor back at its
// start. A descriptor reads what the file holds now, so the bytes are those
// a new opening would read.
//
// A small file read from its start to its end also leaves its bytes with the
// descriptor, and the next opening that finds the file's status unchanged
// (size and times too) reads them without asking the system for them again:
// a second and a third system call spared at every pass. The bytes are kept
// only when no change can hide behind an unchanged status: the file's
// change time came before the moment its status was taken (a change after
// that moment is stamped with a later time, as the times come from this
// machine's clock, coarse as it is), on a file system known to stamp its
// files so. A file changed within the tick of its last change keeps the
// status it had; its bytes are read again until the clock has moved on.
struct zkepthandle {
  int32_t handle = -1;
  std::string sys;
  struct stat status {};
  std::string bytes;   // the whole file, when trusted
  bool trusted = false;
};
zkepthandle kepthandle;

bool unchangedfile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mode == b.st_mode && a.st_uid == b.st_uid &&
         a.st_gid == b.st_gid && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool unchangedbytes(const struct stat& a, const struct stat& b) {
  return unchangedfile(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

bool timebefore(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// File systems that stamp a change with the time of this machine's clock
// (not a server's) to the nanosecond or the clock's tick.
bool localstamps(int32_t handle) {
  struct statfs fs {};
  if (::fstatfs(handle, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x58465342UL:  // xfs
    case 0x9123683EUL:  // btrfs
    case 0x01021994UL:  // tmpfs
    case 0xF2F52010UL:  // f2fs
    case 0x794C7630UL:  // overlay
      return true;
    default:
      return false;
  }
}

// Whether the bytes of a read handle are the file's as its status shows it.
bool trustedbytes(const zreadhandle& r) {
  if (!r.whole || r.bytes.size() != static_cast<std::size_t>(r.status.st_size)) return false;
  if (r.served) return true;  // they were when they were kept
  return timebefore(r.status.st_ctim, r.opened) && timebefore(r.status.st_mtim, r.opened) &&
         localstamps(r.handle);
}

void closekepthandle() {
  if (kepthandle.handle < 0) return;
  ::close(kepthandle.handle);
  kepthandle.handle = -1;
  kepthandle.bytes.clear();
  kepthandle.trusted = false;
}

zreadhandle* findreadhandle(int32_t handle) {
  for (zreadhandle& r : readhandles)
    if (r.handle == handle) return &r;
  return nullptr;
}

// The kept descriptor of sys when it still reads that file, at its start,
// with the file's status; -1 when there is none (a kept one of another file
// or state is closed). *bytes takes the file's kept bytes when they are
// still its own, *served then set (the descriptor is not positioned: they
// are read instead).
int32_t takekepthandle(const std::string& sys, struct stat* status, std::string* bytes, bool* served) {
  *served = false;
  if (kepthandle.handle < 0 || kepthandle.sys != sys) return -1;
  const int32_t fd = kepthandle.handle;
  kepthandle.handle = -1;
  const bool trusted = kepthandle.trusted;
  kepthandle.trusted = false;
  if (qb::statpath(sys, status) == 0 && unchangedfile(*status, kepthandle.status)) {
    if (trusted && unchangedbytes(*status, kepthandle.status)) {
      *bytes = std::move(kepthandle.bytes);
      kepthandle.bytes.clear();
      *served = true;
      return fd;
    }
    kepthandle.bytes.clear();
    if (::lseek(fd, 0, SEEK_SET) == 0) return fd;
  }
  kepthandle.bytes.clear();
  ::close(fd);
  return -1;
}

// The entry of a descriptor just opened for reading, at the file's start.
// served: the file's bytes are at hand in *bytes.
void notereadhandle(int32_t fd, std::string sys, const struct stat& status, std::string* bytes, bool served) {
  // Made in its place: a command file run in a loop is noted at every run.
  zreadhandle& r = readhandles.emplace_back();
  r.handle = fd;
  r.sys = std::move(sys);
  r.status = status;
  if (served) {
    r.bytes = std::move(*bytes);
    bytes->clear();
    r.whole = true;
    r.served = true;
  } else {
    // Taken after the status, before any byte is read.
    ::clock_gettime(CLOCK_REALTIME_COARSE, &r.opened);
    r.recording = static_cast<std::size_t>(status.st_size) <= kKeptBytesMax;
  }
}

constexpr char kBlankCode[6] = {' ', ' ', ' ', ' ', ' ', ' '};

void blankcode(char* code) {
  if (code != nullptr) std::memcpy(code, kBlankCode, 6);
}
void putcode(char* code, const char* six) {
  if (code != nullptr) std::memcpy(code, six, 6);
}
bool codeset(const char* code) { return code[0] != ' '; }

// Copies at most 259 characters and terminates.
// Copies at most size - 1 bytes of src and terminates, as "%s" would.
void copyfield(char* dst, const char* src, size_t size) {
  size_t n = std::strlen(src);
  if (n > size - 1) n = size - 1;
  std::memmove(dst, src, n);
  dst[n] = '\0';
}

void copyname(char* dst, const char* src) {
  size_t n = src ? std::strlen(src) : 0;
  if (n > kChannelNameSize - 1) n = kChannelNameSize - 1;
  if (n) std::memmove(dst, src, n);
  dst[n] = '\0';
}

// A core path (Windows form, code page bytes) as the system wants it.
std::string syspath(const char* path) { return qb::tosyspath(qb::resolvepath(path)); }

zopendevice* takeopendevice() {
  zopendevice* od = openpool;
  if (od != nullptr) {
    openpool = od->poollink;
  } else {
    od = new zopendevice();
  }
  od->fill = 0;
  od->readindex = 0;
  od->position = 0;
  touchopendevice(od);
  od->timeout = 0;
  od->handle[0] = -1;
  od->handle[1] = -1;
  od->kind = kDevNone;
  od->pendingeol = 0;
  od->callbacks = nullptr;
  std::memset(od->serial, 0, sizeof od->serial);
  od->printerserver[0] = '\0';
  od->hostname[0] = '\0';
  od->errorstate = kChanOk;
  blankcode(od->msgcode);
  od->ateof = 0;
  od->readflag = 0;
  od->writeflag = 0;
  od->existsflag = 0;
  od->seekablehandle = -1;
  od->poollink = nullptr;
  return od;
}

void giveopendevice(zopendevice* od) {
  if (od == nullptr) return;
  od->poollink = openpool;
  openpool = od;
}

bool isterminalname(const char* name) {
  // Asked of every channel assigned, whose names mostly begin otherwise.
  if (name[0] != 'S' && name[0] != 'T') return false;
  return std::strcmp(name, "SCREEN:") == 0 || std::strcmp(name, "STDOUT") == 0 ||
         std::strcmp(name, "TTY") == 0;
}

// A name made only of capitals, digits and "_" may be a logical name: a
// setting of that name (ERRORFILE, RECDEFS ...) stands for the real file,
// unless a file of exactly that name is in the current folder.
void translatelogicalname(char* name) {
  bool letter = false;
  for (const char* p = name; *p; ++p) {
    if (*p >= 'A' && *p <= 'Z') {
      letter = true;
    } else if (!((*p >= '0' && *p <= '9') || *p == '_')) {
      return;
    }
  }
  if (!letter) return;
  struct stat sb;
  if (::stat(name, &sb) == 0) return;
  const char* value = getenvsetting(name);
  if (value[0] != '\0') copyname(name, value);
}

int negerrno() { return errno > 0 ? -errno : -5; }

}  // namespace

// ---- channel records

void newdevice(zdevice** out) {
  zdevice* d = devicepool;
  if (d != nullptr) {
    devicepool = d->poollink;
  } else {
    d = new zdevice();
  }
  d->poollink = nullptr;
  *out = d;
}

void freedevice(zdevice** slot) {
  if (slot == nullptr || *slot == nullptr) return;
  zdevice* d = *slot;
  if (d->open != nullptr) {
    // A record handed back while open would keep its file open for good.
    char code[6];
    closechannel(d, code);
  }
  d->poollink = devicepool;
  devicepool = d;
  *slot = nullptr;
}

void freedevicepools() {
  closekepthandle();
  while (devicepool != nullptr) {
    zdevice* next = devicepool->poollink;
    delete devicepool;
    devicepool = next;
  }
  while (openpool != nullptr) {
    zopendevice* next = openpool->poollink;
    delete openpool;
    openpool = next;
  }
}

void assignchannel(const char* name, int /*mode*/, zdevice* chan, char* code) {
  blankcode(code);
  if (chan->open != nullptr && !chan->callback) {
    // Re-assigning an open channel would lose its handle.
    char closecode[6];
    closechannel(chan, closecode);
  }
  copyname(chan->name, name);
  copyname(chan->logicalname, name);
  chan->params[0] = '\0';
  if (chan->callback) giveopendevice(chan->open);
  chan->open = nullptr;
  chan->poollink = nullptr;
  chan->callback = 0;
  if (isterminalname(chan->name)) {
    putcode(code, "UIOSCR");
    return;
  }
  chan->mode = 4;
}

void assignchannel1(const char* name, zdevice* chan, char* code) { assignchannel(name, 1, chan, code); }

void assigncallbackchannel(uint8_t flag, zdevice* chan, const zfileiofns_tag* table) {
  chan->callback = flag;
  if (!flag) return;
  chan->name[0] = '\0';
  chan->logicalname[0] = '\0';
  chan->params[0] = '\0';
  if (chan->open != nullptr) giveopendevice(chan->open);
  chan->open = takeopendevice();
  chan->mode = kDevCallback;
  chan->open->kind = kDevCallback;
  chan->open->callbacks = table;
}

void attachchannel(uint8_t flag, zdevice* chan, int handle, char* code) {
  blankcode(code);
  if (!flag) return;
  if (chan->open != nullptr) {
    putcode(code, "UFAOPN");
    return;
  }
  // The channel reads a copy of the descriptor: closing it leaves the
  // caller's file open.
  const int own = handle >= 0 ? fcntl(handle, F_DUPFD_CLOEXEC, 0) : -1;
  if (own < 0) {
    putcode(code, "UFANEX");
    return;
  }
  chan->callback = 0;
  chan->name[0] = '\0';
  chan->logicalname[0] = '\0';
  chan->params[0] = '\0';
  chan->mode = kDevFile;
  zopendevice* od = takeopendevice();
  od->kind = kDevFile;
  od->handle[0] = own;
  od->readflag = 1;
  od->existsflag = 1;
  chan->open = od;
}

void setchannelparams(zdevice* chan, const char* text) {
  size_t n = text ? std::strlen(text) : 0;
  if (n > kChannelParamSize - 1) n = kChannelParamSize - 1;
  std::memcpy(chan->params, text, n);
  chan->params[n] = '\0';
}

// ---- resolution, opening and closing

void resolvechannel(bool write, zdevice* chan, char* params) {
  zopendevice* od = chan->open;
  char name[kChannelNameSize];
  copyname(name, chan->name);
  translatelogicalname(name);
  char result[kChannelNameSize];
  copyname(result, name);
  char host[kChannelParamSize] = "";
  int32_t kind = kDevNone;
  if (listprinters(result, params)) {
    kind = kDevPrinter;
  } else if (ishttppath(name)) {
    kind = kDevHttp;
  } else if (isbarefilename(name) && getsearchlist() != nullptr) {
    for (zsearchentry* e = getsearchlist(); e != nullptr; e = e->next) {
      if (e->kind != 0) continue;
      char joined[kChannelNameSize];
      makefilepath(e->path, name, joined);
      int32_t k = finddevtabentry(joined, host, params);
      // Writing never lands on a file of a library folder: only the current
      // folder's copy may be written over.
      if (write && k == kDevFile && std::strcmp(e->path, ".\\") != 0) continue;
      if (k != kDevNone) {
        kind = k;
        copyname(result, joined);
        break;
      }
    }
  } else {
    kind = finddevtabentry(result, host, params);
  }
  if (kind == kDevNone) {
    od->kind = kDevFile;
    od->existsflag = 0;
  } else {
    od->kind = kind;
    od->existsflag = 1;
  }
  copyfield(od->hostname, host, kChannelParamSize);
  copyname(chan->name, result);
}

void openchannel(bool read, bool write, bool replace, bool append, zdevice* chan, char* code) {
  blankcode(code);
  if (chan->callback) {
    if (read && write) {
      putcode(code, "UFAINV");
      return;
    }
    chan->open->readflag = read;
    chan->open->writeflag = write;
    if (write) notechannelwrite();
    return;
  }
  if (chan->open != nullptr) {
    putcode(code, "UFAOPN");
    return;
  }
  if (chan->mode <= 2) {
    putcode(code, "UIOSCR");
    return;
  }
  zopendevice* od = takeopendevice();
  chan->open = od;
  char params[kChannelParamSize] = "";
  resolvechannel(write, chan, params);
  if (od->kind == kDevPrinter) std::snprintf(od->printerserver, kChannelParamSize, "%s", params);
  // The settings of a serial port come from its device-table entry unless
  // the caller gave the channel its own.
  if (od->kind == kDevPipe || (od->kind == kDevSerial && chan->params[0] == '\0'))
    setchannelparams(chan, params);

  int access = 0;
  if (read == write) {
    putcode(od->msgcode, "UFAINV");
  } else if (read) {
    if (!od->existsflag) {
      putcode(od->msgcode, "UFANEX");
      setmsgfilename(chan->name);
    }
    access = 0;
  } else if (!od->existsflag) {
    access = 769;
  } else if (append) {
    access = 265;
  } else if (replace) {
    access = 769;
  } else if (od->kind == kDevFile) {
    putcode(od->msgcode, "UFAEXT");
  } else {
    access = 265;
  }
  if (codeset(od->msgcode)) {
    std::memcpy(code, od->msgcode, 6);
    chan->open = nullptr;
    giveopendevice(od);
    return;
  }

  bool local = islocalkind(od->kind);
  int status = 0;
  errno = 0;
  switch (od->kind) {
    case kDevFile:
      od->handle[0] = openfilehandle(chan->name, access);
      break;
    case kDevParallel:
    case kDevSerial:
    case kDevScsi:
      od->handle[0] = opendevicehandle(chan->name);
      break;
    case kDevPrinter:
      status = openrawprinter(chan->name, od->printerserver, &od->handle[0]);
      break;
    case kDevHttp:
      if (write) {
        putcode(od->msgcode, "UIFACC");
      } else {
        status = openurl(chan->name, &od->handle[0]);
      }
      break;
    case kDevPipe:
      // A pipe on this machine has nothing to open: the device is reported
      // missing rather than handing out a handle no read or write can use.
      status = -ENODEV;
      break;
    default:
      status = connectioserver(&od->handle[0], od->hostname, chan->logicalname, read, append);
      setchannelerror(status, chan);
      if (status < 0) closeioserver(&od->handle[0], read);
      break;
  }
  if (local && od->handle[0] == -1 && od->handle[1] == -1 && !codeset(od->msgcode)) {
    setchannelerror(status < 0 ? status : negerrno(), chan);
  }
  if (!codeset(od->msgcode) && od->kind == kDevSerial) {
    if (chan->params[0] != '\0') setchannelerror(applyserialparams(chan, chan->params), chan);
    if (!codeset(od->msgcode)) setchannelerror(purgeserialport(od->handle[0], 2), chan);
  }
  if (!codeset(od->msgcode)) {
    od->readflag = read;
    od->writeflag = write;
    if (write) notechannelwrite();
    return;
  }
  std::memcpy(code, od->msgcode, 6);
  chan->open = nullptr;
  giveopendevice(od);
}

void openchannelflags(int read, int write, int replace, int append, zdevice* chan, char* code) {
  openchannel(read == 1, write == 1, replace == 1, append == 1, chan, code);
}

void closechannel(zdevice* chan, char* code) {
  blankcode(code);
  zopendevice* od = chan->open;
  if (od == nullptr) return;
  if (chan->callback) {
    if (od->writeflag) flushchannel(chan);
    if (codeset(od->msgcode) && od->errorstate != kChanOk) std::memcpy(code, od->msgcode, 6);
    if (od->callbacks != nullptr && od->callbacks->seek != nullptr)
      od->callbacks->seek(od->handle[0], od->handle[1], 0, 0);
    chan->open = nullptr;
    giveopendevice(od);
    return;
  }
  char noted[6];
  std::memcpy(noted, od->msgcode, 6);
  int32_t notedstate = od->errorstate;
  blankcode(od->msgcode);
  od->errorstate = kChanOk;
  if (od->readflag || od->writeflag) {
    if (od->writeflag) flushchannel(chan);
    if (!codeset(od->msgcode)) {
      bool local = islocalkind(od->kind);
      // A printer's handle is a spooler job, not a descriptor: its job ends
      // at its close.
      if (local && od->writeflag && od->kind != kDevFile && od->kind != kDevPipe && od->kind != kDevPrinter)
        flushdevicebuffers(od->handle[0]);
      int result = 0;
      errno = 0;
      if (od->kind == kDevPrinter) {
        result = closerawprinter(od->handle[0]);
      } else if (od->kind == kDevHttp) {
        result = closeurl(od->handle[0]);
      } else if (local) {
        result = closedevicehandle(od->handle[0]);
      } else {
        result = closeioserver(&od->handle[0], od->readflag);
      }
      if (result < 0) setchannelerror(result == -1 ? negerrno() : result, chan);
    }
  }
  if (notedstate != kChanOk) {
    std::memcpy(code, noted, 6);
  } else if (codeset(od->msgcode)) {
    std::memcpy(code, od->msgcode, 6);
  }
  chan->open = nullptr;
  giveopendevice(od);
}

// ---- state and errors

int32_t channelstate(const zdevice* chan) { return chan->open ? chan->open->errorstate : kChanOk; }
int32_t channelposition(const zdevice* chan) { return chan->open ? chan->open->position : 0; }
const char* channelcode(const zdevice* chan) { return chan->open ? chan->open->msgcode : kBlankCode; }

bool islocalkind(int32_t kind) {
  switch (kind) {
    case kDevRemoteHpib:
    case kDevRemoteSerial:
    case kDevRemoteFile:
    case kDevRemotePipe:
    case kDevRemoteScsi:
    case kDevRemotePrinter:
      return false;
    default:
      return true;
  }
}

void setchannelerror(int status, zdevice* chan) {
  zopendevice* od = chan->open;
  if (od == nullptr || codeset(od->msgcode)) return;
  od->errorstate = kChanOk;
  if (status >= 0) return;
  if (status == kStatTimeout || status == kStatPartialTimeout) {
    od->errorstate = kChanTimedOut;
  } else if (status == kStatOverflow) {
    od->errorstate = kChanOverflow;
  } else if (status == kStatEnd) {
    od->ateof = 1;
  } else {
    od->errorstate = kChanFailed;
  }
  errnotocode(status, od->msgcode, "");
}

void errnotocode(int status, char* code, const char* filename) {
  blankcode(code);
  if (status == 0) return;
  int n = status == kStatLastErrno ? errno : (status < 0 ? -status : status);
  switch (n) {
    case 2:
      putcode(code, "UFANEX");
      setmsgfilename(filename ? filename : "");
      break;
    case 6: case 16: case 19: case 25: putcode(code, "UPLINI"); break;
    case 13: putcode(code, "UIFACC"); break;
    case 17: putcode(code, "UFAEXT"); break;
    case 28: putcode(code, "UIFSPA"); break;
    case 30: putcode(code, "UIFWRT"); break;
    case 232: putcode(code, "NETINT"); break;
    case 300: putcode(code, "UIFEOF"); break;
    case 308: putcode(code, "OVRFLW"); break;
    case 309: case 310: putcode(code, "TIMOUT"); break;
    case 313: putcode(code, "UIFLNG"); break;
    case 407: putcode(code, "RPMDIN"); break;
    case 408: putcode(code, "RPMDOT"); break;
    default: {
      int d = n % 1000;
      code[0] = 'U';
      code[1] = 'I';
      code[2] = 'O';
      code[3] = static_cast<char>('0' + d / 100);
      code[4] = static_cast<char>('0' + d / 10 % 10);
      code[5] = static_cast<char>('0' + d % 10);
      break;
    }
  }
}

// ---- names and files

// Asked of every name looked up or opened, so without the locale's case
// tables: the scheme is ASCII, and no other byte folds to one of its letters.
bool ishttppath(const char* name) {
  static constexpr char kScheme[] = "http://";
  for (size_t i = 0; i + 1 < sizeof kScheme; ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kScheme[i]) return false;
  }
  return true;
}

bool isbarefilename(const char* name) {
  if (ishttppath(name)) return false;
  // Asked several times of every name looked up: no string search.
  switch (name[0]) {
    case '*': case '/': case ':': case '=': case '@': case '[': case '\\': case '^':
      return false;
    default:
      break;
  }
  return name[0] == '\0' || name[1] != ':';
}

void makefilepath(const char* folder, const char* name, char* out) {
  // Joined in a buffer of its own: out may be either of the inputs.
  constexpr size_t kRoom = kChannelNameSize - 1;
  char joined[kChannelNameSize];
  size_t n = 0;
  auto add = [&](const char* text, size_t length) {
    if (length > kRoom - n) length = kRoom - n;
    std::memcpy(joined + n, text, length);
    n += length;
  };
  const size_t folderlength = std::strlen(folder);
  add(folder, folderlength);
  if (folderlength == 0 || folder[folderlength - 1] != '\\') add("\\", 1);
  add(name, std::strlen(name));
  std::memcpy(out, joined, n);
  out[n] = '\0';
}

void basename(const char* path, char* out) {
  const char* start = path;
  for (int i = 0; i < kChannelNameSize - 1 && path[i] != '\0'; ++i) {
    if (std::strchr("*/:=\\]", path[i]) != nullptr) start = path + i + 1;
  }
  copyname(out, start);
}

char* normalizepath(char* path) {
  // Every name looked up or opened comes here, most of them without a
  // slash: the bytes before the first one are left as they are.
  bool inrun = false;
  for (char* p = std::strchr(path, '/'); p != nullptr && *p; ++p) {
    if (*p == '/') {
      if (!inrun) *p = '\\';
      inrun = true;
    } else {
      inrun = false;
    }
  }
  return path;
}

bool testfileexists(const char* name) {
  if (ishttppath(name)) {
    int32_t h = -1;
    if (openurl(name, &h) < 0) return false;
    closeurl(h);
    return true;
  }
  char copy[kChannelNameSize];
  copyname(copy, name);
  char host[kChannelParamSize], params[kChannelParamSize];
  return finddevtabentry(copy, host, params) != kDevNone;
}

bool plainfilestatus(const char* name, struct stat* status) {
  if (ishttppath(name)) return false;
  // The name as finddevtabentry puts it before it looks.
  char copy[kChannelNameSize];
  copyname(copy, name);
  normalizepath(copy);
  const size_t n = std::strlen(copy);
  if (n > 1 && copy[n - 1] == '\\') copy[n - 1] = '\0';
  return qb::statcorepath(copy, status) == 0 && S_ISREG(status->st_mode);
}

bool testfileexistscopy(const char* name) { return testfileexists(name); }

void findtaggedfile(const char* name, int kind, char* out) {
  out[0] = '\0';
  if (isbarefilename(name) && getsearchlist() != nullptr) {
    for (zsearchentry* e = getsearchlist(); e != nullptr; e = e->next) {
      if (e->kind != kind) continue;
      char joined[kChannelNameSize];
      makefilepath(e->path, name, joined);
      if (testfileexists(joined)) {
        copyname(out, joined);
        return;
      }
    }
  } else if (testfileexists(name)) {
    copyname(out, name);
  }
}

bool canwritefile(const char* name) {
  char copy[kChannelNameSize];
  copyname(copy, name);
  char server[kChannelParamSize] = "";
  if (listprinters(copy, server)) return true;
  if (ishttppath(name)) return false;
  char host[kChannelParamSize], params[kChannelParamSize];
  if (finddevtabentry(copy, host, params) == kDevFile) {
    struct stat sb;
    if (::stat(syspath(copy).c_str(), &sb) == 0) return testwritable(copy);
  }
  return true;
}

bool testwritable(const char* path) {
  char copy[kChannelNameSize];
  copyname(copy, path);
  normalizepath(copy);
  std::string sp = syspath(copy);
  struct stat sb;
  if (::stat(sp.c_str(), &sb) != 0) return false;
  if (S_ISDIR(sb.st_mode)) {
    std::string tmpl = sp + "/qbwXXXXXX";
    int fd = mkstemp(tmpl.data());
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(tmpl.c_str());
    return true;
  }
  int fd = ::open(sp.c_str(), O_WRONLY);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

void deletefile(const char* name, char* code) {
  blankcode(code);
  char copy[kChannelNameSize];
  copyname(copy, name);
  normalizepath(copy);
  if (::unlink(syspath(copy).c_str()) != 0) errnotocode(negerrno(), code, name);
}

void renamefile(const char* from, const char* to, char* code) {
  blankcode(code);
  char a[kChannelNameSize], b[kChannelNameSize];
  copyname(a, from);
  copyname(b, to);
  normalizepath(a);
  normalizepath(b);
  std::string target = qb::tosyspath(qb::normalisepath(b));
  // A target in an existing folder of another letter case lands there.
  std::string dir = qb::dirname(b);
  if (!dir.empty()) target = qb::tosyspath(qb::resolvepath(dir)) + "/" + qb::tosyspath(qb::basename(b));
  if (::rename(syspath(a).c_str(), target.c_str()) != 0) errnotocode(negerrno(), code, from);
}

void removefile(const char* name) {
  char copy[kChannelNameSize];
  copyname(copy, name);
  normalizepath(copy);
  ::unlink(syspath(copy).c_str());
}

void makefilename(const char* name, int type, char* out) {
  std::string n = name;
  if (type == 2) n += ".TMP";
  if (type == 3) n += ".I";
  copyname(out, n.c_str());
}

void padname(const char* name, char* field, char* code) {
  blankcode(code);
  std::memset(field, ' ', 19);
  size_t n = std::strlen(name);
  if (n >= 20) {
    putcode(code, "UIFLNG");
    n = 19;
  }
  std::memcpy(field, name, n);
}

void trimname(const char* field, char* name) {
  int n = 0;
  while (n < 19 && field[n] != '\0') ++n;
  while (n > 0 && field[n - 1] == ' ') --n;
  std::memmove(name, field, n);
  name[n] = '\0';
}

void setmsgfilename(const char* name) { copyname(msgfilename, name ? name : ""); }

char* getmsgfilename(char* out) {
  copyname(out, msgfilename);
  return out;
}

int igetpid_impl() {
  int pid = static_cast<int>(::getpid());
  return pid < 0 ? -pid : pid;
}

void getcurdir(char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return;
  buffer[0] = '\0';
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return;
  std::string p = qb::fromsyspath(cwd);
  for (char& c : p) {
    if (c == '/') c = '\\';
  }
  if (p.size() > static_cast<size_t>(size - 1)) return;  // does not fit: nothing
  std::memcpy(buffer, p.c_str(), p.size() + 1);
}

int changedir(const char* path) {
  char copy[kChannelNameSize];
  copyname(copy, path);
  normalizepath(copy);
  return ::chdir(syspath(copy).c_str()) == 0 ? 0 : 1;
}

// ---- local handles

int32_t openfilehandle(const char* path, int access) {
  char copy[kChannelNameSize];
  copyname(copy, path);
  normalizepath(copy);
  int flags;
  switch (access) {
    case 0: flags = O_RDONLY; break;
    case 265: flags = O_WRONLY; break;
    case 266: flags = O_RDWR; break;
    case 769: flags = O_WRONLY | O_CREAT | O_TRUNC; break;
    // Block files opened for writing by name are never reached through a link.
    case 770: flags = O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW; break;
    case kOpenNewFile: flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
    default: errno = EINVAL; return -1;
  }
  std::string sp;
  if (flags & O_CREAT) {
    // A new file goes into the folder as it really is spelt.
    std::string dir = qb::dirname(copy);
    sp = dir.empty() ? qb::tosyspath(qb::basename(copy)) : syspath(copy);
    struct stat sb;
    if (!dir.empty() && ::stat(sp.c_str(), &sb) != 0) {
      std::string d = qb::tosyspath(qb::resolvepath(dir));
      sp = (d == "/" ? std::string() : d) + "/" + qb::tosyspath(qb::basename(copy));
    }
  } else {
    sp = syspath(copy);
  }
  struct stat status;
  if (access == 0) {
    std::string bytes;
    bool served = false;
    const int32_t kept = takekepthandle(sp, &status, &bytes, &served);
    if (kept >= 0) {
      notereadhandle(kept, std::move(sp), status, &bytes, served);
      return kept;
    }
  }
  int fd = ::open(sp.c_str(), flags | O_CLOEXEC, 0664);
  if (fd < 0) return -1;
  if (access == 265 || access == 266) appendhandles.push_back(fd);
  // The status of what was opened, not of what the name may stand for now.
  if (access == 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
    notereadhandle(fd, std::move(sp), status, nullptr, false);
  return fd;
}

int32_t opendevicehandle(const char* name) {
  for (shareddevice& s : sharedhandles) {
    if (s.name == name) {
      ++s.usecount;
      return s.handle;
    }
  }
  int fd = ::open(syspath(name).c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  sharedhandles.push_back({name, 1, fd});
  return fd;
}

int closedevicehandle(int32_t handle) {
  for (size_t i = 0; i < sharedhandles.size(); ++i) {
    if (sharedhandles[i].handle == handle) {
      if (--sharedhandles[i].usecount > 0) return 0;
      sharedhandles.erase(sharedhandles.begin() + i);
      break;
    }
  }
  for (size_t i = 0; i < appendhandles.size(); ++i) {
    if (appendhandles[i] == handle) {
      appendhandles.erase(appendhandles.begin() + i);
      break;
    }
  }
  for (size_t i = 0; i < readhandles.size(); ++i) {
    if (readhandles[i].handle != handle) continue;
    closekepthandle();
    zreadhandle& r = readhandles[i];
    kepthandle.handle = handle;
    kepthandle.trusted = trustedbytes(r);
    if (kepthandle.trusted) kepthandle.bytes = std::move(r.bytes);
    kepthandle.sys = std::move(r.sys);
    kepthandle.status = r.status;
    readhandles.erase(readhandles.begin() + static_cast<std::ptrdiff_t>(i));
    return 0;
  }
  return ::close(handle) == 0 ? 0 : -1;
}

bool isplainreadhandle(int32_t handle) { return !readhandles.empty() && findreadhandle(handle) != nullptr; }

int readfilehandle(int32_t handle, char* buffer, int count) {
  zreadhandle* r = readhandles.empty() ? nullptr : findreadhandle(handle);
  if (r != nullptr && r->served) {
    const int64_t size = static_cast<int64_t>(r->bytes.size());
    const int64_t left = r->offset < size ? size - r->offset : 0;
    const int n = count < left ? count : static_cast<int>(left);
    if (n > 0) std::memcpy(buffer, r->bytes.data() + r->offset, static_cast<size_t>(n));
    r->offset += n;
    return n;
  }
  ssize_t n;
  do {
    n = ::read(handle, buffer, count);
  } while (n < 0 && errno == EINTR);
  if (r != nullptr && n >= 0) {
    if (r->recording && r->offset == static_cast<int64_t>(r->bytes.size()) &&
        r->bytes.size() + static_cast<size_t>(n) <= kKeptBytesMax) {
      r->bytes.append(buffer, static_cast<size_t>(n));
      if (n == 0) r->whole = true;
    } else if (!r->whole) {
      r->recording = false;
      r->bytes.clear();
    }
    r->offset += n;
  } else if (r != nullptr) {
    r->recording = false;
    r->whole = false;
    r->bytes.clear();
  }
  return static_cast<int>(n);
}

int readfileat(int32_t handle, char* buffer, int count, int64_t offset) {
  ssize_t n;
  do {
    n = ::pread(handle, buffer, static_cast<size_t>(count), static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  return static_cast<int>(n);
}

int32_t seekfilehandle(int32_t handle, int32_t offset, int origin) {
  int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
  zreadhandle* kept = readhandles.empty() ? nullptr : findreadhandle(handle);
  if (kept != nullptr && kept->served) {
    const int64_t from = whence == SEEK_CUR ? kept->offset
                         : whence == SEEK_END ? static_cast<int64_t>(kept->bytes.size())
                                              : 0;
    const int64_t to = from + offset;
    if (to < 0 || to > INT32_MAX) {
      errno = EINVAL;
      return -1;
    }
    kept->offset = to;
    return static_cast<int32_t>(to);
  }
  off_t r = ::lseek(handle, offset, whence);
  if (kept != nullptr && r >= 0) kept->offset = static_cast<int64_t>(r);
  return r < 0 ? -1 : static_cast<int32_t>(r);
}

namespace {
std::string writefailuretext;
}

const char* getwritefailuretext() { return writefailuretext.c_str(); }

int writefilehandle(int32_t handle, const char* bytes, int count) {
  for (int32_t h : appendhandles) {
    if (h == handle) {
      ::lseek(handle, 0, SEEK_END);
      break;
    }
  }
  int done = 0;
  while (done < count) {
    ssize_t n = ::write(handle, bytes + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = n < 0 ? errno : ENOSPC;
      writefailuretext =
          "File write failed.  Abort from this operation. Contact Plenor Support.  You had error " +
          std::to_string(err);
      errno = err;
      return -1;
    }
    done += static_cast<int>(n);
  }
  return done;
}
