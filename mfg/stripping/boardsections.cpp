// The section tree of the two stripping boards: the board edit level a
// rebuild keeps, the clearing of board sections and the element section
// that holds a node.
#include <cstring>

#include "core/lang/message.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/loops.h"
#include "core/mfg/stripservices.h"
#include "core/mfg/stripboards.h"
#include "core/style/tacks.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/geom/transform.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "mfg/stripping/stripping.h"

namespace {

// A missing section is an expected answer, so the message findsection may leave is cleared and
// null returned.
zitemtree* pathnode(zdoc_tag* doc, const char* path) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zitemtree* node = findsection(doc, doc->rootsection, path);
  clearmsg();
  return node;
}

bool viewwithin(zdoc_tag* doc, zview_tag* view, zitemtree* node) {
  if (node == nullptr) return false;
  zenviron e;
  initenviron(doc, node, &e);
  return environwithin(&e, &view->workenv);
}

void setworking(zdoc_tag* doc, zview_tag* view, zitemtree* node) {
  if (view != nullptr && node != nullptr) initenviron(doc, node, &view->workenv);
}

// The working section of the board edge, made when missing.
zitemtree* edgegeom(zdoc_tag* doc, zitemtree* stripout) {
  zitemtree* die = boardchild(stripout, "DIE");
  zitemtree* geom = die != nullptr ? boardchild(die, "GEOM") : nullptr;
  if (geom != nullptr) return geom;
  const bool madedie = die == nullptr;
  if (madedie) die = addboardsection(stripout, "DIE", lastitemnum(stripout) + 100);
  geom = addboardsection(die, "GEOM", lastitemnum(die) + 100);
  // One record is enough: a DIE made here is recorded with the GEOM inside it.
  undorecordnode(doc, madedie ? die : geom);
  return geom;
}

// The board's GEOM (or GEOM2 on the female board), made when missing.
zitemtree* boardgeom(zdoc_tag* doc, zitemtree* board, bool female) {
  if (zitemtree* g = boardchild(board, "GEOM")) return g;
  // GEOM2 is accepted in place of GEOM on the female board, though a missing section is made as
  // GEOM.
  if (female)
    if (zitemtree* g = boardchild(board, "GEOM2")) return g;
  zitemtree* g = addboardsection(board, "GEOM", lastitemnum(board) + 100);
  undorecordnode(doc, g);
  return g;
}

}  // namespace

// The tens digit names the board, 1 female and 2 male. The units digit is 2 when the working
// section is the GEOM of the board edge and 1 elsewhere on the board. 0 means neither board.
int getboardeditlevel(zdoc_tag* doc, zview_tag* view) {
  if (doc == nullptr || view == nullptr) return 0;
  if (zitemtree* f = pathnode(doc, ":FSTRIP"); viewwithin(doc, view, f))
    return view->workenv.node == pathnode(doc, ":FSTRIP:STRIPOUT:DIE:GEOM") ? 12 : 11;
  if (zitemtree* m = pathnode(doc, ":MSTRIP"); viewwithin(doc, view, m))
    return view->workenv.node == pathnode(doc, ":MSTRIP:STRIPOUT:DIE:GEOM") ? 22 : 21;
  return 0;
}

// Takes the codes of getboardeditlevel, acts on the current document and view, and makes the
// working section again when clearing has removed it.
void setboardeditlevel(int level) {
  if (level == 0) return;
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr) return;
  if (level == 12 || level == 22) {
    zitemtree* stripout = pathnode(doc, level == 12 ? ":FSTRIP:STRIPOUT" : ":MSTRIP:STRIPOUT");
    if (stripout != nullptr) setworking(doc, view, edgegeom(doc, stripout));
    return;
  }
  const bool female = level == 11;
  zitemtree* board = pathnode(doc, female ? ":FSTRIP" : ":MSTRIP");
  if (board != nullptr) setworking(doc, view, boardgeom(doc, board, female));
}

