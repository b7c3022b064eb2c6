#pragma once

#include "utils/print/pdf_page_format.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QPaintDevice;
class QTextLayout;

// The boxes of the PDF writer: laid out once in points, then painted page by page.
// A box that can continue across pages names the offsets at which it may be cut
// (between table rows, column children or text lines); the writer cuts only there.

struct PdfConstraints {
    double minWidth = 0;
    double maxWidth = std::numeric_limits<double>::infinity();
    double maxHeight = std::numeric_limits<double>::infinity();
};

// Which text sizes the writer measures with; fonts are shared by every box of a document.
struct PdfLayoutContext {
    const QPaintDevice* device = nullptr;
};

// The static mode's fit checks, switched on per box.
struct PdfFitCheck {
    bool enabled = false;
    QString path = QStringLiteral("$.layout");
};

enum class PdfCrossAlign { start, center, end, stretch };
enum class PdfMainAlign { start, center, end, spaceBetween };

class PdfBox {
public:
    virtual ~PdfBox();
    virtual void layout(const PdfConstraints& constraints, const PdfLayoutContext& context) = 0;
    // Paints the part of the box between fromY and toY (box coordinates) with the box's
    // top-left corner at `origin`.
    virtual void paint(QPainter& painter, QPointF origin, double fromY, double toY) const = 0;
    virtual bool canSpan() const { return false; }
    // Offsets, ascending, at which the box may continue on the next page.
    virtual void breakPoints(std::vector<double>& out, double offset) const;

    QSizeF size() const { return _size; }
    // Flex factor inside a row; 0 for a child of fixed width.
    int flex = 0;

protected:
    QSizeF _size;
};

using PdfBoxPtr = std::unique_ptr<PdfBox>;

struct PdfTextStyle {
    QFont font;
    QColor color = Qt::black;
    Qt::Alignment align = Qt::AlignLeft;
    std::optional<int> maxLines;
};

class PdfTextBox : public PdfBox {
public:
    PdfTextBox(QString text, PdfTextStyle style, bool spanning = false, PdfFitCheck check = {});
    ~PdfTextBox() override;
    void layout(const PdfConstraints& constraints, const PdfLayoutContext& context) override;
    void paint(QPainter& painter, QPointF origin, double fromY, double toY) const override;
    bool canSpan() const override { return _spanning; }
    void breakPoints(std::vector<double>& out, double offset) const override;
    const QString& text() const { return _text; }

private:
    QString _text;
    PdfTextStyle _style;
    bool _spanning;
    PdfFitCheck _check;
    std::unique_ptr<QTextLayout> _layout;
    int _lineCount = 0;
};

class PdfColumnBox : public PdfBox {
public:
    PdfColumnBox(std::vector<PdfBoxPtr> children, PdfCrossAlign cross);
    void layout(const PdfConstraints& constraints, const PdfLayoutContext& context) override;
    void paint(QPainter& painter, QPointF origin, double fromY, double toY) const override;
    bool canSpan() const override { return true; }
    void breakPoints(std::vector<double>& out, double offset) const override;

private:
    std::vector<PdfBoxPtr> _children;
    std::vector<QPointF> _offsets;
    PdfCrossAlign _cross;
};

class PdfRowBox : public PdfBox {
public:
    PdfRowBox(std::vector<PdfBoxPtr> children, PdfMainAlign main, PdfFitCheck check = {});
    void layout(const PdfConstraints& constraints, const PdfLayoutContext& context) override;
    void paint(QPainter& painter, QPointF origin, double fromY, double toY) const override;

private:
    std::vector<PdfBoxPtr> _children;
    std::vector<QPointF> _offsets;
    PdfMainAlign _main;
    PdfFitCheck _check;
};

struct PdfBorderSides {
    bool left = false;
    bool top = false;
    bool right = false;
    bool bottom = false;
    bool any() const { return left || top || right || bottom; }
};

class PdfContainerBox : public PdfBox {
public:
    PdfContainerBox(PdfBoxPtr child, std::optional<double> width, std::optional<double> height,
                    Qt::Alignment alignment, PdfBorderSides border);
    void layout(const PdfConstraints& constraints, const PdfLayoutContext& context) override;
    void paint(QPainter& painter, QPointF origin, double fromY, double toY) const override;
    bool canSpan() const override;
    void breakPoints(std::vector<double>& out, double offset) const override;

private:
    PdfBoxPtr _child;
    std::optional<double> _width;
    std::optional<double> _height;
    Qt::Alignment _alignment;
    PdfBorderSides _border;
    QPointF _childOffset;
};

