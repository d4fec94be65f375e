/*
 * Lets the front end redo steps, edit the undo and redo lists and keep selection texts with their
 * steps. Calls go to the core through a wrapper: frbracket makes the document current for the
 * call, while frforward is given no pair. The undo record is part of the document, so a pointer to
 * it is valid only while the document lives.
 */
#include "iface/undo.h"

#include "iface/frame.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/model/selitems.h"
#include "core/model/seltext.h"
#include "core/lang/message.h"
#include "core/model/structuredump.h"
#include "core/model/doc.h"
#include "core/model/undo.h"
#include "core/model/undoexec.h"

// A redo that fails leaves the core's reason for the front end's error box.
bool iexredogui(zdoc_tag* doc, zview_tag* view, bool single, zplothints* hints) {
  return frmessage([&] { return frbracket(doc, view, [&] { return iexredogui_impl(doc, view, single, hints); }); });
}

int isavefortesting(zdoc_tag* doc, zview_tag* view, const char* path) {
  return frbracket(doc, view, [&] {
    // Cleared before and after the dump, so an old message cannot affect it and none is left
    // behind. The result, kept across the second clearing, is the only sign of failure.
    clearmsg();
    const int written = isavefortesting_impl(doc, view, path);
    clearmsg();
    return written;
  });
}

void iaddundocmd(zdoc_tag* doc, zview_tag* view, int kind, const char* text) {
  frbracket(doc, view, [&] { iaddundocmd_impl(doc, view, kind, text); });
}

void iclearredo(zdoc_tag* doc, zview_tag* view, int flag) {
  frbracket(doc, view, [&] { iclearredo_impl(doc, view, flag); });
}

void idelnextredo(zdoc_tag* doc, zview_tag* view) {
  frbracket(doc, view, [&] { idelnextredo_impl(doc); });
}

int igetnextredocmdcnt(zdoc_tag* doc, zview_tag* view) {
  return frbracket(doc, view, [&] { return igetnextredocmdcnt_impl(doc); });
}

int igetnextredocmdlist(zdoc_tag* doc, zview_tag* view, char* buffer) {
  return frbracket(doc, view, [&] { return igetnextredocmdlist_impl(doc, buffer); });
}

void isetnextredocmdlist(zdoc_tag* doc, zview_tag* view, const char* texts, int count) {
  frbracket(doc, view, [&] { isetnextredocmdlist_impl(doc, view, texts, count); });
}

void isetundoredocmdlist(zdoc_tag* doc, zview_tag* view, int index, const char* texts, int count) {
  frbracket(doc, view, [&] { isetundoredocmdlist_impl(doc, view, index, texts, count); });
}

void isetundolastitem(zdoc_tag* doc, zview_tag* view) {
  frbracket(doc, view, [&] { isetundolastitem_impl(doc); });
}

zundostep* imoveundotoredo(zdoc_tag* doc) {
  // Tested first because the redo list is read from the document after the move.
  if (doc == nullptr) return nullptr;
  return frcontext(doc, nullptr, [&] {
    imoveundotoredo_impl(doc);
    return doc->undo.redolist;
  });
}

bool irepeatedundocmd(zdoc_tag* doc, const char* text) {
  return frforward([&] { return irepeatedundocmd_impl(doc, text); });
}

void isaveundovar(zdoc_tag* doc, const char* name) {
  frbracket(doc, nullptr, [&] { savestepvar(doc, name); });
}

zundoinfo* iinitundoinfo(zdoc_tag* doc) {
  return frforward([&]() -> zundoinfo* {
    if (doc == nullptr) return nullptr;
    iinitundoinfo_impl(doc);
    return &doc->undo;
  });
}

void isetUndoSelection1(zdoc_tag* doc, const char* text) {
  frbracket(doc, nullptr, [&] { isetUndoSelection1_impl(doc, text); });
}

void isetUndoSelection(zdoc_tag* doc, zselection* selection) {
  if (doc == nullptr || selection == nullptr || selection->refs == nullptr) return;
  frbracket(doc, nullptr, [&] {
    // The formatter answers 4 for a cut text and 1 for a complete one. The buffer doubles from
    // 4,096 bytes to at most 67,108,864, which still gets one try; any result other than 1 then
    // stores nothing.
    std::vector<char> text(4096);
    int done = 0;
    // A cut text would restore a different selection: grow until it fits.
    while ((done = iformatseltext(selection, 0, text.data(), static_cast<int>(text.size()))) == 4 &&
           text.size() < (size_t{1} << 26))
      text.resize(text.size() * 2);
    if (done != 1) return;
    // References are "(path,numbers)" groups; each kept text holds whole ones.
    std::string pack;
    const char* at = text.data();
    while (const char* open = std::strchr(at, '(')) {
      const char* close = std::strchr(open, ')');
      // An unclosed group ends the scan, but the groups packed so far are still stored below.
      if (close == nullptr) break;
      const std::string group(open, static_cast<size_t>(close - open + 1));
      at = close + 1;
      if (group.size() >= static_cast<size_t>(kUndoSelTextMax)) continue;
      // The 1 counts the joining space. If the limit were 100, a pack of 60 and a group of 39
      // would make 100, so the pack is stored and the group starts a new one; a group of 38 makes
      // 99 and joins.
      if (!pack.empty() && pack.size() + 1 + group.size() >= static_cast<size_t>(kUndoSelTextMax)) {
        isetUndoSelection1_impl(doc, pack.c_str());
        pack.clear();
      }
      if (!pack.empty()) pack += ' ';
      pack += group;
    }
    // Stores the last pack, which the loop leaves behind; without a usable group nothing is
    // stored.
    if (!pack.empty()) isetUndoSelection1_impl(doc, pack.c_str());
  });
}

void isetRedoSelection1(zdoc_tag* doc, const char* text) {
  frbracket(doc, nullptr, [&] { isetRedoSelection1_impl(doc, text); });
}

zundosel* igetUndoSelection(zdoc_tag* doc) {
  return frforward([&] { return igetUndoSelection_impl(doc); });
}

zundosel* igetRedoSelection(zdoc_tag* doc) {
  return frforward([&] { return igetRedoSelection_impl(doc); });
}

void idelundoseltext(zdoc_tag* doc) {
  frbracket(doc, nullptr, [&] { idelundoseltext_impl(doc); });
}

void idelredoseltext(zdoc_tag* doc) {
  frbracket(doc, nullptr, [&] { idelredoseltext_impl(doc); });
}

int igetreplaceredos(zdoc_tag* doc) {
  return frbracket(doc, nullptr, [&] { return igetreplaceredos_impl(doc); });
}

int isetreplaceredos(zdoc_tag* doc, int flag) {
  return frbracket(doc, nullptr, [&] {
    isetreplaceredos_impl(doc, flag);
    return igetreplaceredos_impl(doc);
  });
}
