/*
 * Turns the items of a design into the byte records of a workspace file and hands them to the
 * block writer. Most item writers compare the item's attributes with the values last written, kept
 * in gwswrite, put out a short record for each one that changed, and end with the geometry record.
 * Records are either built directly as bytes or filled into the shared gwsoutrec and laid out by
 * encodewsrecord. Section starts and ends collect a section table and include names in memory,
 * which go out when the outermost section closes. A write has to begin with resetwswrite, and
 * endwswrite frees what it collected.
 */
#include "core/ws/wsrecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/bridgerules.h"
#include "core/model/item.h"
#include "core/model/work.h"
#include "core/style/dimfields.h"
#include "core/ws/wsaccess.h"
#include "core/ws/wsbridges.h"

// What the stream last said about each attribute, plus the tables collected on the way. A kept
// value has to change together with the record that states it, or later items leave out records
// they need.
zwswritestate gwswrite;
// One scratch record shared by the writers here, so a record must be put out before the next one
// is begun.
zwsoutrec gwsoutrec;

// ---------------------------------------------------------------- bytes

void putbe16(uint8_t* p, int32_t v) {
  // Keeps the low 16 bits: -1 becomes FF FF, and 70000 would come back as 4464.
  p[0] = static_cast<uint8_t>((v >> 8) & 0xFF);
  p[1] = static_cast<uint8_t>(v & 0xFF);
}

void putbe32(uint8_t* p, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  p[0] = static_cast<uint8_t>(u >> 24);
  p[1] = static_cast<uint8_t>(u >> 16);
  p[2] = static_cast<uint8_t>(u >> 8);
  p[3] = static_cast<uint8_t>(u);
}

void putbereal(uint8_t* p, float v) {
  // Tiny magnitudes (and negative zero) are stored as exact zero bytes.
  if (!(std::fabs(v) >= 1e-10f)) v = 0.0f;  // a NaN fails the test too
  // The bit pattern is copied, not converted: 1.0f is stored as 3F 80 00 00.
  uint32_t u;
  std::memcpy(&u, &v, 4);
  putbe32(p, static_cast<int32_t>(u));
}

// The cast brings the sign back: FF FE reads as -2.
int16_t getbe16(const uint8_t* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }

// Bytes are widened to unsigned first, since a top byte of 80 hex or more shifted by 24 does not
// fit a signed int.
int32_t getbe32(const uint8_t* p) {
  return static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                              (static_cast<uint32_t>(p[2]) << 8) | p[3]);
}

float getbereal(const uint8_t* p) {
  const uint32_t u = static_cast<uint32_t>(getbe32(p));
  float v;
  std::memcpy(&v, &u, 4);
  return v;
}

// ---------------------------------------------------------------- state

int wstargetrev() { return gwswrite.targetrev; }

// Start values are of two kinds. Impossible ones, such as -100 for the rule type, make the first
// item state its value. Ordinary ones, such as subtype 0 or the pair 0 and 1, mean that an item
// with just that value gets no record.
void resetwsattrs() {
  zwswritestate& w = gwswrite;
  w.bridgeref = -1;
  w.bridgeref2 = 0;
  w.bridgecount = -101;
  w.bridgewidth = -101.0f;
  w.ruletype = -100;
  w.attrword = -100;
  w.subtype = 0;
  w.pointx = w.pointy = w.pointz = -100.0f;
  w.pair[0] = 0.0f;
  w.pair[1] = 1.0f;
  // So far away that the first line or curve fails the pen test and writes its start point.
  w.penx = w.peny = 1e10f;
  // An item number is left out when it is 100 above the last one. From -100, a first item 100 is
  // therefore written in full, and 200 and 300 after it need no number.
  w.lastitem = -100;
  w.val240 = 0.0f;
  w.val210 = w.val227 = 0;
  w.style225[0] = w.style225[1] = w.style225[2] = 0;
  w.val215 = w.val214 = 0;
  w.filenum220 = 0;
  w.calctext.clear();
  w.desctext.clear();
}

// Safe to call twice, as the containers are empty after the first call. resetwswrite relies on
// this to drop what an earlier write left behind.
void endwswrite() {
  zwswritestate& w = gwswrite;
  w.active = false;
  w.bridges1.clear();
  w.bridges2.clear();
  // Nothing points at the pieces' bridge records any more.
  for (zitem* chain : w.pieces) {
    while (chain != nullptr) {
      // The link is read before its item is deleted, and the walk goes on from this copy whatever
      // the call leaves in chain.
      zitem* next = chain->next;
      ideleteitem_impl(&chain);
      chain = next;
    }
  }
  w.pieces.clear();
  w.images.clear();
  w.openstack.clear();
  w.secttable.clear();
  w.incnames.clear();
}

// Without a state the target revision is 0, which the tests in this code treat as able to take the
// newest record forms, and include names use the fixed 20-byte entries.
void resetwswrite(const zwsstate* st) {
  endwswrite();
  zwswritestate& w = gwswrite;
  w.active = true;
  w.targetrev = st ? st->targetrev : 0;
  w.embed = st ? st->embedsave : nullptr;
  w.longnames = st && st->namelist != 0;
  resetwsattrs();
}

// ---------------------------------------------------------------- emitter

