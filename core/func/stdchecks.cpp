/*
 * Evaluates the checks of menu entries, validates a new expression and finds which entries refer
 * to one another, so that a deletion, swap or move can be judged beforehand. The searches read the
 * expressions of an entry with readentryexprs, test them for a name with refcount and append hits
 * through addref. The array refs and its running count belong to the caller and are carried
 * through nested calls, so count must be set before the first one. Logged commands are searched
 * separately, through loggedcommands. The rule behind the searches is that an expression may use
 * only entries that come before it.
 */
#include "core/func/stdchecks.h"

#include <cstring>

#include "core/func/exprhelpers.h"
#include "core/func/stdformvars.h"
#include "core/lang/evaluate.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/undo.h"

using namespace stdform;

namespace {

// How often the text refers to the variable name: -1 when the name or the
// text cannot be analysed. An empty text refers to nothing.
int refcount(const std::string& name, const std::string& text, bool command) {
  // Texts of commands are counted under FUNC_VARUSEDC, expressions under 0.
  if (name.empty() || text.empty()) return 0;
  return countvaruses(0, command ? FUNC_VARUSEDC : 0, name.c_str(), text.c_str());
}

// A text that can't be analysed gives -1 and so counts as no reference here; ivalidatevqexpr_impl
// is stricter in its own menu.
bool refers(const std::string& name, const std::string& text) { return refcount(name, text, false) > 0; }

// The expressions of an entry that can refer to a variable, with their
// fields; false when the entry cannot be read.
struct zentryexprs {
  std::string name;
  int count = 0;
  uint8_t fields[4];
  std::string texts[4];
};

bool readentryexprs(zdoc_tag* doc, int m, int i, zentryexprs* out) {
  out->count = 0;
  if (menukind(doc, 0, m) == kStdMenuRadio) {
    // The static record is overwritten by the next call, so what is needed is copied into strings
    // before returning.
    static zstdradioinfo rad;
    if (igetvqradiovardata_impl(doc, 0, m, i, &rad) == 0) return false;
    out->name = rad.name;
    out->fields[0] = kStdFieldFormula;
    out->texts[0] = rad.def;
    out->count = 1;
    return true;
  }
  static zstdvarinfo var;
  if (igetvqvardata_impl(doc, 0, m, i, &var) == 0) return false;
  out->name = var.name;
  // An ordinary entry offers four expressions, a radio entry only its formula. Empty ones stay in
  // the list and do no harm, since refcount gives 0 for them.
  const std::pair<uint8_t, const char*> exprs[] = {
      {kStdFieldFormula, var.form}, {kStdFieldCheck, var.check}, {kStdFieldECheck, var.echeck},
      {kStdFieldRound, var.roundstep}};
  for (const auto& [field, text] : exprs) {
    out->fields[out->count] = field;
    out->texts[out->count] = text;
    ++out->count;
  }
  return true;
}

bool addref(int capacity, int* count, zstdvarref* refs, const std::string& name, int32_t kind, int menu,
            int entry, const std::string& other, uint8_t field, const std::string& expr) {
  // A full array refuses the reference, and the finders count only what was stored, so their
  // result can't show how many were left out.
  if (*count >= capacity) return false;
  zstdvarref& r = refs[*count];
  copyto(r.name, sizeof r.name, name);
  r.kind = kind;
  r.menu = menu;
  r.entry = entry;
  copyto(r.othername, sizeof r.othername, other);
  r.field = field;
  copyto(r.expr, sizeof r.expr, expr);
  ++*count;
  return true;
}

std::string nameofentry(zdoc_tag* doc, int m, int i, bool* ok) {
  std::string name;
  *ok = entryname(doc, 0, m, menukind(doc, 0, m) == kStdMenuRadio, i, &name);
  return name;
}

// The searches of an entry's name over the later menus and the rest of its
// own menu (deleting it, or listing what depends on it).
int laterrefs(zdoc_tag* doc, const std::string& name, int m, int i, int capacity, int* count, zstdvarref* refs) {
  // The entry itself is not searched, since a use of its own name is no obstacle. Hits in later
  // menus come before those in its own menu.
  int found = 0;
  const int menus = getstdmenucount(doc);
  for (int k = m + 1; k <= menus; ++k) found += findrefsinmenu(doc, name.c_str(), k, capacity, count, refs);
  const int n = entrycount(doc, 0, m);
  for (int j = i + 1; j <= n; ++j) found += findrefsinvar(doc, name.c_str(), m, j, capacity, count, refs);
  return found;
}

}  // namespace

