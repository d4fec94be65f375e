// COPYC, COPYD, PASTE and PASTED: the verbs over a document's paste buffer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/cmds/copyitems.h"
#include "core/cmds/edithelpers.h"
#include "core/cmds/handlers.h"
#include "core/cmds/imagecmds.h"
#include "core/cmds/pastedistribution.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/cmdtransform.h"
#include "core/lang/itemcollect.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/oneupplacement.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemfilter.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/pastebuffer.h"
#include "core/model/plothints.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

constexpr int kPathBuf = 4096;

// The working section kept as its path across changes of the tree (section
// nodes move when their parent grows) and put back with the current item.
class zkeepwork {
 public:
  zkeepwork(zdoc_tag* doc, zview_tag* view) : doc_(doc), view_(view) {
    getenvironpath(&view->workenv, path_, sizeof path_);
    cur_ = view->curitem;
  }
  // Runs on every return of a command that made one, failures included, and looks the path up
  // again from the root section.
  ~zkeepwork() {
    // Declared before the lookup so that it is destroyed last: the command's own message has to
    // outlast the lookup and the clearmsg below.
    zkeepmsg keep;
    zenviron root{};
    initenviron(doc_, doc_->rootsection, &root);
    zenviron back{};
    findsectionbyname(path_, static_cast<int>(std::strlen(path_)), &root, &back);
    // If the path no longer leads to a section, the view's environment is left as it stands.
    if (msgok() && back.node != nullptr) view_->workenv = back;
    clearmsg();
    view_->curitem = cur_;
  }
  // A copy would put the working section back a second time.
  zkeepwork(const zkeepwork&) = delete;
  zkeepwork& operator=(const zkeepwork&) = delete;

 private:
  zdoc_tag* doc_;
  zview_tag* view_;
  char path_[kPathBuf];
  uint16_t cur_;
};

// On true the document, its root section and the view are all non-null, and the commands use them
// without testing again.
bool curdocview(zdoc_tag** doc, zview_tag** view) {
  *doc = getcurdoc();
  *view = getcurview();
  if (*doc == nullptr || *view == nullptr || (*doc)->rootsection == nullptr) {
    setmsg("UWSCUR");
    return false;
  }
  return true;
}

// The entry number of the value v (-0.02..30000, whole).
int entrynumber(int v) {
  int16_t n = 0;
  getkeycount(v, &n);
  return n;
}

// Drops the top-level sub-sections of class 99 (paste buffers and other
// hidden layers) from a marked list.
void dropclass99(zitem** list) {
  // Points at the link that leads to the current entry, so cutting out the first entry needs no
  // special case.
  zitem** link = list;
  while (*link != nullptr) {
    zitem* i = *link;
    if (i->type == ITEM_SECTION && ashdr(i)->typecode == kPasteClass) {
      int depth = 0;
      zitem* last = i;
      for (zitem* j = i; j != nullptr; j = j->next) {
        // Section starts add one and section ends take one away, so a section holding another runs
        // 1, 2, 1, 0, and the zero marks its own end.
        if (j->type == ITEM_SECTION) ++depth;
        if (j->type == ITEM_SECEND) --depth;
        last = j;
        if (depth == 0) break;
      }
      *link = last->next;
      // The entry is cut off from the rest before it is freed, otherwise the deletion would run on
      // through the remaining list.
      last->next = nullptr;
      idelitemlist_impl(&i);
      continue;
    }
    // Skip a whole nested section at once.
    if (i->type == ITEM_SECTION) {
      int depth = 0;
      zitem* j = i;
      for (; j != nullptr; j = j->next) {
        if (j->type == ITEM_SECTION) ++depth;
        if (j->type == ITEM_SECEND) --depth;
        if (depth == 0) break;
      }
      // Goes on after the matching end, so a class 99 section inside another section is kept. A
      // section without an end has nothing after it to look at, and the loop stops.
      link = j != nullptr ? &j->next : &i->next;
      if (j == nullptr) break;
      continue;
    }
    link = &i->next;
  }
}

