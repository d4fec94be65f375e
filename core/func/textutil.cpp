#include "core/func/textutil.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/lang/message.h"
#include "core/model/work.h"
#include "core/style/fonts.h"

namespace {

constexpr int kNameMax = 259;
constexpr int kWorkMax = 4095;

inline bool islead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
inline char upperascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Bytes of the character at text[i] (2 for a lead byte with a trail byte).
inline int charbytes(const char* text, int i) {
  return (islead(static_cast<unsigned char>(text[i])) && text[i + 1] != '\0') ? 2 : 1;
}

void copycut(char* out, const char* name, int limit) {
  const size_t len = std::min(std::strlen(name), static_cast<size_t>(limit));
  std::memmove(out, name, len);
  out[len] = '\0';
}

bool isdigitchar(char c) { return c >= '0' && c <= '9'; }

// Copies name into out and cuts an extension found in exts; 0 when cut.
int stripextsof(const char* name, char* out, const char* const* exts, int count) {
  copycut(out, name, kNameMax);
  char ext[kNameMax + 1];
  const int at = getfileext(out, ext);
  if (at <= 0) return 1;
  for (int i = 0; i < count; ++i) {
    if (mbsieq(ext, exts[i])) {
      out[at] = '\0';
      return 0;
    }
  }
  return 1;
}

}  // namespace

// --- File names.

int getfileext(const char* name, char* ext) {
  int last = -1;
  for (int i = 0; name[i] != '\0'; i += charbytes(name, i)) {
    if (name[i] == '.') last = i;
  }
  ext[0] = '\0';
  if (last > 0) copycut(ext, name + last, kNameMax);
  return last;
}

int stripfileext(char* name) {
  char ext[kNameMax + 1];
  const int at = getfileext(name, ext);
  if (at > 0) name[at] = '\0';
  return at;
}

void stripgivenext(const char* name, const char* ext, char* out) {
  const char* const exts[1] = {ext};
  stripextsof(name, out, exts, 1);
}

int stripdocext(const char* name, char* out) {
  static const char* const exts[2] = {".QRD", ".MFG"};
  return stripextsof(name, out, exts, 2);
}

int stripknowndocext(const char* name, char* out) {
  static const char* const exts[4] = {".QRD", ".MFG", ".Q3D", ".CTL"};
  return stripextsof(name, out, exts, 4);
}

void stripdirectory(char* path) {
  int after = 0;
  for (int i = 0; path[i] != '\0'; i += charbytes(path, i)) {
    if (path[i] == '\\' || path[i] == '/') after = i + 1;
  }
  if (after > 0) std::memmove(path, path + after, std::strlen(path + after) + 1);
  if (std::strlen(path) > static_cast<size_t>(kNameMax)) path[kNameMax] = '\0';
}

// --- Searching.

int findsubstr(const char* pattern, const char* text) {
  if (std::strlen(pattern) > std::strlen(text)) return -1;
  const char* at = std::strstr(text, pattern);
  return at == nullptr ? -1 : static_cast<int>(at - text);
}

int findtextfrom(const char* text, const char* pattern, int start) {
  if (start < 1 || static_cast<size_t>(start - 1) > std::strlen(text)) return 0;
  const char* at = std::strstr(text + start - 1, pattern);
  return at == nullptr ? 0 : static_cast<int>(at - text) + 1;
}

int mbsieq(const char* a, const char* b) {
  int i = 0;
  while (a[i] != '\0' && b[i] != '\0') {
    if (charbytes(a, i) == 2) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return 0;
      i += 2;
      continue;
    }
    if (upperascii(a[i]) != upperascii(b[i])) return 0;
    ++i;
  }
  return a[i] == b[i] ? 1 : 0;
}

// --- Command-line words.

