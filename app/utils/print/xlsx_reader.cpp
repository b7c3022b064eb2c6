#include "utils/print/xlsx_reader.h"

#include "utils/errors.h"

#include <unzip.h>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>
#include <cmath>
#include <cstring>

namespace {

struct XlsxMemoryStream {
    const QByteArray* bytes;
    qint64 position = 0;
};

voidpf ZCALLBACK xlsxReaderOpen(voidpf opaque, const void*, int) {
    return new XlsxMemoryStream{static_cast<const QByteArray*>(opaque)};
}

uLong ZCALLBACK xlsxReaderRead(voidpf, voidpf stream, void* buf, uLong size) {
    auto* s = static_cast<XlsxMemoryStream*>(stream);
    const qint64 left = s->bytes->size() - s->position;
    const qint64 n = std::min<qint64>(left, static_cast<qint64>(size));
    if (n <= 0)
        return 0;
    std::memcpy(buf, s->bytes->constData() + s->position, static_cast<size_t>(n));
    s->position += n;
    return static_cast<uLong>(n);
}

uLong ZCALLBACK xlsxReaderWrite(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T ZCALLBACK xlsxReaderTell(voidpf, voidpf stream) {
    return static_cast<ZPOS64_T>(static_cast<XlsxMemoryStream*>(stream)->position);
}

long ZCALLBACK xlsxReaderSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* s = static_cast<XlsxMemoryStream*>(stream);
    qint64 base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = s->position;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = s->bytes->size();
    const qint64 target = base + static_cast<qint64>(offset);
    if (target < 0 || target > s->bytes->size())
        return -1;
    s->position = target;
    return 0;
}

int ZCALLBACK xlsxReaderClose(voidpf, voidpf stream) {
    delete static_cast<XlsxMemoryStream*>(stream);
    return 0;
}

int ZCALLBACK xlsxReaderError(voidpf, voidpf) {
    return 0;
}

[[noreturn]] void xlsxReaderFail(const QString& why) {
    throw FormatException(QStringLiteral("无法读取Excel文件: ") + why);
}

// The zip's parts, each read whole within the limits.
class XlsxReaderArchive {
public:
    XlsxReaderArchive(const QByteArray& bytes, const XlsxReader::Limits& limits) : _limits(limits) {
        zlib_filefunc64_def io{};
        io.zopen64_file = xlsxReaderOpen;
        io.zread_file = xlsxReaderRead;
        io.zwrite_file = xlsxReaderWrite;
        io.ztell64_file = xlsxReaderTell;
        io.zseek64_file = xlsxReaderSeek;
        io.zclose_file = xlsxReaderClose;
        io.zerror_file = xlsxReaderError;
        io.opaque = const_cast<QByteArray*>(&bytes);
        _zip = unzOpen2_64("workbook", &io);
        if (!_zip)
            xlsxReaderFail(QStringLiteral("不是xlsx格式"));
    }
    ~XlsxReaderArchive() { unzClose(_zip); }
    XlsxReaderArchive(const XlsxReaderArchive&) = delete;
    XlsxReaderArchive& operator=(const XlsxReaderArchive&) = delete;

    // The part's bytes; empty when the zip has no such part.
    QByteArray entry(const QString& name) {
        if (unzLocateFile(_zip, name.toUtf8().constData(), 0) != UNZ_OK)
            return {};
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            xlsxReaderFail(name);
        if (static_cast<qint64>(info.uncompressed_size) > _limits.maxEntryBytes)
            xlsxReaderFail(QStringLiteral("文件内容过大"));
        if (unzOpenCurrentFile(_zip) != UNZ_OK)
            xlsxReaderFail(name);
        QByteArray out;
        out.reserve(static_cast<qsizetype>(info.uncompressed_size));
        char buffer[16384];
        int n = 0;
        // The declared size may lie: the count read is what is held to the limits.
        while ((n = unzReadCurrentFile(_zip, buffer, sizeof buffer)) > 0) {
            out.append(buffer, n);
            _total += n;
            if (out.size() > _limits.maxEntryBytes || _total > _limits.maxTotalBytes) {
                unzCloseCurrentFile(_zip);
                xlsxReaderFail(QStringLiteral("文件内容过大"));
            }
        }
        unzCloseCurrentFile(_zip);
        if (n < 0)
            xlsxReaderFail(name);
        return out;
    }

private:
    XlsxReader::Limits _limits;
    unzFile _zip = nullptr;
    qint64 _total = 0;
};

QStringList xlsxReaderSharedStrings(const QByteArray& xml) {
    QStringList out;
    if (xml.isEmpty())
        return out;
    QXmlStreamReader r(xml);
    QString current;
    int depth = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == u"si") {
            depth = 1;
            current.clear();
        } else if (r.isStartElement() && r.name() == u"rPh") {
            r.skipCurrentElement();  // phonetic hints are not part of the text
        } else if (r.isStartElement() && r.name() == u"t" && depth) {
            current += r.readElementText();
        } else if (r.isEndElement() && r.name() == u"si") {
            out.append(current);
            depth = 0;
        }
    }
    if (r.hasError())
        xlsxReaderFail(r.errorString());
    return out;
}

