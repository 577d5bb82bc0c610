import { Star } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { openTab } from "../../../app/tabs-store";
import { Badge, Button, Card, Select } from "../../../components";
import { useLocalMemory } from "../../memory";
import { useSkills, type Skill } from "../../skills";
import { useTools } from "../../tools";
import { installedSkill, isInstalled, RECOMMENDATIONS, ROLES, TEMPLATES } from "../catalogue";
import "./guide.css";

const INSTALLING_MS = 500;

function useInstaller() {
  const [installing, setInstalling] = useState<ReadonlySet<string>>(new Set());
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach(clearTimeout);
  }, []);

  const install = (name: string) => {
    const template = TEMPLATES[name];
    if (!template) return;
    setInstalling((s) => new Set(s).add(name));
    useSkills.getState().create({
      name,
      description: template.description,
      category: template.category,
      systemPrompt: template.systemPrompt,
      tier: "standard",
    });
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      setInstalling((s) => {
        const next = new Set(s);
        next.delete(name);
        return next;
      });
    }, INSTALLING_MS);
    timers.current.add(timer);
  };
  return { installing, install };
}

const chatWithSkill = (skill: Skill) => {
  const id = useSkills.currentId(skill.id);
  // The chat binds itself to the skill its new tab names.
  openTab("chat", "Chat: " + skill.name, { skillId: id, skillName: skill.name });
};

/** The content of a "guide" tab: skill recommendations by the user's role. */
export function GuideView() {
  const role = useLocalMemory((s) => s.userRole);
  const memoryCount = useLocalMemory((s) => s.entries.length);
  const skills = useSkills((s) => s.records);
  const tools = useTools((s) => s.records);
  const { installing, install } = useInstaller();
  const recommendation = Object.hasOwn(RECOMMENDATIONS, role) ? RECOMMENDATIONS[role] : undefined;
  const missing = recommendation?.skills.filter((name) => !isInstalled(skills, name)) ?? [];

  return (
    <div className="zl-guide">
      <header className="zl-guide-head">
        <Star size={22} aria-hidden="true" className="zl-guide-star" />
        <div>
          <h1>Dado Daved</h1>
          <p className="zl-muted">Personalized skill recommendations for your workflow</p>
        </div>
      </header>
      <Card>
        <h2 className="zl-card-title">Your Role</h2>
        <p className="zl-muted zl-small">
          Tell Zenlark your role so it can recommend the most relevant skills and workflows.
        </p>
        <Select
          aria-label="Your role"
          options={[...ROLES]}
          value={role}
          onChange={(e) => useLocalMemory.getState().setUserRole(e.target.value)}
        />
      </Card>
      <Card>
        <h2 className="zl-card-title">Your Context</h2>
        <div className="zl-guide-figures">
          <Figure value={tools.length} label="Connected Tools" />
          <Figure value={skills.length} label="Available Skills" />
          <Figure value={memoryCount} label="Memory Items" />
        </div>
      </Card>
      {recommendation ? (
        <section aria-label="Recommendations">
          <div className="zl-guide-rec-head">
            <h2>Recommended for You</h2>
            <Badge variant="accent">{recommendation.reason}</Badge>
            {missing.length > 0 && (
              <Button
                size="sm"
                variant="outline"
                className="zl-guide-install-all"
                onClick={() => missing.forEach(install)}
              >
                Install All ({missing.length})
              </Button>
            )}
          </div>
          <div className="zl-guide-grid">
            {recommendation.skills.map((name) => (
              <RecommendationCard
                key={name}
                name={name}
                skill={installedSkill(skills, name)}
                installing={installing.has(name)}
                onInstall={() => install(name)}
              />
            ))}
          </div>
        </section>
      ) : (
        <Card>
          <p>Select your role above to get personalized skill recommendations.</p>
          <Button size="sm" variant="outline" onClick={() => openTab("marketplace", "Vuzuze")}>
            Browse Vuzuze
          </Button>
        </Card>
      )}
      {tools.length > 0 && (
        <section aria-label="Connected Tools">
          <h2>Connected Tools</h2>
          <div className="zl-guide-tools">
            {tools.map((tool) => (
              <span key={tool.id} className="zl-guide-tool">
                <span className="zl-guide-tool-letter" style={{ background: tool.color }}>
                  {tool.letter}
                </span>
                {tool.name}
                <span className="zl-guide-dot" aria-hidden="true" />
              </span>
            ))}
          </div>
        </section>
      )}
    </div>
  );
}

function Figure({ value, label }: { value: number; label: string }) {
  return (
    <div className="zl-guide-figure">
      <strong>{value}</strong>
      <span className="zl-muted zl-small">{label}</span>
    </div>
  );
}

interface CardProps {
  name: string;
  skill: Skill | undefined;
  installing: boolean;
  onInstall(): void;
}

function RecommendationCard({ name, skill, installing, onInstall }: CardProps) {
  const template = TEMPLATES[name];
  return (
    <Card
      aria-label={name}
      className="zl-guide-card"
      onClick={skill ? () => chatWithSkill(skill) : undefined}
    >
      <div className="zl-guide-card-head">
        <span className="zl-guide-letter">{name.charAt(0)}</span>
        <strong>{name}</strong>
        {skill && <Badge variant="success">Installed</Badge>}
      </div>
      <p className="zl-guide-card-text zl-small">{skill?.description || template?.description}</p>
      {!skill && template && (
        <Button size="sm" variant="outline" disabled={installing} onClick={onInstall}>
          {installing ? "Installing..." : "Install"}
        </Button>
      )}
      {skill && <span className="zl-guide-use">Click to use →</span>}
    </Card>
  );
}
