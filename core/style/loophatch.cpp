// LOOPHATCH: hatches the closed outlines a command names, loose in the
// working section, as a new hatch section (ITEMREF) or by rebuilding the
// hatch sections named (UPDate).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/geom/chainpos.h"
#include "core/geom/geomtypes.h"
#include "core/geom/itemends.h"
#include "core/geom/loopwindows.h"
#include "core/geom/mate.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/hatchlines.h"
#include "core/mfg/crossings.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/loopform.h"
#include "core/mfg/loops.h"
#include "core/mfg/offsets.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/filehelpers.h"
#include "core/model/searchlist.h"
#include "core/func/textutil.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/itemtrees.h"
#include "core/model/plothints.h"
#include "core/model/rangesel.h"
#include "core/model/sectionpath.h"
#include "core/model/search.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "core/style/doccolours.h"
#include "core/style/handlers.h"
#include "core/style/hatching.h"
#include "korvid/channels.h"

namespace {

// One tolerance for loop forming, for cutting holes out of outlines and for deciding whether two
// offsets differ, so the three steps agree on what counts as the same place.
constexpr float kTol = 0.005f;
constexpr int16_t kHatchSectionClassCode = 903;

// The verb's pattern keyword stands under either of the two INClude entries.
int includekey() { return haskey(KEY_INCLUDE_2) ? KEY_INCLUDE_2 : KEY_INCLUDE; }

// What one LOOPHATCH statement asks for.
struct zhatchcmd {
  // Whether a spacing was given is carried by this flag and not by the value: drawhatch and
  // plainhatch pass it on as draw, and its inverse goes to puthatchtext.
  bool hasspacing = false;
  float spacing = 0.0f;
  float angle = 0.0f;
  float scale = 1.0f;
  bool cross = false;
  float crossangle = 0.0f;
  bool hideoutline = false;
  bool update = false;
  bool section = false;
  bool pattern = false;
  char patternfile[260] = {};
  bool stroke = false;           // CMYK given
  int strokecolour = kNoColour;
  bool fill = false;
  int fillcolour = kNoColour;
  char name[133] = {};
  bool keep = false;
  bool from = false;
  zcoord_tag point{};
  bool group = false;
  float gap = 0.254f;
  // Read with UPDate or KEEp.
  bool hastype = false;
  // Without UPDate or KEEp this and the fields below keep their defaults. typegiven is then false,
  // and takecodes is set for the hatching.
  int16_t rulecode = 0;
  int16_t pointage = 0;
  int16_t subtype = 0;
  bool hasstrokecode = false;
  int16_t strokecode = 1;
  bool hasswidth = false;
  float swidth = 1.0f;
  bool hasoffset = false;
  float offset = 0.0f;
  float offset2 = 0.0f;
};

// Leaves the target untouched when the keyword is missing, so the defaults of zhatchcmd survive
// and two keywords can be read into one field in turn.
void getint(int key, int16_t* out) {
  if (!haskey(key)) return;
  getkeyinteger(key, out);
}

// Reads the keywords whose failure stops the command. It returns at the first message and leaves
// the remaining fields at their defaults; cmdloophatch checks the message before it opens a
// section, so nothing has been drawn by then.
void readkeywords(zdoc_tag* doc, float unit, zhatchcmd* c) {
  if (haskey(KEY_WIDTH)) {
    c->hasspacing = true;
    getkeylength(KEY_WIDTH, unit, &c->spacing);
    if (!msgok()) return;
  }
  if (haskey(KEY_AT)) {
    getkeyangle(KEY_AT, unit, &c->angle);
    if (!msgok()) return;
  }
  if (haskey(KEY_SCALE)) {
    getkeylength(KEY_SCALE, 1.0f, &c->scale);
    if (!msgok()) return;
    // A zero, negative or tiny scale falls back to 1, so 0.004 becomes 1 while 0.005 stays.
    if (c->scale < 0.005f) c->scale = 1.0f;
  }
  c->cross = haskey(KEY_FINISH);
  c->hideoutline = haskey(KEY_OFF);
  c->update = haskey(KEY_UPDATE);
  c->section = haskey(KEY_ITEMREF);
  c->pattern = haskey(includekey());
  if (haskey(KEY_CMYK)) {
    c->stroke = true;
    // The arithmetic brings both forms of a colour number to one class code: 5 and 1005 both give
    // 1005, and 1000 stays 1000.
    c->strokecolour = addcurrentcolor(doc) % 1000 + 1000;
    if (!msgok()) return;
    flagcolourchange(doc);
  }
  if (haskey(KEY_FCMYK)) {
    c->fill = true;
    c->fillcolour = addfillcolor() % 1000 + 1000;
    if (!msgok()) return;
    flagcolourchange(doc);
  }
  if (c->pattern) {
    getkeypath(includekey(), c->patternfile);
    if (!msgok()) return;
    // A pattern that is not where it is named may stand in a library
    // folder under its bare name; the reader finds it there by itself, so
    // the named path is kept.
    if (c->patternfile[0] != '\0' && !testfileexists(c->patternfile)) {
      // stripdirectory works in place, so it gets a copy. The buffer is as large as patternfile,
      // and the path is therefore not cut short here.
      char bare[260];
      std::snprintf(bare, sizeof bare, "%s", c->patternfile);
      stripdirectory(bare);
      char found[kHelperPathSize];
      if (!findlibfile(bare, kSearchSkip, found)) {
        setmsg("UIFWSP");
        return;
      }
    }
  }
  // FINISH may stand without a value; the cross lines are then still drawn, at angle 0.
  if (c->cross && keyslot(KEY_FINISH).valuecount > 0) {
    getkeyangle(KEY_FINISH, unit, &c->crossangle);
    if (!msgok()) return;
  }
  if (haskey(KEY_DESC)) {
    int16_t n = 0;
    getkeyline(KEY_DESC, c->name, &n);
    if (!msgok()) return;
    // The hatch name holds 131 characters.
    if (n > 131) n = 131;
    // The text is ended by hand at the length reported. A negative count gives an empty name, and
    // the limit of 131 keeps the terminator inside the 133 bytes.
    c->name[n < 0 ? 0 : n] = '\0';
  }
  c->keep = haskey(KEY_KEEP);
  c->group = haskey(KEY_GROUP);
  if (haskey(KEY_FROM)) {
    c->from = true;
    getkeypoint(KEY_FROM, unit, &c->point);
    if (!msgok()) return;
  }
  if (haskey(KEY_GAP)) {
    getkeylength(KEY_GAP, unit, &c->gap);
    if (!msgok()) return;
  }
}

// Keywords read later: a failure stays in the work record while the
// command goes on.
void readlatekeywords(float unit, zhatchcmd* c) {
  if (!(c->update || c->keep)) return;
  if (haskey(KEY_TYPE) || haskey(KEY_TYPES)) {
    c->hastype = true;
    getint(KEY_TYPE, &c->rulecode);
    // TYPES is read second into the same field, so it wins when both keywords are given.
    getint(KEY_TYPES, &c->rulecode);
  }
  getint(KEY_POINTAGE, &c->pointage);
  getint(KEY_SUBTYPE, &c->subtype);
  if (haskey(KEY_STROKE)) {
    c->hasstrokecode = true;
    getint(KEY_STROKE, &c->strokecode);
  }
  if (haskey(KEY_SWIDTH)) {
    c->hasswidth = true;
    getkeylength(KEY_SWIDTH, unit, &c->swidth);
  }
}

void readoffsets(float unit, zhatchcmd* c) {
  if (haskey(KEY_OFFSET)) {
    c->hasoffset = true;
    getkeylength(KEY_OFFSET, unit, &c->offset);
    // OFFSET alone sets both distances, and OFFSET2 then replaces the second. OFFSET 3 gives 3 and
    // 3, OFFSET 3 with OFFSET2 5 gives 3 and 5, and OFFSET2 5 alone gives 0 and 5. hatchboundary
    // picks its offset method from the difference.
    c->offset2 = c->offset;
  }
  if (haskey(KEY_OFFSET2)) {
    c->hasoffset = true;
    getkeylength(KEY_OFFSET2, unit, &c->offset2);
  }
}

// A failure of a keyword read late is reported at the end while the
// command goes on: it is set aside and put back unless a later one came.
struct zlatecode {
  char code[6] = {' ', ' ', ' ', ' ', ' ', ' '};
  // Keeps the first late failure and clears the work record, so that the msgok tests further on
  // see only new failures. A blank first character marks the store as free.
  void take() {
    if (!msgok() && code[0] == ' ') std::memcpy(code, gwork->messagecode, 6);
    clearmsg();
  }
  // Runs on whichever return leaves the command. The kept code is put back only when no message is
  // pending, so a failure of the hatching itself takes precedence.
  ~zlatecode() {
    if (code[0] != ' ' && msgok()) std::memcpy(gwork->messagecode, code, 6);
  }
};

bool strokegiven(const zhatchcmd& c) { return c.hasstrokecode || c.hasswidth; }
bool typegiven(const zhatchcmd& c) { return c.hastype || strokegiven(c); }
// A stroke code or stroke width overrides TYPE: TYPE 5 with SWIDTH yields 14, TYPE 5 alone yields
// 5.
int16_t linetype(const zhatchcmd& c) { return strokegiven(c) ? 14 : c.rulecode; }

void settypes(const zhatchcmd& c, zitem* list) {
  setlistattrs(list, c.pointage, linetype(c), c.subtype);
  clearlistbridges(list);
}

// The stroke of graphic hatches in a section header. Without CMYK the class
// code says "no colour" rather than leaving an unset number.
void setstrokeheader(const zhatchcmd& c, zitemtree* node) {
  if (node == nullptr || node->header == nullptr) return;
  node->header->classcode = static_cast<int16_t>(c.strokecolour);
  node->header->stroke = c.strokecode;
  node->header->strokewidth = c.swidth;
}

void clearheader(zitemtree* node) {
  if (node == nullptr || node->header == nullptr) return;
  node->header->classcode = 0;
  node->header->stroke = 0;
  node->header->strokewidth = 0.0f;
}

zitem* copylist(const zitem* list) {
  zitem* tail = nullptr;
  return icopyitemlist_impl(list, &tail);
}

zitemtree* treeoflist(zdoc_tag* doc, zitem* list) {
  zitemtree* tree = nullptr;
  if (list != nullptr) treeadditems(doc, list, 0, &tree);
  return tree;
}

// The list is passed by value and handed to the builder, so the caller's own pointer must not be
// used afterwards. Callers pass a copy for that reason.
zitemtree* looptreeof(zitem* list) {
  zitemtree* tree = nullptr;
  buildlooptree(&list, &tree);
  return tree;
}

// The fill: copies of the boundary as plain rule 14 in "FILL" of a new
// "GFX" at item 40.
void addfill(zdoc_tag* doc, const zhatchcmd& c, zitemtree* hatch, const zitem* boundary) {
  // updatehatch empties GFX but leaves the node in place, so an existing one is reused here
  // instead of adding a second.
  zitemtree* gfx = findhatchpart(hatch, "GFX");
  if (gfx == nullptr) gfx = addhatchsubsection(hatch, "GFX", nullptr, 40);
  zitem* items = copylist(boundary);
  setlistattrs(items, 0, 14, 0);
  clearlistbridges(items);
  zitemtree* tree = treeoflist(doc, items);
  if (tree == nullptr) return;
  formloopclasses(c.gap, tree);
  zitemtree* fill = addhatchsubsection(gfx, "FILL", tree);
  if (fill->header != nullptr) {
    fill->header->classcode = static_cast<int16_t>(c.fillcolour);
    fill->header->stroke = 10;
  }
}

// Signed area below this share of the length: a sliver, not a loop.
void dropsliverloops(zholesec** list) {
  zholesec** link = list;
  while (*link != nullptr) {
    zholesec* r = *link;
    // The limit grows with the length of the chain. A 100 by 1 rectangle has area 100 and length
    // 202, which is above 2.02 and is kept; 100 by 0.01 has area 1 against a limit of about 2 and
    // is dropped. The absolute value makes the test independent of the loop's direction.
    if (std::fabs(calcchainarea(r->items)) < 0.01f * listlength(r->items)) {
      *link = r->next;
      r->next = nullptr;
      deleteloop(&r);
    } else {
      // The link advances only past a loop that stays. After a removal it already points at the
      // next one, which must be tested too.
      link = &r->next;
    }
  }
}

// Extents that merely touch do not overlap: 0 to 10 and 10 to 20 fail the test because 10 < 10 is
// false.
bool overlapsstrictly(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin < b.xmax && b.xmin < a.xmax && a.ymin < b.ymax && b.ymin < a.ymax;
}

// A hole that crosses the outline of a later outer loop is cut out of it and
// emptied; passes repeat until nothing changes.
void cutoverlappingholes(zholesec* list) {
  // Another pass is needed because a cut changes the outline of an outer loop, which may alter its
  // crossing with other holes. The passes end because each change empties one hole for good.
  for (bool changed = true; changed;) {
    changed = false;
    for (zholesec* p = list; p != nullptr; p = p->next) {
      if (p->cls != 2 || p->items == nullptr) continue;
      zsize_tag pe;
      loopextent(p, &pe);
      zholesec* q = nullptr;
      for (zholesec* r = p->next; r != nullptr; r = r->next) {
        if (r->cls != 1 || r->items == nullptr) continue;
        zsize_tag re;
        loopextent(r, &re);
        // The last later outer loop whose extent overlaps is kept, and the costlier crossing test
        // is then made against that one.
        if (overlapsstrictly(pe, re)) q = r;
      }
      if (q == nullptr) continue;
      if (p->tree == nullptr) rebuildlooptree(p);
      if (q->tree == nullptr) rebuildlooptree(q);
      bool cross = false;
      treescross(p->tree, q->tree, &cross);
      // Overlapping extents are not enough. A hole lying wholly inside the outline does not cross
      // it and must stay a hole.
      if (!cross) continue;
      subtractitemtree(kTol, p->tree, q->tree);
      // With its class and items cleared the hole is skipped by the test at the head of the loop
      // in later passes.
      p->tree = nullptr;
      p->items = nullptr;
      p->cls = 0;
      gettreeitems(q->tree, &q->items);
      changed = true;
    }
  }
}

// The boundary of a new hatch section: the loops of the items, cleaned and
// offset. Null with "UIKNON" when nothing is left.
zitem* hatchboundary(zdoc_tag* doc, const zhatchcmd& c, zitemtree** boundarytree) {
  zitem* items = nullptr;
  gettreeitems(*boundarytree, &items);
  // The items belong to the tree that is deleted on the next line, so the work goes on with
  // copies. The caller's tree pointer is used up here.
  zitem* copies = copylist(items);
  ideletetree_impl(boundarytree);
  const int mode = chainendsmeet(copies) ? 8 : 7;
  zitemtree* tree = looptreeof(copies);
  zitem* gapitems = nullptr;
  float gross = 0, net = 0;
  int32_t openparts = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, strokeflag = 0;
  formloops(mode, kTol, &tree, &gapitems, &gross, &net, &openparts, &loops, &count, &strokeflag);
  ideletetree_impl(&tree);
  idelitemlist_impl(&gapitems);
  // Loops nested in a hole are not hatched on their own.
  dropnestedloops(&loops);
  bool failed = false;
  for (zholesec* r = loops; r != nullptr && msgok(); r = r->next) {
    if (c.hasoffset) {
      zitem* result = nullptr;
      // Equal distances take the plain offset, differing ones a mate outline, which needs a
      // reference point. That is the FROM point when given, otherwise a point found inside this
      // loop.
      if (std::fabs(c.offset - c.offset2) > kTol) {
        zcoord_tag ref = c.point;
        if (!c.from) {
          if (r->tree == nullptr) rebuildlooptree(r);
          findinsidepointex(r->tree, false, &ref);
        }
        result = mateoutline(ref, doc, c.from, r->items, c.offset, c.offset2);
      } else {
        result = offsetchaincopy(-c.offset, 0, 1, r->items);
      }
      if (!msgok()) {
        idelitemlist_impl(&result);
        break;
      }
      // While a loop has a tree, the tree holds the items; freeing both would free the items
      // twice. So one or the other is released before the new chain is stored.
      if (r->tree != nullptr) {
        ideletetree_impl(&r->tree);
      } else {
        idelitemlist_impl(&r->items);
      }
      r->items = result;
      // A single loop that vanishes under the offset fails the whole boundary with UIKNON, but
      // only after the remaining loops have been worked through.
      if (result == nullptr) failed = true;
    }
    // Done after the offset, since the offset replaces the chain and types set earlier would be
    // lost with the old one.
    if (typegiven(c)) settypes(c, r->items);
  }
  if (!msgok()) {
    deletelooplist(&loops);
    return nullptr;
  }
  if (failed) {
    deletelooplist(&loops);
    setmsg("UIKNON");
    return nullptr;
  }
  // Slivers go first, so that they take no part in the cutting of holes.
  dropsliverloops(&loops);
  cutoverlappingholes(loops);
  zitem* list = loopstoitems(loops);
  if (list == nullptr) setmsg("UIKNON");
  return list;
}

// The hatch lines and cross lines of the boundary into the section node.
void drawhatch(const zhatchcmd& c, const zitem* boundary, zitemtree* il, bool takecodes, int rulecode, int pointage,
               int subtype) {
  // The hatching takes its trees by address and works on them, so the plain and the cross lines
  // get separate copies. The boundary itself stays whole for the fill that sectionhatch and
  // updatehatch add later.
  zitemtree* loops = looptreeof(copylist(boundary));
  zitemtree* crossloops = c.cross ? looptreeof(copylist(boundary)) : nullptr;
  zhatchargs a{};
  a.draw = c.hasspacing;
  a.cross = c.cross;
  a.scale = c.scale;
  a.spacing = c.spacing;
  a.angle = c.angle;
  a.crossangle = c.crossangle;
  a.gap = c.gap;
  a.patternfile = c.patternfile;
  a.patternmode = c.pattern;
  a.takecodes = takecodes;
  a.rulecode = rulecode;
  a.pointage = pointage;
  a.subtype = subtype;
  hatchloops(a, &loops, il, &crossloops);
}

// Computes the boundary before it creates the section, so an outline that gives nothing leaves no
// empty hatch behind. Then OL gets a copy of the outline, the settings text is written, IL gets
// the lines and GFX the optional fill. The boundary list stays owned here and is freed after its
// last use.
void sectionhatch(zdoc_tag* doc, zview_tag* view, zhatchcmd& c, zitemtree** boundarytree) {
  zitem* boundary = hatchboundary(doc, c, boundarytree);
  if (boundary == nullptr) return;
  zitemtree* hatch = newsubsection("HAT");
  if (!msgok() || hatch == nullptr) {
    idelitemlist_impl(&boundary);
    return;
  }
  const int hatchnum = hatch->firstnum;
  if (hatch->header != nullptr) hatch->header->classcode = kHatchSectionClassCode;
  zitemtree* ol = addhatchsubsection(hatch, "OL", treeoflist(doc, copylist(boundary)));
  puthatchtext(boundary, hatch, c.name, c.patternfile, !c.hasspacing, c.angle, c.cross, c.crossangle, c.scale);
  zitemtree* il = addhatchsubsection(hatch, "IL");
  drawhatch(c, boundary, il, !typegiven(c), linetype(c), c.pointage, c.subtype);
  if (c.hideoutline) hidehatchoutline(ol);
  if (strokegiven(c)) {
    setstrokeheader(c, il);
    if (!c.hideoutline) setstrokeheader(c, ol);
  }
  if (c.fill) addfill(doc, c, hatch, boundary);
  idelitemlist_impl(&boundary);
  // Without KEEp the selected source items are replaced by the hatch. They are deleted late, after
  // the section has been built from copies.
  if (!c.keep) {
    zselitemref* refs = getkeyitemrefs(kFreeValuesKey, 0, &view->workenv);
    if (msgok() && refs != nullptr) deleteitemsbyrefs(doc, refs);
    idelselitemlst_impl(&refs);
  }
  undorecordcuritem(doc, hatchnum);
}

// Rebuilds one hatch section from its outline and the command's settings.
void updatehatch(zdoc_tag* doc, const zhatchcmd& c, zitemtree* hatch) {
  // The saved state must be taken before the first change to the section; undorecordnode at the
  // end records the result against it.
  undosavesection(doc, hatch);
  zitemtree* ol = findhatchpart(hatch, "OL");
  zitemtree* il = findhatchpart(hatch, "IL");
  zitem* p = nullptr;
  if (ol != nullptr) {
    zitem* ht[2] = {nullptr, nullptr};
    flattentree(ol, ht);
    // The outline items are chained through their next pointers for the list functions. The chain
    // must be ended here and taken apart again below, as the items still belong to the tree.
    if (ht[1] != nullptr) ht[1]->next = nullptr;
    p = ht[0];
  }
  zitem* q = copylist(p);
  int rulecode = c.rulecode, pointage = c.pointage;
  if (typegiven(c)) {
    settypes(c, q);
    if (p != nullptr) settypes(c, p);
  } else if (p != nullptr) {
    int subtype = 0;
    rulecode = 0;
    pointage = 0;
    zitem* ref = p;
    // An outline of type 99 does not tell the type of the hatch lines, so that is taken from the
    // first item of HATL, or of IL without it. This has to happen before IL is emptied below.
    if (ref->type == ITEM_LINE && asline(ref)->typecode == 99) {
      zitemtree* hatl = findhatchpart(il, "HATL");
      zitem* first = firstsectionitem(hatl != nullptr ? hatl : il);
      if (first != nullptr) ref = first;
    }
    if (ref->type == ITEM_LINE) {
      rulecode = asline(ref)->typecode;
      pointage = asline(ref)->pointage;
    } else if (ref->type == ITEM_BEZIER) {
      rulecode = asbezier(ref)->typecode;
      pointage = asbezier(ref)->pointage;
    }
    (void)subtype;
    setlisttype(q, pointage, rulecode, false);
    // Gives an outline at type 99 the type of its lines again when OFF is not in the statement.
    if (!c.hideoutline && rulecode != 99) setlisttype(p, pointage, rulecode, false);
  }
  // The tree owns the outline items again.
  for (zitem* i = p; i != nullptr;) {
    zitem* n = i->next;
    i->next = nullptr;
    i = n;
  }
  if (il != nullptr) {
    cleartreenode(il);
    updateancestors(il);
  } else {
    il = addhatchsubsection(hatch, "IL");
  }
  if (q != nullptr) {
    puthatchtext(q, hatch, c.name, c.patternfile, !c.hasspacing, c.angle, c.cross, c.crossangle, c.scale);
    drawhatch(c, q, il, false, typegiven(c) ? linetype(c) : rulecode, typegiven(c) ? c.pointage : pointage,
              c.subtype);
  }
  if (c.hideoutline) hidehatchoutline(ol);
  if (strokegiven(c)) {
    setstrokeheader(c, il);
    // With OFF the outline loses its stroke header, so that the stroke applies to the lines alone.
    if (!c.hideoutline) setstrokeheader(c, ol);
    else clearheader(ol);
  } else if (c.hastype) {
    clearheader(il);
    clearheader(ol);
  } else if (c.hideoutline) {
    clearheader(ol);
  }
  // The old fill is emptied in either case, so an update without FCMYK removes it.
  zitemtree* gfx = findhatchpart(hatch, "GFX");
  if (gfx != nullptr) {
    cleartreenode(gfx);
    updateancestors(gfx);
  }
  if (c.fill && q != nullptr) addfill(doc, c, hatch, q);
  idelitemlist_impl(&q);
  undorecordnode(doc, hatch);
}

void updatehatches(zdoc_tag* doc, const zhatchcmd& c, const zenviron* env) {
  zselitemref* refs = getkeyitemrefs(kFreeValuesKey, 0, env);
  if (!msgok()) {
    idelselitemlst_impl(&refs);
    return;
  }
  zsearchholder holder{};
  startsearchholder(env, nullptr, refs, 903, &holder);
  // The sections are gathered before the first is rebuilt, because rebuilding changes the tree
  // that the search is walking.
  std::vector<zenviron> found;
  zenviron e{};
  while (msgok() && nextsectionofclass(&holder, &e)) found.push_back(e);
  if (holder.state != nullptr) endsearch(&holder.state);
  idelselitemlst_impl(&refs);
  for (zenviron& h : found) {
    // A message from one hatch stops the update of the rest; those already rebuilt stay.
    if (!msgok()) break;
    if (h.node != nullptr) updatehatch(doc, c, h.node);
  }
}

// The GROUP form kept as a hatch section: the selected items as the
// outline at 100 and the lines at 200, no settings carriers.
void grouphatch(zdoc_tag* doc, zview_tag* view, const zhatchcmd& c, zitemtree** boundary, zitemtree** cross) {
  zitem* items = nullptr;
  gettreeitems(*boundary, &items);
  zitem* outline = copylist(items);
  ideletetree_impl(boundary);
  zitemtree* hatch = newsubsection("HAT");
  if (!msgok() || hatch == nullptr) {
    idelitemlist_impl(&outline);
    ideletetree_impl(cross);
    return;
  }
  const int hatchnum = hatch->firstnum;
  if (hatch->header != nullptr) hatch->header->classcode = kHatchSectionClassCode;
  // The loops for the lines are copied off before the outline goes into its tree, which takes the
  // items over.
  zitemtree* lines = looptreeof(copylist(outline));
  zitemtree* ol = addhatchsubsection(hatch, "OL", treeoflist(doc, outline), 100);
  zitemtree* il = addhatchsubsection(hatch, "IL", nullptr, 200);
  hatchlinesinloops(&lines, il, c.spacing, c.angle, c.gap, false, true, 0, 0, 0);
  if (c.cross && msgok()) hatchlinesinloops(cross, il, c.spacing, c.crossangle, c.gap, true, true, 0, 0, 0);
  ideletetree_impl(cross);
  if (c.hideoutline) hidehatchoutline(ol);
  zselitemref* refs = getkeyitemrefs(kFreeValuesKey, 0, &view->workenv);
  if (msgok() && refs != nullptr) deleteitemsbyrefs(doc, refs);
  idelselitemlst_impl(&refs);
  undorecordcuritem(doc, hatchnum);
}

void plainhatch(zdoc_tag* doc, const zhatchcmd& c, const zenviron* env, zitemtree** boundary, zitemtree** cross) {
  zitemtree* target = env->node;
  // The new lines go straight into the current section. Comparing its last number before and after
  // finds them for undo: 40 before and 55 after records 41 to 55, and no growth records nothing.
  const int before = lastitemnum(target);
  zhatchargs a{};
  a.draw = c.hasspacing;
  a.cross = c.cross;
  a.scale = 1.0f;   // loose lines take the spacing as given
  a.spacing = c.spacing;
  a.angle = c.angle;
  a.crossangle = c.crossangle;
  a.gap = c.gap;
  a.takecodes = !typegiven(c);
  a.rulecode = linetype(c);
  a.pointage = c.pointage;
  a.subtype = c.subtype;
  hatchloops(a, boundary, target, cross);
  const int after = lastitemnum(target);
  if (msgok() && after > before) undorecordrange(doc, env, before + 1, after);
}

}  // namespace

