#include "areas/memory/compaction.hpp"
#include "runner/instruction_run.hpp"
#include "runner/run_kind.hpp"
#include "runner/workflow_run.hpp"

namespace zenlark::runner {

void RunKinds::add(std::string name, std::shared_ptr<const RunKind> kind) {
    m_kinds[std::move(name)] = std::move(kind);
}

const RunKind* RunKinds::find(const std::string& name) const {
    auto it = m_kinds.find(name);
    return it == m_kinds.end() ? nullptr : it->second.get();
}

void RunKinds::for_each(const std::function<void(const RunKind&)>& visit) const {
    for (const auto& [name, kind] : m_kinds)
        visit(*kind);
}

RunKinds standard_run_kinds() {
    RunKinds kinds;
    kinds.add("assistant", std::make_shared<InstructionRun>("assistants"));
    kinds.add("automation", std::make_shared<InstructionRun>("automations"));
    kinds.add("workflow", std::make_shared<WorkflowRun>());
    kinds.add(areas::memory::compaction_kind, std::make_shared<areas::memory::CompactionRun>());
    return kinds;
}

} // namespace zenlark::runner
