/*
 * Answers the front end's questions about selections: picking by point or window, turning
 * selections into text and back, finding the nearest item and judging what a selection holds.
 * Calls that name a document and view mostly run inside frbracket, so that the implementations
 * work on that pair. Contents are examined in two ways: zitemcopies makes a flat temporary list of
 * item copies, while walkselected visits the section tree and can treat a group as one unit.
 * Several picks change the view's filter for the search and put it back afterwards, and the
 * nearest-item calls share one static text buffer.
 */
#include "iface/selectionqueries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "core/cmds/savecmd.h"
#include "core/geom/points.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/model/chainselect.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/nearitem.h"
#include "core/model/picking.h"
#include "core/model/plothints.h"
#include "core/model/rangesel.h"
#include "core/model/sectionpath.h"
#include "core/model/selectionlists.h"
#include "core/model/selfilter.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/seltext.h"
#include "core/model/view.h"
#include "core/geom/toolgeom.h"
#include "core/style/rulequeries.h"
#include "iface/frame.h"
#include "iface/mfgtooling.h"
#include "iface/viewpaint.h"

namespace {

// Length used by the igetseltext calls that take none from the caller; their buffers must hold
// this many characters.
constexpr int kSelTextLength = 1600;

// The reference buffer that ifinditem hands out.
char grefbuffer[kRefBufferSize];

// Copies of the items a selection stands for, construction lines included;
// released when the walk ends.
struct zitemcopies {
  // Owned list that the destructor frees, so no item pointer taken from it may outlive the object.
  zitem* head = nullptr;
  // A null selection, or one without entries, leaves head null, so loops over the copies simply do
  // not run.
  explicit zitemcopies(const zselection* selection) {
    if (selection != nullptr && selection->refs != nullptr) head = igetselitems_impl(selection, 1, 1);
  }
  // Wraps a bare entry list in a temporary selection. The const_cast is needed because the
  // selection's field is not const; the entries still belong to the caller and are not freed here.
  explicit zitemcopies(const zselitemref* entries) {
    zselection s{1, const_cast<zselitemref*>(entries)};
    if (entries != nullptr) head = igetselitems_impl(&s, 1, 1);
  }
  ~zitemcopies() { idelitemlist_impl(&head); }
  // Copying is barred because two objects would free the same list.
  zitemcopies(const zitemcopies&) = delete;
  zitemcopies& operator=(const zitemcopies&) = delete;
};

bool islineorbez(const zitem* i) { return i->type == ITEM_LINE || i->type == ITEM_BEZIER; }
// Item types that leave the plain answer of iselectiontype at 1; a text or a dimension, for
// example, clears it.
bool isplainkind(const zitem* i) {
  return i->type == ITEM_LINE || i->type == ITEM_BEZIER || i->type == ITEM_IMAGE || i->type == ITEM_FILEWIN;
}
// Section markers stand in the flat item copies beside the real items. Questions about content
// skip them, or a plain group of lines would seem to hold something else.
bool ismarker(const zitem* i) { return i->type == ITEM_SECEND || i->type == ITEM_SECTION; }

int rulecodeof(const zitem* i) { return static_cast<const zitemhdr*>(i)->typecode; }

// Walks what a selection's entries stand for (masks left out, as in the
// item copies), handing each item to leaf and each section to opensection,
// which says whether its items are walked too. Either callback stops the
// walk by returning false (leaf) or by setting *stop. Groups a question must
// see as one unit are therefore not opened.
template <class Leaf, class Section>
void walkselected(const zselitemref* entries, Leaf leaf, Section opensection) {
  // stop is shared by the recursion and both outer loops, so one refusal ends the whole walk and
  // not just the current section.
  bool stop = false;
  // A std::function is used because the visitor hands itself to foreachsectionentry when it
  // descends, which needs a name it can capture.
  std::function<void(zitemtree*)> visit = [&](zitemtree* node) {
    if (stop || node == nullptr) return;
    if (node->kind == TREE_LEAF) {
      // Masks, and leaf nodes without an item, are passed over without asking leaf.
      if (node->item != nullptr && node->item->type != ITEM_MASK && !leaf(node->item)) stop = true;
      return;
    }
    // Included designs are not entered: neither callback hears of a TREE_INCLUDE node, nor of a
    // section node without a header.
    if (node->header == nullptr || node->kind == TREE_INCLUDE) return;
    // opensection may set stop and still return true, so stop is tested again before descending.
    if (opensection(node->header->classcode, &stop) && !stop) foreachsectionentry(node, visit);
  };
  for (const zselitemref* e = entries; e != nullptr && !stop; e = e->next) {
    zitemtree* section = e->env.node;
    if (section == nullptr) continue;
    // Range ends are narrowed to the numbers 1 to 30000: a range of 0 to 32000 visits 1 to 30000.
    for (const zitemrangenode* r = e->ranges; r != nullptr && !stop; r = r->next)
      foreachnumbernode(section, r->from > 0 ? r->from : 1, r->to < 30000 ? r->to : 30000,
                        [&](int, zitemtree* node) { visit(node); });
  }
}

// Sections whose lines are the tooling or group they form, not design lines.
bool unitsection(int code) { return code == 906 || code == 907 || code == 991 || (code >= 1001 && code <= 1999); }

// Runs a search in the view's working section with the view's filter whose
// kind flags are those given for the call.
template <class F>
auto withkindflags(zview_tag* view, const uint8_t* kindflags, F body) {
  // Filled only when both pointers are given. The destructor below makes the same test, so unset
  // bytes are not copied into the filter.
  uint8_t saved[kSelKinds];
  if (view != nullptr && kindflags != nullptr) {
    std::memcpy(saved, view->viewfilter.kindflags, sizeof saved);
    std::memcpy(view->viewfilter.kindflags, kindflags, sizeof saved);
  }
  // Restoring in a destructor covers an exception as well as a normal return. It also fits the
  // order needed: body() runs in the return statement, and the given flags must stay in place
  // until it is done.
  struct restore {
    zview_tag* view;
    const uint8_t* given;
    uint8_t* saved;
    ~restore() {
      if (view != nullptr && given != nullptr) std::memcpy(view->viewfilter.kindflags, saved, kSelKinds);
    }
  } after{view, kindflags, saved};
  return body();
}

}  // namespace

