// Designs pasted from files, the clipboard and other documents.
#include "core/cmds/pastedesign.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "core/exchange/importtuning.h"
#include "core/geom/bezierexpand.h"
#include "core/geom/congruence.h"
#include "core/geom/outlinefit.h"
#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/treemoves.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/filetype.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemlist.h"
#include "core/model/pastebuffer.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/ruleappend.h"
#include "core/style/typetables.h"
#include "core/ws/wsrestore.h"
#include "korvid/channels.h"
#include "korvid/context.h"

namespace {

// A file read at this level is a fold design: irestorepaste_impl rebuilds its lines with
// foldchains and carries its saved fold angles over.
constexpr int kFoldLevel = 1010;
// At this level pastedocument skips the shift to the paste position, so the items land on the
// coordinates they had in the file.
constexpr int kKeepCoordsLevel = 1012;
// Numbering starts at 2, so a name has 48 numbered variants, "_2" to "_49", before planembedded
// gives up.
constexpr int kMaxNumberedName = 49;
constexpr float kFoldContourTol = 0.0508f;

// An include is a node whose header carries a placement, whatever its kind, so callers must test
// for it before treating a node as a plain section.
bool isinclude(const zitemtree* n) { return n != nullptr && n->header != nullptr && n->header->placement != nullptr; }

// Every include node below the section, sections entered, includes not.
void collectincludes(zitemtree* section, std::vector<zitemtree*>* out) {
  // The nodes are gathered rather than handled during the walk, because flattenincludes deletes
  // them from the very tree being walked.
  foreachsectionentry(section, [&](zitemtree* n) {
    if (isinclude(n))
      out->push_back(n);
    else if (n->kind == TREE_SECTION)
      collectincludes(n, out);
  });
}

// Copies of every item below the section, includes not entered.
void flatcopies(zitemtree* section, zitem** list, zitem** tail) {
  // The list holds copies that belong to the caller, who must delete them; the section itself is
  // left as it was.
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) {
      if (n->item == nullptr) return;
      zitem* c = icopyitem_impl(n->item);
      c->next = nullptr;
      appenditemtail(c, list, tail);
    } else if (n->kind == TREE_SECTION && !isinclude(n)) {
      flatcopies(n, list, tail);
    }
  });
}

// Two designs count as the same when their flattened items are equal in number and match in both
// directions within 0.02 without any shift. A design without items matches nothing, not even
// another empty one, so it is not reused.
bool samedesign(zdoc_tag* a, zdoc_tag* b) {
  if (a == nullptr || b == nullptr || a->rootsection == nullptr || b->rootsection == nullptr) return false;
  zitem* la = nullptr;
  zitem* ta = nullptr;
  zitem* lb = nullptr;
  zitem* tb = nullptr;
  flatcopies(a->rootsection, &la, &ta);
  flatcopies(b->rootsection, &lb, &tb);
  const bool same = la != nullptr && lb != nullptr && countlist(la) == countlist(lb) &&
                    listsmatch(la, &identitytrans, 0.02f, lb) && listsmatch(lb, &identitytrans, 0.02f, la);
  // Both lists are copies made above, so they are deleted whatever the outcome; la and lb may be
  // null here when a design had no items.
  idelitemlist_impl(&la);
  idelitemlist_impl(&lb);
  return same;
}

// The file name without its design extension.
std::string basename(const char* name) {
  std::string s = name;
  // Only the last dot counts, and only the two known extensions are cut, in any letter case:
  // "box.v2.qrd" gives "box.v2", while "box.v2" stays whole. A name that starts with its only dot,
  // such as ".qrd", is kept as it is.
  const size_t dot = s.rfind('.');
  if (dot != std::string::npos && dot > 0) {
    std::string ext = s.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (ext == ".QRD" || ext == ".MFG") s.resize(dot);
  }
  return s;
}

// The result ends in ".qrd" even for a name that came with ".mfg": "lid.MFG" with 2 gives
// "lid_2.qrd". Text beyond 599 characters is cut off.
std::string numberedname(const char* name, int i) {
  char text[600];
  std::snprintf(text, sizeof text, "%s_%d.qrd", basename(name).c_str(), i);
  return text;
}

