// GOLAYER, HIDELAYER and SHOWLAYER over the overlay layers of a document.
#include "core/cmds/layers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/cmds/handlers.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/loops.h"
#include "core/mfg/mfglayers.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/itemnumbers.h"
#include "core/model/plothints.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/loglayers.h"
#include "korvid/context.h"

namespace {

// The position in this table is the index that mfglayerindex returns, so the order must stay as it
// is. The loop there runs to a fixed 20, which must change together with the number of names.
const char* const kMfgLayers[] = {"DIE",      "STRIP",    "MSTRIP",   "FSTRIP",   "GUILL",   "VARNISH", "FINGERS",
                                  "RUBBER",   "RLAYOUT",  "RCOVER",   "BLANK",    "RULEPATH", "USER1",  "USER2",
                                  "USER3",    "BLKFRAME", "BLKLTOOL", "BLKUTOOL", "BLKPUSHER", "COUNTER"};

// Modes 3 and 6 keep overlays in the "OLAY.SHT1." variables and in sections "L1O<n>"; other modes
// use "ZNOL", "O<n>N$" and sections "O<n>". The functions below must choose the same way, or a
// name and its section no longer belong together.
bool layoutdoc(const zdoc_tag* doc) { return doc->docmode == 3 || doc->docmode == 6; }

// Highest number of a direct member of the section between low and high.
void highestin(const zitemtree* node, int low, int high, int* best) {
  if (node == nullptr) return;
  // A node with a header is a section: its own number counts, but the walk does not go below it,
  // which keeps the result to direct members.
  if (node->header != nullptr || node->kind == TREE_LEAF) {
    if (node->firstnum >= low && node->firstnum <= high && node->firstnum > *best) *best = node->firstnum;
    return;
  }
  // An inner node spans firstnum to lastnum, so a branch wholly outside the range is skipped
  // without visiting its members.
  if (node->firstnum > high || node->lastnum < low) return;
  highestin(node->left, low, high, best);
  highestin(node->right, low, high, best);
}

// The direct sub-section whose name begins with "U" and has the highest
// item number.
void lastusersection(zitemtree* node, zitemtree** best) {
  if (node == nullptr) return;
  if (node->header != nullptr) {
    // Includes are passed over even when their name begins with "U". Comparing by number rather
    // than by name means that "U2" at 15200 wins over "U9" at 15100.
    if (node->kind != TREE_INCLUDE && node->header->name[0] == 'U' &&
        (*best == nullptr || node->firstnum > (*best)->firstnum))
      *best = node;
    return;
  }
  if (node->kind == TREE_LEAF) return;
  lastusersection(node->left, best);
  lastusersection(node->right, best);
}

// Resolves a path such as ":O3" from the document's root. A result with a depth above 0, or one
// that is no section, counts as not found. A failed lookup may leave a message, which
// findorcreatelayer clears.
zitemtree* lookuplayer(zdoc_tag* doc, const std::string& path) {
  if (doc->rootsection == nullptr) return nullptr;
  zenviron top;
  initenviron(doc, doc->rootsection, &top);
  zenviron found{};
  char code[6];
  lookupsection(static_cast<int>(path.size()), path.data(), &top, &found, code);
  if (code[0] != ' ' || found.node == nullptr || found.node->header == nullptr || found.depth > 0) return nullptr;
  return found.node;
}

// The lock of the layer by its layer index: of a design its overlay
// number, of a layout its place among the fixed layers and overlays.
bool layerlocked(zdoc_tag* doc, zitemtree* layer) {
  const int index = getlayerindex(doc, layer);
  // An index outside the lock table reads as unlocked; the bounds must be tested before the table
  // is read.
  return index >= 0 && index < static_cast<int>(sizeof doc->overlaylocks) && doc->overlaylocks[index] != 0;
}

// Frees everything below a section; the section node itself stays.
void emptysection(zitemtree* layer) {
  zitemtree* left = layer->left;
  zitemtree* right = layer->right;
  // The children are detached before they are deleted, so the layer never points at freed nodes.
  layer->left = nullptr;
  layer->right = nullptr;
  if (left != nullptr) ideletetree_impl(&left);
  if (right != nullptr) ideletetree_impl(&right);
  // The lower bounds are set high and the upper bounds low, so the first item merged into the
  // extent replaces them. It has to be reset before updateancestors is called on the layer.
  layer->extent = zsize_tag{EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT};
  updateancestors(layer);
}

// A new overlay a = count + 1 with its variables and its section; null when
// there is no room.
zitemtree* newoverlay(zdoc_tag* doc, const char* name, int classcode, std::string* path) {
  const bool layout = layoutdoc(doc);
  float count = 0.0f;
  // A missing count variable leaves count at 0, and the code it may set is cleared, so the first
  // overlay gets number 1. With a count of 2 the new one is 3: name variable "O3N$" and section
  // "O3", or "OLAY.SHT1.O3.NAME$" and "L1O3" in a layout.
  getrealvarbyname(doc, layout ? "OLAY.SHT1.N" : "ZNOL", &count);
  clearmsg();
  if (count >= static_cast<float>(kMaxOverlays)) return nullptr;
  const int a = static_cast<int>(count) + 1;
  char var[64];
  if (layout) {
    // The enclosing records are defined from the outside in, before the fields below them are set.
    // Records and sheet counts that exist already keep their contents.
    for (const char* record : {"OLAY.", "OLAY.SHT1.", "OLAY.SHT2.", "OLAY.SHT3."})
      if (!varexists(doc, record)) definevarbyname(doc, record);
    for (const char* n : {"OLAY.SHT2.N", "OLAY.SHT3.N"})
      if (!varexists(doc, n)) setrealvarbyname(doc, n, 0.0f);
    std::snprintf(var, sizeof var, "OLAY.SHT1.O%d.", a);
    if (!varexists(doc, var)) definevarbyname(doc, var);
    std::snprintf(var, sizeof var, "OLAY.SHT1.O%d.NAME$", a);
    settextvarbyname(doc, var, name);
    std::snprintf(var, sizeof var, "OLAY.SHT1.O%d.ON", a);
    setrealvarbyname(doc, var, 1.0f);
    setrealvarbyname(doc, "OLAY.SHT1.N", static_cast<float>(a));
  } else {
    std::snprintf(var, sizeof var, "O%dN$", a);
    settextvarbyname(doc, var, name);
  }
  // Layouts store the new count here as well as in "OLAY.SHT1.N".
  setrealvarbyname(doc, "ZNOL", static_cast<float>(a));
  // The section is added only after the variables were stored without an error, so a failure here
  // adds nothing to the tree.
  if (!msgok()) return nullptr;
  char section[16];
  std::snprintf(section, sizeof section, layout ? "L1O%d" : "O%d", a);
  zitemtree* made = addlayersection(doc->rootsection, section, nextlayernumber(doc), classcode);
  // The layer starts with a user section, which currentusersection then finds instead of making
  // one.
  addlayersection(made, "U1", kFirstUserNumber, 0);
  *path = std::string(":") + section;
  return made;
}

}  // namespace

