// Benchmark: ModifyFileData on a 16 MiB file holding 100,000 pieces to remove, against a
// plain read and rewrite of the same file in the same run. Each round times both, one
// after the other; printed are the best and the median times and the median of the
// rounds' ratios (the steadiest figure on a busy machine).
//
//   wine build/x86/bin/plw_modify_bench.exe [folder]

#include "plugin_harness.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// 16 MiB is 16,777,216 bytes; makeContent fills exactly this many.
constexpr std::size_t kFileSize = 16u << 20;
constexpr std::size_t kPieces = 100000;
// Its 14 characters (sizeof less the terminator) are the piece length used in the size math and in
// the final check.
constexpr char kPiece[] = "[[plw-remove]]";
constexpr int kRounds = 15;

std::string makeContent()
{
    // A fixed seed, so every run and every round work on the same bytes.
    std::mt19937 random(1);
    const std::size_t pieceLength = sizeof kPiece - 1;
    // (16,777,216 − 100,000 × 14) / 100,000 = 153 bytes of room per piece.
    const std::size_t textPerPiece = (kFileSize - kPieces * pieceLength) / kPieces;
    std::string content;
    content.reserve(kFileSize + 256);
    std::string line;
    for (std::size_t i = 0; i < kPieces; ++i) {
        line.clear();
        // Letters, with a space about one time in twelve, until the line reaches 153 characters.
        while (line.size() < textPerPiece) {
            const char c = static_cast<char>('a' + random() % 26);
            line += (random() % 12 == 0) ? ' ' : c;
        }
        // Two characters are taken back for "\r\n", so each line is 151 + 14 + 2 = 167 bytes and
        // the 100,000 lines fill 16,700,000 bytes.
        line.resize(textPerPiece - 2);
        content += line;
        content += kPiece;
        content += "\r\n";
    }
    // The last 76,216 bytes are filled with 'z' to reach the exact size.
    content.resize(kFileSize, 'z');
    return content;
}

bool writeFile(const std::wstring& path, const std::string& bytes)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)
        && written == bytes.size();
    CloseHandle(file);
    return ok;
}

// Empty on open failure; a single ReadFile reads the whole file, and the text is cut to what was
// read, so a short read fails the size checks in wmain.
std::string readFile(const std::wstring& path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
        FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    LARGE_INTEGER size {};
    GetFileSizeEx(file, &size);
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    bytes.resize(got);
    CloseHandle(file);
    return bytes;
}

double milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes a copy, so sorting leaves the caller's order intact; that matters because ratios pair
// plain[i] with modify[i]. With 15 rounds, index 7 is the true middle; for an even count it takes
// the upper of the two middle values.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // An optional first argument picks the folder; otherwise the temporary folder is used.
    const std::wstring folder = argc > 1 ? argv[1] : temp;
    const std::wstring path = folder + L"\\plw_bench.txt";
    const std::string content = makeContent();

    std::vector<double> plain, modify;
    for (int round = 0; round < kRounds; ++round) {
        // The original content is restored before each timed part, so both parts start from the
        // same 16 MiB file.
        if (!writeFile(path, content))
            return 1;
        auto start = Clock::now();
        const std::string read = readFile(path);
        if (read.size() != content.size() || !writeFile(path, read))
            return 1;
        // The plain time covers both the read and the rewrite.
        plain.push_back(milliseconds(Clock::now() - start));

        if (!writeFile(path, content))
            return 1;
        // A fresh harness each round, created and given its parameters before the clock starts, so
        // only the call itself is timed.
        plw::test::PluginHarness plugin;
        if (!plugin.loaded())
            return 2;
        plugin.pushParameters({ path, L"[[plw-remove]]" });
        start = Clock::now();
        plugin.call("ModifyFileData");
        modify.push_back(milliseconds(Clock::now() - start));
        // Every piece must be gone, leaving 16,777,216 − 1,400,000 = 15,377,216 bytes; exit code 1
        // is a file error, 2 a plug-in that did not load, and 3 a wrong result.
        if (readFile(path).size() != content.size() - kPieces * (sizeof kPiece - 1))
            return 3;
    }
    DeleteFileW(path.c_str());
    const double plainBest = *std::min_element(plain.begin(), plain.end());
    const double modifyBest = *std::min_element(modify.begin(), modify.end());
    const double plainMedian = median(plain), modifyMedian = median(modify);
    std::printf("16 MiB, %u pieces removed, %d rounds      best     median\n", static_cast<unsigned>(kPieces), kRounds);
    std::printf("plain read and rewrite:       %8.1f ms %8.1f ms\n", plainBest, plainMedian);
    std::printf("ModifyFileData:               %8.1f ms %8.1f ms\n", modifyBest, modifyMedian);
    std::vector<double> ratios;
    for (std::size_t i = 0; i < plain.size(); ++i)
        ratios.push_back(modify[i] / plain[i]);
    std::printf("ratio of the times:           %8.2f    %8.2f\n", modifyBest / plainBest, modifyMedian / plainMedian);
    std::printf("median of the rounds' ratios: %8.2f\n", median(ratios));
    // A fixed-format line with the median, lowest and highest ratio, for scripts that read the
    // output.
    std::printf("RATIO modify-file %.3f %.3f %.3f\n", median(ratios),
        *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    return 0;
}
