#include "utils/print/pdf_layout.h"

#include "utils/print/pdf_errors.h"

#include <qrencode.h>
#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>
#include <algorithm>
#include <cmath>

namespace {

constexpr double pdfLayoutTolerance = 0.001;
constexpr double pdfLayoutCellPadding = 4;
constexpr double pdfLayoutNoWrapWidth = 1e7;

bool pdfLayoutFinite(double v) {
    return std::isfinite(v);
}

double pdfLayoutAlignedX(Qt::Alignment align, double space, double width) {
    if (align & Qt::AlignRight)
        return space - width;
    if (align & Qt::AlignHCenter)
        return (space - width) / 2;
    return 0;
}

double pdfLayoutAlignedY(Qt::Alignment align, double space, double height) {
    if (align & Qt::AlignBottom)
        return space - height;
    if (align & Qt::AlignVCenter)
        return (space - height) / 2;
    return 0;
}

QPen pdfLayoutLinePen() {
    QPen pen(Qt::black);
    pen.setWidthF(1);
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

}  // namespace

PdfBox::~PdfBox() = default;

void PdfBox::breakPoints(std::vector<double>&, double) const {}

// ---- text

PdfTextBox::PdfTextBox(QString text, PdfTextStyle style, bool spanning, PdfFitCheck check)
    : _text(std::move(text)), _style(std::move(style)), _spanning(spanning), _check(std::move(check)) {}

PdfTextBox::~PdfTextBox() = default;

void PdfTextBox::layout(const PdfConstraints& c, const PdfLayoutContext& context) {
    if (_check.enabled) {
        if (std::isnan(c.maxWidth))
            throw PdfStaticValidationException(_check.path, QStringLiteral("invalid_computed_text_width"));
        if (pdfLayoutFinite(c.maxWidth)) {
            const QFontMetricsF metrics(_style.font, context.device);
            QSet<char32_t> seen;
            for (char32_t ch : _text.toUcs4()) {
                if (ch <= 32 || seen.contains(ch))
                    continue;
                seen.insert(ch);
                const double advance = metrics.horizontalAdvance(QString::fromUcs4(&ch, 1));
                if (advance > c.maxWidth + pdfLayoutTolerance)
                    throw PdfStaticValidationException(_check.path,
                                                       QStringLiteral("text_does_not_fit_adjust_layout"));
            }
        }
    }

    QString shown = _text;
    shown.replace(u'\n', QChar::LineSeparator);
    _layout = std::make_unique<QTextLayout>(shown, _style.font, context.device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    _layout->setTextOption(option);
    const double lineWidth = pdfLayoutFinite(c.maxWidth) ? std::max(0.0, c.maxWidth) : pdfLayoutNoWrapWidth;
    double y = 0;
    double natural = 0;
    _lineCount = 0;
    _layout->beginLayout();
    while (true) {
        if (_style.maxLines && _lineCount >= *_style.maxLines)
            break;
        QTextLine line = _layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
        natural = std::max(natural, line.naturalTextWidth());
        ++_lineCount;
    }
    _layout->endLayout();

    double width = natural;
    if (pdfLayoutFinite(c.maxWidth))
        width = std::min(width, c.maxWidth);
    width = std::max(width, pdfLayoutFinite(c.minWidth) ? c.minWidth : 0.0);
    for (int i = 0; i < _lineCount; ++i) {
        QTextLine line = _layout->lineAt(i);
        line.setPosition(QPointF(pdfLayoutAlignedX(_style.align, width, line.naturalTextWidth()), line.y()));
    }
    _size = QSizeF(width, y);

    if (_check.enabled && !_spanning && y > c.maxHeight + pdfLayoutTolerance)
        throw PdfStaticValidationException(_check.path, QStringLiteral("text_does_not_fit_adjust_layout"));
}

void PdfTextBox::paint(QPainter& painter, QPointF origin, double fromY, double toY) const {
    painter.setPen(_style.color);
    for (int i = 0; i < _lineCount; ++i) {
        const QTextLine line = _layout->lineAt(i);
        if (line.y() + line.height() <= fromY + pdfLayoutTolerance || line.y() >= toY - pdfLayoutTolerance)
            continue;
        line.draw(&painter, origin);
    }
}

void PdfTextBox::breakPoints(std::vector<double>& out, double offset) const {
    if (!_spanning)
        return;
    for (int i = 1; i < _lineCount; ++i)
        out.push_back(offset + _layout->lineAt(i).y());
}

// ---- column

PdfColumnBox::PdfColumnBox(std::vector<PdfBoxPtr> children, PdfCrossAlign cross)
    : _children(std::move(children)), _cross(cross) {}

void PdfColumnBox::layout(const PdfConstraints& c, const PdfLayoutContext& context) {
    const bool stretch = _cross == PdfCrossAlign::stretch && pdfLayoutFinite(c.maxWidth);
    PdfConstraints child{stretch ? c.maxWidth : 0, c.maxWidth, std::numeric_limits<double>::infinity()};
    double width = 0;
    for (const PdfBoxPtr& box : _children) {
        box->layout(child, context);
        width = std::max(width, box->size().width());
    }
    if (stretch)
        width = c.maxWidth;
    width = std::max(width, pdfLayoutFinite(c.minWidth) ? c.minWidth : 0.0);
    _offsets.clear();
    double y = 0;
    for (const PdfBoxPtr& box : _children) {
        double x = 0;
        if (_cross == PdfCrossAlign::center)
            x = (width - box->size().width()) / 2;
        else if (_cross == PdfCrossAlign::end)
            x = width - box->size().width();
        _offsets.emplace_back(x, y);
        y += box->size().height();
    }
    _size = QSizeF(width, y);
}

void PdfColumnBox::paint(QPainter& painter, QPointF origin, double fromY, double toY) const {
    for (size_t i = 0; i < _children.size(); ++i) {
        const double top = _offsets[i].y();
        const double bottom = top + _children[i]->size().height();
        if (bottom <= fromY + pdfLayoutTolerance && bottom > top)
            continue;
        if (top >= toY - pdfLayoutTolerance)
            break;
        _children[i]->paint(painter, origin + _offsets[i], fromY - top, toY - top);
    }
}

void PdfColumnBox::breakPoints(std::vector<double>& out, double offset) const {
    for (size_t i = 0; i < _children.size(); ++i) {
        const double top = offset + _offsets[i].y();
        if (i > 0)
            out.push_back(top);
        if (_children[i]->canSpan())
            _children[i]->breakPoints(out, top);
    }
}

// ---- row

PdfRowBox::PdfRowBox(std::vector<PdfBoxPtr> children, PdfMainAlign main, PdfFitCheck check)
    : _children(std::move(children)), _main(main), _check(std::move(check)) {}

void PdfRowBox::layout(const PdfConstraints& c, const PdfLayoutContext& context) {
    double fixedWidth = 0;
    int totalFlex = 0;
    for (const PdfBoxPtr& box : _children) {
        if (box->flex > 0) {
            totalFlex += box->flex;
            continue;
        }
        box->layout(PdfConstraints{0, std::numeric_limits<double>::infinity(), c.maxHeight}, context);
        fixedWidth += box->size().width();
    }
    const double free = pdfLayoutFinite(c.maxWidth) ? std::max(0.0, c.maxWidth - fixedWidth) : 0.0;
    double height = 0;
    double used = 0;
    for (const PdfBoxPtr& box : _children) {
        if (box->flex > 0) {
            const double share = free * box->flex / totalFlex;
            box->layout(PdfConstraints{share, share, c.maxHeight}, context);
        }
        used += box->size().width();
        height = std::max(height, box->size().height());
    }
    if (_check.enabled && (!pdfLayoutFinite(used) || used > c.maxWidth + pdfLayoutTolerance))
        throw PdfStaticValidationException(_check.path, QStringLiteral("row_does_not_fit_adjust_layout"));

    const double width = pdfLayoutFinite(c.maxWidth) ? std::max(c.maxWidth, used) : used;
    double x = 0;
    double gap = 0;
    const double leftover = width - used;
    if (_main == PdfMainAlign::end)
        x = leftover;
    else if (_main == PdfMainAlign::center)
        x = leftover / 2;
    else if (_main == PdfMainAlign::spaceBetween && _children.size() > 1)
        gap = leftover / static_cast<double>(_children.size() - 1);
    _offsets.clear();
    for (const PdfBoxPtr& box : _children) {
        _offsets.emplace_back(x, (height - box->size().height()) / 2);
        x += box->size().width() + gap;
    }
    _size = QSizeF(width, height);
}

void PdfRowBox::paint(QPainter& painter, QPointF origin, double fromY, double toY) const {
    for (size_t i = 0; i < _children.size(); ++i)
        _children[i]->paint(painter, origin + _offsets[i], fromY - _offsets[i].y(), toY - _offsets[i].y());
}

// ---- container

PdfContainerBox::PdfContainerBox(PdfBoxPtr child, std::optional<double> width, std::optional<double> height,
                                 Qt::Alignment alignment, PdfBorderSides border)
    : _child(std::move(child)), _width(width), _height(height), _alignment(alignment), _border(border) {}

void PdfContainerBox::layout(const PdfConstraints& c, const PdfLayoutContext& context) {
    const double maxWidth = _width ? *_width : c.maxWidth;
    const double maxHeight = _height ? *_height : c.maxHeight;
    QSizeF childSize;
    if (_child) {
        _child->layout(PdfConstraints{0, maxWidth, maxHeight}, context);
        childSize = _child->size();
    }
    const double width = _width ? *_width : (pdfLayoutFinite(c.maxWidth) ? c.maxWidth : childSize.width());
    const double height =
        _height ? *_height : (pdfLayoutFinite(c.maxHeight) ? c.maxHeight : childSize.height());
    _size = QSizeF(std::max(width, pdfLayoutFinite(c.minWidth) ? c.minWidth : 0.0), height);
    _childOffset = QPointF(pdfLayoutAlignedX(_alignment, _size.width(), childSize.width()),
                           pdfLayoutAlignedY(_alignment, _size.height(), childSize.height()));
}

void PdfContainerBox::paint(QPainter& painter, QPointF origin, double fromY, double toY) const {
    if (_child)
        _child->paint(painter, origin + _childOffset, fromY - _childOffset.y(), toY - _childOffset.y());
    if (!_border.any())
        return;
    painter.setPen(pdfLayoutLinePen());
    const double top = std::max(0.0, fromY);
    const double bottom = std::min(_size.height(), toY);
    const double w = _size.width();
    if (_border.left)
        painter.drawLine(origin + QPointF(0, top), origin + QPointF(0, bottom));
    if (_border.right)
        painter.drawLine(origin + QPointF(w, top), origin + QPointF(w, bottom));
    if (_border.top && fromY <= pdfLayoutTolerance)
        painter.drawLine(origin, origin + QPointF(w, 0));
    if (_border.bottom && toY >= _size.height() - pdfLayoutTolerance)
        painter.drawLine(origin + QPointF(0, _size.height()), origin + QPointF(w, _size.height()));
}

bool PdfContainerBox::canSpan() const {
    return !_height && _child && _child->canSpan();
}

void PdfContainerBox::breakPoints(std::vector<double>& out, double offset) const {
    if (canSpan())
        _child->breakPoints(out, offset + _childOffset.y());
}

// ---- checked geometry

PdfCheckedGeometryBox::PdfCheckedGeometryBox(PdfBoxPtr child, std::optional<double> width,
                                             std::optional<double> height, PdfFitCheck check)
    : _child(std::move(child)), _width(width), _height(height), _check(std::move(check)) {
    flex = _child->flex;
}

void PdfCheckedGeometryBox::layout(const PdfConstraints& c, const PdfLayoutContext& context) {
    if ((_width && *_width > c.maxWidth + pdfLayoutTolerance) ||
        (_height && *_height > c.maxHeight + pdfLayoutTolerance))
        throw PdfStaticValidationException(_check.path,
                                           QStringLiteral("fixed_dimensions_do_not_fit_adjust_layout"));
    _child->layout(c, context);
    _size = _child->size();
}

void PdfCheckedGeometryBox::paint(QPainter& painter, QPointF origin, double fromY, double toY) const {
    _child->paint(painter, origin, fromY, toY);
}

// ---- spacer, divider, QR code

void PdfSpacerBox::layout(const PdfConstraints&, const PdfLayoutContext&) {
    _size = QSizeF(_width, _height);
}

void PdfDividerBox::layout(const PdfConstraints& c, const PdfLayoutContext&) {
    const double width = pdfLayoutFinite(c.maxWidth) ? c.maxWidth : 0;
    _size = QSizeF(width, _height);
}

void PdfDividerBox::paint(QPainter& painter, QPointF origin, double, double) const {
    painter.fillRect(QRectF(origin.x(), origin.y() + (_height - 1) / 2, _size.width(), 1), Qt::black);
}

PdfQrBox::PdfQrBox(QString data, double width, double height) : _width(width), _height(height) {
    const QByteArray bytes = data.toUtf8();
    QRcode* code = bytes.isEmpty() ? nullptr : QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_L);
    if (!code)
        return;
    _modules = code->width;
    _dark.resize(static_cast<size_t>(_modules) * static_cast<size_t>(_modules));
    for (size_t i = 0; i < _dark.size(); ++i)
        _dark[i] = (code->data[i] & 1) != 0;
    QRcode_free(code);
}

void PdfQrBox::layout(const PdfConstraints&, const PdfLayoutContext&) {
    _size = QSizeF(_width, _height);
}

void PdfQrBox::paint(QPainter& painter, QPointF origin, double, double) const {
    if (_modules == 0)
        return;
    const double side = std::min(_width, _height);
    const double module = side / _modules;
    const QPointF topLeft = origin + QPointF((_width - side) / 2, (_height - side) / 2);
    for (int y = 0; y < _modules; ++y) {
        int x = 0;
        while (x < _modules) {
            if (!_dark[static_cast<size_t>(y * _modules + x)]) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < _modules && _dark[static_cast<size_t>(y * _modules + x)])
                ++x;
            // A hair of overlap so that neighbouring runs leave no seams in viewers.
            painter.fillRect(QRectF(topLeft.x() + start * module, topLeft.y() + y * module,
                                    (x - start) * module + 0.01, module + 0.01),
                             Qt::black);
        }
    }
}

