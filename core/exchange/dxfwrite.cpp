/*
 * Writes an R12 text DXF as pairs of group code and value, nearly all through group(), which does
 * nothing when no file is open, so a kit writer can be driven like any other. The caller keeps the
 * order: header() leaves the BLOCKS section open, beginentities() closes it and opens ENTITIES,
 * and endfile() closes that. Blocks therefore go between the first two calls, and the entities of
 * the drawing itself between the last two. A failed write is not reported where it happens; the
 * stream remembers it and close() returns it.
 */
#include "core/exchange/dxfwrite.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "platform/base/codepage.h"

namespace {

constexpr double kDegrees = 57.29577951308232;

}  // namespace

// Walks the text by whole characters, so a trail byte that equals "{" or "+" never starts a code.
// "{o}" becomes "%%d", "{1/2}" becomes "1/2", and "{abc}" is copied with its braces. A null text
// gives an empty string.
std::string dxfwrittentext(const char* text) {
  const std::string t = text != nullptr ? text : "";
  std::string out;
  size_t i = 0;
  while (i < t.size()) {
    const size_t n = qb::charlen(t.c_str() + i, t.c_str() + t.size());
    if (n > 1) {
      out.append(t, i, n);
      i += n;
      continue;
    }
    if (t.compare(i, 3, "+/-") == 0) {
      out += "%%p";
      i += 3;
      continue;
    }
    if (t[i] != '{') {
      out += t[i++];
      continue;
    }
    const size_t close = t.find('}', i + 1);
    // With no closing brace left, the rest is plain text, so it is copied in one go and the walk
    // ends.
    if (close == std::string::npos) {
      out.append(t, i, std::string::npos);
      break;
    }
    const std::string code = t.substr(i + 1, close - i - 1);
    // A fraction needs a slash and otherwise only digits, blanks and dots: "{1 1/2}" passes,
    // "{a/b}" does not.
    bool fraction = code.find('/') != std::string::npos && !code.empty();
    for (char c : code) fraction = fraction && ((c >= '0' && c <= '9') || c == '/' || c == ' ' || c == '.');
    if (code == "o" || code == "O") out += "%%d";
    else if (code == "V" || code == "v") out += "<>";
    else if (code == "\xD8") out += "%%c";
    else if (fraction) out += code;
    else out.append(t, i, close + 1 - i);  // a brace text of no meaning is plain text
    i = close + 1;
  }
  return out;
}

std::string replacedots(const char* name) {
  std::string s = name != nullptr ? name : "";
  for (char& c : s) {
    if (c == '.') c = '_';
  }
  return s;
}

// The bare names "DXF" and "DWG" have just three characters and so select the text file; a longer
// name such as "dxf12" selects the kit.
bool CWriteDxfDwg::kitformat(const char* format) {
  if (format == nullptr || std::strlen(format) <= 3) return false;
  return strncasecmp(format, "DWG", 3) == 0 || strncasecmp(format, "DXB", 3) == 0 ||
         strncasecmp(format, "DXF", 3) == 0;
}

CWriteDxfDwg::CWriteDxfDwg(bool inch, const char* format, bool splines, const char* path, const char* comment)
    : kit_(kitformat(format)), inch_(inch), splines_(splines) {
  // The comment belongs to a kit drawing, which never shows it either.
  (void)comment;
  if (!kit_ && path != nullptr && path[0] != '\0') file_ = std::fopen(path, "wb");
  // Read only when there is a file to write, and before header(), which looks its line types up
  // here.
  if (file_ != nullptr) readlinedefinitions(findlinedefinitions().c_str(), inch, &linedefs_);
}

CWriteDxfDwg::~CWriteDxfDwg() { close(); }

// Only the first call can report a failure: once file_ is null, later calls, the destructor's
// among them, return true.
bool CWriteDxfDwg::close() {
  if (file_ == nullptr) return true;
  // Has to be asked before fclose, after which the stream no longer exists. fclose flushes what is
  // buffered and can fail by itself, so both results count.
  const bool failed = std::ferror(file_) != 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return !failed && closed;
}

// The file is opened in binary mode, so the line ends are spelled out here. Code 8 goes out as "
// 8".
void CWriteDxfDwg::group(int code, const char* value) {
  if (file_ == nullptr) return;
  std::fprintf(file_, "%3d\r\n%s\r\n", code, value);
}

