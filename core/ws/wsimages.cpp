#include "core/ws/wsimages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/graphics/images.h"
#include "core/lang/blockstore.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/model/work.h"
#include "core/ws/wsaccess.h"
#include "core/ws/wsrecords.h"

namespace {

const void* imagekey(const zimageitem* image) {
  if (image->shared) return image->shared;
  if (image->source) return image->source;
  return image;
}

}  // namespace

void packimageheader(const zimageitem* im, int number, int code, uint8_t* out) {
  std::memset(out, 0, 78);
  out[0] = static_cast<uint8_t>(code);
  const float t[6] = {im->trans.tx, im->trans.ty, im->trans.m11, im->trans.m12, im->trans.m21, im->trans.m22};
  for (int k = 0; k < 6; ++k) putbereal(out + 1 + 4 * k, t[k]);
  putbe16(out + 25, im->width);
  putbe16(out + 27, im->height);
  int word = im->bits & 0xFF;
  if (im->pixelkind > 4) word |= (im->pixelkind & 0xFF) << 8;
  putbe16(out + 29, word);
  putbe16(out + 31, im->polarity);
  out[33] = static_cast<uint8_t>(im->pixelkind);
  out[34] = static_cast<uint8_t>(im->fourcorner != 0);
  for (int k = 0; k < 4; ++k) {
    putbereal(out + 35 + 8 * k, im->corners[k].x);
    putbereal(out + 39 + 8 * k, im->corners[k].y);
  }
  putbereal(out + 67, static_cast<float>(im->xres));
  putbe16(out + 71, number);
  if (code == 218) {
    out[73] = static_cast<uint8_t>(im->encoding);
    putbe32(out + 74, im->sourcelen);
  }
}

void unpackimageheader(const uint8_t* r, int len, zimageitem* im, int* number) {
  *number = 0;
  if (len < 35) return;
  im->trans = ztransform_tag{getbereal(r + 1),  getbereal(r + 5),  getbereal(r + 9),
                             getbereal(r + 13), getbereal(r + 17), getbereal(r + 21)};
  im->width = static_cast<uint16_t>(getbe16(r + 25));
  im->height = static_cast<uint16_t>(getbe16(r + 27));
  const int word = static_cast<uint16_t>(getbe16(r + 29));
  im->bits = static_cast<int16_t>(word & 0xFF);
  im->polarity = getbe16(r + 31);
  im->pixelkind = (word >> 8) != 0 ? static_cast<int16_t>(word >> 8) : r[33];
  im->fourcorner = r[34];
  if (im->fourcorner != 0) {
    const int reals = len >= 71 ? 4 : std::max(0, (len - 35) / 8);
    for (int k = 0; k < reals; ++k) {
      im->corners[k].x = getbereal(r + 35 + 8 * k);
      im->corners[k].y = getbereal(r + 39 + 8 * k);
    }
  }
  // The resolution is stored once (the ninth real); both directions take it.
  if (len >= 71) im->xres = im->yres = static_cast<int32_t>(getbereal(r + 67));
  if (len >= 73) *number = static_cast<uint16_t>(getbe16(r + 71));
  if (len >= 78) {
    im->encoding = r[73];
    im->sourcelen = getbe32(r + 74);
  }
}

