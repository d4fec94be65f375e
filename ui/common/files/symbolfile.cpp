#include "ui/common/files/symbolfile.h"

#include <cstring>
#include <utility>

#include "core/lang/exprparse.h"
#include "core/model/work.h"
#include "iface/language.h"
#include "platform/base/codepage.h"
#include "ui/common/util/texthelpers.h"

namespace {

// The kind a file window's expression must have: a text.
constexpr int kTextExpression = 323;

std::string trimblanks(const std::string& text) {
  size_t b = 0;
  size_t e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  return text.substr(b, e - b);
}

bool isquote(char c) { return c == '"' || c == '\'' || c == '`'; }

// A file name as written in an expression back to the name: blanks and the
// surrounding quote characters gone, doubled double quotes single again.
std::string unquotename(const std::string& text) {
  std::string s = trimblanks(text);
  size_t b = 0;
  size_t e = s.size();
  while (b < e && isquote(s[b])) ++b;
  while (e > b && isquote(s[e - 1])) --e;
  s = trimblanks(s.substr(b, e - b));
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    if (s[i] == '"' && i + 1 < s.size() && s[i + 1] == '"') ++i;
  }
  return out;
}

// A file name between double quotes. One pair of quotes the user typed
// around it is taken as the quotes themselves.
std::string quotedname(const std::string& file) {
  std::string s = trimblanks(file);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  else if (!s.empty() && s.front() == '"') s = s.substr(1);
  else if (!s.empty() && s.back() == '"') s.pop_back();
  if (s.empty()) return "\"\"";
  return QuoteText(s, '"');
}

bool hasbackquote(const std::string& text) { return text.find('`') != std::string::npos; }

// Whether the whole text is one bracketed term, as a condition read back
// from a sent form is: it is not bracketed a second time.
bool enclosed(const std::string& c) {
  if (c.size() < 2 || c.front() != '(' || c.back() != ')') return false;
  int depth = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    if (c[i] == '(') ++depth;
    if (c[i] == ')' && --depth == 0 && i + 1 < c.size()) return false;
  }
  return true;
}

std::string conditiontext(const std::string& condition) {
  const std::string c = trimblanks(condition);
  if (c.empty()) return "0";
  if (enclosed(c)) return c;
  if (c.find(' ', 1) != std::string::npos) return "(" + c + ")";
  return c;
}

bool startswithnocase(const std::string& text, const char* word) {
  const size_t n = std::strlen(word);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != word[i]) return false;
  }
  return true;
}

// The arguments of a call written as NAME( ... ): parted by the commas
// outside brackets and quotes. The core's scan reports at most a few
// arguments of a call, so a list of many conditions is taken apart here
// once the scan has accepted the text.
bool splitcall(const std::string& text, std::vector<std::string>* args) {
  const size_t open = text.find('(');
  if (open == std::string::npos) return false;
  std::string s = trimblanks(text);
  if (s.empty() || s.back() != ')') return false;
  const size_t first = s.find('(') + 1;
  const size_t last = s.size() - 1;
  int depth = 0;
  char quote = 0;
  std::string current;
  for (size_t i = first; i < last; ++i) {
    const char c = s[i];
    if (quote != 0) {
      current += c;
      if (c == quote) {
        if (i + 1 < last && s[i + 1] == quote) {
          current += s[++i];
        } else {
          quote = 0;
        }
      }
      continue;
    }
    if (c == '"' || c == '`' || c == '\'') {
      quote = c;
    } else if (c == '(' || c == '[') {
      ++depth;
    } else if (c == ')' || c == ']') {
      if (--depth < 0) return false;
    } else if (c == ',' && depth == 0) {
      args->push_back(current);
      current.clear();
      continue;
    }
    current += c;
  }
  if (quote != 0 || depth != 0) return false;
  args->push_back(current);
  return true;
}

bool scanaccepts(zdoc_tag* doc, const std::string& text) {
  const std::string core = qb::fromutf8(text);
  zexprnode* root = nullptr;
  const int ok = ibeginscanexpr(doc, core.c_str(), kTextExpression, &root);
  bool call = false;
  if (ok == 1 && root != nullptr) {
    int16_t code = 0;
    zexprnode* args[kExprOperands] = {};
    std::vector<char> buffer(kCmdTextSize + 1);
    call = iscanexprnode(doc, root, &code, buffer.data(), args) > 0;
  }
  iendscanexpr(doc);
  return call;
}

}  // namespace

bool SymbolSingleForm(const std::string& file, std::string* expr) {
  if (hasbackquote(file)) return false;
  *expr = quotedname(file);
  return true;
}

bool SymbolLibraryForm(const std::string& name, std::string* expr) {
  if (hasbackquote(name)) return false;
  *expr = "TLIBRARY(" + trimblanks(name) + ")";
  return true;
}

