/*
 * Implements the shared soak and benchmark helpers. probe runs z7_probe.exe on a process and
 * parses the handles= and private= fields of its output into ProcessFigures, which flat and
 * printSoak then judge and print as a start and end pair. KeyFolder sets Z7VKEY_DIR to its
 * temporary folder while it lives and hands key and state-file work to the vkey store functions.
 * benchKey, readWholeFile and readBenchCertificates build keys and load fixtures, while spread and
 * nowMilliseconds serve the timing runs.
 */
#include "perf_support.h"

#include "child_process.h"
#include "public_blob.h"
#include "vkey_store.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace z7::perf {
namespace {

// Passed to runProgram as the wait limit for z7_probe.exe.
constexpr DWORD kProbeWaitMs = 60000;

std::string parseField(const std::string& line, const char* name)
{
    const std::string key = std::string(" ") + name + "=";
    // A space in front of both the key and the line makes only whole field names match, even for a
    // field at the very start. For "handles=12 private=4096" and "private", the key " private=" is
    // found at 11 in the padded line; start = 11 + 9 - 1 = 19, where "4096" begins in the unpadded
    // line.
    const std::size_t at = (" " + line).find(key);
    if (at == std::string::npos)
        return {};
    const std::size_t start = at + key.size() - 1;
    // The value ends at a space or a line break, or else at the end of the line.
    const std::size_t end = line.find_first_of(" \r\n", start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

double percent(long long from, long long to)
{
    // A zero start gives 0 instead of dividing by zero; going from 200 to 210 gives 5.0.
    return from > 0 ? 100.0 * static_cast<double>(to - from) / static_cast<double>(from) : 0.0;
}

} // namespace

std::wstring programFolder() { return test::binFolder(); }

std::optional<ProcessFigures> probe(DWORD pid)
{
    const test::Finished run
        = test::runProgram(L"z7_probe.exe", std::to_wstring(pid), kProbeWaitMs);
    if (run.exitCode != 0)
        return std::nullopt;
    ProcessFigures figures;
    const std::string handles = parseField(run.output, "handles");
    const std::string bytes = parseField(run.output, "private");
    // A missing field comes back empty, so the figures are only marked ok when both numbers were
    // found.
    if (handles.empty() || bytes.empty())
        return std::nullopt;
    figures.handles = std::stoll(handles);
    figures.privateBytes = std::stoll(bytes);
    figures.ok = true;
    return figures;
}

bool flat(const SoakFigures& f, double tolerance)
{
    // A positive start is required, so a zero start is never flat; with the default 0.01, a start
    // of 400 handles may end anywhere from 396 to 404.
    const auto within = [tolerance](long long from, long long to) {
        return from > 0
            && std::abs(static_cast<double>(to - from)) <= tolerance * static_cast<double>(from);
    };
    return within(f.start.handles, f.end.handles)
        && within(f.start.privateBytes, f.end.privateBytes);
}

void printSoak(const char* name, int calls, const SoakFigures& f)
{
    std::printf("%-24s %5d calls  handles %5lld -> %5lld (%+lld, %+.2f %%)  private %9lld -> %9lld "
                "(%+lld, %+.2f %%)  %s\n",
        name, calls, f.start.handles, f.end.handles, f.end.handles - f.start.handles,
        percent(f.start.handles, f.end.handles), f.start.privateBytes, f.end.privateBytes,
        f.end.privateBytes - f.start.privateBytes,
        percent(f.start.privateBytes, f.end.privateBytes), flat(f) ? "flat" : "NOT FLAT");
    // Flushed so that each line appears at once, even when stdout is a pipe.
    std::fflush(stdout);
}

KeyFolder::KeyFolder() { SetEnvironmentVariableW(L"Z7VKEY_DIR", path().c_str()); }

KeyFolder::~KeyFolder() { SetEnvironmentVariableW(L"Z7VKEY_DIR", nullptr); }

bool KeyFolder::plug(std::uint32_t slot, const vkey::VirtualKey& key)
{
    return vkey::saveKey(slot, key);
}
bool KeyFolder::pull(std::uint32_t slot) { return vkey::removeKey(slot); }
std::optional<vkey::VirtualKey> KeyFolder::read(std::uint32_t slot) const
{
    return vkey::loadKey(slot);
}

bool KeyFolder::queueAnswers(const std::vector<std::string>& answers)
{
    std::string text;
    for (const auto& answer : answers)
        text += answer + "\n";
    // Each answer becomes one line of answers.txt, in the order given.
    return vkey::writeStateFile(L"answers.txt", text);
}

void KeyFolder::clearLogs()
{
    vkey::removeStateFile(L"calls.log");
    vkey::removeStateFile(L"shown.log");
}

std::size_t KeyFolder::callsStartingWith(const std::string& prefix) const
{
    const std::string text = vkey::readStateFile(L"calls.log").value_or("");
    std::size_t count = 0;
    // Only line starts are compared, since the scan jumps past each newline; a last line without a
    // newline is still checked before the loop stops. For "open\nopen x\nclose" and the prefix
    // "open", the count is 2.
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, prefix.size(), prefix) == 0)
            ++count;
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return count;
}