int encodewsrecord(const zwsoutrec* r, uint8_t* out) {
  // Returns the record's length including the code byte, or 0 for a shape it does not know. The
  // buffer must hold 255 bytes, the longest text record. Which member of an operand is read,
  // integer or real, depends on shape and code, so the filling code must use the same one.
  const zwsoperand* op = r->op;
  out[0] = r->code;
  auto reals = [&](int at, int first, int n) {
    for (int k = 0; k < n; ++k) putbereal(out + at + 4 * k, op[first + k].f);
  };
  // The clamp keeps a negative length from turning into a huge size in the copy below.
  const int tl = std::clamp<int>(r->textlen, 0, kWsRecTextSize);
  switch (r->shape) {
    case kShapeCode:
      return 1;
    case kShapeByte:
      out[1] = static_cast<uint8_t>(op[0].i & 0xFF);
      return 2;
    case kShapeShort:
      putbe16(out + 1, op[0].i);
      return 3;
    case kShapeWord:
      if (r->code == 225) {
        putbe16(out + 1, op[0].i);
        out[3] = static_cast<uint8_t>(op[1].i & 0xFF);
        out[4] = static_cast<uint8_t>(op[2].i & 0xFF);
      } else if (r->code == 211) {
        putbe32(out + 1, op[0].i);
      } else {
        putbereal(out + 1, op[0].f);
      }
      return 5;
    case kShapeReal2:
    case kShapeReal3:
    case kShapeReal4:
    case kShapeReal5:
    case kShapeReal6: {
      // The shape number is the count of reals plus 2: shape 5 holds 3 reals and takes 1 + 4 * 3 =
      // 13 bytes.
      const int n = r->shape - 2;
      reals(1, 0, n);
      return 1 + 4 * n;
    }
    case kShapeByteReal6:
      out[1] = static_cast<uint8_t>(op[0].i & 0xFF);
      reals(2, 1, 6);
      return 26;
    case kShapeSix:
      reals(1, 0, 6);
      return 25;
    case kShapeReport:
      out[1] = static_cast<uint8_t>(op[0].i & 0xFF);
      out[2] = static_cast<uint8_t>(op[1].i & 0xFF);
      putbereal(out + 3, op[2].f);
      out[7] = static_cast<uint8_t>(op[3].i & 0xFF);
      out[8] = static_cast<uint8_t>(op[4].i & 0xFF);
      putbereal(out + 9, op[5].f);
      out[13] = static_cast<uint8_t>(op[6].i & 0xFF);
      putbe32(out + 14, op[7].i);
      reals(18, 8, 4);
      return 34;
    case kShapeVar: {
      // head is where the text begins, after the code, the length byte and the fixed operands. The
      // length byte counts the whole record, so the text gets at most 255 - head characters: 253
      // for a plain text record, 244 for codes 213, 224 and 254, and 198 for code 255. Longer text
      // is cut here without a message, so callers split it first.
      int head = 2;
      if (r->code == 213) {
        out[2] = static_cast<uint8_t>(op[0].i & 0xFF);
        putbereal(out + 3, op[1].f);
        putbereal(out + 7, op[2].f);
        head = 11;
      } else if (r->code == 224 || r->code == 254) {
        putbereal(out + 2, op[0].f);
        putbereal(out + 6, op[1].f);
        out[10] = static_cast<uint8_t>(op[2].i & 0xFF);
        head = 11;
      } else if (r->code == 255) {
        putbereal(out + 2, op[0].f);
        putbereal(out + 6, op[1].f);
        out[10] = static_cast<uint8_t>(op[2].i & 0xFF);
        reals(11, 3, 11);
        putbe16(out + 55, op[14].i);
        head = 57;
      }
      const int n = std::min(tl, 255 - head);
      std::memcpy(out + head, r->text, static_cast<size_t>(n));
      out[1] = static_cast<uint8_t>(head + n);
      return head + n;
    }
    case kShapeImage247:
    case kShapeImage218: {
      const int len = r->shape == kShapeImage247 ? 73 : 78;
      // Image headers travel as ready bytes in the text buffer. textlen plays no part, so the
      // caller must have filled all 72 or 77 bytes after the code.
      std::memcpy(out + 1, r->text, static_cast<size_t>(len - 1));
      return len;
    }
    default:
      return 0;
  }
}

// Does nothing once a message is set, so a series of calls can run on after a failure and the
// first message survives. A null record means the shared gwsoutrec.
void putwsrecord(const zwsoutrec* rec) {
  if (!msgok()) return;
  if (!rec) rec = &gwsoutrec;
  // Every byte of the record is written by the encoder: no clearing.
  uint8_t bytes[260];
  const int n = encodewsrecord(rec, bytes);
  if (n <= 0) {
    setmsg("CICODE");
    return;
  }
  if (!wswriteinblock(bytes, n)) wswriterecord(bytes, n);
}

// Resets the code, shape and text length but not the operands or text, which still hold the
// previous record's values. The caller must set each operand that the shape encodes.
static zwsoutrec& fresh(int code, int shape) {
  zwsoutrec& r = gwsoutrec;
  r.code = static_cast<uint8_t>(code);
  r.shape = static_cast<uint8_t>(shape);
  r.textlen = 0;
  return r;
}

// The fixed-shape records most of a design consists of are encoded here
// directly, byte for byte as encodewsrecord lays them out.
static inline void putbytes(const uint8_t* bytes, int n) {
  if (!wswriteinblock(bytes, n)) wswriterecord(bytes, n);
}

void putwscode(int code) {
  const uint8_t b[1] = {static_cast<uint8_t>(code)};
  putbytes(b, 1);
}

void putwsbyte(int code, int value) {
  const uint8_t b[2] = {static_cast<uint8_t>(code), static_cast<uint8_t>(value & 0xFF)};
  putbytes(b, 2);
}

