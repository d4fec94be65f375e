// The import dialog's view of the foreign attributes of a design: which
// sections hold the items of an attribute (picked, or given by patterns),
// and their lines given a rule type.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <memory>
#include <vector>

#include "core/exchange/importtuning.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemfilter.h"
#include "core/model/itemrefs.h"
#include "core/model/nearitem.h"
#include "core/model/rangesel.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/sectiontree.h"
#include "core/style/ruledefs.h"
#include "korvid/context.h"
#include "platform/base/codepage.h"

namespace {

// Reads a document's import attributes from its record variables, splits them into fields, and
// uses them to find sections or give lines a rule type. Record number and section class are two
// forms of one value: class is 2000 plus the number in formats 4, 13 and 14, and 900 plus the
// number in the others. The pattern-based entry points match records against a pattern less its
// exclusions, turn the hits into a set of classes, and walk the section tree for those. The
// point-based one goes the other way, from a picked item's section class back to its record.
bool wideformat(int code) { return code == 4 || code == 13 || code == 14; }

bool isattrclass(int classcode, int format) {
  return wideformat(format) ? classcode > 2000 : classcode >= 901 && classcode <= 999;
}

struct span {
  // Both ends are inclusive, so {11, 20} is ten characters starting at string offset 10.
  int from, to;  // 1-based columns; 0 none
};

// Unused slots stay {0, 0}, which the splitter takes as "no such field" and leaves empty.
void columnsof(int format, span out[4]) {
  for (int k = 0; k < 4; ++k) out[k] = {0, 0};
  switch (format) {
    case 3: out[0] = {1, 40}, out[1] = {41, 48}; break;
    case 5:
    case 6: out[0] = {1, 10}, out[1] = {11, 20}; break;
    case 8:
    case 10: out[0] = {1, 10}, out[1] = {11, 20}, out[2] = {21, 30}; break;
    case 7: out[0] = {1, 4}, out[1] = {5, 8}; break;
    case 11: out[0] = {1, 10}, out[1] = {11, 20}, out[2] = {21, 40}, out[3] = {41, 60}; break;
    default: out[0] = {1, 33}, out[1] = {34, 67}, out[2] = {68, 71}; break;
  }
}

void put(char* field, const std::string& text) {
  // The limit of kImpAttrSize - 1 keeps one byte free for the terminator written below.
  const size_t n = qb::wholechars(text.data(), text.size(), kImpAttrSize - 1);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

}  // namespace

// Fills a record from one attribute text. Format 13 is split at blanks, the other formats at fixed
// columns. In format 5, "WALL      12" gives "WALL" and "12".
void splitimportattr(int format, const std::string& text, zimpattr* r) {
  std::memset(r, 0, sizeof *r);
  // Must follow the memset, which would otherwise leave 0, a valid index, in both.
  r->matched = r->assigned = -1;
  if (format == 13) {
    // Each array holds the 300 characters that sscanf may store plus a terminator. The zero start
    // values also cover a short text: fields that sscanf never reaches stay empty or 0.
    char name[301] = {}, colour[301] = {}, inks[4][301] = {};
    float width = 0, tint = 0, shares[4] = {};
    std::sscanf(text.c_str(), "%300s %f %300s %f %300s %300s %300s %300s %f %f %f %f", name, &width, colour, &tint,
                inks[0], inks[1], inks[2], inks[3], &shares[0], &shares[1], &shares[2], &shares[3]);
    char buf[64];
    put(r->attrs[0], name);
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(width));
    put(r->attrs[1], buf);
    auto tenths = [](float v) {
      char n[64];
      std::snprintf(n, sizeof n, "%.1f", static_cast<double>(v));
      return std::string(n);
    };
    // The colour name must stay first and be followed by a blank, because colourfield() cuts it
    // out again at the first blank. RED with tint 50 begins "RED 50.0 ".
    const std::string colours = std::string(colour) + " " + tenths(tint) + " " + inks[0] + " " + inks[1] + " " +
                                inks[2] + " " + inks[3] + " " + tenths(shares[0]) + " " + tenths(shares[1]) + " " +
                                tenths(shares[2]) + " " + tenths(shares[3]);
    put(r->attrs[2], colours);
    return;
  }
  span cols[4];
  columnsof(format, cols);
  for (int k = 0; k < 4; ++k) {
    if (cols[k].from == 0) continue;
    const size_t from = static_cast<size_t>(cols[k].from - 1);
    // A text shorter than the column's start leaves the field empty; substr would throw for a
    // start beyond the end. A column that is only partly present is cut short by substr itself.
    if (from >= text.size()) continue;
    std::string piece = text.substr(from, static_cast<size_t>(cols[k].to - cols[k].from + 1));
    while (!piece.empty() && piece.back() == ' ') piece.pop_back();
    size_t a = 0;
    while (a < piece.size() && piece[a] == ' ') ++a;
    put(r->attrs[k], piece.substr(a));
  }
}

