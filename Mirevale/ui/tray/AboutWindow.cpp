#include "ui/tray/AboutWindow.hpp"

#include "core/desktop/ProductLinks.hpp"
#include "ui/tray/LinkLabel.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QUrl>
#include <QVBoxLayout>

namespace mirevale::ui {
namespace {

constexpr int iconSize = 64;

} // namespace

QLayout* AboutWindow::makeCredits() {
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addStretch();
    const auto add = [this, row](QLabel* label) {
        row->addWidget(label);
        credits_.append(label);
    };
    const auto addLink = [this, &add](const QString& phrase, const QString& address) {
        auto* link = new LinkLabel(phrase, QUrl(address), this);
        // The links go to the browser through our own opener.
        connect(link, &LinkLabel::activated, this,
                [this](const QUrl& url) { urlOpener_->open(url); });
        add(link);
    };
    addLink(QStringLiteral("Privacy policy"), ProductLinks::privacyPolicy);
    auto* separator = new QLabel(QStringLiteral(" | "), this);
    separator->setTextFormat(Qt::PlainText);
    add(separator);
    addLink(QStringLiteral("License agreement"), ProductLinks::licenseAgreement);
    row->addStretch();
    return row;
}

AboutWindow::AboutWindow(std::shared_ptr<UrlOpener> urlOpener, QWidget* parent)
    : QDialog(parent)
    , urlOpener_(std::move(urlOpener)) {
    const QString name = QApplication::applicationName();
    setWindowTitle(QStringLiteral("About %1").arg(name));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 32, 20);
    layout->setSpacing(6);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().pixmap(QSize(iconSize, iconSize)));
    icon->setAlignment(Qt::AlignHCenter);
    layout->addWidget(icon);
    layout->addSpacing(6);

    auto* title = new QLabel(name, this);
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignHCenter);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);
    layout->addWidget(title);

    auto* version =
        new QLabel(QStringLiteral("Version %1").arg(QApplication::applicationVersion()), this);
    version->setTextFormat(Qt::PlainText);
    version->setAlignment(Qt::AlignHCenter);
    layout->addWidget(version);
    layout->addSpacing(12);

    layout->addLayout(makeCredits());
}

} // namespace mirevale::ui
