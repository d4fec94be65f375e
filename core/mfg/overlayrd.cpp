// OVERLAYRD: the list of every layer the layer dialog of a layout can show
// (the overlays of each design file, the layout's own overlays, the
// manufacturing layers and the one-ups' single knives) written into a record
// variable, and on UPDATE the item references and extent of the layers the
// dialog left on.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/mfg/handlers.h"
#include "core/mfg/mfglayers.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/l1refs.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/selitems.h"
#include "core/model/varname.h"
#include "core/model/work.h"
#include "core/ws/wsvarlist.h"
#include "korvid/context.h"

namespace {

// Works in two passes over one record variable, which carries all the state between them. A plain
// run gathers the entries in memory first and only then replaces the record, so a failed gathering
// costs nothing. A run with the record's UPDATE member at 1 reads the entries back, resolves those
// rows into item references and unites their extents. The small readers at the top clear the
// message code after each lookup, so a missing variable or section counts as an ordinary answer,
// while a code set on purpose stops the work.
constexpr size_t kEntryTextMax = 131;

// One row of the list, written out later as NAME$, SEC$, ONEUP$ and ON. The one-up is the design
// file's name, and stays empty for rows that belong to the layout itself.
struct overlayentry {
  std::string name;
  std::string section;
  std::string oneup;
  int on;
};

std::string cut(const std::string& text) { return text.size() > kEntryTextMax ? text.substr(0, kEntryTextMax) : text; }

// Gives the fallback when the variable can't be read as a number. Clearing the message also wipes
// a code set earlier, so call it only where none is pending.
float realof(zdoc_tag* doc, const std::string& name, float fallback = 0.0f) {
  float v = fallback;
  if (getrealvarbyname(doc, name.c_str(), &v) == 0) v = fallback;
  clearmsg();
  return v;
}

std::string textof(zdoc_tag* doc, const std::string& name) {
  char buffer[kVarTextSize + 1] = {};
  if (gettextvarbyname(doc, name.c_str(), buffer, kVarTextSize) == 0) buffer[0] = '\0';
  clearmsg();
  return buffer;
}

// The section of the path from the document's working section; none when
// it is missing.
zitemtree* sectionat(zdoc_tag* doc, const char* path) {
  zenviron env{};
  char code[8] = {};
  lookupsection(static_cast<int>(std::strlen(path)), path, &doc->workenv, &env, code);
  // A miss can show in the message code, the node or the returned code, so all three must agree
  // before the node is used.
  const bool found = msgok() && env.node != nullptr && (code[0] == '\0' || code[0] == ' ');
  clearmsg();
  return found ? env.node : nullptr;
}

// An extent still at its unset value means the section is there but empty, which gives 0 just as a
// missing section does.
int holdsitems(zdoc_tag* doc, const char* path) {
  zitemtree* n = sectionat(doc, path);
  return n != nullptr && n->extent.xmin < UNSETEXTENT ? 1 : 0;
}

// The overlays of a design file: its main design, then each overlay name
// stored in the file before its overlay count, numbered in the order found.
// The file itself is read, not the layout's embedded copy of it: the copy
// holds the variables as they were when the design was included.
void readfileoverlays(const std::string& file, const std::string& fullname, std::vector<overlayentry>* list) {
  list->push_back({cut(file + ": Main design"), "S", file, 1});
  // Counts the names accepted, not the digits in them: a file storing O1N$ and O3N$ yields
  // sections O1 and O2.
  int found = 0;
  const auto visit = [&](const char* name, int kind, const char* text, int length, float) {
    if (kind == 0 && std::strcmp(name, "ZNOL") == 0) return false;
    if (kind != 1 || name[0] != 'O') return true;
    int n = 0, digits = 0;
    const char* p = name + 1;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits) n = n * 10 + (*p - '0');
    // After the digits only N$ may follow, so O12N$ is taken while ON$, O0N$ and O12X are passed
    // over.
    if (digits == 0 || n < 1 || std::strcmp(p, "N$") != 0) return true;
    ++found;
    list->push_back({cut(file + ": " + std::string(text, static_cast<size_t>(length))), "O" + std::to_string(found), file, 1});
    return true;
  };
  if (fullname.empty() || !walkwsfilevars(fullname.c_str(), false, visit)) walkwsfilevars(file.c_str(), true, visit);
  // A damaged file ends the walk; what it gave before stands.
  clearmsg();
}

