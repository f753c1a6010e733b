// The certificate authorities the plug-in gives Firefox, embedded in the plug-in as
// resources at build time, in the order they are imported.
#pragma once

#include <string>
#include <vector>

namespace plw {

enum class RootRole { TrustedCa, TrustedPeer };

struct RootCertificate {
    std::string der;
    RootRole role;
};

// The five certificates; one whose resource is missing is left out.
std::vector<RootCertificate> rootSet();

} // namespace plw
