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
! Outside an open step OLDVAR saves nothing: undoing the step before it
! leaves C as it is now.
SET B = 1
SET C = 1
BEGINUNDO
OLDVAR B
SET B = 2
ENDUNDO
OLDVAR C
SET C = 9
UNDO
IF B<>1
  SET FAIL = ZZQ
ENDIF
IF C<>9
  SET FAIL = ZZQ
ENDIF
