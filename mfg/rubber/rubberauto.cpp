// Automatic rubbering of a manufacturing layout: the whole layout at once,
// replacing all rubber placed before, or the waste area at a point with the
// areas congruent to it. The region rubber is built, its pieces merged,
// finished and cut round the bolt holes, and everything is stored inside
// one rubber edit, so that one undo takes the document back.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/geom/chaingroups.h"
#include "core/geom/congruence.h"
#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/insidepoints.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/loops.h"
#include "core/mfg/rubberchainservices.h"
#include "core/mfg/rubbercontext.h"
#include "core/mfg/rubberpieceprep.h"
#include "core/mfg/rubberedits.h"
#include "core/mfg/rubbersections.h"
#include "core/mfg/wasteregions.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectiontree.h"
#include "core/model/undorecords.h"
#include "core/model/work.h"
#include "mfg/rubber/rubber.h"
#include "mfg/rubber/rubberchains.h"
#include "mfg/rubber/rubberauto.h"
#include "mfg/rubber/plasticcover.h"
#include "mfg/rubber/rubberboltholes.h"
#include "mfg/rubber/rubberedges.h"
#include "mfg/rubber/rubbermerge.h"
#include "mfg/rubber/rubberlongpieces.h"
#include "mfg/rubber/rubberpiecerepair.h"
#include "mfg/rubber/rubberpiecefinish.h"
#include "mfg/rubber/rubberregion.h"
#include "mfg/rubber/rubberselect.h"
#include "mfg/rubber/rubbertrace.h"
#include "mfg/rubber/rubbertree.h"
#include "core/mfg/rubbervars.h"

using laserpath::copychain;
using laserpath::freechain;
using laserpath::startof;

namespace {

constexpr float kTol = 0.005f;
constexpr int kCoverProfile = 3;

// Leaves the caller's pointer null, so a list that was freed reads as empty afterwards.
void freegroups(zitemgroup** list) {
  freeitemgroups(*list);
  *list = nullptr;
}

// Builds the tree from a copy, so the chain stays with its owner; the caller deletes the tree. No
// items give a null tree.
zitemtree* treeof(const zitem* items) {
  zitemtree* tree = nullptr;
  if (items != nullptr) treeadditems(nullptr, copychain(items), 1, &tree);
  return tree;
}

// 1 inside, 2 outside, 0 on the outline.
int wherein(const zitem* loop, zcoord_tag p) {
  zitemtree* tree = treeof(loop);
  // A loop that yields no tree encloses nothing, so the point counts as outside.
  if (tree == nullptr) return 2;
  const int r = pointinloop(&p, tree, kTol);
  ideletetree_impl(&tree);
  clearmsg();
  return r;
}

// Builds and deletes two trees for each call, so callers compare extents first. If either chain
// yields no tree the answer is false.
bool crosses(const zitem* a, const zitem* b) {
  zitemtree* ta = treeof(a);
  zitemtree* tb = treeof(b);
  bool found = false;
  if (ta != nullptr && tb != nullptr) found = treesintersect(ta, tb);
  ideletetree_impl(&ta);
  ideletetree_impl(&tb);
  clearmsg();
  return found;
}

zcoord_tag insidepoint(const zitem* items) {
  zcoord_tag p{0, 0};
  findinsidepointchain(items, &p);
  clearmsg();
  return p;
}

// A shared edge is enough to fail: a box from 0 to 100 does not strictly contain one from 0 to 50,
// because the lower bounds are equal.
bool strictlycontains(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin < b.xmin && a.ymin < b.ymin && a.xmax > b.xmax && a.ymax > b.ymax;
}

// Clears the link of the group it takes out. The callers rely on that: appendall adds a whole
// chain, and a leftover link would drag the following pieces along. It also means the next group
// has to be read before this call.
void unlink(zitemgroup* g, zitemgroup** list) {
  for (zitemgroup** s = list; *s != nullptr; s = &(*s)->next)
    if (*s == g) {
      *s = g->next;
      g->next = nullptr;
      return;
    }
}

// Appends the chain as it stands and keeps its order; an empty chain changes nothing.
void appendall(zitemgroup* more, zitemgroup** list) {
  zitemgroup** s = list;
  while (*s != nullptr) s = &(*s)->next;
  *s = more;
}

// The pieces round a whole one-up (a frame about the layout) taken out.
zitemgroup* takeSurroundingPieces(const zrubbercontext* layout, zitemgroup** pieces) {
  // The groups are moved, not copied. Both callers put them back at the end, so a frame takes no
  // part in the removing or the copying between.
  zitemgroup* out = nullptr;
  for (zitemgroup* g = *pieces; g != nullptr;) {
    zitemgroup* next = g->next;
    bool surrounds = false;
    for (const zpathlist* o = layout->oneups; o != nullptr && !surrounds; o = o->next)
      surrounds = strictlycontains(g->extent, o->extent);
    if (surrounds) {
      unlink(g, pieces);
      appendall(g, &out);
    }
    g = next;
  }
  return out;
}

bool isLocalSelection(const zRubberTypeSelect* sels, int count, int index) {
  // An index outside the list, as on a piece without a selection, counts as not local.
  if (sels == nullptr || index < 0 || index >= count) return false;
  const zRubberTypeSelect& s = sels[index];
  return (s.useKinds != 0 && s.kindOn[0] != 0) || s.bridgeCheck != 0;
}

}  // namespace

