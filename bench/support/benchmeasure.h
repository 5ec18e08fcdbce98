// What every benchmark measures with: wall time since a start, the median of runs, the process's resident
// memory, and CPU time of this process and of a server backend.
#pragma once

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace tamsa::bench {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// VmRSS of /proc/self/status; 0 when it cannot be read.
inline long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// CPU seconds (user and system) process `pid` has used, from /proc in clock ticks; this process's own, to the
// nanosecond, when `pid` is 0. -1 when it cannot be read.
inline double cpuSeconds(long pid = 0)
{
    if (pid == 0) {
        timespec t {};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The command name in parentheses may hold blanks; fields 14 and 15 follow it.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// Wall time and CPU time of one operation: a busy machine stretches the first, not the second. The CPU time is
// this process's and that of the backend `backendPid` serving it (the server's own background work aside).
struct Cost
{
    double wall = 0, cpu = 0;
    double client = 0; // the part of cpu spent in this process
};

template<class Operation>
Cost measure(long backendPid, Operation &&operation)
{
    const auto start = Clock::now();
    const double clientStart = cpuSeconds();
    const double backendStart = cpuSeconds(backendPid);
    operation();
    Cost c;
    c.client = cpuSeconds() - clientStart;
    c.cpu = c.client + cpuSeconds(backendPid) - backendStart;
    c.wall = seconds(start);
    return c;
}

// The medians of wall, CPU and client CPU times, each on its own.
inline Cost median(const std::vector<Cost> &costs)
{
    std::vector<double> wall, cpu, client;
    for (const Cost &c : costs) {
        wall.push_back(c.wall);
        cpu.push_back(c.cpu);
        client.push_back(c.client);
    }
    return {median(wall), median(cpu), median(client)};
}

} // namespace tamsa::bench
