// The configuration of the Vellum import: the XML file "TarnixTuning.xml"
// element by element, its built-in stand-in, and the lookups of the import
// (main model, skip lists, line attributes, hatch patterns, fonts).
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/exchange/vellumimport.h"
#include "core/exchange/xmlhelper.h"
#include "core/lang/message.h"
#include "core/style/ruletypes.h"
#include "core/model/filehelpers.h"
#include "platform/base/codepage.h"

namespace {

// The size passed on is max plus one for the terminator, capped at the buffer: max 79 passes 80,
// max 599 passes the full 600. A missing attribute and an empty one both return an empty string,
// so a caller that must tell them apart passes present, which is written on every call.
std::string attrtext(XmlNode* e, const char* name, int max, bool* present = nullptr) {
  char buf[600];
  const bool ok = XmlGetAttributeText(e, name, buf, max + 1 < static_cast<int>(sizeof buf) ? max + 1 : sizeof buf);
  if (present != nullptr) *present = ok;
  return ok ? std::string(buf) : std::string();
}

// The fallback is returned whenever the getter reports failure, so a caller can pass -1 for "no
// condition" or the current value for "leave as is".
int attrint(XmlNode* e, const char* name, int fallback) {
  int v = 0;
  return XmlGetAttributeInt(e, name, &v) ? v : fallback;
}

double attrreal(XmlNode* e, const char* name, double fallback) {
  double v = 0;
  return XmlGetAttributeDouble(e, name, &v) ? v : fallback;
}

// Each child X of the element: X found at or below every child node.
template <typename F>
void eachchild(XmlNode* e, const char* name, F&& fn) {
  // Each direct child yields at most one call, because XmlFindElement returns a single node. A
  // second match nested under the same child is not visited.
  for (XmlNode* c = XmlFirstChild(e); c != nullptr; c = XmlNextSibling(c)) {
    XmlNode* x = XmlFindElement(c, name);
    if (x != nullptr) fn(x);
  }
}

// Accepts a null list, so callers can hand over the result of XmlFindElement unchecked. Names are
// appended in file order, which later serves as search priority; entries with a missing or empty
// name are dropped, duplicates stay.
void names(XmlNode* list, const char* child, std::vector<std::string>* out) {
  if (list == nullptr) return;
  eachchild(list, child, [&](XmlNode* x) {
    const std::string n = attrtext(x, "name", 79);
    if (!n.empty()) out->push_back(n);
  });
}

// Folds only the ASCII letters A to Z, independent of the locale. All other bytes, including those
// of multibyte characters, must be identical.
bool equalicase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Exact, case-sensitive comparison. Unlike the sheet, view, model, font and hatch lookups, "*" has
// no special meaning here.
bool inlist(const std::vector<std::string>& list, const char* name) {
  if (name == nullptr) return false;
  for (const std::string& s : list)
    if (!s.empty() && s == name) return true;
  return false;
}

}  // namespace

void initvellumtuning(vellumtuning* t) { *t = vellumtuning(); }
void freevellumtuning(vellumtuning* t) { *t = vellumtuning(); }

