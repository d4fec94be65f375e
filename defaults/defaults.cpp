/*
 * Holds the tree of defaults: groups contain further groups or single values, and a value keeps a
 * current setting beside its factory one. Groups find their place in the store through key paths,
 * and values name core variables through pieces resolved up the parent chain. Changes are marked
 * upward so that a save can tell which branches to visit. Tables make their rows through CreateRow
 * and can move, paste or reset them. For editing, a value creates its controls on a site,
 * TransferValue moves data either way, and ReleaseEditor drops the handles. The recorded key
 * paths, the last error text and the sheet editor are shared by the whole program.
 */
#include "defaults/defaults.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <algorithm>

#include "platform/base/resources.h"

namespace {

// Label id -> the key path of the parent of the last group met with it.
std::map<uint32_t, std::string>& registered() {
  // Local to the function so that it exists at first use, even when that happens during another
  // file's static initialisation.
  static std::map<uint32_t, std::string> paths;
  return paths;
}

// Whether the key paths were recorded (start-up records them; a lone group
// met before that records them itself, so that it finds the same place).
bool gregistered = false;
// True while RegisterStartupKeyPaths runs. GetKeyPath tests it so that parentless groups met on
// the way do not start the recording again.
bool gregistering = false;

// Copies the bits instead of converting the number, as one 32-bit word stores both integers and
// floats: 1.0f becomes 0x3F800000, not 1.
uint32_t floatbits(float f) {
  uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  return w;
}

float bitsfloat(uint32_t w) {
  float f;
  std::memcpy(&f, &w, sizeof f);
  return f;
}

// Ignores case. The casts to unsigned char are needed because tolower is undefined for negative
// char values.
bool sameword(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k]))) return false;
  return true;
}

// Records the parent's path, not the group's own, because GetKeyPath appends the group's name to
// what it finds here. A root has no parent and so records nothing for itself.
void registerbelow(CDefaultContainer* group) {
  if (group->GetParent() != nullptr && group->GetLabelId() != 0)
    registered()[group->GetLabelId()] = group->GetParent()->GetKeyPath();
  for (CDefault* child : group->Children())
    if (child->IsGroup()) registerbelow(static_cast<CDefaultContainer*>(child));
}

}  // namespace

const char* DefaultKindName(defaultkind kind) {
  switch (kind) {
    case defaultkind::integer: return "integer";
    case defaultkind::floating: return "float";
    case defaultkind::length: return "length";
    case defaultkind::area: return "area";
    case defaultkind::boolean: return "boolean";
    case defaultkind::text: return "text";
    case defaultkind::file: return "file";
    case defaultkind::regkey: return "regkey";
    case defaultkind::transtext: return "transtext";
    case defaultkind::strings: return "strings";
    case defaultkind::radio: return "radio";
  }
  return "?";
}

// ---------------------------------------------------------------- CDefault

const std::string& CDefault::GetLabel() {
  // Looked up on first use; a label whose resource text is empty is looked up again on the next
  // call.
  if (label_.empty()) label_ = std::string(qb::res::string(GetLabelId()));
  return label_;
}

// Worked out once and kept while keypathknown_ is set. With a parent the stem is the parent's
// path; without one it is the path recorded for the same label, so a lone group finds the place it
// has in the full tree.
const std::string& CDefault::GetKeyPath() {
  if (!keypathknown_) {
    std::string stem;
    if (parent_ != nullptr) {
      stem = parent_->GetKeyPath();
    } else {
      if (!gregistered && !gregistering) CDefaultContainer::RegisterStartupKeyPaths();
      // Label 0 names no group (rows and unlabelled groups share it), so it
      // places none.
      if (GetLabelId() != 0)
        if (const std::string* r = CDefaultContainer::RegisteredKeyPath(GetLabelId())) stem = *r;
    }
    const std::string name = GetKeyName();
    // Joins with a backslash only when both parts have text, so neither a root nor an unnamed
    // group leaves a stray separator.
    keypath_ = stem.empty() ? name : name.empty() ? stem : stem + "\\" + name;
    keypathknown_ = true;
  }
  return keypath_;
}

// Resolves a path in one of three forms. A leading dot appends the rest to the parent's path, "^"
// takes the parent's path unchanged, and anything else stands as written. For example "fstr."
// above ".mktab" gives "fstr.mktab". The walk climbs until it meets a group with a path of the
// third form.
bool CDefault::resolvepath(std::string& out) const {
  if (!corepath_.empty() && corepath_[0] == '.') {
    std::string up;
    // An empty parent path counts as failure here, so a bare fragment is never taken for a full
    // variable name.
    if (parent_ == nullptr || !parent_->resolvepath(up) || up.empty()) {
      out.clear();
      return false;
    }
    out = up + corepath_.substr(1);
    return true;
  }
  if (corepath_ == "^") {
    if (parent_ == nullptr) {
      out.clear();
      return false;
    }
    return parent_->resolvepath(out);
  }
  out = corepath_;
  return true;
}

