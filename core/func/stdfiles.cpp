#include "core/func/stdfiles.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/stdchecks.h"
#include "core/func/stdformvars.h"
#include "core/func/stdmenus.h"
#include "core/lang/cmdscan.h"
#include "core/lang/lexer.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/searchlist.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/restorehelpers.h"
#include "core/ws/wsrestore.h"
#include "korvid/channels.h"
#include "korvid/context.h"
#include "platform/base/codepage.h"

using namespace stdform;

namespace {

std::string recordroot(int which) { return which == 0 ? "CFN.STD." : "CFN.DSTD."; }

// The words of a command text after its verb word, each at most
// kStdScanWordSize characters; longer words are skipped. The verb's index
// comes back in *verb (none when the first word is no verb).
std::vector<std::string> commandwords(const char* command, int* verb) {
  std::vector<std::string> out;
  *verb = -1;
  const size_t length = std::strlen(command);
  if (length == 0 || length > static_cast<size_t>(kInputLineSize)) return out;
  zparsekeeper keep;
  zwork_tag* w = gwork;
  std::memcpy(w->cmdtext, command, length);
  w->cmdtext[length] = '\0';
  w->cmdtextlen = static_cast<int16_t>(length);
  nextword();
  lookupverb();
  const bool known = msgok();
  clearmsg();
  if (!known) return out;
  *verb = w->parsedcmd.cmdcode;
  // The words after the verb: characters below "!" separate them; a word
  // quoted with an apostrophe or a double quote runs to the same quote.
  size_t p = w->wordend > 0 ? static_cast<size_t>(w->wordend - 1) : length;
  while (p < length) {
    while (p < length && static_cast<unsigned char>(command[p]) < '!') ++p;
    if (p >= length) break;
    size_t start = p;
    size_t end = p;
    if (command[p] == '\'' || command[p] == '"') {
      const char quote = command[p];
      end = p + 1;
      while (end < length && command[end] != quote) ++end;
      p = end < length ? end + 1 : end;
    } else {
      while (end < length && static_cast<unsigned char>(command[end]) >= '!') ++end;
      p = end;
    }
    // A longer word is not taken: its place stays, empty.
    if (end - start <= static_cast<size_t>(kStdScanWordSize)) out.emplace_back(command + start, end - start);
    else out.emplace_back();
  }
  return out;
}

std::string unquoted(const std::string& word) {
  if (word.size() >= 1 && (word[0] == '\'' || word[0] == '"')) {
    std::string s = word.substr(1);
    if (!s.empty() && s.back() == word[0]) s.pop_back();
    return s;
  }
  return word;
}

bool sameignoringcase(const char* a, const char* b) {
  std::string x = a, y = b;
  qb::upperascii(x);
  qb::upperascii(y);
  return x == y;
}

void addrecordfiles(zdoc_tag* doc, int which, int* count, int max, zdepfile* list) {
  static zstdcfnrec rec;
  if (igetsetstdfileinfo_impl(doc, 1, which, &rec) == 0 || rec.file[0] == '\0') return;
  std::string path = std::string(rec.dir) + rec.file;
  if (path.size() >= static_cast<size_t>(kStdFileNameSize)) path.resize(kStdFileNameSize - 1);
  if (rec.kind == 4 && !testfileexists(path.c_str())) path = rec.file;
  adddependentfile(path.c_str(), true, count, max, list);
  if (rec.kind == 6 && !path.empty() && (path.back() == 'w' || path.back() == 'W')) {
    std::string geom = path.substr(0, path.size() - 1) + "GEOM";
    if (geom.size() < static_cast<size_t>(kStdFileNameSize))
      adddependentfile(geom.c_str(), true, count, max, list);
  }
  if (rec.kind == 3 && rec.iform[0] != '\0') adddependentfile(rec.iform, false, count, max, list);
}

}  // namespace

