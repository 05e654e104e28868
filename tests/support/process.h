#pragma once
// A helper program a test runs beside itself (POSIX only), stopped when the object goes.

#ifndef _WIN32

#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

namespace zerbavo::test {

class ChildProcess {
public:
    // Starts `argv` with this environment plus `overrides`; output goes to `log` (a file path).
    ChildProcess(const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& overrides, const std::string& log);
    ~ChildProcess() { stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // SIGTERM, then SIGKILL if it has not gone within `grace_ms`.
    void stop(int grace_ms = 3000);

private:
    pid_t pid_ = -1;
};

}  // namespace zerbavo::test

#endif