// The end of the entry that starts at i (i itself for a plain item).
zitem* entryend(zitem* i) {
  if (i->type != ITEM_SECTION) return i;
  int depth = 0;
  zitem* last = i;
  for (zitem* j = i; j != nullptr; j = j->next) {
    if (j->type == ITEM_SECTION) ++depth;
    if (j->type == ITEM_SECEND) --depth;
    last = j;
    if (depth == 0) break;
  }
  return last;
}

// A group copied whole keeps only what the view shows of it; the groups it
// holds are sorted the same way.
bool showngroup(const zitem* section) {
  const int c = static_cast<const zitemhdr*>(section)->typecode;
  return c >= 991 && c <= 2000;
}

// Filters the items between a section's start and its end. Sections inside are not tested against
// the filter themselves; they are entered if their class counts as a group and otherwise kept
// whole.
void dropunshowningroup(zdoc_tag* doc, const zview_tag* view, zitem* section) {
  zitem** link = &section->next;
  while (*link != nullptr && (*link)->type != ITEM_SECEND) {
    zitem* i = *link;
    zitem* last = entryend(i);
    if (i->type == ITEM_SECTION) {
      if (showngroup(i)) dropunshowningroup(doc, view, i);
      // The end is looked up again, because the recursion may have freed items of this entry.
      link = &entryend(i)->next;
      continue;
    }
    if (!itempassesselfilter(doc, view->viewfilter, i)) {
      *link = last->next;
      last->next = nullptr;
      idelitemlist_impl(&i);
      continue;
    }
    link = &last->next;
  }
}

// Leaves out the top-level entries the view's item filter hides, then
// numbers the rest from 100 by a step that fits them all (sub-sections named
// "S<n>", a class below 100 cleared). False with "UILSPA" when they do not
// fit: numbers clipped at the top would make items overwrite each other.
bool filtertopentries(zdoc_tag* doc, const zview_tag* view, zitem** list) {
  int count = 0;
  for (zitem** link = list; *link != nullptr;) {
    zitem* i = *link;
    zitem* last = entryend(i);
    if (i->type != ITEM_SECEND && !itempassesselfilter(doc, view->viewfilter, i)) {
      *link = last->next;
      last->next = nullptr;
      idelitemlist_impl(&i);
      continue;
    }
    if (i->type == ITEM_SECTION && showngroup(i)) {
      dropunshowningroup(doc, view, i);
      // Looked up again, as the call above may have removed items of the entry.
      last = entryend(i);
    }
    if (i->type != ITEM_SECEND) ++count;
    link = &last->next;
  }
  // An empty list is no failure; the caller sorts it out afterwards.
  if (count == 0) return true;
  int step = 0;
  if (itemnumberstep(100, 29900, count, view->itemstep, &step) <= 0 || step <= 0) {
    if (msgok()) setmsg("UILSPA");
    return false;
  }
  int n = 100, sections = 0;
  // Moves from entry to entry, so the contents of sections keep their own numbers. With a step of
  // 100, a line, a section and a line get 100, 200 and 300, and the section is named "S1".
  for (zitem* i = *list; i != nullptr; i = entryend(i)->next) {
    if (i->type == ITEM_SECEND) continue;
    ashdr(i)->itemnum = static_cast<uint16_t>(n);
    n += step;
    // Includes get a number but keep their name and class.
    if (i->type != ITEM_SECTION || assection(i)->include != 0) continue;
    char name[32];
    std::memset(name, ' ', sizeof name);
    const int len = std::snprintf(name, sizeof name, "S%d", ++sections);
    // Replaces the terminator that snprintf wrote, as the name field is padded with blanks.
    if (len > 0 && len < static_cast<int>(sizeof name)) name[len] = ' ';
    std::memcpy(assection(i)->name, name, sizeof assection(i)->name);
    if (ashdr(i)->typecode < 100) ashdr(i)->typecode = 0;
  }
  return true;
}

// Copies a node of any kind into the target: a leaf by its item, anything else as a whole
// duplicated subtree that is then joined on.
void addnodecopy(zdoc_tag* doc, zitemtree* node, zitemtree* target) {
  if (node->kind == TREE_LEAF) {
    if (node->item != nullptr) additemnode(doc, icopyitem_impl(node->item), target, nullptr);
    return;
  }
  zitemtree* copy = duplicatetree(node, nullptr);
  if (copy != nullptr) ijointree_impl(copy, target);
}

