// Finishing an import: the raw tree of attribute sections is regrouped into
// the layers the tuning names, the embedded designs are scaled, flattened
// or kept, and the design gets its units, sheet, bridges and balanced
// section trees.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/exchange/importlayout.h"
#include "core/exchange/importtuning.h"
#include "core/geom/transform.h"
#include "core/lang/message.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgereset.h"
#include "core/mfg/chainutils.h"
#include "core/geom/bezierexpand.h"
#include "core/mfg/loopform.h"
#include "core/mfg/loops.h"
#include "core/mfg/looptrees.h"
#include "core/mfg/mfglayers.h"
#include "core/mfg/sheetestimating.h"
#include "core/mfg/layout.h"
#include "core/mfg/layoutmodel.h"
#include "core/mfg/treemoves.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/filehelpers.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/itemextent.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/sectioncopy.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/style/doccolours.h"
#include "core/ws/tempdocs.h"
#include "platform/base/codepage.h"
#include "platform/base/paths.h"

#include <sys/stat.h>

namespace {

// An empty extent is stored inside out, with minimum 1e11 and maximum -1e11, so that the first
// fmin and fmax against a real box simply yield that box. emptybox recognises this state, so code
// that resets an extent must keep the signs in this order.
constexpr float kEmpty = 1e11f;
constexpr int kBalanceLimit = 1500;
// Past this last entry number a layer takes no more moved sections and a unit section is used
// instead. It lies below 30000, the highest entry number movesection accepts, so a section found
// to have room still has valid numbers left.
constexpr int kUnitFull = 29500;
// Besides limiting the work, this depth ends the recursion in survey when a design is placed
// inside itself, directly or through another design.
constexpr int kNestingLimit = 8;

bool wideformat(int code) { return code == 13 || code == 4 || code == 14; }

// Turns a section's class code into a one-based index into the attribute list; 0 means the section
// does not stand for an attribute. Wide formats use 2001 to 11998, so 2005 gives 5; the others use
// 901 to 999, so 905 gives 5. The same code can mean different things in the two ranges, so the
// caller must pass the width that belongs to the format.
int attributeindex(int classcode, bool wide) {
  if (wide) return classcode >= 2001 && classcode <= 11998 ? classcode - 2000 : 0;
  return classcode >= 901 && classcode <= 999 ? classcode - 900 : 0;
}

// An include is a node whose header carries a placement of another document. Walks test this
// before they descend, because its content belongs to that document and not to the section.
bool isinclude(const zitemtree* n) { return n->header != nullptr && n->header->placement != nullptr; }

// Header names are ten characters padded with blanks and need no terminator, so the length is
// given explicitly. A name of blanks alone gives an empty string.
std::string headername(const zsechead* h) {
  std::string s(h->name, 10);
  const size_t last = s.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : s.substr(0, last + 1);
}

// Makes an empty section and puts it under the parent. The header gets the name cut or padded to
// exactly ten characters, which is what headername and the name comparisons in this code rely on.
// The parent must exist: movesection and findunitsection both check for that before calling.
zitemtree* newsection(const char* name, int number, zitemtree* parent) {
  zitemtree* n = newnamedtreenode(name);
  n->extent = zsize_tag{kEmpty, -kEmpty, kEmpty, -kEmpty};
  char padded[11];
  std::snprintf(padded, sizeof padded, "%-10.10s", name);
  addsectionnode(n, padded, number, parent);
  return n;
}

// The section that takes the next moved sections of a layer: the layer
// while it has room, else a unit section "U<n>" beside it.
zitemtree* findunitsection(zitemtree* layer) {
  if (layer == nullptr) return nullptr;
  // The layer itself is preferred while its last number is at most 29500. One without a parent is
  // returned even when full, since there is nowhere to put a section beside it; the caller's own
  // check of the number then catches the overflow.
  if (lastitemnum(layer) <= kUnitFull) return layer;
  zitemtree* parent = layer->header != nullptr ? layer->header->parentnode : nullptr;
  if (parent == nullptr) return layer;
  zitemtree* found = nullptr;
  int lastu = 0;
  // The first sibling unit section with room wins. The walk also remembers the number of the last
  // unit it parsed, so that a new one can be named after it: with U1 and U2 both full, lastu is 2
  // and the new section becomes U3.
  foreachsectionentry(parent, [&](zitemtree* n) {
    if (found != nullptr || n->header == nullptr || n->header->name[0] != 'U' || isinclude(n)) return;
    const std::string name = headername(n->header);
    int k = 0;
    if (std::sscanf(name.c_str() + 1, "%4d", &k) == 1) lastu = k;
    if (lastitemnum(n) < kUnitFull) found = n;
  });
  if (found != nullptr) return found;
  const int last = lastitemnum(parent);
  // Unit sections are numbered from 15000 up, in steps of 100 after the parent's last entry. A
  // last entry of 9000 gives 15000, one of 15200 gives 15300, and one of 29950 would give 30050,
  // which is over the limit and yields null.
  const int number = last + 100 >= 15000 ? last + 100 : 15000;
  if (number > 30000) return nullptr;
  char name[16];
  std::snprintf(name, sizeof name, "U%d", lastu + 1);
  return newsection(name, number, parent);
}

// The name of a moved section: its trailing digits become the number.
std::string renumbered(const std::string& name, int number) {
  // Cuts at whole characters, since a name may hold multi-byte characters and half of one would be
  // unreadable. With number 305, "T12" becomes "T305"; with 12345, "ABCDEFGHI7" loses its 7 and
  // then four more letters, giving "ABCDE12345", because the digits must survive complete within
  // ten characters.
  std::string base = name.substr(0, qb::wholechars(name.data(), name.size(), 10));
  while (!base.empty() && base.back() >= '0' && base.back() <= '9') base.pop_back();
  const std::string digits = std::to_string(number);
  if (base.size() + digits.size() > 10) base.resize(qb::wholechars(base.data(), base.size(), 10 - digits.size()));
  return base + digits;
}

// A colour as the import's attribute text describes it: a name with a tint, and up to four inks
// with their shares in percent. A share of -1 means the text gave none, which the tests against
// 0.05 treat the same as an unused ink.
struct pdfcolour {
  std::string name;
  float tint = 0;
  std::string inks[4];
  float shares[4] = {-1, -1, -1, -1};
};

std::string unquoted(const char* s) {
  std::string out;
  for (const char* p = s; *p != '\0'; ++p)
    if (*p != '\'') out.push_back(*p);
  return out;
}

pdfcolour readpdfcolour(const char* text) {
  char name[301] = {}, inks[4][301] = {};
  pdfcolour c;
  // The fields are separated by blanks, and reading stops at the first one that is missing or
  // malformed; what follows keeps its default. The width of 300 leaves room for the terminator in
  // the buffers of 301. Quotes are removed only afterwards, so a quoted empty name still counts as
  // a field and keeps the later ones in step.
  std::sscanf(text, "%300s %f %300s %300s %300s %300s %f %f %f %f", name, &c.tint, inks[0], inks[1], inks[2], inks[3],
              &c.shares[0], &c.shares[1], &c.shares[2], &c.shares[3]);
  c.name = unquoted(name);
  for (int k = 0; k < 4; ++k) c.inks[k] = unquoted(inks[k]);
  return c;
}

// Adds up the ink shares by process channel, so an ink listed twice counts twice. One used ink
// with any other name makes the whole sum meaningless, and the result becomes 50, 0, 0, 0 instead:
// Cyan 100 with Gold 20 gives that, not 100 cyan.
void pdfcolourcmyk(const char* text, float cmyk[4]) {
  const pdfcolour c = readpdfcolour(text);
  static const char* const channels[4] = {"Cyan", "Magenta", "Yellow", "Black"};
  for (int k = 0; k < 4; ++k) cmyk[k] = 0.0f;
  for (int k = 0; k < 4; ++k) {
    // Written as a negation so that a share that is not a number is skipped too, along with the -1
    // of a missing share.
    if (!(c.shares[k] > 0.05f)) continue;
    int channel = -1;
    for (int j = 0; j < 4; ++j)
      if (c.inks[k] == channels[j]) channel = j;
    if (channel < 0) {
      cmyk[0] = 50.0f;
      cmyk[1] = cmyk[2] = cmyk[3] = 0.0f;
      return;
    }
    cmyk[channel] += c.shares[k];
  }
}

// Builds the readable colour for a layer title. A named colour at tint 40 gives "40.0%" before its
// name, and from 99.95 up the bare name, because it would print as 100.0%. Without a name the inks
// are listed: Cyan 30 and Black 20 give "30.0%Cyan 20.0%Black", and Cyan alone at 100 gives
// "Cyan".
std::string pdfcolourname(const char* text) {
  const pdfcolour c = readpdfcolour(text);
  char buf[400];
  if (!c.name.empty()) {
    if (c.tint > -0.05f && c.tint < 99.95f) {
      std::snprintf(buf, sizeof buf, "%.1f%%%s", static_cast<double>(c.tint), c.name.c_str());
      return buf;
    }
    return c.name;
  }
  int used = 0;
  for (float sh : c.shares) used += sh > 0.05f ? 1 : 0;
  std::string out;
  for (int k = 0; k < 4; ++k) {
    if (!(c.shares[k] > 0.05f)) continue;
    if (!out.empty()) out += " ";
    if (used == 1 && c.shares[k] >= 99.95f) {
      out += c.inks[k];
    } else {
      std::snprintf(buf, sizeof buf, "%.1f%%%s", static_cast<double>(c.shares[k]), c.inks[k].c_str());
      out += buf;
    }
  }
  return out.empty() ? "Uncolored" : out;
}

// The second attribute is the stroke width, with special values: near -2 marks a bitmap and near 0
// a fill. A width of 0.5 appears as "0.5" after the colour. The tolerance of 0.05 keeps any width
// that would print as 0.0 from being titled as a stroke.
std::string pdflayername(const zimpattr& r) {
  const double w = std::strtod(r.attrs[1], nullptr);
  char buf[1400];
  if (std::fabs(w + 2.0) < 0.05) std::snprintf(buf, sizeof buf, "%s Bitmap", r.attrs[0]);
  else if (std::fabs(w) < 0.05) std::snprintf(buf, sizeof buf, "%s %s fill", r.attrs[0], pdfcolourname(r.attrs[2]).c_str());
  else std::snprintf(buf, sizeof buf, "%s %s %0.1f", r.attrs[0], pdfcolourname(r.attrs[2]).c_str(), w);
  return buf;
}

// Identifies a target layer during one run. The inside flag is part of the key because
// importlayertarget is told of it and may choose another path for items that come from embedded
// designs.
struct layerkey {
  std::string code, title;
  bool inside;
  bool operator<(const layerkey& o) const {
    if (code != o.code) return code < o.code;
    if (title != o.title) return title < o.title;
    return inside < o.inside;
  }
};

// An attribute section to move, and for one reached through an embedded
// design the placement that brings its items into the document.
struct placedsection {
  zitemtree* node;
  bool inside;
  ztransform_tag transform;
};

// Regroups one document in two passes. survey walks the old tree and files its attribute sections
// under their attribute index, along with loose texts and dimensions; build then makes a new tree,
// moves or copies the collected content into it, and swaps it for the old one. The collected nodes
// still belong to the old tree, so that tree must stay alive until build has finished with them.
// An object serves for a single run.
class regrouper {
 public:
  regrouper(int format, zdoc_tag* doc, zimporttune* tune, zimpattrlist* list, int mode, bool embedded)
      : format_(format), doc_(doc), tune_(tune), list_(list), mode_(mode), embedded_(embedded) {}

