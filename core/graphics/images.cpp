/*
 * Provides the storage and pixel access behind image items: tracked pixel blocks, placement,
 * packed rows, grey ramps, scratch rows and recycled palettes. newimage allocates the pixels, then
 * builds the item and derives its corners from size and resolution. Pixels are reached by row
 * through rowof, or singly through a function picked by getpixelunpacker. Those functions take
 * grey and RGB values from one table shared by all images, so makegreypalette has to run for an
 * image first. The block set, row buffers, palette list, failure code and raster width are
 * process-wide too.
 */
#include "core/graphics/images.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_set>

#include "core/lang/longstr.h"
#include "core/lang/message.h"

namespace {

// Blocks allocated here: only these are ever freed by the image code.
// Kept for the life of the process (never destroyed at exit, so that blocks
// still held stay reachable).
std::unordered_set<const void*>& ownedblocks() {
  static auto* blocks = new std::unordered_set<const void*>;
  return *blocks;
}

uint8_t* rowbuffers[kImageRowBuffers] = {};
int64_t rowbuffersize[kImageRowBuffers] = {};
int failurecode = 0;
zimagepal* freepalettes = nullptr;
uint8_t grey[256];
int32_t imagecounter = 0;

float brightnessof(const zimageitem* image) {
  // Images made before the brightness was kept read it as 0: full strength.
  return image->brightness > 0.0f ? image->brightness : 1.0f;
}

// Grey value i of a ramp of n entries at the step, as the grey table holds it.
uint8_t rampvalue(const zimageitem* image, int i, int n, int step) {
  // Non-zero polarity makes 0 black; zero polarity turns the ramp round. Two-bit value 1 with step
  // 85 and zero polarity has k = 2, so 170 at full brightness and 85 at 0.5. Brightness above 1
  // can pass 255, hence the clamp.
  const float b = brightnessof(image);
  const int k = imagepolarity(image) != 0 ? i : n - 1 - i;
  const long v = std::lround(b * static_cast<float>(step) * static_cast<float>(k));
  return static_cast<uint8_t>(std::clamp<long>(v, 0, 255));
}

// Ramp size and step by data kind.
void rampof(int kind, int* n, int* step) {
  // Each step spreads its ramp over the whole byte range: (n - 1) * step is 255 in every case,
  // such as 15 * 17.
  switch (kind) {
    case 0: *n = 2; *step = 255; break;
    case 1: *n = 4; *step = 85; break;
    case 2: *n = 16; *step = 17; break;
    default: *n = 256; *step = 1; break;
  }
}

// The bounds check the row functions share: null for a missing image, missing pixels or a row
// outside the height. The offset is 64-bit because row times rowbytes may not fit in 32.
const uint8_t* rowof(const zimageitem* image, int32_t row) {
  if (image == nullptr || image->pixels == nullptr || row < 0 || row >= image->height || image->rowbytes <= 0)
    return nullptr;
  return image->pixels + static_cast<int64_t>(image->rowbytes) * row;
}

// Value of pixel column of a packed row of the bits.
int packedvalue(const uint8_t* r, int bits, int32_t column) {
  // The leftmost pixel sits in the highest bits. At two bits the byte 0x1B holds 0, 1, 2, 3:
  // column 2 shifts by 6 - 4 = 2 and yields 2.
  switch (bits) {
    case 1: return (r[column >> 3] >> (7 - (column & 7))) & 1;
    case 2: return (r[column >> 2] >> (6 - 2 * (column & 3))) & 3;
    case 4: return (column & 1) ? (r[column >> 1] & 15) : (r[column >> 1] >> 4);
    default: return r[column];
  }
}

int kindbits(int kind) {
  switch (kind) {
    case 0: return 1;
    case 1: return 2;
    case 2:
    case 5: return 4;
    case 4: return 24;
    default: return 8;
  }
}

}  // namespace

// ---- blocks

uint8_t* allocimageblock(int64_t bytes) {
  // Null stands both for a refused size and for exhausted memory. A block comes back zeroed and
  // has to be released through freeimageblock, or the set keeps a stale address.
  if (bytes <= 0 || bytes > kImageBytesMax) return nullptr;
  uint8_t* p = new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]();
  if (p != nullptr) ownedblocks().insert(p);
  return p;
}

// Pointers that are not in the set are ignored, so pixels allocated elsewhere can be passed here
// without being deleted.
void freeimageblock(void* block) {
  if (block == nullptr) return;
  auto it = ownedblocks().find(block);
  if (it == ownedblocks().end()) return;
  ownedblocks().erase(it);
  delete[] static_cast<uint8_t*>(block);
}

