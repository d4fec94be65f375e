// The parts of a frame library file placed at both sides of the frame, and
// the side strips.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/geom/primitives.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/mfg/blanking.h"
#include "core/lang/varstore.h"
#include "core/mfg/itemchains.h"
#include "core/model/doc.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/ws/wsrestore.h"
#include "korvid/context.h"
#include "mfg/blanking/blanking.h"
#include "mfg/blanking/blkvars.h"

namespace {

// Builds the side parts of a blanking frame from a library file: the named layers are read out of
// a temporary document, placed once at the left and once, turned by half, at the right, and hung
// as numbered sub-sections of the frame. PlaceFrameLibraryParts drives the work and asks
// ReadFrameLibraryLayers for copies that it then owns and deletes. Plain side bars follow from a
// width setting, whether or not a library was found. Failures here are meant to leave the frame
// buildable, so pending messages are cleared on the way out.
constexpr int16_t kRuleFrame = 239;
constexpr int16_t kRuleMarker = 208;
// The position in this table is the index in the caller's layers array; PlaceFrameLibraryParts
// relies on 0 and 1, so the order must not change.
const char* const kLayerNames[4] = {"BLKFRAME", "BLKLTOOL", "BLKUTOOL", "BLKPUSHER"};

void setrule(zitem* items, int16_t rule) {
  for (zitem* i = items; i != nullptr; i = i->next)
    if (i->type == ITEM_LINE) {
      static_cast<zlineitem*>(i)->typecode = rule;
      setitembridges(nullptr, i);
    }
}

// Takes over the tree: it is either linked under the parent or deleted here, so the caller must
// not use it afterwards. A missing parent or a number above kMaxItemNumber ends in deletion,
// without any report.
void hangtree(zitemtree* tree, zitemtree* parent, const char* name) {
  if (tree == nullptr) return;
  const int number = lastitemnum(parent) + 1;
  if (parent == nullptr || number > kMaxItemNumber) {
    ideletetree_impl(&tree);
    return;
  }
  addsectionnode(tree, name, number, parent);
  tree->header->parentnode = parent;
  updateancestors(tree);
}

void hangitems(zdoc_tag* doc, zitem* items, zitemtree* parent, const char* name) {
  zitemtree* tree = nullptr;
  if (items != nullptr) treeadditems(doc, items, 0, &tree);
  hangtree(tree, parent, name);
}

// A copy of the layer under the transform, its components outside the box
// (its top given; the other sides the copy's own when fit) taken out.
zitemtree* placelayer(zdoc_tag* doc, zitemtree* layer, const ztransform_tag& t, zsize_tag* box, bool fit, float top) {
  zitemtree* copy = duplicatetree(layer, &t);
  if (copy == nullptr) return nullptr;
  // With fit, the copy's own extent gives three sides, so nothing but the given top can cut
  // components away. The box is handed back, and the marker lines and the second layer are placed
  // by it.
  if (fit) *box = {copy->extent.xmin, copy->extent.xmax, copy->extent.ymin, top};
  RemoveComponentsOutsideBox(doc, copy, box);
  return copy;
}

zitem* topline(const zsize_tag& b) {
  zitem* l = newlinexy(b.xmin, b.ymax, b.xmax, b.ymax);
  setrule(l, kRuleMarker);
  return l;
}

}  // namespace

int ReadFrameLibraryLayers(zdoc_tag* doc, const char* path, zitemtree* layers[4]) {
  for (int k = 0; k < 4; ++k) layers[k] = nullptr;
  if (doc == nullptr || path == nullptr || path[0] == '\0') return 0;
  // The document is raw zeroed memory, which is why it needs initdoc here and both freedoc and
  // std::free at the end.
  zdoc_tag* temp = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  if (temp == nullptr) return 0;
  initdoc(temp);
  int status = 0;
  char text[kRestoreTextSize + 1] = {0};
  zdoc_tag* prevdoc = getcurdoc();
  // What the restore leaves pending (a file that ended early) would be
  // reported as the failure of the command that builds the frame; what was
  // pending before stays.
  char pending[sizeof gwork->pendingcode];
  std::memcpy(pending, gwork->pendingcode, sizeof pending);
  restorefile(temp, path, 0, kRestoreQuiet, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, text, &status, nullptr);
  std::memcpy(gwork->pendingcode, pending, sizeof pending);
  setcurdoc(prevdoc);
  int found = 0;
  // A warning the restore leaves pending comes with the file read whole:
  // its layers count.
  const bool restored = !msgfailed();
  // The failure state has to be read before this call, which wipes it.
  clearmsg();
  if (restored && temp->rootsection != nullptr) {
    RecodeComponentSections(doc, temp, temp->rootsection);
    foreachsectionentry(temp->rootsection, [&](zitemtree* n) {
      if (n->kind == TREE_LEAF || n->header == nullptr) return;
      char own[11];
      // Ten bytes are copied and terminated by hand, so the scan below does not depend on the
      // header's name ending in a null.
      std::memcpy(own, n->header->name, 10);
      own[10] = '\0';
      int number = 0;
      if (std::sscanf(own, "O%d", &number) != 1) return;
      char var[32], name[kBlkTextSize];
      // The layer's title is held in a text variable of the library document: a section "O12" is
      // looked up as "O12N$". Sections without such a title are passed over.
      std::snprintf(var, sizeof var, "O%dN$", number);
      name[0] = '\0';
      gettextvarbyname(temp, var, name, static_cast<int>(sizeof name) - 1);
      clearmsg();
      if (name[0] == '\0') return;
      for (int k = 0; k < 4; ++k)
        if (std::strcmp(name, kLayerNames[k]) == 0) {
          // When two sections carry the same title the later one replaces the earlier, and found
          // still counts the title once.
          if (layers[k] != nullptr) ideletetree_impl(&layers[k]);
          else ++found;
          // A copy is needed because the section itself goes away with the temporary document.
          layers[k] = duplicatetree(n, nullptr);
        }
    });
  }
  freedoc(temp);
  std::free(temp);
  // Set again after the release, so that the current document cannot be the one just freed.
  setcurdoc(prevdoc);
  // A read error must not stop the frame being built.
  clearmsg();
  return found;
}

