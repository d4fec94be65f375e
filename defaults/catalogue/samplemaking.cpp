#include "defaults/catalogue/samplemaking.h"

#include <string>

using namespace qbdef;

COutputSampleLineTypes::COutputSampleLineTypes(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  // The sample tool of each line type, by its number.
  static const int32_t kCodes[27] = {9, 9, 10, 10, 10, 2, 10, 1, 3, 9, 9, 4, 4, 4, 11, 12, 1, 10, 10, 9, 9, 9, 10, 10, 10, 10, 4};
  for (int k = 0; k < 27; ++k) addint(this, ("LineType" + std::to_string(k)).c_str(), kCodes[k]);
  addint(this, "UsePlotterFont", 1);
  addlength(this, "PerfCutBack", 0);
  for (const char* name : {"GPerfCutLen", "GPerfGapLen", "GCCCutLen", "GCCCreaseLen", "GGlueAssistCutLen",
                           "GGlueAssistGapLen", "GPerfInChannelCutLen", "GPerfInChannelGapLen", "GPartCutCreaseCutLen",
                           "GPartCutCreaseGapLen"})
    addlength(this, name, 6);
  addbool(this, "MakeNicks", 0);
  addlength(this, "AdjustOverCut", 2.38125f);
  addfloat(this, "Caliper", 0.6f);
  addbool(this, "CutStrippingRules", 1);
  addlength(this, "DrillDiam", 0);
}

COutputSampleSequencing::COutputSampleSequencing(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addint(this, "RoundSlotMethod", 1);
  addlength(this, "TearDist", 8.001f);
  addfloat(this, "TearAngle", 60);
  addbool(this, "OvercutMethod", 1);
  addbool(this, "SplitLines", 0);
  addlength(this, "CutOvercrease", 12.7f);
  addlength(this, "GapOvercrease", 3);
  addbool(this, "RoundCorners", 0);
  addlength(this, "Radius", 1.5875f);
  addlength(this, "MinLength", 50.8f);
  addlength(this, "GapFuzz", 0.254f);
  addlength(this, "SlotParam", 1.27f);
  addlength(this, "TangTol", 127);
}

COutputSampleCreases::COutputSampleCreases(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  addlength(this, "CreaseCutBack", 2);
  addint(this, "DoublePass", 0);
  addint(this, "noDoubleLines", 0);
  addint(this, "FixedOffsetOn", 0);
  addlength(this, "FixedOffset", 0);
  addint(this, "MultOfCalOn", 0);
  addfloat(this, "MultOfCal", 0);
  addint(this, "PointageOn", 0);
  addlength(this, "Pointage", 0.7112f);
  addlength(this, "Pointage2", 0.7112f);
  addint(this, "RevDoublePass", 0);
  addint(this, "SecondCrease", 0);
  addint(this, "SecondThickCrease", 0);
}

// Three sets of channel values, for creases, second-height creases
// (suffix "1") and reverse creases (suffix "2").
COutputSampleCounter::COutputSampleCounter(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  for (const char* suffix : {"", "1", "2"}) {
    auto name = [&](const char* base) { return std::string(base) + suffix; };
    addint(this, name("CreaseType").c_str(), 0);
    addfloat(this, name("GrainPFactor").c_str(), 1);
    addfloat(this, name("GrainCALFactor").c_str(), 2);
    addlength(this, name("GrainWidth").c_str(), 0);
    addfloat(this, name("CrossGrainPFactor").c_str(), 1);
    addfloat(this, name("CrossGrainCALFactor").c_str(), 2);
    addlength(this, name("CrossGrainWidth").c_str(), 0.1016f);
    addlength(this, name("CounterCutBack").c_str(), 1.016f);
    addfloat(this, name("ChannelAngle").c_str(), 50);
    addlength(this, name("RouterWidth").c_str(), 1.27f);
    addint(this, name("SecondRouter").c_str(), 0);
    addlength(this, name("SecondRouterWidth").c_str(), 1.3716f);
  }
  addfloat(this, "GrainAngleTol", 15);
}

COutputSampleData::COutputSampleData(CDefaultContainer* parent, std::string keyname)
    : CDefaultData(parent, std::move(keyname), "") {
  Add(new COutputSampleLineTypes(this, ""));
  Add(new COutputSampleSequencing(this, ""));
  Add(new COutputSampleCreases(this, ""));
  Add(new COutputSampleCounter(this, ""));
}
