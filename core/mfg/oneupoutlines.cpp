/*
 * Finds the one-ups on a layout's ":L1", forms one cut outline per distinct design, and delivers
 * it as sub-sections, loop records or front-end lists. collectoneupdesigns does the shared work:
 * it fills a zoneupdesigns that owns the outlines in design coordinates, and each one-up's
 * transform is applied afterwards. It also spends the selection, so a caller builds a new one
 * before each call. Outlines pass through a section tree whenever loops are formed, and
 * sectionlooprecords consumes that tree. The pending message is shared state: steps test it with
 * msgok, and code that treats a failure as "no outline" clears it.
 */
#include "core/mfg/oneupoutlines.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/geom/segmentarcs.h"
#include "core/geom/transform.h"
#include "core/graphics/printitems.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/handlers.h"
#include "core/mfg/layout.h"
#include "core/mfg/loops.h"
#include "core/mfg/overlaps.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemfilter.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/ruleitems.h"
#include "korvid/context.h"

namespace {

zitemlistnode* newnode(zitem* items) {
  // The zeroed block leaves next null, so a new node already ends its chain.
  auto* n = static_cast<zitemlistnode*>(std::calloc(1, sizeof(zitemlistnode)));
  n->items = items;
  return n;
}

}  // namespace

void ideleteitemchain_impl(zitemchain** head) {
  if (head == nullptr) return;
  // The caller's head is emptied before anything is released, and each next pointer is read before
  // its record goes. Records and placements come from new and are deleted here, while the two node
  // chains go through freelistchain.
  zitemchain* r = *head;
  *head = nullptr;
  while (r != nullptr) {
    zitemchain* next = r->next;
    freelistchain(&r->outer);
    freelistchain(&r->inner);
    for (zoneupplacement* p = r->placements; p != nullptr;) {
      zoneupplacement* pn = p->next;
      delete p;
      p = pn;
    }
    delete r;
    r = next;
  }
}

