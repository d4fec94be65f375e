// The resize frame: the layers' contents are moved aside by relinking, never
// copied, so opening and closing cost time in the number of layers.
#include "core/ws/cmdlogresize.h"

#include <cstring>

#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/mfg/treemoves.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undoexec.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/fonts.h"
#include "core/ws/cmdlog.h"
#include "core/ws/loglayers.h"
#include "core/ws/stdcmdtext.h"
#include "korvid/context.h"
#include "korvid/runcommand.h"

namespace {

constexpr int kMaxOverlays = kLogSavedLayers - 1;

void setcode(const char* code) {
  if (code[0] != ' ') std::memcpy(gwork->messagecode, code, 6);
}

// Reverts one logged entry: a saved variable or a command's snapshots.
void revertentry(zdoc_tag* doc, zundocmd* rec) {
  if (rec->kind != 0) undovariable(doc, rec);
  else undosection(doc, rec);
  clearmsg();
}

zitemtree* ensuresection(zitemtree* parent, const char* path, const char* name, int number,
                         zdoc_tag* doc) {
  char code[6];
  zitemtree* node = findlayer(doc, path, code);
  if (node != nullptr) return node;
  return addlayersection(parent, name, number, 0);
}

// The layer of index i, created as the cancel recreates a layer the replay
// deleted.
zitemtree* recreatelayer(zdoc_tag* doc, int i, const zlogscan* scan) {
  zitemtree* root = doc->workenv.node;
  if (root == nullptr) return nullptr;
  if (i == 0) {
    zitemtree* s = ensuresection(root, ":S", "S", 100, doc);
    char code[6];
    zitemtree* u = findlayer(doc, ":S:U", code);
    if (u == nullptr) u = addlayersection(s, "U", 200, 0);
    return u;
  }
  char name[16];
  std::snprintf(name, sizeof name, "O%d", i);
  const int kind = i < kOverlaySlots ? scan->overlays.kinds[i] : 0;
  return addlayersection(root, name, nextoverlaynumber(root), kind);
}

void freeslots(zlogscan* scan, int n) {
  for (int i = 0; i <= n && i < kLogSavedLayers; ++i) freelayernode(&scan->savedlayers[i]);
  freelayernode(&scan->saveddimlayer);
}

// Exchanges the contents of a layer and a saved node.
void exchange(zitemtree* layer, zitemtree** slot) {
  zitemtree* holder = newlayernode();
  moveitemtree(layer, holder);
  moveitemtree(*slot, layer);
  freelayernode(slot);
  *slot = holder;
}

// The item rule types of texts and dimensions, in place.
template <typename F>
void eachdocitem(zitemtree* node, F&& f) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    if (node->item != nullptr) f(node->item);
    return;
  }
  if (node->kind == TREE_INCLUDE) return;
  eachdocitem(node->left, f);
  eachdocitem(node->right, f);
}

}  // namespace

int ibeginresizedesign_impl(zdoc_tag* doc, zview_tag* view, zlogscan* scan, int goon) {
  // The scan record holds 100 overlays: a larger design is refused before
  // anything is touched.
  if (docintvar(doc, "ZNOL") > kMaxOverlays) {
    setmsg("UOLMAX");
    return 2;
  }
  if (doc->resizing == 0) beginreplay();
  doc->resizing = 1;
  clearmsg();
  clearredolist(doc);
  doc->undo.redocount = 0;
  deletevarbyname(doc, "TTYPS.");
  clearmsg();
  // A design without a type table gets none back from a cancel either.
  if (varexists(doc, "TYPES.")) {
    definevarbyname(doc, "TTYPS.");
    clearmsg();
    copyrecvar(doc, "TYPES.", "TTYPS.");
  }
  clearmsg();
  scan->fontcount = 0;
  renumberfonttypes(doc, zfontmap{&scan->fontcount, scan->fontbefore, scan->fontafter}, true);
  clearmsg();
  for (zitemtree*& slot : scan->savedlayers) slot = nullptr;
  scan->saveddimlayer = nullptr;
  if (beginlogscan(doc, scan) == 0 && goon == 0) {
    // Nothing is open: the replay state ends with it.
    doc->resizing = 0;
    endreplay();
    return 0;
  }
  doc->undo.undolist = nullptr;
  doc->undo.undocount = 0;
  doc->undo.stepopen = 0;
  doc->undo.resizemark = nullptr;
  std::memset(&scan->overlays, 0, sizeof scan->overlays);
  igetoverlaysused_impl(doc, view != nullptr ? &view->viewfilter : nullptr, &scan->overlays);
  clearmsg();
  scan->curoverlay = docintvar(doc, "CUROL");
  const int n = docintvar(doc, "ZNOL");
  // The overlays the close puts back are the ones moved aside here.
  if (scan->overlays.count < n) scan->overlays.count = n;
  for (int i = 0; i <= n; ++i) {
    scan->savedlayers[i] = nullptr;
    char code[6];
    zitemtree* layer = findlayer(doc, layerpath(i), code);
    if (layer == nullptr) {
      setcode(code[0] != ' ' ? code : "USNNOT");
      return 2;
    }
    zitemtree* node = newlayernode();
    moveitemtree(layer, node);
    scan->savedlayers[i] = node;
  }
  char code[6];
  zitemtree* dim = findlayer(doc, ":S:D", code);
  if (dim == nullptr) {
    setcode(code[0] != ' ' ? code : "USNNOT");
    return 2;
  }
  zitemtree* node = newlayernode();
  moveitemtree(dim, node);
  scan->saveddimlayer = node;
  clearcmdstate();
  if (view != nullptr) {
    scan->savedx = view->lastpoint.x;
    scan->savedy = view->lastpoint.y;
    scan->savedsection = view->workenv.node;
    scan->savedlastitem = static_cast<int16_t>(view->curitem);
    view->lastpoint = zcoord_tag{0.0f, 0.0f};
    icopyenviron_impl(&doc->workenv, &view->workenv);
  }
  return 1;
}

