// The library search list and the directories of library files.
#include "core/model/searchlist.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "core/lang/blockstore.h"
#include "core/lang/icode.h"
#include "core/lang/keygetters.h"
#include "core/lang/vocabids.h"
#include "core/lang/message.h"
#include "core/model/work.h"
#include "korvid/channels.h"
#include "korvid/settings.h"

namespace {

// Indexed by file code and filled on demand by loadlibrarydirectory. This table owns the block
// chains; entry 0 stays empty because loading refuses code 0.
zlibdirblock* gdirs[kFileCodes + 1] = {};

// Cuts the text to size - 1 characters and ends it with a zero byte. The size must be at least 1,
// and the two buffers must not overlap.
void copyname(char* out, const char* in, size_t size) {
  size_t n = std::strlen(in);
  if (n > size - 1) n = size - 1;
  std::memcpy(out, in, n);
  out[n] = '\0';
}

// Path and kind must both match, so one folder may stand in the list under several kinds. Paths
// compare without regard to case.
zsearchentry* findentry(zsearchentry* list, const char* path, int32_t kind) {
  for (zsearchentry* e = list; e != nullptr; e = e->next) {
    if (e->kind == kind && strcasecmp(e->path, path) == 0) return e;
  }
  return nullptr;
}

// The directory goes only with the last use of its file code, and the count has to be read before
// releasefilecode changes it. A directory left behind would answer for the next file given the
// same code, since loadlibrarydirectory returns at once when it finds one.
void releaseentry(zsearchentry* e) {
  if (e->kind == kSearchLibrary && e->filecode != 0) {
    uint8_t fc = static_cast<uint8_t>(e->filecode);
    zfilecode* f = filecodeentry(fc);
    if (f != nullptr && f->usecount <= 1) freelibrarydirectory(fc);
    releasefilecode(fc);
  }
  delete e;
}

// Codes run from 0 to 38: space 0, then "_" and ".", digits 3 to 12, letters 13 to 38. Both cases
// of a letter share a code, which makes library lookups ignore case. Any other character sets bad
// and counts as a space.
int base40(char c, bool* bad) {
  if (c == ' ') return 0;
  if (c == '_') return 1;
  if (c == '.') return 2;
  if (c >= '0' && c <= '9') return 3 + (c - '0');
  if (c >= 'A' && c <= 'Z') return 13 + (c - 'A');
  if (c >= 'a' && c <= 'z') return 13 + (c - 'a');
  *bad = true;
  return 0;
}

// The name after its folder part (up to the last "]", "/", "\\" or ":").
const char* leafname(const char* name) {
  // The result points into name, so it lives no longer than name does. "lib/sub:part" gives
  // "part", and a name ending in a separator gives an empty string.
  const char* leaf = name;
  for (const char* c = name; *c != '\0'; ++c) {
    if (std::strchr("]/\\:", *c) != nullptr) leaf = c + 1;
  }
  return leaf;
}

// Compares word by word with the first word weighing most, which equals comparing the packed names
// character by character. Two keys are equal when neither is less than the other.
bool keyless(const zlibkey& a, const zlibkey& b) {
  for (int k = 0; k < 4; ++k) {
    if (a.w[k] != b.w[k]) return a.w[k] < b.w[k];
  }
  return false;
}

}  // namespace

bool ifindinsearchlist_impl(const char* path, int32_t kind) {
  clearmsg();
  return findentry(getsearchlist(), path, kind) != nullptr;
}

// A path already listed under this kind counts as success and keeps its place, even with infront
// set. The list is stored again after adding because its head may have changed.
int iaddsearch_impl(const char* path, const char* filepart, int32_t kind, bool infront) {
  zsearchentry* list = getsearchlist();
  if (findentry(list, path, kind) != nullptr) return 1;
  addsearchentry(path, filepart, kind, &list, infront);
  setsearchlist(list);
  return msgok() ? 1 : 0;
}

int iremovesearch_impl(const char* path, int32_t kind) {
  zsearchentry* list = getsearchlist();
  if (findentry(list, path, kind) == nullptr) return 0;
  removesearchentry(path, kind, &list);
  setsearchlist(list);
  return 1;
}

