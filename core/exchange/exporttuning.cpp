// The export tuning file: a header check, one line of up to eleven setting
// numbers, then entries of two lines each (what to match, what to write).
// Outside files: every field is cut to its storage, numbers that do not
// read (or read as NaN) keep their defaults, and a broken entry ends the
// reading with the entries before it.
#include "core/exchange/exporttuning.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/numformat.h"
#include "core/geom/chainpos.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/style/ruletypes.h"

namespace {

constexpr size_t kLineMax = 132;
constexpr size_t kWordMax = 131;
constexpr size_t kNameMax = 79;

// Cuts to kNameMax or to the field less its terminator, whichever is smaller, and always
// terminates. size must be at least 1, since size - 1 would wrap at 0.
void copycut(char* out, size_t size, const std::string& s) {
  size_t n = s.size();
  if (n > kNameMax) n = kNameMax;
  if (n > size - 1) n = size - 1;
  std::memcpy(out, s.data(), n);
  out[n] = '\0';
}

// Lines of the file, each cut to its first 132 characters, without the
// line break.
std::vector<std::string> splitlines(const char* text, long length) {
  std::vector<std::string> lines;
  long i = 0;
  while (i < length) {
    long j = i;
    while (j < length && text[j] != '\n') ++j;
    // The carriage return goes before the cut, so it does not count towards the 132 characters. A
    // last line without a line break is still kept, and a final line break adds no empty line.
    long end = j;
    if (end > i && text[end - 1] == '\r') --end;
    size_t n = static_cast<size_t>(end - i);
    if (n > kLineMax) n = kLineMax;
    lines.emplace_back(text + i, n);
    i = j + 1;
  }
  return lines;
}

// Splits at blanks and tabs, so runs of them make no empty words. Words are cut to kWordMax
// characters.
std::vector<std::string> splitwords(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    if (j > i) words.push_back(line.substr(i, j - i > kWordMax ? kWordMax : j - i));
    i = j;
  }
  return words;
}

// Blank lines count as comments too. The marks "#" and "!" count only in the first column: a line
// that starts with a blank and then "#" is data. An empty line returns before line[0] is looked
// at.
bool iscomment(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return i == line.size() || line[0] == '#' || line[0] == '!';
}

// Always returns true; a word that gives no usable number shows only in *out keeping its value.
// That holds for "*", for text without leading digits and for numbers outside 16 bits. Trailing
// characters are ignored, so "12mm" reads as 12.
bool readint(const std::string& w, int16_t* out) {
  if (w == "*") return true;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(w.c_str(), &end, 10);
  if (end == w.c_str()) return true;
  if (v < INT16_MIN || v > INT16_MAX || errno == ERANGE) return true;
  *out = static_cast<int16_t>(v);
  return true;
}

void readreal(const std::string& w, double* out) {
  if (w == "*") return;
  char* end = nullptr;
  const double v = std::strtod(w.c_str(), &end);
  // strtod also accepts "inf" and "nan", which would upset the width comparisons later, so only
  // finite values up to 1e30 get through.
  if (end == w.c_str() || !std::isfinite(v) || std::fabs(v) > 1e30) return;
  *out = v;
}

// One to three digits are a rule code; any other word except "*" is a rule name, with "_" standing
// for a blank. So "105" is a code, while "1234" and "Zig_zag" are names. "*" leaves the record as
// it was.
void setrulefield(const std::string& w, zexporttunerecord* r) {
  if (w == "*") return;
  bool digits = !w.empty() && w.size() <= 3;
  for (char c : w) digits = digits && std::isdigit(static_cast<unsigned char>(c)) != 0;
  if (digits) {
    r->rulecode = static_cast<int16_t>(std::atoi(w.c_str()));
    return;
  }
  // A code that is not negative makes findexportrecord go on to the name test instead of letting
  // the entry match everything.
  r->rulecode = 41;
  std::string name = w;
  for (char& c : name) {
    if (c == '_') c = ' ';
  }
  copycut(r->rulename, sizeof r->rulename, name);
}

// star is the text that a "*" in the file stands for.
void setname(const std::string& w, const char* star, char* out, size_t size) {
  copycut(out, size, w == "*" ? std::string(star) : w);
}

