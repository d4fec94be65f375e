#include "core/cmds/outputselect.h"

#include <cstring>
#include <string>

#include "core/geom/geomtypes.h"
#include "core/lang/message.h"
#include "core/style/fonts.h"
#include "platform/base/codepage.h"

void outputfilter(int kind, int printitem, const char* text, zseldata* filter, const zenviron* env, int keep) {
  (void)kind;
  (void)printitem;
  (void)text;
  (void)filter;
  (void)env;
  (void)keep;
  setmsg("NOTIMP");
}

void outputextent(const zenviron* env, const zseldata* filter, zsize_tag* extent) {
  (void)env;
  (void)filter;
  if (extent != nullptr) *extent = zsize_tag{1e11f, -1e11f, 1e11f, -1e11f};
  setmsg("NOTIMP");
}

namespace {

// Equal texts, single-byte letters compared without regard to case and the
// bytes of a double-byte character exactly.
bool samename(const char* a, size_t alen, const char* b, size_t blen) {
  if (alen != blen) return false;
  for (size_t i = 0; i < alen; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (qb::isleadbyte(x) && i + 1 < alen) {
      if (x != y || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    const auto lx = x >= 'A' && x <= 'Z' ? x + 32 : x;
    const auto ly = y >= 'A' && y <= 'Z' ? y + 32 : y;
    if (lx != ly) return false;
  }
  return true;
}

// The name of a font file without its folder and extension.
std::string filestem(const char* name) {
  const char* base = name;
  for (const char* p = name; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (qb::isleadbyte(c) && p[1] != '\0') {
      ++p;
      continue;
    }
    if (c == '/' || c == '\\' || c == ':') base = p + 1;
  }
  std::string stem(base);
  const size_t dot = stem.rfind('.');
  if (dot != std::string::npos && dot > 0) stem.resize(dot);
  return stem;
}

}  // namespace

zfont* findfontname(const char* name) {
  zfont* first = loadedfontlist();
  const char* wanted = name != nullptr && name[0] != '\0' ? name : "Plenor1";
  const size_t len = std::strlen(wanted);
  for (zfont* f = first; f != nullptr; f = f->next) {
    if (samename(f->name, std::strlen(f->name), wanted, len)) return f;
    if (f->truetype) continue;
    const std::string stem = filestem(f->name);
    if (samename(stem.c_str(), stem.size(), wanted, len)) return f;
  }
  return first;
}
