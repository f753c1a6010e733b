// The management object's tests run in a single-threaded apartment, with the server
// registered from the build folder for the whole program and unregistered at its end.
#include "manage_clients.h"

#include <objbase.h>

#include <gtest/gtest.h>

namespace {

class RegisteredServer : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_EQ(z7::test::regsvr32(false), std::optional<DWORD>(0));
    }
    void TearDown() override
    {
        EXPECT_EQ(z7::test::regsvr32(true), std::optional<DWORD>(0));
        CoUninitialize();
    }
};

[[maybe_unused]] const auto* const g_environment
    = ::testing::AddGlobalTestEnvironment(new RegisteredServer);

} // namespace
