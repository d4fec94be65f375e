#include "core/lang/blockstore.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "core/lang/message.h"
#include "core/model/searchlist.h"
#include "korvid/channels.h"
#include "platform/base/paths.h"

static_assert(kSlotLineSize == kInputLineSize, "the slot line is the lexer's input line");

namespace {

inline zblockstore& st() { return gwork->store; }

inline bool validcode(int fc) { return fc >= 1 && fc <= kFileCodes; }

void copytext(char* out, const char* in, int size) {
  if (in == nullptr) in = "";
  size_t n = std::strlen(in);
  if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
  std::memcpy(out, in, n);
  out[n] = '\0';
}

void freememnodes(zfilecode* f) {
  zmemnode* n = f->memnodes;
  while (n != nullptr) {
    zmemnode* next = n->next;
    delete n;
    n = next;
  }
  f->memnodes = nullptr;
}

// What an entry holds for the file it names: its memory nodes and, for a
// library, its directory. Both go whenever the entry stops naming that file,
// so that a code handed out again never answers with another file's entries.
void freeentrydata(int fc) {
  freememnodes(&st().files[fc]);
  freelibrarydirectory(static_cast<uint8_t>(fc));
}

// Code of a failed operating-system call, for the command layer's messages.
void syserror(char* code, const char* name) {
  int e = errno > 0 ? errno : EIO;
  errnotocode(-e, code, name);
  if (code[0] == ' ') std::memcpy(code, "UIFACC", 6);
}

inline bool codeset(const char* code) { return code[0] != ' '; }
inline void blank(char* code) { std::memset(code, ' ', 6); }

// Web addresses are never opened as block files: compiled code read from one
// would run unchecked.
bool iswebaddress(const char* name) {
  return strncasecmp(name, "http://", 7) == 0 || strncasecmp(name, "https://", 8) == 0 ||
         strncasecmp(name, "ftp://", 6) == 0 || ishttppath(name);
}

// Unlinks page p from the use ring and inserts it as the most recently used.
void makehead(int16_t p) {
  zblockstore& s = st();
  if (p == s.head) return;
  if (p == s.tail) {
    // In a ring the tail already precedes the head: moving the markers is enough.
    s.head = p;
    s.tail = s.heads[p].prev;
    return;
  }
  zpagehead* h = s.heads;
  h[h[p].prev].next = h[p].next;
  h[h[p].next].prev = h[p].prev;
  h[p].next = s.head;
  h[p].prev = s.tail;
  h[s.tail].next = p;
  h[s.head].prev = p;
  s.head = p;
}

void clearpage(int16_t p) {
  zpagehead& h = st().heads[p];
  h.filecode = 0;
  h.block = 0;
  h.dirty = 0;
}

// Chooses a slot for a file, evicting the least recently used read file when
// every slot is taken.
int findioslot() {
  zblockstore& s = st();
  int32_t bound = 2147483646;
  int cand = 0;
  for (int i = 1; i <= kIoSlots; ++i) {
    zioslot& slot = s.slots[i];
    if (slot.stamp >= bound) continue;
    if (slot.owner == 0) return i;
    zfilecode& f = s.files[slot.owner];
    if (f.kind != kCmdFileRead && f.kind != kWsFileRead) continue;
    // A text file being read would start again from its first line when
    // reopened, so one with a holder keeps its slot.
    if (f.type == kFileText && f.usecount > 0) continue;
    if (f.memnodes != nullptr) {
      if (f.usecount > 0) continue;
      freememnodes(&f);
    }
    cand = i;
    bound = slot.stamp;
    if (slot.stamp == 0) break;
  }
  if (cand == 0) {
    setmsg("UFCOPN");
    return 0;
  }
  zioslot& slot = s.slots[cand];
  if (slot.owner != 0) {
    uint8_t owner = slot.owner;
    ++s.files[owner].usecount;
    closefilecode(owner);
  }
  return cand;
}

// Opens the file of an entry into its slot: a text channel first for entries
// not yet known, else a block file.
void openfilecode(uint8_t fc) {
  zfilecode& f = st().files[fc];
  zioslot& slot = st().slots[f.slot];
  f.oldtext = 0;
  bool opened = false;
  if (f.type == kFileNotOpen || f.type == kFileText) {
    char code[6];
    zdevice* dev = nullptr;
    newdevice(&dev);
    assignchannel(f.name, 0, dev, code);
    if (!codeset(code) && f.name2[0] != '\0') setchannelparams(dev, f.name2);
    if (!codeset(code)) openchannel(true, false, false, false, dev, code);
    if (!codeset(code)) {
      f.type = kFileText;
      slot.channel = dev;
      slot.linecounter = 0;
      slot.stmtline = 0;
      slot.textlen = 0;
      opened = true;
    } else {
      freedevice(&dev);
      f.type = kFileNotOpen;
      setmsg(code);
    }
  }
  if (!opened && (f.type == kFileNotOpen || f.type == kFileBlockWrite || f.type == kFileBlockRead)) {
    clearmsg();
    char code[6];
    zblockfile* rec = nullptr;
    openblockfile(iswritekind(f.kind), f.callbacks, f.name, &rec, code);
    if (!codeset(code)) {
      f.type = f.type == kFileBlockWrite ? kFileBlockWrite : kFileBlockRead;
      slot.blockfile = rec;
      slot.keep = 1;
    } else {
      setmsg(code);
      f.type = kFileNotOpen;
      if (iswritekind(f.kind)) {
        f.name[0] = '\0';
        f.usecount = 0;
        f.highblock = 0;
        f.callbacks = nullptr;
      }
    }
  }
}

int cmpblock(const void* a, const void* b) {
  int16_t pa = *static_cast<const int16_t*>(a);
  int16_t pb = *static_cast<const int16_t*>(b);
  int32_t ba = st().heads[pa].block;
  int32_t bb = st().heads[pb].block;
  return ba < bb ? -1 : ba > bb ? 1 : 0;
}

// Read-ahead of a block file opened for reading: sequential block reads
// (a workspace restore, a compiled library) take several blocks per system
// call. The buffer only serves blocks it holds whole, and any block write
// anywhere drops it, so a file written through another file code is never
// seen stale.
constexpr int kReadAheadBlocks = 32;
struct zreadahead {
  int32_t first;    // first block held (0: none)
  int32_t bytes;    // bytes held from that block's start
  int32_t last;     // block last asked for
  uint32_t gen;     // write generation the bytes belong to
  uint8_t data[kReadAheadBlocks * kBlockSize];
};
uint32_t writegen = 0;

// Serves a block from the read-ahead buffer, refilling it when the reads go
// forward; false when the caller should read the block alone.
bool readbuffered(zblockfile* file, int32_t block, uint8_t* buffer) {
  auto* ra = static_cast<zreadahead*>(file->extra);
  if (ra == nullptr || file->callbacks != nullptr || file->handle < 0) return false;
  const bool forward = block == ra->last + 1;
  ra->last = block;
  if (ra->gen != writegen) {
    ra->first = 0;
    ra->bytes = 0;
    ra->gen = writegen;
  }
  auto holds = [ra](int32_t b) {
    return ra->first > 0 && b >= ra->first &&
           static_cast<int64_t>(b - ra->first + 1) * kBlockSize <= ra->bytes;
  };
  if (!holds(block)) {
    if (!forward) return false;
    ra->first = 0;
    ra->bytes = 0;
    const int64_t pos = static_cast<int64_t>(block - 1) * kBlockSize;
    if (pos > 0x7FFFFFFF) return false;
    int n = readfileat(static_cast<int32_t>(file->handle), reinterpret_cast<char*>(ra->data),
                       static_cast<int>(sizeof ra->data), pos);
    if (n < kBlockSize) return false;
    ra->first = block;
    ra->bytes = n;
  }
  std::memcpy(buffer, ra->data + static_cast<size_t>(block - ra->first) * kBlockSize, kBlockSize);
  return true;
}

void decoderecord() {
  zrecordreader& r = st().reader;
  r.position = r.block * kBlockSize + r.offset;
  int at = r.offset + 1;
  if (r.size != 4) {
    r.value16 = getpage16(r.page, at);
    at += 2;
  }
  if (r.words >= 1 && at + 3 <= kBlockSize) r.value32 = getpage32(r.page, at);
}

}  // namespace

