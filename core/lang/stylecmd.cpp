// The STYle verb (and DELete STYle, LISt STYle): defines plotting styles
// and their entries, lists them, deletes them and sets the view's default.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/func/numformat.h"
#include "core/lang/consoleline.h"
#include "core/lang/filtertext.h"
#include "core/lang/handlers.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/filechannels.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/plotstyles.h"

namespace {

constexpr int kMaxClass = 300;
constexpr float kPointsToMm = 25.4f / 72.0f;

bool sameName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
    if (x == '\0') return true;
  }
}

// The style of that name (case ignored) and the one before it in the list.
zplotstyle* findstyle(const char* name, zplotstyle** previous) {
  *previous = nullptr;
  for (zplotstyle* s = gwork->plotstylelist; s != nullptr; s = s->next) {
    if (sameName(s->name, name)) return s;
    *previous = s;
  }
  return nullptr;
}

// The values of one new entry.
struct zentryvalues {
  int16_t pen = 0;
  int16_t klass = 0;
  float width = 0;
  int16_t tool = kNoTool;
};

// PEN p[, class[, width]], the class a STYle word names, and TOOL.
void readentryvalues(zentryvalues* v) {
  if (haskey(KEY_STYLE) && gwork->parsedcmd.cmdcode == VERB_STYLE) {
    char word[kStyleNameSize] = {};
    gettokenupper(KEY_STYLE, word);
    if (!msgok()) return;
    v->klass = std::strcmp(word, "ACTUAL") == 0 || std::strcmp(word, "PERF") == 0 ? 101
               : std::strcmp(word, "BURN") == 0                                 ? 102
                                                                                 : 103;
  }
  if (haskey(KEY_PEN)) {
    const zkeyslot& k = keyslot(KEY_PEN);
    int16_t pen = 0;
    if (k.valuecount > 0) getkeycount(k.firstvalue, &pen);
    if (!msgok()) return;
    if (pen < 0) pen = 0;
    if (pen >= 100) pen = static_cast<int16_t>((pen - 100) % 99 + 1);
    v->pen = pen;
    if (k.valuecount > 1) {
      int16_t klass = 0;
      getkeycount(k.firstvalue + 1, &klass);
      if (!msgok()) return;
      if (klass > kMaxClass) {
        setmsg("UIDINV");
        return;
      }
      v->klass = klass;
    }
    if (k.valuecount > 2) v->width = cmdvalue(k.firstvalue + 2) * kPointsToMm;
  }
  if (haskey(KEY_TOOL)) {
    int16_t tool = 0;
    getkeyinteger(KEY_TOOL, &tool);
    if (!msgok()) return;
    v->tool = tool;
  }
}

void appendentry(zplotstyle* style, const zentryvalues& v) {
  zstyleentry* e = newstyleentry();
  e->code = static_cast<int16_t>(v.klass * 100 + v.pen);
  e->width = v.width;
  e->tool = v.tool;
  icopyseldata_impl(&commandfilter, &e->filter);
  zstyleentry** tail = &style->entries;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = e;
  refreshstyle(style);
}

void outint(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  outtext(text);
}

void writestyleentries(const zstyleentry* entries, const char* name, bool tofile, float unitscale) {
  for (const zstyleentry* e = entries; e != nullptr; e = e->next) {
    if (tofile) {
      outtext("STYLE ");
      outtext(name);
    }
    const int klass = e->code / 100;
    const int pen = e->code % 100;
    if (klass <= 100) {
      outtext(" PEN");
      outnumber(pen, 1, 0);
      if (klass > 0 || e->width > 0) {
        outtext(",");
        outint(klass);
        if (e->width > 0) {
          char number[kNumTextSize];
          int end = 0;
          formatreal('D', 0, 2, number, 0, &end, static_cast<double>(e->width / kPointsToMm));
          std::string field = ",";
          field.append(number, static_cast<size_t>(end));
          while (field.size() < 4) field += ' ';
          outtext(field.c_str());
        }
      } else {
        outtext("    ");
      }
      if (e->tool != kNoTool) {
        outtext(" TOOL");
        outnumber(e->tool, 1, 0);
      } else {
        outtext("       ");
      }
    } else {
      outtext(" STYLE ");
      outtext(klass == 101 ? "ACTUAL" : klass == 102 ? "BURN" : "GENERIC");
      outtext(" ");
    }
    std::string filter;
    filtertext(filter, false, unitscale, &e->filter);
    outbytes(filter.data(), static_cast<int>(filter.size()));
    newline();
  }
}

void liststyle(const zplotstyle* style, bool tofile, float unitscale) {
  writestyleentries(style->entries, style->name, tofile, unitscale);
}

