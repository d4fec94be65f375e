/*
 * Reads and writes document variables by dotted name, turning a failed read into 0 or an empty
 * text. Numeric reads all pass through real, which asks exists first; length, rounded and whole
 * only scale or convert its result. Writes define the parent records of the name before the value.
 * Each access ends with clearmsg, so its message code doesn't reach the caller.
 */
#include "mfg/stripping/stripvars.h"

#include <cmath>
#include <cstring>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"

namespace stripvars {

bool exists(zdoc_tag* doc, const char* name) {
  const bool found = doc != nullptr && varexists(doc, name);
  clearmsg();
  return found;
}

float real(zdoc_tag* doc, const char* name, bool* found) {
  float v = 0.0f;
  // exists has cleared the message code by now, so msgok judges this read alone.
  bool ok = exists(doc, name) && getrealvarbyname(doc, name, &v) != 0 && msgok();
  clearmsg();
  if (!ok || !std::isfinite(v)) {
    ok = false;
    v = 0.0f;
  }
  if (found != nullptr) *found = ok;
  return v;
}

float unitscale(const zdoc_tag* doc) { return doc != nullptr && doc->unitscale > 0.0f ? doc->unitscale : 1.0f; }

float length(zdoc_tag* doc, const char* name) { return real(doc, name) * unitscale(doc); }

namespace {
// Clamps before the cast, since converting a double outside the int range is undefined.
int toint(double v) {
  if (v > 2.0e9) return 2000000000;
  if (v < -2.0e9) return -2000000000;
  return static_cast<int>(v);
}
}  // namespace

// Halves go upward: 2.5 gives 3 and -2.5 gives -2.
int rounded(zdoc_tag* doc, const char* name) { return toint(std::floor(static_cast<double>(real(doc, name)) + 0.5)); }

int whole(zdoc_tag* doc, const char* name) { return toint(real(doc, name)); }

void text(zdoc_tag* doc, const char* name, char* buffer, int capacity) {
  buffer[0] = '\0';
  if (exists(doc, name) && (gettextvarbyname(doc, name, buffer, capacity) == 0 || !msgok())) buffer[0] = '\0';
  buffer[capacity] = '\0';
  clearmsg();
}

namespace {
// The records a dotted name lives in.
void defineparents(zdoc_tag* doc, const char* name) {
  // For "A.B.C" this defines "A." and then "A.B.", dots included; the last part is left to the
  // caller.
  char part[256];
  for (const char* dot = std::strchr(name, '.'); dot != nullptr; dot = std::strchr(dot + 1, '.')) {
    const size_t n = static_cast<size_t>(dot - name) + 1;
    if (n >= sizeof part) return;
    std::memcpy(part, name, n);
    part[n] = '\0';
    definevarbyname(doc, part);
    clearmsg();
  }
}
}  // namespace

void putreal(zdoc_tag* doc, const char* name, float value) {
  defineparents(doc, name);
  setrealvarbyname(doc, name, value);
  clearmsg();
}

void puttext(zdoc_tag* doc, const char* name, const char* value) {
  defineparents(doc, name);
  settextvarbyname(doc, name, value);
  clearmsg();
}

}  // namespace stripvars
