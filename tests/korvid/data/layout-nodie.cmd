! Must stop at line 7 on the undefined die record: a layout without one
! gains none when it is turned over.
SIDE 1 NEGATE
IF LAY.SHT1.LEFT<>0
  SET FAIL = ZZQ
ENDIF
SET FAIL = DIE.X1
