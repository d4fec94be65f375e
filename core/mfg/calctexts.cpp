// Calc texts of report pages evaluated in the context of their windows.
#include "core/mfg/calctexts.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/geom/primitives.h"
#include "core/graphics/printitems.h"
#include "core/lang/evaluate.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/lang/stdvars.h"
#include "core/lang/varstore.h"
#include "core/mfg/layout.h"
#include "core/mfg/layoutqueries.h"
#include "core/mfg/loops.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/textfit.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemtrees.h"
#include "core/model/sectionpath.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/model/view.h"
#include "core/model/work.h"
#include "core/style/doccolours.h"
#include "core/style/fonts.h"
#include "core/style/pencolours.h"
#include "core/style/plotconvert.h"
#include "core/style/rulequeries.h"
#include "core/style/specialrules.h"
#include "korvid/context.h"

namespace {

constexpr int kSubDocKind = 5;
constexpr int kLayoutMode = 3;
// Longer expressions are cut to this length before they are searched or evaluated.
constexpr int kMaxExpression = 4095;

bool islayout(const zdoc_tag* d) { return d != nullptr && d->docmode == kLayoutMode; }

// A text takes part when it has an expression or a window number.
bool takespart(const ztextitem* t) { return longstrlen(t->calctext) > 0 || t->filenum >= 1; }

// Texts are remembered by section and number, not by pointer, because evaluating one may replace
// its leaf by a section while the list is still being walked.
struct ztextplace {
  zitemtree* section;
  int number;
};

// A node with a header opens a section of its own, and the texts below it are recorded under that
// one; nodes without a header just branch within the current section. Includes and placed sections
// are passed over with everything below them. The start section is exempt from that test, or a
// walk begun at a placed section would find nothing.
void collecttexts(zitemtree* section, zitemtree* node, std::vector<ztextplace>* out) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    if (node->item != nullptr && node->item->type == ITEM_TEXT && takespart(astext(node->item)))
      out->push_back({section, node->firstnum});
    return;
  }
  if (node != section && node->header != nullptr) {
    if (node->kind == TREE_INCLUDE || node->header->placement != nullptr) return;
    collecttexts(node, node->left, out);
    collecttexts(node, node->right, out);
    return;
  }
  collecttexts(section, node->left, out);
  collecttexts(section, node->right, out);
}

