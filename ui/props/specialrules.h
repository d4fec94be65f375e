// The special rule kinds: for the row of the special rule types table that
// a page shows, one object of the row's class moves the stored values into
// the fields of the kind's panel and back, checks the entries and builds
// the two definition texts of the rule type, from the panel or from a row.
//
// The panel's fields are held by the object as the controls' state (text,
// check, shown), keyed by control id; the panel window mirrors them. Only
// the fields a kind has exist.
#pragma once

#include <cstdint>
#include <map>
#include <vector>
#include <memory>
#include <string>

class CCadView;
class CDefaultContainer;
class CKMView;
class CSpecialRuleTableItem;

// One control of a panel as the kind object sees it.
struct RulePanelControl {
  std::string text;
  bool checked = false;
  bool shown = true;
  bool enabled = true;
};

class CRulePanelState {
 public:
  void Add(uint32_t id) { controls_[id]; }
  bool Has(uint32_t id) const { return controls_.count(id) != 0; }
  // Reading a control the panel lacks gives an empty one; writing it does nothing.
  const RulePanelControl& Get(uint32_t id) const;
  std::string Text(uint32_t id) const { return Get(id).text; }
  bool Checked(uint32_t id) const { return Get(id).checked; }
  void SetText(uint32_t id, const std::string& text);
  void SetCheck(uint32_t id, bool on);
  void Show(uint32_t id, bool on);
  void Enable(uint32_t id, bool on);
  // The focus and the selection after a refused entry.
  uint32_t Focus() const { return focus_; }
  void SetFocus(uint32_t id) { focus_ = id; }

 private:
  std::map<uint32_t, RulePanelControl> controls_;
  uint32_t focus_ = 0;
};

// Panel control ids.
constexpr uint32_t kRulePitch = 5030;
constexpr uint32_t kRuleWidth = 1438;
constexpr uint32_t kRuleAngle = 1439;
constexpr uint32_t kRuleOffset = 1440;
constexpr uint32_t kRuleLength = 5034;
constexpr uint32_t kRuleWsName = 7734;
constexpr uint32_t kRuleReverse = 1513;
constexpr uint32_t kRuleGroup = 1436;
constexpr uint32_t kRuleLeft = 1444;
constexpr uint32_t kRuleRight = 1445;
constexpr uint32_t kRulePicture = 5035;
constexpr uint32_t kRuleNick = 1599;
constexpr uint32_t kRuleBase = 1600;
constexpr uint32_t kRuleRun = 1601;
constexpr uint32_t kRuleRun2 = 1602;
constexpr uint32_t kRuleWidth2 = 1441;
constexpr uint32_t kRuleTopNotch = 2456;
constexpr uint32_t kRulePartialCut = 2457;
constexpr uint32_t kRuleBothSides = 7735;
constexpr uint32_t kPerfCut = 1501;
constexpr uint32_t kPerfGap = 1502;
constexpr uint32_t kPerfLand = 1503;
constexpr uint32_t kPerfEndNick = 1513;
constexpr uint32_t kPerfStartCut = 4822;
constexpr uint32_t kPerfBoth = 1507;
constexpr uint32_t kPerfStart = 1508;
constexpr uint32_t kPerfEnd = 1509;
constexpr uint32_t kPerfEnds = 1512;

class CSpecialRuleBase {
 public:
  CSpecialRuleBase(CCadView* view, CSpecialRuleTableItem* row, int code, uint32_t panel);
  virtual ~CSpecialRuleBase() = default;

  int Code() const { return code_; }
  const std::string& Name() const { return name_; }
  uint32_t PanelTemplate() const { return template_; }
  CRulePanelState& Panel() { return panel_; }
  CSpecialRuleTableItem* Row() const { return row_; }

  virtual void ShowPanel(bool show);
  virtual void LoadFromRow(CSpecialRuleTableItem* row, int side) = 0;
  virtual void BuildTextsFromRow(int ignored, std::string* first, std::string* second,
                                 CSpecialRuleTableItem* row) = 0;
  virtual void SaveToRow(CSpecialRuleTableItem* row) = 0;
  virtual void BuildTextsFromPanel(std::string* first, std::string* second) = 0;
  // Every present numeric entry evaluates (and lies in its range); else
  // the focus goes to the first that does not, and *message names a string
  // to show (0: none).
  virtual bool Validate(uint32_t* message) = 0;
  virtual bool IsPanelShown() const { return false; }
  // The view whose document evaluates the entries (null: none).
  CCadView* View() const { return view_; }

  // Display unit to world unit: the view's, else 1.
  float GetUnitFactor() const;
  // A panel text as a stored number: evaluated in the view's document and
  // multiplied by its unit factor (divided with divide), "%9.6f" trimmed;
  // unchanged without a view or when it does not evaluate.
  static std::string ConvertPanelText(CCadView* view, const std::string& text, bool divide);

