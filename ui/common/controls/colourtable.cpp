/*
 * Turns the text of a colour table into lines, names, CMYK values and swatch colours, and checks
 * numbers typed as text. A line goes through fields and tablevalues to four floats, then through
 * CmykToRgbPercent and channel to a screen colour. Nothing is kept between calls, and the two
 * number parsers write their result only when they return true.
 */
#include "ui/common/controls/colourtable.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < line.size()) {
    const size_t a = line.find_first_not_of(' ', at);
    if (a == std::string::npos) break;
    size_t b = line.find(' ', a);
    if (b == std::string::npos) b = line.size();
    out.push_back(line.substr(a, b - a));
    at = b;
  }
  return out;
}

// A table value: decimal in the "C" sense; nothing readable counts 0, and
// values are kept where a component can be (-1 none .. 100).
float tablevalue(const std::string& field) {
  const char* s = field.c_str();
  char* end = nullptr;
  double v = std::strtod(s, &end);
  // strtod also reads "nan", which clamp would let through and which has no defined conversion to
  // int later.
  if (end == s || std::isnan(v)) v = 0;
  return static_cast<float>(std::clamp(v, -1.0, 100.0));
}

// The last four fields as C, M, Y, K; absent ones -1.
void tablevalues(const std::string& line, float out[4]) {
  const std::vector<std::string> f = fields(line);
  for (int k = 0; k < 4; ++k) {
    // Counting from the right lets a name hold blanks. A short line shifts: "Red 0 100" has three
    // fields, so C is -1, M reads "Red" as 0, Y is 0 and K is 100.
    const int from = static_cast<int>(f.size()) - 4 + k;
    out[k] = from >= 0 ? tablevalue(f[static_cast<size_t>(from)]) : -1.0f;
  }
}

int channel(float percent) { return std::clamp(static_cast<int>(percent * 255.0f / 100.0f), 0, 255); }

}  // namespace

// ---------------------------------------------------------------- conversions

void CmykToRgbPercent(float c, float m, float y, float k, float* r, float* g, float* b) {
  const float cc = 100.0f - c, mm = 100.0f - m, yy = 100.0f - y;
  const float white = cc * mm * yy / 10000.0f;
  // 10000 times 255: it brings the 0..255 corners to percentages. For pure yellow the first weight
  // is 1000000 / 2550000, and times 255 that gives red 100, green 100 and blue 0. Full C, M and Y
  // together have no entry because that corner is black and adds nothing.
  constexpr float d = 2550000.0f;
  const float weights[6] = {cc * mm * y / d, cc * m * yy / d, cc * m * y / d,
                            c * mm * yy / d, c * mm * y / d, c * m * yy / d};
  static const float corners[6][3] = {{255, 255, 0}, {240, 2, 127}, {255, 0, 0},
                                      {0, 160, 198}, {0, 136, 55},  {19, 0, 124}};
  float out[3];
  for (int ch = 0; ch < 3; ++ch) {
    float sum = white;
    for (int n = 0; n < 6; ++n) sum += weights[n] * corners[n][ch];
    out[ch] = sum * (1.0f - k / 100.0f);
  }
  *r = out[0];
  *g = out[1];
  *b = out[2];
}

qb::colorref ParseColorEntry(const std::string& line, int* c, int* m, int* y, int* k) {
  float v[4];
  tablevalues(line, v);
  int* outs[4] = {c, m, y, k};
  // The integers drop the fraction, so 12.7 is handed out as 12, while the swatch below still uses
  // 12.7.
  for (int n = 0; n < 4; ++n)
    if (outs[n] != nullptr) *outs[n] = static_cast<int16_t>(static_cast<int>(v[n]));
  float r, g, b;
  CmykToRgbPercent(v[0], v[1], v[2], v[3], &r, &g, &b);
  return qb::rgbcolor(channel(r), channel(g), channel(b));
}

bool ParseIntText(const std::string& text, int* value) {
  const size_t a = text.find_first_not_of(" \t");
  if (a == std::string::npos) return false;
  const std::string t = text.substr(a, text.find_last_not_of(" \t") - a + 1);
  if (!(std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '-')) return false;
  for (size_t n = 1; n < t.size(); ++n)
    if (!std::isdigit(static_cast<unsigned char>(t[n]))) return false;
  // The length limit counts the sign and keeps strtoll far from overflow; the range test below
  // then refuses ten-digit values such as 3000000000.
  if (t.size() > 10) return false;
  const long long v = t == "-" ? 0 : std::strtoll(t.c_str(), nullptr, 10);
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

bool ParseDigitsInRange(const std::string& text, int lo, int hi, int* value) {
  // Nine digits at most fit an int, so atoi cannot overflow.
  if (text.empty() || text.size() > 9) return false;
  for (char ch : text)
    if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
  const int v = std::atoi(text.c_str());
  if (v < lo || v > hi) return false;
  *value = v;
  return true;
}

std::string ColorEntryDisplayName(const std::string& line) {
  const size_t blank = line.find(' ');
  if (blank == std::string::npos || blank == 0) return {};
  std::string name = line.substr(0, blank);
  std::replace(name.begin(), name.end(), '_', ' ');
  return name;
}

std::vector<std::string> SplitColorTableLines(const std::string& content, size_t chunk) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < content.size()) {
    size_t end = content.find('\n', at);
    const bool lf = end != std::string::npos;
    if (!lf) end = content.size();
    // A reader of chunk characters at a time sees a long line as several.
    size_t piece = end - at;
    // With chunk 4 the line "abcdefghij" gives "abcd", "efgh" and "ij"; a line of exactly chunk
    // characters stays whole.
    if (chunk > 0 && piece > chunk) {
      piece = chunk;
      out.push_back(content.substr(at, piece));
      at += piece;
      continue;
    }
    if (piece > 0) out.push_back(content.substr(at, piece));
    at = end + (lf ? 1 : 0);
  }
  return out;
}