// An unresolved path and a path that is simply empty both come back as an empty name.
std::string CDefault::GetCoreVariableName() const {
  std::string name;
  return resolvepath(name) ? name : std::string();
}

// ---------------------------------------------------------------- values

CCADDefault::CCADDefault(CDefaultContainer* container, std::string name, std::string corepath, uint32_t labelid)
    : name_(std::move(name)) {
  // This is only the link upward; the constructor does not put the value into the container's
  // list.
  parent_ = container;
  labelid_ = labelid;
  label_ = std::string(qb::res::string(labelid));
  corepath_ = std::move(corepath);
  if (container != nullptr) loadsource_ = container->GetLoadSource();
}

float CCADDefault::UnitFactor(const zdoc_tag*) const { return 1.0f; }

bool CCADDefault::IsNumber() const {
  switch (Kind()) {
    case defaultkind::integer:
    case defaultkind::floating:
    case defaultkind::length:
    case defaultkind::area:
    case defaultkind::boolean:
    case defaultkind::radio: return true;
    default: return false;
  }
}

bool CCADDefault::IsFloat() const {
  const defaultkind k = Kind();
  return k == defaultkind::floating || k == defaultkind::length || k == defaultkind::area;
}

bool CCADDefault::IsText() const {
  const defaultkind k = Kind();
  return k == defaultkind::text || k == defaultkind::file || k == defaultkind::regkey || k == defaultkind::transtext;
}

// Floating kinds are cut toward zero, so 2.9 reads as 2. SetFloat on an integer kind rounds
// instead, so 2.9 is stored as 3.
int32_t CCADDefault::GetInt() const {
  if (IsFloat()) return static_cast<int32_t>(bitsfloat(curnum_));
  return static_cast<int32_t>(curnum_);
}

float CCADDefault::GetFloat() const {
  if (IsFloat()) return bitsfloat(curnum_);
  // The word goes through int32_t first to keep the sign: a stored -1 would otherwise read as
  // about 4.29 billion.
  return static_cast<float>(static_cast<int32_t>(curnum_));
}

float CCADDefault::GetFactoryFloat() const {
  if (IsFloat()) return bitsfloat(factorynum_);
  return static_cast<float>(static_cast<int32_t>(factorynum_));
}

void CCADDefault::SetInt(int32_t value) {
  curnum_ = IsFloat() ? floatbits(static_cast<float>(value)) : static_cast<uint32_t>(value);
}

void CCADDefault::SetFloat(float value) {
  curnum_ = IsFloat() ? floatbits(value) : static_cast<uint32_t>(static_cast<int32_t>(std::lround(value)));
}

// The factory list belongs to CStringArrayDefault alone, hence the cast; numbers and texts are
// restored for whatever kind this is.
void CCADDefault::Reset() {
  curnum_ = factorynum_;
  curtext_ = factorytext_;
  if (const CStringArrayDefault* list = dynamic_cast<const CStringArrayDefault*>(this)) curlist_ = list->FactoryList();
}

CBooleanDefault::CBooleanDefault(CDefaultContainer* container, std::string name, std::string corepath,
                                 uint32_t labelid, int32_t value)
    : CNumDefault(container, std::move(name), std::move(corepath), labelid) {
  factorynum_ = curnum_ = static_cast<uint32_t>(value);
}

CIntegerDefault::CIntegerDefault(CDefaultContainer* container, std::string name, std::string corepath,
                                 uint32_t labelid, int32_t value)
    : CNumDefault(container, std::move(name), std::move(corepath), labelid) {
  factorynum_ = curnum_ = static_cast<uint32_t>(value);
}

CFloatDefault::CFloatDefault(CDefaultContainer* container, std::string name, std::string corepath, uint32_t labelid,
                             float value)
    : CNumDefault(container, std::move(name), std::move(corepath), labelid) {
  factorynum_ = curnum_ = floatbits(value);
}

CLengthDefault::CLengthDefault(CDefaultContainer* container, std::string name, std::string corepath,
                               uint32_t labelid, float mm)
    : CFloatDefault(container, std::move(name), std::move(corepath), labelid, mm) {}

// Square millimetres in a square inch: 25.4 times 25.4.
float CInchAreaDefault::UnitFactor(const zdoc_tag*) const { return 645.16f; }

CTextDefault::CTextDefault(CDefaultContainer* container, std::string name, std::string corepath, uint32_t labelid,
                           std::string text)
    : CCADDefault(container, std::move(name), std::move(corepath), labelid) {
  factorytext_ = std::move(text);
  curtext_ = factorytext_;
}

// Taken from the factory text, not the current one, so the file type stays the same whatever the
// user picks. "Parameters.reg" gives "reg", and a name without a dot gives an empty text.
std::string CFileDefault::Extension() const {
  const size_t dot = factorytext_.rfind('.');
  return dot == std::string::npos ? std::string() : factorytext_.substr(dot + 1);
}

CStringArrayDefault::CStringArrayDefault(CDefaultContainer* container, std::string name, std::string corepath,
                                         uint32_t labelid)
    : CCADDefault(container, std::move(name), std::move(corepath), labelid) {}

