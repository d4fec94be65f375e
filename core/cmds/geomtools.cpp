// GEOMtool, IGEOMtool, the command-line runner, side designs and the
// targets of tool layers.
#include "core/cmds/geomtools.h"
#include "core/cmds/pastedesign.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/cmds/edithelpers.h"
#include "core/cmds/handlers.h"
#include "core/func/stddefaults.h"
#include "core/geom/transform.h"
#include "core/mfg/componentrepeat.h"
#include "core/mfg/mfglayers.h"
#include "core/mfg/mfgoutput.h"
#include "core/mfg/overlaps.h"
#include "core/mfg/stripcomponents.h"
#include "core/style/typetables.h"
#include "core/cmds/layerqueries.h"
#include "core/graphics/pulldown.h"
#include "core/lang/cmdrefs.h"
#include "core/mfg/includeddocs.h"
#include "core/model/selitems.h"
#include "core/mfg/treemoves.h"
#include "core/cmds/layers.h"
#include "core/func/stdmenus.h"
#include "core/func/unitconvert.h"
#include "core/lang/cmdtransform.h"
#include "core/lang/evaluate.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/sectioncopy.h"
#include "core/model/itemtrees.h"
#include "core/model/extent.h"
#include "core/model/itemlist.h"
#include "core/model/itemrefs.h"
#include "core/model/itemnumbers.h"
#include "core/model/plothints.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/undo.h"
#include "core/model/undorecords.h"
#include "core/model/varname.h"
#include "core/lang/longstr.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/cmdlog.h"
#include "core/ws/cmdlogclean.h"
#include "core/ws/cmdlogresize.h"
#include "core/ws/wsrestore.h"
#include "korvid/context.h"
#include "korvid/runcommand.h"

namespace {

// Compared with "greater than" in currentplace: a working section at level 49 still takes a tool,
// and one at level 50 is refused with UWSLEV.
constexpr int kMaxToolDepth = 49;
// A bound on variable names without the closing zero. buildtoolparams passes over longer names, so
// their values never reach the tool, and dropunshownvalues passes over them as well.
constexpr int kToolNameChars = 19;
// The closing zero is not counted, which is why buffers of this capacity are made one character
// larger. loggedline uses the same number as the longest quoted command it hands on.
constexpr int kToolTextChars = 4095;
// Millimetres in an inch. It doubles as the unitscale of an inch document, where unitscale is the
// millimetres in one drawing unit, and as the fallback where a document gives no scale.
constexpr float kInch = 25.4f;

// A metric document has scale 1.0 and an inch one 25.4. The small margin above 1 absorbs float
// rounding, so two scales are compared by this answer and not by equality.
bool metric(float unitscale) { return unitscale <= 1.005f; }

// Variables are looked up through the current document: the one a routine
// works on is made current for the while.
class zdocscope {
 public:
  // The initialiser saves the earlier document before the body replaces it, so scopes nest and
  // unwind in reverse order. The current view is left alone: code that needs a matching pair sets
  // both itself.
  explicit zdocscope(zdoc_tag* doc) : saved_(getcurdoc()) { setcurdoc(doc); }
  ~zdocscope() { setcurdoc(saved_); }
  zdocscope(const zdocscope&) = delete;
  zdocscope& operator=(const zdocscope&) = delete;

 private:
  zdoc_tag* saved_;
};

// The command text buffer put back when the command ends, the command's
// own message code kept.
class zkeeptext {
 public:
  zkeeptext() : keep_(std::make_unique<zcmdbufkeep>()) {}
  // The six characters are copied out before keep_ is released and written back afterwards, so
  // whatever the release does to messagecode, the caller still sees how the command itself ended.
  ~zkeeptext() {
    char code[6];
    std::memcpy(code, gwork->messagecode, 6);
    keep_.reset();
    std::memcpy(gwork->messagecode, code, 6);
  }
  zkeeptext(const zkeeptext&) = delete;
  zkeeptext& operator=(const zkeeptext&) = delete;

 private:
  std::unique_ptr<zcmdbufkeep> keep_;
};

// The design counts as being rebuilt while a tool's commands are replayed
// for it: its dimensions fall back instead of failing, as in a rebuild.
// With a reference the view counts as having a current position while the
// command runs: the commands a tool replays in it place their items.
class zpositionmark {
 public:
  // The old flag is saved whether or not it gets changed, so the destructor can write it back
  // without asking again for the keyword, which other parsing may have replaced by then.
  explicit zpositionmark(zview_tag* view) : view_(view), saved_(view->numberingon) {
    if (haskey(KEY_ITEMREF)) view->numberingon = 1;
  }
  ~zpositionmark() { view_->numberingon = saved_; }
  zpositionmark(const zpositionmark&) = delete;
  zpositionmark& operator=(const zpositionmark&) = delete;

 private:
  zview_tag* view_;
  uint8_t saved_;
};

// Raises the resizing flag for as long as the object lives. The destructor puts back the earlier
// value instead of zero, so a mark set inside a rebuild already under way does not end that
// rebuild's flag early.
class zrebuildmark {
 public:
  explicit zrebuildmark(zdoc_tag* doc) : doc_(doc), saved_(doc->resizing) { doc->resizing = 1; }
  ~zrebuildmark() { doc_->resizing = saved_; }
  zrebuildmark(const zrebuildmark&) = delete;
  zrebuildmark& operator=(const zrebuildmark&) = delete;

