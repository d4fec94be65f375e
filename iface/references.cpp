/*
 * Passes section, selection and item-reference requests to their core routines. The calls that
 * look for the next free position run in a frbracket frame, because their core routines take no
 * document argument and must find the right one current. The others go straight through and set no
 * document.
 */
#include "iface/references.h"

#include <cstdio>

#include "iface/frame.h"

#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/nearitem.h"
#include "core/model/sectionpath.h"

namespace {
// Size of each local copy of a reference text, the same as the header asks of the callers'
// buffers.
constexpr size_t kTextBuffer = 4096;
}  // namespace

int igetsecenv(zdoc_tag* doc, const char* text, zenviron* result) { return igetsecenv_impl(doc, text, result); }

int iemptysec(zdoc_tag* doc, const char* text) { return iemptysec_impl(doc, text); }

int igetsecitemnum(const char* text) { return igetsecitemnum_impl(text); }

int iselectfirstitemref(zselection* selection, zselsummary* summary) {
  return iselectfirstitemref_impl(selection, summary);
}

int iAppendLastItemref(zselection* selection) { return iAppendLastItemref_impl(selection); }

int iselectlastitemref(zselection* selection, zselsummary* summary) {
  return iselectlastitemref_impl(selection, summary);
}

int iaddselectitem(zselection* selection, zselsummary* summary, const zenviron* env, int number) {
  return iaddselectitem_impl(selection, summary, env, number);
}

int iselectlastoneuppaste(zselection* selection, zselsummary* summary) {
  return iselectlastoneuppaste_impl(selection, summary);
}

int igetnextitemref(zdoc_tag* doc, zview_tag* view, int kind, int cflag, char* buffer) {
  return frbracket(doc, view, [&] { return igetnextitemref_impl(kind, cflag, buffer); });
}

int igetnextsecitem(zdoc_tag* doc, zview_tag* view, const char* path, char* buffer) {
  return frbracket(doc, view, [&] { return igetnextsecitem_impl(path, buffer); });
}

// Takes no document and makes none current, unlike the free-position calls around it.
int igetlastitemref(int kind, int cflag, char* buffer, zitem** list) {
  return igetlastitemref_impl(kind, cflag, buffer, list);
}

int igetnextdimitemref(zdoc_tag* doc, zview_tag* view, int kind, const char* first, const char* second,
                       char* buffer) {
  return frbracket(doc, view, [&] {
    // The reference texts come from the front end's fields; held to the
    // core's reference size they cannot overrun the body's buffers.
    char a[kTextBuffer] = {};
    // Zero-filled, so each copy is a valid empty text even before anything is written to it.
    char b[kTextBuffer] = {};
    // Cuts at 4,095 characters plus the terminator: a text of 5,000 characters arrives as its
    // first 4,095, with no error raised.
    if (first != nullptr) std::snprintf(a, sizeof a, "%s", first);
    if (second != nullptr) std::snprintf(b, sizeof b, "%s", second);
    // A null reference is passed on as null and not as an empty text, which keeps a missing
    // reference distinct from a blank one.
    return igetnextdimitemref_impl(kind, first != nullptr ? a : nullptr, second != nullptr ? b : nullptr, buffer);
  });
}

float iitemdistsq(const zitem* item, zcoord_tag point) { return iitemdistsq_impl(item, point); }
