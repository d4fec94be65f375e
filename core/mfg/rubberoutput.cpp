// Rubber sheet output: the rubber layout of a manufacturing document becomes
// a fresh output section holding, for each rubber type's sheet, the tool
// paths of its rubber pieces and the sheet's outline marks.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/docvars.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/laserpaths.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/loops.h"
#include "core/mfg/mfgoutput.h"
#include "core/mfg/outputfilters.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/reportpages.h"
#include "core/mfg/toolpaths.h"
#include "core/model/doc.h"
#include "core/model/itemextent.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

using namespace laserpath;

namespace {

constexpr int kMaxNumber = 30000;

std::string nameof(const zitemtree* node) {
  if (node == nullptr || node->header == nullptr) return {};
  std::string s(node->header->name, sizeof node->header->name);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

std::vector<zitemtree*> childsections(zitemtree* section) {
  std::vector<zitemtree*> out;
  foreachsectionentry(section, [&](zitemtree* n) {
    if (n->kind != TREE_LEAF && n->header != nullptr && n->firstnum <= kMaxNumber) out.push_back(n);
  });
  return out;
}

// Copies of the leaf items below the node.
zitem* flatcopy(zitemtree* node) {
  zitem* head = nullptr;
  zitem* tail = nullptr;
  struct walk {
    static void go(zitemtree* n, zitem** h, zitem** t) {
      if (n == nullptr) return;
      if (n->kind == TREE_LEAF) {
        if (n->item != nullptr && n->item->type >= ITEM_LINE && n->item->type != ITEM_SECTION)
          appenditemtail(icopyitem_impl(n->item), h, t);
        return;
      }
      if (n->kind == TREE_INCLUDE) return;
      go(n->left, h, t);
      go(n->right, h, t);
    }
  };
  walk::go(node, &head, &tail);
  return head;
}

float realvar(zdoc_tag* doc, const char* name, float fallback) {
  float v = fallback;
  if (igetirealvar_impl(doc, name, &v) == 0) v = fallback;
  clearpending();
  return v;
}

}  // namespace

bool rubberoutlineextent(zitemtree* section, zsize_tag* out) {
  *out = {1e11f, -1e11f, 1e11f, -1e11f};
  zitem* all = flatcopy(section);
  zitem* keep = nullptr;
  for (zitem* i = all; i != nullptr;) {
    zitem* next = i->next;
    i->next = nullptr;
    if (codeof(i) == 220 || codeof(i) == 221) append(&keep, i);
    else ideleteitem_impl(&i);
    i = next;
  }
  if (keep == nullptr) return false;
  itemlistextent(keep, out);
  freechain(&keep);
  return true;
}

void startatoutline(zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  std::vector<zitem*> v;
  for (zitem* i = *chain; i != nullptr; i = i->next) v.push_back(i);
  const size_t n = v.size();
  size_t at = n;
  for (size_t k = 0; k < n; ++k)
    if (codeof(v[k]) == 220 && codeof(v[(k + n - 1) % n]) != 220) {
      at = k;
      break;
    }
  if (at == n || at == 0) return;
  v[at - 1]->next = nullptr;
  v[n - 1]->next = v[0];
  *chain = v[at];
}

void dropthinloops(zitem** chain) {
  if (chain == nullptr || *chain == nullptr) return;
  zitemtree* tree = nullptr;
  treeadditems(nullptr, copychain(*chain), 1, &tree);
  zitem* gaps = nullptr;
  float gross = 0, net = 0;
  int32_t open = 0;
  zholesec* loops = nullptr;
  int16_t count = 0, stroke = 0;
  formloops(7, kTol, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
  clearpending();
  ideletetree_impl(&tree);
  freechain(&gaps);
  bool removed = false;
  zholesec* kept = nullptr;
  zholesec* kepttail = nullptr;
  while (loops != nullptr) {
    zholesec* l = loops;
    loops = l->next;
    l->next = nullptr;
    const float len = listlength(l->items);
    const float area = calcchainarea(l->items);
    const float factor = len > 6.0f ? 0.6f : 1.5f;
    if (len * 0.5f * factor > std::fabs(area)) {
      removed = true;
      deleteloop(&l);
      continue;
    }
    if (kepttail == nullptr) kept = l;
    else kepttail->next = l;
    kepttail = l;
  }
  if (removed && kept != nullptr) {
    freechain(chain);
    *chain = loopstoitems(kept);
  } else if (kept != nullptr) {
    deletelooplist(&kept);
  }
}

int imakeRubberOutput_impl(zdoc_tag* doc, int kind, void* settings, void* handle, zlaserprocesserrors* errors) {
  (void)settings;
  if (doc == nullptr || doc->rootsection == nullptr) return 0;
  zitemtree* root = doc->rootsection;
  zitemtree* rlayout = findsection(doc, root, "RLAYOUT");
  clearpending();
  if (errors != nullptr) {
    // The code count starts again for this run.
    freelaserprocesserrors(errors);
    initlaserprocesserrors(errors);
  }
  if (rlayout == nullptr) return 0;
  zoutputtooling* tooling = static_cast<zoutputtooling*>(handle);
  if (tooling != nullptr) {
    parseoutputfilters(tooling);
    clearpending();
  }
  if (zitemtree* old = findsection(doc, root, "TEMPOUTPUT")) {
    unlinktreenode(old);
    ideletetree_impl(&old);
  }
  clearpending();
  zitemtree* out = newnamedtreenode("TEMPOUTPUT");
  addsectionnode(out, "TEMPOUTPUT", kTempOutputNumber, root);
  out->header->classcode = kTempOutputClass;
  int counted = 0;
  zitem* unnumbered = nullptr;
  for (zitemtree* child : childsections(rlayout)) {
    const std::string cname = nameof(child);
    int sheet = 0, type = 0;
    if (cname.empty() || cname[0] != 'S' || std::sscanf(cname.c_str(), "S%dRT%d", &sheet, &type) != 2) continue;
    if (type <= 0) continue;
    char var[64];
    std::snprintf(var, sizeof var, "RUBT.R%d.PROFIL", type);
    if (static_cast<int>(realvar(doc, var, 0.0f)) == 2) continue;
    zitemtree* node = newnamedtreenode(cname.c_str());
    addsectionnode(node, cname.c_str(), child->firstnum, out);
    zpathnode* paths = nullptr;
    bool sheetextent = false;
    zsize_tag nodeextent{};
    for (zitemtree* sec : childsections(child)) {
      ++counted;
      const std::string sname = nameof(sec);
      zitem* chain = nullptr;
      if (sname.rfind("SHEET", 0) != 0) {
        chain = flatcopy(sec);
        int rubber = 0, piece = 0;
        if (std::sscanf(sname.c_str(), "R%dN%d", &rubber, &piece) == 2 && piece == 0)
          append(&unnumbered, copychain(chain));
      } else {
        const zsize_tag se = sec->extent;
        zsize_tag oe{};
        if (!rubberoutlineextent(child, &oe)) oe = se;
        std::snprintf(var, sizeof var, "RUBS.S%d.DYFULL", sheet);
        const float full = realvar(doc, var, 0.0f);
        chain = makerectitems(se.xmin, se.ymin, se.xmax, oe.ymin + oe.ymax - se.ymin, 97);
        append(&chain, makerectitems(se.xmin, se.ymin, se.xmax, se.ymin + full, 98));
        nodeextent = se;
        sheetextent = true;
      }
      if (chain == nullptr) continue;
      startatoutline(&chain);
      dropthinloops(&chain);
      appendpathlist(&paths, rulestotoolpaths(doc, tooling, 0, nullptr, kind, 1, nullptr, chain, 0, 0, 0, errors));
    }
    for (zpathnode* p = paths; p != nullptr; p = p->next) p->reversible = 0;
    writeoutputgroups(&paths, node, 5);
    if (sheetextent) node->extent = nodeextent;
  }
  if (unnumbered != nullptr) {
    if (errors != nullptr) addlaserprocesserror(23, unnumbered, errors);
    else freechain(&unnumbered);
  }
  return counted > 0 ? 1 : 0;
}
