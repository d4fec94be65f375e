// Diagram layers, renumbering of layer references, playback snapshots.
#include "core/ws/cmdloglayers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/treemoves.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/cmdlog.h"
#include "core/ws/cmdlogclean.h"
#include "core/ws/loglayers.h"
#include "korvid/context.h"

namespace {

// Highest layer number a map can hold. Slots 0 to 100 belong to the layers, and the slot after
// them, index kLayerMapCount, carries the layer count.
constexpr int kMaxLayer = kLayerMapCount - 1;  // 100

// Makes the document and view the current pair for a scope. The end of the scope sets no pair at
// all instead of the one before, so these must not be nested and a caller has to set its own pair
// again.
struct zpairbracket {
  zpairbracket(zdoc_tag* doc, zview_tag* view) { isetcurrdocview(doc, view); }
  ~zpairbracket() { isetcurrdocview(nullptr, nullptr); }
  zpairbracket(const zpairbracket&) = delete;
  zpairbracket& operator=(const zpairbracket&) = delete;
};

// The flag tells a layer that does not exist from one whose class is 0.
int layerclass(zdoc_tag* doc, int i, bool* found) {
  char code[6];
  zitemtree* node = findlayer(doc, layerpath(i, true), code);
  *found = node != nullptr;
  return node != nullptr ? node->header->classcode : 0;
}

// Kind 1 means class 11, kind 2 class 13, and any other kind both.
bool diagramclass(int kind, int cls) {
  if (kind == 1) return cls == 11;
  if (kind == 2) return cls == 13;
  return cls == 11 || cls == 13;
}

// Builds the map with the test of which layers go; 1, 0 or 2 as the
// exports say (none: -1 from the test's caller).
int buildmap(zdoc_tag* doc, int32_t* map, int nothing, bool (*goes)(int, int, int), int arg) {
  // Gives each layer that stays its new number and each that goes -1. With layers 0 to 3 and just
  // layer 1 to go, the map reads 0, -1, 1, 2 with the count 3, and the result is 1. Slots above
  // the count are not written.
  const int znol = docintvar(doc, "ZNOL");
  if (znol < 0) {
    map[kLayerMapCount] = znol;
    return nothing;
  }
  if (znol > kMaxLayer) {
    // The map has room for 100 overlays: nothing is written past it.
    setmsg("UOLMAX");
    return 2;
  }
  // This is the highest number before the deletion; ideletedlayers uses it to walk the old layers.
  map[kLayerMapCount] = znol;
  int next = 0;
  bool any = false;
  for (int i = 0; i <= znol; ++i) {
    bool found = false;
    const int cls = layerclass(doc, i, &found);
    // The map is then filled only in part, so after a result of 2 it must not be applied.
    if (!found) return 2;
    if (goes(i, cls, arg)) {
      map[i] = -1;
      any = true;
    } else {
      map[i] = next++;
    }
  }
  return any ? 1 : nothing;
}

// Top-level item numbers of a section, ascending.
void toplevelnumbers(const zitemtree* node, std::vector<int>* out) {
  // The descent stops at leaves and at nodes with a header, so items inside a subsection are not
  // listed. Left before right gives the order.
  if (node == nullptr) return;
  if (node->header != nullptr || node->kind == TREE_LEAF) {
    out->push_back(node->firstnum);
    return;
  }
  toplevelnumbers(node->left, out);
  toplevelnumbers(node->right, out);
}

std::string refname(int index) {
  if (index == 0) return ":S";
  char text[24];
  std::snprintf(text, sizeof text, ":O%d", index);
  return text;
}

// Rewrites the mate texts of the fold records that begin with the old
// layer's name in brackets.
void renamefoldmates(zdoc_tag* folddoc, const std::string& oldname, const std::string& newname) {
  // Mate texts hold the name after a bracket and without the colon: :O3 is looked for as (O3. With
  // O2 as the new name, (O3,5) becomes (O2,5), while (O31,5) is left alone.
  const std::string from = "(" + oldname.substr(1);
  const std::string to = "(" + newname.substr(1);
  // The first record is FOLDA., the next ones FOLDA.D2., FOLDA.D3. and so on. The first record
  // without an NFOLDS variable ends the walk; FOLDA. itself is read without that test.
  for (int d = 1;; ++d) {
    char record[32];
    if (d == 1) std::snprintf(record, sizeof record, "FOLDA.");
    else std::snprintf(record, sizeof record, "FOLDA.D%d.", d);
    if (d > 1) {
      const std::string nfolds = std::string(record) + "NFOLDS";
      if (!varexists(folddoc, nfolds.c_str())) break;
    }
    float nmate = 0.0f;
    const std::string nmatename = std::string(record) + "NMATE";
    if (getrealvarbyname(folddoc, nmatename.c_str(), &nmate) == 0) {
      clearmsg();
      if (d > 1) continue;
      continue;
    }
    // The bound keeps a wild count in the variable from running the loop on and on.
    for (int i = 1; i <= static_cast<int>(nmate) && i <= 10000; ++i) {
      char name[48];
      std::snprintf(name, sizeof name, "%sMI%d$", record, i);
      static char text[kVarTextSize + 1];
      if (gettextvarbyname(folddoc, name, text, kVarTextSize) == 0) {
        clearmsg();
        continue;
      }
      const std::string t = text;
      if (t.compare(0, from.size(), from) != 0) continue;
      // The name must end there: O3 is no prefix of O31.
      if (t.size() > from.size() && std::isalnum(static_cast<unsigned char>(t[from.size()]))) continue;
      settextvarbyname(folddoc, name, (to + t.substr(from.size())).c_str());
      clearmsg();
    }
    if (d > 1000) break;
  }
}

// Rewrites the text in place and returns 1, or returns 0 with the text unchanged. The buffer must
// hold kLogTextSize characters, since the new text may be longer than the old one.
int renumbercmd(zdoc_tag* folddoc, const int32_t* map, char* text) {
  // Restores the command buffer and message code on every way out, so the analysis does not
  // disturb a command still being handled.
  const zcmdbufkeep keep;
  analysecmdrefs(text);
  clearmsg();
  const std::string original = text;
  // Without a reference in the text, a layer can still be meant by the number after ITEM in a
  // HIDELAYER or SHOWLAYER command.
  if (gcmdrefs.count == 0) {
    std::string up = original;
    // Capitals are made in a copy of equal length, so positions found in it hold for the text
    // itself.
    for (char& c : up) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (up.find("HIDELAYER") == std::string::npos && up.find("SHOWLAYER") == std::string::npos) return 0;
    const size_t item = up.find("ITEM");
    if (item == std::string::npos) return 0;
    size_t p = item + 4;
    if (p >= up.size() || up[p] != ' ') return 0;
    while (p < up.size() && up[p] == ' ') ++p;
    size_t e = p;
    int n = 0;
    while (e < up.size() && std::isdigit(static_cast<unsigned char>(up[e])) && n < 100000) n = n * 10 + (up[e++] - '0');
    // The digit loop stops adding digits once the number reaches 100000, which rules out an
    // overflow; a number past the last layer is then refused here, before it can index the map.
    if (e == p || n < 0 || n > kMaxLayer) return 0;
    const int c = map[n];
    // A layer that keeps its number, goes, or becomes layer 0 leaves the text as it is.
    if (c == n || c <= 0) return 0;
    char number[24];
    std::snprintf(number, sizeof number, " %d", c);
    // HIDELAYER ITEM  5 with map[5] equal to 3 becomes HIDELAYER ITEM 3; the run of blanks shrinks
    // to one. A result too long for the buffer is given up here, not cut.
    const std::string rebuilt = original.substr(0, item + 4) + number + original.substr(e);
    if (rebuilt.size() >= static_cast<size_t>(kLogTextSize)) return 0;
    std::memcpy(text, rebuilt.c_str(), rebuilt.size() + 1);
    return 1;
  }
  std::string rebuilt;
  size_t at = 0;
  // True when the first word is MATE in any case. The fold records are touched for no other
  // command.
  const bool mate = [&] {
    size_t p = 0;
    while (p < original.size() && original[p] == ' ') ++p;
    std::string word;
    while (p < original.size() && original[p] != ' ') word.push_back(static_cast<char>(std::toupper(original[p++])));
    return word.size() >= 4 && std::string("MATE").compare(0, word.size(), word) == 0;
  }();
  for (int r = 0; r < gcmdrefs.count; ++r) {
    // Positions count from 1. For MOVE :O3 1 with position 6 and length 3, five characters are
    // copied, :O2 is put in when map[3] is 2, and copying goes on at the blank.
    const size_t pos = static_cast<size_t>(gcmdrefs.position[r] - 1);
    const size_t len = static_cast<size_t>(gcmdrefs.length[r]);
    // A reference that overlaps the one before or reaches past the end is passed over; its text is
    // then copied with the stretch that follows.
    if (pos < at || pos + len > original.size()) continue;
    rebuilt += original.substr(at, pos - at);
    const int m = gcmdrefs.overlay[r];
    if (m > kMaxLayer) {
      rebuilt += original.substr(pos, len);
    } else {
      const std::string newref = refname(map[m]);
      rebuilt += newref;
      if (mate && folddoc != nullptr) renamefoldmates(folddoc, refname(m), newref);
    }
    at = pos + len;
  }
  rebuilt += original.substr(at);
  // Leaves room for the closing zero.
  if (rebuilt.size() > static_cast<size_t>(kLogTextSize - 1)) rebuilt.resize(kLogTextSize - 1);
  std::memcpy(text, rebuilt.c_str(), rebuilt.size() + 1);
  return 1;
}

void freesteplist(zdoc_tag* doc, zundostep** list) { freeundolist(doc, list); }

// Copies the list in its order; link points at the place where the next copy is hung, so the head
// needs no case of its own. The caller owns the copies and frees them with freesteplist.
zundostep* copysteps(zdoc_tag* doc, const zundostep* list) {
  zundostep* head = nullptr;
  zundostep** link = &head;
  for (const zundostep* s = list; s != nullptr; s = s->next) {
    zundostep* c = copyundostep(doc, s);
    c->next = nullptr;
    *link = c;
    link = &c->next;
  }
  return head;
}

// A section node holding copies of the layer's items.
zitemtree* copylayer(zitemtree* layer) {
  // The copy hangs in no tree; its owner releases it with freelayernode.
  zitemtree* node = newlayernode();
  node->header = newsechead();
  node->kind = TREE_SECTION;
  graftsection(layer, node);
  clearmsg();
  return node;
}

}  // namespace

