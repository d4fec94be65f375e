// Rubber types (RUBT.R<n>) and rubber stock (RUBS.R<n>) moved between the
// document's variables and the caller's arrays. The arrays hold world
// lengths, the variables document units.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/undo.h"
#include "mfg/rubber/rubber.h"
#include "core/mfg/rubbervars.h"

using rubbervars::name;

namespace {

// Counts beyond these are damaged variables, not lists to allocate.
constexpr int kMaxRubberTypes = 30000;
constexpr int kMaxStockEntries = 30000;
constexpr float kSameThickness = 0.005f;

// strncpy leaves the target unterminated when the source fills it, so the last byte is set here in
// any case; longer text is cut to size - 1 characters.
void copytext(char* to, size_t size, const char* from) {
  std::strncpy(to, from, size - 1);
  to[size - 1] = '\0';
}

// The last path part: one trailing '@' dropped, everything up to the last
// backslash removed.
void lastpathpart(char* text) {
  size_t n = std::strlen(text);
  if (n > 0 && text[n - 1] == '@') text[--n] = '\0';
  const char* slash = std::strrchr(text, '\\');
  // Source and target overlap, hence memmove, and the extra byte carries the terminator along:
  // "A\Foam@" ends as "Foam".
  if (slash != nullptr) std::memmove(text, slash + 1, std::strlen(slash + 1) + 1);
}

void readtype(zdoc_tag* doc, int n, zRubberType* t) {
  rubbervars::text(doc, name("RUBT.R%d.NAME$", n), t->name, sizeof t->name - 1);
  rubbervars::text(doc, name("RUBT.R%d.CODE$", n), t->code, sizeof t->code - 1);
  const float color = rubbervars::real(doc, name("RUBT.R%d.COLOR", n));
  // The bounds keep the cast to 32 bits defined: a negative, too large or not-a-number value
  // becomes 0.
  t->color = color >= 0.0f && color < 4294967296.0f ? static_cast<uint32_t>(color) : 0u;
  auto integer = [&](const char* member) {
    const float v = rubbervars::real(doc, name("RUBT.R%d.%s", n, member));
    return std::fabs(v) < 2.0e9f ? static_cast<int32_t>(v) : 0;
  };
  t->profil = integer("PROFIL");
  t->revbl = integer("REVBL");
  t->thick = rubbervars::length(doc, name("RUBT.R%d.THICK", n));
  t->sizex = rubbervars::length(doc, name("RUBT.R%d.SIZEX", n));
  t->sizey = rubbervars::length(doc, name("RUBT.R%d.SIZEY", n));
  t->width = rubbervars::length(doc, name("RUBT.R%d.WIDTH", n));
  t->off = rubbervars::length(doc, name("RUBT.R%d.OFF", n));
  // -1 marks a type not yet paired with an entry of the other list; findoraddrubbertype refuses
  // negative positions, so it can never match one.
  t->index = -1;
}

}  // namespace

// Allocates room for the stored types plus spare zeroed slots behind them, which the count leaves
// out; findoraddrubbertype needs such a slot to append. Null comes back for an empty list without
// spare slots or when memory runs out. The caller owns the array and releases it with
// deleteRubberTypes.
zRubberType* readrubbertypes(zdoc_tag* doc, int spare, int* count) {
  int n = rubbervars::count(rubbervars::real(doc, "RUBT.NTYPES"), kMaxRubberTypes);
  *count = n;
  if (spare < 0) spare = 0;
  if (n + spare <= 0) return nullptr;
  auto* types = static_cast<zRubberType*>(std::calloc(static_cast<size_t>(n + spare), sizeof(zRubberType)));
  if (types == nullptr) {
    *count = 0;
    return nullptr;
  }
  for (int i = 0; i < n; ++i) readtype(doc, i + 1, &types[i]);
  return types;
}

zRubberType* getRubberTypes(zdoc_tag* doc, int* count) {
  *count = 0;
  if (doc == nullptr) return nullptr;
  return readrubbertypes(doc, 0, count);
}

// A count of zero or less frees the array. Slots gained by growing are not initialised, unlike
// those from readrubbertypes, so the caller has to fill them before use.
zRubberType* reallocRubberTypes(zRubberType* types, int count) {
  if (count <= 0) {
    std::free(types);
    return nullptr;
  }
  auto* grown = static_cast<zRubberType*>(std::realloc(types, sizeof(zRubberType) * static_cast<size_t>(count)));
  return grown;
}

void deleteRubberTypes(zRubberType* types) { std::free(types); }

