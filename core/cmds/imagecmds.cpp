/*
 * Clips images to closed outlines, fits them to a box and puts one image in the place of another.
 * The verb handlers resolve their references, then use findimageat to reach the image leaf and its
 * owning section, and the loop helpers to turn selected lines and beziers into closed outlines. A
 * clipped image is stored as a group of class 992 that holds the outline sub-section at number 100
 * and the image at 200. Input is checked before openundostep; after it, the old state is saved,
 * the tree is changed and the result is recorded, in that order.
 */
#include "core/cmds/imagecmds.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/cmds/edithelpers.h"
#include "core/cmds/handlers.h"
#include "core/geom/bezierexpand.h"
#include "core/geom/chainpos.h"
#include "core/geom/itemends.h"
#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "core/style/hatching.h"
#include "core/ws/viewfit.h"

namespace {

// The checking functions and the verbs share this tolerance, so they agree on which outlines
// close.
constexpr float kClipTolerance = 0.25f;
constexpr int kPathSize = 4096;
// Class 991 marks the outline sub-section and 992 the group around it; findimageat recognises the
// group by its class. Both lie in the gap 900..999 of the class list that fitimagecore searches
// with, so existing clip parts are not picked up as a new outline.
constexpr int16_t kClipOutlineClass = 991;
constexpr int16_t kClipGroupClass = 992;

bool isoutlineitem(const zitem* i) { return i->type == ITEM_LINE || i->type == ITEM_BEZIER; }

// Items with an empty extent are skipped so they cannot distort the box. A list with nothing to
// measure leaves the extent as clearextent made it.
void extentoflist(const zitem* list, zsize_tag* e) {
  clearextent(e);
  for (const zitem* i = list; i != nullptr; i = i->next) {
    zsize_tag x;
    itemextent(nullptr, i, 1, &x);
    if (isextentempty(&x)) continue;
    if (x.xmin < e->xmin) e->xmin = x.xmin;
    if (x.xmax > e->xmax) e->xmax = x.xmax;
    if (x.ymin < e->ymin) e->ymin = x.ymin;
    if (x.ymax > e->ymax) e->ymax = x.ymax;
  }
}

// The loops of the items (consumed); false with the loops freed when an
// end stays open or nothing closes.
bool closedloops(zitem* items, float tolerance, zholesec** loops) {
  *loops = nullptr;
  zitemtree* tree = nullptr;
  buildlooptree(&items, &tree);
  if (tree == nullptr) return false;
  zitem* gapitems = nullptr;
  float gross = 0, net = 0;
  int32_t openparts = 0;
  int16_t count = 0, strokeflag = 0;
  formloops(0, tolerance, &tree, &gapitems, &gross, &net, &openparts, loops, &count, &strokeflag);
  // The tree and the gap items are working data and go whatever the outcome; only the loops are
  // handed to the caller.
  ideletetree_impl(&tree);
  idelitemlist_impl(&gapitems);
  // One open part rejects the whole outline, even when other loops closed. makeoutlinepieces is
  // more lenient and keeps the loops it got.
  if (openparts != 0 || *loops == nullptr) {
    deletelooplist(loops);
    return false;
  }
  return true;
}

// Outline rules: type 14, class and flag 0; each line's bridge record is
// interned afresh so the outline holds records of its own.
void outlinerules(zitem* list) {
  setlistattrs(list, 0, 14, 0);
  for (zitem* i = list; i != nullptr; i = i->next) {
    if (i->type != ITEM_LINE) continue;
    zlineitem* l = asline(i);
    zbridgedata rec{};
    // The data is copied to a local record before setitembridges replaces it on the item. A record
    // with neither bridges nor nicks is passed as null.
    if (l->bridgekind > 0 || l->bridge != nullptr) copybridgedata(l->bridgekind, l->bridge, &rec);
    setitembridges(rec.count > 0 || rec.nickcount > 0 ? &rec : nullptr, i);
  }
}

// The leaf node of an item number, detached with its item kept.
zitem* detachitem(zitemtree* section, int number) {
  zitemtree* node = nullptr;
  unlinkitembynum(section, number, &node);
  if (node == nullptr) return nullptr;
  zitem* item = node->kind == TREE_LEAF ? node->item : nullptr;
  if (item != nullptr) {
    // Clearing the pointer first lets the node be pooled while the item lives on; from here the
    // caller owns it.
    node->item = nullptr;
    pooltreenode(&node);
  }
  return item;
}

// The ITEMREF place: its section and number (hundredths).
bool itemrefplace(zdoc_tag* doc, zenviron* env, int* number) {
  *number = 0;
  resolveitemref(doc, env, number);
  return msgok() && env->node != nullptr;
}

bool barerefsgiven() {
  const zkeyslot& s = keyslot(kFreeValuesKey);
  return s.valuecount > 0 || s.textcount > 0;
}

// The image (section and number) named by the first bare reference.
bool bareimageref(zenviron* env, int* number) {
  // Item numbers are kept in hundredths, so a typed 2.5 becomes 250, rounded to the nearest whole
  // number. Without a section text the number refers to the working section.
  const zkeyslot& s = keyslot(kFreeValuesKey);
  if (s.valuecount < 1) {
    setmsg("UIDMIS");
    return false;
  }
  if (s.textcount > 0) {
    getslotsection(s.firsttext, env);
  } else {
    zview_tag* view = getcurview();
    *env = view->workenv;
  }
  if (!msgok()) return false;
  *number = static_cast<int>(std::lround(cmdvalue(s.firstvalue) * 100.0f));
  return env->node != nullptr;
}

// The node is already filed under its section when it is returned, and the caller adds the
// contents afterwards.
zitemtree* groupnode(zdoc_tag* doc, zitemtree* section, const char* name, int number, int16_t classcode) {
  zitemtree* node = newtreenode();
  addsectionnode(node, name, number, section);
  if (node->header != nullptr) {
    node->header->classcode = classcode;
    node->header->parentnode = section;
  }
  updateancestors(node);
  (void)doc;
  return node;
}

// Takes over the items. They are placed at 100 so that the outline comes before the image at 200;
// if no tree results, the group gets no CLIP sub-section.
void addclipoutline(zdoc_tag* doc, zitemtree* group, zitem* items) {
  zitemtree* tree = nullptr;
  treeadditems(doc, items, 0, &tree);
  if (tree == nullptr) return;
  zitemtree* clip = addhatchsubsection(group, "CLIP", tree, 100);
  if (clip->header != nullptr) clip->header->classcode = kClipOutlineClass;
}

// The items of a section in number order, read only (links set for the
// caller; unlinkleaves puts them back).
zitem* linkleaves(zitemtree* node) {
  // The items still belong to the tree; only their next pointers are borrowed. The tail is cut
  // explicitly so that a walk ends at the last leaf.
  zitem* ht[2] = {nullptr, nullptr};
  flattentree(node, ht);
  if (ht[1] != nullptr) ht[1]->next = nullptr;
  return ht[0];
}

// The successor is read before the link is cleared. A null list is accepted, so callers need no
// test for an empty section.
void unlinkleaves(zitem* list) {
  while (list != nullptr) {
    zitem* n = list->next;
    list->next = nullptr;
    list = n;
  }
}

}  // namespace