// Line two of an entry; false when it has too few words for the kind.
bool readsecondline(int kind, const std::vector<std::string>& w, zexporttunerecord* r) {
  // Colour, layer and an optional line type: "3 CUT" gives colour 3, layer "CUT" and line type
  // "CONTINUOUS".
  if (kind == 4) {
    if (w.size() < 2) return false;
    readint(w[0], &r->colour);
    setname(w[1], "0", r->layer, sizeof r->layer);
    setname(w.size() >= 3 ? w[2] : "*", "CONTINUOUS", r->linetype, sizeof r->linetype);
    return true;
  }
  if (kind == 5 || kind == 6) {
    if (w.size() < 8) return false;
    double points = -1.0;
    readreal(w[0], &points);
    // The file gives points and the record keeps millimetres: 2 points become about 0.7056. A
    // negative or unreadable width leaves outwidth alone.
    if (points >= 0.0) r->outwidth = points * 0.35277778;
    if (w[1] != "*") {
      std::string dash = w[1];
      for (char& c : dash) {
        if (c == '_') c = ' ';
      }
      copycut(r->linetype, sizeof r->linetype, dash);
    }
    setname(w[2], "Structure", r->layer, sizeof r->layer);
    if (w[3] != "*") copycut(r->colourname, sizeof r->colourname, w[3]);
    // A "*" keeps the record's value; for black that is the 0 set by parseexporttuning, not the
    // 100 of a new record.
    readreal(w[4], &r->cyan);
    readreal(w[5], &r->magenta);
    readreal(w[6], &r->yellow);
    readreal(w[7], &r->black);
    if (w.size() >= 9) readint(w[8], &r->layerflag);
    return true;
  }
  // Remaining kinds need export code, auxiliary number and width; the rule height is optional.
  if (w.size() < 3) return false;
  readint(w[0], &r->exportcode);
  readint(w[1], &r->auxnumber);
  readreal(w[2], &r->outwidth);
  if (w.size() >= 4) readreal(w[3], &r->ruleheight);
  return true;
}

// Frees the old records first, so tuning->records must be null or a valid list even before the
// first use. The table styles are not touched.
void resettuning(int kind, zexporttuning* t) {
  freeexporttuning(t);
  static const int defaults[kExportHeaderCount] = {5, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0};
  std::memcpy(t->header, defaults, sizeof defaults);
  t->kind = kind;
  if (kind == 4 || kind == 7) t->header[3] = 1;
}

// Binary mode keeps the bytes as they are, and splitlines deals with the carriage returns. An
// empty file is a success with no text, which the parser then treats as a file without a header.
bool readfiletext(const char* filename, std::string* text) {
  if (filename == nullptr || filename[0] == '\0') return false;
  FILE* f = std::fopen(filename, "rb");
  if (f == nullptr) return false;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
  std::fclose(f);
  return true;
}

// Index of the first non-empty line, or the line count.
size_t firstline(const std::vector<std::string>& lines) {
  size_t i = 0;
  while (i < lines.size() && lines[i].find_first_not_of(" \t") == std::string::npos) ++i;
  return i;
}

// Both headers are 18 characters long. Letter case and anything after them are ignored, but the
// header must start in the first column.
bool istuningheader(const std::string& line) {
  if (line.size() < 18) return false;
  return strncasecmp(line.c_str(), "#ExportTuning V1.0", 18) == 0 ||
         strncasecmp(line.c_str(), "#ExportTuning V2.0", 18) == 0;
}

// The setting numbers of a header line as sscanf("%d %d ...") reads them.
int readheader(const std::string& line, int* numbers) {
  const char* p = line.c_str();
  int n = 0;
  while (n < kExportHeaderCount) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(p, &end, 10);
    // strtol that does not move means no further number: "5 3 x 1" gives two numbers, and the 1 is
    // not reached.
    if (end == p) break;
    numbers[n++] = v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
    p = end;
  }
  return n;
}

}  // namespace

// The caller owns the record until it is linked into a tuning, whose freeexporttuning then deletes
// it.
zexporttunerecord* newexporttunerecord(int kind) {
  auto* r = new zexporttunerecord;
  r->black = 100.0;
  if (kind == 4) {
    std::strcpy(r->linetype, "CONTINUOUS");
    std::strcpy(r->layer, "0");
  } else if (kind != 7) {
    std::strcpy(r->layer, "Structure");
  }
  return r;
}

