/*
 * Answers questions about the rule paths of a design and edits them, mostly by path number. The
 * usual route is from the document to its rule section, from there to the path and on to its items
 * in order, whose lengths are summed to turn places on an item into positions along the path. Item
 * edits made directly here go through bridgechange, which saves the old state for undo before
 * touching anything; larger jobs are passed to the core. With congruence asked for, an edit
 * repeats on the matching paths. Deleting can move nodes, so such code keeps path numbers and
 * looks the nodes up again.
 */
#include "iface/rulepaths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/geom/bezierexpand.h"
#include "core/geom/itemends.h"
#include "core/geom/points.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgedata.h"
#include "core/geom/projections.h"
#include "core/mfg/bridging.h"
#include "core/mfg/bridgesplitpos.h"
#include "core/geom/textoutlines.h"
#include "core/mfg/bridgepoints.h"
#include "core/mfg/nickqueries.h"
#include "core/mfg/rulepathbridging.h"
#include "core/mfg/rulepathchecks.h"
#include "core/mfg/rulepathedit.h"
#include "core/mfg/rulepathjoinsplit.h"
#include "core/mfg/rulepathlayer.h"
#include "core/mfg/rulepathmake.h"
#include "core/mfg/rulepathwrap.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/plothints.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/view.h"
#include "core/style/rulekinds.h"
#include "core/style/ruletypes.h"
#include "iface/frame.h"

namespace {

// Slack for comparing positions along a path, in the same unit as the item lengths. It lets the
// two halves of a bridge over a joint be recognised as one although their positions were summed in
// floats.
constexpr float kSamePosition = 0.005f;

// The rule section of the rule path layer, or none (the lookup's code
// blanked: a design without the layer is an empty answer).
zitemtree* rulesection(zdoc_tag* doc) {
  if (doc == nullptr) return nullptr;
  zenviron env{};
  const bool found = igetsecenv_impl(doc, ":RULEPATH:RULE", &env) != 0 && env.node != nullptr;
  clearmsg();
  return found ? env.node : nullptr;
}

// The paths of the rule section in item-number order.
std::vector<zitemtree*> pathsof(zitemtree* rule) {
  std::vector<zitemtree*> out;
  if (rule == nullptr) return out;
  foreachsectionentry(rule, [&](zitemtree* n) {
    if (isrulepathnode(n)) out.push_back(n);
  });
  return out;
}

// Compares the number of the path's node in the rule section. A null section has no paths and so
// gives null, and itemsof takes a null path as empty, which lets callers chain the lookups and
// test once at the end.
zitemtree* findpath(zitemtree* rule, int path) {
  for (zitemtree* n : pathsof(rule))
    if (n->firstnum == path) return n;
  return nullptr;
}

// The lines, arcs and Beziers of a path in item-number order; a leading
// item of rule type 0 is the path's start marker and is not one of them.
std::vector<zitem*> itemsof(zitemtree* path, zitem** marker = nullptr) {
  // The pointers lead into the tree itself and are not copies: changing an item changes the
  // design, and the list must not be used after items of the path were deleted.
  std::vector<zitem*> out;
  if (marker != nullptr) *marker = nullptr;
  if (path == nullptr) return out;
  foreachsectionentry(path, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF && n->item != nullptr && (n->item->type == ITEM_LINE || n->item->type == ITEM_BEZIER))
      out.push_back(n->item);
  });
  // Just the front item is tested. Codes 0, 2, 2 give a marker and two items, while a code of 0
  // further along stays in the list as an ordinary item.
  if (!out.empty() && static_cast<zitemhdr*>(out.front())->typecode == 0) {
    if (marker != nullptr) *marker = out.front();
    out.erase(out.begin());
  }
  return out;
}

// The subtype sits in a different field for each of the two item kinds. Anything that is not a
// line is read as a Bezier, so callers must have filtered the item types first, as itemsof and
// walk do.
int subtypeof(const zitem* item) {
  return item->type == ITEM_LINE ? asline(item)->bridgeset : asbezier(item)->flag;
}

// The expanded bridge record is big: one on the heap per use.
std::unique_ptr<zbridgedata> bridgesof(const zitem* item) {
  // The record starts zeroed, so an item for which the core writes nothing reads as having no
  // bridges. The caller owns the record; changing it does not change the item until it is written
  // back through bridgechange::set.
  auto rec = std::make_unique<zbridgedata>();
  std::memset(rec.get(), 0, sizeof(zbridgedata));
  igetbridgedata_impl(item, rec.get());
  return rec;
}

// Changes of items and paths, undoable like a command's.
class bridgechange {
 public:
  // The undo state is noted before anything is opened, because opening a step may change it. The
  // step itself waits for the first edit, so constructing this ahead of a loop that finds nothing
  // to do costs no undo entry.
  explicit bridgechange(zdoc_tag* doc)
      : doc_(doc), opened_(doc->undo.stepopen == 0), recording_(doc->undo.recording) {}
  // A step that was open already (a command running) stays open for it;
  // a call that changed nothing leaves no step.
  ~bridgechange() {
    if (!started_) return;
    // If no step was open at construction, this one is closed and recording is switched off. If
    // one was open, its recording state is put back as it was and the step stays open for the
    // caller.
    doc_->undo.recording = opened_ ? 0 : recording_;
    if (opened_) doc_->undo.stepopen = 0;
  }
  // A copy would run the destructor a second time and could close the step while the other object
  // was still editing.
  bridgechange(const bridgechange&) = delete;
  bridgechange& operator=(const bridgechange&) = delete;
  void set(zitemtree* path, zitem* item, const zbridgedata* rec) {
    edit(path, item, [&] { setitembridges(rec, item); });
  }
  // The order matters: the old item is saved, then changed, then recorded under the same number.
  // The change must therefore leave the item's number and its place in the path alone; use remove
  // for deletions.
  template <class F>
  void edit(zitemtree* path, zitem* item, F&& change) {
    start();
    const int number = static_cast<zitemhdr*>(item)->itemnum;
    undosaverangein(nullptr, doc_, path, number, number);
    change();
    undorecordrangein(nullptr, doc_, path, number, number);
  }
  // There is no record after the deletion, since nothing is left under that number. The section
  // may be a path, to drop one item, or the rule section, to drop a whole path. Node pointers
  // taken before the call may be stale after it.
  void remove(zitemtree* section, int number) {
    start();
    undosaverangein(nullptr, doc_, section, number, number);
    deleteitembynum(section, number);
  }

 private:
  // Opens the step on the first edit and does nothing on later ones, so the edits of one object
  // share a step.
  void start() {
    if (started_) return;
    started_ = true;
    openundostep(doc_);
  }
  zdoc_tag* doc_;
  bool opened_;
  uint8_t recording_;
  bool started_ = false;
};

