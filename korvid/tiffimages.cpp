// TIFF files through libtiff, with its warnings and errors silenced: the
// reader checks the size the tags claim before it allocates anything.
#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/graphics/imagefiles.h"
#include "core/graphics/images.h"
#include "core/model/work.h"
#include "korvid/channels.h"
#include "korvid/rasterimages.h"

namespace {

// libtiff keeps its handlers process-wide, so setting them once is enough. This has to run before
// TIFFOpen, which can already report a bad header.
void silence() {
  static bool done = false;
  if (done) return;
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
  done = true;
}

// Copies exactly six bytes and no terminator, so the target needs room for six and a shorter
// literal would be read past its end.
void setcode(char* code, const char* c) { std::memcpy(code, c, 6); }

struct tiffcloser {
  TIFF* t;
  ~tiffcloser() {
    if (t != nullptr) TIFFClose(t);
  }
};

constexpr uint32_t kTiffSideMax = 10000;
// The side limit alone would let 10000 x 10000 = 100 million pixels through; at full width 6000
// rows are the most that pass.
constexpr uint64_t kTiffPixelsMax = 60000000;

}  // namespace

// The sizes are zeroed before the open, so a failure leaves 0 x 0. A missing tag also gives 0, yet
// with a true result, and the limits of readtiff are not applied here.
bool tiffsize(const char* name, int32_t* width, int32_t* height) {
  silence();
  *width = *height = 0;
  tiffcloser tif{TIFFOpen(imagesyspath(name).c_str(), "r")};
  if (tif.t == nullptr) return false;
  uint32_t w = 0, h = 0;
  TIFFGetField(tif.t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif.t, TIFFTAG_IMAGELENGTH, &h);
  *width = static_cast<int32_t>(std::min<uint32_t>(w, INT32_MAX));
  *height = static_cast<int32_t>(std::min<uint32_t>(h, INT32_MAX));
  return true;
}