void listallstyles(const zview_tag* view, float unitscale) {
  const zplotstyle* list = gwork->plotstylelist;
  if (list == nullptr) {
    outline("No plotting styles set up.");
    return;
  }
  outline("Plotting styles:");
  for (const zplotstyle* s = list; s != nullptr; s = s->next) {
    outtext(" ");
    outtext(s->name);
  }
  newline();
  if (view == nullptr || view->stylename[0] == '\0') return;
  outtext("Current default style is ");
  outtext(view->stylename);
  outline(":");
  zplotstyle* previous = nullptr;
  const zplotstyle* style = findstyle(view->stylename, &previous);
  if (style == nullptr) {
    outline("No default style.");
    return;
  }
  liststyle(style, false, unitscale);
}

void deletestyle(zplotstyle* style, zplotstyle* previous, zview_tag* view, bool plotted) {
  zwork_tag* w = gwork;
  if (view != nullptr && sameName(view->stylename, style->name)) view->stylename[0] = '\0';
  if (w->execlevel == 0) {
    outtext("Style ");
    outtext(style->name);
    outline(" deleted.");
  }
  if (plotted) {
    view->viewoptions.plotstyle = nullptr;
    if (w->menulevel <= 0) outline("Warning: style for current plot deleted.");
  }
  if (view != nullptr && view->viewoptions.plotstyle == style) view->viewoptions.plotstyle = nullptr;
  if (view != nullptr && view->viewoptions.plotstyle2 == style) view->viewoptions.plotstyle2 = nullptr;
  if (w->defaultstyle == style) w->defaultstyle = nullptr;
  if (previous != nullptr) {
    previous->next = style->next;
  } else {
    w->plotstylelist = style->next;
  }
  freestyle(&style);
}

void runstyle(zdoc_tag* doc, zview_tag* view) {
  zwork_tag* w = gwork;
  const int verb = w->parsedcmd.cmdcode;
  const float unitscale = doc != nullptr ? doc->unitscale : 1.0f;
  const bool entry = haskey(KEY_PEN) || haskey(KEY_RULE) || haskey(KEY_CLASSES);
  int16_t rule = 0;
  if (haskey(KEY_RULE)) {
    const zkeyslot& k = keyslot(KEY_RULE);
    rule = 2;
    if (k.valuecount > 0) getkeycount(k.firstvalue, &rule);
    if (!msgok()) return;
  }
  initselfilter(doc, 0);
  if (!msgok()) return;
  char name[kStyleNameSize] = {};
  if (verb == VERB_STYLE) {
    if (keyslot(kFreeValuesKey).textcount <= 0) {
      listallstyles(view, unitscale);
      return;
    }
    int16_t length = 0;
    getslotchars(keyslot(kFreeValuesKey).firsttext, name, &length, kStyleNameSize - 1);
    if (!msgok()) return;
    name[length] = '\0';
  } else {
    getkeytext(KEY_STYLE, name, sizeof name);
    if (!msgok()) return;
  }
  if (name[0] == '\0') {
    listallstyles(view, unitscale);
    return;
  }
  zplotstyle* previous = nullptr;
  zplotstyle* style = findstyle(name, &previous);
  bool plotted = false;
  if (style != nullptr) {
    refreshstyle(style);
    plotted = doc != nullptr && doc->displayed != 0 && view != nullptr && view->viewoptions.plotstyle == style;
  }
  if (entry) {
    zentryvalues values;
    readentryvalues(&values);
    if (!msgok()) return;
    if (style == nullptr) {
      newstyle(&style);
      std::snprintf(style->name, sizeof style->name, "%s", name);
      appendentry(style, values);
      zplotstyle** tail = &w->plotstylelist;
      while (*tail != nullptr) tail = &(*tail)->next;
      *tail = style;
    } else if (haskey(KEY_PEN)) {
      appendentry(style, values);
    }
    if (haskey(KEY_RULE)) style->rule = rule;
    return;
  }
  if (style == nullptr) {
    setmsg("UIDSTY");
    return;
  }
  if (verb == VERB_DELETE) {
    deletestyle(style, previous, view, plotted);
  } else if (verb == VERB_LIST) {
    const bool tofile = haskey(KEY_OUTPUT) || haskey(KEY_APPEND);
    if (tofile) openoutputfile();
    if (!msgok()) return;
    liststyle(style, tofile, unitscale);
    if (tofile) closeoutputfile();
  } else if (view != nullptr) {
    std::snprintf(view->stylename, sizeof view->stylename, "%s", style->name);
  }
}

}  // namespace

void stylecmd(zdoc_tag* doc, zview_tag* view) {
  runstyle(doc, view);
  char keep[6];
  std::memcpy(keep, gwork->messagecode, 6);
  idelseldata_impl(&commandfilter);
  std::memcpy(gwork->messagecode, keep, 6);
}