// The bridges of a path, one that straddles a joint counted once (an
// item whose first bridge reaches back over its start by more than 0.005
// shares it with the item before), and the common width of the first item
// that has bridges (0 without).
int bridgecount(zitemtree* path, float* width) {
  int count = 0;
  bool found = false;
  if (width != nullptr) *width = 0.0f;
  for (zitem* item : itemsof(path)) {
    if (item->type != ITEM_LINE) continue;
    auto rec = bridgesof(item);
    if (rec->count <= 0) continue;
    count += rec->count;
    const float first = bridgecentre(rec.get(), 0, itemlength(item));
    // Where widths vary, the first bridge's own width decides whether it crosses the start. With
    // width 6 the half is 3: a centre at 0 gives 2.995 > 0 and is taken off again, so a joint
    // bridge held by two items counts 1 + 1 - 1 = 1. A centre at 3 lies wholly on the item and
    // stays counted.
    const float half = (rec->varying != 0 ? rec->widths[0] : rec->width) / 2.0f;
    if (half - kSamePosition > first) --count;
    if (!found && width != nullptr) *width = rec->width;
    found = true;
  }
  return count;
}

}  // namespace

// The array needs room for kMaxRulePathItems numbers, the cap on both the copying and the result.
// Without an array the capped count is still returned.
int igetrulepathitemnums(zdoc_tag* doc, int16_t* numbers) {
  return frforward([&] {
    const std::vector<zitemtree*> paths = pathsof(rulesection(doc));
    const int n = std::min(static_cast<int>(paths.size()), kMaxRulePathItems);
    if (numbers != nullptr)
      for (int i = 0; i < n; ++i) numbers[i] = paths[static_cast<size_t>(i)]->firstnum;
    return n;
  });
}

// Codes come in the order in which the paths first show them. No capacity is passed, so the array
// must hold as many entries as there are different codes; a call with null types returns that
// number without writing.
int igetrulepathtypes(zdoc_tag* doc, int16_t* types) {
  return frforward([&] {
    // Of each path the code of its last item with a positive code; each
    // code once.
    std::vector<int16_t> codes;
    for (zitemtree* p : pathsof(rulesection(doc))) {
      // Later items overwrite earlier ones: codes 2, 5, -1 give 5, and a path without a positive
      // code keeps 0 and is left out.
      int16_t code = 0;
      for (zitem* item : itemsof(p))
        if (static_cast<zitemhdr*>(item)->typecode > 0) code = static_cast<zitemhdr*>(item)->typecode;
      if (code > 0 && std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    }
    if (types != nullptr) std::copy(codes.begin(), codes.end(), types);
    return static_cast<int>(codes.size());
  });
}

int igetrulepathsecname(zdoc_tag* doc, int path, char* name) {
  return frforward([&] {
    if (name != nullptr) name[0] = '\0';
    const zitemtree* p = findpath(rulesection(doc), path);
    if (p == nullptr || name == nullptr) return 0;
    // The copy ends at the first blank, at the terminator or after 10 characters, so the buffer
    // needs 11 bytes. The length is returned; a missing path gives 0 and an empty name.
    int k = 0;
    while (k < 10 && p->header->name[k] != ' ' && p->header->name[k] != '\0') {
      name[k] = p->header->name[k];
      ++k;
    }
    name[k] = '\0';
    return k;
  });
}

int igetrulepathbridges(zdoc_tag* doc, int path, int max, float* positions) {
  return frforward([&] {
    zitemtree* p = findpath(rulesection(doc), path);
    if (p == nullptr || positions == nullptr) return 0;
    int stored = 0;
    float along = 0.0f;
    for (zitem* item : itemsof(p)) {
      const float length = itemlength(item);
      if (item->type == ITEM_LINE) {
        auto rec = bridgesof(item);
        for (int i = 0; i < rec->count && i < kMaxBridges && stored < max; ++i) {
          const float at = along + bridgecentre(rec.get(), i, length);
          // A bridge over a joint is stored on both items. With a first item of length 100, its
          // centre at 100 and the next item's centre at 0 both come to 100, and the second is
          // dropped because it is not more than kSamePosition beyond the last stored one. The
          // result therefore rises strictly.
          if (stored == 0 || at > positions[stored - 1] + kSamePosition) positions[stored++] = at;
        }
      }
      // Beziers carry no bridges here but still add their length, so positions are measured over
      // the whole path.
      along += length;
    }
    return stored;
  });
}

int igetrulepathbriwidth(zdoc_tag* doc, int path, float* width) {
  return frforward([&] {
    if (width != nullptr) *width = 0.0f;
    zitemtree* p = findpath(rulesection(doc), path);
    // An unknown path gives -1, which keeps it apart from a path that exists but has no bridges
    // and gives 0.
    return p == nullptr ? -1 : bridgecount(p, width);
  });
}

int igetrulepathattrs(zdoc_tag* doc, int path, int16_t* ruletype, int16_t* subtype, int16_t* count, float* width) {
  return frforward([&] {
    // The outputs get their defaults before the lookup, so an unknown or empty path leaves a rule
    // type of -1 and zeros together with the result 0. Rule type and subtype are those of the
    // first item after any start marker; the items behind it are not compared.
    if (ruletype != nullptr) *ruletype = -1;
    if (subtype != nullptr) *subtype = 0;
    if (count != nullptr) *count = 0;
    if (width != nullptr) *width = 0.0f;
    zitemtree* p = findpath(rulesection(doc), path);
    const std::vector<zitem*> items = itemsof(p);
    if (items.empty()) return 0;
    const zitem* first = items.front();
    if (ruletype != nullptr) *ruletype = static_cast<const zitemhdr*>(first)->typecode;
    if (subtype != nullptr) *subtype = static_cast<int16_t>(subtypeof(first));
    const int n = bridgecount(p, width);
    if (count != nullptr) *count = static_cast<int16_t>(std::min(n, 32767));
    return 1;
  });
}

int isetrulepathbriwidth(zdoc_tag* doc, int path, float width, float /*unused*/, int congruent) {
  return frforward([&] {
    zitemtree* rule = rulesection(doc);
    if (rule == nullptr) return 0;
    zitemtree* p = findpath(rule, path);
    if (p == nullptr) return 0;
    // The bridges stay where they are along the path; at the new width one
    // may now reach over a joint onto the next item, or no longer do so.
    std::vector<float> positions(kMaxPieceBridges);
    // Positions are read once from the picked path and laid on its congruent paths too. Joint
    // bridges arrive here already merged into one position, as setpathbridges is to spread them
    // over the items again at the new width.
    const int n = igetrulepathbridges(doc, path, kMaxPieceBridges, positions.data());
    positions.resize(static_cast<size_t>(std::max(n, 0)));
    const std::vector<float> widths(positions.size(), width);
    bridgechange change(doc);
    for (zitemtree* t : congruentrulepaths(doc, p, congruent != 0)) {
      zitem* own = rulepathitems(t);
      // The new bridges are worked out on a copy of the items. The originals must stay as they are
      // until bridgechange has saved them, or undo would store the new state as the old one.
      zitem* copy = icopyitemlist_impl(own, nullptr);
      setpathbridges(positions.data(), widths.data(), static_cast<int>(positions.size()), copy);
      for (zitem *i = own, *c = copy; i != nullptr && c != nullptr; i = i->next, c = c->next) {
        if (i->type != ITEM_LINE) continue;
        auto before = bridgesof(i);
        auto after = bridgesof(c);
        // An item without bridges before and after is skipped and so stays out of the undo step.
        // One that only loses or only gains a bridge, because a joint bridge changed its reach,
        // still has to be written.
        if (before->count <= 0 && after->count <= 0) continue;
        change.set(t, i, after.get());
      }
      idelitemlist_impl(&copy);
    }
    return 1;
  });
}

int isetrulepathbrinumber(zdoc_tag* doc, int path, int number, float width, float /*unused*/, int congruent) {
  return frforward([&] {
    zitemtree* rule = rulesection(doc);
    if (rule == nullptr) return 0;
    zitemtree* p = findpath(rule, path);
    if (p == nullptr) return 0;
    // The width the bridge positions report: that of the last item with
    // bridges.
    float w = 0.0f;
    for (zitem* item : itemsof(p))
      if (item->type == ITEM_LINE) {
        auto rec = bridgesof(item);
        if (rec->count > 0) w = rec->width;
      }
    // A negative width means keep the present one; zero and above replace it.
    if (width >= 0.0f) w = width;
    const std::vector<zitemtree*> paths = congruentrulepaths(doc, p, congruent != 0);
    // Numbers are kept instead of nodes, because removing a start marker below can invalidate the
    // node pointers of the paths still to come.
    std::vector<int> numbers;
    for (zitemtree* t : paths) numbers.push_back(t->firstnum);
    bridgechange change(doc);
    for (int number_of_path : numbers) {
      // Nodes may move when a start marker goes: the path is found anew.
      zitemtree* t = findpath(rulesection(doc), number_of_path);
      zitem* marker = nullptr;
      itemsof(t, &marker);
      if (marker != nullptr) {
        change.remove(t, static_cast<zitemhdr*>(marker)->itemnum);
        t = findpath(rulesection(doc), number_of_path);
      }
      std::vector<zitem*> lines;
      for (zitem* item : itemsof(t))
        if (item->type == ITEM_LINE) lines.push_back(item);
      // One bridge at a time to the line whose spacing with one more stays
      // widest; none once no spacing keeps 1.25 widths.
      std::vector<int> counts(lines.size(), 0);
      // With lines of 100 and 60, a width of 10 and 3 bridges wanted, the first goes to the 100
      // line. The second compares 50 with 60 and goes to the 60 line, the third compares 50 with
      // 30 and goes to the 100 line: 2 and 1. On equal spacing the earlier line wins.
      for (int k = 0; k < number; ++k) {
        int best = -1;
        float widest = w;
        for (size_t i = 0; i < lines.size(); ++i) {
          float spacing = itemlength(lines[i]) / static_cast<float>(counts[i] + 1);
          const bool arc = asline(lines[i])->geom.radius > 0.0f;
          // An arc's spacing is pulled halfway towards the 1.25 width limit, so a straight line of
          // like length is served first. With width 10 an arc spacing of 30 counts as (30 + 12.5)
          // / 2 = 21.25. It cannot fall below the limit this way, so an arc is held back but not
          // ruled out.
          if (arc && spacing > 1.25f * w) spacing = (spacing + 1.25f * w) / 2.0f;
          if (spacing > widest) {
            widest = spacing;
            best = static_cast<int>(i);
          }
        }
        // The loop may stop before the wanted number is reached, and the result of the call is 1
        // all the same. A caller who needs the number actually placed has to read the bridges
        // back.
        if (best < 0 || widest < 1.25f * w || counts[static_cast<size_t>(best)] >= kMaxBridges) break;
        ++counts[static_cast<size_t>(best)];
      }
      // Lines that got no bridge are written too, with kind and count 0, since they may still hold
      // bridges from before. The kind, count and width are in place before setbridgelength works
      // on the record.
      for (size_t i = 0; i < lines.size(); ++i) {
        auto rec = bridgesof(lines[i]);
        rec->kind = counts[i] > 0 ? 1 : 0;
        rec->count = static_cast<int16_t>(counts[i]);
        rec->varying = 0;
        rec->width = w;
        if (counts[i] > 0) setbridgelength(rec.get(), itemlength(lines[i]));
        change.set(t, lines[i], rec.get());
      }
    }
    return 1;
  });
}

int iaddonebridgerulepath(zdoc_tag* doc, int path, const zpathbritune* settings, float width, float /*unused*/,
                          int congruent) {
  return frforward([&] {
    gcoarsetextarcs = 0;
    zitemtree* rule = rulesection(doc);
    if (rule == nullptr || settings == nullptr) return 0;
    zitemtree* p = findpath(rule, path);
    if (p == nullptr) return 0;
    const std::vector<zitemtree*> found = congruentrulepaths(doc, p, congruent != 0);
    const int count = static_cast<int>(found.size());
    if (settings->mode != 0) return count;  // pitch mode bridges on its grid
    // The longest item of the path (the first of equals) and its place.
    const std::vector<zitem*> items = itemsof(p);
    // The item count serves as the mark for no line found. What is kept is an index and not a
    // pointer, because the same index picks the matching item in the congruent paths.
    size_t place = items.size();
    float length = 0.0f;
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i]->type == ITEM_LINE && itemlength(items[i]) > length) {
        place = i;
        length = itemlength(items[i]);
      }
    if (place == items.size()) return count;
    const float w = width > 0.0f ? width : bridgewidthbylength(&settings->bridging, length);
    // A bridge wider than 0.8 of the item is refused: on a length of 10 a width of 8.5 changes
    // nothing. The number of paths is returned even so, which means the result tells how many
    // paths matched and not how many were bridged.
    if (w == 0.0f || w > 0.8f * length) return count;
    bridgechange change(doc);
    for (zitemtree* t : found) {
      const std::vector<zitem*> own = itemsof(t);
      if (place >= own.size() || own[place]->type != ITEM_LINE) continue;
      auto rec = bridgesof(own[place]);
      rec->kind = 1;
      // The record is overwritten with a single bridge of common width, so bridges the item had
      // before are replaced and not added to.
      rec->count = 1;
      rec->varying = 0;
      rec->width = w;
      change.set(t, own[place], rec.get());
    }
    return count;
  });
}

