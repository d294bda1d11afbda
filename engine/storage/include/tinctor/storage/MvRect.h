// The rectangle and point the storage reads and writes: the geometry
// library's CMvRect and its pair of i32, CMvPoint.
#pragma once

#include "tinctor/geometry/MvRect.h"
