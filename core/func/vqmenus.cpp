/*
 * Keeps numbered menus and their variables as records in a document's variable tree, where
 * variable 3 of menu 2 lies at STDV.M2.V3. and radio group 3 at STDV.M2.RAD3. The public functions
 * build such paths and work through small helpers that call the variable store and clear its
 * message, so failure shows in the return value. The counts NMEN, NVAR and NRST bound the walks
 * and have to stay in step with the records. A backup has two halves: a copy of the whole STDV.
 * record inside the document, and the values of the design variables in a process-wide list
 * matched purely by walk order.
 */
#include "core/func/vqmenus.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/docvars.h"
#include "core/func/stdmenusetup.h"
#include "core/lang/message.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "korvid/context.h"
#include "platform/base/codepage.h"

namespace {

// The backup of ibackupvqmenus: process-wide, so a restore applies to the
// document current at that call.
bool gbackupmade = false;
// Holds one entry for each variable visited, including text and unnamed ones, which store 0.
// Dropping those would shift all later values onto the wrong variables at restore.
std::vector<float> gbackupvalues;

// The closing dot lets callers append a field name directly: menu(2) + "TIT$" is STDV.M2.TIT$.
std::string menu(int m) { return "STDV.M" + std::to_string(m) + "."; }
std::string entry(int m, bool radio, int i) { return menu(m) + (radio ? "RAD" : "V") + std::to_string(i) + "."; }

// The message is cleared because a missing variable is an ordinary answer here and must not look
// like an error to a later message test.
bool exists(zdoc_tag* doc, const std::string& name) {
  const bool found = varexists(doc, name.c_str());
  clearmsg();
  return found;
}

// 1 new, 2 already there, 0 failure.
int define(zdoc_tag* doc, const std::string& name) {
  const int r = definevarbyname(doc, name.c_str());
  clearmsg();
  return r;
}

bool setreal(zdoc_tag* doc, const std::string& name, float value) {
  const bool ok = setrealvarbyname(doc, name.c_str(), value) != 0;
  clearmsg();
  return ok;
}

bool settext(zdoc_tag* doc, const std::string& name, const std::string& text) {
  const bool ok = settextvarbyname(doc, name.c_str(), text.c_str()) != 0;
  clearmsg();
  return ok;
}

// The result is dropped, since callers also remove records that may not exist.
void remove(zdoc_tag* doc, const std::string& name) {
  deletevarbyname(doc, name.c_str());
  clearmsg();
}

bool copy(zdoc_tag* doc, const std::string& from, const std::string& to) {
  const bool ok = copyrecvar(doc, from.c_str(), to.c_str()) != 0;
  clearmsg();
  return ok;
}

// The variable rounded (halves away from zero, clamped to 32 bits); false
// and 0 when it is missing.
bool rounded(zdoc_tag* doc, const std::string& name, int* value) {
  float v = 0.0f;
  const bool ok = getrealvarbyname(doc, name.c_str(), &v) != 0;
  clearmsg();
  *value = 0;
  if (!ok) return false;
  const double r = std::round(static_cast<double>(v));
  // The limits are tested on the double because converting an out-of-range value to int is
  // undefined. A NaN fails all three tests and leaves 0 with a true return. 2.5 gives 3 and -2.5
  // gives -3.
  if (r >= 2147483647.0) *value = 2147483647;
  else if (r <= -2147483647.0) *value = -2147483647;
  else if (r == r) *value = static_cast<int>(r);
  return true;
}

// A count read from the tree: never below 0.
int count(zdoc_tag* doc, const std::string& name) {
  // A missing count also reads as 0, so a loop over it simply does not run.
  int n = 0;
  rounded(doc, name, &n);
  return n < 0 ? 0 : n;
}

std::string text(zdoc_tag* doc, const std::string& name, bool* found = nullptr) {
  // The buffer is shared by all calls, so the text is copied into a string before returning, and
  // two threads must not be in here together. Missing text comes back empty; found tells it from a
  // stored empty text.
  static char buffer[kVarTextSize + 1];
  const bool ok = gettextvarbyname(doc, name.c_str(), buffer, kVarTextSize) != 0;
  clearmsg();
  if (found != nullptr) *found = ok;
  return ok ? std::string(buffer) : std::string();
}

// A fixed-size field may be full and have no closing NUL, so the length search stops at its size.
std::string field(const char* f, size_t size) { return std::string(f, strnlen(f, size)); }

bool radiomenu(zdoc_tag* doc, int m) { return getvqmenukind(doc, m) == kStdMenuRadio; }

int swaprecords(zdoc_tag* doc, const std::string& a, const std::string& b) {
  // The copies run in this order so that a's content is held in STDV.TEMP. before b overwrites it.
  // The chain stops at the first failure, and the temporary record is removed either way.
  const bool ok = copy(doc, a, "STDV.TEMP.") && copy(doc, b, a) && copy(doc, "STDV.TEMP.", b);
  remove(doc, "STDV.TEMP.");
  return ok ? 1 : 0;
}

// The design variable that variable i of menu m names, and its type.
bool namedvariable(zdoc_tag* doc, int m, int i, std::string* name, int* type) {
  bool found = false;
  *name = text(doc, entry(m, false, i) + "VAR$", &found);
  // A missing TYPE leaves type at 0, so the variable is treated as a number rather than as text
  // (type 4).
  rounded(doc, entry(m, false, i) + "TYPE", type);
  return found && !name->empty();
}

// A document cannot hold more member records than this: walks over the
// counts of a damaged tree stop there.
constexpr long kMaxVqEntries = 65280;

// Visits variable (or radio group) i of menu m in order, menus while their
// records exist, until fn returns false or the walk has visited
// kMaxVqEntries entries.
template <class F>
void forvariables(zdoc_tag* doc, bool groups, F fn) {
  const int menus = count(doc, "STDV.NMEN");
  long visited = 0;
  for (int m = 1; m <= menus && visited < kMaxVqEntries; ++m) {
    // The walk ends at the first missing menu even when NMEN promises more.
    if (!exists(doc, menu(m))) break;
    const bool radio = groups && radiomenu(doc, m);
    int n = count(doc, menu(m) + (radio ? "NRST" : "NVAR"));
    // A radio menu without a group count falls back on NVAR, but its entries are still visited as
    // radio groups.
    if (radio && n == 0) n = count(doc, menu(m) + "NVAR");
    // visited runs on across menus, so the limit holds for the whole walk and not for each menu.
    for (int i = 1; i <= n && visited < kMaxVqEntries; ++i, ++visited)
      if (!fn(m, i, radio)) return;
  }
}

// The kind uses the same codes that igetvqvartype3_impl returns.
struct zprocvartype {
  const char* name;
  int kind;
};
// Consulted only for names that no menu entry carries. The names are in capitals because the
// wanted name is converted to capitals before the comparison.
constexpr zprocvartype kProcVarTypes[] = {
    {"DSEC", 1}, {"CAL", 1},  {"IL", 1},   {"OG", 1},     {"CRRV", 1},  {"HRRV", 1},  {"SRRV", 1},  {"DA", 1},
    {"DB", 1},   {"HGHT", 1}, {"CREPOI", 1}, {"ASIZE", 1}, {"DSIZE", 1}, {"TSIZE", 1}, {"GRAIN", 0},
};

}  // namespace