zdoc_tag* familymember(zdoc_tag* top, const std::string& name) {
  // The search starts behind the head of the chain, so the top document itself is not found by its
  // name. Letter case is ignored.
  for (zdoc_tag* d = top->docchainnext; d != nullptr; d = d->docchainnext)
    if (strcasecmp(d->docfilename, name.c_str()) == 0) return d;
  return nullptr;
}

}  // namespace

// Only decides; neither document is changed, so a false result leaves nothing to undo. The plans
// are appended in the order of the source's chain, and those made before a failure stay in the
// vector.
bool planembedded(zdoc_tag* target, zdoc_tag* source, std::vector<zembedplan>* plans) {
  zdoc_tag* top = target->docchaintop != nullptr ? target->docchaintop : target;
  for (zdoc_tag* g = source->docchainnext; g != nullptr; g = g->docchainnext) {
    zembedplan p{g, nullptr, g->docfilename};
    // Designs are compared with the target's only in a layout (mode 3). For another target the
    // plan just keeps the design's own name with no reuse.
    if (target->docmode == 3) {
      bool clash = false;
      for (zdoc_tag* d = top->docchainnext; d != nullptr && p.reuse == nullptr; d = d->docchainnext) {
        // The numbered variants are looked at too, so that pasting the same file again finds a
        // design that came in earlier as "box_2.qrd" instead of adding it a second time.
        bool named = strcasecmp(d->docfilename, g->docfilename) == 0;
        for (int i = 2; i <= kMaxNumberedName && !named; ++i)
          named = strcasecmp(d->docfilename, numberedname(g->docfilename, i).c_str()) == 0;
        if (!named) continue;
        if (samedesign(g, d)) {
          p.reuse = d;
          p.name = d->docfilename;
        } else if (strcasecmp(d->docfilename, g->docfilename) == 0) {
          // A clash is only noted here, because a later member with a numbered name may still
          // prove identical, and reuse takes precedence.
          clash = true;
        }
      }
      if (p.reuse == nullptr && clash) {
        // The cleared name marks that no number has been found yet. With different designs holding
        // "box.qrd" and "box_2.qrd", the loop stops at "box_3.qrd".
        p.name.clear();
        for (int i = 2; i <= kMaxNumberedName; ++i) {
          const std::string n = numberedname(g->docfilename, i);
          if (familymember(top, n) == nullptr) {
            p.name = n;
            break;
          }
        }
        // Taking a name another design holds would show that design
        // wherever the name is used.
        if (p.name.empty()) return false;
      }
    }
    plans->push_back(p);
  }
  return true;
}

namespace {

// Depth first: an image item, or a clip, clipped-image or filled colour
// section; "G3DIMAGE" is not searched below.
bool holdsimage(zitemtree* section) {
  bool found = false;
  foreachsectionentry(section, [&](zitemtree* n) {
    // The walk has no early exit, so once something is found the remaining entries are passed over
    // here.
    if (found) return;
    if (n->kind == TREE_LEAF) {
      found = n->item != nullptr && n->item->type == ITEM_IMAGE;
      return;
    }
    if (n->header == nullptr) return;
    const zsechead* h = n->header;
    // Codes 991 and 992 count on their own, whereas 1001 to 1999 count only with a stroke above 0.
    if (h->classcode == 991 || h->classcode == 992 || (h->classcode >= 1001 && h->classcode <= 1999 && h->stroke > 0)) {
      found = true;
      return;
    }
    if (std::strncmp(h->name, "G3DIMAGE  ", 10) == 0) return;
    // An included design's contents come along with the paste too.
    if (isinclude(n)) {
      const zdoc_tag* design = h->placement->document;
      found = design != nullptr && design->rootsection != nullptr && holdsimage(design->rootsection);
      return;
    }
    found = holdsimage(n);
  });
  return found;
}

// Both ends of a range belong to it. The numbers are in hundredths, as parseitemranges delivers
// them, so "1..5" covers 100 to 500.
bool inranges(const zitemranges* r, int n) {
  for (int i = 0; i < r->count; ++i)
    if (n >= r->from[i] && n <= r->to[i]) return true;
  return false;
}

void dropoutsideranges(zdoc_tag* doc, const zitemranges* ranges) {
  // The numbers are collected first and deleted afterwards, since deleting changes the tree under
  // the walk. Only the direct entries of the root are judged: a section stays or goes whole by its
  // own number.
  std::vector<int> gone;
  foreachsectionentry(doc->rootsection, [&](zitemtree* n) {
    // Entries numbered above 30000 stay whatever the ranges say.
    if (n->firstnum > 30000) return;
    if (!inranges(ranges, n->firstnum)) gone.push_back(n->firstnum);
  });
  for (int n : gone) deleteitembynum(doc->rootsection, n);
}

}  // namespace