zexporttunerecord* freeexporttuning(zexporttuning* tuning) {
  if (tuning == nullptr) return nullptr;
  zexporttunerecord* r = tuning->records;
  while (r != nullptr) {
    // The link has to be read before the record that holds it is deleted.
    zexporttunerecord* next = r->next;
    delete r;
    r = next;
  }
  tuning->records = nullptr;
  return nullptr;
}

namespace {

// One line of an open file, cut to its first 132 characters, without the
// line break; false at the end of the file.
bool readtuningline(FILE* f, std::string* line) {
  line->clear();
  int c = std::fgetc(f);
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    // Keeps one character more than the limit, so that a carriage return right after 132
    // characters can still be recognised and removed. The rest of a long line is read but dropped,
    // so the next call starts on a new line.
    if (line->size() < kLineMax + 1) line->push_back(static_cast<char>(c));
    c = std::fgetc(f);
  }
  if (!line->empty() && line->size() <= kLineMax + 1 && line->back() == '\r') line->pop_back();
  if (line->size() > kLineMax) line->resize(kLineMax);
  return true;
}

}  // namespace

// When *opened is true the caller must close *channel, even if the result is false because the
// file is of another kind. The channel then stands just after the first non-blank line, and
// exporttuningsplines goes on reading from there.
bool checkexporttuning(const char* filename, FILE** channel, bool* opened, bool* isexporttuning) {
  *channel = nullptr;
  *opened = false;
  *isexporttuning = false;
  if (filename == nullptr || filename[0] == '\0') return false;
  FILE* f = std::fopen(filename, "rb");
  if (f == nullptr) return false;
  *channel = f;
  *opened = true;
  std::string line;
  while (readtuningline(f, &line)) {
    // Blank lines before the header are allowed; the first line with content decides.
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    *isexporttuning = istuningheader(line);
    break;
  }
  return *isexporttuning;
}

// Returns 0 when the file does not open, 1 for a tuning file and 2 for any other file. splines may
// be null.
int exporttuningsplines(const char* filename, bool* splines) {
  if (splines != nullptr) *splines = false;
  FILE* f = nullptr;
  bool opened = false, tuning = false;
  checkexporttuning(filename, &f, &opened, &tuning);
  if (!opened) return 0;
  if (tuning) {
    std::string line;
    while (readtuningline(f, &line)) {
      if (iscomment(line)) continue;
      int numbers[kExportHeaderCount];
      const int n = readheader(line, numbers);
      // The eighth setting switches splines on, so a line of fewer than eight numbers leaves them
      // off: "5 3 0 0 0 1 0 1" gives true.
      if (splines != nullptr) *splines = n >= 8 && numbers[7] > 0;
      break;
    }
  }
  std::fclose(f);
  return tuning ? 1 : 2;
}

int exporttuningstate(const char* filename) { return exporttuningsplines(filename, nullptr); }

// Returns the number of entries kept. 0 does not mean an empty list: text without a header gets
// one default record, while a header with fewer than two settings leaves the list empty.
int parseexporttuning(int kind, int wanted, const char* text, long length, zexporttuning* tuning) {
  resettuning(kind, tuning);
  const std::vector<std::string> lines = splitlines(text, length);
  size_t i = firstline(lines);
  if (i >= lines.size() || !istuningheader(lines[i])) {
    tuning->records = newexporttunerecord(kind);
    tuning->records->byrule = kind == 4;
    return 0;
  }
  ++i;
  // Hands out the next line that is not a comment and steps past it. Blank and comment lines may
  // therefore also stand between the two lines of one entry.
  auto nextline = [&](std::string* out) {
    while (i < lines.size() && iscomment(lines[i])) ++i;
    if (i >= lines.size()) return false;
    *out = lines[i++];
    return true;
  };
  std::string line;
  if (!nextline(&line)) return 0;
  int numbers[kExportHeaderCount];
  const int n = readheader(line, numbers);
  // Only the numbers present replace defaults: a line "4 2" changes the first two settings and
  // leaves the other nine.
  for (int k = 0; k < n; ++k) tuning->header[k] = numbers[k];
  // Set again because the fourth number of the file may just have overwritten it.
  if (kind == 4 || kind == 7) tuning->header[3] = 1;
  if (n < 2) return 0;

  int count = 0;
  // Appending through the tail pointer keeps file order, which matters because findexportrecord
  // takes the first match.
  zexporttunerecord** tail = &tuning->records;
  std::string first, second;
  while (nextline(&first)) {
    const std::vector<std::string> w1 = splitwords(first);
    // The first word only counts towards the six; its content is not used.
    if (w1.size() < 6) break;
    auto* r = newexporttunerecord(kind);
    // A parsed entry starts from the plain defaults, not those of a
    // missing file.
    r->black = 0.0;
    r->linetype[0] = '\0';
    r->layer[0] = '\0';
    setrulefield(w1[1], r);
    readint(w1[2], &r->flagmatch);
    readreal(w1[3], &r->minwidth);
    readreal(w1[4], &r->maxwidth);
    readint(w1[5], &r->spare);
    // The record is not linked yet, so it must be deleted here before reading stops.
    if (!nextline(&second) || !readsecondline(kind, splitwords(second), r)) {
      delete r;
      break;
    }
    // With a wanted code only entries for that code stay, and their code becomes -1 so that they
    // match any rule afterwards. Others are skipped without being counted.
    if (wanted >= 0) {
      if (r->rulecode != wanted) {
        delete r;
        continue;
      }
      r->rulecode = -1;
    }
    *tail = r;
    tail = &r->next;
    ++count;
  }
  return count;
}

