// Option values and option groups.
//
// Options form trees of groups (containers) whose children are typed values
// or further groups, in the order their constructors append them: readers
// take members by position, so that order is part of every group's
// interface. A group is stored in the settings store under its key path
// (its parent's key path, a backslash and its key name) below
// Software\Plenor\Quorbyx of the system root (the installation's values) or
// of the user's root (the user's own). A group built on its own, without a
// parent, finds its stem through the key paths recorded at start-up for its
// label id (CDefaultContainer::RegisterKeyPaths).
//
// Values that name a core variable feed it when defaults are written into a
// document (WriteToDocument) and can be read back from it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/registry.h"

struct zdoc_tag;
class CDefaultContainer;
class CDefaultData;
class CTableData;

// The property sheet a group brings its pages to (the desktop's options
// sheet, which knows the page classes this library cannot).
class MDefaultsSheet {
 public:
  virtual ~MDefaultsSheet() = default;
  // A plain group's page, one editor per value; 1 when it was added.
  virtual int AddGenericPage(CDefaultData* group, bool editable) = 0;
  // A special rule row's pages: its manufacturing page and, for a base
  // kind with parameters, the page of them; how many were added.
  virtual int AddSpecialRulePages(CTableData* row, bool editable) = 0;
  // The text of the index-th tab.
  virtual void SetPageCaption(size_t index, const std::string& text) = 0;
};

// Where a load reads from, or a save writes to.
enum : int {
  kDefaultsSystem = 1,          // the installation's values
  kDefaultsUser = 2,            // the user's values
  kDefaultsParameterFile = 6,   // a parameter set's own file
  kDefaultsSystemThenUser = 7,  // both, the user's values winning
  kDefaultsApplication = 8,     // the application's own state, in the user's root
};

// What a load, save or document write answers besides 0.
enum : int {
  kDefaultsReadFailed = 11,
  kDefaultsWriteFailed = 13,
};

// The kinds of option values, as the checking tool names them.
enum class defaultkind : uint8_t { integer, floating, length, area, boolean, text, file, regkey, transtext, strings, radio };
const char* DefaultKindName(defaultkind kind);

// The generic label of a value ("默认").
constexpr uint32_t kGenericLabel = 22614;

class CDefault {
 public:
  CDefault() = default;
  CDefault(const CDefault&) = delete;
  CDefault& operator=(const CDefault&) = delete;
  virtual ~CDefault() = default;

  // The class's own name (the checking tool and diagnostics print it).
  virtual const char* ClassName() const = 0;
  virtual bool IsGroup() const { return false; }

  virtual std::string GetKeyName() const { return keyname_; }
  virtual uint32_t GetLabelId() const { return labelid_; }
  // The label text, first loaded from the string table when still empty.
  const std::string& GetLabel();
  void SetLabelText(std::string text) { label_ = std::move(text); }
  // The name an options tree shows for the item: its label text.
  virtual std::string GetDisplayName() { return GetLabel(); }
  // Computed on first use and kept.
  virtual const std::string& GetKeyPath();
  // The resolved core-variable path: "." prefixes are relative to the
  // parent's resolved path, "^" is the parent's path; empty when the item
  // feeds no variable (a relative path that meets no absolute one feeds
  // none either).
  std::string GetCoreVariableName() const;
  const std::string& CorePath() const { return corepath_; }
  void SetCorePath(std::string path) { corepath_ = std::move(path); }
  void SetKeyName(std::string name) {
    keyname_ = std::move(name);
    keypathknown_ = false;
  }

  // 0, or 13 when a variable could not be set (a group answers the last
  // failure of its children).
  virtual int WriteToDocument(zdoc_tag* doc, int force) = 0;
  // 0, or 13 when a variable is missing.
  virtual int ReadFromDocument(zdoc_tag* doc) = 0;

  CDefaultContainer* GetParent() const { return parent_; }
  void SetParent(CDefaultContainer* parent) { parent_ = parent; }
  int32_t GetSetFlag() const { return setflag_; }
  void SetSetFlag(int32_t on) { setflag_ = on; }
  int32_t GetLoadSource() const { return loadsource_; }
  void SetLoadSource(int32_t source) { loadsource_ = source; }

 protected:
  // The resolved path and whether it is anchored to an absolute one.
  bool resolvepath(std::string& out) const;

