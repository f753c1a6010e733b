// The key a page operation started on. The dialogs of an operation (PIN pad, label,
// messages and confirmations, the provider's PIN prompt, the certificate viewer) run
// message loops, so a notice of a key arriving or leaving may be handled while one of
// them stands and give the page another key, or none. After each such dialog the
// operation goes on only while the page still holds the key it started on; otherwise it
// ends there, writing, refreshing and showing nothing more.
#pragma once

#include "token_list.h"

#include <cstdint>
#include <string>

namespace z7::tool {

class OperationKey {
public:
    // `key`: the page's key when the operation starts (not empty).
    explicit OperationKey(const TokenItemRef& key)
        : item_(key)
        , slot_(key->slot())
        , serial_(key->serialBytes())
    {
    }

    // Whether `held`, the page's key now, is the key the operation started on: the same
    // slot and serial number. An item of a rebuilt list is the same key; another key put
    // into the same slot is not.
    bool heldBy(const TokenItemRef& held) const
    {
        return held && held->valid() && held->slot() == slot_ && held->serialBytes() == serial_;
    }

    // The item the operation started on; it stays valid until the operation ends.
    CQuillTokenItem* item() const { return item_.get(); }

private:
    TokenItemRef item_;
    std::uint32_t slot_;
    std::string serial_;
};

} // namespace z7::tool
