/*
 * Converts table expressions between their text and the records ztableexpr and zmodifylist, in
 * both directions. Writing goes through a bounded writer that either delivers the whole text or
 * empties it and sets "UITBUF". Parsing opens a scan, moves an outer MODIFY into the list, reads
 * the node beneath it into the record and ends the scan. Ending a scan takes no handle, so
 * whatever is needed from the nodes is copied out first. An expression that is no table form stays
 * in the record as plain text, and the writer gives it back as such.
 */
#include "core/func/tableexpr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/func/numparse.h"
#include "core/lang/exprparse.h"
#include "core/lang/message.h"
#include "core/lang/vocabids.h"
#include "core/model/work.h"

namespace {

// ---------------------------------------------------------------- writing

// A text being written into a buffer of fixed size; a write that does not
// fit marks it overflowed and changes nothing.
struct zwriter {
  char* out;
  int size;
  int length;
  // Once set it stays set: later writes do nothing, so the builders can write piece after piece
  // and leave the check to finish().
  bool overflow;

  void text(const char* t) {
    const int n = static_cast<int>(strnlen(t, kTableExprSize));
    // The >= keeps one byte for the NUL: with size 10 and length 6, three characters fit and four
    // do not.
    if (overflow || length + n >= size) {
      overflow = true;
      return;
    }
    // The NUL is copied along because the append calls for numbers get only the buffer, not the
    // length, and so depend on a terminated text.
    std::memcpy(out + length, t, static_cast<size_t>(n) + 1);
    length += n;
  }
  void integer(long v) {
    char t[24];
    std::snprintf(t, sizeof t, "%ld", v);
    text(t);
  }
  void number(float v) {
    if (overflow) return;
    // Nothing here writes a separator before a number; the builders rely on this call to supply
    // the comma.
    length = appendexprnumbercomma(out, size, v);
    if (!msgok()) {
      // The failed append is turned into the overflow mark, so the writer ends with the single
      // message set in finish(). A message already pending before the call counts as a failure
      // too.
      clearmsg();
      overflow = true;
    }
  }
  // Ends the text: an overflow empties it and reports "UITBUF".
  void finish() {
    if (!overflow) return;
    out[0] = '\0';
    setmsg("UITBUF");
  }
};

zwriter startwriter(char* out, int size) {
  out[0] = '\0';
  return zwriter{out, size, 0, size <= 0};
}

// ---------------------------------------------------------------- scanning

// Every argument of a function node, in source order: variadic calls keep
// theirs as a chain of separators.
void callarguments(zexprnode* node, std::vector<zexprnode*>* args) {
  args->clear();
  // The kind of the first operand alone tells the two layouts apart: a separator there means a
  // chain, anything else means the arguments sit directly in the operands. Null operands are
  // dropped in both layouts, which moves later arguments up by one position.
  zexprnode* first = node->operand[0];
  if (first == nullptr) return;
  if (first->kind != EXPR_SEPARATOR) {
    for (zexprnode* a : node->operand)
      if (a != nullptr) args->push_back(a);
    return;
  }
  // separator(separator(a, b), c): down the left edge, then the right
  // operands back up.
  std::vector<zexprnode*> rights;
  // For a, b, c the walk collects c and then b and stops at a; pushing a first and the collected
  // ones in reverse gives a, b, c.
  zexprnode* s = first;
  while (s != nullptr && s->kind == EXPR_SEPARATOR) {
    rights.push_back(s->operand[1]);
    s = s->operand[0];
  }
  if (s != nullptr) args->push_back(s);
  for (auto it = rights.rbegin(); it != rights.rend(); ++it)
    if (*it != nullptr) args->push_back(*it);
}

// The source text of a node (kCmdTextSize + 1 bytes).
void nodetext(zexprnode* node, char* text) {
  // The scanner also delivers a code and the operands; both are discarded, as only the text is
  // wanted.
  int16_t code = 0;
  zexprnode* args[kExprOperands];
  iscanexprnode_impl(node, &code, text, args);
}

// The top node of a scan: brackets around the whole expression are passed.
zexprnode* topnode(zexprnode* root) {
  zexprnode* n = root;
  // A bracket with a second operand is not passed, since stepping to its first operand would lose
  // the other.
  while (n != nullptr && n->kind == EXPR_BRACKET && n->operand[0] != nullptr && n->operand[1] == nullptr)
    n = n->operand[0];
  return n;
}

// Source texts of nodes, cut to the records' text size.
struct zscantext {
  char text[kCmdTextSize + 1];
};

// Cuts the text to size - 1 characters and always terminates it; size must be at least 1.
void copytext(const char* from, char* to, int size) {
  const size_t n = strnlen(from, static_cast<size_t>(size - 1));
  std::memcpy(to, from, n);
  to[n] = '\0';
}

// The value of a node's source text as a number; it starts at 0 for a text that does not convert.
float numberof(zexprnode* node) {
  auto t = std::make_unique<zscantext>();
  nodetext(node, t->text);
  float v = 0.0f;
  texttonumber(t->text, &v);
  return v;
}

// Reads only the leading integer of the node's text: "2.7" gives 2, and a text that begins with no
// number, such as a variable name, gives 0.
long integerof(zexprnode* node) {
  auto t = std::make_unique<zscantext>();
  nodetext(node, t->text);
  char* end = nullptr;
  const long v = std::strtol(t->text, &end, 10);
  return end == t->text ? 0 : v;
}

// Leaves a record that is no table (istable 0) but carries the given text, so that tableexprtext
// writes the expression back unchanged. The record is cleared before the copy, so text must not
// point into it.
void resettable(const char* text, ztableexpr* table) {
  std::memset(table, 0, sizeof *table);
  copytext(text != nullptr ? text : "", table->text, kTableExprSize);
}

// Fills the list from the arguments of a MODIFY node; false when they
// announce more entries than the list holds.
bool parsemodifyargs(const std::vector<zexprnode*>& args, zmodifylist* list) {
  // The first argument is the expression being modified; the rest are groups of condition,
  // operation and amount. Seven arguments give (7 - 1) / 3 = 2 entries, and with six the
  // incomplete second group is ignored.
  const int count = args.empty() ? 0 : (static_cast<int>(args.size()) - 1) / 3;
  if (count > kModifyEntries) return false;
  auto t = std::make_unique<zscantext>();
  for (int i = 0; i < count; ++i) {
    zmodifyentry& e = list->entries[i];
    nodetext(args[static_cast<size_t>(1 + 3 * i)], t->text);
    copytext(t->text, e.condition, kTableTextSize);
    e.operation = static_cast<int32_t>(integerof(args[static_cast<size_t>(2 + 3 * i)]));
    e.amount = numberof(args[static_cast<size_t>(3 + 3 * i)]);
  }
  // Set only after the entries are filled; a refused list keeps the count the caller gave it.
  list->count = count;
  return true;
}

// Reads a table form from a node into the record; false when the text
// announces more than the record holds.
bool parsetablenode(zexprnode* node, ztableexpr* table) {
  std::vector<zexprnode*> args;
  auto t = std::make_unique<zscantext>();
  const int kind = node->kind;
  if (kind == FUNC_TABLE) {
    callarguments(node, &args);
    const int argc = static_cast<int>(args.size());
    // Too few arguments are not an error: istable stays 0 and the record keeps the expression as
    // text. The other two forms do the same.
    if (argc < 2) return true;
    // All keys come first, then all values. Six arguments give n = 2: arguments 2 and 3 are the
    // keys, 4 and 5 the values. A leftover odd argument is ignored.
    const int n = (argc - 2) / 2;
    if (n > kTableRows) return false;
    table->istable = 1;
    table->kind = kTableOneWay;
    nodetext(args[0], t->text);
    copytext(t->text, table->rowkey, kTableTextSize);
    table->mode = static_cast<uint32_t>(integerof(args[1]));
    table->columns = 1;
    table->rows = n;
    for (int i = 0; i < n; ++i) {
      table->rowkeys[i] = numberof(args[static_cast<size_t>(2 + i)]);
      table->values[i][0] = numberof(args[static_cast<size_t>(2 + n + i)]);
    }
    return true;
  }
  if (kind == FUNC_TABLE2) {
    callarguments(node, &args);
    const int argc = static_cast<int>(args.size());
    if (argc < 5) return true;
    const long rows = integerof(args[3]);
    const long columns = integerof(args[4]);
    // Checked while still long, before the counts are narrowed to 32 bits and used as array
    // bounds.
    if (rows < 0 || columns < 0 || rows > kTableRows || columns > kTableColumns) return false;
    table->istable = 1;
    table->kind = kTableTwoWay;
    nodetext(args[0], t->text);
    copytext(t->text, table->rowkey, kTableTextSize);
    nodetext(args[1], t->text);
    copytext(t->text, table->columnkey, kTableTextSize);
    table->mode = static_cast<uint32_t>(integerof(args[2]));
    table->rows = static_cast<int32_t>(rows);
    table->columns = static_cast<int32_t>(columns);
    // Keys and cells that the text leaves out read as 0.
    auto arg = [&](long i) { return i < argc ? numberof(args[static_cast<size_t>(i)]) : 0.0f; };
    // The order must match the one tableexprtext writes: row keys, column keys, then cells row by
    // row. With 2 rows and 3 columns the row keys are arguments 5 and 6, the column keys 7 to 9
    // and the cells 10 to 15.
    long at = 5;
    for (long r = 0; r < rows; ++r) table->rowkeys[r] = arg(at++);
    for (long c = 0; c < columns; ++c) table->columnkeys[c] = arg(at++);
    for (long r = 0; r < rows; ++r)
      for (long c = 0; c < columns; ++c) table->values[r][c] = arg(at++);
    return true;
  }
  if (kind == FUNC_STEP || kind == FUNC_STEPUP) {
    callarguments(node, &args);
    const int argc = static_cast<int>(args.size());
    if (argc < 2) return true;
    // The key and the first value make row 0, and each further pair of threshold and value makes
    // one more: six arguments give three rows, and a seventh is ignored.
    const int rows = argc / 2;
    if (rows > kTableRows) return false;
    table->istable = 1;
    table->kind = kTableOneWay;
    // The record does not remember which step form it came from except through this mode; it is
    // written back as a TABLE.
    table->mode = kind == FUNC_STEP ? 1 : 2;
    nodetext(args[0], t->text);
    copytext(t->text, table->rowkey, kTableTextSize);
    table->columns = 1;
    table->rows = rows;
    // The first value has no threshold of its own in the text, so row 0 gets this fixed key.
    table->rowkeys[0] = -10000.0f;
    table->values[0][0] = numberof(args[1]);
    for (int i = 1; i < rows; ++i) {
      table->rowkeys[i] = numberof(args[static_cast<size_t>(2 * i)]);
      table->values[i][0] = numberof(args[static_cast<size_t>(2 * i + 1)]);
    }
    return true;
  }
  return true;
}

// Begins a scan of the text as a number-valued expression.
zexprnode* beginscan(const char* text) {
  zexprnode* root = nullptr;
  if (ibeginscanexpr_impl(text != nullptr ? text : "", EXPR_NUM, &root) == 0) {
    // A text that does not scan is an ordinary result for the parsers, so the message is cleared
    // and null is the only sign. On null the callers return without ending a scan; otherwise they
    // must call iendscanexpr_impl once they are done with the nodes.
    clearmsg();
    return nullptr;
  }
  return topnode(root);
}

// Strips a MODIFY around the top node into the list; the node it wraps is
// returned (null when the list would overflow).
zexprnode* unwrapmodify(zexprnode* top, zmodifylist* list, bool* refused) {
  *refused = false;
  if (top == nullptr || top->kind != FUNC_MODIFY) return top;
  std::vector<zexprnode*> args;
  callarguments(top, &args);
  if (!parsemodifyargs(args, list)) {
    *refused = true;
    return nullptr;
  }
  // A MODIFY without arguments has nothing to unwrap and is returned itself, to be kept as plain
  // text.
  return args.empty() ? top : args[0];
}

}  // namespace