int irulepathcongruence(zdoc_tag* doc, int path, int16_t* numbers, zitem** list) {
  return frforward([&] {
    zitemtree* rule = rulesection(doc);
    zitemtree* p = findpath(rule, path);
    if (p == nullptr) return 0;
    const std::vector<zitemtree*> all = congruentrulepaths(doc, p, true);
    int copied = 0;
    // The first entry stands for the picked path and is left out, so the result is the number of
    // others. The numbers array has no capacity argument and must have room for them. The list
    // receives copies of the items, appended to what it already holds.
    for (size_t i = 1; i < all.size(); ++i) {
      if (numbers != nullptr) numbers[copied] = all[i]->firstnum;
      if (list != nullptr)
        for (zitem* item : itemsof(all[i])) appenditem(list, icopyitem_impl(item));
      ++copied;
    }
    return copied;
  });
}

int irulepathcongruence1(zdoc_tag* doc, int path, int all, zitem** list) {
  return frforward([&] {
    zitemtree* rule = rulesection(doc);
    zitemtree* p = findpath(rule, path);
    if (p == nullptr) return 0;
    // Unlike irulepathcongruence, the first entry is included in both the list and the count.
    const std::vector<zitemtree*> paths = congruentrulepaths(doc, p, all != 0);
    if (list != nullptr)
      for (zitemtree* t : paths)
        for (zitem* item : itemsof(t)) appenditem(list, icopyitem_impl(item));
    return static_cast<int>(paths.size());
  });
}

int igetrulepathparams(zdoc_tag* doc, zrulepathparams* params) {
  return frforward([&] { return readrulepathparams(doc, params); });
}

