/*
 * Reads packed bitmaps out of one byte block and builds them from a device bitmap's surface.
 * Header fields are put together byte by byte, and table and row positions follow from them as
 * offsets into the block. diblayout does the full check, which dibpalette relies on, while
 * dibwidth, dibheight and dibbits look at the header on their own. In the other direction
 * bitmaptodib lets newdibheader choose the bit depth, then writes the table and the rows. Blocks
 * made here belong to the caller until freedib.
 */
#include "korvid/dib.h"

#include <algorithm>
#include <cstring>

#include "core/graphics/imagefiles.h"
#include "platform/base/printerdc.h"
#include "korvid/screendraw.h"

namespace {

// The bytes are widened to unsigned before the shift, so a top byte of 0x80 or more is not shifted
// into the sign of an int. No alignment is needed, and 28 00 00 00 reads as 40.
int32_t get32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
int16_t get16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
void put32(uint8_t* p, uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}
void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The colour table a device bitmap of these bits is read through.
std::vector<qb::colorref> defaulttable(int bits, const std::vector<qb::colorref>* palette) {
  // Resizing to 2^bits entries pads a short palette with black and cuts a long one, so bitmaptodib
  // can index the table up to its colour count.
  if (palette != nullptr && !palette->empty()) {
    std::vector<qb::colorref> t(palette->begin(), palette->end());
    t.resize(static_cast<size_t>(1) << bits, 0);
    return t;
  }
  std::vector<qb::colorref> t;
  if (bits == 1) {
    t = {qb::rgbcolor(0, 0, 0), qb::rgbcolor(255, 255, 255)};
  } else if (bits == 4) {
    // The 16 colours come from the table of a throwaway 1 x 1 section and are copied before it is
    // freed.
    zdibsection* d = newdibsection(1, 1, 4);
    t.assign(d->colours, d->colours + 16);
    freedibsection(d);
  } else {
    t.resize(256);
    newrgb332palette(t.data());
  }
  return t;
}

// Least squared distance over red, green and blue. The strict comparison keeps the lowest index on
// a tie, and a bestd of -1 means nothing has been compared yet.
int nearestentry(const std::vector<qb::colorref>& table, qb::colorref c) {
  int best = 0;
  long bestd = -1;
  for (size_t k = 0; k < table.size(); ++k) {
    const long dr = qb::redof(c) - qb::redof(table[k]), dg = qb::greenof(c) - qb::greenof(table[k]),
               db = qb::blueof(c) - qb::blueof(table[k]);
    const long d = dr * dr + dg * dg + db * db;
    if (bestd < 0 || d < bestd) {
      bestd = d;
      best = static_cast<int>(k);
    }
  }
  return best;
}

}  // namespace