void nextcmdword() {
  zwork_tag* w = gwork;
  const int len = std::min<int>(w->cmdtextlen, kCmdTextSize);
  int p = w->cmdwordscan < 1 ? 1 : w->cmdwordscan;
  while (p <= len && w->cmdtext[p - 1] == ' ') ++p;
  if (p > len) {
    w->cmdwordstart = 0;
    w->cmdwordscan = static_cast<int16_t>(std::min(p, len + 1));
    return;
  }
  w->cmdwordstart = static_cast<int16_t>(p);
  while (p <= len && w->cmdtext[p - 1] != ' ') {
    p += (islead(static_cast<unsigned char>(w->cmdtext[p - 1])) && p < len) ? 2 : 1;
  }
  w->cmdwordscan = static_cast<int16_t>(std::min(p, len + 1));
}

int matchkeyword(int first, int last, const char* keyword) {
  const int len = last - first + 1;
  if (first < 1 || len < 1 || len > 10 || last > kCmdTextSize) return 0;
  for (int i = 0; i < len; ++i) {
    if (keyword[i] == '\0') return 0;
    if (upperascii(gwork->cmdtext[first - 1 + i]) != upperascii(keyword[i])) return 0;
  }
  if (len < 10) {
    const char next = keyword[len];
    if (next != ' ' && next != '\0' && !(next >= 'a' && next <= 'z')) return 0;
  }
  return 1;
}

int matchcurword(const char* keyword) {
  if (gwork->cmdwordstart <= 0) return 0;
  return matchkeyword(gwork->cmdwordstart, gwork->cmdwordscan - 1, keyword);
}

