#include "core/func/stdmenusetup.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/func/stdformvars.h"
#include "core/func/stdmenus.h"
#include "core/func/textutil.h"
#include "core/lang/message.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"

using namespace stdform;

namespace {

// The words of a text: characters below "!" separate them, a word quoted
// with ' or " may hold blanks.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::vector<char> token(text.size() + 2);
  const int end = static_cast<int>(text.size());
  int pos = 0;
  for (;;) {
    int next = pos;
    if (nexttoken(text.c_str(), end, pos, &next, token.data()) == 0) break;
    out.emplace_back(token.data());
    pos = next;
  }
  return out;
}

std::string word(const std::vector<std::string>& w, size_t n) { return n >= 1 && n <= w.size() ? w[n - 1] : ""; }

bool startswith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

// Defines a variable and deletes it again when the definition was new.
bool present(zdoc_tag* doc, const std::string& name) { return exists(doc, name); }

void define(zdoc_tag* doc, const std::string& name) {
  definevarbyname(doc, name.c_str());
  clearmsg();
}

// Defines a text and gives it the value when it was new or is empty.
void defineorfill(zdoc_tag* doc, const std::string& name, const char* value) {
  const int r = definevarbyname(doc, name.c_str());
  clearmsg();
  std::string now;
  if (r == 1 || (readtext(doc, name, &now, kVarTextSize) && now.empty())) settext(doc, name, value);
  clearmsg();
}

void insertlength(zdoc_tag* doc, int m, int pos, const char* name, const char* desc, const char* check,
                  float value) {
  static zstdvarinfo rec;
  std::memset(&rec, 0, sizeof rec);
  copyto(rec.name, sizeof rec.name, name);
  copyto(rec.desc, sizeof rec.desc, desc);
  copyto(rec.form, sizeof rec.form, "0");
  copyto(rec.check, sizeof rec.check, check);
  rec.round = 1;
  rec.type = 0;
  rec.value = value;
  iinsertvqvar_impl(doc, m, pos, 1, &rec);
  clearmsg();
}

bool hasvariables(zdoc_tag* doc, int m) { return getstdvarcount(doc, 0, m) != 0; }

// The root and menu records must exist before entries can be added.
void definemenu(zdoc_tag* doc, int m) {
  define(doc, "STDV.");
  define(doc, menupath(0, m));
}

std::string designplotfile(zdoc_tag* doc, const char* file) {
  std::string plfil;
  readtext(doc, "STDV.PLFIL$", &plfil, kVarTextSize);
  return plfil.empty() && file != nullptr ? file : plfil;
}

void resolvelwdmenu(zdoc_tag* doc, int a, const std::string& exe, const char* file) {
  const std::vector<std::string> w = words(exe);
  const std::string spec = word(w, 3);
  if (startswith(stripleading(upper(spec)), "FIL")) {
    const std::vector<std::string> s = words(spec);
    setstdmenuplotfile(doc, a, word(s, 2).c_str());
    std::string item = word(s, 4);
    if (!startswith(item, ":")) item = ":" + item;
    setstdmenuplot(doc, a, item.c_str());
  } else {
    setstdmenuplotfile(doc, a, designplotfile(doc, file).c_str());
    settext(doc, menupath(0, a) + "ITEM$", spec.c_str());
  }
  const int mode = w.size() >= 6 ? std::atoi(word(w, 6).c_str()) : 0;
  iinitvqlwdmenu_impl(doc, a, mode);
}

// Old table lookups "EXE LIBNSS ..." become LIBRARY calls of the table files.
void resolveoldformulas(zdoc_tag* doc, int a) {
  const int n = getstdvarcount(doc, 0, a);
  for (int i = 1; i <= n; ++i) {
    const std::string var = entrypath(0, a, false, i);
    std::string form, name;
    if (!readtext(doc, var + "FORM$", &form, kVarTextSize) || !entryname(doc, 0, a, false, i, &name)) continue;
    const std::string f = stripleading(upper(form));
    const std::vector<std::string> w = words(f);
    if (!startswith(f, "EXE LIBNSS") || w.size() < 8) continue;
    const char* table = startswith(name, "SW") ? "LIBSW3.TXT" : startswith(name, "SP") ? "LIBSP3.TXT" : nullptr;
    if (table == nullptr) continue;
    const std::string text = std::string("LIBRARY(") + table + ", " + w[4] + ", " + w[5] + ", " + w[6] + ", " +
                             w[7] + ")";
    settext(doc, var + "FORM$", text.c_str());
  }
}

