// The shared image store: one entry per distinct picture, its pixels and
// compressed copy shared by every image item that shows it.
#include <cstring>
#include <vector>

#include "core/fold/foldmodel.h"
#include "core/graphics/imagefiles.h"
#include "core/graphics/images.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/vocabids.h"
#include "core/model/work.h"

namespace {

zimage* storehead = nullptr;  // newest first

bool namesequal(const zlongstring* a, const zlongstring* b) {
  const int la = longstrlen(a), lb = longstrlen(b);
  if (la != lb) return false;
  if (la == 0) return true;
  std::vector<char> x(static_cast<size_t>(la)), y(static_cast<size_t>(lb));
  int16_t n = 0;
  igettextstr_impl(a, x.data(), &n);
  igettextstr_impl(b, y.data(), &n);
  return std::memcmp(x.data(), y.data(), static_cast<size_t>(la)) == 0;
}

// The fields an item and its entry share.
void shareimagepixels(const zimageitem* from, zimageitem* to) {
  to->encoding = from->encoding;
  to->decoded = from->decoded;
  to->source = from->source;
  to->sourcelen = from->sourcelen;
  to->palette = from->palette;
  to->pixelkind = from->pixelkind;
  to->naturalw = from->naturalw;
  to->naturalh = from->naturalh;
  std::memcpy(to->window, from->window, sizeof to->window);
  to->pixels = from->pixels;
  // The rows' layout goes with the buffer (an item read without its pixels
  // has none yet).
  if (from->pixels != nullptr) to->rowbytes = from->rowbytes;
  if (to->name != from->name) {
    freelongstr(&to->name);
    to->name = copylongstr(from->name);
  }
}

zimage* newentryof(const zimageitem* image, int count) {
  zimage* e = new zimage{};
  static_cast<zimageitem&>(*e) = *image;
  e->next = nullptr;
  e->shared = nullptr;
  e->name = copylongstr(image->name);
  e->usecount = count;
  e->nextentry = storehead;
  storehead = e;
  return e;
}

bool instore(const zimage* entry) {
  for (const zimage* e = storehead; e != nullptr; e = e->nextentry)
    if (e == entry) return true;
  return false;
}

bool isstoreentry(const zimageitem* image) {
  for (const zimage* e = storehead; e != nullptr; e = e->nextentry)
    if (static_cast<const zimageitem*>(e) == image) return true;
  return false;
}

void unlinkentry(zimage* entry) {
  for (zimage** p = &storehead; *p != nullptr; p = &(*p)->nextentry) {
    if (*p == entry) {
      *p = entry->nextentry;
      freelongstr(&entry->name);
      freeimageblock(entry->retired);
      delete entry;
      return;
    }
  }
}

// Keeps a dropped PNG copy with the entry until the entry goes (an older
// one is unreachable by then: every use of a copy goes through the entry).
void retirecopy(zimage* entry, uint8_t* copy) {
  if (copy == nullptr || copy == entry->retired || !ownsimageblock(copy)) return;
  freeimageblock(entry->retired);
  entry->retired = copy;
}

// A pixel buffer for an image that has none (as its header describes it);
// made says whether one was made here.
bool ensurepixels(zimageitem* image, bool* made) {
  *made = false;
  if (image->pixels != nullptr) return true;
  if (imagebits(image) <= 0) setimagebits(image);
  const int32_t rowbytes = imagerowbytes(image->width, imagebits(image));
  if (rowbytes <= 0 || image->height <= 0 || static_cast<int64_t>(rowbytes) * image->height > kImageBytesMax)
    return false;
  image->pixels = allocimageblock(static_cast<int64_t>(rowbytes) * image->height);
  if (image->pixels == nullptr) {
    notefailure(65);
    return false;
  }
  image->rowbytes = rowbytes;
  *made = true;
  return true;
}

// Old-form rows: a 16-bit big-endian length before each row as getpackedrow
// gives it; a length of 0 or less ends the rows early.
bool decodeoldrows(zimageitem* image) {
  const uint8_t* p = image->source;
  int64_t left = image->sourcelen;
  for (int32_t row = 0; row < image->height && left >= 2; ++row) {
    const int len = static_cast<int16_t>((p[0] << 8) | p[1]);
    p += 2;
    left -= 2;
    if (len <= 0) break;
    if (len > left) return false;
    int32_t used = 0;
    if (!putpackedrow(image, row, p, len, &used)) return false;
    p += len;
    left -= len;
  }
  if (image->pixelkind == 4 && imagepolarity(image) == 0) {
    // RGB rows were kept complemented by files of this form.
    const int64_t n = static_cast<int64_t>(image->rowbytes) * image->height;
    for (int64_t i = 0; i < n; ++i) image->pixels[i] = static_cast<uint8_t>(255 - image->pixels[i]);
    imagepolarity(image) = 2;
  }
  return true;
}

// A command that moves items about keeps every entry whatever its count.
bool movingitems() {
  if (gwork == nullptr) return false;
  const int verb = gwork->parsedcmd.cmdcode;
  return verb == VERB_GROUP || verb == VERB_TRANSFORM;
}

zimage* findequal(const zimageitem* image) {
  const bool compressed = image->source != nullptr && image->sourcelen > 0 && image->encoding != 0;
  const bool decoded = image->pixels != nullptr;
  zimage* match = nullptr;
  for (zimage* e = storehead; e != nullptr; e = e->nextentry) {
    if (e->height != image->height || e->width != image->width || imagebits(e) != imagebits(image) ||
        !namesequal(e->name, image->name))
      continue;
    if (compressed && e->encoding == image->encoding && e->source != nullptr && e->sourcelen == image->sourcelen) {
      // The last entry of the list (the oldest) that matches wins.
      if (std::memcmp(e->source, image->source, static_cast<size_t>(image->sourcelen)) == 0) match = e;
    } else if (!compressed && decoded && e->pixels != nullptr) {
      const int64_t bytes = static_cast<int64_t>(image->rowbytes) * image->height;
      if (e->rowbytes == image->rowbytes && std::memcmp(e->pixels, image->pixels, static_cast<size_t>(bytes)) == 0)
        match = e;
    }
  }
  return match;
}

}  // namespace

