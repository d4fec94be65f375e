// The design's command log as the log editor lists it: one line per
// command, the commands of a step of several between "BEGIN UNDO" and
// "END UNDO" marker lines, the undo history first and the redo history
// after it. Every change goes straight into the design's log through the
// core; a snapshot taken first lets a cancel put the design back.
//
// Texts here are UTF-8; the core gets its own code page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/func/exprtexts.h"

struct zdoc_tag;
struct zview_tag;
struct zplaybackstat;

constexpr int kLogLineSize = 4095;  // characters of one listed command

struct CmdLogLine {
  std::string text;
  int data = 1;      // 1 a command, 0 a marker line
  int step = -1;     // the core's step index (undo steps oldest first, then redo steps)
};

class CCmdLogModel {
 public:
  CCmdLogModel(zdoc_tag* doc, zview_tag* view);
  ~CCmdLogModel();
  CCmdLogModel(const CCmdLogModel&) = delete;
  CCmdLogModel& operator=(const CCmdLogModel&) = delete;

  // The snapshot of the design's log, sections and settings.
  void TakeSnapshot();
  // restore: the design goes back to the snapshot; else the changes stay.
  void DropSnapshot(bool restore);

  // Lists the log again. The return is the index of the last command of the
  // undo history (-1 when there is none).
  int Fill();
  const std::vector<CmdLogLine>& Lines() const { return lines_; }
  bool IsCommand(int line) const;

  // A listed command changed as a whole. Results: kChangeDone, or the
  // refusals (the log unchanged); error: the core's text of an invalid one.
  enum { kChangeDone = 0, kChangeSame, kChangeEmpty, kChangeInvalid, kChangeNoLine };
  int ChangeCommand(int line, const std::string& text, std::string* error);
  // The line's step replaced in the core: a command of a group replaces the
  // whole step with the group's commands, the new text in its place.
  bool ReplaceCommand(int line, const std::string& text);

  // The whole list as free text, lines joined by "\r\n".
  std::string FreeFormText() const;
  // The free text made the log. False at the first invalid line (its index
  // among the text's lines in *badline, the core's text in *error), nothing
  // changed.
  bool ApplyFreeForm(const std::string& text, int* badline, std::string* error);

  // The ".log" files: save 1 written; restore 0 not opened, 1 done, 2 a
  // line failed (its number from 1 in *line).
  int Save(const std::string& path);
  int Restore(const std::string& path, int* line);

  // ---- numeric parameters of a command
  // Up to kMaxNumExprs records of the command, in the unit format letter.
  int FindParameters(const std::string& command, char letter, znumexpr* records) const;
  // The command with the record's parameter replaced; false when the core
  // cannot make the replacement.
  bool ReplaceParameter(const std::string& command, const znumexpr& record, const std::string& text,
                        std::string* out) const;
  // Names the text uses that are not variables of the design.
  std::vector<std::string> UndefinedNames(const std::string& text) const;
  bool Evaluate(const std::string& text, std::string* error) const;
  bool Valid(const std::string& command, std::string* error) const;

  zdoc_tag* Doc() const { return doc_; }
  zview_tag* View() const { return view_; }

 private:
  zdoc_tag* doc_;
  zview_tag* view_;
  std::unique_ptr<zplaybackstat> snapshot_;
  bool snapped_ = false;
  std::vector<CmdLogLine> lines_;
};

// The label of a parameter row by its keyword code: the keyword's name with
// ":" (string 23850 with the code for a keyword of no label of its own).
std::string ParameterLabel(uint32_t code);
// The label of the undefined-variable question: 'A','B'.
std::string QuotedNames(const std::vector<std::string>& names);
