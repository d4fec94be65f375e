// Line-type labels follow a rule-type change of the lines they name: a
// label that only repeated the old type's name (and a special rule's text)
// gets the new ones; a label with words of its own is left alone.
#pragma once

#include <string>

class CKMView;
class CKMPlotHint;
struct zdoc_tag;
struct zitem;
struct zselection;

// Result codes: 1 nothing prevented; 2 a layout label was emptied of its
// old texts; 3 a label to rewrite lies on a locked layer and was left; 4
// both.
constexpr int kLabelsDone = 1;
constexpr int kLabelsLayoutEmptied = 2;
constexpr int kLabelsLocked = 3;
constexpr int kLabelsBoth = 4;

// Whether the change would also rewrite labels of the sheet layout the
// design was opened from.
bool LayoutLabelsNeedUpdate(CKMView* view);
// After the rule-type command: the labels near the selected lines.
int UpdateLineTypeLabels(CKMView* view, const zselection* selection, int newcode, const std::string& oldspecial,
                         const std::string& oldname, CKMPlotHint* hint);
// The labels near the items rewritten; empty old texts mean each item's own
// type. The second pass (originating view given) runs on a layout.
int UpdateLabelsNearItems(zdoc_tag* doc, CKMView* view, CKMView* origin, const zitem* items,
                          const std::string& oldname, const std::string& oldspecial, const std::string& newname,
                          const std::string& newspecial, CKMPlotHint* hint, bool firstpass);
// The special rule's label text of a code 40 to 80, else empty.
std::string GetSpecialRuleLabelText(zdoc_tag* doc, CKMView* view, int code);
// The label text with the old texts taken out and the new ones put in;
// false when the label keeps words of its own (or its text is empty).
bool NewLabelText(const std::string& text, const std::string& oldname, const std::string& oldspecial,
                  const std::string& newname, const std::string& newspecial, std::string* out);
