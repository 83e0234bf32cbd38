import QtQuick
import QtQuick.Controls.Fusion
import QtQuick.Layouts
import Mirevale

// The frame of every sign-in form: the title, the failure text in red, the
// provider's rows, Cancel and Sign in, and while the provider is asked a
// layer over everything that takes every click and key.
FocusScope {
    id: form

    required property AddAccountModel model
    // The provider's rows.
    default property alias rows: rowColumn.data

    // The form asks to close the sheet.
    signal dismissRequested()

    function cancel() {
        dismissRequested()
    }

    function signIn() {
        model.addAccount()
    }

    implicitWidth: 430
    // Taller only when the rows and a failure text need more than the 200 points.
    implicitHeight: Math.max(200, layout.implicitHeight + 2 * 20)

    // Success closes the sheet: the model that saved the account is this form's own.
    Connections {
        target: form.model
        function onStateChanged() {
            if (form.model.state === AddAccountModel.Success)
                form.cancel()
        }
    }

    ColumnLayout {
        id: layout
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: 20
        spacing: 8

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Sign in to your %1 account").arg(form.model.providerName)
            textFormat: Text.PlainText
        }

        Label {
            objectName: "Add account error"
            Layout.fillWidth: true
            visible: form.model.state === AddAccountModel.Failed
            text: form.model.failureText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.errorText
            font.pointSize: Qt.application.font.pointSize > 0
                            ? Qt.application.font.pointSize * 0.92 : 9
            // Desktop accessibility in this Qt has no identifiers; tools find the text by this.
            Accessible.description: objectName
        }

        AlignedControlColumn {
            id: rowColumn
            Layout.fillWidth: true
            spacing: 6
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 4
            spacing: 8

            Button {
                text: qsTr("Cancel")
                onClicked: form.cancel()
            }
            Button {
                text: qsTr("Sign in")
                enabled: form.model.inputValid
                onClicked: form.signIn()
            }
        }
    }

    // Over the whole sheet while the provider is asked.
    Rectangle {
        id: loadingLayer
        objectName: "loadingLayer"
        anchors.fill: parent
        visible: form.model.loading
        color: Qt.rgba(0, 0, 0, 0.2)
        // Where the keyboard focus was, to give it back.
        property Item focusBefore: null

        onVisibleChanged: {
            if (visible) {
                focusBefore = form.Window.activeFocusItem
                forceActiveFocus()
            } else if (focusBefore) {
                focusBefore.forceActiveFocus()
                focusBefore = null
            }
        }

        Keys.onPressed: event => event.accepted = true
        Keys.onReleased: event => event.accepted = true

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            preventStealing: true
            onWheel: wheel => wheel.accepted = true
        }

        // A busy indicator calls itself an indicator, for which the desktop's
        // accessibility has no role: the layer speaks for it.
        Accessible.role: Accessible.ProgressBar
        Accessible.name: qsTr("Loading")

        BusyIndicator {
            anchors.centerIn: parent
            running: loadingLayer.visible
            Accessible.ignored: true
        }
    }
}
