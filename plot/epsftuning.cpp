/*
 * Reads the tuning of EPSF plots into gepsf and bends CMYK colours through a map. loadepsftuning
 * resets the settings, finds the device's file and passes its text through splitlines and
 * readline; the colour map named there is loaded after the last line. The map lives in gmap and
 * gmapcount and begins with 16 corner entries that change nothing, to which a map file adds its
 * own. mapcolour blends the shifts of these entries by distance, and builds the corners itself if
 * no map was loaded before.
 */
#include "plot/epsftuning.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/graphics/imagefiles.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/settingcmds.h"
#include "korvid/settings.h"

zepsfsettings gepsf;

namespace {

// One known colour and what it should become, both as c, m, y, k in percent.
struct zmapentry {
  float from[4];
  float to[4];
};

std::vector<zmapentry> gmap;   // storage kept from one load to the next
// The entries in use. Slots of gmap beyond this count may hold an earlier map and must not be
// read.
int gmapcount = 0;

constexpr size_t kLineMax = 132;
constexpr size_t kFileMax = 4u * 1024 * 1024;

// The text's lines, each cut to the longest line a channel reads.
std::vector<std::string> splitlines(const char* text, size_t length) {
  std::vector<std::string> lines;
  std::string cur;
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') {
      // A carriage return and line feed pair ends one line, not two.
      if (c == '\r' && i + 1 < length && text[i + 1] == '\n') ++i;
      lines.push_back(cur);
      cur.clear();
    } else if (cur.size() < kLineMax) {
      cur.push_back(c);
    }
  }
  // A last line without a line end still counts; empty lines elsewhere are returned as empty
  // strings.
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

std::vector<std::string> splitwords(const std::string& line) {
  std::vector<std::string> words;
  std::string w;
  for (const char c : line) {
    // Blanks, tabs and other control bytes separate words. The cast keeps bytes above 127 from
    // turning negative and being taken for separators.
    if (static_cast<unsigned char>(c) <= 32) {
      if (!w.empty()) words.push_back(w);
      w.clear();
    } else {
      w.push_back(c);
    }
  }
  if (!w.empty()) words.push_back(w);
  return words;
}

// Upper-case letters of the keyword are required, lower-case ones may be
// left off.
bool matches(const std::string& word, const char* keyword) {
  // Case in the word does not matter, but the keyword's case sets the shortest form: for "WIDth"
  // the words "wid", "WIDT" and "width" match, while "WI" fails because the next letter, D, is a
  // capital.
  const size_t n = word.size();
  const size_t klen = std::strlen(keyword);
  if (n < 1 || n > 10 || n > klen) return false;
  for (size_t i = 0; i < n; ++i) {
    const char a = word[i], b = keyword[i];
    const char ua = (a >= 'a' && a <= 'z') ? static_cast<char>(a - 32) : a;
    const char ub = (b >= 'a' && b <= 'z') ? static_cast<char>(b - 32) : b;
    if (ua != ub) return false;
  }
  if (n < klen) {
    const char next = keyword[n];
    return next == ' ' || (next >= 'a' && next <= 'z');
  }
  return true;
}

// The whole word has to be a number, so "12x" fails, and out is written only on success.
bool readint(const std::vector<std::string>& w, size_t i, int* out) {
  if (i >= w.size()) return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(w[i].c_str(), &end, 10);
  if (end == w[i].c_str() || *end != '\0' || errno != 0 || v < -1000000 || v > 1000000) return false;
  *out = static_cast<int>(v);
  return true;
}

bool readreal(const std::vector<std::string>& w, size_t i, float* out) {
  if (i >= w.size()) return false;
  char* end = nullptr;
  const double v = std::strtod(w[i].c_str(), &end);
  // strtod also accepts "nan" and "inf", which are refused here; the 1e30 limit keeps the
  // conversion to float in range.
  if (end == w[i].c_str() || *end != '\0' || !std::isfinite(v) || std::fabs(v) > 1e30) return false;
  *out = static_cast<float>(v);
  return true;
}

// Cuts at 259 characters to leave room for the terminator in the 260-byte name fields.
void copyname(char* dest, const std::string& word) {
  const size_t n = std::min<size_t>(word.size(), 259);
  std::memcpy(dest, word.data(), n);
  dest[n] = '\0';
}

