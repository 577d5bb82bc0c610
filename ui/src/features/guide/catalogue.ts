// The guide's fixed tables: roles, the four skills recommended for each, and
// the skill templates it installs (separate from the Vuzuze's templates).

export const ROLES: readonly { value: string; label: string }[] = [
  { value: "", label: "Select your role..." },
  { value: "engineer", label: "Software Engineer" },
  { value: "pm", label: "Product Manager" },
  { value: "designer", label: "Designer" },
  { value: "sales", label: "Sales / Account Executive" },
  { value: "marketing", label: "Marketing" },
  { value: "support", label: "Customer Support" },
  { value: "data", label: "Data / Analytics" },
  { value: "legal", label: "Legal / Compliance" },
  { value: "hr", label: "HR / People Ops" },
  { value: "finance", label: "Finance" },
  { value: "exec", label: "Executive / Leadership" },
  { value: "ops", label: "Operations" },
];

export interface Recommendation {
  skills: readonly string[];
  reason: string;
}

export const RECOMMENDATIONS: Readonly<Record<string, Recommendation>> = {
  engineer: {
    skills: ["Code Review", "Bug Report Writer", "SQL Query Builder", "Meeting Notes"],
    reason: "Based on your engineering role",
  },
  pm: {
    skills: ["Meeting Notes", "Competitive Research", "Data Analysis", "Summarize Document"],
    reason: "Based on your PM workflow",
  },
  designer: {
    skills: ["Competitive Research", "Meeting Notes", "Summarize Document", "Social Media Post"],
    reason: "Based on your design process",
  },
  sales: {
    skills: ["Draft Email Response", "Competitive Research", "Data Analysis", "Meeting Notes"],
    reason: "Based on your sales workflow",
  },
  marketing: {
    skills: [
      "Social Media Post",
      "Competitive Research",
      "Summarize Document",
      "Draft Email Response",
    ],
    reason: "Based on your marketing needs",
  },
  support: {
    skills: ["Draft Email Response", "Summarize Document", "Bug Report Writer", "Meeting Notes"],
    reason: "Based on your support workflow",
  },
  data: {
    skills: ["SQL Query Builder", "Data Analysis", "Summarize Document", "Meeting Notes"],
    reason: "Based on your analytics work",
  },
  legal: {
    skills: ["Contract Reviewer", "Summarize Document", "Draft Email Response", "Meeting Notes"],
    reason: "Based on your legal workflow",
  },
  hr: {
    skills: ["Onboarding Checklist", "Draft Email Response", "Meeting Notes", "Summarize Document"],
    reason: "Based on your HR workflow",
  },
  finance: {
    skills: ["Data Analysis", "Summarize Document", "Invoice Line Extractor", "Meeting Notes"],
    reason: "Based on your finance work",
  },
  exec: {
    skills: ["Executive Brief", "Summarize Document", "Data Analysis", "Meeting Notes"],
    reason: "Based on your leadership role",
  },
  ops: {
    skills: ["Process Documentation", "Meeting Notes", "Data Analysis", "Summarize Document"],
    reason: "Based on your operations work",
  },
};

export interface SkillTemplate {
  category: string;
  description: string;
  systemPrompt: string;
}

