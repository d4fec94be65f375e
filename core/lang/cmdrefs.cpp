/*
 * Resolves the section texts and item numbers of the parsed command into environments, item
 * copies, line geometry and groups of item ranges. Failures travel in the message code, so callers
 * must test msgok() before they use a result. An item lookup finds the section first and then has
 * copysectionitem make a copy, which has to be freed. getslotsection and getitemref search through
 * findsectionincurrent, while getkeysection and getkeyitemrefs pass resolvesectionname an explicit
 * base. getcmdsection can also load a whole design that lives only as long as the environment it
 * hands back.
 */
#include "core/lang/cmdrefs.h"

#include <cstdlib>
#include <cstring>

#include "core/geom/primitives.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/unparser.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/tempdocs.h"
#include "core/ws/wsrestore.h"
#include "korvid/context.h"

namespace {

constexpr int kPathText = 4096;
constexpr int kFileNameMax = 259;
constexpr int kSectionTextMax = 4095;

bool hasworkspace() {
  const zdoc_tag* doc = getcurdoc();
  return doc != nullptr && (doc->loaded & 0xff) != 0;
}

// The working environment that relative paths start from.
const zenviron* workingenv() {
  if (zview_tag* view = getcurview()) return &view->workenv;
  if (zdoc_tag* doc = getcurdoc()) return &doc->workenv;
  return nullptr;
}

// Depth 0 is the only level that may be written; an environment entered below it counts as
// read-only.
bool readonly(const zenviron* env) { return env->depth > 0; }

// An empty list is accepted, so callers can free without first asking whether the lookup found
// something.
void freelist(zitem** list) {
  if (*list != nullptr) idelitemlist_impl(list);
}

}  // namespace

// When the slot text cannot be read, env is left untouched.
void getslotsection(int s, zenviron* env) {
  static char text[kPathText];
  const int length = getslottext(s, text, kPathText);
  if (!msgok()) return;
  findsectionincurrent(text, length, env);
}

// The result tells only whether there was a base to resolve from. It is 1 even when the text or
// the section fails, so callers test msgok() as well.
int getkeysection(int s, zenviron* env) {
  const zenviron* base = workingenv();
  if (base == nullptr) {
    initenviron(nullptr, nullptr, env);
    return 0;
  }
  static char text[kPathText];
  const int length = getslottext(s, text, kPathText);
  if (!msgok()) return 1;
  resolvesectionname(text, length, base, env);
  return 1;
}

// The retry calls this function again with "^" put in front, so "A" becomes "^A". That call cannot
// retry once more, because its text already starts with "^"; this also keeps the static buffer
// from being overwritten while it is being read.
void getitemref(const char* text, int length, int number, bool fallback, zitem** list) {
  *list = nullptr;
  zenviron env;
  findsectionincurrent(text, length, &env);
  if (msgok()) {
    copysectionitem(&env, number, list);
    // Only a missing item number leads to the fallback. If 250 (item 2.50) is missing and 200 is
    // the nearest below, item 2.00 is copied; if nothing lies below, below stays 0 and UILNEX is
    // set at the end.
    if (*list == nullptr && fallback && msgis("UILNEX")) {
      clearmsg();
      int below = 0;
      previtemnum(env.node, number, &below);
      if (msgok() && below > 0) copysectionitem(&env, below, list);
    }
  } else if (msgis("USNNOT") && !(length > 0 && (text[0] == '^' || text[0] == ':'))) {
    clearmsg();
    static char retry[kPathText + 1];
    if (length + 1 <= kPathText) {
      retry[0] = '^';
      std::memcpy(retry + 1, text, static_cast<size_t>(length));
      getitemref(retry, length + 1, number, fallback, list);
      return;
    }
  }
  // An unresolved section is reported as a missing item, and so is an empty result without a code.
  // Other failure codes pass through unchanged.
  if (*list == nullptr && (msgok() || msgis("USNNOT"))) {
    clearmsg();
    setmsg("UILNEX");
  }
}

