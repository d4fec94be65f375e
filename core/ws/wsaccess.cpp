// Opening, positioning, writing and closing workspace files.
#include "core/ws/wsaccess.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "core/fold/foldscene.h"
#include "core/lang/blockstore.h"
#include "core/lang/icode.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/searchlist.h"
#include "core/model/work.h"
#include "core/ws/ws3d.h"
#include "korvid/channels.h"
#include "korvid/settings.h"
#include "platform/base/paths.h"

// Opens, positions, reads, writes and closes workspace files, in which tables of contents map
// numeric keys to the start and end positions of areas. For reading, openwsfile obtains a file
// code and checks the header, then openwsdesign finds the areas of one design and moves the shared
// gwscursor to its records; the seek functions move that cursor elsewhere. For writing,
// createwsfile writes the header and reserves a table of contents, whose entries are filled in
// once the areas have been written at the position kept in gwork. Failures travel through the
// message code in gwork, so steps test msgok before going on. closewsfile ends both uses and keeps
// an error that was already set.
zwshooks gwshooks{};
uint8_t gwsfilecode = 0;

namespace {

// One released state kept for the next open or create. It is owned here until takestate hands it
// out.
zwsstate* gspare = nullptr;
// The state of the file now being written. It serves calls that bring no embed state of their own,
// and closing that file or failing to create it clears it.
zwsstate* gwriter = nullptr;
int32_t glistend = 0;          // end of the text-list area being read

// The caller becomes the owner. A reused state is assigned a fresh value, so nothing of the
// previous file is left in it.
zwsstate* takestate() {
  zwsstate* s = gspare;
  gspare = nullptr;
  if (s == nullptr) s = new zwsstate();
  else *s = zwsstate{};
  return s;
}

// Takes ownership back. At most one state is kept, so a different spare is deleted first; the
// pointer test keeps a state from being deleted when it is already the spare.
void sparestate(zwsstate* s) {
  if (s == nullptr) return;
  if (gspare != nullptr && gspare != s) delete gspare;
  gspare = s;
}

// A name that is too long is cut to size - 1 characters, so the result is zero-terminated in every
// case; size must be at least 1.
void copyname(char* out, const char* in, size_t size) {
  size_t n = std::strlen(in);
  if (n > size - 1) n = size - 1;
  std::memcpy(out, in, n);
  out[n] = '\0';
}

// A byte of a file at a position (0 with the message code on failure).
int filebyte(uint8_t fc, int32_t pos) {
  // A zero may also be real data, so a caller that must tell the two apart tests msgok after the
  // call.
  int16_t p = getblock(fc, pos / kBlockSize);
  if (p == 0) return 0;
  return pagedata(p)[pos % kBlockSize];
}

// A missing key gives an empty area and false. When the key is optional its "ATABLE" message is
// cleared, but other messages stay, so the caller's msgok test still catches a failed read. An
// area that ends before it starts is reported as damage even for an optional key.
bool readarea(zwsstate* s, int32_t toc, int16_t key, zwsarea* area, bool required) {
  area->start = area->end = 0;
  if (findwstockey(s->filecode, toc, key, &area->start, &area->end)) {
    if (area->end < area->start) {
      setmsg("UIFWSP");
      return false;
    }
    return true;
  }
  if (msgis("ATABLE") && !required) clearmsg();
  return false;
}

// The start position given by a section-table entry (bytes 27-30).
int32_t sectionentrystart(uint8_t fc, int32_t pos) {
  int16_t p = getblock(fc, pos / kBlockSize);
  if (p == 0) return 0;
  int off = pos % kBlockSize;
  // Entries lie whole within a block, so a position whose entry would cross the block's end is
  // answered with 0 instead of reading past the page.
  if (off + kWsSectionEntry > kBlockSize) return 0;
  return wsget32(pagedata(p) + off + 27);
}

// Entries of a fixed-size stream never straddle a block.
int32_t nextentrypos(int32_t pos, int size) {
  pos += size;
  // If blocks had 100 bytes and entries 30, the entry after position 60 would begin at 90 and end
  // at 120, so the result is 100, the start of the next block. Writer and reader must agree on
  // this rule.
  if (pos % kBlockSize + size > kBlockSize) pos = (pos / kBlockSize + 1) * kBlockSize;
  return pos;
}

// Finds the areas of the sought embedded design, or of the main design when none is sought, and
// reads the first record. Returns 1 when done and 0 on failure. With keeppass set the reset hook
// is not called, which seekwssection needs after its own skipto hook has run.
int opendesign(zwsstate* s, zwsdirectory* dir, bool keeppass) {
  s->rec = zwsrecord{};
  s->carry251[0] = s->carry251[1] = 0.0f;
  s->inwindow = 0;
  if (!keeppass && gwshooks.reset != nullptr) gwshooks.reset(s);
  // A state that writes has no areas to look up, so clearing the fields above is all it needs.
  if (s->writer) return 1;
  const uint8_t fc = s->filecode;
  int32_t dstart = 0, dend = 0;
  // The directory area serves twice: its content lists the designs, and its end is the position of
  // the main design's table of contents.
  if (!findwstockey(fc, kTocPosition, kWsKeyDirectory, &dstart, &dend)) return 0;
  int32_t toc;
  bool mainone = true;
  if (dir != nullptr && dir->sought[0] != '\0') {
    // The entries are searched as they stand, so dir must have been filled by an earlier open of
    // the main design.
    toc = findwsdirentry(dir);
    if (toc == 0) return 0;
    mainone = false;
  } else {
    if (dir != nullptr) readwsdirectory(fc, dstart, dend, dir);
    if (!msgok()) return 0;
    toc = dend;
  }
  s->tocpos = toc;
  if (!readarea(s, toc, kWsKeyRecords, &s->records, true)) return 0;
  if (!readarea(s, toc, kWsKeySections, &s->sections, true)) return 0;
  s->namelist = 1;
  s->includeslong = 1;
  if (!readarea(s, toc, kWsKeyNameList, &s->includes, false)) {
    // A message still set here is a real failure and not just an absent key, so it must not be
    // hidden by trying the older key.
    if (!msgok()) return 0;
    if (mainone) s->namelist = 0;
    s->includeslong = 0;
    if (!readarea(s, toc, kWsKeyIncludes, &s->includes, true)) return 0;
  }
  readarea(s, toc, kWsKeyImages, &s->images, false);
  readarea(s, toc, kWsKeyLog, &s->log, false);
  readarea(s, toc, kWsKeyStdList, &s->stdlist, false);
  readarea(s, toc, kWsKeyBridges1, &s->bridges1, false);
  readarea(s, toc, kWsKeyBridges2, &s->bridges2, false);
  readarea(s, toc, kWsKeyEmbedded, &s->embedded, false);
  if (!msgok()) return 0;
  s->level3d = 0;
  // The newest layout is tried first and the first key found decides the level: index 0 gives
  // level 4, and a file with only the third key gives 4 - 2 = 2. Without any of them level3d stays
  // 0.
  static const int16_t keys3d[4] = {kWsKey3d4, kWsKey3d3, kWsKey3d2, kWsKey3d1};
  for (int k = 0; k < 4 && s->level3d == 0; ++k) {
    if (readarea(s, toc, keys3d[k], &s->data3d, false)) s->level3d = static_cast<int16_t>(4 - k);
  }
  readarea(s, toc, kWsKeyAnim, &s->anim, false);
  readarea(s, toc, kWsKeyTaggedExt, &s->tagged, false);
  // The older key is used when the extended one is absent or its area is empty.
  if (s->tagged.start == s->tagged.end) readarea(s, toc, kWsKeyTagged, &s->tagged, false);
  if (!msgok()) return 0;
  // The cursor must stand at the first record before readwsrecord is called below; without a
  // record position it goes to the start of block 1.
  if (!setwscursor(fc, s->records.start > 0 ? s->records.start : kBlockSize)) return 0;
  // The next section entry and the record position where that section begins are held ahead of the
  // reading.
  s->nextentrypos = s->sections.start;
  s->firstsection = 0;
  if (s->sections.end > s->sections.start) {
    s->firstsection = sectionentrystart(fc, s->sections.start);
    if (!msgok()) return 0;
  }
  s->nextentrystart = s->firstsection;
  // A design without records is valid and still gives 1.
  if (s->records.end > s->records.start) readwsrecord(s);
  return msgok() ? 1 : 0;
}

// ---- writer helpers

zwsstate* writerof(zwsembedsave* embed) {
  // The state of a save with embedded designs goes before the global one. The result can be null,
  // which settocvalue answers with "ATABLE".
  if (embed != nullptr && embed->state != nullptr) return embed->state;
  return gwriter;
}

// Sets a TOC entry's start and/or end (-1 leaves it).
void settocvalue(zwsstate* s, int16_t key, int32_t start, int32_t end) {
  if (s == nullptr || s->tocpos == 0) {
    setmsg("ATABLE");
    return;
  }
  int16_t p = getblock(s->filecode, s->tocpos / kBlockSize);
  if (p == 0) return;
  uint8_t* b = pagedata(p) + s->tocpos % kBlockSize;
  // An entry is looked at only if all of its bytes lie in this block, so the scan cannot leave the
  // page. It also ends at the first key outside 1 to 32, such as a reserved entry that is still
  // zero.
  for (int i = 0; i < 32 && (s->tocpos % kBlockSize) + (i + 1) * kWsTocEntry <= kBlockSize; ++i) {
    uint8_t* e = b + i * kWsTocEntry;
    int16_t k = wsget16(e);
    if (k <= 0 || k > 32) break;
    if (k == key) {
      if (start >= 0) wsput32(e + 2, start);
      if (end >= 0) wsput32(e + 6, end);
      markpagedirty(p);
      return;
    }
  }
  setmsg("ATABLE");
}

// Closing a temporary file's code removes the file it made.
void releasetemp(uint8_t* fc, char* path) {
  if (*fc != 0) {
    resetfilecode(*fc);
    *fc = 0;
  }
  path[0] = '\0';
}

// The TEMP setting goes first, then TMPDIR, then /tmp. The last two are system paths and are
// converted to the program's own path form, which the caller expects.
std::string tempfolder() {
  const char* t = getenvsetting("TEMP");
  std::string folder = t != nullptr ? t : "";
  if (folder.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    folder = qb::fromsyspath(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp");
  }
  return folder;
}

}  // namespace

// ---------------------------------------------------------------- reading

zwsstate* openwsfile(const char* filename, bool search, const zfileiofns_tag* callbacks,
                     zsearchentry** found, bool foldedonly) {
  if (found != nullptr) *found = nullptr;
  uint8_t fc = 0;
  // With callbacks the file comes from them alone, and neither the name nor the search list is
  // used.
  if (callbacks != nullptr) {
    fc = newcallbackfilecode(callbacks, kWsFileRead);
  } else if (search && isbarefilename(filename) && getsearchlist() != nullptr) {
    // Each folder of the list in turn, by its full path, so that a code of
    // the same bare name opened from another folder is never taken.
    const char* last = nullptr;
    for (zsearchentry* e = getsearchlist(); e != nullptr && fc == 0; e = e->next) {
      if (e->kind == kSearchLibrary) continue;
      // Only a repeat of the folder just tried is skipped; a folder that comes again later in the
      // list is tried again.
      if (last != nullptr && std::strcmp(last, e->path) == 0) continue;
      last = e->path;
      char full[260];
      makefilepath(e->path, filename, full);
      if (!testfileexists(full)) continue;
      fc = getfilecode(kFileBlockRead, kWsFileRead, full, "");
      // A file that exists but cannot be opened does not end the search. Its message is cleared so
      // that the next folder starts without an error, and "UFANEX" follows if no folder gives a
      // file.
      if (fc == 0) clearmsg();
      else if (found != nullptr) *found = e;
    }
    if (fc == 0) {
      setmsgfilename(filename);
      setmsg("UFANEX");
    }
  } else {
    // A name with a folder fails at once when no such file exists, while a bare name still goes to
    // getfilecode.
    if (!testfileexists(filename) && !isbarefilename(filename)) {
      setmsgfilename(filename);
      setmsg("UFANEX");
      return nullptr;
    }
    fc = getfilecode(kFileBlockRead, kWsFileRead, filename, "");
    // A message set by getfilecode is more exact and is kept; this one is used only when there is
    // none.
    if (fc == 0 && msgok()) setmsg("UFANEX");
    if (fc == 0) setmsgfilename(filename);
  }
  if (fc == 0) return nullptr;
  zwsstate* s = takestate();
  s->filecode = fc;
  s->foldedonly = foldedonly ? 1 : 0;
  s->ownsfile = 1;
  clearwsskipped();
  gwsfilecode = fc;
  gwork->wsfileopen = 1;
  if (!readwsheader(s)) {
    sparestate(s);
    // The message code is six characters without a terminator, hence memcpy. It is set aside so
    // that resetfilecode runs without an error pending and the caller still sees why the header
    // was refused.
    char saved[6];
    std::memcpy(saved, gwork->messagecode, 6);
    clearmsg();
    resetfilecode(fc);
    std::memcpy(gwork->messagecode, saved, 6);
    gwsfilecode = 0;
    gwork->wsfileopen = 0;
    return nullptr;
  }
  return s;
}

// The header stands at the start of block 1: "I-code " in bytes 0 to 6, a three-character platform
// mark, the file version at 10, the format level at 12, and from 14 the file's table of contents,
// whose first key must be the directory.
bool readwsheader(zwsstate* s) {
  if (!setwscursor(s->filecode, kBlockSize)) {
    // A file too short to have a block 1 is not a workspace file, so the end-of-file message is
    // replaced by the one that says so.
    if (msgis("UIFEOF")) {
      clearmsg();
      setmsg("UIFWSP");
    }
    return false;
  }
  const uint8_t* b = pagedata(gwscursor.page);
  if (std::memcmp(b, "I-code ", 7) != 0 || wsget16(b + 14) != kWsKeyDirectory) {
    setmsg("UIFWSP");
    return false;
  }
  int16_t level = wsget16(b + 12);
  s->fileversion = wsget16(b + 10);
  s->formatlevel = level;
  s->origin = (s->fileversion < 9322 && std::memcmp(b + 7, "AIX", 3) == 0) ? 1 : 0;
  // Levels 1000 to 1100 are read. A level of 1101 to 1999 gives "UWSPCE", and one outside that
  // range, such as 999 or 2000, gives "AWSPCE".
  if (level == 1100 || (level >= 1000 && level <= 1099)) return true;
  setmsg(level >= 1101 && level <= 1999 ? "UWSPCE" : "AWSPCE");
  return false;
}

int openwsdesign(zwsstate* state, zwsdirectory* dir) { return opendesign(state, dir, false); }

// Each entry is a zero-terminated name followed by a four-byte position. The first entry is the
// main design, of which only the name is used, since opendesign takes its position from the end of
// the directory. Returns the position where reading stopped.
int32_t readwsdirectory(uint8_t fc, int32_t start, int32_t end, zwsdirectory* dir) {
  // The record keeps the name the file was opened by: the embedded designs
  // are read from that file again, and the main entry holds only its last
  // name component.
  dir->count = 0;
  int32_t pos = start;
  bool first = true;
  while (pos < end && msgok()) {
    // A zero where a name should begin is filler up to the end of the block, so reading goes on in
    // the next block. At a block's first byte the test is left out, because no filler can precede
    // it there.
    if (pos % kBlockSize == 0 ? false : filebyte(fc, pos) == 0) {
      pos = (pos / kBlockSize + 1) * kBlockSize;
      continue;
    }
    char name[260];
    int n = 0;
    for (;;) {
      if (pos >= end) {
        setmsg("UIFWSP");
        return pos;
      }
      int ch = filebyte(fc, pos++);
      // A failed read also returns 0 and would pass for the end of the name, so the message is
      // tested first.
      if (!msgok()) return pos;
      if (ch == 0) break;
      // A longer name is cut but still read to its end; otherwise the four position bytes would be
      // taken from the middle of the name.
      if (n < 259) name[n++] = static_cast<char>(ch);
    }
    name[n] = '\0';
    if (pos + 4 > end) {
      setmsg("UIFWSP");
      return pos;
    }
    uint8_t v[4];
    for (int k = 0; k < 4; ++k) v[k] = static_cast<uint8_t>(filebyte(fc, pos++));
    if (first) {
      if (dir->filename[0] == '\0') copyname(dir->filename, name, sizeof dir->filename);
      first = false;
    } else if (dir->count < kWsMaxEmbedded) {
      // A directory of more than 99 embedded designs keeps the first 99.
      zwsdirentry& e = dir->entries[dir->count++];
      copyname(e.name, name, sizeof e.name);
      e.position = wsget32(v);
    }
    if (pos % kBlockSize == 0) continue;
  }
  return pos;
}

// The name must match exactly, and the first of several equal names wins. 0 means not found, which
// no table can have as its position because the file's content starts in block 1.
int32_t findwsdirentry(const zwsdirectory* dir) {
  for (int i = 0; i < dir->count; ++i) {
    if (std::strcmp(dir->entries[i].name, dir->sought) == 0) return dir->entries[i].position;
  }
  return 0;
}

// Moves the cursor to the variables area of the sought design, or of the main design when none is
// sought. Returns 1 when the cursor is placed, and 0 for a state that writes or an area that is
// not found.
int seekwsrecords(zwsstate* s, zwsdirectory* dir) {
  if (s->writer) return 0;
  int32_t toc;
  if (dir != nullptr && dir->sought[0] != '\0') {
    toc = findwsdirentry(dir);
  } else {
    int32_t a = 0;
    if (!findwstockey(s->filecode, kTocPosition, kWsKeyDirectory, &a, &toc)) return 0;
  }
  if (toc == 0) return 0;
  int32_t start = 0, end = 0;
  if (!findwstockey(s->filecode, toc, kWsKeyVariables, &start, &end)) return 0;
  if (!setwscursor(s->filecode, start)) return 0;
  return 1;
}

// Finds a section by a path of names joined by colons and limits reading to its records. The
// section table lists each section before those below it, so one pass is enough: d is the depth
// now being matched and rises by one at each match. For "AB:CD" an entry AB at depth 1 is sought,
// then CD at depth 2. A path of at most one character changes nothing and succeeds.
bool seekwssection(const char* path, zwsstate* s, zwsdirectory* dir) {
  int len = static_cast<int>(std::strlen(path));
  if (len <= 1) return true;
  int levels = 1;
  for (int i = 0; i < len; ++i) levels += path[i] == ':';
  // The segment of each depth, blank-padded to 10 characters.
  auto segment = [path, len](int d, char* out) {
    int at = 0;
    for (int k = 1; k < d; ++k) {
      while (at < len && path[at] != ':') ++at;
      ++at;
    }
    std::memset(out, ' ', 10);
    // A segment ends at a colon, a blank or ten characters. The blanks set before it must stay,
    // since entries are compared over all ten.
    for (int n = 0; n < 10 && at < len && path[at] != ':' && path[at] != ' '; ++n) out[n] = path[at++];
  };
  const uint8_t fc = s->filecode;
  int d = 1;
  char seg[10];
  segment(d, seg);
  int32_t pos = s->sections.start;
  int32_t found = 0;
  while (pos < s->sections.end) {
    int16_t p = getblock(fc, pos / kBlockSize);
    if (p == 0) return false;
    const uint8_t* e = pagedata(p) + pos % kBlockSize;
    int depth = e[0];
    // An entry above the depth sought means that the section matched last has ended without
    // holding the next name, so the path does not exist.
    if (depth < d) break;
    if (depth == d) {
      if (std::memcmp(e + 1, seg, 10) == 0) {
        if (d == levels) {
          found = pos;
          break;
        }
        segment(++d, seg);
      }
    }
    pos = nextentrypos(pos, kWsSectionEntry);
  }
  if (found == 0) {
    setmsg("USNNOT");
    return false;
  }
  int16_t p = getblock(fc, found / kBlockSize);
  if (p == 0) return false;
  const uint8_t* e = pagedata(p) + found % kBlockSize;
  int32_t start = wsget32(e + 27);
  int32_t end = wsget32(e + 31);
  // The positions come from the file, so a section that ends before it starts or reaches outside
  // the record area is taken as damage before anything is read from it.
  if (end < start || start < s->records.start || end > s->records.end) {
    setmsg("UIFWSP");
    return false;
  }
  // The hook runs before the design is opened again, and that opening leaves out the reset hook so
  // that the state the hook has set up is not reset.
  if (gwshooks.skipto != nullptr) {
    gwshooks.skipto(s, start);
    if (!msgok()) return false;
  }
  if (opendesign(s, dir, true) == 0) {
    if (msgok()) setmsg("USNNOT");
    return false;
  }
  // This must follow opendesign, which clears inwindow and sets the next section entry back to the
  // first one.
  s->inwindow = 1;
  s->windowstart = start;
  s->windowend = end;
  // The sought section's own entry comes first: reading from here gives
  // its section item before what it holds.
  s->nextentrypos = found;
  s->nextentrystart = start;
  // opendesign has already read the design's first record. It is dropped here, and the cursor goes
  // to the section's start before its own first record is read.
  s->rec = zwsrecord{};
  if (!setwscursor(fc, start)) return false;
  if (end > start) readwsrecord(s);
  return msgok();
}

namespace {
// Prepares byte reading of a list area and returns 0 when the area is empty. The cursor then
// stands at the end, so wslistmore answers false.
int seekarea(const zwsarea& a) {
  glistend = a.end;
  if (a.end <= a.start) {
    gwscursor.position = a.end;
    gwscursor.block = a.end / kBlockSize;
    gwscursor.offset = static_cast<int16_t>(a.end % kBlockSize);
    gwscursor.page = 0;
    return 0;
  }
  // readwsbyte steps forward before it reads, so the cursor is put one byte early. For an area
  // from 5000 to 5010 it stands at 4999 and the first call gives the byte at 5000.
  int32_t pos = a.start - 1;
  gwscursor.position = pos;
  gwscursor.block = pos / kBlockSize;
  gwscursor.offset = static_cast<int16_t>(pos % kBlockSize);
  gwscursor.page = 0;
  return 1;
}
}  // namespace

int seekwslog(zwsstate* s) {
  gwscursor.filecode = s->filecode;
  return seekarea(s->log);
}

// The end mark glistend is shared with the log, so only one of the two lists can be read at a
// time.
int seekwstextlist(zwsstate* s) {
  gwscursor.filecode = s->filecode;
  return seekarea(s->stdlist);
}

// After the call the cursor stands on the byte just returned, not on the next one. 0 can be data
// or a failure, and only the message code tells them apart.
int readwsbyte() {
  zwscursor& c = gwscursor;
  ++c.position;
  c.block = c.position / kBlockSize;
  c.offset = static_cast<int16_t>(c.position % kBlockSize);
  int16_t p = getblock(c.filecode, c.block);
  if (p == 0) {
    c.page = 0;
    return 0;
  }
  c.page = p;
  return pagedata(p)[c.offset];
}

namespace {
// A text of a text-list record; false past the area's end (damaged file).
bool readlisttext(char* text, int* length) {
  // The length has its high byte first: 1 and 44 give 256 + 44 = 300. The buffer must hold
  // kWsMaxText + 1 characters.
  int hi = readwsbyte();
  int lo = readwsbyte();
  int n = (hi << 8) | lo;
  int kept = 0;
  for (int i = 0; i < n && msgok(); ++i) {
    if (gwscursor.position >= glistend) {
      setmsg("UIFEOF");
      break;
    }
    int ch = readwsbyte();
    // Characters beyond the buffer are read and dropped, which leaves the cursor at the next
    // record.
    if (kept < kWsMaxText) text[kept++] = static_cast<char>(ch);
  }
  text[kept] = '\0';
  *length = kept;
  return msgok();
}
}  // namespace

// Returns the kind of the line, or 0 at the end of the log and on a failure; the message code
// tells which of the two it was.
int readwslogline(char* text, int* length) {
  text[0] = '\0';
  *length = 0;
  if (gwscursor.position + 1 >= glistend) return 0;
  int kind = readwsbyte();
  if (kind == 0 || !msgok()) return 0;
  if (!readlisttext(text, length)) return 0;
  return kind;
}

bool wslistmore() { return gwscursor.position + 1 < glistend; }

// Returns 1 even at the end of the list or after a failure, so a caller loops on wslistmore and
// tests the message code.
int readwstextline(char* text, int* length) {
  text[0] = '\0';
  *length = 0;
  if (gwscursor.position + 1 >= glistend) return 1;
  readlisttext(text, length);
  return 1;
}

namespace {
// write may take fewer bytes than asked for, so the rest is offered again until none is left. An
// interrupted call is repeated, and a result of 0 counts as failure because the loop might
// otherwise never end.
bool writewhole(int fd, const uint8_t* bytes, int n) {
  while (n > 0) {
    ssize_t w = ::write(fd, bytes, static_cast<size_t>(n));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    bytes += w;
    n -= static_cast<int>(w);
  }
  return true;
}

// The message shows the folder as the caller gave it, not the system path that was tried.
void failextract(const char* folder, const std::string& leaf) {
  std::string shown = folder != nullptr ? folder : "";
  if (!shown.empty() && shown.back() != '\\' && shown.back() != '/') shown += '\\';
  shown += leaf;
  setmsgfilename(shown.c_str());
  setmsg("UFAEXF");
}
}  // namespace

// Each embedded file is stored as a zero-terminated name, a four-byte size and its bytes. Returns
// how many files were newly written; the first failure ends the run, and files finished before it
// stay.
int extractwsfiles(const char* folder, zwsstate* s) {
  const uint8_t fc = s->filecode;
  int32_t pos = s->embedded.start;
  const int32_t end = s->embedded.end;
  int written = 0;
  std::string dir = qb::tosyspath(qb::resolvepath(folder));
  while (pos < end && msgok()) {
    if (pos % kBlockSize != 0 && filebyte(fc, pos) == 0) {
      pos = (pos / kBlockSize + 1) * kBlockSize;
      continue;
    }
    std::string name;
    for (;;) {
      // An area that ends within a name or a size ends the run without a message.
      if (pos >= end) return written;
      int ch = filebyte(fc, pos++);
      if (!msgok()) return written;
      if (ch == 0) break;
      if (name.size() < 259) name.push_back(static_cast<char>(ch));
    }
    if (pos + 4 > end) return written;
    uint8_t v[4];
    for (int k = 0; k < 4; ++k) v[k] = static_cast<uint8_t>(filebyte(fc, pos++));
    int32_t size = wsget32(v);
    // The size is compared with the bytes left, not added to pos, so a huge value cannot overflow
    // the sum.
    if (size < 0 || size > end - pos) {
      setmsg("UIFWSP");
      return written;
    }
    // Only the last component of the stored name is used, and the file is
    // made new inside the folder: a stored name never writes elsewhere, and
    // a file already there is left as it is (its bytes passed over).
    size_t cut = name.find_last_of("\\/:");
    // A stored name such as "D:\PARTS\LID.DAT" gives the leaf "LID.DAT", and one that ends in a
    // separator gives an empty leaf.
    std::string leaf = cut == std::string::npos ? name : name.substr(cut + 1);
    int fd = -1;
    std::string target;
    // For an empty leaf, "." or ".." no file is opened; fd stays -1 and the bytes are passed over
    // to reach the next entry.
    if (!leaf.empty() && leaf != "." && leaf != "..") {
      target = (dir.empty() ? std::string(".") : dir) + "/" + qb::tosyspath(leaf);
      fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (fd < 0 && errno != EEXIST) {
        failextract(folder, leaf);
        return written;
      }
    }
    uint8_t buffer[kBlockSize];
    int32_t left = size;
    bool ok = true;
    while (left > 0) {
      int n = left < kBlockSize ? left : kBlockSize;
      for (int k = 0; k < n; ++k) buffer[k] = static_cast<uint8_t>(filebyte(fc, pos + k));
      // The block may be only partly filled after a failed read, so it is not written.
      if (!msgok()) break;
      if (fd >= 0 && ok && !writewhole(fd, buffer, n)) ok = false;
      pos += n;
      left -= n;
    }
    if (fd >= 0) {
      if (!msgok()) ok = false;
      // Closing can report a write error that was delayed until then, so its result decides about
      // the file as well.
      if (::close(fd) != 0) ok = false;
      if (!ok) {
        // No partial file stays behind.
        ::unlink(target.c_str());
        // After a failed read the message is already set and says more than the general one.
        if (msgok()) failextract(folder, leaf);
        return written;
      }
      ++written;
    }
  }
  return written;
}

// Accepts a null pointer or a null state, in which case only the open flag in gwork is cleared.
// Otherwise the state goes back to the spare and the caller's pointer is set to null.
void closewsfile(zwsstate** state) {
  zwsstate* s = state != nullptr ? *state : nullptr;
  // The hook must come first, while the state, its file and its temporary files are still in
  // place.
  if (s != nullptr && gwshooks.close != nullptr) gwshooks.close(s);
  char kept[6];
  // The code is set aside and cleared so that the msgok test after the flush sees only errors of
  // the closing itself. A blank first character in the copy means that there was no error before.
  std::memcpy(kept, gwork->messagecode, 6);
  clearmsg();
  if (s != nullptr) {
    releasetemp(&s->sectfile, s->sectpath);
    releasetemp(&s->incfile, s->incpath);
    if (s->ownsfile && s->filecode != 0) {
      const uint8_t fc = s->filecode;
      if (s->writer && kept[0] == ' ') {
        flushfilecode(fc);
        // The file is complete: its pages and handle go, the file stays.
        if (msgok()) forgetfilecode(fc);
        else resetfilecode(fc);
      } else {
        // A file read, or a write that failed: its cached pages are dropped
        // so that the next open sees the file as it is on disk.
        if (s->writer) {
          const zfilecode* entry = filecodeentry(fc);
          if (entry != nullptr && entry->callbacks == nullptr) {
            // The message code is put back after forgetfilecode, so that dropping the pages does
            // not change what is reported.
            char saved[6];
            std::memcpy(saved, gwork->messagecode, 6);
            forgetfilecode(fc);
            std::memcpy(gwork->messagecode, saved, 6);
          } else {
            resetfilecode(fc);
          }
        } else {
          // The handle is closed too: a save replaces the file by a rename,
          // and a handle kept open would go on reading the old file.
          const zfilecode* entry = filecodeentry(fc);
          if (entry != nullptr && entry->callbacks == nullptr) {
            char saved[6];
            std::memcpy(saved, gwork->messagecode, 6);
            forgetfilecode(fc);
            std::memcpy(gwork->messagecode, saved, 6);
          } else {
            resetfilecode(fc);
          }
        }
      }
    }
    // The position fields in gwork belong to the current writer and are reset only when that one
    // is closed.
    if (s == gwriter) {
      gwriter = nullptr;
      resetwswriter();
    }
    // This comparison needs the state's file code and so comes before the state is given up.
    if (gwsfilecode == s->filecode) gwsfilecode = 0;
    sparestate(s);
    *state = nullptr;
  }
  gwork->wsfileopen = 0;
  // An error from before the closing outranks one raised during it; without an earlier one, a
  // failed flush stays in the message code.
  if (kept[0] != ' ') std::memcpy(gwork->messagecode, kept, 6);
}

void freewsspare() {
  delete gspare;
  gspare = nullptr;
}

// ---------------------------------------------------------------- writing

void resetwswriter() {
  // Block, offset and position describe the same place and must change together: block 1 at offset
  // 0 is position kBlockSize. File code 0 means that no file is being written.
  zwork_tag* w = gwork;
  w->compilefilecode = 0;
  w->compileblock = 1;
  w->compileoffset = 0;
  w->compilepos = kBlockSize;
  w->prevoffset = 0;
  w->prevpos = kBlockSize;
  w->compilepage = 0;
}

zwsstate* currentwswriter() { return gwriter; }

int32_t wswriterpos() { return gwork->compilepos; }

// Writes the bytes as one record. The record may start in a new block instead of at the old
// position, so callers that need its start read gwork->prevpos afterwards and do not note
// compilepos beforehand. Nothing is written once a message is set, which lets callers chain writes
// and test once.
void wswriterecord(const uint8_t* bytes, int n) {
  if (!msgok() || n <= 0) return;
  if (wswriteinblock(bytes, n)) return;
  allocicode(n);
  if (!msgok()) return;
  uint8_t* slot = icodeslot();
  if (slot == nullptr) {
    setmsg("UIFACC");
    return;
  }
  std::memcpy(slot, bytes, static_cast<size_t>(n));
  markpagedirty(gwork->compilepage);
}

// Each byte is a record of its own, so a long text can run across block ends without filler, just
// as readwsbyte reads it back.
void wswritebytes(const uint8_t* bytes, int n) {
  for (int i = 0; i < n && msgok(); ++i) wswriterecord(bytes + i, 1);
}

namespace {
// Sets all the position fields to one place and loads its page. A failed load shows only in the
// message code, which the caller tests.
void startwriter(uint8_t fc, int32_t pos) {
  zwork_tag* w = gwork;
  w->compilefilecode = fc;
  w->compileblock = pos / kBlockSize;
  w->compileoffset = static_cast<int16_t>(pos % kBlockSize);
  w->compilepos = pos;
  w->prevoffset = w->compileoffset;
  w->prevpos = pos;
  w->compilepage = getblock(fc, w->compileblock);
}

void patch32(uint8_t fc, int32_t block, int offset, int32_t value) {
  // The page is fetched anew for each patch, because writing in between can have brought other
  // blocks into use.
  int16_t p = getblock(fc, block);
  if (p == 0) return;
  wsput32(pagedata(p) + offset, value);
  markpagedirty(p);
}
}  // namespace

// Writes the fixed header, the record type table and the design directory. The file's table of
// contents has two entries of ten bytes in block 1: the directory with its key at 14, start at 16
// and end at 20, and the type table at 24, 26 and 30. A zero key at 34 ends it.
void writewsheader(const char* filename, int16_t targetrev, int16_t formatlevel, zwsembedsave* embed) {
  zwork_tag* w = gwork;
  const uint8_t fc = w->compilefilecode;
  startwriter(fc, kBlockSize);
  if (!msgok()) return;
  int32_t progversion = w->version < 680 ? 680 : w->version;
  uint8_t head[14];
  std::memcpy(head, "I-code MS ", 10);
  // Targets 1 to 5 get the fixed old version. Otherwise version 680, the lowest used here, gives
  // 680 * 10 + 4000 = 10800.
  wsput16(head + 10, targetrev >= 1 && targetrev <= 5 ? kWsOldFileVersion : progversion * 10 + 4000);
  wsput16(head + 12, formatlevel);
  wswriterecord(head, 14);
  if (!msgok()) return;
  // The file TOC (bytes 14-35) is filled below; the tables follow it.
  w->compileoffset = 36;
  w->compilepos = kWsHeaderStart;
  w->prevoffset = 36;
  w->prevpos = kWsHeaderStart;
  int16_t p1 = getblock(fc, 1);
  if (p1 == 0) return;
  wsput16(pagedata(p1) + 24, kWsKeyTypeTable);
  // The table holds the program version with its high byte first, then for each record type its
  // code, length and zero-terminated name. A zero in place of a code ends it.
  std::string table;
  table.push_back(static_cast<char>((progversion >> 8) & 0xFF));
  table.push_back(static_cast<char>(progversion & 0xFF));
  for (const zwsrectype& t : wsrectypetable) {
    table.push_back(static_cast<char>(t.code));
    table.push_back(static_cast<char>(t.length));
    table.append(t.name);
    table.push_back('\0');
  }
  table.push_back('\0');
  int32_t tablestart = w->compilepos;
  wswriterecord(reinterpret_cast<const uint8_t*>(table.data()), static_cast<int>(table.size()));
  if (!msgok()) return;
  patch32(fc, 1, 26, tablestart);
  patch32(fc, 1, 30, w->compilepos);
  // The design directory.
  p1 = getblock(fc, 1);
  if (p1 == 0) return;
  wsput16(pagedata(p1) + 14, kWsKeyDirectory);
  markpagedirty(p1);
  patch32(fc, 1, 16, w->compilepos);
  // Writes a name with four zero bytes for the position and reports where those four bytes lie,
  // since the position is not yet known. They are the last bytes written, hence the offset less 4.
  auto entry = [fc](const char* name, int32_t* block, int16_t* offset) {
    std::string e = name;
    e.push_back('\0');
    e.append(4, '\0');
    wswriterecord(reinterpret_cast<const uint8_t*>(e.data()), static_cast<int>(e.size()));
    zwork_tag* ww = gwork;
    *block = ww->compileblock;
    *offset = static_cast<int16_t>(ww->compileoffset - 4);
    (void)fc;
  };
  int32_t mainblock = 0;
  int16_t mainoffset = 0;
  // The main design has to be first, because readwsdirectory takes the first entry as the main
  // one.
  entry(filename, &mainblock, &mainoffset);
  if (embed != nullptr) {
    for (int i = 0; i < embed->count && msgok(); ++i) {
      char name[260] = "";
      if (embed->designs[i].doc != nullptr) getdocfilename(embed->designs[i].doc, name, sizeof name);
      entry(name, &embed->designs[i].placeblock, &embed->designs[i].placeoffset);
      // This position is provisional; createwsfile replaces it when the design's own table of
      // contents is written.
      patch32(fc, embed->designs[i].placeblock, embed->designs[i].placeoffset, w->compilepos);
    }
  }
  if (!msgok()) return;
  patch32(fc, mainblock, mainoffset, w->compilepos);
  patch32(fc, 1, 20, w->compilepos);
  p1 = getblock(fc, 1);
  if (p1 == 0) return;
  wsput16(pagedata(p1) + 34, 0);
  markpagedirty(p1);
}

uint8_t openwstempfile(const char* prefix, char* out) {
  // The path stays empty unless the file is made. The name is the prefix, the process number, an
  // underscore, eight random characters and ".TMP", as in "SECT1234_K7Q2M9XA.TMP". The prefix must
  // be short enough for all of this to fit in 64 characters.
  out[0] = '\0';
  const std::string folder = qb::normalisepath(tempfolder());
  const std::string sysfolder = qb::tosyspath(folder);
  static std::mt19937 rng(std::random_device{}());
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    int n = std::snprintf(name, sizeof name, "%s%d_", prefix, igetpid_impl());
    for (int k = 0; k < 8; ++k) name[n++] = kChars[rng() % 36];
    std::memcpy(name + n, ".TMP", 5);
    const std::string corepath = qb::normalisepath(folder + "/" + name);
    const std::string sp = qb::tosyspath(corepath);
    // Made new, never through a link: a name planted in a shared folder
    // makes this try fail instead of being written or deleted. The file is
    // written through this descriptor only.
    int fd = ::open(sp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      // Only a name already in use is worth another try; other errors would come back with each
      // new name.
      if (errno == EEXIST) continue;
      break;
    }
    // The path must fit with its zero in the 260 characters of the caller's buffer. A cut path
    // would name another file, so the new file is removed and the call fails.
    if (corepath.size() >= 260) {
      ::close(fd);
      ::unlink(sp.c_str());
      break;
    }
    uint8_t fc = newwritefilecode(kWsFileWrite, corepath.c_str(), fd);
    if (fc == 0) {
      ::unlink(sp.c_str());
      return 0;
    }
    copyname(out, corepath.c_str(), 260);
    return fc;
  }
  setmsg("UFAOPN");
  return 0;
}

