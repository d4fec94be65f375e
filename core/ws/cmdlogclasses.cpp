// Layer classes, prompted text variables and changed one-ups in the log.
#include "core/ws/cmdlogclasses.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/stdmenus.h"
#include "core/lang/keygetters.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/loops.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/model/sectionpath.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/work.h"
#include "core/ws/cmdlog.h"
#include "core/ws/cmdlogclean.h"
#include "core/ws/loglayers.h"
#include "korvid/context.h"

namespace {

constexpr int kMaxPrompted = 1000;
constexpr int kRefMax = 15;

std::string upper(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool islayercmd(const std::string& text) {
  return text.find("HIDELAYER") != std::string::npos || text.find("SHOWLAYER") != std::string::npos;
}

// The number after the first occurrence of word in the upper-cased text
// ("%d" after it), -1 when the word or the number is missing.
int numberafter(const std::string& up, const char* word, size_t* at = nullptr) {
  const size_t p = up.find(word);
  if (p == std::string::npos) return -1;
  if (at != nullptr) *at = p;
  int value = -1;
  if (std::sscanf(up.c_str() + p + std::strlen(word), "%d", &value) != 1) return -1;
  return value;
}

// The bracket of the exported calls that take no view.
struct zdocbracket {
  explicit zdocbracket(zdoc_tag* doc) { isetcurrdocview(doc, nullptr); }
  ~zdocbracket() { isetcurrdocview(nullptr, nullptr); }
  zdocbracket(const zdocbracket&) = delete;
  zdocbracket& operator=(const zdocbracket&) = delete;
};

const char* const kDbFields[] = {"BDD$", "DBREC.CUST.NAME$", "DBREC.OWNER.NAME$", "DBSLSPNAM(1)",
                                 "DBDSGNNAM(1)", "DBREC.DESC$", "DBREC.SDSC1$", "DBREC.SDSC2$",
                                 "DBREC.SDSC3$", "DBREC.AUTHR$", "DBREC.RVSUM$"};

struct zprompted {
  std::string name;
  std::string reference;
  zundostep* step;
};

std::vector<zprompted> listpromptedtexts(zdoc_tag* doc) {
  std::vector<zprompted> list;
  const zcmdbufkeep keep;
  zlogscan scan{};
  if (beginlogscan(doc, &scan) == 0) return list;
  char text[kLogTextSize];
  while (igetnextresizecmd_impl(&scan, text) != kLogEnd) {
    char name[8];
    if (prompttextvar(text, name) == 0) continue;
    bool have = false;
    for (const zprompted& p : list) have = have || p.name == name;
    if (have || list.size() >= static_cast<size_t>(kMaxPrompted)) continue;
    char ref[kLogTextSize];
    const int n = referencetext(text, ref);
    clearmsg();
    if (n > kRefMax) continue;
    list.push_back({name, n > 0 ? std::string(ref) : std::string(), scan.laststep});
  }
  return list;
}

// Logged commands whose text names the variable as a word.
int countlogvaruses(zdoc_tag* doc, const std::string& name) {
  const zcmdbufkeep keep;
  zlogscan scan{};
  if (beginlogscan(doc, &scan) == 0) return 0;
  int uses = 0;
  char text[kLogTextSize];
  while (igetnextresizecmd_impl(&scan, text) != kLogEnd) {
    const std::string up = upper(text);
    for (size_t p = up.find(name); p != std::string::npos; p = up.find(name, p + 1)) {
      const bool before = p == 0 || !std::isalnum(static_cast<unsigned char>(up[p - 1]));
      const size_t e = p + name.size();
      const bool after = e >= up.size() || !std::isalnum(static_cast<unsigned char>(up[e]));
      if (before && after) {
        ++uses;
        break;
      }
    }
  }
  return uses;
}

}  // namespace

int countvqvaruses(zdoc_tag* doc, int menus, int m, int i, const char* name) {
  static zstdvarinfo other;
  int uses = 0;
  for (int b = m; b <= menus; ++b) {
    const int count = getstdvarcount(doc, 0, b);
    for (int k = (b == m ? i + 1 : 1); k <= count; ++k) {
      if (igetvqvardata_impl(doc, 0, b, k, &other) == 0) continue;
      if (std::strcmp(other.name, name) == 0 || std::strstr(other.form, name) != nullptr) ++uses;
    }
  }
  clearmsg();
  return uses;
}

namespace {

void dropstep(zdoc_tag* doc, zundostep* step) {
  zundoinfo* info = &doc->undo;
  for (zundostep** link = &info->undolist; *link != nullptr; link = &(*link)->next) {
    if (*link != step) continue;
    *link = step->next;
    step->next = nullptr;
    if (info->resizemark == step) info->resizemark = *link;
    // The count says how many steps undo may take back.
    if (info->undocount > 0) info->undocount -= 1;
    freeundostep(step);
    return;
  }
}

}  // namespace

// ---- layer classes

void getlayerclassword(const std::string& text, int* overlay, int* classcode) {
  const std::string up = upper(text);
  *overlay = numberafter(up, "ITEM");
  *classcode = numberafter(up, "CLASS");
}

bool setlayerclassword(int overlay, std::string* text, int classcode) {
  const std::string up = upper(*text);
  if (numberafter(up, "ITEM") != overlay) return false;
  size_t at = 0;
  const size_t p = up.find("CLASS");
  if (p == std::string::npos) return false;
  if (numberafter(up, "CLASS", &at) == classcode) return false;
  size_t rest = p + 5;
  while (rest < text->size() && ((*text)[rest] == ' ' || std::isdigit(static_cast<unsigned char>((*text)[rest])) ||
                                 (*text)[rest] == '-'))
    ++rest;
  char middle[24];
  std::snprintf(middle, sizeof middle, " %d ", classcode);
  *text = text->substr(0, p + 5) + middle + text->substr(rest);
  return true;
}

void isetoverlayclass_impl(zdoc_tag* doc, int overlay, int classcode) {
  const zcmdbufkeep keep;
  zlogscan scan{};
  if (beginlogscan(doc, &scan) == 0) return;
  while (igetnextresizecmd_impl(&scan, nullptr) != kLogEnd) {
    zundocmd* rec = scan.lastcmd;
    if (rec == nullptr || rec->kind != 0) continue;
    std::string text = logentrytext(rec);
    if (text.empty() || !islayercmd(text)) continue;
    if (setlayerclassword(overlay, &text, classcode)) setlogentrytext(rec, text);
    clearmsg();
  }
}

void isetoverlayclass(zdoc_tag* doc, int overlay, int classcode) {
  if (doc == nullptr) return;
  zcoreguard guard;
  zdocbracket bracket(doc);
  char name[16];
  std::snprintf(name, sizeof name, "O%d", overlay);
  char code[6];
  zitemtree* section = findlayer(doc, name, code);
  // Without its section the layer has no class to keep: the log is left
  // as it is too.
  if (section == nullptr) {
    clearmsg();
    return;
  }
  section->header->classcode = static_cast<int16_t>(classcode);
  isetoverlayclass_impl(doc, overlay, classcode);
  clearmsg();
}

int igetdellayerdefclass(zdoc_tag* doc, int overlay) {
  if (doc == nullptr) return 0;
  zdocbracket bracket(doc);
  const zcmdbufkeep keep;
  zlogscan scan{};
  int result = 0;
  if (beginlogscan(doc, &scan) == 0) return 0;
  char text[kLogTextSize];
  while (igetnextresizecmd_impl(&scan, text) != kLogEnd) {
    const std::string t = text;
    if (t.empty() || !islayercmd(t)) continue;
    int n = -1;
    int c = -1;
    getlayerclassword(t, &n, &c);
    if (n == overlay && c > 0) result = c;
  }
  clearmsg();
  return result;
}

// ---- prompted texts

int prompttextvar(const char* text, char* name) {
  name[0] = '\0';
  const size_t n = std::strlen(text);
  if (n < 11 || std::strncmp(text, "TEXT", 4) != 0 || text[4] != ' ') return 0;
  size_t p = 4;
  while (p < n && text[p] == ' ') ++p;
  size_t e = p;
  while (e < n && text[e] != ' ') ++e;
  const std::string word(text + p, e - p);
  const int position = static_cast<int>(p) + 1;
  const std::string up = upper(word);
  if (word.size() >= 2 && word.size() <= 6 && up[0] >= 'A' && up[0] <= 'Z' && up.back() == '$') {
    std::snprintf(name, 8, "%s", up.c_str());
    return position;
  }
  if (up.rfind("DBGETUSR(", 0) == 0 && up.back() == ')') return position;
  for (const char* field : kDbFields) {
    if (up == field) return position;
  }
  return 0;
}

int referencetext(const char* command, char* out) {
  out[0] = '\0';
  const zcmdbufkeep keep;
  analysecmdrefs(command);
  clearmsg();
  const int end = gcmdrefs.refend;
  if (end <= 0) return 0;
  int start = end;
  while (start > 1 && command[start - 1] != '(') --start;
  if (command[start - 1] != '(') return 0;
  const int length = end - start + 1;
  std::memcpy(out, command + start - 1, static_cast<size_t>(length));
  out[length] = '\0';
  return length;
}

namespace {

// The work shared by both forms: the texts are offered one at a time with
// their item number and section.
class promptedtextdrop {
 public:
  explicit promptedtextdrop(zdoc_tag* doc) : doc_(doc) {
    float value = 0.0f;
    menus_ = getrealvarbyname(doc, "STDV.NMEN", &value) != 0 ? static_cast<int>(std::lround(value)) : 0;
    clearmsg();
  }
  bool applies() const {
    return (doc_->docmode == 1 || doc_->docmode == 0) && menus_ >= 2 && doc_->undo.undolist != nullptr;
  }
  int result() const { return result_; }

