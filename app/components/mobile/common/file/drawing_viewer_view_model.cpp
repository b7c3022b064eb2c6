#include "components/mobile/common/file/drawing_viewer_view_model.h"

#include "dao/file_dao.h"
#include "dao/sys_dao.h"
#include "state/bloc_provider.h"
#include "state/user_detail_bloc.h"
#include "utils/debug_print.h"
#include "utils/errors.h"
#include "utils/string_utils.h"

#include <QPointer>

DrawingViewerServices DrawingViewerServices::app() {
    DrawingViewerServices services;
    services.hasResource = [](const QString& right) {
        return BlocProvider::instance()->userDetailBLoC().hasResource(right);
    };
    services.selectFiles = [](QString nodeId) {
        return FileDao::selectFiles(std::move(nodeId), QStringLiteral("node"), QStringLiteral("biz/stock"));
    };
    services.fetchFile = [](QString url) { return SysDao::getFileByUrl(std::move(url)); };
    return services;
}

DrawingKind drawingKind(const FileVo& file) {
    if (StringUtils::isImage(file.ext))
        return DrawingKind::picture;
    if (file.ext && StringUtils::isPdf(*file.ext))
        return DrawingKind::pdf;
    return DrawingKind::other;
}

DrawingViewerViewModel::DrawingViewerViewModel(std::function<void(int)> onCount, QString nodeId,
                                               DrawingViewerServices services, QObject* parent)
    : QObject(parent)
    , _nodeId(std::move(nodeId))
    , _onCount(std::move(onCount))
    , _services(std::move(services))
    , _hasReadPermission(_services.hasResource && _services.hasResource(QString::fromUtf8(kReadRight))) {}

std::optional<FileVo> DrawingViewerViewModel::currentFile() const {
    if (_drawings.empty())
        return std::nullopt;
    return _drawings[static_cast<std::size_t>(_selectedIndex)];
}

void DrawingViewerViewModel::selectDrawing(int index) {
    if (index == _selectedIndex || index < 0 || index >= static_cast<int>(_drawings.size()))
        return;
    _selectedIndex = index;
    Q_EMIT changed();
}

QCoro::Task<> DrawingViewerViewModel::loadDrawings() {
    // Without the right the file list is not the user's to see: it is not asked for.
    if (!_hasReadPermission)
        co_return;
    QPointer<DrawingViewerViewModel> self(this);
    _loading = true;
    Q_EMIT changed();
    try {
        auto request = _services.selectFiles(_nodeId);
        std::optional<std::vector<FileVo>> files = co_await std::move(request);
        if (!self)
            co_return;
        _drawings = files ? std::move(*files) : std::vector<FileVo>{};
        if (_selectedIndex >= static_cast<int>(_drawings.size()))
            _selectedIndex = _drawings.empty() ? 0 : static_cast<int>(_drawings.size()) - 1;
        if (_onCount)
            _onCount(static_cast<int>(_drawings.size()));
    } catch (...) {
        if (!self)
            co_return;
        debugPrint(QStringLiteral("加载图纸失败: ") + describeError(std::current_exception()));
    }
    _loading = false;
    Q_EMIT changed();
}