// Returns 1 when a layer goes, 0 when none does, and 2 when the layers are too many or one is not
// found. The test is a plain function pointer, so the kind reaches it as an argument and not as a
// capture.
int icandeletediagrams(zdoc_tag* doc, zview_tag* view, int kind, int /*unused*/, int32_t* map) {
  if (doc == nullptr || map == nullptr) return 0;
  zpairbracket bracket(doc, view);
  return buildmap(doc, map, 0, [](int, int cls, int k) { return diagramclass(k, cls); }, kind);
}

// Differs from icandeletediagrams in the result for nothing to delete, which is 3: the layer asked
// for is not there or has neither class.
int icandeletediagramlayer(zdoc_tag* doc, zview_tag* view, int layer, int32_t* map) {
  if (doc == nullptr || map == nullptr) return 3;
  zpairbracket bracket(doc, view);
  return buildmap(doc, map, 3, [](int i, int cls, int l) { return i == l && (cls == 11 || cls == 13); }, layer);
}

void ideletedlayers(zdoc_tag* doc, zview_tag* view, const int32_t* map) {
  if (doc == nullptr || map == nullptr) return;
  // Also turns away the negative count that buildmap stores when ZNOL is negative.
  const int count = map[kLayerMapCount];
  if (count < 0 || count > kMaxLayer) return;
  zpairbracket bracket(doc, view);
  zitemtree* root = doc->workenv.node;
  int renamed = 0;
  // Ascending order matters, because a layer moves down into a name already given up. For the map
  // 0, -1, 1, 2 layer 1 is deleted, layer 2 becomes O1 and layer 3 becomes O2, each taking its
  // name text along; going down, layer 3 would become O2 while the old O2 still exists.
  for (int i = 0; i <= count; ++i) {
    const int c = map[i];
    if (c < -1 || c > kMaxLayer) continue;
    char code[6];
    zitemtree* node = findlayer(doc, layerpath(i, true), code);
    if (node == nullptr) continue;
    if (c == -1) {
      zitemtree* parent = node->header->parentnode != nullptr ? node->header->parentnode : root;
      deleteitembynum(parent, node->firstnum);
      clearmsg();
    } else if (c > 0) {
      char name[16];
      std::snprintf(name, sizeof name, "O%d", c);
      // The name field is padded with blanks and has no closing zero, so the rest of a longer old
      // name must be blanked first.
      std::memset(node->header->name, ' ', sizeof node->header->name);
      std::memcpy(node->header->name, name, std::strlen(name));
      char from[16];
      char to[16];
      std::snprintf(from, sizeof from, "O%dN$", i);
      std::snprintf(to, sizeof to, "O%dN$", c);
      static char text[kVarTextSize + 1];
      text[0] = '\0';
      gettextvarbyname(doc, from, text, kVarTextSize);
      clearmsg();
      if (c != i) settextvarbyname(doc, to, text);
      clearmsg();
      // Counts every kept layer above 0, also one that keeps its number, as the total becomes the
      // new ZNOL.
      ++renamed;
    }
  }
  // Removes the name texts left above the new count. In the case of three layers with one deleted,
  // that is O3N$.
  for (int j = renamed + 1; j <= count; ++j) {
    char name[16];
    std::snprintf(name, sizeof name, "O%dN$", j);
    deletevarbyname(doc, name);
    clearmsg();
  }
  setrealvarbyname(doc, "ZNOL", static_cast<float>(renamed));
  clearmsg();
  // The kept layers take the numbers 100, 200, ... in their order.
  if (root == nullptr) return;
  // Holds the old number of the item handled last, not its new one. Numbers 100, 300, 400 become
  // 100, 200, 300: after 300 has turned into 200 the search goes on above 300 and so does not meet
  // the same item twice. Items numbered below 100 are passed over.
  int last = 99;
  for (int k = 0; k <= renamed; ++k) {
    std::vector<int> numbers;
    // Starts at the children, because a root with a header would be listed itself and not entered.
    // The numbers are read afresh each round, since the tree has changed.
    toplevelnumbers(root->kind == TREE_LEAF ? nullptr : root->left, &numbers);
    toplevelnumbers(root->kind == TREE_LEAF ? nullptr : root->right, &numbers);
    std::sort(numbers.begin(), numbers.end());
    int found = 0;
    for (int number : numbers) {
      if (number >= last + 1) {
        found = number;
        break;
      }
    }
    if (found == 0) break;
    zitemtree* node = nullptr;
    const int target = 100 * (k + 1);
    if (found != target) {
      // The node is taken out before its number changes and joined again afterwards, as the tree
      // is searched by number.
      unlinkitembynum(root, found, &node);
      if (node == nullptr) break;
      node->firstnum = static_cast<int16_t>(target);
      node->lastnum = static_cast<int16_t>(target);
      ijointree_impl(node, root);
      if (node->header != nullptr) node->header->parentnode = root;
    }
    last = found;
  }
  clearmsg();
}