// ---------------------------------------------------------------- file codes

zfilecode* filecodeentry(uint8_t filecode) {
  return validcode(filecode) ? &st().files[filecode] : nullptr;
}

uint8_t newfilecode(int32_t type, int32_t kind, const char* name, const char* name2) {
  zblockstore& s = st();
  int fc = 0;
  for (int i = 1; i <= kFileCodes; ++i) {
    if (s.files[i].usecount == 0 && s.files[i].slot == 0) {
      fc = i;
      break;
    }
  }
  if (fc == 0) {
    // Every entry is held: refuse rather than share one.
    setmsg("UFCMAX");
    return 0;
  }
  if (fc > s.filetop) s.filetop = static_cast<int16_t>(fc);
  zfilecode& f = s.files[fc];
  freeentrydata(fc);
  copytext(f.name, name, kFileNameSize);
  copytext(f.name2, name2, kSecondNameSize);
  f.type = type;
  f.kind = kind;
  f.highblock = 0;
  f.callbacks = nullptr;
  f.oldtext = 0;
  if (fc == kFileCodes) {
    static const char* const kinds[] = {"CFILEREAD", "CFILEWSREAD", "CFILEWRITE", "CFILEWSWRITE"};
    std::printf("Internal error, used last filecode, file %s\n", f.name);
    std::printf("Filename           Filetype   Usecount Opencode\n");
    for (int i = 92; i <= 111; ++i) {
      const zfilecode& e = s.files[i];
      const char* k = e.kind >= 0 && e.kind <= 3 ? kinds[e.kind] : "";
      std::printf("%.*s%s%5d%9d\n", 260, e.name, k, e.usecount, e.slot);
    }
  }
  return static_cast<uint8_t>(fc);
}

