#include "ai_harness/core/harness_failure_taxonomy.h"

#include "utils/anchored_regex.h"

#include <QHash>
#include <QRegularExpression>

namespace {

struct HarnessFailureTaxonomyRow {
    QString code;
    HarnessFailureAction action;
    QString message;
};

// The fixed table, in its published order. A code is retryable exactly when its action is retry.
const std::vector<HarnessFailureTaxonomyRow>& harnessFailureTaxonomyRows() {
    // clang-format off
    static const std::vector<HarnessFailureTaxonomyRow> rows{
        {QStringLiteral("coordinator_events_forbidden"), HarnessFailureAction::stop,
         QStringLiteral("工厂统筹根会话需要有效的面板权限才能查看 MES 事件。")},
        {QStringLiteral("coordinator_schedule_forbidden"), HarnessFailureAction::stop,
         QStringLiteral("定时安排只由有权的工厂统筹根会话维护。子任务可以把跟进建议交给直属父级。")},
        {QStringLiteral("coordinator_schedule_missing"), HarnessFailureAction::queryCurrentState,
         QStringLiteral("此安排已不存在。请查询当前持久安排。")},
        {QStringLiteral("agent_cannot_continue"), HarnessFailureAction::stop,
         QStringLiteral("目标子任务当前不可继续；保留其原状态和执行事实。")},
        {QStringLiteral("agent_acceptance_unknown"), HarnessFailureAction::queryCurrentState,
         QStringLiteral("本次委派或消息接受状态暂时未知；核对原调用和工作树，不要用新身份重建任务。")},
        {QStringLiteral("agent_invalid_target"), HarnessFailureAction::correctArguments,
         QStringLiteral("目标不属于允许的直属父子关系或当前工作树。")},
        {QStringLiteral("agent_depth_limit"), HarnessFailureAction::stop,
         QStringLiteral("当前 agent 已达到委派深度上限；此层可自行完成独立工作。")},
        {QStringLiteral("agent_scope_stopped"), HarnessFailureAction::stop,
         QStringLiteral("执行范围已停止；用户停止的分支需要新的真实用户输入后才可继续。")},
        {QStringLiteral("agent_invalid_model"), HarnessFailureAction::correctArguments,
         QStringLiteral("模型配置或推理强度不可用。")},
        {QStringLiteral("agent_start_failed"), HarnessFailureAction::stop,
         QStringLiteral("子任务接受后未能启动；检查原任务事实，不要重复业务写入。")},
        {QStringLiteral("reference_expired"), HarnessFailureAction::correctArguments,
         QStringLiteral("引用不属于当前任务运行态或已被替换，不能从历史文字恢复或改指其他记录。")},
        {QStringLiteral("business_relation_changed"), HarnessFailureAction::queryCurrentState,
         QStringLiteral("卡与关联业务的关系已变化或业务已不存在；请重新读取卡。此错误不是运行态引用过期，不能沿旧关系执行。")},
        {QStringLiteral("operation_not_available"), HarnessFailureAction::queryCurrentState,
         QStringLiteral("当前引用未提供该操作，或该操作已随最新状态撤销。")},
        {QStringLiteral("business_reference_type_mismatch"), HarnessFailureAction::correctArguments,
         QStringLiteral("输入引用的业务类型不适用于该字段，请选择允许的业务对象。")},
        {QStringLiteral("business_reference_scope_mismatch"), HarnessFailureAction::correctArguments,
         QStringLiteral("所选业务对象不满足该字段当前范围或资格，请重新选择。")},
        {QStringLiteral("form_reference_kind_mismatch"), HarnessFailureAction::correctArguments,
         QStringLiteral("当前字段不接受该输入类别；请按当前 Form 字段合同修正 input。")},
        {QStringLiteral("form_reference_scope_mismatch"), HarnessFailureAction::correctArguments,
         QStringLiteral("候选用途或所属表单不匹配。请从要更新的同一个 F 读取候选，再 form_update 该 F；不能将另一张 F 的候选用于新建表单。")},
        {QStringLiteral("form_reference_required"), HarnessFailureAction::correctArguments,
         QStringLiteral("此字段需要已发布候选的 value；请从要更新的同一个 Form／行读取当前候选。")},
        {QStringLiteral("solver_model_unsupported"), HarnessFailureAction::correctArguments,
         QStringLiteral("当前准备输入超出求解支持范围；窗口不得超过62天。请修正输入后重新准备，系统未截断输入。")},
        {QStringLiteral("solver_preparation_format_requires_issues"), HarnessFailureAction::correctArguments,
         QStringLiteral("这份准备是schema7处理项报告；gaps、gap和gap_groups仅支持旧schema6诊断明细。请对同一准备引用改用section=issues，可按family、node、product、stage、candidate筛选并用page翻页；单项用其行引用读取issue。issues不支持group_by，请移除它。")},
        {QStringLiteral("solver_preparation_time_limit_missing_reprepare"), HarnessFailureAction::correctArguments,
         QStringLiteral("这份旧准备版本没有冻结求解时限；请从该准备版本整体重新准备，取得新READY版本后新建求解表单。旧版本及历史结果保持不变。")},
        {QStringLiteral("save_basis_before_adoption"), HarnessFailureAction::correctArguments,
         QStringLiteral("请先保存所选依据，再采用其已保存版本；估算或未保存建议不能直接采用。")},
        {QStringLiteral("adoption_basis_required"), HarnessFailureAction::correctArguments,
         QStringLiteral("尚未选择采用内容。请在processing、preparation、dismantling或external传入已保存依据的引用；明确无需准备或拆卸时填写对应no_action_reason。仅打开缺口不会自动采用依据。")},
        {QStringLiteral("adoption_capacity_scope_mismatch"), HarnessFailureAction::correctArguments,
         QStringLiteral("所选产能依据绑定的是另一配置节点；同一模板不表示可直接跨节点采用。请用当前缺口的节点引用筛选capacity.query.list；需要借用时，从该缺口的capacity.form.create创建目标依据，source引用已有产能，明确数量、单位、推算来源和说明，保存后再采用。保存产能不会授予员工资格。")},
        {QStringLiteral("adoption_context_required"), HarnessFailureAction::correctArguments,
         QStringLiteral("当前缺口缺少节点或工序组上下文，请重新读取准备缺口并从对应行采用。")},
        {QStringLiteral("product_context_required"), HarnessFailureAction::correctArguments,
         QStringLiteral("采用当前任务的时长依据需要明确产品，请选择与该任务对应的产品后继续。")},
        {QStringLiteral("invalid_arguments"), HarnessFailureAction::correctArguments,
         QStringLiteral("参数不符合能力契约，请修正后使用新的 call_id。")},
        {QStringLiteral("tool_unknown"), HarnessFailureAction::correctArguments,
         QStringLiteral("本次工具调用未执行：工具未在当前请求中提供。请使用已提供的工具和新的 call_id。")},
        {QStringLiteral("tool_arguments_invalid_json"), HarnessFailureAction::correctArguments,
         QStringLiteral("本次工具调用未执行：参数不是完整、无重复键的 JSON object。请修正并使用新的 call_id。")},
        {QStringLiteral("tool_arguments_not_object"), HarnessFailureAction::correctArguments,
         QStringLiteral("本次工具调用未执行：参数根节点必须是 JSON object。请修正并使用新的 call_id。")},
        {QStringLiteral("tool_arguments_too_deep"), HarnessFailureAction::correctArguments,
         QStringLiteral("本次工具调用未执行：参数嵌套超过安全深度。请简化并使用新的 call_id。")},
        {QStringLiteral("tool_arguments_too_large"), HarnessFailureAction::correctArguments,
         QStringLiteral("本次工具调用未执行：参数超过安全大小限制。请拆分并使用新的 call_id。")},
        {QStringLiteral("call_identity_conflict"), HarnessFailureAction::stop,
         QStringLiteral("原 call_id 已绑定不同调用；该调用未执行。不能换键重放结果未知的业务写入，独立工作可继续。")},
        {QStringLiteral("math_invalid_expression"), HarnessFailureAction::correctArguments,
         QStringLiteral("数学表达式、参数类型或命名不合法；检查函数参数、括号、唯一变量名和整数指数范围。整批未返回结果。")},
        {QStringLiteral("math_unknown_variable"), HarnessFailureAction::correctArguments,
         QStringLiteral("变量未在本次调用中定义；先提供变量或在更早的命名表达式中计算它。")},
        {QStringLiteral("math_division_by_zero"), HarnessFailureAction::correctArguments,
         QStringLiteral("计算出现除零；请检查分母，不能将未知值当作零。")},
        {QStringLiteral("math_empty_aggregate"), HarnessFailureAction::correctArguments,
         QStringLiteral("mean/min/max 需要非空数组；空集合没有对应统计值。")},
        {QStringLiteral("math_limit_exceeded"), HarnessFailureAction::correctArguments,
         QStringLiteral("计算超过输入、深度、步数或数值大小上限；请简化或拆分，不会截断数据计算。")},
        {QStringLiteral("quantity_precision_loss"), HarnessFailureAction::correctArguments,
         QStringLiteral("此单位换算不能精确表示为可保存的小数；请明确提供数量和单位，不能直接保存近似显示值。")},
        {QStringLiteral("schema_invalid"), HarnessFailureAction::correctArguments,
         QStringLiteral("参数不符合能力契约，请修正后使用新的 call_id。")},
        {QStringLiteral("mes_access_denied"), HarnessFailureAction::stop,
         QStringLiteral("MES 拒绝当前登录用户访问该接口；停止该接口操作，独立授权工作可继续。")},
        {QStringLiteral("mes_session_expired"), HarnessFailureAction::stop,
         QStringLiteral("MES 登录会话已失效。")},
        {QStringLiteral("dispatch_source_changed"), HarnessFailureAction::queryCurrentState,
         QStringLiteral("派工来源已变化，请重新读取普通派工并准备本次约束；不要重用旧的时长采用。")},
        {QStringLiteral("scheduling_policy_revision_conflict"), HarnessFailureAction::queryCurrentState,
         QStringLiteral("默认策略版本已变更；本次未写入，请回读后核对。")},
        {QStringLiteral("scheduling_policy_request_key_conflict"), HarnessFailureAction::stop,
         QStringLiteral("原请求键与内容或操作者不符，不能重放。")},
        {QStringLiteral("worksheet_changed"), HarnessFailureAction::stop,
         QStringLiteral("工作表能力已退役；请从排程准备入口重新读取普通派工来源。")},
        {QStringLiteral("worksheet_unavailable"), HarnessFailureAction::stop,
         QStringLiteral("工作表能力已退役；请从排程准备入口读取普通派工来源，独立工作可继续。")},
        {QStringLiteral("worksheet_no_changes"), HarnessFailureAction::stop,
         QStringLiteral("工作表能力已退役；请从排程准备入口读取普通派工来源，独立工作可继续。")},
        {QStringLiteral("observation_after_reference_create_new_worksheet"), HarnessFailureAction::stop,
         QStringLiteral("工作表能力已退役；请重新准备排程数据。")},
        {QStringLiteral("business_rule_rejected"), HarnessFailureAction::stop,
         QStringLiteral("MES 业务规则拒绝了本次操作；停止受影响的业务分支，独立授权工作可继续。")},
        {QStringLiteral("safety_changed"), HarnessFailureAction::queryCurrentState,
         QStringLiteral("安全库存、轮次或产品已变化；读取当前状态后明确决定，不自动覆盖或重发。")},
        {QStringLiteral("round_changed"), HarnessFailureAction::queryCurrentState,
         QStringLiteral("安全库存、轮次或产品已变化；读取当前状态后明确决定，不自动覆盖或重发。")},
        {QStringLiteral("product_changed"), HarnessFailureAction::queryCurrentState,
         QStringLiteral("安全库存、轮次或产品已变化；读取当前状态后明确决定，不自动覆盖或重发。")},
        {QStringLiteral("source_unit_changed"), HarnessFailureAction::queryCurrentState,
         QStringLiteral("安全库存、轮次或产品已变化；读取当前状态后明确决定，不自动覆盖或重发。")},
        {QStringLiteral("capacity_changed"), HarnessFailureAction::queryCurrentState,
         QStringLiteral("产能依据已修订；核对当前记录，不自动替换或重试写入。")},
        {QStringLiteral("request_conflict"), HarnessFailureAction::stop,
         QStringLiteral("创建请求键与原意图冲突；停止，不更换请求键重试。")},
        {QStringLiteral("query_too_broad"), HarnessFailureAction::correctArguments,
         QStringLiteral("查询涉及过多节点，请收窄条件；未返回截断的伪完整集合。")},
        {QStringLiteral("order_edit_not_allowed"), HarnessFailureAction::stop,
         QStringLiteral("订单当前状态不允许编辑；本次未保存修改。请停止该编辑分支，改变参数或刷新引用不能解除业务状态限制。")},
        {QStringLiteral("order_flow_not_allowed"), HarnessFailureAction::stop,
         QStringLiteral("订单不满足当前发退货方向的业务资格；本次未写入。请停止该分支，不要通过更换参数或刷新引用重试。")},
        {QStringLiteral("order_source_changed"), HarnessFailureAction::stop,
         QStringLiteral("订单来源已不存在、不可访问或与原来源不一致；本次未写入。请停止该分支，不能替换成其他订单。这不是运行态引用过期。")},
        {QStringLiteral("call_interrupted"), HarnessFailureAction::stop,
         QStringLiteral("调用已中断，原调用不会自动重放。")},
        {QStringLiteral("outcome_unknown"), HarnessFailureAction::queryCurrentState,
         QStringLiteral("业务效果无法确认，请查询当前状态或停止。")},
        {QStringLiteral("provider_auth_required"), HarnessFailureAction::reauthorize,
         QStringLiteral("Provider 身份验证已失效，请重新授权。")},
        {QStringLiteral("provider_not_configured"), HarnessFailureAction::clarify,
         QStringLiteral("Provider 尚未完成配置。")},
        {QStringLiteral("provider_quota_exceeded"), HarnessFailureAction::stop,
         QStringLiteral("Provider 配额不足，请检查账户配置。")},
        {QStringLiteral("provider_request_rejected"), HarnessFailureAction::correctArguments,
         QStringLiteral("Provider 拒绝了本次请求，请检查模型配置或请求兼容性。")},
        {QStringLiteral("provider_service_unavailable"), HarnessFailureAction::retry,
         QStringLiteral("Provider 服务暂时不可用。")},
        {QStringLiteral("provider_request_timeout"), HarnessFailureAction::retry,
         QStringLiteral("Provider 未在约定时间内接受请求。")},
        {QStringLiteral("provider_response_failed"), HarnessFailureAction::stop,
         QStringLiteral("Provider 未能完成本轮响应。")},
        {QStringLiteral("provider_rate_limited"), HarnessFailureAction::retry,
         QStringLiteral("Provider 暂时限流，请稍后重试。")},
        {QStringLiteral("provider_network_error"), HarnessFailureAction::retry,
         QStringLiteral("Provider 网络传输未能完成。")},
        // The automatic retries are over; the user may still retry the turn.
        {QStringLiteral("provider_timeout_retries_exhausted"), HarnessFailureAction::retry,
         QStringLiteral("多次重试失败，已停止重试。")},
        {QStringLiteral("provider_timeout"), HarnessFailureAction::retry,
         QStringLiteral("Provider 网络传输超时。")},
        {QStringLiteral("provider_protocol_error"), HarnessFailureAction::stop,
         QStringLiteral("Provider 返回了无效协议响应。")},
        {QStringLiteral("provider_response_incomplete"), HarnessFailureAction::stop,
         QStringLiteral("Provider 输出未完成，本次响应的工具调用未执行；此前草稿和回执仍保留。继续时保留最近用户要求，不重复已保存业务。")},
        {QStringLiteral("provider_client_error"), HarnessFailureAction::stop,
         QStringLiteral("Provider 客户端未能安全构造请求。")},
        {QStringLiteral("provider_config_changed"), HarnessFailureAction::retry,
         QStringLiteral("Provider 配置已变化，请重试。")},
        {QStringLiteral("provider_context_too_large"), HarnessFailureAction::correctArguments,
         QStringLiteral("当前 Work 上下文超过 Provider 安全输入限制。")},
        {QStringLiteral("provider_context_length_exceeded"), HarnessFailureAction::stop,
         QStringLiteral("当前模型拒绝了完整上下文，等待有效容量或配置条件变化；原调用与回执已保留。")},
        {QStringLiteral("context_compaction_failed"), HarnessFailureAction::stop,
         QStringLiteral("上下文整理失败，原始输入与业务结果已保留。")},
        {QStringLiteral("context_compaction_insufficient"), HarnessFailureAction::stop,
         QStringLiteral("上下文整理后仍过大，原始输入与业务结果已保留。")},
        {QStringLiteral("provider_context_soft_limit"), HarnessFailureAction::stop,
         QStringLiteral("当前 Provider 上下文观测已达到配置的软阈值。")},
        {QStringLiteral("harness_execution_limit"), HarnessFailureAction::stop,
         QStringLiteral("本轮已达到当前 Host 配置的执行次数上限。")},
        {QStringLiteral("model_adapter_unavailable"), HarnessFailureAction::clarify,
         QStringLiteral("当前模型适配器不可用。")},
        {QStringLiteral("model_capability_unavailable"), HarnessFailureAction::clarify,
         QStringLiteral("所选模型不支持当前能力调用。")},
        {QStringLiteral("java_service_unavailable"), HarnessFailureAction::retry,
         QStringLiteral("MES 服务暂时不可用。")},
        {QStringLiteral("mes_endpoint_unavailable"), HarnessFailureAction::stop,
         QStringLiteral("该 MES 接口尚不可用，请先部署配套后台；停止依赖该接口的操作，不会降级为逐条写入。")},
        {QStringLiteral("java_protocol_error"), HarnessFailureAction::stop,
         QStringLiteral("MES 接口返回无效响应；停止依赖该响应的操作，独立工作可继续。")},
        {QStringLiteral("java_response_too_large"), HarnessFailureAction::correctArguments,
         QStringLiteral("MES 响应超过安全大小限制，请缩小查询范围。")},
        {QStringLiteral("upstream_contract_invalid"), HarnessFailureAction::stop,
         QStringLiteral("MES 接口返回无效业务契约；停止依赖该契约的操作，独立工作可继续。")},
        {QStringLiteral("result_too_large"), HarnessFailureAction::correctArguments,
         QStringLiteral("结果超过安全大小限制，请缩小查询范围。")},
        {QStringLiteral("form_batch_too_large"), HarnessFailureAction::correctArguments,
         QStringLiteral("本次 Form 数量超过安全上限，请拆分为多个调用。")},
        {QStringLiteral("result_budget_exceeded"), HarnessFailureAction::correctArguments,
         QStringLiteral("预计完整 Form 结果超过 Harness 本地 64 KiB 边界。请将当前 forms 按原顺序二分拆分，每批使用新的 call_id；仍超限就继续二分至单张。单张仍超限时停止该张并报告；保留已有成功回执，不重放已保存项。结果未知项先按原身份核实，不重放。")},
        {QStringLiteral("projection_error"), HarnessFailureAction::stop,
         QStringLiteral("该调用结果无法安全投影；停止依赖此结果的操作，独立工作可继续。")},
        {QStringLiteral("storage_unavailable"), HarnessFailureAction::stop,
         QStringLiteral("本地持久化暂时不可用，调用未继续。")},
        {QStringLiteral("local_state_corrupt"), HarnessFailureAction::stop,
         QStringLiteral("本地状态无法安全恢复。")},
        {QStringLiteral("capability_not_ready"), HarnessFailureAction::retry,
         QStringLiteral("该能力尚未就绪。")},
        {QStringLiteral("print_template_unavailable"), HarnessFailureAction::stop,
         QStringLiteral("该业务没有可用打印模板，请配置普通业务模板；不会自动编造替代模板。")},
        {QStringLiteral("print_data_unavailable"), HarnessFailureAction::queryCurrentState,
         QStringLiteral("打印数据或节点范围不完整，请重新读取业务来源。")},
        {QStringLiteral("print_state_forbidden"), HarnessFailureAction::stop,
         QStringLiteral("当前业务状态不允许打印，请核对普通业务记录。")},
        {QStringLiteral("print_selection_incompatible"), HarnessFailureAction::correctArguments,
         QStringLiteral("所选单据的类型、合作方、日期或开单人不同，请明确拆分打印。")},
        {QStringLiteral("capability_unavailable"), HarnessFailureAction::stop,
         QStringLiteral("当前契约尚未提供该业务能力；本次未执行，独立授权工作可继续。")},
        {QStringLiteral("capability_contract_unavailable"), HarnessFailureAction::stop,
         QStringLiteral("此 Work 绑定的旧工具契约已不可用，请新建 Work；历史记录保留且不会重放业务操作。")},
        {QStringLiteral("context_changed"), HarnessFailureAction::retry,
         QStringLiteral("交互上下文已变化，请重新规划。")},
        {QStringLiteral("editor_purchase_exists"), HarnessFailureAction::correctArguments,
         QStringLiteral("同名采购节点已存在，本次未发送新建请求。请从目标编辑图创建 node_graph_editor.form.import，用 form.view.choices 读取该 Form 的 source_node 候选，再将 value 更新到同一 Form 并保存。不要反复新建或擅自改名。")},
        {QStringLiteral("editor_structure_write_unresolved"), HarnessFailureAction::stop,
         QStringLiteral("此 Work 对该产品有尚未确认结果的结构写入，本次未写入。重新读图、换 F 或换 V 不会解除阻塞；停止结构写入并先核实原请求结果，不要自动重放。")},
        {QStringLiteral("previous_partial_write"), HarnessFailureAction::stop,
         QStringLiteral("此前步骤已有确定成功，后续步骤失败；不能视为整笔未写或自动重跑。请保留分步结果并核实当前状态。")},
        {QStringLiteral("tag_replacement_write_unresolved"), HarnessFailureAction::stop,
         QStringLiteral("此Work对原卡或目标卡有未结清的换卡写入；可能已取得身份或已保存。重新刷卡、换引用、换Form或重启不会解除，禁止重跑或继续清空原卡。")},
        {QStringLiteral("tag_reset_write_unresolved"), HarnessFailureAction::stop,
         QStringLiteral("此 Work 对该卡的重置结果尚未确认，本次未写入。重新读卡、换引用或重启不会解除阻塞；先核实原请求，不要自动重置。")},
        {QStringLiteral("tag_binding_write_unresolved"), HarnessFailureAction::stop,
         QStringLiteral("此 Work 对所选卡有尚未确认结果的标签写入，本次未写入。重新读卡、换 Form 或重启不会解除阻塞；先核实原请求，不要自动重放。")},
        {QStringLiteral("state_conflict"), HarnessFailureAction::retry,
         QStringLiteral("交互状态已变化，请重新规划。")},
        {QStringLiteral("app_interrupted"), HarnessFailureAction::retry,
         QStringLiteral("应用中断了本轮执行。")},
        {QStringLiteral("turn_failed"), HarnessFailureAction::retry,
         QStringLiteral("本轮执行未能完成。")},
        {QStringLiteral("cancelled"), HarnessFailureAction::stop,
         QStringLiteral("调用已取消。")},
    };
    // clang-format on
    return rows;
}

struct HarnessFailureTaxonomyTable {
    std::vector<HarnessFailureTaxonomy::Entry> entries;
    QHash<QString, qsizetype> index;
};

const HarnessFailureTaxonomyTable& harnessFailureTaxonomyTable() {
    static const HarnessFailureTaxonomyTable table = [] {
        HarnessFailureTaxonomyTable t;
        for (const auto& row : harnessFailureTaxonomyRows()) {
            t.index.insert(row.code, static_cast<qsizetype>(t.entries.size()));
            t.entries.push_back(
                {row.code, row.action, row.action == HarnessFailureAction::retry, row.message});
        }
        return t;
    }();
    return table;
}

const HarnessFailureTaxonomy::Entry* harnessFailureTaxonomyFind(QStringView code) {
    const auto& table = harnessFailureTaxonomyTable();
    const qsizetype i = table.index.value(code.toString(), -1);
    return i < 0 ? nullptr : &table.entries[static_cast<size_t>(i)];
}

bool harnessFailureTaxonomyIsControl(char16_t c) {
    return c <= 0x08 || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) || c == 0x7F;
}