void putwsshort(int code, int value) {
  uint8_t b[3] = {static_cast<uint8_t>(code)};
  putbe16(b + 1, value);
  putbytes(b, 3);
}

void putwsreal(int code, float value) {
  if (code == 225 || code == 211) {
    // These two codes carry integers in the word: the general encoder.
    fresh(code, kShapeWord).op[0].f = value;
    putwsrecord();
    return;
  }
  uint8_t b[5] = {static_cast<uint8_t>(code)};
  putbereal(b + 1, value);
  putbytes(b, 5);
}

template <int N>
static inline void putrealsof(int code, const float* values) {
  // N is a constant, so the buffer and length are fixed when compiled: 9 bytes for two reals, 25
  // for six.
  uint8_t b[1 + 4 * N] = {static_cast<uint8_t>(code)};
  for (int k = 0; k < N; ++k) putbereal(b + 1 + 4 * k, values[k]);
  putbytes(b, 1 + 4 * N);
}

void putwsreals(int code, const float* values, int count) {
  switch (count) {
    case 2: putrealsof<2>(code, values); return;
    case 3: putrealsof<3>(code, values); return;
    case 4: putrealsof<4>(code, values); return;
    case 5: putrealsof<5>(code, values); return;
    case 6: putrealsof<6>(code, values); return;
    default: {
      // Other counts are other shapes: the general encoder.
      zwsoutrec& r = fresh(code, count + 2);
      for (int k = 0; k < count; ++k) r.op[k].f = values[k];
      putwsrecord();
      return;
    }
  }
}

static void puttextrecord(int code, const char* text, int n) {
  zwsoutrec& r = fresh(code, kShapeVar);
  std::memcpy(r.text, text, static_cast<size_t>(n));
  r.textlen = static_cast<int16_t>(n);
  putwsrecord();
}

// Splits a long run at the block ends, so no single write asks for more than the current block has
// left. With 1,024-byte blocks, 3,000 bytes begun at offset 1000 go out as 24, 1024, 1024 and 928.
void putwsbytes(const uint8_t* bytes, int32_t count) {
  if (!msgok() || count <= 0) return;
  zwork_tag* w = gwork;
  while (count > 0 && msgok()) {
    int room = kBlockSize - w->compileoffset;
    // An offset at the very end of a block counts as a whole new block; otherwise n would be 0 and
    // the loop would not advance.
    if (room <= 0) room = kBlockSize;
    const int n = static_cast<int>(std::min<int32_t>(count, room));
    wswriterecord(bytes, n);
    bytes += n;
    count -= n;
  }
}

// Makes the key's area empty at the current writer position.
void setwsemptyarea(int16_t key) {
  if (!msgok()) return;
  zwork_tag* w = gwork;
  // Other areas set their start entry just after writing their first record. An empty area has no
  // such record, so the previous position is moved up to the current one before both entries are
  // set.
  w->prevpos = w->compilepos;
  w->prevoffset = w->compileoffset;
  setwstocentry(gwswrite.embed, key, 0);
  setwstocentry(gwswrite.embed, key, 1);
}

// ---------------------------------------------------------------- attributes

void putpointattrs(float x, float y, float z, zwsstate* /*st*/) {
  zwswritestate& w = gwswrite;
  // The three slots are shared between item kinds: texts put size, angle and slant here,
  // dimensions their size, e1 and e2, and putkind4item uses the first for its head size. A size of
  // 3 left by a text therefore saves a following arrow of head size 3 its record.
  if (x != w.pointx) {
    putwsreal(237, x);
    w.pointx = x;
  }
  if (y != w.pointy) {
    putwsreal(239, y);
    w.pointy = y;
  }
  if (z != w.pointz) {
    putwsreal(238, z);
    w.pointz = z;
  }
}

void putdimstyle(int v1, int v2, int v3, zwsstate* /*st*/) {
  zwswritestate& w = gwswrite;
  // v1 counts only when v2 is above 2. Clearing it before the comparison makes (7, 1, 0) equal to
  // a kept (0, 1, 0), so no needless record is written.
  if (v2 <= 2) v1 = 0;
  if (v1 == w.style225[0] && v2 == w.style225[1] && v3 == w.style225[2]) return;
  zwsoutrec& r = fresh(225, kShapeWord);
  r.op[0].i = v1;
  r.op[1].i = v2;
  r.op[2].i = v3;
  putwsrecord();
  w.style225[0] = v1;
  w.style225[1] = v2;
  w.style225[2] = v3;
}

void puttextcont(const char* text, int32_t length, int32_t written) {
  // A record with L = 255 is always followed by another 223, an empty one
  // when nothing is left, so that the reader knows where the text ends.
  int32_t rest = std::max<int32_t>(0, length - written);
  bool more = true;
  while (more && msgok()) {
    const int n = static_cast<int>(std::min<int32_t>(rest, kWsContChars));
    // A piece that fills its record asks for another one. With 253 characters to a record, a text
    // of 600 with 253 written goes on as 253 and 94; a text of 506 goes on as 253 and then an
    // empty record.
    more = rest >= kWsContChars;
    puttextrecord(223, text + written, n);
    written += n;
    rest -= n;
  }
}

static std::string longtext(const zlongstring* s) {
  std::string out;
  const int n = longstrlen(s);
  if (n <= 0) return out;
  // One byte more than the text leaves room for a terminator; the string is cut afterwards to the
  // length really delivered.
  out.resize(static_cast<size_t>(n) + 1);
  int16_t got = 0;
  igettextstr_impl(s, out.data(), &got);
  out.resize(static_cast<size_t>(std::clamp<int>(got, 0, n)));
  return out;
}