// Takes over the chain and hands back the rebuilt one through the same pointer, so a caller must
// not keep pointers to the old items or to the old tail. A null or empty chain is left alone.
void contourbuild(zdoc_tag* doc, float tolerance, zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  // The chain is fitted as a section of its own, in the order it runs: the
  // outline simplification numbers and codes the fitted items as it puts
  // them back.
  zitemtree* holder = newnamedtreenode("");
  int n = 100;
  for (zitem* i = *chain; i != nullptr;) {
    // The link is read before it is cut, because the item joins the holder as a single item.
    zitem* next = i->next;
    i->next = nullptr;
    ashdr(i)->itemnum = static_cast<uint16_t>(n > 30000 ? 30000 : n);
    // Numbers run 100, 200 up to 29900 and then rise by 1, which keeps them ascending for 399
    // items; from there on 30000 repeats.
    n += n < 29900 ? 100 : 1;
    additemnode(doc, i, holder, nullptr);
    i = next;
  }
  *chain = nullptr;
  simplifysection(doc, tolerance, holder, false);
  gettreeitems(holder, chain);
  releasetree(&holder);
}

namespace {

// A closed chain of more than one item that is not a crease: Beziers
// become lines and arcs and the chain is rebuilt as a contour.
void closechain(zdoc_tag* doc, zitem** chain) {
  // The first item's type speaks for the whole chain, because foldchains joins only items of equal
  // type code.
  if (*chain == nullptr || (*chain)->next == nullptr || ashdr(*chain)->typecode == 2) return;
  expandbeziers(doc, chain);
  clearmsg();
  contourbuild(doc, kFoldContourTol, chain);
}

// Chains of a fold design: lines and Beziers joined end to start with the
// same rule type, each chain a section "L<n>".
// Copies of every item below the section in walk order, a null entry
// where a section starts or ends (includes not entered).
void walkwithbounds(zitemtree* section, std::vector<zitem*>* out) {
  // The null entries let foldchains see section borders in a flat list. Nested or empty sections
  // give several nulls in a row, which do no harm, as a null without an open chain is skipped. The
  // copies pass to the caller.
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) {
      if (n->item == nullptr) return;
      zitem* c = icopyitem_impl(n->item);
      c->next = nullptr;
      out->push_back(c);
    } else if (n->kind == TREE_SECTION && !isinclude(n)) {
      out->push_back(nullptr);
      walkwithbounds(n, out);
      out->push_back(nullptr);
    }
  });
}

}  // namespace

