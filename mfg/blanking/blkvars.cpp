/*
 * Reads and writes blanking settings through the document's variable store and formats section
 * names for blanking parts. Typed readers funnel into blkgetreal, blkgetint or blkgettext, each of
 * which turns a failed lookup into a fallback or an empty text. Writers go through blksetreal or
 * blksettext, which create the variable path only after a first write fails. The per-setting
 * functions are generated from the tables in the header, so a new row there yields both
 * declaration and definition. The naming functions touch no document and only fill the caller's
 * buffer.
 */
#include "mfg/blanking/blkvars.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/lang/varstore.h"
#include "iface/docvars.h"

namespace {

bool readreal(zdoc_tag* doc, const char* path, float* value) {
  if (doc == nullptr || path == nullptr) return false;
  return igetirealvar(doc, path, value) != 0;
}

}  // namespace

float blkgetreal(zdoc_tag* doc, const char* path, float fallback) {
  float v = 0.0f;
  return readreal(doc, path, &v) ? v : fallback;
}

int blkgetint(zdoc_tag* doc, const char* path, int fallback) {
  float v = 0.0f;
  if (!readreal(doc, path, &v)) return fallback;
  // The sum is made in double because float cannot hold the half for large values: 8388609 + 0.5
  // would become 8388610. A stored 2.5 gives 3, and 2.4 gives 2.
  const double r = static_cast<double>(v) + 0.5;
  // A value beyond the integers (or not a number) cannot be a setting.
  if (!(std::fabs(r) < 2147483647.0)) return fallback;
  return static_cast<int>(r);
}

bool blkgettext(zdoc_tag* doc, const char* path, char* buffer) {
  if (buffer == nullptr) return false;
  // Emptied before any lookup, so every later failure leaves a terminated empty text.
  buffer[0] = '\0';
  if (doc == nullptr || path == nullptr) return false;
  char text[kVarTextSize + 1];
  if (igetitextvar(doc, path, text) == 0) return false;
  // The settings' buffers are smaller than the variable store's texts.
  const size_t n = std::min(std::strlen(text), static_cast<size_t>(kBlkTextSize - 1));
  // Longer texts are cut without notice: a stored text of 300 bytes arrives as its first 259 plus
  // the terminator.
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return true;
}

bool blkexists(zdoc_tag* doc, const char* path) {
  return doc != nullptr && path != nullptr && icheckvarexists(doc, path) != 0;
}

bool blkdefinepath(zdoc_tag* doc, const char* path) {
  if (doc == nullptr || path == nullptr) return true;
  const std::string p = path;
  for (size_t at = p.find('.'); at != std::string::npos; at = p.find('.', at + 1)) {
    // A path ending in a dot stops here, since its last prefix is the path itself, which is
    // defined once after the loop.
    if (at + 1 == p.size()) break;
    idefinevariable(doc, p.substr(0, at + 1).c_str());
  }
  // Results of the definitions are ignored; callers learn whether they worked from their second
  // write.
  idefinevariable(doc, path);
  return true;
}

bool blksetreal(zdoc_tag* doc, const char* path, float value) {
  if (doc == nullptr || path == nullptr) return false;
  if (isetirealvar(doc, path, value) != 0) return true;
  blkdefinepath(doc, path);
  return isetirealvar(doc, path, value) != 0;
}

bool blksettext(zdoc_tag* doc, const char* path, char* text) {
  if (doc == nullptr || path == nullptr) return false;
  const char* t = text != nullptr ? text : "";
  if (isetitextvar(doc, path, t) != 0) return true;
  blkdefinepath(doc, path);
  if (isetitextvar(doc, path, t) != 0) return true;
  // Reached only after both writes fail. A null document or path returns earlier and leaves the
  // caller's text untouched.
  if (text != nullptr) text[0] = '\0';
  return false;
}