void iinitvqmenus_impl(zdoc_tag* doc) {
  if (doc == nullptr) return;
  define(doc, "STDV.");
  for (const char* n : {"STDV.CVGM$", "STDV.ELSE$", "STDV.VQ2", "STDV.NVGM", "STDV.VGLM$"}) define(doc, n);
  // Unlike NMEN and the preferences below, LOG is set to 1 on each call, even when it already
  // exists.
  setreal(doc, "STDV.LOG", 1.0f);
  // define gives 1 only for a new variable, so calling this again on a document with menus keeps
  // its menu count. The preferences are guarded in the same way.
  if (define(doc, "STDV.NMEN") == 1) setreal(doc, "STDV.NMEN", 1.0f);
  if (define(doc, "STDV.PREF.") == 1) {
    const struct {
      const char* name;
      float value;
    } prefs[] = {{"AFIX", 1.0f}, {"DPLM", 1.0f}, {"FORM", 1.0f}, {"MODE", 1.0f},
                 {"QUIK", 0.0f}, {"UDM", 1.0f},  {"VER", 1.01f}, {"VMEM", 1.0f}};
    for (const auto& p : prefs) setreal(doc, std::string("STDV.PREF.") + p.name, p.value);
  }
  // Menu 0 is created apart from the numbered menus: NMEN does not count it, and the walks begin
  // at 1.
  for (const char* n : {"STDV.M0.", "STDV.M0.EXE$", "STDV.M0.NVAR", "STDV.M0.TIT$"}) define(doc, n);
  if (getcurview() == nullptr) iinitvqboardtablemenu_impl(doc, 1);
  clearmsg();
}

