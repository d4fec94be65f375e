#include "core/style/fontencoding.h"

#include <cstdint>

namespace {

// Upper halves of the two maps (bytes 128..255); the lower half passes
// unchanged. The stored upper half follows HP Roman-8 except that stored 162
// and 208 stand for ANSI 197 and 194; both tables agree on that. Stored 175
// and 187 both become ANSI 163, which maps back to 187.
constexpr uint8_t kStoredToAnsi[128] = {
    128, 129, 143, 157, 144, 133, 134, 135, 136, 137, 158, 139, 141, 141, 142, 143,
    144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 158, 42,
    156, 192, 197, 200, 202, 203, 206, 207, 42, 42, 42, 42, 42, 217, 219, 163,
    42, 221, 253, 42, 199, 231, 209, 241, 161, 191, 42, 163, 165, 42, 42, 162,
    226, 234, 244, 251, 225, 233, 243, 250, 224, 232, 242, 249, 228, 235, 246, 252,
    194, 238, 216, 198, 229, 237, 248, 230, 196, 236, 214, 220, 201, 239, 223, 212,
    193, 195, 227, 208, 240, 205, 204, 211, 210, 213, 245, 42, 42, 218, 159, 255,
    222, 254, 42, 181, 42, 42, 42, 42, 42, 42, 42, 42, 42, 42, 42, 42,
};

constexpr uint8_t kAnsiToStored[128] = {
    128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 140, 142, 130,
    132, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 160, 131, 138, 238,
    42, 184, 191, 187, 42, 188, 42, 42, 42, 42, 42, 42, 42, 42, 42, 42,
    42, 42, 42, 42, 42, 243, 42, 42, 42, 42, 42, 42, 42, 42, 42, 185,
    161, 224, 208, 225, 216, 162, 211, 180, 163, 220, 164, 165, 230, 229, 166, 167,
    227, 182, 232, 231, 223, 233, 218, 42, 210, 173, 237, 174, 219, 177, 240, 222,
    200, 196, 192, 226, 204, 212, 215, 181, 201, 197, 193, 205, 217, 213, 209, 221,
    228, 183, 202, 198, 194, 234, 206, 42, 214, 203, 199, 195, 207, 178, 241, 239,
};

int mapbytes(const uint8_t* table, const char* text, int length, char* out) {
  if (text == nullptr || out == nullptr || length <= 0) return 0;
  for (int i = 0; i < length; ++i) {
    const auto c = static_cast<uint8_t>(text[i]);
    out[i] = static_cast<char>(c < 128 ? c : table[c - 128]);
  }
  return length;
}

}  // namespace

int iMapFontEncoding_impl(const char* text, int length, char* out) {
  return mapbytes(kStoredToAnsi, text, length, out);
}

int iMapFontEncoding2_impl(const char* text, int length, char* out) {
  return mapbytes(kAnsiToStored, text, length, out);
}