int isetrulepathparams(zdoc_tag* doc, const zrulepathparams* params) {
  return frforward([&] { return writerulepathparams(doc, params); });
}

int igetrulepathlinetype(const zselitemref* path, int16_t* subtype) {
  return frforward([&] {
    if (subtype != nullptr) *subtype = -1;
    if (path == nullptr || path->env.node == nullptr || path->ranges == nullptr) return 0;
    zitemtree* node = nullptr;
    // The path is looked up from the first number of the first range; further ranges or selection
    // entries are not looked at.
    finditembynum(path->env.node, path->ranges->from, &node);
    if (node == nullptr || node->header == nullptr) return 0;
    return rulepathlinetype(node, subtype);
  });
}

int isetrulepathtype(zdoc_tag* doc, int path, int ruletype, int subtype, int pointage, int congruent) {
  return frforward([&] {
    zitemtree* rule = rulesection(doc);
    zitemtree* p = findpath(rule, path);
    if (p == nullptr) return 0;
    const std::vector<zitemtree*> paths = congruentrulepaths(doc, p, congruent != 0);
    bridgechange change(doc);
    // itemsof leaves the start marker out, and that is essential here: the marker is recognised by
    // its rule type 0, so giving it the new type would turn it into an ordinary item of the path.
    // The subtype is stored in eight bits.
    for (zitemtree* t : paths)
      for (zitem* item : itemsof(t))
        change.edit(t, item, [&] {
          zitemhdr* h = static_cast<zitemhdr*>(item);
          h->typecode = static_cast<int16_t>(ruletype);
          if (item->type == ITEM_LINE) {
            asline(item)->pointage = static_cast<int16_t>(pointage);
            asline(item)->bridgeset = static_cast<uint8_t>(subtype);
          } else {
            asbezier(item)->pointage = static_cast<int16_t>(pointage);
            asbezier(item)->flag = static_cast<uint8_t>(subtype);
          }
        });
    return static_cast<int>(paths.size());
  });
}

int irulepathplothints(zdoc_tag* doc, int path, int /*unused*/, zplothints* hints) {
  return frforward([&] {
    zitemtree* rule = rulesection(doc);
    zitemtree* p = findpath(rule, path);
    if (p == nullptr) return 0;
    const std::vector<zitemtree*> paths = congruentrulepaths(doc, p, true);
    // The hints must have been initialised by the caller, because they are cleared before they are
    // set up anew. Congruent paths are always included, so the extents cover whatever an edit with
    // congruence would touch.
    if (hints != nullptr) {
      // Extents the record held are given back, not dropped.
      iclearplothints_impl(hints);
      iinitplothints_impl(hints);
      for (zitemtree* t : paths) iaddplothintsextent_impl(hints, &t->extent);
    }
    return static_cast<int>(paths.size());
  });
}

namespace {

// Five base types are moved to the front in the order listed by giving them -5 to -1: 1 becomes -5
// and 218 becomes -1. Other types keep their own number and sort after these as long as it is not
// negative.
int basetypeorder(int16_t base) {
  constexpr int16_t kFirst[] = {1, 93, 94, 96, 218};
  for (int i = 0; i < 5; ++i)
    if (kFirst[i] == base) return i - 5;
  return base;
}

// Orders by base type, then pointage, code and subtype. Special rules have code -1, so they come
// before the ordinary rule of the same base type and pointage.
bool rulebefore(const zruletypedata& a, const zruletypedata& b) {
  const int ba = basetypeorder(a.basetype), bb = basetypeorder(b.basetype);
  if (ba != bb) return ba < bb;
  if (a.pointage != b.pointage) return a.pointage < b.pointage;
  if (a.code != b.code) return a.code < b.code;
  return a.subtype < b.subtype;
}

// Gathers the different rules met in a walk over the tree. The capacity bounds the list, and
// overflow records that a further rule did not fit, while the walk goes on.
struct zrulecollect {
  zdoc_tag* doc;
  std::vector<zruletypedata> found;
  size_t capacity;
  bool overflow = false;

  // The special rule of an item is named by the design that holds it: a
  // one-up's codes number its own design's special rules.
  void add(const zitem* item, zdoc_tag* from) {
    const int16_t c = static_cast<const zitemhdr*>(item)->typecode;
    if (getrulekind(c) != 1) return;
    zruletypedata e{};
    e.pointage = item->type == ITEM_LINE ? asline(item)->pointage : asbezier(item)->pointage;
    e.subtype = static_cast<uint8_t>(subtypeof(item));
    if (isspecialcode(c)) {
      char var[32];
      // The number in the variable name is the code less 40, so a special code of 45 reads
      // TYPES.TP5.NAME$. A special rule without a name is left out, since the name is what
      // identifies it.
      std::snprintf(var, sizeof var, "TYPES.TP%d.NAME$", c - 40);
      if (!varexists(from, var) || gettextvarbyname(from, var, e.name, sizeof e.name - 1) == 0 || e.name[0] == '\0')
        return;
      std::snprintf(var, sizeof var, "TYPES.TP%d.GENTP", c - 40);
      float gen = 0.0f;
      if (varexists(from, var)) getrealvarbyname(from, var, &gen);
      // The code of a special rule means something only within its own design, so -1 is stored
      // instead. The base type comes from the GENTP variable and stays 0 where that is not set.
      e.code = -1;
      e.basetype = static_cast<int16_t>(gen);
    } else {
      e.code = c;
      e.basetype = c;
    }
    // Special rules are the same when their names match, so the pointage and subtype of the first
    // one found stand for the rest. Ordinary rules must agree in code, pointage and subtype. The
    // check comes before the capacity test, so repeats of a known rule in a full list do not count
    // as overflow.
    for (const zruletypedata& f : found) {
      const bool same = e.code == -1 ? f.code == -1 && std::strcmp(f.name, e.name) == 0
                                     : f.code == e.code && f.pointage == e.pointage && f.subtype == e.subtype;
      if (same) return;
    }
    if (found.size() < capacity) {
      found.push_back(e);
    } else {
      overflow = true;
    }
  }

  void walk(const zitemtree* node, zdoc_tag* from) {
    if (node == nullptr) return;
    if (node->kind == TREE_LEAF) {
      if (node->item != nullptr && (node->item->type == ITEM_LINE || node->item->type == ITEM_BEZIER))
        add(node->item, from);
      return;
    }
    if (node->header != nullptr) {
      const int cls = node->header->classcode;
      // Sections of classes 3 to 999 are passed over with everything below them.
      if (cls >= 3 && cls <= 999) return;
      if (node->kind == TREE_INCLUDE) {
        // The rules of a layout's one-ups are rules of its die: making the
        // rule path layer maps them by this data.
        const zplacement* pl = node->header->placement;
        // A placement whose document or root section is missing adds nothing. Otherwise the walk
        // goes on in the placed document, which also becomes the one where special rule names are
        // looked up; a placement inside that document is followed in the same way.
        if (pl == nullptr || pl->document == nullptr || pl->document->rootsection == nullptr) return;
        walk(pl->document->rootsection->left, pl->document);
        walk(pl->document->rootsection->right, pl->document);
        return;
      }
    }
    walk(node->left, from);
    walk(node->right, from);
  }
};

}  // namespace