void puttextattr(const zlongstring* text, int code, zwsstate* /*st*/) {
  zwswritestate& w = gwswrite;
  // The kept copy serves here to tell whether an earlier text must be cancelled. An empty text
  // writes an empty record just once after a filled one, while a filled text is written each time.
  std::string& copy = code == 221 ? w.calctext : w.desctext;
  const std::string t = longtext(text);
  if (t.empty()) {
    if (!copy.empty()) {
      puttextrecord(code, "", 0);
      copy.clear();
    }
    return;
  }
  const int len = static_cast<int>(t.size());
  if (len <= kWsAttrTextMax) {
    puttextrecord(code, t.data(), len);
    copy = t;
  } else if (code == 222) {
    puttextrecord(code, t.data(), kWsAttrTextMax);
    copy = t.substr(0, kWsAttrTextMax);
  } else {
    puttextrecord(code, t.data(), kWsContChars);
    puttextcont(t.data(), len, kWsContChars);
    copy = t;
  }
}

// ---------------------------------------------------------------- sections

static void putsectentry(int entry, int depth, const zsectionitem* s, int32_t start) {
  std::vector<uint8_t>& t = gwswrite.secttable;
  // Entries are numbered from 1 and take 35 bytes, so entry 3 starts at byte 70. The layout is
  // depth, 10 name characters, four reals, start and end.
  const size_t at = static_cast<size_t>(entry - 1) * kWsSectEntrySize;
  if (t.size() < at + kWsSectEntrySize) t.resize(at + kWsSectEntrySize, 0);
  uint8_t* p = t.data() + at;
  p[0] = static_cast<uint8_t>(depth);
  for (int k = 0; k < 10; ++k) {
    const char c = s->name[k];
    p[1 + k] = static_cast<uint8_t>(c ? c : ' ');
  }
  putbereal(p + 11, s->extent.xmin);
  putbereal(p + 15, s->extent.xmax);
  putbereal(p + 19, s->extent.ymin);
  putbereal(p + 23, s->extent.ymax);
  putbe32(p + 27, start);
  // The end is not known yet; putsectionend fills in these four bytes.
  putbe32(p + 31, 0);
}

// Returns the number of the name counted from 1. A name already in the list gets its old number
// again, so an include used many times takes one entry.
static int includeentry(const char* filename) {
  zwswritestate& w = gwswrite;
  std::string name = filename ? filename : "";
  // A fixed entry has one number byte and 19 characters. A name of 19 characters fits whole, one
  // of 20 or more is cut with "UIFLNG", and shorter ones are padded with blanks.
  if (!w.longnames) {
    if (name.size() >= 20) {
      name.resize(19);
      setmsg("UIFLNG");
    }
    name.resize(19, ' ');
  }
  for (size_t k = 0; k < w.incnames.size(); ++k) {
    if (w.incnames[k] == name) return static_cast<int>(k) + 1;
  }
  w.incnames.push_back(name);
  return static_cast<int>(w.incnames.size());
}

void putsectionstart(const zsectionitem* s, zwsstate* /*st*/) {
  zwswritestate& w = gwswrite;
  if (!msgok()) return;
  // resetwsattrs below sets the kept value to 0 without writing anything, so a reference still in
  // force must be cancelled in the stream first.
  if (w.bridgeref2 != 0) {
    putwsshort(208, 0);
    w.bridgeref2 = 0;
  }
  const int cls = s->typecode;
  if (cls > 0) {
    if (cls < 256) {
      putwsbyte(229, cls);
    } else {
      putwsshort(236, cls);
    }
  }
  // u.sub is read only for an ordinary section, because an include uses u for its file name. The
  // width follows when the stroke code's last digit is not 0: code 12 writes it, code 20 does not.
  if (!s->include && s->u.sub.strokecode > 0) {
    putwsbyte(231, s->u.sub.strokecode);
    if (s->u.sub.strokecode % 10 > 0) putwsreal(240, s->u.sub.strokewidth);
  }
  if (!msgok()) return;
  const int entry = static_cast<int>(w.secttable.size() / kWsSectEntrySize) + 1;
  // The stack holds the entries whose end is still open, and its size is the nesting depth, 1 for
  // the outermost section.
  w.openstack.push_back(entry);
  // The position is taken after the class and stroke records, so those lie before the section's
  // start, while the 253 record of an include lies inside it.
  putsectentry(entry, static_cast<int>(w.openstack.size()), s, wswriterpos());
  resetwsattrs();
  if (s->include) {
    const int number = includeentry(s->u.filename);
    // A too-long name is cut and noted; writing goes on.
    const bool cut = msgis("UIFLNG");
    // putwsrecord writes nothing while a message is set, so the note is lifted for the 253 record
    // and put back afterwards, unless the write failed with a message of its own.
    if (cut) clearmsg();
    zwsoutrec& r = fresh(253, kShapeByteReal6);
    r.op[0].i = number;
    const ztransform_tag& t = s->placement;
    const float v[6] = {t.tx, t.ty, t.m11, t.m12, t.m21, t.m22};
    for (int k = 0; k < 6; ++k) r.op[1 + k].f = v[k];
    putwsrecord();
    if (cut && msgok()) setmsg("UIFLNG");
  }
}