// ---- table

PdfTableBox::PdfTableBox(std::vector<double> weights, std::vector<std::vector<PdfTableCell>> rows)
    : _weights(std::move(weights)), _rows(std::move(rows)) {}

void PdfTableBox::layout(const PdfConstraints& c, const PdfLayoutContext& context) {
    size_t columns = _weights.size();
    for (const auto& row : _rows)
        columns = std::max(columns, row.size());
    std::vector<double> widths(columns, 0);
    if (pdfLayoutFinite(c.maxWidth) && !_weights.empty()) {
        double total = 0;
        for (double w : _weights)
            total += w;
        for (size_t i = 0; i < columns; ++i)
            widths[i] = i < _weights.size() && total > 0 ? c.maxWidth * _weights[i] / total : 0;
    } else {
        // Natural widths: the widest cell of each column.
        for (auto& row : _rows) {
            for (size_t i = 0; i < row.size(); ++i) {
                if (!row[i].content)
                    continue;
                row[i].content->layout(PdfConstraints{}, context);
                widths[i] = std::max(widths[i], row[i].content->size().width() + 2 * pdfLayoutCellPadding);
            }
        }
    }
    _columnX.assign(1, 0);
    for (double w : widths)
        _columnX.push_back(_columnX.back() + w);
    _rowY.assign(1, 0);
    for (auto& row : _rows) {
        double height = 0;
        for (size_t i = 0; i < row.size(); ++i) {
            if (!row[i].content)
                continue;
            const double inner = std::max(0.0, widths[i] - 2 * pdfLayoutCellPadding);
            row[i].content->layout(PdfConstraints{0, inner, std::numeric_limits<double>::infinity()},
                                   context);
            height = std::max(height, row[i].content->size().height());
        }
        _rowY.push_back(_rowY.back() + height + 2 * pdfLayoutCellPadding);
    }
    _size = QSizeF(_columnX.back(), _rowY.back());
}