namespace {

// Record texts live in variables named by the format's prefix, "L", the 1-based number and "$", so
// record 3 ends in "L3$". On failure the text is left alone and the message cleared, letting
// callers treat a missing record as an ordinary answer.
bool attrtext(zdoc_tag* doc, int i, std::string* text) {
  char name[64];
  std::snprintf(name, sizeof name, "%sL%d$", iGetImportRecVar_impl(doc->fileformat), i);
  char buf[kVarTextSize + 1] = {};
  if (gettextvarbyname(doc, name, buf, kVarTextSize) != 1) {
    clearmsg();
    return false;
  }
  *text = buf;
  return true;
}

// All or nothing: one unreadable record empties the list. Element k is therefore record k + 1
// without gaps, which classofrecord() depends on.
bool loadimportrecords(zdoc_tag* doc, std::vector<zimpattr>* out) {
  out->clear();
  const int n = iGetNumImportRec_impl(doc);
  if (n <= 0 || !msgok()) {
    clearmsg();
    return false;
  }
  out->resize(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) {
    std::string text;
    if (!attrtext(doc, i, &text)) {
      out->clear();
      return false;
    }
    splitimportattr(doc->fileformat, text, &(*out)[static_cast<size_t>(i - 1)]);
  }
  return true;
}

// Class to record, the reverse of classofrecord(): 903 gives record 3, as does 2003 in a wide
// format. Smaller classes give a number below 1 and are not looked up.
bool importattrrecord(zdoc_tag* doc, int classcode, zimpattr* record) {
  const int i = wideformat(doc->fileformat) ? classcode - 2000 : classcode - 900;
  std::string text;
  if (i >= 1 && attrtext(doc, i, &text)) {
    splitimportattr(doc->fileformat, text, record);
    return true;
  }
  // In format 4 these two classes lie below 2001 and so have no numbered record; they get built-in
  // defaults instead.
  if (doc->fileformat == 4 && (classcode == 941 || classcode == 942)) {
    setdefaultimportattr(record, classcode == 941 ? 1 : 2);
    return true;
  }
  return false;
}

// Takes the 0-based list index, hence the 1 in each base: index 0 is class 901 or 2001.
int classofrecord(int format, size_t index) {
  return static_cast<int>(index) + (wideformat(format) ? 2001 : 901);
}

std::string upper(const char* s) { return qb::toupperascii(s); }

// A short number (one to four digits) inside an integer range text: two
// bounds with ".." between them, either bound alone with "..", or one
// number.
bool inrange(const std::string& pattern, const std::string& value) {
  return !value.empty() && !pattern.empty() && numberinrangetext(value.c_str(), pattern.c_str());
}

// The first word of a colour text without its quotes: "'RED' 50.0 C" gives "RED". A text that
// starts with a blank gives an empty string.
std::string colourfield(const char* attr) {
  std::string s = attr;
  const size_t blank = s.find(' ');
  if (blank != std::string::npos) s.resize(blank);
  std::string out;
  for (char c : s)
    if (c != '\'') out.push_back(c);
  return out;
}

// Compares the first three fields; the fourth takes no part. A field matches when equal apart from
// ASCII case, when either side is "*", or when the record's number lies in the pattern's range.
// Ranges are read from p alone, so the pattern must be the first argument.
bool attrsmatch(const zimpattr& p, const zimpattr& r, bool pdf) {
  for (int k = 0; k < 3; ++k) {
    std::string a = upper(p.attrs[k]), b = upper(r.attrs[k]);
    if (pdf && k == 2) {
      const std::string ca = upper(colourfield(p.attrs[2]).c_str()), cb = upper(colourfield(r.attrs[2]).c_str());
      // For format 13 the colour name decides, so "RED 50.0 ..." matches "RED 20.0 ...". Only when
      // neither side has a name are the whole texts compared.
      if (!ca.empty() || !cb.empty()) {
        a = ca;
        b = cb;
      }
    }
    if (a == b || a == "*" || b == "*" || inrange(a, b)) continue;
    return false;
  }
  return true;
}

// Exclusions are patterns too, so "*" and ranges work in them, and one hit is enough to drop the
// record. A null array excludes nothing, whatever the count.
bool attrsmatchexcept(const zimpattr& p, const zimpattr& r, const zimpattr* excluded, int count, bool pdf) {
  if (!attrsmatch(p, r, pdf)) return false;
  for (int k = 0; k < count && excluded != nullptr; ++k)
    if (attrsmatch(excluded[k], r, pdf)) return false;
  return true;
}

// The environment's sections of the classes that the caller's filter lets
// through, as references: the holding section and the section's number.
// The filter's class criterion decides which sections are entered, as in a
// search; includes are not entered; no filter: every section.
void attrsectionrefs(zdoc_tag* doc, const zseldata* filter, const zenviron* env, const std::set<int>& classes,
                     zselitemref** out) {
  // The old list is released first, so the caller must pass a list pointer that is either null or
  // a valid list.
  idelselitemlst_impl(out);
  *out = nullptr;
  zitemtree* root = env != nullptr && env->node != nullptr ? env->node : doc->rootsection;
  if (root == nullptr) return;
  auto passes = [&](zitemtree* n) {
    if (filter == nullptr) return true;
    // The filter tests items, so a temporary one is made for the section and deleted after the
    // test.
    zitem* item = sectionitemfromnode(n);
    if (item == nullptr) return false;
    const bool ok = itempassesselfilter(doc, *filter, item);
    ideleteitem_impl(&item);
    clearmsg();
    return ok;
  };
  std::function<void(zitemtree*)> walk = [&](zitemtree* section) {
    foreachsectionentry(section, [&](zitemtree* n) {
      if (n->header == nullptr || n->header->placement != nullptr) return;
      // A section of a wanted class is not entered, whether or not it passes the filter, so
      // sections nested in it are not listed separately.
      if (classes.count(n->header->classcode) != 0) {
        if (!passes(n)) return;
        zenviron holder;
        // The reference pairs the parent section's environment with the entry's own number, so it
        // is built from section, not from n.
        initenviron(doc, section, &holder);
        appendselitemref(makeselitemref(&holder, n->firstnum), out);
        return;
      }
      if (filter == nullptr || sectionclasspasses(filter, n)) walk(n);
    });
  };
  walk(root);
}

// An empty set stands for a null pattern, no readable records, or no match; the callers answer 0
// for all three.
std::set<int> matchingclasses(zdoc_tag* doc, const zimpattr* pattern, const zimpattr* excluded, int count) {
  std::set<int> classes;
  std::vector<zimpattr> records;
  if (pattern == nullptr || !loadimportrecords(doc, &records)) return classes;
  const bool pdf = doc->fileformat == 13;
  for (size_t k = 0; k < records.size(); ++k)
    if (attrsmatchexcept(*pattern, records[k], excluded, count, pdf)) classes.insert(classofrecord(doc->fileformat, k));
  return classes;
}

// The filter's class criterion becomes the plain classes 0 and 1000 and
// the given ones, in place of the one it had (or after its other blocks).
void restrictclassfilter(zseldata* filter, const std::set<int>& classes) {
  // Classes 903 and 905 give "0,1000,903,905".
  std::string text = "0,1000";
  for (int c : classes) text += "," + std::to_string(c);
  zselblock* block = parserangetext(text.c_str(), SELK_CLASSES);
  if (block == nullptr) return;
  // Walking the links rather than the blocks lets the head, a middle block and the end of the
  // chain be replaced by the same assignment.
  zselblock** link = &filter->blocks;
  while (*link != nullptr && (*link)->kind != SELK_CLASSES) link = &(*link)->nextblock;
  if (*link != nullptr) {
    zselblock* old = *link;
    block->nextblock = old->nextblock;
    // The old block is cut from the chain before it is freed, since its successors now belong to
    // the new block.
    old->nextblock = nullptr;
    *link = block;
    freeselranges(&old);
  } else {
    *link = block;
  }
}

// Every line, arc and Bezier below the environment that passes the filter
// (sections entered as its class criterion allows) gets the rule type.
void setlinerule(zdoc_tag* doc, const zseldata* filter, const zenviron* env, int rule) {
  zitemtree* root = env != nullptr && env->node != nullptr ? env->node : doc->rootsection;
  if (root == nullptr) return;
  std::function<void(zitemtree*)> walk = [&](zitemtree* section) {
    foreachsectionentry(section, [&](zitemtree* n) {
      if (n->kind == TREE_LEAF) {
        zitem* item = n->item;
        if (item == nullptr || (item->type != ITEM_LINE && item->type != ITEM_BEZIER)) return;
        if (filter != nullptr && !itempassesselfilter(doc, *filter, item)) return;
        // Lines that already have the rule type are skipped, so their nodes are not marked as
        // edited.
        if (ashdr(item)->typecode == rule) return;
        ashdr(item)->typecode = static_cast<int16_t>(rule);
        // A new rule type moves no extent, so the edit is marked by hand.
        touchtreenode(n);
        return;
      }
      if (n->header == nullptr || n->header->placement != nullptr) return;
      if (filter == nullptr || sectionclasspasses(filter, n)) walk(n);
    });
  };
  walk(root);
  clearmsg();
}

// Makes a document current for the length of a scope; the destructor restores the former one on
// every return path.
struct current {
  zdoc_tag* saved;
  explicit current(zdoc_tag* doc) : saved(getcurdoc()) { setcurdoc(doc); }
  ~current() { setcurdoc(saved); }
};

}  // namespace