bool ownsimageblock(const void* block) { return block != nullptr && ownedblocks().count(block) != 0; }

void freeimageblocks() {
  for (const void* b : ownedblocks()) delete[] static_cast<const uint8_t*>(b);
  ownedblocks().clear();
}

int32_t imagerowbytes(int32_t width, int bits) {
  if (width <= 0 || bits <= 0) return -1;
  // Rounds up to whole bytes with no further padding: 10 pixels of one bit take (10 + 7) / 8 = 2
  // bytes. The 64-bit product keeps a large width from wrapping before the limit test.
  const int64_t bytes = (static_cast<int64_t>(width) * bits + 7) / 8;
  return bytes > kImageBytesMax ? -1 : static_cast<int32_t>(bytes);
}

void notefailure(int code) {
  // The lowest non-zero code wins until cleared: 65 followed by 12 leaves 12, and a later 65
  // changes nothing.
  if (code != 0 && (failurecode == 0 || code < failurecode)) failurecode = code;
}

int outputfailure() { return failurecode; }

void clearoutputfailure() { failurecode = 0; }

// ---- making and sizing

zimageitem* newimage(int32_t width, int32_t height, int format, int32_t resolution, int polarity) {
  // The low byte of format is the bits per pixel, the next byte the pixel kind. Kind 0 there means
  // derive it from the bits, so 0x0008 gives kind 3; a palette image has to name its kind, as
  // 0x0504 does for kind 5.
  const int bits = format & 0xFF;
  const int kind = (format >> 8) & 0xFF;
  const int32_t rowbytes = imagerowbytes(width, bits);
  if (rowbytes <= 0 || height <= 0 || static_cast<int64_t>(rowbytes) * height > kImageBytesMax) return nullptr;
  uint8_t* pixels = allocimageblock(static_cast<int64_t>(rowbytes) * height);
  if (pixels == nullptr) {
    notefailure(65);
    return nullptr;
  }
  zitem* item = nullptr;
  allocitem(&item, ITEM_IMAGE);
  zimageitem* image = asimage(item);
  image->pixelkind = static_cast<int16_t>(kind != 0 ? kind : bits == 1 ? 0 : bits == 2 ? 1 : bits == 4 ? 2 : bits == 8 ? 3 : 4);
  imagebits(image) = static_cast<int16_t>(bits);
  imagepolarity(image) = static_cast<int16_t>(polarity);
  image->xres = image->yres = resolution;
  image->width = width;
  image->height = height;
  image->rowbytes = rowbytes;
  // Needs size and resolution set already, since it computes the corners from them. It also clears
  // pixels, which is why the block is attached only afterwards.
  initimageitem(image);
  image->pixels = pixels;
  image->decoded = 1;
  ++imagecounter;
  return image;
}

// Overwrites the pixel, palette, source and name pointers without releasing them, so it suits only
// an item that owns nothing yet.
void initimageitem(zimageitem* image) {
  image->trans = ztransform_tag{0, 0, 1, 0, 0, 1};
  image->unitflag = 0;
  image->brightness = 1.0f;
  image->typecode = 14;
  image->pixels = nullptr;
  image->palette = nullptr;
  image->source = nullptr;
  image->sourcelen = 0;
  image->encoding = 0;
  image->shared = nullptr;
  image->name = nullptr;
  image->sourcecode = 0;
  image->naturalw = image->naturalh = 0.0f;
  for (float& w : image->window) w = 0.0f;
  const float w = image->xres > 0 ? image->width * 25.4f / static_cast<float>(image->xres) : 0.0f;
  const float h = image->yres > 0 ? image->height * 25.4f / static_cast<float>(image->yres) : 0.0f;
  setimagecorners(image, w, h);
}

void setimagecorners(zimageitem* image, float widthmm, float heightmm) {
  const ztransform_tag& t = image->trans;
  // The local origin is the upper left corner and y points up. Under an identity transform 100 by
  // 50 mm gives (0,-50), (100,-50), (0,0), (100,0).
  const zcoord_tag local[4] = {{0, -heightmm}, {widthmm, -heightmm}, {0, 0}, {widthmm, 0}};
  for (int k = 0; k < 4; ++k) {
    image->corners[k].x = t.tx + t.m11 * local[k].x + t.m12 * local[k].y;
    image->corners[k].y = t.ty + t.m21 * local[k].x + t.m22 * local[k].y;
  }
}

