// The foreign-file import driver: reader choice, documents of the drawings,
// the section trees with their attribute groups, fonts and attribute
// variables.
//
// Each drawing's flat list is first grouped into a small tree of its own;
// every section of it is then numbered in one step and built balanced in
// one pass, which keeps a drawing of 10^5 entities linear to build.
#include "core/exchange/importforeign.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/func/textutil.h"
#include "core/lang/keygetters.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/vocabids.h"
#include "core/lang/varstore.h"
#include "core/mfg/bridgereset.h"
#include "core/model/doc.h"
#include "core/model/filetype.h"
#include "core/model/item.h"
#include "core/model/itemnumbers.h"
#include "core/model/sectiontree.h"
#include "core/model/work.h"
#include "core/style/dimsettings.h"
#include "core/style/fonts.h"
#include "platform/base/paths.h"
#include "platform/base/codepage.h"

namespace {

// Entries one section can number between 100 and 30,000.
constexpr int kLevelEntries = 29000;

struct pnode {
  zitem* item = nullptr;  // none for the root
  bool container = false;
  std::vector<pnode*> kids;
};

void freepnodes(pnode* n) {
  for (pnode* k : n->kids) freepnodes(k);
  if (n->item != nullptr) ideleteitem_impl(&n->item);
  delete n;
}

zitem* newgroupsection(char letter, int counter, int classcode) {
  zitem* s = newsectionitem();
  zsectionitem* si = assection(s);
  char name[16];
  std::snprintf(name, sizeof name, "%c%d", letter, counter);
  std::memset(si->name, ' ', sizeof si->name);
  const size_t n = std::strlen(name);
  std::memcpy(si->name, name, n < sizeof si->name ? n : sizeof si->name);
  si->typecode = static_cast<int16_t>(classcode);
  si->extent = {1e11f, -1e11f, 1e11f, -1e11f};
  return s;
}

class treebuilder {
 public:
  treebuilder(zdoc_tag* doc, zdoc_tag* first, bool dxf, const zitem* attrs)
      : doc_(doc), first_(first), dxf_(dxf), attrs_(attrs) {}

  // Groups the list; false when a message stopped it (the list is freed).
  bool group(zitem* list, pnode* root) {
    current_ = root;
    while (list != nullptr) {
      zitem* item = list;
      list = list->next;
      item->next = nullptr;
      if (item->type == ITEM_SECEND) {
        ideleteitem_impl(&item);
        if (!msgok()) {
          freeimportitems(list);
          return false;
        }
        closegroup();
        if (!stack_.empty()) {
          current_ = stack_.back();
          stack_.pop_back();
        }
        continue;
      }
      if (item->type == ITEM_SECTION) {
        zsectionitem* s = assection(item);
        s->extent = {1e11f, -1e11f, 1e11f, -1e11f};
        closegroup();
        auto* n = new pnode();
        n->item = item;
        n->container = s->include == 0;
        current_->kids.push_back(n);
        if (n->container) {
          stack_.push_back(current_);
          current_ = n;
        }
        continue;
      }
      const int kind = item->type;
      if (kind == ITEM_LINE || kind == ITEM_CONLINE || kind == ITEM_BEZIER || kind == ITEM_ARROW) {
        joingroup(item, kind == ITEM_ARROW ? 4 : 1, kind == ITEM_ARROW ? 'V' : 'D');
      } else if (!dxf_) {
        closegroup();
        add(item);
      } else {
        const char letter = kind == ITEM_TEXT ? 'T' : (kind >= ITEM_ARROW && kind <= ITEM_DIM4) ? 'V' : 'D';
        joingroup(item, kind, letter);
      }
      finish(item);
    }
    return true;
  }