  int32_t setflag_ = 0;
  uint32_t labelid_ = 0;
  std::string label_;
  CDefaultContainer* parent_ = nullptr;
  std::string keyname_;
  std::string corepath_;
  int32_t loadsource_ = 0;
  std::string keypath_;
  bool keypathknown_ = false;
};

// ---------------------------------------------------------------- values

// The page a value places its editor on. The page makes and reads the
// controls; each value decides which controls it needs and how its value
// is shown in them and read back. Handles stay valid while the page lives.
class CDefaultEditorSite {
 public:
  // A passwordedit is a text edit that never shows its text in the clear.
  enum class control : uint8_t { label, textedit, valueedit, checkbox, radiobutton, browsebutton, spin, passwordedit };
  virtual ~CDefaultEditorSite() = default;
  // The control gets the page's identifier for the counter value `index`;
  // null when it could not be made.
  virtual void* MakeControl(control kind, int index, const std::string& text, int x, int y, int w, int h) = 0;
  virtual bool HasWindow(void* handle) const = 0;
  virtual std::string GetControlText(void* handle) const = 0;
  virtual void SetControlText(void* handle, const std::string& text) = 0;
  virtual bool GetCheck(void* handle) const = 0;
  virtual void SetCheck(void* handle, bool on) = 0;
  // The text as a real expression; false when it does not evaluate.
  virtual bool Evaluate(const std::string& text, float* value) = 0;
  // Lets the user pick a file of the extension (empty: any); false when
  // cancelled. name is the initial name and the one picked.
  virtual bool BrowseFile(const std::string& extension, std::string& name) = 0;
};

// Where the next value's controls go on a page; each value moves it on.
struct DefaultEditorPos {
  int x = 0;
  int y = 0;
};

class CCADDefault : public CDefault {
 public:
  CCADDefault(CDefaultContainer* container, std::string name, std::string corepath, uint32_t labelid);

  const std::string& GetName() const { return name_; }
  virtual defaultkind Kind() const = 0;
  int WriteToDocument(zdoc_tag* doc, int force) override;
  int ReadFromDocument(zdoc_tag* doc) override;
  // The factor a length is divided by on its way into a document.
  virtual float UnitFactor(const zdoc_tag* doc) const;

  // The current and factory values by kind: numbers as 32-bit words (an
  // integer or the bits of a float), texts, lists.
  uint32_t CurrentWord() const { return curnum_; }
  uint32_t FactoryWord() const { return factorynum_; }
  void SetCurrentWord(uint32_t word) { curnum_ = word; }
  const std::string& GetText() const { return curtext_; }
  const std::string& GetFactoryText() const { return factorytext_; }
  void SetText(std::string text) { curtext_ = std::move(text); }
  std::vector<std::string>& List() { return curlist_; }
  const std::vector<std::string>& List() const { return curlist_; }
  void SetList(std::vector<std::string> list) { curlist_ = std::move(list); }

  bool IsNumber() const;
  bool IsFloat() const;
  bool IsText() const;
  // Integers and floats as numbers, whatever the kind.
  int32_t GetInt() const;
  float GetFloat() const;
  float GetFactoryFloat() const;
  void SetInt(int32_t value);
  void SetFloat(float value);
  // Back to the factory value.
  void Reset();
  // A text that is a password: stored and exported only in protected form.
  bool IsProtected() const { return protected_; }
  void SetProtected(bool on) { protected_ = on; }

  // Places the label and editor on the page at pos, their identifiers the
  // counter's next values; moves pos below them and advances the counter.
  virtual void CreateEditor(DefaultEditorPos& pos, CDefaultEditorSite* site, int& count);
  // store false: shows the value (a length divided by unit); store true:
  // reads the editor back (a length times unit) and tells whether the value
  // changed. Nothing while the editor has no window.
  virtual bool TransferValue(bool store, float unit);
  // The page goes: the value forgets its controls.
  virtual void ReleaseEditor();
  // One of the value's buttons other than its editor was pressed.
  virtual void OnEditorButton(void* /*handle*/) {}
  // An arrow of the value's spin control: +1 up, -1 down. True when the
  // editor's text changed.
  virtual bool OnEditorSpin(void* /*handle*/, int /*delta*/) { return false; }

 protected:
  bool editorwindow() const { return site_ != nullptr && editor_ != nullptr && site_->HasWindow(editor_); }
  CDefaultEditorSite* site_ = nullptr;
  bool protected_ = false;
  std::string name_;
  std::string curtext_;
  std::string factorytext_;
  uint32_t curnum_ = 0;
  uint32_t factorynum_ = 0;
  std::vector<std::string> curlist_;
  void* editor_ = nullptr;
};

