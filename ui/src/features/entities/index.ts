// Entities and their projects, with the context layers a chat turn carries.
import { Building2 } from "lucide-react";
import { registerFeature } from "../../app/registry";
import { lazyNamed } from "../../components";

export { context, entities, type Entity, type Project } from "./api";

export function register(): void {
  registerFeature({
    nav: [
      {
        label: "Entities",
        icon: Building2,
        section: lazyNamed(() => import("./views/EntityNavList"), "EntityNavList"),
      },
    ],
    views: { entity: lazyNamed(() => import("./views/EntityTab"), "EntityTab") },
  });
}
