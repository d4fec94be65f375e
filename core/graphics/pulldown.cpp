// The pull-down keeps copies of the design's printed graphics (print area
// panels, dynamic artwork, raster images and graphics objects) from the
// moment the tool is read until the tool is complete, so that the tool's
// rebuild cannot touch them and the design may change in between.
#include "core/graphics/pulldown.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/model/doc.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

constexpr int16_t kClassPrintArea = 908;
constexpr int16_t kClassDynamicArt = 909;
constexpr int16_t kClassGraphicsFirst = 1001;
constexpr int16_t kClassGraphicsLast = 1999;
// The tool's layers are its top-level sections up to this number; above
// it lie its output layers.
constexpr int kLastToolLayer = 10199;
// The class of a dynamic artwork layer: the pull-down's layer in the tool.
constexpr int16_t kClassArtLayer = 25;
constexpr int kLastSectionNumber = 30000;
constexpr const char* kArtLayerName = "PULLDOWN";

struct zpulldown {
  zdoc_tag* source;
  std::vector<zitemtree*> sections;  // detached copies, in design coordinates
};

// A command that ends between the record and its use leaves the record
// here; the next pull-down releases it.
zpulldown* pending = nullptr;

void release(zpulldown* record) {
  if (record == nullptr) return;
  for (zitemtree*& s : record->sections) ideletetree_impl(&s);
  delete record;
}

// Class 1000 is the plain group's (a placed tool, say): it is searched, not
// taken, so that earlier tools do not come down with the graphics.
bool isgraphicsclass(int16_t c) {
  return c == kClassPrintArea || c == kClassDynamicArt || c == kSectionClassImages ||
         (c >= kClassGraphicsFirst && c <= kClassGraphicsLast);
}

// A graphics section is taken whole; other sections are searched below.
// Included designs keep their graphics to themselves.
void collect(zitemtree* section, std::vector<zitemtree*>* out) {
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF || n->kind == TREE_INCLUDE || n->header == nullptr) return;
    if (isgraphicsclass(n->header->classcode)) {
      out->push_back(duplicatetree(n, nullptr));
    } else {
      collect(n, out);
    }
  });
}

std::string paddedname(const char (&name)[10]) {
  std::string n(name, sizeof name);
  while (!n.empty() && (n.back() == ' ' || n.back() == '\0')) n.pop_back();
  return n;
}

// The tool's first dynamic artwork layer, or a new one after its last
// layer; none ("UILFUL") when the layers' numbers are used up. A tool placed
// layer by layer has listed its layers before the pull-down: only a layer
// the tool brought carries the graphics there.
zitemtree* artlayer(zdoc_tag* tool) {
  zitemtree* root = tool->rootsection;
  zitemtree* found = nullptr;
  int used = 0;
  foreachsectionentry(root, [&](zitemtree* n) {
    if (n->firstnum > kLastToolLayer) return;
    used = std::max(used, static_cast<int>(n->firstnum));
    if (found == nullptr && n->kind == TREE_SECTION && n->header != nullptr && n->header->placement == nullptr &&
        n->header->classcode == kClassArtLayer)
      found = n;
  });
  if (found != nullptr) return found;
  const int number = used + 1;
  if (number > kLastToolLayer) {
    setmsg("UILFUL");
    return nullptr;
  }
  zitemtree* layer = newtreenode();
  addsectionnode(layer, kArtLayerName, number, root);
  layer = nullptr;
  finditembynum(root, number, &layer);
  if (layer != nullptr && layer->header != nullptr) layer->header->classcode = kClassArtLayer;
  return layer;
}

}  // namespace

void pulldownref(zdoc_tag* doc, zdoc_tag* /*tool*/, void** out) {
  if (out != nullptr) *out = nullptr;
  release(pending);
  pending = nullptr;
  if (doc == nullptr || doc->rootsection == nullptr || out == nullptr) return;
  auto* record = new zpulldown{doc, {}};
  collect(doc->rootsection, &record->sections);
  if (record->sections.empty()) {
    delete record;
    return;
  }
  pending = record;
  *out = record;
}

void pulldownapply(zdoc_tag* tool, void* record, const ztransform_tag* transform) {
  auto* r = static_cast<zpulldown*>(record);
  if (r == nullptr) return;
  if (r == pending) pending = nullptr;
  if (tool == nullptr || tool->rootsection == nullptr) {
    release(r);
    return;
  }
  zitemtree* layer = artlayer(tool);
  if (layer == nullptr) {
    release(r);
    return;
  }
  // The tool is placed by the transform afterwards: the graphics go in
  // under its inverse, so that they land where they stood in the design.
  const ztransform_tag back = invertedtrans(transform != nullptr ? *transform : identitytrans);
  for (zitemtree*& s : r->sections) {
    const int number = lastitemnum(layer) + 1;
    if (number > kLastSectionNumber) {
      setmsg("UILFUL");
      break;
    }
    zitemtree* placed = duplicatetree(s, &back);
    addsectionnode(placed, paddedname(s->header->name).c_str(), number, layer);
  }
  release(r);
}