  // Numbers and builds the section's content from its pending nodes.
  void emit(pnode* p, zitemtree* section) {
    if (p->kids.size() > static_cast<size_t>(kLevelEntries)) {
      // More entries than one level can number (a drawing whose attribute
      // changes at nearly every entity): they are held in parts of their
      // own, "P1", "P2", ..., each numbered in its own space.
      std::vector<pnode*> parts;
      for (size_t at = 0; at < p->kids.size(); at += static_cast<size_t>(kLevelEntries)) {
        auto* part = new pnode();
        part->container = true;
        part->item = newgroupsection('P', static_cast<int>(parts.size()) + 1, 0);
        const size_t end = std::min(p->kids.size(), at + static_cast<size_t>(kLevelEntries));
        part->kids.assign(p->kids.begin() + static_cast<long>(at), p->kids.begin() + static_cast<long>(end));
        parts.push_back(part);
      }
      p->kids.swap(parts);
    }
    const int count = static_cast<int>(p->kids.size());
    if (count == 0) return;
    // The view's own step when it leaves room, as items placed there get.
    int step = itemnumberstep(100, 30000, count, curviewitemstep(), nullptr);
    if (step <= 0) {
      clearmsg();
      step = 1;
    }
    std::vector<zitemtree*> nodes;
    nodes.reserve(p->kids.size());
    int number = 0;
    for (pnode* k : p->kids) {
      number += step;
      if (number > 32767) number = 32767;
      ashdr(k->item)->itemnum = static_cast<uint16_t>(number);
      zitem* slot = k->item;
      k->item = nullptr;
      zitemtree* n = makeitemnode(doc_, &slot);
      if (k->container) emit(k, n);
      nodes.push_back(n);
    }
    if (!buildsectioncontent(section, nodes.data(), count, false)) {
      for (zitemtree* n : nodes) ijointree_impl(n, section);
    }
  }

 private:
  void add(zitem* item) {
    auto* n = new pnode();
    n->item = item;
    current_->kids.push_back(n);
  }

  void closegroup() {
    if (!open_) return;
    current_ = groupparent_;
    open_ = false;
    attr_ = 32767;
  }

  void joingroup(zitem* item, int gkind, char letter) {
    const int a = ashdr(item)->typecode;
    if (!(open_ && attr_ == a && gkind_ == gkind && current_->kids.size() < 1244)) {
      closegroup();
      auto* g = new pnode();
      g->item = newgroupsection(letter, ++counter_, a + (dxf_ ? 2000 : 900));
      g->container = true;
      current_->kids.push_back(g);
      groupparent_ = current_;
      current_ = g;
      open_ = true;
      attr_ = a;
      gkind_ = gkind;
    }
    add(item);
  }

  void finish(zitem* item) {
    switch (item->type) {
      case ITEM_TEXT: {
        ztextitem* t = astext(item);
        if (dxf_) {
          const int code = t->justify;
          t->typecode = static_cast<int16_t>(code % 1000);
          t->justify = static_cast<int16_t>(code / 1000);
        }
        char buf[4096];
        const int len = copylongtext(t->text, buf, sizeof buf - 1);
        if (len >= 0) {
          buf[len] = '\0';
          measuretextlines(nullptr, buf, t->widthscale, len, t->cell.size, 0, &t->cell.width, &t->cell.height);
        }
        break;
      }
      case ITEM_DIM1:
      case ITEM_DIM2:
      case ITEM_DIM3:
      case ITEM_DIM4: {
        zdimitem* d = asdim(item);
        if (dxf_) {
          d->typecode = d->vals[0];
          d->vals[0] = 0;
        }
        d->pts.kind = static_cast<int16_t>(item->type);
        remeasuredim(doc_, d);
        clearmsg();
        break;
      }
      case ITEM_LINE:
        if (dxf_) {
          resetitembridges(first_, item);
        } else {
          zlineitem* l = asline(item);
          l->typecode = static_cast<int16_t>(elcederuletype(attrs_, l->typecode));
        }
        break;
      default:
        break;
    }
  }

