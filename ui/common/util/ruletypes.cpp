/*
 * Turns rule-type codes into names, keywords and tree groups, and builds the command that defines
 * a new type. Codes 40 to 80 depend on the document and are asked of the core; the others are
 * looked up in two parallel lists held by the application, one of codes and one of names.
 * GetRuleTypeName and PushRuleTypeNamesToCore call LoadRuleTypeNames first, so their callers need
 * no set-up. Names are UTF-8 here and are converted whenever they pass to or from the core.
 */
#include "ui/common/util/ruletypes.h"

#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>

#include "app/kmapp.h"
#include "core/style/labeltables.h"
#include "iface/ruletypes.h"
#include "iface/selectionrecords.h"
#include "platform/base/codepage.h"
#include "platform/base/resources.h"
#include "ui/common/util/texthelpers.h"

namespace {

// Text id of the first entry of kSpecialNames. The index of an entry is added to it, so the second
// name, "50% Cut Crease - Inch", has text 32401. Inserting or moving a name shifts the texts of
// the names after it.
constexpr uint32_t kSpecialNameText = 32400;

// The built-in special rules, in the order of their display texts.
const char* const kSpecialNames[] = {
    "50% Cut Crease", "50% Cut Crease - Inch", "1/2 1/2 50% cut crease", "1/4 1/4 50% cut crease",
    "1/8 1/8 50% cut crease", "3/8 3/8 50% cut crease", "50% Cut Crease - Metric", "10 10 50% cut crease",
    "15 15 50% cut crease", "2.5 2.5 50% cut crease", "5 5 50% cut crease", "Cut & crease",
    "Cut & crease - Inch", "1/2 1/2 cut & crease", "1/4 1/4 cut & crease", "1/8 1/8 cut & crease",
    "3/8 3/8 cut & crease", "Cut & crease - Metric", "10 10 cut & crease", "15 15 cut & crease",
    "2.5 2.5 cut & crease", "5 5 cut & crease", "Perf", "Perf - Inch", "1/2 1/2 perf", "1/4 1/4 perf",
    "1/8 1/8 perf", "3/8 3/8 perf", "Perf -Metric", "10 10 Perf", "15 15 Perf", "2.5 2.5 Perf", "5 5 Perf",
    "V-notch crease", "22.5 degree V-notch", "30 degree V-notch right", "45 degree V-notch",
    "Reverse 45 degree V-notch", "V-notch cut", "22.5 degree V-notch cut", "30 degree V-notch right cut",
    "45 degree V-notch cut", "Zigzag rule", "Zigzag rule - Inch", "1/2\" zigzag left", "3/4\" zigzag left",
    "1/2\" zigzag right", "3/4\" zigzag right", "Zigzag rule - Metric", "15mm zigzag left", "20mm zigzag left",
    "15mm zigzag right", "20mm zigzag right", "Zipper rule", "Zipper rule - Inch", "1/2\" zipper left",
    "3/4\" zipper left", "1/2\" zipper right", "3/4\" zipper right", "Zipper rule - Metric", "15mm zipper left",
    "20mm zipper left", "15mm zipper right", "20 mm zipper right", "Special zipper", "Tear edge 2",
    "Tear edge 3", "Tear edge 4L", "Tear edge 4R", "Tear edge 5", "Tear edge 6", "Tear edge 7", "Tear edge 8",
    "Tear edge 9", "Tear edge 11", "Tear edge 12", "Tear edge 13", "Tear edge 14", "Tear edge 14M",
    "Tear edge 15", "Tear edge 16", "Tear edge 18", "Tear edge 19"
};

// GetRuleTypeKeyword searches this from front to back, so the order is free as long as no code
// appears twice. Negative codes are ordinary keys here, not errors.
const std::pair<int, const char*> kKeywords[] = {
    {-14, "RREBOARDBEND"}, {-13, "REDGEBAND"},   {-12, "RTEARTAPE"},     {-11, "RMPERF"},       {-10, "RHNOTCH"},
    {-9, "RVNOTCH"},       {-8, "RSIDEBEVEL"},   {-7, "RSCALLOP"},       {-6, "RECHELON"},      {-5, "RSTAGGER"},
    {-4, "RSRULE"},        {-3, "RZIGZAG"},      {-2, "RWAVE"},          {-1, "RZIPPER"},       {1, "RCUT"},
    {2, "RCREASE"},        {3, "RPERF"},         {4, "RHALFCUTCRE"},     {5, "RCUTCRE"},        {6, "RPERFINCH"},
    {7, "RGAPERF"},        {8, "RREVCREASE"},    {9, "RREVHALFCUT"},     {15, "RHALFCUT"},      {16, "RHALFCREASE"},
    {92, "RUPPSTRPRULE"},  {93, "RSTRPRULE"},    {94, "RCARRIERRULE"},   {96, "RCHOPKNIFE"},    {207, "RANNOTATION"},
    {208, "RANNOTATION3"}, {209, "RANNOTATION4"}, {210, "RANNOTATION5"}, {218, "RBALKNIFE"},    {223, "RSECHCREASE"},
    {224, "RMATCREASE"},   {251, "RPERFPCUT"},   {252, "RPERFREVPCUT"},  {253, "RPERFPCUTCH"},  {254, "RPERF2HTCRE"},
    {255, "RPERFPCUT2HTCRE"}, {256, "RPERFREVPCUTCRE"},
};

// Both ends are included: 100 to 113 appends 14 codes.
void range(std::vector<int>& out, int from, int to) {
  for (int c = from; c <= to; ++c) out.push_back(c);
}

void list(std::vector<int>& out, std::initializer_list<int> codes) { out.insert(out.end(), codes); }

}  // namespace

