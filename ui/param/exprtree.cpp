/*
 * Holds a formula as a tree of nodes: it reads formula text into the tree through the core's scan,
 * writes the tree back as text, and carries out the edits that wrap, insert or delete functions. A
 * node's kind says what it computes and its role says which place it takes under its parent; the
 * writer rejects a function whose children have the wrong roles. Reading runs from Load through
 * ScanIntoTree, capture and build; writing runs from Write through WriteExprTree and writenode.
 * Items are indexes into one shared array whose freed slots are used again, so an item number
 * holds only until its node is deleted. Labels are stored with the items, so a change to a node in
 * place has to be followed by Relabel.
 */
#include "ui/param/exprtree.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <cctype>

#include "core/lang/exprparse.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "iface/exprtexts.h"
#include "iface/language.h"
#include "platform/base/codepage.h"

// ---------------------------------------------------------------- node

void CExprTreeNode::Reset() {
  // InitRole and InitBranch start from this state, so a reused node carries no brackets, format or
  // step bounds over from its earlier use.
  role = 0;
  kind = kExprNumber;
  format = 0;
  decimals = 3;
  trailing = 1;
  comparison = 0;
  stepup = 0;
  brackets = 0;
  condition.clear();
  stepvar.clear();
  lowerlimit.clear();
  value.clear();
}

namespace {

// A condition with a blank is kept bracketed, so that it reads back whole.
std::string bracketed(const std::string& cond) {
  // The test on the first character keeps a second pass from adding another pair: "A > 1" becomes
  // "(A > 1)", and that text then comes back unchanged.
  if (!cond.empty() && cond.find(' ') != std::string::npos && cond[0] != '(') return "(" + cond + ")";
  return cond;
}

// Only the first letter counts, in either case. An empty condition, or one with another first
// letter, is taken as the metric branch.
bool inchbranch(const std::string& cond) { return !cond.empty() && (cond[0] == 'I' || cond[0] == 'i'); }

}  // namespace

void CExprTreeNode::InitRole(int32_t r, const std::string& cond) {
  Reset();
  role = r;
  condition = bracketed(cond);
}

void CExprTreeNode::InitBranch(int32_t r, const std::string& cond, const std::string& var,
                               const std::string& lower, int32_t cmp) {
  Reset();
  role = r;
  // The branch's own limit is its condition; lower is the limit of the branch before it and serves
  // the label only, since the writer takes limits from the conditions.
  condition = bracketed(cond);
  SetStepBounds(var, lower, cmp);
}

void CExprTreeNode::CopyFrom(const CExprTreeNode& other) {
  *this = other;
  // A copied leaf with an empty value becomes an empty text constant, so that it still writes
  // something. For a function node this filling is unwanted: CopySubtree clears it again, and the
  // insert commands overwrite it through SetContent.
  if (value.empty()) value = "\"\"";
}

// A format node has neither value nor children. The writer of the enclosing NUMTEXT reads these
// three numbers straight from it.
void CExprTreeNode::SetFormat(int32_t f, int32_t d, int32_t t) {
  kind = kExprFormat;
  value.clear();
  format = f;
  decimals = d;
  trailing = t;
}

void CExprTreeNode::SetCondition(const std::string& cond) { condition = bracketed(cond); }

// The role gives the text in front and the kind gives the rest. A node with role 16 and kind
// kExprMax, for example, shows "VAL: MAXIMUM".
std::string CExprTreeNode::GetLabel(const std::string& exprname) const {
  std::string s;
  switch (role) {
    case 0: s = exprname + " = "; break;
    case 1: case 2: case 3: s = std::string("When UNITS ") + (inchbranch(condition) ? "I: " : "M: "); break;
    case 4: case 5: case 6: s = "IF " + condition + ": "; break;
    case 7: case 8: case 9: s = "ELSE: "; break;
    // The comparison decides which end of the range is closed. With limits 10 and 20 and variable
    // X, comparison 0 gives "WHEN 10<=X<20: " and comparison 1 gives "WHEN 10<X<=20: ".
    case 10:
      s = "WHEN " + lowerlimit + (comparison == 1 ? "<" : "<=") + stepvar + (comparison == 1 ? "<=" : "<") +
          condition + ": ";
      break;
    case 11: s = "WHEN " + stepvar + (comparison == 1 ? "<=" : "<") + condition + ": "; break;
    case 12: s = "STEP Otherwise: "; break;
    case 13: s = "+ "; break;
    case 14: s = "Value: "; break;
    case 15: s = "Format: "; break;
    case 16: case 18: case 20: case 23: case 25: case 27: s = "VAL: "; break;
    case 17: case 21: s = "MIN LIMIT: "; break;
    case 19: case 22: s = "MAX LIMIT: "; break;
    case 24: s = "ROUND TO NEAREST: "; break;
    case 26: s = "ROUND UP TO: "; break;
    case 28: s = "ROUND DOWN TO: "; break;
    default: break;
  }
  switch (kind) {
    case kExprConcat: s += "CONCATENATE"; break;
    case kExprNumText: s += "NUMBER TO TEXT"; break;
    case kExprFormat: {
      // Format 0 leaves decimals and trailing out of the label. Format 1 with 2 decimals and
      // trailing 0 reads "Decimal, 2 decimals, No trailing zeros".
      if (format == 0) {
        s += "Default Format";
        break;
      }
      s += format == 1 ? "Decimal" : format == 2 ? "Fractions" : "Sixteenths";
      char buf[32];
      std::snprintf(buf, sizeof buf, ", %d ", decimals);
      s += buf;
      s += "decimals, ";
      s += trailing != 0 ? "Trailing zeros" : "No trailing zeros";
      break;
    }
    case kExprUnits: case kExprBUnits: case kExprTUnits: s += "UNITS"; break;
    case kExprCase: case kExprBCase: case kExprTCase: s += "IF/ELSE"; break;
    case kExprStep: s += "STEP(" + value + ")"; break;
    case kExprMin: s += "MINIMUM"; break;
    case kExprMax: s += "MAXIMUM"; break;
    case kExprMinMax: s += "MINMAX"; break;
    case kExprRound: s += "ROUND"; break;
    case kExprRoundUp: s += "ROUNDUP"; break;
    case kExprRoundDown: s += "ROUNDDOWN"; break;
    default: s += value; break;
  }
  return s;
}

// ---------------------------------------------------------------- tree

bool CExprTree::Valid(ExprItem item) const {
  return item >= 0 && static_cast<size_t>(item) < items_.size() && items_[static_cast<size_t>(item)].used;
}

ExprItem CExprTree::InsertItem(ExprItem parent, ExprItem after, const CExprTreeNode& node) {
  // Both refusals, a dead parent here and an unknown sibling below, come before anything is
  // changed, so a kNoItem result leaves the tree as it was.
  if (parent != kNoItem && !Valid(parent)) return kNoItem;
  std::vector<ExprItem>& list = kids(parent);
  // The place is kept as an index, because a reference or iterator into the item array would not
  // survive its growth. With children 4 and 7 and after = 4, the index is 1 and the new item lands
  // between them.
  size_t at = list.size();
  if (after == kInsertFirst) {
    at = 0;
  } else if (after != kInsertLast) {
    auto it = std::find(list.begin(), list.end(), after);
    if (it == list.end()) return kNoItem;
    at = static_cast<size_t>(it - list.begin()) + 1;
  }
  ExprItem id;
  // The slot freed last is used first; the array grows only when no freed slot is left.
  if (!free_.empty()) {
    id = free_.back();
    free_.pop_back();
  } else {
    id = static_cast<ExprItem>(items_.size());
    items_.emplace_back();
  }
  entry& e = items_[static_cast<size_t>(id)];
  e = entry{};
  e.used = true;
  e.parent = parent;
  e.node = node;
  // The label is made once, from the node as it is now. Later changes through Node() don't reach
  // it without Relabel.
  e.label = node.GetLabel(name_);
  // The vector may have grown: take the list again.
  std::vector<ExprItem>& again = kids(parent);
  again.insert(again.begin() + static_cast<std::ptrdiff_t>(at), id);
  return id;
}

