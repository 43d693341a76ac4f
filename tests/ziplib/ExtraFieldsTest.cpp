// Guards the extra fields: an area is split without reading past it, whatever sizes and counts
// it claims; Zip64 values are present exactly when their header field is escaped; the AES and
// Unicode name fields keep their layouts; the central area always carries a fresh Zip64 field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "HexBytes.h"
#include "format/AesExtraField.h"
#include "format/ByteWriter.h"
#include "format/CentralHeader.h"
#include "format/ExtraField.h"
#include "format/LocalHeader.h"
#include "format/UnicodeNameExtraField.h"
#include "format/Zip64ExtraField.h"
#include "format/ZipConstants.h"

using namespace ziplib;
using ziptest::Hex;

namespace {

// Builds the expected value in the field's own order: uncompressed size, compressed size, local
// header offset, then disk. Each argument left out stays empty, so a case names only the values
// its escapes let through; Z64({}, 5) sets the compressed size alone.
Zip64ExtraField Z64(std::optional<std::uint64_t> uncompressed = {}, std::optional<std::uint64_t> compressed = {},
                    std::optional<std::uint64_t> offset = {}, std::optional<std::uint32_t> disk = {}) {
    return {uncompressed, compressed, offset, disk};
}

}  // namespace

TEST(ExtraFields, SplitsAnAreaWithoutReadingPastIt) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> area;
        std::vector<ExtraField> fields;
    };
    // Each field is a 2-byte id and a 2-byte size, both little-endian, then its data. In the third
    // case the second field claims 9 bytes but only 3 follow, so its data is those 3. In the fifth
    // case the first field takes 5 bytes and leaves 3, which is less than a 4-byte header, so the
    // scan ends with one field.
    const std::vector<Case> cases = {
        {"empty area", {}, {}},
        {"two fields", Hex("3412 0200 AABB | 7856 0000"), {{0x1234, Hex("AABB")}, {0x5678, {}}}},
        {"size past the area is cut to it", Hex("3412 0200 AABB | 7856 0900 01 02 03"),
         {{0x1234, Hex("AABB")}, {0x5678, Hex("010203")}}},
        {"size past the area, nothing left", Hex("7856 FFFF"), {{0x5678, {}}}},
        {"three bytes left: no header, scan ends", Hex("3412 0100 AA | 0100 08"), {{0x1234, Hex("AA")}}},
        {"header only half there", Hex("01"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fields = ParseExtraFields(c.area);
        EXPECT_EQ(fields, c.fields);
        // An item's block holds the same fields, written as they now stand.
        const ItemExtraFields kept = ItemExtraFields::FromArea(c.area);
        EXPECT_EQ(kept, c.fields);
        EXPECT_EQ(kept.Count(), c.fields.size());
        EXPECT_EQ(kept.Bytes().size(), ExtraFieldsLength(c.fields));
        // Adding up the data of all fields shows that no field received bytes from beyond the
        // area, even where a size claims more than there is.
        std::size_t inFields = 0;
        for (const auto& f : fields) inFields += f.data.size();
        EXPECT_LE(inFields, c.area.size());
    }
}

TEST(ExtraFields, WriteBackAsRead) {
    // Three fields of 4+8, 4+8 and 4+3 bytes make 31 in all. Writing them back must give the same
    // 31 bytes, so the parser neither drops nor reorders anything.
    const auto area = Hex("0100 0800 1122334455667788 | 4E55 0800 4E554358 00000000 | CAFE 0300 010203");
    const auto fields = ParseExtraFields(area);
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(ExtraFieldsLength(fields), area.size());
    ByteWriter w;
    EXPECT_TRUE(WriteExtraFields(w, fields));
    EXPECT_EQ(w.bytes(), area);

    // Data too long for the 16-bit size is refused before anything is written.
    const std::vector<ExtraField> tooLong = {{0x1234, Hex("AA")}, {0x5678, std::vector<std::uint8_t>(0x10000)}};
    ByteWriter w2;
    EXPECT_FALSE(WriteExtraFields(w2, tooLong));
    EXPECT_FALSE(WriteExtraField(w2, tooLong[1]));
    EXPECT_EQ(w2.size(), 0u);
}

TEST(ItemExtraFields, KeepsTheFieldsAsOneBlockInTheirOrder) {
    const auto area = Hex("0100 0800 1122334455667788 | 4E55 0800 4E554358 00000000 | CAFE 0300 010203");
    ItemExtraFields f = ItemExtraFields::FromArea(area);
    EXPECT_TRUE(std::ranges::equal(f.Bytes(), area));
    std::vector<std::uint16_t> ids;
    // Ids are read little-endian from the block, so the bytes CA FE give 0xFECA.
    for (const ExtraFieldView v : f) ids.push_back(v.id);
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{kZip64ExtraId, kUnicodeNameExtraId, 0xFECA}));

    // The copy is taken before the changes below, and the check after them shows that Drop and Add
    // on f leave the copy's block as it was.
    const ItemExtraFields copy = f;
    // Drop removes every field whose id is in the list. Add appends at the end, so what remains is
    // the 0xFECA field followed by the new 0x1234 field.
    f.Drop({kZip64ExtraId, kUnicodeNameExtraId});
    EXPECT_TRUE(f.Add({0x1234, Hex("AA")}));
    EXPECT_EQ(f, (std::vector<ExtraField>{{0xFECA, Hex("010203")}, {0x1234, Hex("AA")}}));
    EXPECT_TRUE(std::ranges::equal(copy.Bytes(), area)) << "a copy keeps its own block";

    // Data too long for the 16-bit size never gets in.
    EXPECT_FALSE(f.Add({0x5678, std::vector<std::uint8_t>(0x10000)}));
    EXPECT_EQ(f.Count(), 2u);
    // Building from a list applies the same size limit as Add: the overlong field is left out and
    // the field before it is kept.
    EXPECT_EQ(ItemExtraFields({{0x1234, Hex("AA")}, {0x5678, std::vector<std::uint8_t>(0x10000)}}),
              (std::vector<ExtraField>{{0x1234, Hex("AA")}}));
    f.Drop({0xFECA, 0x1234});
    EXPECT_TRUE(f.empty());
    EXPECT_EQ(f.begin(), f.end());
}