// The static mode's check that a fixed-size box fits where it stands.
class PdfCheckedGeometryBox : public PdfBox {
public:
    PdfCheckedGeometryBox(PdfBoxPtr child, std::optional<double> width, std::optional<double> height,
                          PdfFitCheck check);
    void layout(const PdfConstraints& constraints, const PdfLayoutContext& context) override;
    void paint(QPainter& painter, QPointF origin, double fromY, double toY) const override;
    bool canSpan() const override { return _child->canSpan(); }
    void breakPoints(std::vector<double>& out, double offset) const override {
        _child->breakPoints(out, offset);
    }

private:
    PdfBoxPtr _child;
    std::optional<double> _width;
    std::optional<double> _height;
    PdfFitCheck _check;
};

class PdfSpacerBox : public PdfBox {
public:
    PdfSpacerBox(double width, double height) : _width(width), _height(height) {}
    void layout(const PdfConstraints& constraints, const PdfLayoutContext& context) override;
    void paint(QPainter&, QPointF, double, double) const override {}

private:
    double _width;
    double _height;
};

// A black line 1 pt thick across the width, centred in a band.
class PdfDividerBox : public PdfBox {
public:
    explicit PdfDividerBox(double height) : _height(height) {}
    void layout(const PdfConstraints& constraints, const PdfLayoutContext& context) override;
    void paint(QPainter& painter, QPointF origin, double fromY, double toY) const override;

private:
    double _height;
};

// A QR code (error correction level L) scaled into its box.
class PdfQrBox : public PdfBox {
public:
    PdfQrBox(QString data, double width, double height);
    void layout(const PdfConstraints& constraints, const PdfLayoutContext& context) override;
    void paint(QPainter& painter, QPointF origin, double fromY, double toY) const override;

private:
    double _width;
    double _height;
    int _modules = 0;
    std::vector<bool> _dark;
};

// One cell of a table: its content and horizontal alignment, 4 pt padding around it.
struct PdfTableCell {
    PdfBoxPtr content;
    Qt::Alignment align = Qt::AlignHCenter;
};

// A grid with lines on every side, columns by flex weight over the full width.
class PdfTableBox : public PdfBox {
public:
    PdfTableBox(std::vector<double> weights, std::vector<std::vector<PdfTableCell>> rows);
    void layout(const PdfConstraints& constraints, const PdfLayoutContext& context) override;
    void paint(QPainter& painter, QPointF origin, double fromY, double toY) const override;
    bool canSpan() const override { return true; }
    void breakPoints(std::vector<double>& out, double offset) const override;
    qsizetype rowCount() const { return static_cast<qsizetype>(_rows.size()); }

private:
    std::vector<double> _weights;
    std::vector<std::vector<PdfTableCell>> _rows;
    std::vector<double> _columnX;  // left edge of each column, then the right edge
    std::vector<double> _rowY;     // top of each row, then the bottom
};

// A multi-page section: a header built for every page with its number and the total,
// then the flow, cut into pages where the boxes allow it.
struct PdfMultiPage {
    PdfPageFormat format;
    PdfMargins margins;
    PdfCrossAlign cross = PdfCrossAlign::start;
    std::function<PdfBoxPtr(int pageNumber, int pageCount)> header;
    double headerGap = 6;
    std::vector<PdfBoxPtr> flow;
    // Pages beyond this many fail with PdfLayoutException; none: no limit.
    std::optional<int> maxPages;
};

// A single page with one box inside the margins.
struct PdfSinglePage {
    PdfPageFormat format;
    PdfMargins margins;
    PdfBoxPtr content;
};

// Writes the PDF. Text is measured against the writer itself, so every box is laid out
// through it: make the writer first, build the boxes, then add the sections.
class PdfDocumentWriter {
public:
    PdfDocumentWriter();
    ~PdfDocumentWriter();

    const PdfLayoutContext& context() const { return _context; }
    // Lays out and paints the section; answers the number of pages it produced.
    int addMultiPage(PdfMultiPage section);
    void addPage(PdfSinglePage page);
    // Ends the document and answers its bytes.
    QByteArray save();

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    PdfLayoutContext _context;
};