int readexporttuning(int kind, int wanted, const char* filename, zexporttuning* tuning) {
  std::string text;
  if (!readfiletext(filename, &text)) {
    resettuning(kind, tuning);
    tuning->records = newexporttunerecord(kind);
    tuning->records->byrule = kind == 4;
    return 0;
  }
  return parseexporttuning(kind, wanted, text.data(), static_cast<long>(text.size()), tuning);
}

// Looks the code up in ranges, first match first, and gives 0 for a code in none of them. A
// negative third number is an offset: 142 lies in 140 to 169 and becomes 142 - 139 = 3.
int ddes3linecode(int code) {
  struct range {
    int from, to, out;  // out < 0: code + out
  };
  static const range table[] = {
      {1, 1, 101},     {19, 19, 101},   {261, 261, 101}, {2, 2, 102},     {3, 3, 103},     {7, 7, 103},
      {4, 4, 104},     {5, 6, 105},     {8, 8, 117},     {9, 9, 107},     {10, 10, 10},    {11, 11, 11},
      {212, 212, 11},  {12, 12, 150},   {172, 174, 150}, {13, 13, 100},   {14, 14, 80},    {15, 15, 106},
      {16, 16, 108},   {17, 17, 152},   {18, 18, 199},   {85, 85, 12},    {213, 213, 12},  {92, 92, 312},
      {183, 183, 312}, {93, 93, 112},   {94, 94, 114},   {95, 95, 302},   {175, 175, 302}, {96, 96, 113},
      {97, 97, 14},    {98, 98, 13},    {100, 100, 201}, {101, 101, 202}, {102, 102, 203}, {103, 103, 204}, {104, 104, 205},
      {105, 105, 206}, {106, 106, 207}, {107, 107, 299}, {108, 108, 203}, {109, 109, 213}, {110, 110, 214},
      {111, 111, 210}, {120, 134, -119}, {140, 169, -139}, {170, 170, 151}, {171, 171, 153}, {217, 217, 153},
      {176, 176, 301}, {177, 177, 305}, {192, 192, 305}, {178, 178, 399}, {193, 193, 399}, {197, 197, 399},
      {179, 179, 300}, {194, 194, 300}, {184, 184, 306}, {185, 185, 308}, {186, 187, 311}, {191, 191, 310},
      {195, 196, 303}, {198, 198, 407}, {199, 199, 402}, {200, 200, 400}, {202, 202, 400}, {201, 201, 499},
      {211, 211, 800}, {216, 216, 154}, {218, 218, 115}, {219, 219, 116}, {220, 220, 501}, {221, 221, 500},
      {222, 222, 599}, {223, 223, 119}, {224, 224, 118}, {225, 226, -209}};
  for (const range& r : table) {
    if (code >= r.from && code <= r.to) return r.out < 0 ? code + r.out : r.out;
  }
  return 0;
}

// Some special rules are translated by the generic type they stand for, others get one code for
// their whole shape. Without a special rule the plain table decides.
int ddes3linecode(int code, const zruletype* special) {
  if (special == nullptr) return ddes3linecode(code);
  switch (special->kind) {
    case RKIND_PLAIN: case RKIND_OTHER: case RKIND_NOTCH: return ddes3linecode(special->gentype);
    case RKIND_WAVE: case RKIND_ZIGZAG: case RKIND_SCALOP: return 110;
    case RKIND_SIDBEV: case RKIND_EDGEBD: return 101;
    default: return 109;
  }
}

