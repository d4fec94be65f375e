// Item helpers shared by the exchange importers: text control codes, plain
// text, section and line items, names and the font map.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/exchange/dxfread.h"
#include "core/geom/arcs.h"
#include "core/lang/longstr.h"
#include "core/model/item.h"

namespace {

// Longest text without its terminator, so a buffer edited in place by replaceall must have 512
// bytes.
constexpr int kTextMax = 511;

// Replaces every occurrence of from by to; the change of length.
int replaceall(char* text, const char* from, const char* to) {
  const int fl = static_cast<int>(std::strlen(from));
  const int tl = static_cast<int>(std::strlen(to));
  int change = 0;
  char* p = text;
  while ((p = std::strstr(p, from)) != nullptr) {
    const int len = static_cast<int>(std::strlen(text));
    const int at = static_cast<int>(p - text);
    int newlen = len - fl + tl;
    if (newlen > kTextMax) {
      // The result is cut at the buffer's end, as the text is at most 511.
      newlen = kTextMax;
    }
    // In "a\Pb" with "{nl}" for "\P", at is 1, the tail is 1 and the new length 6, so "b" moves to
    // index 5 and the change is 2. When the result would pass 511, keep shrinks and the end of the
    // tail is dropped.
    const int tail = len - at - fl;
    int keep = newlen - at - tl;
    if (keep < 0) keep = 0;
    if (keep > tail) keep = tail;
    // The tail must move before the new text is written, as a longer replacement would overwrite
    // it. The terminator is not moved with it and is set afterwards.
    std::memmove(p + tl, p + fl, static_cast<size_t>(keep));
    int put = tl;
    if (at + put > kTextMax) put = kTextMax - at;
    std::memcpy(p, to, static_cast<size_t>(put));
    text[at + put + keep] = '\0';
    // Measured from the real lengths, so characters lost to the cut are counted as well.
    change += static_cast<int>(std::strlen(text)) - len;
    // The search goes on behind the inserted text, which is therefore not replaced again.
    p += put;
    if (at + put >= kTextMax) break;
  }
  return change;
}

}  // namespace

// Works without a length limit, but leaves the backslash codes alone that dxftranslatetext
// handles. The order of the table matters: "%%%d" becomes "%{o}" because "%%d" is replaced before
// "%%%"; the other way round it would end as "%d".
std::string dxftranslatelong(const std::string& text) {
  static const char* const kCodes[][2] = {
      {"<>", "{V}"}, {"%%d", "{o}"}, {"%%D", "{o}"}, {"%%p", "+/-"}, {"%%P", "+/-"}, {"%%c", "DIA"},
      {"%%C", "DIA"}, {"%%o", ""},  {"%%O", ""},    {"%%u", ""},    {"%%U", ""},    {"%%%", "%"}};
  std::string s = text;
  for (const auto& c : kCodes) {
    const size_t fl = std::strlen(c[0]), tl = std::strlen(c[1]);
    for (size_t at = s.find(c[0]); at != std::string::npos; at = s.find(c[0], at + tl)) s.replace(at, fl, c[1]);
  }
  return s;
}

// Edits in place and may lengthen the text, since "\P" grows from two to four characters and "<>"
// from two to three. The result is the net change in length.
int dxftranslatetext(char* text) {
  int change = 0;
  change += replaceall(text, "\\P", "{nl}");
  change += replaceall(text, "\\p", "{nl}");
  change += replaceall(text, "<>", "{V}");
  change += replaceall(text, "%%d", "{o}");
  change += replaceall(text, "%%D", "{o}");
  change += replaceall(text, "%%p", "+/-");
  change += replaceall(text, "%%P", "+/-");
  change += replaceall(text, "%%c", "DIA");
  change += replaceall(text, "%%C", "DIA");
  change += replaceall(text, "%%o", "");
  change += replaceall(text, "%%O", "");
  change += replaceall(text, "%%u", "");
  change += replaceall(text, "%%U", "");
  change += replaceall(text, "\\C3;", "");
  // Removed only at the very start. The test follows the removal of "\C3;", so the prefix is also
  // found when that code stood before it.
  if (std::strncmp(text, "\\A1;", 4) == 0) {
    std::memmove(text, text + 4, std::strlen(text + 4) + 1);
    change -= 4;
  }
  change += replaceall(text, "%%%", "%");
  return change;
}

