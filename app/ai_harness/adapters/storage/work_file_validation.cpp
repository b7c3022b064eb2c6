#include "ai_harness/adapters/storage/work_file_validation.h"

#include "ai_harness/core/work_records.h"
#include "utils/errors.h"

#include <zlib.h>
#include <QRegularExpression>
#include <QStringView>
#include <exception>
#include <limits>

namespace {

constexpr int kWorkFileValidationMaxDepth = 64;

[[noreturn]] void workFileValidationFail(const char* message) {
    throw FormatException(QString::fromLatin1(message));
}

QRegularExpression workFileValidationPattern(const char* pattern) {
    return QRegularExpression(QString::fromLatin1(pattern));
}

// A match that must begin at `offset` (the pattern's leading "^" applied from there).
QRegularExpressionMatch workFileValidationAt(const QString& text, qsizetype offset, const char* pattern) {
    return workFileValidationPattern(pattern).match(text, offset, QRegularExpression::NormalMatch,
                                                    QRegularExpression::AnchorAtOffsetMatchOption);
}

qint64 workFileValidationNumber(const QString& digits, const char* message) {
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    if (!ok)
        workFileValidationFail(message);
    return value;
}

// Whether the object header "<number> <generation> obj" stands at `offset`.
bool workFileValidationObjectAt(const QString& text, qint64 offset, qint64 number, qint64 generation) {
    const QString pattern =
        QStringLiteral("%1\\s+%2\\s+obj\\b").arg(QString::number(number), QString::number(generation));
    return QRegularExpression(pattern)
        .match(text, offset, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
        .hasMatch();
}

bool workFileValidationCatalogAt(const QString& text, qint64 offset) {
    const qsizetype end = text.indexOf(QLatin1StringView("endobj"), offset);
    if (end < 0)
        return false;
    return workFileValidationPattern("/Type\\s*/Catalog\\b").match(text.mid(offset, end - offset)).hasMatch();
}

QByteArray workFileValidationInflate(const QByteArray& data) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        workFileValidationFail("Invalid PDF xref compression");
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    QByteArray out;
    char chunk[16384];
    int result = Z_OK;
    do {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) {
            inflateEnd(&stream);
            workFileValidationFail("Invalid PDF xref compression");
        }
        out.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
        // A stream that ends before its end marker is cut short.
        if (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            inflateEnd(&stream);
            workFileValidationFail("Invalid PDF xref compression");
        }
    } while (result != Z_STREAM_END);
    inflateEnd(&stream);
    return out;
}

