/*
 * Lowers this process's soft CPU and address-space limits while a guard lives, each counted from
 * what the process already uses, and restores the earlier soft limits when the guard ends. Under
 * AddressSanitizer only the CPU limit changes.
 */
#include "runaway_limits.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace kelvor::test {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Reads the program's size in pages, the first field of /proc/self/statm, and returns it in bytes;
// an unreadable file counts as zero.
unsigned long long addressSpaceInUse()
{
    unsigned long long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%llu", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    return pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
}

unsigned long long cpuSecondsUsed()
{
    rusage r{};
    ::getrusage(RUSAGE_SELF, &r);
    // Microseconds are dropped, so one second is added to round the used time up.
    return static_cast<unsigned long long>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + 1;
}

// Sets the soft limit (never above the hard one); returns the old one.
unsigned long long limitSoft(int resource, unsigned long long value)
{
    rlimit l{};
    ::getrlimit(resource, &l);
    const unsigned long long old = l.rlim_cur;
    // Capping at the hard limit keeps setrlimit from refusing a soft value above it.
    l.rlim_cur = std::min<rlim_t>(value, l.rlim_max);
    EXPECT_EQ(::setrlimit(resource, &l), 0) << "resource " << resource;
    return old;
}

} // namespace

RunawayLimits::RunawayLimits(int cpuSeconds, long long extraMegabytes)
{
    oldCpu_ = limitSoft(RLIMIT_CPU, cpuSecondsUsed() + cpuSeconds);
    if (!kAddressSanitizer)
        oldAs_ = limitSoft(RLIMIT_AS, addressSpaceInUse() + (unsigned long long)extraMegabytes * (1 << 20));
}

RunawayLimits::~RunawayLimits()
{
    limitSoft(RLIMIT_CPU, oldCpu_);
    if (!kAddressSanitizer)
        limitSoft(RLIMIT_AS, oldAs_);
}

} // namespace kelvor::test
