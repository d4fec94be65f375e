// MOVEOVER: line items of a layout moved to where manufacturing wants them:
// a manufacturing layer with its rule type and pointage, the single knife of
// the one-up they lie on, a layer of a one-up's own design, or a new design
// file that becomes a new one-up.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/geom/transform.h"
#include "core/lang/cmdrefs.h"
#include "core/lang/keygetters.h"
#include "core/lang/message.h"
#include "core/lang/parsedcmd.h"
#include "core/lang/varstore.h"
#include "core/lang/vocabids.h"
#include "core/mfg/handlers.h"
#include "core/mfg/includeddocs.h"
#include "core/mfg/knifesections.h"
#include "core/mfg/layout.h"
#include "core/mfg/loops.h"
#include "core/mfg/mfglayers.h"
#include "core/mfg/oneupplacement.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/filehelpers.h"
#include "core/model/item.h"
#include "core/model/itemextent.h"
#include "core/model/itemlist.h"
#include "core/model/itemnumbers.h"
#include "core/model/itemtrees.h"
#include "core/model/l1refs.h"
#include "core/model/searchlist.h"
#include "core/model/search.h"
#include "core/model/sectionpath.h"
#include "core/model/sectionsearch.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "core/model/selitems.h"
#include "core/model/undo.h"
#include "core/model/undoexec.h"
#include "core/model/undorecords.h"
#include "korvid/channels.h"
#include "korvid/context.h"
#include "platform/base/paths.h"