  int run() {
    zimpattrlist own;
    if (list_ == nullptr) {
      loadimportattrs(doc_, iGetImportRecVar_impl(format_), &own);
      // Without a list from the caller no rule matching has taken place, so each record points at
      // rule 0. With a tuning present its first rule then decides the layer.
      for (int k = 0; k < own.count; ++k) own.records[k].matched = 0;
      list_ = &own;
    }
    const bool dxf = format_ == 4 || format_ == 14;
    pdf_ = format_ == 13;
    if (tune_ != nullptr) {
      textoption_ = pdf_ && tune_->optioncount >= 5 && tune_->optints[4] != 0 && tune_->optints[5] == 0;
      // The eighth value; the seventh asks for the curves as lines and arcs.
      colouroption_ = pdf_ && tune_->optioncount >= 7 && tune_->optints[7] != 0;
      if (dxf) {
        textlayer_ = pseudolayer("[TEXT]");
        dimlayer_ = pseudolayer("[DIM]");
      }
    }
    // Slots are addressed by the one-based attribute index, so slot 0 stays unused; build passes
    // over slots without sections.
    records_.assign(static_cast<size_t>(list_->count) + 3, record());
    if (doc_->rootsection != nullptr) survey(doc_->rootsection, true);
    build();
    // Only a list loaded here is freed; one handed in stays with the caller. The list must live
    // until build is done and is not used after that.
    if (list_ == &own) freeimpattrs(&own);
    return result_;
  }

  // How much of the drawing the run met, and how much of it went into a
  // layer of the new tree.
  int seen() const { return seen_; }
  int kept() const { return kept_; }

 private:
  struct record {
    std::vector<placedsection> sections;
    std::string code, title, title2;
  };

