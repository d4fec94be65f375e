#include "core/ws/wsimages.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/graphics/imagecodec.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/ws/wsaccess.h"
#include "core/ws/wsrecords.h"

namespace {

constexpr int kImageQuality = 90;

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
  int word = im->vals[0] & 0xFF;
  if (im->pixelkind > 4) word |= (im->pixelkind & 0xFF) << 8;
  putbe16(out + 29, word);
  putbe16(out + 31, im->vals[1]);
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
  im->trans = ztransform_tag{getbereal(r + 1),  getbereal(r + 5),  getbereal(r + 9),
                             getbereal(r + 13), getbereal(r + 17), getbereal(r + 21)};
  im->width = static_cast<uint16_t>(getbe16(r + 25));
  im->height = static_cast<uint16_t>(getbe16(r + 27));
  const int word = static_cast<uint16_t>(getbe16(r + 29));
  im->vals[0] = static_cast<int16_t>(word & 0xFF);
  im->vals[1] = getbe16(r + 31);
  im->pixelkind = r[33];
  im->fourcorner = r[34];
  for (int k = 0; k < 4; ++k) {
    im->corners[k].x = getbereal(r + 35 + 8 * k);
    im->corners[k].y = getbereal(r + 39 + 8 * k);
  }
  im->xres = static_cast<int32_t>(getbereal(r + 67));
  *number = static_cast<uint16_t>(getbe16(r + 71));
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
  if (compressed && (im->encoding == 0 || im->source == nullptr || im->sourcelen <= 0)) {
    encodeimagedata(im, kImageQuality);
    if (!msgok()) return;
  }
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
  if (namelen > 0 && (rev == 0 || rev >= 5)) {
    zwsoutrec& r = gwsoutrec;
    r.code = 213;
    r.shape = kShapeVar;
    r.op[0].i = 1;
    r.op[1].f = im->fvals[0];
    r.op[2].f = im->fvals[1];
    char buf[kWsRecTextSize + 1];
    std::string full(static_cast<size_t>(namelen) + 1, '\0');
    int16_t got = 0;
    igettextstr_impl(im->name, full.data(), &got);
    const int n = std::clamp<int>(got, 0, 255 - 11);
    std::memcpy(buf, full.data(), static_cast<size_t>(n));
    std::memcpy(r.text, buf, static_cast<size_t>(n));
    r.textlen = static_cast<int16_t>(n);
    putwsrecord();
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
  // The palette list belongs to the image code, which has not landed.
  setmsg("NOTIMP");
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
  // Old form: 16-bit row length, then the row's bytes, for every row.
  zimageitem* im = const_cast<zimageitem*>(img.item);
  std::vector<uint8_t> row(54000);
  for (int y = 0; y < im->height && msgok(); ++y) {
    int count = 0;
    getimagerow(im, y, row.data(), &count);
    if (!msgok()) return;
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