uint8_t findfilecode(const char* name, int32_t kind) {
  zblockstore& s = st();
  // Entries above the top hold no name to find and nothing to forget.
  const int top = s.filetop < kFileCodes ? s.filetop : kFileCodes;
  for (int i = 1; i <= top; ++i) {
    zfilecode& f = s.files[i];
    if (f.usecount == 0 && f.slot == 0) {
      f.name[0] = '\0';
      freeentrydata(i);
      continue;
    }
    if (f.name[0] != '\0' && f.kind == kind && std::strcmp(f.name, name) == 0) return static_cast<uint8_t>(i);
  }
  return 0;
}

uint8_t getfilecode(int32_t type, int32_t kind, const char* name, const char* name2) {
  uint8_t fc = findfilecode(name, kind);
  if (fc == 0) fc = newfilecode(type, kind, name, name2);
  if (fc == 0) return 0;
  if (!iswritekind(kind)) usefilecode(fc);
  ++st().files[fc].usecount;
  if (!msgok()) {
    releasefilecode(fc);
    return 0;
  }
  return fc;
}

uint8_t newcallbackfilecode(const zfileiofns_tag* callbacks, int32_t kind) {
  uint8_t fc = newfilecode(kFileBlockWrite, kind, "", "");
  if (fc == 0) return 0;
  st().files[fc].callbacks = callbacks;
  usefilecode(fc);
  ++st().files[fc].usecount;
  if (!msgok()) {
    releasefilecode(fc);
    return 0;
  }
  return fc;
}

uint8_t newwritefilecode(int32_t kind, const char* name, int32_t handle) {
  if (name == nullptr) name = "";
  if (handle < 0) {
    if (iswebaddress(name)) {
      setmsg("UIFACC");
      return 0;
    }
    handle = openfilehandle(name, kOpenNewFile);
    if (handle < 0) {
      char code[6];
      syserror(code, name);
      setmsg(code);
      return 0;
    }
  }
  uint8_t fc = newfilecode(kFileBlockWrite, kind, name, "");
  int slotnum = fc != 0 ? findioslot() : 0;
  if (slotnum == 0) {
    closedevicehandle(handle);
    return 0;
  }
  zblockstore& s = st();
  zfilecode& f = s.files[fc];
  zioslot& slot = s.slots[slotnum];
  auto* rec = new zblockfile{};
  copytext(rec->path, name, sizeof rec->path);
  rec->handle = handle;
  slot.owner = fc;
  slot.channel = nullptr;
  slot.blockfile = rec;
  slot.keep = 1;
  slot.textlen = 0;
  f.slot = static_cast<uint8_t>(slotnum);
  f.usecount = 1;
  s.curfilecode = fc;
  slot.stamp = ++s.usecounter;
  return fc;
}

void usefilecode(uint8_t filecode) {
  if (!validcode(filecode)) {
    setmsg("UIDVAL");
    return;
  }
  zblockstore& s = st();
  zfilecode& f = s.files[filecode];
  if (f.slot == 0 && f.name[0] == '\0' && f.callbacks == nullptr) {
    setmsg("UIFMIS");  // a free entry names no file
    return;
  }
  if (f.slot == 0) {
    int slotnum = findioslot();
    if (slotnum == 0) return;
    zioslot& slot = s.slots[slotnum];
    slot.owner = filecode;
    slot.channel = nullptr;
    slot.blockfile = nullptr;
    slot.keep = 0;
    slot.textlen = 0;
    f.slot = static_cast<uint8_t>(slotnum);
    openfilecode(filecode);
    if (!msgok()) {
      slot.owner = 0;
      slot.stamp = 0;
      f.slot = 0;
      return;
    }
  }
  s.curfilecode = filecode;
  s.slots[f.slot].stamp = ++s.usecounter;
}