static void writesectiontables() {
  zwswritestate& w = gwswrite;
  setwstocentry(w.embed, kWsKeyRecords, 1);
  const int count = static_cast<int>(w.secttable.size() / kWsSectEntrySize);
  for (int k = 0; k < count && msgok(); ++k) {
    wswriterecord(w.secttable.data() + static_cast<size_t>(k) * kWsSectEntrySize, kWsSectEntrySize);
    // The start entry is set once the first table entry has been written, and the end entry after
    // the last.
    if (k == 0) setwstocentry(w.embed, kWsKeySections, 0);
  }
  if (count == 0) {
    setwsemptyarea(kWsKeySections);
  } else {
    setwstocentry(w.embed, kWsKeySections, 1);
  }
  if (!msgok()) return;
  const int16_t key = w.longnames ? kWsKeyNameList : kWsKeyIncludes;
  if (w.incnames.empty()) {
    setwsemptyarea(key);
    return;
  }
  for (size_t k = 0; k < w.incnames.size() && msgok(); ++k) {
    const std::string& n = w.incnames[k];
    if (w.longnames) {
      // Name and terminator stay in one block with one spare byte after them.
      std::vector<uint8_t> b(n.begin(), n.end());
      b.push_back(0);
      // A 12-character name needs 14 bytes with its terminator and the spare one. With 14 bytes
      // left it stays; with 13 the rest of the block is filled with zeros and the name goes to the
      // next. At offset 0 there is nothing to fill.
      const int room = kBlockSize - gwork->compileoffset;
      if (static_cast<int>(b.size()) + 1 > room && room > 0 && room < kBlockSize) {
        std::vector<uint8_t> pad(static_cast<size_t>(room), 0);
        wswriterecord(pad.data(), room);
        if (k == 0) {
          // The list begins in the next block.
        }
      }
      wswriterecord(b.data(), static_cast<int>(std::min<size_t>(b.size(), kBlockSize)));
    } else {
      uint8_t e[kWsIncEntrySize];
      e[0] = static_cast<uint8_t>(k + 1);
      std::memcpy(e + 1, n.data(), 19);
      wswriterecord(e, kWsIncEntrySize);
    }
    if (k == 0) setwstocentry(w.embed, key, 0);
  }
  setwstocentry(w.embed, key, 1);
}

void putsectionend(zdoc_tag* /*doc*/, zwsstate* /*st*/) {
  zwswritestate& w = gwswrite;
  if (!msgok()) return;
  if (w.openstack.empty()) {
    setmsg("SECERR");
    return;
  }
  const int entry = w.openstack.back();
  w.openstack.pop_back();
  // Byte 31 of the entry holds the end position, left at 0 by putsectentry.
  putbe32(w.secttable.data() + static_cast<size_t>(entry - 1) * kWsSectEntrySize + 31, wswriterpos());
  // Item numbers start afresh in the surrounding section, so its next item must not be measured
  // against the last number of the one just closed. The other kept values stay, since the stream
  // runs on from them.
  w.lastitem = -100;
  // Closing the outermost section also closes the record area, so no more item records may follow.
  if (w.openstack.empty()) writesectiontables();
}

// ---------------------------------------------------------------- lines

static int findorappend(std::vector<const zbridgedata*>& table, const zbridgedata* rec) {
  // Compares addresses, not contents: two equal records at different addresses get an entry each.
  // The result counts from 0.
  for (size_t k = 0; k < table.size(); ++k) {
    if (table[k] == rec) return static_cast<int>(k);
  }
  table.push_back(rec);
  return static_cast<int>(table.size()) - 1;
}

static bool newlineform() {
  // Chooses how lines state their bridges: by references into the bridge tables (codes 217 and
  // 208) from revision 4 on, or by a count and width (codes 230, 234 and 241) before it.
  const int rev = gwswrite.targetrev;
  return rev == 0 || rev >= 4;
}

static void putsubtypeattr(int subtype, int attrword) {
  zwswritestate& w = gwswrite;
  if (newlineform() && subtype != w.subtype) {
    putwsbyte(216, subtype);
    w.subtype = subtype;
  }
  if (attrword != w.attrword) {
    putwsbyte(233, attrword);
    w.attrword = attrword;
  }
}

static void putpen(float x, float y) {
  zwswritestate& w = gwswrite;
  // An item that starts within 0.005 of the last end point needs no move: from 10.000, a start at
  // 10.004 writes nothing and one at 10.006 does. The pen is not updated here; the caller sets it
  // to the end of its own item.
  if (std::fabs(x - w.penx) >= 0.005f || std::fabs(y - w.peny) >= 0.005f) {
    const float v[2] = {x, y};
    putwsreals(243, v, 2);
  }
}

static void putnewbridges(const zlineitem* line) {
  zwswritestate& w = gwswrite;
  if (w.bridgecount != 0) {
    putwsbyte(234, 0);
    w.bridgecount = 0;
  }
  // The reference is the plain bridge kind, or 10 plus the place in the first table, so the third
  // record there gives 12. A record of varying widths uses the second table instead: its second
  // entry gives 217 with 1 and 208 with 2. A 208 value of 0 means the second table is not in use.
  int ref = line->bridgekind;
  int ref2 = 0;
  if (line->bridge && static_cast<int>(w.bridges1.size()) < kWsBridgeTable1Max) {
    const int p = findorappend(w.bridges1, line->bridge);
    ref = p + 10;
    if (line->bridge->varying) {
      auto it = std::find(w.bridges2.begin(), w.bridges2.end(), line->bridge);
      if (it == w.bridges2.end() && static_cast<int>(w.bridges2.size()) >= kWsBridgeTable2Max) {
        // The per-bridge widths would be lost without an entry: refuse.
        setmsg("UWSBRF");
        return;
      }
      const int q = findorappend(w.bridges2, line->bridge);
      ref = q;
      ref2 = q + 1;
    }
  }
  if (ref != w.bridgeref) {
    putwsshort(217, ref);
    w.bridgeref = ref;
  }
  if (ref2 != w.bridgeref2) {
    putwsshort(208, ref2);
    w.bridgeref2 = ref2;
  }
}