// Appends to the lists of t and overwrites single values only where the file supplies them, so t
// has to be initialised first, and reading twice would double the entries. On a parse failure it
// returns false before t is touched. True means only that the document was parsed: every element
// is optional.
bool readvellumtuning(vellumtuning* t, const char* path) {
  CXmlDocumentParser parser;
  XmlErrorText error;
  XmlNode* doc = parser.Parse(path, &error);
  if (doc == nullptr || error.failed) return false;
  if (XmlNode* e = XmlFindElement(doc, "DESIGN_SIDE")) {
    int v = 0;
    if (XmlGetAttributeInt(e, "use_value_from_file", &v)) t->sidefromfile = v != 0;
  }
  if (XmlNode* e = XmlFindElement(doc, "DESIGN_GRAIN")) {
    int v = 0;
    if (XmlGetAttributeInt(e, "use_value_from_file", &v)) t->grainfromfile = v != 0;
  }
  if (XmlNode* e = XmlFindElement(doc, "SPECIAL_RULE_LIST")) {
    eachchild(e, "SPECIAL_RULE", [&](XmlNode* x) {
      bool hasname = false;
      specialrulerecord r;
      r.name = attrtext(x, "name", 199, &hasname);
      int g = 0;
      // The return leaves the lambda, so only this record is skipped and the loop goes on with the
      // next rule.
      if (!hasname || !XmlGetAttributeInt(x, "gentype", &g)) return;
      r.gentype = g;
      r.label = attrtext(x, "label", 199);
      r.def1 = attrtext(x, "defstring1", 599);
      r.def2 = attrtext(x, "defstring2", 599);
      r.def3 = attrtext(x, "defstring3", 599);
      t->specials.push_back(r);
    });
  }
  if (XmlNode* e = XmlFindElement(doc, "LINE_TYPE_MAPPING")) {
    eachchild(e, "LINE_TYPE_MAP", [&](XmlNode* x) {
      XmlNode* in = XmlFindElement(x, "IN_ATTS");
      XmlNode* out = XmlFindElement(x, "OUT_ATTS");
      // An entry needs both halves; with only one of them it is dropped.
      if (in == nullptr || out == nullptr) return;
      linetypemapentry m;
      // On the input side -1 means "matches anything", so each attribute left out of IN_ATTS
      // widens the entry. An empty IN_ATTS matches every object and hides all entries after it.
      m.intype = attrint(in, "type", -1);
      m.inruleid = attrint(in, "ruleid", -1);
      m.inaux = attrint(in, "auxtype", -1);
      m.inpointage = attrreal(in, "pointage", -1.0);
      m.incolor = attrint(in, "color", -1);
      m.instyle = attrint(in, "style", -1);
      m.inwidth = attrint(in, "width", -1);
      m.outtype = attrint(out, "type", 0);
      // On the output side -1 tells maplinetype to keep the object's own value, whereas a missing
      // output type becomes 0.
      m.outaux = attrint(out, "auxtype", -1);
      m.outpointage = attrreal(out, "pointage", -1.0);
      m.spname = attrtext(out, "spname", 199);
      t->linetypes.push_back(m);
    });
  }
  if (XmlNode* e = XmlFindElement(doc, "MAIN_MODEL")) {
    names(XmlFindElement(e, "SHEET_SEARCH_LIST"), "SHEET", &t->sheets);
    names(XmlFindElement(e, "VIEW_SEARCH_LIST"), "VIEW", &t->views);
    names(XmlFindElement(e, "MODEL_SEARCH_LIST"), "MODEL", &t->models);
    names(XmlFindElement(e, "LAYER_SKIP_LIST"), "LAYER", &t->mainskip);
    bool has = false;
    if (XmlNode* d = XmlFindElement(e, "MAIN_DIMENSION_LAYER_NAME")) {
      const std::string v = attrtext(d, "name", 79, &has);
      // Tests for presence, not for content: an attribute given as an empty string does replace
      // the earlier layer name.
      if (has) t->dimlayer = v;
    }
    if (XmlNode* d = XmlFindElement(e, "MAIN_CONSTRUCTION_LAYER_NAME")) {
      const std::string v = attrtext(d, "name", 79, &has);
      if (has) t->conlayer = v;
    }
  }
  if (XmlNode* e = XmlFindElement(doc, "OTHER_MODELS")) {
    // The presence of the element alone sets the flag, even when both skip lists are missing or
    // empty.
    t->othermodels = true;
    names(XmlFindElement(e, "MODEL_SKIP_LIST"), "MODEL", &t->modelskip);
    names(XmlFindElement(e, "LAYER_SKIP_LIST"), "LAYER", &t->otherskip);
  }
  if (XmlNode* e = XmlFindElement(doc, "FOLDUP")) {
    t->folds = true;
    eachchild(e, "FOLDUP_SEARCH", [&](XmlNode* x) {
      const std::string m = attrtext(x, "model", 79), l = attrtext(x, "layer", 79);
      if (m.empty() || l.empty()) return;
      // foldmodels and foldlayers are parallel lists: index i of both belongs to the same pair.
      // Incomplete pairs are rejected beforehand and both pushes happen together, which keeps them
      // aligned.
      t->foldmodels.push_back(m);
      t->foldlayers.push_back(l);
    });
  }
  if (XmlNode* e = XmlFindElement(doc, "GDT_OPTIONS")) {
    bool has = false;
    const std::string f = attrtext(e, "font", 79, &has);
    if (has) t->gdtfont = f;
    // The current value serves as the fallback, so a missing attribute leaves it unchanged.
    t->gdtsize = attrreal(e, "sizefactor", t->gdtsize);
    t->gdtx = attrreal(e, "xoffsetsizefactor", t->gdtx);
    t->gdty = attrreal(e, "yoffsetsizefactor", t->gdty);
  }
  if (XmlNode* e = XmlFindElement(doc, "CROSS_HATCH_MAPPING")) {
    eachchild(e, "CROSS_HATCH_MAP", [&](XmlNode* x) {
      bool has = false;
      hatchmapentry h;
      h.name = attrtext(x, "name", 79, &has);
      if (!has) return;
      h.angle = static_cast<float>(attrreal(x, "angle", 0.0));
      h.spacing = static_cast<float>(attrreal(x, "width", 0.0));
      double ca = 0;
      // The presence of the attribute decides, not its value: crossangle="0" still turns cross
      // hatching on.
      h.cross = XmlGetAttributeDouble(x, "crossangle", &ca);
      h.crossangle = static_cast<float>(ca);
      h.ruletype = attrint(x, "type", -1);
      h.pointage = attrreal(x, "pointage", -1.0);
      t->hatches.push_back(h);
    });
  } else {
    // Without the mapping element a single catch-all entry is added. An element that is present
    // but has no usable entries leaves the list as it was, and maphatch then falls back on its own
    // starting values.
    hatchmapentry h;
    h.name = "*";
    t->hatches.push_back(h);
  }
  if (XmlNode* e = XmlFindElement(doc, "FONT_MAPPING")) {
    eachchild(e, "FONT_MAP", [&](XmlNode* x) {
      bool a = false, b = false;
      fontmapentry f;
      f.name = attrtext(x, "name", 79, &a);
      f.newname = attrtext(x, "newname", 79, &b);
      if (a && b) t->fonts.push_back(f);
    });
  }
  return true;
}

