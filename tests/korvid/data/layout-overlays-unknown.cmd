! A layer that is not there cannot be taken away: the macro says so and
! the layers stay as they were.
exe MFGOVERLAYS with `CREATE` `Ink one` FILE MFG
exe MFGOVERLAYS with `DELETE` `Ink two` FILE MFG