// Removes closed pieces that are tiny or enclose almost nothing, while open pieces stay. At length
// 20 the area limit is 0.1: a line drawn there and back has area 0 and goes, a 5 by 5 square has
// 25 and stays.
void dropdegeneratepieces(zitemtree* node) {
  if (node == nullptr) return;
  std::vector<int> drop;
  int n = 0, next = 0;
  // The test for a growing number ends the walk should the lookup ever fail to advance.
  while (nextitemnumafter(node, n, &next) != 0 && next > n && next <= 30000) {
    n = next;
    zitemtree* piece = nullptr;
    finditembynum(node, n, &piece);
    if (piece == nullptr || piece->header == nullptr) continue;
    zitem* items = linkleaves(piece);
    if (items != nullptr) {
      zcoord_tag start, end;
      chainends(items, &start, &end);
      if (std::fabs(start.x - end.x) < 0.005f && std::fabs(start.y - end.y) < 0.005f) {
        const float length = listlength(items);
        if (length < 0.015f || std::fabs(calcchainarea(items)) < 0.005f * length) drop.push_back(n);
      }
    }
    // The borrowed links are put back before the next piece is visited and before anything is
    // deleted.
    unlinkleaves(items);
  }
  // Deletion waits until the walk is over, so the numbers are not searched in a section that is
  // changing.
  for (int number : drop) deleteitembynum(node, number);
}

// Writes hundredths as a typed number: 300 gives "3" and 250 gives "2.50". The buffer must hold 32
// characters.
void formathundredths(int n, char* out) {
  if (n % 100 == 0)
    std::snprintf(out, 32, "%d", n / 100);
  else
    std::snprintf(out, 32, "%4.2f", n / 100.0);
}

