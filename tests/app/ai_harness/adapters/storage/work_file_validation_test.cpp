#include "ai_harness/adapters/storage/work_file_validation.h"
#include "ai_harness/core/work_records.h"
#include "utils/errors.h"
#include "utils/print/excel_generation.h"
#include "utils/print/xlsx_reader.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <QList>
#include <QString>

// A generated document is stored and shown only when it is complete: a cut or patched PDF, or
// one whose cross-references point anywhere, must never pass.

namespace {

const QByteArray kValidationCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
const QByteArray kValidationPages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
const QByteArray kValidationPage = "<< /Type /Page /Parent 2 0 R >>";

QString validationFailure(const QByteArray& bytes, WorkFileFormat format = WorkFileFormat::pdf) {
    try {
        validateWorkFileBytes(bytes, format,
                              [](const QByteArray& book) { return XlsxReader::read(book).sheets.size(); });
    } catch (const FormatException& e) {
        return e.message();
    }
    return QStringLiteral("accepted");
}

QByteArray validationPad(qint64 offset) {
    return QByteArray::number(offset).rightJustified(10, '0');
}

// A PDF of three objects with a classic cross-reference table; `entryOffsets` replaces the
// real offsets of objects 1..3 when given.
struct ValidationPdf {
    QByteArray head = "%PDF-1.7\n";
    QList<qint64> offsets;
    QByteArray body;

    ValidationPdf() {
        const QList<QByteArray> objects{kValidationCatalog, kValidationPages, kValidationPage};
        for (int i = 0; i < objects.size(); ++i) {
            offsets.append(head.size() + body.size());
            body += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
        }
    }
    qint64 tableOffset() const { return head.size() + body.size(); }
    QByteArray table(const QList<QByteArray>& entries, const QByteArray& trailerExtra = {}) const {
        QByteArray t = "xref\n0 " + QByteArray::number(entries.size() + 1) + "\n0000000000 65535 f \n";
        for (const QByteArray& e : entries)
            t += e + "\n";
        return t + "trailer\n<< /Size " + QByteArray::number(entries.size() + 1) + " /Root 1 0 R" +
               trailerExtra + " >>\n";
    }
    QList<QByteArray> entries() const {
        QList<QByteArray> e;
        for (qint64 o : offsets)
            e.append(validationPad(o) + " 00000 n ");
        return e;
    }
    QByteArray build(const QList<QByteArray>& entries, qint64 startxref = -1) const {
        const QByteArray t = table(entries);
        return head + body + t + "startxref\n" +
               QByteArray::number(startxref < 0 ? tableOffset() : startxref) + "\n%%EOF\n";
    }
    QByteArray build() const { return build(entries()); }
};

// A PDF whose cross-references are a stream object 4 with widths 1 2 1.
QByteArray validationStreamPdf(bool compress, bool listSelf, const QByteArray& extraDictionary = {},
                               bool predictorRows = false) {
    ValidationPdf pdf;
    const qint64 streamOffset = pdf.tableOffset();
    QByteArray rows;
    const auto row = [&](int type, qint64 second, int third) {
        if (predictorRows)
            rows += char(0);
        rows += char(type);
        rows += char((second >> 8) & 0xFF);
        rows += char(second & 0xFF);
        rows += char(third);
    };
    row(0, 0, 255);
    for (qint64 o : pdf.offsets)
        row(1, o, 0);
    row(listSelf ? 1 : 2, listSelf ? streamOffset : 7, 0);
    QByteArray data = rows;
    QByteArray dictionary = "<< /Type /XRef /Size 5 /W [1 2 1] /Root 1 0 R" + extraDictionary;
    if (compress) {
        data = qCompress(rows).mid(4);  // drop Qt's length prefix: a plain zlib stream remains
        dictionary += " /Filter /FlateDecode";
    }
    dictionary += " /Length " + QByteArray::number(data.size()) + " >>";
    const QByteArray object = "4 0 obj\n" + dictionary + "\nstream\n" + data + "\nendstream\nendobj\n";
    return pdf.head + pdf.body + object + "startxref\n" + QByteArray::number(streamOffset) + "\n%%EOF";
}

}  // namespace

