#include "demo_product_panel_routes.h"

#include "fake_mes_server.h"
#include "utils/json_reader.h"
#include "utils/json_value.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <memory>
#include <optional>

namespace {

struct DemoPanelFile {
    QString id;
    QString ext;
    QString name;
    QString path;  // below the server's base
};

struct DemoPanelState {
    QMutex mutex;
    QSet<QString> closedOrders;
    QHash<QString, QList<DemoPanelFile>> files;  // by object type and id
    qint64 nextFile = 100;
    std::optional<QElapsedTimer> mrpStarted;
};

QString demoPanelServerTime(qint64 hoursFromNow) {
    const QDateTime now =
        QDateTime::currentDateTimeUtc().toOffsetFromUtc(8 * 3600).addSecs(hoursFromNow * 3600);
    return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

JsonObject demoPanelOrder(const QString& id, const QString& itemId, const QString& customer, qint64 hours,
                          int real, int actual) {
    JsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("code"), QString(QStringLiteral("SO-") + id));
    o.insert(QStringLiteral("itemId"), itemId);
    o.insert(QStringLiteral("customerId"), customer);
    o.insert(QStringLiteral("finishDate"), demoPanelServerTime(hours));
    o.insert(QStringLiteral("realAmount"), JsonValue(QString::number(real)));
    o.insert(QStringLiteral("actualAmount"), JsonValue(QString::number(actual)));
    o.insert(QStringLiteral("sts"), QStringLiteral("Y"));
    return o;
}

// A 48 × 32 picture as a BMP: blue with a white square.
QByteArray demoPanelPicture() {
    const int w = 48, h = 32;
    const int row = w * 3;
    QByteArray pixels;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool inner = x > 14 && x < 34 && y > 8 && y < 24;
            pixels.append(char(inner ? 0xFF : 0xF4));
            pixels.append(char(inner ? 0xFF : 0x80));
            pixels.append(char(inner ? 0xFF : 0x37));
        }
    }
    auto le32 = [](QByteArray& out, quint32 v) {
        for (int i = 0; i < 4; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    };
    QByteArray bmp("BM");
    le32(bmp, quint32(54 + pixels.size()));
    le32(bmp, 0);
    le32(bmp, 54);
    le32(bmp, 40);
    le32(bmp, quint32(w));
    le32(bmp, quint32(h));
    bmp.append(char(1)).append(char(0)).append(char(24)).append(char(0));
    le32(bmp, 0);
    le32(bmp, quint32(row * h));
    for (int i = 0; i < 4; ++i)
        le32(bmp, 0);
    return bmp + pixels;
}

