/*
 * Reads the rubber sheet sections and the page count of the last output. One walk over the tree
 * below ":TEMPOUTPUT" finds the sections, a name test picks out the rubber sheets, and both the
 * count and the record filling run on that same filtered walk. The count can therefore size the
 * array for the records, as long as the output does not change between the two calls.
 */
#include "iface/outputsections.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/outputupkeep.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "iface/frame.h"
#include "korvid/context.h"

namespace {

// The sheet and rubber type of a section named "S<s>RT<t>" that holds no
// placement.
bool rubbersheet(const zitemtree* node, int* sheet, int* type, std::string* name) {
  // The node must not be null here; foreachoutput passes on only nodes that have a header.
  const zsechead* h = node->header;
  if (h == nullptr || h->placement != nullptr) return false;
  // The name is a fixed field padded with blanks or zeros and need not end in a zero, so its
  // length is found from the back before it is used as a string.
  size_t n = sizeof h->name;
  while (n > 0 && (h->name[n - 1] == ' ' || h->name[n - 1] == '\0')) --n;
  const std::string text(h->name, n);
  int s = 0, t = 0, used = 0;
  // %n stores how many characters were read, which rejects trailing text. "S2RT14" reads 6 of 6
  // and gives sheet 2, type 14; "S2RT14X" also yields two numbers but reads 6 of 7 and fails.
  if (std::sscanf(text.c_str(), "S%dRT%d%n", &s, &t, &used) != 2 || used != static_cast<int>(text.size()))
    return false;
  *sheet = s;
  *type = t;
  *name = text;
  return true;
}


// The sections directly below ":TEMPOUTPUT" in item-number order.
void foreachoutput(zdoc_tag* doc, const std::function<void(const zitemtree*)>& fn) {
  zenviron env{};
  const bool found = doc != nullptr && igetsecenv_impl(doc, ":TEMPOUTPUT", &env) != 0 && env.node != nullptr;
  clearmsg();
  if (!found) return;
  // A node without a header only joins branches, so the walk goes through it, left before right to
  // keep the number order. A node with a header is a section: it is reported and not entered,
  // which keeps nested sections out.
  std::function<void(const zitemtree*)> walk = [&](const zitemtree* node) {
    if (node == nullptr || node->kind == TREE_LEAF) return;
    if (node->header != nullptr) {
      fn(node);
      return;
    }
    walk(node->left);
    walk(node->right);
  };
  walk(env.node->left);
  walk(env.node->right);
}

void foreachsheet(zdoc_tag* doc, const std::function<void(const zitemtree*, int, int, const std::string&)>& fn) {
  foreachoutput(doc, [&](const zitemtree* node) {
    int sheet = 0, type = 0;
    std::string name;
    if (rubbersheet(node, &sheet, &type, &name)) fn(node, sheet, type, name);
  });
}

std::string textvar(zdoc_tag* doc, const std::string& name) {
  char buffer[kVarTextSize + 1];
  if (!varexists(doc, name.c_str()) || gettextvarbyname(doc, name.c_str(), buffer) == 0) return {};
  return buffer;
}

}  // namespace

int igetnumoutputrubbersheets(zdoc_tag* doc) {
  return frinline([&] {
    int n = 0;
    foreachsheet(doc, [&](const zitemtree*, int, int, const std::string&) { ++n; });
    return n;
  });
}

int igetoutputrubbersheetinfo(zdoc_tag* doc, int /*unused*/, zrubbersheetinfo* info) {
  return frinline([&] {
    if (info == nullptr) return 0;
    int n = 0;
    foreachsheet(doc, [&](const zitemtree* node, int sheet, int type, const std::string& section) {
      // The index moves on only for a matching section, so the records are packed without gaps.
      zrubbersheetinfo& r = info[n++];
      std::memset(&r, 0, sizeof r);
      r.rubbertype = type;
      char var[48];
      std::snprintf(var, sizeof var, "RUBS.S%d.NSHEET", sheet);
      float count = 0.0f;
      if (varexists(doc, var)) getrealvarbyname(doc, var, &count);
      clearmsg();
      // The conversion drops the fraction: 2.7 becomes 2 sheets. A missing variable leaves 0, and
      // then no count is added to the texts.
      r.sheets = static_cast<int32_t>(count);
      std::snprintf(var, sizeof var, "RUBT.R%d.NAME$", type);
      const std::string name = textvar(doc, var);
      std::snprintf(var, sizeof var, "RUBT.R%d.CODE$", type);
      const std::string code = textvar(doc, var);
      if (name.empty()) {
        std::snprintf(r.name, sizeof r.name, "$");
      } else if (r.sheets >= 2) {
        std::snprintf(r.name, sizeof r.name, "%s x%d", name.c_str(), r.sheets);
      } else {
        std::snprintf(r.name, sizeof r.name, "%s", name.c_str());
      }
      if (!code.empty()) {
        if (r.sheets >= 2) {
          // With code "C1" and 3 sheets this gives "C1x3", while the name gets a blank before its
          // count, as in "Cork x3".
          std::snprintf(r.code, sizeof r.code, "%sx%d", code.c_str(), r.sheets);
        } else {
          std::snprintf(r.code, sizeof r.code, "%s", code.c_str());
        }
      } else {
        // The name stands in for the code, cut to the code's field.
        const size_t n = std::min(std::strlen(r.name), sizeof r.code - 1);
        std::memcpy(r.code, r.name, n);
        r.code[n] = '\0';
      }
      r.extent = node->extent;
      std::snprintf(r.section, sizeof r.section, "%s", section.c_str());
    });
    return n;
  });
}

int countoutputpages(zdoc_tag* doc) {
  // The page count takes no document and works on the current one, so the document is made current
  // for the call and the previous one put back.
  zdoc_tag* saved = getcurdoc();
  setcurdoc(doc);
  const int n = igetnumoutputpages_impl();
  setcurdoc(saved);
  return n;
}

int igetnumoutputpages(zdoc_tag* doc) {
  return frnested(doc, nullptr, [&] { return countoutputpages(doc); });
}
