#include "core/func/stdmenus.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "core/lang/message.h"
#include "core/lang/recordcopy.h"
#include "core/func/stdformvars.h"
#include "core/lang/varstore.h"
#include "korvid/context.h"
#include "platform/base/codepage.h"

namespace stdform {

const char* rootof(int fromfile) { return fromfile != 0 ? "STDVF." : "STDV."; }

std::string menupath(int fromfile, int m) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%sM%d.", rootof(fromfile), m);
  return buf;
}

// Entry record of a menu: "V<i>." or "RAD<i>.".
std::string entrypath(int fromfile, int m, bool radio, int i) {
  char buf[60];
  std::snprintf(buf, sizeof buf, "%sM%d.%s%d.", rootof(fromfile), m, radio ? "RAD" : "V", i);
  return buf;
}

bool exists(zdoc_tag* doc, const std::string& name) {
  bool found = varexists(doc, name.c_str());
  clearmsg();
  return found;
}

// Reals are kept single-precision and read as integers by adding 0.5 and
// truncating.
bool readint(zdoc_tag* doc, const std::string& name, int* value) {
  float v = 0.0f;
  bool ok = getrealvarbyname(doc, name.c_str(), &v) != 0;
  clearmsg();
  *value = ok ? static_cast<int>(v + 0.5f) : 0;
  return ok;
}

int readint(zdoc_tag* doc, const std::string& name, int fallback) {
  int v = 0;
  return readint(doc, name, &v) ? v : fallback;
}

std::string cut(const std::string& text, size_t limit) {
  size_t i = 0;
  while (i < text.size()) {
    size_t n = qb::charlen(text.data() + i, text.data() + text.size());
    if (n == 0) n = 1;
    if (i + n > limit) break;
    i += n;
  }
  return text.substr(0, i);
}

bool readtext(zdoc_tag* doc, const std::string& name, std::string* out, size_t limit) {
  static char buffer[kVarTextSize + 1];
  bool ok = gettextvarbyname(doc, name.c_str(), buffer, kVarTextSize) != 0;
  clearmsg();
  *out = ok ? cut(buffer, limit) : std::string();
  return ok;
}

void copyto(char* field, size_t room, const std::string& text) {
  std::string t = cut(text, room - 1);
  std::memcpy(field, t.data(), t.size());
  field[t.size()] = '\0';
}

std::string upper(std::string s) {
  qb::upperascii(s);
  return s;
}

std::string stripleading(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

int menukind(zdoc_tag* doc, int fromfile, int m) {
  const std::string menu = menupath(fromfile, m);
  std::string exe;
  if (!readtext(doc, menu + "EXE$", &exe, kVarTextSize)) return kStdMenuPlain;
  float gtprm = 0.0f;
  if (getrealvarbyname(doc, (menu + "GTPRM").c_str(), &gtprm) != 0 && gtprm > 0.0f) {
    clearmsg();
    return kStdMenuPrompted;
  }
  clearmsg();
  if (exists(doc, menu + "NRST")) return kStdMenuRadio;
  exe = upper(exe);
  if (exe.find("UTBFTMEN") != std::string::npos) return kStdMenuBoard;
  if (exe.find("GETLWD") != std::string::npos) return kStdMenuLwd;
  if (exe.find("STY") != std::string::npos) return kStdMenuStyle;
  return kStdMenuPlain;
}

int visiblecount(zdoc_tag* doc, int fromfile, int m) {
  const std::string menu = menupath(fromfile, m);
  if (menukind(doc, fromfile, m) == kStdMenuRadio) return readint(doc, menu + "NRST", 0);
  int v = 0;
  if (readint(doc, menu + "NVVAR", &v)) return v;
  return readint(doc, menu + "NVAR", 0);
}

int entrycount(zdoc_tag* doc, int fromfile, int m) {
  const bool radio = menukind(doc, fromfile, m) == kStdMenuRadio;
  return readint(doc, menupath(fromfile, m) + (radio ? "NRST" : "NVAR"), 0);
}

std::string formname(const std::string& text) { return upper(cut(text, 7)); }

bool entryname(zdoc_tag* doc, int fromfile, int m, bool radio, int i, std::string* name) {
  std::string text;
  bool ok = readtext(doc, entrypath(fromfile, m, radio, i) + (radio ? "CURR$" : "VAR$"), &text,
                     kVarTextSize);
  *name = ok ? formname(text) : std::string();
  return ok;
}

bool settext(zdoc_tag* doc, const std::string& name, const char* text) {
  return settextvarbyname(doc, name.c_str(), text) != 0;
}

bool endswith(const std::string& s, char c) { return !s.empty() && s.back() == c; }

docscope::docscope(zdoc_tag* doc) : saved_(getcurdoc()), savedview_(getcurview()) { setcurdoc(doc); }
docscope::~docscope() {
  setcurdoc(saved_);
  setcurview(savedview_);
}

}  // namespace stdform