 private:
  zdoc_tag* doc_;
  uint8_t saved_;
};

// One variable handed from the design to a tool. length says that the value is a measure in
// drawing units and must be scaled when the two documents differ in units; without it the number
// is copied as it stands.
struct zcarried {
  const char* name;
  bool length;
};
constexpr zcarried kCarried[] = {{"CAL", true},   {"IL", true},    {"OG", true},    {"CRRV", true},
                                 {"HRRV", true},  {"SRRV", true},  {"ASIZE", true}, {"DSIZE", true},
                                 {"TSIZE", true}, {"GRAIN", false}};

// Menus and variables count from 1: menuvar(2, 3, "VAR$") gives "STDV.M2.V3.VAR$", the variable
// that holds the name of the third variable on the second menu.
std::string menuvar(int m, int j, const char* field) {
  char name[64];
  std::snprintf(name, sizeof name, "STDV.M%d.V%d.%s", m, j, field);
  return name;
}

// A variable that cannot be read and one that is empty both come back as an empty string, and the
// failed lookup's message is cleared. Callers that must tell the two apart ask varexists first, as
// copyvqvars does.
std::string textvar(zdoc_tag* doc, const std::string& name, int capacity = kToolTextChars) {
  std::string buf(static_cast<size_t>(capacity) + 1, '\0');
  if (gettextvarbyname(doc, name.c_str(), buf.data(), capacity) == 0) {
    clearmsg();
    return "";
  }
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

// The message is cleared whether the lookup worked or not, so a code that has to outlive this call
// must be saved before it.
int roundvar(zdoc_tag* doc, const char* name) {
  const int v = getroundvarbyname(doc, name, 0);
  clearmsg();
  return v;
}

// A document of its own with a view bound to it.
struct ztooldoc {
  zdoc_tag* doc = nullptr;
  zview_tag view{};
  // The memory is zeroed before initdoc sees it, and running out of memory ends the program, so a
  // constructed object always has a document. The view is not yet tied to it: readtool binds the
  // two after a successful read.
  ztooldoc() {
    doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    if (doc == nullptr) std::abort();
    initdoc(doc);
    iinitview_impl(&view);
  }
  // The view goes first because it may be bound to the document freed after it. The message keeper
  // spans these calls, so leaving a command through an error return does not lose its code here.
  ~ztooldoc() {
    zkeepmsg keep;
    freeview(&view);
    freedoc(doc);
    std::free(doc);
  }
  ztooldoc(const ztooldoc&) = delete;
  ztooldoc& operator=(const ztooldoc&) = delete;
};

// Reads a design file with its log; the current pair is kept. The tool is
// read in the current design's units and then works in its own ("UNI$"),
// as its commands were written in them.
bool readtool(const char* file, ztooldoc* tool) {
  // Reading and binding may change the current document and view. Both are saved here and put back
  // on success and failure alike, so the caller's pair survives the read.
  zdoc_tag* keepdoc = getcurdoc();
  zview_tag* keepview = getcurview();
  // Without a current document the read runs in inches, with a tolerance of 0.005 / 25.4, about
  // 0.0002 units.
  tool->doc->unitscale = keepdoc != nullptr ? keepdoc->unitscale : kInch;
  tool->doc->pointtol = keepdoc != nullptr ? keepdoc->pointtol : 0.005f / kInch;
  const int ok = restoredesignfile(tool->doc, file, 1);
  if (gwork->messagecode[0] == 'W') clearmsg();
  // Three things must hold: the restore reports 1, no error code stands after warnings were
  // dropped, and there is a root section. Later code uses the tool's root without testing it
  // again.
  const bool read = ok == 1 && msgok() && tool->doc->rootsection != nullptr;
  if (read) {
    bindviewtodoc(tool->doc, &tool->view);
    // The tool's own scale applies from here on, and the tolerance follows it so that it stays
    // 0.005 mm: 0.005 units in a metric tool, about 0.0002 in an inch tool.
    tool->doc->unitscale = toolunitscale(tool->doc);
    tool->doc->pointtol = 0.005f / tool->doc->unitscale;
  }
  setcurdoc(keepdoc);
  setcurview(keepview);
  // A tool that cannot be read is an error of the command, not a warning.
  if (!read && (msgok() || gwork->messagecode[0] == 'W')) {
    // This is reached when the read failed without an error code of its own. A real error left by
    // the restore is more exact and is kept.
    clearmsg();
    setmsg("UFANEX");
  }
  return read;
}

// The command as the front end runs a typed line it logs: "LOGGEOM" with
// the text quoted; the text itself when the quoted form would not fit.
std::string loggedline(const std::string& line) {
  std::string out = "LOGGEOM '";
  for (char c : line) {
    out += c;
    // A quote inside the text is doubled so that it does not end the quoted argument: TEXT 'A'
    // becomes LOGGEOM 'TEXT ''A'''.
    if (c == '\'') out += '\'';
  }
  out += '\'';
  // The wrapper adds 10 characters and each inner quote one more, so a line without quotes fits up
  // to 4085 characters. A longer result is dropped and the plain line returned.
  return out.size() <= static_cast<size_t>(kToolTextChars) ? out : line;
}

// Replays the scan's commands with runcmdline in the given pair; the code
// of the first failing command stays. With logged the document logs the
// replayed commands anew, as a rebuild of a design of its own must for the
// next rebuild to find them.
bool replayscan(zlogscan* scan, zdoc_tag* doc, zview_tag* view, bool logged = false) {
  // All texts are drawn from the scan before the first one runs, so the walk through the log is
  // over when the replayed commands, which may log again, begin. Empty texts are left out.
  std::vector<std::string> lines;
  char text[kLogTextSize];
  for (int c = igetnextresizecmd_impl(scan, text); c != kLogEnd; c = igetnextresizecmd_impl(scan, text))
    if (text[0] != '\0') lines.emplace_back(text);
  clearmsg();
  beginreplay();
  bool ok = true;
  for (const std::string& line : lines) {
    // The pair is set anew for each line, so a command that left another document current cannot
    // send the next one to the wrong place.
    setcurdoc(doc);
    setcurview(view);
    char code[7] = "      ";
    // Logged, each command is one undo step, as the front end runs it.
    if (logged) runcmdline("BEGINUNDO", nullptr);
    const bool ran = runcmdline(logged ? loggedline(line).c_str() : line.c_str(), code);
    if (logged) {
      // ENDUNDO runs even after a failed command, so the step opened above is closed. The keeper
      // holds the failed command's code across it, which is the code the caller reports.
      zkeepmsg keep;
      runcmdline("ENDUNDO", nullptr);
    }
    if (!ran) {
      ok = false;
      // The loop is left by break and not by return, because endreplay below must match
      // beginreplay. Later commands may build on the failed one, so none of them is run.
      break;
    }
  }
  // runcmdline leaves an error in gwork->messagecode, and callers copy it from there after a false
  // result, before they clear messages or close the rebuild.
  endreplay();
  return ok;
}

// Hands back the current pair after checking that a command may place geometry there. On false a
// message code is set and the caller just returns; the out parameters are filled even then and may
// be null.
bool currentplace(zdoc_tag** doc, zview_tag** view) {
  *doc = getcurdoc();
  *view = getcurview();
  if (*doc == nullptr || *view == nullptr) {
    setmsg("UWSCUR");
    return false;
  }
  // Without a reference the new geometry goes to the view's current
  // position, which must exist.
  if (!haskey(KEY_ITEMREF)) {
    // checkcuritem can set a code of its own, and that one wins. UILCUR is set when the check
    // passes but the view still has no working node.
    checkcuritem();
    if (msgok() && (*view)->workenv.node == nullptr) setmsg("UILCUR");
    if (!msgok()) return false;
  }
  if (worksectionlevel(*view) > kMaxToolDepth) {
    setmsg("UWSLEV");
    return false;
  }
  return true;
}

// Takes the file name from the command's value without a keyword. The caller's buffer must hold
// 260 characters: up to 259 are read and the zero is added here. An absent or empty name gives
// UIFMIS.
bool toolfilename(char* file) {
  file[0] = '\0';
  const zkeyslot& bare = keyslot(kFreeValuesKey);
  if (bare.textcount > 0) {
    const int n = getslottext(bare.firsttext, file, 259);
    if (!msgok()) return false;
    file[n] = '\0';
  }
  if (file[0] == '\0') {
    setmsg("UIFMIS");
    return false;
  }
  return true;
}

void deletevar(zdoc_tag* doc, const char* name) {
  deletevarbyname(doc, name);
  clearmsg();
}

}  // namespace

// Runs one command line in the current document and view, and returns true unless it ended in an
// error. A warning counts as success and reads as six blanks. message, when given, receives
// exactly six characters without a closing zero, so a caller that wants a string must supply the
// zero, as replayscan does with its seven-character array.
bool runcmdline(const char* text, char* message) {
  if (message != nullptr) std::memcpy(message, "      ", 6);
  if (text == nullptr) return true;
  zdoc_tag* doc = getcurdoc();
  zview_tag* view = getcurview();
  // The length is tested before the parser or the runner sees the text. This refusal leaves UITBUF
  // in messagecode as well as in message, like an error of the command itself.
  if (std::strlen(text) > static_cast<size_t>(kPendingTextSize)) {
    setmsg("UITBUF");
    if (message != nullptr) std::memcpy(message, gwork->messagecode, 6);
    return false;
  }
  // A DSET line is parsed, never run.
  clearmsg();
  // A trial parse whose only use is to recognise the DSET verb. Its state is cleared on both
  // paths, so the real run below starts from an empty one. DSET reports success with blanks.
  const int parsed = analysecmdrefs(text);
  if (parsed >= 0 && gwork->parsedcmd.cmdcode == VERB_DSET) {
    clearcmdstate();
    clearmsg();
    return true;
  }
  clearcmdstate();
  clearmsg();
  // The level is set to 0 for the run, so the line executes as one given at the top even when a
  // tool command is itself running. It must be put back for that outer command.
  const int16_t level = gwork->execlevel;
  gwork->execlevel = 0;
  char code[7] = "      ";
  iruncommand_impl(doc, view, nullptr, text, code);
  gwork->execlevel = level;
  // A command may switch documents or views. The caller's pair comes back whatever the command
  // did.
  setcurdoc(doc);
  setcurview(view);
  // The global code is emptied first and then set for errors alone, so neither a warning nor a
  // leftover of the run can make a later msgok() fail.
  clearmsg();
  if (code[0] == 'W') std::memcpy(code, "      ", 6);
  if (code[0] != ' ') std::memcpy(gwork->messagecode, code, 6);
  if (message != nullptr) std::memcpy(message, code, 6);
  return code[0] == ' ';
}

namespace {
// The process's private folder for temporary tool files, removed with what
// is left in it when the program ends (only while it is still ours).
struct ztempfolder {
  std::string path;
  // Runs when the program's static objects are destroyed. lstat looks at the path itself and not
  // at what a link points to, so the tree is removed if the path is a real folder owned by this
  // user.
  ~ztempfolder() {
    struct stat st {};
    if (path.empty() || lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return;
    std::error_code ec;
    // The overload with an error code reports a failed removal through ec instead of throwing. A
    // destructor must not throw, and the result is ignored.
    std::filesystem::remove_all(path, ec);
  }
};
}  // namespace

// Writes the temporary design's path into buffer, which must hold 260 characters, and returns 1;
// on failure it returns 0. The name depends on the folder and the process number alone, so
// repeated calls give the same path while the folder stays valid. The file itself is not created.
// That is how takefiletree finds a design stored earlier under this name.
int igettempname_impl(char* buffer) {
  // One holder per process, built at the first call that reaches it. Its destructor removes the
  // folder at exit.
  static ztempfolder holder;
  std::string& folder = holder.path;
  if (buffer == nullptr) return 0;
  buffer[0] = '\0';
  struct stat st {};
  // The folder is ours alone: made with mode 0700, and taken again only
  // while it is still a real folder of this user that no one else may enter.
  if (!folder.empty() && (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
                          (st.st_mode & 077) != 0))
    folder.clear();
  if (folder.empty()) {
    // TMPDIR counts when it is an absolute path; a relative one would change meaning with the
    // working directory. Otherwise /tmp is the base.
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/quorbyx-geom-XXXXXX";
    // mkdtemp replaces the trailing X characters in place, so it needs a writable copy with a
    // closing zero. The folder name is then read back from that copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) return 0;
    folder = name.data();
  }
  // At most five digits of the process number are used: process 1234567 gives the ending 34567.
  const std::string path = folder + "/~DGEOM" + std::to_string(static_cast<int>(getpid() % 100000));
  // The closing zero needs room too, so the longest path accepted has 259 characters.
  if (path.size() >= 260) return 0;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return 1;
}

float toolunitscale(zdoc_tag* tool) {
  const zdocscope scope(tool);
  const std::string u = textvar(tool, "UNI$");
  return u.empty() || u[0] == 'I' || u[0] == 'i' ? kInch : 1.0f;
}

// Collects the present values of the variables that a document's standard menus name. Type 4
// entries go to texts, the others and radio choices to reals. Both lists are emptied first. A name
// on two menus is listed twice, and the lookups in applytoolparams take the first.
void buildtoolparams(zdoc_tag* doc, ztoolparams* out) {
  const zdocscope scope(doc);
  out->reals.clear();
  out->texts.clear();
  const int menus = getstdmenucount(doc);
  // The bound of 1000 also ends the loops in this file when a damaged menu count would make them
  // run on.
  for (int m = 1; m <= menus && m <= 1000; ++m) {
    const int kind = getvqmenukind(doc, m);
    clearmsg();
    std::vector<std::pair<std::string, bool>> names;  // name, text
    if (kind == kStdMenuPlain || kind == kStdMenuPrompted) {
      const int n = getstdvarcount(doc, 0, m);
      for (int j = 1; j <= n && j <= 1000; ++j) {
        const std::string name = textvar(doc, menuvar(m, j, "VAR$"));
        const int type = roundvar(doc, menuvar(m, j, "TYPE").c_str());
        if (!name.empty()) names.emplace_back(name, type == 4);
      }
    } else if (kind == kStdMenuRadio) {
      const int n = getstdradiocount(doc, 0, m);
      for (int j = 1; j <= n && j <= 1000; ++j) {
        char cur[64];
        std::snprintf(cur, sizeof cur, "STDV.M%d.RAD%d.CURR$", m, j);
        const std::string name = textvar(doc, cur);
        if (!name.empty()) names.emplace_back(name, false);
      }
    }
    for (const auto& [name, text] : names) {
      // A menu may name a variable that was never defined. It is left out altogether, so the tool
      // falls back to its own default instead of receiving a zero.
      if (name.size() > static_cast<size_t>(kToolNameChars) || !varexists(doc, name.c_str())) {
        clearmsg();
        continue;
      }
      if (text) {
        out->texts.push_back({name, textvar(doc, name)});
      } else {
        float v = 0.0f;
        if (getrealvarbyname(doc, name.c_str(), &v) != 0) out->reals.push_back({name, v});
      }
      clearmsg();
    }
  }
}

// Hands the design's settings block and the variables of kCarried to the tool. A variable the
// design lacks leaves the tool's own value in place. cmdgeomtool calls this before
// applytoolparams, so a menu of the tool that names the same variable has the last word.
void carrytoolvars(zdoc_tag* cur, zdoc_tag* tool) {
  std::memcpy(tool->settings, cur->settings, sizeof tool->settings);
  const bool curmetric = metric(cur->unitscale);
  const bool toolmetric = metric(toolunitscale(tool));
  for (const zcarried& c : kCarried) {
    float v = 0.0f;
    {
      const zdocscope scope(cur);
      if (getrealvarbyname(cur, c.name, &v) == 0) {
        clearmsg();
        continue;
      }
    }
    // An inch design's CAL of 0.5 becomes 12.7 in a metric tool, and 12.7 from a metric design
    // becomes 0.5 in an inch tool. GRAIN is not a length and passes unchanged.
    if (c.length && curmetric != toolmetric) v = toolmetric ? v * kInch : v / kInch;
    // The design's scope ended with the inner block, so this one saves and later restores the
    // caller's document, not the design.
    const zdocscope scope(tool);
    setrealvarbyname(tool, c.name, v);
    clearmsg();
  }
}

// Sets the tool's menu variables in menu order. A value of the same name in params wins; without
// one the menu default is set, and on a prompted menu the variable's formula then replaces it. The
// formula is evaluated in context, so it can refer to the design's variables. With convert false,
// numbers are taken as they stand, which suits a caller that has already brought the defaults to
// the design's units.
void applytoolparams(zdoc_tag* tool, const ztoolparams& params, bool convert, zdoc_tag* context) {
  const bool toolmetric = metric(toolunitscale(tool));
  const bool differ = toolmetric != metric(context != nullptr ? context->unitscale : kInch);
  auto findreal = [&](const std::string& n) -> const ztoolreal* {
    for (const ztoolreal& r : params.reals)
      if (r.name == n) return &r;
    return nullptr;
  };
  auto findtext = [&](const std::string& n) -> const ztooltext* {
    for (const ztooltext& t : params.texts)
      if (t.name == n) return &t;
    return nullptr;
  };
  const zdocscope scope(tool);
  const int menus = getstdmenucount(tool);
  for (int m = 1; m <= menus && m <= 1000; ++m) {
    const int kind = getvqmenukind(tool, m);
    clearmsg();
    if (kind == kStdMenuPlain || kind == kStdMenuPrompted) {
      const int n = getstdvarcount(tool, 0, m);
      for (int j = 1; j <= n && j <= 1000; ++j) {
        const std::string name = textvar(tool, menuvar(m, j, "VAR$"));
        if (name.empty()) continue;
        const int type = roundvar(tool, menuvar(m, j, "TYPE").c_str());
        // Evaluates FORM$ with the context document current and stores the result with the tool
        // current again. The text of the formula has to be read before the switch, since it
        // belongs to the tool. A text formula that fails gives an empty text.
        auto prompted = [&]() {
          const std::string form = textvar(tool, menuvar(m, j, "FORM$"), kStdLongText);
          zdoc_tag* keep = getcurdoc();
          setcurdoc(context);
          char message[kEvalMsgSize];
          if (type == 4) {
            static char result[kEvalTextSize];
            if (evaltexttext(form.c_str(), result, message) != 0) result[0] = '\0';
            clearmsg();
            setcurdoc(keep);
            settextvarbyname(tool, name.c_str(), result);
          } else {
            const float v = evalrealtext(form.c_str(), message);
            clearmsg();
            setcurdoc(keep);
            setrealvarbyname(tool, name.c_str(), v);
          }
          clearmsg();
        };
        if (type == 4) {
          if (const ztooltext* t = findtext(name)) {
            settextvarbyname(tool, name.c_str(), t->value.c_str());
          } else {
            // The default goes in first, so the variable is already set when a prompted formula is
            // worked out, and on a plain menu it simply stays.
            isetvqvardefault_impl(tool, m, j);
            if (kind == kStdMenuPrompted) prompted();
          }
        } else if (const ztoolreal* r = findreal(name)) {
          float v = r->value;
          // Type 0 is a length. Type 3 counts as one only when negative: with an inch design and a
          // metric tool, -0.25 becomes -6.35 while 0.25 stays 0.25.
          const bool length = type == 0 || (type == 3 && v < 0.0f);
          if (convert && differ && length) v = toolmetric ? v * kInch : v / kInch;
          setrealvarbyname(tool, name.c_str(), v);
        } else {
          isetvqvardefault_impl(tool, m, j);
          if (kind == kStdMenuPrompted) prompted();
        }
        clearmsg();
      }
    } else if (kind == kStdMenuRadio) {
      const int n = getstdradiocount(tool, 0, m);
      for (int k = 1; k <= n && k <= 1000; ++k) {
        char cur[64];
        std::snprintf(cur, sizeof cur, "STDV.M%d.RAD%d.CURR$", m, k);
        const std::string name = textvar(tool, cur);
        // Radio values are choices and are not scaled. buildtoolparams never stores an empty name,
        // so an entry without a name finds nothing and goes to the default branch.
        if (const ztoolreal* r = findreal(name))
          setrealvarbyname(tool, name.c_str(), r->value);
        else
          setstdradiodefault(tool, m, k);
        clearmsg();
      }
    }
  }
}

// Rewrites the tool's default formulas into the design's units. When both are metric or both are
// inch nothing is touched. Only the formulas and the values they give change: UNI$ stays, so
// toolunitscale still answers with the tool's old unit afterwards.
void converttooldefaults(zdoc_tag* tool, zdoc_tag* design) {
  const bool toolmetric = metric(toolunitscale(tool));
  if (toolmetric == metric(design != nullptr ? design->unitscale : kInch)) return;
  const zdocscope scope(tool);
  // Chosen by the tool's side: 0 when a metric tool meets an inch design, 1 for the reverse.
  const int direction = toolmetric ? 0 : 1;
  // A formula that does not convert keeps its text and the value it gave.
  auto convert = [&](const std::string& field) {
    const std::string form = textvar(tool, field, kStdLongText);
    if (form.empty()) return false;
    std::vector<char> out(kUnitTextSize, '\0');
    if (convertexprunits(form.c_str(), 1.0, direction, out.data()) != kUnitsConverted)
      return false;
    settextvarbyname(tool, field.c_str(), out.data());
    clearmsg();
    return true;
  };
  const int menus = getstdmenucount(tool);
  for (int m = 1; m <= menus && m <= 1000; ++m) {
    const int kind = getvqmenukind(tool, m);
    clearmsg();
    if (kind == kStdMenuPlain || kind == kStdMenuPrompted) {
      const int n = getstdvarcount(tool, 0, m);
      for (int j = 1; j <= n && j <= 1000; ++j) {
        float type = 0.0f;
        const bool typed = getrealvarbyname(tool, menuvar(m, j, "TYPE").c_str(), &type) != 0;
        clearmsg();
        // Formulas on a prompted menu are not rewritten, and neither are those of variables
        // without a TYPE; their defaults are just set again. On plain menus only type 0 formulas
        // are lengths to convert.
        if (kind == kStdMenuPrompted || !typed) {
          isetvqvardefault_impl(tool, m, j);
        } else if (static_cast<int>(type) == 0 && convert(menuvar(m, j, "FORM$"))) {
          isetvqvardefault_impl(tool, m, j);
        }
        clearmsg();
      }
    } else if (kind == kStdMenuRadio) {
      const int n = getstdradiocount(tool, 0, m);
      for (int k = 1; k <= n && k <= 1000; ++k) {
        char def[64];
        std::snprintf(def, sizeof def, "STDV.M%d.RAD%d.DEF$", m, k);
        // When the formula is converted the choice is set from it again; otherwise the current
        // choice keeps its value.
        if (convert(def)) setstdradiodefault(tool, m, k);
        clearmsg();
      }
    }
  }
}

// Deletes from the design's record the values of tool variables that lie beyond the shown ones.
// With five variables of which three are shown, the fourth and fifth go. Radio menus have no such
// count and are left alone.
void dropunshownvalues(zdoc_tag* tool, zdoc_tag* doc, const std::string& values) {
  const int menus = getstdmenucount(tool);
  for (int m = 1; m <= menus && m <= 1000; ++m) {
    const int kind = getvqmenukind(tool, m);
    clearmsg();
    if (kind != kStdMenuPlain && kind != kStdMenuPrompted) continue;
    // A menu without a count of shown variables shows them all.
    const int shown = inumbervqvisvars_impl(tool, 0, m);
    const int n = getstdvarcount(tool, 0, m);
    for (int j = (shown > 0 ? shown : 0) + 1; j <= n && j <= 1000; ++j) {
      const std::string name = textvar(tool, menuvar(m, j, "VAR$"));
      if (name.empty() || name.size() > static_cast<size_t>(kToolNameChars)) continue;
      const bool text = roundvar(tool, menuvar(m, j, "TYPE").c_str()) == 4;
      // The member must be spelled as cmdigeomtool stored it: a text variable gets a closing $
      // when its own name has none. NOTE of type 4 is stored as NOTE$ and deleted under that name.
      const std::string member = values + name + (text && name.back() != '$' ? "$" : "");
      const zdocscope scope(doc);
      deletevarbyname(doc, member.c_str());
      clearmsg();
    }
  }
}

namespace {

// The tool's tree becomes the items of the process's temporary design file
// that the command's SELection names (all of them without it). An open
// rebuild keeps its saved layers; only its working section moves to the
// new tree.
bool takefiletree(zdoc_tag* doc, zview_tag* view, ztooldoc* tool, zlogscan* scan) {
  // The size is the one igettempname_impl writes for at most.
  char name[260];
  if (igettempname_impl(name) == 0) {
    setmsg("UFANEX");
    return false;
  }
  ztooldoc source;
  if (!readtool(name, &source)) return false;
  zenviron env{};
  initenviron(source.doc, source.doc->rootsection, &env);
  setcurdoc(source.doc);
  setcurview(&source.view);
  // The selection is resolved with the file's design current, since the item references mean items
  // in it and not in the design the tool goes to.
  zitemtree* tree = treeofcmditemsall(&env, KEY_SELECTION);
  setcurdoc(doc);
  setcurview(view);
  if (!msgok()) {
    // Until the tree becomes the tool's root below it belongs to this function, so the error
    // return has to delete it.
    if (tree != nullptr) ideletetree_impl(&tree);
    return false;
  }
  // A selection that yields nothing gives an empty section instead of a null root, so the code
  // that follows always has a tree to work in.
  if (tree == nullptr) tree = newnamedtreenode("");
  // The tool's old tree is deleted before the new one takes its place. The parent links and the
  // tool's working and display positions are then set again, because they may still refer to the
  // old one.
  if (tool->doc->rootsection != nullptr) ideletetree_impl(&tool->doc->rootsection);
  tool->doc->rootsection = tree;
  setsubsectionparents(tree, nullptr);
  resetdocworksection(tool->doc, &tool->view);
  if (tool->view.dispenv.node != nullptr) initenviron(tool->doc, tree, &tool->view.dispenv);
  if (scan != nullptr) scan->savedsection = tree;
  setcurdoc(doc);
  setcurview(view);
  clearmsg();
  return true;
}

// The reprint count of a stripping placement: REPrint's value, 3 when it
// has none, 0 without it.
bool reprintcount(int* count) {
  *count = 0;
  if (!haskey(KEY_REPRINT)) return true;
  const zkeyslot& slot = keyslot(KEY_REPRINT);
  if (slot.valuecount <= 0) {
    *count = 3;
    return true;
  }
  // The count is read as a 16-bit value and then widened for the caller. A value that cannot be
  // read leaves a code, and the false result stops the command before the tool is opened.
  int16_t v = 0;
  getkeycount(slot.firstvalue, &v);
  *count = v;
  return msgok();
}

}  // namespace

// Places a tool design in the current one. The tool is read into a document of its own, given the
// design's values and, if parametric, rebuilt by replaying its log there. Its output layers are
// then copied into the design as one undo step, either layer by layer or as one group. The finish
// merges rule types, applies DELete, and files and repeats a stripping component. Up to the
// opening of the undo step an error simply returns.
void cmdgeomtool() {
  zdoc_tag* doc = nullptr;
  zview_tag* view = nullptr;
  if (!currentplace(&doc, &view)) return;
  const zpositionmark positioned(view);
  // Reading and rebuilding the tool parse other commands: the keywords read
  // after them are this command's again.
  const auto parsed = std::make_unique<zparsedcmd>(gwork->parsedcmd);
  auto ownparse = [&]() { gwork->parsedcmd = *parsed; };
  char file[260];
  if (!toolfilename(file)) return;

  const bool pulldownmode = haskey(KEY_PULLDOWN);
  // With SELection the tool's prompts are evaluated in a design of the
  // selected items alone.
  struct zselectiondoc {
    zdoc_tag* doc = nullptr;
    zview_tag view{};
    // Acts only when a selection document was made. Freeing may change the current pair and the
    // message, so both are kept across it on every way out of the command.
    ~zselectiondoc() {
      if (doc == nullptr) return;
      zkeepmsg keep;
      zdoc_tag* keepdoc = getcurdoc();
      zview_tag* keepview = getcurview();
      freeview(&view);
      freedoc(doc);
      std::free(doc);
      setcurdoc(keepdoc);
      setcurview(keepview);
    }
  } selection;
  if (haskey(KEY_SELECTION)) {
    zselection sel{};
    sel.refs = getkeyitemrefs(KEY_SELECTION, 0, &view->workenv);
    if (!msgok() || sel.refs == nullptr) {
      // A selection that names nothing is reported as UIDMIS, while an error from reading the
      // references keeps its own code. The reference list is released on this path and after the
      // copy below.
      if (msgok()) setmsg("UIDMIS");
      idelselitemlst_impl(&sel.refs);
      return;
    }
    selection.doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    if (selection.doc == nullptr) std::abort();
    iinitview_impl(&selection.view);
    layoutfromselection(doc, selection.doc, 0, &sel);
    idelselitemlst_impl(&sel.refs);
    setcurdoc(doc);
    setcurview(view);
    if (!msgok()) return;
    bindviewtodoc(selection.doc, &selection.view);
    setcurdoc(doc);
    setcurview(view);
    clearmsg();
    ownparse();
  }
  // Prompted formulas of the tool see either the selected items alone or the whole design. The
  // values passed as params come from the whole design in both cases.
  zdoc_tag* context = selection.doc != nullptr ? selection.doc : doc;
  ztransform_tag t = identitytrans;
  getcmdtransform(&t);
  if (!msgok()) return;
  // GROUP with ITEMREF: in a manufacturing document the tool lands on the
  // male board as a stripping component, repeated by the reprint count.
  const bool stripping = haskey(KEY_ITEMREF) && haskey(KEY_GROUP) && doc->docmode == 3;
  int reprint = 0;
  if (stripping && !reprintcount(&reprint)) return;
  const bool fromfile = haskey(KEY_FILE);
  // Declared before the tool and so destroyed after it: the tool is freed first, then the command
  // text buffer is put back.
  const zkeeptext keepbuf;
  ztooldoc tool;
  if (!readtool(file, &tool)) return;
  ownparse();
  // The pull-down takes the design's printed graphics into the tool in
  // place of its parameters.
  void* pulldown = nullptr;
  if (pulldownmode) {
    pulldownref(doc, tool.doc, &pulldown);
    setcurdoc(doc);
    setcurview(view);
    if (!msgok()) return;
  }
  ztoolparams params;
  buildtoolparams(doc, &params);
  carrytoolvars(doc, tool.doc);
  const bool parametric = tool.doc->parametric == 1;
  if (parametric && !pulldownmode) applytoolparams(tool.doc, params, true, context);
  // The mark lasts until the command returns, so it covers the placing and repeating below as well
  // as the replay.
  const zrebuildmark rebuilding(doc);
  if (!parametric && fromfile && !takefiletree(doc, view, &tool, nullptr)) return;
  if (parametric) {
    auto scan = std::make_unique<zlogscan>();
    // 1 means that the rebuild is open and must be ended with accept or cancel. 2 did not start
    // properly but still needs a cancel. Other results need no ending. Without a 1 the command
    // stops here with the message cleared and nothing placed.
    const int r = ibeginresizedesign(tool.doc, &tool.view, scan.get(), 0);
    if (r != 1) {
      if (r == 2) iendresizedesign(tool.doc, &tool.view, kResizeCancel, scan.get());
      setcurdoc(doc);
      setcurview(view);
      clearmsg();
      return;
    }
    ownparse();
    if (fromfile && !takefiletree(doc, view, &tool, scan.get())) {
      char code[6];
      // Cancelling runs code that can change the message, so the reason for the failure is saved
      // first and written back when the design is current again.
      std::memcpy(code, gwork->messagecode, 6);
      clearmsg();
      iendresizedesign(tool.doc, &tool.view, kResizeCancel, scan.get());
      setcurdoc(doc);
      setcurview(view);
      std::memcpy(gwork->messagecode, code, 6);
      return;
    }
    // The commands run inside the tool's own document, so a failure leaves the design's items as
    // they were. Accept or cancel below then follows from the result.
    const bool ok = replayscan(scan.get(), tool.doc, &tool.view);
    ownparse();
    char code[6];
    std::memcpy(code, gwork->messagecode, 6);
    clearmsg();
    iendresizedesign(tool.doc, &tool.view, ok ? kResizeAccept : kResizeCancel, scan.get());
    setcurdoc(doc);
    setcurview(view);
    clearmsg();
    if (!ok) {
      std::memcpy(gwork->messagecode, code, 6);
      return;
    }
  }
  // Comes after the rebuild, so that it works on the geometry the design's values have produced.
  tooloutputlayers(tool.doc, &tool.view);
  ownparse();
  setcurdoc(doc);
  setcurview(view);
  clearmsg();

  const bool bylayer = haskey(KEY_LAYERS);
  std::vector<zitemtree*> layers;
  if (bylayer) {
    int locked = 0;
    listtoollayers(doc, tool.doc, pulldownmode, &layers, &locked);
    clearmsg();
    // One locked target layer refuses the whole tool. The test stands before the undo step is
    // opened, so no part of the tool has been placed.
    if (locked > 0) {
      setmsg("LALOCK");
      return;
    }
  }
  // What is placed, and what DELete takes away, is one step of the design's
  // undo.
  openundostep(doc);
  // The document's working section receives a whole tool, or the root when none is set. With
  // ITEMREF the group made below replaces it.
  zitemtree* working = doc->workenv.node != nullptr ? doc->workenv.node : doc->rootsection;
  std::vector<zitemtree*> placed;
  zitemtree* component = nullptr;
  if (pulldownmode) {
    pulldownapply(tool.doc, pulldown, &t);
    setcurdoc(doc);
    setcurview(view);
    if (!msgok()) return;
  }
  // With ITEMREF a new "GT" section stands at that place, made unrecorded:
  // the whole tool fills it and is recorded with it.
  auto referencegroup = [&]() -> zitemtree* {
    const uint8_t recording = doc->undo.recording;
    doc->undo.recording = 0;
    zitemtree* made = stripping ? newcomponentsection(doc, t) : newsubsection("GT");
    doc->undo.recording = recording;
    setcurdoc(doc);
    setcurview(view);
    if (made == nullptr && msgok()) setmsg("UILFUL");
    return made;
  };
  if (bylayer) {
    // The layers go to sections of their own and leave the group at the
    // reference empty; as nothing else records it, undo is told here. A
    // stripping group is the component the finish files and repeats.
    if (haskey(KEY_ITEMREF)) {
      if (zitemtree* group = referencegroup()) {
        if (stripping) component = group;
        else undorecordnode(doc, group);
      }
    }
    if (msgok()) {
      for (zitemtree* layer : layers) {
        zitemtree* g = placetoollayer(doc, tool.doc, layer, &t);
        // The first layer that cannot be placed stops the loop. Groups already placed stay in the
        // list and are still finished below, and the error code is reported at the end.
        if (g == nullptr) break;
        placed.push_back(g);
      }
    }
  } else {
    zitemtree* into = haskey(KEY_ITEMREF) ? referencegroup() : nullptr;
    if (msgok()) {
      if (zitemtree* g = placetoolwhole(doc, tool.doc, working, &t, into)) {
        placed.push_back(g);
        if (stripping) component = g;
      }
    }
  }
  char code[6];
  // The finish clears messages many times, so the result of the placing is set aside here and
  // written back before the final tests.
  std::memcpy(code, gwork->messagecode, 6);
  clearmsg();
  for (zitemtree* g : placed) {
    zenviron env{};
    // mergeruletypes gets an environment that points at the new group, so each placed group is
    // handled in turn.
    initenviron(doc, g, &env);
    mergeruletypes(tool.doc, 0, &env);
    clearmsg();
    // DELete: what the new group covers of the design goes (the group's
    // own items never cover themselves), each repair recorded for undo.
    if (haskey(KEY_DELETE)) {
      const zdocscope scope(doc);
      zenviron whole{};
      initenviron(doc, doc->rootsection, &whole);
      zseldata all;
      iinitseldata_impl(&all);
      checkoverlap(&whole, doc, doc->rootsection, g, &all, 0.127f, true);
      clearmsg();
    }
  }
  // The component is filed under its tool's name while the tool's own
  // component classes can still be read.
  if (component != nullptr) {
    registercomponent(doc, tool.doc, file, t, false, component);
    clearmsg();
  }
  setcurdoc(doc);
  setcurview(view);
  std::memcpy(gwork->messagecode, code, 6);
  // Repeats are made only when the placing ended without an error. They come after the
  // registration, so the first component is already filed when it is copied.
  if (component != nullptr && msgok()) {
    repeatcomponent(component, doc, reprint);
    clearmsg();
    setcurdoc(doc);
    setcurview(view);
  }
  if (msgok() && !placed.empty()) hintredrawall();
}

// Runs a tool's commands directly in the current design, instead of building the tool elsewhere
// and copying it. The tool's values are kept in the record named by VARIABLE and offered to the
// commands under the temporary record "&P.". The tool document serves for its menus, formulas and
// log, and its own rebuild is always cancelled.
void cmdigeomtool() {
  zdoc_tag* doc = nullptr;
  zview_tag* view = nullptr;
  if (!currentplace(&doc, &view)) return;
  const zpositionmark positioned(view);
  char file[260];
  if (!toolfilename(file)) return;
  const float unit = doc->unitscale > 0.0f ? doc->unitscale : kInch;
  zcoord_tag pos{};
  const bool position = haskey(KEY_POSITION);
  if (position) {
    getkeypoint(KEY_POSITION, unit, &pos);
    if (!msgok()) return;
    // The limit is tested on the value before it is divided by the document's unit. Afterwards pos
    // is in drawing units: 254 becomes 10 in an inch design.
    if (std::fabs(pos.x) > 1e6f || std::fabs(pos.y) > 1e6f) {
      setmsg("UILSIZ");
      return;
    }
    pos.x /= unit;
    pos.y /= unit;
  }
  float rotate = 0.0f;
  if (haskey(KEY_ROTATE)) {
    getkeyangle(KEY_ROTATE, unit, &rotate);
    if (!msgok()) return;
    // The angle arrives in radians and is kept in degrees: 1.570796 divided by 0.01745329 is 90.
    rotate /= 0.01745329f;
  }
  if (!haskey(KEY_VARIABLE)) {
    setmsg("UIDMIS");
    return;
  }
  const zparsedcmd& pc = gwork->parsedcmd;
  if (pc.varnamecount < 1) {
    setmsg("UIVTYP");
    return;
  }
  char var[160] = {0};
  int last = 0;
  formatvarname(&pc.varnames[0], 1, &last, var);
  // A length outside 1 to 149 ends the text at its first character, so a bad or overlong name
  // falls into the UIVTYP case below.
  var[last > 0 && last < 150 ? last : 0] = '\0';
  if (var[0] == '\0') {
    setmsg("UIVTYP");
    return;
  }
  std::string record = var;
  // Turns the name into a record name: PART$ and PART both become "PART.", and "PART." stays as it
  // is.
  if (record.back() == '$') record.pop_back();
  if (record.back() != '.') record += '.';
  // The record is defined before the tool is read, so a name that cannot be a record ends the
  // command early with the code that definevarbyname set.
  definevarbyname(doc, record.c_str());
  if (!msgok()) return;
  const zkeeptext keepbuf;
  ztooldoc tool;
  if (!readtool(file, &tool)) return;
  ztoolparams params;
  buildtoolparams(doc, &params);
  // Must come before the values are applied. It brings the tool's default formulas to the design's
  // units, and the call below then passes convert as false: a design value of 2 inches goes into a
  // metric tool as 2, beside defaults that are by now in inches too.
  converttooldefaults(tool.doc, doc);
  // The tool's values: its menus set from the design's, unconverted, each
  // resulting value kept under "<record>UGT.".
  const std::string values = record + "UGT.";
  definevarbyname(doc, values.c_str());
  clearmsg();
  applytoolparams(tool.doc, params, false, doc);
  {
    ztoolparams result;
    // The tool's menus are read back after they were set, so the record holds the values actually
    // in force, defaults and evaluated formulas included, and not just those the design supplied.
    buildtoolparams(tool.doc, &result);
    for (const ztoolreal& r : result.reals) setrealvarbyname(doc, (values + r.name).c_str(), r.value);
    for (const ztooltext& x : result.texts)
      settextvarbyname(doc, (values + x.name + (x.name.back() == '$' ? "" : "$")).c_str(), x.value.c_str());
    clearmsg();
  }
  // The copy is taken before dropunshownvalues runs. The drop works on the lasting record, so it
  // takes nothing out of "&P.".
  copyrecvar(doc, record.c_str(), "&P.");
  clearmsg();
  definevarbyname(doc, "&P.");
  clearmsg();
  // Values of variables the tool's menus do not show leave the record.
  dropunshownvalues(tool.doc, doc, values);
  if (position) {
    definevarbyname(doc, "&P.SEL.");
    setrealvarbyname(doc, "&P.SEL.CX", pos.x);
    setrealvarbyname(doc, "&P.SEL.CY", pos.y);
    // The angle is handed on only together with a position: ROTATE without POSITION is read and
    // checked but not stored.
    setrealvarbyname(doc, "&P.SEL.ROT", rotate);
    clearmsg();
  }
  const zrebuildmark rebuilding(doc);
  auto scan = std::make_unique<zlogscan>();
  // Opened on the tool to get at its log. The design's pair is made current again at once, because
  // the replay is meant for the design.
  const int r = ibeginresizedesign(tool.doc, &tool.view, scan.get(), 0);
  setcurdoc(doc);
  setcurview(view);
  if (r != 1) {
    if (r == 2) iendresizedesign(tool.doc, &tool.view, kResizeCancel, scan.get());
    setcurdoc(doc);
    setcurview(view);
    deletevar(doc, "&P.");
    clearmsg();
    return;
  }
  // Unlike in cmdgeomtool the target is the design itself, so commands that ran before a failing
  // one have already acted on it.
  const bool ok = replayscan(scan.get(), doc, view);
  char code[6];
  std::memcpy(code, gwork->messagecode, 6);
  clearmsg();
  // Cancelled after success as well: nothing was replayed in the tool, so there is no rebuilt tree
  // to accept.
  iendresizedesign(tool.doc, &tool.view, kResizeCancel, scan.get());
  setcurdoc(doc);
  setcurview(view);
  // "&P." exists for the replay alone. Both ways out after ibeginresizedesign delete it, so its
  // values do not stay in the design.
  deletevar(doc, "&P.");
  clearmsg();
  if (!ok) {
    std::memcpy(gwork->messagecode, code, 6);
    return;
  }
  hintredrawall();
}

// ---------------------------------------------------------------- side designs

int opensidedesign(const char* filename, zsidedesign* side) {
  clearmsg();
  const zkeeptext keepbuf;
  // The caller's pair is stored in the side object and not in a local: the later rebuild and close
  // calls return to it too, so that pair has to outlive the side design.
  side->saveddoc = getcurdoc();
  side->savedview = getcurview();
  side->doc = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
  side->view = static_cast<zview_tag*>(std::calloc(1, sizeof(zview_tag)));
  if (side->doc == nullptr || side->view == nullptr) std::abort();
  initdoc(side->doc);
  iinitview_impl(side->view);
  side->doc->unitscale = kInch;
  setcurdoc(side->doc);
  setcurview(side->view);
  if (filename == nullptr || restoredesignfile(side->doc, filename, 1) != 1) {
    // closesidedesign frees the half-made pair and returns to the caller's document. The caller
    // gets 0 and no message code.
    closesidedesign(side);
    return 0;
  }
  bindviewtodoc(side->doc, side->view);
  // The file is read at the inch scale and then works in its own units, with a tolerance that
  // remains 0.005 mm.
  side->doc->unitscale = toolunitscale(side->doc);
  side->doc->pointtol = 0.005f / side->doc->unitscale;
  setcurdoc(side->saveddoc);
  setcurview(side->savedview);
  clearmsg();
  return 1;
}

// The view is freed before the document it is bound to, with both current. The pointers are then
// set to null, so a second call frees nothing and just makes the saved pair current again.
// saveddoc and savedview must therefore be set before the first call.
void closesidedesign(zsidedesign* side) {
  clearmsg();
  if (side->doc != nullptr) {
    setcurdoc(side->doc);
    setcurview(side->view);
    freeview(side->view);
    freedoc(side->doc);
    std::free(side->doc);
    std::free(side->view);
    side->doc = nullptr;
    side->view = nullptr;
  }
  setcurdoc(side->saveddoc);
  setcurview(side->savedview);
  clearmsg();
}

// Returns copies of the document's lines, and of its texts when asked, as a list that the caller
// owns. The document itself is not changed. A null document or an empty tree gives an empty list.
zitem* sidelines(zdoc_tag* doc, bool texts) {
  zitem* out = nullptr;
  zitem* tail = nullptr;
  // Takes the codes from 0 up except 11, 13 and 99.
  auto classok = [](int c) { return (c >= 0 && c <= 10) || c == 12 || (c >= 14 && c <= 98) || c >= 100; };
  // The lambda receives itself as an argument, since a lambda cannot otherwise name itself to
  // recurse.
  auto walk = [&](auto& self, zitemtree* n) -> void {
    if (n == nullptr) return;
    if (n->kind == TREE_LEAF) {
      zitem* i = n->item;
      if (i != nullptr && (i->type == ITEM_LINE || (texts && i->type == ITEM_TEXT))) {
        zitem* c = icopyitem_impl(i);
        c->next = nullptr;
        appenditemtail(c, &out, &tail);
      }
      return;
    }
    if (n->header != nullptr) {
      // Returning here cuts off everything below the section, so plain sections nested in a placed
      // or excluded one are not searched either. Nodes without a header merely join branches and
      // are walked through.
      if (n->header->placement != nullptr || !classok(n->header->classcode)) return;
    }
    self(self, n->left);
    self(self, n->right);
  };
  if (doc != nullptr && doc->rootsection != nullptr) {
    // Starts at the root's children, so the placement and class of the root itself are not tested.
    walk(walk, doc->rootsection->left);
    walk(walk, doc->rootsection->right);
  }
  return out;
}

// Sets the variables beyond the shown ones back to their defaults, on plain menus only. With six
// variables of which four are shown, the fifth and sixth are reset. When all is not zero, the
// menus from the third on have every variable reset.
void resetsurplusvqvars(zdoc_tag* doc, int all) {
  const zdocscope scope(doc);
  const int menus = getstdmenucount(doc);
  for (int m = 1; m <= menus && m <= 1000; ++m) {
    if (getvqmenukind(doc, m) != kStdMenuPlain) {
      clearmsg();
      continue;
    }
    const int n = getstdvarcount(doc, 0, m);
    int visible = inumbervqvisvars_impl(doc, 0, m);
    if (all != 0 && m > 2) visible = 0;
    for (int j = visible + 1; j <= n && j <= 1000; ++j) isetvqvardefault_impl(doc, m, j);
    clearmsg();
  }
}

// The names come from the target's menus and the values from the source, copied as they are
// without a change of units. The names are gathered first because each lookup needs its own
// document current. A name the source lacks leaves the target's value alone.
void copyvqvars(zdoc_tag* source, zdoc_tag* target) {
  std::vector<std::string> names;
  {
    const zdocscope scope(target);
    const int menus = getstdmenucount(target);
    for (int m = 1; m <= menus && m <= 1000; ++m) {
      const int kind = getvqmenukind(target, m);
      clearmsg();
      if (kind == kStdMenuBoard || kind == kStdMenuStyle) continue;
      const int n = kind == kStdMenuRadio ? getstdradiocount(target, 0, m) : getstdvarcount(target, 0, m);
      for (int j = 1; j <= n && j <= 1000; ++j) {
        char var[64];
        if (kind == kStdMenuRadio)
          std::snprintf(var, sizeof var, "STDV.M%d.RAD%d.CURR$", m, j);
        else
          std::snprintf(var, sizeof var, "STDV.M%d.V%d.VAR$", m, j);
        const std::string name = textvar(target, var);
        if (!name.empty()) names.push_back(name);
      }
    }
  }
  for (const std::string& name : names) {
    // A name that ends in a point is a record and has no single value to copy.
    if (name.back() == '.') continue;
    bool have = false;
    float v = 0.0f;
    std::string text;
    {
      const zdocscope scope(source);
      have = varexists(source, name.c_str());
      if (have && name.back() == '$')
        text = textvar(source, name);
      else if (have)
        have = getrealvarbyname(source, name.c_str(), &v) != 0;
      clearmsg();
    }
    if (!have) continue;
    const zdocscope scope(target);
    if (name.back() == '$')
      settextvarbyname(target, name.c_str(), text.c_str());
    else
      setrealvarbyname(target, name.c_str(), v);
    clearmsg();
  }
}

namespace {

// The step the side document had open before its rebuild is open again
// after it (the rebuilt log's newest step), so that what the caller
// records next joins it as it would have.
void reopenstep(zdoc_tag* doc, uint8_t stepopen) {
  // Without an undo list there is no step to join, so the flag is cleared instead.
  doc->undo.stepopen = doc->undo.undolist != nullptr ? stepopen : 0;
}

// The side design's log replayed; its lines, none on failure.
zitem* rebuildside(zsidedesign* side, bool texts) {
  zdoc_tag* doc = side->doc;
  zitem* out = nullptr;
  // Read before the rebuild starts, because the replay opens and closes steps of its own. It is
  // put back only when the rebuild was accepted.
  const uint8_t stepopen = doc->undo.stepopen;
  auto scan = std::make_unique<zlogscan>();
  const int r = ibeginresizedesign(doc, side->view, scan.get(), 0);
  if (r == 1) {
    // Replayed with logging, so the side document keeps a log that the next rebuild can read. The
    // function can thus be called repeatedly on one open side design with different values.
    const bool ok = replayscan(scan.get(), doc, side->view, true);
    clearmsg();
    iendresizedesign(doc, side->view, ok ? kResizeAccept : kResizeCancel, scan.get());
    clearmsg();
    if (ok) reopenstep(doc, stepopen);
    // The lines are gathered after the accept, from the finished tree, and belong to the caller.
    // Afterwards the pair saved by opensidedesign is current, not whichever was current at this
    // call.
    if (ok) out = sidelines(doc, texts);
  } else if (r == 2) {
    iendresizedesign(doc, side->view, kResizeCancel, scan.get());
  }
  clearmsg();
  setcurdoc(side->saveddoc);
  setcurview(side->savedview);
  return out;
}

}  // namespace

zitem* rebuildsidefrom(zsidedesign* side, zdoc_tag* source) {
  if (side == nullptr || side->doc == nullptr || source == nullptr) return nullptr;
  const zkeeptext keepbuf;
  copyvqvars(source, side->doc);
  setcurdoc(side->doc);
  setcurview(side->view);
  return rebuildside(side, false);
}

// length is in millimetres and L in drawing units, so 254 sets L to 10 in an inch design. With
// flag 0, L is left alone and texts are returned along with the lines; otherwise just lines are.
// The reset comes first, so that it cannot overwrite L.
zitem* rebuildsidewithlength(zsidedesign* side, int flag, float length) {
  if (side == nullptr || side->doc == nullptr) return nullptr;
  const zkeeptext keepbuf;
  zdoc_tag* doc = side->doc;
  resetsurplusvqvars(doc, 0);
  setcurdoc(doc);
  setcurview(side->view);
  if (flag != 0) setrealvarbyname(doc, "L", length / doc->unitscale);
  clearmsg();
  return rebuildside(side, flag == 0);
}

// ---------------------------------------------------------------- tool layers

std::string toolmfglayerpath(const char* name) {
  // Names must match exactly. Where a path ends in :GEOM, tooltargetsection can add that last
  // section to an existing parent; the other paths must already exist in the layout.
  static const char* const kMap[][2] = {
      {"DIE", ":DIE:GEOM"},         {"STRIP", ":STRIP:GEOM"},
      {"MSTRIP", ":MSTRIP:GEOM"},   {"FSTRIP", ":FSTRIP:STRIPOUT:DIE:GEOM"},
      {"FWSLOWER", ":GUILL:LOWER:DIE:GEOM"}, {"FWSUPPER", ":GUILL:UPPER:DIE:GEOM"},
      {"VARNISH", ":VARNISH:GEOM"}, {"FINGERS", ":FINGERS"},
      {"BLANK", ":BLANK:GEOM"},     {"USER1", ":USER1:GEOM"},
      {"USER2", ":USER2:GEOM"},     {"USER3", ":USER3:GEOM"},
      {"RUBBER", ":RUBBER:GEOM"},   {"RCOVER", ":RCOVER:GEOM"},
      {"BLKLTOOL", ":BLKLTOOL"},    {"BLKUTOOL", ":BLKUTOOL"},
      {"BLKPUSHER", ":BLKPUSHER"},  {"BLKFRAME", ":BLKFRAME"},
      {"COUNTER", ":COUNTER"},
  };
  for (const auto& row : kMap)
    if (std::strcmp(row[0], name) == 0) return row[1];
  return "";
}

// Finds the section of target that takes the next tool group, or adds one. The last child is
// reused if it is a plain section whose last item number is below 29500, which leaves room for
// more groups under the limit of 30000.
zitemtree* toolholder(zdoc_tag* doc, zitemtree* target) {
  if (target == nullptr) return nullptr;
  const int last = lastitemnum(target);
  zitemtree* top = nullptr;
  if (last > 0) finditembynum(target, last, &top);
  if (top != nullptr && top->kind == TREE_SECTION && top->header != nullptr && top->header->placement == nullptr &&
      lastitemnum(top) < 29500)
    return top;
  // Holders start at 15000 and the number sets the name: after a last item of 300 the holder is
  // 15000 and "U1"; after 15000 it is 15100 and "U2".
  const int number = last < 14901 ? 15000 : last + 100;
  if (number > 30000) {
    setmsg("UILFUL");
    return nullptr;
  }
  char name[16];
  std::snprintf(name, sizeof name, "U%d", (number - 14900) / 100);
  zitemtree* holder = newtreenode();
  addsectionnode(holder, name, number, target);
  (void)doc;
  return holder;
}

// Finds where a layer of the tool belongs in the target. The layer's name gives a layer text, MAIN
// or the tool's overlay name, which is then matched to a section by the target's kind of document.
// name is filled as soon as that text is known, so a null result with a name means that an overlay
// may be made for it. In a layout the call can add a GEOM section, so it is not a pure lookup.
zitemtree* tooltargetsection(zdoc_tag* target, zdoc_tag* tool, zitemtree* layer, std::string* name) {
  if (name != nullptr) name->clear();
  if (target == nullptr || tool == nullptr || layer == nullptr || layer->header == nullptr) return nullptr;
  char raw[11];
  // Section names are ten characters padded with blanks and without a closing zero. They have to
  // be copied and trimmed before string functions can read them.
  std::memcpy(raw, layer->header->name, 10);
  raw[10] = '\0';
  for (int i = 9; i >= 0 && raw[i] == ' '; --i) raw[i] = '\0';
  std::string layername;
  const bool base = raw[0] == 'S';
  if (base) {
    layername = "MAIN";
  } else {
    char* end = nullptr;
    const long n = raw[0] == 'O' ? std::strtol(raw + 1, &end, 10) : 0;
    // Accepts O followed by a whole number from 1 up: O12 passes, while O, O0 and O2X do not.
    if (n < 1 || end == raw + 1 || *end != '\0') return nullptr;
    char var[32];
    std::snprintf(var, sizeof var, "O%ldN$", n);
    const zdocscope scope(tool);
    std::string buf(kToolTextChars + 1, '\0');
    if (gettextvarbyname(tool, var, buf.data(), kToolTextChars) == 0) {
      clearmsg();
      return nullptr;
    }
    layername = buf.c_str();
  }
  if (name != nullptr) *name = layername;
  zenviron root{};
  initenviron(target, target->rootsection, &root);
  // A path that is not found is an ordinary answer here, so its message is cleared and null
  // returned.
  auto lookup = [&](const std::string& path) -> zitemtree* {
    zenviron env{};
    findsectionbyname(path.c_str(), static_cast<int>(path.size()), &root, &env);
    zitemtree* found = msgok() ? env.node : nullptr;
    clearmsg();
    return found;
  };
  if (base && target->docmode == 1) return lookup(":S");
  if (target->docmode == 3) {
    const std::string path = toolmfglayerpath(layername.c_str());
    if (!path.empty()) {
      if (zitemtree* s = lookup(path)) return s;
      // Cuts off the five characters of ":GEOM": ":DIE:GEOM" has nine, the cut falls at 4, and the
      // parent looked up is ":DIE".
      const size_t cut = path.size() - 5;
      if (path.size() > 5 && path.compare(cut, 5, ":GEOM") == 0 && cut < 30) {
        zitemtree* parent = lookup(path.substr(0, cut));
        if (parent != nullptr) {
          const int number = lastitemnum(parent) + 100;
          if (number > 30000) return nullptr;
          zitemtree* geom = newtreenode();
          addsectionnode(geom, "GEOM", number, parent);
          zenviron penv{};
          initenviron(target, parent, &penv);
          // Recorded with the parent and the number, so that undo takes the new section away
          // again.
          undorecordenvitem(target, &penv, number);
          return geom;
        }
      }
      // A name in the fixed table never falls through to the overlays, even when its section is
      // absent.
      return nullptr;
    }
  }
  // Overlays of the same name: the last one that is a usable section.
  const zdocscope scope(target);
  const int count = roundvar(target, "ZNOL");
  zitemtree* found = nullptr;
  for (int n = 1; n <= count && n <= 100; ++n) {
    char var[48];
    if (target->docmode == 3)
      std::snprintf(var, sizeof var, "OLAY.SHT1.O%d.NAME$", n);
    else
      std::snprintf(var, sizeof var, "O%dN$", n);
    if (textvar(target, var) != layername) continue;
    char path[32];
    std::snprintf(path, sizeof path, target->docmode == 3 ? ":L1O%d" : ":O%d", n);
    zitemtree* s = lookup(path);
    // Each later match replaces the earlier one, so the highest overlay number wins. Sections of
    // class 99 are not usable and do not count.
    if (s != nullptr && s->header != nullptr && s->header->classcode != 99) found = s;
  }
  return found;
}

namespace {

constexpr int kMergeRule = 214;
// Children of the tool's root with a higher number are not taken as layers. newtooloverlay draws
// the same border when it looks for the number of a new overlay.
constexpr int kLastToolLayer = 10199;

// Calls fn for each leaf and each section directly below, passing through nodes that have no
// header. It does not enter the sections it reports, so going deeper is up to fn. fn must not
// change the tree during the walk; droptoolmergelines gathers its nodes first for that reason.
template <typename F>
void eachtoolnode(zitemtree* n, F& fn) {
  if (n == nullptr) return;
  if (n->kind == TREE_LEAF || n->header != nullptr) {
    fn(n);
    return;
  }
  eachtoolnode(n->left, fn);
  eachtoolnode(n->right, fn);
}

// The children of a section in number order.
template <typename F>
void eachtoolchild(zitemtree* section, F fn) {
  if (section == nullptr || section->kind == TREE_LEAF) return;
  eachtoolnode(section->left, fn);
  eachtoolnode(section->right, fn);
}

// Leaves out 11, 13, 99 and negative codes. Collecting and dropping merge lines both go by this
// test, so they meet the same sections.
bool mergeclass(int c) { return (c >= 0 && c <= 10) || c == 12 || (c >= 14 && c <= 98) || c >= 100; }

bool plainsection(const zitemtree* n) {
  return n->kind == TREE_SECTION && n->header != nullptr && n->header->placement == nullptr;
}

// anyclass: from every sub-section, as a layer gives up all its merge
// lines (those dropped from it must all be merged).
void mergecopies(zitemtree* section, zitem** list, zitem** tail, bool anyclass = false) {
  // Appends copies to one list: the head and tail pointers are passed down the recursion, which
  // keeps the walking order. The caller owns the copies, and the tool keeps its originals until
  // droptoolmergelines removes them.
  eachtoolchild(section, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF) {
      if (n->item == nullptr || ashdr(n->item)->typecode != kMergeRule) return;
      zitem* c = icopyitem_impl(n->item);
      c->next = nullptr;
      appenditemtail(c, list, tail);
    } else if (plainsection(n) && (anyclass || mergeclass(n->header->classcode))) {
      mergecopies(n, list, tail, anyclass);
    }
  });
}

// The overlay a target section stands for ("O<n>", or "L1O<n>" in a
// layout); -1 for any other section.
int overlayofsection(const zdoc_tag* doc, const zitemtree* s) {
  // In a layout "L1O3" gives 3; elsewhere "O3" does. A name such as "S" or "O3X" gives -1.
  if (s == nullptr || s->header == nullptr) return -1;
  char raw[11];
  std::memcpy(raw, s->header->name, 10);
  raw[10] = '\0';
  for (int i = 9; i >= 0 && raw[i] == ' '; --i) raw[i] = '\0';
  const char* p = raw;
  if (doc->docmode == 3) {
    if (std::strncmp(p, "L1", 2) != 0) return -1;
    p += 2;
  }
  if (*p != 'O') return -1;
  char* end = nullptr;
  const long n = std::strtol(p + 1, &end, 10);
  if (end == p + 1 || *end != '\0' || n < 1) return -1;
  return static_cast<int>(n);
}

// A new overlay for a layer no overlay of the target matches.
zitemtree* newtooloverlay(zdoc_tag* target, const std::string& name, int classcode) {
  const zdocscope scope(target);
  const int n = roundvar(target, "ZNOL") + 1;
  if (n > kMaxOverlays) {
    setmsg("UILFUL");
    return nullptr;
  }
  char var[64];
  char path[16];
  if (target->docmode == 3) {
    // A layout keeps its overlays in a record per sheet. The records and counters of all three
    // sheets are made sure of first; counters that exist keep their values, and then sheet 1
    // receives the new overlay.
    for (const char* r : {"OLAY.", "OLAY.SHT1.", "OLAY.SHT2.", "OLAY.SHT3."}) definevarbyname(target, r);
    clearmsg();
    for (const char* c : {"OLAY.SHT1.N", "OLAY.SHT2.N", "OLAY.SHT3.N"})
      if (!varexists(target, c)) setrealvarbyname(target, c, 0.0f);
    clearmsg();
    setrealvarbyname(target, "OLAY.SHT1.N", static_cast<float>(n));
    std::snprintf(var, sizeof var, "OLAY.SHT1.O%d.", n);
    definevarbyname(target, var);
    std::snprintf(var, sizeof var, "OLAY.SHT1.O%d.ON", n);
    setrealvarbyname(target, var, 1.0f);
    std::snprintf(var, sizeof var, "OLAY.SHT1.O%d.NAME$", n);
    std::snprintf(path, sizeof path, "L1O%d", n);
  } else {
    std::snprintf(var, sizeof var, "O%dN$", n);
    std::snprintf(path, sizeof path, "O%d", n);
  }
  clearmsg();
  settextvarbyname(target, var, name.c_str());
  setrealvarbyname(target, "ZNOL", static_cast<float>(n));
  clearmsg();
  // The new section follows the highest child numbered below 10200: after 300 it gets 400.
  // Children from 10200 up are passed over, so they do not push the number beyond the layer range.
  int last = 0;
  eachtoolchild(target->rootsection, [&](zitemtree* c) {
    if (c->firstnum < 10200 && c->firstnum > last) last = c->firstnum;
  });
  zitemtree* s = newtreenode();
  addsectionnode(s, path, last + 100, target->rootsection);
  zitemtree* made = nullptr;
  finditembynum(target->rootsection, last + 100, &made);
  if (made != nullptr && made->header != nullptr && target->docmode != 3) made->header->classcode =
      static_cast<int16_t>(classcode);
  zenviron root{};
  initenviron(target, target->rootsection, &root);
  undorecordenvitem(target, &root, last + 100);
  return made;
}

}  // namespace

