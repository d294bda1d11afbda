#pragma once

#include "zelcore/HostError.h"
#include "zelcore/RecursiveMutex.h"
#include "zelcore/UTF16String.h"
#include "zelcore/config.h"
#include "zelcore/debug.h"
#include "zelcore/utility.h"