  // Finds the layer that the tuning gives to a pattern such as "[TEXT]". An empty result means
  // there is no such rule, and survey then leaves those items to their attribute's layer.
  std::string pseudolayer(const char* text) const {
    for (int i = 0; i < tune_->entrycount; ++i)
      if (std::strcmp(tune_->rules[i].patterns[1], text) == 0) return tune_->rules[i].layer;
    return std::string();
  }

  std::string titleof(const zimpattr& r) const {
    const int n = tune_ != nullptr ? tune_->attrcount : 2;
    char buf[1400];
    if (pdf_ && n == 3) return pdflayername(r).substr(0, 131);
    if (n <= 2) std::snprintf(buf, sizeof buf, "%s %s", r.attrs[0], r.attrs[1]);
    else if (n == 3) std::snprintf(buf, sizeof buf, "%s %s %s", r.attrs[0], r.attrs[1], r.attrs[2]);
    else std::snprintf(buf, sizeof buf, "%s %s %s %s", r.attrs[0], r.attrs[1], r.attrs[2], r.attrs[3]);
    std::string t = buf;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t.substr(0, 131);
  }

  // Takes the loose texts and dimensions out of a section: they are the
  // items the text and dimension layers receive.
  void takeloose(zitemtree* section, bool texts, bool dims) {
    foreachsectionentry(section, [&](zitemtree* n) {
      if (n->kind != TREE_LEAF || n->item == nullptr) return;
      const int t = n->item->type;
      if (texts && t == ITEM_TEXT) {
        textitems_.push_back(n->item);
        // Clearing the leaf hands the item over to the list. If the pointer stayed, deleting the
        // old tree in build would reach an item that already sits in the new one.
        n->item = nullptr;
      } else if (dims && (t == ITEM_ARROW || (t >= ITEM_DIM1 && t <= ITEM_DIM4))) {
        dimitems_.push_back(n->item);
        n->item = nullptr;
      }
    });
  }

  // Collects without restructuring the tree, so the stored node pointers stay good until build.
  // top is true only for the document's root: loose items are taken directly from there, while
  // leaves lying in sections without an attribute are passed over.
  void survey(zitemtree* section, bool top) {
    const bool dxf = format_ == 4 || format_ == 14;
    const bool wide = wideformat(format_);
    foreachsectionentry(section, [&](zitemtree* n) {
      if (n->kind == TREE_LEAF) {
        if (!top || inside_ > 0 || n->item == nullptr) return;
        const int t = n->item->type;
        const bool text = t == ITEM_TEXT || t == ITEM_ARROW;
        const bool dim = t >= ITEM_DIM1 && t <= ITEM_DIM4;
        if (!text && !dim) return;
        std::vector<zitem*>* to = nullptr;
        if (dxf) {
          if (text && !textlayer_.empty()) to = &textitems_;
          if (dim && !dimlayer_.empty()) to = &dimitems_;
        } else if (text) {
          to = &mainitems_;
        } else {
          to = format_ == 11 ? &ddes3items_ : &mainitems_;
        }
        if (to != nullptr) {
          to->push_back(n->item);
          n->item = nullptr;
        }
        return;
      }
      zsechead* h = n->header;
      if (h == nullptr) return;
      if (isinclude(n)) {
        // Only placements made by the document itself are remembered; those deeper down belong to
        // the embedded designs, and moveembedded must not take them.
        if (inside_ == 0) embedded_nodes_.push_back(n);
        // The attribute sections of the embedded design count too, in the
        // document's coordinates; nesting is followed a few levels deep.
        zdoc_tag* placed = h->placement->document;
        if (placed != nullptr && placed->rootsection != nullptr && inside_ < kNestingLimit) {
          // The outer transform is saved because placement_ is both an input and the result of the
          // combination. It is restored after the descent, so that the next sibling is not moved
          // by this placement as well.
          const ztransform_tag outer = placement_;
          iaddtrans_impl(h->placement->transform, outer, &placement_);
          ++inside_;
          survey(placed->rootsection, false);
          --inside_;
          placement_ = outer;
        }
        return;
      }
      const int i = attributeindex(h->classcode, wide);
      if (i == 0) {
        // Codes 992 to 999 already have an attribute index in this format and do not get here, so
        // in effect this takes codes 1000 to 1999. These sections are later moved whole into layer
        // 8 with their names and codes unchanged.
        if (format_ == 3 && h->classcode >= 992 && h->classcode <= 1999 && inside_ == 0) {
          epsf_.push_back(n);
          return;
        }
        survey(n, false);
        return;
      }
      if (std::strncmp(h->name, "IMAG", 4) == 0) return;
      // A tuning with a text or dimension layer sends a drawing's texts or
      // dimensions there, whatever their attribute; without one they go
      // with their attribute like its lines.
      const bool totext = dxf && h->name[0] == 'T' && !textlayer_.empty();
      const bool todim = dxf && h->name[0] == 'V' && !dimlayer_.empty();
      if (totext || todim) {
        // An embedded design has its own run when the document chain is worked through. Taking its
        // texts here would remove them from that design, and lists filled from it would lack the
        // placement.
        if (inside_ > 0) return;
        takeloose(n, totext, todim);
        return;
      }
      if (i > list_->count || static_cast<size_t>(i) >= records_.size()) return;
      // Only sections with content count as seen. Together with kept_ this lets
      // ipostimporttune_impl tell a drawing that was empty from one for which no layer was found.
      if (n->left != nullptr || n->right != nullptr) ++seen_;
      const zimpattr& r = list_->records[i - 1];
      const zimptunerule* entry = nullptr;
      // The matched rule comes from outside, so it is checked against both the number of entries
      // in use and the capacity of the rule array. Out of range means that no rule applies.
      if (tune_ != nullptr && r.matched >= 0 && r.matched < tune_->entrycount && r.matched < kTuneEntries)
        entry = &tune_->rules[r.matched];
      const bool textsection = pdf_ && std::strncmp(h->name, "TXT", 3) == 0;
      if (textsection) entry = nullptr;
      record& rec = records_[static_cast<size_t>(i)];
      std::string code;
      // The order of these cases matters. A width near -3 marks clipping and goes to "NL" even if
      // a rule matches, except for a text section when the text option is on. Next comes the
      // tuning's rule, then the options for text and colour. A section that meets none of them has
      // no code and is not recorded.
      if (pdf_ && std::fabs(std::strtod(r.attrs[1], nullptr) + 3.0) < 0.01 && !(textsection && textoption_)) {
        code = "NL";
        rec.title = "untranslatedClipping";
      } else if (entry != nullptr) {
        code = entry->layer;
      } else if (textsection && textoption_) {
        code = "5";
      } else if (textsection || colouroption_) {
        colourup(n, h, r);
        code = "8";
      }
      if (code.empty()) return;
      // All sections of an attribute share one record, and the first title set stays. The clipping
      // title is therefore kept and not overwritten by the one built from the attributes.
      if (rec.title.empty()) rec.title = titleof(r);
      if (wide) rec.title2 = std::string(r.attrs[0]).substr(0, 131);
      rec.code = code;
      rec.sections.push_back(placedsection{n, inside_ > 0, placement_});
    });
  }