// With a name only special entries are compared, letter case included; without one, only plain
// entries by code and pointage. The result points into tuning->styles, or is null.
const zlinestyleentry* findtableentry(const zexporttuning* tuning, int code, int pointage, const char* name) {
  for (const zlinestyleentry& e : tuning->styles) {
    if (name != nullptr ? e.special && std::strcmp(e.name, name) == 0
                        : !e.special && e.code == code && e.pointage == pointage)
      return &e;
  }
  return nullptr;
}

bool needstableentry(const zruletype* special, const zlinestyleentry& entry) {
  // A plain rule of type 7 is always defined: the table marks it as such.
  if (entry.code == 7) return true;
  if (special == nullptr) return false;
  const bool rotary = special->rotary == 1;
  const bool height = special->ruleheight > 0.0f;
  // Pointage counts steps of 0.3556, so 2 is 0.7112; 255 is the exception and means 0.5334, one
  // and a half steps.
  const double pointwidth = entry.pointage == 255 ? 0.5334 : entry.pointage * 0.3556;
  // A width of 0 means none was set and is no mismatch. A width of 0.72 against pointage 2 differs
  // by 0.0088 and is one.
  const bool mismatch = special->width > 0.0f && std::fabs(special->width - pointwidth) > 0.005;
  switch (entry.exportcode) {
    case 101: case 104: return rotary || height || special->kind == RKIND_SIDBEV;
    case 102: return rotary || height || mismatch;
    case 103: return rotary || height || special->kind == RKIND_PLAIN;
    case 105: case 106: return rotary || height || special->kind == RKIND_PLAIN || mismatch;
    case 109: case 110: case 111: return true;
    default: return false;
  }
}

// codetext is "0" for codes 1 to 99, the negated entry number for a rule that is not plain, and
// the positive number for a plain one. Only the last case fills bridges, as an offset and a count.
void bridgetext(const zruletype* special, const zlinestyleentry* entry, int code, std::string* codetext,
                std::string* bridges, double length, double scale, int decimals) {
  bridges->clear();
  const int number = entry != nullptr ? entry->number : 0;
  if (code >= 1 && code <= 99) {
    *codetext = "0";
    return;
  }
  if (special == nullptr || special->kind != RKIND_PLAIN) {
    *codetext = std::to_string(-number);
    return;
  }
  *codetext = std::to_string(number);
  char num[40];
  auto put = [&](double v, int count) {
    formatexportnum(v * scale, decimals, false, num);
    *bridges = std::string(num) + " " + std::to_string(count);
  };
  // The pattern's lands and cuts as the perforation lays them out: its
  // land at the start, or at both ends, or centred on the rule.
  double f = special->land;
  const double s = special->repeatlen, g = rulecut(special), p = rulegap(special), m = g + p;
  switch (rulelanend(special)) {
    case 1:
      put(f, 0);
      return;
    case 2:
      // Zero cannot carry the minus sign that sets this case apart from a land at the start, so a
      // tiny negative number is written instead.
      if (f < 0.005) {
        *bridges = "-0.0001 0";
        return;
      }
      put(-f, 0);
      return;
    default: break;
  }
  // The divisions below need a positive pitch and repeat and finite lengths; otherwise a pattern
  // of offset 0 and count 0 is written.
  if (!(m > 0.0) || !std::isfinite(length) || !std::isfinite(f) || !(s > 0.0)) {
    put(0.0, 0);
    return;
  }
  // Lifts a far negative land by whole repeats to within one repeat below zero: with s = 10, a
  // land of -25 moves up by 2 repeats to -5.
  if (f < 0.0 && f < 0.005 - s) f += std::ceil((0.005 - s - f) / s) * s;
  // Counts the cuts that fit between the lands. For length 100, land 5, cut 6 and gap 4, the pitch
  // is 10 and trunc(84.005 / 10) + 1 = 9 cuts fit. The offset below is then (100 - 90 + 4) / 2 =
  // 7, which centres them.
  const double n = f >= 0.0 ? std::trunc((length - 2 * f - g + 0.005) / m) + 1
                            : std::trunc((2 * f + length - g + 0.005) / m) + 2;
  const int count = n > 0 && n < 1e6 ? static_cast<int>(n) : 0;
  double e = (length - count * m + p) / 2;
  if (f > 0.0 && e < f - 0.005) e += s / 2;
  put(e, count);
}