namespace {

constexpr const char* kTemplateDesign = "NEWDESDOC.QRD";
constexpr int kPathSize = 520;

void uppercase(char* text) {
  for (char* c = text; *c != '\0'; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
}

// The rule type and pointage a manufacturing layer gives its items; no row
// leaves both as they are.
void layerdefaultrule(const char* text, bool* setrule, bool* setpointage, int* rule, int* pointage) {
  struct row {
    const char* names[2];
    int rule;
    int pointage;  // -1 unchanged
  };
  static const row rows[] = {{{"DIE:FIXED", "DIE:HAN"}, 12, 2}, {{"DIE:BAL", nullptr}, 1, 2},
                             {{"FSTRIP:GEOM", nullptr}, 95, 2}, {{"MSTRIP:GEOM", nullptr}, 92, 2},
                             {{"STRIP", nullptr}, 93, -1},      {{"DIE:RHOLE", nullptr}, 12, 2}};
  for (const row& r : rows) {
    bool match = false;
    for (const char* n : r.names)
      if (n != nullptr && std::strstr(text, n) != nullptr) match = true;
    if (!match) continue;
    *setrule = true;
    *rule = r.rule;
    *setpointage = r.pointage >= 0;
    if (r.pointage >= 0) *pointage = r.pointage;
    return;
  }
  *setrule = false;
  *setpointage = false;
}

// The command's items as copies in top-level coordinates (lines, arcs and
// Beziers, with the rule type and pointage when set); the originals go.
void notedesignchanged(zdoc_tag* design, int flag) {
  if (design == nullptr || design->rootsection == nullptr) return;
  zenviron env{};
  initenviron(design, design->rootsection, &env);
  notechangeddesign(&env, flag);
}

// The items taken leave their sections. Every path is taken first, so that
// each section is found again however the tree changes as items go; a
// section inside a one-up's design is recorded for undo through the one-up.
void removetaken(zdoc_tag* doc, const zselitemref* taken) {
  std::vector<std::string> paths;
  for (const zselitemref* r = taken; r != nullptr; r = r->next) {
    char path[4096];
    getenvironpath(&r->env, path, sizeof path);
    paths.emplace_back(path);
  }
  size_t i = 0;
  for (const zselitemref* r = taken; r != nullptr && msgok(); r = r->next, ++i) {
    zenviron env{};
    findsectionbyname(paths[i].data(), static_cast<int>(paths[i].size()), &doc->workenv, &env);
    if (!msgok() || env.node == nullptr) return;
    for (const zitemrangenode* g = r->ranges; g != nullptr; g = g->next) {
      for (int n = g->from; n <= g->to && n <= kMaxItemNumber; ++n) {
        undosaverangehinted(doc, &env, n, n);
        if (env.depth == 0) undosaverangecong(doc, env.node, n, n);
        deleteitembynum(env.node, n);
      }
    }
  }
}

zitem* collectmoveitems(zdoc_tag* doc, const zenviron* env, bool setrule, bool setpointage, int rule, int pointage) {
  zselitemref* refs = getkeyitemrefs(kFreeValuesKey, 0, env);
  if (!msgok() || refs == nullptr) {
    idelselitemlst_impl(&refs);
    return nullptr;
  }
  if (haskey(KEY_ALL)) iexpandl1refs(&refs);
  zseldata filter{};
  iinitseldata_impl(&filter);
  isetallselect_impl(&filter);
  zsearch* s = nullptr;
  startsearch(env, &filter, refs, 0, &identitytrans, nullptr, 2, &s);
  zitem* head = nullptr;
  zitem* tail = nullptr;
  zitem* item = nullptr;
  // Where each moved item came from: only those leave their places, the
  // texts, sections and other items the references also name stay.
  zselitemref* taken = nullptr;
  zselitemref** takentail = &taken;
  while (s != nullptr && msgok()) {
    nextsearchitem(&s, &item);
    if (item == nullptr) break;
    if (item->type == ITEM_LINE || item->type == ITEM_BEZIER) {
      // Lines taken out of a one-up change its design, which is saved
      // back with the layout.
      if (s != nullptr && s->environment.depth == 1) notedesignchanged(s->environment.document, 0);
      const int number = ashdr(item)->itemnum;
      if (s != nullptr && number > 0) {
        *takentail = makeselitemref(&s->environment, number);
        takentail = &(*takentail)->next;
      }
      if (setrule) ashdr(item)->typecode = static_cast<int16_t>(rule);
      if (setpointage) {
        if (item->type == ITEM_LINE)
          asline(item)->pointage = static_cast<int16_t>(pointage);
        else
          static_cast<zbezieritem*>(item)->pointage = static_cast<int16_t>(pointage);
      }
      item->next = nullptr;
      if (head == nullptr)
        head = item;
      else
        tail->next = item;
      tail = item;
    } else {
      ideleteitem_impl(&item);
    }
  }
  if (s != nullptr) endsearch(&s);
  idelseldata_impl(&filter);
  // The items move: they leave the places they were taken from.
  if (msgok() && head != nullptr) removetaken(doc, taken);
  idelselitemlst_impl(&taken);
  idelselitemlst_impl(&refs);
  if (!msgok()) {
    idelitemlist_impl(&head);
    return nullptr;
  }
  return head;
}

// Whether a section holds sections of its own (sub-sections, one-ups).
bool holdssections(const zitemtree* node, const zitemtree* section) {
  if (node == nullptr || node->kind == TREE_LEAF) return false;
  if (node != section && node->header != nullptr) return true;
  return holdssections(node->left, section) || holdssections(node->right, section);
}

// The items join what the section holds and all are numbered together again
// from 100, so that a section whose numbers are taken up still receives
// them (the moved lines have already left their places). A section that
// holds sections of its own keeps them: the items follow its highest
// number, and when no number is left the move fails with "UILSPA" instead
// of dropping the rest unsaid. More than 29,800 items in all are refused
// with "UILSPA" too.
void additemsnumbered(zdoc_tag* doc, const zenviron* env, zitem* items) {
  if (env == nullptr || env->node == nullptr || items == nullptr) {
    idelitemlist_impl(&items);
    return;
  }
  if (holdssections(env->node, env->node)) {
    const int first = lastitemnum(env->node) + 100;
    int number = first > kMaxItemNumber ? kMaxItemNumber : first;
    int step = 100;
    int last = 0;
    while (items != nullptr && msgok()) {
      zitem* next = items->next;
      items->next = nullptr;
      if (number <= 0 || nextitemnum(env->node, number, nullptr) == number) {
        items->next = next;
        setmsg("UILSPA");
        break;
      }
      last = number;
      addnumbereditem(env, items, &number, &step);
      if (msgis("WILNUM")) {
        clearmsg();
        number = 0;
      }
      items = next;
    }
    idelitemlist_impl(&items);
    if (last >= first) undorecordrange(doc, env, first, last);
    return;
  }
  if (env->hastransform != 0) {
    const ztransform_tag& t = env->transform;
    ztransform_tag inverse;
    inverttrans(t.tx, t.ty, t.m11, t.m12, t.m21, t.m22, &inverse);
    for (zitem* i = items; i != nullptr; i = i->next) {
      if (i->type == ITEM_LINE)
        untransline(&t, asline(i));
      else
        itranspitem_impl(&inverse, i);
    }
  }
  const int held = lastitemnum(env->node);
  if (held > 0) undosaverangehinted(doc, env, 1, held);
  appendandrenumber(env->document != nullptr ? env->document : doc, env->node, items);
  if (!msgok()) {
    idelitemlist_impl(&items);
    return;
  }
  const int last = lastitemnum(env->node);
  if (last > 0) undorecordrange(doc, env, 1, last);
}

// The one-ups of ":L1" that show the design take the extent of what it
// holds now, and ":L1" with them.
void refreshoneupsof(zdoc_tag* doc, zdoc_tag* design) {
  zenviron l1{};
  if (!lookupl1(doc, &l1)) {
    clearmsg();
    return;
  }
  foreachsectionentry(l1.node, [&](zitemtree* n) {
    if (n->kind != TREE_INCLUDE || n->header == nullptr || n->header->placement == nullptr) return;
    if (n->header->placement->document != design || design->rootsection == nullptr) return;
    includeextent(design, n, n->header->placement);
    updateancestors(n);
  });
  clearmsg();
}

void movetolayer(zdoc_tag* doc, const char* path, zitem* items) {
  zenviron env{};
  makesectionpath(doc, doc->workenv.node != nullptr ? doc->workenv.node : doc->rootsection, path, false, 0, 0, &env);
  if (!msgok() || env.node == nullptr) {
    idelitemlist_impl(&items);
    return;
  }
  additemsnumbered(doc, &env, items);
}

// The one-up of ":L1" that a layout path names, looked up as a one-up
// (through exactly one design reference); none when it is no one-up.
bool findoneup(zdoc_tag* doc, const char* name, zenviron* oneup) {
  zenviron from{};
  initenviron(doc, doc->rootsection, &from);
  const std::string text = std::string(":L1:") + name;
  char code[8] = {};
  *oneup = zenviron{};
  lookupsection(static_cast<int>(text.size()), text.c_str(), &from, oneup, code);
  const bool found = msgok() && code[0] == ' ' && oneup->node != nullptr && oneup->depth == 1;
  clearmsg();
  return found;
}

// The entry of ":L1" of that name itself (a look-up by name would enter
// the one-up's design).
zitemtree* l1entry(zitemtree* l1, const char* name) {
  char padded[10];
  std::memset(padded, ' ', sizeof padded);
  std::memcpy(padded, name, std::min(std::strlen(name), sizeof padded));
  zitemtree* found = nullptr;
  foreachsectionentry(l1, [&](zitemtree* n) {
    if (found == nullptr && n->header != nullptr && std::memcmp(n->header->name, padded, sizeof padded) == 0) found = n;
  });
  return found;
}

// The one-up the extent lies on, among N1, N2, ... up to the first name
// missing: the first whose extent overlaps it, else the one with the
// nearest centre.
void nearestoneup(zdoc_tag* doc, const zsize_tag& e, int* itemnumber, int* oneup) {
  *oneup = 1;
  *itemnumber = 0;
  zenviron l1{};
  if (!lookupl1(doc, &l1)) {
    clearmsg();
    return;
  }
  *itemnumber = 100;
  const float cx = (e.xmin + e.xmax) * 0.5f, cy = (e.ymin + e.ymax) * 0.5f;
  float best = 1e11f;
  for (int a = 1; a <= kMaxItemNumber; ++a) {
    char name[16];
    std::snprintf(name, sizeof name, "N%d", a);
    zitemtree* n = l1entry(l1.node, name);
    if (n == nullptr) break;
    zenviron up{};
    if (n->header == nullptr || n->header->placement == nullptr || !findoneup(doc, name, &up)) continue;
    const zsize_tag& x = n->extent;
    if (x.xmin < e.xmax && e.xmin < x.xmax && x.ymin < e.ymax && e.ymin < x.ymax) {
      *oneup = a;
      *itemnumber = n->firstnum;
      return;
    }
    const float d = std::hypot((x.xmin + x.xmax) * 0.5f - cx, (x.ymin + x.ymax) * 0.5f - cy);
    if (d < best) {
      best = d;
      *oneup = a;
      *itemnumber = n->firstnum;
    }
  }
  clearmsg();
}

void movetosingleknife(zdoc_tag* doc, const zenviron* env) {
  zitem* items = collectmoveitems(doc, env, true, false, 1, 0);
  if (items == nullptr) return;
  zsize_tag e{};
  itemlistextent(items, &e);
  int itemnumber = 0, oneup = 1;
  nearestoneup(doc, e, &itemnumber, &oneup);
  char path[32];
  std::snprintf(path, sizeof path, ":L1:KNIFE%d", oneup);
  zenviron knife{};
  makesectionpath(doc, doc->rootsection, path, true, itemnumber + 1, 0, &knife);
  if (!msgok() || knife.node == nullptr) {
    idelitemlist_impl(&items);
    return;
  }
  additemsnumbered(doc, &knife, items);
}

// Where a new file of that name goes: its folder found as the language finds
// files (any letter case), the name as given.
std::string newfilepath(const char* file) {
  const std::string path = qb::normalisepath(file);
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return qb::tosyspath(path);
  const std::string folder = slash == 0 ? "/" : qb::resolvepath(path.substr(0, slash));
  return qb::tosyspath(folder + (folder.back() == '/' ? "" : "/") + path.substr(slash + 1));
}

// The file record of a new one-up's design: its name without a directory,
// and the name as given, by which the layout finds the file again.
void addoneupfilerecord(zdoc_tag* doc, const char* file, const char* given, float area, bool redoing) {
  const float unit = doc->unitscale > 0.0f ? doc->unitscale : 1.0f;
  // The count and the record go with the one-up into the command's undo
  // step, so that undo takes back the file record as well as the one-up.
  const bool recording = doc->undo.stepopen != 0 && doc->undo.recording != 0;
  const bool fresh = !varexists(doc, "LAY.");
  if (recording && fresh) savestepvar(doc, "LAY.");
  definevarbyname(doc, "LAY.");
  clearmsg();
  float n = 0.0f;
  if (varexists(doc, "LAY.N1UPS") && getrealvarbyname(doc, "LAY.N1UPS", &n) == 0) {
    setmsg("UIVTYP");
    return;
  }
  clearmsg();
  int m = static_cast<int>(n) + 1;
  // A record already naming the file (put back by a redo) is taken again.
  for (int k = 1; redoing && k < m && k <= 300; ++k) {
    char oname[48];
    std::snprintf(oname, sizeof oname, "LAY.FIL%d.ONAME$", k);
    char held[kPathSize] = {};
    if (varexists(doc, oname) && gettextvarbyname(doc, oname, held, sizeof held - 1) == 1 &&
        std::strcmp(held, given) == 0) {
      m = k;
      break;
    }
  }
  clearmsg();
  char record[32];
  std::snprintf(record, sizeof record, "LAY.FIL%d.", m);
  if (recording && !fresh) {
    savestepvar(doc, "LAY.N1UPS");
    savestepvar(doc, record);
  }
  definevarbyname(doc, "LAY.N1UPS");
  setrealvarbyname(doc, "LAY.N1UPS", static_cast<float>(std::max(m, static_cast<int>(n))));
  definevarbyname(doc, record);
  auto real = [&](const char* field, float v) {
    const std::string name = std::string(record) + field;
    definevarbyname(doc, name.c_str());
    setrealvarbyname(doc, name.c_str(), v);
  };
  auto text = [&](const char* field, const char* v) {
    const std::string name = std::string(record) + field;
    definevarbyname(doc, name.c_str());
    settextvarbyname(doc, name.c_str(), v);
  };
  real("AREA", std::fabs(area) / (unit * unit));
  real("FLIP", 0);
  text("NAME$", file);
  for (const char* f : {"NG1", "NS1"}) real(f, 1);
  for (const char* f : {"NG2", "NG3", "NS2", "NS3", "ORD", "YLD"}) real(f, 0);
  text("ONAME$", given);
  std::error_code ec;
  if (std::filesystem::exists(newfilepath(given), ec)) {
    char now[32];
    std::snprintf(now, sizeof now, "%lld", static_cast<long long>(std::time(nullptr)));
    text("TIME$", now);
  }
  clearmsg();
}

void moveovertonewdesign(zdoc_tag* doc, const char* file, const char* templatepath, zitem* items, bool redoing) {
  const bool side = varexists(doc, "SIDE");
  clearmsg();
  std::error_code ec;
  if (!redoing || !std::filesystem::exists(newfilepath(file), ec))
    std::filesystem::copy_file(qb::tosyspath(qb::resolvepath(templatepath)), newfilepath(file),
                               std::filesystem::copy_options::none, ec);
  if (ec) {
    idelitemlist_impl(&items);
    setmsg("UFWOPN");
    setmsgfilename(file);
    return;
  }
  zdoc_tag* design = includedesignfile(doc, file);
  if (design == nullptr) {
    idelitemlist_impl(&items);
    return;
  }
  zenviron l1{};
  if (!lookupl1(doc, &l1)) {
    clearmsg();
    zitemtree* layer = newnamedtreenode("L1");
    const int number = lastitemnum(doc->rootsection) + 100;
    const int at = number > kMaxItemNumber ? kMaxItemNumber : number;
    addsectionnode(layer, "L1", at, doc->rootsection);
    if (!lookupl1(doc, &l1)) {
      idelitemlist_impl(&items);
      return;
    }
    // Undo takes the layer away again with the one-up made in it.
    zenviron top{};
    initenviron(doc, doc->rootsection, &top);
    undorecordrange(doc, &top, at, at);
  }
  const int number = treenodeempty(l1.node) ? 100 : lastitemnum(l1.node) + 100;
  if (number > kMaxItemNumber) {
    idelitemlist_impl(&items);
    setmsg("UILSPA");
    return;
  }
  if (addoneup(&l1, design, number, 0, identitytrans) == nullptr) {
    idelitemlist_impl(&items);
    return;
  }
  undorecordrange(doc, &l1, number, number);
  const float area = calcchainarea(items);
  zenviron target{};
  if (design->rootsection != nullptr) {
    zenviron top{};
    initenviron(design, design->rootsection, &top);
    char code[8] = {};
    lookupsection(6, "S:U:U1", &top, &target, code);
    clearmsg();
  }
  if (target.node != nullptr) {
    additemsnumbered(design, &target, items);
  } else {
    idelitemlist_impl(&items);
  }
  notedesignchanged(design, side ? 1 : 0);
  // The new one-up shows what its design now holds.
  refreshoneupsof(doc, design);
  addoneupfilerecord(doc, design->docfilename, file, area, redoing);
}

// The section at the path inside a one-up's design, reached from the layout
// through the one-up: its transform (the one-up's, then the design's own)
// brings items back into the design, and the layout's undo step knows where
// they went. None unless the name is a one-up and the design has the path.
bool oneuplayer(zdoc_tag* doc, const char* name, const char* path, zenviron* target) {
  *target = zenviron{};
  zenviron oneup{};
  if (!findoneup(doc, name, &oneup)) return false;
  while (*path == ':') ++path;
  if (*path == '\0') return false;
  const std::string text = std::string(":L1:") + name + ":" + path;
  zenviron from{};
  initenviron(doc, doc->rootsection, &from);
  char code[8] = {};
  lookupsection(static_cast<int>(text.size()), text.c_str(), &from, target, code);
  const bool found = msgok() && code[0] == ' ' && target->node != nullptr && target->depth == 1 &&
                     target->document == oneup.document;
  clearmsg();
  return found;
}

void moveovertooneup(zdoc_tag* doc, const char* name, const char* path, zitem* items) {
  zenviron target{};
  if (!oneuplayer(doc, name, path, &target)) {
    idelitemlist_impl(&items);
    return;
  }
  notedesignchanged(target.document, 0);
  additemsnumbered(doc, &target, items);
  refreshoneupsof(doc, target.document);
  clearmsg();
}

}  // namespace

void cmdmoveover() {
  zdoc_tag* doc = getcurdoc();
  if (doc == nullptr || doc->rootsection == nullptr) {
    setmsg("UWSCUR");
    return;
  }
  const bool hasoneup = haskey(KEY_ONEUP), hasposition = haskey(KEY_POSITION);
  bool setrule = haskey(KEY_TYPE), setpointage = haskey(KEY_POINTAGE);
  if (!hasoneup && !hasposition) {
    setmsg("UIDMIS");
    return;
  }
  int rule = 0, pointage = 0;
  if (setrule) {
    int16_t v = 0;
    getkeycount(keyslot(KEY_TYPE).firstvalue, &v);
    rule = v;
  }
  if (setpointage) {
    const float v = cmdvalue(keyslot(KEY_POINTAGE).firstvalue);
    if (!(v >= 0.0f && v <= 250.0f)) {
      setmsg("UIDINV");
      return;
    }
    pointage = static_cast<int>(v);
  }
  if (!msgok()) return;
  zenviron env{};
  getcmdsection(&env, 1);
  if (!msgok()) return;
  openundostep(doc);
  char position[140] = {};
  if (hasposition) {
    int16_t count = 0;
    getkeyline(KEY_POSITION, position, &count);
    if (!msgok()) return;
    position[count > 0 && count < 132 ? count : 0] = '\0';
    if (count >= 132) position[131] = '\0';
    uppercase(position);
    if (std::strcmp(position, "SINGLE KNIFE") == 0) {
      movetosingleknife(doc, &env);
      return;
    }
    if (!hasoneup) {
      layerdefaultrule(position, &setrule, &setpointage, &rule, &pointage);
      zitem* items = collectmoveitems(doc, &env, setrule, setpointage, rule, pointage);
      if (items != nullptr) movetolayer(doc, position, items);
      return;
    }
  }
  char oneup[260] = {};
  getkeypath(KEY_ONEUP, oneup);
  if (!msgok()) return;
  uppercase(oneup);
  if (!hasposition) {
    // Redo runs the command again: the file it made then is the one to read.
    const bool redoing = doc->undo.redorunning != 0 && redofedrecord() != nullptr;
    char path[kPathSize] = {};
    // The new design's file is made from the template: a file of that name,
    // on the search list or where the name points, is never overwritten.
    std::error_code ec;
    if (!redoing && (findlibfile(oneup, kSearchSkip, path) ||
                     std::filesystem::exists(qb::tosyspath(qb::resolvepath(oneup)), ec))) {
      setmsg("UFAEXT");
      return;
    }
    char templatepath[kPathSize] = {};
    if (!findlibfile(kTemplateDesign, kSearchSkip, templatepath)) {
      setmsg("UFANEX");
      setmsgfilename(kTemplateDesign);
      return;
    }
    zitem* items = collectmoveitems(doc, &env, setrule, setpointage, rule, pointage);
    if (!msgok()) return;
    moveovertonewdesign(doc, oneup, templatepath, items, redoing);
    return;
  }
  // Items taken out for a one-up or a layer that is not there would be lost:
  // they stay where they are.
  zenviron layer{};
  if (!oneuplayer(doc, oneup, position, &layer)) return;
  zitem* items = collectmoveitems(doc, &env, setrule, setpointage, rule, pointage);
  if (items != nullptr) moveovertooneup(doc, oneup, position, items);
}
