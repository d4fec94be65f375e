// The item filter of an output request: the current view's selection with
// the request's layers, and the output's rules on stripping boards, the
// guillotine layer, the rule path layer standing in for the die, overlays,
// layer classes and rubber layers.
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/func/docvars.h"
#include "core/lang/message.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/tempoutput.h"
#include "core/mfg/rubbertrees.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

zitemtree* layernode(zdoc_tag* doc, const char* name) {
  if (doc == nullptr || doc->rootsection == nullptr || name == nullptr || name[0] == '\0') return nullptr;
  zenviron from = doc->workenv;
  if (from.node == nullptr) initenviron(doc, doc->rootsection, &from);
  zenviron found{};
  char code[6] = {' ', ' ', ' ', ' ', ' ', ' '};
  lookupsection(static_cast<int>(std::strlen(name)), name, &from, &found, code);
  if (code[0] != ' ' || found.node == nullptr || found.document != doc) {
    clearmsg();
    return nullptr;
  }
  return found.node;
}

bool passes(zdoc_tag* doc, const zseldata* filter, const char* name) {
  zitemtree* n = layernode(doc, name);
  return n != nullptr && selkindhasvalue(filter, SELK_ITEMS, n->firstnum);
}

// "Adding" a layer only narrows nothing: without an item-number block all
// layers pass already.
void addlayer(zdoc_tag* doc, zseldata* filter, const char* name) {
  if (zitemtree* n = layernode(doc, name)) addselrange(filter, SELK_ITEMS, n->firstnum);
}

void excludelayer(zdoc_tag* doc, zseldata* filter, const char* name) {
  if (zitemtree* n = layernode(doc, name)) removeselvalue(filter, SELK_ITEMS, n->firstnum);
}

bool nonempty(zitemtree* n) {
  return n != nullptr && !treenodeempty(n) && n->extent.xmin < 1e10f && n->extent.xmax > -1e10f;
}

std::string trimmed(const char* s, size_t n) {
  std::string t(s, n);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
  return t;
}

void replacelayers(zdoc_tag* doc, int count, char** names, zseldata* filter) {
  removeselblock(filter, SELK_ITEMS);
  bool any = false;
  for (int k = 0; k < count; ++k) {
    if (names == nullptr || names[k] == nullptr) continue;
    zitemtree* n = layernode(doc, names[k]);
    if (n == nullptr) continue;
    appendselrange(filter, SELK_ITEMS, n->firstnum, n->firstnum);
    any = true;
  }
  // Layers named but none found: nothing may pass.
  if (!any) appendselrange(filter, SELK_ITEMS, 30001, 30001);
}

// The sections of the kind-8 block as nodes of the document's root.
template <typename F>
void foreachselectedlayer(zdoc_tag* doc, const zseldata* filter, F&& fn) {
  if (doc->rootsection == nullptr) return;
  foreachsectionentry(doc->rootsection, [&](zitemtree* n) {
    if (n->header == nullptr) return;
    if (selkindhasvalue(filter, SELK_ITEMS, n->firstnum)) fn(n);
  });
}

}  // namespace

bool namedlayerpresent(int count, char** names, const char* name) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || names == nullptr) return false;
  const char* bare = name[0] == ':' ? name + 1 : name;
  for (int k = 0; k < count; ++k) {
    if (names[k] == nullptr) continue;
    const char* n = names[k][0] == ':' ? names[k] + 1 : names[k];
    if (strcasecmp(n, bare) != 0) continue;
    zitemtree* node = layernode(doc, names[k]);
    return node != nullptr && nonempty(node) && (node->left != nullptr || node->right != nullptr);
  }
  return false;
}

bool selectionhassection(zdoc_tag* doc, const zseldata* filter, const char* name) {
  zitemtree* n = layernode(doc, name);
  if (n == nullptr) return false;
  const zselblock* b = findselblock(filter, SELK_ITEMS);
  return b != nullptr && selkindhasvalue(filter, SELK_ITEMS, n->firstnum);
}

void droplayerclasses(zdoc_tag* doc, zseldata* filter) {
  if (doc == nullptr || doc->docmode != 1) return;
  foreachselectedlayer(doc, filter, [&](zitemtree* n) {
    const int c = n->header->classcode;
    if (c == 19 || c == 20 || c == 21 || c == 23) removeselvalue(filter, SELK_ITEMS, n->firstnum);
  });
}

void dropunmatchedoverlays(zdoc_tag* doc, const char* overlay, zseldata* filter) {
  if (doc == nullptr || doc->docmode != 1 || findselblock(filter, SELK_ITEMS) == nullptr) return;
  bool designlayer = false;
  for (int pass = 0; pass < 2; ++pass) {
    foreachselectedlayer(doc, filter, [&](zitemtree* n) {
      const int c = n->header->classcode;
      if (c == 9) designlayer = true;
      if (c != 13) return;
      bool drop = designlayer;
      int number = 0;
      const std::string name = trimmed(n->header->name, sizeof n->header->name);
      if (!drop && overlay != nullptr && std::sscanf(name.c_str(), "O%d", &number) == 1) {
        char var[32];
        std::snprintf(var, sizeof var, "O%dN$", number);
        char value[300] = {};
        if (igetitextvar_impl(doc, var, value, sizeof value) != 0 && std::strcmp(value, overlay) == 0) drop = true;
        clearmsg();
      }
      if (drop) removeselvalue(filter, SELK_ITEMS, n->firstnum);
    });
  }
}

