// A document's undo and redo history.
//
// The undo information block is embedded in every document; the step,
// command and snapshot records come from pools of the undo code and are only
// named here.
#pragma once

#include <cstdint>

struct zitemtree;
struct zundostep;   // one step: its command records, pending texts, selections
struct zundocmd;    // one command record of a step
struct zundosnap;   // a before-image or a created range of one section

constexpr int32_t kDefaultUndoSizeLimit = 4000000;
constexpr int32_t kDefaultMaxUndoSteps = 10000;

struct zundoinfo {
  int32_t undosizelimit;   // stored only
  int32_t maxundosteps;    // 0 keeps no redo list
  int32_t undocount;
  int32_t redocount;
  int16_t logchannel;      // receives the texts of dropped commands; 0 = none
  int32_t startcode;       // verb of the command being executed
  uint8_t stepopen;
  uint8_t recording;
  uint8_t undoon;
  uint8_t lastkind;        // 1 before, 0 after
  zitemtree* lastsection;
  int16_t nextitem;
  zundosnap* lastbefore;
  zundosnap* lastafter;
  zundostep* undolist;     // newest first
  zundostep* redolist;     // next to redo first
  uint8_t redorunning;
  zundocmd* redoqueue;
  zundocmd* pendingcmds;   // texts of commands run while no step was open
  int32_t redoposition;
  uint8_t replaceredos;
  zundostep* resizemark;
};

// The start values that a new document and a document copy get.
inline void resetundoinfo(zundoinfo* info) {
  *info = zundoinfo{};
  info->undosizelimit = kDefaultUndoSizeLimit;
  info->maxundosteps = kDefaultMaxUndoSteps;
  info->undoon = 1;
}
