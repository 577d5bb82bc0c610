/*
 * Turns a run's selected network connectors into function definitions for the model and routes the
 * model's tool calls back to the connector whose prefix heads the called name. RunTools::load
 * builds the connector list and the definitions together. run_tool_loop then alternates model
 * calls, which carry those definitions, with one RunTools::call per requested tool, appending an
 * assistant message and one "tool" message per call. Each call leaves a record with a trimmed
 * result or error and its duration. The prefix must come out the same at load and at call time,
 * since names are matched by it.
 */
#include "runner/tool_loop.hpp"

#include "runner/run_call.hpp"
#include "util/json.hpp"

namespace zenlark::runner {

using json = nlohmann::json;

namespace {
// The longest result or error kept in a call's record, in bytes; the model still gets the full
// text.
constexpr size_t result_excerpt = 2000;
constexpr const char* separator = "__";

// Cut at a character boundary so the excerpt stays valid UTF-8.
std::string excerpt(const std::string& text) {
    if (text.size() <= result_excerpt)
        return text;
    // Steps back over continuation bytes (10xxxxxx) from byte 2000: a three-byte character at
    // bytes 1999–2001 makes text[2000] a continuation, so cut becomes 1999 and that character is
    // left out.
    size_t cut = result_excerpt;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

// As the desktop joins a result for the model: text parts as they are, any
// other part as "[<type>]", one a line.
std::string result_text(const json& result) {
    std::string text;
    for (const auto& part : result["content"]) {
        // A newline goes only between parts, so a single part gets none; a text part without
        // string text still adds an empty line.
        if (!text.empty())
            text += '\n';
        bool is_text = part.is_object() && part.contains("type") && part["type"] == "text";
        if (is_text)
            text += part.contains("text") && part["text"].is_string()
                        ? part["text"].get<std::string>()
                        : std::string{};
        else
            text +=
                "[" + (part.is_object() && part.contains("type") ? part["type"].dump() : "") + "]";
    }
    return text;
}

// Absent member, non-object and non-string all give "", so callers cannot tell them from an empty
// string.
std::string string_member(const json& object, const char* name) {
    return object.is_object() && object.contains(name) && object[name].is_string()
               ? object[name].get<std::string>()
               : std::string{};
}
} // namespace

// Output is produced per lead byte only: "Git Hub" gives "git_hub", "Café" gives "caf_" (0xC3 adds
// "_", the continuation 0xA9 adds nothing), and an emoji led by 0xF0 adds "__".
std::string tool_prefix(const std::string& connector_name) {
    std::string prefix;
    for (size_t i = 0; i < connector_name.size(); ++i) {
        auto c = static_cast<unsigned char>(connector_name[i]);
        if (c < 0x80) {
            char lower = static_cast<char>(std::tolower(c));
            bool keep = (lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9');
            prefix.push_back(keep ? lower : '_');
            continue;
        }
        // A lead byte: characters beyond the Basic Multilingual Plane (four
        // bytes) are two UTF-16 units in JavaScript, so two "_".
        if ((c & 0xC0) == 0xC0)
            prefix += (c & 0xF8) == 0xF0 ? "__" : "_";
    }
    return prefix;
}

// A non-array tool_ids, a non-string id, and a connector that fails to load or to list are all
// skipped, leaving no definitions for them.
RunTools RunTools::load(store::Store& store, const Settings& settings, const std::string& tenant_id,
                        const json& tool_ids) {
    RunTools tools;
    if (!tool_ids.is_array())
        return tools;
    for (const auto& id : tool_ids) {
        if (!id.is_string())
            continue;
        auto loaded =
            areas::tools::Connector::load(store, settings, tenant_id, id.get<std::string>());
        auto* connector = std::get_if<areas::tools::Connector>(&loaded);
        if (!connector)
            continue;
        auto listed = connector->list_tools();
        auto* list = std::get_if<json>(&listed);
        if (!list)
            continue;
        // When two connector names give the same prefix, call routes their tools to whichever
        // connector was loaded first.
        auto prefix = tool_prefix(connector->name());
        for (const auto& tool : *list) {
            auto name = tool["name"].get<std::string>();
            auto description = string_member(tool, "description");
            // A connector "Files" with a tool "read" and no description gives the name
            // "files__read" and the description "[Files] read".
            json function = {{"name", prefix + separator + name},
                             {"description", "[" + connector->name() + "] " +
                                                 (description.empty() ? name : description)}};
            if (tool.contains("inputSchema"))
                function["parameters"] = tool["inputSchema"];
            tools.m_definitions.push_back({{"type", "function"}, {"function", function}});
        }
        // Moved only after its definitions are built, because the loop above still reads
        // connector->name().
        tools.m_connectors.push_back(std::move(*connector));
    }
    return tools;
}

std::string RunTools::call(store::Store& store, const areas::tools::ToolCaller& caller,
                           const json& tool_call, json& record) const {
    auto started = std::chrono::steady_clock::now();
    const auto& function = tool_call.contains("function") ? tool_call["function"] : json();
    auto name = string_member(function, "name");
    // All three keys start as null so every record has the same shape whichever path ends the
    // call.
    record = {{"name", name}, {"arguments", nullptr}, {"result", nullptr}, {"error", nullptr}};
    // Puts the trimmed text under "error" or "result", stamps the elapsed milliseconds, and
    // returns the untrimmed text for the model.
    auto finish = [&](std::string text, bool failed) {
        record[failed ? "error" : "result"] = excerpt(text);
        record["duration_ms"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - started)
                                    .count();
        return text;
    };

    // Arguments arrive as a JSON-encoded string; a missing member becomes "" before parsing, and
    // anything that is not an object ends the call with a message the model reads.
    auto parsed = util::parse_json(string_member(function, "arguments"));
    auto* arguments = std::get_if<json>(&parsed);
    if (!arguments || !arguments->is_object())
        return finish("The tool call's arguments are not a JSON object", true);
    record["arguments"] = *arguments;
    for (const auto& connector : m_connectors) {
        auto head = tool_prefix(connector.name()) + separator;
        // rfind at position 0 is a starts-with test.
        if (name.rfind(head, 0) != 0)
            continue;
        auto result = connector.call_tool(store, caller, name.substr(head.size()), *arguments);
        if (auto* failure = std::get_if<mcp::Failure>(&result))
            return finish(failure->message, true);
        const auto& value = std::get<json>(result);
        // An "isError" result is recorded as an error but its text still goes back to the model.
        return finish(result_text(value), value["isError"] == true);
    }
    // For "weather__today" with no matching connector this names "weather"; a name without "__" is
    // quoted whole, since substr to npos keeps everything.
    return finish("No MCP server found for tool prefix: " + name.substr(0, name.find(separator)),
                  true);
}

ToolLoopResult run_tool_loop(store::Store& store, const Settings& settings,
                             const areas::runs::ClaimedRun& run, json messages,
                             const RunTools& tools, std::chrono::seconds timeout) {
    ToolLoopResult out;
    areas::tools::ToolCaller caller{run.tenant_id, run.user_id, "run", run.id};
    int64_t prompt_tokens = 0;
    int64_t completion_tokens = 0;
    for (int pass = 0; pass < max_tool_passes; ++pass) {
        out.completion = complete_for_run(store, settings, run, run.model, messages, timeout,
                                          tools.definitions());
        // Totals are kept apart because each pass replaces out.completion; passes of 100 and 150
        // prompt tokens leave 250 on the final completion.
        prompt_tokens += out.completion.prompt_tokens;
        completion_tokens += out.completion.completion_tokens;
        out.completion.prompt_tokens = prompt_tokens;
        out.completion.completion_tokens = completion_tokens;
        if (!out.completion.ok || out.completion.tool_calls.empty())
            return out;
        // The assistant message holding the calls must come before their "tool" answers; its
        // content is null when the model wrote no text.
        messages.push_back(
            {{"role", "assistant"},
             {"content", out.completion.text.empty() ? json(nullptr) : json(out.completion.text)},
             {"tool_calls", out.completion.tool_calls}});
        for (const auto& tool_call : out.completion.tool_calls) {
            json record;
            auto text = tools.call(store, caller, tool_call, record);
            out.tool_calls.push_back(std::move(record));
            // A call without an id answers with an empty tool_call_id.
            messages.push_back({{"role", "tool"},
                                {"tool_call_id", string_member(tool_call, "id")},
                                {"content", text}});
        }
    }
    // Reached only when every pass asked for tools; the last pass's tool results are never sent to
    // the model.
    out.completion.ok = false;
    out.completion.error = "The model still asked for tools after " +
                           std::to_string(max_tool_passes) + " passes; the run stopped there";
    return out;
}

} // namespace zenlark::runner
