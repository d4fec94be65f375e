/*
 * Replaces the chopping rules of a design's strip section with newly built ones. chopcmd reads the
 * settings from the command and the document's variables, collects the strip lines and die stops,
 * and hands them to buildchoptools, which removes the earlier output, chops the waste regions,
 * adds the grid and stores each path as a numbered section. The parameter struct owns its lists
 * until freechopparams releases them. Errors travel through one shared message, so the code notes
 * whether it was clear before calling services whose own messages it discards.
 */
#include "core/mfg/chop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/chopbridges.h"
#include "core/mfg/chopknives.h"
#include "core/mfg/handlers.h"
#include "core/mfg/stripgrid.h"
#include "core/mfg/wastechop.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "korvid/context.h"

namespace {

// Earlier output is recognised by this rule type, so items stored under another would survive the
// next run.
constexpr int16_t kChopRule = 96;

// The factor applies to the stored value only; the fallback is returned as it is and must already
// be in working units. A stored bend of 30 with the factor 0.01745329 gives about 0.5236 radians.
float gridvar(zdoc_tag* doc, const char* name, float fallback, float factor) {
  if (!varexists(doc, name)) return fallback;
  float v = 0;
  // One that is there but holds no number counts as 0.
  if (getrealvarbyname(doc, name, &v) == 0) {
    clearmsg();
    return 0.0f;
  }
  return v * factor;
}

// The values of a keyword, checked as the readers check them.
void readlengths(int key, int first, int count, float unit, float* out) {
  const zkeyslot& slot = keyslot(key);
  for (int k = 0; k < count && k < slot.valuecount; ++k) {
    float v = 0;
    getvaluelength(slot.firstvalue + k, &v, unit);
    if (!msgok()) return;
    if (k >= first && out != nullptr) out[k - first] = v;
  }
}

bool namedbegins(const zitemtree* node, const char* prefix) {
  return node->header != nullptr && std::strncmp(node->header->name, prefix, std::strlen(prefix)) == 0;
}

// The command makes lines and arcs only: a curve of the same rule type was
// drawn by someone else and stays.
bool ischopitem(const zitem* item) {
  return item->type == ITEM_LINE && ashdr(const_cast<zitem*>(item))->typecode == kChopRule;
}

// Deletes the chop output inside the section; true when the section held
// nothing else (and something of it).
bool removechopin(zitemtree* section) {
  std::vector<zitemtree*> entries;
  // The entries are gathered first and deleted by number after the loop, so the tree does not
  // change under the walk.
  foreachsectionentry(section, [&](zitemtree* n) { entries.push_back(n); });
  bool all = !entries.empty();
  std::vector<int> doomed;
  for (zitemtree* n : entries) {
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr && ischopitem(n->item))
        doomed.push_back(n->firstnum);
      else
        all = false;
    } else if (n->kind == TREE_SECTION && n->header != nullptr) {
      // The recursion comes first in the test on purpose: sections named GEOM or STRIP are cleared
      // of chop output too, but they stay themselves and so keep their parent.
      if (removechopin(n) && !namedbegins(n, "GEOM ") && !namedbegins(n, "STRIP "))
        doomed.push_back(n->firstnum);
      else
        all = false;
    } else {
      all = false;
    }
  }
  for (int num : doomed) deleteitembynum(section, num);
  return all;
}

// Looks at the section's direct entries; an empty section gives 0, which makes its first new
// number 100.
int highestnumber(zitemtree* section) {
  int top = 0;
  foreachsectionentry(section, [&](zitemtree* n) { top = std::max(top, static_cast<int>(n->firstnum)); });
  return top;
}

zitemtree* newsection(const char* name, int number, int16_t classcode, zitemtree* parent) {
  zitemtree* n = newnamedtreenode(name);
  n->firstnum = n->lastnum = static_cast<int16_t>(number);
  n->header->classcode = classcode;
  ijointree_impl(n, parent);
  return n;
}

}  // namespace

// Resets the whole struct without freeing anything, so its lists must be released before it is
// used again. Lengths scale with the unit (25.4 makes the step 76.2); the bend is an angle in
// radians and does not.
void initchopparams(float unit, zchopparams* p) {
  *p = zchopparams{};
  p->stepx = p->stepy = 3.0f * unit;
  p->corneroffset = 0.25f * unit;
  p->smallradius = 0.5f * unit;
  p->slant = 0.25f * unit;
  p->thinlength = 4.0f * unit;
  p->thinwidth = 0.75f * unit;
  p->bend = 30 * 0.01745329f;
  p->standard[0] = 1.0f * unit;
  p->standard[1] = 1.5f * unit;
  p->standard[2] = 2.0f * unit;
  p->standard[3] = 3.0f * unit;
  p->hooklength = 0.25f * unit;
  p->hookradius = 0.125f * unit;
}

