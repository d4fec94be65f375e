// The temporary output of a bill-of-material report: the output trees of
// the prepared pages side by side as "PAGE1", "PAGE2" ... of ":TEMPOUTPUT".
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/graphics/printitems.h"
#include "core/lang/message.h"
#include "core/mfg/bompages.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/mfgoutput.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/outputupkeep.h"
#include "core/mfg/reportpages.h"
#include "core/mfg/tempoutput.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/style/typetables.h"
#include "korvid/context.h"

namespace {

constexpr int kBomOutputKind = 7;
constexpr int kMaxLayerNames = 100;
constexpr size_t kMaxLayerName = 50;
// The first two fields are the offsets in x and y, the other four the unit matrix; the page shift
// further down relies on the same order.
const ztransform_tag kIdentity{0, 0, 1, 0, 0, 1};

// ":NAME" of each layer of the print item's overlay that is a section of
// the document's top section.
std::vector<std::string> printitemlayers(zdoc_tag* doc, int id) {
  std::vector<std::string> names;
  if (id <= 0 || doc == nullptr || doc->rootsection == nullptr || findprintitemid(doc, id) <= 0) {
    clearmsg();
    return names;
  }
  std::vector<uint16_t> layers;
  int count = 0;
  getprintitemoverlay(doc, id, &layers, &count);
  clearmsg();
  // The count comes back separately from the vector, so the loop stops at whichever of the two is
  // smaller.
  for (int k = 0; k < count && k < static_cast<int>(layers.size()); ++k) {
    zitemtree* node = nullptr;
    finditembynum(doc->rootsection, layers[k], &node);
    if (node == nullptr || node->header == nullptr) continue;
    // The name field is taken at its full size, so it needs no terminator; the trailing blanks are
    // trimmed next, and a name of blanks alone is skipped.
    std::string name(node->header->name, sizeof node->header->name);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty()) continue;
    name = std::string(":") + name;
    // The limit includes the colon, so at most 49 characters of the layer's own name remain.
    if (name.size() > kMaxLayerName) name.resize(kMaxLayerName);
    names.push_back(name);
    if (static_cast<int>(names.size()) == kMaxLayerNames) break;
  }
  return names;
}

}  // namespace

int iCreateBOMTempoutput_impl(zdoc_tag* doc, zbompage* pages, zoutputsettings* settings, void* graphics1,
                              void* graphics2, void* specials, const zoutputtooling* tooling) {
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  // Undo recording stays off while the output is built and gets its old value back just before the
  // final return. An exit added in between would have to restore it too.
  const uint8_t recording = doc->undo.recording;
  doc->undo.recording = 0;
  zoutputsettings defaults{};
  defaults.pathmode = 3;
  defaults.outputlimit = kOutputLimitStart;
  zoutputsettings* st = settings != nullptr ? settings : &defaults;
  gwork->outputlimit = st->outputlimit;
  gwork->outputgraphics2 = graphics2;
  zlaserprocesserrors errors{};
  initlaserprocesserrors(&errors);

  zitemtree* out = newnamedtreenode("TEMPOUTPUT");
  addsectionnode(out, "TEMPOUTPUT", kTempOutputNumber, doc->rootsection);
  out->header->classcode = kTempOutputClass;

  float running = 0.0f;
  bool placed = false;
  int index = 0;
  for (zbompage* p = pages; p != nullptr; p = p->next, ++index) {
    zdoc_tag* saveddoc = getcurdoc();
    zview_tag* savedview = getcurview();
    zitemtree* tree = nullptr;
    if (p->doc != nullptr && p->doc->rootsection != nullptr) {
      setcurdoc(p->doc);
      setcurview(p->view);
      std::vector<std::string> names = printitemlayers(p->doc, p->printitem);
      std::vector<char*> list;
      // These pointers lead into the strings of names, which must therefore stay alive and
      // unchanged until makeoutputtree has returned.
      for (std::string& n : names) list.push_back(n.data());
      zoutputtreerequest req;
      // The pages are copied as they stand: their sections mirrored, no tool paths.
      req.mode = 0;
      req.outputtransform = &kIdentity;
      req.count = static_cast<int>(list.size());
      req.names = list.empty() ? nullptr : list.data();
      req.settings = st;
      req.kind = kBomOutputKind;
      req.tooling = tooling;
      req.graphics1 = graphics1;
      req.graphics2 = graphics2;
      req.specials = specials;
      req.errors = &errors;
      req.labelmode = st->labelmode;
      req.labelsize = st->labelsize;
      tree = makeoutputtree(req, nullptr, nullptr);
      clearmsg();
      setcurdoc(saveddoc);
      setcurview(savedview);
      // The rule types of a page from another document are merged into the target, with the page's
      // tree as the environment. The target is made current just for this step.
      if (tree != nullptr && p->doc != doc) {
        zdoc_tag* cur = getcurdoc();
        setcurdoc(doc);
        zenviron env{};
        initenviron(doc, tree, &env);
        mergeruletypes(p->doc, 0, &env);
        setcurdoc(cur);
        clearmsg();
      }
    }
    // A page without a tree still gets an empty section, so the PAGE numbers keep matching the
    // positions in the list.
    if (tree == nullptr) tree = newnamedtreenode("");
    // An xmin of 1e10 or more, or an inverted extent, marks a tree with nothing in it; such a page
    // is not moved and takes up no width.
    if (tree->extent.xmin < 1e10f && tree->extent.xmin <= tree->extent.xmax) {
      if (placed) {
        // The first page with content stays where it is. If it ends at x 8.5, running is 9.5, and
        // a next page that starts at 0.5 is shifted by 9.0.
        const ztransform_tag shift{running - tree->extent.xmin, 0, 1, 0, 0, 1};
        transformsectiontree(&shift, tree);
      }
      // This is read after the shift, so it relies on transformsectiontree having moved the extent
      // along with the items.
      running = tree->extent.xmax + 1.0f;
      placed = true;
    }
    char name[16];
    std::snprintf(name, sizeof name, "PAGE%d", index + 1);
    // Section numbers end at 29999, which index 29899 reaches. The tree has no parent yet at this
    // point, so it has to be deleted here before the loop ends.
    if (100 + index > 29999) {
      ideletetree_impl(&tree);
      break;
    }
    addsectionnode(tree, name, 100 + index, out);
  }
  fixparentlinks(out->left, out, out);
  fixparentlinks(out->right, out, out);
  freelaserprocesserrors(&errors);
  doc->undo.recording = recording;
  clearmsg();
  return 0;
}
