#include "iface/appsettings.h"

#include <cstdio>

#include "core/model/work.h"
#include "iface/frame.h"

void isetplacesandformat(float factor, int places, char format) {
  frinline([&] {
    if (coresettings == nullptr) return;
    if (factor == 1.0f) {
      coresettings->metricdecimals = static_cast<int16_t>(places);
      coresettings->metricformat = format;
    } else {
      coresettings->inchdecimals = static_cast<int16_t>(places);
      coresettings->inchformat = format;
    }
  });
}

void isetrulelabels(float size, int rotateparallel, float spacing, int placeabove, int generictype) {
  frinline([&] {
    if (coresettings == nullptr) return;
    coresettings->rulelabelsize = size;
    coresettings->rulelabelspacing = spacing;
    coresettings->rulelabels[0] = static_cast<uint8_t>(rotateparallel != 0);
    coresettings->rulelabels[1] = static_cast<uint8_t>(placeabove != 0);
    coresettings->rulelabels[2] = static_cast<uint8_t>(generictype != 0);
  });
}

int isetdeffont(const char* font, const char* dimfont) {
  return frinline([&] {
    if (coresettings == nullptr) return 0;
    std::snprintf(coresettings->deffont, sizeof coresettings->deffont, "%s", font != nullptr ? font : "");
    std::snprintf(coresettings->deffontfile, sizeof coresettings->deffontfile, "%s", dimfont != nullptr ? dimfont : "");
    return 1;
  });
}

void iSetDatabaseEnabled(int enabled) {
  frinline([&] {
    if (gwork != nullptr) gwork->dbenabled = static_cast<uint8_t>(enabled != 0);
  });
}

void iSetDropoutParams(float length1, float width1, float length2, float width2, int checkpointage) {
  frinline([&] {
    if (gwork == nullptr) return;
    gwork->dropoutparams[0] = length1;
    gwork->dropoutparams[1] = width1;
    gwork->dropoutparams[2] = length2;
    gwork->dropoutparams[3] = width2;
    gwork->dropoutflag = static_cast<uint8_t>(checkpointage != 0);
  });
}
