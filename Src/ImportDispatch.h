// The two dispatchers behind the exported entry points. They hold no lock and keep no
// state; exceptions are the entry points' business.
#pragma once

#include <cstdint>

int32_t DispatchImport(uint32_t selector, void* stdParams, void* param1, void* param2);
int32_t DispatchAsyncImport(uint32_t selector, void* record);
