! Fails (an undefined name) unless a command file gets the arguments of
! EXEcute's WITh list: a variable by its name, numbers and texts as values,
! after the values written before WITh.
SET X = 4
SET T$ = 'HI'
EXE WITHARGS.CMD WITH X 7 ' '
IF NOT(GA=4 AND GB=7 AND COMpare(GC$,' ')=1)
  SET FAIL = ZZQ
ENDIF
! The parameter shares the caller's variable.
IF X<>5
  SET FAIL = ZZQ
ENDIF
EXE WITHARGS.CMD 9 WITH 2+3 T$
IF NOT(GA=9 AND GB=5 AND COMpare(GC$,'HI')=1 AND X=5)
  SET FAIL = ZZQ
ENDIF