  void text(int number, zitemtree* section) {
    zenviron env{};
    initenviron(doc_, section != nullptr ? section : doc_->workenv.node, &env);
    char path[kLogTextSize];
    getenvironpath(&env, path, sizeof path);
    char key[kLogTextSize + 16];
    std::snprintf(key, sizeof key, "(%s,%d)", path, number / 100);
    if (!listed_) {
      list_ = listpromptedtexts(doc_);
      listed_ = true;
    }
    if (list_.empty()) return;
    const zprompted* match = nullptr;
    for (const zprompted& p : list_) {
      if (p.reference == key) match = &p;
    }
    if (match == nullptr) return;
    int menu = 0;
    int index = 0;
    static zstdvarinfo var;
    for (int b = 1; b <= menus_; ++b) {
      if (getvqmenukind(doc_, b) != kStdMenuPlain) continue;
      const int count = getstdvarcount(doc_, 0, b);
      for (int i = 1; i <= count; ++i) {
        if (igetvqvardata_impl(doc_, 0, b, i, &var) == 0 || var.type != 4) continue;
        if (match->name == var.name) {
          menu = b;
          index = i;
          break;
        }
      }
    }
    clearmsg();
    if (menu == 0 || countvqvaruses(doc_, menus_, menu, index, match->name.c_str()) != 0) return;
    result_ = 1;
    if (countlogvaruses(doc_, match->name) < 2) ideletevqvar_impl(doc_, menu, index);
    clearmsg();
    bool already = false;
    for (zundostep* s : dropped_) already = already || s == match->step;
    if (!already) {
      dropped_.push_back(match->step);
      dropstep(doc_, match->step);
    }
  }

