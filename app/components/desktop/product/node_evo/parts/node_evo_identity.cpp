#include "components/desktop/product/node_evo/parts/node_evo_identity.h"

#include "model/biz/node_vo.h"

namespace {

std::optional<QUrl> identityPictureUrl(const QString& host, const QString& path) {
    const QUrl base(host);
    const QUrl url(host + path);
    if (!url.isValid() || !base.isValid() || url.scheme() != base.scheme() || url.host() != base.host() ||
        url.port() != base.port() || !url.userInfo().isEmpty())
        return std::nullopt;
    return url;
}

}  // namespace

NodeEvoIdentity NodeEvoIdentity::of(const NodeVo& node) {
    NodeEvoIdentity identity;
    identity.hasPartName = node.partName && !node.partName->trimmed().isEmpty();
    const auto successor = node.nextNode.lock();
    identity.partNameMissing = successor && successor->assemble && !identity.hasPartName;
    identity.hasWeight = node.singleWeight && !node.singleWeight->isZero();
    identity.serialText = nodeEvoSerialText(node.serialNumber);
    if (node.attrivalIds) {
        for (const QString& id : *node.attrivalIds) {
            if (!id.trimmed().isEmpty())
                identity.attributeIds << id;
        }
    }
    return identity;
}

QString nodeEvoSerialText(qint64 serialNumber) {
    return QStringLiteral("No.") + QStringLiteral("%1").arg(serialNumber, 4, 10, QLatin1Char('0'));
}

std::optional<QUrl> nodeEvoThumbnailUrl(const QString& pictureHost, const std::optional<QString>& picPath) {
    if (!picPath || picPath->trimmed().isEmpty())
        return std::nullopt;
    QString path = *picPath;
    const qsizetype dot = path.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        path.insert(dot, QStringLiteral("_mini"));
    return identityPictureUrl(pictureHost, path);
}

std::optional<QUrl> nodeEvoOriginalUrl(const QString& pictureHost, const std::optional<QString>& picPath) {
    if (!picPath || picPath->trimmed().isEmpty())
        return std::nullopt;
    return identityPictureUrl(pictureHost, *picPath);
}
