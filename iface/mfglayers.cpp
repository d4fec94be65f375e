/*
 * Turns layout layers and one-up overlay kinds into range blocks of a selection filter, and
 * answers from those blocks what a view draws. Layers are held as item numbers in the SELK_ITEMS
 * block and overlay kinds as class codes in the SELK_CLASSES block. A missing block means that
 * nothing is filtered out, so removing a block widens the selection and the checks then answer 1.
 * Section paths are looked up to get item numbers, and the message is cleared after each lookup so
 * that an unknown path passes silently.
 */
#include "iface/mfglayers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/mfg/mfglayers.h"
#include "core/model/environ.h"
#include "core/model/doc.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "iface/frame.h"
#include "korvid/context.h"

namespace {

// Walks the chain of ranges with both ends included, so a range 5 to 5 holds just 5; a null block
// holds nothing.
bool rangeholds(const zselblock* block, int value) {
  for (const zselblock* r = block; r != nullptr; r = r->nextrange)
    if (value >= r->u.i.rangefrom && value <= r->u.i.rangeto) return true;
  return false;
}

}  // namespace

void igetLockedLayerState(zdoc_tag* doc, zview_tag* view) {
  frbracket(doc, view, [&] { applyoverlaylock(doc, 1); });
}

void isetlayoutoverlays(zdoc_tag* doc, zview_tag* view, zseldata* filter, const char* const* paths,
                        const int32_t* flags, int count) {
  frbracket(doc, view, [&] {
    if (filter == nullptr) return;
    // The old block goes before any path is looked up. If no path yields a number, the filter is
    // left without an item block, which the checks read as every section drawn.
    removeselblock(filter, SELK_ITEMS);
    zselblock* head = nullptr;
    zselblock* tail = nullptr;
    for (int i = 0; i < count && paths != nullptr && flags != nullptr; ++i) {
      if (flags[i] == 0 || paths[i] == nullptr) continue;
      const int number = igetsecitemnum_impl(paths[i]);
      clearmsg();
      if (number <= 0) continue;
      zselblock* r = allocselblock();
      r->kind = SELK_ITEMS;
      // Each section becomes a range of one number; the ranges are chained in the order of the
      // paths.
      r->u.i.rangefrom = r->u.i.rangeto = static_cast<int16_t>(number);
      if (head == nullptr) head = r;
      else tail->nextrange = r;
      tail = r;
    }
    if (head == nullptr) return;
    // The new block is put in front, and the filter's other blocks stay linked behind it.
    head->nextblock = filter->blocks;
    filter->blocks = head;
  });
}

void ichecklayoutoverlays(zdoc_tag* doc, zview_tag* view, const zseldata* filter, const char* const* paths,
                          int32_t* result, int count) {
  frbracket(doc, view, [&] {
    const zselblock* block = filter != nullptr ? findselblock(filter, SELK_ITEMS) : nullptr;
    for (int i = 0; i < count && result != nullptr; ++i) {
      const int number = paths != nullptr && paths[i] != nullptr ? igetsecitemnum_impl(paths[i]) : -1;
      clearmsg();
      // Without an item block even a null or unknown path gives 1; with one, the path must resolve
      // to a positive number inside a range.
      result[i] = block == nullptr || (number > 0 && rangeholds(block, number)) ? 1 : 0;
    }
  });
}

void icheckoneupoverlays(zdoc_tag* doc, zview_tag* view, const zseldata* filter, int32_t* result, int count) {
  frbracket(doc, view, [&] {
    const zselblock* block = filter != nullptr ? findselblock(filter, SELK_CLASSES) : nullptr;
    for (int i = 0; i < count && result != nullptr; ++i)
      result[i] = block == nullptr || rangeholds(block, i + 1) ? 1 : 0;
  });
}

void isetoneupoverlays(zdoc_tag* doc, zview_tag* view, zseldata* filter, const int32_t* flags, int count) {
  frbracket(doc, view, [&] {
    int kinds[25] = {};
    // Flags beyond 25 are ignored, and kinds past a shorter count, or with no flags at all, go in
    // as 0.
    for (int i = 0; i < 25 && i < count && flags != nullptr; ++i) kinds[i] = flags[i];
    isetoneupoverlays_impl(filter, kinds, 25);
  });
}

namespace {
constexpr int kDieSawClass = 954;
}  // namespace

