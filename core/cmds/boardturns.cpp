// SIDE and GRAIN: the board's up side and grain direction, with the mirror
// and the quarter turn of the design's layers that go with them.
#include <cstring>
#include <vector>

#include "core/cmds/edithelpers.h"
#include "core/cmds/handlers.h"
#include "core/geom/transform.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/layoutside.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/style/typetables.h"
#include "korvid/context.h"

namespace {

struct zlayercopy {
  zitemtree* source;
  zitemtree* copy;
  int number;
};

// The mirror about the y axis; a sheet is mirrored onto itself so that its
// lower corner stays at the origin.
void mirrortransform(zdoc_tag* doc, ztransform_tag* t) {
  *t = identitytrans;
  t->m11 = -1.0f;
  if (doc->docmode != 3 && doc->docmode != 6) return;
  zenviron root{}, sheet{};
  initenviron(doc, doc->rootsection, &root);
  char code[7] = "      ";
  lookupsection(7, ":SHEET", &root, &sheet, code);
  const bool found = msgok() && code[0] == ' ' && sheet.node != nullptr;
  clearmsg();
  if (!found || sheet.node->extent.xmin >= 1e10f) return;
  t->tx = sheet.node->extent.xmax;
  t->ty = -sheet.node->extent.ymin;
}

// Every top-level layer (a sub-section numbered 100 to 10,100, not of class
// 11 or 13) of the document replaced by its copy under the transform. All
// copies are made before any layer is taken out, so a failure loses none.
void turnlayers(zdoc_tag* doc, const ztransform_tag* t, bool relayout = false) {
  zitemtree* root = doc->rootsection;
  if (root == nullptr) return;
  std::vector<zlayercopy> layers;
  for (int n = nextitemnum(root, 100, nullptr); n <= 10100; n = nextitemnum(root, n + 1, nullptr)) {
    zitemtree* node = nullptr;
    finditembynum(root, n, &node);
    if (node == nullptr || node->header == nullptr) continue;
    if (node->header->classcode == 11 || node->header->classcode == 13) continue;
    layers.push_back({node, nullptr, n});
  }
  for (zlayercopy& l : layers) {
    if (!msgok()) break;
    l.copy = duplicatetree(l.source, t);
  }
  if (!msgok()) {
    for (zlayercopy& l : layers)
      if (l.copy != nullptr) ideletetree_impl(&l.copy);
    return;
  }
  zenviron rootenv{};
  initenviron(doc, root, &rootenv);
  // The working section may lie in a layer being replaced: it is found
  // again by its path afterwards.
  zview_tag* view = getcurview();
  char path[4096] = {};
  const bool rebind = view != nullptr && view->workenv.document == doc;
  if (rebind) getenvironpath(&view->workenv, path, sizeof path);
  for (zlayercopy& l : layers) {
    if (l.copy == nullptr) continue;
    // Section nodes move as their parent takes new nodes: found anew.
    zitemtree* source = nullptr;
    finditembynum(root, l.number, &source);
    if (source == nullptr || source->header == nullptr) {
      ideletetree_impl(&l.copy);
      continue;
    }
    openundostep(doc);
    undosaveitem(doc, &rootenv, l.number);
    char name[11];
    std::memcpy(name, source->header->name, 10);
    name[10] = '\0';
    const bool include = l.copy->kind == TREE_INCLUDE;
    unlinktreenode(source);
    ideletetree_impl(&source);
    if (include) {
      l.copy->firstnum = l.copy->lastnum = static_cast<int16_t>(l.number);
      ijointree_impl(l.copy, root);
    } else {
      addsectionnode(l.copy, name, l.number, root);
      std::memcpy(l.copy->header->name, name, 10);
    }
    setsubsectionparents(l.copy, root);
    if (relayout && !include) relayoutdims(doc, t, l.copy);
    undorecordenvitem(doc, &rootenv, l.number);
  }
  if (!rebind) return;
  zenviron found{};
  char code[7] = "      ";
  zkeepmsg keep;
  lookupsection(static_cast<int>(std::strlen(path)), path, &rootenv, &found, code);
  if (msgok() && code[0] == ' ' && found.node != nullptr) {
    view->workenv = found;
  } else {
    clearmsg();
    view->workenv = rootenv;
  }
}

void savevar(zdoc_tag* doc, const char* name) {
  if (doc->undo.undoon == 0) return;
  saveundovarbytext(doc, name, static_cast<int>(std::strlen(name)));
  clearmsg();
}

}  // namespace

void cmdside() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->rootsection == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const bool negate = haskey(KEY_NEGATE);
  if (negate) {
    ztransform_tag t;
    mirrortransform(doc, &t);
    turnlayers(doc, &t);
    // A sheet layout turned over keeps its variables and rubber elements
    // true to the mirrored sheet.
    if (msgok() && doc->docmode == 3) {
      reverselayoutvars(doc, doc->undo.undoon != 0);
      reverserubberlayers(doc);
    }
  }
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  if (msgok() && slot.valuecount > 0) {
    savevar(doc, "SIDE");
    if (slot.valuecount > 1) savevar(doc, "DSIDE");
    setrealvarbyname(doc, "SIDE", cmdvalue(slot.firstvalue));
    if (msgok() && slot.valuecount > 1) setrealvarbyname(doc, "DSIDE", cmdvalue(slot.firstvalue + 1));
  }
  if (msgok() && negate && varexists(doc, "TYPES.NTYPE")) flipruletypesides(doc);
}

void cmdgrain() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->rootsection == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  if (slot.valuecount <= 0) {
    setmsg("UIDMIS");
    return;
  }
  const float value = cmdvalue(slot.firstvalue);
  if (haskey(KEY_ROTATE)) {
    bool forward = value <= 1.5f;
    if (keyslot(KEY_ROTATE).valuecount > 0) forward = cmdvalue(keyslot(KEY_ROTATE).firstvalue) >= 0.0f;
    ztransform_tag t = identitytrans;
    t.m11 = 0.0f;
    t.m22 = 0.0f;
    t.m12 = forward ? -1.0f : 1.0f;
    t.m21 = forward ? 1.0f : -1.0f;
    turnlayers(doc, &t, true);
  }
  if (!msgok()) return;
  savevar(doc, "GRAIN");
  setrealvarbyname(doc, "GRAIN", value);
}