std::vector<overlayentry> collectoverlaylist(zdoc_tag* doc) {
  std::vector<overlayentry> list;
  const int files = static_cast<int>(realof(doc, "LAY.N1UPS"));
  for (int f = 1; f <= files; ++f) {
    const std::string record = "LAY.FIL" + std::to_string(f) + ".";
    const std::string file = textof(doc, record + "NAME$");
    if (!file.empty()) readfileoverlays(file, textof(doc, record + "ONAME$"), &list);
  }
  // Without the count variable the layout has no overlays of its own and the loop below doesn't
  // run.
  const int layouts = varexists(doc, "OLAY.SHT1.N") ? static_cast<int>(realof(doc, "OLAY.SHT1.N")) : 0;
  clearmsg();
  for (int n = 1; n <= layouts; ++n) {
    const std::string section = ":L1O" + std::to_string(n);
    const std::string var = "OLAY.SHT1.O" + std::to_string(n) + ".NAME$";
    char name[kVarTextSize + 1] = {};
    // An overlay with no name variable still gets its row, with an empty name. One whose name
    // can't be read as text ends the list with a message, which the caller checks before touching
    // the record.
    if (varexists(doc, var.c_str()) && gettextvarbyname(doc, var.c_str(), name, kVarTextSize) == 0) {
      clearmsg();
      setmsg("UIVTYP");
      return list;
    }
    clearmsg();
    list.push_back({cut(name), section, "", holdsitems(doc, section.c_str())});
  }
  for (const zmfglayerdesc& d : kMfgLayerDescs) list.push_back({d.description, d.path, "", holdsitems(doc, d.path)});
  int knives = 0;
  if (zitemtree* l1 = sectionat(doc, ":L1")) {
    const int b = nextitemnum(l1, 1, nullptr);
    // Takes the first item number as the step between one-ups: with numbers 100 to 300 this gives
    // 3, so KNIFE1 to KNIFE3 are looked up. The test on b also keeps an empty section from
    // dividing by zero.
    const int c = b > 0 && b <= kMaxItemNumber ? lastitemnum(l1) / b : 0;
    for (int d = 1; d <= c; ++d) {
      const std::string path = "L1:KNIFE" + std::to_string(d);
      if (sectionat(doc, path.c_str()) != nullptr) ++knives;
    }
  }
  list.push_back({kSingleKnifeDesc.description, kSingleKnifeDesc.path, "", knives > 0 ? 1 : 0});
  return list;
}

