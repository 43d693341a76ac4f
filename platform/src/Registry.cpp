/*
 * Keeps registry keys as sections of one UTF-8 INI file. Each Registry holds an absolute key path,
 * made of the root name and backslash-separated parts, as its current key, and reads and writes
 * the section of that path through its IniFile. RegIniFile keeps a Registry opened on its key and
 * copies it for each read or write, so its own current key never moves. A key exists when its own
 * section or any section below it does.
 */
#include "platform/Registry.h"

#include <system_error>

#include "platform/FileError.h"
#include "platform/Unicode.h"
#include "platform/XdgDirs.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

// An empty name stands for the key's default value.
std::string ValueKey(std::string_view name) { return name.empty() ? "@" : std::string(name); }

// "a\\b\" -> "a\b": the registry takes either separator and ignores doubled and trailing ones.
std::string CleanKey(std::string_view key) {
    std::string out;
    for (char c : key) {
        if (c == '/') c = '\\';
        // A separator at the start is dropped too: "\x/y" becomes "x\y".
        if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(std::string_view(text).substr(0, prefix.size()), prefix);
}

}  // namespace

fs::path RegistryFilePath() { return XdgConfigHome() / "Vantor Company" / "registry.ini"; }

Registry::Registry(RegRoot root)
    : root_(root == RegRoot::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_CLASSES_ROOT"),
      current_(root_),
      store_(RegistryFilePath(), IniEncoding::Utf8) {}

std::string Registry::Absolute(std::string_view key) const {
    // The leading separator is tested on the raw key because CleanKey drops it, so "\Software"
    // resolves to root_ + "\Software" whatever the current key is.
    const bool fromRoot = !key.empty() && (key.front() == '\\' || key.front() == '/');
    const std::string rel = CleanKey(key);
    const std::string& base = fromRoot ? root_ : current_;
    return rel.empty() ? base : base + "\\" + rel;
}

bool Registry::KeyExists(std::string_view key) const {
    const std::string path = Absolute(key);
    // The root has no section of its own, yet it always exists.
    if (path == root_) return true;
    // The trailing "\" stops a section "…\Software" from matching the key "…\Soft". A key with
    // only subkeys counts as existing.
    const std::string below = path + "\\";
    for (const auto& section : store_.ReadSections())
        if (EqualsNoCase(section, path) || StartsWithNoCase(section, below)) return true;
    return false;
}

bool Registry::OpenKey(std::string_view key, bool canCreate) {
    const std::string path = Absolute(key);
    if (!KeyExists(key)) {
        if (!canCreate) return false;
        // This form throws std::filesystem::error when the folder cannot be made. The writers
        // below ignore that error and leave the failure to the file write.
        fs::create_directories(store_.FileName().parent_path());
        store_.CreateSection(path);
    }
    current_ = path;
    return true;
}

void Registry::CloseKey() { current_ = root_; }

bool Registry::ValueExists(std::string_view name) const { return store_.ValueExists(current_, ValueKey(name)); }

std::string Registry::ReadString(std::string_view name) const {
    return store_.ReadString(current_, ValueKey(name), "");
}

void Registry::WriteString(std::string_view name, std::string_view value) {
    std::error_code ec;
    fs::create_directories(store_.FileName().parent_path(), ec);
    store_.WriteString(current_, ValueKey(name), value);
}

void Registry::WriteStrings(std::string_view key, const std::vector<std::pair<std::string, std::string>>& values) {
    std::error_code ec;
    fs::create_directories(store_.FileName().parent_path(), ec);
    std::vector<std::pair<std::string, std::string>> named;
    // Names are mapped as in WriteString, so "" lands under "@".
    for (const auto& [name, value] : values) named.emplace_back(ValueKey(name), value);
    store_.WriteStrings(Absolute(key), named);
}

RegIniFile::RegIniFile(std::string_view keyBelowCurrentUser) : reg_(RegRoot::CurrentUser) {
    reg_.OpenKey(keyBelowCurrentUser, true);
}

bool RegIniFile::OpenKey(std::string_view key, bool canCreate) { return reg_.OpenKey(key, canCreate); }

bool RegIniFile::KeyExists(std::string_view key) const { return reg_.KeyExists(key); }

std::string RegIniFile::ReadString(std::string_view section, std::string_view ident, std::string_view def) const {
    // Working on a copy leaves reg_'s current key where it was.
    Registry sub = reg_;
    // ReadString gives "" for a missing value, so ValueExists is what tells a missing value, which
    // gives def, from an empty one.
    if (!sub.OpenKey(section, false) || !sub.ValueExists(ident)) return std::string(def);
    return sub.ReadString(ident);
}

void RegIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
    Registry sub = reg_;
    // Making a missing section is a file replacement of its own, before the value's write.
    // WriteStrings does both in one.
    sub.OpenKey(section, true);
    sub.WriteString(ident, value);
}

void RegIniFile::WriteStrings(std::string_view section, const std::vector<std::pair<std::string, std::string>>& values) {
    reg_.WriteStrings(section, values);
}

}  // namespace platform