// The text joins both lists, so it is part of what Reset brings back.
void CStringArrayDefault::AddString(std::string text) {
  curlist_.push_back(text);
  factorylist_.push_back(std::move(text));
}

CRadioButtonDefault::CRadioButtonDefault(CDefaultContainer* container, std::string name, int32_t choice,
                                         std::string corepath, uint32_t labelid)
    : CIntegerDefault(container, std::move(name), std::move(corepath), labelid, choice) {}

// ---------------------------------------------------------------- groups

void CDefaultList::clear() {
  // Children go last first, as they were built on each other.
  for (size_t k = items_.size(); k-- > 0;) delete items_[k];
  // The list owned these objects; the pointers just deleted must not stay in it.
  items_.clear();
}

CDefaultContainer::CDefaultContainer(CDefaultContainer* parent, std::string keyname, std::string corepath) {
  parent_ = parent;
  if (!keyname.empty()) {
    // Copied first, as the next line moves the same text into the label.
    keyname_ = keyname;
    label_ = std::move(keyname);
    derivedname_ = 0;
  } else {
    // Without a name of its own the group answers to FixedKeyName, as GetKeyName shows.
    derivedname_ = 1;
  }
  loadsource_ = parent != nullptr ? parent->GetLoadSource() : 0;
  corepath_ = std::move(corepath);
}

std::string CDefaultContainer::GetKeyName() const { return keyname_.empty() ? FixedKeyName() : keyname_; }

// Looks among the direct children only and does not descend into groups. Case is ignored, and the
// first match wins when names repeat.
CCADDefault* CDefaultContainer::Find(const std::string& name) const {
  for (CDefault* child : children_)
    if (!child->IsGroup()) {
      CCADDefault* v = static_cast<CCADDefault*>(child);
      if (sameword(v->GetName(), name)) return v;
    }
  return nullptr;
}

// A missing name and a value that is no number both give 0, which the caller cannot tell from a
// stored 0.
int CDefaultContainer::GetInt(const std::string& name) const {
  const CCADDefault* v = Find(name);
  return v != nullptr && v->IsNumber() ? v->GetInt() : 0;
}

float CDefaultContainer::GetFloat(const std::string& name) const {
  const CCADDefault* v = Find(name);
  return v != nullptr && v->IsNumber() ? v->GetFloat() : 0.0f;
}

double CDefaultContainer::GetNumber(const std::string& name) const {
  const CCADDefault* v = Find(name);
  if (v == nullptr || !v->IsNumber()) return 0;
  // Integers go to double directly, because a float cannot hold every 32-bit integer: 16777217
  // would come back as 16777216.
  return v->IsFloat() ? static_cast<double>(v->GetFloat()) : static_cast<double>(v->GetInt());
}

std::string CDefaultContainer::GetText(const std::string& name) const {
  const CCADDefault* v = Find(name);
  return v != nullptr ? v->GetText() : std::string();
}

std::vector<std::string> CDefaultContainer::GetList(const std::string& name) const {
  const CCADDefault* v = Find(name);
  return v != nullptr ? v->List() : std::vector<std::string>();
}

// An unknown name or a value that is no number is passed over silently. Integer kinds get the
// rounded figure, so 2.5 is stored as 3.
void CDefaultContainer::SetNumber(const std::string& name, double value) {
  if (CCADDefault* v = Find(name)) {
    if (v->IsFloat()) v->SetFloat(static_cast<float>(value));
    else if (v->IsNumber()) v->SetInt(static_cast<int32_t>(std::lround(value)));
  }
}

void CDefaultContainer::SetText(const std::string& name, std::string text) {
  if (CCADDefault* v = Find(name)) v->SetText(std::move(text));
}

void CDefaultContainer::SetList(const std::string& name, std::vector<std::string> list) {
  if (CCADDefault* v = Find(name)) v->SetList(std::move(list));
}

bool CDefaultContainer::MarkModifiedAndSave() {
  SetModified(true);
  return Save(kDefaultsUser) == 0;
}

// Setting the mark carries it to all ancestors, while clearing it touches this group alone.
// UpdateAncestorsModified brings the ancestors up to date after a clearing.
void CDefaultContainer::SetModified(bool on) {
  modified_ = on ? 1 : 0;
  if (on && parent_ != nullptr) parent_->SetModified(true);
}

void CDefaultContainer::SetModifiedTree() {
  modified_ = 1;
  for (size_t k = 0; k < Count(); ++k)
    if (auto* child = At<CDefaultContainer>(k)) child->SetModifiedTree();
}

// Recomputes the marks from the nearest parent upward; the order matters because each level reads
// the marks settled one level below. An ancestor stays marked only if one of its child groups is.
void CDefaultContainer::UpdateAncestorsModified() {
  for (CDefaultContainer* g = parent_; g != nullptr; g = g->parent_) {
    bool any = false;
    for (size_t k = 0; k < g->Count() && !any; ++k)
      if (auto* child = g->At<CDefaultContainer>(k)) any = child->IsModified();
    g->modified_ = any ? 1 : 0;
  }
}