void PdfTableBox::paint(QPainter& painter, QPointF origin, double fromY, double toY) const {
    const QPen pen = pdfLayoutLinePen();
    for (size_t r = 0; r < _rows.size(); ++r) {
        const double top = _rowY[r];
        const double bottom = _rowY[r + 1];
        if (bottom <= fromY + pdfLayoutTolerance)
            continue;
        if (top >= toY - pdfLayoutTolerance)
            break;
        const auto& row = _rows[r];
        for (size_t i = 0; i < row.size(); ++i) {
            if (!row[i].content)
                continue;
            const double inner = _columnX[i + 1] - _columnX[i] - 2 * pdfLayoutCellPadding;
            const double x = _columnX[i] + pdfLayoutCellPadding +
                             pdfLayoutAlignedX(row[i].align, inner, row[i].content->size().width());
            row[i].content->paint(painter, origin + QPointF(x, top + pdfLayoutCellPadding),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::infinity());
        }
        painter.setPen(pen);
        painter.drawLine(origin + QPointF(0, top), origin + QPointF(_size.width(), top));
        painter.drawLine(origin + QPointF(0, bottom), origin + QPointF(_size.width(), bottom));
        for (double x : _columnX)
            painter.drawLine(origin + QPointF(x, top), origin + QPointF(x, bottom));
    }
}

