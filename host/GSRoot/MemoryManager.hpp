#pragma once

#include "GSRoot/Definitions.hpp"

// Assumed: host memory.
// Host memory handles: a handle points at a block pointer, so the block can move.
constexpr GSFlags ALLOCATE_CLEAR = 2;

// Assumed: the parameter order, not the name: file and body bytes in host memory.
GSHandle BMAllocateHandle(GSSize size, GSFlags flags, Int32 reserved);

GSSize BMGetHandleSize(GSConstHandle handle);

// Assumed: host memory.
GSErrCode BMReallocHandle(GSHandle handle, GSSize newSize);

void BMKillHandle(GSHandle* handle);
GSErrCode BMPtrToHandle(const void* source, GSHandle* handle, GSSize size);

// Assumed: the parameter order, not the name: file and body bytes in host memory.
void BNCopyMemory(void* destination, const void* source, GSSize size);

// Assumed: KX09's navigator item, which the caller hands over.
// Host memory pointers: plain blocks a caller may hand over to another module, which releases
// them with BMKillPtr.
GSPtr BMAllocatePtr(GSSize size, GSFlags flags, Int32 reserved);
void BMKillPtr(GSPtr* pointer);

// Assumed: host memory.
// Number of handles allocated and not yet killed; tests use it to find leaks.
Int64 BMGetLiveHandleCount();
// Number of pointers allocated with BMAllocatePtr and not yet killed.
Int64 BMGetLivePtrCount();
