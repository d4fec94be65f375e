// The arc through three points: a start click, the chord's end (its
// length dragged or typed) and the apex (its height from the chord's middle
// dragged or typed). The start is the core's current point; the command
// names the apex and the end.
#pragma once

#include <string>

#include "app/prompts.h"
#include "tools/freepoint.h"
#include "tools/txprompts.h"

// The circle through three window points: not valid when the apex lies
// closer to the chord's line than the tolerance or the points are in one
// line. The radius is signed by the turning direction; one shorter than
// half the chord becomes half the chord (a half circle).
struct ArcThroughPoints {
  bool valid = false;
  CCoord centre;
  float radius = 0.0f;
};
ArcThroughPoints ComputeArcThrough(CCoord start, CCoord end, CCoord apex, float tolerance);
// The radius brought up to half the chord, keeping its sign (the one
// opposite to the core's), when it falls short by more than 0.005.
float HalfCircleRadius(float radius, float halfchord);
// The chord's end at the length from the start toward the point; to the
// right of the start when the point is the start.
CCoord ChordEnd(CCoord start, CCoord toward, float length);
// The apex at the height from the chord's middle, on the side of the
// point t.
CCoord ApexFromHeight(CCoord start, CCoord end, CCoord t, float height);
// "arc through %f %f to %f %f" in the document's units.
std::string ArcThroughText(CCoord apex, CCoord end, float unit);

class CTxArcThreePts : public CTxDragPromptTool<CFreePointPick<CDragPromptTool>> {
 public:
  CTxArcThreePts();
  ~CTxArcThreePts() override;
  int GetId() const override { return 25696; }
  bool Start(CCadView* view) override;
  void Restart() override;
  void OnLButtonUp(CCadView* view, uint32_t flags, int x, int y) override;
  void DrawRubberBand(qb::DeviceContext* dc) override;
  bool Initialize() override;
  bool EndPickStep() override;
  bool ExecuteCommand() override;
  CPrompt* GetFirstPrompt() override { return &length_; }
  CPrompt* GetPromptAfterPick(CPrompt* p) override { return other(p); }
  CPrompt* GetPreviousPrompt(CPrompt* p) override { return other(p); }
  CPrompt* GetNextPrompt(CPrompt* p) override { return other(p); }
  bool ResetsPromptsOnRestart() override;
  bool StartsAtCurrentPoint() override { return false; }
  void PlacePrompts() override;
  void DrawAnnotations(qb::DeviceContext* dc) override;

  int Stage() const { return stage_; }
  bool HasStart() const { return hasstart_; }
  bool ArcValid() const { return arcvalid_; }
  CCoord End() const { return end_; }
  CCoord Through() const { return through_; }
  CLenPrompt& Length() { return length_; }
  CArcHeightPrompt& Height() { return height_; }
  // Types the text into the prompt and accepts it as Enter does.
  void TypeValue(CPrompt* prompt, const std::string& text);
  const std::string& LastCommand() const { return lastcommand_; }

 protected:
  virtual bool AcceptPick();
  virtual void DrawEndStage(qb::DeviceContext* dc);
  virtual void DrawApexStage(qb::DeviceContext* dc);

 private:
  CPrompt* other(CPrompt* p) { return p == &length_ ? static_cast<CPrompt*>(&height_) : &length_; }
  void SetStage(int stage);
  // The start from the core's current point, unless the tool waits.
  void ReadStart();
  void ComputeArc();
  CCoord StartWorld();
  float ToPixels(float world) const;
  CLenPrompt length_;
  CArcHeightPrompt height_;
  CCoord startdev_;
  CCoord end_, enddev_;
  CCoord through_, throughdev_;
  float snaptolerance_ = 0.0f;
  int stage_ = 0;
  bool arcvalid_ = false;
  CCoord centredev_;
  float radius_ = 0.0f;
  bool hasstart_ = false;
  std::string lastcommand_;
};
