// Movable global memory and the ordinary heap, as the generator asks for
// them: zero-filled blocks that stay at one address while locked. Tests can
// make any allocation fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

using HGLOBAL = std::uintptr_t;  // 0 means no block

constexpr std::uint32_t GMEM_MOVEABLE = 0x0002;
constexpr std::uint32_t GMEM_ZEROINIT = 0x0040;
constexpr std::uint32_t GMEM_DDESHARE = 0x2000;

class GlobalMemory {
public:
  GlobalMemory() = default;
  GlobalMemory(const GlobalMemory&) = delete;
  GlobalMemory& operator=(const GlobalMemory&) = delete;
  ~GlobalMemory();

  HGLOBAL GlobalAlloc(std::uint32_t flags, std::size_t bytes);
  void* GlobalLock(HGLOBAL h);      // nullptr for handle 0 or a freed block
  bool GlobalUnlock(HGLOBAL h);     // true while the block stays locked
  HGLOBAL GlobalFree(HGLOBAL h);    // 0 on success, like the platform call

  // Ordinary heap blocks (zero-filled too, so nothing reads garbage).
  void* HeapAlloc(std::size_t bytes);
  void HeapFree(void* p);

  // Decides, per request, whether it is refused. Null lets everything through.
  using Refusal = std::function<bool(std::size_t bytes)>;
  void SetRefusal(Refusal refuse) { refuse_ = std::move(refuse); }

  // Blocks and heap blocks handed out and not yet freed.
  int LiveBlocks() const { return live_; }

private:
  struct Block;
  Refusal refuse_;
  int live_ = 0;
};
