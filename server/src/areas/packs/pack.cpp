/*
 * Checks an uploaded pack body and turns it into a `Pack` of checked column values, without
 * writing anything. `read_pack` builds a `Reader`, which first loads the slugs of the tenant's
 * skills. `Reader::read` then checks the `spec` and header members and runs one reader per section
 * in a fixed order, stopping at the first failure. Each failure text names the member path, such
 * as "workflows[0].steps[1]...". Skills are read before profiles and workflows, so a
 * `skillPalette` entry or step `skillSlug` can name a skill of the same pack as well as one the
 * tenant already has.
 */
#include "areas/packs/pack.hpp"

#include "api/body.hpp"
#include "areas/automations/table.hpp"
#include "areas/context/layers.hpp"
#include "areas/entities/table.hpp"
#include "areas/profiles/table.hpp"
#include "areas/skills/table.hpp"
#include "areas/workflows/table.hpp"

#include <functional>
#include <set>

namespace zenlark::areas::packs {

using json = nlohmann::json;
using store::ColumnSpec;
using store::ColumnType;
using store::Need;
using Columns = std::vector<ColumnSpec>;
using Failure = std::string;
using Values = std::vector<store::ColumnValue>;

namespace {

// Upper bound on a workflow's steps; `read_steps` refuses an empty array and any array longer than
// this.
constexpr size_t most_steps = 50;

// Shared by the header and by automation items; `store::slug()` checks the value's form.
ColumnSpec slug_column() {
    return {"slug", ColumnType::Text, "slug", Need::Required, store::slug()};
}

// A table's body columns without those the install sets itself.
Columns without(const Columns& columns, const std::set<std::string>& dropped) {
    // Keeps the remaining columns in their original order, so the body check reads members in the
    // same sequence as the table does.
    Columns kept;
    for (const auto& column : columns)
        if (!dropped.count(column.name))
            kept.push_back(column);
    return kept;
}

// The pack's own top-level members; `read` checks them against the body itself with an empty path,
// so their failures carry no prefix.
const Columns& header_columns() {
    static const Columns columns{
        slug_column(),
        {"name", ColumnType::Text, "name", Need::Required, store::text(1, 255)},
        {"description", ColumnType::Text, "description", Need::Nullable, store::text(0, 2000)},
        {"author", ColumnType::Text, "author", Need::Nullable, store::text(0, 255)},
        {"version", ColumnType::Text, "version", Need::Nullable, store::text(0, 50)}};
    return columns;
}

const Columns& profile_columns() {
    // Built once on first call; a pack file cannot set `pack_slug` or `source` on its profiles.
    static const Columns columns = without(profiles::table().columns, {"pack_slug", "source"});
    return columns;
}

// Pack workflows are created active and pack automations paused, whatever the file says.
const Columns& workflow_columns() {
    static const Columns columns = without(workflows::table().columns, {"status"});
    return columns;
}

const Columns& automation_columns() {
    // A slug column is put first so each pack automation carries a slug for the duplicate check
    // and its `PackRecord`.
    static const Columns columns = [] {
        auto list = without(automations::table().columns, {"status"});
        list.insert(list.begin(), slug_column());
        return list;
    }();
    return columns;
}

// A step's members as the body spells them (`skillSlug`, `inputTemplate`); only `skill_slug` is
// required.
const Columns& step_columns() {
    static const Columns columns{
        {"name", ColumnType::Text, "name", Need::Optional, store::text(1, 255)},
        {"skill_slug", ColumnType::Text, "skillSlug", Need::Required, store::text(1, 63)},
        {"input_template", ColumnType::Text, "inputTemplate", Need::Nullable,
         store::text(0, 50000)}};
    return columns;
}

// For example ("skills", 2) gives "skills[2]".
std::string item_path(const std::string& member, size_t index) {
    return member + "[" + std::to_string(index) + "]";
}

// The object's members checked against the columns; a failure names the
// member under `path` (the pack itself when empty).
std::variant<Values, Failure> check_object(const json& value, const std::string& path,
                                           const Columns& columns) {
    if (!value.is_object())
        return path + " must be an object";
    // Checked as a create body, so every required column must be present.
    auto checked = api::check_members(value, columns, api::BodyKind::Create);
    if (auto* failure = std::get_if<Failure>(&checked))
        return (path.empty() ? "" : path + ".") + *failure;
    return std::get<Values>(std::move(checked));
}

using ItemReader = std::function<std::optional<Failure>(const json& item, const std::string& path)>;

// Each item of an optional array member, with its path.
std::optional<Failure> read_items(const json& body, const std::string& member,
                                  const ItemReader& read) {
    // An absent or null member means no items and is not a failure; the first failing item ends
    // the loop and its failure is returned.
    auto it = body.find(member);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    if (!it->is_array())
        return member + " must be an array";
    for (size_t i = 0; i < it->size(); ++i)
        if (auto failure = read((*it)[i], item_path(member, i)))
            return failure;
    return std::nullopt;
}

// Slugs of one kind of record, each allowed once in a pack.
class SlugSet {
  public:
    std::optional<Failure> add(const std::string& path, const std::string& slug) {
        // `insert().second` is false when the slug is already present, so the first item keeps the
        // slug and the failure names the later item's path.
        if (!m_slugs.insert(slug).second)
            return path + ".slug \"" + slug + "\" is used twice in the pack";
        return std::nullopt;
    }
    bool contains(const std::string& slug) const { return m_slugs.count(slug) > 0; }