 private:
  zdoc_tag* doc_;
  int menus_ = 0;
  int result_ = 0;
  bool listed_ = false;
  std::vector<zprompted> list_;
  std::vector<zundostep*> dropped_;
};

bool istextleaf(const zitemtree* node) {
  return node->kind == TREE_LEAF && node->item != nullptr && node->item->type == ITEM_TEXT &&
         static_cast<const zitemhdr*>(node->item)->itemnum % 100 == 0;
}

// The texts under a selected node: the node itself, or every text of a
// selected group or section at any depth (placed documents are not ours).
void selectedtexts(zitemtree* node, zitemtree* section, promptedtextdrop* drop) {
  if (node == nullptr || node->kind == TREE_INCLUDE) return;
  if (node->kind == TREE_LEAF) {
    if (istextleaf(node)) drop->text(static_cast<const zitemhdr*>(node->item)->itemnum, section);
    return;
  }
  zitemtree* inner = node->header != nullptr ? node : section;
  foreachsectionentry(node, [&](zitemtree* n) { selectedtexts(n, inner, drop); });
}

}  // namespace

int ideletepromptedtextvars(zdoc_tag* doc, const zselitemref* selection) {
  if (doc == nullptr || selection == nullptr) return 0;
  zdocbracket bracket(doc);
  promptedtextdrop drop(doc);
  if (!drop.applies()) return 0;
  foreachrefnode(selection, [&](const zselitemref&, zitemtree* section, int, zitemtree* node) {
    selectedtexts(node, section, &drop);
  });
  clearmsg();
  return drop.result();
}

// ---- changed one-ups

int igetlayerschanged(zdoc_tag* doc, int16_t* oneups, int max) {
  if (doc == nullptr || oneups == nullptr) return 0;
  zdocbracket bracket(doc);
  const zundostep* step = doc->undo.undolist;
  if (step == nullptr) return 0;
  int count = 0;
  auto addpath = [&](const zlongstring* text) {
    if (text == nullptr) return;
    const int length = longstrlen(text);
    // A longer path would not fit the path buffer: it is passed over.
    if (length <= 0 || length > kLogPathMax) return;
    char path[kLogPathMax + 1];
    int16_t n = 0;
    igettextstr_impl(text, path, &n);
    path[n] = '\0';
    zenviron found{};
    char code[6];
    char keep[6];
    std::memcpy(keep, gwork->messagecode, 6);
    zenviron top{};
    initenviron(doc, doc->rootsection, &top);
    lookupsection(n, path, &top, &found, code);
    std::memcpy(gwork->messagecode, keep, 6);
    if (code[0] != ' ' || found.node == nullptr) return;
    const int index = getoneupindex(doc, found.node);
    clearmsg();
    if (index < 0) return;
    for (int i = 0; i < count; ++i) {
      if (oneups[i] == index) return;
    }
    if (count < max) oneups[count++] = static_cast<int16_t>(index);
  };
  for (const zundocmd* rec = step->commands; rec != nullptr; rec = rec->next) {
    if (rec->kind != 0) continue;
    for (const zundosnap* s = rec->after; s != nullptr; s = s->next) addpath(s->path);
    for (const zundosnap* s = rec->before; s != nullptr; s = s->next) addpath(s->path);
  }
  clearmsg();
  return count;
}
