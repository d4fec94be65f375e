// The verbs that change the one-ups of a layout (LINCLUDE, LCOPY, LDELETE,
// LMOVE, LREPLACE), so that every change is logged, undone and replayed as a
// command, and the renumbering that keeps ":L1" as N1, N2, ... numbered 100,
// 200, ... with its knife sections between them.
#include "core/mfg/layoutverbs.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/func/textutil.h"
#include "core/geom/chaingroups.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/cmdtransform.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/designoutline.h"
#include "core/mfg/estimator.h"
#include "core/mfg/exportcontext.h"
#include "core/mfg/handlers.h"
#include "core/mfg/includeddocs.h"
#include "core/mfg/oneupplacement.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/plothints.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "korvid/context.h"

namespace {

// Limit for a gap after conversion by the document's unit factor. With the factor 25.4, a typed
// gap of 40000 becomes 1016000 and is refused.
constexpr float kMaxGap = 1000000.0f;

// An include whose placement shows no document does not count as a one-up, so the renumbering
// treats it like any other stray entry.
bool isoneup(const zitemtree* n) {
  return n != nullptr && n->kind == TREE_INCLUDE && n->header != nullptr && n->header->placement != nullptr &&
         n->header->placement->document != nullptr;
}

bool isknife(const zitemtree* n) {
  // Only the first five characters are compared, so a name such as "KNIFE2" passes too.
  return n != nullptr && n->header != nullptr && n->header->placement == nullptr &&
         std::strncmp(n->header->name, "KNIFE", 5) == 0;
}

// The entry of that number directly in the section (items, sub-sections and
// includes), none when there is none.
zitemtree* entryofnumber(zitemtree* section, int number) {
  // The message is cleared because a number that is not in use is an ordinary answer here and
  // shows only as null.
  zitemtree* n = nullptr;
  finditembynum(section, number, &n);
  clearmsg();
  return n;
}

ztransform_tag worldof(const zenviron& l1, const ztransform_tag& t) {
  // The one-up's own transform is applied first and the layer's after it; a layer without a
  // transform leaves the placement as it stands.
  if (l1.hastransform == 0) return t;
  ztransform_tag w;
  iaddtrans_impl(t, l1.transform, &w);
  return w;
}

// The unit factor of the current document, 25.4 without one.
float docunit(zdoc_tag* doc) { return doc != nullptr && doc->unitscale > 0.0f ? doc->unitscale : 25.4f; }

// The file name of a one-up verb: at most 259 characters ("UITBUF").
bool keyfilename(int k, char* name) {
  name[0] = '\0';
  int length = 0;
  const zkeyslot& slot = keyslot(k);
  if (slot.textcount > 0) {
    cmdtextslot(slot.firsttext, &length);
    // The length is tested before getkeypath fills the buffer, which is not told its size. The
    // callers' 260 characters hold 259 and the closing zero.
    if (length > 259) {
      setmsg("UITBUF");
      return false;
    }
  }
  getkeypath(k, name);
  return msgok();
}

}  // namespace

int listseloneups(zdoc_tag* doc, const zselitemref* refs, int* list) {
  // Without a layer ":L1" there is nothing to list, and the result is 0.
  zenviron l1{};
  if (!lookupl1(doc, &l1)) return 0;
  int count = 0;
  for (const zselitemref* r = refs; r != nullptr; r = r->next) {
    for (const zitemrangenode* g = r->ranges; g != nullptr; g = g->next) {
      const int to = g->to > kMaxItemNumber ? kMaxItemNumber : g->to;
      for (int n = nextitemnum(l1.node, g->from, nullptr); n <= to; n = nextitemnum(l1.node, n + 1, nullptr)) {
        // Numbers of knife sections and other entries inside a range are passed over. Once the
        // list is full, further one-ups are dropped without a message. There is no test for
        // duplicates, so a one-up named by two ranges is listed twice.
        if (isoneup(entryofnumber(l1.node, n)) && count < kMaxSelOneUps) list[count++] = n;
      }
    }
  }
  return count;
}

namespace {
// The one-ups the command's free values name; the caller checks the message code.
int keyoneups(zdoc_tag* doc, int* list) {
  zselitemref* refs = getkeyitemrefs(kFreeValuesKey, 0, nullptr);
  int count = 0;
  if (msgok()) count = listseloneups(doc, refs, list);
  // The references are released on failure as well. A result of 0 can mean a failure or no
  // one-ups, which is why the verbs look at the message before the count.
  idelselitemlst_impl(&refs);
  return count;
}
}  // namespace