void PdfTableBox::breakPoints(std::vector<double>& out, double offset) const {
    for (size_t r = 1; r < _rows.size(); ++r)
        out.push_back(offset + _rowY[r]);
}

// ---- the writer

struct PdfDocumentWriter::Impl {
    QBuffer buffer;
    std::unique_ptr<QPdfWriter> writer;
    std::unique_ptr<QPainter> painter;
    QByteArray bytes;

    void startPage(const PdfPageFormat& format, double height) {
        const QPageSize size(QSizeF(format.width, height), QPageSize::Point, QString(),
                             QPageSize::ExactMatch);
        writer->setPageLayout(
            QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        if (!painter) {
            painter = std::make_unique<QPainter>();
            if (!painter->begin(writer.get()))
                throw PdfLayoutException(QStringLiteral("The PDF writer could not start"));
            painter->setRenderHint(QPainter::Antialiasing, false);
        } else {
            writer->newPage();
        }
    }
};

PdfDocumentWriter::PdfDocumentWriter() : _impl(std::make_unique<Impl>()) {
    _impl->buffer.setBuffer(&_impl->bytes);
    _impl->buffer.open(QIODevice::WriteOnly);
    _impl->writer = std::make_unique<QPdfWriter>(&_impl->buffer);
    _impl->writer->setResolution(72);
    _impl->writer->setCreator(QStringLiteral("Tarno"));
    _context.device = _impl->writer.get();
}

PdfDocumentWriter::~PdfDocumentWriter() {
    if (_impl->painter && _impl->painter->isActive())
        _impl->painter->end();
}

namespace {

struct PdfLayoutPlacement {
    const PdfBox* box;
    double x;
    double y;
    double from;
    double to;
};

struct PdfLayoutPage {
    PdfBoxPtr header;
    std::vector<PdfLayoutPlacement> placements;
};

}  // namespace

int PdfDocumentWriter::addMultiPage(PdfMultiPage section) {
    const double contentWidth = section.format.width - section.margins.left - section.margins.right;
    const bool rollPaper = !pdfLayoutFinite(section.format.height);
    const double contentHeight = rollPaper
                                     ? std::numeric_limits<double>::infinity()
                                     : section.format.height - section.margins.top - section.margins.bottom;
    const bool stretch = section.cross == PdfCrossAlign::stretch;
    for (const PdfBoxPtr& box : section.flow)
        box->layout(
            PdfConstraints{stretch ? contentWidth : 0, contentWidth, std::numeric_limits<double>::infinity()},
            _context);

    const auto paginate = [&](int total) {
        std::vector<PdfLayoutPage> pages;
        double available = 0;
        double y = 0;
        const auto newPage = [&] {
            const int number = static_cast<int>(pages.size()) + 1;
            if (section.maxPages && number > *section.maxPages)
                throw PdfLayoutException(
                    QStringLiteral("The document would have more than %1 pages").arg(*section.maxPages));
            PdfLayoutPage page;
            page.header = section.header(number, total);
            page.header->layout(
                PdfConstraints{contentWidth, contentWidth, std::numeric_limits<double>::infinity()},
                _context);
            available = contentHeight - page.header->size().height() - section.headerGap;
            y = 0;
            pages.push_back(std::move(page));
        };
        std::vector<double> breaks;
        for (const PdfBoxPtr& box : section.flow) {
            if (pages.empty())
                newPage();
            const double height = box->size().height();
            double x = 0;
            if (section.cross == PdfCrossAlign::center)
                x = (contentWidth - box->size().width()) / 2;
            else if (section.cross == PdfCrossAlign::end)
                x = contentWidth - box->size().width();
            breaks.clear();
            if (box->canSpan())
                box->breakPoints(breaks, 0);
            double from = 0;
            while (true) {
                const double remaining = available - y;
                if (height - from <= remaining + pdfLayoutTolerance) {
                    pages.back().placements.push_back({box.get(), x, y, from, height});
                    y += height - from;
                    break;
                }
                double cut = -1;
                for (double b : breaks) {
                    if (b > from + pdfLayoutTolerance && b - from <= remaining + pdfLayoutTolerance)
                        cut = b;
                }
                if (cut > 0) {
                    pages.back().placements.push_back({box.get(), x, y, from, cut});
                    from = cut;
                    newPage();
                    continue;
                }
                if (pages.back().placements.empty() || y <= pdfLayoutTolerance)
                    throw PdfLayoutException(
                        QStringLiteral(
                            "Widget won't fit into the page as its height (%1) exceed a page height (%2)")
                            .arg(height - from)
                            .arg(available));
                newPage();
            }
        }
        return pages;
    };

    std::vector<PdfLayoutPage> pages = paginate(1);
    // The header knows the page count: lay out again until the count holds.
    for (int pass = 0; pass < 3; ++pass) {
        const int total = static_cast<int>(pages.size());
        if (total <= 1)
            break;
        std::vector<PdfLayoutPage> again = paginate(total);
        const bool settled = static_cast<int>(again.size()) == total;
        pages = std::move(again);
        if (settled)
            break;
    }

    for (const PdfLayoutPage& page : pages) {
        double pageHeight = section.format.height;
        if (rollPaper) {
            double used = page.header->size().height() + section.headerGap;
            for (const PdfLayoutPlacement& p : page.placements)
                used += p.to - p.from;
            pageHeight = used + section.margins.top + section.margins.bottom;
        }
        _impl->startPage(section.format, pageHeight);
        QPainter& painter = *_impl->painter;
        const QPointF origin(section.margins.left, section.margins.top);
        page.header->paint(painter, origin, -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::infinity());
        const double top = page.header->size().height() + section.headerGap;
        for (const PdfLayoutPlacement& p : page.placements)
            p.box->paint(painter, origin + QPointF(p.x, top + p.y - p.from), p.from, p.to);
    }
    return static_cast<int>(pages.size());
}

void PdfDocumentWriter::addPage(PdfSinglePage page) {
    if (!pdfLayoutFinite(page.format.height) || !pdfLayoutFinite(page.format.width))
        throw PdfLayoutException(QStringLiteral("A single page needs a finite page size"));
    const double width = page.format.width - page.margins.left - page.margins.right;
    const double height = page.format.height - page.margins.top - page.margins.bottom;
    page.content->layout(PdfConstraints{0, width, height}, _context);
    _impl->startPage(page.format, page.format.height);
    QPainter& painter = *_impl->painter;
    painter.save();
    painter.setClipRect(QRectF(page.margins.left, page.margins.top, width, height));
    page.content->paint(painter, QPointF(page.margins.left, page.margins.top), 0, height);
    painter.restore();
}

QByteArray PdfDocumentWriter::save() {
    if (!_impl->painter) {
        _impl->startPage(PdfPageFormat::a4(), PdfPageFormat::a4().height);
    }
    _impl->painter->end();
    _impl->painter.reset();
    _impl->writer.reset();
    _impl->buffer.close();
    return _impl->bytes;
}
