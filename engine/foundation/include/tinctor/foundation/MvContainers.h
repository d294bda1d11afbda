// All engine containers.
#pragma once

#include "tinctor/foundation/MvCompactArray.h"
#include "tinctor/foundation/MvDeque.h"
#include "tinctor/foundation/MvIndex.h"
#include "tinctor/foundation/MvList.h"
#include "tinctor/foundation/MvSparseArray.h"
