! A fresh design has no pen position yet.
PRINT #x