// Adds pending marks for modified groups throughout the branch and leaves marks already pending in
// place.
void CDefaultContainer::PromoteModified() {
  if (modified_ != 0) savepending_ = 1;
  for (size_t k = 0; k < Count(); ++k)
    if (auto* child = At<CDefaultContainer>(k)) child->PromoteModified();
}

void CDefaultContainer::SetSavePending(bool on) {
  savepending_ = on ? 1 : 0;
  // Ancestors are marked as well, so the pending group can be reached from the root. Turning the
  // mark off does not climb.
  if (on)
    for (CDefaultContainer* g = parent_; g != nullptr; g = g->parent_) g->savepending_ = 1;
}

void CDefaultContainer::RegisterKeyPaths(CDefaultContainer* root) {
  // Must come before the walk: registerbelow asks for key paths, and a root without a parent would
  // otherwise start the start-up recording.
  gregistered = true;
  if (root != nullptr) registerbelow(root);
}

// The pointer leads into the shared map, so it must not be kept across ClearRegisteredKeyPaths.
const std::string* CDefaultContainer::RegisteredKeyPath(uint32_t labelid) {
  auto it = registered().find(labelid);
  return it == registered().end() ? nullptr : &it->second;
}

void CDefaultContainer::ClearRegisteredKeyPaths() {
  registered().clear();
  // Lets the next lone group record the paths again. Groups that have already worked out their
  // path keep it.
  gregistered = false;
}

void CDefaultContainer::RegisterStartupKeyPaths() {
  if (gregistering) return;
  gregistering = true;
  MakeDefaultsRoot([](CDefaultContainer* root) { RegisterKeyPaths(root); });
  // Set here too, so the recording counts as done even if the callback was not run.
  gregistered = true;
  gregistering = false;
}

// A failing child does not stop the rest: every child is written, and the last nonzero result is
// returned. ReadFromDocument works the same way.
int CDefaultContainer::WriteToDocument(zdoc_tag* doc, int force) {
  int result = 0;
  for (CDefault* child : children_) {
    const int r = child->WriteToDocument(doc, force);
    if (r != 0) result = r;
  }
  return result;
}

int CDefaultContainer::ReadFromDocument(zdoc_tag* doc) {
  int result = 0;
  for (CDefault* child : children_) {
    const int r = child->ReadFromDocument(doc);
    if (r != 0) result = r;
  }
  return result;
}

// Passes the call down to child groups; a group that exchanges settings, such as CArrowDefaults,
// overrides it and ends the descent there.
void CDefaultContainer::ReadAppSettings() {
  for (CDefault* child : children_)
    if (child->IsGroup()) static_cast<CDefaultContainer*>(child)->ReadAppSettings();
}

void CDefaultContainer::WriteAppSettings() {
  for (CDefault* child : children_)
    if (child->IsGroup()) static_cast<CDefaultContainer*>(child)->WriteAppSettings();
}

namespace {
DefaultsSheetEditor gsheeteditor = nullptr;
}  // namespace

void CDefaultContainer::EnsureLoaded() {
  if (IsLoaded()) return;
  for (CDefaultContainer* p = GetParent(); p != nullptr; p = p->GetParent())
    if (auto* table = dynamic_cast<CTableDefaults*>(p)) {
      // The nearest enclosing table loads its whole content, so a group inside it is not loaded on
      // its own, even when the table had been loaded before.
      if (!table->IsLoaded()) table->Load(kDefaultsSystemThenUser);
      return;
    }
  Load(kDefaultsSystemThenUser);
  // Marked whatever Load returned, so a failed load is not repeated by each later call.
  SetLoaded(true);
}

int CDefaultContainer::AddPropertyPages(MDefaultsSheet* sheet, bool editable) {
  int added = 0;
  for (CDefault* child : children_)
    if (child->IsGroup()) added += static_cast<CDefaultContainer*>(child)->AddPropertyPages(sheet, editable);
  return added;
}

bool CDefaultContainer::BringsPage() {
  for (CDefault* child : children_)
    if (child->IsGroup() && static_cast<CDefaultContainer*>(child)->BringsPage()) return true;
  return false;
}

// Tabs are counted over the groups that bring a page, not over all children. If the first and
// third groups bring one, they get tabs 0 and 1.
void CDefaultContainer::SetPageCaptions(MDefaultsSheet* sheet) {
  if (sheet == nullptr) return;
  size_t tab = 0;
  for (CDefault* child : children_)
    if (child->IsGroup() && static_cast<CDefaultContainer*>(child)->BringsPage()) sheet->SetPageCaption(tab++, child->GetDisplayName());
}

int CDefaultData::AddPropertyPages(MDefaultsSheet* sheet, bool editable) {
  return sheet != nullptr ? sheet->AddGenericPage(this, editable) : 0;
}

void CDefaultData::SetPageCaptions(MDefaultsSheet* sheet) {
  if (sheet != nullptr) sheet->SetPageCaption(0, GetDisplayName());
}

