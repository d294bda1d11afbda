#!/usr/bin/env python3
"""Prints the slope, offset, power and saturation OpenColorIO reads from a .cc file."""
import sys

import PyOpenColorIO as OCIO

cdl = OCIO.CDLTransform.CreateFromFile(sys.argv[1], '')
for name, values in (('slope', cdl.getSlope()), ('offset', cdl.getOffset()), ('power', cdl.getPower())):
    print(name, ' '.join(repr(float(v)) for v in values))
print('saturation', repr(float(cdl.getSat())))