bool LoadRuleTypeNames() {
  // Without an application nothing is loaded, yet the answer is still true.
  if (CCadApp* app = GetCadApp()) app->LoadRuleTypeNames();
  return true;
}

std::string GetRuleTypeName(zdoc_tag* doc, zview_tag* view, int code) {
  LoadRuleTypeNames();
  if (code >= 40 && code <= 80) {
    // These codes have a meaning only within a document, so without one, or without a view, there
    // is no name to give.
    if (doc == nullptr || view == nullptr) return std::string();
    // The buffer has one byte more than the text length, and that byte is set to zero again after
    // the call, so the conversion finds an end even when the name fills the field.
    char name[kRuleNameText + 1] = {};
    ifindltypename(doc, view, code, name);
    name[kRuleNameText] = '\0';
    return qb::toutf8(name);
  }
  CCadApp* app = GetCadApp();
  // With no names to search, the number itself stands in: code 7 gives "7". A code that is missing
  // from filled lists gives an empty text instead.
  if (app == nullptr || app->LineTypeNames().empty()) return std::to_string(code);
  const std::vector<int>& codes = app->LineTypeNumbers();
  // Code and name are paired by position. Checking both sizes keeps a shorter name list from being
  // read past its end.
  for (size_t k = 0; k < codes.size() && k < app->LineTypeNames().size(); ++k)
    if (codes[k] == code) return app->LineTypeNames()[k];
  return std::string();
}

zdoc_tag* FindRuleTypeDocument(zdoc_tag* doc, zview_tag* view, int code, const std::string& name) {
  if (view == nullptr) return nullptr;
  auto used = std::make_unique<zattrsrecord>();
  igetattrsused(doc, view, nullptr, kAttrsTypes, used.get(), nullptr);
  for (int k = 0; k < used->count; ++k) {
    // The name is resolved in the document of the entry, not in doc, because codes 40 to 80 can
    // name another rule there. The first match wins.
    const bool match = name.empty() ? used->types[k] == code
                                    : GetRuleTypeName(used->documents[k], view, used->types[k]) == name;
    if (match) return used->documents[k];
  }
  return doc;
}

