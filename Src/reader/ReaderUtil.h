// Small helpers shared by the clip reader and the importer front end.
#pragma once

#include <cstddef>
#include <cstdint>

// A NUL-terminated copy of src in memory from HostSuites::Allocate.
bool CopyStringToHostMemory(const char* src, char*& dst);
// Copies length bytes; false (and nothing copied) when they do not fit or a pointer is null.
bool SafeMemCopy(void* dst, size_t dstSize, const void* src, size_t length);
// snprintf into buffer; the written length, or -1 when it does not fit or fails.
int FormatText(char* buffer, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int32_t GcdInt32(int32_t a, int32_t b);
