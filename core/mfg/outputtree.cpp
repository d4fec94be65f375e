// The die and strip output tree: the chosen layers of the current document
// walked section by section, the cutting and stripping rules gathered into
// tool paths and written as the groups of "STRIP", texts and other items as
// the paths of "T". The tree is detached; the caller places it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/laserpaths.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/tempoutput.h"
#include "core/mfg/textoutput.h"
#include "core/mfg/toolpaths.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemextent.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/model/selfilter.h"
#include "core/style/doccolours.h"
#include "core/style/graphicsconvert.h"
#include "core/style/plotconvert.h"
#include "core/style/rulekinds.h"
#include "core/style/ruletypes.h"
#include "core/style/typetables.h"
#include "korvid/context.h"

using namespace laserpath;

namespace {

// Side value of the last die and strip run, read by graphics runs.
int gLastSide = 0;

// These classes stay in the output even when empty. The range runs to 2000 here, while groupclass
// stops at 1999 and also takes class 1000 when it has a stroke.
bool keptgroupclass(int c) {
  return c == 903 || (c >= 907 && c <= 909) || c == 991 || c == 992 || (c >= 1001 && c <= 2000);
}

// Sub-sections left with nothing in them go, except groups, which keep
// their place in the output's numbering.
void pruneemptysections(zitemtree* section) {
  // The children are collected before any is removed, because unlinking a node while the walk is
  // running would change the tree under it.
  std::vector<zitemtree*> subs;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind != TREE_LEAF && n->kind != TREE_INCLUDE && n->header != nullptr) subs.push_back(n);
  });
  for (zitemtree* n : subs) {
    // A kept group is passed over whole, so empty sections inside it stay as well.
    if (keptgroupclass(n->header->classcode)) continue;
    // An xmin of 1e10 or more is read as an extent that no item has widened, so a section holding
    // only empty sections goes in one step. Sections with a real extent are searched further down.
    if (n->extent.xmin >= 1e10f) {
      unlinktreenode(n);
      ideletetree_impl(&n);
    } else {
      pruneemptysections(n);
    }
  }
}

bool groupclass(const zsectionitem* s) {
  // Class 1000 counts as a group only with a positive stroke code; 1001 to 1999 count whatever
  // their stroke.
  const int c = s->typecode;
  return c == 991 || c == 992 || (c == 1000 && s->u.sub.strokecode > 0) || (c >= 1001 && c <= 1999);
}

std::string secname(const zsectionitem* s) {
  // The name is a fixed-width field that need not end in a zero, so it is taken at full size and
  // its trailing blanks and zeros are cut. A field of "GUILL" and padding gives "GUILL", which can
  // be compared directly.
  std::string t(s->name, sizeof s->name);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
  return t;
}

bool stationname(const std::string& name, int* s, int* a) {
  int c = 0;
  char tail = 0;
  // The extra %c catches trailing characters: "S2A1C4" converts three values and passes, "S2A1C4X"
  // converts four and is refused. The outputs may be written even when the answer is false, so
  // callers should pass scratch variables.
  if (std::sscanf(name.c_str(), "S%dA%dC%d%c", s, a, &c, &tail) != 3) return false;
  return *s >= 2 && *s <= 9 && *a >= 1 && *a <= 9;
}

// The pen byte of a rule (not its pointage, which is the width flag the
// tool paths cut their runs by).
int penof(const zitem* i) {
  // Lines and curves keep this byte in different fields. Any other type reads as 0, and setpen
  // leaves such items unchanged.
  if (i->type == ITEM_LINE) return asline(i)->bridgeset;
  if (i->type == ITEM_BEZIER) return asbezier(i)->flag;
  return 0;
}

void setpen(zitem* i, int pen) {
  if (i->type == ITEM_LINE) asline(i)->bridgeset = static_cast<uint8_t>(pen & 0xff);
  else if (i->type == ITEM_BEZIER) asbezier(i)->flag = static_cast<uint8_t>(pen & 0xff);
}

zitemtree* addchild(zitemtree* parent, const char* name, int number) {
  // The new node hangs under the parent at once, so whoever wants to drop it must unlink it before
  // deleting it, as writestrip does.
  zitemtree* n = newnamedtreenode(name);
  addsectionnode(n, name, number, parent);
  return n;
}

// The tool paths as the groups of "STRIP" under the root; none when no
// group came of them.
void writestrip(zdoc_tag*, zitemtree* root, zpathnode** paths, int groupcode) {
  // The section has to exist before the groups can be written below it, so it is made first and
  // taken away again if it stayed empty.
  zitemtree* strip = addchild(root, "STRIP", 300);
  writeoutputgroups(paths, strip, groupcode);
  if (treenodeempty(strip)) {
    unlinktreenode(strip);
    ideletetree_impl(&strip);
  }
}