// Each copied library entry takes a use of its own on the file code, so that the copy and the
// original can be released independently and in either order.
void icopysearch_impl(const zsearchentry* list, zsearchentry** out) {
  zsearchentry* head = nullptr;
  zsearchentry** tail = &head;
  for (const zsearchentry* e = list; e != nullptr; e = e->next) {
    zsearchentry* c = newsearchentryrecord();
    *c = *e;
    // The record copy also took over the link into the source list; it is cut here so that the
    // last copy ends the new list.
    c->next = nullptr;
    if (c->kind == kSearchLibrary && c->filecode != 0) {
      zfilecode* f = filecodeentry(static_cast<uint8_t>(c->filecode));
      if (f != nullptr) ++f->usecount;
    }
    *tail = c;
    tail = &c->next;
  }
  *out = head;
}

void iclearsearch_impl(zsearchentry** list) {
  zsearchentry* e = *list;
  while (e != nullptr) {
    zsearchentry* next = e->next;
    releaseentry(e);
    e = next;
  }
  *list = nullptr;
}

// The buffer must hold 520 characters: the folder part stays at the front and the name goes to
// offset 260. "lib/parts" leaves "lib/" and "parts". The name is copied out before the folder is
// ended, because that zero byte overwrites its first character. The result is true only for a name
// without a folder while a search list exists.
bool splitlibrarypath(char* buffer) {
  char* name = buffer + 260;
  int cut = -1;
  for (int i = 0; i < 260 && buffer[i] != '\0'; ++i) {
    if (std::strchr("/:\\]", buffer[i]) != nullptr) cut = i;
  }
  copyname(name, buffer + cut + 1, 260);
  buffer[cut + 1] = '\0';
  return cut < 0 && getsearchlist() != nullptr;
}

// Builds the entry completely before linking it, so a failure leaves the list as it was. Success
// is judged by the pending message, which means a message set before the call also makes it fail.
void addsearchentry(const char* path, const char* filepart, int32_t kind, zsearchentry** list, bool infront) {
  zsearchentry* e = newsearchentryrecord();
  copyname(e->path, path, sizeof e->path);
  copyname(e->filepart, filepart != nullptr ? filepart : "", sizeof e->filepart);
  e->kind = kind;
  e->filecode = 0;
  if (kind == kSearchLibrary) {
    char buf[520] = {};
    copyname(buf, path, 260);
    bool bare = splitlibrarypath(buf);
    // A library that is already open shares its file code, and the new entry adds its own use to
    // it. Only when neither way of reading has it open is the file looked for.
    uint8_t fc = findfilecode(path, kWsFileRead);
    if (fc == 0) fc = findfilecode(path, kCmdFileRead);
    if (fc != 0) {
      ++filecodeentry(fc)->usecount;
      e->filecode = fc;
      loadlibrarydirectory(fc);
    } else {
      zsearchentry* saved = getsearchlist();
      // A bare name tries the compiled-code folders in list order. Otherwise f is none and the
      // body runs once, leaving through the break at its end.
      for (zsearchentry* f = bare ? saved : nullptr;; f = f != nullptr ? f->next : nullptr) {
        const char* folder;
        if (bare) {
          if (f == nullptr) break;
          if (f->kind != kSearchIcode) continue;
          folder = f->path;
        } else {
          folder = buf;
        }
        // Set before each try, so that the message is already in place when the file does not
        // exist; finding the file clears it.
        setmsgfilename(path);
        setmsg("UFANEX");
        char full[260];
        makefilepath(folder, buf + 260, full);
        if (!bare) copyname(full, path, sizeof full);
        if (testfileexists(full)) {
          clearmsg();
          uint8_t code = getfilecode(kFileBlockRead, kCmdFileRead, full, "");
          if (code != 0) {
            // The entry keeps the path that was really opened, so later searches for this entry
            // compare against that path and not the bare name.
            copyname(e->path, full, sizeof e->path);
            e->filecode = code;
            loadlibrarydirectory(code);
            break;
          }
        }
        if (!bare) break;
      }
      setsearchlist(saved);
    }
  }
  if (!msgok()) {
    // Gives back the file code along with the record, if one was obtained.
    releaseentry(e);
    return;
  }
  if (infront || *list == nullptr) {
    e->next = *list;
    *list = e;
  } else {
    zsearchentry* t = *list;
    while (t->next != nullptr) t = t->next;
    t->next = e;
  }
}