// *code and *width go in as the item's values and come out as the ones to write. Takes the first
// record whose rule, flag and width all fit, so narrower entries must stand before general ones.
// special, auxnumber and exactmatch may be null.
const zexporttunerecord* findexportrecord(const zexporttuning* tuning, int flagbyte, const zruletype* special,
                                          int* code, int* auxnumber, double* width, bool* exactmatch) {
  const zexporttunerecord* found = nullptr;
  bool exact = false;
  for (const zexporttunerecord* r = tuning->records; r != nullptr; r = r->next) {
    exact = false;
    bool match;
    // A negative rule code matches any rule, but does not count as an exact match.
    if (r->rulecode < 0) {
      match = true;
    } else if (r->rulename[0] != '\0') {
      match = special != nullptr && strcasecmp(special->name, r->rulename) == 0;
      exact = match;
    } else {
      // A special rule is compared by its generic type, not by its own code.
      match = special != nullptr ? r->rulecode == special->gentype : r->rulecode == *code;
      exact = match;
    }
    if (match && r->flagmatch >= 0 && flagbyte != r->flagmatch) match = false;
    // A negative minimum switches the width test off. Otherwise both ends have a tolerance of
    // 0.005, so a range from 0.70 to 1.00 still takes 0.698.
    if (match && r->minwidth >= 0.0 && (*width < r->minwidth - 0.005 || *width > r->maxwidth + 0.005)) match = false;
    if (match) {
      found = r;
      break;
    }
  }
  if (exactmatch != nullptr) *exactmatch = found != nullptr && exact;
  if (found == nullptr) {
    *code = -2;
    return nullptr;
  }
  // A code of -2 marks an item that is not to be written. It can come with a non-null record, so
  // callers must test the code as well as the pointer. An export code of -1 keeps the item's code,
  // which kind 7 then translates.
  if (*code == 215) {
    *code = -2;
  } else if (found->exportcode >= 0 || found->exportcode == -2) {
    *code = found->exportcode;
  } else if (tuning->kind == 7) {
    *code = ddes3linecode(*code, special);
  }
  if (auxnumber != nullptr) *auxnumber = found->auxnumber;
  // A negative output width means that the item keeps its own.
  if (found->outwidth >= 0.0) *width = found->outwidth;
  return found;
}

const zexporttunerecord* findexportrecordline(const zexporttuning* tuning, zdoc_tag* doc, const zlineitem* item,
                                              int* code, double* width, int* auxnumber) {
  *code = item->typecode;
  const zruletype* special = nullptr;
  // Only codes 41 to 79 are looked up among the document's rule types; without a document they are
  // treated like plain codes.
  if (*code >= 41 && *code <= 79 && doc != nullptr) special = findruletype(doc, *code);
  const int p = item->pointage;
  *width = p == 255 ? 0.5334 : p * 0.3556;
  if (special != nullptr && special->kind == 1 && special->width >= 0.005f) *width = special->width;
  return findexportrecord(tuning, item->bridgeset, special, code, auxnumber, width, nullptr);
}

// special must not be null: it is reset first and then set to the rule type found, even if the
// width returned comes from the pointage. Items other than lines and curves have width 0.
double itemexportwidth(zdoc_tag* doc, const zitem* item, const zruletype** special) {
  *special = nullptr;
  if (item->type != ITEM_LINE && item->type != ITEM_BEZIER) return 0.0;
  const int code = itemruletype(item), pointage = itempointage(item);
  // The core keeps no tool table outside its manufacturing output, so rules
  // of the tool codes 140 to 169 take their pointage's width.
  if (code >= 41 && code <= 79 && doc != nullptr) *special = findruletype(doc, code);
  if (*special != nullptr && (*special)->kind == RKIND_PLAIN && (*special)->width >= 0.005f) return (*special)->width;
  return pointage == 255 ? 0.5334 : pointage * 0.3556;
}

