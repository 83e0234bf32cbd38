import QtQuick
import Mirevale

// A link to a help page in the caption font, wrapped to its width; it opens
// its page as every link does.
Link {
    wrapMode: Text.Wrap
    font.pointSize: Theme.captionPointSize
}
