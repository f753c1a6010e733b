// Test support for the management object's methods: a private virtual key folder, and
// three certificates in the user's stores that tell what an initialisation removes: one
// of the key's provider in "MY" (removed after a successful format), one of another
// provider in "MY" and one of the key's provider in "PLWBankSM2" (both always kept).
#pragma once

#include "vkey_fixture.h"

#include <string>
#include <vector>

namespace z7::test {

struct SeededPresence {
    bool providerInPersonal = false;
    bool otherInPersonal = false;
    bool providerInSm2 = false;
    friend bool operator==(const SeededPresence&, const SeededPresence&) = default;
};
std::ostream& operator<<(std::ostream& out, const SeededPresence& p);

class ManageBench {
public:
    ManageBench();
    ~ManageBench();
    ManageBench(const ManageBench&) = delete;
    ManageBench& operator=(const ManageBench&) = delete;

    // The customer's key: device "QTM00001", serial "PLW2026000000042", factory PIN.
    static vkey::VirtualKey customerKey();

    void seedCertificates();
    SeededPresence presence() const;

    // The calls of a lookup of the one key in slot 1, followed by `then`.
    static std::vector<std::string> lookupThen(std::vector<std::string> then);

    VirtualKeys keys;

private:
    void clearCertificates();
};

} // namespace z7::test
