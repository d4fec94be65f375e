// The font table of a document and the process-wide list of loaded font
// records.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/varname.h"
#include "core/style/fonts.h"
#include "core/style/ruletypes.h"
#include "core/style/typevars.h"
#include "core/ws/wsvarlist.h"
#include "korvid/channels.h"
#include "platform/base/codepage.h"

namespace {

zfont* gloadedfonts = nullptr;    // in load order
// Released entries wait here for reuse, linked through their next field, so a pointer kept to a
// released entry may later show another font.
zdocfont* gentrypool = nullptr;
ztextsettings gtextsettings{};

// Copies at most limit bytes of whole characters and terminates.
void copycut(char* dest, const char* source, size_t limit) {
  const size_t length = source != nullptr ? std::strlen(source) : 0;
  // The limit excludes the terminator, so dest must have room for limit + 1 bytes. A double-byte
  // character that would cross the limit is dropped whole.
  const size_t n = qb::wholechars(source != nullptr ? source : "", length, limit);
  if (n > 0) std::memcpy(dest, source, n);
  dest[n] = '\0';
}

bool startswithttf(const char* name) { return std::strncmp(name, "TTF", 3) == 0; }

// The caller's pending message is kept across a step that raises nothing.
struct zkeepmsg {
  char saved[6];
  // Clearing the code lets steps that test msgok run although the caller has a message pending.
  // The destructor puts the saved code back over whatever was raised in between.
  zkeepmsg() {
    std::memcpy(saved, gwork->messagecode, sizeof saved);
    clearmsg();
  }
  ~zkeepmsg() { std::memcpy(gwork->messagecode, saved, sizeof saved); }
};

void initrecord(zfont* f, const char* fontname, const char* facename) {
  // Zeroing comes first, so widths, kern pairs and glyph pointers start empty; the defaults below
  // hold where a font file gives no value of its own.
  std::memset(static_cast<void*>(f), 0, sizeof *f);
  copycut(f->name, fontname, kFontNameSize - 1);
  copycut(f->face, facename, kFontFaceSize - 1);
  f->kernunit = 36.0f;
  f->em = 40.0f;
  f->leftslash = 0.3f;
  f->rightslash = 0.35f;
  f->digitnarrowness = 0.15f;
  f->density = 100.0f;
  f->substitute = -1;
}

void freerecord(zfont* f) {
  // The record owns its glyph lists, so they go before the record itself.
  for (zitem*& g : f->glyphs) idelitemlist_impl(&g);
  delete f;
}

// A decimal number after the first letter of a name (all digits), or -1.
long numberafter(const char* name) {
  if (name[1] == '\0') return -1;
  long n = 0;
  for (const char* p = name + 1; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return -1;
    n = n * 10 + (*p - '0');
    // The bound keeps the next step, at most 1000000009, within a 32-bit long.
    if (n > 100000000) return -1;
  }
  return n;
}

// Takes the metrics of a stroke font file's real variables.
void readstrokemetrics(zdoc_tag* vars, zfont* f) {
  int pairs = 0;
  for (const zvarrecord* node = vars->varlist; node != nullptr; node = node->next) {
    for (int i = 0; i < node->count; ++i) {
      const int32_t key = static_cast<int32_t>(node->keys[i]);
      if (varnamekind(key) != VARKIND_REAL) continue;
      char text[16] = {};
      int end = 0;
      iunpackvname_impl(-static_cast<int32_t>(node->keys[i] & 0x7fffffff), 1, &end, text);
      if (end <= 0 || end >= static_cast<int>(sizeof text)) continue;
      text[end] = '\0';
      // A leading "&" is skipped, so names with and without it select the same metric.
      const char* name = text[0] == '&' ? text + 1 : text;
      const zvarslot* slot = varslotat(vars, node->slots[i]);
      if (slot == nullptr) continue;
      const float value = slot->real;
      if (std::strcmp(name, "EM") == 0) {
        f->em = value;
      } else if (std::strcmp(name, "FSIZE") == 0) {
        f->kernunit = value;
      } else if (name[0] == 'K') {
        const long n = numberafter(name);
        if (n < 0) continue;
        // The number after "K" packs both characters as first * 256 + second: "K16726" is 65 * 256
        // + 86, the pair "A" and "V". Codes outside 32..255 are ignored.
        const long first = n / 256, second = n % 256;
        if (first < 32 || first > 255 || second < 32 || second > 255) continue;
        // The table holds 200 pairs; further pairs are not kept.
        if (pairs >= kKernPairs) continue;
        f->kernpairs[pairs][0] = static_cast<uint8_t>(first);
        f->kernpairs[pairs][1] = static_cast<uint8_t>(second);
        f->kernvalues[pairs] = roundtotypes(value);
        ++pairs;
      } else if (name[0] == 'W' || name[0] == 'X' || name[0] == 'Y') {
        const long n = numberafter(name);
        if (n < 32 || n > 255) continue;
        // The tables start at character 32, so "W65" fills widths[33].
        float* table = name[0] == 'W' ? f->widths : name[0] == 'X' ? f->xoffsets : f->yoffsets;
        table[n - 32] = value;
      }
    }
  }
}

zdocfont* entrynumbered(zdoc_tag* doc, int number) {
  for (zdocfont* e = doc->fonttable; e != nullptr; e = e->next)
    if (e->number == number) return e;
  return nullptr;
}

}  // namespace

