// What every benchmark measures with: wall time since a start, the median of runs and the process's resident
// memory.
#pragma once

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <chrono>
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

} // namespace tamsa::bench