void putlinearc(const zlineitem* line, zwsstate* /*st*/) {
  zwswritestate& w = gwswrite;
  if (!msgok()) return;
  // A copy, because the old form may move the end points and the item itself must stay as it is.
  zgeomline g = line->geom;
  putsubtypeattr(line->bridgeset, line->pointage);
  if (newlineform()) {
    putpen(g.startx, g.starty);
    putnewbridges(line);
  } else {
    int count = line->bridge ? line->bridge->count : 0;
    if (line->bridgekind == 4) count = -1;
    if (line->bridgekind == 3 && line->bridge && line->bridge->kind == 3) {
      zcoord_tag s{g.startx, g.starty}, e{g.endx, g.endy};
      int trimmed = 0;
      encodeendbridges(line, &s, &e, &g.length, &trimmed);
      if (!msgok()) return;
      // The shifted end points are taken over together with the returned code, and only from 252
      // up; below that the line keeps its own ends and count.
      if (trimmed >= 252) {
        g.startx = s.x;
        g.starty = s.y;
        g.endx = e.x;
        g.endy = e.y;
        count = trimmed;
      }
    }
    putpen(g.startx, g.starty);
    const int dflt = defaultbridgecount(g.radius >= 0.0f, g.length);
    if (!msgok()) return;
    // A line with its default count needs just the code 230. The kept value is then a mark and not
    // the count, so a following line whose own default is a different number writes nothing.
    if (count == dflt) {
      if (w.bridgecount != kWsBridgeAuto) {
        putwscode(230);
        w.bridgecount = kWsBridgeAuto;
      }
    } else if (count != w.bridgecount) {
      // A count of -1, from bridge kind 4, is stored as byte 255.
      putwsbyte(234, count == -1 ? 255 : count);
      w.bridgecount = count;
    }
    if (count > 0 && line->bridge && line->bridge->width != w.bridgewidth) {
      putwsreal(241, line->bridge->width);
      w.bridgewidth = line->bridge->width;
    }
  }
  // A negative radius marks a straight line. An arc stores centre and sweep only, as its start is
  // the pen position and its radius and end follow from these.
  if (g.radius >= 0.0f) {
    const float v[3] = {g.centrex, g.centrey, g.sweep};
    putwsreals(246, v, 3);
  } else {
    const float v[2] = {g.endx, g.endy};
    putwsreals(244, v, 2);
  }
  w.penx = g.endx;
  w.peny = g.endy;
}

// Zero makes putplainline refuse every line, which sends them all through the general path.
static uint8_t gplainlines = 1;

void setplainlines(uint8_t on) { gplainlines = on; }

// A quick path for lines without a bridge record: number, type, attributes and geometry are built
// in one buffer and written together. False means that nothing was written and no kept value
// changed, so the caller can write the line the general way. The order of the records is that of
// putlinearc in its new form, and the two must stay in step.
bool putplainline(const zlineitem* line) {
  zwswritestate& w = gwswrite;
  const int num = line->itemnum;
  const int type = line->typecode;
  if (line->bridge != nullptr || !newlineform() || num <= w.lastitem || type < 0 || type > 255 || !msgok() ||
      gplainlines == 0)
    return false;
  // At most nine records of 39 bytes.
  uint8_t bytes[48];
  // Nine records add up to 3 + 2 + 2 + 2 + 9 + 2 + 3 + 3 + 13 = 39 bytes. The tenth place takes
  // the end of the last record when the run has to be split.
  int starts[10];
  int count = 0;
  int n = 0;
  // Notes where the record starts, writes its code and returns the address of its first operand
  // byte.
  auto record = [&](int code, int length) {
    starts[count++] = n;
    bytes[n] = static_cast<uint8_t>(code);
    n += length;
    return bytes + n - length + 1;
  };
  if (num != w.lastitem + 100) putbe16(record(235, 3), num);
  w.lastitem = num;
  if (type != w.ruletype) {
    *record(232, 2) = static_cast<uint8_t>(type);
    w.ruletype = type;
  }
  const zgeomline& g = line->geom;
  if (line->bridgeset != w.subtype) {
    *record(216, 2) = line->bridgeset;
    w.subtype = line->bridgeset;
  }
  if (line->pointage != w.attrword) {
    *record(233, 2) = static_cast<uint8_t>(line->pointage & 0xFF);
    w.attrword = line->pointage;
  }
  if (std::fabs(g.startx - w.penx) >= 0.005f || std::fabs(g.starty - w.peny) >= 0.005f) {
    uint8_t* o = record(243, 9);
    putbereal(o, g.startx);
    putbereal(o + 4, g.starty);
  }
  if (w.bridgecount != 0) {
    *record(234, 2) = 0;
    w.bridgecount = 0;
  }
  if (line->bridgekind != w.bridgeref) {
    putbe16(record(217, 3), line->bridgekind);
    w.bridgeref = line->bridgekind;
  }
  if (w.bridgeref2 != 0) {
    putbe16(record(208, 3), 0);
    w.bridgeref2 = 0;
  }
  if (g.radius >= 0.0f) {
    uint8_t* o = record(246, 13);
    putbereal(o, g.centrex);
    putbereal(o + 4, g.centrey);
    putbereal(o + 8, g.sweep);
  } else {
    uint8_t* o = record(244, 9);
    putbereal(o, g.endx);
    putbereal(o + 4, g.endy);
  }
  w.penx = g.endx;
  w.peny = g.endy;
  // When the run is not taken as a whole, its records go out one by one, so that a block may end
  // between them.
  if (!wswriterun(bytes, n, starts[count - 1])) {
    starts[count] = n;
    for (int k = 0; k < count; ++k) putbytes(bytes + starts[k], starts[k + 1] - starts[k]);
  }
  return true;
}