void CExprTree::DeleteItem(ExprItem item) {
  if (!Valid(item)) return;
  // This is a copy because each recursive call erases its item from the very list that would
  // otherwise be walked.
  const std::vector<ExprItem> children = items_[static_cast<size_t>(item)].children;
  for (ExprItem c : children) DeleteItem(c);
  // The item is unlinked while its parent is still recorded in the slot; the next step clears the
  // slot.
  std::vector<ExprItem>& list = kids(items_[static_cast<size_t>(item)].parent);
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
  items_[static_cast<size_t>(item)] = entry{};
  // From here on InsertItem may hand the same number to a new node, so an item kept from before
  // the deletion can come to name something else.
  free_.push_back(item);
}

void CExprTree::DeleteAll() {
  items_.clear();
  top_.clear();
  free_.clear();
}

// kNoItem is the answer for a top-level item and for a dead one alike. Children reads kNoItem as
// the top level, so the sibling functions check Valid before they combine the two.
ExprItem CExprTree::Parent(ExprItem item) const { return Valid(item) ? items_[static_cast<size_t>(item)].parent : kNoItem; }

const std::vector<ExprItem>& CExprTree::Children(ExprItem item) const {
  // Gives the reference something lasting to refer to when the item is dead. The other references
  // point into the tree and must not be kept across an insertion or deletion.
  static const std::vector<ExprItem> none;
  if (item == kNoItem) return top_;
  return Valid(item) ? items_[static_cast<size_t>(item)].children : none;
}

ExprItem CExprTree::Child(ExprItem item, size_t index) const {
  const std::vector<ExprItem>& list = Children(item);
  return index < list.size() ? list[index] : kNoItem;
}

ExprItem CExprTree::NextSibling(ExprItem item) const {
  if (!Valid(item)) return kNoItem;
  const std::vector<ExprItem>& list = Children(Parent(item));
  auto it = std::find(list.begin(), list.end(), item);
  return it != list.end() && it + 1 != list.end() ? *(it + 1) : kNoItem;
}

ExprItem CExprTree::PrevSibling(ExprItem item) const {
  if (!Valid(item)) return kNoItem;
  const std::vector<ExprItem>& list = Children(Parent(item));
  auto it = std::find(list.begin(), list.end(), item);
  return it != list.end() && it != list.begin() ? *(it - 1) : kNoItem;
}

void CExprTree::Relabel(ExprItem item) {
  // Needed after each change made through Node() that touches what GetLabel reads: role, kind,
  // value, condition, step bounds or format.
  if (Valid(item)) items_[static_cast<size_t>(item)].label = Node(item).GetLabel(name_);
}

void CExprTree::SetExpanded(ExprItem item, bool on) {
  if (Valid(item)) items_[static_cast<size_t>(item)].expanded = on;
}

void CExprTree::Flatten(std::vector<std::pair<ExprItem, int>>* out) const {
  // The result lists the visible rows from top to bottom, each with its depth; top-level items
  // have depth 0.
  out->clear();
  struct walker {
    const CExprTree& t;
    std::vector<std::pair<ExprItem, int>>* out;
    void go(ExprItem item, int depth) {
      out->emplace_back(item, depth);
      // A collapsed item is itself listed, but nothing below it is.
      if (!t.Expanded(item)) return;
      for (ExprItem c : t.Children(item)) go(c, depth + 1);
    }
  } w{*this, out};
  for (ExprItem top : top_) w.go(top, 0);
}

// ---------------------------------------------------------------- writing

namespace {

int familyindex(int32_t kind, int32_t first) { return kind - first; }

}  // namespace

namespace {

// An argument's text that holds a comma outside brackets and quotes would
// read back as several arguments (a blank the scan took as a separator can
// leave one so): it is written bracketed, which reads back as one.
std::string oneargument(const std::string& text) {
  // Follows bracket depth and the open quote, where a name part in square brackets counts as a
  // quote that ends at "]". "A,B" becomes "(A,B)", while "MAX(A,B)" stays as it is because its
  // comma lies at depth 1.
  int depth = 0;
  char quote = 0;
  for (char c : text) {
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'' || c == '[') {
      quote = c == '[' ? ']' : c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == ',' && depth == 0) {
      return "(" + text + ")";
    }
  }
  return text;
}