void PlaceFrameLibraryParts(zdoc_tag* doc, const zsize_tag& i, float cthkf, float cthkr, float cthks,
                            zitemtree* frame, zitemtree* ltoolFrame) {
  if (doc == nullptr || frame == nullptr) return;
  char path[kBlkTextSize], name[kBlkTextSize];
  blkFrameBars(doc, path, name);
  zitemtree* layers[4] = {};
  if (path[0] != '\0') ReadFrameLibraryLayers(doc, path, layers);
  zitemtree* f = layers[0];
  zitemtree* t = layers[1];
  zsize_tag b1{i.xmin, i.xmax, i.ymin, i.ymax}, b2 = b1;
  float yb = 0, bmaxy = i.ymin;
  if (f != nullptr) {
    yb = f->extent.ymin;
    if (f->header != nullptr && name[0] != '\0')
      f->header->classcode = static_cast<int16_t>(blankingclasscode(doc, name));
    const float top = i.ymax - yb;
    hangtree(placelayer(doc, f, {i.xmin, i.ymin, 1, 0, 0, 1}, &b1, true, top), frame, "MBL");
    hangitems(doc, topline(b1), frame, "MBLT");
    // A half turn that keeps the height of the left copy. For a layer from y 2 to 52 and an inner
    // ymin of 10 the offset is 50 + 10 + 4 = 64, so the turned copy runs from 12 to 62, just as
    // the left one does.
    const ztransform_tag turned{i.xmax, (f->extent.ymax - f->extent.ymin) + i.ymin + 2 * yb, -1, 0, 0, -1};
    zitemtree* b = placelayer(doc, f, turned, &b2, true, top);
    if (b != nullptr) bmaxy = b->extent.ymax;
    hangtree(b, frame, "MBR");
    zitem* marks = topline(b2);
    AddVerticalDimension(doc, b1.xmin, b1.ymin, b1.xmin, b1.ymax, &marks, 100);
    hangitems(doc, marks, frame, "MBRT");
  }
  if (t != nullptr && ltoolFrame != nullptr) {
    // Without fit the boxes left over from the frame layer are used, so this step must come after
    // the one above.
    hangtree(placelayer(doc, t, {i.xmin, i.ymin, 1, 0, 0, 1}, &b1, false, 0), ltoolFrame, "MBL");
    hangtree(placelayer(doc, t, {i.xmax, bmaxy + yb, -1, 0, 0, -1}, &b2, false, 0), ltoolFrame, "MBR");
  }
  for (zitemtree*& l : layers)
    if (l != nullptr) ideletetree_impl(&l);
  const float w = blkFrameLbarw(doc);
  if (w >= 0.005f) {
    // The bars reach cthks outside the inner frame and w into it. With xmin 0, xmax 1000, cthks 20
    // and w 30 they span -20 to 30 and 970 to 1020; the right one is given from its outer side, as
    // a mirror image.
    zitem* bars = makerectchain(i.xmin - cthks, i.ymin - cthkf, i.xmin + w, i.ymax + cthkr);
    iappitemlist_impl(makerectchain(i.xmax + cthks, i.ymin - cthkf, i.xmax - w, i.ymax + cthkr), &bars);
    setrule(bars, kRuleFrame);
    hangitems(doc, bars, frame, "LBAR");
  }
  clearmsg();
}
