// The section verbs: NEW makes a section beside the working one, SECtion one
// inside it, OLD enters an existing one. Each works on the current view's
// working section and puts the view back as it was when it fails.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/cmds/edithelpers.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/consoleline.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/handlers.h"
#include "core/ws/tempdocs.h"
#include "korvid/context.h"

namespace {

constexpr int kMaxSectionDepth = 49;   // a section is made only inside one at most this deep
constexpr int kSectionNameSize = 10;

struct zsectionkeys {
  int16_t classcode = 0;
  int16_t stroke = 0;
  float width = 0.0f;
};

// What NEW and OLD put back when they fail.
struct zviewsaved {
  zenviron workenv;
  uint16_t curitem;
  uint8_t numberingon;
};

zviewsaved keepview(const zview_tag* view) { return {view->workenv, view->curitem, view->numberingon}; }

void putview(zview_tag* view, const zviewsaved& saved) {
  view->workenv = saved.workenv;
  view->curitem = saved.curitem;
  view->numberingon = saved.numberingon;
}

void readsectionkeys(zsectionkeys* keys) {
  if (haskey(KEY_CLASS)) {
    getkeycount(keyslot(KEY_CLASS).firstvalue, &keys->classcode);
    if (!msgok()) return;
  }
  if (haskey(KEY_STROKE)) {
    getkeycount(keyslot(KEY_STROKE).firstvalue, &keys->stroke);
    if (!msgok()) return;
  }
  if (haskey(KEY_SWIDTH)) getkeylength(KEY_SWIDTH, getdocunitscale(), &keys->width);
}

// The working section must belong to a loaded document of its own.
bool checkworking(zdoc_tag* doc, zview_tag* view) {
  if (doc == nullptr || view == nullptr || (doc->loaded & 0xff) == 0) {
    setmsg("UWSCUR");
    return false;
  }
  if (view->workenv.depth > 0 || view->workenv.document != doc) {
    setmsg("UISWRT");
    return false;
  }
  return true;
}

// A loaded design that has no tree yet is an empty one: it gets its blank
// top section, which becomes the working section.
void ensuretopsection(zdoc_tag* doc, zview_tag* view) {
  if (doc == nullptr || view == nullptr || (doc->loaded & 0xff) == 0) return;
  if (doc->rootsection == nullptr) {
    doc->rootsection = newnamedtreenode("");
    initenviron(doc, doc->rootsection, &doc->workenv);
  }
  if (view->workenv.node == nullptr && view->workenv.depth == 0) {
    initenviron(doc, doc->rootsection, &view->workenv);
  }
}

// The first word of the command as a blank-padded section name: "USNLNG"
// beyond limit characters.
bool takename(char* name, int limit) {
  std::memset(name, ' ', kSectionNameSize);
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  int length = 0;
  const char* text = slot.textcount > 0 ? cmdtextslot(slot.firsttext, &length) : nullptr;
  if (text == nullptr || length == 0) {
    setmsg("UIDMIS");
    return false;
  }
  if (length > limit) {
    setmsg("USNLNG");
    return false;
  }
  for (int i = 0; i < length; ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    name[i] = c;
  }
  return true;
}

// ":" and the names from the top section down to the node.
std::string pathfromtop(const zitemtree* node) {
  std::string path;
  while (node != nullptr && node->header != nullptr && node->header->parentnode != nullptr) {
    std::string name(node->header->name, kSectionNameSize);
    name.erase(name.find_last_not_of(' ') + 1);
    path = path.empty() ? name : name + ":" + path;
    node = node->header->parentnode;
  }
  return ":" + path;
}

bool attop(const zview_tag* view) {
  const zitemtree* n = view->workenv.node;
  return n == nullptr || n->header == nullptr || n->header->parentnode == nullptr;
}

int sectiondepth(const zitemtree* node) {
  int depth = 1;
  while (node != nullptr && node->header != nullptr && node->header->parentnode != nullptr) {
    ++depth;
    node = node->header->parentnode;
  }
  return depth;
}

void recordnewitem(zdoc_tag* doc, zview_tag* view, int number) {
  // Recording follows the open step of the command being run.
  if (doc->undo.recording != 0) undorecorditems(doc, &view->workenv, number, number, false, false);
}

// Creates the section at the view's current item number inside the working
// section and makes it the working section.
void makesection(const char* name, const zsectionkeys& keys) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  char checked[kSectionNameSize];
  std::memcpy(checked, name, kSectionNameSize);
  uniquesectionname(0, &view->workenv, checked);
  if (!msgok()) return;
  zitem* item = newsectionitem();
  zsectionitem* s = assection(item);
  std::memcpy(s->name, name, kSectionNameSize);
  s->itemnum = view->curitem;
  s->typecode = keys.classcode;
  s->u.sub.strokecode = keys.stroke;
  s->u.sub.strokewidth = keys.width;
  const int number = view->curitem;
  zitemtree* node = nullptr;
  additemnode(doc, item, view->workenv.node, &node);
  if (node == nullptr) {
    setmsg("UILSPA");
    return;
  }
  recordnewitem(doc, view, number);
  if (!msgok()) return;
  initenviron(doc, node, &view->workenv);
  calcenvtransform(true, &view->workenv);
  view->numberingon = 1;
  view->curitem = doc->defcuritem > 0 ? doc->defcuritem : kFirstItemNumber;
  view->itemstep = view->defaultstep > 0 ? view->defaultstep : 100;
  if (!haskey(KEY_CP)) initviewcurrentitem(view);
}

