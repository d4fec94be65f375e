SET E = = 1
