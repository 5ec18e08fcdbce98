// The process-wide values of the logged-in operator and the chosen account set.
#pragma once

#include <QDateTime>
#include <QString>

namespace tamsa {

struct Session
{
    QString operatorCode;
    QString operatorName;
    int accountSetId = 0;
    QString accountSetName;
    int accountEnabled = 0;
    bool printPreview = true;
    int priceRule = 1; // 1, 2 or 3
    bool negativeStockAllowed = false;
    bool purchaseCostDisplay = false;
    bool posAccountSet = false;
    bool posStoreChoice = false;
    QString databaseName;
    QString sqlPath;
    QDateTime loginTime;

    bool isLoggedIn() const { return !operatorCode.isEmpty(); }
    // False before a set is chosen, and after one was closed under the program (a failed restore).
    bool hasAccountSet() const { return !databaseName.isEmpty(); }
};

// The one session of the program; switching account set or operator restores it whole on cancel.
Session &session();

} // namespace tamsa
