// Our database server: one object class per table, driven through Invoke by
// fixed DISPIDs. The statement texts are made once from the fixed table
// definitions below; values only ever travel as bound parameters.
#include <sodium.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

#include "db/dispatch.h"
#include "db/filter.h"
#include "db/store.h"
#include "db/xmltable.h"
#include "platform/base/codepage.h"

namespace qbdb {

// Converts whatever a client passes to 32 bits. A real is cut towards zero and held within the
// range, so 3e9 gives 2147483647, and NaN gives 0. Text is read as far as it is a decimal number:
// "12abc" gives 12 and "abc" gives 0. Other types give 0.
int32_t Value::asInt() const {
  switch (vt) {
    case VT::I2: case VT::I4: return i;
    case VT::R8: return r != r ? 0 : r > 2147483647.0 ? 2147483647 : r < -2147483648.0 ? INT32_MIN : static_cast<int32_t>(r);
    case VT::Text: return static_cast<int32_t>(std::strtol(s.c_str(), nullptr, 10));
    default: return 0;
  }
}
double Value::asDouble() const {
  switch (vt) {
    case VT::I2: case VT::I4: return i;
    case VT::R8: return r;
    case VT::Text: return std::strtod(s.c_str(), nullptr);
    default: return 0;
  }
}
// Reals give the empty text here, so code that compares values of unknown type must compare
// asDouble too, as selectXml does.
std::string Value::asText() const {
  switch (vt) {
    case VT::Text: return s;
    case VT::I2: case VT::I4: return std::to_string(i);
    default: return "";
  }
}

// The arguments are taken by value because Invoke wants a list that it may change. A null object
// throws instead of being called.
Value invoke(IDispatch* d, int dispid, Call call, std::vector<Value> args) {
  if (!d) throw AutomationError("no object");
  return d->Invoke(dispid, call, args);
}

namespace {

// The numbers that a client passes to a table object's execute method. Changing one changes what
// an existing caller's number does.
enum Action {
  kInsert = 1, kUpdate = 2, kDelete = 3, kSelect = 4, kMove = 6, kInsertWithDeps = 7, kDeleteWithDeps = 8,
  kSaveXml = 12, kSelectXml = 13
};

// One column. Its database name is made from the dispid by col, so a dispid cannot change without
// the stored tables changing too. An i2 column is stored as a plain integer and becomes an I2
// value again in coerce and load.
struct Prop {
  int dispid;
  Col type;
  bool i2 = false;
};

// Describes one table for the schema, the statements and the dispids that TableObject answers. In
// hasdeps and replace, 0 means that the table has no such method.
struct Table {
  const char* name;
  const char* clsid;
  std::vector<Prop> props;
  int key;          // dispid of the key column
  bool autoKey;     // the server assigns the key on insert
  // A filter's position here is its bit in the mask that select builds. Each one must also be
  // listed in props, because selectXml searches props until it finds it.
  std::vector<int> filters;   // properties a selection filters on when put
  int execute, reset, next, errtext, login, connection, xmlpath, hasdeps, replace;
  bool hasDepsI2;
  int key2 = 0;          // a second key column (user fields: number and kind)
  int pubKey = 0;        // a public identifier given out with the key on insert
  bool noCaseKey = false;   // a text key compared without regard to case
  std::vector<int> keyList = {};   // several key columns: those put name the rows
};

const Col I = Col::Int, R = Col::Real, T = Col::Text;

// The rows are positional: the person row ends in 0, 9, meaning no second key and p9 as its public
// identifier. Clsids must be written in capitals, since CreateDispatch compares them with an
// upper-cased request. Dispids of properties must lie between 0 and 63 to fit Layout::index. The
// vector must not change once made, because layoutOf uses the addresses of its entries as keys.
const std::vector<Table>& tables() {
  static const std::vector<Table> t = {
      {"board", "{1176B03D-04FA-49F7-A3F1-49161337E41A}",
       {{9, I}, {10, T}, {11, T}, {12, R}, {13, T}, {15, T}, {16, R}, {17, R}, {18, R}, {19, R}, {25, R}, {26, R},
        {29, I}, {30, I}, {31, I}, {32, I}, {33, I}, {34, I}, {35, I}, {36, I}, {37, I}, {38, I}, {39, R},
        {40, I}, {41, I}, {42, I}, {43, I}, {44, I}, {45, I}, {46, T}, {47, R}, {48, I}, {49, T}, {50, R},
        {51, I}, {52, T}, {53, I}, {54, I}, {55, R}, {56, R}},
       9, true, {9}, 1, 3, 4, 2, 7, 8, 58, 27, 28, true},
      {"board_medium", "{150DEA70-0368-40B2-ACB9-78ADA9A24661}", {{10, I}, {9, I}, {11, I}},
       10, true, {10, 9, 11}, 1, 3, 4, 2, 7, 8, 13, 12, 0, true},
      {"board_flute", "{1DE79A59-2A9E-47E9-AE2A-0B82C349B791}", {{9, I}, {10, T}, {11, R}, {12, R}, {13, R}},
       9, true, {9}, 1, 3, 4, 2, 7, 8, 15, 14, 0, true},
      {"board_hierarchy", "{FC1F2534-4E14-4915-893F-570C858644E3}",
       {{17, I}, {9, T}, {10, I}, {11, I}, {12, T}, {13, T}, {14, T}, {16, T}},
       17, true, {}, 1, 3, 4, 2, 7, 8, 18, 0, 0, true},
      {"board_folder", "{15D43746-3959-4E69-BD0D-1E35ED2CAF0D}", {{9, I}, {10, T}},
       9, true, {9}, 1, 3, 4, 2, 7, 8, 11, 0, 0, true},
      {"resource", "{A9948223-B9B9-11D4-8175-0050DA63D684}",
       {{1, I}, {2, T}, {3, T}, {4, I}, {5, I, true}, {6, I, true}, {7, I, true}},
       1, true, {1, 4, 5}, 10, 13, 14, 11, 12, 17, 0, 20, 0, false},
      {"file_server", "{CFDA3924-EB16-11D4-BA2F-00105AABC44B}", {{1, I}, {2, T}, {3, T}},
       1, true, {1}, 8, 9, 10, 11, 4, 5, 0, 0, 0, false},
      {"company_type", "{7A1C403F-ED4E-4DE2-A450-8860588782F9}", {{9, T}, {10, T}},
       9, false, {9}, 1, 3, 4, 2, 7, 8, 0, 11, 12, false},
      {"company", "{7AA92644-2F3F-4F34-8BF7-5194E500BA18}",
       {{2, I}, {1, I}, {3, T}, {4, T}, {5, T}, {6, T}, {7, T}, {8, T}, {9, T}, {10, T}, {11, T}, {12, T},
        {13, T}, {14, I, true}, {15, T}},
       2, true, {2, 1}, 17, 19, 20, 18, 23, 24, 0, 26, 27, false},
      {"person", "{CB379E2C-2831-4336-95F7-FDB6BD06B3CD}",
       {{10, I}, {9, I}, {11, I}, {12, I}, {13, T}, {14, T}, {15, T}},
       10, true, {10, 9}, 1, 3, 4, 2, 7, 8, 0, 19, 20, false, 0, 9},
      {"user_field", "{9C1D4ED0-34DD-11D5-8192-0050DA63D684}",
       {{9, I, true}, {10, I, true}, {11, T}, {13, T}, {14, I, true}, {15, I}, {16, I}},
       9, false, {9, 10}, 4, 7, 3, 5, 6, 8, 0, 0, 0, false, 10},
      {"unit_type", "{F1318CDF-3EEE-11D5-BA38-00105AABC44B}",
       {{1, I}, {2, T}, {3, R}, {4, R}, {5, T}, {6, T}},
       1, true, {1}, 11, 7, 10, 12, 13, 14, 0, 0, 0, false},
      {"pred_set", "{9C1D4F2C-34DD-11D5-8192-0050DA63D684}", {{1, I}, {2, T}, {13, I}},
       1, true, {1}, 11, 5, 10, 12, 7, 6, 0, 0, 0, false},
      {"hier_style", "{A2A02AE9-C4AA-11D4-8177-0050DA63D684}",
       {{15, I}, {9, T}, {10, T}, {11, T}, {13, T}},
       15, true, {13}, 2, 4, 5, 3, 1, 14, 0, 0, 0, false, 0, 0, true},
      {"project", "{DA341D90-63ED-4863-B600-A592B064C130}",
       {{9, T}, {12, T}, {13, R}, {14, R}, {16, I}, {17, I}, {18, I}, {19, I}, {20, I}, {21, I}, {22, I}, {23, I},
        {35, I}},
       9, false, {}, 4, 7, 3, 5, 6, 8, 0, 0, 0, false},
      {"project_item", "{EB0D2D60-0BA7-4460-BA90-AA6A6E7B462D}",
       {{16, T}, {1, T}, {2, I}, {3, I, true}, {4, I, true}, {5, T}, {18, I}, {19, I}, {20, I}},
       16, false, {16, 1, 2, 3, 4, 5}, 12, 6, 11, 13, 14, 15, 0, 0, 0, false, 0, 0, false, {16, 1, 2, 3, 4}},
      {"project_field", "{A224B415-913C-4EF0-8B6E-823D120E9D2F}",
       {{12, T}, {1, I, true}, {2, I, true}, {3, T}, {16, I, true}},
       12, false, {12, 1}, 8, 4, 7, 9, 10, 11, 0, 0, 0, false, 0, 0, false, {12, 1}},
      {"project_char", "{7E1D1833-286B-4131-BAA4-587439DE813C}", {{9, T}, {10, I, true}, {11, T}},
       9, false, {9, 11}, 5, 1, 4, 6, 7, 8, 0, 0, 0, false, 0, 0, false, {9, 11}},
      {"design", "{7D271C23-BBCA-11D4-BA2D-00105AABC44B}",
       {{3, T}, {4, I}, {5, I, true}, {6, T}, {7, I}, {8, I}, {9, I}, {10, I}, {11, I}, {12, I}, {13, I}, {14, I},
        {15, I}, {16, R}, {17, R}, {18, R}, {19, R}, {20, R}, {21, R}, {22, R}, {23, I, true}, {24, R}, {25, T},
        {26, R}, {27, R}, {28, T}, {29, T}, {30, T}, {31, T}},
       3, false, {3, 4, 5}, 32, 34, 35, 33, 2, 40, 0, 0, 0, false, 0, 0, false, {3, 4, 5}},
  };
  return t;
}

// Dispid 9 is column p9 in the schema and in the statements alike.
std::string col(int dispid) { return "p" + std::to_string(dispid); }

// ---- verified log-ins ------------------------------------------------------

// A verified log-in is remembered for the process as a keyed hash, so that
// the slow password hash runs once per user and session, not once per call.
uint64_t g_verifiedGeneration = 1;   // changes whenever the remembered log-ins do

// Maps a user name to the tag of the password last verified for it.
std::map<std::string, std::string>& verifiedCache() {
  static std::map<std::string, std::string> m;
  return m;
}

// The key is random and made once per process, so a tag means nothing outside it. The zero byte
// keeps the two parts apart: ("ab", "c") and ("a", "bc") give different input. sodium_init must
// have run before, which CreateDispatch sees to before it makes a LoginObject.
std::string loginTag(const std::string& user, const std::string& password) {
  static unsigned char key[crypto_generichash_KEYBYTES];
  static bool made = false;
  if (!made) { randombytes_buf(key, sizeof key); made = true; }
  std::string in = user + '\0' + password;
  unsigned char out[32];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(in.data()), in.size(), key, sizeof key);
  // The joined text holds the password, so it is wiped before its memory is given back.
  sodium_memzero(in.data(), in.size());
  return std::string(reinterpret_cast<char*>(out), sizeof out);
}

class LoginObject : public IDispatch {
 public:
  bool verified = false;
  // Returns 0 when verified, 1 when refused and 5 when the database could not answer, so that a
  // caller can tell an outage from a wrong password. The flag is cleared before the new attempt,
  // so a refused second log-in on the same object takes back an earlier success.
  Value Invoke(int dispid, Call call, std::vector<Value>& args) override {
    if (dispid != 2 || call != Call::Method || args.size() != 2) throw AutomationError("Login: unknown member");
    verified = false;
    std::string user = args[0].asText(), password = args[1].asText();
    Store* st = theStore();
    if (!st) return Value::i4(5);   // the database cannot be reached: not a refusal
    if (user.empty()) return Value::i4(1);
    std::string tag = loginTag(user, password);
    auto it = verifiedCache().find(user);
    // A tag that differs is not yet a refusal: the password then goes on to the check against the
    // stored hash. sodium_memcmp takes the same time wherever the tags differ.
    if (it != verifiedCache().end() && sodium_memcmp(it->second.data(), tag.data(), tag.size()) == 0) {
      verified = true;
      return Value::i4(0);
    }
    std::vector<Row> rows;
    std::vector<Col> cols{Col::Text};
    if (!st->run("SELECT hash FROM qb_user WHERE name = ?", {Value::text(user)}, &cols, &rows, nullptr))
      return Value::i4(5);
    // An unknown name gives the same status as a wrong password.
    if (rows.empty()) return Value::i4(1);
    if (crypto_pwhash_str_verify(rows[0][0].s.c_str(), password.data(), password.size()) != 0) return Value::i4(1);
    // Reached only by a password that matched the stored hash; it replaces the user's earlier tag.
    verifiedCache()[user] = tag;
    ++g_verifiedGeneration;
    verified = true;
    return Value::i4(0);
  }
};

// The cast gives null for a null pointer and for objects of other classes, so only a LoginObject
// whose latest log-in succeeded counts.
bool isVerifiedLogin(IDispatch* d) {
  auto* l = dynamic_cast<LoginObject*>(d);
  return l && l->verified;
}

// ---- connections and transactions ----------------------------------------

class ConnectionObject : public IDispatch {
 public:
  ~ConnectionObject() override { close(); }
  // Dispids 1 to 5 open, close, begin, commit and roll back; 8 reads the last error text. The
  // methods that can fail return 0 or 5 and leave the reason in err_.
  Value Invoke(int dispid, Call call, std::vector<Value>&) override {
    if (call != Call::Method) throw AutomationError("Connection: unknown member");
    switch (dispid) {
      case 1: {
        Store* st = theStore();
        if (!st) { err_ = lastOpenError(); return Value::i4(5); }
        open_ = true;
        return Value::i4(0);
      }
      case 2: close(); return Value();
      case 3: {
        Store* st = theStore();
        if (!open_ || !st) { err_ = "the connection is not open"; return Value::i4(5); }
        if (!st->begin()) { err_ = st->error(); return Value::i4(5); }
        // The depth just reached marks the transaction as this connection's own. If another
        // connection then begins one inside it, at depth 2, this one at level 1 can neither commit
        // nor roll back until the depth is 1 again.
        level_ = st->depth();
        return Value::i4(0);
      }
      case 4: case 5: {
        Store* st = theStore();
        if (!st || level_ == 0 || st->depth() != level_) { err_ = "no transaction is open on this connection"; return Value::i4(5); }
        level_ = 0;
        bool ok = dispid == 4 ? st->commit() : st->rollback();
        if (!ok) { err_ = st->error(); return Value::i4(5); }
        return Value::i4(0);
      }
      case 8: return Value::text(err_);
      default: throw AutomationError("Connection: unknown member");
    }
  }