// The source pieces stay untouched and the caller owns the new list. Groups without items are left
// out.
zitemgroup* copyPiecesMoved(const ztransform_tag& t, const zitemgroup* pieces) {
  zitemgroup* out = nullptr;
  for (const zitemgroup* g = pieces; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    zitem* moved = copychain(g->items);
    itransitemlist_impl(&t, moved);
    zitemgroup* n = copyedgegroup(g, moved);
    // The stored type index has to travel with the copy: makeRubberArea links the types once on
    // the original pieces and then stores only the copies.
    n->uservals[0] = g->uservals[0];
    refreshedgegroup(n);
    appendall(n, &out);
  }
  return out;
}

// A piece of a one-up other than the first of its congruent group goes:
// the first one-up's pieces are copied onto it instead. Local selections
// read the rules round each one-up, so their pieces stay, and so does every
// piece that a copy of one of them on another one-up of the group crosses
// (it takes that selection and is in turn carried over the group). Pieces
// round a whole one-up are no one-up's own and stay as well.
void prepareCongruentRubber(const zRubberTypeSelect* sels, int count, const zrubbercontext* layout,
                            zitemgroup** pieces) {
  // Starts with the pieces of local selections and grows by the pieces they cross. What is
  // collected here is out of the list and so is spared by the removal further down.
  zitemgroup* current = nullptr;
  for (zitemgroup* g = *pieces; g != nullptr;) {
    zitemgroup* next = g->next;
    if (isLocalSelection(sels, count, g->selIndex)) {
      unlink(g, pieces);
      appendall(g, &current);
    }
    g = next;
  }
  zitemgroup* aside = takeSurroundingPieces(layout, pieces);
  zitemgroup* finished = nullptr;
  // Each round tests just the pieces taken in the round before. A piece leaves the main list when
  // it is taken, so it is taken once and the rounds come to an end.
  while (current != nullptr) {
    zitemgroup* found = nullptr;
    for (const zitemgroup* c = layout->congruentgroups; c != nullptr; c = c->next) {
      const zitemgroup* ups = static_cast<const zitemgroup*>(c->user);
      // A group with a single one-up has no other place to compare or copy to.
      if (ups == nullptr || ups->next == nullptr || c->items == nullptr) continue;
      for (const zitemgroup* i = ups; i != nullptr; i = i->next) {
        zitem* outline = copychain(c->items);
        itransitemlist_impl(&i->transform, outline);
        const zlooppoints inside(outline);
        // Undoes the placement of this one-up. Composed with another placement it carries a piece
        // from one to the other: with shifts of 100 and 200, a piece at x 130 goes back to 30 and
        // on to 230.
        const ztransform_tag back = invertedtrans(i->transform);
        for (const zitemgroup* x = current; x != nullptr; x = x->next) {
          // The start point decides which one-up a piece belongs to. It has to lie strictly
          // inside; a point on the outline does not count.
          if (x->items == nullptr || inside.where(startof(x->items)) != 1) continue;
          // The one-up the piece came from is among these, so neighbours it crosses at home are
          // taken too. The piece itself is no longer in the list and cannot hit itself.
          for (const zitemgroup* j = ups; j != nullptr; j = j->next) {
            const ztransform_tag onto = composedtrans(back, j->transform);
            zitem* moved = copychain(x->items);
            itransitemlist_impl(&onto, moved);
            zsize_tag me{};
            itemlistextent(moved, &me);
            for (zitemgroup* g = *pieces; g != nullptr;) {
              zitemgroup* next = g->next;
              if (g->items != nullptr && extentsoverlap(&g->extent, &me) && crosses(g->items, moved)) {
                // The crossed piece takes over the selection of the piece that hit it and is
                // carried over the group itself in the next round.
                g->selIndex = x->selIndex;
                unlink(g, pieces);
                appendall(g, &found);
              }
              g = next;
            }
            freechain(&moved);
          }
        }
        freechain(&outline);
      }
    }
    // The links of this round's pieces may change only now, after the loops above have finished
    // walking them.
    appendall(current, &finished);
    current = found;
  }
  for (const zitemgroup* c = layout->congruentgroups; c != nullptr; c = c->next) {
    const zitemgroup* ups = static_cast<const zitemgroup*>(c->user);
    if (ups == nullptr || ups->next == nullptr || c->items == nullptr) continue;
    // Begins at the second one-up, because the pieces of the first are the ones kept and copied
    // later.
    for (const zitemgroup* u = ups->next; u != nullptr; u = u->next) {
      zitem* outline = copychain(c->items);
      itransitemlist_impl(&u->transform, outline);
      const zlooppoints inside(outline);
      for (zitemgroup* g = *pieces; g != nullptr;) {
        zitemgroup* next = g->next;
        bool gone = false;
        if (g->items != nullptr) {
          gone = inside.where(startof(g->items)) == 1;
          // When the chain's first point is not inside, the first item of code 220 gets a second
          // look. The search ends at that item whether or not it lies inside.
          for (const zitem* it = g->items; it != nullptr && !gone; it = it->next)
            if (laserpath::codeof(it) == 220) {
              gone = inside.where(startof(it)) == 1;
              break;
            }
        }
        if (gone) {
          unlink(g, pieces);
          laserpath::dropgroup(&g);
        }
        g = next;
      }
      freechain(&outline);
    }
  }
  // The spared pieces come back behind the others, so the order of the list differs from the one
  // passed in.
  appendall(finished, pieces);
  appendall(aside, pieces);
}