// The name is read at the field's full size because it is padded with blanks, which are then taken
// off the end.
std::string trimmed(const zsechead* h) {
  std::string s(h->name, sizeof h->name);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The path of the section from below the working section (or the top of
// its tree), without a leading ":".
std::string pathofsection(zitemtree* section, const zitemtree* working) {
  std::string path;
  // The depth limit ends the climb even if parent links form a ring.
  int depth = 0;
  for (zitemtree* n = section; n != nullptr && n != working && n->header != nullptr && depth < 64;
       n = n->header->parentnode, ++depth) {
    if (n->header->parentnode == nullptr) break;  // the top of the tree has no name of its own
    const std::string name = trimmed(n->header);
    // Built from the inside out: section B within A gives "B" first, then "A:B".
    path = path.empty() ? name : name + ":" + path;
  }
  return path;
}

std::string upper(std::string s) {
  // The cast to unsigned char matters: toupper is undefined for the negative values that a plain
  // char above 127 can have.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A missing array or an index out of range gives the fallback: callers pass 1 for scales, and 0
// for grain and sides, which publishvalues takes as "leave alone".
float arrayat(const float* a, int i, float fallback) {
  return a != nullptr && i >= 0 && i < kReportFiles ? a[i] : fallback;
}

zdoc_tag* hostlayout(zdoc_tag* doc) {
  if (doc == nullptr) return nullptr;
  zdoc_tag* top = doc->docchaintop;
  return islayout(top) ? top : nullptr;
}

// A variable changed for one evaluation and set back afterwards.
struct zrestore {
  // Separate flags are needed because an old value of 0 is a valid one to put back.
  bool grain = false, side = false, dieside = false;
  float oldgrain = 0, oldside = 0, olddieside = 0;
};

// A variable is changed only if the wanted value is nonzero, the variable exists and it holds
// something else; just those changes are noted for restorevalues. Messages are cleared after each
// step, so a variable that is not found leaves no error behind for the evaluation.
void publishvalues(zdoc_tag* doc, float grain, float side, float dieside, zrestore* r) {
  if (doc == nullptr) return;
  float cur = 0;
  if (grain != 0 && getrealvarbyname(doc, "GRAIN", &cur) != 0 && cur != grain) {
    r->grain = true;
    r->oldgrain = cur;
    setrealvarbyname(doc, "GRAIN", grain);
    gwork->report.grainchanged = 1;
  }
  clearmsg();
  if (side != 0 && getrealvarbyname(doc, "SIDE", &cur) != 0 && cur != side) {
    r->side = true;
    r->oldside = cur;
    setdesignsides(doc, static_cast<int>(side));
  }
  clearmsg();
  if (dieside != 0 && getrealvarbyname(doc, "DSIDE", &cur) != 0 && cur != dieside) {
    r->dieside = true;
    r->olddieside = cur;
    setrealvarbyname(doc, "DSIDE", dieside);
  }
  clearmsg();
}

// Must be given the same document as publishvalues; it undoes the recorded changes and leaves the
// other variables alone.
void restorevalues(zdoc_tag* doc, const zrestore& r) {
  if (doc == nullptr) return;
  if (r.grain) {
    setrealvarbyname(doc, "GRAIN", r.oldgrain);
    gwork->report.grainchanged = 0;
  }
  if (r.side) {
    setdesignsides(doc, static_cast<int>(r.oldside));
    gwork->report.side = 0;
  }
  if (r.dieside) {
    setrealvarbyname(doc, "DSIDE", r.olddieside);
    gwork->report.dieside = 0;
  }
  clearmsg();
}

// Run before the first text and after each evaluation, so the one-up chosen for one text does not
// carry over to the next.
void clearoneupcontext() {
  gwork->report.oneup = 0;
  gwork->report.bomrow = 0;
  gwork->report.layout = nullptr;
}

// The text's leaf as a section of the sample's items under the name.
}  // namespace

// The old entry goes first because the new section takes over its number, so a pointer to the text
// that stood there must not be used afterwards. The chain is taken apart and its items move into
// the section, numbered from 1; a null chain gives an empty section for the caller to fill.
zitemtree* replacebysection(zitemtree* section, int number, zitem* items, const char* name, int klass) {
  deleteitembynum(section, number);
  zitemtree* node = newnamedtreenode(name);
  addsectionnode(node, name, number, section);
  node->header->classcode = static_cast<int16_t>(klass);
  if (klass != 0) node->header->stroke = 10;
  zdoc_tag* doc = getcurdoc();
  int n = 0;
  for (zitem* i = items; i != nullptr;) {
    // The successor is saved before the link is cut, since each item must enter the tree on its
    // own.
    zitem* next = i->next;
    i->next = nullptr;
    ashdr(i)->itemnum = static_cast<uint16_t>(++n);
    additemnode(doc, i, node, nullptr);
    i = next;
  }
  return node;
}

// The profile sits one level deeper, in a section MOD inside LTL and the number. The outer section
// is therefore made empty first and then used as the parent for the second call.
zitemtree* replacebygridbar(zitemtree* section, int number, zitem* profile) {
  char name[16];
  std::snprintf(name, sizeof name, "LTL%d", number);
  zitemtree* node = replacebysection(section, number, nullptr, name, 0);
  replacebysection(node, 0, profile, "MOD", 0);
  clearmsg();
  return node;
}

namespace {

// Takes over the item: it ends up in the leaf or, when no leaf has that number, is deleted, so
// callers have nothing to release. The leaf itself stays, and with it the text's number and place
// in the tree.
void replaceleafitem(zitemtree* section, int number, zitem* item) {
  zitemtree* leaf = nullptr;
  finditembynum(section, number, &leaf);
  if (leaf == nullptr || leaf->kind != TREE_LEAF) {
    ideleteitem_impl(&item);
    return;
  }
  ideleteitem_impl(&leaf->item);
  ashdr(item)->itemnum = static_cast<uint16_t>(number);
  leaf->item = item;
  // Starts as an inside-out box, so the first point measured sets all four sides; the ancestors
  // are updated once the leaf holds its new extent.
  zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
  iitemextent_impl(item, &e);
  leaf->extent = e;
  updateancestors(leaf);
}

}  // namespace

// Entries count from 1 along the document chain. Without ids each design is one entry; with ids
// each of its print items is one. If a design with two print items is followed by one with none, n
// = 3 gives the second design with id 0. Unless countall is set, only entries the layout includes
// are counted. When the result is 0, design and id have been cleared.
int nthlayoutdesign(zdoc_tag* layout, int useids, int n, int countall, zdoc_tag** design, int* id) {
  if (design != nullptr) *design = nullptr;
  if (id != nullptr) *id = 0;
  if (layout == nullptr || n < 1) return 0;
  int counted = 0;
  for (zdoc_tag* d = layout->docchainnext; d != nullptr; d = d->docchainnext) {
    if (d->dockind == kSubDocKind || d == layout) continue;
    int16_t items = 0;
    if (useids != 0) {
      getprintitemcount(d, &items);
      clearmsg();
    }
    // A design without print items still stands for one entry.
    const int entries = useids != 0 && items > 0 ? items : 1;
    for (int k = 1; k <= entries; ++k) {
      int entryid = 0;
      if (useids != 0 && items > 0) {
        char name[32];
        std::snprintf(name, sizeof name, "TYPES.I%d.ID", k);
        entryid = getroundvarbyname(d, name, 0);
        clearmsg();
      }
      const bool counts = countall != 0 || countl1includes(layout, d->docfilename, entryid) > 0;
      clearmsg();
      if (!counts) continue;
      if (++counted == n) {
        if (design != nullptr) *design = d;
        if (id != nullptr) *id = entryid;
        return 1;
      }
    }
  }
  return 0;
}

// Replaces the text by a line through the centre of its box, along the text's angle. On success
// the text is deleted and the caller's pointer set to null, which is how callers can tell that it
// was used up.
zitem* textboxline(ztextitem** text, int code, int second) {
  if (text == nullptr || *text == nullptr) return nullptr;
  zsize_tag box{1e11f, -1e11f, 1e11f, -1e11f};
  iitemextent_impl(*text, &box);
  const float a = (*text)->cell.angle;
  // The box lies parallel to the axes, so the text's run is its height when the angle is closer to
  // vertical. A level text in a box 40 wide and 10 high at the origin gives a line from (0, 5) to
  // (40, 5).
  const bool steep = std::fabs(std::sin(a)) > std::fabs(std::cos(a));
  const float length = steep ? box.ymax - box.ymin : box.xmax - box.xmin;
  const float cx = (box.xmin + box.xmax) / 2, cy = (box.ymin + box.ymax) / 2;
  const float dx = std::cos(a) * length / 2, dy = std::sin(a) * length / 2;
  zlineitem* line = newlinexy(cx - dx, cy - dy, cx + dx, cy + dy);
  line->typecode = static_cast<int16_t>(code);
  line->pointage = static_cast<int16_t>(second);
  // ideleteitem_impl wants the address of a zitem pointer, and the address of a ztextitem pointer
  // does not convert to that, hence the local copy.
  zitem* t = *text;
  ideleteitem_impl(&t);
  *text = nullptr;
  return line;
}

// The fields after the 8-character mark are kind, entry and code, then a file name for kind 3 or a
// second number for the others. With fewer than three numbers the result is null and the text is
// untouched, so the caller still has to dispose of it.
zitem* linetypesample(zdoc_tag* doc, int expand, float xscale, const char* request, const zoutputsettings* settings,
                      ztextitem** text) {
  int kind = 0, entry = 0, code = 0, second = 0;
  const char* fields = request + 8;
  if (std::sscanf(fields, "%d %d %d", &kind, &entry, &code) < 3) return nullptr;
  if (kind != 3) std::sscanf(fields, "%d %d %d %d", &kind, &entry, &code, &second);
  // Filled with zeros, so a missing name reads as empty and the plain line is returned. The scan
  // runs up to a tab or line end, which lets names contain blanks, and its limit of 260 leaves
  // room for the terminator.
  char file[261] = {};
  if (kind == 3) std::sscanf(fields, "%d %d %d %260[^\t\n]", &kind, &entry, &code, file);
  zitem* line = textboxline(text, code, kind == 3 ? 0 : second);
  if (kind != 3 || line == nullptr || doc == nullptr || file[0] == '\0') return line;
  // The special rule belongs to the design of the named file among the
  // document and its embedded designs; one that is not loaded leaves the
  // plain line.
  zdoc_tag* pattern = igetdocdata1_impl(doc, file);
  clearmsg();
  if (pattern == nullptr) return line;
  // The plotted form of the rule goes after the sample when asked for. The
  // plot settings hold no wish for special rules as base types, so only the
  // output mode decides that.
  zitem* plotted = expand != 0 ? expandspecialruleforplot(doc, pattern, 0.0f, line) : nullptr;
  clearmsg();
  // Without settings the mode is 1, where the rule is expanded into its own items; other modes
  // keep the sample line and set its base type from the rule.
  const int mode = settings != nullptr ? settings->pathmode : 1;
  if (mode != 1) {
    setspecialrulebasetype(pattern, line);
    clearmsg();
    iappitemlist_impl(plotted, &line);
    return line;
  }
  zsearch* search = nullptr;
  startnearsearch(&pattern->workenv, nullptr, 0.005f, nullptr, 0, nullptr, 0, &search);
  if (search != nullptr) {
    // The same factor goes on both axes, so the pattern is not distorted; a scale near 0 or
    // negative is ignored.
    if (search->filterlevel != nullptr && xscale > 1e-6f) {
      search->filterlevel->transform.m11 = xscale;
      search->filterlevel->transform.m22 = xscale;
    }
    expandrulelistin(pattern, search, &line);
    endsearch(&search);
  }
  clearmsg();
  iappitemlist_impl(plotted, &line);
  return line;
}

zitem* rubbercolouritems(zdoc_tag* doc, const char* request, ztextitem** text, int* colour) {
  int type = 0;
  // An unreadable number leaves type 0, whose variable is then looked up like the others.
  std::sscanf(request + 8, "%d", &type);
  float value = 192.0f;
  char name[48];
  std::snprintf(name, sizeof name, "RUBT.R%d.COLOR", type);
  if (doc == nullptr || getrealvarbyname(doc, name, &value) == 0) value = 192.0f;
  clearmsg();
  // Red is in the lowest byte, then green, then blue: the default 192 is a dark red, and 65280 is
  // pure green.
  const int32_t rgb = static_cast<int32_t>(value);
  float c = 0, m = 0, y = 0, k = 0;
  rgbtocmyk(static_cast<float>(rgb & 0xff), static_cast<float>((rgb >> 8) & 0xff),
            static_cast<float>((rgb >> 16) & 0xff), &c, &m, &y, &k);
  const int index = doc != nullptr ? igetcmykcolor_impl(doc, c, m, y, k) : 0;
  clearmsg();
  // Set before the text is looked at, so a caller gets the colour even when it passes no text.
  // evalcalctexts uses it as the class code of the section that holds the rectangle.
  if (colour != nullptr) *colour = index + 1000;
  if (text == nullptr || *text == nullptr) return nullptr;
  zsize_tag box{1e11f, -1e11f, 1e11f, -1e11f};
  iitemextent_impl(*text, &box);
  zitem* t = *text;
  ideleteitem_impl(&t);
  *text = nullptr;
  return makerectitems(box.xmin, box.ymin, box.xmax, box.ymax, 14);
}

zitemtree* rubbercolourpatch(zdoc_tag* doc, const char* request, ztextitem** text, int* colour) {
  zitem* rect = rubbercolouritems(doc, request, text, colour);
  return rect != nullptr ? treefromnumbered(getcurdoc(), rect) : nullptr;
}

// Each text is handled in the same order: choose its document by window number, make that document
// current, publish the window's values, evaluate, put everything back, and only then act on the
// result. Drawing and measuring therefore happen with the host document current again. A result
// holding a sample mark replaces the text by items; other results become its new text.
void evalcalctexts(zitemtree* section, const std::vector<zreportsource*>* sources, const zcalcarrays& arrays,
                   int expand, const zoutputsettings* settings, int* usesscale) {
  if (usesscale != nullptr) *usesscale = 0;
  dropexprlists();
  clearoneupcontext();
  if (section == nullptr) return;
  zdoc_tag* host = getcurdoc();
  zview_tag* hostview = getcurview();
  // pathofsection climbs the parent links, so they are put in order before a path is built.
  fixparentlinks(section->left, section, section);
  fixparentlinks(section->right, section, section);
  const zitemtree* working = host != nullptr ? host->workenv.node : nullptr;
  std::vector<ztextplace> texts;
  collecttexts(section, section, &texts);
  std::vector<std::string> fits;
  auto result = std::make_unique<char[]>(kEvalTextSize);
  auto msgtext = std::make_unique<char[]>(kEvalMsgSize);
  for (const ztextplace& place : texts) {
    zitemtree* leaf = nullptr;
    // Looked up afresh, as replacing an earlier text may have changed the tree; entries that no
    // longer lead to a text are skipped.
    finditembynum(place.section, place.number, &leaf);
    if (leaf == nullptr || leaf->kind != TREE_LEAF || leaf->item == nullptr || leaf->item->type != ITEM_TEXT)
      continue;
    ztextitem* text = astext(leaf->item);
    std::string expr = longstrtext(text->calctext);
    if (static_cast<int>(expr.size()) > kMaxExpression) expr.resize(kMaxExpression);
    // The upper-case copy serves the searches alone, so variable names match in either case while
    // the expression is evaluated as written.
    const std::string up = upper(expr);
    if (usesscale != nullptr && *usesscale == 0 &&
        (up.find("#FWSCALE") != std::string::npos || up.find("#FWYSCALE") != std::string::npos))
      *usesscale = 1;
    // The page comes from the section path, 1 by default. The prefix is 15 characters long, so the
    // scan starts at the digits: TEMPOUTPUT:PAGE3 gives 3.
    if (up.find("PROJBOM") != std::string::npos) {
      gwork->report.page = 1;
      const std::string path = pathofsection(place.section, working);
      int page = 0;
      if (path.rfind("TEMPOUTPUT:PAGE", 0) == 0 && std::sscanf(path.c_str() + 15, "%d", &page) == 1)
        gwork->report.page = static_cast<int16_t>(page);
    }

    // The document the window number names.
    const int window = text->filenum <= 0 ? 1 : text->filenum;
    zdoc_tag* doc = nullptr;
    zview_tag* view = nullptr;
    bool oneupchosen = false;
    float grain = 0, side = 0, dieside = 0;
    // Numbers above kReportFiles name one-up entries, counted from 1 after it. In a layout, entry
    // n is the nth included design and its arrays are read at index n; in a single design it is
    // the nth print item, read at n - 1.
    if (window > kReportFiles) {
      const int n = window - kReportFiles;
      const bool layout = islayout(host);
      const int at = layout ? n : n - 1;
      gwork->expr.sheetscale[0] = arrayat(arrays.oneupx, at, 1.0f);
      gwork->expr.sheetscale[1] = arrayat(arrays.oneupy, at, 1.0f);
      side = arrayat(arrays.sides, at, 0);
      dieside = arrayat(arrays.diesides, at, 0);
      grain = arrayat(arrays.grains, at, 0);
      if (layout) {
        zdoc_tag* design = nullptr;
        int id = 0;
        if (nthlayoutdesign(host, 1, n, 0, &design, &id) != 0) {
          doc = design;
          gwork->report.oneup = id;
          gwork->report.bomrow = n;
          gwork->report.layout = host;
          oneupchosen = true;
        }
      } else {
        int16_t items = 0;
        getprintitemcount(host, &items);
        clearmsg();
        // A design without print items still has one entry, so n = 1 is accepted for it.
        if (n <= std::max<int>(items, 1)) {
          doc = host;
          view = hostview;
          gwork->report.oneup = n;
          oneupchosen = true;
        }
      }
    } else {
      const size_t index = static_cast<size_t>(window - 1);
      // If the window has no source, doc stays null; the text then counts as failed and is
      // emptied.
      if (sources != nullptr && index < sources->size() && (*sources)[index] != nullptr) {
        doc = (*sources)[index]->doc;
        view = (*sources)[index]->view;
      }
      gwork->expr.sheetscale[0] = arrayat(arrays.windowx, window - 1, 1.0f);
      gwork->expr.sheetscale[1] = arrayat(arrays.windowy, window - 1, 1.0f);
      side = arrayat(arrays.sides, window - 1, 0);
      dieside = arrayat(arrays.diesides, window - 1, 0);
      grain = arrayat(arrays.grains, window - 1, 0);
      gwork->report.window = static_cast<int16_t>(window);
    }
    gwork->report.side = static_cast<int16_t>(side);
    gwork->report.dieside = static_cast<int16_t>(dieside);
    setcurdoc(doc);
    setcurview(view);
    zrestore restore;
    publishvalues(doc, grain, side, dieside, &restore);

    bool failed = false;
    bool changed = false;
    result[0] = '\0';
    if (doc == nullptr) {
      failed = true;
    } else if (!expr.empty()) {
      if (doc->docmode < 2 && !oneupchosen && hostlayout(doc) != nullptr) {
        gwork->report.oneup = 0;
        gwork->report.layout = host;
      }
      const float hostscale = host != nullptr ? host->unitscale : doc->unitscale;
      const float ownscale = doc->unitscale;
      // The expression is to see lengths in the host's units, so the document's scale and
      // variables are switched for the evaluation. A scale above 1.005 converts by 0.03937008,
      // others by 25.4.
      const bool convert = std::fabs(ownscale - hostscale) >= 0.005f;
      const float factor = ownscale > 1.005f ? 0.03937008f : 25.4f;
      if (convert) {
        doc->unitscale = hostscale;
        iconvvqvars_impl(doc, factor);
        clearmsg();
      }
      msgtext[0] = '\0';
      failed = evaltexttext(expr.c_str(), result.get(), msgtext.get()) != 0;
      changed = true;
      clearmsg();
      // Also done after a failed evaluation, with the reciprocal factor; otherwise the document
      // would stay in the host's units.
      if (convert) {
        iconvvqvars_impl(doc, 1.0f / factor);
        doc->unitscale = ownscale;
        clearmsg();
      }
    }
    // Saved now because the sheet scale goes back to 1 below, while the samples still need the
    // window's value.
    const float xscale = gwork->expr.sheetscale[0];
    // The variables go back while their document is still the current one; the host follows after
    // that.
    restorevalues(doc, restore);
    clearmsg();
    setcurdoc(host);
    setcurview(hostview);
    clearoneupcontext();
    gwork->report.window = 0;
    gwork->report.side = 0;
    gwork->report.dieside = 0;
    gwork->expr.sheetscale[0] = gwork->expr.sheetscale[1] = 1.0f;

    if (!failed && !changed) continue;  // a plain text keeps what it shows
    // A failure leaves an empty result, in which no mark is found, so the text is emptied in the
    // last branch.
    const std::string res = failed ? std::string() : std::string(result.get());
    const char* lt = std::strstr(res.c_str(), "#LTLINE ");
    const char* ht = std::strstr(res.c_str(), "#HTLINE ");
    const char* gb = std::strstr(res.c_str(), "#GRDLINE");
    const char* rt = std::strstr(res.c_str(), "#RTLINE ");
    if (lt != nullptr || ht != nullptr || gb != nullptr) {
      // The samplers get a copy, which they use up, while the original stays in its leaf until
      // there is a drawing to replace it. If none comes, it is still there to be emptied.
      zitem* c = icopyitem_impl(text);
      ztextitem* copy = c != nullptr ? astext(c) : nullptr;
      zitem* drawing = nullptr;
      zitemtree* hatch = nullptr;
      if (lt != nullptr)
        drawing = linetypesample(host, expand, xscale, lt, settings, &copy);
      else if (ht != nullptr)
        hatchsample(ht, xscale, &copy, &hatch);
      else
        drawing = gridbarsample(gb, &copy);
      // Still set when the sampler did not use the copy, for instance because the request could
      // not be read, so it is deleted here.
      if (copy != nullptr) {
        zitem* left = copy;
        ideleteitem_impl(&left);
      }
      if (hatch != nullptr) {
        char name[16];
        std::snprintf(name, sizeof name, "HTL%d", place.number);
        zitemtree* node = replacebysection(place.section, place.number, nullptr, name, 0);
        addsectionnode(hatch, "HAT", 100, node);
        hatch->header->parentnode = node;
        updateancestors(hatch);
        continue;
      }
      // A single item can take the text's place in its leaf; a chain needs a section, since a leaf
      // holds one item.
      if (drawing != nullptr && drawing->next == nullptr) {
        replaceleafitem(place.section, place.number, drawing);
        continue;
      }
      if (drawing != nullptr) {
        char name[16];
        std::snprintf(name, sizeof name, "LTL%d", place.number);
        // Matches the order in which the samplers were chosen: a grid bar is drawn only if neither
        // of the other marks is present.
        if (gb != nullptr && lt == nullptr && ht == nullptr)
          replacebygridbar(place.section, place.number, drawing);
        else
          replacebysection(place.section, place.number, drawing, name, 0);
        continue;
      }
      // No drawing (an entry outside its table): the text shows nothing.
      setlongstr(&text->text, "", 0);
    } else if (rt != nullptr) {
      zitem* c = icopyitem_impl(text);
      ztextitem* copy = c != nullptr ? astext(c) : nullptr;
      int colour = 0;
      zitem* items = rubbercolouritems(host, rt, &copy, &colour);
      char name[16];
      std::snprintf(name, sizeof name, "RTL%d", place.number);
      replacebysection(place.section, place.number, items, name, colour);
      continue;
    } else {
      setlongstr(&text->text, res.c_str(), static_cast<int>(res.size()));
      if (!failed && !expr.empty()) {
        // References are relative to the section given, with the number divided by 100: number 250
        // in A:B reads (A:B,2.5).
        char ref[300];
        std::snprintf(ref, sizeof ref, "(%s,%g)", pathofsection(place.section, section).c_str(),
                      place.number / 100.0);
        fits.push_back(ref);
      }
    }
    // The extent is read after the new content has been measured, and the ancestors last.
    measuretextitemextent(host, text);
    clearmsg();
    zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
    iitemextent_impl(text, &e);
    leaf->extent = e;
    updateancestors(leaf);
  }
  // Fitting waits until all texts have their final content. Texts replaced by samples are not in
  // the list.
  if (!fits.empty()) fittextsinframes(host, section, fits);
  gwork->expr.sheetscale[0] = gwork->expr.sheetscale[1] = 1.0f;
  gwork->report.window = 0;
  dropexprlists();
  clearmsg();
}