// Nothing is written to the record until every row has been read and resolved, so a failure leaves
// its earlier references and extent in place.
void updateoverlaylist(zdoc_tag* doc, const std::string& record) {
  const int count = static_cast<int>(realof(doc, record + "NOVER"));
  auto table = std::make_unique<zoverlaytable>();
  std::memset(table.get(), 0, sizeof(zoverlaytable));
  int rows = 0;
  for (int n = 1; n <= count && rows < kOverlayRows && msgok(); ++n) {
    const std::string entry = record + "O" + std::to_string(n) + ".";
    char oneup[kOverlayFileSize] = {}, section[kOverlayPathSize] = {};
    float on = 0.0f;
    if (gettextvarbyname(doc, (entry + "ONEUP$").c_str(), oneup, kOverlayFileSize - 1) == 0 ||
        gettextvarbyname(doc, (entry + "SEC$").c_str(), section, kOverlayPathSize - 1) == 0 ||
        getrealvarbyname(doc, (entry + "ON").c_str(), &on) == 0) {
      clearmsg();
      setmsg("UIVTYP");
      return;
    }
    std::memcpy(table->files[rows], oneup, sizeof oneup);
    std::memcpy(table->paths[rows], section, sizeof section);
    // Rounding lets a stored 0.9999 count as on; any value that doesn't round to 1 is off.
    table->on[rows] = std::lround(on) == 1 ? 1 : 0;
    ++rows;
  }
  table->count = static_cast<int16_t>(rows);
  zselitemref* refs = nullptr;
  std::string text;
  overlayentries(table.get(), &refs, &text);
  if (!msgok()) {
    // The reference list is owned here and has to be released on this early return as well as
    // after the extents are united.
    idelselitemlst_impl(&refs);
    return;
  }
  // Starts inside out, minimum above maximum, so the first extent united replaces it whole. If no
  // node contributes, these starting values are what gets written.
  zsize_tag e{EMPTYEXTENT, -EMPTYEXTENT, EMPTYEXTENT, -EMPTYEXTENT};
  foreachrefnode(refs, [&](const zselitemref& entry, zitemtree*, int, zitemtree* node) {
    if (node == nullptr || node->extent.xmin >= UNSETEXTENT) return;
    // Construction lines and masks have no extent of their own to give.
    if (node->kind == TREE_LEAF && node->item != nullptr &&
        (node->item->type == ITEM_SECEND || node->item->type == ITEM_CONLINE || node->item->type == ITEM_MASK))
      return;
    // Works on a copy, since the transform of a placed entry must not alter the extent stored in
    // the tree.
    zsize_tag x = node->extent;
    if (entry.env.hastransform != 0) itransextent_impl(&entry.env.transform, &node->extent, &x);
    unionextent(&x, &e);
  });
  idelselitemlst_impl(&refs);
  clearmsg();
  // Extents are divided by the document's unit scale: at a scale of 72, an xmin of 144 is written
  // as 2. A scale of zero or less counts as 1.
  const float unit = doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
  definevarbyname(doc, (record + "IREFS$").c_str());
  settextvarbyname(doc, (record + "IREFS$").c_str(), text.c_str());
  const char* names[4] = {"MINX", "MINY", "MAXX", "MAXY"};
  const float values[4] = {e.xmin, e.ymin, e.xmax, e.ymax};
  for (int k = 0; k < 4; ++k) {
    definevarbyname(doc, (record + names[k]).c_str());
    setrealvarbyname(doc, (record + names[k]).c_str(), values[k] / unit);
  }
  clearmsg();
}

}  // namespace

void cmdoverlayrd() {
  zdoc_tag* doc = getcurdoc();
  const zparsedcmd& pc = gwork->parsedcmd;
  if (doc == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  if (pc.varnamecount < 1 || pc.varnames[0].kind != VARKIND_RECORD) {
    setmsg("NOCREC");
    return;
  }
  char var[160] = {};
  int last = 0;
  formatvarname(&pc.varnames[0], 1, &last, var);
  // A length outside 1 to 149 empties the text, which then ends in the NOCREC message below.
  var[last > 0 && last < 150 ? last : 0] = '\0';
  std::string record = var;
  if (record.empty()) {
    setmsg("NOCREC");
    return;
  }
  // Member names are appended directly, so the prefix must end in a dot: REC becomes REC. and its
  // count REC.NOVER.
  if (record.back() != '.') record += '.';
  if (varexists(doc, record.c_str()) && std::lround(realof(doc, record + "UPDATE")) == 1) {
    updateoverlaylist(doc, record);
    return;
  }
  clearmsg();
  const std::vector<overlayentry> list = collectoverlaylist(doc);
  // A list that could not be made leaves the record as it was.
  if (!msgok()) return;
  // Deleting the whole record first keeps rows of a longer earlier list, and an old UPDATE value,
  // from surviving into the new one.
  deletevarbyname(doc, record.c_str());
  clearmsg();
  definevarbyname(doc, record.c_str());
  definevarbyname(doc, (record + "NOVER").c_str());
  int n = 0;
  for (const overlayentry& e : list) {
    if (!msgok()) break;
    const std::string entry = record + "O" + std::to_string(++n) + ".";
    definevarbyname(doc, entry.c_str());
    for (const char* m : {"NAME$", "SEC$", "ONEUP$", "ON"}) definevarbyname(doc, (entry + m).c_str());
    settextvarbyname(doc, (entry + "NAME$").c_str(), e.name.c_str());
    settextvarbyname(doc, (entry + "SEC$").c_str(), e.section.c_str());
    settextvarbyname(doc, (entry + "ONEUP$").c_str(), e.oneup.c_str());
    setrealvarbyname(doc, (entry + "ON").c_str(), static_cast<float>(e.on));
  }
  // The count is stored last and only if every row went in, so a reader never finds a count
  // covering rows that failed.
  if (msgok()) setrealvarbyname(doc, (record + "NOVER").c_str(), static_cast<float>(n));
}
