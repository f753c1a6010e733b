// The provider entry points and the provider table, shared with the suite's binding, and
// what the virtual provider names itself.
#pragma once

#include "cert_logic.h"
#include "csp_abi.h"