class CNumDefault : public CCADDefault {
 public:
  using CCADDefault::CCADDefault;
  void CreateEditor(DefaultEditorPos& pos, CDefaultEditorSite* site, int& count) override;
  bool TransferValue(bool store, float unit) override;
};

class CBooleanDefault : public CNumDefault {
 public:
  CBooleanDefault(CDefaultContainer* container, std::string name, std::string corepath, uint32_t labelid, int32_t value);
  const char* ClassName() const override { return "CBooleanDefault"; }
  defaultkind Kind() const override { return defaultkind::boolean; }
  void CreateEditor(DefaultEditorPos& pos, CDefaultEditorSite* site, int& count) override;
  bool TransferValue(bool store, float unit) override;
};

class CIntegerDefault : public CNumDefault {
 public:
  CIntegerDefault(CDefaultContainer* container, std::string name, std::string corepath, uint32_t labelid, int32_t value);
  const char* ClassName() const override { return "CIntegerDefault"; }
  defaultkind Kind() const override { return defaultkind::integer; }
  // The value edit with a spin control beside it.
  void CreateEditor(DefaultEditorPos& pos, CDefaultEditorSite* site, int& count) override;
  bool OnEditorSpin(void* handle, int delta) override;
  void ReleaseEditor() override;

 protected:
  void* spin_ = nullptr;
};

class CFloatDefault : public CNumDefault {
 public:
  CFloatDefault(CDefaultContainer* container, std::string name, std::string corepath, uint32_t labelid, float value);
  const char* ClassName() const override { return "CFloatDefault"; }
  defaultkind Kind() const override { return defaultkind::floating; }
};

// A length in millimetres, written into a document in its units.
class CLengthDefault : public CFloatDefault {
 public:
  CLengthDefault(CDefaultContainer* container, std::string name, std::string corepath, uint32_t labelid, float mm);
  const char* ClassName() const override { return "CLengthDefault"; }
  defaultkind Kind() const override { return defaultkind::length; }
  float UnitFactor(const zdoc_tag* doc) const override;
  int32_t DisplayAsLength() const { return displayaslength_; }
  void SetDisplayAsLength(int32_t on) { displayaslength_ = on; }

 protected:
  int32_t displayaslength_ = 1;
};

// An area in square millimetres, always written in square inches.
class CInchAreaDefault : public CLengthDefault {
 public:
  using CLengthDefault::CLengthDefault;
  const char* ClassName() const override { return "CInchAreaDefault"; }
  defaultkind Kind() const override { return defaultkind::area; }
  float UnitFactor(const zdoc_tag* doc) const override;
};

class CTextDefault : public CCADDefault {
 public:
  CTextDefault(CDefaultContainer* container, std::string name, std::string corepath, uint32_t labelid,
               std::string text);
  const char* ClassName() const override { return "CTextDefault"; }
  defaultkind Kind() const override { return defaultkind::text; }
};

class CFileDefault : public CTextDefault {
 public:
  using CTextDefault::CTextDefault;
  const char* ClassName() const override { return "CFileDefault"; }
  defaultkind Kind() const override { return defaultkind::file; }
  // The browse filter: the text after the last "." of the factory name.
  std::string Extension() const;
  // The name's edit and the browse button beside it.
  void CreateEditor(DefaultEditorPos& pos, CDefaultEditorSite* site, int& count) override;
  void OnEditorButton(void* handle) override;
};

class CRegKeyDefault : public CTextDefault {
 public:
  using CTextDefault::CTextDefault;
  const char* ClassName() const override { return "CRegKeyDefault"; }
  defaultkind Kind() const override { return defaultkind::regkey; }
};

class CTransTextDefault : public CTextDefault {
 public:
  using CTextDefault::CTextDefault;
  const char* ClassName() const override { return "CTransTextDefault"; }
  defaultkind Kind() const override { return defaultkind::transtext; }
};