void setupoutputselection(const zoutputrequestlayers& req, zenviron* env, zseldata* filter, zrubberchoice* rubber) {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  iinitseldata_impl(filter);
  if (rubber != nullptr) *rubber = zrubberchoice{};
  if (doc == nullptr) return;
  if (view != nullptr) {
    copyselflags(&view->viewfilter, filter);
    filter->blocks = copyselblocks(view->viewfilter.blocks);
    filter->level = view->viewfilter.level;
    filter->graphicsmode = view->viewfilter.graphicsmode;
    // Class ranges are the view's own business.
    removeselblock(filter, SELK_CLASSES);
  }
  filter->kindflags[SELF_CONSTRUCT] = 0;
  filter->kindflags[SELF_MASK] = 0;
  filter->graphicsmode = static_cast<int16_t>(req.mode == 3 ? 1 : req.mode);
  const uint8_t on = req.mode == 2 ? 0 : 1;
  filter->kindflags[SELF_FILL] = on;
  filter->kindflags[SELF_STROKE] = on;
  filter->kindflags[SELF_IMAGE] = on;
  filter->kindflags[SELF_GRAPHICS] = on;
  const bool viewrulepath = selectionhassection(doc, filter, "RULEPATH");
  if (req.window != nullptr) {
    zselblock* w = allocselblock();
    w->kind = SELK_WINDOW;
    // Windows are the filter's own list: among the range blocks its box
    // would be read as item ranges that nothing passes.
    w->nextblock = filter->windows;
    w->nextrange = nullptr;
    w->u.box = zsize_tag{req.window[0], req.window[1], req.window[2], req.window[3]};
    filter->windows = w;
  }
  *env = doc->workenv;
  if (env->node == nullptr) initenviron(doc, doc->rootsection, env);
  auto layers = [&] {
    if (req.count > 0) replacelayers(doc, req.count, req.names, filter);
    if (!req.plain) droplayerclasses(doc, filter);
    if (req.counter) dropunmatchedoverlays(doc, req.overlay, filter);
  };
  layers();
  if (req.guillotine != 0) {
    addlayer(doc, filter, "GUILL");
  } else {
    layers();
    const bool l1 = passes(doc, filter, "L1");
    const bool strip = passes(doc, filter, "STRIP");
    if (req.cutstripping != nullptr) {
      if (l1 && *req.cutstripping == 1 && !strip) addlayer(doc, filter, "STRIP");
      if (!l1 && !strip) *req.cutstripping += 2;
    }
  }
  if (rubber != nullptr) {
    int outline = 0, layoutoutline = 0;
    rubber->bits = rubberfillchoice(doc, req.rubberfill, req.rubberoutline, filter, &outline, &layoutoutline);
    rubber->outline = outline != 0;
    rubber->layoutoutline = layoutoutline != 0;
  }
  if (req.errors != nullptr && namedlayerpresent(req.count, req.names, ":L1") &&
      namedlayerpresent(req.count, req.names, ":RULEPATH"))
    addlaserprocesserror(22, nullptr, req.errors);
  if (req.stripboard == 1) {
    // The male board's own layer, with its cutting aids.
    if (layernode(doc, "MSTRIP") != nullptr) addmstriplayer(filter, 3);
  } else if (req.stripboard == 2) {
    for (int t : {184, 185, 177, 178, 179}) removeselvalue(filter, SELK_TYPES, t);
  } else {
    // A die with the female board shows the male one too, without its
    // cutting aids.
    if (passes(doc, filter, "FSTRIP") && !passes(doc, filter, "MSTRIP") && layernode(doc, "MSTRIP") != nullptr)
      addmstriplayer(filter, 2);
    zitemtree* rulepath = layernode(doc, "RULEPATH");
    if (viewrulepath && passes(doc, filter, "DIE") && nonempty(rulepath)) {
      excludelayer(doc, filter, "DIE");
      if (!passes(doc, filter, "RULEPATH")) addlayer(doc, filter, "RULEPATH");
    }
  }
  clearmsg();
}

int rubberfillchoice(zdoc_tag* doc, bool fill, bool labels, zseldata* filter, int* labelchoice, int* layoutflag) {
  if (labelchoice != nullptr) *labelchoice = 0;
  if (layoutflag != nullptr) *layoutflag = 0;
  if (doc == nullptr || filter == nullptr) return 0;
  // Which rubber layers pass and which labels go with them is the rubber
  // output's own answer; what the output takes out is decided here.
  const int bits = rubberoutputselect(doc, false, labels, filter, labelchoice, layoutflag);
  // The fills stand for the rubber layer itself.
  if ((bits & 1) != 0 && fill && !seldataallkinds(filter)) excludelayer(doc, filter, "RUBBER");
  return bits;
}
