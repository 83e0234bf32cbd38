#pragma once

#include "core/desktop/UrlOpener.hpp"

#include <QDialog>
#include <QLabel>
#include <QList>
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
    // "Privacy policy | License agreement", the two phrases links, in a centred row.
    QLayout* makeCredits();

    std::shared_ptr<UrlOpener> urlOpener_;
    QList<QLabel*> credits_; // owned by the window
};

} // namespace mirevale::ui
