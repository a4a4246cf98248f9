// Whole-image scans for catalogue authors: where an identifier is stored, and where two images
// differ. Both run over the largest image (278 MiB) in a few hundredths of a second, so that the
// command-line tool's answer costs little more than loading the map.
//
// Hits are handed to a callback in ascending order instead of being collected: a search for a
// common value (0x00000000 in a zero-filled body) may have hundreds of millions of them.
#pragma once

#include <cstdint>
#include <functional>

namespace orvane {

// Which offsets a scan considers: every one, or only those divisible by 4.
enum class ScanAlignment { Any, Four };

using OffsetFn = std::function<void(std::uint32_t offset)>;

// FindDword: calls `hit` for every offset (ascending) at which the `size` bytes at `data` hold
// `value` most significant byte first; the four bytes lie wholly inside, so the last candidate
// is size - 4. With ScanAlignment::Four only offsets divisible by 4 count.
void FindDword(const std::uint8_t* data, std::uint32_t size, std::uint32_t value,
               ScanAlignment alignment, const OffsetFn& hit);

// DifferingDwords: calls `differs` for every offset divisible by 4 (ascending) at which the
// four bytes of `a` and `b` (both at least `length` bytes) are not the same; the last place
// considered is the last whole one, so up to 3 bytes at the end are not looked at.
void DifferingDwords(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t length,
                     const OffsetFn& differs);

}  // namespace orvane
