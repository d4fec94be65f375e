// The check-box groups of the file-window page: the design and the
// manufacturing layers a file window shows (each box one bit of the two
// layer masks), and the header and footer rows of a bill-of-material
// table, whose pair of values travels in the same two masks.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "ui/common/controls/controlstrip.h"

#include <string>

namespace qb::desk {
class Window;
}

// The value of a value field of the file-window page: a number or an
// expression, evaluated in the document of the page's view (the
// application's own without one). False, value untouched, for an empty
// text or one that does not evaluate.
bool FileWindowEditValue(const qb::desk::Window* page, const std::string& text, float& value);

struct FileLayerBit {
  uint32_t control;
  int mask;  // 1 or 2
  int32_t bit;
};

class CFileLayerSpecCtrl : public CCtrlGroupDlg {
 public:
  using Changed = std::function<void()>;
  CFileLayerSpecCtrl(uint32_t templateid, qb::desk::Window* page, std::vector<FileLayerBit> bits, Changed changed)
      : CCtrlGroupDlg(templateid, page), bits_(std::move(bits)), changed_(std::move(changed)) {}

  // Checks the boxes of the bits set in the masks.
  void SetMasks(int32_t mask1, int32_t mask2);
  // Adds the bits of the checked boxes to the masks.
  void AddMasks(int32_t* mask1, int32_t* mask2) const;
  const std::vector<FileLayerBit>& Bits() const { return bits_; }

  bool oncommand(uintptr_t wparam, intptr_t lparam) override;

 private:
  std::vector<FileLayerBit> bits_;
  Changed changed_;
};

// The design layers (template 646) and the manufacturing layers (644).
class CFileLayerDesCtrl : public CFileLayerSpecCtrl {
 public:
  CFileLayerDesCtrl(qb::desk::Window* page, Changed changed);
};
class CFileLayerMfgCtrl : public CFileLayerSpecCtrl {
 public:
  CFileLayerMfgCtrl(qb::desk::Window* page, Changed changed);
};

// The size edits tell their group of a new value with this message.
constexpr uint32_t kMsgBomSizeChanged = 0x0400 + 101;

class CBOMTableFileWinCtrl : public CCtrlGroupDlg {
 public:
  static constexpr uint32_t kTemplate = 27908;
  enum : uint32_t {
    kHeader = 7455, kHeaderLabel = 7456, kFirstPage = 7457, kHeaderSize = 7458,
    kFooter = 7460, kFooterLabel = 7461, kFooterSize = 7462, kLastPage = 7463,
  };
  // Called with the header and footer values whenever the pair differs
  // from the last one sent or read.
  using Changed = std::function<void(int header, int footer)>;
  CBOMTableFileWinCtrl(qb::desk::Window* page, Changed changed) : CCtrlGroupDlg(kTemplate, page), changed_(std::move(changed)) {}

  // The rows from their values (the sizes in the document's units); the
  // pair becomes the last one sent.
  void SetValues(int header, int footer, bool metric);
  // The values the rows give now.
  void Values(int* header, int* footer) const;
  // Re-reads the rows and reports a changed pair.
  void Recompute();

  bool oncommand(uintptr_t wparam, intptr_t lparam) override;
  intptr_t windowproc(uint32_t message, uintptr_t wparam, intptr_t lparam) override;

 private:
  float size(uint32_t edit) const;
  void enablerows();

  Changed changed_;
  bool metric_ = true;
  int lastheader_ = 0, lastfooter_ = 0;
};