 private:
  void close() {
    // A connection closed with its transaction still open undoes it.
    Store* st = level_ ? theStore() : nullptr;
    // Rolls back only at this connection's own depth, since the call would otherwise end a
    // transaction that another connection began.
    if (st && st->depth() == level_) st->rollback();
    level_ = 0;
    open_ = false;
  }
  bool open_ = false;
  // The store's depth when this connection began its transaction; 0 while it has none.
  int level_ = 0;
  std::string err_;
};

// ---- search conditions ------------------------------------------------------

class ConditionObject : public IDispatch {
 public:
  // A put keeps the last argument as the value and drops any before it. A member in range that was
  // never put reads as an empty Value, not as an error.
  Value Invoke(int dispid, Call call, std::vector<Value>& args) override {
    if (dispid < 1 || dispid > 7) throw AutomationError("SearchParam: unknown member");
    if (call == Call::Put) { if (args.empty()) throw AutomationError("no value"); props_[dispid] = args.back(); return Value(); }
    auto it = props_.find(dispid);
    return it == props_.end() ? Value() : it->second;
  }

 private:
  std::map<int, Value> props_;
};

// ---- table objects ----------------------------------------------------------

// What every object of one table shares: the property positions, the empty
// record and the column list, made once.
struct Layout {
  // Leads from a dispid to its position in props and in a record; -1 where the table has no such
  // column.
  int8_t index[64];
  Row empty;
  std::vector<Col> cols;
  std::string select;
  // The selection texts by filter mask, filled by select. They are mutable because the objects
  // hold their layout as const.
  mutable std::map<unsigned, std::string> selects;
  // Records of objects that are gone, kept with their text buffers: a call
  // makes one object and reads one record or a whole table through it.
  mutable std::vector<Row> spare;
  // Gives a Row without values when no spare is left, so the taker must bring it to full shape
  // before using its positions.
  Row take() const {
    if (spare.empty()) return Row();
    Row r = std::move(spare.back());
    spare.pop_back();
    return r;
  }
  // Keeps at most 8 whole records; a Row that was never filled is left to its owner.
  void give(Row& r) const {
    if (r.size() == empty.size() && spare.size() < 8) spare.push_back(std::move(r));
  }
};

// A record made the empty one in place: each value takes the empty one's
// type and number, its text and byte buffers kept for the next read. A
// spare record's values would otherwise be copied whole, arrays and all, for
// every object a call makes.
void blankRecord(Row& r, const Row& empty) {
  // A fresh Row from take has no values to reuse yet and needs the full copy.
  if (r.size() != empty.size()) {
    r = empty;
    return;
  }
  for (size_t k = 0; k < r.size(); ++k) {
    Value& v = r[k];
    const Value& e = empty[k];
    v.vt = e.vt;
    v.i = e.i;
    v.r = e.r;
    v.d = e.d;
    v.ref = e.ref;
    if (e.s.empty()) v.s.clear();
    else v.s = e.s;
    if (e.arr.empty()) v.arr.clear();
    else v.arr = e.arr;
    if (e.bytes.empty()) v.bytes.clear();
    else v.bytes = e.bytes;
  }
}

// A std::map keeps its elements in place, so the references that TableObjects hold stay valid
// while layouts of other tables are added.
const Layout& layoutOf(const Table& t) {
  static std::map<const Table*, Layout> all;
  auto it = all.find(&t);
  if (it != all.end()) return it->second;
  Layout l;
  // The properties put are kept as bits of one word.
  if (t.props.size() > 64) throw std::logic_error("too many properties");
  std::memset(l.index, -1, sizeof l.index);
  // Positions follow the order of props, not the dispids. For board_medium, dispid 10 gets
  // position 0 and dispid 9 position 1, the select list is "p10, p9, p11", and the values of a row
  // arrive in that order.
  for (size_t i = 0; i < t.props.size(); ++i) {
    const Prop& p = t.props[i];
    l.index[p.dispid] = static_cast<int8_t>(i);
    l.cols.push_back(p.type);
    l.empty.push_back(p.type == Col::Int ? (p.i2 ? Value::i2(0) : Value::i4(0))
                      : p.type == Col::Real ? Value::r8(0) : Value::text(""));
    l.select += (i ? ", " : "") + col(p.dispid);
  }
  return all.emplace(&t, std::move(l)).first->second;
}

class TableObject : public IDispatch {
 public:
  // The flags are set once from the table's name, so that later calls choose special behaviour
  // without comparing texts. Of the two records only cur_ needs blanking, because the cursor fills
  // row_ before load reads it.
  explicit TableObject(const Table& t) : t_(t), lay_(layoutOf(t)), cols_(lay_.cols), cur_(lay_.take()),
                                         board_(std::strcmp(t.name, "board") == 0),
                                         resource_(std::strcmp(t.name, "resource") == 0),
                                         person_(std::strcmp(t.name, "person") == 0),
                                         userField_(std::strcmp(t.name, "user_field") == 0),
                                         predSet_(std::strcmp(t.name, "pred_set") == 0),
                                         hierStyle_(std::strcmp(t.name, "hier_style") == 0),
                                         project_(std::strcmp(t.name, "project") == 0),
                                         projectItem_(std::strcmp(t.name, "project_item") == 0),
                                         projectField_(std::strcmp(t.name, "project_field") == 0),
                                         projectChar_(std::strcmp(t.name, "project_char") == 0),
                                         design_(std::strcmp(t.name, "design") == 0),
                                         row_(lay_.take()) {
    // A spare record keeps its buffers; its values become the empty record's.
    blankRecord(cur_, lay_.empty);
  }
  // Both records go back to the layout, where the next object of this table picks them up with
  // their buffers.
  ~TableObject() override {
    if (login_) login_->Release();
    cursor_.reset();
    lay_.give(cur_);
    lay_.give(row_);
  }

