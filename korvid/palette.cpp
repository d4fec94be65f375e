/*
 * Builds the colour table of a palette display and, for each document, a map from colour type
 * number to a position in that table. A build begins with newpalettestart, registers documents
 * through addpalettedoc and ends in buildpalette, which collects their colours, merges them with
 * the present screen palette and passes the result to setscreenpalette. Positions 0 to 124 always
 * hold the colour cube, and extra colours follow up to position 234. The screen palette and the
 * document maps are file globals that outlive a build, until freescreenpalette drops both.
 */
#include "korvid/palette.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/geom/transform.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/style/pencolours.h"
#include "korvid/context.h"
#include "korvid/docplots.h"
#include "korvid/screendraw.h"

int gpalettemode = 0;
int gdisplaycolours = 0;

namespace {

const int kLevels[5] = {0, 64, 128, 192, 255};

std::unique_ptr<zpalette> gScreenPalette;
// Keyed by address: an entry left behind would be taken over by a later document at the same
// address, so forgetdoccolourmap has to run when a document goes.
std::unordered_map<zdoc_tag*, std::unique_ptr<zdoccolourmap>> gDocMaps;

bool inpalette(const zpalette* p, qb::colorref c) {
  if (p == nullptr) return false;
  for (int i = 0; i < p->size; ++i)
    if (p->colours[i] == c) return true;
  return false;
}

int findcolour(const qb::colorref* list, int count, qb::colorref c) {
  for (int i = 0; i < count; ++i)
    if (list[i] == c) return i;
  return -1;
}

// Finds the highest item number at the top level only. The root section is entered because top is
// true for it; a nested section or include counts by its own number and is not descended into.
// Numbers from 10101 up are ignored.
void highestin(const zitemtree* node, bool top, int* best) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF || (!top && (node->kind == TREE_SECTION || node->kind == TREE_INCLUDE))) {
    if (node->firstnum < 10101 && node->firstnum > *best) *best = node->firstnum;
    return;
  }
  highestin(node->left, false, best);
  highestin(node->right, false, best);
}

// The colour value of a document colour's CMYK percentages.
bool colourtypergb(zdoc_tag* doc, int k, qb::colorref* rgb) {
  // Type 12, for example, is read from TYPES.C12.CYAN and its three sister variables. If one of
  // them cannot be read the result is false and rgb stays untouched.
  static const char* const kInks[4] = {"CYAN", "MAGNTA", "YELLOW", "BLACK"};
  char name[40];
  float v[4] = {};
  for (int i = 0; i < 4; ++i) {
    std::snprintf(name, sizeof name, "TYPES.C%d.%s", k, kInks[i]);
    if (getrealvarbyname(doc, name, &v[i]) == 0) return false;
  }
  *rgb = static_cast<qb::colorref>(iconvcmykrgb_impl(v[0], v[1], v[2], v[3]));
  return true;
}

}  // namespace

int displayhaspalette() {
  // 256 colours still give mode 1, while 0 or 257 give mode 2.
  gpalettemode = (gdisplaycolours >= 1 && gdisplaycolours <= 256) ? 1 : 2;
  return gpalettemode == 1 ? 1 : 0;
}

qb::colorref cubergb(int number) {
  // The double remainder brings negative numbers into 0 to 124, so -1 becomes 124, which is white.
  // Number 37 splits into the digits 1, 2, 2 and gives the levels 64, 128, 128.
  number = ((number % 125) + 125) % 125;
  return qb::rgbcolor(kLevels[number / 25], kLevels[(number / 5) % 5], kLevels[number % 5]);
}

zdoccolourmap* doccolourmap(zdoc_tag* doc) {
  auto& slot = gDocMaps[doc];
  if (!slot) {
    slot = std::make_unique<zdoccolourmap>();
    // Position 0 is a real palette entry, so an empty map is filled with 255, which lies beyond
    // the largest palette position.
    std::memset(slot->index, 255, sizeof slot->index);
  }
  return slot.get();
}

void forgetdoccolourmap(zdoc_tag* doc) { gDocMaps.erase(doc); }