namespace {

constexpr float kFormTolerance = 0.005f;
constexpr float kOutlineGap = 0.254f;
constexpr int kLastNumber = 29900;

// The outline is owned by the zoneupdesigns holding the pair; doc is only borrowed from the
// one-up's placement.
struct zdesignpair {
  zdoc_tag* doc;
  int printitem;
  bool mirrored;
  zitem* outline;  // the design's outline items, none when it has none
};

// The pair is kept as an index because the vector of pairs still grows while the one-ups are
// collected, which could leave a pointer dangling.
struct zoneupref {
  zitemtree* node;
  size_t pair;
};

// The one-ups of a layout's ":L1" and the outlines of the designs behind
// them (design document and print item taken as one design; a design is
// formed once, mirrored when its first one-up mirrors).
struct zoneupdesigns {
  std::vector<zdesignpair> pairs;
  std::vector<zoneupref> oneups;
  // Releases the outlines of all pairs, so users must copy the items they want to keep. Pass the
  // struct by pointer: a copy would release the same lists again.
  ~zoneupdesigns() {
    for (zdesignpair& p : pairs) idelitemlist_impl(&p.outline);
  }
};

// Moves the view's next item number past the section's last one, but only when that section is the
// one being worked in. With last number 300 and a step of 100 the next item becomes 400.
void setnextitem(zitemtree* section) {
  zview_tag* view = getcurview();
  if (view == nullptr || view->workenv.node != section) return;
  int last = 0;
  curlastitemnum(&last);
  view->curitem = static_cast<uint16_t>(last + view->itemstep);
}

// The design's file name up to its first blank.
std::string designname(const zdoc_tag* doc) {
  std::string name(doc->docfilename, strnlen(doc->docfilename, 260));
  const size_t blank = name.find(' ');
  return blank == std::string::npos ? name : name.substr(0, blank);
}

bool geometry(const zitem* it) { return it->type == ITEM_LINE || it->type == ITEM_BEZIER; }

// Copies of the design's lines, arcs and Beziers that the selection takes
// (plain rules for rule 99); sections the selection's classes or the print
// item's overlay leave out are not entered, nor are includes.
void designitems(zdoc_tag* doc, int printitem, const zseldata* selection, zitem** head, zitem** tail) {
  // A count of 0 from the overlay lookup means no limit, so every section that passes the class
  // test is entered.
  std::vector<uint16_t> overlay;
  int count = 0;
  getprintitemoverlay(doc, printitem, &overlay, &count);
  std::function<void(zitemtree*, bool)> walk = [&](zitemtree* section, bool top) {
    forsectionentries(section, [&](zitemtree* n) {
      if (n->kind == TREE_LEAF) {
        // The filter sees the original item, so a rule 99 is matched as 99; only the copy is then
        // changed to 1 and the design itself stays as it was.
        if (n->item != nullptr && geometry(n->item) && itempassesselfilter(doc, *selection, n->item)) {
          zitem* copy = icopyitem_impl(n->item);
          copy->next = nullptr;
          if (static_cast<zitemhdr*>(copy)->typecode == 99) static_cast<zitemhdr*>(copy)->typecode = 1;
          appenditemtail(copy, head, tail);
        }
        return true;
      }
      if (n->header == nullptr || n->header->placement != nullptr) return true;
      if (!sectionclasspasses(selection, n)) return true;
      if (top && count > 0) {
        // The overlay lists top-level sections by number. Sections deeper down are not compared
        // with it, since they come along with a listed parent.
        bool listed = false;
        for (int k = 0; k < count && k < static_cast<int>(overlay.size()); ++k)
          if (overlay[static_cast<size_t>(k)] == static_cast<uint16_t>(n->firstnum)) listed = true;
        if (!listed) return true;
      }
      walk(n, false);
      return true;
    });
  };
  walk(doc->rootsection, true);
}

// Loops formed from the items (consumed) and stored in a temporary
// section's loop classes; the items the section then holds, or none.
zitem* formedloopitems(zitem* items, float tolerance, bool overlaps) {
  // The loop routines work on a section, so the items are wrapped in a temporary one that is
  // deleted before returning. A failure shows only as a null result: the message is cleared, which
  // lets the caller try again or go on to the next design.
  zitemtree* section = newnamedtreenode("TEMP");
  zitemtree* content = treeadditems(nullptr, items, 0, nullptr);
  if (content != nullptr) ijointree_impl(content, section);
  if (overlaps) checkoverlapdefault(section, section, tolerance);
  zitem* gaps = nullptr;
  float gross = 0.0f, net = 0.0f;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  zitemtree* t = section;
  formloops(7, tolerance, &t, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  idelitemlist_impl(&gaps);
  if (msgok() && loops != nullptr) putloopclasses(section, 0, 7, 0, 0, &loops, count);
  CleanUpHoleSecStruct_impl(&loops);
  zitem* found = nullptr;
  zitem* out = nullptr;
  if (msgok() && section != nullptr) {
    gettreeitems(section, &found);
    for (zitem* i = found; i != nullptr; i = i->next)
      if (geometry(i)) {
        // Copies are taken so that the result outlives the temporary section.
        zitem* copy = icopyitem_impl(i);
        copy->next = nullptr;
        appenditem(&out, copy);
      }
  }
  clearmsg();
  ideletetree_impl(&section);
  return out;
}

void mirrorx(zitem* list) {
  const ztransform_tag mirror{0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 1.0f};
  itransitemlist_impl(&mirror, list);
}

// The one-ups of ":L1" and the outlines of their designs; false without the
// layer or a selection.
bool collectoneupdesigns(zdoc_tag* doc, zseldata* selection, float tolerance, zoneupdesigns* out,
                         std::string* noitems, std::string* failed) {
  noitems->clear();
  failed->clear();
  if (doc == nullptr || doc->rootsection == nullptr || selection == nullptr) return false;
  if (findsection(doc, doc->rootsection, ":L1") == nullptr) return false;
  forl1oneups(doc, [&](zitemtree* n) {
    const zplacement* p = n->header->placement;
    if (p->document == nullptr) return true;
    size_t k = 0;
    // Document and print item together identify a design. One-ups showing A item 1, A item 2 and A
    // item 1 again give two pairs and the indexes 0, 1, 0.
    while (k < out->pairs.size() &&
           (out->pairs[k].doc != p->document || out->pairs[k].printitem != n->header->classcode))
      ++k;
    if (k == out->pairs.size()) out->pairs.push_back({p->document, n->header->classcode, transmirrors(&p->transform), nullptr});
    out->oneups.push_back({n, k});
    return true;
  });
  for (zdesignpair& d : out->pairs) {
    if (d.doc->rootsection == nullptr) {
      *noitems += designname(d.doc);
      continue;
    }
    zitem* head = nullptr;
    zitem* tail = nullptr;
    designitems(d.doc, d.printitem, selection, &head, &tail);
    if (head == nullptr) {
      *noitems += designname(d.doc);
      continue;
    }
    // A mirrored design is formed in the handedness it has on the sheet and mirrored back
    // afterwards. The stored outline is therefore in design coordinates again, and every one-up's
    // own transform can be applied to it unchanged.
    if (d.mirrored) mirrorx(head);
    // formedloopitems consumes its items, so a second copy is kept for the retry that checks
    // overlaps first. When the first attempt succeeds that copy is released unused.
    zitem* again = icopyitemlist_impl(head, nullptr);
    d.outline = formedloopitems(head, tolerance, false);
    if (d.outline == nullptr) d.outline = formedloopitems(again, tolerance, true);
    else idelitemlist_impl(&again);
    if (d.outline == nullptr) *failed += designname(d.doc);
    else if (d.mirrored) mirrorx(d.outline);
  }
  // The selection is spent: the caller's filter takes every kind again.
  idelseldata_impl(selection);
  isetallselect_impl(selection);
  return true;
}

// The numbering step of n sub-sections.
int numberstep(size_t n) { return n >= 300 ? 10 : 100; }

}  // namespace

void sectionlooprecords(zitemtree** section, zholesec** loops, int* count) {
  if (loops != nullptr) *loops = nullptr;
  if (count != nullptr) *count = 0;
  if (section == nullptr || *section == nullptr) return;
  // tail points at the link to fill next, which keeps the records in entry order. Without a loops
  // argument it stays null and each chain is released instead of recorded, so the count remains 0.
  zholesec** tail = loops;
  int made = 0;
  foreachsectionentry(*section, [&](zitemtree* n) {
    zitem* chain = nullptr;
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr && geometry(n->item)) {
        chain = icopyitem_impl(n->item);
        chain->next = nullptr;
      }
    } else {
      zitem* ht[2] = {nullptr, nullptr};
      if (n->left != nullptr) flattentree(n->left, ht);
      if (n->right != nullptr) flattentree(n->right, ht);
      // The flattened chain is cut after its last item so that the walk below ends there.
      if (ht[1] != nullptr) ht[1]->next = nullptr;
      for (zitem* i = ht[0]; i != nullptr; i = i->next)
        if (geometry(i)) {
          // Copied because the section and its items are freed at the end of this function.
          zitem* copy = icopyitem_impl(i);
          copy->next = nullptr;
          appenditem(&chain, copy);
        }
    }
    if (chain == nullptr || tail == nullptr) {
      idelitemlist_impl(&chain);
      return;
    }
    zholesec* rec = nullptr;
    newloop(&rec);
    rec->items = chain;
    // A positive area means counter-clockwise and class 1. An area of zero or below, such as that
    // of a single straight line, gives class 2.
    rec->cls = calcchainarea(chain) > 0 ? 1 : 2;
    *tail = rec;
    tail = &rec->next;
    ++made;
  });
  if (count != nullptr) *count = made;
  ideletetree_impl(section);
}