  // Gives a pointer into the current record, so a value can be read without a copy. A put
  // overwrites the value and load swaps the whole record, so the pointer must not be kept across
  // such calls.
  const Value* Property(int dispid) override {
    if (resource_ && (dispid == 8 || dispid == 9)) return nullptr;   // kept apart, answered by Invoke
    const Prop* p = prop(dispid);
    return p ? &cur_[static_cast<size_t>(lay_.index[p->dispid])] : nullptr;
  }

  // Puts are matched in order: the log-in, connection and XML path, then the terms peculiar to one
  // table, then the columns. Gets try the columns first and then the computed values; what remains
  // is a method. An unmatched dispid throws, whereas execute and next report database trouble as a
  // status with the text in err_.
  Value Invoke(int dispid, Call call, std::vector<Value>& args) override {
    if (call == Call::Put) {
      if (args.empty()) throw AutomationError("no value");
      Value& v = args.back();
      if (dispid == t_.login) {
        if (login_) login_->Release();
        login_ = v.vt == VT::Dispatch ? v.d : nullptr;
        // The object holds a reference of its own, given back when another log-in is put or in the
        // destructor.
        if (login_) login_->AddRef();
        return Value();
      }
      // Accepted without effect, since the statements run on theStore() whichever connection is
      // put.
      if (dispid == t_.connection) return Value();
      if (dispid == t_.xmlpath) { xml_ = v.asText(); return Value(); }
      if (board_ && dispid == 57) return Value();
      if ((person_ && dispid == 17) || (design_ && dispid == 1)) { filter_ = v; return Value(); }
      // Kept apart from the record until an update stores them through writeDesignParts.
      if (design_ && dispid >= 42 && dispid <= 45) { terms_[dispid] = designSnapshot(v, dispid); return Value(); }
      if (hierStyle_ && dispid == 12) { selectMode_ = v.asInt(); return Value(); }
      if (predSet_ && dispid == 4) return putValues(v);
      if ((project_ && ((dispid >= 24 && dispid <= 34 && dispid != 26) || dispid == 14)) ||
          (projectItem_ && dispid == 17) || (projectField_ && dispid >= 17 && dispid <= 19)) {
        // The caller destroys an array once it is put: its objects are read now.
        terms_[dispid] = project_ && (dispid == 24 || dispid == 25 || dispid == 27) ? snapshot(v, dispid) : v;
        // Project dispid 14 is a search term and a column at once, so it goes on to be stored as a
        // property as well.
        if (!(project_ && dispid == 14)) return Value();
      }
      const Prop* p = prop(dispid);
      if (!p) throw AutomationError(std::string(t_.name) + ": unknown property");
      int i = lay_.index[dispid];
      cur_[i] = coerce(*p, v);
      // The bit tells a value put as 0 or as empty text from one never touched. Only columns with
      // their bit set narrow a selection or enter an UPDATE.
      put_ |= uint64_t{1} << i;
      dirty_ = true;
      return Value();
    }
    if (call == Call::Get) {
      if (const Value* v = Property(dispid)) return *v;
      if (resource_ && (dispid == 8 || dispid == 9)) return Value::text(server_[dispid]);
      if ((person_ && dispid == 5) || (design_ && dispid == 37)) return Value::i4(selectionCount());
      if (design_ && dispid == 36) return lookupText("SELECT p2 FROM resource WHERE p1 = ?", valueOf(4));
      if (design_ && dispid == 45) return storedThumbnail();
      if (person_ && dispid == 18) return related("company", "p2", valueOf(12));
      if (userField_ && dispid == 12) return related("unit_type", "p1", valueOf(16));
      if (predSet_ && dispid == 4) return storedValues();
      if (projectItem_ && (dispid == 7 || dispid == 21)) return projectItemText(dispid);
      if ((projectField_ && dispid >= 17 && dispid <= 19) || (projectItem_ && dispid == 17)) {
        // A setting that was never put reads as 0 rather than throwing.
        auto it = terms_.find(dispid);
        return it == terms_.end() ? Value::i2(0) : it->second;
      }
      if (projectField_ && (dispid == 13 || dispid == 14)) {
        // The field's value is kept as text: "12.7" reads as 12 through dispid 13 and as 12.7
        // through 14. Going through Value::r8 applies the limits of asInt, where a plain cast of a
        // huge number would be undefined.
        double d = std::strtod(valueOf(3).s.c_str(), nullptr);
        return dispid == 13 ? Value::i4(Value::r8(d).asInt()) : Value::r8(d);
      }
      if (projectField_ && dispid == 15) return lookupText("SELECT p11 FROM user_field WHERE p9 = ? AND p10 = 3", valueOf(1));
      if (projectChar_ && dispid == 12) return lookupText("SELECT p10 FROM hier_style WHERE p9 = ?", valueOf(11));
      throw AutomationError(std::string(t_.name) + ": unknown property");
    }
    if (dispid == t_.execute) return Value::i2(execute(args.empty() ? 0 : args[0].asInt()));
    // Clears the record, the put bits, the terms and the selection. The log-in and the XML path
    // remain, so one object can serve several requests in a row.
    if (dispid == t_.reset) {
      // Puts and loads set dirty_, so resetting an untouched record costs nothing.
      if (dirty_) {
        blankRecord(cur_, lay_.empty);
        put_ = 0;
        dirty_ = false;
      }
      filter_ = Value();
      selectMode_ = 0;
      values_.clear();
      valuesPut_ = false;
      terms_.clear();
      endSelection();
      return Value::i2(0);
    }
    if (dispid == t_.next) return Value::i2(next());
    if (dispid == t_.errtext) return Value::text(err_);
    // A table without this method has 0 here, and the second test keeps a call with dispid 0 from
    // matching it.
    if (dispid == t_.hasdeps && t_.hasdeps) {
      int n = hasDependents();
      return t_.hasDepsI2 ? Value::i2(n) : Value::i4(n);
    }
    // Companies and people are referred to by an id together with a public id, so their
    // replacement takes two arguments where the other tables take one key.
    if (dispid == t_.replace && t_.replace && (person_ || std::strcmp(t_.name, "company") == 0))
      return Value::i2(replaceParty(args));
    if (dispid == t_.replace && t_.replace) return Value::i2(replace(args.empty() ? Value() : args[0]));
    if (std::strcmp(t_.name, "resource") == 0 && dispid == 23) return verifyResource(args);
    if (project_ && dispid == 26) return Value::i2(rename(args.empty() ? std::string() : args[0].asText()));
    if (design_ && dispid == 47) return Value::i2(copyIntoProject(args));
    throw AutomationError(std::string(t_.name) + ": unknown member");
  }

 private:
  const Prop* prop(int dispid) const {
    // The dispid comes from the caller, so it is held to the bounds of the array before it is used
    // as an index.
    if (dispid < 0 || dispid >= 64 || lay_.index[dispid] < 0) return nullptr;
    return &t_.props[static_cast<size_t>(lay_.index[dispid])];
  }
  // Gives a put value the column's own type, whatever the client sent: the text "7" put to an
  // integer column becomes 7, and a real put to a text column becomes the empty text.
  static Value coerce(const Prop& p, const Value& v) {
    switch (p.type) {
      case Col::Int: return p.i2 ? Value::i2(v.asInt()) : Value::i4(v.asInt());
      case Col::Real: return Value::r8(v.asDouble());
      default: return Value::text(v.asText());
    }
  }
  // Only for dispids that are columns of this table, because the position is used without a test
  // for -1. The same holds for wasPut.
  Value valueOf(int dispid) const {
    return cur_[lay_.index[dispid]];
  }
  bool wasPut(int dispid) const { return (put_ >> lay_.index[dispid]) & 1; }

  const std::string& selectList() const { return lay_.select; }

  // Takes over a row by swapping, so the caller's row holds the previous record afterwards and
  // must not be read as a result again. Queries bring plain integers, so i2 columns are retyped
  // here. A resource also fetches its file server's texts, which costs one more query per record.
  void load(Row& row) {
    dirty_ = true;
    // Each row is read once: it becomes the current record, and the row
    // keeps the old record's text buffers for the next read to fill.
    if (row.size() == cur_.size()) cur_.swap(row);
    else for (size_t i = 0; i < t_.props.size(); ++i) cur_[i] = std::move(row[i]);
    for (size_t i = 0; i < t_.props.size(); ++i)
      if (t_.props[i].i2) cur_[i] = Value::i2(cur_[i].asInt());
    if (resource_) {
      // Cleared before the query, so that a resource without a file server shows empty texts and
      // not those of the record before it.
      server_[8].clear();
      server_[9].clear();
      std::vector<Row> srv;
      std::vector<Col> c{Col::Text, Col::Text};
      Store* st = theStore();
      if (st && st->run("SELECT p2, p3 FROM file_server WHERE p1 = ?", {valueOf(4)}, &c, &srv, nullptr) && !srv.empty()) {
        server_[8] = srv[0][0].s;
        server_[9] = srv[0][1].s;
      }
    }
  }

  // Stores the message and hands back the status, so that a caller can fail in one return
  // statement. A null store means that none could be opened, and then lastOpenError has the
  // reason.
  int fail(Store* st, int status = 5) {
    err_ = st ? st->error() : lastOpenError();
    return status;
  }

  // The paths of this class that change the database pass through this check first; selecting,
  // reading on and the XML actions need no log-in.
  bool mayChange() {
    if (isVerifiedLogin(login_)) return true;
    err_ = "the log-in has not been verified";
    return false;
  }

  // Returns 0 when done, 11 when no record matches and 5 on failure with the reason in err_. A
  // selection leaves its first record current, and next fetches the others.
  int execute(int action) {
    err_.clear();
    Store* st = theStore();
    if (!st) return fail(nullptr);
    switch (action) {
      case kInsert: return insert(st);
      case kUpdate: case kDelete: return change(st, action);
      case kSelect: return select(st);
      case kMove: return move(st);
      case kInsertWithDeps: return hierStyle_ ? insertWithDeps(st) : unknownAction();
      case kDeleteWithDeps: return hierStyle_ ? deleteWithDeps(st) : unknownAction();
      case kSaveXml: return saveXml(st);
      case kSelectXml: return selectXml();
      default: err_ = "unknown action"; return 5;
    }
  }

