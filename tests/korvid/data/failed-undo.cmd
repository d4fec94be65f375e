! Fails (an undefined name) unless a statement that fails after an edit
! given outside an undo bracket leaves that edit's step alone, even when
! TRY catches the failure.
BEGINUNDO
FROM 0,0 TO 10,0
ENDUNDO
TRANSFORM 1 BY 5 0
TRY UILNEX
  SET L = LENGTH(7)
RECOVER
ENDTRY
UNDO
IF ITEMEXISTS(1)<>1
  SET FAIL = ZZQ
ENDIF
IF ABSolute(XORD(START(1)))>0.001
  SET FAIL = ZZQ
ENDIF
! An edit that fails inside a bracket gives back only its own records.
BEGINUNDO
FROM 0,10 TO 10,10
TRY UILNEX
  SET L = LENGTH(7)
RECOVER
ENDTRY
ENDUNDO
UNDO
IF ITEMEXISTS(2)<>0 OR ITEMEXISTS(1)<>1
  SET FAIL = ZZQ
ENDIF