// ---------------------------------------------------------------- builders

void tableexprtext(const ztableexpr* table, char* out, int size) {
  zwriter w = startwriter(out, size);
  if (table->istable == 0) {
    w.text(table->text);
  } else if (table->kind == kTableTwoWay) {
    // The record comes from the caller, so the counts are held to the array sizes before they
    // drive the loops.
    const int rows = table->rows < 0 ? 0 : table->rows > kTableRows ? kTableRows : table->rows;
    const int columns =
        table->columns < 0 ? 0 : table->columns > kTableColumns ? kTableColumns : table->columns;
    w.text("TABLE2(");
    w.text(table->rowkey);
    w.text(",");
    w.text(table->columnkey);
    w.text(",");
    w.integer(table->mode);
    w.text(",");
    w.integer(table->rows);
    w.text(",");
    w.integer(table->columns);
    for (int r = 0; r < rows; ++r) w.number(table->rowkeys[r]);
    for (int c = 0; c < columns; ++c) w.number(table->columnkeys[c]);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) w.number(table->values[r][c]);
    w.text(")");
  } else if (table->kind == kTableOneWay && table->rows >= 1) {
    // A one-way table with at least one row is written from its row keys and first column,
    // whatever its column count says.
    const int rows = table->rows > kTableRows ? kTableRows : table->rows;
    w.text("TABLE(");
    w.text(table->rowkey);
    w.text(",");
    w.integer(table->mode);
    for (int r = 0; r < rows; ++r) w.number(table->rowkeys[r]);
    for (int r = 0; r < rows; ++r) w.number(table->values[r][0]);
    w.text(")");
  } else if (table->kind == kTableOneWay) {
    // Without rows the one-way table lies along the columns: the column key and row 0 of the
    // values are used.
    const int columns =
        table->columns < 0 ? 0 : table->columns > kTableColumns ? kTableColumns : table->columns;
    w.text("TABLE(");
    w.text(table->columnkey);
    w.text(",");
    w.integer(table->mode);
    for (int c = 0; c < columns; ++c) w.number(table->columnkeys[c]);
    for (int c = 0; c < columns; ++c) w.number(table->values[0][c]);
    w.text(")");
  } else {
    // An unknown kind becomes "0", the same text that iCreateRunSpeedTableExpr_impl takes for an
    // absent part.
    w.text("0");
  }
  w.finish();
}

