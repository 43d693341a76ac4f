// Test support for the item-data engine and extraction: archives made at run time by other
// tools, read into directory items by a small reader of the records, and an engine context and
// output that record what the engine did.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Tools.h"
#include "directory/TDirItem.h"
#include "engine/ItemDataContext.h"
#include "format/AesExtraField.h"
#include "format/ByteReader.h"
#include "format/CentralHeader.h"
#include "format/EndRecord.h"
#include "format/ExtraField.h"
#include "format/Zip64EndRecord.h"
#include "format/Zip64ExtraField.h"
#include "format/Zip64Locator.h"
#include "format/ZipConstants.h"
#include "output/ItemOutput.h"
#include "platform/Unicode.h"
#include "ziplib/TMemoryStream.h"

namespace zipfixtures {

using Bytes = std::vector<std::uint8_t>;

using testsupport::HaveTool;
using testsupport::RunShell;

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector, because the
// stream iterator starts at its end.
inline Bytes LoadBytes(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Makes the parent folders first and truncates an existing file, so the result holds exactly `b`.
inline void SaveBytes(const std::filesystem::path& p, const Bytes& b) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Text that compresses like real text: words drawn with a fixed seed.
inline std::string MakeText(std::size_t n, unsigned seed = 1) {
    // Each step picks one of these 16 words by bits 16 and up of the state, so the same seed
    // always gives the same text.
    static const char* words[] = {"archive", "item", "the", "of", "folder", "catalog", "book", "story",
                                  "reader", "update", "and", "a", "page", "cover", "skin", "window"};
    std::string s;
    // The extra 16 covers the last word and separator that overshoot `n` before the resize cuts
    // them.
    s.reserve(n + 16);
    std::uint32_t x = seed * 2654435761u + 1;
    while (s.size() < n) {
        x = x * 1103515245u + 12345u;
        s += words[(x >> 16) % 16];
        // A line end follows about one word in eleven, when (x >> 8) % 11 is 0; otherwise a space.
        s += ((x >> 8) % 11 == 0) ? '\n' : ' ';
    }
    // Cuts the overshoot so the text is exactly `n` bytes, possibly ending mid-word.
    s.resize(n);
    return s;
}

// Bytes with no repeating pattern, for data that does not compress; the same seed always gives the
// same bytes.
inline std::string MakeRandom(std::size_t n, unsigned seed = 7) {
    std::string s(n, '\0');
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (auto& c : s) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // Each byte is bits 24 to 31 of the state after its three shift-and-xor steps.
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// An archive read the way the directory loader reads it: end record (Zip64 when escaped), then
// every central header with its name and extra fields, the Zip64 values behind the escapes and
// the real method of AES items.
struct Archive {
    Bytes bytes;
    std::vector<ziplib::TDirItem> items;
    // Stays -1 when ParseArchive finds no end record; it is handed to
    // ScriptedContext::directoryStart by tests.
    std::int64_t directoryStart = -1;

    const ziplib::TDirItem& Item(std::u16string_view name) const {
        for (const auto& it : items)
            if (it.Name == name) return it;
        ADD_FAILURE() << "no item " << platform::Utf16ToUtf8(name);
        // Reports a non-fatal failure and still returns an item, so the test goes on to its other
        // checks.
        return items.front();
    }
    std::size_t IndexOf(std::u16string_view name) const {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].Name == name) return i;
        ADD_FAILURE() << "no item " << platform::Utf16ToUtf8(name);
        return 0;
    }
    // The offset of the item's data (after its local header), for tests that damage it.
    std::size_t DataOffset(const ziplib::TDirItem& it) const {
        // An escaped 32-bit offset means the real one came from the Zip64 extra field into
        // LocalHeaderOffset.
        const std::size_t at = it.Header.localHeaderOffset == ziplib::kEscape32 ? it.LocalHeaderOffset
                                                                                 : it.Header.localHeaderOffset;
        ziplib::ByteReader r(bytes);
        // The local header is 30 fixed bytes, with its own name and extra lengths at 26 and 28;
        // for a header at 100 with an 8-byte name and no extra, data begins at 138.
        return at + 30 + r.U16At(at + 26) + r.U16At(at + 28);
    }
};

inline Archive ParseArchive(Bytes bytes) {
    using namespace ziplib;
    Archive a;
    a.bytes = std::move(bytes);
    const std::span<const std::uint8_t> all(a.bytes);
    // Only the last window of bytes can hold the end record; a shorter file is searched whole.
    const std::size_t tailSize = std::min(all.size(), kEndRecordSearchWindow);
    const auto tail = all.subspan(all.size() - tailSize);
    const auto at = FindEndRecord(tail, kEndRecordSignature);
    if (!at) {
        ADD_FAILURE() << "no end record";
        return a;
    }
    // Turns the hit's offset within the tail into an offset within the whole archive.
    const std::size_t eocdPos = all.size() - tailSize + *at;
    const EndRecord eocd = *EndRecord::Parse(all.subspan(eocdPos));
    std::uint64_t count = eocd.totalEntries;
    std::uint64_t cd = eocd.directoryOffset;
    // Either escape means the real count or offset lives in the Zip64 end record.
    if (eocd.directoryOffset == kEscape32 || eocd.totalEntries == kEscape16) {
        // The Zip64 locator sits directly before the end record; the size check keeps the
        // subtraction from going below zero.
        const auto loc = eocdPos >= Zip64Locator::kSize ? Zip64Locator::Parse(all.subspan(eocdPos - Zip64Locator::kSize))
                                                        : std::nullopt;
        if (loc && loc->signature == kZip64LocatorSignature) {
            const auto z = *Zip64EndRecord::Parse(all.subspan(loc->zip64EndOffset));
            count = z.totalEntries;
            cd = z.directoryOffset;
        } else {
            cd = eocdPos - eocd.directorySize;  // a pipe-made archive: escapes but no Zip64 records
        }
    }
    a.directoryStart = static_cast<std::int64_t>(cd);
    std::size_t pos = cd;
    // Stops at the first record that is not a central header, so later items are missing from
    // `items`.
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto h = CentralHeader::Parse(all.subspan(pos));
        if (!h || h->signature != kCentralHeaderSignature) {
            ADD_FAILURE() << "bad central header " << i;
            break;
        }
        TDirItem it;
        it.Header = *h;
        // The name follows the fixed header, and the extra area follows the name.
        const auto name = all.subspan(pos + CentralHeader::kSize, h->nameLength);
        it.Name = platform::Utf8ToUtf16(std::string(name.begin(), name.end()));
        it.ExtraFields = ItemExtraFields::FromArea(all.subspan(pos + CentralHeader::kSize + h->nameLength, h->extraLength));
        // The header's own values go in first; a Zip64 extra field below replaces the ones that
        // were escaped.
        it.UncompressedSize = h->uncompressedSize;
        it.CompressedSize = h->compressedSize;
        it.LocalHeaderOffset = h->localHeaderOffset;
        it.StartDisk = h->startDisk;
        it.Method = h->method;
        for (const ExtraFieldView f : it.ExtraFields) {
            if (f.id == kZip64ExtraId) {
                // The Zip64 field holds only the values whose header fields are escaped, so the
                // escapes say which values it holds.
                const auto z = Zip64ExtraField::Parse(f.data, Zip64Escapes::Of(*h));
                if (z.uncompressedSize) it.UncompressedSize = *z.uncompressedSize;
                if (z.compressedSize) it.CompressedSize = *z.compressedSize;
                if (z.localHeaderOffset) it.LocalHeaderOffset = *z.localHeaderOffset;
                if (z.startDisk) it.StartDisk = *z.startDisk;
                it.HasZip64 = 1;
            } else if (f.id == kAesExtraId) {
                if (const auto aes = AesExtraField::Parse(f.data)) {
                    it.EncryptionStrength = aes->keyStrength;
                    // An AES item's header names the AES method; the real compression method is in
                    // this extra field.
                    it.Method = aes->method;
                }
            }
        }
        a.items.push_back(std::move(it));
        // Steps past the header, name, extra and comment to the next record.
        pos += h->RecordSize();
    }
    return a;
}