void putimageitem(zimageitem* im, zwsstate* /*st*/) {
  zwswritestate& w = gwswrite;
  if (!msgok()) return;
  const int rev = w.targetrev;
  const bool compressed = rev == 0 || rev >= 3;
  // Even an image that has a copy asks the store: the copy it points at may
  // have been dropped for its entry's decoded pixels.
  if (compressed && !compressimagedefault(im)) return;
  const void* key = imagekey(im);
  int number = 0;
  for (size_t k = 0; k < w.images.size(); ++k) {
    if (w.images[k].key == key) number = static_cast<int>(k) + 1;
  }
  if (number == 0) {
    zwswritestate::zwsimage entry;
    entry.key = key;
    if (im->source && im->sourcelen > 0) entry.data.assign(im->source, im->source + im->sourcelen);
    entry.item = im;
    w.images.push_back(std::move(entry));
    number = static_cast<int>(w.images.size());
  }
  const int namelen = longstrlen(im->name);
  if ((namelen > 0 || im->extflag != 0) && (rev == 0 || rev >= 5)) {
    zwsoutrec& r = gwsoutrec;
    r.code = 213;
    r.shape = kShapeVar;
    // Only the low byte of the external-image flag is stored.
    r.op[0].i = im->extflag & 0xFF;
    r.op[1].f = im->extreals[0];
    r.op[2].f = im->extreals[1];
    char buf[kWsRecTextSize + 1];
    std::string full(static_cast<size_t>(namelen) + 1, '\0');
    int16_t got = 0;
    if (namelen > 0) igettextstr_impl(im->name, full.data(), &got);
    const int n = std::clamp<int>(got, 0, 255 - 11);
    std::memcpy(buf, full.data(), static_cast<size_t>(n));
    std::memcpy(r.text, buf, static_cast<size_t>(n));
    r.textlen = static_cast<int16_t>(n);
    putwsrecord();
    // The 3D reference goes only where it says more than the two reals do.
    const float e0 = im->extreals[0], e1 = im->extreals[1];
    const float e2 = im->ext3d[0], e3 = im->ext3d[1], e4 = im->ext3d[2], e5 = im->ext3d[3];
    if (msgok() && (std::fabs(e2) > 0.005f || std::fabs(e4) > 0.005f || std::fabs(e3 - e0) > 0.005f ||
                    std::fabs(e5 - e1) > 0.005f)) {
      r.code = 212;
      r.shape = kShapeReal4;
      r.op[0].f = e2;
      r.op[1].f = e4;
      r.op[2].f = e3;
      r.op[3].f = e5;
      r.textlen = 0;
      putwsrecord();
    }
  }
  const int code = compressed && im->encoding != 0 ? 218 : 247;
  uint8_t hdr[78];
  packimageheader(im, number, code, hdr);
  zwsoutrec& r = gwsoutrec;
  r.code = static_cast<uint8_t>(code);
  r.shape = code == 218 ? kShapeImage218 : kShapeImage247;
  std::memcpy(r.text, hdr + 1, 77);
  r.textlen = 0;
  putwsrecord();
}