void resolveoldplot(zdoc_tag* doc, int a, const char* file) {
  const std::string menu = menupath(0, a);
  std::string plfil;
  if (readtext(doc, menu + "PLFIL$", &plfil, kVarTextSize) && !plfil.empty()) return;
  const std::string plot = getstdmenuplot(doc, a);
  if (present(doc, "STDV.PLFIL$") && !plot.empty()) {
    setstdmenuplotfile(doc, a, designplotfile(doc, file).c_str());
    settext(doc, menu + "ITEM$", plot.c_str());
    deletevarbyname(doc, (menu + "PLOT$").c_str());
    clearmsg();
    return;
  }
  std::string std;
  if (present(doc, "DMS.") && readint(doc, "DMS.NDMS", 0) > 1 &&
      (!readtext(doc, menu + "STD$", &std, kVarTextSize) || std.empty())) {
    std::string ws;
    if (!readtext(doc, "STDV.DOCWS$", &ws, kVarTextSize) || ws.empty()) ws = file != nullptr ? file : "";
    settext(doc, menu + "STD$", ws.c_str());
  }
}

// A design's radio plot "FILE '%s' ITEM %s" or "FILE '%s' SEC %s".
std::string radioplottext(const std::string& file, const std::string& section, const std::string& item) {
  char buf[kStdPlotTextSize + 300];
  if (!item.empty()) std::snprintf(buf, sizeof buf, "FILE '%s' ITEM %s", file.c_str(), item.c_str());
  else std::snprintf(buf, sizeof buf, "FILE '%s' SEC %s", file.c_str(), section.c_str());
  return cut(buf, kStdPlotTextSize - 1);
}

}  // namespace

void setstdmenuplotfile(zdoc_tag* doc, int m, const char* file) {
  settext(doc, menupath(0, m) + "PLFIL$", file);
  clearmsg();
}

void setstdmenuplot(zdoc_tag* doc, int m, const char* text) {
  deletevarbyname(doc, (menupath(0, m) + "ITEM$").c_str());
  settext(doc, menupath(0, m) + "PLOT$", text);
  clearmsg();
}

std::string getstdmenuplot(zdoc_tag* doc, int m) {
  std::string text;
  readtext(doc, menupath(0, m) + "PLOT$", &text, kVarTextSize);
  return text;
}

void iinitvqboardtablemenu_impl(zdoc_tag* doc, int m) {
  if (doc == nullptr || hasvariables(doc, m)) return;
  define(doc, "STDV.");
  const std::string menu = menupath(0, 1);
  define(doc, menu);
  define(doc, menu + "EBFA");
  defineorfill(doc, menu + "EXE$", "UTBFTMEN");
  define(doc, menu + "MAND");
  define(doc, menu + "PLFIL$");
  define(doc, menu + "PLOT$");
  defineorfill(doc, menu + "TIT$", "Board selection");
  define(doc, menu + "WIN1$");
  define(doc, menu + "WIN2$");
  define(doc, menu + "NVAR");
  const char* const board[] = {"CAL", "IL", "OG", "CRRV", "HRRV", "SRRV"};
  for (int k = 0; k < 6; ++k) {
    // A board variable keeps the value the design has.
    float value = 0.0f;
    getrealvarbyname(doc, board[k], &value);
    clearmsg();
    insertlength(doc, m, k + 1, board[k], "", "", value);
  }
}

void iinitvqlwdmenu_impl(zdoc_tag* doc, int m, int mode) {
  if (doc == nullptr || hasvariables(doc, m)) return;
  definemenu(doc, m);
  insertlength(doc, m, 1, "L", "Length", "L>0", 0.0f);
  insertlength(doc, m, 2, "W", "Width", "W>0", 0.0f);
  if (mode == 0) {
    insertlength(doc, m, 3, "D", "Depth", "D>0", 0.0f);
  } else if (mode == 2) {
    insertlength(doc, m, 3, "D", "DepthA", "D>0", 0.0f);
    insertlength(doc, m, 4, "DSEC", "DepthB", "DSEC>0", 0.0f);
  }
}

void iresolveoldstdvmenus_impl(zdoc_tag* doc, const char* file) {
  if (doc == nullptr) return;
  for (int a = 1; a <= getstdmenucount(doc); ++a) {
    const std::string menu = menupath(0, a);
    if (!hasvariables(doc, a) && readint(doc, menu + "NRST", 0) == 0) {
      std::string exe;
      readtext(doc, menu + "EXE$", &exe, kVarTextSize);
      const std::string u = upper(exe);
      if (u.find("UTBFTMEN") != std::string::npos) {
        iinitvqboardtablemenu_impl(doc, a);
      } else if (u.find("GETLWD") != std::string::npos) {
        resolvelwdmenu(doc, a, exe, file);
      } else if (a == 1) {
        iinitvqboardtablemenu_impl(doc, 1);
      }
      continue;
    }
    if (!hasvariables(doc, a)) continue;
    resolveoldformulas(doc, a);
    resolveoldplot(doc, a, file);
  }
  clearmsg();
}