bool SymbolConditionalForm(const std::vector<SymbolRow>& rows, std::string* expr) {
  for (const SymbolRow& r : rows)
    if (hasbackquote(r.file) || hasbackquote(r.condition)) return false;
  if (rows.empty()) {
    *expr = "\"\"";
    return true;
  }
  if (rows.size() == 1) {
    *expr = quotedname(rows[0].file);
    return true;
  }
  std::string out = "TCASE(";
  for (size_t i = 0; i < rows.size(); ++i) {
    out += quotedname(rows[i].file);
    if (i + 1 < rows.size()) out += "," + conditiontext(rows[i].condition) + ",";
  }
  out += ")";
  *expr = out;
  return true;
}

std::string SymbolCalcExpKeyword(const std::string& expr) { return " CALCEXP `" + expr + "`"; }

SymbolText ParseSymbolText(zdoc_tag* doc, const std::string& text) {
  SymbolText out;
  if (text.empty()) return out;
  if (text.find("TCASE") != std::string::npos) {
    out.mode = kSymbolConditional;
    std::vector<std::string> args;
    if (scanaccepts(doc, text) && splitcall(text, &args) && !args.empty()) {
      for (size_t i = 0; i < args.size(); i += 2) {
        SymbolRow row;
        row.file = unquotename(args[i]);
        if (i + 1 < args.size()) row.condition = trimblanks(args[i + 1]);
        out.rows.push_back(std::move(row));
      }
      // A list that ends in a pair has no default of its own: an empty one
      // keeps the last row's condition editable.
      if (args.size() % 2 == 0) out.rows.push_back(SymbolRow{});
    } else {
      out.rows.push_back(SymbolRow{std::string(), text});
    }
    return out;
  }
  if (text.find("TLIBRARY") == std::string::npos) {
    out.mode = kSymbolSingle;
    out.single = unquotename(text);
    return out;
  }
  out.mode = kSymbolLibrary;
  std::string name = trimblanks(text);
  if (startswithnocase(name, "TLIBRARY(")) name = name.substr(9);
  if (!name.empty() && name.back() == ')') name.pop_back();
  out.library = trimblanks(name);
  return out;
}

// ---------------------------------------------------------------- editor

SymbolFileEditor::SymbolFileEditor(Sender send, FileNumber filenumber)
    : send_(std::move(send)), filenumber_(std::move(filenumber)) {}

void SymbolFileEditor::SetText(zdoc_tag* doc, const std::string& text) {
  const SymbolText t = ParseSymbolText(doc, text);
  mode_ = t.mode;
  single_ = t.single;
  library_ = t.library;
  rows_ = t.rows;
  selected_ = rows_.empty() ? -1 : 0;
}

void SymbolFileEditor::sendform() {
  std::string expr;
  bool ok = false;
  switch (mode_) {
    case kSymbolSingle: ok = SymbolSingleForm(single_, &expr); break;
    case kSymbolLibrary: ok = SymbolLibraryForm(library_, &expr); break;
    case kSymbolConditional: ok = SymbolConditionalForm(rows_, &expr); break;
    default: return;
  }
  refused_ = !ok;
  if (ok && send_) send_(SymbolCalcExpKeyword(expr));
}

void SymbolFileEditor::ensuredefault() {
  if (rows_.empty()) rows_.push_back(SymbolRow{});
}

void SymbolFileEditor::ChooseMode(int mode) {
  const bool changed = mode != mode_;
  mode_ = mode;
  if (filenumber_) filenumber_(mode == kSymbolSingle);
  if (!changed) return;
  if (mode == kSymbolSingle) {
    sendform();
  } else if (mode == kSymbolLibrary) {
    if (!trimblanks(library_).empty()) sendform();
  } else if (mode == kSymbolConditional) {
    ensuredefault();
    selected_ = 0;
    sendform();
  }
}

void SymbolFileEditor::EditSingleFile(const std::string& file) {
  if (file == single_) return;
  single_ = file;
  if (mode_ == kSymbolSingle) sendform();
}

void SymbolFileEditor::EditLibrary(const std::string& name) {
  if (name == library_) return;
  library_ = name;
  if (mode_ == kSymbolLibrary) sendform();
}

void SymbolFileEditor::SelectRow(int row) {
  selected_ = row >= 0 && row < static_cast<int>(rows_.size()) ? row : -1;
}

void SymbolFileEditor::EditCondition(const std::string& condition) {
  if (selected_ < 0 || IsDefaultRow(selected_)) return;
  if (rows_[static_cast<size_t>(selected_)].condition == condition) return;
  rows_[static_cast<size_t>(selected_)].condition = condition;
  sendform();
}

void SymbolFileEditor::EditRowFile(const std::string& file) {
  if (selected_ < 0) return;
  if (rows_[static_cast<size_t>(selected_)].file == file) return;
  rows_[static_cast<size_t>(selected_)].file = file;
  sendform();
}

void SymbolFileEditor::AddCondition() {
  ensuredefault();
  const int at = selected_ >= 0 ? selected_ : 0;
  rows_.insert(rows_.begin() + at, SymbolRow{"1", std::string()});
  sendform();
  selected_ = at;
}

void SymbolFileEditor::DeleteCondition() {
  if (selected_ < 0 || IsDefaultRow(selected_)) return;
  rows_.erase(rows_.begin() + selected_);
  sendform();
  SelectRow(selected_);
}
