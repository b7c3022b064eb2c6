#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPdfDocument>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryFile>
#include <memory>

// A generated PDF read back: its pages and the text on each. The reader breaks the line
// after many single glyphs of Qt-written pages, so white space is taken out of the text.
struct PdfReadBack {
    int pageCount = 0;
    QStringList pageTexts;
    QSizeF firstPageSize;
};

// The text without white space, as the read-back pages hold it.
inline QString pdfCompact(QString text) {
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

inline PdfReadBack readPdf(const QByteArray& bytes, const QString& pngName = QString()) {
    QTemporaryFile file;
    file.open();
    file.write(bytes);
    file.flush();
    QPdfDocument document;
    document.load(file.fileName());
    PdfReadBack out;
    out.pageCount = document.pageCount();
    for (int i = 0; i < out.pageCount; ++i)
        out.pageTexts.append(pdfCompact(document.getAllText(i).text()));
    if (out.pageCount > 0)
        out.firstPageSize = document.pagePointSize(0);
    // A picture of the first page beside the test binary, for a look.
    if (!pngName.isEmpty() && out.pageCount > 0) {
        const QSizeF points = document.pagePointSize(0);
        const QImage image = document.render(0, (points * 2).toSize());
        image.save(QCoreApplication::applicationDirPath() + QDir::separator() + pngName);
    }
    return out;
}
