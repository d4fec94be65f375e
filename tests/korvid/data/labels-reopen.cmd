! The label and its paragraph come back with the design.
PARAGRAPH (LTL5:T,1) VARIABLE P.
IF P.NLINES<>1
  SET FAIL = ZZQ
ENDIF
IF FSTring('CUT',P.L1$)<>1
  SET FAIL = ZZQ
ENDIF
IF P.COLOR<>7
  SET FAIL = ZZQ
ENDIF
