#include "core/lang/parsedcmd.h"

#include <cstring>

#include "core/lang/message.h"
#include "core/lang/runsets.h"
#include "core/model/doc.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

zparsedcmd& cmd() { return gwork->parsedcmd; }

// Slot s ends where slot s + 1 starts; the last slot ends at the store length.
int slotend(const zparsedcmd& p, int s) { return s < p.textcount ? p.textstart[s + 1] : p.textlen; }

const zkeyslot kNoSlot{0, 0, 0, 0};

}  // namespace

// The command code belongs to the lexer and survives; the message code and
// the command text are left alone so that a pending failure is not lost.
void clearcmdstate() {
  zparsedcmd& p = cmd();
  // Slots of the keywords given last time are cleared so that a getter on a
  // keyword that was not given sees no values.
  uint32_t n = p.keyset[0];
  if (n > static_cast<uint32_t>(kKeySetWords)) n = kKeySetWords;
  for (uint32_t w = 0; w < n; ++w) {
    uint32_t bits = p.keyset[w + 1];
    while (bits != 0) {
      int b = __builtin_ctz(bits);
      bits &= bits - 1;
      int k = static_cast<int>(w) * 32 + b;
      if (k < kKeywordSlots) p.keyslots[k] = kNoSlot;
    }
  }
  std::memset(p.keyset, 0, sizeof p.keyset);
  p.valuecount = 0;
  p.textcount = 0;
  p.textlen = 0;
  p.valuemark = 0;
  p.textmark = 0;
  p.varnamecount = 0;
  p.varlistflag = 0;
  p.filevarname[0] = '\0';
}

void pushcmdvalue(float value) {
  zparsedcmd& p = cmd();
  if (p.valuecount >= kMaxCmdValues) {
    setmsg("UIDSUR");
    return;
  }
  p.values[++p.valuecount] = value;
}

void pushcmdlength(float value) {
  zdoc_tag* doc = getcurdoc();
  pushcmdvalue(doc != nullptr ? value / getdocunitscale() : value);
}

void pushcmdpoint(float x, float y) {
  zparsedcmd& p = cmd();
  // Both coordinates or neither: half a point would shift every later pair.
  if (p.valuecount > kMaxCmdValues - 2) {
    setmsg("UIDSUR");
    return;
  }
  float scale = getdocunitscale();
  p.values[++p.valuecount] = x / scale;
  p.values[++p.valuecount] = y / scale;
}

void pushcmdtext(const char* text, int length) {
  zparsedcmd& p = cmd();
  if (length < 0) length = 0;
  if (p.textcount >= kMaxCmdTexts) {
    setmsg("UIDSUR");
    return;
  }
  if (length > kCmdTextStoreSize - p.textlen) {
    setmsg("UITBUF");
    return;
  }
  ++p.textcount;
  p.textstart[p.textcount] = p.textlen;
  if (length > 0) std::memcpy(p.textstore + p.textlen, text, static_cast<size_t>(length));
  p.textlen = static_cast<int16_t>(p.textlen + length);
}

void appendcmdtext(const char* text, int length) {
  zparsedcmd& p = cmd();
  if (p.textcount == 0) {
    pushcmdtext(text, length);
    return;
  }
  if (length <= 0) return;
  if (length > kCmdTextStoreSize - p.textlen) {
    setmsg("UITBUF");
    return;
  }
  std::memcpy(p.textstore + p.textlen, text, static_cast<size_t>(length));
  p.textlen = static_cast<int16_t>(p.textlen + length);
}

void popcmdvalue() {
  zparsedcmd& p = cmd();
  if (p.valuecount > 0) --p.valuecount;
  if (p.valuemark > p.valuecount) p.valuemark = p.valuecount;
}

void popcmdtext() {
  zparsedcmd& p = cmd();
  if (p.textcount == 0) return;
  p.textlen = p.textstart[p.textcount];
  --p.textcount;
  if (p.textmark > p.textcount) p.textmark = p.textcount;
}

void closekeyword(int k) {
  zparsedcmd& p = cmd();
  if (k < 0 || k >= kKeywordSlots) {
    setmsg("UIDVAL");
    return;
  }
  addtoset(p.keyset, k);
  zkeyslot& slot = p.keyslots[k];
  slot.firstvalue = static_cast<int16_t>(p.valuemark + 1);
  slot.valuecount = static_cast<int16_t>(p.valuecount - p.valuemark);
  slot.firsttext = static_cast<int16_t>(p.textmark + 1);
  slot.textcount = static_cast<int16_t>(p.textcount - p.textmark);
  p.valuemark = p.valuecount;
  p.textmark = p.textcount;
}

bool cmdvaluesopen() {
  const zparsedcmd& p = cmd();
  return p.valuecount > p.valuemark || p.textcount > p.textmark;
}

bool haskey(int k) { return k >= 0 && k < kKeywordSlots && inset(k, cmd().keyset) != 0; }

const zkeyslot& keyslot(int k) {
  if (!haskey(k)) return kNoSlot;
  return cmd().keyslots[k];
}

float cmdvalue(int v) {
  const zparsedcmd& p = cmd();
  if (v < 1 || v > p.valuecount) return 0.0f;
  return p.values[v];
}

const char* cmdtextslot(int s, int* length) {
  const zparsedcmd& p = cmd();
  if (s < 1 || s > p.textcount) {
    *length = 0;
    return nullptr;
  }
  int start = p.textstart[s];
  *length = slotend(p, s) - start;
  return p.textstore + start;
}