 protected:
  // An edit's numeric value (0 when it does not evaluate); failed told.
  float value(uint32_t id, int* failed = nullptr) const;
  bool evaluates(uint32_t id) const;
  void showvalue(uint32_t id, float v, int places = 3);
  float len(int k) const;
  void setlen(int k, float v);
  std::string C(uint32_t id) const { return ConvertPanelText(view_, panel_.Text(id), false); }

  int code_;
  std::string name_;
  int side_ = 1;
  CCadView* view_;
  CSpecialRuleTableItem* row_;
  uint32_t template_;
  CRulePanelState panel_;
};

// The perforation-style rules: cut, gap, land and end nick with the nick
// placement.
class CSpecialPerfRule : public CSpecialRuleBase {
 public:
  CSpecialPerfRule(CCadView* view, CSpecialRuleTableItem* row, int code);
  void LoadFromRow(CSpecialRuleTableItem* row, int side) override;
  void BuildTextsFromRow(int ignored, std::string* first, std::string* second, CSpecialRuleTableItem* row) override;
  void SaveToRow(CSpecialRuleTableItem* row) override;
  void BuildTextsFromPanel(std::string* first, std::string* second) override;
  bool Validate(uint32_t* message) override;
  bool IsPanelShown() const override { return panel_.Get(kPerfCut).shown; }
  void ShowPanel(bool show) override;
  // The nick placement's radio chosen (as a click on it): the end nick
  // entry shows only for nicks at both ends.
  void ChoosePlacement(uint32_t radio);

 private:
  std::string nickcode() const;
};

// The generic field set of the other kinds.
class CSpecialRule : public CSpecialRuleBase {
 public:
  CSpecialRule(CCadView* view, CSpecialRuleTableItem* row, int code, uint32_t panel);
  void LoadFromRow(CSpecialRuleTableItem* row, int side) override;
  void BuildTextsFromRow(int ignored, std::string* first, std::string* second, CSpecialRuleTableItem* row) override;
  void SaveToRow(CSpecialRuleTableItem* row) override;
  void BuildTextsFromPanel(std::string* first, std::string* second) override;
  bool Validate(uint32_t* message) override;
  bool IsPanelShown() const override;

  virtual bool HasOffset() const { return false; }
  virtual bool HasLength() const { return false; }
  virtual bool HasAngle() const { return false; }
  virtual bool HasPitch() const { return true; }
  virtual bool HasWidth() const { return true; }
  virtual bool HasWorkspaceName() const { return false; }
  virtual bool HasReverseSide() const { return false; }
  virtual bool HasDirection() const { return true; }
  virtual float GetDefaultPitch() const { return 0.0f; }

 protected:
  // Adds the controls of the fields the kind has.
  void attach();
  // The width's sign from the direction radios: negative with the right
  // one; a panel without radios keeps the stored sign.
  bool negativewidth() const;
  std::string pitchtext() const;
};

// Makes the object of the row's class (the caller owns it); the fields of
// its panel are attached at once.
std::unique_ptr<CSpecialRuleBase> CreateSpecialRule(CCadView* view, CSpecialRuleTableItem* row);
// The file name a workspace choice enters: the chosen path without its folder.
std::string WorkspaceEntryName(const std::string& path);
// The zipper panel's "two sides" check: the second side's fields enabled
// and filled from the row, or 0 and disabled.
void SetZipperBothSides(CSpecialRuleBase* zipper, bool both);

// A special rule of the catalogue found by its name, nested tables
// searched in their order: its base kind, the definition texts a design
// defines it with, and the pointage and subtype lines of it get.
struct SpecialRuleMatch {
  CSpecialRuleTableItem* row = nullptr;
  int kind = 0;
  std::string first, second, manufacturing, label, wsname;
  int pointage = 2;
  int subtype = 0;
};
bool FindSpecialRule(CDefaultContainer* table, const std::string& name, CKMView* view, SpecialRuleMatch* out);
// The names of the table's rules, in the table's order.
std::vector<std::string> SpecialRuleTableNames(CDefaultContainer* table);

// The row's values from the definition texts a design keeps for a special
// rule (the inverse of the texts above, manufacturing fields included):
// base kind, parameters, representation and slot, rule height, cost,
// rotary and teeth fields, label and workspace name. Lengths are core
// units in both. Words a text lacks leave their values as they were.
struct SpecialRuleDefinition {
  int kind = 0;
  std::string first, second, manufacturing, label, wsname;
};
void SetSpecialRuleFromDefinition(CSpecialRuleTableItem* row, const SpecialRuleDefinition& def);