void removesearchentry(const char* path, int32_t kind, zsearchentry** list) {
  // Walks the links rather than the entries, so removing the head needs no case of its own. Only
  // the first match is removed.
  for (zsearchentry** at = list; *at != nullptr; at = &(*at)->next) {
    if ((*at)->kind == kind && strcasecmp((*at)->path, path) == 0) {
      zsearchentry* e = *at;
      *at = e->next;
      releaseentry(e);
      break;
    }
  }
  clearmsg();
}

// Neighbouring entries with the same path share one group of kind letters. Entries "lib/" of kind
// 3, "lib/" of kind 1 and an empty path of kind 2 give "lib/,LI;=,W". The caller must provide room
// for the whole text from start on; end receives the index of the closing zero byte.
void searchlisttext(int start, char* buffer, int* end) {
  int at = start;
  const char* prev = nullptr;
  static const char letters[] = "TIWL";
  for (const zsearchentry* e = getsearchlist(); e != nullptr; e = e->next) {
    if (prev == nullptr || std::strcmp(prev, e->path) != 0) {
      if (prev != nullptr) buffer[at++] = ';';
      if (e->path[0] == '\0' || static_cast<unsigned char>(e->path[0]) <= ' ') {
        buffer[at++] = '=';
      } else {
        size_t n = std::strlen(e->path);
        std::memcpy(buffer + at, e->path, n);
        at += static_cast<int>(n);
      }
      buffer[at++] = ',';
      prev = e->path;
    }
    buffer[at++] = e->kind >= 0 && e->kind <= 3 ? letters[e->kind] : '?';
  }
  buffer[at] = '\0';
  *end = at;
}

// Positions count from 1 and last is included. "A1" packs to 13 * 40 + 4 = 524. Five characters
// reach at most 40^5 - 1 = 102399999, which fits the result; six would not. A character outside
// the set leaves a message, but a value is still returned.
int32_t packnamechars(int first, int last, const char* text) {
  int32_t v = 0;
  bool bad = false;
  for (int i = first; i <= last; ++i) v = v * 40 + base40(text[i - 1], &bad);
  if (bad) setmsg("UFANAM");
  return v;
}

// Only the first 19 characters count, so names that differ later share a key. Padding with spaces,
// code 0, puts a short name before longer ones that begin with it.
void packfilename(const char* name, zlibkey* key) {
  char field[20];
  std::memset(field, ' ', 19);
  field[19] = '\0';
  for (int i = 0; i < 19 && name[i] != '\0'; ++i) field[i] = name[i];
  key->w[0] = packnamechars(1, 5, field);
  key->w[1] = packnamechars(6, 10, field);
  key->w[2] = packnamechars(11, 15, field);
  key->w[3] = packnamechars(16, 19, field);
}

// Sorts across the whole block chain in place by exchanging entries a shrinking gap apart. Keys
// and positions move together, as the index is all that ties them. Entries with equal keys may end
// up in any order.
void sortlibrarydirectory(zlibdirblock* dir) {
  int n = 0;
  for (zlibdirblock* b = dir; b != nullptr; b = b->next) n += b->count;
  if (n < 2) return;
  // Finds entry i by walking the chain from its start; i must lie below n, or the walk runs off
  // the last block.
  auto at = [dir](int i, zlibkey** key, int32_t** pos) {
    zlibdirblock* b = dir;
    while (i >= b->count) {
      i -= b->count;
      b = b->next;
    }
    *key = &b->keys[i];
    *pos = &b->positions[i];
  };
  int g0 = 1, g1 = 1;  // g1 the largest Fibonacci number not above n, g0 its predecessor
  while (g0 + g1 <= n) {
    int t = g0 + g1;
    g0 = g1;
    g1 = t;
  }
  for (;;) {
    bool swapped = false;
    for (int i = 0; i + g1 < n; ++i) {
      zlibkey *ka, *kb;
      int32_t *pa, *pb;
      at(i, &ka, &pa);
      at(i + g1, &kb, &pb);
      if (keyless(*kb, *ka)) {
        std::swap(*ka, *kb);
        std::swap(*pa, *pb);
        swapped = true;
      }
    }
    // For n = 10 the gaps are 8, 5, 3, 2 and 1. Gap 1 is then repeated until a pass exchanges
    // nothing, and that last pass is what proves the order.
    if (g1 > 1) {
      int prev = g1 - g0;
      g1 = g0;
      g0 = prev > 0 ? prev : 1;
    } else if (!swapped) {
      break;
    }
  }
}