void putimagepalette(const zimageitem* image) {
  if (image->pixelkind != 5 && image->pixelkind != 6) return;
  const zimagepal* pal = image->palette;
  const int count = pal != nullptr ? pal->count : 0;
  std::vector<uint8_t> bytes(2 + 6 * static_cast<size_t>(count));
  putbe16(bytes.data(), count);
  for (int k = 0; k < 3 * count; ++k) putbe16(bytes.data() + 2 + 2 * k, pal->entries[k]);
  putwsbytes(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void putimagedata(zwsstate* /*st*/, zwsstate* /*writer*/, int number) {
  zwswritestate& w = gwswrite;
  if (!msgok() || number < 1 || number > static_cast<int>(w.images.size())) return;
  zwswritestate::zwsimage& img = w.images[static_cast<size_t>(number - 1)];
  const int rev = w.targetrev;
  if (rev == 0 || rev >= 3) {
    const uint8_t unset[4] = {0, 0, 0, 0};
    wswriterecord(unset, 4);
    if (number == 1) setwstocentry(w.embed, kWsKeyImages, 0);
    putwsbytes(img.data.data(), static_cast<int32_t>(img.data.size()));
    return;
  }
  // Old form: 16-bit row length, then the row packed, for every row.
  zimageitem* im = const_cast<zimageitem*>(img.item);
  decodeimagedata(im);
  if (im->pixels == nullptr || im->rowbytes <= 0) {
    setmsg("UIFWRT");
    return;
  }
  std::vector<uint8_t> row(static_cast<size_t>(packedrowbound(im)));
  // The form's row length word holds at most 32767. A row's packed length
  // is known only once it is packed, so where a row could pack longer every
  // row is measured before anything is written.
  if (row.size() > 32767) {
    for (int y = 0; y < im->height; ++y) {
      if (getpackedrow(im, y, row.data()) > 32767) {
        setmsg("UIFWRT");
        return;
      }
    }
  }
  for (int y = 0; y < im->height && msgok(); ++y) {
    const int count = getpackedrow(im, y, row.data());
    uint8_t len[2];
    putbe16(len, count);
    // The length word is one allocation so that the key can start at it.
    wswriterecord(len, 2);
    if (number == 1 && y == 0) {
      // The key starts at the length word of the first row.
      setwstocentry(w.embed, kWsKeyImages, 0);
    }
    putwsbytes(row.data(), count);
  }
  putimagepalette(im);
}

void putimagearea(zwsstate* writer, zwsstate* st) {
  zwswritestate& w = gwswrite;
  if (!msgok()) return;
  if (w.images.empty()) {
    setwsemptyarea(kWsKeyImages);
    return;
  }
  for (size_t k = 0; k < w.images.size() && msgok(); ++k) putimagedata(st, writer, static_cast<int>(k) + 1);
  setwstocentry(w.embed, kWsKeyImages, 1);
}

// ---- reading

namespace {

// Image bytes read from workspace files. The items point into this store
// (they do not own their data until the image store takes it over), so it
// lives until core shutdown; equal data is kept once.
struct zwsimagebytes {
  std::vector<std::unique_ptr<uint8_t[]>> blocks;
  std::unordered_multimap<size_t, std::pair<const uint8_t*, int32_t>> byhash;
};
zwsimagebytes gimagebytes;

uint8_t* keepimagebytes(const uint8_t* data, int32_t len) {
  if (len <= 0) return nullptr;
  const size_t h = std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(data), static_cast<size_t>(len)));
  auto range = gimagebytes.byhash.equal_range(h);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second.second == len && std::memcmp(it->second.first, data, static_cast<size_t>(len)) == 0)
      return const_cast<uint8_t*>(it->second.first);
  }
  std::unique_ptr<uint8_t[]> copy(new uint8_t[static_cast<size_t>(len)]);
  std::memcpy(copy.get(), data, static_cast<size_t>(len));
  uint8_t* p = copy.get();
  gimagebytes.blocks.push_back(std::move(copy));
  gimagebytes.byhash.emplace(h, std::make_pair(p, len));
  return p;
}

// What the reader keeps of each image read from the current file.
struct zwsreadimage {
  zimageitem header;        // header values and the data (source, sourcelen)
  std::string name;         // external file name
};
std::vector<zwsreadimage> greadimages;
int32_t gimagedatapos = 0;  // next image's data in the image area (level 1003 on)

// Copies count bytes at a file position (across blocks) into out; false
// when a block cannot be read.
bool readfilebytes(uint8_t fc, int32_t pos, uint8_t* out, int32_t count) {
  while (count > 0) {
    const int32_t block = pos / 1024;
    const int off = pos % 1024;
    const int16_t page = block >= 1 ? getblock(fc, block) : 0;
    if (page == 0) {
      if (msgok()) setmsg("UIFEOF");
      return false;
    }
    const int32_t n = std::min<int32_t>(count, 1024 - off);
    std::memcpy(out, pagedata(page) + off, static_cast<size_t>(n));
    out += n;
    pos += n;
    count -= n;
  }
  return true;
}

// Where the image's data starts and where it must end: the image area from
// format level 1003, else the bytes following the header record.
bool datarange(const zwsstate* st, int32_t* pos, int32_t* end) {
  if (st->formatlevel >= 1003) {
    if (gimagedatapos == 0) gimagedatapos = st->images.start;
    *pos = gimagedatapos;
    *end = st->images.end;
  } else {
    *pos = gwscursor.position;
    *end = st->records.end;
  }
  return *pos > 0 && *pos <= *end;
}

