// The tests without a display hear through the devices, as the program does.

#include <gtest/gtest.h>

#include <memory>

#include "adapters/voice_output.h"

namespace zerbavo::adapters {
namespace {

class DevicesHeard : public testing::Environment {
public:
    void SetUp() override { use_ = std::make_unique<voice::Use>(output_); }
    void TearDown() override { use_.reset(); }

private:
    DeviceOutput output_;
    std::unique_ptr<voice::Use> use_;
};

[[maybe_unused]] const auto* const registered = testing::AddGlobalTestEnvironment(new DevicesHeard);

}  // namespace
}  // namespace zerbavo::adapters