zitemtree* firstchild(zitemtree* section) {
  zitemtree* first = nullptr;
  foreachsectionentry(section, [&](zitemtree* n) {
    // The walk cannot be stopped early, so later entries are just passed over.
    if (first == nullptr) first = n;
  });
  return first;
}

// The first leaf below a section, depth first in number order.
zitemtree* firstleaf(zitemtree* section) {
  zitemtree* found = nullptr;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (found != nullptr) return;
    if (n->kind == TREE_LEAF)
      found = n;
    else if (n->kind == TREE_SECTION)
      found = firstleaf(n);
  });
  return found;
}

// Whether the tree holds an include (an embedded design).
bool holdsincludes(zitemtree* section) {
  bool any = false;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (any) return;
    if (n->kind == TREE_INCLUDE)
      any = true;
    else if (n->kind == TREE_SECTION)
      any = holdsincludes(n);
  });
  return any;
}

// The result is the sum of two adjacent sides, taken from the corners, so turning the image does
// not change it: sides of 3 and 4 give 7. The sum of the two extra values goes out through q.
float imagemeasure(const zimageitem* im, float* q) {
  *q = im->extreals[0] + im->extreals[1];
  const float a = std::hypot(im->corners[1].x - im->corners[0].x, im->corners[1].y - im->corners[0].y);
  const float b = std::hypot(im->corners[2].x - im->corners[1].x, im->corners[2].y - im->corners[1].y);
  return a + b;
}

// Every referenced image takes a scaled copy of the entry's image, placed
// on the corner, edge middle or centre the keywords choose.
void replaceimages(zdoc_tag* doc, zitemtree* entry, zselitemref* refs) {
  zitemtree* leaf = firstleaf(entry);
  if (leaf == nullptr || leaf->item == nullptr || leaf->item->type != ITEM_IMAGE) {
    setmsg("UILDAT");
    return;
  }
  // The default 4 is column 1 and row 1, the centre.
  int16_t a = 4;
  getjustification(&a);
  if (!msgok()) return;
  const zimageitem* source = asimage(leaf->item);
  float qnew0 = 0.0f;
  const float mnew0 = imagemeasure(source, &qnew0);
  // Written as a negation so that a NaN is refused as well.
  if (!(mnew0 > 1e-6f) || !std::isfinite(mnew0)) {
    setmsg("UILDAT");
    return;
  }
  struct ztarget {
    zenviron env;
    int number;
  };
  // Environment and number are kept, not the node, because replacing an image changes the tree.
  std::vector<ztarget> targets;
  foreachrefnode(refs, [&](const zselitemref& e, zitemtree*, int number, zitemtree* node) {
    if (node != nullptr && node->kind == TREE_LEAF && node->item != nullptr && node->item->type == ITEM_IMAGE)
      targets.push_back({e.env, number});
  });
  for (const ztarget& t : targets) {
    zitemtree* node = nullptr;
    finditembynum(t.env.node, t.number, &node);
    if (node == nullptr || node->kind != TREE_LEAF || node->item == nullptr) continue;
    const zimageitem* old = asimage(node->item);
    float qold = 0.0f;
    const float mold = imagemeasure(old, &qold);
    zsize_tag oldext;
    itemextent(doc, node->item, 1, &oldext);
    zitem* copy = icopyitem_impl(leaf->item);
    float qnew = 0.0f;
    const float mnew = imagemeasure(asimage(copy), &qnew);
    // The ratio of the side sums: an old image of 10 by 20 and a new one of 5 by 10 give 30 / 15 =
    // 2. When both images have a positive q, the ratio is multiplied by qnew / qold.
    float r = mold / mnew;
    if (qold > 0.0f && qnew > 0.0f) r = r * qnew / qold;
    // Catches a division by zero, a NaN and an old image without size. The copy is not in the tree
    // yet and has to be freed here; images replaced before this one stay replaced.
    if (!std::isfinite(r) || r <= 0.0f) {
      ideleteitem_impl(&copy);
      setmsg("UILDAT");
      return;
    }
    ztransform_tag s = identitytrans;
    s.m11 = r;
    s.m22 = r;
    // Scaling also shifts the image, so the extent is measured after it and the move is worked out
    // from that.
    itranspitem_impl(&s, copy);
    zsize_tag newext;
    itemextent(doc, copy, 1, &newext);
    const int col = a % 3, row = a / 3;
    // Column 0 lines up the left edges, 1 the centres and 2 the right edges. For an old image from
    // 0 to 10 and a new one from 2 to 6, dx is -2, 1 or 4. Rows work the same way from the top
    // edge down.
    const float dx = ((oldext.xmin - newext.xmin) * (2 - col) + (oldext.xmax - newext.xmax) * col) / 2.0f;
    const float dy = ((oldext.ymax - newext.ymax) * (2 - row) + (oldext.ymin - newext.ymin) * row) / 2.0f;
    ztransform_tag m = identitytrans;
    m.tx = dx;
    m.ty = dy;
    itranspitem_impl(&m, copy);
    ashdr(copy)->itemnum = static_cast<uint16_t>(t.number);
    // The old image has to be saved for undo before it is deleted; the new one is recorded after
    // it has taken the number.
    undosaveitem(doc, &t.env, t.number);
    deleteitembynum(t.env.node, t.number);
    additemnode(doc, copy, t.env.node, nullptr);
    undorecordenvitem(doc, &t.env, t.number);
  }
}