  // Writes the columns whether put or not, so those not put take the empty record's 0 or empty
  // text. The key comes back through RETURNING, and the final reload shows the client the record
  // as the database holds it, identifiers given out by the server included. The steps share a
  // transaction only if one is already open on the store.
  int insert(Store* st) {
    if (!mayChange()) return 5;
    // A set number put by the client means an existing set: its values are added there and no new
    // set is made.
    if (predSet_ && wasPut(1) && valueOf(1).i != 0) return addValues(st, valueOf(1));
    if (hierStyle_ && keyTaken(st, valueOf(13))) return 5;
    if (project_) {
      // The server keeps the dates; the counter starts with the project.
      cur_[lay_.index[13]] = Value::r8(oleNow());
      cur_[lay_.index[14]] = Value::r8(oleNow());
    }
    std::string names, marks;
    std::vector<Value> params;
    // Names, marks and values grow together, because placeholders are bound by position. For
    // company_type this gives INSERT INTO company_type (p9, p10) VALUES (?, ?) RETURNING p9. An
    // automatic key is left out so that the database assigns it.
    for (const Prop& p : t_.props) {
      if (t_.autoKey && p.dispid == t_.key) continue;
      names += (names.empty() ? "" : ", ") + col(p.dispid);
      marks += marks.empty() ? "?" : ", ?";
      params.push_back(valueOf(p.dispid));
    }
    std::string sql = "INSERT INTO " + std::string(t_.name) + " (" + names + ") VALUES (" + marks + ") RETURNING " +
                      col(t_.key);
    std::vector<Row> rows;
    std::vector<Col> kc{prop(t_.key)->type};
    if (!st->run(sql, params, &kc, &rows, nullptr) || rows.empty()) return fail(st);
    Value key = rows[0][0];
    if (std::strcmp(t_.name, "company") == 0) {
      // The public identifier is the one the server gives out with the key.
      if (!st->run("UPDATE company SET p1 = p2 WHERE p2 = ?", {key}, nullptr, nullptr, nullptr)) return fail(st);
    }
    if (t_.pubKey) {
      std::string sql = "UPDATE " + std::string(t_.name) + " SET " + col(t_.pubKey) + " = " + col(t_.key) + " WHERE " +
                        col(t_.key) + " = ?";
      if (!st->run(sql, {key}, nullptr, nullptr, nullptr)) return fail(st);
    }
    // Must follow the insert, since the values refer to the set by its new key.
    if (predSet_ && valuesPut_ && addValues(st, key) != 0) return 5;
    return reload(st, key) ? 0 : fail(st);
  }

  // False when the query fails and also when the record is gone; the current record is untouched
  // in both cases.
  bool reload(Store* st, const Value& key) {
    std::vector<Row> rows;
    std::string sql = "SELECT " + selectList() + " FROM " + t_.name + " WHERE " + col(t_.key) + " = ?";
    if (!st->run(sql, {key}, &cols_, &rows, nullptr) || rows.empty()) return false;
    load(rows[0]);
    return true;
  }

  // Update and delete find the record by its key; a hierarchy node by the
  // board or folder it stands for.
  std::string where(std::vector<Value>& params) const {
    if (std::strcmp(t_.name, "board_hierarchy") == 0) {
      // A nonzero p10 names a board. Otherwise p11 names a folder, and the test for p10 = 0 keeps
      // out nodes of boards that carry the same p11.
      if (valueOf(10).i != 0) { params.push_back(valueOf(10)); return " WHERE p10 = ?"; }
      params.push_back(valueOf(11));
      return " WHERE p10 = 0 AND p11 = ?";
    }
    if (!t_.keyList.empty()) {
      std::string w;
      for (int k : t_.keyList) {
        // A project's user fields go all at once when only the project is named.
        if (projectField_ && k != t_.key && !wasPut(k)) continue;
        w += (w.empty() ? " WHERE " : " AND ") + col(k) + " = ?";
        params.push_back(valueOf(k));
      }
      return w;
    }
    if (t_.noCaseKey) {
      // The record is found by its name and not by its key: for hier_style filters[0] is p13,
      // while the key is p15.
      params.push_back(valueOf(t_.filters[0]));
      return " WHERE lower(" + col(t_.filters[0]) + ") = lower(?)";
    }
    params.push_back(valueOf(t_.key));
    if (!t_.key2) return " WHERE " + col(t_.key) + " = ?";
    params.push_back(valueOf(t_.key2));
    return " WHERE " + col(t_.key) + " = ? AND " + col(t_.key2) + " = ?";
  }

  // Returns 11 when no row matched, which callers can tell from the 5 of a failed statement. Sets
  // and projects are deleted by methods of their own because they have rows in further tables.
  int change(Store* st, int action) {
    if (!mayChange()) return 5;
    if (predSet_ && action == kDelete) return deleteSet(st);
    if (project_ && action == kDelete) return deleteProject(st);
    if (project_ && action == kUpdate) {
      int i = lay_.index[14];
      // The server stamps the change date itself; setting the bit brings the column into the
      // UPDATE whether the client put it or not. oleNow counts days from 30 December 1899 in UTC,
      // so Unix time 43200, noon on 1 January 1970, gives 25569.5.
      cur_[i] = Value::r8(oleNow());
      put_ |= uint64_t{1} << i;
    }
    std::vector<Value> params;
    std::string sql;
    if (action == kDelete) {
      sql = "DELETE FROM " + std::string(t_.name);
    } else {
      std::string sets;
      for (const Prop& p : t_.props) {
        // Key columns only find the record and are left out of the SET part here. A project's new
        // name goes through rename, which also changes the tables that repeat it.
        if (p.dispid == t_.key || p.dispid == t_.key2 || !wasPut(p.dispid)) continue;
        if (std::find(t_.keyList.begin(), t_.keyList.end(), p.dispid) != t_.keyList.end()) continue;
        if (t_.noCaseKey && p.dispid == t_.filters[0]) continue;
        // The columns of a hierarchy node are written by move and followNodes, not by an update.
        if (std::strcmp(t_.name, "board_hierarchy") == 0) continue;
        sets += (sets.empty() ? "" : ", ") + col(p.dispid) + " = ?";
        params.push_back(valueOf(p.dispid));
      }
      // Setting the key to itself changes nothing but still counts the matching rows. A missing
      // record is noticed that way, and a design of which only the parts were put can go on to
      // writeDesignParts.
      if (sets.empty()) sets = col(t_.key) + " = " + col(t_.key);
      sql = "UPDATE " + std::string(t_.name) + " SET " + sets;
    }
    // where appends its values to params, so those of the SET part must already be there: the
    // placeholders are bound in the order of the text.
    sql += where(params);
    long long n = 0;
    if (!st->run(sql, params, nullptr, nullptr, &n)) return fail(st);
    if (n == 0) { err_ = "no such record"; return 11; }
    if (design_) return writeDesignParts(st, action);
    if (action == kUpdate) return followNodes(st);
    return 0;
  }

  // A hierarchy node repeats its folder's name and its board's code and
  // description: a change of either reaches the node too.
  int followNodes(Store* st) {
    bool ok = true;
    if (std::strcmp(t_.name, "board_folder") == 0 && wasPut(10))
      ok = st->run("UPDATE board_hierarchy SET p14 = ? WHERE p10 = 0 AND p11 = ?", {valueOf(10), valueOf(9)}, nullptr,
                   nullptr, nullptr);
    else if (std::strcmp(t_.name, "board") == 0 && wasPut(10) && wasPut(11))
      ok = st->run("UPDATE board_hierarchy SET p12 = ?, p13 = ? WHERE p10 = ?", {valueOf(10), valueOf(11), valueOf(9)},
                   nullptr, nullptr, nullptr);
    return ok ? 0 : fail(st);
  }

  std::string filterTerm(int dispid) const {
    return t_.noCaseKey && dispid == t_.filters[0] ? "lower(" + col(dispid) + ") = lower(?)" : col(dispid) + " = ?";
  }

  // Makes one statement from the filters that were put, opens a cursor on it and loads the first
  // record; next reads on from the same cursor. Returns 11 when nothing matches.
  int select(Store* st) {
    std::vector<Value> params;
    unsigned mask = 0;
    for (size_t k = 0; k < t_.filters.size(); ++k) {
      if (!wasPut(t_.filters[k])) continue;
      if (hierStyle_ && selectMode_ == 4) continue;   // the whole tree
      // Bit k stands for filters[k], and the values are pushed in the same order as the terms
      // appear in the text. On board_medium, with filters {10, 9, 11} and p10 and p11 put, the
      // mask is 1 + 4 = 5.
      mask |= 1u << k;
      params.push_back(valueOf(t_.filters[k]));
    }
    // One text per combination of filters, made once; the pieces are made
    // again only for the selections that add to them.
    std::string& cached = lay_.selects[mask];
    const bool extended = project_ || person_ || design_;
    std::string order, w;
    if (cached.empty() || extended) {
      order = " ORDER BY " + col(t_.key) + (t_.key2 ? ", " + col(t_.key2) : std::string());
      for (size_t k = 0; k < t_.filters.size(); ++k)
        if (mask & (1u << k)) w += (w.empty() ? " WHERE " : " AND ") + filterTerm(t_.filters[k]);
    }
    // Stored before the caller's conditions are added to w, so that the cached text depends on the
    // mask alone and fits later selections.
    if (cached.empty()) cached = "SELECT " + selectList() + " FROM " + t_.name + w + order;
    std::string filtered;
    // A project has no fixed filters, so its mask is 0 and projectTerms makes the whole WHERE part
    // from what was put.
    if (project_) {
      std::string pw;
      if (!projectTerms(params, pw)) return 5;
      filtered = "SELECT " + selectList() + " FROM project" + pw + order;
    }
    if ((person_ || design_) && filter_.vt != VT::Empty) {
      // The caller's conditions name fixed columns through the filter
      // table; their values stay bound.
      std::string cond;
      if (!compileFilter(filter_, t_.name, cond, params, err_)) return 5;
      if (!cond.empty()) w += (w.empty() ? " WHERE " : " AND ") + cond;
      filtered = "SELECT " + selectList() + " FROM " + t_.name + w + order;
    }
    if (person_ || design_) {
      // Counted only when asked: listings do not read the count.
      countSql_ = "SELECT count(*) FROM " + std::string(t_.name) + w;
      countParams_ = params;
      // The value -1 marks the count as not taken yet; selectionCount then runs the statement kept
      // here with its values.
      count_ = -1;
    }
    const std::string& sql = filtered.empty() ? cached : filtered;
    endSelection();
    cursor_ = st->query(sql, params, cols_);
    if (!cursor_) return fail(st);
    // A read that fails and one that finds nothing both return false. failed must be asked before
    // endSelection drops the cursor.
    if (!cursor_->next(row_)) {
      bool bad = cursor_->failed();
      endSelection();
      return bad ? fail(st) : 11;
    }
    load(row_);
    return 0;
  }

