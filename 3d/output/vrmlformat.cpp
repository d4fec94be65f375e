#include "3d/output/vrmlformat.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/fold/foldscene.h"

void vrmltext::f(const char* format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, format);
  const int n = std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof buf) {
    s.append(buf, static_cast<size_t>(n));
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  va_start(ap, format);
  std::vsnprintf(big.data(), big.size(), format, ap);
  va_end(ap);
  big.resize(static_cast<size_t>(n));
  s.append(big);
}

zvrmlunit vrmlunit(int32_t code) {
  if (code <= 1) return {"meter", 0.001f};
  if (code == 2) return {"cm", 0.1f};
  if (code == 3) return {"mm", 1.0f};
  if (code == 4) return {"inch", 0.03937008f};
  return {"point", 2.8346457f};
}

int vrmlnumber(float value, float scale, char* out) {
  const char* format = scale <= 0.01f ? "%7.5f" : scale <= 0.1f ? "%6.4f" : "%5.3f";
  // A value too large for any viewer is clamped so the field stays a number.
  double v = value;
  if (!(v == v)) v = 0.0;
  if (v > 1e15) v = 1e15;
  if (v < -1e15) v = -1e15;
  int n = std::snprintf(out, 32, format, v);
  if (n <= 0) {
    out[0] = '0';
    out[1] = '\0';
    return 1;
  }
  if (n > 31) n = 31;
  if (out[0] == '-' && std::strpbrk(out, "123456789") == nullptr) {
    std::memmove(out, out + 1, static_cast<size_t>(n));
    --n;
  }
  return n;
}

void vrmlpoint(vrmltext& t, const char* prefix, float x, float y, float z, float scale) {
  char a[32], b[32], c[32];
  const int na = vrmlnumber(-x * scale, scale, a);
  const int nb = vrmlnumber(z * scale, scale, b);
  const int nc = vrmlnumber(y * scale, scale, c);
  t.s.append(prefix);
  t.s.push_back(' ');
  t.s.append(a, static_cast<size_t>(na));
  t.s.push_back(' ');
  t.s.append(b, static_cast<size_t>(nb));
  t.s.push_back(' ');
  t.s.append(c, static_cast<size_t>(nc));
}

void vrmlcolour(vrmltext& t, uint32_t colour) {
  t.f(" %5.3f %5.3f %5.3f", (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, ((colour >> 16) & 0xFF) / 255.0);
}

void vrmlmaterial(vrmltext& t, const zfoldmaterial& m, float transparency) {
  auto mean = [](uint32_t c) { return ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) / 3.0; };
  const double d = mean(m.diffuse), a = mean(m.ambient);
  t.put("      diffuseColor");
  vrmlcolour(t, m.diffuse);
  t.put("\n");
  t.f("      ambientIntensity %5.3f\n", d >= a && d > 0 ? a / d : 1.0);
  t.put("      specularColor");
  vrmlcolour(t, m.specular);
  t.put("\n");
  double shine = m.specularpercent;
  if (!(shine >= 0)) shine = 0;
  if (shine > 100) shine = 100;
  t.f("      shininess %5.3f\n", shine * 0.01);
  double tr = transparency;
  if (!(tr >= 0)) tr = 0;
  if (tr > 100) tr = 100;
  t.f("      transparency %5.3f\n", tr * 0.01);
}

void vrmlkeys(vrmltext& t, int mode, const float* times, int count) {
  t.put("key [");
  for (int i = 0; i < count; ++i) t.f(" %7.5f", times[i]);
  if (mode == 2) {
    for (int i = count - 1; i >= 0; --i) t.f(" %7.5f", 1.0 - times[i]);
  } else {
    t.put(" 1");
  }
  t.put("]\n");
}