using namespace stdform;

namespace {

// 0 with "UIVSET": the by-name writes keep no code of their own.
int failed() {
  if (msgok()) setmsg("UIVSET");
  return 0;
}

}  // namespace

int getstdmenucount(zdoc_tag* doc) { return readint(doc, "STDV.NMEN", 0); }

int getstdvarcount(zdoc_tag* doc, int fromfile, int m) {
  return readint(doc, menupath(fromfile, m) + "NVAR", 0);
}

int getstdradiocount(zdoc_tag* doc, int fromfile, int m) {
  return readint(doc, menupath(fromfile, m) + "NRST", 0);
}

int getvqmenukind(zdoc_tag* doc, int m) { return menukind(doc, 0, m); }
int getfilevqmenukind(zdoc_tag* doc, int m) { return menukind(doc, 1, m); }

int inumbervqvisvars_impl(zdoc_tag* doc, int fromfile, int m) { return visiblecount(doc, fromfile, m); }

void isetnvqvars_impl(zdoc_tag* doc, int m, int n) {
  setrealvarbyname(doc, (menupath(0, m) + "NVAR").c_str(), static_cast<float>(n));
}

void isetnvqvisvars_impl(zdoc_tag* doc, int m, int n) {
  setrealvarbyname(doc, (menupath(0, m) + "NVVAR").c_str(), static_cast<float>(n));
}

void isetnumbervqvisvars_impl(zdoc_tag* doc, int m, int n) {
  clearmsg();
  isetnvqvisvars_impl(doc, m, n);
}

bool stdradiodefined(zdoc_tag* doc, int m) {
  const std::string name = menupath(0, m) + "NRST";
  int r = definevarbyname(doc, name.c_str());
  if (r == 1) deletevarbyname(doc, name.c_str());
  clearmsg();
  return r == 2;
}

bool getstdvarname(zdoc_tag* doc, int m, int i, char* name) {
  std::string n;
  bool ok = entryname(doc, 0, m, menukind(doc, 0, m) == kStdMenuRadio, i, &n);
  copyto(name, 8, n);
  return ok;
}

bool getstdvarform(zdoc_tag* doc, int m, int i, char* text) {
  std::string t;
  bool ok = readtext(doc, entrypath(0, m, false, i) + "FORM$", &t, kStdLongText);
  copyto(text, kStdLongText + 1, t);
  return ok;
}

int setstdvarform(zdoc_tag* doc, int m, int i, const char* text) {
  return settext(doc, entrypath(0, m, false, i) + "FORM$", text) ? 1 : 0;
}

bool getstdradiodef(zdoc_tag* doc, int m, int i, char* text) {
  std::string t;
  bool ok = readtext(doc, entrypath(0, m, true, i) + "DEF$", &t, kStdLongText);
  copyto(text, kStdLongText + 1, t);
  return ok;
}

int setstdradiodef(zdoc_tag* doc, int m, int i, const char* text) {
  return settext(doc, entrypath(0, m, true, i) + "DEF$", text) ? 1 : 0;
}

