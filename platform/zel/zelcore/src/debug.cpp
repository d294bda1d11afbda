/*
 * Detects an attached tracer and keeps a process-wide list of contract reports.
 * BreakAfterContractDialog adds to the list, and the host functions copy or clear it, all under
 * one mutex.
 */
#include <csignal>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

#include "zelcore/debug.h"
#include "zelcore/host.h"

namespace zelcore {

namespace {
std::mutex gReportsMutex;
std::vector<host::ContractReport> gReports;
}  // namespace

namespace debug {

bool IsDebuggerAttached() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("TracerPid:", 0) == 0) {
            try {
                // 10 is the length of "TracerPid:"; stol skips the blank that follows, and a pid
                // of 0 means no tracer.
                return std::stol(line.substr(10)) != 0;
            } catch (...) {
                return false;
            }
        }
    }
    return false;
}

void BreakAfterContractDialog(const char* condition, const char* file, const char* function, int line) {
    host::ContractReport report{condition ? condition : "", file ? file : "", function ? function : "", line};
    // Printing comes before the move below, which empties the report's strings.
    std::fprintf(stderr, "contract violation: %s in %s (%s:%d)\n", report.condition.c_str(),
                 report.function.c_str(), report.file.c_str(), line);
    {
        // The lock ends with this block, so a stop at the trap does not leave the mutex held.
        std::lock_guard lock(gReportsMutex);
        gReports.push_back(std::move(report));
    }
    if (IsDebuggerAttached()) std::raise(SIGTRAP);
}

}  // namespace debug

namespace host {

std::vector<ContractReport> ContractReports() {
    std::lock_guard lock(gReportsMutex);
    return gReports;
}

void ClearContractReports() {
    std::lock_guard lock(gReportsMutex);
    gReports.clear();
}

}  // namespace host

}  // namespace zelcore
