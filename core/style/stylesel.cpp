/*
 * Turns a typed style selection into check-box flags, and flags back into selection text. On the
 * way in, the text is compiled as a SELECT command through the shared interpreter state in gwork,
 * commandfilter is built from it, and its blocks are read into the flags before it is released. On
 * the way out, runs of set flags are written as ranges, with no interpreter involved. A kind the
 * text does not mention counts as unrestricted: its flags are all set, and all flags set gives
 * empty text.
 */
#include "core/style/stylesel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/lang/compilecmd.h"
#include "core/lang/filtertext.h"
#include "core/lang/message.h"
#include "core/lang/msgfile.h"
#include "core/lang/parsedcmd.h"
#include "core/model/selfilter.h"
#include "core/model/work.h"
#include "korvid/context.h"

namespace {

constexpr float kPointageValues[8] = {0.0f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f, 6.0f, 8.0f};

// Takes the text of the pending message code, so it must run before anything clears that code; it
// clears the code itself at the end. The copy is cut to size - 1 characters and terminated, and
// with a size of 0 nothing is written.
void failmessage(char* message, int size) {
  char text[kMsgTextSize + 1];
  int16_t length = 0;
  getinterrmsg_impl(gwork->messagecode, text, &length);
  if (length < 0) length = 0;
  if (size > 0) {
    const int n = std::min<int>(length, size - 1);
    std::memcpy(message, text, static_cast<size_t>(n));
    message[n] = '\0';
  }
  clearmsg();
}

// The runs of set flags 0..last after the keyword.
std::string runstext(const uint8_t* flags, int last, const char* keyword) {
  // With last 272 and flags 3, 5, 6 and 7 set, the keyword TYPE gives "TYPE 3,5..7".
  std::string out;
  for (int i = 0; i <= last;) {
    if (flags[i] == 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j + 1 <= last && flags[j + 1] != 0) ++j;
    char run[32];
    if (i == j && j < last) {
      std::snprintf(run, sizeof run, "%d", i);
    } else if (j < last) {
      std::snprintf(run, sizeof run, "%d..%d", i, j);
    } else {
      // A run that reaches last is left open, even a single flag: 272 alone gives "272..".
      std::snprintf(run, sizeof run, "%d..", i);
    }
    out += out.empty() ? std::string(keyword) + " " : ",";
    out += run;
    i = j + 1;
  }
  // One run over everything restricts nothing, so it becomes the same empty text as no flags at
  // all.
  if (out == std::string(keyword) + " 0..") out.clear();
  return out;
}

}  // namespace

bool parsestylesel(const char* text, char* message, int size) {
  if (size > 0) message[0] = '\0';
  zwork_tag* w = gwork;
  const std::string statement = std::string("SELECT ") + (text != nullptr ? text : "");
  if (statement.size() > static_cast<size_t>(kInputLineSize)) {
    setmsg("UITBUF");
    failmessage(message, size);
    return false;
  }
  clearmsg();
  {
    // The statement is compiled and its keywords taken as the interpreter
    // takes them; the verb itself does not run. The interpreter's position
    // is kept.
    const int16_t scanpos = w->scanpos, filelevel = w->filelevel;
    const int32_t blocksize = w->icodeblocksize;
    std::memcpy(w->cmdtext, statement.data(), statement.size());
    w->cmdtextlen = static_cast<int16_t>(statement.size());
    clearcmdstate();
    ++w->filelevel;
    w->scanpos = 0;
    w->icodeblocksize = 1024;
    w->listvarcount = 0;
    w->errorcolumn = 4095;
    uint8_t done = 0;
    compilecmd(kStmtCommand, 0, &done);
    w->scanpos = scanpos;
    w->filelevel = filelevel;
    w->icodeblocksize = blocksize;
  }
  // Building the filter can fail as well, hence the second msgok test below; on either failure
  // commandfilter is released, so no half-built selection stays behind.
  if (msgok()) {
    idelseldata_impl(&commandfilter);
    initselfilter(getcurdoc(), 0);
  }
  clearcmdstate();
  if (msgok()) return true;
  idelseldata_impl(&commandfilter);
  failmessage(message, size);
  return false;
}