// Starts a new file, or, when embed already has a state, adds the table of contents of the next
// embedded design to the file being written. Returns the state, which closewsfile releases, or
// null with a message set. The handle passes to this function, which closes it when it has no use
// for it.
zwsstate* createwsfile(zdoc_tag* doc, const char* filename, const char* targetname, zwsembedsave* embed,
                       int16_t targetrev, const zfileiofns_tag* callbacks, bool embedsfiles,
                       bool levelflag, int32_t handle) {
  // Targets 1 to 3 get no bridge tables; 0 and those from 4 on get both.
  const bool bridges = targetrev == 0 || targetrev > 3;
  const bool continuing = embed != nullptr && embed->state != nullptr;
  uint8_t fc = 0;
  zwsstate* s = nullptr;
  if (handle >= 0 && (continuing || callbacks != nullptr)) {
    closedevicehandle(handle);
    handle = -1;
  }
  if (continuing) {
    s = embed->state;
    fc = s->filecode;
  } else {
    if (callbacks != nullptr) {
      fc = newcallbackfilecode(callbacks, kWsFileWrite);
    } else {
      setmsgfilename(targetname != nullptr ? targetname : filename);
      if (handle < 0) {
        char code[6];
        deletefile(filename, code);
      }
      const bool flushed = handle >= 0;
      fc = newwritefilecode(kWsFileWrite, filename, handle);
      // A descriptor handed in is a named save's temporary file, flushed to
      // disk before it takes the target's place.
      if (flushed && fc != 0) setfilewriteback(fc);
    }
    if (fc == 0) {
      if (msgok()) setmsg("UFAOPN");
      return nullptr;
    }
    s = takestate();
    s->filecode = fc;
    s->writer = 1;
    s->ownsfile = 1;
    clearwsskipped();
    gwriter = s;
    if (embed != nullptr) embed->state = s;
  }
  // An embedded design reuses the state of the designs before it, so each field that depends on
  // the design is set again here.
  s->level3d = 0;
  s->targetrev = targetrev;
  s->bridgekeys = bridges ? 1 : 0;
  s->embedsfiles = embedsfiles ? 1 : 0;
  s->namelist = embed != nullptr ? 1 : 0;
  s->animkey = 0;
  s->taggedkey = 0;
  s->meshvectors = 0;
  s->embedsave = embed;
  const bool maindesign = !continuing;
  // The 3D areas of a 3D document saved for a revision that reads them.
  if (maindesign && is3ddocument(doc) && (targetrev == 0 || targetrev >= 5)) {
    // Only the main design gets here, so an embedded design has no 3D areas in its table; the log
    // and the text list below follow the same rule.
    s->level3d = 4;
    bool animations = false;
    // An animation with fewer than two frames does not count, and if there are no others the key
    // is left out.
    for (const zanimation& a : doc->foldmodel->scene.animations) animations = animations || a.frames.size() >= 2;
    if (animations) s->animkey = foldextensionlevel(doc) > 0 ? kWsKeyAnimExt : kWsKeyAnim;
    const int tagged = foldtaggedlevel(doc);
    if (tagged != 0) s->taggedkey = tagged == 1 ? kWsKeyTagged : kWsKeyTaggedExt;
    s->meshvectors = countvectormeshes(doc) > 0 ? 1 : 0;
  }
  const bool haslog = maindesign && doc != nullptr && doc->undo.undolist != nullptr;
  const bool hasstdlist = maindesign && doc != nullptr && doc->stdlist != nullptr;
  if (maindesign) {
    gwork->compilefilecode = fc;
    int16_t level = levelflag ? kWsLevelAsked : kWsLevelDesign;
    // A gap in the texture numbers overrides the level asked for by levelflag.
    if (doc != nullptr && texturenumbergap(doc)) level = kWsLevel3dTextures;
    s->formatlevel = level;
    char name[260];
    // The file being written may be a temporary one that is renamed later, so the directory gets
    // the name of the target.
    const char* src = targetname != nullptr && targetname[0] != '\0' ? targetname : filename;
    basename(src, name);
    writewsheader(name, targetrev, level, embed);
  }
  // Ten bytes for each entry. The 50 cover records, sections, names or includes, variables and
  // images, and the conditions must match the put calls below exactly. With bridge tables and a
  // log alone the size is 50 + 20 + 10 = 80, for eight entries.
  int n = 50 + (haslog ? 10 : 0) + (hasstdlist ? 10 : 0) + (bridges ? 20 : 0) + (embedsfiles ? 10 : 0) +
          (s->level3d == 4 ? 10 : 0) + (s->animkey != 0 ? 10 : 0) + (s->taggedkey != 0 ? 10 : 0) +
          (s->meshvectors ? 10 : 0);
  if (msgok()) {
    // The table is reserved as a single record so that it lies within one block; settocvalue
    // searches no further than that block.
    std::string zeros(static_cast<size_t>(n), '\0');
    wswriterecord(reinterpret_cast<const uint8_t*>(zeros.data()), n);
  }
  if (msgok()) {
    zwork_tag* w = gwork;
    s->tocpos = w->prevpos;
    if (maindesign) {
      // The end of the directory is moved to this table, because that is where opendesign looks
      // for the main design.
      patch32(fc, 1, 20, s->tocpos);
    } else if (embed->current >= 1 && embed->current <= embed->count) {
      // current counts from 1. The place patched is the one writewsheader noted for this design's
      // directory entry.
      zwsembeddesign& d = embed->designs[embed->current - 1];
      d.tocpos = s->tocpos;
      patch32(fc, d.placeblock, d.placeoffset, s->tocpos);
    }
  }
  if (msgok()) {
    int16_t tp = getblock(fc, s->tocpos / kBlockSize);
    uint8_t* toc = tp != 0 ? pagedata(tp) + s->tocpos % kBlockSize : nullptr;
    int count = 0;
    // Each area begins as an empty one just after the table, so an area that is never filled reads
    // as empty and not as damaged.
    const int32_t here = gwork->compilepos;
    auto put = [&](int16_t key) {
      if (toc == nullptr) return;
      uint8_t* e = toc + count * kWsTocEntry;
      wsput16(e, key);
      wsput32(e + 2, here);
      wsput32(e + 6, here);
      ++count;
    };
    put(kWsKeyRecords);
    put(kWsKeySections);
    // The temporary files are opened once and then serve the following embedded designs as well,
    // hence the test for an existing code.
    if (s->sectfile == 0) s->sectfile = openwstempfile("SECT", s->sectpath);
    put(s->namelist ? kWsKeyNameList : kWsKeyIncludes);
    if (msgok() && s->incfile == 0) s->incfile = openwstempfile("INC", s->incpath);
    put(kWsKeyVariables);
    put(kWsKeyImages);
    if (haslog) put(kWsKeyLog);
    if (hasstdlist) put(kWsKeyStdList);
    if (bridges) put(kWsKeyBridges1);
    if (embedsfiles) put(kWsKeyEmbedded);
    if (s->level3d == 4) put(kWsKey3d4);
    if (s->animkey != 0) put(s->animkey);
    if (s->taggedkey != 0) put(s->taggedkey);
    if (s->meshvectors) put(kWsKeyMeshVectors);
    if (bridges) put(kWsKeyBridges2);
    if (tp != 0) markpagedirty(tp);
  }
  if (!msgok()) {
    char saved[6];
    std::memcpy(saved, gwork->messagecode, 6);
    clearmsg();
    releasetemp(&s->sectfile, s->sectpath);
    releasetemp(&s->incfile, s->incpath);
    // For an embedded design the file and the state still belong to the save in progress, so only
    // the temporary files are released here.
    if (!continuing) {
      resetfilecode(fc);
      if (gwriter == s) gwriter = nullptr;
      if (embed != nullptr) embed->state = nullptr;
      resetwswriter();
      sparestate(s);
    }
    std::memcpy(gwork->messagecode, saved, 6);
    return nullptr;
  }
  return s;
}

