#pragma once

#include <QLabel>
#include <QUrl>

namespace mirevale::ui {

// A phrase that stands for an address: drawn in the palette's link colour,
// underlined under the pointer or with the keyboard focus, it asks for its
// address to be opened on a click, or on Enter or Space. A screen reader sees
// a link named by the phrase and can follow it.
class LinkLabel final : public QLabel {
    Q_OBJECT

public:
    LinkLabel(const QString& text, QUrl address, QWidget* parent = nullptr);

    const QUrl& address() const { return address_; }
    // Asks for the address to be opened, as a click does.
    void activate();

signals:
    void activated(const QUrl& address);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void underline(bool on);

    QUrl address_;
};

} // namespace mirevale::ui
