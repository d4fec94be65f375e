// Decoding of workspace records and the file frame shared by all readers.
#include "core/ws/wslayout.h"

#include <cstring>

#include "core/lang/blockstore.h"
#include "core/lang/message.h"
#include "core/model/work.h"
#include "core/ws/wsaccess.h"

// A row holds a record code, the record's whole length in bytes including the code byte, and a
// name. Length 0 marks a record that carries its own length in its second byte, as
// skipforeignrecord reads it.
const zwsrectype wsrectypetable[kWsRecTypes] = {
    {220, 2, "Report File #"},
    {221, 0, "Calc text"},
    {222, 0, "Report text desc"},
    {223, 0, "Long text cont"},
    {224, 0, "Long text"},
    {219, 34, "Report window"},
    {218, 78, "Compressed image"},
    {217, 3, "Bridges"},
    {216, 2, "Subtype"},
    {215, 2, "Dimension round"},
    // The diameter sign is the one byte 216 of the Latin-1 code page: stored
    // files carry it so, whatever the core's own code page.
    {214, 2, "Dim R/\xD8 suffix"},
    {213, 0, "Extern image"},
    {212, 17, "Extern 3D image"},
    {211, 5, "Filewin layers"},
    {210, 2, "Dim head size"},
    {209, 3, "2 byte type"},
    {208, 3, "Diff bris"},
};

zwsskiplist gwsskipped{};
zwscursor gwscursor{};

int wsrectypetablesize() {
  // The 3 covers the two version bytes and the closing zero code. A row adds its code byte, length
  // byte, name and the name's zero: "Subtype" takes 7 + 3 = 10 bytes. This must agree with the
  // walk in skipforeignrecord.
  int n = 3;
  for (const zwsrectype& t : wsrectypetable) n += static_cast<int>(std::strlen(t.name)) + 3;
  return n;
}

void wsputreal(uint8_t* p, float v) {
  // Values closer to zero than 1e-10 are stored as plain zero, which also turns a negative zero
  // into a positive one. The bits then go out through wsput32 like an integer.
  if (v < 1e-10f && v > -1e-10f) v = 0.0f;
  uint32_t u;
  std::memcpy(&u, &v, 4);
  wsput32(p, static_cast<int32_t>(u));
}

void clearwsskipped() { gwsskipped = zwsskiplist{}; }

namespace {

// Whether a cache page still holds the given block: another file's reads
// may have evicted and reused it since the cursor took it.
inline bool pageholds(int16_t page, uint8_t filecode, int32_t block) {
  // Page numbers start at 1, so the 0 that the cursor uses for "no page" fails here and forces a
  // fetch.
  if (page < 1 || page > kCachePages) return false;
  const zpagehead& h = gwork->store.heads[page];
  return h.filecode == filecode && h.block == block;
}

// The bytes of the cursor's block. While the cursor stays inside the page it
// took, the page is read in place; a page that left the cache is fetched again.
uint8_t* cursorblock() {
  zwscursor& c = gwscursor;
  if (pageholds(c.page, c.filecode, c.block)) return pagedata(c.page);
  int16_t p = getblock(c.filecode, c.block);
  if (p == 0) {
    // A message already set by the failed fetch is kept; the end-of-file code is only the
    // fallback.
    if (msgok()) setmsg("UIFEOF");
    c.page = 0;
    return nullptr;
  }
  c.page = p;
  return pagedata(p);
}

// A damaged record (one that would run past its block or has an impossible
// length) stops the reader instead of reading beside the page.
void damaged() { setmsg("UIFWSP"); }

}  // namespace

// Splits a file position into block and offset: 2 * kBlockSize + 10 gives block 2, offset 10.
// Block 0 is refused as damaged. The cursor has already moved when this returns false, so the old
// place is lost.
bool setwscursor(uint8_t filecode, int32_t position) {
  zwscursor& c = gwscursor;
  c.filecode = filecode;
  c.position = position;
  c.block = position / kBlockSize;
  c.offset = static_cast<int16_t>(position % kBlockSize);
  c.page = 0;
  if (c.block < 1) {
    damaged();
    return false;
  }
  return cursorblock() != nullptr;
}