// With which 0 the start becomes that of the record written last, so this call must follow the
// area's first record directly. With another value the end becomes the current writing position.
void setwstocentry(zwsembedsave* embed, int16_t key, int which) {
  zwsstate* s = writerof(embed);
  if (which == 0) settocvalue(s, key, gwork->prevpos, -1);
  else settocvalue(s, key, -1, gwork->compilepos);
}

// Copies fixed-size entries from a temporary file, where they are packed from block 1 on without
// filler. They are read byte by byte, since one may cross a block end there, and each is written
// as one record. size must not exceed kBlockSize.
void copywsentries(zwsembedsave* embed, uint8_t source, int16_t key, int size, int count) {
  zwsstate* s = writerof(embed);
  if (count <= 0) {
    // Only the start is moved. The caller still has to set the end through setwstocentry, or
    // readarea can find the area ending before it starts.
    settocvalue(s, key, gwork->compilepos, -1);
    return;
  }
  uint8_t entry[kBlockSize];
  int32_t pos = kBlockSize;
  for (int i = 0; i < count && msgok(); ++i) {
    for (int k = 0; k < size && msgok(); ++k) entry[k] = static_cast<uint8_t>(filebyte(source, pos + k));
    pos += size;
    wswriterecord(entry, size);
    // The start is known only after the first write, because that entry may have gone into a new
    // block.
    if (i == 0 && msgok()) settocvalue(s, key, gwork->prevpos, -1);
  }
}

