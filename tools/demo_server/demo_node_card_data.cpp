#include "demo_node_card_data.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTimeZone>
#include <algorithm>

namespace {

// FNV-1a over the id: the same figures on every run and every machine.
quint32 demoNodeCardHash(const QString& id) {
    quint32 h = 2166136261u;
    for (const QChar c : id) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    return h;
}

QString demoNodeCardNumber(qint64 value) {
    return QString::number(value);
}

qint64 demoNodeCardAmount(const JsonObject& node, QStringView key) {
    return node.value(key).toString().toLongLong();
}

QString demoNodeCardTime(const QDateTime& at) {
    // Deadlines travel in the server's time (UTC+08:00) as the other demo records do.
    return at.toTimeZone(QTimeZone(8 * 3600)).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

JsonObject demoNodeCardTask(const JsonObject& node, int index, qint64 hoursAhead, qint64 amount, qint64 done,
                            bool repair, const QDateTime& now) {
    const QString nodeId = node.value(u"id").toString();
    JsonObject t;
    t.insert(QStringLiteral("id"), JsonValue(nodeId + QStringLiteral("-t%1").arg(index)));
    t.insert(
        QStringLiteral("code"),
        JsonValue(QStringLiteral("PG-%1-%2").arg(demoNodeCardHash(nodeId) % 9000 + 1000).arg(index + 1)));
    t.insert(QStringLiteral("nodeId"), JsonValue(nodeId));
    t.insert(QStringLiteral("nodeType"), node.value(u"type"));
    t.insert(QStringLiteral("belongItemId"), node.value(u"itemId"));
    t.insert(QStringLiteral("unitId"), node.value(u"unitId"));
    t.insert(QStringLiteral("planTime"), JsonValue(demoNodeCardTime(now.addSecs(hoursAhead * 3600))));
    t.insert(QStringLiteral("number"), JsonValue(demoNodeCardNumber(amount)));
    t.insert(QStringLiteral("realAmount"), JsonValue(demoNodeCardNumber(amount)));
    t.insert(QStringLiteral("finishAmount"), JsonValue(demoNodeCardNumber(done)));
    t.insert(QStringLiteral("repairTask"), JsonValue(repair));
    t.insert(QStringLiteral("sts"), JsonValue(QStringLiteral("Y")));
    if (node.value(u"type").toString() == QStringLiteral("Outsource"))
        t.insert(QStringLiteral("partnerId"), JsonValue(QStringLiteral("T1xPa01")));
    if (node.value(u"type").toString() == QStringLiteral("Purchase"))
        t.insert(QStringLiteral("supplierId"), JsonValue(QStringLiteral("T1xSu01")));
    return t;
}

JsonObject demoNodeCardBatch(const QString& nodeId, int index, qint64 stockType, qint64 amount) {
    const quint32 h = demoNodeCardHash(nodeId);
    const QString batchId = nodeId + QStringLiteral("-b%1").arg(index);
    JsonObject b;
    b.insert(QStringLiteral("nodeId"), JsonValue(nodeId));
    b.insert(QStringLiteral("batchId"), JsonValue(batchId));
    b.insert(QStringLiteral("stockType"), JsonValue(stockType));
    b.insert(QStringLiteral("amount"), JsonValue(demoNodeCardNumber(amount)));
    JsonObject mat;
    mat.insert(QStringLiteral("id"), JsonValue(batchId));
    mat.insert(QStringLiteral("code"),
               JsonValue(QStringLiteral("PC2026%1-%2").arg(h % 900 + 100).arg(index + 1)));
    mat.insert(QStringLiteral("eventNodeId"), JsonValue(nodeId));
    b.insert(QStringLiteral("matBatchVo"), JsonValue(std::move(mat)));
    return b;
}

}  // namespace

void demoNodeCardFigures(JsonObject& node, const QDateTime& now, bool pictures) {
    const QString id = node.value(u"id").toString();
    const QString type = node.value(u"type").toString();
    const quint32 h = demoNodeCardHash(id);
    const qint64 stock = demoNodeCardAmount(node, u"stockAmount");
    const qint64 bad = demoNodeCardAmount(node, u"badAmount");
    const bool purchase = type == QStringLiteral("Purchase");
    if (!purchase) {
        node.insert(QStringLiteral("watingAmount"), JsonValue(demoNodeCardNumber(8 * qint64(h % 6))));
        node.insert(QStringLiteral("enabledAmount"), JsonValue(demoNodeCardNumber(stock / 3)));
    } else {
        // Purchases keep a safety stock; every third one runs below it.
        const qint64 safe = h % 3 == 0 ? stock + 40 : std::max<qint64>(20, stock / 4);
        node.insert(QStringLiteral("safeAmount"), JsonValue(demoNodeCardNumber(safe)));
    }
    node.insert(QStringLiteral("nodeFileCount"), JsonValue(qint64(h % 4)));
    if (const std::optional<QString> picture = pictures ? demoNodeCardPicturePath(id) : std::nullopt)
        node.insert(QStringLiteral("picPath"), JsonValue(*picture));

    // Batches behind the figures: most of the good stock in two coded batches and the rest in
    // the default batch; the defective stock in a batch of its own.
    JsonArray batches;
    if (stock > 0) {
        const qint64 first = stock * 2 / 3;
        batches.append(JsonValue(demoNodeCardBatch(id, 0, 0, first)));
        if (stock - first > 1) {
            batches.append(JsonValue(demoNodeCardBatch(id, 1, 0, (stock - first) / 2)));
            JsonObject plain;
            plain.insert(QStringLiteral("nodeId"), JsonValue(id));
            plain.insert(QStringLiteral("stockType"), JsonValue(qint64(0)));
            plain.insert(QStringLiteral("amount"),
                         JsonValue(demoNodeCardNumber(stock - first - (stock - first) / 2)));
            batches.append(JsonValue(std::move(plain)));
        }
    }
    if (bad > 0)
        batches.append(JsonValue(demoNodeCardBatch(id, 2, 1, bad)));
    node.insert(QStringLiteral("allStockBatchList"), JsonValue(std::move(batches)));

    // What went on to the next node from the first batch, and a defective lot sent back to this
    // node for repair on some production nodes.
    JsonArray moves;
    const JsonValue nextValue = node.value(u"nextNodeId");
    const QString next = nextValue.isString() ? nextValue.toString() : QString();
    if (!next.isEmpty() && stock > 0) {
        JsonObject move;
        move.insert(QStringLiteral("nodeId"), JsonValue(id));
        move.insert(QStringLiteral("nextNodeId"), JsonValue(next));
        move.insert(QStringLiteral("stockType"), JsonValue(qint64(0)));
        move.insert(QStringLiteral("batchId"), JsonValue(id + QStringLiteral("-b0")));
        move.insert(QStringLiteral("amount"), JsonValue(demoNodeCardNumber(10 + qint64(h % 7) * 5)));
        moves.append(JsonValue(std::move(move)));
    }
    if (type == QStringLiteral("Production") && h % 4 == 1) {
        JsonObject repair;
        repair.insert(QStringLiteral("nodeId"), JsonValue(id));
        repair.insert(QStringLiteral("nextNodeId"), JsonValue(id));
        repair.insert(QStringLiteral("stockType"), JsonValue(qint64(1)));
        // From the node's defective batch, so the repair result picks a coded lot.
        if (bad > 0)
            repair.insert(QStringLiteral("batchId"), JsonValue(id + QStringLiteral("-b2")));
        repair.insert(QStringLiteral("amount"), JsonValue(demoNodeCardNumber(3 + qint64(h % 3))));
        moves.append(JsonValue(std::move(repair)));
    }
    node.insert(QStringLiteral("distributedList"), JsonValue(std::move(moves)));

    // Dispatch orders: none on a quarter of the nodes; else overdue, due within 72 hours and
    // later ones, a repair order among those of production nodes.
    JsonArray tasks;
    const int count = int(h % 6);
    const qint64 hours[] = {-20, 30, 70, 120, 260, 500};
    for (int i = 0; i < count && i < 6; ++i) {
        const qint64 amount = 20 + qint64((h >> (i + 3)) % 8) * 10;
        const bool repair = type == QStringLiteral("Production") && i == 2;
        tasks.append(JsonValue(
            demoNodeCardTask(node, i, hours[(i + int(h % 2)) % 6], amount, amount / 4, repair, now)));
    }
    node.insert(QStringLiteral("taskList"), JsonValue(std::move(tasks)));
}

std::optional<QString> demoNodeCardPicturePath(const QString& nodeId) {
    // Two nodes in three show a picture.
    if (demoNodeCardHash(nodeId) % 3 == 0)
        return std::nullopt;
    return QStringLiteral("demo/pictures/") + nodeId + QStringLiteral(".png");
}

QByteArray demoNodeCardPicture(const QString& nodeId, int side) {
    const quint32 h = demoNodeCardHash(nodeId);
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(QColor::fromHsv(int(h % 360), 40, 245));
    {
        // A part drawn in shapes only: the demo server runs without fonts.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = QColor::fromHsv(int(h % 360), 160, 170);
        p.setPen(QPen(ink.darker(130), side / 40.0));
        p.setBrush(ink);
        const double m = side * 0.18;
        if (h % 2 == 0) {
            p.drawEllipse(QRectF(m, m, side - 2 * m, side - 2 * m));
            p.setBrush(QColor::fromHsv(int(h % 360), 40, 245));
            p.drawEllipse(QRectF(side * 0.38, side * 0.38, side * 0.24, side * 0.24));
        } else {
            p.drawRoundedRect(QRectF(m, side * 0.3, side - 2 * m, side * 0.4), side * 0.06, side * 0.06);
            p.drawRect(QRectF(side * 0.42, m, side * 0.16, side - 2 * m));
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}
