#pragma once

#include "mirevale/Expected.hpp"

#include <QMap>
#include <QString>

namespace mirevale::platform {

// Asks the Secret Service itself (org.freedesktop.secrets on the session bus)
// whether items with some attributes exist. QtKeychain reports a locked item
// as missing once the unlock prompt was dismissed or could not be shown;
// SearchItems tells the two apart without prompting, as it answers with the
// unlocked and the locked matches separately.
class SecretServiceSearch {
public:
    enum class Found { nothing, unlocked, locked };

    // What matches every attribute; locked when any match is locked. No
    // Secret Service on the bus finds nothing: there is no keyring of its own
    // to be locked then, and the service is not started for the question. An
    // error text when the service was there but did not answer.
    static Expected<Found, QString> search(const QMap<QString, QString>& attributes);
};

} // namespace mirevale::platform
