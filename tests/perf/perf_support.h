// Shared pieces of the soak and benchmark programs: the probe run on a process, a
// private key folder of the virtual U-shield, keys with many containers, and the
// median with its spread.
#pragma once

#include "key_file.h"
#include "process_probe.h"
#include "product_settings.h"
#include "win_handles.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace z7::perf {

// The folder of the running program (the build's bin folder).
std::wstring programFolder();

// Runs z7_probe.exe of the bin folder on `pid` and reads its line back.
std::optional<ProcessFigures> probe(DWORD pid);

// Start and end figures of a soak, printed as one line: "<name> handles a -> b (+d,
// p %) private a -> b (+d, p %) flat|NOT FLAT". Flat: each within `tolerance` (0.01).
struct SoakFigures {
    ProcessFigures start;
    ProcessFigures end;
};
bool flat(const SoakFigures& figures, double tolerance = 0.01);
void printSoak(const char* name, int calls, const SoakFigures& figures);

// A fresh key folder under the temporary folder, made the virtual U-shield's folder
// (Z7VKEY_DIR, inherited by child processes) while the object lives.
class KeyFolder {
public:
    KeyFolder();
    ~KeyFolder();
    KeyFolder(const KeyFolder&) = delete;
    KeyFolder& operator=(const KeyFolder&) = delete;

    const std::wstring& path() const { return folder_.path(); }
    bool plug(std::uint32_t slot, const vkey::VirtualKey& key);
    bool pull(std::uint32_t slot);
    std::optional<vkey::VirtualKey> read(std::uint32_t slot) const;
    // answers.txt: the PIN pad answers these prompts in order (scripted mode).
    bool queueAnswers(const std::vector<std::string>& answers);
    // Empties calls.log and shown.log.
    void clearLogs();
    // Lines of calls.log that start with `prefix`.
    std::size_t callsStartingWith(const std::string& prefix) const;

private:
    test::TempFolder folder_ { L"z7perf-keys-" };
};

// A key with serial, device name and factory PIN, and `containers` containers
// "PLW-BENCH-<n>" whose two key pairs each hold a public key and the next of
// `certificates` (round and round).
vkey::VirtualKey benchKey(const std::string& serial, const std::string& device,
    std::size_t containers, const std::vector<std::vector<std::uint8_t>>& certificates);

// The certificates bench01.der .. bench<count>.der of the fixture folder `folder`.
std::vector<std::vector<std::uint8_t>> readBenchCertificates(
    const std::wstring& folder, std::size_t count);
std::optional<std::vector<std::uint8_t>> readWholeFile(const std::wstring& path);

// Median, smallest and largest of a series.
struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
};
Spread spread(std::vector<double> values);

// Milliseconds on the performance counter.
double nowMilliseconds();

} // namespace z7::perf