void oneuploops(zdoc_tag* doc, zholesec** loops, int* count, float tolerance) {
  if (loops != nullptr) *loops = nullptr;
  if (count != nullptr) *count = 0;
  zitemtree* section = newnamedtreenode("");
  zseldata selection{};
  parsetypeset(&selection, "0..2,1000..", "1,19,99");
  std::string noitems, failed;
  placeoneupoutlines(doc, &selection, section, tolerance, true, &noitems, &failed);
  idelseldata_impl(&selection);
  sectionlooprecords(&section, loops, count);
}

void tempoutlineloops(zdoc_tag* doc, float tolerance, bool reform, const zitem* extra, zholesec** loops, int* count) {
  if (loops != nullptr) *loops = nullptr;
  if (count != nullptr) *count = 0;
  zitemtree* section = newnamedtreenode("TEMP");
  zseldata selection{};
  parsetypeset(&selection, "0..2,1000..", "1,19,99");
  std::string noitems, failed;
  placeoneupoutlines(doc, &selection, section, tolerance, reform, &noitems, &failed);
  idelseldata_impl(&selection);
  // By now the outlines have been placed and formed once. The extras are joined in, buildloops
  // runs on the mixture, and the loops are then formed anew; all of this is skipped if placing
  // left a message.
  if (reform && extra != nullptr && msgok()) {
    // The extra items help close the outlines but are no rules of the die.
    zitem* copy = icopyitemlist_impl(extra, nullptr);
    setitemsrule(copy, 1, 0);
    zitemtree* content = copy != nullptr ? treeadditems(nullptr, copy, 0, nullptr) : nullptr;
    if (content != nullptr) ijointree_impl(content, section);
    zitem* gaps = nullptr;
    float gross = 0.0f, net = 0.0f;
    int32_t open = 0;
    buildloops(3, kFormTolerance, section, &gaps, &gross, &net, &open);
    idelitemlist_impl(&gaps);
    if (!treenodeempty(section)) reformsectionloops(section);
  }
  sectionlooprecords(&section, loops, count);
}