TEST(WorkFileValidationTest, DisplayNamesMustBeSafeAndEndWithTheFormat) {
    struct Case {
        QString name;
        WorkFileFormat format;
        bool valid;
    };
    const Case cases[] = {
        {QStringLiteral("出库单.pdf"), WorkFileFormat::pdf, true},
        {QStringLiteral("出库单.PDF"), WorkFileFormat::pdf, true},
        {QStringLiteral("库存.xlsx"), WorkFileFormat::xlsx, true},
        {QStringLiteral("库存.pdf"), WorkFileFormat::xlsx, false},
        {QStringLiteral(" 出库单.pdf"), WorkFileFormat::pdf, false},
        {QStringLiteral("出库单.pdf "), WorkFileFormat::pdf, false},
        {QString(196, u'a') + QStringLiteral(".pdf"), WorkFileFormat::pdf, true},
        {QString(197, u'a') + QStringLiteral(".pdf"), WorkFileFormat::pdf, false},
        {QStringLiteral("a..b.pdf"), WorkFileFormat::pdf, false},
        {QStringLiteral("报表..pdf"), WorkFileFormat::pdf, false},
        {QStringLiteral("../x.pdf"), WorkFileFormat::pdf, false},
        {QStringLiteral("a\\b.pdf"), WorkFileFormat::pdf, false},
        {QStringLiteral("a:b.pdf"), WorkFileFormat::pdf, false},
        {QStringLiteral("a?.pdf"), WorkFileFormat::pdf, false},
        {QStringLiteral("a\tb.pdf"), WorkFileFormat::pdf, false},
        {QStringLiteral("a") + QChar(0x7F) + QStringLiteral(".pdf"), WorkFileFormat::pdf, false},
        {QStringLiteral(".pdf"), WorkFileFormat::pdf, true},
        {QString(), WorkFileFormat::pdf, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        bool accepted = true;
        try {
            validateWorkFileName(c.name, c.format);
        } catch (const FormatException& e) {
            accepted = false;
            EXPECT_EQ(e.message(), u"Invalid file display name or extension");
        }
        EXPECT_EQ(accepted, c.valid);
    }
}

TEST(WorkFileValidationTest, AClassicPdfMustBeCompleteAndItsTableMustPointAtItsObjects) {
    const ValidationPdf pdf;
    QList<QByteArray> afterTable = pdf.entries();
    afterTable[1] = validationPad(pdf.tableOffset()) + " 00000 n ";
    QList<QByteArray> wrongObject = pdf.entries();
    wrongObject[1] = validationPad(pdf.offsets.at(2)) + " 00000 n ";
    QList<QByteArray> freeAnywhere = pdf.entries();
    freeAnywhere.append(validationPad(999999) + " 00000 f ");
    QList<QByteArray> cut = pdf.entries();
    cut.removeLast();
    ValidationPdf noCatalog;
    noCatalog.body.replace("/Type /Catalog", "/Type /Outline");
    const QByteArray valid = pdf.build();
    const qint64 startxrefAt = valid.lastIndexOf("startxref");
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* outcome;
    };
    const Case cases[] = {
        {"complete", valid, "accepted"},
        {"empty", QByteArray(), "Invalid file bytes"},
        {"text after the end marker", valid + "garbage\n", "Invalid complete PDF"},
        {"white space after the end marker", valid + " \r\n", "accepted"},
        {"no header", valid.mid(1), "Invalid complete PDF"},
        {"cut before the end marker", valid.left(startxrefAt + 12), "Invalid complete PDF"},
        {"startxref at itself", pdf.build(pdf.entries(), startxrefAt), "Invalid PDF cross-reference"},
        {"startxref into an object", pdf.build(pdf.entries(), pdf.offsets.at(0) + 3),
         "Invalid PDF cross-reference"},
        {"entry at the table", pdf.build(afterTable), "Invalid PDF object offset"},
        {"entry at another object", pdf.build(wrongObject), "Invalid PDF object offset"},
        {"free entries are not followed", pdf.build(freeAnywhere), "accepted"},
        {"fewer entries than counted", ValidationPdf().build(cut).replace("xref\n0 3", "xref\n0 4"),
         "Incomplete PDF xref"},
        {"count beyond the text", ValidationPdf().build().replace("xref\n0 4", "xref\n0 99999"),
         "Invalid PDF xref count"},
        {"no trailer", ValidationPdf().build().replace("trailer", "trailor"), "Invalid PDF xref subsection"},
        {"trailer without size", ValidationPdf().build().replace("/Size 4", "/Count 4"),
         "Incomplete PDF trailer"},
        {"no catalog", noCatalog.build(), "Missing PDF catalog"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validationFailure(c.bytes), QString::fromLatin1(c.outcome));
    }
}

