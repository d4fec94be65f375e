// Stretch by lasso: a polygon (a click per corner) or a rectangle (press,
// drag, release) takes in part of the design; items with both ends inside
// move, items with one end inside are stretched at that end. A reference
// point and a destination (picked or typed as angle with length, X or Y)
// give the displacement; one "movelasso" command, and a second one for the
// temporary dimensions the lasso takes in.
#pragma once

#include <string>
#include <vector>

#include "app/prompts.h"
#include "platform/qt/controls.h"
#include "tools/freepoint.h"

struct zselection;
struct zitem;

// One set's command ("" when all three texts are empty). by: "BYANGLE ..."
// or empty; pickup: what follows " PICKUP " in that case; dx, dy the
// offsets otherwise (dy may be empty).
struct MoveLassoInput {
  std::string inside, start, end;
  std::string by, pickup, dx, dy;
  int keep = 0;
  bool hastexts = false;
};
std::string MoveLassoText(const MoveLassoInput& in);

class CStretchByLassoTool : public CFreePointPick<CDragPromptTool> {
 public:
  CStretchByLassoTool();
  ~CStretchByLassoTool() override;
  int GetId() const override { return 25517; }
  bool Initialize() override;
  void Stop() override;
  void Restart() override;
  void Suspend(bool on) override;
  void OnLButtonDown(CCadView* view, uint32_t flags, int x, int y) override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void OnMouseMove(CCadView* view, uint32_t flags, int x, int y) override;
  void ShowStatusPrompt() override;
  void ShowPrompts(bool show) override;
  void DrawRubberBand(qb::DeviceContext* dc) override;
  bool HasRubberBand() override { return state_ == 1 || state_ == 2 || state_ == 5; }
  bool EndPickStep() override;
  // With snapping on: an offset prompt takes a guide's ordinate, else the
  // current prompt must accept the pick.
  bool EndPick() override;
  bool PickAt(CGWnd* window, CCoord world, std::string* status) override;
  // The typed direction is aligned from the prompt point.
  bool AlignToGuides() override;
  bool IsSnapOn() override;
  void ResetAlignMode() override;
  // While the lasso is drawn the hovered item's marks stay away.
  uint32_t GetMarkerFlags() const override {
    return CFreePointPick<CDragPromptTool>::GetMarkerFlags() | (state_ <= 2 ? 1u : 0u);
  }
  bool ExecuteCommand() override;
  CPrompt* GetFirstPrompt() override { return &angle_; }
  CPrompt* GetPromptAfterPick(CPrompt* p) override;
  std::string GetBasePointText() override { return current_ == &angle_ ? basepointtext_ : referencetext_; }

  virtual void SetState(int state);
  int State() const { return state_; }
  size_t LassoPointCount() const { return lasso_.size(); }
  int KeepMode() const { return keep_; }
  // The entry chosen in the bar's keep field, else the one last known.
  int CurrentKeepMode();
  void SetKeepMode(int mode);
  CAngPrompt& Angle() { return angle_; }
  CLenPrompt& Length() { return length_; }
  CHorPromptNew& X() { return x_; }
  CVerPromptNew& Y() { return y_; }
  // Types the text into the prompt and accepts it as Enter does.
  void TypeValue(CPrompt* prompt, const std::string& text);
  const std::vector<std::string>& LastCommands() const { return lastcommands_; }
  // The items the lasso caught, moved by the displacement (the caller's
  // list), as the drag draws them: set 0 the filtered items, set 1 the
  // temporary dimensions.
  zitem* DragItems(CCoord displacement, int set = 0);
  // The bridge check after each command, made for the view.
  int BridgeChecks() const { return bridgechecks_; }

 private:
  void ResetLasso();
  void ClearSelections();
  // A rectangle whose drag lost the mouse capture is given up.
  void CheckCapture();
  void CloseLasso();
  void EraseLasso();
  bool SelectInLasso();
  void DrawDraggedItems(qb::DeviceContext* dc);
  // The destination's preview without a typed direction, and along a typed
  // one; true when the current prompt's text goes beside the cursor.
  bool DrawFreeMove(qb::DeviceContext* dc);
  bool DrawConstrainedMove(qb::DeviceContext* dc);
  int GetBandStyle() const { return 7; }
  void UpdatePromptValues(CCoord device);
  // A set's command; evaluated: the pick-up and offsets as numbers. False
  // when a selection text was cut short.
  bool SetText(int set, const std::string& by, const std::string& dx, const std::string& dy, bool evaluated,
               std::string* out);
  float Tolerance() const;
  int state_ = 0;
  std::vector<CCoord> lasso_;
  CCoord pickup_;
  std::string pickuptext_;
  zselection* sels_[6] = {};  // inside, start, end; the same for the temporary dimensions
  zitem* items_[6] = {};
  CCoord lastdrawn_;
  CCoord pickcursor_;
  zitem* dragitems_ = nullptr;
  zitem* dimdragitems_ = nullptr;
  CGWnd* presswindow_ = nullptr;
  CCoord pressworld_;
  int pressx_ = 0, pressy_ = 0;
  CCoord reference_;
  std::string referencetext_;
  CAngPrompt angle_;
  CLenPrompt length_;
  CHorPromptNew x_;
  CVerPromptNew y_;
  CCoord destination_{1.0f, 1.0f}, destinationpx_{1.0f, 1.0f};
  qb::desk::ComboBox keepcombo_;
  int keep_ = 0;
  std::vector<std::string> lastcommands_;
  int bridgechecks_ = 0;
};
