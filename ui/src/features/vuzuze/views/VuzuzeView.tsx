import { useRef, useState } from "react";
import { SearchInput } from "../../../components";
import { isNetworkKind, type CatalogueEntry } from "../../connectors";
import { ConnectorDialog } from "../../connectors/views";
import { matchesNameOrCategory, useSkills } from "../../skills";
import { useTools } from "../../tools";
import { addCatalogueServer } from "../add-server";
import { SKILL_TEMPLATES } from "../skill-templates";
import { useServerCatalogue } from "../use-server-catalogue";
import { ServerCard } from "./ServerCard";
import { SkillFileButtons } from "./SkillFileButtons";
import { TemplateCard } from "./TemplateCard";
import "./vuzuze.css";

type Shelf = "servers" | "skills";

/** The content of a "marketplace" tab: servers and skill templates to add. */
export function VuzuzeView() {
  const skills = useSkills((s) => s.records);
  const tools = useTools((s) => s.records);
  const servers = useServerCatalogue();
  const [shelf, setShelf] = useState<Shelf>("servers");
  const [query, setQuery] = useState("");
  const [connecting, setConnecting] = useState<CatalogueEntry | null>(null);
  // The record a failed save of the open entry made, for the dialog's retry.
  const pending = useRef<string | null>(null);
  // "Added" goes by exact name: a tool or skill added by hand counts too.
  const toolNames = new Set(tools.map((t) => t.name));
  const skillNames = new Set(skills.map((s) => s.name));

  const shelves: [Shelf, string][] = [
    ["servers", `MCP Servers (${servers.length})`],
    ["skills", `Skills (${SKILL_TEMPLATES.length})`],
  ];

  return (
    <div className="zl-vz-view">
      <header className="zl-vz-head">
        <div>
          <h1>Vuzuze</h1>
          <p className="zl-vz-line">
            {skills.length} skills installed · {tools.length} connectors active · Share skills as
            markdown files with your team
          </p>
        </div>
        <div className="zl-vz-files">
          <SkillFileButtons />
        </div>
      </header>
      <div className="zl-vz-bar">
        <div role="tablist" className="zl-vz-tabs">
          {shelves.map(([key, label]) => (
            <button
              key={key}
              type="button"
              role="tab"
              aria-selected={shelf === key}
              className={shelf === key ? "zl-vz-tab zl-vz-tab-active" : "zl-vz-tab"}
              onClick={() => setShelf(key)}
            >
              {label}
            </button>
          ))}
        </div>
        <SearchInput
          value={query}
          onChange={setQuery}
          onClear={() => setQuery("")}
          placeholder={shelf === "servers" ? "Search MCP servers..." : "Search skills..."}
        />
      </div>
      <div className="zl-vz-grid" role="tabpanel">
        {shelf === "servers"
          ? servers
              .filter((entry) => matchesNameOrCategory(entry, query))
              .map((entry) => (
                <ServerCard
                  key={entry.id}
                  entry={entry}
                  added={toolNames.has(entry.name)}
                  onAdd={() => {
                    pending.current = null;
                    setConnecting(entry);
                  }}
                />
              ))
          : SKILL_TEMPLATES.filter((t) => matchesNameOrCategory(t, query)).map((template) => (
              <TemplateCard
                key={template.id}
                template={template}
                added={skillNames.has(template.name)}
                onAdd={() =>
                  useSkills.getState().create({
                    name: template.name,
                    description: template.desc,
                    category: template.category,
                    systemPrompt: template.prompt,
                    tier: "standard",
                  })
                }
              />
            ))}
      </div>
      <ConnectorDialog
        entry={connecting}
        open={connecting !== null}
        onSave={(entry, values) => {
          const added = addCatalogueServer(entry, values, pending);
          // A network server's key is stored on the Gateway: the dialog shows that failing.
          if (isNetworkKind(entry.type)) return added;
          added.catch((error: unknown) =>
            console.warn("[marketplace] connection record not stored:", error),
          );
        }}
        onClose={() => setConnecting(null)}
      />
    </div>
  );
}
