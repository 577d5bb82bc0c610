// The server catalogue: the built-in list, and the Gateway's entries read
// into the same shape.
import { parsedJson, text } from "../../platform/gateway/fields";
import type { CatalogueEntry, CatalogueEnvVar } from "../connectors";

function stdio(
  id: string,
  name: string,
  category: string,
  desc: string,
  url: string,
  envVars: CatalogueEnvVar[] = [],
): CatalogueEntry {
  return { id, name, desc, url, type: "mcp_stdio", category, envVars };
}

function secret(name: string, label: string, hint?: string): CatalogueEnvVar {
  return { name, label, required: true, secret: true, hint };
}

function plain(name: string, label: string, hint: string): CatalogueEnvVar {
  return { name, label, required: true, secret: false, hint };
}

export const BUILT_IN_SERVERS: CatalogueEntry[] = [
  stdio(
    "filesystem",
    "Filesystem",
    "System",
    "Read, write, and manage local files and directories.",
    "npx -y @modelcontextprotocol/server-filesystem",
  ),
  stdio(
    "github",
    "GitHub",
    "Development",
    "Repositories, issues, pull requests, code search, and file operations.",
    "npx -y @modelcontextprotocol/server-github",
    [
      secret(
        "GITHUB_PERSONAL_ACCESS_TOKEN",
        "GitHub Token",
        "Personal access token with repo scope",
      ),
    ],
  ),
  stdio(
    "slack",
    "Slack",
    "Communication",
    "Search messages, list channels, read threads, post messages.",
    "npx -y @modelcontextprotocol/server-slack",
    [
      secret("SLACK_BOT_TOKEN", "Bot Token", "The xoxb- bot token of your Slack app"),
      plain("SLACK_TEAM_ID", "Team ID", "Your Slack workspace team ID"),
    ],
  ),
  stdio(
    "google-drive",
    "Google Drive",
    "Productivity",
    "Search, read, and manage files in Google Drive.",
    "npx -y @modelcontextprotocol/server-google-drive",
    [
      secret(
        "GOOGLE_DRIVE_CREDENTIALS",
        "Service Account JSON",
        "Base64-encoded service account credentials",
      ),
    ],
  ),
  stdio(
    "postgres",
    "PostgreSQL",
    "Database",
    "Query PostgreSQL databases, inspect schemas, run SQL.",
    "npx -y @modelcontextprotocol/server-postgres",
    [
      secret(
        "POSTGRES_CONNECTION_STRING",
        "Connection String",
        "postgresql://user:password@host:5432/database",
      ),
    ],
  ),
  stdio(
    "sqlite",
    "SQLite",
    "Database",
    "Query local SQLite databases, create tables, insert data.",
    "npx -y @modelcontextprotocol/server-sqlite",
    [plain("SQLITE_DB_PATH", "Database Path", "Absolute path to your .db file")],
  ),
  stdio(
    "brave-search",
    "Brave Search",
    "Search",
    "Web and local search via the Brave Search API.",
    "npx -y @modelcontextprotocol/server-brave-search",
    [secret("BRAVE_API_KEY", "API Key", "From the Brave Search API console")],
  ),
  stdio(
    "puppeteer",
    "Puppeteer",
    "Automation",
    "Browser automation: navigate, screenshot, click, fill forms.",
    "npx -y @modelcontextprotocol/server-puppeteer",
  ),
  stdio(
    "memory",
    "Memory",
    "System",
    "Persistent knowledge graph for long-term context storage.",
    "npx -y @modelcontextprotocol/server-memory",
  ),
  stdio(
    "fetch",
    "Fetch",
    "System",
    "HTTP requests to any URL. Fetch web pages, APIs, resources.",
    "npx -y @modelcontextprotocol/server-fetch",
  ),
  stdio(
    "linear",
    "Linear",
    "Project Management",
    "Manage issues, projects, cycles, and teams in Linear.",
    "npx -y mcp-linear",
    [secret("LINEAR_API_KEY", "API Key", "From Linear Settings → API")],
  ),
  stdio(
    "notion",
    "Notion",
    "Productivity",
    "Read and update Notion pages, databases, and blocks.",
    "npx -y notion-mcp-server",
    [
      secret(
        "NOTION_API_KEY",
        "Integration Token",
        "From Notion's integrations page (My integrations)",
      ),
    ],
  ),
  stdio(
    "sentry",
    "Sentry",
    "Monitoring",
    "Query error tracking data, issues, and events from Sentry.",
    "npx -y mcp-server-sentry",
    [
      secret("SENTRY_AUTH_TOKEN", "Auth Token"),
      plain("SENTRY_ORG", "Organization Slug", "Your Sentry organization slug"),
    ],
  ),
  stdio(
    "stripe",
    "Stripe",
    "Payments",
    "Manage customers, subscriptions, invoices, and payments.",
    "npx -y @stripe/mcp",
    [secret("STRIPE_API_KEY", "Secret Key", "A live (sk_live_...) or test (sk_test_...) key")],
  ),
];

function envVarFromField(field: unknown): CatalogueEnvVar | null {
  if (typeof field !== "object" || field === null) return null;
  const f = field as Record<string, unknown>;
  const name = text(f.name);
  return {
    name,
    label: text(f.label) || name,
    required: true,
    secret: f.type === "password",
    hint: text(f.hint) || text(f.placeholder),
  };
}

/** One item of GET /marketplace/mcp as a catalogue entry; its command names the Gateway's template. */
export function serverFromGateway(item: Record<string, unknown>): CatalogueEntry {
  const slug = text(item.slug);
  const fields = parsedJson<unknown[]>(item.required_fields, [], Array.isArray);
  return {
    id: slug,
    name: text(item.name),
    desc: text(item.description),
    url: "api-template:" + slug,
    type: item.transport === "http" || item.transport === "sse" ? "mcp_sse" : "mcp_stdio",
    category: text(item.category),
    envVars: fields.map(envVarFromField).filter((v): v is CatalogueEnvVar => v !== null),
  };
}
