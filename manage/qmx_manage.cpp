#include "qmx_manage.h"

namespace z7::manage {
namespace {

// The library is registered for US English (0x409) only; callers asking in any other
// locale get it too.
constinit com::TypeInfoHolder g_typeInfo { LIBID_plw_qmxmanageLib, 1, 0, IID_IQMXManage, 0x0409 };

} // namespace

CQMXManage::CQMXManage(IUnknown* outer)
    : ScriptableObject(outer)
{
}

com::TypeInfoHolder& CQMXManage::typeInfo() { return g_typeInfo; }

} // namespace z7::manage
