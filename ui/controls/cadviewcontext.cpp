/*
 * Answers questions about a design view's print items, overlays and selection, and flips the shown
 * overlays between the two sides of the board. SwitchOverlaySide reads the overlay table and the
 * current overlay, limits itself to the overlays of the current print item if there are print
 * items, changes the table in memory and stores it at the end. Document and view are taken from
 * the owner once, at construction. Messages left by the core calls are cleared along the way.
 */
#include "ui/controls/cadviewcontext.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/cadview.h"
#include "app/mainframe.h"
#include "app/stagebar.h"
#include "app/viewselection.h"
#include "core/func/docvars.h"
#include "core/lang/message.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "iface/docvars.h"
#include "iface/measuring.h"
#include "iface/mfgtooling.h"
#include "iface/overlays.h"
#include "iface/printgraphics.h"
#include "iface/viewsettings.h"

namespace {

// Overlay kinds by board side: each group shows its outside kinds or its
// inside kind.
struct sidegroup {
  std::vector<int> outside;
  int inside;
};
// The two sides of a group are counterparts: when kind 8 or 12 is shown and the view turns inside,
// kind 17 takes over, and the other way round.
const sidegroup kGroups[3] = {{{8, 12}, 17}, {{7}, 16}, {{10, 14, 15}, 18}};

// The group of the kind on the side (outside true), or -1.
int groupof(int kind, bool outside) {
  for (int g = 0; g < 3; ++g) {
    if (outside) {
      for (int k : kGroups[g].outside)
        if (k == kind) return g;
    } else if (kGroups[g].inside == kind) {
      return g;
    }
  }
  return -1;
}

bool isinteger(const std::string& word) {
  // An empty word is refused as well: its first character reads as the terminating zero, and the
  // length check then fails. A lone '-' fails the same way.
  size_t at = word[0] == '-' ? 1 : 0;
  if (at >= word.size()) return false;
  for (; at < word.size(); ++at)
    if (word[at] < '0' || word[at] > '9') return false;
  return true;
}

}  // namespace

CCadViewContext::CCadViewContext(CCadView* owner)
    : doc_(owner != nullptr ? owner->GetZDoc() : nullptr),
      view_(owner != nullptr ? owner->GetZView() : nullptr),
      owner_(owner) {}

int CCadViewContext::ListPrintItems(int* currentid, zprintitem** list) {
  if (list == nullptr) return 0;
  // The list passed in must be null or a list from an earlier call, since it is freed before being
  // filled again. The caller owns the new one.
  if (*list != nullptr) idelpritem(list);
  *list = nullptr;
  int count = 0;
  if (doc_ != nullptr) igetprintitems(doc_, list);
  for (const zprintitem* p = *list; p != nullptr; p = p->next) ++count;
  if (currentid != nullptr) *currentid = count > 0 ? igetcurrentprintitemid(doc_) : 0;
  clearmsg();
  return count;
}

void CCadViewContext::GetPrintItemOverlays(zprintitem* list, int highest, int id, int* positions, int* count) {
  if (positions != nullptr) std::memset(positions, 0, sizeof(int) * kPrintItemOverlayPositions);
  if (count != nullptr) *count = 0;
  const zprintitem* item = ifindprintitemid(list, id);
  if (item == nullptr || positions == nullptr || count == nullptr) return;
  // The field may be filled to its last byte without a terminator, so the length is bounded by the
  // size of the field.
  const std::string text(item->overlay, strnlen(item->overlay, sizeof item->overlay));
  size_t at = 0;
  while (*count < kPrintItemOverlayPositions) {
    at = text.find_first_not_of(' ', at);
    if (at == std::string::npos) break;
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    at = end;
    // Nine characters at most keep the number within int, so atoi cannot overflow. Bad words are
    // skipped, not fatal: "3 x 1 12" with a highest of 5 gives 3 and 1.
    if (!isinteger(word) || word.size() > 9) continue;
    const int p = std::atoi(word.c_str());
    if (p >= 0 && p <= highest) positions[(*count)++] = p;
  }
}