// Appends the node's text without its own outer brackets. The result is 0 on success; other
// numbers tell which check on the children failed, for instance 1 for a missing UNITS branch and 2
// for a wrong role there. On failure out keeps the text written up to that point.
int writenode(const CExprTree& tree, ExprItem item, std::string& out) {
  const CExprTreeNode& n = tree.Node(item);
  const std::vector<ExprItem>& kids = tree.Children(item);
  auto child = [&](size_t i) { return i < kids.size() ? kids[i] : kNoItem; };
  switch (n.kind) {
    case kExprConcat: {
      out += "STRING(";
      if (kids.empty()) return 7;
      for (size_t i = 0; i < kids.size(); ++i) {
        if (tree.Node(kids[i]).role != kRolePart) return 8;
        if (i > 0) out += ",";
        // Children go through WriteExprTree, not straight to this function, because that is where
        // their bracket pairs are added.
        if (int e = WriteExprTree(tree, kids[i], out); e != 0) return e;
      }
      out += ")";
      return 0;
    }
    case kExprNumText: {
      out += "NUMTEXT(";
      const ExprItem v = child(0), f = child(1);
      if (v == kNoItem || f == kNoItem) return 9;
      if (tree.Node(v).role != kRoleNumTextValue || tree.Node(f).role != kRoleNumTextFormat) return 10;
      if (int e = WriteExprTree(tree, v, out); e != 0) return e;
      // The format child is not written as a node: its numbers become the last three arguments.
      // Format 1 with 2 decimals and trailing zeros gives ",1,2,1)".
      const CExprTreeNode& fm = tree.Node(f);
      char buf[64];
      std::snprintf(buf, sizeof buf, ",%d,%d,%s)", fm.format, fm.decimals, fm.trailing == 0 ? "0" : "1");
      out += buf;
      return 0;
    }
    case kExprUnits: case kExprBUnits: case kExprTUnits: {
      static const char* const names[] = {"UNITS(", "BUNITS(", "TUNITS("};
      const int fam = familyindex(n.kind, kExprUnits);
      out += names[fam];
      const ExprItem a = child(0);
      if (a == kNoItem) return 1;
      if (tree.Node(a).role != kRoleUnits + fam) return 2;
      const ExprItem b = child(1);
      if (b == kNoItem) return 1;
      // The text has the metric value first, whatever the order in the tree. Only the first
      // child's condition is looked at; if it is the inch branch, the two are written the other
      // way round.
      const bool swapped = inchbranch(tree.Node(a).condition);
      if (int e = WriteExprTree(tree, swapped ? b : a, out); e != 0) return e;
      out += ",";
      if (int e = WriteExprTree(tree, swapped ? a : b, out); e != 0) return e;
      out += ")";
      return 0;
    }
    case kExprCase: case kExprBCase: case kExprTCase: {
      static const char* const names[] = {"CASE(", "BCASE(", "TCASE("};
      const int fam = familyindex(n.kind, kExprCase);
      out += names[fam];
      if (kids.empty()) return 3;
      // Each IF child writes its value and then its condition, and the ELSE child only its value.
      // IF A>1 with 5 and ELSE with 7 give CASE(5,A>1,7).
      for (size_t i = 0; i < kids.size(); ++i) {
        const CExprTreeNode& c = tree.Node(kids[i]);
        const bool isif = c.role == kRoleIf + fam;
        if (!isif && c.role != kRoleElse + fam) return 4;
        if (int e = WriteExprTree(tree, kids[i], out); e != 0) return e;
        // ELSE closes the call, so children after it are not written. Without an ELSE, the last IF
        // puts the closing bracket.
        if (!isif) {
          out += ")";
          return 0;
        }
        out += ",";
        out += c.condition;
        if (i + 1 < kids.size()) out += ",";
        else out += ")";
      }
      return 0;
    }
    case kExprStep: {
      out += n.stepup == 1 ? "STEPUP(" : "STEP(";
      out += oneargument(n.value);
      if (kids.empty()) return 5;
      // After the variable come value and limit in turn, then the value of the Otherwise branch.
      // Variable X, limits 10 and 20 and values 1, 2 and 3 give STEP(X,1,10,2,20,3). Lower limits
      // are left out, since each repeats the limit before it.
      for (size_t i = 0; i < kids.size(); ++i) {
        const CExprTreeNode& c = tree.Node(kids[i]);
        if (c.role < kRoleStepNext || c.role > kRoleStepOtherwise) return 6;
        out += ",";
        if (int e = WriteExprTree(tree, kids[i], out); e != 0) return e;
        if (c.role == kRoleStepOtherwise) {
          out += ")";
          return 0;
        }
        out += ",";
        out += c.condition;
        if (i + 1 == kids.size()) out += ")";
      }
      return 0;
    }
    case kExprMin: case kExprMax: case kExprMinMax: case kExprRound: case kExprRoundUp: case kExprRoundDown: {
      static const char* const names[] = {"MIN(", "MAX(", "MINMAX(", "ROUND(", "ROUNDUP(", "ROUNDDOWN("};
      // The three tables are indexed by the distance from kExprMin, so they depend on the six
      // kinds being numbered in this order. The numbers are node roles; each limit role is one
      // above its value role.
      static const int32_t valuerole[] = {16, 18, 20, 23, 25, 27};
      static const int32_t limitrole[] = {17, 19, 21, 24, 26, 28};
      const int fam = n.kind - kExprMin;
      out += names[fam];
      const ExprItem v = child(0);
      if (v == kNoItem) return 11;
      if (tree.Node(v).role != valuerole[fam]) return 12;
      if (int e = WriteExprTree(tree, v, out); e != 0) return e;
      out += ",";
      const ExprItem l = child(1);
      if (l == kNoItem) return 11;
      if (tree.Node(l).role != limitrole[fam]) return 12;
      if (int e = WriteExprTree(tree, l, out); e != 0) return e;
      if (n.kind == kExprMinMax) {
        out += ",";
        const ExprItem u = child(2);
        if (u == kNoItem) return 11;
        if (tree.Node(u).role != kRoleMinMaxUpper) return 12;
        if (int e = WriteExprTree(tree, u, out); e != 0) return e;
      }
      out += ")";
      return 0;
    }
    default:
      // A comma in a top-level value separates nothing, so that value is written unchanged. Below
      // a parent it would split into extra arguments.
      out += tree.Parent(item) != kNoItem ? oneargument(n.value) : n.value;
      return 0;
  }
}

}  // namespace

int WriteExprTree(const CExprTree& tree, ExprItem item, std::string& out) {
  // A dead item writes nothing and counts as success.
  if (!tree.Valid(item)) return 0;
  // A negative count must not reach the cast, where it would turn into a huge unsigned number. A
  // count of 2 writes "((" before the node and "))" after it.
  const size_t pairs = static_cast<size_t>(std::max(tree.Node(item).brackets, 0));
  out.append(pairs, '(');
  if (int e = writenode(tree, item, out); e != 0) return e;
  out.append(pairs, ')');
  return 0;
}

// ---------------------------------------------------------------- reading

// One scanned expression node, copied out of the core's scan so that the
// scan can end before the tree is built (a nested scan reuses the core's
// command text). Calls with more arguments than the scan reports keep their
// argument texts, each read by a scan of its own.
struct CExprTreeEditor::scanned {
  // The scan's number for the kind of expression. Code 0 stands for a plain leaf: a formula that
  // could not be scanned, or one nested too deep.
  int code = 0;
  std::string text;
  std::vector<std::unique_ptr<scanned>> args;
  bool rescan = false;  // args hold only their texts
  // Bracket pairs the formula wrote around the node: the scan's text of a
  // node leaves out the brackets that enclose it whole.
  int brackets = 0;
};

namespace {

// The end of a quoted text or name part opening at t[i], as the core reads it.
size_t opaqueend(const std::string& t, size_t i) { return opaquepartend(t.data(), t.size(), i, false); }

// The top-level arguments of a call text "NAME(a,b,...)", quotes and
// brackets kept whole; empty when the text is no such call.
std::vector<std::string> splitcall(const std::string& text) {
  std::vector<std::string> parts;
  const size_t open = text.find('(');
  if (open == std::string::npos || open == 0) return parts;
  // A character other than a letter, digit, "_" or "$" before the first bracket means the text is
  // no single call: "A+MAX(B,C)" stops at the "+".
  for (size_t i = 0; i < open; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!(std::isalnum(c) || c == '_' || c == '$')) return parts;
  }
  size_t close = text.size();
  while (close > open && text[close - 1] == ' ') --close;
  // The first test catches a text that ends right at its opening bracket.
  if (close == open + 1 || text[close - 1] != ')') return parts;
  int depth = 0;
  size_t start = open + 1;
  for (size_t i = open + 1; i + 1 < close; ++i) {
    const char c = text[i];
    // The character is taken before the jump, so commas and brackets inside a quoted part are
    // passed over. A jump that reaches the closing bracket means the quote does not end within the
    // call, and the text is not split.
    i = opaqueend(text, i);
    if (i >= close - 1) return {};
    if (c == '(') ++depth;
    else if (c == ')') {
      // The bracket opened after the name has closed before the end, as in "F(A)+(B)", so the text
      // as a whole is not one call.
      if (--depth < 0) return {};
    } else if (c == ',' && depth == 0) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (depth != 0) return {};
  // The last argument has no comma after it and is taken here. "F(A,B)" gives "A" and "B"; "F()"
  // gives one empty argument, not none.
  parts.push_back(text.substr(start, close - 1 - start));
  return parts;
}

constexpr int kMaxScanDepth = 200;

std::string trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return s.substr(a, b - a);
}

