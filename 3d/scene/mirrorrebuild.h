// Mirror copies of folded designs whose bends, bent panels and curved folds
// the conversion builds: their strips and face tables cannot be turned
// over record by record, so the copy is converted again from its flat
// design mirrored and posed as the mirror image of its original.
#pragma once

#include <memory>

struct zdoc_tag;
struct zfolddesign;
struct zmatrix3d;

// Whether the design can be mirrored by converting its flat design again:
// a folded design (no placed model or solver mesh of its own) whose flat
// design is still open, with no links to other designs.
bool mirrorrebuildable(const zfolddesign* design);

// The original's flat design mirrored in x and converted, made before the
// copy is, so that a design whose conversion fails is refused whole. The
// flat design itself is left as it was; the private documents go with the
// record (or once it is applied).
class zprivate3d;
class zmirrorconversion {
 public:
  explicit zmirrorconversion(zfolddesign* original);
  ~zmirrorconversion();
  zmirrorconversion(const zmirrorconversion&) = delete;
  zmirrorconversion& operator=(const zmirrorconversion&) = delete;
  // Whether the conversion gave a design standing for the original.
  bool ready() const { return fresh_ != nullptr; }
  zfolddesign* original() const { return original_; }
  // Makes the copy, a fresh copy of the original already in the design
  // list with its own section "D%d", the original's mirror image under the
  // mirror: it takes the converted faces, folds, bends and face sections,
  // laid onto the mirror of the original's flat place; its folds take the
  // angles of the original's folds at the mirrored places, its base face
  // the mirror of the original's base-face placement, and it is folded from
  // there. False when the conversion was not ready (the copy unchanged).
  bool apply(zdoc_tag* doc, zfolddesign* copy, const zmatrix3d& mirror);

 private:
  void release();
  zfolddesign* original_ = nullptr;
  zdoc_tag* mirrored_ = nullptr;
  std::unique_ptr<zprivate3d> converted_;
  zfolddesign* fresh_ = nullptr;
};