// "(" path "," number ")" of an item below the section.
void foldreftext(zitemtree* section, int number, char* out, int size) {
  char path[kPathBuf];
  nodepathtext(section, path);
  const char* p = path[0] == ':' ? path + 1 : path;
  std::snprintf(out, static_cast<size_t>(size), "(%s,%4.2f)", p, number / 100.0);
}

// The saved fold angles of the document become the fold angle variables of
// the crease lines of the pasted section.
void convertfoldcopies(zdoc_tag* doc, zitemtree* made, int folds) {
  deletevarbyname(doc, "FOLDA.");
  clearmsg();
  definevarbyname(doc, "FOLDA.");
  clearmsg();
  setrealvarbyname(doc, "FOLDA.NFOLDS", static_cast<float>(folds));
  int i = 0;
  int base = 0;
  float lowest = 1e10f;
  // Crease lines of sections of class 0..2 or 100 and up, depth first.
  auto walk = [&](auto& self, zitemtree* section, bool usable) -> void {
    foreachsectionentry(section, [&](zitemtree* n) {
      if (n->kind == TREE_LEAF) {
        if (!usable || n->item == nullptr || n->item->type != ITEM_LINE || ashdr(n->item)->typecode != 2) return;
        // Counted before the angle is looked up, so a crease without a saved angle still uses up
        // its number and the later ones stay matched.
        ++i;
        char name[64];
        std::snprintf(name, sizeof name, "FOLDC.A%d", i);
        float angle = 0.0f;
        if (getrealvarbyname(doc, name, &angle) == 0) {
          clearmsg();
          return;
        }
        char ref[kPathBuf + 64];
        foldreftext(section, n->firstnum, ref, sizeof ref);
        std::snprintf(name, sizeof name, "FOLDA.I%d$", i);
        settextvarbyname(doc, name, ref);
        std::snprintf(name, sizeof name, "FOLDA.A%d", i);
        setrealvarbyname(doc, name, angle);
        const float x = asline(n->item)->geom.startx;
        // The base is the crease with the smallest start x; on a tie the first one stays. Without
        // any crease that has an angle it remains 0.
        if (x < lowest) {
          lowest = x;
          base = i;
        }
      } else if (n->kind == TREE_SECTION && n->header != nullptr) {
        const int c = n->header->classcode;
        self(self, n, (c >= 0 && c <= 2) || c >= 100);
      }
    });
  };
  const int c = made->header != nullptr ? made->header->classcode : 0;
  walk(walk, made, (c >= 0 && c <= 2) || c >= 100);
  char text[16];
  std::snprintf(text, sizeof text, "%d", base);
  settextvarbyname(doc, "FOLDA.BASEF$", text);
  // Comes last, as the walk reads its angles from these variables.
  deletevarbyname(doc, "FOLDC.");
  clearmsg();
}