// --- Entry pool

zdocfont* newfontentry() {
  zdocfont* e = gentrypool;
  if (e != nullptr) {
    gentrypool = e->next;
  } else {
    e = new zdocfont;
  }
  // A pooled entry still holds its former names, font and link, so it is cleared just as a new one
  // is.
  std::memset(static_cast<void*>(e), 0, sizeof *e);
  return e;
}

void freefontentries(zdocfont* chain) {
  if (chain == nullptr) return;
  zdocfont* last = chain;
  while (last->next != nullptr) last = last->next;
  // The whole chain is put in front of the pool. The loaded records its entries point to are not
  // freed, as other documents may share them.
  last->next = gentrypool;
  gentrypool = chain;
}

void releasefonttable(zdoc_tag* doc) {
  if (doc == nullptr) return;
  freefontentries(doc->fonttable);
  doc->fonttable = nullptr;
}

// --- The document's table

zdocfont* loadfontlist(zdoc_tag* doc) {
  if (doc == nullptr) return nullptr;
  const zkeepcmdtext keeptext;
  releasefonttable(doc);
  zdocfont* tail = nullptr;
  for (int n = 1; n <= 9999; ++n) {
    const ztypeentry e(doc, "F", n % 1000);
    std::string record = e.prefix();
    // The first missing record ends the list, so fonts numbered after a gap are not read.
    if (!varexists(doc, record.c_str())) break;
    zdocfont* entry = newfontentry();
    if (tail == nullptr) {
      doc->fonttable = entry;
    } else {
      tail->next = entry;
    }
    tail = entry;
    std::string text;
    if (e.text("NAME$", &text)) copycut(entry->face, text.c_str(), kEntryFaceSize - 1);
    const bool hasname = e.text("WNAME$", &text);
    if (hasname) copycut(entry->name, text.c_str(), kEntryNameSize - 1);
    int16_t number = 0;
    const bool hascode = e.rounded("TCODE", &number);
    // The entry is linked before its fields are read: one lacking "WNAME$" or "TCODE" ends the
    // list but stays in it with number 0.
    if (!hasname || !hascode) break;
    entry->number = number;
  }
  clearmsg();
  return doc->fonttable;
}

zfont* getfont(zdoc_tag* doc, int number) {
  if (doc == nullptr) return nullptr;
  zkeepmsg keep;
  // A table without entries is also null, so a document without fonts has its variables read again
  // on each call.
  if (doc->fonttable == nullptr) loadfontlist(doc);
  zdocfont* entry = entrynumbered(doc, number);
  // The rebuild number is useful only for the table built above; it gives no font even if an entry
  // should carry it.
  if (entry == nullptr || number == kRebuildFontNumber) return nullptr;
  // Only a loaded font is answered from the entry. A failed one is tried again on the next call.
  if (entry->loadstate == FONT_LOADED && entry->font != nullptr) return entry->font;
  zfont* font = loadfontrecord(entry->name, entry->face);
  clearmsg();
  entry->font = font;
  entry->loadstate = font != nullptr ? FONT_LOADED : FONT_FAILED;
  return font;
}

