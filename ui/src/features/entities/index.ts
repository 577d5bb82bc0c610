// Entities and their projects, with the context layers a chat turn carries.
import { Building2 } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { EntityNavList } from "./views/EntityNavList";
import { EntityTab } from "./views/EntityTab";
import "./views/entities.css";

export { context, entities, type Entity, type Project } from "./api";
export { ContextAreas } from "./views/ContextAreas";
export { useContextLayer, type ContextTexts } from "./views/use-context-layer";

export function register(): void {
  registerFeature({
    nav: [{ label: "Entities", icon: Building2, section: EntityNavList }],
    views: { entity: EntityTab },
  });
}