int isetdiesawselection(zdoc_tag* doc, zview_tag* view, zseldata* filter, const char* path) {
  return frbracket(doc, view, [&] {
    if (doc == nullptr || path == nullptr || filter == nullptr) return 0;
    zenviron env;
    // The path must lead to a real section node; otherwise neither the view nor the filter is
    // changed.
    const bool found = igetsecenv_impl(doc, path, &env) != 0 && env.node != nullptr;
    clearmsg();
    if (!found) return 0;
    if (view != nullptr) {
      std::strncpy(view->diesawsection, path, sizeof view->diesawsection - 1);
      view->diesawsection[sizeof view->diesawsection - 1] = '\0';
    }
    removeselblock(filter, SELK_ITEMS);
    // The class is added just to an existing block, since a block made for it alone would narrow a
    // view that so far draws every class.
    if (findselblock(filter, SELK_CLASSES) != nullptr) addselrange(filter, SELK_CLASSES, kDieSawClass);
    return 1;
  });
}

void ioffdiesawselection(zdoc_tag* doc, zview_tag* view, zseldata* filter, const char* path, int show) {
  frbracket(doc, view, [&] {
    if (filter == nullptr) return;
    if (show != 0 && path != nullptr) {
      const int32_t on = 1;
      // The addresses of the single path and flag serve as arrays of one entry.
      isetlayoutoverlays(doc, view, filter, &path, &on, 1);
      // The nested export runs a bracket of its own, so the document and view are made current
      // again before going on.
      isetcurrdocview(doc, view);
    }
    // A view without a class block already draws every class.
    if (findselblock(filter, SELK_CLASSES) != nullptr) addselrange(filter, SELK_CLASSES, kDieSawClass);
    if (view != nullptr) view->diesawsection[0] = '\0';
  });
}

bool islayerinview(zdoc_tag* doc, zview_tag* view, const char* name) {
  if (doc == nullptr || doc->rootsection == nullptr || name == nullptr) return false;
  if (doc->docmode != 3 && doc->docmode != 6) return false;
  zitemtree* section = nullptr;
  foreachsectionentry(doc->rootsection, [&](zitemtree* n) {
    // The walk is not stopped at a match, so this test keeps the first section found and skips the
    // rest.
    if (section != nullptr || n->header == nullptr) return;
    size_t len = 0;
    while (len < sizeof n->header->name && n->header->name[len] != ' ' && n->header->name[len] != '\0') ++len;
    // Comparing the lengths first keeps "O1" from matching a section named "O12", whose first two
    // letters agree.
    if (len == std::strlen(name) && std::strncmp(n->header->name, name, len) == 0) section = n;
  });
  if (section == nullptr) return false;
  return view == nullptr || selitemsallow(&view->viewfilter, section->firstnum);
}

namespace {

// The sign is written apart because whole-number division would lose it: -5 has a whole part of 0
// and becomes "-0.05", while 205 becomes "2.05" and 210 "2.10".
std::string rangevalue(int value, bool hundredths) {
  if (!hundredths) return std::to_string(value);
  const int whole = std::abs(value) / 100, part = std::abs(value) % 100;
  std::string text = (value < 0 ? "-" : "") + std::to_string(whole);
  if (part != 0) {
    char digits[4];
    std::snprintf(digits, sizeof digits, ".%02d", part);
    text += digits;
  }
  return text;
}

}  // namespace

int igetselrangestext(const zseldata* filter, int key, char* text, int size) {
  if (text == nullptr || size <= 0) return 0;
  const bool hundredths = key == SELK_ITEMS;
  const zselblock* block = filter != nullptr ? findselblock(filter, key) : nullptr;
  std::string words;
  for (const zselblock* r = block; r != nullptr; r = r->nextrange) {
    const int low = r->u.i.rangefrom, high = r->u.i.rangeto;
    if (!words.empty()) words += ' ';
    // The ranges 1 to 3, 5 to 5 and 10 to 32767 give "1..3 5 10..", and -32767 to 4 gives "..4".
    if (low > -32767) words += rangevalue(low, hundredths);
    if (high > low) {
      words += "..";
      if (high < 32767) words += rangevalue(high, hundredths);
    }
  }
  if (block == nullptr) words = "0..";
  // One byte is kept back for the terminator, so a size of 1 gives an empty text and the result 0.
  const size_t n = std::min(words.size(), static_cast<size_t>(size - 1));
  std::memcpy(text, words.data(), n);
  text[n] = '\0';
  return static_cast<int>(n);
}

std::vector<zoneuplabel> igetoneuplabels(zdoc_tag* doc, zview_tag* view, int mode, float size) {
  std::vector<zoneuplabel> out;
  if (doc == nullptr || mode <= 0) return out;
  frbracket(doc, view, [&] { out = layoutlabels(doc, mode, size); });
  return out;
}