int iinitvqmenu_impl(zdoc_tag* doc, int m, const char* title, int type) {
  if (doc == nullptr) return 0;
  const std::string rec = menu(m);
  // The result tells a new menu (1) from one that was already there (2). In both cases the fields
  // below are written afresh, so an existing menu loses its title and its count.
  const int result = define(doc, rec);
  if (result == 0) return 0;
  settext(doc, rec + "TIT$", title != nullptr ? title : "");
  settext(doc, rec + "EXE$", "");
  setreal(doc, rec + "EBFA", 1.0f);
  setreal(doc, rec + "MAND", 1.0f);
  // Radio menus count groups in NRST and the others count variables in NVAR. Both start at 0 and
  // grow as entries are added.
  if (type == kVqTypeRadio) {
    setreal(doc, rec + "NRST", 0.0f);
  } else {
    setreal(doc, rec + "NVAR", 0.0f);
    if (type == kVqTypePrompted) setreal(doc, rec + "GTPRM", 1.0f);
    if (type == kVqTypeThree) setreal(doc, rec + "DWBM", 1.0f);
  }
  for (const char* n : {"PLFIL$", "PLOT$", "WIN1$", "WIN2$"}) settext(doc, rec + n, "");
  return result;
}

int iinsertvqmenu_impl(zdoc_tag* doc, int position, const char* title, int type) {
  int n = 0;
  if (doc == nullptr || !rounded(doc, "STDV.NMEN", &n)) return 0;
  // Position n + 1 appends; anything further would leave a gap, at which forvariables stops.
  if (position < 1 || position > n + 1) return 0;
  // Copies from the top down so that no menu is overwritten before it has moved. Inserting at 2
  // among 3 menus copies 3 to 4, then 2 to 3.
  for (int j = n; j >= position; --j)
    if (!copy(doc, menu(j), menu(j + 1))) return 0;
  // The old record at this position is already copied one place up. Removing it keeps its
  // variables from showing up under the new menu.
  remove(doc, menu(position));
  const int result = iinitvqmenu_impl(doc, position, title, type);
  // The count is raised only after all the copies have succeeded, so a failed copy returns with
  // NMEN unchanged.
  setreal(doc, "STDV.NMEN", static_cast<float>(n + 1));
  return result;
}

int irenamevqmenu_impl(zdoc_tag* doc, int m, const char* title) {
  if (doc == nullptr) return 0;
  return settext(doc, menu(m) + "TIT$", title != nullptr ? title : "") ? 1 : 0;
}

int iswapvqmenus_impl(zdoc_tag* doc, int a, int b) {
  if (doc == nullptr) return 0;
  return swaprecords(doc, menu(a), menu(b));
}

int iswapvqvars_impl(zdoc_tag* doc, int m, int a, int b) {
  if (doc == nullptr) return 0;
  // In a radio menu the two positions mean groups, in any other menu variables, so the kind
  // decides which records are exchanged.
  const bool radio = radiomenu(doc, m);
  return swaprecords(doc, entry(m, radio, a), entry(m, radio, b));
}

int inumbervqmenus_impl(zdoc_tag* doc) {
  int n = 0;
  if (doc != nullptr) rounded(doc, "STDV.NMEN", &n);
  return n;
}

int inumbervqvars_impl(zdoc_tag* doc, int fromfile, int m) {
  int n = 0;
  // A nonzero fromfile reads the separate STDVF. tree. Unlike count, this passes a negative stored
  // number through.
  if (doc != nullptr) rounded(doc, std::string(fromfile != 0 ? "STDVF.M" : "STDV.M") + std::to_string(m) + ".NVAR", &n);
  return n;
}

int inumbervqradiovars_impl(zdoc_tag* doc, int fromfile, int m) {
  int n = 0;
  if (doc != nullptr) rounded(doc, std::string(fromfile != 0 ? "STDVF.M" : "STDV.M") + std::to_string(m) + ".NRST", &n);
  return n;
}