// Fills the lists by appending, like readvellumtuning. The order of the line type entries matters
// because maplinetype takes the first match: types first, then styles, then the general entry. An
// object of type 80 and style 0 thus gets 34 from the type table, not 1 from the style table.
void defaultvellumtuning(vellumtuning* t) {
  t->sheets.push_back("Full-Current");
  t->views.push_back("*");
  t->models.push_back("Model 1");
  t->models.push_back("*");
  t->mainskip.push_back("Foldup");
  // A -1 for type or style leaves that condition open. The fields not set here keep the defaults
  // of linetypemapentry.
  auto add = [&](int type, int style, int out) {
    linetypemapentry m;
    m.intype = type;
    m.instyle = style;
    m.outtype = out;
    t->linetypes.push_back(m);
  };
  static const int bytype[16][2] = {{0, 0},    {10, 0},   {80, 34},  {101, 1},  {102, 2}, {103, 3},
                                    {104, 4},  {105, 5},  {106, 15}, {107, 9},  {108, 16}, {109, 13},
                                    {110, 13}, {112, 93}, {113, 0},  {115, 0}};
  for (const auto& e : bytype) add(e[0], -1, e[1]);
  static const int bystyle[8][2] = {{0, 1}, {1, 34}, {2, 1}, {3, 1}, {4, 2}, {5, 3}, {6, 4}, {7, 4}};
  for (const auto& e : bystyle) add(-1, e[0], e[1]);
  for (int s = 8; s <= 11; ++s) add(-1, s, 3);
  add(-1, 12, 93);
  add(-1, 13, 0);
  for (int s = 14; s <= 31; ++s) add(-1, s, 1);
  // Has neither a type nor a style condition, so it must stay last; placed earlier it would hide
  // the entries behind it.
  add(-1, -1, 0);
}

bool islayerskipped(const vellumtuning* t, const char* name) { return inlist(t->mainskip, name); }
bool ismodelskipped(const vellumtuning* t, const char* name) { return inlist(t->modelskip, name); }
bool isotherlayerskipped(const vellumtuning* t, const char* name) { return inlist(t->otherskip, name); }