  private:
    std::set<std::string> m_slugs;
};

// Used once per pack: `read` fills `m_pack` and moves it out, as `read_pack` does with a fresh
// `Reader` each time.
class Reader {
  public:
    // All of the tenant's skill slugs are loaded up front, so each `known_skill` check is a set
    // lookup rather than a query.
    Reader(store::Database& db, const std::string& tenant_id) {
        auto stmt = db.prepare("SELECT slug FROM skills WHERE tenant_id = ?");
        stmt.bind(1, tenant_id);
        while (stmt.step())
            m_tenant_skills.insert(stmt.text(0));
    }

    std::variant<Pack, Failure> read(const json& body) {
        // A missing `spec` becomes null and fails this comparison, just as a wrong value does.
        if (body.value("spec", json()) != pack_format)
            return std::string("spec must be \"") + pack_format + "\"";
        auto header = check_object(body, "", header_columns());
        if (auto* failure = std::get_if<Failure>(&header))
            return *failure;
        // Taken only after the header check, which requires `slug` and checks its form.
        m_pack.slug = body["slug"];
        // The order matters: `read_skills` must fill `m_pack_skills` before `read_profiles` and
        // `read_steps` call `known_skill`.
        for (auto step : {&Reader::read_entity, &Reader::read_institutional, &Reader::read_skills,
                          &Reader::read_profiles, &Reader::read_workflows,
                          &Reader::read_automations, &Reader::read_tools})
            if (auto failure = (this->*step)(body))
                return *failure;
        return std::move(m_pack);
    }

  private:
    bool known_skill(const std::string& slug) const {
        // True when the slug is among the pack's own skills read so far or among the tenant's
        // existing skills.
        return m_pack_skills.contains(slug) || m_tenant_skills.count(slug);
    }
    static Failure unknown_skill(const std::string& path) {
        return path + " names no skill of the pack or of the tenant";
    }

    std::optional<Failure> read_entity(const json& body) {
        // The entity is optional; an absent or null member leaves `m_pack.entity` empty.
        if (!body.contains("entity") || body["entity"].is_null())
            return std::nullopt;
        auto values = check_object(body["entity"], "entity", entities::type_table().columns);
        if (auto* failure = std::get_if<Failure>(&values))
            return *failure;
        m_pack.entity = PackRecord{body["entity"]["slug"], std::get<Values>(std::move(values))};
        return std::nullopt;
    }

    std::optional<Failure> read_institutional(const json& body) {
        if (!body.contains("institutional") || body["institutional"].is_null())
            return std::nullopt;
        if (!body["institutional"].is_object())
            return "institutional must be an object";
        // Each section is checked by the layer rules from the context area, and any failure gets
        // the "institutional." prefix.
        auto sections =
            context::read_layer_body(context::institutional_layer(), body["institutional"]);
        if (auto* failure = std::get_if<Failure>(&sections))
            return "institutional." + *failure;
        m_pack.institutional = std::get<json>(std::move(sections));
        return std::nullopt;
    }

    std::optional<Failure> read_skills(const json& body) {
        return read_items(body, "skills", [&](const json& item, const std::string& path) {
            auto skill = check_object(item, path, skills::skill_table().columns);
            if (auto* failure = std::get_if<Failure>(&skill))
                return std::optional(*failure);
            // As in a skill's create, a `systemPrompt` (with the other version members)
            // makes the first version.
            auto version = item.contains("systemPrompt")
                               ? check_object(item, path, skills::version_table().columns)
                               : Values{};
            // When `systemPrompt` is absent this holds empty values, which mark a skill with no
            // first version.
            if (auto* failure = std::get_if<Failure>(&version))
                return std::optional(*failure);
            // The slug is recorded only after both column checks pass, so later palette and step
            // checks see only skills that were accepted.
            if (auto failure = m_pack_skills.add(path, item["slug"]))
                return failure;
            m_pack.skills.push_back({item["slug"], std::get<Values>(std::move(skill)),
                                     std::get<Values>(std::move(version))});
            return std::optional<Failure>();
        });
    }

