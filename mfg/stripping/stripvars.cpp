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
int toint(double v) {
  if (v > 2.0e9) return 2000000000;
  if (v < -2.0e9) return -2000000000;
  return static_cast<int>(v);
}
}  // namespace

int rounded(zdoc_tag* doc, const char* name) { return toint(std::floor(static_cast<double>(real(doc, name)) + 0.5)); }

int whole(zdoc_tag* doc, const char* name) { return toint(real(doc, name)); }

void text(zdoc_tag* doc, const char* name, char* buffer, int capacity) {
  buffer[0] = '\0';
  if (exists(doc, name) && (gettextvarbyname(doc, name, buffer, capacity) == 0 || !msgok())) buffer[0] = '\0';
  buffer[capacity] = '\0';
  clearmsg();
}

void putreal(zdoc_tag* doc, const char* name, float value) {
  setrealvarbyname(doc, name, value);
  clearmsg();
}

void puttext(zdoc_tag* doc, const char* name, const char* value) {
  settextvarbyname(doc, name, value);
  clearmsg();
}

}  // namespace stripvars