// The cast lets the table mix integer and float fallbacks.
#define QB_BLK_DEFINE_REAL(n, path, fb) \
  float blk##n(zdoc_tag* doc) { return blkgetreal(doc, path, static_cast<float>(fb)); }
#define QB_BLK_DEFINE_INT(n, path, fb) \
  int blk##n(zdoc_tag* doc) { return blkgetint(doc, path, fb); }
// The value is not rounded first, so a stored 0.4 counts as set; so does a NaN, which never equals
// 0.
#define QB_BLK_DEFINE_FLAG(n, path, fb) \
  bool blk##n(zdoc_tag* doc) { return !(blkgetreal(doc, path, static_cast<float>(fb)) == 0.0f); }
#define QB_BLK_DEFINE_TEXT(n, path) \
  bool blk##n(zdoc_tag* doc, char* buffer) { return blkgettext(doc, path, buffer); }
// The blkset prefix keeps writers apart from readers of the same row name, such as FrameBottom,
// which stands in both tables.
#define QB_BLK_DEFINE_WRITER(n, path) \
  bool blkset##n(zdoc_tag* doc, float value) { return blksetreal(doc, path, value); }
QB_BLK_REALS(QB_BLK_DEFINE_REAL)
QB_BLK_INTS(QB_BLK_DEFINE_INT)
QB_BLK_FLAGS(QB_BLK_DEFINE_FLAG)
QB_BLK_TEXTS(QB_BLK_DEFINE_TEXT)
QB_BLK_WRITERS(QB_BLK_DEFINE_WRITER)

namespace {

// The comparison is negated so that a NaN fails it too and gives 0; converting such a value, or
// one beyond int, would be undefined. 1.9 gives 1 and -0.7 gives 0.
int truncated(float v) {
  if (!(std::fabs(v) < 2147483647.0f)) return 0;
  return static_cast<int>(v);
}

}  // namespace

int blkframetypevalue(zdoc_tag* doc) {
  const float v = blkgetreal(doc, "BLK.FRAME.TYPE", 0.0f);
  if (!(std::fabs(v) < 2147483647.0f)) return 0;
  // Floor differs from truncated() below zero: -0.5 gives -1 here, not 0.
  return static_cast<int>(std::floor(v));
}

int blkUedgeSugg(zdoc_tag* doc) { return truncated(blkgetreal(doc, "BLK.UEDGE.SUGG", 0.0f)); }

bool blksetFrameFfrnt(zdoc_tag* doc, char* text) { return blksettext(doc, "BLK.FRAME.FFRNT$", text); }
bool blksetFrameFrear(zdoc_tag* doc, char* text) { return blksettext(doc, "BLK.FRAME.FREAR$", text); }
bool blksetFrameFside(zdoc_tag* doc, char* text) { return blksettext(doc, "BLK.FRAME.FSIDE$", text); }

// Any kind other than 1 selects the GM variable; the corner and quick lock readers choose the same
// way.
bool blkFrameCentre(zdoc_tag* doc, int kind, char* buffer) {
  return blkgettext(doc, kind == 1 ? "BLK.FRAME.SKCEN$" : "BLK.FRAME.GMCEN$", buffer);
}
bool blkFrameCorner(zdoc_tag* doc, int kind, char* buffer) {
  return blkgettext(doc, kind == 1 ? "BLK.FRAME.SKCOR$" : "BLK.FRAME.GMCOR$", buffer);
}
bool blkFrameQuickLock(zdoc_tag* doc, int kind, char* buffer) {
  return blkgettext(doc, kind == 1 ? "BLK.FRAME.SKQL$" : "BLK.FRAME.GMQL$", buffer);
}

// Either buffer may be null, as blkgettext then returns without reading. The read results are
// dropped, so a missing name shows only as an empty text.
void blkFrameBars(zdoc_tag* doc, char* first, char* second) {
  if (first != nullptr) first[0] = '\0';
  if (second != nullptr) second[0] = '\0';
  blkgettext(doc, "BLK.FRAME.LBD$", second);
  blkgettext(doc, "BLK.FRAME.LBP$", first);
}

