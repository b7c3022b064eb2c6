#pragma once

#include "components/desktop/product/file/file_ports.h"

#include <QCoroTask>
#include <QFrame>
#include <QPushButton>
#include <functional>
#include <optional>
#include <vector>

class QBoxLayout;
class QLabel;
class QScrollArea;
class QStackedLayout;

// The drawing upload button: needs "biz_stock_draw_w", acts only while its place is
// interactive, hands the new drawing's id to `uploaded`.
class DrawUploadButton : public QPushButton {
    Q_OBJECT
public:
    DrawUploadButton(QString nodeId, std::function<void(QString fileId)> uploaded, FilePorts ports,
                     QWidget* parent = nullptr);
    bool uploading() const { return _uploading; }
    QCoro::Task<> upload();

private:
    bool alive() const;
    void sync();

    QString _nodeId;
    std::function<void(QString)> _uploaded;
    FilePorts _ports;
    bool _mayWrite;
    bool _uploading = false;
    double _fraction = 0;
};

// A node's drawings: cards on one side, the selected drawing's preview on the other.
class DrawingViewerScreen : public QFrame {
    Q_OBJECT
public:
    DrawingViewerScreen(QString nodeId, std::function<void(int count)> onCount,
                        FilePorts ports = FilePorts::app(), QWidget* parent = nullptr);

    QCoro::Task<> loadDrawings(std::optional<QString> limitFileId = std::nullopt);
    void selectDrawing(int index);
    QCoro::Task<> removeDrawing(FileVo file);

    const std::vector<FileVo>& drawings() const { return _drawings; }
    int selectedIndex() const { return _selected; }
    bool sideBySide() const { return _sideBySide; }
    QLabel* hintLabel() const { return _hint; }
    QWidget* preview() const { return _preview; }
    DrawUploadButton* uploadButton() const { return _upload; }
    QStringList previewTexts() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool alive() const;
    void rebuildList();
    void rebuildPreview();
    void applyLayout();

    QString _nodeId;
    std::function<void(int)> _onCount;
    FilePorts _ports;
    std::vector<FileVo> _drawings;
    int _selected = 0;
    bool _sideBySide = true;
    QLabel* _hint = nullptr;
    QBoxLayout* _body = nullptr;
    QFrame* _listPanel = nullptr;
    QScrollArea* _listScroll = nullptr;
    QWidget* _cards = nullptr;
    DrawUploadButton* _upload = nullptr;
    QFrame* _previewArea = nullptr;
    QWidget* _preview = nullptr;
};
