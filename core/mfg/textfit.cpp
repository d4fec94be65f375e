#include "core/mfg/textfit.h"

#include <string>
#include <vector>

#include "core/func/textutil.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/style/fonts.h"

namespace {

constexpr int kMaxText = 4095;

// Bytes of the character at i (code page 936: a lead byte takes two).
int charlength(const std::string& s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  return c >= 0x81 && c <= 0xfe && i + 1 < s.size() ? 2 : 1;
}

struct zmeasure {
  zfont* font;
  float size;
  float factor;
  void operator()(const std::string& s, float* w, float* h) const {
    measuretextlines(font, s.c_str(), 1.0f, static_cast<int>(s.size()), size, 0, w, h);
    clearmsg();
    *w *= factor;
  }
  float width(const std::string& s) const {
    float w = 0, h = 0;
    (*this)(s, &w, &h);
    return w;
  }
  float height(const std::string& s) const {
    float w = 0, h = 0;
    (*this)(s, &w, &h);
    return h;
  }
};

}  // namespace

bool wraptextwidth(zdoc_tag* doc, ztextitem* text, float width, float height) {
  if (text == nullptr) return false;
  const int n = longstrlen(text->text);
  if (n <= 0) return false;
  std::string shown(static_cast<size_t>(n) + 1, '\0');
  const int got = copylongtext(text->text, shown.data(), n + 1);
  shown.resize(static_cast<size_t>(got > 0 ? std::min(got, std::min(n, kMaxText)) : 0));
  if (shown.empty()) return false;
  const float size = text->cell.size;
  zfont* font = doc != nullptr ? getfont(doc, text->typecode) : nullptr;
  clearmsg();
  const zmeasure measure{font, size, text->widthscale > 0 ? text->widthscale : 1.0f};
  const float usable = width * 0.997f - 0.2f * size;
  const float tall = height + 0.66f * size;

  // Lines of whole words; a word wider than the width alone is broken
  // after its last character that fits.
  std::vector<std::string> words;
  for (size_t i = 0; i < shown.size();) {
    while (i < shown.size() && shown[i] == ' ') ++i;
    size_t j = i;
    while (j < shown.size() && shown[j] != ' ') j += static_cast<size_t>(charlength(shown, j));
    if (j > i) words.push_back(shown.substr(i, j - i));
    i = j;
  }
  std::vector<std::string> lines;
  std::string line;
  for (size_t k = 0; k < words.size(); ++k) {
    std::string word = words[k];
    const std::string joined = line.empty() ? word : line + " " + word;
    if (measure.width(joined) <= usable) {
      line = joined;
      continue;
    }
    if (!line.empty()) {
      lines.push_back(line);
      line.clear();
    }
    while (measure.width(word) > usable) {
      size_t cut = 0;
      for (size_t i = 0; i < word.size();) {
        const size_t next = i + static_cast<size_t>(charlength(word, i));
        if (measure.width(word.substr(0, next)) > usable) break;
        cut = next;
        i = next;
      }
      if (cut == 0) cut = static_cast<size_t>(charlength(word, 0));
      if (cut >= word.size()) break;
      lines.push_back(word.substr(0, cut));
      word = word.substr(cut);
    }
    line = word;
  }
  if (!line.empty()) lines.push_back(line);

  std::string wrapped;
  bool dropped = false;
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::string candidate = wrapped.empty() ? lines[k] : wrapped + "{nl}" + lines[k];
    if (measure.height(candidate) > tall) {
      if (k == 0) return false;
      dropped = true;
      break;
    }
    wrapped = candidate;
  }
  if (dropped || measure.width(wrapped) > usable) {
    while (wrapped.size() > 1 && measure.width(wrapped + "*") > usable) {
      // Step back over whole characters.
      size_t last = 0;
      for (size_t i = 0; i < wrapped.size(); i += static_cast<size_t>(charlength(wrapped, i))) last = i;
      wrapped.resize(last);
    }
    wrapped += "*";
  }
  setlongstr(&text->text, wrapped.c_str(), static_cast<int>(wrapped.size()));
  measuretextitemextent(doc, text);
  clearmsg();
  return true;
}