std::vector<std::string> loggedcommands(zdoc_tag* doc) {
  std::vector<std::string> out;
  if (doc == nullptr) return out;
  static char buffer[kStdCommandSize];
  // Commands come out in the order of the undo list, step by step. Records of another kind or
  // without text are left out, and each text is copied out of the shared buffer before the next
  // one fills it.
  for (const zundostep* s = doc->undo.undolist; s != nullptr; s = s->next) {
    for (const zundocmd* c = s->commands; c != nullptr; c = c->next) {
      if (c->kind != 0 || c->text == nullptr) continue;
      const int n = copylongtext(c->text, buffer, kStdCommandSize - 1);
      if (n > 0) out.emplace_back(buffer, static_cast<size_t>(n));
    }
  }
  return out;
}

// Returns the number of failed checks, while index advances only for those stored. As index is
// carried on and not reset here, one array can collect the results of several menus.
int ievalvqmenuchecks_impl(zdoc_tag* doc, int m, int capacity, int* index, zstdcheck* checks) {
  if (doc == nullptr) return 0;
  docscope scope(doc);
  const int n = getstdvarcount(doc, 0, m);
  const int visible = visiblecount(doc, 0, m);
  int failed = 0;
  char message[kEvalMsgSize];
  // A condition whose evaluation fails counts as holding: a broken check
  // never fails.
  auto fails = [&](const std::string& cond) {
    if (cond.empty()) return false;
    const int r = evalbooltext(cond.c_str(), message);
    clearmsg();
    return r == 0;
  };
  for (int j = 1; j <= n; ++j) {
    const std::string var = entrypath(0, m, false, j);
    std::string cond;
    // An entry whose COND$ is false is skipped with both its checks. One without a condition is
    // checked.
    if (readtext(doc, var + "COND$", &cond, kVarTextSize) && fails(cond)) continue;
    std::string name;
    readtext(doc, var + "VAR$", &name, kVarTextSize);
    name = formname(name);
    float value = 0.0f;
    // The value starts at 0 and is reported along with the failed check, so the reader sees what
    // the condition was tested on.
    if (!name.empty()) getrealvarbyname(doc, name.c_str(), &value);
    clearmsg();
    struct {
      const char* check;
      const char* desc;
      uint8_t kind;
      // CHECK$ is tested only for entries up to the visible count, ECHK$ for the hidden ones too.
      bool applies;
    } const tests[] = {{"CHECK$", "CHKDS$", 0, j <= visible}, {"ECHK$", "ECHKD$", 1, true}};
    for (const auto& t : tests) {
      std::string check;
      if (!t.applies || !readtext(doc, var + t.check, &check, kVarTextSize) || !fails(check)) continue;
      // Counted before the room is tested: with room for 2 and 5 failures the return value is 5
      // and two are stored.
      ++failed;
      if (*index >= capacity) continue;
      zstdcheck& c = checks[*index];
      c.menu = m;
      c.entry = j;
      copyto(c.name, sizeof c.name, name);
      copyto(c.condition, sizeof c.condition, check);
      c.value = c.value2 = value;
      std::string desc;
      readtext(doc, var + t.desc, &desc, 100);
      copyto(c.desc, sizeof c.desc, desc);
      c.kind = t.kind;
      ++*index;
    }
  }
  clearmsg();
  return failed;
}