void getkeyitemref(int v, int s, zitem** list) {
  *list = nullptr;
  int16_t number = 0;
  getkeyhundredths(v, &number);
  if (!msgok()) return;
  static char text[kPathText];
  const int length = getslottext(s, text, kPathText);
  if (!msgok()) return;
  getitemref(text, length, number, false, list);
}

namespace {

// The geometric line of a line, arc or construction item.
bool itemgeometry(const zitem* item, bool constructions, zgeomline* geometry, bool* isconstruction) {
  *isconstruction = false;
  // The geometry is assigned into the caller's structure because the callers here free the item
  // straight afterwards.
  if (item != nullptr && item->type == ITEM_LINE) {
    *geometry = asline(item)->geom;
    return true;
  }
  if (item != nullptr && item->type == ITEM_CONLINE && constructions) {
    const zconline con = conlineofitem(static_cast<const zconitem*>(item));
    icongeomline_impl(&con, geometry);
    *isconstruction = true;
    return true;
  }
  // Also reached for a null item, and for a construction line when constructions is false.
  setmsg("UILDAT");
  return false;
}

}  // namespace

void getkeyitemgeom(int v, int s, zgeomline* geometry, bool* isconstruction) {
  zitem* list = nullptr;
  getkeyitemref(v, s, &list);
  // The outputs are written only when the reference was found, so they hold a result only while
  // msgok() is true. The list is freed on either path.
  if (msgok()) itemgeometry(list, true, geometry, isconstruction);
  freelist(&list);
}

void getitemgeom(bool constructions, zgeomline* geometry, bool* isconstruction, zenviron* env, int v, int s) {
  *isconstruction = false;
  // A view is required here, although getkeysection alone would be content with the document's
  // working section.
  if (getcurview() == nullptr || !hasworkspace()) {
    setmsg("UWSCUR");
    return;
  }
  getkeysection(s, env);
  if (!msgok()) return;
  int16_t number = 0;
  getkeyhundredths(v, &number);
  if (!msgok()) return;
  zitem* item = nullptr;
  copysectionitem(env, number, &item);
  if (msgok()) itemgeometry(item, constructions, geometry, isconstruction);
  freelist(&item);
}

void getkeysecref(int v, int s, bool write, zitem** list, zenviron* env) {
  *list = nullptr;
  if (!hasworkspace()) {
    setmsg("UWSCUR");
    return;
  }
  // The result can be ignored: hasworkspace has shown that there is a current document, so a base
  // exists.
  getkeysection(s, env);
  if (!msgok()) return;
  int16_t number = 0;
  getkeyhundredths(v, &number);
  if (!msgok()) return;
  copysectionitem(env, number, list);
  if (!msgok()) return;
  // The test comes after the copy, so a missing item is reported ahead of a read-only section, and
  // the copy has to be given back before the refusal.
  if (write && readonly(env)) {
    freelist(list);
    setmsg("UISWRT");
  }
}

void getkeylinesecref(int v, int s, zitem** list, zenviron* env) {
  getkeysecref(v, s, true, list, env);
  if (msgok() && (*list == nullptr || (*list)->type != ITEM_LINE)) {
    freelist(list);
    setmsg("UILDAT");
  }
}

void getkeyitemcopy(int v, int s, bool write, zenviron* env, zitem** item) {
  getkeysecref(v, s, write, item, env);
  if (!msgok()) return;
  // Wider than getkeylinesecref, which turns construction items away.
  if (*item == nullptr || ((*item)->type != ITEM_LINE && (*item)->type != ITEM_CONLINE)) {
    freelist(item);
    setmsg("UILDAT");
  }
}

