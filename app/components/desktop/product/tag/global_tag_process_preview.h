#pragma once

#include "components/common/tag/biz_tag_action_planner.h"

#include <QString>

class AppClock;
class BizTagVo;
class JsonValue;
class TemplateValue;
class UserDetailVo;
struct PdfPreviewConfig;

// The print preview of a tag's process card: the user's "tag_node_process" templates and
// the card's data for the path range, with the tenant's and the user's names.
PdfPreviewConfig globalTagProcessPreviewConfig(const BizTagVo& tag, const BizTagStockPath& path,
                                               const QString& fromNodeId, const QString& toNodeId,
                                               const UserDetailVo& user, const AppClock& clock);
// A template value as JSON (the preview takes its data as JSON): decimals keep their
// digits, date-times become ISO text, records their JSON, pending values null.
JsonValue globalTagTemplateJson(const TemplateValue& value);