namespace {

void copyCongruentRubber(const zRubberTypeSelect* sels, int count, const zrubbercontext* layout, zitemgroup** pieces) {
  // The counterpart of prepareCongruentRubber, run after the finishing: the pieces on the first
  // one-up are finished once and then repeated on the rest of the group. Pieces of local
  // selections are skipped, since they were kept at each place.
  zitemgroup* aside = takeSurroundingPieces(layout, pieces);
  zitemgroup* copies = nullptr;
  for (const zitemgroup* c = layout->congruentgroups; c != nullptr; c = c->next) {
    const zitemgroup* ups = static_cast<const zitemgroup*>(c->user);
    if (ups == nullptr || ups->next == nullptr || c->items == nullptr) continue;
    zsize_tag ce;
    itemlistextent(c->items, &ce);
    for (const zitemgroup* g = *pieces; g != nullptr; g = g->next) {
      if (g->items == nullptr || isLocalSelection(sels, count, g->selIndex)) continue;
      // The untransformed outline stands for the first one-up, so a piece starting strictly inside
      // it is a source for the copies.
      if (!extentsoverlap(&g->extent, &ce) || wherein(c->items, startof(g->items)) != 1) continue;
      for (const zitemgroup* u = ups->next; u != nullptr; u = u->next) {
        zitem* moved = copychain(g->items);
        itransitemlist_impl(&u->transform, moved);
        zitemgroup* n = copyedgegroup(g, moved);
        refreshedgegroup(n);
        // Copies are gathered in a list of their own; added at once, they would be met again by
        // the loop that is still walking the pieces.
        appendall(n, &copies);
      }
    }
  }
  appendall(copies, pieces);
  appendall(aside, pieces);
}

}  // namespace

void keepPiecesInArea(float sliver, const zitem* area, zitemgroup** pieces) {
  // Removes and frees the pieces that neither cross the area's outline nor lie inside it. Without
  // an area the list stays as it is.
  if (area == nullptr || pieces == nullptr) return;
  zsize_tag ae;
  itemlistextent(area, &ae);
  for (zitemgroup* g = *pieces; g != nullptr;) {
    zitemgroup* next = g->next;
    bool keep = false;
    if (g->items != nullptr && extentsoverlap(&g->extent, &ae)) {
      if (crosses(g->items, area)) {
        keep = true;
        // With a sliver of 0 crossing is enough. Above 0 a crossing piece must also cover enough
        // of the area, so that one just grazing the edge is dropped.
        if (sliver > 0) {
          zholesec* rest = nullptr;
          combineloops(g->items, nullptr, copychain(area), nullptr, 2, &rest);
          clearmsg();
          float length = 0, left = 0;
          for (zholesec* r = rest; r != nullptr; r = r->next)
            for (const zitem* it = r->items; it != nullptr; it = it->next)
              if (it->type == ITEM_LINE) length += asline(it)->geom.length;
          const float area0 = outlinearea(area);
          for (zholesec* r = rest; r != nullptr; r = r->next) left += outlinearea(r->items);
          deletelooplist(&rest);
          // What the piece covers is the area less what remains of it once the piece is taken
          // away. It is measured against the straight edges of the remainder: with sliver 2 and 50
          // of edge, at least 2 / 2 * 50 = 50 must be covered.
          const float covered = area0 - left;
          keep = length >= kTol && covered >= sliver / 2 * length;
        }
      } else {
        // Without a crossing the two outlines do not cut each other, so one point inside the piece
        // is enough to decide.
        keep = wherein(area, insidepoint(g->items)) == 1;
      }
    }
    if (!keep) {
      unlink(g, pieces);
      laserpath::dropgroup(&g);
    }
    g = next;
  }
}

void keepPiecesInRect(const zsize_tag& e, zitemgroup** pieces) {
  zitem* rect = makesizerect(&e, 221);
  keepPiecesInArea(0, rect, pieces);
  freechain(&rect);
}