  // Returns 0 with the next record loaded, 12 at the end and 4 when reading fails. The selection
  // is closed at the end, so further calls keep returning 12. Without a cursor it walks rows_,
  // which holds selections from XML files and from the two actions on characteristics.
  int next() {
    if (cursor_) {
      if (cursor_->next(row_)) { load(row_); return 0; }
      bool bad = cursor_->failed();
      endSelection();
      if (bad) return fail(theStore(), 4);
      return 12;
    }
    // Adding to pos_ avoids size() - 1, which would wrap round to a huge number on an empty list.
    if (pos_ + 1 >= rows_.size()) { endSelection(); return 12; }
    load(rows_[++pos_]);
    return 0;
  }

  // Ends both kinds of selection, so that a new one does not continue with the rest of an old one.
  // The current record stays readable.
  void endSelection() {
    cursor_.reset();
    rows_.clear();
    pos_ = 0;
  }

  int move(Store* st) {
    if (std::strcmp(t_.name, "board_hierarchy") != 0) { err_ = "unknown action"; return 5; }
    if (!mayChange()) return 5;
    std::vector<Value> params{valueOf(16)};
    std::string w = where(params);
    long long n = 0;
    if (!st->run("UPDATE board_hierarchy SET p16 = ?" + w, params, nullptr, nullptr, &n)) return fail(st);
    if (n == 0) { err_ = "no such record"; return 11; }
    // The first value was the new p16 for the SET part. Without it params holds just what the
    // WHERE part needs, and the same condition serves to read the record back.
    params.erase(params.begin());
    std::vector<Row> rows;
    if (!st->run("SELECT " + selectList() + " FROM board_hierarchy" + w, params, &cols_, &rows, nullptr) || rows.empty())
      return fail(st);
    load(rows[0]);
    return 0;
  }

  std::vector<XmlColumn> xmlColumns() const {
    std::vector<XmlColumn> c;
    for (const Prop& p : t_.props) c.push_back({p.dispid, p.type});
    return c;
  }

  // Writes the whole table in key order, whatever filters have been put.
  int saveXml(Store* st) {
    if (xml_.empty()) { err_ = "no XML file is named"; return 5; }
    std::vector<Row> rows;
    if (!st->run("SELECT " + selectList() + " FROM " + t_.name + " ORDER BY " + col(t_.key), {}, &cols_, &rows, nullptr))
      return fail(st);
    return writeTableXml(xml_, t_.name, xmlColumns(), rows, err_) ? 0 : 5;
  }

  // Reads every row of the file and applies the put filters in memory, leaving the matches in
  // rows_ for next. execute still wants an open store before it gets here.
  int selectXml() {
    if (xml_.empty()) { err_ = "no XML file is named"; return 5; }
    std::vector<Row> all;
    if (!readTableXml(xml_, t_.name, xmlColumns(), all, err_)) return 5;
    endSelection();
    for (Row& r : all) {
      bool ok = true;
      for (int f : t_.filters) {
        if (!wasPut(f)) continue;
        // Finds the filter's position in the row; the search ends because the filters are columns
        // listed in props.
        size_t i = 0;
        while (t_.props[i].dispid != f) ++i;
        Value want = valueOf(f);
        // Both comparisons are needed: asText is empty for reals, so it would find any two reals
        // equal, and asDouble is 0 for texts that are not numbers.
        if (r[i].asText() != want.asText() || r[i].asDouble() != want.asDouble()) ok = false;
      }
      if (ok) rows_.push_back(std::move(r));
    }
    if (rows_.empty()) return 11;
    load(rows_[0]);
    return 0;
  }

  // A statement that fails counts as 0, and err_ is not set.
  long long count(Store* st, const std::string& sql, const std::vector<Value>& params) {
    std::vector<Row> rows;
    std::vector<Col> c{Col::Int};
    if (!st->run(sql, params, &c, &rows, nullptr) || rows.empty()) return 0;
    return rows[0][0].i;
  }

  // Returns 0 when nothing refers to the current key, otherwise 1, or 2 for a board. It is also 0
  // when the database cannot be reached.
  int hasDependents() {
    Store* st = theStore();
    if (!st) return 0;
    std::string n = t_.name;
    Value key = valueOf(t_.key);
    if (n == "board") {
      long long c = count(st,
                          "SELECT count(*) FROM board WHERE p29 = ? OR p31 = ? OR p33 = ? OR p34 = ? OR p36 = ? OR p38 = ?",
                          {key, key, key, key, key, key}) +
                    count(st, "SELECT count(*) FROM board_medium WHERE p9 = ?", {key});
      return c ? 2 : 0;
    }
    if (n == "board_medium")
      return count(st, "SELECT count(*) FROM board WHERE p30 = ? OR p32 = ? OR p35 = ? OR p37 = ?", {key, key, key, key}) ? 1 : 0;
    if (n == "board_flute") return count(st, "SELECT count(*) FROM board_medium WHERE p11 = ?", {key}) ? 1 : 0;
    if (n == "company_type") return count(st, "SELECT count(*) FROM company WHERE p15 = ?", {key}) ? 1 : 0;
    if (n == "company" || n == "person") {
      long long c = 0;
      for (const PartyRef& r : partyRefs(n == "person"))
        c += count(st, std::string("SELECT count(*) FROM ") + r.table + " WHERE " + r.id + " = ?", {key});
      return c ? 1 : 0;
    }
    return 0;
  }

  // The columns that name a company or a person: its id and public id.
  struct PartyRef { const char* table; const char* id; const char* pub; };
  // hasDependents counts over this list and replaceParty rewrites it. A new column that names a
  // company or a person must be added here for both to take notice of it.
  static std::vector<PartyRef> partyRefs(bool person) {
    if (person)
      return {{"design", "p13", "p12"}, {"design", "p15", "p14"}, {"project", "p23", "p22"}, {"project", "p21", "p20"}};
    return {{"person", "p12", "p11"}, {"design", "p8", "p7"},   {"design", "p11", "p10"},
            {"project", "p19", "p18"}, {"project", "p17", "p16"}};
  }

  // Points the references to the current record at the id in args[0] and writes the public id from
  // args[1] beside it. Rows are matched by the id column alone, and the company or person record
  // itself is kept.
  int replaceParty(std::vector<Value>& args) {
    Store* st = theStore();
    if (!st) return fail(nullptr);
    if (!mayChange()) return 5;
    if (args.size() < 2) { err_ = "a new identifier and public identifier are needed"; return 5; }
    Value key = valueOf(t_.key), id = Value::i4(args[0].asInt()), pub = Value::i4(args[1].asInt());
    for (const PartyRef& r : partyRefs(person_))
      if (!st->run(std::string("UPDATE ") + r.table + " SET " + r.id + " = ?, " + r.pub + " = ? WHERE " + r.id + " = ?",
                   {id, pub, key}, nullptr, nullptr, nullptr))
        return fail(st);
    return 0;
  }

  int replace(const Value& with) {
    Store* st = theStore();
    if (!st) return fail(nullptr);
    if (!mayChange()) return 5;
    std::string n = t_.name;
    Value key = valueOf(t_.key);
    if (n == "board") {
      Value to = Value::i4(with.asInt());
      // Each column has its own statement, because one row may name the old board in some of these
      // columns and other boards in the rest.
      for (const char* c : {"p29", "p31", "p33", "p34", "p36", "p38"})
        if (!st->run(std::string("UPDATE board SET ") + c + " = ? WHERE " + c + " = ?", {to, key}, nullptr, nullptr, nullptr))
          return fail(st);
      if (!st->run("UPDATE board_medium SET p9 = ? WHERE p9 = ?", {to, key}, nullptr, nullptr, nullptr)) return fail(st);
    } else if (n == "company_type") {
      if (!st->run("UPDATE company SET p15 = ? WHERE p15 = ?", {Value::text(with.asText()), key}, nullptr, nullptr, nullptr))
        return fail(st);
    }
    return 0;
  }

  // Finds the resource whose full path is the longest beginning of the given path, compared
  // without regard to case, makes it the current record and writes its key through args[3]. The
  // number written is 0 when none fits.
  Value verifyResource(std::vector<Value>& args) {
    if (args.size() < 4 || args[3].vt != VT::I4Ref || !args[3].ref) throw AutomationError("VerifyResource: arguments");
    *args[3].ref = 0;
    Store* st = theStore();
    if (!st) return Value();
    std::string path = args[0].asText();
    std::vector<Row> rows;
    if (!st->run("SELECT " + selectList() + " FROM resource ORDER BY p1", {}, &cols_, &rows, nullptr)) return Value();
    size_t best = 0;
    for (Row& r : rows) {
      // Loading the row also fetches its file server's path into server_[9], from which the full
      // path is built.
      load(r);
      std::string full = server_[9];
      if (!full.empty() && full.back() != '\\' && full.back() != '/') full += '\\';
      full += valueOf(3).s;
      if (full.empty() || full.size() > path.size()) continue;
      if (qb::compareicase(path.substr(0, full.size()), full) != 0) continue;
      // The match must end at a folder boundary: S:\data\box fits S:\data\box\a.txt but not
      // S:\data\boxes, where an "e" follows.
      if (path.size() > full.size() && path[full.size()] != '\\' && path[full.size()] != '/') continue;
      // Rows come in key order and >= lets a later one win, so of two equally long paths the one
      // with the higher key is taken.
      if (full.size() >= best) { best = full.size(); *args[3].ref = valueOf(1).i; }
    }
    // The loop has left the last resource as the current record, so the match is read again by its
    // key, or the record is blanked when there is none.
    if (*args[3].ref > 0) reload(st, Value::i4(*args[3].ref));
    else blankRecord(cur_, lay_.empty);
    return Value();
  }

  // Counts once per selection, on the first request, and keeps the result. Before any selection it
  // answers 0 without a query.
  int32_t selectionCount() {
    if (count_ >= 0) return count_;
    Store* st = theStore();
    count_ = st && !countSql_.empty() ? static_cast<int32_t>(count(st, countSql_, countParams_)) : 0;
    return count_;
  }

  int unknownAction() {
    err_ = "unknown action";
    return 5;
  }

  // An object of another table holding the record that this one refers to;
  // null when it refers to none.
  Value related(const char* table, const char* keyCol, const Value& key) {
    if (key.asInt() == 0) return Value::disp(nullptr);
    for (const Table& t : tables()) {
      if (std::strcmp(t.name, table) != 0) continue;
      // The new object has no log-in, so the record can be read through it, but nothing changed
      // until one is put. When the record is not found, nobody else holds the object and it is
      // released here.
      auto* o = new TableObject(t);
      if (!o->reloadBy(keyCol, key)) { o->Release(); return Value::disp(nullptr); }
      return Value::disp(o);
    }
    return Value::disp(nullptr);
  }

