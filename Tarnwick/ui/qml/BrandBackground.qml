import QtQuick

// The textured dark surface behind the window's content. It takes no input: clicks and scrolls
// go to what lies above it.
Item {
    Rectangle {
        anchors.fill: parent
        color: Theme.brandBase
    }
    Image {
        anchors.fill: parent
        source: Theme.art("BrandSurface")
        fillMode: Image.Tile
        horizontalAlignment: Image.AlignHCenter
        verticalAlignment: Image.AlignVCenter
        opacity: 0.25
        Accessible.ignored: true
    }
}
