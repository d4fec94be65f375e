// Selection commands: a private copy of a selection's reference text kept
// in fixed blocks and read back in chunks small enough for one command
// line, and the builders that run one command per chunk of the selection
// inside one undo step and select the result again.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "app/viewselection.h"

class CCadView;
class CKMView;
class CKMPlotHint;

// The longest chunk, the longest piece of a split group, and the limit of
// the estimate of a chunk once each item is written with its own path.
constexpr int kChunkLength = 1600;
constexpr int kPieceLength = 1597;
constexpr int kExpandedLimit = 4095;
constexpr int kSelBlockSize = 1600;
constexpr int kSelBlockCount = 256;
constexpr size_t kSelCapacity = static_cast<size_t>(kSelBlockSize) * kSelBlockCount;

// How long a group gets when every item carries its section path.
int ExpandedRefLength(const std::string& group);
// The buffer a section-by-section text of the selection needs (at least
// 4000; 0 without a view or items).
int EstimateSelTextSize(CCadView* view, const CViewSelection* selection);

// The item-by-item reference text of a selection (the form GetSelItemText
// of CSelCommand builds), for a view's own selection.
std::string GetSelItemText(CCadView* view, CViewSelection* selection, int* overflow);

class CSelCommand {
 public:
  explicit CSelCommand(CCadView* view);
  ~CSelCommand();
  CSelCommand(const CSelCommand&) = delete;
  CSelCommand& operator=(const CSelCommand&) = delete;

  // The source's reference text, section by section, into the blocks: 0,
  // or -1 when a section's text cannot be built or the blocks are full
  // (with showmessage the user is told; the blocks are freed).
  int Collect(CViewSelection* source, int sectionmode, int unused, int kind, bool showmessage, bool distribute);
  // Writes the text at the cursor, one blank before it unless at the
  // start; false when the blocks could not hold it.
  bool Append(const std::string& text);
  // One word of a command line at the cursor: a blank before it unless the
  // buffer is empty; a word crossing the end of a block goes on at the
  // start of the next. False (nothing written) when the blocks are full.
  bool AppendWord(const std::string& word) { return Append(word); }
  // Where the next character goes.
  int CursorBlock() const { return block_; }
  int CursorColumn() const { return pos_; }
  // The text written so far.
  std::string Text() const { return text_ != nullptr ? std::string(text_.get(), length_) : std::string(); }
  void Rewind();
  void Reset();
  // The next group or piece of a long group; its length (0 at the end).
  int NextToken(std::string& token);
  void SkipToken();
  // The next command-sized chunk; false at the end.
  bool NextChunk(std::string& chunk);
  bool HasSecondChunk();
  // The target selects exactly what the blocks name.
  void ApplyTo(CViewSelection* target);
  void FreeBlocks();
  uint32_t BlockCount() const { return blockcount_; }
  CViewSelection* Selection() { return &sel_; }

  std::string GetSelText(int* overflow);
  // Every selected item by its own reference; *overflow 1 when the text
  // cannot be built (nothing to size, cut short by the core, too long).
  std::string GetSelItemText(int* overflow);
  std::string GetSelKindText(int kind, int filter, int* overflow, bool flag);

 private:
  char At(int block, int pos) const;
  size_t ReadRun(int block, int pos, std::string* out) const;
  // The group at the cursor when it fits a chunk whole: where it is, its
  // length and its estimate.
  bool WholeRunInBlock(const char** data, size_t* length, int* estimate) const;
  void PushBack(const std::string& token);

  CCadView* view_;
  CViewSelection sel_;
  // The blocks one after the other; the text ends at length_.
  std::unique_ptr<char[]> text_;
  size_t length_ = 0;
  uint32_t blockcount_ = 0;
  // The group that ended the last chunk: where it starts, its length and
  // its estimate (npos: none).
  size_t scannedat_ = std::string::npos;
  size_t scannedlength_ = 0;
  int scannedestimate_ = 0;
  int block_ = 0, pos_ = 0;
  bool full_ = false;
  std::string pending_;
  // The length of the run last read from the blocks into pending_ (-1:
  // none), and the estimate of the last token.
  int runlength_ = -1;
  int lastestimate_ = 0;
  int pendingwhole_ = -1;
  // What ReadRun counted of the run it read last.
  mutable int runcommas_ = 0;
  mutable size_t runfirst_ = std::string::npos;
};

class CSelCommandBuilder {
 public:
  CSelCommandBuilder() = default;
  CSelCommandBuilder(const CSelCommandBuilder&) = delete;
  CSelCommandBuilder& operator=(const CSelCommandBuilder&) = delete;

  // "trans" (or, in copy mode, "dup") of the selection (null: the view's)
  // with the suffix, chunk by chunk; the number of commands run, -1 when the
  // text cannot be built, 0 without a view.
  int RunTransform(CCadView* view, const std::string& suffix, CViewSelection* selection, int sectionmode,
                   int reflayer, int refflag, std::string* outtext, bool selectcopies, bool removeextends,
                   bool beginundo, bool endundo, std::string* outchunks, bool recordundoselection);
  int RunTransformOnSelection(CCadView* view, const std::string& suffix, CViewSelection* selection,
                              int sectionmode, int unused, bool removeextends, bool beginundo, bool endundo);
  // Whether the view's selection needs more than one command (or cannot be
  // written at all).
  bool IsTooLong(CCadView* view, const std::string& text, int sectionmode);
  bool RunOnSelection(CCadView* view, CViewSelection* selection, const std::string& text);
  // "cha " + each portion of the view's selection + " " + text, logged and
  // checked (precommand logged before each); with finish the tool's notice
  // and the manager's after-command step. 1 when every line ran; the
  // selection is kept.
  int RunOnCurrentSelection(CCadView* view, const std::string& text, int sectionmode, const std::string& precommand,
                            bool finish, bool endundo, bool beginundo);
  // 0, or -1 when the selection text cannot be built.
  int DeleteSelection(CCadView* view);
  // 0 done, 1 declined, -1 too long.
  int Group(CKMView* view);
  int MoveToLayer(CCadView* view, int layer, std::string* outref);
  bool NextItemRef(CCadView* view, int layer, std::string& ref, int flag);

 private:
  CSelCommand* Make(CCadView* view);
  int RunTransformChunks(CCadView* view, CKMPlotHint* hint, CSelCommand* cmd, CSelCommand* copies,
                         const std::string& suffix, bool copymode, int reflayer, int refflag, std::string* outtext,
                         std::string* outchunks, bool removeextends, bool beginundo, bool endundo,
                         bool recordundoselection);
  std::unique_ptr<CSelCommand> cmd_;
};
