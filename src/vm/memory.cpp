#include "vm/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vm/errors.h"

int32_t* mem = nullptr;
uint8_t* memb = nullptr;
uint16_t* memw = nullptr;
int32_t imem_max = 0;
uint32_t mem_cells = 0;
int32_t filenames = 0;
int32_t nullstring[layout::temp_string_count] = {};
int32_t nstring = 0;

int32_t pila[layout::stack_cells] = {};
int32_t sp = 0;

namespace {

// Every non-negative 32-bit cell index lies inside the reservation.
#if defined(QORA_WEB)
constexpr size_t reserve_bytes = 0;   // no reservation: see web_allocate
#else
constexpr size_t reserve_bytes = size_t{1} << 33;
#endif

struct Block {
    int64_t first;   // cell index
    int64_t cells;   // usable cells
    size_t bytes;    // committed bytes (whole pages)
};

void* reservation = nullptr;
size_t image_bytes = 0;              // committed bytes of the image (whole pages)
std::vector<Block> blocks;           // live extra blocks, sorted by first cell

size_t page_size()
{
    static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

size_t round_to_pages(size_t bytes)
{
    const size_t p = page_size();
    return (bytes + p - 1) / p * p;
}

const Block* find_block(int64_t index)
{
    auto it = std::upper_bound(blocks.begin(), blocks.end(), index,
                               [](int64_t i, const Block& b) { return i < b.first; });
    if (it == blocks.begin()) return nullptr;
    --it;
    return index < it->first + it->cells ? &*it : nullptr;
}

}  // namespace

#if defined(QORA_WEB)
// The browser's 32-bit memory cannot hold the desktop's reservation, and its
// `mmap` commits what it maps. There the image is one allocation of the
// growing heap, and each extra block another one that lies after the image:
// its cell index is still its true distance from `mem`. A block the heap puts
// below the image is refused (no room, as when the range is full); a freed
// block leaves the table, so a stale index fails the accessor's check.
namespace {

bool web_allocate(int32_t cells)
{
    const size_t bytes = round_to_pages(static_cast<size_t>(cells) * 4);
    void* base = std::aligned_alloc(page_size(), bytes);
    if (!base) return false;
    std::memset(base, 0, bytes);
    reservation = base;
    image_bytes = bytes;
    return true;
}

int32_t web_block_commit(int32_t cells)
{
    const size_t bytes = round_to_pages(static_cast<size_t>(cells) * 4);
    void* at = std::aligned_alloc(16, bytes);
    if (!at) return 0;
    const uintptr_t start = reinterpret_cast<uintptr_t>(reservation);
    const uintptr_t where = reinterpret_cast<uintptr_t>(at);
    if (where < start + image_bytes || (where - start) / 4 > 0x7fffffffu) {
        std::free(at);
        return 0;
    }
    std::memset(at, 0, bytes);
    const Block block{static_cast<int64_t>((where - start) / 4), cells, bytes};
    blocks.insert(std::upper_bound(blocks.begin(), blocks.end(), block,
                                   [](const Block& a, const Block& b) { return a.first < b.first; }),
                  block);
    return static_cast<int32_t>(block.first);
}

}  // namespace
#endif

bool mem_allocate(int32_t cells)
{
    mem_release();
#if defined(QORA_WEB)
    if (!web_allocate(cells)) return false;
    mem = static_cast<int32_t*>(reservation);
    memb = reinterpret_cast<uint8_t*>(mem);
    memw = reinterpret_cast<uint16_t*>(mem);
    mem_cells = static_cast<uint32_t>(cells);
    return true;
#endif
    void* base = mmap(nullptr, reserve_bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) return false;
    const size_t bytes = round_to_pages(static_cast<size_t>(cells) * 4);
    if (mprotect(base, bytes, PROT_READ | PROT_WRITE) != 0) {
        munmap(base, reserve_bytes);
        return false;
    }
    reservation = base;
    image_bytes = bytes;
    mem = static_cast<int32_t*>(base);
    memb = reinterpret_cast<uint8_t*>(mem);
    memw = reinterpret_cast<uint16_t*>(mem);
    mem_cells = static_cast<uint32_t>(cells);
    return true;
}

void mem_release()
{
#if defined(QORA_WEB)
    for (const Block& b : blocks) std::free(mem + b.first);
    std::free(reservation);
#else
    if (reservation) munmap(reservation, reserve_bytes);
#endif
    reservation = nullptr;
    mem = nullptr;
    memb = nullptr;
    memw = nullptr;
    mem_cells = 0;
    image_bytes = 0;
    blocks.clear();
}

int32_t mem_block_commit(int32_t cells)
{
    if (!reservation || cells <= 0) return 0;
#if defined(QORA_WEB)
    return web_block_commit(cells);
#endif
    const size_t bytes = round_to_pages(static_cast<size_t>(cells) * 4);
    // First fit in the gaps between live blocks, starting after the image.
    size_t offset = image_bytes + page_size();   // one inaccessible page after the image
    for (const Block& b : blocks) {
        const size_t start = static_cast<size_t>(b.first) * 4;
        if (offset + bytes + page_size() <= start) break;
        offset = std::max(offset, start + b.bytes + page_size());
    }
    if (offset + bytes > reserve_bytes / 2) return 0;   // indexes must stay positive 32-bit
    void* at = static_cast<char*>(reservation) + offset;
    if (mprotect(at, bytes, PROT_READ | PROT_WRITE) != 0) return 0;
    const Block block{static_cast<int64_t>(offset / 4), cells, bytes};
    blocks.insert(std::upper_bound(blocks.begin(), blocks.end(), block,
                                   [](const Block& a, const Block& b) { return a.first < b.first; }),
                  block);
    return static_cast<int32_t>(block.first);
}

bool mem_block_release(int32_t index)
{
    auto it = std::find_if(blocks.begin(), blocks.end(), [&](const Block& b) { return b.first == index; });
    if (it == blocks.end()) return false;
#if defined(QORA_WEB)
    std::free(mem + it->first);
    blocks.erase(it);
    return true;
#endif
    void* at = static_cast<char*>(reservation) + static_cast<size_t>(it->first) * 4;
    // Drop the pages and make them inaccessible; the range stays reserved.
    madvise(at, it->bytes, MADV_DONTNEED);
    mprotect(at, it->bytes, PROT_NONE);
    blocks.erase(it);
    return true;
}

bool mem_block_find(int64_t index, int32_t* first, int32_t* count)
{
    const Block* b = find_block(index);
    if (!b) return false;
    if (first) *first = static_cast<int32_t>(b->first);
    if (count) *count = static_cast<int32_t>(b->cells);
    return true;
}

void cell_out_of_range(int64_t index)
{
    runtime_faultf("memory access outside the program's memory (cell %lld)",
                  static_cast<long long>(index));
}

int32_t& cell_slow(int64_t index)
{
    if (index >= 0 && find_block(index)) return mem[index];
    cell_out_of_range(index);
}

bool cell_range_ok(int64_t index, int64_t count)
{
    if (count < 0 || index < 0) return false;
    if (count == 0) return index <= static_cast<int64_t>(mem_cells);
    if (index + count <= static_cast<int64_t>(mem_cells)) return true;
    const Block* b = find_block(index);
    return b && index + count <= b->first + b->cells;
}

bool byte_range_ok(int64_t address, int64_t count)
{
    return count >= 0 && bytes_available(address) >= count;
}

int64_t bytes_available(int64_t address)
{
    if (address < 0) return 0;
    const int64_t image_end = static_cast<int64_t>(mem_cells) * 4;
    if (address < image_end) return image_end - address;
    const Block* b = find_block(address / 4);
    return b ? (b->first + b->cells) * 4 - address : 0;
}

uint8_t& byte_at(int64_t address)
{
    if (static_cast<uint64_t>(address) >= static_cast<uint64_t>(mem_cells) * 4 && !byte_range_ok(address, 1))
        [[unlikely]] cell_out_of_range(address >= 0 ? address / 4 : (address - 3) / 4);
    return memb[address];
}

uint16_t& half_at(int64_t address)
{
    const int64_t byte = address * 2;
    if ((byte < 0 || byte + 2 > static_cast<int64_t>(mem_cells) * 4) && !byte_range_ok(byte, 2)) [[unlikely]]
        cell_out_of_range(byte >= 0 ? byte / 4 : (byte - 3) / 4);
    return memw[address];
}
