#pragma once

#include "components/mobile/common/file/drawing_viewer_view_model.h"

#include <QImage>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <memory>

class QBuffer;
class QHBoxLayout;
class QLabel;
class QPdfDocument;
class QPdfView;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class StockVo;

// The notice for a file the viewer cannot show.
class MobilePreviewUnknownWidget : public QWidget {
    Q_OBJECT
public:
    MobilePreviewUnknownWidget(const QString& fileName, bool scale, QWidget* parent = nullptr);
    QString fileName() const { return _fileName; }

private:
    QString _fileName;
};

// A picture that fits its view and zooms from 0.5 to 5 times with the wheel, panned by
// dragging up to 20 beyond each edge.
class DrawingPictureView : public QWidget {
    Q_OBJECT
public:
    explicit DrawingPictureView(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    // The broken-picture icon in place of the picture.
    void setFailed();
    bool failed() const { return _failed; }
    const QImage& image() const { return _image; }
    double zoom() const { return _zoom; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QImage _image;
    bool _failed = false;
    double _zoom = 1;
    QPointF _pan;
    QPointF _dragFrom;
};

// The full-page viewer of a node's drawings: the selected file above (picture, PDF or a
// notice) and a strip of all files below.
class MobileDrawingViewerScreen : public QWidget {
    Q_OBJECT
public:
    enum class Shown { loading, noPermission, empty, preview };

    MobileDrawingViewerScreen(QString nodeId, std::function<void(int)> onCount, bool scale,
                              DrawingViewerServices services = DrawingViewerServices::app(),
                              QWidget* parent = nullptr);
    ~MobileDrawingViewerScreen() override;

    DrawingViewerViewModel* viewModel() const { return _model; }
    Shown shown() const { return _shown; }
    QLabel* title() const { return _title; }
    QLabel* subtitle() const { return _subtitle; }
    QLabel* noticeTitle() const { return _noticeTitle; }
    QLabel* noticeText() const { return _noticeText; }
    // The preview of the current file: a DrawingPictureView, a QPdfView or a MobilePreviewUnknownWidget.
    QWidget* preview() const { return _preview; }
    QList<QToolButton*> tiles() const { return _tiles; }

private:
    void refresh();
    void rebuildStrip();
    void showPreview();
    QCoro::Task<> loadPicture(QString url, quint64 generation);
    QCoro::Task<> loadPdf(QString url, quint64 generation);

    DrawingViewerViewModel* _model;
    bool _scale;
    Shown _shown = Shown::loading;
    QLabel* _title;
    QLabel* _subtitle;
    QStackedWidget* _body;
    QWidget* _loadingPage;
    QWidget* _noticePage;
    QLabel* _noticeIcon;
    QLabel* _noticeTitle;
    QLabel* _noticeText;
    QWidget* _previewPage;
    QWidget* _previewHost;
    QWidget* _preview = nullptr;
    QScrollArea* _strip;
    QHBoxLayout* _stripRow;
    QList<QToolButton*> _tiles;
    std::optional<QString> _previewUrl;
    int _previewIndex = -1;
    // Moves on with every preview, so that a late download of an earlier file is dropped.
    quint64 _previewGeneration = 0;
    std::unique_ptr<QPdfDocument> _pdf;
    std::unique_ptr<QBuffer> _pdfBytes;
};

// The drawing count of a node in mobile task cards; opens the viewer for the node.
class MaterialDrawButton : public QPushButton {
    Q_OBJECT
public:
    // `push` shows the viewer page (a window of its own when none).
    MaterialDrawButton(std::shared_ptr<StockVo> record, std::function<void(QWidget* page)> push = {},
                       DrawingViewerServices services = DrawingViewerServices::app(),
                       QWidget* parent = nullptr);
    // Shows the record's current count.
    void refresh();

private:
    std::shared_ptr<StockVo> _record;
    std::function<void(QWidget*)> _push;
    DrawingViewerServices _services;
};