// The layer, line type and colour of an entity. It has to follow the entity's group 0, which
// starts a new entity. Empty names fall back to layer "0" and CONTINUOUS.
void CWriteDxfDwg::common(const zexporttunerecord* r) {
  group(8, r->layer[0] != '\0' ? r->layer : "0");
  group(6, r->linetype[0] != '\0' ? r->linetype : "CONTINUOUS");
  char c[16];
  std::snprintf(c, sizeof c, "%d", r->colour);
  group(62, c);
}

void CWriteDxfDwg::header(const char* minx, const char* miny, const char* maxx, const char* maxy,
                            const char (*layers)[81], int layercount, const std::vector<std::string>& linetypes) {
  group(0, "SECTION");
  group(2, "HEADER");
  group(9, "$ACADVER");
  group(1, "AC1009");
  // Texts are written in the core's code page, and the file says which.
  char codepage[24];
  std::snprintf(codepage, sizeof codepage, "ANSI_%d", qb::syscodepage());
  group(9, "$DWGCODEPAGE");
  group(3, codepage);
  group(9, "$EXTMIN");
  group(10, minx);
  group(20, miny);
  group(9, "$EXTMAX");
  group(10, maxx);
  group(20, maxy);
  group(0, "ENDSEC");
  group(0, "SECTION");
  group(2, "TABLES");
  // The table is left out when it would have no entries.
  if (!linetypes.empty()) {
    char n[16];
    std::snprintf(n, sizeof n, " %d", static_cast<int>(linetypes.size()));
    group(0, "TABLE");
    group(2, "LTYPE");
    group(70, n);
    for (const std::string& lt : linetypes) {
      group(0, "LTYPE");
      group(2, lt.c_str());
      group(70, "64");
      group(3, lt.c_str());
      group(72, "65");
      const auto found = linedefs_.find(lt);
      if (found == linedefs_.end()) {
        // No pattern is known under this name: zero dashes and zero length still define it, so the
        // entities that name it refer to something.
        group(73, "0");
        group(40, "0.0");
        continue;
      }
      const CLineDefinition& d = *found->second;
      char v[40];
      std::snprintf(v, sizeof v, "%d", static_cast<int>(d.dashes.size()));
      group(73, v);
      // v is used again for each number, so each must be written before the next is formatted.
      formatexportnum(d.patternlength(), 6, false, v);
      group(40, v);
      for (double dash : d.dashes) {
        formatexportnum(dash, 6, false, v);
        group(49, v);
      }
    }
    group(0, "ENDTAB");
  }
  group(0, "TABLE");
  group(2, "LAYER");
  char count[16];
  std::snprintf(count, sizeof count, " %d", layercount);
  group(70, count);
  for (int i = 0; i < layercount; ++i) {
    group(0, "LAYER");
    group(2, layers[i]);
    group(70, "64");
    group(62, "7");
    group(6, "CONTINUOUS");
  }
  group(0, "ENDTAB");
  group(0, "ENDSEC");
  group(0, "SECTION");
  group(2, "BLOCKS");
}

void CWriteDxfDwg::beginblock(const char* name, int flags) {
  const std::string n = replacedots(name);
  char f[16];
  std::snprintf(f, sizeof f, "%d", flags);
  group(0, "BLOCK");
  group(8, "0");
  group(2, n.c_str());
  group(70, f);
  group(10, "0");
  group(20, "0");
  group(30, "0");
  group(3, n.c_str());
  // Group 1 with an empty value, its code two characters wide where group() writes three. It goes
  // past group(), hence the file check of its own.
  if (file_ != nullptr) std::fputs(" 1\r\n\r\n", file_);
}

void CWriteDxfDwg::endblock() { group(0, "ENDBLK"); }

void CWriteDxfDwg::beginentities() {
  group(0, "ENDSEC");
  group(0, "SECTION");
  group(2, "ENTITIES");
}

void CWriteDxfDwg::endfile() {
  group(0, "ENDSEC");
  group(0, "EOF");
}

void CWriteDxfDwg::insert(const char* name, const char* x, const char* y, const char* sx, const char* sy,
                            const char* angle) {
  group(0, "INSERT");
  group(8, "0");
  group(2, replacedots(name).c_str());
  group(10, x);
  group(20, y);
  group(30, "0");
  group(41, sx);
  group(42, sy);
  group(50, angle);
}

