/*
 * Reads and writes single members of a TYPES entry by joining the entry's prefix and the member's
 * name into a variable name. The readers report absence through their result and leave a zero or
 * an empty text behind where they promise one. Numbers are stored as real variables, so codes and
 * counts pass through the int16 conversions here.
 */
#include "core/style/typevars.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/lang/message.h"
#include "core/lang/varstore.h"

namespace {

// Converting a double outside the int16 range is undefined in C++, so the limits are applied
// before the cast. NaN, the one value unequal to itself, gives 0.
int16_t clamp16(double v) {
  if (!(v == v)) return 0;
  if (v > 32767.0) return 32767;
  if (v < -32768.0) return -32768;
  return static_cast<int16_t>(v);
}

}  // namespace

ztypeentry::ztypeentry(zdoc_tag* doc, const char* kind, int number) : doc_(doc) {
  char text[32];
  std::snprintf(text, sizeof text, "TYPES.%s%d.", kind, number);
  prefix_ = text;
}

bool ztypeentry::real(const char* member, float* value) const {
  return getrealvarbyname(doc_, path(member).c_str(), value) == 1;
}

float ztypeentry::realor0(const char* member) const {
  float v = 0.0f;
  if (!real(member, &v)) return 0.0f;
  return v;
}

bool ztypeentry::rounded(const char* member, int16_t* value) const {
  float v = 0.0f;
  const bool found = real(member, &v);
  *value = found ? roundtotypes(v) : 0;
  return found;
}

bool ztypeentry::has(const char* member) const {
  float v = 0.0f;
  return real(member, &v);
}

bool ztypeentry::text(const char* member, char* buffer, int capacity) const {
  const bool found = gettextvarbyname(doc_, path(member).c_str(), buffer, capacity) == 1;
  if (!found) buffer[0] = '\0';
  return found;
}

bool ztypeentry::text(const char* member, std::string* out) const {
  // The extra byte leaves room for the terminator after a text of full capacity.
  std::vector<char> buffer(kVarTextSize + 1);
  const bool found = text(member, buffer.data(), kVarTextSize);
  *out = found ? std::string(buffer.data()) : std::string();
  return found;
}

void ztypeentry::setreal(const char* member, float value) const {
  setrealvarbyname(doc_, path(member).c_str(), value);
}

void ztypeentry::settext(const char* member, const char* text) const {
  settextvarbyname(doc_, path(member).c_str(), text);
}

void ztypeentry::remove(const char* member) const { deletevarbyname(doc_, path(member).c_str()); }

// Halves go upward, not away from zero: 2.5 gives 3, but -2.5 gives -2.
int16_t roundtotypes(float value) { return clamp16(std::trunc(static_cast<double>(value) + 0.5)); }

int16_t trunctotypes(float value) { return clamp16(std::trunc(static_cast<double>(value))); }

int typescount(zdoc_tag* doc) {
  float n = 0.0f;
  if (getrealvarbyname(doc, "TYPES.NTYPE", &n) != 1) return 0;
  return trunctotypes(n);
}

zkeepcmdtext::zkeepcmdtext() : length_(gwork->cmdtextlen) {
  // A length outside the buffer saves no text, yet the destructor still restores that length
  // unchanged.
  const int n = length_ > 0 && length_ <= kCmdTextSize ? length_ : 0;
  text_.assign(gwork->cmdtext, static_cast<size_t>(n));
}

zkeepcmdtext::~zkeepcmdtext() {
  std::memcpy(gwork->cmdtext, text_.data(), text_.size());
  gwork->cmdtextlen = length_;
}