void SetDefaultsSheetEditor(DefaultsSheetEditor editor) { gsheeteditor = editor; }

CDefaultContainer* CDefaultContainer::CreateSibling(const std::string&) { return nullptr; }

// Gives 2 when no sheet editor has been set, otherwise whatever that editor returns.
int CDefaultContainer::Edit(void* parentwindow) {
  return gsheeteditor != nullptr ? gsheeteditor(this, parentwindow) : 2;
}

// A plain table makes no rows; AddRow, PasteRow and ReinsertRow each treat the null as a refusal.
CTableData* CTableDefaults::CreateRow(const std::string&) { return nullptr; }

CTableData* CTableDefaults::AddRow(const std::string& name) {
  CTableData* row = CreateRow(name);
  if (row != nullptr) Add(row);
  return row;
}

CTableDefaults* CTableDefaults::AddSubTable(const std::string& keyname) {
  CTableDefaults* table = CreateSubTable(keyname);
  if (table != nullptr) Add(table);
  return table;
}

CTableData* CTableDefaults::FindRow(const std::string& name) const {
  for (CDefault* child : children_) {
    CTableData* row = dynamic_cast<CTableData*>(child);
    if (row != nullptr && sameword(row->GetKeyName(), name)) return row;
  }
  return nullptr;
}

namespace {

// Values by position, between groups built alike.
void copycurrent(const CDefaultContainer& from, CDefaultContainer& to) {
  // Stops at the shorter of the two groups, so surplus children of the target keep their values.
  const size_t n = std::min(from.Count(), to.Count());
  for (size_t k = 0; k < n; ++k) {
    CDefault* a = from.Child(k);
    CDefault* b = to.Child(k);
    if (a->IsGroup() && b->IsGroup()) {
      copycurrent(*static_cast<CDefaultContainer*>(a), *static_cast<CDefaultContainer*>(b));
    } else if (!a->IsGroup() && !b->IsGroup()) {
      const CCADDefault& va = *static_cast<CCADDefault*>(a);
      CCADDefault& vb = *static_cast<CCADDefault*>(b);
      // The stored word has a meaning only together with its kind: float bits put into an integer
      // would read as a huge number.
      if (va.Kind() != vb.Kind()) continue;
      vb.SetCurrentWord(va.CurrentWord());
      vb.SetText(va.GetText());
      vb.SetList(va.List());
    }
  }
}

}  // namespace

// On failure the row is left where it was and nothing is marked. On success it has moved out of
// its former parent, which may be another table, and this table is marked modified.
bool CTableDefaults::ReinsertRow(CTableData* row, size_t position) {
  if (row == nullptr) return false;
  // Only the table's own kind of row: a probe row tells the class.
  std::unique_ptr<CTableData> probe(CreateRow(row->GetKeyName()));
  if (probe == nullptr || std::string(probe->ClassName()) != row->ClassName()) return false;
  if (CDefaultContainer* held = row->GetParent()) {
    CDefaultList& siblings = held->Children();
    for (size_t k = 0; k < siblings.size(); ++k)
      if (siblings[k] == row) {
        // Takes the row out without deleting it. Moving A in the list A, B, C to position 2 leaves
        // B, C and lowers the position to 1, which gives B, A, C.
        siblings.take(k);
        // Dragged within the table: the place counts without the row.
        if (held == this && k < position) --position;
        break;
      }
  }
  // Limited after the removal, when the final count is known; a position past the end appends the
  // row.
  position = std::min(position, children_.size());
  children_.insert(position, row);
  row->SetParent(this);
  row->OnReinsert();
  SetModified(true);
  return true;
}

CTableData* CTableDefaults::PasteRow(const CTableData& source, const std::string& name, size_t position) {
  CTableData* row = CreateRow(name);
  if (row == nullptr) return nullptr;
  // A source of another class contributes no values, and the new row keeps those it was built
  // with.
  if (std::string(row->ClassName()) == source.ClassName()) copycurrent(source, *row);
  // CreateRow has set the table as parent although the row is not in its list yet. Clearing that
  // lets ReinsertRow treat it as a row coming from nowhere.
  row->SetParent(nullptr);
  ReinsertRow(row, position);
  return row;
}

void CTableDefaults::RestoreRowFactoryValues(CTableData* row) {
  if (row == nullptr) return;
  row->RestoreFactoryValues();
  row->OnReinsert();
}

CTableData::CTableData(CDefaultContainer* table, std::string name, std::string corepath)
    : CDefaultData(table, std::move(name), std::move(corepath)) {}

CParameterSetTableData::CParameterSetTableData(CTableDefaults* table, std::string name, std::string corepath)
    : CTableData(table, std::move(name), std::move(corepath)), table_(table) {}

// The held set is not among the children, so it has to be deleted separately.
CParameterSetTableData::~CParameterSetTableData() { delete parameters_; }

CFileDefault* CParameterSetTableData::GetFileDefault() const {
  // By convention the file value is the last child. An empty row, or one ending in another kind of
  // value, gives null.
  return Count() == 0 ? nullptr : dynamic_cast<CFileDefault*>(Child(Count() - 1));
}

