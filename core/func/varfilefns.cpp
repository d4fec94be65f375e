// Functions that ask about the environment of a design rather than its
// geometry: variables (do they exist, where are they used), files (do they
// exist, of what kind, can they be written, when were they changed),
// numbered channels at their end, date conversions and the button texts of
// standard menus; and the front end's listing and renaming of the variables
// of an expression.
//
// File names come from expressions, and so from design files: they are only
// ever looked at (through the path helper), never opened for anything but
// reading their first block, and never run. A web address is only read (its
// first block, to tell whether it exists and of what kind), never written.
#include <sys/stat.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "core/func/builtins.h"
#include "core/func/exprhelpers.h"
#include "core/func/fnhelpers.h"
#include "core/func/valuestack.h"
#include "core/func/varfns.h"
#include "core/lang/cmdscan.h"
#include "core/lang/exprparse.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/filehelpers.h"
#include "core/model/filetype.h"
#include "core/model/searchlist.h"
#include "core/model/work.h"
#include "core/ws/cmdlog.h"
#include "korvid/channels.h"
#include "korvid/context.h"
#include "korvid/devices.h"
#include "korvid/settings.h"
#include "platform/base/paths.h"

namespace {

constexpr int kMaxFileName = 259;  // names of 260 characters or more are refused

bool poptext(std::string* out) {
  static char buf[kTextArgSize + 1];
  int len = 0;
  if (!toptext(buf, &len)) return false;
  out->assign(buf, static_cast<size_t>(len));
  droptext();
  return true;
}

// ---------------------------------------------------------------- variables

void varexists() {
  std::string name;
  if (!poptext(&name)) return;
  zvarname path{};
  if (!parsevarnametext(name.c_str(), &path)) return;
  float result = 0;
  if (zdoc_tag* doc = getcurdoc()) {
    zvarnode* node = nullptr;
    int position = 0;
    uint16_t index = 0;
    lookupvar(doc, &path, 0, &node, &position, &index);
    clearmsg();
    result = index != 0 ? 1.0f : 0.0f;
  }
  pushreal(result);
}

void varused(int index) {
  std::string text, name;
  if (!needtexts(2) || !poptext(&text) || !poptext(&name)) return;
  const int n = countvaruses(1, index, name.c_str(), text.c_str());
  if (n < 0) {
    if (msgok()) setmsg("UIDINV");
    return;
  }
  pushreal(static_cast<float>(n));
}

void varusedinlog() {
  std::string name;
  if (!poptext(&name)) return;
  zvarname path{};
  if (!parsevarnametext(name.c_str(), &path)) return;
  int found = 0;
  zdoc_tag* doc = getcurdoc();
  if (doc != nullptr) {
    auto scan = std::make_unique<zlogscan>();
    auto text = std::make_unique<char[]>(kLogTextSize);
    if (beginlogscan(doc, scan.get()) != 0) {
      while (found == 0 && igetnextresizecmd_impl(scan.get(), text.get()) != kLogEnd) {
        const int n = scanvarrefs(1, &path, text.get(), true);
        clearmsg();
        if (n >= 1) found = n;
      }
    }
    clearmsg();
  }
  pushreal(static_cast<float>(found));
}

// ---------------------------------------------------------------- files

// The name as written, quotes taken off ('it''s' names it's).
std::string unquote(const std::string& s) {
  if (s.size() >= 2 && (s.front() == '\'' || s.front() == '"') && s.back() == s.front()) {
    const char q = s.front();
    std::string out;
    for (size_t i = 1; i + 1 < s.size(); ++i) {
      out.push_back(s[i]);
      if (s[i] == q && i + 2 < s.size() && s[i + 1] == q) ++i;
    }
    return out;
  }
  return s;
}

// A name of this machine's files (a web address is not one: it is neither
// written to nor stamped with a time here).
bool localname(const std::string& name) {
  return !name.empty() && name.size() <= static_cast<size_t>(kMaxFileName) && !ishttppath(name.c_str());
}

// The file type of what a web address gives, from its first 1,024 bytes as
// for a file here; -1 when the address cannot be opened.
int addresstypeof(const std::string& url) {
  int32_t handle = -1;
  if (openurl(url.c_str(), &handle) < 0 || handle < 0) return -1;
  char buffer[1024] = {};
  int got = 0;
  while (got < static_cast<int>(sizeof buffer)) {
    const int n = readurl(handle, buffer + got, static_cast<int>(sizeof buffer) - got);
    if (n <= 0) break;
    got += n;
  }
  closeurl(handle);
  return igetwsptype_impl(buffer);
}

int filetypeof(const std::string& path) {
  const int type = getfiletypebyname(nullptr, path.c_str());
  clearmsg();
  return type;
}

void fileexists() {
  float modevalue = 0;
  if (!needreals(1) || !needtexts(1)) return;
  modevalue = realat(0);
  std::string name;
  if (!poptext(&name)) return;
  name = unquote(name);
  const int mode = clampedint(std::trunc(modevalue + 0.5f));
  float result = 0;
  // A web address exists when it can be opened; it is tested as it stands,
  // never joined to a folder of the search list.
  const bool address = mode == 0 && !name.empty() && name.size() <= static_cast<size_t>(kMaxFileName) &&
                       ishttppath(name.c_str());
  if (address) {
    const int type = addresstypeof(name);
    if (type >= 0) result = static_cast<float>(type + 1);
  } else if (localname(name)) {
    std::string found;
    if (mode == 0) {
      if (testfileexists(name.c_str())) found = name;
    } else {
      const int kind = mode == 1 ? kSearchText : kSearchSkip;
      for (zsearchentry* e = getsearchlist(); e != nullptr && found.empty(); e = e->next) {
        if (e->kind != kind) continue;
        char joined[kMaxFileName + 1];
        makefilepath(e->path, name.c_str(), joined);
        if (testfileexists(joined)) found = joined;
      }
    }
    if (!found.empty()) result = static_cast<float>(filetypeof(found) + 1);
  }
  clearmsg();
  realat(0) = result;
}

void writeable() {
  std::string name;
  if (!poptext(&name)) return;
  const bool ok = localname(name) && canwritefile(name.c_str());
  clearmsg();
  pushreal(ok ? 1.0f : 0.0f);
}

void modtime() {
  if (!needreals(1) || !needtexts(1)) return;
  float modevalue = 0;
  popreal(&modevalue);
  static char buf[kTextArgSize + 1];
  int len = 0;
  if (!toptext(buf, &len)) return;
  const std::string name(buf, static_cast<size_t>(len));
  struct stat sb {};
  if (!localname(name) || ::stat(qb::tosyspath(qb::resolvepath(name)).c_str(), &sb) != 0) {
    replacetoptext("", 0);
    return;
  }
  char out[64];
  formatfiletime(clampedint(std::trunc(modevalue)), out, sb);
  replacetoptext(out, static_cast<int>(std::strlen(out)));
}

void endoffile() {
  if (!needreals(1)) return;
  const float x = realat(0);
  const double r = std::floor(static_cast<double>(x) + 0.5);
  if (r < 1.0 || r > 8.0) {
    setmsg("UIDVAL");
    return;
  }
  const zchannel& c = gwork->channeltable[static_cast<int>(r)];
  realat(0) = (c.device != nullptr && channeleof(c.device)) ? 1.0f : 0.0f;
}

// ---------------------------------------------------------------- dates

// Formats with the user's time locale; numbers elsewhere stay in "C".
std::string formatdate(const struct tm& t, int form) {
  const char* fmt = form == 1 ? "%x" : form == 2 ? "%A, %B %d, %Y" : form == 3 ? "%c" : "%A, %B %d, %Y %X";
  const char* current = std::setlocale(LC_TIME, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  std::setlocale(LC_TIME, "");
  char out[kTextArgSize];
  const size_t n = std::strftime(out, sizeof out, fmt, &t);
  std::setlocale(LC_TIME, saved.c_str());
  return std::string(out, n);
}

void dateconv() {
  if (!needreals(2) || !needtexts(1)) return;
  const int out = clampedint(std::floor(realat(0) + 0.5f));
  const int in = clampedint(std::floor(realat(1) + 0.5f));
  static char buf[kTextArgSize + 1];
  int len = 0;
  if (!toptext(buf, &len)) return;
  buf[len] = '\0';
  float dummy;
  popreal(&dummy);
  popreal(&dummy);
  if (len == 0) return;
  struct tm t {};
  if (in == 1 || in == 2) {
    int a = 0, b = 0, c = 0;
    if (std::sscanf(buf, in == 1 ? "%d/%d/%d" : "%d-%d-%d", &a, &b, &c) != 3) {
      setmsg("UIDARG");
      return;
    }
    t.tm_mon = (in == 1 ? a : b) - 1;
    t.tm_mday = in == 1 ? b : c;
    t.tm_year = (in == 1 ? c : a) - 1900;
    t.tm_isdst = -1;
    if (std::mktime(&t) == static_cast<time_t>(-1)) {
      setmsg("UIDARG");
      return;
    }
  } else if (in == 3) {
    long long ms = 0;
    std::sscanf(buf, "%lld", &ms);
    const long long s = ms / 1000;
    // Times before 1970 or past what the calendar routines reach are refused.
    if (s < 0 || s > 32503680000LL) {
      setmsg("UIDARG");
      return;
    }
    const time_t tt = static_cast<time_t>(s);
    if (localtime_r(&tt, &t) == nullptr) {
      setmsg("UIDARG");
      return;
    }
  } else {
    setmsg("UIDARG");
    return;
  }
  if (out < 1 || out > 4) {
    setmsg("UIDARG");
    return;
  }
  const std::string r = formatdate(t, out);
  replacetoptext(r.data(), static_cast<int>(r.size()));
}

void radbutext() {
  if (!needreals(3)) return;
  const int b = clampedint(realat(0)), g = clampedint(realat(1)), m = clampedint(realat(2));
  float dummy;
  for (int i = 0; i < 3; ++i) popreal(&dummy);
  char name[64];
  std::snprintf(name, sizeof name, "STDV.M%d.RAD%d.B%d$", m, g, b);
  static char text[kVarTextSize + 1];
  text[0] = '\0';
  if (zdoc_tag* doc = getcurdoc()) {
    const zcmdtextkeeper keep;
    gettextvarbyname(doc, name, text);
  }
  clearmsg();
  pushtext(text, static_cast<int>(std::strlen(text)));
}

}  // namespace

void varfilefunction(int index) {
  switch (index) {
    case FUNC_VAREXISTS: return varexists();
    case FUNC_VARUSED: case FUNC_VARUSEDC: return varused(index);
    case FUNC_VARUSEDL: return varusedinlog();
    case FUNC_FILEEXISTS: return fileexists();
    case FUNC_WRITEABLE: return writeable();
    case FUNC_MODTIME: return modtime();
    case FUNC_EOF: return endoffile();
    case FUNC_DATECONV: return dateconv();
    case FUNC_RADBUTEXT: return radbutext();
    default: return;
  }
}

int igetvarsused_impl(const char* text, char* buffer, int slots) {
  int count = -1;
  {
    zparsekeeper keep;
    clearmsg();
    gvarscan = zvarscan{};
    gvarscan.mode = 2;
    zexprnode* root = nullptr;
    if (parseexprtext(text, EXPR_TEXT, &root)) count = gvarscan.count;
    gvarscan.mode = 0;
  }
  clearmsg();
  if (count < 0) return -1;
  int written = 0;
  for (int i = 0; i < gvarscan.noted && i < slots; ++i) {
    char name[kVarNameSlot + 8] = {};
    int last = 0;
    formatvarname(&gvarscan.refs[i].name, 1, &last, name);
    if (last > kVarNameSlot - 1) last = kVarNameSlot - 1;
    char* slot = buffer + kVarNameSlot * i;
    std::memset(slot, 0, kVarNameSlot);
    std::memcpy(slot, name, static_cast<size_t>(last < 0 ? 0 : last));
    ++written;
  }
  return count > slots ? written : count;
}

int ireplacevqvar_impl(int flag, const char* oldname, const char* newname, char* text) {
  return replacevarrefs(flag, oldname, newname, text, kMaxExprText);
}
