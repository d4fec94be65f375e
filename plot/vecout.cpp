#include "plot/vecout.h"

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/graphics/imagefiles.h"
#include "korvid/settings.h"

zvecoutstate gvecout{127, 'T', 69, {91, 91, 91, 91, 91}, 91, 0, false, {}, {}};

void resetoutputstate(int mask, char letter, int threshold) {
  gvecout.mask = static_cast<uint8_t>(mask);
  gvecout.letter = letter;
  gvecout.threshold = threshold;
  for (int& s : gvecout.slots) s = 91;
  gvecout.lowest = 91;
  gvecout.stop = 0;
}

void recordoutputerror(int code) {
  int carried = code;
  for (int& slot : gvecout.slots) {
    if (slot == carried) break;
    if (slot > carried) std::swap(slot, carried);
  }
  if (code < gvecout.lowest) gvecout.lowest = code;
}

void outputmessagecode(char code[6]) {
  if (gvecout.lowest >= 91) {
    std::memset(code, ' ', 6);
    return;
  }
  code[0] = gvecout.letter;
  for (int i = 0; i < 5; ++i) code[i + 1] = gvecout.slots[i] > 90 ? '-' : static_cast<char>(gvecout.slots[i]);
}

bool outputwritable() { return gvecout.threshold < gvecout.lowest && gvecout.stop == 0; }

void writeoutputbytes(const char* data, size_t length) {
  if (!outputwritable() || !gvecout.open) return;
  gvecout.bytes.append(data, length);
}

void writeoutputtext(const char* text) {
  if (!outputwritable() || !gvecout.open) return;
  gvecout.bytes.append(text);
  gvecout.bytes.push_back('\n');
}

void copyfiletooutput(const char* name) {
  if (!outputwritable()) return;
  std::string file = name;
  struct stat sb;
  if (::stat(name, &sb) != 0) {
    const char* value = getenvsetting(name);
    if (value[0] != '\0') {
      file = value;
    } else {
      // The prologue files of the document mode lie beside the plot
      // prologue unless a setting names them.
      const std::string beside = getenvsetting("AI3PROLOGP");
      const size_t cut = beside.find_last_of('/');
      if (cut != std::string::npos) file = beside.substr(0, cut + 1) + name;
    }
  }
  std::vector<uint8_t> bytes;
  if (!readwholefile(file.c_str(), &bytes, 16u * 1024 * 1024)) {
    recordoutputerror(66);
    return;
  }
  // Carriage returns become the output's own line ends.
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = static_cast<char>(bytes[i]);
    if (c == '\r') {
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
      text.push_back('\n');
    } else {
      text.push_back(c);
    }
  }
  writeoutputbytes(text.data(), text.size());
}

std::string creationdatetext(long long seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  static const char* const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[40];
  std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %04d", kDays[tm.tm_wday % 7], kMonths[tm.tm_mon % 12],
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, (tm.tm_year + 1900) % 10000);
  return text;
}

void writecreationdate() {
  const std::string line = "%%CreationDate: " + creationdatetext(static_cast<long long>(std::time(nullptr)));
  writeoutputtext(line.c_str());
}

void vecoutopenfile(const char* name) {
  gvecout.open = true;
  gvecout.name = name != nullptr ? name : "";
  gvecout.bytes.clear();
}

void vecoutclosefile() {
  if (!gvecout.open) return;
  gvecout.open = false;
  if (gvecout.name.empty()) {
    recordoutputerror(66);
  } else if (!writefileatomic(gvecout.name.c_str(), reinterpret_cast<const uint8_t*>(gvecout.bytes.data()),
                              gvecout.bytes.size())) {
    recordoutputerror(67);
  }
  gvecout.bytes.clear();
  gvecout.bytes.shrink_to_fit();
}

void vecoutabandonfile() {
  gvecout.open = false;
  gvecout.bytes.clear();
}

void replacetext(const char* pattern, std::string* text, const char* replacement, bool all) {
  const size_t plen = std::strlen(pattern);
  if (plen == 0) return;
  std::string out;
  size_t pos = 0;
  bool done = false;
  while (!done) {
    const size_t at = text->find(pattern, pos);
    if (at == std::string::npos) break;
    out.append(*text, pos, at - pos);
    out.append(replacement);
    pos = at + plen;
    done = !all;
  }
  out.append(*text, pos, std::string::npos);
  if (out.size() > 4094) out.resize(4094);
  *text = out;
}

void unitdirection(zcoord_tag a, zcoord_tag b, zcoord_tag* direction, float* length) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float d = std::sqrt(dx * dx + dy * dy);
  *length = d;
  if (d < 0.005f) *direction = {0.0f, 0.0f};
  else *direction = {dx / d, dy / d};
}

void arcfromthreepoints(zcoord_tag a, zcoord_tag b, zcoord_tag c, zgeomline* out) {
  zcoord_tag d1, d2;
  float l1, l2;
  unitdirection(a, b, &d1, &l1);
  unitdirection(b, c, &d2, &l2);
  const float m = std::hypot(c.x - a.x, c.y - a.y);
  float y = 0.0f, x = 1.0f;
  const bool defined = (d1.x != 0.0f || d1.y != 0.0f) && (d2.x != 0.0f || d2.y != 0.0f);
  if (defined) {
    y = d1.x * d2.y - d1.y * d2.x;
    x = d1.x * d2.x + d1.y * d2.y;
  }
  const float h = std::atan2(y, x);
  out->startx = a.x;
  out->starty = a.y;
  out->endx = c.x;
  out->endy = c.y;
  if (std::fabs(y) >= 1e-5f) {
    const float r = (m / 2) / std::fabs(y);
    out->sweep = 2 * h;
    out->radius = r;
    out->length = std::fabs(2 * h) * r;
    zcoord_tag n{-(c.y - a.y) / m, (c.x - a.x) / m};
    if (h < 0) n = {-n.x, -n.y};
    out->centrex = (a.x + c.x) / 2 + r * x * n.x;
    out->centrey = (a.y + c.y) / 2 + r * x * n.y;
  } else if (x > 0 || m > 0.005f) {
    out->sweep = 0.0f;
    out->radius = -1.0f;
    out->length = m;
    out->centrex = out->centrey = 0.0f;
  } else {
    const float r = std::hypot(b.x - a.x, b.y - a.y) / 2;
    out->sweep = 6.2831855f;
    out->radius = r;
    out->length = 6.2831855f * r;
    out->centrex = a.x + r * d1.x;
    out->centrey = a.y + r * d1.y;
  }
}
