// The question asked when a drawing tool or a hatch is to use a line type
// that the current layer does not take: go on with it, choose another
// layer, or leave the tool.
#pragma once

class CKMView;

// The dialog's answer (kAnswerOk goes on; anything else abandons).
int RunLinetypeWarningDlg(CKMView* view, int linetype, int flag);
