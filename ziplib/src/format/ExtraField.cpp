/*
 * Splits ZIP extra fields out of a stored area, writes them back, and keeps one item's fields as
 * one compact block of bytes. ParseExtraFields and FromArea read an area as stored and cut any
 * field that runs past its end. ItemExtraFields holds the block inside its 28-byte buffer, or,
 * when the block is longer, in one heap block whose address sits in that buffer; size_ decides
 * which. Construction, Add, Drop and copying each build a byte vector with AppendField and pass it
 * to Assign. The iterator walks the block by the sizes in the field headers, so every path must
 * leave it split into whole fields.
 */
#include "format/ExtraField.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "format/ByteReader.h"
#include "format/ByteWriter.h"

namespace ziplib {

std::vector<ExtraField> ParseExtraFields(std::span<const std::uint8_t> area) {
    std::vector<ExtraField> fields;
    ByteReader r(area);
    // Fewer than 4 bytes left end the scan and are dropped, so a 3-byte tail after the last field
    // yields nothing.
    while (r.remaining() >= kExtraFieldHeaderSize) {
        ExtraField f;
        f.id = r.U16();
        const std::uint16_t declared = r.U16();
        // A size past the area is cut to what remains: with 6 bytes left after a header that
        // declares 20, the field gets 6 bytes and the loop ends with 0 remaining.
        const auto data = r.Bytes(std::min<std::size_t>(declared, r.remaining()));
        f.data.assign(data.begin(), data.end());
        fields.push_back(std::move(f));
    }
    return fields;
}

namespace {

// Reads a little-endian 16-bit value; callers make sure both bytes lie inside the block.
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// The size is cast to 16 bits, so callers pass data of at most kMaxExtraData bytes.
void AppendField(std::vector<std::uint8_t>& out, std::uint16_t id, std::span<const std::uint8_t> data) {
    const auto size = static_cast<std::uint16_t>(data.size());
    const std::uint8_t header[kExtraFieldHeaderSize] = {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8),
                                                       static_cast<std::uint8_t>(size),
                                                       static_cast<std::uint8_t>(size >> 8)};
    out.insert(out.end(), header, header + kExtraFieldHeaderSize);
    out.insert(out.end(), data.begin(), data.end());
}

}  // namespace

static_assert(sizeof(ItemExtraFields) == 32, "a directory holds one per item");

// No bounds check: this relies on the block splitting exactly into whole fields, so at_ is a
// header inside the block or equals end().
ExtraFieldView ItemExtraFields::Iterator::operator*() const {
    return {Le16(at_), std::span<const std::uint8_t>(at_ + kExtraFieldHeaderSize, Le16(at_ + 2))};
}

ItemExtraFields::Iterator& ItemExtraFields::Iterator::operator++() {
    // From the last field this lands exactly on Data() + size_, which end() compares equal to.
    at_ += kExtraFieldHeaderSize + Le16(at_ + 2);
    return *this;
}

ItemExtraFields::ItemExtraFields(std::initializer_list<ExtraField> fields)
    : ItemExtraFields(std::span<const ExtraField>(fields.begin(), fields.size())) {}

ItemExtraFields::ItemExtraFields(std::span<const ExtraField> fields) {
    std::vector<std::uint8_t> bytes;
    for (const ExtraField& f : fields)
        if (f.data.size() <= kMaxExtraData) AppendField(bytes, f.id, f.data);
    Assign(bytes);
}

// The buffer is copied whole, so a heap block's address moves with it; zeroing other.size_ makes
// other empty and in place, so its destructor frees nothing.
ItemExtraFields::ItemExtraFields(ItemExtraFields&& other) noexcept {
    std::memcpy(place_, other.place_, kInPlace);
    size_ = std::exchange(other.size_, 0);
}

ItemExtraFields& ItemExtraFields::operator=(const ItemExtraFields& other) {
    if (this != &other) Assign(other.Bytes());
    return *this;
}

ItemExtraFields& ItemExtraFields::operator=(ItemExtraFields&& other) noexcept {
    if (this == &other) return *this;
    // Frees this object's own heap block first, since the memcpy overwrites the address kept in
    // place_.
    clear();
    std::memcpy(place_, other.place_, kInPlace);
    size_ = std::exchange(other.size_, 0);
    return *this;
}

std::uint8_t* ItemExtraFields::HeapBlock() const noexcept {
    std::uint8_t* block;
    // The address is stored unaligned in place_, so it is copied out rather than read through a
    // cast pointer; it is meaningful only while OnHeap().
    std::memcpy(&block, place_, sizeof block);
    return block;
}

