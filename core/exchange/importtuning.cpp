// Import format codes and names, and the reader of import tuning files: an
// option line, optional PDF colours and special rules, then rule entries of
// an attribute line and a rule line each.
#include "core/exchange/importtuning.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/style/ruledefs.h"
#include "platform/base/paths.h"

namespace {

struct formatrow {
  int code;
  const char* name;
  const char* prefix;
};

// Rows are searched by code, since the codes have gaps (no 9 or 12). Names are unique but prefixes
// are not: 5 and 6 share "DDES.", so a prefix can't be turned back into one format.
const formatrow kFormats[] = {
    {3, "EPSF", "EPSF."}, {4, "DXF", "DXF."},   {5, "DDES", "DDES."}, {6, "PLENOR", "DDES."},
    {7, "HPGL", "HPGL."}, {8, "CFF2", "CFF2."}, {10, "ELCEDE", "ELC."}, {11, "DDES3", "DDES3."},
    {13, "PDF", "PDF."},  {14, "ODA", "ODA."},
};

const formatrow* formatof(int code) {
  for (const formatrow& f : kFormats)
    if (f.code == code) return &f;
  return nullptr;
}

constexpr int kLineMax = 132;

// The quoted flag changes meaning later: a quoted * is a name and not a wildcard, and quoted
// digits are not a number.
struct token {
  std::string text;
  bool quoted = false;
  int end = 0;  // position after the token in its line
};

// The signed cast makes bytes from 128 up negative, so outside quotes they separate tokens just as
// blanks and control characters do.
bool separator(char c) {
  const signed char s = static_cast<signed char>(c);
  return s <= 32 || s == 127;
}

// Inside quotes a doubled quote stands for one, and an unclosed quote runs to the end of the line.
// The line 'O''K' 12 gives O'K with end 6, then 12 with end 9. An empty pair of quotes still
// yields a token, so it holds its place in the line, while a quote in the middle of a bare word is
// an ordinary character.
std::vector<token> tokens(const std::string& line) {
  std::vector<token> out;
  size_t i = 0;
  while (i < line.size()) {
    if (separator(line[i])) {
      ++i;
      continue;
    }
    token t;
    if (line[i] == '\'' || line[i] == '"') {
      const char q = line[i++];
      t.quoted = true;
      while (i < line.size()) {
        if (line[i] == q) {
          if (i + 1 < line.size() && line[i + 1] == q) {
            t.text.push_back(q);
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        t.text.push_back(line[i++]);
      }
    } else {
      while (i < line.size() && !separator(line[i])) t.text.push_back(line[i++]);
    }
    t.end = static_cast<int>(i);
    out.push_back(t);
  }
  return out;
}

// Takes one to four plain digits, so the result is 0 to 9999 and fits the int16_t fields it is
// cast to. Signs and decimal points are refused, and value is left alone on failure.
bool shortnumber(const token& t, int* value) {
  if (t.quoted || t.text.empty() || t.text.size() > 4) return false;
  for (char c : t.text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  *value = std::atoi(t.text.c_str());
  return true;
}

// Kind 1 is a spot colour, keyed by its name alone; other kinds are keyed by inks and shares. A
// share of -1 means that none was given.
struct colourdef {
  int kind = 0;
  std::string name;
  std::string inks[4];
  float shares[4] = {-1, -1, -1, -1};
};

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// The key of a process colour: the inks in use in order, then their shares.
std::string processkey(const colourdef& c) {
  // When no share was given at all, the inks keep their order from the file and the negative
  // shares go into the key as they are, so such a key differs from one with real shares.
  bool allmissing = true;
  for (float s : c.shares)
    if (!(s < -0.05f)) allmissing = false;
  char buf[600];
  if (allmissing) {
    std::snprintf(buf, sizeof buf, "'%s' '%s' '%s' '%s' %.1f %.1f %.1f %.1f", c.inks[0].c_str(), c.inks[1].c_str(),
                  c.inks[2].c_str(), c.inks[3].c_str(), c.shares[0], c.shares[1], c.shares[2], c.shares[3]);
    return buf;
  }
  // Shares above 0.05, those that print as 0.1 or more, count as used. Used inks come first,
  // sorted by name, so the order in the file doesn't matter. Magenta 50, Cyan 0, Black 100 and an
  // empty ink at -1 give 'Black' 'Magenta' '' '' 100.0 50.0 0.0 0.0.
  int idx[4] = {0, 1, 2, 3};
  int used = 0;
  for (float s : c.shares)
    if (s > 0.05f) ++used;
  if (used == 0) return "'' '' '' '' 0.0 0.0 0.0 0.0";
  auto before = [&](int a, int b) {
    const bool ua = c.shares[a] > 0.05f, ub = c.shares[b] > 0.05f;
    if (ua != ub) return ua;
    const int cmp = std::strcmp(c.inks[a].c_str(), c.inks[b].c_str());
    if (cmp != 0) return cmp < 0;
    return a > b;  // of two equal names the later first
  };
  for (int i = 0; i < 4; ++i) {
    int best = i;
    for (int j = i + 1; j < 4; ++j)
      if (before(idx[j], idx[best])) best = j;
    std::swap(idx[i], idx[best]);
  }
  std::string names, shares;
  for (int k = 0; k < 4; ++k) {
    if (k > 0) names += " ";
    if (k > 0) shares += " ";
    char s[32];
    if (k < used) {
      names += quoted(c.inks[idx[k]]);
      std::snprintf(s, sizeof s, "%.1f", c.shares[idx[k]]);
    } else {
      names += "''";
      std::snprintf(s, sizeof s, "0.0");
    }
    shares += s;
  }
  return names + " " + shares;
}

// Has the same layout as a process key, four names and four shares with one decimal, so both kinds
// can be compared as plain text.
std::string spotkey(const std::string& name, double tint) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "'%s' '' '' '' %.1f 0.0 0.0 0.0", name.c_str(), tint);
  return buf;
}

bool equalsicase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Definitions are tried first and the first match by name wins, so a defined name may itself
// contain a percent sign. Otherwise 50%Red becomes the spot colour Red at 50.0, provided there is
// just one percent sign, with a finite number before it and text after it. Anything else is a spot
// name at 100.0.
std::string colourkey(const std::string& tok, const std::vector<colourdef>& colours) {
  if (tok == "*") return tok;
  for (const colourdef& c : colours) {
    if (!equalsicase(c.name, tok)) continue;
    if (c.kind == 1) return spotkey(c.name, 100.0);
    return processkey(c);
  }
  const size_t pct = tok.find('%');
  if (pct != std::string::npos && pct > 0 && pct + 1 < tok.size() && tok.find('%', pct + 1) == std::string::npos) {
    char* end = nullptr;
    const std::string tint = tok.substr(0, pct);
    const double v = std::strtod(tint.c_str(), &end);
    if (end != nullptr && *end == '\0' && std::isfinite(v)) return spotkey(tok.substr(pct + 1), v);
  }
  return spotkey(tok, 100.0);
}

// Cuts text that is too long and always terminates the field, so callers need not check lengths
// first.
void copyfield(char* field, size_t size, const std::string& text) {
  std::snprintf(field, size, "%s", text.c_str());
}

// Whether an entry's pattern accepts a new pattern (DDES3 merging).
bool accepts(const char* have, const char* incoming) {
  // The test runs one way: the incoming pattern may be a wildcard or a range, but the stored one
  // must equal it or be a short number. A stored 5 accepts 3..8, 5.. and 05 but not ..4, while a
  // stored * accepts only *.
  if (std::strcmp(incoming, "*") == 0 || std::strcmp(have, incoming) == 0) return true;
  token t;
  t.text = have;
  int v = 0;
  if (!shortnumber(t, &v)) return false;
  const std::string in = incoming;
  auto isnum = [](const std::string& s) {
    // Nine digits at most keep the atoi calls below within int.
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
  };
  const size_t dots = in.find("..");
  // One number is the range of that number alone.
  if (dots == std::string::npos) return isnum(in) && std::atoi(in.c_str()) == v;
  const std::string lo = in.substr(0, dots), hi = in.substr(dots + 2);
  // Either bound may be left out, but a bare .. has none and accepts nothing.
  if ((!lo.empty() && !isnum(lo)) || (!hi.empty() && !isnum(hi)) || (lo.empty() && hi.empty())) return false;
  if (!lo.empty() && v < std::atoi(lo.c_str())) return false;
  if (!hi.empty() && v > std::atoi(hi.c_str())) return false;
  return true;
}

// Holds the file without owning it: ireadimporttunefile_impl opens it and must close it on each
// way out. lineno counts the lines delivered so far and becomes the error result.
class tunereader {
 public:
  FILE* f = nullptr;
  int lineno = 0;
  bool eof = false;
  // False means that not one character was left; a blank line returns true with empty text, and a
  // last line without a newline still counts. The line is cleared first, so a failed read leaves
  // it empty, which the block readers below rely on.
  bool next(std::string* line) {
    line->clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
      any = true;
      if (c == '\n') break;
      // Characters past the limit are dropped but still consumed, so the rest of a long line is
      // not taken for the next line.
      if (line->size() < static_cast<size_t>(kLineMax)) line->push_back(static_cast<char>(c));
    }
    if (!line->empty() && line->back() == '\r') line->pop_back();
    if (!any) {
      eof = true;
      return false;
    }
    ++lineno;
    return true;
  }
};

}  // namespace