// Null is also returned, without a message, when the keyword is absent or has no texts; only the
// message code tells this from a failure.
zselitemref* getkeyitemrefs(int k, int skip, const zenviron* base) {
  if (!haskey(k)) return nullptr;
  const zkeyslot& slot = keyslot(k);
  if (slot.textcount <= 0) return nullptr;
  if (base == nullptr) base = workingenv();
  if (base == nullptr) {
    setmsg("UWSCUR");
    return nullptr;
  }
  zselitemref* list = nullptr;
  zselitemref* group = nullptr;
  zenviron env{};
  bool haveenv = false;
  static char text[kPathText];
  // Item references carry one number a text, item ranges two (a single
  // item of a range list is written as the range from it to itself).
  const bool single = slot.valuecount < 2 * slot.textcount;
  for (int j = skip; j < slot.textcount && msgok(); ++j) {
    int rawlength = 0;
    const char* raw = cmdtextslot(slot.firsttext + j, &rawlength);
    // "*" keeps env from the text before it. The first text handled has no such env, so with skip
    // 1 a "*" in the second text is resolved through getslottext.
    const bool repeat = rawlength == 1 && raw[0] == '*';
    if (!(repeat && haveenv)) {
      const int length = getslottext(slot.firsttext + j, text, kPathText);
      if (!msgok()) break;
      resolvesectionname(text, length, base, &env);
      if (!msgok()) break;
      haveenv = true;
    }
    int16_t from = 0;
    int16_t to = 0;
    // With three texts and six values, text 1 takes values 2 and 3. With three values single is
    // true (3 < 6), and text 1 takes value 1 for both ends.
    const int at = single ? j : 2 * j;
    if (at < slot.valuecount) getkeyhundredths2(slot.firstvalue + at, &from);
    to = from;
    if (msgok() && !single && at + 1 < slot.valuecount) getkeyhundredths2(slot.firstvalue + at + 1, &to);
    if (!msgok()) break;
    zitemrangenode* range = allocrangenode();
    // The casts keep the 16 bits, so a from of -536 is stored as 65000, item 650.00.
    range->from = static_cast<uint16_t>(from);
    range->to = static_cast<uint16_t>(to);
    range->next = nullptr;
    // Only the latest group is compared, so texts naming sections A, A, B, A give three groups,
    // not two.
    if (group != nullptr && sameenviron(&group->env, &env)) {
      zitemrangenode** tail = &group->ranges;
      while (*tail != nullptr) tail = &(*tail)->next;
      *tail = range;
    } else {
      allocselitemref(&group);
      icopyenviron_impl(&env, &group->env);
      group->ranges = range;
      appendselitemref(group, &list);
    }
  }
  // The breaks above all come before a range is allocated, so freeing the list leaves no loose
  // node behind.
  if (!msgok()) {
    idelselitemlst_impl(&list);
    return nullptr;
  }
  return list;
}