// The stored resolution number stays and only its meaning changes, so the corners move: 600 pixels
// at 300 span 50.8 mm when counted per inch, 20 mm per centimetre.
void setimageunit(int unitflag, zimageitem* image) {
  image->unitflag = static_cast<int16_t>(unitflag != 0);
  const float unit = unitflag != 0 ? 10.0f : 25.4f;
  const float w = image->xres > 0 ? image->width * unit / static_cast<float>(image->xres) : 0.0f;
  const float h = image->yres > 0 ? image->height * unit / static_cast<float>(image->yres) : 0.0f;
  setimagecorners(image, w, h);
}

void setimageinch(zimageitem* image) { setimageunit(0, image); }

void setimageattrs(zimageitem* image, int sourcecode, const char* filename, float naturalw, float naturalh) {
  image->typecode = 14;
  image->brightness = 1.0f;
  image->sourcecode = static_cast<int16_t>(sourcecode);
  freelongstr(&image->name);
  if (filename != nullptr && filename[0] != '\0')
    makelongstr(filename, static_cast<int>(std::strlen(filename)), &image->name);
  image->naturalw = naturalw;
  image->naturalh = naturalh;
  image->window[0] = 0.0f;
  image->window[1] = naturalw;
  image->window[2] = 0.0f;
  image->window[3] = naturalh;
}

void setimagebits(zimageitem* image) { imagebits(image) = static_cast<int16_t>(kindbits(image->pixelkind)); }

void setimagesize(zimageitem* image, float widthmm, float heightmm) {
  // The resolution follows the placed size so that the natural size and
  // the extent agree with it.
  image->unitflag = 0;
  // Extents of 0.005 mm or less keep the old resolution, which avoids a division by zero. 1000
  // pixels over 100 mm give 254; the result is rounded, while the corners take the exact
  // millimetres.
  if (widthmm > 0.005f) image->xres = std::max(1, static_cast<int32_t>(std::lround(image->width * 25.4f / widthmm)));
  if (heightmm > 0.005f)
    image->yres = std::max(1, static_cast<int32_t>(std::lround(image->height * 25.4f / heightmm)));
  setimagecorners(image, widthmm, heightmm);
}

// ---- pixels and rows

int makegreypalette(const zimageitem* image) {
  int n = 0, step = 0;
  rampof(image->pixelkind, &n, &step);
  // The table fits this image only, so refill it after switching images or changing brightness or
  // polarity. Two-bit data with non-zero polarity and full brightness gives 0, 85, 170, 255, then
  // zeros.
  for (int i = 0; i < 256; ++i) grey[i] = i < n ? rampvalue(image, i, n, step) : 0;
  return image->pixelkind;
}

const uint8_t* greytable() { return grey; }

// Works straight from the image, so no prior makegreypalette is needed. Brightness and polarity
// act on grey and RGB values, not on palette colours.
bool getimagepixel(const zimageitem* image, int32_t row, int32_t column, uint8_t rgb[3]) {
  const uint8_t* r = rowof(image, row);
  if (r == nullptr || column < 0 || column >= image->width) return false;
  const int kind = image->pixelkind;
  int n = 0, step = 0;
  rampof(kind, &n, &step);
  if (kind == 4) {
    // Each component goes through a 256-entry ramp, so zero polarity inverts colours too: 10
    // becomes 245 at full brightness.
    for (int c = 0; c < 3; ++c) rgb[c] = rampvalue(image, r[3 * column + c], 256, 1);
    return true;
  }
  if (kind == 5 || kind == 6) {
    const int v = packedvalue(r, kind == 5 ? 4 : 8, column);
    const zimagepal* p = image->palette;
    // A value past the palette, or a missing palette, gives black. Entries have 16 bits a
    // component, of which the high byte is kept.
    if (p != nullptr && v < p->count) {
      for (int c = 0; c < 3; ++c) rgb[c] = static_cast<uint8_t>(p->entries[3 * v + c] >> 8);
    } else {
      rgb[0] = rgb[1] = rgb[2] = 0;
    }
    return true;
  }
  const int bits = kind >= 0 && kind <= 3 ? kindbits(kind) : 1;
  if (kind < 0 || kind > 3) rampof(0, &n, &step);
  const uint8_t g = rampvalue(image, packedvalue(r, bits, column), n, step);
  rgb[0] = rgb[1] = rgb[2] = g;
  return true;
}