void iadjuststdvdocplotnames_impl(zdoc_tag* doc, const char* file) {
  if (doc == nullptr || file == nullptr) return;
  const int menus = getstdmenucount(doc);
  for (int m = 1; m <= menus; ++m) {
    if (menukind(doc, 0, m) == kStdMenuRadio) {
      const int n = getstdradiocount(doc, 0, m);
      for (int i = 1; i <= n; ++i) {
        char pfile[kStdPlotFileSize], section[kStdPlotPartSize], item[kStdPlotPartSize];
        static char text[kStdPlotTextSize];
        igetvqradiodocplot_impl(doc, m, i, pfile, section, item, text);
        if (std::strcmp(pfile, "~") != 0) continue;
        isetvqradiodocplot_impl(doc, m, i, radioplottext(file, section, item).c_str());
      }
      continue;
    }
    std::string plfil;
    if (readtext(doc, menupath(0, m) + "PLFIL$", &plfil, kVarTextSize) && plfil == "~")
      setstdmenuplotfile(doc, m, file);
  }
  clearmsg();
}

void igetvqradiodocplot_impl(zdoc_tag* doc, int m, int i, char* file, char* section, char* item, char* text) {
  file[0] = section[0] = item[0] = text[0] = '\0';
  if (doc == nullptr) return;
  std::string plt;
  readtext(doc, entrypath(0, m, true, i) + "PLT$", &plt, kVarTextSize);
  copyto(text, kStdPlotTextSize, plt);
  if (plt.empty()) return;
  const std::string u = stripleading(upper(plt));
  if (u.find("FILE ") == std::string::npos && u.find("FIL ") == std::string::npos) return;
  const std::vector<std::string> w = words(u);
  copyto(file, kStdPlotFileSize, word(w, 2));
  const std::string third = upper(word(w, 3));
  if (third.find("ITEM") != std::string::npos || third.find("ITE") != std::string::npos) {
    copyto(item, kStdPlotPartSize, word(w, 4));
    return;
  }
  std::string sec = stripleading(upper(word(w, 4)));
  if (sec.find("TCASE") == std::string::npos && !startswith(sec, ":")) sec = ":" + sec;
  copyto(section, kStdPlotPartSize, sec);
}

void isetvqradiodocplot_impl(zdoc_tag* doc, int m, int i, const char* text) {
  if (doc == nullptr) return;
  settext(doc, entrypath(0, m, true, i) + "PLT$", text != nullptr ? text : "");
  clearmsg();
}

void iVQMenuParseLWDCommandLine_impl(zdoc_tag* doc, int m, char* text, int* flag, int* mode) {
  text[0] = '\0';
  *flag = 1;
  *mode = 0;
  if (doc == nullptr) return;
  std::string exe;
  readtext(doc, menupath(0, m) + "EXE$", &exe, kVarTextSize);
  exe = stripleading(upper(exe));
  if (exe.find("GETLWD") == std::string::npos) return;
  const std::vector<std::string> w = words(exe);
  if (w.size() >= 4) copyto(text, kStdPlotPartSize, w[3]);
  if (w.size() >= 5) *flag = startswith(w[4], "0") ? 1 : 0;
  if (w.size() >= 6) *mode = std::atoi(w[5].c_str());
}

void icopystandardvars_impl(zdoc_tag* doc, const char* file) {
  if (doc == nullptr || file == nullptr) return;
  zdoc_tag* filedoc = readwsvarrecords(file);
  clearmsg();
  if (filedoc == nullptr) return;
  for (const char* record : {"STDV.", "CFN.", "FOLDA.", "ANIM.", "ANIMC."})
    icopyirecvar2doc_impl(filedoc, doc, record, record);
  std::string text;
  if (readtext(filedoc, "CFN$", &text, kVarTextSize)) settext(doc, "CFN$", text.c_str());
  else deletevarbyname(doc, "CFN$");
  clearmsg();
  auto copyreal = [&](const std::string& name) {
    float v = 0.0f;
    const bool ok = getrealvarbyname(filedoc, name.c_str(), &v) != 0;
    clearmsg();
    if (ok) setrealvarbyname(doc, name.c_str(), v);
    clearmsg();
    return ok;
  };
  for (const char* name : {"ZUSR", "HRRV", "SRRV", "ZTS1"}) copyreal(name);
  if (copyreal("ZMN")) {
    const int n = readint(doc, "ZMN", 0);
    for (int k = 1; k <= n; ++k) {
      const std::string name = "ZM" + std::to_string(k) + "$";
      if (readtext(filedoc, name, &text, kVarTextSize)) settext(doc, name, text.c_str());
    }
  }
  copyreal("ZNONKM");
  if (readtext(filedoc, "ZSYS$", &text, kVarTextSize)) settext(doc, "ZSYS$", text.c_str());
  for (const char* record : {"TYPES.", "DMS."}) icopyirecvar2doc_impl(filedoc, doc, record, record);
  if (readint(doc, "DMS.NDMS", 0) < 1) deletevarbyname(doc, "DMS.");
  clearmsg();
  freedoc(filedoc);
  delete filedoc;
}