int irenumberlayersincmd(zdoc_tag* doc, zview_tag* view, zdoc_tag* folddoc, const int32_t* map, char* text) {
  if (doc == nullptr || map == nullptr || text == nullptr) return 0;
  zpairbracket bracket(doc, view);
  const int r = renumbercmd(folddoc, map, text);
  clearmsg();
  return r;
}

// Applies the map to the texts of the log. It has to run with the same map the layers were deleted
// by, since the texts still use the old numbers.
void iadjustlogfiledeletedlayers(zdoc_tag* doc, zview_tag* view, const int32_t* map) {
  if (doc == nullptr || map == nullptr) return;
  zpairbracket bracket(doc, view);
  const zcmdbufkeep keep;
  zlogscan scan{};
  if (beginlogscan(doc, &scan) == 0) return;
  static char text[kLogTextSize];
  while (igetnextresizecmd_impl(&scan, text) != kLogEnd) {
    zundocmd* rec = scan.lastcmd;
    if (rec == nullptr || rec->kind != 0 || text[0] == '\0') continue;
    // No fold document is passed, so mate texts are not renamed from here.
    if (renumbercmd(nullptr, map, text) != 0) setlogentrytext(rec, text);
    clearmsg();
  }
}

// Must run once before iCreatePlaybackStat, which frees whatever the pointers hold. It frees
// nothing itself, so running it on a filled record would lose the copies.
int iInitPlaybackStat(zplaybackstat* stat) {
  if (stat == nullptr) return 0;
  stat->undocopy = nullptr;
  stat->stepcount = 0;
  stat->redocopy = nullptr;
  stat->redocount = 0;
  std::memset(&stat->overlays, 0, sizeof stat->overlays);
  stat->curoverlay = 0;
  for (zitemtree*& slot : stat->savedlayers) slot = nullptr;
  stat->saveddimlayer = nullptr;
  stat->viewx = 0.0f;
  stat->viewy = 0.0f;
  stat->lastitem = 0;
  return 0;
}

