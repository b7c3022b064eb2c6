#pragma once

#include "model/sys/file_vo.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// What the drawing viewer reaches outside itself; `app()` gives the app's.
struct DrawingViewerServices {
    // Whether the signed-in user holds a right.
    std::function<bool(const QString& right)> hasResource;
    // The node's files; none when the list is absent.
    std::function<QCoro::Task<std::optional<std::vector<FileVo>>>(QString nodeId)> selectFiles;
    // A file's bytes (the session's credentials go only to the server's own origin).
    std::function<QCoro::Task<QByteArray>(QString url)> fetchFile;

    static DrawingViewerServices app();
};

enum class DrawingKind { picture, pdf, other };
DrawingKind drawingKind(const FileVo& file);

// The state of the drawing viewer: the node's files and the selected one.
class DrawingViewerViewModel : public QObject {
    Q_OBJECT
public:
    static constexpr auto kReadRight = "biz_stock_draw_r";

    DrawingViewerViewModel(std::function<void(int count)> onCount, QString nodeId,
                           DrawingViewerServices services, QObject* parent = nullptr);

    // Loads the file list, only when the user may read drawings.
    QCoro::Task<> loadDrawings();
    void selectDrawing(int index);

    bool loading() const { return _loading; }
    bool hasReadPermission() const { return _hasReadPermission; }
    const std::vector<FileVo>& drawings() const { return _drawings; }
    int selectedIndex() const { return _selectedIndex; }
    std::optional<FileVo> currentFile() const;
    const DrawingViewerServices& services() const { return _services; }

Q_SIGNALS:
    void changed();

private:
    QString _nodeId;
    std::function<void(int)> _onCount;
    DrawingViewerServices _services;
    bool _hasReadPermission;
    bool _loading = false;
    std::vector<FileVo> _drawings;
    int _selectedIndex = 0;
};