bool xlsxReaderIsDateFormat(int id, const QString& code) {
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return true;
    if (code.isEmpty())
        return false;
    // Quoted text and bracketed colours or conditions do not count.
    QString plain;
    bool quoted = false;
    bool bracket = false;
    for (QChar c : code) {
        if (c == u'"')
            quoted = !quoted;
        else if (c == u'[')
            bracket = true;
        else if (c == u']')
            bracket = false;
        else if (!quoted && !bracket && c != u'\\')
            plain += c.toLower();
    }
    return plain.contains(u'y') || plain.contains(u'd') || plain.contains(u'h') || plain.contains(u's') ||
           (plain.contains(u'm') && !plain.contains(u'0') && !plain.contains(u'#'));
}

// Per cell style: whether its number format shows a date.
QList<bool> xlsxReaderDateStyles(const QByteArray& xml) {
    QHash<int, QString> formats;
    QList<bool> out;
    if (xml.isEmpty())
        return out;
    QXmlStreamReader r(xml);
    bool inXfs = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isEndElement() && r.name() == u"cellXfs")
            inXfs = false;
        if (!r.isStartElement())
            continue;
        const auto attrs = r.attributes();
        if (r.name() == u"numFmt") {
            formats.insert(attrs.value(QLatin1StringView("numFmtId")).toInt(),
                           attrs.value(QLatin1StringView("formatCode")).toString());
        } else if (r.name() == u"cellXfs") {
            inXfs = true;
        } else if (r.name() == u"xf" && inXfs) {
            const int id = attrs.value(QLatin1StringView("numFmtId")).toInt();
            out.append(xlsxReaderIsDateFormat(id, formats.value(id)));
        }
    }
    return out;
}

// "B12" → (11, 1).
bool xlsxReaderReference(QStringView ref, int* row, int* column) {
    int c = 0;
    qsizetype i = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (c > 16384)
            return false;
        ++i;
    }
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || c == 0 || r < 1 || r > 1048576)
        return false;
    *row = r - 1;
    *column = c - 1;
    return true;
}

XlsxValue xlsxReaderNumber(const QString& text, bool dateStyle, bool date1904) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return XlsxOther{text};
    if (dateStyle) {
        const QDate epoch = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
        const double days = std::floor(value);
        const qint64 ms = std::llround((value - days) * 86'400'000.0);
        const QDate day = epoch.addDays(static_cast<qint64>(days));
        if (ms == 0)
            return day;
        return QDateTime(day, QTime(0, 0).addMSecs(static_cast<int>(std::min<qint64>(ms, 86'399'999))));
    }
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'E')) {
        const qint64 asInt = text.toLongLong(&ok);
        if (ok)
            return asInt;
    }
    return value;
}

XlsxSheet xlsxReaderSheet(const QString& name, const QByteArray& xml, const QStringList& shared,
                          const QList<bool>& dateStyles, bool date1904, qint64& cells, qint64 maxCells) {
    XlsxSheet sheet;
    sheet.name = name;
    QXmlStreamReader r(xml);
    int nextRow = 0;
    int currentRow = -1;
    int nextColumn = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        if (r.name() == u"row") {
            const QStringView ref = r.attributes().value(QLatin1StringView("r"));
            bool ok = false;
            const int number = ref.toInt(&ok);
            currentRow = ok && number >= 1 && number <= 1048576 ? number - 1 : nextRow;
            nextRow = currentRow + 1;
            nextColumn = 0;
            continue;
        }
        if (r.name() != u"c" || currentRow < 0)
            continue;
        const auto attrs = r.attributes();
        int row = currentRow;
        int column = nextColumn;
        if (attrs.hasAttribute(QLatin1StringView("r")) &&
            !xlsxReaderReference(attrs.value(QLatin1StringView("r")), &row, &column))
            xlsxReaderFail(QStringLiteral("单元格位置无效"));
        row = currentRow;
        nextColumn = column + 1;
        const QString type = attrs.value(QLatin1StringView("t")).toString();
        const int style = attrs.value(QLatin1StringView("s")).toInt();
        QString valueText;
        QString inlineText;
        bool hasValue = false;
        bool hasFormula = false;
        while (!(r.isEndElement() && r.name() == u"c") && !r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == u"v") {
                valueText = r.readElementText();
                hasValue = true;
            } else if (r.isStartElement() && r.name() == u"f") {
                hasFormula = true;
            } else if (r.isStartElement() && r.name() == u"t") {
                inlineText += r.readElementText();
                hasValue = true;
            }
        }
        if (!hasValue)
            continue;
        if (++cells > maxCells)
            xlsxReaderFail(QStringLiteral("单元格过多"));
        XlsxValue value;
        if (type == u"s") {
            const int index = valueText.toInt();
            if (index < 0 || index >= shared.size())
                xlsxReaderFail(QStringLiteral("共享字符串无效"));
            value = shared[index];
        } else if (type == u"inlineStr") {
            value = inlineText;
        } else if (type == u"b") {
            value = valueText == u"1";
        } else if (type == u"str" || type == u"e") {
            value = XlsxOther{valueText};
        } else if (hasFormula) {
            value = XlsxOther{valueText};
        } else {
            value = xlsxReaderNumber(valueText, style >= 0 && style < dateStyles.size() && dateStyles[style],
                                     date1904);
        }
        while (sheet.rows.size() <= row)
            sheet.rows.append(QList<XlsxValue>{});
        QList<XlsxValue>& line = sheet.rows[row];
        while (line.size() <= column)
            line.append(XlsxValue{});
        line[column] = std::move(value);
    }
    if (r.hasError())
        xlsxReaderFail(r.errorString());
    return sheet;
}

}  // namespace

