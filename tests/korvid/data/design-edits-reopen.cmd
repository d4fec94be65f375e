! Fails (an undefined name) unless the design saved by design-edits.cmd
! comes back with the same items.
LENGTH LN VARIABLE N
IF N<>6
  SET FAIL = ZZQ
ENDIF
SIZE 2 VARIABLE X1 Y1 X2 Y2
IF X1<>9 OR Y1<>0 OR X2<>19 OR Y2<>5
  SET FAIL = ZZQ
ENDIF
SIZE SECTION :A VARIABLE AX1 AY1 AX2 AY2
IF AX1<>-11 OR AX2<>-1 OR SIDE<>1 OR DSIDE<>2
  SET FAIL = ZZQ
ENDIF
