// The text process variables: what "#NAME$" reads of the current document
// and view, the execution levels and the core's records.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/func/execlevels.h"
#include "core/func/numformat.h"
#include "core/func/procvars.h"
#include "core/func/textutil.h"
#include "core/func/valuestack.h"
#include "core/graphics/printitems.h"
#include "core/lang/message.h"
#include "core/lang/msgfile.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/mfg/toolstages.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/searchlist.h"
#include "core/model/sectionpath.h"
#include "core/model/terminal.h"
#include "core/model/varname.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/labeltables.h"
#include "korvid/context.h"
#include "korvid/devicetable.h"
#include "korvid/settings.h"

namespace {

// The text being built; it never grows past the room the text stack has.
struct zbuilder {
  // The text carries no terminator; length is the sole mark of its end, so readers must pass both
  // on, as pvtext does to pushtext.
  char text[kCmdTextStoreSize + 1];
  int length = 0;
  bool overflow = false;

  // A piece goes in whole or not at all. One that does not fit sets overflow, and from then on
  // even shorter pieces are refused, so the text cannot end up with a gap in the middle. A zero or
  // negative count is ignored, which selectiontext relies on when the selection starts past the
  // end of the name.
  void add(const char* t, int n) {
    if (n <= 0 || overflow) return;
    if (length + n > kCmdTextStoreSize) {
      overflow = true;
      return;
    }
    std::memcpy(text + length, t, static_cast<size_t>(n));
    length += n;
  }
  void add(const char* t) { add(t, static_cast<int>(std::strlen(t))); }
  // A label index without a text adds nothing and sets no error.
  void label(int index) {
    const char* t = getguilabel(index);
    if (t != nullptr) add(t);
  }
};

// One static buffer serves all evaluations and is emptied here. The reference holds good until the
// next call, so the text must be pushed before another variable is evaluated.
zbuilder& builder() {
  static zbuilder b;
  b.length = 0;
  b.overflow = false;
  return b;
}

// Only the low byte of the field counts: 0x0100 reads as not loaded, 0x0101 as loaded.
bool loaded(const zdoc_tag* doc) { return doc != nullptr && (doc->loaded & 0xff) != 0; }

// A field up to its last non-blank character.
void appendtrimmed(zbuilder& b, const char* field, int width) {
  // Blanks and zero bytes both count as padding: a field of width 6 holding "AB", two blanks and
  // two zero bytes gives n = 2. An all-blank field gives 0, which add ignores.
  int n = width;
  while (n > 0 && (field[n - 1] == ' ' || field[n - 1] == '\0')) --n;
  b.add(field, n);
}

// A 132-character field up to its last non-blank, commas made blanks.
void appendlist(zbuilder& b, const char* field) {
  // The commas are replaced before trimming, so trailing ones vanish with the padding: "A,B,,"
  // comes out as "A B".
  char copy[kDeviceListSize];
  for (int i = 0; i < kDeviceListSize; ++i) copy[i] = field[i] == ',' ? ' ' : field[i];
  appendtrimmed(b, copy, kDeviceListSize);
}

void onofftext(zbuilder& b, bool on) { b.add(on ? "ON" : "OFF"); }

// The side: the work record's override, else the document's "SIDE".
bool getside(float* value) {
  // Zero means that no override is set, so an override cannot force a side of zero. The document
  // is looked at only in that case.
  if (gwork->expr.sideoverride != 0) {
    *value = gwork->expr.sideoverride;
    return true;
  }
  zdoc_tag* doc = getcurdoc();
  return doc != nullptr && getrealvarbyname(doc, "SIDE", value) != 0;
}

// Works like getside, with its own override and the variable "DSIDE".
bool getdieside(float* value) {
  if (gwork->expr.diesideoverride != 0) {
    *value = gwork->expr.diesideoverride;
    return true;
  }
  zdoc_tag* doc = getcurdoc();
  return doc != nullptr && getrealvarbyname(doc, "DSIDE", value) != 0;
}

// Without a document or the variable the builder stays as it was, so the result is an empty text
// and not an error.
void textvar(zbuilder& b, const char* name) {
  zdoc_tag* doc = getcurdoc();
  char value[kVarTextSize + 1];
  if (doc != nullptr && gettextvarbyname(doc, name, value, kVarTextSize) != 0) b.add(value);
}

// A file name without a design or manufacturing extension.
void withoutdocext(zbuilder& b, const char* name) {
  // The name can be a variable's value and not just a file name, so it is first cut to
  // kDocFileNameSize characters; the stripped copy is given a buffer of the same size.
  char cut[kDocFileNameSize + 1];
  char out[kDocFileNameSize + 1];
  std::snprintf(cut, sizeof cut, "%s", name);
  stripdocext(cut, out);
  b.add(out);
}

// Level 0 does not count as a command file. The range test comes before the table access, and a
// true result also tells the caller that the current level is a usable index for levelname.
bool readingcommandfile() {
  const zwork_tag* w = gwork;
  return w->execlevel > 0 && w->execlevel < kExecLevels && w->execlevels[w->execlevel].filecode != 0;
}

// The level is not checked here; callers must pass one inside the table. The length is bounded by
// the field, as a name may fill it without a terminator.
void levelname(zbuilder& b, int level) {
  const char* name = gwork->execlevels[level].filename;
  b.add(name, static_cast<int>(strnlen(name, sizeof gwork->execlevels[level].filename)));
}

// The file names of the execution levels 1 up to the current one (of kind
// at most 2 only when kindlimit is set), separated by one blank.
void levelnames(zbuilder& b, bool kindlimit) {
  // The flag drops only once a name is written, so a skipped level leaves no stray blank. With
  // kinds 1, 3, 2 on levels 1 to 3 and kindlimit set, the result is the names of levels 1 and 3
  // with one blank between them.
  bool first = true;
  for (int l = 1; l <= gwork->execlevel && l < kExecLevels; ++l) {
    if (kindlimit && glevels.levels[l].kind > 2) continue;
    if (!first) b.add(" ");
    levelname(b, l);
    first = false;
  }
}

// Turns the search list into entries of the form directory, comma, kind letters. Three
// neighbouring elements of directory LIB with kinds 0, 1 and 3 become "LIB,TIL". Only neighbours
// are merged, because the order of the list is kept: the same directory further down gets a second
// entry.
void searchtext(zbuilder& b) {
  bool firstentry = true;
  for (const zsearchentry* e = getsearchlist(); e != nullptr;) {
    char entry[600];
    int n = 0;
    const char* dir = e->path;
    const int dirlen = static_cast<int>(strnlen(dir, sizeof e->path));
    // An element without a path is written as "=", so that the entry still has something before
    // its comma.
    if (dirlen == 0) {
      entry[n++] = '=';
    } else {
      std::memcpy(entry + n, dir, static_cast<size_t>(dirlen));
      n += dirlen;
    }
    entry[n++] = ',';
    // One letter for each consecutive element of the same directory.
    const zsearchentry* f = e;
    // The kind is the index into "TIWL"; a value outside 0 to 3 falls back to "T" so that it
    // cannot read past the letters.
    for (; f != nullptr && std::strncmp(f->path, dir, sizeof f->path) == 0 && n < 590; f = f->next)
      entry[n++] = "TIWL"[f->kind >= 0 && f->kind <= 3 ? f->kind : 0];
    entry[n] = '\0';
    if (!firstentry) b.add(" ");
    // A blank separates entries, so an entry that holds one itself must be quoted to stay in one
    // piece: MY LIB with kind 0 becomes "MY LIB,T" with the quotes.
    const bool quoted = std::memchr(entry, ' ', static_cast<size_t>(n)) != nullptr;
    if (quoted) b.add("\"");
    b.add(entry, n);
    if (quoted) b.add("\"");
    firstentry = false;
    // The inner loop stopped at the first element outside this group, and the next entry starts
    // there.
    e = f;
  }
}

// The selected part of the current menu entry, cut to what the name holds. With a name of 10
// characters, selstart 4 and sellength 20, available is 10 - 3 = 7, so seven characters from the
// fourth on are added.
void selectiontext(zbuilder& b) {
  const zterminal& t = gterminal;
  if (t.selentry < 1 || t.selentry >= kTerminalMenus) return;
  const zmenuentry& m = t.menus[t.selentry];
  // Positions are counted from 1; smaller values are taken as the first character.
  const int start = t.selstart < 1 ? 1 : t.selstart;
  int n = t.sellength;
  // The recorded length may exceed the name field, so the smaller of the two limits the read.
  const int available = (m.length < kTerminalMenuName ? m.length : kTerminalMenuName) - (start - 1);
  if (n > available) n = available;
  b.add(m.name + start - 1, n);
}

void menustext(zbuilder& b) {
  const zterminal& t = gterminal;
  const int d = t.curdisplay;
  // A current display outside 1 to kTerminalDisplays leaves e null. All states then count as 0
  // below, and all menus are listed.
  const zdisplayentry* e = d >= 1 && d <= kTerminalDisplays ? &t.displays[d] : nullptr;
  bool first = true;
  for (int k = 1; k < t.menucount && k < kTerminalMenus; ++k) {
    const uint8_t state = e != nullptr ? e->menustates[k] : 0;
    // State 0 passes for any display; state 1 passes only for a display whose kind is below 1.
    const bool taken = state == 0 || (e != nullptr && e->kind < 1 && state == 1);
    if (!taken) continue;
    if (!first) b.add("  ");
    const zmenuentry& m = t.menus[k];
    b.add(m.name, m.length < kTerminalMenuName ? m.length : kTerminalMenuName);
    first = false;
  }
}

// Chooses the item whose name is wanted. With an estimated document and no cost centre document,
// curquantity is used as it is, even when zero. Otherwise zero falls back to the document's
// current print item, and if that is zero too, the file name without its extension stands in.
void itemnametext(zbuilder& b, zdoc_tag* doc) {
  const zexprstate& x = gwork->expr;
  char name[kVarTextSize + 1];
  int flag = 0;
  // The length goes in as the room in name and is afterwards used as the length of the text; the
  // text is used only when flag came back nonzero.
  int length = kVarTextSize;
  if (x.costcentredoc == nullptr && x.estimateddoc != nullptr) {
    printitemnametext(doc, x.curquantity, &flag, name, &length);
    if (flag != 0) b.add(name, length);
    return;
  }
  const int item = x.curquantity != 0 ? x.curquantity : doc->curprintitem;
  if (item == 0) return withoutdocext(b, doc->docfilename);
  printitemnametext(doc, item, &flag, name, &length);
  if (flag != 0) b.add(name, length);
}

// Evaluates one text process variable into the builder.
void textvalue(int number, zbuilder& b) {
  zdoc_tag* doc = getcurdoc();
  const zview_tag* view = getcurview();
  const zexprstate& x = gwork->expr;
  switch (number) {
    case TPV_SECTION: {
      if (!loaded(doc) || view == nullptr) return setmsg("UWSCUR");
      char path[kRefTextSize];
      getrelativepath(&view->workenv, &doc->workenv, path, sizeof path);
      b.add(":");
      b.add(path);
      return;
    }
    case TPV_ERROR:
    case TPV_MESSAGE: {
      // A blank or zero first character means that no code has been recorded.
      if (x.lastcode[0] == ' ' || x.lastcode[0] == '\0') return setmsg("UIENON");
      // The code is exactly six characters and is added by count, not by terminator.
      if (number == TPV_ERROR) return b.add(x.lastcode, 6);
      char text[kMsgTextSize + 1];
      int16_t length = 0;
      lookupmessage(x.lastcode, text, &length);
      b.add(text, length);
      return;
    }
    case TPV_WORKSPACE: {
      char name[kDocFileNameSize + 1];
      if (getdocfilename(doc, name, sizeof name)) b.add(name);
      return;
    }
    case TPV_DATE:
    case TPV_TIME: {
      const std::time_t now = std::time(nullptr);
      std::tm local{};
      localtime_r(&now, &local);
      char text[16];
      if (number == TPV_DATE)
        datetext(local, text);
      else
        timetext(local, text);
      b.add(text);
      return;
    }
    case TPV_SYSTEM: return b.add("MS");
    case TPV_TERMINAL: return b.add("WindowsNT");
    case TPV_STYLE:
      // The style name is at most 10 characters and may fill them without a terminator.
      if (view != nullptr) b.add(view->stylename, static_cast<int>(strnlen(view->stylename, 10)));
      return;
    case TPV_PLOTTERS:
    case TPV_PUNCH: {
      char field[kDeviceListSize];
      if (number == TPV_PLOTTERS)
        listplotters(field);
      else
        listpunches(field);
      // A failed listing has left a message and its field is not used; pvtext then pushes an empty
      // text.
      if (!msgok()) return;
      appendlist(b, field);
      // The extra name is added even when the list is empty; the blank before it is written only
      // when something precedes it.
      if (number == TPV_PLOTTERS) b.add(b.length > 0 ? " EPSFOUTd" : "EPSFOUTd");
      return;
    }
    case TPV_SEARCH: return searchtext(b);
    case TPV_FORMAT: {
      // A unit scale of exactly 1 selects the metric settings, anything else the inch settings.
      const bool inch = unitscale() != 1.0f;
      const zcoresettings* s = coresettings;
      if (s == nullptr) return;
      char text[32];
      int n = 0;
      fmtcodetext(inch ? s->inchdecimals : s->metricdecimals, inch ? s->inchformat : s->metricformat,
                  text, &n);
      return b.add(text, n);
    }
    case TPV_JUSTIFY:
    case TPV_BFORMAT: {
      if (doc == nullptr) return;
      char text[32];
      int n = 0;
      if (number == TPV_JUSTIFY)
        justifytext(doc->drawdefaults.justification, text, &n);
      else
        fmtcodetext(doc->drawdefaults.numdecimals, doc->drawdefaults.numformat, text, &n);
      return b.add(text, n);
    }
    case TPV_OPTBRIDGE:
      if (doc != nullptr) onofftext(b, doc->bridgeoption != 0);
      return;
    case TPV_OPTFOLLOW:
    case TPV_OPTCP:
    case TPV_OPTORIGIN:
    case TPV_OPTCOMP: {
      // Without a view the text is empty, not "OFF".
      if (view == nullptr) return;
      const uint8_t flag = number == TPV_OPTFOLLOW ? view->followoption
                           : number == TPV_OPTCP   ? view->cpoption
                           : number == TPV_OPTORIGIN ? view->originoption
                                                     : view->compressoption;
      return onofftext(b, flag != 0);
    }
    case TPV_OPTCURSOR: return b.add("ON");
    case TPV_OPTSEED: return onofftext(b, gterminal.seedoption != 0);
    case TPV_OPTBEEP: return onofftext(b, x.beep != 0);
    case TPV_PROCESS:
      b.add("BRI M MO");
      // The loop has no bound of its own: it ends only when toolcodename gives a name starting
      // with '*'. A full builder does not stop it either.
      for (int n = 1;; ++n) {
        char name[10];
        toolcodename(n, name);
        if (name[0] == '*') break;
        b.add(" ");
        appendtrimmed(b, name, 10);
      }
      return;
    case TPV_PATH: return levelnames(b, false);
    case TPV_OPTMPLOT: return onofftext(b, gterminal.multiplot != 0);
    case TPV_EFILE:
      if (readingcommandfile()) levelname(b, gwork->execlevel);
      return;
    case TPV_CONSOLE: return b.add("X");
    case TPV_ELINE:
      if (readingcommandfile()) b.add(gwork->cmdtext, gwork->cmdtextlen);
      return;
    case TPV_EVAR:
      if (readingcommandfile() && x.packedvarname != 0) {
        char name[16];
        int end = 0;
        // Unpacking starts at position 1, so the end position that comes back serves as the
        // length.
        iunpackvname_impl(x.packedvarname, 1, &end, name);
        b.add(name, end);
      }
      return;
    case TPV_DIRECTORY: {
      char dir[4096];
      // A directory path too long for the buffer makes getcwd return null, and the text stays
      // empty.
      if (getcwd(dir, sizeof dir) != nullptr) b.add(dir);
      return;
    }
    case TPV_SELECTION: return selectiontext(b);
    case TPV_INCLUDES: {
      if (!loaded(doc)) return setmsg("UWSCUR");
      bool first = true;
      // The walk starts at the successor, so the current document is not in the list itself.
      for (const zdoc_tag* e = doc->docchainnext; e != nullptr; e = e->docchainnext) {
        if (!first) b.add(" ");
        b.add(e->docfilename, static_cast<int>(strnlen(e->docfilename, kDocFileNameSize)));
        first = false;
      }
      return;
    }
    case TPV_PULLDOWN: return menustext(b);
    case TPV_DIGITISER: return;
    case TPV_EXECUTE:
      // Searches from the innermost level outwards for a kind of at most 2: with kinds 1, 2, 3 on
      // levels 1 to 3, level 2 is named.
      for (int l = gwork->execlevel; l >= 1 && l < kExecLevels; --l) {
        if (glevels.levels[l].kind <= 2) return levelname(b, l);
      }
      return;
    case TPV_EXEPATH: return levelnames(b, true);
    case TPV_ITEM:
      // The item text of emulation mode 2 is not kept by this command layer.
      if (doc != nullptr && gterminal.emulation != 2) itemnametext(b, doc);
      return;
    case TPV_ITEMOV: return;
    case TPV_ONEUP:
      if (!loaded(doc)) return;
      if (doc->oneupswitch != 0 && doc->oneupdoc != nullptr)
        b.add(doc->oneupdoc->docfilename);
      else
        b.add(doc->docfilename);
      return;
    case TPV_ANOMSEL: return;
    case TPV_ARGFNM: return b.add(x.argfilename);
    case TPV_NAMENOEXT: {
      if (doc == nullptr) return setmsg("UWSCUR");
      char out[kDocFileNameSize + 1];
      stripknowndocext(doc->docfilename, out);
      b.add(out);
      return;
    }
    case TPV_GRAIN: {
      float grain = 0;
      // A missing "GRAIN" gives an empty text; when it is there, 2 is horizontal and all other
      // values are vertical.
      if (doc == nullptr || getrealvarbyname(doc, "GRAIN", &grain) == 0) return;
      return b.label(grain == 2.0f ? kLabelHorizontal : kLabelVertical);
    }
    case TPV_SIDE: {
      float side = 0;
      // A missing side and a side of zero both read as outside. The value is compared only after
      // getside has succeeded.
      return b.label(getside(&side) && side > 0.0f ? kLabelInside : kLabelOutside);
    }
    case TPV_SIDEP: {
      float side = 0;
      // Here only a negative side gives the printed label; zero, positive and missing all give the
      // unprinted one.
      return b.label(getside(&side) && side < 0.0f ? kLabelPrinted : kLabelUnprinted);
    }
    case TPV_UNIT:
      // Without a document the unit reads as inches.
      return b.label(doc != nullptr && doc->unitscale == 1.0f ? kLabelMillimeters : kLabelInches);
    case TPV_UNITAB: return b.label(doc != nullptr && doc->unitscale == 1.0f ? kLabelMm : kLabelIn);
    case TPV_PPRSNAME: return textvar(b, "PPRS.NAME2$");
    case TPV_DPRSNAME: return textvar(b, "DPRS.NAME2$");
    case TPV_CFN: {
      char value[kVarTextSize + 1];
      if (doc == nullptr) return;
      // "CFN.STD.CFN$" takes precedence; "CFN$" is read only when the first is missing, and with
      // neither the text is empty.
      if (gettextvarbyname(doc, "CFN.STD.CFN$", value, kVarTextSize) == 0 &&
          gettextvarbyname(doc, "CFN$", value, kVarTextSize) == 0)
        return;
      return withoutdocext(b, value);
    }
    case TPV_PROJECTS: return;
    case TPV_PATHNAME:
      if (doc == nullptr) return setmsg("UWSCUR");
      return b.add(doc->docfilename);
    case TPV_PATHNOEXT:
      if (doc == nullptr) return setmsg("UWSCUR");
      return withoutdocext(b, doc->docfilename);
    case TPV_VERLS: {
      if (doc == nullptr) return setmsg("UWSCUR");
      char text[32];
      creatingversiontext(doc, text);
      return b.add(text);
    }
    case TPV_DSIDE: {
      float side = 0;
      // A missing "DSIDE" gives an empty text, unlike the side above, while zero counts as the
      // knife side.
      if (!getdieside(&side)) return;
      return b.label(side > 0.0f ? kLabelDieBackSide : kLabelDieKnifeSide);
    }
    default:
      // The compiler makes no other number: the compiled code is damaged.
      return setmsg("AICODE");
  }
}

}  // namespace

