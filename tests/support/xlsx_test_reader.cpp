#include "xlsx_test_reader.h"

#include <unzip.h>
#include <QTemporaryFile>
#include <QXmlStreamReader>
#include <stdexcept>

namespace {

QByteArray xlsxEntry(unzFile zip, const char* name) {
    if (unzLocateFile(zip, name, 0) != UNZ_OK)
        return {};
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        throw std::runtime_error("cannot open workbook entry");
    QByteArray out;
    char buffer[8192];
    int n = 0;
    while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0)
        out.append(buffer, n);
    unzCloseCurrentFile(zip);
    if (n < 0)
        throw std::runtime_error("cannot read workbook entry");
    return out;
}

QStringList xlsxSharedStrings(const QByteArray& xml) {
    QStringList out;
    QXmlStreamReader r(xml);
    QString current;
    bool inItem = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == u"si") {
            inItem = true;
            current.clear();
        } else if (r.isStartElement() && r.name() == u"t" && inItem) {
            current += r.readElementText();
        } else if (r.isEndElement() && r.name() == u"si") {
            out.append(current);
            inItem = false;
        }
    }
    return out;
}

QList<XlsxStyle> xlsxStyles(const QByteArray& xml) {
    QHash<int, QString> formats;
    QList<bool> fontBold;
    QList<QString> fills;
    QList<XlsxStyle> styles;
    QXmlStreamReader r(xml);
    QString section;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        const auto name = r.name();
        const auto attrs = r.attributes();
        if (name == u"numFmt") {
            formats.insert(attrs.value(QLatin1StringView("numFmtId")).toInt(),
                           attrs.value(QLatin1StringView("formatCode")).toString());
        } else if (name == u"fonts" || name == u"fills" || name == u"cellXfs" || name == u"cellStyleXfs") {
            section = name.toString();
        } else if (name == u"font" && section == u"fonts") {
            fontBold.append(false);
        } else if (name == u"b" && section == u"fonts" && !fontBold.isEmpty()) {
            fontBold.last() = true;
        } else if (name == u"fill" && section == u"fills") {
            fills.append(QString());
        } else if (name == u"fgColor" && section == u"fills" && !fills.isEmpty()) {
            fills.last() = attrs.value(QLatin1StringView("rgb")).toString();
        } else if (name == u"xf" && section == u"cellXfs") {
            XlsxStyle style;
            const int font = attrs.value(QLatin1StringView("fontId")).toInt();
            const int fill = attrs.value(QLatin1StringView("fillId")).toInt();
            style.bold = font < fontBold.size() && fontBold[font];
            style.fillRgb = fill < fills.size() ? fills[fill] : QString();
            const int format = attrs.value(QLatin1StringView("numFmtId")).toInt();
            style.numberFormat = formats.value(format, format == 0 ? QString() : QString::number(format));
            styles.append(style);
        } else if (name == u"alignment" && section == u"cellXfs" && !styles.isEmpty()) {
            styles.last().horizontal = attrs.value(QLatin1StringView("horizontal")).toString();
        }
    }
    return styles;
}

int xlsxRowOf(const QString& reference) {
    qsizetype i = 0;
    while (i < reference.size() && reference[i].isLetter())
        ++i;
    return reference.mid(i).toInt();
}

}  // namespace

QString XlsxWorkbook::reference(int row, int column) {
    QString letters;
    int c = column + 1;
    while (c > 0) {
        const int rem = (c - 1) % 26;
        letters.prepend(QChar(u'A' + rem));
        c = (c - 1) / 26;
    }
    return letters + QString::number(row + 1);
}

const XlsxCell* XlsxWorkbook::cell(int row, int column) const {
    const auto it = cells.constFind(reference(row, column));
    return it == cells.constEnd() ? nullptr : &*it;
}

XlsxStyle XlsxWorkbook::styleOf(const XlsxCell& cell) const {
    return cell.style < styles.size() ? styles[cell.style] : XlsxStyle();
}

XlsxWorkbook readXlsx(const QByteArray& bytes) {
    QTemporaryFile file;
    if (!file.open() || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot stage workbook");
    file.flush();
    unzFile zip = unzOpen64(file.fileName().toLocal8Bit().constData());
    if (!zip)
        throw std::runtime_error("not a zip file");
    const QByteArray workbook = xlsxEntry(zip, "xl/workbook.xml");
    const QByteArray sheet = xlsxEntry(zip, "xl/worksheets/sheet1.xml");
    const QByteArray shared = xlsxEntry(zip, "xl/sharedStrings.xml");
    const QByteArray styles = xlsxEntry(zip, "xl/styles.xml");
    unzClose(zip);
    if (workbook.isEmpty() || sheet.isEmpty())
        throw std::runtime_error("not a workbook");

    XlsxWorkbook out;
    QXmlStreamReader wr(workbook);
    while (!wr.atEnd()) {
        wr.readNext();
        if (wr.isStartElement() && wr.name() == u"sheet")
            out.sheetNames.append(wr.attributes().value(QLatin1StringView("name")).toString());
    }
    out.styles = xlsxStyles(styles);
    const QStringList strings = xlsxSharedStrings(shared);

    QXmlStreamReader r(sheet);
    XlsxCell current;
    QString ref;
    bool inCell = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == u"c") {
            inCell = true;
            current = XlsxCell();
            ref = r.attributes().value(QLatin1StringView("r")).toString();
            current.type = r.attributes().hasAttribute(QLatin1StringView("t"))
                               ? r.attributes().value(QLatin1StringView("t")).toString()
                               : QStringLiteral("n");
            current.style = r.attributes().value(QLatin1StringView("s")).toInt();
        } else if (inCell && r.isStartElement() && (r.name() == u"v" || r.name() == u"t")) {
            current.value += r.readElementText();
        } else if (r.isEndElement() && r.name() == u"c") {
            if (current.type == u"s")
                current.value = strings.value(current.value.toInt());
            out.cells.insert(ref, current);
            out.lastRow = std::max(out.lastRow, xlsxRowOf(ref));
            inCell = false;
        }
    }
    if (r.hasError())
        throw std::runtime_error("broken sheet XML");
    return out;
}
