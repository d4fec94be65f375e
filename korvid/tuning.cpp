#include "korvid/tuning.h"

#include <cstring>

#include "core/geom/transform.h"
#include "core/lang/bridgecheck.h"
#include "core/lang/consoleline.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "korvid/cmdoptions.h"
#include "korvid/context.h"
#include "korvid/handlers.h"

namespace {

constexpr int kTable = 5;
constexpr float kStep = 0.005f;

zdevicescaling* gscaling = nullptr;

float unitscale() { return getdocunitscale(); }

void copydevice(char* dest, const char* device) {
  std::memset(dest, 0, kDeviceNameSize);
  if (device == nullptr) return;
  const size_t n = strnlen(device, kDeviceNameSize);
  std::memcpy(dest, device, n);
}

// Lengths of a rising table: each must pass the one before (the first: 0)
// by more than 0.005.
bool rising(const float* values, int count, int stride, int first) {
  float previous = 0.0f;
  for (int i = first; i < count; i += stride) {
    if (!(values[i] - previous > kStep)) return false;
    previous = values[i];
  }
  return true;
}

}  // namespace

const zdevicescaling* finddevicescaling(const char* device) {
  char name[kDeviceNameSize];
  copydevice(name, device);
  for (zdevicescaling* e = gscaling; e != nullptr; e = e->next)
    if (std::memcmp(e->name, name, kDeviceNameSize) == 0) return e;
  return nullptr;
}

ztransform_tag devicescaledtransform(const ztransform_tag& transform, const char* device) {
  const zdevicescaling* e = finddevicescaling(device);
  return e != nullptr ? composedtrans(transform, e->transform) : transform;
}

void freedevicescaling() {
  while (gscaling != nullptr) {
    zdevicescaling* next = gscaling->next;
    delete gscaling;
    gscaling = next;
  }
}

void tunefollowgap(const float* values, int count) {
  if (count > 0) {
    coresettings->followgap = values[0];
    return;
  }
  outtext("  Maxmimum gap for FOLLOW =");
  outnumber(coresettings->followgap / unitscale(), 1, 4);
  newline();
  clearmsg();
}

void tunecursortolerance(const float* values, int count) {
  if (count > 0) {
    gcmdoptions.cursortolerance = values[0];
    return;
  }
  outtext("  Screen CURSOR tolerance =");
  outnumber(gcmdoptions.cursortolerance / unitscale(), 1, 4);
  newline();
}

void tunedevicescaling(const char* device, const float* values, int count) {
  if (count > 0) {
    if (count == 1) {
      setmsg("UIDMIS");
      return;
    }
    if (values[0] < kStep || values[1] < kStep) {
      setmsg("UIDINV");
      return;
    }
    zdevicescaling* e = const_cast<zdevicescaling*>(finddevicescaling(device));
    if (e == nullptr) {
      e = new zdevicescaling{};
      copydevice(e->name, device);
      e->transform = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
      e->next = gscaling;
      gscaling = e;
    }
    e->transform.m11 *= values[0];
    e->transform.m22 *= values[1];
    return;
  }
  const zdevicescaling* e = finddevicescaling(device);
  newline();
  outtext("Current device scaling is ");
  outnumber(e != nullptr ? e->transform.m11 : 1.0, 7, 4);
  outtext(" ");
  outnumber(e != nullptr ? e->transform.m22 : 1.0, 7, 4);
  newline();
}

void tunebridgecounts(zdoc_tag* doc, bool arcs, const float* values, int count) {
  float* table = arcs ? doc->bridging.arclengths : doc->bridging.countlengths;
  if (count > 0) {
    if (count > kTable || !rising(values, count, 1, 0)) {
      setmsg("UITLIM");
      return;
    }
    float old[kTable];
    std::memcpy(old, table, sizeof old);
    for (int i = 0; i < kTable; ++i) table[i] = i < count ? values[i] : 0.0f;
    if (!checkbridgetables(doc)) {
      std::memcpy(table, old, sizeof old);
      setmsg("UITBRI");
    }
    return;
  }
  const float unit = unitscale();
  newline();
  if (table[0] == 0.0f) {
    outline(arcs ? "Default no bridges on arcs." : "Default no bridges on lines.");
    return;
  }
  outline(arcs ? "Default numbers of bridges on arcs:" : "Default numbers of bridges on lines:");
  float previous = 0.0f, beforelast = 0.0f;
  int written = 0;
  for (int i = 0; i < kTable && table[i] != 0.0f; ++i) {
    outnumber(i, 3, 0);
    outtext(" bridges for ");
    outnumber(previous / unit, 6, 4);
    outtext(" < length <= ");
    outnumber(table[i] / unit, 6, 4);
    newline();
    beforelast = previous;
    previous = table[i];
    ++written;
  }
  if (written > 0) {
    outtext("Thereafter, a bridge every ");
    outnumber((previous - beforelast) / unit, 6, 4);
    newline();
  }
}