// The steps run from cheap to wide: first the text must evaluate, then it must not use its own or
// later entries of the menu, then a check must use its own variable if asked, and last it must not
// use a later menu. The first violation decides the result, and found receives the name concerned.
int ivalidatevqexpr_impl(zdoc_tag* doc, int m, int i, const char* name, int ownflag, int type,
                         const char* expr, char* error, char* found) {
  error[0] = '\0';
  found[0] = '\0';
  if (doc == nullptr) return kStdExprError;
  docscope scope(doc);
  const std::string own = name != nullptr ? name : "";
  const std::string text = expr != nullptr ? expr : "";
  const bool condition = type == 3 || type == 4 || type == 6;
  char message[kEvalMsgSize];
  message[0] = '\0';
  bool bad = false;
  // The result 1 means the variable was created here, and only then is it deleted again; one that
  // existed before keeps its value.
  if (condition) {
    // The condition may use its own variable before it has a value.
    const int defined = own.empty() ? 0 : definevarbyname(doc, own.c_str());
    clearmsg();
    // Only the result 2 is an error. A condition that is merely false at present is still valid.
    bad = evalbooltext(text.c_str(), message) == 2;
    if (defined == 1) deletevarbyname(doc, own.c_str());
  } else if (type == 5) {
    static char result[kEvalTextSize];
    bad = evaltexttext(text.c_str(), result, message) != 0;
  } else {
    evalrealtext(text.c_str(), message);
    // The number itself is of no interest; a message text is the sign of failure.
    bad = message[0] != '\0';
  }
  clearmsg();
  if (bad) {
    copyto(error, kStdErrorTextSize, message);
    return kStdExprError;
  }
  auto report = [&](int result, const std::string& n) {
    copyto(found, 8, n);
    return result;
  };
  if (type < 3 || type == 5) {
    const int n = entrycount(doc, 0, m);
    // Starts at the entry itself, so a formula may not use its own variable. For entry 2 of 4 the
    // names of 2, 3 and 4 are tested.
    for (int j = i; j <= n; ++j) {
      bool ok = false;
      const std::string other = nameofentry(doc, m, j, &ok);
      if (!ok) return kStdExprNoName;
      // A name the counter cannot analyse counts as used.
      if (refcount(other, text, false) != 0) return report(kStdExprForward, other);
    }
  }
  // Compared with 0 exactly, so a name that can't be analysed is let through here.
  if ((type == 3 || type == 4 || type > 6) && ownflag != 0 && refcount(own, text, false) == 0)
    return report(kStdExprNotOwn, own);
  const int menus = getstdmenucount(doc);
  // Applies to every type, conditions included: a later menu has not been filled in yet when this
  // one is shown.
  for (int k = m + 1; k <= menus; ++k) {
    const int n = entrycount(doc, 0, k);
    for (int j = 1; j <= n; ++j) {
      bool ok = false;
      const std::string other = nameofentry(doc, k, j, &ok);
      if (!ok) return kStdExprNoName;
      if (refers(other, text)) return report(kStdExprLaterMenu, other);
    }
  }
  clearmsg();
  return kStdExprValid;
}

// Gives one record for each expression that uses the name, so an entry using it in both formula
// and check adds two. The record carries the sought name, and its menu, entry and othername point
// to the entry that uses it.
int findrefsinvar(zdoc_tag* doc, const char* name, int m, int i, int capacity, int* count, zstdvarref* refs) {
  zentryexprs e;
  const std::string sought = name != nullptr ? name : "";
  if (sought.empty() || !readentryexprs(doc, m, i, &e)) return 0;
  int added = 0;
  for (int k = 0; k < e.count; ++k)
    if (refers(sought, e.texts[k]) &&
        addref(capacity, count, refs, sought, kStdRefFrom, m, i, e.name, e.fields[k], e.texts[k]))
      ++added;
  clearmsg();
  return added;
}

int findrefsinmenu(zdoc_tag* doc, const char* name, int m, int capacity, int* count, zstdvarref* refs) {
  int added = 0;
  const int n = entrycount(doc, 0, m);
  for (int i = 1; i <= n; ++i) added += findrefsinvar(doc, name, m, i, capacity, count, refs);
  return added;
}