  // Like reload, but by a column that the caller names. keyCol becomes part of the statement text,
  // so it must be a fixed column name; only the key is bound.
  bool reloadBy(const char* keyCol, const Value& key) {
    Store* st = theStore();
    std::vector<Row> rows;
    if (!st || !st->run("SELECT " + selectList() + " FROM " + t_.name + " WHERE " + keyCol + " = ?", {key}, &cols_, &rows,
                        nullptr) || rows.empty())
      return false;
    load(rows[0]);
    return true;
  }

  // ---- characteristics ----

  bool keyTaken(Store* st, const Value& key) {
    // Using lower on both sides makes "Flap" and "FLAP" the same name, in line with how where and
    // filterTerm compare it.
    if (count(st, "SELECT count(*) FROM hier_style WHERE lower(p13) = lower(?)", {key}) == 0) return false;
    err_ = "a characteristic of this name exists";
    return true;
  }

  // The affected records stay readable as a selection.
  int insertWithDeps(Store* st) {
    if (!mayChange()) return 5;
    int i = lay_.index[13];
    // Without a name of its own the characteristic is named by its code.
    if (cur_[i].s.empty()) cur_[i] = Value::text(valueOf(9).s);
    if (cur_[i].s.empty()) { err_ = "a characteristic needs a name or a code"; return 5; }
    // From here on the name counts as put, just like one that the client gave.
    put_ |= uint64_t{1} << i;
    int r = insert(st);
    if (r != 0) return r;
    // insert has left the stored record in cur_. A copy of it becomes a selection of one, so the
    // following next answers 12.
    endSelection();
    rows_.push_back(cur_);
    return 0;
  }

  int deleteWithDeps(Store* st) {
    if (!mayChange()) return 5;
    std::vector<Row> rows;
    // Read before the delete, because the removed records are what the client gets as its
    // selection afterwards.
    if (!st->run("SELECT " + selectList() + " FROM hier_style WHERE lower(p13) = lower(?) ORDER BY p15", {valueOf(13)},
                 &cols_, &rows, nullptr))
      return fail(st);
    if (rows.empty()) { err_ = "no such record"; return 11; }
    if (!st->run("DELETE FROM hier_style WHERE lower(p13) = lower(?)", {valueOf(13)}, nullptr, nullptr, nullptr))
      return fail(st);
    endSelection();
    rows_ = std::move(rows);
    load(rows_[0]);
    return 0;
  }

  // ---- predefined sets ----

  // The caller's value objects are read at once: the array stays theirs.
  Value putValues(const Value& v) {
    values_.clear();
    // Set even for an empty list or for a value that is no array. deleteSet then removes no values
    // and keeps the set as well.
    valuesPut_ = true;
    if (v.vt != VT::Array) return Value();
    for (const Value& e : v.arr) {
      if (e.vt != VT::Dispatch || !e.d) continue;
      std::vector<Value> none;
      Value id = e.d->Invoke(1, Call::Get, none);
      Value text = e.d->Invoke(2, Call::Get, none);
      values_.push_back({id.asInt(), text.asText()});
    }
    return Value();
  }

  // Only the texts are stored: pred_value numbers its own rows, so ids that the client put are
  // ignored. A set that does not exist gives 11 before anything is written.
  int addValues(Store* st, const Value& set) {
    if (count(st, "SELECT count(*) FROM pred_set WHERE p1 = ?", {set}) == 0) { err_ = "no such record"; return 11; }
    for (auto& [id, text] : values_)
      if (!st->run("INSERT INTO pred_value (set_id, value) VALUES (?, ?)", {set, Value::text(text)}, nullptr, nullptr,
                   nullptr))
        return fail(st);
    return 0;
  }

  // Has two meanings. With values put, only those are deleted, matched by their ids within this
  // set, and the set remains; otherwise all its values go and then the set itself.
  int deleteSet(Store* st) {
    Value set = valueOf(1);
    if (count(st, "SELECT count(*) FROM pred_set WHERE p1 = ?", {set}) == 0) { err_ = "no such record"; return 11; }
    if (valuesPut_) {
      for (auto& [id, text] : values_)
        if (!st->run("DELETE FROM pred_value WHERE set_id = ? AND id = ?", {set, Value::i4(id)}, nullptr, nullptr, nullptr))
          return fail(st);
      return 0;
    }
    if (!st->run("DELETE FROM pred_value WHERE set_id = ?", {set}, nullptr, nullptr, nullptr) ||
        !st->run("DELETE FROM pred_set WHERE p1 = ?", {set}, nullptr, nullptr, nullptr))
      return fail(st);
    return 0;
  }

  // The current set's values as new value objects, owned by the caller.
  Value storedValues();

  // ---- designs ----

  static std::string hex(const std::vector<uint8_t>& b) {
    static const char* d = "0123456789abcdef";
    std::string s;
    // The high half comes first: the byte 0xAF becomes "af".
    for (uint8_t c : b) { s += d[c >> 4]; s += d[c & 15]; }
    return s;
  }
  static std::vector<uint8_t> unhex(const std::string& s) {
    std::vector<uint8_t> b;
    // Understands just the lower-case digits that hex writes: "af" gives 10 * 16 + 15 = 175. An
    // odd last digit would be dropped.
    auto v = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    for (size_t i = 0; i + 1 < s.size(); i += 2) b.push_back(static_cast<uint8_t>(v(s[i]) * 16 + v(s[i + 1])));
    return b;
  }

  // The caller destroys the arrays once they are put: their objects are read now.
  static Value designSnapshot(const Value& v, int dispid) {
    Value out;
    out.vt = VT::Array;
    // The result is an array in any case, so writeDesignParts can walk it without a test.
    // Something else put here acts as an empty list, and the next update clears that part.
    if (v.vt != VT::Array) return out;
    std::vector<Value> none;
    for (const Value& e : v.arr) {
      if (e.vt != VT::Dispatch || !e.d) continue;
      Value row;
      row.vt = VT::Array;
      // Print items: id and name; styles: the constant and the code; user
      // fields: key id and value; thumbnails: kind and bytes.
      std::vector<int> props = dispid == 42 ? std::vector<int>{4, 5} : dispid == 45 ? std::vector<int>{1, 2}
                               : dispid == 43 ? std::vector<int>{1, 2} : std::vector<int>{1, 3};
      for (int p : props) {
        Value x = e.d->Invoke(p, Call::Get, none);
        // The part tables have one text column for the value, so thumbnail bytes are kept as hex
        // digits; storedThumbnail turns them back.
        if (dispid == 45 && p == 2) x = Value::text(x.vt == VT::Bytes ? hex(x.bytes) : std::string());
        row.arr.push_back(std::move(x));
      }
      out.arr.push_back(std::move(row));
    }
    return out;
  }

  // The order must stay that of name, res and rev in the statements on the part tables.
  std::vector<Value> designKey() const { return {valueOf(3), valueOf(4), valueOf(5)}; }

  // Runs after the design's own row was changed. On an update each part that was put replaces the
  // stored list as a whole, an empty one leaving nothing, and parts not put stay as they are. On a
  // delete all four are emptied.
  int writeDesignParts(Store* st, int action) {
    const char* where = " WHERE name = ? AND res = ? AND rev = ?";
    struct Part { int dispid; const char* table; };
    for (Part part : {Part{42, "design_item"}, Part{43, "design_style"}, Part{44, "design_field"},
                      Part{45, "design_thumb"}}) {
      auto it = terms_.find(part.dispid);
      if (action != kDelete && it == terms_.end()) continue;
      if (!st->run(std::string("DELETE FROM ") + part.table + where, designKey(), nullptr, nullptr, nullptr))
        return fail(st);
      // Must stand before the loop: a delete also gets here for parts that were never put, and
      // then there is no term to read.
      if (action == kDelete) continue;
      for (const Value& row : it->second.arr) {
        std::vector<Value> params = designKey();
        params.push_back(Value::i4(row.arr[0].asInt()));
        params.push_back(Value::text(row.arr[1].asText()));
        if (!st->run(std::string("INSERT INTO ") + part.table + " (name, res, rev, num, txt) VALUES (?, ?, ?, ?, ?)",
                     params, nullptr, nullptr, nullptr))
          return fail(st);
      }
    }
    return 0;
  }

  Value storedThumbnail();

  // Adds the current design to the project named in args[1], or returns 11 when either does not
  // exist. A design already there with p4 = 0 gives 0 at once, so repeating the call adds no
  // second row.
  int copyIntoProject(std::vector<Value>& args) {
    Store* st = theStore();
    if (!st) return fail(nullptr);
    if (!mayChange()) return 5;
    std::string project = args.size() > 1 ? args[1].asText() : std::string();
    if (count(st, "SELECT count(*) FROM project WHERE p9 = ?", {Value::text(project)}) == 0 ||
        count(st, "SELECT count(*) FROM design WHERE p3 = ? AND p4 = ? AND p5 = ?", designKey()) == 0) {
      err_ = "no such project or design";
      return 11;
    }
    // The same four values, in this order, serve the test for an existing row and the insert.
    std::vector<Value> params{Value::text(project), valueOf(3), valueOf(4), valueOf(5)};
    if (count(st, "SELECT count(*) FROM project_item WHERE p16 = ? AND p1 = ? AND p2 = ? AND p3 = ? AND p4 = 0",
              params) != 0)
      return 0;
    if (!st->run("INSERT INTO project_item (p16, p1, p2, p3, p4, p5, p18, p19, p20) VALUES (?, ?, ?, ?, 0, '', 1, 1, 1)",
                 params, nullptr, nullptr, nullptr))
      return fail(st);
    return 0;
  }

  // ---- projects ----

  static double oleNow() { return static_cast<double>(std::time(nullptr)) / 86400.0 + 25569.0; }

  // Gives the empty text when nothing is found and also when the query fails. sql must be a fixed
  // text with one placeholder, to which the key is bound.
  Value lookupText(const char* sql, const Value& key) {
    Store* st = theStore();
    std::vector<Row> rows;
    std::vector<Col> c{Col::Text};
    if (!st || !st->run(sql, {key}, &c, &rows, nullptr) || rows.empty()) return Value::text("");
    return rows[0][0];
  }

  Value projectItemText(int dispid) {
    if (dispid == 7) return lookupText("SELECT p2 FROM resource WHERE p1 = ?", valueOf(2));
    return Value::text("");
  }

  // A search text of the client: "%" is its wildcard, everything else is
  // matched as written, without regard to case.
  static std::string clientPattern(const std::string& text) {
    std::string out;
    // Steps by whole characters, so bytes inside a longer character are copied untouched and only
    // a single "_" or "!" gets the escape. "A_1%" becomes "A!_1%", where the percent sign still
    // matches anything.
    for (size_t i = 0; i < text.size();) {
      size_t n = qb::charlen(text.c_str() + i, text.c_str() + text.size());
      if (n == 1 && (text[i] == '_' || text[i] == '!')) out += '!';
      out.append(text, i, n);
      i += n;
    }
    return out;
  }

