import type { InstallReply } from "./api";

/** The lines of the result card below its "Installed {slug}" title. */
export function resultLines(reply: InstallReply): string[] {
  const { created, warnings } = reply;
  const lines = [
    `Entity type: ${created.entityType ? "created" : "already present"}`,
    `Institutional context: ${
      created.institutional ? "seeded" : "already customized (left alone)"
    }`,
    `Profiles: ${created.profiles}`,
    `Skills: ${created.skills}`,
    `Workflows: ${created.workflows}`,
    `Automations: ${created.automations}`,
  ];
  if (warnings.length > 0) lines.push(`Warnings: ${warnings.join("; ")}`);
  return lines;
}