void modifyexprtext(const char* text, const zmodifylist* list, char* out, int size) {
  // The text may be the caller's own out buffer.
  auto copy = std::make_unique<zscantext>();
  // The copy has to come before startwriter, which empties out.
  copytext(text, copy->text, kCmdTextSize + 1);
  zwriter w = startwriter(out, size);
  const int count = list == nullptr ? 0 : list->count < 0 ? 0
                    : list->count > kModifyEntries ? kModifyEntries : list->count;
  if (count == 0) {
    w.text(copy->text);
    w.finish();
    return;
  }
  w.text("MODIFY(");
  w.text(copy->text);
  for (int i = 0; i < count; ++i) {
    const zmodifyentry& e = list->entries[i];
    char condition[kTableTextSize];
    copytext(e.condition, condition, kTableTextSize);
    // A condition containing a blank is put in brackets: "A > 5" becomes ",(A > 5)," while "A>5"
    // becomes ",A>5,".
    const bool blank = std::strchr(condition, ' ') != nullptr;
    w.text(blank ? ",(" : ",");
    w.text(condition);
    w.text(blank ? ")," : ",");
    w.integer(e.operation);
    w.number(e.amount);
  }
  w.text(")");
  w.finish();
}

// The table text must fit kTableTextSize by itself, and the result with its MODIFY must fit
// kTableExprSize, the room out needs. A message pending on entry is taken for a failure and
// empties out.
void iCreateTableExpr_impl(const ztableexpr* table, const zmodifylist* list, char* out) {
  auto work = std::make_unique<zscantext>();
  tableexprtext(table, work->text, kTableTextSize);
  if (!msgok()) {
    out[0] = '\0';
    return;
  }
  modifyexprtext(work->text, list, out, kTableExprSize);
}

