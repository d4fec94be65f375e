// The SELection command: items chosen by keywords (or groups by class)
// gathered into the selection list, whose text form goes to a variable.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/geom/intersect.h"
#include "core/graphics/highlight.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/handlers.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/sellist.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/itemfilter.h"
#include "core/model/itemlist.h"
#include "core/model/l1refs.h"
#include "core/model/plothints.h"
#include "korvid/refresh.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/selstyle.h"
#include "korvid/context.h"
#include "korvid/viewmarkers.h"

namespace {

// Reaching either limit makes selectitems run compactselruns before it adds the next item. That
// applies only when the text goes to a variable; otherwise the runs are collapsed instead.
constexpr int kCompactRuns = 790;
constexpr int kCompactPool = 4800;

bool displayed(const zdoc_tag* doc) { return doc != nullptr && doc->displayed != 0; }

// The current view's environment wins over the document's. With neither there is null: addgroup
// then leaves the path empty, and selectgroups reports "UWSCUR" if it has no other section to
// walk.
const zenviron* workingenv() {
  if (zview_tag* view = getcurview()) return &view->workenv;
  if (zdoc_tag* doc = getcurdoc()) return &doc->workenv;
  return nullptr;
}

// The class ranges of "CLAss" / "CLAsses"; false with the getter's code.
bool classranges(std::vector<std::pair<int, int>>* ranges) {
  const int k = haskey(KEY_CLASS) ? KEY_CLASS : KEY_CLASSES;
  const zkeyslot& slot = keyslot(k);
  // CLASS lists single codes, so each value becomes a range of one. CLASSES lists pairs, and an
  // odd last value stands alone: 100 200 300 gives 100 to 200 and 300 to 300.
  for (int i = 0; i < slot.valuecount; i += k == KEY_CLASS ? 1 : 2) {
    int16_t low = 0;
    int16_t high = 0;
    getkeycount(slot.firstvalue + i, &low);
    high = low;
    if (msgok() && k == KEY_CLASSES && i + 1 < slot.valuecount) getkeycount(slot.firstvalue + i + 1, &high);
    if (!msgok()) return false;
    ranges->emplace_back(low, high);
  }
  return true;
}

// Both ends belong to the range, so a pair given in falling order matches nothing.
bool classmatches(const zitemtree* node, const std::vector<std::pair<int, int>>& ranges) {
  if (node == nullptr || node->header == nullptr) return false;
  const int code = node->header->classcode;
  for (const auto& r : ranges)
    if (code >= r.first && code <= r.second) return true;
  return false;
}

// A group chosen by class passes the command's item filter as a section item.
bool groupfiltered(zdoc_tag* doc, zitemtree* group) {
  // The filter works on items, not tree nodes, so a temporary section item is built for the test
  // and deleted again whatever the outcome.
  zitem* item = sectionitemfromnode(group);
  const bool passes = itempassesselfilter(doc, commandfilter, item);
  ideleteitem_impl(&item);
  return passes;
}

// The group as a whole-group run in its parent.
void addgroup(const zenviron* env, zitemtree* group) {
  zitemtree* parent = group->header != nullptr ? group->header->parentnode : nullptr;
  // A run is a range of numbers inside a parent section; a node without a parent has no such place
  // and is passed over.
  if (parent == nullptr) return;
  zenviron parentenv;
  icopyenviron_impl(env, &parentenv);
  parentenv.node = parent;
  // The record only points at this buffer. addselitem copies a path it does not yet hold into the
  // pool, so the buffer can be reused by the next call.
  static char path[kRefTextSize];
  path[0] = '\0';
  if (const zenviron* work = workingenv()) getrelativepath(&parentenv, work, path, sizeof path);
  zselitemrecord ref{};
  ref.path = path;
  ref.pathlength = static_cast<int>(std::strlen(path));
  ref.node = parent;
  icopyenviron_impl(&parentenv, &ref.env);
  ref.items = sectionitemfromnode(group);
  bool changed = false;
  zseladdresult result{1};
  addselitem(false, false, 0, &ref, &changed, &result);
  // With kept at 0 the list has not taken over the section item, which then still belongs to this
  // function.
  if (result.kept == 0 || !msgok()) ideleteitem_impl(&ref.items);
}

// Depth first under the node: a matching group ends the descent into it.
void walkgroups(const zenviron* env, zitemtree* node, const std::vector<std::pair<int, int>>& ranges,
                bool filtered, zdoc_tag* doc) {
  // The limit counts runs, not groups: neighbouring groups merge into one run, so more groups than
  // this may be found.
  if (node == nullptr || !msgok() || gsellist.runcount >= kSelSearchRuns) return;
  for (zitemtree* child : {node->left, node->right}) {
    if (child == nullptr || child->kind == TREE_LEAF || !msgok()) continue;
    if (child->header != nullptr) {
      const bool match = classmatches(child, ranges) && (!filtered || groupfiltered(doc, child));
      if (match) {
        addgroup(env, child);
        continue;
      }
      // A group that does not match is searched further only if its header has no placement.
      // Children without a header are plain tree nodes and are entered regardless.
      if (child->header->placement == nullptr) walkgroups(env, child, ranges, filtered, doc);
    } else {
      walkgroups(env, child, ranges, filtered, doc);
    }
  }
}

void selectgroups(zdoc_tag* doc) {
  std::vector<std::pair<int, int>> ranges;
  if (!classranges(&ranges)) return;
  if (keyslot(kFreeValuesKey).textcount > 0) {
    zselitemref* refs = getkeyitemrefs(kFreeValuesKey, 0, nullptr);
    for (zselitemref* r = refs; r != nullptr && msgok(); r = r->next) {
      // Each reference climbs from its own node towards the root and stops at the first match, so
      // the innermost enclosing group of the class is taken.
      for (zitemtree* n = r->env.node; n != nullptr; n = n->header != nullptr ? n->header->parentnode : nullptr) {
        // Naming a section switches the item filter off, here and in the walk below; the class
        // alone then decides.
        if (classmatches(n, ranges) && (haskey(KEY_SECTION) || groupfiltered(doc, n))) {
          addgroup(&r->env, n);
          break;
        }
        if (n->header == nullptr) break;
      }
    }
    idelselitemlst_impl(&refs);
    return;
  }
  zenviron env;
  if (haskey(KEY_SECTION)) {
    getkeysection(keyslot(KEY_SECTION).firsttext, &env);
  } else if (const zenviron* work = workingenv()) {
    icopyenviron_impl(work, &env);
  } else {
    setmsg("UWSCUR");
  }
  if (!msgok()) return;
  walkgroups(&env, env.node, ranges, !haskey(KEY_SECTION), doc);
}

// What the appearance groups enclosing the search's item say.
struct zappearance {
  // Nesting depth of the section that pushed this entry. The section end met at the same depth
  // pops it.
  int depth;
  // -1 means that no colour has been set; it can't equal a wanted colour, which lies between 0 and
  // 999.
  int fillcolour = -1;
  int strokecolour = -1;
  bool fill = false;
  bool stroke = false;
  bool skip = false;
};

bool appearancekeyword() {
  return haskey(KEY_COLOR) || haskey(KEY_STROKE) || haskey(KEY_SWIDTH) || haskey(KEY_FILL);
}

// The items of the command's section or references, in search order.
void selectitems(bool tovariable) {
  const float unit = getdocunitscale();
  zselitemref* refs = nullptr;
  zenviron env;
  if (keyslot(kFreeValuesKey).textcount > 0) {
    refs = getkeyitemrefs(kFreeValuesKey, 0, nullptr);
    if (!msgok()) return;
    // A reference into a layout's layer stands for the one-ups and knives
    // it places.
    if (haskey(KEY_ALL)) iexpandl1refs(&refs);
    // The references are already allocated here, so a failed expansion has to free them before
    // leaving.
    if (!msgok()) {
      idelselitemlst_impl(&refs);
      return;
    }
    // The first reference supplies the environment in which the search starts.
    if (refs != nullptr) icopyenviron_impl(&refs->env, &env);
  } else {
    getcmdsection(&env, 0);
    if (!msgok()) return;
  }
  zsearch* search = nullptr;
  startsearch(&env, &commandfilter, refs, 1, nullptr, nullptr, refs != nullptr ? 2 : 0, &search);
  if (!msgok()) {
    idelselitemlst_impl(&refs);
    if (env.auxflag != 0) releasedocref(&env);
    return;
  }
  const bool appearance = appearancekeyword();
  // Colours are compared modulo 1000, the same way as the type codes of the sections below: a
  // value of -1005 becomes 5 and matches type code 1005.
  const int wanted = haskey(KEY_COLOR) ? static_cast<int>(std::fabs(cmdvalue(keyslot(KEY_COLOR).firstvalue))) % 1000 : 0;
  float swidth = 0.0f;
  if (haskey(KEY_SWIDTH)) getkeylength(KEY_SWIDTH, unit, &swidth);
  int skipping = 0;
  // LN n passes over n - 1 accepted items and takes the next one. Without a value, or with one
  // below 1, nothing is passed over.
  if (haskey(KEY_LN)) {
    int16_t n = 1;
    if (keyslot(KEY_LN).valuecount > 0) getkeycount(keyslot(KEY_LN).firstvalue, &n);
    skipping = n > 0 ? n - 1 : 0;
  }
  std::vector<zappearance> groups;
  int depth = 0;
  while (msgok() && search != nullptr && gsellist.runcount < kSelSearchRuns) {
    zitem* item = nullptr;
    nextsearchitem(&search, &item);
    if (item == nullptr || !msgok()) {
      if (item != nullptr) ideleteitem_impl(&item);
      break;
    }
    // Entries are popped before the depth is lowered, since a section's entry carries the depth
    // reached after entering it.
    if (item->type == ITEM_SECEND) {
      while (!groups.empty() && groups.back().depth >= depth) groups.pop_back();
      --depth;
      ideleteitem_impl(&item);
      continue;
    }
    if (item->type == ITEM_SECTION) {
      ++depth;
      const zsectionitem* s = assection(item);
      if (appearance && s->typecode >= 1000 && s->typecode <= 1999) {
        // Starts as a copy of the enclosing entry, so whatever this section does not set is
        // inherited from outside.
        zappearance a = groups.empty() ? zappearance{} : groups.back();
        a.depth = depth;
        const int colour = (s->typecode - 1000) % 1000;
        // Tens in the code switch the fill on and units the stroke. Code 20 is fill only and gives
        // its colour to the fill; code 21 switches both on but colours the stroke, leaving the
        // fill colour inherited. Code 0 or less sets both.
        const int style = s->include != 0 ? 0 : s->u.sub.strokecode;
        const bool fillonly = style >= 10 && style % 10 == 0;
        if (style <= 0) {
          a.fillcolour = a.strokecolour = colour;
          a.fill = a.stroke = true;
        } else {
          if (style >= 10) a.fill = true;
          if (style % 10 != 0) a.stroke = true;
          if (fillonly) a.fillcolour = colour;
          else a.strokecolour = colour;
        }
        // Only a section that strokes is tested for width. A difference of up to 0.005 still
        // counts as equal, as both widths are floats.
        if (haskey(KEY_SWIDTH) && style % 10 != 0 && std::fabs(s->u.sub.strokewidth - swidth) > 0.005f) {
          skipsearchnode(search);
          a.skip = true;
        }
        groups.push_back(a);
      }
      ideleteitem_impl(&item);
      continue;
    }
    // An item is judged by the innermost entry alone, which already holds the inherited values.
    // FILL needs a fill, WIDTH a stroke, and both together accept either one; a COLOR given as
    // well must match.
    if (appearance) {
      const zappearance a = groups.empty() ? zappearance{} : groups.back();
      const bool hascolour = haskey(KEY_COLOR);
      bool take = false;
      if (haskey(KEY_FILL) && !haskey(KEY_SWIDTH)) {
        take = a.fill && (!hascolour || a.fillcolour == wanted);
      } else if (haskey(KEY_FILL)) {
        take = (a.fill || a.stroke) && (!hascolour || a.fillcolour == wanted || a.strokecolour == wanted);
      } else if (haskey(KEY_SWIDTH)) {
        take = a.stroke && (!hascolour || a.strokecolour == wanted);
      } else {
        take = !groups.empty() && (a.fillcolour == wanted || a.strokecolour == wanted);
      }
      if (!take) {
        ideleteitem_impl(&item);
        continue;
      }
    }
    // Stands after the appearance test, so only items that would have been taken use up the LN
    // count.
    if (skipping > 0) {
      --skipping;
      ideleteitem_impl(&item);
      continue;
    }
    static char path[kRefTextSize];
    pathfromworking(search, path, sizeof path);
    zselitemrecord ref{};
    ref.path = path;
    ref.pathlength = static_cast<int>(std::strlen(path));
    ref.node = searchsectionnode(search);
    icopyenviron_impl(&search->environment, &ref.env);
    ref.items = item;
    // Without a variable no text is needed, so earlier runs shrink to one and the run limit of the
    // loop is not reached. For a variable the sections must survive, so only fully selected ones
    // are merged, and only when space runs short.
    if (!tovariable) collapseselruns();
    else if (gsellist.runcount >= kCompactRuns || gsellist.poollength >= kCompactPool) compactselruns(nullptr);
    bool changed = false;
    zseladdresult result{1};
    addselitem(false, false, 0, &ref, &changed, &result);
    if (result.kept == 0 || !msgok()) ideleteitem_impl(&item);
    if (haskey(KEY_LN)) break;
  }
  if (search != nullptr) endsearch(&search);
  idelselitemlst_impl(&refs);
  if (env.auxflag != 0) releasedocref(&env);
}

// The first text variable of the command's name list.
const zvarname* variablename() {
  const zparsedcmd& pc = gwork->parsedcmd;
  for (int i = 0; i < pc.varnamecount && i < kMaxCmdVarNames; ++i)
    if (pc.varnames[i].kind == VARKIND_TEXT) return &pc.varnames[i];
  return nullptr;
}

// Does nothing unless VARIABLE names a text variable. The text is built in full first, so an
// overflow leaves the variable as it was.
void writevariable(zdoc_tag* doc, bool singleasnumbers, bool levelsuffix) {
  const zvarname* name = haskey(KEY_VARIABLE) ? variablename() : nullptr;
  if (name == nullptr) return;
  static char text[kSelTextLimit + 16];
  int length = 0;
  selrunstext(singleasnumbers, levelsuffix, true, text, &length);
  if (!msgok()) return;
  settextvarpart(doc, name, 1, text, 1, length);
}

}  // namespace

