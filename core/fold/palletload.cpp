/*
 * Reads a pallet-load XML file into a table of pack transforms and a table of part boxes.
 * readpalletload clears the record, loads the file and handles one format itself; without that
 * format's root it passes the document to readpalletloaddisplay. Both size the tables by what the
 * file announces and really contains, then let readpalletbox fill one slot for each element with
 * raw positions. finishwith, run after the elements have been walked, turns part types into far
 * corners and corrects the pack translations for their turns.
 */
#include "core/fold/palletload.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/exchange/xmlhelper.h"
#include "core/fold/palletxml.h"

namespace {

constexpr int kPalletTypes = 20;

float unitfactor(int units) { return units == 1 ? 25.4f : 1.0f; }

// The columns are the images of the pack's own x, y and z axes.
void packmatrix(int orientation, float* m) {
  static const float kTurns[7][9] = {
      {1, 0, 0, 0, 1, 0, 0, 0, 1},   // none
      {1, 0, 0, 0, 1, 0, 0, 0, 1},   // 1
      {0, 1, 0, -1, 0, 0, 0, 0, 1},  // 2: +90 about z
      {-1, 0, 0, 0, -1, 0, 0, 0, 1}, // 3: 180 about z
      {0, -1, 0, 1, 0, 0, 0, 0, 1},  // 4: -90 about z
      {1, 0, 0, 0, 0, -1, 0, 1, 0},  // 5: -90 about x
      {0, 1, 0, 0, 0, 1, 1, 0, 0},   // 6: axes cycled
  };
  // Orientation 0 and anything outside 1 to 6 fall back to the unturned row.
  const int k = orientation >= 1 && orientation <= 6 ? orientation : 0;
  std::memcpy(m, kTurns[k], sizeof kTurns[k]);
}

// Which of length a, width b and height c lies along x, y and z.
void arrangepart(int orientation, const float abc[3], float out[3]) {
  // order[i] says which of a, b and c lies along axis i. With orientation 6, {1200, 100, 20}
  // becomes {20, 1200, 100}. Several codes share a case because only the size along each axis is
  // wanted, not which way the part faces.
  int order[3] = {0, 1, 2};
  switch (orientation) {
    case 2: case 4: case 14: case 16: order[0] = 1; order[1] = 0; order[2] = 2; break;
    case 5: case 7: case 17: case 19: order[0] = 0; order[1] = 2; order[2] = 1; break;
    case 6: case 8: case 18: case 20: order[0] = 2; order[1] = 0; order[2] = 1; break;
    case 9: case 11: case 21: case 23: order[0] = 2; order[1] = 1; order[2] = 0; break;
    case 10: case 12: case 22: case 24: order[0] = 1; order[1] = 2; order[2] = 0; break;
    default: break;
  }
  for (int i = 0; i < 3; ++i) out[i] = abc[order[i]];
}

bool iselement(XmlNode* n, const char* name) { return XmlNodeName(n) == name; }

int countchildren(XmlNode* parent, const char* name) {
  int n = 0;
  for (XmlNode* c = XmlFirstChild(parent); c != nullptr; c = XmlNextSibling(c))
    if (iselement(c, name)) ++n;
  return n;
}

// The tables never get more room than the file has elements to fill: an
// announced count is only believed as far as the file backs it.
template <typename T>
T* alloctable(int64_t count) {
  // A count of zero gives null too, so null means a failed allocation only when the count is above
  // zero.
  if (count < 1) return nullptr;
  return static_cast<T*>(std::calloc(static_cast<size_t>(count), sizeof(T)));
}

// A turn about the origin can swing a pack below zero, while its translation is meant for the
// lowest corner. Orientation 2 with a pack of 300 by 200 by 100 sends y to -x, so low is {-200, 0,
// 0} and 200 is added to the x translation. This may run only once for each load, as a second pass
// would shift the packs again.
void finishpacks(zpalletload* load) {
  for (int i = 0; i < load->packcount && load->packs != nullptr; ++i) {
    float* t = load->packs + 12 * i;
    float low[3] = {1e30f, 1e30f, 1e30f};
    for (int k = 0; k < 8; ++k) {
      // The three bits of k pick the near or far side on each axis, which gives the eight corners.
      const float p[3] = {(k & 1) != 0 ? load->packlength : 0.0f, (k & 2) != 0 ? load->packwidth : 0.0f,
                          (k & 4) != 0 ? load->packheight : 0.0f};
      for (int r = 0; r < 3; ++r) low[r] = std::min(low[r], t[r] * p[0] + t[3 + r] * p[1] + t[6 + r] * p[2]);
    }
    for (int r = 0; r < 3; ++r) t[9 + r] -= low[r];
  }
}

template <typename Lookup>
void finishwith(zpalletload* load, Lookup typeof_) {
  for (int i = 0; i < load->partcount && load->parts != nullptr; ++i) {
    zpalletpart& p = load->parts[i];
    float abc[3] = {0, 0, 0};
    float ext[3];
    // A lookup that does not know the type leaves abc at zero, and the part then ends where it
    // begins.
    typeof_(p.type, abc);
    arrangepart(p.orientation, abc, ext);
    for (int k = 0; k < 3; ++k) p.max[k] = p.min[k] + ext[k];
  }
  finishpacks(load);
}

// The loaded document goes with the read, whichever way it ends.
struct loadeddoc {
  // The nodes belong to the document, so none may be used after this goes out of scope.
  zxmldoc* doc = nullptr;
  ~loadeddoc() { freexmldoc(doc); }
};

}  // namespace