// Empties the section but leaves its node in the tree, which clearupperboardsections relies on
// when it adds to STRIPOUT afterwards. The before-image has to be saved while the contents are
// still there.
void clearsectionbypath(const char* path) {
  zdoc_tag* doc = getcurdoc();
  zitemtree* node = pathnode(doc, path);
  if (node == nullptr) return;
  undosavesection(doc, node);
  freetreenode(node);
}

void clearlowerboardsections(bool interior, bool exterior) {
  if (interior) {
    clearsectionbypath(":FSTRIP:CARRY");
    clearsectionbypath(":FSTRIP:STRIPIN");
    clearsectionbypath(":FSTRIP:MOD");
  }
  if (exterior) {
    clearsectionbypath(":FSTRIP:STRIPOUT:DIE");
    clearsectionbypath(":FSTRIP:STRIPOUT:MH");
    clearsectionbypath(":FSTRIP:CARRYOUT");
  }
  // Clearing one half alone leaves GEOM in place.
  if (interior && exterior) clearsectionbypath(":FSTRIP:GEOM");
}

// The doc passed in has to be the current document, as clearsectionbypath works on that one.
void clearupperboardsections(zdoc_tag* doc, bool interior, bool exterior) {
  if (interior) {
    clearsectionbypath(":MSTRIP:GEOM");
    clearsectionbypath(":MSTRIP:AIRH");
    clearsectionbypath(":MSTRIP:STRIPIN");
  }
  if (exterior) {
    zitemtree* stripout = pathnode(doc, ":MSTRIP:STRIPOUT");
    if (stripout == nullptr) return;
    clearsectionbypath(":MSTRIP:STRIPOUT");
    // Emptying STRIPOUT takes GUL and DIE along, and both are looked up by path elsewhere, so they
    // are made again, empty.
    undorecordnode(doc, addboardsection(stripout, "GUL", 100));
    undorecordnode(doc, addboardsection(stripout, "DIE", 200));
  }
}

// The order matters. Document and view become current first, since the clearing helpers ask for
// the current ones. The edit level is read before the sections go and restored inside the undo
// step, so that a working section made anew belongs to the same step.
void DeleteUpperLowerBoard(zdoc_tag* doc, zview_tag* view, int interior, int exterior, int lowerToo) {
  if (doc == nullptr) return;
  isetcurrdocview(doc, view);
  const int level = getboardeditlevel(doc, view);
  beginundostep(doc);
  openundostep(doc);
  clearupperboardsections(doc, interior != 0, exterior != 0);
  if (lowerToo != 0) clearlowerboardsections(interior != 0, exterior != 0);
  setboardeditlevel(level);
  endundostep(doc);
  clearmsg();
  isetcurrdocview(nullptr, nullptr);
}

// Climbs from node towards top, top itself left out, and keeps the last match, which is the
// outermost. A node in a class 950 section inside a class 1000 section gives the latter; class 850
// does not count.
zitemtree* findelementsection(zitemtree* top, zitemtree* node) {
  zitemtree* found = nullptr;
  for (zitemtree* n = node; n != nullptr && n != top; n = n->parent) {
    if (n->header == nullptr) continue;
    const int code = n->header->classcode;
    if ((code >= 700 && code <= 799) || (code >= 900 && code <= 1999)) found = n;
  }
  return found;
}

zitemtree* findmaleelementat(zdoc_tag* doc, zcoord_tag point) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  for (const char* path : {":MSTRIP:STRIPIN", ":MSTRIP:STRIPOUT:GUL"}) {
    zitemtree* parent = findsection(doc, doc->rootsection, path);
    clearmsg();
    if (parent == nullptr) continue;
    zitemtree* found = nullptr;
    int number = 0;
    // The number is both start and result of the search, so a section passed over with continue
    // leads on to the next one.
    while (found == nullptr && nextitemnumafter(parent, number, &number) != 0 && number > 0 && number < 30001) {
      zitemtree* n = nullptr;
      finditembynum(parent, number, &n);
      clearmsg();
      if (n == nullptr || n->header == nullptr) continue;
      const zsize_tag& e = n->extent;
      if (point.x < e.xmin - 0.5f || point.x > e.xmax + 0.5f || point.y < e.ymin - 0.5f || point.y > e.ymax + 0.5f)
        continue;
      zitem* outline = getelementoutline(n);
      if (outline == nullptr) continue;
      // The outline goes into a temporary tree for pointinloop, deleted again below; found points
      // at the section itself and so outlives it.
      zitemtree* t = nullptr;
      treefromchain(doc, outline, &t);
      clearmsg();
      if (t != nullptr && pointinloop(&point, t, 0.5f) < 2) found = n;
      clearmsg();
      if (t != nullptr) ideletetree_impl(&t);
    }
    if (found != nullptr) return found;
  }
  return nullptr;
}

