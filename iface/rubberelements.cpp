/*
 * Puts the rubber queries and edits behind the frame helpers: the two calls that return data nest
 * the same five in one order, and the mode setter uses two. A missing count or flag is replaced by
 * a local before the core runs, so the core call gets a valid pointer.
 */
#include "iface/rubberelements.h"

#include "core/mfg/rubbercongruent.h"
#include "iface/frame.h"

zRubberElmt* igetRubberElmts(zdoc_tag* doc, int* count) {
  int none = 0;
  int* out = count != nullptr ? count : &none;
  *out = 0;
  return frlocked([&] {
    return frmessage([&] {
      return frnested(doc, nullptr, [&] {
        return frfresh([&] {
          return frfilter("igetRubberElmts", __LINE__, static_cast<zRubberElmt*>(nullptr),
                          [&] { return igetRubberElmts_impl(doc, out); });
        });
      });
    });
  });
}

// The pointer comes by value, so the caller's own variable still holds the old address afterwards.
void ifreeRubberElmts(zRubberElmt* records) { freerubberelmts(&records); }

void isetRubberCongruent(int mode) {
  frlocked([&] { frfiltervoid("isetRubberCongruent", __LINE__, [&] { isetRubberCongruent_impl(mode); }); });
}

zitem* iexpandRubberOutline(zdoc_tag* doc, zitemtree* piece, int* changed) {
  int none = 0;
  int* out = changed != nullptr ? changed : &none;
  *out = 0;
  return frlocked([&] {
    return frmessage([&] {
      return frnested(doc, nullptr, [&] {
        return frfresh([&] {
          return frfilter("iexpandRubberOutline", __LINE__, static_cast<zitem*>(nullptr),
                          [&] { return expandrubberoutline(doc, piece, out); });
        });
      });
    });
  });
}