void movestrayitems(zdoc_tag* doc, zitem* items) {
  if (items == nullptr) return;
  zitemtree* top = doc->rootsection;
  // Each lookup is followed by clearing the message, so that a section not there yet is simply
  // made and does not count as a failure.
  zitemtree* strip = findsubsection(top, "STRIP");
  clearmsg();
  auto newsection = [](zitemtree* parent, const char* name) {
    zitemtree* s = newnamedtreenode(name);
    addsectionnode(s, name, lastitemnum(parent) + 100 > kMaxItemNumber ? kMaxItemNumber : lastitemnum(parent) + 100,
                   parent);
    return s;
  };
  if (strip == nullptr) strip = newsection(top, "STRIP");
  zitemtree* geom = findsubsection(strip, "GEOM");
  clearmsg();
  // GEOM is made before U1, so in a new STRIP it gets the lower number and U1 comes 100 above it.
  if (geom == nullptr) newsection(strip, "GEOM");
  zitemtree* u1 = findsubsection(strip, "U1");
  clearmsg();
  if (u1 == nullptr) u1 = newsection(strip, "U1");
  for (zitem* i = items; i != nullptr; i = i->next) {
    if (i->type == ITEM_LINE && ashdr(i)->typecode == 1) ashdr(i)->typecode = 93;
  }
  // Pieces that meet within 0.005 form one group, and each group becomes one section below.
  zitemgroup* groups = additemstosection(doc, items, 0, 0.005f);
  for (zitemgroup* g = groups; g != nullptr; g = g->next) {
    if (g->items == nullptr) continue;
    // Sections go 10 above the last entry and are named after the number: after an entry at 20 the
    // next is 30, named AS3.
    int number = lastitemnum(u1) + 10;
    if (number > kMaxItemNumber) break;
    char name[16];
    std::snprintf(name, sizeof name, "AS%d", number / 10);
    zitemtree* content = nullptr;
    // Has to be asked now, because the next call hands the items to the tree.
    const bool several = g->items->next != nullptr;
    treeadditems(doc, g->items, 0, &content);
    // The tree owns the items from here on; clearing the pointer keeps freeitemgroups from
    // releasing them at the end.
    g->items = nullptr;
    if (content == nullptr) continue;
    addsectionnode(content, name, number, u1);
    // Class 1000 marks a section of several connected items; a single item keeps the class its new
    // section came with.
    if (several && content->header != nullptr) content->header->classcode = 1000;
  }
  freeitemgroups(groups);
}

void ifixl1sec_impl(zdoc_tag* doc) {
  zenviron l1{};
  if (!lookupl1(doc, &l1)) return;
  // The entries are counted before anything is touched, so a layer over the limits stays whole. At
  // 100 numbers for each one-up, 300 one-ups reach 30000, which still fits the 16-bit item number.
  int items = 0, oneups = 0;
  foreachsectionentry(l1.node, [&](zitemtree* n) {
    ++items;
    if (isoneup(n)) ++oneups;
  });
  if (oneups > kMaxOneUps || items > 2 * kMaxOneUps + 1) return;
  std::vector<zitemtree*> kept;
  // Strays are noted by number during the walk and unlinked after it, because unlinking changes
  // the tree being walked.
  std::vector<int> stray;
  foreachsectionentry(l1.node, [&](zitemtree* n) {
    if (isoneup(n) || isknife(n))
      kept.push_back(n);
    else
      stray.push_back(n->firstnum);
  });
  // The first pointer is the head of the collected list and the second its tail.
  zitem* gathered[2] = {nullptr, nullptr};
  for (int number : stray) {
    zitemtree* n = nullptr;
    unlinkitembynum(l1.node, number, &n);
    if (n == nullptr) continue;
    // The items stay; the nodes that held them go back to their pool.
    flattentree(n, gathered);
    releasetree(&n);
  }
  // The last item may still point to what followed it in its old place, so the list is closed
  // here.
  if (gathered[1] != nullptr) gathered[1]->next = nullptr;
  // The kept entries go out of the tree by number and come back renumbered;
  // their nodes may move while siblings are unlinked, so each is taken by
  // its number afresh.
  std::vector<int> numbers;
  // Runs parallel to the numbers, so the kind of each entry is still known once the old node
  // pointers can no longer be used.
  std::vector<bool> oneup;
  for (zitemtree* n : kept) {
    numbers.push_back(n->firstnum);
    oneup.push_back(isoneup(n));
  }
  std::vector<zitemtree*> nodes;
  for (int number : numbers) {
    // All kept entries are taken out before the first one returns. Joining them one at a time
    // could give an entry a number that another still holds.
    zitemtree* n = nullptr;
    unlinkitembynum(l1.node, number, &n);
    nodes.push_back(n);
  }
  int p = 0;
  for (size_t k = 0; k < nodes.size(); ++k) {
    zitemtree* n = nodes[k];
    if (n == nullptr) continue;
    if (oneup[k]) {
      // Goes to the next full hundred: from 0 to 100, and from a knife at 101 to 200.
      p = (p / 100 + 1) * 100;
      oneupname(p, n->header->name);
    } else {
      // Knives count on from the entry before them, so two after the one-up at 200 become 201 and
      // 202. A knife ahead of the first one-up gets 1.
      p = p + 1;
    }
    n->firstnum = n->lastnum = static_cast<int16_t>(p);
    n->parent = nullptr;
    ijointree_impl(n, l1.node);
  }
  // The range ends at the highest number given out, so it covers each entry just renumbered.
  if (p > 0) undorecordrange(doc, &l1, 1, p);
  // Comes last, when ":L1" is complete again; the stray items go to a different section.
  if (gathered[0] != nullptr) movestrayitems(doc, gathered[0]);
}