zitem* toolmergelines(zdoc_tag* tool) {
  if (tool == nullptr || tool->rootsection == nullptr) return nullptr;
  zitem* list = nullptr;
  zitem* tail = nullptr;
  mergecopies(tool->rootsection, &list, &tail);
  return list;
}

// Removes the lines that mergecopies takes, so a line does not arrive both merged and within its
// layer. anyclass must be the value used for the copying; otherwise lines would be lost or
// doubled.
void droptoolmergelines(zitemtree* layer, bool anyclass) {
  if (layer == nullptr || layer->kind == TREE_LEAF) return;
  std::vector<int> gone;
  std::vector<zitemtree*> inner;
  // Only what was merged goes: a line left in a section of another class
  // stays with the tool.
  eachtoolchild(layer, [&](zitemtree* n) {
    if (n->kind == TREE_LEAF && n->item != nullptr && ashdr(n->item)->typecode == kMergeRule)
      gone.push_back(n->firstnum);
    else if (plainsection(n) && (anyclass || mergeclass(n->header->classcode)))
      inner.push_back(n);
  });
  // The walk is over before anything is deleted, since deleting changes the tree it follows.
  // Leaves are deleted by number from the section that directly holds them.
  for (zitemtree* s : inner) droptoolmergelines(s, anyclass);
  for (int n : gone) deleteitembynum(layer, n);
}