int igetruletypedata(zdoc_tag* doc, int capacity, zruletypedata* out) {
  return frforward([&] {
    if (doc == nullptr || capacity < 0) return 0;
    zrulecollect c{doc, {}, static_cast<size_t>(capacity)};
    // The three layers feed one list, so a rule used on several of them appears once. A missing
    // layer is skipped and its lookup message cleared.
    for (const char* layer : {":L1", ":DIE", ":STRIP"}) {
      zenviron env{};
      const bool found = igetsecenv_impl(doc, layer, &env) != 0 && env.node != nullptr;
      clearmsg();
      if (!found) continue;
      // The layer's own class does not keep it out; its sections' do.
      c.walk(env.node->left, doc);
      c.walk(env.node->right, doc);
    }
    clearmsg();
    // The sort must be stable because special rules can tie: two names with the same base type,
    // pointage and subtype compare equal and keep the order in which they were found.
    std::stable_sort(c.found.begin(), c.found.end(), rulebefore);
    if (out != nullptr) std::copy(c.found.begin(), c.found.end(), out);
    // On overflow the rules that fitted have already been copied out, sorted, and -1 tells that
    // more exist. With capacity 0, a single rule is enough to give -1.
    return c.overflow ? -1 : static_cast<int>(c.found.size());
  });
}

namespace {

struct zpathbridge {
  int number = 0;        // from 1; 0 without a bridge
  float position = 0.0f; // along the path
  float width = 0.0f;    // its item's common width
  zcoord_tag point{};
};

// The bridge whose centre lies nearest the point, as the bridge edits find
// it.
zpathbridge nearestbridgeof(zitemtree* path, const zcoord_tag& point) {
  zpathbridge best;
  best.position = nearestpathbridge(path, point, &best.point, &best.width, &best.number);
  return best;
}

// The direction of a line or arc at a point on it: on an arc square to the
// radius, turning with the sweep.
float tangentat(const zgeomline& g, const zcoord_tag& at) {
  // A radius of 0 or less marks a straight line, whose direction does not depend on the point. On
  // an arc, a point straight to the right of the centre gives a quarter turn upwards for a
  // positive sweep and downwards for a negative one. The angle is in radians.
  if (g.radius <= 0.0f) return std::atan2(g.endy - g.starty, g.endx - g.startx);
  const float rx = at.x - g.centrex, ry = at.y - g.centrey;
  return g.sweep >= 0.0f ? std::atan2(rx, -ry) : std::atan2(-rx, ry);
}

// The foot of the point on the path and its position along it; false for
// a path without lines.
bool projectonpath(zitemtree* path, const zcoord_tag& point, float* position, zcoord_tag* foot,
                   const zitem** onitem = nullptr, float* local = nullptr) {
  // The position and foot pointers must be valid, while the last two may be null. Beziers are not
  // projected on but do add to the position. Of equally near items the first is kept, so a point
  // nearest a joint belongs to the item that ends there.
  bool found = false;
  float bestdist = 0.0f;
  float start = 0.0f;
  for (zitem* item : itemsof(path)) {
    const float length = itemlength(item);
    if (item->type == ITEM_LINE) {
      const zgeomline& g = asline(item)->geom;
      zcoord_tag near{};
      float at = 0.0f, side = 0.0f;
      iprojpoint_impl(point, &g, &near, &at, &side);
      if (at < 0.0f || at > length) {
        // Off the item: the nearer of its ends.
        zcoord_tag a{g.startx, g.starty}, b{g.endx, g.endy};
        const bool toend = std::hypot(b.x - point.x, b.y - point.y) < std::hypot(a.x - point.x, a.y - point.y);
        at = toend ? length : 0.0f;
        near = toend ? b : a;
      }
      const float d = std::hypot(near.x - point.x, near.y - point.y);
      if (!found || d < bestdist) {
        found = true;
        bestdist = d;
        *position = start + at;
        *foot = near;
        if (onitem != nullptr) *onitem = item;
        if (local != nullptr) *local = at;
      }
    }
    start += length;
  }
  return found;
}

}  // namespace

float itangentangleonpath(zdoc_tag* doc, int path, const zcoord_tag* point, zcoord_tag* foot) {
  return frforward([&] {
    zitemtree* p = findpath(rulesection(doc), path);
    if (p == nullptr || point == nullptr) return 0.0f;
    float position = 0.0f, at = 0.0f;
    zcoord_tag f{};
    const zitem* item = nullptr;
    // The 0 returned on failure is also the angle of a line running to the right. A caller can
    // tell them apart by the foot, which is written on success only.
    if (!projectonpath(p, *point, &position, &f, &item, &at)) return 0.0f;
    if (foot != nullptr) *foot = f;
    return tangentat(asline(item)->geom, f);
  });
}

int igetbridgestartpos(zdoc_tag* doc, int path, zcoord_tag* start, zcoord_tag* end, zcoord_tag* marker,
                       float* startangle, float* endangle, float* markerangle) {
  return frforward([&] {
    zitemtree* p = findpath(rulesection(doc), path);
    const std::vector<zitem*> items = itemsof(p);
    // The directions are read from line geometry, so a path that begins or ends with a Bezier
    // gives no answer.
    if (items.empty() || items.front()->type != ITEM_LINE || items.back()->type != ITEM_LINE) return 0;
    const zgeomline& first = asline(items.front())->geom;
    const zgeomline& last = asline(items.back())->geom;
    if (start != nullptr) *start = {first.startx, first.starty};
    if (end != nullptr) *end = {last.endx, last.endy};
    if (startangle != nullptr) *startangle = tangentat(first, {first.startx, first.starty});
    if (endangle != nullptr) *endangle = tangentat(last, {last.endx, last.endy});
    zcoord_tag at{};
    // The ends and their angles are already written at this point. A path without a start marker
    // therefore returns 0 with these outputs filled and the marker outputs untouched.
    if (!getstartmarkerbynum(doc, path, &at)) return 0;
    float position = 0.0f;
    zcoord_tag foot{};
    const zitem* on = nullptr;
    float local = 0.0f;
    if (marker != nullptr) *marker = at;
    if (markerangle != nullptr && projectonpath(p, at, &position, &foot, &on, &local))
      *markerangle = tangentat(asline(on)->geom, foot);
    return 1;
  });
}

int inearestrulepathbridge(zdoc_tag* doc, int path, const zcoord_tag* point, float tolerance, zcoord_tag* found,
                           float* width) {
  return frforward([&] {
    if (width != nullptr) *width = 0.0f;
    zitemtree* p = findpath(rulesection(doc), path);
    if (p == nullptr || point == nullptr) return 0;
    const zpathbridge b = nearestbridgeof(p, *point);
    if (b.number == 0) return 0;
    // The point and width of the nearest bridge are handed out before the tolerance is tested, so
    // they can be set although the result is 0.
    if (found != nullptr) *found = b.point;
    if (width != nullptr) *width = b.width;
    // Measured along the path as the bridge position is.
    zcoord_tag foot{};
    const float q = projectalong(rulepathitems(p), *point, &foot);
    if (q < 0.0f) return 0;
    // The distance is taken from the bridge's edge, not its centre. For a bridge at 50 of width 10
    // and a point 3 off the path at 58, it is 8 - 5 = 3 along and 3 across, about 4.24 together: a
    // hit at tolerance 5. Over the bridge itself just the distance across counts.
    const float along = std::max(std::fabs(b.position - q) - b.width / 2.0f, 0.0f);
    const float across = std::hypot(point->x - foot.x, point->y - foot.y);
    return std::hypot(along, across) < tolerance ? b.number : 0;
  });
}