int getimagerow(const zimageitem* image, int32_t row, uint8_t* out) {
  const uint8_t* r = rowof(image, row);
  if (r == nullptr) return 0;
  std::memcpy(out, r, static_cast<size_t>(image->rowbytes));
  return image->rowbytes;
}

void putimagerow(zimageitem* image, int32_t row, const uint8_t* bytes, int32_t length) {
  uint8_t* r = const_cast<uint8_t*>(rowof(image, row));
  if (r == nullptr || bytes == nullptr || length <= 0) return;
  // Longer input is cut at the row's end; shorter input leaves the remaining bytes as they were.
  std::memcpy(r, bytes, static_cast<size_t>(std::min(length, image->rowbytes)));
}

namespace {

// Any other packing would read or write past the row (or divide by zero).
bool supportedbits(int bits) {
  if (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 24) return true;
  std::fprintf(stderr, "%s\n", "!Unsupported data width\n");
  return false;
}

}  // namespace

// Writes one byte per pixel, or three at 24 bits, so out needs count or 3 * count bytes. Values
// stay raw: neither brightness nor polarity is applied.
void unpackrowbits(const uint8_t* packed, int bits, int32_t count, uint8_t* out) {
  if (!supportedbits(bits)) return;
  if (bits == 8 || bits == 24) {
    std::memcpy(out, packed, static_cast<size_t>(count) * (bits / 8));
    return;
  }
  for (int32_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(packedvalue(packed, bits, i));
}

void packrowbits(const uint8_t* unpacked, int bits, int32_t count, uint8_t* out) {
  if (!supportedbits(bits)) return;
  if (bits == 8 || bits == 24) {
    std::memcpy(out, unpacked, static_cast<size_t>(count) * (bits / 8));
    return;
  }
  const int perbyte = 8 / bits;
  const int mask = (1 << bits) - 1;
  // Values are ORed in below, so the bytes are cleared first; unused bits at the end of the last
  // byte stay zero.
  std::memset(out, 0, static_cast<size_t>((count + perbyte - 1) / perbyte));
  for (int32_t i = 0; i < count; ++i) {
    const int shift = 8 - bits * (i % perbyte + 1);
    out[i / perbyte] = static_cast<uint8_t>(out[i / perbyte] | ((unpacked[i] & mask) << shift));
  }
}

bool getimagerowpixels(const zimageitem* image, int32_t row, uint8_t* out) {
  const uint8_t* r = rowof(image, row);
  if (r == nullptr) return false;
  const int kind = image->pixelkind;
  const int bits = kind == 4 ? 24 : kind == 3 || kind == 6 ? 8 : kindbits(kind);
  unpackrowbits(r, bits, image->width, out);
  return true;
}

void putimagerowpixels(zimageitem* image, int32_t row, const uint8_t* pixels) {
  uint8_t* r = const_cast<uint8_t*>(rowof(image, row));
  if (r == nullptr) return;
  const int kind = image->pixelkind;
  const int bits = kind == 4 ? 24 : kind == 3 || kind == 6 ? 8 : kindbits(kind);
  packrowbits(pixels, bits, image->width, r);
}

bool readimagerow(const zimageitem* image, int32_t row, uint8_t* rgb) {
  if (rowof(image, row) == nullptr) return false;
  for (int32_t c = 0; c < image->width; ++c) getimagepixel(image, row, c, rgb + 3 * c);
  return true;
}

int getpackedrow(const zimageitem* image, int32_t row, uint8_t* out) {
  const uint8_t* r = rowof(image, row);
  if (r == nullptr) return 0;
  const int32_t n = image->rowbytes;
  if (image->pixelkind == 4) {
    std::memcpy(out, r, static_cast<size_t>(n));
    return n;
  }
  int len = 0;
  int32_t i = 0;
  // PackBits coding: a run is stored as 257 less its length and the byte, a literal stretch as its
  // length less one and its bytes. 5 5 5 7 8 becomes 254 5 1 7 8. Both are capped at 128, so
  // control byte 128 is never produced.
  while (i < n) {
    int32_t run = 1;
    while (i + run < n && run < 128 && r[i + run] == r[i]) ++run;
    if (run >= 2) {
      out[len++] = static_cast<uint8_t>(257 - run);
      out[len++] = r[i];
      i += run;
      continue;
    }
    // A literal run up to the next pair of equal bytes.
    int32_t lit = 1;
    while (i + lit < n && lit < 128 && !(i + lit + 1 < n && r[i + lit] == r[i + lit + 1])) ++lit;
    out[len++] = static_cast<uint8_t>(lit - 1);
    std::memcpy(out + len, r + i, static_cast<size_t>(lit));
    len += lit;
    i += lit;
  }
  return len;
}

int32_t packedrowbound(const zimageitem* image) {
  const int32_t n = image->rowbytes;
  if (n <= 0) return 0;
  if (image->pixelkind == 4) return n;
  // The worst case is a single byte followed by a pair, over and over: three bytes turn into four,
  // hence n / 3. The 2 covers the remainder: single, pair, single is 4 bytes packed into 6,
  // against a bound of 7.
  return static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(n) + n / 3 + 2, INT32_MAX));
}