void readpalletbox(XmlNode* e, zpalletload* load, int kind, int slot, float factor, const char* typename_) {
  if (e == nullptr || load == nullptr || slot < 0) return;
  float x = 0, y = 0, z = 0;
  int orientation = 0, type = 0;
  xmlchildreal(e, "x", &x);
  xmlchildreal(e, "y", &y);
  xmlchildreal(e, "z", &z);
  xmlchildint(e, "orientation", &orientation);
  if (kind == 0) {
    if (load->packs == nullptr || slot >= load->packcount) return;
    float* t = load->packs + 12 * slot;
    packmatrix(orientation, t);
    // The translation is still the raw position here; finishpacks corrects it for the turn.
    t[9] = x * factor;
    t[10] = y * factor;
    t[11] = z * factor;
    return;
  }
  if (load->parts == nullptr || slot >= load->partcount) return;
  if (typename_ != nullptr) xmlchildint(e, typename_, &type);
  load->parts[slot] = {{x * factor, y * factor, z * factor}, {0, 0, 0}, type, orientation};
}

void finishpalletload(zpalletload* load, const float* types, int ntypes) {
  if (load == nullptr) return;
  finishwith(load, [&](int type, float* abc) {
    // Types count from 1: type 3 reads floats 6 to 8.
    if (types == nullptr || type < 1 || type > ntypes) return;
    std::memcpy(abc, types + 3 * (type - 1), 3 * sizeof(float));
  });
}

void freepalletload(zpalletload* load) {
  if (load == nullptr) return;
  std::free(load->packs);
  std::free(load->parts);
  // Cleared pointers leave a second call nothing to free. The counts stay as they were, which is
  // why the finishing loops test the pointers too.
  load->packs = nullptr;
  load->parts = nullptr;
}

// The record is overwritten without being freed, so tables it still owns have to be released
// before the call.
int readpalletload(const char* file, zpalletload* load) {
  if (load == nullptr) return 0;
  *load = zpalletload{};
  loadeddoc loaded;
  char error[kXmlErrorSize];
  loadxmldoc(&loaded.doc, file, error);
  XmlNode* doc = xmldocnode(loaded.doc);
  if (doc == nullptr) return 0;
  XmlNode* root = findxmlelement(doc, "palletload");
  if (root == nullptr) return readpalletloaddisplay(doc, load);
  xmlchildint(root, "units", &load->units);
  const float factor = unitfactor(load->units);
  XmlNode* pack = findxmlelement(doc, "secondary_pack");
  if (pack == nullptr || !xmlchildreal(pack, "length_od", &load->packlength) ||
      !xmlchildreal(pack, "width_od", &load->packwidth) || !xmlchildreal(pack, "height_od", &load->packheight))
    return 0;
  load->packlength *= factor;
  load->packwidth *= factor;
  load->packheight *= factor;

  // The first announcedparts box elements are pallet parts and the rest are packs. With
  // total_no_of_boxes 30, no_of_boxes 10 and 25 box elements, there are 10 parts and room for
  // min(20, 15) = 15 packs.
  const int boxes = countchildren(root, "box");
  int announcedparts = 0;
  if (XmlNode* base = findxmlelement(doc, "pallet_base_details"); base != nullptr)
    xmlchildint(base, "no_of_boxes", &announcedparts);
  announcedparts = std::max(announcedparts, 0);
  load->partcount = std::min(announcedparts, boxes);
  load->parts = alloctable<zpalletpart>(load->partcount);
  int total = 0;
  xmlchildint(root, "total_no_of_boxes", &total);
  const int64_t packs = static_cast<int64_t>(total) - announcedparts;
  load->packcount = total < 1 || packs < 1 ? 0 : static_cast<int32_t>(std::min<int64_t>(packs, boxes - load->partcount));
  load->packs = alloctable<float>(12 * static_cast<int64_t>(load->packcount));
  if ((load->partcount > 0 && load->parts == nullptr) || (load->packcount > 0 && load->packs == nullptr)) {
    // The counts go back to zero so that nothing walks a table that is not there; the other table,
    // if allocated, stays for freepalletload.
    load->partcount = load->packcount = 0;
    return 0;
  }

  // The box types beyond the table's room are skipped.
  float types[3 * kPalletTypes] = {};
  int i = 0, t = 0;
  for (XmlNode* c = XmlFirstChild(root); c != nullptr; c = XmlNextSibling(c)) {
    const std::string name = XmlNodeName(c);
    if (name == "box") {
      // Split by the announced number, not by partcount; readpalletbox drops slots beyond either
      // table.
      if (i < announcedparts) readpalletbox(c, load, 1, i, 1.0f, "type");
      else readpalletbox(c, load, 0, i - announcedparts, 1.0f, "type");
      ++i;
    } else if (name == "boxtype") {
      if (t < kPalletTypes) {
        xmlchildreal(c, "length", &types[3 * t]);
        xmlchildreal(c, "width", &types[3 * t + 1]);
        xmlchildreal(c, "height", &types[3 * t + 2]);
      }
      ++t;
    }
  }
  // Runs after the walk, since a boxtype may follow the boxes that use it. t also counts the
  // skipped types, hence the min.
  finishpalletload(load, types, std::min(t, kPalletTypes));
  return 1;
}

