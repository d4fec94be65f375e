// The page, header, directory, record and field layer of old-format
// workspaces, and their value encodings.
#include "core/ws/oldwsfile.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/lang/message.h"
#include "core/model/consoleask.h"
#include "core/model/work.h"
#include "korvid/channels.h"
#include "core/ws/oldwsread.h"
#include "core/ws/oldwswrite.h"
#include "korvid/settings.h"
#include "platform/base/paths.h"

// One state serves the reader and the writer, so one old workspace can be open at a time. It is
// made on first use and lives until freeoldws.
zoldwsstate* goldws = nullptr;

namespace {

// The layout bytes new workspaces get.
constexpr uint8_t kDefaultLayout[kOldLayoutBytes] = {5, 120, 14, 16, 0, 4, 6, 16, 2, 4, 6, 4, 2, 6, 6, 0};

// Set when openoldwsfile opened the file itself. A file handed to useoldwritefile belongs to its
// caller and is not closed here.
uint8_t ownsfile = 0;

zoldwsstate& st() {
  if (goldws == nullptr) resetoldws();
  return *goldws;
}

// The layout bytes come from the defaults until readoldheader replaces them with the file's own,
// so offsets inside pages must be taken through this function and not cached across an open.
int lay(int i) { return st().layout[i]; }

// ---- checked access to a page: an offset outside the page is an internal
// error and reads as 0.
int16_t get16at(const uint8_t* page, int off) {
  if (off < 0 || off + 2 > kOldPageSize) {
    oldinternalerror("ADRVOF");
    return 0;
  }
  return oldget16(page + off);
}

bool put16at(uint8_t* page, int off, int value) {
  if (off < 0 || off + 2 > kOldPageSize) {
    oldinternalerror("ADRVOF");
    return false;
  }
  oldput16(page + off, value);
  return true;
}

// ---- the file
int rawread(int32_t n, uint8_t* buffer) {
  zoldwsstate& s = st();
  // Pages count from 1, so page 3 starts at two page sizes. Callbacks take precedence over the
  // file. The result is the number of bytes read, which may be short at the file's end, or -1 when
  // the seek fails.
  const long offset = static_cast<long>(n - 1) * kOldPageSize;
  if (s.callbacks != nullptr) {
    if (s.callbacks->seek == nullptr || s.callbacks->read == nullptr ||
        s.callbacks->seek(-1, -1, static_cast<int32_t>(offset), 0) == -1)
      return -1;
    return s.callbacks->read(-1, -1, reinterpret_cast<char*>(buffer), kOldPageSize);
  }
  if (s.file == nullptr || std::fseek(s.file, offset, SEEK_SET) != 0) return -1;
  return static_cast<int>(std::fread(buffer, 1, kOldPageSize, s.file));
}

bool rawwrite(int32_t n, const uint8_t* buffer) {
  zoldwsstate& s = st();
  const long offset = static_cast<long>(n - 1) * kOldPageSize;
  if (s.callbacks != nullptr) {
    if (s.callbacks->seek == nullptr || s.callbacks->write == nullptr ||
        s.callbacks->seek(-1, -1, static_cast<int32_t>(offset), 0) == -1)
      return false;
    // A partly written page counts as a failure, as it does for the file below.
    return s.callbacks->write(-1, -1, reinterpret_cast<const char*>(buffer), kOldPageSize) == kOldPageSize;
  }
  if (s.file == nullptr || std::fseek(s.file, offset, SEEK_SET) != 0) return false;
  return std::fwrite(buffer, 1, kOldPageSize, s.file) == static_cast<size_t>(kOldPageSize);
}

// ---- the page cache
void touchnode(int node) {
  // The order list runs from most to least recently used. Touching node 1 in the order 2, 0, 1
  // shifts the two others down and gives 1, 2, 0; takenode then evicts from the end.
  zoldwsstate& s = st();
  int at = 0;
  while (at < kOldCacheNodes && s.order[at] != node) ++at;
  if (at == kOldCacheNodes) return;
  for (; at > 0; --at) s.order[at] = s.order[at - 1];
  s.order[0] = static_cast<int8_t>(node);
}

// Page 0 marks an empty node, so callers must ask for pages from 1 on.
int findnode(int32_t n) {
  zoldwsstate& s = st();
  for (int i = 0; i < kOldCacheNodes; ++i)
    if (s.cache[i].page == n) return i;
  return -1;
}

void flushnode(int node) {
  zoldwsstate& s = st();
  zoldcachenode& c = s.cache[node];
  if (c.page == 0 || !c.dirty) return;
  // A page past the file's end first fills the gap with copies of itself,
  // so that the file never has a hole.
  bool ok = true;
  // With 4 pages written and page 7 to flush, pages 5 and 6 are filled first; their own contents
  // replace the filler when their nodes are flushed.
  for (int32_t p = s.pageswritten + 1; p < c.page && ok; ++p) ok = rawwrite(p, c.data);
  if (ok) ok = rawwrite(c.page, c.data);
  if (!ok) {
    if (msgok()) setmsg("UFAWRI");
    return;
  }
  if (c.page > s.pageswritten) s.pageswritten = c.page;
  // Reached after a successful write only, so a failed page stays dirty and pageswritten still
  // tells what the file holds.
  c.dirty = 0;
}

// The least recently used node, written back first when dirty.
int takenode() {
  zoldwsstate& s = st();
  // The node keeps its place at the end of the order list; the caller must give it a page and
  // touch it, or the next call takes it again.
  const int node = s.order[kOldCacheNodes - 1];
  flushnode(node);
  s.cache[node].page = 0;
  s.cache[node].dirty = 0;
  return node;
}

void loadbuf(zoldpagebuf& buf, int32_t n) {
  // A buffer that already names the page is not read again. A change to a buffered page therefore
  // has to be made in that buffer and then passed to writeoldpage, or buffer and cache drift
  // apart.
  if (buf.page == n) return;
  readoldpage(n, buf.data);
  buf.page = n;
}

// The group holding page n and the first page of that group; -1 when none.
int groupof(int32_t n, int32_t* first) {
  zoldwsstate& s = st();
  // Groups follow one another without gaps, so a group begins one past the last page of the one
  // before. With last pages 120 and 240, page 130 is in group 1 (counted from 0), whose first page
  // is 121.
  int32_t lo = 1;
  for (int g = 0; g < s.ngroups; ++g) {
    if (n >= lo && n <= s.groups[g].lastpage) {
      *first = lo;
      return g;
    }
    lo = s.groups[g].lastpage + 1;
  }
  return -1;
}

// The offset of page n's entry in its group's pool map, the map loaded.
int poolentry(int g, int32_t first, int32_t n) {
  zoldwsstate& s = st();
  const int32_t pool = s.groups[g].poolpage;
  if (pool < 1 || pool > s.pages) {
    oldinternalerror("ADPPMP");
    return -1;
  }
  loadbuf(s.poolbuf, pool);
  // The map holds a 16-bit entry per page of the group. The bytes below 4 are its kind and the
  // head of its free list, hence the lower bound. The offset refers to poolbuf and is good until
  // another map is loaded.
  const int off = lay(OLDLAY_POOLENTRY) + 2 * (n - first);
  if (off < 4 || off + 2 > kOldPageSize) {
    oldinternalerror("ADPPMP");
    return -1;
  }
  return off;
}

// A chain cannot visit more pages than there are, so a walk that takes more steps is running in a
// circle. When reading, a file shorter than its header says lowers the limit to the whole pages
// present.
int steplimit() {
  const zoldwsstate& s = st();
  int32_t limit = s.pages;
  if (!s.writing && s.filepages > 0 && s.filepages < limit) limit = s.filepages;
  return limit < 1 ? 1 : limit;
}

// The record at a slot of the record buffer's page.
bool slotrecord(int32_t page, int slot, zoldrec* rec) {
  // The caller must have loaded the page through loadrecordpage. The page argument is the number
  // used in record addresses, while rec->page receives the page of the file that the pool map gave
  // for it.
  zoldwsstate& s = st();
  const uint8_t* d = s.recbuf.data;
  const int kind = oldget16(d);
  *rec = zoldrec{};
  if (kind == OLDPAGE_CHAINHEADS || kind == OLDPAGE_FIXED) {
    const int count = oldget16(d + 6);
    const int length = oldget16(d + 10);
    if (slot < 1 || slot > count || slot > kOldMaxSlots || length < 1) {
      oldinternalerror("ADRFRL");
      return false;
    }
    const int pos = lay(OLDLAY_FIXEDHEAD) + (slot - 1) * (length + lay(OLDLAY_FIXEDGAP));
    if (pos + length > kOldPageSize) {
      oldinternalerror("ADRFRL");
      return false;
    }
    // A fixed record stores no number; it is made from its place and is negative. Page 3, slot 2
    // gives 3 * 32 + 1 - 32768 = -32671, which oldrecordaddress turns back into the same page and
    // slot.
    rec->number = static_cast<int16_t>(page * 32 + slot - 1 - 32768);
    rec->type = oldget16(d + 12);
    rec->page = s.recbuf.page;
    rec->slot = static_cast<int16_t>(slot);
    rec->pos = static_cast<int16_t>(pos);
    rec->length = static_cast<int16_t>(length);
    return true;
  }
  if (kind == OLDPAGE_VARIABLE) {
    const int nslots = oldget16(d + 8);
    const int entry = lay(OLDLAY_VARHEAD) + (slot - 1) * lay(OLDLAY_SLOT);
    if (slot < 1 || slot > nslots || entry + 6 > kOldPageSize) {
      oldinternalerror("ADRVOF");
      return false;
    }
    // A slot entry has three words: position, length and the next slot in the page's order. The
    // position counts from 1 and points at the record's head; rec->pos points behind that head, at
    // the data.
    const int position = oldget16(d + entry);
    const int length = oldget16(d + entry + 2);
    const int start = position - 1;
    const int pos = start + lay(OLDLAY_RECHEAD);
    if (position < 1 || length < 0 || start + 4 > kOldPageSize || pos + length > kOldPageSize) {
      oldinternalerror("ADRVOF");
      return false;
    }
    rec->number = oldget16(d + start);
    rec->type = oldget16(d + start + 2);
    rec->page = s.recbuf.page;
    rec->slot = static_cast<int16_t>(slot);
    rec->pos = static_cast<int16_t>(pos);
    rec->length = static_cast<int16_t>(length);
    return true;
  }
  oldinternalerror("ADRVOF");
  return false;
}

// The first record of a chain from page on (pages without records are
// passed over); false at the end.
bool walkfrom(int32_t page, zoldcursor* cur) {
  zoldwsstate& s = st();
  while (page != 0 && msgok()) {
    // The count is kept in the cursor and goes on over later calls, so it bounds the whole chain
    // and not just this stretch of empty pages.
    if (++cur->steps > steplimit()) {
      oldinternalerror("ADRCHN");
      return false;
    }
    if (!loadrecordpage(page)) return false;
    const uint8_t* d = s.recbuf.data;
    const int kind = oldget16(d);
    int slot = 0;
    if (kind == OLDPAGE_CHAINHEADS || kind == OLDPAGE_FIXED) {
      if (oldget16(d + 6) > 0) slot = 1;
    } else if (kind == OLDPAGE_VARIABLE) {
      // Variable records have an order of their own: this word names the first slot of it, and 0
      // means that the page has no record.
      slot = oldget16(d + 6);
    } else {
      oldinternalerror("ADRCHN");
      return false;
    }
    if (slot != 0) {
      cur->inpage = 1;
      if (!slotrecord(page, slot, &cur->rec)) return false;
      cur->rec.page = s.recbuf.page;
      cur->pageno = page;
      return true;
    }
    page = oldget16(d + 2);
  }
  return false;
}

// A record number of 0 is the sign that the walk has ended; nextinoldchain does nothing with such
// a cursor.
void endcursor(zoldcursor* cur) { cur->rec = zoldrec{}; }

void ensurerec(const zoldrec& rec) {
  zoldwsstate& s = st();
  // Other lookups may have put another page into the buffer since the record was located. rec.page
  // is already the page in the file, so no pool map is needed.
  if (s.recbuf.page != rec.page) {
    readoldpage(rec.page, s.recbuf.data);
    s.recbuf.page = rec.page;
  }
}

// Writes the record buffer back into the cache.
void storerecbuf() {
  zoldwsstate& s = st();
  if (s.recbuf.page > 0) writeoldpage(s.recbuf.page, s.recbuf.data);
}

// Header layout shared by reading and writing: where the next item of size
// bytes goes, moving to the next header page when it would start past
// maxstart.
struct headerpos {
  int page;
  int pos;
};

// Page 1 starts its items at byte 12, behind its fixed words, and a following page at byte 2,
// behind its kind. oldheaderpages, readoldheader and writeoldheader must step with the same limits
// in the same order, or they disagree about where an item lies.
bool headerstep(headerpos* hp, int maxstart) {
  if (hp->pos <= maxstart) return false;
  ++hp->page;
  hp->pos = 2;
  return true;
}

// The record definition file found under the logical name RECDEFS.
std::FILE* openrecdefs() {
  std::string name = getenvsetting("RECDEFS");
  if (name.empty()) name = "RECDEFS";
  return std::fopen(qb::tosyspath(qb::resolvepath(name)).c_str(), "rb");
}

double pow10(int k) {
  static const double table[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  // Powers of ten up to 1e22 are exact in a double, so scaling with the table adds no error of its
  // own beyond the one multiplication or division.
  return k >= 0 && k <= 22 ? table[k] : std::pow(10.0, k);
}

}  // namespace

// High byte first and sign extended: the bytes 0xff 0xfe read as -2. The signs in pool maps,
// directory pages and record numbers depend on this.
int16_t oldget16(const uint8_t* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }
int32_t oldget32(const uint8_t* p) {
  return static_cast<int32_t>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
}
// The low 16 bits are kept, so 40,000 would read back as -25,536; callers must keep their values
// within a signed word.
void oldput16(uint8_t* p, int value) {
  p[0] = static_cast<uint8_t>((value >> 8) & 0xff);
  p[1] = static_cast<uint8_t>(value & 0xff);
}
void oldput32(uint8_t* p, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

void oldinternalerror(const char* code) {
  // The pages a cut file lacks read as zeros: page and record numbers
  // taken from them are the cut showing, not a fault of the reader.
  if (!st().writing && st().pagemissing != 0) {
    if (msgok()) setmsg("UIFEOF");
    return;
  }
  ++st().internalerrors;
  internalerror(code);
}

void resetoldws() {
  if (goldws == nullptr) goldws = static_cast<zoldwsstate*>(std::calloc(1, sizeof(zoldwsstate)));
  if (goldws == nullptr) std::abort();
  zoldwsstate& s = *goldws;
  // A file this layer opened and nobody closed would be lost with the state.
  if (s.file != nullptr && ownsfile) std::fclose(s.file);
  // The reader's free lists survive a reset; everything else starts anew.
  zoldtravnode* travfree = s.travfree;
  zoldsecnode* secfree = s.secfree;
  // Zeroing also empties the cache and the page buffers, because page 0 marks them as unused. The
  // order list and the layout cannot be zero and are filled again below.
  std::memset(&s, 0, sizeof s);
  s.travfree = travfree;
  s.secfree = secfree;
  for (int i = 0; i < kOldCacheNodes; ++i) s.order[i] = static_cast<int8_t>(i);
  std::memcpy(s.layout, kDefaultLayout, sizeof s.layout);
  ownsfile = 0;
}

// This must come before createoldws: the reset throws away cached pages that are not yet written.
void useoldwritefile(std::FILE* file, const zfileiofns_tag* callbacks) {
  resetoldws();
  zoldwsstate& s = st();
  s.file = callbacks != nullptr ? nullptr : file;
  s.callbacks = callbacks;
  s.writing = 1;
  s.pageswritten = 0;
}

void openoldwsfile(const char* name, const zfileiofns_tag* callbacks) {
  resetoldws();
  zoldwsstate& s = st();
  if (callbacks != nullptr) {
    s.callbacks = callbacks;
  } else {
    if (name == nullptr) name = "";
    const zsearchentry* list = getsearchlist();
    if (list != nullptr && name[0] != '\0' && isbarefilename(name)) {
      // The list is searched for a bare file name only, and the first entry whose file opens wins.
      // If none does, the name is tried as given.
      for (const zsearchentry* e = list; e != nullptr && s.file == nullptr; e = e->next) {
        if (e->kind != kSearchText && e->kind != kSearchIcode) continue;
        char path[kChannelNameSize];
        makefilepath(e->path, name, path);
        s.file = std::fopen(qb::tosyspath(qb::resolvepath(path)).c_str(), "rb");
      }
    }
    if (s.file == nullptr) s.file = std::fopen(qb::tosyspath(qb::resolvepath(name)).c_str(), "rb");
    if (s.file == nullptr) {
      setmsgfilename(name);
      setmsg("UFANEX");
      return;
    }
    ownsfile = 1;
  }
  // Page 1 alone first: the header tells how many pages there are.
  s.pages = 1;
  uint8_t page1[kOldPageSize] = {};
  const int got = rawread(1, page1);
  if (got != kOldPageSize || !checkoldheader(page1)) {
    closeoldfile();
    setmsg("UIFWSP");
    return;
  }
  s.pages = oldget16(page1 + 8);
  // steplimit works with the smaller of the header's page count and the whole pages on disk. With
  // callbacks no size is asked for and the header's count stands.
  s.filepages = s.pages;
  if (s.file != nullptr) {
    struct stat sb;
    if (::fstat(fileno(s.file), &sb) == 0) {
      const long long whole = static_cast<long long>(sb.st_size) / kOldPageSize;
      if (whole < s.filepages) s.filepages = static_cast<int32_t>(whole);
    }
  }
  if (s.pages < 1) {
    closeoldfile();
    setmsg("UIFWSP");
    return;
  }
  // s.pages must be set by now, because readoldpage refuses pages beyond it. Success shows in the
  // message code alone; a header that cannot be read closes the file again.
  readoldheader();
  if (!msgok()) closeoldfile();
}

// The state and its cached pages remain; just the file and callbacks go. Both pointers are
// cleared, so a second call does nothing more.
void closeoldfile() {
  if (goldws == nullptr) return;
  zoldwsstate& s = *goldws;
  if (s.file != nullptr && ownsfile) std::fclose(s.file);
  s.file = nullptr;
  s.callbacks = nullptr;
  ownsfile = 0;
}

void freeoldws() {
  closeoldfile();
  if (goldws == nullptr) return;
  // The pools go first: their list heads lie in the state and would be lost with it.
  freeoldreadpools();
  freeoldwriter();
  std::free(goldws);
  goldws = nullptr;
}

// The buffer is filled in every case: from the cache, from the file, or with zeros where the page
// number is out of range or the read falls short. Callers can therefore look at it without a
// check, and zeros then fail their own tests.
void readoldpage(int32_t n, uint8_t* buffer) {
  zoldwsstate& s = st();
  if (n < 1 || n > s.pages) {
    oldinternalerror("ADPPMP");
    std::memset(buffer, 0, kOldPageSize);
    return;
  }
  const int node = findnode(n);
  if (node >= 0) {
    std::memcpy(buffer, s.cache[node].data, kOldPageSize);
    touchnode(node);
    return;
  }
  int got = rawread(n, buffer);
  if (got < 0) got = 0;
  if (got < kOldPageSize) {
    std::memset(buffer + got, 0, static_cast<size_t>(kOldPageSize - got));
    // The writer reads pages it has not written yet; a reader that finds a
    // page missing has a cut file.
    if (!s.writing) {
      s.pagemissing = 1;
      if (msgok()) setmsg("UIFEOF");
    }
  }
  const int fresh = takenode();
  s.cache[fresh].page = n;
  s.cache[fresh].dirty = 0;
  std::memcpy(s.cache[fresh].data, buffer, kOldPageSize);
  touchnode(fresh);
}

// The page goes into the cache and reaches the file when its node is evicted or flushalloldpages
// runs. The old content is not read first, since the caller's buffer covers the whole page.
void writeoldpage(int32_t n, const uint8_t* buffer) {
  zoldwsstate& s = st();
  if (n < 1 || n > s.pages) {
    oldinternalerror("ADPPMP");
    return;
  }
  int node = findnode(n);
  if (node < 0) {
    node = takenode();
    s.cache[node].page = n;
  }
  std::memcpy(s.cache[node].data, buffer, kOldPageSize);
  s.cache[node].dirty = 1;
  touchnode(node);
}

void flushalloldpages() {
  zoldwsstate& s = st();
  // Nodes are flushed in cache order and not in page order, which flushnode copes with by filling
  // gaps. The first failure ends the loop.
  for (int i = 0; i < kOldCacheNodes && msgok(); ++i) flushnode(i);
  // A write error may show up only when the stream's own buffer is emptied.
  if (s.file != nullptr && msgok() && std::fflush(s.file) != 0) setmsg("UFAWRI");
}

bool loadrecordpage(int32_t n) {
  zoldwsstate& s = st();
  int32_t first = 0;
  const int g = groupof(n, &first);
  if (g < 0) {
    oldinternalerror("ADPPMP");
    return false;
  }
  const int off = poolentry(g, first, n);
  if (off < 0) return false;
  const int entry = oldget16(s.poolbuf.data + off);
  // Records name pages by a number that the group's pool map translates. The sign says whether
  // that number is in use and does not matter here: an entry of -57 for page 40 loads page 57 of
  // the file.
  const int32_t page = entry < 0 ? -entry : entry;
  if (page < 1 || page > s.pages) {
    oldinternalerror("ADPPMP");
    return false;
  }
  loadbuf(s.recbuf, page);
  return msgok();
}

// ---- header

bool checkoldheader(const uint8_t* page1) {
  // The first two 16-bit words must be 1 and 3; writeoldheader puts that 3 at byte 2.
  return page1[0] == 0 && page1[1] == 1 && page1[2] == 0 && page1[3] == 3;
}

// Replays the layout of writeoldheader without writing, to tell whether one more entry still fits.
// With one group the directory entries start at byte 22, the 39th starts at 250, and the 40th
// opens page 2 at byte 2.
int oldheaderpages(int groups, int direntries, int types) {
  headerpos hp{1, 12};
  for (int g = 0; g < groups; ++g) {
    headerstep(&hp, 250);
    hp.pos += 8;
  }
  headerstep(&hp, 250);
  hp.pos += 2;
  for (int d = 0; d < direntries; ++d) {
    headerstep(&hp, 250);
    hp.pos += 6;
  }
  headerstep(&hp, 250);
  hp.pos += 2;
  for (int t = 0; t < types; ++t) {
    headerstep(&hp, 250);
    hp.pos += 6;
  }
  headerstep(&hp, 240);
  hp.pos += kOldLayoutBytes;
  headerstep(&hp, 250);
  return hp.page;
}

void readoldheader() {
  zoldwsstate& s = st();
  uint8_t buf[kOldPageSize];
  headerpos hp{1, 12};
  readoldpage(1, buf);
  bool bad = false;
  // A following page must lie within the workspace and be of the header kind. After bad is set
  // nothing more is stored, so no count taken from a stray page reaches the loops.
  auto step = [&](int maxstart) {
    if (headerstep(&hp, maxstart)) {
      if (hp.page > s.pages) {
        bad = true;
        return;
      }
      readoldpage(hp.page, buf);
      if (oldget16(buf) != OLDPAGE_HEADER) bad = true;
    }
  };
  std::memset(s.groups, 0, sizeof s.groups);
  s.ngroups = oldget16(buf + 10);
  // The counts are checked before their loops because the arrays they fill have fixed sizes.
  if (s.ngroups < 1 || s.ngroups > kOldMaxGroups) bad = true;
  for (int g = 0; g < s.ngroups && !bad; ++g) {
    step(250);
    if (bad) break;
    zoldgroup& e = s.groups[g];
    e.poolpage = oldget16(buf + hp.pos);
    e.lastpage = oldget16(buf + hp.pos + 2);
    e.freepages = oldget16(buf + hp.pos + 4);
    e.freelist = oldget16(buf + hp.pos + 6);
    hp.pos += 8;
  }
  if (!bad) step(250);
  if (!bad) {
    s.ndir = oldget16(buf + hp.pos);
    hp.pos += 2;
    if (s.ndir < 0 || s.ndir > kOldMaxDirEntries) bad = true;
  }
  for (int d = 0; d < s.ndir && !bad; ++d) {
    step(250);
    if (bad) break;
    s.dir[d].page = oldget16(buf + hp.pos);
    s.dir[d].lastnum = oldget16(buf + hp.pos + 2);
    s.dir[d].freecount = oldget16(buf + hp.pos + 4);
    hp.pos += 6;
  }
  if (!bad) step(250);
  if (!bad) {
    s.ntypes = oldget16(buf + hp.pos);
    hp.pos += 2;
    if (s.ntypes < 0 || s.ntypes > kOldMaxRecTypes) bad = true;
  }
  for (int t = 0; t < s.ntypes && !bad; ++t) {
    step(250);
    if (bad) break;
    s.types[t].fieldcount = oldget16(buf + hp.pos);
    s.types[t].defpage = oldget16(buf + hp.pos + 2);
    s.types[t].defoffset = oldget16(buf + hp.pos + 4);
    hp.pos += 6;
  }
  if (!bad) step(240);
  if (!bad) {
    // From here on lay() answers with the file's own layout, which the record and definition
    // readers need.
    std::memcpy(s.layout, buf + hp.pos, kOldLayoutBytes);
    hp.pos += kOldLayoutBytes;
    step(250);
  }
  if (!bad) {
    for (int r = 0; r < 3; ++r) s.roots[r] = oldget16(buf + hp.pos + 2 * r);
  }
  // A message already set, such as the one for a cut file, says more and is kept.
  if (bad && msgok()) setmsg("UIFWSP");
}

// Groups, directory and free counts change with allocations, so this runs at the end, from
// endoldws. The order and step limits are those of readoldheader.
void writeoldheader() {
  zoldwsstate& s = st();
  uint8_t buf[kOldPageSize] = {};
  oldput16(buf, OLDPAGE_HEADER);
  oldput16(buf + 2, 3);
  oldput16(buf + 4, 8000);
  oldput16(buf + 6, 7900);
  oldput16(buf + 8, s.pages);
  oldput16(buf + 10, s.ngroups);
  headerpos hp{1, 12};
  auto step = [&](int maxstart) {
    const int page = hp.page;
    if (!headerstep(&hp, maxstart)) return;
    // Record definitions follow directly behind the header, so a page past headerpages is not
    // written; it would overwrite them.
    if (page <= s.headerpages) writeoldpage(page, buf);
    std::memset(buf, 0, sizeof buf);
    oldput16(buf, OLDPAGE_HEADER);
    // The directory grows only while the header still fits its pages.
    if (hp.page > s.headerpages && msgok()) setmsg("FDPPHF");
  };
  for (int g = 0; g < s.ngroups; ++g) {
    step(250);
    const zoldgroup& e = s.groups[g];
    oldput16(buf + hp.pos, e.poolpage);
    oldput16(buf + hp.pos + 2, e.lastpage);
    oldput16(buf + hp.pos + 4, e.freepages);
    oldput16(buf + hp.pos + 6, e.freelist);
    hp.pos += 8;
  }
  step(250);
  oldput16(buf + hp.pos, s.ndir);
  hp.pos += 2;
  for (int d = 0; d < s.ndir; ++d) {
    step(250);
    oldput16(buf + hp.pos, s.dir[d].page);
    oldput16(buf + hp.pos + 2, s.dir[d].lastnum);
    oldput16(buf + hp.pos + 4, s.dir[d].freecount);
    hp.pos += 6;
  }
  step(250);
  oldput16(buf + hp.pos, s.ntypes);
  hp.pos += 2;
  for (int t = 0; t < s.ntypes; ++t) {
    step(250);
    oldput16(buf + hp.pos, s.types[t].fieldcount);
    oldput16(buf + hp.pos + 2, s.types[t].defpage);
    oldput16(buf + hp.pos + 4, s.types[t].defoffset);
    hp.pos += 6;
  }
  step(240);
  std::memcpy(buf + hp.pos, s.layout, kOldLayoutBytes);
  hp.pos += kOldLayoutBytes;
  step(250);
  for (int r = 0; r < 3; ++r) oldput16(buf + hp.pos + 2 * r, s.roots[r]);
  if (hp.page <= s.headerpages) writeoldpage(hp.page, buf);
}

// ---- allocation and the directory

int32_t allocoldpage(int kind) {
  zoldwsstate& s = st();
  int g1 = -1;
  // Two searches follow: one for a free page number, one for a page from a free list. In a
  // workspace from createoldws both meet on the same page. If page 6 is the first free one and
  // links to 7, its entry goes from 7 to -7 and then to -6, and the list head moves from 6 to 7.
  for (int g = 0; g < s.ngroups; ++g) {
    if (s.groups[g].freepages > 0) {
      g1 = g;
      break;
    }
  }
  if (g1 < 0) {
    setmsg("FDPPHF");
    return 0;
  }
  int32_t first = g1 == 0 ? 1 : s.groups[g1 - 1].lastpage + 1;
  int32_t page = 0;
  int off = -1;
  for (int32_t p = first; p <= s.groups[g1].lastpage; ++p) {
    off = poolentry(g1, first, p);
    if (off < 0) return 0;
    if (oldget16(s.poolbuf.data + off) > 0) {
      page = p;
      break;
    }
  }
  if (page == 0) {
    oldinternalerror("ADPPHH");
    setmsg("FDPPHF");
    return 0;
  }
  // Records on pages above 1,023 would get addresses past 32,767, which read
  // back as other records: such pages count as no page at all.
  if (page > kOldLastRecordPage) {
    setmsg("FDPPHF");
    return 0;
  }
  // A negative entry marks the number as used; the link stays readable in its absolute value for
  // the free-list step below.
  oldput16(s.poolbuf.data + off, -oldget16(s.poolbuf.data + off));
  --s.groups[g1].freepages;
  writeoldpage(s.poolbuf.page, s.poolbuf.data);

  int g2 = -1;
  for (int g = 0; g < s.ngroups; ++g) {
    if (s.groups[g].freelist > 0) {
      g2 = g;
      break;
    }
  }
  if (g2 < 0) {
    setmsg("FDPLGF");
    return 0;
  }
  first = g2 == 0 ? 1 : s.groups[g2 - 1].lastpage + 1;
  const int32_t pool = s.groups[g2].poolpage;
  if (pool < 1 || pool > s.pages) {
    oldinternalerror("ADPPMP");
    return 0;
  }
  loadbuf(s.poolbuf, pool);
  const int32_t head = oldget16(s.poolbuf.data + 2);
  // The last free page links to 1, so a head below 2 means that the list has run out.
  if (head < 2 || head < first || head > s.groups[g2].lastpage) {
    oldinternalerror("ADPLGH");
  } else {
    const int hoff = poolentry(g2, first, head);
    if (hoff >= 0) {
      const int old = oldget16(s.poolbuf.data + hoff);
      oldput16(s.poolbuf.data + hoff, old < 0 ? -page : page);
      oldput16(s.poolbuf.data + 2, old < 0 ? -old : old);
      --s.groups[g2].freelist;
      writeoldpage(s.poolbuf.page, s.poolbuf.data);
    }
  }
  uint8_t fresh[kOldPageSize] = {};
  // The new page is all zeros but for its kind, which gives the counts and links of a fresh page
  // their starting value.
  oldput16(fresh, kind);
  writeoldpage(page, fresh);
  return msgok() ? page : 0;
}

// Gives a variable record its number and files its address (page * 32 + slot - 1) under it.
// Returns 0 on failure, which is no valid number.
int16_t newoldrecordnumber(int32_t address) {
  zoldwsstate& s = st();
  int i = 0;
  while (i < s.ndir && s.dir[i].freecount <= 0) ++i;
  if (i == s.ndir) {
    // A new directory page for the next 125 numbers, while the header still
    // has room for its entry.
    // Every directory entry used is the file's own limit and is reported as
    // such; the save still treats it as a full workspace, so that the design
    // goes on to a larger size or the native format rather than records with
    // no number.
    if (s.ndir >= kOldMaxDirEntries) oldinternalerror("FDRFUL");
    if (s.ndir >= kOldMaxDirEntries || oldheaderpages(s.ngroups, s.ndir + 1, s.ntypes) > s.headerpages) {
      setmsg("FDPPHF");
      return 0;
    }
    const int32_t page = allocoldpage(OLDPAGE_DIRECTORY);
    if (page == 0) return 0;
    const int firstnum = (s.ndir > 0 ? s.dir[s.ndir - 1].lastnum : 0) + 1;
    loadbuf(s.dirbuf, page);
    std::memset(s.dirbuf.data, 0, kOldPageSize);
    oldput16(s.dirbuf.data, OLDPAGE_DIRECTORY);
    // Free numbers form a list of negative links. On a first page the head is -1, entry 0 holds
    // -2, entry 1 holds -3, and the last holds 0. Taking number 1 puts the address into entry 0
    // and moves the -2 to the head.
    oldput16(s.dirbuf.data + 2, -firstnum);
    for (int k = 0; k < kOldDirNumbers; ++k)
      oldput16(s.dirbuf.data + 4 + 2 * k, k + 1 < kOldDirNumbers ? -(firstnum + k + 1) : 0);
    writeoldpage(page, s.dirbuf.data);
    s.dir[s.ndir] = {static_cast<int16_t>(page), static_cast<int16_t>(firstnum + kOldDirNumbers - 1),
                     kOldDirNumbers};
    ++s.ndir;
  }
  // After a page has been added, i is the index of its entry, because the search above stopped at
  // the old count.
  zolddirentry& e = s.dir[i];
  if (e.page < 1 || e.page > s.pages) {
    oldinternalerror("ADRDIR");
    return 0;
  }
  loadbuf(s.dirbuf, e.page);
  const int prevlast = i > 0 ? s.dir[i - 1].lastnum : 0;
  const int head = -oldget16(s.dirbuf.data + 2);
  const int idx = head - prevlast - 1;
  if (head <= 0 || idx < 0 || idx >= kOldDirNumbers) {
    oldinternalerror("ADRDIR");
    return 0;
  }
  const int old = oldget16(s.dirbuf.data + 4 + 2 * idx);
  oldput16(s.dirbuf.data + 4 + 2 * idx, address);
  // The taken entry's link becomes the new head. It is already negative, or 0 when the page is
  // full.
  oldput16(s.dirbuf.data + 2, old);
  --e.freecount;
  writeoldpage(e.page, s.dirbuf.data);
  return static_cast<int16_t>(head);
}

bool oldrecordaddress(int16_t number, int32_t* page, int* slot) {
  zoldwsstate& s = st();
  int32_t address = 0;
  if (number < 0) {
    // A negative number is the address itself: -32671 gives 97, which is page 3 and slot 2.
    address = number + 32768;
  } else if (number == 0) {
    oldinternalerror("ADRNUM");
    return false;
  } else {
    int i = 0;
    while (i < s.ndir && s.dir[i].lastnum < number) ++i;
    if (i == s.ndir) {
      oldinternalerror("ADRNUM");
      return false;
    }
    const int prevlast = i > 0 ? s.dir[i - 1].lastnum : 0;
    // With 125 numbers to a directory page, number 130 is found on the second page: 130 - 125 - 1
    // = 4, the fifth entry.
    const int idx = number - prevlast - 1;
    if (idx < 0 || idx >= kOldDirNumbers || s.dir[i].page < 1 || s.dir[i].page > s.pages) {
      oldinternalerror("ADRDIR");
      return false;
    }
    loadbuf(s.dirbuf, s.dir[i].page);
    address = oldget16(s.dirbuf.data + 4 + 2 * idx);
    // Addresses are positive. A zero or a negative link belongs to a number that was not given
    // out.
    if (address <= 0) {
      oldinternalerror("ADRNUM");
      return false;
    }
  }
  *page = address / 32;
  *slot = address % 32 + 1;
  if (*page < 1 || *page > s.pages) {
    oldinternalerror("ADPPMP");
    return false;
  }
  return true;
}

// On success the record's page is left in the record buffer, which oldchainword and
// putoldchainword rely on when they use rec->pos directly.
bool locateoldrecord(int16_t number, zoldrec* rec) {
  *rec = zoldrec{};
  int32_t page = 0;
  int slot = 0;
  if (!oldrecordaddress(number, &page, &slot)) return false;
  if (!loadrecordpage(page)) return false;
  if (!slotrecord(page, slot, rec)) return false;
  // A variable-length record names itself: another number means the
  // directory points at a stranger.
  if (oldget16(st().recbuf.data) == OLDPAGE_VARIABLE && rec->number != number) {
    oldinternalerror("ADRNUM");
    *rec = zoldrec{};
    return false;
  }
  return true;
}

void firstinoldchain(int16_t head, zoldcursor* cur) {
  *cur = zoldcursor{};
  zoldrec h;
  if (!locateoldrecord(head, &h)) return;
  const int state = oldchainword(head, lay(OLDLAY_CHSTATE));
  // A state of 0 or less means that the chain has no page yet; the cursor stays zeroed, which
  // reads as the end. Otherwise the word behind the state names the first page.
  if (state <= 0) return;
  const int first = oldchainword(head, lay(OLDLAY_CHSTATE) + 2);
  if (!walkfrom(first, cur)) endcursor(cur);
}

void nextinoldchain(zoldcursor* cur) {
  zoldwsstate& s = st();
  if (cur->rec.number == 0) return;
  // The caller may have read other records since the last step, so the cursor's page is loaded
  // again before its slots are looked at.
  if (!loadrecordpage(cur->pageno)) {
    endcursor(cur);
    return;
  }
  const uint8_t* d = s.recbuf.data;
  const int kind = oldget16(d);
  int slot = 0;
  if (kind == OLDPAGE_CHAINHEADS || kind == OLDPAGE_FIXED) {
    if (cur->rec.slot < oldget16(d + 6)) slot = cur->rec.slot + 1;
  } else if (kind == OLDPAGE_VARIABLE) {
    const int entry = lay(OLDLAY_VARHEAD) + (cur->rec.slot - 1) * lay(OLDLAY_SLOT);
    slot = get16at(d, entry + 4);
    // On a page with three slots a fourth record can only be one seen before; without this test a
    // circular link would never end.
    if (slot != 0 && ++cur->inpage > oldget16(d + 8)) {
      // The page's record order runs in a circle.
      oldinternalerror("ADRCHN");
      endcursor(cur);
      return;
    }
  }
  if (slot != 0) {
    if (!slotrecord(cur->pageno, slot, &cur->rec)) endcursor(cur);
    return;
  }
  // The page has no further record: the walk goes on with the page named in the second word, where
  // 0 ends the chain.
  const int32_t next = oldget16(d + 2);
  if (next == 0 || !walkfrom(next, cur)) endcursor(cur);
}

// ---- record types and fields

namespace {

// The definition of a type: its page buffered, the offset of its head.
int typedefinition(int type) {
  zoldwsstate& s = st();
  if (type < 1 || type > s.ntypes) {
    oldinternalerror(type > kOldMaxRecTypes ? "ADRTPL" : "ADRURT");
    return -1;
  }
  const zoldrectype& t = s.types[type - 1];
  if (t.fieldcount <= 0 || t.defpage < 1 || t.defpage > s.pages || t.defoffset < 0 ||
      t.defoffset + 6 > kOldPageSize) {
    oldinternalerror("ADRURT");
    return -1;
  }
  // Definition pages are addressed directly, without the pool map. The head at the returned offset
  // holds the record length and the first and last field number; it stays in defbuf until another
  // definition page is loaded.
  loadbuf(s.defbuf, t.defpage);
  return t.defoffset;
}

}  // namespace

int oldrecordlength(int type) {
  const int off = typedefinition(type);
  if (off < 0) return 0;
  const int length = oldget16(st().defbuf.data + off);
  if (length < 1 || length > kOldPageSize) {
    oldinternalerror("ADRULN");
    return 0;
  }
  return length;
}

bool oldtypefield(int type, int field, int* offset, int* kind, int* length) {
  const int off = typedefinition(type);
  if (off < 0) return false;
  const uint8_t* d = st().defbuf.data;
  const int first = oldget16(d + off + 2);
  const int last = oldget16(d + off + 4);
  if (field < first || field > last) {
    oldinternalerror("SDDFCD");
    return false;
  }
  // Fields are numbered from first on, so with a first field of 10, field 12 is the third entry.
  // An entry gives the offset in the record's data, the kind and the length.
  const int e = off + lay(OLDLAY_FIELDFIRST) + (field - first) * lay(OLDLAY_FIELDSIZE);
  if (e + 6 > kOldPageSize) {
    oldinternalerror("ADRULN");
    return false;
  }
  *offset = oldget16(d + e);
  *kind = oldget16(d + e + 2);
  *length = oldget16(d + e + 4);
  return true;
}

namespace {

// The page offset of a field of the expected kind and length (a block of at
// most maxlen bytes); -1 after an internal error.
int fieldat(const zoldrec& rec, int field, int kind, int maxlen, int* len, bool writing) {
  int off = 0, fkind = 0, flen = 0;
  if (!oldtypefield(rec.type, field, &off, &fkind, &flen)) return -1;
  if (fkind != kind) {
    oldinternalerror(writing ? "ADDPUT" : (kind == OLDFIELD_BLOCK ? "ADDLEN" : "ADDGET"));
    return -1;
  }
  // Whole numbers take 2 bytes and reals 4, and the definition must agree. A block may have any
  // length from 1 to maxlen. The end of the field is then checked against the actual record, which
  // may be shorter than its type says.
  const int want = kind == OLDFIELD_INT ? 2 : (kind == OLDFIELD_REAL ? 4 : flen);
  if (flen != want || flen < 1 || flen > maxlen || off < 0 || off + flen > rec.length) {
    oldinternalerror("ADDLEN");
    return -1;
  }
  *len = flen;
  ensurerec(rec);
  return rec.pos + off;
}

}  // namespace

bool getoldfield(const zoldrec& rec, int field, int kind, uint8_t* out, int maxlen, int* len) {
  int flen = 0;
  const int at = fieldat(rec, field, kind, maxlen, &flen, false);
  if (at < 0) return false;
  std::memcpy(out, st().recbuf.data + at, static_cast<size_t>(flen));
  if (len != nullptr) *len = flen;
  return true;
}

bool putoldfield(const zoldrec& rec, int field, int kind, const uint8_t* in, int len) {
  int flen = 0;
  const int at = fieldat(rec, field, kind, kOldPageSize, &flen, true);
  if (at < 0) return false;
  // A field is replaced as a whole: shorter data is refused and not padded.
  if (len != flen) {
    oldinternalerror("ADDLEN");
    return false;
  }
  std::memcpy(st().recbuf.data + at, in, static_cast<size_t>(flen));
  // The change goes back into the cache at once, as the record buffer may be loaded with another
  // page by the next call.
  storerecbuf();
  return true;
}

bool getoldrecorddata(const zoldrec& rec, uint8_t* out, int n) {
  if (n < 0 || n > rec.length || rec.pos < 0 || rec.pos + n > kOldPageSize) {
    oldinternalerror("ADDLEN");
    return false;
  }
  ensurerec(rec);
  std::memcpy(out, st().recbuf.data + rec.pos, static_cast<size_t>(n));
  return true;
}

// A failed read also gives 0, so a caller that must tell the two apart has to look at the message
// code or the error count.
int getoldint(const zoldrec& rec, int field) {
  uint8_t b[2] = {};
  if (!getoldfield(rec, field, OLDFIELD_INT, b, 2, nullptr)) return 0;
  return oldget16(b);
}

float getoldrealfield(const zoldrec& rec, int field) {
  uint8_t b[4] = {};
  if (!getoldfield(rec, field, OLDFIELD_REAL, b, 4, nullptr)) return 0.0f;
  return getoldreal(oldget32(b));
}

void putoldint(const zoldrec& rec, int field, int value) {
  uint8_t b[2];
  oldput16(b, value);
  putoldfield(rec, field, OLDFIELD_INT, b, 2);
}

void putoldrealfield(const zoldrec& rec, int field, float value) {
  int32_t v = 0;
  putoldreal(value, &v);
  uint8_t b[4];
  oldput32(b, v);
  putoldfield(rec, field, OLDFIELD_REAL, b, 4);
}

// ---- chains

int oldchainword(int16_t head, int position) {
  // Chain heads are themselves records, so their words are reached like any other record's. The
  // position is a byte offset into the data, and a failure reads as 0.
  zoldrec h;
  if (!locateoldrecord(head, &h)) return 0;
  if (position < 0 || position + 2 > h.length) {
    oldinternalerror("ADRFRL");
    return 0;
  }
  return oldget16(st().recbuf.data + h.pos + position);
}

void putoldchainword(int16_t head, int position, int value) {
  zoldrec h;
  if (!locateoldrecord(head, &h)) return;
  if (position < 0 || position + 2 > h.length) {
    oldinternalerror("ADRFRL");
    return;
  }
  oldput16(st().recbuf.data + h.pos + position, value);
  storerecbuf();
}

namespace {

// A new page of a chain: fixed records of type (kind 5 or 6) or variable
// records (type below 1), naming the chain-head record.
int32_t newchainpage(int type, int16_t head) {
  zoldwsstate& s = st();
  const int kind = type < 1 ? OLDPAGE_VARIABLE : (type == OLDREC_CHAINHEAD ? OLDPAGE_CHAINHEADS : OLDPAGE_FIXED);
  int length = 0;
  if (type >= 1) {
    // The length is taken before a page is allocated, so an unknown type costs no page.
    length = oldrecordlength(type);
    if (length == 0) return 0;
  }
  const int32_t page = allocoldpage(kind);
  if (page == 0) return 0;
  loadbuf(s.recbuf, page);
  uint8_t* d = s.recbuf.data;
  // The page is not linked into the chain here; the caller does that from the page before it or
  // from the chain head. The record buffer now holds the new page, so what the caller had there
  // must be loaded again.
  oldput16(d + 2, 0);
  oldput16(d + 4, head);
  if (type >= 1) {
    int capacity = (kOldPageSize - lay(OLDLAY_FIXEDHEAD)) / (length + lay(OLDLAY_FIXEDGAP));
    // A record address leaves 32 places for the slot, so short records cannot use more slots than
    // the limit even where the page has room.
    if (capacity > kOldMaxSlots) capacity = kOldMaxSlots;
    oldput16(d + 6, 0);
    oldput16(d + 8, capacity);
    oldput16(d + 10, length);
    oldput16(d + 12, type);
  } else {
    oldput16(d + 6, 0);
    oldput16(d + 8, 0);
    oldput16(d + 10, 0);
    oldput16(d + 12, kOldPageSize - lay(OLDLAY_VARHEAD));
    // Record data grows down from the end of the page and slot entries grow up behind the page
    // head; this word is the last free byte, counted from 1.
    oldput16(d + 14, kOldPageSize);
  }
  storerecbuf();
  return page;
}

}  // namespace

bool newoldfixedrecord(int16_t head, zoldrec* rec) {
  zoldwsstate& s = st();
  const int statepos = lay(OLDLAY_CHSTATE);
  const int state = oldchainword(head, statepos);
  // State 2 means that the chain has more than one page and that its last page is recorded;
  // otherwise the walk starts at the first page.
  int32_t page = oldchainword(head, state == 2 ? statepos + 2 + lay(OLDLAY_CHLASTGAP) : statepos + 2);
  for (int steps = 0; msgok(); ++steps) {
    if (steps > steplimit()) {
      oldinternalerror("ADRCHN");
      return false;
    }
    if (!loadrecordpage(page)) return false;
    uint8_t* d = s.recbuf.data;
    const int count = oldget16(d + 6);
    if (count < oldget16(d + 8)) {
      oldput16(d + 6, count + 1);
      storerecbuf();
      return slotrecord(page, count + 1, rec);
    }
    const int32_t next = oldget16(d + 2);
    if (next != 0) {
      page = next;
      continue;
    }
    const int type = oldget16(d + 12);
    const int32_t fresh = newchainpage(type, head);
    if (fresh == 0) return false;
    // newchainpage left its own page in the record buffer; the full page has to return before its
    // link can be set.
    loadrecordpage(page);
    oldput16(s.recbuf.data + 2, fresh);
    storerecbuf();
    putoldchainword(head, statepos, 2);
    putoldchainword(head, statepos + 2 + lay(OLDLAY_CHLASTGAP), fresh);
    // The next round finds a page with a count of 0 and takes slot 1 there.
    page = fresh;
  }
  return false;
}

bool newoldrecord(int type, int16_t head, zoldrec* rec) {
  zoldwsstate& s = st();
  const int length = oldrecordlength(type);
  if (length == 0) return false;
  // A record costs its head, its data and one slot entry; this sum is compared with the page's
  // free bytes and taken off them below.
  const int need = lay(OLDLAY_RECHEAD) + length + lay(OLDLAY_SLOT);
  if (length > kOldMaxRecordData || need > kOldPageSize - lay(OLDLAY_VARHEAD)) {
    setmsg("SDRVRC");
    return false;
  }
  const int statepos = lay(OLDLAY_CHSTATE);
  const int lastpos = statepos + 2 + lay(OLDLAY_CHLASTGAP);
  const int state = oldchainword(head, statepos);
  int32_t page = oldchainword(head, state == 2 ? lastpos : statepos + 2);
  // The last page is followed further if it has a successor, so the record goes to the true end of
  // the chain.
  for (int steps = 0;; ++steps) {
    if (steps > steplimit()) {
      oldinternalerror("ADRCHN");
      return false;
    }
    if (!loadrecordpage(page)) return false;
    const int32_t next = oldget16(s.recbuf.data + 2);
    if (next == 0) break;
    page = next;
  }
  const uint8_t* d = s.recbuf.data;
  if (oldget16(d + 12) < need || oldget16(d + 8) >= kOldMaxSlots) {
    // The record does not fit the chain's last page: a new page.
    const int32_t fresh = newchainpage(0, head);
    if (fresh == 0) return false;
    loadrecordpage(page);
    oldput16(s.recbuf.data + 2, fresh);
    storerecbuf();
    putoldchainword(head, lay(OLDLAY_CHFREE), oldchainword(head, lay(OLDLAY_CHFREE)) + kOldVarPageFree);
    putoldchainword(head, statepos, 2);
    putoldchainword(head, lastpos, fresh);
    page = fresh;
    if (!loadrecordpage(page)) return false;
  }
  uint8_t* p = s.recbuf.data;
  const int slot = oldget16(p + 8) + 1;
  const int lastfree = oldget16(p + 14);
  // With the last free byte at 256 and 24 bytes of head and data, the record starts at 233 and the
  // last free byte becomes 232.
  const int start = lastfree - (lay(OLDLAY_RECHEAD) + length) + 1;  // 1-based
  const int entry = lay(OLDLAY_VARHEAD) + (slot - 1) * lay(OLDLAY_SLOT);
  // The slot entry about to be written must end before the record begins, or the two would
  // overwrite each other.
  if (start - 1 < entry + lay(OLDLAY_SLOT)) {
    oldinternalerror("ADRVOF");
    return false;
  }
  std::memset(p + start - 1, 0, static_cast<size_t>(lay(OLDLAY_RECHEAD) + length));
  oldput16(p + entry, start);
  oldput16(p + entry + 2, length);
  oldput16(p + entry + 4, 0);
  // Appended to the page's record order.
  int at = oldget16(p + 6);
  if (at == 0) {
    oldput16(p + 6, slot);
  } else {
    // At most as many links are followed as there are slots, so a circular order cannot hold the
    // loop.
    for (int guard = 0; guard < slot; ++guard) {
      const int e = lay(OLDLAY_VARHEAD) + (at - 1) * lay(OLDLAY_SLOT);
      const int next = get16at(p, e + 4);
      if (next == 0) {
        put16at(p, e + 4, slot);
        break;
      }
      at = next;
    }
  }
  oldput16(p + 8, slot);
  oldput16(p + 10, oldget16(p + 10) + 1);
  oldput16(p + 12, oldget16(p + 12) - need);
  oldput16(p + 14, lastfree - (lay(OLDLAY_RECHEAD) + length));
  storerecbuf();
  const int32_t recpage = page;
  // The head keeps the free bytes of the whole chain: a new page added its share above, and the
  // record takes its need off here.
  putoldchainword(head, lay(OLDLAY_CHFREE), oldchainword(head, lay(OLDLAY_CHFREE)) - need);
  const int16_t number = newoldrecordnumber(recpage * 32 + slot - 1);
  if (number == 0) return false;
  // Updating the chain head moved the record buffer to the head's page, so the record's page is
  // loaded again before its number and type go in.
  if (!loadrecordpage(recpage)) return false;
  oldput16(s.recbuf.data + start - 1, number);
  oldput16(s.recbuf.data + start + 1, type);
  storerecbuf();
  return slotrecord(recpage, slot, rec);
}

// Takes a head record from the chain of chain heads and gives it one empty page. A type below 1
// makes a chain of variable records. The result is the head's number, a negative address, or 0 on
// failure.
int16_t makeoldchain(int type) {
  zoldwsstate& s = st();
  zoldrec h;
  if (!newoldfixedrecord(s.roots[0], &h)) return 0;
  const int16_t head = h.number;
  putoldchainword(head, lay(OLDLAY_CHRESERVED), 0);
  const int32_t page = newchainpage(type < 1 ? 0 : type, head);
  if (page == 0) return 0;
  putoldchainword(head, 0, type < 1 ? 0 : type);
  // Free bytes are counted for variable records only; fixed pages are filled by their record
  // count.
  putoldchainword(head, lay(OLDLAY_CHFREE), type < 1 ? kOldVarPageFree : 0);
  putoldchainword(head, lay(OLDLAY_CHSTATE), 1);
  putoldchainword(head, lay(OLDLAY_CHSTATE) + 2, page);
  return msgok() ? head : 0;
}

// ---- encodings

bool putoldreal(float value, int32_t* out) {
  const double a = std::fabs(static_cast<double>(value));
  *out = 0;
  if (a <= 1e-9) return true;
  // Written as a negated test so that a NaN is refused along with values too large.
  if (!(a < 1e10)) return false;
  int d = static_cast<int>(std::floor(std::log10(a))) + 1;
  double m = 0;
  // The logarithm can be off by one near a power of ten; the loop shifts d until the mantissa has
  // exactly eight digits.
  for (int tries = 0; tries < 4; ++tries) {
    const int k = 8 - d;
    m = std::floor(k >= 0 ? a * pow10(k) : a / pow10(-k));
    if (m >= 1e8) {
      ++d;
    } else if (m < 1e7) {
      --d;
    } else {
      break;
    }
  }
  if (d + 9 < 0) return true;
  if (d + 9 > 19) return false;
  // 12.5 has d = 2 and the mantissa 12,500,000, so it is stored as 12,500,000 * 20 + 11 =
  // 250,000,011. The largest result, 99,999,999 * 20 + 19, still fits 32 bits.
  int32_t stored = static_cast<int32_t>(m) * 20 + (d + 9);
  *out = value < 0 ? -stored : stored;
  return true;
}

float getoldreal(int32_t stored) {
  // Widened before the sign is changed, as the lowest 32-bit value has no positive counterpart.
  const int64_t c = stored < 0 ? -static_cast<int64_t>(stored) : stored;
  const double mant = static_cast<double>(c / 20);
  // The remainder is d + 9 and the mantissa has eight digits, so the exponent is the remainder
  // less 17: for 250,000,011 it is 11 - 17 = -6, and 12,500,000 / 10^6 = 12.5.
  const int e = static_cast<int>(c % 20) - 17;
  const double v = e >= 0 ? mant * pow10(e) : mant / pow10(-e);
  return static_cast<float>(stored < 0 ? -v : v);
}

void packoldname(const char* name, int length, int16_t* word1, int16_t* word2) {
  int c[4];
  for (int i = 0; i < 4; ++i) {
    if (i >= length) {
      // Code 1 is a blank and pads short names; letters take 2 to 27, digits 28 to 37.
      c[i] = 1;
      continue;
    }
    char ch = name[i];
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (ch == '$' && i == length - 1) c[i] = 38;
    else if (ch >= 'A' && ch <= 'Z') c[i] = ch - 63;
    else c[i] = ch - 20;
    if (c[i] < 0 || c[i] > 39) c[i] = 1;
  }
  // Three codes share one word, the first of them below 20 so that the sum stays at or under
  // 31,999; the sign carries the rest. "AB1" gives 2 * 1600 + 3 * 40 + 29 = 3349, while "S" (code
  // 20) gives 0 + 40 + 1 = 41, stored as -41.
  const int w = (c[0] % 20) * 1600 + c[1] * 40 + c[2];
  *word1 = static_cast<int16_t>(c[0] >= 20 ? -w : w);
  *word2 = static_cast<int16_t>(c[3]);
}

// The name buffer gets four characters and no end mark. The length runs to the last one that is
// not blank, so -41 and 1 give "S" with length 1.
void unpackoldname(int16_t word1, int16_t word2, char* name, int* length) {
  const int a = word1 < 0 ? -word1 : word1;
  const int codes[4] = {a / 1600 + (word1 < 0 ? 20 : 0), (a / 40) % 40, a % 40, ((word2 % 40) + 40) % 40};
  *length = 0;
  for (int i = 0; i < 4; ++i) {
    const int k = codes[i];
    char ch = ' ';
    if (k >= 2 && k <= 27) ch = static_cast<char>('A' + k - 2);
    else if (k >= 28 && k <= 37) ch = static_cast<char>('0' + k - 28);
    else if (k > 37) ch = '$';
    name[i] = ch;
    if (ch != ' ') *length = i + 1;
  }
}

// ---- creation

void createoldws(int size) {
  zoldwsstate& s = st();
  if (size < 1 || size > kOldMaxGroups * 120 || size > 32767) {
    setmsg("UIDVAL");
    return;
  }
  s.pages = size;
  // A size of 1,000 pages gives 2,150 / 750 = 2 header pages. The number is fixed for the life of
  // the workspace, as the definitions follow right behind.
  s.headerpages = (size + 1150) / 750;
  std::memcpy(s.layout, kDefaultLayout, sizeof s.layout);
  uint8_t page[kOldPageSize] = {};
  oldput16(page, OLDPAGE_HEADER);
  const int h = s.headerpages;
  if (h >= size) {
    setmsg("FDPPHF");
    return;
  }
  for (int p = 1; p <= h; ++p) writeoldpage(p, page);

  // The record definitions.
  std::FILE* defs = openrecdefs();
  uint8_t first[kOldPageSize] = {};
  if (defs == nullptr || std::fread(first, 1, kOldPageSize, defs) != static_cast<size_t>(kOldPageSize)) {
    if (defs != nullptr) std::fclose(defs);
    oldinternalerror("ADROPN");
    setmsg("ADROPN");
    return;
  }
  const int types = oldget16(first + 2);
  const int defpages = oldget16(first + 4);
  if (types < 1 || types > kOldMaxRecTypes || defpages < 1 || 6 + 6 * types > kOldPageSize) {
    std::fclose(defs);
    oldinternalerror("ADRTPD");
    setmsg("ADRTPD");
    return;
  }
  const int groups = (size - 1) / 120 + 1;
  // The workspace starts with the header, then the record definitions, then one pool map per
  // group; records get the pages after these.
  const int used = h + defpages + groups;
  if (used >= size) {
    std::fclose(defs);
    setmsg("FDPPHF");
    return;
  }
  s.ntypes = static_cast<int16_t>(types);
  for (int t = 0; t < types; ++t) {
    const uint8_t* e = first + 6 + 6 * t;
    s.types[t].fieldcount = oldget16(e);
    // The definition file counts its pages from 1, and here they lie behind the header, so the
    // numbers move up by h.
    s.types[t].defpage = static_cast<int16_t>(oldget16(e + 2) + h);
    s.types[t].defoffset = oldget16(e + 4);
  }
  for (int d = 1; d <= defpages; ++d) {
    uint8_t def[kOldPageSize] = {};
    if (std::fread(def, 1, kOldPageSize, defs) != static_cast<size_t>(kOldPageSize)) {
      std::fclose(defs);
      oldinternalerror("ADROPN");
      setmsg("ADROPN");
      return;
    }
    oldput16(def, OLDPAGE_RECDEF);
    writeoldpage(h + d, def);
  }
  std::fclose(defs);

  // Page groups: what the workspace itself uses is in use, the rest free in
  // ascending order.
  s.ngroups = static_cast<int16_t>(groups);
  for (int g = 1; g <= groups; ++g) {
    const int lo = (g - 1) * 120 + 1;
    const int hi = g * 120 < size ? g * 120 : size;
    zoldgroup& e = s.groups[g - 1];
    e.poolpage = static_cast<int16_t>(h + defpages + g);
    e.lastpage = static_cast<int16_t>(hi);
    uint8_t map[kOldPageSize] = {};
    oldput16(map, OLDPAGE_POOLMAP);
    int head = 1, count = 0, prev = 0;
    // With 9 pages used, entries 1 to 9 of the first group hold -1 to -9, entry 10 links to 11,
    // and so on; the last free page keeps the 1 that ends the list, and the head is 10.
    for (int p = lo; p <= hi; ++p) {
      uint8_t* at = map + kDefaultLayout[OLDLAY_POOLENTRY] + 2 * (p - lo);
      if (p <= used) {
        oldput16(at, -p);
        continue;
      }
      oldput16(at, 1);
      if (prev == 0) head = p;
      else oldput16(map + kDefaultLayout[OLDLAY_POOLENTRY] + 2 * (prev - lo), p);
      prev = p;
      ++count;
    }
    oldput16(map + 2, head);
    e.freepages = static_cast<int16_t>(count);
    e.freelist = static_cast<int16_t>(count);
    writeoldpage(e.poolpage, map);
  }
  s.ndir = 0;
  if (!msgok()) return;

  // The chain of chain heads describes itself in its first record.
  const int32_t chp = allocoldpage(OLDPAGE_CHAINHEADS);
  if (chp == 0) return;
  const int length = oldrecordlength(OLDREC_CHAINHEAD);
  if (length < 12) {
    oldinternalerror("ADRULN");
    setmsg("ADRULN");
    return;
  }
  // The first slot of the page, written as a record number. newchainpage and makeoldchain need a
  // chain head that exists already, so this page and its first record are filled by hand.
  const int16_t self = static_cast<int16_t>(chp * 32 - 32768);
  loadbuf(s.recbuf, chp);
  uint8_t* d = s.recbuf.data;
  int capacity = (kOldPageSize - lay(OLDLAY_FIXEDHEAD)) / (length + lay(OLDLAY_FIXEDGAP));
  if (capacity > kOldMaxSlots) capacity = kOldMaxSlots;
  oldput16(d + 4, self);
  oldput16(d + 6, 1);
  oldput16(d + 8, capacity);
  oldput16(d + 10, length);
  oldput16(d + 12, OLDREC_CHAINHEAD);
  uint8_t* r = d + lay(OLDLAY_FIXEDHEAD);
  oldput16(r, OLDREC_CHAINHEAD);
  oldput16(r + lay(OLDLAY_CHSTATE), 1);
  oldput16(r + lay(OLDLAY_CHSTATE) + 2, chp);
  storerecbuf();
  s.roots[0] = self;
  s.roots[1] = 0;
  // From here on chains can be made in the usual way, since roots[0] now names the chain that
  // their head records come from.
  s.roots[2] = makeoldchain(0);
}

void endoldws(bool success) {
  zoldwsstate& s = st();
  if (success) {
    // The header is itself written through the cache, so it has to come before the flush. Without
    // success dirty pages are dropped, though evicted ones may already be in the file.
    writeoldheader();
    if (msgok()) flushalloldpages();
  }
  for (zoldcachenode& c : s.cache) {
    c.page = 0;
    c.dirty = 0;
  }
  // The buffers are emptied with the cache, so that a later load cannot be answered with a page of
  // this workspace. The file stays open.
  s.recbuf.page = s.dirbuf.page = s.poolbuf.page = s.defbuf.page = 0;
}
