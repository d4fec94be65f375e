! A stretch of 0 is refused.
EXE MFGCHASEREG WITH 4 ' ' 0.998000 0 FILE MFG