namespace {

zitemtree* ensureRubberSections(zdoc_tag* doc, bool* made) {
  *made = false;
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zitemtree* rubber = rubbertree::rubber(doc);
  if (rubber == nullptr) {
    int last = 0;
    foreachsectionentry(doc->rootsection, [&](zitemtree* n) {
      // Sections numbered above 13000 do not count for the new number. With 700 and 14000 present,
      // the rubber section gets 800.
      if (n->firstnum <= 13000) last = std::max<int>(last, n->firstnum);
    });
    zitemtree* node = newnamedtreenode("RUBBER");
    node->firstnum = node->lastnum = static_cast<int16_t>(last + 100);
    ijointree_impl(node, doc->rootsection);
    rubber = rubbertree::rubber(doc);
    *made = true;
  }
  // Checked for an existing rubber section as well, so one that lacks this child gets it.
  if (rubber != nullptr && rubbertree::child(rubber, "GEOM") == nullptr) {
    zitemtree* geom = newnamedtreenode("GEOM");
    geom->firstnum = geom->lastnum = 15000;
    ijointree_impl(geom, rubber);
  }
  return rubber;
}

void deleteRubberTypeSections(zdoc_tag* doc) {
  zitemtree* rubber = rubbertree::rubber(doc);
  std::vector<int> doomed;
  foreachsectionentry(rubber, [&](zitemtree* n) {
    // Only children whose name begins with RT go; GEOM and included sections stay. The numbers are
    // collected first, because deleting a node during the walk would pull it from under the loop.
    if (n->header != nullptr && n->kind != TREE_INCLUDE && std::memcmp(n->header->name, "RT", 2) == 0)
      doomed.push_back(n->firstnum);
  });
  for (int number : doomed) {
    zitemtree* n = rubbertree::childat(rubber, number);
    if (n == nullptr) continue;
    unlinktreenode(n);
    ideletetree_impl(&n);
  }
}

// Empties the cover section but leaves the section node itself in place.
void deleteCoverElements(zdoc_tag* doc) {
  zitemtree* cover = rubbertree::cover(doc);
  if (cover == nullptr) return;
  std::vector<int> doomed;
  foreachsectionentry(cover, [&](zitemtree* n) {
    if (n->header != nullptr) doomed.push_back(n->firstnum);
  });
  for (int number : doomed) {
    zitemtree* n = rubbertree::childat(cover, number);
    if (n == nullptr) continue;
    unlinktreenode(n);
    ideletetree_impl(&n);
  }
}

// An index left over from an earlier run would be taken by linkPieceTypes as a valid position in
// the stored list, so it is set to -1 before the types are linked anew.
void clearTypeLinks(zRubberType* types, int count) {
  for (int k = 0; k < count && types != nullptr; ++k) types[k].index = -1;
}

void deleteRubberTypeVars(zdoc_tag* doc) {
  gwork->parsedcmd.cmdcode = 241;
  // The count has to be read before its variable is deleted, as it tells how many numbered types
  // follow.
  const int n = rubbervars::count(rubbervars::real(doc, "RUBT.NTYPES"), 1000);
  if (rubbervars::exists(doc, "RUBT.NTYPES")) deletevarbyname(doc, "RUBT.NTYPES");
  clearmsg();
  static const char* const members[] = {"NAME$", "COLOR", "PROFIL", "THICK", "SIZEX",
                                        "SIZEY", "WIDTH", "OFF",    "REVBL"};
  for (int t = 1; t <= n; ++t)
    for (const char* m : members) {
      const rubbervars::name v("RUBT.R%d.%s", t, m);
      if (rubbervars::exists(doc, v)) deletevarbyname(doc, v);
      clearmsg();
    }
}

// The pieces' caller types entered into the stored list (capacity entries
// at most), uservals[0] the stored index; a type of profile 3 (the plastic
// cover) always among the stored ones.
void linkPieceTypes(zitemgroup* pieces, zRubberType* types, int count, zRubberType* stored, int* storedcount,
                    int capacity) {
  // Gives the stored position of a caller's type, or -1 when the position is out of range or a
  // full list leaves no room for it. A type that already has a valid index is used without a
  // search.
  auto link = [&](int position) {
    if (position < 0 || position >= count) return -1;
    if (types[position].index >= 0 && types[position].index < *storedcount) return static_cast<int>(types[position].index);
    if (*storedcount >= capacity) return -1;
    return findoraddrubbertype(types, position, stored, storedcount);
  };
  for (zitemgroup* g = pieces; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    // A piece without a usable type falls back to the first stored one, because -1 could not serve
    // as an index later.
    g->uservals[0] = static_cast<int16_t>(std::max(link(g->typeCode), 0));
  }
  for (int k = 0; k < *storedcount; ++k)
    if (stored[k].profil == kCoverProfile) return;
  for (int k = 0; k < count; ++k)
    if (types[k].profil == kCoverProfile) {
      link(k);
      return;
    }
  if (*storedcount >= capacity || count < 1) return;
  // With no cover type on either side one is made from the caller's type of the lowest profile, so
  // the fields not set below hold values of a real type.
  int smallest = 0;
  for (int k = 1; k < count; ++k)
    if (types[k].profil < types[smallest].profil) smallest = k;
  zRubberType cover = types[smallest];
  std::snprintf(cover.name, sizeof cover.name, "%s", "Plastic cover");
  std::snprintf(cover.code, sizeof cover.code, "%s", "COVER");
  cover.profil = kCoverProfile;
  cover.revbl = 0;
  cover.sizex = 1000;
  cover.sizey = 1000;
  cover.color = 13816530;
  cover.index = -1;
  stored[(*storedcount)++] = cover;
}

void storetypes(zdoc_tag* doc, zitemgroup* pieces, zRubberType* types, int count) {
  int n = 0;
  // Room for each of the caller's types, a cover and some more. With 3 stored and 4 passed in the
  // spare is 14 and the capacity 17, while at most 5 can be added.
  const int spare = std::max(count, 0) + 10;
  zRubberType* stored = readrubbertypes(doc, spare, &n);
  if (stored == nullptr) return;
  // The order matters: the list is already in memory, the old record is saved for undo, and then
  // the variables are deleted and written again.
  saverubbertyperecord(doc);
  deleteRubberTypeVars(doc);
  linkPieceTypes(pieces, types, count, stored, &n, n + spare);
  saveWspRubberTypes(doc, stored, n);
  clearmsg();
  deleteRubberTypes(stored);
}

}  // namespace

