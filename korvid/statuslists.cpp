// NOW (the state of the command system) and LV (variables and their values)
// on the command console.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/wildcard.h"
#include "core/lang/consoleline.h"
#include "core/lang/keygetters.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/recordcopy.h"
#include "core/lang/evaluate.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/exchange/dxfout.h"
#include "core/exchange/dxfread.h"
#include "core/func/execlevels.h"
#include "core/mfg/toolstages.h"
#include "core/model/doc.h"
#include "korvid/version.h"
#include "plot/epswriter.h"
#include "core/model/filechannels.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/cmdoptions.h"
#include "korvid/context.h"
#include "korvid/handlers.h"
#include "korvid/outdevices.h"
#include "korvid/punchdevice.h"
#include "korvid/startup.h"
#include "korvid/workingpath.h"

namespace {

// A coordinate or angle at or above this limit counts as not set.
constexpr float kNoValue = 1e10f;

// Keeps the first failure of a service that has not been built, so that the
// rest of the listing still comes out.
struct zpendingcode {
  // A blank first character means that no code is kept. The six characters have no terminator.
  char code[6] = {' ', ' ', ' ', ' ', ' ', ' '};
  // Clears the message in any case, but keeps only the first code; later ones are dropped.
  void take() {
    if (code[0] == ' ' && !msgok()) std::memcpy(code, gwork->messagecode, 6);
    clearmsg();
  }
  // A message that is pending by now takes precedence over the kept one.
  void restore() const {
    if (code[0] != ' ' && msgok()) std::memcpy(gwork->messagecode, code, 6);
  }
};

// A driver list: the text up to its last character that is not NUL.
std::string listtext(const char* text, int size) {
  // Only NULs at the end are cut; any between entries stay in the text.
  int end = size;
  while (end > 0 && text[end - 1] == '\0') --end;
  return std::string(text, static_cast<size_t>(end));
}

void versionline() {
  // The number is printed digit by digit: 1234 comes out as 1.23.4.
  const int v = productversion();
  outtext("KORVID Version");
  outnumber(v / 1000, 1, 0);
  outtext(".");
  outnumber((v / 100) % 10, 0, 0);
  outnumber((v / 10) % 10, 0, 0);
  outtext(".");
  outnumber(v % 10, 0, 0);
  zversioninfo info{};
  getversioninfo(&info);
  outtext(" ");
  outtext(info.builddate);
  outtext(" ");
  outline(getversiontext());
}

// Both buffers are zeroed and one byte longer than their list, so listtext() can cut the unused
// end. A failing list is noted in pending and the other one still comes out. The plotter line is
// printed even for an empty list, because the EPS tag is appended to it; an empty punch list
// prints nothing.
void driverlines(zpendingcode* pending) {
  char plot[kDriverListSize + 1];
  std::memset(plot, 0, sizeof plot);
  listplotdrivers(plot);
  if (!msgok()) {
    pending->take();
  } else {
    std::string list = listtext(plot, kDriverListSize);
    epsouttagappend(&list);
    outline(("Plotter driver for   " + list).c_str());
  }
  char punch[kPunchListSize + 1];
  std::memset(punch, 0, sizeof punch);
  listpunchdrivers(punch);
  if (!msgok()) {
    pending->take();
  } else if (punch[0] != '\0') {
    outline(("Punch driver for     " + listtext(punch, kPunchListSize)).c_str());
  }
}

void processline() {
  outtext("Processes available: BRI M MO");
  const int width = gcmdoptions.columns > 0 ? gcmdoptions.columns : 80;
  for (int n = 1;; ++n) {
    char name[10];
    toolcodename(n, name);
    // An asterisk in the first place marks the end of the table.
    if (name[0] == '*') break;
    // A blank and a name take up to 11 columns: at width 80 a line of 69 still has room, one of 70
    // is ended first.
    if (gconsole.length >= width - 10) newline();
    // The name fills its ten bytes with blanks and has no terminator, so its length is found from
    // the end and it goes out by count.
    int length = 10;
    while (length > 0 && name[length - 1] == ' ') --length;
    outtext(" ");
    outbytes(name, length);
  }
  newline();
}

// Needs a document; the view may be null, and the item, position and angle lines are then left
// out.
void positionlines(zdoc_tag* doc, zview_tag* view, zpendingcode* pending) {
  newline();
  char name[kDocFileNameSize + 1];
  if (!getdocfilename(doc, name, sizeof name)) name[0] = '\0';
  outline((std::string("Current workspace is ") + name).c_str());
  outtext("Current section is ");
  printworkingpath();
  // A path that cannot be printed must not stop the lines that follow.
  pending->take();
  newline();
  // A scale of zero or less would spoil the division below, so 1 stands in for it.
  const float scale = doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
  if (view != nullptr && view->curitem != 0) {
    outtext("Current item number is");
    // Item numbers and steps are held in hundredths: 250 prints as 2.50.
    outnumber(view->curitem / 100.0, 1, 2);
    outtext(" increment");
    outnumber(view->itemstep / 100.0, 1, 2);
    newline();
    outtext("Current position");
    // An unset coordinate is passed on undivided. At a scale of 25.4 the limit of 1e10 would
    // shrink to about 3.9e8 and look like an ordinary position.
    for (float c : {view->lastpoint.x, view->lastpoint.y}) outrealorbig(c >= kNoValue ? c : c / scale, scale);
    if (view->lastangle >= kNoValue) {
      outline("  no current angle.");
    } else {
      // Brought into the range above -180 up to 180 degrees: 4.712389 becomes -1.570796 and prints
      // as -90.0.
      double a = view->lastangle;
      while (a > 3.14159265358979) a -= 2 * 3.14159265358979;
      while (a <= -3.14159265358979) a += 2 * 3.14159265358979;
      outtext("  angle");
      outnumber(a / 0.01745329, 1, 1);
      newline();
    }
  }
  outline(doc->displayed != 0 ? "Current plot ?     : yes" : "Current plot ?     : no");
  const zexeclevel& level = gwork->execlevels[gwork->execlevel];
  static const char* const kUser[] = {"keyboard", "cursor", "stylus", "digitiser"};
  // A device outside the table prints no line. For the graphic input below, 0 is left out as well,
  // so "keyboard" does not appear there.
  if (level.inputdevice >= 0 && level.inputdevice <= 3)
    outline((std::string("User input from    : ") + kUser[level.inputdevice]).c_str());
  if (level.pickdevice >= 1 && level.pickdevice <= 3)
    outline((std::string("Graphic input from : ") + kUser[level.pickdevice]).c_str());
}

// ---------------------------------------------------------------- LV

enum : int { kLvLevel = 0, kLvField = 1, kLvWorkspace = 2 };

// State of one LV listing, passed down through the record levels. count decides at the end whether
// the command reports that nothing was found, and the heading flags let each heading appear once,
// before the first match.
struct zlvstate {
  std::string file;
  int count = 0;
  int level = 0;
  bool wsheading = false;
  bool levelheading = false;
  bool fieldheading = false;
  bool listingfile = false;
  // Set by ALL, and for a time by a pattern that reaches into a record; those who change it put
  // the old value back.
  bool all = false;
  // Nesting level used by listvarlist(), 1 at the top; it also picks the part of the pattern to
  // compare.
  int depth = 0;
  float unitscale = 1.0f;
};

// Component d (1-based) of a pattern word's dot-separated parts; empty when
// the word has fewer parts.
std::string component(const std::string& word, int d) {
  size_t start = 0;
  // Steps over d - 1 dots: for "A.B.C" and d = 2 the start moves to 2 and the part is "B"; for d =
  // 4 the dots run out and the result is empty.
  for (int k = 1; k < d; ++k) {
    const size_t dot = word.find('.', start);
    if (dot == std::string::npos) return std::string();
    start = dot + 1;
  }
  const size_t dot = word.find('.', start);
  return word.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
}

int components(const std::string& word) {
  int n = 1;
  for (char c : word) n += c == '.' ? 1 : 0;
  return n;
}

// The name matches a word of the list at this depth; *deeper tells that a
// matching word names members below it.
bool matches(const std::vector<std::string>& words, int depth, const std::string& name, bool* deeper) {
  *deeper = false;
  std::string base = name;
  // Pattern parts come without their dots, so a dot at the end of the name has to go before the
  // comparison.
  if (!base.empty() && base.back() == '.') base.pop_back();
  bool found = false;
  // All words are tried even after a match, since a later one may still set deeper.
  for (const std::string& w : words) {
    const std::string c = component(w, depth);
    // Below a matched record a word that ends there takes every member.
    const bool ok = c.empty() ? depth > 1
                              : wildmatch(base.c_str(), static_cast<int>(base.size()), c.c_str(),
                                          static_cast<int>(c.size()), '=') != 0;
    if (!ok) continue;
    found = true;
    // "R.A" has two parts, so a match of "R" at depth 1 sets deeper, while the match of "A" at
    // depth 2 does not.
    if (components(w) > depth) *deeper = true;
  }
  return found;
}

// The name of a chain entry: chains hold key magnitudes, and only the names
// of the levels' variables begin with "&".
std::string keyname(int32_t key, bool level) {
  char buffer[16];
  int last = 0;
  // The sign handed on selects the kind of name: positive for a level's variable with its "&",
  // negative for the others.
  const int32_t magnitude = key < 0 ? -key : key;
  iunpackvname_impl(level ? magnitude : -magnitude, 1, &last, buffer);
  return std::string(buffer, static_cast<size_t>(last > 0 ? last : 0));
}

// Fills to seven columns so that the equals signs line up; longer names stay whole.
std::string padded(const std::string& name) {
  return name.size() >= 7 ? name : name + std::string(7 - name.size(), ' ');
}

// Called at each match, so a group without matches gets no heading. The level flag is reset by
// listvariables() for every level, the others last for the whole listing.
void heading(int kind, zlvstate* st, const char* levelname) {
  if (kind == kLvWorkspace && !st->wsheading) {
    st->wsheading = true;
    newline();
    if (st->listingfile) outline(("Variables from file " + st->file + ":").c_str());
    else outline("Workspace variables:");
  } else if (kind == kLvField && !st->fieldheading) {
    st->fieldheading = true;
    outline("Field variables:");
  } else if (kind == kLvLevel && !st->levelheading) {
    st->levelheading = true;
    newline();
    if (st->level == 0) outline("Global variables:");
    else outline((std::string("Local variables defined in ") + levelname + ":").c_str());
  }
}

// The value of a variable: a text after textprefix, a real by the unit
// number writer.
void valuetext(zdoc_tag* doc, uint16_t index, int32_t kind, const zlvstate& st, const char* textprefix) {
  // A variable without a slot still gets its line: 0 for a real, an empty text otherwise.
  zvarslot* slot = varslotat(doc, index);
  if (kind == VARKIND_TEXT) {
    // Static, so its content lasts only until the next text value; it is printed by length, not up
    // to a terminator.
    static char text[kVarTextSize + 1];
    int length = 0;
    if (slot != nullptr && slot->text != nullptr) {
      length = copylongtext(slot->text, text, kVarTextSize);
      if (length < 0) length = 0;
    }
    outtext(textprefix);
    outbytes(text, length);
  } else {
    outrealorbig(slot != nullptr ? slot->real : 0.0f, st.unitscale);
  }
  newline();
}

// One variable list: the design's, a level's or a record's members.
void listvarlist(zdoc_tag* doc, const std::vector<std::string>& words, zvarnode* chain, int kind, zlvstate* st,
                 const char* levelname) {
  // Raised here and lowered at the end, so the function must not be left in between. A pending
  // message ends both loops and still reaches the end.
  ++st->depth;
  const bool savedall = st->all;
  for (zvarnode* n = chain; n != nullptr && msgok(); n = n->next) {
    for (int i = 0; i < n->count && msgok(); ++i) {
      const int32_t key = static_cast<int32_t>(n->keys[i]);
      // Only the top names of a level carry the "&"; the members of its records are plain names.
      std::string name = keyname(key, kind == kLvLevel && st->depth == 1);
      if (kind == kLvField) name = "." + name;
      bool deeper = false;
      if (!matches(words, st->depth, name, &deeper)) continue;
      ++st->count;
      if (st->depth == 1) heading(kind, st, levelname);
      outtext(std::string(static_cast<size_t>(2 * (st->depth - 1)), ' ').c_str());
      outtext(padded(name).c_str());
      outtext(" =");
      const int32_t vkind = varnamekind(key);
      if (vkind != VARKIND_RECORD) {
        valuetext(doc, n->slots[i], vkind, *st, " ");
        continue;
      }
      // Without ALL, and with no pattern that goes further down, a record is only named and its
      // members stay closed.
      if (!st->all && !deeper) {
        outline(" Record");
        continue;
      }
      outline(" Record:");
      zvarslot* slot = varslotat(doc, n->slots[i]);
      // Opens the records inside this one too, until the old value returns after the call. With
      // "R.A", R prints as "Record:" and its member A follows, indented by two blanks.
      if (deeper) st->all = true;
      if (slot != nullptr) listvarlist(doc, words, slot->members, kind, st, levelname);
      st->all = savedall;
    }
  }
  --st->depth;
}

// The variables of a design file, records opened at the top and, with ALL,
// below it.
void listfilevars(zdoc_tag* doc, const std::vector<std::string>& words, zvarnode* chain, int depth,
                  zlvstate* st) {
  // Unlike listvarlist() it gets the depth as an argument and indents the top names by two blanks
  // already.
  for (zvarnode* n = chain; n != nullptr && msgok(); n = n->next) {
    for (int i = 0; i < n->count && msgok(); ++i) {
      const int32_t key = static_cast<int32_t>(n->keys[i]);
      const std::string name = keyname(key, false);
      bool deeper = false;
      const bool match = matches(words, depth, name, &deeper);
      const int32_t vkind = varnamekind(key);
      // Below the top a match is printed only while all is set, but it is counted in either case.
      const bool shown = match && (depth == 1 || st->all);
      if (match) {
        ++st->count;
        heading(kLvWorkspace, st, "");
      }
      if (shown) {
        outtext(std::string(static_cast<size_t>(2 * depth), ' ').c_str());
        outtext(padded(name).c_str());
        outtext(" =");
        if (vkind != VARKIND_RECORD) valuetext(doc, n->slots[i], vkind, *st, " ");
        else outline(" Record");
      }
      if (vkind != VARKIND_RECORD || (!match && !st->all)) continue;
      const bool savedall = st->all;
      // A record that does not match turns ALL off for itself. As deeper is false then too, its
      // members are not visited.
      if (!match) st->all = false;
      // Needed for the members to be shown, since the test above prints them only with all set.
      if (deeper) st->all = true;
      zvarslot* slot = varslotat(doc, n->slots[i]);
      if (slot != nullptr && (st->all || deeper)) listfilevars(doc, words, slot->members, depth + 1, st);
      st->all = savedall;
    }
  }
}

// The variables of a variable file (name = value lines).
void listtextvars(zdoc_tag* doc, const std::vector<std::string>& words, zlvstate* st) {
  for (zvarnode* n = doc->varlist; n != nullptr && msgok(); n = n->next) {
    for (int i = 0; i < n->count && msgok(); ++i) {
      const int32_t key = static_cast<int32_t>(n->keys[i]);
      const std::string name = keyname(key, false);
      bool deeper = false;
      // Only the first part of a pattern is compared, and records are not opened here.
      if (!matches(words, 1, name, &deeper)) continue;
      ++st->count;
      heading(kLvWorkspace, st, "");
      outtext(padded(name).c_str());
      outtext(" = ");
      valuetext(doc, n->slots[i], varnamekind(key), *st, "");
    }
  }
}

// Tries the file as a design first. Only the two codes tested below lead on to reading it as a
// variable file; any other failure keeps its message and ends the listing.
void listfile(const std::vector<std::string>& words, zlvstate* st) {
  st->listingfile = true;
  zdoc_tag* design = readwsvarrecords(st->file.c_str());
  if (design != nullptr) {
    listfilevars(design, words, design->varlist, 1, st);
    freedoc(design);
    delete design;
    return;
  }
  if (!msgis("UFANEX") && !msgis("UIFWSP")) return;
  clearmsg();
  bool owned = false;
  // owned tells whether the document was made for this call. If not, it belongs elsewhere and must
  // not be freed here.
  zdoc_tag* vars = filevariablesdoc(st->file.c_str(), false, &owned);
  if (vars == nullptr) return;
  listtextvars(vars, words, st);
  if (owned) {
    freedoc(vars);
    delete vars;
  }
}

// Sorts the patterns by their first character into level, field and workspace words, lists each
// group and reports WIVSEL when nothing matched. From the saving of the number format on, every
// return has to pass through restoreformat(), or the listing's format would stay in force.
void listvariables() {
  zwork_tag* w = gwork;
  zdoc_tag* doc = getcurdoc();
  zlvstate st;
  const bool file = haskey(KEY_FILE);
  st.all = haskey(KEY_ALL);
  st.unitscale = getdocunitscale();
  if (file) {
    char name[260];
    getkeypath(KEY_FILE, name);
    if (!msgok()) return;
    st.file = name;
  }
  // The number format of FORmat holds for this listing only.
  const char metricletter = coresettings->metricformat, inchletter = coresettings->inchformat;
  const int16_t metricdecimals = coresettings->metricdecimals, inchdecimals = coresettings->inchdecimals;
  auto restoreformat = [&]() {
    coresettings->metricformat = metricletter;
    coresettings->inchformat = inchletter;
    coresettings->metricdecimals = metricdecimals;
    coresettings->inchdecimals = inchdecimals;
  };
  if (haskey(KEY_FORMAT)) {
    int32_t code = 0;
    // The scale argument is 1 for a unit scale of exactly 1 and 25.4 for any other.
    getkeynumformat(st.unitscale == 1.0f ? 1.0f : 25.4f, &code);
    if (!msgok()) {
      restoreformat();
      return;
    }
  }
  std::vector<std::string> levelwords, fieldwords, wswords;
  const zkeyslot& k = keyslot(kFreeValuesKey);
  for (int s = 0; s < k.textcount; ++s) {
    int length = 0;
    const char* t = cmdtextslot(k.firsttext + s, &length);
    if (t == nullptr || length <= 0) continue;
    std::string word(t, static_cast<size_t>(length));
    // Only a to z are raised; other characters are compared as typed.
    for (char& c : word)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (word[0] == '&') levelwords.push_back(word);
    else if (word[0] == '.') fieldwords.push_back(word);
    else wswords.push_back(word);
  }
  // Without patterns everything is listed, "=" being the wildcard. The workspace joins in only
  // when one is loaded or a file is named, so a bare LV without a workspace lists the levels and
  // does not fail with UWSCUR.
  if (levelwords.empty() && fieldwords.empty() && wswords.empty()) {
    if ((doc != nullptr && (doc->loaded & 0xff) != 0) || file) wswords.push_back("=");
    if (!file) levelwords.push_back("&=");
  }
  const bool redirect = haskey(KEY_OUTPUT) || haskey(KEY_APPEND);
  bool redirected = false;
  if (redirect) {
    openoutputfile();
    redirected = msgok();
    // The message of the failed opening stays for the user.
    if (!redirected) {
      restoreformat();
      return;
    }
  }
  if (!wswords.empty()) {
    if (file) {
      listfile(wswords, &st);
    } else if (doc == nullptr || (doc->loaded & 0xff) == 0) {
      setmsg("UWSCUR");
    } else {
      listvarlist(doc, wswords, doc->varlist, kLvWorkspace, &st, "");
    }
  }
  if (!file && !levelwords.empty() && msgok()) {
    // Runs from the global level 0 up to the current level, within the size of the level table.
    for (int l = 0; l <= w->execlevel && l < kExecLevels && msgok(); ++l) {
      if (glevels.levels[l].kind >= 4) continue;
      st.level = l;
      // Each level has its own heading, so the flag starts afresh.
      st.levelheading = false;
      listvarlist(doc, levelwords, w->varlevels[l].chain, kLvLevel, &st, w->execlevels[l].filename);
    }
  }
  // No level defines field variables in this system: the field pattern
  // finds nothing.
  if (redirected) {
    char code[6];
    // The listing's own message is set aside so that closing the file starts with a clear one. It
    // is put back only when closing succeeds; otherwise the closing failure is what the user sees.
    std::memcpy(code, w->messagecode, 6);
    clearmsg();
    closeoutputfile();
    if (msgok()) std::memcpy(w->messagecode, code, 6);
  }
  // Comes after the file is closed, so the warning cannot be mistaken for a failure of the listing
  // or the closing.
  if (msgok() && st.count == 0) setmsg("WIVSEL");
  restoreformat();
}

}  // namespace