bool PushRuleTypeNamesToCore() {
  LoadRuleTypeNames();
  CCadApp* app = GetCadApp();
  if (app == nullptr) return true;
  bool ok = true;
  const std::vector<int>& codes = app->LineTypeNumbers();
  const std::vector<std::string>& names = app->LineTypeNames();
  for (size_t k = 0; k < codes.size(); ++k) {
    // Codes beyond the last name are not sent. As k only grows, no later pass gets to the line
    // that sets ok to true, so the failure stands in the result.
    if (k >= names.size()) {
      ok = false;
      continue;
    }
    isetlinetypename(codes[k], qb::fromutf8(names[k]).c_str());
    ok = true;
  }
  return ok;
}

std::string GetRuleTypeKeyword(int code) {
  for (const auto& [c, word] : kKeywords)
    if (c == code) return word;
  return std::string();
}

std::string TranslateRuleTypeName(const std::string& name) {
  // The match is exact, blanks and case included: "Perf -Metric" is translated, while "Perf -
  // Metric" comes back as it was.
  for (size_t i = 0; i < sizeof kSpecialNames / sizeof kSpecialNames[0]; ++i)
    if (name == kSpecialNames[i]) return std::string(qb::res::string(kSpecialNameText + static_cast<uint32_t>(i)));
  return name;
}

std::string BuildNewLineTypeCommand(const std::string& name, const std::string& description, const std::string& keyword,
                                    const std::string& p1, const std::string& p2, const std::string& p3,
                                    const std::string& p4, const std::string& p5, int code) {
  // Every text is a field of its own for the core, an empty one too: left
  // out, the fields after it would take each other's places.
  auto field = [](const std::string& p) { return p.empty() ? std::string("\"\"") : QuoteText(p, '"'); };
  // Quotes inside a field are doubled, so the name 1/2" zigzag left goes out as "1/2"" zigzag
  // left". The order of the fields is their only label.
  return "newltype " + field(name) + " " + field(description) + " " + field(keyword) + " " + field(p1) + " " +
         field(p2) + " " + field(p3) + " " + field(p4) + " " + field(p5) + "  type " + std::to_string(code);
}

// The order of the codes within a group is kept in the result. Codes 12 and 18 stand in groups 0
// and 4 alike, so a code does not identify a single group.
std::vector<int> GetRuleTypeGroup(int group) {
  std::vector<int> out;
  switch (group) {
    case 0: list(out, {1, 2, 4, 9, 8, 223, 224, 16, 12, 18, 10, 11, 85, 211, 84, 212, 213, 262, 263, 264, 0, 207, 208, 209,
                       210, 20, 14, 23, 24}); break;
    case 1: list(out, {19, 3, 6, 5, 15, 7, 251, 252, 253, 254, 255, 256, 260, 261, 13}); break;
    case 2: list(out, {97, 98, 31, 34, 33, 32, 17, 205, 206, 214, 215}); break;
    case 3: range(out, 100, 113); break;
    case 4: list(out, {93, 94, 96, 218, 12, 170, 171, 216, 217, 18, 172, 173, 174, 219}); break;
    case 5: list(out, {175, 176, 177, 178, 179, 180, 181, 203, 204, 182}); break;
    case 6: range(out, 183, 194); break;
    case 7: list(out, {195, 196, 197}); break;
    case 8: range(out, 227, 247); break;
    case 9: list(out, {220, 221, 222}); break;
    case 10:
      range(out, 120, 134);
      list(out, {225, 226, 265, 266, 135, 136, 137, 138});
      break;
    case 11: range(out, 140, 169); break;
    default: return out;
  }
  // Code 0 is a real member of group 0, so the end mark has to be another value. An unknown group
  // has returned before this without the mark: check for an empty vector before scanning for -1.
  out.push_back(-1);
  return out;
}

std::string GetTextAnchorKeyword(int position) {
  static const char* const kAnchors[] = {" TOP LEFT ", " TOP ", " TOP RIGHT ", " LEFT ", " CENTER ",
                                         " RIGHT ",    " BOTTOM LEFT ", " BOTTOM "};
  // Bits above the low 16 are dropped: 0x10004 becomes 4 and gives " CENTER ".
  const int p = position & 0xFFFF;
  // Any value from 8 up gives the last corner. A position of -1 becomes 65535 and lands here too,
  // so the table is never indexed with a negative number.
  return p < 8 ? kAnchors[p] : " BOTTOM RIGHT ";
}