// ---- picking

int iselect_item(zdoc_tag* doc, zview_tag* view, const uint8_t* kindflags, float x, float y, float tolerance,
                 int pickmode, int picktype, zselection* selection, zplothints* hints, const zseldata* filter) {
  // Without a view the answer is 0 before any filter is touched. Null kindflags leave the view's
  // own flags in force for the pick.
  return frbracket(doc, view, [&] {
    if (view == nullptr) return 0;
    return withkindflags(view, kindflags, [&] {
      return iselect_item_impl(zcoord_tag{x, y}, tolerance, pickmode, picktype, selection, hints, filter);
    });
  });
}

int iselect_window(zdoc_tag* doc, zview_tag* view, const uint8_t* kindflags, float x1, float y1, float x2, float y2,
                   zitem* lasso, int pickmode, int picktype, int inside, zselection* selection, zplothints* hints,
                   const zseldata* filter) {
  return frbracket(doc, view, [&] {
    if (view == nullptr) return 0;
    return withkindflags(view, kindflags, [&] {
      return iselect_window_impl(zcoord_tag{x1, y1}, zcoord_tag{x2, y2}, lasso, pickmode, picktype, inside,
                                 selection, hints, filter);
    });
  });
}

// A plain window pick: null kindflags keep the view's own filter, both pick settings are 0, inside
// is 1, and there is no lasso, hints or extra filter. A null out is refused before anything runs.
int iselwindinit(zdoc_tag* doc, zview_tag* view, float x1, float y1, float x2, float y2, zselection* out) {
  if (out == nullptr) return 0;
  return iselect_window(doc, view, nullptr, x1, y1, x2, y2, nullptr, 0, 0, 1, out, nullptr, nullptr);
}

void isetselection2(zdoc_tag* doc, zview_tag* view, zselection* selection, zplothints* hints) {
  frbracket(doc, view, [&] { isetselection2_impl(selection, hints); });
}

void iselect_clear(zdoc_tag* doc, zview_tag* view, zselection* selection, zplothints* hints) {
  frnested(doc, view, [&] {
    if (selection != nullptr) endselection(selection, hints);
  });
}

// Replaces the selection: the old entries are ended first, then the text is parsed. Null text
// parses as empty, so it amounts to clearing.
void isetselreftext(zdoc_tag* doc, zview_tag* view, zselection* selection, const char* text) {
  frbracket(doc, view, [&] {
    if (selection == nullptr) return;
    endselection(selection, nullptr);
    parseseltext(doc, text != nullptr ? text : "", selection, 0);
  });
}

// Keeps the present entries; the 1 given to parseseltext, against 0 in isetselreftext, marks the
// difference.
void iaddselreftext(zdoc_tag* doc, zview_tag* view, zselection* selection, const char* text) {
  frbracket(doc, view, [&] {
    if (selection != nullptr) parseseltext(doc, text != nullptr ? text : "", selection, 1);
  });
}

void igettypesel(zdoc_tag* doc, zview_tag* view, int rulecode, zselection* out) {
  frbracket(doc, view, [&] { igettypesel_impl(rulecode, out); });
}

void igettypefromsel(zdoc_tag* doc, zview_tag* view, int rulecode, const zselection* selection, zselection* out) {
  frbracket(doc, view, [&] { igettypefromsel_impl(rulecode, selection, out); });
}

void igetdoctypesel(zdoc_tag* doc, int rulecode, zselection* out) {
  frbracket(doc, nullptr, [&] { igetdoctypesel_impl(doc, rulecode, out); });
}

void iselectalllines(zdoc_tag* doc, zview_tag* view, zselection* out) {
  frbracket(doc, view, [&] { iselectalllines_impl(out); });
}

void iselectallofitemtype(zdoc_tag* doc, zview_tag* view, int itemtype, zselection* out) {
  frbracket(doc, view, [&] { iselectallofitemtype_impl(itemtype, out); });
}

void ilineenditemrefs(zdoc_tag* doc, zview_tag* view, const zitem* line, zselection* starting, zselection* ending,
                      int restrict) {
  frbracket(doc, view, [&] { ilineenditemrefs_impl(line, starting, ending, restrict); });
}

void isortselsecs(zdoc_tag* doc, zselection* selection) {
  frbracket(doc, nullptr, [&] {
    if (selection != nullptr) isortselsecs_impl(selection);
  });
}

void ioptfullsecs(zdoc_tag* doc, const zselection* selection, int mode, zselitemref** out) {
  frbracket(doc, nullptr, [&] { ioptfullsecs_impl(selection, mode, out); });
}

// ---- nearest items

// The reference text of what a pick found, kept in the shared buffer; a pick
// that found nothing leaves no message behind.
static const char* pickreftext(bool found, const zpickresult* result) {
  // Both conditions count: a hit with a message pending is refused too, and the message is cleared
  // so that the caller just sees null.
  if (!found || !msgok()) {
    clearmsg();
    return nullptr;
  }
  int length = 0;
  grefbuffer[0] = '\0';
  formatitemreftext(grefbuffer, &length, result, 0);
  // The length reported by the formatter is held to 0..kRefBufferSize - 1, which keeps the
  // terminator inside the buffer.
  if (length < 0) length = 0;
  if (length >= kRefBufferSize) length = kRefBufferSize - 1;
  grefbuffer[length] = '\0';
  // The pointer leads to the static buffer, so the next pick that finds something overwrites it.
  // Copy the text if it must last.
  return grefbuffer;
}