  // An unstroked PDF path is an area: the section's items become the closed
  // loops of a fill of the colour. A section whose items close no loop keeps
  // them as they are.
  static void fillsection(zitemtree* n, int colour) {
    zitem* items = nullptr;
    gettreeitems(n, &items);
    zitem* tail = nullptr;
    // The loops are formed from copies, so that the section still has its original items when
    // forming fails. The original content is freed further down, once the loops exist.
    zitem* copies = icopyitemlist_impl(items, &tail);
    zitemtree* tree = nullptr;
    buildlooptree(&copies, &tree);
    if (tree == nullptr) {
      idelitemlist_impl(&copies);
      clearmsg();
      return;
    }
    zholesec* loops = nullptr;
    int16_t count = 0, stroke = 0;
    zitem* gaps = nullptr;
    float gross = 0, net = 0;
    int32_t open = 0;
    formloops(0, 0.254f, &tree, &gaps, &gross, &net, &open, &loops, &count, &stroke);
    idelitemlist_impl(&gaps);
    if (tree != nullptr) ideletetree_impl(&tree);
    if (!msgok() || loops == nullptr) {
      deletelooplist(&loops);
      clearmsg();
      return;
    }
    // putloopstroke is given loops holding plain item lists, so the items are moved out of each
    // loop's tree before that tree is released.
    for (zholesec* r = loops; r != nullptr; r = r->next) {
      if (r->tree != nullptr) {
        gettreeitems(r->tree, &r->items);
        releasetree(&r->tree);
      }
    }
    resetlooptypes(loops);
    freetreenode(n);
    // Stroke 10 and class 1000 plus colour are the same values colourup writes into the header, so
    // the filled loops and their section agree.
    putloopstroke(n, 10, static_cast<int16_t>(1000 + colour), &loops, count);
    updateancestors(n);
    clearmsg();
  }

  // A PDF section without entry keeps its colour: its header gets the
  // design colour of its inks, stroked by its width or filled.
  void colourup(zitemtree* n, zsechead* h, const zimpattr& r) {
    // Widths near -2 are bitmaps: they get the fixed colour 50, 0, 0, 0 and are treated as stroked
    // with width 1, which keeps them out of the fill branch below.
    double w = std::strtod(r.attrs[1], nullptr);
    float cmyk[4];
    if (std::fabs(w + 2.0) < 0.01) {
      cmyk[0] = 50.0f;
      cmyk[1] = cmyk[2] = cmyk[3] = 0.0f;
      w = 1.0;
    } else {
      pdfcolourcmyk(r.attrs[2], cmyk);
    }
    const int c = igetcmykcolor_impl(doc_, cmyk[0], cmyk[1], cmyk[2], cmyk[3]);
    clearmsg();
    // The highest accepted colour gives class 1998, still below 2001 where the wide attribute
    // codes begin, so a coloured section is not mistaken for an attribute afterwards. Without a
    // usable colour the header keeps its attribute code, and movesection later turns that into
    // 1000.
    if (c < 0 || c > 998) return;
    h->classcode = static_cast<int16_t>(1000 + c);
    if (std::fabs(w) < 0.0005) {
      h->stroke = 10;
      h->strokewidth = 0.0f;
      fillsection(n, c);
    } else {
      h->stroke = 8;
      h->strokewidth = static_cast<float>(w * 0.35277778);
    }
  }

  // The layer of a code, made on first use. Its node is looked up by path
  // every time: inserting a sibling may move a section to another node.
  zitemtree* layer(const std::string& code, const std::string& title, const std::string& title2,
                   bool inside = false) {
    std::string t = title;
    // For wide formats a code made of a minus sign and a digit, such as "-3", is titled by the
    // first attribute alone. Sections that differ only in the other attributes then share one key
    // and land in the same layer.
    if (wideformat(format_) && code.size() >= 2 && code[0] == '-' && code[1] >= '0' && code[1] <= '9') t = title2;
    const layerkey key{code, t, inside};
    auto at = layers_.find(key);
    if (at != layers_.end()) {
      // An empty path records that no layer could be made for this key. The failure is remembered,
      // so the question is not put again for every further section.
      if (at->second.empty()) return nullptr;
      zitemtree* node = findsection(doc_, top_, at->second.c_str());
      clearmsg();
      return node;
    }
    char path[64] = {};
    bool limit = false;
    zitemtree* node = nullptr;
    if (importlayertarget(doc_, top_, format_, mode_ == 1, code.c_str(), t.c_str(), embedded_, inside, path, &limit) ==
        1) {
      zenviron env;
      makesectionpath(doc_, top_, path, false, 0, 0, &env);
      node = env.node;
    } else if (limit) {
      result_ = 1;
    }
    clearmsg();
    layers_[key] = node != nullptr ? std::string(path) : std::string();
    return node;
  }

  void movesection(zitemtree* from, zitemtree* target, const std::string& name, bool plain) {
    zitemtree* into = findunitsection(target);
    // A missing target gets the number 30001 on purpose: it fails the following check, so a null
    // section and a used-up number range both end as a full layer, before anything is created.
    const int number = into != nullptr ? lastitemnum(into) + 1 : 30001;
    if (number > 30000) {
      full_ = true;
      return;
    }
    const std::string newname = plain ? name : renumbered(name, number);
    zitemtree* n = newsection(newname.c_str(), number, into);
    const zsechead* h = from->header;
    int classcode = h->classcode;
    if (plain) {
      n->header->classcode = h->classcode;
    } else {
      const bool wide = wideformat(format_);
      // Attribute codes have served their purpose once the section has its layer and are replaced
      // by 1000. Codes from colourup, such as 1007, pass unchanged in either range, so a colour
      // found in the survey survives the move.
      if ((wide && classcode > 2000) || (!wide && classcode < 1000)) classcode = 1000;
      n->header->classcode = static_cast<int16_t>(classcode);
    }
    n->header->stroke = h->stroke;
    n->header->strokewidth = h->strokewidth;
    takecontent(from, n);
    ++kept_;
  }

