#include "ui/tray/AboutWindow.hpp"

#include "core/desktop/ProductLinks.hpp"

#include <QApplication>
#include <QIcon>
#include <QUrl>
#include <QVBoxLayout>

namespace mirevale::ui {
namespace {

constexpr int iconSize = 64;

} // namespace

AboutWindow::Credits AboutWindow::credits() {
    return Credits{
        QStringLiteral("Privacy policy | License agreement"),
        {{0, 14, ProductLinks::privacyPolicy}, {17, 17, ProductLinks::licenseAgreement}},
    };
}

QString AboutWindow::Credits::toHtml() const {
    QString html;
    qsizetype at = 0;
    for (const Link& link : links) {
        html += text.mid(at, link.position - at).toHtmlEscaped();
        html += QStringLiteral("<a href=\"%1\">%2</a>")
                    .arg(link.address.toHtmlEscaped(),
                         text.mid(link.position, link.length).toHtmlEscaped());
        at = link.position + link.length;
    }
    html += text.mid(at).toHtmlEscaped();
    return html;
}

AboutWindow::AboutWindow(std::shared_ptr<UrlOpener> urlOpener, QWidget* parent)
    : QWidget(parent, Qt::Dialog)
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

    creditsLabel_ = new QLabel(credits().toHtml(), this);
    creditsLabel_->setTextFormat(Qt::RichText);
    creditsLabel_->setAlignment(Qt::AlignHCenter);
    creditsLabel_->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                           Qt::LinksAccessibleByKeyboard);
    // The links go to the browser through our own opener.
    creditsLabel_->setOpenExternalLinks(false);
    connect(creditsLabel_, &QLabel::linkActivated, this,
            [this](const QString& link) { urlOpener_->open(QUrl(link)); });
    layout->addWidget(creditsLabel_);
}

} // namespace mirevale::ui