TEST(Zip64ExtraField, TakesTheValuesTheHeaderEscapes) {
    const auto eight = Hex("1111111111111111");
    // The data holds three 8-byte values and then one 4-byte value, 28 bytes in all. Only escaped
    // values are taken, in that fixed order, and each value takes the next free bytes. So with
    // only the compressed size escaped it is read from offset 0, not offset 8.
    const auto all = Hex("0100000001000000 0200000002000000 0300000003000000 04000000");
    struct Case {
        const char* name;
        Zip64Escapes escapes;
        std::vector<std::uint8_t> data;
        Zip64ExtraField expected;
    };
    // In the room-for-one case 10 bytes give 8 for the uncompressed size (9), and the 2 left over
    // cannot hold the compressed size, which stays empty. In the last case 4 bytes are too few for
    // the 8-byte size, so reading stops there: the disk is not taken from those 4 bytes, even
    // though they would be enough for it.
    const std::vector<Case> cases = {
        {"nothing escaped", {}, all, Z64()},
        {"all four", {true, true, true, true}, all,
         Z64(0x100000001ull, 0x200000002ull, 0x300000003ull, 0x00000004u)},
        // The uncompressed size is not there, so the compressed one comes first.
        {"compressed size alone", {false, true, false, false}, eight, Z64({}, 0x1111111111111111ull)},
        {"offset alone", {false, false, true, false}, eight, Z64({}, {}, 0x1111111111111111ull)},
        {"disk alone", {false, false, false, true}, Hex("07000000"), Z64({}, {}, {}, 7u)},
        {"sizes and disk", {true, true, false, true}, Hex("0900000000000000 0800000000000000 02000000"),
         Z64(9ull, 8ull, {}, 2u)},
        // A field shorter than its escapes keeps the escape values for what does not fit.
        {"room for one of two sizes", {true, true, false, false}, Hex("0900000000000000 0800"), Z64(9ull)},
        {"empty data", {true, true, true, true}, {}, Z64()},
        // The disk number must not be read out of the half-present size before it.
        {"size cut short, disk after it", {true, false, false, true}, Hex("05000000"), Z64()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Zip64ExtraField::Parse(c.data, c.escapes), c.expected);
    }
}