constexpr qsizetype kHarnessFailureTaxonomyMaxCodePoints = 512;

}  // namespace

const EnumTable<HarnessFailureAction, QString>& harnessFailureActions() {
    static const EnumTable<HarnessFailureAction, QString> table{
        {HarnessFailureAction::none, QStringLiteral("none"), QStringLiteral("none"), QString()},
        {HarnessFailureAction::retry, QStringLiteral("retry"), QStringLiteral("retry"), QString()},
        {HarnessFailureAction::clarify, QStringLiteral("clarify"), QStringLiteral("clarify"), QString()},
        {HarnessFailureAction::correctArguments, QStringLiteral("correctArguments"),
         QStringLiteral("correct_arguments"), QString()},
        {HarnessFailureAction::reauthorize, QStringLiteral("reauthorize"), QStringLiteral("reauthorize"),
         QString()},
        {HarnessFailureAction::queryCurrentState, QStringLiteral("queryCurrentState"),
         QStringLiteral("query_current_state"), QString()},
        {HarnessFailureAction::stop, QStringLiteral("stop"), QStringLiteral("stop"), QString()},
    };
    return table;
}

const QString& harnessFailureActionWireValue(HarnessFailureAction action) {
    return harnessFailureActions().code(action);
}

const std::vector<HarnessFailureTaxonomy::Entry>& HarnessFailureTaxonomy::entries() {
    return harnessFailureTaxonomyTable().entries;
}