void iendresizedesign_impl(zdoc_tag* doc, zview_tag* view, int mode, zlogscan* scan) {
  if (doc->resizing == 0) return;
  doc->resizing = 0;
  const int n = scan->overlays.count < kMaxOverlays ? scan->overlays.count : kMaxOverlays;
  zundoinfo* info = &doc->undo;
  if (mode == kResizeCancel) {
    for (int i = 0; i <= n; ++i) {
      char code[6];
      zitemtree* layer = findlayer(doc, layerpath(i), code);
      if (layer == nullptr) {
        clearmsg();
        layer = recreatelayer(doc, i, scan);
      }
      if (layer != nullptr && scan->savedlayers[i] != nullptr) moveitemtree(scan->savedlayers[i], layer);
    }
    char code[6];
    zitemtree* dim = findlayer(doc, ":S:D", code);
    if (dim == nullptr && doc->workenv.node != nullptr) {
      zitemtree* s = ensuresection(doc->workenv.node, ":S", "S", 100, doc);
      dim = addlayersection(s, "D", 100, 0);
    }
    if (dim != nullptr && scan->saveddimlayer != nullptr) moveitemtree(scan->saveddimlayer, dim);
    freeundolist(doc, &info->undolist);
    info->undolist = scan->loghead;
    info->undocount = scan->stepcount;
    scan->loghead = nullptr;
    if (view != nullptr) {
      view->lastpoint = zcoord_tag{scan->savedx, scan->savedy};
      if (scan->savedsection != nullptr) initenviron(doc, scan->savedsection, &view->workenv);
      view->curitem = static_cast<uint16_t>(scan->savedlastitem);
    }
    setrealvarbyname(doc, "ZNOL", static_cast<float>(n));
    deletevarbyname(doc, "TYPES.");
    clearmsg();
    if (varexists(doc, "TTYPS.")) {
      definevarbyname(doc, "TYPES.");
      clearmsg();
      copyrecvar(doc, "TTYPS.", "TYPES.");
    }
    clearmsg();
    restorefontcodes(doc, scan);
  } else {
    for (int i = 0; i <= n; ++i) {
      char code[6];
      zitemtree* layer = findlayer(doc, layerpath(i), code);
      if (layer != nullptr && scan->savedlayers[i] != nullptr && layer->header != nullptr &&
          layer->header->classcode == 11)
        moveitemtree(scan->savedlayers[i], layer);
    }
    clearmsg();
    zundostep* old = scan->loghead;
    scan->loghead = nullptr;
    if (mode == kResizeRedo) {
      clearredolist(doc);
      info->redocount = 0;
    }
    if (mode == kResizeRedo && scan->laststep != nullptr) {
      zundostep* last = scan->laststep;
      if (scan->lastcmd != nullptr) {
        // The entries the scan returned before the last one were replayed.
        for (zundocmd* rec = scan->lastcmd->next; rec != nullptr; rec = rec->next) revertentry(doc, rec);
      }
      doc->redopending = 1;
      zundostep* older = last->next;
      last->next = nullptr;
      freeundolist(doc, &older);
      // Newest first onto the front: the step returned last ends up first.
      zundostep* s = old;
      while (s != nullptr) {
        zundostep* next = s->next;
        zundocmd* reversed = nullptr;
        for (zundocmd* rec = s->commands; rec != nullptr;) {
          zundocmd* after = rec->next;
          rec->next = reversed;
          reversed = rec;
          rec = after;
        }
        s->commands = reversed;
        s->next = info->redolist;
        info->redolist = s;
        ++info->redocount;
        s = next;
      }
    } else {
      freeundolist(doc, &old);
    }
  }
  freeslots(scan, n);
  deletevarbyname(doc, "TTYPS.");
  clearmsg();
  endreplay();
}

