// REORDER (items to new numbers, or the sub-sections of the working section
// numbered afresh) and REVERSE (a range mirrored in number and direction).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "core/cmds/edithelpers.h"
#include "core/cmds/handlers.h"
#include "core/geom/itemends.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/consoleline.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemrefs.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/ws/tempdocs.h"
#include "core/style/ruletypes.h"
#include "korvid/context.h"
#include "korvid/refresh.h"
#include "korvid/echo.h"

namespace {

// The view's section as it was before the command, put back however the
// command ends.
class zkeepworkenv {
 public:
  explicit zkeepworkenv(zview_tag* view) : view_(view), saved_(view->workenv) {}
  ~zkeepworkenv() { view_->workenv = saved_; }
  zkeepworkenv(const zkeepworkenv&) = delete;
  zkeepworkenv& operator=(const zkeepworkenv&) = delete;
  const zenviron& saved() const { return saved_; }

 private:
  zview_tag* view_;
  zenviron saved_;
};

// The two numbers and the section the command names. The numbers arrive
// as ranges of item references: one range gives both, two give the first
// of one and the last of the other. A path written in the first reference
// that has one makes its section the view's for the command.
struct zrangeargs {
  int16_t first = 0;
  int16_t last = 0;
  bool withpath = false;
};

bool readrange(zview_tag* view, zrangeargs* args) {
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  const int references = slot.textcount;
  if (references > 2) {
    setmsg("UIDSUR");
    return false;
  }
  if (references < 1 || slot.valuecount < 2 * references) {
    setmsg("UIDMIS");
    return false;
  }
  const int v1 = slot.firstvalue;
  const int v2 = slot.firstvalue + 2 * references - 1;
  if (cmdvalue(v1) != 0.0f) getkeyhundredths(v1, &args->first);
  if (msgok()) getkeyhundredths(v2, &args->last);
  if (!msgok()) return false;
  for (int r = 0; r < references; ++r) {
    int length = 0;
    cmdtextslot(slot.firsttext + r, &length);
    if (length == 0) continue;
    zenviron env = view->workenv;
    getkeysection(slot.firsttext + r, &env);
    if (!msgok()) return false;
    if (env.node == nullptr) {
      setmsg("USNNOT");
      return false;
    }
    view->workenv = env;
    args->withpath = true;
    break;
  }
  return true;
}

// The numbers present in first..last of the section, ascending.
std::vector<int> numbersinrange(zitemtree* section, int first, int last) {
  std::vector<int> numbers;
  for (int n = nextitemnum(section, first < 1 ? 1 : first, nullptr); n <= last && n <= kMaxItemNumber;
       n = nextitemnum(section, n + 1, nullptr))
    numbers.push_back(n);
  return numbers;
}

void setnodenumber(zitemtree* node, int number) {
  node->firstnum = node->lastnum = static_cast<int16_t>(number);
  if (node->kind == TREE_LEAF && node->item != nullptr) ashdr(node->item)->itemnum = static_cast<uint16_t>(number);
}

// One headerless subtree over nodes[lo, hi) in number order, as deep as the
// logarithm of the count.
zitemtree* balancedsubtree(const std::vector<zitemtree*>& nodes, size_t lo, size_t hi) {
  if (hi - lo == 1) return nodes[lo];
  const size_t mid = lo + (hi - lo + 1) / 2;
  zitemtree* l = balancedsubtree(nodes, lo, mid);
  zitemtree* r = balancedsubtree(nodes, mid, hi);
  zitemtree* q = newtreenode();
  q->parent = nullptr;
  q->left = l;
  q->right = r;
  q->header = nullptr;
  l->parent = q;
  r->parent = q;
  q->kind = static_cast<uint8_t>((l->kind >= TREE_SECTION || r->kind >= TREE_SECTION) ? TREE_SECTION : TREE_INNER);
  q->extent = l->extent;
  unionextent(&r->extent, &q->extent);
  q->hasconstr = (l->hasconstr | r->hasconstr) != 0 ? 1 : 0;
  q->firstnum = l->firstnum;
  q->lastnum = r->lastnum;
  return q;
}

// Takes the nodes numbered from[i] out of the section, gives each the
// number to[i] and puts them back as one subtree; to[] must hold numbers
// the section leaves free. The visit runs on each node after its new
// number is set and before it goes back.
template <typename Visit>
void renumbernodes(zitemtree* section, const std::vector<int>& from, const std::vector<int>& to, Visit visit) {
  std::vector<std::pair<int, zitemtree*>> moved;
  moved.reserve(from.size());
  for (size_t i = 0; i < from.size(); ++i) {
    zitemtree* node = nullptr;
    unlinkitembynum(section, from[i], &node);
    if (node == nullptr) continue;
    setnodenumber(node, to[i]);
    visit(node);
    moved.emplace_back(to[i], node);
  }
  if (moved.empty()) return;
  std::sort(moved.begin(), moved.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<zitemtree*> nodes;
  nodes.reserve(moved.size());
  for (const auto& m : moved) nodes.push_back(m.second);
  ijointree_impl(balancedsubtree(nodes, 0, nodes.size()), section);
}

void echonode(const zitemtree* node) {
  if (node->kind == TREE_LEAF && node->item != nullptr) echoitem(node->item);
}

void reorderitems(zdoc_tag* doc, zview_tag* view, const zrangeargs& args) {
  zitemtree* section = view->workenv.node;
  int16_t target = 0;
  int16_t given = 0;
  getkeyitemnum(KEY_ITEM, &target, doc->unitscale, &given);
  if (!msgok()) return;
  const std::vector<int> from = numbersinrange(section, args.first, args.last);
  if (from.empty()) {
    setmsg("WILNON");
    return;
  }
  // Numbers of the moved range itself do not count as taken.
  int next = nextitemnum(section, target, nullptr);
  if (next >= args.first && next <= args.last) next = nextitemnum(section, args.last + 1, nullptr);
  if (next == target) {
    setmsg("UILEXT");
    return;
  }
  const int preferred = given > 0 ? given : (view->defaultstep > 0 ? view->defaultstep : 1);
  int step = 0;
  itemnumberstep(target, next, static_cast<int>(from.size()), preferred, &step);
  if (step <= 0) {
    clearmsg();
    setmsg("UIRNUM");
    return;
  }
  std::vector<int> to(from.size());
  for (size_t i = 0; i < from.size(); ++i) to[i] = target + static_cast<int>(i) * step;
  const int after = target + static_cast<int>(from.size()) * step;
  openundostep(doc);
  undorecorditems(doc, &view->workenv, args.first, args.last, true, false);
  if (!msgok()) return;
  const int oldcurrent = view->numberingon != 0 ? view->curitem : 0;
  renumbernodes(section, from, to, echonode);
  undorecorditems(doc, &view->workenv, target, to.back(), false, false);
  if (!msgok()) return;
  if (!args.withpath && after <= kMaxItemNumber && nextitemnum(section, after, nullptr) == kNoItemAbove) {
    view->numberingon = 1;
    view->curitem = static_cast<uint16_t>(after);
    view->itemstep = static_cast<int16_t>(step);
  } else if (oldcurrent > 0 && std::find(to.begin(), to.end(), oldcurrent) != to.end()) {
    view->numberingon = 0;
    view->curitem = 0;
  }
}

// Sub-sections numbered 100, 200, ... and named N1, N2, ... in number order.
constexpr int kMaxLayoutSections = kMaxItemNumber / 100;

void reorderlayout(zdoc_tag* doc, zview_tag* view, const zrangeargs& args) {
  zitemtree* section = view->workenv.node;
  std::vector<int> from;
  for (int n = nextitemnum(section, 1, nullptr); n <= kMaxItemNumber; n = nextitemnum(section, n + 1, nullptr)) {
    zitemtree* node = nullptr;
    finditembynum(section, n, &node);
    if (node != nullptr && node->header != nullptr) from.push_back(n);
  }
  if (from.empty()) return;
  // Past the last item number the sections could not be numbered at all:
  // refused before anything changes.
  if (from.size() > static_cast<size_t>(kMaxLayoutSections)) {
    setmsg("UILFUL");
    return;
  }
  std::vector<int> to(from.size());
  for (size_t i = 0; i < from.size(); ++i) {
    to[i] = 100 * static_cast<int>(i + 1);
    // An item (not a sub-section) in the way would be lost in the tree.
    if (!std::binary_search(from.begin(), from.end(), to[i]) && nextitemnum(section, to[i], nullptr) == to[i]) {
      setmsg("UILEXT");
      return;
    }
  }
  openundostep(doc);
  undorecorditems(doc, &view->workenv, 1, kMaxItemNumber, true, false);
  if (!msgok()) return;
  int sequence = 0;
  renumbernodes(section, from, to, [&sequence](zitemtree* node) {
    char name[16];
    std::snprintf(name, sizeof name, "N%d", ++sequence);
    std::memset(node->header->name, ' ', sizeof node->header->name);
    std::memcpy(node->header->name, name, std::strlen(name));
  });
  undorecorditems(doc, &view->workenv, 1, kMaxItemNumber, false, false);
  if (!msgok()) return;
  if (!args.withpath) {
    const int step = view->defaultstep > 0 ? view->defaultstep : 1;
    const int current = to.back() + step;
    if (current <= kMaxItemNumber) {
      view->numberingon = 1;
      view->curitem = static_cast<uint16_t>(current);
    }
  }
}

void printsummary(int items, int sections) {
  if (!summariesshown()) return;
  printcountline(items, " item", " reversed.");
  if (sections > 0) printcountline(sections, " section", " renumbered.");
}

bool commonstart(zdoc_tag** doc, zview_tag** view) {
  *doc = getcurdoc();
  *view = getcurview();
  if (*doc == nullptr || *view == nullptr) {
    setmsg("UWSCUR");
    return false;
  }
  return true;
}

}  // namespace

void cmdreorder() {
  zdoc_tag* doc = nullptr;
  zview_tag* view = nullptr;
  if (!commonstart(&doc, &view)) return;
  zkeepworkenv keep(view);
  if (keyslot(kFreeValuesKey).textcount > 2) {
    setmsg("UIDSUR");
    return;
  }
  if (checkwritablesection(&view->workenv) == 0) return;
  zrangeargs args;
  if (!readrange(view, &args)) return;
  if (checkwritablesection(&view->workenv) == 0) return;
  if (args.last < args.first) {
    setmsg("UIRERR");
    return;
  }
  if (haskey(KEY_ITEM)) {
    reorderitems(doc, view, args);
  } else if (haskey(KEY_LAYOUT)) {
    reorderlayout(doc, view, args);
  } else {
    setmsg("UIDMIS");
  }
}

void cmdreverse() {
  zdoc_tag* doc = nullptr;
  zview_tag* view = nullptr;
  if (!commonstart(&doc, &view)) return;
  zrangeargs args;
  {
    zkeepworkenv keep(view);
    if (!readrange(view, &args)) return;
    if (checkwritablesection(&view->workenv) == 0) return;
    if (args.last < args.first) {
      setmsg("UIRERR");
      return;
    }
    zitemtree* section = view->workenv.node;
    const std::vector<int> from = numbersinrange(section, args.first, args.last);
    int items = 0;
    int sections = 0;
    if (from.empty()) printsummary(0, 0);
    if (!from.empty()) {
      const int f = from.front();
      const int l = from.back();
      std::vector<int> to(from.size());
      for (size_t i = 0; i < from.size(); ++i) to[i] = f + l - from[i];
      openundostep(doc);
      undorecorditems(doc, &view->workenv, f, l, true, false);
      if (!msgok()) return;
      const zenviron env = view->workenv;
      renumbernodes(section, from, to, [&](zitemtree* node) {
        if (node->header != nullptr) {
          ++sections;
          return;
        }
        if (node->kind != TREE_LEAF || node->item == nullptr) return;
        ++items;
        eraseenvitem(&env, node->item);
        if (node->item->type == ITEM_LINE || node->item->type == ITEM_BEZIER) reverseitem(node->item);
        // Side bevels, notches and recomposed rules are drawn to one side of
        // the line: turned round they move across it, beyond its own extent.
        if (node->item->type == ITEM_LINE && isspecialcode(ashdr(node->item)->typecode)) {
          const zruletype* rule = findruletype(doc, ashdr(node->item)->typecode);
          if (rule != nullptr &&
              (rule->kind == RKIND_SIDBEV || rule->kind == RKIND_NOTCH || rule->kind == RKIND_RECOMP)) {
            zsize_tag box{};
            iitemextent_impl(node->item, &box);
            box.xmin -= rule->width;
            box.xmax += rule->width;
            box.ymin -= rule->width;
            box.ymax += rule->width;
            growrefreshbybox(&box);
          }
          if (!msgok()) clearmsg();
        }
        echoitem(node->item);
      });
      undorecorditems(doc, &view->workenv, f, l, false, false);
      if (!msgok()) return;
      printsummary(items, sections);
      if (view->numberingon != 0 && view->curitem > f && view->curitem < l &&
          view->workenv.node == keep.saved().node) {
        view->curitem = static_cast<uint16_t>(f + l - view->curitem);
        if (summariesshown()) {
          char line[48];
          std::snprintf(line, sizeof line, "  Current line number:%7.2f", view->curitem / 100.0);
          outline(line);
        }
      }
    }
  }
  initviewcurrentitem(view);
}
