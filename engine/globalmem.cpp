/*
 * Hands out zero-filled blocks from calloc, either behind a handle with a lock count or as plain
 * pointers. A handle is the address of a small record, so locking just counts and returns the same
 * data pointer. Both kinds share one refusal hook and one count of live blocks.
 */
#include "engine/globalmem.h"

#include <cstdlib>

struct GlobalMemory::Block {
  void* data;
  int locks;
};

GlobalMemory::~GlobalMemory() = default;

HGLOBAL GlobalMemory::GlobalAlloc(std::uint32_t /*flags*/, std::size_t bytes)
{
  // Every block is zero-filled and never moves, which satisfies both
  // GMEM_ZEROINIT and a movable block that is only used while locked.
  if (refuse_ && refuse_(bytes))
    return 0;
  // At least one byte is requested, because calloc may return null for zero, which would look like
  // a failure.
  void* data = std::calloc(bytes ? bytes : 1, 1);
  if (!data)
    return 0;
  ++live_;
  return reinterpret_cast<HGLOBAL>(new Block{data, 0});
}

void* GlobalMemory::GlobalLock(HGLOBAL h)
{
  if (!h)
    return nullptr;
  auto* b = reinterpret_cast<Block*>(h);
  ++b->locks;
  return b->data;
}

bool GlobalMemory::GlobalUnlock(HGLOBAL h)
{
  if (!h)
    return false;
  auto* b = reinterpret_cast<Block*>(h);
  if (b->locks > 0)
    --b->locks;
  return b->locks > 0;
}

HGLOBAL GlobalMemory::GlobalFree(HGLOBAL h)
{
  if (!h)
    return 0;
  auto* b = reinterpret_cast<Block*>(h);
  std::free(b->data);
  delete b;
  --live_;
  return 0;
}

void* GlobalMemory::HeapAlloc(std::size_t bytes)
{
  if (refuse_ && refuse_(bytes))
    return nullptr;
  void* p = std::calloc(bytes ? bytes : 1, 1);
  if (p)
    ++live_;
  return p;
}

void GlobalMemory::HeapFree(void* p)
{
  if (!p)
    return;
  std::free(p);
  --live_;
}
