// SAVe ... ELCEDE: the working section as an ELCEDE text drawing. A
// layout's one-ups are written once each as blocks with one placement
// record per place they stand; the layout's own items follow as block "D1".
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

#include "core/cmds/exchange.h"
#include "core/geom/bezierexpand.h"
#include "core/lang/longstr.h"
#include "core/mfg/bridgedata.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/extent.h"
#include "core/model/itemextent.h"
#include "core/model/item.h"
#include "core/model/itemlist.h"
#include "core/model/search.h"
#include "core/model/sectiontree.h"
#include "core/model/selfilter.h"
#include "platform/base/codepage.h"
#include "platform/base/paths.h"

namespace {

constexpr float kDegPerRad = 0.01745329f;
constexpr double kPi = 3.14159265358979;

// The name of a design file as a block name: no folder, no ".QRD" or ".MFG".
std::string elcedename(const char* path) {
  std::string s = path != nullptr ? path : "";
  const size_t cut = s.find_last_of("/:\\");
  if (cut != std::string::npos) s.erase(0, cut + 1);
  const size_t dot = s.find_last_of('.');
  if (dot != std::string::npos) {
    const std::string ext = s.substr(dot);
    if (strcasecmp(ext.c_str(), ".QRD") == 0 || strcasecmp(ext.c_str(), ".MFG") == 0) s.erase(dot);
  }
  return s;
}

int elcedelinetype(int code) {
  static const int table[][2] = {{1, 1},   {2, 2},   {3, 3},   {4, 5},   {5, 4},   {7, 6},    {12, 9},
                                 {13, 8},  {14, 23}, {20, 16}, {92, 9},  {93, 10}, {94, 10},  {95, 9},
                                 {96, 10}, {100, 11}, {101, 12}, {103, 13}, {104, 15}, {108, 14}};
  for (const auto& e : table)
    if (e[0] == code) return e[1];
  return 0;
}

int elcedejustify(int j) {
  static const int table[] = {9, 10, 12, 33, 34, 36, 17, 18};
  return j >= 0 && j < 8 ? table[j] : 20;
}

// Walks every item of a section (copies in its own coordinates): visit
// gets each item and says whether an entered section is to be skipped.
template <typename Visit>
void walk(const zenviron* env, zdoc_tag* doc, zitemtree* section, Visit visit) {
  const zsize_tag all{-1e30f, 1e30f, -1e30f, 1e30f};
  zitem* window = windowitemfromextent(&all);
  zseldata filter;
  iinitseldata_impl(&filter);
  isetallselect_impl(&filter);
  const ztransform_tag identity{0, 0, 1, 0, 0, 1};
  zsearch* search = nullptr;
  if (env != nullptr) startnearsearch(env, window, 0.005f, &filter, 0, &identity, 1, &search);
  else startnearsearchin(doc, section, window, 0.005f, &identity, &search);
  ideleteitem_impl(&window);
  while (search != nullptr) {
    // A search over a document's own tree hands out its items themselves:
    // the visitor always gets a copy of its own.
    const bool copies = search->copyitems != 0;
    zitem* item = nullptr;
    nextnearitem(&search, &item);
    if (item == nullptr) break;
    // Section references and end markers are the caller's already.
    const bool marker = item->type == ITEM_SECTION || item->type == ITEM_SECEND;
    if (!copies && !marker) {
      zitem* next = item->next;
      item->next = nullptr;
      zitem* copy = icopyitem_impl(item);
      item->next = next;
      item = copy;
    }
    if (visit(item) && search != nullptr) skipsearchnode(search);
    if (item != nullptr) ideleteitem_impl(&item);
  }
  if (search != nullptr) endsearch(&search);
}

bool isplacement(const zitem* item) {
  return item->type == ITEM_SECTION && static_cast<const zsectionitem*>(item)->include != 0;
}

bool placementof(const zitem* item, const zdoc_tag* oneup) {
  if (!isplacement(item)) return false;
  const std::string a = elcedename(static_cast<const zsectionitem*>(item)->u.filename);
  const std::string b = elcedename(oneup->docfilename);
  return !a.empty() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

// Copies of the rules, texts and curves (curves as lines and arcs).
zitem* collectrulelist(const zenviron* env, zdoc_tag* doc, zitemtree* section, bool skipplacements) {
  zitem* head = nullptr;
  zitem** tail = &head;
  walk(env, doc, section, [&](zitem*& item) {
    if (item->type == ITEM_LINE || item->type == ITEM_TEXT || item->type == ITEM_BEZIER) {
      item->next = nullptr;
      *tail = item;
      tail = &item->next;
      item = nullptr;
      return false;
    }
    return skipplacements && isplacement(item);
  });
  expandbeziers(doc, &head);
  return head;
}

// The block's frame: the items' true extent (arcs by their sweep, texts by
// their box).
void extentof(const zitem* list, float box[4]) {
  zsize_tag e;
  itemlistextent(list, &e);
  if (isextentempty(&e)) {
    box[0] = box[1] = box[2] = box[3] = 0;
    return;
  }
  box[0] = e.xmin;
  box[1] = e.ymin;
  box[2] = e.xmax;
  box[3] = e.ymax;
}

int countitems(const zitem* list) {
  int n = 0;
  for (const zitem* i = list; i != nullptr; i = i->next) ++n;
  return n;
}

std::string textof(const ztextitem* t) {
  const int n = longstrlen(t->text);
  if (n <= 0) return std::string();
  std::string s(static_cast<size_t>(n) + 1, '\0');
  copylongtext(t->text, s.data(), n + 1);
  s.resize(std::strlen(s.c_str()));
  return s;
}

void writeelcedeitems(FILE* f, const zitem* list) {
  int n = 0;
  for (const zitem* i = list; i != nullptr; i = i->next) {
    ++n;
    if (i->type == ITEM_LINE) {
      const zlineitem* l = static_cast<const zlineitem*>(i);
      const zgeomline& g = l->geom;
      int count = 0;
      float width = 0;
      if (l->bridge != nullptr) {
        count = l->bridge->count;
        width = l->bridge->width;
      }
      const int type = elcedelinetype(l->typecode);
      if (g.radius < 0) {
        std::fprintf(f, "L]%d]%5.4f]%5.4f]%5.4f]%5.4f]%d]%d]%d]%5.4f]\n", n, g.startx, g.starty, g.endx, g.endy,
                     type, l->pointage, count, width);
      } else {
        std::fprintf(f, "A]%d]%5.4f]%5.4f]%5.4f]%5.4f]%d]%d]%d]%5.4f]]]%5.4f]%5.4f]%5.4f]\n", n, g.startx, g.starty,
                     g.endx, g.endy, type, l->pointage, count, width, g.centrex, g.centrey,
                     g.sweep < 0 ? -g.radius : g.radius);
      }
    } else if (i->type == ITEM_TEXT) {
      const ztextitem* t = static_cast<const ztextitem*>(i);
      const float h = t->cell.size, a = t->cell.angle;
      const int j = t->justify;
      const float tx = static_cast<float>(j % 3) * 0.5f * t->cell.width;
      const float ty = static_cast<float>(2 - j / 3) * 0.5f * t->cell.height;
      const float dx = 0.35f * h - tx, dy = 0.35f * h - ty;
      const float x = t->cell.anchorx + dx * std::cos(a) - dy * std::sin(a);
      const float y = t->cell.anchory + dx * std::sin(a) + dy * std::cos(a);
      // Cut on a character's edge: a double-byte character is not split.
      std::string text = textof(t);
      text.resize(qb::wholechars(text.data(), text.size(), 80));
      std::fprintf(f, "T]%d]%5.4f]%5.4f]1]%d]%d]%d]%5.4f]%5.4f]%5.3f]\n%s]\n", n, h, h * t->widthscale,
                   static_cast<int>(text.size()), elcedejustify(j), 16, x, y, a / kDegPerRad, text.c_str());
    }
  }
}

void writeelcedeblock(FILE* f, int number, const std::string& name, const zitem* items, int placements) {
  float box[4];
  extentof(items, box);
  std::fprintf(f, "S]%d]]1]%s]%d]%d]%5.4f]%5.4f]%5.4f]%5.4f]1]\n", number, name.c_str(), countitems(items),
               placements, box[0], box[1], box[2], box[3]);
}

// The rotation and scales of a placement as the I record gives them.
void placementrecord(FILE* f, int number, const ztransform_tag& t) {
  const double a = t.m11, b = t.m12, c = t.m21, d = t.m22;
  const double det = a * d - c * b;
  const double scale = std::sqrt(std::fabs(det));
  const double signedscale = det < 0 ? -scale : scale;
  double theta = std::sqrt(b * b + d * d) < 1e-6 ? kPi / 2 : std::atan2(b, d);
  if (theta < 0) theta += 2 * kPi;
  double rotation = -theta;
  rotation -= std::trunc(rotation / (2 * kPi)) * 2 * kPi;
  if (rotation <= -kPi) rotation += 2 * kPi;
  if (rotation > kPi) rotation -= 2 * kPi;
  std::fprintf(f, "I]%d]%5.4f]%5.4f]%5.3f]%5.4f]%5.4f]\n", number, t.tx, t.ty,
               static_cast<float>(rotation) / kDegPerRad, signedscale, scale);
}

}  // namespace

int writeelcedefile(zdoc_tag* doc, const zenviron* section, const char* filename) {
  if (doc == nullptr || section == nullptr || filename == nullptr) return -1;
  FILE* f = std::fopen(qb::tosyspath(filename).c_str(), "w");
  if (f == nullptr) return -1;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  zsize_tag frame{0, 0, 0, 0};
  if (section->node != nullptr) frame = section->node->extent;
  std::fprintf(f, "D]%02d%02d%02d]%s]\nU]M]\nF]%5.4f]%5.4f]%5.4f]%5.4f]\n", local.tm_year % 100, local.tm_mon + 1,
               local.tm_mday, elcedename(filename).c_str(), frame.xmin, frame.ymin, frame.xmax, frame.ymax);
  int block = 0;
  for (zdoc_tag* oneup = doc->docchainnext; oneup != nullptr; oneup = oneup->docchainnext) {
    int placements = 0;
    std::vector<ztransform_tag> where;
    walk(section, nullptr, nullptr, [&](zitem*& item) {
      if (!placementof(item, oneup)) return false;
      ++placements;
      where.push_back(static_cast<const zsectionitem*>(item)->placement);
      return true;
    });
    if (placements == 0) continue;
    zitem* items = collectrulelist(nullptr, oneup, oneup->rootsection, false);
    writeelcedeblock(f, ++block, elcedename(oneup->docfilename), items, placements);
    for (size_t i = 0; i < where.size(); ++i) placementrecord(f, static_cast<int>(i) + 1, where[i]);
    writeelcedeitems(f, items);
    std::fputs("*]\n", f);
    idelitemlist_impl(&items);
  }
  zitem* own = collectrulelist(section, doc, nullptr, true);
  writeelcedeblock(f, block + 1, "D1", own, 1);
  std::fputs("I]1]]]]1]1]\n", f);
  writeelcedeitems(f, own);
  std::fputs("*]\n*]\n", f);
  idelitemlist_impl(&own);
  const bool ok = std::ferror(f) == 0;
  if (std::fclose(f) != 0 || !ok) {
    // A file cut short by a full disk is not left behind as a drawing
    // (only a plain file: a device named as the output stays).
    const std::string path = qb::tosyspath(filename);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(path.c_str());
    return -1;
  }
  return 1;
}