// The "B" sub-sections inside the class-909 sections below the node take
// numbers above those the design held before the copy.
void renumberblocksin(zitemtree* node, int most) {
  // With no blocks in the design there is nothing to clash with, and the copied names stay.
  if (most <= 0) return;
  int k = most;
  auto walk = [&](auto& self, zitemtree* section, bool inside) -> void {
    foreachsectionentry(section, [&](zitemtree* n) {
      if (n->kind != TREE_SECTION || n->header == nullptr) return;
      if (inside && n->header->name[0] == 'B') {
        char name[16];
        std::snprintf(name, sizeof name, "B%d", ++k);
        // The name field is filled up with blanks and holds no terminator, so just the letters are
        // copied over them.
        std::memset(n->header->name, ' ', sizeof n->header->name);
        std::memcpy(n->header->name, name, std::min<size_t>(std::strlen(name), sizeof n->header->name));
      }
      // Once inside a class 909 section, everything deeper counts as inside, whatever its own
      // class.
      self(self, n, inside || n->header->classcode == 909);
    });
  };
  walk(walk, node, false);
}

}  // namespace

// Collects copies of the referenced items, filters and numbers them, and then turns them into the
// nodes of paste entry n.
void cmdcopyc() {
  zdoc_tag* doc = nullptr;
  zview_tag* view = nullptr;
  if (!curdocview(&doc, &view)) return;
  if (!haskey(KEY_ITEM)) {
    setmsg("UIDMIS");
    return;
  }
  const int n = entrynumber(keyslot(KEY_ITEM).firstvalue);
  if (!msgok()) return;
  // Made before the tree is touched; it puts the working section back on each return below.
  zkeepwork keepwork(doc, view);
  constexpr int kMaxLists = 200;
  std::vector<zcollectentry> entries(kMaxLists);
  int count = 0;
  // LAYOUT lists the referenced items one by one (a sub-section, or a
  // placed design, as its own entry without its contents).
  const int mode = haskey(KEY_LAYOUT) ? 2 : 1;
  collectcmditems(mode, &identitytrans, &count, entries.data(), kMaxLists);
  if (!msgok()) {
    dropcollected(entries.data(), count);
    return;
  }
  std::vector<zitem*> lists;
  for (int i = 0; i < count; ++i) {
    dropclass99(&entries[static_cast<size_t>(i)].items);
    // A list that held nothing but class 99 sections is empty by now and is not taken on.
    if (entries[static_cast<size_t>(i)].items != nullptr) lists.push_back(entries[static_cast<size_t>(i)].items);
  }
  // A manufacturing entry carries no construction lines.
  const bool layoutdoc = doc->docmode == 3;
  // Taken by reference, because filtering can remove the first item and so change the head of the
  // list.
  for (zitem*& l : lists) {
    if (!msgok()) break;
    filtertopentries(doc, view, &l);
  }
  std::erase_if(lists, [](zitem* l) { return l == nullptr; });
  int stepn = 0;
  // A step is needed only when several lists have to lie side by side as sections.
  if (msgok() && lists.size() > 1) {
    itemnumberstep(100, 29900, static_cast<int>(lists.size()), view->itemstep, &stepn);
    if (stepn <= 0 && msgok()) setmsg("UILSPA");
  }
  // The entry is made only once the copies are in hand: a failed gathering
  // leaves an existing entry as it was.
  zitemtree* entry = msgok() ? newpasteentry(doc, n) : nullptr;
  if (entry == nullptr) {
    for (zitem*& l : lists) idelitemlist_impl(&l);
    if (msgok()) setmsg("UIDVAL");
    return;
  }
  // A single list goes directly into the entry. Several are wrapped in a section each, numbered
  // stepn, twice stepn and so on. With no list left the entry stays empty.
  if (lists.size() == 1) {
    nodesfrommarkedlist(entry, lists[0]);
  } else {
    int k = stepn;
    for (size_t i = 0; i < lists.size(); ++i) {
      prependsectionitem('I', static_cast<int>(i) + 1, k, &lists[i]);
      nodesfrommarkedlist(entry, lists[i]);
      k += stepn;
    }
  }
  if (layoutdoc) removeconlines(entry);
}

