// Values of the command layer and the current view: the corners of the
// drawing window, the size of the text terminal, the texts of the current
// command menu and the full form of an abbreviated process variable name;
// and the stock size of a manufacturing layer.
#include <cmath>
#include <cstring>
#include <string>

#include "core/func/builtins.h"
#include "core/func/fnhelpers.h"
#include "core/func/systemvalues.h"
#include "core/func/toolboards.h"
#include "core/func/valuestack.h"
#include "core/lang/exprtype.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/lang/vocab.h"
#include "core/mfg/layout.h"
#include "core/model/doc.h"
#include "core/model/terminal.h"
#include "core/model/view.h"
#include "korvid/cmdoptions.h"
#include "korvid/context.h"
#include "korvid/screendraw.h"

namespace {

bool poptext(std::string* out) {
  static char buf[kTextArgSize + 1];
  int len = 0;
  if (!toptext(buf, &len)) return false;
  out->assign(buf, static_cast<size_t>(len));
  droptext();
  return true;
}

char upperc(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The abbreviation rule of table names: the word (at most 10 characters)
// matches the beginning of the name, padded with blanks to 10, without
// regard to case, and the name goes on with a blank or a lower-case letter
// (or the word has all 10 characters). So LASER1 names LASER1, not LASER10.
bool abbreviates(const std::string& word, const char* name) {
  const size_t n = word.size();
  if (n > static_cast<size_t>(kVocabWordLen)) return false;
  char padded[kVocabWordLen];
  std::memset(padded, ' ', sizeof padded);
  const size_t len = std::strlen(name);
  std::memcpy(padded, name, len < sizeof padded ? len : sizeof padded);
  for (size_t i = 0; i < n; ++i)
    if (upperc(word[i]) != upperc(padded[i])) return false;
  if (n == static_cast<size_t>(kVocabWordLen)) return true;
  const char next = padded[n];
  return next == ' ' || (next >= 'a' && next <= 'z');
}

std::string unblanked(const char* name) {
  std::string s;
  for (const char* p = name; *p != '\0'; ++p)
    if (*p != ' ') s.push_back(*p);
  return s;
}

void windowcorner(int index) {
  if (!needreals(1) || !needtexts(1)) return;
  const int mode = clampedint(std::floor(realat(0) + 0.5f));
  std::string name;
  float dummy;
  popreal(&dummy);
  if (!poptext(&name)) return;
  if (name.size() > static_cast<size_t>(kVocabWordLen)) {
    setmsg("UITLNG");
    return;
  }
  // Only the scroll window is known.
  if (!abbreviates(name, "SCRoll")) {
    setmsg("UICCOD");
    return;
  }
  const bool low = index == FUNC_WLEFT || index == FUNC_WBOTTOM;
  const bool isx = index == FUNC_WLEFT || index == FUNC_WRIGHT;
  if (mode == 1) {
    float v = 0;
    if (index == FUNC_WBOTTOM) v = gcmdoptions.lines;
    if (index == FUNC_WRIGHT) v = gcmdoptions.columns;
    pushreal(v);
    return;
  }
  zdoc_tag* doc = getcurdoc();
  if (mode != 0 && (doc == nullptr || doc->displayed == 0)) {
    setmsg("UIPNOC");
    return;
  }
  float x = 0, y = 0;
  zview_tag* view = getcurview();
  if (view != nullptr)
    if (const zscreenstate* s = viewscreenstate(view)) {
      x = low ? s->wnd.visxmin : s->wnd.visxmax;
      y = low ? s->wnd.visymin : s->wnd.visymax;
    }
  if (mode != 0 && view != nullptr) {
    // The corner back through the view's display transform.
    const ztransform_tag& t = view->disptrans1;
    const float d = t.m11 * t.m22 - t.m12 * t.m21;
    if (d == 0.0f) {
      setmsg("UIDIVZ");
      return;
    }
    const float dx = x - t.tx, dy = y - t.ty;
    x = (t.m22 * dx - t.m12 * dy) / d;
    y = (t.m11 * dy - t.m21 * dx) / d;
  }
  const float scale = doc != nullptr ? doc->unitscale : 25.4f;
  pushreal((isx ? x : y) / scale);
}

void menutext() {
  float v = 0;
  if (!popreal(&v)) return;
  const int n = clampedint(std::floor(v + 0.5f));
  // The terminal record starts zero-filled: an empty menu's next free entry is 1.
  const int nextfree = gterminal.menucount < 1 ? 1 : gterminal.menucount;
  if (n < 1 || n > nextfree) {
    pushtext("", 0);
    setmsg("UIDROW");
    return;
  }
  if (n == nextfree || n >= kTerminalMenus) {
    pushtext("", 0);
    return;
  }
  const zmenuentry& m = gterminal.menus[n];
  const int length = m.length < 0 ? 0 : m.length < kTerminalMenuName ? m.length : kTerminalMenuName;
  pushtext(m.name, length);
}

void intsysvar() {
  static char buf[kTextArgSize + 1];
  int len = 0;
  if (!toptext(buf, &len)) return;
  std::string s(buf, static_cast<size_t>(len));
  if (!s.empty() && s.front() == '#') s.erase(0, 1);
  const bool text = !s.empty() && s.back() == '$';
  if (text) s.pop_back();
  if (s.size() > static_cast<size_t>(kVocabWordLen)) s.resize(kVocabWordLen);
  std::string match;
  if (text) {
    // One walk over the text names and then the terminal controls: the
    // last match wins.
    for (int i = 0; i < kTextProcVarCount; ++i)
      if (abbreviates(s, textprocvarnames[i])) match = unblanked(textprocvarnames[i]);
    for (int i = 0; i < kConsoleControlCount; ++i)
      if (abbreviates(s, consolecontrols[i].word)) match = unblanked(consolecontrols[i].word);
  } else {
    for (int i = 0; i < kProcVarCount; ++i)
      if (abbreviates(s, procvarnames[i])) match = unblanked(procvarnames[i]);
  }
  std::string out;
  if (!match.empty()) out = "#" + match + (text ? "$" : "");
  replacetoptext(out.data(), static_cast<int>(out.size()));
}

}  // namespace

void systemvaluefunction(int index) {
  switch (index) {
    case FUNC_WLEFT: case FUNC_WBOTTOM: case FUNC_WRIGHT: case FUNC_WTOP: return windowcorner(index);
    case FUNC_MTEXT: return menutext();
    case FUNC_INTSYSVAR: return intsysvar();
    default: return;
  }
}

float layerstocksize(int kind, char axis) {
  const char* path = ":VARNISH";
  const char* laser = nullptr;
  const char* expand = nullptr;
  switch (kind) {
    case 1: path = ":DIE"; laser = "DIE.LASER"; expand = "DIE.EXPAND"; break;
    case 2: path = ":FSTRIP"; laser = "FSTR.WOOD.LASER"; expand = "FSTR.WOOD.EXPAND"; break;
    case 3: path = ":MSTRIP"; laser = "MSTRP.LASER"; expand = "MSTRP.EXPAND"; break;
    case 4: path = ":GUILL"; laser = "SEP.LASER"; expand = "SEP.LASO"; break;
    default: break;
  }
  char code[6];
  std::memcpy(code, gwork->messagecode, 6);
  zsize_tag e{};
  float size = 0;
  if (sectionitemsextent(path, kind >= 5 ? "0.." : "1..", &e))
    size = (axis == 'X' || axis == 'x') ? e.xmax - e.xmin : e.ymax - e.ymin;
  zdoc_tag* doc = getcurdoc();
  float on = 0;
  if (laser != nullptr && doc != nullptr && getrealvarbyname(doc, laser, &on) > 0 && on == 1.0f) {
    float ex = 0;
    getrealvarbyname(doc, expand, &ex);
    const float less = 2.0f * doc->unitscale * ex;
    if (size >= less) size -= less;
  }
  std::memcpy(gwork->messagecode, code, 6);
  return size;
}

// The die board and the lower board are the stock of the die and female
// stripping layers.
float toolboardsize(int board, char axis) { return layerstocksize(board, axis); }