// Whatever is left of the current block is passed over; the cursor lands on offset 0 of the next
// one.
bool nextwsblock() {
  zwscursor& c = gwscursor;
  return setwscursor(c.filecode, (c.block + 1) * kBlockSize);
}

// Walks the table of contents from tocpos. An entry is a 16-bit key followed by the 32-bit start
// and end of its area. Both outputs stay 0 unless the key is found.
bool findwstockey(uint8_t filecode, int32_t tocpos, int16_t key, int32_t* start, int32_t* end) {
  *start = 0;
  *end = 0;
  int32_t pos = tocpos;
  for (;;) {
    int32_t block = pos / kBlockSize;
    int off = pos % kBlockSize;
    // An entry has to lie wholly inside one block, since it is decoded straight from a single
    // page.
    if (block < 1 || off + kWsTocEntry > kBlockSize) {
      setmsg("ATABLE");
      return false;
    }
    int16_t p = getblock(filecode, block);
    if (p == 0) return false;
    const uint8_t* b = pagedata(p) + off;
    int16_t k = wsget16(b);
    // A key outside 1 to 32 ends the walk, so a missing key is reported in the same way as a
    // broken table.
    if (k <= 0 || k > 32) {
      setmsg("ATABLE");
      return false;
    }
    if (k == key) {
      *start = wsget32(b + 2);
      *end = wsget32(b + 6);
      return true;
    }
    pos += kWsTocEntry;
  }
}

// Finds the length of a record this reader has no layout for by looking its code up in the type
// table stored in the file itself. On failure *length stays 0. The cursor must still stand on the
// record, because its block is used below.
void skipforeignrecord(uint8_t filecode, int offset, zwsrecord* record, int* length) {
  *length = 0;
  int32_t start = 0, end = 0;
  if (!findwstockey(filecode, kTocPosition, kWsKeyTypeTable, &start, &end)) {
    // Replaces the message left by the table search with the one for an unknown record code.
    clearmsg();
    setmsg("NICODW");
    gwsskipped.failingcode = record->code;
    return;
  }
  // The table may run over blocks; it is read one byte at a time and never
  // past its own end.
  int32_t pos = start;
  auto byteat = [filecode](int32_t at, bool* ok) -> int {
    int16_t p = getblock(filecode, at / kBlockSize);
    if (p == 0) {
      *ok = false;
      return 0;
    }
    return pagedata(p)[at % kBlockSize];
  };
  bool ok = true;
  // Two version bytes and a closing zero are the least a table can hold. A shorter one skips the
  // walk and ends as an unknown code.
  if (end - start < 3) ok = false;
  int version = 0;
  if (ok) {
    version = (byteat(pos, &ok) << 8);
    version |= byteat(pos + 1, &ok);
    pos += 2;
  }
  if (ok) gwsskipped.tableversion = static_cast<int16_t>(version);
  int found = -1;
  char name[42] = "";
  while (ok && pos < end) {
    int code = byteat(pos, &ok);
    if (!ok || code == 0) break;
    int len = byteat(pos + 1, &ok);
    pos += 2;
    int n = 0;
    char nm[42];
    while (ok && pos < end) {
      int ch = byteat(pos++, &ok);
      if (ch == 0) break;
      // Names are cut at 41 characters, but reading goes on to the zero byte so that pos lands on
      // the next entry.
      if (n < 41) nm[n++] = static_cast<char>(ch);
    }
    nm[n] = '\0';
    if (code == record->code) {
      found = len;
      std::memcpy(name, nm, static_cast<size_t>(n) + 1);
      break;
    }
  }
  // A failed block read keeps its own message instead of being reported as an unknown code.
  if (!msgok()) return;
  if (found < 0) {
    setmsg("NICODW");
    gwsskipped.failingcode = record->code;
    return;
  }
  int len = found;
  if (len == 0) {
    if (offset + 1 >= kBlockSize) {
      damaged();
      return;
    }
    // The table reads above may have pushed the record's block out of the cache, so it is fetched
    // again before its length byte is read.
    int16_t p = getblock(filecode, gwscursor.block);
    if (p == 0) return;
    len = pagedata(p)[offset + 1];
    // The stored length counts the code byte and itself, so less than 2 is impossible and would
    // not move the reader past the record.
    if (len < 2) {
      damaged();
      return;
    }
  }
  if (offset + len > kBlockSize) {
    damaged();
    return;
  }
  *length = len;
  for (int i = 0; i < gwsskipped.count; ++i) {
    if (gwsskipped.entries[i].code == record->code) {
      ++gwsskipped.entries[i].count;
      return;
    }
  }
  // Once the list is full, further new codes are still skipped by length but no longer listed.
  if (gwsskipped.count <= 16) {
    zwsskipped& e = gwsskipped.entries[gwsskipped.count++];
    e.code = record->code;
    e.count = 1;
    std::memcpy(e.name, name, sizeof e.name);
    gwsskipped.warning = 1;
  }
}

