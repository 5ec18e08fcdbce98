// What every window is handed when it is created: the shared account connection (never owned),
// the session, and the services the program provides (the SMS gateway; none in programs without it).
#pragma once

#include "connection.h"
#include "session.h"

#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace tamsa {

class RowSet;
class SmsGateway;

// A value chosen in a chooser: the key that goes into SQL and the text shown for it.
struct PickedValue
{
    QString key, shown;
};

struct AppContext
{
    Connection &connection;
    Session &session;
    // Long copy operations report each step's name (the main window shows it).
    std::function<void(const QString &)> progress = [](const QString &) {};
    SmsGateway *sms = nullptr;
    // Opens the chooser a condition value of entry kind `rType` uses (clients, stores, category trees…);
    // nothing when cancelled. The master files provide it; without them nothing can be picked.
    std::function<std::optional<PickedValue>(QWidget *owner, int rType)> pickConditionValue
        = [](QWidget *, int) { return std::optional<PickedValue>(); };
    // Opens the goods chooser over `owner` with the typed text and the store whose stock it shows (empty:
    // all); each pick goes to `picked` with whether the chooser stays open. The master files provide it.
    std::function<void(QWidget *owner, const QString &text, const QString &storeId,
        const std::function<void(qint64 goodsId, bool stayOpen)> &picked)>
        chooseGoods = [](QWidget *, const QString &, const QString &, const auto &) {};
    // The window of the bill module `billModule` on its stored bill `billNo`, not yet shown, for the caller to own;
    // null when no window handles the module. The bill windows provide it.
    std::function<QDialog *(QWidget *owner, const QString &billModule, const QString &billNo)> billWindow
        = [](QWidget *, const QString &, const QString &) -> QDialog * { return nullptr; };
    // The colour-size matrix of the goods `goodsId`, view-only, holding `quantities` (ColorId, SizeId, Quantity) and
    // titled `title`; not yet shown, for the caller to own; null without the bill windows, which provide it.
    std::function<QDialog *(QWidget *owner, qint64 goodsId, const RowSet &quantities, const QString &title)>
        colorSizeView = [](QWidget *, qint64, const RowSet &, const QString &) -> QDialog * { return nullptr; };
};

} // namespace tamsa
