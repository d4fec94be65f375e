#include "core/mfg/rulepathlayer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/congruentsections.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"

namespace {

const char* const kParamNames[12] = {"OPTLV",  "REBRGE", "OUTSPL", "LD2TRL", "L2R",   "XPATH",
                                     "CIRDIA", "ROTWID", "FLTHGT", "MXHOR",  "MXVER", "MKLEN"};

// Lengths are kept in millimetres, the variables in drawing units.
float lengthscale(const zdoc_tag* doc) { return doc->unitscale - 1.0f > 0.005f ? 25.4f : 1.0f; }

bool readreal(zdoc_tag* doc, const char* name, float* v) {
  const bool ok = varexists(doc, name) && getrealvarbyname(doc, name, v) != 0;
  clearmsg();
  return ok;
}

// The entries of a section in number order.
std::vector<zitemtree*> entriesof(zitemtree* section) {
  std::vector<zitemtree*> out;
  foreachsectionentry(section, [&](zitemtree* n) { out.push_back(n); });
  return out;
}

}  // namespace

int readrulepathparams(zdoc_tag* doc, zrulepathparams* params) {
  if (params == nullptr) return 0;
  *params = zrulepathparams{};
  float values[12] = {2, 1, 1, 0, 0, 0, 127.0f, 19.05f, 12.7f, 12.7f, 9.525f, 9.525f};
  bool marklength = false;
  if (doc != nullptr) {
    const float scale = lengthscale(doc);
    char name[32];
    for (int i = 0; i < 12; ++i) {
      std::snprintf(name, sizeof name, "RLMAP.PARAM.%s", kParamNames[i]);
      float v = 0.0f;
      if (!readreal(doc, name, &v)) continue;
      values[i] = i < 6 ? v : v * scale;
      if (i == 11) marklength = true;
    }
  }
  for (int i = 0; i < 6; ++i) params->flags[i] = static_cast<int16_t>(std::trunc(values[i] + 0.5f));
  params->circlediameter = values[6];
  params->rotarywidth = values[7];
  params->flatheight = values[8];
  params->rotaryhorizontal = values[9];
  params->flatvertical = values[10];
  params->marklength = values[11];
  return marklength ? 1 : 0;
}

int writerulepathparams(zdoc_tag* doc, const zrulepathparams* params) {
  if (doc == nullptr || params == nullptr) return 0;
  const float scale = lengthscale(doc);
  const float values[12] = {float(params->flags[0]), float(params->flags[1]), float(params->flags[2]),
                            float(params->flags[3]), float(params->flags[4]), float(params->flags[5]),
                            params->circlediameter / scale, params->rotarywidth / scale,
                            params->flatheight / scale,     params->rotaryhorizontal / scale,
                            params->flatvertical / scale,   params->marklength / scale};
  definevarbyname(doc, "RLMAP.");
  clearmsg();
  definevarbyname(doc, "RLMAP.PARAM.");
  clearmsg();
  char name[32];
  int stored = 0;
  for (int i = 0; i < 12; ++i) {
    std::snprintf(name, sizeof name, "RLMAP.PARAM.%s", kParamNames[i]);
    if (!varexists(doc, name)) definevarbyname(doc, name);
    clearmsg();
    stored = setrealvarbyname(doc, name, values[i]);
    clearmsg();
  }
  return stored != 0 ? 1 : 0;
}

float rotarystretchfactor(zdoc_tag* doc) {
  if (doc == nullptr) return 1.0f;
  float rdb = 0.0f, d = 0.0f, c = 0.0f;
  if (!readreal(doc, "DPRS.RDB", &rdb) || static_cast<int>(rdb) == 0) return 1.0f;
  if (!readreal(doc, "DPRS.DESLEV", &d) || !readreal(doc, "DPRS.CLNLEV", &c)) return 1.0f;
  if (std::fabs(d - 1.0f) < 0.005f || std::fabs(c) < 0.005f) return 1.0f;
  return d / c;
}

zitemtree* rulepathsection(zdoc_tag* doc) {
  if (doc == nullptr || doc->rootsection == nullptr) return nullptr;
  zenviron env{};
  const bool found = igetsecenv_impl(doc, ":RULEPATH:RULE", &env) != 0 && env.node != nullptr;
  clearmsg();
  return found ? env.node : nullptr;
}

zitemtree* findrulepathnode(zdoc_tag* doc, int itemnum) {
  zitemtree* rule = rulepathsection(doc);
  if (rule == nullptr) return nullptr;
  zitemtree* node = nullptr;
  finditembynum(rule, itemnum, &node);
  return node != nullptr && node->header != nullptr ? node : nullptr;
}

