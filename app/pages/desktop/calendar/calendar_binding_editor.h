#pragma once

#include "model/calendar/calendar_vo.h"
#include "pages/desktop/calendar/calendar_editor_state.h"

#include <QHash>
#include <QList>

// The timeline editor "生效时间线": scope and target are chosen and read first; then the
// segments, each naming one exact template version, are edited and saved as a whole.
class CalendarBindingEditor : public CalendarEditorState {
public:
    static constexpr int maxSegments = 64;
    // Opens the version picker; the chosen version or nothing.
    using TemplateChooser = std::function<QCoro::Task<std::optional<CalendarVo>>()>;

    CalendarBindingEditor(CalendarSession* session, std::shared_ptr<CalendarDao> dao);

    const CalendarBindingVo& timeline() const { return _timeline; }
    bool read() const { return _read; }
    int segmentCount() const { return _timeline.segments ? int(_timeline.segments->size()) : 0; }
    CalendarSegmentVo& segment(int index);
    // The cached version of a segment, or none.
    const CalendarVo* version(const CalendarSegmentVo& segment) const;

    // A new scope or target empties the timeline and asks for a new read.
    void setScope(std::optional<QString> scope, std::optional<QString> targetId);
    bool canAddSegment() const { return segmentCount() < maxSegments; }
    void addSegment();
    void removeSegment(int index);
    // "读取时间线": the scope check, then the read-back.
    QCoro::Task<> load();
    // Chooses the template version of a segment.
    QCoro::Task<> select(int index, TemplateChooser chooser);

    static QString cacheKey(const QString& calendarId, qint64 version);

protected:
    QCoro::Task<bool> readBack() override;
    QCoro::Task<> saveDraft() override;
    void check() override;

private:
    CalendarBindingVo _timeline;
    QHash<QString, CalendarVo> _versions;
    bool _read = false;
    // One key per segment, so a choice finds its segment after the list changed.
    QList<int> _segmentKeys;
    int _nextKey = 0;
};
