/*
 * Turns rule types and their pointages into what the type lists show: texts, sample pictures,
 * column and line widths, and drop-down heights. The functions share no state, but pointage 255
 * stands for "1.5" in both the parser and the text function, which must agree on it.
 */
#include "ui/common/util/ruletypelist.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/base/resources.h"

// Returns 0 on success, 21961 for malformed text and 21873 for a number outside 0 to 250. The
// output is written only on success.
uint32_t ParsePointageValue(const std::string& text, int* pointage) {
  if (text == "1.5") {
    *pointage = 255;
    return 0;
  }
  // Nine characters at most keep the number within the range of long.
  if (text.empty() || text.size() > 9) return 21961;
  size_t k = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (k == text.size()) return 21961;
  for (; k < text.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(text[k]))) return 21961;
  const long v = std::strtol(text.c_str(), nullptr, 10);
  if (v < 0 || v > 250) return 21873;
  *pointage = static_cast<int>(v);
  return 0;
}

std::string PointageValueText(int pointage) { return pointage == 255 ? "1.5" : std::to_string(pointage); }

std::string UsedTypeListText(int type, const std::string& displayname) {
  if (!displayname.empty()) return displayname;
  return std::string(qb::res::string(21755)) + " " + std::to_string(type);
}

bool ListsUsedType(int type) { return type != 99; }

int TypeTextColumn(int itemwidth, int widesttext) {
  const double limit = itemwidth * 0.618;
  const double column = std::max(static_cast<double>(widesttext + 5), itemwidth / 2.0);
  // The upper limit wins over the text width: at item width 200 a widest text of 80 gives 100, one
  // of 150 gives 123.
  return static_cast<int>(std::min(column, limit));
}

int SampleLineWidth(int pointage) {
  const int w = static_cast<int>(pointage * 0.25 * 25.4 / 72.0 / 0.29);
  // Thin rules would round down to nothing: pointage 2 computes to 0.6 and is drawn 1 wide, while
  // 8 gives 2.
  return std::max(w, 1);
}

// The exact keyword decides before the name. Among name words the first test that fits wins, so
// "perf" beats "cut crease". 0 means no picture.
uint32_t SamplePictureOf(const std::string& keyword, const std::string& name) {
  if (keyword == "RZIPPER") return 12810;
  if (keyword == "RZIGZAG") return 12809;
  if (keyword == "RPERF") return 12811;
  if (keyword == "RCUTCRE" || keyword == "RHALFCUTCRE") return 12812;
  if (keyword == "RHNOTCH") return 12813;
  if (keyword == "RVNOTCH") return 12814;
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto has = [&](const char* w) { return lower.find(w) != std::string::npos; };
  if (has("zipper") || has("tear edge")) return 12810;
  if (has("zigzag")) return 12809;
  if (has("perf")) return 12811;
  if (has("cut & crease") || has("cut crease")) return 12812;
  if (has("v-notch")) return has("cut") ? 12813 : 12814;
  return 0;
}

int TypeDropDownLines(int count, int usableheight, int lineheight) {
  int lines = std::min(std::max(count, 0), 20);
  // Leaves room for two more lines: 30 types at height 16 in 200 give 10.
  if (lineheight > 0 && (lines + 2) * lineheight > usableheight) lines = std::max(0, usableheight / lineheight - 2);
  return lines;
}

int PointageDropDownLines(int count) { return count <= 20 ? count + 2 : 22; }

std::string RuleTypeListText(const std::vector<std::string>& texts) {
  constexpr size_t kLimit = 4095;
  std::string out;
  bool first = true;
  for (const std::string& t : texts) {
    const size_t more = (first ? 0 : 2) + t.size();
    // Skips only the text that does not fit; a shorter one later may still go in.
    if (out.size() + more > kLimit) continue;
    if (!first) out += "\\\\";
    out += t;
    first = false;
  }
  return out;
}
