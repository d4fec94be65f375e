/*
 * Holds the rules that tie line types to layer classes. GetLayerClassesForLineType fills one flag
 * per class, and LineTypeForLayerClass uses those flags to keep a line type or to replace it by
 * the class's default.
 */
#include "ui/props/layerclasses.h"

#include "iface/docvars.h"
#include "ui/common/util/mfglayers.h"

namespace {

bool notes(int t) { return t == 0 || (t >= 207 && t <= 210); }

bool isdesignclass(int c) { return c == 0 || c == 1 || c == 2 || c == 19; }

void set(int* flags, std::initializer_list<int> classes) {
  for (int c : classes) flags[c] = 1;
}

// Class 11 is set last, so it stays accepted whatever the exceptions are.
void setallbut(int* flags, std::initializer_list<int> except) {
  for (int c = 0; c < kLayerClassCount; ++c) flags[c] = 1;
  for (int c : except) flags[c] = 0;
  flags[11] = 1;
}

}  // namespace

// flags needs room for kLayerClassCount entries. A nonzero all leaves classes 23, 24 and 25 open
// to types 0 and 207 to 210, which are otherwise barred from them.
void GetLayerClassesForLineType(int t, int* flags, int all) {
  if (flags == nullptr) return;
  for (int c = 0; c < kLayerClassCount; ++c) flags[c] = 0;
  flags[11] = 1;  // diagrams take every line type
  if ((notes(t) && all == 0) || t == 14 || t == 20 || t == 23 || t == 24 || (t >= 31 && t <= 38) ||
      (t >= 140 && t <= 169)) {
    setallbut(flags, {7, 10, 14, 15, 16, 18, 23, 24, 25});
    return;
  }
  if (notes(t)) setallbut(flags, {7, 10, 14, 15, 16, 18});
  else if (t == 1) set(flags, {0, 1, 2, 19});
  else if (t == 10) set(flags, {6, 19});
  else if (t == 11) set(flags, {7});
  else if (t == 84 || t == 211) set(flags, {0, 1, 2, 22, 23});
  else if (t == 85) set(flags, {10, 14, 15});
  else if (t >= 100 && t <= 113) set(flags, {9});
  else if (t == 205) set(flags, {22, 23});
  else if (t == 212) set(flags, {16});
  else if (t == 213) set(flags, {18});
  else if (t == 262 || t == 263) set(flags, {24});
  else if (t == 264) set(flags, {25});
  else set(flags, {0, 1, 2});
}

int LineTypeForLayerClass(zdoc_tag* doc, const LayerLineTypes* remembered, int t, int layerclass, int strict) {
  int flags[kLayerClassCount];
  GetLayerClassesForLineType(t, flags, strict);
  const int design = remembered != nullptr ? remembered->design : 1;
  // This has to come before the acceptance test, which would keep these types: type 0 on class 0
  // stays 0 when strict is 0, but becomes the remembered design type, or 1, when it is not.
  if (isdesignclass(layerclass) && (t == 0 || t == 14 || (t >= 207 && t <= 210)) && strict != 0) return design;
  // The range is checked before the flags are indexed; a class of 26 or more keeps the line type.
  if (layerclass >= kLayerClassCount || (layerclass >= 0 && flags[layerclass] != 0)) return t;
  switch (layerclass) {
    case 0: case 1: case 2: case 19: return design;
    case 3: case 4: case 5: return 0;
    case 6: return 10;
    case 7: return 11;
    case 8: case 12: case 17: case 20: case 21: return 14;
    case 9: {
      float type = 0.0f;
      if (doc != nullptr && igetirealvar(doc, "CNTP.TYPE", &type) == 1 && type == 1.0f) return 110;
      return remembered != nullptr ? remembered->counter : 103;
    }
    case 10: case 14: case 15: return 85;
    case 16: return 212;
    case 18: return 213;
    case 23: return 205;
    case 24: return 262;
    case 25: return 264;
    default: return t;  // 11, 13, 22 and classes below 0 keep the line type
  }
}

std::string GetLayerClassName(int layerclass) { return GetOverlayClassName(layerclass); }