// Steps by ten from the last number: 250 gives 260 and index 17, while a null parent or a last
// number under 90 gives 100 and index 1. The upper bound keeps the result within 32767, the
// largest signed 16-bit value; past it the number falls back to 100.
int tenstepnumber(const zitemtree* parent, int* index) {
  const int last = parent != nullptr ? lastitemnum(parent) : 0;
  const int number = last >= 90 && last < 32758 ? last + 10 : 100;
  if (index != nullptr) *index = (number - 90) / 10;
  return number;
}

// Goes down through every node that is not a leaf, so lines in nested sections lose their bridges
// too.
void clearsectionbridges(zdoc_tag* doc, zitemtree* section) {
  (void)doc;
  if (section == nullptr) return;
  struct walk {
    static void node(zitemtree* n) {
      if (n == nullptr) return;
      if (n->kind == TREE_LEAF) {
        if (n->item != nullptr && n->item->type == ITEM_LINE) setitembridges(nullptr, n->item);
        return;
      }
      node(n->left);
      node(n->right);
    }
  };
  walk::node(section->left);
  walk::node(section->right);
}

// When no tack settings are read for this side, existing bridges are taken off, so that earlier
// ones do not stay behind.
void applyboardtacks(zdoc_tag* doc, zitemtree* section, bool interior) {
  ztackparams t{};
  const bool tacks = interior ? readtackparams(doc, "TACK.STRIP.INTR.", 2, &t)
                              : readtackparams(doc, "TACK.STRIP.EXTR.", 1, &t);
  if (tacks) {
    const ztackrequest request{static_cast<int16_t>(t.type), t.side, t.width, t.distance};
    applytacks(doc, section, &request);
    clearmsg();
    return;
  }
  clearsectionbridges(doc, section);
}

// Takes over the items. The edge is emptied whole, a MOD section included. Tacks come after the
// insertion because they work on the lines in FIXED, and before the record so that it covers them.
void putboardoutline(zdoc_tag* doc, zitem* items, zitemtree* edge) {
  if (edge == nullptr) {
    idelitemlist_impl(&items);
    return;
  }
  undosavesection(doc, edge);
  freetreenode(edge);
  zitemtree* fixed = addboardsection(edge, "FIXED", 100);
  addboardsection(edge, "GEOM", 200);
  insertitems(doc, items, fixed, 29900);
  clearmsg();
  applyboardtacks(doc, fixed, false);
  undorecordnode(doc, edge);
}

// Exchanges the contents of the female board's FIXED and leaves the other edge sections alone,
// unlike putboardoutline. Without a FIXED section the items are deleted.
void replacefixededge(zdoc_tag* doc, zitem* items) {
  zitemtree* fixed = pathnode(doc, ":FSTRIP:STRIPOUT:DIE:FIXED");
  if (fixed == nullptr) {
    idelitemlist_impl(&items);
    return;
  }
  // The edge section is recorded whole: a before-image of FIXED alone
  // does not bring its siblings back in place on undo.
  zitemtree* edge = pathnode(doc, ":FSTRIP:STRIPOUT:DIE");
  undosavesection(doc, edge);
  freetreenode(fixed);
  insertitems(doc, items, fixed, 29900);
  clearmsg();
  applyboardtacks(doc, fixed, false);
  undorecordnode(doc, edge);
}