void loadimagedata(int search, int initialcount, zimageitem* image) {
  if (image == nullptr) return;
  if (search != 0 && initialcount == 0) {
    zimage* e = findequal(image);
    if (e != nullptr) {
      ++e->usecount;
      if (image->source != nullptr && image->encoding != 0) {
        if (image->source != e->source) freeimageblock(image->source);
        image->source = e->source;
        image->sourcelen = e->sourcelen;
        if (e->decoded != 0 && e->pixels != nullptr) {
          if (image->pixels != e->pixels) freeimageblock(image->pixels);
          shareimagepixels(e, image);
        } else if (image->decoded != 0 && image->pixels != nullptr) {
          // The entry has not been decoded yet: it takes the pixels the
          // image brings, so that they are the entry's to free.
          shareimagepixels(image, e);
        }
      } else if (image->pixels != e->pixels) {
        // A picture entering the store for the first time is nobody else's.
        if (image->shared == nullptr) {
          freeimageblock(image->pixels);
          if (image->palette != e->palette) freeimagepal(image->palette);
        } else {
          releaseimage(image);
        }
        shareimagepixels(e, image);
      }
      image->shared = e;
      return;
    }
  }
  image->shared = newentryof(image, initialcount);
}

void newimageentry(zimageitem* image) {
  if (image != nullptr) image->shared = newentryof(image, 0);
}

void releaseimageref(zimageitem* image) {
  if (image == nullptr) return;
  zimage* e = image->shared;
  if (e == nullptr) {
    // Not shared: the item's own data goes with it.
    releaseimage(image);
    return;
  }
  const int before = e->usecount;
  --e->usecount;
  if (movingitems() || e->kept != 0) return;
  // Holders in section trees count too: the entry goes once no holder is
  // left (the releasing item itself held no count of the tree).
  if (before <= 0 && instore(e)) {
    releaseimage(e);
    // Faces of the 3D model still show the picture through this entry: it
    // stays, or they would be left pointing at nothing.
    if (e->pixels != nullptr || e->source != nullptr) return;
    unlinkentry(e);
    image->shared = nullptr;
    image->pixels = nullptr;
    image->source = nullptr;
    image->palette = nullptr;
  }
}