int64_t blockfilebytes(uint8_t filecode) {
  zblockstore& s = st();
  if (!validcode(filecode)) return -1;
  const int slot = s.files[filecode].slot;
  const zblockfile* file = slot >= 1 && slot <= kIoSlots ? s.slots[slot].blockfile : nullptr;
  if (file == nullptr || file->callbacks != nullptr || file->handle < 0) return -1;
  struct stat sb;
  if (::fstat(static_cast<int>(file->handle), &sb) != 0 || !S_ISREG(sb.st_mode)) return -1;
  return static_cast<int64_t>(sb.st_size);
}

zioslot* currentioslot() {
  zblockstore& s = st();
  if (!validcode(s.curfilecode)) return nullptr;
  int slot = s.files[s.curfilecode].slot;
  return slot == 0 ? nullptr : &s.slots[slot];
}

void releasefilecode(uint8_t filecode) {
  if (!validcode(filecode)) return;
  zblockstore& s = st();
  zfilecode& f = s.files[filecode];
  if (--f.usecount > 0) return;
  f.usecount = 0;
  if (f.slot == 0) {
    freeentrydata(filecode);
  } else if (f.type == kFileText || f.type == kFileBlockWrite ||
             (iswritekind(f.kind) && s.slots[f.slot].keep == 0)) {
    if (msgok()) {
      closefilecode(filecode);
      f.name[0] = '\0';
    }
  }
  if (!msgok()) {
    f.name[0] = '\0';
    if (f.slot != 0) {
      // A failed file must not keep its slot: close it, the pending code kept.
      char saved[6];
      std::memcpy(saved, gwork->messagecode, 6);
      clearmsg();
      closefilecode(filecode);
      std::memcpy(gwork->messagecode, saved, 6);
    }
    f.slot = 0;
  }
}

void closefilecode(uint8_t filecode) {
  if (!validcode(filecode)) return;
  zblockstore& s = st();
  zfilecode& f = s.files[filecode];
  if (f.slot != 0) {
    zioslot& slot = s.slots[f.slot];
    slot.owner = 0;
    slot.stamp = 0;
    if (slot.blockfile != nullptr) {
      closeblockfile(slot.blockfile, slot.keep != 0);
      slot.blockfile = nullptr;
    }
    if (slot.channel != nullptr) {
      char code[6];
      closechannel(slot.channel, code);
      freedevice(&slot.channel);
    }
    slot.keep = 0;
    slot.textlen = 0;
  }
  if (f.usecount <= 0) {
    freeentrydata(filecode);
  } else {
    --f.usecount;
  }
  f.slot = 0;
  if (s.curfilecode == filecode) s.curfilecode = 0;
}

void flushfilecode(uint8_t filecode) {
  usefilecode(filecode);
  if (!msgok()) return;
  zblockstore& s = st();
  int16_t dirty[kCachePages];
  int n = 0;
  for (int16_t p = 1; p <= kCachePages; ++p) {
    if (s.heads[p].filecode == filecode && s.heads[p].dirty) dirty[n++] = p;
  }
  std::qsort(dirty, static_cast<size_t>(n), sizeof dirty[0], cmpblock);
  for (int i = 0; i < n && msgok(); ++i) {
    if (s.heads[dirty[i]].dirty) writepagerun(dirty[i]);
  }
}

void forgetfilecode(uint8_t filecode) {
  if (!validcode(filecode)) return;
  zblockstore& s = st();
  for (int16_t p = 1; p <= kCachePages; ++p) {
    if (s.heads[p].filecode == filecode) clearpage(p);
  }
  zfilecode& f = s.files[filecode];
  if (f.slot != 0) {
    zioslot& slot = s.slots[f.slot];
    // The open file goes with the slot so that its handle is not lost.
    if (slot.blockfile != nullptr) closeblockfile(slot.blockfile, slot.keep != 0);
    slot.blockfile = nullptr;
    if (slot.channel != nullptr) {
      char code[6];
      closechannel(slot.channel, code);
      freedevice(&slot.channel);
    }
    slot.owner = 0;
    slot.stamp = 0;
    slot.keep = 0;
  }
  f.slot = 0;
  f.usecount = 0;
  freeentrydata(filecode);
  if (s.curfilecode == filecode) s.curfilecode = 0;
}

void resetfilecode(uint8_t filecode) {
  if (!validcode(filecode)) return;
  zblockstore& s = st();
  for (int16_t p = 1; p <= kCachePages; ++p) {
    if (s.heads[p].filecode == filecode) clearpage(p);
  }
  zfilecode& f = s.files[filecode];
  // Only a file being written may go when it closes: a file that was read
  // is the user's and stays.
  if (f.slot != 0 && iswritekind(f.kind)) s.slots[f.slot].keep = 0;
  if (f.usecount > 0) {
    f.usecount = 1;
    f.highblock = 0;
    releasefilecode(filecode);
  }
}

