! The user's layers of a new layout made and taken away through the
! installation's MFGOVERLAYS macro, as the layout window does; fails (an
! undefined name) when the count or a name is not as made.
exe MFGOVERLAYS with `CREATE` `Ink one` FILE MFG
exe MFGOVERLAYS with `CREATE` `Ink two` FILE MFG
exe MFGOVERLAYS with `CREATE` `Varnish` FILE MFG
IF NOT(ZNOL=3 AND COMpare(O2N$,'Ink two')=1 AND COMpare(O3N$,'Varnish')=1)
  SET FAIL = ZZQ
ENDIF
! The middle one goes: the last moves down into its place.
exe MFGOVERLAYS with `DELETE` `Ink two` FILE MFG
IF NOT(ZNOL=2 AND COMpare(O1N$,'Ink one')=1 AND COMpare(O2N$,'Varnish')=1 AND NOT VAREXISTs(O3N$))
  SET FAIL = ZZQ
ENDIF