// On success used tells how many input bytes the row consumed, so a caller can find the next row.
// It stays 0 on failure, when part of the row may already be overwritten.
bool putpackedrow(zimageitem* image, int32_t row, const uint8_t* data, int32_t length, int32_t* used) {
  uint8_t* r = const_cast<uint8_t*>(rowof(image, row));
  *used = 0;
  if (r == nullptr || data == nullptr || length < 0) return false;
  const int32_t n = image->rowbytes;
  if (image->pixelkind == 4) {
    if (length < n) return false;
    std::memcpy(r, data, static_cast<size_t>(n));
    *used = n;
    return true;
  }
  int32_t in = 0, out = 0;
  while (out < n) {
    if (in >= length) return false;
    // 0..127 copies the next c + 1 bytes, 129..255 repeats the next byte 257 - c times, and 128
    // matches neither branch and is skipped.
    const int c = data[in++];
    if (c < 128) {
      const int32_t count = c + 1;
      if (in + count > length || out + count > n) return false;
      std::memcpy(r + out, data + in, static_cast<size_t>(count));
      in += count;
      out += count;
    } else if (c > 128) {
      const int32_t count = 257 - c;
      if (in >= length || out + count > n) return false;
      std::memset(r + out, data[in++], static_cast<size_t>(count));
      out += count;
    }
  }
  *used = in;
  return true;
}

namespace {

uint8_t greyof(const zimageitem*, int v) { return grey[v & 255]; }

// The unpackers leave out the checks getimagepixel makes: the image must have pixels, and row and
// column must lie inside it.
void unpack0(const zimageitem* im, int32_t row, int32_t column, uint8_t rgb[3]) {
  const uint8_t* r = im->pixels + static_cast<int64_t>(row) * im->rowbytes;
  rgb[0] = rgb[1] = rgb[2] = greyof(im, packedvalue(r, 1, column));
}
void unpack1(const zimageitem* im, int32_t row, int32_t column, uint8_t rgb[3]) {
  const uint8_t* r = im->pixels + static_cast<int64_t>(row) * im->rowbytes;
  rgb[0] = rgb[1] = rgb[2] = greyof(im, packedvalue(r, 2, column));
}
void unpack2(const zimageitem* im, int32_t row, int32_t column, uint8_t rgb[3]) {
  const uint8_t* r = im->pixels + static_cast<int64_t>(row) * im->rowbytes;
  rgb[0] = rgb[1] = rgb[2] = greyof(im, packedvalue(r, 4, column));
}
void unpack3(const zimageitem* im, int32_t row, int32_t column, uint8_t rgb[3]) {
  const uint8_t* r = im->pixels + static_cast<int64_t>(row) * im->rowbytes;
  rgb[0] = rgb[1] = rgb[2] = greyof(im, r[column]);
}
void unpack4(const zimageitem* im, int32_t row, int32_t column, uint8_t rgb[3]) {
  const uint8_t* r = im->pixels + static_cast<int64_t>(row) * im->rowbytes + 3 * static_cast<int64_t>(column);
  for (int c = 0; c < 3; ++c) rgb[c] = greyof(im, r[c]);
}
void paletteof(const zimageitem* im, int v, uint8_t rgb[3]) {
  const zimagepal* p = im->palette;
  if (p == nullptr || v >= p->count) {
    rgb[0] = rgb[1] = rgb[2] = 0;
    return;
  }
  for (int c = 0; c < 3; ++c) rgb[c] = static_cast<uint8_t>(p->entries[3 * v + c] >> 8);
}
void unpack5(const zimageitem* im, int32_t row, int32_t column, uint8_t rgb[3]) {
  paletteof(im, packedvalue(im->pixels + static_cast<int64_t>(row) * im->rowbytes, 4, column), rgb);
}
void unpack6(const zimageitem* im, int32_t row, int32_t column, uint8_t rgb[3]) {
  paletteof(im, im->pixels[static_cast<int64_t>(row) * im->rowbytes + column], rgb);
}

}  // namespace