std::string CParameterSetTableData::GetFileName() const {
  const CFileDefault* file = GetFileDefault();
  return file != nullptr ? file->GetText() : std::string();
}

int CParameterSetTableData::WriteToDocument(zdoc_tag* doc, int force) {
  int result = CTableData::WriteToDocument(doc, force);
  // The walk over the children does not reach the held set, so it is written here. A failure in it
  // replaces the result of the row's own values.
  if (parameters_ != nullptr) {
    const int r = parameters_->WriteToDocument(doc, force);
    if (r != 0) result = r;
  }
  return result;
}

int CParameterSetTableData::ReadFromDocument(zdoc_tag* doc) {
  int result = CTableData::ReadFromDocument(doc);
  if (parameters_ != nullptr) {
    const int r = parameters_->ReadFromDocument(doc);
    if (r != 0) result = r;
  }
  return result;
}

// ---------------------------------------------------------------- helpers

namespace {
std::string gerrortext;
}

const std::string& DefaultsErrorText() { return gerrortext; }

void SetDefaultsErrorTextRaw(std::string text) { gerrortext = std::move(text); }

// Puts the argument in place of the first "%1" only. A nonzero syserror adds the system's reason
// on a new line, or uses it alone when the message text is empty.
void SetDefaultsErrorText(uint32_t messageid, const std::string& argument, int syserror) {
  std::string text(qb::res::string(messageid));
  const size_t at = text.find("%1");
  if (at != std::string::npos) text.replace(at, 2, argument);
  if (syserror != 0) {
    const char* reason = std::strerror(syserror);
    if (reason != nullptr && reason[0] != '\0') text = text.empty() ? std::string(reason) : text + "\n" + reason;
  }
  gerrortext = std::move(text);
}

// The top bit carries the selection and the remaining bits the caption id: a selected caption 5
// gives 0x80000005.
uint32_t MakeFieldValue(int selected, uint32_t captionid) {
  return selected != 0 ? (captionid | 0x80000000u) : captionid;
}

int MakeFormatCode(int choice, int trailingzeros) {
  switch (choice) {
    case 0: return trailingzeros != 0 ? '.' : 'D';
    case 1:
    // Choices 1 and 2 share their codes, so GetFormatChoice gives 1 for both.
    case 2: return trailingzeros != 0 ? 'f' : 'F';
    case 3: return trailingzeros != 0 ? '\'' : '`';
    default: return 'D';
  }
}

// Only the low byte is read. 'Q' and 'q' are accepted as choice 1 although MakeFormatCode does not
// produce them, and unknown codes count as choice 0.
int GetFormatChoice(int code) {
  switch (code & 0xff) {
    case '`':
    case '\'': return 3;
    case 'F':
    case 'Q':
    case 'f':
    case 'q': return 1;
    default: return 0;
  }
}

int HasTrailingZeros(int code) {
  switch (code & 0xff) {
    case '\'':
    case '.':
    case 'f':
    case 'q': return 1;
    default: return 0;
  }
}

// Compares with a tolerance, as a factor that has been through float arithmetic may miss 25.4 by a
// little.
bool IsInchFactor(float factor) { return std::fabs(factor - 25.4f) < 0.005f; }

std::string DefaultsStoreKey(const std::string& keypath) {
  // An empty path means the root key itself, without a trailing backslash.
  return keypath.empty() ? std::string("Software\\Plenor\\Quorbyx") : "Software\\Plenor\\Quorbyx\\" + keypath;
}

void CDefaultContainer::RestoreFactoryValues() {
  for (CDefault* child : children_) {
    if (child->IsGroup()) static_cast<CDefaultContainer*>(child)->RestoreFactoryValues();
    else static_cast<CCADDefault*>(child)->Reset();
  }
  // Marks the group even if its values already were the factory ones.
  SetModified(true);
}

// ---------------------------------------------------------------- editors on a group's page

namespace {

// A label starts 8 in from the left and ends at 178, just short of the editors at 180. Controls 20
// high in rows of 24 leave a gap of 4.
constexpr int kLabelWidth = 170, kEditorX = 180, kEditorWidth = 150, kRowHeight = 24, kControlHeight = 20;

// The shortest text that reads back as the same float, so that showing a
// value and reading it back unchanged does not alter it.
std::string floattext(float value, int mindecimals) {
  char t[64];
  if (mindecimals > 0) {
    // Decimals are added until the text reads back exactly: with a minimum of 3, 2.5 becomes
    // "2.500".
    for (int digits = mindecimals; digits <= 9; ++digits) {
      std::snprintf(t, sizeof t, "%.*f", digits, static_cast<double>(value));
      if (std::strtof(t, nullptr) == value) return t;
    }
    return t;
  }
  // Nine significant digits are enough to identify any float, so the loop normally ends with a
  // match; 0.1f already stops at "0.1".
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(t, sizeof t, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(t, nullptr) == value) return t;
  }
  return t;
}