void restorefontcodes(zdoc_tag* doc, zlogscan* scan) {
  eachdocitem(doc->rootsection, [&](zitem* item) {
    if (item->type != ITEM_TEXT && (item->type < ITEM_DIM1 || item->type > ITEM_DIM4)) return;
    auto* h = static_cast<zitemhdr*>(item);
    for (int k = 0; k < scan->fontcount && k < kLogFontTable; ++k) {
      if (scan->fontafter[k] == h->typecode) {
        h->typecode = static_cast<int16_t>(scan->fontbefore[k]);
        break;
      }
    }
  });
  // The table still lists the fonts under their renumbered codes: it is
  // built again from the type records the cancel put back.
  releasefonttable(doc);
  getfont(doc, 32767);
  clearmsg();
}

void itmpswitchresovls(zdoc_tag* doc, zview_tag* view, zlogscan* scan) {
  if (doc == nullptr || scan == nullptr) return;
  isetcurrdocview(doc, view);
  const int n = scan->overlays.count < kMaxOverlays ? scan->overlays.count : kMaxOverlays;
  for (int i = 0; i <= n; ++i) {
    char code[6];
    zitemtree* layer = findlayer(doc, layerpath(i), code);
    if (layer != nullptr && scan->savedlayers[i] != nullptr) exchange(layer, &scan->savedlayers[i]);
  }
  char code[6];
  zitemtree* dim = findlayer(doc, ":S:D", code);
  // Without the dimension layer there is nothing to exchange with.
  if (dim != nullptr && scan->saveddimlayer != nullptr) exchange(dim, &scan->saveddimlayer);
  clearmsg();
  isetcurrdocview(nullptr, nullptr);
}

int iclearoverlays_impl(zdoc_tag* doc) {
  const int n = doc != nullptr ? docintvar(doc, "ZNOL") : 0;
  auto empty = [&](const std::string& path, bool needed) {
    char code[6];
    zitemtree* layer = findlayer(doc, path, code);
    if (layer == nullptr) {
      if (needed) setcode(code[0] != ' ' ? code : "USNNOT");
      return !needed;
    }
    cleartreenode(layer);
    layer->left = nullptr;
    layer->right = nullptr;
    layer->extent = zsize_tag{1e11f, -1e11f, 1e11f, -1e11f};
    updateancestors(layer);
    return true;
  };
  for (int i = 0; i <= n; ++i) {
    if (!empty(layerpath(i), true)) return 2;
  }
  if (!empty(":S:D", true)) return 2;
  empty(":S:ZTDIM", false);
  return 1;
}

int iclearoverlays(zdoc_tag* doc) {
  if (doc == nullptr) return 2;
  isetcurrdocview(doc, nullptr);
  const int r = iclearoverlays_impl(doc);
  isetcurrdocview(nullptr, nullptr);
  return r;
}

int ibeginresizedesign(zdoc_tag* doc, zview_tag* view, zlogscan* scan, int goon) {
  if (doc == nullptr || scan == nullptr) return 0;
  isetcurrdocview(doc, view);
  clearmsg();
  const int r = ibeginresizedesign_impl(doc, view, scan, goon);
  isetcurrdocview(nullptr, nullptr);
  return r;
}

void iendresizedesign(zdoc_tag* doc, zview_tag* view, int mode, zlogscan* scan) {
  if (doc == nullptr || scan == nullptr) return;
  isetcurrdocview(doc, view);
  clearmsg();
  iendresizedesign_impl(doc, view, mode, scan);
  clearmsg();
  isetcurrdocview(nullptr, nullptr);
}
