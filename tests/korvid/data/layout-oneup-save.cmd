! A new layout's one-up saved by a plain SAVE: the design it embeds goes
! into the file with it (the reopening below reads it back).
SET LAY.SHT1.SIZEX = 400
SET LAY.SHT1.SIZEY = 300
LINCLUDE "BOX.QRD"
SAVE "SAVEDONEUP.MFG"
