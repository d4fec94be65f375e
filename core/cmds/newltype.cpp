// NEWLTYPE: a rule type defined from a catalogue kind and parameters written
// on the command line.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/cmds/handlers.h"
#include "core/cmds/ltypecatalog.h"
#include "core/lang/evaluate.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/unparser.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/model/doc.h"
#include "core/model/undo.h"
#include "core/style/ruletypes.h"
#include "core/style/ruledefs.h"
#include "korvid/context.h"

namespace {

// Defines a rule type from the texts written with the command. cmdnewltype gathers them either as
// separate fields or as the words of one text, and catalogcode turns the third into a kind code.
// evalwordsinplace then replaces expressions in the first three definition texts by their values,
// and the result goes to idefnewltype_impl with the number read from the command. The type tree is
// recorded for undo after the input has been accepted and before the definition is made.
struct zcatalogentry {
  const char* name;
  int code;
};

// No entry may have the code 0, because catalogcode returns it for an unknown name and cmdnewltype
// then stops. Names are compared exactly, so "rcut" does not find RCUT.
constexpr zcatalogentry kCatalog[] = {
    {"RZIPPER", -1},       {"RWAVE", -2},           {"RZIGZAG", -3},        {"RSRULE", -4},
    {"RSTAGGER", -5},      {"RECHELON", -6},        {"RSCALLOP", -7},       {"RSIDEBEVEL", -8},
    {"RPERF", 3},          {"RVNOTCH", -9},         {"RHNOTCH", -10},       {"RMPERF", -11},
    {"RTEARTAPE", -12},    {"REDGEBAND", -13},      {"RCUTCRE", 5},         {"RHALFCUTCRE", 4},
    {"RPERFINCH", 6},      {"RGAPERF", 7},          {"RCUT", 1},            {"RCREASE", 2},
    {"RREVCREASE", 8},     {"RREVHALFCUT", 9},      {"RHALFCUT", 15},       {"RHALFCREASE", 16},
    {"RUPPSTRPRULE", 92},  {"RSTRPRULE", 93},       {"RCARRIERRULE", 94},   {"RCHOPKNIFE", 96},
    {"RSECHCREASE", 223},  {"RMATCREASE", 224},     {"RPERFPCUT", 251},     {"RPERFREVPCUT", 252},
    {"RPERFPCUTCH", 253},  {"RPERF2HTCRE", 254},    {"RPERFPCUT2HTCRE", 255}, {"RPERFREVPCUTCRE", 256},
    {"RANNOTATION", 207},  {"RANNOTATION3", 208},   {"RANNOTATION4", 209},  {"RANNOTATION5", 210},
    {"RREBOARDBEND", -14}, {"RBALKNIFE", 218},
};

constexpr size_t kMaxWord = 131;

// Runs of white space count as one separator, so this yields no empty words; an empty text in the
// field form does keep its place.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

}  // namespace

int catalogcode(const char* name) {
  if (name == nullptr) return 0;
  for (const zcatalogentry& e : kCatalog)
    if (std::strcmp(e.name, name) == 0) return e.code;
  return 0;
}

// If A evaluates to 1.25, "2 A 0.5" becomes "2 1.250000 0.5". The text is rewritten only when some
// word was replaced; otherwise its case, spacing and long words stay as they were and the result
// is false.
bool evalwordsinplace(std::string* text) {
  std::vector<std::string> list = words(*text);
  bool changed = false;
  for (std::string& w : list) {
    if (w.size() > kMaxWord) w.resize(kMaxWord);
    for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    bool letter = false;
    for (char c : w) letter = letter || (c >= 'A' && c <= 'Z');
    // A word without letters is kept as written, so "1.50" does not become "1.500000". The
    // upper-casing above makes A to Z a sufficient test.
    if (!letter) continue;
    float value = 0.0f;
    const bool ok = evalrealcode(w.c_str(), &value);
    // A word that cannot be evaluated simply stays text, so a message from the attempt must not
    // outlive it.
    clearmsg();
    if (!ok) continue;
    char buf[64];
    // The largest float takes 39 digits before the point and 6 after it, 48 characters with sign,
    // point and terminator, so it fits the buffer.
    std::snprintf(buf, sizeof buf, "%8.6f", static_cast<double>(value));
    w = buf;
    changed = true;
  }
  if (!changed) return false;
  std::string joined;
  for (const std::string& w : list) {
    if (!joined.empty()) joined += ' ';
    joined += w;
  }
  *text = joined;
  return true;
}

void cmdnewltype() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || !haskey(KEY_TYPE)) return;
  const zkeyslot& free = keyslot(kFreeValuesKey);
  if (free.textcount < 1) return;
  int16_t number = 0;
  getkeycount(keyslot(KEY_TYPE).firstvalue, &number);
  if (!msgok()) {
    unparsekeyword(KEY_TYPE, getdocunitscale());
    return;
  }
  // Quoted texts arrive as fields of their own: name, help, catalogue name
  // and the five definition texts, each whole however many words it holds.
  // A single text is the short form, its words taken in that order.
  std::vector<std::string> w;
  const bool fields = free.textcount > 1;
  for (int s = free.firsttext; s < free.firsttext + free.textcount; ++s) {
    int length = 0;
    const char* t = cmdtextslot(s, &length);
    // A missing slot is stored as an empty string, so the texts after it keep their positions.
    w.emplace_back(t != nullptr ? std::string(t, static_cast<size_t>(length)) : std::string());
  }
  if (!fields) {
    const std::string text = w.front();
    if (text.size() > 4095 || text.find(' ') == std::string::npos) return;
    w = words(text);
  }
  if (w.size() < 3) return;
  // Positions past the end read as empty, which makes the five definition texts optional after the
  // three required ones.
  auto word = [&w](size_t i) { return i < w.size() ? w[i] : std::string(); };
  std::string name = word(0);
  char value[kVarTextSize + 1];
  // A name ending in $ is replaced by the text of the variable so called, if there is one;
  // otherwise it is used literally.
  if (!name.empty() && name.back() == '$' && varexists(doc, name.c_str()) &&
      gettextvarbyname(doc, name.c_str(), value, kVarTextSize) != 0)
    name = value;
  clearmsg();
  const int code = catalogcode(word(2).c_str());
  if (code == 0) return;
  // The definition rewrites members all over the type tree: the whole tree
  // goes back on undo.
  if (doc->undo.undoon != 0) {
    deftypesrecord(doc);
    saveundovarbytext(doc, "TYPES.", 6);
    if (!msgok()) return;
  }
  std::string p[5] = {word(3), word(4), word(5), word(6), word(7)};
  // In the short form "N H RCUT 1 2 type x y", the word type stands third among the parameters, so
  // it and the two after it are emptied.
  if (!fields && strcasecmp(p[2].c_str(), "type") == 0) p[2] = p[3] = p[4] = "";
  // Label and wname, the last two, are not evaluated and keep their spelling.
  for (int i = 0; i < 3; ++i) evalwordsinplace(&p[i]);
  // The five parameters are the five definition texts in order, in the
  // short form one word each.
  zruletexts def;
  def.name = name;
  def.help = word(1);
  def.kind = code;
  def.texta = p[0];
  def.textb = p[1];
  def.common = p[2];
  def.label = p[3];
  def.wname = p[4];
  idefnewltype_impl(doc, def, number);
}