void copywsnamelist(zwsembedsave* embed, int count) {
  zwsstate* s = writerof(embed);
  if (s == nullptr) {
    setmsg("ATABLE");
    return;
  }
  if (count <= 0) {
    settocvalue(s, kWsKeyNameList, gwork->compilepos, -1);
    return;
  }
  int32_t pos = kBlockSize;
  for (int i = 0; i < count && msgok(); ++i) {
    std::string name;
    for (;;) {
      // A zero where a name should begin is filler, so the next name is sought at the start of the
      // next block.
      if (pos % kBlockSize != 0 && filebyte(s->incfile, pos) == 0 && name.empty()) {
        pos = (pos / kBlockSize + 1) * kBlockSize;
        continue;
      }
      int ch = filebyte(s->incfile, pos++);
      if (!msgok() || ch == 0 || name.size() > 1000) break;
      name.push_back(static_cast<char>(ch));
    }
    name.push_back('\0');
    // After a failed read this writes nothing, since wswriterecord tests the message code, and the
    // loop then ends.
    wswriterecord(reinterpret_cast<const uint8_t*>(name.data()), static_cast<int>(name.size()));
    if (i == 0 && msgok()) settocvalue(s, kWsKeyNameList, gwork->prevpos, -1);
  }
}

// With collected set the area starts at the record written last, so the call must come right after
// that record. The end is set in both cases.
void endwsvariables(zwsembedsave* embed, bool collected) {
  if (collected) setwstocentry(embed, kWsKeyVariables, 0);
  setwstocentry(embed, kWsKeyVariables, 1);
}