QString xlsxValueText(const XlsxValue& value) {
    struct Visitor {
        QString operator()(std::monostate) const { return {}; }
        QString operator()(qint64 v) const { return QString::number(v); }
        QString operator()(double v) const { return QString::number(v, 'g', 17); }
        QString operator()(const QString& v) const { return v; }
        QString operator()(const QDate& v) const { return v.toString(Qt::ISODate); }
        QString operator()(const QDateTime& v) const { return v.toString(Qt::ISODateWithMs); }
        QString operator()(bool v) const { return v ? QStringLiteral("true") : QStringLiteral("false"); }
        QString operator()(const XlsxOther& v) const { return v.text; }
    };
    return std::visit(Visitor{}, value);
}

const XlsxValue& XlsxSheet::cell(int row, int column) const {
    static const XlsxValue empty;
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows[row].size())
        return empty;
    return rows[row][column];
}

QStringList XlsxBook::sheetNames() const {
    QStringList out;
    for (const XlsxSheet& s : sheets)
        out << s.name;
    return out;
}

const XlsxSheet* XlsxBook::sheet(const QString& name) const {
    for (const XlsxSheet& s : sheets)
        if (s.name == name)
            return &s;
    return nullptr;
}

XlsxBook XlsxReader::read(const QByteArray& bytes, const Limits& limits) {
    if (bytes.size() > limits.maxFileBytes)
        xlsxReaderFail(QStringLiteral("文件过大"));
    XlsxReaderArchive zip(bytes, limits);
    const QByteArray workbook = zip.entry(QStringLiteral("xl/workbook.xml"));
    if (workbook.isEmpty())
        xlsxReaderFail(QStringLiteral("缺少工作簿"));

    // Relationship id → sheet part.
    QHash<QString, QString> targets;
    const QByteArray relsXml = zip.entry(QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (relsXml.isEmpty())
        xlsxReaderFail(QStringLiteral("缺少工作表关系"));
    QXmlStreamReader rels(relsXml);
    while (!rels.atEnd()) {
        rels.readNext();
        if (rels.isStartElement() && rels.name() == u"Relationship") {
            QString target = rels.attributes().value(QLatin1StringView("Target")).toString();
            if (target.startsWith(u'/'))
                target = target.mid(1);
            else
                target = QStringLiteral("xl/") + target;
            targets.insert(rels.attributes().value(QLatin1StringView("Id")).toString(), target);
        }
    }

    struct SheetRef {
        QString name;
        QString part;
    };
    QList<SheetRef> refs;
    XlsxBook book;
    bool date1904 = false;
    QXmlStreamReader w(workbook);
    while (!w.atEnd()) {
        w.readNext();
        if (!w.isStartElement())
            continue;
        const auto attrs = w.attributes();
        if (w.name() == u"sheet") {
            QString rid;
            for (const QXmlStreamAttribute& a : attrs)
                if (a.name() == u"id")
                    rid = a.value().toString();
            refs.append({attrs.value(QLatin1StringView("name")).toString(), targets.value(rid)});
        } else if (w.name() == u"workbookView") {
            book.defaultSheet = attrs.value(QLatin1StringView("activeTab")).toInt();
        } else if (w.name() == u"workbookPr") {
            const QStringView d = attrs.value(QLatin1StringView("date1904"));
            date1904 = d == u"1" || d == u"true";
        }
    }
    if (w.hasError())
        xlsxReaderFail(w.errorString());
    if (refs.isEmpty())
        xlsxReaderFail(QStringLiteral("没有工作表"));

    const QStringList shared = xlsxReaderSharedStrings(zip.entry(QStringLiteral("xl/sharedStrings.xml")));
    const QList<bool> dateStyles = xlsxReaderDateStyles(zip.entry(QStringLiteral("xl/styles.xml")));
    qint64 cells = 0;
    for (const SheetRef& ref : refs) {
        const QByteArray xml = ref.part.isEmpty() ? QByteArray() : zip.entry(ref.part);
        if (xml.isEmpty())
            xlsxReaderFail(QStringLiteral("缺少工作表 ") + ref.name);
        book.sheets.append(
            xlsxReaderSheet(ref.name, xml, shared, dateStyles, date1904, cells, limits.maxCells));
    }
    if (book.defaultSheet < 0 || book.defaultSheet >= book.sheets.size())
        book.defaultSheet = 0;
    return book;
}