// NEW and SECtion: the keywords and the working section.
// NEW and SECtion of a standard overlay the design already has, left empty,
// enter it when the document allows it: parametric standards create their
// overlays before the commands that fill them run again.
bool newsectioncheck(const zdoc_tag* doc, const zview_tag* view, const char* name) {
  if (doc == nullptr || doc->newoverlayok == 0 || !attop(view)) return false;
  int length = kSectionNameSize;
  while (length > 0 && name[length - 1] == ' ') --length;
  if (length < 2 || name[0] != 'O') return false;
  for (int i = 1; i < length; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  zitemtree* found = nullptr;
  foreachsectionentry(view->workenv.node, [&](zitemtree* n) {
    if (found == nullptr && n->kind == TREE_SECTION && n->header != nullptr &&
        std::memcmp(n->header->name, name, kSectionNameSize) == 0)
      found = n;
  });
  return found != nullptr && found->left == nullptr && found->right == nullptr;
}

bool commonstart(zdoc_tag** doc, zview_tag** view, zsectionkeys* keys) {
  *doc = getcurdoc();
  *view = getcurview();
  readsectionkeys(keys);
  if (!msgok()) return false;
  ensuretopsection(*doc, *view);
  return checkworking(*doc, *view);
}

}  // namespace

void cmdnew() {
  zdoc_tag* doc = nullptr;
  zview_tag* view = nullptr;
  zsectionkeys keys;
  if (!commonstart(&doc, &view, &keys)) return;
  const zviewsaved saved = keepview(view);
  int reference = view->curitem;
  if (!attop(view)) {
    const zitemtree* here = view->workenv.node;
    reference = here->firstnum;
    view->curitem = 0;
    zenviron up = view->workenv;
    findsectionincurrent("^", 1, &up);
    if (msgok()) view->workenv = up;
    view->numberingon = 0;
  }
  char name[kSectionNameSize];
  if (msgok()) takename(name, kSectionNameSize);
  if (msgok() && newsectioncheck(doc, view, name)) {
    cmdold();
    if (!msgok()) putview(view, saved);
    return;
  }
  if (msgok() && view->curitem == 0) {
    int n = nextitemnum(view->workenv.node, reference + 1, nullptr);
    if (n == reference + 1) {
      setmsg("UILSPA");
    } else {
      int step = 0;
      itemnumberstep(reference, n, 2, view->itemstep, &step);
      if (msgok() && step > 0) {
        const int number = reference + step - (reference % step);
        if (number > kMaxItemNumber) setmsg("UILCUR");
        else view->curitem = static_cast<uint16_t>(number);
      }
    }
  }
  if (msgok()) makesection(name, keys);
  if (!msgok()) {
    putview(view, saved);
    return;
  }
  if (gwork->execlevel == 0) {
    const std::string line = "  Section " + pathfromtop(view->workenv.node) + " created.";
    outline(line.c_str());
  }
}