void CCadViewContext::SwitchOverlaySide(bool toinside) {
  if (doc_ == nullptr) return;
  auto table = std::make_unique<zoverlayuse>();
  igetoverlaysused(doc_, view_, table.get());
  clearmsg();
  // n is the highest overlay index, not a count: loops run from 0 to n, and the cap keeps n inside
  // the table.
  const int n = std::max(0, std::min(table->count, kOverlaySlots - 1));
  float curol = 0.0f;
  if (icheckvarexists(doc_, "CUROL") == 0 || igetirealvar(doc_, "CUROL", &curol) == 0) curol = 0.0f;
  clearmsg();
  // The variable is a float, so it is rounded to the nearest whole number: 1.9999 gives 2, where a
  // plain cast would give 1. An index outside the table falls back to 0.
  int current = static_cast<int>(curol + (curol < 0 ? -0.5f : 0.5f));
  if (current < 0 || current > n) current = 0;
  // The side being left: its kinds are hidden, the other side's shown.
  const bool leavingoutside = toinside;
  const int currentgroup = groupof(table->kinds[current], leavingoutside);
  const bool moves = currentgroup >= 0;

  std::vector<int> considered;
  zprintitem* items = nullptr;
  igetprintitems(doc_, &items);
  if (items != nullptr) {
    int positions[kPrintItemOverlayPositions];
    int count = 0;
    // Positions count the overlay order from 1, so the last of its n + 1
    // entries is position n + 1.
    GetPrintItemOverlays(items, n + 1, igetcurrentprintitemid(doc_), positions, &count);
    // Sized so that position n + 1, the highest allowed below, stays inside even when n is at its
    // cap.
    std::vector<int> order(kOverlaySlots + 1, 0);
    igetoverlayorder(doc_, order.data());
    for (int i = 0; i < count; ++i) {
      const int p = positions[i];
      if (p < 1 || p > n + 1) continue;
      const int o = order[static_cast<size_t>(p - 1)];
      // Overlay 0 is left out when print items exist; without them it is considered like the
      // others.
      if (o > 0 && o <= n) considered.push_back(o);
    }
    idelpritem(&items);
  } else {
    for (int o = 0; o <= n; ++o) considered.push_back(o);
  }
  clearmsg();

  // Settled in a pass of its own before anything is changed: the next loop clears the same shown
  // flags, and deciding there would depend on the order of the overlays. A group with nothing
  // shown on the side being left is not switched.
  bool takes[3] = {false, false, false};
  for (int o : considered) {
    const int g = groupof(table->kinds[o], leavingoutside);
    if (g >= 0 && table->shown[o] != 0) takes[g] = true;
  }
  int newcurrent = -1;
  for (int o : considered) {
    const int left = groupof(table->kinds[o], leavingoutside);
    const int other = groupof(table->kinds[o], !leavingoutside);
    if (left >= 0 && takes[left]) table->shown[o] = 0;
    if (other >= 0 && takes[other]) {
      table->shown[o] = 1;
      // The first considered overlay of the same group on the new side becomes the current one.
      if (moves && newcurrent < 0 && other == currentgroup) newcurrent = o;
    }
  }
  if (moves) {
    // The current group has no counterpart to go to, so overlay 0 becomes current and is shown.
    if (newcurrent < 0) newcurrent = 0;
    table->shown[newcurrent] = 1;
    if (auto* view = dynamic_cast<CKMView*>(owner_)) {
      view->SwitchToLayer(newcurrent);
    } else {
      // Without a layer view to do the switch, the variable and the document's own field are both
      // set here, so that they agree.
      isetirealvar(doc_, "CUROL", static_cast<float>(newcurrent));
      doc_->curoneup = static_cast<int16_t>(newcurrent);
    }
  }
  isetoverlaysused(doc_, view_, table.get());
  clearmsg();
  // The stage bar names the current layer: it reads the table just stored.
  if (moves)
    if (auto* view = dynamic_cast<CKMView*>(owner_))
      if (CMainFrame* frame = view->GetMainFrame())
        if (CStageBar* bar = frame->GetStageBar(); bar != nullptr && bar->View() == view) bar->UpdateLayerButton();
}

float CCadViewContext::GetSelectedLength() {
  if (owner_ == nullptr || doc_ == nullptr) return 0.0f;
  CViewSelection* selection = owner_->GetViewSelection();
  if (selection == nullptr || selection->IsEmpty()) return 0.0f;
  const float length = icalcsellength(doc_, selection->Record());
  clearmsg();
  // A unit scale clearly above 1 means inches, so a length of 254 is returned as 10. The margin of
  // 0.005 absorbs float error around 1.
  return owner_->GetUnitScale() - 1.0f > 0.005f ? length / 25.4f : length;
}
