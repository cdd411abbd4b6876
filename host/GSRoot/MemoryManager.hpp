#pragma once

#include "GSRoot/Definitions.hpp"

// Host memory handles: a handle points at a block pointer, so the block can move.
constexpr GSFlags ALLOCATE_CLEAR = 2;

GSHandle BMAllocateHandle(GSSize size, GSFlags flags, Int32 reserved);
GSSize BMGetHandleSize(GSConstHandle handle);
GSErrCode BMReallocHandle(GSHandle handle, GSSize newSize);
void BMKillHandle(GSHandle* handle);
GSErrCode BMPtrToHandle(const void* source, GSHandle* handle, GSSize size);
void BNCopyMemory(void* destination, const void* source, GSSize size);

// Number of handles allocated and not yet killed; tests use it to find leaks.
Int64 BMGetLiveHandleCount();