// Used for rubber and cover pieces alike. Returns the result of the cutting, or 0 when the
// document has no holes to cut.
int cutBoltHoles(zdoc_tag* doc, int check, float size, float second, float offset, zitemgroup** pieces) {
  zitemgroup* holes = boltholeoutlines(doc, size, second, offset);
  if (holes == nullptr) return 0;
  const int n = cutHolesFromPieces(holes, check, pieces);
  freeitemgroups(holes);
  return n;
}

zrubbercoverrequest coverrequest(const zRubberCoverParams* cover) {
  zrubbercoverrequest r{};
  if (cover == nullptr) return r;
  r.state = cover->coverMode;
  r.alone = cover->coverFlag;
  r.left = cover->marginLeft;
  r.right = cover->marginRight;
  r.top = cover->marginTop;
  r.bottom = cover->marginBottom;
  r.onlayer = cover->onLayout;
  return r;
}

// Resets the structure before filling it, so what it held before is not freed here. Each call is
// paired with freelayout.
void readlayout(zdoc_tag* doc, const zRubberCoverParams* cover, zrubbercontext* layout, int extraedgelines) {
  *layout = zrubbercontext{};
  const zrubbercoverrequest r = coverrequest(cover);
  initrubbercontext(doc, cover != nullptr ? &r : nullptr, extraedgelines != 0 ? 1 : 0, layout);
  clearmsg();
}

void freelayout(zrubbercontext* layout) {
  freecongruentoneups(&layout->congruentgroups);
  freerubbercontext(layout);
  clearmsg();
}

namespace {

// What the region step hands on to masks, joining and finishing. The pieces are the result and are
// left out of freeparts; the rest is needed until the slot holes are filled. The offset table and
// its count belong together and go through these steps side by side.
struct regionrun {
  zitemgroup* pieces = nullptr;
  zitem* creases = nullptr;
  zitem* curves = nullptr;
  zitemgroup* edges = nullptr;
  zitemgroup* outlines = nullptr;
  zitemgroup* hollows = nullptr;
  float table[kMaxRubberThicknesses]{};
  int tablecount = 0;
  void freeparts() {
    freechain(&creases);
    freechain(&curves);
    freegroups(&edges);
    freegroups(&outlines);
    freegroups(&hollows);
  }
};

void runregion(zdoc_tag* doc, const zRubberType* types, int typecount, const zRubberTypeSelect* sels, int count,
               zRubberParams* params, zrubbercontext* layout, regionrun* run) {
  run->pieces = makeRegionRubber(doc, types, typecount, sels, count, params, layout, run->table, &run->tablecount,
                                 &run->creases, &run->curves, &run->edges, &run->outlines, &run->hollows);
  clearmsg();
}

// Rubber along the creases and the rules of selections without a type,
// into the hollow list.
void addmasks(zdoc_tag* doc, const zRubberType* types, int typecount, const zRubberTypeSelect* sels, int count,
              const zrubbercontext* layout, regionrun* run) {
  const int mainentry = pickMainSelection(sels, count, types, typecount);
  // The masks join the hollow list, so this has to run before joinSideLists, which works with that
  // list.
  addCreaseMaskPieces(doc, sels, count, run->table, mainentry, &run->tablecount, run->edges, layout, &run->hollows);
  clearmsg();
}

// The pieces merged and finished, the parts of the region run freed.
void finishpieces(zdoc_tag* doc, const zRubberType* types, int typecount, const zRubberTypeSelect* sels, int count,
                  zRubberParams* params, zrubbercontext* layout, regionrun* run, const zitem* area = nullptr) {
  // Merging comes first, then the steps that need the creases, curves, edges and hollows of the
  // region run, and after freeparts those that need just the pieces. The list may be replaced or
  // emptied on the way, so callers read it from the run afterwards.
  mergeRubberPieces(doc, params, &run->pieces);
  if (area != nullptr) {
    // The merged pieces of one area are cut back at the side lists again:
    // the merge can carry them back over the masks.
    joinSideLists(doc, params, layout, run->outlines, &run->hollows, false, &run->pieces);
    clearmsg();
  }
  dropUnassignedGroups(1, &run->pieces);
  if (params != nullptr && params->mode == 2) reformBorderPieces(layout, run->pieces);
  cleanSplitEdges(params, sels, count, run->pieces);
  finishRubberPieces(doc, params, sels, count, types, layout, nullptr, run->table, run->creases, run->curves,
                     run->hollows, run->edges, &run->pieces);
  clearmsg();
  dropEmptyGroups(&run->pieces);
  repairPieceCorners(params, sels, count, &run->pieces);
  if (params != nullptr && params->counterLineCut != 0) cutAtCounterLines(doc, params, &run->pieces);
  fillSlotHoles(doc, sels, count, layout, run->edges, &run->pieces);
  // The last reader of these parts was fillSlotHoles; a step that needs the edges or hollows has
  // to stand before this line.
  run->freeparts();
  // Pieces leaving the area go before the rounding and the splitting, which
  // then work only on what stays.
  if (area != nullptr) keepPiecesInArea(0, area, &run->pieces);
  if (params != nullptr && params->roundSplitFlag != 0) roundSplitCorners(doc, params->splitCornerRadius, run->pieces);
  if (params != nullptr && params->extraEdgeLines != 0)
    splitLongPieces(doc, params, layout, sels, count, types, typecount, &run->pieces);
  else
    cleanMarkedPieces(run->pieces);
}

// Under a cover that also lies over the one-ups the open-outs are kept
// clear of the separators.
int splitlinesflag(const zrubbercontext& layout) { return layout.covermode != 0 && layout.coverflag == 0 ? 1 : 0; }

// Saves the sections as they are, so it must run before anything in them is deleted or added. A
// section that does not exist yet is skipped.
void recordbefore(zdoc_tag* doc) {
  if (zitemtree* rubber = rubbertree::rubber(doc)) undosavesection(doc, rubber);
  if (zitemtree* cover = rubbertree::cover(doc)) undosavesection(doc, cover);
}

void recordafter(zdoc_tag* doc, bool madetop) {
  (void)madetop;
  if (zitemtree* rubber = rubbertree::rubber(doc)) undorecordnode(doc, rubber);
  if (zitemtree* cover = rubbertree::cover(doc)) undorecordnode(doc, cover);
}

// Builds the region rubber of the whole layout and reduces it to one area, so that rules beyond
// the area's edge still shape the pieces. The caller owns the returned list, which may be empty.
zitemgroup* makeAreaRubber(zdoc_tag* doc, const zRubberType* types, int typecount, const zRubberTypeSelect* sels,
                           int count, zRubberParams* params, zrubbercontext* layout, const zitem* area) {
  regionrun run;
  runregion(doc, types, typecount, sels, count, params, layout, &run);
  keepPiecesInArea(0, area, &run.pieces);
  // An area lying off the sheet (the band above it) keeps its pieces.
  zsize_tag ae{};
  itemlistextent(area, &ae);
  // The cut to the sheet applies only when a sheet extent is known and the area reaches it.
  if (!isextentempty(&layout->sheetextent) && extentsoverlap(&ae, &layout->sheetextent))
    keepPiecesInRect(layout->sheetextent, &run.pieces);
  addmasks(doc, types, typecount, sels, count, layout, &run);
  keepPiecesInArea(0, area, &run.hollows);
  joinSideLists(doc, params, layout, run.outlines, &run.hollows, false, &run.pieces);
  clearmsg();
  // Filtered a second time, because the joining has worked on the pieces since the first.
  keepPiecesInArea(0, area, &run.pieces);
  finishpieces(doc, types, typecount, sels, count, params, layout, &run, area);
  return run.pieces;
}

}  // namespace

