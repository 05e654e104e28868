#pragma once
// Sets an environment variable for the life of the object and puts the old value back after.

#include <optional>
#include <string>

#include "platform/platform.h"

namespace zerbavo::test {

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<std::string> value)
        : name_(name), old_(platform::environment(name)) {
        platform::set_environment(name, value);
    }
    ~ScopedEnvironment() { platform::set_environment(name_.c_str(), old_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace zerbavo::test