int iCreatePlaybackStat(zdoc_tag* doc, zview_tag* view, zplaybackstat* stat) {
  if (doc == nullptr || stat == nullptr) return 2;
  zpairbracket bracket(doc, view);
  const int znol = docintvar(doc, "ZNOL");
  if (znol > kMaxLayer) {
    setmsg("UOLMAX");
    return 2;
  }
  // Releases the copies of an earlier call, so one record can be filled again and again.
  freesteplist(doc, &stat->undocopy);
  freesteplist(doc, &stat->redocopy);
  stat->stepcount = doc->undo.undocount;
  stat->undocopy = copysteps(doc, doc->undo.undolist);
  stat->redocount = doc->undo.redocount;
  stat->redocopy = copysteps(doc, doc->undo.redolist);
  std::memset(&stat->overlays, 0, sizeof stat->overlays);
  igetoverlaysused_impl(doc, view != nullptr ? &view->viewfilter : nullptr, &stat->overlays);
  clearmsg();
  // The restore walks the layers up to this count, so it must reach the last layer saved below
  // even when the higher ones are not in use.
  if (stat->overlays.count < znol) stat->overlays.count = znol;
  stat->curoverlay = docintvar(doc, "CUROL");
  for (int i = 0; i <= znol; ++i) {
    char code[6];
    zitemtree* layer = findlayer(doc, layerpath(i), code);
    // A missing layer ends the call with the record partly filled; iDeletePlaybackStat releases
    // what was saved so far.
    if (layer == nullptr) return 2;
    freelayernode(&stat->savedlayers[i]);
    stat->savedlayers[i] = copylayer(layer);
  }
  char code[6];
  zitemtree* dim = findlayer(doc, ":S:D", code);
  if (dim == nullptr) return 2;
  freelayernode(&stat->saveddimlayer);
  stat->saveddimlayer = copylayer(dim);
  clearcmdstate();
  if (view != nullptr) {
    stat->viewx = view->lastpoint.x;
    stat->viewy = view->lastpoint.y;
    stat->lastitem = static_cast<int16_t>(view->curitem);
  }
  return 0;
}