  // Turns each element object into its property values, in the order listed: for dispid 24,
  // e.arr[0], e.arr[1] and e.arr[2] are properties 1, 3 and 18. Unlike designSnapshot it passes on
  // a value that is no array, so that projectTerms can refuse it with a message.
  static Value snapshot(const Value& v, int dispid) {
    if (v.vt != VT::Array) return v;
    std::vector<int> props = dispid == 25 ? std::vector<int>{1, 2, 3}
                             : dispid == 24 ? std::vector<int>{1, 3, 18} : std::vector<int>{11};
    Value out;
    out.vt = VT::Array;
    std::vector<Value> none;
    for (const Value& e : v.arr) {
      if (e.vt != VT::Dispatch || !e.d) continue;
      Value row;
      row.vt = VT::Array;
      for (int p : props) row.arr.push_back(e.d->Invoke(p, Call::Get, none));
      out.arr.push_back(std::move(row));
    }
    return out;
  }

  // Adds each term to w and its values to params in step, because the placeholders are bound in
  // order. A project must meet all the terms. On false, err_ holds the reason and select returns 5
  // without running a query.
  bool projectTerms(std::vector<Value>& params, std::string& w) {
    auto add = [&w](const std::string& c) { w += (w.empty() ? " WHERE " : " AND ") + c; };
    const char* like = " LIKE lower(?) ESCAPE '!'";
    // Without a wildcard the pattern must cover the whole text: "box" finds "Box" but not "Box 2",
    // while "box%" finds both.
    for (int d : {9, 12}) {
      if (!wasPut(d)) continue;
      add("lower(" + col(d) + ")" + like);
      params.push_back(Value::text(clientPattern(valueOf(d).s)));
    }
    for (int d : {16, 17, 18, 19, 20, 21, 22, 23}) {
      if (!wasPut(d)) continue;
      add(col(d) + " = ?");
      params.push_back(valueOf(d));
    }
    // Null means that the term was not put since the last reset.
    auto term = [this](int d) -> const Value* {
      auto it = terms_.find(d);
      return it == terms_.end() ? nullptr : &it->second;
    };
    if (const Value* v = term(33)) {
      // Counts back from this moment and not from midnight: 7 finds projects whose p14 lies within
      // the last 7 times 24 hours.
      int days = v->asInt();
      if (days < 0) { err_ = "a negative number of days"; return false; }
      add("p14 >= ?");
      params.push_back(Value::r8(oleNow() - days));
    }
    if (const Value* v = term(14)) {
      double d = v->asDouble();
      // Written as a negated range so that NaN, which fails both comparisons, is refused too.
      if (!(d > -657435.0 && d < 2958466.0)) { err_ = "a date out of range"; return false; }
      add("p14 >= ? AND p14 < ?");
      // Takes in the whole day: 45000.7 finds dates from 45000 up to but not including 45001.
      params.push_back(Value::r8(std::floor(d)));
      params.push_back(Value::r8(std::floor(d) + 1));
    }
    if (const Value* v = term(34)) {
      double d = v->asDouble();
      if (!(d > -657435.0 && d < 2958466.0)) { err_ = "a date out of range"; return false; }
      // Strictly later than the given moment, with no rounding to the day.
      add("p14 > ?");
      params.push_back(Value::r8(d));
    }
    struct NameTerm { int dispid; const char* sql; };
    for (NameTerm n : {NameTerm{29, "p17 IN (SELECT p2 FROM company WHERE lower(p4) LIKE lower(?) ESCAPE '!')"},
                       NameTerm{30, "p19 IN (SELECT p2 FROM company WHERE lower(p4) LIKE lower(?) ESCAPE '!')"},
                       NameTerm{31, "p21 IN (SELECT p10 FROM person WHERE lower(p13) LIKE lower(?) ESCAPE '!')"},
                       NameTerm{32, "p23 IN (SELECT p10 FROM person WHERE lower(p13) LIKE lower(?) ESCAPE '!')"}}) {
      const Value* v = term(n.dispid);
      // An empty name does not narrow the search; as a pattern it would match only empty names.
      if (!v || v->asText().empty()) continue;
      add(n.sql);
      params.push_back(Value::text(clientPattern(v->asText())));
    }
    if (const Value* v = term(25)) {
      if (v->vt != VT::Array) { err_ = "the documents are not an array"; return false; }
      // Each document adds a term of its own, so the project must hold all of them. An empty array
      // adds none.
      for (const Value& e : v->arr) {
        add("EXISTS (SELECT 1 FROM project_item i WHERE i.p16 = project.p9 AND i.p1 = ? AND i.p2 = ? AND i.p3 = ?)");
        params.push_back(Value::text(e.arr[0].asText()));
        params.push_back(Value::i4(e.arr[1].asInt()));
        params.push_back(Value::i4(e.arr[2].asInt()));
      }
    }
    if (const Value* v = term(24)) {
      if (v->vt != VT::Array) { err_ = "the user fields are not an array"; return false; }
      for (const Value& e : v->arr) {
        // The third value chooses the comparison and the second is the text. Operator 5 with "ab"
        // binds "ab%", and likeLiteral is applied to the client's text so that only the percent
        // signs added here serve as wildcards. Operator 7 still needs the project to have the
        // field, with a different text in it. An unknown operator refuses the whole search.
        int op = e.arr[2].asInt();
        std::string text = e.arr[1].asText();
        std::string cmp;
        std::string bound = text;
        switch (op) {
          case 1: cmp = "f.p3 = ?"; break;
          case 7: cmp = "f.p3 <> ?"; break;
          case 4: cmp = "f.p3 LIKE ? ESCAPE '!'"; bound = "%" + likeLiteral(text) + "%"; break;
          case 5: cmp = "f.p3 LIKE ? ESCAPE '!'"; bound = likeLiteral(text) + "%"; break;
          case 6: cmp = "f.p3 LIKE ? ESCAPE '!'"; bound = "%" + likeLiteral(text); break;
          default: err_ = "unknown search operator"; return false;
        }
        add("EXISTS (SELECT 1 FROM project_field f WHERE f.p12 = project.p9 AND f.p1 = ? AND " + cmp + ")");
        // The field comes before the text, as the placeholders stand in the term.
        params.push_back(Value::i4(e.arr[0].asInt()));
        params.push_back(Value::text(bound));
      }
    }
    if (const Value* v = term(27)) {
      if (v->vt != VT::Array) { err_ = "the characteristics are not an array"; return false; }
      for (const Value& e : v->arr) {
        add("EXISTS (SELECT 1 FROM project_char c WHERE c.p9 = project.p9 AND c.p11 = ?)");
        params.push_back(Value::text(e.arr[0].asText()));
      }
    }
    return true;
  }

  // The rows that carry the project's name in other tables go first and the project last. A name
  // that does not exist gives 11 and deletes nothing.
  int deleteProject(Store* st) {
    Value name = valueOf(9);
    if (count(st, "SELECT count(*) FROM project WHERE p9 = ?", {name}) == 0) { err_ = "no such record"; return 11; }
    for (const char* sql : {"DELETE FROM project_item WHERE p16 = ?", "DELETE FROM project_field WHERE p12 = ?",
                            "DELETE FROM project_char WHERE p9 = ?", "DELETE FROM project WHERE p9 = ?"})
      if (!st->run(sql, {name}, nullptr, nullptr, nullptr)) return fail(st);
    return 0;
  }

  // Returns 10 for a refused request and 4 when the database fails. The name is the project's key
  // and is repeated in three other tables, so all four change in one transaction. Renaming a
  // project to the name it already has is refused as taken.
  int rename(const std::string& to) {
    Store* st = theStore();
    if (!st) return fail(nullptr);
    if (!mayChange()) return 10;
    Value from = valueOf(9), name = Value::text(to);
    if (to.empty()) { err_ = "a project needs a name"; return 10; }
    if (count(st, "SELECT count(*) FROM project WHERE p9 = ?", {from}) == 0) { err_ = "no such project"; return 10; }
    if (count(st, "SELECT count(*) FROM project WHERE p9 = ?", {name}) != 0) { err_ = "that name is taken"; return 10; }
    if (!st->begin()) return fail(st, 4);
    bool ok = true;
    // Done first, while the row can still be found under its old name. After a failure the
    // remaining statements are skipped.
    if (wasPut(12)) ok = st->run("UPDATE project SET p12 = ? WHERE p9 = ?", {valueOf(12), from}, nullptr, nullptr, nullptr);
    for (const char* sql : {"UPDATE project SET p9 = ? WHERE p9 = ?", "UPDATE project_item SET p16 = ? WHERE p16 = ?",
                            "UPDATE project_field SET p12 = ? WHERE p12 = ?", "UPDATE project_char SET p9 = ? WHERE p9 = ?"})
      ok = ok && st->run(sql, {name, from}, nullptr, nullptr, nullptr);
    if (!ok) {
      // Taken before the rollback, so that err_ tells of the statement that failed.
      err_ = st->error();
      st->rollback();
      return 4;
    }
    if (!st->commit()) return fail(st, 4);
    return 0;
  }

  const Table& t_;
  // Shared by the objects of one table and kept by layoutOf for the life of the process, so this
  // reference stays valid.
  const Layout& lay_;
  const std::vector<Col>& cols_;
  Row cur_;
  uint64_t put_ = 0;   // the properties put since the last reset, by position
  bool board_, resource_, person_, userField_, predSet_, hierStyle_, project_, projectItem_, projectField_,
      projectChar_, design_;
  std::map<int, Value> terms_;   // search terms and settings that are no columns
  // Set whenever cur_ may differ from the empty record.
  bool dirty_ = false;
  Value filter_;
  int selectMode_ = 0;
  // -1 while the current selection has not been counted.
  int32_t count_ = 0;
  std::string countSql_;
  std::vector<Value> countParams_;
  std::vector<std::pair<int32_t, std::string>> values_;
  bool valuesPut_ = false;
  // The file server texts of the current resource, under the dispids 8 and 9 by which Invoke
  // answers them.
  std::map<int, std::string> server_;
  std::vector<Row> rows_;   // a selection from an XML file
  size_t pos_ = 0;
  std::unique_ptr<Cursor> cursor_;
  // The cursor reads into this record and load swaps it with cur_, so two records are enough for a
  // listing of any length.
  Row row_;
  std::string err_, xml_;
  IDispatch* login_ = nullptr;
};

// One value of a predefined set: what the client puts, or what the server
// hands out inside a set's Values.
class PredValueObject : public IDispatch {
 public:
  Value Invoke(int dispid, Call call, std::vector<Value>& args) override {
    if (dispid != 1 && dispid != 2) throw AutomationError("PredUserFieldValue: unknown member");
    // Both properties are converted when put, so a reader such as putValues finds an integer and a
    // text whatever the client sent.
    Value& slot = dispid == 1 ? id_ : text_;
    if (call == Call::Put) {
      if (args.empty()) throw AutomationError("no value");
      slot = dispid == 1 ? Value::i4(args.back().asInt()) : Value::text(args.back().asText());
      return Value();
    }
    return slot;
  }