  // The target (a new, empty section) takes the section's content by
  // relinking; only the headers of its own sub-sections are pointed at the
  // target, found without walking runs of leaves.
  static void takecontent(zitemtree* from, zitemtree* target) {
    if (from->kind == TREE_LEAF || from->left == nullptr) {
      moveitemtree(from, target);
      return;
    }
    target->left = from->left;
    target->right = from->right;
    // The source must let go of the subtrees before it is deleted along with the old tree or as a
    // temporary copy; otherwise the moved content would be deleted with it.
    from->left = from->right = nullptr;
    std::vector<zitemtree*> stack;
    for (zitemtree* c : {target->left, target->right}) {
      if (c == nullptr) continue;
      c->parent = target;
      stack.push_back(c);
    }
    while (!stack.empty()) {
      zitemtree* c = stack.back();
      stack.pop_back();
      // The walk counts on nodes of kind TREE_INNER having nothing but leaves below them. A
      // sub-section under such a node would go on naming the old section as its parent.
      if (c->kind == TREE_LEAF || c->kind == TREE_INNER) continue;
      if (c->header != nullptr) {
        c->header->parentnode = target;
        // Going deeper is not needed: the sections below this one have it as their parent, and it
        // has not changed.
        continue;
      }
      if (c->right != nullptr) stack.push_back(c->right);
      if (c->left != nullptr) stack.push_back(c->left);
    }
    target->kind = TREE_SECTION;
    target->extent = from->extent;
    target->hasconstr = from->hasconstr;
    updateancestors(target);
    from->extent = zsize_tag{kEmpty, -kEmpty, kEmpty, -kEmpty};
    from->hasconstr = 0;
  }

  // Takes over the items: whatever the outcome the list is empty afterwards, and without a code or
  // a layer the items are deleted. The limit is the highest item number allowed in this layer, and
  // it differs between texts, dimensions and the rest.
  void additems(std::vector<zitem*>& items, const std::string& code, const char* title, int limit) {
    if (items.empty()) return;
    seen_ += static_cast<int>(items.size());
    zitemtree* target = code.empty() ? nullptr : layer(code, title, title);
    if (target == nullptr) {
      for (zitem* i : items) ideleteitem_impl(&i);
      items.clear();
      return;
    }
    // Numbered after the layer's last item in the core's steps, as items
    // inserted into a section are; only when the layer has no room for them
    // all do they go one by one, into its further unit sections.
    for (size_t k = 0; k < items.size(); ++k) items[k]->next = k + 1 < items.size() ? items[k + 1] : nullptr;
    clearmsg();
    insertitems(doc_, items.front(), target, limit);
    if (msgok()) {
      kept_ += static_cast<int>(items.size());
      items.clear();
      return;
    }
    clearmsg();
    // The items were chained for insertion as one list. For single insertion each must stand
    // alone, or adding one would bring the rest of the chain along.
    for (zitem* i : items) i->next = nullptr;
    zitemtree* into = target;
    int number = lastitemnum(into);
    for (zitem* item : items) {
      if (number + 1 > limit) {
        into = findunitsection(into);
        number = into != nullptr ? lastitemnum(into) : 0;
        if (into == nullptr || number + 1 > limit) {
          full_ = true;
          ideleteitem_impl(&item);
          continue;
        }
      }
      ashdr(item)->itemnum = static_cast<uint16_t>(++number);
      additemnode(doc_, item, into, nullptr);
      ++kept_;
    }
    items.clear();
  }

  void build() {
    top_ = newimporttop();
    if (mode_ == 0) addaxisconstructionlines(doc_, top_);
    adddefaultsections(doc_, top_, mode_ == 1);
    for (record& rec : records_) {
      for (const placedsection& p : rec.sections) {
        zitemtree* s = p.node;
        const std::string name = headername(s->header);
        // A name of at least seven characters such as "S2A1CXY9" is reduced to its first five.
        // Renumbered to 12 it becomes "S2A1C12"; without the cut it would be "S2A1CXY12".
        std::string station;
        if (name.size() >= 7 && name[0] == 'S' && name[1] >= '2' && name[1] <= '9' && name[2] == 'A' &&
            name[3] >= '1' && name[3] <= '9' && name[4] == 'C')
          station = name.substr(0, 5);
        zitemtree* l = layer(rec.code, rec.title, rec.title2, p.inside);
        if (l == nullptr) continue;
        if (p.inside || format_ == 11) {
          // Sections of embedded designs stay where they are: their items
          // are copied.
          zitemtree* copy = duplicatetree(s, p.inside ? &p.transform : nullptr);
          if (copy == nullptr) continue;
          movesection(copy, l, station.empty() ? name : station, false);
          ideletetree_impl(&copy);
        } else {
          movesection(s, l, station.empty() ? name : station, false);
        }
      }
    }
    // Loose items follow the sections, so they are numbered after whatever the layers already
    // hold.
    if (format_ == 11) additems(ddes3items_, "3", "", 30000);
    additems(textitems_, textlayer_, "DXF Text", 29600);
    additems(dimitems_, dimlayer_, "DXF Dimensions", 29800);
    additems(mainitems_, "5", "", 30000);
    // Must come before the old tree is deleted, because the placements take their headers from its
    // nodes.
    if (mode_ == 1) moveembedded();
    if (format_ == 3 && !epsf_.empty()) {
      zitemtree* l = layer("8", "", "");
      if (l != nullptr)
        for (zitemtree* s : epsf_) movesection(s, l, headername(s->header), true);
    }
    zitemtree* old = doc_->rootsection;
    // The new tree is put in place before the old one goes, so the document has a valid root
    // throughout. The work section is reset after that, as it may still refer to a node of the
    // deleted tree.
    doc_->rootsection = top_;
    ideletetree_impl(&old);
    refreshincludeextents(top_);
    resetdocworksection(doc_);
    clearmsg();
  }

  void moveembedded() {
    zitemtree* l1 = findsubsection(top_, "L1");
    if (l1 == nullptr) return;
    for (zitemtree* r : embedded_nodes_) {
      // Placements are numbered in hundreds and named after the hundred: a last entry of 200 gives
      // number 300 and the name "N3" padded to ten characters. Above 30000 no further placement is
      // added.
      const int number = lastitemnum(l1) + 100;
      if (number > 30000) break;
      zitemtree* n = newtreenode();
      n->kind = TREE_INCLUDE;
      n->left = n->right = nullptr;
      n->parent = nullptr;
      n->header = r->header;
      n->extent = r->extent;
      n->hasconstr = 0;
      n->firstnum = n->lastnum = static_cast<int16_t>(number);
      char name[16];
      std::snprintf(name, sizeof name, "N%-9d", number / 100);
      std::memcpy(n->header->name, name, 10);
      // The header now belongs to the new node. The old one is turned into an empty inner node, so
      // that deleting the old tree does not take the placement along.
      r->header = nullptr;
      r->kind = TREE_INNER;
      r->left = r->right = nullptr;
      ijointree_impl(n, l1);
    }
  }

