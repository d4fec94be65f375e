! Fails (an undefined name) unless the arithmetic gives what it should.
SET A = 2*3;SET B = A+1
IF B<>7
  SET FAIL = ZZQ
ENDIF
SET C = MOD(-1,3)
IF C<>2
  SET FAIL = ZZQ
ENDIF