// The reverse view of findrefsinvar: the expressions of entry i1 in menu m1 are searched for the
// name of entry i2 in menu m2. Here the record carries the name of the using entry and points to
// the one it uses.
int findvarrefsto(zdoc_tag* doc, int m1, int i1, int m2, int i2, int capacity, int* count, zstdvarref* refs) {
  bool ok = false;
  const std::string sought = nameofentry(doc, m2, i2, &ok);
  zentryexprs e;
  if (!ok || sought.empty() || !readentryexprs(doc, m1, i1, &e)) return 0;
  int added = 0;
  for (int k = 0; k < e.count; ++k)
    if (refers(sought, e.texts[k]) &&
        addref(capacity, count, refs, e.name, kStdRefTo, m2, i2, sought, kStdFieldFormula, e.texts[k]))
      ++added;
  clearmsg();
  return added;
}

int findmenurefsto(zdoc_tag* doc, int m1, int i1, int m2, int capacity, int* count, zstdvarref* refs) {
  int added = 0;
  const int n = entrycount(doc, 0, m2);
  for (int j = 1; j <= n; ++j) added += findvarrefsto(doc, m1, i1, m2, j, capacity, count, refs);
  return added;
}

int icheckvqvarincmdfile_impl(zdoc_tag* doc, const char* name, char* command) {
  if (command != nullptr) command[0] = '\0';
  const std::string sought = name != nullptr ? name : "";
  if (doc == nullptr || sought.empty()) return 0;
  // Stops at the first command with a hit; countrefsincmdlog goes through them all.
  for (const std::string& text : loggedcommands(doc)) {
    if (refcount(sought, text, true) > 0) {
      clearmsg();
      if (command != nullptr) copyto(command, kStdCommandSize, text);
      return 1;
    }
  }
  clearmsg();
  return 0;
}

int countrefsincmdlog(zdoc_tag* doc, int m, int i) {
  bool ok = false;
  const std::string sought = nameofentry(doc, m, i, &ok);
  if (!ok || sought.empty()) return 0;
  int n = 0;
  for (const std::string& text : loggedcommands(doc))
    if (refcount(sought, text, true) > 0) ++n;
  clearmsg();
  return n;
}

int icheckvqvardelete_impl(zdoc_tag* doc, int m, int i, int capacity, int* count, zstdvarref* refs,
                           int* inlog, char* command) {
  *inlog = 0;
  if (command != nullptr) command[0] = '\0';
  bool ok = false;
  const std::string name = nameofentry(doc, m, i, &ok);
  if (!ok || name.empty()) return 0;
  // References from expressions are returned and recorded, while a use in a logged command is only
  // flagged in inlog, with its text in command.
  const int found = laterrefs(doc, name, m, i, capacity, count, refs);
  *inlog = icheckvqvarincmdfile_impl(doc, name.c_str(), command);
  return found;
}

int icheckvqmenudelete_impl(zdoc_tag* doc, int m, int capacity, int* count, zstdvarref* refs, int* inlog,
                            char* command) {
  *inlog = 0;
  if (command != nullptr) command[0] = '\0';
  int found = 0;
  const int menus = getstdmenucount(doc);
  const int n = entrycount(doc, 0, m);
  for (int i = 1; i <= n; ++i) {
    bool ok = false;
    const std::string name = nameofentry(doc, m, i, &ok);
    if (!ok || name.empty()) continue;
    // Only later menus are searched, because the entries of this menu disappear together with it.
    for (int k = m + 1; k <= menus; ++k) found += findrefsinmenu(doc, name.c_str(), k, capacity, count, refs);
    // Asked only until the first hit; another call would blank the command text already found.
    if (*inlog == 0) *inlog = icheckvqvarincmdfile_impl(doc, name.c_str(), command);
  }
  return found;
}

