#include "core/mfg/textfit.h"

#include <string>
#include <vector>

#include "core/func/textutil.h"
#include "core/lang/longstr.h"
#include "core/lang/message.h"
#include "core/model/item.h"
#include "core/style/fonts.h"

namespace {

constexpr int kMaxText = 4095;

// Bytes of the character at i (code page 936: a lead byte takes two).
int charlength(const std::string& s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  return c >= 0x81 && c <= 0xfe && i + 1 < s.size() ? 2 : 1;
}

struct zmeasure {
  zfont* font;
  float size;
  float factor;
  void operator()(const std::string& s, float* w, float* h) const {
    measuretextlines(font, s.c_str(), 1.0f, static_cast<int>(s.size()), size, 0, w, h);
    clearmsg();
    *w *= factor;
  }
  float width(const std::string& s) const {
    float w = 0, h = 0;
    (*this)(s, &w, &h);
    return w;
  }
  float height(const std::string& s) const {
    float w = 0, h = 0;
    (*this)(s, &w, &h);
    return h;
  }
};

}  // namespace

bool wraptextwidth(zdoc_tag* doc, ztextitem* text, float width, float height) {
  if (text == nullptr) return false;
  const int n = longstrlen(text->text);
  if (n <= 0) return false;
  std::string shown(static_cast<size_t>(n) + 1, '\0');
  const int got = copylongtext(text->text, shown.data(), n + 1);
  shown.resize(static_cast<size_t>(got > 0 ? std::min(got, std::min(n, kMaxText)) : 0));
  if (shown.empty()) return false;
  const float size = text->cell.size;
  zfont* font = doc != nullptr ? getfont(doc, text->typecode) : nullptr;
  clearmsg();
  const zmeasure measure{font, size, text->widthscale > 0 ? text->widthscale : 1.0f};
  const float usable = width * 0.997f - 0.2f * size;
  const float tall = height + 0.66f * size;

  // Lines of whole words; a word wider than the width alone is broken
  // after its last character that fits.
  std::vector<std::string> words;
  for (size_t i = 0; i < shown.size();) {
    while (i < shown.size() && shown[i] == ' ') ++i;
    size_t j = i;
    while (j < shown.size() && shown[j] != ' ') j += static_cast<size_t>(charlength(shown, j));
    if (j > i) words.push_back(shown.substr(i, j - i));
    i = j;
  }
  std::vector<std::string> lines;
  std::string line;
  for (size_t k = 0; k < words.size(); ++k) {
    std::string word = words[k];
    const std::string joined = line.empty() ? word : line + " " + word;
    if (measure.width(joined) <= usable) {
      line = joined;
      continue;
    }
    if (!line.empty()) {
      lines.push_back(line);
      line.clear();
    }
    while (measure.width(word) > usable) {
      size_t cut = 0;
      for (size_t i = 0; i < word.size();) {
        const size_t next = i + static_cast<size_t>(charlength(word, i));
        if (measure.width(word.substr(0, next)) > usable) break;
        cut = next;
        i = next;
      }
      if (cut == 0) cut = static_cast<size_t>(charlength(word, 0));
      if (cut >= word.size()) break;
      lines.push_back(word.substr(0, cut));
      word = word.substr(cut);
    }
    line = word;
  }
  if (!line.empty()) lines.push_back(line);

  std::string wrapped;
  bool dropped = false;
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::string candidate = wrapped.empty() ? lines[k] : wrapped + "{nl}" + lines[k];
    if (measure.height(candidate) > tall) {
      if (k == 0) return false;
      dropped = true;
      break;
    }
    wrapped = candidate;
  }
  if (dropped || measure.width(wrapped) > usable) {
    while (wrapped.size() > 1 && measure.width(wrapped + "*") > usable) {
      // Step back over whole characters.
      size_t last = 0;
      for (size_t i = 0; i < wrapped.size(); i += static_cast<size_t>(charlength(wrapped, i))) last = i;
      wrapped.resize(last);
    }
    wrapped += "*";
  }
  setlongstr(&text->text, wrapped.c_str(), static_cast<int>(wrapped.size()));
  measuretextitemextent(doc, text);
  clearmsg();
  return true;
}

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/cmds/layerqueries.h"
#include "core/geom/intersect.h"
#include "korvid/context.h"
#include "core/geom/primitives.h"
#include "core/model/doc.h"
#include "core/model/environ.h"
#include "core/model/itemextent.h"
#include "core/model/sectionpath.h"
#include "core/model/sectiontree.h"