void dxfnewtextitem(zitem** out, const char* text) {
  // The translation edits its text in place, so it works on a copy, cut to 511 characters; null
  // gives an empty text.
  char buf[kTextMax + 1];
  std::snprintf(buf, sizeof buf, "%s", text != nullptr ? text : "");
  dxftranslatetext(buf);
  allocitem(out, ITEM_TEXT);
  ztextitem* t = astext(*out);
  t->typecode = 41;
  t->justify = 6;
  t->cell.size = 4.572f;
  t->widthscale = 1.0f;
  makelongstr(buf, static_cast<int>(std::strlen(buf)), &t->text);
}

void dxfpadtext(char* text, int n) {
  // A text already n or longer stays as it is; otherwise the buffer needs n + 1 bytes.
  int len = static_cast<int>(std::strlen(text));
  while (len < n) text[len++] = ' ';
  text[len] = '\0';
}

bool dxfisblank(const char* text) {
  // An empty text is blank; a tab is not.
  for (const char* p = text; *p != '\0'; ++p)
    if (*p != ' ') return false;
  return true;
}

void dxfnewsectionitem(zitem** out, const char* name, int code) {
  zitem* s = newsectionitem();
  zsectionitem* si = assection(s);
  // The name is a fixed field filled up with blanks and has no terminator; a longer name is cut.
  std::memset(si->name, ' ', sizeof si->name);
  const size_t n = std::strlen(name);
  std::memcpy(si->name, name, n < sizeof si->name ? n : sizeof si->name);
  si->include = 0;
  si->itemnum = 0;
  si->typecode = static_cast<int16_t>(code);
  // The range starts inside out, so the first coordinate merged by minimum and maximum replaces
  // both bounds.
  si->extent = {1e20f, -1e20f, 1e20f, -1e20f};
  zitem* end = nullptr;
  allocitem(&end, ITEM_SECEND);
  // Start and end leave as one chain, owned by the caller.
  s->next = end;
  *out = s;
}

void dxfnewlineitem(float x1, float y1, float x2, float y2, int secondcode, zitem** out, int code,
                    float bulge) {
  allocitem(out, ITEM_LINE);
  zlineitem* l = asline(*out);
  l->typecode = static_cast<int16_t>(code);
  l->pointage = static_cast<int16_t>(secondcode);
  const float dx = x2 - x1;
  const float dy = y2 - y1;
  const float chord = std::sqrt(dx * dx + dy * dy);
  // The bulge is the arc's height divided by half the chord. From (0, 0) to (2, 0) with bulge 1, s
  // is 1 and the middle point is (1, -1), a half circle to the right of the direction. A zero or
  // overflowed chord cannot be divided by and falls through to a straight line.
  if (bulge != 0.0f && chord != 0.0f && std::isfinite(chord)) {
    const float s = chord * bulge * 0.5f;
    const zcoord_tag a{x1, y1};
    const zcoord_tag b{x2, y2};
    const zcoord_tag m{(x1 + x2) * 0.5f + s * dy / chord, (y1 + y2) * 0.5f - s * dx / chord};
    arc3points(&a, &m, &b, &l->geom);
    return;
  }
  l->geom.length = chord;
  l->geom.radius = -1.0f;
  l->geom.startx = x1;
  l->geom.starty = y1;
  l->geom.endx = x2;
  l->geom.endy = y2;
}

// The buffer must have room for up to 11 more characters, sign included.
void dxfappendnumber(char* text, int n) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", n);
  std::strcat(text, digits);
}

void dxfcleanname(const char* name, char* out, int outsize) {
  // Block names become document file names: nothing of them may lead out of
  // the folder the design is read from or saved to.
  std::string kept;
  for (const char* p = name; *p != '\0'; ++p) {
    // A backslash is dropped here and so does not separate folders: "a\b" becomes "ab".
    if (std::strchr("#&*@\\^", *p) != nullptr) continue;
    kept.push_back(*p);
  }
  // Keeps what follows the last slash or colon: "C:parts/lid#1" gives "lid1".
  const size_t cut = kept.find_last_of("/:");
  if (cut != std::string::npos) kept.erase(0, cut + 1);
  // Tested last, because the steps before can produce such names: ".*." turns into ".." and
  // "parts/" into an empty one.
  if (kept.empty() || kept == "." || kept == "..") kept = "BLOCK";
  std::snprintf(out, static_cast<size_t>(outsize), "%s", kept.c_str());
}

