// Text pieces of the VRML worlds: the unit table, numbers, points, colours,
// material lines and key lines, appended to a growing text.
#pragma once

#include <cstdint>
#include <string>

struct zfoldmaterial;

// A world's text as it is built; written to its file in one piece.
class vrmltext {
 public:
  std::string s;
  void put(const char* text) { s.append(text); }
  void put(const std::string& text) { s.append(text); }
  void line(const char* text) {
    s.append(text);
    s.push_back('\n');
  }
  // printf into the text ("C" locale numbers: the program never sets LC_NUMERIC).
  void f(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// The unit of a units code: its name and the scale applied to millimetres.
struct zvrmlunit {
  const char* name;
  float scale;
};
zvrmlunit vrmlunit(int32_t code);

// One coordinate in the format of the scale; a "-0.000" loses its sign.
// Returns the length written into out (at least 32 bytes).
int vrmlnumber(float value, float scale, char* out);
// A model point in millimetres mapped to the world's axes (x, y, z becomes
// -x, z, y, times the scale), after the prefix, separated by blanks.
void vrmlpoint(vrmltext& t, const char* prefix, float x, float y, float z, float scale);
// " r g b" of a 0x00BBGGRR colour.
void vrmlcolour(vrmltext& t, uint32_t colour);
// The material lines of a side's material at a transparency in percent.
void vrmlmaterial(vrmltext& t, const zfoldmaterial& m, float transparency);
// The key line of an interpolator: mode 2 mirrors the times, any other mode
// ends on key 1.
void vrmlkeys(vrmltext& t, int mode, const float* times, int count);