// Works on copies: a line or Bezier copy ends up in a chain, and any other copy is deleted on the
// way. The new tree is built apart and moved into the document's root at the end.
void foldchains(zdoc_tag* doc) {
  std::vector<zitem*> walked;
  walkwithbounds(doc->rootsection, &walked);
  std::vector<zitem*> chains;
  zitem* cur = nullptr;
  zitem* curtail = nullptr;
  // Both helpers treat whatever is not a line as a Bezier, so they may be called only after the
  // type check in the loop below.
  auto start = [](const zitem* i) {
    return i->type == ITEM_LINE ? zcoord_tag{asline(i)->geom.startx, asline(i)->geom.starty}
                                : static_cast<const zbezieritem*>(i)->p[0];
  };
  auto end = [](const zitem* i) {
    return i->type == ITEM_LINE ? zcoord_tag{asline(i)->geom.endx, asline(i)->geom.endy}
                                : static_cast<const zbezieritem*>(i)->p[3];
  };
  for (zitem* i : walked) {
    // A section's start or end closes the chain: a fold line never runs on
    // from one section into the next.
    if (i == nullptr) {
      if (cur != nullptr) {
        closechain(doc, &cur);
        chains.push_back(cur);
        // The tail must be dropped together with the head; otherwise the next item would be tested
        // against the end of a chain that is already closed and perhaps rebuilt.
        cur = curtail = nullptr;
      }
      continue;
    }
    // Other items are dropped without closing the chain, so two lines with such an item between
    // them in walk order can still join.
    if (i->type != ITEM_LINE && i->type != ITEM_BEZIER) {
      ideleteitem_impl(&i);
      continue;
    }
    bool joins = false;
    if (curtail != nullptr) {
      const zcoord_tag e = end(curtail), s = start(i);
      // The gap is measured per axis, not as a distance: an end at (1, 2) joins a start at (1.004,
      // 2.003) but not one at (1.006, 2). Only end to start is tried, so a line drawn the other
      // way round opens a new chain.
      joins = std::fabs(e.x - s.x) <= 0.005f && std::fabs(e.y - s.y) <= 0.005f &&
              ashdr(curtail)->typecode == ashdr(i)->typecode;
    }
    if (!joins && cur != nullptr) {
      closechain(doc, &cur);
      chains.push_back(cur);
      cur = curtail = nullptr;
    }
    appenditemtail(i, &cur, &curtail);
  }
  // Items lying directly in the root have no closing null behind them, so the last chain is
  // finished here.
  if (cur != nullptr) {
    closechain(doc, &cur);
    chains.push_back(cur);
  }
  zitemtree* root = newnamedtreenode("");
  int k = 0;
  for (zitem* c : chains) {
    ++k;
    char name[16];
    std::snprintf(name, sizeof name, "L%d", k);
    zitemtree* sec = newtreenode();
    // The section number follows the chain count up to 30000 and repeats from there, while the
    // name goes on counting.
    addsectionnode(sec, name, k > 30000 ? 30000 : k, root);
    // Numbering starts afresh in each chain's section, with the same steps as in contourbuild.
    int n = 100;
    for (zitem* i = c; i != nullptr;) {
      zitem* next = i->next;
      i->next = nullptr;
      ashdr(i)->itemnum = static_cast<uint16_t>(n > 30000 ? 30000 : n);
      n += n < 29900 ? 100 : 1;
      additemnode(doc, i, sec, nullptr);
      i = next;
    }
  }
  moveitemtree(root, doc->rootsection);
  // The contents have moved to the document's root, so this releases the temporary root.
  ideletetree_impl(&root);
}

namespace {

// The includes of the tree replaced by copies of their designs' items.
void flattenincludes(zdoc_tag* source, zitemtree* section) {
  std::vector<zitemtree*> includes;
  collectincludes(section, &includes);
  for (zitemtree* inc : includes) {
    zplacement* p = inc->header->placement;
    zdoc_tag* design = p->document;
    zitemtree* holder = inc->header->parentnode;
    if (holder == nullptr || design == nullptr || design->rootsection == nullptr) continue;
    char name[11];
    // The header's name is ten characters padded with blanks and is copied without relying on a
    // terminator. Trimming turns "BOX" with seven blanks into "BOX".
    std::memcpy(name, inc->header->name, 10);
    name[10] = '\0';
    for (int i = 9; i >= 0 && name[i] == ' '; --i) name[i] = '\0';
    const int number = inc->firstnum;
    // The copy is made before the include is deleted, because the placement and its transform
    // belong to the node that goes away.
    zitemtree* copy = duplicatetree(design->rootsection, &p->transform);
    deleteitembynum(holder, number);  // releases the use of the design
    if (copy == nullptr) continue;
    zitemtree* sec = newtreenode();
    // The new section takes the include's name and number, and with them its place in the parent,
    // which is why both were read before the deletion.
    addsectionnode(sec, name, number, holder);
    moveitemtree(copy, sec);
    ideletetree_impl(&copy);
    zenviron env{};
    initenviron(source, sec, &env);
    // The copied items used the embedded design's rule types, which are merged into the source's
    // here. When pastedocument later merges the source into the target, these items are then
    // covered like the source's own.
    mergeruletypes(design, 0, &env);
    clearmsg();
  }
}

}  // namespace

