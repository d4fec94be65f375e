// The PUNch verb: checks its driver list, keywords and section, opens the
// punch channel of its device, sends the device's preamble lines and the
// section's items through the punch output.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/lang/cmdtransform.h"
#include "core/func/execlevels.h"
#include "core/lang/consoleline.h"
#include "core/lang/engineutil.h"
#include "core/lang/handlers.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/model/consoleask.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/outstages.h"
#include "core/model/selfilter.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "korvid/channels.h"
#include "korvid/context.h"
#include "korvid/handlers.h"
#include "korvid/punchdevice.h"
#include "plot/paint.h"
#include "plot/punchout.h"

namespace {

constexpr int kDeviceNameSize = 260;

// The name set by DEVICE for the drivers; cleared by every PUNch.
char deviceoverride[kDeviceNameSize] = "";

bool startswith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Sends one line; false (the code set, the line its parameter) when it
// could not be sent.
bool sendline(zpunchchannel* channel, const std::string& line) {
  std::string text = line.substr(0, kPunchLineMax);
  sendpunchline(channel, text.c_str(), static_cast<int>(text.size()));
  setmsgparam(text.c_str(), static_cast<int>(text.size()));
  return msgok();
}

// The free word s of the command (1-based), at most 259 characters.
std::string freeword(int s) {
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  if (s > slot.textcount) return std::string();
  int length = 0;
  const char* text = cmdtextslot(slot.firsttext + s - 1, &length);
  if (text == nullptr) return std::string();
  if (length > kDeviceNameSize - 1) length = kDeviceNameSize - 1;
  return std::string(text, static_cast<size_t>(length));
}

// The section of the view is not the document's top section.
bool inasubsection(const zdoc_tag* doc, const zview_tag* view) {
  if (view == nullptr) return false;
  return view->workenv.depth != 0 || view->workenv.node != doc->rootsection;
}

// Asks whether to go on in a sub-section; false when the command ends.
bool confirmsubsection() {
  newline();
  outline("The current section is not \":\".");
  outtext("Continue with this PUNCH command ? ");
  bool yes = false;
  bool leave = false;
  askyesnoexit(&yes, &leave);
  // Exit ends the running command files with the command.
  if (leave) unwindlevels(1, 0, 0);
  return yes && !leave;
}

}  // namespace

int setmsgparam(const char* text, int length) {
  if (msgok() || text == nullptr || length <= 0) return 0;
  const int n = std::min<int>(length, static_cast<int>(sizeof gwork->zmexittext) - 2);
  std::memcpy(gwork->zmexittext, text, static_cast<size_t>(n));
  gwork->zmexittext[n] = '\0';
  gwork->zmexitlen = static_cast<int16_t>(n);
  return n;
}

void punchdevice(zpunchchannel** channel, const char* device, const zfileiofns_tag* source,
                 const char* const* extralines) {
  *channel = nullptr;
  deviceoverride[0] = '\0';
  if (!haskey(KEY_OUTPUT) && haskey(KEY_DEVICE)) {
    getkeytext(KEY_DEVICE, deviceoverride, sizeof deviceoverride);
    if (!msgok()) return;
  }
  const int freecount = keyslot(kFreeValuesKey).textcount;
  std::string name;
  bool named = false;
  if (device != nullptr || freecount > 0) {
    name = device != nullptr ? std::string(device).substr(0, kDeviceNameSize - 1) : freeword(1);
    named = true;
    openpunchchannel(name.c_str(), channel);
  }
  bool unknown = false;
  if (!named || msgis("UDVNAM")) {
    unknown = named;
    if (named) closepunchchannel(channel);
    clearmsg();
    openpunchchannel("", channel);
  }
  if (msgok() && unknown) setmsg("UDVNAM");
  const bool exchange = startswith(name.c_str(), "CFF") || startswith(name.c_str(), "DDES");
  if (msgok() && exchange) {
    const zdoc_tag* doc = getcurdoc();
    char wsname[kChannelNameSize];
    if (getdocfilename(doc, wsname, sizeof wsname) && wsname[0] != '\0')
      sendline(*channel, std::string("JOB=") + wsname);
  }
  if (msgok() && named && !unknown) {
    for (int s = 2; s <= freecount && msgok(); ++s) sendline(*channel, freeword(s));
  }
  if (msgok() && haskey(KEY_OUTPUT) && source == nullptr) {
    char out[kChannelNameSize];
    getkeypath(KEY_OUTPUT, out);
    if (msgok()) sendline(*channel, std::string("OUT=") + out);
  }
  if (msgok() && gettunename()[0] != '\0' && exchange) sendline(*channel, std::string("PAR=") + gettunename());
  if (msgok() && source != nullptr) {
    setfileiofns(source);
    sendline(*channel, "SER");
  }
  if (msgok() && extralines != nullptr) {
    for (const char* const* l = extralines; *l != nullptr && msgok(); ++l) sendline(*channel, *l);
  }
  if (!msgok()) closepunchchannel(channel);
}

void punchcommand(const char* device, const zfileiofns_tag* source, const char* const* extralines) {
  // Under the window front end the files come through its callbacks.
  if (source == nullptr && getguirunning() != 0) source = getfileiofns();
  char drivers[kPunchListSize];
  listpunchdrivers(drivers);
  if (drivers[0] == '\0') {
    setmsg("UPUDRV");
    return;
  }
  clearmsg();
  readtunedevsize();
  if (!msgok()) return;
  if (haskey(KEY_LEVEL) || haskey(KEY_PAPER)) {
    setmsg("UIKCON");
    return;
  }
  zenviron section {};
  if (!haskey(KEY_FILE) && !haskey(KEY_SECTION)) {
    zdoc_tag* doc = getcurdoc();
    if (doc == nullptr || (doc->loaded & 0xFF) == 0) {
      setmsg("UWSCUR");
      return;
    }
    const bool keyboard = getguirunning() == 0 && gwork->execlevel == 0;
    if (keyboard && inasubsection(doc, getcurview()) && !confirmsubsection()) return;
  } else {
    getcmdsection(&section, 0);
    if (!msgok()) {
      releasedocref(&section);
      return;
    }
  }
  zpunchchannel* channel = nullptr;
  punchdevice(&channel, device, source, extralines);
  // The items go out through the punch output; the device operations of
  // this system report success without punching.
  if (msgok() && channel != nullptr) {
    zdoc_tag* doc = getcurdoc();
    zview_tag* view = getcurview();
    const zenviron* env = section.node != nullptr ? &section
                          : view != nullptr        ? &view->workenv
                          : doc != nullptr         ? &doc->workenv
                                                   : nullptr;
    ztransform_tag transform{0, 0, 1, 0, 0, 1};
    getcmdtransform(&transform);
    zseldata filter{};
    iinitseldata_impl(&filter);
    if (msgok() && doc != nullptr) {
      initselfilter(doc, 0);
      icopyseldata_impl(&commandfilter, &filter);
    }
    // The process list is checked once here; the walk takes its items in
    // process order.
    if (msgok() && doc != nullptr) {
      zstageholder process{};
      buildstages(doc, &process, false);
      freestages(doc, &process.first);
    }
    const zpunchops ops;
    if (msgok() && env != nullptr) {
      setplotprocess(true);
      punchsection(&ops, &transform, &filter, env);
      setplotprocess(false);
    }
    idelseldata_impl(&filter);
  }
  closepunchchannel(&channel);
  releasedocref(&section);
}

void cmdpunch() { punchcommand(nullptr, nullptr, nullptr); }
