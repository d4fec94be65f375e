/*
 * Two commands that store their outcome in members of the record named with VARiable. The first
 * resolves a key against the `&DEF.` record: the key's data line is fetched, the matching
 * definitions are collected in design units, and either the definitions or, without them, the data
 * line give a number, a file name or a conflict report. The second loads the lines of a text file
 * into numbered text members. Failures travel through the message state, so helpers leave a code
 * there and callers test msgok before the next step.
 */
#include "core/lang/defaulttables.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/func/numparse.h"
#include "core/lang/handlers.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/recordcopy.h"
#include "core/lang/stdvars.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/varname.h"
#include "core/model/work.h"
#include "korvid/channels.h"
#include "korvid/context.h"

namespace {

constexpr float kNoLowBound = -9999999.0f;
constexpr float kNoHighBound = 9999999.0f;
// Magnitudes above this count as "no bound" and are not unit-converted. It lies below 9999999 so
// that both open-bound values fall beyond it.
constexpr float kBoundLimit = 999999.0f;

// A definition of &DEF. that applies to the key.
struct zdefinition {
  // Index n of the Dn. member it came from, reported as P1, P2 ... when definitions conflict.
  int number;
  char form;
  float min;
  float max;
  // The constant itself for forms C and R; for range forms the preferred value between min and
  // max.
  float value;
  std::string file;
};

// Forms that carry a low bound, a high bound and a value. Of these, convertlength scales just M
// and I.
bool rangeform(char f) { return f == 'I' || f == 'M' || f == 'N' || (f >= 'W' && f <= 'Z'); }

// A length of form M in an inch design, or of form I in a millimetre design,
// into the design's units.
float convertlength(char form, float v, bool inch) {
  // Without this test an open bound of 9999999 in form M would become about 393701 in an inch
  // design and pass for a real limit.
  if (std::fabs(v) > kBoundLimit) return v;
  if (form == 'M' && inch) return v / 25.4f;
  if (form == 'I' && !inch) return v * 25.4f;
  return v;
}

// Splits at blanks alone; runs of blanks produce no empty words, so "C  5" gives "C" and "5".
std::vector<std::string> splitwords(const std::string& line) {
  std::vector<std::string> words;
  size_t p = 0;
  while (p < line.size()) {
    while (p < line.size() && line[p] == ' ') ++p;
    const size_t s = p;
    while (p < line.size() && line[p] != ' ') ++p;
    if (p > s) words.push_back(line.substr(s, p - s));
  }
  return words;
}

// A number of a data line, as a number written in a text is read.
bool readnumber(const std::string& word, float* value) {
  *value = 0.0f;
  if (word.empty()) {
    setmsg("UIDMIS");
    return false;
  }
  zwork_tag* w = gwork;
  if (word.size() > static_cast<size_t>(kCmdTextSize)) {
    setmsg("UIDINV");
    return false;
  }
  // The command text is kept over the parse and put back, so the running command finds its own
  // text and length again whether or not the number was good.
  const std::string saved(w->cmdtext, static_cast<size_t>(w->cmdtextlen > 0 ? w->cmdtextlen : 0));
  parsemixednumbertext(word.c_str(), 1, static_cast<int>(word.size()), value);
  std::memcpy(w->cmdtext, saved.data(), saved.size());
  w->cmdtextlen = static_cast<int16_t>(saved.size());
  // The result is the message state, so a message already pending on entry also gives false.
  return msgok();
}

// The name of the record the command names with VARiable; false with
// "UIDMIS" when none.
bool resultrecord(zvarname* record) {
  const zparsedcmd& pc = gwork->parsedcmd;
  if (pc.varnamecount < 1) {
    setmsg("UIDMIS");
    return false;
  }
  *record = pc.varnames[0];
  return true;
}

// Defines the member under the record first and stores into it only if that succeeded; a failure
// stays in the message state for the caller.
void setmemberreal(zdoc_tag* doc, const zvarname& record, const char* member, float value) {
  zvarname path;
  definememberbyname(doc, &record, member, &path);
  if (msgok()) setrealvar(doc, &path, 0, value);
}

void setmembertext(zdoc_tag* doc, const zvarname& record, const char* member, const std::string& text) {
  zvarname path;
  definememberbyname(doc, &record, member, &path);
  if (msgok()) settextvar(doc, &path, 0, text.data(), static_cast<int>(text.size()));
}

// Makes a member name from letter and number. The last byte is forced to zero so the string ends
// inside the buffer whatever makerecname fills in.
std::string recname(char letter, int number) {
  char name[8] = {};
  makerecname(letter, number, name);
  name[7] = '\0';
  return name;
}

// The static buffer is overwritten by the next call, so the text is copied out before returning. A
// read that returns 0 gives an empty string, which callers cannot tell from an empty member.
std::string textmember(zdoc_tag* doc, zvarnode* chain, const char* member) {
  static char buffer[kVarTextSize + 1];
  int length = 0;
  if (readrectextfield(doc, chain, member, buffer, &length) == 0) return std::string();
  return std::string(buffer, static_cast<size_t>(length));
}

// The data line of the key in &DEF.DFLT.; false with "DEFNOT" when none.
bool finddataline(zdoc_tag* doc, zvarnode* def, const std::string& key, std::string* line) {
  zvarnode* dflt = getrecref(doc, def, "DFLT.");
  float nodes = 0.0f;
  if (dflt != nullptr) readrecrealfield(doc, dflt, "NUMNOD", &nodes);
  // Counts are stored as reals; adding 0.5 before floor turns 2.9999 into 3 instead of 2. A
  // missing DFLT. leaves 0, and the search ends in DEFNOT.
  const int nnodes = static_cast<int>(std::floor(nodes + 0.5f));
  for (int i = 1; i <= nnodes; ++i) {
    zvarnode* r = getrecref(doc, dflt, recname('R', i).c_str());
    if (r == nullptr) continue;
    float records = 0.0f;
    readrecrealfield(doc, r, "NUMREC", &records);
    const int nrecords = static_cast<int>(std::floor(records + 0.5f));
    for (int j = 1; j <= nrecords; ++j) {
      zvarnode* n = getrecref(doc, r, recname('N', j).c_str());
      // Walks DFLT. by R1., R2. ... and within them N1., N2. ...; gaps are stepped over and the
      // first exact, case-sensitive match of TER$ wins. A match without ZDATA. still succeeds with
      // an empty line, because definitions may decide the value.
      if (n == nullptr || textmember(doc, n, "TER$") != key) continue;
      zvarnode* data = getrecref(doc, n, "ZDATA.");
      *line = data != nullptr ? textmember(doc, data, "REC1$") : std::string();
      return true;
    }
  }
  setmsg("DEFNOT");
  return false;
}

// The definitions D1. .. Dn. of &DEF. that apply to the key.
bool collectdefinitions(zdoc_tag* doc, zvarnode* def, const std::string& key, bool inch,
                        std::vector<zdefinition>* out) {
  float count = 0.0f;
  readrecrealfield(doc, def, "ND", &count);
  const int n = static_cast<int>(std::floor(count + 0.5f));
  for (int l = 1; l <= n; ++l) {
    const std::string member = recname('D', l);
    // The type is checked before the member is followed as a record; one Dn. of another type ends
    // the whole command, even if it belongs to another key.
    zvarslot raw{};
    int type = 0;
    getrecfield(doc, def, member.c_str(), &raw, &type);
    if (!msgok()) return false;
    if (type != VARKIND_RECORD) {
      setmsg("UIVTYP");
      return false;
    }
    zvarnode* d = getrecref(doc, def, member.c_str());
    if (textmember(doc, d, "NAME$") != key) continue;
    const std::string form = textmember(doc, d, "FORM$");
    zdefinition e{};
    e.number = l;
    // A missing form becomes a blank, which matches no branch below, so that definition is
    // skipped.
    e.form = form.empty() ? ' ' : static_cast<char>(form[0] >= 'a' && form[0] <= 'z' ? form[0] - 32 : form[0]);
    if (e.form == 'F') {
      e.file = textmember(doc, d, "FILE$");
    } else if (e.form == 'C' || e.form == 'R') {
      readrecrealfield(doc, d, "VALUE", &e.value);
    } else if (rangeform(e.form)) {
      readrecrealfield(doc, d, "MIN", &e.min);
      readrecrealfield(doc, d, "MAX", &e.max);
      readrecrealfield(doc, d, "VALUE", &e.value);
      // Bounds and value are brought to design units here so that definitions of different forms
      // can be compared directly: form M with 25.4 to 50.8 becomes 1 to 2 in an inch design.
      e.min = convertlength(e.form, e.min, inch);
      e.max = convertlength(e.form, e.max, inch);
      e.value = convertlength(e.form, e.value, inch);
    } else {
      continue;  // another form letter does not take part
    }
    // Counts matching definitions, not all of ND; the limit itself is still accepted, one more
    // gives DEFMAX.
    if (out->size() >= static_cast<size_t>(kMaxDefaultDefinitions)) {
      setmsg("DEFMAX");
      return false;
    }
    out->push_back(e);
  }
  return true;
}

}  // namespace

