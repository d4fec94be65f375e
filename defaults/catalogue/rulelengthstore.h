// The material information dialog's place and visibility, kept in the
// user's options file between sessions. The rest of the file survives:
// the file is read into a tree of its own, the one group replaced, and
// the tree written back.
#pragma once

class CPlenorCADUserDefaults;
class CRuleLengthDlgSetting;

// The tree's "Rule Length" group takes the setting's values, marked to be
// written; false when the tree has no such group.
bool CopyRuleLengthSetting(const CRuleLengthDlgSetting* setting, CPlenorCADUserDefaults* tree);
// True when the user's options file was written. No known path, a file
// that cannot be read (never replaced by factory values) or a failed
// write: false. The setting is only read.
bool StoreRuleLengthSetting(const CRuleLengthDlgSetting* setting);
// The setting takes the values the user's options file holds for it; false,
// with the setting unchanged, when the file is missing, unreadable or has
// no such group.
bool ReadStoredRuleLengthSetting(CRuleLengthDlgSetting* setting);
