// A throw-away private server for one benchmark run: a cluster in a fresh directory under /tmp that
// the postgres user may enter when the benchmark runs as root. The constructor starts it (throwing
// LocalClusterError when it cannot); it is stopped and removed with the object.
#pragma once

#include "connection.h"
#include "localcluster.h"

#include <QTemporaryDir>

namespace tamsa::bench {

class BenchServer
{
public:
    // `durable` keeps fsync on, for figures that include writing to disk.
    explicit BenchServer(const char *name, bool durable = false);
    ~BenchServer();
    BenchServer(const BenchServer &) = delete;
    BenchServer &operator=(const BenchServer &) = delete;
    const ServerAddress &address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    LocalCluster m_cluster;
    ServerAddress m_address;
};

} // namespace tamsa::bench