int ideletel1oneup_impl(zdoc_tag* doc, const char* file, zplothints* hints) {
  if (hints != nullptr) {
    // The hints are emptied first, so they hold only the areas of this deletion.
    iclearplothints_impl(hints);
    hints->hintmode = 2;
  }
  zenviron l1{};
  if (!lookupl1(doc, &l1)) return 0;
  zdoc_tag* design = igetdocdata1_impl(doc, file);
  // The layout itself is refused as the design, since it would otherwise be open to deletion
  // below.
  if (design == nullptr || design == doc) return 0;
  // Collected first because deleting changes the tree the walk runs through.
  std::vector<int> numbers;
  foreachsectionentry(l1.node, [&](zitemtree* n) {
    if (isoneup(n) && n->header->placement->document == design) numbers.push_back(n->firstnum);
  });
  for (int number : numbers) {
    zitemtree* n = entryofnumber(l1.node, number);
    // The area has to be taken before the deletion, since the extent goes with the node.
    if (n != nullptr && hints != nullptr && !isextentempty(&n->extent)) iaddplothintsextent_impl(hints, &n->extent);
    deleteitembynum(l1.node, number);
  }
  // A design another design of the layout still places (one brought with an
  // included layout) stays: its record is what that design's tree shows. So
  // does one an undo step still holds a one-up of: undo would place it again.
  bool placed = design->usecount > 0 || treereferencesdoc(doc->rootsection, design);
  // The other documents of the chain are searched until one that places the design is found; the
  // design's own tree does not count.
  for (zdoc_tag* d = doc->docchainnext; !placed && d != nullptr; d = d->docchainnext)
    placed = d != design && treereferencesdoc(d->rootsection, design);
  if (!placed) deletedoc(design);
  // Renumbering is needed only when one-ups went; otherwise the layer keeps its numbers.
  if (!numbers.empty()) ifixl1sec_impl(doc);
  if (hints != nullptr) mergehints(hints);
  clearsearchresults(doc);
  return static_cast<int>(numbers.size());
}

int ifixl1sec(zdoc_tag* doc) {
  // Without a view of its own: the one current may show another document.
  const zexportcontext context(doc, nullptr);
  ifixl1sec_impl(doc);
  // Returns 1 only when no message is set.
  return msgok() ? 1 : 0;
}

int ideletel1oneup(zdoc_tag* doc, const char* design, zplothints* hints) {
  // Runs under the same kind of context as ifixl1sec, again without a view.
  const zexportcontext context(doc, nullptr);
  return ideletel1oneup_impl(doc, design, hints);
}

// ---- the verbs

