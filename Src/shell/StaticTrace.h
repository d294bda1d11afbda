// Records the construction and destruction of the module's static objects, so that a
// test can check their order across load and unload. Active only when the environment
// variable BRINDLE_STATIC_TRACE names a file at load; each event appends one line,
// "+Name" or "-Name".
#pragma once

class StaticTrace {
public:
    explicit StaticTrace(const char* name) noexcept;
    ~StaticTrace();
    StaticTrace(const StaticTrace&) = delete;
    StaticTrace& operator=(const StaticTrace&) = delete;

private:
    const char* name_;
};

// A static object with its trace: the trace entry is made just before the object is
// built and just after it is gone.
template <class T>
struct TracedStatic {
    template <class... Args>
    explicit TracedStatic(const char* name, Args&&... args) : trace(name), object(static_cast<Args&&>(args)...) {}
    StaticTrace trace;
    T object;
};