// Collects the tool's layers that have something to place and returns their count. layers and
// locked may both be null. The pointers lead into the tool's tree and are valid only as long as it
// is.
int listtoollayers(zdoc_tag* target, zdoc_tag* tool, bool pulldown, std::vector<zitemtree*>* layers, int* locked) {
  if (layers != nullptr) layers->clear();
  if (locked != nullptr) *locked = 0;
  if (target == nullptr || tool == nullptr || tool->rootsection == nullptr) return 0;
  std::vector<zitemtree*> found;
  eachtoolchild(tool->rootsection, [&](zitemtree* n) {
    // Dropped here are nodes numbered too high, leaves, placed sections, and sections that are
    // empty or have no extent.
    if (n->firstnum > kLastToolLayer || !plainsection(n) || n->left == nullptr || isextentempty(&n->extent)) return;
    const int c = n->header->classcode;
    // A pull-down takes class 25 alone; otherwise 11, 13 and 99 are left out.
    if (pulldown ? c != 25 : (c == 11 || c == 13 || c == 99)) return;
    found.push_back(n);
  });
  for (zitemtree* n : found) {
    zitemtree* dest = tooltargetsection(target, tool, n, nullptr);
    clearmsg();
    // The lock flags go by layer index: a layout's overlays stand after its
    // fixed layers.
    const int index = overlayofsection(target, dest) >= 0 ? getlayerindex(target, dest) : -1;
    // The index is checked against the size of the lock table before it is used. A layer without a
    // target, or whose target is no overlay, never counts as locked.
    if (index >= 0 && index < static_cast<int>(sizeof target->overlaylocks) &&
        target->overlaylocks[index] != 0 && locked != nullptr)
      ++*locked;
    if (layers != nullptr) layers->push_back(n);
  }
  return static_cast<int>(found.size());
}