  int format_;
  zdoc_tag* doc_;
  zimporttune* tune_;
  zimpattrlist* list_;
  int mode_;
  bool embedded_;
  bool pdf_ = false;
  bool textoption_ = false;
  bool colouroption_ = false;
  std::string textlayer_, dimlayer_;
  std::vector<record> records_;
  std::vector<zitem*> textitems_, dimitems_, ddes3items_, mainitems_;
  std::vector<zitemtree*> embedded_nodes_, epsf_;
  std::map<layerkey, std::string> layers_;
  zitemtree* top_ = nullptr;
  int result_ = 0;
  int inside_ = 0;
  int seen_ = 0, kept_ = 0;

 public:
  bool full_ = false;  // a layer had no room left for some of its items

 private:
  // The identity transform: no shift and unit scale. It is in force while the document's own
  // sections are surveyed and is combined with each placement on the way down.
  ztransform_tag placement_{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};
};

// Rebuilds a section holding more entries than a search handles well as a
// balanced tree, in item number order.
// Rebuilds one section's entries as a balanced tree in number order.
void rebuildbalanced(zitemtree* section) {
  // The entries are collected before anything is detached, because detaching returns the inner
  // nodes that the walk runs through.
  std::vector<zitemtree*> entries;
  foreachsectionentry(section, [&](zitemtree* n) { entries.push_back(n); });
  if (static_cast<int>(entries.size()) <= kBalanceLimit) return;
  detachsectionentries(section, entries);
  attachsectionentries(section, entries);
}

// One walk over a design: the sections holding more than 1,500 entries
// (sub-sections before the sections holding them), and each line handed to
// the line step when one is given. Includes are not entered.
template <typename F>
void surveysections(zitemtree* section, std::vector<zitemtree*>* big, F&& online) {
  if (section == nullptr || section->kind == TREE_LEAF) return;
  int entries = 0;
  // Uses its own stack for the nodes within a section and recurses only for sub-sections. An
  // unbalanced tree can be nearly as deep as it has entries, and recursion would then use a stack
  // frame for each. The right side is pushed first so that the left is visited first, in entry
  // order.
  std::vector<zitemtree*> stack;
  if (section->right != nullptr) stack.push_back(section->right);
  if (section->left != nullptr) stack.push_back(section->left);
  while (!stack.empty()) {
    zitemtree* n = stack.back();
    stack.pop_back();
    if (n->kind == TREE_LEAF) {
      ++entries;
      if (n->item != nullptr && n->item->type == ITEM_LINE) online(n->item);
      continue;
    }
    if (n->header != nullptr) {
      ++entries;
      if (!isinclude(n)) surveysections(n, big, online);
      continue;
    }
    if (n->right != nullptr) stack.push_back(n->right);
    if (n->left != nullptr) stack.push_back(n->left);
  }
  // Sections are only noted here and rebuilt after the walk, since a rebuild would replace the
  // nodes the walk still has on its stack. Adding the section after its sub-sections gives the
  // order children first.
  if (entries > kBalanceLimit) big->push_back(section);
}

void balancesectiontree(zitemtree* section) {
  std::vector<zitemtree*> big;
  surveysections(section, &big, [](zitem*) {});
  for (zitemtree* s : big) rebuildbalanced(s);
}

// Every item of the section and its sub-sections (includes not entered).
template <typename F>
void foreachitem(zitemtree* section, F&& fn) {
  if (section == nullptr || section->kind == TREE_LEAF) return;
  std::vector<zitemtree*> stack;
  if (section->right != nullptr) stack.push_back(section->right);
  if (section->left != nullptr) stack.push_back(section->left);
  while (!stack.empty()) {
    zitemtree* n = stack.back();
    stack.pop_back();
    if (n->kind == TREE_LEAF) {
      if (n->item != nullptr) fn(n->item);
      continue;
    }
    // Headers of ordinary sections need no special case: their children are pushed like those of
    // an inner node, so one stack covers all levels.
    if (n->header != nullptr && isinclude(n)) continue;
    if (n->right != nullptr) stack.push_back(n->right);
    if (n->left != nullptr) stack.push_back(n->left);
  }
}

// Serves an import whose structure is kept: the sections stay where they are, and just their
// attribute codes are replaced by 1000, as movesection does for moved ones.
void markattributesections(zdoc_tag* doc, int format) {
  const bool wide = wideformat(format);
  std::function<void(zitemtree*)> walk = [&](zitemtree* s) {
    foreachsectionentry(s, [&](zitemtree* n) {
      if (n->header == nullptr || isinclude(n)) return;
      if (attributeindex(n->header->classcode, wide) != 0) n->header->classcode = 1000;
      walk(n);
    });
  };
  if (doc->rootsection != nullptr) walk(doc->rootsection);
  resetdocworksection(doc);
  clearmsg();
}

// Writes one file record for each embedded design, numbered by its place in the document chain,
// and the total as LAY.N1UPS. It has to run again whenever that chain changes, as after merging,
// or numbers and designs no longer correspond.
void setlayoutfilerecords(zdoc_tag* doc) {
  definevarbyname(doc, "LAY.");
  int k = 0;
  for (zdoc_tag* d = doc->docchainnext; d != nullptr; d = d->docchainnext) {
    ++k;
    char name[64];
    std::snprintf(name, sizeof name, "LAY.FIL%d.", k);
    definevarbyname(doc, name);
    for (const char* member : {"AREA", "FLIP", "NG1", "NG2", "NG3", "NS1", "NS2", "NS3", "ORD", "YLD"}) {
      std::snprintf(name, sizeof name, "LAY.FIL%d.%s", k, member);
      setrealvarbyname(doc, name, 0.0f);
    }
    // Names, times and versions as every layout file record gets them.
    iLAYSetEmbNameInfo(doc, k, d->docfilename, d->docfilename);
    clearmsg();
  }
  setrealvarbyname(doc, "LAY.N1UPS", static_cast<float>(k));
  setrealvarbyname(doc, "CSHT", 1.0f);
  clearmsg();
}

void clearoneupnumbers(zdoc_tag* doc) {
  if (doc->rootsection == nullptr) return;
  foreachsectionentry(doc->rootsection, [&](zitemtree* n) {
    if (n->header != nullptr && std::strncmp(n->header->name, "L1O", 3) == 0) n->header->classcode = 0;
  });
}

// The comparisons are negated so that a box with a coordinate that is not a number counts as empty
// as well.
bool emptybox(const zsize_tag& b) { return !(b.xmax >= b.xmin) || !(b.ymax >= b.ymin) || b.xmin >= kEmpty; }

}  // namespace

