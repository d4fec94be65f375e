/*
 * Gathers plot output in memory and writes it to disk in one step on closing. The calls share
 * gvecout, which holds the byte buffer, the error codes and two item lists: resetoutputstate
 * starts a run, vecoutopenfile opens the buffer, the write functions add to it until a serious
 * error is recorded, and vecoutclosefile stores it or vecoutabandonfile drops it. New items wait
 * in a pending list until appendoutputitems moves them to the main one. The remaining functions
 * are helpers for text and geometry.
 */
#include "plot/vecout.h"

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

#include "core/graphics/imagefiles.h"
#include "core/model/item.h"
#include "platform/base/codepage.h"
#include "korvid/settings.h"

// A value of 91 in a slot or in lowest means that no error is recorded there.
zvecoutstate gvecout{127, 'T', 69, {91, 91, 91, 91, 91}, 91, 0, false, {}, {}, nullptr, nullptr, nullptr, nullptr, 0, 0};

// Clears errors and items but leaves the open flag, the name and the buffer alone; those belong to
// the open and close calls.
void resetoutputstate(int mask, char letter, int threshold) {
  gvecout.mask = static_cast<uint8_t>(mask);
  gvecout.letter = letter;
  gvecout.threshold = threshold;
  for (int& s : gvecout.slots) s = 91;
  gvecout.lowest = 91;
  gvecout.stop = 0;
  freeoutputitems();
  gvecout.itemcount = 0;
  gvecout.sectionnumber = 0;
}

// Keeps the five lowest different codes in rising order. With 66, 70, 91, 91, 91 the code 67 takes
// the place of 70, 70 moves on to the next slot and the result is 66, 67, 70, 91, 91. A code
// already present changes nothing, and when the slots are full the highest drops out.
void recordoutputerror(int code) {
  int carried = code;
  for (int& slot : gvecout.slots) {
    if (slot == carried) break;
    if (slot > carried) std::swap(slot, carried);
  }
  if (code < gvecout.lowest) gvecout.lowest = code;
}

// Codes are used as characters: 66 and 67 with the letter T give TBC---. Six blanks mean no error,
// and no terminator is written.
void outputmessagecode(char code[6]) {
  if (gvecout.lowest >= 91) {
    std::memset(code, ' ', 6);
    return;
  }
  code[0] = gvecout.letter;
  for (int i = 0; i < 5; ++i) code[i + 1] = gvecout.slots[i] > 90 ? '-' : static_cast<char>(gvecout.slots[i]);
}

// Lower codes are more serious. With a threshold of 69, code 70 lets the output go on while 69 or
// less stops it.
bool outputwritable() { return gvecout.threshold < gvecout.lowest && gvecout.stop == 0; }

// Once writing has stopped the data is dropped silently; the caller learns of it through the
// recorded codes.
void writeoutputbytes(const char* data, size_t length) {
  if (!outputwritable() || !gvecout.open) return;
  gvecout.bytes.append(data, length);
}

void writeoutputtext(const char* text) {
  if (!outputwritable() || !gvecout.open) return;
  gvecout.bytes.append(text);
  gvecout.bytes.push_back('\n');
}

void writeoutputline(const char* text) {
  if (!outputwritable() || !gvecout.open) return;
  gvecout.bytes.append(text);
  gvecout.bytes.append("\r\n", 2);
}

// Looks for the name as a path, then as a setting, then beside the plot prologue. Code 66 for a
// file that cannot be read also stops the output when the threshold is 66 or more.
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
      // The line feed that follows adds the line end, so a pair gives one; a lone carriage return
      // becomes a line feed.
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
  // Own tables keep the names English whatever the locale. Second 0 in a UTC zone gives Thu Jan 01
  // 00:00:00 1970.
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

// Nothing touches the disk yet. A null name is kept as an empty one and reported as 66 on closing.
void vecoutopenfile(const char* name) {
  gvecout.open = true;
  gvecout.name = name != nullptr ? name : "";
  gvecout.bytes.clear();
}

