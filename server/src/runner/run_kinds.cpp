/*
 * Keeps run kinds under the names stored in a run's parent_kind, and supplies the channel lookup
 * that table-backed kinds share. standard_run_kinds fills the registry this Gateway uses.
 */
#include "areas/approvals/delivery_run.hpp"
#include "areas/memory/compaction.hpp"
#include "runner/instruction_run.hpp"
#include "runner/run_kind.hpp"
#include "runner/workflow_run.hpp"

namespace zenlark::runner {

void RunKinds::add(std::string name, std::shared_ptr<const RunKind> kind) {
    // Adding a name twice keeps only the later kind.
    m_kinds[std::move(name)] = std::move(kind);
}

const RunKind* RunKinds::find(const std::string& name) const {
    auto it = m_kinds.find(name);
    // The pointer is owned by the map and stays valid while this RunKinds holds the entry. An
    // unknown name gives null.
    return it == m_kinds.end() ? nullptr : it->second.get();
}

std::string parent_channels(store::Database& db, const std::string& table,
                            const areas::runs::ClaimedRun& run) {
    auto stmt = db.prepare("SELECT channels FROM " + table + " WHERE tenant_id = ? AND id = ?");
    stmt.bind(1, run.tenant_id).bind(2, run.parent_id);
    // A missing row gives "[]", the same as a kind with no channels.
    return stmt.step() ? stmt.text(0) : "[]";
}

RunKinds standard_run_kinds() {
    RunKinds kinds;
    // Assistants and automations share InstructionRun and differ only in their parent table.
    kinds.add("assistant", std::make_shared<InstructionRun>("assistants"));
    kinds.add("automation", std::make_shared<InstructionRun>("automations"));
    kinds.add("workflow", std::make_shared<WorkflowRun>());
    kinds.add(areas::memory::compaction_kind, std::make_shared<areas::memory::CompactionRun>());
    kinds.add(areas::approvals::delivery_kind, std::make_shared<areas::approvals::DeliveryRun>());
    return kinds;
}

} // namespace zenlark::runner