// An unknown code gives an empty string and not null, here and in iGetImportRecVar_impl, so the
// result can be used as text unchecked.
const char* iGetImportFormatName_impl(int format) {
  const formatrow* f = formatof(format);
  return f != nullptr ? f->name : "";
}

const char* iGetImportRecVar_impl(int format) {
  const formatrow* f = formatof(format);
  return f != nullptr ? f->prefix : "";
}

// Unknown formats fall under the default of 2. The result lies within the four pattern slots of a
// tuning entry.
int iGetImportNumAttrs_impl(int format) {
  switch (format) {
    case 4:
    case 8:
    case 10:
    case 13:
    case 14: return 3;
    case 11: return 4;
    default: return 2;
  }
}

float iGetImportUnits_impl(int unit) {
  if (unit == 1) return 1.0f;
  if (unit == 2) return 10.0f;
  return 25.4f;
}

// Names of 20 bytes or more are refused, the size of the format field in zimporttune with its
// terminator.
int importformatcode(const char* name) {
  if (name == nullptr || std::strlen(name) >= 20) return -1;
  std::string up = name;
  // Upper-casing touches ASCII only, so double-byte characters stay whole.
  for (char& c : up)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const formatrow& f : kFormats)
    if (up == f.name) return f.code;
  return -1;
}