void newpalettestart(int count, const qb::colorref* colours, zpalettebuild* record) {
  // The mode is worked out only while it is still unknown; later builds keep it.
  if (gpalettemode == 0) displayhaspalette();
  clearmsg();
  record->doccount = 0;
  record->moredocs.clear();
  record->envfirst = 0;
  record->env = nullptr;
  for (auto& s : record->slots) s = zpaletteslot{};
  for (int i = 0; i < 125; ++i) record->colours[i] = cubergb(i);
  record->colourcount = 125;
  for (int i = 0; i < count && colours != nullptr; ++i) {
    if (record->colourcount >= kPaletteMaxColours) break;
    // Only the low 24 bits count as colour, so two values that differ in the top byte are one
    // entry. Colours that the cube already has are not added again, and those beyond the table's
    // 235 places are dropped.
    qb::colorref c = colours[i] & 0xFFFFFF;
    if (findcolour(record->colours, record->colourcount, c) < 0)
      record->colours[record->colourcount++] = c;
  }
}

int highestitemhundred(zdoc_tag* doc) {
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  int best = 0;
  highestin(doc->rootsection, true, &best);
  return best / 100;
}

int addpalettedoc(zdoc_tag* doc, zseldata* selection, zpalettebuild* record) {
  for (int i = 0; i < record->doccount; ++i) {
    zdoc_tag* d = i < 4 ? record->slots[i].doc : record->moredocs[(size_t)i - 4];
    // A document registered before keeps its index, and the selection of the repeated call is
    // ignored.
    if (d == doc) return i;
  }
  int index = record->doccount++;
  // From the fifth document on there is no slot: the document is only remembered, and its map is
  // marked as not usable.
  if (index >= 4) {
    record->moredocs.push_back(doc);
    doccolourmap(doc)->hasmap = 0;
    return index;
  }
  zpaletteslot& s = record->slots[index];
  s = zpaletteslot{};
  s.doc = doc;
  s.class8 = 0;
  // The flags array ends at index 101, which is why hundreds are capped there. Item 1234 belongs
  // to hundred 12.
  s.hundreds = std::min(highestitemhundred(doc), 101);
  s.active = 1;
  bool blocks = false;
  if (selection != nullptr) {
    for (zselblock* b = selection->blocks; b != nullptr; b = b->nextblock) {
      if (b->kind != SELK_ITEMS) continue;
      blocks = true;
      for (zselblock* r = b; r != nullptr; r = r->nextrange) {
        int from = r->u.i.rangefrom, to = r->u.i.rangeto;
        // Items below 100 have no hundred of their own to flag. A range from 250 to 430 flags
        // hundreds 2, 3 and 4, each as a whole.
        if (to < 100) continue;
        to = std::min(to / 100, 101);
        for (int h = std::max(from / 100, 1); h <= to; ++h) s.hundredflags[h] = 1;
      }
    }
  }
  // A selection without item blocks limits nothing, so it counts like no selection at all.
  if (!blocks)
    for (int h = 1; h <= s.hundreds; ++h) s.hundredflags[h] = 1;
  // A layout registers the designs its one-ups place.
  if (doc != nullptr && doc->docmode == 3) {
    if (selection == nullptr) {
      s.class8 = 1;
    } else {
      zselblock* found = nullptr;
      zselblock* previous = nullptr;
      // With a selection, the flag is set only if one of the class ranges includes class 8.
      if (findclassblock(selection, &found, &previous))
        for (zselblock* r = found; r != nullptr; r = r->nextrange)
          if (r->u.i.rangefrom <= 8 && r->u.i.rangeto > 7) s.class8 = 1;
    }
  }
  return index;
}

