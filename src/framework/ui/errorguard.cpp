/*
 * Runs work under a catch-all and hands any std::exception to a replaceable process-wide handler,
 * whose default shows the database, local-cluster or standard message as an error.
 */
#include "errorguard.h"

#include "connection.h"
#include "localcluster.h"
#include "showmsg.h"

namespace {

void showError(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const tamsa::DbError *>(&e))
        tamsa::ShowMsg(db->message(), tamsa::MsgError);
    else if (const auto *local = dynamic_cast<const tamsa::LocalClusterError *>(&e))
        tamsa::ShowMsg(local->message(), tamsa::MsgError);
    else
        tamsa::ShowMsg(QString::fromLocal8Bit(e.what()), tamsa::MsgError);
}

UnexpectedErrorHandler &handler()
{
    // As a function-local static, the default is in place on first use, whatever order statics are
    // initialised in.
    static UnexpectedErrorHandler h = showError;
    return h;
}

} // namespace

UnexpectedErrorHandler setUnexpectedErrorHandler(UnexpectedErrorHandler h)
{
    UnexpectedErrorHandler previous = handler();
    // An empty handler restores the default, so handler() always has something to call.
    handler() = h ? std::move(h) : UnexpectedErrorHandler(showError);
    return previous;
}

void guarded(const std::function<void()> &work) noexcept
{
    try {
        work();
    } catch (const std::exception &e) {
        try {
            handler()(e);
        } catch (...) {
            // A handler that fails has nothing left to tell.
        }
    } catch (...) {
        // Anything not derived from std::exception skips the handler and shows a fixed message.
        tamsa::ShowMsg(u"未知错误"_qs, tamsa::MsgError);
    }
}
