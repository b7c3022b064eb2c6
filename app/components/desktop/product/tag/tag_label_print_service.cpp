#include "components/desktop/product/tag/tag_label_print_service.h"

#include "components/desktop/common/json_edit_dialog.h"
#include "components/desktop/common/workspace_business_window.h"
#include "utils/detached_task.h"

#include "model/biz/biz_tag_vo.h"
#include "model/biz/node_vo.h"
#include "utils/app_preferences.h"
#include "utils/errors.h"
#include "utils/json_value.h"
#include "utils/print/pdf_page_format.h"
#include "utils/print/standard_pdf_generation.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <map>
#include <utility>

namespace {

// Written as the editor shows it: two-space indentation, a line break at the end.
const char* const tagLabelFallbackJson = R"TAGLABEL({
  "pageSettings": {
    "width": 70,
    "height": 40,
    "unit": "mm",
    "margin": 2,
    "showHeader": false,
    "showPageNumber": false
  },
  "layout": {
    "type": "column",
    "children": [
      {
        "type": "container",
        "height": 28,
        "alignment": "centerLeft",
        "child": {
          "type": "text",
          "content": "产品：{{load('item', itemId)}}{{partNameSuffix}}",
          "style": {
            "bold": true,
            "fontSize": 12
          }
        }
      },
      {
        "type": "row",
        "children": [
          {
            "type": "container",
            "width_fixed": 66,
            "height": 74,
            "alignment": "bottomLeft",
            "child": {
              "type": "barcode",
              "data": "{{qrData}}",
              "width": 60,
              "height": 60
            }
          },
          {
            "type": "spacer",
            "width": 8
          },
          {
            "type": "column",
            "width": 1,
            "children": [
              {
                "type": "spacer",
                "height": 3
              },
              {
                "type": "text",
                "content": "节  点：{{nodeLabel}}",
                "style": {
                  "fontSize": 9
                }
              },
              {
                "type": "spacer",
                "height": 4
              },
              {
                "type": "text",
                "content": "数  量：{{quantityText}}",
                "style": {
                  "fontSize": 9
                }
              },
              {
                "type": "spacer",
                "height": 4
              },
              {
                "type": "text",
                "content": "批次号：{{batchCode}}",
                "style": {
                  "fontSize": 9
                }
              },
              {
                "type": "spacer",
                "height": 4
              },
              {
                "type": "text",
                "content": "编  号：{{codeText}}",
                "style": {
                  "fontSize": 9
                }
              }
            ]
          }
        ]
      }
    ]
  }
}
)TAGLABEL";

}  // namespace

QCoro::Task<bool> RecordingTagLabelPrinting::printDirect(TagLabelPrinter printer, QString jobName,
                                                         PdfPageFormat, QByteArray pdf) {
    keep(printer.url, jobName, pdf);
    co_return answer;
}

QCoro::Task<bool> RecordingTagLabelPrinting::printWithDialog(QString jobName, PdfPageFormat, QByteArray pdf,
                                                             QWidget*) {
    keep(QString(), jobName, pdf);
    co_return answer;
}

void RecordingTagLabelPrinting::keep(const QString& printerUrl, const QString& jobName,
                                     const QByteArray& pdf) {
    jobs.push_back(Job{printerUrl, jobName, pdf});
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(QStringLiteral("label-job-%1.pdf").arg(jobs.size())));
    if (file.open(QIODevice::WriteOnly))
        file.write(pdf);
}

TagLabelPrintService::TagLabelPrintService(Dependencies dependencies) : _deps(std::move(dependencies)) {}

PrintTemplateVo TagLabelPrintService::fallbackTemplate() {
    PrintTemplateVo t;
    t.id = -1;
    t.tenantId = 0;
    t.code = templateCode;
    t.name = QStringLiteral("默认标签模板 70x40mm");
    t.jsonTemplate = QString::fromUtf8(tagLabelFallbackJson);
    return t;
}

PrintTemplateVo TagLabelPrintService::sessionFallbackTemplate() const {
    return _sessionTemplate ? *_sessionTemplate : fallbackTemplate();
}

PrintTemplateVo TagLabelPrintService::activeTemplate() const {
    if (_deps.userTemplate) {
        if (const JsonObject* own = _deps.userTemplate())
            return PrintTemplateVo::fromJson(JsonValue(*own));
    }
    return sessionFallbackTemplate();
}

QString TagLabelPrintService::quantityText(const BizTagVo& tag) const {
    if (!tag.number)
        return QString();
    if (tag.unitId && !tag.unitId->isEmpty() && _deps.numberAndUnit)
        return _deps.numberAndUnit(tag.number, tag.unitId);
    return tag.number->toString();
}