void doccolourtypes(zdoc_tag* doc, const zpaletteslot* slot, zenviron* env, std::vector<int>* types,
                    std::vector<zdoc_tag*>* referenced) {
  types->clear();
  if (referenced != nullptr) referenced->clear();
  if (doc == nullptr) return;
  zenviron whole;
  if (env == nullptr) {
    if (doc->rootsection == nullptr) return;
    initenviron(doc, doc->rootsection, &whole);
  }
  // Searched through its whole tree, a document is kept to the flagged item
  // hundreds of its top level.
  const bool limited = env == nullptr && slot != nullptr && doc->docmode != 5;
  zsearch* state = nullptr;
  startnearsearch(env != nullptr ? env : &whole, nullptr, 0.005f, nullptr, 0, &identitytrans, 0, &state);
  zitem* item = nullptr;
  while (state != nullptr) {
    nextnearitem(&state, &item);
    if (item == nullptr) break;
    const int level = state->sectionlevel;
    if (item->type == ITEM_SECTION && level >= 1) {
      const zsectionitem* s = assection(item);
      const int hundred = s->itemnum / 100;
      // The test applies to sections directly below the root; skipping the node leaves out
      // everything inside it, while deeper sections follow their parent.
      if (limited && level == 1 && (hundred < 1 || hundred > 101 || slot->hundredflags[hundred] == 0)) {
        skipsearchnode(state);
      } else if (s->include != 0) {
        // An included design is not searched here. Its document is reported once through
        // referenced, and the document being searched never reports itself.
        skipsearchnode(state);
        char name[sizeof s->u.filename];
        std::memcpy(name, s->u.filename, sizeof name);
        name[sizeof name - 1] = '\0';
        zdoc_tag* placed = igetdocdata1_impl(doc, name);
        if (referenced != nullptr && placed != nullptr && placed != doc &&
            std::find(referenced->begin(), referenced->end(), placed) == referenced->end())
          referenced->push_back(placed);
      } else if (s->typecode >= 1001 && s->typecode <= 1999) {
        // The same type may be listed several times; collectcmykcolours copes with repeats.
        types->push_back(s->typecode);
      }
    }
    if (item->type == ITEM_SECTION || item->type == ITEM_SECEND) ideleteitem_impl(&item);
  }
}

int collectcmykcolours(zpalettebuild* record) {
  int result = 0;
  zpalette* screen = gScreenPalette.get();
  // The bound is read again on each pass, because addpalettedoc below may append documents that a
  // layout places, and these must be visited in the same run.
  for (int i = 0; i < record->doccount; ++i) {
    bool isslot = i < 4;
    zpaletteslot* slot = isslot ? &record->slots[i] : nullptr;
    zdoc_tag* doc = isslot ? slot->doc : record->moredocs[(size_t)i - 4];
    if (doc == nullptr) continue;
    if (isslot && !slot->active) continue;
    bool defines = (isslot && slot->class8) || varexists(doc, "TYPES.C1.CYAN");
    // The probe for the first colour type may leave a message, which must not look like a failure
    // to the msgok tests further down.
    clearmsg();
    if (isslot && gpalettemode != 1) slot->active = 0;
    if (!defines) continue;
    zdoccolourmap* map = doccolourmap(doc);
    std::memset(map->index, 255, sizeof map->index);
    std::memset(map->rgb, 0, sizeof map->rgb);
    std::vector<int> types;
    std::vector<zdoc_tag*> referenced;
    doccolourtypes(doc, slot, (i == 0 && record->envfirst) ? record->env : nullptr, &types,
                   &referenced);
    if (!msgok()) return result;
    if (slot != nullptr && slot->class8)
      for (zdoc_tag* r : referenced) addpalettedoc(r, nullptr, record);
    int highest = 0;
    for (int t : types) {
      if (t < 1001 || t > 1999) continue;
      int k = t - 1000;
      if (k >= kColourTypes) continue;
      highest = std::max(highest, k);
      if (map->index[k] != 255 || map->rgb[k] != 0) continue;
      qb::colorref rgb = 0;
      if (!colourtypergb(doc, k, &rgb)) {
        if (!msgok()) return result;
        continue;
      }
      map->rgb[k] = rgb;
      // Documents without a slot get their RGB values recorded but no palette position.
      if (!isslot) continue;
      int at = findcolour(record->colours, record->colourcount, rgb);
      if (at >= 0) {
        map->index[k] = (uint8_t)at;
        continue;
      }
      // With the table full, the slot is made inactive and the document's remaining types are not
      // looked at.
      if (record->colourcount >= kPaletteMaxColours) {
        slot->active = 0;
        break;
      }
      map->index[k] = (uint8_t)record->colourcount;
      if (gpalettemode == 1) record->colours[record->colourcount] = rgb;
      ++record->colourcount;
      // The result tells whose colours the screen palette lacks: 1 for the current document alone,
      // 2 as soon as another document is involved, 0 for none. Without a screen palette every
      // colour counts as lacking.
      if (!inpalette(screen, rgb)) result = std::max(result, doc == getcurdoc() ? 1 : 2);
    }
    map->count = highest;
  }
  return result;
}

