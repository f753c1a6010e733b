// Owners for CryptoAPI certificate stores and contexts.
#pragma once

#include "win_handles.h"

#include <wincrypt.h>

namespace z7 {

namespace detail {
// Changes to a system store are written back when it closes; an explicit commit first
// makes the write-back certain (and is harmless where it happens anyway).
inline void commitAndCloseStore(HCERTSTORE store)
{
    ::CertControlStore(store, 0, CERT_STORE_CTRL_COMMIT, nullptr);
    ::CertCloseStore(store, 0);
}
inline void freeCertificate(PCCERT_CONTEXT context) { ::CertFreeCertificateContext(context); }
} // namespace detail

using unique_certstore
    = unique_resource<detail::NullTraits<HCERTSTORE, detail::commitAndCloseStore>>;
using unique_certcontext
    = unique_resource<detail::NullTraits<PCCERT_CONTEXT, detail::freeCertificate>>;

} // namespace z7