QCoro::Task<TemplateValue> TagLabelPrintService::buildTagData(
    BizTagVo tag, std::shared_ptr<std::map<QString, std::shared_ptr<NodeVo>>> cache) {
    std::shared_ptr<NodeVo> stock;
    const bool known =
        tag.belongItemId && !tag.belongItemId->isEmpty() && tag.nodeId && !tag.nodeId->isEmpty();
    if (known) {
        const auto cached = cache->find(*tag.nodeId);
        if (cached != cache->end()) {
            stock = cached->second;
        } else if (_deps.loadStockPath) {
            try {
                QCoro::Task<std::vector<std::shared_ptr<NodeVo>>> load =
                    _deps.loadStockPath(*tag.belongItemId, *tag.nodeId);
                const std::vector<std::shared_ptr<NodeVo>> path = co_await std::move(load);
                for (const std::shared_ptr<NodeVo>& node : path)
                    if (node && node->id && !node->id->isEmpty())
                        (*cache)[*node->id] = node;
                const auto found = cache->find(*tag.nodeId);
                if (found != cache->end())
                    stock = found->second;
            } catch (...) {
                // The node's own id stands in for its name.
            }
        }
    }
    co_return StandardPdfGeneration::tagLabelData(
        tag, [this](const BizTagVo& t) { return quantityText(t); }, stock.get());
}