// A list of texts; it feeds no core variable.
class CStringArrayDefault : public CCADDefault {
 public:
  CStringArrayDefault(CDefaultContainer* container, std::string name, std::string corepath, uint32_t labelid);
  const char* ClassName() const override { return "CStringArrayDefault"; }
  defaultkind Kind() const override { return defaultkind::strings; }
  int WriteToDocument(zdoc_tag*, int) override { return 0; }
  int ReadFromDocument(zdoc_tag*) override { return 0; }
  // An entry of the factory list (constructors only).
  void AddString(std::string text);
  const std::vector<std::string>& FactoryList() const { return factorylist_; }
  // A list has no editor of its own on a group's page.
  void CreateEditor(DefaultEditorPos&, CDefaultEditorSite*, int&) override {}

 private:
  std::vector<std::string> factorylist_;
};

// A choice among labelled entries: the value is the 1-based position of
// the chosen one.
class CRadioButtonDefault : public CIntegerDefault {
 public:
  CRadioButtonDefault(CDefaultContainer* container, std::string name, int32_t choice, std::string corepath,
                      uint32_t labelid);
  const char* ClassName() const override { return "CRadioButtonDefault"; }
  defaultkind Kind() const override { return defaultkind::radio; }
  void AddChoice(uint32_t stringid) { choices_.push_back(stringid); }
  const std::vector<uint32_t>& Choices() const { return choices_; }
  void CreateEditor(DefaultEditorPos& pos, CDefaultEditorSite* site, int& count) override;
  bool TransferValue(bool store, float unit) override;
  void ReleaseEditor() override;

 private:
  std::vector<uint32_t> choices_;
  std::vector<void*> buttons_;
};

// ---------------------------------------------------------------- groups

// The owned children of a group, in the order they were appended.
class CDefaultList {
 public:
  CDefaultList() = default;
  CDefaultList(const CDefaultList&) = delete;
  CDefaultList& operator=(const CDefaultList&) = delete;
  ~CDefaultList() { clear(); }
  void push_back(CDefault* item) { items_.push_back(item); }
  void insert(size_t at, CDefault* item) { items_.insert(items_.begin() + static_cast<long>(at), item); }
  // Deletes the item at k.
  void erase(size_t k) {
    delete items_[k];
    items_.erase(items_.begin() + static_cast<long>(k));
  }
  // Takes the item at k out of the list; the caller owns it then.
  CDefault* take(size_t k) {
    CDefault* item = items_[k];
    items_.erase(items_.begin() + static_cast<long>(k));
    return item;
  }
  size_t size() const { return items_.size(); }
  CDefault* operator[](size_t k) const { return items_[k]; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  void clear();

 private:
  std::vector<CDefault*> items_;
};

class CDefaultContainer : public CDefault {
 public:
  CDefaultContainer(CDefaultContainer* parent, std::string keyname, std::string corepath);

  bool IsGroup() const override { return true; }
  // The stored key name, else the class's fixed one.
  std::string GetKeyName() const override;
  virtual std::string FixedKeyName() const { return std::string(); }
  uint32_t GetLabelId() const override { return 0; }

  // Appends an item the group owns from now on; answers it.
  template <class T>
  T* Add(T* item) {
    children_.push_back(item);
    return item;
  }
  CDefaultList& Children() { return children_; }
  size_t Count() const { return children_.size(); }
  CDefault* Child(size_t k) const { return k < children_.size() ? children_[k] : nullptr; }
  // The child at k as a kind; null when there is none or it is of another kind.
  template <class T>
  T* At(size_t k) const {
    return dynamic_cast<T*>(Child(k));
  }
  // The value of that name (names compare without regard to case), or null.
  CCADDefault* Find(const std::string& name) const;
  // Values by name, for readers that name what they take: 0, empty or
  // nothing when the group has no such value.
  bool Has(const std::string& name) const { return Find(name) != nullptr; }
  int GetInt(const std::string& name) const;
  float GetFloat(const std::string& name) const;
  bool GetBool(const std::string& name) const { return GetInt(name) != 0; }
  double GetNumber(const std::string& name) const;
  std::string GetText(const std::string& name) const;
  std::vector<std::string> GetList(const std::string& name) const;
  void SetNumber(const std::string& name, double value);
  void SetText(const std::string& name, std::string text);
  void SetList(const std::string& name, std::vector<std::string> list);
  // The group's key in the settings store.
  std::string RegistryKey() { return storekey(); }
  // Marks the group changed and stores it in the user's values; false
  // (the reason in the error text) when that fails.
  bool MarkModifiedAndSave();