// The buffer is written even if an error stopped the output halfway; use vecoutabandonfile to
// discard it. Closing again does nothing.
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
    // The search goes on behind the match in the old text, so a replacement that contains the
    // pattern is not replaced again: aaa with aa changed to b gives ba.
    pos = at + plen;
    done = !all;
  }
  out.append(*text, pos, std::string::npos);
  // The limit applies even when nothing was replaced.
  if (out.size() > 4094) out.resize(4094);
  *text = out;
}

void unitdirection(zcoord_tag a, zcoord_tag b, zcoord_tag* direction, float* length) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float d = std::sqrt(dx * dx + dy * dy);
  *length = d;
  // Points closer than 0.005 give a zero direction, which arcfromthreepoints takes as undefined;
  // the length is still the measured one.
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
  // The turn between the two chords is half the arc's sweep. For (1,0), (0,1), (-1,0) it is a
  // quarter turn, so the sweep is a half circle, the radius 2 / 2 / 1 = 1 and the centre (0,0).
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
    // The normal must point to the side the arc turns to. Past a half circle x is negative, which
    // puts the centre on the other side of the chord.
    if (h < 0) n = {-n.x, -n.y};
    out->centrex = (a.x + c.x) / 2 + r * x * n.x;
    out->centrey = (a.y + c.y) / 2 + r * x * n.y;
  } else if (x > 0 || m > 0.005f) {
    out->sweep = 0.0f;
    // A radius of -1 marks a straight line; points too close for a direction end up here too.
    out->radius = -1.0f;
    out->length = m;
    out->centrex = out->centrey = 0.0f;
  } else {
    // First and last point coincide with b opposite, so this is a full circle on the diameter from
    // a to b: (0,0) and (4,0) give radius 2 around (2,0).
    const float r = std::hypot(b.x - a.x, b.y - a.y) / 2;
    out->sweep = 6.2831855f;
    out->radius = r;
    out->length = 6.2831855f * r;
    out->centrex = a.x + r * d1.x;
    out->centrey = a.y + r * d1.y;
  }
}