 private:
  Value id_ = Value::i4(0), text_ = Value::text("");
};

// Hands out the next project and document names from counters of the
// database, advanced inside whatever transaction the store has open.
class AutoNumberObject : public IDispatch {
 public:
  ~AutoNumberObject() override { if (login_) login_->Release(); }
  // Of the two puts only the log-in has an effect; dispid 8 is accepted and ignored. When advance
  // cannot give a number, the client gets an empty text in place of a name.
  Value Invoke(int dispid, Call call, std::vector<Value>& args) override {
    if (call == Call::Put && (dispid == 7 || dispid == 8)) {
      if (dispid == 7) {
        if (login_) login_->Release();
        login_ = !args.empty() && args.back().vt == VT::Dispatch ? args.back().d : nullptr;
        if (login_) login_->AddRef();
      }
      return Value();
    }
    if (call != Call::Method) throw AutomationError("AutoNumber: unknown member");
    if (dispid == 3) return Value::i2(0);
    if (dispid == 15) {
      long long n = advance("project");
      if (n <= 0) return Value::text("");
      char buf[32];
      // Pads to six digits: 42 gives PRJ000042, and a number with more digits is printed in full.
      std::snprintf(buf, sizeof buf, "PRJ%06lld", n);
      return Value::text(buf);
    }
    if (dispid == 16) {
      std::string project = args.empty() ? std::string() : args[0].asText();
      // Each project has a counter of its own, so the documents of P1 run P1-001, P1-002 while
      // those of P2 start at 001 too.
      long long n = advance("document:" + project);
      if (n <= 0) return Value::text("");
      char buf[32];
      std::snprintf(buf, sizeof buf, "-%03lld", n);
      return Value::text(project + buf);
    }
    throw AutomationError("AutoNumber: unknown member");
  }

 private:
  // Raises the counter and reads it in one statement, so that two callers cannot read the same
  // value in between. A counter not yet stored returns no row and is created at 1. The result 0
  // stands for a missing log-in as well as for a database failure.
  long long advance(const std::string& name) {
    Store* st = theStore();
    if (!st || !isVerifiedLogin(login_)) return 0;
    std::vector<Row> rows;
    std::vector<Col> c{Col::Int};
    if (!st->run("UPDATE qb_counter SET value = value + 1 WHERE name = ? RETURNING value", {Value::text(name)}, &c,
                 &rows, nullptr))
      return 0;
    if (!rows.empty()) return rows[0][0].i;
    if (!st->run("INSERT INTO qb_counter (name, value) VALUES (?, 1)", {Value::text(name)}, nullptr, nullptr, nullptr))
      return 0;
    return 1;
  }
  IDispatch* login_ = nullptr;
};

// The small element objects of the design object's arrays: plain bags of
// properties.
class BagObject : public IDispatch {
 public:
  // Takes any dispid without checking it. A property never put reads as an empty Value, and a
  // method call does nothing and returns 0.
  Value Invoke(int dispid, Call call, std::vector<Value>& args) override {
    if (call == Call::Method) return Value::i2(0);
    if (call == Call::Put) {
      if (args.empty()) throw AutomationError("no value");
      props_[dispid] = args.back();
      return Value();
    }
    auto it = props_.find(dispid);
    return it == props_.end() ? Value() : it->second;
  }

 private:
  std::map<int, Value> props_;
};

// An empty array means that no thumbnail was found or that the query failed. Otherwise one new
// object carries the kind and the bytes of the first row, and the array hands it to the caller.
Value TableObject::storedThumbnail() {
  Value a;
  a.vt = VT::Array;
  Store* st = theStore();
  std::vector<Row> rows;
  std::vector<Col> c{Col::Int, Col::Text};
  if (!st || !st->run("SELECT num, txt FROM design_thumb WHERE name = ? AND res = ? AND rev = ?", designKey(), &c, &rows,
                      nullptr) || rows.empty())
    return a;
  auto* t = new BagObject;
  // Invoke takes its arguments by reference, so they need a named vector and cannot be written in
  // the call.
  std::vector<Value> arg{Value::i2(rows[0][0].asInt())};
  t->Invoke(1, Call::Put, arg);
  Value bytes;
  bytes.vt = VT::Bytes;
  bytes.bytes = unhex(rows[0][1].s);
  arg = {bytes};
  t->Invoke(2, Call::Put, arg);
  a.arr.push_back(Value::disp(t));
  return a;
}

// Each value goes out as a new object together with its database id. A client can put such objects
// back, and deleteSet then finds the rows by those ids.
Value TableObject::storedValues() {
  Value a;
  a.vt = VT::Array;
  Store* st = theStore();
  std::vector<Row> rows;
  std::vector<Col> c{Col::Int, Col::Text};
  if (!st || !st->run("SELECT id, value FROM pred_value WHERE set_id = ? ORDER BY id", {valueOf(1)}, &c, &rows, nullptr))
    return a;
  for (Row& r : rows) {
    auto* v = new PredValueObject;
    std::vector<Value> arg{r[0]};
    v->Invoke(1, Call::Put, arg);
    arg = {r[1]};
    v->Invoke(2, Call::Put, arg);
    a.arr.push_back(Value::disp(v));
  }
  return a;
}

}  // namespace

// Builds the tables from the same definitions that the statements use and stops at the first
// failure. IF NOT EXISTS leaves an existing table untouched, so a column added to tables() does
// not reach a database that already has that table.
bool createSchema(Store& store) {
  bool pg = store.isPostgres();
  for (const Table& t : tables()) {
    std::string sql = "CREATE TABLE IF NOT EXISTS " + std::string(t.name) + " (";
    bool first = true;
    for (const Prop& p : t.props) {
      if (!first) sql += ", ";
      first = false;
      sql += col(p.dispid) + " ";
      // A single key is declared with its column. Keys of several columns need a clause after the
      // last column, so their columns get plain types here: user_field, with key 9 and key2 10,
      // ends in PRIMARY KEY (p9, p10).
      if (p.dispid == t.key && t.autoKey) sql += pg ? "SERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT";
      else if (p.dispid == t.key && !t.key2 && t.keyList.empty())
        sql += p.type == Col::Int ? "INTEGER PRIMARY KEY" : "TEXT PRIMARY KEY";
      else if (p.type == Col::Int) sql += "INTEGER NOT NULL DEFAULT 0";
      else if (p.type == Col::Real) sql += "DOUBLE PRECISION";
      else sql += "TEXT NOT NULL DEFAULT ''";
    }
    if (t.key2) sql += ", PRIMARY KEY (" + col(t.key) + ", " + col(t.key2) + ")";
    if (!t.keyList.empty()) {
      sql += ", PRIMARY KEY (";
      for (size_t i = 0; i < t.keyList.size(); ++i) sql += (i ? ", " : "") + col(t.keyList[i]);
      sql += ")";
    }
    sql += ")";
    if (!store.run(sql, {}, nullptr, nullptr, nullptr)) return false;
  }
  // This table and the design parts have no entry in tables(), so no object class stands for them;
  // clients reach their rows through the set or design they belong to.
  std::string valueTable = std::string("CREATE TABLE IF NOT EXISTS pred_value (id ") +
                           (pg ? "SERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT") +
                           ", set_id INTEGER NOT NULL, value TEXT NOT NULL DEFAULT '')";
  if (!store.run(valueTable, {}, nullptr, nullptr, nullptr)) return false;
  for (const char* part : {"design_item", "design_style", "design_field", "design_thumb"})
    if (!store.run(std::string("CREATE TABLE IF NOT EXISTS ") + part +
                       " (name TEXT NOT NULL, res INTEGER NOT NULL, rev INTEGER NOT NULL, num INTEGER NOT NULL, "
                       "txt TEXT NOT NULL)",
                   {}, nullptr, nullptr, nullptr))
      return false;
  if (!store.run("CREATE TABLE IF NOT EXISTS qb_counter (name TEXT PRIMARY KEY, value INTEGER NOT NULL)", {}, nullptr,
                 nullptr, nullptr))
    return false;
  return store.run("CREATE TABLE IF NOT EXISTS qb_user (name TEXT PRIMARY KEY, hash TEXT NOT NULL)", {}, nullptr,
                   nullptr, nullptr);
}

// Makes a new object for the class id, compared without regard to case, or returns null for an
// unknown one. sodium_init runs once before any object is made; it returns 1 when the library was
// already set up, hence the test for >= 0.
IDispatch* CreateDispatch(const char* clsid) {
  static const bool sodiumReady = sodium_init() >= 0;
  if (!clsid || !sodiumReady) return nullptr;
  std::string id = qb::toupperascii(clsid);
  if (id == "{FF40D44C-88C7-11D4-8164-0050DA63D684}") return new LoginObject;
  if (id == "{7D271E4E-BBCA-11D4-BA2D-00105AABC44B}") return new ConnectionObject;
  if (id == "{7D271C25-BBCA-11D4-BA2D-00105AABC44B}") return new ConditionObject;
  if (id == "{F1318CF7-3EEE-11D5-BA38-00105AABC44B}") return new PredValueObject;
  if (id == "{D66FF7A3-E55B-47CD-8B90-8EC3F597AB04}") return theStore() ? new AutoNumberObject : nullptr;
  if (id == "{40AE85F2-AEBC-11D5-81CD-0050DA63D684}" || id == "{671194F0-AEBC-11D5-81CD-0050DA63D684}" ||
      id == "{22F26EFC-B2C6-11D5-81D0-0050DA63D684}" || id == "{9C1D4E8D-34DD-11D5-8192-0050DA63D684}")
    return new BagObject;
  // Table objects are not made without a database. Log-in and connection objects are made earlier
  // all the same, because they report its absence themselves with status 5.
  if (!theStore()) return nullptr;
  for (const Table& t : tables())
    if (id == t.clsid) return new TableObject(t);
  return nullptr;
}

// Drops the tags, so that each user's next log-in is checked against the stored hash again. Log-in
// objects already verified keep their state.
void forgetVerifiedLogins() {
  verifiedCache().clear();
  ++g_verifiedGeneration;
}

// A caller that keeps this number can tell from a change that remembered log-ins were added,
// replaced or dropped since.
uint64_t verifiedLoginsGeneration() { return g_verifiedGeneration; }

}  // namespace qbdb
