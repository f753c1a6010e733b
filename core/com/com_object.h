// The identity and lifetime of a COM object that may be aggregated. The object owns a
// non-delegating IUnknown (its identity when it stands alone); its interfaces'
// IUnknown methods go to the controlling unknown: the aggregator's when there is one,
// else that inner one. Objects live in a single-threaded apartment, so the reference
// count is a plain counter. Every live object holds the module.
#pragma once

#include "com_module.h"

#include <unknwn.h>

namespace z7::com {

class ObjectBase {
public:
    // `outer`: the aggregator's unknown, or null when the object stands alone.
    explicit ObjectBase(IUnknown* outer);
    virtual ~ObjectBase() = default;
    ObjectBase(const ObjectBase&) = delete;
    ObjectBase& operator=(const ObjectBase&) = delete;

    // The non-delegating unknown, handed to the aggregator (or to the creator).
    IUnknown* innerUnknown() { return &inner_; }
    // Where the interfaces' IUnknown methods go.
    IUnknown* controllingUnknown() const { return outer_; }

protected:
    // The object's pointer for `iid`, or null; IUnknown is answered by the frame.
    virtual void* findInterface(REFIID iid) = 0;
    // QueryInterface as the object itself answers it (its own identity, not the
    // aggregator's): for checks such as object safety.
    HRESULT ownQueryInterface(REFIID iid, void** out) { return inner_.QueryInterface(iid, out); }

private:
    class Inner final : public IUnknown {
    public:
        explicit Inner(ObjectBase& owner)
            : owner_(owner)
        {
        }
        STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
        STDMETHODIMP_(ULONG) AddRef() override;
        STDMETHODIMP_(ULONG) Release() override;

    private:
        ObjectBase& owner_;
    };

    ModuleLock moduleLock_;
    Inner inner_ { *this };
    IUnknown* outer_;
    ULONG references_ = 0;
};

} // namespace z7::com