// An open side is left blank: 100 to 30000 gives ",1..", 0 to 250 gives "..2.50" after the comma,
// and equal ends give a single number. The buffer must hold 80 characters.
void formatnumrange(int low, int high, char* out) {
  char a[32] = "";
  char b[32] = "";
  if (low > 0) formathundredths(low, a);
  if (low == high) {
    std::snprintf(out, 80, ",%s", a);
    return;
  }
  if (high < 30000) formathundredths(high, b);
  std::snprintf(out, 80, ",%s..%s", a, b);
}

// Places a picture of size a by b in a box of size c by d, centred across. With sizes 200 by 100
// and 100 by 100 and a scale of 0.5, the plain case has ty = 25 and covers y 25 to 75. The flipped
// case has ty = 100 and covers 100 down to 50, so it is not centred in height.
void imageboxtransform(float a, float b, float c, float d, bool flip, ztransform_tag* out) {
  *out = identitytrans;
  if (a == 0.0f) return;
  zsize_tag pic{0.0f, a, 0.0f, b};
  float s = calcfitscale(c, d, &pic, 0.0f);
  if (s >= 1e10f) s = 1.0f;
  out->m11 = s;
  out->m22 = flip ? -s : s;
  out->tx = (c - a * s) / 2.0f;
  out->ty = flip ? d : (d - b * s) / 2.0f;
}

// Returns how many images were found; the callers here accept only exactly one. A direct image
// leaf is reported with the given section as its group. For a sub-section, the group is the
// innermost section holding the reported image.
int findimageat(zitemtree* section, int number, zitemtree** group, zitemtree** image) {
  *group = nullptr;
  *image = nullptr;
  if (section == nullptr) return 0;
  zitemtree* node = nullptr;
  // When the section is itself a clip group its contents are searched and the number is ignored.
  if (section->header != nullptr && section->header->classcode == kClipGroupClass) {
    node = section;
  } else {
    finditembynum(section, number, &node);
    if (node == nullptr) return 0;
    if (node->kind == TREE_LEAF) {
      if (node->item == nullptr || node->item->type != ITEM_IMAGE) return 0;
      *group = section;
      *image = node;
      return 1;
    }
    if (node->header == nullptr) return 0;
  }
  // Images inside the sub-section, the last one kept.
  int count = 0;
  std::vector<zitemtree*> stack{node->left, node->right};
  zitemtree* last = nullptr;
  zitemtree* lastsection = node;
  std::vector<std::pair<zitemtree*, zitemtree*>> work;
  // Each entry carries the section that owns it, because inner nodes without a header belong to
  // the section above them.
  work.push_back({node, node});
  while (!work.empty()) {
    auto [n, owner] = work.back();
    work.pop_back();
    if (n == nullptr) continue;
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr && n->item->type == ITEM_IMAGE) {
        ++count;
        if (last == nullptr || n->firstnum > last->firstnum || owner != lastsection) {
          last = n;
          lastsection = owner;
        }
      }
      continue;
    }
    // Placed designs are not entered, so their images are not counted.
    if (n->kind == TREE_INCLUDE) continue;
    zitemtree* o = n->header != nullptr ? n : owner;
    // The right side is pushed first so that the left side is taken first.
    work.push_back({n->right, o});
    work.push_back({n->left, o});
  }
  (void)stack;
  *group = lastsection;
  *image = last;
  return count;
}

// Returns 2, with the list freed, when the selection holds something other than lines, beziers and
// section marks. It returns 1 otherwise, even when nothing was found, so callers must also test
// the list. The items handed back are the caller's to free.
int collectoutline(zselitemref* refs, const zenviron* base, zitem** out) {
  *out = nullptr;
  if (refs == nullptr) return 1;
  zsearch* s = nullptr;
  startsearch(&refs->env, nullptr, refs, 0, &identitytrans, nullptr, 2, &s);
  (void)base;
  zitem* tail = nullptr;
  int result = 1;
  bool first = true;
  while (msgok() && s != nullptr) {
    zitem* item = nullptr;
    nextsearchitem(&s, &item);
    if (item == nullptr) break;
    const bool skipfirst = first && item->type == ITEM_SECTION;
    first = false;
    if (isoutlineitem(item)) {
      item->next = nullptr;
      appenditemtail(item, out, &tail);
      continue;
    }
    if (!skipfirst && item->type != ITEM_SECTION && item->type != ITEM_SECEND) result = 2;
    ideleteitem_impl(&item);
  }
  if (s != nullptr) endsearch(&s);
  // Messages of the search are dropped here, which leaves the result and the list as the only
  // signs of how it went.
  clearmsg();
  if (result == 2) idelitemlist_impl(out);
  return result;
}