    std::optional<Failure> read_profiles(const json& body) {
        // Profiles, workflows and automations each keep a local slug set, so the same slug may
        // appear once in each kind; skills use the member set because later readers need it.
        SlugSet slugs;
        return read_items(body, "profiles", [&](const json& item, const std::string& path) {
            auto values = check_object(item, path, profile_columns());
            if (auto* failure = std::get_if<Failure>(&values))
                return std::optional(*failure);
            if (auto failure = slugs.add(path, item["slug"]))
                return failure;
            // An absent palette counts as empty. For example, an unknown third entry of the first
            // profile fails as "profiles[0].skillPalette[2] names no skill of the pack or of the
            // tenant".
            const auto palette = item.value("skillPalette", json::array());
            for (size_t i = 0; i < palette.size(); ++i)
                if (!known_skill(palette[i]))
                    return std::optional(unknown_skill(item_path(path + ".skillPalette", i)));
            m_pack.profiles.push_back({item["slug"], std::get<Values>(std::move(values))});
            return std::optional<Failure>();
        });
    }

    // Steps are required here: a missing or non-array `steps`, 0 steps or 51 steps all give the
    // same failure.
    std::optional<Failure> read_steps(const json& workflow, const std::string& path) {
        auto steps = workflow.find("steps");
        if (steps == workflow.end() || !steps->is_array() || steps->empty() ||
            steps->size() > most_steps)
            return path + ".steps must be an array of 1 to " + std::to_string(most_steps) +
                   " steps";
        for (size_t i = 0; i < steps->size(); ++i) {
            auto step_path = item_path(path + ".steps", i);
            auto values = check_object((*steps)[i], step_path, step_columns());
            if (auto* failure = std::get_if<Failure>(&values))
                return *failure;
            // Runs after the column check, so `skillSlug` is already a required string here.
            if (!known_skill((*steps)[i]["skillSlug"]))
                return unknown_skill(step_path + ".skillSlug");
        }
        return std::nullopt;
    }

    std::optional<Failure> read_workflows(const json& body) {
        SlugSet slugs;
        return read_items(body, "workflows", [&](const json& item, const std::string& path) {
            auto values = check_object(item, path, workflow_columns());
            if (auto* failure = std::get_if<Failure>(&values))
                return std::optional(*failure);
            if (auto failure = slugs.add(path, item["slug"]))
                return failure;
            if (auto failure = read_steps(item, path))
                return failure;
            // The steps are kept as the raw JSON items, not as checked values.
            m_pack.workflows.push_back(
                {{item["slug"], std::get<Values>(std::move(values))}, item["steps"]});
            return std::optional<Failure>();
        });
    }

    std::optional<Failure> read_automations(const json& body) {
        SlugSet slugs;
        return read_items(body, "automations", [&](const json& item, const std::string& path) {
            auto values = check_object(item, path, automation_columns());
            if (auto* failure = std::get_if<Failure>(&values))
                return std::optional(*failure);
            if (auto failure = slugs.add(path, item["slug"]))
                return failure;
            m_pack.automations.push_back({item["slug"], std::get<Values>(std::move(values))});
            return std::optional<Failure>();
        });
    }

    std::optional<Failure> read_tools(const json& body) {
        if (!body.contains("recommendedTools") || body["recommendedTools"].is_null())
            return std::nullopt;
        // The whole array is checked first, so the copy below only sees text entries.
        if (auto failure = store::check_text_array("recommendedTools", body["recommendedTools"]))
            return failure;
        for (const auto& tool : body["recommendedTools"])
            m_pack.recommended_tools.push_back(tool);
        return std::nullopt;
    }

    // The tenant's skill slugs as they were when this `Reader` was built.
    std::set<std::string> m_tenant_skills;
    // Slugs of the pack's own skills, filled by `read_skills` and used both for duplicate checks
    // and by `known_skill`.
    SlugSet m_pack_skills;
    Pack m_pack;
};

} // namespace

// The install route calls this inside the same write transaction that installs the pack.
std::variant<Pack, std::string> read_pack(store::Database& db, const std::string& tenant_id,
                                          const json& body) {
    return Reader(db, tenant_id).read(body);
}

} // namespace zenlark::areas::packs
