/*
 * Passes front-end options and status values into and out of two shared records, coresettings and
 * gwork. Each body runs inside frinline and first tests that its record exists: without it setters
 * change nothing and getters give zero or leave the caller's outputs untouched. Values are
 * narrowed to the field's type as they are stored, and most yes/no options become 0 or 1. Nothing
 * is computed or kept here, so the last call for a field wins.
 */
#include "iface/appsettings.h"

#include <cmath>
#include <cstdio>

#include "core/lang/errorreport.h"
#include "core/model/work.h"
#include "iface/frame.h"

// The factor only chooses which of two independent sets is written. For example 1.004 differs from
// 1 by 0.004 and sets the metric places and format, while 25.4 sets the inch ones; the other set
// keeps its values.
int isetplacesandformat(float factor, int places, char format) {
  return frinline([&] {
    if (coresettings == nullptr) return 0;
    if (std::fabs(factor - 1.0f) <= 0.005f) {
      coresettings->metricdecimals = static_cast<int16_t>(places);
      coresettings->metricformat = format;
    } else {
      coresettings->inchdecimals = static_cast<int16_t>(places);
      coresettings->inchformat = format;
    }
    return 0;
  });
}

// Uses the same 0.005 limit as the setter, so a factor reads back the set it wrote. Either output
// may be null. The result is 0 with or without settings, so callers cannot tell from it whether
// the outputs were filled.
int igetplacesandformat(float factor, int* places, char* format) {
  return frinline([&] {
    if (coresettings == nullptr) return 0;
    const bool metric = std::fabs(factor - 1.0f) <= 0.005f;
    if (places != nullptr) *places = metric ? coresettings->metricdecimals : coresettings->inchdecimals;
    if (format != nullptr) *format = metric ? coresettings->metricformat : coresettings->inchformat;
    return 0;
  });
}

void isetrulelabels(float size, int rotateparallel, float spacing, int placeabove, int generictype) {
  frinline([&] {
    if (coresettings == nullptr) return;
    coresettings->rulelabelsize = size;
    coresettings->rulelabelspacing = spacing;
    // The slots are fixed: 0 parallel, 1 above, 2 generic type. igetrulelabels reads them by the
    // same numbers, so change both together.
    coresettings->rulelabels[0] = static_cast<uint8_t>(rotateparallel != 0);
    coresettings->rulelabels[1] = static_cast<uint8_t>(placeabove != 0);
    coresettings->rulelabels[2] = static_cast<uint8_t>(generictype != 0);
  });
}

int isetdeffont(const char* font, const char* dimfont) {
  return frinline([&] {
    if (coresettings == nullptr) return 0;
    // A null name is stored as an empty string. The "%s" format keeps a percent sign in a name
    // from being read as a directive, and snprintf cuts a long name but still ends it with a zero
    // byte.
    std::snprintf(coresettings->deffont, sizeof coresettings->deffont, "%s", font != nullptr ? font : "");
    std::snprintf(coresettings->deffontfile, sizeof coresettings->deffontfile, "%s", dimfont != nullptr ? dimfont : "");
    return 1;
  });
}

int iSetDatabaseEnabled(int enabled) {
  return frinline([&] {
    if (gwork == nullptr) return 0;
    gwork->dbenabled = static_cast<uint8_t>(enabled != 0);
    return static_cast<int>(gwork->dbenabled);
  });
}

void iSetDropoutParams(float length1, float width1, float length2, float width2, int checkpointage) {
  frinline([&] {
    if (gwork == nullptr) return;
    // Slots run length, width, length, width, the order in which iGetDropoutParams reads them
    // back.
    gwork->dropoutparams[0] = length1;
    gwork->dropoutparams[1] = width1;
    gwork->dropoutparams[2] = length2;
    gwork->dropoutparams[3] = width2;
    gwork->dropoutflag = static_cast<uint8_t>(checkpointage != 0);
  });
}

void igetrulelabels(float* size, uint8_t* rotateparallel, float* spacing, uint8_t* placeabove,
                    uint8_t* generictype) {
  frinline([&] {
    if (coresettings == nullptr) return;
    if (size != nullptr) *size = coresettings->rulelabelsize;
    if (rotateparallel != nullptr) *rotateparallel = coresettings->rulelabels[0];
    if (spacing != nullptr) *spacing = coresettings->rulelabelspacing;
    if (placeabove != nullptr) *placeabove = coresettings->rulelabels[1];
    if (generictype != nullptr) *generictype = coresettings->rulelabels[2];
  });
}

int igetroundovdims(zdoc_tag* /*doc*/) {
  return frinline([] { return coresettings != nullptr ? static_cast<int>(coresettings->roundovdims) : 0; });
}

int isetroundovdims(zdoc_tag* /*doc*/, int flag) {
  return frinline([&] {
    if (coresettings == nullptr) return 0;
    coresettings->roundovdims = static_cast<int16_t>(flag);
    return flag;
  });
}

void iSetPDFOptions(int options) {
  frinline([&] {
    if (coresettings != nullptr) coresettings->pdfoption = static_cast<uint8_t>(options);
  });
}

void isetDxfReader(bool flag) {
  frinline([&] {
    if (coresettings != nullptr) coresettings->dxfreader = static_cast<uint8_t>(flag ? 1 : 0);
  });
}

void iGetDropoutParams(float& length1, float& width1, float& length2, float& width2, bool& checkpointage) {
  frinline([&] {
    // The references keep what the caller put in them when there is no work record, so set them
    // before the call.
    if (gwork == nullptr) return;
    length1 = gwork->dropoutparams[0];
    width1 = gwork->dropoutparams[1];
    length2 = gwork->dropoutparams[2];
    width2 = gwork->dropoutparams[3];
    checkpointage = gwork->dropoutflag != 0;
  });
}

int iGetCheckBitFnct() {
  return frinline([] { return gwork != nullptr ? gwork->checkbitfn : 0; });
}

// Hands back the number given even when there is no work record to hold it; iGetCheckBitFnct then
// still answers 0.
int iSetCheckBitFnct(int number) {
  return frinline([&] {
    if (gwork != nullptr) gwork->checkbitfn = number;
    return number;
  });
}

int iIsDatabaseEnabled() {
  return frinline([] { return gwork != nullptr ? static_cast<int>(gwork->dbenabled) : 0; });
}

int iIsDatabaseConnected() {
  return frinline([] { return gwork != nullptr ? static_cast<int>(gwork->dbconnected) : 0; });
}

int iSetDatabaseConnected(int connected) {
  return frinline([&] {
    if (gwork == nullptr) return 0;
    gwork->dbconnected = static_cast<uint8_t>(connected != 0);
    return static_cast<int>(gwork->dbconnected);
  });
}

float igetcmdresult() {
  return frinline([] { return gwork != nullptr ? gwork->cmdresult : 0.0f; });
}

uint8_t igetdocplotinterrupt() {
  // The raw stop byte is handed out only while stoprequested agrees; otherwise the answer is 0,
  // whatever the byte holds.
  return frinline([]() -> uint8_t { return gwork != nullptr && stoprequested(gwork) ? gwork->stopflag : 0; });
}

void isetprintingflag(int flag) {
  frinline([&] {
    if (gwork != nullptr) gwork->printing = static_cast<uint8_t>(flag);
  });
}

uint8_t itraceison() {
  return frinline([] { return gtrace.commands; });
}
