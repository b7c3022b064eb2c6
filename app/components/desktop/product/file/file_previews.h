#pragma once

#include "components/desktop/product/file/file_logic.h"
#include "components/desktop/product/file/file_ports.h"

#include <QCoroTask>
#include <QFrame>
#include <QImage>
#include <QTransform>
#include <memory>

class QBuffer;
class QLabel;
class QPdfDocument;
class QPdfView;
class QProgressBar;
class QPushButton;

// A picture that fits its place and pans and zooms (0.1 to 4 times, 20-unit margin).
class ZoomPictureView : public QWidget {
    Q_OBJECT
public:
    explicit ZoomPictureView(QWidget* parent = nullptr);
    void setImage(QImage image);
    const QImage& image() const { return _image; }
    double zoom() const { return _zoom; }
    // Back to the fitted picture.
    void resetTransform();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QImage _image;
    double _zoom = 1;
    QPointF _pan;
    QPointF _last;
};

// Loads a stored picture once per address path for the life of the app's scope.
QCoro::Task<QImage> loadCachedPicture(FilePorts ports, QString url);

// A picture or PDF display of one stored file, embedded by the dialogs and the viewer.
class FilePreviewBody : public QWidget {
    Q_OBJECT
public:
    FilePreviewBody(product_file::FileKind kind, QString url, FilePorts ports, QWidget* parent = nullptr);
    ~FilePreviewBody() override;
    ZoomPictureView* picture() const { return _picture; }
    QPdfDocument* pdf() const { return _pdf.get(); }
    bool failed() const { return _failed; }

private:
    QCoro::Task<> load(QString url);

    product_file::FileKind _kind;
    FilePorts _ports;
    ZoomPictureView* _picture = nullptr;
    QPdfView* _pdfView = nullptr;
    std::unique_ptr<QBuffer> _bytes;
    std::unique_ptr<QPdfDocument> _pdf;
    QLabel* _message = nullptr;
    bool _failed = false;
};

// "PreviewPictureDialog" and "PreviewPdfDialog": the title bar with the name, the display.
class PreviewFileDialog : public QFrame {
    Q_OBJECT
public:
    PreviewFileDialog(product_file::FileKind kind, QString fileName, QString url, FilePorts ports,
                      QWidget* parent = nullptr);
    FilePreviewBody* body() const { return _body; }

private:
    FilePreviewBody* _body;
};

// The download dialog of a file that cannot be previewed: downloads it into the local
// folder with progress and cancellation, then opens it or its folder.
class PreviewUnknowDialog : public QFrame {
    Q_OBJECT
public:
    PreviewUnknowDialog(QString fileName, QString url, std::optional<QString> message, FilePorts ports,
                        QWidget* parent = nullptr);
    ~PreviewUnknowDialog() override;

    const product_file::DownloadState& state() const { return _state; }
    QCoro::Task<> checkLocal();
    QCoro::Task<> startDownload();
    void updateProgress(double value);
    void openFile();
    void openFolder();
    void handleCancel();
    const HttpCancelToken& token() const { return _token; }

    QPushButton* mainButton() const { return _main; }
    QPushButton* openFileButton() const { return _openFile; }
    QPushButton* openFolderButton() const { return _openFolder; }
    QPushButton* closeButton() const { return _close; }
    QLabel* statusLabel() const { return _status; }
    QLabel* stateLabel() const { return _stateLabel; }

private:
    bool alive() const;
    bool interactive() const;
    void sync();

    QString _fileName;
    QString _url;
    QString _message;
    FilePorts _ports;
    product_file::DownloadState _state;
    HttpCancelToken _token;
    QLabel* _stateLabel = nullptr;
    QLabel* _status = nullptr;
    QProgressBar* _bar = nullptr;
    QPushButton* _close = nullptr;
    QPushButton* _main = nullptr;
    QPushButton* _openFile = nullptr;
    QPushButton* _openFolder = nullptr;
};

// Opens the preview of a file by its kind (the drawing viewer's download button opens the
// download dialog directly).
void openFilePreview(QWidget* context, const FileVo& file, const FilePorts& ports);