QCoro::Task<bool> TagLabelPrintService::printTags(QWidget* context, BizTagList tags) {
    if (tags.empty())
        co_return false;
    QString failure;
    try {
        const PrintTemplateVo printTemplate = PrintTemplateVo::fromJson(activeTemplate().toJson());
        const PdfPageFormat format = StandardPdfGeneration::pageFormat(printTemplate);
        auto cache = std::make_shared<std::map<QString, std::shared_ptr<NodeVo>>>();
        TemplateList labels;
        for (const BizTagRef& tag : tags) {
            QCoro::Task<TemplateValue> data = buildTagData(*tag, cache);
            labels.push_back(co_await std::move(data));
        }
        QByteArray pdf;
        if (_deps.render) {
            QCoro::Task<QByteArray> render = _deps.render(printTemplate, labels);
            pdf = co_await std::move(render);
        } else {
            QCoro::Task<QByteArray> render = StandardPdfGeneration::generateLabels(printTemplate, labels);
            pdf = co_await std::move(render);
        }
        const TagLabelPrinting::Capabilities caps = _deps.printing->capabilities();
        if (caps.directPrint && caps.listPrinters) {
            QCoro::Task<std::optional<TagLabelPrinter>> resolve = resolvePrinter(context);
            const std::optional<TagLabelPrinter> printer = co_await std::move(resolve);
            if (!printer)
                co_return false;
            QCoro::Task<bool> print = _deps.printing->printDirect(*printer, jobName, format, pdf);
            co_return co_await std::move(print);
        }
        if (caps.print) {
            QCoro::Task<bool> print = _deps.printing->printWithDialog(jobName, format, pdf, context);
            co_return co_await std::move(print);
        }
        if (_deps.notice)
            _deps.notice(QStringLiteral("当前设备不支持打印"), true);
        co_return false;
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (_deps.notice)
        _deps.notice(QStringLiteral("标签打印失败: ") + failure, true);
    co_return false;
}

QCoro::Task<std::optional<TagLabelPrinter>> TagLabelPrintService::resolvePrinter(QWidget* context) {
    std::vector<TagLabelPrinter> available;
    for (const TagLabelPrinter& printer : _deps.printing->printers())
        if (printer.available)
            available.push_back(printer);
    if (available.empty()) {
        if (_deps.notice)
            _deps.notice(QStringLiteral("未找到可用打印机"), true);
        co_return std::nullopt;
    }
    const std::optional<QString> remembered =
        _deps.preferences ? _deps.preferences->getString(printerPreferenceKey) : std::nullopt;
    if (remembered) {
        for (const TagLabelPrinter& printer : available)
            if (printer.url == *remembered)
                co_return printer;
    }
    if (available.size() == 1) {
        if (_deps.preferences)
            _deps.preferences->setString(printerPreferenceKey, available.front().url);
        co_return available.front();
    }
    if (!_deps.choosePrinter)
        co_return std::nullopt;
    QCoro::Task<std::optional<TagLabelPrinter>> choose = _deps.choosePrinter(available, context);
    const std::optional<TagLabelPrinter> chosen = co_await std::move(choose);
    if (chosen && _deps.preferences)
        _deps.preferences->setString(printerPreferenceKey, chosen->url);
    co_return chosen;
}

QCoro::Task<> TagLabelPrintService::selectPrinter(QWidget* context) {
    if (!_deps.printing->capabilities().listPrinters) {
        if (_deps.notice)
            _deps.notice(QStringLiteral("当前设备不支持选择指定打印机"), true);
        co_return;
    }
    QString failure;
    try {
        if (_deps.preferences)
            _deps.preferences->remove(printerPreferenceKey);
        QCoro::Task<std::optional<TagLabelPrinter>> resolve = resolvePrinter(context);
        const std::optional<TagLabelPrinter> printer = co_await std::move(resolve);
        if (printer && _deps.notice)
            _deps.notice(QStringLiteral("标签打印机已设置为 ") + printer->name, false);
        co_return;
    } catch (...) {
        failure = describeError(std::current_exception());
    }
    if (_deps.notice)
        _deps.notice(QStringLiteral("选择标签打印机失败: ") + failure, true);
}

void TagLabelPrintService::editTemplate(QWidget* context) {
    const PrintTemplateVo current = activeTemplate();
    auto builder = [this, json = current.jsonTemplate](QWidget* parent) -> QWidget* {
        return new JsonEditDialog(
            json, [this](const QString& text) { startDetached(discardBool(saveTemplate(text))); },
            [this](const QString& name, const QString& text) {
                startDetached(discardBool(saveTemplateAs(name, text)));
            },
            parent);
    };
    if (_deps.showEditor) {
        _deps.showEditor(context, std::move(builder));
        return;
    }
    openWorkspaceBusinessView(context, std::move(builder));
}

QCoro::Task<> TagLabelPrintService::discardBool(QCoro::Task<bool> task) {
    co_await std::move(task);
}

QCoro::Task<bool> TagLabelPrintService::saveTemplate(QString jsonText) {
    const PrintTemplateVo current = activeTemplate();
    if (current.id < 0) {
        QCoro::Task<bool> create = createTemplate(current.name, jsonText);
        co_return co_await std::move(create);
    }
    PrintTemplateVo edited = current;
    edited.jsonTemplate = jsonText;
    QCoro::Task<CommonMessage> post =
        _deps.post(QStringLiteral("application/s/update_template_json.ajax"), edited.toJson().toObject());
    const CommonMessage reply = co_await std::move(post);
    // The held layout changes only once the server has taken it, so a refused save never
    // prints a layout nobody stored.
    if (reply.success) {
        JsonObject* own = _deps.userTemplate ? _deps.userTemplate() : nullptr;
        if (own && own->find(u"id") && PrintTemplateVo::fromJson(JsonValue(*own)).id == current.id)
            own->insert(QStringLiteral("jsonTemplate"), JsonValue(jsonText));
        else if (_sessionTemplate && _sessionTemplate->id == current.id)
            _sessionTemplate->jsonTemplate = jsonText;
    }
    showMessage(reply);
    co_return reply.success;
}

QCoro::Task<bool> TagLabelPrintService::saveTemplateAs(QString name, QString jsonText) {
    QCoro::Task<bool> create = createTemplate(std::move(name), std::move(jsonText));
    co_return co_await std::move(create);
}

QCoro::Task<bool> TagLabelPrintService::createTemplate(QString name, QString jsonText) {
    JsonObject body = fallbackTemplate().toJson().toObject();
    body.remove(QStringLiteral("id"));
    body.insert(QStringLiteral("name"), JsonValue(name));
    body.insert(QStringLiteral("jsonTemplate"), JsonValue(jsonText));
    QCoro::Task<CommonMessage> post = _deps.post(QStringLiteral("application/s/add_new_template.ajax"), body);
    const CommonMessage reply = co_await std::move(post);
    const bool created = reply.success && !reply.result.isNull();
    if (created) {
        PrintTemplateVo made;
        bool ok = false;
        qint64 id = -1;
        if (const JsonNumber* n = reply.result.asNumber()) {
            id = n->text().toLongLong(&ok);
        } else if (const QString* s = reply.result.asString()) {
            id = s->trimmed().toLongLong(&ok);
        }
        made.id = ok ? id : -1;
        made.tenantId = 0;
        made.code = templateCode;
        made.name = name;
        made.jsonTemplate = jsonText;
        _sessionTemplate = made;
    }
    showMessage(reply);
    co_return created;
}

void TagLabelPrintService::showMessage(const CommonMessage& reply) {
    if (_deps.notice)
        _deps.notice(reply.message, !reply.success);
}