// Releases the record in either case; with restore 1 the saved layers and lists first replace
// those of the document.
int iDeletePlaybackStat(zdoc_tag* doc, zview_tag* view, zplaybackstat* stat, int restore) {
  if (stat == nullptr) return 0;
  if (doc != nullptr) isetcurrdocview(doc, view);
  if (restore == 1 && doc != nullptr) {
    const int n = std::min(stat->overlays.count, kMaxLayer);
    for (int i = 0; i <= n; ++i) {
      char code[6];
      zitemtree* layer = findlayer(doc, layerpath(i), code);
      // The items go back into the layer node that is in the tree, so the node itself stays in
      // place. The emptied copies are released at the end with the others.
      if (layer != nullptr && stat->savedlayers[i] != nullptr) moveitemtree(stat->savedlayers[i], layer);
    }
    char code[6];
    zitemtree* dim = findlayer(doc, ":S:D", code);
    if (dim != nullptr && stat->saveddimlayer != nullptr) moveitemtree(stat->saveddimlayer, dim);
    clearmsg();
    zundoinfo* info = &doc->undo;
    freeundolist(doc, &info->undolist);
    freeundolist(doc, &info->redolist);
    freeundocmdlist(&info->pendingcmds);
    // The reset below wipes the whole record, so the limits, the on switch and the log channel are
    // kept aside and put back.
    const zundoinfo keep = *info;
    resetundoinfo(info);
    info->undosizelimit = keep.undosizelimit;
    info->maxundosteps = keep.maxundosteps;
    info->undoon = keep.undoon;
    info->logchannel = keep.logchannel;
    info->undolist = stat->undocopy;
    info->undocount = stat->stepcount;
    info->redolist = stat->redocopy;
    info->redocount = stat->redocount;
    // The document owns the lists now; clearing the pointers keeps a later call on this record
    // from freeing them a second time.
    stat->undocopy = nullptr;
    stat->redocopy = nullptr;
    if (view != nullptr) {
      view->lastpoint = zcoord_tag{stat->viewx, stat->viewy};
      view->curitem = static_cast<uint16_t>(stat->lastitem);
      icopyenviron_impl(&doc->workenv, &view->workenv);
    }
  } else {
    freesteplist(doc, &stat->undocopy);
    freesteplist(doc, &stat->redocopy);
  }
  for (zitemtree*& slot : stat->savedlayers) freelayernode(&slot);
  freelayernode(&stat->saveddimlayer);
  if (doc != nullptr) isetcurrdocview(nullptr, nullptr);
  return 0;
}
