/*
 * Hashes and verifies operator passwords with libsodium's password-hash string format, and checks
 * the administrator flag, both by looking up B_Operator by operator code. The text
 * HashOperatorPassword returns is what CheckOperatorPassword later hands to the verifier, and both
 * set up libsodium lazily before use.
 */
#include "operators.h"

#include <sodium.h>
#include <stdexcept>

namespace tamsa {

namespace {

void ensureSodium()
{
    // The function-local static runs sodium_init once; later calls reuse that outcome and throw
    // again if it failed.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

QString HashOperatorPassword(const QString &password)
{
    ensureSodium();
    const QByteArray bytes = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(hash);
}

bool CheckOperatorPassword(Connection &connection, const QString &code, const QString &password)
{
    const Result r = connection.exec(u"select Password from B_Operator where Code = $1"_qs, {code});
    if (r.rowCount() == 0)
        return false;
    const QString stored = r.text(0, 0);
    // An empty stored value never reaches the verifier, so it matches only an empty password.
    if (stored.isEmpty())
        return password.isEmpty();
    ensureSodium();
    const QByteArray hash = stored.toLatin1();
    const QByteArray bytes = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), bytes.constData(), static_cast<unsigned long long>(bytes.size()))
        == 0;
}

bool IsSysManager(Connection &connection, const QString &code)
{
    return connection.exec(u"select 1 from B_Operator where Code = $1 and SysManager = 1"_qs, {code}).rowCount() > 0;
}

} // namespace tamsa
