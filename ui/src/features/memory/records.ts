// How memory texts become values and back.

/** The scopes in the order every selector lists them, with their labels. */
export const SCOPES: readonly { value: string; label: string }[] = [
  { value: "institutional", label: "Institutional" },
  { value: "entity", label: "Entity" },
  { value: "project", label: "Project" },
  { value: "team", label: "Team" },
];