zlibdirblock* librarydirectory(uint8_t library) {
  return library <= kFileCodes ? gdirs[library] : nullptr;
}

// Clearing the slot lets a later load read the directory again.
void freelibrarydirectory(uint8_t library) {
  if (library > kFileCodes) return;
  zlibdirblock* b = gdirs[library];
  while (b != nullptr) {
    zlibdirblock* next = b->next;
    delete b;
    b = next;
  }
  gdirs[library] = nullptr;
}

// Does nothing when the directory is already there, so callers may ask before every lookup.
// Failures are reported through the message.
void loadlibrarydirectory(uint8_t library) {
  if (library == 0 || library > kFileCodes || gdirs[library] != nullptr) return;
  int32_t start = 0, end = 0;
  readicode(library, kTocPosition, 6, &start, &end);
  if (msgis("ATABLE")) {
    clearmsg();
    setmsg("NICODE");
    return;
  }
  if (!msgok()) return;
  zlibdirblock* head = new zlibdirblock();
  zlibdirblock* cur = head;
  int32_t pos = start;
  while (pos < end && msgok()) {
    int16_t p = getblock(library, pos / kBlockSize);
    if (p == 0) break;
    const uint8_t* b = pagedata(p);
    int off = pos % kBlockSize;
    char name[128];
    int n = 0;
    while (off < kBlockSize && b[off] != 0 && n < 127) name[n++] = static_cast<char>(b[off++]);
    name[n] = '\0';
    // An entry must lie whole within one block: name, zero byte and 32-bit position take n + 5
    // bytes. An entry that would run over the end, or an empty name, stops the reading.
    if (off + 5 > kBlockSize || n == 0) break;
    int32_t value = getpage32(p, off + 2);
    off += 5;
    if (cur->count == kLibDirKeys) {
      cur->next = new zlibdirblock();
      cur = cur->next;
    }
    // Entries are found by their file name alone, as findinlibrary looks.
    packfilename(leafname(name), &cur->keys[cur->count]);
    cur->positions[cur->count++] = value;
    pos += 5 + n;
    if (off >= kBlockSize || b[off] == 0) pos = (pos / kBlockSize + 1) * kBlockSize;
  }
  // findinlibrary depends on this order, both for skipping blocks by their last key and for
  // halving within a block.
  sortlibrarydirectory(head);
  gdirs[library] = head;
}

// The outcome is told by the message, and one still pending from before stops the lookup, so
// callers clear it first. The position is 0 unless the entry is found.
void findinlibrary(uint8_t library, const char* name, int32_t* position) {
  *position = 0;
  const char* leaf = leafname(name);
  loadlibrarydirectory(library);
  if (!msgok()) return;
  zlibkey key;
  packfilename(leaf, &key);
  // Passes over blocks whose last, and so largest, key is below the one wanted; the entry can then
  // only be in the block reached.
  zlibdirblock* b = gdirs[library];
  while (b != nullptr && b->next != nullptr && b->count > 0 && keyless(b->keys[b->count - 1], key)) b = b->next;
  if (b != nullptr) {
    // Halving from entry 16 (1-based) reaches every entry of a block of 31;
    // a place past the block's count stands above every key, so the search
    // goes down from there.
    int i = 16;
    // The closing 0 moves nothing; it gives the place reached by step 1 its own comparison.
    for (int step : {8, 4, 2, 1, 0}) {
      const bool past = i > b->count;
      if (!past && !keyless(key, b->keys[i - 1]) && !keyless(b->keys[i - 1], key)) {
        *position = b->positions[i - 1];
        return;
      }
      if (step == 0) break;
      // Entry 31 is reached through 16, 24, 28 and 30, entry 1 through 16, 8, 4 and 2, so i stays
      // within 1 to 31. Testing past first keeps keys beyond the count from being read.
      i += !past && keyless(b->keys[i - 1], key) ? step : -step;
    }
  }
  setmsgfilename(name);
  setmsg("UFANEX");
}

