/*
 * Reads a module through its open descriptor and reduces it to a build ID and a CRC-32. SumModule
 * walks the program headers once: note segments go to FindBuildId until one yields an ID, and
 * loaded segments feed one running CRC in header order. SameBuild tells whether two such sums can
 * be compared, since another build has contents of its own.
 */
#include "devices/module_sum.h"

#include <elf.h>
#include <link.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

bool ReadAt(int fd, void* to, std::size_t size, std::uint64_t offset)
{
  return ::pread(fd, to, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

// The GNU build ID among the notes of one note segment, if there.
void FindBuildId(const std::vector<unsigned char>& notes, std::size_t align, ModuleSum& sum)
{
  // Rounds up to the segment's alignment: with 4, a name of 5 bytes takes 8.
  const auto up = [align](std::size_t n) { return (n + align - 1) / align * align; };
  std::size_t at = 0;
  while (at + sizeof(ElfW(Nhdr)) <= notes.size()) {
    ElfW(Nhdr) note;
    std::memcpy(&note, notes.data() + at, sizeof(note));
    const std::size_t name_at = at + sizeof(note), desc_at = name_at + up(note.n_namesz);
    // A note that runs past the segment ends the search and leaves the sum without an ID.
    if (note.n_namesz > notes.size() || note.n_descsz > notes.size() || desc_at + note.n_descsz > notes.size())
      return;
    // The name's length of 4 counts its terminating zero.
    if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(&notes[name_at], "GNU", 4) == 0 &&
        note.n_descsz <= sizeof(sum.build_id)) {
      std::memcpy(sum.build_id, &notes[desc_at], note.n_descsz);
      sum.build_id_size = note.n_descsz;
      return;
    }
    at = desc_at + up(note.n_descsz);
  }
}

}  // namespace

bool SumModule(int fd, ModuleSum& sum)
{
  sum = {};
  ElfW(Ehdr) header;
  if (!ReadAt(fd, &header, sizeof(header), 0) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_phentsize != sizeof(ElfW(Phdr)))
    return false;
  uLong crc = crc32(0, nullptr, 0);
  std::vector<unsigned char> buffer(1 << 16);
  for (ElfW(Half) i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) ph;
    if (!ReadAt(fd, &ph, sizeof(ph), header.e_phoff + i * sizeof(ph)))
      return false;
    // A note segment over 64 KiB, or one that cannot be read, costs only the ID; the CRC still
    // goes on.
    if (ph.p_type == PT_NOTE && sum.build_id_size == 0 && ph.p_filesz <= (1u << 16)) {
      std::vector<unsigned char> notes(ph.p_filesz);
      if (ReadAt(fd, notes.data(), notes.size(), ph.p_offset))
        FindBuildId(notes, ph.p_align == 8 ? 8 : 4, sum);
    }
    if (ph.p_type != PT_LOAD)
      continue;
    // The ELF header names where the section headers are, which stripping moves.
    std::uint64_t at = std::max<std::uint64_t>(ph.p_offset, header.e_ehsize);
    const std::uint64_t end = ph.p_offset + ph.p_filesz;
    // With a 64-byte ELF header, a segment at offset 0 of 1000 bytes is summed from byte 64 to
    // 999; one that ends inside the header adds nothing.
    while (at < end) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), end - at));
      if (!ReadAt(fd, buffer.data(), n, at))
        return false;
      crc = crc32(crc, buffer.data(), static_cast<uInt>(n));
      at += n;
    }
  }
  sum.crc = static_cast<std::uint32_t>(crc);
  return true;
}

bool SameBuild(const ModuleSum& a, const ModuleSum& b)
{
  return a.build_id_size != 0 && a.build_id_size == b.build_id_size &&
         std::memcmp(a.build_id, b.build_id, a.build_id_size) == 0;
}