int mfglayerindex(const char* path) {
  // Without the leading ":" the text is no manufacturing path: "DIE" gives -1 and
  // findorcreatelayer looks for an overlay of that name, while ":DIE" gives 0.
  if (path == nullptr || path[0] != ':') return -1;
  for (int i = 0; i < 20; ++i) {
    const size_t n = std::strlen(kMfgLayers[i]);
    if (std::strncmp(path + 1, kMfgLayers[i], n) == 0) return i;
  }
  return -1;
}

int nextlayernumber(zdoc_tag* doc) {
  int best = 0;
  if (doc != nullptr && doc->rootsection != nullptr) {
    // highestin does not go below a node with a header, so it is given the root's two children
    // rather than the root.
    highestin(doc->rootsection->left, 101, 28999, &best);
    highestin(doc->rootsection->right, 101, 28999, &best);
  }
  // With sections at 200 and 300 the result is 400. Numbers above 28999 are outside the search and
  // do not raise it.
  return best > 0 ? best + 100 : 200;
}

zitemtree* currentusersection(zdoc_tag* /*doc*/, zitemtree* layer, bool mfg, const char* name) {
  if (layer == nullptr) return nullptr;
  zitemtree* section = layer;
  if (mfg) {
    // The name matters only for manufacturing layers, where ":FSTRIP" and paths below it use
    // "GEOM2". A null name falls back to "GEOM".
    const char* geom = name != nullptr && std::strncmp(name, ":FSTRIP", 7) == 0 ? "GEOM2" : "GEOM";
    section = findsubsection(layer, geom);
    clearmsg();
    if (section == nullptr) section = addlayersection(layer, geom, lastitemnum(layer) + 100, 0);
  }
  zitemtree* user = nullptr;
  lastusersection(section->left, &user);
  lastusersection(section->right, &user);
  // Only the user section with the highest number is considered. Once its last item reaches 20000
  // a new one is made, even if an earlier section has room.
  if (user != nullptr && lastitemnum(user) < kFullUserNumber) return user;
  char uname[16] = "U1";
  if (user != nullptr) {
    char text[11];
    // At most ten characters of the section name are copied and a terminator is added, since
    // sscanf needs one. "U3" gives 3, so the next section is "U4".
    std::memcpy(text, user->header->name, 10);
    text[10] = '\0';
    int n = 0;
    std::sscanf(text + 1, "%d", &n);
    std::snprintf(uname, sizeof uname, "U%d", n + 1);
  }
  const int highest = lastitemnum(section);
  // User sections start at 15000: a highest number of 14000 gives 15000, and 15000 gives 15100.
  // Past kMaxItemNumber nothing is made and "UILSPA" is set.
  const int number = highest < kFirstUserNumber ? kFirstUserNumber : highest + 100;
  if (number > kMaxItemNumber) {
    setmsg("UILSPA");
    return nullptr;
  }
  return addlayersection(section, uname, number, 0);
}

