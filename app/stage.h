// Stages: the working mode of a kind of view. A stage knows the kind's
// default tool, remembers the tool last used in it (for every view of the
// kind), keeps the kind's tool-bar layout under its own profile key and
// shows the kind's bars as its view is activated.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CKMView;

// Stage commands.
constexpr int kStageDesign = 25201;
constexpr int kStageManufacturing = 25203;
constexpr int kStageControl = 25204;
// Tools a stage treats specially.
constexpr int kToolSelectByAttribute = 25599;
constexpr int kToolOpenEmbeddedDesign = 25689;
constexpr int kToolSelectOneUps = 25671;
constexpr int kToolSelectMfgElement = 25634;

// What the kinds of a stage share for the whole run.
struct StageRecord {
  int rememberedtool = 25569;
  std::array<int, 12> barshown{};
  std::array<int, 12> barorder{};
};

class CStage {
 public:
  explicit CStage(CKMView* view) : view_(view) {}
  virtual ~CStage() = default;
  CStage(const CStage&) = delete;
  CStage& operator=(const CStage&) = delete;

  CKMView* View() const { return view_; }
  // Leaving the view: its bars saved, its current tool remembered.
  virtual void Deactivate();
  // Entering the view; force restores the whole bar layout.
  virtual void Activate(bool force);
  virtual int GetStageCommand() const = 0;
  virtual int GetKind() const = 0;
  virtual int GetDefaultTool() const = 0;
  virtual std::string GetProfileKey() const = 0;
  virtual StageRecord& GetStageRecord() const = 0;
  virtual bool Is3D() const { return false; }
  // The kind the stage bar is shown for on activation: the stage's own.
  virtual int GetStageBarKind() const { return GetKind(); }
  int GetRememberedTool() const { return GetStageRecord().rememberedtool; }
  void SetRememberedTool(int id) { GetStageRecord().rememberedtool = id; }
  int* GetBarShownFlag(int index) { return &GetStageRecord().barshown[static_cast<size_t>(index)]; }
  int* GetBarOrder(int index) { return &GetStageRecord().barorder[static_cast<size_t>(index)]; }

  void SaveBars();
  void RestoreBars();
  // The bars of the other kinds of view go: a 2D stage hides the 3D
  // family, the 3D stage the 2D bars.
  void HideForeignBars();
  bool IsRestorePending() const { return restorepending_; }
  void SetRestorePending(bool on) { restorepending_ = on; }
  bool IsSavingEnabled() const { return savingenabled_; }
  bool FloatingFlagsValid() const { return floatingvalid_; }

  // Kept for their users: a selection data copy, a mask copy, two pairs.
  void SaveSelection(const std::vector<uint8_t>& data) { selection_ = data; }
  const std::vector<uint8_t>& GetSavedSelection() const { return selection_; }
  void SaveMask(const std::vector<uint8_t>& mask) { mask_ = mask; }
  const std::vector<uint8_t>& GetSavedMask() const { return mask_; }
  void SetPairA(int a, int b) { paira_ = {a, b}, haspaira_ = true; }
  const std::array<int, 2>* GetPairA() const { return haspaira_ ? &paira_ : nullptr; }
  void SetPairB(int a, int b) { pairb_ = {a, b}, haspairb_ = true; }
  const std::array<int, 2>* GetPairB() const { return haspairb_ ? &pairb_ : nullptr; }

 protected:
  // The remembered tool after a stay in the view.
  virtual void RememberCurrentTool();

 private:
  CKMView* view_;
  std::vector<uint8_t> mask_, selection_;
  std::array<int, 2> paira_{}, pairb_{};
  bool haspaira_ = false, haspairb_ = false;
  std::array<int, 12> floating_{};
  bool floatingvalid_ = false;
  bool savingenabled_ = true;
  bool restorepending_ = false;
};

class CDesStage : public CStage {
 public:
  using CStage::CStage;
  int GetStageCommand() const override { return kStageDesign; }
  int GetKind() const override { return 130; }
  int GetDefaultTool() const override { return 25520; }
  std::string GetProfileKey() const override { return "Toolbars Design\\Toolbars Design"; }
  StageRecord& GetStageRecord() const override;
  std::string GetBarListText() const { return "0 1 2"; }
};

class C3DStage : public CDesStage {
 public:
  using CDesStage::CDesStage;
  int GetKind() const override { return 129; }
  std::string GetProfileKey() const override { return "Toolbars 3D\\Toolbars 3D"; }
  bool Is3D() const override { return true; }
  int GetPreviewWord() const { return preview_; }
  void SetPreviewWord(int value) { preview_ = value; }

 private:
  int preview_ = 1;
};

class CMfgStage : public CStage {
 public:
  explicit CMfgStage(CKMView* view);
  int GetStageCommand() const override { return kStageManufacturing; }
  int GetKind() const override { return 426; }
  int GetDefaultTool() const override { return 25569; }
  std::string GetProfileKey() const override { return "Toolbars Mfg\\Toolbars Mfg"; }
  StageRecord& GetStageRecord() const override;
  // A layout is drawn in a design view: the stage bar shows for it as for
  // a design, with the layout's layer, element list and switches.
  int GetStageBarKind() const override { return 130; }

 protected:
  void RememberCurrentTool() override;
};

class CCtlStage : public CStage {
 public:
  using CStage::CStage;
  int GetStageCommand() const override { return kStageControl; }
  int GetKind() const override { return 730; }
  int GetDefaultTool() const override { return 25569; }
  std::string GetProfileKey() const override { return "Toolbars Ctl\\Toolbars Ctl"; }
  StageRecord& GetStageRecord() const override;
  int GetStageBarKind() const override { return 130; }
};

// The records of the three kinds (tests start them afresh).
StageRecord& DesignStageRecord();
StageRecord& MfgStageRecord();
StageRecord& CtlStageRecord();
void ResetStageRecords();
// Closing a manufacturing document forgets its remembered tool.
void ResetMfgRememberedTool();
// Tools that a returning stage resumes rather than starts again.
bool IsResumedStageTool(int id);
