// Script interface between the simulator's tests and the fake module they load.
#pragma once

#include <cstdint>

namespace fake {

enum OpKind : uint32_t {
    kCreateFrame,   // a format, b width, c height -> out handle
    kDisposeFrame,  // c handle
    kFillFrame,     // c handle, a byte: every byte of rowBytes x height
    kOverrunFrame,  // c handle, a count: writes a bytes just past rowBytes x height
    kNarrow,        // ptr UTF-16 text -> text, the host suite's narrow copy
    kHostVersion,   // -> text "major.minor"
    kTicks,         // -> out ticks per second
    kRefresh,       // c file value: acquire the file manager, refresh, release
    kAllocate,      // a bytes -> out block of the host's memory table
    kDispose,       // c block
    kAcquire,       // ptr suite name, a version -> out suite
    kRelease,       // ptr suite name, a version
    kWrite,         // a offset, b width (1..8), c value: written into the script's target
    kWriteStd,      // a offset, c value: one byte into the StdParams of the call
    kRaise,         // raises a host error through zelcore
    kThreads,       // a threads, b rounds: frames, strings and ticks from every thread
    kCallSlot,      // ptr suite name, a version, b slot: calls the slot without arguments
    kNewString,     // ptr UTF-16 text -> out host string (left undisposed)
};

struct Op {
    uint32_t kind = 0;
    uint32_t a = 0;
    uint32_t b = 0;
    uint64_t c = 0;
    const void* ptr = nullptr;
    int32_t result = -1;  // what the host answered (or 0)
    uint64_t out = 0;
    char text[64] = {};
};

struct Script {
    Op* ops;
    uint32_t count;
    void* target;
};

// xImportEntry(kRunScript, std, Script*, unused)
inline constexpr uint32_t kRunScript = 900;

}  // namespace fake