// Takes off one pair of brackets that encloses the text whole, and the
// blanks inside it; false when no pair does.
bool unwrap(std::string& t) {
  // Each refusal leaves t unchanged, so callers can unwrap in a loop until false comes back.
  if (t.size() < 2 || t.front() != '(' || t.back() != ')') return false;
  int depth = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    i = opaqueend(t, i);
    if (i >= t.size()) return false;
    // Depth falling to 0 before the last character means that the first and last brackets are no
    // pair, as in "(A)+(B)". "( A+B )" passes and becomes "A+B".
    if (c == '(') ++depth;
    else if (c == ')' && --depth == 0 && i + 1 < t.size()) return false;
  }
  if (depth != 0) return false;
  t = trimmed(t.substr(1, t.size() - 2));
  return true;
}

// The pairs of brackets around a node's scanned text in the text the
// formula wrote for it; 0 when the written text is not just that node.
int enclosing(const std::string& written, const std::string& scanned) {
  // Peels the written text until it equals the scanned one: "((A))" against "A" gives 2, while
  // "(A+B)*C" against "A" cannot be peeled and gives 0. The loop ends because each unwrap makes
  // the text shorter.
  const std::string inner = trimmed(scanned);
  std::string t = trimmed(written);
  int pairs = 0;
  while (t != inner) {
    if (!unwrap(t)) return 0;
    ++pairs;
  }
  return pairs;
}

// The calls the tree knows, by their scan codes.
bool iscall(int code) {
  // These are the codes that build turns into function nodes. A code handled there but not listed
  // here would not have its arguments split out of the text in capture.
  switch (code) {
    case 358: case 352: case 351: case 443: case 339: case 347: case 357: case 353: case 348:
    case 461: case 462: case 48: case 436: case 435: case 349: case 20001:
      return true;
    default:
      return false;
  }
}

// Copies the node and everything below it into out, depth first. The copies own their texts and
// arguments, so they outlast the scan. The bracket count is not set for the node itself: the
// caller does that afterwards, since only the caller has the text as it was written.
void capture(zdoc_tag* doc, zexprnode* node, void* outp, int depth) {
  using S = std::unique_ptr<CExprTreeEditor::scanned>;
  auto* out = static_cast<CExprTreeEditor::scanned*>(outp);
  int16_t code = 0;
  std::vector<char> text(static_cast<size_t>(kCmdTextSize) + 2, '\0');
  zexprnode* args[kExprOperands] = {};
  const int n = iscanexprnode(doc, node, &code, text.data(), args);
  out->code = code;
  out->text = qb::toutf8(text.data());
  // The text read above already holds the whole subexpression, so stopping here loses none of the
  // formula.
  if (depth > kMaxScanDepth) {
    // Deeper than any formula a user edits: one leaf.
    out->code = 0;
    return;
  }
  std::vector<std::string> parts;
  if (iscall(code)) {
    // The scan reports at most five arguments, and leaves some argument
    // lists as one separator chain: the call's own text tells them apart.
    parts = splitcall(out->text);
    // A call written with seven arguments splits into seven parts, which cannot match a report of
    // five at most. The parts are then kept as bare texts and build scans each one. When the
    // counts agree, the parts serve below to count the brackets.
    if (!parts.empty() && static_cast<int>(parts.size()) != n) {
      out->rescan = true;
      for (const std::string& p : parts) {
        S a(new CExprTreeEditor::scanned);
        a->text = p;
        out->args.push_back(std::move(a));
      }
      return;
    }
  }
  if (n == 1 && !iscall(code) && code < 20000 && args[0] != nullptr) {
    // A conversion the checker put around a value (a number shown as a
    // text) is no node of the formula: the value stands for it.
    S inner(new CExprTreeEditor::scanned);
    capture(doc, args[0], inner.get(), depth + 1);
    // Equal texts show that the outer node adds nothing to the formula, so the inner one takes its
    // place, code and arguments included.
    if (inner->text == out->text) {
      *out = std::move(*inner);
      return;
    }
    // A real one-argument node, such as a function unknown to the tree. The child is kept, but
    // build makes a leaf from the outer node's full text.
    out->args.push_back(std::move(inner));
    return;
  }
  // A null argument stays an empty node with code 0, so the later ones keep their positions. For
  // the written argument "(A+B)" and the scanned text "A+B" the bracket count becomes 1.
  for (int i = 0; i < n && i < kExprOperands; ++i) {
    S a(new CExprTreeEditor::scanned);
    if (args[i] != nullptr) capture(doc, args[i], a.get(), depth + 1);
    // The call's text keeps the brackets an argument was written in.
    if (static_cast<size_t>(i) < parts.size()) a->brackets = enclosing(parts[static_cast<size_t>(i)], a->text);
    out->args.push_back(std::move(a));
  }
}

// A leaf's source text with the brackets it was written in.
std::string leaftext(const CExprTreeEditor::scanned& s) {
  const size_t pairs = static_cast<size_t>(std::max(s.brackets, 0));
  return std::string(pairs, '(') + s.text + std::string(pairs, ')');
}

}  // namespace

// Adds the formula in text as the last child of parent and returns its top item. The node passed
// in supplies the place, that is role, condition and step bounds; kind, value and brackets come
// from the scan.
ExprItem CExprTreeEditor::ScanIntoTree(const std::string& text, const CExprTreeNode& node, ExprItem parent) {
  zdoc_tag* doc = ExprTreeDocument(doc_);
  zexprnode* root = nullptr;
  scanned s;
  bool ok = false;
  // A longer text is not scanned at all and ends up as one leaf, as does a text the scan rejects.
  if (text.size() <= static_cast<size_t>(kMaxExprText)) {
    const std::string core = qb::fromutf8(text);
    if (ibeginscanexpr(doc, core.c_str(), kExprGoalText, &root) == 1 && root != nullptr) {
      capture(doc, root, &s, 0);
      // Both sides have been through the same conversion, so a character that the conversion
      // changes cannot make them differ.
      s.brackets = enclosing(qb::toutf8(core), s.text);
      ok = true;
    }
    // Ends the scan after a failed start as well, and before build runs, which may start another
    // scan for an argument.
    iendscanexpr(doc);
  }
  if (!ok) {
    s = scanned{};
    s.code = 0;
    s.text = text;
  }
  ExprItem made = kNoItem;
  build(s, node, parent, &made);
  if (made == kNoItem) {
    CExprTreeNode leaf = node;
    leaf.SetContent(kExprNumber, text);
    made = tree_.InsertItem(parent, kInsertLast, leaf);
  }
  return made;
}

