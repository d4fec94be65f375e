#include "mfg/blanking/blkframe.h"

#include "mfg/blanking/blkvars.h"

int blkframetype(zdoc_tag* doc) { return blkframetypevalue(doc); }

namespace {

float custom(zdoc_tag* doc, bool use, const char* path, float standard) {
  if (use && blkexists(doc, path)) return blkgetreal(doc, path, standard);
  return standard;
}

}  // namespace

float blkfrontthick(zdoc_tag* doc) {
  return custom(doc, blkframetype(doc) != 0, "BLK.FRAME.CTHKF", blkFrameThkh(doc));
}
float blkrearthick(zdoc_tag* doc) {
  return custom(doc, blkframetype(doc) != 0, "BLK.FRAME.CTHKR", blkFrameThkh(doc));
}
float blksidethick(zdoc_tag* doc) {
  return custom(doc, blkframetype(doc) != 0, "BLK.FRAME.CTHKS", blkFrameThkv(doc));
}
float blkfrontheight(zdoc_tag* doc) {
  return custom(doc, blkframetype(doc) == 1, "BLK.FRAME.FPCUSH", blkFrameFphgt(doc));
}
float blkfrontwidth(zdoc_tag* doc) {
  return custom(doc, blkframetype(doc) == 1, "BLK.FRAME.FPCUSW", blkFrameFpmaxw(doc));
}

int blkframeoffset(zdoc_tag* doc, float sheetref, float layoutbottom, float* out) {
  if (doc == nullptr) return 0;
  const float base = blkFrameOfftyp(doc) == 3 ? layoutbottom : sheetref;
  const float v = base + blkFrameOffset(doc) - blkFrameBoto(doc);
  if (out != nullptr) *out = v;
  return 1;
}

int blkframebottom(zdoc_tag* doc, float sheetref, float layoutbottom) {
  float offset = 0.0f;
  if (blkframeoffset(doc, sheetref, layoutbottom, &offset) == 0) return 0;
  return blksetFrameBottom(doc, layoutbottom - (blkFrameZmin(doc) + offset)) ? 1 : 0;
}

int blkframesizeformachine(zdoc_tag* doc, float sheetref, float layoutbottom, float* maxwidth, float* maxheight) {
  float scratch = 0.0f;
  if (maxwidth == nullptr) maxwidth = &scratch;
  if (maxheight == nullptr) maxheight = &scratch;
  *maxwidth = 0.0f;
  *maxheight = 0.0f;
  if (doc == nullptr) return 0;
  blkframebottom(doc, sheetref, layoutbottom);
  *maxwidth = blkfrontwidth(doc) - 2.0f * blksidethick(doc);
  float c = 0.0f;
  if (blkframeoffset(doc, sheetref, layoutbottom, &c) == 0) c = 0.0f;
  const float zmax = blkFrameZmax(doc);
  float h = zmax + c;
  const float front = blkfrontheight(doc);
  if (zmax > front) h = front + c - blkrearthick(doc);
  *maxheight = h - (layoutbottom - blkFrameBottom(doc));
  return 1;
}

int blkframefitcheck(float width, float height, float maxwidth, float maxheight) {
  if (width > maxwidth + 0.005f) return 1;
  if (height > maxheight + 0.005f) return 2;
  return 0;
}

int blkuppermaxsize(zdoc_tag* doc, float* height, float* width) {
  if (doc == nullptr) return 0;
  if (width != nullptr) *width = blkUedgeMaxwid(doc);
  if (height != nullptr) *height = blkUedgeMaxhgt(doc);
  return 1;
}

int blkupperboardsize(zdoc_tag* doc, float xmin, float xmax, float ymin, float ymax) {
  if (doc == nullptr) return 0;
  const float w = xmax - xmin;
  const float h = ymax - ymin;
  const int method = blkUedgeSugg(doc);
  if (method == 1) {
    blksetUedgeSugwid(doc, blkUedgeMaxwid(doc));
    blksetUedgeSughgt(doc, blkUedgeMaxhgt(doc));
  }
  if (method == 1 || method == 2) {
    const float margin = (blkUedgeSugwid(doc) - w) * 0.5f;
    blksetUedgeLeft(doc, margin);
    blksetUedgeRight(doc, margin);
    blksetUedgeTop(doc, blkUedgeSughgt(doc) - h - blkUedgeBot(doc));
    return 1;
  }
  blksetUedgeSugwid(doc, w + blkUedgeLeft(doc) + blkUedgeRight(doc));
  blksetUedgeSughgt(doc, h + blkUedgeTop(doc) + blkUedgeBot(doc));
  return 1;
}

bool blkframeuseskit(zdoc_tag* doc) {
  if (blkframetype(doc) != 1) return false;
  char text[kBlkTextSize];
  blkFrameFkp(doc, text);
  if (text[0] != '\0') return true;
  blkgettext(doc, "BLK.FRAME.SKCOR$", text);
  if (text[0] != '\0') return true;
  blkgettext(doc, "BLK.FRAME.SKCEN$", text);
  if (text[0] == '\0') return false;
  blkFrameQlkit(doc, text);
  return text[0] != '\0';
}