void releaseallfiles() {
  zblockstore& s = st();
  for (int16_t p = 1; p <= kCachePages; ++p) {
    uint8_t fc = s.heads[p].filecode;
    if (fc == 0) continue;
    clearpage(p);
    releasefilecode(fc);
  }
  for (int i = 1; i <= kFileCodes; ++i) {
    if (s.files[i].usecount == 0 && s.files[i].slot != 0) closefilecode(static_cast<uint8_t>(i));
  }
}

void resetstore() {
  zwork_tag* w = gwork;
  zblockstore& s = w->store;
  // A second reset must not leak what the first run left open.
  for (int i = 1; i <= kIoSlots; ++i) {
    zioslot& slot = s.slots[i];
    if (slot.blockfile != nullptr) closeblockfile(slot.blockfile, true);
    if (slot.channel != nullptr) {
      char code[6];
      closechannel(slot.channel, code);
      freedevice(&slot.channel);
    }
    slot = zioslot{};
  }
  for (int i = 0; i <= kFileCodes; ++i) {
    freeentrydata(i);
    s.files[i] = zfilecode{};
    s.files[i].type = kFileNotOpen;
  }
  for (int16_t p = 1; p <= kCachePages; ++p) {
    zpagehead& h = s.heads[p];
    h = zpagehead{};
    h.next = static_cast<int16_t>(p == kCachePages ? 1 : p + 1);
    h.prev = static_cast<int16_t>(p == 1 ? kCachePages : p - 1);
  }
  s.head = 1;
  s.tail = kCachePages;
  s.usecounter = 0;
  s.curfilecode = 0;
  s.filetop = 0;
  s.reader = zrecordreader{};
  clearmsg();
  w->errorcolumn = 4095;
  w->cmdtextlen = 0;
  w->curlinenum = 0;
  w->wordlen = 0;
  w->curopcode = 0;
  w->scanpos = 0;
}

// ---------------------------------------------------------------- pages

uint8_t* pagedata(int16_t page) { return st().pages[page]; }

void markpagedirty(int16_t page) {
  if (page >= 1 && page <= kCachePages) st().heads[page].dirty = 1;
}

int16_t getblock(uint8_t filecode, int32_t block) {
  zblockstore& s = st();
  if (!validcode(filecode) || block < 1) {
    setmsg("UIDVAL");
    return 0;
  }
  int16_t p = s.head;
  for (int i = 0; i < kCachePages; ++i) {
    if (s.heads[p].filecode == filecode && s.heads[p].block == block) {
      makehead(p);
      return p;
    }
    p = s.heads[p].next;
  }
  p = s.tail;
  if (s.heads[p].dirty) {
    writepagerun(p);
    if (!msgok()) return 0;
  }
  uint8_t old = s.heads[p].filecode;
  clearpage(p);
  if (old != 0) releasefilecode(old);
  if (!msgok()) return 0;
  makehead(p);
  zfilecode& f = s.files[filecode];
  if (block > f.highblock && iswritekind(f.kind)) {
    std::memset(s.pages[p], 0, kBlockSize);
  } else {
    usefilecode(filecode);
    zioslot* slot = msgok() ? currentioslot() : nullptr;
    if (msgok() && (slot == nullptr || slot->blockfile == nullptr)) setmsg("NICODE");
    if (msgok()) {
      char code[6];
      readblock(slot->blockfile, block, s.pages[p], code);
      if (codeset(code)) setmsg(code);
    }
  }
  if (!msgok()) {
    // The emptied page goes back to the end of the ring to be taken first.
    s.head = s.heads[p].next;
    s.tail = p;
    return 0;
  }
  ++f.usecount;
  if (block > f.highblock) f.highblock = block;
  zpagehead& h = s.heads[p];
  h.filecode = filecode;
  h.block = block;
  h.dirty = 0;
  return p;
}

void writepage(int16_t page) {
  zblockstore& s = st();
  zpagehead& h = s.heads[page];
  if (h.filecode == 0) {
    h.dirty = 0;
    return;
  }
  // The page stays dirty until its block is really on the file: a failed
  // write-back must not lose the change.
  usefilecode(h.filecode);
  if (!msgok()) return;
  zioslot* slot = currentioslot();
  if (slot == nullptr || slot->blockfile == nullptr) {
    setmsg("UIFACC");
    return;
  }
  char code[6];
  writeblock(slot->blockfile, h.block, s.pages[page], code);
  if (codeset(code)) {
    setmsg(code);
    return;
  }
  h.dirty = 0;
}

