// Packed device-independent bitmaps: a bitmap header (40-byte information
// header or 12-byte core header), its colour table and its pixel rows in one
// block, as ".bmp" files hold them after their 14-byte file header.
//
// Bitmaps come from files and from other programs: every size a header
// claims is checked against the block before anything is read from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/dc.h"
#include "platform/base/rasterdc.h"

// A block of memory holding a packed bitmap.
struct zdibblock {
  std::vector<uint8_t> bytes;
};

// A device bitmap: its pixels and the format the device keeps it in.
struct zdevbitmap {
  const qb::rastersurface* surface;
  int16_t planes;
  int16_t bitspixel;
};

// What a packed bitmap's header says, checked against its block.
struct zdiblayout {
  int32_t headersize;     // 40 (or more) or 12
  int32_t width;
  int32_t height;         // negative: rows from the top
  int32_t bits;
  uint32_t compression;   // 0 none, 3 bit fields
  uint32_t sizeimage;
  int32_t colours;        // entries of the colour table
  int32_t entrysize;      // 4, or 3 after a core header
  int32_t masksize;       // 12 for bit fields after a 40-byte header
  int64_t stride;         // bytes of a row, padded to 4
  size_t bitsoffset;      // where the rows start in the block
};

constexpr size_t kDibBlockMax = 256u * 1024 * 1024;

int dibwidth(const zdibblock* dib);
int dibheight(const zdibblock* dib);
// Colours of the table of a header (the colours-used field or by the bits).
int dibcolourcount(const uint8_t* header, size_t length);
int dibpalettesize(const uint8_t* header, size_t length);
// The pixel rows (header + header size + colour table), null when the block
// is too short for them.
const uint8_t* dibbits(const zdibblock* dib);
// The header and colour table and rows, each checked to lie in the block;
// false for a damaged block.
bool diblayout(const zdibblock* dib, zdiblayout* out);
// The colours of the table (none for bitmaps without one).
bool dibpalette(const zdibblock* dib, std::vector<qb::colorref>* palette);
// A ".bmp" file as a packed bitmap, or none (not "BM", shorter than its
// header says, unreadable or too large).
zdibblock* readdibfile(const char* name);
void freedib(zdibblock* dib);
// A 40-byte information header for width x height and c bits: 1, 4, 8 or 24.
void newdibheader(uint8_t* header, int32_t width, int32_t height, int c);
// A packed bitmap of a device bitmap (bottom row first) through the palette
// when one is given, or none.
zdibblock* bitmaptodib(const zdevbitmap* bitmap, const std::vector<qb::colorref>* palette);
