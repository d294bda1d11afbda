#pragma once
// Everything the MXF library offers.

#include "smdk/acquisition.h"
#include "smdk/fam_source.h"
#include "smdk/handlers.h"
#include "smdk/master.h"
#include "smdk/metadata.h"
#include "smdk/reader.h"
#include "smdk/timecode.h"
#include "smdk/types.h"