// Places a tool's merge lines (the list is taken) by t into dest, where
// what dest already holds wins over a merged line lying on it; false with
// the code when the insert fails.
static bool placemergelines(zdoc_tag* target, zitem* merge, const ztransform_tag& t, zitemtree* dest) {
  // The lines must be in the target's position before they are compared with what lies there.
  // treefromitems then takes the list over, so merge is not freed here.
  for (zitem* i = merge; i != nullptr; i = i->next) itranspitem_impl(&t, i);
  zitemtree* tree = treefromitems(target, merge);
  if (tree == nullptr) return true;
  checkoverlapdefault(tree, dest, 0.127f);
  clearmsg();
  zitem* rest = nullptr;
  zitem* rtail = nullptr;
  // A single line can come back as a bare leaf, which mergecopies would pass over because it looks
  // at children only. It is therefore copied by hand.
  if (tree->kind == TREE_LEAF) {
    if (tree->item != nullptr) {
      rest = icopyitem_impl(tree->item);
      rest->next = nullptr;
    }
  } else {
    mergecopies(tree, &rest, &rtail);
  }
  ideletetree_impl(&tree);
  if (rest != nullptr) insertitems(target, rest, dest, 30000);
  if (msgok()) return true;
  // On failure the lines are still held here and have to be released.
  idelitemlist_impl(&rest);
  return false;
}