void dxffontmap(const char* fontfile, const char** name, float* height, float* width) {
  struct entry {
    const char* file;
    const char* name;
    float h, w;
  };
  static const entry table[] = {
      {"romans.shx", "Helvetica", 1.0f, 1.32f},       {"sas_____.pfb", "Helvetica", 0.75f, 0.96f},
      {"romand.shx", "Helvetica-Bold", 1.0f, 1.26f},  {"sasb____.pfb", "Helvetica-Bold", 0.75f, 0.95f},
      {"romant.shx", "Times-Bold", 1.0f, 1.5f},       {"romb____.pfb", "Times-Bold", 0.75f, 0.95f},
      {"italict.shx", "Times-BoldItalic", 1.0f, 1.59f}, {"romanc.shx", "Times-Roman", 1.0f, 1.56f},
      {"rom_____.pfb", "Times-Roman", 0.8f, 0.88f},   {"eur_____.pfb", "Times-Roman", 0.8f, 0.88f},
      {"par_____.pfb", "Times-Roman", 0.8f, 0.88f},   {"suf_____.pfb", "Times-Roman", 0.8f, 0.88f},
      {"italicc.shx", "Times-Italic", 1.0f, 1.6f},    {"romi____.pfb", "Times-Italic", 0.8f, 0.88f},
      {"euro____.pfb", "Times-Italic", 0.8f, 0.9f},   {"saso____.pfb", "Helvetica-Oblique", 0.75f, 0.96f},
      {"sasbo___.pfb", "Helvetica-BoldOblique", 0.75f, 0.94f},
      {"txt", "Courier", 1.1f, 1.0f},                 {"monotxt.shx", "Courier", 1.1f, 1.02f},
  };
  // Names must match exactly, case included; any other file gets Courier with both factors 1.
  for (const entry& e : table) {
    if (std::strcmp(e.file, fontfile) == 0) {
      *name = e.name;
      *height = e.h;
      *width = e.w;
      return;
    }
  }
  *name = "Courier";
  *height = 1.0f;
  *width = 1.0f;
}

namespace {
// The font list is a chain of text items whose text is the font name. Lengths are compared first,
// so a mere prefix does not match.
bool fontequals(const zitem* item, const char* name) {
  char buf[kTextMax + 1];
  const int n = copylongtext(static_cast<const ztextitem*>(item)->text, buf, kTextMax);
  return n >= 0 && static_cast<size_t>(n) == std::strlen(name) && std::memcmp(buf, name, static_cast<size_t>(n)) == 0;
}
}  // namespace

// The number is 40 plus the position in the list, so the first font is 41. A missing font gives 41
// too, and only the result tells the two apart.
bool dxffontnumber(const zitem* fonts, const char* name, int* number) {
  int k = 1;
  for (const zitem* f = fonts; f != nullptr; f = f->next, ++k) {
    if (fontequals(f, name)) {
      *number = 40 + k;
      return true;
    }
  }
  *number = 41;
  return false;
}

// New names go to the end, because dxffontnumber counts positions and an insertion earlier would
// renumber the fonts behind it. A name already present is not added twice.
void dxfaddfont(zitem** fonts, const char* name) {
  zitem** link = fonts;
  while (*link != nullptr) {
    if (fontequals(*link, name)) return;
    link = &(*link)->next;
  }
  zitem* item = nullptr;
  allocitem(&item, ITEM_TEXT);
  ztextitem* t = astext(item);
  t->typecode = 41;
  t->justify = 6;
  t->cell.size = 4.572f;
  t->widthscale = 1.0f;
  makelongstr(name, static_cast<int>(std::strlen(name)), &t->text);
  *link = item;
}

void freeimportitems(zitem* list) {
  while (list != nullptr) {
    // Each item is cut from the chain before it is deleted, so its successor must be saved first.
    zitem* next = list->next;
    list->next = nullptr;
    ideleteitem_impl(&list);
    list = next;
  }
}

void dxfinittag(zmoduletag* tag) {
  // Four characters without a terminator, so the id must be compared by length.
  std::memcpy(tag->id, "DXFc", 4);
  tag->zero = 0;
}
