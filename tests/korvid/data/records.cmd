! Fails (an undefined name) unless whole records copy as they should.
DEFINE R. R.A R.B$ R.C. R.C.D
SET R.A = 1
SET R.B$ = 'bee'
SET R.C.D = 4
SET S. = R.
SET S.A = 7
IF R.A<>1
  SET FAIL = ZZQ
ENDIF
IF S.C.D<>4
  SET FAIL = ZZQ
ENDIF
SET S. = S.
IF S.A<>7
  SET FAIL = ZZQ
ENDIF
SET T = 5
SET W. = #W.
IF W.T<>5
  SET FAIL = ZZQ
ENDIF
IF W.R.C.D<>4
  SET FAIL = ZZQ
ENDIF
IF W.S.A<>7
  SET FAIL = ZZQ
ENDIF
SET W.T = 9
SET #W. = W.
IF T<>9
  SET FAIL = ZZQ
ENDIF