void releaseimage(zimageitem* image) {
  if (image == nullptr || image->kept != 0) return;
  // When the 3D model cannot say whether it shows the picture, the pixels
  // stay (they go with the core's end).
  char saved[6];
  std::memcpy(saved, gwork->messagecode, 6);
  clearmsg();
  // The 3D model's faces name the store entry: an entry stands for itself.
  const zimage* entry = image->shared;
  if (entry == nullptr && isstoreentry(image)) entry = static_cast<const zimage*>(image);
  const bool in3d = graphicin3d(entry);
  const bool known = msgok();
  std::memcpy(gwork->messagecode, saved, 6);
  if (in3d || !known) return;
  freeimage(image);
}

void freeimage(zimageitem* image) {
  if (image == nullptr) return;
  if (image->pixelkind == 5 || image->pixelkind == 6) freeimagepal(image->palette);
  image->palette = nullptr;
  freeimageblock(image->source);
  image->source = nullptr;
  image->sourcelen = 0;
  freelongstr(&image->name);
  freeimageblock(image->pixels);
  image->pixels = nullptr;
  image->decoded = 0;
}

void destroyimageitem(zimageitem** image) {
  if (image == nullptr || *image == nullptr) return;
  zimage* e = (*image)->shared;
  removeimageentry(&e);
  freeimage(*image);
  zitem* item = *image;
  ideleteitem_impl(&item);
  *image = nullptr;
}

void decodeimagedata(zimageitem* image) {
  if (image == nullptr || (image->decoded != 0 && image->pixels != nullptr)) return;
  zimage* e = image->shared;
  if (e != nullptr && static_cast<zimageitem*>(e) != image && e->decoded != 0 && e->pixels != nullptr) {
    // Another sharer decoded the picture already.
    shareimagepixels(e, image);
    return;
  }
  if (image->source == nullptr || image->sourcelen <= 0 || image->encoding < 0 || image->encoding > 3) return;
  bool made = false;
  if (!ensurepixels(image, &made)) return;
  char code[7] = "      ";
  const int kind = image->encoding;
  const bool ok = kind == 2   ? readpngintoimage(image->source, image->sourcelen, image, code)
                  : kind == 3 ? readjpegintoimage(image->source, image->sourcelen, image, code)
                              : decodeoldrows(image);
  if (!ok) {
    if (made) {
      freeimageblock(image->pixels);
      image->pixels = nullptr;
    }
    return;
  }
  image->decoded = 1;
  if (kind != 3) {
    // The PNG copy (or the old rows) is made again when needed, a PNG
    // picture as PNG. Other items of the entry may still point at it: it
    // stays with the entry.
    uint8_t* copy = image->source;
    if (kind != 2) image->encoding = 0;
    image->source = nullptr;
    image->sourcelen = 0;
    // Without an entry nothing tells who else holds it: it goes with the
    // core's end.
    if (e != nullptr) retirecopy(e, copy);
  }
  if (e != nullptr && static_cast<zimageitem*>(e) != image) shareimagepixels(image, e);
}

bool compressimage(zimageitem* image, int quality) {
  if (image == nullptr) return false;
  zimage* e = image->shared;
  if (e != nullptr && static_cast<zimageitem*>(e) != image) {
    // The entry holds the copy every sharer uses; what the item points at
    // may be a copy dropped since.
    if (e->encoding != 0 && e->source != nullptr && e->sourcelen > 0) {
      image->encoding = e->encoding;
      image->source = e->source;
      image->sourcelen = e->sourcelen;
    } else if (image->encoding == 2) {
      image->source = nullptr;
      image->sourcelen = 0;
    }
  }
  if (image->encoding >= 2 && image->source != nullptr && image->sourcelen > 0) return true;
  int kind = image->encoding >= 2 ? image->encoding : 0;
  if (kind == 0) kind = image->pixelkind == 3 || image->pixelkind == 4 ? 3 : 2;
  decodeimagedata(image);
  std::vector<uint8_t> bytes;
  char code[7] = "      ";
  bool ok = kind == 3 ? writejpegimage(image, quality, &bytes, code) : writepngimage(image, &bytes, code);
  uint8_t* block = nullptr;
  if (ok) {
    block = allocimageblock(static_cast<int64_t>(bytes.size()));
    if (block == nullptr) {
      notefailure(65);
      std::memcpy(code, kind == 3 ? "JPGERR" : "PNGERR", 6);
      ok = false;
    }
  }
  if (!ok) {
    // No copy is kept of what the writer produced.
    image->source = nullptr;
    image->sourcelen = 0;
    if (msgok()) setmsg(code);
    return false;
  }
  std::memcpy(block, bytes.data(), bytes.size());
  image->encoding = static_cast<int16_t>(kind);
  image->source = block;
  image->sourcelen = static_cast<int32_t>(bytes.size());
  image->decoded = 1;
  if (e != nullptr && static_cast<zimageitem*>(e) != image) {
    e->encoding = image->encoding;
    e->source = block;
    e->sourcelen = image->sourcelen;
    e->decoded = 1;
  }
  return true;
}