namespace {

bool frameclass(int klass) { return klass != 11 && klass != 13 && klass != 99; }

template <typename F>
void eachleaf(zitemtree* section, zitemtree* node, F& fn) {
  if (node == nullptr) return;
  if (node->kind == TREE_LEAF) {
    if (node->item != nullptr) fn(section, node);
    return;
  }
  if (node != section && node->header != nullptr) {
    if (node->kind == TREE_INCLUDE || node->header->placement != nullptr) return;
    if (!frameclass(node->header->classcode)) return;
    eachleaf(node, node->left, fn);
    eachleaf(node, node->right, fn);
    return;
  }
  eachleaf(section, node->left, fn);
  eachleaf(section, node->right, fn);
}

bool overlapbox(const zsize_tag& a, const zsize_tag& b) {
  return a.xmin <= b.xmax && a.xmax >= b.xmin && a.ymin <= b.ymax && a.ymax >= b.ymin;
}

}  // namespace

bool finditemref(const char* ref, zitemtree* section, zitemtree** holder, int* number) {
  if (ref == nullptr || ref[0] != '(' || section == nullptr) return false;
  const char* comma = std::strrchr(ref, ',');
  std::string path;
  const char* num = ref + 1;
  if (comma != nullptr) {
    path.assign(ref + 1, static_cast<size_t>(comma - ref - 1));
    num = comma + 1;
  }
  float value = 0;
  if (std::sscanf(num, "%f", &value) != 1) return false;
  const int n = static_cast<int>(value * 100.0f + 0.1f);
  zitemtree* node = section;
  if (!path.empty()) {
    zenviron from{};
    initenviron(getcurdoc(), section, &from);
    zenviron found{};
    char code[6] = {' ', ' ', ' ', ' ', ' ', ' '};
    lookupsection(static_cast<int>(path.size()), path.c_str(), &from, &found, code);
    node = code[0] == ' ' && msgok() ? found.node : nullptr;
    clearmsg();
  }
  if (node == nullptr) return false;
  zitemtree* leaf = nullptr;
  finditembynum(node, n, &leaf);
  clearmsg();
  if (leaf == nullptr) return false;
  *holder = node;
  *number = n;
  return true;
}

namespace {

// A reference to a section stands for the section's first item.
zitemtree* firstentry(zitemtree* node) {
  if (node == nullptr || node->header == nullptr || node->kind == TREE_INCLUDE) return node;
  zitemtree* first = nullptr;
  foreachsectionentry(node, [&](zitemtree* n) {
    if (first == nullptr) first = n;
  });
  return first;
}

}  // namespace