// "1,3..5,10.." gives 100 to 100, 300 to 500 and 1000 to 32767. On false the record may hold the
// ranges read before the bad token, so it must not be used then. An empty or blank text is false
// as well.
bool parseitemranges(const char* text, zitemranges* out) {
  out->count = 0;
  if (text == nullptr) return false;
  // Commas count as blanks; each token is "a", "..b", "a..b" or "a..".
  std::string all(text);
  for (char& c : all)
    if (c == ',') c = ' ';
  size_t pos = 0;
  auto number = [](const std::string& t, double* v) {
    if (t.empty() || t.size() > 131) return false;
    char* end = nullptr;
    *v = std::strtod(t.c_str(), &end);
    // The whole token has to be a number, so "3x" fails. The upper bound of 327.67 is 32767 in
    // hundredths, the same value an open end gets.
    return *end == '\0' && *v >= 0.0 && *v <= 327.67;
  };
  // The added 0.1 makes up for binary fractions before the cut to an integer: 1.15 * 100 comes out
  // just below 115 and would otherwise become 114.
  auto hundredths = [](double v) { return static_cast<int32_t>(v * 100.0 + 0.1); };
  while (pos < all.size()) {
    while (pos < all.size() && all[pos] == ' ') ++pos;
    if (pos >= all.size()) break;
    size_t stop = all.find(' ', pos);
    if (stop == std::string::npos) stop = all.size();
    const std::string token = all.substr(pos, stop - pos);
    pos = stop;
    // One range more than the record can hold makes the whole list fail rather than dropping the
    // surplus silently.
    if (token.size() > 131 || out->count >= kMaxItemRanges) return false;
    const size_t dots = token.find("..");
    double a = 0.0, b = 0.0;
    int32_t from = 0, to = 0;
    if (dots == std::string::npos) {
      if (!number(token, &a)) return false;
      from = to = hundredths(a);
    } else {
      const std::string left = token.substr(0, dots), right = token.substr(dots + 2);
      if (!left.empty() && !number(left, &a)) return false;
      if (!right.empty() && !number(right, &b)) return false;
      // A bare ".." names no end at all and is refused, as is a range that runs backwards, such as
      // "5..3".
      if (left.empty() && right.empty()) return false;
      from = left.empty() ? 0 : hundredths(a);
      to = right.empty() ? 32767 : hundredths(b);
      if (to < from) return false;
    }
    out->from[out->count] = from;
    out->to[out->count] = to;
    ++out->count;
  }
  return out->count > 0;
}

namespace {

// Inner nodes carry the lowest and highest number below them.
void refreshnumbers(zitemtree* n) {
  // Leaves and nodes with a header carry numbers of their own, so the recursion stops there; only
  // the header-less nodes that join them are recomputed.
  if (n == nullptr || n->kind == TREE_LEAF || n->header != nullptr) return;
  refreshnumbers(n->left);
  refreshnumbers(n->right);
  // With one child missing, the other supplies both bounds.
  zitemtree* low = n->left != nullptr ? n->left : n->right;
  zitemtree* high = n->right != nullptr ? n->right : n->left;
  if (low == nullptr) return;
  n->firstnum = low->firstnum;
  n->lastnum = high->lastnum;
}

}  // namespace

