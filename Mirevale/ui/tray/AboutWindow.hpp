#pragma once

#include "core/desktop/UrlOpener.hpp"

#include <QDialog>
#include <QLabel>
#include <QList>
#include <QString>
#include <memory>

namespace mirevale::ui {

// The application's About dialog: its icon, name and version (from the
// application object) and the centred credits, whose two phrases are links to
// the privacy policy and the licence agreement that a screen reader can
// follow too. Closing it only hides it.
class AboutWindow final : public QDialog {
    Q_OBJECT

public:
    explicit AboutWindow(std::shared_ptr<UrlOpener> urlOpener, QWidget* parent = nullptr);

    // The credits as shown, left to right: the links (LinkLabel) and the
    // plain text between them.
    const QList<QLabel*>& credits() const { return credits_; }

private:
    // The credits as text with linked ranges.
    struct Credits {
        struct Link {
            qsizetype position;
            qsizetype length;
            QString address;
        };
        QString text;
        QList<Link> links;
    };

    static Credits creditsText();
    // One label per range, in a centred row.
    QLayout* makeCredits(const Credits& credits);

    std::shared_ptr<UrlOpener> urlOpener_;
    QList<QLabel*> credits_; // owned by the window
};

} // namespace mirevale::ui