bool readchopparams(zdoc_tag* doc, zchopparams* p) {
  const float unit = doc != nullptr ? doc->unitscale : 25.4f;
  // Defaults are given in millimetres whatever the units.
  initchopparams(25.4f, p);
  // Filled with the defaults beforehand, so a step given with one value changes x and leaves y as
  // it was.
  float step[2] = {p->stepx, p->stepy};
  if (haskey(KEY_STEP)) readlengths(KEY_STEP, 0, 2, unit, step);
  if (!msgok()) return false;
  p->stepx = step[0];
  p->stepy = step[1];
  if (haskey(KEY_AT)) {
    float a = 0;
    getkeyangle(KEY_AT, unit, &a);
    if (!msgok()) return false;
    // An angle, a second angle and a length: the second angle is checked as
    // an angle, only the length is kept.
    const zkeyslot& slot = keyslot(KEY_AT);
    // The limit is two full turns either way: 720 degrees pass, 721 do not.
    if (slot.valuecount >= 2 && std::fabs(cmdvalue(slot.firstvalue + 1) * 0.017453292519943295) > 4 * 3.14159265358979) {
      setmsg("UIDVAL");
      return false;
    }
    if (slot.valuecount >= 3) getvaluelength(slot.firstvalue + 2, &p->atlength, unit);
    if (!msgok()) return false;
  }
  // Keywords with a null target are still read, so a bad length in them stops the command although
  // the value is not used.
  const struct {
    int key;
    float* out;
  } lengths[] = {{KEY_OFFSET, &p->corneroffset}, {KEY_RADIUSS, &p->smallradius}, {KEY_SLANT, &p->slant},
                 {KEY_GAP, nullptr},            {KEY_EXPAND, nullptr},          {KEY_SWIDTH, nullptr},
                 {KEY_WIDTH, nullptr},          {KEY_WIDTHS, nullptr},          {KEY_SIZE, nullptr}};
  for (const auto& l : lengths) {
    if (!haskey(l.key)) continue;
    float v = 0;
    getkeylength(l.key, unit, &v);
    if (!msgok()) return false;
    if (l.out != nullptr) *l.out = v;
  }
  if (haskey(KEY_EXTEND)) {
    const zkeyslot& slot = keyslot(KEY_EXTEND);
    int16_t n = 0;
    if (slot.valuecount >= 1) getkeycount(slot.firstvalue, &n);
    if (!msgok()) return false;
    readlengths(KEY_EXTEND, 1, 3, unit, nullptr);
    if (!msgok()) return false;
  }
  if (haskey(KEY_FINISH)) {
    float a = 0;
    getkeyangle(KEY_FINISH, unit, &a);
    if (!msgok()) return false;
  }
  // A missing variable's lookup writes its name over the command echo.
  const std::string echo(gwork->cmdtext, static_cast<size_t>(std::max<int16_t>(gwork->cmdtextlen, 0)));
  p->thinlength = gridvar(doc, "STRIP.GRID.THINL", p->thinlength, unit);
  p->thinwidth = gridvar(doc, "STRIP.GRID.THINW", p->thinwidth, unit);
  p->bend = gridvar(doc, "STRIP.GRID.BEND", p->bend, 0.01745329f);
  for (int k = 0; k < 4; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "STRIP.GRID.USE%d", k + 1);
    // Cut to a whole number before the test, so 0.5 counts as off and 1 as on.
    p->use[k] = static_cast<int>(gridvar(doc, name, 0, 1)) != 0 ? 1 : 0;
  }
  p->standard[0] = gridvar(doc, "STRIP.GRID.SLEN1", p->standard[0], unit);
  p->standard[1] = gridvar(doc, "STRIP.GRID.SLEN2", p->standard[1], unit);
  p->standard[2] = gridvar(doc, "STRIP.GRID.SLEN3", p->standard[2], unit);
  // The fourth length has a variable of its own; designs that only have
  // the third keep reading it there.
  p->standard[3] = varexists(doc, "STRIP.GRID.SLEN4") ? gridvar(doc, "STRIP.GRID.SLEN4", p->standard[3], unit)
                                                       : gridvar(doc, "STRIP.GRID.SLEN3", p->standard[3], unit);
  p->hooklength = gridvar(doc, "STRIP.GRID.HKLEN", p->hooklength, unit);
  p->hookradius = gridvar(doc, "STRIP.GRID.HKRAD", p->hookradius, unit);
  // The echo goes back after the last variable lookup; a lookup added below this line could spoil
  // it again. Keyword errors have returned by now, so the clearing that follows drops only what
  // the lookups left.
  std::memcpy(gwork->cmdtext, echo.data(), echo.size());
  gwork->cmdtextlen = static_cast<int16_t>(echo.size());
  clearmsg();
  return true;
}

void freechopparams(zchopparams* p) {
  idelitemlist_impl(&p->striplines);
  idelitemlist_impl(&p->diestops);
  freepathlist(&p->thin);
}

