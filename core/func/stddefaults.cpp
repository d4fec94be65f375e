#include "core/func/stddefaults.h"

#include <cstring>
#include <string>

#include "core/cmds/boardsettings.h"
#include "core/func/stdformvars.h"
#include "core/lang/evaluate.h"
#include "core/lang/message.h"
#include "core/lang/msgfile.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "korvid/context.h"
#include "korvid/runcommand.h"
#include "platform/base/codepage.h"

using namespace stdform;

namespace {

std::string firstword(const std::string& text) {
  const size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return std::string();
  const size_t end = text.find(' ', start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Runs a formula macro line the way a command line is run and takes
// "&VALUE" when the line names it. False when the macro ended with a code
// that has a message.
bool runformulamacro(zdoc_tag* doc, const std::string& line, bool* hasvalue, float* value) {
  *hasvalue = false;
  clearmsg();
  const bool wantsvalue = line.find("&VALUE") != std::string::npos;
  if (wantsvalue) definevarbyname(doc, "&value");
  if (line.find("&DUMB") != std::string::npos) definevarbyname(doc, "&dumb");
  clearmsg();
  char code[7] = "      ";
  iruncommand_impl(doc, getcurview(), nullptr, line.c_str(), code);
  setcurdoc(doc);
  if (wantsvalue) {
    *hasvalue = getrealvarbyname(doc, "&VALUE", value) != 0;
    clearmsg();
  }
  if (code[0] == ' ') return true;
  char text[kMsgTextSize + 1];
  int16_t length = 0;
  lookupmessage(code, text, &length);
  clearmsg();
  return length <= 0;
}

bool setreal(zdoc_tag* doc, const std::string& name, float value) {
  const bool ok = !name.empty() && setrealvarbyname(doc, name.c_str(), value) != 0;
  clearmsg();
  return ok;
}

bool settextvar(zdoc_tag* doc, const std::string& name, const char* text) {
  const bool ok = !name.empty() && settextvarbyname(doc, name.c_str(), text) != 0;
  clearmsg();
  return ok;
}

// The default of variable i of menu m: set into the design (set) or only
// computed.
int vardefault(zdoc_tag* doc, int m, int i, bool set, float* out) {
  if (out != nullptr) *out = 0.0f;
  if (doc == nullptr) return 0;
  docscope scope(doc);
  static zstdvarinfo rec;
  if (igetvqvardata_impl(doc, 0, m, i, &rec) == 0) return 0;
  const std::string name = rec.name;
  const bool text = rec.type == 4;
  if (rec.form[0] == '\0') {
    if (!set) return 1;
    if (name.empty()) return 0;
    definevarbyname(doc, name.c_str());
    clearmsg();
    if (text) return endswith(name, '.') || settextvar(doc, name, "") ? 1 : 0;
    return setreal(doc, name, 0.0f) ? 1 : 0;
  }
  if (text) {
    if (!set || endswith(name, '.')) return 1;
    static char result[kEvalTextSize];
    char message[kEvalMsgSize];
    const int failed = evaltexttext(rec.form, result, message);
    clearmsg();
    if (failed != 0) return 0;
    return settextvar(doc, name, result) ? 1 : 0;
  }
  const std::string word = firstword(rec.form);
  const std::string formula = upper(rec.form);
  if (word.compare(0, 3, "EXE") == 0) {
    bool hasvalue = false;
    float value = 0.0f;
    const bool ok = runformulamacro(doc, formula, &hasvalue, &value);
    setcurdoc(doc);
    if (hasvalue) {
      if (out != nullptr) *out = value;
      if (set && !setreal(doc, name, value)) return 0;
    }
    return ok ? 1 : 0;
  }
  const std::string evaluated = stdroundedformula(rec.form, rec.round, rec.roundstep);
  char message[kEvalMsgSize];
  const float value = evalrealtext(evaluated.c_str(), message);
  clearmsg();
  const bool failed = message[0] != '\0';
  if (out != nullptr) *out = failed ? 0.0f : value;
  // The variable takes the value also when the evaluation failed.
  if (set && !setreal(doc, name, value)) return 0;
  return failed ? 0 : 1;
}

bool unitsinch(const zdoc_tag* doc) { return doc->unitscale > 1.005f; }

// A record variable of the database data of a design.
void copydbrecord(zdoc_tag* src, zdoc_tag* dst, const std::string& name) {
  icopyirecvar2doc_impl(src, dst, name.c_str(), name.c_str());
  clearmsg();
}

float evalrealin(zdoc_tag* doc, const char* text) {
  zdoc_tag* saved = getcurdoc();
  setcurdoc(doc);
  char message[kEvalMsgSize];
  const float v = evalrealtext(text, message);
  clearmsg();
  setcurdoc(saved);
  return v;
}

std::string evaltextin(zdoc_tag* doc, const char* text) {
  zdoc_tag* saved = getcurdoc();
  setcurdoc(doc);
  static char result[kEvalTextSize];
  char message[kEvalMsgSize];
  if (evaltexttext(text, result, message) != 0) result[0] = '\0';
  clearmsg();
  setcurdoc(saved);
  return result;
}

void copymenuvalues(zdoc_tag* src, zdoc_tag* dst, int m, int kind) {
  const bool prompted = kind == kStdMenuPrompted;
  const int visible = visiblecount(dst, 0, m);
  const int n = getstdvarcount(dst, 0, m);
  static zstdvarinfo rec;
  for (int j = 1; j <= n; ++j) {
    setcurdoc(dst);
    if (igetvqvardata_impl(dst, 0, m, j, &rec) == 0) continue;
    const std::string name = rec.name;
    if (name.empty()) continue;
    // A prompted menu's formulas use the values of the design it is made for.
    zdoc_tag* context = prompted ? src : dst;
    if (rec.type == 4) {
      if (endswith(name, '.')) {
        if (!prompted) copydbrecord(src, dst, name);
        continue;
      }
      std::string value;
      if (j <= visible && exists(src, name)) readtext(src, name, &value, kVarTextSize);
      else value = evaltextin(context, rec.form);
      settextvar(dst, name, value.c_str());
      continue;
    }
    float value = 0.0f;
    if (j <= visible && exists(src, name)) {
      getrealvarbyname(src, name.c_str(), &value);
      clearmsg();
      if (!prompted && rec.type == 0 && unitsinch(src) != unitsinch(dst))
        value = unitsinch(dst) ? value / 25.4f : value * 25.4f;
    } else {
      value = evalrealin(context, rec.form);
    }
    setreal(dst, name, value);
  }
}

void copyradiovalues(zdoc_tag* src, zdoc_tag* dst, int m) {
  const int n = getstdradiocount(dst, 0, m);
  for (int j = 1; j <= n; ++j) {
    std::string name;
    if (!entryname(dst, 0, m, true, j, &name) || name.empty()) continue;
    float value = 0.0f;
    if (exists(src, name)) {
      getrealvarbyname(src, name.c_str(), &value);
      clearmsg();
    } else {
      std::string def;
      readtext(dst, entrypath(0, m, true, j) + "DEF$", &def, kVarTextSize);
      value = evalrealin(dst, def.c_str());
    }
    setreal(dst, name, value);
  }
}

}  // namespace

std::string stdroundedformula(const char* formula, int round, const char* step) {
  if (round == 1 || step == nullptr || step[0] == '\0') return formula;
  return std::string(round == 2 ? "ROUNDUP(" : "ROUNDDOWN(") + formula + "," + step + ")";
}

int isetvqvardefault_impl(zdoc_tag* doc, int m, int i) { return vardefault(doc, m, i, true, nullptr); }

int igetvqrealvardef_impl(zdoc_tag* doc, int m, int i, float* value) {
  return vardefault(doc, m, i, false, value);
}

int setstdradiodefault(zdoc_tag* doc, int m, int i) {
  if (doc == nullptr) return 0;
  docscope scope(doc);
  std::string name;
  if (!entryname(doc, 0, m, true, i, &name) || name.empty()) return 0;
  const std::string rad = entrypath(0, m, true, i);
  std::string def;
  float value = 0.0f;
  if (readtext(doc, rad + "DEF$", &def, kVarTextSize)) {
    char message[kEvalMsgSize];
    value = evalrealtext(def.c_str(), message);
    clearmsg();
    if (message[0] != '\0') return 0;
  } else if (getrealvarbyname(doc, (rad + "DEF").c_str(), &value) == 0) {
    clearmsg();
    return 0;
  }
  return setreal(doc, name, static_cast<float>(static_cast<int>(value + 0.5f))) ? 1 : 0;
}

int isetvqmenudefaults_impl(zdoc_tag* doc, int m, int n, const zstdvarvalue* list) {
  if (doc == nullptr) return 0;
  int all = 1;
  const int count = getstdvarcount(doc, 0, m);
  for (int i = 1; i <= count; ++i) {
    if (isetvqvardefault_impl(doc, m, i) == 0) {
      all = 0;
      continue;
    }
    std::string name;
    if (!entryname(doc, 0, m, false, i, &name) || name.empty()) continue;
    for (int k = 0; k < n; ++k) {
      std::string given(list[k].name, strnlen(list[k].name, sizeof list[k].name));
      if (upper(given) != name) continue;
      if (endswith(name, '$')) settextvar(doc, name, "");
      else setreal(doc, name, list[k].value);
      break;
    }
  }
  clearmsg();
  return all;
}

void copystdvalues(zdoc_tag* src, zview_tag* srcview, zdoc_tag* dst, zview_tag* dstview) {
  setcurdoc(dst);
  setcurview(dstview);
  if (src == nullptr || dst == nullptr) return;
  copyboardsettings(dst, dstview, src, srcview);
  // The standard values go over also while the board settings cannot: the
  // code of that step is what the caller gets back.
  char boardcode[6];
  std::memcpy(boardcode, gwork->messagecode, 6);
  clearmsg();
  const int menus = getstdmenucount(dst);
  for (int m = 1; m <= menus; ++m) {
    const int kind = menukind(dst, 0, m);
    if (kind == kStdMenuPlain || kind == kStdMenuPrompted) copymenuvalues(src, dst, m, kind);
    else if (kind == kStdMenuRadio) copyradiovalues(src, dst, m);
  }
  setcurdoc(dst);
  setcurview(dstview);
  std::memcpy(gwork->messagecode, boardcode, 6);
}
