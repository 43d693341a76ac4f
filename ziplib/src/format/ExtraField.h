// Extra fields: a 2-byte ID, a 2-byte data size and the data. An item keeps every field it
// was read with, all of them in one block of bytes as they are written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <span>
#include <vector>

namespace ziplib {

class ByteWriter;

inline constexpr std::size_t kExtraFieldHeaderSize = 4;
inline constexpr std::size_t kMaxExtraData = 0xFFFF;

struct ExtraField {
    std::uint16_t id = 0;
    std::vector<std::uint8_t> data;

    // The size field as written; meaningful for data of at most kMaxExtraData bytes, the only
    // kind the writers accept.
    std::uint16_t DataSize() const noexcept { return static_cast<std::uint16_t>(data.size()); }
    bool operator==(const ExtraField&) const = default;
};

// Splits an extra field area into its fields without reading outside it: a field whose data
// size runs past the area is cut to what the area holds, and fewer than 4 bytes left (no room
// for a header) end the scan.
std::vector<ExtraField> ParseExtraFields(std::span<const std::uint8_t> area);

// Bytes the fields take when written: header and data of each.
std::size_t ExtraFieldsLength(std::span<const ExtraField> fields) noexcept;

// One field as it stands in an item's block: its ID and a view of its data.
struct ExtraFieldView {
    std::uint16_t id = 0;
    std::span<const std::uint8_t> data;
};

// An item's extra fields, in order, kept as one block of bytes exactly as they are written
// (each field's header, then its data) and read field by field when asked. A directory holds
// one per item, and most items carry a few small fields: a block that fits is held in place
// (the times and owner fields of an archive made on Unix take 24 bytes), a larger one in one
// allocation, where a list of fields would cost one for the list and one for each field's
// data. The block always splits exactly into whole fields.
class ItemExtraFields {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ExtraFieldView;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = ExtraFieldView;

        Iterator() = default;
        explicit Iterator(const std::uint8_t* at) : at_(at) {}
        ExtraFieldView operator*() const;
        Iterator& operator++();
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator&) const = default;

    private:
        const std::uint8_t* at_ = nullptr;
    };

    ItemExtraFields() = default;
    // Fields whose data is too long for the 16-bit size are left out.
    ItemExtraFields(std::initializer_list<ExtraField> fields);
    explicit ItemExtraFields(std::span<const ExtraField> fields);
    ItemExtraFields(const ItemExtraFields& other) { Assign(other.Bytes()); }
    ItemExtraFields(ItemExtraFields&& other) noexcept;
    ItemExtraFields& operator=(const ItemExtraFields& other);
    ItemExtraFields& operator=(ItemExtraFields&& other) noexcept;
    ~ItemExtraFields() { clear(); }

    // The fields of an area as a header stores it, split as ParseExtraFields splits it.
    static ItemExtraFields FromArea(std::span<const std::uint8_t> area);

    Iterator begin() const { return Iterator(Data()); }
    Iterator end() const { return Iterator(Data() + size_); }
    bool empty() const noexcept { return size_ == 0; }
    std::size_t Count() const;
    // The block as written: every field's header and data, in order.
    std::span<const std::uint8_t> Bytes() const noexcept { return {Data(), size_}; }
    // Copies of the fields, each with its own data.
    std::vector<ExtraField> Fields() const;

    // Adds a field at the end; false, and nothing added, when its data is too long for its
    // 16-bit size.
    bool Add(const ExtraField& field);
    // Removes every field with one of the IDs.
    void Drop(std::initializer_list<std::uint16_t> ids);
    void clear() noexcept;

    friend bool operator==(const ItemExtraFields& a, const ItemExtraFields& b);
    friend bool operator==(const ItemExtraFields& a, const std::vector<ExtraField>& b) { return a.Fields() == b; }

private:
    void Assign(std::span<const std::uint8_t> bytes);

    static constexpr std::size_t kInPlace = 28;
    bool OnHeap() const noexcept { return size_ > kInPlace; }
    std::uint8_t* HeapBlock() const noexcept;
    const std::uint8_t* Data() const noexcept { return OnHeap() ? HeapBlock() : place_; }

    // The block itself, or the address of the allocated one; no alignment of its own, so that
    // the whole takes 32 bytes.
    std::uint8_t place_[kInPlace] = {};
    std::uint32_t size_ = 0;
};

// Writes header and data; false, and nothing written, when the data is too long for its
// 16-bit size.
bool WriteExtraField(ByteWriter& out, const ExtraField& field);
// Writes every field in order; false, and nothing written, when one of them can't be.
bool WriteExtraFields(ByteWriter& out, std::span<const ExtraField> fields);

}  // namespace ziplib
