// Test support: the prefix's hosts file, saved when a test starts and put back (content
// and attributes) when it ends.
#pragma once

#include <string>

namespace plw::test {

inline constexpr wchar_t kHostsPath[] = L"C:\\Windows\\System32\\drivers\\etc\\hosts";

class SavedHostsFile {
public:
    SavedHostsFile();
    ~SavedHostsFile();
    SavedHostsFile(const SavedHostsFile&) = delete;
    SavedHostsFile& operator=(const SavedHostsFile&) = delete;

    const std::string& original() const { return content_; }
    static std::string current();

private:
    std::string content_;
    unsigned long attributes_;
};

// A file's bytes; empty when it cannot be read.
std::string readBytes(const std::wstring& path);
bool writeBytes(const std::wstring& path, const std::string& bytes);

} // namespace plw::test