// Consumes the items and returns a free-standing section with one sub-section per loop group, or
// null. Open parts do not cause a refusal as they do in closedloops. The caller must either hang
// the result into a tree or delete it.
zitemtree* makeoutlinepieces(zitem* items, float tolerance) {
  zholesec* loops = nullptr;
  zitemtree* tree = nullptr;
  buildlooptree(&items, &tree);
  if (tree == nullptr) return nullptr;
  zitem* gapitems = nullptr;
  float gross = 0, net = 0;
  int32_t openparts = 0;
  int16_t count = 0, strokeflag = 0;
  formloops(0, tolerance, &tree, &gapitems, &gross, &net, &openparts, &loops, &count, &strokeflag);
  ideletetree_impl(&tree);
  idelitemlist_impl(&gapitems);
  if (loops == nullptr) return nullptr;
  mergeloopgroups(loops);
  int groups = 0;
  // Entries without items are passed over in the count and in the loop below, so the step is
  // worked out for the groups that can become pieces.
  for (zholesec* r = loops; r != nullptr; r = r->next)
    if (r->items != nullptr) ++groups;
  int step = 0;
  if (groups == 0 || itemnumberstep(0, 29900, groups, curviewitemstep(), &step) == 0) {
    deletelooplist(&loops);
    clearmsg();
    return nullptr;
  }
  zdoc_tag* doc = getcurdoc();
  zitemtree* node = newtreenode();
  addsectionnode(node, " ", 0, nullptr);
  int k = 0;
  for (zholesec* r = loops; r != nullptr; r = r->next) {
    if (r->items == nullptr) continue;
    if (r->tree != nullptr) releasetree(&r->tree);
    zitem* list = r->items;
    // The items change hands here: clearing the pointer keeps the later release of the loop list
    // away from them.
    r->items = nullptr;
    zitemtree* piece = nullptr;
    treeadditems(doc, list, 0, &piece);
    if (piece == nullptr) continue;
    ++k;
    char name[16];
    std::snprintf(name, sizeof name, "F%d", k);
    // With a step of 100, F1 sits at 100 and F2 at 200. The counter moves only when a piece was
    // made, so the names are given without gaps.
    addhatchsubsection(node, name, piece, k * step);
  }
  ikillhseclist_impl(&loops);
  return node;
}

// Scales if asked, then moves the centre of the image onto the centre of the box. Mirroring
// reverses x alone. For image x 0 to 10, box x 20 to 40 and scale 2, mirroring gives m11 = -2 and
// tx = 40, so 0 lands on 40 and 10 on 20.
void fitscaletransform(const zsize_tag* image, const zsize_tag* box, bool mirror, bool fit, float aspect,
                       float margin, ztransform_tag* out) {
  float s = 1.0f;
  if (fit) {
    s = calcfitscale(box->xmax - box->xmin, box->ymax - box->ymin, image, margin);
    if (s >= 1e10f) s = 1.0f;
  }
  *out = identitytrans;
  out->m11 = mirror ? -s : s;
  out->m22 = s * aspect;
  const float cx = (image->xmin + image->xmax) / 2.0f;
  const float cy = (image->ymin + image->ymax) / 2.0f;
  out->tx = (box->xmin + box->xmax) / 2.0f - out->m11 * cx;
  out->ty = (box->ymin + box->ymax) / 2.0f - out->m22 * cy;
}

// Returns 0 for no outline, 1 when it closes and 3 when it does not. Forming loops consumes its
// items, so a copy is tested and the caller's outline stays as it was.
int iisclipimageok1_impl(zdoc_tag* doc, zview_tag* /*view*/, const zitem* outline) {
  if (outline == nullptr) return 0;
  zitem* tail = nullptr;
  zitem* copy = icopyitemlist_impl(outline, &tail);
  outlinerules(copy);
  zholesec* loops = nullptr;
  const bool closed = closedloops(copy, kClipTolerance, &loops);
  deletelooplist(&loops);
  (void)doc;
  return closed ? 1 : 3;
}