inline Archive LoadArchive(const std::filesystem::path& p) { return ParseArchive(LoadBytes(p)); }

// Collects what the engine writes; can refuse writes after a given number of bytes.
class MemoryOutput : public ziplib::ItemOutput {
public:
    // Counts every call, refused or not; a refused block adds nothing, so with refuseAfter 100 and
    // 90 bytes held, a 20-byte block returns false and data stays at 90 bytes.
    bool Write(std::span<const std::uint8_t> block) override {
        ++writes;
        if (refuseAfter && data.size() + block.size() > *refuseAfter) return false;
        data.insert(data.end(), block.begin(), block.end());
        return true;
    }
    std::string Text() const { return std::string(data.begin(), data.end()); }

    Bytes data;
    int writes = 0;
    std::optional<std::size_t> refuseAfter;
};

// The archiver side of the engine, scripted: passwords to answer with, a cancel after so many
// bytes, volumes to continue on.
class ScriptedContext : public ziplib::ItemDataContext {
public:
    std::string Password() override { return password; }
    ziplib::PasswordReply AskPassword(const ziplib::TDirItem&, std::string& pw) override {
        ++asked;
        // With no scripted replies left, the item is skipped and `pw` is left as it was.
        if (replies.empty()) return ziplib::PasswordReply::Skip;
        // Replies are used in order, one per question.
        auto [reply, next] = replies.front();
        replies.pop_front();
        pw = next;
        return reply;
    }
    void Progress(const ziplib::TDirItem&, std::uint64_t position, std::uint64_t total) override {
        ++progressCalls;
        lastPosition = position;
        lastTotal = total;
        // Once progress reaches the threshold, Cancelled answers true from then on.
        if (cancelAtPosition && position >= *cancelAtPosition) cancelled = true;
    }
    bool Cancelled() override { return cancelled; }
    bool SingleVolume() override { return !multiVolume; }
    std::int64_t CentralDirectoryStart() override { return directoryStart; }
    // Hands out the queued volumes in order and keeps the open one in `current`, so the returned
    // pointer stays valid until the next call; nullptr when none are left.
    ziplib::TStream* OpenNextVolume() override {
        if (volumes.empty()) return nullptr;
        current = std::move(volumes.front());
        volumes.pop_front();
        ++volumesOpened;
        return current.get();
    }

    std::string password;
    std::deque<std::pair<ziplib::PasswordReply, std::string>> replies;
    int asked = 0;
    int progressCalls = 0;
    std::uint64_t lastPosition = 0, lastTotal = 0;
    // Unset means progress never cancels.
    std::optional<std::uint64_t> cancelAtPosition;
    bool cancelled = false;
    bool multiVolume = false;
    // Returned by CentralDirectoryStart; tests usually copy Archive::directoryStart here.
    std::int64_t directoryStart = -1;
    std::deque<std::unique_ptr<ziplib::TStream>> volumes;
    std::unique_ptr<ziplib::TStream> current;
    int volumesOpened = 0;
};

inline std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A memory stream over archive bytes, positioned at an item's local header.
inline std::unique_ptr<ziplib::TMemoryStream> StreamAt(const Bytes& bytes, std::uint64_t offset) {
    // The stream reads the archive's bytes as they are; `offset` is usually an item's local header
    // offset from the parsed directory.
    auto s = std::make_unique<ziplib::TMemoryStream>(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    s->Seek(static_cast<std::int64_t>(offset), ziplib::TSeekOrigin::soBeginning);
    return s;
}

}  // namespace zipfixtures