// Takes the first entry in file order, straight from the file and not from the sorted directory.
// The name buffer needs 128 characters. An empty table leaves the name empty and the position 0.
void readfirstlibraryentry(uint8_t library, char* name, int32_t* position) {
  name[0] = '\0';
  *position = 0;
  int32_t start = 0, end = 0;
  readicode(library, kTocPosition, 6, &start, &end);
  if (!msgok() || start >= end) return;
  int16_t p = getblock(library, start / kBlockSize);
  if (p == 0) return;
  const uint8_t* b = pagedata(p);
  int off = start % kBlockSize;
  int n = 0;
  while (off < kBlockSize && b[off] != 0 && n < 127) name[n++] = static_cast<char>(b[off++]);
  name[n] = '\0';
  if (off + 5 <= kBlockSize) *position = getpage32(p, off + 2);
}

namespace {

// A file of a compiled-code folder that is shorter than one block holds no
// compiled code (its first block cannot be read whole), and whoever runs
// it runs it as the text command file it is. Such a file, a plain
// one that the block look would open and that nothing holds open as
// compiled code already (whose blocks may be kept), is opened as text at
// once for a caller that runs it, as that look would leave it, without the
// look; its file code, or
// 0 (nothing done) for any other file and when the text does not open.
uint8_t shortplainfile(const char* full) {
  if (findfilecode(full, kWsFileRead) != 0) return 0;
  struct stat named {};
  if (!plainfilestatus(full, &named) || named.st_size >= kBlockSize) return 0;
  if (isbarefilename(full)) {
    // A bare name is looked for through the search list: the compiled-code
    // folders first, of which the current folder (".\" before a relative
    // name names the same file) usually comes first.
    const zsearchentry* first = getsearchlist();
    while (first != nullptr && first->kind != kSearchIcode) first = first->next;
    // The added 2 is the length of the ".\" prefix, which must still fit a file name.
    const bool here = first != nullptr && std::strcmp(first->path, ".\\") == 0 &&
                      std::strlen(full) + 2 < static_cast<size_t>(kFileNameSize);
    if (!here) {
      char path[kFileNameSize];
      blockreadpath(full, path);
      struct stat opened {};
      // Comparing device and inode shows whether the block look would arrive at this very file. If
      // it would open another file of the same name, the shortcut does not apply.
      if (!plainfilestatus(path, &opened) || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
        return 0;
    }
  }
  const uint8_t fc = getfilecode(kFileText, kCmdFileRead, full, "");
  if (fc == 0 || !msgok()) {
    // The message is dropped so that the caller can go on to the block look as if nothing had been
    // tried.
    clearmsg();
    return 0;
  }
  return fc;
}

}  // namespace

// Tries the preferred library first, then the list in order; a name with a folder skips the list
// and is opened directly. Success gives a non-zero file code holding a use for the caller, failure
// gives 0 with UFANEX pending. The name buffer must hold 260 characters, because opening a block
// file can replace the name with that of its first entry.
void openinsearchlist(uint8_t preferred, char* name, uint8_t* filecode, int32_t* position, bool runs) {
  *position = 0;
  *filecode = 0;
  setmsgfilename(name);
  setmsg("UFANEX");
  zsearchentry* saved = getsearchlist();
  zfilecode* pf = filecodeentry(preferred);
  if (pf != nullptr && pf->type == kFileBlockRead) {
    clearmsg();
    findinlibrary(preferred, name, position);
    if (msgok()) {
      // The caller receives a use of its own, to be released like that of a newly opened file.
      ++pf->usecount;
      *filecode = preferred;
      return;
    }
    setmsg("UFANEX");
  }
  const bool bare = isbarefilename(name);
  zsearchentry* e = bare ? saved : nullptr;
  for (;;) {
    // When such entries end the list, e becomes none while bare is still set; the pass then tries
    // no file and leaves at the check below.
    if (e != nullptr && e->kind == kSearchSkip) {
      e = e->next;
      continue;
    }
    if (e != nullptr && e->kind == kSearchLibrary) {
      clearmsg();
      findinlibrary(static_cast<uint8_t>(e->filecode), name, position);
      if (msgok()) {
        ++filecodeentry(static_cast<uint8_t>(e->filecode))->usecount;
        *filecode = static_cast<uint8_t>(e->filecode);
        break;
      }
      clearmsg();
      setmsg("UFANEX");
    } else if (e != nullptr || !bare) {
      char full[260];
      if (e != nullptr) makefilepath(e->path, name, full);
      else copyname(full, name, sizeof full);
      if (testfileexists(full)) {
        clearmsg();
        if (runs && e != nullptr && e->kind == kSearchIcode) {
          const uint8_t text = shortplainfile(full);
          if (text != 0) {
            *filecode = text;
            break;
          }
        }
        int32_t kind = e != nullptr && e->kind == kSearchIcode ? kWsFileRead : kCmdFileRead;
        // A compiled-code folder opens its files as blocks, a plain-file
        // folder as text, a name with a folder of its own as either.
        const int32_t type = e == nullptr ? kFileNotOpen : e->kind == kSearchIcode ? kFileBlockRead : kFileText;
        uint8_t fc = getfilecode(type, kind, full, "");
        if (fc != 0) {
          *filecode = fc;
          if (filecodeentry(fc)->type == kFileBlockRead) {
            char first[128];
            readfirstlibraryentry(fc, first, position);
            if (msgok() && first[0] != '\0') copyname(name, first, 260);
            // Trouble reading the first entry does not undo the opening: the file code stands and
            // the name stays as given.
            clearmsg();
          }
          break;
        }
        // A file that exists but does not open is no reason to stop; the message is set back and
        // the next entry gets its turn.
        clearmsg();
        setmsg("UFANEX");
      }
    }
    if (e == nullptr) break;
    e = e->next;
    if (e == nullptr) break;
  }
  setsearchlist(saved);
}

void openlibraryentry(const char* entryname, uint8_t* filecode, int32_t* position) {
  *filecode = 0;
  *position = 0;
  char library[260] = {};
  getkeypath(KEY_FILE, library);
  if (!msgok()) return;
  if (library[0] == '\0') {
    setmsg("UIDMIS");
    return;
  }
  // A bare library name is looked for in the compiled-code folders.
  char found[260] = {};
  if (isbarefilename(library)) {
    // The first folder holding the file wins, since a filled found ends the loop.
    for (const zsearchentry* e = getsearchlist(); e != nullptr && found[0] == '\0'; e = e->next) {
      if (e->kind != kSearchIcode) continue;
      char full[260];
      makefilepath(e->path, library, full);
      if (testfileexists(full)) copyname(found, full, sizeof found);
    }
  }
  // Without a hit the name is tried exactly as given, which also covers names with a folder of
  // their own.
  if (found[0] == '\0') copyname(found, library, sizeof found);
  setmsgfilename(library);
  if (!testfileexists(found)) {
    setmsg("UFANEX");
    return;
  }
  const uint8_t fc = getfilecode(kFileBlockRead, kCmdFileRead, found, "");
  if (fc == 0) return;
  findinlibrary(fc, entryname, position);
  if (!msgok()) {
    // The lookup's message code is kept across the clearing and the release, so that the caller
    // still learns why the entry was not opened. The six characters are copied without a zero
    // byte.
    char keep[6];
    std::memcpy(keep, gwork->messagecode, 6);
    clearmsg();
    releasefilecode(fc);
    std::memcpy(gwork->messagecode, keep, 6);
    *position = 0;
    return;
  }
  *filecode = fc;
}