void fittextsinframes(zdoc_tag* doc, zitemtree* section, const std::vector<std::string>& refs) {
  // Without a section the references read as the command language reads
  // them, from the document's top.
  const bool fromtop = section == nullptr;
  if (fromtop) {
    if (doc == nullptr || doc->rootsection == nullptr) return;
    initenviron(doc, doc->rootsection, &doc->workenv);
    section = doc->rootsection;
  }
  const float raylength = std::fmax(section->extent.xmax - section->extent.xmin,
                                    section->extent.ymax - section->extent.ymin);
  if (!(raylength > 0) || !std::isfinite(raylength)) return;
  for (const std::string& ref : refs) {
    zitemtree* leaf = nullptr;
    if (fromtop) {
      leaf = finditemrefnode(doc, ref.c_str());
      clearmsg();
    } else {
      zitemtree* holder = nullptr;
      int number = 0;
      if (!finditemref(ref.c_str(), section, &holder, &number)) continue;
      finditembynum(holder, number, &leaf);
    }
    leaf = firstentry(leaf);
    if (leaf == nullptr || leaf->kind != TREE_LEAF || leaf->item == nullptr || leaf->item->type != ITEM_TEXT) continue;
    ztextitem* text = astext(leaf->item);
    const float size = text->cell.size;
    if (!(size > 0)) continue;
    zsize_tag e{1e11f, -1e11f, 1e11f, -1e11f};
    textcellextent(&text->cell, text->justify, 0, &e);
    const float w = e.xmax - e.xmin, h = e.ymax - e.ymin;
    const float a = text->cell.angle;
    const float ca = std::cos(a), sa = std::sin(a);
    const float reach = std::fmax(std::fabs(h * sa + w * ca), std::fabs(h * sa - w * ca));
    const float o = 5 * size < reach ? size * 2 / reach : 0.3f;
    const float across = 0.4f * size * static_cast<float>(text->justify / 3 - 1);
    const zcoord_tag origin{(1 - o) * text->cell.anchorx + o * (e.xmin + e.xmax) / 2 - sa * across,
                            (1 - o) * text->cell.anchory + o * (e.ymin + e.ymax) / 2 + ca * across};
    const zcoord_tag dirs[4] = {{ca, sa}, {-ca, -sa}, {-sa, ca}, {sa, -ca}};  // forward, back, up, down
    float dist[4] = {raylength, raylength, raylength, raylength};
    zgeomline rays[4];
    for (int k = 0; k < 4; ++k) {
      const zcoord_tag end{origin.x + dirs[k].x * raylength, origin.y + dirs[k].y * raylength};
      makegeomline(&origin, &end, &rays[k]);
    }
    const int steps = static_cast<int>(reach / (6 * size));
    zsize_tag window{e.xmin - 2.5f * size, e.xmax + 2.5f * size, e.ymin - 2.5f * size, e.ymax + 2.5f * size};
    for (int sgn : {1, -1}) {
      const float y = text->cell.anchory + sgn * (steps + 1) * size;
      window.ymin = std::fmin(window.ymin, y);
      window.ymax = std::fmax(window.ymax, y);
    }
    auto lines = [&](zitemtree*, zitemtree* node) {
      if (node->item->type != ITEM_LINE || !overlapbox(node->extent, window)) return;
      const zgeomline& g = asline(node->item)->geom;
      for (int k = 0; k < 4; ++k) {
        int16_t count = 0;
        zcoord_tag p1{}, p2{};
        intwithin(&rays[k], &g, 0.005f, &count, &p1, &p2);
        for (int c = 0; c < count; ++c) {
          const zcoord_tag p = c == 0 ? p1 : p2;
          const float d = std::hypot(p.x - origin.x, p.y - origin.y);
          if (d < dist[k]) dist[k] = d;
        }
      }
      clearmsg();
    };
    eachleaf(section, section, lines);
    if (ca > 0.999f) {
      const zsize_tag cell{origin.x - dist[1], origin.x + dist[0], origin.y - dist[3], origin.y + dist[2]};
      auto texts = [&](zitemtree*, zitemtree* node) {
        if (node->item->type != ITEM_TEXT || node == leaf) return;
        const ztextitem* t = astext(node->item);
        if (std::fabs(t->cell.anchorx - text->cell.anchorx) < 0.005f &&
            std::fabs(t->cell.anchory - text->cell.anchory) < 0.005f)
          return;
        zsize_tag b{1e11f, -1e11f, 1e11f, -1e11f};
        textcellextent(&t->cell, t->justify, 0, &b);
        const float g = 0.4f * t->cell.size;
        b = {b.xmin - g, b.xmax + g, b.ymin - g, b.ymax + g};
        if (!(b.xmin > cell.xmin && b.xmax < cell.xmax && b.ymin > cell.ymin && b.ymax < cell.ymax)) return;
        if (b.xmin > origin.x) dist[0] = std::fmin(dist[0], b.xmin - origin.x);
        if (b.xmax < origin.x) dist[1] = std::fmin(dist[1], origin.x - b.xmax);
        if (b.ymin > origin.y) dist[2] = std::fmin(dist[2], b.ymin - origin.y);
        if (b.ymax < origin.y) dist[3] = std::fmin(dist[3], origin.y - b.ymax);
      };
      eachleaf(section, section, texts);
    }
    if (!wraptextwidth(doc, text, dist[1] + dist[0], dist[3] + dist[2])) continue;
    // Into the cell, in the text's own frame.
    ztextcell frame = text->cell;
    const float rx = text->cell.anchorx - origin.x, ry = text->cell.anchory - origin.y;
    frame.angle = 0;
    frame.anchorx = ca * rx + sa * ry;
    frame.anchory = -sa * rx + ca * ry;
    zsize_tag box{1e11f, -1e11f, 1e11f, -1e11f};
    textcellextent(&frame, text->justify, 0, &box);
    box.ymax -= 0.3f * size;
    box.ymin += 0.3f * size;
    const float X = std::fmin((dist[1] + dist[0] - (box.xmax - box.xmin)) / 2, 0.6f * size);
    float dx = 0, dy = 0;
    if (box.xmin < -dist[1]) dx = -dist[1] + (X < 0 ? X : 0) - box.xmin;
    else if (box.xmax > dist[0]) dx = dist[0] - X - box.xmax;
    if (box.ymax > dist[2]) dy = dist[2] - box.ymax;
    else if (box.ymin < -dist[3]) dy = -dist[3] - box.ymin;
    text->cell.anchorx += ca * dx - sa * dy;
    text->cell.anchory += sa * dx + ca * dy;
    zsize_tag le{1e11f, -1e11f, 1e11f, -1e11f};
    iitemextent_impl(text, &le);
    leaf->extent = le;
    updateancestors(leaf);
  }
  clearmsg();
}