void importsheet(zdoc_tag* doc, bool ssize) {
  zitemtree* sheet = doc->rootsection != nullptr ? findsubsection(doc->rootsection, "SHEET") : nullptr;
  if (sheet == nullptr) {
    clearmsg();
    return;
  }
  zsize_tag outer = sheet->extent;
  bool box = false;
  float v[4];
  // The size counts only if all four values exist. It widens the box of the drawn sheet and does
  // not replace it, except when nothing was drawn. The variables are read first and then deleted
  // in any case, so they do not stay in the finished design.
  if (ssize && getrealvarbyname(doc, "SSIZE.MINX", &v[0]) == 1 && getrealvarbyname(doc, "SSIZE.MAXX", &v[1]) == 1 &&
      getrealvarbyname(doc, "SSIZE.MINY", &v[2]) == 1 && getrealvarbyname(doc, "SSIZE.MAXY", &v[3]) == 1) {
    box = true;
    if (emptybox(outer)) outer = zsize_tag{v[0], v[1], v[2], v[3]};
    outer.xmin = std::fmin(outer.xmin, v[0]);
    outer.xmax = std::fmax(outer.xmax, v[1]);
    outer.ymin = std::fmin(outer.ymin, v[2]);
    outer.ymax = std::fmax(outer.ymax, v[3]);
  }
  clearmsg();
  deletevarbyname(doc, "SSIZE.");
  clearmsg();
  int count = 0;
  zsize_tag inner{kEmpty, -kEmpty, kEmpty, -kEmpty};
  foreachitem(sheet, [&](zitem* item) {
    ++count;
    if (item->type == ITEM_LINE && asline(item)->typecode == 97) {
      zsize_tag e;
      segmentextent(&asline(item)->geom, &e);
      inner.xmin = std::fmin(inner.xmin, e.xmin);
      inner.xmax = std::fmax(inner.xmax, e.xmax);
      inner.ymin = std::fmin(inner.ymin, e.ymin);
      inner.ymax = std::fmax(inner.ymax, e.ymax);
    }
  });
  // Neither items nor a given size: there is no sheet to rebuild, so the section is removed and
  // the design keeps its position.
  if (count == 0 && !box) {
    unlinktreenode(sheet);
    ideletetree_impl(&sheet);
    return;
  }
  // Without sheet edges the one-ups' rules mark the usable area; helper
  // lines and texts on the layer do not.
  if (emptybox(inner)) {
    zsize_tag l1{};
    const bool has = igetl1size_impl(doc, &l1) == 1;
    clearmsg();
    inner = has ? l1 : outer;
  }
  // Emptied, not removed: the sheet is drawn again into it below.
  freetreenode(sheet);
  updateancestors(sheet);
  if (emptybox(outer)) return;
  // Shifts the design so that the sheet's lower left corner is at 0, 0; a sheet starting at 100,
  // 50 is moved by -100, -50. The old sheet items are already gone, and the boxes kept here stay
  // in the old coordinates, which does no harm because just their differences are used below.
  const ztransform_tag t{-outer.xmin, -outer.ymin, 1.0f, 0.0f, 0.0f, 1.0f};
  if (t.tx != 0.0f || t.ty != 0.0f) transformsectiontree(&t, doc->rootsection);
  definevarbyname(doc, "LAY.");
  definevarbyname(doc, "LAY.SHT1.");
  // The variables are in the design's unit, the boxes in internal coordinates. An outer box from
  // 100 to 1116 and an inner one from 125.4 to 1090.6 at scale 25.4 give a width of 40 and margins
  // of 1 on the left and right. A scale that is not positive counts as 1.
  const float u = doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
  setrealvarbyname(doc, "LAY.SHT1.SIZEX", (outer.xmax - outer.xmin) / u);
  setrealvarbyname(doc, "LAY.SHT1.SIZEY", (outer.ymax - outer.ymin) / u);
  setrealvarbyname(doc, "LAY.SHT1.LEFT", (inner.xmin - outer.xmin) / u);
  setrealvarbyname(doc, "LAY.SHT1.RIGHT", (outer.xmax - inner.xmax) / u);
  setrealvarbyname(doc, "LAY.SHT1.TOP", (outer.ymax - inner.ymax) / u);
  setrealvarbyname(doc, "LAY.SHT1.BOTTOM", (inner.ymin - outer.ymin) / u);
  clearmsg();
  imakesheet_impl(doc);
  clearmsg();
}

// Adds to the two counters and does not set them, so a caller can sum over several documents but
// must start them at zero. The message about a full layer is set after the run, as the run clears
// messages on its way.
int regroupimport(int format, zdoc_tag* doc, zimporttune* tune, zimpattrlist* list, int mode, bool embedded,
                  int* seen, int* kept) {
  if (doc == nullptr) return 0;
  regrouper r(format, doc, tune, list, mode, embedded);
  const int result = r.run();
  if (seen != nullptr) *seen += r.seen();
  if (kept != nullptr) *kept += r.kept();
  if (r.full_) setmsg("UILSPA");
  return result;
}

void balanceimporttree(zitemtree* section) { balancesectiontree(section); }

int iSetImportDocSideGrainUnit_impl(zdoc_tag* doc, int format, float unit, int side, int grain, int outside,
                                    int layout, int metric) {
  if (doc == nullptr) return 0;
  const float s = side != 0 ? -1.0f : 1.0f;
  // The one-ups are not yet gathered under "L1" here, so every placement of
  // the tree counts; as for a layout's side, a design's first one-up decides
  // whether it shows the other side, and a design never placed is left alone.
  std::map<zdoc_tag*, bool> mirrored;
  std::function<void(zitemtree*)> walk = [&](zitemtree* section) {
    foreachsectionentry(section, [&](zitemtree* n) {
      if (n->header == nullptr) return;
      if (isinclude(n)) {
        const ztransform_tag& t = n->header->placement->transform;
        // A negative determinant means the placement mirrors the design: m11 = -1 and m22 = 1 give
        // -1. emplace keeps an existing entry, which is what makes the first placement decide.
        mirrored.emplace(n->header->placement->document, t.m11 * t.m22 - t.m12 * t.m21 < 0.0f);
        return;
      }
      walk(n);
    });
  };
  if (doc->rootsection != nullptr) walk(doc->rootsection);
  setrealvarbyname(doc, "SIDE", s);
  for (zdoc_tag* d = doc->docchainnext; d != nullptr; d = d->docchainnext) {
    const auto at = mirrored.find(d);
    if (at != mirrored.end()) setrealvarbyname(d, "SIDE", at->second ? -s : s);
  }
  setrealvarbyname(doc, "GRAIN", static_cast<float>(grain + 1));
  if (layout != 0) setrealvarbyname(doc, "DSIDE", outside != 0 ? 1.0f : -1.0f);
  // Gives "M" for scales up to 1.005 and "I" above: 1.0 is metric and 25.4 is inch.
  auto letter = [](float scale) { return scale - 1.0f <= 0.005f ? "M" : "I"; };
  switch (format) {
    case 3:
    case 4:
    case 7:
    case 13:
    case 14:
      doc->unitscale = metric != 0 ? 1.0f : 25.4f;
      definevarbyname(doc, "LAY.");
      settextvarbyname(doc, "UNI$", letter(doc->unitscale));
      if (layout != 0) settextvarbyname(doc, "LAY.UNIT$", letter(doc->unitscale));
      break;
    case 10:
      if (layout != 0) {
        definevarbyname(doc, "LAY.");
        settextvarbyname(doc, "UNI$", letter(doc->unitscale));
        settextvarbyname(doc, "LAY.UNIT$", letter(doc->unitscale));
      }
      break;
    case 5:
    case 6:
    case 8:
    case 11:
      // A unit that is zero, negative or not finite leaves the document's scale as it is.
      // Otherwise the point tolerance follows the unit, so that it stays 0.005 in internal
      // coordinates: at 25.4 it is about 0.0002.
      if (std::isfinite(unit) && unit > 0.0f) {
        settextvarbyname(doc, "UNI$", letter(unit));
        settextvarbyname(doc, "LAY.UNIT$", letter(unit));
        doc->unitscale = unit;
        doc->pointtol = 0.005f / unit;
      }
      break;
    default:
      break;
  }
  clearmsg();
  return 1;
}