zpixelunpacker getpixelunpacker(const zimageitem* image) {
  static const zpixelunpacker byKind[7] = {unpack0, unpack1, unpack2, unpack3, unpack4, unpack5, unpack6};
  if (image == nullptr || image->pixelkind < 0 || image->pixelkind > 6) return nullptr;
  return byKind[image->pixelkind];
}

// Counts images made, not images alive: nothing lowers it.
int32_t imagecount() { return imagecounter; }

void countimage() { ++imagecounter; }

void allocimagerowbufs(int* count, uint8_t** table) {
  for (int k = 0; k < kImageRowBuffers; ++k) {
    imagerowbuffer(k, kImageRowMax);
    // These addresses go stale once imagerowbuffer enlarges that buffer or freeimagerowbufs runs.
    if (table != nullptr) table[k] = rowbuffers[k];
  }
  if (count != nullptr) *count = kImageRowBuffers;
}

uint8_t* imagerowbuffer(int k, int64_t bytes) {
  if (k < 0 || k >= kImageRowBuffers || bytes > kImageBytesMax) return nullptr;
  if (rowbuffers[k] != nullptr && rowbuffersize[k] >= bytes) return rowbuffers[k];
  // Contents are not carried over to a larger buffer. The new one is obtained before the old is
  // deleted, so a failed allocation leaves the old in place.
  const int64_t size = std::max<int64_t>(bytes, kImageRowMax);
  uint8_t* grown = new (std::nothrow) uint8_t[static_cast<size_t>(size)]();
  if (grown == nullptr) {
    notefailure(65);
    return nullptr;
  }
  delete[] rowbuffers[k];
  rowbuffers[k] = grown;
  rowbuffersize[k] = size;
  return grown;
}

const uint8_t* readimagerowpixels(const zimageitem* image, int32_t row) {
  if (rowof(image, row) == nullptr) return nullptr;
  const int per = image->pixelkind == 4 ? 3 : 1;
  // Borrows scratch buffer 4, so the result holds only until the next use of that buffer.
  uint8_t* buffer = imagerowbuffer(4, static_cast<int64_t>(image->width) * per);
  if (buffer == nullptr || !getimagerowpixels(image, row, buffer)) return nullptr;
  return buffer;
}

void freeimagerowbufs() {
  for (int k = 0; k < kImageRowBuffers; ++k) {
    delete[] rowbuffers[k];
    rowbuffers[k] = nullptr;
    rowbuffersize[k] = 0;
  }
}

// ---- raster runs

namespace {
zrasterwidth currentwidth{16, 15, {4, 0, 0, 0, 0, 0, 0, 0}};
}  // namespace

void setrasterwidth(int bits) {
  zrasterwidth w{};
  const int b = bits == 1 || bits == 2 ? bits : 4;
  w.values = 1 << b;
  w.mask = w.values - 1;
  // Shifts start with the leftmost pixel: two bits give 6, 4, 2, 0 with mask 3. Any width other
  // than 1 or 2 is handled as 4.
  for (int k = 0; k < 8 / b; ++k) w.shifts[k] = 8 - b * (k + 1);
  currentwidth = w;
}

const zrasterwidth& rasterwidth() { return currentwidth; }

// ---- palettes

zimagepal* inewimagepal_impl(int32_t count) {
  if (count <= 0 || count > 256) return nullptr;
  // A palette from the free list is reused only on an exact count match and is zeroed, so it looks
  // like a fresh one.
  for (zimagepal** p = &freepalettes; *p != nullptr; p = &(*p)->next) {
    if ((*p)->count == count) {
      zimagepal* found = *p;
      *p = found->next;
      found->next = nullptr;
      std::memset(found->entries, 0, sizeof(uint16_t) * 3 * static_cast<size_t>(count));
      return found;
    }
  }
  zimagepal* pal = new zimagepal{count, new uint16_t[3 * static_cast<size_t>(count)](), nullptr};
  return pal;
}

void freeimagepal(zimagepal* palette) {
  if (palette == nullptr) return;
  for (const zimagepal* p = freepalettes; p != nullptr; p = p->next)
    if (p == palette) return;  // given back already by another holder
  palette->next = freepalettes;
  freepalettes = palette;
}

// Deletes just the palettes on the free list; those still held by images are not touched.
void freepalettelist() {
  while (freepalettes != nullptr) {
    zimagepal* p = freepalettes;
    freepalettes = p->next;
    delete[] p->entries;
    delete p;
  }
}