// Replaces the whole stored list. A null array or a negative count is taken as an empty list,
// which leaves the record with a type count of 0.
void saveWspRubberTypes(zdoc_tag* doc, zRubberType* types, int count) {
  if (doc == nullptr) return;
  if (types == nullptr || count < 0) count = 0;
  // Deleting the record first keeps types numbered beyond the new count from surviving: going from
  // five types to three, R4 and R5 would otherwise remain, and findrubbertypebyname would still
  // find them, as it goes by existing names and not by the count.
  deletevarbyname(doc, "RUBT.");
  definevarbyname(doc, "RUBT.");
  clearmsg();
  for (int i = 0; i < count; ++i) {
    const int n = i + 1;
    const zRubberType& t = types[i];
    definevarbyname(doc, name("RUBT.R%d.", n));
    char text[sizeof t.name];
    // The local copy guarantees a terminator even if the caller's name fills its field completely.
    copytext(text, sizeof text, t.name);
    rubbervars::puttext(doc, name("RUBT.R%d.NAME$", n), text);
    char code[sizeof t.code];
    copytext(code, sizeof code, t.code);
    rubbervars::puttext(doc, name("RUBT.R%d.CODE$", n), code);
    rubbervars::putreal(doc, name("RUBT.R%d.COLOR", n), static_cast<float>(t.color));
    rubbervars::putreal(doc, name("RUBT.R%d.PROFIL", n), static_cast<float>(t.profil));
    rubbervars::putlength(doc, name("RUBT.R%d.THICK", n), t.thick);
    rubbervars::putlength(doc, name("RUBT.R%d.SIZEX", n), t.sizex);
    rubbervars::putlength(doc, name("RUBT.R%d.SIZEY", n), t.sizey);
    rubbervars::putlength(doc, name("RUBT.R%d.WIDTH", n), t.width);
    rubbervars::putlength(doc, name("RUBT.R%d.OFF", n), t.off);
    rubbervars::putreal(doc, name("RUBT.R%d.REVBL", n), static_cast<float>(t.revbl));
  }
  rubbervars::putreal(doc, "RUBT.NTYPES", static_cast<float>(count));
}

// The caller's count stays 0 until the array is complete, so a null result goes with 0. The caller
// frees the array with freeRubberScraps.
zRubberScraps* readrubberscraps(zdoc_tag* doc, int* count) {
  *count = 0;
  if (!rubbervars::exists(doc, "RUBS.NSCRPT")) return nullptr;
  const int n = rubbervars::count(rubbervars::real(doc, "RUBS.NSCRPT"), kMaxStockEntries);
  if (n == 0) return nullptr;
  auto* entries = static_cast<zRubberScraps*>(std::calloc(static_cast<size_t>(n), sizeof(zRubberScraps)));
  if (entries == nullptr) return nullptr;
  int types = 0;
  zRubberType* stored = readrubbertypes(doc, 0, &types);
  for (int i = 0; i < n; ++i) {
    const int r = i + 1;
    zRubberScraps& e = entries[i];
    auto real = [&](const char* member, float fallback = 0.0f) {
      return rubbervars::real(doc, name("RUBS.R%d.%s", r, member), fallback);
    };
    auto length = [&](const char* member) { return rubbervars::length(doc, name("RUBS.R%d.%s", r, member)); };
    auto integer = [&](const char* member, float fallback, bool round) {
      float v = real(member, fallback);
      if (round) v = std::floor(v + 0.5f);
      return std::fabs(v) < 2.0e9f ? static_cast<int32_t>(v) : 0;
    };
    rubbervars::text(doc, name("RUBS.R%d.NAME$", r), e.name, sizeof e.name - 1);
    e.rt = integer("RT", 0.0f, false);
    e.thick = length("THICK");
    e.trim = length("TRIM");
    e.gutter = length("GUTTER");
    e.sizex = length("SIZEX");
    e.sizey = length("SIZEY");
    int match = 0;
    // The last stored type with the same name and nearly the same thickness wins; match is its
    // one-based variable number, 0 meaning none.
    for (int k = 0; k < types; ++k)
      if (std::strcmp(stored[k].name, e.name) == 0 && std::fabs(stored[k].thick - e.thick) < kSameThickness)
        match = k + 1;
    // One missing side is enough to replace both, so that a width from the stock entry is not
    // mixed with a height from the type.
    if ((e.sizex == 0.0f || e.sizey == 0.0f) && match > 0) {
      e.sizex = rubbervars::length(doc, name("RUBT.R%d.SIZEX", match));
      e.sizey = rubbervars::length(doc, name("RUBT.R%d.SIZEY", match));
    }
    e.filll = real("FILLL");
    e.rotat = real("ROTAT", 1.0f);
    e.grp = real("GRP", 1.0f);
    e.ntries = integer("NTRIES", 1.0f, true);
    e.nhead = real("NHEAD");
    e.nscrap = integer("NSCRAP", 0.0f, false);
    // A piece count outside the range of the fixed arrays becomes 0 rather than being cut to the
    // limit, so no pieces are read for it.
    if (e.nscrap < 1 || e.nscrap > kRubberScrapPieces) e.nscrap = 0;
    for (int k = 0; k < e.nscrap; ++k) {
      e.sx[k] = rubbervars::length(doc, name("RUBS.R%d.SX%d", r, k + 1));
      e.sy[k] = rubbervars::length(doc, name("RUBS.R%d.SY%d", r, k + 1));
      e.use[k] = rubbervars::real(doc, name("RUBS.R%d.USE%d", r, k + 1));
    }
  }
  deleteRubberTypes(stored);
  *count = n;
  return entries;
}