void workFileValidationXrefStream(const QString& text, qsizetype start, qsizetype end) {
    const QString section = text.mid(start, end - start);
    const QRegularExpressionMatch widths =
        workFileValidationPattern("/W\\s*\\[\\s*(\\d+)\\s+(\\d+)\\s+(\\d+)\\s*\\]").match(section);
    const QRegularExpressionMatch size = workFileValidationPattern("/Size\\s+(\\d+)").match(section);
    const QRegularExpressionMatch length = workFileValidationPattern("/Length\\s+(\\d+)\\b").match(section);
    const QRegularExpressionMatch keyword = workFileValidationPattern("\\bstream\\r?\\n").match(section);
    if (!widths.hasMatch() || !size.hasMatch() || !length.hasMatch() || !keyword.hasMatch() ||
        !workFileValidationPattern("/Type\\s*/XRef\\b").match(section).hasMatch() ||
        !QStringView(section).trimmed().endsWith(QLatin1StringView("endobj")))
        workFileValidationFail("Incomplete PDF cross-reference stream");
    const char* const badNumber = "Incomplete PDF cross-reference stream";
    const qint64 w1 = workFileValidationNumber(widths.captured(1), badNumber);
    const qint64 w2 = workFileValidationNumber(widths.captured(2), badNumber);
    const qint64 w3 = workFileValidationNumber(widths.captured(3), badNumber);
    const qint64 entries = workFileValidationNumber(size.captured(1), badNumber);
    const qint64 dataLength = workFileValidationNumber(length.captured(1), badNumber);

    const qsizetype dataStart = keyword.capturedEnd(0);
    if (dataLength > section.size() - dataStart ||
        !workFileValidationAt(section, dataStart + dataLength, "\\r?\\nendstream\\s+endobj").hasMatch())
        workFileValidationFail("Invalid PDF cross-reference stream length");
    const QString dictionary = section.left(keyword.capturedStart(0));
    QByteArray data = section.mid(dataStart, dataLength).toLatin1();

    if (dictionary.contains(QLatin1StringView("/Filter"))) {
        if (!workFileValidationPattern("/Filter\\s*(?:/FlateDecode\\b|\\[\\s*/FlateDecode\\s*\\])")
                 .match(dictionary)
                 .hasMatch())
            workFileValidationFail("Unsupported PDF xref filter");
        data = workFileValidationInflate(data);
    }
    if (w1 > 8 || w2 > 8 || w3 > 8 || w1 + w2 + w3 == 0)
        workFileValidationFail("Invalid PDF xref widths");

    QList<qint64> index;
    const QRegularExpressionMatch indexMatch =
        workFileValidationPattern("/Index\\s*\\[([^\\]]+)\\]").match(dictionary);
    if (indexMatch.hasMatch()) {
        const QStringList values =
            indexMatch.captured(1).trimmed().split(workFileValidationPattern("\\s+"), Qt::SkipEmptyParts);
        for (const QString& value : values)
            index.append(workFileValidationNumber(value, "Invalid PDF xref index"));
        if (index.size() % 2 != 0)
            workFileValidationFail("Invalid PDF xref index");
    } else {
        index = {0, entries};
    }

    QHash<qint64, qint64> offsets;
    qsizetype position = 0;
    const auto field = [&](qint64 width) {
        qint64 value = 0;
        for (qint64 i = 0; i < width; ++i) {
            if (position >= data.size())
                workFileValidationFail("Incomplete PDF xref data");
            // Eight-byte fields may wrap negative; such offsets are refused below.
            value = qint64(quint64(value) * 256u + quint8(data.at(position++)));
        }
        return value;
    };
    const qint64 entryWidth = w1 + w2 + w3;
    for (qsizetype i = 0; i + 1 < index.size(); i += 2) {
        const qint64 first = index.at(i);
        const qint64 count = index.at(i + 1);
        if (first < 0 || count < 0 || first > entries - count || count > data.size() / entryWidth)
            workFileValidationFail("Invalid PDF xref range");
        for (qint64 k = 0; k < count; ++k) {
            const qint64 type = w1 == 0 ? 1 : field(w1);
            const qint64 second = field(w2);
            const qint64 third = field(w3);
            if (type == 1) {
                // The stream object itself may be listed at its own offset.
                if (second > start || second < 0 ||
                    !workFileValidationObjectAt(text, second, first + k, third))
                    workFileValidationFail("Invalid PDF object offset");
                offsets.insert(first + k, second);
            } else if (type != 0 && type != 2) {
                workFileValidationFail("Invalid PDF xref entry");
            }
        }
    }
    if (position != data.size())
        workFileValidationFail("Unexpected PDF xref data");

    const QRegularExpressionMatch root =
        workFileValidationPattern("/Root\\s+(\\d+)\\s+\\d+\\s+R").match(dictionary);
    if (!root.hasMatch())
        workFileValidationFail("Missing PDF root");
    const auto rootOffset =
        offsets.constFind(workFileValidationNumber(root.captured(1), "Unresolved PDF root"));
    if (rootOffset == offsets.cend())
        workFileValidationFail("Unresolved PDF root");
    if (!workFileValidationCatalogAt(text, *rootOffset))
        workFileValidationFail("Missing PDF catalog");
}