void writepagerun(int16_t page) {
  zblockstore& s = st();
  const zpagehead& h = s.heads[page];
  if (h.filecode == 0 || !h.dirty) {
    writepage(page);
    return;
  }
  // The dirty pages of the blocks that follow go out with it in one write:
  // a file written front to back leaves whole runs of them behind.
  int16_t run[kCachePages];
  const uint8_t* data[kCachePages];
  int n = 0;
  run[n] = page;
  data[n++] = s.pages[page];
  while (n < kCachePages) {
    int16_t next = 0;
    for (int16_t q = 1; q <= kCachePages && next == 0; ++q) {
      const zpagehead& o = s.heads[q];
      if (o.filecode == h.filecode && o.dirty && o.block == h.block + n) next = q;
    }
    if (next == 0) break;
    run[n] = next;
    data[n++] = s.pages[next];
  }
  // A long run ends where a 16 KB piece of the file ends, the pages after
  // it staying dirty for the next run: the system takes whole pieces of its
  // own pages at a time far faster than pieces that start or end inside one.
  constexpr int kPiece = 16;
  const int end = (h.block - 1 + n) / kPiece * kPiece;
  if (n > kPiece && end > h.block - 1) n = end - (h.block - 1);
  if (n == 1) {
    writepage(page);
    return;
  }
  usefilecode(h.filecode);
  if (!msgok()) return;
  zioslot* slot = currentioslot();
  if (slot == nullptr || slot->blockfile == nullptr) {
    setmsg("UIFACC");
    return;
  }
  char code[6];
  writeblocks(slot->blockfile, h.block, data, n, code);
  if (codeset(code)) {
    setmsg(code);
    return;
  }
  for (int i = 0; i < n; ++i) s.heads[run[i]].dirty = 0;
}

// ---------------------------------------------------------------- block files

void blockreadpath(const char* name, char* path) {
  copytext(path, name, kFileNameSize);
  if (!isbarefilename(name)) return;
  // Compiled libraries first, then workspaces and command files.
  static const int kinds[] = {1, 2, 0};
  for (int k : kinds) {
    char found[kFileNameSize];
    findtaggedfile(name, k, found);
    if (found[0] != '\0') {
      copytext(path, found, kFileNameSize);
      return;
    }
  }
}

void openblockfile(bool write, const zfileiofns_tag* callbacks, const char* name, zblockfile** out,
                   char* code) {
  blank(code);
  *out = nullptr;
  if (name == nullptr) name = "";
  int64_t handle = -1;
  char path[kFileNameSize];
  copytext(path, name, kFileNameSize);
  if (callbacks == nullptr) {
    if (iswebaddress(name)) {
      std::memcpy(code, write ? "UIFACC" : "UIFURL", 6);
      return;
    }
    int32_t h;
    if (!write) {
      blockreadpath(name, path);
      h = openfilehandle(path, 0);
    } else {
      h = openfilehandle(path, 770);
    }
    if (h < 0) {
      syserror(code, path);
      return;
    }
    handle = h;
  }
  auto* rec = new zblockfile{};
  copytext(rec->path, path, sizeof rec->path);
  rec->handle = handle;
  rec->callbacks = callbacks;
  if (!write && callbacks == nullptr) {
    auto* ra = static_cast<zreadahead*>(std::malloc(sizeof(zreadahead)));
    if (ra != nullptr) {
      ra->first = 0;
      ra->bytes = 0;
      ra->last = -1;
      ra->gen = writegen;
    }
    rec->extra = ra;
  }
  *out = rec;
}

void closeblockfile(zblockfile* file, bool keep) {
  if (file == nullptr) return;
  if (file->callbacks != nullptr) {
    // The front end closes its own file; it only gets it back at the start.
    if (file->callbacks->seek != nullptr) file->callbacks->seek(-1, -1, 0, 0);
  } else {
    // Only the file this record made is removed: a name that now stands for
    // something else is left alone.
    bool ours = true;
    if (!keep && file->handle >= 0) {
      struct stat a {}, b {};
      const std::string sys = qb::tosyspath(qb::resolvepath(file->path));
      ours = ::fstat(static_cast<int>(file->handle), &a) == 0 && ::lstat(sys.c_str(), &b) == 0 &&
             a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }
    if (file->handle >= 0) closedevicehandle(static_cast<int32_t>(file->handle));
    if (!keep && ours) removefile(file->path);
  }
  std::free(file->extra);
  delete file;
}