const char* ifinditem(zdoc_tag* doc, zview_tag* view, float x, float y, float tolerance, int kind, int option1,
                      int option2, zpickresult* found) {
  return frbracket(doc, view, [&]() -> const char* {
    if (view == nullptr) return nullptr;
    zpickresult own{};
    // If the caller passes no record, a local one takes its place and is cleared before the
    // return. A caller's record stays filled and is the caller's to clear, as ipointnearcoord
    // does.
    zpickresult* result = found != nullptr ? found : &own;
    // memset frees nothing, so a record still filled from an earlier pick has to go through
    // clearpickresult before it is passed in again.
    std::memset(static_cast<void*>(result), 0, sizeof *result);
    // The nearest item is a design item, never the graphics of a section.
    const int16_t savedmode = view->viewfilter.graphicsmode;
    view->viewfilter.graphicsmode = 2;
    const int hit = finditemnear(&view->workenv, &view->viewfilter, zcoord_tag{x, y}, option1, option2, kind,
                                 tolerance, result);
    view->viewfilter.graphicsmode = savedmode;
    // The text is made before own is cleared, since the formatter reads the result.
    const char* answer = pickreftext(hit != 0, result);
    if (result == &own) clearpickresult(&own);
    return answer;
  });
}

const char* ifinditem2(zdoc_tag* doc, zview_tag* view, float x, float y, float tolerance, int requiretwo,
                       int rejectambiguous, zpickresult* found) {
  return frbracket(doc, view, [&]() -> const char* {
    if (view == nullptr) return nullptr;
    zpickresult own{};
    zpickresult* result = found != nullptr ? found : &own;
    std::memset(static_cast<void*>(result), 0, sizeof *result);
    const int16_t savedmode = view->viewfilter.graphicsmode;
    view->viewfilter.graphicsmode = 2;
    nearitemsearch(&view->workenv, &view->viewfilter, zcoord_tag{x, y}, tolerance, requiretwo, rejectambiguous,
                   result);
    view->viewfilter.graphicsmode = savedmode;
    // Success is read from result->item here, not from a return value as in ifinditem.
    const char* answer = pickreftext(result->item != nullptr, result);
    if (result == &own) clearpickresult(&own);
    return answer;
  });
}

bool ipointnearcoord(zdoc_tag* doc, zview_tag* view, zcoord_tag* point, float tolerance, char* text) {
  return frinline([&] {
    if (point == nullptr) return false;
    zpickresult found{};
    const char* ref = ifinditem(doc, view, point->x, point->y, tolerance, 6, 1, 0, &found);
    const bool hit = ref != nullptr;
    // Text and point change only on a hit, so after a miss the caller's point keeps its
    // coordinates. text needs room for kRefBufferSize characters, as strcpy checks no length.
    if (hit) {
      if (text != nullptr) std::strcpy(text, ref);
      *point = found.point;
    }
    // The record was supplied by this call, so ifinditem has not cleared it; that is done here
    // after a hit and a miss alike.
    clearpickresult(&found);
    return hit;
  });
}

bool ilinenearcoord(zdoc_tag* doc, zview_tag* view, zcoord_tag point, float tolerance, char* text) {
  return frbracket(doc, view, [&] {
    if (text != nullptr) text[0] = '\0';
    if (view == nullptr) return false;
    zpickresult found{};
    // The search takes the filter's graphicsmode as it stands, whereas ifinditem sets it to 2 for
    // the search.
    const int hit = finditemnear(&view->workenv, &view->viewfilter, point, 0, 0, 1, tolerance, &found);
    const bool ok = hit != 0 && msgok() && found.item != nullptr;
    if (ok && text != nullptr) {
      // The number is written in hundredths: itemnum 250 with the path :S:U gives (:S:U,2.50). The
      // path is printed by pathlen, so it need not end in a NUL.
      const int number = static_cast<const zitemhdr*>(found.item)->itemnum;
      std::snprintf(text, kRefBufferSize, "(%.*s,%4.2f)", static_cast<int>(found.pathlen), found.path,
                    number / 100.0);
    }
    if (!ok) clearmsg();
    clearpickresult(&found);
    return ok;
  });
}

bool iptnearselection(zdoc_tag* doc, zview_tag* view, const zselitemref* entries, zcoord_tag point,
                      float tolerance) {
  if (entries == nullptr) return false;
  return frbracket(doc, view, [&] {
    zitemcopies items(entries);
    // The distance to an item comes back squared, so the tolerance is squared as well: 0.5 gives a
    // limit of 0.25, and exactly 0.25 still counts.
    const float limit = tolerance * tolerance;
    for (const zitem* i = items.head; i != nullptr; i = i->next) {
      bool line = false, other = false;
      // Types that fall in neither pick class are skipped before their distance is worked out.
      pickclasses(14, i->type, &line, &other);
      if ((line || other) && iitemdistsq_impl(i, point) <= limit) return true;
    }
    clearmsg();
    return false;
  });
}

// ---- what a selection holds

void iselectiontype(const zselection* selection, int* arc, int* plain) {
  frinline([&] {
    // An empty selection therefore answers arc 0 and plain 1, since no item has spoken against it.
    int a = 0, p = 1;
    zitemcopies items(selection);
    for (const zitem* i = items.head; i != nullptr; i = i->next) {
      if (ismarker(i)) continue;
      if (i->type == ITEM_LINE && static_cast<const zlineitem*>(i)->geom.radius >= 0.0f) a = 1;  // straight: radius < 0
      if (!isplainkind(i)) p = 0;
    }
    if (arc != nullptr) *arc = a;
    if (plain != nullptr) *plain = p;
  });
}

// The list handed out belongs to the caller, who has to free it. Construction lines are not asked
// for here; igetselitemswith leaves that choice to the caller.
void igetselitems(zdoc_tag* doc, zview_tag* view, const zselection* selection, zitem** out) {
  frbracket(doc, view, [&] {
    if (out != nullptr) *out = selection != nullptr ? igetselitems_impl(selection, 0, 1) : nullptr;
  });
}

int igetselitemtext(zdoc_tag* doc, zview_tag* view, zselection* selection, int itemtype, int rulekind, int length,
                    char* buffer, int mode) {
  return frbracket(doc, view, [&] {
    if (selection == nullptr || buffer == nullptr) return 0;
    return igetselitemtext_impl(selection, itemtype, rulekind, length, buffer, mode);
  });
}