// Reads a line such as "PEN 3 CMYK 0 100 100 0 WID 0.7". Values are gathered in locals first, so a
// line that breaks off halfway changes no pen. A number outside 1..27 still returns true: the line
// is understood but stores nothing.
bool penline(const std::vector<std::string>& w) {
  if (w.empty() || !matches(w[0], "PEN")) return false;
  int n = 0, c = 0, m = 0, y = 0, k = 0;
  float width = 0;
  if (!readint(w, 1, &n) || w.size() < 3 || !matches(w[2], "CMYK") || !readint(w, 3, &c) || !readint(w, 4, &m) ||
      !readint(w, 5, &y) || !readint(w, 6, &k) || w.size() < 8 || !matches(w[7], "WIDth") || !readreal(w, 8, &width))
    return false;
  if (n >= 1 && n <= kEpsfPens) {
    zepsfpen& p = gepsf.pens[n];
    p.cmyk[0] = static_cast<float>(c);
    p.cmyk[1] = static_cast<float>(m);
    p.cmyk[2] = static_cast<float>(y);
    p.cmyk[3] = static_cast<float>(k);
    p.width = width;
  }
  return true;
}

void readline(const std::string& line) {
  const std::vector<std::string> w = splitwords(line);
  if (w.empty()) return;
  if (penline(w)) return;
  if (matches(w[0], "PAGESIZE")) {
    // Values are stored in this order until one does not read, so "PAGESIZE 210 297" sets the
    // minimum size alone. The flag needs all four.
    float* slots[4] = {&gepsf.minwidth, &gepsf.minheight, &gepsf.pagewidth, &gepsf.pageheight};
    int read = 0;
    for (int i = 0; i < 4; ++i) {
      float v;
      if (!readreal(w, static_cast<size_t>(i + 1), &v)) break;
      *slots[i] = v;
      ++read;
    }
    if (read > 0) {
      if (read == 4) gepsf.pagesizeflag = 1;
      return;
    }
  }
  if (matches(w[0], "MARGINS")) {
    int read = 0;
    for (int i = 0; i < 4; ++i) {
      float v;
      if (!readreal(w, static_cast<size_t>(i + 1), &v)) break;
      gepsf.margins[i] = v;
      ++read;
    }
    if (read > 0) return;
  }
  if (matches(w[0], "COLORMAP") && w.size() > 1) {
    // With the option off the line is still used up, and the name read before stays as it was.
    if (gcolourmap) copyname(gepsf.colourmap, w[1]);
    return;
  }
  if (matches(w[0], "INSERT") && w.size() > 1) {
    copyname(gepsf.insertfile, w[1]);
    return;
  }
  if (matches(w[0], "APPENDD")) gepsf.endofjob = 1;
}

void resetcorners() {
  if (gmap.size() < 16) gmap.resize(16);
  // Bit j of i decides whether ink j is 0 or 100: i = 5 has bits 0 and 2 set and gives (100, 0,
  // 100, 0). Equal from and to mean no shift.
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 4; ++j) gmap[static_cast<size_t>(i)].from[j] = gmap[static_cast<size_t>(i)].to[j] =
                                      (i >> j) & 1 ? 100.0f : 0.0f;
  gmapcount = 16;
}

// A file that exists under the name wins; then the value of the setting with that name; failing
// both, the name itself is returned.
std::string settingfile(const char* name) {
  struct stat sb;
  if (::stat(name, &sb) == 0) return name;
  const char* value = getenvsetting(name);
  return value[0] != '\0' ? std::string(value) : std::string(name);
}

// The negated comparison sends NaN to 0 as well.
float clamp100(float v) { return !(v >= 0.0f) ? 0.0f : v > 100.0f ? 100.0f : v; }

}  // namespace

// Defaults are black pens of half a point. pens[0] stays zero, since pens are numbered from 1.
void resetepsfsettings() {
  std::memset(&gepsf, 0, sizeof gepsf);
  for (int i = 1; i <= kEpsfPens; ++i) {
    gepsf.pens[i].cmyk[3] = 100.0f;
    gepsf.pens[i].width = 0.5f;
  }
  gepsf.minwidth = gepsf.minheight = 20.0f;
  gepsf.pagewidth = gepsf.pageheight = 2743.2f;
}

void readepsftuningtext(const char* text, size_t length) {
  for (const std::string& line : splitlines(text, length)) readline(line);
  // Loaded once after all lines, so that the last COLORMAP line decides.
  loadcolourmap(gepsf.colourmap);
}