TEST(Zip64ExtraField, EscapesComeFromTheHeaderOrTheValues) {
    CentralHeader h;
    h.compressedSize = 0xFFFFFFFF;
    h.uncompressedSize = 0xFFFFFFFE;  // the largest size still written in place
    h.startDisk = 0xFFFF;
    // A size escapes only when it equals 0xFFFFFFFF, and the disk only when it equals 0xFFFF. So
    // 0xFFFFFFFE is read as a real size.
    EXPECT_EQ(Zip64Escapes::Of(h), (Zip64Escapes{false, true, false, true}));
    LocalHeader l;
    l.uncompressedSize = l.compressedSize = 0xFFFFFFFF;
    // A local header has no offset or disk field, so those two escapes are always false for it,
    // whatever its sizes are.
    EXPECT_EQ(Zip64Escapes::Of(l), (Zip64Escapes{true, true, false, false}));

    // From values, an escape is needed when a size or offset reaches 0xFFFFFFFF or the disk
    // reaches 65535. One below each limit still fits in place.
    EXPECT_EQ(Zip64Escapes::ForValues(0xFFFFFFFE, 0, 0, 65534), Zip64Escapes{});
    EXPECT_EQ(Zip64Escapes::ForValues(0xFFFFFFFF, 0x1'0000'0000, 0xFFFFFFFF, 65535),
              (Zip64Escapes{true, true, true, true}));
    EXPECT_FALSE(Zip64Escapes{}.any());
    EXPECT_TRUE((Zip64Escapes{false, false, false, true}.any()));
}

TEST(Zip64ExtraField, WritesOnlyWhatIsEscapedInOrder) {
    struct Case {
        const char* name;
        Zip64Escapes escapes;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"nothing: no field at all", {}, {}},
        {"item of 4,294,967,295 bytes", {true, false, false, false}, Hex("0100 0800 FFFFFFFF00000000")},
        {"disk 65535", {false, false, false, true}, Hex("0100 0400 FFFF0000")},
        {"everything", {true, true, true, true},
         Hex("0100 1C00 FFFFFFFF00000000 0000000001000000 8877665544332211 FFFF0000")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The values are given in the order uncompressed size, compressed size, offset, disk, and
        // Select keeps only those whose escape is set. For everything, the data is 8+8+8+4 = 28
        // bytes (0x1C), and FieldSize adds the 4-byte header to make 32. The disk is written in 4
        // bytes, FFFF0000, although the header field is 16 bits.
        const auto z = Zip64ExtraField::Select(c.escapes, 0xFFFFFFFF, 0x1'0000'0000, 0x1122334455667788, 0xFFFF);
        EXPECT_EQ(z.FieldSize(), c.bytes.size());
        ByteWriter w;
        z.Write(w);
        EXPECT_EQ(w.bytes(), c.bytes);
        // When something is written, parsing it back with the same escapes must give the same
        // value: reading and writing agree on order and widths.
        if (!c.bytes.empty()) {
            const auto fields = ParseExtraFields(c.bytes);
            ASSERT_EQ(fields.size(), 1u);
            EXPECT_EQ(fields[0], z.ToExtraField());
            EXPECT_EQ(Zip64ExtraField::Parse(fields[0].data, c.escapes), z);
        }
    }
}