// Runs the whole finish in a fixed order: scaling, flattening, regrouping each document of the
// chain, merging, balancing with the bridges, then the sheet and the curves. Returns 0 or an error
// number, while losses are reported as a message. With keep set it stops after flattening and only
// neutralises the attribute codes.
int ipostimporttune_impl(zdoc_tag* doc, const char* name, zimporttune* tune, zimpattrlist* list, int mode, int keep,
                         float scale) {
  if (doc == nullptr) return 0;
  const int code = importformatcode(name);
  const int32_t* opt = tune != nullptr ? tune->optints : nullptr;
  // An option the tuning does not have reads as 0, so later code can ask for any index without
  // checking. option(6) needs at least seven options.
  auto option = [&](int k) { return opt != nullptr && tune->optioncount > k ? opt[k] : 0; };
  if (code == 4 || code == 14) iscalelayout_impl(doc, scale);
  else if (code == 7 && scale != 0.0f && std::isfinite(scale)) iscalelayout_impl(doc, 40.0 / scale);
  if (mode == 0) {
    if (code == 5 || code == 6 || code == 14 || code == 8 || code == 4 || code == 10) iflattenlayout_impl(doc, 0);
  } else {
    if (code == 4 || code == 14) {
      iflattenlayout_impl(doc, option(6));
      setlayoutfilerecords(doc);
    } else if (code == 5 || code == 8) {
      setlayoutfilerecords(doc);
    }
  }
  clearmsg();
  if (keep != 0) {
    markattributesections(doc, code);
    // The pending code is consumed here too, or a later call would report it.
    std::memset(gwork->pendingcode, ' ', sizeof gwork->pendingcode);
    return 0;
  }
  int result = 0;
  bool full = false;
  int seen = 0, kept = 0;
  for (zdoc_tag* d = doc; d != nullptr; d = d->docchainnext) {
    const bool embedded = d->docchaintop != nullptr && d != doc;
    clearmsg();
    // Embedded designs are regrouped as single designs even when the top document is a layout. The
    // message must be read before the next turn clears it, hence the separate flag for a full
    // layer.
    const int r = regroupimport(code, d, tune, list, embedded ? 0 : mode, embedded, &seen, &kept);
    if (msgis("UILSPA")) full = true;
    clearmsg();
    if (r > 0) result = r;
  }
  if ((code == 5 || code == 8) && mode == 1 && option(3) != 0) {
    // Merging follows the regrouping and can shorten the document chain, so the file records are
    // written a second time to match it.
    mergeplaceddesigns(doc);
    setlayoutfilerecords(doc);
  } else if (code == 10 && mode == 1) {
    setlayoutfilerecords(doc);
  }
  // Balancing and the bridges share one walk of the design.
  std::vector<zitemtree*> big;
  if (code != 5 && code != 11 && code != 8 && code != 6 && code != 10)
    surveysections(doc->rootsection, &big, [&](zitem* line) { resetitembridges(doc, line); });
  else
    surveysections(doc->rootsection, &big, [](zitem*) {});
  for (zitemtree* s : big) rebuildbalanced(s);
  clearmsg();
  if (mode == 0) deletevarbyname(doc, "LAY.");
  else clearoneupnumbers(doc);
  clearmsg();
  importsheet(doc, code == 8 && option(5) != 0);
  if ((code == 13 && option(6) != 0) || (code == 3 && tune != nullptr && tune->optioncount >= 5 && option(4) != 0)) {
    expanddocbeziers(doc, doc->rootsection);
    clearmsg();
  }
  // The pending code is consulted only if the regrouping gave no error of its own: "IMERR3"
  // returns 3. It is blanked afterwards in either case, so that it is reported once.
  if (result == 0 && std::strncmp(gwork->pendingcode, "IMERR", 5) == 0) {
    const int digit = gwork->pendingcode[5] - '0';
    if (digit > 0 && digit <= 9) result = digit;
  }
  std::memset(gwork->pendingcode, ' ', sizeof gwork->pendingcode);
  clearmsg();
  // Items a full layer could not take were left out: say so. A drawing of
  // which no layer found a place would come in as an empty design without
  // a word: that is said too.
  if (full) setmsg("UILSPA");
  else if (seen > 0 && kept == 0) setmsg("IMPNON");
  return result;
}

void detachsectionentries(zitemtree* section, const std::vector<zitemtree*>& entries) {
  // The inner nodes between the section and its entries go back to the pool.
  std::vector<zitemtree*> inner;
  // Stops at leaves and at nodes with a header, which are the entries themselves. Nodes are
  // collected first and pooled after the walk, so no link is read from a node already given back.
  std::function<void(zitemtree*)> collect = [&](zitemtree* n) {
    if (n == nullptr || n->kind == TREE_LEAF || n->header != nullptr) return;
    collect(n->left);
    collect(n->right);
    inner.push_back(n);
  };
  collect(section->left);
  collect(section->right);
  for (zitemtree* n : inner) pooltreenode(&n);
  section->left = section->right = nullptr;
  section->extent = zsize_tag{kEmpty, -kEmpty, kEmpty, -kEmpty};
  // The entries still point at pooled nodes and must be cut loose before they are built into a new
  // tree. They must have been listed beforehand, since the section no longer reaches them.
  for (zitemtree* n : entries) n->parent = nullptr;
}

void attachsectionentries(zitemtree* section, std::vector<zitemtree*>& entries) {
  if (entries.empty()) {
    updateancestors(section);
    return;
  }
  // In one pass; joined one by one only when that fails.
  if (!buildsectioncontent(section, entries.data(), static_cast<int>(entries.size()), false))
    for (zitemtree* n : entries) ijointree_impl(n, section);
}