// Works out code, flag and width from the item type, then searches as findexportrecord does. An
// unsupported type gets code -2 and null without a search. Texts and images have flag 0 and width
// 0, so entries with a width range apply to them only if it reaches down to 0.
const zexporttunerecord* findexportrecorditem(const zexporttuning* tuning, bool ingroup, zdoc_tag* doc,
                                              const zitem* item, int* code, int* auxnumber, double* width,
                                              const zruletype** special, bool* exactmatch) {
  const zruletype* rule = nullptr;
  int flagbyte = 0;
  *width = 0.0;
  if (special != nullptr) *special = nullptr;
  if (exactmatch != nullptr) *exactmatch = false;
  switch (item->type) {
    case ITEM_TEXT: case ITEM_ARROW: case ITEM_DIM1: case ITEM_DIM2: case ITEM_DIM3: case ITEM_DIM4:
      *code = ingroup ? 14 : 20;
      break;
    case ITEM_IMAGE:
      *code = 14;
      break;
    case ITEM_LINE: case ITEM_BEZIER:
      *code = static_cast<const zitemhdr*>(item)->typecode;
      flagbyte = item->type == ITEM_LINE ? asline(item)->bridgeset : asbezier(item)->flag;
      *width = itemexportwidth(doc, item, &rule);
      break;
    default:
      *code = -2;
      return nullptr;
  }
  if (special != nullptr) *special = rule;
  return findexportrecord(tuning, flagbyte, rule, code, auxnumber, width, exactmatch);
}

double ruleheightof(zdoc_tag* doc, const zexporttunerecord* record, const zruletype* special) {
  if (record == nullptr) return 0.0;
  if (special != nullptr && doc != nullptr) {
    char name[40];
    // The variables are numbered from 1 for code 41, so code 43 reads TYPES.TP3.RULHT.
    std::snprintf(name, sizeof name, "TYPES.TP%d.RULHT", special->code - 40);
    // A message that was already pending must survive, so it is cleared below only if there was
    // none before the lookup.
    const bool wasok = msgok();
    float v = 0.0f;
    const bool found = getrealvarbyname(doc, name, &v) == 1;
    // A rule type without a height variable is no failure of the output.
    if (wasok) clearmsg();
    if (found && std::isfinite(v) && v >= 0.005f) return v;
  }
  return record->ruleheight;
}

int findvalueindex(double value, const double* list, int count) {
  for (int i = 0; i < count; ++i) {
    if (std::fabs(list[i] - value) <= 0.005) return i + 1;
  }
  return 0;
}

int hasruleheight(zdoc_tag* doc, const zexporttunerecord* record, const zruletype* special, const double* list,
                  int count) {
  return findvalueindex(ruleheightof(doc, record, special), list, count);
}

// The list must already be sorted and have room for one more value. Equal values go after those
// present: 3 put into 1, 3, 5 lands at index 2.
void insertsortedvalue(double value, double* list, int* count) {
  int at = 0;
  while (at < *count && !(list[at] > value)) ++at;
  for (int i = *count; i > at; --i) list[i] = list[i - 1];
  list[at] = value;
  ++*count;
}

// layerclass serves as the flag for texts, arrows and dimensions; other items bring their own flag
// through findexportrecorditem. The layer name is compared with letter case, and a null name
// counts as empty.
bool layernamematches(const zexporttuning* tuning, const char* name, bool ingroup, zdoc_tag* doc, const zitem* item,
                      int layerclass) {
  int code = 0;
  double width = 0.0;
  const zexporttunerecord* r = nullptr;
  if (item->type == ITEM_TEXT || item->type == ITEM_ARROW || (item->type >= ITEM_DIM1 && item->type <= ITEM_DIM4)) {
    code = ingroup ? 14 : 20;
    r = findexportrecord(tuning, layerclass, nullptr, &code, nullptr, &width, nullptr);
  } else {
    r = findexportrecorditem(tuning, ingroup, doc, item, &code, nullptr, &width, nullptr, nullptr);
  }
  return r != nullptr && code != -2 && std::strcmp(r->layer, name != nullptr ? name : "") == 0;
}

// Folds several code ranges onto small numbers, so it cannot be reversed: 100, 120 and 140 all
// become 1. Codes outside the ranges come back unchanged.
int shortrulecode(int code) {
  if (code >= 100 && code <= 109) return code - 99;
  if (code >= 120 && code <= 135) return code - 119;
  if (code >= 140 && code <= 169) return code - 139;
  if (code == 225 || code == 226) return code - 209;
  return code;
}