  // Reads the stored values of the group and of everything below it: 0
  // when they were read, else a non-zero code with the reason in the
  // options error text, the values keeping what they held.
  virtual int Load(int source, int flag = 1);
  // Stores the current values of the group and everything below it.
  virtual int Save(int source);
  int WriteToDocument(zdoc_tag* doc, int force) override;
  int ReadFromDocument(zdoc_tag* doc) override;
  virtual void ReadAppSettings();
  virtual void WriteAppSettings();
  virtual bool IsInTable() const { return false; }
  // The image of the group's item in an options tree: of the class's pair
  // the first when state is non-zero, else the second; a group inside a
  // table row takes the row's image for it. -1 leaves the tree's own.
  virtual int TreeImage(int state) const;
  // The image a row gives a group inside it (see TreeImage); -1 for none.
  virtual int RowTreeImage(const CDefaultContainer* group, int state) const;
  // The identifier a group stores (outputs and counter tables and rows);
  // 0 for every other group.
  virtual int32_t GetId() const { return 0; }
  // This group or the first below it, in child order, whose identifier is
  // id; null when none is.
  CDefaultContainer* FindById(int32_t id);
  // A new empty group of the same class whose parent is this group, with
  // that key name and an empty label text; null for a class that makes none.
  virtual CDefaultContainer* CreateSibling(const std::string& keyname);
  // Edits the group in the options property sheet (parentwindow is the
  // desktop window it belongs to): the sheet's answer, 2 when there is no
  // sheet or it has no page for the group.
  virtual int Edit(void* parentwindow);
  // Reads the group's values when they are not read yet: a group inside a
  // table with its table, else from the installation's and the user's
  // values.
  virtual void EnsureLoaded();
  // Adds the group's pages to the sheet: a container brings those of its
  // child groups, in order. How many pages were added.
  virtual int AddPropertyPages(MDefaultsSheet* sheet, bool editable);
  // Whether the group brings at least one page to a sheet.
  virtual bool BringsPage();
  // The tabs of the group's pages: for a container the label of each
  // child that brings a page, in child order.
  virtual void SetPageCaptions(MDefaultsSheet* sheet);

  // Reads an options file into the group and those below it: a settings
  // export (first line "REGEDIT..."), or a short-form file whose sections
  // name groups by their full key path ("DEFAULTS") or by the key names
  // from this group down ("PARAMETERS"). Values of unknown sections and
  // names are skipped, damaged lines leave their values as they were;
  // 0 when everything was read, else non-zero with the reason in the
  // options error text (what could be read is kept).
  virtual int ImportFile(const std::string& path);
  // ImportFile's answer for a file read whose damaged lines were skipped.
  static constexpr int kDefaultsImportDamaged = 3;
  // Writes the group and those below it as a short-form file; 0, else
  // non-zero with the reason in the options error text.
  virtual int ExportFile(const std::string& path, bool parameters);
  // Writes, from this group down, every group marked changed as a settings
  // export under the root "HKEY_PLENOR_CAD" (an unmarked group is left out
  // with everything below it). The file is replaced only once the new one
  // is complete. 0, else 13 with the reason in the options error text and
  // the notice shown.
  virtual int ExportRegFile(const std::string& path, int source);
  // The options file of a source (1 the installation's, 2 the user's):
  // 0 with the path in out, else 13 with the reason in the error text.
  // The user's folder is made when it is missing.
  static int GetDefaultsFilePath(std::string& out, int source);
  // Presets the options file of a source (an empty path forgets it).
  static void SetDefaultsFilePath(int source, std::string path);
  // The folders of the installation's and the user's options files (the
  // files' paths without their names; the user's folder is made when
  // missing): empty when the file's place is not known.
  static std::string GetSystemDefaultsFolder();
  static std::string GetUserDefaultsFolder();
  // Reads the value lines (name, text) of one short-form section into this
  // group; false when a line did not fit a value.
  virtual bool ParseSection(const std::vector<std::pair<std::string, std::string>>& lines);
  // A group below a parameter set (it is stored with the set's row).
  virtual bool IsParameterData() const { return false; }
  // Called once the group's own values have been read, from any source:
  // a group whose children depend on those values (a count of entries)
  // makes the missing ones here. True when it added children.
  virtual bool AfterValuesRead() { return false; }
  // Every value of the group and of those below it back to its factory
  // value; the group is marked changed.
  virtual void RestoreFactoryValues();