void readblock(zblockfile* file, int32_t block, uint8_t* buffer, char* code) {
  blank(code);
  int32_t pos = (block - 1) * kBlockSize;
  int n;
  if (file->callbacks != nullptr) {
    if (file->callbacks->seek == nullptr || file->callbacks->read == nullptr ||
        file->callbacks->seek(-1, -1, pos, 0) == -1) {
      std::memcpy(code, "UIFACC", 6);
      return;
    }
    n = file->callbacks->read(-1, -1, reinterpret_cast<char*>(buffer), kBlockSize);
  } else {
    if (readbuffered(file, block, buffer)) return;
    // Every block is read at its own place, so the handle's position is of
    // no use to any reader: one call instead of a seek and a read.
    errno = 0;
    n = readfileat(static_cast<int32_t>(file->handle), reinterpret_cast<char*>(buffer), kBlockSize, pos);
  }
  if (n < 0) {
    syserror(code, file->path);
  } else if (n < kBlockSize) {
    std::memcpy(code, "UIFEOF", 6);
  }
}

void (*gblockwritehook)(const char* path) = nullptr;

namespace {

// Blocks up to end written to a file flushed when complete: once a megabyte
// has gathered it starts going to disk (not waited for: the flush waits).
void notewritten(zblockfile* file, int64_t end) {
  if (file->writeback == 0) return;
  if (end > file->written) file->written = end;
  constexpr int64_t kRun = 1 << 20;
  if (file->written - file->writebackfrom < kRun) return;
  (void)::sync_file_range(static_cast<int>(file->handle), file->writebackfrom,
                          file->written - file->writebackfrom, SYNC_FILE_RANGE_WRITE);
  file->writebackfrom = file->written;
}

}  // namespace

void setfilewriteback(uint8_t filecode) {
  if (!validcode(filecode)) return;
  zblockstore& s = st();
  const zfilecode& f = s.files[filecode];
  if (f.slot < 1 || f.slot > kIoSlots) return;
  zblockfile* file = s.slots[f.slot].blockfile;
  if (file != nullptr && file->callbacks == nullptr && file->handle >= 0) file->writeback = 1;
}

void writeblock(zblockfile* file, int32_t block, const uint8_t* buffer, char* code) {
  blank(code);
  if (gblockwritehook != nullptr && file->callbacks == nullptr) gblockwritehook(file->path);
  int32_t pos = (block - 1) * kBlockSize;
  int n;
  const char* bytes = reinterpret_cast<const char*>(buffer);
  ++writegen;  // read-ahead buffers may hold what this changes
  errno = 0;
  if (file->callbacks != nullptr) {
    if (file->callbacks->seek == nullptr || file->callbacks->write == nullptr ||
        file->callbacks->seek(-1, -1, pos, 0) == -1) {
      std::memcpy(code, "UIFACC", 6);
      return;
    }
    n = file->callbacks->write(-1, -1, bytes, kBlockSize);
  } else {
    if (seekfilehandle(static_cast<int32_t>(file->handle), pos, 0) < 0) {
      syserror(code, file->path);
      return;
    }
    n = writefilehandle(static_cast<int32_t>(file->handle), bytes, kBlockSize);
  }
  if (n < kBlockSize) {
    if (errno == 0) errno = ENOSPC;
    syserror(code, file->path);
    return;
  }
  notewritten(file, static_cast<int64_t>(pos) + kBlockSize);
}

void writeblocks(zblockfile* file, int32_t first, const uint8_t* const* blocks, int count, char* code) {
  blank(code);
  if (file->callbacks != nullptr || file->handle < 0 || count <= 1) {
    for (int i = 0; i < count && !codeset(code); ++i) writeblock(file, first + i, blocks[i], code);
    return;
  }
  if (gblockwritehook != nullptr) gblockwritehook(file->path);
  ++writegen;  // read-ahead buffers may hold what this changes
  constexpr int kMaxRun = 64;
  struct iovec iov[kMaxRun];
  int done = 0;
  while (done < count) {
    const int n = count - done < kMaxRun ? count - done : kMaxRun;
    for (int i = 0; i < n; ++i) iov[i] = {const_cast<uint8_t*>(blocks[done + i]), static_cast<size_t>(kBlockSize)};
    off_t pos = static_cast<off_t>(first + done - 1) * kBlockSize;
    int at = 0;
    while (at < n) {
      errno = 0;
      ssize_t w = ::pwritev(static_cast<int>(file->handle), iov + at, n - at, pos);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        if (errno == 0) errno = ENOSPC;
        syserror(code, file->path);
        return;
      }
      pos += w;
      // Whole blocks written are passed; a block written in part goes again
      // from where it stopped.
      while (at < n && static_cast<size_t>(w) >= iov[at].iov_len) {
        w -= static_cast<ssize_t>(iov[at].iov_len);
        ++at;
      }
      if (at < n && w > 0) {
        iov[at].iov_base = static_cast<uint8_t*>(iov[at].iov_base) + w;
        iov[at].iov_len -= static_cast<size_t>(w);
      }
    }
    done += n;
  }
  notewritten(file, static_cast<int64_t>(first + count - 1) * kBlockSize);
}