void workFileValidationChain(const QString& text, qsizetype start, qsizetype end, int depth) {
    if (depth > kWorkFileValidationMaxDepth)
        workFileValidationFail("Excessive PDF revision chain");
    const QString section = text.mid(start, end - start);
    if (!section.startsWith(QLatin1StringView("xref"))) {
        workFileValidationXrefStream(text, start, end);
        return;
    }
    struct Entry {
        qint64 offset;
        qint64 generation;
    };
    QHash<qint64, Entry> table;
    qsizetype position = 4;
    const qint64 countLimit = text.size() / 18;
    for (;;) {
        while (position < section.size() && section.at(position).isSpace())
            ++position;
        if (QStringView(section).mid(position).startsWith(QLatin1StringView("trailer")))
            break;
        const QRegularExpressionMatch header =
            workFileValidationAt(section, position, "(\\d+)\\s+(\\d+)\\s*\\r?\\n");
        if (!header.hasMatch())
            workFileValidationFail("Invalid PDF xref subsection");
        const qint64 firstObject =
            workFileValidationNumber(header.captured(1), "Invalid PDF xref subsection");
        const qint64 count = workFileValidationNumber(header.captured(2), "Invalid PDF xref count");
        if (count > countLimit)
            workFileValidationFail("Invalid PDF xref count");
        position = header.capturedEnd(0);
        for (qint64 i = 0; i < count; ++i) {
            const QRegularExpressionMatch entry =
                workFileValidationAt(section, position, "(\\d{10})\\s(\\d{5})\\s([nf])\\s*\\r?\\n");
            if (!entry.hasMatch())
                workFileValidationFail("Incomplete PDF xref");
            if (entry.captured(3) != u"f") {
                const qint64 offset =
                    workFileValidationNumber(entry.captured(1), "Invalid PDF object offset");
                const qint64 generation =
                    workFileValidationNumber(entry.captured(2), "Invalid PDF object offset");
                if (offset >= start || offset < 0 ||
                    !workFileValidationObjectAt(text, offset, firstObject + i, generation))
                    workFileValidationFail("Invalid PDF object offset");
                table.insert(firstObject + i, Entry{offset, generation});
            }
            position = entry.capturedEnd(0);
        }
    }
    const QString trailer = section.mid(position);
    const QRegularExpressionMatch root =
        workFileValidationPattern("/Root\\s+(\\d+)\\s+(\\d+)\\s+R").match(trailer);
    if (!root.hasMatch() || !workFileValidationPattern("/Size\\s+[1-9]\\d*").match(trailer).hasMatch() ||
        !trailer.contains(QLatin1StringView(">>")))
        workFileValidationFail("Incomplete PDF trailer");
    const QRegularExpressionMatch prev = workFileValidationPattern("/Prev\\s+(\\d+)").match(trailer);
    if (!prev.hasMatch()) {
        const auto rootEntry =
            table.constFind(workFileValidationNumber(root.captured(1), "Missing PDF catalog"));
        if (rootEntry == table.cend() ||
            rootEntry->generation != workFileValidationNumber(root.captured(2), "Missing PDF catalog") ||
            !workFileValidationCatalogAt(text, rootEntry->offset))
            workFileValidationFail("Missing PDF catalog");
        return;
    }
    const qint64 prior = workFileValidationNumber(prev.captured(1), "Invalid prior PDF cross-reference");
    if (prior >= start || prior < 0)
        workFileValidationFail("Invalid prior PDF cross-reference");
    // The older section ends where the newer one starts.
    workFileValidationChain(text, prior, start, depth + 1);
}

void workFileValidationPdf(const QByteArray& bytes) {
    const QString text = QString::fromLatin1(bytes);
    const QRegularExpressionMatch end =
        workFileValidationPattern("startxref\\s+(\\d+)\\s+%%EOF\\s*$").match(text);
    if (!text.startsWith(QLatin1StringView("%PDF-")) || !end.hasMatch())
        workFileValidationFail("Invalid complete PDF");
    const qint64 start = workFileValidationNumber(end.captured(1), "Invalid PDF cross-reference");
    if (start >= end.capturedStart(0) || start < 0)
        workFileValidationFail("Invalid PDF cross-reference");
    if (!QStringView(text).mid(start).startsWith(QLatin1StringView("xref")) &&
        !workFileValidationAt(text, start, "\\d+\\s+\\d+\\s+obj").hasMatch())
        workFileValidationFail("Invalid PDF cross-reference");
    workFileValidationChain(text, start, end.capturedStart(0), 0);
    if (!text.contains(QLatin1StringView("/Root")) ||
        !workFileValidationPattern("/Type\\s*/Page").match(text).hasMatch())
        workFileValidationFail("Missing PDF document structure");
}

}  // namespace

void validateWorkFileName(const QString& name, WorkFileFormat format) {
    static constexpr QStringView kForbidden = u"/\\:<>\"|?*";
    bool valid = !name.isEmpty() && name.size() <= 200 && name.trimmed() == name &&
                 !name.contains(QLatin1StringView("..")) &&
                 name.toLower().endsWith(QLatin1Char('.') + workFileFormats().name(format));
    for (qsizetype i = 0; valid && i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        valid = c > 0x1F && c != 0x7F && !kForbidden.contains(QChar(c));
    }
    if (!valid)
        workFileValidationFail("Invalid file display name or extension");
}

void validateWorkFileBytes(const QByteArray& bytes, WorkFileFormat format,
                           const WorkbookSheetCount& sheetCount) {
    if (bytes.isEmpty())
        workFileValidationFail("Invalid file bytes");
    if (format == WorkFileFormat::xlsx) {
        qsizetype sheets = 0;
        try {
            sheets = sheetCount ? sheetCount(bytes) : 0;
        } catch (const std::exception&) {
            sheets = 0;
        }
        if (sheets < 1)
            workFileValidationFail("Invalid complete XLSX");
        return;
    }
    workFileValidationPdf(bytes);
}