int igetvqmenudata_impl(zdoc_tag* doc, const char* file, int max, zstdmenuinfo* list) {
  int fromfile = 0;
  if (file != nullptr && file[0] != '\0') {
    int r = loadfilevar(doc, file, "STDV.", "STDVF.");
    clearmsg();
    if (r != 1) return 0;
    fromfile = 1;
  }
  int count = 0;
  for (int m = 1; m <= max; ++m) {
    const std::string menu = menupath(fromfile, m);
    if (!exists(doc, menu)) break;
    zstdmenuinfo& rec = list[count];
    std::string title;
    readtext(doc, menu + "TIT$", &title, 80);
    copyto(rec.title, sizeof rec.title, title);
    rec.nvar = readint(doc, menu + "NVAR", 0);
    int v = 0;
    rec.nvisible = readint(doc, menu + "NVVAR", &v) ? v : rec.nvar;
    ++count;
  }
  return count;
}

int igetvqvardata_impl(zdoc_tag* doc, int fromfile, int m, int i, zstdvarinfo* rec) {
  if (!exists(doc, rootof(fromfile)) || !exists(doc, menupath(fromfile, m))) return 0;
  const std::string var = entrypath(fromfile, m, false, i);
  if (!exists(doc, var)) return 0;
  std::string name;
  readtext(doc, var + "VAR$", &name, kVarTextSize);
  const size_t fulllength = name.size();
  name = formname(name);
  copyto(rec->name, sizeof rec->name, name);
  std::string t;
  readtext(doc, var + "DESC$", &t, 100);
  copyto(rec->desc, sizeof rec->desc, t);
  int type = readint(doc, var + "TYPE", 0);
  std::string form;
  readtext(doc, var + "FORM$", &form, kStdLongText);
  if (form.empty()) form = type == 4 ? "" : "0";
  copyto(rec->form, sizeof rec->form, form);
  readtext(doc, var + "CHECK$", &t, kStdLongText);
  copyto(rec->check, sizeof rec->check, t);
  readtext(doc, var + "CHKDS$", &t, 100);
  copyto(rec->checkdesc, sizeof rec->checkdesc, t);
  readtext(doc, var + "ECHK$", &t, kStdLongText);
  copyto(rec->echeck, sizeof rec->echeck, t);
  readtext(doc, var + "ECHKD$", &t, 100);
  copyto(rec->echeckdesc, sizeof rec->echeckdesc, t);
  rec->round = readint(doc, var + "ROUND", 1);
  readtext(doc, var + "ROUND$", &t, kStdLongText);
  copyto(rec->roundstep, sizeof rec->roundstep, t);
  if (endswith(name, '$')) type = 4;
  rec->type = static_cast<uint8_t>(type);
  rec->value = 0.0f;
  rec->text[0] = '\0';
  if (fromfile != 0 || fulllength > 7) return 1;
  if (type == 4) {
    if (!endswith(name, '.')) {
      readtext(doc, name, &t, kStdLongText);
      copyto(rec->text, sizeof rec->text, t);
    }
  } else {
    getrealvarbyname(doc, name.c_str(), &rec->value);
    clearmsg();
  }
  return 2;
}

int igetvqradiovardata_impl(zdoc_tag* doc, int fromfile, int m, int i, zstdradioinfo* rec) {
  if (!exists(doc, rootof(fromfile)) || !exists(doc, menupath(fromfile, m))) return 0;
  const std::string rad = entrypath(fromfile, m, true, i);
  if (!exists(doc, rad)) return 0;
  std::string name;
  readtext(doc, rad + "CURR$", &name, kVarTextSize);
  const size_t fulllength = name.size();
  name = formname(name);
  copyto(rec->name, sizeof rec->name, name);
  std::string t;
  readtext(doc, rad + "RTL$", &t, 80);
  copyto(rec->title, sizeof rec->title, t);
  std::string def;
  if (!readtext(doc, rad + "DEF$", &def, kStdLongText)) {
    int d = 0;
    if (readint(doc, rad + "DEF", &d)) def = std::to_string(d);
  }
  if (def.empty()) def = "0";
  copyto(rec->def, sizeof rec->def, def);
  int n = readint(doc, rad + "NRIT", 0);
  if (n > kStdMaxRadioItems) n = kStdMaxRadioItems;
  if (n < 0) n = 0;
  rec->nitems = n;
  for (int k = 0; k < kStdMaxRadioItems; ++k) rec->captions[k][0] = '\0';
  for (int k = 1; k <= n; ++k) {
    readtext(doc, rad + "B" + std::to_string(k) + "$", &t, 79);
    copyto(rec->captions[k - 1], sizeof rec->captions[k - 1], t);
  }
  rec->current = 0;
  if (fromfile != 0 || fulllength > 7) return 1;
  float v = 0.0f;
  if (getrealvarbyname(doc, name.c_str(), &v) == 0) {
    clearmsg();
    return 1;
  }
  rec->current = static_cast<int>(v + 0.5f);
  return 2;
}