TEST(CentralExtraArea, Zip64IsRecomputedAndWrittenFirst) {
    // As read from an archive: a Zip64 field that no longer matches the item, then others.
    const ItemExtraFields carried = {
        {0xCAFE, Hex("0102")},
        {kZip64ExtraId, Hex("0100000000000000 0200000000000000")},
        {kUnicodeNameExtraId, Hex("4E554358 01000000 4100")},
    };
    // These are the carried fields in their order with the Zip64 field removed. Ids and sizes are
    // little-endian, so 0xCAFE appears as FECA and the Unicode field's size as 0A00.
    const auto others = Hex("FECA 0200 0102 | 4E55 0A00 4E554358 01000000 4100");

    // Only the compressed size is escaped, so the new field holds one 8-byte value, 0x1'0000'0005,
    // written as 0500000001000000. It goes ahead of the carried fields and takes the place of the
    // stale 16-byte field.
    const auto now = Zip64ExtraField::Select({false, true, false, false}, 0, 0x1'0000'0005, 0, 0);
    ByteWriter w;
    ASSERT_TRUE(WriteCentralExtraArea(w, now, carried));
    EXPECT_EQ(w.bytes(), ziptest::Concat({Hex("0100 0800 0500000001000000"), others}));
    EXPECT_EQ(CentralExtraAreaLength(now, carried), w.size());

    // Values that fit in place again: the old Zip64 field is simply gone.
    ByteWriter w2;
    // An empty Zip64ExtraField writes no field at all, so the area is just the other fields.
    ASSERT_TRUE(WriteCentralExtraArea(w2, Zip64ExtraField{}, carried));
    EXPECT_EQ(w2.bytes(), others);
    EXPECT_EQ(CentralExtraAreaLength(Zip64ExtraField{}, carried), others.size());

    // An area past the 16-bit extra length would corrupt the header: refused, nothing written.
    const ItemExtraFields big = {{0x1111, std::vector<std::uint8_t>(0x8000)},
                                         {0x2222, std::vector<std::uint8_t>(0x8000)}};
    ByteWriter w3;
    EXPECT_FALSE(WriteCentralExtraArea(w3, now, big));
    EXPECT_EQ(w3.size(), 0u);
}

TEST(AesExtraField, Layout) {
    // The 7 bytes are a 16-bit version (2), a 16-bit vendor id, an 8-bit strength (3) and a 16-bit
    // method (8, deflate). The header id 0x9901 appears little-endian as 0199.
    const auto data = Hex("0200 4145 03 0800");
    const auto a = AesExtraField::Parse(data);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(*a, (AesExtraField{2, kAesVendorId, 3, kMethodDeflate}));
    const auto field = a->ToExtraField();
    EXPECT_EQ(field.id, kAesExtraId);
    EXPECT_EQ(field.data, data);
    ByteWriter w;
    WriteExtraField(w, field);
    EXPECT_EQ(w.bytes(), Hex("0199 0700 0200 4145 03 0800"));

    // One byte short of 7 is rejected, and so is an empty field; neither gives a partial value.
    EXPECT_FALSE(AesExtraField::Parse(Hex("0200 4145 03 08")).has_value());
    EXPECT_FALSE(AesExtraField::Parse({}).has_value());
}

