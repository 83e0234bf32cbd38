#pragma once

#include "core/desktop/UrlOpener.hpp"

#include <QLabel>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>

namespace mirevale::ui {

// The application's About window: its icon, name and version (from the
// application object) and the centred credits, whose two phrases link to the
// privacy policy and the licence agreement. Closing it only hides it.
class AboutWindow final : public QWidget {
    Q_OBJECT

public:
    explicit AboutWindow(std::shared_ptr<UrlOpener> urlOpener, QWidget* parent = nullptr);

    QLabel& creditsLabel() { return *creditsLabel_; }

private:
    // The credits as text with linked ranges, as the window shows them.
    struct Credits {
        struct Link {
            qsizetype position;
            qsizetype length;
            QString address;
        };
        QString text;
        QList<Link> links;

        // The text as rich text for a label: escaped, the ranges linked.
        QString toHtml() const;
    };

    static Credits credits();

    std::shared_ptr<UrlOpener> urlOpener_;
    QLabel* creditsLabel_ = nullptr; // owned by the window
};

} // namespace mirevale::ui
