! The layout saved by a plain SAVE holds its one-up: the box (100 by 60)
! lies in the one-up layer. Fails (an undefined name) when it does not.
SIZE SECTION :L1 VARIABLE X1 Y1 X2 Y2
IF ABS(X2-X1-100)>0.001 OR ABS(Y2-Y1-60)>0.001
  SET FAIL = ZZQ
ENDIF
