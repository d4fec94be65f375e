/*
 * Turns image files and packed bitmaps into image items, places them in a document's paste
 * section, and renders documents back into bitmaps and picture files. An import picks a reader by
 * file type, and the resulting image passes through addtopaste, where pasteimage and
 * iopendocplotimage pick it up again from the new paste entry. A rendering goes to the 3D renderer
 * for documents of mode 2 and otherwise to the bitmap plot, and ends as an image item, an RGBA
 * buffer or a written file. The renderers work through shared state (current view and document,
 * output file name, device kind, OpenGL switch, message code), so what they borrow is put back in
 * a fixed order before they return. Import functions answer 1 for success and other numbers for
 * the kind of failure, while the writing and saving functions answer 0 on failure.
 */
#include "korvid/rasterimages.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "3d/render/camera.h"
#include "core/fold/foldservices.h"
#include "core/fold/render3d.h"
#include "core/graphics/imagefiles.h"
#include "core/graphics/printitems.h"
#include "core/graphics/images.h"
#include "core/geom/transform.h"
#include "core/lang/longstr.h"
#include "core/lang/msgfile.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/pastebuffer.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/dib.h"
#include "korvid/docplots.h"
#include "korvid/plotcore.h"
#include "korvid/zaearchive.h"
#include "platform/base/paths.h"