std::string trimmedcopy(const char* text, int count) {
  if (text == nullptr || count <= 0) return std::string();
  if (count > 5094) count = 5094;
  int n = 0;
  while (n < count && text[n] != '\0') {
    const int step = qb::isleadbyte(static_cast<uint8_t>(text[n])) && text[n + 1] != '\0' ? 2 : 1;
    // A two byte character that would cross the limit is left out whole.
    if (n + step > count) break;
    n += step;
  }
  std::string out(text, static_cast<size_t>(n));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The mask is applied before the test for zero, so a byte of 128 ends the name under mask 127. The
// field gets no terminator; AB is followed by eight blanks and gives 2.
int paddedname10(char dest[10], const char* text) {
  int n = 0;
  for (; n < 10 && text != nullptr; ++n) {
    const char c = static_cast<char>(static_cast<uint8_t>(text[n]) & gvecout.mask);
    if (c == '\0') break;
    dest[n] = c;
  }
  for (int i = n; i < 10; ++i) dest[i] = ' ';
  int length = 10;
  while (length > 0 && dest[length - 1] == ' ') --length;
  return length;
}

const char* findtext(const char* text, const char* pattern) {
  if (text == nullptr || pattern == nullptr) return nullptr;
  const size_t plen = std::strlen(pattern);
  for (const char* p = text; *p != '\0';) {
    if (std::strncmp(p, pattern, plen) == 0) return p;
    // Steps over whole characters, so a match cannot begin at the second byte of a two byte one.
    p += qb::isleadbyte(static_cast<uint8_t>(*p)) && p[1] != '\0' ? 2 : 1;
  }
  return plen == 0 ? text : nullptr;
}

namespace {

// The list takes over the item, and it is counted here, before appendoutputitems moves it.
void appendpending(zitem* item) {
  if (gvecout.pendinglast != nullptr) gvecout.pendinglast->next = item;
  else gvecout.pendingfirst = item;
  gvecout.pendinglast = item;
  ++gvecout.itemcount;
}

}  // namespace

void appendoutputitems() {
  if (gvecout.pendingfirst == nullptr) return;
  if (gvecout.itemlast != nullptr) gvecout.itemlast->next = gvecout.pendingfirst;
  else gvecout.itemfirst = gvecout.pendingfirst;
  gvecout.itemlast = gvecout.pendinglast;
  gvecout.pendingfirst = gvecout.pendinglast = nullptr;
}

void newoutputsection(int k, int classcode, float stroke) {
  zitem* item = newsectionitem();
  if (item == nullptr) {
    recordoutputerror(65);
    return;
  }
  zsectionitem* s = assection(item);
  char name[24];
  std::snprintf(name, sizeof name, "%s%d", "A", k);
  paddedname10(s->name, name);
  s->itemnum = static_cast<uint16_t>(gvecout.sectionnumber);
  s->typecode = static_cast<int16_t>(classcode);
  // The limits are reversed, so the first box joined to it sets them all.
  s->extent = {1e11f, -1e11f, 1e11f, -1e11f};
  s->include = 0;
  s->u.sub.strokewidth = stroke;
  appendpending(item);
}

void newoutputendmarker() {
  zitem* item = nullptr;
  allocitem(&item, ITEM_SECEND);
  if (item == nullptr) {
    recordoutputerror(65);
    return;
  }
  appendpending(item);
}

// Each item is unlinked before it is deleted. The item count is left as it is; resetoutputstate
// clears it.
void freeoutputitems() {
  for (zitem** list : {&gvecout.itemfirst, &gvecout.pendingfirst}) {
    while (*list != nullptr) {
      zitem* next = (*list)->next;
      (*list)->next = nullptr;
      ideleteitem_impl(list);
      *list = next;
    }
  }
  gvecout.itemlast = gvecout.pendinglast = nullptr;
}

void lineintersection(zcoord_tag p0, zcoord_tag p1, zcoord_tag p2, zcoord_tag p3, zcoord_tag* out1,
                      zcoord_tag* out2) {
  const float ux = p1.x - p0.x, uy = p1.y - p0.y, vx = p3.x - p2.x, vy = p3.y - p2.y;
  const float l = vy * ux - vx * uy;
  if (std::fabs(l) >= 0.005f) {
    // The point lies on the endless lines and may be outside both segments. (0,0) to (10,0) and
    // (5,-5) to (5,5) give t = 0.5 and the point (5,0).
    const float t = ((p2.x - p0.x) * vy - (p2.y - p0.y) * vx) / l;
    *out1 = *out2 = {p0.x + t * ux, p0.y + t * uy};
    return;
  }
  const float off = ux * (p2.y - p0.y) - uy * (p2.x - p0.x);
  // Parallel lines apart from each other have no common point, so the facing ends p1 and p2 are
  // returned separately.
  if (std::fabs(off) >= 0.005f) {
    *out1 = p1;
    *out2 = p2;
    return;
  }
  const bool byy = std::fabs(p2.x - p0.x) < 0.005f;
  const float extent = byy ? uy : ux;
  if (std::fabs(extent) < 0.005f) {
    *out1 = *out2 = p2;
    return;
  }
  const float t3 = byy ? (p3.y - p0.y) / extent : (p3.x - p0.x) / extent;
  const float t2 = byy ? (p2.y - p0.y) / extent : (p2.x - p0.x) / extent;
  // On one line the result lies halfway between p1 and p3 if p3 comes before p1, else between p1
  // and p2. From 0 to 10 and 14 to 20, t is 1.4, s is 1.2 and the point is at 12.
  const float t = t3 < 1.0f ? t3 : t2;
  const float s = (t + 1.0f) / 2.0f;
  *out1 = *out2 = {p0.x + s * ux, p0.y + s * uy};
}