void CExprTreeEditor::build(const scanned& s, const CExprTreeNode& node, ExprItem parent, ExprItem* made) {
  // An argument known only by its text gets a scan of its own.
  auto arg = [&](size_t i, const CExprTreeNode& n, ExprItem under) {
    const scanned& a = *s.args[i];
    // Here only the argument's text is known. The new scan finds its kind and its brackets from
    // that text.
    if (s.rescan) {
      ScanIntoTree(trimmed(a.text), n, under);
      return;
    }
    ExprItem ignored = kNoItem;
    build(a, n, under, &ignored);
  };
  const size_t count = s.args.size();
  auto argtext = [&](size_t i) { return s.rescan ? trimmed(s.args[i]->text) : leaftext(*s.args[i]); };
  CExprTreeNode n = node;
  // A function node keeps the pairs as a count, which WriteExprTree writes around the call.
  n.brackets = s.brackets;
  auto insert = [&]() {
    *made = tree_.InsertItem(parent, kInsertLast, n);
    return *made;
  };
  auto leaf = [&](int32_t kind) {
    n.SetContent(kind, leaftext(s));
    // A leaf's value already contains its brackets; a count left standing would write them a
    // second time.
    n.brackets = 0;
    insert();
  };
  switch (s.code) {
    case 358: case 352: case 351: {
      if (count < 1) break;
      // The family number 0, 1 or 2 is the offset from CASE to BCASE and TCASE, for the kind and
      // for the branch roles alike. UNITS uses the same scheme.
      const int fam = s.code == 358 ? 0 : s.code == 352 ? 1 : 2;
      n.SetContent(kExprCase + fam, "");
      // The function node goes in before its arguments, because they need it as their parent.
      const ExprItem me = insert();
      // Arguments are taken in pairs of value and condition. For CASE(5,A>1,7), i = 0 makes an IF
      // branch with value 5 and condition A>1; i = 2 has no partner and makes the ELSE branch.
      for (size_t i = 0; i < count; i += 2) {
        CExprTreeNode b;
        if (i + 1 < count) b.InitRole(kRoleIf + fam, argtext(i + 1));
        else b.InitRole(kRoleElse + fam, "");
        arg(i, b, me);
      }
      return;
    }
    case 443: case 339: {
      if (count < 2) break;
      const int up = s.code == 339 ? 1 : 0;
      n.SetContent(kExprStep, argtext(0));
      n.stepup = up;
      const ExprItem me = insert();
      std::string previous;
      for (size_t i = 1; i < count; i += 2) {
        CExprTreeNode b;
        if (i + 1 < count) {
          const std::string limit = argtext(i + 1);
          // For STEP(X,1,10,2,20,3), i = 1 makes the first branch with limit 10 and no lower
          // limit, and i = 3 the next one with limit 20 and lower limit 10. At i = 5 no limit
          // follows, so value 3 goes to the Otherwise branch.
          b.InitBranch(i == 1 ? kRoleStepFirst : kRoleStepNext, limit, n.value, i == 1 ? "" : previous, up);
          // Taken from the node, not from the argument, so the lower limit shows the same brackets
          // as the limit it repeats.
          previous = b.condition;
        } else {
          b.InitBranch(kRoleStepOtherwise, "", n.value, "", up);
        }
        arg(i, b, me);
      }
      return;
    }
    case 347: {
      if (count != 3) break;
      n.SetContent(kExprMinMax, "");
      const ExprItem me = insert();
      for (size_t i = 0; i < 3; ++i) {
        CExprTreeNode b;
        b.InitRole(kRoleMinMaxValue + static_cast<int32_t>(i), "");
        arg(i, b, me);
      }
      return;
    }
    case 357: case 353: case 348: {
      if (count != 2) break;
      const int fam = s.code == 357 ? 0 : s.code == 353 ? 1 : 2;
      n.SetContent(kExprUnits + fam, "");
      const ExprItem me = insert();
      CExprTreeNode m, i;
      // The first argument is the metric value and the second the inch value, the order the writer
      // restores.
      m.InitRole(kRoleUnits + fam, "M");
      i.InitRole(kRoleUnits + fam, "I");
      arg(0, m, me);
      arg(1, i, me);
      return;
    }
    case 461: case 462: case 48: case 436: case 435: {
      if (count != 2) break;
      int32_t kind = 0, vrole = 0;
      switch (s.code) {
        case 461: kind = kExprMin; vrole = 16; break;
        case 462: kind = kExprMax; vrole = 18; break;
        case 48: kind = kExprRound; vrole = 23; break;
        case 436: kind = kExprRoundUp; vrole = 25; break;
        default: kind = kExprRoundDown; vrole = 27; break;
      }
      n.SetContent(kind, "");
      const ExprItem me = insert();
      CExprTreeNode v, l;
      v.InitRole(vrole, "");
      // The limit's role follows directly on the value's role: 16 and 17 for MIN, 23 and 24 for
      // ROUND.
      l.InitRole(vrole + 1, "");
      arg(0, v, me);
      arg(1, l, me);
      return;
    }
    case 349: {
      if (count != 4) break;
      n.SetContent(kExprNumText, "");
      const ExprItem me = insert();
      CExprTreeNode v;
      v.InitRole(kRoleNumTextValue, "");
      arg(0, v, me);
      // The format's numbers without their brackets: "%d" reads no "(".
      auto number = [&](size_t i) {
        std::string digits = trimmed(s.args[i]->text);
        while (unwrap(digits)) {
        }
        int v = 0;
        std::sscanf(digits.c_str(), "%d", &v);
        return v;
      };
      const int f = number(1), d = number(2), t = number(3);
      // Three arguments become a single node here, so it is put together by hand and not through
      // arg.
      CExprTreeNode fm;
      fm.InitRole(kRoleNumTextFormat, "");
      fm.SetFormat(f, d, t != 0 ? 1 : 0);
      tree_.InsertItem(me, kInsertLast, fm);
      return;
    }
    case 20001: {
      if (count < 1) break;
      n.SetContent(kExprConcat, "");
      const ExprItem me = insert();
      for (size_t i = 0; i < count; ++i) {
        CExprTreeNode p;
        p.InitRole(kRolePart, "");
        arg(i, p, me);
      }
      return;
    }
    case 20000: case 346:
      leaf(kExprText);
      return;
    case 20004:
      leaf(kExprTextVar);
      return;
    default:
      leaf(kExprNumber);
      return;
  }
  // A known call with an argument count the scanner never makes: kept as
  // its text, so that nothing of the formula is lost.
  leaf(kExprNumber);
}

void CExprTreeEditor::Load(const std::string& text) {
  tree_.DeleteAll();
  CExprTreeNode root;
  root.InitRole(kRoleRoot, "");
  ExprItem item;
  // An empty formula gets a text node as its root without a scan, so the tree has a root to edit
  // after each load.
  if (text.empty()) {
    root.SetContent(kExprText, "");
    item = tree_.InsertItem(kNoItem, kInsertLast, root);
  } else {
    item = ScanIntoTree(text, root, kNoItem);
  }
  tree_.SetExpanded(item, true);
}

int CExprTreeEditor::Write(std::string* out) const {
  *out = "0";
  // With no root the preset "0" stays and the result counts as success. Otherwise the result is
  // that of WriteExprTree, and out is complete only when it is 0.
  const ExprItem root = tree_.Root();
  if (root == kNoItem || tree_.Node(root).role != kRoleRoot) return 0;
  out->clear();
  return WriteExprTree(tree_, root, *out);
}

// ---------------------------------------------------------------- shared operations

ExprItem CExprTreeEditor::CopySubtree(ExprItem source, ExprItem newparent, ExprItem after) {
  if (!tree_.Valid(source)) return kNoItem;
  CExprTreeNode n;
  n.CopyFrom(tree_.Node(source));
  // A formula node's empty value is no text constant.
  if (tree_.Node(source).value.empty() && tree_.Node(source).kind != kExprNumber &&
      tree_.Node(source).kind != kExprText && tree_.Node(source).kind != kExprTextVar)
    n.value.clear();
  const ExprItem copy = tree_.InsertItem(newparent, after, n);
  // The open state belongs to the item, not to the node, so it has to be carried over separately.
  tree_.SetExpanded(copy, tree_.Expanded(source));
  // Copied by value: a reference to the child list would dangle once an insertion makes the item
  // array grow.
  const std::vector<ExprItem> kids = tree_.Children(source);
  for (ExprItem c : kids) CopySubtree(c, copy);
  return copy;
}