const QString& HarnessFailureTaxonomy::defaultMessage() {
    static const QString message =
        QStringLiteral("当前操作失败；安全错误码见 code。停止受影响的分支，独立授权工作可继续。");
    return message;
}

const QString& HarnessFailureTaxonomy::samePreparationVersionMessage() {
    static const QString message = QStringLiteral(
        "该adoptions成员属于另一原准备版本，不能用于当前来源。请从对应原准备行创建表单；若接续最新准备，请从"
        "最新准备行创建，保留自动继承的采用，只补充该版本的新采用引用。");
    return message;
}

QString HarnessFailureTaxonomy::safeMessage(QStringView message) {
    QString out;
    out.reserve(message.size());
    qsizetype codePoints = 0;
    qsizetype cut = -1;  // where the 511th code point ends
    for (qsizetype i = 0; i < message.size(); ++i) {
        const char16_t c = message[i].unicode();
        const bool pair =
            QChar::isHighSurrogate(c) && i + 1 < message.size() && message[i + 1].isLowSurrogate();
        if (harnessFailureTaxonomyIsControl(c))
            out.append(QChar(0xFFFD));
        else
            out.append(QChar(c));
        if (pair)
            out.append(message[++i]);
        if (++codePoints == kHarnessFailureTaxonomyMaxCodePoints - 1)
            cut = out.size();
    }
    if (codePoints <= kHarnessFailureTaxonomyMaxCodePoints)
        return out;
    out.truncate(cut);
    out.append(QChar(0x2026));
    return out;
}

