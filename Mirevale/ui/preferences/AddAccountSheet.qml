import QtQuick
import QtQuick.Controls.Fusion
import QtQuick.Templates as T
import Mirevale

// The sign-in sheet over the preferences window. It makes its model once,
// when it is made, and owns it: whatever else is redrawn while it shows, its
// form keeps the one model and its typed fields. Closing it, by Cancel, a
// successful sign-in or Escape, ends the sheet and its model.
Popup {
    id: sheet

    // "github", "gitlab" or "bitbucket".
    required property string provider
    readonly property AddAccountModel model:
        ViewServices.preferences.makeAddAccountModel(provider, sheet)

    parent: T.Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 0
    // While the provider is asked, the loading layer takes every key, Escape too.
    closePolicy: model && model.loading ? Popup.NoAutoClose : Popup.CloseOnEscape

    // Named by its form's title, on the popup's own item (see Popover).
    Component.onCompleted: contentItem.parent.Accessible.name = Qt.binding(
        () => model ? qsTr("Sign in to your %1 account").arg(model.providerName) : "")

    contentItem: AddAccountModalView {
        model: sheet.model
        onDismissRequested: sheet.close()
    }
}
