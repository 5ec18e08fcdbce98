// The parameters row of an account set (S_AccountInfo) and its POS flag in the registry.
#pragma once

#include "appcontext.h"
#include "decimal.h"

#include <QString>
#include <optional>

namespace tamsa {

struct AccountParams
{
    QString corpName, address, lawPerson, bank, bankId, tel, taxNo, fax, email, url;
    bool preview = true;
    int getPrice = 1; // 1 latest sales price, 2 client's price level, 3 cost price times cPriceRate
    Decimal cPriceRate = 1;
    bool negStock = false;
    bool seleStore = false;
    bool buyDispCPrice = true;
};

// The table keeps only the current set's row: rows of other ids are deleted.
void KeepOnlyAccountInfo(Connection &connection, int accountId);
std::optional<AccountParams> ReadAccountParams(Connection &connection, int accountId);
void WriteAccountParams(Connection &connection, int accountId, const AccountParams &params);

// The registry, reached on a connection of its own with the account connection's server and login.
class RegistryAccess
{
public:
    explicit RegistryAccess(const Connection &accountConnection);
    bool isPos(int accountSetId);
    // True when another registered set is the POS set.
    bool otherPosSetExists(int accountSetId);
    void setPos(int accountSetId, bool pos);

private:
    Connection m_registry;
};

} // namespace tamsa