int icheckvqswapmenus_impl(zdoc_tag* doc, int m1, int m2, int capacity, int* count, zstdvarref* refs) {
  int found = 0;
  const int n = entrycount(doc, 0, m1);
  for (int i = 1; i <= n; ++i) {
    // The menu now in front would end up behind, so what matters is whether the other one uses its
    // names. With m1 in front, m2 is searched for the names of m1; otherwise the expressions of m1
    // are searched for the names of m2.
    if (m1 < m2) {
      bool ok = false;
      const std::string name = nameofentry(doc, m1, i, &ok);
      if (ok && !name.empty()) found += findrefsinmenu(doc, name.c_str(), m2, capacity, count, refs);
    } else {
      found += findmenurefsto(doc, m1, i, m2, capacity, count, refs);
    }
  }
  return found;
}

int icheckvqswapvars_impl(zdoc_tag* doc, int m, int i1, int i2, int capacity, int* count, zstdvarref* refs) {
  // The same rule within one menu: the entry now behind must not use the one in front. Other
  // entries between the two are not looked at.
  if (i1 >= i2) return findvarrefsto(doc, m, i1, m, i2, capacity, count, refs);
  bool ok = false;
  const std::string name = nameofentry(doc, m, i1, &ok);
  if (!ok || name.empty()) return 0;
  return findrefsinvar(doc, name.c_str(), m, i2, capacity, count, refs);
}

int icheckvqmovevar_impl(zdoc_tag* doc, int m1, int i, int m2, int pos, int capacity, int* count,
                         zstdvarref* refs) {
  int found = 0;
  if (m1 < m2) {
    bool ok = false;
    const std::string name = nameofentry(doc, m1, i, &ok);
    if (!ok || name.empty()) return 0;
    // Moving to a later menu puts the entry behind everything it passes. From entry 2 of menu 1 to
    // place 4 of menu 3 these are the entries of menu 1 from 3 on, all of menu 2 and entries 1 to
    // 3 of menu 3.
    for (int k = m1 + 1; k < m2; ++k) found += findrefsinmenu(doc, name.c_str(), k, capacity, count, refs);
    const int n = entrycount(doc, 0, m1);
    for (int j = i + 1; j <= n; ++j) found += findrefsinvar(doc, name.c_str(), m1, j, capacity, count, refs);
    for (int j = 1; j < pos; ++j) found += findrefsinvar(doc, name.c_str(), m2, j, capacity, count, refs);
    return found;
  }
  // Moving forward turns the question round: the entry must not use what it overtakes, which is
  // the menus between, the entries before it in its own menu and those from pos on in the target.
  for (int e = m2 + 1; e < m1; ++e) found += findmenurefsto(doc, m1, i, e, capacity, count, refs);
  for (int f = 1; f < i; ++f) found += findvarrefsto(doc, m1, i, m1, f, capacity, count, refs);
  const int n = entrycount(doc, 0, m2);
  for (int k = pos; k <= n; ++k) found += findvarrefsto(doc, m1, i, m2, k, capacity, count, refs);
  return found;
}

int igetvqdependentvars_impl(zdoc_tag* doc, const char* name, int m, int i, int capacity, int* count,
                             zstdvarref* refs) {
  std::string sought = name != nullptr ? name : "";
  // A given name takes precedence; without one the name is read from entry i. The place m, i is
  // needed in both cases, as the search starts behind it.
  if (sought.empty()) {
    bool ok = false;
    sought = nameofentry(doc, m, i, &ok);
    if (!ok || sought.empty()) return 0;
  }
  return laterrefs(doc, sought, m, i, capacity, count, refs);
}

void iCheckLWDused_impl(zdoc_tag* doc, int* usesl, int* usesw, int* usesd) {
  *usesl = *usesw = *usesd = 0;
  if (doc == nullptr) return;
  const int menus = getstdmenucount(doc);
  for (int m = 1; m <= menus; ++m) {
    const int n = getstdvarcount(doc, 0, m);
    for (int i = 1; i <= n; ++i) {
      std::string name;
      if (!entryname(doc, 0, m, false, i, &name)) continue;
      // Names are compared whole and in this case, so an entry named L1 sets nothing.
      if (name == "L") *usesl = 1;
      if (name == "W") *usesw = 1;
      if (name == "D") *usesd = 1;
      if (*usesl != 0 && *usesw != 0 && *usesd != 0) return;
    }
  }
}