  void SetModified(bool on = true);
  bool IsModified() const { return modified_ != 0; }
  // The whole subtree marked changed (ancestors untouched).
  void SetModifiedTree();
  // Each ancestor's changed mark taken from its children, up to the root.
  void UpdateAncestorsModified();
  // Waiting to be written to the user's options file: set on the groups of
  // the subtree that are marked changed.
  void PromoteModified();
  // Set on the group and, when on, on every ancestor; an export of the
  // file clears it.
  void SetSavePending(bool on);
  bool IsSavePending() const { return savepending_ != 0; }
  bool IsLoaded() const { return loaded_ != 0; }
  void SetLoaded(bool on) { loaded_ = on ? 1 : 0; }
  bool HasDerivedName() const { return derivedname_ != 0; }

  // Records, for every group below root that has a parent, its parent's
  // key path under the group's label id (a later entry replaces an
  // earlier one).
  static void RegisterKeyPaths(CDefaultContainer* root);
  // The path recorded for a label id, or null.
  static const std::string* RegisteredKeyPath(uint32_t labelid);
  // Forgets them: the next lone group records them again from the tree.
  static void ClearRegisteredKeyPaths();
  // Builds the whole tree, records its key paths and destroys it.
  static void RegisterStartupKeyPaths();

 protected:
  // The stored values of this group alone from one root; false when a
  // value was damaged (the reason in the error text).
  virtual bool loadvalues(bool system);
  virtual bool savevalues(bool system);
  // The key of the group in the settings store.
  std::string storekey();

  CDefaultList children_;
  int32_t derivedname_ = 0;
  int32_t modified_ = 0;
  int32_t loaded_ = 0;
  int32_t savepending_ = 0;
};

class CDefaultData : public CDefaultContainer {
 public:
  using CDefaultContainer::CDefaultContainer;
  const char* ClassName() const override { return "CDefaultData"; }
  // Called before a short-form section is read into the group.
  virtual void BeforeParse() {}
  bool ParseSection(const std::vector<std::pair<std::string, std::string>>& lines) override;
  // One generic page for the group's values (groups that show lengths as
  // plain numbers set them up first).
  int AddPropertyPages(MDefaultsSheet* sheet, bool editable) override;
  bool BringsPage() override { return true; }
  // Its one tab shows its own label.
  void SetPageCaptions(MDefaultsSheet* sheet) override;
};

class CDefaultSet : public CDefaultContainer {
 public:
  using CDefaultContainer::CDefaultContainer;
  const char* ClassName() const override { return "CDefaultSet"; }
};

class CTableData;

class CTableDefaults : public CDefaultContainer {
 public:
  using CDefaultContainer::CDefaultContainer;
  const char* ClassName() const override { return "CTableDefaults"; }
  // A new row of the table's row class, not appended; null when the table
  // makes no rows of its own.
  virtual CTableData* CreateRow(const std::string& name);
  // A new row, appended.
  virtual CTableData* AddRow(const std::string& name);
  // A table of this table's own class under it with that key name, not
  // appended; null for tables that hold no tables.
  virtual CTableDefaults* CreateSubTable(const std::string& keyname) {
    (void)keyname;
    return nullptr;
  }
  // The same, appended.
  CTableDefaults* AddSubTable(const std::string& keyname);
  // The row of that name (compared without regard to case), or null.
  CTableData* FindRow(const std::string& name) const;
  // What the options tree does with rows; each puts the row back through
  // its OnReinsert. A row dragged into the table at position (past the end:
  // appended), taken first from the table that held it; false for no row or
  // a row of another class than the table makes.
  bool ReinsertRow(CTableData* row, size_t position);
  // A new row of that name with the current values of source (a row of the
  // same class), put in at position; null when the table makes no rows.
  CTableData* PasteRow(const CTableData& source, const std::string& name, size_t position);
  // A row of this table back to its factory values.
  void RestoreRowFactoryValues(CTableData* row);

 protected:
  // Rows stored under the table's key that it does not hold yet are added.
  bool loadvalues(bool system) override;
  bool savevalues(bool system) override;
};

// A row of a table: its key name and label text are its name.
class CTableData : public CDefaultData {
 public:
  // A row's parent is its table, or for the entries of a row, the row.
  CTableData(CDefaultContainer* table, std::string name, std::string corepath = std::string());
  const char* ClassName() const override { return "CTableData"; }
  uint32_t GetLabelId() const override { return 0; }
  // Called when the options tree puts the row back after a paste, a drag
  // or a restore of its factory values.
  virtual void OnReinsert() {}
};

// A row standing for a named parameter set: its last value names the
// set's file, and it owns the set's data outside its value list.
class CParameterSetTableData : public CTableData {
 public:
  CParameterSetTableData(CTableDefaults* table, std::string name, std::string corepath = std::string());
  ~CParameterSetTableData() override;
  const char* ClassName() const override { return "CParameterSetTableData"; }