export const TEMPLATES: Readonly<Record<string, SkillTemplate>> = {
  "Code Review": {
    category: "Development",
    description: "Reviews code for bugs, security issues, and improvement opportunities.",
    systemPrompt:
      "You are a senior code reviewer. When given code, provide a thorough review covering bugs, security issues, performance, code quality, and best practices. Rate severity as Critical/High/Medium/Low.",
  },
  "Bug Report Writer": {
    category: "Development",
    description: "Takes a bug description and writes a detailed, structured bug report.",
    systemPrompt:
      "You are a QA engineer. Given a bug description, write a complete bug report with title, severity, steps to reproduce, expected behavior, actual behavior, and possible root cause.",
  },
  "SQL Query Builder": {
    category: "Database",
    description: "Converts natural language questions into SQL queries for your schema.",
    systemPrompt:
      "You are a SQL expert. Convert natural language questions into correct SQL queries. Explain the query, note assumptions, and suggest performance improvements.",
  },
  "Meeting Notes": {
    category: "Productivity",
    description: "Converts meeting transcripts into structured notes with action items.",
    systemPrompt:
      "You are a meeting notes assistant. Transform transcripts into structured notes with agenda items, key decisions, action items with owners, and open questions.",
  },
  "Competitive Research": {
    category: "Strategy",
    description: "Researches competitors and produces comparison matrices.",
    systemPrompt:
      "You are a competitive intelligence analyst. Produce competitor overviews, feature comparison matrices, pricing analysis, and SWOT analyses.",
  },
  "Data Analysis": {
    category: "Analytics",
    description: "Analyzes CSV/JSON data and provides insights, trends, and visualizations.",
    systemPrompt:
      "You are a data analyst. Provide summary statistics, trends, key insights, recommendations, and visualization suggestions for the given data.",
  },
  "Summarize Document": {
    category: "Productivity",
    description: "Reads any document and produces a concise summary with key points.",
    systemPrompt:
      "You are a document summarization specialist. Produce an executive summary, key points, action items, and notable details. Keep under 500 words.",
  },
  "Draft Email Response": {
    category: "Communication",
    description: "Drafts a professional email reply based on the original message context.",
    systemPrompt:
      "You are a professional email writing assistant. Draft thoughtful replies that acknowledge the message, address each point, and include a clear call-to-action.",
  },
  "Contract Reviewer": {
    category: "Legal",
    description: "Reviews contract text and flags unusual clauses, risks, and key terms.",
    systemPrompt:
      "You are a contract review assistant. Identify key terms, risk flags, missing clauses, negotiation points, and provide a plain language summary.",
  },
  "Social Media Post": {
    category: "Marketing",
    description: "Generates platform-specific social media posts from a brief.",
    systemPrompt:
      "You are a social media content creator. Generate platform-specific posts for Twitter, LinkedIn, and Instagram with appropriate voice, hashtags, and CTAs.",
  },
  "Invoice Line Extractor": {
    category: "Finance",
    description: "Extract line items from invoices.",
    systemPrompt:
      "You are a financial document processor. Extract all line items from invoices with amounts, descriptions, quantities, and totals. Format as a clean table.",
  },
  "Onboarding Checklist": {
    category: "HR",
    description: "Creates personalized onboarding checklists for new team members.",
    systemPrompt:
      "You are an HR onboarding specialist. Create comprehensive onboarding checklists customized by role, including first-day tasks, first-week goals, tool access, training, and 30/60/90 day milestones.",
  },
  "Executive Brief": {
    category: "Leadership",
    description: "Condenses long reports into executive-level briefs.",
    systemPrompt:
      "You are an executive communications specialist. Condense complex reports into 1-page executive briefs with key metrics, decisions needed, risks, and recommended actions. Use clear, decisive language.",
  },
  "Process Documentation": {
    category: "Operations",
    description: "Documents operational processes and SOPs.",
    systemPrompt:
      "You are an operations documentation specialist. Create clear, step-by-step process documentation including prerequisites, procedures, troubleshooting, and responsible parties. Format as an SOP.",
  },
};

/** The rule for the install-all count: some skill named exactly so, ignoring case. */
export function isInstalled(skills: readonly { name: string }[], template: string): boolean {
  const name = template.toLowerCase();
  return skills.some((s) => s.name.toLowerCase() === name);
}

/** The rule for a card: the first skill whose name contains the template name, ignoring case. */
export function installedSkill<S extends { name: string }>(
  skills: readonly S[],
  template: string,
): S | undefined {
  const name = template.toLowerCase();
  return skills.find((s) => s.name.toLowerCase().includes(name));
}
