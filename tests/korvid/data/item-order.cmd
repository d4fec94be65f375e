! Fails (an undefined name) unless the numbering and ordering verbs give
! the items their new numbers and directions.
ITEM 1 CP
FROM 0,0 TO 10,0
FROM 10,5 TO 10,0
FROM 10,5 TO 0,5
REVERSE 1 3
IF ABSolute(XORD(START(3))-10)>0.001
  SET FAIL = ZZQ
ENDIF
REORDER 1 3 ITEM 20
IF ABSolute(XORD(START(22))-10)>0.001
  SET FAIL = ZZQ
ENDIF
ITEM 12 CP
SEQUENCE 20..22 FROM 0,5
TRY UILEXT
  ITEM 12
  SET FAIL = ZZQ
RECOVER
ENDTRY
SECTION SIDE
WORK :
LAST
TRY UILEXT
  ITEM 20
  SET FAIL = ZZQ
RECOVER
ENDTRY
! WORK moves the place only: the number set before it is the next item's.
ITEM 40 CP
WORK :
FROM 0,0 TO 7,7
IF ABSolute(XORD(END(40))-7)>0.001
  SET FAIL = ZZQ
ENDIF