// ---------------------------------------------------------------- texts

// Cuts every "{NL}" line to the plain text limit (revision 2 readers).
static std::string reflowlines(const std::string& t) {
  std::string out;
  size_t pos = 0;
  bool first = true;
  while (true) {
    size_t cut = std::string::npos;
    // The bound keeps all four characters of the mark inside the text. Either case is found, and
    // the mark is written back as "{nl}". A mark at the very end is kept, followed by an empty
    // line.
    for (size_t k = pos; k + 4 <= t.size(); ++k) {
      if (t[k] == '{' && (t[k + 1] == 'N' || t[k + 1] == 'n') && (t[k + 2] == 'L' || t[k + 2] == 'l') &&
          t[k + 3] == '}') {
        cut = k;
        break;
      }
    }
    std::string line = t.substr(pos, cut == std::string::npos ? std::string::npos : cut - pos);
    if (line.size() > kWsPlainTextMax) line.resize(kWsPlainTextMax);
    if (!first) out += "{nl}";
    out += line;
    first = false;
    if (cut == std::string::npos) break;
    pos = cut + 4;
  }
  if (out.size() > 4095) out.resize(4095);
  return out;
}

void puttextitem(const ztextitem* text, zwsstate* st) {
  zwswritestate& w = gwswrite;
  if (!msgok()) return;
  const int rev = w.targetrev;
  std::string t = longtext(text->text);
  // Revision 1 gets no long texts: anything over the plain limit is cut to it and written as code
  // 254.
  const bool longok = rev != 1;
  if (rev == 2 && t.size() > kWsPlainTextMax) t = reflowlines(t);
  putpointattrs(text->cell.size, text->cell.angle, text->cell.slant, st);
  if (text->expand != w.pair[0] || text->widthscale != w.pair[1]) {
    const float v[2] = {text->expand, text->widthscale};
    putwsreals(242, v, 2);
    w.pair[0] = text->expand;
    w.pair[1] = text->widthscale;
  }
  if (rev == 0 || rev >= 3) {
    if (text->filenum != w.filenum220) {
      putwsbyte(220, text->filenum);
      w.filenum220 = text->filenum;
    }
    puttextattr(text->calctext, 221, st);
    puttextattr(text->desc, 222, st);
  }
  if (!msgok()) return;
  int len = static_cast<int>(t.size());
  const bool islong = len > kWsPlainTextMax && longok;
  // Begun only now, since the attribute records above may use the same shared record and would
  // overwrite it.
  zwsoutrec& r = fresh(islong ? 224 : 254, kShapeVar);
  r.op[0].f = text->cell.anchorx;
  r.op[1].f = text->cell.anchory;
  r.op[2].i = text->justify;
  if (!islong) len = std::min(len, kWsPlainTextMax);
  const int head = islong ? std::min(len, kWsLongTextHead) : len;
  std::memcpy(r.text, t.data(), static_cast<size_t>(head));
  r.textlen = static_cast<int16_t>(head);
  putwsrecord();
  // A head of 244 characters fills the record to 255 bytes, the sign that 223 records follow. A
  // text of 300 characters then leaves 56 for one of them.
  if (islong && head + 11 == 255) puttextcont(t.data(), len, head);
}

// ---------------------------------------------------------------- others

void putkind4item(const zarrowitem* a, zwsstate* /*st*/) {
  zwswritestate& w = gwswrite;
  if (a->headsize != w.pointx) {
    putwsreal(237, a->headsize);
    w.pointx = a->headsize;
  }
  if (a->width != w.val240) {
    putwsreal(240, a->width);
    w.val240 = a->width;
  }
  const int v227 = static_cast<int16_t>(a->headflags);
  if (v227 != w.val227) {
    putwsbyte(227, v227);
    w.val227 = v227;
  }
  const float v[5] = {a->start.x, a->start.y, a->end.x, a->end.y, a->sweep};
  // A sweep this small counts as straight: 248 takes the first four values, and 228 takes the
  // sweep as well.
  if (std::fabs(a->sweep) < 1e-5f) {
    putwsreals(248, v, 4);
  } else {
    putwsreals(228, v, 5);
  }
}