int rulepathcopies(zdoc_tag* doc, bool copies, bool swap, int itemnum, zitemtree** nodes) {
  zitemtree* path = findrulepathnode(doc, itemnum);
  if (path == nullptr) return 0;
  if (!copies) {
    nodes[0] = path;
    return 1;
  }
  zenviron env;
  initenviron(doc, rulepathsection(doc), &env);
  zcongsettings st{};
  st.rotate = st.mirror = st.plainmirror = swap ? 1 : 0;
  st.depth = 1;
  st.tolerance = 0.0254f;
  zcongclass* classes = nullptr;
  findcongsections(&env, &st, &classes);
  int count = 0;
  for (const zcongclass* c = classes; c != nullptr && count == 0; c = c->next) {
    bool mine = false;
    for (const zcongmember* m = c->members; m != nullptr; m = m->next) mine = mine || m->section == path;
    if (!mine) continue;
    for (const zcongmember* m = c->members; m != nullptr && count < kMaxRulePathNodes; m = m->next)
      nodes[count++] = m->section;
  }
  freecongclasses(&classes);
  if (count == 0) nodes[count++] = path;
  return count;
}

zitem* rulepathitems(zitemtree* path) {
  if (path == nullptr) return nullptr;
  zitem* head = nullptr;
  zitem** link = &head;
  for (zitemtree* n : entriesof(path)) {
    if (n->kind != TREE_LEAF || n->header != nullptr || n->item == nullptr) continue;
    *link = n->item;
    link = &n->item->next;
  }
  *link = nullptr;
  if (head != nullptr && head->type != ITEM_SECEND && static_cast<zitemhdr*>(head)->typecode == 0) head = head->next;
  return head;
}

int rulepathsoftype(zdoc_tag* doc, int ruletype, zitemtree** nodes) {
  zitemtree* rule = rulepathsection(doc);
  if (rule == nullptr) return 0;
  int count = 0;
  for (zitemtree* n : entriesof(rule)) {
    if (n->header == nullptr) continue;
    bool has = false;
    for (zitemtree* leaf : entriesof(n))
      if (leaf->kind == TREE_LEAF && leaf->item != nullptr && leaf->item->type != ITEM_SECEND &&
          static_cast<zitemhdr*>(leaf->item)->typecode == ruletype)
        has = true;
    if (has && count < kMaxRulePathNodes) nodes[count++] = n;
  }
  return count;
}

int selectedrulepaths(const zselitemref* selection, zitemtree** nodes) {
  int count = 0;
  for (const zselitemref* r = selection; r != nullptr; r = r->next) {
    for (const zitemrangenode* range = r->ranges; range != nullptr; range = range->next) {
      const int to = range->to < range->from ? range->from : range->to;
      for (zitemtree* n : entriesof(r->env.node))
        if (n->firstnum >= range->from && n->firstnum <= to && count < kMaxRulePathNodes) nodes[count++] = n;
    }
  }
  return count;
}

void renumberrulepaths(zitemtree* rule) {
  if (rule == nullptr) return;
  std::vector<zitemtree*> paths;
  for (zitemtree* n : entriesof(rule))
    if (n->firstnum >= 91 && n->firstnum <= 29999) paths.push_back(n);
  // Numbers only fall, so the sections taken in order never meet one
  // another's new number.
  int k = 0;
  for (zitemtree* n : paths) {
    ++k;
    const int target = 90 + 10 * k;
    if (n->firstnum == target) continue;
    zitemtree* detached = nullptr;
    unlinkitembynum(rule, n->firstnum, &detached);
    if (detached == nullptr) continue;
    detached->firstnum = detached->lastnum = static_cast<int16_t>(target);
    if (detached->header != nullptr) {
      char name[11];
      std::snprintf(name, sizeof name, "PATH%-6d", k);
      std::memcpy(detached->header->name, name, 10);
    }
    ijointree_impl(detached, rule);
  }
}

int rulepathlinetype(zitemtree* path, int16_t* subtype) {
  if (subtype != nullptr) *subtype = -1;
  zitem* items = rulepathitems(path);
  if (items != nullptr && items->type != ITEM_SECEND && static_cast<zitemhdr*>(items)->typecode == 0)
    items = items->next;
  if (items == nullptr || (items->type != ITEM_LINE && items->type != ITEM_BEZIER)) return 0;
  if (subtype != nullptr)
    *subtype = items->type == ITEM_LINE ? static_cast<zlineitem*>(items)->bridgeset
                                        : static_cast<zbezieritem*>(items)->flag;
  return static_cast<zitemhdr*>(items)->typecode;
}