// Sorts the referenced items by overlay and copies each group into its own section of the paste
// entry. Names and steps for all groups are checked in a first pass, so that a refusal comes
// before newpasteentry touches an existing entry.
void cmdcopyd() {
  zdoc_tag* doc = nullptr;
  zview_tag* view = nullptr;
  if (!curdocview(&doc, &view)) return;
  if (!haskey(KEY_ITEM)) {
    setmsg("UIDMIS");
    return;
  }
  const int n = entrynumber(keyslot(KEY_ITEM).firstvalue);
  if (!msgok()) return;
  zselitemref* refs = getkeyitemrefs(kFreeValuesKey, 0, &view->workenv);
  if (!msgok()) {
    idelselitemlst_impl(&refs);
    return;
  }
  zkeepwork keepwork(doc, view);
  zseldistribution dist;
  iDistributeSelection_impl(nullptr, -1, 1, refs, &dist);
  idelselitemlst_impl(&refs);
  // References already on overlay -1 do not exist; those left in the
  // same-place list lie beyond the record's room and are not copied.
  struct zplan {
    std::string name;
    int ranges = 0;
    // Points into dist, so dist must not be freed before the copying loop is through.
    const zselgroup* group = nullptr;
  };
  std::vector<zplan> plans;
  for (int g = 0; g < dist.count; ++g) {
    const zselgroup& grp = dist.groups[g];
    zplan p;
    p.group = &grp;
    const zitemtree* top = toplevelsection(grp.refs != nullptr ? grp.refs->env.node : nullptr);
    // Class 0 stands in when the group has no top-level section.
    const int k = top != nullptr && top->header != nullptr ? top->header->classcode : 0;
    char name[32];
    std::snprintf(name, sizeof name, "LYR%dC%d", grp.overlay, k);
    // Section names have room for ten characters: overlay 3 with class 100 gives "LYR3C100", which
    // fits, while overlay -12 with class 1000 gives the eleven characters of "LYR-12C1000" and is
    // refused.
    if (std::strlen(name) > 10) {
      freeseldistribution(&dist);
      setmsg("USNLNG");
      return;
    }
    p.name = name;
    for (const zselitemref* r = grp.refs; r != nullptr; r = r->next)
      for (const zitemrangenode* rn = r->ranges; rn != nullptr; rn = rn->next) ++p.ranges;
    int stepn = 0;
    if (p.ranges >= 2) {
      itemnumberstep(100, 29900, p.ranges, view->itemstep, &stepn);
      if (stepn <= 0) {
        // Drops whatever itemnumberstep reported, so that "UILSPA" is the message left.
        clearmsg();
        freeseldistribution(&dist);
        setmsg("UILSPA");
        return;
      }
    }
    plans.push_back(p);
  }
  zitemtree* entry = newpasteentry(doc, n);
  if (entry == nullptr) {
    freeseldistribution(&dist);
    if (msgok()) setmsg("UIDVAL");
    return;
  }
  for (size_t g = 0; g < plans.size() && msgok(); ++g) {
    const zplan& p = plans[g];
    zitemtree* holder = newtreenode();
    // The groups lie at 100, 200, 300 and so on in the entry.
    addsectionnode(holder, p.name.c_str(), 100 * (static_cast<int>(g) + 1), entry);
    int stepn = 100;
    if (p.ranges >= 2) {
      // The same call with the same values as in the first pass, where the step was found to be
      // usable.
      itemnumberstep(100, 29900, p.ranges, view->itemstep, &stepn);
      clearmsg();
    }
    int i = 0;
    for (const zselitemref* r = p.group->refs; r != nullptr; r = r->next) {
      for (const zitemrangenode* rn = r->ranges; rn != nullptr; rn = rn->next) {
        ++i;
        zitemtree* target = holder;
        // Two or more ranges get sections I1, I2 and so on, numbered by the step; a single range
        // goes directly into the group's section.
        if (p.ranges >= 2) {
          char iname[16];
          std::snprintf(iname, sizeof iname, "I%d", i);
          target = newtreenode();
          addsectionnode(target, iname, i * stepn, holder);
        }
        // The nodes are gathered first and copied afterwards, so that the section is not being
        // walked while the copies are added.
        std::vector<zitemtree*> nodes;
        foreachsectionentry(r->env.node, [&](zitemtree* c) {
          if (c->firstnum >= rn->from && c->firstnum <= rn->to) nodes.push_back(c);
        });
        for (zitemtree* c : nodes) addnodecopy(doc, c, target);
      }
    }
  }
  freeseldistribution(&dist);
}