void cmdsection() {
  zdoc_tag* doc = nullptr;
  zview_tag* view = nullptr;
  zsectionkeys keys;
  if (!commonstart(&doc, &view, &keys)) return;
  if (sectiondepth(view->workenv.node) > kMaxSectionDepth) {
    setmsg("UWSLEV");
    return;
  }
  const bool itemref = haskey(KEY_ITEMREF);
  char name[kSectionNameSize];
  if (!takename(name, itemref ? kSectionNameSize - 1 : kSectionNameSize)) return;
  if (newsectioncheck(doc, view, name)) {
    cmdold();
    return;
  }
  if (!itemref) {
    if (view->curitem == 0) {
      // Numbering is off: the next free number after the last item.
      const int last = lastitemnum(view->workenv.node);
      const int step = view->defaultstep > 0 ? view->defaultstep : 100;
      const int number = (last / step + 1) * step;
      if (number > kMaxItemNumber) {
        setmsg("UILCUR");
        return;
      }
      view->curitem = static_cast<uint16_t>(number);
    }
    makesection(name, keys);
  } else {
    // The section is named after its number: prefix and number / 100, at the
    // next free hundred.
    int number = view->curitem;
    if (number <= 0 || nextitemnum(view->workenv.node, number, nullptr) == number) {
      number = (lastitemnum(view->workenv.node) / 100 + 1) * 100;
    }
    if (number > kMaxItemNumber) {
      setmsg("UILCUR");
      return;
    }
    int prefix = kSectionNameSize;
    while (prefix > 0 && name[prefix - 1] == ' ') --prefix;
    char text[32];
    std::snprintf(text, sizeof text, "%.*s%d", prefix, name, number / 100);
    if (std::strlen(text) > static_cast<size_t>(kSectionNameSize)) {
      setmsg("USNLNG");
      return;
    }
    char full[kSectionNameSize];
    std::memset(full, ' ', sizeof full);
    std::memcpy(full, text, std::strlen(text));
    uniquesectionname(0, &view->workenv, full);
    if (!msgok()) return;
    zitem* item = newsectionitem();
    zsectionitem* s = assection(item);
    std::memcpy(s->name, full, kSectionNameSize);
    s->itemnum = static_cast<uint16_t>(number);
    s->typecode = keys.classcode;
    zitemtree* node = nullptr;
    additemnode(doc, item, view->workenv.node, &node);
    if (node == nullptr) {
      setmsg("UILSPA");
      return;
    }
    recordnewitem(doc, view, number);
    if (!msgok()) return;
    initenviron(doc, node, &view->workenv);
    calcenvtransform(true, &view->workenv);
    view->numberingon = 1;
    view->curitem = doc->defcuritem > 0 ? doc->defcuritem : kFirstItemNumber;
  }
  if (msgok() && gwork->execlevel == 0) {
    const std::string line = "  section " + pathfromtop(view->workenv.node) + " created.";
    outline(line.c_str());
  }
}

void cmdold() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr || (doc->loaded & 0xff) == 0) {
    setmsg("UWSCUR");
    return;
  }
  ensuretopsection(doc, view);
  const zviewsaved saved = keepview(view);
  zenviron found = view->workenv;
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  if (slot.textcount > 0) {
    int length = 0;
    cmdtextslot(slot.firsttext, &length);
    if (length > 0) getkeysection(slot.firsttext, &found);
  }
  if (!msgok()) {
    putview(view, saved);
    return;
  }
  view->workenv = found;
  view->numberingon = found.depth == 0 ? 1 : 0;
  if (view->numberingon) {
    const int step = view->defaultstep > 0 ? view->defaultstep : 100;
    // At least one step past the last item, on a multiple of the step.
    int number = (lastitemnum(found.node) + 2 * step - 1) / step * step;
    view->itemstep = static_cast<int16_t>(step);
    const int first = doc->defcuritem > 0 ? doc->defcuritem : kFirstItemNumber;
    if (number < first) number = first;
    if (number > kMaxItemNumber) {
      view->numberingon = 0;
      view->curitem = 0;
    } else {
      view->curitem = static_cast<uint16_t>(number);
      if (!haskey(KEY_CP)) initviewcurrentitem(view);
    }
  }
  if (!msgok()) {
    putview(view, saved);
    return;
  }
  if (gwork->execlevel == 0) {
    if (attop(view)) {
      outline("  Top section entered.");
    } else {
      const std::string line = "  Section " + pathfromtop(view->workenv.node) + " entered.";
      outline(line.c_str());
    }
    if (view->numberingon) printcurposition(view);
  }
}
