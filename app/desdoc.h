// The design document: a flat design (".QRD") on top of the common
// document. It checks a loaded design with the installation's import check,
// remembers the rule types and names the user chose and gives a new design
// the program's unit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/kmdoc.h"

class CMfgDoc;
struct CustomerDBEnt;
struct DesignerDBEnt;
struct zidbentity;

// A company or person of the database as the design's entity record.
zidbentity DatabaseCompanyEntity(const CustomerDBEnt& rec);
zidbentity DatabasePersonEntity(const DesignerDBEnt& rec);

class CDesDoc : public CKMDoc {
 public:
  CDesDoc() = default;

  // Imported designs and the copies of Save Copy As skip the import check.
  void SetMadeByCopy(bool on) { madebycopy_ = on; }
  bool IsMadeByCopy() const { return madebycopy_; }

  bool OnNewDocument() override;
  void OnCloseDocument() override;
  // A design opened from a one-up of a manufacturing document (its core
  // document of workspace kind 4) names that document; null otherwise.
  void SetOwningLayout(CMfgDoc* layout) { owninglayout_ = layout; }
  CMfgDoc* GetOwningLayout() const { return owninglayout_; }
  // A new design takes the property defaults: the options' values loaded
  // and applied, then the application's current records copied into the
  // design. A record the application never received (still all zero, or
  // naming no font) leaves the design the factory value the core gave it.
  virtual void ApplyPropertyDefaults();
  // A loaded design takes back the property defaults and bridging formula
  // it stores; what it lacks comes from the application (a record the
  // application never received leaves the design's) and, for the
  // bridging, from the default design parameter set. The used rule types
  // are read again.
  virtual void RefreshParameterSets();
  // The distance dimension tool's choice for the design: the position
  // click places the text (1) rather than the dimension line (0).
  int GetAdjustTextPosition() const { return adjusttextposition_; }
  void SetAdjustTextPosition(int on) { adjusttextposition_ = static_cast<int16_t>(on != 0 ? 1 : 0); }
  // A new design's board: "Quorbyx Board", caliper 0.41, inside loss and
  // outside gain 0.2 millimetres (in inches for an inch design).
  void ApplyDefaultBoard();
  // A new design's owner, designer and sales person: the defaults named in
  // the database options, when the database is enabled and connected and
  // knows them (a default it lacks is left unset, with a warning).
  void ApplyDatabaseDefaults();

  // A rule name at the front of the three recent ones (once; the oldest
  // drops off).
  void NoteRecentRuleName(const std::string& name);
  const std::vector<std::string>& RecentRuleNames() const { return recentnames_; }
  // A rule type moved or put at the front of the used types; the list
  // grows only while it holds fewer than five.
  void NoteRecentRuleType(int type);
  const std::vector<int16_t>& UsedRuleTypes() const { return usedtypes_; }
  // The rule type last chosen for a kind of drawing tool: 0, 1, 2 and 19
  // the line tools, 9 the counter tools (110 while "CNTP.TYPE" is 1).
  int GetLastRuleType(int toolkind);
  std::string GetLastRuleName(int toolkind) const;
  void SetLastRuleType(int toolkind, int type, const std::string& name);
  // The special rule chosen but not yet defined in the design.
  const std::string& GetPendingSpecialRule() const { return pendingrule_; }
  void SetPendingSpecialRule(const std::string& name) { pendingrule_ = name; }

 protected:
  // The installation's import check first (never a design's own macro).
  bool AfterLoad(const std::string& path) override;
  void PrepareSave() override;

 private:
  bool madebycopy_ = false;
  CMfgDoc* owninglayout_ = nullptr;
  std::vector<std::string> recentnames_;
  std::vector<int16_t> usedtypes_;
  int linetype_ = 1, countertype_ = 103;
  std::string linename_, countername_;
  std::string pendingrule_;
  int16_t adjusttextposition_ = 0;
};
