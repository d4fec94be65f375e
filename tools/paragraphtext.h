// The paragraph text tool: a click gives the place of a block of text, a
// modeless dialog takes the text and its font, size, colour, rotation and
// anchor, and the text's outline is previewed at the place while it is
// typed. OK places it with one "TEXT" command.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/viewtools.h"
#include "core/model/propdefaults.h"
#include "tools/freepoint.h"
#include "ui/param/padtargets.h"

class CParagraphTextDlg;
struct zitem;

// The choices of the dialog, each of which may be left to the text
// defaults.
constexpr float kUnsetTextValue = 4026531840.0f;
constexpr int32_t kUnsetTextCode = static_cast<int32_t>(0xEFFFFFFFu);
inline bool IsUnsetTextValue(float v) { return v - kUnsetTextValue < 0.005f && kUnsetTextValue - v < 0.005f; }

struct ParagraphAttributes {
  std::string fontname;  // empty: the default font
  std::string style;     // "TTF R" ... "TTF BI", or a table font's workspace
  float size = kUnsetTextValue;  // hundredths of an inch
  float orient = kUnsetTextValue;
  float expand = kUnsetTextValue;
  float wscale = kUnsetTextValue;
  int32_t position = kUnsetTextCode;  // 0 to 8
  int32_t cyan = kUnsetTextCode, magenta = 0, yellow = 0, black = 0;
  int32_t usedefaultcolour = kUnsetTextCode;
};

// What a preview is drawn with: the choices, else the defaults.
struct EffectiveTextAttributes {
  std::string style, fontname;
  float size = 0.0f;  // millimetres
  float orient = 0.0f, expand = 0.0f, wscale = 1.0f;
  int position = 6;
  int cmyk[4] = {0, 0, 0, 0};
  bool usedefaultcolour = true;
};

// The text defaults as the dialog starts from them (the spacing left at 0).
ParagraphAttributes ParagraphDefaults(const ztextpropdefaults& defaults);
EffectiveTextAttributes EffectiveParagraph(const ParagraphAttributes& a, const ztextpropdefaults& defaults);
// " TOP LEFT " ... " BOTTOM RIGHT " for the codes 0 to 8 (others 8).
std::string ParagraphPositionWord(int code);
// The attribute part of the command: font, size (in document units:
// unitscale millimetres each), orient (the typed rotation when there is
// one), expand, wscale, position and the colour unless it is the default.
std::string ParagraphFontSpec(const ParagraphAttributes& a, const ztextpropdefaults& defaults,
                              const std::string& rotation, float unitscale);
// "TEXT" with the quoted text at the position; "" when either is empty.
std::string ParagraphTextCommand(const std::string& text, const std::string& position, const std::string& spec);
// A size typed in the dialog (hundredths of an inch): 0 accepted, else the
// message (21711 outside (0, 800]).
uint32_t ParagraphSizeCheck(float hundredths);

class CParagraphTextTool : public CFreePointPick<CDragTool>, public MPadValueOwner {
 public:
  CParagraphTextTool();
  ~CParagraphTextTool() override;
  int GetId() const override { return 25560; }
  int GetLevel() const override { return 0; }
  bool IsFinished() override { return finished_ != 0; }
  bool Start(CCadView* view) override;
  void Stop() override;
  void Restart() override;
  void Suspend(bool on) override;
  void ShowStatusPrompt() override;
  void DrawRubberBand(qb::DeviceContext* dc) override;
  bool HasRubberBand() override { return step_ == 0; }
  // Points snap only while the position is picked; lines are marked in
  // both steps, the angle's line found by both guides.
  bool IsSnapOn() override { return step_ == 0; }
  uint32_t GetMarkerFlags() const override {
    return CFreePointPick<CDragTool>::GetMarkerFlags() | (step_ == 0 ? 1u : 0u);
  }
  void ResetAlignMode() override { SetAlignMode(step_ == 1 ? 1536 : 0); }
  bool EndPickStep() override;
  bool EndPick() override;

  // MPadValueOwner: the keypad's finished text is the rotation; its angle
  // buttons take the rotation from a line.
  void AcceptValueText(const std::string& text) override;
  void StartMeasuring(int mode) override;

  // 0 the position step, 1 the angle step; other values change nothing and
  // answer the value less one.
  virtual int SetStep(int step);
  virtual int GetLayerCheck() const { return layercheckon_; }
  virtual void SetLayerCheck(int on) { layercheckon_ = on; }
  virtual bool CheckTextLayer();

  // For the dialog.
  void CopyAttributes(const ParagraphAttributes& a, const std::string& text, const std::string& rotation);
  void SetText(const std::string& text);
  void Preview(const std::string& text);
  void RemovePreview(bool update);
  bool RunTextCommand();
  void CloseDialog();
  // The colour the view fills its preview with.
  void SetPreviewColour(qb::colorref colour);
  qb::colorref GetPreviewColour() const;
  qb::colorref GetDefaultTextColour();
  ztextpropdefaults ReadDefaults();

  int Step() const { return step_; }
  CParagraphTextDlg* Dialog() const { return dialog_.get(); }
  const ParagraphAttributes& Attributes() const { return attributes_; }
  const std::string& Text() const { return text_; }
  const std::string& PositionText() const { return positiontext_; }
  const std::string& RotationText() const { return rotationtext_; }
  CCoord Point() const { return point_; }
  const std::string& LastCommand() const { return lastcommand_; }
  // How many outlines the previews built (a repeated one builds none).
  int PreviewsBuilt() const { return previews_; }
  // The last preview's outline mode: 1 stroke, 0 filled.
  int PreviewMode() const { return previewmode_; }

 private:
  void OpenDialog();
  void LoadDefaults();
  void TakeAngleFromLine(const std::string& pointtext);
  std::string AnchorPosition(const std::string& text);
  // A text item of the effective attributes at the point (the caller frees
  // both lists).
  void MakeTextItem(const std::string& text, CCoord at, bool lines, zitem** item, zitem** plotlines);

  int step_ = 0;
  std::string positiontext_, rotationtext_, text_;
  CCoord point_;
  std::unique_ptr<CParagraphTextDlg> dialog_, retired_;
  struct cache {
    std::string text, fontname, style;
    float x = 0, y = 0, size = 0, orient = 0, expand = 0, wscale = 0;
    int position = -1;
    int cmyk[4] = {-1, -1, -1, -1};
    int usedefault = -1;
  } cache_;
  ParagraphAttributes attributes_;
  int layercheckpending_ = 1, layercheckon_ = 1;
  int finished_ = 0;
  std::string lastcommand_;
  int previews_ = 0, previewmode_ = -1;
};