// The items restyled by the graphics records in a section of their own
// (so that extents and fonts are those of the output document) and taken
// out again in number order. Section references stay out of it: a tree
// would consume them.
void restyleitems(zdoc_tag* doc, zitem** items, const void* first, const void* second) {
  // This section is never hung into the document; it only gives the items an environment with
  // number 200 while they are converted.
  zitemtree* t = newnamedtreenode("T");
  t->firstnum = t->lastnum = 200;
  zitem* kept = nullptr;
  zitem* keptail = nullptr;
  bool any = false;
  for (zitem* i = *items; i != nullptr;) {
    zitem* next = i->next;
    i->next = nullptr;
    // Types below ITEM_LINE and section references are set aside in the kept list and rejoin the
    // result at the end, unstyled.
    if (i->type >= ITEM_LINE && i->type != ITEM_SECTION) {
      additemnode(doc, i, t, nullptr);
      any = true;
    } else {
      appenditemtail(i, &kept, &keptail);
    }
    i = next;
  }
  *items = nullptr;
  if (any) {
    zenviron env{};
    initenviron(doc, t, &env);
    convertoutputgraphics(&env, first, second);
    clearmsg();
    // The pair holds the head and tail of one list. Flattening the left subtree before the right
    // gives the items back in number order, and the tail is then closed.
    zitem* ht[2] = {nullptr, nullptr};
    if (t->left != nullptr) flattentree(t->left, ht);
    if (t->right != nullptr) flattentree(t->right, ht);
    if (ht[1] != nullptr) ht[1]->next = nullptr;
    releasetree(&t->left);
    releasetree(&t->right);
    *items = ht[0];
  }
  ideletetree_impl(&t);
  // The kept items go behind the restyled ones, so the relative order of the two sorts is not
  // preserved.
  zitem* tail = *items;
  while (tail != nullptr && tail->next != nullptr) tail = tail->next;
  if (tail != nullptr) tail->next = kept;
  else *items = kept;
}

// State of the walk in makeoutputtree. Apart from depth itself, each depth field holds the level
// at which that kind of section was entered, with 0 for outside; nested sections of the same kind
// do not overwrite it. stripkind is 1 inside FSTRIP and 2 inside MSTRIP, and rulepath stays set
// once a RULEPATH section has been seen.
struct zwalk {
  int depth = 0;
  int groupdepth = 0;
  int depth903 = 0;
  int textdepth = 0;
  int stationdepth = 0;
  int guilldepth = 0;
  int skipdepth = 0;  // inside an UPPER or LOWER section that is left out
  int station_s = 0, station_a = 0;
  int stripkind = 0;
  bool rulepath = false;
};

}  // namespace

// Searches the selection and hands every line and curve too small to cut to the report as one list
// under error 41. Items that are not small are deleted as they come. The search runs with doc as
// the current document, and the previous one is put back before the report is written.
void reporttinyitems(zdoc_tag* doc, const zenviron* env, const zseldata* filter, zlaserprocesserrors* report) {
  if (env == nullptr || env->node == nullptr || report == nullptr) return;
  zdoc_tag* cur = getcurdoc();
  setcurdoc(doc);
  zsearch* state = nullptr;
  startsearch(env, filter, nullptr, 1, &identitytrans, nullptr, 0, &state);
  clearmsg();
  zitem* tiny = nullptr;
  zitem* tail = nullptr;
  zitem* item = nullptr;
  while (state != nullptr) {
    nextsearchitem(&state, &item);
    if (item == nullptr) break;
    item->next = nullptr;
    bool small = false;
    if (item->type == ITEM_LINE) {
      // Written as a negated comparison so that a length that is not a number also counts as tiny.
      // A length of 0.004 is reported, 0.005 is not.
      small = !(asline(item)->geom.length >= 0.005f);
    } else if (item->type == ITEM_BEZIER) {
      // The extent starts inside out, so the first point of the curve sets all four sides.
      zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
      itemlistextent(item, &e);
      // Both sides must be short: a curve 0.004 wide and 0.2 high is not tiny.
      small = e.xmax - e.xmin < 0.005f && e.ymax - e.ymin < 0.005f;
    }
    if (small) appenditemtail(item, &tiny, &tail);
    else ideleteitem_impl(&item);
  }
  // The search may already have cleared its own state on reaching the end; only a search left open
  // is closed here.
  if (state != nullptr) endsearch(&state);
  clearmsg();
  setcurdoc(cur);
  if (tiny != nullptr) addlaserprocesserror(41, tiny, report);
}

// Grows the extent by the stored extents of the sections directly below the searched one. Loose
// items in the searched section do not count, and an empty selection leaves the extent as it was.
void widenreportextent(const zenviron* env, const zseldata* filter, zsize_tag* extent) {
  if (env == nullptr || env->node == nullptr || extent == nullptr) return;
  zsearch* state = nullptr;
  startsearch(env, filter, nullptr, 1, &identitytrans, nullptr, 0, &state);
  clearmsg();
  zitem* item = nullptr;
  bool first = true;
  while (state != nullptr) {
    nextsearchitem(&state, &item);
    if (item == nullptr) break;
    // The search opens with the searched section itself: its layers follow.
    if (item->type == ITEM_SECTION && !first) {
      const zsize_tag& e = assection(item)->extent;
      // An empty section has its extent inside out, with xmin above xmax, and would spoil the
      // result if it were merged.
      if (e.xmin <= e.xmax) {
        extent->xmin = std::fmin(extent->xmin, e.xmin);
        extent->xmax = std::fmax(extent->xmax, e.xmax);
        extent->ymin = std::fmin(extent->ymin, e.ymin);
        extent->ymax = std::fmax(extent->ymax, e.ymax);
      }
      // The section's extent already covers its contents, so the search need not go into it.
      if (state != nullptr) skipsearchnode(state);
    }
    if (item->type == ITEM_SECTION) first = false;
    ideleteitem_impl(&item);
  }
  if (state != nullptr) endsearch(&state);
  clearmsg();
}

