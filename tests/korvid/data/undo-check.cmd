! Fails (an undefined name) unless UNDO and REDO bring back the saved value.
SET A = 1
BEGINUNDO
OLDVAR A
SET A = 2
ENDUNDO
UNDO
IF A<>1
  SET FAIL = ZZQ
ENDIF
REDO
IF A<>2
  SET FAIL = ZZQ
ENDIF
UNDO
REDO
IF A<>2
  SET FAIL = ZZQ
ENDIF
