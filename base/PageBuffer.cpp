/*
 * Allocates page-aligned memory, one byte for a zero size, and frees it with the same alignment.
 */
#include "PageBuffer.h"

#include <new>

PageBuffer::PageBuffer(std::size_t size)
    : Memory_(
          static_cast<char*>(::operator new (size == 0 ? 1 : size, std::align_val_t{PageSize}))),
      Size_(size) {}

void PageBuffer::FreePages::operator()(char* memory) const {
    ::operator delete (memory, std::align_val_t{PageSize});
}