int dibcolourcount(const uint8_t* header, size_t length) {
  if (header == nullptr || length < 12) return 0;
  const int32_t size = get32(header);
  int bits;
  if (size == 12) {
    bits = get16(header + 10);
  } else {
    if (length < 40 || size < 40) return 0;
    const int32_t used = get32(header + 32);
    // A stated count wins over the bit depth, even at 24 bits, so such a table is still skipped
    // when the rows are located. Counts below 0 or above 256 give -1, which diblayout rejects and
    // dibpalettesize turns into 0.
    if (used != 0) return used < 0 || used > 256 ? -1 : used;
    bits = get16(header + 14);
  }
  switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

int dibpalettesize(const uint8_t* header, size_t length) {
  const int n = dibcolourcount(header, length);
  if (n <= 0) return 0;
  return n * (get32(header) == 12 ? 3 : 4);
}

bool diblayout(const zdibblock* dib, zdiblayout* out) {
  *out = zdiblayout{};
  if (dib == nullptr) return false;
  const uint8_t* h = dib->bytes.data();
  const size_t len = dib->bytes.size();
  if (len < 12) return false;
  const int32_t size = get32(h);
  if (size == 12) {
    out->headersize = 12;
    // Core header sizes are unsigned 16-bit values; without the cast a width of 40000 would come
    // out as -25536.
    out->width = static_cast<uint16_t>(get16(h + 4));
    out->height = static_cast<uint16_t>(get16(h + 6));
    out->bits = get16(h + 10);
    out->entrysize = 3;
  } else {
    if (size < 40 || static_cast<size_t>(size) > len) return false;
    out->headersize = size;
    out->width = get32(h + 4);
    out->height = get32(h + 8);
    out->bits = get16(h + 14);
    out->compression = static_cast<uint32_t>(get32(h + 16));
    out->sizeimage = static_cast<uint32_t>(get32(h + 20));
    out->entrysize = 4;
    // Longer headers hold the masks within their own size, so only the 40-byte one pushes the
    // colour table back.
    if (out->compression == 3 && size == 40) out->masksize = 12;
  }
  out->colours = dibcolourcount(h, len);
  if (out->colours < 0) return false;
  if (out->width <= 0 || out->height == 0 || out->height == INT32_MIN) return false;
  out->stride = qb::dibrowbytes(out->width, std::max(out->bits, 1));
  const int64_t rows = out->height < 0 ? -static_cast<int64_t>(out->height) : out->height;
  const int64_t table = static_cast<int64_t>(out->colours) * out->entrysize;
  // Summed in 64 bits so that large claimed sizes cannot wrap. A 40-byte header with 256 four-byte
  // colours puts the rows at 40 + 0 + 1024 = 1064.
  const int64_t start = static_cast<int64_t>(out->headersize) + out->masksize + table;
  if (out->stride <= 0 || start > static_cast<int64_t>(len)) return false;
  out->bitsoffset = static_cast<size_t>(start);
  // Compressed rows are not counted here; plain ones must all be there.
  if ((out->compression == 0 || out->compression == 3) && out->stride * rows > static_cast<int64_t>(len) - start)
    return false;
  return true;
}

int dibwidth(const zdibblock* dib) {
  if (dib == nullptr || dib->bytes.size() < 12) return 0;
  const uint8_t* h = dib->bytes.data();
  if (get32(h) == 12) return static_cast<uint16_t>(get16(h + 4));
  return dib->bytes.size() >= 40 ? get32(h + 4) : 0;
}

int dibheight(const zdibblock* dib) {
  if (dib == nullptr || dib->bytes.size() < 12) return 0;
  const uint8_t* h = dib->bytes.data();
  if (get32(h) == 12) return static_cast<uint16_t>(get16(h + 6));
  return dib->bytes.size() >= 40 ? get32(h + 8) : 0;
}

const uint8_t* dibbits(const zdibblock* dib) {
  if (dib == nullptr || dib->bytes.size() < 12) return nullptr;
  const uint8_t* h = dib->bytes.data();
  const int64_t size = get32(h);
  if (size <= 0) return nullptr;
  const int64_t at = size + dibpalettesize(h, dib->bytes.size());
  return at <= static_cast<int64_t>(dib->bytes.size()) ? h + at : nullptr;
}

bool dibpalette(const zdibblock* dib, std::vector<qb::colorref>* palette) {
  palette->clear();
  zdiblayout l;
  if (!diblayout(dib, &l) || l.colours <= 0) return false;
  const uint8_t* t = dib->bytes.data() + l.headersize + l.masksize;
  for (int k = 0; k < l.colours; ++k) {
    const uint8_t* e = t + static_cast<size_t>(k) * l.entrysize;
    palette->push_back(qb::rgbcolor(e[2], e[1], e[0]));
  }
  return true;
}

zdibblock* readdibfile(const char* name) {
  std::vector<uint8_t> bytes;
  if (!readwholefile(name, &bytes, kDibBlockMax) || bytes.size() < 14) return nullptr;
  if (bytes[0] != 'B' || bytes[1] != 'M') return nullptr;
  const uint32_t said = static_cast<uint32_t>(get32(bytes.data() + 2));
  // The file may be longer than the size stated at byte 2 but not shorter; trailing bytes stay in
  // the block.
  if (said > bytes.size()) return nullptr;
  zdibblock* dib = new zdibblock;
  dib->bytes.assign(bytes.begin() + 14, bytes.end());
  return dib;
}

void freedib(zdibblock* dib) { delete dib; }

void newdibheader(uint8_t* header, int32_t width, int32_t height, int c) {
  // Zeroing leaves compression and colours used at 0, so dibcolourcount goes by the bit depth for
  // this header.
  std::memset(header, 0, 40);
  const int bits = c <= 1 ? 1 : c <= 4 ? 4 : c <= 8 ? 8 : 24;
  put32(header, 40);
  put32(header + 4, static_cast<uint32_t>(width));
  put32(header + 8, static_cast<uint32_t>(height));
  put16(header + 12, 1);
  put16(header + 14, static_cast<uint16_t>(bits));
  // Rows are rounded up to whole 32-bit units: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32
  // = 8 units, 32 bytes.
  const int64_t stride = ((static_cast<int64_t>(width) * bits + 31) / 32) * 4;
  put32(header + 20, static_cast<uint32_t>(stride * (height < 0 ? -static_cast<int64_t>(height) : height)));
}

zdibblock* bitmaptodib(const zdevbitmap* bitmap, const std::vector<qb::colorref>* palette) {
  if (bitmap == nullptr || bitmap->surface == nullptr) return nullptr;
  const qb::rastersurface& s = *bitmap->surface;
  const int32_t w = s.width(), h = s.height();
  if (w <= 0 || h <= 0) return nullptr;
  uint8_t header[40];
  newdibheader(header, w, h, bitmap->planes * bitmap->bitspixel);
  const int bits = get16(header + 14);
  const int colours = dibcolourcount(header, 40);
  const int64_t stride = qb::dibrowbytes(w, bits);
  const int64_t total = 40 + 4LL * colours + stride * h;
  if (stride <= 0 || total > static_cast<int64_t>(kDibBlockMax)) return nullptr;
  zdibblock* dib = new zdibblock;
  dib->bytes.assign(static_cast<size_t>(total), 0);
  uint8_t* out = dib->bytes.data();
  std::memcpy(out, header, 40);
  std::vector<qb::colorref> table;
  if (colours > 0) {
    table = defaulttable(bits, palette);
    for (int k = 0; k < colours; ++k) {
      uint8_t* e = out + 40 + 4 * k;
      e[0] = static_cast<uint8_t>(qb::blueof(table[static_cast<size_t>(k)]));
      e[1] = static_cast<uint8_t>(qb::greenof(table[static_cast<size_t>(k)]));
      e[2] = static_cast<uint8_t>(qb::redof(table[static_cast<size_t>(k)]));
    }
  }
  uint8_t* rows = out + 40 + 4 * colours;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* r = rows + stride * (h - 1 - y);  // bottom row first
    for (int32_t x = 0; x < w; ++x) {
      const qb::colorref c = s.get(x, y);
      if (bits == 24) {
        r[3 * x] = static_cast<uint8_t>(qb::blueof(c));
        r[3 * x + 1] = static_cast<uint8_t>(qb::greenof(c));
        r[3 * x + 2] = static_cast<uint8_t>(qb::redof(c));
        continue;
      }
      const int v = nearestentry(table, c);
      if (bits == 8) r[x] = static_cast<uint8_t>(v);
      else if (bits == 4) r[x / 2] = static_cast<uint8_t>(r[x / 2] | ((x & 1) ? v : v << 4));
      else if (v != 0) r[x / 8] = static_cast<uint8_t>(r[x / 8] | (0x80 >> (x & 7)));
    }
  }
  return dib;
}