// The start can be taken before writing because log lines are written byte by byte and the first
// one begins exactly here. It reaches the table only with endwslog.
void beginwslog(zwsstate* s) { s->log.start = gwork->compilepos; }

void endwslog(zwsstate* s) {
  s->log.end = gwork->compilepos;
  settocvalue(s, kWsKeyLog, s->log.start, s->log.end);
}

// The caller passes the writing position from before the first line, which wswriterpos gives.
void endwstextlist(zwsstate* s, int32_t start) {
  s->stdlist.start = start;
  s->stdlist.end = gwork->compilepos;
  settocvalue(s, kWsKeyStdList, start, s->stdlist.end);
}

// Writes the kind, the length with its high byte first and the text without a terminator, as
// readwslogline reads them. The text is copied because the rewriting below changes it in place,
// and the static buffer allows only one call at a time.
void writewslogline(zwsstate* s, int kind, const char* text, int length) {
  static char buffer[kWsMaxText + 1];
  if (length > kWsMaxText) length = kWsMaxText;
  if (length < 0) length = 0;
  std::memcpy(buffer, text, static_cast<size_t>(length));
  buffer[length] = '\0';
  // Targets 1 to 4 get both changes, 5 and 6 only the second, and 0 or anything above 6 neither.
  // The length is written after this because both can change it.
  if (s->targetrev >= 1 && s->targetrev <= 4) downgradecmdtext(buffer, &length);
  if (s->targetrev >= 1 && s->targetrev <= 6) stripcmdhoriz(buffer, &length);
  uint8_t head[3] = {static_cast<uint8_t>(kind), static_cast<uint8_t>((length >> 8) & 0xFF),
                     static_cast<uint8_t>(length & 0xFF)};
  wswritebytes(head, 3);
  wswritebytes(reinterpret_cast<const uint8_t*>(buffer), length);
}