void cmdlinclude() {
  zdoc_tag* doc = getcurdoc();
  zenviron l1{};
  if (!lookupl1(doc, &l1)) return;
  // Opened only once the layer is known to exist, so a document without one gets no undo step.
  openundostep(doc);
  // The default gap is already in internal units and is not multiplied by the unit factor as typed
  // values are.
  float gapx = 10.0f, gapy = 10.0f;
  const zkeyslot& gap = keyslot(KEY_GAP);
  if (haskey(KEY_GAP) && gap.valuecount > 0) {
    gapx = cmdvalue(gap.firstvalue) * docunit(doc);
    // A single value serves both directions.
    gapy = gap.valuecount > 1 ? cmdvalue(gap.firstvalue + 1) * docunit(doc) : gapx;
    // Written as a negated comparison so that a value that is not a number is refused too; a plain
    // "greater than" would let it through.
    if (!(std::fabs(gapx) <= kMaxGap) || !(std::fabs(gapy) <= kMaxGap)) {
      setmsg("UILSIZ");
      return;
    }
  }
  char file[260];
  if (!keyfilename(kFreeValuesKey, file)) return;
  if (file[0] == '\0') {
    setmsg("UIDMIS");
    return;
  }
  zdoc_tag* design = includedesignfile(doc, file);
  if (design == nullptr) return;
  placeoneups(doc, design, false, gapx, false, gapy);
}

void cmdlcopy() {
  zdoc_tag* doc = getcurdoc();
  zenviron l1{};
  if (!lookupl1(doc, &l1)) return;
  openundostep(doc);
  ztransform_tag t = identitytrans;
  getcmdtransform(&t);
  if (!msgok()) return;
  int list[kMaxSelOneUps];
  const int count = keyoneups(doc, list);
  if (!msgok() || count == 0) return;
  int16_t times = 1;
  // Without the key one copy is made, and a count below 1 is raised to 1.
  if (haskey(KEY_TIMES)) getkeycount(keyslot(KEY_TIMES).firstvalue, &times);
  if (!msgok()) return;
  if (times < 1) times = 1;
  int last = lastitemnum(l1.node);
  // Tested before the first copy, so the command makes either all copies or none for lack of room.
  // Three one-ups copied twice after number 500 need 6 + 5 = 11 places.
  if (times * count + last / 100 > kMaxOneUps) {
    setmsg("UILSPA");
    return;
  }
  const int first = last + 100;
  // Holds the transform for the current round and gains the command's transform once more after
  // each. A shift of 50 therefore puts the copies at 50, 100 and 150 from the original.
  ztransform_tag step = t;
  for (int j = 1; j <= times && msgok(); ++j) {
    for (int k = 0; k < count && msgok(); ++k) {
      zitemtree* source = entryofnumber(l1.node, list[k]);
      if (!isoneup(source)) continue;
      // The step is applied to the placement in world coordinates, so the copies go where the
      // command says even when the layer has a transform of its own.
      ztransform_tag placed;
      iaddtrans_impl(worldof(l1, source->header->placement->transform), step, &placed);
      // Raised only for a real one-up, so entries that are skipped leave no gap in the new
      // numbers.
      last += 100;
      addoneup(&l1, source->header->placement->document, last, source->header->classcode, placed);
    }
    iaddtrans_impl(step, t, &step);
  }
  // Records just the new entries. Copies made before a failure are included, so undo can take them
  // away as well.
  if (last >= first) undorecordrange(doc, &l1, first, last);
  clearlayoutfixed(doc);
}

void cmdldelete() {
  zdoc_tag* doc = getcurdoc();
  zenviron l1{};
  if (!lookupl1(doc, &l1)) return;
  openundostep(doc);
  const int last = lastitemnum(l1.node);
  if (last <= 0) return;
  int list[kMaxSelOneUps];
  const int count = keyoneups(doc, list);
  if (!msgok()) return;
  if (count > 0) {
    // The whole layer is saved and not only the listed numbers, because the renumbering that
    // follows can change any entry.
    undosaverangehinted(doc, &l1, 1, last);
    // All deletions come before the renumbering; until then the listed numbers still name the
    // one-ups the user chose.
    for (int k = 0; k < count; ++k) deleteitembynum(l1.node, list[k]);
    ifixl1sec_impl(doc);
  }
  clearlayoutfixed(doc);
}

