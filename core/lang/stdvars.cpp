/*
 * Reads the variables of a standard design through record paths such as STDV.M2.V3.TYPE,
 * classifies them and rescales them when the unit changes. The name tables serve as views for
 * callers, as the list of lengths to divide and as the names the later menu pass must skip.
 * Classifying a name tries the document's menus first and falls back to the style part of the
 * table. Numeric reads go through one helper that turns a missing value into a fallback and clears
 * the message. Copying rule type entries and building numbered record names stand apart from this.
 */
#include "core/lang/stdvars.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/func/numformat.h"
#include "core/func/stdmenus.h"
#include "core/lang/message.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "core/style/ruletypes.h"

namespace {

constexpr zstdvarentry kLwdBoard[] = {{"L", 1},   {"W", 1},  {"D", 1},  {"DSEC", 1},
                                      {"CAL", 1}, {"IL", 1}, {"OG", 1}, {"CRRV", 1}};
constexpr zstdvarentry kBoardSizes[] = {{"CAL", 1},  {"IL", 1},    {"OG", 1},    {"CRRV", 1},  {"HRRV", 1},
                                        {"SRRV", 1}, {"ASIZE", 1}, {"DSIZE", 1}, {"TSIZE", 1}, {"GRAIN", 0}};
constexpr zstdvarentry kBoard[] = {{"CAL", 1}, {"IL", 1}, {"OG", 1}, {"CRRV", 1}, {"HRRV", 1}, {"SRRV", 1}};
// The style table is the first 15 entries of the whole table.
constexpr zstdvarentry kAll[] = {
    {"DSEC", 1},  {"CAL", 1},    {"IL", 1},     {"OG", 1},    {"CRRV", 1},   {"HRRV", 1},
    {"SRRV", 1},  {"DA", 1},     {"DB", 1},     {"HGHT", 1},  {"CREPOI", 1}, {"GRAIN", 0},
    {"ASIZE", 1}, {"DSIZE", 1},  {"TSIZE", 1},  {"L", 1},     {"W", 1},      {"D", 1},
    {"CHGT", 1},  {"CRECHD", 1}, {"CHAMFD", 1}, {"CHWWG", 1}, {"CHWXG", 1},
};
constexpr int kStyleCount = 15;

// Board weight and cost variables and their divisors by direction.
struct zweightvar {
  const char* name;
  // Values are divided by these, and the two columns are reciprocals, so converting there and back
  // restores a value up to rounding.
  double toinch;
  double tometric;
};
constexpr zweightvar kWeights[] = {
    {"WGHARA", 4882.427734375, 0.00020481613951179353},
    {"CSTARA", 10.76391, 0.09290304},
    {"CSTWGH", 1.1023114, 0.9071847},
    {"BRD.ADWHT", 4882.427734375, 0.00020481613951179353},
    {"BRD.ADCST", 10.76391, 0.09290304},
};

std::string upper(const char* text) {
  std::string s = text != nullptr ? text : "";
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string menuname(int m, const char* rest) { return "STDV.M" + std::to_string(m) + "." + rest; }
std::string varname(int m, int v, const char* rest) {
  return "STDV.M" + std::to_string(m) + ".V" + std::to_string(v) + "." + rest;
}

// A rounded real, or the fallback when missing; no message remains.
int roundedvar(zdoc_tag* doc, const std::string& name, int fallback, bool* found = nullptr) {
  float v = 0.0f;
  const bool ok = getrealvarbyname(doc, name.c_str(), &v) != 0;
  clearmsg();
  if (found != nullptr) *found = ok;
  // Adding a half before truncating lets a count stored as 2.9999 still read as 3.
  return ok ? static_cast<int>(std::trunc(v + 0.5f)) : fallback;
}

bool standardname(const std::string& name) {
  for (const zstdvarentry& e : kAll)
    if (name == e.name) return true;
  return false;
}

void dividevar(zdoc_tag* doc, const char* name, double divisor) {
  // A missing variable is left missing; the conversion never creates one.
  if (!varexists(doc, name)) return;
  float value = 0.0f;
  const int found = getrealvarbyname(doc, name, &value);
  const float divided = static_cast<float>(static_cast<double>(value) / divisor);
  if (found != 0) setrealvarbyname(doc, name, divided);
  clearmsg();
}

}  // namespace

// The counts are written out by hand and must follow the tables. Kind 4 returns the start of the
// whole table, so the order of its first 15 entries matters.
int getstdvartable(int kind, const zstdvarentry** table) {
  switch (kind) {
    case 1: *table = kLwdBoard; return 8;
    case 2: *table = kBoardSizes; return 10;
    case 3: *table = kBoard; return 6;
    case 4: *table = kAll; return kStyleCount;
    default: *table = kAll; return static_cast<int>(sizeof kAll / sizeof kAll[0]);
  }
}

// The first match in menu order wins. For a radio menu the result is the number of the radio group
// whose current choice has this text, not a variable number. Both outputs stay untouched when
// nothing matches.
bool findvqvariable(zdoc_tag* doc, const char* name, int* variable, int* menu) {
  const std::string wanted = upper(name);
  const int menus = roundedvar(doc, "STDV.NMEN", 0);
  for (int m = 1; m <= menus; ++m) {
    const bool radio = getvqmenukind(doc, m) == kStdMenuRadio;
    clearmsg();
    const int count = radio ? roundedvar(doc, menuname(m, "NRST"), 0) : getstdvarcount(doc, 0, m);
    clearmsg();
    for (int v = 1; v <= count; ++v) {
      const std::string path = radio ? "STDV.M" + std::to_string(m) + ".RAD" + std::to_string(v) + ".CURR$"
                                     : varname(m, v, "VAR$");
      char text[kVarTextSize + 1];
      if (gettextvarbyname(doc, path.c_str(), text, kVarTextSize) == 0) {
        clearmsg();
        continue;
      }
      if (upper(text) == wanted) {
        *menu = m;
        *variable = v;
        return true;
      }
    }
  }
  return false;
}

// A missing type also gives 0, which is a valid type, so callers must test the return value.
bool getvqvartype(zdoc_tag* doc, int menu, int variable, int* type) {
  bool found = false;
  *type = roundedvar(doc, varname(menu, variable, "TYPE"), 0, &found);
  return found;
}

int igetvqvartype2_impl(zdoc_tag* doc, const char* name) {
  zwork_tag* w = gwork;
  static char saved[kCmdTextSize + 1];
  const int16_t savedlen = w->cmdtextlen;
  // The buffer and its length are put back only at the end of the function, so a return added in
  // between would leave them unrestored. The static copy also rules out nested calls.
  std::memcpy(saved, w->cmdtext, sizeof saved);
  int result = 4;
  int menu = 0;
  int variable = 0;
  if (findvqvariable(doc, name, &variable, &menu)) {
    int type = 0;
    if (getvqmenukind(doc, menu) == kStdMenuRadio) result = 0;
    else if (!getvqvartype(doc, menu, variable, &type)) result = 4;
    else result = type == 0 ? 1 : type == 4 ? 3 : 0;
    clearmsg();
  } else {
    const std::string text = name != nullptr ? name : "";
    // Only the 15 style entries are searched, and case counts here: DSEC gives 1, GRAIN gives 0,
    // while L lies past them and stays 4.
    for (int i = 0; i < kStyleCount; ++i)
      if (text == kAll[i].name) result = kAll[i].length;
  }
  std::memcpy(w->cmdtext, saved, sizeof saved);
  w->cmdtextlen = savedlen;
  return result;
}

void iconvvqvars_impl(zdoc_tag* doc, float x) {
  if (doc == nullptr) return;
  for (const zstdvarentry& e : kAll)
    if (e.length != 0) dividevar(doc, e.name, x);
  // The tolerance is needed because 25.4 held as a float differs slightly from the double. Any
  // other factor selects the metric divisors.
  const bool toinch = std::fabs(static_cast<double>(x) - 25.4) < 0.005;
  for (const zweightvar& w : kWeights) dividevar(doc, w.name, toinch ? w.toinch : w.tometric);
  if (doc->docmode == 3) return;
  const int menus = roundedvar(doc, "STDV.NMEN", 0);
  for (int m = 1; m <= menus; ++m) {
    const int count = roundedvar(doc, menuname(m, "NVAR"), 0);
    for (int v = 1; v <= count; ++v) {
      char name[kVarTextSize + 1];
      if (gettextvarbyname(doc, varname(m, v, "VAR$").c_str(), name, kVarTextSize) == 0) {
        clearmsg();
        continue;
      }
      // Standard names were already divided above; a second pass would turn 254 into 10 and then
      // into 0.39.
      if (name[0] == '\0' || standardname(upper(name))) continue;
      float value = 0.0f;
      if (getrealvarbyname(doc, name, &value) == 0) {
        clearmsg();
        continue;
      }
      // The fallback -1 matches neither case below, so a variable without a type keeps its value.
      const int type = roundedvar(doc, varname(m, v, "TYPE"), -1);
      if (type == 0 || (type == 3 && value < 0.0f)) setrealvarbyname(doc, name, value / x);
      clearmsg();
    }
  }
}

void icopytypesrecentry_impl(zdoc_tag* source, int code, zdoc_tag* dest, int* newcode) {
  *newcode = 0;
  deftypesrecord(dest);
  if (!msgok()) return;
  int n = 0;
  while (varexists(dest, ("TYPES.TP" + std::to_string(n + 1) + ".").c_str())) ++n;
  // Codes start at 41: code 43 reads TP3, and if dest already holds five entries the copy becomes
  // TP6 with code 46.
  const std::string from = "TYPES.TP" + std::to_string(code - 40) + ".";
  const std::string to = "TYPES.TP" + std::to_string(n + 1) + ".";
  if (icopyirecvar2doc_impl(source, dest, from.c_str(), to.c_str()) == 0) return;
  setrealvarbyname(dest, "TYPES.NTYPE", static_cast<float>(n + 1));
  // Written after the copy, so that the entry carries its code in dest rather than the one it had
  // in source.
  setrealvarbyname(dest, (to + "TCODE").c_str(), static_cast<float>(n + 41));
  *newcode = n + 41;
}

// Fills exactly 7 characters with no terminating zero. At most five digits are taken, which keeps
// the last place free for the point.
void makerecname(char letter, int number, char* name7) {
  std::memset(name7, ' ', 7);
  name7[0] = letter;
  static char digits[kNumTextSize];
  int pos = 0;
  formatreal('D', 0, 0, digits, 0, &pos, static_cast<double>(number));
  int n = 1;
  for (int i = 0; i < pos && n < 6; ++i)
    if (digits[i] != ' ') name7[n++] = digits[i];
  name7[n] = '.';
}