void removechoptools(zdoc_tag* doc) {
  if (doc == nullptr || doc->rootsection == nullptr) return;
  zitemtree* strip = findsection(doc, doc->rootsection, "STRIP");
  if (strip == nullptr) return;
  // The undo step is opened and the section saved before the first deletion, so that undo can
  // bring the old tools back.
  openundostep(doc);
  undosavesection(doc, strip);
  removechopin(strip);
  // A second pass over the direct entries drops sections that hold nothing, which removechopin
  // does not count as its own. GEOM sections stay even when empty.
  std::vector<zitemtree*> empty;
  foreachsectionentry(strip, [&](zitemtree* n) {
    if (n->kind == TREE_SECTION && n->header != nullptr && !namedbegins(n, "GEOM ") && treenodeempty(n))
      empty.push_back(n);
  });
  for (zitemtree* n : empty) deleteitembynum(strip, n->firstnum);
}

void buildchoptools(zdoc_tag* doc, zchopparams* params, const float box[4]) {
  removechoptools(doc);
  // A message that stood before the build is kept; later ones are cleared only when there was
  // none.
  const bool wasok = msgok();
  zpathlist* regions = getwasteregions(doc, 1, -1);
  findthinregions(doc, params);
  // The region services leave internal codes of their own searches.
  if (wasok) clearmsg();
  zitemgroup* paths = chopwasteregions(doc, *params, box, &regions);
  mergesmallpieces(*params, &regions, &paths);
  cutnecks(doc, *params, box, &regions, &paths);
  orderregions(&regions);
  zitemgroup* grid = buildstripgrid(doc, *params, box, regions);
  freepathlist(&regions);
  // All splitting is done before bridges and hooks are set, so these go on the final pieces and
  // are not cut apart afterwards.
  splitpathsatcrossings(paths, grid);
  splitpathsatcrossings(grid, grid);
  appenditemgroup(grid, &paths);
  splitatdiestops(*params, &paths);
  setchopbridges(doc, *params, paths);
  addchophooks(doc, *params, paths);
  freepathlist(&params->thin);
  if (wasok) clearmsg();
  dropemptyitemgroups(&paths);
  zitemtree* strip = findsection(doc, doc->rootsection, "STRIP");
  if (strip == nullptr) {
    // Stored in a strip section of its own rather than lost.
    clearmsg();
    // A new number lies 100 above the highest: 250 gives 350. The limit of 30000 keeps numbers
    // within the 16 bits they are stored in.
    const int top = highestnumber(doc->rootsection);
    if (top + 100 > 30000) {
      freeitemgroups(paths);
      setmsg("UILSPA");
      return;
    }
    // Without a strip section removechoptools returned before opening an undo step, so it is
    // opened here.
    openundostep(doc);
    strip = newsection("STRIP", top + 100, 0, doc->rootsection);
    undorecordnode(doc, strip);
  }
  const int number = highestnumber(strip) + 100;
  const int count = countitemgroups(paths);
  // The second test is on the number of the last path: 2991 paths end exactly at 30000 and one
  // more is refused. Empty groups were dropped before, so they do not count.
  if (number > 30000 || 100 + 10 * (count - 1) > 30000) {
    freeitemgroups(paths);
    setmsg("UILSPA");
    return;
  }
  zitemtree* chop = newnamedtreenode("CHOP");
  chop->firstnum = chop->lastnum = static_cast<int16_t>(number);
  int n = 0;
  for (zitemgroup* g = paths; g != nullptr; g = g->next) {
    zitemtree* tree = nullptr;
    zitem* items = g->items;
    // The group lets go of its items, which now belong to the tree; otherwise freeitemgroups would
    // free them as well.
    g->items = nullptr;
    treeadditems(doc, items, 0, &tree);
    if (tree == nullptr) continue;
    // Counted only once a tree exists, so names and numbers run without gaps: S1 is 100, S2 is
    // 110.
    ++n;
    char name[16];
    std::snprintf(name, sizeof name, "S%d", n);
    zitemtree* section = newnamedtreenode(name);
    section->firstnum = section->lastnum = static_cast<int16_t>(100 + 10 * (n - 1));
    section->header->classcode = 1000;
    ijointree_impl(tree, section);
    ijointree_impl(section, chop);
  }
  freeitemgroups(paths);
  ijointree_impl(chop, strip);
  // Looked up again after the join, so that undo records the section as it stands in the tree.
  chop = findsection(doc, strip, "CHOP");
  if (chop != nullptr) undorecordnode(doc, chop);
}

void chopcmd() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || (doc->loaded & 0xff) == 0) {
    setmsg("UWSCUR");
    return;
  }
  zchopparams params;
  // Nothing has been collected yet when this fails, so there is nothing to free.
  if (!readchopparams(doc, &params)) return;
  // The sheet box is the chop knives' sheet window.
  zsize_tag window{};
  float expand = 0.0f;
  chopsheetwindow(doc, &window, &expand);
  // The order is xmin, xmax, ymin, ymax, not corner by corner.
  const float box[4] = {window.xmin, window.xmax, window.ymin, window.ymax};
  const bool wasok = msgok();
  // The lists are collected after the parameters are read, since setting the defaults would wipe
  // them.
  params.striplines = sectionrulelist(doc, ":STRIP", 93);
  params.diestops = sectionrulelist(doc, ":DIE", 174);
  if (wasok) clearmsg();
  buildchoptools(doc, &params, box);
  freechopparams(&params);
}