bool packmembername(const char* name, int32_t* key) {
  zwork_tag* w = gwork;
  const int n = name != nullptr ? static_cast<int>(std::strlen(name)) : 0;
  if (n == 0) {
    setmsg("UIDMIS");
    return false;
  }
  // A leading & does not count towards the six characters allowed. The name is thus at most 7
  // bytes long, which is why saving 8 bytes of the command text below is enough.
  const int body = name[0] == '&' ? n - 1 : n;
  if (body >= 7) {
    setmsg("UIVLNG");
    return false;
  }
  char saved[8];
  const int16_t savedlen = w->cmdtextlen;
  std::memcpy(saved, w->cmdtext, sizeof saved);
  std::memcpy(w->cmdtext, name, static_cast<size_t>(n));
  w->cmdtextlen = static_cast<int16_t>(n);
  // scanvarname works on positions in the command text, so the name is placed there for the call;
  // text and length are restored on success and failure alike.
  const bool ok = scanvarname(1, n, key);
  std::memcpy(w->cmdtext, saved, sizeof saved);
  w->cmdtextlen = savedlen;
  return ok;
}

// Gathers rounding type, data line and definitions, settles the value, and writes to the result
// record last, so a failure before step 6 leaves that record untouched.
void defaultcmd() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  char keytext[kVarTextSize];
  int16_t keylength = 0;
  getkeylongtext(kFreeValuesKey, keytext, &keylength);
  if (!msgok()) return;
  const std::string key(keytext, static_cast<size_t>(keylength));
  zvarname record{};
  if (!resultrecord(&record)) return;

  // 1. The rounding type.
  zvarslot raw{};
  int type = 0;
  getrecfield(doc, nullptr, "&RNDTYP", &raw, &type);
  if (!msgok()) return;
  if (type != VARKIND_REAL) {
    setmsg("UIVTYP");
    return;
  }
  const int rounding = static_cast<int>(std::floor(raw.real + 0.5f));
  // A unit scale of exactly 1 means millimetres; every other scale is treated as inch.
  const bool inch = doc->unitscale != 1.0f;

  // 2. The data line of the key; 3. the definitions that apply to it.
  zvarnode* def = getrecref(doc, nullptr, "&DEF.");
  std::string line;
  // The data line is required even when definitions exist: a key without one ends here with
  // DEFNOT.
  if (!finddataline(doc, def, key, &line)) return;
  std::vector<zdefinition> defs;
  if (!collectdefinitions(doc, def, key, inch, &defs)) return;
  const std::vector<std::string> words = splitwords(line);
  const char form = words.empty() || words[0].empty() ? ' ' : static_cast<char>(std::toupper(words[0][0]));

  bool conflict = false;
  float value = 0.0f;
  std::string file;
  char resultform = form;
  if (defs.empty()) {
    // 4. The data line decides.
    if (form == 'C' || form == 'R') {
      if (words.size() < 2) {
        setmsg("UIDMIS");
        return;
      }
      if (!readnumber(words[1], &value)) return;
    } else if (form == 'F') {
      // The name is cut from the line rather than taken from words[1], so inner blanks survive: "F
      // my file.txt " gives "my file.txt".
      const size_t start = line.find(words[0]) + words[0].size();
      file = line.substr(start);
      const size_t a = file.find_first_not_of(' ');
      const size_t b = file.find_last_not_of(' ');
      file = a == std::string::npos ? std::string() : file.substr(a, b - a + 1);
      if (file.empty()) {
        setmsg("UIDMIS");
        return;
      }
    } else if (rangeform(form)) {
      // Words 1, 2 and 3 after the form are low bound, high bound and value. With "N 1 5 3",
      // rounding 1 gives 1, rounding 2 gives 5 and any other rounding gives 3.
      const size_t column = rounding == 1 ? 1 : rounding == 2 ? 2 : 3;
      if (words.size() <= column) {
        setmsg("DEFNOT");
        return;
      }
      const std::string& word = words[column];
      // A leading '-' in a bound column marks an open bound; the constant is used as it stands,
      // without parsing or conversion.
      if (column == 1 && word[0] == '-') {
        value = kNoLowBound;
      } else if (column == 2 && word[0] == '-') {
        value = kNoHighBound;
      } else {
        if (!readnumber(word, &value)) return;
        value = convertlength(form, value, inch);
      }
    } else {
      setmsg("DEFNOT");
      return;
    }
  } else {
    // 5. The first definition's form decides.
    const zdefinition& first = defs[0];
    // Replaces the data line's form, since it later chooses between FILE$ and VALUE.
    resultform = first.form;
    if (first.form == 'C' || first.form == 'R') {
      value = first.value;
      for (const zdefinition& d : defs)
        if (d.value != first.value) conflict = true;
    } else if (first.form == 'F') {
      file = first.file;
      for (const zdefinition& d : defs)
        if (d.file != first.file) conflict = true;
    } else {
      // Intersects the ranges: 1 to 5 and 3 to 8 leave 3 to 5, while 1 to 5 and 6 to 8 leave low 6
      // above high 5, a conflict. The start values lie outside the open bounds, so the first
      // definition replaces them.
      float low = -1e30f, high = 1e30f;
      for (const zdefinition& d : defs) {
        if (d.min > low) low = d.min;
        if (d.max < high) high = d.max;
      }
      if (low > high) {
        conflict = true;
      } else if (rounding == 1) {
        value = low;
      } else if (rounding == 2) {
        value = high;
      } else {
        const std::string fifth = words.size() > 4 ? words[4] : std::string();
        // The fifth word of the data line selects the largest or smallest preferred value. It is
        // told by its second letter: "MAX" or no word means largest, "MIN" smallest.
        const bool largest = fifth.empty() || (fifth.size() == 3 && (fifth[1] == 'A' || fifth[1] == 'a'));
        bool any = false;
        for (const zdefinition& d : defs) {
          // Preferred values outside the common range are ignored. With 1 to 5 preferring 2 and 3
          // to 8 preferring 4, the common range is 3 to 5 and 4 is taken.
          if (d.value < low || d.value > high) continue;
          if (!any || (largest ? d.value > value : d.value < value)) value = d.value;
          any = true;
        }
        // No preferred value fits, so the end of the common range on the chosen side is used.
        if (!any) value = largest ? high : low;
      }
    }
  }

  // 6. The results.
  if (conflict) {
    // If D2. and D5. disagree, the record gets CNFLCT 1, NS 2, P1 2 and P2 5. VALUE and FILE$ are
    // not written here, so a reader must test CNFLCT first.
    setmemberreal(doc, record, "CNFLCT", 1.0f);
    if (msgok()) setmemberreal(doc, record, "NS", static_cast<float>(defs.size()));
    for (size_t i = 0; i < defs.size() && msgok(); ++i) {
      char member[8];
      std::snprintf(member, sizeof member, "P%d", static_cast<int>(i + 1));
      setmemberreal(doc, record, member, static_cast<float>(defs[i].number));
    }
    return;
  }
  setmemberreal(doc, record, "CNFLCT", 0.0f);
  if (!msgok()) return;
  if (resultform == 'F') {
    setmembertext(doc, record, "FILE$", file);
  } else {
    setmemberreal(doc, record, "VALUE", value);
  }
}

