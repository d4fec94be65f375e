/*
 * Reads a menu table from text into menus and entries, and looks entries up again by label or key.
 * Parse draws lines from one CTableLineReader: nine header lines first, then blocks that open with
 * "Menu:" and run to the dashed end line. An entry takes its own detail lines from that same
 * reader, so the position is shared and each line is consumed once. Submenus are created when an
 * entry names them and filled when their own block arrives later.
 */
#include "app/menutable.h"

#include <algorithm>

#include "platform/base/codepage.h"
#include "platform/base/resources.h"

namespace {

std::string str(uint32_t id) { return std::string(qb::res::string(id)); }

std::string blanksforunderscores(std::string s) {
  std::replace(s.begin(), s.end(), '_', ' ');
  return s;
}

// True for an empty string too, so a missing token and a quoted run of blanks count alike.
bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// One token of an entry line from at: a quoted one runs to the next single
// quote, any other to a comma or blank; the separators after it are
// skipped.
std::string token(const std::string& line, size_t* at) {
  size_t k = *at;
  while (k < line.size() && line[k] == ' ') ++k;
  std::string out;
  if (k < line.size() && line[k] == '\'') {
    const size_t end = line.find('\'', k + 1);
    out = line.substr(k + 1, end == std::string::npos ? std::string::npos : end - k - 1);
    k = end == std::string::npos ? line.size() : end + 1;
  } else {
    const size_t end = line.find_first_of(", ", k);
    out = line.substr(k, end == std::string::npos ? std::string::npos : end - k);
    k = end == std::string::npos ? line.size() : end;
  }
  while (k < line.size() && (line[k] == ' ' || line[k] == ',')) ++k;
  *at = k;
  return out;
}

// Splits at blanks alone, unlike token: a comma stays part of its word.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  size_t k = 0;
  while (true) {
    k = line.find_first_not_of(' ', k);
    if (k == std::string::npos) break;
    const size_t end = line.find(' ', k);
    out.push_back(line.substr(k, end == std::string::npos ? std::string::npos : end - k));
    if (end == std::string::npos) break;
    k = end;
  }
  return out;
}

constexpr const char* kEndOfMenu = "----------";

}  // namespace

std::string FirstWord(const std::string& line) {
  const std::vector<std::string> w = words(line);
  return w.empty() ? std::string() : w.front();
}

bool CTableLineReader::Next(std::string* line) {
  line->clear();
  if (ended_) return false;
  size_t end = at_;
  while (end < text_.size() && end - at_ < 133 && text_[end] != '\n') ++end;
  if (end < text_.size() && text_[end] == '\n' && end - at_ < 133) ++end;
  *line = text_.substr(at_, end - at_);
  at_ = end;
  if (!line->empty() && line->back() == '\n') line->pop_back();
  if (!line->empty() && line->back() == '\r') line->pop_back();
  // An empty line ends the table for good, as the end of the text does; a line of blanks does not.
  if (line->empty()) {
    ended_ = true;
    return false;
  }
  ++count_;
  return true;
}

std::string CSubMenu::GetLabel() const { return menu_ != nullptr ? menu_->Name() : std::string(); }

// Stores lines up to and including the one that starts with "-", first as details and after
// "Defaults:" as defaults. The result counts both kinds but not the "Defaults:" line itself.
int CEntry::ReadDetails(CTableLineReader& reader) {
  std::vector<std::string>* into = &details_;
  std::string line;
  int n = 0;
  while (reader.Next(&line)) {
    const std::string first = FirstWord(line);
    if (first == "Defaults:") {
      into = &defaults_;
      continue;
    }
    into->push_back(line);
    ++n;
    if (first == "-") break;
    if (first == kEndOfMenu) {
      reader.Warn(reader.At() + str(21649));
      break;
    }
  }
  return n;
}

void CTable::clear() {
  for (std::string& h : header_) h.clear();
  version_.clear();
  spare_.clear();
  menulimit_ = 0;
  menus_.clear();
  warnings_.clear();
}

const std::string& CTable::HeaderLine(int n) const {
  static const std::string none;
  return n >= 1 && n <= 9 && n != 2 ? header_[n] : none;
}