// Has the form of a log line without the kind byte, for readwstextline. The length must not be
// negative.
void writewstextline(const char* text, int length) {
  if (length > kWsMaxText) length = kWsMaxText;
  uint8_t head[2] = {static_cast<uint8_t>((length >> 8) & 0xFF), static_cast<uint8_t>(length & 0xFF)};
  wswritebytes(head, 2);
  wswritebytes(reinterpret_cast<const uint8_t*>(text), length);
}

// Rewrites command text for older revisions in place. The result can be longer than the input, so
// the buffer must hold kWsMaxText + 1 characters.
void downgradecmdtext(char* text, int* length) {
  std::string t(text, static_cast<size_t>(*length));
  for (size_t at = t.find("#MSIZE"); at != std::string::npos; at = t.find("#MSIZE", at)) {
    t.replace(at, 6, "LIBRARY(TEXTSIZE)*78");
    // The replacement has 20 characters, and the search goes on behind it. "H=#MSIZE" becomes
    // "H=LIBRARY(TEXTSIZE)*78".
    at += 20;
  }
  size_t at = t.find("EXTLEN");
  if (at == std::string::npos) at = t.find("extlen");
  if (at != std::string::npos) {
    size_t stop = at + 6;
    // That character may itself be a blank, which would otherwise end the loop below before the
    // value. From "EXTLEN 5 X" the part "EXTLEN 5" is removed, leaving " X".
    if (stop < t.size()) ++stop;  // the character after the keyword
    while (stop < t.size() && t[stop] != ' ') ++stop;
    t.erase(at, stop - at);
  }
  if (t.size() > kWsMaxText) t.resize(kWsMaxText);
  std::memcpy(text, t.data(), t.size());
  text[t.size()] = '\0';
  *length = static_cast<int>(t.size());
}

