// Test support: an outer object for aggregation tests. It answers IUnknown itself and
// hands every other interface to the inner unknown of the object it aggregates; its
// count shows the references that the aggregated object's interfaces take on it.
#pragma once

#include "com_ptr.h"

#include <objbase.h>

namespace z7::test {

class Aggregator final : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (IsEqualIID(iid, IID_IUnknown)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        return inner ? inner->QueryInterface(iid, out) : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    STDMETHODIMP_(ULONG) Release() override { return --references; }

    com_ptr<IUnknown> inner; // the aggregated object's own (non-delegating) unknown
    ULONG references = 1;
};

} // namespace z7::test
