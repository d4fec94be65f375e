! Fails (an undefined name) unless UNDO takes back CHAnge, in an undo bracket
! or alone, REDO applies it again, and a bracket whose change left the items as
! they were is no step of its own.
FROM 0,0 TO 10,0
BEGINUNDO
CHANGE 1 TO TYPE 7
ENDUNDO
IF TYPE(1)<>7
  SET FAIL = ZZQ
ENDIF
UNDO
IF TYPE(1)<>1
  SET FAIL = ZZQ
ENDIF
REDO
IF TYPE(1)<>7
  SET FAIL = ZZQ
ENDIF
UNDO
IF TYPE(1)<>1
  SET FAIL = ZZQ
ENDIF
CHA 1 TYPE 5
UNDO
IF TYPE(1)<>1
  SET FAIL = ZZQ
ENDIF
FROM 0,20 TO 10,20 ITEMREF 2
BEGINUNDO
CHANGE 2 TO TYPE 3
ENDUNDO
BEGINUNDO
CHANGE 2 TO TYPE 3
ENDUNDO
UNDO
IF TYPE(2)<>1
  SET FAIL = ZZQ
ENDIF