  zdoc_tag* doc_;
  zdoc_tag* first_;
  bool dxf_;
  const zitem* attrs_;
  pnode* current_ = nullptr;
  std::vector<pnode*> stack_;
  bool open_ = false;
  int attr_ = 32767;
  int gkind_ = 0;
  pnode* groupparent_ = nullptr;
  int counter_ = 0;
};

std::string itemtext(const zitem* item) {
  const zlongstring* s = static_cast<const ztextitem*>(item)->text;
  const int len = longstrlen(s);
  std::string out(static_cast<size_t>(len > 0 ? len : 0), '\0');
  if (len > 0) copylongtext(s, out.data(), len);
  return out;
}

void mapimportfont(const std::string& name, zdocfont* out) {
  std::memset(out, 0, sizeof *out);
  auto put = [&](const char* face, const char* style) {
    std::snprintf(out->face, sizeof out->face, "%s", face);
    std::snprintf(out->name, sizeof out->name, "%s", style);
  };
  if (qb::syscodepage() != 1252) {
    // The default font's name and its style as the text defaults gave
    // them; a core that was never told one keeps a font every system has.
    const bool named = coresettings != nullptr && coresettings->deffont[0] != '\0';
    char face[16], style[16];
    std::snprintf(face, sizeof face, "%.9s", named ? coresettings->deffont : "Arial");
    const bool styled = named && coresettings->deffontfile[0] != '\0';
    std::snprintf(style, sizeof style, "%.9s", styled ? coresettings->deffontfile : "TTF R");
    put(face, style);
    return;
  }
  static const char* const table[][3] = {
      {"Helvetica", "Arial", "TTF R"},          {"Helvetica-Bold", "Arial", "TTF B"},
      {"Helvetica-Oblique", "Arial", "TTF I"},  {"Helvetica-BoldOblique", "Arial", "TTF BI"},
      {"Times-Roman", "Times New Roman", "TTF R"}, {"Times-Bold", "Times New Roman", "TTF B"},
      {"Times-Italic", "Times New Roman", "TTF I"}, {"Times-BoldItalic", "Times New Roman", "TTF BI"},
  };
  for (const auto& row : table) {
    if (name == row[0]) {
      put(row[1], row[2]);
      return;
    }
  }
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t bar = name.find('|', start);
    parts.push_back(name.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  zlogfont lf;
  const std::string family = parts[0].substr(0, kEntryFaceSize - 1);
  if (family == "Courier" || !findttface(family.c_str(), &lf)) {
    put("Courier New", "TTF B");
    return;
  }
  auto on = [&](size_t k) { return parts.size() > k && parts[k].size() > 1 && std::atoi(parts[k].c_str() + 1) != 0; };
  const bool bold = on(1), italic = on(2);
  put(family.c_str(), bold && italic ? "TTF BI" : bold ? "TTF B" : italic ? "TTF I" : "TTF R");
}

void defineimportfonts(zdoc_tag* first, const zitem* fonts) {
  for (zdoc_tag* d = first; d != nullptr; d = d->docchainnext) {
    definevarbyname(d, "TYPES.");
    clearmsg();
    definevarbyname(d, "TYPES.NTYPE");
    clearmsg();
    int k = 1;
    for (const zitem* f = fonts; f != nullptr; f = f->next, ++k) {
      std::string name = itemtext(f);
      // A name read from a drawing may end in a line end as well as blanks.
      while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ') name.pop_back();
      while (!name.empty() && name.front() == ' ') name.erase(0, 1);
      zdocfont entry;
      mapimportfont(name, &entry);
      entry.number = static_cast<int16_t>(40 + k);
      entry.loadstate = FONT_NOTTRIED;
      writefontentry(d, k, &entry);
      clearmsg();
    }
    releasefonttable(d);
  }
}

void setimportattrvars(zdoc_tag* first, const char* prefix, const zitem* attrs) {
  for (zdoc_tag* d = first; d != nullptr; d = d->docchainnext) {
    d->loaded = 1;
    definevarbyname(d, prefix);
    clearmsg();
    int n = 0;
    for (const zitem* a = attrs; a != nullptr; a = a->next) {
      ++n;
      char name[64];
      std::snprintf(name, sizeof name, "%sL%d$", prefix, n);
      settextvarbyname(d, name, itemtext(a).c_str());
      clearmsg();
    }
    char name[64];
    std::snprintf(name, sizeof name, "%sNATTR", prefix);
    setrealvarbyname(d, name, static_cast<float>(n));
    clearmsg();
  }
}

bool isdxftextfile(const char* file) {
  FILE* f = std::fopen(qb::tosyspath(qb::resolvepath(file)).c_str(), "rb");
  if (f == nullptr) return false;
  char buffer[1024] = {0};
  const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  buffer[n] = '\0';
  // The classifier shifts out leading blanks and ends the text itself.
  return igetwsptype_impl(buffer) == FILETYPE_DXF || isdxftext(buffer);
}

}  // namespace

void importforeignfile(zdoc_tag* doc, int format, int option, const char* tuning, int flag) {
  (void)flag;
  const bool dxf = format == 4 || format == 14;
  // The command's TUNE keyword names the tuning file in place of the
  // restore's.
  // Whatever happens below, the document heads a chain of its own.
  doc->docchainnext = nullptr;
  char tunetext[260] = {0};
  if (haskey(KEY_TUNE)) {
    getkeytext(KEY_TUNE, tunetext, sizeof tunetext);
    if (!msgok()) return;
    tuning = tunetext;
  }
  std::unique_ptr<zimportdesign[]> table(new zimportdesign[kImportDesigns]());
  int count = 0;
  zitem* attrs = nullptr;
  zitem* fonts = nullptr;
  float unitfactor = doc->unitscale;
  char unitletter = 'M';
  if (dxf) {
    // Binary drawings and DWG files need the drawing kit, which this
    // system does not have: only DXF text is read, by the core's reader.
    if (format == 14) {
      if (!isdxftextfile(doc->docfilename)) {
        setmsg("DRISYS");
        return;
      }
      format = 4;
    }
    // The restore's option is the core reader's to interpret.
    int spare = option;
    float scale = -1.0f;
    readdxffile(doc->docfilename, nullptr, tuning != nullptr ? tuning : "", table.get(), &count, &spare, &attrs,
                &fonts, &scale);
    // A drawing that does not say its units keeps the document's.
    if (scale > 0.0f) unitfactor = scale;
  } else {
    int inch = 0;
    const int r = readelcedefile(doc->docfilename, table.get(), &count, &attrs, &inch);
    if (r == -1) setmsg("UFANEX");
    else if (r == -2) setmsg("FFAOPN");
    else if (r == -3) setmsg("ELMANY");
    unitletter = inch != 0 ? 'I' : 'M';
    unitfactor = inch != 0 ? 25.4f : 1.0f;
  }
  if (gwork->stopflag != 0) {
    gwork->stopflag = 0;
    setmsg("ZZSTOP");
  }
  auto freeall = [&] {
    for (int i = 0; i < kImportDesigns; ++i) {
      freeimportitems(table[i].items);
      table[i].items = nullptr;
    }
    freeimportitems(attrs);
    freeimportitems(fonts);
    attrs = fonts = nullptr;
  };
  if (!msgok() || count < 1) {
    freeall();
    return;
  }
  std::vector<zdoc_tag*> docs(static_cast<size_t>(count), nullptr);
  docs[0] = doc;
  for (int i = count - 1; i >= 1; --i) {
    auto* d = static_cast<zdoc_tag*>(std::calloc(1, sizeof(zdoc_tag)));
    if (d == nullptr) std::abort();
    initdoc(d);
    std::snprintf(d->docfilename, sizeof d->docfilename, "%s", table[i].name);
    d->docchaintop = doc;
    d->docchainnext = doc->docchainnext;
    doc->docchainnext = d;
    docs[static_cast<size_t>(i)] = d;
  }
  // Later drawings first: a drawing placed in another is then built when
  // its placement is made.
  for (int d = count - 1; d >= 0; --d) {
    zdoc_tag* D = docs[static_cast<size_t>(d)];
    treebuilder b(D, doc, dxf, attrs);
    pnode* root = new pnode();
    root->container = true;
    zitem* list = table[d].items;
    table[d].items = nullptr;
    const bool ok = b.group(list, root);
    if (ok) {
      zitem* rootitem = newsectionitem();
      zsectionitem* ri = assection(rootitem);
      std::memset(ri->name, ' ', sizeof ri->name);
      ri->extent = {1e11f, -1e11f, 1e11f, -1e11f};
      zitemtree* node = makeitemnode(D, &rootitem);
      b.emit(root, node);
      if (D->rootsection != nullptr) releasetree(&D->rootsection);
      D->rootsection = node;
      D->fileformat = format;
    }
    freepnodes(root);
    if (!ok) {
      freeall();
      return;
    }
  }
  if (dxf) {
    if (fonts != nullptr) {
      defineimportfonts(doc, fonts);
      setimportattrvars(doc, format == 14 ? "ODA." : "DXF.", attrs);
    }
  } else {
    setimportattrvars(doc, "ELC.", attrs);
    const char letter[2] = {unitletter, '\0'};
    settextvarbyname(doc, "UNI$", letter);
    clearmsg();
  }
  doc->unitscale = unitfactor;
  if (count > 1) {
    for (zdoc_tag* d = doc->docchainnext; d != nullptr; d = d->docchainnext) {
      if (!dxf) {
        const char letter[2] = {unitletter, '\0'};
        settextvarbyname(d, "UNI$", letter);
        clearmsg();
      }
      // A block of the drawing is measured in the drawing's units.
      d->unitscale = unitfactor;
    }
    for (int pass = 0; pass < 2; ++pass)
      for (zdoc_tag* d = doc; d != nullptr; d = d->docchainnext) refreshincludeextents(d->rootsection);
  }
  if (dxf) {
    // The texts' extents with the fonts now defined.
    for (zdoc_tag* d = doc; d != nullptr; d = d->docchainnext) {
      recomputetextextents(d->rootsection, d);
      clearmsg();
    }
  }
  freeall();
}
