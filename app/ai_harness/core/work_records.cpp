#include "ai_harness/core/work_records.h"

#include "ai_harness/core/work_tree.h"

#include <QRegularExpression>

namespace {

bool workRecordsMatches(const QString& text, const char* pattern) {
    const QRegularExpression re(
        QString::fromUtf8(pattern),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re.match(text).hasMatch();
}

}  // namespace

bool WorkRecord::needsAttention() const {
    const WorkStatus s = work.status();
    return descendantAttention || hasUnresolvedWrite || s == WorkStatus::waitingForUser ||
           s == WorkStatus::attentionRequired || s == WorkStatus::failed;
}

QString WorkRecord::cursor() const {
    return WorkRecordCursor{WorkRecordCursor::positionOf(createdAt), work.id()}.encode();
}

const EnumTable<WorkFileFormat>& workFileFormats() {
    static const EnumTable<WorkFileFormat> table{
        {WorkFileFormat::pdf, QStringLiteral("pdf"), 0, {}},
        {WorkFileFormat::xlsx, QStringLiteral("xlsx"), 1, {}},
    };
    return table;
}

const EnumTable<WorkFileState>& workFileStates() {
    static const EnumTable<WorkFileState> table{
        {WorkFileState::staging, QStringLiteral("staging"), 0, {}},
        {WorkFileState::bytesReady, QStringLiteral("bytesReady"), 1, {}},
        {WorkFileState::published, QStringLiteral("published"), 2, {}},
        {WorkFileState::cleanupPending, QStringLiteral("cleanupPending"), 3, {}},
        {WorkFileState::cleaned, QStringLiteral("cleaned"), 4, {}},
    };
    return table;
}

JsonObject WorkFileMetadata::receipt() const {
    return {{QStringLiteral("reference"), reference},
            {QStringLiteral("name"), name},
            {QStringLiteral("format"), workFileFormats().name(format)},
            {QStringLiteral("byte_count"), byteCount},
            {QStringLiteral("sha256"), sha256}};
}

const EnumTable<WorkPrintState>& workPrintStates() {
    static const EnumTable<WorkPrintState> table{
        {WorkPrintState::reserved, QStringLiteral("reserved"), 0, {}},
        {WorkPrintState::submitting, QStringLiteral("submitting"), 1, {}},
        {WorkPrintState::platformReportedSuccess, QStringLiteral("platformReportedSuccess"), 2, {}},
        {WorkPrintState::notSubmitted, QStringLiteral("notSubmitted"), 3, {}},
        {WorkPrintState::unknown, QStringLiteral("unknown"), 4, {}},
    };
    return table;
}

JsonObject WorkPrintAttempt::receipt() const {
    QString message;
    switch (state) {
        case WorkPrintState::platformReportedSuccess:
            message = QStringLiteral("打印系统报告成功；未确认实际出纸。");
            break;
        case WorkPrintState::notSubmitted:
            message = QStringLiteral("尚未提交到打印系统；原PDF保留。");
            break;
        case WorkPrintState::reserved:
        case WorkPrintState::submitting:
        case WorkPrintState::unknown:
            message =
                QStringLiteral("打印结果未知或仍在提交；不会自动重打。原PDF保留，系统任务不能保证撤回。");
            break;
    }
    return {{QStringLiteral("status"), workPrintStates().name(state)},
            {QStringLiteral("file_reference"), fileReference},
            {QStringLiteral("message"), message}};
}

bool explicitPrintInstruction(const QString& userText, const QString& quote, bool reprint) {
    if (quote.trimmed().isEmpty() || !userText.contains(quote))
        return false;
    if (workRecordsMatches(userText,
                           "不(?:要|用|必|需要)?打印|别打印|禁止打印|无需打印|仅生成|只生成|do not print|"
                           "don.t print|without printing|only generate"))
        return false;
    if (!reprint)
        return workRecordsMatches(quote, "打印(?!机)|\\bprint\\b");
    if (workRecordsMatches(userText,
                           "不可能重复|不会重复|无法重复|no duplicate|cannot duplicate|can.t duplicate|"
                           "will not duplicate"))
        return false;
    if (!workRecordsMatches(quote, "重打|重新打印|再打印|reprint|print again"))
        return false;
    return workRecordsMatches(quote, "可能重复|重复出纸|may duplicate|may print twice");
}