// Works in three steps: turn the name into a section path, making the overlay if the mode allows,
// then find its node, then make its user section the view's working section. Mode 0 returns before
// anything is changed. The class code is used only for an overlay made here, so an existing layer
// keeps its class.
int findorcreatelayer(zdoc_tag* doc, const char* name, int mode, int classcode) {
  if (doc == nullptr || name == nullptr || doc->rootsection == nullptr) return kLayerNotFound;
  const bool layout = layoutdoc(doc);
  const bool mfg = mfglayerindex(name) >= 0;
  std::string path;
  if (mfg) {
    path = name;
  } else {
    float count = 0.0f;
    getrealvarbyname(doc, layout ? "OLAY.SHT1.N" : "ZNOL", &count);
    clearmsg();
    char var[64];
    char text[kVarTextSize + 1];
    for (int i = 1; i <= static_cast<int>(count) && i <= kMaxOverlays; ++i) {
      std::snprintf(var, sizeof var, layout ? "OLAY.SHT1.O%d.NAME$" : "O%dN$", i);
      if (gettextvarbyname(doc, var, text, kVarTextSize) == 0) {
        // A number without a name variable is skipped rather than ending the search, so a gap in
        // the numbering does not hide later overlays.
        clearmsg();
        continue;
      }
      // The last match wins.
      if (std::strcmp(text, name) == 0) {
        std::snprintf(var, sizeof var, layout ? ":L1O%d" : ":O%d", i);
        path = var;
      }
    }
    if (path.empty()) {
      if (mode == 0) return kLayerNotFound;
      if (newoverlay(doc, name, classcode, &path) == nullptr) return kLayerNotFound;
    }
  }
  zitemtree* layer = lookuplayer(doc, path);
  if (layer == nullptr) {
    clearmsg();
    return kLayerNotFound;
  }
  const bool locked = layerlocked(doc, layer);
  if (mode == 0) return locked ? kLayerLocked : treenodeempty(layer) ? kLayerDone : kLayerHolds;
  // A locked layer is not emptied in mode 2. It still becomes the working layer below, and the
  // result kLayerLocked tells the caller.
  if (mode == 2 && !locked) {
    zenviron env;
    initenviron(doc, layer, &env);
    openundostep(doc);
    // The items must be saved in the undo step before emptysection frees them.
    undosaverange(doc, &env, 1, kMaxItemNumber);
    emptysection(layer);
  }
  // This comes after the emptying, which removes the old user sections as well, so a fresh one is
  // made when needed.
  zitemtree* user = currentusersection(doc, layer, mfg, name);
  if (user == nullptr) return kLayerNotFound;
  zview_tag* view = getcurview();
  // The working section moves only in a view that already works in this document; a view on
  // another document is left alone.
  if (view != nullptr && view->workenv.document == doc) {
    initenviron(doc, user, &view->workenv);
    // Inside a placed command file the layer is drawn in placed too.
    calcenvtransform(true, &view->workenv);
    view->itemstep = 100;
    view->curitem = static_cast<uint16_t>(lastitemnum(user) + 100);
  }
  return locked ? kLayerLocked : kLayerDone;
}

void overlayclasses(zdoc_tag* doc) {
  if (doc == nullptr) return;
  float current = 0.0f;
  if (getrealvarbyname(doc, "CUROL", &current) == 0) {
    clearmsg();
    return;
  }
  const int n = static_cast<int>(current);
  // Zero means that no overlay is current, so there is nothing to look up.
  if (n <= 0) return;
  zitemtree* layer = findoverlaysec(doc, n);
  if (layer != nullptr && layer->header->classcode == kHiddenLayerClass) {
    // The variable and the document's own field are reset together so that they agree.
    setrealvarbyname(doc, "CUROL", 0.0f);
    doc->curoneup = 0;
  }
}