// Puts one tool layer into the matching section of the target and returns its new group, or null
// with nothing left over from the copy. Merge lines go straight into that section; the rest goes
// into a group inside a holder section. layer is changed on the way, since its merge lines are
// removed.
zitemtree* placetoollayer(zdoc_tag* target, zdoc_tag* tool, zitemtree* layer, const ztransform_tag* transform) {
  if (target == nullptr || tool == nullptr || layer == nullptr || layer->header == nullptr) return nullptr;
  const ztransform_tag t = transform != nullptr ? *transform : identitytrans;
  zitem* merge = nullptr;
  zitem* mtail = nullptr;
  mergecopies(layer, &merge, &mtail, true);
  std::string name;
  zitemtree* dest = tooltargetsection(target, tool, layer, &name);
  clearmsg();
  // A known name without a section gets a new overlay. An empty name means that the layer's own
  // name could not be read, and then nothing is made.
  if (dest == nullptr && !name.empty()) dest = newtooloverlay(target, name, layer->header->classcode);
  if (dest == nullptr) {
    idelitemlist_impl(&merge);
    if (msgok()) setmsg("UILFUL");
    return nullptr;
  }
  const zdocscope scope(target);
  if (merge != nullptr) {
    if (!placemergelines(target, merge, t, dest)) return nullptr;
    // Has to come before duplicatetree, or the copy would carry the merged lines a second time.
    droptoolmergelines(layer, true);
  }
  // In the base layer the group belongs under its first plain "U" section when there is one. The
  // names are compared with their blanks, as they are stored.
  if (dest->header != nullptr && std::strncmp(dest->header->name, "S         ", 10) == 0) {
    zitemtree* u = nullptr;
    eachtoolchild(dest, [&](zitemtree* c) {
      if (u == nullptr && plainsection(c) && std::strncmp(c->header->name, "U         ", 10) == 0) u = c;
    });
    if (u != nullptr) dest = u;
  }
  zitemtree* holder = toolholder(target, dest);
  if (holder == nullptr) return nullptr;
  const int number = lastitemnum(holder) + 100;
  if (number > 30000) {
    setmsg("UILFUL");
    return nullptr;
  }
  zitemtree* copy = duplicatetree(layer, &t);
  if (copy == nullptr) return nullptr;
  char gname[16];
  // The name follows the number: the first group in an empty holder is 100 and "GT1", the next 200
  // and "GT2".
  std::snprintf(gname, sizeof gname, "GT%d", number / 100);
  zitemtree* group = newtreenode();
  addsectionnode(group, gname, number, holder);
  // The node is fetched again by its number, so the code below works on the section as it stands
  // in the tree.
  finditembynum(holder, number, &group);
  if (group == nullptr || group->header == nullptr) {
    ideletetree_impl(&copy);
    return nullptr;
  }
  // Moves the contents of the copy into the group; what remains of the copy is deleted after that.
  moveitemtree(copy, group);
  updateancestors(group);
  ideletetree_impl(&copy);
  // The group's items numbered afresh from 100 as a plain group, then
  // marked as a tool group.
  group->header->classcode = 0;
  pastenumbering(false, group);
  clearmsg();
  group->header->classcode = 1000;
  // Recorded last, so that undo holds the group with its contents, numbers and class as they
  // finally are.
  undorecordnode(target, group);
  clearmsg();
  return group;
}