void CExprTreeEditor::copychildren(ExprItem from, ExprItem to) {
  const std::vector<ExprItem> kids = tree_.Children(from);
  for (ExprItem c : kids) CopySubtree(c, to);
}

float CExprTreeEditor::evallimit(const std::string& text, int* failed) {
  return ExprTreeEvalLimit(doc_, view_, text, failed);
}

// Finds the sibling after which a branch with this limit belongs, and depends on the branches
// already standing in rising order. With limits 10 and 20, a new 15 goes after the 10 and a new 5
// goes first.
ExprItem CExprTreeEditor::FindStepInsertPoint(ExprItem step, const std::string& limit) {
  int failed = 0;
  const float value = evallimit(limit, &failed);
  ExprItem before = kInsertFirst;
  for (ExprItem c : tree_.Children(step)) {
    const CExprTreeNode& n = tree_.Node(c);
    // The search stops here, so the Otherwise branch stays last whatever the new limit is.
    if (n.role == kRoleStepOtherwise) break;
    int f = 0;
    const float v = evallimit(n.condition, &f);
    // An equal limit is passed, so the new branch goes behind the one that already has that limit.
    if (v > value) break;
    before = c;
  }
  return before;
}

void CExprTreeEditor::RenumberStepBranches(ExprItem step) {
  if (!tree_.Valid(step)) return;
  tree_.Relabel(step);
  // The loop below only changes nodes and inserts none, so the references to this node and to its
  // branches stay good.
  const CExprTreeNode& s = tree_.Node(step);
  const std::vector<ExprItem> kids = tree_.Children(step);
  std::string previous;
  for (size_t i = 0; i < kids.size(); ++i) {
    CExprTreeNode& c = tree_.Node(kids[i]);
    if (c.role < kRoleStepNext || c.role > kRoleStepOtherwise) break;
    // Whatever branch is last becomes Otherwise. If the old Otherwise was deleted from 10, 20,
    // Otherwise, the branch with limit 20 takes over; its limit stays stored but is neither shown
    // nor written.
    if (i + 1 == kids.size()) c.role = kRoleStepOtherwise;
    else c.role = i == 0 ? kRoleStepFirst : kRoleStepNext;
    // Links each lower limit to the limit before it again and takes variable and comparison from
    // the STEP node, so branches inserted with blank bounds are completed here.
    c.SetStepBounds(s.value, i == 0 ? "" : previous, s.stepup);
    previous = c.condition;
    tree_.Relabel(kids[i]);
  }
}

void CExprTreeEditor::RenumberCaseBranches(ExprItem casenode) {
  if (!tree_.Valid(casenode)) return;
  const int fam = tree_.Node(casenode).kind - kExprCase;
  // A node that is no CASE, BCASE or TCASE is left alone.
  if (fam < 0 || fam > 2) return;
  const std::vector<ExprItem> kids = tree_.Children(casenode);
  for (size_t i = 0; i < kids.size(); ++i) {
    CExprTreeNode& c = tree_.Node(kids[i]);
    if (c.role != kRoleIf + fam && c.role != kRoleElse + fam) break;
    // Only the last branch is ELSE. When the old ELSE has been deleted, the last IF becomes it and
    // its condition drops out of the label and the text.
    c.role = i + 1 < kids.size() ? kRoleIf + fam : kRoleElse + fam;
    tree_.Relabel(kids[i]);
  }
}

// Puts the child's content in the parent's place. Role, condition and step bounds of the parent
// stay, so it still fits under its own parent.
void CExprTreeEditor::CollapseIntoChild(ExprItem child, ExprItem parent) {
  if (!tree_.Valid(child) || !tree_.Valid(parent)) return;
  CExprTreeNode& p = tree_.Node(parent);
  const CExprTreeNode& c = tree_.Node(child);
  p.SetContent(c.kind, c.value);
  // What makes the child's function what it is goes along (a STEPUP stays one).
  p.stepup = c.stepup;
  p.format = c.format;
  p.decimals = c.decimals;
  p.trailing = c.trailing;
  p.brackets = c.brackets;
  tree_.Relabel(parent);
  // Everything needed from p and c has been read by now, since inserting the copies may move the
  // item array. The child can go only after its own children have been copied.
  copychildren(child, parent);
  tree_.DeleteItem(child);
}

// ---------------------------------------------------------------- commands

ExprItem CExprTreeEditor::inplace(ExprItem item, const CExprTreeNode& node) {
  // The new node lands directly before item, which stays in the tree. Commands that wrap an item
  // use its content afterwards and then delete it.
  const ExprItem prev = tree_.PrevSibling(item);
  return tree_.InsertItem(tree_.Parent(item), prev == kNoItem ? kInsertFirst : prev, node);
}

void CExprTreeEditor::ConvertUnitsText(std::string& text, int direction, uint32_t* message, std::string* detail) {
  zdoc_tag* doc = ExprTreeDocument(doc_);
  std::string core = qb::fromutf8(text);
  if (core.size() > kMaxFormulaText) core.resize(kMaxFormulaText);
  std::vector<char> out(4096, '\0'), a(4096, '\0'), b(4096, '\0');
  const int r = iconvertunits(doc, core.c_str(), 1.0, direction, 0, out.data(), a.data(), b.data());
  // Puts a zero at the end of each buffer whatever the call left there, so reading them as C
  // strings stops inside them.
  out.back() = a.back() = b.back() = '\0';
  // Only these two results replace the text. For the others it stays as it was and the cause is
  // reported through message.
  if (r == 0 || r == 1) {
    text = qb::toutf8(out.data());
    return;
  }
  if (message == nullptr) return;
  switch (r) {
    case 2: {
      *message = 22208;
      std::string d;
      // With both names filled in, as X and Y, the detail reads "X" , "Y" after a leading blank.
      if (a[0] != '\0') d += " \"" + qb::toutf8(a.data()) + "\"";
      if (b[0] != '\0') d += " , \"" + qb::toutf8(b.data()) + "\"";
      if (detail != nullptr) *detail = d;
      break;
    }
    case 3: *message = 22209; break;
    case 4: *message = 22210; break;
    case 5:
      *message = 22211;
      if (detail != nullptr) *detail = " \"" + text + "\"";
      break;
    default: break;
  }
}

// Counts in the coding the core receives, in which a character may take fewer bytes than in UTF-8.
size_t FormulaTextLength(const std::string& text) { return qb::fromutf8(text).size(); }