// r1 and r2 are the integer and real views of the same option line. The first four of each may be
// read whatever count says, so the arrays must be at least that long; the reader below zero-fills
// its own to kTuneOptions. Each output pointer may be null.
int iGetImportTuningFlags_impl(int format, void* r1, void* r2, int count, int* side, int* outside, int* grain,
                               int* unit, float* scale, int* layout, float* area, char* absolute) {
  const int32_t* ints = static_cast<const int32_t*>(r1);
  const double* reals = static_cast<const double*>(r2);
  if (ints == nullptr || reals == nullptr) return 0;
  const bool dxf = format == 4 || format == 14;
  if (side != nullptr) *side = ints[0];
  // Outside and grain are stored inverted: option 0 gives 1, and any other value gives 0.
  if (outside != nullptr) *outside = ints[1] == 0 ? 1 : 0;
  if (grain != nullptr) *grain = ints[2] == 0 ? 1 : 0;
  // For formats 4 and 14 option 0 becomes 3 and the rest shift down by one, so 2 gives 1 and 3
  // gives 2. Other formats report 0.
  if (unit != nullptr) *unit = dxf ? (ints[3] == 0 ? 3 : ints[3] - 1) : 0;
  if (scale != nullptr) *scale = format == 7 ? static_cast<float>(reals[3]) : 1.0f;
  // The position of the layout option depends on the format, and a line too short to hold it gives
  // 0. Format 11 is the exception: there a short line leaves the caller's value as it was.
  if (layout != nullptr) {
    if (dxf) *layout = count >= 8 ? ints[7] : 0;
    else if (format == 5 || format == 7 || format == 8) *layout = count >= 5 ? ints[4] : 0;
    else if (format == 11) {
      if (count >= 4) *layout = ints[3];
    } else *layout = count >= 4 ? ints[3] : 0;
  }
  if (area != nullptr) *area = format == 8 && count >= 8 ? static_cast<float>(ints[7]) : 165.0f;
  // Writes a single flag byte, not a terminated string.
  if (absolute != nullptr) *absolute = format == 8 ? 1 : 0;
  return 1;
}