void getcmdsection(zenviron* env, int write) {
  initenviron(nullptr, nullptr, env);
  if (haskey(KEY_FILE)) {
    // A design read for the command alone cannot be written to; the refusal comes before anything
    // is loaded.
    if (write != 0) {
      unparsekeyword(KEY_FILE, getdocunitscale());
      setmsg("UIKCON");
      return;
    }
    char file[kFileNameMax + 1];
    getkeypath(KEY_FILE, file);
    if (!msgok()) return;
    static char section[kSectionTextMax + 2];
    int sectionlength = 0;
    if (haskey(KEY_SECTION)) {
      int length = 0;
      const zkeyslot& slot = keyslot(KEY_SECTION);
      const char* text = slot.textcount > 0 ? cmdtextslot(slot.firsttext, &length) : nullptr;
      if (length > kSectionTextMax) {
        setmsg("UITBUF");
        return;
      }
      // The path is made absolute within the file: "A" and ":A" both become ":A". A missing or
      // empty text leaves ":" alone, which selects no section further down.
      if (text == nullptr || length == 0 || text[0] != ':') section[sectionlength++] = ':';
      if (length > 0) std::memcpy(section + sectionlength, text, static_cast<size_t>(length));
      sectionlength += length;
    }
    // Freed with the environment's temporary flag (releasedocref).
    auto* doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    if (doc == nullptr) {
      setmsg("UITBUF");
      return;
    }
    initdoc(doc);
    int status = 0;
    int oldformat = 0;
    char restoretext[kRestoreTextSize + 1] = {0};
    restorefile(doc, file, haskey(KEY_KMLAYOUT) ? 1 : 0, kRestoreQuiet, nullptr, nullptr, &oldformat, nullptr, 0,
                0, 0, restoretext, &status, nullptr);
    // A code starting with W does not stop the command; whatever remains after this counts as a
    // failed read.
    if (gwork->messagecode[0] == 'W') clearmsg();
    if (!msgok()) {
      // No environment refers to the document yet, so it is freed by hand. From the auxflag
      // assignment on, releasedocref does that.
      freedoc(doc);
      std::free(doc);
      return;
    }
    initenviron(doc, doc->rootsection, env);
    env->auxflag = 1;
    // A file whose top section places a design (a manufacturing layout)
    // is worked on in that design, read-only and in the layout's frame.
    if (doc->rootsection != nullptr && doc->rootsection->kind == TREE_INCLUDE) {
      // The placed design is read from its own file when the layout file
      // did not bring its tree.
      zplacement* placed = doc->rootsection->header != nullptr ? doc->rootsection->header->placement : nullptr;
      if (placed != nullptr && placed->document != nullptr && placed->document->rootsection == nullptr) {
        // A design that cannot be read is freed by the reader: the layout
        // must not reach it any more.
        if (loadembeddeddesign(doc, placed->document->docfilename, 1) == nullptr) placed->document = nullptr;
        // The reader's warning of the missing design is answered here: by
        // the design read, or by this command's own failure.
        if (std::memcmp(gwork->pendingcode, "NEMBED", 6) == 0) gwork->pendingcode[0] = ' ';
      }
      if (!msgok() || !enterenvinclude(env, doc->rootsection)) {
        char code[6];
        // The code is kept across the release so that the caller sees why the section could not be
        // entered.
        std::memcpy(code, gwork->messagecode, 6);
        releasedocref(env);
        std::memcpy(gwork->messagecode, code, 6);
        return;
      }
      calcenvtransform(true, env);
    }
    if (sectionlength > 1) {
      // The search starts from a copy because env is also where its result goes.
      zenviron top;
      icopyenviron_impl(env, &top);
      char code[6];
      lookupsection(sectionlength - 1, section + 1, &top, env, code);
      // Set again because the search has filled env; without the flag the loaded document would
      // not be released. This holds for the failure path just below too.
      env->auxflag = 1;
      if (code[0] != ' ') {
        releasedocref(env);
        std::memcpy(gwork->messagecode, code, 6);
      }
    }
    return;
  }
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || (doc->loaded & 0xff) == 0) {
    setmsg("UWSCUR");
    return;
  }
  zview_tag* view = getcurview();
  if (haskey(KEY_SECTION)) {
    const zkeyslot& slot = keyslot(KEY_SECTION);
    int length = 0;
    // The length is measured before getkeysection copies the text into its fixed buffer.
    if (slot.textcount > 0) cmdtextslot(slot.firsttext, &length);
    if (length > kSectionTextMax) {
      setmsg("UITBUF");
      return;
    }
    getkeysection(slot.textcount > 0 ? slot.firsttext : 0, env);
  } else if (!haskey(KEY_ALL) && view != nullptr) {
    icopyenviron_impl(&view->workenv, env);
  } else {
    // Reached with ALL, or when there is no current view.
    icopyenviron_impl(&doc->workenv, env);
  }
  // Checked once for all the ways of choosing a section of the current document; env stays filled
  // when the write is refused.
  if (msgok() && write != 0 && readonly(env)) setmsg("UISWRT");
}