// Looks for rules standing above the layout and returns the height that parts them from it. The
// box round them is stored in the band and the layout, or the inverted empty box when there are
// none.
float upperBand(zdoc_tag* doc, zrubbercontext* layout, zsize_tag* band) {
  // Lower bounds above the upper ones mark an empty box, and the first union replaces them all.
  const zsize_tag none{1e11f, -1e11f, 1e11f, -1e11f};
  *band = none;
  const zsize_tag& l = layout->layoutextent;
  zitem* edges = getdieedges(doc, nullptr, nullptr, nullptr, nullptr);
  clearmsg();
  zitemgroup* chains = edges != nullptr ? additemstosection(doc, edges, 2, kTol) : nullptr;
  clearmsg();
  zsize_tag layoutrules = none;
  for (zitemgroup* g = chains; g != nullptr; g = g->next) {
    itemlistextent(g->items, &g->extent);
    if (g->items != nullptr && extentsoverlap(&g->extent, &l)) unionextent(&g->extent, &layoutrules);
  }
  // Needs the finished extent of the layout's own rules, hence the second pass. A chain belongs to
  // the band when its lowest point lies above their top.
  if (!isextentempty(&layoutrules) && layoutrules.ymax > 0)
    for (const zitemgroup* g = chains; g != nullptr; g = g->next)
      if (g->items != nullptr && g->extent.ymin > layoutrules.ymax) unionextent(&g->extent, band);
  for (zitemgroup* g = chains; g != nullptr; g = g->next) idelitemlist_impl(&g->items);
  freeitemgroups(chains);
  if (isextentempty(band) || !(band->ymax > 0)) {
    *band = none;
    layout->bandextent = none;
    return l.ymax + 100;
  }
  // Halfway across the gap: rules ending at 500 and a band starting at 540 give 520. The other
  // three sides get a margin of 15.
  const float lower = (layoutrules.ymax + band->ymin) / 2;
  *band = zsize_tag{band->xmin - 15, band->xmax + 15, lower, band->ymax + 15};
  layout->bandextent = *band;
  return lower;
}