int ideleterulepathbridge(zdoc_tag* doc, int path, const zcoord_tag* point, int congruent) {
  return frforward([&] {
    zitemtree* rule = rulesection(doc);
    zitemtree* p = findpath(rule, path);
    if (p == nullptr || point == nullptr) return 0;
    const zpathbridge b = nearestbridgeof(p, *point);
    if (b.number == 0 || b.width == 0.0f) return 0;
    const float reach = b.width / 2.0f - kSamePosition;
    int deleted = 0;
    bridgechange change(doc);
    for (zitemtree* t : congruentrulepaths(doc, p, congruent != 0)) {
      float start = 0.0f;
      for (zitem* item : itemsof(t)) {
        // Positions count the path's lines, as the nearest bridge's does.
        if (item->type != ITEM_LINE) continue;
        const float length = itemlength(item);
        const float at = b.position - start;
        start += length;
        // A bridge belongs to an item if it reaches onto it by more than the slack. At width 10
        // the reach is 4.995: on two lines of 100, a bridge at 98 is at -2 for the second line and
        // is removed from both, while one at 95 is at -5 there and is removed from the first only.
        if (at <= -reach || at >= length + reach) continue;
        auto rec = bridgesof(item);
        if (rec->count <= 0) continue;
        setbridgelength(rec.get(), length);
        // The bridge of the item nearest the position goes (a bridge over a
        // joint is on both items).
        int nearest = 0;
        for (int i = 1; i < rec->count; ++i)
          if (std::fabs(rec->centres[i] - at) < std::fabs(rec->centres[nearest] - at)) nearest = i;
        // Centres and widths are moved down together, since a width belongs to the centre of the
        // same index.
        for (int i = nearest; i + 1 < rec->count; ++i) {
          rec->centres[i] = rec->centres[i + 1];
          rec->widths[i] = rec->widths[i + 1];
        }
        --rec->count;
        if (rec->count == 0) rec->kind = 0;
        change.set(t, item, rec.get());
        ++deleted;
      }
    }
    // A bridge over a joint, or one repeated on congruent paths, is deleted several times but
    // still reported as 1.
    return deleted > 0 ? 1 : 0;
  });
}

int igetrulepathnpits(zdoc_tag* doc, int path, const zpathbritune* settings, float stretch) {
  return frforward([&] { return getpitgrid(doc, findpath(rulesection(doc), path), settings, stretch, nullptr); });
}

int igetrulepathpitpos(zdoc_tag* doc, int path, const zpathbritune* settings, float stretch, int pit,
                       zcoord_tag* point, float* angle) {
  return frforward([&] {
    if (angle != nullptr) *angle = 0.0f;
    return rulepathpitpos(doc, findpath(rulesection(doc), path), settings, stretch, pit, point, angle);
  });
}

int igetrulepathntabs(zdoc_tag* doc, int path, const zpathbritune* settings, float stretch) {
  return frforward([&] { return rulepathntabs(doc, findpath(rulesection(doc), path), settings, stretch); });
}

zitem* igetrulepathtaboutline(zdoc_tag* doc, int path, const zpathbritune* settings, float stretch, int tab,
                              float band) {
  return frforward([&]() -> zitem* {
    return rulepathtaboutline(doc, findpath(rulesection(doc), path), settings, stretch, tab, band);
  });
}

int igettoothcenterproperty1(zdoc_tag* doc, int path, const zpathbritune* settings, int16_t* startkind,
                             int16_t* tooth) {
  return frforward([&] {
    zitemtree* p = findpath(rulesection(doc), path);
    if (settings == nullptr || p == nullptr) return 0;
    toothcentreproperty(doc, p, settings, startkind, tooth);
    // The result is 0 in every case, so the answer is in the two outputs alone.
    return 0;
  });
}

int igettoothcenterproperty(zdoc_tag* doc, const zselitemref* selection, const zpathbritune* settings,
                            int16_t* startkind, int16_t* tooth) {
  return frforward([&] {
    zitemtree* rule = rulesection(doc);
    if (settings == nullptr || rule == nullptr) return 0;
    // Each path answers as alone (-1 in mode 0); with none the outputs stay.
    std::vector<zitemtree*> nodes(kMaxRulePathNodes);
    const int n = selectedrulepaths(selection, nodes.data());
    bool first = true;
    for (int k = 0; k < n; ++k) {
      zitemtree* p = nodes[static_cast<size_t>(k)];
      // The selection can hold nodes from elsewhere; a path counts only if it lies directly in the
      // rule section.
      if (p->header == nullptr || p->header->parentnode != rule) continue;
      int16_t sk = -1, tp = -1;
      if (!toothcentreproperty(doc, p, settings, &sk, &tp)) continue;
      if (first) {
        if (startkind != nullptr) *startkind = sk;
        if (tooth != nullptr) *tooth = tp;
        first = false;
        continue;
      }
      // The first path with an answer sets the outputs and a later one that differs turns them to
      // -1: start kinds 1, 1, 2 give 1, 1, -1. The two outputs are judged separately, so one can
      // be mixed while the other is still common.
      if (startkind != nullptr && *startkind != sk) *startkind = -1;
      if (tooth != nullptr && *tooth != tp) *tooth = -1;
    }
    return 0;
  });
}

// ---- making, joining, splitting and bridging of paths

void imakerulepathlayer(zdoc_tag* doc, zview_tag* view, int alternate, int datacount, const zruletypedata* data,
                        const zrulemapentry* map, int mapcount, const zrulepathparams* params,
                        const zselitemref* selection) {
  frbracket(doc, view, [&] {
    imakerulepathlayer_impl(doc, alternate, datacount, data, map, mapcount, params, selection);
  });
}

void igetrulepathlist(zdoc_tag* doc, zview_tag* view, const zselitemref* rules, int16_t* paths, int* count) {
  frbracket(doc, view, [&] {
    if (count != nullptr) *count = 0;
    zitemtree* rule = rulesection(doc);
    if (rule == nullptr || paths == nullptr || count == nullptr) return;
    std::vector<int16_t> found;
    // Overlapping ranges can name a path twice, hence the duplicate test. The cap means the
    // caller's array needs room for kMaxRulePathItems numbers.
    auto add = [&](int16_t number) {
      if (std::find(found.begin(), found.end(), number) == found.end() &&
          static_cast<int>(found.size()) < kMaxRulePathItems)
        found.push_back(number);
    };
    // Only whole paths picked in the rule section count; nothing below a
    // path is looked at.
    for (const zselitemref* e = rules; e != nullptr; e = e->next) {
      if (e->env.node != rule) continue;
      for (zitemtree* p : pathsof(rule))
        for (const zitemrangenode* r = e->ranges; r != nullptr; r = r->next)
          if (p->firstnum >= r->from && p->firstnum <= r->to) add(p->firstnum);
    }
    // Numbers are returned in ascending order whatever the order of the selection.
    std::sort(found.begin(), found.end());
    std::copy(found.begin(), found.end(), paths);
    *count = static_cast<int>(found.size());
  });
}