  // The file value (the last of the value list) and its text.
  virtual CFileDefault* GetFileDefault() const;
  std::string GetFileName() const;
  virtual std::string GetFileExtension() const { return ".adf"; }
  CTableDefaults* GetTable() const { return table_; }
  CDefaultContainer* GetParameters() const { return parameters_; }
  // The parameter file: the file value's name, a relative one in the
  // folder of the settings the row was read from; empty when the name is
  // empty or leads out of that folder.
  std::string GetParameterFilePath() const;

  int Load(int source, int flag = 1) override;
  int Save(int source) override;
  int WriteToDocument(zdoc_tag* doc, int force) override;
  int ReadFromDocument(zdoc_tag* doc) override;

 protected:
  // Called once the parameters were read from their file (path): a row
  // class whose files had an older layout carries them over here.
  virtual void ParameterFileRead(const std::string& path) { (void)path; }
  // Takes ownership of the row's parameter data (built by the row class).
  void SetParameters(CDefaultContainer* set) { parameters_ = set; }

  CTableDefaults* table_ = nullptr;
  CDefaultContainer* parameters_ = nullptr;
};

// ---------------------------------------------------------------- helpers

// Builds the root of the defaults tree, hands it to the visitor and
// destroys it (the catalogue gives the body).
void MakeDefaultsRoot(void (*visit)(CDefaultContainer* root));

// The text of the last failed load, import or export of options.
const std::string& DefaultsErrorText();
// The message of the string id with %1 replaced by the argument; a system
// error code's text follows on a new line (or replaces an empty message).
void SetDefaultsErrorText(uint32_t messageid, const std::string& argument, int syserror);
void SetDefaultsErrorTextRaw(std::string text);
// Where the options library shows a notice the user must see (a file it
// could not write): caption and text ids resolved, text complete. The
// desktop sets it; without it notices only reach the error text.
using DefaultsNoticeSink = void (*)(const std::string& caption, const std::string& text);
void SetDefaultsNoticeSink(DefaultsNoticeSink sink);
// The options property sheet that edits a group (CDefaultContainer::Edit):
// the desktop sets it; it answers the sheet's result, 2 when it has no page.
using DefaultsSheetEditor = int (*)(CDefaultContainer* group, void* parentwindow);
void SetDefaultsSheetEditor(DefaultsSheetEditor editor);
// A whole decimal number as stored values and placement texts write it:
// blanks around it ignored, an optional leading minus sign, digits only;
// false (out unchanged) for a text that is not one or does not fit.
bool ParseWholeNumber(const std::string& text, int32_t& out);

// A value read from its stored form; false when it does not fit the kind
// (the value is then unchanged).
bool ReadStoredDefault(CCADDefault& value, const qb::RegValue& stored);
// The form a value is stored in (a protected text as its sealed form).
qb::RegValue StoredDefaultForm(const CCADDefault& value);

// Passwords at rest: "enc1:" and the base64 of a nonce and a secret box
// under the user's key (a file of mode 0600 beside the user's settings,
// made on first use). Empty stays empty; empty too when the key cannot be
// had.
std::string ProtectSecret(const std::string& text);
// The text of a stored password: a protected one opened (a damaged one or
// one under another key reads as empty), a plain one as it is.
std::string RevealSecret(const std::string& stored);

// The caption id with bit 31 set when the field is selected.
uint32_t MakeFieldValue(int selected, uint32_t captionid);

// Unit format codes: a format choice (0 decimal, 1 and 2 fractions, 3 feet
// and inches) with or without trailing zeros.
int MakeFormatCode(int choice, int trailingzeros);
int GetFormatChoice(int code);
int HasTrailingZeros(int code);
bool IsInchFactor(float factor);

// A document's core variable set by a group's own write, the records it
// lies in defined first: 0, or 13 with the reason in the error text.
int SetDocumentText(zdoc_tag* doc, const std::string& name, const std::string& text);
int SetDocumentReal(zdoc_tag* doc, const std::string& name, float value);

// The settings store key of a key path.
std::string DefaultsStoreKey(const std::string& keypath);