namespace {
// Common path of the four igetseltext calls. A null selection, a null buffer or a length of 0 or
// less gives 0 and leaves the buffer untouched. mode is all that separates igetseltext (1),
// igetseltext1 (0) and igetseltext2 (2).
int seltext(zdoc_tag* doc, zview_tag* view, zselection* selection, char* buffer, int mode, int length) {
  return frbracket(doc, view, [&] {
    if (selection == nullptr || buffer == nullptr || length <= 0) return 0;
    return iformatseltext(selection, mode, buffer, length);
  });
}
}  // namespace

int igetseltext(zdoc_tag* doc, zview_tag* view, zselection* selection, char* buffer) {
  return seltext(doc, view, selection, buffer, 1, kSelTextLength);
}
int igetseltext1(zdoc_tag* doc, zview_tag* view, zselection* selection, char* buffer) {
  return seltext(doc, view, selection, buffer, 0, kSelTextLength);
}
int igetseltext2(zdoc_tag* doc, zview_tag* view, zselection* selection, char* buffer) {
  return seltext(doc, view, selection, buffer, 2, kSelTextLength);
}
// Formats with mode 0 like igetseltext1, but with the caller's own length in place of
// kSelTextLength.
int igetseltext3(zdoc_tag* doc, zview_tag* view, zselection* selection, char* buffer, int length) {
  return seltext(doc, view, selection, buffer, 0, length);
}

void igetenvsecname(zdoc_tag* doc, zview_tag* view, const zselitemref* node, char* buffer) {
  if (buffer == nullptr) return;
  // The buffer is emptied before the node is checked, so a null node yields an empty name and not
  // old text.
  buffer[0] = '\0';
  if (node == nullptr) return;
  frbracket(doc, view, [&] {
    getenvironpath(&node->env, buffer, kEnvSecNameSize);
    return 0;
  });
}

int igetseqitemref(zdoc_tag* doc, zview_tag* view, const zselitemref* entries, char* buffer) {
  return frbracket(doc, view, [&] {
    if (buffer == nullptr) return 0;
    return igetseqitemref_impl(entries, buffer, kRefBufferSize);
  });
}

void igetlayertext(zdoc_tag* doc, zview_tag* view, char* buffer) {
  frbracket(doc, view, [&] {
    if (buffer != nullptr) igetlayertext_impl(buffer, kRefBufferSize);
  });
}

int iconvseljustfgroup(zview_tag* view, zdoc_tag* doc, zselection* selection, int mode, char* first, char* second,
                       char* third) {
  return frbracket(doc, view, [&] { return iconvseljustfgroup_impl(selection, mode, first, second, third); });
}

int idoesselectioncontaintype(zdoc_tag* doc, zview_tag* view, const zselection* selection, const int* types,
                              int count) {
  return frbracket(doc, view, [&] {
    if (types == nullptr || count <= 0) return 0;
    zitemcopies items(selection);
    int answer = 0;
    for (const zitem* i = items.head; i != nullptr; i = i->next) {
      // types[0] outranks the rest: one item of it answers 2 at once, even after another type has
      // set 1. With types {A, B}, items B, A give 2, items B, B give 1, and no match gives 0.
      if (i->type == types[0]) return 2;
      for (int k = 1; k < count; ++k)
        if (i->type == types[k]) answer = 1;
    }
    return answer;
  });
}

// True only with at least one item of the type and no other kind beside it. Three texts give true
// and count 3; three texts and a line give false, yet the count is still 3. Markers do not matter
// either way.
bool icheckitemtypeinselection_impl(const zselitemref* entries, int itemtype, int* count) {
  int n = 0;
  bool others = false;
  zitemcopies items(entries);
  for (const zitem* i = items.head; i != nullptr; i = i->next) {
    if (ismarker(i)) continue;
    if (i->type == itemtype) {
      ++n;
    } else {
      others = true;
    }
  }
  if (count != nullptr) *count = n;
  return n > 0 && !others;
}

bool icheckitemtypeinselection(zdoc_tag* doc, zview_tag* view, const zselitemref* entries, int itemtype,
                               int* count) {
  return frbracket(doc, view, [&] { return icheckitemtypeinselection_impl(entries, itemtype, count); });
}

// The first line or Bezier settles the answer; the early return still frees the copies through the
// destructor of items.
bool ihaslinesinselection_impl(const zselitemref* entries) {
  zitemcopies items(entries);
  for (const zitem* i = items.head; i != nullptr; i = i->next)
    if (islineorbez(i)) return true;
  return false;
}

bool ihaslinesinselection(zdoc_tag* doc, zview_tag* view, const zselitemref* entries) {
  return frbracket(doc, view, [&] { return ihaslinesinselection_impl(entries); });
}

// Compares ITEM_LINE items only; a Bezier with the same rule code does not count.
bool islinetypeexistsinsel(zdoc_tag* doc, const zselection* selection, int rulecode) {
  return frbracket(doc, nullptr, [&] {
    zitemcopies items(selection);
    for (const zitem* i = items.head; i != nullptr; i = i->next)
      if (i->type == ITEM_LINE && rulecodeof(i) == rulecode) return true;
    return false;
  });
}

bool iscutsonlysel(zdoc_tag* doc, const zselection* selection) {
  return frbracket(doc, nullptr, [&] {
    zitemcopies items(selection);
    for (const zitem* i = items.head; i != nullptr; i = i->next) {
      if (ismarker(i)) continue;
      if (!islineorbez(i)) return false;
      int code = rulecodeof(i);
      // Codes 41 to 79 are judged by their generic type: a line of code 45 passes if that type is
      // 1 or 4 and fails if it is 2. Other codes are compared directly.
      if (code >= 41 && code <= 79) code = igetgenerictype_impl(doc, i);
      if (code != 1 && code != 4) return false;
    }
    // A selection without items, or with markers only, also ends here and answers true.
    return true;
  });
}

bool iselhasonlyanno(zdoc_tag* doc, zview_tag* view, const zselection* selection) {
  if (selection == nullptr || selection->refs == nullptr) return false;
  return frbracket(doc, view, [&] {
    // Only a line or Bezier turns this false. Sections accepted by unitsection are not opened, so
    // the lines inside them do not count against the answer.
    bool anno = true;
    walkselected(
        selection->refs,
        [&](const zitem* i) {
          if (islineorbez(i)) anno = false;
          return anno;
        },
        [](int code, bool*) { return !unitsection(code); });
    return anno;
  });
}

