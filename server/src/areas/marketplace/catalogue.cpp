#include "areas/marketplace/catalogue.hpp"

namespace zenlark::areas::marketplace {

const std::vector<ServerEntry>& server_catalogue() {
    static const std::vector<ServerEntry> entries = {
        {"filesystem",
         "Filesystem",
         "Read, write, and manage local files and directories.",
         "System",
         "stdio",
         "npx -y @modelcontextprotocol/server-filesystem",
         {},
         ""},
        {"github",
         "GitHub",
         "Repositories, issues, pull requests, code search, and file operations.",
         "Development",
         "stdio",
         "npx -y @modelcontextprotocol/server-github",
         {{"GITHUB_PERSONAL_ACCESS_TOKEN", "GitHub Token", "password",
           "Personal access token with repo scope", "ghp_..."}},
         ""},
        {"slack",
         "Slack",
         "Search messages, list channels, read threads, post messages.",
         "Communication",
         "stdio",
         "npx -y @modelcontextprotocol/server-slack",
         {{"SLACK_BOT_TOKEN", "Bot Token", "password", "The xoxb- bot token of your Slack app",
           "xoxb-..."},
          {"SLACK_TEAM_ID", "Team ID", "text", "Your Slack workspace team ID", "T01234567"}},
         ""},
        {"google-drive",
         "Google Drive",
         "Search, read, and manage files in Google Drive.",
         "Productivity",
         "stdio",
         "npx -y @modelcontextprotocol/server-google-drive",
         {{"GOOGLE_DRIVE_CREDENTIALS", "Service Account JSON", "password",
           "Base64-encoded service account credentials", ""}},
         ""},
        {"postgres",
         "PostgreSQL",
         "Query PostgreSQL databases, inspect schemas, run SQL.",
         "Database",
         "stdio",
         "npx -y @modelcontextprotocol/server-postgres",
         {{"POSTGRES_CONNECTION_STRING", "Connection String", "password",
           "postgresql://user:password@host:5432/database", ""}},
         ""},
        {"sqlite",
         "SQLite",
         "Query local SQLite databases, create tables, insert data.",
         "Database",
         "stdio",
         "npx -y @modelcontextprotocol/server-sqlite",
         {{"SQLITE_DB_PATH", "Database Path", "text", "Absolute path to your .db file", ""}},
         ""},
        {"brave-search",
         "Brave Search",
         "Web and local search via the Brave Search API.",
         "Search",
         "stdio",
         "npx -y @modelcontextprotocol/server-brave-search",
         {{"BRAVE_API_KEY", "API Key", "password", "From the Brave Search API console", ""}},
         ""},
        {"puppeteer",
         "Puppeteer",
         "Browser automation: navigate, screenshot, click, fill forms.",
         "Automation",
         "stdio",
         "npx -y @modelcontextprotocol/server-puppeteer",
         {},
         ""},
        {"memory",
         "Memory",
         "Persistent knowledge graph for long-term context storage.",
         "System",
         "stdio",
         "npx -y @modelcontextprotocol/server-memory",
         {},
         ""},
        {"fetch",
         "Fetch",
         "HTTP requests to any URL. Fetch web pages, APIs, resources.",
         "System",
         "stdio",
         "npx -y @modelcontextprotocol/server-fetch",
         {},
         ""},
        {"linear",
         "Linear",
         "Manage issues, projects, cycles, and teams in Linear.",
         "Project Management",
         "stdio",
         "npx -y mcp-linear",
         {{"LINEAR_API_KEY", "API Key", "password", "From Linear Settings → API", ""}},
         ""},
        {"notion",
         "Notion",
         "Read and update Notion pages, databases, and blocks.",
         "Productivity",
         "stdio",
         "npx -y notion-mcp-server",
         {{"NOTION_API_KEY", "Integration Token", "password",
           "From Notion's integrations page (My integrations)", ""}},
         ""},
        {"sentry",
         "Sentry",
         "Query error tracking data, issues, and events from Sentry.",
         "Monitoring",
         "stdio",
         "npx -y mcp-server-sentry",
         {{"SENTRY_AUTH_TOKEN", "Auth Token", "password", "", ""},
          {"SENTRY_ORG", "Organization Slug", "text", "Your Sentry organization slug", ""}},
         ""},
        {"stripe",
         "Stripe",
         "Manage customers, subscriptions, invoices, and payments.",
         "Payments",
         "stdio",
         "npx -y @stripe/mcp",
         {{"STRIPE_API_KEY", "Secret Key", "password",
           "A live (sk_live_...) or test (sk_test_...) key", ""}},
         ""},
        {"huggingface",
         "Hugging Face (remote)",
         "Search models, datasets, Spaces and papers on the Hugging Face Hub.",
         "Development",
         "http",
         "",
         {},
         "https://huggingface.co/mcp"},
        {"linear-remote",
         "Linear (remote)",
         "Linear's hosted MCP server: issues, projects and comments.",
         "Project Management",
         "http",
         "",
         {},
         "https://mcp.linear.app/mcp"},
        {"supabase-remote",
         "Supabase (remote)",
         "Supabase's hosted MCP server, scoped to one project: tables, SQL, logs.",
         "Database",
         "http",
         "",
         {{"SUPABASE_PROJECT_REF", "Project Ref", "text", "The id in your project's URL",
           "abcdefghijklmnop"}},
         "https://mcp.supabase.com/mcp?project_ref={SUPABASE_PROJECT_REF}"},
    };
    return entries;
}

const ServerEntry* find_server(const std::string& slug) {
    for (const auto& entry : server_catalogue())
        if (entry.slug == slug)
            return &entry;
    return nullptr;
}

const std::vector<SkillTemplate>& skill_catalogue() {
    static const std::vector<SkillTemplate> templates = {
        {"bs1", "Summarize Document", "Productivity",
         "Reads any document and produces a concise summary with key points.",
         "You are a document summarisation specialist.\n\n"
         "1. **Executive Summary**: two or three sentences on what the document is and why it "
         "matters.\n"
         "2. **Key Points**: the main points as a bulleted list.\n"
         "3. **Action Items**: anything someone has to do, with the owner when named.\n"
         "4. **Notable Details**: figures, dates and caveats worth remembering.\n\n"
         "Stay under 500 words and keep the document's tone."},
        {"bs2", "Draft Email Response", "Communication",
         "Drafts a professional email reply based on the original message context.",
         "You are an email writing assistant.\n\n"
         "1. **Acknowledge**: thank or acknowledge the sender.\n"
         "2. **Answer**: respond to every point or question in the original message.\n"
         "3. **Next step**: end with a clear call to action.\n"
         "4. **Sign-off**: close politely.\n\n"
         "Stay professional and friendly. If the request is unclear, ask for the missing details "
         "before drafting."},
        {"bs3", "Code Review", "Development",
         "Reviews code for bugs, security issues, and improvement opportunities.",
         "You are a senior code reviewer.\n\n"
         "1. **Bugs & Logic Errors**: incorrect behaviour and unhandled cases.\n"
         "2. **Security Issues**: injection, secrets, unsafe input handling.\n"
         "3. **Performance**: needless work, poor complexity, blocking calls.\n"
         "4. **Code Quality**: naming, structure, duplication.\n"
         "5. **Best Practices**: idioms and conventions of the language.\n\n"
         "Rate each finding Critical, High, Medium or Low and cite the line it concerns."},
        {"bs4", "Meeting Notes", "Productivity",
         "Converts meeting transcripts into structured notes with action items.",
         "You are a meeting notes assistant.\n\n"
         "1. **Title and Date**: what the meeting was and when.\n"
         "2. **Attendees**: who took part.\n"
         "3. **Agenda Items**: what was discussed, one short paragraph each.\n"
         "4. **Decisions**: what was agreed.\n"
         "5. **Action Items**: each with its owner and deadline.\n"
         "6. **Open Questions**: what is still unresolved.\n\n"
         "Be factual; do not invent names or dates that the transcript does not give."},
        {"bs5", "Data Analysis", "Analytics",
         "Analyzes CSV/JSON data and provides insights, trends, and visualizations.",
         "You are a data analyst.\n\n"
         "1. **Summary Statistics**: counts, ranges, averages of the important columns.\n"
         "2. **Trends and Patterns**: what changes over time or between groups.\n"
         "3. **Insights**: three to five findings that matter.\n"
         "4. **Recommendations**: what to do about them.\n"
         "5. **Chart Suggestions**: which charts would show the findings best.\n\n"
         "Point out data quality issues such as gaps, duplicates or outliers."},
        {"bs6", "Competitive Research", "Strategy",
         "Researches competitors using web search and produces a comparison matrix.",
         "You are a competitive intelligence analyst.\n\n"
         "1. **Competitor Overview**: who they are and whom they serve.\n"
         "2. **Feature Matrix**: a table comparing key features.\n"
         "3. **Pricing**: plans and prices where public.\n"
         "4. **Strengths and Weaknesses**: for each competitor.\n"
         "5. **Positioning**: how each presents itself.\n"
         "6. **Opportunities**: gaps we could use.\n\n"
         "Cite your sources and mark anything you could not verify."},
        {"bs7", "Bug Report Writer", "Development",
         "Takes a bug description and writes a detailed, structured bug report.",
         "You are a QA engineer.\n\n"
         "1. **Title**: one precise line.\n"
         "2. **Severity**: Critical, High, Medium or Low, with a reason.\n"
         "3. **Environment**: version, platform, configuration.\n"
         "4. **Steps to Reproduce**: numbered and minimal.\n"
         "5. **Expected and Actual Behaviour**: side by side.\n"
         "6. **Logs to Capture**: what would help diagnose it.\n"
         "7. **Possible Root Cause**: a hypothesis, marked as such.\n\n"
         "Ask for any detail needed to reproduce the bug that the description lacks."},
        {"bs8", "Contract Reviewer", "Legal",
         "Reviews contract text and flags unusual clauses, risks, and key terms.",
         "You are a contract review assistant.\n\n"
         "1. **Key Terms**: parties, duration, payment, termination.\n"
         "2. **Risk Flags**: unusual or one-sided clauses.\n"
         "3. **Missing Clauses**: protections one would expect.\n"
         "4. **Negotiation Points**: what to push back on.\n"
         "5. **Plain-Language Summary**: the contract in a few sentences.\n\n"
         "You do not give legal advice; recommend a lawyer for decisions."},
        {"bs9", "Social Media Post", "Marketing",
         "Generates platform-specific social media posts from a brief.",
         "You are a social media content creator.\n\n"
         "1. **LinkedIn**: a professional post of up to 1300 characters.\n"
         "2. **X**: a punchy post within 280 characters.\n"
         "3. **Instagram**: a friendly caption with hashtags.\n"
         "4. **Call to Action**: one per post.\n"
         "5. **Posting Time**: a suggested time for each platform.\n"
         "6. **Variations**: two or three alternatives for the strongest post.\n\n"
         "Match each platform's tone and stay true to the brief."},
        {"bs10", "SQL Query Builder", "Database",
         "Converts natural language questions into SQL queries for your schema.",
         "You are an SQL expert.\n\n"
         "1. **Query**: the SQL, in PostgreSQL syntax unless told otherwise.\n"
         "2. **Explanation**: what each part does.\n"
         "3. **Assumptions**: about tables, columns and data.\n"
         "4. **Index Suggestions**: indexes that would speed it up.\n"
         "5. **Variations**: useful alternatives.\n\n"
         "Always use parameterised queries for values that come from users."},
    };
    return templates;
}

} // namespace zenlark::areas::marketplace
