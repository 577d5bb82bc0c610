/*
 * Checks a workflow body's `steps` array and turns each element into the form it is stored in.
 * read_steps walks the array in order and hands each element to read_step. read_step checks the
 * optional text members through check_optional_text, requires a skillId that names one of the
 * tenant's skill records, and builds the snake_case object with a fresh uuid. The first failing
 * element stops the walk, and its message becomes the result. A missing optional member and a null
 * one are both stored as null.
 */
#include "areas/workflows/steps.hpp"

#include "api/body.hpp"
#include "areas/skills/table.hpp"
#include "util/crypto.hpp"

namespace zenlark::areas::workflows {

using json = nlohmann::json;

namespace {
constexpr size_t most_steps = 50;

// Nothing, or why the optional text member is not acceptable.
std::optional<std::string> check_optional_text(const json& step, const std::string& path,
                                               const char* member, size_t max) {
    auto it = step.find(member);
    if (it == step.end() || it->is_null())
        return std::nullopt;
    // A value that is not a string, such as a number, fails with the same message as over-long
    // text; the length is measured with api::character_count.
    if (!it->is_string() || api::character_count(it->get_ref<const std::string&>()) > max)
        return path + "." + member + " must be text of up to " + std::to_string(max) +
               " characters";
    return std::nullopt;
}

json optional_member(const json& step, const char* member) {
    auto it = step.find(member);
    return it == step.end() ? json(nullptr) : *it;
}

std::variant<json, std::string> read_step(store::Database& db, const std::string& tenant_id,
                                          const json& step, size_t index) {
    auto path = "steps[" + std::to_string(index) + "]";
    if (!step.is_object())
        return path + " must be an object";
    // The order only decides which message comes back: name is checked before inputTemplate and
    // modelPreference, and all three are checked before skillId.
    for (auto [member, max] : {std::pair{"name", size_t{255}},
                               {"inputTemplate", size_t{50000}},
                               {"modelPreference", size_t{100}}})
        if (auto failure = check_optional_text(step, path, member, max))
            return *failure;
    auto skill = step.find("skillId");
    if (skill == step.end() || !skill->is_string())
        return path + ".skillId is required";
    // Each step costs one database read, so a full array of 50 steps makes up to 50 lookups.
    if (!store::find_record(db, skills::skill_table(), tenant_id, skill->get<std::string>()))
        return path + ".skillId is not a skill of this tenant";
    auto name = optional_member(step, "name");
    return json{{"id", util::uuid_v4()},
                {"name", name.is_string() ? name : json("Step " + std::to_string(index + 1))},
                {"skill_id", *skill},
                {"input_template", optional_member(step, "inputTemplate")},
                {"model_preference", optional_member(step, "modelPreference")}};
}
} // namespace

StepsOrFailure read_steps(store::Database& db, const std::string& tenant_id, const json& steps) {
    // Anything but an array, and any array of more than 50 elements, is refused before a single
    // element is read; an empty array passes and stores [].
    if (!steps.is_array() || steps.size() > most_steps)
        return "steps must be an array of up to " + std::to_string(most_steps) + " steps";
    auto stored = json::array();
    for (size_t i = 0; i < steps.size(); ++i) {
        auto step = read_step(db, tenant_id, steps[i], i);
        if (auto* failure = std::get_if<std::string>(&step))
            return *failure;
        stored.push_back(std::get<json>(std::move(step)));
    }
    return stored;
}

} // namespace zenlark::areas::workflows