void writefontentry(zdoc_tag* doc, int n, const zdocfont* entry) {
  if (!msgok() || doc == nullptr || entry == nullptr) return;
  char sub[16];
  std::snprintf(sub, sizeof sub, "F%d.", n);
  // The subrecord must exist before its fields are set, so nothing is written when it cannot be
  // defined.
  if (!definetypessubrecord(doc, sub)) return;
  const ztypeentry e(doc, "F", n);
  e.setreal("TCODE", static_cast<float>(entry->number));
  e.settext("NAME$", entry->face);
  char name[kFontNameSize];
  copycut(name, entry->name, kFontNameSize - 1);
  e.settext("WNAME$", name);
}

bool findfont(zdoc_tag* doc, const char* fontname, const char* facename, zdocfont** entry) {
  *entry = nullptr;
  if (doc == nullptr) return false;
  if (fontname == nullptr) fontname = "";
  if (facename == nullptr) facename = "";
  if (std::strcmp(fontname, "NONE") == 0) return false;
  zkeepmsg keep;
  deftypesrecord(doc);
  // The table is rebuilt from the variables before the search, so changes made to them since the
  // last build are seen. Entries obtained earlier for this document go back to the pool here and
  // must not be used afterwards.
  releasefonttable(doc);
  getfont(doc, kRebuildFontNumber);
  clearmsg();
  int count = 0;
  zdocfont* found = nullptr;
  for (zdocfont* e = doc->fonttable; e != nullptr; e = e->next) {
    ++count;
    bool match = false;
    // Without a font name the face alone decides. A stroke font matches by its name alone, whereas
    // a "TTF" name needs the face too, since one such name covers many faces.
    if (fontname[0] == '\0') {
      match = std::strcmp(e->face, facename) == 0;
    } else if (std::strcmp(e->name, fontname) == 0) {
      match = !startswithttf(fontname) || std::strcmp(e->face, facename) == 0;
    }
    if (match) {
      found = e;
      break;
    }
  }
  bool existed = found != nullptr;
  if (found == nullptr) {
    zdocfont fresh{};
    // No entry matched, so count covers the whole table: with 3 entries the new font gets number
    // 44 and is written as "TYPES.F4.".
    fresh.number = static_cast<int16_t>(kFirstFontNumber + count);
    copycut(fresh.name, fontname, kEntryNameSize - 1);
    copycut(fresh.face, facename, kEntryFaceSize - 1);
    writefontentry(doc, count + 1, &fresh);
    clearmsg();
    // Reading the table back links the new font like the others and shows whether it was written;
    // if not, found stays null and the caller gets no entry.
    releasefonttable(doc);
    getfont(doc, kRebuildFontNumber);
    found = entrynumbered(doc, fresh.number);
  }
  // This call fills the entry's font field, which the rebuild left empty. If loading fails, the
  // entry is still returned, with a null font.
  if (found != nullptr) getfont(doc, found->number);
  *entry = found;
  return existed;
}

zfont* findfontnumber(zdoc_tag* doc, const char* fontname, const char* facename, int16_t* number) {
  zdocfont* entry = nullptr;
  findfont(doc, fontname, facename, &entry);
  if (entry == nullptr) return nullptr;
  *number = entry->number;
  return entry->font;
}

zfont* fontrecordbyname(zdoc_tag* doc, const char* fontname, const char* facename, int16_t* number) {
  *number = kFallbackFontNumber;
  if (facename == nullptr || facename[0] == '\0') return nullptr;
  zdocfont* entry = nullptr;
  findfont(doc, fontname, facename, &entry);
  if (entry == nullptr || entry->font == nullptr) return nullptr;
  // The record is shared, so its mark holds the number from the latest call, whichever document
  // that was for.
  entry->font->plotmarker = entry->number;
  *number = entry->number;
  return entry->font;
}

ztextsettings* currenttextsettings() { return &gtextsettings; }

zfont* getcurtextfont(zdoc_tag* doc, int16_t* number) {
  zdocfont* entry = nullptr;
  findfont(doc, gtextsettings.fontname, gtextsettings.face, &entry);
  if (entry == nullptr) {
    *number = kFallbackFontNumber;
    return nullptr;
  }
  *number = entry->number;
  return entry->font;
}

zfont* getcuritalicfont(zdoc_tag* doc, int16_t* number) {
  const char* name = gtextsettings.fontname;
  // Only the regular style is turned; other names, stroke fonts among them, pass unchanged.
  // findfont adds the italic entry to the document when it is missing.
  if (std::strcmp(name, "TTF R") == 0) name = "TTF I";
  zdocfont* entry = nullptr;
  findfont(doc, name, gtextsettings.face, &entry);
  if (entry == nullptr) {
    *number = kFallbackFontNumber;
    return nullptr;
  }
  *number = entry->number;
  return entry->font;
}