TEST(WorkFileValidationTest, IncrementalUpdatesAreFollowedBackwardsAndBounded) {
    // Each update appends an empty table whose /Prev names the section before it.
    const auto chain = [](int sections, bool forwardPrev) -> QByteArray {
        const ValidationPdf pdf;
        QByteArray bytes = pdf.head + pdf.body;
        qint64 previous = pdf.tableOffset();
        bytes += pdf.table(pdf.entries());
        for (int i = 1; i < sections; ++i) {
            const qint64 here = bytes.size();
            bytes += "xref\ntrailer\n<< /Size 4 /Root 1 0 R /Prev " +
                     QByteArray::number(forwardPrev ? here + 5 : previous) + " >>\n";
            previous = here;
        }
        return bytes + "startxref\n" + QByteArray::number(previous) + "\n%%EOF\n";
    };
    EXPECT_EQ(validationFailure(chain(2, false)), u"accepted");
    EXPECT_EQ(validationFailure(chain(65, false)), u"accepted");
    EXPECT_EQ(validationFailure(chain(66, false)), u"Excessive PDF revision chain");
    EXPECT_EQ(validationFailure(chain(2, true)), u"Invalid prior PDF cross-reference");
}

TEST(WorkFileValidationTest, CrossReferenceStreamsAreReadWithoutFollowingThemAnywhere) {
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* outcome;
    };
    const Case cases[] = {
        {"plain stream", validationStreamPdf(false, false), "accepted"},
        {"stream listing itself", validationStreamPdf(false, true), "accepted"},
        {"deflated stream", validationStreamPdf(true, true), "accepted"},
        // The predictor is not undone: every row is one byte too long, so the rows fall apart.
        {"stream with a PNG predictor",
         validationStreamPdf(true, true, " /DecodeParms << /Predictor 12 >>", true),
         "Invalid PDF xref entry"},
        {"other filter", validationStreamPdf(false, false).replace("/Length", "/Filter /LZWDecode /Length"),
         "Unsupported PDF xref filter"},
        {"corrupt deflate",
         validationStreamPdf(false, false).replace("/Length", "/Filter /FlateDecode /Length"),
         "Invalid PDF xref compression"},
        {"wide fields", validationStreamPdf(false, false).replace("/W [1 2 1]", "/W [1 9 1]"),
         "Invalid PDF xref widths"},
        {"range beyond the size",
         validationStreamPdf(false, false).replace("/Size 5", "/Size 4 /Index [0 5]"),
         "Invalid PDF xref range"},
        {"odd index", validationStreamPdf(false, false, " /Index [0 5 7]"), "Invalid PDF xref index"},
        {"not a cross-reference stream",
         validationStreamPdf(false, false).replace("/Type /XRef", "/Type /XObj"),
         "Incomplete PDF cross-reference stream"},
        {"length beyond the stream", validationStreamPdf(false, false).replace("/Length 20", "/Length 21"),
         "Invalid PDF cross-reference stream length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validationFailure(c.bytes), QString::fromLatin1(c.outcome));
    }
}

TEST(WorkFileValidationTest, AWorkbookMustOpenWithASheet) {
    const std::optional<QByteArray> book =
        ExcelGeneration::generateStandardRows(ExcelRows{{QStringLiteral("物料"), qint64(3)}});
    ASSERT_TRUE(book);
    EXPECT_EQ(validationFailure(*book, WorkFileFormat::xlsx), u"accepted");
    EXPECT_EQ(validationFailure(book->left(book->size() / 2), WorkFileFormat::xlsx),
              u"Invalid complete XLSX");
    EXPECT_EQ(validationFailure(ValidationPdf().build(), WorkFileFormat::xlsx), u"Invalid complete XLSX");
    EXPECT_EQ(validationFailure(QByteArray(), WorkFileFormat::xlsx), u"Invalid file bytes");
}