bool igetstyleseldata_impl(const char* text, float unitfactor, zstyleseldata* data, char* message, int size) {
  const bool ok = parsestylesel(text, message, size);
  std::memset(data->types, 0, sizeof data->types);
  std::memset(data->subtypes, 0, sizeof data->subtypes);
  std::memset(data->pointages, 0, sizeof data->pointages);
  data->generic = 0;
  data->other = 0;
  data->pointagetext.clear();
  data->slottext.clear();
  data->othertext.clear();
  data->slotmin = 0.0f;
  data->slotmax = 1e10f;
  bool types = false, subtypes = false, pointages = false;
  int slotranges = 0;
  for (const zselblock* b = ok ? commandfilter.blocks : nullptr; b != nullptr; b = b->nextblock) {
    switch (b->kind) {
      case SELK_TYPES:
      case SELK_GENTYPES:
        types = true;
        data->generic = b->kind == SELK_GENTYPES ? 1 : 0;
        for (const zselblock* r = b; r != nullptr; r = r->nextrange)
          for (int c = std::max<int>(r->u.i.rangefrom, 0); c <= std::min<int>(r->u.i.rangeto, 272); ++c) data->types[c] = 1;
        break;
      case SELK_SUBTYPES:
        subtypes = true;
        for (const zselblock* r = b; r != nullptr; r = r->nextrange)
          for (int c = std::max<int>(r->u.i.rangefrom, 0); c <= std::min<int>(r->u.i.rangeto, 100); ++c) data->subtypes[c] = 1;
        break;
      case SELK_POINTAGES: {
        pointages = true;
        data->pointagetext.clear();
        appendfilterblocks(data->pointagetext, b, unitfactor);
        for (const zselblock* r = b; r != nullptr; r = r->nextrange) {
          // The margin of 0.01 absorbs rounding: 1.5..3 tests 1.49 to 3.01 and sets the flags for
          // 1.5, 2 and 3. An upper end beyond 10 is cut to 10, which still passes the test for the
          // last flag.
          const float lo = r->u.r.rangefrom - 0.01f;
          const float hi = std::min(r->u.r.rangeto + 0.01f, 10.0f);
          for (int i = 0; i < 8; ++i)
            if (kPointageValues[i] >= lo && kPointageValues[i] <= hi) data->pointages[i] = 1;
          if (hi >= 9.0f) data->pointages[8] = 1;
        }
        break;
      }
      case SELK_SLOTWIDTH:
        data->slottext.clear();
        appendfilterblocks(data->slottext, b, unitfactor);
        for (const zselblock* r = b; r != nullptr; r = r->nextrange) ++slotranges;
        data->slotmin = b->u.r.rangefrom;
        data->slotmax = b->u.r.rangeto;
        break;
      default:
        data->othertext += ' ';
        appendfilterblocks(data->othertext, b, unitfactor);
        if (b->kind == SELK_FLAT || b->kind == SELK_ROTARY) data->other = 1;
        break;
    }
  }
  // A failed parse reads no blocks and therefore also ends here, with every flag set.
  if (!types) std::memset(data->types, 1, sizeof data->types);
  if (!subtypes) std::memset(data->subtypes, 1, sizeof data->subtypes);
  if (!pointages) std::memset(data->pointages, 1, sizeof data->pointages);
  // The two numbers can hold one range only, so with none or several they go back to the full
  // span.
  if (slotranges != 1) {
    data->slotmin = 0.0f;
    data->slotmax = 1e10f;
  }
  idelseldata_impl(&commandfilter);
  return ok;
}

void igetstyleseltypetext_impl(const uint8_t* flags, bool generic, std::string* out) {
  *out = runstext(flags, kStyleTypeFlags - 1, generic ? "GENTYPE" : "TYPE");
}

// None and all both give an empty run text, so the result tells them apart: false for none, true
// with empty text for all.
bool igetstyleselsubtypetext_impl(const uint8_t* flags, std::string* out) {
  out->clear();
  bool any = false;
  for (int i = 0; i < kStyleSubtypeFlags; ++i)
    if (flags[i] != 0) any = true;
  if (!any) return false;
  *out = runstext(flags, kStyleSubtypeFlags - 1, "SUBTYPE");
  return true;
}

void igetstyleselpoitext_impl(const zstyleseldata* data, std::string* out) {
  out->clear();
  int set = 0;
  for (uint8_t f : data->pointages) set += f != 0 ? 1 : 0;
  if (set == 0 || set == kStylePointageFlags) return;
  // Positions 0 to 12 stand for the values 0, 1, 1.5, 2, 3 and so on up to 11, so that neighbours
  // can form a run. The last flag fills the positions without a flag of their own: 5, 7, 9, 10 and
  // 11. Set alone it gives "POINT 5,7,9.."; together with 6 and 8 it gives "POINT 5..".
  static constexpr int kPositionOf[8] = {0, 1, 2, 3, 4, 5, 7, 9};
  uint8_t marked[13] = {};
  for (int i = 0; i < 8; ++i)
    if (data->pointages[i] != 0) marked[kPositionOf[i]] = 1;
  if (data->pointages[8] != 0)
    for (int p : {6, 8, 10, 11, 12}) marked[p] = 1;
  auto label = [](int p) {
    if (p == 2) return std::string("1.5");
    return std::to_string(p < 3 ? p : p - 1);
  };
  for (int i = 0; i <= 12;) {
    if (marked[i] == 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j + 1 <= 12 && marked[j + 1] != 0) ++j;
    *out += out->empty() ? "POINT " : ",";
    if (i == j && j < 12) {
      *out += label(i);
    } else if (j < 12) {
      *out += label(i) + ".." + label(j);
    } else {
      *out += label(i) + "..";
    }
    i = j + 1;
  }
}

void igetstyleselslottext_impl(const zstyleseldata* data, float unitfactor, std::string* out) {
  out->clear();
  const bool minopen = !(data->slotmin > 0.0f);
  // The limit of 9e9 lies below the default of 1e10, so the default counts as open.
  const bool maxopen = data->slotmax >= 9e9f;
  if (minopen && maxopen) return;
  // A factor of 1 prints 2.5 as "2.50*#M"; otherwise the value is divided first, so 25.4 with
  // factor 25.4 prints "1.000*#I".
  auto bound = [unitfactor](float v) {
    char text[64];
    if (unitfactor == 1.0f) {
      std::snprintf(text, sizeof text, "%4.2f*#M", static_cast<double>(v));
    } else {
      std::snprintf(text, sizeof text, "%5.3f*#I", static_cast<double>(v / unitfactor));
    }
    return std::string(text);
  };
  // Equal bounds are detected on the printed text, so 2.501 and 2.504 with factor 1 become the
  // single value "2.50*#M".
  if (minopen) {
    *out = "SLOTWIDTH .." + bound(data->slotmax);
  } else if (maxopen) {
    *out = "SLOTWIDTH " + bound(data->slotmin) + "..";
  } else if (bound(data->slotmin) == bound(data->slotmax)) {
    *out = "SLOTWIDTH " + bound(data->slotmin);
  } else {
    *out = "SLOTWIDTH " + bound(data->slotmin) + ".." + bound(data->slotmax);
  }
}
