/*
 * Implements host memory handles and pointers on malloc. Each block has a size header just before
 * the bytes callers see, so the size query and the kill functions find it by stepping back one
 * header. A handle adds a separately allocated cell that holds the byte address; reallocation may
 * move the block and rewrites that cell. Atomic counters track live handles and pointers so that
 * tests can detect leaks.
 */
#include "GSRoot/MemoryManager.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "Host/detail/HostLog.hpp"

namespace {

// A handle's block starts with its size, followed by the bytes.
struct Block {
    // Written at every allocation and reallocation, and read back by BMGetHandleSize.
    GSSize size;
};

std::atomic<Int64> liveHandles{0};
std::atomic<Int64> livePointers{0};

char* BytesOf(Block* block) {
    return reinterpret_cast<char*>(block + 1);
}
Block* BlockOf(char* bytes) {
    return reinterpret_cast<Block*>(bytes) - 1;
}

}  // namespace

GSHandle BMAllocateHandle(GSSize size, GSFlags flags, Int32) {
    // A negative size fails, as does a failure injected under this name; either way the call
    // returns null, as running out of memory would.
    if (size < 0 || vhost::TakeInjectedFailure("BMAllocateHandle") != NoError) return nullptr;
    auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + static_cast<std::size_t>(size)));
    if (block == nullptr) return nullptr;
    block->size = size;
    // Bytes are zeroed only with ALLOCATE_CLEAR; otherwise they are left as malloc returns them.
    if ((flags & ALLOCATE_CLEAR) != 0)
        std::memset(BytesOf(block), 0, static_cast<std::size_t>(size));
    auto* handle = static_cast<char**>(std::malloc(sizeof(char*)));
    // If the cell cannot be allocated, the block is released too, so a failed call leaks nothing
    // and leaves the count unchanged.
    if (handle == nullptr) {
        std::free(block);
        return nullptr;
    }
    *handle = BytesOf(block);
    ++liveHandles;
    return handle;
}

GSSize BMGetHandleSize(GSConstHandle handle) {
    if (handle == nullptr || *handle == nullptr) return 0;
    return BlockOf(const_cast<char*>(*handle))->size;
}

// The header moves with the block, and the cell is rewritten so every holder of the handle sees
// the new address. If realloc fails, it leaves the old block and the handle untouched. Growing the
// block adds uninitialized bytes.
GSErrCode BMReallocHandle(GSHandle handle, GSSize newSize) {
    if (handle == nullptr || newSize < 0) return GS::Error;
    Block* old = BlockOf(*handle);
    auto* block =
        static_cast<Block*>(std::realloc(old, sizeof(Block) + static_cast<std::size_t>(newSize)));
    if (block == nullptr) return GS::Error;
    block->size = newSize;
    *handle = BytesOf(block);
    return NoError;
}

// Frees the block, then the cell, and sets the caller's variable to null, so killing the same
// variable again does nothing.
void BMKillHandle(GSHandle* handle) {
    if (handle == nullptr || *handle == nullptr) return;
    std::free(BlockOf(**handle));
    std::free(*handle);
    *handle = nullptr;
    --liveHandles;
}

GSErrCode BMPtrToHandle(const void* source, GSHandle* handle, GSSize size) {
    if (handle == nullptr) return GS::Error;
    *handle = BMAllocateHandle(size, 0, 0);
    if (*handle == nullptr) return GS::Error;
    // The handle is allocated without clearing, then size bytes are copied in; a zero size copies
    // nothing.
    if (size > 0) std::memcpy(**handle, source, static_cast<std::size_t>(size));
    return NoError;
}

void BNCopyMemory(void* destination, const void* source, GSSize size) {
    if (size > 0) std::memmove(destination, source, static_cast<std::size_t>(size));
}

Int64 BMGetLiveHandleCount() {
    return liveHandles.load();
}

GSPtr BMAllocatePtr(GSSize size, GSFlags flags, Int32) {
    if (size < 0 || vhost::TakeInjectedFailure("BMAllocatePtr") != NoError) return nullptr;
    auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + static_cast<std::size_t>(size)));
    if (block == nullptr) return nullptr;
    block->size = size;
    if ((flags & ALLOCATE_CLEAR) != 0)
        std::memset(BytesOf(block), 0, static_cast<std::size_t>(size));
    ++livePointers;
    return BytesOf(block);
}

void BMKillPtr(GSPtr* pointer) {
    if (pointer == nullptr || *pointer == nullptr) return;
    std::free(BlockOf(*pointer));
    *pointer = nullptr;
    --livePointers;
}

Int64 BMGetLivePtrCount() {
    return livePointers.load();
}
