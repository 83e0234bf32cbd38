#pragma once

#include "core/desktop/UrlOpener.hpp"

#include <QList>

namespace mirevale::testing {

// Remembers what it was asked to open and opens nothing: for tests.
class RecordingUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl& url) override {
        opened.append(url);
        return true;
    }

    QList<QUrl> opened;
};

} // namespace mirevale::testing
