// The die-saw processing of die paths: the saws are laser rule types, so
// their cuts go through the laser process, which pierces each piece at an
// end, a joint or a start hole it makes (full circles of the saw's hole
// rule), and orders the paths for cutting.
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/laserprocess.h"
#include "core/mfg/laserreport.h"
#include "core/mfg/outgroups.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/tempoutput.h"
#include "core/mfg/toolpaths.h"
#include "core/model/doc.h"
#include "core/model/item.h"
#include "core/model/itemtrees.h"
#include "core/model/sectiontree.h"
#include "korvid/context.h"

using namespace laserpath;

namespace {

// Whether the chain is a cut or a lead hole of the laser rule types.
bool lasercode(const zlaserruletype* table, int count, const zitem* chain) {
  if (chain == nullptr || !isline(chain)) return false;
  for (int k = 0; k < count; ++k)
    if (table[k].code == codeof(chain) || table[k].holecode == codeof(chain)) return true;
  return false;
}

}  // namespace

zpathnode* diesawpaths(const zoutputtooling* tooling, int mode, const zsawtype* types, int count,
                       const zdiesawparams* diesaw, const zitem* /*boundary*/, zpathnode* paths,
                       zpathnode* /*context*/, zlaserprocesserrors* errors) {
  if (paths == nullptr || types == nullptr || count <= 0) return paths;
  zlaserruletype table[kMaxLaserRuleTypes] = {};
  const int n = sawlaserruletypes(types, count, table);
  // The die-saw record read as the laser limits: its kind is the junction
  // switch, then the short, lead-in clearance, middle and long lengths.
  zlaserlimits limits{};
  if (diesaw != nullptr) {
    limits.junctions = diesaw->kind;
    limits.shortlength = diesaw->fixed;
    limits.leadinclearance = diesaw->values[0];
    limits.middlelength = diesaw->values[1];
    limits.longlength = diesaw->values[2];
  }
  // Paths become output records: the group key is the type word, and a
  // reversible path (a board edge) may not be led into from a hole.
  std::unordered_map<const zitem*, zpathnode*> passing;
  zoutitemgroup* records = nullptr;
  zoutitemgroup** link = &records;
  zpathnode* empties = nullptr;
  zpathnode** emptytail = &empties;
  for (zpathnode* p = paths; p != nullptr;) {
    zpathnode* next = p->next;
    if (p->items == nullptr) {
      p->next = nullptr;
      *emptytail = p;
      emptytail = &p->next;
      p = next;
      continue;
    }
    zoutitemgroup* r = newoutgroup(p->items);
    r->value = p->groupkey;
    r->nopointage = p->reversible;
    passing[p->items] = p;
    *link = r;
    link = &r->next;
    p = next;
  }
  laserprocessrules(getcurdoc(), tooling != nullptr ? tooling->tools : nullptr, table, n, &limits, mode, nullptr, nullptr,
                    &records, errors);
  clearmsg();
  // Records that went through untouched keep their own path node; the
  // laser pieces and lead holes get new ones in cutting order.
  zpathnode* out = nullptr;
  zpathnode** tail = &out;
  for (zoutitemgroup* r = records; r != nullptr; r = r->next) {
    auto it = r->items != nullptr ? passing.find(r->items) : passing.end();
    zpathnode* node = nullptr;
    if (it != passing.end()) {
      node = it->second;
      passing.erase(it);
      // A piece that kept its first item starts at its pierce point now.
      if (lasercode(table, n, r->items)) node->reversible = 0;
    } else {
      node = newpathnode(r->items);
      node->groupkey = r->value;
      node->orderflag = 1;
    }
    r->items = nullptr;
    node->next = nullptr;
    *tail = node;
    tail = &node->next;
  }
  freeoutgroups(&records);
  // The nodes whose items went into pieces.
  for (auto& [items, node] : passing) {
    node->items = nullptr;
    node->next = nullptr;
    freepathnodes(&node);
  }
  *tail = empties;
  return out;
}

void sawpathswithholes(const zoutputtooling* tooling, const zsawtype* types, int count,
                       const zdiesawparams* diesaw, int final, zpathnode** chains, zlaserprocesserrors* errors) {
  if (chains == nullptr) return;
  *chains = diesawpaths(tooling, final, types, count, diesaw, nullptr, *chains, nullptr, errors);
}

int sawlaserruletypes(const zsawtype* types, int count, zlaserruletype* out) {
  if (types == nullptr || out == nullptr || count <= 0) return 0;
  const int n = count < kMaxLaserRuleTypes ? count : kMaxLaserRuleTypes;
  for (int k = 0; k < n; ++k) {
    zlaserruletype& t = out[k];
    t = zlaserruletype{};
    t.code = types[k].sawcode;
    // The tool entry's value is the cut's width, held as a float.
    std::memcpy(&t.slotwidth, &types[k].sawvalue, sizeof t.slotwidth);
    t.holecode = types[k].holecode;
    t.holeword = types[k].holefilter;
    t.holediameter = types[k].minholesize;
    std::memcpy(&t.angle, &types[k].sawextra, sizeof t.angle);
  }
  return n;
}