void loadepsftuning(const char* device) {
  resetepsfsettings();
  std::string name = "TUNE.";
  name.append(device != nullptr ? device : "", device != nullptr ? strnlen(device, 255) : 0);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  std::vector<uint8_t> bytes;
  if (!readwholefile(settingfile(name.c_str()).c_str(), &bytes, kFileMax)) {
    // Without a tuning file the map of an earlier device must still be dropped.
    loadcolourmap("");
    return;
  }
  readepsftuningtext(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void loadcolourmaptext(const char* text, size_t length) {
  resetcorners();
  bool started = false;
  for (const std::string& line : splitlines(text, length)) {
    if (!started) {
      // Everything up to and including the first line that begins with COLORMAP in capitals is
      // skipped.
      started = line.compare(0, 8, "COLORMAP") == 0;
      continue;
    }
    char name[140];
    float v[8];
    // A data line is a name, four numbers to match and four to produce. The name buffer is longer
    // than any line from splitlines, and lines without all nine fields are passed over.
    if (std::sscanf(line.c_str(), "%139s %f %f %f %f %f %f %f %f", name, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                    &v[6], &v[7]) != 9)
      continue;
    bool finite = true;
    for (const float x : v) finite = finite && std::isfinite(x);
    if (!finite) continue;
    zmapentry e;
    for (int j = 0; j < 4; ++j) {
      e.from[j] = v[j];
      e.to[j] = v[j + 4];
    }
    bool corner = false;
    for (int i = 0; i < 16 && !corner; ++i) {
      // Compared as numbers: a "-0" in the file names the same corner as "0".
      const float* f = gmap[static_cast<size_t>(i)].from;
      if (f[0] == e.from[0] && f[1] == e.from[1] && f[2] == e.from[2] && f[3] == e.from[3]) {
        // A corner gets a new target instead of a second entry: mapcolour stops at the first entry
        // that fits, so the unchanged corner would hide one added later.
        std::memcpy(gmap[static_cast<size_t>(i)].to, e.to, sizeof e.to);
        corner = true;
      }
    }
    if (corner) continue;
    // Slots left from an earlier load are filled before the vector grows.
    if (static_cast<size_t>(gmapcount) < gmap.size()) gmap[static_cast<size_t>(gmapcount)] = e;
    else gmap.push_back(e);
    ++gmapcount;
  }
}

void loadcolourmap(const char* name) {
  if (name == nullptr || name[0] == '\0') {
    resetcorners();
    return;
  }
  // Only a plain file is a map: a device or pipe named in a tuning file
  // would stall the plot waiting for input.
  const std::string path = settingfile(name);
  struct stat sb;
  std::vector<uint8_t> bytes;
  if (::stat(imagesyspath(path.c_str()).c_str(), &sb) != 0 || !S_ISREG(sb.st_mode) ||
      !readwholefile(path.c_str(), &bytes, kFileMax)) {
    resetcorners();
    return;
  }
  loadcolourmaptext(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

int colourmapcount() { return gmapcount; }

// Averages shifts, not colours, so a map of plain corners returns its input. Each entry weighs 1
// over the fourth power of its distance: with one entry 10 away shifting by 10 and another 20 away
// shifting by 0, the weights are 16 to 1 and the shift is 9.4.
void mapcolour(float c, float m, float y, float k, float* oc, float* om, float* oy, float* ok) {
  if (gmapcount < 16) resetcorners();
  const double x[4] = {c, m, y, k};
  double sum[4] = {0, 0, 0, 0};
  double weights = 0;
  float* out[4] = {oc, om, oy, ok};
  for (int i = 0; i < gmapcount; ++i) {
    const zmapentry& e = gmap[static_cast<size_t>(i)];
    double d = 0;
    for (int j = 0; j < 4; ++j) d += (x[j] - e.from[j]) * (x[j] - e.from[j]);
    // Within 0.01 of an entry its target is taken outright, which also avoids dividing by zero.
    if (d < 1e-4) {
      for (int j = 0; j < 4; ++j) *out[j] = clamp100(e.to[j]);
      return;
    }
    const double w = 1.0 / (d * d);
    weights += w;
    for (int j = 0; j < 4; ++j) sum[j] += w * (e.to[j] - e.from[j]);
  }
  for (int j = 0; j < 4; ++j) {
    const double v = weights > 0 ? x[j] + sum[j] / weights : x[j];
    *out[j] = clamp100(std::isfinite(v) ? static_cast<float>(v) : static_cast<float>(x[j]));
  }
}

float getkeyreal(int k) {
  // A missing keyword and one without a value both give 0, so the caller cannot tell them from a
  // given 0.
  if (!haskey(k)) return 0.0f;
  const zkeyslot& s = keyslot(k);
  return s.valuecount > 0 ? cmdvalue(s.firstvalue) : 0.0f;
}