// Unlinks the dimensions from the list and returns them as a list of their own, both in their old
// order. p points at the link to the current item, so removing the head needs no special case.
zitem* takedimensions(zitem** list) {
  zitem* dims = nullptr;
  zitem* dimstail = nullptr;
  for (zitem** p = list; *p != nullptr;) {
    zitem* i = *p;
    if (i->type >= ITEM_DIM1 && i->type <= ITEM_DIM4) {
      *p = i->next;
      i->next = nullptr;
      appenditemtail(i, &dims, &dimstail);
    } else {
      p = &i->next;
    }
  }
  return dims;
}

int lastoutputside() { return gLastSide; }

int outputtextclass(zdoc_tag* doc) {
  // The texts print in pure black, whatever colour their layer has.
  const int code = doc != nullptr ? igetcmykcolor_impl(doc, 0, 0, 0, 100) : 0;
  clearmsg();
  // Only the last three digits of the colour code are kept and moved into the range from 1000: a
  // code of 1007 gives class 1007, a code of 7 gives the same, and no code at all gives 1000.
  return (code > 0 ? code % 1000 : 0) + 1000;
}

// Works in stages: set up the selection, walk it, then turn what was gathered into paths. Mode 2
// gathers rules and other items in lists for "STRIP" and "T"; mode 0 copies every item into
// mirrored sections; the remaining modes keep groups, images and texts. The result is null only
// without a current document or root section. A caller that passes pathsout receives the paths
// instead of having them written into the tree.
zitemtree* makeoutputtree(const zoutputtreerequest& req, zpathnode** pathsout, int* lowestgroup) {
  if (lowestgroup != nullptr) *lowestgroup = 0;
  if (pathsout != nullptr) *pathsout = nullptr;
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zoutputsettings defaults{};
  defaults.pathmode = 3;
  const zoutputsettings* st = req.settings != nullptr ? req.settings : &defaults;
  // Without tooling, counter or sample the run is plain. That turns off the ordered group code and
  // is passed on to the selection and the rule conversion.
  const bool plain = req.tooling == nullptr && req.counter == nullptr && req.sample == nullptr;
  int groupcode = (st->orderref != nullptr && !plain) ? 0 : -1;
  // The chain conversion keeps the paths apart for the path orderer when
  // the settings ask for an order; a stripping board's size-only rules
  // close its loops.
  const int orderflag = st->orderref != nullptr ? 1 : 0;
  zoutputrequestlayers layers;
  layers.count = req.count;
  layers.names = req.names;
  layers.stripboard = st->stripboard;
  layers.guillotine = st->guillotine;
  layers.plain = plain;
  layers.counter = req.counter != nullptr;
  layers.cutstripping = req.sample != nullptr ? &req.sample->CutStrippingRules : nullptr;
  layers.mode = req.mode;
  layers.window = req.window;
  layers.overlay = req.overlay;
  layers.errors = req.errors;
  layers.rubberfill = st->rubberfill != 0;
  layers.rubberoutline = st->rubberoutline != 0;
  zenviron env{};
  zseldata filter{};
  zrubberchoice rubber;
  // Fills the start environment and the filter that all searches below share. The filter is
  // released only after the annotation step, its last user.
  setupoutputselection(layers, &env, &filter, &rubber);
  // Side value of the report template (no template: 0). The template's
  // scaled view also gives the scale at which the selection shows in it.
  int side = 0;
  float viewscale = 0.0f;
  bool mirror = req.mirror;
  if (req.mode == 3) {
    // Mode 3 has no side of its own and takes the one stored by the last mode 2 run, so the die
    // and strip run must come first.
    side = gLastSide;
  } else if (req.infotext != nullptr && req.infotext[0] != '\0') {
    side = ireportusescview_impl(req.infotext, &env, &filter, &viewscale);
    clearmsg();
    // Side 2 turns the requested mirroring round: an already mirrored request comes out
    // unmirrored.
    if (side == 2) mirror = !mirror;
  }
  // Graphics runs follow the side of the die and strip run before them.
  if (req.mode == 2) gLastSide = side;
  // Decides whether included designs are set aside as one-ups instead of being walked item by
  // item.
  const bool oneupson = side == 1 || side == 2 || st->subdocs != 0 || req.sample != nullptr;
  const int toolgroups = req.sample != nullptr ? 1 : st->toolgroups;
  int pathmode = st->pathmode;
  if (req.kind == 6 || req.kind == 11) pathmode = 3;
  // The caller's block must begin with a 32-bit integer; it receives the path mode chosen here,
  // after kinds 6 and 11 have forced it to 3.
  if (req.specials != nullptr) static_cast<int32_t*>(req.specials)[0] = pathmode;
  // Special rules drawn under a plot style: their labels are sized for the
  // report's scaled view, so that they print at the plot size there.
  float plotlength = coresettings != nullptr ? coresettings->rulelabelsize : 0.0f;
  // A label size of 10 at a view scale of 0.5 becomes 20, which shows as 10 in the report. A scale
  // of 0 means there is no view and leaves the size alone.
  if (viewscale > 0.0f) plotlength /= viewscale;
  if (req.tooling != nullptr && req.errors != nullptr) widenreportextent(&env, &filter, laserreportextent(req.errors));
  if (req.tooling != nullptr) {
    // A sample run has its tool groups forced to 1 above and therefore skips the dropout check.
    if ((req.mode == 0 || req.mode == 2) && toolgroups > 1)
      checkdropouts(doc, getcurview(), &filter, 1, true, req.errors);
    clearmsg();
  }
  if (st->tinycheck != 0) {
    reporttinyitems(doc, &env, &filter, req.errors);
    clearmsg();
  }
  // The start is replaced only now, so the extent, dropout and tiny-item checks above cover the
  // whole selection while the walk below begins at the requested section.
  if (req.start != nullptr && req.start->node != nullptr) env = *req.start;

  zitemtree* root = newnamedtreenode("");
  zitemtree* current = root;
  std::vector<zitemtree*> outstack;
  int linenumber = 0;
  zwalk w;
  zitem* rules = nullptr;
  zitem* rulestail = nullptr;
  zitem* others = nullptr;
  zitem* otherstail = nullptr;
  zitem* toolrules = nullptr;
  zitem* toolrulestail = nullptr;
  zpathnode* toolpaths = nullptr;
  zitem* oneups = nullptr;
  zitem* oneupstail = nullptr;
  std::vector<zdoc_tag*> subdocs;
  // Counts the section ends still to come from skipped one-ups. Their starts were not counted in
  // w.depth, so their ends must not lower it.
  int skipends = 0;
  zsubdocrequest subreq;
  subreq.settings = st;
  subreq.kind = req.kind;
  subreq.tooling = req.tooling;
  subreq.sample = req.sample;
  subreq.counter = req.counter != nullptr;
  subreq.diepass = req.diepass;
  subreq.graphics = req.graphics2;
  subreq.specials = req.specials;
  subreq.errors = req.errors;
  // Closes the current run of tool rules into one tool path and starts afresh. It does nothing
  // without a run, so it can be called at every section end.
  auto flushtools = [&] {
    if (toolrules == nullptr) return;
    appendpathlist(&toolpaths, newtoolpath(req.tooling, toolrules));
    toolrules = toolrulestail = nullptr;
  };
  const ztransform_tag& searchtransform = req.searchtransform != nullptr ? *req.searchtransform : identitytrans;
  zsearch* state = nullptr;
  // Items of an included design take the design's rule types, colours and
  // fonts along into this document.
  auto carry = [&](zitem* item, zitem** head, zitem** tail) {
    zdoc_tag* src = state != nullptr ? state->environment.document : nullptr;
    if (src != nullptr && src != doc) {
      zitem* one = item;
      // The mirror flag is 1 when exactly one of the requested transform and the search's current
      // state is mirrored.
      mergepastedtypes(src, doc, transmirrors(&searchtransform) != searchmirrored(state) ? 1 : 0, &one);
      clearmsg();
      // The merge may consume the item, in which case nothing is appended and the tail stays where
      // it was. The rule branch below relies on this.
      if (one == nullptr) return;
      item = one;
    }
    appenditemtail(item, head, tail);
  };
  // The same for an item that goes into the tree at once; none when the
  // carrying consumed it.
  auto carried = [&](zitem* item) -> zitem* {
    zdoc_tag* src = state != nullptr ? state->environment.document : nullptr;
    if (src == nullptr || src == doc) return item;
    zitem* one = item;
    mergepastedtypes(src, doc, transmirrors(&searchtransform) != searchmirrored(state) ? 1 : 0, &one);
    clearmsg();
    return one;
  };
  startsearch(&env, &filter, nullptr, 1, &searchtransform, nullptr, req.window != nullptr ? 5 : 2, &state);
  clearmsg();
  zitem* item = nullptr;
  while (state != nullptr) {
    // From here the loop owns the item: each branch below must put it into a list or the tree, or
    // delete it.
    nextsearchitem(&state, &item);
    if (item == nullptr) break;
    item->next = nullptr;
    if (item->type == ITEM_SECTION && assection(item)->include != 0 && w.skipdepth == 0 &&
        (oneupson || req.labelmode > 0)) {
      zsectionitem* s = assection(item);
      if (req.labelmode > 0)
        addoneuplabel(doc, s, req.labelmode, req.labelsize, &others, &otherstail);
      if (oneupson) {
        // One sub-document is made for each pair of file name and type code: a design placed eight
        // times under one type code is built once and then found in the list.
        if (req.mode == 2 && side != 3 && findoutputsubdoc(subdocs, s->u.filename, s->typecode) == nullptr) {
          // A placement mirrored differently from the search transform needs the opposite
          // mirroring inside its sub-document.
          subreq.mirror = transmirrors(&s->placement) != transmirrors(&searchtransform) ? !mirror : mirror;
          subreq.byteflag = static_cast<uint8_t>(subreq.mirror ? 1 : 0);
          if (zdoc_tag* sub = makeoutputsubdoc(doc, s->u.filename, s->typecode, subreq)) subdocs.push_back(sub);
          clearmsg();
        }
        appenditemtail(item, &oneups, &oneupstail);
        item = nullptr;
        if (state != nullptr) skipsearchnode(state);
        ++skipends;
        continue;
      }
    }
    // These ends are taken before the depth bookkeeping, because the matching section starts never
    // reached it.
    if (item->type == ITEM_SECEND && skipends > 0) {
      --skipends;
      ideleteitem_impl(&item);
      continue;
    }
    if (item->type == ITEM_SECTION) {
      zsectionitem* s = assection(item);
      // Depth 1 is the searched section itself, so depth 2 means its direct children.
      ++w.depth;
      const std::string name = secname(s);
      // Set anew for each direct child, so any section other than FSTRIP or MSTRIP puts it back to
      // 0.
      if (w.skipdepth == 0 && w.depth == 2) w.stripkind = name == "FSTRIP" ? 1 : name == "MSTRIP" ? 2 : 0;
      if (w.skipdepth == 0) {
        if (groupclass(s)) {
          if (w.groupdepth == 0) w.groupdepth = w.depth;
        } else {
          if (s->typecode == 903 && w.depth903 == 0) w.depth903 = w.depth;
          // Text sections count only outside groups and only when they are not included designs.
          if (w.groupdepth == 0 && w.textdepth == 0 && s->include == 0 && (s->typecode == 8 || s->typecode == 12))
            w.textdepth = w.depth;
          if (name == "RULEPATH") w.rulepath = true;
          if (name == "GUILL" && w.guilldepth == 0) w.guilldepth = w.depth;
          // Setting 2 leaves out UPPER and setting 1 leaves out LOWER, and only below a GUILL
          // section; the same names elsewhere are ordinary sections.
          if (w.guilldepth != 0 && w.depth > w.guilldepth &&
              ((name == "UPPER" && st->guillotine == 2) || (name == "LOWER" && st->guillotine == 1)))
            w.skipdepth = w.depth;
          int ss = 0, aa = 0;
          if (w.stationdepth == 0 && stationname(name, &ss, &aa)) {
            w.stationdepth = w.depth;
            w.station_s = ss;
            w.station_a = aa;
          }
        }
      }
      // The contents are skipped but the section's end still arrives, and that end clears
      // skipdepth again.
      if (w.skipdepth == w.depth && state != nullptr) skipsearchnode(state);
      // The other modes mirror the section structure below the start.
      if (req.mode != 2 && w.depth > 1 && w.skipdepth == 0) {
        zitemtree* n = newnamedtreenode(name.c_str());
        addsectionnode(n, name.c_str(), s->itemnum, current);
        // A group's class is a type number of the document it was read from, so it is translated
        // into this document's numbers. Stroke code and width are copied as they are.
        if (groupclass(s)) {
          n->header->classcode = static_cast<int16_t>(
              carryruletype(state != nullptr ? state->environment.document : doc, doc, s->typecode));
          n->header->stroke = s->u.sub.strokecode;
          n->header->strokewidth = s->u.sub.strokewidth;
        }
        // The matching pop at the section end tests the same conditions. Both must change
        // together, or items would land in the wrong section.
        outstack.push_back(current);
        current = n;
        // Line numbers restart only at an outermost group; groups nested in it go on counting.
        if (groupclass(s) && w.groupdepth == w.depth) linenumber = 0;
      }
      ideleteitem_impl(&item);
      continue;
    }
    if (item->type == ITEM_SECEND) {
      // A run of tool rules ends with its section, even if the next section begins with the same
      // code.
      flushtools();
      ideleteitem_impl(&item);
      // This test must come before skipdepth is cleared below: a left-out section pushed nothing,
      // so nothing may be popped for it.
      if (req.mode != 2 && w.depth > 1 && w.skipdepth == 0 && !outstack.empty()) {
        zitemtree* closed = current;
        current = outstack.back();
        outstack.pop_back();
        // Sections that received nothing leave the output.
        if (treenodeempty(closed)) {
          unlinktreenode(closed);
          ideletetree_impl(&closed);
        }
      }
      --w.depth;
      // A field is cleared once the walk has risen above the level it records. For a group entered
      // at depth 3, the end of an inner section brings the depth to 3 and keeps it, while the
      // group's own end brings it to 2 and clears it.
      auto clear = [&](int& d) {
        if (d > w.depth) d = 0;
      };
      clear(w.groupdepth);
      clear(w.depth903);
      clear(w.textdepth);
      clear(w.stationdepth);
      clear(w.guilldepth);
      clear(w.skipdepth);
      continue;
    }
    if (w.skipdepth != 0) {
      ideleteitem_impl(&item);
      continue;
    }
    if (req.mode == 0) {
      additemnode(doc, item, current, nullptr);
      continue;
    }
    if (req.mode != 2) {
      const bool ingroup = w.groupdepth != 0;
      const int t = item->type;
      // Outside groups images pass straight through, and other non-rule items in text sections
      // each get a section of their own. Everything else is dropped.
      if (!ingroup) {
        if (t == ITEM_IMAGE) {
          additemnode(doc, item, current, nullptr);
        } else if (w.textdepth != 0 && t != ITEM_LINE && t != ITEM_BEZIER) {
          char name[16];
          const int number = t >= ITEM_LINE ? ashdr(item)->itemnum : 0;
          std::snprintf(name, sizeof name, "TEXT%d", number);
          zitemtree* n = newnamedtreenode(name);
          addsectionnode(n, name, number, current);
          n->header->classcode = static_cast<int16_t>(outputtextclass(doc));
          // The item's old number now lives in the section's name and number, so inside that
          // section it takes the fixed number 100.
          if (t >= ITEM_LINE) ashdr(item)->itemnum = 100;
          additemnode(doc, item, n, nullptr);
        } else {
          ideleteitem_impl(&item);
        }
        continue;
      }
      if (t >= ITEM_DIM1 && t <= ITEM_DIM4 && t != ITEM_DIM2 && req.graphics2 != nullptr) {
        applyoutputdimstyle(doc, req.graphics2, asdim(item));
        clearmsg();
      }
      if (t == ITEM_TEXT || (t >= ITEM_DIM1 && t <= ITEM_DIM4)) {
        // Texts and dimensions depend on the fonts and types of their source document, so they are
        // carried over before they are converted or stored.
        item = carried(item);
        if (item == nullptr) continue;
      }
      if (t >= ITEM_DIM1 && t <= ITEM_DIM4 && (req.kind <= 3 || req.kind == 6 || req.kind == 9 || req.kind == 11)) {
        const int number = ashdr(item)->itemnum;
        // For these kinds a dimension is replaced by the items that draw it, in a section "DIM"
        // with the old item number. That section takes the class of the group around it.
        zitem* lines = textoutputitems(doc, 3, false, item, current->header != nullptr ? current->header->classcode : 0);
        clearmsg();
        ideleteitem_impl(&item);
        char name[16];
        std::snprintf(name, sizeof name, "DIM%d", number);
        zitemtree* n = newnamedtreenode(name);
        addsectionnode(n, name, number, current);
        if (current->header != nullptr) n->header->classcode = current->header->classcode;
        int k = 0;
        for (zitem* i = lines; i != nullptr;) {
          zitem* next = i->next;
          i->next = nullptr;
          // Numbers go up in tens, so item 2999 gets 29990; items beyond that are deleted.
          if (i->type >= ITEM_LINE && ++k <= 2999) {
            ashdr(i)->itemnum = static_cast<uint16_t>(10 * k);
            additemnode(doc, i, n, nullptr);
          } else {
            ideleteitem_impl(&i);
          }
          i = next;
        }
        continue;
      }
      // Lines and curves are numbered from 1 within the group. Once 29999 is reached, further ones
      // keep their own number.
      if ((t == ITEM_LINE || t == ITEM_BEZIER) && linenumber < 29999) ashdr(item)->itemnum = static_cast<uint16_t>(++linenumber);
      additemnode(doc, item, current, nullptr);
      continue;
    }
    if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) {
      const int code = codeof(item);
      bool keep;
      // The first matching test decides. Codes from 273 on are dropped, 170 and 174 survive only
      // in die pass 1, and with tooling 215 needs a stripping board that matches the strip section
      // around it. Without tooling the rest stays, except code 99 inside a 903 section.
      if (code >= 273) keep = false;
      else if (code == 170 || code == 174) keep = req.diepass == 1;
      else if (code == 215) keep = req.tooling == nullptr || (st->stripboard >= 1 && st->stripboard == w.stripkind);
      else if (req.tooling == nullptr) keep = !(code == 99 && w.depth903 != 0);
      else keep = getrulekind(code) != 0 || isexcludedcode(code) || (code == 99 && req.counter != nullptr);
      // With tooling these codes bypass the keep test. Neighbours with equal code and pen share
      // one tool path, so codes 140, 140, 141 give two paths.
      if (req.tooling != nullptr && code >= 140 && code <= 169) {
        if (toolrules != nullptr && (codeof(toolrules) != code || penof(toolrulestail) != penof(item))) flushtools();
        appenditemtail(item, &toolrules, &toolrulestail);
        continue;
      }
      if (!keep) {
        ideleteitem_impl(&item);
        continue;
      }
      // The pen tells the stations apart: S2A1 gives 219, while S9A9 gives 282, which wraps to 26.
      if (w.stationdepth != 0 && (req.kind == 4 || req.kind == 5))
        setpen(item, (7 * (w.station_a - 1) + w.station_s + 217) % 256);
      // Remembered so that the drawing below happens only if carry really appended this rule.
      const zitem* before = rulestail;
      carry(item, &rules, &rulestail);
      // Under a plot style a special rule is also drawn as a plot draws it;
      // the drawing goes with the other items.
      if (req.settings != nullptr && st->plotstyle != nullptr && rulestail != nullptr && rulestail != before) {
        zitem* drawn = expandspecialruleforplot(doc, nullptr, plotlength, rulestail);
        clearmsg();
        while (drawn != nullptr) {
          zitem* next = drawn->next;
          drawn->next = nullptr;
          appenditemtail(drawn, &others, &otherstail);
          drawn = next;
        }
      }
      continue;
    }
    // Rules were dealt with above, so in a text section everything that reaches this point is
    // dropped. Connection lines and masks are dropped wherever they stand.
    if (w.textdepth != 0 || item->type == ITEM_CONLINE || item->type == ITEM_MASK) {
      ideleteitem_impl(&item);
      continue;
    }
    if (item->type == ITEM_TEXT && ashdr(item)->typecode == 99 && req.tooling == nullptr) {
      ideleteitem_impl(&item);
      continue;
    }
    // The item's layer names the class its paths go out with.
    if (req.tooling != nullptr && item->type >= ITEM_LINE && state != nullptr)
      ashdr(item)->itemnum = static_cast<uint16_t>(30000 + outputclass(&state->environment));
    carry(item, &others, &otherstail);
  }
  if (state != nullptr) endsearch(&state);
  // The walk can stop before a section end has closed the last run of tool rules.
  flushtools();
  clearmsg();
  if (req.mode == 3) pruneemptysections(root);

  // Bar identification and crease-end annotation (over the search's filter).
  if (req.settings != nullptr) {
    if (st->baridentification != 0) {
      zitemtree* frame = findsection(doc, doc->rootsection, "BLKFRAME");
      clearmsg();
      zseldata sel{};
      zenviron selenv{};
      // The selection is set up a second time with no error report, so that problems already noted
      // are not reported twice. Bars are identified only if the BLKFRAME section exists and its
      // number is among the selected items.
      zoutputrequestlayers again = layers;
      again.errors = nullptr;
      setupoutputselection(again, &selenv, &sel, nullptr);
      if (frame != nullptr && selkindhasvalue(&sel, SELK_ITEMS, frame->firstnum))
        outputbarid(req.tooling, &searchtransform, root, st);
      idelseldata_impl(&sel);
      clearmsg();
    }
    if ((st->optionword & 0x800) != 0) {
      zitem* marks = outputcounterannotation(&env, st, req.tooling, doc, &filter);
      clearmsg();
      if (marks != nullptr) {
        for (zitem* i = marks; i != nullptr; i = i->next) itranspitem_impl(&searchtransform, i);
        // The section goes behind everything already in the root, with its number held at 29990 at
        // most.
        zitemtree* cc = addchild(root, "CCANN", std::min(lastitemnum(root) + 1, 29990));
        addnumbereditems(doc, cc, marks);
      }
    }
  }
  idelseldata_impl(&filter);
  if (req.settings != nullptr && (st->rubberfill != 0 || st->rubberoutline != 0)) {
    outputrubberfills(req.tooling, &searchtransform, mirror, rubber.bits, rubber.outline, rubber.layoutoutline, false,
                      root, st);
  }
  // A RULEPATH section turns -1 into -2 and the ordered code 0 into 3. Without one, kinds 4 and 5
  // turn -1 into -3 and leave 0 unchanged.
  if (w.rulepath) groupcode = groupcode == -1 ? -2 : 3;
  else if ((req.kind == 4 || req.kind == 5) && groupcode == -1) groupcode = -3;

  zpathnode* paths = nullptr;
  if (rules != nullptr) {
    if ((req.diepass == 0 || req.diepass == 1) && req.sample == nullptr) {
      // The end bridges have to be cut while the rules are still one plain list, before they are
      // converted to tool paths.
      if (st->endbridgesize > 0.005f) bridgeruleends(doc, rules, st->endbridgesize, st->minrulelength);
      paths = rulestotoolpaths(doc, req.tooling, toolgroups, st->neighbours, req.kind, plain ? 3 : 0, req.specials,
                               rules, static_cast<uint8_t>(mirror ? 1 : 0), orderflag, st->stripboard, req.errors);
    } else {
      paths = pathsbyruns(rules);
    }
    clearmsg();
  }
  // The paths of the separately gathered tool rules follow those of the ordinary rules.
  appendpathlist(&paths, toolpaths);

  // Styled output: the tool paths go out before the other items are
  // restyled, so that no style reaches them.
  const bool styled = graphicshasentries(req.graphics1) || req.graphics2 != nullptr;
  if (styled && pathsout == nullptr && paths != nullptr) writestrip(doc, root, &paths, groupcode);
  bool setaside = false;
  if (styled && others != nullptr) {
    if (side == 1 || side == 2) setaside = true;
    else restyleitems(doc, &others, req.graphics1, req.graphics2);
  }
  if (setaside) {
    // A report's own side decides the output: these items keep their form.
    zitemtree* t = addchild(root, "T", 200);
    // Each item is cut from the list before it is added, and the list is then emptied so that the
    // class and path steps below pass it by.
    for (zitem* i = others; i != nullptr;) {
      zitem* next = i->next;
      i->next = nullptr;
      additemnode(doc, i, t, nullptr);
      i = next;
    }
    others = nullptr;
  }

  // Texts and other items: the output items of their class in "T".
  zitem* dims = nullptr;
  int klass = 20;
  if (others != nullptr) {
    if (req.tooling != nullptr) {
      klass = 18;
      const int number = others->type >= ITEM_LINE ? ashdr(others)->itemnum : 0;
      // Undoes the marking made during the walk, where the item number was set to 30000 plus the
      // class: 30018 gives class 18. The first item decides for the whole list.
      if (number > 30000) klass = number - 30000;
    } else if (req.sample != nullptr) {
      const int word = req.sample->LineType[13];
      klass = outputkindrule(word);
      // A sample word above 7 removes these items from the output altogether.
      if (word > 7) idelitemlist_impl(&others);
    } else if (req.counter != nullptr) {
      klass = 107;
      pathmode = 2;
    }
  }
  if (others != nullptr) {
    // The dimensions are taken out before the texts are converted, because they are written by
    // their own routine at the end.
    if (req.tooling == nullptr && (req.kind == 6 || req.kind == 11) && pathmode != 2) dims = takedimensions(&others);
    textoutputlist(doc, pathmode, req.kind, klass, mirror, &others);
    clearmsg();
    if (st->stripboard == 1) {
      // The upper etch has no place on a male stripping board.
      for (zitem** p = &others; *p != nullptr;) {
        zitem* i = *p;
        if (i->type >= ITEM_LINE && ashdr(i)->typecode == 193) {
          *p = i->next;
          i->next = nullptr;
          ideleteitem_impl(&i);
        } else {
          p = &i->next;
        }
      }
    }
    if (others != nullptr) {
      int32_t toolcode = klass;
      zpathnode* tpaths = nullptr;
      // Decides whether all items share one conversion or get a path each. With tooling, path
      // modes 2 and above join them; without tooling only mode 2 does, so the default mode 3 gives
      // one path per item.
      const bool single = req.tooling != nullptr ? pathmode > 1 : pathmode == 2;
      if (single && (req.diepass == 0 || req.diepass == 1)) {
        tpaths = rulestotoolpaths(doc, req.tooling, toolgroups, st->neighbours, req.kind, plain ? 3 : 0, req.specials,
                                  others, static_cast<uint8_t>(mirror ? 1 : 0), orderflag, st->stripboard,
                                  req.errors);
        clearmsg();
      } else if (single) {
        const int32_t key = req.tooling != nullptr ? filtertoolforcode(doc, req.tooling, klass, &toolcode) : 0;
        tpaths = newpathnode(others);
        tpaths->groupkey = key;
        tpaths->orderflag = 1;
      } else {
        const int32_t key = req.tooling != nullptr ? filtertoolforcode(doc, req.tooling, klass, &toolcode) : 0;
        tpaths = pathperitem(others, key);
      }
      others = nullptr;
      if (pathsout != nullptr) {
        appendpathlist(&paths, tpaths);
      } else {
        zitem* flat = pathlistitems(&tpaths);
        zitemtree* t = addchild(root, "T", 200);
        int n = 0;
        for (zitem* i = flat; i != nullptr;) {
          zitem* next = i->next;
          i->next = nullptr;
          // Numbers run 10, 20 and so on up to 29990, so items after the 2999th are deleted.
          n += 10;
          if (n > 29990) {
            ideleteitem_impl(&i);
          } else {
            if (i->type >= ITEM_LINE) ashdr(i)->itemnum = static_cast<uint16_t>(n);
            additemnode(doc, i, t, nullptr);
          }
          i = next;
        }
      }
    }
  }
  zitemtree* l1 = nullptr;
  // Only a die and strip run places one-ups: the other modes leave them to
  // the sub-documents that run made.
  if (oneups != nullptr && req.mode == 2)
    l1 = makeoneuplayer(subdocs, &oneups, st, req.outputtransform, root, req.tooling);
  // Clears whatever the one-up layer did not take, which outside mode 2 is the whole list.
  idelitemlist_impl(&oneups);
  // This has to run before the paths are handed over or written, since it works on the path list
  // itself.
  if (l1 != nullptr) assignstripstooneups(l1, &paths, lowestgroup);
  if (dims != nullptr) {
    // The section "T" may already hold the other items, so it is looked up first and made only
    // when missing.
    zitemtree* t = findsubsection(root, "T");
    clearmsg();
    if (t == nullptr) t = addchild(root, "T", 200);
    outputdimensions(dims, req.kind, klass, mirror, t);
    clearmsg();
  }
  if (pathsout != nullptr) {
    *pathsout = paths;
  } else if (paths != nullptr) {
    writestrip(doc, root, &paths, groupcode);
  }
  // The sub-documents go in front of the document's embedded ones.
  uniquesubdocnames(subdocs);
  zdoc_tag* top = doc->docchaintop != nullptr ? doc->docchaintop : doc;
  // Going backwards while always inserting behind the top keeps the order: for A and B, B goes in
  // first and A before it, giving top, A, B and then the older documents.
  for (size_t k = subdocs.size(); k-- > 0;) {
    subdocs[k]->docchaintop = top;
    subdocs[k]->docchainnext = top->docchainnext;
    top->docchainnext = subdocs[k];
  }
  clearmsg();
  // Makes the starting document current again, whatever the steps above left as current.
  setcurdoc(doc);
  return root;
}