int ideleteRulepath(zdoc_tag* doc, int path, int repeat) {
  return frforward([&] {
    zitemtree* rule = rulesection(doc);
    zitemtree* p = findpath(rule, path);
    if (p == nullptr) return 0;
    std::vector<int> numbers;
    for (zitemtree* t : congruentrulepaths(doc, p, repeat != 0)) numbers.push_back(t->firstnum);
    bridgechange change(doc);
    for (int number : numbers) {
      // Nodes of the section may move as it shrinks: found anew each time.
      rule = rulesection(doc);
      if (rule == nullptr) break;
      // The path is removed as one entry of the rule section, its items with it. The matching
      // paths had to be collected before the first deletion, as afterwards the picked path is no
      // longer there to compare with.
      change.remove(rule, number);
    }
    return static_cast<int>(numbers.size());
  });
}

int ijoinrulepaths(zdoc_tag* doc, int first, int second, const zpathbritune* settings, float stretch, int congruent) {
  return frforward([&] { return joinrulepaths_impl(doc, first, second, settings, stretch, congruent != 0); });
}

int isplitrulepath(zdoc_tag* doc, int path, const zcoord_tag* point, int kind, float clearance,
                   const zpathbritune* settings, float stretch, int congruent, char* newpath) {
  // Cleared ahead of the frame, so the name is empty also when the call ends early for want of a
  // point.
  if (newpath != nullptr) newpath[0] = '\0';
  return frforward([&] {
    if (point == nullptr) return 0;
    return splitrulepath_impl(doc, path, *point, kind, clearance, settings, stretch, congruent != 0, newpath);
  });
}

int ibridgerulepaths(zdoc_tag* doc, const zpathbritune* settings, float stretch, float /*unused*/,
                     const zselitemref* paths) {
  return frbracket(doc, nullptr, [&] {
    zitemtree* rule = rulesection(doc);
    if (rule == nullptr || settings == nullptr) return 0;
    std::vector<zitemtree*> nodes(kMaxRulePathNodes);
    const int n = selectedrulepaths(paths, nodes.data());
    if (n <= 0) return 0;
    return bridgerulepathlist(doc, rule, nodes.data(), n, settings, true, true, stretch);
  });
}

int ibridgerulepathstype(zdoc_tag* doc, const zpathbritune* settings, float stretch, float /*unused*/,
                         int ruletype) {
  return frbracket(doc, nullptr, [&] {
    zitemtree* rule = rulesection(doc);
    if (rule == nullptr || settings == nullptr) return 0;
    std::vector<zitemtree*> nodes(kMaxRulePathNodes);
    const int n = rulepathsoftype(doc, ruletype, nodes.data());
    if (n <= 0) return 0;
    return bridgerulepathlist(doc, rule, nodes.data(), n, settings, true, true, stretch);
  });
}

int irebridgerulepath(zdoc_tag* doc, int path, const zpathbritune* settings, float stretch, int congruent) {
  return frbracket(doc, nullptr, [&] {
    zitemtree* rule = rulesection(doc);
    zitemtree* p = findpath(rule, path);
    if (p == nullptr || settings == nullptr) return 0;
    // A single path is passed as a list of one. The congruence choice takes the place of the
    // second flag, which the two calls above set to true. The result is 1 once the path is found,
    // whatever bridgerulepathlist returns.
    zitemtree* nodes[1] = {p};
    bridgerulepathlist(doc, rule, nodes, 1, settings, true, congruent != 0, stretch);
    return 1;
  });
}

int iBridgeRulePathHoles(zdoc_tag* doc, const int16_t* codes, const zpathbritune* records, int count) {
  return frforward([&] {
    if (codes == nullptr || records == nullptr || count <= 0) return 0;
    return bridgerulepathholes(doc, codes, records, count);
  });
}

int iCheckRulePathBridges(zdoc_tag* doc, int fix, int16_t* kind, zitem** items) {
  return frbracket(doc, nullptr, [&] { return checkrulepathbridges(doc, fix != 0, kind, items); });
}

int iaddrulepathbridge(zdoc_tag* doc, int path, const zcoord_tag* point, const zpathbritune* settings, float stretch,
                       int congruent) {
  return frforward([&] {
    // A bridge added by hand is drawn with fine text arcs again.
    gcoarsetextarcs = 0;
    zitemtree* p = findpath(rulesection(doc), path);
    if (p == nullptr || point == nullptr) return 0;
    return addrulepathbridge_impl(doc, p, *point, settings, stretch, congruent != 0);
  });
}

int ialignrulepathbridge(zdoc_tag* doc, int path, int congruent, const zpathbritune* settings, float stretch,
                         const zcoord_tag* target, const zcoord_tag* bridge) {
  return frforward([&] {
    zitemtree* p = findpath(rulesection(doc), path);
    if (p == nullptr || target == nullptr || bridge == nullptr) return 0;
    return alignrulepathbridge_impl(doc, p, congruent != 0, settings, stretch, *target, *bridge);
  });
}

zitem* inearestbridgeoutline(zdoc_tag* doc, int path, const zcoord_tag* point, const zpathbritune* settings,
                             float stretch, float width, float band) {
  // The return type is spelled out because the body returns both nullptr and a pointer, from which
  // a lambda cannot deduce one type.
  return frforward([&]() -> zitem* {
    zitemtree* p = findpath(rulesection(doc), path);
    if (p == nullptr || point == nullptr) return nullptr;
    return nearestbridgeoutline(doc, p, *point, settings, stretch, width, band);
  });
}

zitem* igetbridgeoutline(zdoc_tag* doc, int path, int bridge, float band) {
  return frforward([&]() -> zitem* {
    zitemtree* p = findpath(rulesection(doc), path);
    if (p == nullptr || bridge <= 0) return nullptr;
    float at[kMaxPieceBridges];
    const int n = igetrulepathbridges(doc, path, kMaxPieceBridges, at);
    // Bridge numbers start at 1 and follow the merged positions, so a bridge over a joint has one
    // number.
    if (bridge > n) return nullptr;
    // The width of the last bridging item, as the positions report it.
    float width = 0.0f;
    for (zitem* item : itemsof(p)) {
      if (item->type != ITEM_LINE) continue;
      auto rec = bridgesof(item);
      if (rec->count > 0) width = rec->width;
    }
    const float c = at[bridge - 1];
    zitem* items = rulepathitems(p);
    // The outline covers half the width to each side of the centre: a bridge at 50 of width 10
    // runs from 45 to 55 along the path.
    return pathpieceoutline(doc, items, c - width / 2.0f, c + width / 2.0f, band);
  });
}