int igetvqvarnames_impl(zdoc_tag* doc, int fromfile, int m, int max, zstdvarvalue* list) {
  int n = readint(doc, menupath(fromfile, m) + "NVAR", 0);
  if (n > max) n = max;
  int count = 0;
  for (int i = 1; i <= n; ++i) {
    const std::string var = entrypath(fromfile, m, false, i);
    if (!exists(doc, var)) break;
    std::string name;
    readtext(doc, var + "VAR$", &name, kVarTextSize);
    const size_t fulllength = name.size();
    name = formname(name);
    zstdvarvalue& rec = list[count++];
    copyto(rec.name, sizeof rec.name, name);
    rec.value = 0.0f;
    // The value always comes from the current design, also for the file copy.
    if (fulllength <= 7 && !name.empty()) getrealvarbyname(doc, name.c_str(), &rec.value);
    clearmsg();
  }
  return count;
}

int isetvqmenuvar_impl(zdoc_tag* doc, int m, int i, const zstdvarinfo* rec) {
  const std::string menu = menupath(0, m);
  int n = 0;
  if (!readint(doc, menu + "NVAR", &n)) return 0;
  const std::string var = entrypath(0, m, false, i);
  if (n < i) {
    isetnvqvars_impl(doc, m, i);
    if (definevarbyname(doc, var.c_str()) == 0) return 0;
  }
  // Each write must take: the first that fails ends the write with its code.
  const std::pair<const char*, const char*> texts[] = {
      {"CHECK$", rec->check}, {"CHKDS$", rec->checkdesc}, {"ECHK$", rec->echeck}, {"ECHKD$", rec->echeckdesc},
      {"COND$", ""},          {"CONV$", ""},              {"DESC$", rec->desc},    {"FORM$", rec->form},
      {"MROUN$", ""},         {"RES$", ""},               {"RES2$", ""}};
  for (const auto& [member, text] : texts)
    if (!settext(doc, var + member, text)) return failed();
  if (setrealvarbyname(doc, (var + "ROUND").c_str(), static_cast<float>(rec->round)) == 0 ||
      !settext(doc, var + "ROUND$", rec->roundstep) ||
      setrealvarbyname(doc, (var + "TYPE").c_str(), static_cast<float>(rec->type)) == 0 ||
      !settext(doc, var + "VAR$", rec->name))
    return failed();
  const std::string name(rec->name, strnlen(rec->name, sizeof rec->name));
  if (!name.empty()) {
    if (rec->type != 4) {
      if (setrealvarbyname(doc, name.c_str(), rec->value) == 0) return failed();
    } else if (!endswith(name, '.')) {
      if (!settext(doc, name, rec->text)) return failed();
    }
  }
  clearmsg();
  return 1;
}

int iinsertvqvar_impl(zdoc_tag* doc, int m, int pos, int visible, const zstdvarinfo* rec) {
  const std::string menu = menupath(0, m);
  const int n = readint(doc, menu + "NVAR", 0);
  if (pos < 1 || pos > n + 1) return 0;
  if (pos <= n) {
    for (int j = n; j >= pos; --j)
      if (copyrecvar(doc, entrypath(0, m, false, j).c_str(), entrypath(0, m, false, j + 1).c_str()) == 0)
        return 0;
  } else if (definevarbyname(doc, entrypath(0, m, false, pos).c_str()) == 0) {
    return 0;
  }
  const int c = visiblecount(doc, 0, m);
  isetnvqvisvars_impl(doc, m, visible != 0 ? c + 1 : c);
  isetnvqvars_impl(doc, m, n + 1);
  return isetvqmenuvar_impl(doc, m, pos, rec);
}