bool iselhasonlygeom(zdoc_tag* doc, zview_tag* view, const zselection* selection) {
  if (selection == nullptr || selection->refs == nullptr) return false;
  return frbracket(doc, view, [&] {
    bool geom = true;
    walkselected(
        selection->refs,
        [&](const zitem* i) {
          if (!ismarker(i) && !islineorbez(i)) geom = false;
          return geom;
        },
        [&](int code, bool* stop) {
          // A unit section settles the question: geom turns false and *stop ends the walk, whereas
          // iselhasonlyanno just passes such a section by.
          if (!unitsection(code)) return true;
          geom = false;
          *stop = true;
          return false;
        });
    return geom;
  });
}

bool iiteminselection(const zenviron* env, int number, const zselitemref* entries) {
  return frinline([&] {
    if (env == nullptr) return false;
    for (const zselitemref* e = entries; e != nullptr; e = e->next) {
      // Item numbers mean something only within their own section, so entries of another
      // environment are skipped before ranges are compared. Both ends belong to a range: 5 to 8
      // holds 5 and 8.
      if (!sameenviron(&e->env, env)) continue;
      for (const zitemrangenode* r = e->ranges; r != nullptr; r = r->next)
        if (number >= r->from && number <= r->to) return true;
    }
    return false;
  });
}

// ---- 3D filter and saved state

int iset3dsel_impl(zview_tag* view) {
  if (view == nullptr) {
    setmsg("UWSCUR");
    return 0;
  }
  // The old filter is emptied first, data and flags, so that just the three kinds set below are
  // left on.
  idelseldata_impl(&view->viewfilter);
  clearselflags(&view->viewfilter);
  view->viewfilter.kindflags[0] = 1;  // straight lines
  view->viewfilter.kindflags[1] = 1;  // arcs
  view->viewfilter.kindflags[2] = 1;  // Beziers
  return 1;
}

bool iset3dsel(zdoc_tag* doc, zview_tag* view) {
  frmessage([&] { frbracket(doc, view, [&] { iset3dsel_impl(view); }); });
  // A warning is turned into a blank code, so it counts as success and is no longer there to show.
  // Other codes stay and give false.
  if (gifacemsg[0] == 'W') gifacemsg[0] = ' ';
  return gifacemsg[0] == ' ';
}

int isavecurrstate_impl(zdoc_tag* doc, zview_tag* view) {
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return 0;
  }
  // STATE. has to exist before its members are set; an existing one is kept, and a failed
  // definition ends the save with 0.
  if (!varexists(doc, "STATE.") && definevarbyname(doc, "STATE.") == 0) return 0;
  int ok = setrealvarbyname(doc, "STATE.CURX", view->lastpoint.x);
  // &= lets the remaining writes run and still remembers a failure: results of 1, 0 and 1 leave ok
  // at 0.
  ok &= setrealvarbyname(doc, "STATE.CURY", view->lastpoint.y);
  ok &= settextvarbyname(doc, "STATE.PSTYL$", view->stylename);
  if (ok == 0) return 0;
  // A design keeps the layers this view shows, so that it opens showing
  // them again; its top-level sections alone would leave out a design
  // drawn straight into its top section.
  const bool design = doc->docmode == 0 || doc->docmode == 1 || doc->docmode == 4;
  // setoverlaylist returns nothing that is used here, so on that branch a failure shows only
  // through the message tested below.
  if (design) ok = settextvarbyname(doc, "STATE.OVSON$", shownlayerstext(&view->viewfilter).c_str());
  else setoverlaylist(doc);
  // The flag is 1 for modes 3 and 6 and 0 for the rest, and it is written only while no message is
  // pending.
  if (msgok()) saveoverlaylock(doc, doc->docmode == 3 || doc->docmode == 6 ? 1 : 0);
  return msgok() ? ok : 0;
}

namespace {
// Relies on the dimension types having consecutive values from ITEM_DIM1 to ITEM_DIM4.
bool isdim(const zitem* i) { return i->type >= ITEM_DIM1 && i->type <= ITEM_DIM4; }
}  // namespace

bool iisonedimselected(zdoc_tag* doc, zview_tag* view, const zselection* selection, float* dimvalues,
                       int* dimcount, int* textcount, int* specialcount, int* sectioncount) {
  int dims = 0, texts = 0, specials = 0, sections = 0, others = 0;
  float values[2] = {0, 0};
  // Fills whichever outputs are wanted. It also runs on the early exit, so an empty selection
  // reports zeros and not the caller's old values.
  auto out = [&] {
    if (dimvalues != nullptr) {
      dimvalues[0] = values[0];
      dimvalues[1] = values[1];
    }
    if (dimcount != nullptr) *dimcount = dims;
    if (textcount != nullptr) *textcount = texts;
    if (specialcount != nullptr) *specialcount = specials;
    if (sectioncount != nullptr) *sectioncount = sections;
  };
  if (selection == nullptr || selection->refs == nullptr) {
    out();
    return false;
  }
  return frbracket(doc, view, [&] {
    // Returns true for each item, since the totals need the whole walk. The two values kept are
    // those of the last dimension met.
    auto count = [&](const zitem* i) {
      if (i->type == ITEM_SECEND || i->type == ITEM_SECTION) return true;
      if (isdim(i)) {
        ++dims;
        const zdimitem* d = static_cast<const zdimitem*>(i);
        values[0] = d->pts.e1;
        values[1] = d->pts.e2;
      } else if (i->type == ITEM_TEXT) {
        ++texts;
      } else {
        ++others;
        const int code = rulecodeof(i);
        // specials is a part of others: a line of code 40 to 80 raises both.
        if (i->type == ITEM_LINE && code >= 40 && code <= 80) ++specials;
      }
      return true;
    };
    // A tooling section counts as one unit; other groups are looked into.
    walkselected(selection->refs, count, [&](int code, bool*) {
      if (code != 906) return true;
      ++sections;
      return false;
    });
    // Has to be taken before the resets below, which may turn dims to 0.
    const bool one = dims == 1 && texts == 0 && others == 0 && sections == 0;
    // Each count is reset by what was met, not by what is left after the
    // other resets.
    const bool metdims = dims > 0, mettexts = texts > 0, metothers = others > 0, metsections = sections > 0;
    // After the resets at most one kind is left. One dimension with one text ends with all four
    // counts at 0, two dimensions alone stay 2, and a text with a line of code 45 leaves only
    // specials at 1.
    if (metdims) specials = 0;
    if (metdims || metothers || metsections) texts = 0;
    if (mettexts || metothers || metsections) dims = 0;
    if (metdims || mettexts || metothers) sections = 0;
    out();
    return one;
  });
}

