/*
 * Turns the rubber sheet sections of a report into flat records. One visitor template looks up
 * ":TEMPOUTPUT", steps through its item numbers and hands matching sections to a callback with a
 * running index. Counting passes an empty callback and filling writes the record at that index, so
 * both see the same sections in the same order.
 */
#include "iface/outputsheets.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "iface/frame.h"

namespace {

// The sheet and rubber type of a section named exactly "S<s>RT<t>".
bool rubbername(const zitemtree* node, std::string* trimmed, int* sheet, int* type) {
  // Sections that hold a placement are refused before the name is looked at, so a placed design
  // with a matching name is not counted.
  if (node == nullptr || node->header == nullptr || node->header->placement != nullptr) return false;
  std::string name(node->header->name, sizeof node->header->name);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  int used = 0;
  // Both numbers may already be written when the match fails on trailing text, so they count only
  // when the result is true.
  if (std::sscanf(name.c_str(), "S%dRT%d%n", sheet, type, &used) != 2 || used != static_cast<int>(name.size()))
    return false;
  *trimmed = name;
  return true;
}

// Visits the rubber sheet sections of ":TEMPOUTPUT" in number order.
template <class Visit>
int eachrubbersheet(zdoc_tag* doc, Visit visit) {
  zenviron env{};
  if (doc == nullptr || igetsecenv_impl(doc, ":TEMPOUTPUT", &env) == 0 || env.node == nullptr) {
    clearmsg();
    return 0;
  }
  int count = 0;
  // Asking for the next number from n + 1 skips gaps in the numbering; a result above
  // kMaxItemNumber ends the loop.
  for (int n = nextitemnum(env.node, 1, nullptr); n <= kMaxItemNumber; n = nextitemnum(env.node, n + 1, nullptr)) {
    zitemtree* node = nullptr;
    finditembynum(env.node, n, &node);
    std::string name;
    int sheet = 0, type = 0;
    if (!rubbername(node, &name, &sheet, &type)) continue;
    // The index starts at 0 and grows only after a visit, so skipped sections leave no hole in the
    // caller's array.
    visit(count, node, name, sheet, type);
    ++count;
  }
  clearmsg();
  return count;
}

// False for a variable that is missing and also for one that is empty, so both lead to the same
// substitute text. The buffer is shared by successive calls, hence the copy into out.
bool textvar(zdoc_tag* doc, const std::string& name, std::string* out) {
  static char buffer[kVarTextSize + 1];
  buffer[0] = '\0';
  const bool found = gettextvarbyname(doc, name.c_str(), buffer, kVarTextSize) != 0;
  clearmsg();
  *out = found ? std::string(buffer) : std::string();
  return found && !out->empty();
}

// A text cut to the field, always terminated.
void putfield(char* field, size_t size, const std::string& text) {
  // One byte is kept for the terminator: a 21-byte field takes at most 20 bytes of text. The size
  // must be at least 1, or size - 1 would wrap around.
  const size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

}  // namespace

int igetnumoutputrubbersheets(zdoc_tag* doc) {
  return frinline([&] { return eachrubbersheet(doc, [](int, zitemtree*, const std::string&, int, int) {}); });
}

int igetoutputrubbersheetinfo(zdoc_tag* doc, void* /*unused*/, zrubbersheetinfo* records) {
  return frinline([&] {
    if (records == nullptr) return 0;
    return eachrubbersheet(doc, [&](int i, zitemtree* node, const std::string& section, int sheet, int type) {
      zrubbersheetinfo& r = records[i];
      r = zrubbersheetinfo{};
      r.type = type;
      float n = 0.0f;
      char var[48];
      std::snprintf(var, sizeof var, "RUBS.S%d.NSHEET", sheet);
      if (getrealvarbyname(doc, var, &n) == 0) n = 0.0f;
      clearmsg();
      r.sheets = static_cast<int32_t>(std::trunc(n));
      // Empty below two sheets, so a single sheet shows its bare name. For 3 sheets, "Cork"
      // becomes "Cork x3" and code "C1" becomes "C1x3".
      const std::string suffix = r.sheets >= 2 ? std::to_string(r.sheets) : std::string();
      std::string name, code;
      const bool hasname = textvar(doc, "RUBT.R" + std::to_string(type) + ".NAME$", &name);
      const bool hascode = textvar(doc, "RUBT.R" + std::to_string(type) + ".CODE$", &code);
      putfield(r.name, sizeof r.name, hasname ? (suffix.empty() ? name : name + " x" + suffix) : "$");
      if (hascode) {
        putfield(r.code, sizeof r.code, suffix.empty() ? code : code + "x" + suffix);
      } else {
        // The name field already carries its count, so none is added here; putfield only cuts it
        // to the shorter code field.
        putfield(r.code, sizeof r.code, hasname ? std::string(r.name) : "$");
      }
      r.extent = node->extent;
      putfield(r.section, sizeof r.section, section);
    });
  });
}
