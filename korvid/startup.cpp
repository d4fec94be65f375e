// Core start-up and shutdown, and the version services.
#include "korvid/startup.h"

#include "core/lang/engineutil.h"
#include "core/func/exprstate.h"
#include "core/func/listvars.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "core/fold/foldrecords.h"
#include "core/func/exprstate.h"
#include "core/geom/transform.h"
#include "core/geom/windowpieces.h"
#include "core/lang/consoleline.h"
#include "core/lang/dictionaries.h"
#include "core/lang/formrecords.h"
#include "core/lang/formverbs.h"
#include "core/lang/corefiles.h"
#include "core/lang/settingcmds.h"
#include "core/style/plotstyles.h"
#include "core/lang/engineutil.h"
#include "core/style/stylepools.h"
#include "core/lang/execloop.h"
#include "core/lang/sellist.h"
#include "core/lang/exprparse.h"
#include "core/lang/message.h"
#include "core/mfg/bridgedata.h"
#include "core/mfg/looppools.h"
#include "core/model/doc.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/searchlist.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/ws/oldwsfile.h"
#include "core/ws/wsaccess.h"
#include "korvid/channels.h"
#include "core/lang/menurecords.h"
#include "korvid/cmdoptions.h"
#include "korvid/cmdwindows.h"
#include "korvid/tuning.h"
#include "korvid/windowmenus.h"
#include "korvid/context.h"
#include "korvid/crashlog.h"
#include "korvid/palette.h"
#include "korvid/plotqueue.h"
#include "korvid/refresh.h"
#include "korvid/runcommand.h"
#include "korvid/screendraw.h"
#include "korvid/settings.h"
#include "core/graphics/images.h"
#include "korvid/outdevices.h"
#include "korvid/rubberband.h"
#include "korvid/viewmarkers.h"
#include "core/lang/runsets.h"

const char* const kGuiRootMissingText =
    "The environment variable GUIROOTDIR is not defined.  Define it in the registry under "
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Plenor\\Quorbyx.";
const char* const kMessageBoxCaption = "PlenorCAD Message";

namespace {

// Cuts the text to the buffer, terminator included; starterror must therefore really hold
// kStartErrorSize bytes.
void copystart(char* starterror, const char* text) {
  std::snprintf(starterror, kStartErrorSize, "%s", text);
}

bool iscurrentfolder(const zsearchentry* e) { return std::strcmp(e->path, ".\\") == 0; }

// A copy of the search list with the current folder's entries moved behind
// the library folders: a file dropped into the working folder must not take
// the place of the installation's start-up file.
zsearchentry* librariesfirst(const zsearchentry* list) {
  zsearchentry* head = nullptr;
  zsearchentry** tail = &head;
  for (int pass = 0; pass < 2; ++pass) {
    for (const zsearchentry* e = list; e != nullptr; e = e->next) {
      // The first pass takes every folder but the current one, the second only the current one.
      // Within both groups the order stays, so ".\", A, B becomes A, B, ".\".
      if (iscurrentfolder(e) != (pass == 1)) continue;
      zsearchentry* copy = newsearchentryrecord();
      *copy = *e;
      // The copied record still points into the source list. Without this the new list would run
      // on into the old one, and releasing the copy would release the original's entries too.
      copy->next = nullptr;
      *tail = copy;
      tail = &copy->next;
    }
  }
  return head;
}

}  // namespace

// Does nothing without a work record, so it has to run after initcore(). When the option is given
// twice, the later name overwrites the earlier one.
void parsestartoptions(const char* text) {
  if (gwork == nullptr || text == nullptr) return;
  const char* p = text;
  while (*p != '\0') {
    while (*p == ' ') ++p;
    const char* word = p;
    while (*p != '\0' && *p != ' ') ++p;
    const size_t length = static_cast<size_t>(p - word);
    if (length < 2 || (word[0] != '-' && word[0] != '/')) continue;
    // "/home/x" is passed over as a path. A word that begins with "-" is not tested, so
    // "-R/home/x" still gives the name "/home/x".
    if (word[0] == '/' && std::memchr(word + 1, '/', length - 1) != nullptr) continue;
    if (!std::isalpha(static_cast<unsigned char>(word[1]))) continue;
    if (std::toupper(static_cast<unsigned char>(word[1])) != 'R') continue;
    // The name may follow the letter at once or after blanks.
    const char* name = word + 2;
    // True only for a bare two-character option. The next word is then the name whatever it begins
    // with, and an option at the end of the text stores an empty name.
    if (name == p)
      while (*name == ' ') ++name;
    const char* end = name;
    while (*end != '\0' && *end != ' ') ++end;
    size_t n = static_cast<size_t>(end - name);
    if (n >= sizeof gwork->expr.argfilename) n = sizeof gwork->expr.argfilename - 1;
    std::memcpy(gwork->expr.argfilename, name, n);
    gwork->expr.argfilename[n] = '\0';
    // Goes on behind the name, so that the name itself is not read as another option.
    p = end;
  }
}

