// Whether the current 3D design can be loaded on the pallet a pallet-load
// file describes.
#include <cmath>
#include <utility>

#include "core/fold/designextent.h"
#include "core/fold/docqueries3d.h"
#include "core/fold/foldscene.h"
#include "core/fold/modelediting.h"
#include "core/fold/palletload.h"
#include "core/model/doc.h"

int iCheckMakePallet_impl(zdoc_tag* doc, const char* file, float tolerance, float* loadsize, float* boxsize,
                          int* swapped, void* box) {
  if (swapped != nullptr) *swapped = 0;
  const z3dstate* s = doc != nullptr ? doc->foldmodel : nullptr;
  zfolddesign* first = s != nullptr ? s->designlist : nullptr;
  if (first == nullptr) return 3;
  // A document that holds a pallet already is a load, not a pack.
  if (findpalletdesign(doc) != nullptr) return 4;
  zpalletload own{};
  zpalletload* load = box != nullptr ? static_cast<zpalletload*>(box) : &own;
  struct release {
    zpalletload* load;
    bool keep;
    ~release() {
      if (!keep) freepalletload(load);
    }
  } after{load, box != nullptr};
  const int read = readpalletload(file, load);
  if (read != 1) return read;
  if (load->packcount <= 0 || load->packlength < 0.005f || load->packwidth < 0.005f || load->packheight < 0.005f)
    return 2;
  float e[6];
  designextent3d(doc, first, first, false, nullptr, &e[0], &e[1], &e[2], &e[3], &e[4], &e[5]);
  float size[3] = {e[3] - e[0], e[4] - e[1], e[5] - e[2]};
  const float pack[3] = {load->packlength, load->packwidth, load->packheight};
  // The design may stand turned a quarter against the case.
  if ((size[1] > size[0] + 0.005f) != (pack[1] > pack[0] + 0.005f)) {
    std::swap(size[0], size[1]);
    if (swapped != nullptr) *swapped = 1;
  }
  bool fits = true;
  for (int i = 0; i < 3; ++i) {
    if (loadsize != nullptr) loadsize[i] = pack[i];
    if (boxsize != nullptr) boxsize[i] = size[i];
    if (std::fabs(size[i] - pack[i]) > tolerance) fits = false;
  }
  return fits ? 1 : 5;
}