// Copies the whole tool into one group, either a new one in section or the existing one given as
// into, which then replaces section. The first layer's items lie directly in the group, and each
// later layer gets a sub-section with its own name: layers S, O1 and O2 give S's items followed by
// sections O1 and O2. Returns the group, or null when none could be made.
zitemtree* placetoolwhole(zdoc_tag* target, zdoc_tag* tool, zitemtree* section, const ztransform_tag* transform,
                          zitemtree* into) {
  if (into != nullptr) section = into;
  if (target == nullptr || tool == nullptr || section == nullptr || section->kind == TREE_LEAF) return nullptr;
  const ztransform_tag t = transform != nullptr ? *transform : identitytrans;
  std::vector<zitemtree*> layers;
  listtoollayers(target, tool, false, &layers, nullptr);
  clearmsg();
  const zdocscope scope(target);
  // A first test before the merge lines are placed, so a full section is refused while the design
  // is still unchanged.
  if (into == nullptr && lastitemnum(section) + 100 > 30000) {
    setmsg("UILFUL");
    return nullptr;
  }
  if (zitem* merge = toolmergelines(tool)) {
    auto* top = const_cast<zitemtree*>(toplayernode(section));
    if (top == nullptr) top = section;
    if (!placemergelines(target, merge, t, top)) return nullptr;
    // Uses the same class rule as toolmergelines, so exactly the copied lines go and the others
    // are carried along by their layers.
    droptoolmergelines(tool->rootsection);
  }
  // Numbered after the merge lines: they may have gone into this section.
  const int number = lastitemnum(section) + 100;
  if (into == nullptr && number > 30000) {
    setmsg("UILFUL");
    return nullptr;
  }
  zitemtree* group = into;
  if (group == nullptr) {
    char gname[16];
    std::snprintf(gname, sizeof gname, "GT%d", number / 100);
    group = newtreenode();
    addsectionnode(group, gname, number, section);
    group = nullptr;
    finditembynum(section, number, &group);
  }
  if (group == nullptr || group->header == nullptr) return nullptr;
  bool first = true;
  for (zitemtree* layer : layers) {
    zitemtree* copy = duplicatetree(layer, &t);
    if (copy == nullptr) continue;
    if (first) {
      moveitemtree(copy, group);
      first = false;
    } else {
      const int at = lastitemnum(group) + 100;
      // When the numbers run out the remaining layers are left behind, but the group is still
      // finished and returned. UILFUL stays set, which tells the caller that it is incomplete.
      if (at > 30000) {
        ideletetree_impl(&copy);
        setmsg("UILFUL");
        break;
      }
      char name[11] = {};
      std::memcpy(name, layer->header->name, 10);
      for (int k = 9; k >= 0 && name[k] == ' '; --k) name[k] = '\0';
      zitemtree* sub = newtreenode();
      addsectionnode(sub, name, at, group);
      sub = nullptr;
      finditembynum(group, at, &sub);
      if (sub != nullptr) moveitemtree(copy, sub);
    }
    ideletetree_impl(&copy);
  }
  // Items the tool keeps outside its layers come along too.
  zitem* loose = nullptr;
  zitem* ltail = nullptr;
  eachtoolchild(tool->rootsection, [&](zitemtree* n) {
    if (n->kind != TREE_LEAF || n->item == nullptr) return;
    const int type = n->item->type;
    // Construction lines and masks stay with the tool.
    if (type == ITEM_CONLINE || type == ITEM_MASK) return;
    zitem* c = icopyitem_impl(n->item);
    c->next = nullptr;
    itranspitem_impl(&t, c);
    appenditemtail(c, &loose, &ltail);
  });
  if (loose != nullptr && msgok()) {
    insertitems(target, loose, group, 30000);
    if (!msgok()) idelitemlist_impl(&loose);
  } else {
    // Loose items are not inserted once an error stands; the list is still released.
    idelitemlist_impl(&loose);
  }
  updateancestors(group);
  group->header->classcode = 0;
  // Numbering and undo recording clear messages. An error from copying the layers or the loose
  // items is saved across them, because the group is returned all the same.
  char code[6];
  std::memcpy(code, gwork->messagecode, 6);
  pastenumbering(false, group);
  clearmsg();
  group->header->classcode = 1000;
  undorecordnode(target, group);
  clearmsg();
  std::memcpy(gwork->messagecode, code, 6);
  return group;
}

