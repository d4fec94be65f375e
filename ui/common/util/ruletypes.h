// Rule types by name: the display names of the fixed codes, the rule-class
// keywords of the command language, the built-in special rules' display
// texts, the groups of the rule-type tree and the command that defines a
// rule type in a document.
#pragma once

#include <string>
#include <vector>

struct zdoc_tag;
struct zview_tag;

// Fills the application's name and code lists from the display-name texts
// once (lists already filled stay as they are); true.
bool LoadRuleTypeNames();
// The display name of a code: a document's own special rule (40 to 80) by
// the core, a fixed code from the lists (empty when it has none).
std::string GetRuleTypeName(zdoc_tag* doc, zview_tag* view, int code);
// The core document that defines a rule type the view's design uses: by
// code when the name is empty, else by display name (an included design's
// own special rule is found in that design). The view's document when
// nothing matches; none without a view.
zdoc_tag* FindRuleTypeDocument(zdoc_tag* doc, zview_tag* view, int code, const std::string& name);
// Hands every (code, name) of the lists to the core; false when a step
// failed.
bool PushRuleTypeNamesToCore();
// The rule-class keyword of a code, empty for codes without one.
std::string GetRuleTypeKeyword(int code);
// A built-in special rule's display text, other names unchanged.
std::string TranslateRuleTypeName(const std::string& name);
// "newltype" with its eight quoted fields and the code.
std::string BuildNewLineTypeCommand(const std::string& name, const std::string& description, const std::string& keyword,
                                    const std::string& p1, const std::string& p2, const std::string& p3,
                                    const std::string& p4, const std::string& p5, int code);
// The codes of a branch of the rule-type tree (0 to 11), ended by -1; empty
// for any other group.
std::vector<int> GetRuleTypeGroup(int group);
// A text anchor keyword with a blank on each side (low 16 bits count).
std::string GetTextAnchorKeyword(int position);
