// Raster image items: making and sizing them, their pixel rows, palettes
// and the shared store of their pixels.
//
// Field use of `zimageitem`: pixelkind is the data kind, bits the bits
// per pixel, polarity (0: value 0 is white), encoding and
// source/sourcelen the compressed copy (2 PNG, 3 JPEG), pixels the decoded
// rows (height rows of rowbytes bytes, top row first, never padded).
// Pixels, palettes and compressed data live in blocks that this code
// allocates and the store frees; blocks it did not allocate (compressed
// bytes a workspace reader keeps, a caller's buffer) are never freed here.
#pragma once

#include <cstdint>

#include "core/geom/geomtypes.h"
#include "core/model/item.h"

// A store entry: a copy of the image item whose pixels the items share.
struct zimage : zimageitem {
  zimage* nextentry;
  // A PNG copy dropped when the pixels were decoded: items that shared it
  // may still point at it, so it goes with the entry, never before.
  uint8_t* retired;
  // How many designs' board sections show it (counted by the 3D side).
  int32_t boarduses;
};

// Palette node: entries of red, green, blue 16-bit components, only the high
// byte shown.
struct zimagepal {
  int32_t count;
  uint16_t* entries;      // 3 x count
  zimagepal* next;
};

// The size the row buffers start at; they grow to the row of the image at
// hand (rows are limited only by the pixel memory limit below).
constexpr int kImageRowMax = 54000;
constexpr int kImageRowBuffers = 5;
// Images are at most this many bytes of pixels (memory is bounded whatever
// a file claims).
constexpr int64_t kImageBytesMax = 256LL * 1024 * 1024;

inline int16_t& imagebits(zimageitem* im) { return im->bits; }
inline int16_t imagebits(const zimageitem* im) { return im->bits; }
inline int16_t& imagepolarity(zimageitem* im) { return im->polarity; }
inline int16_t imagepolarity(const zimageitem* im) { return im->polarity; }

// Bytes of one row: (width x bits + 7) / 8; -1 when the row alone exceeds
// the pixel memory limit.
int32_t imagerowbytes(int32_t width, int bits);

// ---- making and sizing
// A new image of width x height: bits per pixel the low byte of format,
// data kind its high byte (or 0..3 by the bits, 4 for any other width),
// both resolutions, polarity; zeroed pixels. None (with nothing allocated)
// for a size of 0 or less or beyond the limits above.
zimageitem* newimage(int32_t width, int32_t height, int format, int32_t resolution, int polarity);
void initimageitem(zimageitem* image);
void setimagecorners(zimageitem* image, float widthmm, float heightmm);
// Per-centimetre (non-zero) or per-inch resolution: the natural size follows.
void setimageunit(int unitflag, zimageitem* image);
void setimageinch(zimageitem* image);
void setimageattrs(zimageitem* image, int sourcecode, const char* filename, float naturalw, float naturalh);
void setimagebits(zimageitem* image);
// Places the image at w x h millimetres on its transform.
void setimagesize(zimageitem* image, float widthmm, float heightmm);

// ---- pixels and rows
// The grey table for drawing this image; returns the data kind.
int makegreypalette(const zimageitem* image);
const uint8_t* greytable();
// The colour of a pixel as red, green, blue (through the grey table or the
// palette); false outside the image or without pixels.
bool getimagepixel(const zimageitem* image, int32_t row, int32_t column, uint8_t rgb[3]);
// One stored row (packed as kept) into out (room for rowbytes); its length,
// 0 without such a row.
int getimagerow(const zimageitem* image, int32_t row, uint8_t* out);
void putimagerow(zimageitem* image, int32_t row, const uint8_t* bytes, int32_t length);
// Packed rows of 1, 2 or 4 bits to one byte per pixel and back; 8 and 24
// bits are copied. count is the number of pixels.
void unpackrowbits(const uint8_t* packed, int bits, int32_t count, uint8_t* out);
void packrowbits(const uint8_t* unpacked, int bits, int32_t count, uint8_t* out);
// A row with one byte per pixel (three for RGB); false without such a row.
bool getimagerowpixels(const zimageitem* image, int32_t row, uint8_t* out);
void putimagerowpixels(zimageitem* image, int32_t row, const uint8_t* pixels);
// A row as 8-bit red, green, blue per pixel (grey and palettes looked up).
bool readimagerow(const zimageitem* image, int32_t row, uint8_t* rgb);
// Rows compressed with PackBits (RGB rows pass as they are).
int getpackedrow(const zimageitem* image, int32_t row, uint8_t* out);
// The most bytes getpackedrow can give for a row of the image: every pair of
// equal bytes becomes a repeat, so a single byte before each pair costs a
// count byte of its own (four bytes for three).
int32_t packedrowbound(const zimageitem* image);
// Decodes one packed row; false when the data is damaged (runs beyond the
// row or the data).
bool putpackedrow(zimageitem* image, int32_t row, const uint8_t* data, int32_t length, int32_t* used);
void allocimagerowbufs(int* count, uint8_t** table);
// Row buffer k (0..4) with room for at least bytes; null when it cannot be
// had. Growing it may move it: take it again after asking for more.
uint8_t* imagerowbuffer(int k, int64_t bytes);
// A row as one byte per pixel (three for RGB) through the fifth row buffer,
// for the plot drivers; null without such a row.
const uint8_t* readimagerowpixels(const zimageitem* image, int32_t row);
void freeimagerowbufs();