// The system file holds the arguments with a NUL after each. The search starts at the first NUL,
// which skips the program's name: "prog", "-R", "a" gives "-R a". An unreadable file gives an
// empty text. Blanks inside an argument look the same as the joining blanks afterwards.
std::string processarguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string text;
  size_t at = all.find('\0');
  while (at != std::string::npos && at + 1 < all.size()) {
    const size_t next = all.find('\0', at + 1);
    const std::string arg = all.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
    if (!text.empty()) text += ' ';
    text += arg;
    at = next;
  }
  return text;
}

// The order matters: the option parser writes to the work record, and the product key must be set
// before the search list and GUIROOTDIR are looked up, since a lookup without it skips that key.
// Without GUIROOTDIR the start ends early and the plot queue, the menu pool and the display check
// are not reached.
int startcore(char* starterror) {
  starterror[0] = '\0';
  initcore();
  parsestartoptions(processarguments().c_str());
  resetcmdoptions();
  installsignal();
  installfaulthandlers();
  setproductkey(kProductKeyPath);
  preparecrashlog();
  buildsearchlist();
  if (getenvsetting("GUIROOTDIR")[0] == '\0') {
    copystart(starterror, kGuiRootMissingText);
    return 0;
  }
  // The low-fragmentation heap request has no counterpart here.
  createplotqueue();
  resetmenupool();
  latedefaults();
  startchecks(starterror);
  return starterror[0] == '\0' ? 1 : 0;
}

void startchecks(char* starterror) {
  starterror[0] = '\0';
  // A code the display check leaves stays for the caller to see.
  clearmsg();
  // The returned text is owned here and released with delete[] once it is copied.
  if (char* text = checkdisplaycaps()) {
    copystart(starterror, text);
    delete[] text;
  }
  // Also done after a failed display check; the caller learns of the failure from starterror
  // alone.
  gcmdoptions.menupick = 1;
  setstartchecked();
}

// "12.1.4en" loses its tag, then its last part, and "12.1" gives 12 * 100 + 1 = 1201. The tag is
// cut without a look at it, so "12.1" given bare becomes "12" and gives 1200. "6.5en" gives 605,
// which is raised to 680. Needs the work record.
void setcoreversion(const char* versiontext) {
  std::string t = versiontext != nullptr ? versiontext : "";
  // The last two characters are a language tag ("en"); a text of one
  // character is taken whole.
  if (t.size() >= 2) t.resize(t.size() - 2);
  size_t first = t.find('.');
  size_t last = t.rfind('.');
  if (last != std::string::npos && last != first) t.resize(last);
  long major = 0;
  long minor = 0;
  first = t.find('.');
  major = std::strtol(t.substr(0, first).c_str(), nullptr, 10);
  if (first != std::string::npos) minor = std::strtol(t.substr(first + 1).c_str(), nullptr, 10);
  const long v = major * 100 + minor;
  if (v > 0 && v < 32767) gwork->version = static_cast<int32_t>(v);
  if (gwork->version <= 680) gwork->version = 680;
}

namespace {

char gstartversion[12];

// The kept text goes into the work record only where nothing was set there.
void seedversiontext() {
  if (gwork != nullptr && gwork->versiontext[0] == '\0')
    std::snprintf(gwork->versiontext, sizeof gwork->versiontext, "%.9s", gstartversion);
}

}  // namespace

void setversiontext(const char* versiontext) {
  std::snprintf(gstartversion, sizeof gstartversion, "%.11s", versiontext != nullptr ? versiontext : "");
}

const char* getstartversiontext() { return gstartversion; }

// The document and view are static, so they are cleared at each call and a nested call would
// overwrite them. The reordered search list is current only while the command runs.
int iinitstartup_impl() {
  zdoc_tag* saveddoc = getcurdoc();
  zview_tag* savedview = getcurview();
  static zdoc_tag doc;
  static zview_tag view;
  doc = zdoc_tag{};
  view = zview_tag{};
  iinitdoc_impl(&doc);
  setcurdoc(&doc);
  iinitview_impl(&view);
  zsearchentry* list = getsearchlist();
  zsearchentry* ordered = librariesfirst(list);
  setsearchlist(ordered);
  const int ok = iruncommand_impl(&doc, &view, nullptr, "EXE QORVELSTARTUP", gifacemsg);
  // The original list is put back before the copy is released, so the current list does not point
  // at freed entries.
  setsearchlist(list);
  freesearchentries(ordered);
  // Neither pointer may still name the temporary pair while it is taken down.
  setcurdoc(nullptr);
  setcurview(nullptr);
  idestroydoc_impl(&doc);
  freeview(&view);
  setcurdoc(saveddoc);
  setcurview(savedview);
  return ok;
}