bool layernumfromname(const char* name, int* number) {
  if (name == nullptr || number == nullptr) return false;
  int k = name[0] == ':' ? 1 : 0;
  if (name[k] == 'S' && (k + 1 >= 10 || name[k + 1] == ' ' || name[k + 1] == ':')) {
    *number = 0;
    return true;
  }
  if (name[k] != 'O') return false;
  int n = 0;
  int digits = 0;
  // Reading stops at the tenth character, which leaves room for nine digits at most, so n cannot
  // overflow an int. ":O12" gives 12, and "O12:U1" gives 12 as well because the digits end at the
  // colon.
  for (int i = k + 1; i < 10 && name[i] >= '0' && name[i] <= '9'; ++i, ++digits) n = n * 10 + (name[i] - '0');
  if (digits == 0) return false;
  *number = n;
  return true;
}

void cmdgolayer() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  // The layer name is the first text among the values given without a keyword.
  const zkeyslot& free = keyslot(kFreeValuesKey);
  int length = 0;
  const char* text = free.textcount > 0 ? cmdtextslot(free.firsttext, &length) : nullptr;
  if (text == nullptr || length == 0) {
    setmsg("UIDMIS");
    return;
  }
  if (length > kMaxLayerNameChars) {
    setmsg("UITBUF");
    return;
  }
  // The text is copied by its length, which gives c_str() a terminator whether or not the slot has
  // one.
  const std::string name(text, static_cast<size_t>(length));
  const int mode = haskey(KEY_EMPTY) ? 2 : 1;
  int16_t classcode = 0;
  if (haskey(KEY_CLASS)) {
    getkeycount(keyslot(KEY_CLASS).firstvalue, &classcode);
    if (!msgok()) return;
  }
  const int result = findorcreatelayer(doc, name.c_str(), mode, classcode);
  // A message set on the way, such as "UILSPA", is kept; the general "UIDVAL" is used only when
  // there is none. With "LALOCK" the layer has already become current.
  if (!msgok()) return;
  if (result == kLayerNotFound) setmsg("UIDVAL");
  else if (result == kLayerLocked) setmsg("LALOCK");
}

namespace {

// HIDELAYER and SHOWLAYER change the layer's class only: its items stay.
void setlayerclass(bool show) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  if (!haskey(KEY_ITEM)) {
    setmsg("UIDMIS");
    return;
  }
  int16_t number = 0;
  getkeycount(keyslot(KEY_ITEM).firstvalue, &number);
  if (!msgok()) return;
  // Showing a layer without a CLASS key gives it class 1, whatever class it had before it was
  // hidden.
  int16_t classcode = 1;
  if (show && haskey(KEY_CLASS)) {
    getkeycount(keyslot(KEY_CLASS).firstvalue, &classcode);
    if (!msgok()) return;
  }
  char path[16];
  // Number 0 stands for the main layer's section ":S:U", other numbers for an overlay such as
  // ":O4".
  if (number == 0) std::snprintf(path, sizeof path, ":S:U");
  else std::snprintf(path, sizeof path, ":O%d", number);
  zenviron top;
  initenviron(doc, doc->rootsection, &top);
  zenviron env{};
  char code[6];
  lookupsection(static_cast<int>(std::strlen(path)), path, &top, &env, code);
  if (code[0] != ' ') {
    // The lookup's code is passed on with an explicit length of six, as the buffer has no place
    // for a terminator.
    setmsg(std::string(code, 6).c_str());
    return;
  }
  if (env.node == nullptr || env.node->header == nullptr) return;
  // Before and after images of the items let undo find the layer again.
  openundostep(doc);
  undosaverange(doc, &env, 1, kMaxItemNumber);
  // The extent is hinted for redrawing while the layer still has its old class.
  hintextent(&env.node->extent, &env);
  if (!show) env.node->header->classcode = kHiddenLayerClass;
  else if (classcode >= 1 && classcode <= kHiddenLayerClass) env.node->header->classcode = classcode;
  undorecordrange(doc, &env, 1, kMaxItemNumber);
  zview_tag* view = getcurview();
  if (view != nullptr && view->workenv.node != nullptr)
    view->curitem = static_cast<uint16_t>(lastitemnum(view->workenv.node) + view->itemstep);
  // The layer just hidden may be the current overlay, which must then stop being current.
  if (!show) overlayclasses(doc);
}

}  // namespace

void cmdhidelayer() { setlayerclass(false); }
void cmdshowlayer() { setlayerclass(true); }