// The generic label would name every row alike; its value name tells
// them apart.
std::string editorlabel(CCADDefault* v) { return v->GetLabelId() == kGenericLabel ? v->GetName() : v->GetLabel(); }

// Rounding a number beyond an integer's range would store a wrapped value.
bool fitsint32(float v) { return v >= -2147483648.0f && v < 2147483648.0f; }

}  // namespace

void CCADDefault::CreateEditor(DefaultEditorPos& pos, CDefaultEditorSite* site, int& count) {
  // Site and handle are kept for TransferValue, so ReleaseEditor has to run before the site goes
  // away.
  site_ = site;
  site->MakeControl(CDefaultEditorSite::control::label, count++, editorlabel(this), pos.x + 8, pos.y + 10, kLabelWidth, 16);
  // A password stays hidden on the page as it does at rest.
  const auto kind = IsProtected() ? CDefaultEditorSite::control::passwordedit : CDefaultEditorSite::control::textedit;
  editor_ = site->MakeControl(kind, count++, std::string(), pos.x + kEditorX, pos.y + 8, kEditorWidth, kControlHeight);
  // Moves the shared position down for the next value on the page, just as count runs on from
  // control to control.
  pos.y += kRowHeight;
}

// Shows the value when store is false and takes it from the control otherwise. The result is true
// only when storing changed the value.
bool CCADDefault::TransferValue(bool store, float) {
  if (!editorwindow()) return false;
  if (!store) {
    site_->SetControlText(editor_, GetText());
    return false;
  }
  std::string text = site_->GetControlText(editor_);
  if (text == GetText()) return false;
  SetText(std::move(text));
  return true;
}

// Drops the handles only; the controls themselves are not destroyed here.
void CCADDefault::ReleaseEditor() {
  site_ = nullptr;
  editor_ = nullptr;
}

void CNumDefault::CreateEditor(DefaultEditorPos& pos, CDefaultEditorSite* site, int& count) {
  site_ = site;
  site->MakeControl(CDefaultEditorSite::control::label, count++, editorlabel(this), pos.x + 8, pos.y + 10, kLabelWidth, 16);
  editor_ = site->MakeControl(CDefaultEditorSite::control::valueedit, count++, std::string(), pos.x + kEditorX,
                              pos.y + 8, kEditorWidth, kControlHeight);
  pos.y += kRowHeight;
}

bool CNumDefault::TransferValue(bool store, float unit) {
  if (!editorwindow()) return false;
  const defaultkind kind = Kind();
  const auto* length = dynamic_cast<const CLengthDefault*>(this);
  // A length flagged to show as a plain number keeps its stored figure.
  const bool bylength = length != nullptr && (kind == defaultkind::area || length->DisplayAsLength() != 0);
  // The unit is a divisor when showing, so zero or a negative figure falls back to plain
  // millimetres.
  if (unit <= 0.0f) unit = 1.0f;
  if (!store) {
    if (kind == defaultkind::integer) site_->SetControlText(editor_, std::to_string(GetInt()));
    else if (bylength) site_->SetControlText(editor_, floattext(GetFloat() / unit, 0));
    else site_->SetControlText(editor_, floattext(GetFloat(), length != nullptr ? 3 : 0));
    return false;
  }
  float typed = 0.0f;
  // A text that does not evaluate keeps the value (the page said so when
  // it was typed).
  if (!site_->Evaluate(site_->GetControlText(editor_), &typed)) return false;
  if (kind == defaultkind::integer) {
    if (!fitsint32(typed)) return false;
    const int32_t n = static_cast<int32_t>(std::lround(typed));
    if (n == GetInt()) return false;
    SetInt(n);
    return true;
  }
  if (length != nullptr) {
    const float mm = bylength ? typed * unit : typed;
    // Differences up to 0.005 mm count as no change. Typing 1.0001 inch over 25.4 mm gives about
    // 25.4025, so the stored value stays.
    if (std::fabs(mm - GetFloat()) <= 0.005f) return false;
    SetFloat(mm);
    return true;
  }
  // Exact comparison works here because floattext shows a figure that reads back as the same
  // float.
  if (typed == GetFloat()) return false;
  SetFloat(typed);
  return true;
}

void CIntegerDefault::CreateEditor(DefaultEditorPos& pos, CDefaultEditorSite* site, int& count) {
  constexpr int kSpinWidth = 16;
  site_ = site;
  site->MakeControl(CDefaultEditorSite::control::label, count++, editorlabel(this), pos.x + 8, pos.y + 10, kLabelWidth, 16);
  // The edit gives up 16 of its 150 for the arrows, so the pair ends at the same edge as other
  // editors.
  editor_ = site->MakeControl(CDefaultEditorSite::control::valueedit, count++, std::string(), pos.x + kEditorX,
                              pos.y + 8, kEditorWidth - kSpinWidth, kControlHeight);
  spin_ = site->MakeControl(CDefaultEditorSite::control::spin, count++, std::string(),
                            pos.x + kEditorX + kEditorWidth - kSpinWidth, pos.y + 8, kSpinWidth, kControlHeight);
  pos.y += kRowHeight;
}