bool compressimagedefault(zimageitem* image) {
  return compressimage(image, coresettings != nullptr ? coresettings->jpegquality : 80);
}

void removeimageentry(zimage** entry) {
  if (entry == nullptr || *entry == nullptr) return;
  if (instore(*entry)) unlinkentry(*entry);
  *entry = nullptr;
}

void dropimage(zimageitem* image) {
  if (image == nullptr) return;
  const int16_t kept = image->kept;
  image->kept = 0;
  releaseimage(image);
  image->kept = kept;
}

void setupimageitem(zimageitem* image, int sourcecode, float naturalw, float naturalh, int search) {
  setimageinch(image);
  image->decoded = 1;
  setimageattrs(image, sourcecode, nullptr, naturalw, naturalh);
  loadimagedata(search, 0, image);
}

bool imagesalike(zimageitem* a, zimageitem* b) {
  decodeimagedata(a);
  decodeimagedata(b);
  if (a->pixels == nullptr || b->pixels == nullptr) return false;
  if (a->width != b->width || a->height != b->height || a->rowbytes != b->rowbytes) return false;
  if (a->rowbytes < 3 * a->width) return false;
  int64_t equal = 0, differ = 0;
  const int32_t n = 3 * a->width;
  for (int32_t r = 0; r < a->height; ++r) {
    const uint8_t* x = a->pixels + static_cast<int64_t>(r) * a->rowbytes;
    const uint8_t* y = b->pixels + static_cast<int64_t>(r) * b->rowbytes;
    for (int32_t i = 0; i < n; ++i) (x[i] == y[i] ? equal : differ) += 1;
  }
  return differ * 100 < equal;
}

void adjustimageuse(int delta) {
  for (zimage** p = &storehead; *p != nullptr;) {
    zimage* e = *p;
    e->usecount += delta;
    if (delta < 0 && e->usecount <= 0 && e->kept == 0) {
      releaseimage(e);
      if (e->pixels == nullptr && e->source == nullptr) {
        *p = e->nextentry;
        freelongstr(&e->name);
        freeimageblock(e->retired);
        delete e;
        continue;
      }
    }
    p = &e->nextentry;
  }
}

void dropimagepixels(zimageitem* image) {
  if (image == nullptr || image->pixels == nullptr || image->decoded == 0) return;
  zimage* e = image->shared;
  // Only a picture that a JPEG copy brings back, on an entry no other item
  // uses, gives its pixels up.
  if (e == nullptr || static_cast<zimageitem*>(e) == image || e->usecount > 1 || e->kept != 0) return;
  if (e->encoding != 3 || e->source == nullptr || e->sourcelen <= 0 || e->pixels != image->pixels) return;
  char saved[6];
  std::memcpy(saved, gwork->messagecode, 6);
  clearmsg();
  const bool in3d = graphicin3d(e);
  const bool known = msgok();
  std::memcpy(gwork->messagecode, saved, 6);
  if (in3d || !known) return;
  freeimageblock(e->pixels);
  for (zimageitem* im : {static_cast<zimageitem*>(e), image}) {
    im->pixels = nullptr;
    im->decoded = 0;
    im->encoding = 3;
    im->source = e->source;
    im->sourcelen = e->sourcelen;
  }
}

int imagestorecount() {
  int n = 0;
  for (const zimage* e = storehead; e != nullptr; e = e->nextentry) ++n;
  return n;
}

void freeimagestore() {
  while (storehead != nullptr) {
    zimage* e = storehead;
    storehead = e->nextentry;
    freeimage(e);
    freeimageblock(e->retired);
    delete e;
  }
  // What items outside the store still held goes with the core.
  freeimageblocks();
}
