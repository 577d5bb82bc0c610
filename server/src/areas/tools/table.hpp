#pragma once

#include "store/records.hpp"

namespace zenlark::areas::tools {

const store::TableSpec& table();

struct ToolType {
    std::string type, name, transport;
};
// The connector types a tool may have.
const std::vector<ToolType>& tool_types();

} // namespace zenlark::areas::tools