// The built-in interfaces by their module tags, as the modules give them.
static void interfaceline() {
  char eps[8], epsout[9], dxfout[8];
  zmoduletag dxf;
  epsftag(eps);
  epsouttag(epsout);
  dxfinittag(&dxf);
  dxfouttag(dxfout);
  std::string line = "Interfaces: ";
  line += eps;
  line += "  ";
  line += epsout;
  line += "  ";
  // The tag may fill its field without a terminator, so its length is limited to the field.
  line.append(dxf.id, strnlen(dxf.id, sizeof dxf.id));
  line += "  ";
  line += dxfout;
  outline(line.c_str());
}

// Prints the version, drivers, processes and interfaces in any state. Failures on the way are
// collected in pending and the first is reported last, so one failing part does not cut the rest
// short.
void cmdnow() {
  zpendingcode pending;
  outchar(kConClearAll);
  newline();
  versionline();
  newline();
  driverlines(&pending);
  processline();
  interfaceline();
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  // The view's environment goes before the document's. Without a node in it there is no working
  // section, and the position lines are left out.
  const zenviron* env = view != nullptr ? &view->workenv : doc != nullptr ? &doc->workenv : nullptr;
  if (doc != nullptr && env != nullptr && env->node != nullptr) positionlines(doc, view, &pending);
  ++gconsole.linecounter;
  pending.restore();
}

void cmdlv() { listvariables(); }
