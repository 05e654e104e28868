// The tests without a display hear through the devices, as the program does.

#include <gtest/gtest.h>

#include <memory>

#include "support/devices.h"

namespace zerbavo::adapters {
namespace {

class DevicesHeard : public testing::Environment {
public:
    void SetUp() override { devices_ = std::make_unique<test::Devices>(); }
    void TearDown() override { devices_.reset(); }

private:
    std::unique_ptr<test::Devices> devices_;
};

[[maybe_unused]] const auto* const registered = testing::AddGlobalTestEnvironment(new DevicesHeard);

}  // namespace
}  // namespace zerbavo::adapters
