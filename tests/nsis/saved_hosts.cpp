/*
 * Keeps the hosts file's bytes and attributes from construction and writes them back at
 * destruction. Helpers read and write whole files in chunks of at most 1 MiB.
 */
#include "saved_hosts.h"

#include "win_handles.h"

namespace plw::test {

std::string readBytes(const std::wstring& path)
{
    // The sharing flags let the read succeed while others hold the file open for writing or
    // deletion.
    const z7::unique_file file(CreateFileW(path.c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size {};
    if (!file || !GetFileSizeEx(file.get(), &size))
        return {};
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        const auto piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        // A zero-byte read (end of file) or a failed read stops the loop.
        if (!ReadFile(file.get(), bytes.data() + done, piece, &got, nullptr) || got == 0)
            break;
        done += got;
    }
    // Trims to what was read, so a file that shrank or a read that failed returns only the bytes
    // obtained.
    bytes.resize(done);
    return bytes;
}

bool writeBytes(const std::wstring& path, const std::string& bytes)
{
    const z7::unique_file file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    for (std::size_t done = 0; done < bytes.size();) {
        DWORD written = 0;
        const auto piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
        // A failed write abandons the file partway and reports false.
        if (!WriteFile(file.get(), bytes.data() + done, piece, &written, nullptr))
            return false;
        done += written;
    }
    return true;
}

SavedHostsFile::SavedHostsFile()
    : content_(readBytes(kHostsPath))
    , attributes_(GetFileAttributesW(kHostsPath))
{
}

SavedHostsFile::~SavedHostsFile()
{
    // Attributes are cleared first, because a hidden or read-only attribute on an existing file
    // makes the CREATE_ALWAYS open fail.
    SetFileAttributesW(kHostsPath, FILE_ATTRIBUTE_NORMAL);
    writeBytes(kHostsPath, content_);
    // When the file was missing at the start, it is left behind empty, with normal attributes.
    if (attributes_ != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesW(kHostsPath, attributes_);
}

std::string SavedHostsFile::current()
{
    return readBytes(kHostsPath);
}

} // namespace plw::test