int isetbridgestartpos(zdoc_tag* doc, const zcoord_tag* point, const zpathbritune* settings, float stretch,
                       int congruent, int path) {
  return frbracket(doc, nullptr, [&] {
    zitemtree* rule = rulesection(doc);
    zitemtree* p = findpath(rule, path);
    if (p == nullptr || point == nullptr || settings == nullptr) return 0;
    zitem* items = rulepathitems(p);
    const float at = projectalong(items, *point, nullptr);
    if (at < 0.0f) return 0;
    std::vector<zitemtree*> nodes(kMaxRulePathNodes);
    const int n = rulepathcopies(doc, congruent != 0, true, path, nodes.data());
    openundostep(doc);
    for (int k = 0; k < n; ++k) {
      zitem* own = rulepathitems(nodes[static_cast<size_t>(k)]);
      float total = 0.0f;
      for (zitem* i = own; i != nullptr; i = i->next) total += itemlength(i);
      zcoord_tag m{};
      // The marker goes at the same distance along every copy, held to the copy's own length so
      // that rounding cannot push it past the end.
      pointalongoffset(own, &m, std::fmin(at, total), 0.0f);
      // The whole path is saved, by its number in the rule section, and not a single item: setting
      // a start marker may change which items the path holds.
      undosaverangein(nullptr, doc, rule, nodes[static_cast<size_t>(k)]->firstnum, nodes[static_cast<size_t>(k)]->firstnum);
      setstartmarker(doc, nodes[static_cast<size_t>(k)], m);
      undorecordrangein(nullptr, doc, rule, nodes[static_cast<size_t>(k)]->firstnum, nodes[static_cast<size_t>(k)]->firstnum);
    }
    rule = rulesection(doc);
    // Bridging waits until the markers of all copies are set. The congruence flag is off because
    // the copies are already in the list and are visited one by one.
    for (int k = 0; k < n; ++k) bridgerulepathlist(doc, rule, &nodes[static_cast<size_t>(k)], 1, settings, false, false, stretch);
    return 1;
  });
}

int iaddleadhole(zdoc_tag* doc, const char* path, const zcoord_tag* centre, float diameter, int16_t code,
                 zplothints* hints) {
  return frforward([&] {
    if (centre == nullptr) return 0;
    return addleadhole_impl(doc, path, *centre, diameter, code, hints);
  });
}

int ideleteleadhole(zdoc_tag* doc, const char* hole, zplothints* hints) {
  return frforward([&] { return deleteleadhole_impl(doc, hole, hints); });
}

int ireverseleadhole(zdoc_tag* doc, const char* path, zplothints* hints) {
  return frforward([&] { return reverseleadhole_impl(doc, path, hints); });
}

int idragleadhole(zdoc_tag* doc, const char* path, const zcoord_tag* point, zitem** nearest, zcoord_tag* foot) {
  return frforward([&] {
    // Cleared first, so a call without a point does not leave an old pointer behind.
    if (nearest != nullptr) *nearest = nullptr;
    if (point == nullptr) return 0;
    setcurdoc(doc);
    return dragleadhole_impl(doc, path, *point, nearest, foot);
  });
}

bool iaddRulepathMark(zdoc_tag* doc, zview_tag* view, zitem* items) {
  return frbracket(doc, view, [&] { return addrulepathmark(doc, items); });
}

zitem* isnapRulepathMarkPos(zdoc_tag* doc, zview_tag* view, int /*unused*/, int path, const zcoord_tag* point,
                            float tolerance, const zpathbritune* settings, int shape, float size) {
  return frbracket(doc, view, [&]() -> zitem* {
    if (point == nullptr) return nullptr;
    // The view's filter is passed on if there is a view; without one the core gets null.
    return snapmarkpos(doc, path, *point, tolerance, settings, shape, size,
                       view != nullptr ? &view->viewfilter : nullptr);
  });
}

int igetFirstWrapPath(zdoc_tag* doc, const zcoord_tag* point, float tolerance, int16_t* first, int16_t* second) {
  return frforward([&] {
    if (first != nullptr) *first = 0;
    if (second != nullptr) *second = 0;
    if (point == nullptr) return 0;
    // The 0 passed for the first path says that none is chosen yet, so both numbers are asked for.
    // The outputs were zeroed before, and 0 stands for no path.
    return findwrappaths(doc, *point, tolerance, 0, first, second);
  });
}

int igetSecondWrapPath(zdoc_tag* doc, const zcoord_tag* point, float tolerance, int first, int16_t* second) {
  return frforward([&] {
    if (second != nullptr) *second = 0;
    // A first path of 0 is turned away because findwrappaths would take it as the search for both
    // paths.
    if (point == nullptr || first == 0) return 0;
    return findwrappaths(doc, *point, tolerance, first, nullptr, second);
  });
}

int igetWrapSnapPositions(zdoc_tag* doc, int first, int second, float enddistance, int capacity, zcoord_tag* points,
                          float* angles) {
  return frforward([&] { return wrapsnappositions(doc, first, second, enddistance, capacity, points, angles); });
}

zitem* iSnapWrapPos(zdoc_tag* doc, zview_tag* view, const ztransform_tag* viewtransform, int first, int second,
                    float tolerance, float enddistance, const zcoord_tag* cursor, const zpathbritune* first_settings,
                    const zpathbritune* second_settings, float stretch, zcoord_tag* snapped) {
  return frbracket(doc, view, [&]() -> zitem* {
    if (cursor == nullptr) return nullptr;
    return snapwrappos(doc, viewtransform, first, second, tolerance, enddistance, *cursor, first_settings,
                       second_settings, stretch, snapped, view != nullptr ? &view->viewfilter : nullptr);
  });
}

int iChangeWrapPoint(zdoc_tag* doc, zview_tag* view, int first, int second, const zcoord_tag* point,
                     const zpathbritune* first_settings, const zpathbritune* second_settings, float stretch,
                     int congruent) {
  return frbracket(doc, view, [&] {
    if (point == nullptr) return 0;
    return changewrappoint(doc, first, second, *point, first_settings, second_settings, stretch, congruent != 0);
  });
}

int igetnearestbridge(const zitem* item, const zcoord_tag* point, zcoord_tag* found) {
  // The core takes the point by reference, so a null pointer has to be answered here.
  return frforward([&] { return point == nullptr ? 0 : igetnearestbridge_impl(item, *point, found); });
}

int igetnearestnick(const zitem* item, const zcoord_tag* point, zcoord_tag* found) {
  return frforward([&] { return point == nullptr ? 0 : igetnearestnick_impl(item, *point, found, 1); });
}

int iGetAddBridgeSplitPos(const zitem* item, zcoord_tag point, float width, zcoord_tag* position1,
                          zcoord_tag* position2) {
  return frforward([&] {
    zcoord_tag on = point;
    float pos = 0.0f, dist = 0.0f;
    // The given point need not lie on the item: it is projected first and the split is worked out
    // from the foot. If the projection fails, the result is 0 and both positions stay untouched.
    if (item == nullptr || !projpointitem(point, item, &on, &pos, &dist)) return 0;
    return iGetAddBridgeSplitPos_impl(item, on, width, position1, position2);
  });
}

int iGetAddNickSplitPos(const zitem* item, zcoord_tag point, float width, zcoord_tag* position1,
                        zcoord_tag* position2) {
  return frforward([&] {
    zcoord_tag on = point;
    float pos = 0.0f, dist = 0.0f;
    // As for bridges, the split starts from the foot of the point on the item and not from the
    // point itself.
    if (item == nullptr || !projpointitem(point, item, &on, &pos, &dist)) return 0;
    return iGetAddNickSplitPos_impl(item, on, width, position1, position2);
  });
}

int igetnearestnick2(zdoc_tag* doc, zview_tag* view, zcoord_tag point, float radius, zcoord_tag* nick, char* text,
                     int* arc) {
  return frbracket(doc, view, [&] { return igetnearestnick2_impl(doc, view, point, radius, nick, text, arc, 0); });
}