int iload_impattrs_impl(zdoc_tag* doc, int reset, zseldata* filter, zenviron* env, zimpattrlist* out, int* count) {
  if (count != nullptr) *count = 0;
  if (doc == nullptr) return 0;
  std::vector<zimpattr> records;
  if (!loadimportrecords(doc, &records)) return 0;
  if (out != nullptr) {
    // Releases the earlier records before the new array is stored. When loading fails, this point
    // is not reached and the caller's list stays as it was.
    freeimpattrs(out);
    out->records = new zimpattr[records.size()];
    for (size_t k = 0; k < records.size(); ++k) out->records[k] = records[k];
    out->count = static_cast<int32_t>(records.size());
  }
  if (count != nullptr) *count = static_cast<int>(records.size());
  // Resetting puts the lines that pass the filter back to rule type 0.
  if (reset != 0) setlinerule(doc, filter, env, 0);
  return 1;
}

// Finds the item near the point, takes the attribute of its section, and lists the sections of
// that class. It answers 1 once a record is found, even if the filter leaves the list empty;
// without a record the list is not touched.
int iget_selattr_itemref_impl(zdoc_tag* doc, zcoord_tag* point, float pick, zseldata* filter, zenviron* env,
                              zselitemref** list, zimpattr* record) {
  if (doc == nullptr || point == nullptr || list == nullptr) return 0;
  current keep(doc);
  zenviron root;
  if (env != nullptr && env->node != nullptr) root = *env;
  else initenviron(doc, doc->rootsection, &root);
  auto result = std::make_unique<zpickresult>();
  std::memset(result.get(), 0, sizeof *result);
  const int found = finditemnear(&root, filter, *point, 0, 0, 0, pick, result.get());
  clearmsg();
  int answer = 0;
  if (found != 0 && result->node != nullptr) {
    zitemtree* section = result->node;
    while (section != nullptr && section->header == nullptr) section = section->parent;
    int classcode = section != nullptr ? section->header->classcode : 0;
    // The item may sit in a section inside the attribute's own. In format 5, a class 0 section
    // under class 905 takes 905, hence record 5. The search goes one level up, no further.
    if (section != nullptr && !isattrclass(classcode, doc->fileformat)) {
      zitemtree* above = section->header->parentnode;
      if (above != nullptr && above->header != nullptr) classcode = above->header->classcode;
    }
    zimpattr r;
    if (importattrrecord(doc, classcode, &r)) {
      if (record != nullptr) *record = r;
      attrsectionrefs(doc, filter, &root, std::set<int>{classcode}, list);
      answer = 1;
    }
  }
  // Comes last because section was reached through the result's node.
  clearpickresult(result.get());
  return answer;
}

