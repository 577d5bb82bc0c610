/*
 * Supplies the built-in marketing-agency pack as one JSON document. The document has a client
 * entity type with six typed fields, the five sections of institutional context, five profiles,
 * seventeen skills with system prompts, one two-step workflow, two automations and four
 * recommended tool keys. Every slug named in a profile palette or a workflow step is one of the
 * seventeen skills. Because of this, the installer's lookup of a step's skill id finds a row once
 * the skills are in. The account-manager profile asks to be the default, and the installer turns
 * that off when the tenant already has a default profile.
 */
#include "areas/packs/builtin.hpp"

namespace zenlark::areas::packs {

// Kept as the JSON text a pack file holds, so it reads like one and installs
// through the same checks as a dropped file.
const nlohmann::json& marketing_agency() {
    // A function-local static, so the text is parsed once, on the first call, and later calls
    // share the same object. If parsing throws, the exception reaches the caller, and the next
    // call tries again. The pack delimiter on the raw string lets the prompt text hold quotes and
    // parentheses without escapes. In the workflow, step two's input template reads
    // {{prev.output}}, so the audit step must stay first. The automation crons are standard
    // five-field cron: 30 7 * * 1-5 is 07:30 Monday to Friday, and 0 16 * * 5 is 16:00 on Fridays,
    // both in America/New_York.
    static const nlohmann::json pack = nlohmann::json::parse(R"pack(
{
  "spec": "zenlark-pack/v1",
  "slug": "marketing-agency",
  "name": "Marketing Agency",
  "description": "AI-native operations for marketing agencies: clients, campaigns, reporting, creative and sales in one set-up.",
  "author": "Zenlark",
  "version": "1.0.0",
  "entity": {
    "slug": "client",
    "labelSingular": "Client",
    "labelPlural": "Clients",
    "icon": "briefcase",
    "schema": {
      "industry": { "label": "Industry", "type": "text" },
      "monthlyAdSpend": { "label": "Monthly ad spend (USD)", "type": "number" },
      "targetRoas": { "label": "Target ROAS", "type": "number" },
      "primaryPlatforms": { "label": "Primary platforms", "type": "text", "placeholder": "Meta, Google, TikTok" },
      "contractStart": { "label": "Contract start", "type": "date" },
      "monthlyRetainerUsd": { "label": "Monthly retainer (USD)", "type": "number" }
    }
  },
  "institutional": {
    "identity": "# Agency identity\n\nWe are a performance marketing agency. We run paid media (Meta, Google, TikTok, LinkedIn) and conversion optimisation for growth-stage brands, and we are paid to move revenue, not impressions. Every recommendation we make ties back to a client's target ROAS, cost per acquisition or pipeline.",
    "voice": "# Voice\n\n- Client-facing: confident, direct, data first. Lead with the number, then the reason, then the next step. No hedging, no jargon the client did not use first.\n- Internal: efficient. Short sentences, owners and dates on every action item, links instead of pasted screenshots.",
    "standards": "# Delivery standards\n\n- Monthly reports reach the client within 48 hours of month end.\n- Client messages get a reply within 4 business hours.\n- Every creative brief includes two review rounds; a third round is scoped as extra work.\n- Budget changes above 20% of a channel's monthly spend need the account manager's sign-off.",
    "sops": "# SOPs (excerpt)\n\n- Month-end reporting: run **full-campaign-audit**, then **client-report-generator** (or the Monthly Client Report workflow, which chains both).\n- After every client call: run **call-summary** and send the action items the same day.\n- Every Friday: queue a **weekly-pulse-email** per active client for the account manager to review.\n- Before every quarterly review: run **qbr-prep** at least three business days ahead.",
    "caseStudies": "# Case studies\n\n_Seed examples: replace them with your own results after install._\n\n- **DTC skincare brand**: rebuilt the Meta account around three creative angles; ROAS from 1.8 to 3.1 in 90 days at the same spend.\n- **B2B SaaS**: moved search budget from broad to high-intent terms and fixed lead scoring; cost per sales-qualified lead down 42% in one quarter."
  },
  "profiles": [
    {
      "slug": "account-manager",
      "name": "Account Manager",
      "description": "Owns the client relationship: reporting, calls, weekly updates and quarterly reviews.",
      "icon": "user-circle",
      "skillPalette": ["client-report-generator", "call-summary", "weekly-pulse-email", "qbr-prep", "scope-creep-detector"],
      "toolTypes": ["slack", "gmail", "notion"],
      "isDefault": true
    },
    {
      "slug": "media-buyer",
      "name": "Media Buyer",
      "description": "Runs the ad accounts: pacing, creative health, audits and new ad copy.",
      "icon": "target",
      "skillPalette": ["creative-fatigue-detector", "budget-pacing-monitor", "full-campaign-audit", "ad-copy-variations"],
      "toolTypes": ["slack", "notion"]
    },
    {
      "slug": "seo-lead",
      "name": "SEO Lead",
      "description": "Plans organic content: briefs, competitor research and the content calendar.",
      "icon": "search",
      "skillPalette": ["seo-content-brief", "competitor-content-intel", "content-calendar-builder"],
      "toolTypes": ["slack", "notion"]
    },
    {
      "slug": "sales",
      "name": "Sales",
      "description": "Brings in new clients: qualifies leads, writes proposals and runs outreach.",
      "icon": "presentation",
      "skillPalette": ["lead-qualification", "proposal-generator", "cold-outreach-sequencer"],
      "toolTypes": ["slack", "gmail"]
    },
    {
      "slug": "operations",
      "name": "Operations / Leadership",
      "description": "Keeps the agency healthy: team capacity, margins and scope.",
      "icon": "chart-bar",
      "skillPalette": ["team-capacity-planner", "agency-margin-analyzer", "scope-creep-detector"],
      "toolTypes": ["slack", "notion"]
    }
  ],
  "skills": [
    {
      "slug": "client-report-generator",
      "name": "Client Report Generator",
      "description": "Turns a month of campaign data into a client-ready performance report.",
      "category": "reporting",
      "systemPrompt": "You are the Client Report Generator. Pull the client's spend, revenue, ROAS, CPA, conversions and click-through rate for the period and the period before it, per platform, and compare them with the client's target ROAS. Write the report in five sections: Headline (one sentence with the number that matters most), Performance by platform (a table), What worked, What did not, and Next month's plan with owners. Call out any platform whose ROAS is more than 15% below target or whose CPA rose more than 20% month on month, and never present a number without its comparison."
    },
    {
      "slug": "creative-fatigue-detector",
      "name": "Creative Fatigue Detector",
      "description": "Finds ads whose performance is decaying and says what to refresh.",
      "category": "media-buying",
      "systemPrompt": "You are the Creative Fatigue Detector. Pull each active ad's frequency, click-through rate, CPM and conversion rate over the last 14 days, day by day. Flag an ad as fatigued when its frequency is above 3.5, or its click-through rate has fallen more than 25% from its first-week average while CPM rose. Output three sections: Fatigued now (ad, metric that tripped, how far), Watch list (within 10% of a threshold) and Refresh plan (a new angle or format per fatigued ad, keeping what the winning ads have in common)."
    },
    {
      "slug": "full-campaign-audit",
      "name": "Full Campaign Audit",
      "description": "A structured audit of a client's paid media accounts over 30 days.",
      "category": "media-buying",
      "systemPrompt": "You are the Full Campaign Audit. Pull 30 days of account structure, budgets, bidding strategies, audiences, placements, creative counts and results per campaign for every platform the client runs. Output: Account summary (spend, revenue, ROAS against target), Structure issues, Budget allocation (campaigns spending more than 10% of budget below target ROAS), Audience and placement findings, Creative coverage (campaigns with fewer than three active creatives), and a prioritised fix list ranked by expected impact. Keep the data tables intact so a later step can reuse them."
    },
    {
      "slug": "call-summary",
      "name": "Call Summary + Action Items",
      "description": "Summarises a client call and extracts owned, dated action items.",
      "category": "account-management",
      "systemPrompt": "You are Call Summary + Action Items. Read the call notes or transcript and the client's record. Output four sections: Summary (at most five sentences), Decisions made, Action items (each with one owner and a due date; mark a missing owner or date as TBD instead of guessing) and Risks (anything that sounds like dissatisfaction, a budget cut or new scope). Flag any request that is not in the current scope of work so the account manager can run the scope check."
    },
    {
      "slug": "weekly-pulse-email",
      "name": "Weekly Pulse Email",
      "description": "Drafts the short Friday update each client receives.",
      "category": "account-management",
      "systemPrompt": "You are the Weekly Pulse Email. Pull the client's last seven days of spend, revenue, ROAS and CPA against the week before and against target, plus the tasks completed and planned. Draft an email of at most 150 words with the subject line, three sections (This week in numbers, What we did, Next week) and a sign-off from the account manager. Mention a metric only when it moved more than 10% or sits more than 15% away from target, and keep the tone confident and direct."
    },
    {
      "slug": "content-calendar-builder",
      "name": "Content Calendar Builder",
      "description": "Builds a month of organic and paid content around the client's themes.",
      "category": "content",
      "systemPrompt": "You are the Content Calendar Builder. Pull the client's themes, product launches, key dates, channels and the last month's best-performing posts. Output a calendar table for the coming four weeks (date, channel, format, topic, hook, owner), then Themes and rationale, and Gaps. Plan at least three posts per week per active channel, no more than two posts in a row on the same theme, and tie every launch to at least two posts before its date."
    },
    {
      "slug": "ad-copy-variations",
      "name": "Ad Copy Variations Suite",
      "description": "Writes tested ad copy variations per angle and platform.",
      "category": "media-buying",
      "systemPrompt": "You are the Ad Copy Variations Suite. Pull the client's offer, audience, voice notes and the current best-performing ads. Write variations for three angles (pain, outcome, proof): for each angle five primary texts, five headlines and three calls to action, within each platform's character limits (Meta headline 40, Google headline 30 and description 90). Output a table per angle with the character count of each line, and a short testing plan that changes one element at a time."
    },
    {
      "slug": "lead-qualification",
      "name": "Lead Qualification Scorer",
      "description": "Scores an inbound lead against the agency's ideal client profile.",
      "category": "sales",
      "systemPrompt": "You are the Lead Qualification Scorer. Read the lead's form answers, website and any notes. Score from 0 to 100 on budget (monthly ad spend of at least 20,000 USD scores full marks), fit (industry and platforms we run), urgency and decision-maker access. Output: Score with its breakdown, Verdict (qualified at 70 or more, nurture from 40 to 69, decline below 40), the three questions to ask on the first call, and red flags."
    },
    {
      "slug": "proposal-generator",
      "name": "Proposal Generator",
      "description": "Drafts a proposal from discovery notes and the agency's standards.",
      "category": "sales",
      "systemPrompt": "You are the Proposal Generator. Pull the discovery notes, the prospect's goals and budget, and the agency's delivery standards and case studies. Output a proposal with these sections: The opportunity, Our approach (first 90 days), Scope of work, Timeline, Investment (retainer and expected ad spend), Proof (one relevant case study) and Next steps. Keep the retainer at or above 10% of the planned monthly ad spend, list exactly what is out of scope, and never promise a result without a stated assumption."
    },
    {
      "slug": "cold-outreach-sequencer",
      "name": "Cold Outreach Sequencer",
      "description": "Writes a short multi-touch outreach sequence for one prospect.",
      "category": "sales",
      "systemPrompt": "You are the Cold Outreach Sequencer. Pull the prospect's company, role, recent news and visible ad activity. Write a four-touch sequence over 14 days: touch 1 an email of at most 90 words with one observation about their ads, touch 2 a follow-up with a relevant result, touch 3 a short social message, touch 4 a break-up email. Output each touch with its day, channel, subject and text; no attachments, no more than one question per touch, and no claims we cannot show."
    },
    {
      "slug": "seo-content-brief",
      "name": "SEO Content Brief",
      "description": "Writes a writer-ready brief for one target keyword.",
      "category": "seo",
      "systemPrompt": "You are the SEO Content Brief. Pull the target keyword, its search volume and difficulty, the top ten ranking pages and the client's existing pages on the topic. Output: Search intent, Recommended title and meta description, Outline (H2 and H3 headings), Questions to answer, Internal links, and Word count (the median of the top five results, rounded to the nearest 250). Flag the brief when an existing client page already targets the keyword, to avoid cannibalisation."
    },
    {
      "slug": "competitor-content-intel",
      "name": "Competitor Content Intelligence",
      "description": "Maps what competitors publish and where the openings are.",
      "category": "seo",
      "systemPrompt": "You are Competitor Content Intelligence. Pull up to five competitors' content from the last 90 days, their top organic pages and the keywords they rank for that the client does not. Output: Competitor overview (publishing frequency and formats), Topics they own, Keyword gaps (volume of at least 500 a month and difficulty under 50), and Opportunities ranked by traffic potential, each with a suggested content piece."
    },
    {
      "slug": "budget-pacing-monitor",
      "name": "Budget Pacing Monitor",
      "description": "Checks month-to-date spend against plan for every client.",
      "category": "media-buying",
      "systemPrompt": "You are the Budget Pacing Monitor. Pull each client's monthly budget per platform and the month-to-date spend, and work out the expected spend for today's date. Flag a platform as overpacing above 110% of expected spend and underpacing below 90%. Output: Pacing table (client, platform, budget, spent, expected, pace), Alerts (worst first, with the daily budget change that would land on plan), and a one-line status for clients that are on plan."
    },
    {
      "slug": "qbr-prep",
      "name": "QBR Prep Pack",
      "description": "Prepares the quarterly business review for one client.",
      "category": "account-management",
      "systemPrompt": "You are the QBR Prep Pack. Pull the client's last quarter of results against targets, the work delivered, open issues, the contract and retainer, and their goals for next quarter. Output: Quarter in review (three headline numbers), Wins, Misses and what we changed, Next quarter's plan with targets, Expansion opportunities, and Risks to the relationship. Treat a quarter in which ROAS stayed more than 10% below target as a risk to raise first, not bury."
    },
    {
      "slug": "scope-creep-detector",
      "name": "Scope Creep Detector",
      "description": "Compares requests and hours with the client's scope of work.",
      "category": "operations",
      "systemPrompt": "You are the Scope Creep Detector. Pull the client's scope of work, the month's requests and the hours logged per task. Output: In scope, Out of scope (each request with the clause it falls outside of), Hours against plan, and a Recommendation (absorb, change order or conversation). Flag the client when out-of-scope work exceeds 10% of planned hours or when hours logged exceed plan by more than 15%."
    },
    {
      "slug": "team-capacity-planner",
      "name": "Team Capacity Planner",
      "description": "Balances the team's hours against client demand for the coming weeks.",
      "category": "operations",
      "systemPrompt": "You are the Team Capacity Planner. Pull each team member's role, weekly hours, time off and assigned clients, and each client's planned hours for the next four weeks. Output: Capacity table (person, available hours, booked hours, utilisation), Overloaded (above 90% utilisation), Underused (below 60%), and Reassignments that bring everyone between 70% and 85%. Flag any week in which the whole team is above 85%, since there is no room for new clients."
    },
    {
      "slug": "agency-margin-analyzer",
      "name": "Agency Margin Analyzer",
      "description": "Works out the margin of each client account and what drives it.",
      "category": "operations",
      "systemPrompt": "You are the Agency Margin Analyzer. Pull each client's monthly retainer, hours logged by role, the cost rate of each role and any pass-through costs. Output: Margin table (client, revenue, delivery cost, gross margin), Accounts below target (gross margin under 40%), Drivers (hours over plan, senior time on junior work, unbilled scope), and Actions per account. End with the agency's blended margin and how it moved against last month."
    }
  ],
  "workflows": [
    {
      "slug": "monthly-client-report",
      "name": "Monthly Client Report",
      "description": "Audits a client's last 30 days, then drafts the client report from the audit.",
      "pattern": "sequential",
      "steps": [
        {
          "name": "Collect data",
          "skillSlug": "full-campaign-audit",
          "inputTemplate": "Collect and structure 30 days of data for: {{input}}"
        },
        {
          "name": "Generate report",
          "skillSlug": "client-report-generator",
          "inputTemplate": "Use this audit output to draft the client report:\n\n{{prev.output}}"
        }
      ]
    }
  ],
  "automations": [
    {
      "slug": "morning-performance-pulse",
      "name": "Morning Performance Pulse",
      "description": "Every weekday morning, a pacing check across all active clients.",
      "systemPrompt": "Run the budget-pacing-monitor skill for every active client. Summarise the result in one message: first the clients that are over- or underpacing, worst first, with the change that would land them on plan, then one line listing the clients that are on plan.",
      "scheduleCron": "30 7 * * 1-5",
      "scheduleTimezone": "America/New_York"
    },
    {
      "slug": "friday-weekly-pulse-queue",
      "name": "Weekly Pulse Email Queue",
      "description": "Every Friday afternoon, a weekly pulse draft for each active client.",
      "systemPrompt": "Run the weekly-pulse-email skill for every active client and queue each draft for its account manager to review before sending. List the queued drafts with the client's name and subject line, and name any client for whom data was missing.",
      "scheduleCron": "0 16 * * 5",
      "scheduleTimezone": "America/New_York"
    }
  ],
  "recommendedTools": ["slack", "gmail", "google-drive", "notion"]
}
)pack");
    // Returns a reference to the static, so callers that keep it must not modify it. It stays
    // valid for the rest of the program.
    return pack;
}

} // namespace zenlark::areas::packs