void CWriteDxfDwg::line(const zexporttunerecord* r, const char* x1, const char* y1, const char* x2,
                          const char* y2) {
  group(0, "LINE");
  common(r);
  group(10, x1);
  group(20, y1);
  group(11, x2);
  group(21, y2);
}

namespace {

// out must hold 64 bytes; longer output is cut there. Infinity and NaN become 0, as their printed
// names would be no number to a reader.
void fmt9(double v, char* out) {
  if (!std::isfinite(v)) v = 0.0;
  std::snprintf(out, 64, "%.9lf", v);
}

}  // namespace

void CWriteDxfDwg::arc(const zexporttunerecord* r, double scale, int decimals, const zgeomline* item) {
  zexportarc a;
  arcgeometry(item, &a, decimals, scale);
  double start = std::atan2(a.starty - a.centrey, a.startx - a.centrex) * kDegrees;
  double end = start + a.sweep * kDegrees;
  // A DXF arc runs counterclockwise from its start angle to its end angle, so a clockwise one is
  // written from its other end: start 90 and sweep -90 give an end of 0, written as 0 to 90. The
  // angles are not brought into 0 to 360.
  if (a.sweep < 0) std::swap(start, end);
  char cx[64], cy[64], rad[64], s[64], e[64];
  fmt9(a.centrex * scale, cx);
  fmt9(a.centrey * scale, cy);
  fmt9(a.radius * scale, rad);
  fmt9(start, s);
  fmt9(end, e);
  group(0, "ARC");
  common(r);
  group(10, cx);
  group(20, cy);
  group(40, rad);
  group(50, s);
  group(51, e);
}

// Start point and sweep are not written: a CIRCLE has only centre and radius.
void CWriteDxfDwg::circle(const zexporttunerecord* r, double scale, int decimals, const zgeomline* item) {
  zexportarc a;
  arcgeometry(item, &a, decimals, scale);
  char cx[64], cy[64], rad[64];
  fmt9(a.centrex * scale, cx);
  fmt9(a.centrey * scale, cy);
  fmt9(a.radius * scale, rad);
  group(0, "CIRCLE");
  common(r);
  group(10, cx);
  group(20, cy);
  group(40, rad);
}

void CWriteDxfDwg::text(const zexporttunerecord* r, const char* text, int decimals, const char* x, const char* y,
                          double height, const char* angle) {
  std::string t;
  for (const char* p = text; *p != '\0';) {
    // A double-byte character whose trail byte reads as a caret is no
    // caret, and a character is never cut in two at the end.
    const size_t n = qb::charlen(p);
    // The value is held to 4095 bytes; a character that would pass that is left out whole, with
    // all that follows it.
    if (t.size() + n > 4095) break;
    // Group 1 is one line: a line break inside would end the value early.
    if (n == 1 && (*p == '\r' || *p == '\n')) {
      ++p;
      continue;
    }
    t.append(p, n);
    // In DXF text a caret introduces a control character, and a caret followed by a blank stands
    // for the caret itself. At the size limit the blank is left out.
    if (n == 1 && *p == '^' && t.size() < 4095) t += ' ';
    p += n;
  }
  char h[40];
  formatexportnum(height * 1.3, decimals, false, h);
  group(0, "TEXT");
  common(r);
  group(10, x);
  group(20, y);
  group(40, h);
  group(41, "0.9");
  group(50, angle);
  group(1, t.c_str());
  group(72, "0");
}

void CWriteDxfDwg::dimension(const zexporttunerecord* r, const char* text, int block, int type,
                               const char* textangle, const std::pair<int, std::string>* points, int count) {
  group(0, "DIMENSION");
  group(1, text);
  char name[24];
  std::snprintf(name, sizeof name, "*D%d", block);
  group(2, name);
  group(3, "STANDARD");
  char t[16];
  // 32 is the DXF flag for a block that belongs to this dimension alone, added to the type: a
  // diametric dimension, type 3, is written as 35.
  std::snprintf(t, sizeof t, "%d", type + 32);
  group(70, t);
  common(r);
  // The angle arrives as text, so zero is recognised by its two spellings, with no decimals and
  // with six.
  if (textangle != nullptr && std::strcmp(textangle, "0") != 0 && std::strcmp(textangle, "0.000000") != 0)
    group(53, textangle);
  for (int i = 0; i < count; ++i) group(points[i].first, points[i].second.c_str());
}