// Uses the same codes as the function above and adds 2 for unsuitable items in the selection and 4
// for an outline that misses the image.
int iisclipimageok_impl(zdoc_tag* doc, zview_tag* view, const zitem* image, zselitemref* refs) {
  zitem* outline = nullptr;
  const int r = collectoutline(refs, view != nullptr ? &view->workenv : nullptr, &outline);
  if (r == 2) return 2;
  if (outline == nullptr) return 0;
  outlinerules(outline);
  zholesec* loops = nullptr;
  if (!closedloops(outline, kClipTolerance, &loops)) return 3;
  zsize_tag le;
  clearextent(&le);
  for (zholesec* l = loops; l != nullptr; l = l->next) {
    zsize_tag e;
    loopextent(l, &e);
    if (e.xmin < le.xmin) le.xmin = e.xmin;
    if (e.xmax > le.xmax) le.xmax = e.xmax;
    if (e.ymin < le.ymin) le.ymin = e.ymin;
    if (e.ymax > le.ymax) le.ymax = e.ymax;
  }
  deletelooplist(&loops);
  zsize_tag ie{};
  if (image != nullptr) itemextent(doc, image, 1, &ie);
  // Bounding boxes are compared, not the shapes themselves. The comparisons are strict, so boxes
  // that merely touch along an edge do not overlap.
  const bool overlap = image != nullptr && le.xmin < ie.xmax && ie.xmin < le.xmax && le.ymin < ie.ymax &&
                       ie.ymin < le.ymax;
  return overlap ? 1 : 4;
}

// Returns the number of images in the layer and a copy of the last one, which the caller must
// free. Layer 0 is looked up as ":S" and layer 3 as ":O3".
int ifindimageinlayer_impl(zdoc_tag* doc, zview_tag* /*view*/, int layer, zitem** image) {
  *image = nullptr;
  if (doc == nullptr) return 0;
  char path[32];
  if (layer == 0)
    std::snprintf(path, sizeof path, ":S");
  else
    std::snprintf(path, sizeof path, ":O%d", layer);
  zenviron env{};
  const int ok = igetsecenv_impl(doc, path, &env);
  if (!msgok() || ok == 0 || env.node == nullptr) {
    // A layer that cannot be found counts as one without images, so no message is left behind.
    clearmsg();
    return 0;
  }
  int count = 0;
  zitem* last = nullptr;
  zitem* ht[2] = {nullptr, nullptr};
  flattentree(env.node, ht);
  if (ht[1] != nullptr) ht[1]->next = nullptr;
  for (zitem* i = ht[0]; i != nullptr; i = i->next)
    if (i->type == ITEM_IMAGE) {
      ++count;
      last = i;
    }
  // The links that flattentree set are cleared again, since the items remain in the tree.
  for (zitem* i = ht[0]; i != nullptr;) {
    zitem* n = i->next;
    i->next = nullptr;
    i = n;
  }
  if (last != nullptr) *image = icopyitem_impl(last);
  return count;
}

// ------------------------------------------------------------- the verbs

void cmdclipimage() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  // The bare references select the outline, while ITEMREF names the image to clip.
  if (!barerefsgiven() || !haskey(KEY_ITEMREF)) {
    setmsg("UIDMIS");
    return;
  }
  zenviron imgenv{};
  int number = 0;
  if (!itemrefplace(doc, &imgenv, &number)) return;
  zitemtree* node = nullptr;
  finditembynum(imgenv.node, number, &node);
  if (node == nullptr) {
    setmsg("UILNEX");
    return;
  }
  // The number must name an image leaf directly; naming a group that contains an image is refused.
  if (node->kind != TREE_LEAF || node->item == nullptr || node->item->type != ITEM_IMAGE) {
    setmsg("UIDINV");
    return;
  }
  zselitemref* refs = getkeyitemrefs(kFreeValuesKey, 0, &view->workenv);
  if (!msgok()) {
    idelselitemlst_impl(&refs);
    return;
  }
  zitem* outline = nullptr;
  const int got = collectoutline(refs, &view->workenv, &outline);
  idelselitemlst_impl(&refs);
  if (got == 2) {
    setmsg("UILDAT");
    return;
  }
  if (outline == nullptr) {
    setmsg("WILNON");
    return;
  }
  outlinerules(outline);
  zholesec* loops = nullptr;
  // The outline is consumed whether or not it closes, so the failure path has nothing left to
  // free.
  if (!closedloops(outline, kClipTolerance, &loops)) {
    setmsg("UKFEND");
    return;
  }
  zitem* loopitems = loopstoitems(loops);
  openundostep(doc);
  // The item is saved for undo while it is still in the section; detachitem then takes it out and
  // frees its number.
  undosaveitem(doc, &imgenv, number);
  zitem* image = detachitem(imgenv.node, number);
  // The group takes the image's place in the image's section.
  view->workenv = imgenv;
  zitemtree* group = newsubsection("CLIP");
  if (!msgok() || group == nullptr) {
    idelitemlist_impl(&loopitems);
    // If the group cannot be made, the image goes back to its section under the number it still
    // carries.
    if (image != nullptr) additemnode(doc, image, imgenv.node, nullptr);
    return;
  }
  if (group->header != nullptr) group->header->classcode = kClipGroupClass;
  addclipoutline(doc, group, loopitems);
  if (image != nullptr) {
    ashdr(image)->itemnum = 200;
    additemnode(doc, image, group, nullptr);
  }
  undorecordcuritem(doc, group->firstnum);
}