void pastenumbering(bool keep, zitemtree* entry) {
  if (keep || entry == nullptr || entry->kind == TREE_LEAF) return;
  std::vector<zitemtree*> top;
  // The entries are gathered first because the step depends on how many there are. Items inside a
  // nested section are not visited and keep their numbers.
  foreachsectionentry(entry, [&](zitemtree* n) { top.push_back(n); });
  if (top.empty()) return;
  int step = 0;
  itemnumberstep(100, 29900, static_cast<int>(top.size()), 100, &step);
  if (step <= 0) {
    // Too many to number afresh: the numbers they brought stay, so that no
    // item is lost to a clash.
    clearmsg();
    return;
  }
  int k = 100;
  for (zitemtree* n : top) {
    n->firstnum = n->lastnum = static_cast<int16_t>(k);
    // A leaf's number is held both in the node and in the item's header, and the two must agree.
    if (n->kind == TREE_LEAF && n->item != nullptr) ashdr(n->item)->itemnum = static_cast<uint16_t>(k);
    k += step;
  }
  // Order is kept, so the tree's shape stays valid; only the bounds move.
  refreshnumbers(entry->left);
  refreshnumbers(entry->right);
}

// The source is used up on every path, even when no entry could be made. In mode 1 adoptembedded
// must have run before, since the designs are looked up by the names it sets.
void pastedocument(zdoc_tag* target, zdoc_tag* source, zcoord_tag position, bool keepnumbering, int mode,
                   int filelevel) {
  if (source->rootsection == nullptr) {
    freedoc(source);
    return;
  }
  if (source->workenv.node == nullptr) initenviron(source, source->rootsection, &source->workenv);
  zdoc_tag* ttop = target->docchaintop != nullptr ? target->docchaintop : target;
  if (mode == 1) {
    std::vector<zitemtree*> includes;
    collectincludes(source->rootsection, &includes);
    for (zitemtree* inc : includes) {
      zplacement* p = inc->header->placement;
      zdoc_tag* mine = p->document != nullptr ? familymember(ttop, p->document->docfilename) : nullptr;
      // An adopted design already sits in the target's family and finds itself, so its use count
      // stays. A reused one finds the target's copy, and the use moves over to that.
      if (mine == nullptr || mine == p->document) continue;
      ++mine->usecount;
      --p->document->usecount;
      p->document = mine;
    }
  } else if (mode == 2) {
    flattenincludes(source, source->rootsection);
  }
  // A section "FOLDED" is pasted alone and the rest of the source is left behind. Without one the
  // whole root goes, minus its "PASTE" and "REBUILD" sections.
  zitemtree* pasted = findsubsection(source->rootsection, "FOLDED");
  clearmsg();
  if (pasted == nullptr) {
    pasted = source->rootsection;
    for (const char* gone : {"PASTE", "REBUILD"}) {
      zitemtree* s = findsubsection(pasted, gone);
      clearmsg();
      if (s != nullptr) deleteitembynum(pasted, s->firstnum);
    }
  }
  // The corner at lowest x and highest y lands on the position: with xmin 2, ymax 9 and position
  // (10, 5) the shift is (8, -4). An empty extent has no such corner, so nothing is moved.
  if (filelevel != kKeepCoordsLevel && !isextentempty(&pasted->extent)) {
    ztransform_tag t = identitytrans;
    t.tx = position.x - pasted->extent.xmin;
    t.ty = position.y - pasted->extent.ymax;
    transformsectiontree(&t, pasted);
  }
  const int n = igetlastpasteitem_impl(target) + 1;
  clearmsg();
  // The number is one above the last paste entry but at most 30000.
  zitemtree* entry = newpasteentry(target, n > 30000 ? 30000 : n);
  if (entry != nullptr) {
    moveitemtree(pasted, entry);
    pastenumbering(keepnumbering, entry);
    // The pasted items take the target's codes for the source's types.
    zdoc_tag* keepcur = getcurdoc();
    // The target is made the current document for the merge, and the caller's current document is
    // put back afterwards.
    setcurdoc(target);
    zenviron dest{};
    initenviron(target, entry, &dest);
    mergeruletypes(source, 0, &dest);
    setcurdoc(keepcur);
    clearmsg();
  }
  // This releases what the source still holds, not the record itself: irestorepaste_impl frees
  // that after the call.
  freedoc(source);
  refreshtypetables(target);
  clearmsg();
}