// Simple layouts are read row by row in their own depth, the rest goes through libtiff's RGBA
// conversion to 24 bits. On success code stays blank; on failure the result is null and code names
// the cause.
zimageitem* readtiff(const char* name, char* code, int* centimetres) {
  silence();
  setcode(code, "      ");
  *centimetres = 0;
  tiffcloser tif{TIFFOpen(imagesyspath(name).c_str(), "r")};
  if (tif.t == nullptr) {
    setcode(code, "TIFFIL");
    setmsgfilename(name);
    return nullptr;
  }
  uint32_t width = 0, length = 0;
  // TIFFGetField leaves its variable alone when the tag is missing, so these values count: no
  // photometric tag reads as 0, and a resolution left at 0 becomes 100 further down.
  uint16_t bits = 1, samples = 1, photometric = 0, planar = 1, unit = 2;
  float xres = 0.0f, yres = 0.0f;
  TIFFGetField(tif.t, TIFFTAG_IMAGELENGTH, &length);
  TIFFGetField(tif.t, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetFieldDefaulted(tif.t, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif.t, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(tif.t, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tif.t, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetField(tif.t, TIFFTAG_XRESOLUTION, &xres);
  TIFFGetField(tif.t, TIFFTAG_YRESOLUTION, &yres);
  TIFFGetFieldDefaulted(tif.t, TIFFTAG_RESOLUTIONUNIT, &unit);
  *centimetres = unit == RESUNIT_CENTIMETER;
  if (width == 0 || length == 0 || width > kTiffSideMax || length > kTiffSideMax ||
      static_cast<uint64_t>(width) * length > kTiffPixelsMax) {
    setcode(code, "TIFSIZ");
    return nullptr;
  }
  if (photometric == PHOTOMETRIC_YCBCR) {
    setcode(code, "TIFYCB");
    return nullptr;
  }
  const int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(length);
  zimageitem* image = nullptr;
  const bool tiled = TIFFIsTiled(tif.t) != 0;
  // Palette pictures have photometric 3 and so take the RGBA path, as do tiled files, which
  // TIFFReadScanline cannot read.
  const bool plain = bits <= 8 && (bits == 1 || bits == 2 || bits == 4 || bits == 8) && samples == 1 &&
                     photometric <= 2 && !tiled;
  const bool rgb = bits == 8 && samples == 3 && photometric == PHOTOMETRIC_RGB && planar == PLANARCONFIG_CONTIG && !tiled;
  if (plain || rgb) {
    image = newimage(w, h, rgb ? 24 : bits, 100, photometric == PHOTOMETRIC_MINISWHITE ? 0 : 2);
    if (image == nullptr) {
      setcode(code, "TIFSIZ");
      return nullptr;
    }
    const tmsize_t line = TIFFScanlineSize(tif.t);
    // The row copy below takes rowbytes from one scanline, so a shorter scanline would be read
    // past its end.
    if (line < image->rowbytes) {
      destroyimageitem(&image);
      setcode(code, "TIFVAL");
      return nullptr;
    }
    std::vector<uint8_t> buffer;
    uint8_t* into = nullptr;
    // An empty buffer means that rows are decoded straight into the image. A longer scanline needs
    // the detour, because libtiff writes it whole and would run over the end of the image row.
    if (line != image->rowbytes) buffer.resize(static_cast<size_t>(line));
    for (int32_t r = 0; r < h; ++r) {
      into = buffer.empty() ? image->pixels + static_cast<int64_t>(r) * image->rowbytes : buffer.data();
      if (TIFFReadScanline(tif.t, into, static_cast<uint32_t>(r), 0) < 0) {
        destroyimageitem(&image);
        setcode(code, "TIFINV");
        return nullptr;
      }
      if (!buffer.empty())
        std::memcpy(image->pixels + static_cast<int64_t>(r) * image->rowbytes, buffer.data(),
                    static_cast<size_t>(image->rowbytes));
    }
  } else {
    char reason[1024] = {0};
    if (TIFFRGBAImageOK(tif.t, reason) == 0) {
      if (reason[0] == '\0') {
        setcode(code, "TIFVAL");
      } else {
        setcode(code, "ZMEXIT");
        // At most 80 characters of libtiff's reason are kept, so zmexittext needs 81 bytes with
        // the terminator.
        const int n = static_cast<int>(std::min<size_t>(std::strlen(reason), 80));
        std::memcpy(gwork->zmexittext, reason, static_cast<size_t>(n));
        gwork->zmexittext[n] = '\0';
        gwork->zmexitlen = static_cast<int16_t>(n);
      }
      return nullptr;
    }
    // Four bytes per pixel make up to 240 MB at the pixel limit, held together with the image
    // until the copy is done; a refused allocation becomes a size error.
    uint32_t* raster = new (std::nothrow) uint32_t[static_cast<size_t>(w) * static_cast<size_t>(h)];
    if (raster == nullptr) {
      setcode(code, "TIFSIZ");
      return nullptr;
    }
    // The top-left orientation puts the top row first, as the copy loop expects. The final 0 lets
    // libtiff carry on after a damaged strip.
    if (TIFFReadRGBAImageOriented(tif.t, width, length, raster, ORIENTATION_TOPLEFT, 0) == 0) {
      delete[] raster;
      setcode(code, "TIFINV");
      return nullptr;
    }
    image = newimage(w, h, 24, 100, 2);
    if (image == nullptr) {
      delete[] raster;
      setcode(code, "TIFSIZ");
      return nullptr;
    }
    for (int32_t r = 0; r < h; ++r) {
      const uint32_t* src = raster + static_cast<size_t>(r) * static_cast<size_t>(w);
      uint8_t* dst = image->pixels + static_cast<int64_t>(r) * image->rowbytes;
      for (int32_t x = 0; x < w; ++x) {
        dst[3 * x] = static_cast<uint8_t>(TIFFGetR(src[x]));
        dst[3 * x + 1] = static_cast<uint8_t>(TIFFGetG(src[x]));
        dst[3 * x + 2] = static_cast<uint8_t>(TIFFGetB(src[x]));
      }
    }
    delete[] raster;
  }
  // Rounds to the nearest integer, so 72.5 gives 73. Values outside 1 to 1000000 give 100, and so
  // does NaN, since it fails both comparisons.
  auto res = [](float v) { return v >= 1.0f && v <= 1000000.0f ? std::max(1, static_cast<int32_t>(v + 0.5f)) : 100; };
  image->xres = res(xres);
  image->yres = res(yres);
  setimageunit(*centimetres, image);
  image->decoded = 1;
  loadimagedata(1, 0, image);
  return image;
}

int writetiff(int32_t width, int32_t height, const uint8_t* rows, const char* name) {
  silence();
  if (width <= 0 || height <= 0 || rows == nullptr || name == nullptr || name[0] == '\0') return 0;
  const std::string target = imagesyspath(name);
  const size_t slash = target.find_last_of('/');
  // The temporary file lies in the target's directory because rename cannot cross file systems;
  // the target stays untouched until the new file is complete.
  std::string temp = (slash == std::string::npos ? std::string("./") : target.substr(0, slash + 1)) + ".qbtifXXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return 0;
  TIFF* tif = TIFFFdOpen(fd, temp.c_str(), "w");
  if (tif == nullptr) {
    ::close(fd);
    ::unlink(temp.c_str());
    return 0;
  }
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // Rows are padded to four bytes: width 5 has 15 bytes of pixels and (120 + 31) / 32 * 4 = 16
  // bytes of stride.
  const int64_t stride = ((static_cast<int64_t>(width) * 24 + 31) / 32) * 4;
  bool ok = true;
  for (int32_t r = 0; r < height && ok; ++r)
    ok = TIFFWriteScanline(tif, const_cast<uint8_t*>(rows + stride * r), static_cast<uint32_t>(r), 0) == 1;
  // TIFFClose returns nothing, so the flush comes first to make a late write error visible.
  if (ok) ok = TIFFFlush(tif) == 1;
  TIFFClose(tif);  // closes fd
  if (ok) {
    // mkstemp creates the file with mode 0600. The umask can be read only by setting it, hence the
    // two calls; a mask of 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temp.c_str(), 0666 & ~mask);
    ok = std::rename(temp.c_str(), target.c_str()) == 0;
  }
  if (!ok) ::unlink(temp.c_str());
  return ok ? 1 : 0;
}
