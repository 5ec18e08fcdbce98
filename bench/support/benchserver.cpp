#include "benchserver.h"

#include <QFile>

namespace tamsa::bench {

namespace {

QString preparedDirectory(QTemporaryDir &dir)
{
    QFile::setPermissions(dir.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::ExeOther);
    return dir.filePath(u"c"_qs);
}

} // namespace

BenchServer::BenchServer(const char *name, bool durable)
    : m_dir(u"/tmp/tamsa-%1-XXXXXX"_qs.arg(QString::fromLatin1(name)))
    , m_cluster(preparedDirectory(m_dir), {.durable = durable})
{
    m_cluster.start();
    m_address = {m_cluster.socketDirectory(), m_cluster.user(), QString()};
}

BenchServer::~BenchServer()
{
    try {
        m_cluster.stop();
    } catch (const LocalClusterError &) {
        // the directory goes with the object; nothing else to do
    }
}

} // namespace tamsa::bench