vkey::VirtualKey benchKey(const std::string& serial, const std::string& device,
    std::size_t containers, const std::vector<std::vector<std::uint8_t>>& certificates)
{
    vkey::VirtualKey key;
    key.serial = serial;
    key.device = device;
    key.label = "bench";
    // Any RSA public key will do: the suite only asks whether the pair exists.
    std::vector<std::uint8_t> modulus(256);
    // The bytes follow i * 7 + 1 modulo 256 (1, 8, 15, ...), so every container of every bench key
    // gets the same public key.
    for (std::size_t i = 0; i < modulus.size(); ++i)
        modulus[i] = static_cast<std::uint8_t>(i * 7 + 1);
    const std::vector<std::uint8_t> publicKey = vkeytool::rsaPublicKeyBlob(modulus);
    std::size_t next = 0;
    for (std::size_t c = 0; c < containers; ++c) {
        char name[32];
        std::snprintf(name, sizeof name, "PLW-BENCH-%02u", static_cast<unsigned>(c + 1));
        vkey::Container container;
        container.name = name;
        // Certificates are dealt in turn to the exchange pair and then the signature pair of each
        // container; with two certificates and one container, the exchange pair gets the first and
        // the signature pair the second.
        for (vkey::KeyPair* pair : { &container.exchange, &container.signature }) {
            pair->publicKey = publicKey;
            if (!certificates.empty())
                pair->certificate = certificates[next++ % certificates.size()];
        }
        key.containers.push_back(std::move(container));
    }
    return key;
}

std::optional<std::vector<std::uint8_t>> readWholeFile(const std::wstring& path)
{
    const auto bytes = vkey::readFileBytes(path);
    if (!bytes)
        return std::nullopt;
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

std::vector<std::vector<std::uint8_t>> readBenchCertificates(
    const std::wstring& folder, std::size_t count)
{
    std::vector<std::vector<std::uint8_t>> certificates;
    for (std::size_t i = 1; i <= count; ++i) {
        wchar_t name[32];
        // Names count from 01 with two digits; a single missing file makes the whole result empty.
        swprintf(name, 32, L"\\bench%02u.der", static_cast<unsigned>(i));
        auto bytes = readWholeFile(folder + name);
        if (!bytes)
            return {};
        certificates.push_back(std::move(*bytes));
    }
    return certificates;
}

Spread spread(std::vector<double> values)
{
    Spread s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // An even count averages the middle two values: {1, 3, 5, 7} gives 4.
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.min = values.front();
    s.max = values.back();
    return s;
}

double nowMilliseconds()
{
    // The counter frequency is read only once, on the first call, and then kept.
    static const double frequency = [] {
        LARGE_INTEGER f {};
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER now {};
    QueryPerformanceCounter(&now);
    // The counter's zero point is arbitrary, so only the difference between two calls carries
    // meaning.
    return 1000.0 * static_cast<double>(now.QuadPart) / frequency;
}

} // namespace z7::perf