// The output helpers' failure record: the lowest code noted since it was
// cleared stays (65 marks a failed allocation); 0 when none.
void notefailure(int code);
int outputfailure();
void clearoutputfailure();

// The routine that gives the colour of a pixel for the image's data kind
// (grey kinds through the grey table, palettes by their high bytes); null
// for any other kind.
using zpixelunpacker = void (*)(const zimageitem* image, int32_t row, int32_t column, uint8_t rgb[3]);
zpixelunpacker getpixelunpacker(const zimageitem* image);

// ---- crops and quadrilateral maps
// Maps fractions of the image (u from the left, v from the top) onto its
// four corners, also when they form no parallelogram.
struct zquadmap {
  zcoord_tag p[4];        // the item's corners: bottom left, bottom right, top left, top right
  int hasv, hasw;         // the lines of the top and bottom (left and right) edges meet
  zcoord_tag v, w;
  float d0, d2, k0, k2;
  zcoord_tag dir0, dir2;  // unit directions from V towards P0 and P2
};
void initquadmap(const zimageitem* image, zquadmap* map);
void quadmappoint(const zquadmap* map, float u, float v, zcoord_tag* out);
// One direction of the map for the vector writers: the edge from..to with
// its pixel count, the two side edges' lengths and unit directions, and
// where the lines of the two opposite edges meet with the vectors from
// there to the edge's ends.
struct zquadhalf {
  zcoord_tag from, to;
  int32_t pixels;
  float length1, length2;
  zcoord_tag dir1, dir2;
  int found;
  zcoord_tag meet, tofrom, toto;
};
void initquadhalves(const zimageitem* image, zquadhalf* columns, zquadhalf* rows);
// Turns the item into its own picture of rows first..end-1 and columns
// first..end-1 (see images.cpp); false, nothing changed, for an empty range
// or an image without pixels.
bool cropimage(int32_t firstrow, int32_t firstcolumn, int32_t endrow, int32_t endcolumn, int release,
               zimageitem* image);
// A copy of the item, cropped to the pixels inside the clip box when its
// extent reaches out of it by more than 0.005 (rows counted from the
// extent's top when topdown is set).
zimageitem* clipimageitem(const zsize_tag* extent, const zsize_tag* box, const zimageitem* image, int topdown);
// The count of images made (every new image and every crop raises it).
int32_t imagecount();
void countimage();

// ---- raster runs for the vector plot output
// How many values a pixel of the width can take (2, 4, 16; 16 for any other
// width), with the value mask and the bit shifts of the pixels of a byte.
struct zrasterwidth {
  int values;
  int mask;
  int shifts[8];
};
void setrasterwidth(int bits);
const zrasterwidth& rasterwidth();
// Runs of equal non-zero value from the output's current row on, through the
// plot output's region tracer (plot/regiontrace.cpp, in the plot library),
// until a finished list of regions is there or the last row is passed; the
// list (the caller's), or null when the image is done. A null image resets
// the tracer.
void* nextimageruns(zimageitem* image, void** regions);
// ---- palettes
zimagepal* inewimagepal_impl(int32_t count);
void freeimagepal(zimagepal* palette);
void freepalettelist();

// ---- the shared store
void loadimagedata(int search, int initialcount, zimageitem* image);
void newimageentry(zimageitem* image);
void releaseimageref(zimageitem* image);
void releaseimage(zimageitem* image);
void freeimage(zimageitem* image);
void destroyimageitem(zimageitem** image);
// Makes sure the pixels are decoded (the code of a failed decoding stays
// local: the image is left without pixels). A missing pixel buffer is
// made. Old-form rows (compressed kinds 0 and 1) are decoded too: a 16-bit
// length before each row as getpackedrow gives it.
void decodeimagedata(zimageitem* image);
// Makes sure the image has a compressed copy (PNG for kinds other than 3
// and 4 unless the image has a kind already; JPEG with the quality). On
// failure no copy is kept and the writer's code is set in the work record.
bool compressimage(zimageitem* image, int quality);
// compressimage with the JPEG quality of the core's settings.
bool compressimagedefault(zimageitem* image);
// Takes the entry out of the store and deletes its record (its pixels are
// not touched) when it is in the store; clears the pointer either way.
void removeimageentry(zimage** entry);
// releaseimage without regard to the kept flag.
void dropimage(zimageitem* image);
void setupimageitem(zimageitem* image, int sourcecode, float naturalw, float naturalh, int search);
bool imagesalike(zimageitem* a, zimageitem* b);
int imagestorecount();
// Adds delta to the use count of every entry; after a negative delta an
// entry whose count is 0 or less and that is not kept leaves the store and
// frees its data (unless the 3D model still shows it).
void adjustimageuse(int delta);
// Drops the decoded pixels of an image that can be decoded again from its
// JPEG copy when no other item uses its entry.
void dropimagepixels(zimageitem* image);
// Frees every entry and block (core end).
void freeimagestore();

// ---- blocks the store owns
uint8_t* allocimageblock(int64_t bytes);
void freeimageblock(void* block);
bool ownsimageblock(const void* block);
// Frees every block still allocated (core end, after the store).
void freeimageblocks();