// Replaces item by a UNITS function whose metric and inch branches both hold the item's formula,
// one of them converted where the document's unit scale calls for it. Returns the new function
// node, or kNoItem if the item is dead or its text too long.
ExprItem CExprTreeEditor::InsertUnits(ExprItem item, uint32_t* message, std::string* detail) {
  if (message != nullptr) *message = 0;
  if (!tree_.Valid(item)) return kNoItem;
  std::string written;
  // Only a subtree that writes without error can be refused for its length. One that doesn't goes
  // on and is copied node by node below.
  if (WriteExprTree(tree_, item, written) == 0 && FormulaTextLength(written) > kMaxFormulaText) {
    if (message != nullptr) *message = 22243;
    return kNoItem;
  }
  // The branches open as the selected subtree was open: the selected item
  // counts as open, then its descendants in pre-order.
  std::vector<bool> states{true};
  {
    // Children are pushed in reverse, so that the first one is popped first and the states come
    // out in pre-order.
    std::vector<ExprItem> stack(tree_.Children(item).rbegin(), tree_.Children(item).rend());
    while (!stack.empty()) {
      const ExprItem c = stack.back();
      stack.pop_back();
      states.push_back(tree_.Expanded(c));
      stack.insert(stack.end(), tree_.Children(c).rbegin(), tree_.Children(c).rend());
    }
  }
  // Walks a new branch in the same order as the states were collected. They are matched by
  // position alone, and the walk ends when either side runs out.
  auto restore = [&](ExprItem top) {
    size_t at = 0;
    std::vector<ExprItem> stack{top};
    while (!stack.empty() && at < states.size()) {
      const ExprItem c = stack.back();
      stack.pop_back();
      tree_.SetExpanded(c, states[at++]);
      stack.insert(stack.end(), tree_.Children(c).rbegin(), tree_.Children(c).rend());
    }
  };
  // Held by value, because the insertions below may move the item array.
  const CExprTreeNode sel = tree_.Node(item);
  // Kinds that yield a text get TUNITS and are not converted; all others get UNITS.
  const bool text = sel.kind == kExprConcat || sel.kind == kExprText || sel.kind == kExprTextVar ||
                    sel.kind == kExprNumText || sel.kind == kExprTUnits || sel.kind == kExprTCase;
  const int32_t kind = text ? kExprTUnits : kExprUnits;
  const int32_t role = text ? kRoleUnits + 2 : kRoleUnits;
  CExprTreeNode n;
  n.CopyFrom(sel);
  n.SetContent(kind, "");
  // The brackets were the selected node's: they go into its branches.
  n.brackets = 0;
  const ExprItem made = inplace(item, n);
  zdoc_tag* unitsdoc = ExprTreeDocument(doc_);
  // Without a document the scale is 1, which below leads to a converted inch branch.
  const float scale = unitsdoc != nullptr ? unitsdoc->unitscale : 1.0f;
  for (int branch = 0; branch < 2; ++branch) {
    CExprTreeNode b;
    b.InitRole(role, branch == 0 ? "M" : "I");
    std::string t;
    ExprItem under;
    // The item is still in the tree in both rounds, so each branch starts from the unconverted
    // formula. If it cannot be written, its nodes are copied directly and no conversion takes
    // place.
    if (WriteExprTree(tree_, item, t) != 0) {
      b.SetContent(sel.kind, sel.value);
      b.stepup = sel.stepup;
      b.SetStepBounds(sel.stepvar, sel.lowerlimit, sel.comparison);
      b.format = sel.format;
      b.decimals = sel.decimals;
      b.trailing = sel.trailing;
      b.brackets = sel.brackets;
      under = tree_.InsertItem(made, kInsertLast, b);
      copychildren(item, under);
    } else {
      if (!text) {
        // At scale 25.4 the difference is 0 and the metric branch is converted. At scale 1 it is
        // 24.4, more than 20, and the inch branch is. At scale 10 it is 15.4 and both stay as
        // written.
        if (branch == 0 && std::fabs(scale - 25.4f) <= 1.0f) ConvertUnitsText(t, 1, message, detail);
        if (branch == 1 && std::fabs(scale - 25.4f) > 20.0f) ConvertUnitsText(t, 0, message, detail);
      }
      under = ScanIntoTree(t, b, made);
    }
    restore(under);
  }
  // Deleted only now, since both branches were made from it.
  tree_.DeleteItem(item);
  tree_.SetExpanded(made, true);
  tree_.SetExpanded(tree_.Child(made, 0), true);
  tree_.SetExpanded(tree_.Child(made, 1), true);
  return made;
}

ExprItem CExprTreeEditor::InsertIf(ExprItem item, const std::string& ifexpr, const std::string& ifvalue,
                                   const std::string& elsevalue) {
  if (!tree_.Valid(item)) return kNoItem;
  CExprTreeNode& n = tree_.Node(item);
  // Only a number or text leaf can be turned into an IF/ELSE. The leaf itself becomes the
  // function, and its old value gives way to the two values passed in.
  if (n.kind != kExprNumber && n.kind != kExprText) return kNoItem;
  // Must be read before SetContent overwrites the kind. It decides between CASE and TCASE and sets
  // the kind of both branches.
  const bool text = n.kind == kExprText;
  n.SetContent(text ? kExprTCase : kExprCase, "");
  tree_.Relabel(item);
  CExprTreeNode a, b;
  a.InitRole(text ? kRoleIf + 2 : kRoleIf, ifexpr);
  a.SetContent(text ? kExprText : kExprNumber, ifvalue);
  b.InitRole(text ? kRoleElse + 2 : kRoleElse, "");
  b.SetContent(text ? kExprText : kExprNumber, elsevalue);
  tree_.InsertItem(item, kInsertLast, a);
  tree_.InsertItem(item, kInsertLast, b);
  tree_.SetExpanded(item, true);
  return item;
}

ExprItem CExprTreeEditor::InsertCaseEntry(ExprItem branch, const std::string& ifexpr, const std::string& ifvalue) {
  if (!tree_.Valid(branch)) return kNoItem;
  const int32_t role = tree_.Node(branch).role;
  if (role < kRoleIf || role > kRoleElse + 2) return kNoItem;
  // IF roles run from 4 to 6 and ELSE roles from 7 to 9, so the remainder gives the family for
  // both: role 8 gives (8 - 4) % 3 = 1, the BCASE family.
  const int fam = (role - kRoleIf) % 3;
  CExprTreeNode n;
  n.InitRole(kRoleIf + fam, ifexpr);
  n.SetContent(fam == 2 ? kExprText : kExprNumber, ifvalue);
  // The new IF stands directly before the chosen branch, so an ELSE stays last.
  return inplace(branch, n);
}

ExprItem CExprTreeEditor::InsertStepEntry(ExprItem branch, const std::string& var, const std::string& limit,
                                          const std::string& value) {
  if (!tree_.Valid(branch)) return kNoItem;
  const CExprTreeNode& sel = tree_.Node(branch);
  if (sel.role < kRoleStepNext || sel.role > kRoleStepOtherwise) return kNoItem;
  const ExprItem step = tree_.Parent(branch);
  CExprTreeNode n;
  // Role and lower limit are provisional. RenumberStepBranches sets them once the branch is in its
  // place.
  n.InitBranch(kRoleStepNext, limit, var, "", sel.comparison);
  n.SetContent(kExprNumber, value);
  // The limit decides the place, not the selected branch, which only tells which STEP is meant and
  // which comparison it uses.
  const ExprItem made = tree_.InsertItem(step, FindStepInsertPoint(step, n.condition), n);
  RenumberStepBranches(step);
  return made;
}

ExprItem CExprTreeEditor::InsertStep(ExprItem item, const std::string& var, const std::string& limit,
                                     const std::string& value, const std::string& otherwise) {
  if (!tree_.Valid(item) || tree_.Node(item).kind != kExprNumber) return kNoItem;
  CExprTreeNode& n = tree_.Node(item);
  n.SetContent(kExprStep, var);
  // Agrees with the comparison 0 given to both branches: a value equal to the limit belongs to the
  // branch after it.
  n.stepup = 0;
  tree_.Relabel(item);
  CExprTreeNode a, b;
  a.InitBranch(kRoleStepFirst, limit, var, "", 0);
  a.SetContent(kExprNumber, value);
  b.InitBranch(kRoleStepOtherwise, "", var, "", 0);
  b.SetContent(kExprNumber, otherwise);
  tree_.InsertItem(item, kInsertLast, a);
  tree_.InsertItem(item, kInsertLast, b);
  tree_.SetExpanded(item, true);
  return item;
}