void putdimension(const zdimitem* d, zwsstate* st) {
  zwswritestate& w = gwswrite;
  const int rev = w.targetrev;
  putpointattrs(d->cell.size, d->pts.e1, d->pts.e2, st);
  // A text before this may have left other values in force, so the pair is put back to 0 and 1.
  if (w.pair[0] != 0.0f || w.pair[1] != 1.0f) {
    const float v[2] = {0.0f, 1.0f};
    putwsreals(242, v, 2);
    w.pair[0] = 0.0f;
    w.pair[1] = 1.0f;
  }
  if (d->drawval != w.val240) {
    putwsreal(240, d->drawval);
    w.val240 = d->drawval;
  }
  if (d->format != w.val227) {
    putwsbyte(227, d->format);
    w.val227 = d->format;
  }
  // The records follow the item's own order: head size (210); second
  // number format, units and position type (225); rounding (215); the
  // radius and diameter suffix (214).
  if (rev == 0 || rev >= 8) {
    // Head class 5 is written as 0, so the two share one kept value.
    const int v = dimheadclass(d) == 5 ? 0 : dimheadclass(d);
    if (v != w.val210) {
      putwsbyte(210, v);
      w.val210 = v;
    }
  }
  if (rev != 1) putdimstyle(dimformat2(d), dimunits(d), dimpostype(d), st);
  if ((rev == 0 || rev >= 4) && dimrounding(d) != w.val215) {
    putwsbyte(215, dimrounding(d));
    w.val215 = dimrounding(d);
  }
  if ((rev == 0 || rev >= 5) && dimrdsuffix(d) != w.val214) {
    putwsbyte(214, dimrdsuffix(d));
    w.val214 = dimrdsuffix(d);
  }
  if (!msgok()) return;
  zwsoutrec& r = fresh(255, kShapeVar);
  r.op[0].f = d->value;
  r.op[1].f = d->cell.angle;
  r.op[2].i = d->type - 5;
  const float v[11] = {d->cell.slant, d->cell.anchorx, d->cell.anchory, d->pts.a.x, d->pts.a.y, d->pts.b.x,
                       d->pts.b.y,    d->pts.g.x,      d->pts.g.y,      d->pts.h.x, d->pts.h.y};
  // The operand places must match the layout of code 255 in encodewsrecord: two reals, the kind
  // byte, these eleven reals in places 3 to 13, then the flags.
  for (int k = 0; k < 11; ++k) r.op[3 + k].f = v[k];
  r.op[14].i = d->flags;
  // The fixed part takes 57 bytes, which leaves at most 198 characters of text in the one record.
  const int n = std::clamp<int>(d->textlen, 0, std::min(kDimTextSize, 255 - 57));
  std::memcpy(r.text, d->text, static_cast<size_t>(n));
  r.textlen = static_cast<int16_t>(n);
  putwsrecord();
}

void putconstline(const zconitem* c, zwsstate* /*st*/) {
  int code = c->kind == 0 ? 249 : c->kind == 1 ? 250 : 226;
  // For revision 1 every kind but 0 is written as 250, so 226 does not appear in such a file.
  if (gwswrite.targetrev == 1 && c->kind != 0) code = 250;
  const float v[4] = {c->point.x, c->point.y, c->vector.x, c->vector.y};
  putwsreals(code, v, 4);
}

void putkind10item(const zmaskitem* m) {
  // All the values lie in the record itself; no kept attribute is read or changed, nor is the pen.
  zwsoutrec& r = fresh(252, kShapeSix);
  const float v[6] = {m->pos.x, m->pos.y, m->dir.x, m->dir.y, m->width, m->length};
  for (int k = 0; k < 6; ++k) r.op[k].f = v[k];
  putwsrecord();
}

void putbezier(const zbezieritem* b, zwsstate* /*st*/) {
  zwswritestate& w = gwswrite;
  // A curve states its attribute word before its subtype.
  if (b->pointage != w.attrword) {
    putwsbyte(233, b->pointage);
    w.attrword = b->pointage;
  }
  if (newlineform() && b->flag != w.subtype) {
    putwsbyte(216, b->flag);
    w.subtype = b->flag;
  }
  putpen(b->p[0].x, b->p[0].y);
  // The record holds three points in 25 bytes. The curve's first point is the pen position, which
  // is why putpen has to come before it.
  zwsoutrec& r = fresh(251, kShapeSix);
  for (int k = 0; k < 3; ++k) {
    r.op[2 * k].f = b->p[k + 1].x;
    r.op[2 * k + 1].f = b->p[k + 1].y;
  }
  putwsrecord();
  // A line or curve that goes on from the last point needs no move record.
  w.penx = b->p[3].x;
  w.peny = b->p[3].y;
}

void putreportwindow(const zfilewinitem* f, zwsstate* st) {
  const int rev = gwswrite.targetrev;
  // Windows with a file type above 4 are left out altogether for revisions 1 to 3, before any
  // attribute is written.
  if (rev >= 1 && rev <= 3 && f->filetype > 4) return;
  // This value is not kept in gwswrite, so it is written anew for each window where it is not 0.
  if ((rev == 0 || rev >= 6) && f->ivals[1] != 0) {
    zwsoutrec& r = fresh(211, kShapeWord);
    r.op[0].i = f->ivals[1];
    putwsrecord();
  }
  const bool withtext = rev == 0 || rev >= 4;
  if (withtext) puttextattr(f->filename, 221, st);
  zwsoutrec& r = fresh(219, kShapeReport);
  r.op[0].i = f->filetype;
  r.op[1].i = f->filenum;
  r.op[2].f = f->scale;
  r.op[3].i = f->sideup;
  r.op[4].i = f->anchor;
  r.op[5].f = f->margin;
  r.op[6].i = f->rotation;
  r.op[7].i = f->ivals[0];
  r.op[8].f = f->corner1.x;
  r.op[9].f = f->corner1.y;
  r.op[10].f = f->corner2.x;
  r.op[11].f = f->corner2.y;
  putwsrecord();
  // Texts use code 221 too, so the name is cancelled after the window and does not carry over to a
  // later item.
  if (withtext) puttextattr(nullptr, 221, st);
}