// Must run before pastedocument, which finds the designs by the names set here and then frees the
// source.
void adoptembedded(zdoc_tag* target, zdoc_tag* source, const std::vector<zembedplan>& plans) {
  zdoc_tag* top = target->docchaintop != nullptr ? target->docchaintop : target;
  float ones = 0.0f;
  getrealvarbyname(target, "LAY.N1UPS", &ones);
  clearmsg();
  // New designs are counted on from the layout's present number: with 2 there and one design
  // added, the variables become "LAY.FIL3." and the count 3.
  int n1 = static_cast<int>(ones);
  for (const zembedplan& p : plans) {
    // A reused design is found again by the name of the target's design.
    std::snprintf(p.design->docfilename, sizeof p.design->docfilename, "%s", p.name.c_str());
    // A reused design only needed its name; its record stays in the source's family.
    if (p.reuse != nullptr) continue;
    // The design record moves into the target's family under its name.
    zdoc_tag** link = &source->docchainnext;
    while (*link != nullptr && *link != p.design) link = &(*link)->docchainnext;
    if (*link == nullptr) continue;
    *link = p.design->docchainnext;
    // The record is cut loose before it is appended, or the source's following designs would come
    // along into the target's chain.
    p.design->docchainnext = nullptr;
    p.design->docchaintop = top;
    zdoc_tag** end = &top->docchainnext;
    while (*end != nullptr) end = &(*end)->docchainnext;
    *end = p.design;
    // The layout draws the design with its own table of rule types; the
    // target learns them, the design's items keep their codes.
    appendruletypes(target, p.design);
    clearmsg();
    ++n1;
    char var[64];
    std::snprintf(var, sizeof var, "LAY.FIL%d.", n1);
    definevarbyname(target, var);
    std::snprintf(var, sizeof var, "LAY.FIL%d.NG1", n1);
    setrealvarbyname(target, var, 1.0f);
    std::snprintf(var, sizeof var, "LAY.FIL%d.NS1", n1);
    setrealvarbyname(target, var, 1.0f);
    clearmsg();
  }
  setrealvarbyname(target, "LAY.N1UPS", static_cast<float>(n1));
  clearmsg();
}

int icopypastedoc_impl(zdoc_tag* target, zdoc_tag* source, zcoord_tag position, int keepnumbering) {
  if (target == nullptr || source == nullptr) return 0;
  setcurdoc(target);
  // Mode 0 and level 0 mean that embedded designs are left alone and the contents are moved to the
  // position. The target remains the current document afterwards.
  pastedocument(target, source, position, keepnumbering != 0, 0, 0);
  return 1;
}