void cmdlmove() {
  zdoc_tag* doc = getcurdoc();
  zenviron l1{};
  if (!lookupl1(doc, &l1)) return;
  openundostep(doc);
  int list[kMaxSelOneUps];
  const int count = keyoneups(doc, list);
  if (!msgok() || count == 0) return;
  ztransform_tag t = identitytrans;
  getcmdtransform(&t);
  if (!msgok()) return;
  // In the layer's own coordinates the move is the world move seen through
  // the layer's transform.
  if (l1.hastransform != 0) {
    // The result runs out through the layer's transform, makes the move, and comes back through
    // the inverse. In a layer that doubles sizes, a world move of 10 becomes 5, since (2x + 10) /
    // 2 = x + 5.
    ztransform_tag back, inner;
    const ztransform_tag& w = l1.transform;
    inverttrans(w.tx, w.ty, w.m11, w.m12, w.m21, w.m22, &back);
    iaddtrans_impl(w, t, &inner);
    iaddtrans_impl(inner, back, &t);
  }
  // Consecutive one-ups are joined into ranges for undo: 100, 200, 300 and 500 give 100 to 300 and
  // 500 to 500.
  std::vector<std::pair<int, int>> runs;
  for (int k = 0; k < count; ++k) {
    if (!runs.empty() && list[k] == runs.back().second + 100)
      runs.back().second = list[k];
    else
      runs.emplace_back(list[k], list[k]);
  }
  // All old states are saved before the first one-up moves.
  for (const auto& r : runs) undosaverangehinted(doc, &l1, r.first, r.second);
  for (int k = 0; k < count; ++k) {
    zitemtree* n = nullptr;
    unlinkitembynum(l1.node, list[k], &n);
    if (n == nullptr) continue;
    zplacement* p = n->header->placement;
    iaddtrans_impl(p->transform, t, &p->transform);
    // An empty extent has no corners to move and has to stay empty.
    if (!isextentempty(&n->extent)) {
      zsize_tag moved{};
      itransextent_impl(&t, &n->extent, &moved);
      n->extent = moved;
    }
    n->parent = nullptr;
    // The number has not changed, so the one-up returns to the same place in the order.
    ijointree_impl(n, l1.node);
  }
  // The same ranges as saved above are recorded, now with the new placements.
  for (const auto& r : runs) undorecordrange(doc, &l1, r.first, r.second);
}

namespace {

// The alignment of a replacing design with the one it replaces: position n
// 0 .. 8 (column n mod 3, row n div 3) of the two one-up extents, seen
// through the one-up's turn.
ztransform_tag postypetransform(const ztransform_tag& ref, zdoc_tag* olddoc, zdoc_tag* newdoc, int n, bool mirror) {
  zsize_tag eo{}, en{};
  oneupextent(olddoc, olddoc->rootsection, &eo);
  oneupextent(newdoc, newdoc->rootsection, &en);
  clearmsg();
  // Mirroring negates both limits and exchanges them, so the minimum stays below the maximum: 10
  // to 40 becomes -40 to -10.
  if (mirror && !isextentempty(&en)) {
    const float a = en.xmin;
    en.xmin = -en.xmax;
    en.xmax = -a;
  }
  ztransform_tag r = ref;
  // Only the turn of the placement matters for comparing the two outlines, so its shift is taken
  // out.
  r.tx = r.ty = 0.0f;
  zsize_tag ro{}, rn{};
  itransextent_impl(&r, &eo, &ro);
  itransextent_impl(&r, &en, &rn);
  // Position 5, for example, gives column 2 and row 1, the right edge at middle height.
  const int c = n % 3, row = n / 3;
  // Column 0 brings the left edges together, 1 the centres and 2 the right edges. For an old width
  // 0 to 100 and a new one 0 to 60 the shifts are 0, 20 and 40. Rows work the same way from the
  // top edge down.
  const float dx = (ro.xmin - rn.xmin) + ((ro.xmax - ro.xmin) - (rn.xmax - rn.xmin)) * 0.5f * static_cast<float>(c);
  const float dy = (ro.ymax - rn.ymax) - ((ro.ymax - ro.ymin) - (rn.ymax - rn.ymin)) * 0.5f * static_cast<float>(row);
  ztransform_tag back;
  // The shift was measured after the turn, but the caller applies the result before the
  // placement's transform. It is therefore taken back through the inverse turn.
  inverttrans(0.0f, 0.0f, r.m11, r.m12, r.m21, r.m22, &back);
  zcoord_tag d{};
  transpoint(dx, dy, &back, &d);
  ztransform_tag out = identitytrans;
  out.tx = d.x;
  out.ty = d.y;
  if (mirror) out.m11 = -1.0f;
  return out;
}

int sideofdoc(zdoc_tag* doc, int fallback) {
  float v = 0.0f;
  // The fallback serves both for no document and for a document without the variable.
  if (doc == nullptr || getrealvarbyname(doc, "SIDE", &v) == 0) return fallback;
  return static_cast<int>(v);
}

}  // namespace

