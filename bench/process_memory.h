#pragma once
// What a benchmark needs to show that work streams: the process's resident
// size and its peak (Linux /proc; 0 elsewhere).
#include <QByteArray>
#include <QFile>
#include <QList>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/resource.h>
#include <time.h>
#endif

namespace kelvor::bench {

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"), 0 elsewhere.
inline double statusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble();
    return 0;
}

// Lets VmHWM measure from now on ("5" to clear_refs resets the peak);
// memory freed earlier goes back first, so the resident size is what is in use.
inline void resetPeakRss()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The process's CPU so far, in seconds: in user space and in the kernel
// for it (a heap given back and faulted in again shows as the second).
struct CpuTimes {
    double user = 0, system = 0;
    double faults = 0; // pages the process touched for the first time, or again after giving them back
    CpuTimes operator-(const CpuTimes& o) const { return {user - o.user, system - o.system, faults - o.faults}; }
};
inline CpuTimes cpuTimes()
{
#if defined(__linux__)
    rusage u{};
    if (getrusage(RUSAGE_SELF, &u) == 0)
        return {double(u.ru_utime.tv_sec) + double(u.ru_utime.tv_usec) / 1e6,
                double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) / 1e6, double(u.ru_minflt + u.ru_majflt)};
#endif
    return {};
}

// This thread's CPU so far, in seconds, as Google Benchmark counts a row's.
inline double threadCpuSeconds()
{
#if defined(__linux__)
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0)
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
#endif
    return 0;
}

} // namespace kelvor::bench
