/*
 * Exported calls for printed graphics that check their pointers where needed and hand the work to
 * core routines, most of them the same name with _impl. The wrapper chosen from iface/frame.h sets
 * the conditions: frbracket receives the document and view the work runs under, while frforward
 * and frinline receive only the body. The print-item lookups build a temporary list with
 * igetprintitems_impl, take an id from it and delete the list before they return, so no pointer
 * into it reaches the caller.
 */
#include "iface/printgraphics.h"

#include "core/func/docvars.h"
#include "core/graphics/bleedcmds.h"
#include "core/graphics/dynartwork.h"
#include "core/graphics/filewindows.h"
#include "core/graphics/fillpanel.h"
#include "core/graphics/flaplog.h"
#include "core/graphics/imagefiles.h"
#include "core/graphics/images.h"
#include "core/graphics/printitems.h"
#include "core/lang/message.h"
#include "core/model/itemrefs.h"
#include "core/model/plothints.h"
#include "iface/frame.h"
#include "iface/viewsettings.h"

int imakevarnish(zdoc_tag* doc, zview_tag* view, float d1, float d2, const char* pointtext, zitem** result) {
  return frbracket(doc, view, [&] { return imakevarnish_impl(doc, view, d1, d2, pointtext, result); });
}

// Null hints end the call before the frame is entered, so the item is not added to the extend list
// either.
void iadd_extend_item(zdoc_tag* doc, zview_tag* view, zplothints* hints, const zitem* item, const zenviron* env) {
  if (hints == nullptr) return;
  frbracket(doc, view, [&] {
    iadd_extend_item_impl(item, env);
    // Only the low byte is replaced and the high byte keeps its flags: 0x1234 becomes 0x1201.
    hints->hintword3 = static_cast<int16_t>((hints->hintword3 & ~0xff) | 1);
  });
}

zitem* iDynamicArtDrag(zDynamicArtData* data, float value, const char* text) {
  return frforward([&] { return data != nullptr ? iDynamicArtDrag_impl(data, value, text) : nullptr; });
}

float iDynamicArtOffset(zDynamicArtData* data, const zcoord_tag* point) {
  return frforward([&] { return data != nullptr && point != nullptr ? iDynamicArtOffset_impl(data, *point) : 0.0f; });
}

zitem* iDynamicArtPosDrag(zview_tag* view, float tolerance, zDynamicArtData* data, const zcoord_tag* cursor,
                          bool final) {
  // The return type is spelled out because one path returns nullptr and the other a zitem pointer,
  // which a lambda cannot deduce together.
  return frforward([&]() -> zitem* {
    if (data == nullptr || cursor == nullptr) return nullptr;
    return iDynamicArtPosDrag_impl(view, tolerance, data, *cursor, final ? 1 : 0);
  });
}

void iDelDynamicArtData(zDynamicArtData* data) {
  frforward([&] {
    if (data != nullptr) iDelDynamicArtData_impl(data);
  });
}

int iIsSelDynamicArtRect(zDynamicArtData* data, zselitemref* selection) {
  return frforward([&] { return data != nullptr ? iIsSelDynamicArtRect_impl(data, selection) : 0; });
}

// The 1 says that both pointers were given and the core routine was called; it tells nothing about
// what the routine found.
int iGetDynamicArtFontLog(zdoc_tag* doc, int secondtext, zflaplogtexts* out) {
  return frforward([&] {
    if (doc == nullptr || out == nullptr) return 0;
    iGetDynamicArtFontLog_impl(doc, secondtext != 0, out);
    return 1;
  });
}

std::vector<zFilewinType*> iGetFileWindowList(zdoc_tag* doc, int selector) {
  return frforward([&] { return getfilewindowlist(doc, selector); });
}

void iFreeFilewinTypeList(std::vector<zFilewinType*>* list) {
  frforward([&] {
    if (list != nullptr) iFreeFilewinTypeList_impl(list);
  });
}