ItemExtraFields ItemExtraFields::FromArea(std::span<const std::uint8_t> area) {
    // A well-formed area, the usual kind, is taken as it stands; otherwise the fields are
    // written anew: a field that runs past the area gets the size it has, and a tail too
    // short for a header is dropped.
    std::size_t at = 0;
    // Walks whole fields; at stops at the end of the last field lying wholly inside the area.
    while (area.size() - at >= kExtraFieldHeaderSize) {
        const std::size_t next = at + kExtraFieldHeaderSize + Le16(area.data() + at + 2);
        if (next > area.size()) break;
        at = next;
    }
    ItemExtraFields out;
    if (at == area.size()) {
        out.Assign(area);
        return out;
    }
    // Keeps the well-formed prefix: in a 12-byte area holding an 8-byte field followed by a header
    // that declares 10 bytes, at is 8.
    std::vector<std::uint8_t> bytes(area.begin(), area.begin() + static_cast<std::ptrdiff_t>(at));
    bytes.reserve(area.size());
    // The overrunning field is rewritten with the data it really has, in that example 0 bytes, so
    // its header then says 0; this is below the declared size, so it fits 16 bits.
    if (area.size() - at >= kExtraFieldHeaderSize)
        AppendField(bytes, Le16(area.data() + at), area.subspan(at + kExtraFieldHeaderSize));
    out.Assign(bytes);
    return out;
}

std::size_t ItemExtraFields::Count() const { return static_cast<std::size_t>(std::distance(begin(), end())); }

std::vector<ExtraField> ItemExtraFields::Fields() const {
    std::vector<ExtraField> out;
    for (const ExtraFieldView f : *this) out.push_back({f.id, {f.data.begin(), f.data.end()}});
    return out;
}

bool ItemExtraFields::Add(const ExtraField& field) {
    if (field.data.size() > kMaxExtraData) return false;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(size_ + kExtraFieldHeaderSize + field.data.size());
    // The view stays valid until Assign, which copies the bytes before it frees anything.
    const auto now = Bytes();
    bytes.assign(now.begin(), now.end());
    AppendField(bytes, field.id, field.data);
    Assign(bytes);
    return true;
}

void ItemExtraFields::Drop(std::initializer_list<std::uint16_t> ids) {
    std::vector<std::uint8_t> bytes;
    // Every copy of a listed ID is removed; an ID with no matching field changes nothing.
    for (const ExtraFieldView f : *this)
        if (std::find(ids.begin(), ids.end(), f.id) == ids.end()) AppendField(bytes, f.id, f.data);
    Assign(bytes);
}

void ItemExtraFields::clear() noexcept {
    if (OnHeap()) delete[] HeapBlock();
    size_ = 0;
}

bool operator==(const ItemExtraFields& a, const ItemExtraFields& b) {
    return std::ranges::equal(a.Bytes(), b.Bytes());
}

void ItemExtraFields::Assign(std::span<const std::uint8_t> bytes) {
    // Allocated exactly as large as the fields: the block is held for as long as the archive
    // is open. `bytes` may be this block's own, so it is copied before the old one goes.
    std::uint8_t* block = nullptr;
    // Examples: 24 bytes stay in place_, while 40 bytes get a 40-byte block whose address goes
    // into place_.
    if (bytes.size() > kInPlace) {
        block = new std::uint8_t[bytes.size()];
        std::copy(bytes.begin(), bytes.end(), block);
    }
    // The in-place case goes through small because bytes may point into place_, which clear and
    // the final copy overwrite.
    std::uint8_t small[kInPlace];
    if (!block && !bytes.empty()) std::copy(bytes.begin(), bytes.end(), small);
    clear();
    size_ = static_cast<std::uint32_t>(bytes.size());
    if (block) std::memcpy(place_, &block, sizeof block);
    else if (size_ > 0) std::memcpy(place_, small, size_);
}

std::size_t ExtraFieldsLength(std::span<const ExtraField> fields) noexcept {
    std::size_t total = 0;
    // Fields with 5 and 0 data bytes take 4+5 + 4+0 = 13 bytes.
    for (const auto& f : fields) total += kExtraFieldHeaderSize + f.data.size();
    return total;
}

bool WriteExtraField(ByteWriter& out, const ExtraField& field) {
    if (field.data.size() > kMaxExtraData) return false;
    out.U16(field.id);
    out.U16(field.DataSize());
    out.Bytes(field.data);
    return true;
}

bool WriteExtraFields(ByteWriter& out, std::span<const ExtraField> fields) {
    // All sizes are checked before the first write, so a failure leaves nothing half written.
    for (const auto& f : fields)
        if (f.data.size() > kMaxExtraData) return false;
    for (const auto& f : fields) WriteExtraField(out, f);
    return true;
}

}  // namespace ziplib