zpalette* buildpalette(zpalettebuild* record, int* changed) {
  if (changed != nullptr) *changed = 0;
  // Nothing registered means nothing to change, so an existing palette is returned as it stands.
  if (record->doccount == 0 && gScreenPalette) return gScreenPalette.get();
  int result = collectcmykcolours(record);
  if (changed != nullptr) *changed = result;
  bool existed = gScreenPalette != nullptr && gScreenPalette->size > 0;
  zpalette merged{};
  if (!existed) {
    merged.size = record->colourcount;
    std::copy(record->colours, record->colours + record->colourcount, merged.colours);
  } else {
    // Extra colours already in the palette keep their positions.
    const zpalette& old = *gScreenPalette;
    bool used[kPaletteMaxColours] = {};
    for (int i = 0; i < 125; ++i) {
      merged.colours[i] = cubergb(i);
      used[i] = true;
    }
    std::vector<qb::colorref> rest;
    // If the old extras are A at 125 and B at 126 and the build holds B and C, B stays at 126, C
    // takes the place of A at 125, and the size becomes 127.
    for (int j = 125; j < record->colourcount; ++j) {
      qb::colorref c = record->colours[j];
      int at = -1;
      for (int i = 125; i < old.size; ++i)
        if (old.colours[i] == c) at = i;
      if (at >= 0) {
        merged.colours[at] = c;
        used[at] = true;
      } else {
        rest.push_back(c);
      }
    }
    int pos = 125;
    for (qb::colorref c : rest) {
      while (pos < kPaletteMaxColours && used[pos]) ++pos;
      if (pos >= kPaletteMaxColours) break;
      merged.colours[pos] = c;
      used[pos] = true;
    }
    int last = 124;
    for (int i = 0; i < kPaletteMaxColours; ++i)
      if (used[i]) last = i;
    merged.size = last + 1;
  }
  // The existing palette begins with the cube already, so a build that needs no more leaves it in
  // place, extra colours included.
  if (merged.size == 125 && existed) return gScreenPalette.get();
  if (gpalettemode == 1) {
    for (int i = 0; i < std::min(record->doccount, 4); ++i) {
      zpaletteslot& s = record->slots[i];
      if (s.doc == nullptr) continue;
      zdoccolourmap* map = doccolourmap(s.doc);
      map->hasmap = s.active;
      map->index[0] = 0;
      for (int k = 1; k <= map->count && k < kColourTypes; ++k) {
        if (map->index[k] == 255) continue;
        // The collected positions refer to the build's own table, and the merge may have moved
        // colours, so each type is looked up again by its RGB value.
        int at = findcolour(merged.colours, merged.size, map->rgb[k]);
        map->index[k] = at >= 0 ? (uint8_t)at : 255;
      }
    }
  }
  // The object is created once and then only overwritten, so pointers handed out earlier see the
  // new colours until freescreenpalette.
  if (!gScreenPalette) gScreenPalette = std::make_unique<zpalette>();
  *gScreenPalette = merged;
  setscreenpalette(gScreenPalette.get());
  return gScreenPalette.get();
}

zpalette* ensurescreenpalette() {
  if (!gScreenPalette) {
    gScreenPalette = std::make_unique<zpalette>();
    gScreenPalette->size = 125;
    for (int i = 0; i < 125; ++i) gScreenPalette->colours[i] = cubergb(i);
  }
  return gScreenPalette.get();
}

zpalette* getscreenpalette() { return gScreenPalette.get(); }

void freescreenpalette() {
  gScreenPalette.reset();
  // Pointers obtained from doccolourmap end here too, not only the palette.
  gDocMaps.clear();
}

void inewpalettestart_impl(int count, const qb::colorref* colours, zpalettebuild* record) {
  newpalettestart(count, colours, record);
}

int inewpaletteview_impl(zdoc_tag* doc, zseldata* selection, zpalettebuild* record) {
  return addpalettedoc(doc, selection, record);
}

zpalette* inewpaletteend_impl(zpalettebuild* record, int* changed) {
  return buildpalette(record, changed);
}