int iseldimparallel(zdoc_tag* doc, zview_tag* view, const zselection* selection) {
  return frbracket(doc, view, [&] {
    zitemcopies items(selection);
    bool first = true;
    zcoord_tag dir{0, 0};
    int answer = 0;
    for (const zitem* i = items.head; i != nullptr; i = i->next) {
      if (ismarker(i)) continue;
      if (!isdim(i)) return 0;
      const zdimitem* d = static_cast<const zdimitem*>(i);
      zcoord_tag v{d->pts.b.x - d->pts.a.x, d->pts.b.y - d->pts.a.y};
      const float len = std::sqrt(v.x * v.x + v.y * v.y);
      if (len > 0) v = zcoord_tag{v.x / len, v.y / len};
      if (first) {
        dir = v;
        first = false;
        answer = 1;
      } else if (std::fabs(icross_prod_impl(dir, v)) >= 0.005f) {
        // The cross product of two unit vectors is the sine of their angle, so 0.005 allows about
        // 0.29 degrees, and opposite directions still count as parallel. Once set, 255 stays
        // unless a later item that is no dimension returns 0.
        answer = 255;
      }
    }
    return answer;
  });
}

// ---- lasso, hints and entry lists

void ilassoitemrefs(zdoc_tag* doc, zview_tag* view, zitem* lasso, int linesonly, zselection* both,
                    zselection* startonly, zselection* endonly, int restrict, int tempdims) {
  frbracket(doc, view, [&] { ilassoitemrefs_impl(lasso, linesonly, both, startonly, endonly, restrict, tempdims); });
}

void ilassoitems(zdoc_tag* doc, zview_tag* view, const zselection* sel1, const zselection* sel2,
                 const zselection* sel3, zitem** items1, zitem** items2, zitem** items3) {
  frbracket(doc, view, [&] {
    const zselection* sels[3] = {sel1, sel2, sel3};
    zitem** outs[3] = {items1, items2, items3};
    // A null output is skipped, while a null selection with a given output sets that list to
    // empty.
    for (int k = 0; k < 3; ++k)
      if (outs[k] != nullptr) *outs[k] = sels[k] != nullptr ? selectionitems(sels[k], 0, 1) : nullptr;
  });
}

void icalchints1(zdoc_tag* doc, zview_tag* view, zplothints* hints, const zselection* selection) {
  frbracket(doc, view, [&] {
    if (hints == nullptr) return;
    zitemcopies items(selection);
    icalchints_impl(hints, items.head);
  });
}

void igetlayertypesel(zdoc_tag* doc, int overlay, int rulecode, zselection* out) {
  frinline([&] {
    if (doc == nullptr || out == nullptr) return;
    char path[24];
    // Layer 0 has a path of its own: overlay 0 gives :S:U, overlay 3 gives :O3.
    if (overlay == 0) {
      std::snprintf(path, sizeof path, ":S:U");
    } else {
      std::snprintf(path, sizeof path, ":O%d", overlay);
    }
    zenviron env{};
    const bool found = igetsecenv_impl(doc, path, &env) != 0 && env.node != nullptr;
    if (!found) {
      // A layer that is not found yields an empty selection and no error. The old entries go
      // before initselection sets the record up anew.
      idelselitemlst_impl(&out->refs);
      initselection(1, out);
      return;
    }
    // A filter of its own is set up because the call has no view to take one from; it is released
    // again after the search.
    zseldata all{};
    iinitseldata_impl(&all);
    selectlinesoftype(&env, &all, rulecode, out);
    idelseldata_impl(&all);
  });
}