// Also true for a null document or missing setting, because the fallback is 0.
bool blkBlanker0(zdoc_tag* doc) { return truncated(blkBlktyp(doc)) == 0; }
bool blkBlanker1(zdoc_tag* doc) { return truncated(blkBlktyp(doc)) == 1; }
bool blkBlanker2(zdoc_tag* doc) { return truncated(blkBlktyp(doc)) == 2; }
bool blkBlanker3(zdoc_tag* doc) { return truncated(blkBlktyp(doc)) == 3; }

const char* blkLowerEdgePrefix() { return "BLK.LEDGE."; }
const char* blkUpperEdgePrefix() { return "BLK.UEDGE."; }

namespace {

// k is not checked, so 0 gives "N0"; callers wanting an empty text test k themselves.
void numbered(const char* letters, int k, char* out) { std::snprintf(out, kBlkTextSize, "%s%d", letters, k); }

// Section ":BLKLTOOL:LHOLE" with k 4 gives ":BLKLTOOL:LHOLE:N4".
void undersection(const char* section, int k, char* out) {
  if (k <= 0) {
    out[0] = '\0';
    return;
  }
  std::snprintf(out, kBlkTextSize, "%s:%s%d", section, "N", k);
}

}  // namespace

void blknamehardware(int k, char* out) { numbered("N", k, out); }
void blknamejogger(int k, char* out) { numbered("N", k, out); }
void blknamesword(int k, char* out) { numbered("S", k, out); }
void blknamephotocell(int k, char* out) { numbered("PC", k, out); }
void blknamepresser(int k, char* out) { numbered("P", k, out); }
void blknametbolt(int k, char* out) { numbered("P", k, out); }
void blknamesupportbar(int k, char* out) { numbered("SBAR", k, out); }
void blknamestandoffpin(int k, char* out) { std::snprintf(out, kBlkTextSize, "PIN%d", k); }

void blknameairhole(int k, char* out) {
  if (k <= 0)
    out[0] = '\0';
  else
    numbered("N", k, out);
}
void blknameblankhole(int k, char* out) { undersection(":BLKLTOOL:LHOLE", k, out); }
void blknamepusheredge(int k, char* out) { undersection(":BLKPUSHER:PUSH", k, out); }
void blknamepusherairhole(int k, char* out) {
  if (k <= 0)
    out[0] = '\0';
  else
    std::snprintf(out, kBlkTextSize, "%s:%s:%s%d", ":BLKPUSHER", "AIRH", "N", k);
}
void blknameupperairhole(int k, char* out) {
  if (k <= 0)
    out[0] = '\0';
  else
    std::snprintf(out, kBlkTextSize, "%s:%s:%s%d", ":BLKUTOOL", "AIRH", "N", k);
}
// A null layer counts as empty and gives ":BLKHWARE".
void blknamehardwaresection(const char* layer, char* out) {
  std::snprintf(out, kBlkTextSize, "%s:%s", layer != nullptr ? layer : "", "BLKHWARE");
}
// Unlike the hole names, k of 0 or less gives the parent section ":BLKPUSHER:SOP" rather than an
// empty text, so the result cannot be tested for emptiness.
void blknamestandoffsection(int k, char* out) {
  if (k <= 0)
    std::snprintf(out, kBlkTextSize, ":BLKPUSHER:SOP");
  else
    std::snprintf(out, kBlkTextSize, ":BLKPUSHER:SOP:N%d", k);
}
void blknameupperstandoffsection(int k, char* out) {
  if (k <= 0)
    std::snprintf(out, kBlkTextSize, ":BLKUTOOL:SOP");
  else
    std::snprintf(out, kBlkTextSize, ":BLKUTOOL:SOP:N%d", k);
}