zRubberScraps* getRubberScraps(zdoc_tag* doc, int* count) {
  *count = 0;
  if (doc == nullptr) return nullptr;
  return readrubberscraps(doc, count);
}

void freeRubberScraps(zRubberScraps** scraps) {
  if (scraps == nullptr) return;
  std::free(*scraps);
  *scraps = nullptr;
}

void saveWspRubberScraps(zdoc_tag* doc, zRubberScraps* scraps, int count) {
  if (doc == nullptr) return;
  if (scraps == nullptr || count < 0) count = 0;
  // The old count has to be read before it is deleted, as it tells how many entries to remove.
  const float old = rubbervars::real(doc, "RUBS.NSCRPT");
  const int m = rubbervars::count(std::floor(old + 0.5f), kMaxStockEntries);
  for (int r = 1; r <= m; ++r) {
    deletevarbyname(doc, name("RUBS.R%d.", r));
    clearmsg();
  }
  deletevarbyname(doc, "RUBS.NSCRPT");
  clearmsg();
  definevarbyname(doc, "RUBS.");
  rubbervars::putreal(doc, "RUBS.NSCRPT", static_cast<float>(count));
  for (int i = 0; i < count; ++i) {
    const int r = i + 1;
    const zRubberScraps& e = scraps[i];
    definevarbyname(doc, name("RUBS.R%d.", r));
    auto put = [&](const char* member, float v) { rubbervars::putreal(doc, name("RUBS.R%d.%s", r, member), v); };
    auto putlength = [&](const char* member, float v) {
      rubbervars::putlength(doc, name("RUBS.R%d.%s", r, member), v);
    };
    char text[sizeof e.name];
    copytext(text, sizeof text, e.name);
    rubbervars::puttext(doc, name("RUBS.R%d.NAME$", r), text);
    put("RT", static_cast<float>(e.rt));
    putlength("THICK", e.thick);
    putlength("SIZEX", e.sizex);
    putlength("SIZEY", e.sizey);
    put("FILLL", e.filll);
    put("ROTAT", e.rotat);
    put("GRP", e.grp);
    put("NTRIES", static_cast<float>(e.ntries));
    put("NHEAD", e.nhead);
    putlength("TRIM", e.trim);
    putlength("GUTTER", e.gutter);
    put("NSCRAP", static_cast<float>(e.nscrap));
    const int pieces = e.nscrap < 0 ? 0 : (e.nscrap > kRubberScrapPieces ? kRubberScrapPieces : e.nscrap);
    for (int k = 0; k < pieces; ++k) {
      rubbervars::putlength(doc, name("RUBS.R%d.SX%d", r, k + 1), e.sx[k]);
      rubbervars::putlength(doc, name("RUBS.R%d.SY%d", r, k + 1), e.sy[k]);
      rubbervars::putreal(doc, name("RUBS.R%d.USE%d", r, k + 1), e.use[k]);
    }
  }
}

// Stores the type given at a position and links the two lists both ways: the stored copy's index
// is the given position, the given one's index the stored slot. With five stored types and no
// match for position 2, slot 5 is filled, the count becomes 6, stored[5].index is 2 and the given
// index is 5. The stored array needs a spare slot for that case.
int findoraddrubbertype(zRubberType* types, int position, zRubberType* stored, int* storedcount) {
  if (position < 0 || types == nullptr || stored == nullptr || storedcount == nullptr) return -1;
  zRubberType& given = types[position];
  int result = -1;
  for (int k = 0; k < *storedcount; ++k)
    if (stored[k].index == position) result = k;
  // Runs second so that an equal name outweighs an earlier pairing by position.
  for (int k = 0; k < *storedcount; ++k)
    if (std::strcmp(stored[k].name, given.name) == 0) result = k;
  if (result < 0) result = (*storedcount)++;
  stored[result] = given;
  stored[result].index = position;
  given.index = result;
  return result;
}

// Returns the one-based number of the type or, when it is not there, the first free number, so the
// result alone does not tell the two apart. Names are compared by their last path part, and the
// caller's text is shortened in place.
int findrubbertypebyname(zdoc_tag* doc, char* wanted) {
  if (wanted == nullptr) return 0;
  lastpathpart(wanted);
  for (int n = 1; n <= kMaxRubberTypes + 1; ++n) {
    const name var("RUBT.R%d.NAME$", n);
    if (!rubbervars::exists(doc, var)) return n;
    char stored[kVarTextSize + 1];
    rubbervars::text(doc, var, stored, kVarTextSize);
    lastpathpart(stored);
    if (std::strcmp(stored, wanted) == 0) return n;
  }
  return kMaxRubberTypes + 1;
}

void saverubbertyperecord(zdoc_tag* doc) {
  // A record that does not exist yet is made empty first, so that undoing
  // gives back a list of no types.
  if (!rubbervars::exists(doc, "RUBT.")) definevarbyname(doc, "RUBT.");
  saveundovarbytext(doc, "RUBT.", 5);
  clearmsg();
}