// Drops the places where the die round the matching point differs from the one at the chosen
// point. Areas can agree in outline and still hold different rules. The chosen place itself is not
// tested, and if no die loop is found there the list stays as it is.
void keepCongruentAreas(zdoc_tag* doc, zcoord_tag point, const zitemgroup* hit, zitemgroup** places) {
  if (hit == nullptr || places == nullptr) return;
  auto loopat = [&](const zitem* area, zcoord_tag p) {
    zitem* loop = dieloopat(doc, area, p);
    clearmsg();
    if (loop != nullptr) joinitemchains(kTol, &loop);
    clearmsg();
    return loop;
  };
  zitem* own = loopat(hit->items, point);
  if (own == nullptr) return;
  for (zitemgroup** slot = places; *slot != nullptr;) {
    zitemgroup* g = *slot;
    if (g == hit) {
      slot = &g->next;
      continue;
    }
    zcoord_tag p{};
    // The chosen point is carried over by the placement, so the loop is looked for at the same
    // spot of the other area.
    transpoint(point.x, point.y, &g->transform, &p);
    zitem* there = loopat(g->items, p);
    const bool same = there != nullptr && translistsequalset(own, &g->transform, there);
    freechain(&there);
    if (same) {
      slot = &g->next;
      continue;
    }
    // The die differs there: the rubber made here does not fit it.
    *slot = g->next;
    g->next = nullptr;
    freeitemgroups(g);
  }
  freechain(&own);
}

// Rubbers the whole layout. The pieces are built and finished in memory, and the document is
// changed only from the opening of the edit on; when the region yields nothing the method returns
// 0 with the old rubber in place.
int makeAllRubber(zdoc_tag* doc, zview_tag* view, zRubberType* types, int typecount, zRubberTypeSelect* sels,
                  int count, zRubberParams* params, zRubberCoverParams* cover) {
  if (doc == nullptr || types == nullptr || sels == nullptr || typecount < 1 || count < 1) return 0;
  zrubbercontext layout;
  readlayout(doc, cover, &layout, params != nullptr ? static_cast<int>(params->extraEdgeLines) : 0);
  regionrun run;
  runregion(doc, types, typecount, sels, count, params, &layout, &run);
  if (run.pieces == nullptr) {
    run.freeparts();
    freelayout(&layout);
    return 0;
  }
  // Must come before masks and finishing: it thins the congruent one-ups out, and
  // copyCongruentRubber fills them again once the pieces are finished.
  prepareCongruentRubber(sels, count, &layout, &run.pieces);
  addmasks(doc, types, typecount, sels, count, &layout, &run);
  joinSideLists(doc, params, &layout, run.outlines, &run.hollows, false, &run.pieces);
  clearmsg();
  finishpieces(doc, types, typecount, sels, count, params, &layout, &run);
  copyCongruentRubber(sels, count, &layout, &run.pieces);
  zitemgroup* pieces = run.pieces;
  beginrubberedit(doc, view);
  // Read before the sections are made, as afterwards a rubber section exists in either case. It
  // decides at the end between recording changed sections and recording new ones.
  const bool hadrubber = rubbertree::rubber(doc) != nullptr;
  recordbefore(doc);
  bool made = false;
  ensureRubberSections(doc, &made);
  deleteRubberTypeSections(doc);
  deleteCoverElements(doc);
  clearTypeLinks(types, typecount);
  // Holes are cut after the copying to the one-ups, so each copy is cut by the holes at its own
  // place and not by those of the first.
  if (params != nullptr && params->subtractBoltHoles != 0)
    cutBoltHoles(doc, 0, params->boltHoleSize, params->boltHoleSize2, params->boltHoleOffset, &pieces);
  prepareautorubberpieces(doc, params, layout.striprules, sels, count, types, typecount, splitlinesflag(layout), 0,
                          pieces);
  // The types are linked before the pieces are stored, because this step writes the stored type
  // index into each piece.
  storetypes(doc, pieces, types, typecount);
  putrubberelmts(doc, pieces, nullptr, false);
  clearmsg();
  freeitemgroups(pieces);
  renamerubberelmts(doc, -1, false);
  clearmsg();
  if (layout.covermode != 0 && cover != nullptr) {
    zitemgroup* covering = makeCoverPieces(doc, cover, &layout, nullptr);
    if (covering != nullptr && cover->subtractBoltHoles != 0)
      cutBoltHoles(doc, 0, cover->boltHoleSize, cover->boltHoleSize2, cover->boltHoleOffset, &covering);
    if (covering != nullptr) putcoverelmts(doc, 1, &covering);
    freeitemgroups(covering);
    clearmsg();
  }
  if (hadrubber) {
    recordafter(doc, made);
  } else {
    undorecordnode(doc, rubbertree::rubber(doc));
    if (zitemtree* c = rubbertree::cover(doc)) undorecordnode(doc, c);
  }
  endrubberedit();
  freelayout(&layout);
  return 1;
}