TEST(UnicodeNameExtraField, ReadsOnlyAWholeTaggedName) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
        std::optional<std::u16string> expected;
    };
    // The data is a 4-byte tag, a 4-byte unit count and then that many 2-byte units. Parsing
    // succeeds only when the tag matches and all the counted units are present. Bytes after them
    // are ignored, as the stray-byte case shows, while a count even half a unit past the data
    // gives nothing.
    const std::vector<Case> cases = {
        {"Cyrillic and Latin", Hex("4E554358 04000000 1F04 3804 2E00 6100"), u"Пи.a"},
        {"empty name", Hex("4E554358 00000000"), u""},
        {"a stray byte after the units", Hex("4E554358 01000000 4100 00"), u"A"},
        {"another tag", Hex("4E554359 01000000 4100"), std::nullopt},
        {"tag alone", Hex("4E554358"), std::nullopt},
        {"shorter than the tag", Hex("4E55"), std::nullopt},
        {"count one past the data", Hex("4E554358 02000000 4100"), std::nullopt},
        {"count one past, by half a unit", Hex("4E554358 02000000 4100 42"), std::nullopt},
        // Would ask for 8 GiB if the count were trusted.
        {"huge count", Hex("4E554358 FFFFFFFF 4100"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto u = UnicodeNameExtraField::Parse(c.data);
        ASSERT_EQ(u.has_value(), c.expected.has_value());
        if (u) {
            EXPECT_EQ(u->name, *c.expected);
        }
    }
}

// The data holds 8 bytes of tag and count plus 2 bytes per unit, 16 in all for four units, which
// is the size 0x0010 in the header.
TEST(UnicodeNameExtraField, WritesTagCountAndUnits) {
    const auto field = UnicodeNameExtraField{u"Пи.a"}.ToExtraField();
    ASSERT_TRUE(field.has_value());
    ByteWriter w;
    ASSERT_TRUE(WriteExtraField(w, *field));
    // 12 + 2 x 4 bytes in all.
    EXPECT_EQ(w.bytes(), Hex("4E55 1000 4E554358 04000000 1F04 3804 2E00 6100"));

    const std::u16string longest(UnicodeNameExtraField::kMaxUnits, u'я');
    const auto fits = UnicodeNameExtraField{longest}.ToExtraField();
    ASSERT_TRUE(fits.has_value());
    EXPECT_EQ(fits->data.size(), 8 + 2 * longest.size());
    EXPECT_EQ(UnicodeNameExtraField::Parse(fits->data)->name, longest);
    // One unit past kMaxUnits makes no field, so the data never needs a size that the 16-bit
    // header cannot state.
    EXPECT_FALSE(UnicodeNameExtraField{longest + u'я'}.ToExtraField().has_value());
}

TEST(UnicodeNameExtraField, AnOverlongFieldTakesNothingFromTheComment) {
    // A central entry named "a" whose Unicode field claims 14 data bytes and 3 units, while the
    // extra area holds only 12 bytes; the comment after it is "xyz" in UTF-16.
    const auto entry = ziptest::Concat({
        Hex("504B0102 1400 1400 0000 0000 0000 0000 00000000 00000000 00000000 0100 0C00 0600 0000 0000 00000000 "
            "00000000"),
        ziptest::Bytes("a"),
        Hex("4E55 0E00 4E554358 03000000"),
        Hex("7800 7900 7A00"),
    });
    // The fixed part is 46 bytes. The header states a name of 1 byte, an extra length of 12 (0C00)
    // and a comment of 6 (0600), so RecordSize is 46 + 1 + 12 + 6 = 65, the length of the whole
    // entry.
    const auto h = CentralHeader::Parse(entry);
    ASSERT_TRUE(h.has_value());
    ASSERT_EQ(h->RecordSize(), entry.size());
    // The area is cut to the header's extra length and not to the end of the entry, so the field's
    // claim of 14 bytes shrinks to 12 − 4 = 8.
    const auto area = std::span(entry).subspan(CentralHeader::kSize + h->nameLength, h->extraLength);
    const auto fields = ParseExtraFields(area);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].data.size(), 8u);  // cut to the area
    // The 8 bytes hold the tag and a count of 3 but no units, so the field is rejected instead of
    // reading the comment's bytes as the name.
    EXPECT_FALSE(UnicodeNameExtraField::Parse(fields[0].data).has_value());
}
