/*
 * Finds a named resource inside a loaded ELF object. GetBinaryFromModule passes a Search to
 * dl_iterate_phdr, whose callback VisitObject picks the object that holds the address and lets
 * ScanNotes copy out its resource note. FindEntry then looks through that copy for the type and
 * name. Sizes read from the note are checked against the bytes left before use, and a mismatch
 * ends in an empty result.
 */
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstring>
#include <string_view>

#include "zelcore/utility.h"

namespace zelcore::utility {

namespace {

// The explicit length keeps the final NUL in the view, since the name size in a note counts it: 7
// letters and the NUL make 8.
constexpr std::string_view kNoteName("ZELRSRC\0", 8);
constexpr std::uint32_t kNoteType = 1;

// memcpy allows a read at any alignment; the value is taken in the machine's byte order.
std::uint32_t Read32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

std::uint16_t Read16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Rounds up to a multiple of a, which must not be 0: 13 with 4 gives 16.
std::size_t AlignUp(std::size_t v, std::size_t a) { return (v + a - 1) / a * a; }

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Carries the address into the dl_iterate_phdr callback and the note's bytes back out.
struct Search {
    std::uintptr_t address = 0;
    bool foundObject = false;
    std::vector<std::uint8_t> blob;
    bool foundNote = false;
};

// Walks the notes of one segment; keeps the descriptor of the first resource note.
void ScanNotes(const std::uint8_t* p, std::size_t size, std::size_t align, Search& s) {
    std::size_t off = 0;
    // A note header is three 32-bit words, hence 12 bytes.
    while (off + 12 <= size) {
        const std::uint32_t nameSize = Read32(p + off);
        const std::uint32_t descSize = Read32(p + off + 4);
        const std::uint32_t type = Read32(p + off + 8);
        const std::size_t nameOff = off + 12;
        // Comparing with the bytes left, not adding to the offset, keeps a huge size from wrapping
        // around.
        if (nameSize > size - nameOff) return;
        const std::size_t descOff = AlignUp(nameOff + nameSize, align);
        if (descOff > size || descSize > size - descOff) return;
        const std::string_view name(reinterpret_cast<const char*>(p + nameOff), nameSize);
        if (type == kNoteType && name == kNoteName) {
            s.blob.assign(p + descOff, p + descOff + descSize);
            s.foundNote = true;
            return;
        }
        off = AlignUp(descOff + descSize, align);
    }
}

int VisitObject(struct dl_phdr_info* info, size_t, void* data) {
    auto& s = *static_cast<Search*>(data);
    bool contains = false;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const auto& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        const std::uintptr_t start = info->dlpi_addr + ph.p_vaddr;
        // The first test keeps the subtraction from wrapping below zero.
        if (s.address >= start && s.address - start < ph.p_memsz) {
            contains = true;
            break;
        }
    }
    // Zero lets dl_iterate_phdr go on to the next object; the 1 at the end stops it, even when no
    // note was found.
    if (!contains) return 0;
    s.foundObject = true;
    // Only notes that lie inside a loaded segment can be read in memory.
    auto mapped = [info](const ElfW(Phdr)& note) {
        for (ElfW(Half) j = 0; j < info->dlpi_phnum; ++j) {
            const auto& load = info->dlpi_phdr[j];
            if (load.p_type == PT_LOAD && note.p_vaddr >= load.p_vaddr &&
                note.p_vaddr - load.p_vaddr <= load.p_memsz && note.p_memsz <= load.p_memsz - (note.p_vaddr - load.p_vaddr))
                return true;
        }
        return false;
    };
    for (ElfW(Half) i = 0; i < info->dlpi_phnum && !s.foundNote; ++i) {
        const auto& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_NOTE || !mapped(ph)) continue;
        const auto* p = reinterpret_cast<const std::uint8_t*>(info->dlpi_addr + ph.p_vaddr);
        // Padding follows the segment's alignment: 8 where it says 8, otherwise 4.
        ScanNotes(p, ph.p_memsz, ph.p_align == 8 ? 8 : 4, s);
    }
    return 1;
}

// Finds one entry in a "ZRS1" blob; any inconsistency ends the search.
std::vector<std::uint8_t> FindEntry(const std::vector<std::uint8_t>& blob, std::string_view type,
                                    std::string_view name) {
    const std::uint8_t* p = blob.data();
    const std::size_t size = blob.size();
    // The size test comes first, so an empty blob is never compared or read.
    if (size < 8 || std::memcmp(p, "ZRS1", 4) != 0) return {};
    const std::uint32_t count = Read32(p + 4);
    std::size_t off = 8;
    for (std::uint32_t i = 0; i < count; ++i) {
        // off can lie past the end, because the padding of the last entry is added without a
        // check.
        if (off > size || size - off < 8) return {};
        const std::size_t typeLen = Read16(p + off);
        const std::size_t nameLen = Read16(p + off + 2);
        const std::size_t dataLen = Read32(p + off + 4);
        const std::size_t bodyOff = off + 8;
        // The first test guards the second: once type and name fit, the subtraction cannot wrap.
        if (typeLen + nameLen > size - bodyOff || dataLen > size - bodyOff - typeLen - nameLen) return {};
        const std::string_view entryType(reinterpret_cast<const char*>(p + bodyOff), typeLen);
        const std::string_view entryName(reinterpret_cast<const char*>(p + bodyOff + typeLen), nameLen);
        const std::uint8_t* entryData = p + bodyOff + typeLen + nameLen;
        // The first match wins when entries repeat.
        if (EqualsIgnoringAsciiCase(entryType, type) && EqualsIgnoringAsciiCase(entryName, name)) {
            return std::vector<std::uint8_t>(entryData, entryData + dataLen);
        }
        // Entries start on multiples of 4: a body at 16 with 3 + 5 + 6 bytes ends at 30, so the
        // next entry is at 32.
        off = AlignUp(bodyOff + typeLen + nameLen + dataLen, 4);
    }
    return {};
}

}  // namespace

ModuleHandle GetModuleFromAddress(const void* address) {
    Dl_info info{};
    if (!address || dladdr(address, &info) == 0) return nullptr;
    // The load base serves as the handle, and GetBinaryFromModule later uses it as an address to
    // find the object again.
    return info.dli_fbase;
}

std::vector<std::uint8_t> GetBinaryFromModule(ModuleHandle module, const char* type, const char* name) {
    if (!module || !type || !name) return {};
    Search s;
    s.address = reinterpret_cast<std::uintptr_t>(module);
    dl_iterate_phdr(VisitObject, &s);
    if (!s.foundNote) return {};
    return FindEntry(s.blob, type, name);
}

}  // namespace zelcore::utility
