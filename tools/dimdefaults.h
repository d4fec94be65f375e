// The dimension defaults new dimensions get, as the defaults sheet edits
// them: each accepted value goes into the record and on to the
// application and the view's document at once; a new text size also sets
// the design's current dimension text size ("DSIZE").
#pragma once

#include <string>
#include <vector>

#include "core/model/propdefaults.h"

class CKMView;

// The kinds of typed values and what each accepts.
enum class DimDefaultKind { kSize = 1, kOrientation = 2, kStrokeWidth = 3, kMmDecimals = 4, kInchDecimals = 5,
                            kExtLength = 6, kExtGap = 7 };
struct DimDefaultRefusal {
  uint32_t message = 0, caption = 0;
};
// Checks an evaluated value (the text for the decimal kinds, which must be
// plain whole numbers); false with the refusal.
bool CheckDimDefault(DimDefaultKind kind, float value, const std::string& text, DimDefaultRefusal* refusal);
// The command that sets the design's dimension text size after a size of
// the points was typed; msize the scaled size per mille when scaled.
std::string DimSizeCommand(float points, bool scaled, float msize);
// The orientation items: 0 horizontal, 1 vertical, 2 parallel (999).
float OrientationOfItem(int item);
std::string FontStyleText(int bold, int italic);
// The workspace file of a stroke font by the font table's rows (first
// column or second naming it gives the second); "NONE" without a table.
std::string LookupFontWorkspace(const std::string& name, const std::vector<std::vector<std::string>>* table);
// The same by the rows of the font table "TBLFONT"; "NONE" when the table
// cannot be read.
std::string LookupFontWorkspace(const std::string& name);

class CDimDefaults {
 public:
  explicit CDimDefaults(CKMView* view) : view_(view) {}
  void Load();
  void Store();
  bool ApplyTextSize(const std::string& text);
  bool ApplyOrientation(const std::string& text);
  bool ApplyOrientationItem(int item);
  bool ApplyArrowThickness(const std::string& text);
  bool ApplyDecimals(bool inch, const std::string& text);
  bool ApplyFontStyle(int bold, int italic);
  void SetScaled(bool on);
  const zdimprops& Record() const { return record_; }
  zdimprops& MutableRecord() { return record_; }
  bool Modified() const { return modified_; }
  bool Valid() const { return valid_; }
  const DimDefaultRefusal& Refusal() const { return refusal_; }
  // The last command run in the view ("" none).
  const std::string& LastCommand() const { return lastcommand_; }

 private:
  bool validate(const std::string& text, DimDefaultKind kind, float* value);
  void mark(bool changed) { modified_ = modified_ || changed; }
  void run(const std::string& command);
  CKMView* view_;
  zdimprops record_{};
  bool modified_ = false, valid_ = true;
  DimDefaultRefusal refusal_;
  std::string lastcommand_;
};
