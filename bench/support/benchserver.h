// A throw-away private server for one benchmark run: a cluster in a fresh directory under /tmp that
// the postgres user may enter when the benchmark runs as root. The constructor starts it (throwing
// LocalClusterError when it cannot); it is stopped and removed with the object. With TAMSA_BENCH_KEEP set, the
// cluster lives in that directory instead and is left running, for looking at plans with psql between runs.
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
    bool kept() const { return m_kept; }

private:
    QTemporaryDir m_dir;
    LocalCluster m_cluster;
    bool m_kept = false;
    ServerAddress m_address;
};

// From here on every statement `connection` runs has its duration and plan printed on stderr (auto_explain at
// notice level). `detail` 1: with timings and buffers, those inside server functions and triggers too; 2: the
// statements sent only, without the cost of timing each plan node, so their durations are as they are; 3: as 2,
// with the statements inside server functions, those of 1 ms or more.
void explainStatements(Connection &connection, int detail = 1);
// Stops what explainStatements started.
void stopExplaining(Connection &connection);

} // namespace tamsa::bench
