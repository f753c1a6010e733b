// Test support: a private folder of virtual keys for one test, and the certificate
// fixtures made at build time.
#pragma once

#include "key_file.h"
#include "product_settings.h"
#include "vkey_store.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace z7::test {

// Path of a fixture file made at build time (ca.der, rsa2048.der, rsa1024.der,
// sm2.der, not-a-cert.bin).
std::wstring fixturePath(const wchar_t* name);
std::vector<std::uint8_t> readFixture(const wchar_t* name);

// A fresh key folder, made the virtual U-shield's folder (Z7VKEY_DIR) for the
// lifetime of the object and removed afterwards.
class VirtualKeys {
public:
    VirtualKeys();
    ~VirtualKeys();
    VirtualKeys(const VirtualKeys&) = delete;
    VirtualKeys& operator=(const VirtualKeys&) = delete;

    const std::wstring& folder() const { return folder_.path(); }

    // A key with serial, device name and factory PIN; further fields as the test sets them.
    static vkey::VirtualKey makeKey(const std::string& serial, const std::string& device);
    void plug(std::uint32_t slot, const vkey::VirtualKey& key);
    void pull(std::uint32_t slot);
    vkey::VirtualKey read(std::uint32_t slot) const;
    void writeRaw(const wchar_t* name, const std::string& bytes);

    // faults.txt: "<function> <result>" lines.
    void setFaults(const std::string& lines);
    // answers.txt: switches the PIN pad and provider to scripted mode with these answers.
    void queueAnswers(const std::vector<std::string>& answers);
    std::vector<std::string> remainingAnswers() const;
    std::vector<std::string> shown() const;
    std::vector<std::string> calls() const;
    void clearLogs();

private:
    std::vector<std::string> lines(const wchar_t* name) const;
    TempFolder folder_ { L"z7vkeys-" };
};

} // namespace z7::test
