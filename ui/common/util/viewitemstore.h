// What a design view shows over its design without it being part of it:
// highlighted lines, tools' item lists, keyed lists per pen and circle,
// marker points and texts. The store owns the item lists and frees them;
// it redraws what changed in its owner view through plot hints.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "app/gwnd.h"
#include "app/worldtypes.h"

class CCadView;
class CKMPlotHint;
struct zitem;

class CViewItemStore {
 public:
  struct markergroup {
    int key = 0;
    std::vector<CCoord> points;
  };

  explicit CViewItemStore(CCadView* owner) : owner_(owner) {}
  ~CViewItemStore();
  CViewItemStore(const CViewItemStore&) = delete;
  CViewItemStore& operator=(const CViewItemStore&) = delete;
  void SetOwner(CCadView* owner) { owner_ = owner; }

  // Takes the list over (a list it replaces is not freed); kind 14 is keyed
  // by pen colour and width, kind 15 by colour alone.
  zitem* SetList(int kind, zitem* list, int key, int key2);
  // Kinds 14 and 15: the first node with the key (the width not compared).
  zitem* GetList(int kind, int key);
  CCircleListNode* GetKeyed15(int kind) { return kind == 15 ? keyed15_ : nullptr; }
  CPenListNode* GetKeyed14(int kind) { return kind == 14 ? keyed14_ : nullptr; }
  // Kind 12 highlights the items (only the first with firstonly) and
  // redraws them; kinds 14 and 15 append copies to the key's list.
  void AddItems(int kind, const zitem* items, bool firstonly, int key);
  // Kind 5 stands for 7, 6 and 0 with a whole redraw.
  void ClearKind(int kind);
  // Frees a plain list without redrawing (a tool starting over).
  void FreeList(int kind);
  // A plain kind's list (null for the keyed kinds).
  zitem* GetPlainList(int kind);
  std::vector<CCoord>* GetMarkers(int kind);
  std::vector<std::string>& GetTexts() { return texts_; }
  void FreeTexts() { texts_.clear(); }
  std::list<markergroup>* GetMarkerGroups(int kind) { return kind == 1 ? &groups_ : nullptr; }
  void AddMarker(int kind, const CCoord& point, int key);
  int ClearMarkers(int kind, CKMPlotHint* hint);
  void SetFlagWord(int value) { flag_ = value; }
  int GetFlagWord() const { return flag_; }
  // A marker's square into the hint: the core's marker size over the
  // scale of the view and of each of its close-ups.
  void AddMarkerSquare(const CCoord& point, CKMPlotHint* hint);

 private:
  zitem*& slot(int kind) { return lists_[kind]; }
  void redraw(CKMPlotHint& hint);

  CCadView* owner_;
  zitem* lists_[14] = {};
  int flag_ = 0;
  // The chains the view's paint walks as they stand.
  CPenListNode* keyed14_ = nullptr;
  CCircleListNode* keyed15_ = nullptr;
  std::vector<CCoord> markers_;
  std::vector<std::string> texts_;
  std::list<markergroup> groups_;
};