void renamelaypfile(zdoc_tag* doc, const char* oldname, const char* newname) {
  float n1ups = 0.0f;
  // Stays 0 when the variable cannot be read, and then the loop does nothing.
  getrealvarbyname(doc, "LAYP.N1UPS", &n1ups);
  for (int i = 1; i <= static_cast<int>(n1ups); ++i) {
    for (const char* format : {"LAYP.AROT.FN%d$", "LAYP.ORD.I%d.FN$"}) {
      char name[64], text[300] = {};
      std::snprintf(name, sizeof name, format, i);
      // The whole name has to match, including upper and lower case. One byte less than the buffer
      // is offered, so the text stays closed by a zero.
      if (gettextvarbyname(doc, name, text, 299) != 0 && std::strcmp(text, oldname) == 0)
        settextvarbyname(doc, name, newname);
    }
  }
  clearmsg();
}

void cmdlreplace() {
  zdoc_tag* doc = getcurdoc();
  // Without a file name the verb ends before an undo step is opened.
  if (!haskey(KEY_FILE)) return;
  char file[260];
  if (!keyfilename(KEY_FILE, file)) return;
  if (file[0] == '\0') return;
  zenviron l1{};
  if (!lookupl1(doc, &l1)) return;
  openundostep(doc);
  const bool split = haskey(KEY_SPLIT);
  const bool regroup = haskey(KEY_REGROUP);
  // -1 stands for no alignment; positions count from 0.
  int16_t postype = -1;
  if (haskey(KEY_POSTYPE)) getkeycount(keyslot(KEY_POSTYPE).firstvalue, &postype);
  if (!msgok()) return;
  int list[kMaxSelOneUps];
  const int count = keyoneups(doc, list);
  if (!msgok()) return;
  zdoc_tag* r = replacementdesign(doc, file, split, regroup);
  if (r == nullptr) return;
  bool first = true;
  bool renamed = false;
  ztransform_tag align = identitytrans;
  for (int k = 0; k < count && msgok(); ++k) {
    zitemtree* n = entryofnumber(l1.node, list[k]);
    if (!isoneup(n)) continue;
    zplacement* p = n->header->placement;
    if (p->document == r) {
      // Read again, the design it shows may look different now.
      hintrange(doc, &l1, list[k], list[k]);
      continue;
    }
    zdoc_tag* old = p->document;
    // The copying or the alignment is worked out once, from the first one-up that really changes.
    // The others use the same alignment, which also means the old design is no longer needed for
    // it if it gets deleted.
    if (first) {
      first = false;
      if (split) {
        copydesigninto(old, r, file);
      } else if (postype >= 0) {
        // The old design's side counts first, then the layout's, then 1. The new design is
        // mirrored when its side differs.
        const int side = sideofdoc(old, sideofdoc(doc, 1));
        align = postypetransform(p->transform, old, r, postype, sideofdoc(r, 1) != side);
      }
    }
    undosaverangehinted(doc, &l1, list[k], list[k]);
    n = nullptr;
    unlinkitembynum(l1.node, list[k], &n);
    p = n->header->placement;
    p->document = r;
    ++r->usecount;
    // The last one-up to leave a design takes the design with it. The new design's count was
    // raised beforehand.
    if (--old->usecount <= 0) {
      if (!renamed) {
        // Has to come before deletedoc, because the old file name is read from the document about
        // to go. It is done for the first deleted design only.
        renamelaypfile(doc, old->docfilename, r->docfilename);
        renamed = true;
      }
      deletedoc(old);
    }
    // The alignment is applied first and the old placement after it, so the new design takes over
    // the old position and turn.
    if (postype >= 0 && !split) iaddtrans_impl(align, p->transform, &p->transform);
    // The stored extent was that of the old design and is worked out again before the node is
    // joined.
    includeextent(r, n, p);
    n->parent = nullptr;
    ijointree_impl(n, l1.node);
    undorecordrange(doc, &l1, list[k], list[k]);
  }
  clearlayoutfixed(doc);
}