QString HarnessFailureTaxonomy::normalizeCapabilityCode(const QString& code) {
    static const QRegularExpression wellFormed = anchoredRegex(QStringLiteral("[a-z][a-z0-9_]{1,63}"));
    if (isRegistered(code) || wellFormed.match(code).hasMatch())
        return code;
    return QStringLiteral("business_rule_rejected");
}

bool HarnessFailureTaxonomy::isRegistered(QStringView code) {
    return harnessFailureTaxonomyFind(code) != nullptr;
}

HarnessFailureAction HarnessFailureTaxonomy::actionFor(QStringView code) {
    const Entry* entry = harnessFailureTaxonomyFind(code);
    return entry ? entry->action : HarnessFailureAction::stop;
}

bool HarnessFailureTaxonomy::retryableFor(QStringView code) {
    const Entry* entry = harnessFailureTaxonomyFind(code);
    return entry && entry->retryable;
}

QString HarnessFailureTaxonomy::providerMessageFor(QStringView code,
                                                   const std::optional<QString>& argumentReason) {
    if (code == u"reference_expired" && argumentReason == QStringLiteral("same_preparation_version"))
        return samePreparationVersionMessage();
    const Entry* entry = harnessFailureTaxonomyFind(code);
    return entry ? entry->message : defaultMessage();
}
