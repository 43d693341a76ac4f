/*
 * Maps ZIP header fields to the Zip64 extra field that carries their 64-bit values. Zip64Escapes
 * records which header fields are escaped, either from a header as read or from an item's real
 * values. Parse reads exactly those values from a field's data, and Select picks them from the
 * item when writing. Values follow the fixed order uncompressed size, compressed size, local
 * header offset, start disk: ToExtraField writes that order and Parse reads it. The central-area
 * functions put the freshly built Zip64 field first and skip any stored one.
 */
#include "format/Zip64ExtraField.h"

#include "format/ByteReader.h"
#include "format/ByteWriter.h"
#include "format/CentralHeader.h"
#include "format/LocalHeader.h"
#include "format/ZipConstants.h"

namespace ziplib {

Zip64Escapes Zip64Escapes::Of(const CentralHeader& h) noexcept {
    return {h.uncompressedSize == kEscape32, h.compressedSize == kEscape32, h.localHeaderOffset == kEscape32,
            h.startDisk == kEscape16};
}

Zip64Escapes Zip64Escapes::Of(const LocalHeader& h) noexcept {
    // A local header has no offset or disk field, so those two are never escaped there.
    return {h.uncompressedSize == kEscape32, h.compressedSize == kEscape32, false, false};
}

Zip64Escapes Zip64Escapes::ForValues(std::uint64_t uncompressedSize, std::uint64_t compressedSize,
                                     std::uint64_t localHeaderOffset, std::uint32_t startDisk) noexcept {
    return {NeedsEscape32(uncompressedSize), NeedsEscape32(compressedSize), NeedsEscape32(localHeaderOffset),
            NeedsEscape16(startDisk)};
}

Zip64ExtraField Zip64ExtraField::Parse(std::span<const std::uint8_t> data, const Zip64Escapes& escapes) noexcept {
    // The sticky flag does the work: once one value does not fit, the ones after it are not
    // taken either, so no value is read from a place that belongs to another.
    ByteReader r(data);
    Zip64ExtraField z;
    // An unescaped value takes no bytes: with only the compressed size escaped, its value comes
    // from bytes 0 to 7.
    if (escapes.uncompressedSize) {
        const auto v = r.U64();
        if (r.ok()) z.uncompressedSize = v;
    }
    if (escapes.compressedSize) {
        const auto v = r.U64();
        if (r.ok()) z.compressedSize = v;
    }
    if (escapes.localHeaderOffset) {
        const auto v = r.U64();
        if (r.ok()) z.localHeaderOffset = v;
    }
    if (escapes.startDisk) {
        // The disk number takes 4 bytes, not 8.
        const auto v = r.U32();
        if (r.ok()) z.startDisk = v;
    }
    return z;
}

Zip64ExtraField Zip64ExtraField::Select(const Zip64Escapes& escapes, std::uint64_t uncompressedSize,
                                        std::uint64_t compressedSize, std::uint64_t localHeaderOffset,
                                        std::uint32_t startDisk) noexcept {
    Zip64ExtraField z;
    // Values not asked for stay empty, so they are neither sized nor written.
    if (escapes.uncompressedSize) z.uncompressedSize = uncompressedSize;
    if (escapes.compressedSize) z.compressedSize = compressedSize;
    if (escapes.localHeaderOffset) z.localHeaderOffset = localHeaderOffset;
    if (escapes.startDisk) z.startDisk = startDisk;
    return z;
}

std::uint16_t Zip64ExtraField::DataSize() const noexcept {
    // Both sizes plus the offset give 24; all four values give 28.
    return static_cast<std::uint16_t>((uncompressedSize ? 8 : 0) + (compressedSize ? 8 : 0) +
                                      (localHeaderOffset ? 8 : 0) + (startDisk ? 4 : 0));
}

ExtraField Zip64ExtraField::ToExtraField() const {
    ByteWriter w;
    if (uncompressedSize) w.U64(*uncompressedSize);
    if (compressedSize) w.U64(*compressedSize);
    if (localHeaderOffset) w.U64(*localHeaderOffset);
    if (startDisk) w.U32(*startDisk);
    return {kZip64ExtraId, w.Take()};
}

void Zip64ExtraField::Write(ByteWriter& out) const {
    // The data is at most 28 bytes, so WriteExtraField cannot reject it.
    if (!empty()) WriteExtraField(out, ToExtraField());
}

std::size_t CentralExtraAreaLength(const Zip64ExtraField& zip64, const ItemExtraFields& fields) noexcept {
    // A Zip64 field with both sizes takes 4 + 16 = 20, and a stored 9-byte field brings the total
    // to 29; a stored Zip64 field adds nothing, since zip64 replaces it.
    std::size_t total = zip64.FieldSize();
    for (const ExtraFieldView f : fields)
        if (f.id != kZip64ExtraId) total += kExtraFieldHeaderSize + f.data.size();
    return total;
}

bool WriteCentralExtraArea(ByteWriter& out, const Zip64ExtraField& zip64, const ItemExtraFields& fields) {
    // Checked up front, so an area that is too long leaves out untouched.
    if (CentralExtraAreaLength(zip64, fields) > kMaxExtraData) return false;
    zip64.Write(out);
    for (const ExtraFieldView f : fields) {
        if (f.id == kZip64ExtraId) continue;
        out.U16(f.id);
        // The cast fits because the view's size was read from the field's 16-bit header.
        out.U16(static_cast<std::uint16_t>(f.data.size()));
        out.Bytes(f.data);
    }
    return true;
}

}  // namespace ziplib