// Puts image a at number t of the target section and returns 1, or 0 with a message set. FITIMAGE
// moves the image and needs t to be free, whereas under another verb the source stays and whatever
// is at t is replaced.
int fitimagecore(int a, const zenviron* imageenv, const zenviron* targetenv, int t) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || imageenv == nullptr || targetenv == nullptr || targetenv->node == nullptr) {
    setmsg("UWSCUR");
    return 0;
  }
  const bool fitting = gwork->parsedcmd.cmdcode == VERB_FITIMAGE;
  zitemtree* group = nullptr;
  zitemtree* imagenode = nullptr;
  if (findimageat(imageenv->node, a, &group, &imagenode) != 1 || imagenode == nullptr) {
    setmsg("UILDAT");
    return 0;
  }
  const bool cp = haskey(KEY_CP);
  const bool tcn = haskey(KEY_TCN);
  bool scaling = !haskey(KEY_SC);
  zsize_tag imgext;
  itemextent(doc, imagenode->item, 1, &imgext);
  zitem* outline = nullptr;
  zitemtree* pieces = nullptr;
  zsize_tag box;
  const float unit = doc->unitscale > 0.0f ? doc->unitscale : 25.4f;
  if (haskey(KEY_POSITION)) {
    zcoord_tag p{};
    getkeypoint(KEY_POSITION, unit, &p);
    if (!msgok()) return 0;
    const float w = imgext.xmax - imgext.xmin;
    const float h = imgext.ymax - imgext.ymin;
    // POSITION gives the corner with the lowest x and highest y. The box has the size of the image
    // itself, so scaling is switched off and only a move remains, along with mirroring if asked.
    box = zsize_tag{p.x, p.x + w, p.y - h, p.y};
    scaling = false;
  } else {
    int16_t alltypes = 0;
    if (haskey(KEY_CLASS)) {
      getkeyinteger(KEY_CLASS, &alltypes);
      if (!msgok()) return 0;
    }
    zseldata filter{};
    // Without CLASS, or with the value 0, the second set is "1"; any other value lifts that
    // restriction.
    parsetypeset(&filter, "0..98,100..899,1000..", alltypes != 0 ? nullptr : "1");
    // The command's own filter keywords narrow the outline further; its
    // classes never reach hidden layers or groups, and item numbers are the
    // references' own.
    initselfilter(doc, 0);
    if (!msgok()) {
      idelseldata_impl(&commandfilter);
      idelseldata_impl(&filter);
      return 0;
    }
    for (int kind = SELK_SUBTYPES; kind <= SELK_NICKWIDTH; ++kind)
      if (kind != SELK_CLASSES && kind != SELK_GENTYPES) copyselblockkind(&commandfilter, &filter, kind);
    idelseldata_impl(&commandfilter);
    zsearch* s = nullptr;
    startsearch(targetenv, &filter, nullptr, 0, &identitytrans, nullptr, 2, &s);
    zitem* tail = nullptr;
    while (msgok() && s != nullptr) {
      zitem* item = nullptr;
      nextsearchitem(&s, &item);
      if (item == nullptr) break;
      if (isoutlineitem(item)) {
        item->next = nullptr;
        appenditemtail(item, &outline, &tail);
      } else {
        // Other kinds of item are simply discarded here, unlike in collectoutline, where they make
        // the selection unsuitable.
        ideleteitem_impl(&item);
      }
    }
    if (s != nullptr) endsearch(&s);
    idelseldata_impl(&filter);
    if (!msgok()) {
      idelitemlist_impl(&outline);
      return 0;
    }
    if (outline == nullptr) {
      setmsg("WILNON");
      return 0;
    }
    if (cp || tcn) {
      outlinerules(outline);
      pieces = makeoutlinepieces(outline, kClipTolerance);
      // makeoutlinepieces has consumed the list, and clearing the pointer keeps the later clean-up
      // from freeing it twice.
      outline = nullptr;
      if (pieces == nullptr) {
        setmsg("UKFEND");
        return 0;
      }
      dropdegeneratepieces(pieces);
      if (tcn) {
        int count = 0;
        for (int k = 1;; ++k) {
          char name[16];
          std::snprintf(name, sizeof name, "F%d", k);
          if (findsubsection(pieces, name) == nullptr) break;
          count = k;
        }
        if (count > 1) {
          zitem* lines = nullptr;
          zselitemref* refs = getkeyitemrefs(KEY_TCN, 0, targetenv);
          // A TCN reference that fails is not fatal: no lines are gathered from it and the command
          // carries on.
          clearmsg();
          for (const zselitemref* r = refs; r != nullptr; r = r->next)
            for (const zitemrangenode* g = r->ranges; g != nullptr; g = g->next) {
              // The lookup finds numbers after the given one, so a range from 200 starts at 199 in
              // order to include 200.
              int m = g->from - 1, found = 0;
              while (nextitemnumafter(r->env.node, m, &found) != 0 && found > m && found <= g->to) {
                m = found;
                zitemtree* leaf = nullptr;
                finditembynum(r->env.node, m, &leaf);
                if (leaf != nullptr && leaf->kind == TREE_LEAF && leaf->item != nullptr && isoutlineitem(leaf->item))
                  appenditem(&lines, icopyitem_impl(leaf->item));
              }
            }
          idelselitemlst_impl(&refs);
          expandbeziers(doc, &lines);
          zitemtree* piece = findpieceoflines(lines, count, pieces);
          idelitemlist_impl(&lines);
          // When no piece matches the referenced lines, all of them stay and the box covers them
          // together.
          if (piece != nullptr) {
            // The chosen piece alone stays.
            std::vector<int> others;
            for (int k = 1; k <= count; ++k) {
              char name[16];
              std::snprintf(name, sizeof name, "F%d", k);
              zitemtree* p = findsubsection(pieces, name);
              if (p != nullptr && p != piece) others.push_back(p->firstnum);
            }
            for (int number : others) deleteitembynum(pieces, number);
          }
        }
      }
      box = pieces->extent;
    } else {
      extentoflist(outline, &box);
    }
  }
  // The outline has served its purpose once the box is known; only CP keeps the pieces, to clip
  // with.
  if (!cp) {
    idelitemlist_impl(&outline);
    ideletetree_impl(&pieces);
  }
  // The result's number must be free before anything changes: two items
  // would otherwise share it.
  {
    zitemtree* taken = nullptr;
    finditembynum(targetenv->node, t, &taken);
    // The image may be fitted in place, since its own number becomes free when the source is
    // detached.
    const bool self = taken != nullptr && taken == imagenode;
    if (taken != nullptr && !self && fitting) {
      idelitemlist_impl(&outline);
      ideletetree_impl(&pieces);
      setmsg("UILEXT");
      return 0;
    }
  }
  ztransform_tag fit;
  fitscaletransform(&imgext, &box, haskey(KEY_REVERSE), scaling, 1.0f, 0.0f, &fit);
  // The copy is made and transformed while the source still exists. The number is also read now,
  // because the node is gone after detachitem.
  zitem* copy = icopyitem_impl(imagenode->item);
  itranspitem_impl(&fit, copy);
  const int imagenum = imagenode->firstnum;
  zenviron targetcopy = *targetenv;
  openundostep(doc);
  if (fitting) {
    zenviron owner{};
    initenviron(doc, group, &owner);
    undosaveitem(doc, &owner, imagenum);
    zitem* source = detachitem(group, imagenum);
    ideleteitem_impl(&source);
  } else {
    undosaveitem(doc, &targetcopy, t);
    deleteitembynum(targetcopy.node, t);
  }
  if (cp && pieces != nullptr) {
    char name[16];
    // The group is named after the image's whole number, so an image at 300 gives "BG3". Its
    // layout matches what cmdclipimage builds, which lets findimageat find the image in it later.
    std::snprintf(name, sizeof name, "BG%d", a / 100);
    zitemtree* g = groupnode(doc, targetcopy.node, name, t, kClipGroupClass);
    zitemtree* clip = addhatchsubsection(g, "CLIP", pieces, 100);
    if (clip->header != nullptr) clip->header->classcode = kClipOutlineClass;
    ashdr(copy)->itemnum = 200;
    additemnode(doc, copy, g, nullptr);
  } else {
    ashdr(copy)->itemnum = static_cast<uint16_t>(t);
    additemnode(doc, copy, targetcopy.node, nullptr);
  }
  undorecordenvitem(doc, &targetcopy, t);
  return 1;
}