// Returns 0 on success, -1 for a missing argument or a file that can't be opened, -2 for an empty
// file, and otherwise the number of the last line read, with the offending line in text. That
// buffer needs 133 bytes, a full line and its terminator. For DDES3 tune must already be
// initialised, because its entries and special rules are carried over.
int ireadimporttunefile_impl(const char* file, const char* format, int nattr, zimporttune* tune, char* text) {
  if (text != nullptr) text[0] = '\0';
  if (file == nullptr || tune == nullptr) return -1;
  tunereader r;
  // The name is a design-side text: found as the program finds its files,
  // then handed to the system in its own encoding.
  r.f = std::fopen(qb::tosyspath(qb::resolvepath(file)).c_str(), "rb");
  if (r.f == nullptr) return -1;
  std::string line;
  if (!r.next(&line)) {
    std::fclose(r.f);
    return -2;
  }
  const std::string fmt = format != nullptr ? format : "";
  const bool dwb = fmt == "DWB";
  const bool ddes3 = fmt == "DDES3";
  const bool pdf = fmt == "PDF";
  copyfield(tune->format, sizeof tune->format, fmt);
  if (nattr < 1) nattr = 1;
  if (nattr > 4) nattr = 4;
  tune->attrcount = nattr;
  // DDES3 merges into what tune already holds, so its document, special names and entries survive;
  // other formats start empty.
  if (!ddes3) {
    initdoc(&tune->doc);
    tune->doc.loaded = 1;
    tune->specialcount = 0;
  }
  int entries = ddes3 ? tune->entrycount : 0;
  if (entries < 0 || entries > kTuneEntries) entries = 0;
  std::vector<colourdef> colours;
  // Closes the file, so callers must return its result at once. Entries and special rules stored
  // before the failure stay in tune.
  auto fail = [&](const std::string& shown) {
    if (text != nullptr) std::snprintf(text, 133, "%s", shown.c_str());
    std::fclose(r.f);
    return r.lineno;
  };

  bool have = true;  // `line` holds a line not yet used
  if (!dwb) {
    // Each option is kept as an integer and as a real: 2.5 gives 2 and 2.5. A token that doesn't
    // start with a number repeats the integer before it, so 10 x 3 reads as 10, 10, 3.
    const std::vector<token> t = tokens(line);
    int n = 0;
    int32_t previous = 0;
    for (const token& tk : t) {
      if (n >= kTuneOptions) break;
      char* end = nullptr;
      const long v = std::strtol(tk.text.c_str(), &end, 10);
      int32_t iv = previous;
      if (end != tk.text.c_str()) iv = static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
      tune->optints[n] = iv;
      previous = iv;
      double rv = iv;
      end = nullptr;
      const double d = std::strtod(tk.text.c_str(), &end);
      if (end != tk.text.c_str() && std::isfinite(d)) rv = d;
      tune->optreals[n] = rv;
      ++n;
    }
    tune->optioncount = n;
    // Clears the rest, so that options missing from the line read as 0 and nothing remains from an
    // earlier use of tune.
    for (int k = n; k < kTuneOptions; ++k) {
      tune->optints[k] = 0;
      tune->optreals[k] = 0.0;
    }
    have = r.next(&line);
  } else {
    // DWB files have no option line: the line already read is the first entry's and stays pending
    // in line.
    tune->optioncount = 0;
    for (int k = 0; k < kTuneOptions; ++k) {
      tune->optints[k] = 0;
      tune->optreals[k] = 0.0;
    }
  }

  auto first = [](const std::string& l) {
    std::vector<token> t = tokens(l);
    return t.empty() ? std::string() : t[0].text;
  };
  if (have && first(line) == "<PDFCOLOR>") {
    // Each colour takes three lines: kind and name, inks, shares. One blank line is allowed before
    // each, and the opening tag repeated ends the block. Lines missing at the end of the file read
    // as empty, leaving inks blank and shares at -1.
    for (;;) {
      std::string l1;
      if (!r.next(&l1)) break;
      if (tokens(l1).empty() && !r.next(&l1)) break;
      if (first(l1) == "<PDFCOLOR>") break;
      std::string l2, l3;
      r.next(&l2);
      r.next(&l3);
      colourdef c;
      const std::vector<token> t1 = tokens(l1), t2 = tokens(l2), t3 = tokens(l3);
      c.kind = t1.empty() ? 0 : std::atoi(t1[0].text.c_str());
      if (t1.size() > 1) c.name = t1[1].text.substr(0, 50);
      for (int k = 0; k < 4 && k < static_cast<int>(t2.size()); ++k) c.inks[k] = t2[static_cast<size_t>(k)].text.substr(0, 50);
      for (int k = 0; k < 4 && k < static_cast<int>(t3.size()); ++k) {
        const double v = std::strtod(t3[static_cast<size_t>(k)].text.c_str(), nullptr);
        c.shares[k] = std::isfinite(v) ? static_cast<float>(v) : -1.0f;
      }
      colours.push_back(c);
      if (r.eof) break;
    }
    have = r.next(&line);
  }
  if (have && first(line) == "<SPECIALRULE>") {
    // Each special rule takes five lines, a kind and name followed by four texts, and the block
    // ends like the colour block. It has to come before the entries, which look up its names.
    for (;;) {
      std::string l1;
      if (!r.next(&l1)) break;
      if (tokens(l1).empty() && !r.next(&l1)) break;
      if (first(l1) == "<SPECIALRULE>") break;
      std::string l[4];
      for (std::string& s : l) r.next(&s);
      const std::vector<token> t1 = tokens(l1);
      zruletexts def;
      def.kind = t1.empty() ? 0 : std::atoi(t1[0].text.c_str());
      def.name = t1.size() > 1 ? t1[1].text.substr(0, kTuneNameSize - 1) : std::string();
      def.texta = l[0];
      def.textb = l[1];
      def.common = l[2];
      def.label = l[3];
      // Checked before the name is copied, since specialnames has just kTuneEntries slots.
      if (tune->specialcount >= kTuneEntries) return fail(l[1]);
      copyfield(tune->specialnames[tune->specialcount], kTuneNameSize, def.name);
      ++tune->specialcount;
      const int code = idefnewltype_impl(&tune->doc, def, -1);
      if (!msgok() || code == 0) {
        if (msgok()) setmsg("UIDINV");
        return fail(l[1]);
      }
      // The name is kept only if the code is at least 40 plus the new count. With three names,
      // code 43 keeps the third, while 42 takes it back and the next definition reuses its slot.
      if (code - 40 < tune->specialcount) --tune->specialcount;
      if (r.eof) break;
    }
    have = r.next(&line);
  }

  // Counts entries read, not slots filled, because a DDES3 entry may change existing slots without
  // adding one. Reading stops after kTuneEntries of them, which also bounds the plain append
  // below.
  int stored = 0;
  while (have && stored < kTuneEntries) {
    // A blank line is an attribute line without its patterns: reported at
    // its number like any other short line.
    std::vector<token> at = tokens(line);
    if (static_cast<int>(at.size()) < nattr) return fail(line);
    zimptunerule e;
    std::memset(&e, 0, sizeof e);
    for (int k = 0; k < nattr; ++k) {
      std::string p = at[static_cast<size_t>(k)].text;
      // The third PDF attribute is turned into a colour key, which is why the colour block must be
      // read first.
      if (pdf && k == 2) p = colourkey(p, colours);
      copyfield(e.patterns[k], kTunePatternSize, p);
    }
    std::string rule;
    if (!r.next(&rule)) return fail(line);
    const std::vector<token> rt = tokens(rule);
    size_t pos = 0;
    // A DWB rule line holds only the rule type, so the layer stays empty and the pointage is any.
    // In other formats the layer comes first.
    if (dwb) {
      e.pointage = -1;
    } else {
      // The limit is on the column where the layer token ends, so leading blanks and quotes count
      // too.
      if (rt.empty() || rt[0].end > 48) return fail(rule);
      copyfield(e.layer, kTuneNameSize, rt[0].text);
      pos = 1;
    }
    if (rt.size() <= pos) return fail(rule);
    const token& ty = rt[pos];
    int v = 0;
    if (!ty.quoted && ty.text == "*") e.ruletype = -1;
    else if (ty.quoted) {
      // For a special rule ruletype is a position in specialnames, not a rule type code. With
      // duplicate names the last one wins.
      e.special = 1;
      e.ruletype = 0;
      for (int k = 0; k < tune->specialcount; ++k)
        if (ty.text == tune->specialnames[k]) e.ruletype = static_cast<int16_t>(k);
    } else if (shortnumber(ty, &v)) e.ruletype = static_cast<int16_t>(v);
    else return fail(rule);
    if (!dwb) {
      if (rt.size() <= pos + 1) return fail(rule);
      const token& pt = rt[pos + 1];
      if (!pt.quoted && pt.text == "*") e.pointage = -1;
      else if (shortnumber(pt, &v)) e.pointage = static_cast<int16_t>(v);
      else return fail(rule);
    }
    if (ddes3) {
      bool updated = false;
      // One entry may update several slots, but a slot changes only once while its merged flag is
      // set, so earlier lines take precedence. Wildcards leave fields alone: layer CUT, type * and
      // pointage 2 change the layer and pointage and keep the rule type.
      for (int k = 0; k < entries; ++k) {
        zimptunerule& x = tune->rules[k];
        if (x.merged != 0) continue;
        bool all = true;
        for (int a = 0; a < nattr && all; ++a) all = accepts(x.patterns[a], e.patterns[a]);
        if (!all) continue;
        if (std::strcmp(e.layer, "*") != 0) std::memcpy(x.layer, e.layer, sizeof x.layer);
        if (e.ruletype != -1) {
          x.ruletype = e.ruletype;
          x.special = e.special;
        }
        if (e.pointage != -1) x.pointage = e.pointage;
        x.merged = 1;
        updated = true;
      }
      // An entry that changed nothing is appended, even if the slots it matches were merged
      // before. It is flagged as merged itself, so that later lines can't alter it.
      if (!updated && entries < kTuneEntries) {
        e.merged = 1;
        tune->rules[entries++] = e;
        tune->entrycount = entries;
      }
    } else {
      tune->rules[entries++] = e;
    }
    ++stored;
    have = r.next(&line);
  }
  std::fclose(r.f);
  tune->entrycount = entries;
  return 0;
}
