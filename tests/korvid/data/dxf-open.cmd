! The hand-written PLAN.DXF (four LINEs of a 100 by 50 rectangle on layer
! CUT) opened as a design: one attribute, one group D1 at those corners,
! and its filled area through a FILE reference.
IF DXF.NATTR<>1
  SET FAIL = ZZQ
ENDIF
SIZE SECTION D1 VARIABLE X1 Y1 X2 Y2
IF (ABS(X1)>0.001) OR (ABS(Y1)>0.001) OR (ABS(X2-100)>0.001) OR (ABS(Y2-50)>0.001)
  SET FAIL = ZZQ
ENDIF
AREA FILL FILE PLAN.DXF VARIABLE A
IF ABS(A-5000)>0.01
  SET FAIL = ZZQ
ENDIF
! REStore of the drawing gives the same design.
CLEAR
RESTORE PLAN.DXF
SIZE SECTION D1 VARIABLE X1 Y1 X2 Y2
IF (ABS(X2-100)>0.001) OR (ABS(Y2-50)>0.001) OR (DXF.NATTR<>1)
  SET FAIL = ZZQ
ENDIF