void colortablecmd() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  zvarname record{};
  if (!resultrecord(&record)) return;
  if (record.kind != VARKIND_RECORD) {
    setmsg("UIVTYP");
    return;
  }
  zvarnode* chain = nullptr;
  // The chain is not used further; what counts is whether getrecvar leaves a message, which ends
  // the command before the file is touched.
  getrecvar(doc, &record, &chain);
  if (!msgok()) return;
  char path[kChannelNameSize];
  getkeypath(kFreeValuesKey, path);
  if (!msgok()) return;

  zdevice* chan = nullptr;
  newdevice(&chan);
  if (chan == nullptr) {
    setmsg("UFANEX");
    return;
  }
  char code[7] = "      ";
  assignchannel(path, 1, chan, code);
  // A code starting with a blank means success, so the open is tried only after a good assign, and
  // either failure is reported by the test below.
  if (code[0] == ' ') openchannel(true, false, false, false, chan, code);
  if (code[0] != ' ') {
    freedevice(&chan);
    setmsg(code);
    return;
  }
  // The lines are read whole first: a failure leaves the record as it was.
  std::vector<std::string> lines;
  while (msgok() && !channeleof(chan)) {
    char text[kChannelLineMax + 2];
    int16_t len = 0;
    readchannelline(chan, text, &len);
    const int32_t state = channelstate(chan);
    if (state == kChanOverflow) {
      setmsg("UITBUF");
      break;
    }
    if (state != kChanOk) {
      setmsg(channelcode(chan));
      // Falls back to UIFACC when the channel's own code did not register as a failure, so a bad
      // read cannot pass as the end of the file.
      if (msgok()) setmsg("UIFACC");
      break;
    }
    // Empty lines are dropped and not numbered: "a", "", "b" become L1$ and L2$ with NRECS 2.
    if (len <= 0) continue;
    if (lines.size() >= static_cast<size_t>(kMaxTextTableLines)) {
      setmsg("UIVLNG");  // the next member name would have 7 characters
      break;
    }
    lines.emplace_back(text, static_cast<size_t>(len));
  }
  char closecode[7] = "      ";
  // Reached after read failures too, so the channel is closed and freed on both paths. A read
  // failure takes precedence over a close failure.
  closechannel(chan, closecode);
  freedevice(&chan);
  if (!msgok()) return;
  if (closecode[0] != ' ') {
    setmsg(closecode);
    return;
  }
  for (size_t i = 0; i < lines.size() && msgok(); ++i) {
    char member[8];
    std::snprintf(member, sizeof member, "L%d$", static_cast<int>(i + 1));
    int32_t key = 0;
    // The packed key is discarded; the call serves to reject a name that is too long before the
    // member is defined.
    if (!packmembername(member, &key)) return;
    setmembertext(doc, record, member, lines[i]);
  }
  // Written last, so it changes only after every line is stored. Members beyond the count, left by
  // a longer table, are not removed; NRECS tells which ones belong to this load.
  if (msgok()) setmemberreal(doc, record, "NRECS", static_cast<float>(lines.size()));
}