int igetvqmenuname_impl(zdoc_tag* doc, int m, zstdmenuinfo* out) {
  if (out == nullptr) return 0;
  // Cleared before any check, so a failed call leaves an empty record rather than the caller's old
  // content.
  std::memset(out, 0, sizeof *out);
  if (doc == nullptr || !exists(doc, menu(m))) return 0;
  bool found = false;
  const std::string title = text(doc, menu(m) + "TIT$", &found);
  if (!found) return 0;
  copyfieldtext(out->title, 81, title.c_str());
  int n = 0;
  rounded(doc, menu(m) + "NVAR", &n);
  out->nvar = n;
  int v = 0;
  // Without an NVVAR field all variables count as visible.
  out->nvisible = rounded(doc, menu(m) + "NVVAR", &v) ? v : n;
  return 1;
}

int igetvqmenutype_impl(zdoc_tag* doc, int m) { return doc != nullptr ? getvqmenukind(doc, m) : 0; }

int igetvqvarname_impl(zdoc_tag* doc, int m, int i, char* name) {
  if (name == nullptr) return 0;
  name[0] = '\0';
  if (doc == nullptr) return 0;
  const bool ok = getstdvarname(doc, m, i, name);
  clearmsg();
  return ok ? 1 : 0;
}

// The caller's value is kept for a text variable (type 4): the dialog shows
// whatever it held before.
int igetvqrealvar_impl(zdoc_tag* doc, int m, int i, float* value) {
  if (doc == nullptr || value == nullptr) return 0;
  // Static, so each call overwrites it; the name is copied out below before it is used for the
  // lookup.
  static zstdvarinfo info;
  const int r = igetvqvardata_impl(doc, 0, m, i, &info);
  clearmsg();
  if (r == 0) return 0;
  if (info.type == 4) return r;
  const std::string name = field(info.name, sizeof info.name);
  if (name.empty()) return 0;
  const bool ok = getrealvarbyname(doc, name.c_str(), value) != 0;
  clearmsg();
  return ok ? 1 : 0;
}

int igetvqvartype3_impl(zdoc_tag* doc, const char* name) {
  if (name == nullptr) return 4;
  std::string wanted = name;
  qb::upperascii(wanted);
  int result = -1;
  if (doc != nullptr) {
    forvariables(doc, true, [&](int m, int i, bool radio) {
      // A radio group is matched by the variable it sets (CURR$), a plain entry by the one it
      // names (VAR$), both without regard to case.
      std::string n = text(doc, entry(m, radio, i) + (radio ? "CURR$" : "VAR$"));
      qb::upperascii(n);
      if (n != wanted) return true;
      if (radio) {
        result = 0;
      } else {
        int type = 0;
        // Stored types 0, 3 and 4 become 1, 2 and 3, and any other type becomes 0. An entry
        // without a TYPE gives 4, the same answer as for a name found nowhere.
        if (!rounded(doc, entry(m, false, i) + "TYPE", &type)) result = 4;
        else result = type == 0 ? 1 : type == 3 ? 2 : type == 4 ? 3 : 0;
      }
      // Returning false ends the walk, so the first entry with the name decides.
      return false;
    });
  }
  clearmsg();
  if (result >= 0) return result;
  for (const zprocvartype& p : kProcVarTypes)
    if (wanted == p.name) return p.kind;
  return 4;
}

int isetvqvartype_impl(zdoc_tag* doc, int m, int i, int type) {
  if (doc == nullptr) return 0;
  return setreal(doc, entry(m, false, i) + "TYPE", static_cast<float>(type)) ? 1 : 0;
}

int isetvqradiovar_impl(zdoc_tag* doc, int m, int g, const zvqradiogroup* rec) {
  if (doc == nullptr || rec == nullptr || g < 1) return 0;
  const std::string group = entry(m, true, g);
  int n = 0;
  rounded(doc, menu(m) + "NRST", &n);
  int result = 1;
  // A group beyond the count raises NRST to g and gets its record here. For a group within the
  // count nothing is defined and the result stays 1.
  if (n < g) {
    setreal(doc, menu(m) + "NRST", static_cast<float>(g));
    result = define(doc, group);
    if (result == 0) return 0;
  }
  const std::string variable = field(rec->name, sizeof rec->name);
  int count = rec->nitems;
  // The count comes from the caller's record and is used to index its items, so it is limited
  // before the loop. With nitems at -1 the group is stored with no buttons.
  if (count < 0) count = 0;
  if (count > kStdMaxRadioItems) count = kStdMaxRadioItems;
  bool ok = settext(doc, group + "CURR$", variable) && settext(doc, group + "RTL$", field(rec->rtl, sizeof rec->rtl)) &&
            settext(doc, group + "DEF$", field(rec->def, sizeof rec->def)) &&
            setreal(doc, group + "NRIT", static_cast<float>(count));
  for (int k = 1; ok && k <= count; ++k)
    ok = settext(doc, group + "B" + std::to_string(k) + "$", field(rec->items[k - 1], sizeof rec->items[k - 1]));
  // The current choice goes into the design variable itself, not into the group record. A group
  // without a variable name skips this step.
  if (ok && !variable.empty()) ok = setreal(doc, variable, static_cast<float>(rec->current));
  return ok ? result : 0;
}