// The caller must supply 16 characters. tm_mon counts from 0 and tm_year from 1900: month 0, day 5
// and year 124 give "01/05/2024", year 99 gives 1999. The remainders keep each field at its width.
void datetext(const std::tm& t, char* out) {
  std::snprintf(out, 16, "%02d/%02d/%04d", (t.tm_mon + 1) % 100, t.tm_mday % 100,
                (t.tm_year < 100 ? 1900 : 2000) + t.tm_year % 100);
}

void timetext(const std::tm& t, char* out) {
  std::snprintf(out, 16, "%02d:%02d:%02d", t.tm_hour % 100, t.tm_min % 100, t.tm_sec % 100);
}

// Appends at *length and writes no terminator. Count 2 gives "2." for '.', "2/" for 'F' and "2//"
// for 'Q'. With these letters a count of 3 is left out, so only the mark remains; with other
// letters the plain number is written, and 99 stands for none.
void fmtcodetext(int count, char letter, char* text, int* length) {
  int n = *length;
  if (letter == '.' || letter == 'F' || letter == 'Q' || letter == '`') {
    // The double remainder keeps the result a single digit even for a negative count: 12 gives 2
    // and -1 gives 9.
    if (count != 3) text[n++] = static_cast<char>('0' + (count % 10 + 10) % 10);
    if (letter == '.') text[n++] = '.';
    if (letter == '`') text[n++] = '`';
    if (letter == 'F') text[n++] = '/';
    if (letter == 'Q') {
      text[n++] = '/';
      text[n++] = '/';
    }
  } else if (count != 99) {
    int pos = n;
    static char digits[kNumTextSize];
    formatreal('D', 0, 0, digits, 0, &pos, static_cast<double>(count));
    // A count that cannot be formatted is dropped quietly. If the message stayed set, pvtext would
    // throw away the whole text.
    if (!msgok()) {
      clearmsg();
      pos = 0;
    }
    std::memcpy(text + n, digits, static_cast<size_t>(pos));
    n += pos;
  }
  *length = n;
}

