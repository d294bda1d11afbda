#pragma once

// Host-side controls of zelcore: the host (or its simulator) calls these, the module does not.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zelcore/Export.h"
#include "zelcore/HostError.h"

namespace zelcore::host {

ZEL_EXPORT void SetClientVersion(std::u16string_view version);

// The error the calling thread raised last through config::ThrowError; the slot is emptied.
ZEL_EXPORT std::optional<HostError> TakePendingError();

struct ContractReport {
    std::string condition;
    std::string file;
    std::string function;
    int line = 0;
};

// Every contract report since the start (or the last clear), oldest first.
ZEL_EXPORT std::vector<ContractReport> ContractReports();
ZEL_EXPORT void ClearContractReports();

}  // namespace zelcore::host