// Runs a LOOPHATCH statement. With UPDate and no ITEMREF existing hatches are rebuilt; otherwise a
// boundary is collected and goes to grouphatch, plainhatch or sectionhatch. The section reference
// taken at the start must be released on every return after it.
void cmdloophatch() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const float unit = doc->unitscale > 0.0f ? doc->unitscale : 25.4f;
  zhatchcmd c;
  readkeywords(doc, unit, &c);
  if (!msgok()) return;
  zenviron env{};
  getcmdsection(&env, 1);
  if (!msgok()) {
    releasedocref(&env);
    return;
  }
  zlatecode late;
  readlatekeywords(unit, &c);
  // Clears a failure of the late keywords, so that the message test after the selection reacts to
  // the selection alone.
  late.take();
  if (c.update && !c.section) {
    readoffsets(unit, &c);
    late.take();
    updatehatches(doc, c, &env);
    releasedocref(&env);
    return;
  }
  zitemtree* boundary = nullptr;
  zitemtree* cross = nullptr;
  if (c.keep && c.from) {
    boundary = looparoundpoint(doc, c.point, true);
    if (boundary == nullptr) {
      if (msgok()) setmsg("UINPTH");
      releasedocref(&env);
      return;
    }
    if (c.cross) {
      zitem* items = nullptr;
      gettreeitems(boundary, &items);
      zitem* copies = copylist(items);
      // The list chains items that the boundary tree still owns and will use for the hatching. The
      // links are removed after copying.
      for (zitem* i = items; i != nullptr;) {
        zitem* n = i->next;
        i->next = nullptr;
        i = n;
      }
      cross = looptreeof(copies);
    }
  } else {
    cmdselectedtree(&env, &boundary);
    if (msgok() && c.cross) cmdselectedtree(&env, &cross);
  }
  if (!msgok() || boundary == nullptr) {
    ideletetree_impl(&boundary);
    ideletetree_impl(&cross);
    releasedocref(&env);
    return;
  }
  // KEEp rules out the group form, since grouphatch deletes the selected items.
  if (c.group && !c.keep && c.section) {
    grouphatch(doc, view, c, &boundary, &cross);
  } else if (!c.section) {
    plainhatch(doc, c, &env, &boundary, &cross);
  } else {
    // sectionhatch makes its cross lines from the finished boundary, after offset and cleaning, so
    // the raw selection for them is not needed.
    ideletetree_impl(&cross);
    readoffsets(unit, &c);
    late.take();
    sectionhatch(doc, view, c, &boundary);
    ideletetree_impl(&boundary);
  }
  releasedocref(&env);
}
