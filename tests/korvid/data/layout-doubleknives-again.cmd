! A removal over knives already removed is refused.
DSET LAY.KNIFE = 1
DSET &tmpt = 0.03
DSET &tmps = 1.02
exe MFGDK with 0 &tmpt &tmps FILE MFG
