// The process's plotting style table and its style files.
//
// Style file, one line each ("\n" ends, "\r\n" read too):
//   DEFAULTS
//   Plotting Style Catalog        the table's key name
//   #style name                   a style block ...
//   IsOutputOnly=0                ... its values in lower-case hexadecimal
//   #LineType12                   a line type block ...
//   LineSel=name | LineTypeID=c   ... the rule type, by name or number
//   LineAttr=pen width style tool
//   _                             ends a line type, a style, the table
// Empty lines are skipped.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "defaults/catalogue/appgroups.h"
#include "defaults/catalogue/plotstyles.h"
#include "defaults/catalogue/roots.h"
#include "defaults/defaults.h"

namespace {

// Anything larger is foreign: the reader refuses it rather than filling memory.
constexpr size_t kMaxFile = 4u << 20;
constexpr size_t kMaxName = 255;
constexpr size_t kMaxStyles = 2000;
constexpr size_t kMaxLineTypes = 1000;

CPlottingStyleTable* gtable = nullptr;
void (*gapplier)(CPlottingStyleTable*) = nullptr;

struct tabledeleter {
  ~tabledeleter() {
    delete gtable;
    gtable = nullptr;
  }
} gdeleter;

const char* const kRowItems[] = {"IsOutputOnly", "IsAdvanced", "NumAdvanced"};

// A text a line can carry: line ends would break the file.
std::string oneline(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

bool parsehex(const std::string& text, int32_t& out) {
  if (text.empty() || text.size() > 8) return false;
  char* end = nullptr;
  const unsigned long v = std::strtoul(text.c_str(), &end, 16);
  if (*end != '\0' || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  out = static_cast<int32_t>(static_cast<uint32_t>(v));
  return true;
}

// The number of "LineType%d", or false.
bool linetypenumber(const std::string& name, int32_t& out) {
  if (name.size() <= 8 || name.compare(0, 8, "LineType") != 0 || name.size() > 8 + 10) return false;
  char* end = nullptr;
  const long v = std::strtol(name.c_str() + 8, &end, 10);
  if (*end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

CPlottingStyleLineType* findlinetype(CDefaultContainer* row, const std::string& name) {
  for (CDefault* child : row->Children())
    if (auto* lt = dynamic_cast<CPlottingStyleLineType*>(child); lt != nullptr && lt->GetKeyName() == name) return lt;
  return nullptr;
}

void copyrow(const CDefaultContainer* from, CPlottingStyleTable* to) {
  auto* row = new CPlottingStyleTableItem(to, from->GetKeyName());
  for (const char* item : kRowItems) row->SetNumber(item, from->GetInt(item));
  for (CDefault* child : const_cast<CDefaultContainer*>(from)->Children()) {
    auto* lt = dynamic_cast<CPlottingStyleLineType*>(child);
    if (lt == nullptr) continue;
    auto* copy = row->Add(new CPlottingStyleLineType(row, lt->GetKeyName()));
    for (const char* item : {"LineTypeID", "PenNum", "PenWidth", "StyleNum", "ToolNum"})
      copy->SetNumber(item, lt->GetInt(item));
    copy->SetText("LineSel", lt->GetText("LineSel"));
    copy->SetText("LineAttr", lt->GetText("LineAttr"));
  }
  to->Add(row);
}

bool readfile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(kMaxFile + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  return text.size() <= kMaxFile;
}

std::string folderof(int source) {
  std::string path;
  if (CDefaultContainer::GetDefaultsFilePath(path, source) != 0) return std::string();
  return std::filesystem::path(path).parent_path().string();
}

}  // namespace

// ---------------------------------------------------------------- file text

std::string WriteStyleFileText(CPlottingStyleTable* part) {
  char buf[96];
  std::string out = "DEFAULTS\n" + part->GetKeyName() + "\n\n";
  for (CDefault* child : part->Children()) {
    auto* row = dynamic_cast<CPlottingStyleTableItem*>(child);
    if (row == nullptr) continue;
    out += "#" + oneline(row->GetKeyName()) + "\n";
    for (const char* item : kRowItems) {
      std::snprintf(buf, sizeof buf, "%s=%x\n", item, static_cast<unsigned>(row->GetInt(item)));
      out += buf;
    }
    out += "\n";
    for (CDefault* g : row->Children()) {
      auto* lt = dynamic_cast<CPlottingStyleLineType*>(g);
      if (lt == nullptr) continue;
      out += "#" + oneline(lt->GetKeyName()) + "\n";
      const std::string sel = oneline(lt->GetText("LineSel"));
      if (!sel.empty()) {
        out += "LineSel=" + sel + "\n";
      } else {
        std::snprintf(buf, sizeof buf, "LineTypeID=%x\n", static_cast<unsigned>(lt->GetInt("LineTypeID")));
        out += buf;
      }
      lt->WriteLineAttr();
      out += "LineAttr=" + lt->GetText("LineAttr") + "\n\n_\n";
    }
    out += "_\n";
  }
  out += "_\n";
  return out;
}

bool ReadStyleFileText(const std::string& text, CPlottingStyleTable* part) {
  part->Children().clear();
  std::vector<std::string> lines;
  {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) lines.push_back(std::move(line));
    }
  }
  auto fail = [part] {
    part->Children().clear();
    return false;
  };
  if (lines.size() < 2 || lines[0] != "DEFAULTS" || lines[1] != part->GetKeyName()) return fail();
  CPlottingStyleTableItem* row = nullptr;
  CPlottingStyleLineType* lt = nullptr;
  size_t linetypes = 0;
  bool ended = false;
  for (size_t k = 2; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    // A carriage return inside a line is no text a style holds.
    if (ended || line.find('\r') != std::string::npos) return fail();
    if (line == "_") {
      if (lt != nullptr) {
        // A line type holds its rule type by name or number; its numbers
        // come from LineAttr.
        if (lt->GetText("LineAttr").empty() || !lt->ReadLineAttr()) return fail();
        lt = nullptr;
      } else if (row != nullptr) {
        row = nullptr;
      } else {
        ended = true;
      }
      continue;
    }
    if (line[0] == '#') {
      const std::string name = line.substr(1);
      if (name.empty() || name.size() > kMaxName || lt != nullptr) return fail();
      if (row == nullptr) {
        if (part->Count() >= kMaxStyles) return fail();
        // A style named twice is one style: the later block adds to it.
        row = nullptr;
        for (CDefault* child : part->Children())
          if (child->GetKeyName() == name) row = dynamic_cast<CPlottingStyleTableItem*>(child);
        if (row == nullptr) row = part->Add(new CPlottingStyleTableItem(part, name));
        row->SetModified();
        linetypes = 0;
        continue;
      }
      int32_t number = 0;
      if (!linetypenumber(name, number)) return fail();
      lt = findlinetype(row, name);
      if (lt == nullptr) {
        if (++linetypes > kMaxLineTypes) return fail();
        lt = row->Add(new CPlottingStyleLineType(row, name));
      }
      lt->SetNumber("LineTypeID", number);
      lt->SetText("LineAttr", "");
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos || row == nullptr) return fail();
    const std::string name = line.substr(0, eq), value = line.substr(eq + 1);
    if (lt == nullptr) {
      bool known = false;
      for (const char* item : kRowItems)
        if (name == item) {
          int32_t v = 0;
          if (!parsehex(value, v)) return fail();
          row->SetNumber(item, name == "NumAdvanced" ? v : (v != 0 ? 1 : 0));
          known = true;
        }
      if (!known) return fail();
    } else if (name == "LineSel") {
      if (value.size() > kMaxName) return fail();
      lt->SetText("LineSel", value);
    } else if (name == "LineTypeID") {
      int32_t v = 0;
      if (!parsehex(value, v)) return fail();
      lt->SetNumber("LineTypeID", v);
    } else if (name == "LineAttr") {
      if (value.size() > 64) return fail();
      lt->SetText("LineAttr", value);
    } else {
      return fail();
    }
  }
  if (!ended || row != nullptr || lt != nullptr) return fail();
  part->SetModified();
  return true;
}

// ---------------------------------------------------------------- table

CPlottingStyleTable::CPlottingStyleTable(CDefaultContainer* parent, std::string keyname)
    : CTableDefaults(parent, std::move(keyname), "") {}

CPlottingStyleTable::~CPlottingStyleTable() = default;

CPlottingStyleTable* GetPlottingStyleTable() {
  if (gtable == nullptr) {
    gtable = new CPlottingStyleTable();
    gtable->Reload();
  }
  return gtable;
}

void ResetPlottingStyleTable() {
  delete gtable;
  gtable = nullptr;
}

void SetPlottingStyleApplier(void (*apply)(CPlottingStyleTable*)) { gapplier = apply; }

void CPlottingStyleTable::Reload() {
  if (user_ == nullptr) user_ = std::make_unique<CPlottingStyleTable>();
  current_.clear();
  LoadStyleFile(GetSystemStylePath(), this);
  LoadStyleFile(GetUserStylePath(), user_.get());
  if (Count() == 0) {
    CTableData* row = CreateRow(GetDefaultStyleName());
    row->SetModified();
    Add(row);
  }
  CStartupDefaultPlottingStyle startup;
  if (startup.Load(kDefaultsSystemThenUser, true) == 0) current_ = startup.GetText("Name");
  if (current_.empty()) current_ = GetDefaultStyleName();
}

std::string CPlottingStyleTable::GetStyleName(const CTableData* row) {
  return row != nullptr ? row->GetKeyName() : std::string();
}

CTableData* CPlottingStyleTable::FindStyle(const std::string& name) const {
  for (const CTableDefaults* part : {static_cast<const CTableDefaults*>(this),
                                     static_cast<const CTableDefaults*>(user_.get())}) {
    if (part == nullptr) continue;
    for (CDefault* child : const_cast<CTableDefaults*>(part)->Children())
      if (auto* row = dynamic_cast<CTableData*>(child); row != nullptr && row->GetKeyName() == name) return row;
  }
  return nullptr;
}

size_t CPlottingStyleTable::GetSystemStyleCount() const { return Count(); }
size_t CPlottingStyleTable::GetUserStyleCount() const { return user_ != nullptr ? user_->Count() : 0; }

CTableData* CPlottingStyleTable::GetSystemStyle(size_t index) const {
  if (index >= Count()) throw std::out_of_range("invalid vector<T> subscript");
  return dynamic_cast<CTableData*>(Child(index));
}

CTableData* CPlottingStyleTable::GetUserStyle(size_t index) const {
  if (index >= GetUserStyleCount()) throw std::out_of_range("invalid vector<T> subscript");
  return dynamic_cast<CTableData*>(user_->Child(index));
}

CTableData* CPlottingStyleTable::AddUserStyle(const std::string& name, bool add) {
  if (user_ == nullptr) user_ = std::make_unique<CPlottingStyleTable>();
  CTableData* row = user_->CreateRow(name);
  row->SetModified();
  for (CDefault* child : row->Children())
    if (child->IsGroup()) static_cast<CDefaultContainer*>(child)->SetModified();
  if (add) user_->Add(row);
  return row;
}

void CPlottingStyleTable::RemoveStyle(CTableData* row) {
  for (CTableDefaults* part : {static_cast<CTableDefaults*>(this), static_cast<CTableDefaults*>(user_.get())}) {
    if (part == nullptr) continue;
    CDefaultList& list = part->Children();
    for (size_t k = 0; k < list.size(); ++k)
      if (list[k] == row) {
        list.erase(k);
        part->SetModified();
        return;
      }
  }
}

void CPlottingStyleTable::SetCurrentStyle(const std::string& name) {
  current_ = name;
  if (gapplier == nullptr) return;
  std::unique_ptr<CPlottingStyleTable> merged(MakeMergedCopy());
  gapplier(merged.get());
}

CPlottingStyleTable* CPlottingStyleTable::MakeMergedCopy() const {
  auto* copy = new CPlottingStyleTable();
  for (CDefault* child : const_cast<CPlottingStyleTable*>(this)->Children()) copyrow(static_cast<CDefaultContainer*>(child), copy);
  if (user_ != nullptr)
    for (CDefault* child : user_->Children()) copyrow(static_cast<CDefaultContainer*>(child), copy);
  return copy;
}

bool CPlottingStyleTable::SaveUserStyles() {
  if (user_ == nullptr) user_ = std::make_unique<CPlottingStyleTable>();
  user_->SetModified();
  const std::string path = GetUserStylePath();
  bool written = false;
  if (!path.empty()) {
    const std::string text = WriteStyleFileText(user_.get());
    // The old file stays until the new one is complete.
    const std::string temp = path + ".tmp";
    if (FILE* f = std::fopen(temp.c_str(), "wb")) {
      const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
      written = std::fclose(f) == 0 && ok && std::rename(temp.c_str(), path.c_str()) == 0;
      if (!written) std::remove(temp.c_str());
    }
  }
  const bool stored = StoreCurrentStyleName(current_);
  return written && stored;
}

std::string CPlottingStyleTable::GetSystemStylePath() {
  const std::string folder = folderof(kDefaultsSystem);
  if (folder.empty()) return std::string();
  return folder + "/Quorbyx Default Plotting Style" + GetStyleFileExtension();
}

std::string CPlottingStyleTable::GetUserStylePath() {
  const std::string folder = folderof(kDefaultsUser);
  if (folder.empty()) return std::string();
  return folder + "/Quorbyx User Plotting Style" + GetStyleFileExtension();
}

bool CPlottingStyleTable::LoadStyleFile(const std::string& path, CPlottingStyleTable* part) {
  part->Children().clear();
  std::string text;
  if (path.empty() || !readfile(path, text)) return false;
  return ReadStyleFileText(text, part);
}

bool StoreCurrentStyleName(const std::string& name) {
  CStartupDefaultPlottingStyle startup;
  // A user file that exists but does not read is not overwritten.
  if (startup.Load(kDefaultsSystemThenUser, true) != 0) return false;
  startup.SetText("Name", name);
  return startup.MarkModifiedAndSave();
}