// Rubbers the area at a point and the areas congruent to it. Returns 0 when there are no types or
// selections; otherwise 1, even if no area was found or no piece came out.
int makeRubberArea(zdoc_tag* doc, zview_tag* view, zRubberType* types, int typecount, zRubberTypeSelect* sels,
                   int count, zRubberParams* params, zRubberCoverParams* cover, int congruent, zcoord_tag* point) {
  if (typecount < 1 || count < 1) return 0;
  if (doc == nullptr || types == nullptr || sels == nullptr || point == nullptr) return 1;
  zrubbercontext layout;
  readlayout(doc, cover, &layout, params != nullptr ? static_cast<int>(params->extraEdgeLines) : 0);
  zitemgroup* hit = nullptr;
  zitemgroup* places = getAreaPlacements(doc, congruent, &layout, *point, &hit);
  clearmsg();
  zitemgroup* area = nullptr;
  // The placement with the identity transform is the area under the point. The pieces are built
  // there, and the other places receive moved copies.
  for (zitemgroup* g = places; g != nullptr; g = g->next)
    if (transisidentity(&g->transform)) area = g;
  if (area == nullptr || area->items == nullptr) {
    freeitemgroups(places);
    freelayout(&layout);
    return 1;
  }
  // An area at the sheet's top: above the die's rules there it is the
  // band of rules standing over the layout that is rubbered.
  bool inband = false;
  if (area->extent.ymax >= layout.sheetextent.ymax - kTol) {
    zsize_tag band{};
    layout.bandloweredge = upperBand(doc, &layout, &band);
    if (!isextentempty(&band) && band.ymax > 0 && point->y > layout.bandloweredge) {
      inband = true;
      // The box of the band replaces the area, so the congruent places found for the old outline
      // no longer apply and are freed.
      for (zitemgroup** slot = &places; *slot != nullptr;) {
        zitemgroup* g = *slot;
        if (g == area) {
          slot = &g->next;
          continue;
        }
        *slot = g->next;
        g->next = nullptr;
        freeitemgroups(g);
      }
      freechain(&area->items);
      area->items = laserpath::boxoutline(band, 14);
      area->extent = band;
    }
  } else {
    // Away from the sheet's top no band is looked for, and its lower edge is put 100 above the
    // sheet.
    layout.bandloweredge = layout.sheetextent.ymax + 100;
  }
  if (!inband) keepCongruentAreas(doc, *point, area, &places);
  for (zitemgroup* g = inband ? nullptr : places; g != nullptr; g = g->next) {
    zitem* pushed = pushBorderItems(&layout, g->items);
    if (pushed != nullptr) {
      freechain(&g->items);
      g->items = pushed;
    }
  }
  // A copy of its own, used for the pieces and again for the cover after the places have been
  // worked on.
  zitem* outline = copychain(area->items);
  zitemgroup* pieces = makeAreaRubber(doc, types, typecount, sels, count, params, &layout, outline);
  if (pieces != nullptr) {
    beginrubberedit(doc, view);
    const bool hadrubber = rubbertree::rubber(doc) != nullptr;
    recordbefore(doc);
    bool made = false;
    ensureRubberSections(doc, &made);
    clearTypeLinks(types, typecount);
    // Linked once on the original pieces, before the loop, so that the copies for each place carry
    // the same type index.
    storetypes(doc, pieces, types, typecount);
    for (zitemgroup* g = places; g != nullptr; g = g->next) {
      // Old rubber and cover in the place go first; done after the storing, this would remove the
      // new pieces as well.
      deleteRubberInLoop(doc, g->items, false);
      deleteCoverInLoop(doc, g->items, false);
      clearmsg();
      zitemgroup* moved = copyPiecesMoved(g->transform, pieces);
      // As with the whole layout, holes are cut from the moved copy, since their positions belong
      // to the place and need not repeat with the area.
      if (params != nullptr && params->subtractBoltHoles != 0)
        cutBoltHoles(doc, 0, params->boltHoleSize, params->boltHoleSize2, params->boltHoleOffset, &moved);
      prepareautorubberpieces(doc, params, layout.striprules, sels, count, types, typecount, splitlinesflag(layout),
                              0, moved);
      putrubberelmtsat(doc, moved, nullptr, false);
      clearmsg();
      freeitemgroups(moved);
    }
    renamerubberelmts(doc, -1, false);
    clearmsg();
    if (layout.covermode != 0 && cover != nullptr) {
      // Cover pieces are made for the chosen area and then moved to each place like the rubber.
      // The originals serve just as the pattern and are freed after the loop.
      zitemgroup* covering = makeCoverPieces(doc, cover, &layout, outline);
      for (zitemgroup* g = places; g != nullptr && covering != nullptr; g = g->next) {
        zitemgroup* moved = copyPiecesMoved(g->transform, covering);
        if (moved != nullptr && cover->subtractBoltHoles != 0)
          cutBoltHoles(doc, 0, cover->boltHoleSize, cover->boltHoleSize2, cover->boltHoleOffset, &moved);
        if (moved != nullptr) putcoverelmts(doc, 0, &moved);
        freeitemgroups(moved);
      }
      freeitemgroups(covering);
      clearmsg();
    }
    if (hadrubber) {
      recordafter(doc, made);
    } else {
      undorecordnode(doc, rubbertree::rubber(doc));
    }
    endrubberedit();
    freeitemgroups(pieces);
  }
  freechain(&outline);
  freeitemgroups(places);
  freelayout(&layout);
  return 1;
}