void reformsectionloops(zitemtree* section) {
  if (section == nullptr || section->kind == TREE_LEAF) return;
  // The items themselves, not copies, go back into the section, so they must be chained up before
  // the two halves of the tree are released.
  zitem* ht[2] = {nullptr, nullptr};
  if (section->left != nullptr) flattentree(section->left, ht);
  if (section->right != nullptr) flattentree(section->right, ht);
  if (ht[1] != nullptr) ht[1]->next = nullptr;
  releasetree(&section->left);
  releasetree(&section->right);
  // The old extent is cleared along with the content it described.
  clearextent(&section->extent);
  zitem* lines = nullptr;
  zitem* tail = nullptr;
  for (zitem* it = ht[0]; it != nullptr;) {
    zitem* next = it->next;
    it->next = nullptr;
    // Only lines and Beziers are kept; other items in the section are deleted here. If no line is
    // left, the section stays empty and no loops are formed.
    if (geometry(it)) appenditemtail(it, &lines, &tail);
    else ideleteitem_impl(&it);
    it = next;
  }
  if (lines != nullptr) {
    zitemtree* content = treeadditems(nullptr, lines, 0, nullptr);
    ijointree_impl(content, section);
    zitem* gaps = nullptr;
    float gross = 0.0f, net = 0.0f;
    int32_t open = 0;
    zholesec* loops = nullptr;
    int16_t count = 0, stroke = 0;
    zitemtree* t = section;
    formloops(7, kFormTolerance, &t, &gaps, &gross, &net, &open, &loops, &count, &stroke);
    idelitemlist_impl(&gaps);
    if (msgok() && loops != nullptr) putloopclasses(section, 0, 7, 0, 0, &loops, count);
    CleanUpHoleSecStruct_impl(&loops);
  }
  setnextitem(section);
}

void placeoneupoutlines(zdoc_tag* doc, zseldata* selection, zitemtree* target, float tolerance, bool reform,
                        std::string* noitems, std::string* failed) {
  zoneupdesigns found;
  if (!collectoneupdesigns(doc, selection, tolerance, &found, noitems, failed) || target == nullptr) return;
  const size_t n = found.oneups.size();
  const int step = numberstep(n);
  // Checked before anything is placed, so the target is untouched on failure. With 299 one-ups the
  // last number is 100 + 298 * 100 = 29900, which still fits; from 300 on the step is 10, and 2981
  // one-ups again end at exactly 29900.
  if (n > 0 && 100 + static_cast<long>(n - 1) * step > kLastNumber) {
    setmsg("UILSPA");
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    const zoneupref& o = found.oneups[i];
    const zdesignpair& d = found.pairs[o.pair];
    // A one-up without an outline is skipped but keeps its place in the numbering. If the second
    // of three has none, the target receives N1 and N3, numbered 100 and 300.
    if (d.outline == nullptr) continue;
    // One outline serves several one-ups, so each transform is applied to a fresh copy.
    zitem* copy = icopyitemlist_impl(d.outline, nullptr);
    itransitemlist_impl(&o.node->header->placement->transform, copy);
    char name[16];
    std::snprintf(name, sizeof name, "N%d", static_cast<int>(i + 1));
    zitemtree* content = treeadditems(nullptr, copy, 0, nullptr);
    addsectionnode(content, name, 100 + static_cast<int>(i) * step, target);
  }
  if (reform && !treenodeempty(target)) reformsectionloops(target);
  else setnextitem(target);
}