bool CIntegerDefault::OnEditorSpin(void* handle, int delta) {
  if (handle != spin_ || !editorwindow()) return false;
  // The arrows count on from what the edit shows; a text that does not
  // evaluate gives them nothing to count from.
  float shown = 0.0f;
  const std::string text = site_->GetControlText(editor_);
  // An empty edit counts from the stored value.
  if (text.empty()) shown = static_cast<float>(GetInt());
  else if (!site_->Evaluate(text, &shown)) return false;
  if (!fitsint32(shown)) return false;
  // Added in long long, so a step past the integer limits can be seen and refused on the next line
  // instead of overflowing. An edit showing 2.6 counts from 3.
  const long long next = std::llround(shown) + delta;
  if (next < INT32_MIN || next > INT32_MAX) return false;
  // Only the text in the edit changes; the value follows when TransferValue stores it.
  site_->SetControlText(editor_, std::to_string(next));
  return true;
}

void CIntegerDefault::ReleaseEditor() {
  spin_ = nullptr;
  CCADDefault::ReleaseEditor();
}

void CBooleanDefault::CreateEditor(DefaultEditorPos& pos, CDefaultEditorSite* site, int& count) {
  site_ = site;
  // The box carries the label itself, so it spans both columns and takes a single control number.
  editor_ = site->MakeControl(CDefaultEditorSite::control::checkbox, count++, editorlabel(this), pos.x + 8, pos.y + 8,
                              kLabelWidth + kEditorWidth, kControlHeight);
  pos.y += kRowHeight;
}

bool CBooleanDefault::TransferValue(bool store, float) {
  if (!editorwindow()) return false;
  if (!store) {
    site_->SetCheck(editor_, GetInt() != 0);
    return false;
  }
  const int32_t on = site_->GetCheck(editor_) ? 1 : 0;
  if (on == GetInt()) return false;
  SetInt(on);
  return true;
}

void CRadioButtonDefault::CreateEditor(DefaultEditorPos& pos, CDefaultEditorSite* site, int& count) {
  site_ = site;
  buttons_.clear();
  site->MakeControl(CDefaultEditorSite::control::label, count++, editorlabel(this), pos.x + 8, pos.y + 10, kLabelWidth, 16);
  pos.y += kRowHeight;
  // The order of choices_ fixes the stored numbers: the first button stands for 1, the second for
  // 2.
  for (uint32_t id : choices_) {
    buttons_.push_back(site->MakeControl(CDefaultEditorSite::control::radiobutton, count++,
                                         std::string(qb::res::string(id)), pos.x + 24, pos.y + 8,
                                         kLabelWidth + kEditorWidth - 16, kControlHeight));
    pos.y += kRowHeight;
  }
  // The first button stands for the whole group where the transfer checks for an editor.
  editor_ = buttons_.empty() ? nullptr : buttons_.front();
}

bool CRadioButtonDefault::TransferValue(bool store, float) {
  if (!editorwindow()) return false;
  if (!store) {
    // A stored number without a button leaves all of them unchecked. Storing then finds none
    // checked and keeps the number.
    for (size_t k = 0; k < buttons_.size(); ++k)
      if (buttons_[k] != nullptr) site_->SetCheck(buttons_[k], static_cast<int32_t>(k + 1) == GetInt());
    return false;
  }
  for (size_t k = 0; k < buttons_.size(); ++k) {
    if (buttons_[k] == nullptr || !site_->GetCheck(buttons_[k])) continue;
    const int32_t chosen = static_cast<int32_t>(k + 1);
    if (chosen == GetInt()) return false;
    SetInt(chosen);
    return true;
  }
  return false;
}

void CRadioButtonDefault::ReleaseEditor() {
  buttons_.clear();
  CIntegerDefault::ReleaseEditor();
}

void CFileDefault::CreateEditor(DefaultEditorPos& pos, CDefaultEditorSite* site, int& count) {
  site_ = site;
  site->MakeControl(CDefaultEditorSite::control::label, count++, editorlabel(this), pos.x + 8, pos.y + 10, kLabelWidth,
                    16);
  // The edit is 28 narrower than usual, which leaves 24 for the browse button and a gap of 4.
  editor_ = site->MakeControl(CDefaultEditorSite::control::textedit, count++, std::string(), pos.x + kEditorX,
                              pos.y + 8, kEditorWidth - 28, kControlHeight);
  site->MakeControl(CDefaultEditorSite::control::browsebutton, count++, "...", pos.x + kEditorX + kEditorWidth - 24,
                    pos.y + 8, 24, kControlHeight);
  pos.y += kRowHeight;
}

// The name in the edit is passed to the dialog and comes back changed if a file was chosen;
// otherwise the edit is not touched. The value itself is stored later by TransferValue.
void CFileDefault::OnEditorButton(void*) {
  if (!editorwindow()) return;
  std::string name = site_->GetControlText(editor_);
  // The edit's own change notice reports the new name to the page.
  if (site_->BrowseFile(Extension(), name)) site_->SetControlText(editor_, name);
}
