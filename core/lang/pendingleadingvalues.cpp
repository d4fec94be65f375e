// The leading values of verbs are not compiled yet. Until they are, the parts
// that need no grammar table answer as they will, and any leading text
// answers "NOTIMP".
#include "core/lang/leadingvalues.h"

#include "core/lang/message.h"
#include "core/lang/vocab.h"
#include "core/model/work.h"

void compileleadingvalues(int start, int end) {
  const int code = gwork->parsedcmd.cmdcode;
  if (code > kNoVerb) return;
  switch (code) {
    // Statements the interpreter handles itself never come through here.
    case VERB_ACTION: case VERB_ASSIST: case VERB_ELSE: case VERB_ENDACTION:
    case VERB_ENDASSIST: case VERB_ENDIF: case VERB_ENDINIT: case VERB_ENDSUBROUT:
    case VERB_ENDTRY: case VERB_IF: case VERB_LABEL: case VERB_MATRIX: case VERB_MINIT:
    case VERB_PREACTION: case VERB_RECOVER: case VERB_RETURN: case VERB_TRY: case kNoVerb:
      setmsg("UITUSE");
      return;
    case VERB_CHECK:
      clearmsg();
      return;
    default:
      break;
  }
  if (start > end) return;
  setmsgat("NOTIMP", start);
}