// out needs room for 40 bytes. Returns the length of the text without its terminator.
int formatexportnum(double value, int decimals, bool snap, char* out) {
  if (std::isnan(value)) value = 0.0;
  if (snap) {
    const double m = std::fabs(value);
    // Pulls values that almost lie on a 64th onto it. For 0.51561 the nearest is 33/64 = 0.515625;
    // the gap of 0.000015 is under the smallest tolerance of 0.00002, so it snaps.
    const double q = std::floor(m * 64.0 + 0.5) / 64.0;
    double tol = m * 5e-7;
    if (tol < 2e-5) tol = 2e-5;
    if (tol > 5e-4) tol = 5e-4;
    if (std::fabs(q - m) < tol) value = value < 0 ? -q : q;
  }
  if (value > 1e99) value = 1e99;
  if (value < -1e99) value = -1e99;
  if (decimals < 0) decimals = 0;
  if (decimals > 15) decimals = 15;
  char buffer[kNumTextSize];
  int pos = 0;
  formatreal('D', 0, decimals, buffer, 0, &pos, value);
  // Falls back to snprintf when formatreal gives nothing or too much for out. snprintf returns the
  // uncut length, hence the cap at 39.
  if (pos <= 0 || pos > 39) {
    const int n = std::snprintf(out, 40, "%.*f", decimals, value);
    return n < 0 ? 0 : (n > 39 ? 39 : n);
  }
  std::memcpy(out, buffer, static_cast<size_t>(pos));
  out[pos] = '\0';
  return pos;
}

void arcgeometry(const zgeomline* arc, zexportarc* out, int decimals, double scale) {
  char t[40];
  // Takes each end as the file will show it, by printing and reading it back, so that the centre
  // and radius fit the written points. scale must not be 0.
  auto rounded = [&](double v) {
    formatexportnum(v * scale, decimals, false, t);
    return std::strtod(t, nullptr) / scale;
  };
  const double sx = rounded(arc->startx), sy = rounded(arc->starty);
  const double ex = rounded(arc->endx), ey = rounded(arc->endy);
  double cx = arc->centrex, cy = arc->centrey;
  double ux = ex - sx, uy = ey - sy;
  double d = std::hypot(ux, uy);
  if (d < 0.005) {
    // A full circle: the direction across the start, a quarter turn
    // clockwise from the radius.
    const double rx = sx - cx, ry = sy - cy;
    const double rl = std::hypot(rx, ry);
    if (rl > 0) {
      ux = ry / rl;
      uy = -rx / rl;
    } else {
      ux = uy = 0;
    }
  } else {
    ux /= d;
    uy /= d;
  }
  // Slides the centre along the chord until it is equally far from both ends. For ends (0,0) and
  // (10,0) and centre (4,3) the shift is (6 - 4) / 2 = 1, which gives (5,3).
  const double shift = ((ex - cx) * ux + (ey - cy) * uy + (sx - cx) * ux + (sy - cy) * uy) / 2.0;
  cx += ux * shift;
  cy += uy * shift;
  constexpr double kTwoPi = 6.283185307179586;
  auto angle = [&](double x, double y) {
    double a = std::atan2(y, x);
    if (a < 0) a += kTwoPi;
    return a;
  };
  double r = std::hypot(sx - cx, sy - cy);
  double a0 = angle(sx - cx, sy - cy);
  const double a1 = angle(ex - cx, ey - cy);
  if (r < 1e-6) a0 = kTwoPi / 4;
  double sweep = a1 - a0;
  while (sweep > kTwoPi / 2) sweep -= kTwoPi;
  while (sweep <= -kTwoPi / 2) sweep += kTwoPi;
  // Gives the sweep the direction of the source arc. From 350 to 10 degrees it is 20 at this
  // point; a positive arc keeps that, a negative one becomes -340. Ends that coincide give 0 and
  // so turn into a full circle.
  if (arc->sweep > 0) {
    if (sweep <= 0) sweep += kTwoPi;
  } else if (sweep >= 0) {
    sweep -= kTwoPi;
  }
  out->startx = sx;
  out->starty = sy;
  out->endx = ex;
  out->endy = ey;
  out->centrex = cx;
  out->centrey = cy;
  out->radius = r;
  out->sweep = sweep;
  out->length = std::fabs(sweep) * r;
}
