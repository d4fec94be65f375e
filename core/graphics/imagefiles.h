// PNG and JPEG image files and compressed copies (libpng, libjpeg), and the
// whole-file reads and all-or-nothing writes the image files go through.
//
// Image bytes come from outside: every reader checks the sizes a file
// claims before allocating (the image limits of images.h), stops at the end
// of its bytes and reports failure by its code ("PNGERR", "JPGERR") in the
// caller's six-character record; the work record's code is left alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct zimageitem;
struct zdevice;

// Files larger than this are not read into memory.
constexpr size_t kImageFileMax = 256u * 1024 * 1024;

// ---- memory buffers
// A growable block of encoded image bytes: start, write position, capacity
// and used size. It grows in steps of 64 KiB and never past kImageFileMax.
constexpr size_t kImageBufferStep = 64u * 1024;
struct zimagebuffer {
  uint8_t* start = nullptr;
  size_t position = 0;
  size_t capacity = 0;
  size_t used = 0;
};
// False, with the buffer unchanged, when it cannot grow.
bool appendimagebuffer(zimagebuffer* buffer, const uint8_t* data, size_t length);
void freeimagebuffer(zimagebuffer* buffer);

// ---- files
// The whole file; false when it cannot be opened or read or is too large.
bool readwholefile(const char* name, std::vector<uint8_t>* bytes, size_t limit = kImageFileMax);
// Writes the bytes to a fresh file beside the target and moves it over the
// target; on any failure the temporary file is removed and the target is
// left as it was.
bool writefileatomic(const char* name, const uint8_t* data, size_t length);
// The name handed to the system for a core file name.
std::string imagesyspath(const char* name);

// ---- readers
// 2 PNG, 3 JPEG: a new image of the file's size (resolution 100), or none.
zimageitem* readimagebytes(const uint8_t* data, size_t length, int kind, char* code);
// The pixels of compressed bytes into an image of the same size.
bool readpngintoimage(const uint8_t* data, size_t length, zimageitem* image, char* code);
bool readjpegintoimage(const uint8_t* data, size_t length, zimageitem* image, char* code);
// 3 JPEG, 2 PNG by the leading bytes alone; 0 when they are neither's
// signature.
int imagesignature(const uint8_t* data, size_t length);
// The name's last extension upper-cased, without its dot ("" without one).
std::string lastextension(const char* name);
// 3 JPEG or 2 PNG: by the leading bytes when they are either's signature,
// else by the last extension of the name (JPG, JPEG, JPE, JFIF are JPEG).
int imagefiletype(const char* name, const uint8_t* data, size_t length);
// The kind by imagefiletype: a new image set up and entered in the store,
// or none.
zimageitem* readimagefile(const char* name);
// Readers by mode: 0 a new image of the file's size (resolution 100) with
// its pixels, 1 a new image from the header alone, 2 the pixels into the
// given image of the same size (a JPEG's missing pixel buffer is made
// first). Bytes come from an open channel (read to its end) or from memory.
// The image, or none with the code.
zimageitem* readpngimage(int mode, zimageitem* image, char* code, zdevice* source);
zimageitem* readpngimage(int mode, zimageitem* image, char* code, const uint8_t* data, size_t length);
zimageitem* readjpegimage(zimageitem* image, int mode, char* code, zdevice* source);
zimageitem* readjpegimage(zimageitem* image, int mode, char* code, const uint8_t* data, size_t length);
// 2 PNG, 3 JPEG from an open channel: a new image set up and entered in the
// store (a JPEG keeps its bytes as the compressed copy), or none.
zimageitem* readimagechannel(zdevice* chan, int kind, char* code);
// The size from the header: 1 when it was read, 3 when the library
// reported an error, 0 when the file cannot be opened or read (code set).
int getpngsize(const char* name, int32_t* width, int32_t* height, char* code);
int getjpegsize(const char* name, int32_t* width, int32_t* height, char* code);

// ---- writers
bool writepngimage(const zimageitem* image, std::vector<uint8_t>* out, char* code);
bool writejpegimage(const zimageitem* image, int quality, std::vector<uint8_t>* out, char* code);
// The same onto an open channel or appended to a memory buffer.
bool writepngimage(const zimageitem* image, char* code, zdevice* dest);
bool writepngimage(const zimageitem* image, char* code, zimagebuffer* dest);
bool writejpegimage(const zimageitem* image, int quality, char* code, zdevice* dest);
bool writejpegimage(const zimageitem* image, int quality, char* code, zimagebuffer* dest);
// The image's compressed bytes as they are onto an open channel; false
// without a compressed copy or when the channel fails.
bool writeimagedata(const zimageitem* image, zdevice* chan);
// Writes an image to a file: kind 2 PNG, 3 JPEG, else its compressed bytes
// as they are; 1 on success, else 0 with the message text of the code.
int isavebitmapimage_impl(zimageitem* image, int kind, int quality, const char* filename, char* message,
                          int messagesize);
// Pictures held in bitmap rows (red, green, blue; each row padded to 4
// bytes), written top row first as they lie in memory. PNG: with a palette
// (colours 0x00BBGGRR) eight bits per pixel, else RGB for a count of -1
// and RGB with alpha (four bytes a pixel) for any other count. 1 or 0.
int writepngfile(int32_t width, int32_t height, const uint32_t* palette, int count, const uint8_t* rows,
                 const char* filename, const char* comment);
int writejpegfile(int32_t width, int32_t height, int quality, const uint8_t* rows, const char* filename,
                  const char* comment);
// RGBA pixels (four bytes each, rows from the top, not padded); alpha -1
// writes RGB without the alpha bytes. 1 or 0.
int writepngrgba(int32_t width, int32_t height, int alpha, const uint8_t* pixels, const char* filename,
                 const char* comment);

// CMYK percentages to red, green, blue bytes through the document's colour
// conversion.
void cmykpercenttorgb(float c, float m, float y, float k, uint8_t rgb[3]);