// The code is row times 3 plus column. Code 5 is row 1, column 2 and gives "Right"; code 4 gives
// "Center"; code 7 gives "Bottom " with its blank, as the middle column adds no word there. A code
// outside 0 to 8 adds nothing.
void justifytext(int code, char* text, int* length) {
  if (code < 0 || code > 8) return;
  const int row = code / 3;
  const int column = code % 3;
  auto add = [&](const char* word) {
    const int n = static_cast<int>(std::strlen(word));
    std::memcpy(text + *length, word, static_cast<size_t>(n));
    *length += n;
  };
  if (row == 0) add("Top ");
  if (row == 2) add("Bottom ");
  if (column == 0) add("Left");
  if (column == 2) add("Right");
  if (column == 1 && row == 1) add("Center");
}

// The caller must supply 32 characters. A null document or a version of zero or less gives an
// empty text.
void creatingversiontext(const zdoc_tag* doc, char* out) {
  out[0] = '\0';
  if (doc == nullptr || doc->creatingversion <= 0) return;
  const int code = getcreatingversion(doc);
  char version[16];
  // Four codes stand for a range of versions; others are split into hundreds and remainder, so 705
  // becomes "7.05".
  switch (code) {
    case 300: std::snprintf(version, sizeof version, "1.x-3.1x"); break;
    case 325: std::snprintf(version, sizeof version, "3.25-4.2x"); break;
    case 441: std::snprintf(version, sizeof version, "4.41-5.2x"); break;
    case 600: std::snprintf(version, sizeof version, "6.0-6.33"); break;
    default: std::snprintf(version, sizeof version, "%d.%02d", code / 100, code % 100); break;
  }
  std::snprintf(out, 32, "PlenorCAD %s", version);
}

// Evaluates one variable and pushes exactly one text, whatever went wrong, so that the expression
// finds the entry it expects on the stack.
void pvtext(int number) {
  zbuilder& b = builder();
  textvalue(number, b);
  zparsedcmd& p = gwork->parsedcmd;
  // The builder can hold a full store, but earlier texts of the same command already use part of
  // it, so the remaining room is checked separately.
  const int room = kCmdTextStoreSize - p.textlen;
  if (b.overflow || b.length > room) {
    // The value does not fit the text stack: an empty text all the same.
    if (msgok()) setmsg("UITBUF");
    b.length = 0;
  }
  if (!msgok()) b.length = 0;
  // The new text is pushed also when a code is set, so the stack grows by
  // one entry per variable.
  char saved[6];
  // The code is six characters without a terminator. It is set aside while pushtext runs and then
  // put back over anything pushtext reported; if it was blank, a message from pushtext stays.
  std::memcpy(saved, gwork->messagecode, 6);
  clearmsg();
  pushtext(b.text, b.length);
  if (saved[0] != ' ') std::memcpy(gwork->messagecode, saved, 6);
}