// The version text is kept before the start and seeded after it, even when the start failed,
// because the work record does not exist earlier. A failed start returns 0 without running the
// start-up command.
int iinit_impl(const char* versiontext) {
  setversiontext(versiontext);
  char starterror[kStartErrorSize];
  const int started = startcore(starterror);
  seedversiontext();
  if (starterror[0] != '\0') showinfobox(starterror);
  if (started == 0) return 0;
  setcoreversion(versiontext);
  return iinitstartup_impl();
}

// Returns 0 on success, 1 when the core start failed and 3 when only the start-up command failed.
// The error text is left to the caller and no box is shown.
int iinit_byErrorCodes_impl(const char* versiontext, char* starterror) {
  starterror[0] = '\0';
  setversiontext(versiontext);
  const int started = startcore(starterror);
  seedversiontext();
  if (started == 0) return 1;
  setcoreversion(versiontext);
  return iinitstartup_impl() == 1 ? 0 : 3;
}

// The item free lists (core/model/items.cpp).
void freeitempools();

void freecorepools() {
  // Styles hand their filter blocks back before the block pool goes.
  freeplotstyles();
  freestylepools();
  freedevicemaps();
  if (gwork != nullptr) {
    freemacros();
    dropexprlists();
    freelistvarcache();
    // Nodes still in use go back to their pools first, so that the pool
    // releases below free them too instead of leaving them behind.
    releasescan();
    clearselruns();
  }
  releaseworklist();
  freeundopools();
  iclearrefreshlists();
  freeselitemrefpool();
  freerangepool();
  freeboxpool();
  freenodepool();
  freesecheadpool();
  freeplacementpool();
  freesearchpools();
  freeselblockpool();
  freeitemgrouppool();
  freelistnodepool();
  freeexprpool();
  freepromptpanels();
  freebridgepools();
  freelooppools();
  freepools3d();
  freestrokeglyphs();
  freeborderpaths();
  freerecordnodes();
  freewsspare();
  freeoldws();
  freeplotqueue();
  freeformlevels();
  freesubroutines();
  freedictionaries();
  freerecentitems();
  endrubberitems();
  freemenurecords();
  freekeytables();
  freedevicescaling();
  freedevicepools();
  freescreenstates();
  freescreenpalette();
  freeoutdevices();
  freeimagestore();
  freeimagerowbufs();
  freepalettelist();
  // Detached before its entries are released; a second call then finds no list.
  zsearchentry* list = getsearchlist();
  setsearchlist(nullptr);
  freesearchentries(list);
  // Last: the releases above may still hand items back.
  freeitempools();
}

// The command windows are closed only when no message is pending, the command text is scanned to
// its end and no GUI runs. The pools go before the work record because releasing macros,
// expression lists and scan nodes depends on it.
void iend_impl() {
  if (gwork != nullptr && msgok() && gwork->scanpos >= gwork->nextcmdlen && getguirunning() == 0)
    closecmdwindows();
  freecorepools();
  freeworkrecord();
}

int iend_core(int closeall) {
  if (gwork != nullptr) {
    closeallfiles();
    // A code left by closing the files would otherwise keep iend_impl() from closing the command
    // windows.
    clearmsg();
  }
  iend_impl();
  // Only the low byte counts: 256 leaves the streams open.
  if ((closeall & 0xff) != 0) {
    std::fflush(nullptr);
    fcloseall();  // the count of streams closed is not known here
  }
  return 0;
}

void isetversioninfo_impl(const char* version, const char* build) {
  std::snprintf(gwork->versiontext, sizeof gwork->versiontext, "%.9s", version != nullptr ? version : "");
  std::snprintf(gwork->buildtext, sizeof gwork->buildtext, "%.9s", build != nullptr ? build : "");
}

// Points into the work record, so the text is gone once that is released.
const char* getversiontext() { return gwork->versiontext; }
const char* getbuildtext() { return gwork->buildtext; }

// For version 1201, n is 16010: 16, then 10 / 10 as "01", then 0, and 12010 / 1000 prints as
// 12.01. The date is a fixed text.
void formatversionheading(char* out, int size) {
  const int n = gwork->version * 10 + 4000;
  std::snprintf(out, static_cast<size_t>(size), "Version %d.%02d.%d PlenorCAD %4.2f %s", n / 1000,
                (n % 1000) / 10, n % 10, (n - 4000) / 1000.0, "Jun 1 2004");
}

void iKorvidCmdWindowWriteHeading_impl() {
  outline("");
  outtext("         ");
  outchar(144);
  outline("Ruxo-Graphics Korvid");
  char line[120];
  formatversionheading(line, sizeof line);
  outline(line);
  outline("");
}