int nexttoken(const char* text, int end, int start, int* next, char* token) {
  int i = start < 0 ? 0 : start;
  int n = 0;
  token[0] = '\0';
  while (i < end && static_cast<unsigned char>(text[i]) < '!') ++i;
  if (i >= end) {
    *next = i;
    return 0;
  }
  if (text[i] == '"' || text[i] == '\'') {
    const char quote = text[i++];
    while (i < end) {
      if (text[i] == quote) {
        if (i + 1 < end && text[i + 1] == quote) {
          token[n++] = quote;
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      token[n++] = text[i++];
    }
    token[n] = '\0';
    *next = i;
    return 2;
  }
  while (i < end && static_cast<unsigned char>(text[i]) >= '!') token[n++] = text[i++];
  token[n] = '\0';
  *next = i;
  return 1;
}

// --- Editing.

void uppercasetext(char* text) {
  for (int i = 0; text[i] != '\0'; i += charbytes(text, i)) {
    if (charbytes(text, i) == 1) text[i] = upperascii(text[i]);
  }
}

void padstring(char* target, const char* text, char fill, int width) {
  if (target != text) std::memmove(target, text, std::strlen(text) + 1);
  const int len = static_cast<int>(std::strlen(target));
  if (len < width) {
    std::memset(target + len, fill, static_cast<size_t>(width - len));
    target[width] = '\0';
  }
}

void trimright(char* text) {
  size_t len = std::strlen(text);
  while (len > 0 && (text[len - 1] == ' ' || (text[len - 1] >= '\t' && text[len - 1] <= '\r'))) {
    --len;
  }
  text[len] = '\0';
}

void stripleadingblanks(char* text) {
  size_t i = 0;
  while (text[i] == ' ') ++i;
  if (i > 0) std::memmove(text, text + i, std::strlen(text + i) + 1);
  if (std::strlen(text) > static_cast<size_t>(kWorkMax)) text[kWorkMax] = '\0';
}

int squeezeblanks(char* text, int* length) {
  int out = 0;
  bool blank = false;
  for (int i = 0; i < *length; ++i) {
    if (text[i] == ' ') {
      blank = out > 0;
      continue;
    }
    if (blank) text[out++] = ' ';
    blank = false;
    text[out++] = text[i];
  }
  text[out] = '\0';
  *length = out;
  return out;
}

void extractfield(const char* source, int start, int end, char* out) {
  int len = std::max(0, std::min(end - start, kWorkMax));
  if (start < 0) len = 0;
  std::memmove(out, source + (start < 0 ? 0 : start), static_cast<size_t>(len));
  while (len > 0 && static_cast<unsigned char>(out[len - 1]) < '!') --len;
  out[len] = '\0';
  stripleadingblanks(out);
}

void dropleading(int count, char* text) {
  const int len = static_cast<int>(std::strlen(text));
  if (count < 0) count = 0;
  if (count >= len) {
    text[0] = '\0';
    return;
  }
  std::memmove(text, text + count, static_cast<size_t>(len - count) + 1);
  if (len - count > 299) text[299] = '\0';
}

void truncatetext(int count, char* text) {
  if (count < 1) {
    text[0] = '\0';
    return;
  }
  if (std::strlen(text) <= static_cast<size_t>(count)) return;
  // Never keep half of a double-byte character.
  int cut = 0;
  while (cut < count) {
    const int step = charbytes(text, cut);
    if (cut + step > count) break;
    cut += step;
  }
  text[cut] = '\0';
}

int copyuntilchar(char* target, const char* source, char ch) {
  const char* at = std::strchr(source, ch);
  const size_t len = (at == nullptr || ch == '\0') ? std::strlen(source)
                                                   : static_cast<size_t>(at - source);
  std::memmove(target, source, len);
  target[len] = '\0';
  return static_cast<int>(len);
}

int quotetext(char* text) {
  const size_t len = std::strlen(text);
  size_t quotes = 0;
  for (size_t i = 0; i < len; ++i) {
    if (text[i] == '"') ++quotes;
  }
  if (len + quotes + 2 > static_cast<size_t>(kWorkMax)) return 0;
  char work[kWorkMax + 1];
  size_t n = 0;
  work[n++] = '"';
  for (size_t i = 0; i < len; ++i) {
    if (text[i] == '"') work[n++] = '"';
    work[n++] = text[i];
  }
  work[n++] = '"';
  std::memcpy(text, work, n);
  text[n] = '\0';
  return 1;
}

int isshortdigits(const char* text) {
  const size_t len = std::strlen(text);
  if (len >= 5) return 0;
  for (size_t i = 0; i < len; ++i) {
    if (!isdigitchar(text[i])) return 0;
  }
  return 1;
}

void inttofield(int number, char* field) {
  std::memset(field, ' ', 7);
  if (number < 0) return;
  char digits[16];
  const int n = std::snprintf(digits, sizeof digits, "%d", number);
  std::memcpy(field, digits, static_cast<size_t>(std::min(n, 4)));
}

// --- Measuring text items.

float fractionwidth(const char* text, int open, int close, int* valid) {
  *valid = 0;
  const int s = open + 1;
  const int e = close;  // exclusive
  int slash = -1;
  for (int i = s; i < e; ++i) {
    if (text[i] == '/') {
      slash = i;
      break;
    }
  }
  if (slash < 0) return 0.0f;
  int dendigits = 0;
  for (int i = slash + 1; i < e; ++i) {
    if (!isdigitchar(text[i])) return 0.0f;
    ++dendigits;
  }
  int numstart = slash;
  while (numstart > s && isdigitchar(text[numstart - 1])) --numstart;
  const int numdigits = slash - numstart;
  if (numdigits < 1 || dendigits < 1) return 0.0f;
  float wholewidth = 0.0f;
  if (numstart > s) {
    const int sign = numstart - 1;
    if (text[sign] != '+' && text[sign] != '-') return 0.0f;
    const int wholechars = sign - s;
    for (int i = s; i < sign; ++i) {
      const bool signfirst = i == s && (text[i] == '+' || text[i] == '-');
      if (!isdigitchar(text[i]) && !signfirst) return 0.0f;
    }
    wholewidth = wholechars > 0 ? static_cast<float>(wholechars) : 1.0f;
  }
  *valid = 1;
  return 0.64f * static_cast<float>(numdigits + dendigits) + wholewidth - 0.1f;
}

int measuretextline(int first, int last, zfont* font, const char* text, float widthfactor,
                    float* width) {
  *width = 0.0f;
  float total = 0.0f;
  int kind = 0;
  int pos = first;
  auto runwidth = [&](int from, int to) -> float {  // text[from, to)
    if (to <= from) return 0.0f;
    if (font == nullptr) return static_cast<float>(to - from);
    return substringwidth(font, text, from, to, 0.0f, 1.0f);
  };
  for (;;) {
    int open = -1;
    for (int i = pos; i < last; i += (islead(static_cast<unsigned char>(text[i])) && i + 1 < last) ? 2 : 1) {
      if (text[i] == '{') {
        open = i;
        break;
      }
    }
    if (open < 0) break;
    int close = -1;
    float groupwidth = 0.0f;
    int groupkind = 0;
    if (open + 2 < last && static_cast<unsigned char>(text[open + 1]) == 0xD8 &&
        text[open + 2] == '}') {
      close = open + 2;
      groupwidth = 1.2f;
      groupkind = 1;
    } else {
      for (int i = open + 1; i < last; i += (islead(static_cast<unsigned char>(text[i])) && i + 1 < last) ? 2 : 1) {
        if (text[i] == '}') {
          close = i;
          break;
        }
      }
      if (close < 0) break;
      const char c = text[open + 1];
      if (close == open + 2 && (c == 'O' || c == 'o')) {
        groupwidth = 0.33f;
        groupkind = 1;
      } else if (close == open + 2 && (c == 'R' || c == 'r')) {
        groupwidth = 0.5f;
        groupkind = 1;
      } else {
        int valid = 0;
        groupwidth = fractionwidth(text, open, close, &valid);
        if (valid == 0) break;
        groupkind = 2;
        if (font != nullptr) groupwidth += font->rightslash - font->leftslash;
      }
    }
    if (font != nullptr && font->kernunit != 0.0f) {
      groupwidth = (font->widths['0' - 32] / font->kernunit) *
                       (groupwidth - 0.55f) * (1.0f + widthfactor) +
                   0.55f;
    }
    total += runwidth(pos, open);
    if (!msgok()) return 0;
    total += groupwidth;
    kind = groupkind;
    pos = close + 1;
  }
  total += runwidth(pos, last);
  if (!msgok()) return 0;
  total += font == nullptr ? 0.41f : 0.53f;
  *width = total;
  return kind;
}

void measuretextlines(zfont* font, const char* text, float widthfactor, int length, float size,
                      int fractionflag, float* width, float* height) {
  *width = 0.0f;
  *height = 0.0f;
  if (length < 0) length = 0;
  int lines = 0;
  int firstkind = 0;
  float widest = 0.0f;
  int start = 0;
  for (;;) {
    int end = length;
    for (int i = start; i + 4 <= length; i += charbytes(text, i)) {
      if (text[i] == '{' && upperascii(text[i + 1]) == 'N' && upperascii(text[i + 2]) == 'L' &&
          text[i + 3] == '}') {
        end = i;
        break;
      }
    }
    float w = 0.0f;
    const int kind = measuretextline(start, end, font, text, widthfactor, &w);
    if (!msgok()) return;
    if (lines == 0) firstkind = kind;
    widest = std::max(widest, w);
    ++lines;
    if (end >= length) break;
    start = end + 4;
  }
  *width = widest * size;
  float h = (static_cast<float>(lines) * 1.5f + 0.2f) * size;
  if (firstkind != 0) h += (firstkind == 2 && fractionflag != 0 ? 0.204f : 0.0466667f) * size;
  *height = h;
}

void measuretext(zfont* font, float widthfactor, const char* text, int length, float size,
                 float* width, float* height) {
  measuretextlines(font, text, widthfactor, length, size, 0, width, height);
}