void iCreateRunSpeedTableExpr_impl(const ztableexpr* first, const ztableexpr* second,
                                   const ztableexpr* third, const zmodifylist* list, char* out) {
  struct zthree {
    char t[3][kTableTextSize];
    char whole[kTableTextSize];
  };
  auto texts = std::make_unique<zthree>();
  tableexprtext(first, texts->t[0], kTableTextSize);
  tableexprtext(second, texts->t[1], kTableTextSize);
  tableexprtext(third, texts->t[2], kTableTextSize);
  // One check covers all three parts: a message left by an earlier part is either still pending or
  // turned by the next writer into an overflow, which sets it again.
  if (!msgok()) {
    out[0] = '\0';
    return;
  }
  // If the second and third parts are both exactly "0", the first is written without RUNSPEED.
  // iParseRunSpeedTableExpr_impl reverses this by filling the two missing parts with "0".
  if (std::strcmp(texts->t[1], "0") == 0 && std::strcmp(texts->t[2], "0") == 0) {
    copytext(texts->t[0], texts->whole, kTableTextSize);
  } else {
    zwriter w = startwriter(texts->whole, kTableTextSize);
    w.text("RUNSPEED(");
    w.text(texts->t[0]);
    w.text(",");
    w.text(texts->t[1]);
    w.text(",");
    w.text(texts->t[2]);
    w.text(")");
    w.finish();
    if (!msgok()) {
      out[0] = '\0';
      return;
    }
  }
  modifyexprtext(texts->whole, list, out, kTableExprSize);
}