int igetsetstdfileinfo_impl(zdoc_tag* doc, int mode, int which, zstdcfnrec* rec) {
  if (doc == nullptr) return 0;
  const std::string root = recordroot(which);
  if (mode == 1) {
    clearstdfileinfo(rec);
    std::string text;
    bool ok = readtext(doc, root + "CFN$", &text, kStdFileNameSize - 1);
    copyto(rec->file, sizeof rec->file, text);
    int kind = 0;
    ok = readint(doc, root + "STYPE", &kind) && ok;
    rec->kind = kind;
    ok = readtext(doc, root + "IFRM$", &text, kStdFileNameSize - 1) && ok;
    copyto(rec->iform, sizeof rec->iform, text);
    ok = readtext(doc, root + "DIR$", &text, kStdFileNameSize - 1) && ok;
    copyto(rec->dir, sizeof rec->dir, text);
    ok = readtext(doc, root + "RES$", &text, kStdFileNameSize - 1) && ok;
    copyto(rec->res, sizeof rec->res, text);
    rec->oldmenus = readint(doc, root + "OLDMN", 0);
    clearmsg();
    return ok ? 1 : 0;
  }
  definevarbyname(doc, "CFN.");
  definevarbyname(doc, root.c_str());
  clearmsg();
  auto text = [&](const char* member, const char* field, size_t room) {
    const std::string name = root + member;
    definevarbyname(doc, name.c_str());
    clearmsg();
    settext(doc, name, std::string(field, strnlen(field, room)).c_str());
  };
  auto real = [&](const char* member, int value) {
    const std::string name = root + member;
    definevarbyname(doc, name.c_str());
    clearmsg();
    setrealvarbyname(doc, name.c_str(), static_cast<float>(value));
  };
  text("CFN$", rec->file, sizeof rec->file);
  real("STYPE", rec->kind);
  text("IFRM$", rec->iform, sizeof rec->iform);
  text("DIR$", rec->dir, sizeof rec->dir);
  text("RES$", rec->res, sizeof rec->res);
  real("OLDMN", rec->oldmenus);
  const bool ok = msgok();
  clearmsg();
  return ok ? 1 : 0;
}

int isetstdcfnrec_impl(zdoc_tag* doc, const zstdcfnrec* rec) {
  if (doc == nullptr || rec == nullptr) return 0;
  static zstdcfnrec current;
  if (igetsetstdfileinfo_impl(doc, 1, 0, &current) != 0) {
    if (current.kind != 2) igetsetstdfileinfo_impl(doc, 2, 1, &current);
  } else if (rec->kind == 2) {
    std::string old;
    readtext(doc, "CFN$", &old, kStdFileNameSize - 1);
    if (!old.empty()) {
      static zstdcfnrec previous;
      std::memset(&previous, 0, sizeof previous);
      copyto(previous.file, sizeof previous.file, old);
      previous.kind = 6;
      igetsetstdfileinfo_impl(doc, 2, 1, &previous);
    }
  }
  zstdcfnrec copy = *rec;
  return igetsetstdfileinfo_impl(doc, 2, 0, &copy);
}

void adddependentfile(const char* name, bool isworkspace, int* count, int max, zdepfile* list) {
  if (name == nullptr || name[0] == '\0') return;
  char path[kStdFileNameSize];
  bool found = false;
  if (isbarefilename(name)) {
    findtaggedfile(name, isworkspace ? kSearchSkip : kSearchText, path);
    found = path[0] != '\0';
    if (!found) std::snprintf(path, sizeof path, "%s", name);
  } else {
    std::snprintf(path, sizeof path, "%s", name);
    found = testfileexists(path);
  }
  clearmsg();
  if (path[0] == '\0' || *count >= max) return;
  for (int k = 0; k < *count; ++k)
    if (sameignoringcase(list[k].path, path)) return;
  zdepfile& f = list[*count];
  std::snprintf(f.path, sizeof f.path, "%s", path);
  f.found = found ? 1 : 0;
  f.kind = isworkspace ? 2 : 0;
  ++*count;
}

bool getcmdfilearg(const char* command, int verb, char* name) {
  name[0] = '\0';
  int v = -1;
  const std::vector<std::string> w = commandwords(command, &v);
  if (v != verb || w.empty()) return false;
  std::snprintf(name, kStdFileNameSize, "%s", unquoted(w[0]).c_str());
  return name[0] != '\0';
}

bool getincludefile(const char* command, char* name) {
  name[0] = '\0';
  int v = -1;
  const std::vector<std::string> w = commandwords(command, &v);
  if (v != VERB_LOOPHATCH) return false;
  for (size_t k = 0; k + 1 < w.size(); ++k) {
    if (!sameignoringcase(w[k].c_str(), "INCLUDE")) continue;
    std::snprintf(name, kStdFileNameSize, "%s", unquoted(w[k + 1]).c_str());
    return name[0] != '\0';
  }
  return false;
}