// Changes only text that begins with one of the verbs, written all in capitals or all in small
// letters, and removes the first option found together with the blank before it: "group HORIZ X"
// becomes "group X". The text never grows, so the caller's buffer is large enough.
void stripcmdhoriz(char* text, int* length) {
  std::string t(text, static_cast<size_t>(*length));
  static const char* const verbs[] = {"group", "GROUP", "trans", "TRANS", "dup", "DUP"};
  bool applies = false;
  for (const char* v : verbs) applies = applies || t.compare(0, std::strlen(v), v) == 0;
  if (!applies) return;
  size_t at = t.find(" HORIZ");
  if (at == std::string::npos) at = t.find(" horiz");
  if (at == std::string::npos) return;
  t.erase(at, 6);
  std::memcpy(text, t.data(), t.size());
  text[t.size()] = '\0';
  *length = static_cast<int>(t.size());
}

// Tells whether the texture words of a model's meshes fail to run 1, 2, 3 in mesh order, with the
// count starting again for each model. Words 1, 2, 3 give false, while 1, 3 or a repeated 1, 1
// gives true. createwsfile then chooses another format level.
bool texturenumbergap(zdoc_tag* doc) {
  if (!is3ddocument(doc)) return false;
  for (const z3dmodel& m : doc->foldmodel->scene.models) {
    int expected = 1;
    for (const z3dmesh& mesh : m.meshes) {
      const int16_t word = meshtextureword(mesh);
      // Meshes without a texture word or without vertices take no number and so make no gap.
      if (word == 0 || mesh.vertices.empty()) continue;
      if (word != expected) return true;
      ++expected;
    }
  }
  return false;
}

// Counts over all models. A document without a fold model gives 0, and createwsfile adds the mesh
// vector area only for a count above 0.
int countvectormeshes(zdoc_tag* doc) {
  if (doc == nullptr || doc->foldmodel == nullptr) return 0;
  int n = 0;
  for (const z3dmodel& m : doc->foldmodel->scene.models)
    for (const z3dmesh& mesh : m.meshes) n += mesh.hasvectors ? 1 : 0;
  return n;
}