// Reads the stored data of an image at pos into bytes (compressed data after
// its 4 unset bytes, or the length-prefixed rows); returns the position after
// it, 0 with "UIFWSP" when the data leaves its area.
int32_t readstoreddata(const zwsstate* st, const zimageitem* im, int32_t pos, int32_t end,
                       std::vector<uint8_t>* bytes) {
  bytes->clear();
  if (im->encoding >= 2) {
    if (im->sourcelen < 0 || pos + 4 > end || im->sourcelen > end - pos - 4) {
      setmsg("UIFWSP");
      return 0;
    }
    bytes->resize(static_cast<size_t>(im->sourcelen));
    if (!readfilebytes(st->filecode, pos + 4, bytes->data(), im->sourcelen)) return 0;
    return pos + 4 + im->sourcelen;
  }
  for (int y = 0; y < im->height; ++y) {
    uint8_t word[2];
    if (pos + 2 > end) {
      setmsg("UIFWSP");
      return 0;
    }
    if (!readfilebytes(st->filecode, pos, word, 2)) return 0;
    const int len = wsget16(word);
    if (len <= 0) {
      // A row length of 0 or less ends the rows early; the word is kept so
      // that the rows read back the same.
      bytes->insert(bytes->end(), word, word + 2);
      pos += 2;
      break;
    }
    if (len > end - pos - 2) {
      setmsg("UIFWSP");
      return 0;
    }
    const size_t at = bytes->size();
    bytes->resize(at + 2 + static_cast<size_t>(len));
    std::memcpy(bytes->data() + at, word, 2);
    if (!readfilebytes(st->filecode, pos + 2, bytes->data() + at + 2, len)) return 0;
    pos += 2 + len;
    if (gwork->stopflag != 0) {
      setmsg("ZZSTOP");
      return 0;
    }
  }
  return pos;
}

// The read cursor after data that followed the header record (old files).
void passinline(const zwsstate* st, int32_t after) {
  if (st->formatlevel < 1003) setwscursor(st->filecode, after);
  else gimagedatapos = after;
}

}  // namespace

void resetwsimageread() {
  greadimages.clear();
  gimagedatapos = 0;
}

int wsimagesread() { return static_cast<int>(greadimages.size()); }

void readimagepalette(zwsstate* st, zimageitem* image) {
  // Compressed pictures carry their palette in their own bytes.
  if ((image->pixelkind != 5 && image->pixelkind != 6) || image->encoding >= 2 || !msgok()) return;
  int32_t pos = 0, end = 0;
  if (!datarange(st, &pos, &end)) {
    setmsg("UIFWSP");
    return;
  }
  int count = image->pixelkind == 5 ? 16 : 256;
  if (st->formatlevel >= 1005) {
    uint8_t word[2];
    if (pos + 2 > end) {
      setmsg("UIFWSP");
      return;
    }
    if (!readfilebytes(st->filecode, pos, word, 2)) return;
    count = static_cast<uint16_t>(getbe16(word));
    pos += 2;
    if (count == 0) {
      // The writer gives a count of 0 for a picture without a palette.
      passinline(st, pos);
      return;
    }
  }
  if (count < 1 || count > 256 || 6 * count > end - pos) {
    setmsg("UIFWSP");
    return;
  }
  std::vector<uint8_t> bytes(6 * static_cast<size_t>(count));
  if (!readfilebytes(st->filecode, pos, bytes.data(), 6 * count)) return;
  zimagepal* pal = inewimagepal_impl(count);
  for (int k = 0; k < 3 * count; ++k) pal->entries[k] = static_cast<uint16_t>(getbe16(bytes.data() + 2 * k));
  image->palette = pal;
  passinline(st, pos + 6 * count);
}