// A one-page PDF with a line of text.
QByteArray demoPanelPdf() {
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Contents 4 0 R /Resources << /Font << /F1 5 0 "
        "R >> >> >>",
        "<< /Length 44 >>\nstream\nBT /F1 24 Tf 40 100 Td (Tarno demo) Tj ET\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    QByteArray pdf("%PDF-1.4\n");
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << int(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const int xref = int(pdf.size());
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (int offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

JsonValue demoPanelFileJson(const DemoPanelFile& file, const QString& base) {
    JsonObject o;
    o.insert(QStringLiteral("id"), file.id);
    o.insert(QStringLiteral("ext"), file.ext);
    o.insert(QStringLiteral("originalName"), file.name);
    o.insert(QStringLiteral("url"), QString(base + file.path));
    o.insert(QStringLiteral("createDate"), QStringLiteral("2026-12-01T08:00:00"));
    o.insert(QStringLiteral("createUserId"), QStringLiteral("u1"));
    o.insert(QStringLiteral("flag"), QStringLiteral("file"));
    return JsonValue(std::move(o));
}

QList<DemoPanelFile> demoPanelSeedFiles(const QString& kind) {
    return {{kind + QStringLiteral("-1"), QStringLiteral(".bmp"), QStringLiteral("外观图.bmp"),
             QStringLiteral("demo-files/picture.bmp")},
            {kind + QStringLiteral("-2"), QStringLiteral(".pdf"), QStringLiteral("工艺说明.pdf"),
             QStringLiteral("demo-files/manual.pdf")},
            {kind + QStringLiteral("-3"), QStringLiteral(".dwg"), QStringLiteral("装配图.dwg"),
             QStringLiteral("demo-files/assembly.dwg")}};
}

JsonValue demoPanelBatch(const QString& id, const QString& code, const QString& path, int level) {
    JsonObject b;
    b.insert(QStringLiteral("id"), id);
    b.insert(QStringLiteral("code"), code);
    b.insert(QStringLiteral("batchPath"), path);
    b.insert(QStringLiteral("batchLevel"), JsonValue(JsonNumber::fromInt(level)));
    b.insert(QStringLiteral("createDate"), QStringLiteral("2026-12-01 08:00:00"));
    b.insert(QStringLiteral("originAmount"), JsonValue(QStringLiteral("100")));
    b.insert(QStringLiteral("totalAmount"), JsonValue(QStringLiteral("60")));
    return JsonValue(std::move(b));
}

}  // namespace

void installDemoProductPanelRoutes(FakeMesServer& server) {
    auto state = std::make_shared<DemoPanelState>();
    const QString base = server.baseUrl();

    auto orders = [state](const QString& itemId, bool byNode) {
        // The customers of the demo enterprise's dictionary, so the order forms name them.
        QList<JsonObject> all{demoPanelOrder(QStringLiteral("1"), itemId, QStringLiteral("T1xCu01"), -5, 100, 40),
                              demoPanelOrder(QStringLiteral("2"), itemId, QStringLiteral("T1xCu02"), 30, 50, 25),
                              demoPanelOrder(QStringLiteral("3"), itemId, QStringLiteral("T1xCu01"), 200, 20, 0)};
        if (byNode)
            all = {
                demoPanelOrder(QStringLiteral("9"), QStringLiteral("other"), QStringLiteral("T1xCu02"), 10, 8, 2)};
        JsonArray list;
        QMutexLocker lock(&state->mutex);
        for (const JsonObject& o : all) {
            if (!state->closedOrders.contains(o.value(u"id").toString()))
                list.append(JsonValue(o));
        }
        return FakeReply::success(JsonValue(std::move(list)));
    };
    server.route(QStringLiteral("biz/order/r/list_by_item.ajax"), [orders](const RecordedRequest& r) {
        return orders(r.queryValue(QStringLiteral("itemId")), false);
    });
    server.route(QStringLiteral("biz/order/r/list_by_node.ajax"),
                 [orders](const RecordedRequest&) { return orders(QString(), true); });
    for (const char* path : {"biz/order/f/finish_list.do", "biz/order/d/cancel_list.do"}) {
        server.route(QString::fromUtf8(path), [state](const RecordedRequest& r) {
            QMutexLocker lock(&state->mutex);
            for (const auto& [key, value] : r.query) {
                if (key == u"listid")
                    state->closedOrders.insert(value);
            }
            return FakeReply::success({}, QStringLiteral("操作成功"));
        });
    }

    server.route(QStringLiteral("biz/batch/rb/load_all_allocations.ajax"), [](const RecordedRequest&) {
        return FakeReply::success(JsonReader::parse(QStringLiteral(
            R"([{"allocType":"RG","nodeStock":{"name":"来料","type":"Purchase"},"number":"100","createDate":"2026-12-01T08:00:00"},)"
            R"({"allocType":"CS","nodeStock":{"name":"来料","type":"Purchase"},"relatedNodeStock":{"name":"加工"},"number":"-100",)"
            R"("createDate":"2026-12-01T10:00:00"},{"allocType":"RS","nodeStock":{"name":"加工","type":"Production"},"number":"60",)"
            R"("createDate":"2026-12-02T09:30:00"},{"allocType":"RP","nodeStock":{"name":"加工","type":"Production"},"number":"2",)"
            R"("createDate":"2026-12-03T09:30:00","stockType":1}])")));
    });
    server.route(QStringLiteral("biz/batch/r/select_page.ajax"), [](const RecordedRequest& r) {
        const JsonValue body = r.json();
        const JsonObject* fields = body.asObject();
        const qint64 page = fields && fields->value(u"currentPage").asNumber()
                                ? std::max<qint64>(1, fields->value(u"currentPage").asNumber()->toInt())
                                : 1;
        constexpr int kTotal = 45;
        JsonArray rows;
        for (qint64 i = (page - 1) * 20; i < std::min<qint64>(page * 20, kTotal); ++i) {
            JsonObject row;
            row.insert(QStringLiteral("matBatchVo"),
                       demoPanelBatch(QStringLiteral("H%1").arg(i),
                                      QStringLiteral("HIS-%1").arg(i, 3, 10, QLatin1Char('0')),
                                      QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), 0));
            row.insert(QStringLiteral("depth"), JsonValue(JsonNumber::fromInt(0)));
            rows.append(JsonValue(std::move(row)));
        }
        JsonObject reply;
        reply.insert(QStringLiteral("dataList"), JsonValue(std::move(rows)));
        reply.insert(QStringLiteral("currentPage"), JsonValue(JsonNumber::fromInt(page)));
        reply.insert(QStringLiteral("pageSize"), JsonValue(JsonNumber::fromInt(20)));
        reply.insert(QStringLiteral("total"), JsonValue(JsonNumber::fromInt(kTotal)));
        reply.insert(QStringLiteral("pageTotal"), JsonValue(JsonNumber::fromInt(3)));
        return FakeReply::json(JsonValue(std::move(reply)));
    });
    server.route(QStringLiteral("biz/batch/pw/update_batch_plan.do"), [](const RecordedRequest& r) {
        const JsonObject* fields = r.json().asObject();
        if (!fields || !fields->value(u"targetTime").isString())
            return FakeReply::failure(QStringLiteral("完成时间不能为空"));
        return FakeReply::success({}, QStringLiteral("保存成功"));
    });

    for (const char* prefix : {"core/config", "biz/stock"}) {
        const QString p = QString::fromUtf8(prefix);
        server.route(p + QStringLiteral("/upload_fr/file_list.ajax"),
                     [state, base](const RecordedRequest& r) {
                         const QString key = r.queryValue(QStringLiteral("objectType")) + u'/' +
                                             r.queryValue(QStringLiteral("objectId"));
                         QMutexLocker lock(&state->mutex);
                         if (!state->files.contains(key))
                             state->files.insert(key, demoPanelSeedFiles(key));
                         JsonArray list;
                         for (const DemoPanelFile& file : state->files.value(key))
                             list.append(demoPanelFileJson(file, base));
                         return FakeReply::success(JsonValue(std::move(list)));
                     });
        server.route(p + QStringLiteral("/upload_fw/doUpload.do"), [state, base](const RecordedRequest& r) {
            const QString key =
                r.queryValue(QStringLiteral("objectType")) + u'/' + r.queryValue(QStringLiteral("objectId"));
            QString name = QStringLiteral("upload");
            for (const RecordedPart& part : r.parts) {
                if (part.name == u"file" && !part.fileName.isEmpty())
                    name = part.fileName;
            }
            const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
            QMutexLocker lock(&state->mutex);
            const DemoPanelFile file{QStringLiteral("up-%1").arg(state->nextFile++),
                                     dot >= 0 ? name.mid(dot) : QString(), name,
                                     QStringLiteral("demo-files/assembly.dwg")};
            state->files[key].append(file);
            return FakeReply::json(demoPanelFileJson(file, base));
        });
        server.route(p + QStringLiteral("/upload_fw/removeFile.do"), [state](const RecordedRequest& r) {
            const QString key =
                r.queryValue(QStringLiteral("objectType")) + u'/' + r.queryValue(QStringLiteral("objectId"));
            const QString id = r.queryValue(QStringLiteral("ids"));
            QMutexLocker lock(&state->mutex);
            state->files[key].removeIf([&](const DemoPanelFile& f) { return f.id == id; });
            return FakeReply::success({}, QStringLiteral("删除成功"));
        });
    }
    server.route(QStringLiteral("demo-files/picture.bmp"), [](const RecordedRequest&) {
        return FakeReply::text(200, demoPanelPicture(), "image/bmp");
    });
    server.route(QStringLiteral("demo-files/manual.pdf"), [](const RecordedRequest&) {
        return FakeReply::text(200, demoPanelPdf(), "application/pdf");
    });
    server.route(QStringLiteral("demo-files/assembly.dwg"), [](const RecordedRequest&) {
        return FakeReply::text(200, QByteArray(64 * 1024, 'd'), "application/octet-stream");
    });

    server.route(QStringLiteral("biz/order/w/mrp.do"), [state](const RecordedRequest&) {
        QMutexLocker lock(&state->mutex);
        state->mrpStarted.emplace();
        state->mrpStarted->start();
        return FakeReply::success({}, QStringLiteral("MRP运算已开始，完成后刷新结果"));
    });
    server.route(QStringLiteral("application/t/mrp_progress.ajax"), [state](const RecordedRequest&) {
        QMutexLocker lock(&state->mutex);
        const double progress =
            state->mrpStarted ? std::min(1.0, double(state->mrpStarted->elapsed()) / 10000.0) : 1.0;
        return FakeReply::text(200, QByteArray::number(progress, 'f', 4));
    });
}
