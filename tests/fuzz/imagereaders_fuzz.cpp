// The image readers on arbitrary bytes, chosen by their content: PNG and
// JPEG bytes, TIFF and ".bmp" files, packed bitmaps, PackBits rows and
// compressed copies decoded on demand. Every
// reader either gives an image whose rows lie in its pixel buffer or
// refuses, whatever sizes the bytes claim.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/graphics/imagefiles.h"
#include "core/graphics/images.h"
#include "core/lang/message.h"
#include "core/model/work.h"
#include "korvid/channels.h"
#include "korvid/dib.h"
#include "korvid/rasterimages.h"

namespace {

std::string scratchfile() {
  static std::string path;
  if (path.empty()) {
    char tmpl[] = "/tmp/imagereaders_fuzz_XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) std::abort();
    path = std::string(tmpl) + "/F.IMG";
    std::atexit([] {
      std::remove(path.c_str());
      ::rmdir(path.substr(0, path.rfind('/')).c_str());
    });
  }
  return path;
}

bool writefile(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  return true;
}

// Touches every row of the image so that a row outside its buffer shows.
void checkimage(zimageitem* image) {
  if (image == nullptr) return;
  if (image->pixels != nullptr) {
    std::vector<uint8_t> row(static_cast<size_t>(image->width) * 3 + 8);
    unsigned sum = 0;
    for (int32_t r = 0; r < image->height; ++r) {
      if (getimagerowpixels(image, r, row.data())) sum += row[0];
      uint8_t rgb[3];
      getimagepixel(image, r, image->width - 1, rgb);
      sum += rgb[0];
    }
    (void)sum;
  }
  destroyimageitem(&image);
}

// The header-only read, then its pixels into that image (a JPEG image's
// rows made by the reader), then the same bytes through a file channel.
void readbymodes(const uint8_t* data, size_t size, int kind) {
  char code[7] = "      ";
  zimageitem* head =
      kind == 2 ? readpngimage(1, nullptr, code, data, size) : readjpegimage(nullptr, 1, code, data, size);
  if (head != nullptr) {
    if (kind == 3) {
      freeimageblock(head->pixels);
      head->pixels = nullptr;
    }
    if (kind == 2) readpngimage(2, head, code, data, size);
    else readjpegimage(head, 2, code, data, size);
    checkimage(head);
  }
  const std::string path = scratchfile();
  if (!writefile(path, data, size)) return;
  zdevice* chan = nullptr;
  newdevice(&chan);
  assignchannel(path.c_str(), 1, chan, code);
  openchannel(true, false, false, false, chan, code);
  checkimage(readimagechannel(chan, kind, code));
  closechannel(chan, code);
  freedevice(&chan);
}

bool starts(const uint8_t* data, size_t size, const char* sig, size_t n) {
  return size >= n && std::memcmp(data, sig, n) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gwork == nullptr) {
    initcore();
    latedefaults();
  }
  char code[7] = "      ";
  if (starts(data, size, "\x89PNG", 4)) {
    checkimage(readimagebytes(data, size, 2, code));
    readbymodes(data, size, 2);
  } else if (starts(data, size, "\xFF\xD8", 2)) {
    checkimage(readimagebytes(data, size, 3, code));
    readbymodes(data, size, 3);
  } else if (starts(data, size, "II*", 3) || starts(data, size, "MM\0*", 4)) {
    const std::string path = scratchfile();
    if (!writefile(path, data, size)) return 0;
    int cm = 0;
    checkimage(readtiff(path.c_str(), code, &cm));
    int32_t w = 0, h = 0;
    tiffsize(path.c_str(), &w, &h);
  } else if (starts(data, size, "BM", 2)) {
    const std::string path = scratchfile();
    if (!writefile(path, data, size)) return 0;
    zdibblock* dib = readdibfile(path.c_str());
    if (dib != nullptr) {
      int result = 0;
      checkimage(dibtoimage(dib, 10.0f, 10.0f, &result));
      std::vector<qb::colorref> palette;
      dibpalette(dib, &palette);
      freedib(dib);
    }
  } else if (size >= 6 && data[0] == 'D') {
    // Compressed bytes as a workspace hands them over, decoded on demand:
    // data kind, width, height and compressed kind from the next bytes.
    zitem* item = nullptr;
    allocitem(&item, ITEM_IMAGE);
    zimageitem* image = asimage(item);
    image->pixelkind = static_cast<int16_t>(data[1] % 7);
    setimagebits(image);
    image->width = 1 + data[2];
    image->height = 1 + data[3];
    image->polarity = static_cast<int16_t>(data[4] & 2);
    image->encoding = static_cast<int16_t>(data[5] % 4);
    image->xres = image->yres = 100;
    image->source = const_cast<uint8_t*>(data + 6);  // not the store's: never freed
    image->sourcelen = static_cast<int32_t>(size - 6);
    newimageentry(image);
    decodeimagedata(image);
    image->source = nullptr;
    if (image->shared != nullptr) image->shared->source = nullptr;
    checkimage(image);
  } else if (size >= 1 && data[0] == 'P') {
    // PackBits rows into an image of a width the next byte gives.
    const int32_t width = size >= 2 ? 1 + data[1] : 1;
    zimageitem* image = newimage(width, 2, 8, 100, 2);
    if (image != nullptr) {
      int32_t used = 0;
      const uint8_t* rest = data + std::min<size_t>(size, 2);
      const int32_t left = static_cast<int32_t>(size - std::min<size_t>(size, 2));
      if (putpackedrow(image, 0, rest, left, &used)) putpackedrow(image, 1, rest + used, left - used, &used);
      std::vector<uint8_t> packed(static_cast<size_t>(width) * 2 + 8);
      getpackedrow(image, 0, packed.data());
      destroyimageitem(&image);
    }
  } else {
    // A packed bitmap as other programs hand it over (no file header).
    zdibblock dib;
    dib.bytes.assign(data, data + size);
    zdiblayout layout;
    diblayout(&dib, &layout);
    int result = 0;
    checkimage(dibtoimage(&dib, 0.0f, 0.0f, &result));
    int32_t w = 0, h = 0, bits = 0, rowlength = 0;
    std::vector<uint32_t> palette;
    const uint8_t* rows = nullptr;
    if (getdibdata(&dib, &w, &h, &bits, &rowlength, &palette, &rows) == 1 && rows != nullptr) {
      const int64_t n = static_cast<int64_t>(rowlength) * (h < 0 ? -static_cast<int64_t>(h) : h);
      if (rows + n > dib.bytes.data() + dib.bytes.size()) __builtin_trap();
    }
  }
  clearmsg();
  return 0;
}