void tunebridgewidths(zdoc_tag* doc, const float* values, int count) {
  zbritune& b = doc->bridging;
  if (count > 0) {
    // width, length, width, ..., width, checked pair by pair.
    if (count > 2 * kTable - 1) {
      setmsg("UITLIM");
      return;
    }
    float previous = 0.0f;
    for (int i = 0; i < count; i += 2) {
      if (values[i] < 0.0f) {
        setmsg("UITWID");
        return;
      }
      if (i + 1 >= count) break;
      if (i + 2 >= count) {
        setmsg("UIDMIS");  // a length without the width after it
        return;
      }
      if (values[i + 1] < previous + kStep) {
        setmsg("UITLIM");
        return;
      }
      previous = values[i + 1];
    }
    const zbritune old = b;
    for (int i = 0; i < kTable; ++i) {
      b.widths[i] = 2 * i < count ? values[2 * i] : 0.0f;
      b.widthlengths[i] = i > 0 && 2 * i - 1 < count ? values[2 * i - 1] : 0.0f;
    }
    if (!checkbridgetables(doc)) {
      std::memcpy(b.widths, old.widths, sizeof b.widths);
      std::memcpy(b.widthlengths, old.widthlengths, sizeof b.widthlengths);
      setmsg("UITBRI");
    }
    return;
  }
  const float unit = unitscale();
  newline();
  outline("Default widths of bridges:");
  int n = 0;
  while (n < kTable && (n == 0 || b.widthlengths[n] != 0.0f) && b.widths[n] != 0.0f) ++n;
  for (int i = 0; i < n; ++i) {
    outnumber(b.widths[i] / unit, 6, 4);
    outtext(" width bridges for ");
    const float from = i > 0 ? b.widthlengths[i] : 0.0f;
    if (i == n - 1) {
      outtext("length >= ");
      outnumber(from / unit, 6, 4);
    } else {
      outnumber(from / unit, 6, 4);
      outtext(" <= length < ");
      outnumber(b.widthlengths[i + 1] / unit, 6, 4);
    }
    newline();
  }
}

void cmdtune() {
  const zkeyslot& slot = keyslot(kFreeValuesKey);
  const int n = slot.valuecount;
  if (n <= 0) {
    setmsg("UIDMIS");
    return;
  }
  // The setting's number closes the values.
  const int setting = static_cast<int>(cmdvalue(slot.firstvalue + n - 1));
  const int count = n - 1;
  float raw[16] = {};
  float scaled[16] = {};
  const float unit = unitscale();
  for (int i = 0; i < count && i < 16; ++i) {
    raw[i] = cmdvalue(slot.firstvalue + i);
    scaled[i] = raw[i] * unit;
  }
  const int given = count < 16 ? count : 16;
  zdoc_tag* doc = getcurdoc();
  switch (setting) {
    case 0: {
      char device[kDeviceNameSize + 1] = {};
      if (slot.textcount > 0) getslottext(slot.firsttext, device, kDeviceNameSize);
      if (!msgok()) return;
      tunedevicescaling(device, raw, given);
      return;
    }
    case 1:
    case 2:
    case 3:
      if (doc == nullptr) {
        setmsg("UWSCUR");
        return;
      }
      if (setting == 3)
        tunebridgewidths(doc, scaled, given);
      else
        tunebridgecounts(doc, setting == 2, scaled, given);
      return;
    case 4:
      tunefollowgap(scaled, given);
      return;
    case 5:
      tunecursortolerance(scaled, given);
      return;
    case 6:
      if (given > 0) gcmdoptions.aperturepixels = static_cast<int16_t>(scaled[0] / 0.29f + 0.5f);
      return;
    default:
      if (given > 0) gcmdoptions.tuningword = static_cast<int32_t>(raw[0]);
      return;
  }
}