// ---------------------------------------------------------------- side layers

namespace {

// The line type codes that get a marker in sidelineswithfolds. A line with another code is still
// copied, just without one.
bool foldcode(int c) {
  return (c >= 2 && c <= 6) || c == 8 || c == 9 || c == 15 || c == 206 || c == 223 || c == 224 ||
         (c >= 251 && c <= 256);
}

bool sideclass(int c) { return (c >= 0 && c <= 10) || c == 12 || (c >= 14 && c <= 98) || c >= 100; }

// The marker of a fold line: its reference text, and the saved angle when a
// fold angle variable names exactly that reference.
zitem* foldmarker(zdoc_tag* doc, zitemtree* section, int number) {
  // The reference joins the section's path, without its leading colon, and the item number divided
  // by 100: item 300 in ":S:U" gives "(S:U,3.00)".
  std::vector<char> path(4096, '\0');
  nodepathtext(section, path.data());
  const char* p = path[0] == ':' ? path.data() + 1 : path.data();
  char ref[320];
  std::snprintf(ref, sizeof ref, "(%.280s,%4.2f)", p, number / 100.0);
  zitem* item = nullptr;
  allocitem(&item, ITEM_TEXT);
  ztextitem* t = astext(item);
  makelongstr(ref, static_cast<int>(std::strlen(ref)), &t->text);
  // The FOLDA entries are expected to run on without a gap, so the first missing number ends the
  // search. The text must match the reference exactly. When no entry does, no angle is written to
  // the marker.
  for (int n = 1; n <= 30000; ++n) {
    char var[32];
    std::snprintf(var, sizeof var, "FOLDA.I%d$", n);
    if (!varexists(doc, var)) break;
    if (textvar(doc, var) != ref) continue;
    std::snprintf(var, sizeof var, "FOLDA.A%d", n);
    float a = 0.0f;
    if (getrealvarbyname(doc, var, &a) != 0) {
      char angle[32];
      std::snprintf(angle, sizeof angle, "%g", static_cast<double>(a));
      makelongstr(angle, static_cast<int>(std::strlen(angle)), &t->calctext);
    }
    break;
  }
  clearmsg();
  return item;
}

}  // namespace

// Appends the design's lines to lines[0] to lines[layers - 1] and returns how many of these layers
// were used. Lists already there are extended, not replaced, so unused entries must be null.
// markers may be null; otherwise it has as many lists, each holding the markers of its layer's
// fold lines in the order they are met. The caller owns all the lists.
int sidelineswithfolds(int layers, zdoc_tag* doc, zitem** lines, zitem** markers) {
  if (doc == nullptr || doc->rootsection == nullptr || layers <= 0 || lines == nullptr) return 0;
  const zdocscope scope(doc);
  std::vector<zitem*> tails(static_cast<size_t>(layers), nullptr);
  std::vector<zitem*> nextmarker(static_cast<size_t>(layers), nullptr);
  for (int l = 0; l < layers; ++l) {
    for (zitem* i = lines[l]; i != nullptr; i = i->next) tails[static_cast<size_t>(l)] = i;
    // Markers the caller already has are used again from the front.
    if (markers != nullptr) nextmarker[static_cast<size_t>(l)] = markers[l];
  }
  int found = 0;
  auto take = [&](auto& self, zitemtree* section, int layer) -> void {
    eachtoolchild(section, [&](zitemtree* n) {
      if (n->kind == TREE_LEAF) {
        zitem* i = n->item;
        if (i == nullptr || i->type != ITEM_LINE) return;
        zitem* c = icopyitem_impl(i);
        c->next = nullptr;
        appenditemtail(c, &lines[layer], &tails[static_cast<size_t>(layer)]);
        if (markers == nullptr || !foldcode(ashdr(i)->typecode)) return;
        zitem*& next = nextmarker[static_cast<size_t>(layer)];
        // A reference into the array, so that stepping to the next marker is remembered between
        // lines. Once the given markers run out it stays null, and each further fold line appends
        // a new one.
        zitem* m = next;
        if (m != nullptr) {
          next = m->next;
        } else {
          m = foldmarker(doc, section, n->firstnum);
          appenditem(&markers[layer], m);
        }
        if (m->type == ITEM_TEXT) {
          const zgeomline& g = asline(i)->geom;
          // The marker sits at the middle of its line: from (0, 0) to (10, 4) the anchor is (5,
          // 2). Markers used again are moved too, so they follow the rebuilt shape.
          astext(m)->cell.anchorx = (g.startx + g.endx) / 2.0f;
          astext(m)->cell.anchory = (g.starty + g.endy) / 2.0f;
        }
      } else if (plainsection(n) && sideclass(n->header->classcode)) {
        self(self, n, layer);
      }
    });
  };
  eachtoolchild(doc->rootsection, [&](zitemtree* n) {
    if (!plainsection(n)) return;
    // Sections beyond the last entry share it: with layers 2, three sections go to 0, 1 and 1, and
    // the result is 2. A section whose class gives no lines still takes up its place, so the
    // indices follow the order of the sections.
    const int layer = found < layers ? found : layers - 1;
    if (found < layers) ++found;
    // Only design layers give lines.
    if (n->header->classcode < 3 && sideclass(n->header->classcode)) take(take, n, layer);
  });
  clearmsg();
  return found;
}

// Rebuilds an open side document with up to two variables set and gathers its lines by layer. The
// values are in millimetres and are divided by the side document's unit. Returns the count from
// sidelineswithfolds, or 0 when the rebuild fails, in which case the lists are left as they were.
int rebuildsidewithvars(zdoc_tag* doc, zview_tag* view, zdoc_tag* sidedoc, const char* name1, const char* name2,
                        float value1, float value2, int layers, int reset, zitem** lines, zitem** markers) {
  if (doc == nullptr || sidedoc == nullptr) return 0;
  const zkeeptext keepbuf;
  // A view for this call alone, since the rebuild needs one bound to the side document. doc and
  // view only say what is to be current afterwards.
  auto sideview = std::make_unique<zview_tag>();
  iinitview_impl(sideview.get());
  setcurdoc(sidedoc);
  setcurview(sideview.get());
  bindviewtodoc(sidedoc, sideview.get());
  // The reset comes before the named values are set, so it cannot overwrite them.
  resetsurplusvqvars(sidedoc, reset);
  const float unit = sidedoc->unitscale > 0.0f ? sidedoc->unitscale : kInch;
  if (name1 != nullptr && name1[0] != '\0') setrealvarbyname(sidedoc, name1, value1 / unit);
  if (name2 != nullptr && name2[0] != '\0') setrealvarbyname(sidedoc, name2, value2 / unit);
  clearmsg();
  int result = 0;
  const uint8_t stepopen = sidedoc->undo.stepopen;
  auto scan = std::make_unique<zlogscan>();
  const int r = ibeginresizedesign(sidedoc, sideview.get(), scan.get(), 0);
  if (r == 1) {
    const bool ok = replayscan(scan.get(), sidedoc, sideview.get(), true);
    clearmsg();
    iendresizedesign(sidedoc, sideview.get(), ok ? kResizeAccept : kResizeCancel, scan.get());
    clearmsg();
    if (ok) reopenstep(sidedoc, stepopen);
    if (ok) result = sidelineswithfolds(layers, sidedoc, lines, markers);
  } else if (r == 2) {
    iendresizedesign(sidedoc, sideview.get(), kResizeCancel, scan.get());
  }
  clearmsg();
  // The side document is current while its view is freed, and then the caller's pair takes over.
  // The side document itself stays open and belongs to the caller.
  setcurdoc(sidedoc);
  freeview(sideview.get());
  setcurdoc(doc);
  setcurview(view);
  clearmsg();
  return result;
}