bool CTable::Parse(const std::string& text, const Evaluator& evaluate) {
  clear();
  CTableLineReader reader(text);
  std::string line;
  reader.Next(&header_[1]);
  reader.Next(&line);
  // Refused here, the table keeps its first header line and is otherwise as clear left it.
  if (!line.empty() && line[0] == '2') return false;
  std::string second = line;
  std::replace(second.begin(), second.end(), '.', ' ');
  const std::vector<std::string> w = words(second);
  // For example "1.5 40" becomes the words 1, 5 and 40: the version is "1.5" and, if 40 evaluates
  // to 40, the limit is 41.
  version_ = (w.size() > 0 ? w[0] : std::string()) + "." + (w.size() > 1 ? w[1] : std::string());
  float limit = 0.0f;
  // The range test keeps the conversion to int defined; a value outside it, like a missing third
  // word, gives 50.
  if (w.size() > 2 && evaluate && evaluate(w[2], &limit) && limit > -1e9f && limit < 1e9f)
    menulimit_ = static_cast<int>(limit) + 1;
  else
    menulimit_ = 50;
  for (int n = 3; n <= 9; ++n) reader.Next(&header_[n]);

  // Menus named by entries ("^" lines) wait here for their "Menu:" line.
  std::vector<std::unique_ptr<CAMenu>> pending;
  bool more = true;
  while (more) {
    more = false;
    while (reader.Next(&line)) {
      if (FirstWord(line) == "Menu:") {
        more = true;
        break;
      }
    }
    if (!more) break;
    size_t at = 0;
    token(line, &at);
    const std::string name = blanksforunderscores(line.substr(at));
    std::unique_ptr<CAMenu> menu;
    if (!pending.empty()) {
      // The name must equal the label exactly, underscores already turned to blanks on both sides.
      auto it = std::find_if(pending.begin(), pending.end(), [&](const auto& m) { return m->Name() == name; });
      if (it == pending.end()) {
        reader.Warn(reader.At() + str(21648) + qb::toutf8(name));
        // With no match the menu waiting longest takes the block and keeps the name its entry gave
        // it.
        it = pending.begin();
      }
      menu = std::move(*it);
      pending.erase(it);
    } else {
      menu = std::make_unique<CAMenu>(name, nullptr);
    }
    // Its entries, up to the end line or the end of the table.
    while (reader.Next(&line)) {
      if (FirstWord(line) == kEndOfMenu) break;
      size_t k = 0;
      const std::string key = token(line, &k);
      const std::string label = blanksforunderscores(token(line, &k));
      const std::string value = blanksforunderscores(token(line, &k));
      if (blank(key)) continue;
      if (key == "^" && !blank(label)) {
        auto sub = std::make_unique<CAMenu>(label, menu.get());
        // The entry keeps a plain pointer to the submenu. Moving the owning pointer to pending and
        // later to menus_ leaves that address valid.
        menu->Append(std::make_unique<CSubMenu>(sub.get()));
        pending.push_back(std::move(sub));
        continue;
      }
      if (blank(label)) reader.Warn(reader.At() + "  " + str(21650));
      auto entry = std::make_unique<CEntry>(key, label, value);
      entry->ReadDetails(reader);
      menu->Append(std::move(entry));
    }
    menus_.push_back(std::move(menu));
  }
  if (!pending.empty()) {
    reader.Warn(str(21646));
    // Menus whose block never came are kept, empty, because submenu entries still point at them.
    for (auto& m : pending) menus_.push_back(std::move(m));
  }
  warnings_ = std::move(reader.Warnings());
  return true;
}

// The first match in table order wins, by label or key. The pointer belongs to the table and ends
// with the next clear or Parse.
const CMenuEntry* CTable::FindEntry(const std::string& text) const {
  for (const auto& menu : menus_)
    for (const auto& e : menu->Entries())
      if (e->GetLabel() == text || e->GetKey() == text) return e.get();
  return nullptr;
}

const CMenuEntry* FindTableEntry(const CTable* table, const std::string& text) {
  return table != nullptr ? table->FindEntry(text) : nullptr;
}