bool iselrangeok(zdoc_tag* doc, zview_tag* view, const char* text) {
  return frbracket(doc, view, [&] {
    if (text == nullptr) return false;
    const std::string all(text);
    size_t start = 0;
    // With <= an empty last piece is checked too: "1-3," tests 1-3 and then an empty text, and a
    // wholly empty text is tested once.
    while (start <= all.size()) {
      const size_t comma = all.find(',', start);
      const std::string one = all.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      if (!ioneselrangeok_impl(one.c_str(), 0)) return false;
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    return true;
  });
}

zselitemref* imakeselitem1(zdoc_tag* doc, zview_tag* view, const zenviron* env, int number) {
  return frbracket(doc, view, [&]() -> zselitemref* { return env != nullptr ? makeselitemref(env, number) : nullptr; });
}

void icopyselitems(zdoc_tag* doc, zview_tag* view, const zselitemref* entries, zselitemref** out) {
  frmessage([&] { frbracket(doc, view, [&] { copyselitemlist(entries, out); }); });
}

// ---- highlighted extents of the view

namespace {
// Empties an extent list of the view, the areas of its items into hints;
// true when it held any.
bool clearextents(zextendrec** list, zplothints* hints) {
  if (*list == nullptr) return false;
  if (hints != nullptr) {
    for (const zextendrec* r = *list; r != nullptr; r = r->next) {
      if (r->item == nullptr) continue;
      zsize_tag e{};
      iitemextent_impl(r->item, &e);
      if (e.xmin <= e.xmax && e.ymin <= e.ymax) iaddplothintsextent_impl(hints, &e);
    }
  }
  // Freed last, since the loop above still measures the items that the list holds.
  freeextendlist(list);
  return true;
}
}  // namespace

// Clears the first list alone and tells whether it held anything; idel_extend_sel_impl clears both
// lists.
bool idel_extend_items_impl(zview_tag* view, zplothints* hints) {
  return view != nullptr && clearextents(&view->extlist1, hints);
}

bool idel_extend_items(zdoc_tag* doc, zview_tag* view, zplothints* hints) {
  return frbracket(doc, view, [&] { return idel_extend_items_impl(view, hints); });
}

// Both the extended items and the recorded selection extents go.
void idel_extend_sel_impl(zview_tag* view, zplothints* hints) {
  if (view == nullptr) return;
  clearextents(&view->extlist1, hints);
  clearextents(&view->extlist2, hints);
}

void idel_extend_sel(zdoc_tag* doc, zview_tag* view, zplothints* hints) {
  frnested(doc, view, [&] { idel_extend_sel_impl(view, hints); });
}

void isetupwinsel_impl(const zsize_tag* box, zselblock** blocks) {
  if (box == nullptr || blocks == nullptr) return;
  zselblock* b = allocselblock();
  b->kind = 28;
  b->nextblock = nullptr;
  b->nextrange = nullptr;
  b->u.box = *box;
  // Walking by the address of the link needs no special case for an empty list: tail is then
  // blocks itself, and the new block becomes the head.
  zselblock** tail = blocks;
  while (*tail != nullptr) tail = &(*tail)->nextblock;
  *tail = b;
}

void isetupwinsel(zdoc_tag* doc, zview_tag* view, const zsize_tag* box, zselblock** blocks) {
  frbracket(doc, view, [&] { isetupwinsel_impl(box, blocks); });
}

zselblock* turnonlayerclass(zview_tag* view, int klass, int flag) {
  return frinline([&]() -> zselblock* {
    if (view == nullptr) return nullptr;
    zseldata* f = &view->viewfilter;
    // With flag 0 a class already in the filter is not added a second time; any other flag adds
    // the range regardless.
    if (flag == 0 && findselblock(f, SELK_CLASSES) != nullptr && selkindhasvalue(f, SELK_CLASSES, klass))
      return findselblock(f, SELK_CLASSES);
    return addselrange(f, SELK_CLASSES, klass);
  });
}

zsize_tag igetselitemsize(zdoc_tag* doc, zview_tag* view, const zselection* selection, zsize_tag* textbox,
                          zplothints* hints) {
  constexpr float kEmpty = 1e11f;
  // The box starts inverted, 1e11 for the lower bounds and -1e11 for the upper, so the first item
  // sets all four. A selection with nothing to measure returns these inverted bounds, which the
  // caller must expect.
  zsize_tag all{kEmpty, -kEmpty, kEmpty, -kEmpty};
  if (textbox != nullptr) *textbox = all;
  return frbracket(doc, view, [&] {
    zitemcopies items(selection);
    zitem* texts = nullptr;
    zitem* tail = nullptr;
    for (zitem* i = items.head; i != nullptr; i = i->next) {
      if (ismarker(i)) continue;
      zsize_tag e{};
      iitemextent_impl(i, &e);
      if (e.xmin > e.xmax || e.ymin > e.ymax) continue;
      all.xmin = std::min(all.xmin, e.xmin);
      all.xmax = std::max(all.xmax, e.xmax);
      all.ymin = std::min(all.ymin, e.ymin);
      all.ymax = std::max(all.ymax, e.ymax);
      if (i->type == ITEM_TEXT || (i->type >= ITEM_DIM1 && i->type <= ITEM_DIM4)) {
        if (textbox != nullptr) {
          textbox->xmin = std::min(textbox->xmin, e.xmin);
          textbox->xmax = std::max(textbox->xmax, e.xmax);
          textbox->ymin = std::min(textbox->ymin, e.ymin);
          textbox->ymax = std::max(textbox->ymax, e.ymax);
        }
        // Copied because the original stays linked in items, whose destructor frees it. The texts
        // list is separate and is freed below.
        zitem* copy = icopyitem_impl(i);
        copy->next = nullptr;
        appenditemtail(copy, &texts, &tail);
      }
    }
    // A section the entries name is measured whole by its start: an included
    // design's stored extent holds what its overlay leaves out of the item
    // copies, and a stroked group reaches past its items.
    if (selection != nullptr) {
      for (const zselitemref* e = selection->refs; e != nullptr; e = e->next) {
        if (e->env.node == nullptr) continue;
        for (const zitemrangenode* r = e->ranges; r != nullptr; r = r->next)
          foreachnumbernode(e->env.node, r->from > 0 ? r->from : 1, r->to < 30000 ? r->to : 30000,
                            [&](int, zitemtree* node) {
                              if (node == nullptr || node->kind == TREE_LEAF || node->header == nullptr) return;
                              zsize_tag ext = node->extent;
                              // A stored extent with xmin of 1e10 or beyond, or with inverted
                              // bounds, is left out; taking it in would stretch the result far
                              // past the real items.
                              if (std::fabs(ext.xmin) >= 1e10f || ext.xmin > ext.xmax || ext.ymin > ext.ymax) return;
                              if (e->env.hastransform) itransextent_impl(&e->env.transform, &node->extent, &ext);
                              all.xmin = std::min(all.xmin, ext.xmin);
                              all.xmax = std::max(all.xmax, ext.xmax);
                              all.ymin = std::min(all.ymin, ext.ymin);
                              all.ymax = std::max(all.ymax, ext.ymax);
                            });
      }
    }
    if (hints != nullptr && texts != nullptr) icalchints_impl(hints, texts);
    idelitemlist_impl(&texts);
    clearmsg();
    return all;
  });
}

int igetitemsfromselection_impl(const zselitemref* entries, int itemtype, zitem** out) {
  if (out == nullptr) return 0;
  *out = nullptr;
  zitemcopies items(entries);
  zitem* tail = nullptr;
  int n = 0;
  zitem* next = nullptr;
  for (zitem* i = items.head; i != nullptr; i = next) {
    next = i->next;
    if (i->type != itemtype) continue;
    // The items in the temporary list go when the function returns, so the caller gets copies and
    // has to free the list in out.
    zitem* copy = icopyitem_impl(i);
    copy->next = nullptr;
    appenditemtail(copy, out, &tail);
    ++n;
  }
  return n;
}

int igetitemsfromselection(zdoc_tag* doc, zview_tag* view, const zselitemref* entries, int itemtype, zitem** out) {
  return frbracket(doc, view, [&] { return igetitemsfromselection_impl(entries, itemtype, out); });
}

// Splits ranges into one entry for each number in use: a range of 3 to 6 in a section with items
// 3, 5 and 6 gives three entries. A nonzero mode keeps leaf nodes only. The returned list is new,
// and the given entries stay as they are.
zselitemref* igetsingleselitems_impl(int mode, const zselitemref* entries) {
  zselitemref* head = nullptr;
  for (const zselitemref* e = entries; e != nullptr; e = e->next) {
    zitemtree* section = e->env.node;
    if (section == nullptr) continue;
    for (const zitemrangenode* r = e->ranges; r != nullptr; r = r->next) {
      for (int n = nextitemnum(section, r->from > 0 ? r->from : 1, nullptr); n > 0 && n <= r->to && n < 30001;
           n = nextitemnumafter(section, n, nullptr)) {
        if (mode != 0) {
          zitemtree* node = nullptr;
          finditembynum(section, n, &node);
          if (node == nullptr || node->kind != TREE_LEAF) continue;
        }
        appendselitemref(makeselitemref(&e->env, n), &head);
      }
    }
  }
  return head;
}

zselitemref* igetsingleselitems(zdoc_tag* doc, int mode, const zselitemref* entries) {
  return frbracket(doc, nullptr, [&] { return igetsingleselitems_impl(mode, entries); });
}

zpickresult* iprompt_select(zpickresult* out, zdoc_tag* doc, zview_tag* view, zwnddata_tag* window, zcoord_tag point,
                            float tolerance, int snapflags, int /*markerflags*/, int pickmode, int drafting) {
  if (out == nullptr) return nullptr;
  return frbracket(doc, view, [&] {
    std::memset(static_cast<void*>(out), 0, sizeof *out);
    // Without a view the caller gets its record back zeroed, not null.
    if (view == nullptr) return out;
    if (drafting == 0) view->plot.daoptions = 0;
    view->plot.dastate = 0;
    if (window != nullptr) setviewwindowbox(view, window, nullptr);
    // Either bit of 0x900 is enough: snapflags 0x100 or 0x800 gives 1, 0x200 gives 0.
    iprompt_select_impl(point, pickmode, (snapflags & 0x900) != 0 ? 1 : 0, 0, out, tolerance);
    return out;
  });
}

void iGetOverlaysInSel_impl(zdoc_tag* doc, const zselection* selection, uint8_t* layers) {
  if (layers == nullptr) return;
  // layers must hold kLayerFlags bytes. They are cleared before the selection is checked, so a
  // null selection reports no layer.
  std::memset(layers, 0, kLayerFlags);
  if (selection == nullptr) return;
  for (const zselitemref* e = selection->refs; e != nullptr; e = e->next) {
    // Numbers outside 0..kLayerFlags - 1 are dropped, since writing them would leave the caller's
    // array.
    const int k = layerofsection(doc, e->env.node);
    if (k >= 0 && k < kLayerFlags) layers[k] = 1;
  }
}

void iGetOverlaysInSel(zdoc_tag* doc, zview_tag* view, const zselection* selection, uint8_t* layers) {
  frbracket(doc, view, [&] { iGetOverlaysInSel_impl(doc, selection, layers); });
}

namespace {

// The section node holding a section node (through its header), or none.
const zitemtree* holdingsection(const zitemtree* node) {
  // Nodes without a header are passed over, so the result is the next real section above and not
  // necessarily the direct parent.
  for (const zitemtree* n = node != nullptr ? node->parent : nullptr; n != nullptr; n = n->parent)
    if (n->header != nullptr) return n;
  return nullptr;
}

bool namedl1(const zitemtree* node) {
  if (node == nullptr || node->header == nullptr) return false;
  const char* name = node->header->name;
  // The third character must end the name or be a blank, so L1 matches while L10 and L12 do not.
  return name[0] == 'L' && name[1] == '1' && (name[2] == ' ' || name[2] == '\0');
}

// The one-up section an entry's section lies in: the one whose holder is
// ":L1", itself directly below the root.
const zitemtree* oneupof(const zitemtree* node) {
  // Climbs until the holder is L1 and L1's own holder is the root. For root, L1, X, Y, starting at
  // Y, the holder X fails; the next step has holder L1, so X is returned.
  for (const zitemtree* n = node; n != nullptr; n = holdingsection(n)) {
    const zitemtree* holder = holdingsection(n);
    if (namedl1(holder) && holdingsection(holder) != nullptr && holdingsection(holdingsection(holder)) == nullptr)
      return n;
  }
  return nullptr;
}

}  // namespace

bool iIsSelInSameOneup_impl(const zselection* selection) {
  if (selection == nullptr || selection->refs == nullptr) return false;
  const zitemtree* first = nullptr;
  for (const zselitemref* e = selection->refs; e != nullptr; e = e->next) {
    const zitemtree* oneup = oneupof(e->env.node);
    // An entry outside the one-ups ends the test with false, and so does one that names the :L1
    // section itself, as oneupof finds nothing above it.
    if (oneup == nullptr) return false;
    if (first == nullptr) first = oneup;
    if (oneup != first) return false;
  }
  return true;
}

bool iIsSelInSameOneup(const zselection* selection) {
  return frforward([&] { return iIsSelInSameOneup_impl(selection); });
}

// Like igetselitems, but the caller decides whether construction lines are included; the list is
// again the caller's to free.
void igetselitemswith(zdoc_tag* doc, zview_tag* view, const zselection* selection, int construction, zitem** out) {
  frbracket(doc, view, [&] {
    if (out != nullptr) *out = selection != nullptr ? igetselitems_impl(selection, construction, 1) : nullptr;
  });
}