int ideletevqvar_impl(zdoc_tag* doc, int m, int i) {
  const std::string menu = menupath(0, m);
  const bool radio = menukind(doc, 0, m) == kStdMenuRadio;
  const int n = readint(doc, menu + (radio ? "NRST" : "NVAR"), 0);
  std::string name;
  if (i < 1 || i > n || !entryname(doc, 0, m, radio, i, &name)) return 0;
  const int v = visiblecount(doc, 0, m);
  for (int j = i; j < n; ++j)
    if (copyrecvar(doc, entrypath(0, m, radio, j + 1).c_str(), entrypath(0, m, radio, j).c_str()) == 0)
      return 0;
  deletevarbyname(doc, entrypath(0, m, radio, n).c_str());
  if (radio) {
    setrealvarbyname(doc, (menu + "NRST").c_str(), static_cast<float>(n - 1));
  } else {
    isetnvqvars_impl(doc, m, n - 1);
    isetnvqvisvars_impl(doc, m, i <= v ? v - 1 : v);
  }
  if (!name.empty()) deletevarbyname(doc, name.c_str());
  clearmsg();
  return 1;
}

int ideletevqmenu_impl(zdoc_tag* doc, int m) {
  int n = 0;
  if (m < 1 || !readint(doc, "STDV.NMEN", &n) || n < m) return 0;
  const std::string menu = menupath(0, m);
  const int nvar = readint(doc, menu + "NVAR", 0);
  std::string name;
  for (int i = 1; i <= nvar; ++i)
    if (entryname(doc, 0, m, false, i, &name) && !name.empty()) deletevarbyname(doc, name.c_str());
  const int nrst = readint(doc, menu + "NRST", 0);
  for (int i = 1; i <= nrst; ++i)
    if (entryname(doc, 0, m, true, i, &name) && !name.empty()) deletevarbyname(doc, name.c_str());
  clearmsg();
  for (int j = m; j < n; ++j)
    if (copyrecvar(doc, menupath(0, j + 1).c_str(), menupath(0, j).c_str()) == 0) return 0;
  deletevarbyname(doc, menupath(0, n).c_str());
  setrealvarbyname(doc, "STDV.NMEN", static_cast<float>(n - 1));
  clearmsg();
  return 1;
}

int iVQMenuGetMenuType_impl(zdoc_tag* doc, int m) {
  const std::string menu = menupath(0, m);
  std::string exe;
  readtext(doc, menu + "EXE$", &exe, kVarTextSize);
  exe = upper(exe);
  exe.erase(0, exe.find_first_not_of(' ') == std::string::npos ? exe.size() : exe.find_first_not_of(' '));
  auto has = [&](const char* w) { return exe.find(w) != std::string::npos; };
  const int nvar = readint(doc, menu + "NVAR", 0);
  if (has("UTBFTMEN")) return 0;
  if (has("GETLWD")) return 1;
  if (nvar > 0 && has("STY")) return 6;
  if (nvar > 0) return 5;
  if (exists(doc, menu + "NRST")) return 2;
  if (has("STY2")) return 3;
  if (has("STY")) return 4;
  if (m == 1) return 0;
  return 7;
}

int liststdfilenumvars(zdoc_tag* doc, const char* file, char* names) {
  constexpr int kMaxNames = 100;
  loadfilevar(doc, file, "STDV.", "STDVF.");
  clearmsg();
  int menus = 0;
  while (menus < kMaxNames && exists(doc, menupath(1, menus + 1))) ++menus;
  int count = 0;
  static zstdvarvalue listed[kMaxNames];
  static zstdvarinfo info;
  for (int j = 0; j <= menus && count < kMaxNames; ++j) {
    const int kind = menukind(doc, 1, j);
    if (kind != kStdMenuPlain && kind != kStdMenuLwd) continue;
    const int n = igetvqvarnames_impl(doc, 1, j, kMaxNames - count, listed);
    for (int k = 0; k < n && count < kMaxNames; ++k) {
      if (igetvqvardata_impl(doc, 1, j, k + 1, &info) == 0 || info.type != 0) continue;
      const size_t len = strnlen(listed[k].name, 7);
      char* slot = names + 7 * count;
      std::memcpy(slot, listed[k].name, len);
      if (len < 7) slot[len] = '\0';
      ++count;
    }
  }
  deletevarbyname(doc, "STDVF.");
  clearmsg();
  return count;
}
