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

void unlinkentry(zimage* entry) {
  for (zimage** p = &storehead; *p != nullptr; p = &(*p)->nextentry) {
    if (*p == entry) {
      *p = entry->nextentry;
      freelongstr(&entry->name);
      delete entry;
      return;
    }
  }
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
  const bool in3d = graphicin3d(static_cast<const zimage*>(image->shared));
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
  if (e != nullptr && instore(e)) unlinkentry(e);
  freeimage(*image);
  zitem* item = *image;
  ideleteitem_impl(&item);
  *image = nullptr;
}

void decodeimagedata(zimageitem* image) {
  if (image == nullptr || image->decoded != 0 || image->source == nullptr || image->sourcelen <= 0) return;
  if (image->encoding != 2 && image->encoding != 3) return;
  zimage* e = image->shared;
  if (e != nullptr && e->decoded != 0 && e->pixels != nullptr) {
    shareimagepixels(e, image);
    if (image->encoding == 2) image->source = nullptr, image->sourcelen = 0, image->encoding = 0;
    return;
  }
  char code[7] = "      ";
  const bool ok = image->encoding == 2 ? readpngintoimage(image->source, image->sourcelen, image, code)
                                       : readjpegintoimage(image->source, image->sourcelen, image, code);
  if (!ok) return;
  image->decoded = 1;
  if (image->encoding == 2) {
    // The PNG copy is made again when needed; its bytes stay with whoever
    // else still points at them.
    image->encoding = 0;
    image->source = nullptr;
    image->sourcelen = 0;
  }
  if (e != nullptr) shareimagepixels(image, e);
}

void compressimage(zimageitem* image, int quality) {
  if (image == nullptr) return;
  zimage* e = image->shared;
  if (image->encoding == 0 && e != nullptr && e->encoding != 0 && e->source != nullptr) {
    image->encoding = e->encoding;
    image->source = e->source;
    image->sourcelen = e->sourcelen;
  }
  if (image->encoding != 0 && image->source != nullptr && image->sourcelen > 0) return;
  int kind = image->encoding;
  if (kind == 0) kind = image->pixelkind == 3 || image->pixelkind == 4 ? 3 : 2;
  decodeimagedata(image);
  std::vector<uint8_t> bytes;
  char code[7] = "      ";
  const bool ok = kind == 3 ? writejpegimage(image, quality, &bytes, code) : writepngimage(image, &bytes, code);
  if (!ok || bytes.empty()) return;
  uint8_t* block = allocimageblock(static_cast<int64_t>(bytes.size()));
  if (block == nullptr) return;
  std::memcpy(block, bytes.data(), bytes.size());
  image->encoding = static_cast<int16_t>(kind);
  image->source = block;
  image->sourcelen = static_cast<int32_t>(bytes.size());
  image->decoded = 1;
  if (e != nullptr) {
    e->encoding = image->encoding;
    e->source = block;
    e->sourcelen = image->sourcelen;
    e->decoded = 1;
  }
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
    delete e;
  }
  // What items outside the store still held goes with the core.
  freeimageblocks();
}