int iget_sameattr_itemref_impl(zdoc_tag* doc, const zimpattr* pattern, zseldata* filter, zenviron* env,
                               zselitemref** list) {
  if (doc == nullptr || list == nullptr) return 0;
  const std::set<int> classes = matchingclasses(doc, pattern, nullptr, 0);
  // The list is emptied before the check for matches, so an answer of 0 never leaves old
  // references behind.
  idelselitemlst_impl(list);
  *list = nullptr;
  if (classes.empty()) return 0;
  attrsectionrefs(doc, filter, env, classes, list);
  return *list != nullptr ? 1 : 0;
}

// Works like the plain pattern search, but records matching an exclusion contribute no class.
int iget_inputattr_itemref_impl(zdoc_tag* doc, zseldata* filter, zenviron* env, const zimpattr* pattern,
                                const zimpattr* excluded, int count, zselitemref** list) {
  if (doc == nullptr || list == nullptr) return 0;
  const std::set<int> classes = matchingclasses(doc, pattern, excluded, count);
  idelselitemlst_impl(list);
  *list = nullptr;
  if (classes.empty()) return 0;
  attrsectionrefs(doc, filter, env, classes, list);
  return *list != nullptr ? 1 : 0;
}

// Gives lines in the matching attributes' sections a rule type. Without a special name, ruletype
// is applied as it is; with one, it becomes the kind of a newly defined type, whose code is
// applied. The answer is 1 even if no line needed changing.
int ichange_attr_linetype_impl(zdoc_tag* doc, zseldata* filter, zenviron* env, const zimpattr* pattern,
                               const zimpattr* excluded, int count, int ruletype, const char* special,
                               const char* text1, const char* text2, const char* text3, const char* text4,
                               const char* text5) {
  if (doc == nullptr) return 0;
  const std::set<int> classes = matchingclasses(doc, pattern, excluded, count);
  // Leaving here, before the definition below, means no rule type is created when nothing matches.
  if (classes.empty()) return 0;
  int rule = ruletype;
  if (special != nullptr && special[0] != '\0') {
    zruletexts def;
    def.name = special;
    def.kind = ruletype;
    def.texta = text1 != nullptr ? text1 : "";
    def.textb = text2 != nullptr ? text2 : "";
    def.common = text3 != nullptr ? text3 : "";
    def.label = text4 != nullptr ? text4 : "";
    def.wname = text5 != nullptr ? text5 : "";
    const int code = idefnewltype_impl(doc, def, -1);
    // The message is not cleared, so the caller can still see why the definition failed.
    if (!msgok() || code <= 0) return 0;
    rule = code;
  }
  // Works on a copy because the class criterion is replaced below, and the caller's filter must
  // keep its own.
  zseldata copy;
  iinitseldata_impl(&copy);
  if (filter != nullptr) icopyseldata_impl(filter, &copy);
  restrictclassfilter(&copy, classes);
  setlinerule(doc, &copy, env, rule);
  idelseldata_impl(&copy);
  return 1;
}

// Applies rule type 99 to the lines of every attribute not matched by kept. With three records in
// format 5 and the first one kept, classes 902 and 903 are changed.
int idelete_defaultattr_impl(zdoc_tag* doc, zseldata* filter, zenviron* env, const zimpattr* kept, int count) {
  zimpattr any;
  std::memset(&any, 0, sizeof any);
  // "*" in each field matches any record, so kept alone decides what is left out.
  for (char* a : any.attrs) std::strcpy(a, "*");
  return ichange_attr_linetype_impl(doc, filter, env, &any, kept, count, 99, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr);
}