void readimagerows(zwsstate* st, zimageitem* image) {
  if (!msgok()) return;
  int32_t pos = 0, end = 0;
  if (!datarange(st, &pos, &end)) {
    setmsg("UIFWSP");
    return;
  }
  std::vector<uint8_t> bytes;
  const int32_t after = readstoreddata(st, image, pos, end, &bytes);
  if (after == 0) return;
  image->source = keepimagebytes(bytes.data(), static_cast<int32_t>(bytes.size()));
  image->sourcelen = static_cast<int32_t>(bytes.size());
  passinline(st, after);
}

const zimageitem* findsharedimage(zwsstate* st, const zimageitem* header, const char* name) {
  const int number = header->filenumber;
  if (number >= 1 && number <= static_cast<int>(greadimages.size()))
    return &greadimages[static_cast<size_t>(number - 1)].header;
  const char* want = name != nullptr ? name : "";
  std::vector<const zwsreadimage*> cands;
  for (const zwsreadimage& r : greadimages) {
    const zimageitem& c = r.header;
    if (c.width == header->width && c.height == header->height && c.bits == header->bits &&
        c.polarity == header->polarity && c.encoding == header->encoding && r.name == want &&
        (header->encoding < 2 || c.sourcelen == header->sourcelen))
      cands.push_back(&r);
  }
  if (cands.empty()) return nullptr;
  int32_t pos = 0, end = 0;
  if (!datarange(st, &pos, &end)) return nullptr;
  std::vector<uint8_t> bytes;
  const int32_t after = readstoreddata(st, header, pos, end, &bytes);
  if (after == 0) return nullptr;  // the message code stands: the data is damaged
  for (const zwsreadimage* r : cands) {
    if (r->header.sourcelen == static_cast<int32_t>(bytes.size()) &&
        (bytes.empty() || std::memcmp(r->header.source, bytes.data(), bytes.size()) == 0)) {
      passinline(st, after);
      return &r->header;
    }
  }
  return nullptr;
}

zimageitem* readwsimage(zwsstate* st, const uint8_t* rec, int len, uint8_t extflag, const float extreals[2],
                        const char* extname) {
  zitem* item = nullptr;
  allocitem(&item, ITEM_IMAGE);
  zimageitem* im = asimage(item);
  im->trans = ztransform_tag{0, 0, 1, 0, 0, 1};
  int number = 0;
  unpackimageheader(rec, len, im, &number);
  if (im->fourcorner == 0 && std::fabs(im->trans.m11) < 0.005f && std::fabs(im->trans.m12) < 0.005f &&
      std::fabs(im->trans.m21) < 0.005f && std::fabs(im->trans.m22) < 0.005f) {
    im->trans.m11 = im->trans.m22 = 1.0f;
    im->trans.m12 = im->trans.m21 = 0.0f;
  }
  im->extflag = extflag;
  im->extreals[0] = extreals[0];
  im->extreals[1] = extreals[1];
  const size_t namelen = std::strlen(extname);
  // The header's number is only a key for sharing within this file.
  im->filenumber = number;
  const zimageitem* shared = msgok() ? findsharedimage(st, im, extname) : nullptr;
  im->filenumber = 0;
  if (!msgok()) {
    ideleteitem_impl(&item);
    return nullptr;
  }
  if (namelen > 0) makelongstr(extname, static_cast<int>(namelen), &im->name);
  if (shared != nullptr) {
    // The same picture: the same store entry, data and palette.
    im->source = shared->source;
    im->sourcelen = shared->sourcelen;
    im->palette = shared->palette;
    im->shared = shared->shared;
  } else {
    // The palette follows the rows, where the writer puts it.
    readimagerows(st, im);
    readimagepalette(st, im);
    if (!msgok()) {
      if (im->palette != nullptr) freeimagepal(im->palette);
      ideleteitem_impl(&item);
      return nullptr;
    }
    // Its pixels are the store's to decode and share from now on.
    newimageentry(im);
    zwsreadimage r;
    r.header = *im;
    r.header.name = nullptr;
    r.name.assign(extname, namelen);
    greadimages.push_back(std::move(r));
  }
  return im;
}
