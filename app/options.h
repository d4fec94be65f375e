// Option groups over the settings store: each group is a named list of
// typed values with factory values, kept under
// Software\Plenor\Quorbyx\Defaults\<key> of the system root (the
// installation's values) and of the user's root (the user's own). Groups
// are short-lived: a caller makes one, loads it, reads or changes it and
// lets it go.
//
// A value that is missing keeps what it had; one that cannot be read as its
// kind (a damaged setting) keeps its factory value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class optionkind : uint8_t { boolean, integer, real, text, textlist };

struct optionvalue {
  std::string name;
  optionkind kind = optionkind::integer;
  double number = 0;                 // boolean, integer, real
  std::string text;                  // text
  std::vector<std::string> list;     // textlist
};

// The sources of a load.
enum : int {
  kOptionSystem = 1,     // the installation's values
  kOptionUser = 2,       // the user's values
  kOptionSystemThenUser = 7,
  kOptionApplication = 8,  // the application's own values (placements), the user's root
};

class CDefaultContainer {
 public:
  CDefaultContainer(std::string key, std::vector<optionvalue> factory);
  virtual ~CDefaultContainer() = default;

  const std::string& Key() const { return key_; }
  std::string RegistryKey() const;
  // 0 on success; nonzero when a source could not be read (the reason in
  // LastOptionsErrorText). inherit: also the values below (groups here
  // have none).
  virtual int Load(int source, bool inherit = true);
  // Writes every value to the user's root; false on failure (reason in
  // LastOptionsErrorText).
  bool MarkModifiedAndSave();
  bool Modified() const { return modified_; }

  bool Has(const std::string& name) const { return find(name) != nullptr; }
  bool GetBool(const std::string& name) const { return GetNumber(name) != 0; }
  int GetInt(const std::string& name) const { return static_cast<int>(GetNumber(name)); }
  float GetFloat(const std::string& name) const { return static_cast<float>(GetNumber(name)); }
  double GetNumber(const std::string& name) const;
  std::string GetText(const std::string& name) const;
  std::vector<std::string> GetList(const std::string& name) const;
  void SetNumber(const std::string& name, double value);
  void SetText(const std::string& name, const std::string& text);
  void SetList(const std::string& name, std::vector<std::string> list);
  const std::vector<optionvalue>& Values() const { return values_; }

 private:
  const optionvalue* find(const std::string& name) const;
  optionvalue* find(const std::string& name);
  bool readroot(bool system);

  std::string key_;
  std::vector<optionvalue> values_;
  std::vector<optionvalue> factory_;
  bool modified_ = false;
};

// The text of the last failed registry or file operation of an option
// group: the key, then the reason.
const std::string& LastOptionsErrorText();
void SetLastOptionsErrorText(const std::string& text);

// A whole decimal number: blanks around it ignored, an optional leading
// minus sign, digits only; -1 for anything else.
int ParsePlacementNumber(const std::string& text);
// The same; false (out unchanged) for a text that is not one.
bool ParseWholeNumber(const std::string& text, int& out);

// ---- the groups start-up reads

class CStartupSnapOptions : public CDefaultContainer {
 public:
  CStartupSnapOptions();
};
class CStartupCloseUpDefaults : public CDefaultContainer {
 public:
  CStartupCloseUpDefaults();
};
class CStartupDefaultPlottingStyle : public CDefaultContainer {
 public:
  CStartupDefaultPlottingStyle();
};
class CMRUFileList : public CDefaultContainer {
 public:
  CMRUFileList();
};
class CRuleLabelsDef : public CDefaultContainer {
 public:
  CRuleLabelsDef();
};
class CScreenColorDefaults : public CDefaultContainer {
 public:
  CScreenColorDefaults();
  // The colour of ScreenColor: 0 the default (all bits set), 1 black,
  // 2 dark grey, 3 grey, 4 white; above 4 counts as 3, below 0 as 0.
  uint32_t GetScreenColor() const;
};
class CDocBarOpt : public CDefaultContainer {
 public:
  CDocBarOpt();
};
class COpenDlgPosInfo : public CDefaultContainer {
 public:
  COpenDlgPosInfo();
};
class CDefDlgPosInfo : public CDefaultContainer {
 public:
  CDefDlgPosInfo();
};
class CDistributeLayersDef : public CDefaultContainer {
 public:
  CDistributeLayersDef();
};
class CTextDefaults : public CDefaultContainer {
 public:
  CTextDefaults();
};
class CStartupDatabaseOptions : public CDefaultContainer {
 public:
  CStartupDatabaseOptions();
};
class CDropoutCheckOpt : public CDefaultContainer {
 public:
  CDropoutCheckOpt();
};

// ---- the groups a document reads

// Tool start values: congruent repeat, the 3D tools, hatch and mate tools.
class CStartupDefaults : public CDefaultContainer {
 public:
  CStartupDefaults();
};
// Where a document keeps its temporary saves and embedded files.
class CLocalTempDir : public CDefaultContainer {
 public:
  CLocalTempDir();
};
// Options of 3D dimensions; the sixth says whether 3D dimensioning starts on.
class CDimensionDefaults3D : public CDefaultContainer {
 public:
  CDimensionDefaults3D();
};