void cmdfitimage() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  if (!barerefsgiven() || !haskey(KEY_ITEMREF)) {
    setmsg("UIDMIS");
    return;
  }
  zenviron imageenv{};
  int a = 0;
  // The bare reference names the image, and ITEMREF gives the place it goes to.
  if (!bareimageref(&imageenv, &a)) return;
  zenviron target{};
  int t = 0;
  if (!itemrefplace(doc, &target, &t)) return;
  // The working section moves to the target before the fit is tried and stays there even if the
  // fit fails.
  view->workenv = target;
  fitimagecore(a, &imageenv, &target, t);
}

void cmdrepimage() {
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  if (doc == nullptr || view == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  if (!barerefsgiven() || !haskey(KEY_ITEMREF)) {
    setmsg("UIDMIS");
    return;
  }
  zenviron newenv{};
  int newnum = 0;
  // The bare reference names the replacement, and ITEMREF names the image that is to go.
  if (!bareimageref(&newenv, &newnum)) return;
  zenviron oldenv{};
  int oldnum = 0;
  if (!itemrefplace(doc, &oldenv, &oldnum)) return;
  if (oldenv.node == newenv.node) return;
  zitemtree* oldgroup = nullptr;
  zitemtree* oldimage = nullptr;
  zitemtree* newgroup = nullptr;
  zitemtree* newimage = nullptr;
  const int co = findimageat(oldenv.node, oldnum, &oldgroup, &oldimage);
  const int cn = findimageat(newenv.node, newnum, &newgroup, &newimage);
  if (co != 1 || cn != 1) {
    setmsg("UILDAT");
    return;
  }
  // Two different sections can still lead to one image, for instance a clip group and the section
  // that contains it.
  if (oldimage == newimage) {
    setmsg("WILUPD");
    return;
  }
  char oldpath[kPathSize];
  zenviron oldowner{};
  initenviron(doc, oldgroup, &oldowner);
  // The owner's path is noted before the tree changes, so that the section can be looked up again
  // by name afterwards.
  getenvironpath(&oldowner, oldpath, sizeof oldpath);
  zsize_tag oldext, newext;
  itemextent(doc, oldimage->item, 1, &oldext);
  itemextent(doc, newimage->item, 1, &newext);
  const int oldimagenum = oldimage->firstnum;
  const int newimagenum = newimage->firstnum;
  const bool newgrouped = newgroup != newenv.node;
  openundostep(doc);
  undosaveitem(doc, &oldenv, oldnum);
  zitem* old = detachitem(oldgroup, oldimagenum);
  undosaveitem(doc, &newenv, newnum);
  zitem* fresh = detachitem(newgroup, newimagenum);
  // If the replacement sat in a sub-section, the item that held it is removed too. The image was
  // detached just before, so it survives.
  if (newgrouped) deleteitembynum(newenv.node, newnum);
  ideleteitem_impl(&old);
  if (fresh == nullptr) return;
  ztransform_tag t;
  // The new image is scaled to the extent of the old one and centred on it, without mirroring.
  fitscaletransform(&newext, &oldext, false, true, 1.0f, 0.0f, &t);
  itranspitem_impl(&t, fresh);
  // Taking the old number keeps the item order of the section, so in a clip group the image still
  // follows its outline.
  ashdr(fresh)->itemnum = static_cast<uint16_t>(oldimagenum);
  zenviron back{};
  initenviron(doc, doc->rootsection, &back);
  zenviron owner{};
  findsectionbyname(oldpath, static_cast<int>(std::strlen(oldpath)), &back, &owner);
  // The group found at the start serves as a fallback when the path no longer resolves, which is
  // why the message is cleared next.
  zitemtree* home = msgok() && owner.node != nullptr ? owner.node : oldgroup;
  clearmsg();
  additemnode(doc, fresh, home, nullptr);
  undorecordenvitem(doc, &oldenv, oldnum);
}