// ---------------------------------------------------------------- parsers

int iParseTableExpr_impl(const char* text, ztableexpr* table, zmodifylist* list) {
  // The record is valid from here on, so a text that does not scan returns 0 with the whole text
  // kept.
  resettable(text, table);
  list->count = 0;
  zexprnode* top = beginscan(text);
  if (top == nullptr) return 0;
  bool refused = false;
  zexprnode* node = unwrapmodify(top, list, &refused);
  bool ok = !refused;
  if (ok) {
    auto t = std::make_unique<zscantext>();
    nodetext(node, t->text);
    // The record now holds the text without the outer MODIFY, whose entries are in the list;
    // writing both back joins them again.
    copytext(t->text, table->text, kTableExprSize);
    ok = parsetablenode(node, table);
  }
  iendscanexpr_impl();
  if (!ok) {
    // Parsing may already have replaced the text, filled part of the record and set the list.
    // Starting over restores the full expression, MODIFY included, so that nothing is lost when it
    // is written back.
    resettable(text, table);
    list->count = 0;
    return 0;
  }
  return 1;
}

int iParseRunSpeedTableExpr_impl(const char* text, ztableexpr* first, ztableexpr* second,
                                 ztableexpr* third, zmodifylist* list) {
  ztableexpr* records[3] = {first, second, third};
  // Each record first gets the whole expression, which is what the caller finds in all three when
  // 0 is returned.
  for (ztableexpr* r : records) resettable(text, r);
  list->count = 0;
  zexprnode* top = beginscan(text);
  if (top == nullptr) return 0;
  bool refused = false;
  zexprnode* node = unwrapmodify(top, list, &refused);
  struct zparts {
    char t[3][kCmdTextSize + 1];
  };
  // The parts are copied out because iParseTableExpr_impl below begins a scan of its own, which
  // must wait until this one has ended.
  auto parts = std::make_unique<zparts>();
  if (!refused) {
    std::vector<zexprnode*> args;
    if (node->kind == FUNC_RUNSPEED) {
      callarguments(node, &args);
      for (int i = 0; i < 3; ++i) {
        if (i < static_cast<int>(args.size()))
          nodetext(args[static_cast<size_t>(i)], parts->t[i]);
        else
          std::strcpy(parts->t[i], "0");
      }
    } else {
      nodetext(node, parts->t[0]);
      std::strcpy(parts->t[1], "0");
      std::strcpy(parts->t[2], "0");
    }
  }
  iendscanexpr_impl();
  if (refused) {
    list->count = 0;
    return 0;
  }
  // A MODIFY inside a part leaves only its base in the record.
  auto scratch = std::make_unique<zmodifylist>();
  for (int i = 0; i < 3; ++i) {
    scratch->count = 0;
    // The result is not needed: a part that cannot be read as a table stays in its record as text,
    // and the other parts are still parsed.
    iParseTableExpr_impl(parts->t[i], records[i], scratch.get());
  }
  return 1;
}