ExprItem CExprTreeEditor::InsertMinMax(ExprItem item, int radio) {
  if (!tree_.Valid(item)) return kNoItem;
  const int32_t kind = radio == 1 ? kExprMin : radio == 2 ? kExprMax : kExprMinMax;
  const int32_t vrole = radio == 1 ? 16 : radio == 2 ? 18 : 20;
  CExprTreeNode n;
  // The wrapper takes role, condition and step bounds from the item, so it fits the same place
  // under the parent.
  n.CopyFrom(tree_.Node(item));
  n.SetContent(kind, "");
  n.brackets = 0;
  const ExprItem made = inplace(item, n);
  const int args = kind == kExprMinMax ? 3 : 2;
  for (int i = 0; i < args; ++i) {
    // Each argument, limits included, starts as a full copy of the item, brackets and children
    // too. The node is read afresh in each round because the insertions may have moved the array.
    CExprTreeNode a = tree_.Node(item);
    a.role = vrole + i;
    const ExprItem c = tree_.InsertItem(made, kInsertLast, a);
    copychildren(item, c);
    tree_.SetExpanded(c, tree_.Expanded(item));
  }
  tree_.DeleteItem(item);
  tree_.SetExpanded(made, true);
  tree_.SetExpanded(tree_.Child(made, 0), true);
  tree_.SetExpanded(tree_.Child(made, 1), true);
  return made;
}

ExprItem CExprTreeEditor::InsertRound(ExprItem item, int radio, const std::string& limit) {
  if (!tree_.Valid(item)) return kNoItem;
  const int32_t kind = radio == 1 ? kExprRoundUp : radio == 2 ? kExprRoundDown : kExprRound;
  const int32_t vrole = radio == 1 ? 25 : radio == 2 ? 27 : 23;
  CExprTreeNode n;
  n.CopyFrom(tree_.Node(item));
  n.SetContent(kind, "");
  n.brackets = 0;
  const ExprItem made = inplace(item, n);
  CExprTreeNode v = tree_.Node(item);
  v.role = vrole;
  const ExprItem c = tree_.InsertItem(made, kInsertLast, v);
  copychildren(item, c);
  CExprTreeNode s;
  s.InitRole(vrole + 1, "");
  // ROUND and its variants need two arguments, so an empty limit becomes 0.
  s.SetContent(kExprNumber, limit.empty() ? "0" : limit);
  tree_.InsertItem(made, kInsertLast, s);
  tree_.DeleteItem(item);
  tree_.SetExpanded(made, true);
  tree_.SetExpanded(tree_.Child(made, 0), true);
  return made;
}

// Removes item and mends its parent according to the role the item had, so that the function left
// over can still be written. Returns the parent, or kNoItem when nothing was deleted or no parent
// remains.
ExprItem CExprTreeEditor::Delete(ExprItem item, uint32_t* message) {
  if (message != nullptr) *message = 0;
  if (!tree_.Valid(item)) return kNoItem;
  const int32_t role = tree_.Node(item).role;
  if (role == kRoleRoot) {
    if (message != nullptr) *message = 22189;
    return kNoItem;
  }
  // The value of NUMTEXT and MINMAX and the format have nothing to fall back on.
  if (role == kRoleNumTextValue || role == kRoleNumTextFormat || role == kRoleMinMaxValue) return kNoItem;
  // Role and parent are read beforehand, because DeleteItem clears the slot.
  const ExprItem parent = tree_.Parent(item);
  tree_.DeleteItem(item);
  if (!tree_.Valid(parent)) return kNoItem;
  const std::vector<ExprItem>& left = tree_.Children(parent);
  const bool one = left.size() == 1;
  if ((role >= 1 && role <= 3) || role == kRolePart) {
    // UNITS gives way to its remaining branch. STRING does so only when a single part is left;
    // with more parts it stays as it is.
    if (one) CollapseIntoChild(left[0], parent);
  } else if ((role >= 16 && role <= 19) || (role >= 23 && role <= 28)) {
    // Of the two arguments the one left replaces the function: ROUND(A,2) becomes A if the 2 is
    // deleted, and 2 if the A is.
    if (!left.empty()) CollapseIntoChild(left[0], parent);
  } else if (role >= 4 && role <= 9) {
    // With several branches left, deleting an IF keeps a valid order; only a deleted ELSE needs
    // another branch to take its part.
    if (one) CollapseIntoChild(left[0], parent);
    else if (role >= kRoleElse) RenumberCaseBranches(parent);
  } else if (role >= 10 && role <= 12) {
    // Deleting a branch also changes the lower limit of the one after it, so the rest are always
    // renumbered.
    if (one) CollapseIntoChild(left[0], parent);
    else RenumberStepBranches(parent);
  } else if ((role == kRoleMinMaxLower || role == kRoleMinMaxUpper) && left.size() == 2) {
    // MINMAX clamps between its lower and upper limit: the limit that stays
    // keeps its meaning (without the lower limit only the upper one bounds
    // the value from above: MIN; without the upper one, MAX).
    const bool nolower = role == kRoleMinMaxLower;
    CExprTreeNode& p = tree_.Node(parent);
    p.SetContent(nolower ? kExprMin : kExprMax, "");
    // Value first and limit second is the order the writer expects for MIN and MAX, so only the
    // roles change. MINMAX(A,1,9) without its 1 becomes MIN(A,9).
    tree_.Node(left[0]).role = nolower ? kRoleMinValue : kRoleMaxValue;
    tree_.Node(left[1]).role = nolower ? kRoleMinLimit : kRoleMaxLimit;
    tree_.Relabel(parent);
    tree_.Relabel(left[0]);
    tree_.Relabel(left[1]);
  }
  return parent;
}

ExprItem CExprTreeEditor::ReplaceStepLimit(ExprItem branch, const std::string& limit) {
  if (!tree_.Valid(branch)) return kNoItem;
  const CExprTreeNode old = tree_.Node(branch);
  // The Otherwise branch has no limit to replace.
  if (old.role != kRoleStepNext && old.role != kRoleStepFirst) return kNoItem;
  const ExprItem step = tree_.Parent(branch);
  CExprTreeNode n;
  n.InitBranch(kRoleStepNext, limit, old.stepvar, "", old.comparison);
  n.SetContent(old.kind, old.value);
  n.format = old.format;
  n.decimals = old.decimals;
  n.trailing = old.trailing;
  n.stepup = old.stepup;
  n.brackets = old.brackets;
  // The old branch must not stand in the way of its own new place.
  ExprItem after = FindStepInsertPoint(step, n.condition);
  // With limits 10, 20 and 30, changing 20 to 35 puts the new branch after the 30. Changing it to
  // 25 finds the old branch itself, and the new one goes after the 10 instead.
  if (after == branch) after = tree_.PrevSibling(branch) == kNoItem ? kInsertFirst : tree_.PrevSibling(branch);
  const ExprItem made = tree_.InsertItem(step, after, n);
  copychildren(branch, made);
  tree_.DeleteItem(branch);
  // Runs after the old branch is gone, so that its limit cannot become a neighbour's lower limit.
  RenumberStepBranches(step);
  return made;
}