// Takes one of several routes. ENDPT with LAYERS fits an image, and ENDPT alone replaces the
// referenced images, or in a layout places the one-ups of an entry that holds designs. Without
// ENDPT the entry is copied into a new "C" section, after any one-ups have been placed.
void cmdpaste() {
  zdoc_tag* doc = nullptr;
  zview_tag* view = nullptr;
  if (!curdocview(&doc, &view)) return;
  zkeepwork keepwork(doc, view);
  zselitemref* endrefs = nullptr;
  const bool endpt = haskey(KEY_ENDPT);
  if (endpt) {
    endrefs = getkeyitemrefs(KEY_ENDPT, 0, &view->workenv);
    if (msgok() && endrefs == nullptr) setmsg("WILNON");
    if (!msgok()) {
      idelselitemlst_impl(&endrefs);
      return;
    }
  } else if (!haskey(KEY_ITEMREF)) {
    setmsg("UIDMIS");
    return;
  }
  const zkeyslot& bare = keyslot(kFreeValuesKey);
  // Without a number, 0 is passed on and getpastesection settles which entry is meant.
  const int n = bare.valuecount > 0 ? entrynumber(bare.firstvalue) : 0;
  zitemtree* entry = msgok() ? getpastesection(doc, n) : nullptr;
  if (msgok() && entry == nullptr) setmsg("WILNON");
  if (!msgok()) {
    idelselitemlst_impl(&endrefs);
    return;
  }
  // Read from the entry found, since n may be 0. The fold test and the image fitting need the real
  // number.
  const int entrynum = entry->firstnum;
  const int entryclass = entry->header != nullptr ? entry->header->classcode : 0;
  int folds = 0;
  if (doc->docmode == 1) {
    float pn = 0.0f;
    // Saved fold angles belong to one paste entry; they are used only if the number stored with
    // them is that of the entry being pasted.
    if (getrealvarbyname(doc, "FOLDC.PASTEN", &pn) != 0 && std::lround(pn) == entrynum) {
      float nf = 0.0f;
      if (getrealvarbyname(doc, "FOLDC.NFOLDS", &nf) != 0) folds = static_cast<int>(std::lround(nf));
    }
    // Documents without these variables are normal, so a failed lookup must not stop the paste at
    // the next msgok.
    clearmsg();
  }
  ztransform_tag t = identitytrans;
  getcmdtransform(&t);
  if (!msgok()) {
    idelselitemlst_impl(&endrefs);
    return;
  }
  const bool layoutdoc = doc->docmode == 3;
  if (endpt && haskey(KEY_LAYERS)) {
    zenviron pasteenv{};
    initenviron(doc, entry->header != nullptr ? entry->header->parentnode : nullptr, &pasteenv);
    // The target and the first number are copied out before the references they come from are
    // freed.
    const zenviron target = endrefs->env;
    const int first = endrefs->ranges != nullptr ? endrefs->ranges->from : 0;
    idelselitemlst_impl(&endrefs);
    fitimagecore(entrynum, &pasteenv, &target, first);
    return;
  }
  // Designs pasted into a layout become its next one-ups; the rest of the
  // entry (its other layers) is pasted as usual below.
  const bool oneups = layoutdoc && holdsincludes(entry);
  if (oneups) {
    idelselitemlst_impl(&endrefs);
    openundostep(doc);
    numberpastedoneups(doc, entry, t);
    if (!msgok()) return;
    hintredrawall();
    // With ENDPT the placing of the one-ups is the whole job; the other layers are not pasted.
    if (endpt) return;
  } else if (endpt) {
    openundostep(doc);
    replaceimages(doc, entry, endrefs);
    idelselitemlst_impl(&endrefs);
    return;
  }
  zitemtree* first = firstchild(entry);
  // An entry that begins with an include gets no "C" copy.
  if (first != nullptr && first->kind == TREE_INCLUDE) return;
  openundostep(doc);
  // Has to be read before the copy is made, as renumberblocksin counts on from the highest number
  // the design held until then.
  const int blocks = maxblocknumber();
  zitemtree* made = copyintosubsection("C", entry, 1, &t);
  if (made == nullptr || !msgok()) return;
  const int number = made->firstnum;
  renumberblocksin(made, blocks);
  // Class 1000 is carried over from the entry to the new section.
  if (entryclass == 1000 && made->header != nullptr) made->header->classcode = 1000;
  // The sheet layer's designs are on the sheet as one-ups now; a copy of
  // the layer would show every one of them twice.
  if (oneups) {
    zitemtree* sheet = findsubsection(made, "L1");
    clearmsg();
    // Deletes the layer only if it lies directly in the copy, because the number is looked up
    // among the items of made.
    if (sheet != nullptr && sheet->header != nullptr && sheet->header->parentnode == made)
      deleteitembynum(made, sheet->firstnum);
  }
  if (folds > 0) convertfoldcopies(doc, made, folds);
  // The undo record is written last, when classes, block names and the removed layer are settled.
  zenviron here = view->workenv;
  undorecordenvitem(doc, &here, number);
  hintredrawall();
}

