// DICtionary: switches the translation of form and menu texts on and off,
// reads and writes the dictionary, reads and sets single phrases.
//
// DICtionary n: n 1 or less switches (1 on) and turns the labels of forms,
// answer keys and pull-downs into the translations or back; 2 reads the
// dictionary named by the text; 3 writes it; 4 queries (the active flag or
// the file name, or a phrase's translation); 5 sets a phrase's translation;
// 6 and more lists the phrases of the command file.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/execlevels.h"
#include "core/lang/dictionaries.h"
#include "core/lang/formrecords.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/model/work.h"
#include "core/ws/handlers.h"
#include "korvid/context.h"
#include "platform/base/codepage.h"

namespace {

constexpr size_t kLabelSize = 10;

// The command level, bounded to the levels that keep phrase lists.
int commandlevel() {
  const int l = glevels.commandlevel;
  return l < 0 ? 0 : l > kDictLevels ? kDictLevels : l;
}

// The level whose command file the phrases of this command belong to, and
// its file name: the command level or the nearest below it that was entered
// as a command file (not below level 1). A GOSUB, ACTION or REAd level
// above the command level does not own the phrases.
int phraselevel(std::string* file) {
  file->clear();
  zwork_tag* w = gwork;
  for (int l = commandlevel(); l >= 1; --l) {
    if (glevels.levels[l].kind <= kLevelMenuFile) {
      const zexeclevel& e = w->execlevels[l];
      *file = std::string(e.filename, strnlen(e.filename, sizeof e.filename));
      return l;
    }
  }
  return 0;
}

// Every phrase of every list: the levels' lists, the lists of levels left,
// the dictionaries.
template <class F>
void forallphrases(F fn) {
  zdictstate& g = gdictionary;
  for (int l = kDictLevels; l >= 0; --l)
    for (zphrase* p = g.levels[l]; p != nullptr; p = p->next) fn(p);
  for (zphrase* h : g.history)
    for (zphrase* p = h; p != nullptr; p = p->next) fn(p);
  for (zdictionary* d : {g.main, g.list})
    if (d != nullptr)
      for (zphrase* p = d->first; p != nullptr; p = p->next) fn(p);
}

int languageindex() {
  const int l = gdictionary.language - 1;
  return l >= 0 && l < kDictLanguages ? l : 0;
}

std::string padded(const std::string& s, size_t n) { return s + std::string(n > s.size() ? n - s.size() : 0, ' '); }

std::string trimmed(const char* text, size_t n) {
  std::string s(text, strnlen(text, n));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

void replacelabel(char* label, size_t size, const std::string& from, const std::string& to) {
  if (std::memcmp(label, padded(from, size).data(), size) == 0) std::memcpy(label, padded(to, size).data(), size);
}

// Form items, answer keys and pull-down entries showing one text show the
// other; texts longer than a label are left alone.
void switchlabels(bool active) {
  const int lang = languageindex();
  std::vector<std::pair<std::string, std::string>> pairs;
  forallphrases([&](zphrase* p) {
    if (p->has[lang] == 0) return;
    const std::string& source = p->phrase;
    const std::string& translation = p->translations[lang];
    if (source.size() > kLabelSize || translation.size() > kLabelSize) return;
    pairs.emplace_back(active ? source : translation, active ? translation : source);
  });
  zpromptarea& a = promptarea;
  for (const auto& [from, to] : pairs) {
    for (int f = 1; f <= a.formnumber && f <= kFormLinks; ++f) {
      zform* form = a.forms[f];
      if (form == nullptr) continue;
      for (int i = 1; i <= form->itemcount && i <= kFormItems; ++i) {
        zformitem* item = form->items[i];
        if (item == nullptr || item->text == nullptr) continue;
        char text[kFormAnswerSize + 1];
        const int length = copylongtext(item->text, text, kFormAnswerSize);
        if (trimmed(text, static_cast<size_t>(length)) == from) setlongstr(&item->text, to.data(), static_cast<int>(to.size()));
      }
      for (auto& label : form->answerlabels) replacelabel(label, kAnswerLabelSize, from, to);
    }
    for (auto& label : a.answerlabels) replacelabel(label, kAnswerLabelSize, from, to);
    for (int k = 1; k <= kPulldowns; ++k)
      if (zpulldown* pd = a.pulldowns[k]; pd != nullptr) replacelabel(pd->entry, sizeof pd->entry, from, to);
  }
}

std::string firstword() {
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  if (slot.textcount <= 0) return std::string();
  int length = 0;
  const char* text = cmdtextslot(slot.firsttext, &length);
  std::string word(text != nullptr ? text : "", static_cast<size_t>(length > 0 ? length : 0));
  if (word.size() > static_cast<size_t>(kDictNameSize - 1)) {
    setmsg("UITBUF");
    return std::string();
  }
  qb::upperascii(word);
  return word;
}

std::string textof(const zvarname* name) {
  static char buffer[kVarTextSize + 1];
  int length = 0;
  gettextvar(getcurdoc(), name, buffer, &length);
  return msgok() ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

void settext(const zvarname* name, const std::string& text) {
  settextvar(getcurdoc(), name, 1, text.data(), static_cast<int>(text.size()));
}

// The translation of a phrase of the command file: its entry in the level's
// list, else the dictionary's.
std::string translated(int level, const std::string& file, const std::string& phrase) {
  const int lang = languageindex();
  for (const zphrase* p = gdictionary.levels[level]; p != nullptr; p = p->next)
    if (p->phrase == phrase && p->has[lang] != 0) return p->translations[lang];
  std::string text = phrase;
  zphrase* found = nullptr;
  lookupphrase(1, 0, file.c_str(), 0, &found, &text);
  return text;
}

void query(const zparsedcmd& pc) {
  zdictstate& g = gdictionary;
  if (pc.varnamecount == 1) {
    const zvarname* x = &pc.varnames[0];
    if (x->kind == VARKIND_TEXT) settext(x, g.mainfile);
    else setrealvar(getcurdoc(), x, 1, g.translate != 0 ? 1.0f : 0.0f);
    return;
  }
  const std::string source = textof(&pc.varnames[0]);
  if (!msgok()) return;
  std::string file;
  const int level = phraselevel(&file);
  settext(&pc.varnames[1], level == 0 ? source : translated(level, file, source));
}

void setphrase(const zparsedcmd& pc) {
  std::string file;
  const int level = phraselevel(&file);
  if (level == 0 || pc.varnamecount < 2) return;
  const std::string source = textof(&pc.varnames[0]);
  const std::string translation = textof(&pc.varnames[1]);
  if (!msgok()) return;
  registerphrase(level, file.c_str(), source.data(), static_cast<int>(source.size()));
  const int lang = languageindex();
  forallphrases([&](zphrase* p) {
    if (p->phrase != source) return;
    p->translations[lang] = translation;
    p->has[lang] = translation.empty() ? 0 : 1;
  });
}

}  // namespace

void cmddictionary() {
  zdictstate& g = gdictionary;
  const zparsedcmd& pc = gwork->parsedcmd;
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  const float value = slot.valuecount > 0 ? cmdvalue(slot.firstvalue) : 0.0f;
  const double rounded = std::trunc(static_cast<double>(value) + 0.5);
  const int n = rounded < 0.0 ? 0 : rounded > 6.0 ? 6 : static_cast<int>(rounded);
  if (n <= 1) {
    if (g.mainfile.empty()) {
      g.translate = 0;
      return;
    }
    g.translate = n == 1 ? 1 : 0;
    switchlabels(g.translate != 0);
    return;
  }
  if (n == 2) {
    const std::string name = firstword();
    if (!msgok()) return;
    const bool before = !g.mainfile.empty();
    g.mainfile = name;
    readdictionaries(before ? 1 : 0);
    if (msgok()) g.translate = 1;
    return;
  }
  if (n == 3) {
    const std::string name = firstword();
    if (!msgok()) return;
    if (!name.empty()) g.mainfile = name;
    writedictionaries();
    return;
  }
  if (n == 4) {
    if (pc.varnamecount >= 1) query(pc);
    return;
  }
  if (n == 5) {
    setphrase(pc);
    return;
  }
  const int level = commandlevel();
  const zexeclevel& e = gwork->execlevels[level < kExecLevels ? level : 0];
  const std::string own(e.filename, strnlen(e.filename, sizeof e.filename));
  listphrases(level, own.data(), static_cast<int>(own.size()));
}
