// One-ups in the die and strip output: each included design becomes an
// output sub-document (a document of kind 5 holding the design's selected
// rules as tool paths and its texts), shared by the one-ups that show the
// same design with the same print item; the one-ups go into the layer "L1"
// in sequence, and the tool paths that belong to a one-up beside it as
// "K%d".
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "core/geom/bridgedpieces.h"
#include "core/geom/transform.h"
#include "core/lang/recordcopy.h"
#include "core/lang/varstore.h"
#include "core/lang/message.h"
#include "core/mfg/laserhelpers.h"
#include "core/mfg/laserpaths.h"
#include "core/mfg/outputrecords.h"
#include "core/mfg/tempoutput.h"
#include "core/mfg/textoutput.h"
#include "core/mfg/toolpaths.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/textitems.h"
#include "core/model/view.h"
#include "core/graphics/printitems.h"
#include "core/style/plotconvert.h"
#include "core/style/rulekinds.h"
#include "core/style/specialrules.h"
#include "core/style/ruletypes.h"
#include "korvid/context.h"

using namespace laserpath;

namespace {

constexpr int kSubDocKind = 5;
// The one-up number that marks a filtered copy of a design.
constexpr int16_t kFilteredCopy = -1;

zdoc_tag*& sourceof(zdoc_tag* d) { return d->sourcedoc; }
int16_t& oneupnumberof(zdoc_tag* d) { return d->subdoconeup; }

// The rule types of the model, so that the sub-document's rules read as
// they did in their design; it shows no layers and no print items of its own.
void takeruletypes(zdoc_tag* model, zdoc_tag* doc) {
  if (model != nullptr && model != doc && varexists(model, "TYPES.")) {
    icopyirecvar2doc_impl(model, doc, "TYPES.", "TYPES.");
    freeruletypes(doc);
  }
  if (!varexists(doc, "TYPES.")) definevarbyname(doc, "TYPES.");
  definevarbyname(doc, "ZNOL");
  setrealvarbyname(doc, "ZNOL", 0.0f);
  definevarbyname(doc, "TYPES.NITEMS");
  setrealvarbyname(doc, "TYPES.NITEMS", 0.0f);
  clearmsg();
}

zitemtree* addchild(zitemtree* parent, const char* name, int number) {
  zitemtree* n = newnamedtreenode(name);
  addsectionnode(n, name, number, parent);
  return n;
}

std::string basenameof(const char* name) {
  std::string s(name);
  const size_t slash = s.find_last_of("/\\");
  if (slash != std::string::npos) s = s.substr(slash + 1);
  return s;
}

std::string withoutextension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

zcoord_tag centreof(const zsize_tag& e) { return {(e.xmin + e.xmax) / 2, (e.ymin + e.ymax) / 2}; }

bool overlaps(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

zsize_tag transformedextent(const zsize_tag& e, const ztransform_tag* t) {
  if (t == nullptr) return e;
  zsize_tag o{1e11f, -1e11f, 1e11f, -1e11f};
  for (zcoord_tag p : {zcoord_tag{e.xmin, e.ymin}, zcoord_tag{e.xmax, e.ymin}, zcoord_tag{e.xmin, e.ymax},
                       zcoord_tag{e.xmax, e.ymax}}) {
    zcoord_tag q{};
    transpoint(p.x, p.y, t, &q);
    o.xmin = std::fmin(o.xmin, q.x);
    o.xmax = std::fmax(o.xmax, q.x);
    o.ymin = std::fmin(o.ymin, q.y);
    o.ymax = std::fmax(o.ymax, q.y);
  }
  return o;
}

}  // namespace

zdoc_tag* findlayoutdesign(zdoc_tag* layout, const char* name) {
  if (layout == nullptr || name == nullptr) return nullptr;
  const std::string want = basenameof(name);
  zdoc_tag* top = layout->docchaintop != nullptr ? layout->docchaintop : layout;
  for (zdoc_tag* d = top->docchainnext; d != nullptr; d = d->docchainnext)
    if (d->dockind != kSubDocKind && strcasecmp(d->docfilename, want.c_str()) == 0) return d;
  return nullptr;
}

zdoc_tag* newoutputsubdoc(const zsubdocrequest& req, zdoc_tag* model, zdoc_tag* source, const char* name, int oneup,
                          zitem* rules, zitem* texts, bool convert, int group) {
  zdoc_tag* doc = addembeddoc(nullptr, name);
  std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", name);
  doc->loaded = 1;
  doc->rootsection = newnamedtreenode("");
  initenviron(doc, doc->rootsection, &doc->workenv);
  takeruletypes(model, doc);
  zdoc_tag* cur = getcurdoc();
  if (convert) {
    zpathnode* paths = rulestotoolpaths(model, req.tooling, req.settings != nullptr ? req.settings->toolgroups : 0,
                                        req.settings != nullptr ? req.settings->neighbours : nullptr, req.kind, 0,
                                        req.specials, rules, req.byteflag, req.graphics != nullptr ? 1 : 0, 0,
                                        req.errors);
    rules = nullptr;
    clearmsg();
    if (req.tooling != nullptr && texts != nullptr) {
      const int code = outputfiltercode(model, req.tooling, texts);
      if (code == -1) freechain(&texts);
      for (zitem* t = texts; t != nullptr; t = t->next) ashdr(t)->typecode = static_cast<int16_t>(code);
    }
    int32_t toolcode = 18;
    const int32_t key = req.tooling != nullptr ? filtertoolforcode(model, req.tooling, 18, &toolcode) : 0;
    appendpathlist(&paths, pathperitem(texts, key));
    texts = nullptr;
    const int code = req.tooling == nullptr && req.graphics == nullptr && group == 0 ? -1 : req.mirror ? 1 : 2;
    setcurdoc(doc);
    zitemtree* s = addchild(doc->rootsection, "S", 100);
    writeoutputgroups(&paths, s, code);
    setcurdoc(cur);
    clearmsg();
  } else {
    if (req.specials != nullptr && rules != nullptr) {
      // The special rules as their plain pieces; texts of their patterns
      // go with the design's texts.
      rules = expandrulelist(model, false, rules);
      clearmsg();
      for (zitem* i = rules; i != nullptr; i = i->next)
        if (isline(i)) setitembridges(nullptr, i);
      append(&texts, taketextitems(&rules));
    }
    setcurdoc(doc);
    zitemtree* s = addchild(doc->rootsection, "S", 100);
    char gname[16];
    std::snprintf(gname, sizeof gname, "GROUP%d", group > 0 ? group : 1);
    zitemtree* g = addchild(s, gname, group > 0 ? std::min(group * 100, 29900) : 100);
    addnumbereditems(doc, g, rules);
    rules = nullptr;
    setcurdoc(cur);
  }
  if (texts != nullptr) {
    setcurdoc(doc);
    addnumbereditems(doc, addchild(doc->rootsection, "T", 200), texts);
    setcurdoc(cur);
  }
  doc->unitscale = model != nullptr ? model->unitscale : doc->unitscale;
  oneupnumberof(doc) = static_cast<int16_t>(oneup);
  sourceof(doc) = source;
  doc->dockind = kSubDocKind;
  return doc;
}

zdoc_tag* makeoutputsubdoc(zdoc_tag* layout, const char* design, int oneup, const zsubdocrequest& req) {
  zdoc_tag* src = findlayoutdesign(layout, design);
  if (src == nullptr || src->rootsection == nullptr) return nullptr;
  zseldata filter{};
  iinitseldata_impl(&filter);
  if (req.counter) {
    parsetypeset(&filter, nullptr, "0..2,9,1000..");
  } else if (req.diepass == 3) {
    parsetypeset(&filter, nullptr, "0,100..");
  } else if (zview_tag* view = getcurview()) {
    copyselflags(&view->viewfilter, &filter);
    filter.blocks = copyselblocks(view->viewfilter.blocks);
    // The layers of the layout say nothing about the design's.
    removeselblock(&filter, SELK_ITEMS);
    removeselblock(&filter, SELK_WINDOW);
  }
  filter.kindflags[SELF_CONSTRUCT] = 0;
  filter.kindflags[SELF_STROKE] = 0;
  filter.kindflags[SELF_GRAPHICS] = 0;
  filter.graphicsmode = 2;
  zenviron env = src->workenv;
  if (env.node == nullptr) initenviron(src, src->rootsection, &env);
  zdoc_tag* cur = getcurdoc();
  setcurdoc(src);
  zsearch* state = nullptr;
  startsearch(&env, &filter, nullptr, 0, &identitytrans, nullptr, 0, &state);
  clearmsg();
  // A counter is made for the layers the one-up's print item prints.
  if (state != nullptr && req.counter) {
    int count = 0;
    getprintitemoverlay(src, oneup, &state->overlay, &count);
    state->overlay.resize(static_cast<size_t>(std::max(count, 0)));
    state->overlayactive = count > 0 ? 1 : 0;
    clearmsg();
  }
  // The first two die passes with two tool groups cut the rules between
  // their bridges.
  const bool bridgepieces = (req.diepass == 1 || req.diepass == 2) && req.settings != nullptr &&
                            req.settings->toolgroups == 2;
  zitem* rules = nullptr;
  zitem* rulestail = nullptr;
  zitem* texts = nullptr;
  zitem* textstail = nullptr;
  int depth = 0;
  int klass = 0;
  zitem* item = nullptr;
  while (state != nullptr) {
    nextsearchitem(&state, &item);
    if (item == nullptr) break;
    item->next = nullptr;
    if (item->type == ITEM_SECTION) {
      if (++depth == 1) klass = ashdr(item)->typecode;
      ideleteitem_impl(&item);
    } else if (item->type == ITEM_SECEND) {
      --depth;
      ideleteitem_impl(&item);
    } else if (item->type == ITEM_CONLINE) {
      ideleteitem_impl(&item);
    } else if (item->type == ITEM_TEXT) {
      if (req.counter && klass != 9) ideleteitem_impl(&item);
      else appenditemtail(item, &texts, &textstail);
    } else if (bridgepieces && item->type == ITEM_LINE) {
      zitem* pieces = nullptr;
      bridgedlines(item, -1, 0.0f, &pieces);
      clearmsg();
      ideleteitem_impl(&item);
      while (pieces != nullptr) {
        zitem* next = pieces->next;
        pieces->next = nullptr;
        appenditemtail(pieces, &rules, &rulestail);
        pieces = next;
      }
    } else {
      appenditemtail(item, &rules, &rulestail);
    }
  }
  if (state != nullptr) endsearch(&state);
  idelseldata_impl(&filter);
  if (rules != nullptr && req.settings != nullptr && req.settings->endbridgesize > 0.005f)
    bridgeruleends(src, rules, req.settings->endbridgesize, req.settings->minrulelength);
  // Under a plot style the special rules are also drawn as a plot draws
  // them; the drawing goes with the texts.
  if (req.settings != nullptr && req.settings->plotstyle != nullptr && req.sample == nullptr && !req.mirror) {
    for (const zitem* r = rules; r != nullptr; r = r->next) {
      zitem* drawn = expandspecialruleforplot(cur, src, 0.0f, r);
      clearmsg();
      if (drawn == nullptr) continue;
      zitem* end = drawn;
      while (end->next != nullptr) end = end->next;
      if (textstail != nullptr)
        textstail->next = drawn;
      else
        texts = drawn;
      textstail = end;
    }
  }
  // Texts as the output items of their class.
  int code = 20;
  int pathmode = req.settings != nullptr ? req.settings->pathmode : 3;
  if (req.sample != nullptr) {
    // The sample table takes the texts as the tool of its text class word;
    // past the seventh class it has no tool for them.
    const int word = req.sample->LineType[13];
    code = outputkindrule(word);
    if (word > 7) idelitemlist_impl(&texts);
  } else if (req.tooling != nullptr) {
    code = req.counter ? 107 : 18;
  } else if (req.counter) {
    code = 107;
    pathmode = 2;
  }
  if (texts != nullptr) {
    textoutputlist(src, pathmode, req.kind, code, req.mirror, &texts);
    clearmsg();
    // Texts that kept their font are engraved as single lines and cut with
    // the rules; a plain output in path mode 3 keeps them as texts.
    if (pathmode >= 2 && !(req.tooling == nullptr && pathmode == 3)) {
      append(&rules, engravetexts(src, texts, pathmode, code));
      texts = nullptr;
    }
  }
  clearmsg();
  setcurdoc(cur);
  if (rules == nullptr && texts == nullptr) return nullptr;
  // A sample table and a mirrored one-up take the rules as they are, in
  // groups, and make their own paths of them.
  const bool convert = req.sample == nullptr && !req.mirror;
  return newoutputsubdoc(req, src, src, src->docfilename, oneup, rules, texts, convert, 0);
}

zdoc_tag* findoutputsubdoc(const std::vector<zdoc_tag*>& chain, const char* name, int oneup) {
  const std::string want = basenameof(name);
  // One-ups whose print items print the same layers show the same output.
  auto layersof = [](zdoc_tag* design, int id) {
    std::vector<uint16_t> layers;
    int count = 0;
    getprintitemoverlay(design, id, &layers, &count);
    clearmsg();
    layers.resize(static_cast<size_t>(std::max(0, std::min(count, static_cast<int>(layers.size())))));
    return layers;
  };
  for (zdoc_tag* d : chain) {
    if (strcasecmp(d->docfilename, want.c_str()) != 0) continue;
    if (oneupnumberof(d) == oneup) return d;
    zdoc_tag* design = d->sourcedoc;
    if (design != nullptr && layersof(design, oneupnumberof(d)) == layersof(design, oneup)) return d;
  }
  return nullptr;
}

void uniquesubdocnames(std::vector<zdoc_tag*>& chain) {
  std::vector<std::string> names;
  for (zdoc_tag* d : chain) names.emplace_back(d->docfilename);
  std::vector<int> seen(chain.size(), 0);
  for (size_t k = 0; k < chain.size(); ++k) {
    int count = 0;
    for (const std::string& n : names) count += n == names[k];
    if (count < 2) continue;
    int index = 0;
    for (size_t j = 0; j < k; ++j) index += names[j] == names[k];
    const std::string& n = names[k];
    const bool qrd = n.size() >= 4 && n.compare(n.size() - 4, 4, ".QRD") == 0;
    if (qrd) std::snprintf(chain[k]->docfilename, sizeof chain[k]->docfilename, "%s%d.QRD",
                           n.substr(0, n.size() - 4).c_str(), index + 1);
    else std::snprintf(chain[k]->docfilename, sizeof chain[k]->docfilename, "%s%d", n.c_str(), index + 1);
  }
}

bool oneuplabelplace(zdoc_tag* layout, const zitem* oneup, int mode, float size, zoneuplabel* out) {
  const zsectionitem* s = assection(oneup);
  zdoc_tag* design = findlayoutdesign(layout, s->u.filename);
  const zsize_tag& e = s->extent;
  if (design == nullptr || !(e.xmax > e.xmin) || !(e.ymax >= e.ymin) || !std::isfinite(e.xmax - e.xmin)) return false;
  std::string text = withoutextension(basenameof(s->u.filename));
  if (mode == 2) {
    char name[300] = {};
    int flag = 0, length = static_cast<int>(sizeof name) - 1;
    getprintitemname(design, s->typecode, &flag, name, &length);
    clearmsg();
    if (flag != 0 && length > 0) text.assign(name, static_cast<size_t>(length));
  }
  if (text.empty()) return false;
  const float len = static_cast<float>(text.size());
  out->height = std::fmin(size, (e.xmax - e.xmin) / (len + 1) / 0.7f);
  const zcoord_tag c = centreof(e);
  out->at = {c.x - (len + 0.6f) * 0.35f * out->height, c.y - out->height / 2};
  out->text = std::move(text);
  return true;
}

std::vector<zoneuplabel> layoutlabels(zdoc_tag* layout, int mode, float size) {
  std::vector<zoneuplabel> out;
  if (layout == nullptr || layout->rootsection == nullptr || mode <= 0) return out;
  zitemtree* oneups = findsubsection(layout->rootsection, "L1");
  clearmsg();
  if (oneups == nullptr) return out;
  std::vector<zitemtree*> includes;
  const auto walk = [&](auto&& self, zitemtree* n) -> void {
    if (n == nullptr || n->kind == TREE_LEAF) return;
    if (n->kind == TREE_INCLUDE) {
      includes.push_back(n);
      return;
    }
    self(self, n->left);
    self(self, n->right);
  };
  walk(walk, oneups->left);
  walk(walk, oneups->right);
  for (zitemtree* inc : includes) {
    zplacement* p = inc->header != nullptr ? inc->header->placement : nullptr;
    if (p == nullptr || p->document == nullptr) continue;
    zitem* ref = sectionitemfromnode(inc);
    if (ref == nullptr) continue;
    zsectionitem* s = assection(ref);
    std::snprintf(s->u.filename, sizeof s->u.filename, "%s", p->document->docfilename);
    s->extent = inc->extent;
    zoneuplabel label;
    if (oneuplabelplace(layout, ref, mode, size, &label)) out.push_back(std::move(label));
    ideleteitem_impl(&ref);
  }
  clearmsg();
  return out;
}

void addoneuplabel(zdoc_tag* layout, const zitem* oneup, int mode, float size, zitem** head, zitem** tail) {
  zoneuplabel label;
  if (!oneuplabelplace(layout, oneup, mode, size, &label)) return;
  const float height = label.height;
  const zcoord_tag at = label.at;
  const std::string& text = label.text;
  zitem* t = nullptr;
  newplottextitem("Block", "", height, 0.0f, 0.0f, 1.0f, at, 4, text.c_str(), static_cast<int>(text.size()), &t);
  clearmsg();
  if (t == nullptr) return;
  t->next = nullptr;
  ashdr(t)->itemnum = 0;
  appenditemtail(t, head, tail);
}

float oneuplabelheight(float width, int letters, float size) {
  return std::fmin(size, width / (static_cast<float>(letters) + 1) / 0.7f);
}

int firstoutputgroup(zdoc_tag* sub) {
  if (sub == nullptr || sub->rootsection == nullptr) return -1;
  zitemtree* s = findsubsection(sub->rootsection, "S");
  clearmsg();
  if (s == nullptr) return -1;
  int group = -1;
  bool first = true;
  foreachsectionentry(s, [&](zitemtree* c) {
    if (!first) return;
    first = false;
    if (c->header != nullptr && c->kind != TREE_LEAF && c->kind != TREE_INCLUDE &&
        std::strncmp(c->header->name, "GROUP", 5) == 0)
      group = std::clamp(c->firstnum / 100, 0, 100);
  });
  return group;
}

void refreshoneupextents(const std::vector<zdoc_tag*>& subdocs, zitem* oneups) {
  for (zitem* i = oneups; i != nullptr; i = i->next) {
    if (i->type != ITEM_SECTION || assection(i)->include == 0) continue;
    zsectionitem* s = assection(i);
    zdoc_tag* sub = findoutputsubdoc(subdocs, s->u.filename, s->typecode);
    if (sub == nullptr || sub->rootsection == nullptr) continue;
    // The extent of the design as placed, not the box the one-up was
    // given when it was laid out (which may hold margins or be stale).
    zitemtree holder{};
    zplacement placement{s->placement, sub};
    includeextent(sub, &holder, &placement);
    const zsize_tag& e = holder.extent;
    if (std::isfinite(e.xmin) && std::isfinite(e.xmax) && std::isfinite(e.ymin) && std::isfinite(e.ymax) &&
        e.xmin <= e.xmax && e.ymin <= e.ymax)
      s->extent = e;
  }
}

namespace {

// Whether the tooling gives a group tooling of its own: its tool marks reach
// the group and one of them above the previous group carries a tool.
bool grouphastools(const zoutputtooling* tooling, int previous, int group) {
  if (tooling == nullptr || tooling->passes == nullptr || tooling->passcount < group) return false;
  for (int k = std::max(previous + 1, 1); k <= group; ++k)
    if (tooling->passes[k - 1].tooldata != nullptr) return true;
  return false;
}

void namesection(zitemtree* n, const char* name) {
  std::memset(n->header->name, ' ', sizeof n->header->name);
  std::memcpy(n->header->name, name, std::min(std::strlen(name), sizeof n->header->name));
  touchtreenode(n);
}

// A sub-document whose ":S" opens with "GROUP" sections: every further
// group with tooling of its own moves into a sub-document of its own
// ("%s_g%d", linked right after), the others are renamed by their group.
// The groups that moved come back with their new documents.
std::vector<std::pair<int, zdoc_tag*>> splitoutputgroups(std::vector<zdoc_tag*>& subdocs, size_t at,
                                                         const zoutputtooling* tooling) {
  std::vector<std::pair<int, zdoc_tag*>> moved;
  zdoc_tag* sub = subdocs[at];
  if (sub == nullptr || sub->rootsection == nullptr) return moved;
  zitemtree* s = findsubsection(sub->rootsection, "S");
  clearmsg();
  if (s == nullptr) return moved;
  std::vector<zitemtree*> run;
  bool open = true;
  foreachsectionentry(s, [&](zitemtree* c) {
    if (!open) return;
    open = c->header != nullptr && c->kind != TREE_LEAF && c->kind != TREE_INCLUDE && c->firstnum <= 29999 &&
           std::strncmp(c->header->name, "GROUP", 5) == 0;
    if (open) run.push_back(c);
  });
  if (run.size() < 2) return moved;
  const std::string base = withoutextension(basenameof(sub->docfilename));
  int previous = std::clamp(run[0]->firstnum / 100, 0, 100);
  size_t after = at;
  for (size_t k = 1; k < run.size(); ++k) {
    zitemtree* g = run[k];
    const int group = std::clamp(g->firstnum / 100, 0, 100);
    char name[kDocFileNameSize];
    if (grouphastools(tooling, previous, group)) {
      std::snprintf(name, sizeof name, "%s_g%d", base.c_str(), group);
      zdoc_tag* doc = addembeddoc(nullptr, name);
      std::snprintf(doc->docfilename, sizeof doc->docfilename, "%s", name);
      doc->loaded = 1;
      doc->rootsection = newnamedtreenode("");
      initenviron(doc, doc->rootsection, &doc->workenv);
      takeruletypes(sub, doc);
      zitemtree* own = addchild(doc->rootsection, "S", 100);
      unlinktreenode(g);
      ijointree_impl(g, own);
      doc->unitscale = sub->unitscale;
      oneupnumberof(doc) = oneupnumberof(sub);
      sourceof(doc) = sourceof(sub);
      doc->dockind = kSubDocKind;
      subdocs.insert(subdocs.begin() + static_cast<long>(++after), doc);
      moved.push_back({group, doc});
    } else {
      std::snprintf(name, sizeof name, "GROUP%d", group);
      namesection(g, name);
    }
    previous = group;
  }
  return moved;
}

}  // namespace

zitemtree* makeoneuplayer(std::vector<zdoc_tag*>& subdocs, zitem** oneups, const zoutputsettings* settings,
                          const ztransform_tag* outputtransform, zitemtree* root,
                          const zoutputtooling* tooling) {
  if (oneups == nullptr || *oneups == nullptr) return nullptr;
  std::vector<zitem*> list;
  for (zitem* i = *oneups; i != nullptr; i = i->next) list.push_back(i);
  *oneups = nullptr;
  if (settings != nullptr && settings->oneupcorner > 0) {
    // Sequenced as the sheet lies on the output.
    zitem* copies = nullptr;
    zitem* tail = nullptr;
    for (size_t k = 0; k < list.size(); ++k) {
      zitem* c = icopyitem_impl(list[k]);
      c->next = nullptr;
      if (outputtransform != nullptr) itranspitem_impl(outputtransform, c);
      assection(c)->extent = transformedextent(assection(list[k])->extent, outputtransform);
      assection(c)->itemnum = static_cast<uint16_t>(k);
      appenditemtail(c, &copies, &tail);
    }
    refreshoneupextents(subdocs, copies);
    copies = sequenceoneups(settings->oneupcorner, settings->oneuppattern, copies);
    std::vector<zitem*> ordered;
    for (zitem* c = copies; c != nullptr; c = c->next) ordered.push_back(list[assection(c)->itemnum]);
    idelitemlist_impl(&copies);
    list.swap(ordered);
  }
  // Groups with tooling of their own go out as documents of their own.
  std::vector<std::pair<zdoc_tag*, std::vector<std::pair<int, zdoc_tag*>>>> splits;
  for (size_t k = 0; k < subdocs.size(); ++k) {
    std::vector<std::pair<int, zdoc_tag*>> moved = splitoutputgroups(subdocs, k, tooling);
    if (moved.empty()) continue;
    splits.push_back({subdocs[k], moved});
    k += moved.size();
  }
  // The one-ups of designs whose output starts with groups follow the
  // others, by their first group, each list keeping the sequence; a group
  // that went out on its own gets a one-up of its document in its list.
  {
    std::vector<std::vector<zitem*>> bygroup(102);
    for (zitem* i : list) {
      const zsectionitem* s = assection(i);
      zdoc_tag* sub = findoutputsubdoc(subdocs, s->u.filename, s->typecode);
      const int g = firstoutputgroup(sub);
      bygroup[static_cast<size_t>(g + 1)].push_back(i);
      for (const auto& split : splits) {
        if (split.first != sub) continue;
        for (const auto& [group, doc] : split.second) {
          zitem* copy = icopyitem_impl(i);
          copy->next = nullptr;
          std::snprintf(assection(copy)->u.filename, sizeof assection(copy)->u.filename, "%s", doc->docfilename);
          bygroup[static_cast<size_t>(group + 1)].push_back(copy);
        }
      }
    }
    list.clear();
    for (const std::vector<zitem*>& g : bygroup) list.insert(list.end(), g.begin(), g.end());
  }
  zitemtree* l1 = newnamedtreenode("L1");
  int number = 100;
  int named = 0;
  std::vector<zitemtree*> nodes;
  for (zitem* i : list) {
    zsectionitem* s = assection(i);
    zdoc_tag* sub = findoutputsubdoc(subdocs, s->u.filename, s->typecode);
    if (sub != nullptr && number <= 29900) {
      char name[32];
      std::snprintf(name, sizeof name, "N%dG%d", ++named, s->itemnum);
      std::memset(s->name, ' ', sizeof s->name);
      std::memcpy(s->name, name, std::min(std::strlen(name), sizeof s->name));
      s->typecode = 0;
      s->itemnum = static_cast<uint16_t>(number);
      s->include = 1;
      nodes.push_back(addincludenode(s, sub, nullptr));
    }
    number += 10;
    ideleteitem_impl(&i);
  }
  if (!nodes.empty()) buildsectioncontent(l1, nodes.data(), static_cast<int>(nodes.size()));
  addsectionnode(l1, "L1", 100, root);
  return l1;
}

void assignstripstooneups(zitemtree* l1, zpathnode** paths, int* lowest) {
  struct zone {
    zitemtree* node;
    zsize_tag extent;
    int low, high;
    zpathnode* paths = nullptr;
  };
  if (lowest != nullptr) *lowest = 1000;
  std::vector<zone> ones;
  foreachsectionentry(l1, [&](zitemtree* n) {
    if (n->kind != TREE_INCLUDE || n->header == nullptr || n->header->placement == nullptr) return;
    zdoc_tag* d = n->header->placement->document;
    int low = 1, high = 1;
    zitemtree* s = d != nullptr && d->rootsection != nullptr ? findsubsection(d->rootsection, "S") : nullptr;
    clearmsg();
    if (s != nullptr && (s->left != nullptr || s->right != nullptr)) {
      int first = 0, last = 0;
      bool any = false;
      foreachsectionentry(s, [&](zitemtree* c) {
        if (!any) first = c->firstnum;
        last = c->firstnum;
        any = true;
      });
      if (any) {
        low = first / 100;
        high = last / 100;
      }
    }
    if (lowest != nullptr) *lowest = std::min(*lowest, low);
    ones.push_back(zone{n, n->extent, low, high});
  });
  if (ones.empty() || paths == nullptr) return;
  auto isrule = [](const zitem* i) {
    if (i == nullptr || (i->type != ITEM_LINE && i->type != ITEM_BEZIER)) return false;
    const int k = getrulekind(codeof(i));
    return k == 1 || k == 8;
  };
  auto nearest = [&](zcoord_tag p, int group, const zsize_tag* within) {
    int best = -1;
    float bestd = 1e30f;
    for (size_t k = 0; k < ones.size(); ++k) {
      if (group < ones[k].low || group > ones[k].high) continue;
      if (within != nullptr && !overlaps(*within, ones[k].extent)) continue;
      const float d = dist(p, centreof(ones[k].extent));
      if (d < bestd) {
        bestd = d;
        best = static_cast<int>(k);
      }
    }
    return best;
  };
  std::vector<zpathnode*> groups(101, nullptr);
  zpathnode* keep = nullptr;
  for (zpathnode* p = *paths; p != nullptr;) {
    zpathnode* next = p->next;
    p->next = nullptr;
    const int g = std::clamp(p->groupkey, 0, 100);
    int to = -1;
    if (p->items != nullptr && isrule(p->items)) {
      zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
      itemlistextent(p->items, &e);
      e = {e.xmin - 10, e.xmax + 10, e.ymin - 10, e.ymax + 10};
      to = nearest(startof(p->items), g, &e);
    }
    if (to >= 0) appendpathlist(&ones[to].paths, p);
    else appendpathlist(&groups[g], p);
    p = next;
  }
  for (int g = 0; g <= 100; ++g) {
    if (groups[g] == nullptr) continue;
    orderpathlist(1, nullptr, &groups[g]);
    if (groups[g] != nullptr && isrule(groups[g]->items)) {
      int to = nearest(startof(groups[g]->items), g, nullptr);
      if (to < 0)
        for (size_t k = 0; k < ones.size(); ++k)
          if (ones[k].low <= g) to = static_cast<int>(k);
      if (to >= 0) {
        appendpathlist(&ones[to].paths, groups[g]);
        continue;
      }
    }
    appendpathlist(&keep, groups[g]);
  }
  *paths = keep;
  zdoc_tag* doc = getcurdoc();
  for (size_t k = 0; k < ones.size(); ++k) {
    if (ones[k].paths == nullptr) continue;
    orderpathlist(1, nullptr, &ones[k].paths);
    zitem* items = pathlistitems(&ones[k].paths);
    char name[16];
    std::snprintf(name, sizeof name, "K%d", static_cast<int>(k + 1));
    addnumbereditems(doc, addchild(l1, name, std::min(ones[k].node->firstnum + 1, 29990)), items);
  }
}

zdoc_tag* filtereddesigncopy(const zseldata* selection, int group, zdoc_tag* design, void* specials) {
  (void)group;
  (void)specials;
  if (design == nullptr || design->rootsection == nullptr) return nullptr;
  zdoc_tag* top = design->docchaintop != nullptr ? design->docchaintop : design;
  for (zdoc_tag* d = top->docchainnext; d != nullptr; d = d->docchainnext)
    if (d->dockind == kSubDocKind && sourceof(d) == design && oneupnumberof(d) == kFilteredCopy) return d;
  zseldata filter{};
  iinitseldata_impl(&filter);
  filter.kindflags[SELF_CONSTRUCT] = 0;
  filter.kindflags[SELF_MASK] = 0;
  if (selection != nullptr) copyselblockkind(selection, &filter, SELK_TYPES);
  zenviron env = design->workenv;
  if (env.node == nullptr) initenviron(design, design->rootsection, &env);
  zdoc_tag* cur = getcurdoc();
  setcurdoc(design);
  zsearch* state = nullptr;
  startsearch(&env, &filter, nullptr, 0, &identitytrans, nullptr, 0, &state);
  clearmsg();
  zitemtree* tree = state != nullptr ? treefromsearch(&state, 0, nullptr, nullptr) : nullptr;
  clearmsg();
  setcurdoc(cur);
  idelseldata_impl(&filter);
  zdoc_tag* copy = addembeddoc(nullptr, design->docfilename);
  copy->loaded = 1;
  copy->rootsection = tree != nullptr ? tree : newnamedtreenode("");
  initenviron(copy, copy->rootsection, &copy->workenv);
  copy->unitscale = design->unitscale;
  takeruletypes(design, copy);
  copy->dockind = kSubDocKind;
  sourceof(copy) = design;
  oneupnumberof(copy) = kFilteredCopy;
  copy->docchaintop = top;
  zdoc_tag** link = &top->docchainnext;
  while (*link != nullptr) link = &(*link)->docchainnext;
  *link = copy;
  return copy;
}

int filterincludes(const zseldata* selection, int group, zitemtree* node, void* specials, int labelmode,
                   float labelsize, const ztransform_tag* transform) {
  if (node == nullptr) return 0;
  zdoc_tag* layout = getcurdoc();
  zitem* labels = nullptr;
  zitem* labelstail = nullptr;
  int replaced = 0;
  struct walk {
    static void go(zitemtree* n, std::vector<zitemtree*>* out) {
      if (n == nullptr || n->kind == TREE_LEAF) return;
      if (n->kind == TREE_INCLUDE) {
        out->push_back(n);
        return;
      }
      go(n->left, out);
      go(n->right, out);
    }
  };
  std::vector<zitemtree*> includes;
  walk::go(node->left, &includes);
  walk::go(node->right, &includes);
  for (zitemtree* inc : includes) {
    zplacement* p = inc->header != nullptr ? inc->header->placement : nullptr;
    if (p == nullptr || p->document == nullptr) continue;
    if (labelmode > 0) {
      zitem* ref = sectionitemfromnode(inc);
      if (ref != nullptr) {
        zsectionitem* s = assection(ref);
        std::snprintf(s->u.filename, sizeof s->u.filename, "%s", p->document->docfilename);
        s->extent = inc->extent;
        addoneuplabel(layout, ref, labelmode, labelsize, &labels, &labelstail);
        ideleteitem_impl(&ref);
      }
    }
    zdoc_tag* copy = filtereddesigncopy(selection, group, p->document, specials);
    if (copy == nullptr || copy == p->document) continue;
    --p->document->usecount;
    p->document = copy;
    ++copy->usecount;
    includeextent(copy, inc, p);
    updateancestors(inc);
    ++replaced;
  }
  clearmsg();
  if (labels != nullptr) {
    if (transform != nullptr)
      for (zitem* i = labels; i != nullptr; i = i->next) itranspitem_impl(transform, i);
    const int number = std::min(lastitemnum(node) + 100, 29900);
    zitemtree* t = addchild(node, "T", number);
    addnumbereditems(layout, t, labels);
  }
  return replaced;
}

void addmstriplayer(zseldata* selection, int striptype) {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->rootsection == nullptr || selection == nullptr) return;
  zitemtree* m = findsubsection(doc->rootsection, "MSTRIP");
  clearmsg();
  if (m == nullptr) return;
  addselrange(selection, SELK_ITEMS, m->firstnum);
  // The male stripping board's rule types, as the strip type takes them.
  ruletypepreset(selection, striptype);
}