// Splits a comparison into left side, sign and constant: "A<=5" gives "A", 5 and
// kConditionLessEqual. left must hold kTableTextSize bytes.
int iParseCondition_impl(const char* text, char* left, float* value) {
  left[0] = '\0';
  *value = 0.0f;
  zexprnode* top = beginscan(text);
  if (top == nullptr) return kConditionInvalid;
  auto t = std::make_unique<zscantext>();
  int kind = kConditionOther;
  switch (top->kind) {
    case OP_LT:
    case OP_LE:
    case OP_GT:
    case OP_GE: {
      nodetext(top->operand[0], t->text);
      copytext(t->text, left, kTableTextSize);
      nodetext(top->operand[1], t->text);
      float v = 0.0f;
      // Only a constant on the right makes a recognised comparison. "A<B" returns kConditionOther
      // with value 0, though left already holds "A".
      if (texttonumber(t->text, &v) != 0) {
        *value = v;
        kind = top->kind == OP_LT ? kConditionLess : top->kind == OP_LE ? kConditionLessEqual
               : top->kind == OP_GT ? kConditionGreater : kConditionGreaterEqual;
      }
      break;
    }
    default:
      nodetext(top, t->text);
      // Brackets around the whole text were passed by the scan, so "(1)" counts as always true
      // just like "1".
      kind = std::strcmp(t->text, "1") == 0 ? kConditionAlways : kConditionOther;
      break;
  }
  iendscanexpr_impl();
  return kind;
}

void iMakeCondition_impl(int kind, const char* left, float value, char* out) {
  // Indexed by kind, so the four comparison kinds must be numbered 1 to 4 in this order; the range
  // check below keeps other kinds away from the table.
  static const char* const kSigns[] = {"", "<", "<=", ">", ">="};
  if (kind == kConditionAlways) {
    std::strcpy(out, "1");
    return;
  }
  if (kind < kConditionLess || kind > kConditionGreaterEqual) {
    std::strcpy(out, "0");
    return;
  }
  zwriter w = startwriter(out, kTableTextSize);
  w.text(left);
  w.text(kSigns[kind]);
  // After an overflow the text is incomplete, and a number added to it would form a different
  // condition. The plain append is used here because the number follows the sign without a comma.
  if (!w.overflow) {
    w.length = appendexprnumber(out, kTableTextSize, value);
    if (!msgok()) {
      clearmsg();
      w.overflow = true;
    }
  }
  w.finish();
}