int icheckreportfilenumbers(zdoc_tag* doc) {
  return frforward([&] { return icheckreportfilenumbers_impl(doc); });
}

zprintitem* inewpritem() {
  return frforward([] { return inewpritem_impl(); });
}

void idelpritem(zprintitem** list) {
  frforward([&] {
    if (list != nullptr) idelpritem_impl(list);
  });
}

int igetprintitemid(const zprintitem* list, int i) {
  return frforward([&] { return igetprintitemid_impl(list, i); });
}

void igetprintitems(zdoc_tag* doc, zprintitem** list) {
  if (list == nullptr) return;
  frbracket(doc, nullptr, [&] { igetprintitems_impl(doc, list); });
}

// The caller must replace its own head with the result, because the item removed may be the head.
// With ids 5, 7, 9, removing 7 returns the list 5, 9 and removing 5 returns 7, 9. An unknown id
// returns the list unchanged, and of two items with the same id only the first goes.
zprintitem* iremoveprintitemid(int id, zprintitem* list) {
  return frinline([&] {
    // The walk holds the address of the link and not the item, so unlinking the head needs no
    // separate case.
    for (zprintitem** at = &list; *at != nullptr; at = &(*at)->next) {
      if ((*at)->id != id) continue;
      zprintitem* found = *at;
      *at = found->next;
      // Cut off from its successors first, so that the delete is handed a list of one and cannot
      // reach the items that stay.
      found->next = nullptr;
      idelpritem_impl(&found);
      break;
    }
    return list;
  });
}

void isetcurrentprintitemindex(zdoc_tag* doc, int index) {
  if (doc == nullptr) return;
  frbracket(doc, nullptr, [&] {
    zprintitem* list = nullptr;
    igetprintitems_impl(doc, &list);
    // The id is copied out before the list is deleted; a negative id means that the index has no
    // item, and the current print item is then left alone.
    const int id = igetprintitemid_impl(list, index);
    if (id >= 0) isetcurrentprintitemid(doc, id);
    idelpritem_impl(&list);
  });
}

namespace {

// Folds only a to z by hand, so the result does not depend on the locale and bytes above 127 must
// match exactly. "Tab" equals "TAB"; "Tab" and "Table" differ where the terminator meets the l.
bool sameletters(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
    // Both bytes are equal here, so a zero means that both texts ended together.
    if (x == 0) return true;
  }
}

}  // namespace

int ifindprintitemidbyname(zdoc_tag* doc, const char* name) {
  if (name == nullptr) return 0;
  return frbracket(doc, nullptr, [&] {
    zprintitem* list = nullptr;
    igetprintitems_impl(doc, &list);
    int id = 0;
    // The loop stops as soon as id is nonzero, so the first of several items with the same name
    // wins.
    for (const zprintitem* p = list; p != nullptr && id == 0; p = p->next)
      if (sameletters(p->name, name)) id = p->id;
    idelpritem_impl(&list);
    return id;
  });
}

zimagepal* inewimagepal(int32_t count) {
  return frforward([&] { return inewimagepal_impl(count); });
}

int isavebitmapimage(zdoc_tag* doc, zview_tag* view, zimageitem* image, int kind, int quality,
                     const char* filename, char* message) {
  return frbracket(doc, view, [&] {
    if (image == nullptr || filename == nullptr) return 0;
    // The size goes along as 0 when there is no message buffer; a buffer that is given must hold
    // the full kSaveImageMessageSize bytes.
    return isavebitmapimage_impl(image, kind, quality, filename, message,
                                 message != nullptr ? kSaveImageMessageSize : 0);
  });
}

int igetfillpanelpoint2(zdoc_tag* doc, zview_tag* view, zpanelset* set, zcoord_tag point, char* text) {
  return frinline([&] {
    // The core routine wants somewhere to put a coordinate, which this call has no parameter to
    // return, so it lands in a local and is dropped.
    zcoord_tag discarded{};
    return igetfillpanelpoint2_impl(doc, view, set, 0, point, text, &discarded, nullptr);
  });
}