namespace {

// Null until setcorerequest installs a function; importimagefile then answers 15 for PDF and AI
// files, as it does when the function answers anything but 1.
zcorerequestfn corerequest = nullptr;
// Six characters, blank padded, plus the terminator. Only a failed read in importimage writes it,
// and a later success does not blank it, so it is meaningful only straight after a failure.
char lasterror[7] = "      ";

std::string upper(const char* s) {
  std::string u = s != nullptr ? s : "";
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return u;
}

// Compares case exactly, so callers pass a name through upper() first and give the tail in
// capitals.
bool endswith(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The text is cut to size - 1 characters so that the terminator always fits.
void messageof(const char* code, char* message, int size) {
  if (message == nullptr || size <= 0) return;
  char text[kMsgTextSize];
  int16_t n = 0;
  lookupmessage(code, text, &n);
  const int len = std::min<int>(n, size - 1);
  std::memcpy(message, text, static_cast<size_t>(len));
  message[len] = '\0';
}

// Places an image with its top-left corner at the point, at its natural
// size times the scale, as a new entry of the paste section.
int addtopaste(zdoc_tag* doc, zimageitem* image, zcoord_tag corner, float scale, zimageitem** placed) {
  // Takes over the image on both paths: it ends in the document's tree, or it is released and
  // deleted when no paste entry can be made. Callers must not touch it after a result of 3.
  if (placed != nullptr) *placed = nullptr;
  // Resolution is counted per centimetre when unitflag is set, else per inch, so this is the
  // length of that unit in millimetres. 300 pixels at 150 per inch give 300 * 25.4 / 150 = 50.8
  // mm.
  const float unit = image->unitflag != 0 ? 10.0f : 25.4f;
  const float s = scale > 0.0f ? scale : 1.0f;
  // A missing resolution gives a side of 0 instead of a division by zero.
  const float w = image->xres > 0 ? image->width * unit / image->xres * s : 0.0f;
  const float h = image->yres > 0 ? image->height * unit / image->yres * s : 0.0f;
  image->trans = ztransform_tag{corner.x, corner.y, 1, 0, 0, 1};
  if (s != 1.0f) setimagesize(image, w, h);
  else setimagecorners(image, w, h);
  const int n = igetlastpasteitem_impl(doc) + 1;
  zitemtree* entry = newpasteentry(doc, n);
  if (entry == nullptr) {
    releaseimageref(image);
    zitem* item = image;
    ideleteitem_impl(&item);
    return 3;
  }
  // pasteimage looks the image up in its paste entry by this same number; the two have to change
  // together.
  image->itemnum = 100;
  additemnode(doc, image, entry, nullptr);
  if (placed != nullptr) *placed = image;
  return 1;
}

}  // namespace

// Answers 0 for TIFF, 1 for PNG, 2 for JPEG, 3 for PDF or AI, 4 for BMP, 5 for DIB and 6 for
// anything else. A file that cannot be opened is still classified, by its extension alone.
int imagefiletype(const char* name) {
  // PNG and JPEG go by the image reader's rule, signature first: a photo
  // named .jpeg or a PNG renamed .png.bak still reads as what it is.
  uint8_t head[8] = {};
  size_t got = 0;
  if (name != nullptr && name[0] != '\0') {
    if (std::FILE* f = std::fopen(imagesyspath(name).c_str(), "rb")) {
      got = std::fread(head, 1, sizeof head, f);
      std::fclose(f);
    }
  }
  // got stays 0 when nothing was read, so the zeroed buffer is not taken for file content.
  const int signature = imagesignature(head, got);
  if (signature != 0) return signature == 3 ? 2 : 1;
  const std::string ext = lastextension(name != nullptr ? name : "");
  if (ext == "TIF" || ext == "TIFF") return 0;
  if (ext == "PDF" || ext == "AI") return 3;
  if (ext == "BMP") return 4;
  if (ext == "DIB") return 5;
  if (ext == "PNG") return 1;
  // The three-argument overload numbers its types differently: its 3 is JPEG, which is 2 here.
  if (imagefiletype(name, nullptr, 0) == 3) return 2;
  return 6;
}

// The format is settled in three steps: the extension of the name, then the encoding the image
// already has, then its pixel kind. An image with encoding 3 written to "a.png" therefore gets
// kind 2 and is encoded anew as PNG.
int writeencoded(zimageitem* image, const char* name) {
  if (image == nullptr || name == nullptr) return 0;
  const std::string u = upper(name);
  int kind = endswith(u, ".PNG") ? 2 : endswith(u, ".JPG") ? 3 : image->encoding;
  if (kind != 2 && kind != 3) kind = image->pixelkind == 3 || image->pixelkind == 4 ? 3 : 2;
  std::vector<uint8_t> bytes;
  // Bytes already in the wanted format go out unchanged, which avoids a second lossy JPEG pass and
  // keeps the quality they were compressed with. Only the other branch uses the fixed quality 75.
  if (image->encoding == kind && image->source != nullptr && image->sourcelen > 0) {
    bytes.assign(image->source, image->source + image->sourcelen);
  } else {
    decodeimagedata(image);
    char code[7] = "      ";
    const bool ok = kind == 2 ? writepngimage(image, &bytes, code) : writejpegimage(image, 75, &bytes, code);
    if (!ok) return 0;
  }
  return writefileatomic(name, bytes.data(), bytes.size()) ? 1 : 0;
}

void setimageextension(const zimageitem* image, char* name, int size) {
  if (name == nullptr || size <= 0) return;
  std::string n(name);
  const size_t slash = n.find_last_of("\\/");
  const size_t dot = n.find_last_of('.');
  // A dot counts only after the last separator, so "a.b/photo" keeps its folder and becomes
  // "a.b/photo.jpg", while "a.b/photo.tif" loses just ".tif".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) n.resize(dot);
  // Everything but encoding 2 gets ".jpg", a null image included.
  n += image != nullptr && image->encoding == 2 ? ".png" : ".jpg";
  std::snprintf(name, static_cast<size_t>(size), "%s", n.c_str());
}

zimageitem* rowstoimage(int32_t width, int32_t height, const uint8_t* rows) {
  zimageitem* image = newimage(width, height, 24, 100, 2);
  // Null rows are allowed: the caller gets the new image with no rows copied into it.
  if (image == nullptr || rows == nullptr) return image;
  // Source rows are padded to a multiple of four bytes. A width of 5 has 15 bytes of pixels and a
  // stride of (120 + 31) / 32 * 4 = 16.
  const int64_t stride = ((static_cast<int64_t>(width) * 24 + 31) / 32) * 4;
  for (int32_t r = 0; r < height; ++r) putimagerow(image, r, rows + stride * r, image->rowbytes);
  return image;
}

// ---- packed bitmaps

zimageitem* dibtoimage(const zdibblock* dib, float targetwidth, float targetheight, int* result) {
  *result = 3;
  // result is 3 for a bitmap that cannot be used, 4 for a compression that is not handled, and 1
  // only once the image is complete. The pixels are copied, so the caller still owns the bitmap
  // and may free it afterwards.
  zdiblayout l;
  if (!diblayout(dib, &l)) return nullptr;
  // 0 is plain pixels and 3 is plain pixels with channel masks; run-length and embedded formats
  // end here.
  if (l.compression != 0 && l.compression != 3) {
    *result = 4;
    return nullptr;
  }
  const int bits = l.bits;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return nullptr;
  if ((bits == 16 || bits == 32) && l.compression == 3 && l.masksize == 0) return nullptr;
  const uint8_t* base = dib->bytes.data();
  const size_t len = dib->bytes.size();
  // Rows: the header's image size over the height, or the padded length.
  int64_t rowlen = l.stride;
  // Widened to 64 bits before the sign is changed, because the most negative 32-bit height has no
  // positive counterpart.
  const int64_t rows = l.height < 0 ? -static_cast<int64_t>(l.height) : l.height;
  // Some bitmaps are stored without row padding, and the header's image size tells. With width 5
  // at 24 bits the stride is 16; a size of 45 for 3 rows gives 15, which is at least 16 / 2 + 1 =
  // 9, so rows are read 15 bytes apart. Smaller values are taken as nonsense and the padded stride
  // stays.
  if (l.headersize >= 40 && l.sizeimage != 0 && static_cast<int64_t>(l.sizeimage) / rows >= l.stride / 2 + 1)
    rowlen = static_cast<int64_t>(l.sizeimage) / rows;
  if (rowlen < (static_cast<int64_t>(l.width) * bits + 7) / 8) return nullptr;
  // All rows have to fit between the bits offset and the end of the data; the loop below computes
  // row addresses without checking again.
  if (rowlen * rows > static_cast<int64_t>(len - l.bitsoffset)) return nullptr;
  std::vector<qb::colorref> palette;
  dibpalette(dib, &palette);
  int format = 24;
  int polarity = 2;
  bool invert = false;
  bool fourbit = false;
  if (bits == 1) {
    format = 1;
    // Bits are kept only when the palette has two entries and the first is darker than the second.
    // Black then white gives 0 < 765 and no change; white then black, equal sums or a missing
    // palette flip every bit.
    invert = !(palette.size() == 2 && (qb::redof(palette[0]) + qb::greenof(palette[0]) + qb::blueof(palette[0]) <
                                       qb::redof(palette[1]) + qb::greenof(palette[1]) + qb::blueof(palette[1])));
  } else if (bits == 4 || (bits == 8 && palette.size() == 16)) {
    // The low byte is the bits per pixel and the high byte the palette kind, tested below as
    // format >> 8. An 8-bit bitmap with just 16 colours also comes here and is packed two pixels
    // to a byte.
    format = 4 | (5 << 8);
    fourbit = true;
  } else if (bits == 8) {
    format = 8 | (6 << 8);
  }
  zimageitem* image = newimage(l.width, static_cast<int32_t>(rows), format, 100, polarity);
  if (image == nullptr) return nullptr;
  if ((format >> 8) == 5 || (format >> 8) == 6) {
    // At least one entry is asked for, even when the bitmap brings no colours.
    image->palette = inewimagepal_impl(std::max<int>(1, static_cast<int>(palette.size())));
    if (image->palette != nullptr) {
      for (size_t k = 0; k < palette.size(); ++k) {
        // Palette entries are 16 bits wide, so an 8-bit level moves to the high byte: 255 becomes
        // 65280.
        image->palette->entries[3 * k] = static_cast<uint16_t>(qb::redof(palette[k]) * 256);
        image->palette->entries[3 * k + 1] = static_cast<uint16_t>(qb::greenof(palette[k]) * 256);
        image->palette->entries[3 * k + 2] = static_cast<uint16_t>(qb::blueof(palette[k]) * 256);
      }
    }
  }
  std::vector<uint8_t> out(static_cast<size_t>(image->rowbytes));
  for (int64_t r = 0; r < rows; ++r) {
    const int64_t src = l.height > 0 ? rows - 1 - r : r;  // bottom-up unless the height is negative
    const uint8_t* p = base + l.bitsoffset + src * rowlen;
    // The 4-bit packing below ORs each pixel into its byte, so what the previous row left has to
    // be cleared.
    std::fill(out.begin(), out.end(), 0);
    switch (bits) {
      case 1:
        for (int32_t k = 0; k < image->rowbytes; ++k) out[static_cast<size_t>(k)] = invert ? static_cast<uint8_t>(~p[k]) : p[k];
        // Clears the unused bits at the end of the row, which inversion would have set. With a
        // width of 10, two pixels fall in the last byte and the mask is 0xFF << 6, cut to 0xC0.
        if (l.width % 8 != 0) out[static_cast<size_t>(image->rowbytes - 1)] &= static_cast<uint8_t>(0xFF << (8 - l.width % 8));
        break;
      case 4: std::memcpy(out.data(), p, static_cast<size_t>(image->rowbytes)); break;
      case 8:
        if (fourbit) {
          for (int32_t x = 0; x < l.width; ++x) {
            const uint8_t v = p[x] & 15;
            // Even pixels go to the high half of the byte and odd ones to the low half: values 3
            // and 10 make 0x3A.
            out[static_cast<size_t>(x / 2)] |= static_cast<uint8_t>((x & 1) ? v : v << 4);
          }
        } else {
          std::memcpy(out.data(), p, static_cast<size_t>(l.width));
        }
        break;
      case 16:
        for (int32_t x = 0; x < l.width; ++x) {
          const unsigned v = static_cast<unsigned>(p[2 * x] | p[2 * x + 1] << 8);
          const unsigned r5 = (v >> 11) & 31, g6 = (v >> 5) & 63, b5 = v & 31;
          // Repeating the top bits at the bottom stretches the short channel over the full range:
          // 31 gives 248 | 7 = 255 and 0 stays 0, where a shift alone would stop at 248.
          out[3 * static_cast<size_t>(x)] = static_cast<uint8_t>((r5 << 3) | (r5 >> 2));
          out[3 * static_cast<size_t>(x) + 1] = static_cast<uint8_t>((g6 << 2) | (g6 >> 4));
          out[3 * static_cast<size_t>(x) + 2] = static_cast<uint8_t>((b5 << 3) | (b5 >> 2));
        }
        break;
      case 24:
      case 32: {
        const int step = bits / 8;
        for (int32_t x = 0; x < l.width; ++x) {
          // The bitmap stores blue, green, red and the image wants red first. At 32 bits the
          // fourth byte is dropped.
          out[3 * static_cast<size_t>(x)] = p[step * x + 2];
          out[3 * static_cast<size_t>(x) + 1] = p[step * x + 1];
          out[3 * static_cast<size_t>(x) + 2] = p[step * x];
        }
        break;
      }
      default: break;
    }
    putimagerow(image, static_cast<int32_t>(r), out.data(), image->rowbytes);
  }
  if (targetwidth > 0.0f && targetheight > 0.0f) {
    // One resolution serves both directions: the sum of the pixel sides over the sum of the target
    // sides in inches. 300 x 200 pixels for 76.2 x 50.8 mm give 500 / 5 = 100. The lower limit of
    // 1 keeps a very large target from giving resolution 0.
    const float res = (l.width + static_cast<float>(rows)) / ((targetwidth + targetheight) / 25.4f);
    image->xres = image->yres = std::max(1, static_cast<int32_t>(std::lround(res)));
  }
  setimageinch(image);
  *result = 1;
  return image;
}

int placedib(zdoc_tag* doc, const zdibblock* dib, zcoord_tag corner, float scale, zimageitem** placed) {
  if (placed != nullptr) *placed = nullptr;
  if (dibwidth(dib) == 0 || dibheight(dib) == 0) return 3;
  int result = 3;
  zimageitem* image = dibtoimage(dib, 0.0f, 0.0f, &result);
  if (image == nullptr) return result;
  // The rows are already in place as pixels, so the image is marked decoded before loadimagedata
  // sees it.
  image->decoded = 1;
  loadimagedata(1, 0, image);
  return addtopaste(doc, image, corner, scale, placed);
}

int getdibdata(const zdibblock* dib, int32_t* width, int32_t* height, int32_t* bits, int32_t* rowlength,
               std::vector<uint32_t>* palette, const uint8_t** rows) {
  *width = *height = *bits = *rowlength = 0;
  *rows = nullptr;
  palette->clear();
  // The results are 1 for success, 2 for an empty bitmap, 3 for an unreadable layout and 4 for a
  // compression not handled. On failure the outputs stay zero, null and empty. On success rows
  // points into the bitmap's own bytes, so it lasts only as long as the bitmap does, and height
  // keeps its sign.
  if (dibwidth(dib) == 0 || dibheight(dib) == 0) return 2;
  zdiblayout l;
  if (!diblayout(dib, &l)) return 3;
  if (l.compression != 0 && l.compression != 3) return 4;
  *width = l.width;
  *height = l.height;
  *bits = l.bits;
  *rowlength = static_cast<int32_t>(l.stride);
  std::vector<qb::colorref> colours;
  dibpalette(dib, &colours);
  palette->assign(colours.begin(), colours.end());
  *rows = dib->bytes.data() + l.bitsoffset;
  return 1;
}

// ---- imports

void setcorerequest(zcorerequestfn fn) { corerequest = fn; }
// The pointer is to the static buffer itself, whose text changes with the next failed import; copy
// it to keep it.
const char* lastimporterror() { return lasterror; }

int imagefilesize(const char* name, int32_t* width, int32_t* height) {
  *width = *height = 0;
  char code[7] = "      ";
  switch (imagefiletype(name)) {
    case 0: return tiffsize(name, width, height) ? 1 : 3;
    // The PNG and JPEG readers' own result is passed on, whereas the TIFF reader's yes or no is
    // turned into 1 or 3.
    case 1: return getpngsize(name, width, height, code);
    case 2: return getjpegsize(name, width, height, code);
    case 3: return 3;
    case 4:
    case 5: {
      zdibblock* dib = readdibfile(name);
      if (dib == nullptr) return 3;
      *width = dibwidth(dib);
      *height = dibheight(dib);
      freedib(dib);
      return 1;
    }
    default: return 14;
  }
}

int importimage(zdoc_tag* doc, int kind, const char* name, zcoord_tag /*corner2*/, zcoord_tag corner1, float scale,
                char* message, int size) {
  char code[7] = "      ";
  zimageitem* image = nullptr;
  // kind is not the number imagefiletype gives: TIFF, PNG and JPEG are 1, 2 and 3 here and 0, 1
  // and 2 there.
  if (kind == 1) {
    int cm = 0;
    image = readtiff(name, code, &cm);
  } else if (kind == 2 || kind == 3) {
    image = readimagefile(name);
    if (image == nullptr) std::memcpy(code, kind == 3 ? "JPGERR" : "PNGERR", 6);
  } else {
    std::memcpy(code, "PDFCNS", 6);
  }
  if (image == nullptr) {
    // Only the six code characters are copied, so the terminator of lasterror stays. The message
    // buffer is written on this path alone.
    std::memcpy(lasterror, code, 6);
    messageof(code, message, size);
    return 3;
  }
  return addtopaste(doc, image, corner1, scale, nullptr);
}

int importimagefile(const char* name, zdoc_tag* doc, zcoord_tag corner1, zcoord_tag corner2, float scale) {
  if (doc == nullptr || name == nullptr) return 3;
  char message[kMsgTextSize];
  switch (imagefiletype(name)) {
    // importimage takes the corners in the opposite order, hence corner2 before corner1; the image
    // is placed by corner1.
    case 0: return importimage(doc, 1, name, corner2, corner1, scale, message, sizeof message);
    case 1: return importimage(doc, 2, name, corner2, corner1, scale, message, sizeof message);
    case 2: return importimage(doc, 3, name, corner2, corner1, scale, message, sizeof message);
    case 3:
      if (corerequest == nullptr || corerequest(65, getcurview() != nullptr) != 1) return 15;
      return importimage(doc, 5, name, corner2, corner1, scale, message, sizeof message);
    case 4:
    case 5: {
      zdibblock* dib = readdibfile(name);
      if (dib == nullptr) return 3;
      const int r = placedib(doc, dib, corner1, scale, nullptr);
      // The image has its own copy of the pixels, so the bitmap is freed whether or not it was
      // placed.
      freedib(dib);
      return r;
    }
    default: return 14;
  }
}

// Imports through the paste section and then takes the image out again, leaving no paste entry
// behind. On success item and image are the same object, seen through two types, and it belongs to
// the caller.
int pasteimage(zdoc_tag* doc, const char* name, zitem** item, zimageitem** image, int keep) {
  *item = nullptr;
  *image = nullptr;
  const int r = importimagefile(name, doc, zcoord_tag{0, 0}, zcoord_tag{0, 0}, 1.0f);
  if (r != 1) return r;
  const int n = igetlastpasteitem_impl(doc);
  zitemtree* entry = getpastesection(doc, n);
  zitemtree* node = nullptr;
  if (entry != nullptr) unlinkitembynum(entry, 100, &node);
  clearmsg();
  if (node == nullptr || node->kind != TREE_LEAF || node->item == nullptr || node->item->type != ITEM_IMAGE) return 3;
  zitem* taken = node->item;
  // The item is detached before its node goes back to the pool, so that the node is released
  // without it.
  node->item = nullptr;
  pooltreenode(&node);
  droplastpasteentry(doc);
  zimageitem* im = asimage(taken);
  // Images that share data count their uses in the shared image, so the count must be changed
  // there and not in this one. With keep the count is set to 0; otherwise one use is taken off.
  zimageitem* counter = im->shared != nullptr ? static_cast<zimageitem*>(im->shared) : im;
  counter->usecount = keep != 0 ? 0 : counter->usecount - 1;
  if (longstrlen(im->name) == 0 && name != nullptr) setimageattrs(im, im->sourcecode, name, im->naturalw, im->naturalh);
  *item = taken;
  *image = im;
  return 1;
}

int iopendocplotimage_impl(zdocplot* record, const char* name) {
  initdocplot(record);
  zdoc_tag* doc = &record->owndoc;
  initdoc(doc);
  doc->loaded = 1;
  doc->rootsection = newnamedtreenode("S");
  initenviron(doc, doc->rootsection, &doc->workenv);
  // The record owns the document from here on, before anything is imported, so after a failed
  // import it still holds a document.
  record->ownsdoc = 1;
  record->doc = doc;
  int r;
  if (endswith(upper(name), ".ZAE")) {
    // The thumbnail goes to a file of its own that nobody else can guess
    // or have made first, and is gone again after the import.
    const char* folder = std::getenv("TMPDIR");
    std::string temp = std::string(folder != nullptr && folder[0] == '/' ? folder : "/tmp") + "/qbthumbXXXXXX.jpg";
    // The 4 is the length of ".jpg"; mkstemps expects the six X directly before that suffix.
    const int fd = mkstemps(temp.data(), 4);
    if (fd < 0) return 3;
    ::close(fd);
    // Extraction takes the system path, while the importer takes the program's own path form,
    // hence the conversion.
    r = extractarchiveentry(name, "thumbnail.jpg", temp.c_str())
            ? importimagefile(qb::fromsyspath(temp).c_str(), doc, {0, 0}, {0, 0}, 1.0f)
            : 3;
    ::unlink(temp.c_str());
  } else {
    r = importimagefile(name, doc, {0, 0}, {0, 0}, 1.0f);
  }
  if (r != 1) return r;
  // The document is new, so the import just made can only be paste entry 1. It is moved below the
  // root as section "D", and the plot environment then starts at it.
  zitemtree* entry = getpastesection(doc, 1);
  if (entry != nullptr) {
    unlinktreenode(entry);
    addsectionnode(entry, "D", 100, doc->rootsection);
  }
  clearmsg();
  initenviron(doc, entry != nullptr ? entry : doc->rootsection, &record->env);
  zsize_tag e;
  if (searchextent(&record->env, &record->selection, &e) != 0) record->extent = e;
  clearmsg();
  isetscaletofit_impl(record);
  record->picture = 1;
  return r;
}

// ---- renderings

zimageitem* renderdocbitmap(zview_tag* view, zenviron* env, const zsize_tag* extent, const ztransform_tag* transform,
                            int type, int twod, const char* filename, int32_t width, int32_t height, int detail,
                            int mirror, uint32_t background, const char* stylename) {
  zseldata selection;
  iinitseldata_impl(&selection);
  isetallselect_impl(&selection);
  // The gaps in the ranges leave classes 99 and 999 out of the rendering. The block is put at the
  // head of the selection's list and is released with it.
  if (zselblock* classes = parserangetext("0..98,100..998,1000..", SELK_CLASSES)) {
    classes->nextblock = selection.blocks;
    selection.blocks = classes;
  }
  zview_tag* previous = getcurview();
  if (view != nullptr) setcurview(view);
  // A style named for the rendering draws it; without a name the view's
  // own style stays (a caller's choice reaches the rendering through it).
  zview_tag* styled = getcurview();
  zplotstyle* const viewstyle = styled != nullptr ? styled->viewoptions.plotstyle : nullptr;
  if (styled != nullptr && stylename != nullptr && stylename[0] != '\0')
    styled->viewoptions.plotstyle = findplotstylebyname(stylename);
  // A mirror changes only the sign of the x scale; a transform from the caller is combined with it
  // instead of replacing it.
  ztransform_tag t{0, 0, mirror > 0 ? -1.0f : 1.0f, 0, 0, 1};
  if (transform != nullptr) {
    ztransform_tag out;
    iaddtrans_impl(t, *transform, &out);
    t = out;
  }
  if (type != 5 && twod != 1) setoutputfilename(filename);
  zimageitem* image = nullptr;
  zdoc_tag* doc = env != nullptr ? env->document : nullptr;
  if (doc != nullptr && doc->docmode == 2 && twod == 0) {
    // The switch is process-wide, so its old value is remembered and put back after this one
    // picture.
    const int opengl = getuseopengl();
    if (getuseopenglbitmaps() != 0 && opengl == 0) setuseopengl(1);
    image = render3dimage(doc, view, width, height, detail);
    if (getuseopengl() != opengl) setuseopengl(opengl);
  } else {
    zbitmapplot bitmap;
    if (beginbitmapplot(width, height, 7, background, &bitmap)) {
      renderplotbitmap(doc, view, env, &selection, &t, 0, extent, 0, 0, width, height, 0.0f, 7, 80, 0);
      if (msgok()) {
        image = finishbitmap(&bitmap, nullptr);
      } else {
        bitmap.filetype = 6;
        char code[6];
        std::memcpy(code, gwork->messagecode, 6);
        finishbitmap(&bitmap, nullptr);
        std::memcpy(gwork->messagecode, code, 6);
      }
    }
  }
  gwork->devicekind = 0;
  // A failed rendering is told by the missing image; the caller goes on.
  clearmsg();
  if (type != 5) setoutputfilename("");
  idelseldata_impl(&selection);
  // The style goes back to the view it was taken from while that pointer is still at hand, and
  // only then does the previous view become current again.
  if (styled != nullptr) styled->viewoptions.plotstyle = viewstyle;
  setcurview(previous);
  return image;
}

void combinergba(const uint8_t* onwhite, const uint8_t* onblack, const uint8_t* overlay, int single, int32_t width,
                 int32_t height, uint8_t* rgba) {
  const int64_t n = static_cast<int64_t>(width) * height;
  for (int64_t k = 0; k < n; ++k) {
    uint8_t* out = rgba + 4 * k;
    const uint8_t* a = onwhite + 3 * k;
    if (overlay != nullptr) {
      const uint8_t* o = overlay + 3 * k;
      // An overlay pixel of any colour but pure white covers the result and is opaque.
      if (!(o[0] == 255 && o[1] == 255 && o[2] == 255)) {
        out[0] = o[0], out[1] = o[1], out[2] = o[2], out[3] = 255;
        continue;
      }
    }
    if (single != 0 || onblack == nullptr) {
      out[0] = a[0], out[1] = a[1], out[2] = a[2], out[3] = 255;
      continue;
    }
    const uint8_t* b = onblack + 3 * k;
    int m = 255;
    // Over white and over black, an opaque pixel looks the same and a clear one differs by the
    // full range, so the difference measures transparency. The smallest of the three channels is
    // used.
    for (int c = 0; c < 3; ++c) m = std::min(m, std::abs(a[c] - b[c]));
    // Equal pixels give m 0 and alpha 255, and m 255 gives i 255 and alpha 255 - 765 / 3 = 0. In
    // between, m 128 gives i 64 and alpha 255 - 320 / 3 = 149, and a level of 200 on white becomes
    // 200 - 64 = 136.
    const int i = m * m / 255;
    const int alpha = 255 - (i + 2 * m) / 3;
    // The backgrounds renderrgba uses, (255, 255, 254) and (0, 0, 1), differ by 253 in one
    // channel. A pixel where nothing was drawn thus has m 253, i 251 and alpha 3, and has to fall
    // under this limit.
    if (alpha <= 3) {
      out[0] = out[1] = out[2] = 255;
      out[3] = static_cast<uint8_t>(std::max(alpha, 0));
      continue;
    }
    for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(std::max(0, a[c] - i));
    out[3] = static_cast<uint8_t>(alpha);
  }
}

int renderrgba(zdoc_tag* doc, zview_tag* view, int32_t width, int32_t height, int detail, int single,
               std::vector<uint8_t>* rgba) {
  rgba->clear();
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  zenviron env;
  initenviron(doc, doc->rootsection, &env);
  zsize_tag extent;
  zseldata all;
  iinitseldata_impl(&all);
  searchextent(&env, &all, &extent);
  idelseldata_impl(&all);
  // 3D documents go to the 3D renderer, designs to the plot.
  const int twod = doc->docmode == 2 ? 0 : 1;
  // Type 5 leaves the output file name alone, and the empty style name keeps the style already set
  // in the view; isavebitmap_impl relies on both when it calls here.
  zimageitem* first = renderdocbitmap(view, &env, &extent, nullptr, 5, twod, "", width, height, detail, 0,
                                      qb::rgbcolor(255, 255, 254), "");
  zimageitem* second = nullptr;
  if (first != nullptr && single == 0)
    second = renderdocbitmap(view, &env, &extent, nullptr, 5, twod, "", width, height, detail, 0,
                             qb::rgbcolor(0, 0, 1), "");
  const bool ok = first != nullptr && (single != 0 || second != nullptr);
  if (ok) {
    rgba->assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    // combinergba steps through both pictures as width * height pixels of three bytes with no
    // padding between rows, so both must have exactly the size asked for.
    combinergba(first->pixels, second != nullptr ? second->pixels : nullptr, nullptr, single, width, height,
                rgba->data());
  }
  if (first != nullptr) destroyimageitem(&first);
  if (second != nullptr) destroyimageitem(&second);
  return ok ? 1 : 0;
}

int isavebitmap_impl(zdoc_tag* doc, zview_tag* view, int type, int /*mode3d*/, const char* filename,
                     const char* comment, int printitem, int classmask, const char* stylename, int32_t width,
                     int32_t height, float margin, int side, int grain, int detail, int fit, int quality,
                     int32_t* widthout, int32_t* heightout) {
  if (doc == nullptr || doc->rootsection == nullptr) {
    setmsg("UWSCUR");
    return 0;
  }
  // Used only when no view is given. It is freed at the very end, after the previous view is
  // current again, so the current view never points at a released one.
  zview_tag fresh{};
  zdoc_tag* previousdoc = getcurdoc();
  zview_tag* previousview = getcurview();
  setcurdoc(doc);
  if (view == nullptr) {
    iinitview_impl(&fresh);
    view = &fresh;
  }
  setcurview(view);
  // Drawing changes these work fields (renderdocbitmap sets the device kind to 0), so they are
  // saved for the caller.
  const int16_t kind = gwork->devicekind;
  const float plotscale = gwork->plotscale;
  // The rendering is drawn in the plot style named for it.
  zplotstyle* const viewstyle = view->viewoptions.plotstyle;
  view->viewoptions.plotstyle = findplotstylebyname(stylename);
  int result = 0;
  zenviron env;
  initenviron(doc, doc->rootsection, &env);
  if (doc->docmode == 2) {
    // 3D documents are pictured by the 3D renderer through a view of their
    // own on the folded section: the given view's camera, or a fresh one
    // in perspective.
    zview_tag view3d{};
    iinitview_impl(&view3d);
    if (view != &fresh) {
      view3d.camera = view->camera;
      view3d.fitstate = view->fitstate;
      view3d.highgraphics = view->highgraphics;
    } else {
      resetcamera3d(&view3d.camera);
      setperspective(doc, &view3d, 1, 0.5f);
    }
    // Without a "FOLDED" section the root is pictured instead, and the message left by the search
    // is dropped as that is no error.
    zitemtree* folded = findsubsection(doc->rootsection, "FOLDED");
    clearmsg();
    initenviron(doc, folded != nullptr ? folded : doc->rootsection, &view3d.workenv);
    // With fit, the sides share the same total in the aspect of the view.
    float aw = 0.0f, ah = 0.0f;
    if (fit != 0 && iget3dviewaspect_impl(doc, &view3d, &aw, &ah) != 0 && aw > 0.005f && ah > 0.005f) {
      const int32_t total = width + height;
      // Width plus height is kept and shared out by the aspect. 600 x 400 with an aspect of 3 to 1
      // becomes 750 and 1000 - 750 = 250.
      width = std::max<int32_t>(1, static_cast<int32_t>(std::lround(total * aw / (aw + ah))));
      height = std::max<int32_t>(1, total - width);
    }
    clearmsg();
    view3d.winwidth = width;
    view3d.winheight = height;
    const int detail3d = detail + 3;
    const int opengl = getuseopengl();
    if (getuseopenglbitmaps() != 0 && opengl == 0) setuseopengl(1);
    setoutputfilename(filename);
    zimageitem* picture = nullptr;
    if (type == 7) {
      // The 3D renderer draws on its own background: one rendering gives
      // the same pixels as two.
      std::vector<uint8_t> rgba;
      if (renderrgba(doc, &view3d, width, height, detail3d, 1, &rgba) != 0)
        result = writepngrgba(width, height, 0, rgba.data(), filename, comment);
    } else {
      picture = render3dimage(doc, &view3d, width, height, detail3d);
    }
    if (getuseopengl() != opengl) setuseopengl(opengl);
    freeview(&view3d);
    if (picture != nullptr) {
      picture->encoding = static_cast<int16_t>(type == 2 || type == 7 ? 2 : 3);
      // Compressing here applies the caller's quality, before writeencoded chooses the bytes to
      // write.
      if (picture->encoding == 3) compressimage(picture, quality);
      result = writeencoded(picture, filename);
      destroyimageitem(&picture);
    }
  } else {
    zseldata own;
    iinitseldata_impl(&own);
    // Layouts are drawn as their view selects them; designs by the print
    // item's layers and the classes asked for.
    zseldata& selection = doc->docmode == 3 ? view->viewfilter : own;
    if (doc->docmode != 3) {
      if (printitem > 0) printitemlayerfilter(doc, printitem, &own);
      clearmsg();
      std::string classes = "0,100..";
      // Bit i - 1 of the mask adds class i, so a mask of 5 gives "0,100..,1,3". Bit 7 adds class
      // 12 besides class 8.
      for (int i = 1; i <= 10; ++i)
        if (classmask & (1 << (i - 1))) classes += "," + std::to_string(i);
      if (classmask & (1 << 7)) classes += ",12";
      if (zselblock* b = parserangetext(classes.c_str(), SELK_CLASSES)) {
        b->nextblock = own.blocks;
        own.blocks = b;
      }
    }
    // A quarter turn when the design's grain differs from the one asked
    // for, a mirror when the design is drawn from the other side.
    ztransform_tag t{0, 0, 1, 0, 0, 1};
    float value = 0.0f;
    // The design is turned only when it has a GRAIN of at least 1 that differs from the 1 or 2
    // asked for; a design without the variable stays as it is.
    if ((grain == 1 || grain == 2) && getrealvarbyname(doc, "GRAIN", &value) == 1 && value >= 1.0f &&
        static_cast<int>(value) != grain)
      t = ztransform_tag{0, 0, 0, -1, 1, 0};
    // The product is negative exactly when the two sides have opposite signs; a SIDE of 0 or a
    // missing one never mirrors.
    if (side != 0 && getrealvarbyname(doc, "SIDE", &value) == 1 && value * side < 0.0f) {
      // Both terms change sign so that the mirror works after the quarter turn as well: one of the
      // two is 0 in either position.
      t.m11 = -t.m11;
      t.m12 = -t.m12;
    }
    clearmsg();
    zsize_tag extent;
    searchextent(&env, &selection, &extent);
    clearmsg();
    if (fit != 0) {
      // The picture's sides follow the design as it will be drawn, turned.
      zsize_tag drawn;
      itransextent_impl(&t, &extent, &drawn);
      const float ew = drawn.xmax - drawn.xmin, eh = drawn.ymax - drawn.ymin;
      // The side with the smaller scale is kept and the other is recomputed. For 1000 x 1000,
      // margin 10 and a design of 490 x 245 the scales are 2 and 4, so the height becomes 2 * 245
      // + 20 = 510. The added 0.2 keeps a rounding error just below a whole number from losing a
      // pixel, and a side of almost no length gets 10000 so that it does not decide.
      const float sw = ew <= 0.005f ? 10000.0f : (width - 2 * margin) / ew;
      const float sh = eh <= 0.005f ? 10000.0f : (height - 2 * margin) / eh;
      if (sw < sh) height = static_cast<int32_t>(sw * eh + 2 * margin + 0.2f);
      else width = static_cast<int32_t>(sh * ew + 2 * margin + 0.2f);
    }
    setoutputfilename(filename);
    if (type == 7) {
      std::vector<uint8_t> rgba;
      if (renderrgba(doc, view, width, height, detail, 0, &rgba) != 0)
        result = writepngrgba(width, height, 0, rgba.data(), filename, comment);
    } else {
      zbitmapplot bitmap;
      if (beginbitmapplot(width, height, type, qb::rgbcolor(255, 255, 255), &bitmap)) {
        renderplotbitmap(doc, view, &env, &selection, &t, 0, &extent, 0, 0, width, height, margin, type, quality, 0);
        if (msgok()) {
          zimageitem* picture = finishbitmap(&bitmap, comment);
          if (picture != nullptr) {
            picture->encoding = static_cast<int16_t>(type == 2 ? 2 : 3);
            if (picture->encoding == 3) compressimage(picture, quality);
            result = writeencoded(picture, filename);
            destroyimageitem(&picture);
          } else {
            // No picture and no message code counts as success; with a code set it is a failure.
            result = msgok() ? 1 : 0;
          }
        } else {
          char code[6];
          // Finishing the bitmap may change the message code, so the code of the failed drawing is
          // saved and put back for the caller.
          std::memcpy(code, gwork->messagecode, 6);
          bitmap.filetype = 6;
          finishbitmap(&bitmap, nullptr);
          std::memcpy(gwork->messagecode, code, 6);
        }
      }
    }
    idelseldata_impl(&own);
  }
  view->viewoptions.plotstyle = viewstyle;
  gwork->devicekind = kind;
  gwork->plotscale = plotscale;
  setoutputfilename("");
  setcurdoc(previousdoc);
  setcurview(previousview);
  if (view == &fresh) freeview(&fresh);
  // The sizes reported are those after fitting, and they are set even when the rendering failed.
  if (widthout != nullptr) *widthout = width;
  if (heightout != nullptr) *heightout = height;
  return result;
}