// Pastes one named section of a paste entry instead of the whole entry. The arguments are read and
// checked before the tree is touched.
void cmdpasted() {
  zdoc_tag* doc = nullptr;
  zview_tag* view = nullptr;
  if (!curdocview(&doc, &view)) return;
  if (!haskey(KEY_SECTION)) {
    setmsg("UIDMIS");
    return;
  }
  const zkeyslot& bare = keyslot(kFreeValuesKey);
  const int n = bare.valuecount > 0 ? entrynumber(bare.firstvalue) : 0;
  if (!msgok()) return;
  char name[132];
  getkeytext(KEY_SECTION, name, sizeof name);
  if (!msgok()) return;
  ztransform_tag t = identitytrans;
  getcmdtransform(&t);
  if (!msgok()) return;
  zkeepwork keepwork(doc, view);
  zitemtree* entry = getpastesection(doc, n);
  zitemtree* section = nullptr;
  if (entry != nullptr && entry->kind == TREE_SECTION) {
    zenviron from{};
    initenviron(doc, entry, &from);
    zenviron found{};
    // The name is looked up from the entry, so it is a path inside the paste entry and not in the
    // design.
    findsectionbyname(name, static_cast<int>(std::strlen(name)), &from, &found);
    if (msgok()) section = found.node;
    // A failed lookup is reported below as "WILNON", so its own message is dropped here.
    clearmsg();
  }
  // A name that leads back to the entry itself is refused as well.
  if (section == nullptr || section == entry) {
    setmsg("WILNON");
    return;
  }
  // Read before the copy is made, since section nodes can move when the tree grows and the pointer
  // may then be out of date.
  const int classcode = section->header != nullptr ? section->header->classcode : 0;
  openundostep(doc);
  const int blocks = maxblocknumber();
  zitemtree* made = copyintosubsection("C", section, 1, &t);
  if (made == nullptr || !msgok()) return;
  renumberblocksin(made, blocks);
  // Classes 901 to 909 carry over to the copy: a section of class 905 is pasted as 905, while for
  // one of class 5 the copy's class is left alone.
  if (classcode >= 901 && classcode <= 909 && made->header != nullptr) made->header->classcode =
      static_cast<int16_t>(classcode);
  zenviron here = view->workenv;
  undorecordenvitem(doc, &here, made->firstnum);
  hintredrawall();
}
