#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class NodeVo;

// What the identity sections of a view card say about a node, apart from its type.
struct NodeEvoIdentity {
    bool hasPartName = false;
    // The successor assembles parts, and this one has no part name.
    bool partNameMissing = false;
    bool hasWeight = false;
    QString serialText;        // "No." and the serial number, at least 4 digits
    QStringList attributeIds;  // the non-blank ones

    static NodeEvoIdentity of(const NodeVo& node);
    // The primary line shows a part name, its warning or attribute values.
    bool hasPrimaryLine() const { return hasPartName || partNameMissing || !attributeIds.isEmpty(); }
};

QString nodeEvoSerialText(qint64 serialNumber);

// The cover's thumbnail: the picture host and the path with "_mini" before its first ".".
// None without a picture, or when the path would leave the picture host (another scheme or
// host): the card then shows its default picture.
std::optional<QUrl> nodeEvoThumbnailUrl(const QString& pictureHost, const std::optional<QString>& picPath);
// The full-size picture of the preview, under the same rule.
std::optional<QUrl> nodeEvoOriginalUrl(const QString& pictureHost, const std::optional<QString>& picPath);