int iinsertvqradiovar_impl(zdoc_tag* doc, int m, int position, const zvqradiogroup* rec) {
  if (doc == nullptr || rec == nullptr) return 0;
  const int c = inumbervqradiovars_impl(doc, 0, m);
  if (position < 1 || position > c + 1) return 0;
  if (position <= c) {
    // Moves the groups up from the last one down, so none is overwritten before it is copied. The
    // record left at position is then filled with the new data.
    for (int j = c; j >= position; --j)
      if (!copy(doc, entry(m, true, j), entry(m, true, j + 1))) return 0;
  } else if (define(doc, entry(m, true, position)) == 0) {
    return 0;
  }
  // Once NRST is raised, isetvqradiovar_impl sees the group as already counted and does not define
  // it. That is why the appending branch above has to define the record first.
  setreal(doc, menu(m) + "NRST", static_cast<float>(c + 1));
  return isetvqradiovar_impl(doc, m, position, rec);
}

int ibackupvqmenus_impl(zdoc_tag* doc, int mode) {
  clearmsg();
  int result = 1;
  // Mode 1 takes a backup, 2 restores it and 3 discards it. Modes 1 and 3 first drop the earlier
  // backup, so there is at most one at a time.
  if (mode == 1 || mode == 3) {
    gbackupvalues.clear();
    gbackupvalues.shrink_to_fit();
    if (gbackupmade) {
      if (doc != nullptr) remove(doc, "&STVB.");
      gbackupmade = false;
    }
  }
  // Discarding still succeeds without a document, because the values and the flag are already
  // reset; the other modes need one and return 0.
  if (doc == nullptr) {
    clearmsg();
    return mode == 3 ? 1 : 0;
  }
  if (mode == 1) {
    if (!copy(doc, "STDV.", "&STVB.")) {
      result = 0;
    } else {
      gbackupmade = true;
      // Both walks pass false for groups, so backup and restore visit the same entries in the same
      // order.
      forvariables(doc, false, [&](int m, int i, bool) {
        std::string name;
        int type = 0;
        float value = 0.0f;
        if (namedvariable(doc, m, i, &name, &type) && type != 4) {
          getrealvarbyname(doc, name.c_str(), &value);
          clearmsg();
        }
        // Pushed even when nothing was read: a variable at 5, a text variable and one at 7 are
        // stored as 5, 0, 7.
        gbackupvalues.push_back(value);
        return true;
      });
    }
  } else if (mode == 2) {
    if (gbackupmade) {
      // The menus are restored before the values, because the walk below reads the restored
      // records to match each value to its variable.
      if (!copy(doc, "&STVB.", "STDV.")) {
        result = 0;
      } else {
        remove(doc, "&STVB.");
        gbackupmade = false;
      }
    }
    if (result != 0 && !gbackupvalues.empty()) {
      size_t k = 0;
      forvariables(doc, false, [&](int m, int i, bool) {
        // Stops when the saved values run out, so entries beyond them keep their present values.
        if (k >= gbackupvalues.size()) return false;
        std::string name;
        int type = 0;
        if (namedvariable(doc, m, i, &name, &type) && type != 4) setreal(doc, name, gbackupvalues[k]);
        ++k;
        return true;
      });
      // The values are used up by one restore, so a second one finds neither half, changes nothing
      // and still returns 1.
      gbackupvalues.clear();
      gbackupvalues.shrink_to_fit();
    }
  }
  clearmsg();
  return result;
}

// Removes the tree that the counting functions read when fromfile is set; the menus under STDV.
// are not touched.
void idelvqtmpfile_stdvrec_impl(zdoc_tag* doc) {
  if (doc != nullptr) remove(doc, "STDVF.");
}
