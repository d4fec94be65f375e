! A name the installation has no default for is refused.
DSET &tmpd = 0
exe NUMDEFAULT with `RULE.WIDTH` &tmpd FILE MFG