// Tries the sheet and view route first, then the list of model names, then the first model of the
// drawing. The result is null only when there is no drawing or it holds no models.
vtlModel* findmainmodel(const vellumtuning* t, vtlDocument* drawing) {
  if (drawing == nullptr) return nullptr;
  auto nthmodel = [&](int n) -> vtlModel* {
    // The index counts from zero along the linked list. A negative index or one past the end gives
    // null, which sends the search on to the model names.
    vtlModel* m = drawing->models;
    for (int i = 0; m != nullptr && i < n; ++i) m = m->next;
    return n >= 0 ? m : nullptr;
  };
  vtlSheet* sheet = nullptr;
  // The outer loop runs over the configured names, so their order decides, not the order of the
  // sheets in the drawing. "*" takes the first sheet.
  for (const std::string& s : t->sheets) {
    if (s.empty()) continue;
    for (vtlSheet* x = drawing->sheets; x != nullptr; x = x->next) {
      if (s == "*" || (x->name != nullptr && s == x->name)) {
        sheet = x;
        break;
      }
    }
    if (sheet != nullptr) break;
  }
  if (sheet != nullptr && sheet->views != nullptr) {
    vtlSheetView* view = nullptr;
    for (const std::string& v : t->views) {
      if (v.empty()) continue;
      for (vtlSheetView* x = sheet->views; x != nullptr; x = x->next) {
        if (v == "*" || (x->name != nullptr && v == x->name)) {
          view = x;
          break;
        }
      }
      if (view != nullptr) break;
    }
    // When no configured view name matches, the first view of the chosen sheet is used, so an
    // unknown view does not discard the sheet.
    if (view == nullptr) view = sheet->views;
    if (vtlModel* m = nthmodel(view->model)) return m;
  }
  for (const std::string& name : t->models) {
    if (name.empty()) continue;
    if (name == "*") {
      if (drawing->models != nullptr) return drawing->models;
      continue;
    }
    if (vtlModel* m = vtlFindModel(drawing, name.c_str())) return m;
  }
  return drawing->models;
}

// Turns a width into an integer code: values within 0.006 of 1.5 become 255, others are rounded by
// adding 0.5 and truncating. So 1.4 gives 1, 1.6 gives 2 and 2.0 gives 2.
int pointagecode(double p) {
  if (std::fabs(p - 1.5) < 0.006) return 255;
  const double r = p + 0.5;
  // Written as a negated range test so that NaN also ends up at 2. The check has to precede the
  // cast, since converting an out-of-range double to int is undefined.
  if (!(r > -32768.0 && r < 32767.0)) return 2;
  return static_cast<int16_t>(static_cast<int>(r));
}

// Finds the first matching entry and fills the outputs, each of which may be null. They are set
// even when nothing matches and the result is false: type 0, and the object's own aux and pointage
// where it has them.
bool maplinetype(const vellumtuning* t, const vtlObj* obj, int* ruletype, int* pointage, int* aux) {
  char buf[128];
  auto propint = [&](const char* a, const char* b) -> int {
    // The second key is read only if the first is absent. A property whose text does not start
    // with a number yields 0, not the -1 that stands for "absent".
    if (vtlPropGet(obj->props, a, buf, sizeof buf) != nullptr ||
        (b != nullptr && vtlPropGet(obj->props, b, buf, sizeof buf) != nullptr))
      return static_cast<int>(std::strtol(buf, nullptr, 10));
    return -1;
  };
  const int type = propint(".linetype", nullptr);
  const int ruleid = propint(".ruleid", "RuleType");
  const int ownaux = propint(".auxtype", "AuxilaryLineType");
  double ownp = -1.0;
  if (vtlPropGet(obj->props, ".pointage", buf, sizeof buf) != nullptr ||
      vtlPropGet(obj->props, "Pointage", buf, sizeof buf) != nullptr)
    ownp = std::strtod(buf, nullptr);
  const linetypemapentry* hit = nullptr;
  for (const linetypemapentry& m : t->linetypes) {
    // An object without the property carries -1, so an entry that asks for a certain type never
    // matches it.
    if (m.intype != -1 && m.intype != type) continue;
    if (m.inruleid != -1 && m.inruleid != ruleid) continue;
    if (m.inaux != -1 && m.inaux != ownaux) continue;
    // Compared with a tolerance because the values are parsed decimals. An object without a
    // pointage has -1 here and fails any entry that demands one.
    if (m.inpointage >= 0 && !(std::fabs(m.inpointage - ownp) <= 0.006)) continue;
    if (m.incolor >= 0 && m.incolor != obj->color) continue;
    if (m.instyle >= 0 && m.instyle != obj->style) continue;
    if (m.inwidth >= 0 && m.inwidth != obj->width) continue;
    hit = &m;
    break;
  }
  const int outtype = hit != nullptr ? hit->outtype : 0;
  const int outaux = hit != nullptr ? hit->outaux : -1;
  const double outp = hit != nullptr ? hit->outpointage : -1.0;
  if (ruletype != nullptr) *ruletype = outtype;
  if (aux != nullptr) *aux = outaux >= 0 ? outaux : ownaux >= 0 ? ownaux : 0;
  // The entry's value comes first, then the object's, then 2.0. An object with pointage 1.5 and an
  // entry that leaves it open gives p = 1.5 and hence code 255.
  const double p = outp >= 0 ? outp : ownp >= 0 ? ownp : 2.0;
  if (pointage != nullptr) *pointage = pointagecode(p);
  return hit != nullptr;
}

