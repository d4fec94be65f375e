// Reading the item stream of a workspace design: the attribute state kept
// between records, items rebuilt from their item records, section heads from
// the section table, and whole item trees.
#include "core/ws/wsitems.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/geom/transform.h"
#include "core/lang/blockstore.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgerules.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/recordslabs.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/style/dimfields.h"
#include "core/style/fontencoding.h"
#include "core/style/dimfit.h"
#include "core/func/textutil.h"
#include "core/model/textitems.h"
#include "core/ws/wsaccess.h"
#include "core/ws/wsbridges.h"
#include "core/ws/wsimages.h"
#include "core/ws/wslayout.h"
#include "core/ws/wsrecords.h"
#include "korvid/context.h"

zwsitemread gwsitemread;
bool gwsdirectrecords = true;

namespace {

constexpr float kEmptyLow = 1e11f;
constexpr float kEmptyHigh = -1e11f;

void setpendingonce(const char* code) {
  if (gwork->pendingcode[0] == ' ' || gwork->pendingcode[0] == '\0')
    std::memcpy(gwork->pendingcode, code, 6);
}

// Where the current (decoded) record began; the record area's end when the
// stream is exhausted.
int32_t recpos = 0;
bool haverecord = false;
bool prefetched = false;  // the record after the current item's is already current
// The record at the cursor is not decoded yet: the plain records that follow
// an item are read straight from the page (plainrecords) and only the first
// record that needs the general reader is decoded into the state.
bool pendingfetch = false;
// Highest item number used in each open section (the root at 1).
int32_t usednum[kWsMaxOpenSections + 2];

int32_t areaend(const zwsstate* st) { return st->inwindow ? st->windowend : st->records.end; }

// Decodes the record at the cursor as the current record.
void fetchrecord(zwsstate* st) {
  int32_t end = areaend(st);
  if (gwscursor.position >= end) {
    recpos = end;
    haverecord = false;
    return;
  }
  readwsrecord(st);
  if (!msgok()) {
    haverecord = false;
    return;
  }
  recpos = gwscursor.position - st->rec.length;
  haverecord = true;
  if (recpos >= end) {
    recpos = end;
    haverecord = false;
  }
}

// The 35-byte section-table entry at a position, or null when it would leave
// its block (a damaged table).
const uint8_t* sectionentry(uint8_t filecode, int32_t pos) {
  int32_t block = pos / kBlockSize;
  int off = pos % kBlockSize;
  if (block < 1 || off + kWsSectionEntry > kBlockSize) return nullptr;
  int16_t page = getblock(filecode, block);
  if (page == 0) return nullptr;
  return pagedata(page) + off;
}

int32_t nextentry(int32_t pos) {
  int32_t n = pos + kWsSectionEntry;
  if (n % kBlockSize + kWsSectionEntry > kBlockSize) n = (n / kBlockSize + 1) * kBlockSize;
  return n;
}

// Positions the section-table stream at the entry at pos (0: none left).
void setentry(zwsstate* st, int32_t pos) {
  st->nextentrypos = 0;
  st->nextentrystart = -1;
  if (pos <= 0 || pos >= st->sections.end) return;
  const uint8_t* e = sectionentry(st->filecode, pos);
  if (e == nullptr) {
    if (msgok()) setmsg("UIFWSP");
    return;
  }
  st->nextentrypos = pos;
  st->nextentrystart = wsget32(e + 27);
}

// Name n (1-based) of the design's include-name table into out (261 bytes);
// empty when the table has no such entry. Short form: 20-byte entries that
// never straddle a block, number byte then 19 blank-padded characters. Long
// form: 0-terminated names; a zero byte or a block's end moves to the next
// block. Tables are short, so the entry is looked up where it is needed.
void includename(const zwsstate* st, int n, char* out) {
  out[0] = '\0';
  const int32_t start = st->includes.start, end = st->includes.end;
  if (n < 1 || start <= 0 || end <= start) return;
  auto byteat = [&](int32_t pos) -> int {
    int16_t page = getblock(st->filecode, pos / kBlockSize);
    return page != 0 ? pagedata(page)[pos % kBlockSize] : -1;
  };
  int32_t pos = start;
  if (!st->includeslong) {
    for (int k = 1; k < n; ++k) {
      pos += kWsIncEntrySize;
      if (pos % kBlockSize + kWsIncEntrySize > kBlockSize) pos = (pos / kBlockSize + 1) * kBlockSize;
    }
    if (pos + kWsIncEntrySize > end || pos % kBlockSize + kWsIncEntrySize > kBlockSize) return;
    int len = 0;
    for (int k = 1; k < kWsIncEntrySize; ++k) {
      int ch = byteat(pos + k);
      if (ch < 0) return;
      out[len++] = static_cast<char>(ch);
    }
    while (len > 0 && (out[len - 1] == ' ' || out[len - 1] == '\0')) --len;
    out[len] = '\0';
    return;
  }
  for (int k = 1; pos < end; ++k) {
    if (pos % kBlockSize != 0 && byteat(pos) == 0) {
      pos = (pos / kBlockSize + 1) * kBlockSize;
      --k;
      continue;
    }
    int len = 0;
    bool ended = false;
    while (pos < end) {
      int ch = byteat(pos++);
      if (ch < 0) return;
      if (ch == 0) {
        ended = true;
        break;
      }
      if (k == n && len < 260) out[len++] = static_cast<char>(ch);
    }
    if (k == n) {
      // A name cut off by the area's end is not a name.
      out[ended ? len : 0] = '\0';
      return;
    }
  }
}

void resetsectionattrs() {
  zwsitemread& r = gwsitemread;
  r.textreals[0] = 0.0f;
  r.textreals[1] = 1.0f;
  r.classcode = 0;
  r.val231 = 0;
  r.val240 = 0.0f;
  r.dimheadsize = 0;
  r.val227 = 0;
  r.dimstyle[0] = r.dimstyle[1] = r.dimstyle[2] = 0;
  r.dimround = 0;
  r.dimsuffix = 0;
  r.reportfile = 0;
  r.filewinlayers = 0;
  r.subtype = 0;
  r.calclen = 0;
  r.desclen = 0;
}

void takeitem(zitem* item) {
  zwsitemread& r = gwsitemread;
  zitemhdr* h = ashdr(item);
  h->itemnum = static_cast<uint16_t>(r.itemnum);
  h->typecode = r.ruletype;
  r.previtemnum = r.itemnum;
  r.itemnum += 100;
}

zlongstring* makelong(const char* text, int len) {
  if (len <= 0) return nullptr;
  zlongstring* s = nullptr;
  makelongstr(text, len, &s);
  return s;
}

float flen(float x0, float y0, float x1, float y1) {
  double dx = double(x1) - x0, dy = double(y1) - y0;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

// A table entry that held nothing (a damaged record mended to no bridges)
// is kept as none: the line then has no bridges.
void takebridge(zlineitem* line, zbridgedata* entry) {
  line->bridge = entry;
  line->bridgekind = 0;
  if (entry == nullptr) return;
  ++entry->refcount;
  line->bridgekind = static_cast<uint8_t>(entry->kind);
}

// The bridges of a rule line from the bridge attributes: a reference into
// the bridge tables read before the items, or (older files) a bridge count.
void linebridges(zlineitem* line, const zwsstate* st) {
  zwsitemread& r = gwsitemread;
  line->bridge = nullptr;
  line->bridgekind = 0;
  const std::vector<zbridgedata*>& t1 = gwsbridgeread.table1;
  const std::vector<zbridgedata*>& t2 = gwsbridgeread.table2;
  if (r.bridgeref >= 0) {
    if (r.bridgeref > 9) {
      const size_t k = static_cast<size_t>(r.bridgeref - 10);
      if (k < t1.size() && r.diffbris <= 0) takebridge(line, t1[k]);
    } else {
      line->bridgekind = static_cast<uint8_t>(r.bridgeref == 4 ? 4 : 0);
    }
    if (r.diffbris > 0 && static_cast<size_t>(r.diffbris - 1) < t2.size())
      takebridge(line, t2[static_cast<size_t>(r.diffbris - 1)]);
    return;
  }
  int count = r.bridgecount;
  const zgeomline& g = line->geom;
  if (count == kWsBridgeAuto) {
    count = st->origin ? 0 : defaultbridgecount(g.radius >= 0.0f, g.length);
    if (!msgok()) return;
  }
  if (count == 0) return;
  if (count == -1 || count == 255) {
    line->bridgekind = 4;
    return;
  }
  zbridgedata rec{};
  rec.kind = 1;
  rec.count = static_cast<int16_t>(count);
  rec.width = r.bridgewidth;
  // Bridges at the line's ends were folded into the line when written.
  if (count >= 252 && count <= 254) decodeendbridges(line, &rec);
  // A look-up enters the record without a use: the line takes one.
  line->bridge = setitembridges(&rec, nullptr);
  if (line->bridge != nullptr) {
    ++line->bridge->refcount;
    line->bridgekind = static_cast<uint8_t>(rec.kind);
  }
}

// An arc's radius, end and length from its start, centre and sweep.
[[gnu::noinline]] void arcgeometry(zgeomline& g) {
  g.radius = flen(g.centrex, g.centrey, g.startx, g.starty);
  double a = std::atan2(double(g.starty) - g.centrey, double(g.startx) - g.centrex) + g.sweep;
  g.endx = static_cast<float>(g.centrex + double(g.radius) * std::cos(a));
  g.endy = static_cast<float>(g.centrey + double(g.radius) * std::sin(a));
  g.length = static_cast<float>(double(g.radius) * std::fabs(double(g.sweep)));
}

// A line (244: end point) or arc (246: centre and signed sweep) from the pen
// position and the attributes in force. Made inside the record loops, which
// make most of a design's items.
// Whether the lines made now keep cleared bridge fields: a small bridge
// reference other than 4, or no reference and a zero count.
inline bool linesnobridges() {
  const zwsitemread& r = gwsitemread;
  return r.bridgeref >= 0 ? (r.bridgeref <= 9 && r.bridgeref != 4 && r.diffbris <= 0) : r.bridgecount == 0;
}

// `nobridges` is linesnobridges(); otherwise the bridges may set a message.
[[gnu::always_inline]] inline zitem* makeline(int code, float v0, float v1, float v2, const zwsstate* st,
                                              zrecordpool* pool, bool nobridges) {
  zwsitemread& r = gwsitemread;
  // Every field is set here.
  zlineitem* l = pool != nullptr ? static_cast<zlineitem*>(pool->take()) : takelinerecord();
  zitem* item = l;
  l->next = nullptr;
  l->type = ITEM_LINE;
  takeitem(item);
  l->bridgekind = 0;
  l->bridge = nullptr;
  zgeomline& g = l->geom;
  g.startx = r.penx;
  g.starty = r.peny;
  if (code == 244) {
    g.endx = v0;
    g.endy = v1;
    g.radius = -1.0f;
    g.length = flen(g.startx, g.starty, g.endx, g.endy);
    g.centrex = 0.0f;
    g.centrey = 0.0f;
    g.sweep = 0.0f;
  } else {
    g.centrex = v0;
    g.centrey = v1;
    g.sweep = v2;
    arcgeometry(g);
  }
  // A line's subtype goes no higher than 100; a Bezier curve's is its own.
  l->bridgeset = r.subtype < 100 ? r.subtype : 100;
  l->pointage = r.val233;
  if (!nobridges) linebridges(l, st);
  r.penx = g.endx;
  r.peny = g.endy;
  return item;
}

// The length of each record plainrecords reads; 0 for the others.
constexpr auto kPlainLength = [] {
  std::array<uint8_t, 256> t{};
  for (int code : {216, 232, 233, 234}) t[code] = 2;
  for (int code : {208, 209, 217, 235}) t[code] = 3;
  t[241] = 5;
  t[243] = 9;
  t[244] = 9;
  t[246] = 13;
  return t;
}();

// Reads the plain records at the cursor straight from its page, as the
// general reader would take them: item numbers, pen moves, rule and bridge
// attributes, and lines and arcs. Stops before any other record, a record
// at or past the next section start or end or the area's end, a padded
// block end, a number out of sequence or a damaged length; the general
// reader takes that record. Each line or arc made goes to `took`: when it
// answers false the line is returned at once, when true (it kept the line)
// the records that follow are read on. Returns the line returned, else null.
template <typename Took>
zitem* plainrecords(zwsstate* st, Took&& took) {
  zwscursor& c = gwscursor;
  if (c.page < 1 || c.page > kCachePages) return nullptr;
  const zpagehead& h = gwork->store.heads[c.page];
  if (h.filecode != c.filecode || h.block != c.block) return nullptr;
  zwsitemread& r = gwsitemread;
  int32_t limit = areaend(st);
  const int32_t here = c.position;
  if (st->nextentrypos > 0 && st->nextentrystart >= here && st->nextentrystart < limit)
    limit = st->nextentrystart;
  if (r.depth > 0 && r.secends[r.depth] >= here && r.secends[r.depth] < limit) limit = r.secends[r.depth];
  const uint8_t* page = pagedata(c.page);
  const int32_t base = c.block * kBlockSize;
  int off = c.offset;
  // Records are read up to the block's end or the limit, whichever comes first.
  const int stop = limit - base < kBlockSize ? limit - base : kBlockSize;
  zrecordpool* const lines = linerecordpool();
  bool nobridges = linesnobridges();
  zitem* made = nullptr;
  // A record is read here only when it lies whole in the block; any other
  // record (or a cut one) is left to the general reader.
  while (off < stop) {
    const uint8_t* q = page + off;
    const int len = kPlainLength[q[0]];
    if (len == 0 || len > kBlockSize - off) break;
    switch (q[0]) {
      case 208:
        r.diffbris = wsget16(q + 1);
        nobridges = linesnobridges();
        break;
      case 209:
        r.ruletype = wsget16(q + 1);
        break;
      case 232:
        r.ruletype = q[1];
        break;
      case 216:
        r.subtype = q[1];
        break;
      case 217:
        r.bridgeref = wsget16(q + 1);
        nobridges = linesnobridges();
        break;
      case 233:
        r.val233 = q[1];
        break;
      case 234:
        r.bridgecount = static_cast<int16_t>(q[1] == 255 ? -1 : q[1]);
        nobridges = linesnobridges();
        break;
      case 235: {
        const int n = wsget16(q + 1) & 0xFFFF;
        // Renumbered with a pending code: the general reader's business.
        if (n <= r.previtemnum) goto done;
        r.itemnum = n;
        break;
      }
      case 241:
        r.bridgewidth = wsgetreal(q + 1);
        break;
      case 243:
        r.penx = wsgetreal(q + 1);
        r.peny = wsgetreal(q + 5);
        break;
      default: {  // 244 and 246, lines and arcs
        zitem* line = makeline(q[0], wsgetreal(q + 1), wsgetreal(q + 5), q[0] == 246 ? wsgetreal(q + 9) : 0.0f, st,
                               lines, nobridges);
        if (!nobridges && !msgok()) {
          ideleteitem_impl(&line);
          return nullptr;
        }
        off += len;
        if (took(line)) continue;
        made = line;
        goto done;
      }
    }
    off += len;
  }
done:
  if (off >= kBlockSize) {
    // As the general reader: the next block is loaded when it is read.
    ++c.block;
    c.offset = 0;
    c.position = c.block * kBlockSize;
    c.page = 0;
  } else {
    c.offset = static_cast<int16_t>(off);
    c.position = base + off;
  }
  return made;
}

}  // namespace

void resetwsitemread() {
  zwsitemread& r = gwsitemread;
  std::memset(&r, 0, sizeof r);
  r.itemnum = 0;  // the top section carries no number record
  r.bridgecount = 0;
  r.bridgeref = -1;  // no reference yet: the bridge count applies
  resetsectionattrs();
  recpos = 0;
  haverecord = false;
  pendingfetch = false;
  resetwsimageread();
}

void readcalctext(int code, zwsstate* st) {
  zwsitemread& r = gwsitemread;
  char* buf = code == 221 ? r.calctext : r.desctext;
  int32_t& len = code == 221 ? r.calclen : r.desclen;
  const zwsrecord& rec = st->rec;
  int n = std::clamp<int>(rec.textlen, 0, kWsCalcTextSize - 1);
  std::memcpy(buf, rec.text, static_cast<size_t>(n));
  len = n;
  if (code == 221 && rec.length == 255) len = readtextcont(st, buf, len);
}

int readtextcont(zwsstate* st, char* buffer, int held) {
  // The record after the continuations becomes the current one.
  prefetched = true;
  while (msgok()) {
    fetchrecord(st);
    if (!haverecord || st->rec.code != 223) break;
    int n = std::clamp<int>(st->rec.textlen, 0, kWsCalcTextSize - 1);
    int room = kWsCalcTextSize - 1 - held;
    if (room > 0) {
      int k = std::min(n, room);
      std::memcpy(buffer + held, st->rec.text, static_cast<size_t>(k));
      held += k;
    }
    if (st->rec.length != 255) {
      fetchrecord(st);
      break;
    }
  }
  return held;
}

void readwsattribute(zwsstate* st) {
  zwsitemread& r = gwsitemread;
  const zwsrecord& rec = st->rec;
  switch (rec.code) {
    case 208: r.diffbris = static_cast<int16_t>(rec.i[0]); break;
    case 209: r.ruletype = static_cast<int16_t>(rec.i[0]); break;
    case 232: r.ruletype = static_cast<int16_t>(rec.i[0]); break;
    case 210: r.dimheadsize = static_cast<int16_t>(rec.i[0]); break;
    case 211: r.filewinlayers = rec.ivalue; break;
    case 212:
      for (int k = 0; k < 4; ++k) r.ext3d[k] = rec.r[k];
      r.have212 = 1;
      break;
    case 213:
      r.extbyte = static_cast<uint8_t>(rec.i[0]);
      r.extreals[0] = rec.r[0];
      r.extreals[1] = rec.r[1];
      std::snprintf(r.extname, sizeof r.extname, "%.*s", std::clamp<int>(rec.textlen, 0, 260), rec.text);
      r.have213 = 1;
      break;
    case 214: r.dimsuffix = static_cast<int16_t>(rec.i[0]); break;
    case 215: r.dimround = static_cast<int16_t>(rec.i[0]); break;
    case 216: r.subtype = static_cast<uint8_t>(rec.i[0]); break;
    case 217: r.bridgeref = static_cast<int16_t>(rec.i[0]); break;
    case 220: r.reportfile = static_cast<uint8_t>(rec.i[0]); break;
    case 221:
    case 222: readcalctext(rec.code, st); break;
    case 225:
      r.dimstyle[0] = static_cast<int16_t>(rec.i[0]);
      r.dimstyle[1] = static_cast<int16_t>(rec.i[1]);
      r.dimstyle[2] = static_cast<int16_t>(rec.i[2]);
      break;
    case 227: r.val227 = static_cast<int16_t>(rec.i[0]); break;
    case 229:
    case 236: r.classcode = static_cast<int16_t>(rec.i[0]); break;
    case 230: r.bridgecount = -100; break;
    case 231: {
      int v = rec.i[0];
      if (st->fileversion < 11400 && v > 20) v = v % 10 + 10;
      r.val231 = static_cast<int16_t>(v);
      break;
    }
    case 233: r.val233 = static_cast<int16_t>(rec.i[0]); break;
    case 234: r.bridgecount = static_cast<int16_t>(rec.i[0] == 255 ? -1 : rec.i[0]); break;
    case 235: {
      int n = rec.i[0] & 0xFFFF;
      if (n <= r.previtemnum) {
        n = r.previtemnum + 1;
        int gui = getguirunning();
        if (gui == 0 || gui == 3) setpendingonce("UILEXT");
      }
      r.itemnum = n;
      break;
    }
    case 237: r.pointvals[0] = rec.r[0]; break;
    case 239: r.pointvals[1] = rec.r[0]; break;
    case 238: r.pointvals[2] = rec.r[0]; break;
    case 240: r.val240 = st->formatlevel >= 1007 ? rec.r[0] : 0.0f; break;
    case 241: r.bridgewidth = rec.r[0]; break;
    case 242:
      r.textreals[0] = rec.r[0];
      r.textreals[1] = rec.r[1];
      break;
    case 243:
      r.penx = rec.r[0];
      r.peny = rec.r[1];
      break;
    default: break;
  }
}

bool readwsitemrecord(zitem** out, zwsstate* st) {
  zwsitemread& r = gwsitemread;
  const zwsrecord& rec = st->rec;
  *out = nullptr;
  zitem* item = nullptr;
  switch (rec.code) {
    case 244:
    case 246:
      item = makeline(rec.code, rec.r[0], rec.r[1], rec.r[2], st, linerecordpool(), linesnobridges());
      break;
    case 251: {
      allocitem(&item, ITEM_BEZIER);
      zbezieritem* b = asbezier(item);
      takeitem(item);
      b->p[0] = {r.penx, r.peny};
      for (int k = 0; k < 3; ++k) b->p[k + 1] = {rec.r[2 + 2 * k], rec.r[3 + 2 * k]};
      b->flag = r.subtype;
      b->pointage = st->formatlevel >= 1001 ? r.val233 : 0;
      r.penx = b->p[3].x;
      r.peny = b->p[3].y;
      break;
    }
    case 252: {
      allocitem(&item, ITEM_MASK);
      zmaskitem* m = asmask(item);
      takeitem(item);
      m->pos = {rec.r[0], rec.r[1]};
      m->dir = {rec.r[2], rec.r[3]};
      m->width = rec.r[4];
      m->length = rec.r[5];
      break;
    }
    case 226:
    case 249:
    case 250: {
      allocitem(&item, ITEM_CONLINE);
      zconitem* c = ascon(item);
      takeitem(item);
      c->point = {rec.r[0], rec.r[1]};
      c->vector = {rec.r[2], rec.r[3]};
      c->kind = static_cast<int16_t>(rec.code == 226 ? 2 : rec.code == 249 ? 0 : 1);
      break;
    }
    case 228:
    case 248: {
      allocitem(&item, ITEM_ARROW);
      zarrowitem* a = asarrow(item);
      takeitem(item);
      a->headsize = r.pointvals[0];
      a->width = r.val240;
      a->headflags = r.val227;
      a->start = {rec.r[0], rec.r[1]};
      a->end = {rec.r[2], rec.r[3]};
      a->sweep = rec.code == 228 ? rec.r[4] : 0.0f;
      break;
    }
    case 224:
    case 254: {
      allocitem(&item, ITEM_TEXT);
      ztextitem* t = astext(item);
      takeitem(item);
      t->cell.anchorx = rec.r[0];
      t->cell.anchory = rec.r[1];
      t->justify = static_cast<int16_t>(rec.i[0]);
      t->cell.size = r.pointvals[0];
      t->cell.angle = r.pointvals[1];
      t->cell.slant = r.pointvals[2];
      t->expand = r.textreals[0];
      t->widthscale = r.textreals[1];
      t->filenum = r.reportfile;
      char buf[kWsCalcTextSize];
      int n = std::clamp<int>(rec.textlen, 0, kWsCalcTextSize - 1);
      std::memcpy(buf, rec.text, static_cast<size_t>(n));
      if (rec.code == 224 && rec.length == 255) n = readtextcont(st, buf, n);
      if (wsoldencoding(st)) n = iMapFontEncoding_impl(buf, n, buf);
      t->text = makelong(buf, n);
      // The box is not stored: without it the lines of the text would be
      // laid out from a block of no height, a line below the anchor. It is
      // measured without the font: the document's font table is read from
      // variables that come after the items, and a table built now would
      // stay without them; the box's height (its line count) needs none,
      // and the width is measured again with the font once the text's
      // extent is asked for.
      {
        char saved[6];
        std::memcpy(saved, gwork->messagecode, sizeof saved);
        clearmsg();
        float width = 0.0f, height = 0.0f;
        measuretextlines(nullptr, buf, t->expand, n, t->cell.size, 0, &width, &height);
        if (msgok()) {
          t->cell.width = scaledtextwidth(width, t->cell.size, t->widthscale);
          t->cell.height = height;
        }
        std::memcpy(gwork->messagecode, saved, sizeof saved);
      }
      t->calctext = makelong(r.calctext, r.calclen);
      t->desc = makelong(r.desctext, r.desclen);
      break;
    }
    case 255: {
      int kind = 5 + rec.i[0];
      if (kind < ITEM_DIM1 || kind > ITEM_DIM4) {
        setmsg("UIFWSP");
        return false;
      }
      allocitem(&item, kind);
      zdimitem* d = asdim(item);
      takeitem(item);
      d->value = rec.r[0];
      d->cell.angle = rec.r[1];
      d->pts.kind = static_cast<int16_t>(kind);
      d->cell.slant = rec.r[2];
      d->cell.anchorx = rec.r[3];
      d->cell.anchory = rec.r[4];
      d->pts.a = {rec.r[5], rec.r[6]};
      d->pts.b = {rec.r[7], rec.r[8]};
      d->pts.g = {rec.r[9], rec.r[10]};
      d->pts.h = {rec.r[11], rec.r[12]};
      d->flags = static_cast<uint16_t>(rec.i[1]);
      d->cell.size = r.pointvals[0];
      d->pts.e1 = r.pointvals[1];
      d->pts.e2 = r.pointvals[2];
      d->drawval = r.val240;
      d->format = r.val227;
      dimheadclass(d) = r.dimheadsize;
      dimformat2(d) = r.dimstyle[0];
      dimunits(d) = r.dimstyle[1];
      dimpostype(d) = r.dimstyle[2];
      dimrounding(d) = r.dimround;
      dimrdsuffix(d) = r.dimsuffix;
      int n = std::clamp<int>(rec.textlen, 0, kDimTextSize);
      std::memcpy(d->text, rec.text, static_cast<size_t>(n));
      if (wsoldencoding(st)) n = iMapFontEncoding_impl(d->text, n, d->text);
      d->textlen = static_cast<int16_t>(n);
      // The shown text is not stored: it is made from the value and
      // measured again; a text that cannot be measured keeps no width.
      {
        char saved[6];
        std::memcpy(saved, gwork->messagecode, sizeof saved);
        remeasuredimtext(getcurdoc(), d);
        std::memcpy(gwork->messagecode, saved, sizeof saved);
      }
      break;
    }
    case 219: {
      allocitem(&item, ITEM_FILEWIN);
      zfilewinitem* f = asfilewin(item);
      takeitem(item);
      f->filetype = rec.i[0];
      f->filenum = rec.i[1];
      f->scale = rec.r[0];
      f->sideup = rec.i[2];
      f->anchor = rec.i[3];
      f->margin = rec.r[1];
      f->rotation = rec.i[4];
      f->ivals[0] = rec.ivalue;
      f->corner1 = {rec.r[2], rec.r[3]};
      f->corner2 = {rec.r[4], rec.r[5]};
      f->ivals[1] = r.filewinlayers;
      r.filewinlayers = 0;
      if (f->filetype == 5 && r.calclen > 0) f->filename = makelong(r.calctext, r.calclen);
      break;
    }
    case 218:
    case 247: {
      uint8_t flag = r.have213 ? r.extbyte : 0;
      float reals[2] = {r.have213 ? r.extreals[0] : 0.0f, r.have213 ? r.extreals[1] : 0.0f};
      char name[sizeof r.extname] = {0};
      if (r.have213) std::memcpy(name, r.extname, strnlen(r.extname, sizeof name - 1));
      const bool had212 = r.have212 != 0;
      r.have212 = r.have213 = 0;
      if (st->foldedonly && st->level3d == 0) {
        // The folded part only: the image is not needed, its number is.
        r.previtemnum = r.itemnum;
        r.itemnum += 100;
        return false;
      }
      // A file without the 3D reference record gives e2 and e4 as 0 and e3,
      // e5 as the two reals of the external image (the record holds e2, e4,
      // e3, e5 in that order).
      const float ext3d[4] = {had212 ? r.ext3d[0] : 0.0f, had212 ? r.ext3d[2] : reals[0],
                              had212 ? r.ext3d[1] : 0.0f, had212 ? r.ext3d[3] : reals[1]};
      zimageitem* im = readwsimage(st, rec.raw, rec.length, flag, reals, name);
      if (im == nullptr) return false;
      std::memcpy(im->ext3d, ext3d, sizeof ext3d);
      item = im;
      takeitem(item);
      break;
    }
    default:
      if (rec.code >= 208 && rec.code <= 243) readwsattribute(st);
      return false;
  }
  *out = item;
  return item != nullptr;
}

void readwssectionhead(zsectionitem* s, zwsstate* st) {
  zwsitemread& r = gwsitemread;
  const uint8_t* e = sectionentry(st->filecode, st->nextentrypos);
  if (e == nullptr) {
    setmsg("UIFWSP");
    return;
  }
  if (r.depth >= kWsMaxOpenSections) {
    setmsg("SECERR");
    return;
  }
  r.secends[++r.depth] = wsget32(e + 31);
  std::memcpy(s->name, e + 1, 10);
  s->extent.xmin = wsgetreal(e + 11);
  s->extent.xmax = wsgetreal(e + 15);
  s->extent.ymin = wsgetreal(e + 19);
  s->extent.ymax = wsgetreal(e + 23);
  int32_t here = st->nextentrypos;
  setentry(st, nextentry(here));
  if (!msgok()) return;
  s->placement = ztransform_tag{0, 0, 1, 0, 0, 1};
  if (haverecord && st->rec.code == 253) {
    s->include = 1;
    s->placement = {st->rec.r[0], st->rec.r[1], st->rec.r[2], st->rec.r[3], st->rec.r[4], st->rec.r[5]};
    std::memset(s->u.filename, 0, sizeof s->u.filename);
    includename(st, st->rec.i[0] & 0xFF, s->u.filename);
    if (!msgok()) return;
    fetchrecord(st);
  } else {
    s->include = 0;
    s->u.sub.strokecode = r.val231;
    s->u.sub.strokewidth = r.val240;
    s->extent = {kEmptyLow, kEmptyHigh, kEmptyLow, kEmptyHigh};
  }
  s->typecode = r.classcode;
  resetsectionattrs();
}

void readwsitem(zitem** out, zwsstate* st) {
  zwsitemread& r = gwsitemread;
  *out = nullptr;
  if (gwork->stopflag != 0) {
    setmsg("ZZSTOP");
    return;
  }
  while (msgok()) {
    if (pendingfetch) {
      zitem* line = gwsdirectrecords ? plainrecords(st, [](zitem*) { return false; }) : nullptr;
      if (line != nullptr) {
        *out = line;
        return;
      }
      pendingfetch = false;
      fetchrecord(st);
      continue;
    }
    if (st->nextentrypos > 0 && recpos == st->nextentrystart) {
      zitem* item = newsectionitem();
      readwssectionhead(assection(item), st);
      if (!msgok()) {
        ideleteitem_impl(&item);
        return;
      }
      assection(item)->itemnum = static_cast<uint16_t>(r.itemnum);
      r.previtemnum = 0;
      *out = item;
      return;
    }
    if (r.depth > 0 && recpos == r.secends[r.depth]) {
      zitem* item = nullptr;
      allocitem(&item, ITEM_SECEND);
      --r.depth;
      r.previtemnum = 0;
      *out = item;
      return;
    }
    if (!haverecord) {
      // Nothing left to read while sections are still open, or a section
      // table that does not meet its records: the stream is cut short.
      setmsg("UIFEOF");
      return;
    }
    zitem* item = nullptr;
    prefetched = false;
    bool made = readwsitemrecord(&item, st);
    if (!msgok()) {
      if (item != nullptr) ideleteitem_impl(&item);
      return;
    }
    if (made) {
      // The record after an item is decoded before the item is handed on: a
      // damaged one stops the read with the item kept.
      if (!prefetched) fetchrecord(st);
      prefetched = false;
      *out = item;
      return;
    }
    if (!prefetched) pendingfetch = true;
    prefetched = false;
  }
}

namespace {

// One open section while a tree is read: its content is gathered and built
// in one pass when the section ends (item by item insertion costs a walk to
// the root per item). Sections of raster images take their items one by one,
// because an image there takes the section's extent as it stands. The open
// sections gather into one shared list, each from where its own nodes begin:
// a section's nodes are built and dropped before its parent gathers on, so
// the list grows to its largest section once rather than once per section.
struct openframe {
  zitemtree* section;
  size_t from;  // its first node in the shared list
  bool gather;
  // The gathered numbers rise strictly so far (checked as each node is made,
  // while it is still in the cache); the highest one.
  bool ordered = true;
  int32_t lastnum = 0;
};

// Lines whose leaves are made in one call (a block of records holds about a
// hundred).
constexpr int kLineBatch = 128;

inline void gathernode(std::vector<zitemtree*>& nodes, openframe& f, zitemtree* node) {
  if (node->lastnum < node->firstnum || (nodes.size() > f.from && node->firstnum <= f.lastnum)) f.ordered = false;
  f.lastnum = node->lastnum;
  nodes.push_back(node);
}

void closeframe(std::vector<zitemtree*>& nodes, openframe& f) {
  if (nodes.size() <= f.from) return;
  zitemtree* const* first = nodes.data() + f.from;
  const int count = static_cast<int>(nodes.size() - f.from);
  // Every gathered node with a header has its parentnode set when it is
  // made (see readwsstdtree).
  if (!buildsectioncontent(f.section, first, count, f.ordered)) {
    // Numbers out of order (a damaged or hand-made file): one by one.
    for (int k = 0; k < count; ++k) ijointree_impl(first[k], f.section);
  }
  nodes.resize(f.from);
  f.ordered = true;
}

// Every item read takes a record and at most two tree nodes (its leaf and
// an inner node above it), and the shortest record that makes an item is a
// line's end point: room for that many is taken before the stream is read,
// so that a large design's records come in a few large pieces. The stream's
// extent comes from the table of contents, which a damaged file can make
// claim any length: only the part the file really holds is counted.
void reserveforstream(const zwsstate* st, int32_t start, int32_t end) {
  const int64_t filebytes = blockfilebytes(st->filecode);
  if (filebytes < 0) return;
  // Positions count from block 1, which is the file's first 1,024 bytes.
  const int64_t held = std::min<int64_t>(end, filebytes + kBlockSize) - start;
  const int shortest = wsrecordlength(244, 0);
  if (held <= 0 || shortest <= 0) return;
  const auto items = static_cast<size_t>(held / shortest);
  reserveitems(ITEM_LINE, items);
  reservetreenodes(2 * items);
}

// The plain lines at the cursor go straight to the open section's list:
// what the tree loop does for a line, without a pass through it per line.
// Their leaves are made a batch at a time; a line's leaf takes its number as
// it stands, so the order is checked on the lines. Whether any was gathered.
[[gnu::noinline]] bool gatherplainlines(zwsstate* st, openframe& f, std::vector<zitemtree*>& nodes) {
  const int depth = gwsitemread.depth;
  const bool counted = depth >= 1 && depth <= kWsMaxOpenSections;
  zitem* batch[kLineBatch];
  int batched = 0;
  bool added = false;
  // The frame's order state, kept here while the lines come.
  bool after = nodes.size() > f.from;  // a node of the frame comes before
  bool ordered = f.ordered;
  int32_t last = f.lastnum;
  auto flush = [&] {
    const size_t at = nodes.size();
    nodes.resize(at + static_cast<size_t>(batched));
    makelineleaves(batch, batched, nodes.data() + at);
    batched = 0;
    added = true;
  };
  (void)plainrecords(st, [&](zitem* line) {
    const int num = ashdr(line)->itemnum;
    if (counted && num > usednum[depth]) usednum[depth] = num;
    const auto leafnum = static_cast<int16_t>(num);
    if (after && leafnum <= last) ordered = false;
    after = true;
    last = leafnum;
    batch[batched++] = line;
    if (batched == kLineBatch) flush();
    return true;
  });
  if (batched > 0) flush();
  f.ordered = ordered;
  f.lastnum = last;
  return added;
}

bool gathers(const zitemtree* section) {
  return section->header == nullptr || section->header->classcode != kSectionClassImages;
}

}  // namespace

zitemtree* readwsstdtree(zdoc_tag* doc, zwsstate* st, bool* recompute) {
  *recompute = false;
  resetwsitemread();
  if (!st->inwindow) setentry(st, st->sections.start);
  else setentry(st, st->nextentrypos);
  if (!msgok()) return nullptr;
  // The first record of the area is the current one.
  int32_t start = st->inwindow ? st->windowstart : st->records.start;
  reserveforstream(st, start, areaend(st));
  if (start < areaend(st)) {
    if (!setwscursor(st->filecode, start)) return nullptr;
    fetchrecord(st);
  } else {
    recpos = areaend(st);
    haverecord = false;
  }
  zitemtree* root = nullptr;
  std::vector<openframe> open;
  open.reserve(kWsMaxOpenSections + 2);
  std::vector<zitemtree*> nodes;
  int markdepth = 0;
  bool added = false;
  while (msgok()) {
    if (pendingfetch && gwsdirectrecords && !open.empty() && open.back().gather && gwork->stopflag == 0) {
      // The plain lines that follow go straight to their section: what the
      // loop below does for a line, without a pass through it per line.
      if (gatherplainlines(st, open.back(), nodes)) added = true;
      if (!msgok()) break;
    }
    zitem* item = nullptr;
    readwsitem(&item, st);
    if (item == nullptr) break;
    if (root == nullptr) {
      if (item->type != ITEM_SECTION) {
        ideleteitem_impl(&item);
        setmsg("UIFWSP");
        break;
      }
      zitem* slot = item;
      root = makeitemnode(doc, &slot);
      open.push_back({root, nodes.size(), gathers(root)});
      usednum[1] = 0;
      continue;
    }
    if (item->type == ITEM_SECEND) {
      ideleteitem_impl(&item);
      int ended = gwsitemread.depth + 1;
      openframe& f = open.back();
      closeframe(nodes, f);
      if (markdepth > 0) {
        f.section->extent = {kEmptyLow, kEmptyHigh, kEmptyLow, kEmptyHigh};
        if (ended <= markdepth) markdepth = 0;
      }
      if (gwsitemread.depth == 0 || open.size() == 1) break;
      open.pop_back();
      continue;
    }
    int depth = gwsitemread.depth;  // the section the item lies in (a new section: its own)
    if (item->type == ITEM_SECTION) --depth;
    if (depth >= 1 && depth <= kWsMaxOpenSections) {
      int num = ashdr(item)->itemnum;
      if (item->type == ITEM_SECTION && num <= usednum[depth]) num = usednum[depth] + 1;
      ashdr(item)->itemnum = static_cast<uint16_t>(num);
      usednum[depth] = std::max(usednum[depth], num);
      if (item->type == ITEM_SECTION) usednum[depth + 1] = 0;
    }
    // Texts and dimensions are measured with the text metrics; their extents
    // are recomputed once the tree is read.
    bool text = item->type == ITEM_TEXT || (item->type >= ITEM_DIM1 && item->type <= ITEM_DIM4);
    if (text && markdepth == 0) {
      markdepth = gwsitemread.depth;
      *recompute = true;
    }
    bool section = item->type == ITEM_SECTION;
    openframe& f = open.back();
    zitemtree* node = nullptr;
    if (f.gather) {
      zitem* slot = item;
      node = makeitemnode(doc, &slot);
      gathernode(nodes, f, node);
      added = true;
    } else {
      additemnode(doc, item, f.section, &node);
    }
    if (section && node != nullptr) {
      if (node->header != nullptr) node->header->parentnode = f.section;
      if (node->kind == TREE_SECTION) {
        open.push_back({node, nodes.size(), gathers(node)});
      } else {
        // An include is not entered: its records end at once.
        zitem* end = nullptr;
        readwsitem(&end, st);
        if (end != nullptr) ideleteitem_impl(&end);
      }
    }
  }
  // Sections left open by an error or a stream cut short keep what was read.
  for (size_t k = open.size(); k-- > 0;) closeframe(nodes, open[k]);
  if (added && doc != nullptr) doc->tempitems = 0;
  return root;
}