// ---------------------------------------------------------------- record lengths

int icodelength(uint8_t c, uint8_t next) {
  if (c <= 129) return 1;
  if (c <= 134) return 2;
  if (c <= 149) return 3;
  if (c <= 160) return 5;
  if (c == 161) return 7;
  if (c <= 174) return next + 2;
  if (c <= 220) return next > 128 ? next + 2 - 128 : next + 2;
  if (c <= 225) return 2;
  return 0;
}

int wsrecordlength(uint8_t c, uint8_t next) {
  if (c <= 207 || c == 245) return 0;
  switch (c) {
    case 208: case 209: case 217: case 235: case 236: return 3;
    case 211: case 225: case 237: case 238: case 239: case 240: case 241: return 5;
    case 212: case 226: case 248: case 249: case 250: return 17;
    case 213: case 221: case 222: case 223: case 224: case 254: case 255: return next;
    case 218: return 78;
    case 219: return 34;
    case 228: return 21;
    case 230: return 1;
    case 242: case 243: case 244: return 9;
    case 246: return 13;
    case 247: return 73;
    case 251: case 252: return 25;
    case 253: return 26;
    default: return 2;
  }
}

int recordlength(bool ws, int16_t page, int offset) {
  if (page < 1 || page > kPageCount || offset < 1 || offset > kBlockSize) return 0;
  const uint8_t* d = st().pages[page];
  uint8_t c = d[offset - 1];
  uint8_t next = offset < kBlockSize ? d[offset] : 0;
  return ws ? wsrecordlength(c, next) : icodelength(c, next);
}

// ---------------------------------------------------------------- sequential records

void beginrecords(uint8_t filecode, int16_t size, int32_t position) {
  zrecordreader& r = st().reader;
  r = zrecordreader{};
  r.filecode = filecode;
  r.size = size;
  r.words = static_cast<int16_t>(size / 4);
  r.block = position / kBlockSize;
  r.offset = static_cast<int16_t>(position % kBlockSize);
  r.page = 0;
  r.position = position;
}

void nextrecord() {
  zrecordreader& r = st().reader;
  if (r.size < 1 || r.size > kBlockSize) {
    setmsg("UIDVAL");
    return;
  }
  if (r.page != 0) {
    r.offset = static_cast<int16_t>(r.offset + r.size);
    if (r.offset + r.size > kBlockSize) {
      r.offset = 0;
      ++r.block;
    }
  }
  // Fetched every time: the page may have been reused since the last record.
  int16_t p = getblock(r.filecode, r.block);
  if (!msgok()) return;
  r.page = p;
  decoderecord();
}

void skiprecords(int32_t n) {
  zrecordreader& r = st().reader;
  if (r.size < 1 || r.size > kBlockSize || n < 1) {
    setmsg("UIDVAL");
    return;
  }
  int32_t per = kBlockSize / r.size;
  int32_t left = (kBlockSize - r.offset) / r.size;
  if (n <= left) {
    r.offset = static_cast<int16_t>(r.offset + (n - 1) * r.size);
  } else {
    int32_t rest = n - left - 1;
    r.offset = static_cast<int16_t>(r.size * (rest % per));
    r.block += rest / per + 1;
  }
  int16_t p = getblock(r.filecode, r.block);
  if (!msgok()) return;
  r.page = p;
  decoderecord();
}

// ---------------------------------------------------------------- page fields

int16_t getpage16(int16_t page, int offset) {
  const uint8_t* d = st().pages[page] + offset - 1;
  return static_cast<int16_t>((d[0] << 8) | d[1]);
}

int32_t getpage32(int16_t page, int offset) {
  const uint8_t* d = st().pages[page] + offset - 1;
  return static_cast<int32_t>((static_cast<uint32_t>(d[0]) << 24) | (static_cast<uint32_t>(d[1]) << 16) |
                              (static_cast<uint32_t>(d[2]) << 8) | d[3]);
}

void putpage16(int16_t page, int offset, int16_t value) {
  uint8_t* d = st().pages[page] + offset - 1;
  auto v = static_cast<uint16_t>(value);
  d[0] = static_cast<uint8_t>(v >> 8);
  d[1] = static_cast<uint8_t>(v);
}

void putpage32(int16_t page, int offset, int32_t value) {
  uint8_t* d = st().pages[page] + offset - 1;
  auto v = static_cast<uint32_t>(value);
  d[0] = static_cast<uint8_t>(v >> 24);
  d[1] = static_cast<uint8_t>(v >> 16);
  d[2] = static_cast<uint8_t>(v >> 8);
  d[3] = static_cast<uint8_t>(v);
}