std::string mapfont(const vellumtuning* t, const std::string& name) {
  // The first match wins, so a "*" entry hides every one after it. A font without a match keeps
  // its name.
  for (const fontmapentry& f : t->fonts)
    if (f.name == "*" || equalicase(f.name, name)) return f.newname;
  return name;
}

hatchparams maphatch(const vellumtuning* t, const char* pattern) {
  hatchparams h;
  const hatchmapentry* hit = nullptr;
  for (const hatchmapentry& e : t->hatches) {
    // A null pattern can match only a "*" entry.
    if (e.name == "*" || (pattern != nullptr && equalicase(e.name, pattern))) {
      hit = &e;
      break;
    }
  }
  // These values stay in force when no entry matches: 45 degrees, spacing 5, no cross hatching,
  // and through rule -1 the boundary's rule type.
  double angle = 45, spacing = 5, crossangle = 0, pointage = 0;
  int rule = -1;
  bool cross = false;
  if (hit != nullptr) {
    angle = hit->angle;
    spacing = hit->spacing;
    cross = hit->cross;
    crossangle = hit->crossangle;
    rule = hit->ruletype;
    pointage = hit->pointage;
  }
  // Entries hold degrees, the result holds radians: 45 becomes about 0.785.
  h.angle = static_cast<float>(angle * 0.01745329);
  h.spacing = static_cast<float>(spacing);
  h.cross = cross;
  h.crossangle = static_cast<float>(cross ? crossangle * 0.01745329 : crossangle);
  // A negative rule type means the hatch follows its boundary; any pointage in the entry is then
  // discarded.
  if (rule < 0) {
    h.boundaryrule = true;
    h.ruletype = 0;
    pointage = 0;
  } else {
    h.ruletype = rule;
    if (pointage < 0) pointage = 0;
  }
  h.pointage = pointagecode(pointage);
  return h;
}

// Defines the special rules in doc and writes the resulting codes into the line type entries. It
// must run after the configuration is loaded and before maplinetype is used, or the entries still
// deliver the outtype read from the file. Only the first 39 rules are processed.
void definetuningspecialrules(vellumtuning* t, zdoc_tag* doc) {
  const size_t n = t->specials.size() < 39 ? t->specials.size() : 39;
  for (size_t i = 0; i < n; ++i) {
    const specialrulerecord& r = t->specials[i];
    // Cleared before each call so that msgok below reports on this rule alone.
    clearmsg();
    const int code = defruletype(doc, r.name.c_str(), "", r.gentype, r.def1.c_str(), r.def2.c_str(), r.def3.c_str(),
                                 r.label.c_str(), "", -1);
    if (!msgok()) {
      // A rule that fails is skipped without leaving its message behind; entries naming it keep
      // their previous outtype.
      clearmsg();
      continue;
    }
    if (code > 40)
      for (linetypemapentry& m : t->linetypes)
        if (m.spname == r.name) m.outtype = code;
  }
}

// Only locates the file; an empty result means it was not found, and the caller has to test for
// that before reading.
std::string findvellumtuning() {
  char path[kHelperPathSize] = {};
  if (ifileexists_in_searchpath_impl("TarnixTuning.xml", 2, path)) return path;
  return std::string();
}