int readpalletloaddisplay(XmlNode* document, zpalletload* load) {
  if (load == nullptr) return 0;
  XmlNode* root = findxmlelement(document, "PlenorCAD_Pallet_Load");
  if (root == nullptr) return 0;
  xmlchildint(root, "units", &load->units);
  const float factor = unitfactor(load->units);
  XmlNode* pack = findxmlelement(root, "shipping_pack");
  if (pack == nullptr || !xmlchildreal(pack, "outside_length", &load->packlength) ||
      !xmlchildreal(pack, "outside_width", &load->packwidth) ||
      !xmlchildreal(pack, "outside_height", &load->packheight))
    return 2;
  load->packlength *= factor;
  load->packwidth *= factor;
  load->packheight *= factor;

  XmlNode* display = findxmlelement(root, "pack_display");
  if (display == nullptr) return 2;
  int count = 0;
  xmlchildint(display, "count", &count);
  if (count <= 0 || XmlFirstChild(display) == nullptr) return 2;
  load->packcount = std::min(count, countchildren(display, "pack"));
  load->packs = alloctable<float>(12 * static_cast<int64_t>(load->packcount));
  if (load->packs == nullptr) {
    load->packcount = 0;
    return 2;
  }
  int read = 0;
  for (XmlNode* c = XmlFirstChild(display); c != nullptr; c = XmlNextSibling(c)) {
    if (!iselement(c, "pack")) continue;
    int index = 0;
    xmlattrint(c, "index", &index);
    // index only has to be in range; the slot is the next free one. With a count of 3, indexes 2,
    // 9 and 1 fill slots 0 and 1, and packcount drops to 2 after the loop. The unused tail is
    // still zeroed and would otherwise give packs with an all-zero matrix.
    if (index < 1 || index > count || read >= load->packcount) continue;
    readpalletbox(c, load, 0, read++, factor, "pallet_part_index");
  }
  load->packcount = read;
  if (read == 0) return 2;

  XmlNode* pallet = findxmlelement(root, "pallet_display");
  if (pallet == nullptr) return 1;
  int ntypes = 0;
  xmlchildint(pallet, "pallet_parts", &ntypes);
  // Part types by their index; only the ones the file defines take room.
  std::map<int, std::vector<float>> types;
  if (ntypes >= 1) {
    int parts = 0;
    xmlchildint(pallet, "parts_count", &parts);
    if (parts >= 1) {
      if (XmlFirstChild(pallet) == nullptr) return 2;
      load->partcount = std::min(parts, countchildren(pallet, "part"));
      load->parts = alloctable<zpalletpart>(load->partcount);
      if (load->partcount > 0 && load->parts == nullptr) {
        load->partcount = 0;
        return 2;
      }
      int got = 0;
      for (XmlNode* c = XmlFirstChild(pallet); c != nullptr; c = XmlNextSibling(c)) {
        const std::string name = XmlNodeName(c);
        if (name == "pallet_part") {
          int index = 0;
          xmlattrint(c, "index", &index);
          if (index < 1 || index > ntypes) continue;
          std::vector<float> abc(3, 0.0f);
          xmlchildreal(c, "length", &abc[0]);
          xmlchildreal(c, "width", &abc[1]);
          xmlchildreal(c, "height", &abc[2]);
          for (float& v : abc) v *= factor;
          // A repeated index replaces the earlier sizes.
          types[index] = abc;
        } else if (name == "part") {
          int id = 0;
          xmlattrint(c, "id", &id);
          if (id < 1 || id > parts || got >= load->partcount) continue;
          readpalletbox(c, load, 1, got++, factor, "pallet_part_index");
        }
      }
      load->partcount = got;
    }
  }
  // Sizes are looked up only now, so a part may stand before its pallet_part in the file.
  finishwith(load, [&](int type, float* abc) {
    const auto it = types.find(type);
    if (it != types.end()) std::memcpy(abc, it->second.data(), 3 * sizeof(float));
  });
  return 1;
}
