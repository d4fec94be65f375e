// The font of a text or dimension chosen by the keywords of a command.
#include <cstring>

#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/style/fonts.h"
#include "korvid/context.h"

// "FONt" decides alone: when it is given, "TYPe" and "FSTYLE" are not looked at. Otherwise the
// number passed in serves as the default that "TYPe" replaces, so the caller must set it
// beforehand. A pending message gives none.
zfont* fontfromkeyword(zdoc_tag* doc, int16_t* number) {
  if (!msgok()) return nullptr;
  if (haskey(KEY_FONT)) {
    const zkeyslot& slot = keyslot(KEY_FONT);
    char fontname[kFontNameSize] = {};
    char face[132] = {};
    if (slot.textcount > 0) getslottext(slot.firsttext, fontname, kFontNameSize - 1);
    if (msgok() && slot.textcount > 1) getslottext(slot.firsttext + 1, face, sizeof face - 1);
    if (!msgok()) return nullptr;
    zdocfont* entry = nullptr;
    findfont(doc, fontname, face, &entry);
    // The font name "NONE" yields no entry and so ends at number 20. An entry whose font failed to
    // load still sets its number, with none returned.
    if (entry != nullptr) {
      *number = entry->number;
      return entry->font;
    }
    *number = kFallbackFontNumber;
    return nullptr;
  }
  if (haskey(KEY_TYPE)) {
    int16_t value = 0;
    getkeyinteger(KEY_TYPE, &value);
    if (!msgok()) return nullptr;
    *number = value;
  }
  zfont* font = getfont(doc, *number);
  if (!haskey(KEY_FSTYLE)) return font;
  if (font == nullptr) return nullptr;
  if (std::strncmp(font->name, "TTF", 3) != 0) return font;
  char style[260] = {};
  gettokenupper(KEY_FSTYLE, style);
  if (!msgok()) return nullptr;
  const char* wanted = nullptr;
  if (std::strcmp(style, "BOLD") == 0) wanted = "TTF B";
  else if (std::strcmp(style, "REGULAR") == 0) wanted = "TTF R";
  else if (std::strcmp(style, "ITALIC") == 0) wanted = "TTF I";
  else if (std::strcmp(style, "BOLDITALIC") == 0) wanted = "TTF BI";
  // An unknown style word, or the style the font already has, leaves the font as it is.
  if (wanted == nullptr || std::strcmp(font->name, wanted) == 0) return font;
  if (doc == nullptr) return nullptr;
  if (doc->fonttable == nullptr) getfont(doc, kRebuildFontNumber);
  // The style is looked up among the fonts the document already has; none is added. "BOLD" on "TTF
  // R" needs an entry "TTF B" with the same face, or the result is number 20 and none.
  for (zdocfont* e = doc->fonttable; e != nullptr; e = e->next) {
    if (std::strcmp(e->name, wanted) == 0 && std::strcmp(e->face, font->face) == 0) {
      *number = e->number;
      return getfont(doc, e->number);
    }
  }
  *number = kFallbackFontNumber;
  return nullptr;
}

bool findcurdocfont(const char* fontname, const char* facename, zdocfont** entry) {
  return findfont(getcurdoc(), fontname, facename, entry);
}

void getcmdfont(zdoc_tag* doc, int16_t* fonttype) {
  *fonttype = 0;
  if (msgok() && haskey(KEY_FONT)) fontfromkeyword(doc, fonttype);
}