void scanlibraryfiles(const char* word, const char* text, int* count, int max, zdepfile* list) {
  const std::string sought = upper(word);
  const std::string t = text != nullptr ? text : "";
  const size_t n = t.size();
  auto isletter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  size_t p = 0;
  while (p < n) {
    const char c = t[p];
    if (c == '\'' || c == '"' || c == '`') {
      const size_t close = t.find(c, p + 1);
      p = close == std::string::npos ? n : close + 1;
      continue;
    }
    if (!isletter(c)) {
      ++p;
      continue;
    }
    size_t end = p;
    while (end < n && isletter(t[end])) ++end;
    const std::string run = upper(t.substr(p, end - p));
    p = end;
    if (run.compare(0, sought.size(), sought) != 0) continue;
    const size_t open = t.find('(', p);
    if (open == std::string::npos) break;
    p = open + 1;
    while (p < n && t[p] == ' ') ++p;
    size_t argend = p;
    while (argend < n && t[argend] != ',' && t[argend] != ')' && t[argend] != ' ' &&
           argend - p < static_cast<size_t>(kStdFileNameSize - 1))
      ++argend;
    const std::string arg = t.substr(p, argend - p);
    p = argend;
    if (!arg.empty()) adddependentfile(arg.c_str(), false, count, max, list);
  }
}

void scanlogfiles(zdoc_tag* doc, int* count, int max, zdepfile* list) {
  if (doc == nullptr) return;
  char name[kStdFileNameSize];
  for (const std::string& command : loggedcommands(doc)) {
    if (getincludefile(command.c_str(), name)) adddependentfile(name, true, count, max, list);
    for (int verb : {VERB_GEOMTOOL, VERB_IGEOMTOOL})
      if (getcmdfilearg(command.c_str(), verb, name)) adddependentfile(name, true, count, max, list);
    scanlibraryfiles("LIBRARY", command.c_str(), count, max, list);
    scanlibraryfiles("TLIBRARY", command.c_str(), count, max, list);
  }
  clearmsg();
}

void scanstdfiles(zdoc_tag* doc, int* count, int max, zdepfile* list) {
  if (doc == nullptr) return;
  const int menus = getstdmenucount(doc);
  for (int m = 1; m <= menus; ++m) {
    const int kind = menukind(doc, 0, m);
    const bool radio = kind == kStdMenuRadio;
    if (kind != kStdMenuPlain && kind != kStdMenuPrompted && !radio) continue;
    const int n = radio ? getstdradiocount(doc, 0, m) : getstdvarcount(doc, 0, m);
    for (int i = 1; i <= n; ++i) {
      std::string text;
      readtext(doc, entrypath(0, m, radio, i) + (radio ? "DEF$" : "FORM$"), &text, kVarTextSize);
      scanlibraryfiles("LIBRARY", text.c_str(), count, max, list);
      scanlibraryfiles("TLIBRARY", text.c_str(), count, max, list);
    }
  }
  clearmsg();
}

int igetdependentfiles_impl(zdoc_tag* doc, int max, zdepfile* list) {
  if (doc == nullptr) return 0;
  zdoc_tag* saveddoc = getcurdoc();
  zview_tag* savedview = getcurview();
  int count = 0;
  addrecordfiles(doc, 0, &count, max, list);
  addrecordfiles(doc, 1, &count, max, list);
  scanlogfiles(doc, &count, max, list);
  scanstdfiles(doc, &count, max, list);
  // Every dependent design is opened once: a path is never listed twice.
  for (int k = 0; k < count; ++k) {
    if (list[k].kind != 2) continue;
    auto* temp = new zdoc_tag;
    auto* view = new zview_tag;
    initdoc(temp);
    setcurdoc(temp);
    iinitview_impl(view);
    setcurview(view);
    clearmsg();
    if (restoredesignfile(temp, list[k].path) != 0 && msgok()) {
      bindviewtodoc(temp, view);
      scanlogfiles(temp, &count, max, list);
      scanstdfiles(temp, &count, max, list);
    }
    clearmsg();
    setcurview(nullptr);
    setcurdoc(nullptr);
    clearworkspace(temp, view);
    destroydoc(temp);
    freeview(view);
    delete view;
    delete temp;
  }
  setcurdoc(saveddoc);
  setcurview(savedview);
  clearmsg();
  return count;
}
