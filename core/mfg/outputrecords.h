// The records through which a caller describes an output request: the
// output settings, the tooling record with its tool entries, output filters
// and pass records, the die-saw record, and the settings of a sample-table
// output. The caller owns them; the output code reads them and writes only
// the few fields noted below. Field order and widths are those the callers
// of the exported output functions lay out.
#pragma once

#include <cstdint>

#include "core/model/selfilter.h"

// ---- Output settings ------------------------------------------------------

struct zoutputsettings {
  void* orderref;            // order flag of the chain conversion; none and no
                             // tooling record: die groups get group code -1
  int32_t oneupcorner;       // start corner of the one-up sequence
  int32_t oneuppattern;      // row pattern of the one-up sequence
  int32_t toolgroups;        // tool groups; chain class of the die conversion
  int32_t subdocs;           // one-ups go out through output sub-documents
                             // (cleared by the driver when die splits are made)
  int32_t pathmode;          // 1 to 3
  int32_t stripboard;        // 0 die, 1 male (upper), 2 female (lower)
  int32_t guillotine;        // 0 none, 1 upper, 2 lower
  int32_t splitcount;        // above 0: the die goes out in pieces
  int32_t sawflag;           // saw types are made and the saw checks run
  float sawvalue;            // for the die-saw length check
  char splitsection[16];     // section holding prepared "SPLIT%d" sections
  float diesawvalues[4];     // copied into the die-saw record
  int16_t diesawkind;        // copied into the die-saw record
  int32_t labelmode;         // above 0 one-ups get labels (2: print-item name)
  float labelsize;           // height limit of a label
  float labelvalue;          // the value of the label's size record
  uint8_t rubberfill;        // rubber fills are output
  uint8_t rubberfillbyte;
  uint8_t rubberoutline;     // rubber outlines are output
  uint8_t rubberoutlinebyte;
  float rubberfillvalue;
  uint8_t baridentification; // the bar identification is added
  float baridsize;           // text size of the bar numbers
  uint32_t optionword;       // 0x800: the crease-end annotation
  uint32_t spareword;        // not read
  float endbridgesize;       // end bridges above 0.005
  float minrulelength;       // rules up to this length get no end bridges
  float pieceinset;          // inward offset of each die split piece
  void* plotstyle;           // plot-style record for the output tree
  int32_t splitrulesoff;     // with a piece inset of 0: no die-split rules
  int32_t edgemask;          // die edge kinds 1, 2, 4, 8 (15 all)
  int32_t outputlimit;       // copied into the work record
  int32_t tinycheck;         // items shorter than 0.005 are reported
  void* neighbours;          // rules keep bridges, trimmed to neighbours
};

// ---- Tooling record -------------------------------------------------------

struct ztoolentry {
  int32_t kind;              // 2 start-hole tool, 6 saw; others for the laser
  int32_t value;             // beam width (as a float's bits) or saw value
  int32_t passes;
  int32_t leadin;            // 1 = set
  int32_t unused1;
  int32_t linked;            // entry number 1 to 30, or 0
  int32_t unused2;
  float overlap;
  int32_t sawextra;          // carried into the saw type
  int32_t unused3[33];
};

// A tool number 1 to 30 selects a tool entry, above 30 means size only, 0
// or below no output.
struct ztoolpair {
  float allowance;           // width allowance
  int32_t singlepass;
  int32_t tool;
  int32_t value;             // pass record index
};

constexpr int kFilterTextSize = 132;
constexpr int kMaxToolPairs = 8;

struct zoutputfilter {
  char text[kFilterTextSize];  // item filter words, NUL-terminated
  int32_t paircount;           // at most 8
  ztoolpair pairs[kMaxToolPairs];
  int32_t pieceflag;           // rules cut into their bridged pieces
  ztoolpair defaultpair;
  zseldata filter;             // the parsed form of the text
};

struct zpassrecord {
  int32_t unused;
  int32_t orderflag;         // lowest byte: the pass wants closed loops
  void* tooldata;            // the tool record of a new tool path
};

constexpr int kToolEntries = 30;

struct zoutputtooling {
  ztoolentry tools[kToolEntries];  // entry n is the tool of rule code 139 + n
  int32_t filtercount;
  zoutputfilter* filters;
  int32_t passcount;
  zpassrecord* passes;             // indexed from 1 by a tool pair's value
};

// ---- Die-saw record -------------------------------------------------------

struct zdiesawparams {
  int16_t kind;
  float fixed;               // set to 10.0 by the driver
  float values[4];
};

// ---- Sample-table settings ------------------------------------------------

struct zcounterclass {
  int16_t CreaseType;        // 0 rounded, 1 pointed, 2 router passes, 3+ none
  float GrainPFactor;
  float GrainCALFactor;
  float GrainWidth;
  float CrossGrainPFactor;
  float CrossGrainCALFactor;
  float CrossGrainWidth;
  float CounterCutBack;
  float ChannelAngle;
  float RouterWidth;
  int16_t SecondRouter;
  float SecondRouterWidth;
};

constexpr int kSampleLineTypes = 27;

struct zsampleparams {
  int32_t LineType[kSampleLineTypes];  // LineType0 to LineType26
  float perfcutback;
  float GPerfCutLen;
  float GPerfGapLen;
  float GCCCutLen;
  float GCCCreaseLen;
  float GGlueAssistCutLen;
  float GGlueAssistGapLen;
  float GPerfInChannelCutLen;
  float GPerfInChannelGapLen;
  float GPartCutCreaseCutLen;
  float GPartCutCreaseGapLen;
  int32_t UsePlotterFont;
  int32_t cornermethod;      // 0 none
  int32_t junctionmode;      // 0 never by turning, 1 by the turn test
  int32_t splitcuts;
  double looptolerance;      // handed to the loop former as a float
  double cornerwidth;
  double cornerangle;        // degrees
  double cornerjoindist;
  double fixedangle;         // written by the sample driver: 25.0
  float CreaseCutBack;
  int16_t DoublePass;
  int16_t noDoubleLines;
  int16_t RevDoublePass;
  int16_t SecondCrease;
  int16_t SecondThickCrease;
  int16_t FixedOffsetOn;
  float FixedOffset;
  int16_t MultOfCalOn;
  float MultOfCal;
  int16_t PointageOn;
  float Pointage;
  float Pointage2;
  float GrainAngleTol;       // degrees
  zcounterclass counterclasses[3];  // creases, code 223 creases, reverse
  uint8_t nickgaps;
  float nickgapadd;
  float nickcalfactor;
  float overcutgap;
  float opengap;
  int32_t makefillets;
  float cornerradius;
  float minfilletlength;
  int32_t CutStrippingRules; // 0 rule 98 only, 1 unchanged, 2+ not processed
  int32_t groupcuts;
  float maxjoingap;
  double cos25;              // written by the sample driver
  float DrillDiam;
};
