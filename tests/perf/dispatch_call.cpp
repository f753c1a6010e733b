/*
 * Implements the late-bound calls: createByProgId turns a ProgID into a CLSID and creates an
 * in-process object asking for IDispatch, dispatchId looks up one member name, and invoke packs
 * the string arguments as BSTR variants and frees all it allocated after the call.
 */
#include "dispatch_call.h"

namespace z7::perf {

com_ptr<IDispatch> createByProgId(const wchar_t* progId)
{
    CLSID clsid {};
    com_ptr<IDispatch> object;
    // If either the lookup or the creation fails, the returned pointer stays empty, so callers
    // test the pointer rather than an HRESULT.
    if (SUCCEEDED(CLSIDFromProgID(progId, &clsid)))
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
            reinterpret_cast<void**>(object.put()));
    return object;
}

DISPID dispatchId(IDispatch* object, const wchar_t* name)
{
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = { const_cast<LPOLESTR>(name) };
    // The result of GetIDsOfNames is not checked; an unknown name leaves id at DISPID_UNKNOWN.
    object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    return id;
}

HRESULT invoke(IDispatch* object, DISPID id, WORD flags, const std::vector<std::wstring>& arguments)
{
    // Arguments go in reverse order.
    std::vector<VARIANT> args(arguments.size());
    // With arguments {"x", "y"}, args[0] holds "y" and args[1] holds "x".
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        VariantInit(&args[i]);
        V_VT(&args[i]) = VT_BSTR;
        V_BSTR(&args[i]) = SysAllocString(arguments[arguments.size() - 1 - i].c_str());
    }
    DISPPARAMS params { args.data(), nullptr, static_cast<UINT>(args.size()), 0 };
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO exception {};
    UINT badArgument = 0;
    HRESULT hr = object->Invoke(
        id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result, &exception, &badArgument);
    // DISP_E_EXCEPTION only says the member raised an exception; its own code is in scode, and
    // that code is what the caller gets.
    if (hr == DISP_E_EXCEPTION)
        hr = exception.scode;
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    VariantClear(&result);
    for (VARIANT& arg : args)
        VariantClear(&arg);
    return hr;
}

} // namespace z7::perf