void selectioncmd() {
  zwork_tag* w = gwork;
  zdoc_tag* doc = getcurdoc();
  const float unit = getdocunitscale();
  if (haskey(KEY_COORD)) {
    if (keyslot(KEY_COORD).valuecount > 0) {
      zcoord_tag p{};
      getkeypoint(KEY_COORD, unit, &p);
      if (msgok()) addshowtemppoint(p);
      return;
    }
    // Without a point the document's temporary points go; a shown design
    // loses their markers first.
    if (doc != nullptr) {
      if (displayed(doc) && getcurview() != nullptr)
        for (const zitem* it = doc->templist; it != nullptr; it = it->next) drawtempitem(true, it);
      idelitemlist_impl(&doc->templist);
      doc->tempchanged = 1;
    }
    return;
  }
  // Put back at the end of the command, because SN asks for full paths during this command only.
  const uint8_t savedfullpath = w->fullpathflag;
  if (haskey(KEY_SN)) w->fullpathflag = 1;
  const bool ln = haskey(KEY_LN);
  static zsellist aside;
  // The byte copy hands the item chains over to aside. Setting the counts to zero is essential:
  // otherwise resetselection would free records that aside still points to and that are copied
  // back at the end.
  if (ln) {
    std::memcpy(&aside, &gsellist, sizeof aside);
    gsellist.runcount = 0;
    gsellist.poollength = 0;
  }
  // Has to come before resetselection, which frees the records of the old selection.
  if (!haskey(KEY_OFF) && displayed(doc)) {
    redrawtemplists(0);
    if (msgok()) iclearrefreshlists();
  }
  if (msgok()) resetselection();
  if (msgok() && haskey(KEY_STYLE)) {
    char name[260];
    getkeytext(KEY_STYLE, name, sizeof name);
    zplotstyle* style = nullptr;
    int rule = 0;
    if (msgok()) findselstyle(name, &style, &rule);
  }
  if (msgok()) initselfilter(doc, 0);
  bool promoted = false;
  if (msgok() && haskey(KEY_GROUP) && (haskey(KEY_CLASS) || haskey(KEY_CLASSES))) {
    selectgroups(doc);
    if (msgok()) writevariable(doc, ln, false);
    // A selection by class lives on only as the variable's text; no runs are left behind.
    clearselruns();
  } else if (msgok()) {
    bool restricted = false;
    int count = 0;
    filterrestricts2(&restricted, &count);
    // With nothing to restrict the search, no item is looked for: the command just clears the
    // selection, and a named variable receives an empty text.
    const bool search = keyslot(kFreeValuesKey).textcount > 0 || restricted || commandfilter.blocks != nullptr ||
                        appearancekeyword();
    const bool tovariable = haskey(KEY_VARIABLE) && variablename() != nullptr;
    // The one item LN takes is not part of the selection put back after
    // the command: it is never shown as selected.
    if (ln) setselhighlightoff(true);
    if (search) selectitems(tovariable);
    setselhighlightoff(false);
    // A section promoted in this pass makes writevariable add the level suffix. LN is left out
    // because its single item must keep its own number.
    if (msgok() && search && !ln) compactselruns(&promoted);
    if (msgok()) writevariable(doc, ln, promoted);
  }
  // The drawing calls need a clear message state, so the error code is kept aside, the display is
  // brought up to date, and the code is put back for the caller.
  if (!msgok() && !haskey(KEY_OFF) && displayed(doc)) {
    char code[6];
    std::memcpy(code, w->messagecode, 6);
    clearmsg();
    redrawtemplists(0);
    if (msgok()) iclearrefreshlists();
    std::memcpy(w->messagecode, code, 6);
  }
  idelseldata_impl(&commandfilter);
  // Order matters: the temporary runs are freed first, then the saved list is copied over them.
  // Copying first would lose the temporary records and free the saved ones.
  if (ln) {
    clearselruns();
    std::memcpy(&gsellist, &aside, sizeof aside);
  }
  w->fullpathflag = savedfullpath;
}