// Decodes the record at the cursor into state->rec and moves the cursor past it. A result of 0
// does not by itself mean failure: it also comes back with a good record that was reached by
// moving to the next block or that ended exactly at its block's end.
int readwsrecord(zwsstate* state) {
  zwscursor& c = gwscursor;
  zwsrecord& r = state->rec;
  int result = 1;
  uint8_t* b = cursorblock();
  if (b == nullptr) return 0;
  // A zero where a code should be means the rest of this block is unused.
  if (b[c.offset] == 0) {
    if (!nextwsblock()) return 0;
    b = pagedata(c.page);
    result = 0;
  }
  const int off = c.offset;
  const uint8_t* q = b + off;
  const int room = kBlockSize - off;
  uint8_t code = q[0];
  int len = wsrecordlength(code, room > 1 ? q[1] : 0);
  r.code = code;
  // Cleared first, so that values a record does not carry read as zero rather than as those of the
  // record before.
  r.textlen = 0;
  r.text[0] = '\0';
  r.ivalue = 0;
  std::memset(r.i, 0, sizeof r.i);
  std::memset(r.r, 0, sizeof r.r);
  const int level = state->formatlevel;

  auto real = [q](int at) { return wsgetreal(q + at); };
  int shape = -1;
  if (code == 212) {
    shape = 6;
  } else if (code == 247 || code == 218) {
    shape = code == 247 ? 13 : 14;
    // The length of these two codes depends on the format level: 35 bytes below 1002, 71 at 1002,
    // and above that 73 for code 247 and 78 for 218.
    len = level < 1002 ? 35 : level == 1002 ? 71 : code == 247 ? 73 : 78;
  } else if (code == 251) {
    shape = 10;
    if (level < 1001) len = 33;
  } else if (code == 213 || (code >= 221 && code <= 224) || code == 254 || code == 255) {
    shape = 12;
    if (len < 2) {
      damaged();
      return 0;
    }
  } else if (len > 0) {
    switch (len) {
      case 1: shape = 0; break;
      case 2: shape = 1; break;
      case 3: shape = 2; break;
      case 5: shape = 3; break;
      case 9: shape = 4; break;
      case 13: shape = 5; break;
      case 17: shape = 6; break;
      case 21: shape = 7; break;
      case 25: shape = 8; break;
      case 26: shape = 9; break;
      case 34: shape = 11; break;
      default: shape = -1; break;
    }
  }
  // No known layout fits, either by code or by length. The record is kept raw with shape -1 and
  // passed over.
  if (shape < 0) {
    int skip = 0;
    skipforeignrecord(c.filecode, off, &r, &skip);
    if (!msgok() || skip == 0) return 0;
    r.shape = -1;
    r.length = static_cast<int16_t>(skip);
    std::memcpy(r.raw, q, static_cast<size_t>(skip));
    len = skip;
  } else {
    // Records do not run across blocks, so one longer than the room left is damaged.
    if (len > room) {
      damaged();
      return 0;
    }
    r.shape = static_cast<int16_t>(shape);
    r.length = static_cast<int16_t>(len);
    std::memcpy(r.raw, q, static_cast<size_t>(len));
    switch (shape) {
      case 0: break;
      case 1: r.i[0] = q[1]; break;
      case 2: r.i[0] = wsget16(q + 1); break;
      case 3:
        if (code == 225) {
          r.i[0] = wsget16(q + 1);
          r.i[1] = q[3];
          r.i[2] = q[4];
        } else if (code == 211) {
          r.ivalue = wsget32(q + 1);
          r.i[0] = r.ivalue;
        } else {
          r.r[0] = real(1);
        }
        break;
      case 4: case 5: case 6: case 7: case 8:
        // The length alone sets the number of reals: 9 bytes give two, 25 bytes give six.
        for (int k = 0; 1 + 4 * k + 4 <= len; ++k) r.r[k] = real(1 + 4 * k);
        break;
      case 9:
        r.i[0] = q[1];
        for (int k = 0; k < 6; ++k) r.r[k] = real(2 + 4 * k);
        break;
      case 10:
        // Below level 1001 the record holds all eight reals, 1 + 8 * 4 = 33 bytes. Later levels
        // leave out the first point and take it from the end of the previous 251: if that ended at
        // (3, 4), this one starts at (3, 4). These records must therefore be read in file order.
        if (level < 1001) {
          for (int k = 0; k < 8; ++k) r.r[k] = real(1 + 4 * k);
        } else {
          r.r[0] = state->carry251[0];
          r.r[1] = state->carry251[1];
          for (int k = 0; k < 6; ++k) r.r[2 + k] = real(1 + 4 * k);
        }
        // Saved for both layouts, after the old carry has been used above.
        state->carry251[0] = r.r[6];
        state->carry251[1] = r.r[7];
        break;
      case 11:
        r.i[0] = q[1];
        r.i[1] = q[2];
        r.r[0] = real(3);
        r.i[2] = q[7];
        r.i[3] = q[8];
        r.r[1] = real(9);
        r.i[4] = q[13];
        r.ivalue = wsget32(q + 14);
        for (int k = 0; k < 4; ++k) r.r[2 + k] = real(18 + 4 * k);
        break;
      case 12: {
        int from = 2;
        if (code == 224 || code == 254 || code == 213) {
          // The fixed part before the text is two reals and a byte, so the text starts at 2 + 8 +
          // 1 = 11.
          if (len < 11) {
            damaged();
            return 0;
          }
          if (code == 213) {
            r.i[0] = q[2];
            r.r[0] = real(3);
            r.r[1] = real(7);
          } else {
            r.r[0] = real(2);
            r.r[1] = real(6);
            r.i[0] = q[10];
          }
          from = 11;
        } else if (code == 255) {
          // Here the fixed part also has eleven reals and a 16-bit value: 11 + 44 + 2 = 57.
          if (len < 57) {
            damaged();
            return 0;
          }
          r.r[0] = real(2);
          r.r[1] = real(6);
          r.i[0] = q[10];
          for (int k = 0; k < 11; ++k) r.r[2 + k] = real(11 + 4 * k);
          r.i[1] = wsget16(q + 55);
          from = 57;
        }
        int n = len - from;
        // Text beyond the buffer is dropped, yet the cursor still moves by the full record length.
        if (n > kWsMaxText) n = kWsMaxText;
        std::memcpy(r.text, q + from, static_cast<size_t>(n));
        r.text[n] = '\0';
        r.textlen = static_cast<int16_t>(n);
        break;
      }
      case 13: case 14:
        // Byte 34 tells whether the nine reals at 35 to 70 count; when it is 0 they stay zero.
        if (len >= 71 && q[34] != 0) {
          for (int k = 0; k < 9; ++k) r.r[k] = real(35 + 4 * k);
        }
        if (len >= 73) r.i[0] = wsget16(q + 71);
        if (len >= 78) {
          r.i[1] = q[73];
          r.ivalue = wsget32(q + 74);
        }
        break;
      default: break;
    }
    if (code == 212) {
      // Kept in the state as well, because the next record read overwrites r.
      for (int k = 0; k < 4; ++k) state->ext3dimage[k] = r.r[k];
      state->hasext3dimage = 1;
    }
  }
  int newoff = off + len;
  if (newoff >= kBlockSize) {
    // The next block is loaded when it is read: the area may end here.
    ++c.block;
    c.offset = 0;
    c.position = c.block * kBlockSize;
    c.page = 0;
    return 0;
  }
  c.offset = static_cast<int16_t>(newoff);
  c.position = c.block * kBlockSize + newoff;
  return result;
}