int igetOneUpsOutlines_impl(zdoc_tag* doc, zview_tag* /*view*/, zitemchain** out) {
  if (out == nullptr) return 0;
  zseldata selection{};
  parsetypeset(&selection, "0..2,1000..", "1,19,99");
  zoneupdesigns found;
  std::string noitems, failed;
  const bool ok = collectoneupdesigns(doc, &selection, kOutlineGap, &found, &noitems, &failed);
  idelseldata_impl(&selection);
  if (!ok) return 0;
  // New records are appended behind whatever the caller's list already holds.
  zitemchain** tail = out;
  while (*tail != nullptr) tail = &(*tail)->next;
  for (size_t d = 0; d < found.pairs.size(); ++d) {
    const zdesignpair& pair = found.pairs[d];
    if (pair.outline == nullptr) continue;
    char name[16];
    std::snprintf(name, sizeof name, "N%d", static_cast<int>(d + 1));
    zitemtree* section = newnamedtreenode(name);
    zitemtree* content = treeadditems(nullptr, icopyitemlist_impl(pair.outline, nullptr), 0, nullptr);
    if (content != nullptr) ijointree_impl(content, section);
    reformsectionloops(section);
    // A message from re-forming one design must not stop the designs after it, because later steps
    // test msgok.
    clearmsg();
    zholesec* loops = nullptr;
    sectionlooprecords(&section, &loops, nullptr);
    // The design index is the position among all pairs. Designs without an outline get no record,
    // so the indexes in the list can have gaps.
    auto* record = new zitemchain{nullptr, nullptr, static_cast<int32_t>(d), nullptr, nullptr};
    zitemlistnode** outer = &record->outer;
    zitemlistnode** inner = &record->inner;
    for (zholesec* r = loops; r != nullptr; r = r->next) {
      zitem* chain = icopyitemlist_impl(r->items, nullptr);
      segmentarcs(&chain, 0.0f, 0.5f);
      // slot selects which of the two tail pointers to advance, so contours and holes each keep
      // their loop order.
      zitemlistnode*** slot = r->cls == 1 ? &outer : &inner;
      **slot = newnode(chain);
      *slot = &(**slot)->next;
    }
    CleanUpHoleSecStruct_impl(&loops);
    zoneupplacement** place = &record->placements;
    for (const zoneupref& o : found.oneups) {
      // The contours stay in design coordinates; the transforms listed here carry them to each
      // one-up of this design.
      if (o.pair != d) continue;
      *place = new zoneupplacement{o.node->header->placement->transform, nullptr};
      place = &(*place)->next;
    }
    *tail = record;
    tail = &record->next;
  }
  return 0;
}

void cmdlooponeup() {
  const bool keep = haskey(KEY_KEEP);
  const float gap = getgapvalue();
  if (!msgok()) return;
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr || view->workenv.node == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  // Fills commandfilter from the command. placeoneupoutlines spends it, and the release below
  // follows before the message is tested, so it happens on failure as well.
  buildselfilter(doc);
  if (!msgok()) return;
  std::string noitems, failed;
  placeoneupoutlines(doc, &commandfilter, view->workenv.node, gap, !keep, &noitems, &failed);
  idelseldata_impl(&commandfilter);
  if (!msgok()) return;
  const zparsedcmd& pc = gwork->parsedcmd;
  // The first variable named in the command receives the designs without selected items, the
  // second those whose outline could not be formed. After an error neither is written.
  if (pc.varnamecount >= 1)
    settextvar(doc, &pc.varnames[0], 1, noitems.data(), static_cast<int>(noitems.size()));
  if (pc.varnamecount >= 2)
    settextvar(doc, &pc.varnames[1], 1, failed.data(), static_cast<int>(failed.size()));
}