// Reads into a temporary document first, so the target's tree is not touched until the read and
// the naming plan have succeeded.
int irestorepaste_impl(const char* folder, const char* name, const zfileiofns_tag* table, zdoc_tag* doc,
                       zview_tag* view, zcoord_tag position, int epsfmode, const zitemranges* ranges,
                       int* outflag) {
  if (doc == nullptr || doc->rootsection == nullptr || (name == nullptr && table == nullptr)) return 0;
  isetcurrdocview(doc, view);
  clearmsg();
  char keepdir[4096] = {0};
  const bool moved = folder != nullptr && folder[0] != '\0';
  // The folder is changed before the file type is looked up and the file read, so a relative name
  // is resolved within it. If the change fails, the function returns before anything is allocated.
  if (moved) {
    getcurdir(keepdir, sizeof keepdir);
    if (changedir(folder) != 0) {
      if (msgok()) setmsg("UFAVOL");
      return 0;
    }
  }
  bool epsf = false;
  if (epsfmode == 2 && name != nullptr && name[0] != '\0') {
    epsf = getfiletypebyname(nullptr, name) == FILETYPE_EPSF;
    clearmsg();
  }
  auto* tmp = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  if (tmp == nullptr) std::abort();
  initdoc(tmp);
  tmp->unitscale = doc->unitscale;
  int status = 0;
  int oldformat = 0;
  char text[kRestoreTextSize + 1] = {0};
  // The pending code and the level are globals, so they are reset to keep values from an earlier
  // read from being taken for this one.
  gwork->pendingcode[0] = ' ';
  gwslastlevel = 0;
  restorefile(tmp, name != nullptr ? name : "", 0, kRestoreInto, nullptr, table, &oldformat, nullptr, 0, 0, 0, text,
              &status, nullptr);
  // A code starting with 'W' does not stop the paste, while a pending "UIFEOF" is raised to a real
  // message and does.
  if (gwork->messagecode[0] == 'W') clearmsg();
  if (msgok() && std::memcmp(gwork->pendingcode, "UIFEOF", 6) == 0) setmsg("UIFEOF");
  gwork->pendingcode[0] = ' ';
  const int level = gwslastlevel;
  int result = 0;
  std::vector<zembedplan> plans;
  bool planned = msgok() && tmp->rootsection != nullptr;
  if (planned && !planembedded(doc, tmp, &plans)) {
    planned = false;
    setmsg("UPSNAM");
  }
  if (planned) {
    // Without embedded designs there is nothing to settle (0). A layout takes the designs into its
    // family (1), and any other target receives their items instead (2).
    const int mode = tmp->docchainnext == nullptr ? 0 : doc->docmode == 3 ? 1 : 2;
    // What the file holds answers the image question, before any of it is
    // left out or prepared.
    if (outflag != nullptr && *outflag == 0) *outflag = holdsimage(tmp->rootsection) ? 1 : 0;
    if (ranges != nullptr) dropoutsideranges(tmp, ranges);
    // The colour sections of an EPSF drawing are prepared as an import.
    if (epsf && tmp->rootsection != nullptr) ipostimportepsf_impl(tmp, 2);
    if (mode == 1) adoptembedded(doc, tmp, plans);
    float folds = 0.0f;
    const bool fold = level == kFoldLevel;
    bool foldcopied = false;
    if (fold) {
      foldchains(tmp);
      // Variables are read with the temporary document as the current one and written after
      // switching back, so the angles are held in a vector in between.
      setcurdoc(tmp);
      const bool saved = getrealvarbyname(tmp, "FOLDC.NFOLDS", &folds) != 0;
      std::vector<float> angles;
      for (int i = 1; saved && i <= static_cast<int>(folds) && i <= 30000; ++i) {
        char var[32];
        std::snprintf(var, sizeof var, "FOLDC.A%d", i);
        float a = 0.0f;
        // A missing angle is stored as 0 to keep the positions in step: with three folds and no
        // "FOLDC.A2", the third angle is still written as "FOLDC.A3".
        angles.push_back(getrealvarbyname(tmp, var, &a) != 0 ? a : 0.0f);
      }
      setcurdoc(doc);
      clearmsg();
      if (saved && folds != 0.0f) {
        definevarbyname(doc, "FOLDC.");
        setrealvarbyname(doc, "FOLDC.NFOLDS", folds);
        for (size_t i = 0; i < angles.size(); ++i) {
          char var[32];
          std::snprintf(var, sizeof var, "FOLDC.A%d", static_cast<int>(i) + 1);
          setrealvarbyname(doc, var, angles[i]);
        }
        foldcopied = true;
      }
      clearmsg();
    }
    pastedocument(doc, tmp, position, false, mode, level);
    std::free(tmp);
    tmp = nullptr;
    // The entry's number is known only once the paste is done, so it is recorded last.
    if (foldcopied) setrealvarbyname(doc, "FOLDC.PASTEN", static_cast<float>(igetlastpasteitem_impl(doc)));
    clearmsg();
    result = 1;
  } else {
    clearmsg();
  }
  // After a paste tmp is null and was freed above; this branch releases a document that was read
  // but not pasted.
  if (tmp != nullptr) {
    freedoc(tmp);
    std::free(tmp);
  }
  if (moved) changedir(keepdir);
  clearmsg();
  return result;
}