// --- Loaded records

zfont* loadfontrecord(const char* fontname, const char* facename) {
  if (fontname == nullptr) fontname = "";
  if (facename == nullptr) facename = "";
  for (zfont* f = gloadedfonts; f != nullptr; f = f->next) {
    // A stroke font is known by its file name alone, so a request with another face still gets the
    // same record. The list owns what is returned; callers must not free it.
    if (std::strcmp(f->name, fontname) == 0 && (!f->truetype || std::strcmp(f->face, facename) == 0)) {
      clearmsg();
      return f;
    }
  }
  int style = 0;
  zdoc_tag vars;
  bool havevars = false;
  if (startswithttf(fontname)) {
    style = ttfstylecode(fontname, facename);
    if (style < 1) setmsg("UFANEX");
  } else if (static_cast<unsigned char>(fontname[0]) <= ' ' || fontname[0] == '\x7f') {
    setmsgfilename(fontname);
    setmsg("UFANEX");
  } else if (std::strlen(fontname) > kFontNameSize - 1) {
    setmsgfilename(fontname);
    setmsg("UFANEX");
  } else {
    // The stroke font's variables are read into a scratch document, kept only until the metrics
    // are copied. havevars ensures that it is freed exactly when it was set up.
    initdoc(&vars);
    havevars = true;
    readwsvariables(&vars, fontname);
  }
  zfont* f = nullptr;
  // A message pending on entry also stops a new font from loading, which is why getfont clears it
  // before calling.
  if (msgok()) {
    f = new zfont;
    initrecord(f, fontname, facename);
    if (style > 0) {
      f->truetype = 1;
      f->ttstyle = style;
      f->kernunit = kTrueTypeKernUnit;
      const float w = ttfpairadvance(facename, style, kTrueTypeKernUnit, "5", "|");
      // All table widths of a TrueType font get the advance of "5". Proper advances come from the
      // face itself, as charadvance and substringwidth do not read this table for such fonts.
      for (float& width : f->widths) width = w;
    } else {
      readstrokemetrics(&vars, f);
    }
    // Stroke advances divide by kernunit, so zero must not get through. The negated comparison
    // rejects NaN as well.
    if (!(f->kernunit > 0.0f) || !(f->em > 0.0f)) setmsg("UIVUND");
  }
  if (havevars) freedoc(&vars);
  if (f != nullptr && msgok()) {
    // Appending at the tail keeps the list in load order. Only a record that passed the checks is
    // linked, so a rejected one can be freed without unlinking.
    zfont** tail = &gloadedfonts;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = f;
  } else if (f != nullptr) {
    freerecord(f);
    f = nullptr;
  }
  clearmsg();
  return f;
}

void getfontstylename(const zfont* font, char* face, int facesize, char* style, int stylesize) {
  if (facesize > 0) face[0] = '\0';
  if (stylesize > 0) style[0] = '\0';
  if (font == nullptr) {
    if (facesize > 0) std::snprintf(face, static_cast<size_t>(facesize), "%s", "Korvid");
    return;
  }
  if (facesize > 0) std::snprintf(face, static_cast<size_t>(facesize), "%s", font->face);
  if (!font->truetype) return;
  // "TTF BI" is tested before "TTF B", which it contains.
  for (const char* s : {"TTF R", "TTF BI", "TTF B", "TTF I"}) {
    if (std::strstr(font->name, s) != nullptr) {
      if (stylesize > 0) std::snprintf(style, static_cast<size_t>(stylesize), "%s", s);
      return;
    }
  }
}

void clearfontplotmarks() {
  for (zfont* f = gloadedfonts; f != nullptr; f = f->next) f->plotmarker = 0;
}

zfont* loadedfontlist() { return gloadedfonts; }

void freeloadedfonts() {
  // Document tables must be released first: entries still in them are not deleted here, and their
  // font pointers would refer to freed records.
  while (gloadedfonts != nullptr) {
    zfont* next = gloadedfonts->next;
    freerecord(gloadedfonts);
    gloadedfonts = next;
  }
  while (gentrypool != nullptr) {
    zdocfont* next = gentrypool->next;
    delete gentrypool;
    gentrypool = next;
  }
  freetruetypefaces();
}
