#pragma once

namespace kelvor::test {

// Bounds this process's address space and CPU time while it lives, for the
// tests of a check that stops a runaway count: with the check undone such a
// test fails within seconds (out of memory, or killed by SIGXCPU) instead of
// filling the machine. The limits count from what the process uses now;
// the old soft limits come back afterwards. No address-space limit under
// AddressSanitizer, whose shadow memory needs more.
class RunawayLimits {
public:
    explicit RunawayLimits(int cpuSeconds = 10, long long extraMegabytes = 512);
    ~RunawayLimits();
    RunawayLimits(const RunawayLimits&) = delete;
    RunawayLimits& operator=(const RunawayLimits&) = delete;

private:
    unsigned long long oldAs_ = 0, oldCpu_ = 0;
};

} // namespace kelvor::test
